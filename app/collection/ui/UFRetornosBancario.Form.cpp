// The widgets of the list of imported bank return files over TRetornosBancarioLista.
#include "UFRetornosBancario.h"
#include "UFArquivoRetorno.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingModel.h"
#include "Tarvik.UI.Interaction.h"
#include "UFFiltroSimples.h"
#include "uCxGridManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// The import, edit and delete handlers call this before they open a form or touch the database. It
// returns nothing, so a refusal can reach them only as an exception.
void VerificarPermissaoRetorno(const QString &AChave)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(AChave);
}

// "PROCESSADO" lime, "IMPORTADO" yellow.
class TDelegateSituacaoRetorno : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call comes first because it fills the option from the model, background included,
    // and would overwrite a brush set earlier. The words compared are the ones SQLBase makes of
    // the status letters; a row with another status has an empty text here and keeps the normal
    // background.
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        const QString texto = AIndex.data().toString();
        if (texto == QLatin1String("PROCESSADO"))
            AOption->backgroundBrush = QColor(0x00, 0xFF, 0x00);
        else if (texto == QLatin1String("IMPORTADO"))
            AOption->backgroundBrush = QColor(0xFF, 0xFF, 0x00);
    }
};

} // namespace

// The order of the steps matters: the columns are added first, then the query is given its
// statement and attached to the view, then the view is registered with the grid manager, and only
// then does Carregar ask that manager for the statement to open.
TFRetornosBancario::TFRetornosBancario(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FRetornosBancario"));
    setWindowTitle(QStringLiteral("Retornos Bancários - Baixa Automática de DAMs"));
    resize(1240, 560);
    auto *layout = new QVBoxLayout(this);

    grid = new TGridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    TListingView *view = grid->Listing();
    view->setObjectName(QStringLiteral("view"));
    view->SetFormName(objectName());
    const int banda = view->AddBand(QStringLiteral("RETORNOS BANCÁRIOS"));
    auto coluna = [view, banda](const QString &ACampo, const QString &ATitulo, int ALargura,
                                TFieldKind AKind = TFieldKind::fkText, const QString &AFormato = {}) {
        // The column's name is "view" plus the field, so QTD_BAIXADOS becomes viewQTD_BAIXADOS,
        // the name the summaries below must use. The index returned serves the delegate and the
        // hidden column.
        return view->AddColumn({QStringLiteral("view") + ACampo, ACampo, ATitulo, banda, ALargura, AFormato, AKind});
    };
    const int situacao = coluna(QStringLiteral("STATUS_DESCRICAO"), QStringLiteral("SITUAÇÃO"), 90);
    coluna(QStringLiteral("ID"), QStringLiteral("CÓDIGO"), 80, TFieldKind::fkInteger);
    coluna(QStringLiteral("BANCO"), QStringLiteral("BANCO"), 70);
    coluna(QStringLiteral("NUMERO_CONVENIO"), QStringLiteral("CONVÊNIO"), 95);
    coluna(QStringLiteral("SEQUENCIAL_ARQUIVO"), QStringLiteral("SEQUENCIAL"), 105);
    coluna(QStringLiteral("QTD_REGISTROS"), QStringLiteral("QTD REGISTROS"), 125, TFieldKind::fkInteger);
    coluna(QStringLiteral("QTD_BAIXADOS"), QStringLiteral("QTD BAIXADOS"), 115, TFieldKind::fkInteger);
    coluna(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("NOME  DO ARQUIVO"), 180);
    coluna(QStringLiteral("LEIAUTE_ARQUIVO"), QStringLiteral("LEIAUTE ARQUIVO"), 135);
    coluna(QStringLiteral("USUARIO"), QStringLiteral("USUÁRIO"), 80);
    coluna(QStringLiteral("DATA_HORA"), QStringLiteral("DATA/HORA"), 130, TFieldKind::fkDateTime,
           QStringLiteral("dd/mm/yyyy hh:nn"));
    // The text of the file is never shown, but it has to be a column so that LinhaAtual can read
    // it from the row when a file is reopened.
    view->SetColumnVisible(coluna(QStringLiteral("CONTEUDO"), QStringLiteral("CONTEUDO"), 100), false);
    // The view does not take ownership of a column delegate, so the grid is made its parent and
    // deletes it.
    grid->Table()->setItemDelegateForColumn(situacao, new TDelegateSituacaoRetorno(grid));
    grid->Table()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid, 1);

    auto *rodape = new QHBoxLayout;
    bt_importar = new QPushButton(QStringLiteral("Importar Novo Arquivo"), this);
    bt_importar->setObjectName(QStringLiteral("bt_importar"));
    bt_editar = new QPushButton(QStringLiteral("Editar Retorno"), this);
    bt_editar->setObjectName(QStringLiteral("bt_editar"));
    bt_excluir = new QPushButton(QStringLiteral("Excluir Retorno"), this);
    bt_excluir->setObjectName(QStringLiteral("bt_excluir"));
    bt_filtrar = new QPushButton(QStringLiteral("&Filtrar Retorno"), this);
    bt_filtrar->setObjectName(QStringLiteral("bt_filtrar"));
    for (QPushButton *b : {bt_importar, bt_editar, bt_excluir, bt_filtrar})
        rodape->addWidget(b);
    rodape->addStretch();
    auto *atalhos = new QFrame(this);
    atalhos->setObjectName(QStringLiteral("pnlAtalhos"));
    atalhos->setFrameShape(QFrame::StyledPanel);
    auto *caixaAtalhos = new QHBoxLayout(atalhos);
    caixaAtalhos->addWidget(new QLabel(QStringLiteral("<b>Atalhos</b>"), atalhos));
    caixaAtalhos->addWidget(new QLabel(QStringLiteral("[Ctrl + L]"), atalhos));
    caixaAtalhos->addWidget(new QLabel(QStringLiteral("Localizar"), atalhos));
    caixaAtalhos->addWidget(new QLabel(QStringLiteral("[Ctrl + F]"), atalhos));
    caixaAtalhos->addWidget(new QLabel(QStringLiteral("Filtro"), atalhos));
    rodape->addWidget(atalhos);
    layout->addLayout(rodape);

    FQuery = TFireDacQuery::New(GlobalContainer().Resolve<IDBConnection>());
    FQuery->SQL() << TRetornosBancarioLista::SQLBase();
    view->SetDataSet(FQuery);
    // The callback holds this form's pointer, so the registration must not outlive the form; the
    // destructor removes it.
    TcxGridManager::GetInstance().RegisterView(view, [this] { Carregar(); });
    TcxGridManager::GetInstance().AddSummary(
        view, {{QStringLiteral("viewQTD_REGISTROS"), skSum}, {QStringLiteral("viewQTD_BAIXADOS"), skSum}});

    // The first row is selected only when none is current, which gives the edit and delete buttons
    // a row to work on without moving an existing selection. The buttons are set again here
    // because the count may arrive after Carregar has already set them.
    connect(grid->Model(), &TListingModel::countLoaded, this, [this](int) {
        if (grid->Model()->rowCount() > 0 && grid->CurrentRow() < 0)
            grid->SetCurrentRow(0);
        AtualizarBotoes();
    });
    connect(grid, &TGridView::chosen, this, [this] {
        if (grid->Model()->rowCount() > 0)
            RunGuarded([this] { bt_editarClick(); });
    });
    connect(bt_importar, &QPushButton::clicked, this, [this] { RunGuarded([this] { bt_importarClick(); }); });
    connect(bt_editar, &QPushButton::clicked, this, [this] { RunGuarded([this] { bt_editarClick(); }); });
    connect(bt_excluir, &QPushButton::clicked, this, [this] { RunGuarded([this] { bt_excluirClick(); }); });
    connect(bt_filtrar, &QPushButton::clicked, this, &TFRetornosBancario::FiltrarRetorno);
    AtualizarBotoes();
    Carregar();
}

// Without this the grid manager would keep a reload callback into a destroyed form. The grid can
// still be used here, since child widgets are deleted later, by the base class destructor.
TFRetornosBancario::~TFRetornosBancario() { TcxGridManager::GetInstance().UnRegisterView(grid->Listing()); }

int TFRetornosBancario::coluna(const QString &ACampo) const { return grid->Listing()->ColumnByField(ACampo); }

void TFRetornosBancario::Carregar()
{
    // The statement is taken from the grid manager and not from SQLBase directly, because the view
    // is registered there and the manager asks for a reload through this same method.
    grid->Open(TcxGridManager::GetInstance().getSQL(grid->Listing()));
    AtualizarBotoes();
}

void TFRetornosBancario::AtualizarBotoes()
{
    // Import stays available on an empty list, while edit and delete need a row. Their handlers
    // test the row count again, since they are public and can be called without the buttons.
    const bool temLinhas = grid->Model()->rowCount() > 0;
    bt_importar->setEnabled(true);
    bt_editar->setEnabled(temLinhas);
    bt_excluir->setEnabled(temLinhas);
}

// Reads the row already loaded in the grid, without going back to the database, so the values are
// as old as the last Carregar. Each field named here must be among the columns added in the
// constructor, CONTEUDO included although it is hidden.
TLinhaRetornoBancario TFRetornosBancario::LinhaAtual() const
{
    TLinhaRetornoBancario linha;
    linha.Id = grid->CurrentValue(coluna(QStringLiteral("ID"))).toInt();
    linha.Banco = grid->CurrentValue(coluna(QStringLiteral("BANCO"))).toString();
    linha.NumeroConvenio = grid->CurrentValue(coluna(QStringLiteral("NUMERO_CONVENIO"))).toString();
    linha.SequencialArquivo = grid->CurrentValue(coluna(QStringLiteral("SEQUENCIAL_ARQUIVO"))).toString();
    linha.QtdRegistros = grid->CurrentValue(coluna(QStringLiteral("QTD_REGISTROS"))).toInt();
    linha.DataHora = grid->CurrentValue(coluna(QStringLiteral("DATA_HORA"))).toDateTime();
    linha.LeiauteArquivo = grid->CurrentValue(coluna(QStringLiteral("LEIAUTE_ARQUIVO"))).toString();
    linha.Conteudo = grid->CurrentValue(coluna(QStringLiteral("CONTEUDO"))).toString();
    return linha;
}

// Shared end of import and edit. The caller fills the form beforehand and owns it on its stack,
// which works because exec() returns only once the form is closed. Its result is ignored, so the
// list is reloaded after a cancel too.
void TFRetornosBancario::abrirRetorno(TFArquivoRetorno &AForm)
{
    if (AoAbrirRetorno)
        AoAbrirRetorno(AForm);
    AForm.exec();
    Carregar();
}

void TFRetornosBancario::bt_importarClick()
{
    VerificarPermissaoRetorno(QStringLiteral("LAN_DAM_RET_IMP"));
    TFArquivoRetorno form(this);
    form.editando = false;
    abrirRetorno(form);
}

void TFRetornosBancario::bt_editarClick()
{
    if (grid->Model()->rowCount() == 0)
        return;
    VerificarPermissaoRetorno(QStringLiteral("LAN_DAM_RET_EDI"));
    // The row is copied once, before the form opens, so that the id and the rebuilt header
    // describe the same file.
    const TLinhaRetornoBancario linha = LinhaAtual();
    TFArquivoRetorno form(this);
    form.editando = true;
    form.id_retorno = linha.Id;
    form.retorno = TRetornosBancarioLista::CabecalhoReaberto(linha);
    abrirRetorno(form);
}

void TFRetornosBancario::bt_excluirClick()
{
    if (grid->Model()->rowCount() == 0)
        return;
    VerificarPermissaoRetorno(QStringLiteral("LAN_DAM_RET_DEL"));
    // Either sign is enough: a file still shown as IMPORTADO with 1 line paid off out of 200 is
    // refused as well. This test uses the loaded row and spares the user a pointless confirmation;
    // the count may have changed since, so it does not replace the test in Excluir.
    const bool processado =
        grid->CurrentValue(coluna(QStringLiteral("QTD_BAIXADOS"))).toInt() > 0 ||
        grid->CurrentValue(coluna(QStringLiteral("STATUS_DESCRICAO"))).toString() == QLatin1String("PROCESSADO");
    if (processado) {
        Tarvik::UserInteraction().ShowMessage(
            mtError, QStringLiteral("Não é possível excluir Arquivo Retorno que já foi PROCESSADO."));
        return;
    }
    if (!Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"),
                                            QStringLiteral("Deseja Excluir o Arquivo Retorno Selecioando?"), bNo))
        return;
    // The lines and the file go together: the list's rule is checked again inside the transaction.
    TRetornosBancarioLista::Excluir(RequireFireDacAdapter(GlobalContainer().Resolve<IDBConnection>()).Connection(),
                                    LinhaAtual().Id);
    // Reached only when Excluir did not throw, so the success message cannot follow a refusal or a
    // database error. The list is reloaded first, before the message box holds up the code.
    Carregar();
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Arquivo de Retorno excluído com sucesso!"));
}

void TFRetornosBancario::FiltrarRetorno() { grid->ShowFilterBuilder(); }

void TFRetornosBancario::LocalizarRetorno()
{
    TFFiltroSimples filtro(grid->Listing(), QString(), this);
    filtro.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"),
                                 {QStringLiteral("PROCESSADO"), QStringLiteral("IMPORTADO")},
                                 {QStringLiteral("PROCESSADO"), QStringLiteral("IMPORTADO")});
    filtro.AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("ID"));
    filtro.AdicionarItemInteiro(QStringLiteral("Convênio"), QStringLiteral("NUMERO_CONVENIO"));
    filtro.AdicionarItemData(QStringLiteral("Data"), QStringLiteral("DATA_HORA"));
    filtro.exec();
}

void TFRetornosBancario::keyPressEvent(QKeyEvent *AEvent)
{
    // This tests only that Ctrl is among the modifiers, so Ctrl+Shift+F opens the filter too. The
    // two shortcuts return without calling the base class; every other key goes on to QDialog,
    // which keeps Esc closing the window.
    if (AEvent->modifiers() & Qt::ControlModifier) {
        if (AEvent->key() == Qt::Key_F) {
            FiltrarRetorno();
            return;
        }
        if (AEvent->key() == Qt::Key_L) {
            LocalizarRetorno();
            return;
        }
    }
    QDialog::keyPressEvent(AEvent);
}
