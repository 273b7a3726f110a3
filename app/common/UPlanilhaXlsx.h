#pragma once
// Reads the values of a workbook's first worksheet (.xlsx, Office Open XML) straight from the
// file: no spreadsheet program involved. Texts (shared or inline) come as they are, numbers as
// their shortest decimal text, booleans as "1"/"0", errors as their code ("#N/A"). Cells are
// placed by their reference, so a cell left empty stays empty.

#include <QString>

#include <vector>

class TPlanilhaXlsx {
public:
    // The message of a legacy binary workbook, which the reader does not take.
    static QString MensagemFormatoXls();

    // Reads the first worksheet of the workbook. A .xls file (by name or by content) raises
    // ERecusa with MensagemFormatoXls(); a file that is missing, no workbook or damaged raises
    // ERecusa naming the file.
    static TPlanilhaXlsx Ler(const QString &AArquivo);

    // The last row and column that hold a value (0 when the worksheet is empty).
    int UltimaLinha() const { return int(FLinhas.size()); }
    int UltimaColuna() const { return FUltimaColuna; }
    // The value of the cell (rows and columns counted from 1); empty outside what was read.
    QString Valor(int ALinha, int AColuna) const;

    // Sets a value, widening the sheet as needed (the reader's own use).
    void DefinirValor(int ALinha, int AColuna, const QString &AValor);

private:
    std::vector<std::vector<QString>> FLinhas;
    int FUltimaColuna = 0;
};
