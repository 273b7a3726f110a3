/*
 * Runs the general database functions against a private copy of the database, so rows inserted and
 * constraints dropped by one test do not reach the next. The functions take no connection
 * argument: they ask a shared provider, which the fixture installs before each test and removes
 * after it. Tests that need rows write them through the same adapter with Exec and then check what
 * the functions make of them.
 */
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"

#include "Entidades.Klv.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "UFuncoes.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvik;

// The general functions over a copy of the desktop database, on the test's connection.
class FuncoesBancoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesktopMapping();
        const QString path = FDir.filePath(QStringLiteral("klv.fdb"));
        CopyDesktopDatabase(path);
        FConnection.SetParam(QStringLiteral("DriverID"), Tarvik::DriverIdFirebird);
        FConnection.SetParam(QStringLiteral("Database"), path);
        FConnection.SetParam(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
        FConnection.SetParam(QStringLiteral("Port"), QStringLiteral("0"));
        FAdapter = std::make_shared<TFireDacConnectionAdapter>(&FConnection);
        // The lambda holds its own shared pointer, so the adapter lives at least as long as the
        // provider is installed.
        TFuncoes::SetConnectionProvider([adapter = FAdapter] { return adapter; });
    }
    void TearDown() override
    {
        // The provider is shared by the whole process. It goes before the connection closes, so
        // that nothing run later reaches this test's database through it.
        TFuncoes::SetConnectionProvider(nullptr);
        FConnection.Close();
    }
    // Runs one statement. The text goes in before the values, whose keys are the parameter names
    // without the colon, such as ID for :ID.
    void Exec(const QString &sql, const QVariantMap &params = {})
    {
        IQueryPtr query = TFireDacQuery::New(FAdapter);
        query->SQL() << sql;
        for (auto it = params.begin(); it != params.end(); ++it)
            query->setParamValue(it.key(), it.value());
        query->ExecSQL();
    }

    // Members are destroyed in reverse order: the adapter, built on a pointer to FConnection, goes
    // before the connection, and the folder with the database file goes last.
    QTemporaryDir FDir;
    TSqlConnection FConnection;
    IDBConnectionPtr FAdapter;
};

TEST_F(FuncoesBancoTest, ServerClockPathAndVersion)
{
    // Five seconds of slack on each side absorb small differences between the time the function
    // returns and the test's own clock.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    const QDateTime now = TFuncoes::getDataHoraCliente();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTime().addSecs(5));
    EXPECT_EQ(TFuncoes::getDataCliente(), now.date());
    // The fixture gives port 0 and no server name, so the path starts with an empty server, a
    // slash and the port.
    EXPECT_EQ(TFuncoes::getPathBanco(), QStringLiteral("/0:") + FDir.filePath(QStringLiteral("klv.fdb")));
    EXPECT_TRUE(TFuncoes::getVersaoBanco().startsWith(QStringLiteral("Firebird 3")));
}

TEST_F(FuncoesBancoTest, LastInvoiceCodeOfADay)
{
    // A day without invoices gives 0, not an error.
    EXPECT_EQ(TFuncoes::getUltimoCodigoData(QDate(2024, 3, 5)), 0);
    // The function reads only the automatic code: the invoice's links to other tables go.
    IQueryPtr keys = TFireDacQuery::New(FAdapter);
    // The constraint names are read from Firebird's system table, so the test need not know them.
    // TRIM takes off the padding of the fixed-length name column.
    keys->SQL() << QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                  "RDB$RELATION_NAME = 'TB_NOTA_FISCAL' AND RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'");
    keys->Open();
    QStringList names;
    for (TDataSet &rows = keys->getDataset(); !rows.Eof(); rows.Next())
        names << keys->Fields()[0].AsString();
    // The names are already copied, so the query is released here and no open cursor is left on
    // the catalogue while the table is altered.
    keys.reset();
    for (const QString &name : names)
        Exec(QStringLiteral("ALTER TABLE TB_NOTA_FISCAL DROP CONSTRAINT ") + name);
    // A code is the day as yymmdd followed by a three-digit number: 240305017 is number 17 of 5
    // March 2024. The code 240306000 would win for that day if the search had no upper bound.
    const QVariantList codes{240304999, 240305001, 240305017, 240306000};
    int id = 0;
    // The zeros in the three link columns need no matching rows now that the foreign keys are
    // gone.
    for (const QVariant &code : codes)
        Exec(QStringLiteral("INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, "
                            "DATA_VENCIMENTO, QTD_EMITIDA, TIPO_RECIBO, STATUS, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO) "
                            "VALUES (:ID, :C, '001', CURRENT_DATE, CURRENT_DATE, 0, 'N', 'L', 0, 0, 0)"),
             {{"ID", ++id}, {"C", code}});
    EXPECT_EQ(TFuncoes::getUltimoCodigoData(QDate(2024, 3, 5)), 240305017);
    EXPECT_EQ(TFuncoes::getUltimoCodigoDia(240304), 240304999);
    // Without a lower bound this empty day would get 240306000 from the day before.
    EXPECT_EQ(TFuncoes::getUltimoCodigoDia(240307), 0);
}

TEST_F(FuncoesBancoTest, SelicAccumulatedBetweenTheMonths)
{
    // The result is 1 plus the rates of the months strictly between due month and payment month.
    // December and April, both 0.89, are there to be left out: the last case gives 3.60, and
    // counting either of them would give 4.49.
    const struct {
        int ano, mes;
        double valor;
    } rates[] = {{2024, 1, 0.97}, {2024, 2, 0.80}, {2024, 3, 0.83}, {2024, 4, 0.89}, {2023, 12, 0.89}};
    int id = 0;
    for (const auto &r : rates)
        Exec(QStringLiteral("INSERT INTO TC_SELIC (ID, ANO, MES, VALOR) VALUES (:ID, :A, :M, :V)"),
             {{"ID", ++id}, {"A", r.ano}, {"M", r.mes}, {"V", r.valor}});
    // Paid the month after the due month: no month in between.
    EXPECT_DOUBLE_EQ(TFuncoesSelic::selic_acumulada(QDate(2024, 1, 31), QDate(2024, 2, 1)), 1.0);
    // Paid within the due month, the result is the bare 1.0 too.
    EXPECT_DOUBLE_EQ(TFuncoesSelic::selic_acumulada(QDate(2024, 1, 10), QDate(2024, 1, 25)), 1.0);
    // Due in December, paid in April: January to March.
    EXPECT_NEAR(TFuncoesSelic::selic_acumulada(QDate(2023, 12, 20), QDate(2024, 4, 2)), 1 + 0.97 + 0.80 + 0.83, 1e-9);
}

TEST_F(FuncoesBancoTest, InternalTableHintAndCodes)
{
    Exec(QStringLiteral("INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (1, '2211001', 'Teresina', 'PI')"));
    Exec(QStringLiteral("INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (2, '22.1', 'Parnaíba', 'PI')"));
    const QStringList fields{QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO")};
    // Fields are joined by a hyphen and rows by a carriage return.
    EXPECT_EQ(TFuncoes::HintTabelaInterna(QStringLiteral("TC_CIDADE"), fields), QStringLiteral("2211001-Teresina\r22.1-Parnaíba"));
    EXPECT_EQ(TFuncoes::ExpressaoRegularTabelaInterna(QStringLiteral("TC_CIDADE"), QStringLiteral("CODIGO")),
              QStringLiteral("(2211001|22\\.1)"));
    // With no rows to offer, the result is an empty text and not a pair of empty brackets.
    EXPECT_EQ(TFuncoes::ExpressaoRegularTabelaInterna(QStringLiteral("TB_BAIRRO"), QStringLiteral("DESCRICAO")), QString());
    // A table or field name cannot be a query parameter and has to stand in the statement's text,
    // so anything beyond a plain name must be refused. One pair spoils the table, the other the
    // field, and both functions get each pair.
    for (const auto &[table, field] : {std::pair{"TC_CIDADE; DROP TABLE TC_CIDADE", "CODIGO"},
                                       std::pair{"TC_CIDADE", "CODIGO FROM TC_CIDADE --"}}) {
        EXPECT_THROW(TFuncoes::HintTabelaInterna(QString::fromLatin1(table), {QString::fromLatin1(field)}),
                     ETarvikPersistenceException);
        EXPECT_THROW(TFuncoes::ExpressaoRegularTabelaInterna(QString::fromLatin1(table), QString::fromLatin1(field)),
                     ETarvikPersistenceException);
    }

    QLineEdit edit;
    edit.setToolTip(QStringLiteral("Cidade"));
    // The rows are added to the tool tip already there, and the edit gets a validator that accepts
    // the codes.
    TDigitador::CampoTabelaInterna(&edit, QStringLiteral("TC_CIDADE"), fields);
    EXPECT_EQ(edit.toolTip(), QStringLiteral("Cidade\r2211001-Teresina\r22.1-Parnaíba"));
    int position = 0;
    QString typed = QStringLiteral("22.1");
    EXPECT_EQ(edit.validator()->validate(typed, position), QValidator::Acceptable);
    // This tells whether the dot of 22.1 was escaped: as a wildcard it would match the 0 and
    // accept 2201.
    typed = QStringLiteral("2201");
    EXPECT_NE(edit.validator()->validate(typed, position), QValidator::Acceptable);

    // The second argument is the id of a row to leave out of the search. City 1 holds the code, so
    // it is found when 2 is left out and not when 1 is.
    EXPECT_TRUE(TFuncoesCidade::existe(QStringLiteral("2211001"), 2));
    EXPECT_FALSE(TFuncoesCidade::existe(QStringLiteral("2211001"), 1));
    EXPECT_FALSE(TFuncoesCidade::existe(QStringLiteral("9999999"), 0));
}

TEST_F(FuncoesBancoTest, CnaeHelpersAndTheGenerator)
{
    // The doubled quote is SQL's escape: a single one is stored, and the lookup below must cope
    // with it inside the value.
    Exec(QStringLiteral("INSERT INTO TI_CNAE (CODIGO, SESSAO, DENOMINACAO, VERSAO) VALUES (1, 'C', 'INDÚSTRIAS D''ÁGUA', '2.2')"));
    Exec(QStringLiteral("INSERT INTO TI_CNAE (CODIGO, SESSAO, DIVISAO, GRUPO, CLASSE, SUBCLASSE, DENOMINACAO, VERSAO) "
                        "VALUES (2, 'C', '31', '31.0', '31.01-2', '3101-2/00', 'Fabricação de móveis', '2.2')"));
    const QString empty;
    // Empty levels have to match the null columns of row 1, which has only a section. Asking for
    // division 31 with the same name must therefore fail.
    EXPECT_TRUE(TFuncoesCnae::existeCnae("C", empty, empty, empty, empty, QStringLiteral("INDÚSTRIAS D'ÁGUA"), "2.2"));
    EXPECT_FALSE(TFuncoesCnae::existeCnae("C", "31", empty, empty, empty, QStringLiteral("INDÚSTRIAS D'ÁGUA"), "2.2"));
    EXPECT_TRUE(TFuncoesCnae::existeCnae("C", "31", "31.0", "31.01-2", "3101-2/00", QStringLiteral("Fabricação de móveis"), "2.2"));
    EXPECT_FALSE(TFuncoesCnae::existeCnae("C", "31", "31.0", "31.01-2", "3101-2/00", QStringLiteral("Fabricação de móveis"), "2.3"));
    EXPECT_TRUE(TFuncoesCnae::existeCnaesVersao("2.2"));
    EXPECT_FALSE(TFuncoesCnae::existeCnaesVersao("2.3"));
    EXPECT_EQ(TFuncoesCnae::getDenominacao("3101-2/00"), QStringLiteral("Fabricação de móveis"));
    EXPECT_EQ(TFuncoesCnae::getDenominacao("0000-0/00"), QString());

    Exec(QStringLiteral("CREATE SEQUENCE TI_CNAE_PK"));
    // Without a table name the call sets the generator and returns 0; with one it advances it and
    // returns the new value. After 1 and 2, setting 100 makes the next value 101, where adding 100
    // would have led to 103.
    EXPECT_EQ(TFuncoesCnae::pGenerator("TI_CNAE_PK", QString(), 0), 0);
    const int64_t first = TFuncoesCnae::pGenerator("TI_CNAE_PK", "ti_cnae", 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(TFuncoesCnae::pGenerator("TI_CNAE_PK", "ti_cnae", 1), first + 1);
    EXPECT_EQ(TFuncoesCnae::pGenerator("TI_CNAE_PK", QString(), 100), 0);
    EXPECT_EQ(TFuncoesCnae::pGenerator("TI_CNAE_PK", "ti_cnae", 1), 101);
    EXPECT_THROW(TFuncoesCnae::pGenerator("TI_CNAE_PK; DROP TABLE TI_CNAE", "ti_cnae", 1), ETarvikPersistenceException);
    // The table still answers, so the DROP TABLE inside the refused name was not run.
    EXPECT_TRUE(TFuncoesCnae::existeCnaesVersao("2.2"));
}

TEST_F(FuncoesBancoTest, ServiceTakersAndAgreements)
{
    // Rows go in before those that refer to them by id: the city first, the service taker last.
    Exec(QStringLiteral("INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (1, '2211001', 'Teresina', 'PI')"));
    Exec(QStringLiteral("INSERT INTO TB_LOGRADOURO_TIPO (ID_TIPO_LOGRADOURO, DESCRICAO) VALUES (1, 'Rua')"));
    Exec(QStringLiteral("INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) VALUES (1, 'A', 1, 1)"));
    Exec(QStringLiteral("INSERT INTO TB_BAIRRO (ID_BAIRRO, DESCRICAO, ID_CIDADE) VALUES (1, 'Centro', 1)"));
    Exec(QStringLiteral("INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, ENDERECO_NUMERO, CEP, CPF_CNPJ, ORGAO_PUBLICO, "
                        "ID_LOGRADOURO, ID_BAIRRO) VALUES (7, 'J', 'Câmara', '1', '64000000', '12345678000195', 'S', 1, 1)"));
    // The punctuated document matches the bare digits stored. As with cities, the id given is left
    // out, so taker 7 does not count as its own duplicate.
    EXPECT_TRUE(TFuncoesTomador::ExisteTomador(QStringLiteral("12.345.678/0001-95"), 0));
    EXPECT_FALSE(TFuncoesTomador::ExisteTomador(QStringLiteral("12.345.678/0001-95"), 7));
    EXPECT_TRUE(TFuncoesTomador::ExisteTomador(QStringLiteral("12345678000195"), 8));
    EXPECT_TRUE(TFuncoesTomador::getTomadorOrgaoPublico(7));
    EXPECT_FALSE(TFuncoesTomador::getTomadorOrgaoPublico(8));
    EXPECT_FALSE(TFuncoesTomador::PodeApagarTomador(7));

    Exec(QStringLiteral("INSERT INTO TC_BANCO (ID_BANCO, CODIGO, DESCRICAO) VALUES (1, '001', 'Banco do Brasil')"));
    Exec(QStringLiteral("INSERT INTO TB_CONVENIO (ID_CONVENIO, DATA, ID_BANCO, PIX) VALUES (5, CURRENT_DATE, 1, 'N')"));
    Exec(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, DESCRICAO, VALOR, POSSUI_TETO) VALUES (1, 'ISS', 0, 'N')"));
    Exec(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, DESCRICAO, VALOR, POSSUI_TETO, ID_CONVENIO) VALUES (2, 'Taxa', 0, 'N', 5)"));
    // Revenue 1 has no agreement and revenue 99 does not exist: both give 0.
    EXPECT_EQ(TFuncoesConvenio::id_convenio(1), 0);
    EXPECT_EQ(TFuncoesConvenio::id_convenio(2), 5);
    EXPECT_EQ(TFuncoesConvenio::id_convenio(99), 0);
    TDam dam;
    EXPECT_EQ(TFuncoesConvenio::id_convenio(dam), 0);
    // The search must pass a zero, a revenue without agreement and an unset slot before revenue 2
    // in the fourth slot yields agreement 5.
    dam.Rec1Id = 0;
    dam.Rec2Id = 1;
    dam.Rec4Id = 2;
    EXPECT_EQ(TFuncoesConvenio::id_convenio(dam), 5);
}
