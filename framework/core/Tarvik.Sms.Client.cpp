/*
 * Performs one blocking GET per message and judges the result by the HTTP status alone. The
 * address picks a plain or a TLS session, the reply body is read and thrown away, and Poco
 * failures are turned into the program's own exception.
 */
#include "Tarvik.Sms.Client.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Net.Tls.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/NullStream.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <memory>

namespace Tarvik {

void TTarvikSmsClient::EnviarSms(const QString &AUri)
{
    // Messages name the gateway's host only: the query usually carries the account's password.
    QString gateway = QStringLiteral("?");
    try {
        const Poco::URI uri(AUri.toStdString());
        gateway = QString::fromStdString(uri.getHost());
        std::unique_ptr<Poco::Net::HTTPClientSession> session;
        if (uri.getScheme() == "https")
            session = std::make_unique<Poco::Net::HTTPSClientSession>(uri.getHost(), uri.getPort(),
                                                                      NewClientTlsContext());
        else if (uri.getScheme() == "http")
            session = std::make_unique<Poco::Net::HTTPClientSession>(uri.getHost(), uri.getPort());
        else
            throw Exception(QStringLiteral("SMS não enviado: o endereço do gateway deve começar com http:// ou https://."));
        session->setTimeout(Poco::Timespan(60, 0));

        // Path and query only, without the fragment. A request line needs a path, so an address of
        // just a host asks for "/".
        std::string target = uri.getPathAndQuery();
        if (target.empty())
            target = "/";
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target, Poco::Net::HTTPMessage::HTTP_1_1);
        session->sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream &body = session->receiveResponse(response);
        Poco::NullOutputStream discard;
        Poco::StreamCopier::copyStream(body, discard);

        // The session does not follow redirects, so a 302 counts as a failure too.
        const int status = response.getStatus();
        if (status < 200 || status > 299)
            throw Exception(QStringLiteral("SMS não enviado: o gateway %1 respondeu HTTP %2 %3.")
                                .arg(gateway)
                                .arg(status)
                                .arg(QString::fromStdString(response.getReason())));
    } catch (const Poco::Exception &e) {
        // Uses name(), the kind of error, and not the message text, which could quote details of
        // the request. The host still reads "?" when the address itself could not be parsed.
        throw Exception(QStringLiteral("SMS não enviado: falha na comunicação com o gateway %1 (%2).")
                            .arg(gateway, QString::fromStdString(e.name())));
    }
}

} // namespace Tarvik
