// The widgets of the bank return form over TArquivoRetornoProcesso.
#include "UFArquivoRetorno.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingModel.h"
#include "Tarvik.UI.Interaction.h"
#include "UFCadDAM.h"
#include "uCxGridManager.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <atomic>

using namespace Tarvik;

namespace {

// One flag for every return form: a second form must not start while a step runs.
std::atomic<bool> RetornoOcupado{false};

// CarregarGrid sets id_retorno before it opens the grid on this query.
const QString SqlLinhasRetorno = QStringLiteral(
    "select * from tb_retorno_bancario_registros where id_retorno = :id_retorno order by sequencial_registro");

// Gives the colour of a line's state, for the grid and the legend alike. An unknown or empty state
// gives an invalid QColor, which the delegate tests before it paints.
QColor CorStatusLinha(const QString &AStatus)
{
    if (AStatus == QLatin1String("I"))
        return QColor(0xFF, 0xFF, 0x80); // imported: yellow
    if (AStatus == QLatin1String("L"))
        return QColor(0x80, 0xC0, 0xFF); // located: blue
    if (AStatus == QLatin1String("B"))
        return QColor(0x80, 0xFF, 0x80); // posted: green
    if (AStatus == QLatin1String("E"))
        return QColor(0xFF, 0x80, 0x80); // error: red
    return {};
}

// The state cell drawn in its state's colour.
class TDelegateStatusRetorno : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        // The base call fills the option from the model, so it has to come before the changes
        // below or it could overwrite them.
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        const QColor cor = CorStatusLinha(AIndex.data().toString());
        if (cor.isValid())
            AOption->backgroundBrush = cor;
        AOption->displayAlignment = Qt::AlignCenter;
    }
};

// Gives an empty name when no access control is registered, when none is resolved or when nobody
// is logged in; the form still opens in these cases.
QString UsuarioLogado()
{
    if (!GlobalContainer().HasRegistration<IAccessControl>())
        return {};
    const auto controle = GlobalContainer().Resolve<IAccessControl>();
    const IUserPtr usuario = controle ? controle->UsuarioLogado() : nullptr;
    return usuario ? usuario->getUsuario() : QString();
}

QLabel *Legenda(QWidget *AParent, const QString &ATexto, const QString &AStatus)
{
    auto *rotulo = new QLabel(ATexto, AParent);
    rotulo->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #808080; padding: 1px 6px;")
                              .arg(CorStatusLinha(AStatus).name()));
    return rotulo;
}

} // namespace

// Answers for the whole process, not for one form, since the flag is shared by all instances.
bool TFArquivoRetorno::Ocupado() { return RetornoOcupado.load(); }

TFArquivoRetorno::TFArquivoRetorno(QWidget *AParent, TArquivoRetornoProcesso::TFabricaConexao AFabrica)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("FArquivoRetorno"));
    setWindowTitle(QStringLiteral("Importação de Arquivo Retorno"));
    resize(1180, 640);
    RetornoOcupado = false;
    // Without a factory from the caller, each request for a connection is resolved from the global
    // container.
    if (!AFabrica)
        AFabrica = [] { return GlobalContainer().Resolve<IDBConnection>(); };
    FProcesso = std::make_unique<TArquivoRetornoProcesso>(std::move(AFabrica), UsuarioLogado());

    auto *layout = new QVBoxLayout(this);

    pnlLeiaute = new QFrame(this);
    pnlLeiaute->setObjectName(QStringLiteral("pnlLeiaute"));
    auto *linhaLeiaute = new QHBoxLayout(pnlLeiaute);
    linhaLeiaute->setContentsMargins(0, 0, 0, 0);
    linhaLeiaute->addWidget(new QLabel(QStringLiteral("Leiaute do Arquivo:"), pnlLeiaute));
    cbLayouts = new QComboBox(pnlLeiaute);
    cbLayouts->setObjectName(QStringLiteral("cbLayouts"));
    cbLayouts->setMinimumWidth(160);
    linhaLeiaute->addWidget(cbLayouts);
    linhaLeiaute->addSpacing(16);
    linhaLeiaute->addWidget(new QLabel(QStringLiteral("Arquivo de Retorno:"), pnlLeiaute));
    lbArquivo = new QLabel(pnlLeiaute);
    lbArquivo->setObjectName(QStringLiteral("lbArquivo"));
    lbArquivo->setMinimumWidth(260);
    lbArquivo->setFrameShape(QFrame::StyledPanel);
    linhaLeiaute->addWidget(lbArquivo, 1);
    btEscolherArquivo = new QPushButton(QStringLiteral("..."), pnlLeiaute);
    btEscolherArquivo->setObjectName(QStringLiteral("btEscolherArquivo"));
    btEscolherArquivo->setFixedWidth(32);
    linhaLeiaute->addWidget(btEscolherArquivo);
    layout->addWidget(pnlLeiaute);

    pcCabecalho = new QStackedWidget(this);
    pcCabecalho->setObjectName(QStringLiteral("pcCabecalho"));
    tsDados = new QWidget(pcCabecalho);
    tsDados->setObjectName(QStringLiteral("dados"));
    auto *caixaDados = new QVBoxLayout(tsDados);
    caixaDados->setContentsMargins(0, 0, 0, 0);
    lbTituloDados = new QLabel(QStringLiteral("Dados do Arquivo de Retorno:"), tsDados);
    lbTituloDados->setStyleSheet(QStringLiteral("font-weight: bold;"));
    caixaDados->addWidget(lbTituloDados);
    auto *colunas = new QHBoxLayout;
    auto *formEsq = new QFormLayout;
    auto *formDir = new QFormLayout;
    colunas->addLayout(formEsq, 1);
    colunas->addLayout(formDir, 1);
    caixaDados->addLayout(colunas);
    // Makes a value label of the header page. It reads tsDados when called, so that page has to
    // exist before the first use.
    auto novoRotulo = [this](const char *AName) {
        auto *r = new QLabel(tsDados);
        r->setObjectName(QLatin1String(AName));
        r->setStyleSheet(QStringLiteral("color: #00007f;"));
        return r;
    };
    lbEmpresa = novoRotulo("lbEmpresa");
    lbBanco = novoRotulo("lbBanco");
    lbDataGeracao = novoRotulo("lbDataGeracao");
    lbConvenio = novoRotulo("lbConvenio");
    lbSequencial = novoRotulo("lbSequencial");
    lbVersao = novoRotulo("lbVersao");
    formEsq->addRow(QStringLiteral("Empresa:"), lbEmpresa);
    formEsq->addRow(QStringLiteral("Banco:"), lbBanco);
    formEsq->addRow(QStringLiteral("Data de Geração do Arquivo:"), lbDataGeracao);
    formDir->addRow(QStringLiteral("Convênio:"), lbConvenio);
    formDir->addRow(QStringLiteral("Número Sequencial do Arquivo:"), lbSequencial);
    formDir->addRow(QStringLiteral("Versão do Leiaute:"), lbVersao);
    pcCabecalho->addWidget(tsDados);
    tsErro = new QWidget(pcCabecalho);
    tsErro->setObjectName(QStringLiteral("erro"));
    auto *caixaErro = new QVBoxLayout(tsErro);
    caixaErro->setContentsMargins(0, 0, 0, 0);
    lbTituloErro = new QLabel(tsErro);
    lbTituloErro->setObjectName(QStringLiteral("lbTituloErro"));
    lbTituloErro->setStyleSheet(QStringLiteral("font-weight: bold; color: #c00000;"));
    lbErro = new QLabel(QStringLiteral("Erro de validação do arquivo."), tsErro);
    lbErro->setObjectName(QStringLiteral("lbErro"));
    lbErro->setWordWrap(true);
    caixaErro->addWidget(lbTituloErro);
    caixaErro->addWidget(lbErro, 1);
    pcCabecalho->addWidget(tsErro);
    layout->addWidget(pcCabecalho);

    grid = new TGridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    TListingView *view = grid->Listing();
    view->setObjectName(QStringLiteral("viewRegistros"));
    view->SetFormName(objectName());
    // Adds a column named "view" plus its field, such as viewVALOR_DAM, and returns its index. The
    // summary below refers to columns by these names, so changing the prefix here means changing
    // it there too.
    auto coluna = [view](const QString &ACampo, const QString &ATitulo, int ALargura, TFieldKind AKind = TFieldKind::fkText,
                         const QString &AFormato = {}) {
        return view->AddColumn({QStringLiteral("view") + ACampo, ACampo, ATitulo, -1, ALargura, AFormato, AKind});
    };
    view->SetColumnVisible(coluna(QStringLiteral("ID_RETORNO"), QStringLiteral("ID_RETORNO"), 60, TFieldKind::fkInteger), false);
    // The index is kept because the colour delegate is attached to this column only.
    const int colunaStatus = coluna(QStringLiteral("STATUS"), QStringLiteral("S"), 34);
    coluna(QStringLiteral("TIPO_REGISTRO"), QStringLiteral("TIPO"), 55);
    coluna(QStringLiteral("SEQUENCIAL_REGISTRO"), QStringLiteral("SEQUENCIAL"), 105, TFieldKind::fkInteger);
    coluna(QStringLiteral("ID_DAM"), QStringLiteral("CÓDIGO DAM"), 110, TFieldKind::fkInteger);
    coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("DATA VENCIMENTO"), 140, TFieldKind::fkDate);
    coluna(QStringLiteral("DATA_PAGAMENTO"), QStringLiteral("DATA PAGAMENTO"), 135, TFieldKind::fkDate);
    coluna(QStringLiteral("VALOR_DAM"), QStringLiteral("VALOR DO DAM"), 120, TFieldKind::fkNumeric, QStringLiteral("#,0.00"));
    coluna(QStringLiteral("VALOR_RECEBIDO"), QStringLiteral("VALOR RECEBIDO"), 135, TFieldKind::fkNumeric,
           QStringLiteral("#,0.00"));
    coluna(QStringLiteral("TIPO_DAM"), QStringLiteral("TIPO DE DAM"), 120);
    coluna(QStringLiteral("USUARIO"), QStringLiteral("USUÁRIO"), 90);
    coluna(QStringLiteral("DATA_HORA"), QStringLiteral("DATA / HORA"), 140, TFieldKind::fkDateTime);
    // Hidden, like ID_RETORNO: the column is defined in the view but not shown at first.
    view->SetColumnVisible(coluna(QStringLiteral("CONTEUDO"), QStringLiteral("CONTEUDO"), 100), false);
    coluna(QStringLiteral("ERRO"), QStringLiteral("ERRO"), 260);
    grid->Table()->setItemDelegateForColumn(colunaStatus, new TDelegateStatusRetorno(grid));
    layout->addWidget(grid, 1);

    auto *legenda = new QHBoxLayout;
    legenda->addWidget(Legenda(this, QStringLiteral("Importado"), QStringLiteral("I")));
    legenda->addWidget(Legenda(this, QStringLiteral("Localizado"), QStringLiteral("L")));
    legenda->addWidget(Legenda(this, QStringLiteral("Baixado"), QStringLiteral("B")));
    legenda->addWidget(Legenda(this, QStringLiteral("Erro"), QStringLiteral("E")));
    legenda->addStretch();
    layout->addLayout(legenda);

    auto *botoes = new QHBoxLayout;
    btLocalizarRegistros = new QPushButton(QStringLiteral("Localizar DAMs"), this);
    btLocalizarRegistros->setObjectName(QStringLiteral("btLocalizarRegistros"));
    btBaixaAutomatica = new QPushButton(QStringLiteral("Realizar Baixa Automática dos DAMs Localizados"), this);
    btBaixaAutomatica->setObjectName(QStringLiteral("btBaixaAutomatica"));
    btVisualizarDAM = new QPushButton(QStringLiteral("Visualizar DAM associado"), this);
    btVisualizarDAM->setObjectName(QStringLiteral("btVisualizarDAM"));
    btFechar = new QPushButton(QStringLiteral("Fechar [ESC]"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    for (QPushButton *b : {btLocalizarRegistros, btBaixaAutomatica, btVisualizarDAM})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(btFechar);
    layout->addLayout(botoes);

    // The progress panel is in no layout. It floats over the grid with a fixed size, and
    // centralizarProgresso places it.
    pnlProgresso = new QFrame(this);
    pnlProgresso->setObjectName(QStringLiteral("pnlProgresso"));
    pnlProgresso->setFrameShape(QFrame::Box);
    pnlProgresso->setAutoFillBackground(true);
    auto *caixaProgresso = new QVBoxLayout(pnlProgresso);
    caixaProgresso->addWidget(new QLabel(QStringLiteral("Processando..."), pnlProgresso));
    pbProgresso = new QProgressBar(pnlProgresso);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    caixaProgresso->addWidget(pbProgresso);
    pnlProgresso->resize(360, 70);
    pnlProgresso->hide();

    // The grid reads through its own query and connection, apart from the connections FProcesso
    // obtains through its factory.
    FQuery = TFireDacQuery::New(GlobalContainer().Resolve<IDBConnection>());
    FQuery->SQL() << SqlLinhasRetorno;
    view->SetDataSet(FQuery);
    // A reload asked for through the manager goes through CarregarGrid, so id_retorno is set again
    // and the buttons are reset before the query opens.
    TcxGridManager::GetInstance().RegisterView(view, [this] { CarregarGrid(); });
    TcxGridManager::GetInstance().AddSummary(
        view, {{QStringLiteral("viewVALOR_DAM"), skSum}, {QStringLiteral("viewVALOR_RECEBIDO"), skSum}});

    // CarregarGrid leaves the two step buttons disabled, and this handler enables them once the
    // grid reports at least one line. During a step the report is ignored, because it would enable
    // buttons that habilitarControles has switched off.
    connect(grid->Model(), &TListingModel::countLoaded, this, [this](int AQtd) {
        if (RetornoOcupado)
            return;
        btLocalizarRegistros->setEnabled(AQtd > 0);
        btBaixaAutomatica->setEnabled(AQtd > 0);
        const QString status = StatusLinhaAtual();
        // The associated DAM can be opened from a located or a posted line; imported and failed
        // lines leave the button disabled.
        btVisualizarDAM->setEnabled(status == QLatin1String("L") || status == QLatin1String("B"));
    });
    connect(grid, &TGridView::currentRowChanged, this, [this](int) {
        const QString status = StatusLinhaAtual();
        btVisualizarDAM->setEnabled(status == QLatin1String("L") || status == QLatin1String("B"));
    });
    connect(cbLayouts, &QComboBox::currentIndexChanged, this, &TFArquivoRetorno::cbLayoutsPropertiesChange);
    connect(btEscolherArquivo, &QPushButton::clicked, this, [this] {
        const QString caminho = QFileDialog::getOpenFileName(this, QString(), QCoreApplication::applicationDirPath(),
                                                             FLayout ? FLayout->getFileFilter() : QString());
        // A cancelled file dialog returns an empty path, and the form then stays as it was.
        if (!caminho.isEmpty())
            EscolherArquivo(caminho);
    });
    connect(btLocalizarRegistros, &QPushButton::clicked, this, &TFArquivoRetorno::btLocalizarRegistrosClick);
    connect(btBaixaAutomatica, &QPushButton::clicked, this, &TFArquivoRetorno::btBaixaAutomaticaClick);
    connect(btVisualizarDAM, &QPushButton::clicked, this, &TFArquivoRetorno::btVisualizarDAMClick);
    connect(btFechar, &QPushButton::clicked, this, [this] { close(); });
}

TFArquivoRetorno::~TFArquivoRetorno()
{
    // This goes first because the worker's callbacks use this form, which must still be whole
    // while they run. Calls they have queued but not yet delivered are dropped by Qt when the form
    // is destroyed.
    FProcesso.reset(); // waits for a running step
    RetornoOcupado = false;
    TcxGridManager::GetInstance().UnRegisterView(grid->Listing());
}

void TFArquivoRetorno::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // FormShow runs on the first show only, so hiding and showing the form again keeps the chosen
    // file and the grid.
    if (!FMostrado) {
        FMostrado = true;
        FormShow();
    }
    centralizarProgresso();
}

// Prepares one of two modes. When editando is set, the form shows the saved header in retorno and
// hides the file panel, so no new file can be chosen. Otherwise it fills the layout list and waits
// for a file. The grid is loaded in both modes from the current id_retorno.
void TFArquivoRetorno::FormShow()
{
    LimparForm();
    CarregarGrid();
    if (editando) {
        pnlLeiaute->hide();
        mostrarCabecalho(retorno);
    } else {
        // Filling the combo changes its index. With signals on, cbLayoutsPropertiesChange would
        // run against a half-filled FLayouts and clear the form again.
        cbLayouts->blockSignals(true);
        cbLayouts->clear();
        FLayouts.clear();
        for (TLayoutType tipo : TArquivoRetornoFactory::getRegisteredLayouts()) {
            IArquivoRetornoLayoutPtr layout = TArquivoRetornoFactory::getLayout(tipo);
            cbLayouts->addItem(layout->getName());
            // Pushed in the same order as the combo's items, because the combo's index is later
            // used directly as an index into FLayouts.
            FLayouts.push_back(layout);
        }
        cbLayouts->blockSignals(false);
        cbLayouts->setCurrentIndex(0);
        // Set by hand because the first item added already became current while signals were
        // blocked, so setCurrentIndex(0) reports no change.
        FLayout = FLayouts.empty() ? nullptr : FLayouts.front();
        cbLayouts->setFocus();
    }
}

// Another layout makes the chosen file's name and header meaningless, so both are cleared. With no
// item current the index is -1 and FLayout becomes null, which makes EscolherArquivo refuse.
void TFArquivoRetorno::cbLayoutsPropertiesChange()
{
    LimparForm();
    const int i = cbLayouts->currentIndex();
    FLayout = i >= 0 && i < static_cast<int>(FLayouts.size()) ? FLayouts[i] : nullptr;
}

// Returns the form to the state before a file is chosen. The buttons that need grid lines end up
// disabled and the others enabled. The grid's lines and id_retorno are left as they are.
void TFArquivoRetorno::LimparForm()
{
    lbArquivo->clear();
    for (QLabel *r : {lbEmpresa, lbBanco, lbDataGeracao, lbConvenio, lbSequencial, lbVersao})
        r->clear();
    pcCabecalho->hide();
    btLocalizarRegistros->setEnabled(false);
    btBaixaAutomatica->setEnabled(false);
    btFechar->setEnabled(true);
    cbLayouts->setEnabled(true);
    btEscolherArquivo->setEnabled(true);
    grid->setEnabled(true);
    pnlProgresso->hide();
    btVisualizarDAM->setEnabled(false);
}

void TFArquivoRetorno::CarregarGrid()
{
    // Set before the SQL is taken and opened, so the grid shows the lines of the current return
    // and not of the one before.
    FQuery->setParamValue(QStringLiteral("id_retorno"), id_retorno);
    // Kept off until countLoaded reports lines; an empty return therefore leaves both steps
    // unavailable.
    btLocalizarRegistros->setEnabled(false);
    btBaixaAutomatica->setEnabled(false);
    grid->Open(TcxGridManager::GetInstance().getSQL(grid->Listing()));
    btFechar->setEnabled(true);
    cbLayouts->setEnabled(true);
    btEscolherArquivo->setEnabled(true);
    grid->setEnabled(true);
}

// A null cell gives an empty string, which matches no state, so the callers treat it as a line
// without a DAM.
QString TFArquivoRetorno::StatusLinhaAtual() const
{
    const int coluna = grid->Listing()->ColumnByField(QStringLiteral("STATUS"));
    return grid->CurrentValue(coluna).toString();
}

// Serves both a header just read from a file and the one saved with an earlier return. It also
// switches back from the error page if that was showing.
void TFArquivoRetorno::mostrarCabecalho(const RInfoHeader &AHeader)
{
    pcCabecalho->show();
    pcCabecalho->setCurrentWidget(tsDados);
    lbTituloDados->setText(QStringLiteral("Dados do Arquivo de Retorno:"));
    // The layout keeps the blanks that pad the header's fields.
    lbEmpresa->setText(AHeader.EmpresaNome.trimmed());
    // Code "001" with the padded name "BANCO X   " shows as "001 - BANCO X".
    lbBanco->setText(AHeader.BancoCodigo + QStringLiteral(" - ") + AHeader.BancoNome.trimmed());
    lbDataGeracao->setText(AHeader.ArquivoDataGeracao);
    lbConvenio->setText(AHeader.ConvenioNumero);
    lbVersao->setText(AHeader.ArquivoVersaoLeiaute);
    lbSequencial->setText(AHeader.ArquivoNumeroSequencial);
}

void TFArquivoRetorno::mostrarErro(const QString &ATitulo, const QString &ATexto)
{
    pcCabecalho->show();
    pcCabecalho->setCurrentWidget(tsErro);
    lbTituloErro->setText(ATitulo);
    lbErro->setText(ATexto);
}

// Reads and checks the file on the screen's thread, shows its header and then starts the import on
// the worker. True means only that the import has started; its outcome arrives later in concluir.
// A file that cannot be read or does not fit the layout ends on the error page, and nothing is
// started.
bool TFArquivoRetorno::EscolherArquivo(const QString &ACaminho)
{
    if (!FLayout || RetornoOcupado)
        return false;
    pcCabecalho->show();
    // A file can fail in two ways: setFile throws, or IsValidLayout returns false and getError
    // holds the text. Both end on the same error page.
    try {
        FLayout->setFile(ACaminho);
    } catch (const std::exception &e) {
        mostrarErro(QStringLiteral("Arquivo Inválido:"), QString::fromUtf8(e.what()));
        return false;
    }
    lbArquivo->setText(QFileInfo(ACaminho).fileName());
    if (!FLayout->IsValidLayout()) {
        mostrarErro(QStringLiteral("Arquivo Inválido:"), FLayout->getError());
        return false;
    }
    mostrarCabecalho(FLayout->getInfoHeader());
    habilitarControles(false);
    // Raised before the start, so there is no moment when the worker runs while the form could
    // still be closed.
    RetornoOcupado = true;
    const bool iniciou = FProcesso->IniciarImportacao(
        FLayout, lbArquivo->text(), [this](int f, int t) { avancarProgresso(f, t); },
        [this](const TResultadoRetorno &r) {
            // The result is copied into the queued call, because the reference may no longer be
            // valid when the screen's thread gets to it.
            QMetaObject::invokeMethod(this, [this, r] { concluir(r); }, Qt::QueuedConnection);
        });
    if (!iniciou) {
        // When the start is refused the flag and the controls are put back here, since the form
        // would otherwise stay locked.
        RetornoOcupado = false;
        habilitarControles(true);
    }
    return iniciou;
}

// Passes a step the grid's query instead of a list of lines. If a return has 500 lines and the
// filter leaves 20, the step receives the query for those 20.
TConsultaLinhasRetorno TFArquivoRetorno::consultaAtual()
{
    // The grid's lines as they show now: its filter and order apply.
    const TListingSql sql = TcxGridManager::GetInstance().getSQL(grid->Listing());
    TConsultaLinhasRetorno consulta;
    consulta.SQL = sql.Text();
    // The SQL text keeps its named parameters, so their values have to travel with it.
    for (const auto &[nome, valor] : sql.Params)
        consulta.Parametros.insert(nome, valor);
    return consulta;
}

// Starts posting (ABaixar) or locating, with the same lock, callbacks and undo as the import. True
// means started, not finished.
bool TFArquivoRetorno::iniciarPasso(bool ABaixar)
{
    // A step needs a free process, a return already stored (a negative id_retorno means none) and
    // at least one line in the grid.
    if (RetornoOcupado || id_retorno < 0 || grid->Model()->rowCount() == 0)
        return false;
    habilitarControles(false);
    RetornoOcupado = true;
    auto progresso = [this](int f, int t) { avancarProgresso(f, t); };
    auto conclusao = [this](const TResultadoRetorno &r) {
        QMetaObject::invokeMethod(this, [this, r] { concluir(r); }, Qt::QueuedConnection);
    };
    const bool iniciou = ABaixar ? FProcesso->IniciarBaixa(id_retorno, consultaAtual(), progresso, conclusao)
                                 : FProcesso->IniciarLocalizacao(id_retorno, consultaAtual(), progresso, conclusao);
    if (!iniciou) {
        RetornoOcupado = false;
        habilitarControles(true);
    }
    return iniciou;
}

void TFArquivoRetorno::btLocalizarRegistrosClick() { iniciarPasso(false); }
void TFArquivoRetorno::btBaixaAutomaticaClick() { iniciarPasso(true); }

void TFArquivoRetorno::avancarProgresso(int AFeitos, int ATotal)
{
    // Called on the worker: the bar moves on the screen's thread.
    QMetaObject::invokeMethod(
        this,
        [this, AFeitos, ATotal] {
            if (pbProgresso->maximum() != ATotal)
                iniciarProgresso(ATotal);
            pbProgresso->setValue(AFeitos);
        },
        Qt::QueuedConnection);
}

void TFArquivoRetorno::iniciarProgresso(int ATotal)
{
    // With a total of 0 the range is 0 to 0, which QProgressBar shows as a busy indicator instead
    // of a percentage.
    pbProgresso->setRange(0, ATotal);
    pbProgresso->setValue(0);
    centralizarProgresso();
    pnlProgresso->show();
    // The panel and the grid are siblings that overlap, so the panel has to be on top to be seen.
    pnlProgresso->raise();
}

// Ends each step on the screen's thread. Success keeps the return's id, a failure with a title
// goes to the error page, and one without a title is told in a box and clears the form. In all
// three cases the controls are released and the grid is read again, so the lines show their new
// states.
void TFArquivoRetorno::concluir(const TResultadoRetorno &AResultado)
{
    // Comes before the flag is lowered, so no new step is accepted until this call has returned.
    FProcesso->Aguardar();
    pnlProgresso->hide();
    // Lowered before CarregarGrid, because the countLoaded handler ignores its report while the
    // flag is up and the step buttons would stay disabled.
    RetornoOcupado = false;
    if (AResultado.Sucesso) {
        // A negative id means the result names no return, and the one on screen is kept.
        if (AResultado.IdRetorno >= 0)
            id_retorno = AResultado.IdRetorno;
    } else if (AResultado.Titulo.isEmpty()) {
        // A refusal without a page of its own (the file imported before) is told in a box.
        Tarvik::UserInteraction().ShowMessage(mtInformation, AResultado.Mensagem);
        LimparForm();
    } else {
        mostrarErro(AResultado.Titulo, AResultado.Mensagem);
    }
    // This enables every control, even those that need lines. CarregarGrid has to follow, since it
    // disables the step buttons again until the line count is known; in the other order they could
    // stay enabled over an empty grid.
    habilitarControles(true);
    CarregarGrid();
}

// Switches all the controls together around a step, without looking at the grid's contents. The
// finer rules are applied afterwards by CarregarGrid and the grid's signals.
void TFArquivoRetorno::habilitarControles(bool AHabilitar)
{
    for (QWidget *w : std::initializer_list<QWidget *>{btLocalizarRegistros, btBaixaAutomatica, btFechar, cbLayouts,
                                                       btEscolherArquivo, grid, btVisualizarDAM})
        w->setEnabled(AHabilitar);
}

void TFArquivoRetorno::btVisualizarDAMClick()
{
    const QVariant idDam = grid->CurrentValue(grid->Listing()->ColumnByField(QStringLiteral("ID_DAM")));
    // A line that has not been matched to a DAM has no code, and the click is ignored.
    if (idDam.isNull())
        return;
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
    // Find returns the base entity type. The static cast holds because TDam was the type asked
    // for, and a null result stays null for the test below.
    const auto dam = std::static_pointer_cast<TDam>(dao->Find(typeid(TDam), idDam));
    if (!dam) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("DAM não localizado"));
        return;
    }
    // The DAM is handed over together with the DAO that loaded it, so the DAM form continues on
    // the same DAO.
    TFCadDAM::AbrirDam(dao, dam);
}

// While a step runs the window stays open, because the worker still reports to it.
void TFArquivoRetorno::closeEvent(QCloseEvent *AEvent)
{
    if (RetornoOcupado) {
        AEvent->ignore();
        return;
    }
    QDialog::closeEvent(AEvent);
}

// A dialog can also be rejected without a close event, so this path needs the same test.
void TFArquivoRetorno::reject()
{
    if (!RetornoOcupado)
        QDialog::reject();
}

void TFArquivoRetorno::keyPressEvent(QKeyEvent *AEvent)
{
    // Esc follows the same path as the "Fechar" button, through close(), and is consumed even when
    // a running step prevents closing.
    if (AEvent->key() == Qt::Key_Escape) {
        if (!RetornoOcupado)
            close();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TFArquivoRetorno::resizeEvent(QResizeEvent *AEvent)
{
    QDialog::resizeEvent(AEvent);
    // The panel is outside the layouts, so nothing else moves it when the form changes size.
    centralizarProgresso();
}

// The grid and the panel have the same parent, so the grid's geometry can be used directly. For a
// grid at (0, 0) of 1000 by 400 the centre is (499, 199); a panel of 360 by 70 is then moved to
// (319, 164).
void TFArquivoRetorno::centralizarProgresso()
{
    const QRect area = grid->geometry();
    pnlProgresso->move(area.center() - QPoint(pnlProgresso->width() / 2, pnlProgresso->height() / 2));
}
