#pragma once
// The charges of a late DAM that the payment-off and the due-date change share: the late fine
// (a daily percentage of the base up to a ceiling), the month test that allows interest, and the
// SELIC interest over the months between the due date and a later date. Amounts are taken to the
// cent, as the dialogs show them.

#include "Tarvik.Persistence.Interfaces.h"

#include <QDate>
#include <QString>

#include <optional>

struct TParametrosMulta {
    double MultaDiaria = 0; // percent per day late
    double MultaTeto = 0; // ceiling, percent of the base

    // From the municipality's parameters row (0 and 0 without one).
    static TParametrosMulta Carregar(const Tarvik::IDBConnectionPtr &AConexao);
};

// The SELIC interest of a period, or the message that its table lacks months.
struct TResultadoSelic {
    std::optional<double> Juros; // empty when the table is incomplete
    QString Mensagem; // "Tabela SELIC incompleta no período entre mm/yyyy e mm/yyyy!"
};

class TEncargosDam {
public:
    // base × days × MultaDiaria / 100, capped at base × MultaTeto / 100; days between the due
    // date and the later date (absolute).
    static double MultaAtraso(double ABase, const QDate &AVencimento, const QDate &ADataPosterior,
                              const TParametrosMulta &AParametros);
    // Interest is due only when the later date falls in a later calendar month than the due date.
    static bool PermiteJuros(const QDate &AVencimento, const QDate &ADataPosterior);
    // base × accumulated SELIC / 100 between the due date and the later date, unless the table
    // lacks a month of the period (SELIC_FALTA_MES); the message names APrimeiroMes and the
    // later date's month.
    static TResultadoSelic JurosSelic(const Tarvik::IDBConnectionPtr &AConexao, double ABase, const QDate &AVencimento,
                                      const QDate &ADataPosterior, const QDate &APrimeiroMes);
    // The amount with a percentage fine on top, as the due-date change stores it.
    static double ComMultaAplicada(double ADevido, double APercentual);
};
