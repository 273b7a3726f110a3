/*
 * Turns a text file of revenue natures into table rows through three gates. Each line is parsed
 * and checked by itself, the set is then summed into figures that must equal the expected ones,
 * and only then are rows saved. PopularReceitaModelo2016 drives the path and calls the reader, the
 * verifier and the DAO in that order. Level and parent come from the six numeric parts of a code,
 * and the figures rest on both. A fault in the file raises EReceitaModeloInvalido, so control
 * never reaches the insert loop with a doubtful row.
 */
#include "Zar.ReceitaModelo.Carga.h"

#include "Tarvik.Persistence.DAO.h"
#include "Zar.Entidade.Global.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

using namespace Tarvik;

namespace Zar {

namespace {

constexpr int ReceitaCampos = 9;
constexpr int ReceitaDescricaoMaxima = 255;
// Width of each part in the code, and where it starts.
constexpr std::array<int, 6> ReceitaLarguras{1, 1, 1, 1, 2, 2};
// Running sums of the widths above: the fifth part starts at 4 because four one-digit parts
// precede it, and the sixth at 6. Change both arrays together, since CodigoPaiReceita blanks
// digits by these positions.
constexpr std::array<int, 6> ReceitaInicios{0, 1, 2, 3, 4, 6};
const char *const ReceitaNomesPartes[6] = {"categoria", "origem", "espécie", "rubrica", "alínea", "subalínea"};

// Accepts ASCII digits only, with the exact width, so the toInt that follows cannot fail and
// signs, blanks or digits of other scripts are refused.
bool receitaSoDigitos(const QString &text, int width)
{
    if (text.size() != width)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Being noreturn, it lets callers use it as a guard without an else or a return after it.
[[noreturn]] void recusarLinha(const QString &arquivo, int linha, const QString &falha)
{
    throw EReceitaModeloInvalido(QStringLiteral("Arquivo das naturezas de receita %1, linha %2: %3").arg(arquivo).arg(linha).arg(falha));
}

[[noreturn]] void recusarFigura(const QString &arquivo, const QString &figura, const QString &lido, const QString &esperado)
{
    throw EReceitaModeloInvalido(QStringLiteral("Arquivo das naturezas de receita %1 recusado: %2 %3, esperado %4.")
                                     .arg(arquivo, figura, lido, esperado));
}

TReceitaModeloLinha lerLinhaReceita(const QString &arquivo, int numero, const QString &texto)
{
    // Splitting keeps empty fields, so a nature without description still has nine fields as long
    // as its last tab is there. A blank line gives one field and is refused.
    const QStringList campos = texto.split(QLatin1Char('\t'));
    if (campos.size() != ReceitaCampos)
        recusarLinha(arquivo, numero, QStringLiteral("%1 campos, esperados %2.").arg(campos.size()).arg(ReceitaCampos));
    TReceitaModeloLinha linha;
    linha.Linha = numero;
    QString partes;
    for (int i = 0; i < 6; ++i) {
        if (!receitaSoDigitos(campos[i], ReceitaLarguras[i]))
            recusarLinha(arquivo, numero,
                         QStringLiteral("%1 \"%2\" deve ter %3 dígito(s).")
                             .arg(QString::fromUtf8(ReceitaNomesPartes[i]), campos[i])
                             .arg(ReceitaLarguras[i]));
        linha.Partes[i] = campos[i].toInt();
        // Joins the texts, not the numbers, so leading zeros survive: 1, 1, 3, 1, 02, 05 gives
        // 11310205.
        partes += campos[i];
    }
    linha.Codigo = campos[6];
    // The code is redundant with the six parts, and the two must agree digit by digit; a shifted
    // or mistyped column shows up here.
    if (!receitaSoDigitos(linha.Codigo, 8) || linha.Codigo != partes)
        recusarLinha(arquivo, numero, QStringLiteral("o código \"%1\" não é o das partes (%2).").arg(linha.Codigo, partes));
    if (linha.Partes[0] == 0)
        recusarLinha(arquivo, numero, QStringLiteral("categoria 0 não existe."));
    linha.Especificacao = campos[7];
    if (linha.Especificacao.trimmed().isEmpty())
        recusarLinha(arquivo, numero, QStringLiteral("especificação vazia."));
    linha.Descricao = campos[8];
    // The size counts UTF-16 units, so an accented letter in its usual single form counts as one
    // although it takes two bytes in the file.
    if (linha.Descricao.size() > ReceitaDescricaoMaxima)
        recusarLinha(arquivo, numero,
                     QStringLiteral("descrição com %1 caracteres, o máximo é %2.").arg(linha.Descricao.size()).arg(ReceitaDescricaoMaxima));
    return linha;
}

// Goes over the rows twice: all codes are collected first, because a parent may stand after its
// child in the file.
TReceitaModeloFiguras figurasDe(const std::vector<TReceitaModeloLinha> &linhas)
{
    TReceitaModeloFiguras figuras;
    figuras.Total = int(linhas.size());
    QSet<QString> codigos;
    for (const TReceitaModeloLinha &linha : linhas)
        codigos.insert(linha.Codigo);
    for (const TReceitaModeloLinha &linha : linhas) {
        ++figuras.PorCategoria[linha.Partes[0]];
        // The key joins the two first parts: category 1 with origin 3 counts under 13. A
        // category's own row has origin 0 and is left out.
        if (linha.Partes[1] != 0)
            ++figuras.PorOrigem[linha.Partes[0] * 10 + linha.Partes[1]];
        // Levels run from 1 to 6 and the array from 0 to 5.
        ++figuras.PorNivel[NivelReceita(linha.Partes) - 1];
        const QString pai = CodigoPaiReceita(linha.Codigo, linha.Partes);
        if (!pai.isEmpty() && !codigos.contains(pai))
            figuras.SemPai << linha.Codigo;
    }
    // Sorted so that the comparison with the expected list does not depend on the order of the
    // file.
    figuras.SemPai.sort();
    return figuras;
}

// Compares over the keys of both maps, a missing key counting as zero. An unexpected category is
// therefore refused just like one that is absent.
void compararContagens(const QString &arquivo, const QString &figura, const std::map<int, int> &lido, const std::map<int, int> &esperado)
{
    std::map<int, int> todas = esperado;
    // Only the keys of this union matter; insert leaves the expected values in place, and both
    // counts are looked up again below. The map is ordered, so the lowest differing key is the one
    // reported.
    todas.insert(lido.begin(), lido.end());
    for (const auto &[chave, _] : todas) {
        const auto l = lido.find(chave);
        const auto e = esperado.find(chave);
        const int nLido = l == lido.end() ? 0 : l->second;
        const int nEsperado = e == esperado.end() ? 0 : e->second;
        if (nLido != nEsperado)
            recusarFigura(arquivo, figura.arg(chave), QString::number(nLido), QString::number(nEsperado));
    }
}

QString listaCodigos(const QStringList &codigos)
{
    return codigos.isEmpty() ? QStringLiteral("nenhum") : codigos.join(QStringLiteral(", "));
}

} // namespace

// The figures agree with each other: the categories add up to 1409, and so do the six levels. The
// origins add up to 1407, two fewer, because the rows of categories 1 and 2 themselves have no
// origin. Change one figure and the others must follow.
const TReceitaModeloFiguras &TReceitaModeloFiguras::Exercicio2016()
{
    static const TReceitaModeloFiguras figuras{
        1409,
        {{1, 1264}, {2, 144}, {9, 1}},
        // The thirteen origins of categories 1 and 2, and the reserve 99900000, origin 9 of its own.
        {{11, 122}, {12, 143}, {13, 168}, {14, 4}, {15, 17}, {16, 129}, {17, 79}, {19, 601},
         {21, 31}, {22, 35}, {23, 17}, {24, 47}, {25, 13}, {99, 1}},
        {2, 13, 52, 90, 606, 646},
        {QStringLiteral("11310205"), QStringLiteral("19230100"), QStringLiteral("99900000")}};
    return figuras;
}

// Looks from the last part backwards, so a zero in the middle does not lower the level: 1, 0, 0,
// 1, 0, 0 is level 4. When nothing after the category is set the answer is 1.
int NivelReceita(const std::array<int32_t, 6> &APartes)
{
    for (int i = 5; i > 0; --i)
        if (APartes[i] != 0)
            return i + 1;
    return 1;
}

QString CodigoPaiReceita(const QString &ACodigo, const std::array<int32_t, 6> &APartes)
{
    const int nivel = NivelReceita(APartes);
    if (nivel == 1)
        return QString();
    QString pai = ACodigo;
    // For 19230100 the level is 5, so two digits from position 4 are cleared and the parent is
    // 19230000. For 11310205, level 6, it is 11310200. The length stays at eight.
    pai.replace(ReceitaInicios[nivel - 1], ReceitaLarguras[nivel - 1], QString(ReceitaLarguras[nivel - 1], QLatin1Char('0')));
    return pai;
}

std::vector<TReceitaModeloLinha> LerArquivoReceitaModelo(const QString &AArquivo)
{
    QFile file(AArquivo);
    if (!file.open(QIODevice::ReadOnly))
        throw EReceitaModeloInvalido(
            QStringLiteral("Arquivo das naturezas de receita %1: não foi possível abrir (%2).").arg(AArquivo, file.errorString()));
    // An empty file ends up with no lines and is not refused here; the check of the total catches
    // it.
    QList<QByteArray> brutas = file.readAll().split('\n');
    if (!brutas.isEmpty() && brutas.last().isEmpty())
        brutas.removeLast(); // the newline that ends the last line
    std::vector<TReceitaModeloLinha> linhas;
    linhas.reserve(size_t(brutas.size()));
    QHash<QString, int> linhaDoCodigo;
    for (int i = 0; i < brutas.size(); ++i) {
        QByteArray bruta = brutas[i];
        // Files with Windows line ends are accepted; without this the carriage return would become
        // part of the description.
        if (bruta.endsWith('\r'))
            bruta.chop(1);
        // A new decoder for each line starts with a clear error state. The conversion takes place
        // when the result becomes a QString, so hasError is asked only after that.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString texto = decoder.decode(bruta);
        if (decoder.hasError())
            recusarLinha(AArquivo, i + 1, QStringLiteral("texto fora do padrão UTF-8."));
        TReceitaModeloLinha linha = lerLinhaReceita(AArquivo, i + 1, texto);
        const auto anterior = linhaDoCodigo.constFind(linha.Codigo);
        if (anterior != linhaDoCodigo.cend())
            recusarLinha(AArquivo, i + 1, QStringLiteral("o código %1 repete o da linha %2.").arg(linha.Codigo).arg(*anterior));
        // Must come before the move below, which empties the line's code.
        linhaDoCodigo.insert(linha.Codigo, i + 1);
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

void VerificarReceitaModelo(const QString &AArquivo, const std::vector<TReceitaModeloLinha> &ALinhas, const TReceitaModeloFiguras &AEsperado)
{
    // The checks go from the broad figure to the fine one, and the first difference raises.
    const TReceitaModeloFiguras lido = figurasDe(ALinhas);
    if (lido.Total != AEsperado.Total)
        recusarFigura(AArquivo, QStringLiteral("total de naturezas"), QString::number(lido.Total), QString::number(AEsperado.Total));
    compararContagens(AArquivo, QStringLiteral("naturezas da categoria %1:"), lido.PorCategoria, AEsperado.PorCategoria);
    compararContagens(AArquivo, QStringLiteral("naturezas da origem %1:"), lido.PorOrigem, AEsperado.PorOrigem);
    for (int i = 0; i < 6; ++i)
        if (lido.PorNivel[i] != AEsperado.PorNivel[i])
            recusarFigura(AArquivo, QStringLiteral("naturezas do nível %1:").arg(i + 1), QString::number(lido.PorNivel[i]),
                          QString::number(AEsperado.PorNivel[i]));
    if (lido.SemPai != AEsperado.SemPai)
        recusarFigura(AArquivo, QStringLiteral("códigos sem natureza superior:"), listaCodigos(lido.SemPai), listaCodigos(AEsperado.SemPai));
}

void PopularReceitaModelo2016(const IDBConnectionPoolPtr &APool, const std::shared_ptr<TMappingExplorer> &AExplorer, const QString &AArquivo,
                              const TReceitaModeloFiguras &AEsperado, ITkLogger &ALogger)
{
    TGenericDAO<TReceitaModelo2016> dao(true, APool, AExplorer);
    if (dao.CountAll() > 0)
        return;
    // A path that is not set only warns, and the caller goes on with an empty table; a path that
    // is set but cannot be opened raises in the reader.
    if (AArquivo.trimmed().isEmpty()) {
        ALogger.Warn(QStringLiteral("Arquivo das naturezas de receita de 2016 não configurado; tabela não carregada."));
        return;
    }
    const std::vector<TReceitaModeloLinha> linhas = LerArquivoReceitaModelo(AArquivo);
    VerificarReceitaModelo(AArquivo, linhas, AEsperado);
    // All or nothing: a failure halfway leaves the table empty (the DAO rolls back its open
    // transaction when it goes), so the next start loads it again.
    dao.StartTransaction();
    for (const TReceitaModeloLinha &linha : linhas) {
        auto receita = std::make_shared<TReceitaModelo2016>();
        receita->Codigo = linha.Codigo;
        receita->Categoria = linha.Partes[0];
        receita->Origem = linha.Partes[1];
        receita->Especie = linha.Partes[2];
        receita->Rubrica = linha.Partes[3];
        receita->Alinea = linha.Partes[4];
        receita->Subalinea = linha.Partes[5];
        receita->Especificacao = linha.Especificacao;
        // Without a description the field stays as the new entity has it, rather than being given
        // an empty text.
        if (!linha.Descricao.isEmpty())
            receita->Descricao = linha.Descricao;
        dao.Save(receita);
        dao.Evict(*receita);
    }
    dao.Commit();
}

} // namespace Zar
