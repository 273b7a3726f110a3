// Workstation facts, image scaling and the clearance-certificate rules of the general library.
#include "UFuncoes.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.Utils.MachineInfo.h"

#include <QBuffer>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QImage>

#include <sys/statvfs.h>

using namespace Tarvik;

QString TFuncoesEstacao::getHostname() { return TMachineInfoUtils::getHostname(); }

QString TFuncoesEstacao::getIP() { return TMachineInfoUtils::getIP(); }

void TFuncoesEstacao::getIPAddressList(QStringList &List) { TMachineInfoUtils::getIPAddressList(List); }

QString TFuncoesEstacao::getSerialHD()
{
    // Measured on the current folder, so the answer changes when the program is started from a
    // folder on another filesystem.
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(QDir::currentPath()).constData(), &info) != 0)
        return QString();
    // The identifier is cut to its low 32 bits and then read as signed, so 4294967295 gives "-1".
    return QString::number(static_cast<int32_t>(static_cast<uint32_t>(info.f_fsid)));
}

QString TFuncoesEstacao::getSO() { return TMachineInfoUtils::getSO(); }

QString TFuncoesEstacao::getSOUsername() { return TMachineInfoUtils::getSOUsername(); }

QString TFuncoesEstacao::getVariaveisAmbiente() { return TMachineInfoUtils::getVariaveisAmbiente(); }

void TFuncoesImagem::RedimensionarImagem(QImage &AImage, int newHeight)
{
    if (AImage.isNull() || newHeight < 1)
        return;
    // Dividing as doubles matters: 1000x500 brought to height 100 gives 0.2 * 1000 = 200, where an
    // integer division would give 0.
    const int width = qRound(static_cast<double>(newHeight) / AImage.height() * AImage.width());
    // A very narrow picture can round to width 0 (10x1000 at height 20 gives 0.2), and scaling to
    // that would yield a null image, hence the minimum of 1. JPEG has no transparency, so the
    // pixels go to plain RGB first.
    const QImage scaled = AImage.scaled(qMax(1, width), newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "JPG", 95);
    // The picture is decoded again from the JPEG bytes, so the caller holds the pixels with the
    // compression loss already in them.
    AImage = QImage::fromData(jpeg, "JPG");
}

namespace {

// Prepares a statement without running it: the caller binds its parameters and then calls Open or
// ExecSQL. Connection raises here when no provider has been installed.
IQueryPtr certificateQuery(const QString &sql)
{
    IQueryPtr query = TFireDacQuery::New(TFuncoes::Connection());
    query->SQL() << sql;
    return query;
}

// Firebird's code of an update that met another transaction's uncommitted change.
bool isUpdateConflict(const Exception &e)
{
    // The conflict is recognised by its message text, whatever the case. getProxNumero retries on
    // this answer, so a message with neither phrase ends its loop at once.
    return e.Message().contains(QStringLiteral("update conflicts"), Qt::CaseInsensitive) ||
           e.Message().contains(QStringLiteral("deadlock"), Qt::CaseInsensitive);
}

} // namespace

bool TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(int32_t _id_contribuinte)
{
    // The grouping gives one row for each kind and document with late unpaid DAMs. Two late DAMs
    // of one document make a single row counting 2, and one paid DAM of that kind and document
    // removes both.
    IQueryPtr query = certificateQuery(QStringLiteral(
        "select count(*) from tb_dam d where d.id_contribuinte = :id_contribuinte and d.status = 'L' and "
        "d.data_vencimento < current_date and not exists (select 1 from tb_dam p where p.id_contribuinte = "
        "d.id_contribuinte and p.id_tipo_dam = d.id_tipo_dam and p.id_documento = d.id_documento and p.status = 'P') "
        "group by d.id_tipo_dam, d.id_documento"));
    query->setParamValue(QStringLiteral("id_contribuinte"), _id_contribuinte);
    query->Open();
    // With the group by, a taxpayer without debts yields no row instead of a zero count, so the
    // end of the data is tested before the field is read. The first group is enough for the
    // answer.
    return !query->getDataset().Eof() && query->Fields()[0].AsInteger() > 0;
}

int32_t TFuncoesCertidaoNegativa::getProxNumero()
{
    // The take commits on its own, inside the caller's transaction but not undone with it, so two
    // workstations never take one number (a rolled-back caller leaves a gap, as a sequence would).
    // A take that meets another's uncommitted one waits for it, conflicts, and is tried again.
    for (int attempt = 1;; ++attempt) {
        try {
            // The old value is returned while the new one is stored: a counter at 41 answers 41
            // and is left at 42. The suspend makes the block deliver a row, which is why it is run
            // with Open although it updates.
            IQueryPtr query = certificateQuery(QStringLiteral(
                "execute block returns (numero integer) as begin in autonomous transaction do "
                "update tb_parametros set certidao_prox_numero = certidao_prox_numero + 1 "
                "returning old.certidao_prox_numero into numero; suspend; end"));
            query->Open();
            // Qt's driver reports a conflict met while fetching as an empty result.
            if (!query->getDataset().Eof() && !query->Fields()[0].IsNull())
                return query->Fields()[0].AsInteger();
            // Both kinds of failed attempt share this limit of 100. A tb_parametros without rows
            // leaves numero null and also ends here. The exception passes through the handler
            // below, which rethrows it because the limit is reached.
            if (attempt >= 100)
                throw Exception(QStringLiteral("Não foi possível obter o próximo número de certidão."));
        } catch (const Exception &e) {
            // A conflict before the hundredth attempt falls out of the handler and the loop tries
            // again without a pause; another error reaches the caller at once.
            if (attempt >= 100 || !isUpdateConflict(e))
                throw;
        }
    }
}

// Advances the counter without telling its value and without the autonomous transaction of
// getProxNumero. That function already advances it, so calling both skips a number.
void TFuncoesCertidaoNegativa::IncrementarProximoNumero()
{
    certificateQuery(QStringLiteral("update tb_parametros set certidao_prox_numero=certidao_prox_numero + 1"))->ExecSQL();
}

bool TFuncoesCertidaoNegativa::ProxNumeroValido(int32_t prox_numero)
{
    if (prox_numero < 1)
        return false;
    IQueryPtr query = certificateQuery(QStringLiteral("select max(numero_certidao) from tb_certidao_negativa"));
    query->Open();
    // max over an empty table still gives one row, holding null, so no test for the end of the
    // data is needed and a first number from 1 up is accepted. With 57 as the highest issued, 58
    // passes and 57 does not.
    return query->Fields()[0].IsNull() || query->Fields()[0].AsInteger() < prox_numero;
}

QString TFuncoesCertidaoNegativa::getCodigoAutenticidade() { return TEncryptionUtils::GerarCodigoHexadecimal(16); }

// Call it right after the failure, while the device still holds its error; without one the generic
// text of the default case comes back. The error picks the group, and the folder and file are then
// examined on disk to narrow the reason.
QString TFuncoesArquivo::MotivoFalhaGravacao(const QFileDevice &AArquivo, const QString &ACaminho)
{
    const QFileInfo arquivo(ACaminho);
    const QFileInfo pasta(arquivo.absolutePath());
    switch (AArquivo.error()) {
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        // The order goes from the broader cause to the narrower, since a missing folder would also
        // fail the later tests and be reported as something else.
        if (!pasta.exists())
            return QStringLiteral("a pasta \"%1\" não existe").arg(pasta.absoluteFilePath());
        if (!pasta.isDir())
            return QStringLiteral("\"%1\" não é uma pasta").arg(pasta.absoluteFilePath());
        // A file not yet created also counts as not writable, so its own permission is looked at
        // only when it exists.
        if (!pasta.isWritable() || (arquivo.exists() && !arquivo.isWritable()))
            return QStringLiteral("sem permissão para gravar em \"%1\"").arg(pasta.absoluteFilePath());
        return QStringLiteral("o arquivo não pôde ser aberto para gravação");
    case QFileDevice::WriteError:
    case QFileDevice::ResourceError:
        return QStringLiteral("a gravação falhou (o disco pode estar cheio)");
    default:
        return QStringLiteral("a gravação falhou");
    }
}
