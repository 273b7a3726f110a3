#pragma once
// "Alterar Vencimento de DAM": collects a new due date with the late fine, a percentage fine and
// the interest accrued until then. It changes nothing itself: on the OK result its opener passes
// the outputs to TDamService::AlterarVencimentoGerandoNovoDAM, which makes the new DAM with the
// same total the dialog showed. TAlterarVencimentoDamLogica holds the rules.

#include "UDialogosDam.h"

// What its opener says once the new DAM is written.
inline constexpr char16_t VencimentoAlteradoMsg[] = u"Data de vencimento alterada com sucesso!";

struct TValoresVencimento {
    double Multa = 0;
    double Juros = 0;
    bool MultaPorcentagem = false;
    double ValorAPagar = 0;
};

class TAlterarVencimentoDamLogica {
public:
    TAlterarVencimentoDamLogica(Tarvik::IDBConnectionPtr AConexao, const QDate &ADataVencimento, double AValorParcela);

    // The amounts on a new due date (null: none): the fine recomputed unless the user typed one
    // (AMultaDigitada), the total with the percentage fine on top.
    TValoresVencimento AtualizarValores(const QDate &ANovoVencimento, double AMulta, bool AMultaDigitada,
                                        double AMultaAplicada, double AJuros) const;
    // "SELIC" needs a new due date after the current one.
    bool SelicPermitida(const QDate &ANovoVencimento) const;
    TResultadoSelic JurosSelic(const QDate &ANovoVencimento) const;
    // The checks of "Alterar Vencimento" before its question: the first message, or empty.
    QString Validar(const QDate &ANovoVencimento) const;

    const TParametrosMulta &Parametros() const { return FParametros; }

private:
    Tarvik::IDBConnectionPtr FConexao;
    QDate FDataVencimento;
    double FValorParcela;
    TParametrosMulta FParametros;
};

class TFAlterarVencimentoDAM : public TFDialogoDam {
    Q_OBJECT
public:
    explicit TFAlterarVencimentoDAM(QWidget *AParent = nullptr);
    ~TFAlterarVencimentoDAM() override;

    // Inputs, set by the opener before the dialog shows.
    QDate DataVencimento;
    double ValorParcela = 0;
    // The connection the dialog reads on (default: the calling thread's).
    Tarvik::IDBConnectionPtr Conexao;
    // Outputs, on the OK result.
    QDate NovoVencimento;
    double Multa = 0;
    double Juros = 0;
    double multaAplicada = 0;
    bool multaPorcentagem = false;

    Tarvik::TDateEdit *ed_novo_vencimento;
    Tarvik::TCurrencyEdit *ed_multa_aplicada;
    QLabel *lb_valor_a_pagar;
    QPushButton *btAlterarVencimento;

    void btSelicClick() override;
    void btAlterarVencimentoClick();

protected:
    void Carregar() override;
    void Recalcular() override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    std::unique_ptr<TAlterarVencimentoDamLogica> FLogica;
    bool FMultaDigitada = false;
};
