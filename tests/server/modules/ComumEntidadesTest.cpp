// The common registry on PostgreSQL: the tables its model lays out, what the database refuses,
// persons with their addresses (joined tables), partners and activities, the stored codes of
// its enumerations, the reference contracts, and the closure of every product model.

#include "TestPostgres.h"

#include "Comum.Entidades.h"
#include "Modulos.Registro.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Reflection.h"
#include "Tarvik.XData.Server.Module.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Tarvik;
using namespace Comum;

namespace {

// The desktop model has classes of the same names in the global namespace.
using Comum::TBanco;
using Comum::TCidade;
using Comum::TCnae;
using Comum::TContaBancaria;
using Comum::TEndereco;
using Comum::TPessoa;
using Comum::TPessoaCnae;
using Comum::TPessoaEndereco;
using Comum::TPessoaSocio;
using Comum::TPorteEmpresa;
using Comum::TTipoAdministracao;
using Comum::TTipoContaBancaria;
using Comum::TTipoPoder;

// Every test starts with the tables of the Comum model laid out by SetUp. Writes go through
// short-lived managers, while Column, Count and RowCounts read by plain SQL past the object
// manager, so an expectation sees what the database holds and not what a manager remembers.
class ComumTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // Registration comes before the explorer is built, because the explorer finds the classes
        // of its model in the entity catalog. It runs before each test, so it has to bear being
        // repeated.
        RegisterProductModules();
        // Naming the one model keeps the tables of the other products out of the schema that the
        // next line creates.
        Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("Comum")});
        UpdateDatabaseSchema(Connection(), *Explorer);
    }

    // Each call gives a manager with no loaded objects, so a Find through a new one goes to the
    // database. In a line such as NewManager()->Save(x) the manager dies at the end of the
    // statement, while x lives on through its shared pointer.
    std::unique_ptr<TObjectManager> NewManager() { return std::make_unique<TObjectManager>(Connection(), Explorer); }

    // Returns the first column of each row as text; a NULL comes back as an empty string.
    // Statements without a result, such as ALTER TABLE, can go through here too and give an empty
    // list.
    QStringList Column(const QString &sql)
    {
        QSqlQuery query(Pg->SqlConnection().Database());
        // Without this branch a mistyped query would look the same as a query that found no rows.
        if (!query.exec(sql))
            RaiseQueryError(query, sql);
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values;
    }
    // The table name is pasted into the statement as it stands, so it must be a plain name inside
    // schema comum.
    int Count(const QString &table) { return Column(QStringLiteral("SELECT COUNT(*) FROM comum.") + table).value(0).toInt(); }

    // Rows of every table, to show that a refused save wrote nothing.
    QStringList RowCounts()
    {
        // One entry per table, such as "tb_pessoa=2". The names come sorted from the catalog, so
        // two lists taken at different moments can be compared entry by entry.
        QStringList counts;
        for (const QString &table : Column(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                          "WHERE table_schema = 'comum' ORDER BY 1")))
            counts << table + QLatin1Char('=') + QString::number(Count(table));
        return counts;
    }

    // The SQLSTATE of a refused save; empty when the save passed.
    QString Refusal(const std::shared_ptr<TEntity> &entity)
    {
        // Only SQL errors are turned into a result. Another exception leaves the method and fails
        // the test, so it can't pass for a refusal.
        try {
            NewManager()->Save(entity);
        } catch (const ESqlError &e) {
            // The tests expect 23505 for a broken unique constraint and 22003 for a number outside
            // the range of its column.
            return e.NativeCode;
        }
        return {};
    }

    std::shared_ptr<TCidade> SavedCidade()
    {
        auto cidade = std::make_shared<TCidade>();
        // The code is the city's key, given by hand and the same on each call. A test calls this
        // once and hands the returned object around.
        cidade->Codigo = QStringLiteral("4205407");
        cidade->Descricao = QStringLiteral("Florianópolis");
        cidade->Uf = QStringLiteral("SC");
        NewManager()->Save(cidade);
        return cidade;
    }

    std::shared_ptr<TCnae> SavedCnae()
    {
        auto cnae = std::make_shared<TCnae>();
        // This key is also given by hand; the persons, in contrast, have theirs after being saved.
        cnae->Id = 4711301;
        cnae->Sessao = QStringLiteral("G");
        cnae->Denominacao = QStringLiteral("Comércio varejista de mercadorias em geral");
        // The note is 3000 characters long to suit a column of type text, which sets no length.
        cnae->NotaExplicativa = QString(3000, QLatin1Char('n'));
        NewManager()->Save(cnae);
        return cnae;
    }

    // Builds a person in memory and saves nothing. Two persons in one test need different
    // documents, since the database refuses a repeated cpf_cnpj. Id is left alone here and can be
    // read once the person has been saved.
    static std::shared_ptr<TPessoa> NovaPessoa(const QString &cpfCnpj, TEnumTipoPessoa tipo = TEnumTipoPessoa::Fisica)
    {
        auto pessoa = std::make_shared<TPessoa>();
        pessoa->Tipo = tipo;
        pessoa->CpfCnpj = cpfCnpj;
        pessoa->NomeRazaoSocial = QStringLiteral("Pessoa ") + cpfCnpj;
        // A fixed moment keeps the data independent of the clock.
        pessoa->DataCadastroInclusao = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
        return pessoa;
    }

    // The address is not saved here either. The tests add it to a person's Enderecos, and saving
    // the person writes it to both address tables.
    static std::shared_ptr<TPessoaEndereco> NovoEndereco(const std::shared_ptr<TCidade> &cidade,
                                                        TEnumTipoEndereco tipo = TEnumTipoEndereco::Comercial)
    {
        auto endereco = std::make_shared<TPessoaEndereco>();
        endereco->TipoEndereco = tipo;
        endereco->Logradouro = QStringLiteral("Rua das Flores");
        endereco->Numero = QStringLiteral("100");
        endereco->Bairro = QStringLiteral("Centro");
        endereco->Cep = QStringLiteral("88010000");
        // The reference is set by key alone, without attaching the city object. The value ends up
        // in cidade_codigo, so the city should have been saved before.
        endereco->Cidade.SetKey(cidade->Codigo);
        return endereco;
    }

    // Built once in SetUp and shared by the managers of the test, which map classes to tables
    // through it.
    std::shared_ptr<TMappingExplorer> Explorer;
};

// The order matters here: first the tables and a snapshot of a fresh schema, then a run with
// nothing to do, then a run that repairs dropped columns. Both later runs have to end at the first
// snapshot.
TEST_F(ComumTest, SchemaUpdateLaysOutThirteenTablesOnceAndLeavesThemAlone)
{
    // Describes the schema as sorted text lines, one per column and one per constraint. Joining
    // NULL gives NULL in SQL, so COALESCE drops the length or precision a type lacks: a numeric
    // column reads "numeric(5,2) YES", a text column just "text YES", a 32-bit integer
    // "integer(32,0)". The final ORDER BY sorts both halves of the union together.
    const QString snapshotSql = QStringLiteral(
        "SELECT table_name || '.' || column_name || ' ' || data_type || COALESCE('(' || character_maximum_length || ')', '') "
        "|| COALESCE('(' || numeric_precision || ',' || numeric_scale || ')', '') || ' ' || is_nullable "
        "FROM information_schema.columns WHERE table_schema = 'comum' "
        "UNION ALL SELECT conname || ' ' || pg_get_constraintdef(oid) FROM pg_constraint "
        "WHERE connamespace = 'comum'::regnamespace ORDER BY 1");
    const QStringList tables = Column(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                     "WHERE table_schema = 'comum' ORDER BY 1"));
    EXPECT_EQ(tables, (QStringList{"tb_conta_bancaria", "tb_endereco", "tb_pessoa", "tb_pessoa_cnae", "tb_pessoa_endereco",
                                   "tb_pessoa_socio", "ti_banco", "ti_cidade", "ti_cnae", "ti_tipo_administracao",
                                   "ti_tipo_conta_bancaria", "ti_tipo_empresa", "ti_tipo_poder"}));
    const QStringList before = Column(snapshotSql);

    // The person's table keeps exactly its own columns; the derived address table holds its key
    // (a reference to the base row) and the owner's column only.
    EXPECT_EQ(Column(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'comum' "
                                    "AND table_name = 'tb_pessoa' ORDER BY 1")),
              (QStringList{"apelido_fantasia", "cpf_cnpj", "data_cadastro_atualizacao", "data_cadastro_inclusao", "email",
                           "fone", "id", "nome_razao_social", "tipo"}));
    EXPECT_EQ(Column(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'comum' "
                                    "AND table_name = 'tb_pessoa_endereco' ORDER BY 1")),
              (QStringList{"endereco_id", "pessoa_id"}));
    // The constraints are searched as one text, because a pattern needs to match just a part of a
    // line, whose beginning is the constraint's name.
    const QString constraints = before.join(QLatin1Char('\n'));
    EXPECT_TRUE(constraints.contains(QRegularExpression(
        R"(FOREIGN KEY \(endereco_id\) REFERENCES comum\.tb_endereco\(id\))", QRegularExpression::CaseInsensitiveOption)))
        << constraints.toStdString();
    EXPECT_TRUE(constraints.contains(QRegularExpression(R"(PRIMARY KEY \(endereco_id\))", QRegularExpression::CaseInsensitiveOption)));
    EXPECT_TRUE(constraints.contains(QRegularExpression(R"(UNIQUE \(pessoa_id, socio_id\))", QRegularExpression::CaseInsensitiveOption)));
    // On the list, contains compares whole entries, so type, size and nullability must all agree.
    EXPECT_TRUE(before.contains(QStringLiteral("tb_pessoa_socio.participacao_societaria numeric(5,2) YES")));
    EXPECT_TRUE(before.contains(QStringLiteral("ti_cnae.nota_explicativa text YES")));
    EXPECT_TRUE(before.contains(QStringLiteral("tb_endereco.tipo_endereco character varying(5) NO")));

    // A second run finds everything in place.
    EXPECT_NO_THROW(UpdateDatabaseSchema(Connection(), *Explorer));
    // Equal snapshots also rule out a constraint added a second time under another name, since
    // that would be one more line.
    EXPECT_EQ(Column(snapshotSql), before);

    // Columns dropped from tables that are there come back on the next run.
    Column(QStringLiteral("ALTER TABLE comum.tb_pessoa DROP COLUMN email; ALTER TABLE comum.ti_cnae DROP COLUMN nota_explicativa"));
    // Shows that the columns are really gone. If the ALTER had changed nothing, the last
    // comparison would hold without the update having done any work.
    ASSERT_NE(Column(snapshotSql), before);
    UpdateDatabaseSchema(Connection(), *Explorer);
    // A column that is added again goes to the end of its table. The snapshot is sorted by text
    // and leaves positions out, so it can still be equal.
    EXPECT_EQ(Column(snapshotSql), before);
}

// Three unique rules are tried in turn: a person's document, a bank's code and a partner within
// one person. After the refusals of the person and of the partner the row counts of all tables are
// compared, which would show a half-written save.
TEST_F(ComumTest, DatabaseRefusesDuplicatesAndWritesNothingElse)
{
    const QString unique = QStringLiteral("23505");
    auto maria = NovaPessoa(QStringLiteral("12345678901"));
    auto socio = NovaPessoa(QStringLiteral("98765432100"));
    auto parte = std::make_shared<TPessoaSocio>();
    parte->Socio = socio;
    maria->Socios.Add(parte);
    auto banco = std::make_shared<TBanco>();
    banco->Codigo = QStringLiteral("001");
    banco->Nome = QStringLiteral("Banco do Brasil");
    {
        auto manager = NewManager();
        // The partner goes first, so that maria's partner row refers to a person who is already
        // stored.
        manager->Save(socio);
        manager->Save(maria);
        manager->Save(banco);
    }
    const QStringList stored = RowCounts();

    // The refused person brings an address along: neither is left behind.
    auto mesmoCpf = NovaPessoa(QStringLiteral("12345678901"));
    // SavedCidade adds a row of its own, which is why the counts are taken again on the next line
    // instead of comparing with the earlier list.
    mesmoCpf->Enderecos.Add(NovoEndereco(SavedCidade()));
    const QStringList withCity = RowCounts();
    EXPECT_EQ(Refusal(mesmoCpf), unique);
    // The address spans two tables and belongs to the refused person. Equal counts mean that no
    // row of the three stayed, whichever was sent first.
    EXPECT_EQ(RowCounts(), withCity);

    auto outroBanco = std::make_shared<TBanco>();
    outroBanco->Codigo = QStringLiteral("001");
    EXPECT_EQ(Refusal(outroBanco), unique);

    // The same partner listed twice under one person.
    {
        auto manager = NewManager();
        // The person is loaded by this manager, so the partner added to her list is written by
        // Flush without a call to Save.
        auto carregada = manager->Find<TPessoa>(maria->Id);
        auto repetido = std::make_shared<TPessoaSocio>();
        // Same partner as the stored row, this time given by key: the pair (pessoa_id, socio_id)
        // repeats.
        repetido->Socio.SetKey(socio->Id);
        carregada->Socios.Add(repetido);
        try {
            manager->Flush();
            // Without this line a Flush that raised nothing would let the test pass.
            ADD_FAILURE() << "second partner row saved";
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeCode, unique);
        }
    }
    EXPECT_EQ(RowCounts(), withCity);
    // Guards the comparisons above: one added city must change the list, otherwise equal counts
    // would prove nothing.
    EXPECT_NE(stored, withCity);
}

// Follows one person through its whole life: a single Save writes the graph, plain SQL looks at
// the rows, a second manager reads and changes the address, a criteria finds it, and Remove clears
// it.
TEST_F(ComumTest, PersonWithAddressPartnerAndActivityIsWrittenJoinedAndRemovedWhole)
{
    const auto cidade = SavedCidade();
    const auto cnae = SavedCnae();
    // The partner is never saved on its own. Saving the person has to write it as well, and its
    // row is the one left in tb_pessoa at the end.
    auto socio = NovaPessoa(QStringLiteral("98765432100"));
    auto pessoa = NovaPessoa(QStringLiteral("12345678000199"), TEnumTipoPessoa::Juridica);
    pessoa->Enderecos.Add(NovoEndereco(cidade));
    auto parte = std::make_shared<TPessoaSocio>();
    parte->Socio = socio;
    // Has one decimal more than the numeric(5,2) column holds, so 123.456 is stored as 123.46.
    parte->ParticipacaoSocietaria = 123.456;
    pessoa->Socios.Add(parte);
    auto atividade = std::make_shared<TPessoaCnae>();
    atividade->Cnae.SetKey(cnae->Id);
    atividade->Principal = true;
    pessoa->Cnaes.Add(atividade);
    NewManager()->Save(pessoa);

    // The key is filled in by the save: 32 lowercase hexadecimal digits and four hyphens, 36
    // characters in all.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(pessoa->Id)
                    .hasMatch())
        << pessoa->Id.toStdString();
    const QString enderecoId = pessoa->Enderecos[0]->Id;
    EXPECT_EQ(enderecoId.size(), 36);
    // The base row holds the enumeration as its code, C for Comercial, and the city as its key.
    EXPECT_EQ(Column(QStringLiteral("SELECT id || ' ' || tipo_endereco || ' ' || cidade_codigo FROM comum.tb_endereco")),
              QStringList{enderecoId + QStringLiteral(" C 4205407")});
    // Both address tables carry the same key; the derived row adds just the owner.
    EXPECT_EQ(Column(QStringLiteral("SELECT endereco_id || ' ' || pessoa_id FROM comum.tb_pessoa_endereco")),
              QStringList{enderecoId + QLatin1Char(' ') + pessoa->Id});
    EXPECT_EQ(Column(QStringLiteral("SELECT tipo FROM comum.tb_pessoa WHERE id = '%1'").arg(pessoa->Id)), QStringList{"J"});
    // The share holds two decimals.
    EXPECT_EQ(Column(QStringLiteral("SELECT participacao_societaria::text FROM comum.tb_pessoa_socio")), QStringList{"123.46"});

    // Read back in another manager: the enumerations, the joined address and its changes.
    {
        auto manager = NewManager();
        auto lida = manager->Find<TPessoa>(pessoa->Id);
        // Stops the test here if nothing was found, since the next lines go through the pointer.
        ASSERT_TRUE(lida);
        EXPECT_EQ(lida->Tipo, TEnumTipoPessoa::Juridica);
        ASSERT_EQ(lida->Enderecos.size(), 1u);
        // A reference into the loaded person, so the changes made below reach the object that the
        // manager watches.
        TPessoaEndereco &endereco = *lida->Enderecos[0];
        EXPECT_EQ(endereco.Id, enderecoId);
        EXPECT_EQ(endereco.TipoEndereco, TEnumTipoEndereco::Comercial);
        EXPECT_EQ(endereco.Logradouro, QStringLiteral("Rua das Flores"));
        // Only the key was given when the address was saved; Get has to deliver the city object
        // itself.
        ASSERT_TRUE(endereco.Cidade.Get());
        EXPECT_EQ(endereco.Cidade.Get()->Descricao, QStringLiteral("Florianópolis"));
        ASSERT_EQ(lida->Socios.size(), 1u);
        EXPECT_DOUBLE_EQ(*lida->Socios[0]->ParticipacaoSocietaria, 123.46);

        // One object of base and derived members, the code as stored.
        const QJsonObject json = QJsonDocument::fromJson(EntityToJson(endereco).Bytes()).object();
        EXPECT_EQ(json.value(QStringLiteral("Id")).toString(), enderecoId);
        EXPECT_EQ(json.value(QStringLiteral("TipoEndereco")).toString(), QStringLiteral("C"));
        EXPECT_EQ(json.value(QStringLiteral("Cep")).toString(), QStringLiteral("88010000"));

        endereco.Logradouro = QStringLiteral("Avenida Beira-Mar");
        endereco.TipoEndereco = TEnumTipoEndereco::Residencial;
        // Writes the two changed members without a Save. Both belong to the base table, as the
        // query after the block shows.
        manager->Flush();
    }
    EXPECT_EQ(Column(QStringLiteral("SELECT logradouro || ' ' || tipo_endereco FROM comum.tb_endereco")),
              QStringList{"Avenida Beira-Mar R"});

    // A criteria over the derived class reads it through the join.
    {
        auto manager = NewManager();
        const auto enderecos = manager->CreateCriteria<TPessoaEndereco>().List();
        ASSERT_EQ(enderecos.size(), 1u);
        EXPECT_EQ(enderecos.front()->Logradouro, QStringLiteral("Avenida Beira-Mar"));
    }

    // Removing the person takes its rows along and leaves the partner, the city and the CNAE.
    {
        auto manager = NewManager();
        auto lida = manager->Find<TPessoa>(pessoa->Id);
        // No Flush follows: the counts below expect the rows to be gone once this block has ended.
        manager->Remove(*lida);
    }
    // Base and derived address rows must both go, as well as the link rows to the partner and to
    // the CNAE.
    for (const char *table : {"tb_pessoa_endereco", "tb_endereco", "tb_pessoa_socio", "tb_pessoa_cnae"})
        EXPECT_EQ(Count(QString::fromUtf8(table)), 0) << table;
    // Saving reaches the partner through the link row, but removing stops at that row: the partner
    // is a person in its own right.
    EXPECT_EQ(Column(QStringLiteral("SELECT id FROM comum.tb_pessoa")), QStringList{socio->Id});
    EXPECT_EQ(Count(QStringLiteral("ti_cnae")), 1);
    EXPECT_EQ(Count(QStringLiteral("ti_cidade")), 1);
}

TEST_F(ComumTest, AddressTakenOutOfTheListIsDeletedFromBothTables)
{
    const auto cidade = SavedCidade();
    auto pessoa = NovaPessoa(QStringLiteral("12345678901"));
    pessoa->Enderecos.Add(NovoEndereco(cidade, TEnumTipoEndereco::Residencial));
    pessoa->Enderecos.Add(NovoEndereco(cidade, TEnumTipoEndereco::Comercial));
    NewManager()->Save(pessoa);
    EXPECT_EQ(Count(QStringLiteral("tb_endereco")), 2);
    {
        auto manager = NewManager();
        auto lida = manager->Find<TPessoa>(pessoa->Id);
        ASSERT_EQ(lida->Enderecos.size(), 2u);
        // Takes out whichever address was loaded first. The order of the list is not laid down
        // here, so the checks count rows and don't ask which type was left.
        lida->Enderecos.Remove(lida->Enderecos[0]);
        manager->Flush();
    }
    EXPECT_EQ(Count(QStringLiteral("tb_endereco")), 1);
    EXPECT_EQ(Count(QStringLiteral("tb_pessoa_endereco")), 1);
    // One row in each table could still be two unrelated halves. The join shows that they belong
    // to the same address.
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM comum.tb_endereco e JOIN comum.tb_pessoa_endereco p "
                                    "ON p.endereco_id = e.id")),
              QStringList{"1"});
}

TEST_F(ComumTest, UnknownStoredCodeRaisesNamingColumnAndValue)
{
    auto pessoa = NovaPessoa(QStringLiteral("12345678901"));
    NewManager()->Save(pessoa);
    // Written by plain SQL, because the enumeration has no value that would be stored as X. The
    // table holds a single person, so the statement needs no condition.
    Pg->Exec(QStringLiteral("UPDATE comum.tb_pessoa SET tipo = 'X'"));
    try {
        NewManager()->Find<TPessoa>(pessoa->Id);
        ADD_FAILURE() << "unknown code read";
    } catch (const ETarvikPersistenceException &e) {
        // The message has to lead to the bad row's column, to the value found there and to the
        // class being read.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TB_PESSOA.TIPO"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"X\""))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TPessoa"))) << e.Message().toStdString();
    }

    // A client's JSON with a code of no value is refused as a bad request.
    const TEntityDescriptor &descriptor = Explorer->Descriptor<TPessoa>();
    TPessoa lida;
    // The same unknown code raises another type of exception here: coming from a client it is an
    // HTTP error, coming from a stored row it is a persistence error.
    EXPECT_THROW(EntityFromJson(descriptor, QJsonObject{{"Tipo", "X"}}, lida), EXDataHttpError);
    // Members that the JSON leaves out are no error, so one member is enough.
    EntityFromJson(descriptor, QJsonObject{{"Tipo", "J"}}, lida);
    EXPECT_EQ(lida.Tipo, TEnumTipoPessoa::Juridica);
}

// A numeric(5,2) column keeps five digits, two of them after the point. That leaves three before
// it and 999.99 as the largest share; 1000.00 needs a fourth.
TEST_F(ComumTest, ShareAboveThreeDigitsBeforeThePointIsRefused)
{
    auto pessoa = NovaPessoa(QStringLiteral("12345678901"));
    auto socio = NovaPessoa(QStringLiteral("98765432100"));
    NewManager()->Save(socio);
    auto parte = std::make_shared<TPessoaSocio>();
    parte->Socio.SetKey(socio->Id);
    parte->ParticipacaoSocietaria = 1000.0;
    pessoa->Socios.Add(parte);
    // Taken after the partner was stored, so the list already counts that person and a change
    // could come only from the refused save.
    const QStringList before = RowCounts();
    EXPECT_EQ(Refusal(pessoa), QStringLiteral("22003"));
    EXPECT_EQ(RowCounts(), before);
}

// The seven reference classes have a contract, limited to listing and reading. The person and the
// classes around it have none, and the lookup gives null for them.
TEST_F(ComumTest, ReferenceContractsAllowListAndGetAndNoModuleServesThem)
{
    const TRestDataContract *cidade = TTarvikXDataReflection::GetRestDataServiceInterfaceType(typeid(Comum::TCidade));
    ASSERT_TRUE(cidade);
    EXPECT_EQ(cidade->Name, QStringLiteral("ICidadeService"));
    for (std::type_index type : {std::type_index(typeid(TCidade)), std::type_index(typeid(TBanco)),
                                 std::type_index(typeid(TCnae)), std::type_index(typeid(TTipoPoder)),
                                 std::type_index(typeid(TTipoContaBancaria)), std::type_index(typeid(TPorteEmpresa)),
                                 std::type_index(typeid(TTipoAdministracao))}) {
        const TRestDataContract *contract = TTarvikXDataReflection::GetRestDataServiceInterfaceType(type);
        ASSERT_TRUE(contract) << type.name();
        // The comparison is with the exact set, so one more permission would fail as surely as a
        // missing one.
        EXPECT_EQ(TTarvikXDataReflection::GetEntitySetPermissions(*contract),
                  TEntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get));
        // A contract names neither an implementation nor a model, which goes together with the
        // empty result of ContractsOfModel below.
        EXPECT_TRUE(contract->ImplementationName.isEmpty());
        EXPECT_TRUE(contract->Model.isEmpty());
    }
    for (std::type_index type : {std::type_index(typeid(TPessoa)), std::type_index(typeid(TEndereco)),
                                 std::type_index(typeid(TPessoaEndereco)), std::type_index(typeid(TPessoaSocio)),
                                 std::type_index(typeid(TPessoaCnae)), std::type_index(typeid(TContaBancaria))})
        EXPECT_FALSE(TTarvikXDataReflection::GetRestDataServiceInterfaceType(type)) << type.name();
    EXPECT_TRUE(TTarvikXDataReflection::ContractsOfModel(QStringLiteral("Comum")).empty());
    // Namesakes of other products are told apart by their namespace.
    const TEntityDescriptor *qualified = TEntityCatalog::FindByClassName(QStringLiteral("Comum.TCidade"));
    ASSERT_TRUE(qualified);
    EXPECT_EQ(qualified->Type, std::type_index(typeid(Comum::TCidade)));
}

// A class of a test model that refers to a class of no model.
struct TAvulsa : TEntity {
    int32_t Id = 0;
    static void Map(TEntityMap<TAvulsa> &m)
    {
        // Only a table is named. Without a call to Model the class belongs to no model, which is
        // what the closure test needs.
        m.Table(QStringLiteral("TESTE_AVULSA"));
        m.Key<&TAvulsa::Id>(QStringLiteral("ID"));
    }
};

// The only one of the two test classes in the model TesteFechamento, so its association points
// outside that model.
struct TReferente : TEntity {
    int32_t Id = 0;
    TLazy<TAvulsa> Avulsa;
    static void Map(TEntityMap<TReferente> &m)
    {
        m.Table(QStringLiteral("TESTE_REFERENTE")).Model(QStringLiteral("TesteFechamento"));
        m.Key<&TReferente::Id>(QStringLiteral("ID"));
        m.Association<&TReferente::Avulsa>(QStringLiteral("AVULSA_ID"));
    }
};

// A model is closed when the classes its members refer to are in it too. Building an explorer for
// the model is the check: it raises when a reference leads outside.
TEST(ModelClosure, EveryProductModelHoldsWhatItsClassesReferTo)
{
    RegisterProductModules();
    QStringList models;
    for (const TEntityDescriptor *descriptor : TEntityCatalog::All())
        models << descriptor->Models;
    models.removeDuplicates();
    for (const char *model : {"Comum", "Zar", "Compras", "Qen", "Administracao", "Pux", "Protocolo"})
        EXPECT_TRUE(models.contains(QString::fromUtf8(model))) << model;
    // Goes through each model found in the catalog, not just the seven named above, so a newly
    // registered model is covered as well.
    for (const QString &model : models)
        EXPECT_NO_THROW(TMappingExplorer(QStringList{model})) << model.toStdString();
    EXPECT_EQ(TMappingExplorer(QStringList{QStringLiteral("Comum")}).Descriptors().size(), 13u);

    // The two test classes are registered after the loop over the models. Before it,
    // TesteFechamento would be among them and its explorer would raise there.
    TEntityCatalog::Register<TAvulsa>();
    TEntityCatalog::Register<TReferente>();
    try {
        TMappingExplorer explorer(QStringList{QStringLiteral("TesteFechamento")});
        ADD_FAILURE() << "model with a reference outside it built";
    } catch (const ETarvikPersistenceException &e) {
        // Both ends of the broken reference must be named, the class that refers and the class
        // that is missing.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TReferente"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TAvulsa"))) << e.Message().toStdString();
    }
}

} // namespace
