#pragma once
// The code editor of the IPTU formulas: the formula language coloured (comments green, numbers
// and strings blue, key words bold), line numbers in a gutter, a new line indented as the one
// before and a tab typed as spaces.

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>

class TFormulaHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TFormulaHighlighter(QTextDocument *AParent);

    static QColor CorComentario();
    static QColor CorLiteral();

protected:
    void highlightBlock(const QString &AText) override;
};

class TFormulaEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TFormulaEditor(QWidget *AParent = nullptr);

    static constexpr int EspacosPorTab = 2;
    int LarguraGutter() const;
    void PintarGutter(QPaintEvent *AEvent);

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    QWidget *FGutter;
};
