#pragma once
// "Baixar DAM": records by hand that a DAM was paid outside the bank return files, with the late
// fine and the SELIC interest the payment date calls for. TBaixarDamLogica holds the rules (which
// charges apply, the amount to pay, the checks and the write); TFBaixarDAM binds its editors to
// them. The amount paid is the "Valor a Pagar" shown: the DAM's total plus fine and interest, less
// discounts.

#include "Entidades.Klv.h"
#include "UDialogosDam.h"

#include "Tarvik.Persistence.DAO.h"

#include <memory>

struct TValoresBaixa {
    bool MultaHabilitada = false;
    bool JurosHabilitado = false;
    double Multa = 0;
    double Juros = 0;
    double ValorAPagar = 0;
};

class TBaixarDamLogica {
public:
    // Loads the DAM through a data-access object of its own; raises when there is no such DAM.
    TBaixarDamLogica(Tarvik::IDBConnectionPtr AConexao, int32_t AIdDam);
    ~TBaixarDamLogica();

    const TDam &Dam() const { return *FDam; }
    const TParametrosMulta &Parametros() const { return FParametros; }

    // Which charges apply on a payment date (a null date: none) and the amount to pay: the fine
    // is recomputed whenever it applies; a charge that does not apply is 0.
    TValoresBaixa AtualizarValores(const QDate &APagamento, double AJuros, double ADescontos) const;
    // "SELIC" needs a payment date after the issue date with interest allowed.
    bool SelicPermitida(const QDate &APagamento, bool AJurosHabilitado) const;
    TResultadoSelic JurosSelic(const QDate &APagamento) const;
    // The checks of "Dar Baixa" before its question: the message of the first that fails, or
    // empty.
    QString Validar(const QDate &APagamento) const;
    // Pays the DAM off ("M") in one transaction, through the guarded payment write; a DAM that is
    // no longer launched is refused and nothing is written.
    void DarBaixa(const QDate &APagamento, double AMulta, double AJuros, double ADescontos);

private:
    Tarvik::IDBConnectionPtr FConexao;
    std::shared_ptr<Tarvik::TGenericDAO<TDam>> FDAO;
    std::shared_ptr<TDam> FDam;
    TParametrosMulta FParametros;
};

class TFBaixarDAM : public TFDialogoDam {
    Q_OBJECT
public:
    explicit TFBaixarDAM(QWidget *AParent = nullptr);
    ~TFBaixarDAM() override;

    // Set by the opener before the dialog shows.
    int32_t id_dam = 0;
    // The connection the dialog works on (default: the calling thread's).
    Tarvik::IDBConnectionPtr Conexao;

    Tarvik::TDateEdit *ed_data_pagamento;
    Tarvik::TCurrencyEdit *ed_descontos;
    QLabel *lb_valor_pago;
    QPushButton *btDarBaixa;

    void btSelicClick() override;
    void btDarBaixaClick();

protected:
    void Carregar() override;
    void Recalcular() override;

private:
    std::unique_ptr<TBaixarDamLogica> FLogica;
};
