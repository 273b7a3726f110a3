#pragma once
// "Notas Fiscais": the workspace of the stand-alone service invoices. Lists the invoices of the
// current month with their parties and taxes, counts the listed ones by status and starts every
// action on an invoice: new, duplicate, edit or view (in the form registered for TNotaFiscal),
// emit, cancel or undo a cancellation, filter, locate and export.

#include "Tarvik.UI.Base.Lista.h"

#include <QString>

class QAction;
class QPushButton;

class TFNotasFiscais : public Tarvik::TFTarvikUIBaseLista {
    Q_OBJECT
public:
    explicit TFNotasFiscais(QWidget *AParent = nullptr);

    // The registry form the workspace opens the invoices in.
    static const QString FormularioNota;
    static QString SqlNotas();

    QPushButton *bt_inserir, *bt_duplicar, *bt_editar, *bt_cancelar, *bt_filtrar, *bt_emitir, *bt_exportar;
    QAction *MenuIncluir, *MenuDuplicar, *MenuEditar, *MenuCancelar, *MenuFiltrar, *MenuEmitir;

    void NovaNota();
    void DuplicarNota();
    void EditarNota();
    // The button reloads after the emission, the menu item does not.
    void EmitirNota(bool AAtualizar);
    // The button undoes the cancellation of a cancelled invoice; the menu item always cancels.
    void CancelarNota(bool ADesfazerSeCancelada);

protected:
    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    void Editar() override { EditarNota(); }
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    QString TituloExportacao() const override { return QStringLiteral("NOTAS FISCAIS"); }

private:
    void abrirNovaNota(const QString &APermissao, int32_t AIdParaDuplicar);
    int32_t idAtual() const;
    QString statusAtual() const;
    void emitir(int32_t AId);
};
