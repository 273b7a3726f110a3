#pragma once
// The database chores of the login, the main window, the backup and restore and the migration
// wizard: is the database on this machine, does its file exist, the log tables, disconnecting and
// reconnecting, and the database-server check.

#include "Migration.Messages.h"
#include "Tarvik.Persistence.Connection.h"
#include "UFuncoesServico.h"

#include <QString>

#include <functional>
#include <vector>

// Another attachment of the database (another workstation or program).
struct TConexaoBanco {
    QString Usuario;
    QString Endereco; // network address, empty for a local attachment
    QString Processo; // program of the attachment, as the server knows it
};

class TDatabaseUtils {
public:
    // True when config.ini's HostName is "localhost" or "127.0.0.1" exactly, or empty: the
    // embedded engine opens the file in the configured folder.
    static bool BancoLocal();
    // For a local database, raises EDatabaseConfigFileNotExists when the file is missing.
    static void VerificarSeBancoLocalExiste();
    // A local database in the default folder (TArquivoINI::PastaPadrao) whose file is missing is
    // made at the current version (a first run needs no server and no setup); a missing file
    // elsewhere is left to VerificarSeBancoLocalExiste. True when it was made.
    // The database is made with the administrative group already in it, so that the group ends
    // with the permission rows the migrations grant. A leftover of a making cut short goes first.
    // AParar answering true stops the making (see CreateKlvDatabase).
    static bool CriarBancoLocalPadraoSeAusente(const TProcNotify &AProgresso = {},
                                               const std::function<bool()> &AParar = {});
    // The calling thread's connection, connected (a worker's is connected as it is handed out): a
    // missing local file raises VerificarSeBancoLocalExiste's message before the engine is asked,
    // and a local file that another program of this computer holds raises EConnection with the
    // text below instead of the engine's English one.
    static Tarvik::IDBConnectionPtr Conectar();
    static QString MensagemBancoEmUso();
    // A database without users is new only when it stands at the program's version with no update
    // running: otherwise EMigrationException names the file and the version it holds. Runs on the
    // calling thread's connection, already connected.
    static void VerificarBancoNovo();
    // Creates the log tables, or their missing columns, through the calling thread's schema
    // executor; each step asks the catalogue first, so a second run changes nothing. Also widens
    // TB_ACESSO_USUARIOS.SENHA to VARCHAR(128) for salted password digests.
    static void VerificarEstrutura();
    // Every attachment of the database but the calling thread's, so that a restore can name them
    // before Desconectar(true) ends them.
    static std::vector<TConexaoBanco> OutrasConexoes();
    // Closes the calling thread's connection and the main one; with All, first ends every other
    // attachment of the database. The connections are closed also when that fails (which raises).
    static void Desconectar(bool All);
    // Opens the main connection again.
    static void Reconectar();
    // False while a backup or a restore runs. Main thread only.
    static bool PodeConectar();

    // The database server's service: "FirebirdServerTarvik252" for a port other than 0 and 3050,
    // else "FirebirdServerDefaultInstance".
    static QString ServicoFirebird();
    // For a local database, raises EFirebirdServerNotStarted or EFirebirdServerNotFound by what
    // getServiceStatus answers for that service.
    static void VerificarFirebird(
        const std::function<TFuncoesServico::TStatusServico(const QString &)> &getServiceStatus);
};
