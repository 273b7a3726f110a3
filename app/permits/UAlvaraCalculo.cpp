/*
 * Keeps the fee lines of a business permit in step with its base, dates and parameters, and holds
 * the form's rules for dates, CNAE lines and opening hours. The form sets the public fields of
 * TAlvaraCalculo first, since the calculations read Base and DataEmissao from there;
 * AtualizarCalculo then recomputes the percentage lines and writes the automatic fees. Revenues,
 * parameters and UFM values arrive through IAlvaraConsultas, so the calculation itself does not
 * know the services. CarregarImpostos and GravarImpostos move the lines between the record and the
 * table. The CNAE and opening-hours helpers hold no calculation state and work directly on the
 * TAlvara they are given.
 */
#include "UAlvaraCalculo.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Utils.Money.h"

#include <QRegularExpression>

using namespace Tarvik;

const QString TAlvaraCalculo::MsgTllNaoDefinida = QStringLiteral("TLL não definida na tabela de parametros!");

QString TAlvaraCalculo::MsgNaoPodeEditar(const QString &ADescricao)
{
    return QStringLiteral("O imposto/taxa ") + ADescricao +
           QStringLiteral(" não pode ser editado, pois foi adicionado automaticamente pelo sistema!");
}

namespace {

// Resolves the service again at each call and keeps none, so the container needs its registrations
// by the first query, not when this object is created.
class TAlvaraConsultasServicos : public IAlvaraConsultas {
public:
    std::shared_ptr<TReceita> Receita(int32_t AId) override
    {
        return GlobalContainer().Resolve<IReceitaService>()->Find(QVariant(AId));
    }
    std::shared_ptr<TParametro> Parametros() override
    {
        return GlobalContainer().Resolve<IParametroService>()->getParametroFromDB();
    }
    double ValorUfm(const QDate &AData) override { return GlobalContainer().Resolve<IReceitaService>()->getValorUFIR(AData); }
};

} // namespace

std::shared_ptr<IAlvaraConsultas> AlvaraConsultasDosServicos() { return std::make_shared<TAlvaraConsultasServicos>(); }

// AConsultas must not be null: it is used later without a test.
TAlvaraCalculo::TAlvaraCalculo(std::shared_ptr<IAlvaraConsultas> AConsultas)
    : FConsultas(std::move(AConsultas))
{
}

std::shared_ptr<TParametro> TAlvaraCalculo::parametros() { return FConsultas->Parametros(); }

// Writes or refreshes an automatic line, found by its revenue id. A line the user typed with the
// same revenue is therefore taken over and marked with ATipo instead of being duplicated. Returns
// false, with the table unchanged, when the revenue does not exist.
bool TAlvaraCalculo::escreverAutomatica(int32_t AIdReceita, const QString &ATipo, bool ANoInicio)
{
    const std::shared_ptr<TReceita> receita = FConsultas->Receita(AIdReceita);
    if (!receita)
        return false;
    int i = localizar(AIdReceita);
    if (i < 0) {
        TLinhaReceita nova;
        if (ANoInicio) {
            FLinhas.insert(FLinhas.begin(), nova);
            i = 0;
        } else {
            FLinhas.push_back(nova);
            i = static_cast<int>(FLinhas.size()) - 1;
        }
    }
    // The reference is taken only now, by index, because inserting into the vector may move its
    // elements.
    TLinhaReceita &linha = FLinhas[static_cast<std::size_t>(i)];
    linha.TipoImposto = ATipo;
    linha.IdReceita = receita->IdReceita;
    linha.CodigoReceita = receita->Codigo.value_or(QString());
    linha.Descricao = receita->Descricao;
    linha.TipoValor = receita->ValorTipo.value_or(QString());
    // The UFM value is looked up for type "U" alone and depends on the issue date, so DataEmissao
    // must be set before this runs.
    const double ufm = linha.TipoValor == QLatin1String("U") ? FConsultas->ValorUfm(DataEmissao) : 0.0;
    TCalculoLinhaReceita::Calcular(linha, receita->Valor, Base, ufm, receita.get(), TDescricaoLinha::ComMoeda);
    // A line inserted at the front shifts the others, so their numbers have to be assigned again.
    renumerar();
    return true;
}

void TAlvaraCalculo::CalcularTLL()
{
    // The test stops at the first condition that fails, so the line is written only when the
    // parameters exist and name a revenue.
    const std::shared_ptr<TParametro> p = parametros();
    // A TLL revenue that was deleted counts as none: the line cannot be computed.
    if (!p || !p->IdReceitaTll || !escreverAutomatica(*p->IdReceitaTll, QStringLiteral("TLL"), true))
        ERecusa::Erro(MsgTllNaoDefinida);
}

void TAlvaraCalculo::CalcularTaxa()
{
    const std::shared_ptr<TParametro> p = parametros();
    // When the parameters do not charge the fee, nothing is added, and a fee line already in the
    // table is not removed.
    if (p && p->IdReceitaTaxa && p->AlvaraCobrarTaxa == QLatin1String("S"))
        escreverAutomatica(*p->IdReceitaTaxa, QStringLiteral("TAXA"), false); // a deleted fee revenue adds nothing
}

// Adds a line or overwrites the one that has the same revenue, so a revenue typed twice gives one
// line holding the last value.
void TAlvaraCalculo::CalcularImposto(int32_t AIdReceita, const QString &ATipoValor, double AValor)
{
    const std::shared_ptr<TReceita> receita = FConsultas->Receita(AIdReceita);
    if (!receita)
        return;
    int i = localizar(AIdReceita);
    if (i >= 0) {
        const TLinhaReceita &existente = FLinhas[static_cast<std::size_t>(i)];
        // An automatic line worth 0 may be typed over; once its value is above 0 the next attempt
        // is refused. TipoImposto is not rewritten below, so such a line keeps its automatic mark.
        if (existente.Automatica() && existente.Valor > 0)
            throw ERecusa(TTipoMensagem::Informacao, MsgNaoPodeEditar(existente.Descricao));
    } else {
        FLinhas.push_back(TLinhaReceita{});
        i = static_cast<int>(FLinhas.size()) - 1;
    }
    TLinhaReceita &linha = FLinhas[static_cast<std::size_t>(i)];
    linha.IdReceita = receita->IdReceita;
    linha.CodigoReceita = receita->Codigo.value_or(QString());
    linha.Descricao = receita->Descricao;
    // The type comes from the editor, whereas an automatic line takes it from the revenue.
    linha.TipoValor = ATipoValor;
    const double ufm = ATipoValor == QLatin1String("U") ? FConsultas->ValorUfm(DataEmissao) : 0.0;
    TCalculoLinhaReceita::Calcular(linha, AValor, Base, ufm, receita.get(), TDescricaoLinha::ComMoeda);
    renumerar();
}

void TAlvaraCalculo::RecalcularImpostos()
{
    if (!Recalculavel())
        return;
    for (TLinhaReceita &l : FLinhas) {
        // Only type "I" follows the base. Referencia serves as the percentage again, so the result
        // does not build on the previous Valor and repeated runs do not accumulate.
        if (l.TipoValor != QLatin1String("I"))
            continue;
        TCalculoLinhaReceita::Calcular(l, l.Referencia, Base, 0, nullptr, TDescricaoLinha::Simples);
    }
}

// Does nothing for a stored permit whose status is not "L", so the amounts of an emitted or
// cancelled one stay as they were.
void TAlvaraCalculo::AtualizarCalculo()
{
    if (!Recalculavel())
        return;
    RecalcularImpostos();
    // With a base of 0, or with no type or taxpayer, the percentage lines are already updated but
    // no automatic fee is written; those already in the table stay.
    if (!TipoInformado || !ContribuinteInformado || Base <= 0)
        return;
    try {
        CalcularTLL();
    } catch (const ERecusa &) {
        RecalcularImpostos();
        // The refusal goes on to the caller, so CalcularTaxa is not reached and no processing fee
        // is written without the licence fee.
        throw;
    }
    CalcularTaxa();
}

void TAlvaraCalculo::VerificarEdicao(int ALinha) const
{
    // An index outside the table, such as -1 for no selection, names no line and so has nothing to
    // refuse.
    if (ALinha < 0 || ALinha >= static_cast<int>(FLinhas.size()))
        return;
    const TLinhaReceita &l = FLinhas[static_cast<std::size_t>(ALinha)];
    // The same condition as in CalcularImposto; the two must change together, or the editor would
    // open for a line whose saving is then refused.
    if (l.Automatica() && l.Valor > 0)
        throw ERecusa(TTipoMensagem::Informacao, MsgNaoPodeEditar(l.Descricao));
}

void TAlvaraCalculo::CarregarImpostos(const TAlvara &AAlvara)
{
    carregar(AAlvara, [this](int32_t id) { return FConsultas->Receita(id); });
}

// gravar refuses by exception before the assignment happens, so the old total survives along with
// the old slots.
void TAlvaraCalculo::GravarImpostos(TAlvara &AAlvara) { AAlvara.ValorTotalReceitas = gravar(AAlvara); }

TDatasAlvara TDatasAlvara::Novo(const QDate &AHoje)
{
    // The values follow the member order Emissao, Vencimento, Inicio, Fim. For 17/05/2024 they are
    // 17/05/2024 twice, then 01/01/2024 and 31/12/2024.
    return {AHoje, AHoje, QDate(AHoje.year(), 1, 1), QDate(AHoje.year(), 12, 31)};
}

// Equal dates pass the first two checks. A null QDate sorts before any valid one, so a missing due
// date fails the first check and a missing issue date the last.
std::optional<TFalhaDataAlvara> ValidarDatasAlvara(const QDate &AEmissao, const QDate &AVencimento,
                                                   const QDate &AInicio, const QDate &AFim)
{
    if (AVencimento < AEmissao)
        return TFalhaDataAlvara{TFalhaDataAlvara::Vencimento,
                                QStringLiteral("A data de vencimento deve ser maior ou igual a data de emissão!")};
    if (AFim < AInicio)
        return TFalhaDataAlvara{TFalhaDataAlvara::Inicio,
                                QStringLiteral("A data fim deve ser maior ou igual a data de início!")};
    // The limit itself is refused: 02/01/2008 is the first issue date accepted.
    if (AEmissao <= QDate(2008, 1, 1))
        return TFalhaDataAlvara{TFalhaDataAlvara::Emissao,
                                QStringLiteral("A data de emissão tem que ser maior que 01/01/2008!")};
    return std::nullopt;
}

bool TAlvaraCnaes::PossuiCnaePrincipal(const TAlvara &AAlvara)
{
    for (const TAlvaraCnae *c : AAlvara.Cnaes)
        if (c->Principal == QLatin1String("S"))
            return true;
    return false;
}

// The code identifies the line: adding one already listed updates its description and mark.
// Passing APrincipal as false for the current principal therefore leaves the permit without one.
void TAlvaraCnaes::AdicionarCnae(TAlvara &AAlvara, const QString &ACnae, const QString &ADescricao, bool APrincipal)
{
    TAlvaraCnae *linha = nullptr;
    for (TAlvaraCnae *c : AAlvara.Cnaes)
        if (c->Cnae == ACnae) {
            linha = c;
            break;
        }
    if (!linha) {
        auto nova = std::make_shared<TAlvaraCnae>();
        linha = nova.get();
        // The list now shares ownership, which keeps the bare pointer linha valid after nova goes
        // out of scope.
        AAlvara.Cnaes.Add(nova);
    }
    linha->Cnae = ACnae;
    linha->Descricao = ADescricao;
    linha->Principal = APrincipal ? QStringLiteral("S") : QStringLiteral("N");
    if (APrincipal)
        DefinirCnaePrincipal(AAlvara, ACnae);
}

void TAlvaraCnaes::DefinirCnaePrincipal(TAlvara &AAlvara, const QString &ACnae)
{
    // Every other line loses the mark, so that exactly one stays principal.
    bool marcado = false;
    // If two lines share the code, the first gets the mark. A code not in the list clears every
    // mark, so callers should add the line first.
    for (TAlvaraCnae *c : AAlvara.Cnaes) {
        if (c->Cnae == ACnae && !marcado) {
            c->Principal = QStringLiteral("S");
            marcado = true;
        } else {
            c->Principal = QStringLiteral("N");
        }
    }
}

bool TAlvaraCnaes::RemoverCnae(TAlvara &AAlvara, const QString &ACnae)
{
    // Returns straight after Remove, because the loop must not go on over a list that has just
    // changed. Removing the principal line promotes no other.
    for (TAlvaraCnae *c : AAlvara.Cnaes)
        if (c->Cnae == ACnae)
            return AAlvara.Cnaes.Remove(c);
    return false;
}

void TAlvaraCnaes::CopiarCnaesContribuinte(TAlvara &AAlvara, const TContribuinte &AContribuinte)
{
    // The permit's own lines are replaced, not merged, so CNAEs added by hand are lost.
    AAlvara.Cnaes.Clear();
    for (const TContribuinteCnae *c : AContribuinte.Cnaes) {
        auto linha = std::make_shared<TAlvaraCnae>();
        linha->Cnae = c->Cnae;
        linha->Descricao = c->Denominacao;
        // The taxpayer's marks are copied as they are; a line without one gets an empty text,
        // which does not count as principal.
        linha->Principal = c->Principal.value_or(QString());
        AAlvara.Cnaes.Add(linha);
    }
}

void THorariosAlvara::Gravar(TAlvara &AAlvara) const
{
    AAlvara.HorarioFuncionamentoSem = THorarioFuncionamento::Texto(Semana);
    AAlvara.HorarioFuncionamentoSab = THorarioFuncionamento::Texto(Sabado);
    AAlvara.HorarioFuncionamentoDom = THorarioFuncionamento::Texto(Domingo);
}

THorariosAlvara THorariosAlvara::Ler(const TAlvara &AAlvara)
{
    // Only the fixed layout is read: a string without value, or one typed in another shape by
    // some other program ("06:00 ÀS 20:00"), shows blank editors instead of broken times.
    static const QRegularExpression formato(QStringLiteral("^\\|(?:(?:\\d{4}| {4})\\|){6}$"));
    // A bar, then six groups of four digits or four spaces, each closed by a bar, 31 characters in
    // all: "|0800|1200|1400|1800|    |    |" is read. The pattern checks the shape, not the hour,
    // so "9999" passes it too.
    const auto ler = [](const std::optional<QString> &s) {
        const QString texto = s.value_or(QString());
        return THorarioFuncionamento::Horarios(formato.match(texto).hasMatch() ? texto : QString());
    };
    return {ler(AAlvara.HorarioFuncionamentoSem), ler(AAlvara.HorarioFuncionamentoSab),
            ler(AAlvara.HorarioFuncionamentoDom)};
}
