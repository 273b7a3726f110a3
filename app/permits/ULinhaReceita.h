#pragma once
// One revenue line of a document that charges taxes or fees (business permit, occupancy permit,
// ITBI), the arithmetic that gives its base, value and the two texts shown beside them, and the
// table of such lines that each document's calculation builds on. The forms render the lines;
// nothing here touches a widget or the database.

#include "Tarvik.Utils.Money.h"
#include "UMensagemUsuario.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TReceita;
struct TLinhasReceitaDocumento;

struct TLinhaReceita {
    int32_t Ordem = 0;
    int32_t IdReceita = 0;
    QString CodigoReceita;
    QString Descricao;
    // "TLL" or "TAXA" for the lines the document adds by itself; empty for a line the user typed.
    QString TipoImposto;
    // "I" percentage of the base, "V" fixed value, "U" number of UFM.
    QString TipoValor;
    double Referencia = 0;
    double BaseCalculo = 0;
    double Valor = 0;
    QString BaseCalculoDescricao;
    QString ReferenciaDescricao;

    bool Automatica() const { return !TipoImposto.isEmpty(); }
};

// How the base and reference texts are written: with the currency sign (a line just computed
// from its revenue) or plain (a line recomputed or read back from the record).
enum class TDescricaoLinha { ComMoeda, Simples };

class TCalculoLinhaReceita {
public:
    static constexpr const char *SemValor = "------";

    // The base after the revenue's ceiling: capped when PossuiTeto is "S" and a ceiling is set
    // (a revenue marked with a ceiling but without its amount caps nothing).
    static double BaseComTeto(const TReceita &AReceita, double ABase);

    // Base, value and texts of the line for its TipoValor and the reference given: "I" takes
    // ABase (capped by the revenue's ceiling when AAplicarTeto), "V" the reference itself, "U"
    // the reference times AValorUfm. Any other type leaves base, value and texts unchanged.
    // Base and value are cut to the cent here, where they are born.
    static void Calcular(TLinhaReceita &ALinha, double AReferencia, double ABase, double AValorUfm,
                         const TReceita *AReceitaTeto, TDescricaoLinha ADescricao);

    // The texts of a line whose numbers are already set.
    static void Descrever(TLinhaReceita &ALinha, TDescricaoLinha ADescricao);
};

// The five revenue slots of a document record (Rec1Id .. Rec5Valor) and the lines they hold.
class TSlotsReceita {
public:
    static constexpr int Quantidade = 5;

    // Writes the lines into slots 1.. in order, after emptying all five, and answers their total:
    // the sum of the values as stored (they were cut to the cent when calculated). More lines than
    // slots is a caller's fault (std::length_error).
    static double Gravar(TLinhasReceitaDocumento &ARegistro, const std::vector<TLinhaReceita> &ALinhas);
    // The lines of the filled slots whose revenue still exists (AReceita answers null for one that
    // does not), texts written plain; nothing is recomputed.
    static std::vector<TLinhaReceita> Ler(const TLinhasReceitaDocumento &ARegistro,
                                          const std::function<std::shared_ptr<TReceita>(int32_t)> &AReceita);
};

// A refusal of a line typed in the line editor, with the editor it is about (the form puts the
// focus there once its box is closed).
class ERecusaImposto : public ERecusa {
public:
    enum class TCampo { TipoValor, Natureza, ValorTransacao };
    ERecusaImposto(TTipoMensagem ATipo, TCampo ACampo, const QString &ATexto) : ERecusa(ATipo, ATexto), FCampo(ACampo) {}
    QString ClassName() const override { return QStringLiteral("ERecusaImposto"); }
    TCampo Campo() const { return FCampo; }

private:
    TCampo FCampo;
};

// The tax table of a document: at most one line per revenue, numbered in table order, at most
// five lines typed by the user, the document's own lines never removed by the user. The permit's
// and the ITBI's calculations derive from it and add their own lines. What it refuses it refuses
// with an ERecusa carrying the text the user reads.
class TTabelaImpostos {
public:
    static const QString MsgMaximoImpostos;
    static QString MsgNaoPodeRemover(const QString &ADescricao);

    const std::vector<TLinhaReceita> &Linhas() const { return FLinhas; }
    double Total() const;
    virtual ~TTabelaImpostos() = default;

    // Refuses a new line when five are held.
    void VerificarLimite() const;
    // Refuses to open a line in the line editor where the document says so; by default any line
    // may be edited.
    virtual void VerificarEdicao(int /*ALinha*/) const {}
    // Takes a user line out; a line the document added is refused. A row that is not there: nothing.
    void Remover(int ALinha);

protected:
    TTabelaImpostos() = default;
    TTabelaImpostos(const TTabelaImpostos &) = default;
    TTabelaImpostos &operator=(const TTabelaImpostos &) = default;

    // The line of the revenue, -1 when the table has none.
    int localizar(int32_t AIdReceita) const;
    void renumerar();
    // The stored lines of the record's slots, as they were saved.
    void carregar(const TLinhasReceitaDocumento &ARegistro,
                  const std::function<std::shared_ptr<TReceita>(int32_t)> &AReceita);
    // The lines into the record's slots and their total; more than five lines are refused, the
    // record left as it was.
    double gravar(TLinhasReceitaDocumento &ARegistro) const;

    std::vector<TLinhaReceita> FLinhas;
};
