/*
 * Builds and sets up the small widgets that registry forms share: a lookup row, a read-only grid
 * with its lines, a bar button and a digits-only editor. New widgets get their Qt parent directly
 * or through the layout they join, so the caller holds plain pointers and does not delete them.
 */
#include "UCamposCadastro.h"

#include "Tarvik.UI.Base.Cadastro.Binding.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

TCampoBusca CampoBusca(QFormLayout *ALayout, const char *AName, const QString &ALabel, const char *ALabelName, int ADigitos)
{
    auto *linha = new QWidget(ALayout->parentWidget());
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    TCampoBusca campo;
    campo.Edit = new Tarvik::TButtonEdit(linha);
    campo.Edit->setObjectName(QLatin1String(AName));
    SomenteDigitos(campo.Edit, ADigitos);
    // Beside the digits, the lookup button.
    campo.Edit->setFixedWidth(Tarvik::LarguraDeEditor(campo.Edit, ADigitos + 2, 36));
    h->addWidget(campo.Edit);
    campo.Descricao = new QLabel(linha);
    campo.Descricao->setObjectName(QLatin1String(ALabelName));
    h->addWidget(campo.Descricao, 1);
    ALayout->addRow(ALabel, linha);
    return campo;
}

QTableWidget *TabelaDeLinhas(QWidget *AParent, const QStringList &ACabecalhos)
{
    auto *tabela = new QTableWidget(0, static_cast<int>(ACabecalhos.size()), AParent);
    tabela->setHorizontalHeaderLabels(ACabecalhos);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    tabela->verticalHeader()->setDefaultSectionSize(22);
    tabela->horizontalHeader()->setStretchLastSection(true);
    return tabela;
}

// The row must exist already: TabelaDeLinhas starts with none, and setItem adds no rows. The table
// owns the new items and deletes those they replace.
void PreencherLinha(QTableWidget *ATabela, int ALinha, const QStringList &ATextos)
{
    for (int c = 0; c < ATextos.size(); ++c)
        ATabela->setItem(ALinha, c, new QTableWidgetItem(ATextos.at(c)));
}

QPushButton *BotaoDaBarra(QHBoxLayout *ABarra, const QString &ATexto)
{
    auto *botao = new QPushButton(ATexto);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter in an editor
    // could then trigger it.
    botao->setAutoDefault(false);
    ABarra->addWidget(botao);
    return botao;
}

void SomenteDigitos(QLineEdit *AEditor, int ADigitos)
{
    AEditor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(ADigitos)), AEditor));
    // The validator acts on typing; the length limit also cuts text set from code.
    AEditor->setMaxLength(ADigitos);
}

void VincularComLargura(QWidget *AEditor, const std::function<void()> &AVincular)
{
    // Both limits are kept because a fixed width, as CampoBusca sets, is a minimum equal to the
    // maximum.
    const int minimo = AEditor->minimumWidth();
    const int maximo = AEditor->maximumWidth();
    AVincular();
    AEditor->setMinimumWidth(minimo);
    AEditor->setMaximumWidth(maximo);
}
