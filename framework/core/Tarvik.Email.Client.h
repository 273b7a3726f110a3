#pragma once
// Sends one e-mail over SMTP: a text or HTML body, an optional in-memory attachment and attached
// files, as a multipart "mixed" MIME message. Copy recipients get the message as hidden copies.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Tarvik {

class TTarvikEmailClient {
public:
    // SSL: TLS from the first byte (implicit TLS). TLS: STARTTLS when the server offers it.
    // PedeConfirma and AguardarEnvio are accepted and ignored. Inputs are borrowed.
    // A failed SMTP step raises Tarvik::Exception "SMTP ERROR: <step>: <enhanced status>\r\n<reply>".
    static void EnviarEmail(const QString &sSmtpHost, const QString &sSmtpPort, const QString &sSmtpUser,
                            const QString &sSmtpPasswd, const QString &sFrom, const QString &sTo,
                            const QString &sAssunto, const QStringList *sMensagem, bool SSL, const QStringList *sCC,
                            const QStringList *Anexos, bool PedeConfirma, bool AguardarEnvio,
                            const QString &NomeRemetente, bool TLS, const QByteArray *StreamNFe,
                            const QString &NomeArq, bool HTML);

    // Setting: whether the account's password may go to a server over an unencrypted connection.
    // Off by default: without SSL or a completed STARTTLS the login is refused instead.
    static void SetAllowAuthWithoutEncryption(bool AAllow);
    static bool AllowAuthWithoutEncryption();
};

} // namespace Tarvik
