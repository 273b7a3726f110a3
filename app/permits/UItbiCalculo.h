#pragma once
// The tax lines of an ITBI without widgets: the line of the parameters' ITBI revenue that the
// form adds and recomputes itself, the lines the user types, their recalculation after a change
// of value, date or nature, and their passage to and from the record's five slots. The arithmetic
// of each line is the shared TCalculoLinhaReceita; the revenue, the parameters and the UFM value
// are read through IAlvaraConsultas.

#include "UAlvaraCalculo.h"
#include "ULinhaReceita.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

struct TItbi;

class TItbiCalculo : public TTabelaImpostos {
public:
    static const QString TipoImpostoItbi; // "ITBI": the line the form adds
    static const QString MsgInformeNatureza;
    static const QString MsgInformeValor;

    explicit TItbiCalculo(std::shared_ptr<IAlvaraConsultas> AConsultas);

    // What the form holds when a calculation runs.
    double ValorTransacao = 0;
    bool ValorInformado = false;    // the value editor holds something
    bool NaturezaInformada = false; // the nature editor holds something
    double Fracao = 100;            // the nature's fraction of the value, in percent
    QDate DataTransacao;
    QString Status;                 // the record's status; only "L" is recalculated ...
    bool Inserindo = false;         // ... or a record being inserted

    bool Recalculavel() const { return Inserindo || Status == QLatin1String("L"); }
    // Transaction value times the nature's fraction, without any ceiling.
    // A calculated amount: cut to the cent, as the lines' values are.
    double BaseCalculo() const { return Tarvik::TMoney::Truncate(ValorTransacao * Fracao / 100.0); }

    // The line of the parameters' ITBI revenue: updated in place, or a new one first. False when
    // the parameters name no ITBI revenue (or it no longer exists); nothing changes then.
    bool CalcularImpostoITBI();
    // The line typed in the line editor. A percentage line asked without nature or value is refused
    // (an ERecusaImposto naming the editor that is missing); nothing changes then.
    void CalcularImposto(int32_t AIdReceita, const QString &ATipoValor, double AValor);
    // Base and value of every percentage line from BaseCalculo(), without ceiling.
    void RecalcularImpostos();
    // After a change of value, date or nature.
    void AtualizarCalculo();

    // The stored lines of the record, as they were saved (nothing recomputed).
    void CarregarImpostos(const TItbi &AItbi);
    // The lines into the five slots, ValorTotalReceitas and BaseCalculo of the record, money with
    // two decimals. More than five lines are refused with the five-line message, the record as it
    // was.
    void GravarImpostos(TItbi &AItbi) const;

private:
    double valorUfm(const QString &ATipoValor);

    std::shared_ptr<IAlvaraConsultas> FConsultas;
};
