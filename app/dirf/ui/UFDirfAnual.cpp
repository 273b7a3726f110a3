/*
 * Lets the user enter the declarant and the responsible person and exports the yearly declaration
 * through TDirfExportacao. The constructor builds the controls and loads the user's settings, and
 * the first show fills them in. An export checks and stores the entries, queries the database and
 * builds the lines on worker threads, then asks for a path and writes the file. FExportando marks
 * the form as busy from the query to the last message; closing and a second export are refused
 * while it is set.
 */
#include "UFDirfAnual.h"

#include "Entidades.Klv.Contribuinte.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UDialogUtils.h"
#include "UFCadTomadores.h"
#include "UFuncoes.h"
#include "UStringUtils.h"
#include "uGlobalConfig.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// Only digits and backspace; everything else typed is dropped.
class TDirfSomenteDigitos : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key press, returning false lets the edit handle it: "7" passes,
    // "a" is dropped. Events other than key presses go to the base class.
    bool eventFilter(QObject *AObjeto, QEvent *AEvento) override
    {
        if (AEvento->type() != QEvent::KeyPress)
            return QObject::eventFilter(AObjeto, AEvento);
        auto *tecla = static_cast<QKeyEvent *>(AEvento);
        const QString texto = tecla->text();
        if (texto.isEmpty())
            return false; // navigation keys carry no character
        if (texto == QStringLiteral("\b") || tecla->key() == Qt::Key_Backspace)
            return false;
        return !(texto.size() == 1 && texto[0] >= QLatin1Char('0') && texto[0] <= QLatin1Char('9'));
    }
};

QLabel *dirfRotulo(const QString &ATexto, QWidget *APai)
{
    return new QLabel(ATexto, APai);
}

} // namespace

TFDirfAnual::TFDirfAnual(QWidget *AParent) : TFTarvikUIBase(AParent)
{
    setObjectName(QStringLiteral("FDirfAnual"));
    setWindowTitle(QStringLiteral("DIRF Anual"));
    auto *layout = new QVBoxLayout(this);

    auto *gerais = new QGroupBox(QStringLiteral("Informações Gerais"), this);
    auto *geraisLayout = new QFormLayout(gerais);
    ed_ano_referencia = new QComboBox(gerais);
    ed_ano_referencia->setObjectName(QStringLiteral("ed_ano_referencia"));
    // Counts down, so index 0, which FormShow selects, is the newest layout year. The bounds are
    // the ones TemLeiaute tests, so the list offers only years it accepts.
    for (int ano = TDirfExportacao::UltimoAno; ano >= TDirfExportacao::PrimeiroAno; --ano)
        ed_ano_referencia->addItem(QString::number(ano));
    ed_ano_referencia->setFixedWidth(90);
    geraisLayout->addRow(dirfRotulo(QStringLiteral("Ano Referência:"), gerais), ed_ano_referencia);
    layout->addWidget(gerais);

    auto *declarante = new QGroupBox(QStringLiteral("Identificação do Declarante"), this);
    auto *declaranteLayout = new QGridLayout(declarante);
    ed_tomador = new TButtonEdit(declarante);
    ed_tomador->setObjectName(QStringLiteral("ed_tomador"));
    ed_tomador->setMaxLength(7);
    // At most seven digits, so the later toInt has 9999999 as its largest value and cannot
    // overflow int32_t.
    ed_tomador->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), ed_tomador));
    ed_tomador->setFixedWidth(90);
    lb_tomador = new QLabel(declarante);
    lb_tomador->setObjectName(QStringLiteral("lb_tomador"));
    lb_cnpj = new QLabel(QStringLiteral("CNPJ...:"), declarante);
    lb_cnpj->setObjectName(QStringLiteral("lb_cnpj"));
    declaranteLayout->addWidget(dirfRotulo(QStringLiteral("Declarante:"), declarante), 0, 0);
    declaranteLayout->addWidget(ed_tomador, 0, 1);
    declaranteLayout->addWidget(lb_tomador, 0, 2);
    declaranteLayout->addWidget(lb_cnpj, 1, 1, 1, 2);
    declaranteLayout->setColumnStretch(2, 1);
    layout->addWidget(declarante);

    auto *responsavel = new QGroupBox(QStringLiteral("Responsável Pelo Preenchimento da Declaração"), this);
    auto *responsavelLayout = new QGridLayout(responsavel);
    ed_responsavel_cpf = new TMaskEdit(responsavel);
    ed_responsavel_cpf->setObjectName(QStringLiteral("ed_responsavel_cpf"));
    // The text keeps the dots and the dash; TDirfExportacao reduces it to digits before storing or
    // exporting it.
    ed_responsavel_cpf->SetEditMask(QStringLiteral("999.999.999-99;1;_"));
    ed_responsavel_cpf->setFixedWidth(120);
    ed_responsavel_nome = new QLineEdit(responsavel);
    ed_responsavel_nome->setObjectName(QStringLiteral("ed_responsavel_nome"));
    ed_responsavel_nome->setMaxLength(60);
    MaiusculasAoDigitar(ed_responsavel_nome);
    ed_responsavel_ddd = new QLineEdit(responsavel);
    ed_responsavel_ddd->setObjectName(QStringLiteral("ed_responsavel_ddd"));
    ed_responsavel_ddd->setMaxLength(2);
    ed_responsavel_ddd->setFixedWidth(40);
    ed_responsavel_telefone = new QLineEdit(responsavel);
    ed_responsavel_telefone->setObjectName(QStringLiteral("ed_responsavel_telefone"));
    ed_responsavel_telefone->setMaxLength(9);
    ed_responsavel_telefone->setFixedWidth(100);
    // One filter serves both edits. The form owns it, so it lives as long as they do.
    auto *digitos = new TDirfSomenteDigitos(this);
    ed_responsavel_ddd->installEventFilter(digitos);
    ed_responsavel_telefone->installEventFilter(digitos);
    responsavelLayout->addWidget(dirfRotulo(QStringLiteral("CPF:"), responsavel), 0, 0);
    responsavelLayout->addWidget(ed_responsavel_cpf, 0, 1);
    responsavelLayout->addWidget(dirfRotulo(QStringLiteral("Nome:"), responsavel), 1, 0);
    responsavelLayout->addWidget(ed_responsavel_nome, 1, 1, 1, 4);
    responsavelLayout->addWidget(dirfRotulo(QStringLiteral("DDD:"), responsavel), 2, 0);
    responsavelLayout->addWidget(ed_responsavel_ddd, 2, 1);
    responsavelLayout->addWidget(dirfRotulo(QStringLiteral("Telefone:"), responsavel), 2, 2);
    responsavelLayout->addWidget(ed_responsavel_telefone, 2, 3);
    responsavelLayout->setColumnStretch(4, 1);
    layout->addWidget(responsavel);

    auto *filtros = new QGroupBox(QStringLiteral("Filtros"), this);
    auto *filtrosLayout = new QVBoxLayout(filtros);
    rb_informar_todos = new QRadioButton(QStringLiteral("Informar todos os contribuintes"), filtros);
    rb_informar_todos->setObjectName(QStringLiteral("rb_informar_todos"));
    rb_informar_somente_com_imposto_retido =
        new QRadioButton(QStringLiteral("Informar somente contribuintes com imposto de renda retido na fonte"), filtros);
    rb_informar_somente_com_imposto_retido->setObjectName(QStringLiteral("rb_informar_somente_com_imposto_retido"));
    // The two buttons share a parent, so Qt makes them exclusive and reading this one alone is
    // enough to know the choice.
    rb_informar_somente_com_imposto_retido->setChecked(true);
    filtrosLayout->addWidget(rb_informar_todos);
    filtrosLayout->addWidget(rb_informar_somente_com_imposto_retido);
    layout->addWidget(filtros);

    panel_progresso = new QWidget(this);
    panel_progresso->setObjectName(QStringLiteral("panel_progresso"));
    auto *progressoLayout = new QHBoxLayout(panel_progresso);
    progressoLayout->addWidget(new QLabel(QStringLiteral("Processando..."), panel_progresso));
    ProgressBar1 = new QProgressBar(panel_progresso);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    progressoLayout->addWidget(ProgressBar1, 1);
    // Hidden until GerarDirf has a row count to show; the query before it runs without a progress
    // display.
    panel_progresso->hide();
    layout->addWidget(panel_progresso);

    layout->addStretch(1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    bt_exportar = new QPushButton(QStringLiteral("Exportar arquivo"), this);
    bt_exportar->setObjectName(QStringLiteral("bt_exportar"));
    bt_fechar = new QPushButton(QStringLiteral("Fechar"), this);
    bt_fechar->setObjectName(QStringLiteral("bt_fechar"));
    botoes->addWidget(bt_exportar);
    botoes->addWidget(bt_fechar);
    layout->addLayout(botoes);
    connect(bt_exportar, &QPushButton::clicked, this, [this] { bt_exportarClick(); });
    connect(bt_fechar, &QPushButton::clicked, this, [this] { bt_fecharClick(); });

    // FormCreate: the logged user's settings.
    if (IUserPtr usuario = GlobalConfig().UsuarioLogado())
        FUsuario = usuario->getUsuario();
    // Carregar gives no null, so FormShow and SalvarConfiguracaoUsuario use FUsuarioConf without a
    // test. A database failure raises out of the constructor.
    FUsuarioConf = TUsuarioConfManager::Carregar(FUsuario);
}

TFDirfAnual::~TFDirfAnual() = default;

// Qt sends a show event each time the form becomes visible again. The flag limits FormShow to the
// first one; otherwise hiding and showing the form would overwrite what the user typed and
// register the declarant field again.
void TFDirfAnual::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBase::showEvent(AEvent);
    if (!FMostrado) {
        FMostrado = true;
        FormShow();
    }
}

void TFDirfAnual::FormShow()
{
    ed_ano_referencia->setCurrentIndex(0);
    ed_responsavel_cpf->setText(FUsuarioConf->Dirf.ResponsavelCPF);
    ed_responsavel_nome->setText(FUsuarioConf->Dirf.ResponsavelNome);
    ed_responsavel_ddd->setText(FUsuarioConf->Dirf.ResponsavelDDD);
    ed_responsavel_telefone->setText(FUsuarioConf->Dirf.ResponsavelTelefone);
    // The condition limits the search to public bodies, the same restriction SqlConsulta places on
    // the declarant.
    TButtonEditManager::GetInstance()->RegistrarButtonEdit<TTomador, TFCadTomadores>(
        ed_tomador, lb_tomador, true, ModoPadraoBusca, QStringLiteral("Escolha o Tomador do Serviço"),
        QStringLiteral("Tomador não encontrado!"), QString(), QStringLiteral("nome"),
        TSqlCondition(QStringLiteral("(orgao_publico = 'S')")),
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            // Cleared first, because Entradas takes the CNPJ from this label: after a failed
            // search the previous declarant's number must not stay and end up in the next file.
            lb_cnpj->clear();
            if (AEncontrou)
                if (auto tomador = std::dynamic_pointer_cast<TTomador>(AObjeto))
                    lb_cnpj->setText(TFormatador::CNPJ(tomador->CpfCnpj));
        });
}

void TFDirfAnual::closeEvent(QCloseEvent *AEvent)
{
    // The wait loop in ForaDaTela holds back user input but still handles other events, so a close
    // request can arrive during an export. Accepting it could destroy the widgets that the running
    // export still uses.
    if (FExportando) {
        AEvent->ignore();
        return;
    }
    TFTarvikUIBase::closeEvent(AEvent);
}

void TFDirfAnual::bt_fecharClick()
{
    if (FExportando)
        return;
    // Inside an MDI area the frame has to be closed, not just its content. The sub-window asks the
    // form to close in turn, so closeEvent still has its say.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// Copies all values at once on the interface thread. The worker threads then use this copy and do
// not read the controls, and the checks, the settings and the export see the same entries.
TDirfEntradas TFDirfAnual::Entradas() const
{
    TDirfEntradas entradas;
    entradas.AnoReferencia = ed_ano_referencia->currentText().toInt();
    entradas.Tomador = ed_tomador->text();
    // Name and CNPJ come from the labels filled by the declarant search, not from fields the user
    // types in.
    entradas.CnpjDeclarante = lb_cnpj->text();
    entradas.NomeDeclarante = lb_tomador->text();
    entradas.ResponsavelCpf = ed_responsavel_cpf->text();
    entradas.ResponsavelNome = ed_responsavel_nome->text();
    entradas.ResponsavelDdd = ed_responsavel_ddd->text();
    entradas.ResponsavelTelefone = ed_responsavel_telefone->text();
    entradas.SomenteComImpostoRetido = rb_informar_somente_com_imposto_retido->isChecked();
    return entradas;
}

void TFDirfAnual::SalvarConfiguracaoUsuario(const TDirfEntradas &AEntradas)
{
    TDirfExportacao::SalvarConfiguracao(FUsuario, *FUsuarioConf, AEntradas);
}

// Runs ATrabalho on a worker thread and returns only when it has ended, while a local event loop
// keeps the window painting. Since the caller waits, the work may capture the caller's local
// variables by reference and the caller may read the results afterwards.
void TFDirfAnual::ForaDaTela(const std::function<void()> &ATrabalho)
{
    std::exception_ptr falha;
    QThread *thread = QThread::create([&] {
        try {
            ATrabalho();
        } catch (...) {
            // An exception leaving the thread function would end the program, so it is kept here
            // and raised again on the calling thread.
            falha = std::current_exception();
        }
    });
    QEventLoop espera;
    // Connected before the start so that the signal cannot be missed. The loop lives on this
    // thread, so the quit is queued; work that ends before exec still ends the loop.
    connect(thread, &QThread::finished, &espera, &QEventLoop::quit);
    thread->start();
    // Clicks and keys are held back during the wait; painting, timers and queued calls go on,
    // which the progress bar needs.
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    // The finished signal comes shortly before the thread has really ended. Deleting a QThread
    // that still runs would crash, so wait comes before delete.
    thread->wait();
    delete thread;
    if (falha)
        std::rethrow_exception(falha);
}

void TFDirfAnual::bt_exportarClick()
{
    if (FExportando)
        return;
    // One snapshot serves the whole export, from the check to the file.
    const TDirfEntradas entradas = Entradas();
    if (const auto falha = TDirfExportacao::Verificar(entradas)) {
        Tarvik::UserInteraction().ShowMessage(TipoDeCaixa(falha->Tipo), falha->Mensagem);
        // Puts the cursor in the field that failed, so the user can correct it at once.
        switch (falha->Campo) {
        case TDirfCampo::Tomador: ed_tomador->setFocus(); break;
        case TDirfCampo::Cpf: ed_responsavel_cpf->setFocus(); break;
        case TDirfCampo::Nome: ed_responsavel_nome->setFocus(); break;
        case TDirfCampo::Ddd: ed_responsavel_ddd->setFocus(); break;
        case TDirfCampo::Telefone: ed_responsavel_telefone->setFocus(); break;
        }
        return;
    }
    // Stored before the permission check: the entries are kept even when the export is refused.
    SalvarConfiguracaoUsuario(entradas);
    // Comes before the form is locked, so an exception raised here leaves the buttons enabled and
    // FExportando false.
    GlobalConfig().AccessControl()->VerificarPermissao(QStringLiteral("LAN_DIRF_EXP"));

    FExportando = true;
    bt_exportar->setEnabled(false);
    bt_fechar->setEnabled(false);
    // Releases the form on every way out: no rows, a cancelled dialog, a write error or an
    // exception raised again by ForaDaTela. Without it FExportando would stay true and closeEvent
    // would refuse to close the form.
    const auto liberar = qScopeGuard([this] {
        panel_progresso->hide();
        bt_exportar->setEnabled(true);
        bt_fechar->setEnabled(true);
        FExportando = false;
    });
    std::vector<TDirfLancamento> lancamentos;
    const int32_t idTomador = entradas.Tomador.toInt();
    ForaDaTela([&] {
        // The declaration of one year reports the invoices of the year before: reference year 2025
        // queries 2024.
        lancamentos = TDirfExportacao::Consultar(GlobalConfig().DBConnection(), idTomador, entradas.AnoReferencia - 1,
                                                 entradas.SomenteComImpostoRetido);
    });
    // Ends before the dialog, so no file is proposed when the query finds nothing.
    if (lancamentos.empty()) {
        Tarvik::UserInteraction().ShowMessage(
            mtInformation, QStringLiteral("Não há lançamentos para o ano referência selecionado!"));
        return;
    }
    if (TDirfExportacao::TemLeiaute(entradas.AnoReferencia))
        GerarDirf(entradas, lancamentos);
}

// Expects at least one row, which the caller has checked: with a maximum of 0 the bar would show a
// busy indicator instead of progress.
void TFDirfAnual::GerarDirf(const TDirfEntradas &AEntradas, const std::vector<TDirfLancamento> &ALancamentos)
{
    ProgressBar1->setMaximum(int(ALancamentos.size()));
    ProgressBar1->setValue(0);
    panel_progresso->show();
    QStringList linhas;
    // A failure of the build reaches the exception handler; the tree is gone by then.
    ForaDaTela([&] {
        linhas = TDirfExportacao::GerarLinhas(AEntradas, ALancamentos, [this](int AFeitas) {
            // The callback runs on the worker thread, but widgets may only be touched on the
            // interface thread. The call is therefore queued to the bar and handled by the loop in
            // ForaDaTela. The count is captured by value because the worker goes on meanwhile;
            // three rows queue 1, 2 and 3, the last being the maximum.
            QMetaObject::invokeMethod(ProgressBar1, [barra = ProgressBar1, AFeitas] { barra->setValue(AFeitas); },
                                      Qt::QueuedConnection);
        });
    });
    panel_progresso->hide();

    const QString pasta = TDirfExportacao::PastaProposta();
    TFileDialogRequest pedido;
    pedido.FileName = pasta + QLatin1Char('/') +
                      TDirfExportacao::NomeProposto(AEntradas.AnoReferencia, TFuncoes::getDataHoraCliente());
    pedido.ConfirmOverwrite = false;
    const QString caminho = UserInteraction().SaveFileName(pedido);
    // An empty path ends the export without a message. The lines are dropped, so another attempt
    // starts again from the query.
    if (caminho.isEmpty())
        return;
    // A failed write is reported here and the success message is skipped; the entries stay in the
    // form for another attempt.
    try {
        TDirfExportacao::GravarArquivo(caminho, linhas);
    } catch (const Exception &E) {
        Tarvik::UserInteraction().ShowMessage(mtError, QStringLiteral("Erro ao salvar arquivo!\r") + E.Message());
        return;
    }
    Tarvik::UserInteraction().ShowMessage(
        mtInformation, QStringLiteral("Arquivo gerado com sucesso!\rCaminho: ") + caminho);
}
