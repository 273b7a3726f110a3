/*
 * Gives the rest of the program its fixed names and numbers through the IApplicationConfig
 * interface. It holds no data, so a temporary object serves as well as a shared one, as
 * TLogPendente::ArquivoLog shows. The few values that depend on settings are defined in the source
 * file.
 */
#pragma once
// The application's constants.

#include "Tarvik.Config.Interfaces.h"

class TApplicationConfig : public Tarvik::IApplicationConfig {
public:
    bool InProduction() const override { return true; }
    QString SistemaNome() const override { return QStringLiteral("KLV27R"); }
    QString SistemaDescricao() const override;
    QString SistemaVersao() const override;
    int SistemaVersaoBanco() const override { return 55; }
    QString SistemaVersionTable() const override { return QStringLiteral("VERSION"); }
    // Has no extension, since TLogPendente::ArquivoLog appends ".log" directly to it.
    QString SistemaNomeExecutavel() const override { return QStringLiteral("KLV27R"); }
    QString SistemaNomeExecutavelAtualizador() const override { return QStringLiteral("atualizador.exe"); }
    // Already carries ".fdb", so TFuncoesPath::getConnectionUrl would not append it again.
    QString SistemaBancoPrincipal() const override { return QStringLiteral("klv.fdb"); }
    QString SistemaBancoServicoTarvik() const override { return QStringLiteral("FirebirdServerTarvik252"); }
    QString SistemaBancoServicoDefault() const override { return QStringLiteral("FirebirdServerDefaultInstance"); }
    QString ArquivoIniConexao() const override { return QStringLiteral("config.ini"); }
    QString ArquivoIniDB() const override { return QStringLiteral("klv27r.ini"); }
    QString ArquivoIniPreferencias() const override { return QStringLiteral("profile.ini"); }
    QString ChavePrivada() const override;
    QDate ReferenceDate() const override { return QDate(2008, 1, 1); }

    // The schema-version table's columns, as the migration engine names them.
    static QString SistemaVersionField() { return QStringLiteral("CURRENT_VERSION"); }
    // The same table name as SistemaVersionTable, written as a second literal; the two must change
    // together.
    static QString SistemaUpdatingTable() { return QStringLiteral("VERSION"); }
    static QString SistemaUpdatingField() { return QStringLiteral("IS_UPDATING"); }
};
