/*
 * Guides the user through backing up the database or restoring it from an archive, as one wizard
 * with two page sequences that share the result pages. FIsBackup picks the sequence at the first
 * show. validateCurrentPage() takes over the choice made on a page, and initializePage() starts
 * the worker on entering a run page. Workers report to BackupNotify() or RestoreNotify(), which
 * log and turn to a result page. A restore runs a safety backup first and starts its own thread
 * only when that succeeds. The thread marks in GlobalConfig() block closing meanwhile.
 */
#include "UFBackupRestore.h"

#include "Log.Manager.Interfaces.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.Utils.Helpers.h"
#include "UArquivoINI.h"
#include "UDialogUtils.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace Tarvik;

namespace {

// A page whose Next follows a condition of the wizard's.
class TPaginaBackupRestore : public QWizardPage {
public:
    using QWizardPage::QWizardPage;
    // When left empty, the page falls back to Qt's own rule, which lets a page without mandatory
    // fields continue.
    std::function<bool()> Completa;
    bool isComplete() const override { return Completa ? Completa() : QWizardPage::isComplete(); }
    // QWizard asks isComplete() again only when completeChanged() is emitted, so whatever changes
    // the result of Completa has to call this, or the Next button keeps its old state.
    void Atualizar() { emit completeChanged(); }
};

// Plain text keeps characters such as "<" in an engine or error message visible instead of having
// them read as markup.
QLabel *novoTexto(const QString &ATexto, QWidget *APai, const char *ANome = nullptr)
{
    auto *rotulo = new QLabel(ATexto, APai);
    rotulo->setWordWrap(true);
    rotulo->setTextFormat(Qt::PlainText);
    if (ANome)
        rotulo->setObjectName(QString::fromLatin1(ANome));
    return rotulo;
}

QPlainTextEdit *novoMemo(const char *ANome, QWidget *APai)
{
    auto *memo = new QPlainTextEdit(APai);
    memo->setObjectName(QString::fromLatin1(ANome));
    memo->setReadOnly(true);
    // The memos never keep the focus.
    memo->setFocusPolicy(Qt::NoFocus);
    return memo;
}

} // namespace

// ---- the backups of a folder ----

bool TBackupsDisponiveis::BackupValido(const QString &APasta, const QString &AArquivo)
{
    // Uses the restore thread's own check, so an archive is offered here under the same rule that
    // the restore applies to it.
    return TRestoreThread::ArquivoValido(TUtilsHelper::WithTrailingSlash(APasta) + AArquivo);
}

// Stops at the first valid archive. It applies the same filter and check as Listar(), so a folder
// accepted here gives a filled list as long as its content does not change in between.
bool TBackupsDisponiveis::ExisteBackup(const QString &APasta)
{
    // QDir takes an empty path as the program's current directory, hence the separate test for an
    // empty APasta: without it, "no folder chosen" would search wherever the program happens to
    // run.
    const QDir pasta(APasta);
    if (APasta.isEmpty() || !pasta.exists())
        return false;
    const QStringList arquivos = pasta.entryList({QStringLiteral("*.zip")}, QDir::Files);
    return std::any_of(arquivos.cbegin(), arquivos.cend(),
                       [&](const QString &AArquivo) { return BackupValido(APasta, AArquivo); });
}

// Returns the valid archives of the folder itself, newest first; subfolders are not searched. An
// empty or missing folder gives an empty list, not an error.
std::vector<TBackupDisponivel> TBackupsDisponiveis::Listar(const QString &APasta)
{
    std::vector<TBackupDisponivel> backups;
    const QDir pasta(APasta);
    if (APasta.isEmpty() || !pasta.exists())
        return backups;
    for (const QString &arquivo : pasta.entryList({QStringLiteral("*.zip")}, QDir::Files)) {
        if (!BackupValido(APasta, arquivo))
            continue;
        const QString completo = TUtilsHelper::WithTrailingSlash(APasta) + arquivo;
        backups.push_back({arquivo, completo, DataCriacao(completo)});
    }
    // Files dated 10:00, 12:00 and 11:00 come out as 12:00, 11:00, 10:00. Equal times keep the
    // order of the directory listing, because the sort is stable. The comparison has to stay
    // strict (">" and not ">="), as the standard sort algorithms require.
    std::stable_sort(backups.begin(), backups.end(), [](const TBackupDisponivel &A, const TBackupDisponivel &B) {
        return A.timestamp > B.timestamp;
    });
    return backups;
}

// Not every file system records a creation time; birthTime() is then invalid and the last
// modification stands in, so that each row still has a date to sort by.
QDateTime TBackupsDisponiveis::DataCriacao(const QString &AArquivo)
{
    const QFileInfo info(AArquivo);
    const QDateTime nascimento = info.birthTime();
    return nascimento.isValid() ? nascimento : info.lastModified();
}

// ---- the wizard ----

const QString TFBackupRestore::MsgSemBackup =
    QStringLiteral("Não existem backup's no local selecionado. Escolha outro local.");
const QString TFBackupRestore::MsgBackupEmAndamento = QStringLiteral(
    "Foi detectado um backup de dados em andamento. Favor aguardar o término do mesmo antes de fechar o sistema.");
const QString TFBackupRestore::MsgRestoreEmAndamento =
    QStringLiteral("Foi detectado um restauramento de dados em andamento. Favor aguardar o término do mesmo antes de "
                   "fechar o sistema.");
// Shown by exec() before the wizard opens, so unlike the two texts above, which done() shows, it
// says nothing about closing the system.
const QString TFBackupRestore::MsgBackupAutomaticoEmAndamento =
    QStringLiteral("Foi detectado um backup de dados em andamento. Favor aguardar o término do mesmo.");

// Builds the pages of both sequences at once. Which one is used is decided in setVisible(), so
// FIsBackup may still be set after construction, up to the first show.
TFBackupRestore::TFBackupRestore(QWidget *AParent) : QWizard(AParent)
{
    setObjectName(QStringLiteral("FBackupRestore"));
    setWindowTitle(QStringLiteral("Backup/Restore"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setOption(QWizard::NoCancelButtonOnLastPage, true);
    setOption(QWizard::HaveHelpButton, false);
    setTitleFormat(Qt::PlainText);
    setSubTitleFormat(Qt::PlainText);
    setButtonText(QWizard::BackButton, QStringLiteral("<< &Voltar"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Avançar >>"));
    // Qt replaces Next by the Commit button on commit pages. The same text on both keeps the
    // change unnoticed by the user.
    setButtonText(QWizard::CommitButton, QStringLiteral("&Avançar >>"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Finalizar"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancelar"));
    criarPaginas();
    resize(593, 383);
}

// Neither running nor finished means that start() was not called, as when the safety backup has
// not ended. The pointer is null when RestoreNotify() has already deleted the thread, which rules
// out a second deletion.
TFBackupRestore::~TFBackupRestore()
{
    // A restore prepared but never started is no worker's: it goes with the wizard.
    if (FRestore && !FRestore->isRunning() && !FRestore->isFinished())
        delete FRestore.data();
}

// The same folder that the backup thread names as its work folder. escolherPasta() compares it as
// text with the stored path, to tell a default choice from a custom one.
QString TFBackupRestore::PastaPadrao() { return TBackupThread::PastaTrabalho(); }

// Creates each page as TPaginaBackupRestore, which is what makes the static_casts in
// criarPaginas() valid.
QWizardPage *TFBackupRestore::novaPagina(TPagina AId, const QString &ATitulo, const QString &ASubtitulo)
{
    // Indexed by the page id, so the names have to stand in the order of TPagina. A new page id
    // needs its name at the same position, or the pages after it get wrong object names.
    static const char *const nomes[] = {"PaginaBackupBemVindo",  "PaginaBackupDestino",
                                        "PaginaBackupResumo",    "PaginaBackupProcesso",
                                        "PaginaRestoreBemVindo", "PaginaRestoreLocal",
                                        "PaginaRestoreSelecionarBackup", "PaginaRestoreTudoPronto",
                                        "PaginaRestoreProcesso", "PaginaSucesso",
                                        "PaginaErro"};
    auto *pagina = new TPaginaBackupRestore(this);
    pagina->setObjectName(QString::fromLatin1(nomes[AId]));
    pagina->setTitle(ATitulo);
    // Interior pages keep the header band even without a subtitle; the welcome pages have none.
    const bool boasVindas = AId == PaginaBackupBemVindo || AId == PaginaRestoreBemVindo;
    pagina->setSubTitle(ASubtitulo.isEmpty() && !boasVindas ? QStringLiteral(" ") : ASubtitulo);
    setPage(AId, pagina);
    return pagina;
}

// Creates all pages with empty status, summary and log widgets; initializePage() and the notify
// methods fill them later. The order of the blocks does not decide the path through the wizard,
// nextId() does.
void TFBackupRestore::criarPaginas()
{
    // One model serves both folder trees. The filter leaves only directories and drives, so a
    // selected index stands for a folder, as pastaEscolhida() expects.
    FPastas = new QFileSystemModel(this);
    FPastas->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FPastas->setRootPath(QDir::rootPath());
    const auto novaArvore = [this](const char *ANome, QWidget *APai) {
        auto *arvore = new QTreeView(APai);
        arvore->setObjectName(QString::fromLatin1(ANome));
        arvore->setModel(FPastas);
        arvore->setHeaderHidden(true);
        // Column 0 is the name; the others of the file system model (size, type, date) are of no
        // use for picking a folder.
        for (int coluna = 1; coluna < FPastas->columnCount(); ++coluna)
            arvore->hideColumn(coluna);
        return arvore;
    };

    // Backup: welcome.
    QWizardPage *pagina = novaPagina(PaginaBackupBemVindo, QStringLiteral("Bem vindo ao Assistente de Backup"), {});
    auto *layout = new QVBoxLayout(pagina);
    layout->addWidget(novoTexto(
        QStringLiteral("Esse assistente ajudará você a criar uma cópia de segurança dos seus dados. Em caso de falha do "
                       "hardware ou apagamento acidental dos dadods, você poderá usar a cópia de segurança para "
                       "restaurar os dados.\n\n\nPara continuar, clique em 'Avançar'."),
        pagina, "lb_backup_bem_vindo"));
    layout->addStretch();

    // Backup: destination.
    pagina = novaPagina(PaginaBackupDestino, QStringLiteral("Escolha o local onde o backup será salvo"), {});
    layout = new QVBoxLayout(pagina);
    rb_backup_local_pasta_padrao = new QRadioButton(QStringLiteral("Salvar na pasta padrão do KLV27R"), pagina);
    rb_backup_local_pasta_padrao->setObjectName(QStringLiteral("rb_backup_local_pasta_padrao"));
    rb_backup_local_pasta_padrao->setChecked(true);
    rb_backup_local_personalizado =
        new QRadioButton(QStringLiteral("Salvar em um disco removível ou em um local de sua escolha"), pagina);
    rb_backup_local_personalizado->setObjectName(QStringLiteral("rb_backup_local_personalizado"));
    auto *recomendado = novoTexto(QStringLiteral("(Recomendado)"), pagina, "lb_backup_recomendado");
    recomendado->setStyleSheet(QStringLiteral("color: blue;"));
    auto *linha = new QHBoxLayout;
    linha->addWidget(rb_backup_local_personalizado);
    linha->addWidget(recomendado);
    linha->addStretch();
    backup_diretorio = novaArvore("backup_diretorio", pagina);
    backup_diretorio->setEnabled(false);
    layout->addWidget(rb_backup_local_pasta_padrao);
    layout->addLayout(linha);
    layout->addWidget(backup_diretorio, 1);
    // Ties the tree to its radio button. toggled() comes only on a change, so the disabled state
    // set above has to match the button's initial, unchecked state.
    connect(rb_backup_local_personalizado, &QRadioButton::toggled, backup_diretorio, &QWidget::setEnabled);

    // Backup: summary.
    pagina = novaPagina(PaginaBackupResumo, QStringLiteral("Tudo Pronto"), {});
    // Once a commit page is left, Qt disables Back on the next one, so the destination cannot be
    // changed under a running backup.
    pagina->setCommitPage(true);
    layout = new QVBoxLayout(pagina);
    layout->addWidget(novoTexto(QStringLiteral("Estamos prontos para iniciar o backup"), pagina));
    layout->addWidget(novoTexto(QStringLiteral("Resumo:"), pagina));
    memo_backup_resumo = novoMemo("memo_backup_resumo", pagina);
    layout->addWidget(memo_backup_resumo, 1);
    layout->addWidget(novoTexto(QStringLiteral("Para alterar as opções, clique em 'Voltar'. Para iniciar o processo de "
                                               "backup, clique em 'Avançar'."),
                                pagina));

    // Backup: the run.
    pagina = novaPagina(PaginaBackupProcesso, QStringLiteral("Realizando Backup..."), {});
    // Makes this a commit page too, so that Back on the result page cannot return to a run that is
    // over.
    pagina->setCommitPage(true);
    // Keeps the button disabled for the whole run. The page is left only through next() in
    // mostrarResultado(), which works because QWizard::next() does not look at isComplete().
    static_cast<TPaginaBackupRestore *>(pagina)->Completa = [] { return false; };
    layout = new QVBoxLayout(pagina);
    layout->addWidget(
        novoTexto(QStringLiteral("Aguarde enquanto o sistema realiza a Cópia de Segurança dos dados..."), pagina));
    linha = new QHBoxLayout;
    linha->addWidget(novoTexto(QStringLiteral("Status:"), pagina));
    lb_backup_status = novoTexto({}, pagina, "lb_backup_status");
    linha->addWidget(lb_backup_status, 1);
    layout->addLayout(linha);
    memo_backup_log = novoMemo("memo_backup_log", pagina);
    // A line of the engine a line of the log: laid out once, never wrapped again.
    memo_backup_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo_backup_log, 1);

    // Restore: welcome.
    pagina = novaPagina(PaginaRestoreBemVindo, QStringLiteral("Bem vindo ao Assistente de Restauração de Dados"), {});
    layout = new QVBoxLayout(pagina);
    layout->addWidget(novoTexto(
        QStringLiteral("Esse assistente ajudará você a restaurar seus dados através de uma cópia de segurança "
                       "previamente salva.\n\nPara realizar a restauração dos dados, nenhum outro usuário deverá estar "
                       "logado no sistema.\n\n\nPara continuar, clique em 'Avançar'."),
        pagina, "lb_restore_bem_vindo"));
    layout->addStretch();

    // Restore: where to look.
    pagina = novaPagina(PaginaRestoreLocal, QStringLiteral("Procurar Backup para Restaurar"),
                        QStringLiteral("Informe um local onde o assistente irá procurar por Cópias de Segurança para "
                                       "restauração dos dados."));
    layout = new QVBoxLayout(pagina);
    rb_restore_local_padrao = new QRadioButton(QStringLiteral("Procurar na pasta padrão do KLV27R"), pagina);
    rb_restore_local_padrao->setObjectName(QStringLiteral("rb_restore_local_padrao"));
    rb_restore_local_padrao->setChecked(true);
    rb_restore_local_personalizado =
        new QRadioButton(QStringLiteral("Procurar em um disco removível ou em um local de sua escolha"), pagina);
    rb_restore_local_personalizado->setObjectName(QStringLiteral("rb_restore_local_personalizado"));
    restore_diretorio = novaArvore("restore_diretorio", pagina);
    restore_diretorio->setEnabled(false);
    layout->addWidget(rb_restore_local_padrao);
    layout->addWidget(rb_restore_local_personalizado);
    layout->addWidget(restore_diretorio, 1);
    connect(rb_restore_local_personalizado, &QRadioButton::toggled, restore_diretorio, &QWidget::setEnabled);

    // Restore: the list.
    pagina = novaPagina(PaginaRestoreSelecionarBackup, QStringLiteral("Escolha o Backup a ser Restaurado"),
                        QStringLiteral("Abaixo, serão listados todos os backups detectados com seus nomes e data/hora "
                                       "que foram criados. Escolha um deles."));
    layout = new QVBoxLayout(pagina);
    // Columns: file name, creation time as text, full path. iniciarRestauracao() reads the path
    // from column 2, so the numbers here, in CarregarTabelaBackupsDisponiveis() and there have to
    // change together.
    cdsBackups = new QStandardItemModel(0, 3, this);
    cdsBackups->setObjectName(QStringLiteral("cdsBackups"));
    cdsBackups->setHorizontalHeaderLabels(
        {QStringLiteral("NOME DO ARQUIVO"), QStringLiteral("DATA/HORA DE CRIAÇÃO"), QStringLiteral("nome_completo")});
    view = new QTableView(pagina);
    view->setObjectName(QStringLiteral("view"));
    view->setModel(cdsBackups);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    // Hidden from the user but still in the model. This has to come after setModel(), since the
    // view has no columns to hide before it.
    view->hideColumn(2);
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(view);

    // Restore: confirmation.
    pagina = novaPagina(PaginaRestoreTudoPronto, QStringLiteral("Tudo Pronto"),
                        QStringLiteral("Estamos prontos para iniciar a restauração dos dados."));
    pagina->setCommitPage(true);
    layout = new QVBoxLayout(pagina);
    layout->addWidget(novoTexto(QStringLiteral("Para prosseguir, concorde com os termos abaixo."), pagina));
    auto *aviso = novoTexto(
        QStringLiteral("O processo de restauração de dados irá sobrescrever todos os dados existentes pelos dados da "
                       "Cópia de Segurança (backup). Isso pode resultar em perda de dados salvos após a data/hora que o "
                       "backup escolhido foi realizado. Contudo, esse assistente fará um backup dos dados antes de "
                       "realizar a restauração."),
        pagina, "lb_aviso_restauracao");
    aviso->setStyleSheet(QStringLiteral("color: #a00000;"));
    layout->addWidget(aviso);
    // Empty and hidden until initializePage() knows of other connections.
    lb_outras_conexoes = novoTexto({}, pagina, "lb_outras_conexoes");
    lb_outras_conexoes->hide();
    layout->addWidget(lb_outras_conexoes);
    layout->addStretch();
    ckConfirmar = new QCheckBox(QStringLiteral("Concordo com os termos e desejo iniciar a restauração agora."), pagina);
    ckConfirmar->setObjectName(QStringLiteral("ckConfirmar"));
    layout->addWidget(ckConfirmar);
    auto *confirmacao = static_cast<TPaginaBackupRestore *>(pagina);
    // The restore overwrites the existing data, so the button stays disabled until the box is
    // ticked. Each toggle calls Atualizar() to have this condition asked again.
    confirmacao->Completa = [this] { return ckConfirmar->isChecked(); };
    connect(ckConfirmar, &QCheckBox::toggled, confirmacao, &TPaginaBackupRestore::Atualizar);

    // Restore: the runs.
    pagina = novaPagina(PaginaRestoreProcesso, QStringLiteral("Realizando Restauração dos Dados..."), {});
    pagina->setCommitPage(true);
    static_cast<TPaginaBackupRestore *>(pagina)->Completa = [] { return false; };
    layout = new QVBoxLayout(pagina);
    layout->addWidget(novoTexto(QStringLiteral("Aguarde enquanto o sistema realiza a restauração dos dados a partir de "
                                               "uma Cópia de Segurança..."),
                                pagina));
    linha = new QHBoxLayout;
    linha->addWidget(novoTexto(QStringLiteral("Status:"), pagina));
    lb_restore_status = novoTexto({}, pagina, "lb_restore_status");
    linha->addWidget(lb_restore_status, 1);
    layout->addLayout(linha);
    memo_restore_log = novoMemo("memo_restore_log", pagina);
    memo_restore_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo_restore_log, 1);

    // Results.
    pagina = novaPagina(PaginaSucesso, {}, {});
    layout = new QVBoxLayout(pagina);
    lb_mensagem_sucesso = novoTexto({}, pagina, "lb_mensagem_sucesso");
    layout->addWidget(lb_mensagem_sucesso);
    layout->addStretch();

    pagina = novaPagina(PaginaErro, {}, {});
    layout = new QVBoxLayout(pagina);
    lb_erro = novoTexto({}, pagina, "lb_erro");
    layout->addWidget(lb_erro);
    layout->addWidget(novoTexto(QStringLiteral("Descrição do erro:"), pagina));
    memo_erro = novoMemo("memo_erro", pagina);
    memo_erro->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memo_erro, 1);
}

// Turns the call down with Rejected when either thread mark is set. The wizard sets those marks
// for its own runs and clears them at their end; opening during another run would overwrite that
// run's marks.
int TFBackupRestore::exec()
{
    // A run of another origin (the automatic backup) is left to end: its marks stay its own.
    if (GlobalConfig().BackupThread() || GlobalConfig().RestoreThread()) {
        Tarvik::UserInteraction().ShowMessage(mtWarning, MsgBackupAutomaticoEmAndamento);
        return QDialog::Rejected;
    }
    return QWizard::exec();
}

// Prepares the sequence at the first show, when no page is current yet (currentId() is -1). This
// has to precede QWizard::setVisible(), which enters the start page. FIsBackup must have its final
// value by now. A later hide and show keeps the page and the preferences.
void TFBackupRestore::setVisible(bool AVisivel)
{
    if (AVisivel && currentId() == -1) {
        setWindowTitle(FIsBackup ? QStringLiteral("Assistente de Backup")
                                 : QStringLiteral("Assistente de Restauração de Backup"));
        setStartId(FIsBackup ? PaginaBackupBemVindo : PaginaRestoreBemVindo);
        const IUserPtr usuario = GlobalContainer().Resolve<IAccessControl>()->UsuarioLogado();
        // The preferences belong to the logged-in user; with nobody logged in they are opened
        // under an empty name. Later pages use FPreferencias without a null test and rely on this
        // line.
        FPreferencias = std::make_unique<TArquivoINI_Preferencias>(usuario ? usuario->getUsuario() : QString());
    }
    QWizard::setVisible(AVisivel);
}

// Finish, Cancel and closing the window all end here, so one test covers them. While a mark is set
// the call returns without closing; the notify methods clear the marks at the end of a run.
void TFBackupRestore::done(int AResultado)
{
    // Tested first because both marks are set during the safety backup of a restore, and the user
    // should then read about the restore.
    if (GlobalConfig().RestoreThread()) {
        Tarvik::UserInteraction().ShowMessage(mtWarning, MsgRestoreEmAndamento);
        return;
    }
    if (GlobalConfig().BackupThread()) {
        Tarvik::UserInteraction().ShowMessage(mtWarning, MsgBackupEmAndamento);
        return;
    }
    QWizard::done(AResultado);
}

// Steps through a sequence by adding 1 to the page id, so pages that follow each other need
// consecutive ids: PaginaRestoreBemVindo is 4 and leads to PaginaRestoreLocal, 5. The result pages
// return -1, which makes Qt show Finish.
int TFBackupRestore::nextId() const
{
    switch (currentId()) {
    case PaginaBackupBemVindo:
    case PaginaBackupDestino:
    case PaginaBackupResumo:
    case PaginaRestoreBemVindo:
    case PaginaRestoreLocal:
    case PaginaRestoreSelecionarBackup:
    case PaginaRestoreTudoPronto:
        return currentId() + 1;
    case PaginaBackupProcesso:
    case PaginaRestoreProcesso:
        // The run's end moves on; until then Next stays disabled.
        return FResultado && !FSucesso ? PaginaErro : PaginaSucesso;
    default:
        return -1;
    }
}

// Returns the default folder, or the folder selected in the tree with a trailing slash. With the
// custom option and nothing selected the result is empty, which both callers turn into a message.
QString TFBackupRestore::pastaEscolhida(QRadioButton *APadrao, QTreeView *AArvore) const
{
    if (APadrao->isChecked())
        return PastaPadrao();
    const QModelIndex indice = AArvore->currentIndex();
    return indice.isValid() ? TUtilsHelper::WithTrailingSlash(FPastas->filePath(indice)) : QString();
}

// Runs when the user moves forward, before the next page is initialized, so whatever is stored
// here can be used by initializePage(). Returning false keeps the page open.
bool TFBackupRestore::validateCurrentPage()
{
    switch (currentId()) {
    case PaginaBackupDestino: {
        const QString pasta = pastaEscolhida(rb_backup_local_pasta_padrao, backup_diretorio);
        if (pasta.isEmpty()) {
            Tarvik::UserInteraction().ShowMessage(
                mtInformation, QStringLiteral("Escolha a pasta onde o backup será salvo."));
            return false;
        }
        // The summary page and iniciarBackup() read the destination from here, so it has to be set
        // before the page is left. Saving it also makes it the proposal for the next run.
        FPreferencias->PathUltimoBackup = pasta;
        FPreferencias->salvar();
        return true;
    }
    case PaginaRestoreLocal: {
        const QString pasta = pastaEscolhida(rb_restore_local_padrao, restore_diretorio);
        if (!TBackupsDisponiveis::ExisteBackup(pasta)) {
            Tarvik::UserInteraction().ShowMessage(mtInformation, MsgSemBackup);
            return false;
        }
        // Fills the list before its page is shown. Unlike the backup destination, the folder
        // searched is not saved in the preferences.
        CarregarTabelaBackupsDisponiveis(pasta);
        return true;
    }
    case PaginaRestoreSelecionarBackup:
        return view->currentIndex().isValid();
    default:
        return QWizard::validateCurrentPage();
    }
}

// Proposes the last backup folder if it still exists and differs from the default one; otherwise
// the default option is selected. Used by both the backup and the restore sequence.
void TFBackupRestore::escolherPasta(QRadioButton *APadrao, QRadioButton *APersonalizado, QTreeView *AArvore)
{
    const QString ultima = FPreferencias ? FPreferencias->PathUltimoBackup : QString();
    if (!ultima.isEmpty() && QFileInfo(ultima).isDir() && ultima != PastaPadrao()) {
        APersonalizado->setChecked(true);
        // Takes off the trailing slash that pastaEscolhida() added, so "D:/copias/" is looked up
        // as "D:/copias".
        const QModelIndex indice = FPastas->index(QDir::cleanPath(ultima));
        AArvore->setCurrentIndex(indice);
        AArvore->scrollTo(indice);
    } else {
        APadrao->setChecked(true);
    }
    // Set explicitly, because toggled() is not emitted when the radio button already had the
    // wanted state.
    AArvore->setEnabled(APersonalizado->isChecked());
}

// Replaces the whole list, so going back and choosing another folder leaves no rows of the first
// one.
void TFBackupRestore::CarregarTabelaBackupsDisponiveis(const QString &APasta)
{
    cdsBackups->removeRows(0, cdsBackups->rowCount());
    for (const TBackupDisponivel &backup : TBackupsDisponiveis::Listar(APasta)) {
        auto *data = new QStandardItem(backup.timestamp.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        // Keeps the real date beside its text; as text, "02/01/2025" would sort before
        // "31/12/2024".
        data->setData(backup.timestamp, Qt::UserRole);
        cdsBackups->appendRow({new QStandardItem(backup.nome), data, new QStandardItem(backup.nome_completo)});
    }
    // Listar() puts the newest first, so row 0 preselects the latest backup.
    if (cdsBackups->rowCount() > 0)
        view->setCurrentIndex(cdsBackups->index(0, 0));
}

// Called when a page is entered going forward, not when the user comes back to it. Entering a run
// page is what starts its thread.
void TFBackupRestore::initializePage(int AId)
{
    switch (AId) {
    case PaginaBackupDestino:
        escolherPasta(rb_backup_local_pasta_padrao, rb_backup_local_personalizado, backup_diretorio);
        break;
    case PaginaBackupResumo: {
        const RDBConnectionParams parametros = GlobalConfig().DBConnectionParams();
        memo_backup_resumo->setPlainText(
            QStringLiteral("Operação: Realizar Cópia de Segurança do Banco de Dados\n\nBanco de Dados: ") +
            parametros.Hostname + QLatin1Char(':') + parametros.Database +
            QStringLiteral("\n\nLocalização do Backup: ") + FPreferencias->PathUltimoBackup);
        break;
    }
    case PaginaBackupProcesso:
        iniciarBackup();
        break;
    case PaginaRestoreLocal:
        escolherPasta(rb_restore_local_padrao, rb_restore_local_personalizado, restore_diretorio);
        break;
    case PaginaRestoreTudoPronto: {
        // Consent given earlier does not carry over: going back to choose another archive and
        // returning here asks for it again.
        ckConfirmar->setChecked(false);
        // Who will be dropped when the restore starts.
        QStringList conexoes;
        // The list only informs. If the query fails the label stays hidden and the user can still
        // go on.
        try {
            for (const TConexaoBanco &conexao : TDatabaseUtils::OutrasConexoes()) {
                // Empty parts are left out, and of the process only the file name is shown: user
                // USER1, no address and process "C:/KLV/app.exe" give "• USER1 - app.exe".
                QStringList partes{conexao.Usuario};
                if (!conexao.Endereco.isEmpty())
                    partes << conexao.Endereco;
                if (!conexao.Processo.isEmpty())
                    partes << QFileInfo(conexao.Processo).fileName();
                conexoes << QStringLiteral("• ") + partes.join(QStringLiteral(" - "));
            }
        } catch (const std::exception &) {
            conexoes.clear();
        }
        lb_outras_conexoes->setText(
            QStringLiteral("As conexões abaixo serão encerradas ao iniciar a restauração:\n") + conexoes.join('\n'));
        lb_outras_conexoes->setVisible(!conexoes.isEmpty());
        break;
    }
    case PaginaRestoreProcesso:
        iniciarRestauracao();
        break;
    // Both sequences end on the same two result pages, so their texts are set on entry, according
    // to FIsBackup.
    case PaginaSucesso:
        page(AId)->setTitle(FIsBackup ? QStringLiteral("Backup finalizado com sucesso!")
                                      : QStringLiteral("Restauração finalizada com sucesso!"));
        page(AId)->setSubTitle(FIsBackup ? QStringLiteral("O processo de backup foi finalizado com sucesso.")
                                         : QStringLiteral("O processo de restauração de dados foi finalizado com sucesso."));
        lb_mensagem_sucesso->setText(FIsBackup ? QStringLiteral("Cópia de Segurança gerada com sucesso.")
                                               : QStringLiteral("Restauração realizada com sucesso."));
        break;
    case PaginaErro:
        page(AId)->setTitle(FIsBackup ? QStringLiteral("Erro ao efetuar o backup!")
                                      : QStringLiteral("Erro ao efetuar a restauração de dados!"));
        page(AId)->setSubTitle(FIsBackup ? QStringLiteral("O processo de backup não foi finalizado por causa de um erro.")
                                         : QStringLiteral("O processo de restauração não foi finalizado por causa de um erro."));
        lb_erro->setText(FIsBackup ? QStringLiteral("A Cópia de Segurança não foi realizada.")
                                   : QStringLiteral("A Restauração não foi realizada."));
        memo_erro->clear();
        memo_erro->setPlainText(FUltimoErro);
        break;
    default:
        break;
    }
}

// Gives every worker the connection data of the running program. The safety backup therefore saves
// the same database that the restore then overwrites.
void TFBackupRestore::configurar(TBackupRestoreThread *AThread) const
{
    const RDBConnectionParams parametros = GlobalConfig().DBConnectionParams();
    AThread->setHost(parametros.Hostname);
    AThread->setDatabase(parametros.Database);
    AThread->setUser(parametros.User);
    AThread->setPassword(parametros.Password);
    AThread->setPort(parametros.Port);
}

// Sets up the thread completely before start(): the callback first, so that brStart is not missed,
// and the mark in GlobalConfig(), so that done() blocks closing from the beginning.
void TFBackupRestore::iniciarBackup()
{
    lb_backup_status->clear();
    FResultado = false;
    auto *backup = new TBackupThread;
    configurar(backup);
    backup->setBackupFilePath(FPreferencias->PathUltimoBackup);
    const QPointer<TFBackupRestore> assistente(this);
    // The run may outlive the wizard. The callback then has no widgets to update and only clears
    // the mark at the end, which would otherwise block every later exec().
    backup->setNotifyProc([assistente](TBackupRestoreMessage AMensagem, const QString &ATexto) {
        if (assistente)
            assistente->BackupNotify(AMensagem, ATexto);
        else if (AMensagem == brFinish || AMensagem == brError)
            GlobalConfig().SetBackupThread(nullptr);
    });
    FBackup = backup;
    GlobalConfig().SetBackupThread(backup);
    backup->start();
}

// Prepares two threads and starts only the safety backup. The restore thread waits, already
// marked, until RestoreNotify() receives the backup's brFinish.
void TFBackupRestore::iniciarRestauracao()
{
    FFaseRestore = false;
    FResultado = false;
    lb_restore_status->clear();
    // row() is -1 when nothing is current; max() turns that into row 0. validateCurrentPage()
    // already refuses to leave the list without a selection.
    const int linha = std::max(0, view->currentIndex().row());
    FArquivoRestore = cdsBackups->index(linha, 2).data().toString();
    const QPointer<TFBackupRestore> assistente(this);
    // Shared by both threads; RestoreNotify() tells them apart by FFaseRestore. With the wizard
    // gone, the end of either thread clears both marks, since nobody is left to start the second
    // phase.
    const auto notificar = [assistente](TBackupRestoreMessage AMensagem, const QString &ATexto) {
        if (assistente) {
            assistente->RestoreNotify(AMensagem, ATexto);
        } else if (AMensagem == brFinish || AMensagem == brError) {
            GlobalConfig().SetBackupThread(nullptr);
            GlobalConfig().SetRestoreThread(nullptr);
        }
    };

    auto *restore = new TRestoreThread;
    configurar(restore);
    restore->setBackupFile(FArquivoRestore);
    restore->setNotifyProc(notificar);
    FRestore = restore;
    GlobalConfig().SetRestoreThread(restore);

    // The safety backup lands beside the chosen archive, so it is listed there next time.
    auto *backup = new TBackupThread;
    configurar(backup);
    // For "D:/copias/a.zip" the safety backup goes to "D:/copias/".
    backup->setBackupFilePath(TUtilsHelper::WithTrailingSlash(QFileInfo(FArquivoRestore).absolutePath()));
    backup->setNotifyProc(notificar);
    FBackup = backup;
    GlobalConfig().SetBackupThread(backup);
    backup->start();
}

// Gives "0" when the thread object no longer exists, so a late message can still be logged.
QString TFBackupRestore::threadId(TBackupRestoreThread *AThread) const
{
    return QString::number(AThread ? AThread->ThreadID() : 0);
}

// With "a\nb\nc" the status shows "c" and the log gains three lines. An empty text leaves both as
// they are, so the last status stays readable.
void TFBackupRestore::mostrarAviso(QLabel *AStatus, QPlainTextEdit *ALog, const QString &ATexto)
{
    if (ATexto.isEmpty())
        return;
    // The engine's lines come in batches: the status shows the last one, the log all of them.
    AStatus->setText(ATexto.section(QLatin1Char('\n'), -1));
    ALog->appendPlainText(ATexto);
}

// Writes a backup's rows at once, as its connection stays open. A restore's rows collect in
// FLogPendente until reconectar() writes them out.
void TFBackupRestore::registrar(bool AErro, const QString &ATipo, const QString &ASubTipo, const QString &AHistorico)
{
    // A restore's rows wait for the database to come back (the restored one on success).
    if (!FIsBackup) {
        FLogPendente.Adicionar(AErro, ATipo, ASubTipo, AHistorico);
        return;
    }
    GlobalConfig().LogManager()->LogSync(AErro, ATipo, ASubTipo, AHistorico);
}

// Reopens the connection if this wizard closed it, then writes the waiting log rows, and only then
// reports a failed reconnection. FDesconectado stays true after a failure, so a later call tries
// again.
void TFBackupRestore::reconectar()
{
    QString falha;
    if (FDesconectado) {
        try {
            TDatabaseUtils::Reconectar();
            FDesconectado = false;
        } catch (const std::exception &e) {
            falha = ExceptionMessage(e);
        }
    }
    // Comes after the attempt to reconnect, so that the rows can reach the database. A returned
    // file name means they went to a file instead, and the user is told so in the error text.
    const QString arquivo = FLogPendente.Gravar();
    if (!arquivo.isEmpty())
        FUltimoErro += (FUltimoErro.isEmpty() ? QString() : QStringLiteral("\n")) + TLogPendente::MensagemLogEmArquivo(arquivo);
    // Thrown late on purpose of order: throwing inside the catch would skip writing the log rows.
    if (!falha.isEmpty())
        throw ETarvikCoreException(falha);
}

// Leaves the run page for the result page. The test of the current page lets a repeated end
// message pass without effect once the result is shown.
void TFBackupRestore::mostrarResultado(bool ASucesso)
{
    if (currentId() != PaginaBackupProcesso && currentId() != PaginaRestoreProcesso)
        return;
    // Both flags have to be set before next(), because nextId() reads them to choose between
    // PaginaSucesso and PaginaErro.
    FSucesso = ASucesso;
    FResultado = true;
    next();
}

// Handles the messages of a plain backup. It changes widgets directly, so it has to run in the GUI
// thread, as Qt requires.
void TFBackupRestore::BackupNotify(TBackupRestoreMessage AMensagem, const QString &ATexto)
{
    mostrarAviso(lb_backup_status, memo_backup_log, ATexto);
    const QString id = QStringLiteral("ThreadID: ") + threadId(FBackup) + QStringLiteral("; ");
    switch (AMensagem) {
    case brStart:
        registrar(false, QStringLiteral("BACKUP"), QStringLiteral("INICIO"), id + QStringLiteral("Backup Iniciado."));
        break;
    case brFinish:
        registrar(false, QStringLiteral("BACKUP"), QStringLiteral("OK"),
                  id + QStringLiteral("Backup Finalizado com sucesso. Salvo em: ") + FBackup->BackupFilePath() +
                      FBackup->BackupFileName());
        // Cleared before the result page appears, so that done() lets the user finish there.
        GlobalConfig().SetBackupThread(nullptr);
        mostrarResultado(true);
        break;
    case brError:
        // Stored before the page changes, because PaginaErro copies it into its memo on entry.
        FUltimoErro = ATexto;
        // One error row per run, however often the service reports it.
        if (GlobalConfig().BackupThread())
            registrar(true, QStringLiteral("BACKUP"), QStringLiteral("ERRO"),
                      id + QStringLiteral("Erro ao realizar o backup: ") + ATexto);
        GlobalConfig().SetBackupThread(nullptr);
        mostrarResultado(false);
        break;
    case brLog:
        break;
    }
}

// Serves both phases of a restore. FFaseRestore is false during the safety backup and true from
// the moment the restore thread is started; it selects the thread id, the log texts and what
// brFinish does. Like BackupNotify(), it has to run in the GUI thread.
void TFBackupRestore::RestoreNotify(TBackupRestoreMessage AMensagem, const QString &ATexto)
{
    mostrarAviso(lb_restore_status, memo_restore_log, ATexto);
    TBackupRestoreThread *thread = FFaseRestore ? static_cast<TBackupRestoreThread *>(FRestore.data()) : FBackup.data();
    const QString id = QStringLiteral("ThreadID: ") + threadId(thread) + QStringLiteral("; ");
    switch (AMensagem) {
    case brStart:
        if (FFaseRestore)
            registrar(false, QStringLiteral("RESTORE"), QStringLiteral("INICIO"),
                      id + QStringLiteral("Restore Iniciado. Arquivo de backup: ") + FArquivoRestore);
        else
            registrar(false, QStringLiteral("RESTORE"), QStringLiteral("BACKUP"), id + QStringLiteral("Backup Iniciado."));
        // The user confirmed: every other attachment ends, ours closes until the runs are over.
        if (!FDesconectado) {
            // Set before the call, so that reconectar() still tries to reopen the connection if
            // Desconectar() throws halfway. The second brStart, from the restore itself, finds it
            // set and disconnects nothing.
            FDesconectado = true;
            TDatabaseUtils::Desconectar(true);
        }
        break;
    case brFinish:
        if (!FFaseRestore) {
            registrar(false, QStringLiteral("RESTORE"), QStringLiteral("BACKUP"),
                      id + QStringLiteral("Backup Finalizado com sucesso. Salvo em: ") + FBackup->BackupFilePath() +
                          FBackup->BackupFileName());
            // Only the backup's mark goes; the restore's stays, so closing remains blocked between
            // the two phases.
            GlobalConfig().SetBackupThread(nullptr);
            // Has to change before start(), or the first message of the restore would be taken for
            // one of the safety backup.
            FFaseRestore = true;
            FRestore->start();
        } else {
            registrar(false, QStringLiteral("RESTORE"), QStringLiteral("OK"),
                      id + QStringLiteral("Restore Finalizado com sucesso."));
            // Comes after the row above was queued, so that it is written with the others, and
            // before FRestoreSucess, which thus becomes true only with the connection open again.
            reconectar();
            FRestoreSucess = true;
            GlobalConfig().SetRestoreThread(nullptr);
            mostrarResultado(true);
        }
        break;
    case brError:
        // Set before reconectar(), which appends to this text; the other way round, its notes
        // would be lost.
        FUltimoErro = ATexto;
        if (GlobalConfig().RestoreThread())
            registrar(true, QStringLiteral("RESTORE"), QStringLiteral("ERRO"),
                      id + (FFaseRestore ? QStringLiteral("Erro ao fazer o restore: ")
                                         : QStringLiteral("Erro ao fazer o backup: ")) +
                          ATexto);
        // Clearing the marks also makes the test above fail for a repeated error, which keeps it
        // at one error row per run.
        GlobalConfig().SetRestoreThread(nullptr);
        GlobalConfig().SetBackupThread(nullptr);
        // The safety backup failed, so the prepared restore will not be started and no run will
        // end it. Deleting it here leaves FRestore null, and the destructor finds nothing to
        // delete.
        if (!FFaseRestore && FRestore && !FRestore->isRunning()) {
            delete FRestore.data();
        }
        // A failed reconnection is added below the original error, so the user sees both and still
        // reaches the error page.
        try {
            reconectar();
        } catch (const std::exception &e) {
            FUltimoErro += QStringLiteral("\n") + ExceptionMessage(e);
        }
        mostrarResultado(false);
        break;
    case brLog:
        break;
    }
}
