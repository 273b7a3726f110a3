/*
 * Checks the settings an installation runs with: fixed names and versions, REST server addresses,
 * interface colours, and the values that config.ini may override. The first test resolves the
 * configuration objects from the global container, so the registrations must come first, and it
 * puts back the process-wide product settings it changes. The second works on a temporary file and
 * passes its defaults in, without the container.
 */
#include "ShellTestSupport.h"

#include "Tarvik.Core.ContainerManager.h"
#include "uApplicationConfig.h"
#include "uProductSettings.h"
#include "uShellRegistrar.h"
#include "Tarvik.Utils.IniFile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Tarvik;

TEST(ApplicationConfig, ConfigurationClassesResolveFromTheContainer)
{
    RegisterShellClasses();
    // The repeated call shows that registering again does not break the resolving below.
    RegisterShellClasses();
    // The three interfaces are registered as singletons, which is why two calls of Resolve must
    // give the same object further down.
    TContainerManager::RegisterType<IXDataConfig>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IUIConfig>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IApplicationConfig>(TRegistrationLifetimeType::rmSingleton);

    const auto app = GlobalContainer().Resolve<IApplicationConfig>();
    EXPECT_EQ(GlobalContainer().Resolve<IApplicationConfig>(), app);
    EXPECT_TRUE(app->InProduction());
    EXPECT_EQ(app->SistemaNome(), QStringLiteral("KLV27R"));
    EXPECT_EQ(app->SistemaDescricao(), QStringLiteral("Tributos Municipais"));
    EXPECT_EQ(app->SistemaVersao(), QStringLiteral("1.34.0"));
    EXPECT_EQ(app->SistemaVersaoBanco(), 55);
    EXPECT_EQ(app->SistemaVersionTable(), QStringLiteral("VERSION"));
    EXPECT_EQ(app->SistemaNomeExecutavel(), QStringLiteral("KLV27R"));
    EXPECT_EQ(app->SistemaNomeExecutavelAtualizador(), QStringLiteral("atualizador.exe"));
    EXPECT_EQ(app->SistemaBancoPrincipal(), QStringLiteral("klv.fdb"));
    EXPECT_EQ(app->SistemaBancoServicoTarvik(), QStringLiteral("FirebirdServerTarvik252"));
    EXPECT_EQ(app->SistemaBancoServicoDefault(), QStringLiteral("FirebirdServerDefaultInstance"));
    EXPECT_EQ(app->ArquivoIniConexao(), QStringLiteral("config.ini"));
    EXPECT_EQ(app->ArquivoIniDB(), QStringLiteral("klv27r.ini"));
    EXPECT_EQ(app->ArquivoIniPreferencias(), QStringLiteral("profile.ini"));
    EXPECT_EQ(app->ReferenceDate(), QDate(2008, 1, 1));
    EXPECT_EQ(TApplicationConfig::SistemaVersionField(), QStringLiteral("CURRENT_VERSION"));
    EXPECT_EQ(TApplicationConfig::SistemaUpdatingTable(), QStringLiteral("VERSION"));
    EXPECT_EQ(TApplicationConfig::SistemaUpdatingField(), QStringLiteral("IS_UPDATING"));
    {
        // ChavePrivada() comes from the core settings, so the guard puts the test values in force
        // for this block.
        TCoreSettingsGuard guard(TestCoreSettings());
        EXPECT_EQ(app->ChavePrivada(), QStringLiteral("TestSalt-0123456"));
    }

    const auto xdata = GlobalContainer().Resolve<IXDataConfig>();
    EXPECT_EQ(xdata->ProdPort(), 2001);
    EXPECT_EQ(xdata->TestPort(), 2001);
    // With no host in the product settings the server is an empty string, not a made-up default.
    EXPECT_EQ(xdata->ProdServer(), QString());
    TProductSettings product = ProductSettings();
    product.RestServerHost = QStringLiteral("api.example.org");
    // xdata was resolved before this change and still answers the new host, so the host is read at
    // the call and not kept from construction. Test and production share it.
    SetProductSettings(product);
    EXPECT_EQ(xdata->ProdServer(), QStringLiteral("api.example.org"));
    EXPECT_EQ(xdata->TestServer(), QStringLiteral("api.example.org"));
    // The product settings are shared by the whole process; without this, later tests would see
    // the example host.
    SetProductSettings(TProductSettings());

    const auto ui = GlobalContainer().Resolve<IUIConfig>();
    const struct {
        TRgbColor colour;
        const char *rgb;
    } colours[] = {
        {ui->CorDesabilitado(), "#ffffff"},         {ui->CorBordaDesabilitado(), "#a3a3a3"},
        {ui->CorBordaHabilitado(), "#8282ff"},      {ui->CorPreenchimentoFocused(), "#ffffd9"},
        {ui->CorBordaFocused(), "#e8a930"},         {ui->CorPreenchimento(), "#ffffff"},
        {ui->CorBorda(), "#3399ff"},
    };
    // QColor::name() writes red, green and blue in that order, which brings out swapped channels:
    // "#3399ff" would read "#ff9933".
    for (const auto &c : colours)
        EXPECT_EQ(QColor(c.colour).name(), QString::fromLatin1(c.rgb));
}

// The update server and the connectivity monitor as an installation writes them into config.ini,
// beside the scrambled sections; a value that does not read keeps the default.
TEST(ApplicationConfig, TheInstallationSetsTheUpdateServerAndTheMonitorInConfigIni)
{
    QTemporaryDir pasta;
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("config.ini"));
    // A section or key that is absent keeps the base value. In "valores ruins" the words "talvez"
    // and "oitenta" do not parse, and -5 parses but is refused as an interval, so the results stay
    // true, 80 and 3000.
    const struct {
        const char *Caso;
        QByteArray Secao;
        QString Servidor;
        bool Ativo;
        QString Host;
        int Porta, Intervalo, Timeout;
    } casos[] = {
        {"sem seção", "", QString(), true, "www.tarvik.com.br", 80, 3000, 1500},
        {"tudo dado",
         "[Sistema]\nServidorAtualizacoes=https://atualiza.prefeitura.example\nMonitorInternetAtivo=0\n"
         "MonitorInternetHost=intranet.local\nMonitorInternetPorta=8080\nMonitorInternetIntervaloMs=60000\n"
         "MonitorInternetTimeoutMs=900\n",
         "https://atualiza.prefeitura.example", false, "intranet.local", 8080, 60000, 900},
        {"valores ruins", "[Sistema]\nMonitorInternetAtivo=talvez\nMonitorInternetPorta=oitenta\nMonitorInternetIntervaloMs=-5\n",
         QString(), true, "www.tarvik.com.br", 80, 3000, 1500},
        {"ligado por extenso", "[Sistema]\nMonitorInternetAtivo=true\n", QString(), true, "www.tarvik.com.br", 80, 3000, 1500},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Caso);
        QFile ini(arquivo);
        // Truncate makes each case start from an empty file; otherwise keys of a longer earlier
        // case could remain after the new text.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Q29uZXhhbw==]\nSG9zdE5hbWU=bG9jYWxob3N0\n" + c.Secao);
        ini.close();
        TProductSettings base;
        // The base is set to true on purpose: "0" must then turn it to false, while an unreadable
        // value such as "talvez" must leave it as it was.
        base.MonitorInternetAtivo = true;
        const TProductSettings lidas = LerConfiguracoesInstalacao(TIniFile(arquivo), base);
        EXPECT_EQ(lidas.ServidorAtualizacoes, c.Servidor);
        EXPECT_EQ(lidas.MonitorInternetAtivo, c.Ativo);
        EXPECT_EQ(lidas.MonitorInternetHost, c.Host);
        // No case gives an alternative host, so it stays at the default even when the main host is
        // replaced.
        EXPECT_EQ(lidas.MonitorInternetHostAlternativo, QStringLiteral("tarvik.com.br"));
        EXPECT_EQ(lidas.MonitorInternetPorta, c.Porta);
        EXPECT_EQ(lidas.MonitorInternetIntervaloMs, c.Intervalo);
        EXPECT_EQ(lidas.MonitorInternetTimeoutMs, c.Timeout);
    }
}
