/*
 * Shows monthly rates as a grid, one row per year and one column per month, and edits one month at
 * a time in a panel below it. The table object supplies the months, the model regroups them by
 * year, and a double click copies a cell into the panel's editors. Saving checks the typed year
 * and month, writes through the table object and then reloads the whole model, so the grid is not
 * patched in place. The grid stays disabled while the panel is open, and both ways out of the
 * panel must enable it again. The last current cell is remembered as a position, because a reload
 * loses the selection.
 */
#include "UFCadSELIC.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.Utils.Format.h"
#include "UDialogUtils.h"
#include "UFuncoes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Tarvik;

// Rebuilds the model from a flat list, in any order, between the reset calls that make views drop
// their old indexes. If a month comes twice, the later entry wins.
void TSelicGradeModel::SetMeses(const QList<TSelicMes> &AMeses)
{
    beginResetModel();
    FAnos.clear();
    FValores.clear();
    for (const TSelicMes &mes : AMeses) {
        // The first entry of a year creates its row with twelve empty slots, so months absent from
        // the list show as blank rather than zero.
        if (!FValores.contains(mes.Ano)) {
            FAnos << mes.Ano;
            FValores.insert(mes.Ano, {});
        }
        // Month 1 goes to slot 0 and month 12 to slot 11. A month outside 1 to 12 is skipped,
        // though its year still gets a row.
        if (mes.Mes >= 1 && mes.Mes <= 12)
            FValores[mes.Ano][std::size_t(mes.Mes - 1)] = mes.Valor;
    }
    // Newest year first; row numbers follow this order.
    std::sort(FAnos.begin(), FAnos.end(), std::greater<int>());
    endResetModel();
}

int TSelicGradeModel::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : int(FAnos.size()); }

// The year column plus twelve months, so a month's column number is the month itself.
int TSelicGradeModel::columnCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : 13; }

QString TSelicGradeModel::Percentual(double AValor) { return FormatFloat(QStringLiteral(",0.00 %"), AValor); }

// Gives the cell's number without the percent sign, as text for the value editor. The year column
// and an empty month both give an empty string.
QString TSelicGradeModel::TextoDoValor(const QModelIndex &AIndex) const
{
    if (!AIndex.isValid() || AIndex.column() < 1)
        return {};
    // Column 3 is March and reads slot 2; column 0 was turned away above, as it would index before
    // the array.
    const std::optional<double> valor = FValores.value(AnoDaLinha(AIndex.row()))[std::size_t(AIndex.column() - 1)];
    return valor ? FormatFloat(QStringLiteral(",0.00"), *valor) : QString();
}

QVariant TSelicGradeModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid())
        return {};
    if (ARole == Qt::TextAlignmentRole)
        return int((AIndex.column() == 0 ? Qt::AlignCenter : Qt::AlignRight) | Qt::AlignVCenter);
    if (ARole != Qt::DisplayRole)
        return {};
    const int ano = AnoDaLinha(AIndex.row());
    if (AIndex.column() == 0)
        return QString::number(ano);
    const std::optional<double> valor = FValores.value(ano)[std::size_t(AIndex.column() - 1)];
    return valor ? Percentual(*valor) : QString();
}

QVariant TSelicGradeModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (ARole != Qt::DisplayRole || AOrientation != Qt::Horizontal)
        return {};
    // Months are headed by their numbers, 1 to 12, under the "Mês" label placed above the grid.
    return ASection == 0 ? QStringLiteral("Ano") : QString::number(ASection);
}

TFCadSELIC::TFCadSELIC(QWidget *AParent)
    : TFTarvikUIBase(AParent), FTabela(TFuncoes::Connection()), FModelo(new TSelicGradeModel(this))
{
    setObjectName(QStringLiteral("FCadSELIC"));
    setWindowTitle(QStringLiteral("Tabela SELIC"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *meses = new QLabel(QStringLiteral("Mês"), this);
    meses->setAlignment(Qt::AlignCenter);
    layout->addWidget(meses);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setModel(FModelo);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSortingEnabled(false);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->hide();
    layout->addWidget(grid, 1);

    panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *linha = new QHBoxLayout(panel);
    const auto rotulo = [&](const QString &ATexto) { linha->addWidget(new QLabel(ATexto, panel)); };
    rotulo(QStringLiteral("Ano.....:"));
    ed_ano = new TMaskEdit(panel);
    ed_ano->setObjectName(QStringLiteral("ed_ano"));
    ed_ano->SetRegExpr(QStringLiteral("[0-9]{0,4}"));
    ed_ano->setFixedWidth(60);
    linha->addWidget(ed_ano);
    rotulo(QStringLiteral("Mês.....:"));
    ed_mes = new TMaskEdit(panel);
    ed_mes->setObjectName(QStringLiteral("ed_mes"));
    ed_mes->SetRegExpr(QStringLiteral("[0-9]{0,2}"));
    ed_mes->setFixedWidth(40);
    linha->addWidget(ed_mes);
    rotulo(QStringLiteral("Valor...:"));
    ed_valor = new TCurrencyEdit(panel);
    ed_valor->setObjectName(QStringLiteral("ed_valor"));
    ed_valor->SetDisplayFormat(QStringLiteral(",0.00 %"));
    ed_valor->setFixedWidth(110);
    linha->addWidget(ed_valor);
    btSalvar = new QPushButton(QStringLiteral("OK"), panel);
    btSalvar->setObjectName(QStringLiteral("btSalvar"));
    btFechar = new QPushButton(QStringLiteral("Cancelar"), panel);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    linha->addWidget(btSalvar);
    linha->addWidget(btFechar);
    linha->addStretch();
    // The panel starts hidden and appears only when a month cell is double-clicked.
    panel->hide();
    layout->addWidget(panel);

    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) { RunGuarded([&] { AbrirEdicao(AIndex); }); });
    connect(btSalvar, &QPushButton::clicked, this, [this] { RunGuarded([this] { btSalvarClick(); }); });
    connect(btFechar, &QPushButton::clicked, this, [this] { btFecharClick(); });
    resize(760, 420);
}

void TFCadSELIC::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBase::showEvent(AEvent);
    if (FMostrado)
        return;
    // Loading happens on the first show only; later shows keep the grid as it stands.
    FMostrado = true;
    RunGuarded([this] {
        // The table is completed for the client date's year before it is read, so the grid is
        // filled from the result.
        FTabela.CompletarAno(TFuncoes::getDataCliente().year());
        AtualizarGrade();
    });
}

void TFCadSELIC::AtualizarGrade()
{
    FModelo->SetMeses(FTabela.Meses());
    grid->setFocus();
    focarCelulaLembrada();
}

void TFCadSELIC::focarCelulaLembrada()
{
    // FCelula holds the column in x and the row in y, hence the swapped order here. A position the
    // model no longer has gives an invalid index and leaves the selection alone.
    const QModelIndex celula = FModelo->index(FCelula.y(), FCelula.x());
    if (celula.isValid())
        grid->setCurrentIndex(celula);
}

void TFCadSELIC::AbrirEdicao(const QModelIndex &AIndex)
{
    // Remembered before the column check, so a double click on the year column also updates the
    // position to return to.
    if (grid->currentIndex().isValid())
        FCelula = QPoint(grid->currentIndex().column(), grid->currentIndex().row());
    // Only a month of a year says what to edit.
    if (!AIndex.isValid() || AIndex.column() < 1)
        return;
    panel->show();
    grid->setEnabled(false);
    ed_ano->setText(QString::number(FModelo->AnoDaLinha(AIndex.row())));
    ed_mes->setText(QString::number(AIndex.column()));
    // An empty month leaves the editor empty, which saving treats as no value.
    ed_valor->setText(FModelo->TextoDoValor(AIndex));
    // Focus goes to the first editor still lacking a number; with a month cell opened, that is
    // normally the value.
    if (ed_ano->isEnabled() && ed_ano->text().toInt() == 0)
        ed_ano->setFocus();
    else if (ed_mes->isEnabled() && ed_mes->text().toInt() == 0)
        ed_mes->setFocus();
    else
        ed_valor->setFocus();
}

void TFCadSELIC::btSalvarClick()
{
    const QDate hoje = TFuncoes::getDataCliente();
    // Empty text converts to 0, so a blank year or month reaches the check below as 0.
    const int ano = ed_ano->text().trimmed().toInt();
    const int mes = ed_mes->text().trimmed().toInt();
    const TTabelaSelic::TRecusa recusa = TTabelaSelic::Verificar(ano, mes, hoje);
    // A refusal keeps the panel open with its text and puts the focus on the year, or on the month
    // for any other refused field.
    if (recusa.Campo != TTabelaSelic::crNenhum) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, recusa.Mensagem);
        (recusa.Campo == TTabelaSelic::crAno ? ed_ano : ed_mes)->setFocus();
        return;
    }
    // An empty editor is passed on as no value, distinct from a typed 0.
    std::optional<double> valor;
    if (!ed_valor->text().trimmed().isEmpty())
        valor = ed_valor->Value();
    FTabela.Gravar(ano, mes, valor);
    ed_ano->clear();
    ed_mes->clear();
    ed_valor->clear();
    ed_ano->setFocus();
    // Must come before the reload, which focuses the grid: a disabled widget cannot take the
    // focus.
    grid->setEnabled(true);
    AtualizarGrade();
    panel->hide();
    focarCelulaLembrada();
}

// Leaves the panel without writing. The editors keep their text, which the next opening
// overwrites.
void TFCadSELIC::btFecharClick()
{
    grid->setEnabled(true);
    panel->hide();
    grid->setFocus();
}

void TFCadSELIC::fechar()
{
    // Inside an MDI area the surrounding subwindow is closed, since closing just the form would
    // leave its frame behind.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// Escape works in two steps: it first cancels an open panel, and only with the panel hidden does
// it close the form.
bool TFCadSELIC::FormKeyDown(QKeyEvent *AEvent)
{
    if (AEvent->key() != Qt::Key_Escape)
        return TFTarvikUIBase::FormKeyDown(AEvent);
    if (panel->isVisible())
        btFechar->click();
    else
        fechar();
    return true;
}

// Enter walks from year to month to value and then saves; with the focus elsewhere the base class
// handles the key.
bool TFCadSELIC::FormKeyPress(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        QWidget *foco = focusWidget();
        if (foco == ed_ano) {
            ed_mes->setFocus();
            return true;
        }
        if (foco == ed_mes) {
            ed_valor->setFocus();
            return true;
        }
        if (foco == ed_valor) {
            btSalvar->click();
            return true;
        }
    }
    return TFTarvikUIBase::FormKeyPress(AEvent);
}
