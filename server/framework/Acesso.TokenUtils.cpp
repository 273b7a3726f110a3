/*
 * Builds the link tokens: two public wrappers fix the secret's field name and the TipoToken value,
 * and one shared helper writes the JSON and encodes it.
 */
#include "Acesso.TokenUtils.h"

#include "Tarvik.XData.Json.h"

namespace Tarvik::Acesso {

namespace {

QString tokenBase64(const QString &Id, const char *NomeSegredo, const QString &Segredo, const char *Tipo)
{
    QString json = QStringLiteral("{\"Id\":");
    // The literals around the value hold no quotes for it, so AppendAsciiJsonString has to write
    // them along with the text.
    AppendAsciiJsonString(json, Id);
    json += QStringLiteral(",\"%1\":").arg(QLatin1String(NomeSegredo));
    AppendAsciiJsonString(json, Segredo);
    json += QStringLiteral(",\"TipoToken\":");
    AppendAsciiJsonString(json, QString::fromLatin1(Tipo));
    json += QLatin1Char('}');
    return QString::fromLatin1(json.toUtf8().toBase64());
}

} // namespace

QString TTokenUtils::TokenBase64SolicitacaoCadastro(const QString &Id, const QString &Senha)
{
    return tokenBase64(Id, "Senha", Senha, "SolicitacaoCadastro");
}

QString TTokenUtils::TokenBase64RecuperacaoSenha(const QString &Id, const QString &Codigo)
{
    return tokenBase64(Id, "Codigo", Codigo, "RecuperacaoSenha");
}

} // namespace Tarvik::Acesso
