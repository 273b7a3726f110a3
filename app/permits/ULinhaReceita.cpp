/*
 * Calculates and describes revenue lines, and maps a list of them to the five numbered slot groups
 * of a document record. Calcular sets the amounts from the line's value type and then calls
 * Descrever for the display texts, while reading stored lines calls Descrever alone.
 * TTabelaImpostos builds on both: it keeps the list, its numbering and its limit, and passes
 * through TSlotsReceita to load and save.
 */
#include "ULinhaReceita.h"

#include "Entidades.Klv.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"

#include <stdexcept>

using namespace Tarvik;

// The ceiling applies only when the revenue is flagged "S", has a ceiling value and that value is
// below the base. With a ceiling of 1000, a base of 1500 becomes 1000 and a base of 800 stays 800.
double TCalculoLinhaReceita::BaseComTeto(const TReceita &AReceita, double ABase)
{
    if (AReceita.PossuiTeto == QLatin1String("S") && AReceita.ValorTeto && *AReceita.ValorTeto < ABase)
        return *AReceita.ValorTeto;
    return ABase;
}

// TipoValor must be set on the line beforehand, since it selects the formula. A null AReceitaTeto
// means the base is used without a ceiling.
void TCalculoLinhaReceita::Calcular(TLinhaReceita &ALinha, double AReferencia, double ABase, double AValorUfm,
                                    const TReceita *AReceitaTeto, TDescricaoLinha ADescricao)
{
    if (ALinha.TipoValor == QLatin1String("I")) {
        // The base is cut to cents before the percentage is applied, so the value follows from the
        // base that is shown. A base of 1500 under a ceiling of 1000, at 2 percent, gives a base
        // of 1000 and a value of 20.
        ALinha.BaseCalculo = TMoney::Truncate(AReceitaTeto ? BaseComTeto(*AReceitaTeto, ABase) : ABase);
        ALinha.Referencia = AReferencia;
        ALinha.Valor = TMoney::Truncate(ALinha.BaseCalculo * (ALinha.Referencia / 100.0));
    } else if (ALinha.TipoValor == QLatin1String("V")) {
        // Fixed and UFM amounts have no base; setting zero clears what an earlier percentage
        // calculation may have left in the line.
        ALinha.BaseCalculo = 0;
        ALinha.Referencia = AReferencia;
        ALinha.Valor = TMoney::Truncate(AReferencia);
    } else if (ALinha.TipoValor == QLatin1String("U")) {
        ALinha.BaseCalculo = 0;
        ALinha.Referencia = AReferencia;
        // Here the reference is a quantity of UFM: 10 at a UFM value of 3.5 gives 35.
        ALinha.Valor = TMoney::Truncate(AValorUfm * AReferencia);
    } else {
        // An unknown type leaves the line's amounts and descriptions exactly as they were.
        return;
    }
    Descrever(ALinha, ADescricao);
}

// Only the texts change, never the amounts, so this can be used on stored lines without
// recalculating them. ADescricao chooses between two sets of number formats.
void TCalculoLinhaReceita::Descrever(TLinhaReceita &ALinha, TDescricaoLinha ADescricao)
{
    const QString sem = QLatin1String(SemValor);
    const bool moeda = ADescricao == TDescricaoLinha::ComMoeda;
    if (ALinha.TipoValor == QLatin1String("I")) {
        ALinha.BaseCalculoDescricao = FormatFloat(moeda ? QStringLiteral("R$ ###,###,##0.00") : QStringLiteral("#,0.00"),
                                                  ALinha.BaseCalculo);
        ALinha.ReferenciaDescricao =
            FormatFloat(moeda ? QStringLiteral("###,##0.00 %") : QStringLiteral("#,0.00 %"), ALinha.Referencia);
    } else if (ALinha.TipoValor == QLatin1String("V")) {
        // A fixed amount has neither base nor percentage to show, so both texts get the same
        // placeholder.
        ALinha.BaseCalculoDescricao = sem;
        ALinha.ReferenciaDescricao = sem;
    } else if (ALinha.TipoValor == QLatin1String("U")) {
        ALinha.BaseCalculoDescricao = sem;
        ALinha.ReferenciaDescricao =
            FormatFloat(moeda ? QStringLiteral("###,##0.00") : QStringLiteral("#,0.00"), ALinha.Referencia);
    }
}

namespace {

// A group of references into the record: assigning to a member changes the record's own column,
// and the group must not outlive that record.
struct TSlotRef {
    std::optional<int32_t> &Id;
    std::optional<QString> &TipoReceita;
    std::optional<QString> &TipoValor;
    std::optional<double> &BaseCalculo;
    std::optional<double> &Referencia;
    std::optional<double> &Valor;
};

// Slots count from 1. Any number outside 1 to 4 yields the fifth slot, so callers must keep n
// within the range themselves.
TSlotRef LinhaReceitaSlot(TLinhasReceitaDocumento &r, int n)
{
    switch (n) {
    case 1: return {r.Rec1Id, r.Rec1TipoReceita, r.Rec1TipoValor, r.Rec1BaseCalculo, r.Rec1Referencia, r.Rec1Valor};
    case 2: return {r.Rec2Id, r.Rec2TipoReceita, r.Rec2TipoValor, r.Rec2BaseCalculo, r.Rec2Referencia, r.Rec2Valor};
    case 3: return {r.Rec3Id, r.Rec3TipoReceita, r.Rec3TipoValor, r.Rec3BaseCalculo, r.Rec3Referencia, r.Rec3Valor};
    case 4: return {r.Rec4Id, r.Rec4TipoReceita, r.Rec4TipoValor, r.Rec4BaseCalculo, r.Rec4Referencia, r.Rec4Valor};
    default: return {r.Rec5Id, r.Rec5TipoReceita, r.Rec5TipoValor, r.Rec5BaseCalculo, r.Rec5Referencia, r.Rec5Valor};
    }
}

} // namespace

double TSlotsReceita::Gravar(TLinhasReceitaDocumento &ARegistro, const std::vector<TLinhaReceita> &ALinhas)
{
    // The size is checked before the first slot is cleared, so a list that is too long leaves the
    // record untouched.
    if (ALinhas.size() > static_cast<std::size_t>(Quantidade))
        throw std::length_error("more revenue lines than slots");
    // Every slot is cleared first, so a shorter list leaves nothing behind: saving two lines over
    // five leaves slots 3 to 5 null.
    for (int n = 1; n <= Quantidade; ++n) {
        TSlotRef s = LinhaReceitaSlot(ARegistro, n);
        s.Id.reset();
        s.TipoReceita.reset();
        s.TipoValor.reset();
        s.BaseCalculo.reset();
        s.Referencia.reset();
        s.Valor.reset();
    }
    std::vector<double> valores;
    int n = 1;
    for (const TLinhaReceita &linha : ALinhas) {
        TSlotRef s = LinhaReceitaSlot(ARegistro, n++);
        s.Id = linha.IdReceita;
        s.TipoReceita = linha.TipoImposto;
        s.TipoValor = linha.TipoValor;
        // Two-decimal columns: what the column keeps is what the record holds from here on.
        s.BaseCalculo = TMoney::Round(linha.BaseCalculo);
        s.Referencia = TMoney::Round(linha.Referencia);
        s.Valor = TMoney::Round(linha.Valor);
        // The total adds up the rounded values just stored, so it agrees with the columns rather
        // than with the unrounded lines.
        valores.push_back(*s.Valor);
    }
    return TMoney::Sum(valores);
}

// Rebuilds the lines from the slots, taking code and description from the current revenue but
// type, reference and amounts from the record.
std::vector<TLinhaReceita> TSlotsReceita::Ler(const TLinhasReceitaDocumento &ARegistro,
                                              const std::function<std::shared_ptr<TReceita>(int32_t)> &AReceita)
{
    std::vector<TLinhaReceita> linhas;
    // The slot helper needs a mutable record to form its references; this loop only reads through
    // them.
    auto &registro = const_cast<TLinhasReceitaDocumento &>(ARegistro);
    for (int n = 1; n <= Quantidade; ++n) {
        TSlotRef s = LinhaReceitaSlot(registro, n);
        if (!s.Id)
            continue;
        const std::shared_ptr<TReceita> receita = AReceita(*s.Id);
        // A slot whose revenue can no longer be found is left out of the list.
        if (!receita)
            continue;
        TLinhaReceita linha;
        // The order follows the lines kept, not the slot number: with slots 1 and 3 in use, the
        // lines become 1 and 2.
        linha.Ordem = static_cast<int32_t>(linhas.size()) + 1;
        linha.IdReceita = receita->IdReceita;
        linha.CodigoReceita = receita->Codigo.value_or(QString());
        linha.Descricao = receita->Descricao;
        linha.TipoImposto = s.TipoReceita.value_or(QString());
        linha.TipoValor = s.TipoValor.value_or(QString());
        linha.Referencia = s.Referencia.value_or(0);
        linha.BaseCalculo = s.BaseCalculo.value_or(0);
        linha.Valor = s.Valor.value_or(0);
        // The stored base and value are described as they are; calling Calcular here could change
        // amounts already saved.
        TCalculoLinhaReceita::Descrever(linha, TDescricaoLinha::Simples);
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

const QString TTabelaImpostos::MsgMaximoImpostos = QStringLiteral("Só é permitido no máximo 5 (cinco) impostos/taxas!!");

QString TTabelaImpostos::MsgNaoPodeRemover(const QString &ADescricao)
{
    return QStringLiteral("O imposto/taxa ") + ADescricao +
           QStringLiteral(" não pode ser removido, pois foi adicionado automaticamente pelo sistema!");
}

double TTabelaImpostos::Total() const
{
    std::vector<double> valores;
    for (const TLinhaReceita &l : FLinhas)
        valores.push_back(l.Valor);
    return TMoney::Sum(valores);
}

void TTabelaImpostos::VerificarLimite() const
{
    // Meant to be asked before a line is added, hence the refusal at exactly five; gravar accepts
    // five and refuses only more.
    if (FLinhas.size() >= static_cast<std::size_t>(TSlotsReceita::Quantidade))
        throw ERecusa(TTipoMensagem::Informacao, MsgMaximoImpostos);
}

void TTabelaImpostos::Remover(int ALinha)
{
    // A position outside the list, such as -1 for no selection, is ignored without a message.
    if (ALinha < 0 || ALinha >= static_cast<int>(FLinhas.size()))
        return;
    const TLinhaReceita &l = FLinhas[static_cast<std::size_t>(ALinha)];
    // The check comes before the erase, because l refers to the element that would be removed.
    if (l.Automatica())
        throw ERecusa(TTipoMensagem::Informacao, MsgNaoPodeRemover(l.Descricao));
    FLinhas.erase(FLinhas.begin() + ALinha);
    renumerar();
}

// Gives the index of the first line with this revenue, or -1, which callers take as the sign to
// create one.
int TTabelaImpostos::localizar(int32_t AIdReceita) const
{
    for (std::size_t i = 0; i < FLinhas.size(); ++i)
        if (FLinhas[i].IdReceita == AIdReceita)
            return static_cast<int>(i);
    return -1;
}

// Restores a gapless order from 1 after lines are inserted or removed; the vector's sequence
// decides.
void TTabelaImpostos::renumerar()
{
    int32_t ordem = 1;
    for (TLinhaReceita &l : FLinhas)
        l.Ordem = ordem++;
}

void TTabelaImpostos::carregar(const TLinhasReceitaDocumento &ARegistro,
                               const std::function<std::shared_ptr<TReceita>(int32_t)> &AReceita)
{
    // The whole list is replaced, so lines not yet saved are dropped.
    FLinhas = TSlotsReceita::Ler(ARegistro, AReceita);
}

double TTabelaImpostos::gravar(TLinhasReceitaDocumento &ARegistro) const
{
    // The document's own lines come in without the limit, so a sixth line is refused here.
    if (FLinhas.size() > static_cast<std::size_t>(TSlotsReceita::Quantidade))
        throw ERecusa(TTipoMensagem::Informacao, MsgMaximoImpostos);
    // The check above answers with a message for the user, so the length_error in
    // TSlotsReceita::Gravar is not reached from here.
    return TSlotsReceita::Gravar(ARegistro, FLinhas);
}
