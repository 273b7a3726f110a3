#pragma once
// Per-user settings: one JSON document per login name in TI_USUARIO_CONF. The only part today is
// the DIRF export's responsible person and last reference year.

#include <QJsonObject>
#include <QString>

#include <memory>

class TConfDirfJson {
public:
    int32_t AnoReferencia = 0;
    QString ResponsavelCPF;
    QString ResponsavelNome;
    QString ResponsavelDDD;
    QString ResponsavelTelefone;

    QJsonObject ToJson(int AId) const;
    // Members found by name; a missing or mistyped member keeps its empty value.
    static TConfDirfJson FromJson(const QJsonObject &AObjeto);
};

class TUsuarioConfJson {
public:
    TConfDirfJson Dirf;

    // The stored text: "$type"/"$id"/"FId" at both levels, as the settings have always been kept.
    QString ToJsonText() const;
    // Null when the text is not a JSON object holding a "Dirf" object.
    static std::unique_ptr<TUsuarioConfJson> FromJsonText(const QString &ATexto);
};

class TUsuarioConfManager {
public:
    static constexpr int TamanhoMaximoUsuario = 20; // the USUARIO column

    // Never null: no row, an empty or unreadable text, or a login name the column cannot hold
    // give a fresh document (the last two with a warning in the log). A database failure raises.
    static std::unique_ptr<TUsuarioConfJson> Carregar(const QString &AUsuario);
    // Inserts or rewrites the user's row in one transaction; a failure rolls back and raises.
    // A login name longer than the column is not stored (a warning in the log).
    static void Salvar(const QString &AUsuario, const TUsuarioConfJson &AUsuarioConfJson);
};
