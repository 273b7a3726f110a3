#pragma once
// "Alvarás": the workspace of the business permits. Lists the permits of the current month with
// their taxpayer, type and principal CNAE, counts the listed ones by status and starts every action
// on a permit: new, duplicate, edit or view (in the form registered for TAlvara), emit, cancel,
// filter, locate and export.

#include "Tarvik.UI.Base.Lista.h"

#include <QString>

class QAction;
class QPushButton;

class TFAlvaras : public Tarvik::TFTarvikUIBaseLista {
    Q_OBJECT
public:
    explicit TFAlvaras(QWidget *AParent = nullptr);

    // The registry form the workspace opens the permits in.
    static const QString FormularioAlvara;
    static QString SqlAlvaras();

    QPushButton *bt_inserir, *bt_editar, *bt_imprimir, *bt_cancelar, *bt_duplicar, *bt_filtrar, *RzToolButton1;
    QAction *MenuInserirNota, *MenuDuplicarNota, *MenuEditarNota, *MenuCancelarNota, *MenuImprimirNota, *FiltrarNotas1;

    void NovoAlvara();
    void DuplicarAlvara();
    void EditarAlvara();
    // The button reloads after the emission, the menu item does not.
    void EmitirSelecionado(bool AAtualizar);
    void CancelarSelecionado();

protected:
    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    void Editar() override { EditarAlvara(); }
    void AdicionarItensLocalizar(Tarvik::TFFiltroSimples &ADialogo) override;
    QString TituloExportacao() const override { return QStringLiteral("ALVARÁS"); }

private:
    void abrirNovoAlvara(const QString &APermissao, int32_t AIdParaDuplicar);
    int32_t idAtual() const;
    QString statusAtual() const;
    void emitir(int32_t AId);
};
