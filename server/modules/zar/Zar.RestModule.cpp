/*
 * Builds the two accounting modules, doing the table filling inside their constructors. The tenant
 * module takes its classification rows from a resource embedded in the program, parsed once and
 * shared by every tenant; the global module hands its own table to the revenue-nature load. Both
 * paths skip a table that already has rows, so a restart costs a count per table. An exception
 * while filling leaves the constructor, and no module object results.
 */
#include "Zar.RestModule.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.XData.Server.Settings.h"
#include "Zar.Entidades.h"
#include "Zar.ReceitaModelo.Carga.h"

#include <QFile>
#include <QHash>

#include <vector>

using namespace Tarvik;

namespace Zar {

const TTenantModuleConstants ZarModuleConstants{QStringLiteral("Zar"), QStringLiteral("Zar"), QStringLiteral("zar"),
                                                {QStringLiteral("zar")}, true, {}};

namespace {

// One row of the resource without its table name, which is the key of the hash that holds it.
struct TLinhaClassificacao {
    int32_t Codigo = 0;
    QString Descricao;
};

// The rows of the resource by table, in the order of the file: table, code, description.
const QHash<QString, std::vector<TLinhaClassificacao>> &linhasClassificacao()
{
    // Parsed on the first call only, and the language makes that first call safe between threads.
    // If parsing raises, the static stays unset and the next call tries again.
    static const QHash<QString, std::vector<TLinhaClassificacao>> linhas = [] {
        QHash<QString, std::vector<TLinhaClassificacao>> lidas;
        QFile file(QStringLiteral(":/zar/classificacao.tsv"));
        if (!file.open(QIODevice::ReadOnly))
            throw ETarvikCoreException(QStringLiteral("Recurso das tabelas de classificação não encontrado."));
        const QList<QByteArray> brutas = file.readAll().split('\n');
        for (const QByteArray &bruta : brutas) {
            // Skips the empty piece after the final newline, and blank lines with it.
            if (bruta.isEmpty())
                continue;
            const QStringList campos = QString::fromUtf8(bruta).split(QLatin1Char('\t'));
            bool ok = false;
            // value(1) gives an empty text when the line has no second field, so a short line
            // fails the conversion instead of reading past the list. The field count is tested
            // together with it, before campos[0] and campos[2] are used.
            const int32_t codigo = campos.value(1).toInt(&ok);
            if (campos.size() != 3 || !ok)
                throw ETarvikCoreException(QStringLiteral("Linha inválida no recurso das tabelas de classificação: %1")
                                               .arg(QString::fromUtf8(bruta)));
            lidas[campos[0]].push_back({codigo, campos[2]});
        }
        return lidas;
    }();
    return linhas;
}

// Fills an empty table with its rows, all or none.
template <class E>
void popularClassificacao(const IDBConnectionPoolPtr &pool, const std::shared_ptr<TMappingExplorer> &explorer, const QString &tabela)
{
    TGenericDAO<E> dao(true, pool, explorer);
    if (dao.CountAll() > 0)
        return;
    // Looked up before the transaction opens. The iterator stays good because the hash never
    // changes once built.
    const auto linhas = linhasClassificacao().constFind(tabela);
    if (linhas == linhasClassificacao().cend())
        throw ETarvikCoreException(QStringLiteral("Tabela %1 ausente do recurso das tabelas de classificação.").arg(tabela));
    // The DAO rolls back the transaction it left open when it goes.
    dao.StartTransaction();
    for (const TLinhaClassificacao &linha : *linhas) {
        E entidade;
        entidade.Codigo = linha.Codigo;
        entidade.Descricao = linha.Descricao;
        // Replicate returns the instance the DAO manages, and that one, not the local entity, is
        // what has to be evicted. Flush comes first so that nothing of the row is still pending
        // when it is let go.
        const std::shared_ptr<E> gerenciada = dao.Replicate(entidade);
        dao.Flush();
        dao.Evict(*gerenciada);
    }
    dao.Commit();
}

} // namespace

TZarModule::TZarModule(const QString &ASlug, IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders)
    : TTenantModule(ZarModuleConstants, ASlug, std::move(AConnectionPool), ALogAppenders)
{
    // Before the host serves the module, so no request sees a table being filled.
    PopularTabelas();
}

// Each call commits by itself. If the fourth table fails, the first three stay filled, the rest
// are not tried, and the next start skips the filled ones.
void TZarModule::PopularTabelas()
{
    const IDBConnectionPoolPtr pool = GetConnectionPool();
    popularClassificacao<TTipoEntidade>(pool, Explorer(), QStringLiteral("TI_TIPO_ENTIDADE"));
    popularClassificacao<TTipoAtoJuridico>(pool, Explorer(), QStringLiteral("TI_TIPO_ATO_JURIDICO"));
    popularClassificacao<TPeriodicidadeRelLrf>(pool, Explorer(), QStringLiteral("TI_PERIODICIDADE_REL_LRF"));
    popularClassificacao<TTipoAgentePolitico>(pool, Explorer(), QStringLiteral("TI_TIPO_AGENTE_POLITICO"));
    popularClassificacao<TFuncaoGoverno>(pool, Explorer(), QStringLiteral("TI_FUNCAO_GOVERNO"));
    popularClassificacao<TSubFuncaoGoverno>(pool, Explorer(), QStringLiteral("TI_SUBFUNCAO_GOVERNO"));
    popularClassificacao<TDespesaCategoriaEconomica>(pool, Explorer(), QStringLiteral("TI_DESPESA_CATEGORIA_ECONOMICA"));
    popularClassificacao<TDespesaGrupoNatureza>(pool, Explorer(), QStringLiteral("TI_DESPESA_GRUPO_NATUREZA"));
    popularClassificacao<TDespesaModalidadeAplicacao>(pool, Explorer(), QStringLiteral("TI_DESPESA_MODALIDADE_APLICACAO"));
    popularClassificacao<TDespesaElemento>(pool, Explorer(), QStringLiteral("TI_DESPESA_ELEMENTO"));
}

TZarGlobalModule::TZarGlobalModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(QString(), QStringLiteral("ZarGlobal"), ServerSettings().BaseUrl(QStringLiteral("https"), QStringLiteral("zar")),
                               std::move(AConnectionPool), QStringLiteral("ZarGlobal"), ALogAppenders)
{
    // The order matters: the schema has to exist before the tables are brought up to date, and the
    // tables before their rows can be counted and loaded.
    CreateSchemaIfNotExists(QStringLiteral("zar"));
    UpdateDatabase();
    PopularTabelas();
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
    UseRejectAnonymousAccess();
    UseRejectExpiredJwt();
}

void TZarGlobalModule::PopularTabelas()
{
    // A refused file raises from here through the constructor, while a path that is not set leaves
    // only a warning and an empty table.
    PopularReceitaModelo2016(GetConnectionPool(), Explorer(), ServerSettings().ReceitaModelo2016File, TReceitaModeloFiguras::Exercicio2016(),
                             *GetLogger());
}

} // namespace Zar
