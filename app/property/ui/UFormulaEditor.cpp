/*
 * Implements a plain text editor with syntax colouring and a line number strip. The highlighter
 * works block by block on the editor's document and uses the block state to know whether a line
 * begins inside a comment. The strip is a child widget that holds no data: it asks the editor for
 * its width and hands its paint events back to it. The viewport's left margin and the strip's
 * geometry both come from LarguraGutter, so numbers and text do not overlap.
 */
#include "UFormulaEditor.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>

namespace {

// States of a block: inside a { } or (* *) comment that goes on to the next line.
enum { FormulaEstadoNormal = 0, FormulaEstadoChaves = 1, FormulaEstadoParenteses = 2 };

// Forwards painting to the editor because the block geometry calls it needs are protected members
// of QPlainTextEdit, open to TFormulaEditor but not to this widget.
class TFormulaGutter : public QWidget {
public:
    explicit TFormulaGutter(TFormulaEditor *AEditor) : QWidget(AEditor), FEditor(AEditor) {}
    QSize sizeHint() const override { return {FEditor->LarguraGutter(), 0}; }

protected:
    void paintEvent(QPaintEvent *AEvent) override { FEditor->PintarGutter(AEvent); }

private:
    TFormulaEditor *FEditor;
};

} // namespace

TFormulaHighlighter::TFormulaHighlighter(QTextDocument *AParent) : QSyntaxHighlighter(AParent) {}

QColor TFormulaHighlighter::CorComentario() { return QColor(0, 128, 0); }
QColor TFormulaHighlighter::CorLiteral() { return QColor(0, 0, 255); }

// Colours in layers: key words and numbers first, then strings and comments over them. A later
// setFormat replaces the earlier one, so "if" inside a comment ends up green and italic, not bold.
void TFormulaHighlighter::highlightBlock(const QString &AText)
{
    QTextCharFormat comentario;
    comentario.setForeground(CorComentario());
    comentario.setFontItalic(true);
    QTextCharFormat literal;
    literal.setForeground(CorLiteral());
    QTextCharFormat palavra;
    palavra.setFontWeight(QFont::Bold);

    static const QRegularExpression palavras(
        QStringLiteral("\\b(begin|end|if|then|else|and|or|not|var|div|mod|while|do|for|to|downto|repeat|until|"
                       "case|of|function|procedure|result|true|false)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The word boundaries keep digits inside names uncoloured: "1.5e-3" matches as a whole, while
    // the 1 of "x1" does not match.
    static const QRegularExpression numeros(QStringLiteral("\\b\\d+(\\.\\d+)?([eE][+-]?\\d+)?\\b"));

    for (auto it = palavras.globalMatch(AText); it.hasNext();) {
        const auto m = it.next();
        setFormat(m.capturedStart(), m.capturedLength(), palavra);
    }
    for (auto it = numeros.globalMatch(AText); it.hasNext();) {
        const auto m = it.next();
        setFormat(m.capturedStart(), m.capturedLength(), literal);
    }

    // Strings and comments, left to right, so that a quote inside a comment (or the reverse)
    // is not taken for one.
    setCurrentBlockState(FormulaEstadoNormal);
    int i = 0;
    const int n = AText.size();
    // The first block has previous state -1, which counts as normal, like 0.
    int estado = previousBlockState() > 0 ? previousBlockState() : FormulaEstadoNormal;
    while (i < n) {
        // Inside a comment only its own closing mark matters; a "}" does not end a comment opened
        // with "(*".
        if (estado == FormulaEstadoChaves || estado == FormulaEstadoParenteses) {
            const QString fim = estado == FormulaEstadoChaves ? QStringLiteral("}") : QStringLiteral("*)");
            const int f = AText.indexOf(fim, i);
            if (f < 0) {
                setFormat(i, n - i, comentario);
                // Storing the state makes the next block start inside the comment, and a changed
                // state makes Qt highlight that block again.
                setCurrentBlockState(estado);
                return;
            }
            setFormat(i, f + fim.size() - i, comentario);
            i = f + fim.size();
            estado = FormulaEstadoNormal;
            continue;
        }
        const QChar c = AText.at(i);
        if (c == QLatin1Char('/') && i + 1 < n && AText.at(i + 1) == QLatin1Char('/')) {
            setFormat(i, n - i, comentario);
            return;
        }
        // The position stays on the opening mark, so the branch above colours it too, and a mark
        // that ends the line still enters the loop once more and saves its state.
        if (c == QLatin1Char('{')) {
            estado = FormulaEstadoChaves;
            continue;
        }
        if (c == QLatin1Char('(') && i + 1 < n && AText.at(i + 1) == QLatin1Char('*')) {
            estado = FormulaEstadoParenteses;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // The same quote character must close the string. Without one the colour runs to the
            // end of the line and the scan stops, as i becomes n.
            int f = AText.indexOf(c, i + 1);
            if (f < 0)
                f = n - 1;
            setFormat(i, f - i + 1, literal);
            i = f + 1;
            continue;
        }
        ++i;
    }
}

TFormulaEditor::TFormulaEditor(QWidget *AParent) : QPlainTextEdit(AParent), FGutter(new TFormulaGutter(this))
{
    // The document is the parent and owns the highlighter, so no pointer is kept.
    new TFormulaHighlighter(document());
    QFont fonte(QStringLiteral("Monospace"));
    fonte.setStyleHint(QFont::TypeWriter);
    setFont(fonte);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Measured after setFont, since the width of a blank depends on the font in use.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * EspacosPorTab);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(LarguraGutter(), 0, 0, 0); });
    // A nonzero ADy means the text scrolled, so the strip's pixels move along; otherwise only the
    // changed band is repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &ARect, int ADy) {
        if (ADy)
            FGutter->scroll(0, ADy);
        else
            FGutter->update(0, ARect.y(), FGutter->width(), ARect.height());
    });
    setViewportMargins(LarguraGutter(), 0, 0, 0);
}

int TFormulaEditor::LarguraGutter() const
{
    const int digitos = QString::number(std::max(1, blockCount())).size();
    return 10 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digitos);
}

void TFormulaEditor::resizeEvent(QResizeEvent *AEvent)
{
    QPlainTextEdit::resizeEvent(AEvent);
    const QRect cr = contentsRect();
    FGutter->setGeometry(QRect(cr.left(), cr.top(), LarguraGutter(), cr.height()));
}

// Walks down from the first visible block and stops below the area to repaint, so the cost follows
// the visible lines, not the text length. Block numbers start at 0, hence numero + 1.
void TFormulaEditor::PintarGutter(QPaintEvent *AEvent)
{
    QPainter painter(FGutter);
    painter.fillRect(AEvent->rect(), QColor(240, 240, 240));
    painter.setPen(QColor(128, 128, 128));
    QTextBlock bloco = firstVisibleBlock();
    int numero = bloco.blockNumber();
    int topo = qRound(blockBoundingGeometry(bloco).translated(contentOffset()).top());
    int base = topo + qRound(blockBoundingRect(bloco).height());
    while (bloco.isValid() && topo <= AEvent->rect().bottom()) {
        if (bloco.isVisible() && base >= AEvent->rect().top())
            painter.drawText(0, topo, FGutter->width() - 5, fontMetrics().height(), Qt::AlignRight,
                             QString::number(numero + 1));
        bloco = bloco.next();
        topo = base;
        base = topo + qRound(blockBoundingRect(bloco).height());
        ++numero;
    }
}

void TFormulaEditor::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Tab && AEvent->modifiers() == Qt::NoModifier) {
        const int coluna = textCursor().positionInBlock();
        // Fills up to the next multiple of EspacosPorTab: at column 3 one blank is typed, at
        // column 4 two.
        insertPlainText(QString(EspacosPorTab - coluna % EspacosPorTab, QLatin1Char(' ')));
        return;
    }
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) &&
        !(AEvent->modifiers() & Qt::ControlModifier)) {
        // The new line starts under the first character of the current one.
        const QString linha = textCursor().block().text();
        int recuo = 0;
        while (recuo < linha.size() && (linha.at(recuo) == QLatin1Char(' ') || linha.at(recuo) == QLatin1Char('\t')))
            ++recuo;
        // The base class breaks the line first; linha was copied before, as the cursor then stands
        // in the new block. Tabs in the indentation are copied as tabs.
        QPlainTextEdit::keyPressEvent(AEvent);
        insertPlainText(linha.left(recuo));
        return;
    }
    QPlainTextEdit::keyPressEvent(AEvent);
}
