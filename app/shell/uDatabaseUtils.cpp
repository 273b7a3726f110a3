/*
 * Prepares, checks and releases the database around a session. The configured host decides whether
 * the file is local, and with it whether the file and the service are checked at all. Connections
 * and schema objects come from GlobalConfig and belong to the calling thread; the class itself
 * holds no state. The log tables are brought up to date by asking the catalogue before each
 * change, and disconnecting closes the program's own connections even when ending the others
 * fails.
 */
#include "uDatabaseUtils.h"

#include "Migration.Builder.h"
#include "Migration.Engine.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "UArquivoINI.h"
#include "UMigrationNewDatabase.h"
#include "UExcecoes.h"
#include "UFuncoesPath.h"
#include "Tarvik.Config.Interfaces.h"
#include "uApplicationConfig.h"
#include "uDMConnection.h"
#include "uGlobalConfig.h"

#include <QDir>
#include <QFileInfo>

using namespace Tarvik;
using namespace TDefine;

namespace {

const QString logGeral = QStringLiteral("LOG_GERAL");
const QString logTabelas = QStringLiteral("LOG_TABELAS");

// Table, sequence and key are tested one by one, so a run cut short is completed by the next: with
// the table present but its key missing, only the key is added. An existing table's columns are
// not compared here; that is left to requireColumns.
void requireTable(TExecute &execute, const TTable &table, const QString &sequence, const QString &keyColumn)
{
    if (!execute.TableExists(table.TableName()))
        execute.CreateTable(table);
    if (!execute.SequenceExists(sequence))
        execute.CreateSequence(NewSequence(sequence));
    if (!execute.PrimaryKeyExists(table.TableName()))
        execute.AddPrimaryKey(NewPrimaryKey(table.TableName(), keyColumn));
}

// Looks at the column's name alone: one that exists with another type or length stays as it is.
void requireColumns(TExecute &execute, const QString &table, const std::vector<TColumn> &columns)
{
    for (const TColumn &column : columns)
        if (!execute.ColumnExists(column.ColumnName(), table))
            execute.AddColumn(column, table);
}

// Declared length in characters of a text column; 0 when the table or column is missing.
int columnLength(const QString &table, const QString &column)
{
    IQueryPtr query = TFireDacQuery::New(GlobalConfig().Execute().Connection());
    // RDB$CHARACTER_LENGTH counts characters and is null for fields that are not text, where
    // COALESCE falls back to the length in bytes. The catalogue stores ordinary names in capitals
    // and compares them exactly, so both arguments must be given in capitals.
    query->SQL() << QStringLiteral("SELECT COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) FROM RDB$RELATION_FIELDS R "
                                   "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                   "WHERE R.RDB$RELATION_NAME = :TABELA AND R.RDB$FIELD_NAME = :CAMPO");
    query->setParamValue(QStringLiteral("TABELA"), table);
    query->setParamValue(QStringLiteral("CAMPO"), column);
    query->Open();
    return query->getDataset().Eof() ? 0 : query->Fields()[0].AsInteger();
}

} // namespace

bool TDatabaseUtils::BancoLocal() { return TSqlConnection::IsLocalHost(TArquivoINI().HostName); }

void TDatabaseUtils::VerificarSeBancoLocalExiste()
{
    // With a remote server the path belongs to the other machine, and a test on this one would say
    // nothing about it.
    if (!BancoLocal())
        return;
    const QString path = TFuncoesPath::getConnectionUrl(TApplicationConfig().SistemaBancoPrincipal(), false);
    if (!QFileInfo::exists(path))
        throw EDatabaseConfigFileNotExists(
            QStringLiteral("Arquivo de banco de dados não localizado!\rEntre em contato com o suporte técnico da Tarvik "
                           "Informática.\rDescrição do erro: Arquivo \"%1\" não localizado.")
                .arg(path));
}

bool TDatabaseUtils::CriarBancoLocalPadraoSeAusente(const TProcNotify &AProgresso, const std::function<bool()> &AParar)
{
    const TArquivoINI ini;
    // cleanPath removes a trailing or doubled separator, so "C:/Dados/" and "C:/Dados" count as
    // the same folder. Any other folder was chosen by configuration, and a new empty database
    // there could hide a wrong path.
    if (!TSqlConnection::IsLocalHost(ini.HostName)
        || QDir::cleanPath(ini.Folder.trimmed()) != QDir::cleanPath(TArquivoINI::PastaPadrao()))
        return false;
    TFirebirdDatabaseSpec spec;
    spec.Database = TFuncoesPath::getConnectionUrl(TApplicationConfig().SistemaBancoPrincipal(), false);
    spec.User = ini.User;
    spec.Password = ini.Password;
    // The engine creates the database file but not the folders above it. mkpath also succeeds when
    // the folder already exists.
    QDir().mkpath(QFileInfo(spec.Database).absolutePath());
    return CreateKlvDatabaseIfMissing(spec, AProgresso, TReflection::Global(), TNewKlvDatabase::WithAdminGroup, AParar);
}

QString TDatabaseUtils::MensagemBancoEmUso()
{
    return QStringLiteral("O sistema já está aberto neste computador, com o mesmo banco de dados.\r"
                          "Use a janela que já está aberta ou feche-a antes de abrir o sistema novamente.");
}

IDBConnectionPtr TDatabaseUtils::Conectar()
{
    // Stays outside the try, so that its own message reaches the caller without passing through
    // the translation below.
    VerificarSeBancoLocalExiste();
    // Getting the connection belongs inside the try as well: a worker's clone connects while it is
    // handed out, so the lock error can come from there and not only from Connect.
    try {
        const IDBConnectionPtr connection = GlobalConfig().DBConnection();
        if (!connection->IsConnected())
            connection->Connect();
        return connection;
    } catch (const std::exception &e) {
        // The embedded engine of another process holds the file's lock.
        if (BancoLocal() && QString::fromUtf8(e.what()).contains(QLatin1String("already opened with engine instance")))
            throw EConnection(MensagemBancoEmUso());
        // Rethrows the original exception with its type intact, as for a refused login or any
        // failure of a remote server.
        throw;
    }
}

void TDatabaseUtils::VerificarBancoNovo()
{
    TEngine &engine = GlobalConfig().Engine();
    const int32_t versao = engine.getCurrentVersion();
    const int32_t esperada = GlobalConfig().ApplicationConfig()->SistemaVersaoBanco();
    const bool atualizando = engine.isUpdating();
    // With esperada at 42, version 41 raises, while 42 and 43 pass. Version 42 with an update
    // still marked as running raises too, and the text then mentions the interruption.
    if (versao >= esperada && !atualizando)
        return;
    // Read from the main connection's parameters, whichever thread asks.
    const QString banco = dmConnection().Connection().Param(QStringLiteral("Database"));
    throw EMigrationException(
        QStringLiteral("O banco de dados \"%1\" está na versão %2%3, e esta versão do sistema usa a versão %4.\r"
                       "Ele não é um banco novo: precisa ser atualizado antes do primeiro acesso. Entre em contato "
                       "com o suporte técnico da Tarvik Informática.")
            .arg(banco)
            .arg(versao)
            .arg(atualizando ? QStringLiteral(", com uma atualização interrompida") : QString())
            .arg(esperada));
}

void TDatabaseUtils::VerificarEstrutura()
{
    TExecute &execute = GlobalConfig().Execute();
    // A table made here starts with these 12 columns and gets the other 14 from requireColumns
    // just after, so new and old databases end with the same set. A further column belongs in the
    // second list: added to this one, it would reach only databases that do not have the table
    // yet.
    requireTable(execute,
                 NewTable(logGeral, {NewColumn(QStringLiteral("ID"), dtINTEGER, false),
                                     NewColumn(QStringLiteral("DATA_HORA"), dtTIMESTAMP, false),
                                     NewColumn(QStringLiteral("USUARIO"), dtVARCHAR, 20, false),
                                     NewColumn(QStringLiteral("TIPO"), dtVARCHAR, 100, false),
                                     NewColumn(QStringLiteral("SUBTIPO"), dtVARCHAR, 100, true),
                                     NewColumn(QStringLiteral("HISTORICO"), dtTEXT, false),
                                     NewColumn(QStringLiteral("VERSAO_SISTEMA"), dtVARCHAR, 10, true),
                                     NewColumn(QStringLiteral("VERSAO_BANCO"), dtINTEGER, true),
                                     NewColumn(QStringLiteral("ESTACAO_SERIAL_HD"), dtVARCHAR, 70, true),
                                     NewColumn(QStringLiteral("ESTACAO_SISTEMA_OPERACIONAL"), dtVARCHAR, 70, true),
                                     NewColumn(QStringLiteral("ESTACAO_IP"), dtVARCHAR, 20, true),
                                     NewColumn(QStringLiteral("ESTACAO_HOSTNAME"), dtVARCHAR, 100, true)}),
                 QStringLiteral("LOG_GERAL_PK"), QStringLiteral("ID"));
    requireColumns(execute, logGeral,
                   {NewColumn(QStringLiteral("MODULO"), dtVARCHAR, 100, true),
                    NewColumn(QStringLiteral("PATH_BANCO"), dtVARCHAR, 500, true),
                    NewColumn(QStringLiteral("VERSAO_SISTEMA_BUILD"), dtINTEGER, true),
                    NewColumn(QStringLiteral("ESTACAO_USERNAME"), dtVARCHAR, 100, true),
                    NewColumn(QStringLiteral("ESTACAO_VARIAVEIS_AMBIENTE"), dtTEXT, true),
                    NewColumn(QStringLiteral("STACK_MODULO"), dtTEXT, true),
                    NewColumn(QStringLiteral("STACK_TRACE1"), dtTEXT, true),
                    NewColumn(QStringLiteral("STACK_TRACE2"), dtTEXT, true),
                    NewColumn(QStringLiteral("SYNC_ATIVADO"), dtVARCHAR, 1, true),
                    NewColumn(QStringLiteral("SYNC_REALIZADO"), dtVARCHAR, 1, true),
                    NewColumn(QStringLiteral("SYNC_DATA_HORA"), dtTIMESTAMP, true),
                    NewColumn(QStringLiteral("SYNC_QTD_TENTATIVAS"), dtINTEGER, true),
                    NewColumn(QStringLiteral("SYNC_HISTORICO_TENTATIVAS"), dtTEXT, true),
                    NewColumn(QStringLiteral("ERRO"), dtVARCHAR, 1, true)});

    // Same scheme as above: seven columns with the table, two more through requireColumns.
    requireTable(execute,
                 NewTable(logTabelas, {NewColumn(QStringLiteral("ID_LOG_TABELA"), dtINTEGER, false),
                                       NewColumn(QStringLiteral("TABELA"), dtVARCHAR, 255, false),
                                       NewColumn(QStringLiteral("CHAVE"), dtVARCHAR, 255, false),
                                       NewColumn(QStringLiteral("DATA_HORA"), dtTIMESTAMP, false),
                                       NewColumn(QStringLiteral("TIPO_ACAO"), dtINTEGER, false),
                                       NewColumn(QStringLiteral("DADOS"), dtTEXT, false),
                                       NewColumn(QStringLiteral("USUARIO"), dtVARCHAR, 255, false)}),
                 QStringLiteral("LOG_TABELAS_PK"), QStringLiteral("ID_LOG_TABELA"));
    requireColumns(execute, logTabelas,
                   {NewColumn(QStringLiteral("TABELA_ASSOCIADA"), dtVARCHAR, 255, true),
                    NewColumn(QStringLiteral("REGISTRO_ASSOCIADO_CHAVE"), dtVARCHAR, 255, true)});

    // Room for salted password digests.
    const int senha = columnLength(QStringLiteral("TB_ACESSO_USUARIOS"), QStringLiteral("SENHA"));
    // A length of 40 is widened, while 128 or more is left alone, so the column is never narrowed.
    // Zero means that the table or column was not found, and altering it would fail.
    if (senha > 0 && senha < 128)
        execute.ExecuteScript(QStringLiteral("ALTER TABLE TB_ACESSO_USUARIOS ALTER SENHA TYPE VARCHAR(128)"));
}

std::vector<TConexaoBanco> TDatabaseUtils::OutrasConexoes()
{
    IQueryPtr query = TFireDacQuery::New(GlobalConfig().DBConnection());
    // CURRENT_CONNECTION leaves out this query's own attachment, and the system flag leaves out
    // the engine's background ones. The result is a snapshot: a program that attaches afterwards
    // is not in it.
    query->SQL() << QStringLiteral("SELECT MON$USER, MON$REMOTE_ADDRESS, MON$REMOTE_PROCESS FROM MON$ATTACHMENTS "
                                   "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0 "
                                   "ORDER BY MON$ATTACHMENT_ID");
    query->Open();
    std::vector<TConexaoBanco> attachments;
    TDataSet &rows = query->getDataset();
    // The names can come padded with blanks, hence the trimming. Fields follow the order of the
    // SELECT list, so a change there must be made here and in TConexaoBanco as well.
    for (; !rows.Eof(); rows.Next())
        attachments.push_back({query->Fields()[0].AsString().trimmed(), query->Fields()[1].AsString().trimmed(),
                               query->Fields()[2].AsString().trimmed()});
    return attachments;
}

void TDatabaseUtils::Desconectar(bool All)
{
    const IDBConnectionPtr connection = GlobalConfig().DBConnection();
    // On the main thread both lines reach the same connection, since the adapter works over the
    // main one; on a worker they close two different connections.
    const auto closeAll = [&] {
        connection->Disconnect();
        dmConnection().Connection().Close();
    };
    if (All) {
        // Two levels of handling: the inner one undoes the transaction, the outer one closes the
        // connections. An exception raised by the Rollback itself also lands in the outer one, so
        // the closing still happens.
        try {
            IQueryPtr query = TFireDacQuery::New(connection);
            connection->StartTransaction();
            try {
                // Deleting a row of MON$ATTACHMENTS is how Firebird is told to end that
                // attachment. The condition spares the one running the statement. Connections of
                // this program's other threads are separate attachments and are ended too,
                // including the main one when a worker calls.
                query->ExecSQL(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE (MON$ATTACHMENT_ID <> CURRENT_CONNECTION)"));
                connection->Commit();
            } catch (...) {
                // A failed Commit may already have ended the transaction, and rolling back then
                // could replace the real error with another.
                if (connection->InTransaction())
                    connection->Rollback();
                throw;
            }
        } catch (...) {
            // Needed here because the rethrow skips the closeAll at the end of the method.
            closeAll();
            throw;
        }
    }
    closeAll();
}

// Uses the parameters already set in the main connection. After a change to config.ini,
// CarregarConfiguracoes has to run first.
void TDatabaseUtils::Reconectar() { dmConnection().Connection().Open(); }

bool TDatabaseUtils::PodeConectar()
{
    // Off the main thread these getters raise, so a worker gets an exception here and not an
    // answer.
    return !GlobalConfig().BackupThread() && !GlobalConfig().RestoreThread();
}

QString TDatabaseUtils::ServicoFirebird()
{
    const int port = TArquivoINI().Port;
    const TApplicationConfig config;
    // Port 3051 gives the Tarvik service; 3050, Firebird's standard port, and 0 give the default
    // one.
    return port != 0 && port != 3050 ? config.SistemaBancoServicoTarvik() : config.SistemaBancoServicoDefault();
}

void TDatabaseUtils::VerificarFirebird(
    const std::function<TFuncoesServico::TStatusServico(const QString &)> &getServiceStatus)
{
    // For a remote host the method returns before getServiceStatus is called, as this computer's
    // services tell nothing about that server.
    if (!BancoLocal())
        return;
    const QString service = ServicoFirebird();
    switch (getServiceStatus(service)) {
    case TFuncoesServico::ssParado:
        throw EFirebirdServerNotStarted(
            QStringLiteral("O servidor de banco de dados não está iniciado!\rReinicie o windows. Caso o problema "
                           "persista, entre em contato com o suporte técnico da Tarvik Informática.\rDescrição do "
                           "erro: Serviço \"%1\" parado.")
                .arg(service));
    case TFuncoesServico::ssNaoExistente:
        throw EFirebirdServerNotFound(
            QStringLiteral("O servidor de banco de dados não foi localizado!\rEntre em contato com o suporte técnico "
                           "da Tarvik Informática.\rDescrição do erro: Serviço \"%1\" não localizado.")
                .arg(service));
    // There is no default branch: a status added to the enumeration would pass as if the service
    // were running until it gets a case here.
    case TFuncoesServico::ssIniciado:
        break;
    }
}
