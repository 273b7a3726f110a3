/*
 * Keeps the tax lines of an ITBI in step with the transaction data held in the public fields. Each
 * calculation finds or creates its line in the inherited table, fills in the revenue's data, lets
 * TCalculoLinhaReceita work out the amounts, and renumbers. The caller sets value, nature,
 * fraction and date beforehand, since they are read when a calculation runs.
 */
#include "UItbiCalculo.h"

#include "Entidades.Klv.h"
#include "Tarvik.Utils.Money.h"

using namespace Tarvik;

const QString TItbiCalculo::TipoImpostoItbi = QStringLiteral("ITBI");
const QString TItbiCalculo::MsgInformeNatureza = QStringLiteral("Informe a natureza da transação!");
const QString TItbiCalculo::MsgInformeValor = QStringLiteral("Informe o valor da transação!");

TItbiCalculo::TItbiCalculo(std::shared_ptr<IAlvaraConsultas> AConsultas)
    : FConsultas(std::move(AConsultas))
{
}

// The UFM value is looked up, for the transaction date, only for "U" lines; for other types
// Calcular ignores this argument, so 0 will do.
double TItbiCalculo::valorUfm(const QString &ATipoValor)
{
    return ATipoValor == QLatin1String("U") ? FConsultas->ValorUfm(DataTransacao) : 0.0;
}

bool TItbiCalculo::CalcularImpostoITBI()
{
    const std::shared_ptr<TParametro> p = FConsultas->Parametros();
    if (!p || !p->IdReceitaItbi)
        return false;
    const std::shared_ptr<TReceita> receita = FConsultas->Receita(*p->IdReceitaItbi);
    if (!receita)
        return false;
    int i = localizar(receita->IdReceita);
    if (i < 0) {
        // The automatic line goes in front of the typed ones; renumerar then gives it order 1.
        FLinhas.insert(FLinhas.begin(), TLinhaReceita{});
        i = 0;
    }
    // The reference is taken after the insertion, because growing the vector may move its
    // elements.
    TLinhaReceita &linha = FLinhas[static_cast<std::size_t>(i)];
    linha.TipoImposto = TipoImpostoItbi;
    linha.IdReceita = receita->IdReceita;
    linha.CodigoReceita = receita->Codigo.value_or(QString());
    linha.Descricao = receita->Descricao;
    linha.TipoValor = receita->ValorTipo.value_or(QString());
    TCalculoLinhaReceita::Calcular(linha, receita->Valor, BaseCalculo(), valorUfm(linha.TipoValor), receita.get(),
                                   TDescricaoLinha::ComMoeda);
    renumerar();
    return true;
}

void TItbiCalculo::CalcularImposto(int32_t AIdReceita, const QString &ATipoValor, double AValor)
{
    // Only percentage lines depend on the transaction, so fixed and UFM lines can be added before
    // nature and value are known.
    if (ATipoValor == QLatin1String("I")) {
        if (!NaturezaInformada)
            throw ERecusaImposto(TTipoMensagem::Informacao, ERecusaImposto::TCampo::Natureza, MsgInformeNatureza);
        if (!ValorInformado)
            throw ERecusaImposto(TTipoMensagem::Informacao, ERecusaImposto::TCampo::ValorTransacao, MsgInformeValor);
    }
    const std::shared_ptr<TReceita> receita = FConsultas->Receita(AIdReceita);
    if (!receita)
        return; // the editor found it a moment ago; a revenue deleted since adds nothing
    // A revenue already in the table is overwritten rather than listed twice. TipoImposto is not
    // touched, so an automatic line keeps its mark.
    int i = localizar(AIdReceita);
    if (i < 0) {
        FLinhas.push_back(TLinhaReceita{});
        i = static_cast<int>(FLinhas.size()) - 1;
    }
    TLinhaReceita &linha = FLinhas[static_cast<std::size_t>(i)];
    linha.IdReceita = receita->IdReceita;
    linha.CodigoReceita = receita->Codigo.value_or(QString());
    linha.Descricao = receita->Descricao;
    linha.TipoValor = ATipoValor;
    TCalculoLinhaReceita::Calcular(linha, AValor, BaseCalculo(), valorUfm(ATipoValor), receita.get(),
                                   TDescricaoLinha::ComMoeda);
    renumerar();
}

void TItbiCalculo::RecalcularImpostos()
{
    if (!Recalculavel())
        return;
    const double base = BaseCalculo();
    // Each line's own percentage is passed back in, so only base and value change. The null
    // revenue means no ceiling, and "V" and "U" lines stay as they are.
    for (TLinhaReceita &l : FLinhas)
        if (l.TipoValor == QLatin1String("I"))
            TCalculoLinhaReceita::Calcular(l, l.Referencia, base, 0, nullptr, TDescricaoLinha::Simples);
}

void TItbiCalculo::AtualizarCalculo()
{
    if (!Recalculavel())
        return;
    // The general pass comes first, because it ignores ceilings and the ITBI line must get its own
    // back afterwards. With a value of 200000, a fraction of 50 and an ITBI ceiling of 80000, this
    // pass sets the base to 100000 and CalcularImpostoITBI then brings that line to 80000.
    RecalcularImpostos();
    if (NaturezaInformada && ValorTransacao > 0 && !CalcularImpostoITBI())
        RecalcularImpostos();
}

void TItbiCalculo::CarregarImpostos(const TItbi &AItbi)
{
    carregar(AItbi, [this](int32_t id) { return FConsultas->Receita(id); });
}

void TItbiCalculo::GravarImpostos(TItbi &AItbi) const
{
    // gravar runs first: if it refuses the lines, neither the total nor the base has been
    // assigned.
    AItbi.ValorTotalReceitas = gravar(AItbi);
    AItbi.BaseCalculo = BaseCalculo();
}
