/*
 * Evaluates script formulas for one property at a time: three venal values (vvt, vve, vvi), the
 * IPTU itself and four service charges. Each kind registers named functions with the script, and
 * these read the current property and the year's parameters at the moment the script calls them. A
 * caller needs to supply parameters and formula text before Calcular, which runs the script and
 * reads back one result variable. When a formula needs a venal value, it asks the shared context,
 * which returns the stored result or runs an inner formula, so iptu leads to vvi, and vvi to vvt
 * and vve. The context also holds the year's bands, UFM value and subtype tables, so formulas
 * sharing it load them once.
 */
#include "UFormulaIPTU.h"

#include "UFuncoesCalculoIPTU.h"
#include "UMensagemUsuario.h"

#include "DataService.Interfaces.Arrecadacao.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Format.h"

using namespace Tarvik;

namespace {

// These lower-case spellings serve as script names, as context keys and in the case-sensitive
// comparisons of Calcular and FormulaInterna, so they must stay lower case.
const QString VVT = QStringLiteral("vvt");
const QString VVE = QStringLiteral("vve");
const QString VVI = QStringLiteral("vvi");

// An unset area, frontage or rate enters the formula as 0 and does not stop it. Factor rows
// without a value are treated differently: getValorItemFator refuses those.
double ValorOuZero(const std::optional<double> &valor) { return valor.value_or(0.0); }

QString Exercicio(const TParametroIptu &parametros)
{
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), parametros.DataExercicio);
}

// A value of the calculation memory: reals with at most 15 significant digits and a decimal comma.
QString TextoDoValor(const QVariant &valor)
{
    // Booleans are spelled out because QVariant's own text for them is lower case; the types not
    // named here use QVariant's conversion.
    switch (valor.typeId()) {
    case QMetaType::Double: return FloatToStr(valor.toDouble());
    case QMetaType::Bool: return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return valor.toString();
    }
}

// The land factor whose item selects the rate band in mode "F".
std::optional<int32_t> ItemDoFatorAliquota(const TImovel &imovel, const QString &fator, bool &conhecido)
{
    // Pairs each factor code with the TImovel member that holds the property's item, so supporting
    // another code takes one more entry here.
    const std::pair<const char *, const std::optional<int32_t> TImovel::*> campos[] = {
        {"FT_OCU", &TImovel::FatorOcupacao},   {"FT_TOP", &TImovel::FatorTopografia},
        {"FT_SIT", &TImovel::FatorSituacaoTerreno}, {"FT_PED", &TImovel::FatorPedologia},
        {"FT_UTI", &TImovel::FatorUtilizacao}, {"FT_PAT", &TImovel::FatorPatrimonio},
        {"FT_USO", &TImovel::FatorUsoImovel},  {"FT_LIM", &TImovel::FatorLimitacao}};
    for (const auto &[codigo, campo] : campos)
        if (fator == QLatin1String(codigo)) {
            // This flag separates two empty answers: a known factor for which the property has no
            // item, and a code missing from the table. AliquotaIPTU refuses the first and gives 0
            // for the second.
            conhecido = true;
            return imovel.*campo;
        }
    conhecido = false;
    return std::nullopt;
}

} // namespace

// ---- Calculation context ----

TContextoCalculoIPTU::TContextoCalculoIPTU() = default;
TContextoCalculoIPTU::~TContextoCalculoIPTU() = default;

// An empty answer means nothing was stored yet for this variable and property; a stored 0 comes
// back as 0, so ValorCalculado does not run the formula again.
std::optional<double> TContextoCalculoIPTU::Resultado(const QString &variavel, int32_t id_imovel) const
{
    const auto valores = FResultados.constFind(variavel.toLower());
    if (valores == FResultados.constEnd())
        return std::nullopt;
    const auto valor = valores->constFind(id_imovel);
    return valor == valores->constEnd() ? std::nullopt : std::optional<double>(*valor);
}

void TContextoCalculoIPTU::GuardarResultado(const QString &variavel, int32_t id_imovel, double valor)
{
    // Keys are folded to lower case here and in Resultado, so "VVT" and "vvt" share one entry. A
    // second store for the same property replaces the first.
    FResultados[variavel.toLower()].insert(id_imovel, valor);
}

std::optional<double> TContextoCalculoIPTU::Subtipo(int32_t id_imovel) const
{
    const auto valor = FSubtipos.constFind(id_imovel);
    return valor == FSubtipos.constEnd() ? std::nullopt : std::optional<double>(*valor);
}

void TContextoCalculoIPTU::GuardarSubtipo(int32_t id_imovel, double valor) { FSubtipos.insert(id_imovel, valor); }

// Builds the inner formula on first request and returns the same object afterwards, still with the
// parameters it was built with. The reference is valid until LiberarMemoria destroys the formulas.
TFormulaIPTU &TContextoCalculoIPTU::FormulaInterna(const QString &tipo, const std::shared_ptr<IDAO<>> &DAO,
                                                  const std::shared_ptr<TParametroIptu> &parametros)
{
    const QString chave = tipo.toLower();
    auto &formula = FFormulasInternas[chave];
    if (!formula) {
        // The context owns its inner formulas, so an owning pointer back to it would form a cycle
        // that never frees either. The aliasing pointer below has no reference count but is not
        // null, so the formula's constructor accepts it and does not create a context of its own.
        if (!parametros)
            ERecusa::Erro(QStringLiteral("Os parâmetros do exercício não foram informados à fórmula."));
        // The inner formula shares this context without owning it.
        formula = TFormulaIPTU::FormulaFactory(chave, DAO, std::shared_ptr<TContextoCalculoIPTU>(
                                                              std::shared_ptr<TContextoCalculoIPTU>(), this));
        formula->setParametros(parametros);
        // Any key other than vvt and vve receives the VVI text; the calls in ValorCalculado pass
        // just the three venal names.
        formula->setFormula(chave == VVT   ? parametros->FormulaVvt
                            : chave == VVE ? parametros->FormulaVve
                                           : parametros->FormulaVvi);
    }
    return *formula;
}

// The year matters on the first call alone: later calls return the loaded list whatever date they
// pass, until LiberarAliquotas. The order by minimum value decides which band AliquotaIPTU meets
// first.
const std::vector<std::shared_ptr<TIptuRegraAliquota>> &TContextoCalculoIPTU::Aliquotas(IDAO<> &DAO,
                                                                                      const QDate &exercicio)
{
    if (!FAliquotas)
        FAliquotas = DAO.Manager()
                         .CreateCriteria<TIptuRegraAliquota>()
                         .Add(TExpression::Eq(QStringLiteral("Data"), exercicio))
                         .AddOrder(QStringLiteral("ValorVenalMinimo"))
                         .List();
    return *FAliquotas;
}

double TContextoCalculoIPTU::ValorUFM(const QDate &exercicio)
{
    // Asks the revenue service once and keeps the answer for the life of the context; as with the
    // rate bands, a later call with another date gets the first value.
    if (!FValorUFM)
        FValorUFM = GlobalContainer().Resolve<IReceitaService>()->getValorUFIR(exercicio);
    return *FValorUFM;
}

// Gives the largest value among the combinations that fit the property, or 0 when none does. Both
// queries run once per factor and their rows are kept under the factor alone, so the date of the
// first call settles which year's values are used.
double TContextoCalculoIPTU::ValorSubtipo(const TImovel &imovel, const QString &fator, const QDate &exercicio,
                                          const IDBConnectionPtr &conexao)
{
    auto tabela = FSubtiposPorFator.find(fator);
    if (tabela == FSubtiposPorFator.end()) {
        TSubtipos subtipos;
        IQueryPtr itens = TFireDacQuery::New(conexao);
        // The items of a combination are read without regard to year; only the values in the
        // second query belong to one.
        itens->SQL() << QStringLiteral("select cod_combinacao, id_item from tb_subtipos where fator = :fator");
        itens->setParamValue(QStringLiteral("fator"), fator);
        itens->Open();
        for (auto &linhas = itens->getDataset(); !linhas.Eof(); linhas.Next())
            subtipos.ItensPorCombinacao[itens->Fields()[0].Value().toInt()] << itens->Fields()[1].Value().toInt();
        IQueryPtr valores = TFireDacQuery::New(conexao);
        valores->SQL() << QStringLiteral("select cod_combinacao, max(valor) from tb_subtipos_valores")
                       << QStringLiteral("where fator = :fator and data = :data and valor is not null")
                       << QStringLiteral("group by cod_combinacao");
        valores->setParamValue(QStringLiteral("fator"), fator);
        valores->setParamValue(QStringLiteral("data"), exercicio);
        valores->Open();
        for (auto &linhas = valores->getDataset(); !linhas.Eof(); linhas.Next())
            subtipos.ValorPorCombinacao.insert(valores->Fields()[0].Value().toInt(),
                                               valores->Fields()[1].Value().toDouble());
        tabela = FSubtiposPorFator.emplace(fator, std::move(subtipos)).first;
    }
    // A combination applies when at least two of its rows name the property's position or façade item.
    QList<int32_t> itensDoImovel;
    // An unset position or façade is left out, so a property with neither matches no combination
    // and gets 0.
    for (const auto &item : {imovel.FatorPosicao, imovel.FatorFachada})
        if (item)
            itensDoImovel << *item;
    std::optional<double> maior;
    for (auto combinacao = tabela->second.ItensPorCombinacao.constBegin();
         combinacao != tabela->second.ItensPorCombinacao.constEnd(); ++combinacao) {
        const auto valor = tabela->second.ValorPorCombinacao.constFind(combinacao.key());
        // A combination without a value in this year cannot apply, even if its items match.
        if (valor == tabela->second.ValorPorCombinacao.constEnd())
            continue;
        int linhas = 0;
        for (const int32_t item : combinacao.value())
            if (itensDoImovel.contains(item))
                ++linhas;
        // Example: the property has position item 10 and façade item 20. A combination with rows
        // 10 and 20 counts 2 and applies, one with rows 10 and 30 counts 1 and does not. If two
        // apply with values 0.9 and 1.2, the result is 1.2.
        if (linhas > 1 && (!maior || *valor > *maior))
            maior = *valor;
    }
    return maior.value_or(0.0);
}

// Drops what belongs to individual properties, and the inner formulas with the parameters and
// factor lists they hold. The rate bands, UFM value and subtype tables stay, so the next batch
// does not query them again.
void TContextoCalculoIPTU::LiberarMemoria()
{
    FResultados.clear();
    FSubtipos.clear();
    FFormulasInternas.clear();
}

// Makes the next Aliquotas call read the bands again; references returned earlier become invalid
// here.
void TContextoCalculoIPTU::LiberarAliquotas() { FAliquotas.reset(); }

// ---- The formula base ----

const QString TFormulaIPTU::TextoFracaoIdeal = QStringLiteral(
    "Quota que se atribui a cada unidade de um empreendimento imobiliário que corresponde ao coeficiente do direito "
    "ao \rrespectivo condômino sobre o terreno e o conjunto arquitetônico. A fração ideal é expressa sob forma "
    "decimal ou ordinária. Diz-se também o quinhão ou porção sobre o qual recai a propriedade do condômino.");
// Shared by the VVT and IPTU kinds, which both register Fator_Gleba, so that the help reads the
// same in each.
const QString TFormulaIPTU::TextoFatorGleba =
    QStringLiteral("Fator gleba do imóvel, presente no cadastro imobiliário (BCI).");

// The kind is matched without regard to case. DAO and context may be null, in which case the base
// constructor creates them; formulas meant to reuse each other's venal values must be given the
// same context.
std::unique_ptr<TFormulaIPTU> TFormulaIPTU::FormulaFactory(const QString &tipo, std::shared_ptr<IDAO<>> DAO,
                                                           std::shared_ptr<TContextoCalculoIPTU> Contexto)
{
    const QString t = tipo.toLower();
    if (t == QLatin1String("vvt"))
        return std::make_unique<TFormulaIPTU_VVT>(std::move(DAO), std::move(Contexto));
    if (t == QLatin1String("vve"))
        return std::make_unique<TFormulaIPTU_VVE>(std::move(DAO), std::move(Contexto));
    if (t == QLatin1String("vvi"))
        return std::make_unique<TFormulaIPTU_VVI>(std::move(DAO), std::move(Contexto));
    if (t == QLatin1String("iptu"))
        return std::make_unique<TFormulaIPTU_IPTU>(std::move(DAO), std::move(Contexto));
    if (t == QLatin1String("tcl"))
        return std::make_unique<TFormulaTSU_TCL>(std::move(DAO), std::move(Contexto));
    if (t == QLatin1String("tcc"))
        return std::make_unique<TFormulaTSU_TCC>(std::move(DAO), std::move(Contexto));
    if (t == QLatin1String("tip"))
        return std::make_unique<TFormulaTSU_TIP>(std::move(DAO), std::move(Contexto));
    if (t == QLatin1String("tlp"))
        return std::make_unique<TFormulaTSU_TLP>(std::move(DAO), std::move(Contexto));
    // An unknown kind throws and no null pointer is returned, so callers need not test the result.
    throw Exception(QStringLiteral("[TFormulaIPTU.FormulaFactory] O tipo especificado não é reconhecido!"));
}

// Registers the functions common to the eight kinds and declares the result variable; derived
// constructors then add their own. The lambdas capture this, so a formula must stay at its
// address, and they read the property when called, which lets one object serve many properties.
TFormulaIPTU::TFormulaIPTU(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto,
                           const QString &variavel, const QString &ajudaDaVariavel)
    : FDAO(DAO ? std::move(DAO) : std::make_shared<TGenericDAO<>>(true)),
      FContexto(Contexto ? std::move(Contexto) : std::make_shared<TContextoCalculoIPTU>()),
      FVariavel(variavel)
{
    Funcao(QStringLiteral("Area_Terreno"), QStringLiteral("Área total do terreno em metros quadrados."),
           [this] { return ValorOuZero(Imovel().AreaTerreno); });
    Funcao(QStringLiteral("Area_Unidade"),
           QStringLiteral("Área edificada (construída) da unidade em metros quadrados."),
           [this] { return ValorOuZero(Imovel().AreaUnidade); });
    Funcao(QStringLiteral("Testada_Imovel"),
           QStringLiteral("Testada do imóvel em metros. Testada é a linha que separa o lote do logradouro público."),
           [this] { return ValorOuZero(Imovel().TestadaImovel); });
    Funcao(QStringLiteral("UFM_Valor"), QStringLiteral("Valor em reais da UFM do município no presente exercício."),
           [this] { return getValorUFM(); });
    FScript.AddVariable(FVariavel, QStringLiteral("real"), 0.0);
    // The index is kept so that Calcular can reset and read the result variable without looking up
    // its name for each property.
    FIndiceResultado = FScript.HostVariableIndex(FVariavel);
    FDicionario.insert(FVariavel.toUpper(), ajudaDaVariavel);
}

TFormulaIPTU::~TFormulaIPTU() = default;

// Declares a parameterless real function to the script and appends its implementation to FFuncoes.
// Both grow in step, so the position in FFuncoes equals the order of declaration; adding to one
// without the other would shift the functions that follow. Help is filed under the upper-case
// name.
void TFormulaIPTU::Funcao(const QString &nome, const QString &ajuda, std::function<double()> valor)
{
    FScript.AddFunction(QStringLiteral("function %1: real;").arg(nome));
    FFuncoes.push_back(std::move(valor));
    FDicionario.insert(nome.toUpper(), ajuda);
}

// Replaces the pointer but leaves factor, glebe and location lists already loaded by this formula
// untouched, so a formula that has calculated stays tied to the year it loaded.
void TFormulaIPTU::setParametros(std::shared_ptr<TParametroIptu> Value) { FParametrosIPTU = std::move(Value); }

// Compiles at once but does not throw or report on bad text. The compiler's message is left in
// FErrorMsg until the next Calcular clears it, so a caller who needs it must read it before then.
void TFormulaIPTU::setFormula(const QString &Value)
{
    FFormula = Value;
    Validar();
}

bool TFormulaIPTU::Validar()
{
    const bool compila = FScript.Compile(FFormula);
    FErrorMsg = FScript.ErrorMsg();
    return compila;
}

const TImovel &TFormulaIPTU::Imovel() const
{
    // ERecusa::Erro has to leave by exception, since the next statement dereferences the pointer.
    // The same holds for the parameters below.
    if (!FImovel)
        ERecusa::Erro(QStringLiteral("Nenhum imóvel foi informado à fórmula."));
    return *FImovel;
}

const TParametroIptu &TFormulaIPTU::ParametrosDoExercicio() const
{
    if (!FParametrosIPTU)
        ERecusa::Erro(QStringLiteral("Os parâmetros do exercício não foram informados à fórmula."));
    return *FParametrosIPTU;
}

double TFormulaIPTU::Calcular(int32_t id_imovel)
{
    // The static cast is sound because the lookup asks for TImovel by its type. A null result
    // passes through and yields 0 in the other overload.
    return Calcular(std::static_pointer_cast<TImovel>(FDAO->Find(typeid(TImovel), QVariant(id_imovel))));
}

// Runs the formula for one property and returns 0 on failure, with the reason in FErrorMsg; a
// caller must check that message to tell a failure from a true 0.
double TFormulaIPTU::Calcular(const std::shared_ptr<TImovel> &imovel)
{
    // Property and error are replaced before the null test, so after a null call neither the
    // previous property nor its message remains, and VariaveisEValores returns an empty text.
    FImovel = imovel;
    FErrorMsg.clear();
    if (!imovel)
        return 0.0;
    double resultado = 0.0;
    try {
        // A formula that assigns on some paths only must not hand one property's value to the next.
        FScript.SetRealVariable(FIndiceResultado, 0.0);
        FScript.Execute(FResolvedor);
        resultado = FScript.RealVariable(FIndiceResultado);
        // Only the venal values are requested by other formulas, so only they are shared. A VVT
        // calculated directly is then reused by a VVI formula on the same context. A run that
        // throws skips this store.
        if (FVariavel == VVT || FVariavel == VVE || FVariavel == VVI)
            FContexto->GuardarResultado(FVariavel, imovel->Id, resultado);
    } catch (const std::exception &erro) {
        FErrorMsg = Tarvik::ExceptionMessage(erro);
        return 0.0;
    }
    return resultado;
}

// Describes the property of the last Calcular call, one item per line: an item Area_Terreno worth
// 250.5 gives "Area_Terreno = 250,5" and a carriage return. Items without a value are omitted.
QString TFormulaIPTU::VariaveisEValores()
{
    if (!FImovel)
        return QString();
    QString memoria;
    for (const TFormulaItem &item : FScript.Items(FResolvedor))
        if (!item.Value.isNull())
            memoria += item.Name + QStringLiteral(" = ") + TextoDoValor(item.Value) + QLatin1Char('\r');
    return memoria;
}

// ---- Lookups ----

double TFormulaIPTU::getValorItemFator(const std::optional<int32_t> &id_item)
{
    // Three cases are kept apart: no item on the property, or an item with no row in the year,
    // gives 0; a row whose value is empty raises a refusal; otherwise the stored value is
    // returned.
    if (!id_item)
        return 0.0;
    const TParametroIptu &parametros = ParametrosDoExercicio();
    // The whole year is loaded on first use and kept by this formula, so later properties cost no
    // query.
    if (!FListaFator) {
        FListaFator.emplace();
        for (const auto &linha : FDAO->Manager()
                                     .CreateCriteria<TFatorValor>()
                                     .Add(TExpression::Eq(QStringLiteral("Data"), parametros.DataExercicio))
                                     .List()) {
            // A legacy year may hold two rows for one item: the valued one counts.
            auto &valor = (*FListaFator)[linha->IdItem];
            // Rows of an item holding empty and then 1.2 give 1.2; rows holding 1.2 and then 1.5
            // keep 1.2, the first value read.
            if (!valor)
                valor = linha->ValorFator;
        }
    }
    const auto linha = FListaFator->constFind(*id_item);
    if (linha == FListaFator->constEnd())
        return 0.0;
    // The item is looked up only to name it in the message; if it no longer exists, its id is
    // shown with an empty factor.
    if (!*linha) {
        const auto item = FDAO->Manager().Find<TFatorItem>(*id_item);
        ERecusa::Erro(QStringLiteral("O item \"%1\" do fator %2 está sem valor no exercício %3.")
                          .arg(item ? item->Descricao : QString::number(*id_item),
                               item ? item->Fator : QString(), Exercicio(parametros)));
    }
    return **linha;
}

// The neutral factor 1 applies both to properties not marked "S" and to areas outside the bands,
// so neither changes a product.
double TFormulaIPTU::getFatorGleba()
{
    if (Imovel().Gleba != QLatin1String("S"))
        return 1.0;
    if (!FListaFatorGleba)
        FListaFatorGleba = FDAO->Manager()
                               .CreateCriteria<TFatorGleba>()
                               .Add(TExpression::Eq(QStringLiteral("Data"), ParametrosDoExercicio().DataExercicio))
                               .AddOrder(QStringLiteral("AreaTerrenoMinimo"))
                               .List();
    const double area = ValorOuZero(Imovel().AreaTerreno);
    // Both limits are inclusive and the first match wins. With bands 0 to 1000 and 1000 to 5000,
    // an area of 1000 takes the factor of the first.
    for (const auto &faixa : *FListaFatorGleba)
        if (faixa->AreaTerrenoMinimo <= area && area <= faixa->AreaTerrenoMaximo)
            return faixa->ValorFator;
    return 1.0;
}

double TFormulaIPTU::getValorUFM() { return FContexto->ValorUFM(ParametrosDoExercicio().DataExercicio); }

// Returns a venal value for the current property, running its inner formula at most once until the
// context is cleared: a VVI script that names vvt twice calculates it once.
double TFormulaIPTU::ValorCalculado(const QString &variavel)
{
    const int32_t id = Imovel().Id;
    if (const auto guardado = FContexto->Resultado(variavel, id))
        return *guardado;
    // An inner formula that fails gives 0 (Calcular keeps its error), which is cached too.
    const double valor = FContexto->FormulaInterna(variavel, FDAO, FParametrosIPTU).Calcular(FImovel);
    // On success Calcular has already stored this number; the store matters after a failure, where
    // it keeps the failing formula from running again for each mention.
    FContexto->GuardarResultado(variavel, id, valor);
    return valor;
}

// ---- The eight kinds ----

TFormulaIPTU_VVT::TFormulaIPTU_VVT(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto)
    : TFormulaIPTU(std::move(DAO), std::move(Contexto), VVT,
                   QStringLiteral("Variável obrigatória para retornar ao sistema o Valor Venal do Terreno."))
{
    // The land price per square metre comes from the year's parameters and is the same for every
    // property; the corrective factors below depend on the property's items.
    Funcao(QStringLiteral("Valor_M2_Terreno"),
           QStringLiteral("Valor do metro quadrado do terreno. Esse valor pode ser expresso em reais ou UFM, de acordo "
                          "com legislação municipal."),
           [this] { return ValorOuZero(ParametrosDoExercicio().ValorM2Terreno); });
    Funcao(QStringLiteral("Fator_Localizacao"),
           QStringLiteral("Fator de localização do imóvel, presente no cadastro imobiliário (BCI)."),
           [this] { return getFatorLocalizacao(); });
    Funcao(QStringLiteral("Topografia"),
           QStringLiteral("Índice corretivo atribuído ao imóvel de acordo com suas características de relevo do solo."),
           [this] { return getValorItemFator(Imovel().FatorTopografia); });
    Funcao(QStringLiteral("Situacao"),
           QStringLiteral("Índice corretivo atribuído ao imóvel correspondente à Situação do Terreno."),
           [this] { return getValorItemFator(Imovel().FatorSituacaoTerreno); });
    Funcao(QStringLiteral("Pedologia"),
           QStringLiteral("Índice corretivo atribuído ao imóvel correspondente às características de morfologia e "
                          "classificação do solo."),
           [this] { return getValorItemFator(Imovel().FatorPedologia); });
    Funcao(QStringLiteral("Fracao_Ideal"), TextoFracaoIdeal,
           [this] { return TFuncoesCalculoIPTU::getFracaoIdeal(Imovel()); });
    Funcao(QStringLiteral("Fator_Gleba"), TextoFatorGleba, [this] { return getFatorGleba(); });
}

// Follows the rules of getValorItemFator for the location table: no row in the year gives 0, a row
// with an empty value is refused with the location's name, and the list is loaded once per
// formula.
double TFormulaIPTU_VVT::getFatorLocalizacao()
{
    const TParametroIptu &parametros = ParametrosDoExercicio();
    if (!FListaFatorLocalizacao) {
        FListaFatorLocalizacao.emplace();
        for (const auto &linha : DAO()->Manager()
                                     .CreateCriteria<TFatorLocalizacaoValor>()
                                     .Add(TExpression::Eq(QStringLiteral("Data"), parametros.DataExercicio))
                                     .List()) {
            auto &valor = (*FListaFatorLocalizacao)[linha->IdFatorLocalizacao];
            // Where a location has several rows in the year, the first one with a value is kept.
            if (!valor)
                valor = linha->ValorFator;
        }
    }
    const int32_t id = Imovel().IdFatorLocalizacao;
    const auto linha = FListaFatorLocalizacao->constFind(id);
    if (linha == FListaFatorLocalizacao->constEnd())
        return 0.0;
    if (!*linha) {
        const auto fator = DAO()->Manager().Find<TFatorLocalizacao>(id);
        ERecusa::Erro(QStringLiteral("O fator de localização \"%1\" está sem valor no exercício %2.")
                          .arg(fator ? fator->Descricao : QString::number(id), Exercicio(parametros)));
    }
    return **linha;
}

TFormulaIPTU_VVE::TFormulaIPTU_VVE(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto)
    : TFormulaIPTU(std::move(DAO), std::move(Contexto), VVE,
                   QStringLiteral("Variável obrigatória para retornar ao sistema o Valor Venal da Edificação."))
{
    // Unlike the land price, the building price per square metre is the value of the property's
    // FatorCaracterizacao item.
    Funcao(QStringLiteral("Valor_M2_Edificado"),
           QStringLiteral("Valor do metro quadrado da área edificada conforme  a caracterização da edificação. Esse "
                          "valor pode ser expresso em reais ou UFM, de acordo com legislação municipal."),
           [this] { return getValorItemFator(Imovel().FatorCaracterizacao); });
    Funcao(QStringLiteral("Categoria"),
           QStringLiteral("Soma de pontos das informações da edificação: Revestimento externo, piso, forro, cobertura, "
                          "instalação sanitária, estrutura e instalação elétrica."),
           [this] { return getCategoria(); });
    Funcao(QStringLiteral("Subtipo"),
           QStringLiteral("Índice corretivo atribuído ao imóvel de acordo com a sua posição e fachada."),
           [this] { return getSubtipo(); });
    Funcao(QStringLiteral("Conservacao"),
           QStringLiteral("Índice corretivo atribuído ao imóvel construído, conforme seu estado de conservação."),
           [this] { return getValorItemFator(Imovel().FatorEstadoConservacao); });
}

double TFormulaIPTU_VVE::getCategoria()
{
    const TImovel &imovel = Imovel();
    double soma = 0.0;
    // Missing items add 0, so points of 10 and 5 with the other five unset sum to 15. An item
    // whose row has no value raises and ends the whole sum.
    for (const auto &item : {imovel.FatorRevestimentoExterno, imovel.FatorPiso, imovel.FatorForro,
                             imovel.FatorCobertura, imovel.FatorInstalacaoSanitaria, imovel.FatorEstrutura,
                             imovel.FatorInstalacaoEletrica})
        soma += getValorItemFator(item);
    return soma;
}

// The result is kept per property in the context, including a 0 for no matching combination, so
// other formulas on that context do not search again.
double TFormulaIPTU_VVE::getSubtipo()
{
    const TImovel &imovel = Imovel();
    if (const auto guardado = Contexto().Subtipo(imovel.Id))
        return *guardado;
    const double valor = Contexto().ValorSubtipo(imovel, QStringLiteral("POS_FAC"),
                                                 ParametrosDoExercicio().DataExercicio, DAO()->Connection());
    Contexto().GuardarSubtipo(imovel.Id, valor);
    return valor;
}

TFormulaIPTU_VVI::TFormulaIPTU_VVI(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto)
    : TFormulaIPTU(std::move(DAO), std::move(Contexto), VVI,
                   QStringLiteral("Variável obrigatória para retornar ao sistema o Valor Venal do Imóvel."))
{
    // These two names are what links the kinds: calling them runs the inner formulas. VVT and VVE
    // register no venal value of their own, so the chain ends there and cannot loop.
    Funcao(VVT, QStringLiteral("Valor Venal do Terreno."), [this] { return ValorCalculado(VVT); });
    Funcao(VVE, QStringLiteral("Valor Venal da Edificação."), [this] { return ValorCalculado(VVE); });
}

TFormulaIPTU_IPTU::TFormulaIPTU_IPTU(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto)
    : TFormulaIPTU(std::move(DAO), std::move(Contexto), QStringLiteral("iptu_valor"),
                   QStringLiteral("Variável obrigatória para retornar ao sistema o valor do Imposto Predial Territorial "
                                  "Urbano (IPTU)."))
{
    Funcao(VVI, QStringLiteral("Valor Venal do Imóvel."), [this] { return ValorCalculado(VVI); });
    Funcao(QStringLiteral("iptu_aliquota"),
           QStringLiteral("Valor da Alíquota do IPTU de acordo com as configurações feitas nos parâmetros. Essa alíquota "
                          "pode ser um valor fixo ou variar de acordo com faixa de VVI e características do imóvel."),
           [this] { return AliquotaIPTU(); });
    Funcao(QStringLiteral("Fator_Gleba"), TextoFatorGleba, [this] { return getFatorGleba(); });
}

// Mode "U" takes the first band, "V" the first band containing the venal value, and "F" also
// requires the band's item to be the property's. Other modes, and values outside the bands, give
// 0.
double TFormulaIPTU_IPTU::AliquotaIPTU()
{
    const TParametroIptu &parametros = ParametrosDoExercicio();
    const auto &faixas = Contexto().Aliquotas(*DAO(), parametros.DataExercicio);
    const QString &modo = parametros.TipoAliquotaIptu;
    if (modo == QLatin1String("U"))
        return faixas.empty() ? 0.0 : faixas.front()->Aliquota;
    // Tested before the venal value is requested, so modes that do not use it never run the VVI
    // formula.
    if (modo != QLatin1String("V") && modo != QLatin1String("F"))
        return 0.0;
    const double vvi = ValorCalculado(VVI);
    const QString fator = parametros.FatorAliquotaIptu.value_or(QString());
    for (const auto &faixa : faixas) {
        // Limits are inclusive. With bands 0 to 50000 at 1 and 50000.01 to 100000 at 1.5, a value
        // of 60000 skips the first and mode "V" returns 1.5.
        if (faixa->ValorVenalMinimo > vvi || vvi > faixa->ValorVenalMaximo)
            continue;
        if (modo == QLatin1String("V"))
            return faixa->Aliquota;
        bool conhecido = false;
        const std::optional<int32_t> item = ItemDoFatorAliquota(Imovel(), fator, conhecido);
        if (!conhecido)
            return 0.0;
        // Reached only when a band contains the venal value; the property's missing item would
        // otherwise look like a rate of 0.
        if (!item)
            ERecusa::Erro(
     QStringLiteral("O imóvel não tem item do fator %1, que define a alíquota do IPTU.").arg(fator));
        // Several bands may cover the same values for different items, so a mismatch moves on to
        // the next band.
        if (faixa->IdItem == *item)
            return faixa->Aliquota;
    }
    return 0.0;
}

TFormulaTSU_TCL::TFormulaTSU_TCL(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto)
    : TFormulaIPTU(std::move(DAO), std::move(Contexto), QStringLiteral("tcl_valor"),
                   QStringLiteral("Variável obrigatória para retornar ao sistema o valor da Taxa de Coleta de Lixo."))
{
    Funcao(QStringLiteral("Fracao_Ideal"), TextoFracaoIdeal,
           [this] { return TFuncoesCalculoIPTU::getFracaoIdeal(Imovel()); });
    Funcao(QStringLiteral("Area_Total_Edificacao"), QStringLiteral("Área total da edificação em metros quadrados."),
           [this] { return ValorOuZero(Imovel().AreaTotalEdificacao); });
    // The rate is the year's value of the property's use item, so it follows the rules of
    // getValorItemFator, whereas the frontage charges below take theirs from the parameters.
    Funcao(QStringLiteral("tcl_aliquota"), QStringLiteral("Valor da Alíquota do TCL de acordo com a utilização do terreno."),
           [this] { return getValorItemFator(Imovel().FatorUtilizacao); });
}

// Common base of the three charges based on served frontage. They differ only in names, help texts
// and the two members read, all given by taxa.
TFormulaTSU_Testada::TFormulaTSU_Testada(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto,
                                         const TTaxa &taxa)
    : TFormulaIPTU(std::move(DAO), std::move(Contexto), taxa.Variavel, taxa.AjudaDaVariavel)
{
    // The member pointer is copied into the lambda because taxa refers to a temporary of the
    // derived constructor, which is gone by the time a script runs.
    Funcao(taxa.Testada, taxa.AjudaDaTestada, [this, campo = taxa.CampoTestada] { return ValorOuZero(Imovel().*campo); });
    Funcao(QStringLiteral("Fracao_Ideal"), TextoFracaoIdeal,
           [this] { return TFuncoesCalculoIPTU::getFracaoIdeal(Imovel()); });
    Funcao(taxa.Aliquota, taxa.AjudaDaAliquota,
           [this, campo = taxa.CampoAliquota] { return ValorOuZero(ParametrosDoExercicio().*campo); });
}

// The braces fill TTaxa by position: result variable, frontage function and rate function, each
// followed by its help, then the property and parameter members. Swapped texts would still
// compile, so keep the order.
TFormulaTSU_TCC::TFormulaTSU_TCC(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto)
    : TFormulaTSU_Testada(
          std::move(DAO), std::move(Contexto),
          {QStringLiteral("tcc_valor"),
           QStringLiteral("Variável obrigatória para retornar ao sistema o valor da Taxa de Conservação de Calçamento."),
           QStringLiteral("TCC_Testada"), QStringLiteral("Testada servida por conservação de calçamento."),
           QStringLiteral("tcc_aliquota"), QStringLiteral("Valor da Alíquota do TCC."), &TImovel::SuCalcamentoTestada,
           &TParametroIptu::ValorTcc})
{
}

// Same layout as TCC, reading the lighting frontage and the ValorTip rate; an unset member counts
// as 0 in the base.
TFormulaTSU_TIP::TFormulaTSU_TIP(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto)
    : TFormulaTSU_Testada(
          std::move(DAO), std::move(Contexto),
          {QStringLiteral("tip_valor"),
           QStringLiteral("Variável obrigatória para retornar ao sistema o valor da Taxa de Iluminação Pública."),
           QStringLiteral("TIP_Testada"), QStringLiteral("Testada servida por iluminação pública."),
           QStringLiteral("tip_aliquota"), QStringLiteral("Valor da Alíquota do TIP."), &TImovel::SuIluminacaoTestada,
           &TParametroIptu::ValorTip})
{
}

// Same layout again, with the cleaning frontage and ValorTlp.
TFormulaTSU_TLP::TFormulaTSU_TLP(std::shared_ptr<IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto)
    : TFormulaTSU_Testada(
          std::move(DAO), std::move(Contexto),
          {QStringLiteral("tlp_valor"),
           QStringLiteral("Variável obrigatória para retornar ao sistema o valor da Taxa de Limpeza Pública."),
           QStringLiteral("TLP_Testada"), QStringLiteral("Testada servida por limpeza pública."),
           QStringLiteral("tlp_aliquota"), QStringLiteral("Valor da Alíquota do TLP."), &TImovel::SuLimpezaTestada,
           &TParametroIptu::ValorTlp})
{
}
