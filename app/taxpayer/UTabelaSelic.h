#pragma once
// The monthly SELIC rates (TC_SELIC), one row per year and month, as the "Tabela SELIC" form
// reads and writes them.

#include "Tarvik.Persistence.Connection.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct TSelicMes {
    int Ano = 0;
    int Mes = 0;
    std::optional<double> Valor; // empty: not known yet
};

class TTabelaSelic {
public:
    explicit TTabelaSelic(Tarvik::IDBConnectionPtr AConnection);

    // Gives the year its twelve months (the missing ones without a rate), in one transaction.
    // The table keeps one row per year and month: of two workstations completing the same year
    // at once, the second is refused, rolls back and finds the year whole.
    void CompletarAno(int AAno);
    // Every row, the newest year first, its months in order.
    QList<TSelicMes> Meses() const;

    // Which editor refuses a year and month typed, for the database server's date AHoje.
    enum TCampoRecusado { crNenhum, crAno, crMes };
    struct TRecusa {
        TCampoRecusado Campo = crNenhum;
        QString Mensagem;
    };
    static TRecusa Verificar(int AAno, int AMes, const QDate &AHoje);
    // The rate of a year and month (empty: none), on its row or on a new one, in one transaction.
    void Gravar(int AAno, int AMes, std::optional<double> AValor);

private:
    Tarvik::IDBConnectionPtr FConnection;
};
