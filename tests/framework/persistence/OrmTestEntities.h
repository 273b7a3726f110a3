#pragma once
// Entities used only by the tests of the object-relational layer, one feature or more each:
// a city and a neighbourhood (cascade save), a permit with lines (owned list with a back
// reference, a non-cascading association, a nullable association), a person with a status
// history (owned list without a back reference, ordered by key descending; an association with a
// natural key and the full cascade), parameters and their logo on one table (GUID key, a lazy
// large object, not audited, no model), a bank (unique key) and a row of every member type.

#include "TestHelpers.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Entity.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>
#include <optional>

namespace Tarvik {
class TMappingExplorer;
}

struct TTestCidade : Tarvik::TEntity {
    int32_t IdCidade = 0;
    QString Codigo;
    QString Descricao;
    QString Uf;
    std::optional<QString> Cep;
    static void Map(Tarvik::TEntityMap<TTestCidade> &m);
};

struct TTestBairro : Tarvik::TEntity {
    int32_t IdBairro = 0;
    QString Descricao;
    Tarvik::TLazy<TTestCidade> Cidade;
    static void Map(Tarvik::TEntityMap<TTestBairro> &m);
};

struct TTestTipo : Tarvik::TEntity {
    int32_t IdTipo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTestTipo> &m);
};

struct TTestAlvaraLinha;

struct TTestAlvara : Tarvik::TEntity {
    int32_t IdAlvara = 0;
    QDate DataInicio;
    std::optional<QString> Observacao;
    std::optional<double> BaseCalculo;
    QString Status = QStringLiteral("N");
    Tarvik::TLazy<TTestTipo> Tipo;
    Tarvik::TLazy<TTestCidade> Cidade;
    Tarvik::TOwnedList<TTestAlvaraLinha> Linhas;
    static void Map(Tarvik::TEntityMap<TTestAlvara> &m);
};

struct TTestAlvaraLinha : Tarvik::TEntity {
    int32_t Id = 0;
    QString Cnae;
    QString Principal;
    Tarvik::TLazy<TTestAlvara> Alvara;
    static void Map(Tarvik::TEntityMap<TTestAlvaraLinha> &m);
};

struct TTestSituacao : Tarvik::TEntity {
    QString Codigo;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTestSituacao> &m);
};

struct TTestHistorico : Tarvik::TEntity {
    int32_t Id = 0;
    QString Situacao;
    QDateTime DataHora;
    static void Map(Tarvik::TEntityMap<TTestHistorico> &m);
};

struct TTestPessoa : Tarvik::TEntity {
    int32_t IdPessoa = 0;
    QString Nome;
    Tarvik::TLazy<TTestSituacao> Status;
    Tarvik::TOwnedList<TTestHistorico> Historico;
    static void Map(Tarvik::TEntityMap<TTestPessoa> &m);
};

struct TTestParametro : Tarvik::TEntity {
    QString Id;
    QString Cnpj;
    QString Nome;
    static void Map(Tarvik::TEntityMap<TTestParametro> &m);
};

struct TTestParametroLogo : Tarvik::TEntity {
    QString Id;
    QString Cnpj;
    Tarvik::TBlob Logo;
    static void Map(Tarvik::TEntityMap<TTestParametroLogo> &m);
};

struct TTestBanco : Tarvik::TEntity {
    int32_t IdBanco = 0;
    QString Codigo;
    QString Nome;
    static void Map(Tarvik::TEntityMap<TTestBanco> &m);
};

struct TTestTipos : Tarvik::TEntity {
    QDate Exercicio; // natural key of date type
    int32_t Inteiro = 0;
    int64_t Grande = 0;
    double Real = 0;
    double Valor = 0;
    bool Ativo = false;
    QString Texto;
    QString Memo;
    QDateTime Momento;
    QTime Hora;
    QByteArray Bytes;
    std::optional<int32_t> TalvezInteiro;
    std::optional<double> TalvezValor;
    std::optional<QDate> TalvezData;
    std::optional<QString> TalvezTexto;
    static void Map(Tarvik::TEntityMap<TTestTipos> &m);
};

// Registers the test entities (once) and answers an explorer of them all.
std::shared_ptr<Tarvik::TMappingExplorer> OrmTestExplorer();

// The message of the framework exception that f raises.
template <class F> QString ErrorOf(F &&f) { return messageOf<Tarvik::Exception>(std::forward<F>(f)); }
