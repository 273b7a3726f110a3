/*
 * Enters the tax model's classes in the entity catalog and creates the sequences that do not
 * belong to a table's key. KlvSequences supplies the names, and CreateKlvSequences turns each into
 * a CREATE SEQUENCE statement on the FireDAC connection. Registration only fills the catalog and
 * needs no connection.
 */
#include "Entidades.Klv.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"

using namespace Tarvik;

// A new entity class needs its own line here as well as a Map; without it the catalog does not
// learn of the class from this function.
void RegisterKlvEntities()
{
    TEntityCatalog::Register<TCidade>();
    TEntityCatalog::Register<TBairro>();
    TEntityCatalog::Register<TLogradouroTipo>();
    TEntityCatalog::Register<TLogradouro>();
    TEntityCatalog::Register<TGenerica>();
    TEntityCatalog::Register<TUsuarioConf>();
    TEntityCatalog::Register<TImovel>();
    TEntityCatalog::Register<TImovelHistorico>();
    TEntityCatalog::Register<TMotivoCancelamento>();
    TEntityCatalog::Register<TIsencao>();
    TEntityCatalog::Register<TFatorLocalizacao>();
    TEntityCatalog::Register<TFatorLocalizacaoValor>();
    TEntityCatalog::Register<TFator>();
    TEntityCatalog::Register<TFatorItem>();
    TEntityCatalog::Register<TFatorValor>();
    TEntityCatalog::Register<TTbSubtipo>();
    TEntityCatalog::Register<TSubtipoValor>();
    TEntityCatalog::Register<TFatorGleba>();
    TEntityCatalog::Register<TParametroIptu>();
    TEntityCatalog::Register<TIptuRegraAliquota>();
    TEntityCatalog::Register<TIptuRegraParcela>();
    TEntityCatalog::Register<TIptuRegraPrevio>();
    TEntityCatalog::Register<TIptuLote>();
    TEntityCatalog::Register<TIptuLancamento>();
    TEntityCatalog::Register<TDam>();
    TEntityCatalog::Register<TDamTipo>();
    TEntityCatalog::Register<TBanco>();
    TEntityCatalog::Register<TConvenio>();
    TEntityCatalog::Register<TReceita>();
    TEntityCatalog::Register<TValor>();
    TEntityCatalog::Register<TSegmento>();
    TEntityCatalog::Register<TRetornoBancario>();
    TEntityCatalog::Register<TRetornoBancarioRegistro>();
    TEntityCatalog::Register<TContribuinte>();
    TEntityCatalog::Register<TContribuinteSituacaoCadastral>();
    TEntityCatalog::Register<TContribuinteCnae>();
    TEntityCatalog::Register<TContribuinteRepresentante>();
    TEntityCatalog::Register<TSituacaoCadastral>();
    TEntityCatalog::Register<TMotivoSituacaoCadastral>();
    TEntityCatalog::Register<TCnae>();
    TEntityCatalog::Register<TLcp116>();
    TEntityCatalog::Register<TServico>();
    TEntityCatalog::Register<TTomador>();
    TEntityCatalog::Register<TNotaFiscal>();
    TEntityCatalog::Register<TNotaFiscalServico>();
    TEntityCatalog::Register<TNotaNumeracao>();
    TEntityCatalog::Register<TAlvara>();
    TEntityCatalog::Register<TAlvaraCnae>();
    TEntityCatalog::Register<TAlvaraTipo>();
    TEntityCatalog::Register<THabite>();
    TEntityCatalog::Register<TItbi>();
    TEntityCatalog::Register<TItbiContribuinte>();
    TEntityCatalog::Register<TNaturezaItbi>();
    TEntityCatalog::Register<TCartorio>();
    TEntityCatalog::Register<TCertidaoNegativa>();
    TEntityCatalog::Register<TModeloCertidaoNegativa>();
    // This class and the next share one table but are separate entries, and each has to be
    // registered.
    TEntityCatalog::Register<TParametro>();
    TEntityCatalog::Register<TParametroLogomarca>();
    TEntityCatalog::Register<TIr>();
    TEntityCatalog::Register<TInss>();
    TEntityCatalog::Register<TUfir>();
    TEntityCatalog::Register<TSelic>();
}

// The names come from constants, so they are not spelled out a second time here. Key sequences
// such as TB_IR_PK stay out of the list because the mappings already declare them; adding one
// would have it created twice.
QStringList KlvSequences()
{
    return {TImovelVersoes::GeradorCodigo, SeqProcessamentoIptu};
}

// Meant for a new database: CREATE SEQUENCE has no test for an existing sequence, so a second run
// on the same database fails. The connection has to be a FireDAC one, since the statements go
// straight to its driver connection.
void CreateKlvSequences(const IDBConnectionPtr &connection)
{
    TSqlConnection &sql = RequireFireDacAdapter(connection).Connection();
    // A sequence name cannot be passed as a query parameter, so it is joined into the statement
    // text after going through RequireSqlIdentifier.
    for (const QString &sequence : KlvSequences())
        TFireDacQuery::ExecuteRaw(sql, QStringLiteral("CREATE SEQUENCE ") + RequireSqlIdentifier(sequence));
}
