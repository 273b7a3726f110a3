/*
 * Opens, deletes and answers questions about fiscal years, whose rows are keyed by date. Opening
 * saves a parameter row and then fills the year's value tables, either from the constants below or
 * by copying another year, inside one transaction. Bulk set-up statements may fail one by one:
 * their messages gather in a member list that the opening returns to its caller, while an error
 * elsewhere rolls the whole opening back. The SQL helpers open no transaction themselves, so a
 * method that writes through them needs one already running.
 */
#include "DataService.ParametroIptu.h"

#include "UFuncoesCalculoIPTU.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Refusals.h"

#include <QDebug>

#include <utility>

using namespace Tarvik;

namespace {

// The default values of a new year, item by item of each factor, in the order written.
struct TValorInicial {
    // Factor code, looked up together with an item number to find the item's id.
    const char *Fator;
    // Ordered by item number: the first value belongs to item 1, the second to item 2, so
    // inserting a value in the middle moves the later ones to other items.
    std::vector<double> Valores;
};

// Under FT_SIT, for example, 1.40 stands fourth and goes to item 4. A factor may have fewer values
// here than items in the database; the items beyond its list keep their value unset.
const TValorInicial ValoresIniciais[] = {
    {"FT_OCU", {3.00, 3.00, 1.00}},
    {"FT_TOP", {1.00, 0.90, 0.80}},
    {"FT_SIT", {1.10, 1.00, 0.80, 1.40, 1.70}},
    {"FT_PED", {0.60, 0.70, 0.80, 1.00, 0.90}},
    {"FT_UTI", {0.00, 0.10, 0.20, 0.30, 0.40}},
    {"FT_PAT", {0.00, 0.00, 0.00}},
    {"FT_ISE_IPTU", {0.00, 1.00}},
    {"FT_ISE_TSU", {0.00, 1.00}},
    {"FT_USO", {0.00, 0.00}},
    {"FT_LIM", {1.00, 0.80, 0.70}},
    {"FE_CAR", {26.96, 19.38, 30.18, 34.53, 32.39}},
    {"FE_REV", {0.00, 23.00, 17.00, 12.00, 20.00}},
    {"FE_PIS", {5.00, 10.00, 17.00, 20.00}},
    {"FE_FOR", {0.00, 5.00, 5.00, 8.00}},
    {"FE_COB", {3.00, 6.00, 8.00, 10.00}},
    {"FE_SAN", {0.00, 1.00, 3.00, 5.00}},
    {"FE_POS", {0.00, 0.00, 0.00, 0.00}},
    {"FE_TIP", {0.00, 0.00, 0.00}},
    {"FE_EST", {28.00, 18.00, 11.00, 26.00}},
    {"FE_CON", {1.00, 0.80, 0.50}},
    {"FE_ELE", {0.00, 8.00, 12.00}},
};

// The preview bands of a new year, in reais.
const std::pair<double, double> FaixasPrevio[] = {
    {0.01, 10.00},    {10.01, 20.00},   {20.01, 30.00},   {30.01, 40.00},     {40.01, 50.00},     {50.01, 100.00},
    {100.01, 150.00}, {150.01, 200.00}, {200.01, 300.00}, {300.01, 500.00}, {500.01, 1000.00}, {1000.01, 99999999.00},
};

// Same order as the fields in formulaDe: index 3 is "IPTU" here and FormulaIptu there. A new
// formula needs an entry in both lists and a higher bound in the two loops that run to 8.
const char *const Formulas[] = {"VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP"};

// Returns the field itself, so one helper serves both to read a source year's formula and to write
// the new year's. The index is not checked and must be 0 to 7.
QString &formulaDe(TParametroIptu &parametro, int indice)
{
    // Pointers rather than copies, so that the reference returned stays valid after this array is
    // gone.
    QString *const campos[] = {&parametro.FormulaVvt, &parametro.FormulaVve,  &parametro.FormulaVvi,
                               &parametro.FormulaIptu, &parametro.FormulaTcl, &parametro.FormulaTcc,
                               &parametro.FormulaTip, &parametro.FormulaTlp};
    return *campos[indice];
}

// The tables of a year deleted with it, in the order deleted; the parameter row goes last.
const char *const TabelasDoExercicio[] = {"tb_iptu_regra_previo",   "tb_iptu_regra_aliquota",
                                          "tb_iptu_regra_parcelas", "tb_subtipos_valores",
                                          "tb_fator_localizacao_valores", "tb_fator_valores"};

} // namespace

TParametroIptuService::TParametroIptuService(std::shared_ptr<IDAO<TParametroIptu>> ADAO)
    : TGenericDataService<TParametroIptu>(std::move(ADAO))
{
}

// Created on the first call and kept. It holds a plain pointer to this service's manager, so it
// must not be used after this service's data-access object is destroyed.
IImovelService &TParametroIptuService::ImovelService()
{
    if (!FImovelService)
        FImovelService =
            std::make_shared<TImovelService>(std::make_shared<TGenericDAO<TImovel>>(false, &DAO().Manager()));
    return *FImovelService;
}

// ---- Questions about years ----

bool TParametroIptuService::ExercicioEncerrado(const QDate &data_exercicio)
{
    // Counted in the database: the editor closes a year through a data-access object of its own.
    return Count(CreateCriteria().Add(TExpression::Eq(QStringLiteral("DataExercicio"), data_exercicio) &&
                                      TExpression::Eq(QStringLiteral("ExercicioEncerrado"), QStringLiteral("S")))) > 0;
}

// The date is the entity's key, so no criteria are needed.
bool TParametroIptuService::ExisteDataExercicio(const QDate &data) { return Exists(QVariant(data)); }

bool TParametroIptuService::ExisteExercicio() { return CountAll() > 0; }

// Counts rows marked "N" only. A row with neither "N" nor "S" is open for this question and closed
// for ExercicioEncerrado in neither case.
bool TParametroIptuService::ExisteExercicioAberto()
{
    return Count(CreateCriteria().Add(TExpression::Eq(QStringLiteral("ExercicioEncerrado"), QStringLiteral("N")))) > 0;
}

// The latest by date, whether open or closed, and whatever the order in which the years were
// created.
QDate TParametroIptuService::PegarUltimoExercício()
{
    // Take(1) leaves at most one row, which is what lets UniqueResult be used on a table with many
    // years.
    const std::shared_ptr<TParametroIptu> ultimo = CreateCriteria()
                                                      .AddOrder(QStringLiteral("DataExercicio"), TSortOrder::Descending)
                                                      .Take(1)
                                                      .UniqueResult();
    return ultimo ? ultimo->DataExercicio : QDate();
}

// A year can go only while no IPTU batch refers to it. ExcluirExercicio does not repeat this
// question, so it has to be asked before calling it.
bool TParametroIptuService::PodeExcluirExercicio(const QDate &data_exercicio)
{
    // Batches are another entity and need a data-access object of their own; it works on the same
    // connection.
    TGenericDAO<TIptuLote> lotes(true, Connection());
    return lotes.Count(lotes.CreateCriteria().Add(TExpression::Eq(QStringLiteral("DataExercicio"), data_exercicio))) ==
           0;
}

// ---- Opening a year ----

void TParametroIptuService::Executar(const QString &ASql, const QVariantMap &AParametros)
{
    // Runs in whatever transaction the caller has open on this connection, and lets a database
    // error pass to the caller.
    IQueryPtr query = TFireDacQuery::New(Connection());
    query->SQL() << ASql;
    // Values are bound by name, so the map's alphabetical order does not matter.
    for (auto parametro = AParametros.constBegin(); parametro != AParametros.constEnd(); ++parametro)
        query->setParamValue(parametro.key(), parametro.value());
    query->ExecSQL();
}

namespace {

// The user's name of a set-up step of the opening, after the table it fills.
QString EtapaDaAbertura(const QString &ASql)
{
    // Keyed by the table being filled. A new set-up step needs an entry here to be reported under
    // a readable name.
    static const std::pair<const char *, const char *> etapas[] = {
        {"tb_fator_localizacao_valores", "Valores dos fatores de localização"},
        {"tb_fator_valores", "Valores dos itens de fator"},
        {"tb_subtipos_valores", "Valores dos subtipos"},
        {"tb_iptu_regra_aliquota", "Faixas de alíquota do IPTU"},
        {"tb_iptu_regra_parcelas", "Regras de parcelamento"},
        {"tb_iptu_regra_previo", "Faixas do IPTU prévio"}};
    // Takes the third word of the statement and cuts it at the parenthesis: "insert into
    // tb_fator_valores(id,id_item,data)" gives "tb_fator_valores(id,id_item,data)" and then
    // "tb_fator_valores". This works only for statements that begin with "insert into" and the
    // table.
    const QString tabela = ASql.simplified().section(QLatin1Char(' '), 2, 2).section(QLatin1Char('('), 0, 0);
    // The whole name is compared, not a prefix, and case is ignored.
    for (const auto &[nome, etapa] : etapas)
        if (tabela.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(etapa);
    // A table without an entry is reported by its own name.
    return tabela;
}

} // namespace

// Only exceptions derived from std::exception are absorbed; anything else goes up and rolls the
// opening back. Meant for steps whose missing rows the year can do without, while Executar is for
// those that must succeed.
void TParametroIptuService::ExecutarIgnorandoErro(const QString &ASql, const QVariantMap &AParametros)
{
    try {
        Executar(ASql, AParametros);
    } catch (const std::exception &erro) {
        // The failed statement is undone alone; the opening goes on and reports it at the end.
        // The user reads what blocked in Portuguese; the engine's own text goes to the error output.
        const QString recusa = MensagemRecusaBanco(erro);
        // Gives, for example, "Valores dos subtipos: o banco de dados recusou o comando." when no
        // specific message is found for the error.
        const QString etapa = EtapaDaAbertura(ASql) + QStringLiteral(": ") +
                              (recusa.isEmpty() ? QStringLiteral("o banco de dados recusou o comando.") : recusa);
        qWarning("Abertura de exercício: etapa ignorada após erro: %s: %s", qUtf8Printable(EtapaDaAbertura(ASql)),
                 erro.what());
        FEtapasComErro << etapa;
    }
}

// Copies from the latest year, or prepares a blank one when there is none. The source is chosen
// before the new row is saved, so the new year cannot be picked as its own source.
QStringList TParametroIptuService::ProcessarNovoExercicio(const QDate &data_exercicio, const QDate &data_referencia)
{
    return ProcessarNovoExercicio(data_exercicio, data_referencia,
                           ExisteExercicio() ? QVariant(PegarUltimoExercício()) : QVariant());
}

QStringList TParametroIptuService::ProcessarNovoExercicio(const QDate &data_exercicio, const QDate &data_referencia,
                                                          const QVariant &CopiarDoExercicio)
{
    // Only a successful opening empties the list on return, so one that threw may have left
    // entries behind.
    FEtapasComErro.clear();
    StartTransaction();
    try {
        auto parametro = std::make_shared<TParametroIptu>();
        parametro->DataExercicio = data_exercicio;
        // The reference date becomes the due date of the single payment, also when the year is a
        // copy.
        parametro->DataVencimentoCotaUnica = data_referencia;
        parametro->ExercicioEncerrado = QStringLiteral("N");
        parametro->TipoAliquotaIptu = QStringLiteral("U");
        parametro->DescontoCotaUnica = 10;
        // Standard formulas go in first; a copy overwrites them below. If the source year is not
        // found, these defaults remain.
        for (int i = 0; i < 8; ++i)
            formulaDe(*parametro, i) = TFuncoesCalculoIPTU::getFormulaPadrao(QString::fromLatin1(Formulas[i]));

        // A null variant, not an invalid date, is what asks for a blank year.
        const bool copia = !CopiarDoExercicio.isNull();
        if (copia)
            if (const auto origem = Find(QVariant(CopiarDoExercicio.toDate()))) {
                Refresh(*origem); // as the editor last saved it
                // The due date and the closed mark are deliberately absent from this list: the
                // copy of a closed year starts open, with the due date given by the caller.
                parametro->ValorM2Terreno = origem->ValorM2Terreno;
                parametro->DescontoCotaUnica = origem->DescontoCotaUnica;
                parametro->ValorMinimoIptu = origem->ValorMinimoIptu;
                parametro->ValorTcc = origem->ValorTcc;
                parametro->ValorTip = origem->ValorTip;
                parametro->ValorTlp = origem->ValorTlp;
                parametro->TipoAliquotaIptu = origem->TipoAliquotaIptu;
                parametro->FatorAliquotaIptu = origem->FatorAliquotaIptu;
                for (int i = 0; i < 8; ++i)
                    formulaDe(*parametro, i) = formulaDe(*origem, i);
            }
        // The parameter row and the value rows share the transaction, so neither remains without
        // the other if an error gets this far.
        Save(parametro);

        if (copia)
            PreparacaoPorCopia(data_exercicio, CopiarDoExercicio.toDate());
        else
            PreparacaoEmBranco(data_exercicio);
        // Reached even when some set-up steps failed; the returned list is the only sign of them.
        Commit();
        // The editor changes the year through its own data-access object.
        Evict(*parametro);
    } catch (...) {
        // Undoes the parameter row and every set-up step together, then hands the same error to
        // the caller.
        Rollback();
        throw;
    }
    // Returns the messages and leaves the member empty for the next opening. An empty result means
    // that no step failed.
    return std::exchange(FEtapasComErro, {});
}

// Value rows are first inserted without a value and then updated with the initial ones, so each
// insert must precede its update. No rate bands or instalment rules are created: a blank year
// starts without them.
void TParametroIptuService::PreparacaoEmBranco(const QDate &data_exercicio)
{
    const QVariantMap data{{QStringLiteral("data"), data_exercicio}};
    // One row per location factor. The cast is needed because Firebird cannot tell the type of a
    // parameter that stands alone in a select list.
    const QString valoresLocalizacao =
        QStringLiteral("insert into tb_fator_localizacao_valores(id, id_fator_localizacao, data) "
                       "select GEN_ID(TB_FATOR_LOCALIZACAO_VALORES_PK,1), id_fator_localizacao, cast(:data as date) "
                       "from tb_fator_localizacao");

    IQueryPtr contagem = TFireDacQuery::New(Connection());
    contagem->SQL() << QStringLiteral("select count(*) from tb_fator_localizacao");
    contagem->Open();
    // Without location factors the insert above would select nothing, so two are created first.
    // With factors already registered, their value rows are only inserted, and the values stay for
    // the user to fill.
    if (contagem->Fields()[0].AsInteger() == 0) {
        for (const QString &descricao : {QStringLiteral("CENTRO"), QStringLiteral("ZONA RURAL")})
            Executar(QStringLiteral("insert into tb_fator_localizacao(id_fator_localizacao,descricao) "
                                    "values(GEN_ID(TB_FATOR_LOCALIZACAO_PK,1),:descricao)"),
                     {{QStringLiteral("descricao"), descricao}});
        // Must come after the factors are inserted and before the updates, which change existing
        // rows only.
        ExecutarIgnorandoErro(valoresLocalizacao, data);
        // CENTRO receives 1.20 and ZONA RURAL 1.00. The ids came from the generator, so they are
        // found again by description.
        for (const auto &[descricao, valor] :
             {std::pair{QStringLiteral("CENTRO"), 1.20}, std::pair{QStringLiteral("ZONA RURAL"), 1.00}})
            Executar(QStringLiteral("update tb_fator_localizacao_valores set valor_fator = :valor "
                                    "where id_fator_localizacao = :id and data = :data"),
                     {{QStringLiteral("valor"), valor},
                      {QStringLiteral("id"), ImovelService().getIdFatorLocalizacao(descricao).toInt()},
                      {QStringLiteral("data"), data_exercicio}});
    } else {
        ExecutarIgnorandoErro(valoresLocalizacao, data);
    }

    // One row per registered factor item, still without a value.
    ExecutarIgnorandoErro(QStringLiteral("insert into tb_fator_valores(id,id_item,data) "
                                         "select GEN_ID(TB_FATOR_VALORES_PK,1), id_item, cast(:data as date) "
                                         "from ti_fator_itens"),
                          data);
    // Depends on the rows inserted just above: it updates them and creates none.
    InserirValoresIniciaisFatoresTerrenoEdificacao(data_exercicio);
    // One row per combination: TB_SUBTIPOS holds one row per item of a combination.
    ExecutarIgnorandoErro(QStringLiteral("insert into tb_subtipos_valores(id,fator,cod_combinacao,data) "
                                         "select GEN_ID(TB_SUBTIPOS_VALORES_PK,1), fator, cod_combinacao, "
                                         "cast(:data as date) "
                                         "from (select distinct fator, cod_combinacao from tb_subtipos) combinacoes"),
                          data);
    // Each band begins one cent after the previous one ends: 10.00 falls in the first and 10.01 in
    // the second. These inserts use Executar, so a failure here cancels the opening.
    for (const auto &[inferior, superior] : FaixasPrevio)
        Executar(QStringLiteral("insert into tb_iptu_regra_previo(valor_iptu1,valor_iptu2,id,data) "
                                "values(:inferior,:superior,GEN_ID(TB_IPTU_REGRA_PREVIO_PK,1),:data)"),
                 {{QStringLiteral("inferior"), inferior},
                  {QStringLiteral("superior"), superior},
                  {QStringLiteral("data"), data_exercicio}});
}

// Copies only what the source year holds: an item or combination with no row there gets none in
// the new year. The steps are independent, and one that fails does not keep the others from
// running.
void TParametroIptuService::PreparacaoPorCopia(const QDate &data_exercicio, const QDate &origem)
{
    // Both dates are bound in every statement below, so each one must mention :nova and :origem.
    const QVariantMap datas{{QStringLiteral("nova"), data_exercicio}, {QStringLiteral("origem"), origem}};
    // The value tables hold one row per key and year; where a legacy year has two, the valued one
    // is copied.
    ExecutarIgnorandoErro(
        QStringLiteral("insert into tb_fator_localizacao_valores(id, id_fator_localizacao,data,valor_fator) "
                       "select GEN_ID(TB_FATOR_LOCALIZACAO_VALORES_PK,1), id_fator_localizacao, cast(:nova as date), "
                       "valor_fator "
                       "from (select id_fator_localizacao, max(valor_fator) as valor_fator "
                       "from tb_fator_localizacao_valores where data = :origem group by id_fator_localizacao) v"),
        datas);
    // MAX ignores nulls, so an item with one empty row and one row of 1.20 yields a single row of
    // 1.20. If both rows are empty, the copy is empty too.
    ExecutarIgnorandoErro(QStringLiteral("insert into tb_fator_valores(id, id_item,data,valor_fator) "
                                         "select GEN_ID(TB_FATOR_VALORES_PK,1), id_item, cast(:nova as date), "
                                         "valor_fator "
                                         "from (select id_item, max(valor_fator) as valor_fator "
                                         "from tb_fator_valores where data = :origem group by id_item) v"),
                          datas);
    // The key here is the pair of factor and combination, so both columns are grouped.
    ExecutarIgnorandoErro(QStringLiteral("insert into tb_subtipos_valores(id,fator,cod_combinacao,valor,data) "
                                         "select GEN_ID(TB_SUBTIPOS_VALORES_PK,1), fator, cod_combinacao, valor, "
                                         "cast(:nova as date) "
                                         "from (select fator, cod_combinacao, max(valor) as valor "
                                         "from tb_subtipos_valores where data = :origem "
                                         "group by fator, cod_combinacao) v"),
                          datas);
    // Bands are copied row for row, without grouping, because one item may rightly have several.
    // The single rate, stored under item -1, is copied the same way.
    ExecutarIgnorandoErro(
        QStringLiteral("insert into tb_iptu_regra_aliquota(id,id_item,aliquota,valor_venal_minimo,valor_venal_maximo,data) "
                       "select gen_id(tb_iptu_regra_aliquota_pk,1),id_item,aliquota,valor_venal_minimo,"
                       "valor_venal_maximo,cast(:nova as date) "
                       "from tb_iptu_regra_aliquota where data = :origem"),
        datas);
    ExecutarIgnorandoErro(
        QStringLiteral("insert into tb_iptu_regra_parcelas(id,qtd_parcelas,valor_iptu_minimo,valor_iptu_maximo,data) "
                       "select gen_id(tb_iptu_regra_parcelas_pk,1),qtd_parcelas,valor_iptu_minimo,valor_iptu_maximo,"
                       "cast(:nova as date) "
                       "from tb_iptu_regra_parcelas where data = :origem"),
        datas);
    // Copied from the source year, so the constants of a blank year are not used here.
    ExecutarIgnorandoErro(QStringLiteral("insert into tb_iptu_regra_previo(id,valor_iptu1,valor_iptu2,data) "
                                         "select gen_id(tb_iptu_regra_previo_pk,1),valor_iptu1,valor_iptu2,"
                                         "cast(:nova as date) "
                                         "from tb_iptu_regra_previo where data = :origem"),
                          datas);
}

// Writes the constants over value rows that must already exist for the year; where a row is
// missing, the update changes nothing. It opens no transaction of its own.
void TParametroIptuService::InserirValoresIniciaisFatoresTerrenoEdificacao(const QDate &data_exercicio)
{
    for (const TValorInicial &fator : ValoresIniciais) {
        int32_t item = 0;
        for (const double valor : fator.Valores) {
            // The number advances before the lookup, even when the item turns out to be missing,
            // so later values keep their place: the third value of FT_LIM, 0.70, is always tried
            // with item 3.
            const int32_t idItem = ImovelService().GetIdItem(QString::fromLatin1(fator.Fator), ++item).toInt();
            // A null id converts to 0, meaning that the item is not registered in this database.
            if (idItem == 0)
                continue;
            Executar(QStringLiteral("update tb_fator_valores set valor_fator = :valor where id_item = :id and data = :data"),
                     {{QStringLiteral("valor"), valor}, {QStringLiteral("id"), idItem}, {QStringLiteral("data"), data_exercicio}});
        }
    }
}

// ---- Deleting a year, and the single rate ----

void TParametroIptuService::ExcluirExercicio(const QDate &data_exercicio)
{
    // An unknown year is left alone before any transaction starts.
    if (!ExisteDataExercicio(data_exercicio))
        return;
    const QVariantMap data{{QStringLiteral("data"), data_exercicio}};
    StartTransaction();
    try {
        // The names come from the fixed list above, so they can be put into the text; a table name
        // cannot be a bound parameter. Any failure restores all the tables.
        for (const char *tabela : TabelasDoExercicio)
            Executar(QStringLiteral("delete from %1 where data = :data").arg(QString::fromLatin1(tabela)), data);
        Executar(QStringLiteral("delete from tb_parametros_imovel_iptu where data_exercicio = :data"), data);
        // The manager may hold the year's row: it is gone now.
        if (const auto parametro = Find(QVariant(data_exercicio)))
            Evict(*parametro);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

// Replaces every rate band of the year, including those tied to items, with one band that covers
// all values. The year's rate mode is not changed here.
void TParametroIptuService::SalvarAliquotaUnica(const QDate &data_exercicio, std::optional<double> aliquota)
{
    StartTransaction();
    try {
        // The delete and the insert share the transaction, so a failed insert brings the old bands
        // back.
        Executar(QStringLiteral("delete from tb_iptu_regra_aliquota where data = :data"),
                 {{QStringLiteral("data"), data_exercicio}});
        auto faixa = std::make_shared<TIptuRegraAliquota>();
        // -1 stands in place of an item's id, as the rate applies to no item in particular.
        faixa->IdItem = -1;
        // No rate given is stored as a rate of 0, not as a missing band.
        faixa->Aliquota = aliquota.value_or(0);
        faixa->ValorVenalMinimo = 0;
        faixa->ValorVenalMaximo = 9999999999999.99;
        faixa->Data = data_exercicio;
        Manager().Save(faixa);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}
