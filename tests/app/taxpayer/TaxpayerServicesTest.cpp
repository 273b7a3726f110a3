// The parameters, city and taxpayer data services on the shared fixture: the parameters row read
// afresh without its images, cities by exact IBGE code, taxpayers by CPF/CNPJ, the active count of
// a list and the removal of a taxpayer with its lists.

#include "KlvFixture.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"

#include "DataService.Cidade.h"
#include "DataService.Contribuinte.h"
#include "DataService.Parametro.h"
#include "uTaxpayerRegistrar.h"

#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"

#include <QRegularExpression>

using namespace Tarvik;

namespace {

// Tests add rows by plain SQL and then ask a service built on the same connection, so they check
// what the service reads and deletes, not how the rows came to be. The counts expected below
// include the rows the fixture brings: one parameters row, one city and the taxpayers 1 and 2.
class TaxpayerServices : public KlvFixtureTest {
protected:
    // Each call makes a new DAO, on the fixture's connection and the desktop mapping. Services
    // made from separate calls therefore share the database but not a DAO.
    template <class T> std::shared_ptr<TGenericDAO<T>> NovoDAO()
    {
        return std::make_shared<TGenericDAO<T>>(true, Connection(), DesktopMapping());
    }

    // Runs one statement with its parameters bound by name, so names with accents, quotes or
    // semicolons need no escaping.
    void Executar(const QString &sql, const QVariantMap &params = {})
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << sql;
        for (auto it = params.begin(); it != params.end(); ++it)
            query->setParamValue(it.key(), it.value());
        query->ExecSQL();
    }

    // Counts a taxpayer's rows in a table. The default column suits the list tables;
    // TB_CONTRIBUINTE itself has to be asked by ID_CONTRIBUINTE.
    int Contar(const QString &tabela, int32_t idContribuinte, const QString &coluna = QStringLiteral("CONTRIBUINTE_ID"))
    {
        // Table and column go into one arg() call, which fills %1 and %2 together; the id then
        // takes %3.
        return Value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(tabela, coluna).arg(idContribuinte)).toInt();
    }

    // A natural person in the fixture's street and district.
    void Contribuinte(int32_t id, const QString &cpf, const QString &nome, const QString &status = QStringLiteral("02"),
                      const QString &tipo = QStringLiteral("F"))
    {
        // Everything but id, type, number, name and status is the same for each taxpayer. The
        // default status "02" is the one the active count looks for, so a test names a status only
        // for those it wants left out.
        Executar(QStringLiteral("INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, ID_LOGRADOURO, "
                                "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_SERVICO, STATUS, REGIME_TRIBUTACAO, SIMPLES_NACIONAL) "
                                "VALUES (:id, :tipo, :cpf, :nome, 1, '10', 1, '40020000', 1, :status, 7, 'N')"),
                 {{"id", id}, {"tipo", tipo}, {"cpf", cpf}, {"nome", nome}, {"status", status}});
    }

    // Two CNAEs, one representative and three status entries.
    void Listas(int32_t id)
    {
        // Ids come from the database's sequences, so two taxpayers can both be given lists in one
        // test without their keys clashing.
        for (const char *cnae : {"4721-1/02", "1091-1/02"})
            Executar(QStringLiteral("INSERT INTO TB_CONTRIBUINTE_CNAE (ID, CNAE, DENOMINACAO, PRINCIPAL, CONTRIBUINTE_ID) "
                                    "VALUES (NEXT VALUE FOR TB_CONTRIBUINTE_CNAE_PK, :cnae, 'PADARIA', 'N', :id)"),
                     {{"cnae", QString::fromLatin1(cnae)}, {"id", id}});
        Executar(QStringLiteral("INSERT INTO TB_CONTRIBUINTE_REPRESENTANTE (ID, CPF_CNPJ, NOME_RAZAO_SOCIAL, TIPO, CONTRIBUINTE_ID) "
                                "VALUES (NEXT VALUE FOR TB_CONTRIBUINTE_REPRESEN_PK, '52998224725', 'MARIA DA SILVA', 'S', :id)"),
                 {{"id", id}});
        // Status "02" comes twice on purpose: a taxpayer may return to an earlier status, and the
        // removal must take both entries.
        for (const char *situacao : {"02", "03", "02"})
            Executar(QStringLiteral("INSERT INTO TB_CONTRIBUINTE_SITUACAO (ID, SITUACAO_CODIGO, SITUACAO_MOTIVO_CODIGO, DATA, "
                                    "OBSERVACAO, CONTRIBUINTE_ID) VALUES (NEXT VALUE FOR TB_CONTRIBUINTE_SITUACAO_PK, "
                                    ":situacao, '00', DATE '2024-01-02', 'Alteração', :id)"),
                     {{"situacao", QString::fromLatin1(situacao)}, {"id", id}});
    }

    // A new service on a new DAO at each call. A test about the managed object has to keep one
    // service and read twice from it.
    std::shared_ptr<TParametroService> Parametros() { return std::make_shared<TParametroService>(NovoDAO<TParametro>()); }
    std::shared_ptr<TContribuinteService> Contribuintes()
    {
        return std::make_shared<TContribuinteService>(NovoDAO<TContribuinte>());
    }
};

} // namespace

// ---- Parameters ----

TEST_F(TaxpayerServices, ParametersOfAnEmptyTableAreNothing)
{
    // Without a row the service gives a null pointer and not an empty object, and
    // ParametrosConfigurados must take that null and answer false.
    Executar(QStringLiteral("DELETE FROM TB_PARAMETROS"));
    const auto servico = Parametros();
    EXPECT_EQ(servico->getParametroFromDB(), nullptr);
    EXPECT_EQ(servico->CountAll(), 0);
    EXPECT_FALSE(ParametrosConfigurados(servico->getParametroFromDB()));
}

TEST_F(TaxpayerServices, ParametersChangedOnAnotherConnectionAreSeenAtTheNextRead)
{
    // The same service does both reads; that is what makes the second one a refresh of an object
    // already held.
    const auto servico = Parametros();
    const auto primeiro = servico->getParametroFromDB();
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(servico->CountAll(), 1);
    EXPECT_EQ(primeiro->Nome, QStringLiteral("PREFEITURA MUNICIPAL DE SALVADOR"));
    EXPECT_TRUE(ParametrosConfigurados(primeiro));
    // Copied out now, because the next read refreshes the object in place and primeiro would show
    // the new number as well.
    const int32_t numero = primeiro->CertidaoProxNumero;

    {
        // The certificate counter's own statement, and a save of another workstation.
        auto outra = OpenFirebirdFile(Path());
        // The adapter is given a bare pointer and does not share ownership of the connection, so
        // outra has to stay alive while the adapter is used.
        auto adaptador = std::make_shared<TFireDacConnectionAdapter>(outra.get());
        IQueryPtr query = TFireDacQuery::New(adaptador);
        query->ExecSQL(QStringLiteral("update tb_parametros set certidao_prox_numero=certidao_prox_numero + 1"));
        // The emptied CNPJ is what turns ParametrosConfigurados to false after the next read.
        query->ExecSQL(QStringLiteral("update tb_parametros set nome = 'PREFEITURA DO SALVADOR', cnpj = ''"));
        // The adapter is let go before the connection it points to is closed.
        adaptador.reset();
        outra->Close();
    }

    const auto segundo = servico->getParametroFromDB();
    ASSERT_TRUE(segundo);
    EXPECT_EQ(segundo, primeiro); // the managed object, refreshed
    // Raised by exactly one, the other connection's increment: the value comes from the database
    // and not from what the first read left in memory.
    EXPECT_EQ(segundo->CertidaoProxNumero, numero + 1);
    EXPECT_EQ(segundo->Nome, QStringLiteral("PREFEITURA DO SALVADOR"));
    EXPECT_FALSE(ParametrosConfigurados(segundo));
}

// Listens to the SQL itself. A look at the object could not tell an image that was never read from
// one that is empty.
TEST_F(TaxpayerServices, ReadingTheParametersLeavesTheImagesUnread)
{
    QStringList comandos;
    TEvent<TSqlExecutingArgs> &evento = DesktopMapping()->Events().SqlExecuting;
    // The handler writes to a local list by reference, so it must be unsubscribed before the test
    // ends; the mapping's event would otherwise call into a list that is gone.
    const int inscricao = evento.Subscribe([&](const TSqlExecutingArgs &args) { comandos << args.Sql; });
    const auto servico = Parametros();
    const auto parametro = servico->getParametroFromDB();
    // The second read is there to catch the refresh statement too, which could name the image
    // columns even if the first query does not.
    servico->getParametroFromDB();
    evento.Unsubscribe(inscricao);

    ASSERT_TRUE(parametro);
    ASSERT_GE(comandos.size(), 2); // the query and the refresh at least
    // Names are compared without regard to case, so the check does not depend on how the SQL is
    // written.
    for (const QString &sql : comandos)
        for (const char *coluna : {"LOGOMARCA1", "LOGOMARCA2", "ASSINATURA_NOTA_IMG"})
            EXPECT_FALSE(sql.contains(QLatin1String(coluna), Qt::CaseInsensitive)) << sql.toStdString();
}

// A record without a key gets one when it is saved. The test checks its form, and that the object,
// the row and a later read all agree on it.
TEST_F(TaxpayerServices, TheFirstSaveDrawsALowerCaseSequentialKey)
{
    const auto existente = Parametros()->getParametroFromDB();
    ASSERT_TRUE(existente);
    // A copy of the existing row brings valid values for the other columns; only the key is
    // cleared, so the save has to supply it.
    auto novo = std::make_shared<TParametro>(*existente);
    novo->Id.clear();
    Executar(QStringLiteral("DELETE FROM TB_PARAMETROS"));

    const auto servico = Parametros();
    servico->Save(novo);
    // Groups of 8, 4, 4, 4 and 12 lower-case hexadecimal digits, without braces. Upper case would
    // fail the match.
    const QRegularExpression guid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    EXPECT_TRUE(guid.match(novo->Id).hasMatch()) << novo->Id.toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT ID FROM TB_PARAMETROS")).toString(), novo->Id);
    // Read through a new service and DAO, so the answer does not come from the object just saved.
    EXPECT_EQ(Parametros()->getParametroFromDB()->Id, novo->Id);
}

// Needs no database: the functions take a TParametro filled by hand. The tables pair a column's
// content with the expected answer.
TEST(ParametrosLeitura, ColumnsReadTheOneWay)
{
    // The column may name either place or both: "NF|OP" turns on the note and the OP, while null
    // and empty turn on neither.
    const struct {
        std::optional<QString> exibirBanco;
        bool nota;
        bool op;
    } bancos[] = {{std::nullopt, false, false},
                  {QStringLiteral(""), false, false},
                  {QStringLiteral("NF"), true, false},
                  {QStringLiteral("OP"), false, true},
                  {QStringLiteral("NF|OP"), true, true}};
    for (const auto &c : bancos) {
        // Names the case in the output if one fails, with null told apart from an empty text.
        SCOPED_TRACE(c.exibirBanco.value_or(QStringLiteral("(null)")).toStdString());
        TParametro parametro;
        parametro.ExibirBancoPrestador = c.exibirBanco;
        EXPECT_EQ(ExibirBancoPrestadorNaNota(parametro), c.nota);
        EXPECT_EQ(ExibirBancoPrestadorNaOp(parametro), c.op);
    }

    // Here null means yes, unlike the bank column above: a row that never had the column filled
    // still prints, and "N" switches it off.
    const struct {
        std::optional<QString> valor;
        bool imprimir;
    } ops[] = {{std::nullopt, true}, {QStringLiteral("S"), true}, {QStringLiteral("N"), false}};
    for (const auto &c : ops) {
        TParametro parametro;
        parametro.ImprimirOp = c.valor;
        EXPECT_EQ(ImprimirOp(parametro), c.imprimir) << c.valor.value_or(QStringLiteral("(null)")).toStdString();
    }

    auto parametro = std::make_shared<TParametro>();
    EXPECT_FALSE(ParametrosConfigurados(nullptr));
    EXPECT_FALSE(ParametrosConfigurados(parametro));
    // The CNPJ alone decides: the object is otherwise as constructed, and the answer turns from
    // false to true.
    parametro->Cnpj = QStringLiteral("13927801000149");
    EXPECT_TRUE(ParametrosConfigurados(parametro));
    EXPECT_EQ(MensagemParametrosNaoConfigurados, QStringLiteral("É necessário configurar os parâmetros da empresa!"));
}

// ---- Cities ----

TEST_F(TaxpayerServices, CityByExactIbgeCode)
{
    const auto servico = std::make_shared<TCidadeService>(NovoDAO<TCidade>());
    const auto salvador = servico->GetCidadeByIbge(QStringLiteral("2927408"));
    ASSERT_TRUE(salvador);
    EXPECT_EQ(salvador->Descricao, QStringLiteral("SALVADOR"));
    // Near misses must find nothing: empty, a space after or before, the last digit missing, a
    // leading zero, and a code no city has. The comparison is on the whole text, with no trimming
    // or padding.
    for (const char *codigo : {"", "2927408 ", " 2927408", "292740", "0292740", "9999999"})
        EXPECT_EQ(servico->GetCidadeByIbge(QString::fromLatin1(codigo)), nullptr) << "'" << codigo << "'";

    // A second city with the same code makes the lookup ambiguous.
    Executar(QStringLiteral("INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (2, '2927408', 'SALVADOR 2', 'BA')"));
    // Two matches raise an exception; the service does not quietly pick one of them. The service
    // is new, so the city found earlier plays no part.
    EXPECT_THROW(std::make_shared<TCidadeService>(NovoDAO<TCidade>())->GetCidadeByIbge(QStringLiteral("2927408")),
                 ETarvikPersistenceException);
}

// ---- Taxpayers ----

TEST_F(TaxpayerServices, TaxpayerByCpfCnpj)
{
    Contribuinte(3, QStringLiteral("11144477735"), QStringLiteral("JOSÉ SANTOS"));
    const auto servico = Contribuintes();

    // Masked or bare, the same digits.
    for (const char *numero : {"111.444.777-35", "11144477735"}) {
        SCOPED_TRACE(numero);
        // The second argument is the id to leave out of the search. 0 leaves out nobody, 3 leaves
        // out the owner of the number, and 1 leaves out someone else, so the owner is still found.
        EXPECT_TRUE(servico->ExisteContribuinte(QString::fromLatin1(numero), 0));
        EXPECT_FALSE(servico->ExisteContribuinte(QString::fromLatin1(numero), 3)); // itself only
        EXPECT_TRUE(servico->ExisteContribuinte(QString::fromLatin1(numero), 1));
        EXPECT_EQ(servico->GetNomeContribuinte(QString::fromLatin1(numero)), QStringLiteral("JOSÉ SANTOS"));
        EXPECT_EQ(servico->GetIdContribuinte(QString::fromLatin1(numero)), 3);
    }
    // The fixture's taxpayer 2, stored with a CNPJ: a 14-digit number goes through the same search
    // as an 11-digit one.
    EXPECT_TRUE(servico->ExisteContribuinte(QStringLiteral("11.222.333/0001-81"), 0));
    EXPECT_EQ(servico->GetIdContribuinte(QStringLiteral("11.222.333/0001-81")), 2);

    // For an unknown number the three calls answer with false, an empty name and the id 0, and
    // none of them throws. A caller has to take 0 as "not found".
    EXPECT_FALSE(servico->ExisteContribuinte(QStringLiteral("000.000.001-91"), 0));
    EXPECT_EQ(servico->GetNomeContribuinte(QStringLiteral("000.000.001-91")), QString());
    EXPECT_EQ(servico->GetIdContribuinte(QStringLiteral("000.000.001-91")), 0);

    // A second taxpayer with the number: the edited one now finds it; name and id stay the lowest id's.
    Contribuinte(4, QStringLiteral("11144477735"), QStringLiteral("JOSÉ SANTOS FILHO"));
    EXPECT_TRUE(servico->ExisteContribuinte(QStringLiteral("111.444.777-35"), 3));
    // With 3 and 4 sharing the number, leaving out either one still finds the other.
    EXPECT_TRUE(servico->ExisteContribuinte(QStringLiteral("111.444.777-35"), 4));
    EXPECT_EQ(servico->GetNomeContribuinte(QStringLiteral("111.444.777-35")), QStringLiteral("JOSÉ SANTOS"));
    EXPECT_EQ(servico->GetIdContribuinte(QStringLiteral("111.444.777-35")), 3);
}

// The service counts the active rows of whatever list it is given, so the result follows the
// list's own filter and parameters. Each expected number can be worked out from the taxpayers
// added here.
TEST_F(TaxpayerServices, ActiveTaxpayersOfAList)
{
    // Five taxpayers: the fixture's two and one more "02", two "08".
    Contribuinte(3, QStringLiteral("11144477735"), QStringLiteral("ATIVO"));
    Contribuinte(4, QStringLiteral("22255588846"), QStringLiteral("BAIXADO UM"), QStringLiteral("08"));
    // A company with status "08", so that the count for type "J" has one row to leave out.
    Contribuinte(5, QStringLiteral("33366699957"), QStringLiteral("BAIXADO DOIS"), QStringLiteral("08"), QStringLiteral("J"));
    const auto servico = Contribuintes();

    using Tarvik::TListingSql;
    // Taxpayers 1, 2 and 3; 4 and 5 have status "08".
    EXPECT_EQ(servico->GetQtdContribuintesAtivos(TListingSql::Of(QStringLiteral("select * from tb_contribuinte"))), 3);
    // A table alias, a shorter column list and an ORDER BY inside the list must not disturb the
    // count.
    EXPECT_EQ(servico->GetQtdContribuintesAtivos(
                  TListingSql::Of(QStringLiteral("select c.id_contribuinte, c.nome, c.status from tb_contribuinte c order by c.nome"))),
              3);
    // A filtered list counts with its own bound values.
    const QString filtrada = QStringLiteral("select id_contribuinte, nome, status from tb_contribuinte where tipo = :tipo");
    // Type "F" gives taxpayers 1 and 3, type "J" only taxpayer 2, which together make the 3 of the
    // whole table.
    EXPECT_EQ(servico->GetQtdContribuintesAtivos(TListingSql::Of(filtrada, {{QStringLiteral("tipo"), QStringLiteral("F")}})), 2);
    EXPECT_EQ(servico->GetQtdContribuintesAtivos(TListingSql::Of(filtrada, {{QStringLiteral("tipo"), QStringLiteral("J")}})), 1);
    // A grid filter whose value holds a quote and a ";" counts just the row that has it.
    Contribuinte(6, QStringLiteral("44477700068"), QStringLiteral("D'ÁVILA; IRMÃOS"));
    TListingSql porNome = TListingSql::Of(filtrada, {{QStringLiteral("tipo"), QStringLiteral("F")}});
    // The grid's condition is added beside the list's own WHERE, and its value is bound as GF_1
    // along with tipo. Both must hold: of the three active "F" rows, just taxpayer 6 has this
    // name.
    porNome.Where = QStringLiteral("(nome = :GF_1)");
    porNome.Params.append({QStringLiteral("GF_1"), QStringLiteral("D'ÁVILA; IRMÃOS")});
    EXPECT_EQ(servico->GetQtdContribuintesAtivos(porNome), 1);
    // The same condition with part of the name finds none, so the filter compares the whole value.
    porNome.Params.last().second = QStringLiteral("D'ÁVILA");
    EXPECT_EQ(servico->GetQtdContribuintesAtivos(porNome), 0);

    // A list that selects just the id throws. The lists counted above all bring the status column,
    // and a list handed to this method needs it.
    EXPECT_ANY_THROW(servico->GetQtdContribuintesAtivos(TListingSql::Of(QStringLiteral("select id_contribuinte from tb_contribuinte"))));
}

// Two taxpayers get identical lists and one is deleted, so a delete that misses its filter shows
// up in the neighbour's counts.
TEST_F(TaxpayerServices, DeletingATaxpayerRemovesItsLists)
{
    Contribuinte(3, QStringLiteral("11144477735"), QStringLiteral("JOSÉ SANTOS"));
    Listas(3);
    Contribuinte(4, QStringLiteral("22255588846"), QStringLiteral("VIZINHO"));
    Listas(4);
    // Checked beforehand, as zero rows after the delete would prove nothing if the lists had never
    // been written.
    ASSERT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_CNAE"), 3), 2);
    ASSERT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_REPRESENTANTE"), 3), 1);
    ASSERT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_SITUACAO"), 3), 3);

    Contribuintes()->DeletarContribuinte(3);

    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE"), 3, QStringLiteral("ID_CONTRIBUINTE")), 0);
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_CNAE"), 3), 0);
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_REPRESENTANTE"), 3), 0);
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_SITUACAO"), 3), 0);
    // The other taxpayer keeps everything.
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_CNAE"), 4), 2);
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_REPRESENTANTE"), 4), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_SITUACAO"), 4), 3);

    // An id no taxpayer has removes nothing.
    EXPECT_NO_THROW(Contribuintes()->DeletarContribuinte(999));
    // The fixture's two and taxpayer 4.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE")).toInt(), 3);
}

// The removal is all or nothing. A certificate's foreign key stops the delete of the taxpayer, and
// the lists must then still be there.
TEST_F(TaxpayerServices, ATaxpayerACertificateRefersToIsNotRemoved)
{
    Contribuinte(3, QStringLiteral("11144477735"), QStringLiteral("JOSÉ SANTOS"));
    Listas(3);
    // The last value, 3, ties the certificate to the taxpayer about to be deleted.
    Executar(QStringLiteral("INSERT INTO TB_CERTIDAO_NEGATIVA (ID_CERTIDAO, NUMERO_CERTIDAO, RESULTADO, CODIGO_AUTENTICIDADE, "
                            "DATA_HORA_EMISSAO, USUARIO, VERSAO_RELATORIO, ID_CONTRIBUINTE) VALUES (1, 1, 'N', "
                            "'0123456789abcdef0123456789abcdef', TIMESTAMP '2024-05-02 10:00:00', 'admin', 2, 3)"));

    const auto servico = Contribuintes();
    try {
        servico->DeletarContribuinte(3);
        // Reached only if no exception came; without it the test would pass the try block in
        // silence.
        ADD_FAILURE() << "the delete went through";
    } catch (const std::exception &e) {
        // The constraint's name in the message shows that the certificate caused the refusal and
        // not some other error.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("TB_CERTIDAO_NEGATIVA_FK1"), Qt::CaseInsensitive))
            << e.what();
    }
    // The service must end its own transaction when the delete fails; one left open would carry
    // over into the next work on this connection.
    EXPECT_FALSE(SqlConnection().InTransaction());
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE"), 3, QStringLiteral("ID_CONTRIBUINTE")), 1);
    // The same 2, 1 and 3 rows that Listas wrote: nothing was removed halfway.
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_CNAE"), 3), 2);
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_REPRESENTANTE"), 3), 1);
    EXPECT_EQ(Contar(QStringLiteral("TB_CONTRIBUINTE_SITUACAO"), 3), 3);
}

// ---- Registration ----

namespace {
// Gives the container an application controller of the desktop type, with no behaviour of its own.
class TDesktopController : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};
} // namespace

// Asks for the services by interface, as the application does, and makes one real read with each.
// That shows the registrations fit together down to the connection.
TEST_F(TaxpayerServices, TheServicesAreResolvedThroughTheContainer)
{
    // Called for its effect; the mapping it returns is not used here.
    DesktopMapping();
    if (!GlobalContainer().HasRegistration<IApplicationController>())
        GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TDesktopController>(); },
                                                                  TLifetime::Singleton);
    const IDBConnectionPtr conexao = Connection();
    // Transient runs the factory at each request, but the lambda returns the one connection it
    // captured, so all the services work on this test's database.
    GlobalContainer().RegisterFactory<IDBConnection>([conexao] { return conexao; }, TLifetime::Transient);
    RegisterTaxpayerClasses();
    RegisterDataAccessClasses();

    EXPECT_EQ(GlobalContainer().Resolve<ICidadeService>()->GetCidadeByIbge(QStringLiteral("2927408"))->IdCidade, 1);
    // The bare CPF of the fixture's taxpayer 1.
    EXPECT_EQ(GlobalContainer().Resolve<IContribuinteService>()->GetIdContribuinte(QStringLiteral("52998224725")), 1);
    EXPECT_EQ(GlobalContainer().Resolve<IParametroService>()->getParametroFromDB()->Cnpj, QStringLiteral("13927801000149"));
}
