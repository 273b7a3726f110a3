#pragma once
// What the occupancy permit form decides without widgets: the fee lines (the permit's own line
// "HABITE", the built area times its revenue's rate, and the processing fee "TAXA" that the
// parameters may charge), the lines the user types, their passage to and from the record's five
// slots, the checks before a save and the copy of a permit into a new one.

#include "UAlvaraCalculo.h"
#include "ULinhaReceita.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

struct THabite;

class THabiteCalculo : public TTabelaImpostos {
public:
    static const QString TipoHabite; // "HABITE"
    static const QString TipoTaxa;   // "TAXA"
    static const QString MsgFaltaReceitaHabite;
    static const QString MsgVencimentoAntesEmissao;
    static const QString MsgImpostoNaoSalvo;
    static QString MsgTipoIndice(const QString &ADescricao);
    static QString MsgNaoPodeAlterar(const QString &ATipoImposto);

    // The revenue codes, the parameters (re-read at each use) and the UFM value of a date.
    explicit THabiteCalculo(std::shared_ptr<IAlvaraConsultas> AConsultas);

    // What the form holds when a calculation runs.
    double Area = 0;
    QDate DataEmissao;
    QString Status;         // the record's status; only "L" is recalculated ...
    bool Inserindo = false; // ... or a record being inserted

    bool Recalculavel() const { return Inserindo || Status == QLatin1String("L"); }

    // The permit's line from the parameters' HABITE revenue and the area: V area × rate, U area ×
    // rate × UFM of the issue date. Nothing without that revenue, with an area of 0 or less, or
    // for a revenue of type I. An existing line is updated in place, a new one goes in at
    // ACursor (the grid's current row).
    void CalcularHabite(int ACursor = 0);
    // The processing-fee line, a new one last, when the parameters charge it: V the rate, U the
    // rate × UFM of the issue date.
    void CalcularTaxa();
    // Both lines as the parameters' calculation mode asks, for a new or a launched permit only.
    void Recalcular(int ACursor = 0);

    // The line typed in the line editor. Refused for an automatic line of that revenue (an
    // ERecusa) and for the type I (an ERecusaImposto about the type); nothing changes then. A
    // revenue deleted since the editor found it adds nothing.
    void AdicionarImposto(int32_t AIdReceita, const QString &ATipoValor, double AValor);

    // The checks before a save, in order; the first failure (the message was not shown).
    enum class TCampoFalha { Vencimento, LinhaEmEdicao, Impostos };
    struct TFalha {
        TCampoFalha Campo;
        QString Mensagem;
    };
    std::optional<TFalha> Validar(const QDate &AVencimento, bool AEditandoLinha);

    void CarregarImpostos(const THabite &AHabite);
    // The lines into the five slots (all six properties of every slot cleared first) and their
    // total into ValorTotalReceitas; BaseCalculo 0. More than five lines (the automatic ones come
    // without the limit) are refused with the five-line message and leave the record as it was.
    void GravarImpostos(THabite &AHabite);

    // A new permit from AOrigem: dates on AHoje, the work, its address, technician and texts
    // copied; neither the taxpayer nor any line.
    static void CopiarParaDuplicata(const THabite &AOrigem, THabite &ADestino, const QDate &AHoje);

private:
    std::shared_ptr<TReceita> receitaAutomatica(const std::optional<int32_t> &AId);
    TLinhaReceita &linhaDaReceita(const TReceita &AReceita, const QString &ATipo, int APosicaoNova);

    std::shared_ptr<IAlvaraConsultas> FConsultas;
};
