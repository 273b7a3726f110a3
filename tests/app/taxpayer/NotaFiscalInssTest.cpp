// The month's INSS of a provider, read from invoices on a Firebird database with the mapped schema.

#include "TestDatabase.h"
#include "UNotaFiscalInss.h"

#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <gtest/gtest.h>

using namespace Tarvik;

// Works on entities and not on SQL: SetUp saves two providers and a public-body taker through the
// object manager, Nota adds invoices to them, and Total and Codigos ask TNotaFiscalInss for the
// sum and the list.
class NotaFiscalInss : public ::testing::Test {
protected:
    // One database for the suite; each test works in a transaction rolled back at its end.
    static void SetUpTestSuite()
    {
        // The entities are registered before the explorer for "Klv" is built, and the schema
        // creator in turn works from that explorer.
        RegisterKlvEntities();
        Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("Klv")});
        // The schema is made once per build of the test program; each test process copies it.
        static const QString modelo = PreparedDatabase(QStringLiteral("inss-schema"), [](TTestFirebirdDatabase &db) {
            TSchemaCreator(*Explorer).CreateSchema(db.Connection());
            CreateKlvSequences(db.Connection());
        });
        // A plain pointer owned by the suite. It is deleted in TearDownTestSuite, so the database
        // is closed before the program's static objects are destroyed.
        Db = new TTestFirebirdDatabase(modelo);
    }
    static void TearDownTestSuite()
    {
        delete Db;
        Db = nullptr;
        Explorer.reset();
    }

    void SetUp() override
    {
        // Opened before the first Save, so the rows of SetUp are rolled back along with those of
        // the test.
        Db->Connection()->StartTransaction();
        Manager = std::make_unique<TObjectManager>(Db->Connection(), Explorer);

        // The city, street, neighbourhood, status and service are not passed to Save themselves;
        // they are reached through the provider and the taker that refer to them.
        auto cidade = std::make_shared<TCidade>();
        cidade->Codigo = QStringLiteral("2211001");
        cidade->Descricao = QStringLiteral("TERESINA");
        cidade->Uf = QStringLiteral("PI");
        auto tipo = std::make_shared<TLogradouroTipo>();
        tipo->Descricao = QStringLiteral("RUA");
        auto logradouro = std::make_shared<TLogradouro>();
        logradouro->Descricao = QStringLiteral("DAS FLORES");
        logradouro->LogradouroTipo = tipo;
        logradouro->Cidade = cidade;
        auto bairro = std::make_shared<TBairro>();
        bairro->Descricao = QStringLiteral("CENTRO");
        bairro->Cidade = cidade;
        auto situacao = std::make_shared<TSituacaoCadastral>();
        situacao->Codigo = QStringLiteral("02");
        situacao->Descricao = QStringLiteral("ATIVA");
        Servico = std::make_shared<TServico>();
        Servico->Descricao = QStringLiteral("CONSULTORIA");
        Servico->InssCobranca = QStringLiteral("S");
        Servico->TaxaCobranca = QStringLiteral("N");

        // Loops over the addresses of the two members, so the assignment fills the fixture's own
        // fields. Both providers get the same data and differ by key, which makes the key the one
        // thing that can tell their invoices apart.
        for (auto *prestador : {&Prestador, &Outro}) {
            *prestador = std::make_shared<TContribuinte>();
            (*prestador)->Tipo = QStringLiteral("F");
            (*prestador)->Nome = QStringLiteral("PRESTADOR");
            (*prestador)->Status = situacao;
            (*prestador)->Logradouro = logradouro;
            (*prestador)->Bairro = bairro;
            (*prestador)->Servico = Servico;
            Manager->Save(*prestador);
        }
        Tomador = std::make_shared<TTomador>();
        Tomador->Nome = QStringLiteral("PREFEITURA");
        Tomador->OrgaoPublico = QStringLiteral("S");
        Tomador->Logradouro = logradouro;
        Tomador->Bairro = bairro;
        Manager->Save(Tomador);
    }

    void TearDown() override
    {
        // The manager works on this connection, so it goes before the rollback removes the rows
        // behind its entities.
        Manager.reset();
        Db->Connection()->Rollback();
    }

    // Saves one invoice for the taker of SetUp. Value and revenue are independent: comReceitaInss
    // = false leaves InssId empty even when an INSS value is given, and nullopt gives a revenue
    // without a value.
    void Nota(const std::shared_ptr<TContribuinte> &prestador, const QString &status, const QDate &data,
              std::optional<double> inss, bool comReceitaInss = true)
    {
        auto nota = std::make_shared<TNotaFiscal>();
        // Incremented before use, so the first invoice of a test is 101. GoogleTest builds a new
        // fixture object per test, which restarts the count and keeps the numbers in the tests'
        // comments valid.
        nota->CodigoAutomatico = ++FCodigo;
        nota->NotaSerie = QStringLiteral("A1");
        nota->DataLancamento = data;
        nota->DataVencimento = data;
        nota->TipoRecibo = QStringLiteral("L");
        nota->Status = status;
        nota->InssValor = inss;
        if (comReceitaInss)
            nota->InssId = 20;
        nota->Prestador = prestador;
        nota->Tomador = Tomador;
        nota->Servico = Servico;
        Manager->Save(nota);
    }

    double Total(int32_t ano, int32_t mes, const std::shared_ptr<TContribuinte> &prestador = nullptr)
    {
        // Without a provider argument the question is about Prestador, whose key exists only after
        // SetUp has saved it.
        return TNotaFiscalInss::GetTotalContribuicaoInss(*Manager, (prestador ? prestador : Prestador)->IdContribuinte,
                                                         ano, mes);
    }
    // Codes of Prestador's invoices in the order in which the query returned them; nothing is
    // sorted here, so the comparisons check that order too.
    QStringList Codigos(int32_t ano, int32_t mes)
    {
        QStringList codigos;
        for (const auto &nota : TNotaFiscalInss::GetNotasComInss(*Manager, Prestador->IdContribuinte, ano, mes))
            codigos << QString::number(nota->CodigoAutomatico);
        return codigos;
    }

    static inline std::shared_ptr<TMappingExplorer> Explorer;
    static inline TTestFirebirdDatabase *Db = nullptr;
    std::unique_ptr<TObjectManager> Manager;
    std::shared_ptr<TServico> Servico;
    std::shared_ptr<TContribuinte> Prestador;
    std::shared_ptr<TContribuinte> Outro;
    std::shared_ptr<TTomador> Tomador;
    int32_t FCodigo = 100;
};

TEST_F(NotaFiscalInss, NoEmittedInvoiceWithInssGivesZero)
{
    // Asked before any invoice exists: an empty month must give zero and an empty list.
    EXPECT_EQ(Total(2024, 3), 0.0);
    EXPECT_TRUE(Codigos(2024, 3).isEmpty());

    // Each of these four fails one condition and meets the others, so a dropped condition would
    // show up as 100 or more in the total.
    Nota(Prestador, QStringLiteral("L"), QDate(2024, 3, 10), 100.0);        // 101 launched
    Nota(Prestador, QStringLiteral("C"), QDate(2024, 3, 11), 100.0);        // 102 cancelled
    Nota(Prestador, QStringLiteral("E"), QDate(2024, 3, 12), 100.0, false); // 103 no INSS revenue
    Nota(Outro, QStringLiteral("E"), QDate(2024, 3, 13), 100.0);            // 104 another provider
    EXPECT_EQ(Total(2024, 3), 0.0);
    EXPECT_TRUE(Codigos(2024, 3).isEmpty());
    // Invoice 104 does count for its own provider, so the zero above comes from the provider
    // filter and not from the invoice.
    EXPECT_EQ(Total(2024, 3, Outro), 100.0);
}

TEST_F(NotaFiscalInss, CountsTheEmittedInvoicesOfTheWholeMonth)
{
    Nota(Prestador, QStringLiteral("E"), QDate(2024, 2, 29), 0.10);  // 101 last day of the month before
    Nota(Prestador, QStringLiteral("E"), QDate(2024, 3, 1), 0.10);   // 102 first day
    Nota(Prestador, QStringLiteral("E"), QDate(2024, 3, 15), 0.20);  // 103
    Nota(Prestador, QStringLiteral("E"), QDate(2024, 3, 31), 849.7); // 104 last day
    Nota(Prestador, QStringLiteral("E"), QDate(2024, 4, 1), 5.0);    // 105 first day of the next month
    Nota(Prestador, QStringLiteral("E"), QDate(2024, 3, 20), std::nullopt); // 106 INSS revenue, no value
    Nota(Prestador, QStringLiteral("L"), QDate(2024, 3, 20), 7.0);   // 107 launched

    // EXPECT_EQ compares doubles exactly, so the sum has to come out as 850.0 itself. Invoice 106
    // adds nothing.
    EXPECT_EQ(Total(2024, 3), 850.0); // 0.1 + 0.2 + 849.7 to the cent
    // 106 is listed although it has no value. It also stands after 104 in spite of its earlier
    // date (the 20th against the 31st), so the list doesn't follow the dates.
    EXPECT_EQ(Codigos(2024, 3), QStringList({"102", "103", "104", "106"}));
    // 2024 is a leap year, so the 29th is February's last day and has to be inside that month.
    EXPECT_EQ(Total(2024, 2), 0.1);
    EXPECT_EQ(Codigos(2024, 4), QStringList({"105"}));
    // A month outside 1 to 12 gives zero or an empty list and throws nothing.
    EXPECT_EQ(Total(2024, 13), 0.0); // no such month
    EXPECT_TRUE(Codigos(2024, 0).isEmpty());
}
