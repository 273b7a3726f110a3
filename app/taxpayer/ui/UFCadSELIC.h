#pragma once
// "Tabela SELIC": the monthly rates as a year-by-month table, edited one month at a time in a
// panel opened by a double click on a month.

#include "Tarvik.UI.Base.h"
#include "Tarvik.UI.Editors.h"
#include "UTabelaSelic.h"

#include <QAbstractTableModel>
#include <QPoint>

class QFrame;
class QPushButton;
class QTableView;

// Years as rows (the newest first, "Ano" in the first column), months 1 to 12 as columns, the
// rate as a percentage with two decimals.
class TSelicGradeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetMeses(const QList<TSelicMes> &AMeses);
    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

    int AnoDaLinha(int ARow) const { return FAnos.value(ARow); }
    // The rate of a cell as the panel shows it ("1,23"); empty when none.
    QString TextoDoValor(const QModelIndex &AIndex) const;
    static QString Percentual(double AValor);

private:
    QList<int> FAnos;
    QHash<int, std::array<std::optional<double>, 12>> FValores;
};

class TFCadSELIC : public Tarvik::TFTarvikUIBase {
    Q_OBJECT
public:
    explicit TFCadSELIC(QWidget *AParent = nullptr);

    // A double click on a cell: the panel with its year, month and rate (a click on no month
    // does nothing).
    void AbrirEdicao(const QModelIndex &AIndex);
    void AtualizarGrade();
    TSelicGradeModel &Modelo() { return *FModelo; }

    QTableView *grid;
    QFrame *panel;
    Tarvik::TMaskEdit *ed_ano, *ed_mes;
    Tarvik::TCurrencyEdit *ed_valor;
    QPushButton *btSalvar, *btFechar;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool FormKeyDown(QKeyEvent *AEvent) override;
    bool FormKeyPress(QKeyEvent *AEvent) override;

private:
    void btSalvarClick();
    void btFecharClick();
    void focarCelulaLembrada();
    void fechar();

    TTabelaSelic FTabela;
    TSelicGradeModel *FModelo;
    QPoint FCelula{0, 0}; // (column, row) of the remembered cell
    bool FMostrado = false;
};
