#pragma once
// "Opções de Impressão": what to print when an invoice is emitted or printed again (the invoice,
// the payment order, the DAM, separate DAM copies, the kind of receipt). The screen's emission
// (EmitirNotaFiscalComDialogo) creates it,
// sets NotaId, the receipt type and the answers of ed_nota and ed_op, shows it modally and, on OK,
// reads the five results. The payment order is offered only when the invoice's taker is a public
// body.

#include "DataService.Interfaces.Documentos.h"
#include "UFOpcoesImpressaoDocumento.h"

#include <QString>

#include <cstdint>
#include <functional>

class TFImprimirNotaFiscal : public TFOpcoesImpressaoDocumento {
    Q_OBJECT
public:
    explicit TFImprimirNotaFiscal(QWidget *AParent = nullptr);

    int32_t NotaId = 0;
    // The invoice's choices, set by "Emitir Nota Fiscal" (RzBitBtn1).
    bool ImprimirNota = false;
    bool ImprimirOp = false;
    QString ImprimirTipoRecibo;

    QLabel *lb_nota, *lb_op, *lb_tipo_recibo;
    TComboLetras *ed_nota, *ed_op, *ed_tipo_recibo;

protected:
    void FormShow() override;
    void LerEscolhas() override;

private:
    void AvancarFoco(QObject *ADe) override;
};

// The emission of invoice AId as its screens offer it: permission "LAN_NF_EMI", the print options
// asked first (preset by the service's OpcoesIniciaisEmissao), then, confirmed, the service's
// emission with them. AExecutar runs the dialog (modally when empty).
void EmitirNotaFiscalComDialogo(INotaFiscalService &AServico, int32_t AId, bool AMostrarDocumento,
                                const std::function<bool(TFImprimirNotaFiscal &)> &AExecutar = {});
