#pragma once
// The protocol model (schema "protocolo"): administrative processes with their interested
// parties, natures and situations, tied to persons of the common registry and to administrative
// units. Model "Protocolo" also holds the administration and common classes marked for it.

#include "Administracao.Entidades.h"
#include "Comum.Entidades.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QString>

namespace Protocolo {

struct TNatureza : Tarvik::TEntity {
    QString Id;
    QString Nome;
    bool Ativo = false;
    static void Map(Tarvik::TEntityMap<TNatureza> &m);
};

struct TSituacao : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    bool Ativo = false;
    static void Map(Tarvik::TEntityMap<TSituacao> &m);
};

// A person is the interested party of at most one row; a row without a person is accepted.
struct TInteressado : Tarvik::TEntity {
    QString Id;
    Tarvik::TLazy<Comum::TPessoa> Pessoa;
    static void Map(Tarvik::TEntityMap<TInteressado> &m);
};

struct TProcesso : Tarvik::TEntity {
    QString Id;
    // Plain values: a process saved without them holds 0 and not confidential.
    int32_t Numero = 0;
    bool Confidencial = false;
    int32_t Volume = 0;
    int32_t Pagina = 0;
    QString Titulo;
    QString Assunto;
    Tarvik::TLazy<TInteressado> Interessado;
    Tarvik::TLazy<TNatureza> Natureza;
    Tarvik::TLazy<TSituacao> Situacao;
    Tarvik::TLazy<Administracao::TUnidadeAdministrativa> Orgao;
    static void Map(Tarvik::TEntityMap<TProcesso> &m);
};

void RegisterProtocoloEntities();

} // namespace Protocolo
