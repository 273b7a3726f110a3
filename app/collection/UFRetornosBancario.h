#pragma once
// The work behind the list of imported bank return files: its query, the header shown when a
// stored file is reopened, and the deletion of a file that has paid off no DAM.

#include "UArquivoRetorno.h"

#include "Tarvik.Persistence.Connection.h"

#include <QDateTime>

// The columns of a list row that reopening a file uses.
struct TLinhaRetornoBancario {
    int32_t Id = 0;
    QString Banco;
    QString NumeroConvenio;
    QString SequencialArquivo;
    int32_t QtdRegistros = 0;
    QDateTime DataHora;
    QString LeiauteArquivo;
    QString Conteudo;
};

class TRetornosBancarioLista {
public:
    // Every file, newest first, with STATUS_DESCRICAO and QTD_BAIXADOS (its lines in state "B").
    static QString SQLBase();

    // The header the return form shows for a stored file: the list's columns, the import date as
    // "yyyymmdd", and bank name, company and layout version read again from the stored text by
    // the layout of that name (empty when no layout has it any more).
    static RInfoHeader CabecalhoReaberto(const TLinhaRetornoBancario &linha);

    // Deletes a file and its lines in one transaction; refused (Tarvik::EBusinessException) once
    // any of its lines paid a DAM off.
    static void Excluir(Tarvik::TSqlConnection &conexao, int32_t idRetorno);
};
