#pragma once
// Builds FEBRABAN collection return files of 150-character lines (header A, G lines, trailer Z)
// whose bar codes are the ones this system prints on its DAMs, for the tests and the benchmark.

#include <QDate>
#include <QString>
#include <QStringList>

namespace RetornoExemplo {

inline QString Campo(qint64 numero, int largura)
{
    return QStringLiteral("%1").arg(numero, largura, 10, QLatin1Char('0')).right(largura);
}

// A DAM bar code: value, due date and DAM id; with segmento9 the company is a CNPJ root.
inline QString CodigoBarras(qint64 centavos, const QDate &vencimento, int idDam, bool segmento9 = false)
{
    const QString data = vencimento.toString(QStringLiteral("yyyyMMdd"));
    if (segmento9)
        return QStringLiteral("8961") + Campo(centavos, 11) + QStringLiteral("12345678") + data +
               Campo(idDam, 6) + QStringLiteral("0000000");
    return QStringLiteral("8161") + Campo(centavos, 11) + QStringLiteral("0123") + data +
           Campo(idDam, 6) + QStringLiteral("00000000000");
}

inline QString LinhaG(int nsr, const QDate &pagamento, const QString &codigoBarras, qint64 recebidoCentavos)
{
    const QString data = pagamento.toString(QStringLiteral("yyyyMMdd"));
    return (QStringLiteral("G") + QStringLiteral("00010000000012345").leftJustified(20, QLatin1Char(' ')) +
            data + data + codigoBarras + Campo(recebidoCentavos, 12) + QStringLiteral("0000000") +
            Campo(nsr, 8))
        .leftJustified(150, QLatin1Char(' '));
}

// The file's generation date bounds the payment dates of its lines (the examples pay in March 2024).
inline QString Cabecalho(int sequencialArquivo = 1, const QString &convenio = QStringLiteral("123456"),
                         const QDate &geracao = QDate(2024, 3, 11))
{
    return (QStringLiteral("A2") + convenio.leftJustified(20, QLatin1Char(' ')) +
            QStringLiteral("PREFEITURA EXEMPLO").leftJustified(20, QLatin1Char(' ')) +
            QStringLiteral("001") + QStringLiteral("BANCO DO BRASIL").leftJustified(20, QLatin1Char(' ')) +
            geracao.toString(QStringLiteral("yyyyMMdd")) + Campo(sequencialArquivo, 6) +
            QStringLiteral("05"))
        .leftJustified(150, QLatin1Char(' '));
}

inline QString Trailer(int totalLinhas)
{
    return (QStringLiteral("Z") + Campo(totalLinhas, 6)).leftJustified(150, QLatin1Char(' '));
}

// Header, the detail lines and a trailer counting them all, joined by CR LF.
inline QByteArray Arquivo(const QStringList &detalhes, int sequencialArquivo = 1)
{
    QStringList linhas{Cabecalho(sequencialArquivo)};
    linhas << detalhes << Trailer(static_cast<int>(detalhes.size()) + 2);
    return linhas.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

} // namespace RetornoExemplo
