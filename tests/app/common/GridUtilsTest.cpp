/*
 * Checks how TGridUtils turns a table model into an xlsx file and how the export talks to the user
 * around it. TListagem supplies predictable rows in blocks, and the file written from it is opened
 * as a zip archive and parsed back into a map of cells, so the assertions look at the stored XML
 * and not at a spreadsheet program's view of it. The dialogs are answered by a script that also
 * records them. The last test covers failed writes and the survival of the earlier file.
 */
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UDialogUtils.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QUrl>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>

using Tarvik::TScriptedUserInteraction;
using TKind = TScriptedUserInteraction::TKind;

namespace {

// A listing that hands its rows out 1000 at a time, as a paged grid does; the amount shows with
// thousands separator and decimal comma, as the grids show money.
class TListagem : public QAbstractTableModel {
public:
    explicit TListagem(int total) : FTotal(total) {}
    // Reports only the rows handed out so far, 0 at first, so a reader that trusts the first count
    // would see an empty table.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : FCarregadas; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 7; }
    bool canFetchMore(const QModelIndex &) const override { return FCarregadas < FTotal; }
    void fetchMore(const QModelIndex &) override
    {
        // With 2500 rows the blocks are 1000, 1000 and 500. Callers must ask canFetchMore first,
        // since with nothing left the inserted range would end before it begins.
        const int mais = std::min(1000, FTotal - FCarregadas);
        beginInsertRows({}, FCarregadas, FCarregadas + mais - 1);
        FCarregadas += mais;
        endInsertRows();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // The number of titles must match columnCount, because the section is used as an index
        // without a check.
        static const char *titulos[] = {"Nome", "Valor", "Vencimento", "Parcelas", "Ativo", "CPF", "Observação"};
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return QString::fromUtf8(titulos[section]);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        const int r = index.row();
        switch (index.column()) {
        case 0:
            return QStringLiteral("Contribuinte %1 Ação").arg(r);
        case 1:
            // The one column whose roles differ: row 0 shows "1.234,50" but edits as 1234.5. An
            // export that read the displayed text would write a string instead of a number.
            return role == Qt::EditRole ? QVariant(1234.5 + r) : QVariant(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(1234.5 + r, 'f', 2));
        case 2:
            return QDate(2026, 1, 31).addDays(r);
        case 3:
            return r % 12 + 1;
        case 4:
            return r % 2 == 0;
        case 5:
            return QStringLiteral("01234567890");
        default:
            // Row 0 carries text that looks like a formula and the other rows carry no value,
            // which gives the export both cases in one column.
            return r == 0 ? QVariant(QStringLiteral("=1+1")) : QVariant();
        }
    }

private:
    int FTotal;
    int FCarregadas = 0;
};

// Returns the unpacked entry, or empty bytes when the archive or the entry cannot be opened. The
// size comes from zip_stat, so the buffer is made large enough before the single read.
QByteArray lerDoZip(const QString &arquivo, const char *nome)
{
    int erro = 0;
    zip_t *z = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY, &erro);
    if (!z)
        return {};
    QByteArray conteudo;
    zip_stat_t st;
    if (zip_stat(z, nome, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, nome, 0)) {
            conteudo.resize(qsizetype(st.size));
            zip_fread(f, conteudo.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(z);
    return conteudo;
}

struct TCelula {
    // Empty for a plain number, "b" for a boolean and "s" for an index into the shared strings.
    QString Tipo;  // the cell's t attribute
    QString Valor; // <v> or the inline text
    QString Estilo;
};

// Cells of the first sheet by reference ("B2"); shared strings resolved.
QMap<QString, TCelula> celulas(const QString &arquivo)
{
    // The shared strings are read first because cells refer to them by position. One text element
    // per entry is assumed; an entry split into several runs would shift the later positions.
    QStringList compartilhados;
    QXmlStreamReader ss(lerDoZip(arquivo, "xl/sharedStrings.xml"));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("t"))
            compartilhados << ss.readElementText();
    QMap<QString, TCelula> result;
    QXmlStreamReader xml(lerDoZip(arquivo, "xl/worksheets/sheet1.xml"));
    QString ref;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            // Indexing the map creates the entry, so a cell element without a value is present
            // too. A reference missing from the result therefore means that no cell was written.
            result[ref].Tipo = xml.attributes().value(QLatin1String("t")).toString();
            result[ref].Estilo = xml.attributes().value(QLatin1String("s")).toString();
        } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) {
            QString v = xml.readElementText();
            // The type was stored when the cell element opened, which comes before its value in
            // the XML.
            if (result[ref].Tipo == QLatin1String("s"))
                v = compartilhados.value(v.toInt());
            result[ref].Valor = v;
        }
    }
    return result;
}

} // namespace

TEST(GridUtils, WritesEveryRowWithNativeCells)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("contribuintes.xlsx"));
    TListagem listagem(2500);
    TGridUtils::GravarXLSX(listagem, arquivo);
    EXPECT_EQ(listagem.rowCount(), 2500); // every row fetched
    // The file is written under a temporary name first, and nothing of it may remain after a
    // success.
    EXPECT_FALSE(QFile::exists(arquivo + QStringLiteral(".tmp")));

    const auto c = celulas(arquivo);
    // Row 1 holds the titles, so model row r lands on sheet row r + 2: row 0 on 2 and row 2499 on
    // 2501.
    EXPECT_EQ(c.value("A1").Valor, "Nome");
    EXPECT_EQ(c.value("G1").Valor, "Observação");
    EXPECT_EQ(c.value("A2").Valor, "Contribuinte 0 Ação");
    // No type attribute means a native number, written with a decimal point and without the
    // thousands separator seen on screen.
    EXPECT_EQ(c.value("B2").Tipo, "");
    EXPECT_EQ(c.value("B2").Valor, "1234.5");
    // The serial counts days from 30/12/1899; only the cell's style makes it show as a date.
    EXPECT_EQ(c.value("C2").Valor, "46053"); // 31/01/2026 as a date serial
    EXPECT_EQ(c.value("D2").Valor, "1");
    EXPECT_EQ(c.value("E2").Tipo, "b");
    EXPECT_EQ(c.value("E2").Valor, "1");
    EXPECT_EQ(c.value("E3").Valor, "0");
    EXPECT_EQ(c.value("F2").Valor, "01234567890"); // a text of digits keeps its leading zero
    EXPECT_NE(c.value("F2").Tipo, "");
    EXPECT_EQ(c.value("G2").Valor, "=1+1"); // a text, never a formula
    EXPECT_NE(c.value("G2").Tipo, "");
    EXPECT_FALSE(c.contains("G3"));         // an empty value writes no cell
    EXPECT_EQ(c.value("A2501").Valor, "Contribuinte 2499 Ação");
    // 1234.5 + 2499 is 3733.5. This row lies in the last, shorter block, so it proves that the
    // fetching went on to the end.
    EXPECT_EQ(c.value("B2501").Valor, "3733.5");
    EXPECT_FALSE(c.contains("A2502"));

    const QByteArray estilos = lerDoZip(arquivo, "xl/styles.xml");
    EXPECT_TRUE(estilos.contains("formatCode=\"#,##0.00\""));
    EXPECT_TRUE(estilos.contains("formatCode=\"dd/mm/yyyy\""));
    // Number and date are both stored as plain numbers, so sharing one style would show one of
    // them wrongly.
    EXPECT_NE(c.value("B2").Estilo, c.value("C2").Estilo);
}

TEST(GridUtils, ExportAsksForTheFileWritesItAndOffersToOpenIt)
{
    QTemporaryDir dir;
    TListagem listagem(3);
    TScriptedUserInteraction ui;

    // Cancelled: nothing written, nothing asked.
    TGridUtils::ExportarParaXLSX(&listagem, QStringLiteral("Contribuintes"));
    // No file answer has been scripted, which the script treats as a cancelled dialog. The save
    // request is then the sole interaction recorded.
    ASSERT_EQ(ui.Shown().size(), 1u);
    const auto pedido = ui.Shown(TKind::SaveFile).at(0);
    EXPECT_EQ(pedido.Text, "Contribuintes");
    // The request carries the filter, the default extension and the wish to confirm overwriting.
    EXPECT_EQ(pedido.Arguments, QStringList({"Excel (*.xlsx)", "xlsx", "confirma"}));

    // Chosen without the extension, then opened.
    ui.Clear();
    ui.AnswerFile(dir.filePath(QStringLiteral("lista")));
    ui.AnswerQuestion(true);
    TGridUtils::ExportarParaXLSX(&listagem, QStringLiteral("Contribuintes"));
    const QString arquivo = dir.filePath(QStringLiteral("lista.xlsx"));
    // With a plain model the file is complete when the call returns, so no waiting is needed here.
    EXPECT_TRUE(QFile::exists(arquivo));
    const auto pergunta = ui.Shown(TKind::Question).at(0);
    EXPECT_EQ(pergunta.Title, "Exportação");
    EXPECT_EQ(pergunta.Text, "Exportação realizada com sucesso. Deseja abrir o arquivo agora?");
    EXPECT_EQ(pergunta.Default, Tarvik::bYes);
    ASSERT_EQ(ui.Shown(TKind::OpenUrl).size(), 1u);
    EXPECT_EQ(ui.Shown(TKind::OpenUrl).at(0).Text, QUrl::fromLocalFile(arquivo).toString());

    // Not opened on No.
    ui.Clear();
    // The file from the previous export still exists, so this run also replaces an existing one.
    ui.AnswerFile(arquivo);
    ui.AnswerQuestion(false);
    TGridUtils::ExportarParaXLSX(&listagem, QStringLiteral("Contribuintes"));
    EXPECT_TRUE(ui.Shown(TKind::OpenUrl).empty());
}

TEST(GridUtils, AFileThatCannotBeWrittenRaisesAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    TListagem listagem(3);
    try {
        // The folder "falta" was never created, so the file cannot be written; the failure must
        // surface as a business exception with a readable message.
        TGridUtils::GravarXLSX(listagem, dir.filePath(QStringLiteral("falta/lista.xlsx")));
        FAIL() << "no exception";
    } catch (const Tarvik::EBusinessException &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Não foi possível gravar o arquivo "))) << e.what();
    }

    // A folder in the way of the temporary file makes the write fail: the old file stays.
    const QString arquivo = dir.filePath(QStringLiteral("lista.xlsx"));
    QFile antigo(arquivo);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo");
    // Closing flushes the text to disk and releases the file before the export tries to replace
    // it.
    antigo.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("lista.xlsx.tmp")));
    EXPECT_THROW(TGridUtils::GravarXLSX(listagem, arquivo), Tarvik::EBusinessException);
    // Reading the old text back shows that the target is left alone until the temporary file has
    // been written.
    ASSERT_TRUE(antigo.open(QIODevice::ReadOnly));
    EXPECT_EQ(antigo.readAll(), "antigo");
}
