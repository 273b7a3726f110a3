// The database functions of the general function library, on the calling thread's connection.
#include "UFuncoes.h"

#include "Entidades.Klv.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.Persistence.Utils.h"

#include <QRegularExpression>
#include <QThread>


using namespace Tarvik;

namespace {

// The default connection is evaluated at each call, on the thread that calls. TExecucaoScript
// passes its own instead, since it also needs it for the transaction.
IQueryPtr newQuery(const QString &sql, const IDBConnectionPtr &connection = TFuncoes::Connection())
{
    IQueryPtr query = TFireDacQuery::New(connection);
    query->SQL() << sql;
    return query;
}

// Each row's fields as texts.
QList<QStringList> rowsOf(const QString &table, const QStringList &fields)
{
    // Table and column names cannot be bound as parameters and are joined into the SQL, so each
    // must pass the identifier check before the text is built.
    RequireSqlIdentifier(table);
    for (const QString &field : fields)
        RequireSqlIdentifier(field);
    IQueryPtr query = newQuery(QStringLiteral("select ") + fields.join(QLatin1Char(',')) + QStringLiteral(" from ") + table);
    query->Open();
    QList<QStringList> rows;
    for (TDataSet &data = query->getDataset(); !data.Eof(); data.Next()) {
        QStringList values;
        // The select lists the columns in the order of fields, so position i is the same column in
        // both.
        for (int i = 0; i < fields.size(); ++i)
            values << query->Fields()[i].AsString();
        rows << values;
    }
    return rows;
}

// Codes are laid out as the day number followed by three digits, so a day covers a closed range:
// day 7 searches 7000 to 7999. The highest code found is returned, or 0 when the day has none.
int64_t lastInvoiceCode(int64_t day)
{
    IQueryPtr query = newQuery(QStringLiteral("select first 1 codigo_automatico from tb_nota_fiscal where "
                                              "codigo_automatico >= :data1 and codigo_automatico <= :data2 "
                                              "order by codigo_automatico desc"));
    query->setParamValue(QStringLiteral("data1"), QVariant::fromValue<qlonglong>(day * 1000));
    query->setParamValue(QStringLiteral("data2"), QVariant::fromValue<qlonglong>(day * 1000 + 999));
    query->Open();
    return query->getDataset().Eof() ? 0 : query->Fields()[0].AsLargeInt();
}

// The text of the exception being handled.
QByteArray currentErrorText()
{
    // Rethrows the current exception to reach its type, so it may only be called from inside a
    // catch block; with none active, "throw;" ends the program.
    try {
        throw;
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "erro desconhecido";
    }
}

// Opens the query itself; callers only have to set the parameters beforehand.
bool countAboveZero(const IQueryPtr &query)
{
    query->Open();
    return !query->getDataset().Eof() && query->Fields()[0].AsLargeInt() > 0;
}

} // namespace

QDate TFuncoes::getDataCliente() { return TPersistenceUtils::getData(TFireDacQuery::New(Connection())); }

QDateTime TFuncoes::getDataHoraCliente() { return TPersistenceUtils::getDataHora(TFireDacQuery::New(Connection())); }

QString TFuncoes::getPathBanco() { return TPersistenceUtils::getPathBanco(Connection()); }

QString TFuncoes::getVersaoBanco() { return TPersistenceUtils::getVersaoBanco(TFireDacQuery::New(Connection())); }

int64_t TFuncoes::getUltimoCodigoData(const QDate &data)
{
    // The day number is the date as yyMMdd. An invalid date formats as an empty text, converts to
    // 0 and so searches codes 0 to 999.
    return lastInvoiceCode(data.toString(QStringLiteral("yyMMdd")).toLongLong());
}

int64_t TFuncoes::getUltimoCodigoDia(int64_t dias) { return lastInvoiceCode(dias); }

QString TFuncoes::HintTabelaInterna(const QString &NomeTabela, const QStringList &Campos)
{
    QStringList lines;
    // Only the first two fields are used: a row "1", "Normal" becomes "1-Normal", and a single
    // field stands alone. Lines are separated by a carriage return.
    for (const QStringList &row : rowsOf(NomeTabela, Campos))
        lines << (row.size() > 1 ? row.at(0) + QLatin1Char('-') + row.at(1) : row.value(0));
    return lines.join(QLatin1Char('\r'));
}

QString TFuncoes::ExpressaoRegularTabelaInterna(const QString &NomeTabela, const QString &campo)
{
    QStringList codes;
    // Escaped so that a code is matched literally: the dot in "1.2" must not match just any
    // character.
    for (const QStringList &row : rowsOf(NomeTabela, {campo}))
        codes << QRegularExpression::escape(row.at(0));
    // Codes A and B give "(A|B)". An empty table gives an empty text rather than "()".
    return codes.isEmpty() ? QString() : QLatin1Char('(') + codes.join(QLatin1Char('|')) + QLatin1Char(')');
}

// The row with id_cidade itself is left out, so a city being edited does not clash with its own
// code.
bool TFuncoesCidade::existe(const QString &ibge, int32_t id_cidade)
{
    IQueryPtr query = newQuery(QStringLiteral("select count(*) from tc_cidade where id_cidade <> :id_cidade and codigo=:codigo"));
    query->setParamValue(QStringLiteral("id_cidade"), id_cidade);
    query->setParamValue(QStringLiteral("codigo"), ibge);
    return countAboveZero(query);
}

bool TFuncoesTomador::ExisteTomador(const QString &_cpf_cnpj, int32_t _id)
{
    // Id 0 means there is no row to leave out. The clause and its parameter below hang on the same
    // test and must stay together, or the query and its bindings would disagree.
    IQueryPtr query = newQuery(QStringLiteral("select count(*) from tb_tomador where cpf_cnpj = :cpf_cnpj") +
                               (_id != 0 ? QStringLiteral(" and id_tomador <> :id_tomador") : QString()));
    // Normalised before the comparison, so the stored column has to be in the same form for a
    // match.
    query->setParamValue(QStringLiteral("cpf_cnpj"), TFuncoes::getSomenteNumeros(_cpf_cnpj));
    if (_id != 0)
        query->setParamValue(QStringLiteral("id_tomador"), _id);
    return countAboveZero(query);
}

bool TFuncoesTomador::getTomadorOrgaoPublico(int32_t _id_tomador)
{
    const auto tomador = TGenericDAO<TTomador>(true, TFuncoes::Connection()).Find(QVariant(_id_tomador));
    // A taxpayer that is not found gives false, the same answer as one that is not a public body.
    return tomador && tomador->OrgaoPublico == QLatin1String("S");
}

bool TFuncoesTomador::PodeApagarTomador(int32_t) { return false; }

int32_t TFuncoesConvenio::id_convenio(int32_t id_receita)
{
    const auto receita = TGenericDAO<TReceita>(true, TFuncoes::Connection()).Find(QVariant(id_receita));
    return receita ? id_convenio(receita->Convenio) : 0;
}

int32_t TFuncoesConvenio::id_convenio(const TDam &dam)
{
    // One DAO serves the lookups of all the slots.
    TGenericDAO<TReceita> dao(true, TFuncoes::Connection());
    return id_convenio(dao, dam);
}

int32_t TFuncoesConvenio::id_convenio(IDAO<> &dao, const TDam &dam)
{
    // Slots are tried in order and the first one with a non-zero agreement wins. If slot 1 has
    // none and slot 2 has agreement 7, the result is 7 and slot 3 is never looked up.
    for (const std::optional<int32_t> &idReceita : {dam.Rec1Id, dam.Rec2Id, dam.Rec3Id, dam.Rec4Id, dam.Rec5Id}) {
        if (!idReceita || *idReceita == 0)
            continue;
        // The untyped DAO returns a base pointer; the static cast holds only because the same call
        // asks for TReceita, so the two types must change together.
        const auto receita = std::static_pointer_cast<TReceita>(dao.Find(typeid(TReceita), QVariant(*idReceita)));
        if (receita)
            if (const int32_t convenio = id_convenio(receita->Convenio))
                return convenio;
    }
    return 0;
}

int32_t TFuncoesConvenio::id_convenio(const TLazy<TConvenio> &convenio)
{
    // The stored key already answers the question, so an agreement not yet loaded is not fetched
    // just for its id.
    if (!convenio.Loaded())
        return convenio.Key().isNull() ? 0 : convenio.Key().toInt();
    const TConvenio *alvo = convenio.Get();
    return alvo ? alvo->IdConvenio : 0;
}

// Adds 1 to the sum of the monthly rates strictly between the due month and the payment month. Due
// in March and paid in June counts April and May: rates 1.0 and 0.9 give 2.9. The same or the
// following month gives 1.
double TFuncoesSelic::selic_acumulada(const QDate &data_vencimento, const QDate &data_pagamento)
{
    IQueryPtr query = newQuery(
        QStringLiteral("SELECT coalesce(sum(valor),0) + 1 FROM (\n"
                       "SELECT CAST((CAST(ano AS VARCHAR(4)) || '-' || CAST(mes AS VARCHAR(2)) || '-1') AS DATE) AS data,valor FROM tc_selic\n"
                       ") AS tabela\n"
                       "WHERE\n"
                       "data > :inicio AND data < :fim"));
    // Each rate is dated the first of its month. Moving both limits to the first as well, with
    // strict comparisons, leaves out the due month and the payment month whatever the day.
    query->setParamValue(QStringLiteral("inicio"), QDate(data_vencimento.year(), data_vencimento.month(), 1));
    query->setParamValue(QStringLiteral("fim"), QDate(data_pagamento.year(), data_pagamento.month(), 1));
    query->Open();
    return query->Fields()[0].AsFloat();
}

bool TFuncoesCnae::existeCnae(const QString &sessao, const QString &divisao, const QString &grupo,
                              const QString &classe, const QString &subclasse, const QString &denominacao,
                              const QString &versao)
{
    // Builds the condition level by level. names and values grow in step, because the binding loop
    // at the end pairs them by position.
    QString sql = QStringLiteral("select count(*) from ti_cnae where sessao = :sessao");
    QVariantList values{sessao};
    QStringList names{QStringLiteral("sessao")};
    const std::pair<const char *, const QString *> levels[] = {
        {"divisao", &divisao}, {"grupo", &grupo}, {"classe", &classe}, {"subclasse", &subclasse}};
    for (const auto &[column, value] : levels) {
        const QString name = QString::fromLatin1(column);
        // An empty level has to be stored as null, which "= ''" would not find; with grupo empty
        // the text gains "and grupo is null" and nothing is bound for it.
        if (value->isEmpty()) {
            sql += QStringLiteral(" and ") + name + QStringLiteral(" is null");
        } else {
            sql += QStringLiteral(" and ") + name + QStringLiteral(" = :") + name;
            names << name;
            values << *value;
        }
    }
    sql += QStringLiteral(" and denominacao = :denominacao and versao = :versao");
    names << QStringLiteral("denominacao") << QStringLiteral("versao");
    values << denominacao << versao;
    IQueryPtr query = newQuery(sql);
    for (int i = 0; i < names.size(); ++i)
        query->setParamValue(names.at(i), values.at(i));
    return countAboveZero(query);
}

bool TFuncoesCnae::existeCnaesVersao(const QString &versao)
{
    IQueryPtr query = newQuery(QStringLiteral("select count(*) from ti_cnae where versao = :versao"));
    query->setParamValue(QStringLiteral("versao"), versao);
    return countAboveZero(query);
}

QString TFuncoesCnae::getDenominacao(const QString &subclasse)
{
    TGenericDAO<TCnae> dao(true, TFuncoes::Connection());
    const auto cnae = dao.CreateCriteria().Add(TExpression::Eq(QStringLiteral("Subclasse"), subclasse)).UniqueResult();
    return cnae ? cnae->Denominacao : QString();
}

// Works in two ways. With an empty sTabela it sets the generator to nIncremento and returns 0;
// otherwise it advances the generator by nIncremento and returns the new value. sTabela is only
// tested for being empty and never reaches the SQL.
int64_t TFuncoesCnae::pGenerator(const QString &nome, const QString &sTabela, int32_t nIncremento)
{
    RequireSqlIdentifier(nome);
    if (sTabela.isEmpty()) {
        newQuery(QStringLiteral("set generator ") + nome + QStringLiteral(" to ") + QString::number(nIncremento))->ExecSQL();
        return 0;
    }
    // gen_id works outside transaction control, so a rollback does not give the number back. An
    // increment of 0 just reads the current value.
    IQueryPtr query = newQuery(QStringLiteral("select gen_id( ") + nome + QStringLiteral(", ") +
                               QString::number(nIncremento) + QStringLiteral(") from rdb$database"));
    query->Open();
    return query->Fields()[0].AsLargeInt();
}

void TFuncoesReceitaFederal::ConsultarCpfCnpj(const QString &) {}

namespace {

// Every statement thread started and not yet waited for by the orderly end.
struct TScriptsEmExecucao {
    std::mutex Mutex;
    // These shared pointers keep a run alive when its caller drops the result; without them the
    // destructor would wait for the thread right there.
    std::vector<TExecucaoScriptPtr> Execucoes;
};

TScriptsEmExecucao &scriptsEmExecucao()
{
    static TScriptsEmExecucao scripts;
    return scripts;
}

} // namespace

TExecucaoScript::TExecucaoScript(const QString &ASql)
{
    // The thread writes to members through this, so the object must outlive it, which the
    // destructor ensures by joining. The SQL is copied into the closure because the caller's text
    // may be gone before the thread starts.
    FThread = std::thread([this, sql = ASql] {
        IDBConnectionPtr connection;
        try {
            // Taken inside the thread, so the run has that thread's connection, and inside the
            // try, so a failed connection is recorded like a failed statement.
            connection = TFuncoes::Connection();
            IQueryPtr query = newQuery(sql, connection);
            connection->StartTransaction();
            query->ExecSQL();
            connection->Commit();
        } catch (...) {
            // The text is saved before the rollback, so a failing rollback cannot replace the
            // original cause.
            FFalha = QString::fromUtf8(currentErrorText());
            if (connection && connection->InTransaction()) {
                // An exception leaving the thread function would end the program, so failures of
                // the clean-up are swallowed here and at the disconnect.
                try {
                    connection->Rollback();
                } catch (...) {
                }
            }
        }
        if (connection) {
            try {
                connection->Disconnect();
            } catch (...) {
            }
        }
        // Set last, after FFalha and the disconnect, so a run seen as ended has nothing left to do
        // and joining it is brief.
        FTerminada = true;
    });
}

TExecucaoScript::~TExecucaoScript() { Aguardar(); }

QString TExecucaoScript::Aguardar()
{
    // The lock keeps two callers from joining the same thread. The second finds it no longer
    // joinable and returns the same text, which is empty when the statement succeeded.
    std::lock_guard lock(FMutex);
    if (FThread.joinable())
        FThread.join();
    return FFalha;
}

TExecucaoScriptPtr TBDProcedures::TrimTabelasThread() { return ExecuteScriptThread(QStringLiteral("Execute procedure TRIM_TABELAS;")); }

TExecucaoScriptPtr TBDProcedures::ExecuteScriptThread(const QString &ASql)
{
    auto execucao = std::make_shared<TExecucaoScript>(ASql);
    TScriptsEmExecucao &scripts = scriptsEmExecucao();
    std::lock_guard lock(scripts.Mutex);
    // Runs that ended and that no caller holds any more are let go.
    std::erase_if(scripts.Execucoes, [](const TExecucaoScriptPtr &e) {
        // A count of 1 means only this list still holds the run. Failed runs stay listed so that
        // AguardarScripts can report them.
        return e.use_count() == 1 && e->Terminada() && e->Aguardar().isEmpty();
    });
    scripts.Execucoes.push_back(execucao);
    return execucao;
}

QStringList TBDProcedures::AguardarScripts()
{
    std::vector<TExecucaoScriptPtr> execucoes;
    {
        TScriptsEmExecucao &scripts = scriptsEmExecucao();
        std::lock_guard lock(scripts.Mutex);
        // The list is emptied under the lock and the waiting happens outside it, so other threads
        // can still start scripts meanwhile; those are left for a later call.
        execucoes.swap(scripts.Execucoes);
    }
    QStringList falhas;
    for (const TExecucaoScriptPtr &execucao : execucoes) {
        const QString falha = execucao->Aguardar();
        // A failure is reported here only when nobody else holds the run; another holder can read
        // it through Aguardar.
        if (!falha.isEmpty() && execucao.use_count() == 1)
            falhas << falha;
    }
    return falhas;
}

QString TFuncoes::SqlLocalizacaoCartografica(const QString &AAlias)
{
    QStringList partes;
    // Parts 1, 2, 3, 4 and 5 give "0001.0002.0003.0004.0005": five groups of four plus four dots
    // make the 24 characters of the cast. One null part makes the whole expression null.
    for (const char *parte : {"distrito", "setor", "quadra", "lote", "unidade"})
        partes << QStringLiteral("lpad(cast(%1.inscricao_%2 as varchar(4)), 4, '0')").arg(AAlias, QLatin1String(parte));
    return QStringLiteral("cast(%1 as varchar(24))").arg(partes.join(QStringLiteral(" || '.' || ")));
}

QString TFuncoes::SqlCpfCnpjFormatado(const QString &AColuna)
{
    const auto trecho = [&AColuna](int AInicio, int ATamanho) {
        return QStringLiteral("substring(%1 from %2 for %3)").arg(AColuna).arg(AInicio).arg(ATamanho);
    };
    // Eleven characters 12345678901 become 123.456.789-01 and fourteen 12345678901234 become
    // 12.345.678/9012-34; any other length falls through the case to null. The first arg call
    // fills %1 to %9, its limit, so %10 needs the second.
    return QStringLiteral("case when trim(coalesce(%1, '')) = '' then null "
                          "when char_length(%1) = 11 then %2 || '.' || %3 || '.' || %4 || '-' || %5 "
                          "when char_length(%1) = 14 then %6 || '.' || %7 || '.' || %8 || '/' || %9 || '-' || %10 end")
        .arg(AColuna, trecho(1, 3), trecho(4, 3), trecho(7, 3), trecho(10, 2), trecho(1, 2), trecho(3, 3), trecho(6, 3),
             trecho(9, 4))
        .arg(trecho(13, 2));
}

QString TFuncoes::SqlJuncaoUltimoAlvara(const QString &AContribuinte, const QString &AAlvara, const QString &ATipo)
{
    // A licence is joined only if the same taxpayer has none with a later data_lancamento, nor one
    // of equal date and higher id: of ids 5 and 8 on one day, 8 is taken. The left joins keep
    // taxpayers without a licence. The inner alias is AAlvara plus "_n", so the outer query must
    // not use that name.
    return QStringLiteral("left join tb_alvara %2 on (%2.id_contribuinte = %1.id_contribuinte and not exists (select 1 from "
                          "tb_alvara %2_n where %2_n.id_contribuinte = %2.id_contribuinte and (%2_n.data_lancamento > "
                          "%2.data_lancamento or (%2_n.data_lancamento = %2.data_lancamento and %2_n.id_alvara > %2.id_alvara)))) "
                          "left join tb_alvara_tipo %3 on (%3.id_tipo_alvara = %2.id_tipo_alvara)")
        .arg(AContribuinte, AAlvara, ATipo);
}
