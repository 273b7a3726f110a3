/*
 * Runs a registry screen apart from its widgets: it loads a listing, shows the current row's
 * record, and takes it through insertion, edition, saving and deletion. The host interface owns
 * the widgets; the logic calls it for each screen step, and its default methods call back here, so
 * a form can step in between. Control turns on the state (browse, insert, edit) and on the mode
 * flags, while the current entity is shared by loading, saving and closing. Listing answers arrive
 * by model signals, and pending flags tell which of them still matter. InternalShow must run with
 * the mode set, and the class must be known before the grid loads.
 */
#include "Tarvik.UI.Base.Cadastro.Logic.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Mapping.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.h"
#include "uCxGridManager.h"

#include <QPalette>

namespace Tarvik {

namespace {

const QString TituloConfirmacao = QStringLiteral("Confirmação");

} // namespace

QColor CorObrigatorioFalha() { return QColor(Qt::red); }

QColor CorObrigatorioNormal() { return QPalette().color(QPalette::Active, QPalette::Shadow); }

// One id column gives its plain value, several give a list in the order named: "A|B" becomes
// [value of A, value of B]. Blanks around a name are trimmed and empty parts skipped.
QVariant IdDaLinha(const QString &AIdColumns, const std::function<QVariant(const QString &)> &AValorDaColuna)
{
    const QStringList columns = AIdColumns.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (columns.size() == 1)
        return AValorDaColuna(columns.first().trimmed());
    QVariantList values;
    for (const QString &column : columns)
        values << AValorDaColuna(column.trimmed());
    return values;
}

// The button handler calls the host, and this default sends the work back to the logic's
// transaction.
void ICadastroHost::Salvar() { Logica().SalvarTransacao(); }

void ICadastroHost::Excluir() { Logica().ExcluirTransacao(); }

void ICadastroHost::btNovoClick() { Logica().btNovoClick(); }

void ICadastroHost::btEditarClick() { Logica().btEditarClick(); }

// The logic also changes its own buttons through this host method, so what a form adds here runs
// at each state change.
void ICadastroHost::AtualizarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar)
{
    Logica().AplicarBotoes(ANovo, AEditar, ACancelar, ADeletar, ASalvar);
}

TCadastroLogic::TCadastroLogic(ICadastroHost &AHost, const QString &AFormClassName, QObject *AParent)
    : QObject(AParent), FHost(AHost), FFormClassName(AFormClassName)
{
    FView = new TListingView(QStringLiteral("view"), this);
    FModel = new TListingModel(FView, this);
    connect(FModel, &TListingModel::countLoaded, this, &TCadastroLogic::onCountLoaded);
    connect(FModel, &TListingModel::pageLoaded, this, &TCadastroLogic::onPageLoaded);
    connect(FModel, &TListingModel::located, this, &TCadastroLogic::onLocated);
    // A failed load brings no count or row, so the pending flags are dropped here; otherwise
    // Carregando() would stay true.
    connect(FModel, &TListingModel::loadFailed, this, [this](const QString &) {
        FAguardandoContagem = false;
        FLocalizando = false;
        FMostrarQuandoCarregar = false;
    });
}

TCadastroLogic::~TCadastroLogic()
{
    // The registration holds a callback to this object, so it must not outlive it.
    if (FRegistrada)
        TcxGridManager::GetInstance().UnRegisterView(FView);
}

void TCadastroLogic::SetObjeto(std::shared_ptr<TEntity> AObjeto)
{
    // A null object keeps the last class, so the listing still knows what it lists.
    FObjeto = std::move(AObjeto);
    if (FObjeto)
        FClazz = typeid(*FObjeto);
}

void TCadastroLogic::SetTitulo(const QString &ATitulo)
{
    if (ATitulo.isEmpty())
        return;
    // A title given explicitly is final: later designed captions are ignored, and Caption() stops
    // adding the state to it.
    FTitulo = ATitulo;
    FPodeAlterarTitulo = false;
}

void TCadastroLogic::SetTituloProjetado(const QString &ACaption)
{
    if (FPodeAlterarTitulo)
        FTitulo = ACaption;
}

void TCadastroLogic::SetOnFormPopupCloseEvent(TOnFormPopupCloseEvent AEvent, const RParametrosButtonEdit &AParametros)
{
    FOnFormPopupCloseEvent = std::move(AEvent);
    FParametrosButtonEdit = AParametros;
}

// Orders pile up here and reach the grid only when InternalShow runs, so add them before it.
void TCadastroLogic::AddOrder(const QString &AColumnName, TOrderDirection ADirection) { FOrderBy.append({AColumnName, ADirection}); }

QString TCadastroLogic::Caption() const
{
    if (!FPodeAlterarTitulo)
        return FTitulo;
    switch (FState) {
    case edit:
        return FTitulo + QStringLiteral(" (Editando)");
    case insert:
        return FTitulo + QStringLiteral(" (Inserindo)");
    default:
        return FTitulo;
    }
}

int TCadastroLogic::IconIndex() const
{
    // -1 stands for no icon of the logic's choosing; otherwise edit gives 3, insert 2 and any
    // other state 1.
    if (!FPodeAlterarIcone)
        return -1;
    return FState == edit ? 3 : FState == insert ? 2 : 1;
}

void TCadastroLogic::SetModoRepeticao(bool AOn)
{
    FModoRepeticao = AOn;
    atualizarLegendas();
    FHost.AtualizarTela();
}

bool TCadastroLogic::Carregando() const { return FAguardandoContagem || FLocalizando || FMostrarQuandoCarregar; }

// A closed list counts as empty, whatever rows the model still holds in memory.
int TCadastroLogic::QuantidadeLinhas() const { return FListaAberta ? FModel->rowCount() : 0; }

QVariant TCadastroLogic::IdLinhaAtual() const
{
    if (!TemLinhas() || FLinhaAtual < 0 || !HasClazz())
        return QVariant();
    return IdDaLinha(idColumn(), [this](const QString &column) {
        const int index = FView->ColumnByField(column);
        // A null value means the column is not in the view or, as MostrarRegistroAtual takes it,
        // that the row's page has not arrived.
        return index < 0 ? QVariant() : FModel->Value(FLinhaAtual, index);
    });
}

void TCadastroLogic::SetLinhaAtual(int ARow) { setLinha(ARow, true); }

void TCadastroLogic::setLinha(int row, bool mostrar)
{
    // Choosing the same row again does nothing, so code that needs a row handled anew first sets
    // FLinhaAtual to -1. With mostrar false the row is marked but its record is not read.
    if (row == FLinhaAtual)
        return;
    FLinhaAtual = row;
    FHost.MostrarLinha(row);
    emit linhaAtualChanged(row);
    if (mostrar)
        MostrarRegistroAtual();
}

void TCadastroLogic::FormCreate()
{
    FFormPopupCloseActions = {};
    PermitirMudarAba = true;
    FUltimaOperacaoInsercao = true;
    fecharLista();
    FHost.AtualizarBotoes(true, true, false, true, false);
    FHost.LimparCampos();
    FModoRepeticao = false;
    FHost.MostrarPrimeiraAba();
    Escolheu = false;
    atualizarLegendas();
    FHost.AtualizarTela();
}

const TEntityDescriptor &TCadastroLogic::descritor() const { return FDAO->Manager().Explorer().Descriptor(FClazz); }

std::shared_ptr<TEntity> TCadastroLogic::novaInstancia() const { return descritor().Create(); }

QString TCadastroLogic::idColumn() const { return TPersistenceReflection::GetIdColumn(FClazz); }

void TCadastroLogic::liberarObjeto()
{
    // A managed entity is detached before the reference goes, so the manager does not keep
    // following a record the screen has left.
    if (FObjeto && FDAO && FDAO->Manager().IsAttached(*FObjeto))
        FDAO->Evict(*FObjeto);
    FObjeto.reset();
}

void TCadastroLogic::verificarPermissao(const QString &ASufixo)
{
    // A form without a permission root is not checked. Otherwise the suffix names the operation,
    // and a refusal can stop the caller only by an exception, since no result is read.
    if (FPermissaoRadical.isEmpty())
        return;
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(FPermissaoRadical + ASufixo);
}

TListingSql TCadastroLogic::ListagemSql() const
{
    QString base = FSQL.trimmed();
    // The statement goes inside parentheses, where a closing semicolon would break it. The loop
    // also takes repeated ones: "SELECT 1 ; ;" ends as "SELECT 1".
    while (base.endsWith(QLatin1Char(';')))
        base = base.chopped(1).trimmed();
    // Without a statement of the form's own, one is built from the class mapping; with no class
    // either, the base stays empty.
    if (base.isEmpty() && HasClazz()) {
        const TEntityDescriptor *descriptor = TEntityCatalog::Find(FClazz);
        if (!descriptor)
            throw Exception(QStringLiteral("Classe sem mapeamento em %1").arg(FFormClassName));
        // Every column a grid can show: large texts and binary columns stay out.
        QStringList columns;
        for (const TColumnInfo &column : descriptor->Columns)
            if (!column.Lazy && column.Type != TFieldType::Blob && column.Type != TFieldType::Memo)
                columns << column.Name;
        // An association is listed by the column that stores its key, not by its target's data.
        for (const TAssociationInfo &association : descriptor->Associations)
            columns << association.Column;
        base = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
               descriptor->QualifiedTable();
    }
    // Wrapping the base lets the filter be added without looking for a WHERE already inside it:
    // "SELECT * FROM (base) WHERE filter". The filter can therefore name only columns the base
    // returns.
    TListingSql listagem = TListingSql::Of(QStringLiteral("SELECT * FROM (") + base + QLatin1Char(')'));
    if (!SENTENCA_WHERE.IsEmpty()) {
        listagem.Base += QStringLiteral(" WHERE ") + SENTENCA_WHERE.Text;
        listagem.Params = SENTENCA_WHERE.Params;
    }
    return listagem;
}

// The listing's statement and its values on the view's query, where the grid view manager takes
// the base statement's values from.
void TCadastroLogic::aplicarListagem()
{
    const TListingSql listagem = ListagemSql();
    FQuery->Close();
    FQuery->SetSQL(QStringList{listagem.Base});
    // The values are set after the text because they belong to parameters named in it.
    for (const auto &[name, value] : listagem.Params)
        FQuery->setParamValue(name, value);
    TcxGridManager::GetInstance().SetSQL(FView, listagem.Base);
}

// The id columns must be fields of the listing, to read a row's id; those the form did not show
// come in hidden.
void TCadastroLogic::garantirColunaId()
{
    if (!HasClazz())
        return;
    // A composite id needs each of its parts; a column the form already shows is left as it is.
    for (const QString &column : idColumn().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (FView->ColumnByField(column.trimmed()) >= 0)
            continue;
        TGridColumn id(QStringLiteral("view") + column.trimmed(), column.trimmed(), column.trimmed());
        id.Visible = false;
        FView->AddColumn(id);
    }
}

void TCadastroLogic::registrarView()
{
    // Several paths call this, and only the first does the work. FDAO must exist by then, since
    // the query takes its connection.
    if (FRegistrada)
        return;
    garantirColunaId();
    // The manager keys views by form and view name: a second open form of a class takes a
    // name of its own.
    FView->SetFormName(FFormClassName);
    // The first form keeps the plain class name; the second gets "_2", the third "_3", until a
    // name is free.
    for (int n = 2; TcxGridManager::GetInstance().IsRegistered(FView); ++n)
        FView->SetFormName(FFormClassName + QLatin1Char('_') + QString::number(n));
    FQuery = TFireDacQuery::New(FDAO->Connection());
    FView->SetDataSet(FQuery);
    TcxGridManager::GetInstance().RegisterView(FView, [this] { RecarregarGrid(); });
    FRegistrada = true;
    aplicarListagem();
}

// Gives the statement the grid itself loads. It can be called before the form is shown, so it
// makes the DAO and registers the view if needed.
TListingSql TCadastroLogic::SqlDaView()
{
    if (!FDAO)
        FDAO = std::make_shared<TGenericDAO<TEntity>>();
    registrarView();
    return TcxGridManager::GetInstance().getSQL(FView);
}

void TCadastroLogic::InternalShow()
{
    if (!FModo)
        return;
    if (!FDAO)
        FDAO = std::make_shared<TGenericDAO<TEntity>>();
    registrarView();
    TcxGridManager &manager = TcxGridManager::GetInstance();
    // The view may have been registered earlier by SqlDaView, so the statement is applied again to
    // take in a filter or SQL changed since.
    aplicarListagem();
    if (!FOrderBy.isEmpty()) {
        QList<ROrderInfo> orders;
        for (const auto &order : FOrderBy)
            orders << ROrderInfo(order.first, order.second);
        manager.AddOrder(FView, orders);
    }
    FView->SetFilterRowVisible(false);
    // This has to come before the assignments below: passing true for the new button turns the
    // grid panel on, which would undo a mode that hides it.
    FHost.AtualizarBotoes(true, false, false, false, false);

    // Keeps whether the record panel belongs on screen while browsing; saving and cancelling
    // return to it after an edition has forced the panel open.
    FPanelCadastroVisivel = FModo.testFlag(pnlCadastro);
    FTela.PanelGrid = FModo.testFlag(pnlGrid);
    FTela.PanelBotoes = FModo.testFlag(pnlBotoes);
    FTela.PanelCadastro = FModo.testFlag(pnlCadastro);
    FTela.PanelPopup = FModo.testFlag(pnlPopup);
    FTela.NovoVisivel = FModo.testFlag(btnNovoVisible);
    FTela.EditarVisivel = FModo.testFlag(btnEditarVisible);
    FTela.CancelarVisivel = FModo.testFlag(btnCancelarVisible);
    FTela.DeletarVisivel = FModo.testFlag(btnDeletarVisible);
    FTela.SalvarVisivel = FModo.testFlag(btnSalvarVisible);
    FTela.NovoHabilitado = FModo.testFlag(btnNovoEnabled);
    FTela.EditarHabilitado = FModo.testFlag(btnEditarEnabled);
    FTela.CancelarHabilitado = FModo.testFlag(btnCancelarEnabled);
    FTela.DeletarHabilitado = FModo.testFlag(btnDeletarEnabled);
    FTela.SalvarHabilitado = FModo.testFlag(btnSalvarEnabled);
    FTela.ImprimirVisivel = false;
    FHost.AtualizarTela();

    if (FModo & (modoCadastro | modoBusca | modoSomenteBusca)) {
        RecarregarGrid();
        FHost.FocarGrid();
    } else if (FModo.testFlag(modoPopup)) {
        RecarregarGrid();
        FHost.FocarGrid();
    } else if (FModo & (modoInsercao | modoEdicao)) {
        if (FTela.PanelBotoes && !FTela.PanelGrid) {
            FTela.Compacto = true;
            FHost.AtualizarTela();
        }
        // The object handed over by SetObjeto is shown here because btEditarClick does not reload
        // the record in this mode.
        if (FModo.testFlag(modoEdicao))
            FHost.ObjectToForm();
        if (FModo.testFlag(modoInsercao))
            FHost.btNovoClick();
        else
            FHost.btEditarClick();
        FHost.FocarProximoCampo();
    } else if (FModo.testFlag(modoVisualizacao)) {
        FTela.Container = false;
        FTela.PanelCadastro = true;
        FTela.Compacto = true;
        FHost.ObjectToForm();
        // Viewing also passes through the edit step, which by default leaves the state as edit;
        // PodeFechar exempts this mode from its question about cancelling.
        FHost.btEditarClick();
    }
    if (!FTela.PanelGrid && !FTela.PanelBotoes) {
        FTela.Container = false;
        FHost.AtualizarTela();
    }
    // The search starts only after the listing was opened above, and its answer comes later in
    // onLocated, which then shows the record found.
    if ((FModo & (modoCadastro | modoBusca | modoSomenteBusca | modoPopup)) && !FLocateField.isEmpty() &&
        !FLocateValue.isNull()) {
        FLocalizando = true;
        FMostrarAoLocalizar = true;
        FModel->Locate(FLocateField, FLocateValue);
    }
    atualizarLegendas();
    FHost.AtualizarTela();
}

void TCadastroLogic::RecarregarGrid()
{
    if (!HasClazz())
        throw Exception(QStringLiteral("FClazz nulo em %1").arg(FFormClassName));
    registrarView();
    FListaAberta = true;
    // No row is current until the count arrives; onCountLoaded then picks row 0, shows it and sets
    // the buttons.
    FLinhaAtual = -1;
    FAguardandoContagem = true;
    FAtualizarBotoesAoCarregar = true;
    FModel->Open(TcxGridManager::GetInstance().getSQL(FView));
}

// Reloads after a save or a deletion. Unlike RecarregarGrid, it leaves the buttons to the caller
// and does not read the record again when a row is chosen.
void TCadastroLogic::recarregarERelocar()
{
    if (!FRegistrada)
        return;
    FListaAberta = true;
    FLinhaAtual = -1;
    FAguardandoContagem = true;
    FAtualizarBotoesAoCarregar = false;
    FMostrarQuandoCarregar = false;
    FModel->Open(TcxGridManager::GetInstance().getSQL(FView));
    // Locate takes a single column, so with a composite id the listing simply goes to its first
    // row.
    if (FObjeto && HasClazz() && !TPersistenceReflection::HasCompositeId(FClazz)) {
        FLocalizando = true;
        FMostrarAoLocalizar = false;
        FModel->Locate(idColumn(), descritor().IdValue(*FObjeto));
    }
}

void TCadastroLogic::fecharLista()
{
    // The pending flags are cleared before the model changes, so a late count or search answer is
    // ignored.
    FListaAberta = false;
    FAguardandoContagem = false;
    FLocalizando = false;
    FMostrarQuandoCarregar = false;
    FModel->ShowMemoryRows();
    FLinhaAtual = -1;
    FHost.MostrarLinha(-1);
}

void TCadastroLogic::onCountLoaded(int count)
{
    if (!FAguardandoContagem)
        return;
    FAguardandoContagem = false;
    // Copied before the flag is cleared below. A search may have answered first, so row 0 is taken
    // only when no row is current.
    const bool mostrar = FAtualizarBotoesAoCarregar;
    if (count > 0 && FLinhaAtual < 0)
        setLinha(0, mostrar);
    if (FAtualizarBotoesAoCarregar) {
        FAtualizarBotoesAoCarregar = false;
        // An empty listing leaves just the new button on, and that only if the mode allows it.
        FHost.AtualizarBotoes(true, count > 0, false, count > 0, false);
    }
    emit listagemCarregada();
}

void TCadastroLogic::onPageLoaded(int)
{
    // Tries again the record whose id was not yet loaded; if its page is still missing, the flag
    // is simply set again.
    if (FMostrarQuandoCarregar)
        MostrarRegistroAtual();
}

void TCadastroLogic::onLocated(int row)
{
    if (!FLocalizando)
        return;
    FLocalizando = false;
    // A row not found leaves the listing where it is.
    if (row >= 0)
        setLinha(row, FMostrarAoLocalizar);
}

std::shared_ptr<TEntity> TCadastroLogic::CarregarRegistroAtual()
{
    const QVariant id = IdLinhaAtual();
    if (id.isNull() || !FDAO)
        return nullptr;
    std::shared_ptr<TEntity> entity = FDAO->Find(FClazz, id);
    if (!entity)
        return nullptr;
    // Find may return an instance the manager already holds, so it is read again from the
    // database. That also throws away unsaved edits, which cancelling relies on. FObjeto changes
    // only when a record was found.
    FDAO->Refresh(*entity);
    FObjeto = entity;
    return entity;
}

void TCadastroLogic::MostrarRegistroAtual()
{
    FMostrarQuandoCarregar = false;
    // While the record panel is hidden nothing is read, so FObjeto may not match the current row.
    if (!TemLinhas() || !FTela.PanelCadastro || FLinhaAtual < 0)
        return;
    if (IdLinhaAtual().isNull()) {
        // Its page is still on the way.
        FMostrarQuandoCarregar = true;
        return;
    }
    if (CarregarRegistroAtual())
        FHost.ObjectToForm();
}

void TCadastroLogic::AplicarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar)
{
    // The caller's wish counts only if the mode both shows and enables the button.
    FTela.NovoHabilitado = ANovo && FModo.testFlag(btnNovoVisible) && FModo.testFlag(btnNovoEnabled);
    FTela.EditarHabilitado = AEditar && FModo.testFlag(btnEditarVisible) && FModo.testFlag(btnEditarEnabled);
    FTela.CancelarHabilitado = ACancelar && FModo.testFlag(btnCancelarVisible) && FModo.testFlag(btnCancelarEnabled);
    FTela.DeletarHabilitado = ADeletar && FModo.testFlag(btnDeletarVisible) && FModo.testFlag(btnDeletarEnabled);
    FTela.SalvarHabilitado = ASalvar && FModo.testFlag(btnSalvarVisible) && FModo.testFlag(btnSalvarEnabled);
    // ANovo doubles as the sign that nothing is being edited: it frees the exit button and the
    // grid, while ACancelar opens the fields.
    FTela.SairHabilitado = ANovo;
    FHost.HabilitarCampos(ACancelar);
    FTela.GridHabilitado = ANovo;
    // With the panel normally hidden, an edition takes the grid's place; with it normally visible,
    // both stay. Either way the grid returns once ANovo is true again.
    if (ANovo) {
        FTela.PanelGrid = true;
        FTela.Compacto = false;
    } else if (!FPanelCadastroVisivel) {
        FTela.PanelGrid = false;
        FTela.Compacto = true;
    }
    atualizarLegendas();
    FHost.AtualizarTela();
}

void TCadastroLogic::atualizarLegendas()
{
    FTela.NavegarAbasVisivel = FHost.QuantidadeAbas() > 1;
    FTela.DetalhesVisivel = FState == browse;
    FTela.AgrupamentoVisivel = FState == browse;
    FTela.BuscaRepeticaoVisivel = FState != edit;
    // F3 has two meanings: repetition mode while inserting and the filter bar while browsing. The
    // hint is hidden during an edition.
    if (FState == insert) {
        FTela.BuscaRepeticaoTexto = QStringLiteral("[F3] Modo Repetição");
        FTela.BuscaRepeticaoCor = FModoRepeticao ? QColor(128, 0, 0) : QColor(128, 128, 128);
    } else {
        FTela.BuscaRepeticaoTexto = QStringLiteral("[F3] Barra de Filtro");
        FTela.BuscaRepeticaoCor = QColor(128, 0, 0);
    }
    // Only the first text is set here, so the one chosen by AlternarPanelsExibicao is kept.
    if (FTela.DetalhesTexto.isEmpty())
        FTela.DetalhesTexto = QStringLiteral("[F7] Exibir Detalhes");
}

QString TCadastroLogic::TabelaAuditoria() const { return HasClazz() ? TPersistenceReflection::GetTable(FClazz) : QString(); }

QString TCadastroLogic::ChaveAuditoria() const
{
    const auto texto = [](const QVariant &id) {
        // A composite id is joined into one text: the values 12 and 3 give "12|3".
        return id.typeId() == QMetaType::QVariantList ? id.toStringList().join(QLatin1Char('|')) : id.toString();
    };
    const bool registroUnico = bool(FModo & (modoEdicao | modoInsercao | modoVisualizacao));
    // An edition, or a form opened on a single record, is identified by its object. Without an id,
    // a single-record form gives an empty key, while a plain edition falls back to the current
    // row.
    if (FState == edit || registroUnico) {
        if (FObjeto && FDAO && descritor().HasIdValue(*FObjeto))
            return texto(descritor().IdValue(*FObjeto));
        if (registroUnico)
            return QString();
    }
    return TemLinhas() ? texto(IdLinhaAtual()) : QString();
}

void TCadastroLogic::AlternarAgrupamento()
{
    FView->SetGroupByBoxVisible(!FView->GroupByBoxVisible());
    // Opening the box needs nothing more; closing it with columns still grouped must ungroup them,
    // or the user would have no box to do it with.
    if (FView->GroupByBoxVisible() || FView->GroupedColumns().isEmpty())
        return;
    for (int column = 0; column < FView->ColumnCount(); ++column) {
        FView->Ungroup(column);
        FView->SetColumnVisible(column, true);
    }
}

void TCadastroLogic::AlternarPanelsExibicao()
{
    const bool grid = FTela.PanelGrid && !FTela.Compacto;
    const bool cadastro = FTela.PanelCadastro;
    // Each call moves one step round: grid alone, grid with record, record alone, grid alone
    // again.
    if (grid && !cadastro) {
        FTela.PanelCadastro = true;
    } else if (grid && cadastro) {
        FTela.PanelGrid = false;
        FTela.Compacto = true;
    } else if (cadastro) {
        FTela.PanelGrid = true;
        FTela.Compacto = false;
        FTela.PanelCadastro = false;
    } else {
        throw Exception(QStringLiteral("TFTarvikUIBaseCadastro.AlternarPanelsExibicao"));
    }
    FPanelCadastroVisivel = FTela.PanelCadastro;
    if (FTela.PanelCadastro) {
        FTela.DetalhesTexto = QStringLiteral("[F7] Ocultar Detalhes");
        // The panel must already be marked visible, since MostrarRegistroAtual does nothing
        // otherwise. The fields are then locked, as this is only browsing.
        MostrarRegistroAtual();
        FHost.HabilitarCampos(false);
    } else {
        FTela.DetalhesTexto = QStringLiteral("[F7] Exibir Detalhes");
    }
    FHost.AtualizarTela();
}

void TCadastroLogic::btNovoClick()
{
    // Checked first, so a refusal leaves the state and the current object untouched.
    verificarPermissao(QStringLiteral("_INS"));
    FUltimaOperacaoInsercao = true;
    liberarObjeto();
    FObjeto = novaInstancia();
    FHost.MostrarPrimeiraAba();
    // The state and the panel are set before the buttons, because updating the buttons also
    // refreshes the texts that depend on the state.
    FState = insert;
    FTela.PanelCadastro = true;
    FHost.AtualizarBotoes(false, false, true, false, true);
    FHost.LimparCampos();
    FHost.DestacarCamposObrigatorios(CorObrigatorioFalha());
    FHost.FocarProximoCampo();
}

void TCadastroLogic::btEditarClick()
{
    verificarPermissao(QStringLiteral("_EDI"));
    FUltimaOperacaoInsercao = false;
    // A form opened only to insert stays in insertion when it comes through here, so saving still
    // checks for a duplicate id.
    FState = FModo.testFlag(modoInsercao) && !FModo.testFlag(modoEdicao) ? insert : edit;
    // The record is read afresh before it is edited, except in the modes that were given their own
    // object.
    if (!(FModo & (modoEdicao | modoVisualizacao)) && CarregarRegistroAtual())
        FHost.ObjectToForm();
    FTela.PanelCadastro = true;
    FHost.AtualizarBotoes(false, false, true, false, true);
    FHost.FocarProximoCampo();
}

void TCadastroLogic::btSalvarClick()
{
    // Moving the focus makes the editor being typed in finish before its value is read.
    FHost.FocarBotaoSalvar();
    if (!Tarvik::UserInteraction().Question(TituloConfirmacao, QStringLiteral("Salvar os Dados?"), bYes))
        return;
    if (!FHost.ValidarCamposObrigatorios(CorObrigatorioFalha())) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Preencha todos os campos obrigatórios!"));
        return;
    }
    FHost.FormToObject();
    if (FState == insert && FObjeto) {
        const QVariant id = descritor().IdValue(*FObjeto);
        // Applies to ids typed by the user. An empty id is left to be generated, and an attached
        // object is already managed; only a new object whose id exists in the database is refused,
        // and the insertion stays open.
        if (!TEntityDescriptor::IsEmptyId(id) && !FDAO->Manager().IsAttached(*FObjeto) && FDAO->Exists(FClazz, id)) {
            Tarvik::UserInteraction().ShowMessage(
                mtWarning, QStringLiteral("Não foi possível salvar, pois o registro com Id (%1)\r"
                                          "já existe no banco de dados.")
                               .arg(id.toStringList().isEmpty() ? id.toString() : id.toStringList().join(QStringLiteral(", "))));
            FHost.FocarProximoCampo();
            return;
        }
    }
    // An exception here skips all that follows, so the screen stays in insertion or edition with
    // the user's data.
    FHost.Salvar();
    FTela.PanelCadastro = FPanelCadastroVisivel;
    // Back to browse before the form may close, so PodeFechar finds nothing to ask about.
    FState = browse;
    recarregarERelocar();
    FHost.AtualizarBotoes(true, true, false, true, false);
    FHost.ObjectToForm();
    if (FModo.testFlag(modoInsercao) || !FModo.testFlag(modoCadastro)) {
        Fechar(mrOk);
        return;
    }
    FHost.DestacarCamposObrigatorios(CorObrigatorioNormal());
    // Repetition follows an insertion only: saving an edition never opens a new record.
    if (FUltimaOperacaoInsercao && FModoRepeticao)
        FHost.btNovoClick();
    else
        Escolheu = true;
}

void TCadastroLogic::SalvarTransacao()
{
    FDAO->StartTransaction();
    try {
        // The hooks run inside the transaction, so an exception in BeforeSave or AfterSave also
        // undoes the write, then goes on to the caller.
        FHost.BeforeSave();
        // A new object has to be handed to the manager; one already attached needs only the flush
        // to write its changes.
        if (!FDAO->Manager().IsAttached(*FObjeto))
            FDAO->Save(FObjeto);
        FDAO->Flush();
        FHost.AfterSave();
        FDAO->Commit();
    } catch (...) {
        FDAO->Rollback();
        throw;
    }
}

void TCadastroLogic::btDeletarClick()
{
    verificarPermissao(QStringLiteral("_DEL"));
    // This also sets FObjeto to the current row's record, which is what ExcluirTransacao removes.
    if (!CarregarRegistroAtual()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Nenhum registro encontrado!"));
        return;
    }
    if (!Tarvik::UserInteraction().Question(TituloConfirmacao, QStringLiteral("Deletar o registro atual?"), bNo))
        return;
    FHost.Excluir();
    MostrarRegistroAtual();
}

void TCadastroLogic::ExcluirTransacao()
{
    // Counted before the removal: with 1 row the list ends up empty and is closed without a new
    // query, while with 5 and the grid visible it is reloaded.
    const int antes = QuantidadeLinhas();
    FDAO->StartTransaction();
    try {
        FDAO->Remove(*FObjeto);
        FDAO->Commit();
    } catch (...) {
        FDAO->Rollback();
        throw;
    }
    // The removed entity is replaced by a blank one, so later steps do not work on a deleted
    // record.
    FObjeto = novaInstancia();
    FHost.LimparCampos();
    bool temLinhas = false;
    if (antes < 2) {
        fecharLista();
    } else if (FTela.PanelGrid) {
        recarregarERelocar();
        temLinhas = true;
    } else {
        temLinhas = TemLinhas();
    }
    FHost.AtualizarBotoes(true, temLinhas, false, temLinhas, false);
}

void TCadastroLogic::btCancelarClick()
{
    const QString pergunta =
        FState == insert ? QStringLiteral("Cancelar inserção de dados?") : QStringLiteral("Cancelar edição de dados?");
    if (!Tarvik::UserInteraction().Question(TituloConfirmacao, pergunta, bNo))
        return;
    if (!(FModo & (modoInsercao | modoEdicao))) {
        const bool eraEdicao = FState == edit;
        FHost.LimparCampos();
        // Runs before the panel is put back, while it is still visible; with the panel hidden the
        // record would not be read again and the cancelled edits would stay in the object.
        MostrarRegistroAtual();
        FState = browse;
        FTela.PanelCadastro = FPanelCadastroVisivel;
        FHost.AtualizarBotoes(true, true, false, true, false);
        if (eraEdicao && FTela.PanelCadastro && FObjeto)
            FHost.ObjectToForm();
        FHost.DestacarCamposObrigatorios(CorObrigatorioNormal());
        FHost.FocarGrid();
    } else {
        // The question was already answered, and with the state at browse PodeFechar does not ask
        // it again.
        FState = browse;
        Fechar(mrCancel);
    }
}

void TCadastroLogic::btSairClick() { Fechar(FModalResult); }

void TCadastroLogic::btModoCadastroClick()
{
    // Read by PodeFechar, where it takes precedence over a record chosen in the popup.
    FFormPopupCloseActions |= pcaModoCadastroSelecionado;
    Fechar(FModalResult);
}

void TCadastroLogic::Fechar(TModalResult AResult)
{
    FModalResult = AResult;
    FHost.FecharJanela();
}

bool TCadastroLogic::PodeFechar()
{
    // Viewing is left out because its state is edit although nothing is being changed.
    if (!FModo.testFlag(modoVisualizacao) && (FState == insert || FState == edit)) {
        const QString pergunta = FState == insert ? QStringLiteral("Cancelar a inserção de dados?")
                                                  : QStringLiteral("Cancelar a edição de dados?");
        if (!Tarvik::UserInteraction().Question(TituloConfirmacao, pergunta, bNo))
            return false;
    }
    // A popup is never closed as a window: the result is, the callback runs and the host hides it,
    // hence false. The callback also runs when nothing was chosen, with an empty set of actions.
    if (FModo.testFlag(modoPopup)) {
        TFormPopupCloseActionSet actions;
        if (FFormPopupCloseActions.testFlag(pcaModoCadastroSelecionado))
            actions = pcaModoCadastroSelecionado;
        else if (Escolheu)
            actions = pcaRegistroSelecionado;
        if (FOnFormPopupCloseEvent)
            FOnFormPopupCloseEvent(FObjeto, actions, FParametrosButtonEdit);
        FHost.FecharPopup();
        return false;
    }
    return true;
}

void TCadastroLogic::viewDblClick()
{
    if (TemLinhas()) {
        const QVariant id = IdLinhaAtual();
        // Sets the object even when the record panel is hidden, where the next call reads nothing;
        // the choice made below needs it.
        if (!id.isNull())
            FObjeto = FDAO->Find(FClazz, id);
        MostrarRegistroAtual();
        // In the registry mode a double click edits the row; in the others it chooses the record
        // and closes with mrOk.
        if (FModo.testFlag(modoCadastro)) {
            FHost.FocarGrid();
            FHost.btEditarClick();
        } else {
            Escolheu = true;
            Fechar(mrOk);
        }
    } else if (FModo & (modoBusca | modoSomenteBusca)) {
        FModalResult = mrNone;
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Selecione um registro!"));
    }
}

} // namespace Tarvik
