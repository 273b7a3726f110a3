#pragma once
// The progress dialogs of the IPTU runs, "Processamento de IPTU" (TFIPTUProcessarLancamento) and
// "Emissão de IPTU" (TFIPTUEmitirLancamentos), over one base: the batch's header, the counters,
// the bar, the memo of events, the auto-close box and one button that cancels the run while it
// goes on and closes the dialog afterwards (Esc presses it).
//
// The run starts on its own thread when the dialog shows; its events come queued to this thread
// (NaThreadDe), never waited for, so closing the program never hangs on a receiver. The dialog
// owns the run: destroying it mid-run interrupts the run after its current launch and waits.
// The run is going on from its start until event 1 or 2; the dialog cannot close meanwhile.
// Decided here: a cancel pressed before event 0 is remembered (the thread's interruption flag)
// and stops the run after its first launch; a run that fails before event 0 shows its message
// and turns the button to "OK"; the loading line of the run before event 0 stays out of the
// memo, which opens with the start lines.

#include "UProcessadorIPTU.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TFIPTUProgresso : public QDialog {
    Q_OBJECT
public:
    ~TFIPTUProgresso() override;

    int32_t id_lote = 0;
    int32_t id_lancamento = 0; // 0: the whole batch

    QLabel *lb_lote, *lb_exercicio, *lb_faixa1, *lb_faixa2, *lb_total_imoveis, *lb_imovel_atual, *lb_qtd_contados,
        *lb_qtd_erros;
    QProgressBar *pbProgresso;
    QPlainTextEdit *mmLog;
    QCheckBox *ck_fechar_automaticamente;
    QPushButton *bt_ok_cancelar;

    // One event of the run, on this thread.
    void NotificarProcessamento(TProcessadorTipoMensagem tipo, int32_t lancamento_atual, const QString &mensagem,
                                const TIptuLancamento *lancamento, int32_t total_lancamentos);
    bool Processando() const { return FProcessando; }
    int32_t QtdErros() const { return FQtdErros; }
    // The button: cancels the run while it goes on, closes the dialog afterwards.
    void bt_ok_cancelarClick();
    // Esc and the close box: refused while the run goes on / asks before leaving without a batch.
    void reject() override;

protected:
    TFIPTUProgresso(const QString &ACaption, const QString &ANomeForm, const QString &ARotuloContados,
                    const QString &ANomeContados, const QString &ATextoFechar, QWidget *AParent);
    // The run of the dialog, not started.
    virtual std::unique_ptr<TExecucaoLoteIPTU> CriarExecucao() = 0;
    // Event 4: the counter of the dialog, and its memo line if any.
    virtual void LancamentoConcluido(const TIptuLancamento *lancamento) = 0;
    void Contar(QLabel *ALabel, int32_t &AContador);

    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    void CarregarDadosLote();
    void IniciarProcessamento();
    void Fim(const QString &ALinha);
    void Linha(const QString &ATexto);

    std::unique_ptr<TExecucaoLoteIPTU> FProcesso;
    int32_t FQtdErros = 0;
    bool FProcessando = false;
    bool FIniciado = false;  // event 0 came
    bool FMostrado = false;
};

class TFIPTUProcessarLancamento : public TFIPTUProgresso {
    Q_OBJECT
public:
    explicit TFIPTUProcessarLancamento(QWidget *AParent = nullptr);
    QLabel *lb_qtd_validados;
    int32_t QtdValidados() const { return FQtdValidados; }

protected:
    std::unique_ptr<TExecucaoLoteIPTU> CriarExecucao() override;
    void LancamentoConcluido(const TIptuLancamento *lancamento) override;

private:
    int32_t FQtdValidados = 0;
};

class TFIPTUEmitirLancamentos : public TFIPTUProgresso {
    Q_OBJECT
public:
    // The emission run lives with the DAMs (app/collection), which registers how to create it.
    using TCriadorEmissor = std::function<std::unique_ptr<TExecucaoLoteIPTU>(int32_t id_lote, int32_t id_lancamento)>;
    static void DefinirCriadorEmissor(TCriadorEmissor ACriador);

    explicit TFIPTUEmitirLancamentos(QWidget *AParent = nullptr);
    QLabel *lb_qtd_emitidos;
    int32_t QtdEmitidos() const { return FQtdEmitidos; }

protected:
    std::unique_ptr<TExecucaoLoteIPTU> CriarExecucao() override;
    void LancamentoConcluido(const TIptuLancamento *lancamento) override;

private:
    int32_t FQtdEmitidos = 0;
};
