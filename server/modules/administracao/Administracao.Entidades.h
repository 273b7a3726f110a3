#pragma once
// The administration model (schema "administracao"): numbered levels, administrative units with
// their responsible persons, legislation and its types. Levels, units and responsible persons are
// mapped by the bidding and protocol models too.

#include "Tarvik.Persistence.Mapping.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace Administracao {

struct TNivel : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    int32_t QtdDigito = 0;
    // No two levels share a grade.
    int32_t GrauNivel = 0;
    static void Map(Tarvik::TEntityMap<TNivel> &m);
};

struct TResponsavel : Tarvik::TEntity {
    QString Id;
    QString Nome;
    QString Cpf;
    QString Email;
    QString Fone;
    QString Rg;
    QString OrgaoExpedidor;
    QString UfRg;
    QDate DataExpedicaoRg;
    static void Map(Tarvik::TEntityMap<TResponsavel> &m);
};

struct TUnidadeAdministrativa : Tarvik::TEntity {
    QString Id;
    QString Codigo;
    QString Descricao;
    QString Sigla;
    Tarvik::TLazy<TResponsavel> Responsavel;
    static void Map(Tarvik::TEntityMap<TUnidadeAdministrativa> &m);
};

struct TTipoLegislacao : Tarvik::TEntity {
    QString Id;
    QString Nome;
    static void Map(Tarvik::TEntityMap<TTipoLegislacao> &m);
};

// Name and number are stored crosswise: Nome in column NUMERO (50), Numero in column NOME (100).
struct TLegislacao : Tarvik::TEntity {
    QString Id;
    QString Nome;
    QString Numero;
    QString Ementa;
    QString Texto;
    QDateTime DataPublicacao;
    Tarvik::TLazy<TTipoLegislacao> TipoLegislacao;
    static void Map(Tarvik::TEntityMap<TLegislacao> &m);
};

void RegisterAdministracaoEntities();

} // namespace Administracao
