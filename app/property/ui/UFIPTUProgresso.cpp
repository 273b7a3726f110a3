/*
 * Shows and controls one IPTU run, either calculation or emission, over a batch or a single
 * launch. The first show reads the batch's header, asks the derived class for the run through
 * CriarExecucao and starts its thread. Events then reach NotificarProcessamento on the dialog's
 * thread, which moves the bar, writes the memo and updates the counters. FProcessando decides what
 * the button, Esc and the close box may do, and Fim clears it when the run ends. The derived
 * dialogs add their run, their counter and what they log for a finished launch.
 */
#include "UFIPTUProgresso.h"

#include "DataService.Interfaces.Imovel.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Format.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

const QString Separador = QStringLiteral("============================="); // 29 signs

// The formatter takes a double, which holds the 32-bit counts passed here exactly.
QString Inteiro(int64_t AValor) { return FormatFloat(QStringLiteral("#,0"), double(AValor)); }

// A static inside the function is built on first use, so a creator can be registered even during
// the start-up of another unit. It stays empty until DefinirCriadorEmissor fills it.
TFIPTUEmitirLancamentos::TCriadorEmissor &criadorEmissor()
{
    static TFIPTUEmitirLancamentos::TCriadorEmissor criador;
    return criador;
}

} // namespace

TFIPTUProgresso::TFIPTUProgresso(const QString &ACaption, const QString &ANomeForm, const QString &ARotuloContados,
                                 const QString &ANomeContados, const QString &ATextoFechar, QWidget *AParent)
    : QDialog(AParent)
{
    setObjectName(ANomeForm);
    setWindowTitle(ACaption);
    setModal(true);
    resize(620, 520);

    auto *cabecalho = new QFormLayout;
    // Adds one row to the header and returns its bold value label, empty until CarregarDadosLote
    // or an event writes to it.
    const auto rotulo = [this, cabecalho](const QString &ANome, const QString &ATexto) {
        auto *valor = new QLabel(this);
        valor->setObjectName(ANome);
        QFont negrito = valor->font();
        negrito.setBold(true);
        valor->setFont(negrito);
        cabecalho->addRow(ATexto, valor);
        return valor;
    };
    lb_lote = rotulo(QStringLiteral("lb_lote"), QStringLiteral("Lote:"));
    lb_exercicio = rotulo(QStringLiteral("lb_exercicio"), QStringLiteral("Exercício:"));
    lb_faixa1 = rotulo(QStringLiteral("lb_faixa1"), QStringLiteral("Localização Inicial:"));
    lb_faixa2 = rotulo(QStringLiteral("lb_faixa2"), QStringLiteral("Localização Final:"));
    lb_total_imoveis = rotulo(QStringLiteral("lb_total_imoveis"), QStringLiteral("Total de Imóveis:"));
    lb_imovel_atual = rotulo(QStringLiteral("lb_imovel_atual"), QStringLiteral("Processando:"));
    // This counter takes its caption and object name from the derived dialog, which keeps a second
    // pointer to the same label.
    lb_qtd_contados = rotulo(ANomeContados, ARotuloContados);
    lb_qtd_erros = rotulo(QStringLiteral("lb_qtd_erros"), QStringLiteral("Erros:"));

    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    // A range of 0 to 0 makes Qt draw a busy bar, which suits the time before the run has told its
    // total.
    pbProgresso->setRange(0, 0);
    pbProgresso->setValue(0);
    pbProgresso->setTextVisible(true);

    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    mmLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::Monospace);
    mmLog->setFont(fixa);

    ck_fechar_automaticamente = new QCheckBox(ATextoFechar, this);
    ck_fechar_automaticamente->setObjectName(QStringLiteral("ck_fechar_automaticamente"));
    ck_fechar_automaticamente->setChecked(true);

    bt_ok_cancelar = new QPushButton(QStringLiteral("Cancelar processamento"), this);
    bt_ok_cancelar->setObjectName(QStringLiteral("bt_ok_cancelar"));
    bt_ok_cancelar->setAutoDefault(false);
    bt_ok_cancelar->setMinimumWidth(180);
    connect(bt_ok_cancelar, &QPushButton::clicked, this, [this] { bt_ok_cancelarClick(); });

    auto *rodape = new QHBoxLayout;
    rodape->addWidget(ck_fechar_automaticamente);
    rodape->addStretch();
    rodape->addWidget(bt_ok_cancelar);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(cabecalho);
    layout->addWidget(pbProgresso);
    layout->addWidget(mmLog, 1);
    layout->addLayout(rodape);
}

TFIPTUProgresso::~TFIPTUProgresso()
{
    // The run stops after its current launch; its events for this dialog are dropped.
    FProcesso.reset();
}

// The run starts here and not in the constructor because CriarExecucao is virtual, and because
// callers set id_lote and id_lancamento after construction. FMostrado keeps a second show event
// from starting another run.
void TFIPTUProgresso::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    try {
        CarregarDadosLote();
        IniciarProcessamento();
    } catch (const std::exception &erro) {
        // Nothing runs: the message in the memo and the button closes.
        NotificarProcessamento(TProcessadorTipoMensagem::pmErroParametro, 0, QString::fromUtf8(erro.what()), nullptr, 0);
        FProcesso.reset();
        // Fim also takes back FProcessando, which IniciarProcessamento sets before start();
        // otherwise a failed start would leave the dialog unable to close.
        Fim(QStringLiteral("Processamento Cancelado."));
    }
}

// The counters are zeroed before the row is tested, so they read "0" even for an unknown batch;
// the year and the range then stay blank. The total shown here is the number of properties in the
// range, and event 0 replaces it with the run's own total, which matters when id_lancamento picks
// a single launch.
void TFIPTUProgresso::CarregarDadosLote()
{
    const IQueryPtr q = TFireDacQuery::New(TFuncoes::Connection());
    q->SQL() << QStringLiteral("select data_exercicio, faixa_inicial_distrito, faixa_inicial_setor, faixa_inicial_quadra, "
                               "faixa_inicial_lote, faixa_inicial_unidade, faixa_final_distrito, faixa_final_setor, "
                               "faixa_final_quadra, faixa_final_lote, faixa_final_unidade from tb_iptu_lotes "
                               "where id_lote = :id");
    q->setParamValue(QStringLiteral("id"), id_lote);
    q->Open();
    lb_lote->setText(Inteiro(id_lote));
    lb_imovel_atual->setText(QStringLiteral("0"));
    lb_qtd_contados->setText(QStringLiteral("0"));
    lb_qtd_erros->setText(QStringLiteral("0"));
    if (q->getDataset().Eof())
        return;
    const TFields &f = q->Fields();
    lb_exercicio->setText(f.FieldByName(QStringLiteral("DATA_EXERCICIO")).Value().toDate().toString(QStringLiteral("dd/MM/yyyy")));
    // Filled in the order of the field names: p[0] to p[4] are the first location, p[5] to p[9]
    // the last. The values are copied before Close(), as f belongs to the open query.
    int32_t p[10];
    const char *campos[10] = {"FAIXA_INICIAL_DISTRITO", "FAIXA_INICIAL_SETOR", "FAIXA_INICIAL_QUADRA",
                              "FAIXA_INICIAL_LOTE",     "FAIXA_INICIAL_UNIDADE", "FAIXA_FINAL_DISTRITO",
                              "FAIXA_FINAL_SETOR",      "FAIXA_FINAL_QUADRA",    "FAIXA_FINAL_LOTE",
                              "FAIXA_FINAL_UNIDADE"};
    for (int i = 0; i < 10; ++i)
        p[i] = f.FieldByName(QString::fromLatin1(campos[i])).AsInteger();
    q->Close();
    const auto imoveis = GlobalContainer().Resolve<IImovelService>();
    lb_faixa1->setText(imoveis->LocalizacaoCartografica(p[0], p[1], p[2], p[3], p[4]));
    lb_faixa2->setText(imoveis->LocalizacaoCartografica(p[5], p[6], p[7], p[8], p[9]));
    lb_total_imoveis->setText(
        Inteiro(imoveis->qtdImoveisNaFaixa(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9])));
}

// The receiver is attached before start(), since the thread may report at once. FProcessando is
// also set first, so there is no moment in which the run exists and the dialog can be closed.
void TFIPTUProgresso::IniciarProcessamento()
{
    FProcesso = CriarExecucao();
    FProcesso->setNotifyProc(NaThreadDe(
        this, [this](TProcessadorTipoMensagem tipo, int32_t atual, const QString &msg, const TIptuLancamento *l,
                     int32_t total) { NotificarProcessamento(tipo, atual, msg, l, total); }));
    FProcessando = true;
    bt_ok_cancelar->setEnabled(true);
    FProcesso->start();
}

void TFIPTUProgresso::Linha(const QString &ATexto) { mmLog->appendPlainText(ATexto); }

// Common end of a finished, cancelled or failed run. It enables the button again, which a cancel
// had disabled, and with FProcessando false the next press closes the dialog.
void TFIPTUProgresso::Fim(const QString &ALinha)
{
    Linha(Separador);
    Linha(ALinha);
    bt_ok_cancelar->setText(QStringLiteral("OK"));
    bt_ok_cancelar->setEnabled(true);
    FProcessando = false;
}

// The counter comes by reference because each one is a private field of the class that owns it,
// while the label update is the same for all.
void TFIPTUProgresso::Contar(QLabel *ALabel, int32_t &AContador)
{
    ++AContador;
    ALabel->setText(Inteiro(AContador));
}

// Must run on the dialog's thread, as it touches widgets directly. Error events do not end the
// run: FProcessando changes only through Fim, on the finished and cancelled events.
void TFIPTUProgresso::NotificarProcessamento(TProcessadorTipoMensagem tipo, int32_t lancamento_atual,
                                             const QString &mensagem, const TIptuLancamento *lancamento,
                                             int32_t total_lancamentos)
{
    switch (tipo) {
    case TProcessadorTipoMensagem::pmProcessamentoIniciado:
        // From here on the launch lines are let into the memo.
        FIniciado = true;
        Linha(QStringLiteral("Processamento Iniciado."));
        Linha(Separador);
        lb_total_imoveis->setText(Inteiro(total_lancamentos));
        pbProgresso->setRange(0, total_lancamentos);
        pbProgresso->setValue(0);
        // If cancel was already pressed, the button is disabled and stays so; event 0 does not
        // offer the cancel again.
        if (bt_ok_cancelar->isEnabled())
            bt_ok_cancelar->setText(QStringLiteral("Cancelar processamento"));
        break;
    case TProcessadorTipoMensagem::pmProcessamentoFinalizado:
        Fim(QStringLiteral("Processamento Finalizado."));
        // Any error keeps the dialog open so the memo can be read: with the box checked, 0 errors
        // close it and 1 error leaves it waiting for "OK". Fim has to come first, because it marks
        // the run as over.
        if (ck_fechar_automaticamente->isChecked() && FQtdErros == 0)
            accept();
        break;
    case TProcessadorTipoMensagem::pmProcessamentoCancelado:
        // A cancelled run does not close by itself, whatever the box says.
        Fim(QStringLiteral("Processamento Cancelado."));
        break;
    case TProcessadorTipoMensagem::pmProcessandoLancamento:
        if (!FIniciado)
            break; // the loading line: the memo opens with the start lines
        lb_imovel_atual->setText(Inteiro(lancamento_atual));
        // The launch number is also the bar's position: launch 3 of 10 shows 30%.
        pbProgresso->setValue(lancamento_atual);
        Linha(mensagem);
        break;
    case TProcessadorTipoMensagem::pmValidado:
        LancamentoConcluido(lancamento);
        break;
    // Both kinds of error share one counter, so either of them prevents the automatic close.
    case TProcessadorTipoMensagem::pmErroParametro:
    case TProcessadorTipoMensagem::pmErroLancamento:
        Contar(lb_qtd_erros, FQtdErros);
        Linha(mensagem);
        break;
    }
}

void TFIPTUProgresso::bt_ok_cancelarClick()
{
    // Esc calls this method directly, past Qt's own check for disabled buttons, so the state is
    // tested here too.
    if (!bt_ok_cancelar->isEnabled())
        return;
    if (FProcessando) {
        // Disabled until Fim, so one run receives one cancel request. The dialog stays open
        // meanwhile, because the run is still finishing its current launch.
        bt_ok_cancelar->setEnabled(false);
        if (FProcesso) {
            FProcesso->Cancelar();
            // Also before the run set its flag: the run reads the request after its launch.
            FProcesso->requestInterruption();
        }
        return;
    }
    accept();
}

// Esc does what the button does and does not reach QDialog, which would call reject(). After the
// run it therefore closes the dialog as accepted.
void TFIPTUProgresso::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        bt_ok_cancelarClick();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

// Covers the ways of closing that do not pass through the button.
void TFIPTUProgresso::reject()
{
    if (FProcessando)
        return;
    QDialog::reject();
}

// The event must be ignored explicitly, or the window would close over a running thread.
void TFIPTUProgresso::closeEvent(QCloseEvent *AEvent)
{
    if (FProcessando) {
        AEvent->ignore();
        return;
    }
    QDialog::closeEvent(AEvent);
}

// ---- Calculation ----

TFIPTUProcessarLancamento::TFIPTUProcessarLancamento(QWidget *AParent)
    : TFIPTUProgresso(QStringLiteral("Processamento de IPTU"), QStringLiteral("FIPTUProcessarLancamento"),
                      QStringLiteral("Validados:"), QStringLiteral("lb_qtd_validados"),
                      QStringLiteral("Fechar automaticamente em processamento bem-sucedido "), AParent)
{
    // The same label under the name this dialog uses, not a second widget; writing to either
    // pointer changes the one row.
    lb_qtd_validados = lb_qtd_contados;
}

// Called on the first show, so the ids are read as the caller left them at that moment.
std::unique_ptr<TExecucaoLoteIPTU> TFIPTUProcessarLancamento::CriarExecucao()
{
    return std::make_unique<TProcessadorIPTU>(id_lote, id_lancamento);
}

// Counts the launch and logs its IPTU value with two decimals. A null launch or one without a
// value is logged as zero and still counts as validated.
void TFIPTUProcessarLancamento::LancamentoConcluido(const TIptuLancamento *lancamento)
{
    Contar(lb_qtd_validados, FQtdValidados);
    mmLog->appendPlainText(QStringLiteral("IPTU: ") +
                           FormatFloat(QStringLiteral("#,0.00"), lancamento ? lancamento->IptuValor.value_or(0) : 0.0));
}

// ---- Emission ----

void TFIPTUEmitirLancamentos::DefinirCriadorEmissor(TCriadorEmissor ACriador) { criadorEmissor() = std::move(ACriador); }

TFIPTUEmitirLancamentos::TFIPTUEmitirLancamentos(QWidget *AParent)
    : TFIPTUProgresso(QStringLiteral("Emissão de IPTU"), QStringLiteral("FIPTUEmitirLancamentos"),
                      QStringLiteral("Emitidos:"), QStringLiteral("lb_qtd_emitidos"),
                      QStringLiteral("Fechar automaticamente em emissão bem-sucedido "), AParent)
{
    lb_qtd_emitidos = lb_qtd_contados;
}

std::unique_ptr<TExecucaoLoteIPTU> TFIPTUEmitirLancamentos::CriarExecucao()
{
    // Tested before the call because an empty std::function throws std::bad_function_call, which
    // would tell the user nothing; the refusal carries a readable text.
    if (!criadorEmissor())
        ERecusa::Erro(QStringLiteral("Emissão de IPTU indisponível!"));
    return criadorEmissor()(id_lote, id_lancamento);
}

// The launch itself is not needed: emission just counts it and adds no memo line of its own.
void TFIPTUEmitirLancamentos::LancamentoConcluido(const TIptuLancamento *) { Contar(lb_qtd_emitidos, FQtdEmitidos); }
