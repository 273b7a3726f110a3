#pragma once
// The notification e-mails of registration and password recovery. A sender copies what it needs
// into a task of the process-wide thread pool and returns; the task reads the HTML template from
// the template folder, puts the address and the link in place of their placeholders (any letter
// case) and sends it over implicit TLS as "Tarvik Informática". A mailing that fails is only
// logged (Warn, with the SMTP error, never the body or a link).
//
// Called inside a request whose database transaction is still open, the mailing waits for its
// commit and is dropped on a rollback: no message announces a change that was not stored.

#include "Tarvik.Logging.h"

#include <QString>

#include <functional>

namespace Tarvik {
class TSqlConnection;
}

namespace Tarvik::Acesso {

// Starts the task on the process-wide thread pool: at once when the connection is null or has no
// open transaction, else when that transaction commits (never, when it rolls back).
void IniciarAposCommit(TSqlConnection *Conexao, std::function<void()> Tarefa);

class TNotificacao {
public:
    // Failures go to the logger given, else to the logger of the request's module.
    explicit TNotificacao(ILoggerPtr ALogger = nullptr);

    void EnviarEmailSolicitacaoCadastro(const QString &Email, const QString &ResetToken);
    void EnviarEmailConfirmacaoCadastro(const QString &Id, const QString &Email);
    void EnviarEmailSolicitacaoRecuperacaoSenha(const QString &Email, const QString &ResetToken);
    void EnviarEmailConfirmacaoRecuperacaoSenha(const QString &Email);

    // The finished bodies, built on the calling thread; raise when the template cannot be read.
    QString getConteudoEmailConfirmacaoCadastro(const QString &Id, const QString &Email);
    QString getConteudoEmailErroConfirmacaoCadastro(const QString &Motivo);

private:
    ILoggerPtr FLogger;
};

} // namespace Tarvik::Acesso
