/*
 * Turns an event into one log row and saves it, or prints it when the database is not connected.
 * The four public overloads differ only in the subtype and the upload mark, and all end in
 * InternalLog. That method checks the connection first, fills the row from the session, the
 * configuration and the workstation, and then commits it.
 */
#include "Log.Manager.h"

#include "Entidades.Log.h"
#include "Migration.Engine.h"
#include "Tarvik.Persistence.Utils.h"
#include "UFuncoes.h"
#include "UUsuarioLogado.h"
#include "uApplicationConfig.h"
#include "uGlobalConfig.h"

#include <cstdio>

using namespace Tarvik;

namespace {

// The text cut to its column's width, so that a long workstation fact cannot lose the event.
QString fitted(const QString &text, int width) { return text.left(width); }

} // namespace

void TLogManager::LogSync(bool _Erro, const QString &_Tipo, const QString &_Historico)
{
    // An event without a subtype is stored with an empty one.
    InternalLog(_Erro, _Tipo, QString(), _Historico, true);
}

void TLogManager::LogSync(bool _Erro, const QString &_Tipo, const QString &_SubTipo, const QString &_Historico)
{
    InternalLog(_Erro, _Tipo, _SubTipo, _Historico, true);
}

void TLogManager::Log(bool _Erro, const QString &_Tipo, const QString &_Historico)
{
    InternalLog(_Erro, _Tipo, QString(), _Historico, false);
}

void TLogManager::Log(bool _Erro, const QString &_Tipo, const QString &_SubTipo, const QString &_Historico)
{
    InternalLog(_Erro, _Tipo, _SubTipo, _Historico, false);
}

void TLogManager::InternalLog(bool _Erro, const QString &_Tipo, const QString &_SubTipo, const QString &_Historico,
                              bool _Sync)
{
    const IDBConnectionPtr connection = GlobalConfig().DBConnection();
    // Checked before the row is built, because the database version and path below are read for
    // that row. The caller gets no error in this case; the text on standard error is the only
    // trace.
    if (!connection->IsConnected()) {
        std::fprintf(stderr, "Evento não gravado (banco de dados desconectado): %s %s %s: %s\n", _Erro ? "ERRO" : "INFO",
                     qUtf8Printable(_Tipo), qUtf8Printable(_SubTipo), qUtf8Printable(_Historico));
        return;
    }
    auto row = std::make_shared<TLogGeralSync>();
    row->DataHora = TFuncoes::getDataHoraCliente();
    row->Usuario = TUsuarioLogado::Login();
    // Cutting keeps the leading characters: a version text of 12 characters loses its last 2, and
    // one of 10 or fewer stays whole.
    row->VersaoSistema = fitted(TApplicationConfig().SistemaVersao(), 10);
    row->VersaoSistemaBuild = TFuncoesVersao::getBuildNumber();
    row->VersaoBanco = GlobalConfig().Engine().getCurrentVersion();
    row->PathBanco = fitted(TPersistenceUtils::getPathBanco(connection), 500);
    row->EstacaoSerialHd = fitted(TFuncoesEstacao::getSerialHD(), 70);
    row->EstacaoSistemaOperacional = fitted(TFuncoesEstacao::getSO(), 70);
    row->EstacaoIp = fitted(TFuncoesEstacao::getIP(), 20);
    row->EstacaoHostname = fitted(TFuncoesEstacao::getHostname(), 100);
    row->EstacaoUsername = fitted(TFuncoesEstacao::getSOUsername(), 100);
    row->EstacaoVariaveisAmbiente = TFuncoesEstacao::getVariaveisAmbiente();
    row->Erro = _Erro ? QStringLiteral("S") : QStringLiteral("N");
    row->Tipo = fitted(_Tipo, 100);
    row->Subtipo = fitted(_SubTipo, 100);
    // Stored at full length, as are the environment variables above; the type and subtype are cut
    // to 100 characters.
    row->Historico = _Historico;
    row->SyncAtivado = _Sync ? QStringLiteral("S") : QStringLiteral("N");
    // Each row starts as not yet uploaded with zero attempts, whatever its upload mark says.
    row->SyncRealizado = QStringLiteral("N");
    row->SyncQtdTentativas = 0;

    const auto dao = GlobalConfig().GenericDAO<TLogGeralSync>(true, connection);
    dao->StartTransaction();
    try {
        dao->Save(row);
        dao->Commit();
    } catch (...) {
        dao->Rollback();
        // Passed on after the rollback, so a caller logging from within its own error handling
        // must expect an exception here.
        throw;
    }
}
