/*
 * Builds and checks the stored password text. Gerar and Verificar both go through derivar, so the
 * algorithm and the digest length agree on both sides, and EqualInConstantTime makes the final
 * comparison. Verificar takes the rounds and the salt from the stored text, so a row still
 * verifies after the configured rounds change.
 */
#include "Tarvik.Security.Password.h"

#include "Tarvik.Core.Settings.h"
#include "Tarvik.Utils.Encryption.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace Tarvik {

namespace {

const QString prefixo = QStringLiteral("pbkdf2-sha256");
constexpr int tamanhoSalt = 16;
// Part of the stored format: Verificar refuses a digest of any other length, so a change here
// makes existing rows match nothing.
constexpr int tamanhoDigest = 32;
// Bounds a stored round count, so that an edited row cannot make the login spin for hours.
constexpr int maximoRodadas = 10000000;

QByteArray derivar(const QString &ASenha, const QByteArray &ASalt, int ARodadas)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, ASenha.toUtf8(), ASalt, ARodadas,
                                              tamanhoDigest);
}

} // namespace

bool EqualInConstantTime(const QByteArray &A, const QByteArray &B)
{
    if (A.size() != B.size())
        return false;
    // Gathers the differing bits of each pair without leaving early: 0x41 against 0x43 leaves
    // 0x02, which later equal bytes cannot clear.
    unsigned char diferenca = 0;
    for (qsizetype i = 0; i < A.size(); ++i)
        diferenca |= static_cast<unsigned char>(A[i] ^ B[i]);
    return diferenca == 0;
}

QString TPasswordDigest::Gerar(const QString &ASenha)
{
    const int rodadas = qBound(1, CoreSettings().PasswordIterations, maximoRodadas);
    // Left uninitialized because the next line fills it whole, as 16 / 4 = 4 words of 32 bits; the
    // size must stay a multiple of four.
    QByteArray salt(tamanhoSalt, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), tamanhoSalt / 4);
    return QStringList{prefixo, QString::number(rodadas), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derivar(ASenha, salt, rodadas).toBase64())}
        .join(QLatin1Char('$'));
}

bool TPasswordDigest::Legado(const QString &AArmazenada)
{
    static const QRegularExpression md5(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return md5.match(AArmazenada).hasMatch();
}

TPasswordMatch TPasswordDigest::Verificar(const QString &ASenha, const QString &AArmazenada)
{
    // The new form contains '$', so it is never taken for 32 hexadecimal digits. Md5 gives lower
    // case, hence the lowering of the stored digits.
    if (Legado(AArmazenada))
        return EqualInConstantTime(TEncryptionUtils::Md5(ASenha).toLatin1(), AArmazenada.toLower().toLatin1())
                   ? TPasswordMatch::pmLegacyMatch
                   : TPasswordMatch::pmNoMatch;
    const QStringList partes = AArmazenada.split(QLatin1Char('$'));
    if (partes.size() != 4 || partes[0] != prefixo)
        return TPasswordMatch::pmNoMatch;
    bool ok = false;
    const int rodadas = partes[1].toInt(&ok);
    const auto salt = QByteArray::fromBase64Encoding(partes[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto digest = QByteArray::fromBase64Encoding(partes[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The order matters: salt and digest are dereferenced only after their decoding is known to
    // have succeeded.
    if (!ok || rodadas < 1 || rodadas > maximoRodadas || !salt || !digest || (*salt).isEmpty() ||
        (*digest).size() != tamanhoDigest)
        return TPasswordMatch::pmNoMatch;
    return EqualInConstantTime(derivar(ASenha, *salt, rodadas), *digest) ? TPasswordMatch::pmMatch
                                                                           : TPasswordMatch::pmNoMatch;
}

} // namespace Tarvik
