#pragma once
// The quick search "Selecione a Pesquisa": the user picks a field of the list with Enter, types or
// chooses a value, and Enter makes it the only condition of the listing's filter (the grid view
// manager then reloads the listing). Escape leaves the listing as it was.

#include "UFiltroSQL.h"

#include <QDialog>

#include <memory>

class QLabel;
class QWidget;

namespace Tarvik {

class TGridView;
class TListingView;

class TFFiltroSimples : public QDialog {
    Q_OBJECT
public:
    TFFiltroSimples(TListingView *View, const QString &_FieldSelecionado = QString(), QWidget *parent = nullptr);
    ~TFFiltroSimples() override;

    void AdicionarItem(const QString &Caption, const QString &FieldName);
    void AdicionarItemLike(const QString &Caption, const QString &FieldName);
    void AdicionarItemData(const QString &Caption, const QString &FieldName);
    void AdicionarItemInteiro(const QString &Caption, const QString &FieldName);
    void AdicionarItemCurrency(const QString &Caption, const QString &FieldName);
    void AdicionarItemCombobox(const QString &Caption, const QString &FieldName, const QStringList &lista_codigo,
                               const QStringList &lista_descricao);

    // The current list row's caption and field name; the editor's value.
    QString getCaption() const;
    QString getFieldname() const;
    QVariant getValor() const;

    TFiltroSQL *FiltroSQL() const { return FFiltroSQL.get(); }
    // Replaces the builder (none: the dialog refuses to show).
    void SetFiltroSQL(std::unique_ptr<TFiltroSQL> filtro) { FFiltroSQL = std::move(filtro); }
    QString FieldSelecionado() const { return FFieldSelecionado; }
    QWidget *Editor() const { return FEditor; }
    TGridView *grid() const { return FGrid; }
    QWidget *panel() const { return FPanel; }
    QLabel *lb_campo() const { return FLabel; }

    // Fills the list and makes the preselected field current; raises "FiltroSQL não associado!"
    // without a builder.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Enter on the list: the value panel with the item's editor.
    void escolherCampo();
    // Enter on the editor: the value becomes the listing's filter; false when the editor holds
    // no value of its list (nothing changes then).
    bool aplicarValor();
    QWidget *criarEditor(const TFiltroItem &item);

    TListingView *FView;
    std::unique_ptr<TFiltroSQL> FFiltroSQL;
    QString FFieldSelecionado;
    TGridView *FGrid;
    QWidget *FPanel;
    QLabel *FLabel;
    QWidget *FEditor = nullptr;
    const TFiltroItem *FItem = nullptr;
};

} // namespace Tarvik
