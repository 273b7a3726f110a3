/*
 * Builds a list window around one grid and keeps its rows, counters and buttons in step. The
 * derived constructor adds the query text, columns, buttons and counters. The first show then
 * registers the view, applies the opening order and filters and runs the first reload. A reload
 * takes the statement from the grid manager, opens the grid on it and queues the counts on a
 * background loader, whose answers come back later to fill labels and the grid total. A reload
 * number shared by requests and answers keeps late results of an older reload off the screen.
 */
#include "Tarvik.UI.Base.Lista.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.Security.Interfaces.h"
#include "UFFiltroSimples.h"
#include "uDMControles.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace Tarvik {

namespace {

// Built on first use, so it can be set from any start-up code whatever the initialisation order.
// It stays an empty function until DefinirExportador runs, and callers test for that.
TFTarvikUIBaseLista::TExportador &exportador()
{
    static TFTarvikUIBaseLista::TExportador instancia;
    return instancia;
}

TFTarvikUIBaseLista::TNomeEmpresa &nomeEmpresa()
{
    static TFTarvikUIBaseLista::TNomeEmpresa instancia;
    return instancia;
}

// Brazilian grouping: 1234567 becomes 1.234.567.
QString formatarContagem(int32_t AValor) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(AValor); }

QLabel *atalho(const QString &ATexto, bool ANegrito, QWidget *AParent)
{
    auto *label = new QLabel(ATexto, AParent);
    QFont fonte = label->font();
    fonte.setBold(ANegrito);
    label->setFont(fonte);
    return label;
}

} // namespace

// Replaces the pair for the whole process. Lists already open follow it too, because Exportar and
// NomeExportacao read it at call time.
void TFTarvikUIBaseLista::DefinirExportador(TExportador AExportador, TNomeEmpresa ANomeEmpresa)
{
    exportador() = std::move(AExportador);
    nomeEmpresa() = std::move(ANomeEmpresa);
}

TFTarvikUIBaseLista::TFTarvikUIBaseLista(const QString &ATitulo, const QString &ANomeForm, QWidget *AParent)
    : TFTarvikUIBase(AParent), FTitulo(ATitulo)
{
    setObjectName(ANomeForm);
    setWindowTitle(ATitulo);

    auto *barra = new QHBoxLayout;
    auto *operacoes = new QGroupBox(QStringLiteral("Operações"), this);
    operacoes->setObjectName(QStringLiteral("gbOperacoes"));
    FOperacoes = new QHBoxLayout(operacoes);
    auto *servicos = new QGroupBox(QStringLiteral("Serviços"), this);
    servicos->setObjectName(QStringLiteral("gbServicos"));
    FServicos = new QHBoxLayout(servicos);
    auto *atalhos = new QGroupBox(QStringLiteral("Atalhos"), this);
    atalhos->setObjectName(QStringLiteral("gbAtalhos"));
    auto *grade = new QGridLayout(atalhos);
    grade->setVerticalSpacing(0);
    grade->addWidget(atalho(QStringLiteral("[Ctrl + L]"), true, atalhos), 0, 0);
    grade->addWidget(atalho(QStringLiteral("Localizar"), false, atalhos), 0, 1);
    grade->addWidget(atalho(QStringLiteral("[Ctrl + F]"), true, atalhos), 1, 0);
    grade->addWidget(atalho(QStringLiteral("Filtro"), false, atalhos), 1, 1);
    barra->addWidget(operacoes);
    barra->addWidget(servicos);
    barra->addStretch();
    barra->addWidget(atalhos);

    FGrid = new TGridView(this);
    FGrid->setObjectName(QStringLiteral("grid"));
    view()->setObjectName(QStringLiteral("view"));
    view()->SetFormName(ANomeForm);
    FGrid->Table()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The other queries of this form are created on this query's connection, so they share its
    // transaction.
    FQuery = TFireDacQuery::New(GlobalContainer().Resolve<IDBConnection>());
    view()->SetDataSet(FQuery);

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("PopupMenu1"));
    view()->SetPopupMenu(FPopup);
    // Menu items are enabled at the moment the menu opens, so they reflect the row that is current
    // then.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { HabilitarMenu(); });

    auto *contadores = new QWidget(this);
    contadores->setObjectName(QStringLiteral("pnlContadores"));
    FContadoresLayout = new QHBoxLayout(contadores);
    FContadoresLayout->setContentsMargins(4, 2, 4, 2);
    // This stretch has to remain the last item of the layout: AdicionarContador works out its
    // insert position from it.
    FContadoresLayout->addStretch();

    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(4, 4, 4, 4);
    FLayout->addLayout(barra);
    FLayout->addWidget(FGrid, 1);
    FLayout->addWidget(contadores);

    // Buttons follow the current row and the rows as they come.
    // (Not before the form shows: the derived form's buttons do not exist while it is built.)
    connect(FGrid, &TGridView::currentRowChanged, this, [this] {
        if (FInicializado)
            HabilitarBotoes();
    });
    connect(FGrid->Model(), &TListingModel::countLoaded, this, [this] { aposAbrir(); });
    connect(FGrid->Model(), &QAbstractItemModel::rowsInserted, this, [this] { aposAbrir(); });
    connect(FGrid->Model(), &QAbstractItemModel::modelReset, this, [this] {
        if (FInicializado)
            HabilitarBotoes();
    });
    // A negative row means the wanted key is not in the listing, for example because the filter
    // excludes it. The first row is then taken so that the buttons have a row to work on.
    connect(FGrid->Model(), &TListingModel::located, this, [this](int row) {
        FLocalizando = false;
        if (row < 0 && PossuiRegistros())
            FGrid->SetCurrentRow(0);
    });
    // Without this a failed load would leave Carregando true for good.
    connect(FGrid->Model(), &TListingModel::loadFailed, this, [this] { FLocalizando = false; });
    connect(FGrid, &TGridView::chosen, this, [this] {
        if (PossuiRegistros())
            Executar([this] { Editar(); });
    });
}

// Queued answers and the manager's reload callback capture this object. Both are cut off here,
// while the counters and the grid they use still exist.
TFTarvikUIBaseLista::~TFTarvikUIBaseLista()
{
    if (FLoader)
        FLoader->Stop();
    TcxGridManager::GetInstance().UnRegisterView(view());
}

// The main layout holds the bar at 0, the grid at 1 and the panel at 2. Once the panel is taken
// out and put back at 1, the grid moves to 2 and keeps its stretch.
void TFTarvikUIBaseLista::ContadoresAcimaDaGrade()
{
    QWidget *painel = FContadoresLayout->parentWidget();
    FLayout->removeWidget(painel);
    FLayout->insertWidget(1, painel);
}

// Appends to the query text, so a long statement may be given in several calls, in order.
void TFTarvikUIBaseLista::SetSQLQuery(const QString &ASql) { FQuery->SQL() << ASql; }

int TFTarvikUIBaseLista::Coluna(const QString &AField, const QString &ACaption, int ABanda, int ALargura, TFieldKind AKind,
                                const QString &AFormato, bool AVisivel, const QString &AEstilo)
{
    return Coluna(ColunaDoCampo(AField, ACaption, ABanda, ALargura, AKind, AFormato, AVisivel, AEstilo));
}

int TFTarvikUIBaseLista::Coluna(const QString &AField, const QString &ACaption, int ABanda, int ALargura,
                                std::function<QString(const QVariant &)> ARegra)
{
    TGridColumn coluna = ColunaDoCampo(AField, ACaption, ABanda, ALargura);
    coluna.StyleRule = std::move(ARegra);
    return Coluna(coluna);
}

QPushButton *TFTarvikUIBaseLista::AdicionarBotao(const QString &ANome, const QString &ACaption,
                                                 const std::function<void()> &AAcao, bool AServicos)
{
    auto *botao = new QPushButton(ACaption, this);
    botao->setObjectName(ANome);
    // A click leaves the focus in the grid, so the arrow keys go on moving through its rows.
    botao->setFocusPolicy(Qt::NoFocus);
    // The same caption is measured for every button, which gives them a common minimum width
    // whatever their own text.
    botao->setMinimumWidth(botao->fontMetrics().horizontalAdvance(QStringLiteral("Desfazer Cancelamento")) + 16);
    (AServicos ? FServicos : FOperacoes)->addWidget(botao);
    // The action is copied into the connection, so the caller's function object need not outlive
    // this call.
    connect(botao, &QPushButton::clicked, this, [AAcao] { Executar(AAcao); });
    return botao;
}

QAction *TFTarvikUIBaseLista::AdicionarItemMenu(const QString &ANome, const QString &ACaption,
                                                const std::function<void()> &AAcao)
{
    QAction *item = FPopup->addAction(ACaption);
    item->setObjectName(ANome);
    connect(item, &QAction::triggered, this, [AAcao] { Executar(AAcao); });
    return item;
}

// The result is the position in FContadores. Counters are only appended, so it stays valid for
// Contador.
int TFTarvikUIBaseLista::AdicionarContador(const QString &ANome, const QString &AFormato, const QColor &ACor,
                                           TContagem AContagem)
{
    auto *painel = FContadoresLayout->parentWidget();
    auto *quadrado = new QFrame(painel);
    quadrado->setObjectName(ANome + QStringLiteral("Cor"));
    quadrado->setFixedSize(14, 14);
    quadrado->setFrameShape(QFrame::Box);
    quadrado->setAutoFillBackground(true);
    QPalette paleta = quadrado->palette();
    paleta.setColor(QPalette::Window, ACor);
    quadrado->setPalette(paleta);
    // Until the first answer the label shows its format with nothing in place of the number.
    auto *label = new QLabel(AFormato.arg(QString()), painel);
    label->setObjectName(ANome);
    // With only the stretch the count is 1 and the position 0. Each counter adds a square, a label
    // and a gap, so the second one goes in at 3.
    const int posicao = FContadoresLayout->count() - 1; // before the stretch
    FContadoresLayout->insertWidget(posicao, quadrado);
    FContadoresLayout->insertWidget(posicao + 1, label);
    FContadoresLayout->insertSpacing(posicao + 2, 16);
    FContadores.push_back({AFormato, std::move(AContagem), label, QString()});
    return int(FContadores.size()) - 1;
}

int TFTarvikUIBaseLista::AdicionarContadorDeValor(const QString &ANome, const QString &AFormato, const QColor &ACor,
                                                  const QString &AValor)
{
    // The empty function is what marks a counter of a value: contar and contaPorValor test for it.
    const int indice = AdicionarContador(ANome, AFormato, ACor, {});
    FContadores[size_t(indice)].Valor = AValor;
    return indice;
}

void TFTarvikUIBaseLista::VerificarPermissao(const QString &AChave)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(AChave);
}

void TFTarvikUIBaseLista::Executar(const std::function<void()> &AAcao) { RunGuarded(AAcao); }

void TFTarvikUIBaseLista::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBase::showEvent(AEvent);
    if (FInicializado)
        return;
    // Set before the work starts, because signals raised during the first load are ignored while
    // it is false. It also means that a start that raised an error is not repeated at the next
    // show.
    FInicializado = true;
    Executar([this] { inicializar(); });
}

// Waits for the first show because the reload calls pure virtual hooks, which cannot be reached
// from the base constructor. Registration comes first, since AtualizarDados does nothing for an
// unregistered view, and order and filters precede the reload so that its statement carries them.
void TFTarvikUIBaseLista::inicializar()
{
    TcxGridManager &manager = TcxGridManager::GetInstance();
    manager.RegisterView(view(), [this] { AtualizarDados(); });
    if (!FOrdem.isEmpty()) {
        // The order is given by field; the manager takes the columns' names.
        QList<ROrderInfo> ordem;
        for (const ROrderInfo &item : FOrdem) {
            const int coluna = view()->ColumnByField(item.Column);
            // A field without a column is passed on under its own name.
            ordem.append(ROrderInfo(coluna < 0 ? item.Column : view()->Column(coluna).Name, item.Direction));
        }
        manager.AddOrder(view(), ordem);
    }
    if (!FCampoMes.isEmpty()) {
        // Both ends from the server's date: the workstation's clock may lie in another month.
        const QDate hoje = TPersistenceUtils::getData(TFireDacQuery::New(FQuery->Connection()));
        const QDate inicio(hoje.year(), hoje.month(), 1);
        // The last day is found by going a month on and a day back, which handles months of any
        // length: 1 February 2024 gives 1 March, then 29 February.
        manager.AddFilter(view(), FCampoMes, QVariantList{inicio, inicio.addMonths(1).addDays(-1)}, toEntre);
    }
    if (!FFiltrosIniciais.isEmpty())
        manager.AddFilter(view(), FFiltrosIniciais);
    AtualizarDados();
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFTarvikUIBaseLista::AtualizarDados()
{
    // This is public and may be called before the first show, when the manager does not know the
    // view yet.
    if (!TcxGridManager::GetInstance().IsRegistered(view()))
        return;
    const IDBConnectionPtr conexao = FQuery->Connection();
    if (conexao && conexao->InTransaction())
        conexao->Commit(); // the rows others wrote since the last read
    FSqlAtual = TcxGridManager::GetInstance().getSQL(view());
    // Two steps of narrowing: the filter must fit the counted rows before they can serve for
    // counting, and the order must fit as well before pages can be found by key.
    if (filtroNaContagem()) {
        FSqlAtual.CountBase = FSqlContagem;
        if (ordemNaContagem())
            FSqlAtual.KeyField = RequireSqlIdentifier(FCampoId);
    }
    // Raised before anything is queued, so that answers belonging to the previous reload no longer
    // match.
    ++FRecarga;
    FIrParaPrimeira = FIdDocumento == -1;
    // The counters' statement counts every row too: the grid takes its total.
    FGrid->Open(FSqlAtual, !contaPorValor());
    // Set before Locate, so that an answer arriving during that call is not overwritten.
    FLocalizando = !FIrParaPrimeira;
    if (!FIrParaPrimeira) {
        FGrid->Locate(FCampoId, FIdDocumento);
        // The request serves one reload; the next one goes to the first row unless an id is set
        // again.
        FIdDocumento = -1;
    }
    contar();
    HabilitarBotoes();
}

// Tells whether the shorter count query can stand in for the full listing. One filter condition on
// a column it lacks, such as a lookup's description, is enough to refuse it; a filter without
// conditions passes.
bool TFTarvikUIBaseLista::filtroNaContagem()
{
    if (FSqlContagem.isEmpty())
        return false;
    if (FCamposContagem.isEmpty()) {
        IQueryPtr campos = TFireDacQuery::New(FQuery->Connection());
        // The condition is false for every row, so the query brings back the column names and no
        // data. They are kept for later reloads, so the count query must be settled before the
        // first one.
        campos->SetSQL(QStringList{QStringLiteral("select * from (%1) where 1 = 0").arg(FSqlContagem)});
        campos->Open();
        FCamposContagem = campos->getDataset().FieldNames();
    }
    // The value counters compare this field inside the counted rows, so it has to exist there.
    if (!FCampoContado.isEmpty() && !FCamposContagem.contains(FCampoContado, Qt::CaseInsensitive))
        return false;
    for (const TFilterCondition *condicao : view()->Filter().Conditions())
        if (!FCamposContagem.contains(condicao->FieldName, Qt::CaseInsensitive))
            return false;
    return true;
}

// The key and every column of the order are columns of the counted rows: a page can find its keys there.
bool TFTarvikUIBaseLista::ordemNaContagem() const
{
    // The column list is filled by filtroNaContagem, which therefore has to run first.
    if (FCampoId.isEmpty() || !FCamposContagem.contains(FCampoId, Qt::CaseInsensitive))
        return false;
    // An order of "NOME desc, ID" splits in two, and the first word of each trimmed item is its
    // column: NOME and ID. An empty order gives no items and passes, leaving the key alone to
    // decide.
    const QStringList itens = FSqlAtual.OrderBy.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return std::all_of(itens.begin(), itens.end(), [this](const QString &AItem) {
        return FCamposContagem.contains(AItem.trimmed().section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive);
    });
}

// One counter without a function is enough. The reload uses the same answer to tell the grid not
// to count for itself, so both must see the same set of counters.
bool TFTarvikUIBaseLista::contaPorValor() const
{
    return std::any_of(FContadores.begin(), FContadores.end(), [](const TContador &AContador) { return !AContador.Contagem; });
}

void TFTarvikUIBaseLista::contar()
{
    if (FContadores.empty())
        return;
    // The general callback is empty because each request brings its own Deliver.
    if (!FLoader)
        FLoader = new TListingLoader(this, [](const TListingLoader::TResult &) {});
    // An older reload's counts still queued are dropped unanswered and those running answer
    // late: only this reload's answers are waited for.
    FLoader->SetGeneration(FRecarga);
    FContagensPendentes = 0;
    for (size_t i = 0; i < FContadores.size(); ++i) {
        const TContador &contador = FContadores[i];
        if (!contador.Contagem)
            continue;
        // The function and the statement are copied: this runs on the worker while the GUI thread
        // may already be changing FSqlAtual.
        pedirContagem([contagem = contador.Contagem, sql = FSqlAtual](IQuery &, TListingLoader::TResult &AResultado) {
            AResultado.Number = contagem(sql);
        },
            [this, i](const TListingLoader::TResult &AResultado) {
                // Found again by index, since a reference into the vector would dangle if it grew
                // meanwhile.
                TContador &alvo = FContadores[i];
                alvo.Label->setText(alvo.Formato.arg(formatarContagem(AResultado.Number)));
            });
    }
    if (!contaPorValor())
        return;
    // The counters of values and the grid's total: one statement counts the listing's rows and
    // those of each value (conditional counts, where grouping would sort every row).
    QStringList valores;
    // The order of this list fixes the order of the result columns, and the answer walks the
    // counters in the same order.
    for (const TContador &contador : FContadores)
        if (!contador.Contagem)
            valores << contador.Valor;
    pedirContagem(
        [campo = RequireSqlIdentifier(FCampoContado), valores, sql = FSqlAtual](IQuery &AQuery, TListingLoader::TResult &AResultado) {
            QString contagens = QStringLiteral("count(*)");
            // The field name can only go in as text, hence the identifier check, while the values
            // are bound. Two values give count(*) followed by conditional counts on :gv_valor0 and
            // :gv_valor1. A row that does not match yields null, which count skips.
            for (int i = 0; i < valores.size(); ++i)
                contagens += QStringLiteral(", count(iif(lista.%1 = :gv_valor%2, 1, null))").arg(campo).arg(i);
            // Both texts go into a single arg call, so a percent sign followed by a digit inside
            // the listing's SQL is not taken for a placeholder.
            sql.AssignTo(AQuery, QStringLiteral("select %1 from (%2) lista").arg(contagens, sql.CountedText()));
            for (int i = 0; i < valores.size(); ++i)
                AQuery.setParamValue(QStringLiteral("gv_valor%1").arg(i), valores[i]);
            AQuery.Open();
            AResultado.Rows = ReadRows(AQuery.getDataset());
        },
        [this](const TListingLoader::TResult &AResultado) {
            // The value calls turn a missing row or column into an empty value, which counts as 0.
            const QVector<QVariant> linha = AResultado.Rows.value(0);
            FGrid->Model()->SetCount(linha.value(0).toInt());
            // Column 0 is the total, so the first value counter reads column 1.
            int coluna = 1;
            for (TContador &alvo : FContadores)
                if (!alvo.Contagem)
                    alvo.Label->setText(alvo.Formato.arg(formatarContagem(linha.value(coluna++).toInt())));
        });
}

void TFTarvikUIBaseLista::pedirContagem(const std::function<void(IQuery &, TListingLoader::TResult &)> &AContagem,
                                        const std::function<void(const TListingLoader::TResult &)> &AResposta)
{
    ++FContagensPendentes;
    TListingLoader::TRequest pedido;
    pedido.Generation = FRecarga;
    pedido.Kind = TListingLoader::TKind::Custom;
    pedido.Run = AContagem;
    // The reload number is copied when the request is made and compared on delivery. An outdated
    // answer leaves before the decrement, because contar has already restarted the pending count.
    pedido.Deliver = [this, AResposta, recarga = FRecarga](const TListingLoader::TResult &resultado) {
        if (recarga != FRecarga)
            return; // a newer reload asked again
        // Lowered before the error check, so a failed count does not keep Carregando true.
        --FContagensPendentes;
        if (!resultado.Error.isEmpty()) {
            // The error arrives from the worker as text and is wrapped again for the usual
            // handler. The label keeps what it showed.
            HandleException(std::make_exception_ptr(EBusinessException(resultado.Error)));
            return;
        }
        AResposta(resultado);
    };
    FLoader->Enqueue(pedido);
}

void TFTarvikUIBaseLista::aposAbrir()
{
    if (!FInicializado)
        return;
    // Both the count and the inserted rows lead here, and whichever first finds rows selects the
    // first one. Clearing the flag keeps later insertions from pulling the user back to the top.
    if (FIrParaPrimeira && FGrid->Model()->rowCount() > 0) {
        FIrParaPrimeira = false;
        FGrid->SetCurrentRow(0);
    }
    HabilitarBotoes();
}

bool TFTarvikUIBaseLista::Carregando() const
{
    const TListingModel *model = FGrid->Model();
    // The last test covers rows that are counted but not yet fetched. An empty list with a known
    // count is not loading.
    return FContagensPendentes > 0 || FLocalizando || !model->CountKnown() ||
           (model->rowCount() > 0 && model->LoadedRowCount() == 0);
}

bool TFTarvikUIBaseLista::PossuiRegistros() const { return FGrid->Model()->rowCount() > 0; }

QVariant TFTarvikUIBaseLista::ValorAtual(const QString &AFieldName) const
{
    const int coluna = view()->ColumnByField(AFieldName);
    return coluna < 0 ? QVariant() : FGrid->CurrentValue(coluna);
}

void TFTarvikUIBaseLista::AbrirFiltro() { FGrid->ShowFilterBuilder(); }

std::unique_ptr<TFFiltroSimples> TFTarvikUIBaseLista::CriarLocalizador()
{
    auto dialogo = std::make_unique<TFFiltroSimples>(view(), QString(), this);
    AdicionarItensLocalizar(*dialogo);
    return dialogo;
}

// The temporary pointer lives until exec returns, so the dialog is destroyed as soon as it closes.
void TFTarvikUIBaseLista::Localizar() { CriarLocalizador()->exec(); }

QString TFTarvikUIBaseLista::NomeExportacao() const
{
    // Without a name provider the text ends after the separator.
    return TituloExportacao() + QStringLiteral(" - ") + (nomeEmpresa() ? nomeEmpresa()() : QString());
}

void TFTarvikUIBaseLista::Exportar()
{
    // Raised to the caller; a button or menu item that calls this passes through Executar, which
    // reports it.
    if (!exportador())
        throw EBusinessException(QStringLiteral("Exportação de planilhas indisponível!"));
    exportador()(FGrid, NomeExportacao());
}

// Called by the form's key preview before the focused control gets the key, so the shortcuts also
// work from inside the grid. The inherited handler has first say.
bool TFTarvikUIBaseLista::FormKeyDown(QKeyEvent *AEvent)
{
    if (TFTarvikUIBase::FormKeyDown(AEvent))
        return true;
    const bool ctrl = AEvent->modifiers() & Qt::ControlModifier;
    if (ctrl && AEvent->key() == Qt::Key_F) {
        Executar([this] { AbrirFiltro(); });
        // The key is swallowed even if the action failed, since Executar has already dealt with
        // the error.
        return true;
    }
    if (ctrl && AEvent->key() == Qt::Key_L) {
        Executar([this] { Localizar(); });
        return true;
    }
    if (!ctrl && AEvent->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

} // namespace Tarvik
