/*
 * Holds one process-wide set of product settings behind a mutex and overlays an installation's ini
 * values on a base the caller supplies. Reading the ini changes nothing in force: the result takes
 * effect once it is passed to SetProductSettings.
 */
#include "uProductSettings.h"

#include "Tarvik.Utils.IniFile.h"

#include <mutex>

namespace {
std::mutex settingsMutex;
TProductSettings &settingsInForce()
{
    // Made on first use with the struct's defaults. The reference is to shared state, so callers
    // hold settingsMutex while they use it.
    static TProductSettings settings;
    return settings;
}
} // namespace

TProductSettings ProductSettings()
{
    std::lock_guard lock(settingsMutex);
    // The returned copy is made before the lock is released, so a concurrent write cannot mix old
    // and new fields.
    return settingsInForce();
}

void SetProductSettings(const TProductSettings &settings)
{
    std::lock_guard lock(settingsMutex);
    settingsInForce() = settings;
}

QString SecaoConfiguracoesInstalacao() { return QStringLiteral("Sistema"); }

TProductSettings LerConfiguracoesInstalacao(const Tarvik::TIniFile &AIni, TProductSettings ABase)
{
    const QString secao = SecaoConfiguracoesInstalacao();
    const auto texto = [&](const char *AChave, QString &AValor) {
        const QString chave = QString::fromLatin1(AChave);
        // A key that exists replaces the base value even when its trimmed text is empty.
        if (AIni.ValueExists(secao, chave))
            AValor = AIni.ReadString(secao, chave, AValor).trimmed();
    };
    const auto numero = [&](const char *AChave, int &AValor) {
        bool ok = false;
        // A text of " 8080 " gives 8080; "", "abc", "0" and "-5" leave the base value.
        const int lido = AIni.ReadString(secao, QString::fromLatin1(AChave), QString()).trimmed().toInt(&ok);
        if (ok && lido > 0)
            AValor = lido;
    };
    texto("ServidorAtualizacoes", ABase.ServidorAtualizacoes);
    const QString ativo = AIni.ReadString(secao, QStringLiteral("MonitorInternetAtivo"), QString()).trimmed().toLower();
    // A missing key or a word outside both lists, such as "sim", keeps the base value.
    if (ativo == QLatin1String("0") || ativo == QLatin1String("false") || ativo == QLatin1String("n"))
        ABase.MonitorInternetAtivo = false;
    else if (ativo == QLatin1String("1") || ativo == QLatin1String("true") || ativo == QLatin1String("s"))
        ABase.MonitorInternetAtivo = true;
    texto("MonitorInternetHost", ABase.MonitorInternetHost);
    texto("MonitorInternetHostAlternativo", ABase.MonitorInternetHostAlternativo);
    numero("MonitorInternetPorta", ABase.MonitorInternetPorta);
    numero("MonitorInternetIntervaloMs", ABase.MonitorInternetIntervaloMs);
    numero("MonitorInternetTimeoutMs", ABase.MonitorInternetTimeoutMs);
    return ABase;
}
