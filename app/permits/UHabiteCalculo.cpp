/*
 * Calculates the fee lines of an occupancy permit and keeps them in the inherited table FLinhas.
 * Automatic and typed lines share that table and are matched by revenue id, so calculating again
 * updates a line instead of adding a second one. Recalcular picks the automatic lines from the
 * parameters, AdicionarImposto takes the typed ones, and CarregarImpostos and GravarImpostos move
 * the table from and to the record. Area, DataEmissao and Status or Inserindo must be set before a
 * calculation, and Validar belongs before GravarImpostos.
 */
#include "UHabiteCalculo.h"

#include "Entidades.Klv.h"
#include "Tarvik.Utils.Money.h"

#include <algorithm>

using namespace Tarvik;

// The two tags go into TipoImposto of the automatic lines; a typed line has that field empty.
const QString THabiteCalculo::TipoHabite = QStringLiteral("HABITE");
const QString THabiteCalculo::TipoTaxa = QStringLiteral("TAXA");
const QString THabiteCalculo::MsgFaltaReceitaHabite = QStringLiteral("Faltou informar a receita de Habite-se!");
const QString THabiteCalculo::MsgVencimentoAntesEmissao =
    QStringLiteral("A data de vencimento de ser maior ou igual a data de emissão do habite-se!");
const QString THabiteCalculo::MsgImpostoNaoSalvo = QStringLiteral("Imposto/Taxa ainda não salvo!");

QString THabiteCalculo::MsgTipoIndice(const QString &ADescricao)
{
    return QStringLiteral("A receita ") + ADescricao +
           QStringLiteral(" não pode ser do tipo I (Índice). Escolha o tipo V-Valor ou U-UFM!");
}

QString THabiteCalculo::MsgNaoPodeAlterar(const QString &ATipoImposto)
{
    return QStringLiteral("A receita ") + ATipoImposto +
           QStringLiteral(" não pode ser alterada, pois já foi incluída automaticamente pelo sistema!");
}

THabiteCalculo::THabiteCalculo(std::shared_ptr<IAlvaraConsultas> AConsultas) : FConsultas(std::move(AConsultas)) {}

// Answers null when the parameters name no revenue, when the id finds none or when its type is I;
// the callers then return and leave the table untouched. A revenue without a type passes as an
// empty one.
std::shared_ptr<TReceita> THabiteCalculo::receitaAutomatica(const std::optional<int32_t> &AId)
{
    if (!AId)
        return nullptr;
    std::shared_ptr<TReceita> receita = FConsultas->Receita(*AId);
    // An index rate has no base here: such a revenue gives no line.
    if (!receita || receita->ValorTipo.value_or(QString()) == QLatin1String("I"))
        return nullptr;
    return receita;
}

// Finds the revenue's line or inserts an empty one, then refreshes its descriptive fields and
// leaves the amounts to the caller. A typed line of the same revenue is taken over and gets the
// automatic tag. The returned reference points into FLinhas, so it must not be used after another
// insertion.
TLinhaReceita &THabiteCalculo::linhaDaReceita(const TReceita &AReceita, const QString &ATipo, int APosicaoNova)
{
    int i = localizar(AReceita.IdReceita);
    if (i < 0) {
        // The clamp keeps the insertion inside the table: with three lines, a cursor of -1 becomes
        // 0 and one of 7 becomes 3, which appends.
        i = std::clamp(APosicaoNova, 0, static_cast<int>(FLinhas.size()));
        FLinhas.insert(FLinhas.begin() + i, TLinhaReceita{});
    }
    TLinhaReceita &linha = FLinhas[static_cast<std::size_t>(i)];
    linha.TipoImposto = ATipo;
    linha.IdReceita = AReceita.IdReceita;
    linha.CodigoReceita = AReceita.Codigo.value_or(QString());
    linha.Descricao = AReceita.Descricao;
    linha.TipoValor = AReceita.ValorTipo.value_or(QString());
    return linha;
}

void THabiteCalculo::CalcularHabite(int ACursor)
{
    const std::shared_ptr<TParametro> p = FConsultas->Parametros();
    if (!p || Area <= 0)
        return;
    const std::shared_ptr<TReceita> receita = receitaAutomatica(p->IdReceitaHabite);
    if (!receita)
        return;
    TLinhaReceita &linha = linhaDaReceita(*receita, TipoHabite, ACursor);
    // Area × rate in money or, for U, in UFM units of the issue date.
    const double ufm = linha.TipoValor == QLatin1String("U") ? FConsultas->ValorUfm(DataEmissao) : 1.0;
    TCalculoLinhaReceita::Calcular(linha, receita->Valor, 0, ufm, nullptr, TDescricaoLinha::Simples);
    // Calcular is not given the area, so its amount is replaced here, cut and not rounded. Area
    // 120 at a rate of 2.5 gives 300 for type V, where ufm is 1.0, and 1200 for type U with a UFM
    // of 4.
    linha.Valor = TMoney::Truncate(Area * receita->Valor * ufm);
    // An insertion at the cursor shifts the lines behind it, so the numbering is redone once the
    // line is complete.
    renumerar();
}

void THabiteCalculo::CalcularTaxa()
{
    const std::shared_ptr<TParametro> p = FConsultas->Parametros();
    if (!p || p->HabiteCobrarTxExpediente != QLatin1String("S"))
        return;
    const std::shared_ptr<TReceita> receita = receitaAutomatica(p->IdReceitaTaxa);
    if (!receita)
        return;
    TLinhaReceita &linha = linhaDaReceita(*receita, TipoTaxa, static_cast<int>(FLinhas.size()));
    // The factor is only handed to Calcular and not multiplied here as in CalcularHabite, so 0.0
    // can stand for types that use no UFM.
    const double ufm = linha.TipoValor == QLatin1String("U") ? FConsultas->ValorUfm(DataEmissao) : 0.0;
    TCalculoLinhaReceita::Calcular(linha, receita->Valor, 0, ufm, nullptr, TDescricaoLinha::Simples);
    renumerar();
}

void THabiteCalculo::Recalcular(int ACursor)
{
    // A stored permit in another status than "L" keeps the lines it was saved with.
    if (!Recalculavel())
        return;
    const std::shared_ptr<TParametro> p = FConsultas->Parametros();
    if (!p)
        return;
    // The two switches are independent: a mode other than "A" skips the permit's line but not the
    // fee. Starting from an empty table with both on, HABITE lands at index 0 and TAXA, added
    // last, at index 1.
    if (p->HabiteTipoCalculo == QLatin1String("A"))
        CalcularHabite(ACursor);
    if (p->HabiteCobrarTxExpediente == QLatin1String("S"))
        CalcularTaxa();
}

void THabiteCalculo::AdicionarImposto(int32_t AIdReceita, const QString &ATipoValor, double AValor)
{
    const std::shared_ptr<TReceita> receita = FConsultas->Receita(AIdReceita);
    if (!receita)
        return;
    int i = localizar(AIdReceita);
    if (i >= 0 && FLinhas[static_cast<std::size_t>(i)].Automatica())
        throw ERecusa(TTipoMensagem::Informacao, MsgNaoPodeAlterar(FLinhas[static_cast<std::size_t>(i)].TipoImposto));
    if (ATipoValor == QLatin1String("I"))
        throw ERecusaImposto(TTipoMensagem::Aviso, ERecusaImposto::TCampo::TipoValor, MsgTipoIndice(receita->Descricao));
    // A typed line of the same revenue is overwritten in place; only a new revenue adds a line, at
    // the end.
    if (i < 0) {
        FLinhas.push_back(TLinhaReceita{});
        i = static_cast<int>(FLinhas.size()) - 1;
    }
    TLinhaReceita &linha = FLinhas[static_cast<std::size_t>(i)];
    // The empty tag is what sets a typed line apart from the HABITE and TAXA ones.
    linha.TipoImposto.clear();
    linha.IdReceita = receita->IdReceita;
    linha.CodigoReceita = receita->Codigo.value_or(QString());
    linha.Descricao = receita->Descricao;
    linha.TipoValor = ATipoValor; // the type chosen in the editor, not the revenue's
    const double ufm = ATipoValor == QLatin1String("U") ? FConsultas->ValorUfm(DataEmissao) : 0.0;
    TCalculoLinhaReceita::Calcular(linha, AValor, 0, ufm, nullptr, TDescricaoLinha::Simples);
    renumerar();
}

std::optional<THabiteCalculo::TFalha> THabiteCalculo::Validar(const QDate &AVencimento, bool AEditandoLinha)
{
    // A due date equal to the issue date passes. A null QDate sorts before valid dates, so a
    // missing due date is refused here too.
    if (AVencimento < DataEmissao)
        return TFalha{TCampoFalha::Vencimento, MsgVencimentoAntesEmissao};
    if (AEditandoLinha)
        return TFalha{TCampoFalha::LinhaEmEdicao, MsgImpostoNaoSalvo};
    const std::shared_ptr<TParametro> p = FConsultas->Parametros();
    // The search is by revenue id and not by tag, so a typed line of the configured revenue also
    // satisfies it. If the parameters name no such revenue, no set of lines can pass.
    if (!p || !p->IdReceitaHabite || localizar(*p->IdReceitaHabite) < 0)
        return TFalha{TCampoFalha::Impostos, MsgFaltaReceitaHabite};
    // The automatic lines come on top of the user's: the record has five slots.
    if (FLinhas.size() > static_cast<std::size_t>(TSlotsReceita::Quantidade))
        return TFalha{TCampoFalha::Impostos, MsgMaximoImpostos};
    return std::nullopt;
}

void THabiteCalculo::CarregarImpostos(const THabite &AHabite)
{
    // The lambda gives the inherited loader a way to fetch a revenue by its id.
    carregar(AHabite, [this](int32_t id) { return FConsultas->Receita(id); });
}

void THabiteCalculo::GravarImpostos(THabite &AHabite)
{
    // The total is assigned only once gravar has returned, so a refusal raised there skips both
    // assignments.
    AHabite.ValorTotalReceitas = gravar(AHabite);
    AHabite.BaseCalculo = 0.0;
}

void THabiteCalculo::CopiarParaDuplicata(const THabite &AOrigem, THabite &ADestino, const QDate &AHoje)
{
    // Both dates are the same day, so the copy starts with a due date that meets the rule in
    // Validar.
    ADestino.DataEmissao = AHoje;
    ADestino.DataVencimento = AHoje;
    ADestino.Tipo = AOrigem.Tipo;
    ADestino.ObraNome = AOrigem.ObraNome;
    // The reference is set from the source's target, so the copy points to the same street; the
    // district below works alike.
    ADestino.Logradouro.SetTargetEntity(AOrigem.Logradouro.TargetEntity());
    ADestino.EnderecoNumero = AOrigem.EnderecoNumero;
    ADestino.EnderecoComplemento = AOrigem.EnderecoComplemento;
    ADestino.Bairro.SetTargetEntity(AOrigem.Bairro.TargetEntity());
    ADestino.Cep = AOrigem.Cep;
    ADestino.ObraQtdUnidades = AOrigem.ObraQtdUnidades;
    ADestino.ObraAreaTotal = AOrigem.ObraAreaTotal;
    ADestino.ObraArt = AOrigem.ObraArt;
    ADestino.NumeroAlvara = AOrigem.NumeroAlvara;
    ADestino.ObraDataInicial = AOrigem.ObraDataInicial;
    ADestino.ObraDataFinal = AOrigem.ObraDataFinal;
    ADestino.ResponsavelTecnico = AOrigem.ResponsavelTecnico;
    ADestino.CreaNum = AOrigem.CreaNum;
    ADestino.CreaUf = AOrigem.CreaUf;
    ADestino.Especificacao = AOrigem.Especificacao;
    ADestino.Observacao = AOrigem.Observacao;
}
