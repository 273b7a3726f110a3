/*
 * Lists and stores the values that two tables keep per date, one table keyed by location factor,
 * the other by factor and combination code. The listing methods each build a select and pass it to
 * one shared reader, which turns the rows into lists of variants. The saving methods pass table,
 * value column and key to gravar, which deletes, updates or inserts inside a transaction. Queries
 * and transactions share the connection of the DAO in FDAO.
 */
#include "UValoresExercicioIPTU.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"

using namespace Tarvik;

// A null ADAO is replaced by a DAO of the object's own, so FDAO is set from here on and the other
// methods use it unchecked.
TValoresExercicioIPTU::TValoresExercicioIPTU(std::shared_ptr<IDAO<>> ADAO)
    : FDAO(ADAO ? std::move(ADAO) : std::make_shared<TGenericDAO<>>(true))
{
}

namespace {

// Columns are read by position, so AColunas must match the select of the caller, and a new column
// there needs a higher count here. No rows give an empty list.
QVector<QVariantList> valoresIPTULinhas(IQuery &AQuery, int AColunas)
{
    AQuery.Open();
    QVector<QVariantList> linhas;
    TDataSet &dados = AQuery.getDataset();
    for (dados.First(); !dados.Eof(); dados.Next()) {
        QVariantList linha;
        for (int i = 0; i < AColunas; ++i)
            linha << dados.CurrentValue(i);
        linhas << linha;
    }
    return linhas;
}

} // namespace

QVector<QVariantList> TValoresExercicioIPTU::LinhasFatorLocalizacao(const QDate &AExercicio)
{
    IQueryPtr query = TFireDacQuery::New(FDAO->Connection());
    // The date condition belongs in the join: in a where clause it would drop the factors without
    // a value on that date. max folds several value rows of one factor into one and skips nulls,
    // so null and 1.2 give 1.2.
    query->SQL() << QStringLiteral("select f.id_fator_localizacao, f.descricao, max(v.valor_fator) as valor_fator")
                 << QStringLiteral("from tb_fator_localizacao f")
                 << QStringLiteral("left join tb_fator_localizacao_valores v on (v.id_fator_localizacao = "
                                   "f.id_fator_localizacao and v.data = :data)")
                 << QStringLiteral("group by f.id_fator_localizacao, f.descricao")
                 << QStringLiteral("order by f.id_fator_localizacao");
    query->setParamValue(QStringLiteral("data"), AExercicio);
    return valoresIPTULinhas(*query, 3);
}

QVector<QVariantList> TValoresExercicioIPTU::LinhasSubtipos(const QDate &AExercicio)
{
    IQueryPtr query = TFireDacQuery::New(FDAO->Connection());
    // One combination spans several rows of tb_subtipos, one per item; the grouping folds them and
    // list joins their descriptions, as in "A - B". The value comes from a subselect because
    // joining the value rows would repeat the descriptions once for each of them.
    query->SQL() << QStringLiteral("select sub.fator, f.descricao as subtipo, sub.cod_combinacao,")
                 << QStringLiteral("list(i.descricao, ' - ') as combinacao,")
                 << QStringLiteral("(select max(v.valor) from tb_subtipos_valores v where v.fator = sub.fator")
                 << QStringLiteral(" and v.cod_combinacao = sub.cod_combinacao and v.data = :data) as valor")
                 << QStringLiteral("from tb_subtipos sub")
                 << QStringLiteral("inner join ti_fator f on (f.fator = sub.fator)")
                 << QStringLiteral("inner join ti_fator_itens i on (i.id_item = sub.id_item)")
                 << QStringLiteral("group by sub.fator, f.descricao, sub.cod_combinacao")
                 << QStringLiteral("order by sub.fator, sub.cod_combinacao");
    query->setParamValue(QStringLiteral("data"), AExercicio);
    return valoresIPTULinhas(*query, 5);
}

void TValoresExercicioIPTU::SalvarFatorLocalizacao(const QDate &AExercicio, int32_t AIdFator,
                                                   std::optional<double> AValor)
{
    // The map's key serves as parameter name in the condition and as column name in an insert, so
    // it must be spelt as both.
    gravar(QStringLiteral("tb_fator_localizacao_valores"), QStringLiteral("valor_fator"),
           QStringLiteral("id_fator_localizacao = :id_fator_localizacao"),
           {{QStringLiteral("id_fator_localizacao"), AIdFator}}, AExercicio, AValor);
}

void TValoresExercicioIPTU::SalvarSubtipo(const QDate &AExercicio, const QString &AFator, int32_t ACodCombinacao,
                                          std::optional<double> AValor)
{
    gravar(QStringLiteral("tb_subtipos_valores"), QStringLiteral("valor"),
           QStringLiteral("fator = :fator and cod_combinacao = :cod_combinacao"),
           {{QStringLiteral("fator"), AFator}, {QStringLiteral("cod_combinacao"), ACodCombinacao}}, AExercicio, AValor);
}

// Table, column and condition become part of the SQL text, as names cannot be bound; both callers
// pass literals for them. The values themselves are bound as parameters.
void TValoresExercicioIPTU::gravar(const QString &ATabela, const QString &AColunaValor, const QString &AChave,
                                   const QVariantMap &AValoresChave, const QDate &AExercicio,
                                   std::optional<double> AValor)
{
    // Comes before the transaction, so an exception from here leaves nothing to roll back.
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("PAR_IPTU_EDI"));
    // Binds what the statements below have in common. :valor is left out because the delete and
    // the count do not have it.
    const auto vincular = [&](IQuery &AQuery) {
        AQuery.setParamValue(QStringLiteral("data"), AExercicio);
        for (auto it = AValoresChave.begin(); it != AValoresChave.end(); ++it)
            AQuery.setParamValue(it.key(), it.value());
    };
    FDAO->StartTransaction();
    try {
        IQueryPtr query = TFireDacQuery::New(FDAO->Connection());
        // Tests for presence, not for zero: 0.0 is a value and gets stored.
        if (!AValor) {
            query->SQL() << QStringLiteral("delete from %1 where data = :data and %2").arg(ATabela, AChave);
            vincular(*query);
            query->ExecSQL();
        } else {
            IQueryPtr existe = TFireDacQuery::New(FDAO->Connection());
            existe->SQL() << QStringLiteral("select count(*) from %1 where data = :data and %2").arg(ATabela, AChave);
            vincular(*existe);
            existe->Open();
            existe->getDataset().First();
            // The update has no limit to one row, so duplicates of the same date and key all
            // receive the new value.
            if (existe->getDataset().CurrentValue(0).toInt() > 0) {
                query->SQL() << QStringLiteral("update %1 set %2 = :valor where data = :data and %3")
                                    .arg(ATabela, AColunaValor, AChave);
            } else {
                // Both lists grow in the same loop, which keeps columns and values in step. A
                // subtype gives "id, data, valor, cod_combinacao, fator", as QMap iterates in key
                // order. The id comes from a generator named after the table with "_pk" added.
                QString colunas = QStringLiteral("id, data, ") + AColunaValor;
                QString valores = QStringLiteral("gen_id(%1_pk, 1), :data, :valor").arg(ATabela);
                for (auto it = AValoresChave.begin(); it != AValoresChave.end(); ++it) {
                    colunas += QStringLiteral(", ") + it.key();
                    valores += QStringLiteral(", :") + it.key();
                }
                query->SQL() << QStringLiteral("insert into %1 (%2) values (%3)").arg(ATabela, colunas, valores);
            }
            vincular(*query);
            query->setParamValue(QStringLiteral("valor"), *AValor);
            query->ExecSQL();
        }
        FDAO->Commit();
    } catch (...) {
        // A failed Commit also ends up here; the rethrow lets the caller see the original
        // exception.
        FDAO->Rollback();
        throw;
    }
}
