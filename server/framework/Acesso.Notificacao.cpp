/*
 * Builds the account e-mails from HTML templates and sends them away from the calling thread. Each
 * sender only picks a title, a template and its placeholder values; enviar packs these with a copy
 * of the settings into a task, and IniciarAposCommit either starts that task now or ties it to the
 * end of the connection's transaction. The template is read inside the task, so a missing file
 * shows up as a log warning there, whereas the two getConteudo methods read it directly and let
 * the exception reach their caller.
 */
#include "Acesso.Notificacao.h"

#include "Tarvik.Email.Client.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.Settings.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <utility>

namespace Tarvik::Acesso {

namespace {

const QString tituloRegistro = QStringLiteral("Confirmação de Registro");
const QString tituloRecuperacao = QStringLiteral("Recuperação de Senha");
const QString nomeRemetente = QStringLiteral("Tarvik Informática");

// Nome is the whole marker as it stands in the template, braces included, for example {{LINK}}.
struct TPlaceholder {
    QString Nome;
    QString Valor;
};

// The template's text with the placeholders replaced in their order, all occurrences, any case.
QString conteudo(const QString &ArquivoModelo, const std::vector<TPlaceholder> &Placeholders)
{
    const QString caminho = QDir(ServerSettings().EmailTemplateFolder).filePath(ArquivoModelo);
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Modelo de e-mail não encontrado: %1").arg(caminho));
    const QByteArray bytes = arquivo.readAll();
    // A byte-order mark chooses the encoding; without one the file is UTF-8.
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8), QStringConverter::Flag::ConvertInitialBom);
    QString texto = decoder.decode(bytes);
    // ConvertInitialBom keeps a leading byte-order mark as the character U+FEFF, so it has to be
    // taken out here or it would open the mail body.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    // As a list of lines, joined by CR LF.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Exactly one final line break is dropped: a file "a CR LF b CR LF" ends up as "a CR LF b",
    // while a file that ends in two breaks keeps one empty last line.
    if (texto.endsWith(QLatin1Char('\n')))
        texto.chop(1);
    texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    for (const TPlaceholder &placeholder : Placeholders)
        texto.replace(placeholder.Nome, placeholder.Valor, Qt::CaseInsensitive);
    return texto;
}

QString baseWeb()
{
    return ServerSettings().WebAppBaseUrl;
}

// The path brings its own leading slash, so a base URL that ends in one would yield two. The token
// stands behind the "#", in the fragment, which a browser does not send to the server when it
// loads the page.
QString linkReset(const QString &Token)
{
    return baseWeb() + QStringLiteral("/login/#/reset?token=") + Token;
}

// The connection of the request being answered, when it has one.
TSqlConnection *conexaoDaRequisicao()
{
    // A null result, whether for want of a context, a manager or a matching adapter, makes
    // IniciarAposCommit start the task at once. HasManager is asked before GetManager, so the
    // latter is called only when there is one.
    TXDataOperationContext *contexto = TXDataOperationContext::Current();
    TFireDacConnectionAdapter *adaptador =
        contexto && contexto->HasManager() ? AsFireDacAdapter(contexto->GetManager().Connection()) : nullptr;
    return adaptador ? &adaptador->Connection() : nullptr;
}

void enviar(const ILoggerPtr &Logger, const QString &Email, const QString &Titulo, const QString &ArquivoModelo,
            std::vector<TPlaceholder> Placeholders)
{
    // The task can outlive the request, so it captures everything by value, and the request's
    // connection is looked up here on the calling thread. The SMTP values are those in force at
    // this moment; the template folder is read from the settings when the task runs.
    IniciarAposCommit(conexaoDaRequisicao(), [Logger, Email, Titulo, ArquivoModelo, Placeholders = std::move(Placeholders),
                       settings = ServerSettings()]() {
        auto avisar = [&](const QString &mensagem) {
            if (Logger)
                Logger->Warn(mensagem);
        };
        // Without an SMTP host the task ends before the template is even read, and the warning is
        // the only trace of the mail.
        if (settings.SmtpHost.isEmpty()) {
            avisar(QStringLiteral("Servidor SMTP não configurado: e-mail \"%1\" não enviado.").arg(Titulo));
            return;
        }
        // An exception that left a thread of the pool would end the process, so errors derived
        // from std::exception stop here as a warning.
        try {
            // The mail client takes the body as a list of lines; conteudo joins them with CR LF,
            // so splitting at the same pair gives one entry per line.
            const QStringList corpo = conteudo(ArquivoModelo, Placeholders).split(QStringLiteral("\r\n"));
            // With no SMTP user configured, the sender's address doubles as the login name.
            const QString usuario = settings.SmtpUser.isEmpty() ? settings.SmtpSender : settings.SmtpUser;
            TTarvikEmailClient::EnviarEmail(settings.SmtpHost, settings.SmtpPort, usuario, settings.SmtpPassword,
                                            settings.SmtpSender, Email, QStringLiteral("[Central do Usuário] ") + Titulo,
                                            &corpo, true, nullptr, nullptr, false, false, nomeRemetente, true, nullptr,
                                            QString(), true);
        } catch (const std::exception &e) {
            avisar(QStringLiteral("Falha ao enviar o e-mail \"%1\": %2").arg(Titulo, QString::fromUtf8(e.what())));
        }
    });
}

} // namespace

// In the waiting case handle owns the listener, and the listener's closure owns handle. That cycle
// keeps the listener alive after this function returns, and handle->reset() must break it at the
// end, on commit and rollback alike, or both would leak.
void IniciarAposCommit(TSqlConnection *Conexao, std::function<void()> Tarefa)
{
    auto iniciar = [](std::function<void()> tarefa) { QThreadPool::globalInstance()->start(std::move(tarefa)); };
    if (!Conexao || !Conexao->InTransaction()) {
        iniciar(std::move(Tarefa));
        return;
    }
    // The listener keeps itself until the transaction ends.
    auto handle = std::make_shared<std::shared_ptr<TSqlConnection::TTransactionListener>>();
    *handle = Conexao->OnTransactionEnd([handle, Tarefa = std::move(Tarefa), iniciar](bool committed) mutable {
        // An emptied handle marks a listener that has already had its turn, so a further call
        // starts nothing.
        if (!*handle)
            return;
        if (committed)
            iniciar(std::move(Tarefa));
        // The connection holds the listener alive while it runs.
        handle->reset();
    });
}

// Outside a request and with no logger given, FLogger stays null and the warnings of enviar are
// dropped silently.
TNotificacao::TNotificacao(ILoggerPtr ALogger) : FLogger(std::move(ALogger))
{
    if (!FLogger)
        if (TXDataOperationContext *contexto = TXDataOperationContext::Current())
            FLogger = contexto->Module().GetLogger();
}

void TNotificacao::EnviarEmailSolicitacaoCadastro(const QString &Email, const QString &ResetToken)
{
    enviar(FLogger, Email, tituloRegistro, QStringLiteral("usuario_solicitacao_cadastro.html"),
           {{QStringLiteral("{{USUARIO_EMAIL}}"), Email}, {QStringLiteral("{{LINK_ATIVACAO}}"), linkReset(ResetToken)}});
}

void TNotificacao::EnviarEmailConfirmacaoCadastro(const QString &, const QString &Email)
{
    enviar(FLogger, Email, tituloRegistro, QStringLiteral("usuario_confirmacao_cadastro.html"),
           {{QStringLiteral("{{USUARIO_EMAIL}}"), Email}, {QStringLiteral("{{LINK}}"), baseWeb() + QStringLiteral("/login/")}});
}

void TNotificacao::EnviarEmailSolicitacaoRecuperacaoSenha(const QString &Email, const QString &ResetToken)
{
    enviar(FLogger, Email, tituloRecuperacao, QStringLiteral("usuario_solicitacao_recuperacao_senha.html"),
           {{QStringLiteral("{{USUARIO_EMAIL}}"), Email}, {QStringLiteral("{{LINK_ATIVACAO}}"), linkReset(ResetToken)}});
}

void TNotificacao::EnviarEmailConfirmacaoRecuperacaoSenha(const QString &Email)
{
    enviar(FLogger, Email, tituloRecuperacao, QStringLiteral("usuario_confirmacao_recuperacao_senha.html"),
           {{QStringLiteral("{{USUARIO_EMAIL}}"), Email}, {QStringLiteral("{{LINK}}"), baseWeb() + QStringLiteral("/login/")}});
}

// Uses the same template and values as EnviarEmailConfirmacaoCadastro, so a change to the
// placeholders of one belongs in the other too.
QString TNotificacao::getConteudoEmailConfirmacaoCadastro(const QString &, const QString &Email)
{
    return conteudo(QStringLiteral("usuario_confirmacao_cadastro.html"),
                    {{QStringLiteral("{{USUARIO_EMAIL}}"), Email}, {QStringLiteral("{{LINK}}"), baseWeb() + QStringLiteral("/login/")}});
}

QString TNotificacao::getConteudoEmailErroConfirmacaoCadastro(const QString &Motivo)
{
    return conteudo(QStringLiteral("usuario_erro_confirmacao_cadastro.html"),
                    {{QStringLiteral("{{MOTIVO}}"), Motivo}, {QStringLiteral("{{LINK}}"), baseWeb() + QStringLiteral("/central/")}});
}

} // namespace Tarvik::Acesso
