#pragma once
// The product's constant configuration, served from the container: the application's names,
// versions and files, the maker's REST server and the editors' colours.

#include "Tarvik.Core.ClassRegistry.h"

#include <QDate>
#include <QString>

#include <memory>

namespace Tarvik {

class IDBConnection;
struct RDBConnectionParams;

class IApplicationConfig {
    TARVIK_INTERFACE(IApplicationConfig, void, QStringLiteral("Tarvik.Config.Interfaces.IApplicationConfig"))
public:
    virtual ~IApplicationConfig() = default;
    virtual bool InProduction() const = 0;
    virtual QString SistemaNome() const = 0;
    virtual QString SistemaDescricao() const = 0;
    virtual QString SistemaVersao() const = 0;
    // The schema version this build expects.
    virtual int SistemaVersaoBanco() const = 0;
    virtual QString SistemaVersionTable() const = 0;
    virtual QString SistemaNomeExecutavel() const = 0;
    virtual QString SistemaNomeExecutavelAtualizador() const = 0;
    virtual QString SistemaBancoPrincipal() const = 0;
    virtual QString SistemaBancoServicoTarvik() const = 0;
    virtual QString SistemaBancoServicoDefault() const = 0;
    virtual QString ArquivoIniConexao() const = 0;
    virtual QString ArquivoIniDB() const = 0;
    virtual QString ArquivoIniPreferencias() const = 0;
    // The salt of the row hashes; never logged or shown.
    virtual QString ChavePrivada() const = 0;
    virtual QDate ReferenceDate() const = 0;
};

class IXDataConfig {
    TARVIK_INTERFACE(IXDataConfig, void, QStringLiteral("Tarvik.Config.Interfaces.IXDataConfig"))
public:
    virtual ~IXDataConfig() = default;
    virtual QString ProdServer() const = 0;
    virtual int ProdPort() const = 0;
    virtual QString TestServer() const = 0;
    virtual int TestPort() const = 0;
};

// A colour as 0xRRGGBB; QColor takes it as it is (a QRgb with the alpha ignored).
using TRgbColor = unsigned int;

class IUIConfig {
    TARVIK_INTERFACE(IUIConfig, void, QStringLiteral("Tarvik.Config.Interfaces.IUIConfig"))
public:
    virtual ~IUIConfig() = default;
    virtual TRgbColor CorDesabilitado() const = 0;
    virtual TRgbColor CorBordaDesabilitado() const = 0;
    virtual TRgbColor CorBordaHabilitado() const = 0;
    virtual TRgbColor CorPreenchimentoFocused() const = 0;
    virtual TRgbColor CorBordaFocused() const = 0;
    virtual TRgbColor CorPreenchimento() const = 0;
    virtual TRgbColor CorBorda() const = 0;
};

// What the desktop reaches everywhere: the configuration above and the calling thread's database
// connection.
class IGlobalConfig {
    TARVIK_INTERFACE(IGlobalConfig, void, QStringLiteral("Tarvik.Config.Interfaces.IGlobalConfig"))
public:
    virtual ~IGlobalConfig() = default;
    virtual std::shared_ptr<IApplicationConfig> ApplicationConfig() = 0;
    virtual std::shared_ptr<IXDataConfig> XDataConfig() = 0;
    virtual std::shared_ptr<IUIConfig> UIConfig() = 0;
    // The calling thread's own connection.
    virtual std::shared_ptr<IDBConnection> DBConnection() = 0;
    // Host, database, user, password and port of that connection.
    virtual RDBConnectionParams DBConnectionParams() = 0;
};

} // namespace Tarvik
