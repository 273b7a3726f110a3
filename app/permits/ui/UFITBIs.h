#pragma once
// "ITBIs - Transmissões de Bens Imóveis": the workspace of the real-estate transfer declarations.
// Lists the ITBIs of the current month with their parties, nature, property and registry office,
// counts the listed ones by status and starts every action on an ITBI: new, duplicate, edit or view
// (in the form registered for TItbi), emit, cancel, filter, locate and export.

#include "Tarvik.UI.Base.Lista.h"

#include <QString>

class QAction;
class QPushButton;

class TFITBIs : public Tarvik::TFTarvikUIBaseLista {
    Q_OBJECT
public:
    explicit TFITBIs(QWidget *AParent = nullptr);

    static const QString FormularioITBI;
    static QString SqlITBIs();

    QPushButton *bt_inserir, *bt_duplicar, *bt_editar, *bt_cancelar, *bt_imprimir, *bt_filtrar, *RzToolButton1;
    QAction *MenuNovoITBI, *MenuDuplicarITBI, *MenuEditarITBI, *MenuCancelarITBI, *MenuImprimirITBI, *FiltrarNotas1;

    void NovoITBI();
    void DuplicarITBI();
    void EditarITBI();
    // The button reloads after the emission, the menu item does not.
    void EmitirSelecionado(int32_t AId, bool AAtualizar);
    void CancelarSelecionado();

protected:
    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    void Editar() override { EditarITBI(); }
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    QString TituloExportacao() const override { return QStringLiteral("ITBI"); }

private:
    void abrirNovoITBI(const QString &APermissao, int32_t AIdParaDuplicar);
    int32_t idAtual() const;
    QString statusAtual() const;
};

class IItbiService;

// The cancellation of ITBI AId as the workspace offers it: the reason asked first ("Cancelamento
// de ITBI", a box of at most 255 characters), then the service's cancellation with it, the
// property going back to AIdTransmitente; the service refuses what it does not accept.
void CancelarITBIPelaTela(IItbiService &AItbis, int32_t AId, int32_t AIdImovel, int32_t AIdTransmitente);
