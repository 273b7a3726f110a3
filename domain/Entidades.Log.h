#pragma once
// The log tables (model "Log"): the general event log and the table-change log. Neither is audited.
// Of the event log only the key, date and time, user and type are required; its other columns
// may be stored empty.

#include "Tarvik.Persistence.Mapping.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

struct TLogGeralSync : public Tarvik::TEntity {
    int32_t Id = 0; // event number
    QDateTime DataHora; // date and time of the event (database server clock)
    QString Usuario; // login name of the user, or the name of a system process
    QString Tipo; // event type (for instance "LOGIN", "BACKUP")
    QString Subtipo; // event subtype (for instance "OK", "INICIO", "ERRO")
    QString Historico; // text of the event
    QString VersaoSistema; // version of the program that wrote the event
    int32_t VersaoBanco = 0; // schema version of the database
    QString EstacaoSerialHd; // serial number of the workstation's disk
    QString EstacaoSistemaOperacional; // operating system of the workstation
    QString EstacaoIp; // IP address of the workstation
    QString EstacaoHostname; // host name of the workstation
    QString SyncAtivado; // "S" when the event is to be sent to the central log service, else "N"
    QString SyncRealizado; // "S" once the event was sent; written "N"
    QDateTime SyncDataHoraCliente; // when the event was sent; written empty
    int32_t SyncQtdTentativas = 0; // number of sending attempts; written 0
    QString SyncHistoricoTentativas; // log of the sending attempts; written empty
    QString Erro; // "S" for an error event, "N" for information
    QString Modulo; // name of the program module
    QString PathBanco; // path of the database
    int32_t VersaoSistemaBuild = 0; // build number of the program
    QString EstacaoUsername; // operating-system user of the workstation
    QString EstacaoVariaveisAmbiente; // environment variables of the workstation
    QString StackModulo; // module part of an error report
    QString StackTrace1; // first part of an error report's stack trace
    QString StackTrace2; // second part of an error report's stack trace

    static void Map(Tarvik::TEntityMap<TLogGeralSync> &m);
};

struct TLogTabela : public Tarvik::TEntity {
    int32_t Id = 0; // entry number
    QString Tabela; // name of the changed table, upper case
    QString Chave; // key value of the changed row, as text
    QString TabelaAssociada; // name of an associated table, or empty
    QString RegistroAssociadoChave; // key of the associated row, or empty
    QDateTime DataHora; // date and time of the change
    int32_t TipoAcao = 0; // 1 insertion, 2 alteration, 3 deletion
    QString Dados; // data of the row, as text
    QString Usuario; // login name of the user who made the change

    static void Map(Tarvik::TEntityMap<TLogTabela> &m);
};

// Registers TLogGeralSync and TLogTabela.
void RegisterLogEntities();
