/*
 * Runs the life of an account: registration and accreditation requests, login, password change and
 * recovery, access history and accreditations. An accreditation request from someone without an
 * account creates a linked registration, and CriarUsuario later confirms both.
 * SalvarBaseadoNaSolicitacao turns a request into an accreditation once it is authorised and its
 * account exists. Writes go through emTransacao, so services that call each other share one
 * transaction. Request secrets and access tokens are stored as SHA-256 digests, and a new request
 * secret is handed back in clear by the call that creates it.
 */
#include "Acesso.DataService.h"

#include "Tarvik.Core.Settings.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.Utils.RegularExpressions.h"
#include "Tarvik.XData.Server.Settings.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

namespace Tarvik::Acesso {

namespace {

const QString usuarioNaoEncontrado = QStringLiteral("Usuário não encontrado.");
const QString usuarioInativo = QStringLiteral("O usuário não está ativo.");

// Runs the work in a transaction of the service's data-access object: joined to the one already
// open on the connection, if any, so that only the outermost level commits or rolls back.
template <class S, class F> void emTransacao(S &service, F &&work)
{
    // Stays outside the try: if starting fails, this call has no level of its own to roll back.
    service.StartTransaction();
    try {
        work();
        service.Commit();
    } catch (...) {
        // The exception travels on after the rollback, so an enclosing emTransacao rolls back as
        // well.
        service.Rollback();
        throw;
    }
}

// 32 bytes of the system's random source as 64 lower-case hexadecimal characters.
QString novoSegredo()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // The range is counted in 32-bit words: 32 bytes make 8 words. The length must stay a multiple
    // of four, or the last bytes would keep whatever the uninitialised buffer held.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

// The presented secret is the one whose SHA-256 was stored.
bool segredoConfere(const QString &segredo, const QString &digestArmazenado)
{
    // Serves registration secrets, recovery codes and legacy passwords alike. Presenting the
    // stored digest itself does not match, because it is hashed once more here.
    return EqualInConstantTime(TEncryptionUtils::Sha256(segredo).toLatin1(), digestArmazenado.toLatin1());
}

// The type must be registered in the catalogue, since the result of Find is dereferenced at once.
const TEntityDescriptor &descritor(std::type_index type)
{
    return *TEntityCatalog::Find(type);
}

} // namespace

// Gives the stored form for a new account, a changed password, an upgraded legacy digest and the
// throwaway digest of a failed login.
QString SenhaArmazenada(const QString &ASenha)
{
    return TPasswordDigest::Gerar(ASenha);
}

// Chooses the check by the shape of the stored text. Exactly 64 lower-case hexadecimal characters
// count as a bare SHA-256 and give pmLegacyMatch when they fit, which tells the login to rewrite
// them. Text that begins with the pbkdf2-sha256 mark goes to TPasswordDigest, and other text gives
// pmNoMatch.
TPasswordMatch VerificarSenha(const QString &ASenha, const QString &AArmazenada)
{
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
    if (sha256.match(AArmazenada).hasMatch())
        return segredoConfere(ASenha, AArmazenada) ? TPasswordMatch::pmLegacyMatch : TPasswordMatch::pmNoMatch;
    // Only the salted form besides; the desktop's older MD5 rows never reach these tables.
    if (!AArmazenada.startsWith(QStringLiteral("pbkdf2-sha256$")))
        return TPasswordMatch::pmNoMatch;
    return TPasswordDigest::Verificar(ASenha, AArmazenada);
}

// ---- Registration requests ----

TCriteria<TUsuarioSolicitacaoCadastro> TUsuarioSolicitacaoCadastroDataService::CriteriaPendente()
{
    // Pending means not confirmed and not yet expired, so an expired request stops blocking its
    // e-mail and user name without having to be deleted.
    TCriteria<TUsuarioSolicitacaoCadastro> criteria = CreateCriteria();
    criteria.Add(TExpression::Eq<&TUsuarioSolicitacaoCadastro::Confirmado>(false))
        .Add(TExpression::Gt<&TUsuarioSolicitacaoCadastro::DataHoraExpiracao>(QDateTime::currentDateTime()));
    return criteria;
}

bool TUsuarioSolicitacaoCadastroDataService::ExisteSolicitacaoPendenteEmail(const QString &Email)
{
    return Count(CriteriaPendente().Add(TExpression::Eq<&TUsuarioSolicitacaoCadastro::Email>(Email))) > 0;
}

bool TUsuarioSolicitacaoCadastroDataService::ExisteSolicitacaoPendenteUsuario(const QString &Usuario)
{
    return Count(CriteriaPendente().Add(TExpression::Eq<&TUsuarioSolicitacaoCadastro::Usuario>(Usuario))) > 0;
}

// Throws at the first rule broken. The tests on the fields alone come first, then those that query
// pending requests and existing accounts, and last the agreement with the linked accreditation
// request.
void TUsuarioSolicitacaoCadastroDataService::ValidarSolicitacao(const TUsuarioSolicitacaoCadastro *Solicitacao)
{
    if (!Solicitacao)
        throw EBusinessException(QStringLiteral("Solicitação inválida."));
    if (Solicitacao->Email.isEmpty())
        throw EBusinessException(QStringLiteral("É necessário informar o email."));
    if (!TRegularExpressionsUtils::IsEmail(Solicitacao->Email))
        throw EBusinessException(QStringLiteral("O email informado é inválido."));
    if (Solicitacao->Usuario.isEmpty())
        throw EBusinessException(QStringLiteral("É necessário informar o usuário."));
    if (Solicitacao->Nome.isEmpty())
        throw EBusinessException(QStringLiteral("É necessário informar o nome."));
    if (!TRegularExpressionsUtils::IsUsername(Solicitacao->Usuario))
        throw EBusinessException(QStringLiteral("O nome de usuário informado é inválido."));
    if (ExisteSolicitacaoPendenteEmail(Solicitacao->Email))
        throw EBusinessException(QStringLiteral("Existe uma solicitação de cadastro pendente para esse email."));
    if (ExisteSolicitacaoPendenteUsuario(Solicitacao->Usuario))
        throw EBusinessException(QStringLiteral("Existe uma solicitação de cadastro pendente para esse usuário."));
    TUsuarioDataService usuarios;
    if (usuarios.ExisteEmail(Solicitacao->Email))
        throw EBusinessException(QStringLiteral("Email já cadastrado."));
    if (usuarios.ExisteUsuario(Solicitacao->Usuario))
        throw EBusinessException(QStringLiteral("Usuário já cadastrado."));
    const TUsuarioSolicitacaoCredenciamento *credenciamento = Solicitacao->SolicitacaoCredenciamento.Get();
    // A registration may stand alone; one made for an accreditation request has a counterpart to
    // agree with.
    if (!credenciamento)
        return;
    // CriarUsuario makes the account from the registration, and SalvarBaseadoNaSolicitacao finds
    // it again by the user name and e-mail of the accreditation request. Were the two to differ,
    // that search would miss the new account.
    if (Solicitacao->Usuario != credenciamento->Usuario)
        throw EBusinessException(QStringLiteral(
            "O usuário da solicitação de cadastro deve ser igual ao da solicitação de credenciamento associada."));
    if (Solicitacao->Nome != credenciamento->Nome)
        throw EBusinessException(QStringLiteral(
            "O nome do usuário da solicitação de cadastro deve ser igual ao da solicitação de credenciamento associada."));
    if (Solicitacao->Email != credenciamento->Email)
        throw EBusinessException(QStringLiteral(
            "O email da solicitação de cadastro deve ser igual ao da solicitação de credenciamento associada."));
}

// Overwrites the state and date fields whatever the caller put there, and returns the secret in
// clear. The stored digest cannot be turned back into it, so the caller has to pass it on now.
QString TUsuarioSolicitacaoCadastroDataService::SalvarSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCadastro> &Solicitacao)
{
    ValidarSolicitacao(Solicitacao.get());
    const QString segredo = novoSegredo();
    // Senha holds the digest of the confirmation secret here, not a password the user chose; that
    // one arrives later in CriarUsuario.
    Solicitacao->Senha = TEncryptionUtils::Sha256(segredo);
    Solicitacao->DataHora = QDateTime::currentDateTime();
    Solicitacao->Confirmado = false;
    // Expiry counts from the request's own time: a validity of 30 minutes would add 1800 seconds.
    Solicitacao->DataHoraExpiracao = Solicitacao->DataHora.addSecs(MinutosValidade * 60);
    Solicitacao->DataHoraConfirmacao.reset();
    emTransacao(*this, [&] { Save(Solicitacao); });
    return segredo;
}

bool TUsuarioSolicitacaoCadastroDataService::SegredoConfere(const TUsuarioSolicitacaoCadastro &Solicitacao,
                                                            const QString &Segredo)
{
    return segredoConfere(Segredo, Solicitacao.Senha);
}

// ---- Accreditation requests ----

void TUsuarioSolicitacaoCredenciamentoDataService::AddCriteriaEmpresa(TCriteria<TUsuarioSolicitacaoCredenciamento> &ACriteria,
                                                                      const QString &EmpresaId)
{
    ACriteria.Add(TExpression::Eq<&TUsuarioSolicitacaoCredenciamento::EmpresaLicenciada>(EmpresaId));
}

void TUsuarioSolicitacaoCredenciamentoDataService::ValidarSolicitacao(const TUsuarioSolicitacaoCredenciamento *Solicitacao)
{
    if (!Solicitacao)
        throw EBusinessException(QStringLiteral("Solicitação inválida."));
    const QString empresaId = Solicitacao->EmpresaLicenciada ? Solicitacao->EmpresaLicenciada->Id : QString();
    // Builds a fresh criteria at each call, so the e-mail test does not narrow the user-name test
    // and either clash alone refuses the request.
    auto pendentes = [&](const TCondition &condicao) {
        TCriteria<TUsuarioSolicitacaoCredenciamento> criteria = CreateCriteria();
        AddCriteriaEmpresa(criteria, empresaId);
        // One gap of the three is enough to keep a request pending: no decision, no confirmation
        // date or no authorisation date. A request an administrator authorised at once therefore
        // still counts until its user confirms the registration.
        criteria.Add(condicao).Add(TExpression::Or(
            TExpression::IsNull<&TUsuarioSolicitacaoCredenciamento::Autorizado>(),
            TExpression::Or(TExpression::IsNull<&TUsuarioSolicitacaoCredenciamento::DataHoraConfirmacao>(),
                            TExpression::IsNull<&TUsuarioSolicitacaoCredenciamento::DataHoraAutorizacao>())));
        return Count(criteria) > 0;
    };
    if (pendentes(TExpression::Eq<&TUsuarioSolicitacaoCredenciamento::Email>(Solicitacao->Email)))
        throw EBusinessException(QStringLiteral("Já existe uma solicitação de credenciamento pendente para o email informado."));
    if (pendentes(TExpression::Eq<&TUsuarioSolicitacaoCredenciamento::Usuario>(Solicitacao->Usuario)))
        throw EBusinessException(
            QStringLiteral("Já existe uma solicitação de credenciamento pendente para o usuário informado."));
}

// Derives a registration from the accreditation request, copying the three fields that the
// registration's checks compare, and returns its secret. SalvarSolicitacao calls it inside its
// transaction, so a refused registration takes the accreditation request back too.
QString TUsuarioSolicitacaoCredenciamentoDataService::CriarSolicitacaoCadastro(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao)
{
    auto cadastro = std::make_shared<TUsuarioSolicitacaoCadastro>();
    cadastro->Usuario = Solicitacao->Usuario;
    cadastro->Nome = Solicitacao->Nome;
    cadastro->Email = Solicitacao->Email;
    cadastro->SolicitacaoCredenciamento = Solicitacao;
    const QString segredo = TUsuarioSolicitacaoCadastroDataService().SalvarSolicitacao(cadastro);
    // Keeps the loaded request's own list in step with the link set from the other side above.
    Solicitacao->SolicitacoesCadastro.Add(cadastro);
    return segredo;
}

// Fills in the decision and the confirmation from who asks and whether the account exists. An
// administrator's request starts authorised, and one for an existing account starts confirmed;
// both together create the accreditation at once. Without an account a registration is created and
// its secret returned. With an account but no authorisation the request waits for Autorizar. In
// the cases with an account the result is an empty string.
QString TUsuarioSolicitacaoCredenciamentoDataService::SalvarSolicitacao(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao, bool AdministradorSolicitando)
{
    ValidarSolicitacao(Solicitacao.get());
    Solicitacao->DataHora = QDateTime::currentDateTime();
    if (AdministradorSolicitando) {
        Solicitacao->Autorizado = true;
        Solicitacao->DataHoraAutorizacao = Solicitacao->DataHora;
    } else {
        Solicitacao->Autorizado.reset();
        Solicitacao->DataHoraAutorizacao.reset();
    }
    TUsuarioDataService usuarios;
    // The two tests may be met by two different accounts; GetUsuario below then finds none holding
    // both values and throws. If just one of them is met, temConta is false and the registration's
    // checks refuse the request inside the transaction.
    const bool temConta = usuarios.ExisteUsuario(Solicitacao->Usuario) && usuarios.ExisteEmail(Solicitacao->Email);
    if (temConta) {
        // Also throws for an inactive account or a disposable password, before anything is
        // written.
        Solicitacao->UsuarioCadastro = TUsuarioDataService().GetUsuario(Solicitacao->Usuario, Solicitacao->Email);
        Solicitacao->Confirmado = true;
        Solicitacao->DataHoraConfirmacao = Solicitacao->DataHora;
    } else {
        Solicitacao->Confirmado = false;
        Solicitacao->DataHoraConfirmacao.reset();
    }
    QString segredo;
    emTransacao(*this, [&] {
        // Saved first, because the accreditation and the registration both store a link to this
        // request.
        Save(Solicitacao);
        if (temConta && Solicitacao->Autorizado.value_or(false))
            TUsuarioCredenciamentoDataService().SalvarBaseadoNaSolicitacao(Solicitacao);
        else if (!temConta)
            segredo = CriarSolicitacaoCadastro(Solicitacao);
    });
    return segredo;
}

// Records the decision and creates the accreditation as one unit. The account is looked up on the
// way, so a request whose user has no usable account yet throws here and keeps its earlier state.
void TUsuarioSolicitacaoCredenciamentoDataService::Autorizar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao)
{
    // Kept before the change because a rollback undoes rows, not the fields of a loaded object; a
    // later Flush could otherwise still write the authorisation.
    const std::optional<bool> autorizado = Solicitacao->Autorizado;
    const std::optional<QDateTime> quando = Solicitacao->DataHoraAutorizacao;
    try {
        emTransacao(*this, [&] {
            Solicitacao->Autorizado = true;
            Solicitacao->DataHoraAutorizacao = QDateTime::currentDateTime();
            Flush();
            TUsuarioCredenciamentoDataService().SalvarBaseadoNaSolicitacao(Solicitacao);
        });
    } catch (...) {
        // Rolled back: the managed object goes back to what the database holds.
        Solicitacao->Autorizado = autorizado;
        Solicitacao->DataHoraAutorizacao = quando;
        throw;
    }
}

// DataHoraAutorizacao takes the time of the decision for a refusal too, so Autorizado is what
// tells the two apart.
void TUsuarioSolicitacaoCredenciamentoDataService::Negar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao)
{
    emTransacao(*this, [&] {
        Solicitacao->Autorizado = false;
        Solicitacao->DataHoraAutorizacao = QDateTime::currentDateTime();
        Flush();
    });
}

// ---- Accounts ----

QStringList TUsuarioDataService::IdsUsuarios(const QString &Usuario, const QString &Email)
{
    // A null argument leaves its condition out, while an empty one is compared as text. At least
    // one must be non-null, or WHERE would be left without a condition. With both given, the same
    // account has to meet both. DISTINCT matters for the e-mail join, which can yield an account
    // once for each matching address.
    QString sql = QStringLiteral("SELECT DISTINCT U.ID FROM %1 U").arg(descritor(typeid(TUsuario)).QualifiedTable());
    QStringList condicoes;
    QVariantList parametros;
    if (!Email.isNull()) {
        sql += QStringLiteral(" JOIN %1 E ON E.USUARIO_ID = U.ID").arg(descritor(typeid(TUsuarioEmail)).QualifiedTable());
        condicoes << QStringLiteral("lower(E.EMAIL) = lower(?)");
        parametros << Email;
    }
    if (!Usuario.isNull()) {
        condicoes << QStringLiteral("lower(U.USUARIO) = lower(?)");
        parametros << Usuario;
    }
    sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    QSqlQuery query(RequireFireDacAdapter(Connection()).Connection().Database());
    query.prepare(sql);
    // The placeholders are positional, so the values are bound in the order their conditions were
    // added: e-mail before user name.
    for (const QVariant &parametro : parametros)
        query.addBindValue(parametro);
    if (!query.exec())
        RaiseQueryError(query, sql);
    QStringList ids;
    while (query.next())
        ids << query.value(0).toString();
    return ids;
}

// Works in two steps: plain SQL finds the ids without regard to case, then the ORM loads the
// entity by id, so that later changes to it can be written by Flush.
std::shared_ptr<TUsuario> TUsuarioDataService::UnicoUsuario(const QString &Usuario, const QString &Email)
{
    const QStringList ids = IdsUsuarios(Usuario, Email);
    if (ids.isEmpty())
        return nullptr;
    QVariantList chaves;
    for (const QString &id : ids)
        chaves << id;
    // Two accounts give the ORM's own error for a result that is not unique.
    return CreateCriteria().Add(TExpression::In<&TUsuario::Id>(chaves)).UniqueResult();
}

bool TUsuarioDataService::ExisteUsuario(const QString &Usuario)
{
    // The null second argument takes the e-mail out of the search. A null user name becomes an
    // empty text, because as null it would drop the only condition left.
    return !IdsUsuarios(Usuario.isNull() ? QStringLiteral("") : Usuario, QString()).isEmpty();
}

bool TUsuarioDataService::ExisteEmail(const QString &Email)
{
    return !IdsUsuarios(QString(), Email.isNull() ? QStringLiteral("") : Email).isEmpty();
}

// Looks at neither Ativo nor SenhaDescartavel, unlike GetUsuario; SolicitarRecuperacaoSenha
// applies ValidarPodeAlterarSenha to the result.
std::shared_ptr<TUsuario> TUsuarioDataService::FindByEmail(const QString &Email)
{
    std::shared_ptr<TUsuario> usuario = UnicoUsuario(QString(), Email.isNull() ? QStringLiteral("") : Email);
    if (!usuario)
        throw EBusinessException(usuarioNaoEncontrado);
    return usuario;
}

// Gives back only an account that can be used now: found under both the user name and the e-mail,
// active and without a disposable password. Each failure throws, so callers need no null test.
std::shared_ptr<TUsuario> TUsuarioDataService::GetUsuario(const QString &AUsuario, const QString &AEmail)
{
    std::shared_ptr<TUsuario> usuario = UnicoUsuario(AUsuario.isNull() ? QStringLiteral("") : AUsuario,
                                                     AEmail.isNull() ? QStringLiteral("") : AEmail);
    if (!usuario)
        throw EBusinessException(usuarioNaoEncontrado);
    if (!usuario->Ativo)
        throw EBusinessException(usuarioInativo);
    if (usuario->SenhaDescartavel)
        throw EBusinessException(QStringLiteral("O usuário possui senha descartável. É ncessário redefinir a senha."));
    return usuario;
}

// Takes Login as an e-mail when it has that form and as a user name otherwise. The password is
// checked before the state of the account, so the messages about an inactive account or a
// disposable password appear only after the right password.
std::shared_ptr<TUsuario> TUsuarioDataService::GetUserFromCredentials(const QString &Login, const QString &Senha)
{
    if (Login.isEmpty())
        throw EBusinessException(QStringLiteral("Deve ser informado um nome de usuário ou um email."));
    std::shared_ptr<TUsuario> usuario;
    // An unknown account costs the same digest work as a wrong password, so the time taken does
    // not tell which accounts exist.
    auto desconhecido = [&](const QString &mensagem) {
        // Made again when the rounds setting changes, so its cost follows the stored digests'.
        thread_local QString digestoDescartavel;
        // Each thread keeps its own digest and round count, so no lock is needed. Starting at -1
        // makes the first use build the digest.
        thread_local int rodadas = -1;
        if (rodadas != CoreSettings().PasswordIterations) {
            rodadas = CoreSettings().PasswordIterations;
            digestoDescartavel = SenhaArmazenada(QStringLiteral("conta inexistente"));
        }
        // The answer is ignored: even a password equal to the throwaway text ends in the exception
        // below.
        VerificarSenha(Senha, digestoDescartavel);
        throw EBusinessException(mensagem);
    };
    if (TRegularExpressionsUtils::IsEmail(Login)) {
        if (!ExisteEmail(Login))
            desconhecido(QStringLiteral("O email informado não corresponde a nenhuma conta."));
        usuario = UnicoUsuario(QString(), Login);
    } else {
        if (!ExisteUsuario(Login))
            desconhecido(QStringLiteral("O usuário informado não corresponde a nenhuma conta."));
        usuario = UnicoUsuario(Login, QString());
    }
    // The existence test and the load are separate queries, so the account may have gone in
    // between.
    if (!usuario)
        throw EBusinessException(usuarioNaoEncontrado);
    const TPasswordMatch senha = VerificarSenha(Senha, usuario->Senha);
    if (senha == TPasswordMatch::pmNoMatch)
        throw EBusinessException(QStringLiteral("A senha informada é inválida."));
    if (!usuario->Ativo)
        throw EBusinessException(usuarioInativo);
    if (usuario->SenhaDescartavel)
        throw EBusinessException(
            QStringLiteral("O usuário possui senha descartável. É ncessário redefinir a senha para prosseguir."));
    // An older account's bare digest gives way to the salted form once the login is good.
    if (senha == TPasswordMatch::pmLegacyMatch)
        emTransacao(*this, [&] {
            // A new digest needs the clear password, which is at hand here and has just matched.
            usuario->Senha = SenhaArmazenada(Senha);
            Flush();
        });
    return usuario;
}

// Turns a registration into an active account with its main e-mail and marks the registration
// confirmed. The secret and the expiry are not looked at here, so checking them falls to the
// caller.
void TUsuarioDataService::CriarUsuario(const std::shared_ptr<TUsuarioSolicitacaoCadastro> &Solicitacao, const QString &NovaSenha)
{
    // Both limits are inclusive: lengths 6 and 32 pass, 5 and 33 do not. QString counts UTF-16
    // units, so a character outside the basic plane counts as two.
    if (NovaSenha.size() < 6 || NovaSenha.size() > 32)
        throw EBusinessException(QStringLiteral("A nova senha deve conter entre 6 e 32 caracteres."));
    emTransacao(*this, [&] {
        auto usuario = std::make_shared<TUsuario>();
        usuario->Usuario = Solicitacao->Usuario;
        usuario->Nome = Solicitacao->Nome;
        usuario->Senha = SenhaArmazenada(NovaSenha);
        usuario->Ativo = true;
        usuario->Suporte = false;
        usuario->SenhaDescartavel = false;
        usuario->PodeAlterarSenha = true;
        usuario->SolicitacaoCadastro = Solicitacao;
        auto email = std::make_shared<TUsuarioEmail>();
        email->Email = Solicitacao->Email;
        email->Principal = true;
        usuario->Emails.Add(email);
        // Must come before the accreditation step, which finds the account through a direct SQL
        // query and so needs its rows in the tables.
        Save(usuario);
        Solicitacao->Confirmado = true;
        Solicitacao->DataHoraConfirmacao = QDateTime::currentDateTime();
        // Empty for a registration that was not made for an accreditation request.
        if (const std::shared_ptr<TEntity> vinculada = Solicitacao->SolicitacaoCredenciamento.TargetEntity()) {
            auto credenciamento = std::static_pointer_cast<TUsuarioSolicitacaoCredenciamento>(vinculada);
            credenciamento->Confirmado = true;
            credenciamento->DataHoraConfirmacao = QDateTime::currentDateTime();
            // The request was authorised earlier and lacked just the account, so the accreditation
            // is created now; an undecided request goes on waiting for Autorizar.
            if (credenciamento->Autorizado.value_or(false))
                TUsuarioCredenciamentoDataService().SalvarBaseadoNaSolicitacao(credenciamento);
        }
        Flush();
    });
}

// Accepts a null pointer and turns it into a business error, so callers can dereference the user
// once this returns.
void TUsuarioDataService::ValidarPodeAlterarSenha(const TUsuario *Usuario)
{
    if (!Usuario)
        throw EBusinessException(QStringLiteral("Usuário não localizado na base de dados."));
    if (!Usuario->Ativo)
        throw EBusinessException(QStringLiteral("Não é possível alterar a senha, pois o usuário está inativo."));
    if (!Usuario->PodeAlterarSenha)
        throw EBusinessException(QStringLiteral("Usuário não pode alterar a senha."));
}

void TUsuarioDataService::ValidarSenhaAtual(const TUsuario &Usuario, const QString &SenhaAtual)
{
    // A legacy match passes as well, so an account still on the bare digest can change its
    // password.
    if (VerificarSenha(SenhaAtual, Usuario.Senha) == TPasswordMatch::pmNoMatch)
        throw EBusinessException(QStringLiteral("Senha inválida."));
}

void TUsuarioDataService::ValidarNovaSenha(const TUsuario &Usuario, const QString &NovaSenha)
{
    // Checked by verifying the new password against the stored digest: salted digests of the same
    // password differ, so comparing two stored texts would not show that they are equal.
    if (VerificarSenha(NovaSenha, Usuario.Senha) != TPasswordMatch::pmNoMatch)
        throw EBusinessException(QStringLiteral("A nova senha não deve ser igual a atual."));
    if (NovaSenha.size() < 6 || NovaSenha.size() > 32)
        throw EBusinessException(QStringLiteral("A nova senha deve conter entre 6 e 32 caracteres."));
}

void TUsuarioDataService::EncerrarRecuperacoes(const TUsuario &Usuario)
{
    // A null SenhaRecuperada counts as open, just like false. The requests are changed as loaded
    // objects, so the caller has to Flush to write them.
    const QDateTime agora = QDateTime::currentDateTime();
    for (const auto &aberta : Manager()
                                  .CreateCriteria<TUsuarioRecuperacaoSenha>()
                                  .Add(TExpression::Eq<&TUsuarioRecuperacaoSenha::Usuario>(Usuario.Id))
                                  .Add(TExpression::Or(TExpression::IsNull<&TUsuarioRecuperacaoSenha::SenhaRecuperada>(),
                                                       TExpression::Eq<&TUsuarioRecuperacaoSenha::SenhaRecuperada>(false)))
                                  .List()) {
        aberta->SenhaRecuperada = true;
        aberta->DataHoraRecuperacao = agora;
    }
}

// Makes no checks of its own; AlterarSenha and RecuperarSenha validate the user and the new
// password first.
void TUsuarioDataService::AplicarNovaSenha(TUsuario &Usuario, const QString &NovaSenha)
{
    emTransacao(*this, [&] {
        Usuario.Senha = SenhaArmazenada(NovaSenha);
        // A code sent before the change must not set another password later.
        EncerrarRecuperacoes(Usuario);
        Flush();
    });
}

void TUsuarioDataService::AlterarSenha(const QString &UsuarioId, const QString &SenhaAtual, const QString &NovaSenha)
{
    // An empty id skips the lookup and ends in the same error as an unknown one.
    // ValidarPodeAlterarSenha has to run first, since the lines after it dereference the user.
    std::shared_ptr<TUsuario> usuario = UsuarioId.isEmpty() ? nullptr : Find(QVariant(UsuarioId));
    ValidarPodeAlterarSenha(usuario.get());
    ValidarSenhaAtual(*usuario, SenhaAtual);
    ValidarNovaSenha(*usuario, NovaSenha);
    AplicarNovaSenha(*usuario, NovaSenha);
}

// Returns the saved request with the clear code beside it, while the row keeps only the digest.
// RecuperarSenha asks for the request's id as well as the code. Earlier open requests stay open
// until a password is set.
TRecuperacaoSenhaSolicitada TUsuarioDataService::SolicitarRecuperacaoSenha(const QString &Email)
{
    std::shared_ptr<TUsuario> usuario = FindByEmail(Email);
    ValidarPodeAlterarSenha(usuario.get());
    TRecuperacaoSenhaSolicitada solicitada{std::make_shared<TUsuarioRecuperacaoSenha>(), novoSegredo()};
    TUsuarioRecuperacaoSenha &recuperacao = *solicitada.Solicitacao;
    recuperacao.Usuario = usuario;
    recuperacao.DataHoraSolicitacao = QDateTime::currentDateTime();
    recuperacao.Codigo = TEncryptionUtils::Sha256(solicitada.Codigo);
    recuperacao.SenhaRecuperada = false;
    recuperacao.DataHoraRecuperacao.reset();
    emTransacao(*this, [&] { Manager().Save(solicitada.Solicitacao); });
    return solicitada;
}

// Tests the request first, then the user and the new password. The code is compared before the
// used and expired tests, so those two messages reach only a caller who presents the right code.
std::shared_ptr<TUsuarioRecuperacaoSenha> TUsuarioDataService::RecuperarSenha(const QString &Id, const QString &Codigo,
                                                                              const QString &NovaSenha)
{
    std::shared_ptr<TUsuarioRecuperacaoSenha> recuperacao =
        Id.isEmpty() ? nullptr : Manager().Find<TUsuarioRecuperacaoSenha>(QVariant(Id));
    if (!recuperacao)
        throw EBusinessException(QStringLiteral("Não foi localizada a solicitação de recuperação de senha"));
    if (!segredoConfere(Codigo, recuperacao->Codigo))
        throw EBusinessException(QStringLiteral("O código informado está incorreto"));
    if (recuperacao->SenhaRecuperada)
        throw EBusinessException(QStringLiteral("A senha já foi recuperada"));
    // The last instant still counts: with a limit of 30 minutes, a request made at 10:00:00 passes
    // at 10:30:00 and fails just after. The qint64 keeps the multiplication out of int range
    // trouble.
    if (recuperacao->DataHoraSolicitacao.addSecs(qint64(ServerSettings().PasswordRecoveryMinutes) * 60) <
        QDateTime::currentDateTime())
        throw EBusinessException(QStringLiteral("Solicitação expirada."));
    TUsuario *usuario = recuperacao->Usuario.Get();
    ValidarPodeAlterarSenha(usuario);
    ValidarNovaSenha(*usuario, NovaSenha);
    emTransacao(*this, [&] {
        // The transaction inside AplicarNovaSenha joins this one, so the used mark, the new
        // password and the closing of the user's other open requests stand or fall together.
        recuperacao->SenhaRecuperada = true;
        recuperacao->DataHoraRecuperacao = QDateTime::currentDateTime();
        AplicarNovaSenha(*usuario, NovaSenha);
        Flush();
    });
    return recuperacao;
}

// ---- Access history ----

void THistoricoAcessoDataService::LogarAcesso(const std::shared_ptr<TUsuario> &Usuario,
                                              const std::shared_ptr<TEmpresaLicenciada> &Empresa, const QString &Sistema,
                                              const QString &Ip, const QString &Token)
{
    auto acesso = std::make_shared<THistoricoAcesso>();
    acesso->DataHora = QDateTime::currentDateTime();
    acesso->Sistema = Sistema;
    acesso->Ip = Ip;
    acesso->Usuario = Usuario;
    acesso->EmpresaLicenciada = Empresa;
    // With the digest stored, a given token can be matched to its row but not read back from it.
    acesso->Token = TEncryptionUtils::Sha256(Token);
    emTransacao(*this, [&] { Save(acesso); });
}

std::shared_ptr<TEmpresaLicenciada> THistoricoAcessoDataService::UltimaEmpresaAcessada(const TUsuario *Usuario)
{
    // An empty system name drops that filter, so the latest access to whichever system counts.
    return UltimaEmpresaAcessada(Usuario, QString());
}

std::shared_ptr<TEmpresaLicenciada> THistoricoAcessoDataService::UltimaEmpresaAcessada(const TUsuario *Usuario,
                                                                                       const QString &Sistema)
{
    if (!Usuario)
        throw EBusinessException(QStringLiteral("Usuário não informado"));
    TCriteria<THistoricoAcesso> criteria = CreateCriteria();
    criteria.Add(TExpression::Eq<&THistoricoAcesso::Usuario>(Usuario->Id));
    if (!Sistema.isEmpty())
        criteria.Add(TExpression::Eq<&THistoricoAcesso::Sistema>(Sistema));
    // The newest row alone decides: if it names no company, older rows are not tried.
    const auto ultimos = criteria.AddOrder<&THistoricoAcesso::DataHora>(TSortOrder::Descending).Take(1).List();
    if (ultimos.empty())
        return nullptr;
    return std::static_pointer_cast<TEmpresaLicenciada>(ultimos.front()->EmpresaLicenciada.TargetEntity());
}

// ---- Accreditations ----

void TUsuarioCredenciamentoDataService::AddCriteriaEmpresa(TCriteria<TUsuarioCredenciamento> &ACriteria,
                                                           const QString &EmpresaId)
{
    // Narrows the caller's criteria in place; conditions added one after another must all hold,
    // which ExisteCredenciamento relies on.
    ACriteria.Add(TExpression::Eq<&TUsuarioCredenciamento::EmpresaLicenciada>(EmpresaId));
}

void TUsuarioCredenciamentoDataService::AddCriteriaUsuario(TCriteria<TUsuarioCredenciamento> &ACriteria,
                                                           const QString &UsuarioId)
{
    ACriteria.Add(TExpression::Eq<&TUsuarioCredenciamento::Usuario>(UsuarioId));
}

// Ativo is not part of the criteria, so an inactive accreditation also counts and blocks a second
// one for the same user and company.
bool TUsuarioCredenciamentoDataService::ExisteCredenciamento(const TUsuario &Usuario, const TEmpresaLicenciada &Empresa)
{
    TCriteria<TUsuarioCredenciamento> criteria = CreateCriteria();
    AddCriteriaEmpresa(criteria, Empresa.Id);
    AddCriteriaUsuario(criteria, Usuario.Id);
    return Count(criteria) > 0;
}

// Creates the accreditation for the request's user and company. It is reached when a request is
// saved already authorised and with an account, when one is authorised later, and when the user
// confirms a registration. Those callers run it inside their own transaction, so an exception here
// undoes their writes too.
void TUsuarioCredenciamentoDataService::SalvarBaseadoNaSolicitacao(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao)
{
    std::shared_ptr<TUsuario> usuario = TUsuarioDataService().GetUsuario(Solicitacao->Usuario, Solicitacao->Email);
    auto empresa = std::static_pointer_cast<TEmpresaLicenciada>(Solicitacao->EmpresaLicenciada.TargetEntity());
    if (empresa && ExisteCredenciamento(*usuario, *empresa))
        throw EBusinessException(QStringLiteral("Usuário já credenciado na empresa."));
    auto credenciamento = std::make_shared<TUsuarioCredenciamento>();
    // Takes the date of the authorisation, not the current time: a request authorised on Monday
    // and confirmed on Wednesday gives an accreditation dated Monday.
    credenciamento->DataHoraCredenciamento = Solicitacao->DataHoraAutorizacao.value_or(QDateTime());
    // Starts without administrator rights, even when an administrator made the request.
    credenciamento->Administrador = false;
    credenciamento->Ativo = true;
    credenciamento->EmpresaLicenciada = empresa;
    credenciamento->Usuario = usuario;
    credenciamento->SolicitacaoCredenciamento = Solicitacao;
    // Fills the link for a request made before the account existed; SalvarSolicitacao has already
    // set it when there was one.
    if (!Solicitacao->UsuarioCadastro)
        Solicitacao->UsuarioCadastro = usuario;
    TUsuarioCredenciamentoDataService gravacao;
    emTransacao(gravacao, [&] {
        gravacao.Save(credenciamento);
        gravacao.Flush();
    });
}

// ---- Profiles ----

void TPerfilDataService::AddCriteriaEmpresa(TCriteria<TPerfil> &ACriteria, const QString &EmpresaId)
{
    // Narrows the caller's criteria in place to the profiles of one company, matched by its id.
    ACriteria.Add(TExpression::Eq<&TPerfil::EmpresaLicenciada>(EmpresaId));
}

} // namespace Tarvik::Acesso
