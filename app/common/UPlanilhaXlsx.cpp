/*
 * Reads the first sheet of an .xlsx workbook into a grid of texts addressed by row and column from
 * 1. Ler follows the package's relationships from the root to the workbook, then to the sheet and
 * the shared strings, and loads those strings before the cells that point at them. TPacote holds
 * the zip open and returns each part whole to the XML readers. Whatever cannot be read ends in an
 * ERecusa, so a caller gets a complete grid or an exception.
 */
#include "UPlanilhaXlsx.h"

#include "UMensagemUsuario.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace {

// Relationship types are long URIs whose beginning differs between the strict and transitional
// forms of the format, so only these endings are compared.
const QString relacaoDocumento = QStringLiteral("/officeDocument");
const QString relacaoPlanilha = QStringLiteral("/worksheet");
const QString relacaoTextos = QStringLiteral("/sharedStrings");

// Does not return: the code after each call relies on the exception to stop the reading. The
// message shows the file name without its folder.
[[noreturn]] void falhar(const QString &AArquivo, const QString &ADetalhe)
{
    ERecusa::Erro(QStringLiteral("Não foi possível ler a planilha \"%1\": %2").arg(QFileInfo(AArquivo).fileName(), ADetalhe));
}

// The package (zip) of the workbook, its parts read whole.
class TPacote {
public:
    explicit TPacote(const QString &AArquivo) : FArquivo(AArquivo)
    {
        int erro = 0;
        FZip = zip_open(QFile::encodeName(AArquivo).constData(), ZIP_RDONLY, &erro);
        if (!FZip)
            falhar(AArquivo, erro == ZIP_ER_NOENT || erro == ZIP_ER_OPEN ? QStringLiteral("o arquivo não pôde ser aberto.")
                                                                          : QStringLiteral("o arquivo não é uma planilha .xlsx."));
    }
    ~TPacote()
    {
        // Closes the archive without writing anything back.
        if (FZip)
            zip_discard(FZip);
    }
    // A copy would discard the same zip handle twice.
    TPacote(const TPacote &) = delete;
    TPacote &operator=(const TPacote &) = delete;

    // With flags 0 the name must match exactly, upper and lower case included.
    bool Existe(const QString &AParte) const { return zip_name_locate(FZip, AParte.toUtf8().constData(), 0) >= 0; }

    QByteArray Ler(const QString &AParte) const
    {
        const QByteArray nome = AParte.toUtf8();
        zip_stat_t info;
        zip_stat_init(&info);
        // The size must be known here, because the buffer below is allocated from it.
        if (zip_stat(FZip, nome.constData(), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
            falhar(FArquivo, QStringLiteral("a parte \"%1\" não existe.").arg(AParte));
        // Owned by a unique_ptr so that the entry is closed even when falhar throws inside the
        // loop.
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> arquivo(zip_fopen(FZip, nome.constData(), 0), zip_fclose);
        if (!arquivo)
            falhar(FArquivo, QStringLiteral("a parte \"%1\" não pôde ser aberta.").arg(AParte));
        QByteArray dados;
        dados.resize(qsizetype(info.size));
        zip_int64_t lidos = 0;
        // zip_fread may deliver less than asked, so reading goes on until the announced size is
        // reached. A zero or negative result before that means a damaged part; an empty part skips
        // the loop.
        while (lidos < zip_int64_t(info.size)) {
            const zip_int64_t n = zip_fread(arquivo.get(), dados.data() + lidos, info.size - lidos);
            if (n <= 0)
                falhar(FArquivo, QStringLiteral("a parte \"%1\" está danificada.").arg(AParte));
            lidos += n;
        }
        return dados;
    }

    const QString &Arquivo() const { return FArquivo; }

private:
    QString FArquivo;
    zip_t *FZip = nullptr;
};

// Call it after the reading loop: atEnd() also turns true on an XML error, so the loop alone
// cannot tell a finished part from a broken one.
void verificarXml(const QXmlStreamReader &AXml, const TPacote &APacote, const QString &AParte)
{
    if (AXml.hasError())
        falhar(APacote.Arquivo(), QStringLiteral("a parte \"%1\" não é um XML válido (%2).").arg(AParte, AXml.errorString()));
}

// The folder of a part ("xl/workbook.xml" -> "xl/").
QString pastaDe(const QString &AParte)
{
    const int barra = AParte.lastIndexOf(QLatin1Char('/'));
    return barra < 0 ? QString() : AParte.left(barra + 1);
}

// The relationships file of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
QString relacoesDe(const QString &AParte)
{
    const int barra = AParte.lastIndexOf(QLatin1Char('/'));
    // An empty part name stands for the package itself and gives "_rels/.rels".
    return AParte.left(barra + 1) + QStringLiteral("_rels/") + AParte.mid(barra + 1) + QStringLiteral(".rels");
}

// A relationship's target as a part name: absolute ("/xl/...") or relative to the source's folder,
// "../" steps resolved.
QString resolverAlvo(const QString &AOrigem, const QString &AAlvo)
{
    // From "xl/workbook.xml", the target "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml", and "../a.xml" becomes "a.xml". A ".." above the root is
    // ignored.
    QString caminho = AAlvo.startsWith(QLatin1Char('/')) ? AAlvo.mid(1) : pastaDe(AOrigem) + AAlvo;
    QStringList partes;
    for (const QString &parte : caminho.split(QLatin1Char('/'))) {
        if (parte == QLatin1String("..")) {
            if (!partes.isEmpty())
                partes.removeLast();
        } else if (!parte.isEmpty() && parte != QLatin1String("."))
            partes << parte;
    }
    return partes.join(QLatin1Char('/'));
}

struct TRelacao {
    QString Id;
    QString Tipo;
    QString Alvo; // part name
};

// A part without a relationships file simply has none, so the list is empty and the caller decides
// whether that matters.
std::vector<TRelacao> lerRelacoes(const TPacote &APacote, const QString &AOrigem)
{
    const QString parte = relacoesDe(AOrigem);
    std::vector<TRelacao> relacoes;
    if (!APacote.Existe(parte))
        return relacoes;
    QXmlStreamReader xml(APacote.Ler(parte));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
            continue;
        const auto atributos = xml.attributes();
        // An external target lies outside the zip and could not be opened as a part.
        if (atributos.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        relacoes.push_back({atributos.value(QLatin1String("Id")).toString(), atributos.value(QLatin1String("Type")).toString(),
                            resolverAlvo(AOrigem, atributos.value(QLatin1String("Target")).toString())});
    }
    verificarXml(xml, APacote, parte);
    return relacoes;
}

// The texts inside an element (a shared string or an inline string): every <t>, phonetic runs left out.
QString lerTexto(QXmlStreamReader &AXml)
{
    QString texto;
    // The reader must stand on the element's start tag. The name is copied because the view from
    // name() does not outlast the next read.
    const QString nomeFim = AXml.name().toString();
    // Depth of open <rPh> elements; a <t> counts only at depth zero, which keeps reading aids out
    // of the cell's text.
    int fonetica = 0;
    while (!AXml.atEnd()) {
        AXml.readNext();
        if (AXml.isStartElement()) {
            if (AXml.name() == QLatin1String("rPh"))
                ++fonetica;
            else if (AXml.name() == QLatin1String("t") && fonetica == 0)
                texto += AXml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (AXml.isEndElement()) {
            if (AXml.name() == QLatin1String("rPh"))
                --fonetica;
            else if (AXml.name() == nomeFim)
                break;
        }
    }
    return texto;
}

// Cells refer to these texts by position, so an empty <si> still takes its place in the vector.
std::vector<QString> lerTextosCompartilhados(const TPacote &APacote, const QString &AParte)
{
    std::vector<QString> textos;
    if (AParte.isEmpty() || !APacote.Existe(AParte))
        return textos;
    QXmlStreamReader xml(APacote.Ler(AParte));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            textos.push_back(lerTexto(xml));
    }
    verificarXml(xml, APacote, AParte);
    return textos;
}

// "BC12" -> column 55, row 12; false when the text is no cell reference.
bool lerReferencia(QStringView ARef, int &ALinha, int &AColuna)
{
    int i = 0;
    int coluna = 0;
    while (i < ARef.size() && ARef[i].isLetter()) {
        const char16_t c = ARef[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return false;
        // Letters are digits of base 26 counted from 1: in "BC", B gives 2 and C gives 2 * 26 + 3
        // = 55. The limit, column XFD, is tested inside the loop so that a long run of letters
        // cannot overflow the int.
        coluna = coluna * 26 + (c - u'A' + 1);
        if (coluna > 16384)
            return false;
        ++i;
    }
    bool ok = false;
    const int linha = ARef.mid(i).toInt(&ok);
    // The outputs are written only after every test has passed, so a refused reference leaves the
    // caller's row and column as they were.
    if (i == 0 || !ok || linha < 1 || linha > 1048576)
        return false;
    ALinha = linha;
    AColuna = coluna;
    return true;
}

// A number's value as text: "5" for 5, "0.1" for 0.1 (the stored text can carry binary noise).
QString textoNumero(const QString &AValor)
{
    bool ok = false;
    const double numero = AValor.toDouble(&ok);
    // Fifteen significant digits turn "0.10000000000000001" into "0.1". From 1e15 on, the 'g'
    // format switches to exponent form; text that is no number comes back unchanged.
    return ok ? QString::number(numero, 'g', 15) : AValor;
}

// Looks at the name first, then at the content, so an old workbook renamed to .xlsx is recognised
// too. A file that cannot be opened gives false and is left for TPacote to report.
bool pareceXls(const QString &AArquivo)
{
    if (AArquivo.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return true;
    QFile arquivo(AArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        return false;
    // The compound-file signature of the legacy binary format.
    return arquivo.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

} // namespace

QString TPlanilhaXlsx::MensagemFormatoXls()
{
    return QStringLiteral("Formato .xls não suportado. Salve a planilha como .xlsx.");
}

QString TPlanilhaXlsx::Valor(int ALinha, int AColuna) const
{
    // Rows are only as long as their last filled cell, so both bounds are tested; a position
    // outside the grid reads as empty, like a blank cell.
    if (ALinha < 1 || ALinha > int(FLinhas.size()))
        return {};
    const auto &linha = FLinhas[size_t(ALinha - 1)];
    return AColuna < 1 || AColuna > int(linha.size()) ? QString() : linha[size_t(AColuna - 1)];
}

void TPlanilhaXlsx::DefinirValor(int ALinha, int AColuna, const QString &AValor)
{
    // An empty value is dropped before the grid grows, so it neither adds rows or columns nor
    // clears a value set earlier.
    if (AValor.isEmpty() || ALinha < 1 || AColuna < 1)
        return;
    // Rows and cells grow on demand: a first value at row 3, column 2 creates three rows, of which
    // only the third has cells.
    if (int(FLinhas.size()) < ALinha)
        FLinhas.resize(size_t(ALinha));
    auto &linha = FLinhas[size_t(ALinha - 1)];
    if (int(linha.size()) < AColuna)
        linha.resize(size_t(AColuna));
    linha[size_t(AColuna - 1)] = AValor;
    FUltimaColuna = std::max(FUltimaColuna, AColuna);
}

TPlanilhaXlsx TPlanilhaXlsx::Ler(const QString &AArquivo)
{
    if (!QFileInfo::exists(AArquivo))
        falhar(AArquivo, QStringLiteral("o arquivo não existe."));
    // Tested before the zip is opened, which would otherwise fail with a less helpful message.
    if (pareceXls(AArquivo))
        ERecusa::Aviso(MensagemFormatoXls());
    TPacote pacote(AArquivo);

    // The workbook part, from the package's relationships ("xl/workbook.xml" when they say nothing).
    QString livro = QStringLiteral("xl/workbook.xml");
    // The empty origin asks for the relationships of the package itself.
    for (const TRelacao &relacao : lerRelacoes(pacote, QString()))
        if (relacao.Tipo.endsWith(relacaoDocumento)) {
            livro = relacao.Alvo;
            break;
        }
    if (!pacote.Existe(livro))
        falhar(AArquivo, QStringLiteral("o arquivo não é uma planilha .xlsx."));

    // The first sheet in the workbook's order, and the shared strings.
    QString idPrimeira;
    {
        QXmlStreamReader xml(pacote.Ler(livro));
        // Stops at the first sheet that has an id; later sheets are not read.
        while (!xml.atEnd() && idPrimeira.isEmpty()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute &atributo : xml.attributes())
                    if (atributo.name() == QLatin1String("id"))
                        idPrimeira = atributo.value().toString();
        }
        verificarXml(xml, pacote, livro);
    }
    QString planilha;
    QString textos;
    for (const TRelacao &relacao : lerRelacoes(pacote, livro)) {
        if (relacao.Id == idPrimeira && relacao.Tipo.endsWith(relacaoPlanilha))
            planilha = relacao.Alvo;
        else if (relacao.Tipo.endsWith(relacaoTextos))
            textos = relacao.Alvo;
    }
    // Also reached when the first sheet is a chart sheet, whose relationship type does not end in
    // "/worksheet".
    if (planilha.isEmpty() || !pacote.Existe(planilha))
        falhar(AArquivo, QStringLiteral("a planilha não tem nenhuma folha de dados."));
    const std::vector<QString> compartilhados = lerTextosCompartilhados(pacote, textos);

    TPlanilhaXlsx resultado;
    QXmlStreamReader xml(pacote.Ler(planilha));
    // Position of the last cell seen, needed because the "r" attribute is optional on rows and
    // cells. After row 3, a row without it is 4, and its cells count from column 1.
    int linhaAtual = 0;
    int colunaAtual = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            linhaAtual = ok && r > 0 ? r : linhaAtual + 1;
            colunaAtual = 0;
        } else if (xml.name() == QLatin1String("c")) {
            const auto atributos = xml.attributes();
            int linha = linhaAtual;
            int coluna = colunaAtual + 1;
            const QStringView referencia = atributos.value(QLatin1String("r"));
            // A reference overrides the counted position, and counting goes on from it: after
            // "D5", a cell without one is E5.
            if (!referencia.isEmpty() && !lerReferencia(referencia, linha, coluna))
                falhar(AArquivo, QStringLiteral("a referência de célula \"%1\" é inválida.").arg(referencia.toString()));
            linhaAtual = linha;
            colunaAtual = coluna;
            const QString tipo = atributos.value(QLatin1String("t")).toString();
            QString valor;
            bool temValor = false;
            // Consumes everything up to </c>. A formula's <f> is passed over, so its stored result
            // in <v> is what counts.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("v")) {
                    valor = xml.readElementText();
                    temValor = true;
                } else if (xml.name() == QLatin1String("is")) {
                    valor = lerTexto(xml);
                    temValor = true;
                }
            }
            // A cell with formatting only has no value, but it has already moved the position for
            // the next one.
            if (!temValor)
                continue;
            // Type "s" holds an index into the shared strings; untyped and "n" cells are numbers.
            // Other types keep their text as stored, so a boolean stays "1" or "0".
            if (tipo == QLatin1String("s")) {
                bool ok = false;
                const int indice = valor.toInt(&ok);
                if (!ok || indice < 0 || size_t(indice) >= compartilhados.size())
                    falhar(AArquivo, QStringLiteral("a célula %1 aponta um texto que não existe.").arg(referencia.toString()));
                valor = compartilhados[size_t(indice)];
            } else if (tipo.isEmpty() || tipo == QLatin1String("n")) {
                valor = textoNumero(valor);
            }
            resultado.DefinirValor(linha, coluna, valor);
        }
    }
    // Checked before returning, so a sheet cut off halfway is refused instead of passing as a
    // shorter one.
    verificarXml(xml, pacote, planilha);
    return resultado;
}
