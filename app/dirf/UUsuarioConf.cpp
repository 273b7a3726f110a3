/*
 * Keeps each user's settings as JSON text in one database row found by login name. Carregar finds
 * the row and parses it through FromJsonText; Salvar turns the object back into text and inserts
 * or updates the row. Reading is lenient, so damaged text costs the user the saved values but does
 * not stop the form, while database errors pass through to the caller.
 */
#include "UUsuarioConf.h"

#include "Entidades.Klv.h"
#include "uGlobalConfig.h"

#include <QJsonDocument>

namespace {

// Written as "$type" but not compared when reading, so a document with another type name still
// loads.
const QString TipoDocumento = QStringLiteral("UUsuarioConf.TUsuarioConfJson");
const QString TipoDirf = QStringLiteral("UUsuarioConf.TConfDirfJson");

// Only a JSON string counts: a DDD stored as the number 11 instead of "11" is read as empty.
QString textoDe(const QJsonObject &AObjeto, const char *ANome)
{
    const QJsonValue valor = AObjeto.value(QLatin1String(ANome));
    return valor.isString() ? valor.toString() : QString();
}

// A login of exactly 20 characters fits, one of 21 does not.
bool usuarioCabe(const QString &AUsuario)
{
    if (AUsuario.size() <= TUsuarioConfManager::TamanhoMaximoUsuario)
        return true;
    qWarning("Configurações do usuário não gravadas: o login \"%s\" tem mais de %d caracteres",
             qUtf8Printable(AUsuario), TUsuarioConfManager::TamanhoMaximoUsuario);
    return false;
}

} // namespace

// AId comes from the caller, which numbers the objects of the whole document. "$type", "$id" and
// "FId" are written but not read back by FromJson.
QJsonObject TConfDirfJson::ToJson(int AId) const
{
    return QJsonObject{{QStringLiteral("$type"), TipoDirf},
                       {QStringLiteral("$id"), AId},
                       {QStringLiteral("FId"), 0},
                       {QStringLiteral("AnoReferencia"), AnoReferencia},
                       {QStringLiteral("ResponsavelCPF"), ResponsavelCPF},
                       {QStringLiteral("ResponsavelNome"), ResponsavelNome},
                       {QStringLiteral("ResponsavelDDD"), ResponsavelDDD},
                       {QStringLiteral("ResponsavelTelefone"), ResponsavelTelefone}};
}

TConfDirfJson TConfDirfJson::FromJson(const QJsonObject &AObjeto)
{
    TConfDirfJson conf;
    // A missing, non-numeric or fractional year gives 0.
    conf.AnoReferencia = AObjeto.value(QStringLiteral("AnoReferencia")).toInt(0);
    conf.ResponsavelCPF = textoDe(AObjeto, "ResponsavelCPF");
    conf.ResponsavelNome = textoDe(AObjeto, "ResponsavelNome");
    conf.ResponsavelDDD = textoDe(AObjeto, "ResponsavelDDD");
    conf.ResponsavelTelefone = textoDe(AObjeto, "ResponsavelTelefone");
    return conf;
}

QString TUsuarioConfJson::ToJsonText() const
{
    // The document takes "$id" 1 and the nested object 2; a further part would need the next free
    // number.
    const QJsonObject documento{{QStringLiteral("$type"), TipoDocumento},
                                {QStringLiteral("$id"), 1},
                                {QStringLiteral("FId"), 0},
                                {QStringLiteral("Dirf"), Dirf.ToJson(2)}};
    return QString::fromUtf8(QJsonDocument(documento).toJson(QJsonDocument::Compact));
}

std::unique_ptr<TUsuarioConfJson> TUsuarioConfJson::FromJsonText(const QString &ATexto)
{
    QJsonParseError erro;
    const QJsonDocument documento = QJsonDocument::fromJson(ATexto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !documento.isObject())
        return nullptr;
    const QJsonValue dirf = documento.object().value(QStringLiteral("Dirf"));
    // An empty "Dirf" object is accepted and gives empty settings; only a missing one or another
    // JSON type counts as unreadable.
    if (!dirf.isObject())
        return nullptr;
    auto conf = std::make_unique<TUsuarioConfJson>();
    conf->Dirf = TConfDirfJson::FromJson(dirf.toObject());
    return conf;
}

std::unique_ptr<TUsuarioConfJson> TUsuarioConfManager::Carregar(const QString &AUsuario)
{
    // Tested before the lookup, so a login that Salvar would refuse does not reach the database
    // here either.
    if (AUsuario.size() > TamanhoMaximoUsuario) {
        qWarning("Configurações do usuário não lidas: o login \"%s\" tem mais de %d caracteres",
                 qUtf8Printable(AUsuario), TamanhoMaximoUsuario);
        return std::make_unique<TUsuarioConfJson>();
    }
    auto dao = GlobalConfig().GenericDAO<TUsuarioConf>();
    const std::shared_ptr<TUsuarioConf> linha = dao->Find(QVariant(AUsuario));
    if (!linha || linha->ConteudoJson.isEmpty())
        return std::make_unique<TUsuarioConfJson>();
    if (auto conf = TUsuarioConfJson::FromJsonText(linha->ConteudoJson))
        return conf;
    // The next save rewrites it.
    qWarning("Configurações do usuário \"%s\" ilegíveis; usadas as configurações vazias", qUtf8Printable(AUsuario));
    return std::make_unique<TUsuarioConfJson>();
}

void TUsuarioConfManager::Salvar(const QString &AUsuario, const TUsuarioConfJson &AUsuarioConfJson)
{
    if (!usuarioCabe(AUsuario))
        return;
    auto dao = GlobalConfig().GenericDAO<TUsuarioConf>();
    // Opened before the lookup, so finding the row and writing it belong to the same transaction.
    dao->StartTransaction();
    try {
        std::shared_ptr<TUsuarioConf> linha = dao->Find(QVariant(AUsuario));
        if (!linha) {
            linha = std::make_shared<TUsuarioConf>();
            linha->Usuario = AUsuario;
            linha->ConteudoJson = AUsuarioConfJson.ToJsonText();
            dao->Save(linha);
        } else {
            // No Save for a row that was found: the changed entity is left for Flush to write.
            linha->ConteudoJson = AUsuarioConfJson.ToJsonText();
        }
        dao->Flush();
        dao->Commit();
    } catch (...) {
        // Catches everything, so no exception can leave the transaction open; the bare throw
        // passes the original one on with its type.
        dao->Rollback();
        throw;
    }
}
