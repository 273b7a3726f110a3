/*
 * Writes a table model to an .xlsx file through libxlsxwriter, and picks the box kind for a
 * service message. Both exports ask for the file name first and stop when it is empty. A plain
 * model is then written at once; a grid's rows are read first, and a callback copies the visible
 * columns into an in-memory listing before writing. GravarXLSX does the writing: it fetches the
 * whole model, writes titles and then rows from top to bottom into a temporary file, and moves
 * that to the target name.
 */
#include "UDialogUtils.h"

#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingReader.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <xlsxwriter.h>

#include <algorithm>

Tarvik::TMsgDlgType TipoDeCaixa(TTipoMensagem ATipo)
{
    switch (ATipo) {
    case TTipoMensagem::Aviso:
        return mtWarning;
    case TTipoMensagem::Erro:
        return mtError;
    case TTipoMensagem::Informacao:
        break;
    }
    return mtInformation;
}

namespace {

// Excel's limits.
constexpr int MaxLinhas = 1048576;
constexpr int MaxTexto = 32767;

// The cut comes before the conversion because Excel's limit counts characters, not UTF-8 bytes,
// and libxlsxwriter refuses a longer string.
QByteArray utf8(const QString &text) { return text.left(MaxTexto).toUtf8(); }

// The decimals a number shows in the grid ("1.234,50" has 2), -1 when the text is no number.
int casasDecimais(const QString &AExibido)
{
    // With "R$" taken off, "R$ 1.234,50" captures "50" and gives 2, "1.234" has no decimals group
    // and gives 0, and "12%" gives -1. An empty text matches too and gives 0.
    static const QRegularExpression numero(QStringLiteral("^[-+]?[\\d.]*(?:,(\\d+))?$"));
    const QRegularExpressionMatch m = numero.match(AExibido.trimmed().remove(QStringLiteral("R$")).trimmed());
    if (!m.hasMatch())
        return -1;
    return int(m.capturedLength(1));
}

// Owns one libxlsxwriter workbook with a single worksheet. Check Aberta before using anything
// else; the sheet and the formats belong to the workbook and become invalid once Fechar is called.
class TPlanilha {
public:
    explicit TPlanilha(const QString &AArquivo)
    {
        lxw_workbook_options opcoes{};
        // In this mode a row is flushed when a later one begins and cannot be changed afterwards,
        // so cells must be written in ascending row order.
        opcoes.constant_memory = LXW_TRUE; // tens of thousands of rows, written row by row
        FArquivo = QFile::encodeName(AArquivo);
        FLivro = workbook_new_opt(FArquivo.constData(), &opcoes);
        if (FLivro)
            FFolha = workbook_add_worksheet(FLivro, nullptr);
    }
    ~TPlanilha()
    {
        if (FLivro)
            workbook_close(FLivro); // only after a failure: Fechar took it otherwise
    }
    bool Aberta() const { return FLivro && FFolha; }
    lxw_worksheet *Folha() const { return FFolha; }

    lxw_format *Formato(const QString &ANumero, bool ANegrito = false)
    {
        // The key joins number format and weight ("#,##0.00" or "#,##0.00|b"), so cells of the
        // same look share one format instead of adding one per cell.
        const QString chave = ANumero + (ANegrito ? QStringLiteral("|b") : QString());
        if (lxw_format *f = FFormatos.value(chave))
            return f;
        lxw_format *f = workbook_add_format(FLivro);
        if (!ANumero.isEmpty())
            format_set_num_format(f, ANumero.toUtf8().constData());
        if (ANegrito)
            format_set_bold(f);
        FFormatos.insert(chave, f);
        return f;
    }
    lxw_error Fechar()
    {
        const lxw_error erro = workbook_close(FLivro);
        // workbook_close frees the workbook even when it reports an error, so the pointer is
        // cleared either way; the destructor would otherwise close it a second time.
        FLivro = nullptr;
        return erro;
    }

private:
    QByteArray FArquivo;
    lxw_workbook *FLivro = nullptr;
    lxw_worksheet *FFolha = nullptr;
    QHash<QString, lxw_format *> FFormatos;
};

lxw_datetime dataHora(const QDate &d, const QTime &t)
{
    // An invalid date gives zeros, which libxlsxwriter takes as a time without a date: 12:00 is
    // stored as 0.5. Milliseconds go into the seconds, so 30 s and 250 ms become 30.25.
    return {d.isValid() ? d.year() : 0, d.isValid() ? d.month() : 0, d.isValid() ? d.day() : 0,
            t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

lxw_error escreverCelula(TPlanilha &APlanilha, int ALinha, int AColuna, const QVariant &AValor, const QString &AExibido)
{
    lxw_worksheet *folha = APlanilha.Folha();
    const auto linha = static_cast<lxw_row_t>(ALinha);
    const auto coluna = static_cast<lxw_col_t>(AColuna);
    // Nothing is written for a null value, so the cell stays blank instead of showing 0 or an
    // empty text.
    if (!AValor.isValid() || AValor.isNull())
        return LXW_NO_ERROR;
    switch (AValor.typeId()) {
    case QMetaType::Bool:
        return worksheet_write_boolean(folha, linha, coluna, AValor.toBool(), nullptr);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return worksheet_write_number(folha, linha, coluna, AValor.toDouble(), nullptr);
    case QMetaType::Double:
    case QMetaType::Float: {
        // The format is rebuilt from the displayed text: "1.234,50" gives "#,##0.00", "150" gives
        // "0", and "0,5" gives "#,##0.0" because any decimals bring grouping. Format codes take
        // the comma for thousands and the point for decimals, the reverse of the grid's text. A
        // text that is no number leaves the cell unformatted.
        const int casas = casasDecimais(AExibido);
        const bool milhar = AExibido.contains(QLatin1Char('.')) || casas > 0;
        QString formato;
        if (casas >= 0)
            formato = (milhar ? QStringLiteral("#,##0") : QStringLiteral("0")) +
                      (casas > 0 ? QStringLiteral(".") + QString(casas, QLatin1Char('0')) : QString());
        return worksheet_write_number(folha, linha, coluna, AValor.toDouble(),
                                      formato.isEmpty() ? nullptr : APlanilha.Formato(formato));
    }
    case QMetaType::QDate: {
        lxw_datetime d = dataHora(AValor.toDate(), QTime(0, 0));
        return worksheet_write_datetime(folha, linha, coluna, &d, APlanilha.Formato(QStringLiteral("dd/mm/yyyy")));
    }
    case QMetaType::QDateTime: {
        const QDateTime v = AValor.toDateTime();
        lxw_datetime d = dataHora(v.date(), v.time());
        return worksheet_write_datetime(folha, linha, coluna, &d, APlanilha.Formato(QStringLiteral("dd/mm/yyyy hh:mm:ss")));
    }
    case QMetaType::QTime: {
        lxw_datetime d = dataHora(QDate(), AValor.toTime());
        return worksheet_write_datetime(folha, linha, coluna, &d, APlanilha.Formato(QStringLiteral("hh:mm:ss")));
    }
    default: {
        const QByteArray texto = utf8(AExibido.isEmpty() ? AValor.toString() : AExibido);
        return worksheet_write_string(folha, linha, coluna, texto.constData(), nullptr);
    }
    }
}

} // namespace

void TGridUtils::GravarXLSX(QAbstractItemModel &AModel, const QString &AArquivo)
{
    // A model that loads in pages counts only the rows fetched so far, so the export would
    // otherwise miss the rest.
    while (AModel.canFetchMore(QModelIndex()))
        AModel.fetchMore(QModelIndex());
    const int linhas = AModel.rowCount();
    const int colunas = AModel.columnCount();
    if (linhas + 1 > MaxLinhas)
        throw Tarvik::EBusinessException(
            QStringLiteral("A listagem tem %1 linhas; uma planilha comporta no máximo %2.").arg(linhas).arg(MaxLinhas - 1));

    // Written beside the target and put in its place at the end, so a failure keeps the old file.
    const QString temporario = AArquivo + QStringLiteral(".tmp");
    QFile::remove(temporario);
    auto falha = [&](const QString &motivo) {
        QFile::remove(temporario);
        return Tarvik::EBusinessException(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(AArquivo, motivo));
    };
    {
        TPlanilha planilha(temporario);
        if (!planilha.Aberta())
            throw falha(QStringLiteral("não foi possível criá-lo"));
        lxw_format *titulo = planilha.Formato(QString(), true);
        for (int c = 0; c < colunas; ++c) {
            const QString cabecalho = AModel.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            worksheet_write_string(planilha.Folha(), 0, static_cast<lxw_col_t>(c), utf8(cabecalho).constData(), titulo);
            // As wide as the title and the first rows need.
            qsizetype largura = cabecalho.size();
            for (int r = 0; r < std::min(linhas, 100); ++r)
                largura = std::max(largura, AModel.data(AModel.index(r, c), Qt::DisplayRole).toString().size());
            // Two characters of margin, held between 10 and 60: a longest text of 5 gives 10, of
            // 30 gives 32, of 200 gives 60.
            worksheet_set_column(planilha.Folha(), static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 qBound(10, int(largura) + 2, 60), nullptr);
        }
        for (int r = 0; r < linhas; ++r) {
            for (int c = 0; c < colunas; ++c) {
                const QModelIndex index = AModel.index(r, c);
                // The edit role carries the typed value that decides the kind of cell; the display
                // text supplies the decimals and stands in when there is no edit value.
                QVariant valor = AModel.data(index, Qt::EditRole);
                const QString exibido = AModel.data(index, Qt::DisplayRole).toString();
                if (!valor.isValid())
                    valor = AModel.data(index, Qt::DisplayRole);
                const lxw_error erro = escreverCelula(planilha, r + 1, c, valor, exibido);
                if (erro != LXW_NO_ERROR)
                    throw falha(QString::fromUtf8(lxw_strerror(erro)));
            }
        }
        // The .xlsx package is assembled on closing, so a write error can still appear here after
        // every cell succeeded.
        const lxw_error erro = planilha.Fechar();
        if (erro != LXW_NO_ERROR)
            throw falha(QString::fromUtf8(lxw_strerror(erro)));
    }
    QFile::remove(AArquivo);
    if (!QFile::rename(temporario, AArquivo))
        throw falha(QStringLiteral("não foi possível substituir o arquivo existente"));
}

namespace {

// The file the user chose for the export; empty when he cancelled.
QString arquivoDaExportacao(const QString &NomeArquivo)
{
    Tarvik::TFileDialogRequest pedido;
    pedido.Caption = QStringLiteral("Salvar como");
    pedido.FileName = NomeArquivo;
    pedido.Filter = QStringLiteral("Excel (*.xlsx)");
    pedido.DefaultSuffix = QStringLiteral("xlsx");
    pedido.ConfirmOverwrite = true;
    QString arquivo = Tarvik::UserInteraction().SaveFileName(pedido);
    if (!arquivo.isEmpty() && !arquivo.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        arquivo += QStringLiteral(".xlsx");
    return arquivo;
}

void oferecerAbrir(const QString &arquivo)
{
    if (Tarvik::UserInteraction().Question(
        QStringLiteral("Exportação"),
        QStringLiteral("Exportação realizada com sucesso. Deseja abrir o arquivo agora?"), Tarvik::bYes))
        Tarvik::UserInteraction().OpenUrl(QUrl::fromLocalFile(arquivo));
}

} // namespace

void TGridUtils::ExportarParaXLSX(QAbstractItemModel *Grid, const QString &NomeArquivo)
{
    if (!Grid)
        return;
    const QString arquivo = arquivoDaExportacao(NomeArquivo);
    if (arquivo.isEmpty())
        return;
    GravarXLSX(*Grid, arquivo);
    oferecerAbrir(arquivo);
}

void TGridUtils::ExportarParaXLSX(Tarvik::TGridView *Grid, const QString &NomeArquivo)
{
    if (!Grid)
        return;
    const QString arquivo = arquivoDaExportacao(NomeArquivo);
    if (arquivo.isEmpty())
        return;
    // The rows come from the grid's reader; the file is written when they are all read.
    QPointer<Tarvik::TGridView> grid(Grid);
    // The callback can run after this function has returned, so it holds the path by value and the
    // grid through a QPointer, which turns null if the grid is destroyed meanwhile.
    Tarvik::TListingReader::ReadGrid(*Grid, QStringLiteral("Exportação"), [grid, arquivo](const Tarvik::TListingRows &linhas) {
        if (!grid)
            return;
        // The visible columns, in the order the grid shows them, over the rows read.
        const Tarvik::TListingView *origem = grid->Listing();
        // colunas keeps the original index of each exported column: with display order 2, 0, 1 and
        // column 0 hidden it is {2, 1}, and a row (a, b, c) becomes (c, b). Titles and values
        // follow the same list, so they stay aligned.
        Tarvik::TListingView listagem;
        QVector<int> colunas;
        for (int c : origem->DisplayOrder())
            if (origem->Column(c).Visible) {
                colunas.append(c);
                listagem.AddColumn(origem->Column(c));
            }
        QVector<QVariantList> linhasVisiveis;
        linhasVisiveis.reserve(linhas.Rows.size());
        for (const QVariantList &linha : linhas.Rows) {
            QVariantList valores;
            for (int c : colunas)
                valores.append(linha.value(c));
            linhasVisiveis.append(valores);
        }
        listagem.SetRows(linhasVisiveis);
        Tarvik::TListingModel modelo(&listagem);
        modelo.ShowMemoryRows();
        // The export's caller may be long gone, so its handlers cannot be relied on and errors go
        // through RunGuarded. Opening is offered only when the writing has not thrown.
        Tarvik::RunGuarded([&] {
            GravarXLSX(modelo, arquivo);
            oferecerAbrir(arquivo);
        });
    });
}
