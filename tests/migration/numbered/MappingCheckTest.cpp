// The entity mappings of the desktop agree with the schema the migrations make: after the whole
// chain every table, column (type, length, scale, nullability) and sequence that the mappings
// declare exists as declared, and every column of a mapped table is mapped. The schema of the
// mappings is made by TSchemaCreator and both catalogues are read the same way.

#include "KlvFixture.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <QDir>
#include <QTemporaryDir>

#include <map>

namespace {

// Differences that are meant, each with its reason.
const std::map<QString, QString> kAllowed = {
    {QStringLiteral("LOG_GERAL.USUARIO"),
     QStringLiteral("the login creates the log tables with USUARIO 20 characters; the entity bounds the login at 100")},
    {QStringLiteral("TB_ACESSO_USUARIOS.GRUPOS"),
     QStringLiteral("a text blob since migration 3; the entity maps it as a text of 80 loaded on demand")},
    {QStringLiteral("LOG_TABELAS.USUARIO"),
     QStringLiteral("the login creates the log tables (USUARIO 255 here); the entity bounds the login at 100")},
    {QStringLiteral("LOG_TABELAS.TABELA_ASSOCIADA"),
     QStringLiteral("nullable as the login creates it; migration 32 fills the old rows and the log always writes it")},
    {QStringLiteral("LOG_TABELAS.REGISTRO_ASSOCIADO_CHAVE"),
     QStringLiteral("nullable as the login creates it; migration 32 fills the old rows and the log always writes it")},
    {QStringLiteral("TB_ACESSO_USUARIOS.SENHA"),
     QStringLiteral("the user manager widens it outside the migrations for the salted slow hash")},
    {QStringLiteral("TB_CERTIDAO_NEGATIVA.TITULO"),
     QStringLiteral("the entity maps a long text over the VARCHAR(100) of migration 47; the title comes from a model title of 100")},
    {QStringLiteral("TB_MODELO_CERTIDAO_NEGATIVA.TITULO"),
     QStringLiteral("the entity maps a long text over the VARCHAR(100) of migrations 35 and 47")},
    {QStringLiteral("TB_HABITE.CANCELAMENTO_DATA"),
     QStringLiteral("the entity maps date and time over the DATE column of migration 10; the database keeps the day")},
    {QStringLiteral("TB_HABITE.OBRA_DATA_FINAL"),
     QStringLiteral("the entity maps date and time over the DATE column of migration 10; the database keeps the day")},
    {QStringLiteral("TB_HABITE.OBRA_DATA_INICIAL"),
     QStringLiteral("the entity maps date and time over the DATE column of migration 10; the database keeps the day")},
    {QStringLiteral("TB_IMOVEL.FORO_DATA_EXPEDICAO"),
     QStringLiteral("the entity maps date and time over the DATE column of migration 23; the database keeps the day")},
    {QStringLiteral("TB_ITBI.CANCELAMENTO_DATA"),
     QStringLiteral("the entity maps date and time over the DATE column of migration 1; the database keeps the day")},
    {QStringLiteral("TB_RETORNO_BANCARIO_REGISTROS.DATA_PAGAMENTO"),
     QStringLiteral("the entity maps date and time over the DATE column of migration 3; the database keeps the day")},
    {QStringLiteral("TB_RETORNO_BANCARIO_REGISTROS.DATA_VENCIMENTO"),
     QStringLiteral("the entity maps date and time over the DATE column of migration 3; the database keeps the day")},
    {QStringLiteral("TB_IPTU_LANCAMENTOS.ID_IMOVEL"),
     QStringLiteral("required by the entity; migration 32 fills it from the property's code and sequence and leaves it nullable")},
    {QStringLiteral("TB_ITBI.ID_IMOVEL"),
     QStringLiteral("required by the entity; migration 32 fills it from the property's code and sequence and leaves it nullable")},
    {QStringLiteral("TB_TOMADOR.ID_LOGRADOURO"),
     QStringLiteral("required by the entity for a taker in Brazil; nullable since migration 52 for a foreign taker")},
    {QStringLiteral("TB_TOMADOR.ID_BAIRRO"),
     QStringLiteral("required by the entity for a taker in Brazil; nullable since migration 52 for a foreign taker")},
    {QStringLiteral("TB_TOMADOR.ENDERECO_NUMERO"),
     QStringLiteral("required by the entity for a taker in Brazil; nullable since migration 52 for a foreign taker")},
    {QStringLiteral("TB_TOMADOR.CEP"),
     QStringLiteral("required by the entity for a taker in Brazil; nullable since migration 52 for a foreign taker")},
    {QStringLiteral("TI_LCP116.DESCRICAO"),
     QStringLiteral("the entity bounds it at 500; migration 44 widens the column to 1000 for the amended items")},
    {QStringLiteral("TI_MOTIVO_SITUACAO_CADASTRAL.DESCRICAO"),
     QStringLiteral("the entity bounds it at 500 over the VARCHAR(255) of migration 46; the federal texts are shorter")},
};

// Adds nothing to its base and only gives the test a suite name of its own. The base's
// Connection() is the migrated side of the comparison.
class MappingCheckTest : public KlvFixtureTest {};

} // namespace

// Both catalogues are read into maps from "TABLE.COLUMN" to a text describing the type, so two
// columns agree when their texts are equal. Columns are compared in both directions, sequences
// only from the mappings to the migrated schema. Differences are gathered and not asserted one by
// one, so a single run shows them all.
TEST_F(MappingCheckTest, TheMigratedSchemaHoldsEveryMappedTableColumnAndSequence)
{
    // Declared before the connection, so it is destroyed after it: the database file is no longer
    // in use when the directory is removed.
    QTemporaryDir dir;
    const QString mappedPath = QDir(dir.path()).filePath(QStringLiteral("mapeado.fdb"));
    CopyDesktopDatabase(mappedPath);
    auto mappedConnection = OpenFirebirdFile(mappedPath);
    std::map<QString, QString> mapped;
    QStringList mappedSequences;
    {
        // The adapter is built over a bare pointer to the connection, so the block ends its life
        // before the connection is closed. The two results are declared outside the block to
        // outlive it.
        auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(mappedConnection.get());
        mapped = FirebirdColumns(adapter);
        mappedSequences = FirebirdSequences(adapter);
    }
    // From here on the mapped side exists only as the map and the list read above; nothing queries
    // that database again.
    mappedConnection->Close();
    const std::map<QString, QString> migrated = FirebirdColumns(Connection());
    const QStringList migratedSequences = FirebirdSequences(Connection());

    QStringList differences;
    QSet<QString> mappedTables;
    for (const auto &[column, type] : mapped) {
        // The table is noted before the allow-list is asked, so a table counts as mapped even if
        // its columns are all allowed. "TB_ITBI.ID_IMOVEL" gives "TB_ITBI".
        mappedTables << column.section(QLatin1Char('.'), 0, 0);
        // An allowed column skips both checks below, the one for its presence and the one for its
        // type. Its presence is covered by the loop over kAllowed at the end.
        if (kAllowed.count(column))
            continue;
        const auto found = migrated.find(column);
        // A column the migrations never made is reported apart from one made with another type,
        // since the first needs a new migration step or a corrected name and the second a changed
        // declaration.
        if (found == migrated.end())
            differences << QStringLiteral("missing %1 %2").arg(column, type);
        else if (found->second != type)
            differences << QStringLiteral("%1 mapped %2, migrated %3").arg(column, type, found->second);
    }
    // The opposite direction is limited to tables with at least one mapped column: a table that
    // the migrations make and no entity maps is no difference. Within a mapped table, each column
    // that is neither mapped nor allowed is reported.
    for (const auto &[column, type] : migrated)
        if (mappedTables.contains(column.section(QLatin1Char('.'), 0, 0)) && !mapped.count(column) && !kAllowed.count(column))
            differences << QStringLiteral("not mapped %1 %2").arg(column, type);
    // Only sequences the mappings need are looked for. Further sequences in the migrated database
    // are accepted.
    for (const QString &sequence : mappedSequences)
        if (!migratedSequences.contains(sequence))
            differences << QStringLiteral("missing sequence %1").arg(sequence);
    // Sorting gives a stable report. Type differences start with the upper-case table name, so
    // they come before the lines that start with "missing" or "not mapped".
    differences.sort();
    // One expectation over the joined list prints each difference on its own line when it fails.
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    // The allow-list names only columns that exist.
    for (const auto &[column, reason] : kAllowed)
        EXPECT_TRUE(migrated.count(column) && mapped.count(column)) << column.toStdString() << ": " << reason.toStdString();
}
