#pragma once
// The stand-alone service invoice data service: the numbering queries of the invoice form, the
// invoice's taker, the status counts of an invoice list, the removal of an invoice's service lines
// and the INSS a provider had withheld in a month; and the invoice's life after the registry form
// saved it: the emission dialog's first choices, the emission with its DAMs (UCicloDocumento.h), the cancellation
// and its undo. Every query runs bound, on the connection of the service's data-access object
// (the calling thread's, when built by the container); the DAM service it uses works on the same
// connection, so its writes join the service's open transaction.

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Documentos.h"

#include "UImpressaoNotaFiscal.h"
#include "UServicoDocumento.h"


class TNotaFiscalService : public TServicoDocumento<TNotaFiscal, INotaFiscalService, &TNotaFiscal::QtdEmitida> {
public:
    explicit TNotaFiscalService(std::shared_ptr<Tarvik::IDAO<TNotaFiscal>> ADAO = nullptr);

    // Refusal of an emission or cancellation of an invoice id that no invoice has.
    static const QString NotaNaoEncontradaMsg;

    // Emitted invoices of the provider with an INSS line, issued in the month (TNotaFiscalInss).
    double GetTotalContribuicaoInss(int32_t AIdContribuinte, int32_t AAno, int32_t AMes) override;
    std::vector<std::shared_ptr<TNotaFiscal>> GetNotasComInss(int32_t AIdContribuinte, int32_t AAno,
                                                              int32_t AMes) override;

    // 0 when no invoice has that number / that id.
    int32_t getIdNotaFiscal(int32_t _codigo) override;
    int32_t getCodigoNotaFiscal(int32_t _id) override;
    // The procedure's proposal: the first free number from the date's lowest number, or from the
    // highest number of earlier dates, or from 0.
    int32_t getProxCodigoNotaFiscal(const QDate &ADataEmissao) override;
    bool ExisteCodigoAutomatico(int32_t ACodigoAutomatico) override;
    // Either of the two below.
    bool CodigoAutomaticoForaDeOrdem(const QDate &AData, int32_t ACodigoAutomatico) override;
    // An invoice issued before AData holds a number above ACodigoAutomatico.
    bool ExisteNotaComDataMenorECodigoMaior(const QDate &AData, int32_t ACodigoAutomatico) override;
    // An invoice issued after AData holds a number below ACodigoAutomatico.
    bool ExisteNotaComDataMaiorECodigoMenor(const QDate &AData, int32_t ACodigoAutomatico) override;
    // 0 for an invoice without taker and for an id that no invoice has.
    int32_t getIdTomador(int32_t _id_nota_fiscal) override;

    // Rows of the listing (whose statement exposes the STATUS column) with that status.
    int32_t getQtdNotasEmitidas(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdNotasLancadas(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdNotasCanceladas(const Tarvik::TListingSql &ALista) override;

    // Deletes every service line of the invoice, inside the caller's transaction (none is opened).
    void deletarServicos(int32_t _id_nota_fiscal) override;

    // The emission's permission key, "LAN_NF_EMI".
    static const QString PermissaoEmitirNota;
    TOpcoesIniciaisEmissaoNota OpcoesIniciaisEmissao(int32_t AId, bool AMostrarDocumento) override;
    // The DAMs when the invoice has none, their Pix charges, then the counters, the print-out
    // (the receipt type _imprimir_tipo_recibo counts on a re-emission only) and the status "E" in
    // one transaction; the preview after the commit.
    void EmitirNotaFiscal(int32_t _id_nota, bool _imprimir_nota, bool _imprimir_op, bool _imprimir_dam,
                          bool _vias_dam_separadas, const QString &_imprimir_tipo_recibo) override;
    // The invoice's DAMs of type 1 in one transaction of their own: one, or two for receipt type
    // "S" (ISS, fee and extra revenue in the first, IR in the second); INSS never; a DAM without
    // revenue lines is not written. Nothing for an id that no invoice has.
    void SalvarDAM(int32_t _id_nota_fiscal) override;
    void CancelarNota(int32_t _id_nota_fiscal, const QString &AMotivo) override;
    void DesfazerCancelamentoNota(int32_t _id_nota_fiscal, const QString &AMotivo) override;
    // The invoice's stored receipt type; empty for an id that no invoice has.
    QString getTipoReciboNotaFiscal(int32_t _id);

protected:
    // Fills and prepares the invoice's print-out in the document data module; runs inside the
    // emission's transaction.
    virtual std::shared_ptr<const Tarvik::TPreparedReport> PrepararImpressao(int32_t AIdNota,
                                                                           const TOpcoesImpressaoNotaFiscal &AOpcoes);

private:
    Tarvik::IQueryPtr NovaQuery(const QString &ASql);
    bool ExisteNota(const QString &ACondicao, const QDate &AData, int32_t ACodigoAutomatico);
};
