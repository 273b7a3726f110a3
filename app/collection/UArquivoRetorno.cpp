#include "UArquivoRetorno.h"

#include "Tarvik.Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>

QString TrechoDaLinha(const QString &linha, int a, int b) { return linha.mid(a - 1, b - a + 1); }

namespace {

// Digits only (after blanks when the field may be right-aligned with them) as a whole number:
// no sign, nothing after them.
std::optional<int64_t> Digitos(const QString &texto, bool brancosAntes = false)
{
    qsizetype i = 0;
    while (brancosAntes && i < texto.size() && texto[i] == QLatin1Char(' '))
        ++i;
    if (i == texto.size() || texto.size() - i > 18)
        return std::nullopt;
    int64_t valor = 0;
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        valor = valor * 10 + (c.unicode() - '0');
    }
    return valor;
}

// A 32-bit signed whole number as the platform reads it: blanks before it, an optional sign,
// digits and nothing after; one that does not fit is not a number.
std::optional<int32_t> Inteiro32(const QString &texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == QLatin1Char(' '))
        ++i;
    const bool negativo = i < texto.size() && texto[i] == QLatin1Char('-');
    if (i < texto.size() && (texto[i] == QLatin1Char('-') || texto[i] == QLatin1Char('+')))
        ++i;
    const auto digitos = Digitos(texto.mid(i));
    if (!digitos)
        return std::nullopt;
    const int64_t valor = negativo ? -*digitos : *digitos;
    if (valor < std::numeric_limits<int32_t>::min() || valor > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(valor);
}

std::optional<QDate> DataDosCampos(const QString &ano, const QString &mes, const QString &dia)
{
    const auto a = Digitos(ano), m = Digitos(mes), d = Digitos(dia);
    if (!a || !m || !d || *a < 1 || *a > 9999 || *m > 12 || *d > 31)
        return std::nullopt;
    const QDate data(static_cast<int>(*a), static_cast<int>(*m), static_cast<int>(*d));
    if (!data.isValid())
        return std::nullopt;
    return data;
}

// An amount field whose last two digits are the cents, as an amount that equals its decimal
// literal (12345 is 123.45): digits right-aligned, and above zero, since an amount that did not
// read or reads as zero pays nothing. Whole reais beyond a 32-bit number do not read.
std::optional<double> Valor(const QString &campo)
{
    const auto centavos = Digitos(campo, true);
    if (!centavos || *centavos <= 0 || *centavos / 100 > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<double>(*centavos) / 100.0;
}

constexpr int TamanhoRegistro = 150;
// Payments older than this before the file's generation are taken for a damaged date.
constexpr int DiasDoPeriodo = 366;

QString ErroTamanho(int linha, qsizetype tamanho)
{
    return QStringLiteral("Linha %1: registro com %2 caracteres; o leiaute exige %3")
        .arg(linha)
        .arg(tamanho)
        .arg(TamanhoRegistro);
}

// The file's generation date (header A7), which bounds the payment dates of its lines.
std::optional<QDate> DataGeracao(const QString &cabecalho)
{
    return DataDosCampos(TrechoDaLinha(cabecalho, 66, 69), TrechoDaLinha(cabecalho, 70, 71),
                         TrechoDaLinha(cabecalho, 72, 73));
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
    } else if (TrechoDaLinha(FConteudo.first(), 1, 1) != QLatin1String("A")) {
        FError = QStringLiteral("Campo A1 deve ser \"A\"");
    } else if (TrechoDaLinha(FConteudo.first(), 2, 2) != QLatin1String("2")) {
        FError = QStringLiteral("Campo A2 deve ser 2 (retorno enviado pelo banco)");
    } else if (TrechoDaLinha(FConteudo.last(), 1, 1) != QLatin1String("Z")) {
        FError = QStringLiteral("Campo Z1 deve ser \"Z\"");
    } else {
        const auto total = Inteiro32(TrechoDaLinha(FConteudo.last(), 2, 7));
        if (!total)
            FError = QStringLiteral("Campo Z2 possui um valor inválido");
        else if (*total != FConteudo.size())
            FError = QStringLiteral("Campo Z2 está inconsistente com a quantidade de registros do arquivo");
        // A header or trailer of another length has its fields shifted.
        else if (FConteudo.first().size() != TamanhoRegistro)
            FError = ErroTamanho(1, FConteudo.first().size());
        else if (FConteudo.last().size() != TamanhoRegistro)
            FError = ErroTamanho(int(FConteudo.size()), FConteudo.last().size());
    }
    return FError.isEmpty();
}

RInfoHeader TArquivoRetornoRCB001::getInfoHeader() const
{
    RInfoHeader header;
    const QString a = FConteudo.value(0);
    header.ConvenioNumero = TrechoDaLinha(a, 3, 8);
    header.EmpresaNome = TrechoDaLinha(a, 23, 42);
    header.BancoCodigo = TrechoDaLinha(a, 43, 45);
    header.BancoNome = TrechoDaLinha(a, 46, 65);
    header.ArquivoDataGeracao = TrechoDaLinha(a, 72, 73) + QLatin1Char('.') + TrechoDaLinha(a, 70, 71) +
                                QLatin1Char('.') + TrechoDaLinha(a, 66, 69);
    header.ArquivoNumeroSequencial = TrechoDaLinha(a, 74, 79);
    header.ArquivoVersaoLeiaute = TrechoDaLinha(a, 80, 81);
    header.QtdRegistros = Inteiro32(TrechoDaLinha(FConteudo.value(FConteudo.size() - 1), 2, 7)).value_or(0) - 2;
    header.ArquivoConteudo = FConteudo.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return header;
}

std::vector<RInfoRegistro> TArquivoRetornoRCB001::getRegistros() const
{
    std::vector<RInfoRegistro> registros;
    const std::optional<QDate> geracao = DataGeracao(FConteudo.value(0));
    for (qsizetype i = 1; i + 1 < FConteudo.size(); ++i) {
        const QString &linha = FConteudo[i];
        RInfoRegistro registro;
        registro.conteudo = linha;
        registro.Linha = static_cast<int>(i + 1);
        const QString barras = TrechoDaLinha(linha, 38, 81);
        const bool segmento9 = TrechoDaLinha(barras, 2, 2) == QLatin1String("9");
        const bool proprio = segmento9 ? TrechoDaLinha(barras, 38, 44) == QLatin1String("0000000")
                                       : TrechoDaLinha(barras, 34, 44) == QLatin1String("00000000000");
        if (!proprio)
            registro.erro = NaoGerado;
        if (TrechoDaLinha(linha, 1, 1) != QLatin1String("G"))
            continue;
        registro.RegistroTipo = TrechoDaLinha(linha, 1, 1);

        [&] {
            const auto nsr = Inteiro32(TrechoDaLinha(linha, 101, 108));
            // A line of another length has every field shifted: only its number is kept, as
            // the key of the stored line.
            if (linha.size() != TamanhoRegistro) {
                registro.RegistroSequencial = nsr.value_or(0);
                registro.erro = ErroTamanho(registro.Linha, linha.size());
                return;
            }
            // A NUL is a damaged record, whatever field it falls in: nothing of it is trusted.
            if (const qsizetype nulo = linha.indexOf(QChar(0)); nulo >= 0) {
                registro.RegistroSequencial = nsr.value_or(0);
                registro.erro = QStringLiteral("Linha %1: registro com caractere nulo na posição %2")
                                    .arg(registro.Linha)
                                    .arg(nulo + 1);
                return;
            }
            if (!nsr) {
                registro.erro = QStringLiteral("Campo G8 (") + TrechoDaLinha(linha, 101, 108) +
                                QStringLiteral("): Número sequencial de registro inválido");
                return;
            }
            registro.RegistroSequencial = *nsr;

            const int d = segmento9 ? 24 : 20; // where the due date starts in the bar code
            const auto vencimento = DataDosCampos(TrechoDaLinha(barras, d, d + 3), TrechoDaLinha(barras, d + 4, d + 5),
                                                  TrechoDaLinha(barras, d + 6, d + 7));
            if (!vencimento) {
                registro.erro = QStringLiteral("Campo G5 (") + TrechoDaLinha(barras, d, d + 7) +
                                QStringLiteral("): Data de Vencimento inválida");
                return;
            }
            registro.data_vencimento = *vencimento;

            if (proprio) {
                const int p = segmento9 ? 32 : 28;
                const auto id = Digitos(TrechoDaLinha(barras, p, p + 5));
                if (!id || *id == 0) {
                    registro.erro = QStringLiteral("Campo G5 (") + TrechoDaLinha(barras, p, p + 5) +
                                    QStringLiteral("): Id do DAM inválido");
                    return;
                }
                registro.id_dam = static_cast<int32_t>(*id);
            }

            const auto pagamento =
                DataDosCampos(TrechoDaLinha(linha, 22, 25), TrechoDaLinha(linha, 26, 27), TrechoDaLinha(linha, 28, 29));
            if (!pagamento) {
                registro.erro = QStringLiteral("Campo G3 (") + TrechoDaLinha(linha, 22, 29) +
                                QStringLiteral("): Data de Pagamento inválida");
                return;
            }
            if (!geracao || *pagamento > *geracao || *pagamento < geracao->addDays(-DiasDoPeriodo)) {
                registro.erro = QStringLiteral("Campo G3 (") + TrechoDaLinha(linha, 22, 29) +
                                (geracao ? QStringLiteral("): Data de Pagamento fora do período do arquivo, "
                                                          "gerado em ") +
                                               geracao->toString(QStringLiteral("dd/MM/yyyy"))
                                         : QStringLiteral("): Data de Pagamento não conferida: a data de "
                                                          "geração do arquivo (campo A7) é inválida"));
                return;
            }
            registro.data_pagamento = *pagamento;

            const auto valorDam = Valor(TrechoDaLinha(barras, 5, 15));
            if (!valorDam) {
                registro.erro = QStringLiteral("Campo G5 (") + TrechoDaLinha(barras, 5, 15) +
                                QStringLiteral("): Valor do DAM inválido");
                return;
            }
            registro.valor_dam = *valorDam;

            const auto recebido = Valor(TrechoDaLinha(linha, 82, 93));
            if (!recebido) {
                registro.erro = QStringLiteral("Campo G6 (") + TrechoDaLinha(linha, 82, 93) +
                                QStringLiteral("): Valor Recebido inválido");
                return;
            }
            registro.valor_recebido = *recebido;
        }();
        registros.push_back(std::move(registro));
    }
    return registros;
}
