/*
 * Holds log rows in memory, stamped with the time they were added, until Gravar is called. Gravar
 * then offers them one by one to the log manager, and the first row that fails ends that stage.
 * What remains is appended to a text file or, if that cannot be opened, printed to the standard
 * error. The list has no lock of its own.
 */
#include "ULogPendente.h"

#include "Log.Manager.Interfaces.h"
#include "Tarvik.Utils.Helpers.h"
#include "uApplicationConfig.h"
#include "uGlobalConfig.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

void TLogPendente::Adicionar(bool AErro, const QString &ATipo, const QString &ASubTipo, const QString &AHistorico)
{
    FLinhas.push_back({QDateTime::currentDateTime(), AErro, ATipo, ASubTipo, AHistorico});
}

QString TLogPendente::ArquivoLog()
{
    // No separator is added here, so InstallFolder must end with one.
    return Tarvik::TUtilsHelper::InstallFolder() + TApplicationConfig().SistemaNomeExecutavel() + QStringLiteral(".log");
}

QString TLogPendente::MensagemLogEmArquivo(const QString &AArquivo)
{
    return QStringLiteral("Os registros desta operação não puderam ser gravados no banco de dados e foram gravados no "
                          "arquivo \"%1\".")
        .arg(AArquivo);
}

QString TLogPendente::Gravar()
{
    std::vector<TLinha> linhas;
    // The rows leave the member before any is written: Vazio() is true afterwards whatever the
    // outcome, and no row is offered twice.
    linhas.swap(FLinhas);
    size_t gravadas = 0;
    try {
        const Tarvik::IDBConnectionPtr conexao = GlobalConfig().DBConnection();
        // The count goes up only after LogSync returns. If the third of five rows throws, gravadas
        // stays at 2 and rows 2, 3 and 4 go to the file. The connection is tested again before
        // each row, so a loss halfway ends the loop without an exception.
        for (; gravadas < linhas.size() && conexao && conexao->IsConnected(); ++gravadas) {
            const TLinha &linha = linhas[gravadas];
            GlobalConfig().LogManager()->LogSync(linha.Erro, linha.Tipo, linha.SubTipo, linha.Historico);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Registro do log não gravado no banco de dados: %s\n", e.what());
    }
    if (gravadas == linhas.size())
        return {};
    const QString caminho = ArquivoLog();
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        // Nowhere left but the standard error.
        for (size_t i = gravadas; i < linhas.size(); ++i)
            std::fprintf(stderr, "%s %s %s: %s\n", linhas[i].Erro ? "ERRO" : "INFO", qUtf8Printable(linhas[i].Tipo),
                         qUtf8Printable(linhas[i].SubTipo), qUtf8Printable(linhas[i].Historico));
        return caminho;
    }
    QTextStream saida(&arquivo);
    for (size_t i = gravadas; i < linhas.size(); ++i) {
        const TLinha &linha = linhas[i];
        // The time is that of Adicionar, not of this write. Line feeds in the history become
        // spaces, or one row would span several lines; replace works on a copy because linha is
        // const.
        saida << linha.Momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) << '\t'
              << (linha.Erro ? QStringLiteral("ERRO") : QStringLiteral("INFO")) << '\t' << linha.Tipo << '\t'
              << linha.SubTipo << '\t' << QString(linha.Historico).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
    }
    return caminho;
}
