#include "UArquivoRetorno.h"

#include "Tarvik.Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>

namespace {

// Positions a to b (1-based, inclusive) of a line; shorter or empty past the line's end.
QString Pos(const QString &linha, int a, int b) { return linha.mid(a - 1, b - a + 1); }

// A 32-bit signed whole number as the platform reads it: blanks before it, an optional sign,
// digits and nothing after; one that does not fit is not a number.
std::optional<int32_t> Inteiro32(const QString &texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == QLatin1Char(' '))
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == QLatin1Char('-') || texto[i] == QLatin1Char('+')))
        negativo = texto[i++] == QLatin1Char('-');
    if (i == texto.size())
        return std::nullopt;
    int64_t valor = 0;
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        valor = valor * 10 + (c.unicode() - '0');
        if (valor > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negativo)
        valor = -valor;
    if (valor < std::numeric_limits<int32_t>::min() || valor > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(valor);
}

std::optional<QDate> Data(const QString &ano, const QString &mes, const QString &dia)
{
    const auto a = Inteiro32(ano), m = Inteiro32(mes), d = Inteiro32(dia);
    if (!a || !m || !d || *a < 1 || *a > 9999)
        return std::nullopt;
    const QDate data(*a, *m, *d);
    if (!data.isValid())
        return std::nullopt;
    return data;
}

// Whole reais and cents as an amount that equals its decimal literal (12345 cents is 123.45).
std::optional<double> Valor(const QString &inteiro, const QString &centavos)
{
    const auto i = Inteiro32(inteiro), c = Inteiro32(centavos);
    if (!i || !c)
        return std::nullopt;
    return static_cast<double>(int64_t(*i) * 100 + *c) / 100.0;
}

const QString NaoGerado = QStringLiteral("Registro não gerado pelo KLV");

} // namespace

// ---- Base and registry ----

QStringList TArquivoRetornoFactory::SplitLines(const QString &texto)
{
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        linhas << texto.mid(inicio, i - inicio);
        if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto[i + 1] == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size())
        linhas << texto.mid(inicio);
    return linhas;
}

void TArquivoRetornoFactory::setFile(const QString &FileName)
{
    QFile arquivo(FileName);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Tarvik::Exception(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                                    .arg(FileName, arquivo.errorString()));
    const QByteArray bytes = arquivo.readAll();
    setBytes(bytes);
    FFileName = FileName;
}

void TArquivoRetornoFactory::setBytes(const QByteArray &bytes)
{
    FFileName.clear();
    FConteudo = SplitLines(QString::fromLatin1(bytes));
    FError.clear();
}

void TArquivoRetornoFactory::setConteudo(const QString &Conteudo)
{
    FFileName.clear();
    FConteudo = SplitLines(Conteudo);
    FError.clear();
}

std::vector<TLayoutType> TArquivoRetornoFactory::getRegisteredLayouts()
{
    return {TLayoutType::arRCB001};
}

IArquivoRetornoLayoutPtr TArquivoRetornoFactory::getLayout(TLayoutType tipo)
{
    switch (tipo) {
    case TLayoutType::arRCB001: return std::make_shared<TArquivoRetornoRCB001>();
    }
    return nullptr;
}

IArquivoRetornoLayoutPtr TArquivoRetornoFactory::getLayout(const QString &LayoutName)
{
    for (const TLayoutType tipo : getRegisteredLayouts()) {
        auto layout = getLayout(tipo);
        if (layout && layout->getName() == LayoutName)
            return layout;
    }
    return nullptr;
}

// ---- RCB001 (150) ----

QString TArquivoRetornoRCB001::getFileFilter() const
{
    return QStringLiteral("Leiaute RCB001|*.ret|Todos os Arquivos|*.*");
}

QString TArquivoRetornoRCB001::getName() const { return QStringLiteral("RCB001 (150)"); }

bool TArquivoRetornoRCB001::IsValidLayout()
{
    FError.clear();
    if (FConteudo.size() < 3) {
        FError = QStringLiteral("Quantidade de linhas deve ser maior ou igual a 3");
    } else if (Pos(FConteudo.first(), 1, 1) != QLatin1String("A")) {
        FError = QStringLiteral("Campo A1 deve ser \"A\"");
    } else if (Pos(FConteudo.first(), 2, 2) != QLatin1String("2")) {
        FError = QStringLiteral("Campo A2 deve ser 2 (retorno enviado pelo banco)");
    } else if (Pos(FConteudo.last(), 1, 1) != QLatin1String("Z")) {
        FError = QStringLiteral("Campo Z1 deve ser \"Z\"");
    } else {
        const auto total = Inteiro32(Pos(FConteudo.last(), 2, 7));
        if (!total)
            FError = QStringLiteral("Campo Z2 possui um valor inválido");
        else if (*total != FConteudo.size())
            FError = QStringLiteral("Campo Z2 está inconsistente com a quantidade de registros do arquivo");
    }
    return FError.isEmpty();
}

RInfoHeader TArquivoRetornoRCB001::getInfoHeader() const
{
    RInfoHeader header;
    const QString a = FConteudo.value(0);
    header.ConvenioNumero = Pos(a, 3, 8);
    header.EmpresaNome = Pos(a, 23, 42);
    header.BancoCodigo = Pos(a, 43, 45);
    header.BancoNome = Pos(a, 46, 65);
    header.ArquivoDataGeracao = Pos(a, 72, 73) + QLatin1Char('.') + Pos(a, 70, 71) +
                                QLatin1Char('.') + Pos(a, 66, 69);
    header.ArquivoNumeroSequencial = Pos(a, 74, 79);
    header.ArquivoVersaoLeiaute = Pos(a, 80, 81);
    header.QtdRegistros = Inteiro32(Pos(FConteudo.value(FConteudo.size() - 1), 2, 7)).value_or(0) - 2;
    header.ArquivoConteudo = FConteudo.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return header;
}

std::vector<RInfoRegistro> TArquivoRetornoRCB001::getRegistros() const
{
    std::vector<RInfoRegistro> registros;
    for (qsizetype i = 1; i + 1 < FConteudo.size(); ++i) {
        const QString &linha = FConteudo[i];
        RInfoRegistro registro;
        registro.conteudo = linha;
        registro.Linha = static_cast<int>(i + 1);
        const QString barras = Pos(linha, 38, 81);
        const bool segmento9 = Pos(barras, 2, 2) == QLatin1String("9");
        const bool proprio = segmento9 ? Pos(barras, 38, 44) == QLatin1String("0000000")
                                       : Pos(barras, 34, 44) == QLatin1String("00000000000");
        if (!proprio)
            registro.erro = NaoGerado;
        if (Pos(linha, 1, 1) != QLatin1String("G"))
            continue;
        registro.RegistroTipo = Pos(linha, 1, 1);

        [&] {
            const auto nsr = Inteiro32(Pos(linha, 101, 108));
            if (!nsr) {
                registro.erro = QStringLiteral("Campo G8 (") + Pos(linha, 101, 108) +
                                QStringLiteral("): Número sequencial de registro inválido");
                return;
            }
            registro.RegistroSequencial = *nsr;

            const int d = segmento9 ? 24 : 20; // where the due date starts in the bar code
            const auto vencimento = Data(Pos(barras, d, d + 3), Pos(barras, d + 4, d + 5),
                                         Pos(barras, d + 6, d + 7));
            if (!vencimento) {
                registro.erro = QStringLiteral("Campo G5 (") + Pos(barras, d, d + 7) +
                                QStringLiteral("): Data de Vencimento inválida");
                return;
            }
            registro.data_vencimento = *vencimento;

            if (proprio) {
                const int p = segmento9 ? 32 : 28;
                const auto id = Inteiro32(Pos(barras, p, p + 5));
                if (!id) {
                    registro.erro = QStringLiteral("Campo G5 (") + Pos(barras, p, p + 5) +
                                    QStringLiteral("): Id do DAM inválido");
                    return;
                }
                registro.id_dam = *id;
            }

            const auto pagamento = Data(Pos(linha, 22, 25), Pos(linha, 26, 27), Pos(linha, 28, 29));
            if (!pagamento) {
                registro.erro = QStringLiteral("Campo G3 (") + Pos(linha, 22, 29) +
                                QStringLiteral("): Data de Pagamento inválida");
                return;
            }
            registro.data_pagamento = *pagamento;

            const auto valorDam = Valor(Pos(barras, 5, 13), Pos(barras, 14, 15));
            if (!valorDam) {
                registro.erro = QStringLiteral("Campo G5 (") + Pos(barras, 5, 15) +
                                QStringLiteral("): Valor do DAM inválido");
                return;
            }
            registro.valor_dam = *valorDam;

            const auto recebido = Valor(Pos(linha, 82, 91), Pos(linha, 92, 93));
            if (!recebido) {
                registro.erro = QStringLiteral("Campo G6 (") + Pos(linha, 82, 93) +
                                QStringLiteral("): Valor Recebido inválido");
                return;
            }
            registro.valor_recebido = *recebido;
        }();
        registros.push_back(std::move(registro));
    }
    return registros;
}
