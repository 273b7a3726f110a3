#pragma once
// Event log rows kept while the database is away (a restore replaces it; an update that fails is
// undone by one, which would take the rows written meanwhile with it) and written once it is
// back. Rows that no database takes go to the log file of the data folder.

#include <QDateTime>
#include <QString>

#include <vector>

class TLogPendente {
public:
    void Adicionar(bool AErro, const QString &ATipo, const QString &ASubTipo, const QString &AHistorico);
    bool Vazio() const { return FLinhas.empty(); }

    // Writes the rows through the log manager, oldest first, and forgets them. When the database
    // is not connected or refuses a row, that row and the rest are appended to ArquivoLog(); the
    // answer is then that file's path (empty when every row reached the database).
    QString Gravar();

    // What the error page says when rows went to the file.
    static QString MensagemLogEmArquivo(const QString &AArquivo);

    // "KLV27R.log" in the install folder (the data folder): one line a row.
    static QString ArquivoLog();

private:
    struct TLinha {
        QDateTime Momento;
        bool Erro;
        QString Tipo, SubTipo, Historico;
    };
    std::vector<TLinha> FLinhas;
};
