#pragma once
// One Firebird database per test executable with the tables of the entity mappings, the
// procedures localizacao_cartografica and IPTU_LOTE_PROCESSA and the reference rows the migrations
// seed (factor catalogue and subtype combinations). Each test starts from emptied working tables.
// The calling thread's connection (container and TFuncoes) is the test database's.
// When the migrated fixture lands, these tests move onto it.

#include "TestDatabase.h"

#include "Entidades.Klv.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Explorer.h"

#include <gtest/gtest.h>

class PropertyDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static Tarvik::IDBConnectionPtr Connection() { return Db->Connection(); }
    template <class T> static std::shared_ptr<Tarvik::TGenericDAO<T>> NovoDAO()
    {
        return std::make_shared<Tarvik::TGenericDAO<T>>(true, Connection(), Explorer);
    }
    // The first value of a statement (rows counted, a value read).
    static QVariant Valor(const QString &sql, const QVariantMap &params = {});
    static int Contar(const QString &tabela, const QString &where = QString(), const QVariantMap &params = {});
    static void Executar(const QString &sql, const QVariantMap &params = {});

    // Saved helpers for the tests' own rows.
    std::shared_ptr<TContribuinte> Contribuinte(const QString &tipo, const QString &cpfCnpj, const QString &nome);
    // A version 1 ("I") under a new code at that location.
    std::shared_ptr<TImovel> Imovel(int distrito, int setor, int quadra, int lote, int unidade);
    void Dam(int32_t codigoImovel, int32_t tipo, const QString &status);

    static inline std::shared_ptr<Tarvik::TMappingExplorer> Explorer;
    static inline TTestFirebirdDatabase *Db = nullptr;
    std::shared_ptr<Tarvik::TGenericDAO<TImovel>> Dados;

private:
    std::shared_ptr<TLogradouro> FLogradouro;
    std::shared_ptr<TBairro> FBairro;
};
