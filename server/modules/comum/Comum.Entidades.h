/*
 * Declares plain records whose fields hold column values and whose static Map tells the
 * persistence layer how to store them. TLazy members stand for links to other records, and a
 * person's child records sit in owned lists. Keys are either GUID text or codes that the caller
 * must set.
 */
#pragma once
// The common registry (schema "comum"): persons with their addresses, partners and economic
// activities, cities, addresses, CNAE entries, bank accounts, banks and the coded reference
// tables. Shared by the models of several products; addresses, bank accounts and persons are
// roots of joined tables that other modules extend.

#include "Comum.Database.Types.h"
#include "Comum.Entidade.List.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Comum {

// The list classes below are built on these names while the types are still incomplete, so the
// list template must not need the full element type when it is instantiated.
struct TPessoa;
struct TPessoaEndereco;
struct TPessoaSocio;
struct TPessoaCnae;

class TListPessoaEndereco : public TListEntidade<TPessoaEndereco> {};
class TListPessoaSocio : public TListEntidade<TPessoaSocio> {};
class TListPessoaCnae : public TListEntidade<TPessoaCnae> {};

struct TCidade : Tarvik::TEntity {
    // Set this before saving; it is the key and is not generated.
    QString Codigo;
    QString Descricao;
    QString Uf;
    static void Map(Tarvik::TEntityMap<TCidade> &m);
};

struct TEndereco : Tarvik::TEntity {
    QString Id;
    // The initial value keeps a new record from carrying an indeterminate enumeration value.
    TEnumTipoEndereco TipoEndereco = TEnumTipoEndereco::Residencial;
    QString Logradouro;
    QString Numero;
    QString Bairro;
    std::optional<QString> Complemento;
    QString Cep;
    Tarvik::TLazy<TCidade> Cidade;
    static void Map(Tarvik::TEntityMap<TEndereco> &m);
};

// Adds no field; the separate type gives a person's addresses a table and a list element of their
// own.
struct TPessoaEndereco : TEndereco {
    static void Map(Tarvik::TEntityMap<TPessoaEndereco> &m);
};

struct TCnae : Tarvik::TEntity {
    int32_t Id = 0;
    QString Sessao;
    std::optional<QString> Divisao;
    std::optional<QString> Grupo;
    std::optional<QString> Classe;
    std::optional<QString> Subclasse;
    QString Denominacao;
    std::optional<QString> NotaExplicativa;
    static void Map(Tarvik::TEntityMap<TCnae> &m);
};

struct TPessoa : Tarvik::TEntity {
    QString Id;
    TEnumTipoPessoa Tipo = TEnumTipoPessoa::Fisica;
    QString CpfCnpj;
    QString NomeRazaoSocial;
    QString ApelidoFantasia;
    QString Email;
    QString Fone;
    // A new QDateTime is invalid and the column is required, so a value must be set before saving.
    QDateTime DataCadastroInclusao;
    std::optional<QDateTime> DataCadastroAtualizacao;
    TListPessoaEndereco Enderecos;
    TListPessoaSocio Socios;
    TListPessoaCnae Cnaes;
    static void Map(Tarvik::TEntityMap<TPessoa> &m);
};

// The person who has the partner is not a field here; the record is tied to that person by being
// in TPessoa::Socios.
struct TPessoaSocio : Tarvik::TEntity {
    QString Id;
    Tarvik::TLazy<TPessoa> Socio;
    // Empty and 0 are different stored values.
    std::optional<double> ParticipacaoSocietaria;
    static void Map(Tarvik::TEntityMap<TPessoaSocio> &m);
};

struct TPessoaCnae : Tarvik::TEntity {
    QString Id;
    Tarvik::TLazy<TCnae> Cnae;
    bool Principal = false;
    static void Map(Tarvik::TEntityMap<TPessoaCnae> &m);
};

struct TBanco : Tarvik::TEntity {
    QString Id;
    QString Codigo;
    QString Nome;
    static void Map(Tarvik::TEntityMap<TBanco> &m);
};

// The four reference tables with an integer code.
struct TTipoPoder : Tarvik::TEntity {
    // Stays 0 until set, so two records left unset would clash on the key.
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoPoder> &m);
};

struct TTipoContaBancaria : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoContaBancaria> &m);
};

struct TPorteEmpresa : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TPorteEmpresa> &m);
};

struct TTipoAdministracao : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoAdministracao> &m);
};

struct TContaBancaria : Tarvik::TEntity {
    QString Id;
    Tarvik::TLazy<TTipoContaBancaria> TipoContaBancaria;
    Tarvik::TLazy<TBanco> Banco;
    QString Agencia;
    // Kept as text apart from the number, so a letter or a leading zero survives.
    QString AgenciaDv;
    QString Conta;
    QString ContaDv;
    std::optional<QString> Operacao;
    static void Map(Tarvik::TEntityMap<TContaBancaria> &m);
};

// Registers every class of the common registry in the entity catalogue.
void RegisterComumEntities();

} // namespace Comum
