/*
 * Validates and writes the records that make a company a tenant. CreateLicensedCompany makes the
 * company and its administrator and answers an id; WriteTenantConfig takes such an id and stores
 * the company's database settings, with the password passed through EncryptDatabasePassword.
 * DecryptDatabasePassword reverses that with the same 32-byte key. Both writers check their input
 * before they touch the connection, open it if needed and leave it open, then do their record work
 * in one transaction that is rolled back on any exception.
 */
#include "Config.Tenants.h"

#include "Acesso.DataService.h"
#include "Acesso.Entidades.h"
#include "Config.DataService.h"
#include "Tarvik.Persistence.DAO.h"

#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace Tarvik::Config {

namespace {

// Marks the stored format. "$" is not in the Base64 alphabet, so it separates the parts without
// ambiguity.
const QString passwordPrefix = QStringLiteral("aes256gcm$");
constexpr int nonceBytes = 12;
constexpr int tagBytes = 16;
constexpr int keyBytes = 32;

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Answers a context that frees itself, so an exception thrown later in either cipher function does
// not leak it.
TCipherContext newContext()
{
    TCipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        throw ETenantConfigError(QStringLiteral("Não foi possível preparar a cifra da senha do banco de dados."));
    return context;
}

// OpenSSL receives only a pointer to the key and reads 32 bytes from it; a shorter array would be
// read past its end.
void requireKey(const QByteArray &AKey)
{
    if (AKey.size() != keyBytes)
        throw ETenantConfigError(QStringLiteral("A chave da senha do banco de dados deve ter 32 bytes."));
}

} // namespace

bool IsValidTenantSlug(const QString &ASlug)
{
    // Anchored at the very end: "$" alone would let a final line break through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9_-]{0,29}")));
    // One first character plus up to 29 more gives the limit of 30, the length of the SLUG column.
    return pattern.match(ASlug).hasMatch();
}

QByteArray TenantPasswordKey(const QString &AHex)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{64}")));
    // The pattern must run before the decoding, because fromHex skips characters that are not
    // hexadecimal and would quietly give a shorter key.
    if (!pattern.match(AHex.trimmed()).hasMatch())
        throw ETenantConfigError(QStringLiteral(
            "A configuração TenantPasswordKey é obrigatória para os bancos das empresas e deve ter 64 caracteres hexadecimais."));
    return QByteArray::fromHex(AHex.trimmed().toLatin1());
}

// Draws a new random nonce on each call, so the same password encrypted twice gives two different
// texts; compare passwords by decrypting, not by their stored form. GCM must not use a nonce twice
// under one key.
QString EncryptDatabasePassword(const QString &APassword, const QByteArray &AKey)
{
    requireKey(AKey);
    QByteArray nonce(nonceBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), nonceBytes) != 1)
        throw ETenantConfigError(QStringLiteral("Não foi possível gerar o nonce da senha do banco de dados."));
    const QByteArray plain = APassword.toUtf8();
    // One buffer takes the ciphertext and then the tag. GCM does not pad, so the ciphertext is as
    // long as the UTF-8 text.
    QByteArray sealed(plain.size() + tagBytes, Qt::Uninitialized);
    TCipherContext context = newContext();
    int written = 0, last = 0;
    // The order matters: cipher first, then the nonce length, then key and nonce, which are read
    // using that length. The tag exists only after the final step. The && chain stops at the first
    // call that fails.
    bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) == 1 &&
              EVP_EncryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(AKey.constData()),
                                 reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
              EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(sealed.data()), &written,
                                reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(sealed.data()) + written, &last) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagBytes,
                                  sealed.data() + written + last) == 1;
    if (!ok)
        throw ETenantConfigError(QStringLiteral("Não foi possível cifrar a senha do banco de dados."));
    // For an 8-byte password written is 8 and last is 0, so the tag starts at offset 8 and 24
    // bytes remain. They become 32 Base64 characters, and the stored text has 10 + 16 + 1 + 32 =
    // 59.
    sealed.resize(written + last + tagBytes);
    return passwordPrefix + QString::fromLatin1(nonce.toBase64()) + QLatin1Char('$') + QString::fromLatin1(sealed.toBase64());
}

QString DecryptDatabasePassword(const QString &AStored, const QByteArray &AKey)
{
    requireKey(AKey);
    // Made once and thrown from each check below, so a malformed text and a wrong key give the
    // same message.
    const ETenantConfigError unreadable(QStringLiteral("A senha do banco de dados não pôde ser decifrada com a chave configurada."));
    if (!AStored.startsWith(passwordPrefix))
        throw unreadable;
    const QStringList parts = AStored.mid(passwordPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 2)
        throw unreadable;
    // The abort option makes a stray character an error; the default decoding would skip it and
    // carry on with altered bytes.
    const QByteArray::FromBase64Result nonceResult =
        QByteArray::fromBase64Encoding(parts[0].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray::FromBase64Result sealedResult =
        QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!nonceResult || !sealedResult)
        throw unreadable;
    const QByteArray &nonce = nonceResult.decoded;
    const QByteArray &sealed = sealedResult.decoded;
    // A sealed part of exactly 16 bytes is accepted: it is an empty text followed by its tag.
    // Anything shorter would make plainSize negative.
    if (nonce.size() != nonceBytes || sealed.size() < tagBytes)
        throw unreadable;
    const int plainSize = int(sealed.size()) - tagBytes;
    QByteArray plain(plainSize, Qt::Uninitialized);
    QByteArray tag = sealed.right(tagBytes);
    TCipherContext context = newContext();
    int written = 0, last = 0;
    // The tag has to be set before the final step, which compares it with the one computed from
    // the data. Until that succeeds the bytes in plain are unverified, and they are not returned
    // when it fails.
    bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) == 1 &&
              EVP_DecryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(AKey.constData()),
                                 reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
              EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(plain.data()), &written,
                                reinterpret_cast<const unsigned char *>(sealed.constData()), plainSize) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(plain.data()) + written, &last) == 1;
    if (!ok)
        throw unreadable;
    plain.resize(written + last);
    return QString::fromUtf8(plain);
}

// Inserts or replaces the configuration of one company. The loop over the existing records both
// finds the company's own record and refuses values held by the others, so the caller gets a
// readable message instead of a database error.
void WriteTenantConfig(const IDBConnectionPtr &AConnection, const TTenantConfigInput &AInput, const QByteArray &AKey,
                       const QStringList &AReservedSlugs)
{
    if (!IsValidTenantSlug(AInput.Slug))
        throw ETenantConfigError(QStringLiteral("O slug \"%1\" é inválido: use de 1 a 30 letras minúsculas, dígitos, \"_\" ou \"-\", "
                                                "começando por letra ou dígito.")
                                     .arg(AInput.Slug));
    // The server would refuse to start with it: its paths would be the global modules'.
    if (AReservedSlugs.contains(AInput.Slug, Qt::CaseInsensitive))
        throw ETenantConfigError(QStringLiteral("O slug \"%1\" é reservado: %2 são caminhos do servidor.")
                                     .arg(AInput.Slug, AReservedSlugs.join(QStringLiteral(", "))));
    // These limits repeat the column lengths in TEmpresaLicenciadaConfig::Map; change them
    // together.
    if (AInput.DatabaseName.isEmpty() || AInput.DatabaseName.size() > 50)
        throw ETenantConfigError(QStringLiteral("O nome do banco de dados deve ter de 1 a 50 caracteres."));
    if (AInput.DatabaseUser.isEmpty() || AInput.DatabaseUser.size() > 20)
        throw ETenantConfigError(QStringLiteral("O usuário do banco de dados deve ter de 1 a 20 caracteres."));
    if (AInput.Password.isEmpty())
        throw ETenantConfigError(QStringLiteral("A senha do banco de dados não foi informada."));
    // Encrypting before connecting means that a key of the wrong size is refused before the
    // database is touched.
    const QString stored = EncryptDatabasePassword(AInput.Password, AKey);

    if (!AConnection->IsConnected())
        AConnection->Connect();
    // Runs before the transaction starts, so the rollback below does not cover it. It has to come
    // first because the queries that follow read these tables.
    CreateConfigSchema(AConnection);
    TEmpresaLicenciadaConfigDataService configuracoes(AConnection);
    configuracoes.StartTransaction();
    try {
        // The configuration service can find a company because ConfigExplorer also maps the
        // classes the configuration refers to. An empty id skips the query and ends in the same
        // "not found" error as an unknown one.
        const std::shared_ptr<Acesso::TEmpresaLicenciada> empresa =
            AInput.EmpresaId.isEmpty() ? nullptr : std::static_pointer_cast<Acesso::TEmpresaLicenciada>(configuracoes.Find(
                                                       typeid(Acesso::TEmpresaLicenciada), QVariant(AInput.EmpresaId)));
        if (!empresa)
            throw ETenantConfigError(QStringLiteral("Empresa %1 não encontrada.").arg(AInput.EmpresaId));
        std::shared_ptr<TEmpresaLicenciadaConfig> own;
        for (const std::shared_ptr<TEmpresaLicenciadaConfig> &other : configuracoes.FindAll()) {
            // The company's own record is kept out of the comparisons below; otherwise changing
            // just the password, with slug, database and user as before, would be refused as a
            // duplicate.
            if (other->EmpresaLicenciada.Key().toString() == empresa->Id) {
                own = other;
                continue;
            }
            if (other->Slug == AInput.Slug)
                throw ETenantConfigError(QStringLiteral("O slug \"%1\" já pertence a outra empresa.").arg(AInput.Slug));
            if (other->DatabaseName == AInput.DatabaseName)
                throw ETenantConfigError(
                    QStringLiteral("O banco de dados \"%1\" já pertence a outra empresa.").arg(AInput.DatabaseName));
            if (other->DatabaseUser == AInput.DatabaseUser)
                throw ETenantConfigError(
                    QStringLiteral("O usuário \"%1\" já pertence a outra empresa.").arg(AInput.DatabaseUser));
        }
        // Remembered now, because own is no longer null after the next block. A record that came
        // from FindAll already belongs to the service, so Flush writes its changes and only a new
        // one needs Save.
        const bool inserting = !own;
        if (inserting) {
            own = std::make_shared<TEmpresaLicenciadaConfig>();
            own->EmpresaLicenciada = empresa;
        }
        own->Slug = AInput.Slug;
        own->DatabaseName = AInput.DatabaseName;
        own->DatabaseUser = AInput.DatabaseUser;
        own->DatabasePassword = stored;
        if (inserting)
            configuracoes.Save(own);
        configuracoes.Flush();
        configuracoes.Commit();
    } catch (...) {
        configuracoes.Rollback();
        // A bare throw passes on the original exception with its type, so callers can still catch
        // ETenantConfigError.
        throw;
    }
}

// Creates the company, its accreditation and, when the login is new, the account, all in one
// transaction: a failure at the last Save leaves no company without an administrator. It writes no
// database configuration; WriteTenantConfig does that with the id returned here.
QString CreateLicensedCompany(const IDBConnectionPtr &AConnection, const TLicensedCompanyInput &AInput)
{
    static const QRegularExpression cnpj(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{14}")));
    if (!cnpj.match(AInput.Cnpj).hasMatch())
        throw ETenantConfigError(QStringLiteral("O CNPJ deve ter 14 dígitos, sem pontuação."));
    if (AInput.RazaoSocial.trimmed().isEmpty())
        throw ETenantConfigError(QStringLiteral("A razão social não foi informada."));
    if (!IsValidTenantSlug(AInput.Slug))
        throw ETenantConfigError(QStringLiteral("O slug \"%1\" é inválido: use de 1 a 30 letras minúsculas, dígitos, \"_\" ou \"-\", "
                                                "começando por letra ou dígito.")
                                     .arg(AInput.Slug));
    if (AInput.AdminLogin.trimmed().isEmpty())
        throw ETenantConfigError(QStringLiteral("O usuário administrador não foi informado."));

    if (!AConnection->IsConnected())
        AConnection->Connect();
    CreateConfigSchema(AConnection);
    // The mapping has to include users, e-mails and accreditations as well as the company, since
    // this one DAO reads or saves all of them.
    TGenericDAO<> dao(true, AConnection, ConfigExplorer());
    dao.StartTransaction();
    try {
        // Compares with each company already stored so that the message can name the one holding
        // the CNPJ or slug.
        for (const std::shared_ptr<TEntity> &entity : dao.FindAll(typeid(Acesso::TEmpresaLicenciada))) {
            const auto &other = static_cast<const Acesso::TEmpresaLicenciada &>(*entity);
            if (other.Cnpj == AInput.Cnpj)
                throw ETenantConfigError(QStringLiteral("O CNPJ %1 já pertence à empresa %2.").arg(AInput.Cnpj, other.Id));
            if (other.Slug == AInput.Slug)
                throw ETenantConfigError(QStringLiteral("O slug \"%1\" já pertence à empresa %2.").arg(AInput.Slug, other.Id));
        }
        std::shared_ptr<Acesso::TUsuario> usuario;
        // Logins match without regard to case or outer spaces: " Ana " finds the account "ana" and
        // accredits it instead of making a second one.
        for (const std::shared_ptr<TEntity> &entity : dao.FindAll(typeid(Acesso::TUsuario)))
            if (static_cast<const Acesso::TUsuario &>(*entity).Usuario.compare(AInput.AdminLogin.trimmed(), Qt::CaseInsensitive) == 0)
                usuario = std::static_pointer_cast<Acesso::TUsuario>(entity);
        // The e-mail and password are required only on this path. For an existing account the
        // name, e-mail and password given are ignored.
        if (!usuario) {
            if (AInput.AdminEmail.trimmed().isEmpty() || AInput.AdminPassword.isEmpty())
                throw ETenantConfigError(QStringLiteral("O usuário %1 não existe: informe o e-mail e a senha da nova conta.")
                                             .arg(AInput.AdminLogin.trimmed()));
            usuario = std::make_shared<Acesso::TUsuario>();
            usuario->Usuario = AInput.AdminLogin.trimmed();
            usuario->Nome = AInput.AdminName.trimmed().isEmpty() ? usuario->Usuario : AInput.AdminName.trimmed();
            usuario->Senha = Acesso::SenhaArmazenada(AInput.AdminPassword);
            auto email = std::make_shared<Acesso::TUsuarioEmail>();
            email->Email = AInput.AdminEmail.trimmed();
            email->Principal = true;
            // The e-mail gets no Save of its own; it is stored through the list of the user saved
            // on the next line.
            usuario->Emails.Add(email);
            dao.Save(usuario);
        }
        auto empresa = std::make_shared<Acesso::TEmpresaLicenciada>();
        empresa->Cnpj = AInput.Cnpj;
        empresa->RazaoSocial = AInput.RazaoSocial.trimmed();
        empresa->Slug = AInput.Slug;
        dao.Save(empresa);
        // Saved last because it refers to both the user and the company, which must be known to
        // the DAO by then.
        auto credenciamento = std::make_shared<Acesso::TUsuarioCredenciamento>();
        credenciamento->Usuario = usuario;
        credenciamento->EmpresaLicenciada = empresa;
        credenciamento->DataHoraCredenciamento = QDateTime::currentDateTime();
        credenciamento->Ativo = true;
        credenciamento->Administrador = true;
        dao.Save(credenciamento);
        dao.Commit();
        // Id is not assigned in this function; it is filled in when the company is saved.
        return empresa->Id;
    } catch (...) {
        dao.Rollback();
        throw;
    }
}

} // namespace Tarvik::Config
