#include "UArquivoINI.h"

#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Helpers.h"
#include "uApplicationConfig.h"
#include "uProductSettings.h"

#include <limits>

using Tarvik::TEncryptionUtils;

namespace {

const QString sectionConexao = QStringLiteral("Conexao");
const QString keyHostName = QStringLiteral("HostName");
const QString keyFolder = QStringLiteral("Folder");
const QString keyUser = QStringLiteral("User");
const QString keyPassword = QStringLiteral("Password");
const QString keyPort = QStringLiteral("Port");
const QString keyPathUltimoBackup = QStringLiteral("PathUltimoBackup");

int portFromText(const QString &text)
{
    const int64_t value = Tarvik::StrToInt(text);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw Tarvik::EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return static_cast<int>(value);
}

} // namespace

QString TArquivoINI::PastaPadrao() { return Tarvik::TUtilsHelper::InstallFolder() + QStringLiteral("dados/"); }

TArquivoINI::TArquivoINI()
    : FIni(Tarvik::TUtilsHelper::InstallFilePath(TApplicationConfig().ArquivoIniConexao()))
{
    if (!FIni.FileExists()) {
        const TProductSettings settings = ProductSettings();
        write(keyHostName, QStringLiteral("localhost"));
        write(keyFolder, PastaPadrao());
        write(keyUser, settings.DefaultDatabaseUser);
        write(keyPassword, settings.DefaultDatabasePassword);
        write(keyPort, QString::number(DefaultPort));
        FIni.UpdateFile();
    }
    HostName = read(keyHostName);
    Folder = read(keyFolder);
    User = read(keyUser);
    Password = read(keyPassword);
    if (FIni.ValueExists(TEncryptionUtils::Encode(sectionConexao), TEncryptionUtils::Encode(keyPort))) {
        Port = portFromText(read(keyPort));
    } else {
        Port = DefaultPort;
        write(keyPort, QString::number(Port));
        FIni.UpdateFile();
    }
}

QString TArquivoINI::read(const QString &AKey) const
{
    return TEncryptionUtils::Decode(
        FIni.ReadString(TEncryptionUtils::Encode(sectionConexao), TEncryptionUtils::Encode(AKey), QString()));
}

void TArquivoINI::write(const QString &AKey, const QString &AValue)
{
    FIni.WriteString(TEncryptionUtils::Encode(sectionConexao), TEncryptionUtils::Encode(AKey),
                     TEncryptionUtils::Encode(AValue));
}

void TArquivoINI::salvar()
{
    write(keyHostName, HostName);
    write(keyFolder, Folder);
    write(keyUser, User);
    write(keyPassword, Password);
    write(keyPort, QString::number(Port));
    FIni.UpdateFile();
}

TArquivoINI_Preferencias::TArquivoINI_Preferencias(const QString &Usuario)
    : FUsuario(Usuario), FIni(Tarvik::TUtilsHelper::InstallFilePath(TApplicationConfig().ArquivoIniPreferencias()))
{
    if (!FIni.FileExists()) {
        FIni.WriteString(FUsuario, keyPathUltimoBackup, QString());
        FIni.UpdateFile();
    }
    PathUltimoBackup = FIni.ReadString(FUsuario, keyPathUltimoBackup, QString());
}

void TArquivoINI_Preferencias::salvar()
{
    FIni.WriteString(FUsuario, keyPathUltimoBackup, PathUltimoBackup);
    FIni.UpdateFile();
}
