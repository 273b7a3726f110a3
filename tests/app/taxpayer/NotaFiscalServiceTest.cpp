// The invoice service's queries and the invoice numbering on copies of the shared fixture: codes
// of modes "A" and "D" by block, the proposal and the typed-code check of mode "N" with its boxes
// and question scripted, the refusals of a full block, an undefined mode and a code beyond 32 bits,
// a code taken by another workstation before the commit, the status counts of a filtered list,
// the taker of an invoice and the removal of its service lines.

#include "KlvFixture.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"

#include "DataService.NotaFiscal.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "UNumeracaoNotaFiscal.Tela.h"
#include "UNumeracaoNotaFiscal.h"
#include "uTaxpayerRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.UI.Interaction.Script.h"

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Controller with empty start and end that reports a desktop application. It is registered in
// SetUp when no other is there, for code that resolves IApplicationController.
class TNumeracaoServicoControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// Fixture for the numbering and for the service's queries. Modo sets the numbering mode, Nota
// commits invoices by plain SQL, and SalvarNova saves one through the DAO with a computed code.
// The tests rely on the fixture's own invoice 1, of provider 2 and taker 1.
class NotaFiscalNumeracao : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        // Registered once per process: the container is global, so later tests find the controller
        // of the first.
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>(
                [] { return std::make_shared<TNumeracaoServicoControlador>(); }, TLifetime::Singleton);
        auto main = Connection();
        // The lambda holds the connection by value, so TearDown has to clear the provider to let
        // go of that copy before the base ends.
        TFuncoes::SetConnectionProvider([main] { return main; });
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        Ui = std::make_unique<TScriptedUserInteraction>();
        // The service made by Servico() wraps this same DAO, so the numbering looks for the next
        // code inside the transaction that SalvarNovaNota opens on it.
        Dao = std::make_shared<TGenericDAO<TNotaFiscal>>(true, Connection(), DesktopMapping());
        // The fixture's invoice (code 1 of 02/04/2024) stays: every date here is later.
    }
    void TearDown() override
    {
        Ui.reset();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Runs one statement with bound parameters in its own transaction. If the statement throws,
    // Commit isn't reached and the transaction stays open for the caller to roll back.
    void Executar(const QString &sql, const QVariantMap &params = {})
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << sql;
        for (auto it = params.begin(); it != params.end(); ++it)
            query->setParamValue(it.key(), it.value());
        Connection()->StartTransaction();
        query->ExecSQL();
        Connection()->Commit();
    }
    // Sets the numbering mode in the parameters. A null value leaves it undefined, and a letter
    // missing from TI_NOTA_NUMERACAO gets a row there first, so "X" becomes a mode that the table
    // knows and the numbering doesn't.
    void Modo(const QVariant &letra)
    {
        if (!letra.isNull() && !Value(QStringLiteral("SELECT COUNT(*) FROM TI_NOTA_NUMERACAO WHERE COD_NUMERACAO = '%1'")
                                          .arg(letra.toString()))
                                    .toInt())
            Executar(QStringLiteral("INSERT INTO TI_NOTA_NUMERACAO (COD_NUMERACAO, DESCRICAO) VALUES (:c, 'OUTRO')"),
                     {{"c", letra}});
        Executar(QStringLiteral("UPDATE TB_PARAMETROS SET COD_NOTA_NUMERACAO = :modo"), {{"modo", letra}});
    }
    // An invoice of provider 2 (the bakery) to taker 1, committed.
    void Nota(int32_t codigo, const QDate &data, const QString &status = QStringLiteral("L"), int32_t prestador = 2)
    {
        // The first invoice inserted by a test has key 101, the second 102, and so on. Several
        // tests use those keys directly.
        const int id = ++FUltimoId;
        // The single :data parameter fills both the issue date and the due date.
        Executar(QStringLiteral("INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, "
                                "DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, STATUS) "
                                "VALUES (:id, :codigo, '001', :data, :data, :prestador, 1, 1, 0, 'B', :status)"),
                 {{"id", id}, {"codigo", codigo}, {"data", data}, {"prestador", prestador}, {"status", status}});
    }
    // The save of a new invoice as the registry form runs it: one transaction, the code computed
    // inside it, rolled back on any error. AAntesDeGravar runs between the code and the insert.
    std::shared_ptr<TNotaFiscal> SalvarNova(TNumeracaoNotaFiscal &numeracao, const QDate &data,
                                            const std::function<void(int32_t)> &AAntesDeGravar = nullptr,
                                            std::shared_ptr<TNotaFiscal> nota = nullptr)
    {
        // A given invoice is saved as it stands and the data argument is ignored, which is why the
        // callers that pass one send an empty date.
        if (nota) {
            SalvarNovaNota(numeracao, nota, AAntesDeGravar);
            return nota;
        }
        nota = std::make_shared<TNotaFiscal>();
        nota->NotaSerie = QStringLiteral("001");
        nota->DataLancamento = data;
        nota->DataVencimento = data.addDays(10);
        nota->TipoRecibo = QStringLiteral("B");
        nota->Status = QStringLiteral("L");
        // The associations are set by key alone, with no need to load the three entities: provider
        // 2, taker 1, service 1.
        nota->Prestador.SetKey(2);
        nota->Tomador.SetKey(1);
        nota->Servico.SetKey(1);
        SalvarNovaNota(numeracao, nota, AAntesDeGravar);
        return nota;
    }
    void SalvarNovaNota(TNumeracaoNotaFiscal &numeracao, const std::shared_ptr<TNotaFiscal> &nota,
                        const std::function<void(int32_t)> &AAntesDeGravar)
    {
        // The qualified name is needed, since this helper has the same name as the static method.
        // That method runs the lambda and turns a duplicate code into a refusal; other SQL errors
        // leave it as they came.
        TNumeracaoNotaFiscal::SalvarNovaNota([&] {
            // Starts before the code is computed, so the search for the code and the insert belong
            // to one transaction.
            Dao->StartTransaction();
            try {
                nota->CodigoAutomatico = numeracao.CodigoNovaNota(nota->DataLancamento);
                // The moment between choosing the code and writing it. A test uses it to let
                // another connection take that same code.
                if (AAntesDeGravar)
                    AAntesDeGravar(nota->CodigoAutomatico);
                // An invoice that the manager already holds is not handed to Save again; Flush
                // writes it. This allows for the second attempt with an invoice whose first save
                // was refused.
                if (!Dao->Manager().IsAttached(*nota))
                    Dao->Save(nota);
                // Both calls stand inside the try, so an error raised while writing or while
                // committing still reaches the rollback.
                Dao->Flush();
                Dao->Commit();
            } catch (...) {
                // The rollback comes first, so that the connection is free for a new attempt. The
                // bare throw then passes on the original exception with its type, which the caller
                // needs to recognise a duplicate code.
                Dao->Rollback();
                throw;
            }
        });
    }
    std::shared_ptr<TNotaFiscalService> Servico() { return std::make_shared<TNotaFiscalService>(Dao); }
    // Runs the action and returns the text of its refusal, or an empty string if it wasn't
    // refused, so comparing with an empty text checks acceptance. Exceptions other than ERecusa
    // pass through and fail the test.
    QString MensagemDaRecusa(const std::function<void()> &AAcao)
    {
        try {
            AAcao();
        } catch (const ERecusa &e) {
            EXPECT_EQ(e.Tipo(), TTipoMensagem::Informacao);
            return e.Message();
        }
        return {};
    }

    // A natural person of the fixture's street: provider 3.
    void Contribuinte3()
    {
        Executar(QStringLiteral("INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, ID_LOGRADOURO, "
                                "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_SERVICO, STATUS, REGIME_TRIBUTACAO, SIMPLES_NACIONAL) "
                                "VALUES (3, 'F', '11144477735', 'JOSE DOS SANTOS', 1, '10', 1, '40020000', 1, '02', 7, 'N')"));
    }

    std::shared_ptr<TGenericDAO<TNotaFiscal>> Dao;
    std::unique_ptr<TScriptedUserInteraction> Ui;
    int FUltimoId = 100;
};

} // namespace

TEST_F(NotaFiscalNumeracao, ModeANumbersByDaysSinceTheFirstOf2008)
{
    // In this mode a code is the day's block times 1000 plus a sequence that starts at 1.
    Modo(QStringLiteral("A"));
    TNumeracaoNotaFiscal numeracao(Servico());
    EXPECT_EQ(numeracao.Modo(), TModoNumeracao::PorDia);
    EXPECT_FALSE(numeracao.CodigoDigitado());
    // The block counts the days since 2008-01-01, so January 2nd is block 1 and its first code is
    // 1 * 1000 + 1 = 1001.
    EXPECT_EQ(TNumeracaoNotaFiscal::BlocoDia(QDate(2008, 1, 2)), 1);
    EXPECT_EQ(TNumeracaoNotaFiscal::BlocoDia(QDate(2025, 3, 28)), 6296);

    EXPECT_EQ(SalvarNova(numeracao, QDate(2008, 1, 2))->CodigoAutomatico, 1001);
    // 6296 * 1000 + 1; the second save of the same day finds that code taken and gets 6296002.
    EXPECT_EQ(SalvarNova(numeracao, QDate(2025, 3, 28))->CodigoAutomatico, 6296001);
    EXPECT_EQ(SalvarNova(numeracao, QDate(2025, 3, 28))->CodigoAutomatico, 6296002);
    // The issue date decides, not the day of the save: the day before has its own block.
    EXPECT_EQ(SalvarNova(numeracao, QDate(2025, 3, 27))->CodigoAutomatico, 6295001);
    // Read back from the table: the four codes were committed and not merely set on the objects.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL WHERE CODIGO_AUTOMATICO IN (1001, 6296001, "
                                   "6296002, 6295001)"))
                  .toInt(),
              4);
}

TEST_F(NotaFiscalNumeracao, ModeDNumbersByTheIssueDateAsYymmdd)
{
    Modo(QStringLiteral("D"));
    TNumeracaoNotaFiscal numeracao(Servico());
    EXPECT_EQ(numeracao.Modo(), TModoNumeracao::PorData);
    // Year 25, month 03 and day 28 side by side give 250328. Three more digits hold the sequence,
    // so the first code of the day is 250328001.
    EXPECT_EQ(TNumeracaoNotaFiscal::BlocoData(QDate(2025, 3, 28)), 250328);
    EXPECT_EQ(SalvarNova(numeracao, QDate(2025, 3, 28))->CodigoAutomatico, 250328001);
    EXPECT_EQ(SalvarNova(numeracao, QDate(2025, 3, 28))->CodigoAutomatico, 250328002);
    // Another date opens another block, 250401, and its sequence starts again at 1.
    EXPECT_EQ(SalvarNova(numeracao, QDate(2025, 4, 1))->CodigoAutomatico, 250401001);
}

TEST_F(NotaFiscalNumeracao, AFullBlockIsRefusedWithoutSavingAndTheNextDayContinuesFromItsOverflow)
{
    Modo(QStringLiteral("A"));
    TNumeracaoNotaFiscal numeracao(Servico());
    // 999 invoices of day 6296 and the 1000th, which took the first code of the next block.
    Nota(6296999, QDate(2025, 3, 28));
    // The highest code of the day is 6296999, so the next is 6297000 = 6296 * 1000 + 1000. It is
    // the last one the day accepts, although by its digits it already stands in the following
    // block.
    EXPECT_EQ(SalvarNova(numeracao, QDate(2025, 3, 28))->CodigoAutomatico, 6297000);
    const int antes = Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt();
    // 6297000 is now taken, and going further would enter the codes of March 29th, so the save is
    // refused.
    EXPECT_EQ(MensagemDaRecusa([&] { SalvarNova(numeracao, QDate(2025, 3, 28)); }),
              QStringLiteral("Não há mais números disponíveis para notas fiscais nessa data de emissão!"));
    // The refusal comes from inside the transaction, whose rollback must leave the number of
    // invoices as it was.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt(), antes);
    // Block 6297 begins its own sequence at 1, so the overflow code 6297000 doesn't clash with it.
    EXPECT_EQ(SalvarNova(numeracao, QDate(2025, 3, 29))->CodigoAutomatico, 6297001);
}

TEST_F(NotaFiscalNumeracao, AnUndefinedModeRefusesTheSaveAndTypesNoCode)
{
    // Two ways of having no usable mode: none in the parameters, and a letter that exists in the
    // table but has no numbering rule.
    for (const QVariant &modo : {QVariant(), QVariant(QStringLiteral("X"))}) {
        SCOPED_TRACE(modo.toString().toStdString());
        Modo(modo);
        TNumeracaoNotaFiscal numeracao(Servico());
        // ModoAtual() reports the missing mode as an empty optional and CodigoDigitado() as false.
        // The refusal is raised when a code is asked for, here by the save.
        EXPECT_FALSE(numeracao.ModoAtual().has_value());
        EXPECT_FALSE(numeracao.CodigoDigitado());
        EXPECT_EQ(MensagemDaRecusa([&] { SalvarNova(numeracao, QDate(2025, 3, 28)); }),
                  QStringLiteral("Modo de numeração das notas fiscais não definido nos parâmetros!"));
    }
    // No parameters row at all.
    TNumeracaoNotaFiscal semParametros(Servico(), [] { return std::shared_ptr<TParametro>(); });
    // The second constructor argument supplies the parameters, so this case needs no change in the
    // database. Modo() refuses where ModoAtual() would return empty.
    EXPECT_EQ(MensagemDaRecusa([&] { semParametros.Modo(); }), TNumeracaoNotaFiscal::ModoNaoDefinidoMsg);
}

TEST_F(NotaFiscalNumeracao, TheModeIsReadAtTheMomentOfUse)
{
    Modo(QStringLiteral("A"));
    // Created before the mode changes and used on both sides of the change, so a mode remembered
    // from the first call would make the test fail.
    TNumeracaoNotaFiscal numeracao; // the container's service and parameters
    EXPECT_FALSE(numeracao.CodigoDigitado());
    Modo(QStringLiteral("N"));
    EXPECT_TRUE(numeracao.CodigoDigitado());
    // In mode "N" the code is the number in the typed text; the date plays no part in the result.
    EXPECT_EQ(numeracao.CodigoNovaNota(QDate(2025, 3, 28), QStringLiteral("4711")), 4711);
}

TEST_F(NotaFiscalNumeracao, ModeNProposesTheFirstFreeNumberOfTheDateOrAfterEarlierDates)
{
    Modo(QStringLiteral("N"));
    TNumeracaoNotaFiscal numeracao(Servico());
    EXPECT_EQ(numeracao.Modo(), TModoNumeracao::Digitada);
    EXPECT_TRUE(numeracao.CodigoDigitado());
    Nota(230, QDate(2025, 2, 10));
    // March 1st has no invoice, so the proposal follows the highest code of the earlier dates: 230
    // + 1.
    EXPECT_EQ(numeracao.Proposta(QDate(2025, 3, 1)), 231);
    for (int codigo : {100, 101, 105})
        Nota(codigo, QDate(2025, 3, 5));
    // The date already has 100, 101 and 105, so the proposal is the first gap after its lowest
    // code, 102, and not 106.
    EXPECT_EQ(numeracao.Proposta(QDate(2025, 3, 5)), 102);
    // A date before every invoice starts from 0.
    EXPECT_EQ(numeracao.Proposta(QDate(2020, 1, 1)), 2); // 1 is the fixture's
}

TEST_F(NotaFiscalNumeracao, ATypedCodeIsRefusedOrAskedAboutInItsOrder)
{
    Modo(QStringLiteral("N"));
    // With 150 on an earlier day and 300 on a later one, the codes in order for March 10th are 151
    // to 299. The cases below lie on both sides of that range, inside it and at the limits of the
    // type.
    Nota(150, QDate(2025, 3, 1));
    Nota(300, QDate(2025, 3, 20));
    TNumeracaoNotaFiscal numeracao(Servico());
    const QDate hoje(2025, 3, 10);
    const QString pergunta = QStringLiteral("Código da nota fora de ordem: \n%1\nDeseja continuar utilizando essa numeração?");
    const QString menor = QStringLiteral("Existe nota fiscal com data de emissão inferior a atual com código maior.");
    const QString maior = QStringLiteral("Existe nota fiscal com data de emissão superior a atual com código menor.");
    // One row per typed text, run twice: first against the rule and then through the screen check.
    // An empty Resposta means that no question may appear, and an empty Mensagem that the code
    // isn't refused outright.
    const struct {
        const char *Codigo;
        std::optional<bool> Resposta; // the question asked and its answer
        QString Mensagem;             // the box shown
        QString Pergunta;
        bool Aceito;
    } casos[] = {
        {"", {}, QStringLiteral("O código da nota deve ser preenchido!"), {}, false},
        {"   ", {}, QStringLiteral("O código da nota deve ser preenchido!"), {}, false},
        {"2147483648", {}, QStringLiteral("O código da nota é maior que o permitido!"), {}, false},
        {"99999999999", {}, QStringLiteral("O código da nota é maior que o permitido!"), {}, false},
        {"150", {}, QStringLiteral("O código da nota já existe!"), {}, false},
        // An earlier date holds 150: out of order; the answer decides.
        {"101", false, {}, pergunta.arg(menor), false},
        {"101", true, {}, pergunta.arg(menor), true},
        // A later date holds 300.
        {"301", true, {}, pergunta.arg(maior), true},
        {"301", false, {}, pergunta.arg(maior), false},
        {"200", {}, {}, {}, true},
        {"2147483647", false, {}, pergunta.arg(maior), false},
    };
    for (const auto &caso : casos) {
        // Names the typed code in a failure, as the rows share the same assertions.
        SCOPED_TRACE(caso.Codigo);
        // The rule without a screen: the refusal, or why the code is out of order.
        const QString codigo = QString::fromLatin1(caso.Codigo);
        // The refusals come in a fixed order: empty, too large, already used. The order of the
        // dates is looked at only for a code that passes all three.
        EXPECT_EQ(MensagemDaRecusa([&] { numeracao.VerificarCodigo(codigo); }), caso.Mensagem);
        if (caso.Mensagem.isEmpty()) {
            // VerificarCodigo returns the number it read, which goes on to the date comparison.
            // For 101 the reason is the earlier invoice 150, for 301 the later invoice 300, and
            // for 200 there is none.
            const std::optional<QString> motivo = numeracao.MotivoForaDeOrdem(numeracao.VerificarCodigo(codigo), hoje);
            EXPECT_EQ(motivo ? pergunta.arg(*motivo) : QString(), caso.Pergunta);
        }
        // The form's check: the refusal in its box, the question answered.
        Ui->Clear();
        // An answer is queued just for the rows that expect a question, so none is left over from
        // a row without one.
        if (caso.Resposta)
            Ui->AnswerQuestion(*caso.Resposta);
        // The same rule with its boxes: a refusal is shown and gives false, a code in order gives
        // true without asking, and one out of order gives whatever the user answered.
        const bool aceito = ValidarCodigoDigitado(numeracao, codigo, hoje);
        const auto mensagens = Ui->Shown(TScriptedUserInteraction::TKind::Message);
        const auto perguntas = Ui->Shown(TScriptedUserInteraction::TKind::Question);
        if (caso.Mensagem.isEmpty()) {
            EXPECT_TRUE(mensagens.empty());
        } else {
            // Fatal, because the next lines index the first entry; it also shows that the refusal
            // was displayed once.
            ASSERT_EQ(mensagens.size(), 1u);
            EXPECT_EQ(mensagens[0].Text, caso.Mensagem);
            EXPECT_EQ(mensagens[0].MessageKind, mtInformation);
        }
        EXPECT_EQ(aceito, caso.Aceito);
        if (caso.Pergunta.isEmpty()) {
            EXPECT_TRUE(perguntas.empty());
        } else {
            ASSERT_EQ(perguntas.size(), 1u);
            EXPECT_EQ(perguntas[0].Title, QStringLiteral("Confirmação"));
            EXPECT_EQ(perguntas[0].Text, caso.Pergunta);
            // "Yes" is the preselected button, so pressing Enter keeps the typed code.
            EXPECT_EQ(perguntas[0].Default, bYes);
        }
    }
}

TEST_F(NotaFiscalNumeracao, ATypedCodeIsDigitsOnlyAtMostTenWithin32Bits)
{
    // The limit of ten counts digits and not value: "0000000042" is read as 42, while
    // "00000000001" has eleven digits and is rejected although it is worth 1. Blanks around the
    // number are dropped, and a sign or a letter makes it invalid.
    const struct {
        const char *Texto;
        std::optional<int32_t> Codigo;
    } casos[] = {{"1", 1},         {"0000000042", 42}, {"2147483647", 2147483647}, {"2147483648", std::nullopt},
                 {"00000000001", std::nullopt}, {"12a", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt},
                 {" 77 ", 77}};
    for (const auto &caso : casos)
        EXPECT_EQ(TNumeracaoNotaFiscal::LerCodigo(QString::fromLatin1(caso.Texto)), caso.Codigo) << caso.Texto;

    Modo(QStringLiteral("N"));
    TNumeracaoNotaFiscal numeracao(Servico());
    // LerCodigo gives the same empty result for both texts, but here they get different messages,
    // because the user has to know whether the code was missing or too large.
    EXPECT_EQ(MensagemDaRecusa([&] { numeracao.CodigoNovaNota(QDate(2025, 3, 1), QStringLiteral("2147483648")); }),
              QStringLiteral("O código da nota é maior que o permitido!"));
    EXPECT_EQ(MensagemDaRecusa([&] { numeracao.CodigoNovaNota(QDate(2025, 3, 1), QString()); }),
              QStringLiteral("O código da nota deve ser preenchido!"));
}

TEST_F(NotaFiscalNumeracao, ACodeTakenByAnotherWorkstationBeforeTheCommitIsRefusedAndTheNextSaveTakesAFreshOne)
{
    Modo(QStringLiteral("A"));
    TNumeracaoNotaFiscal numeracao(Servico());
    // A second connection to the same database file acts as the other workstation; its writes
    // don't go through the fixture's transaction.
    auto outra = OpenFirebirdFile(Path());
    auto adaptador = std::make_shared<TFireDacConnectionAdapter>(outra.get());
    // Used as the hook of the save: it receives the code just computed and writes invoice 500 with
    // it, before the fixture's own insert runs.
    const auto gravarNaOutra = [&](int32_t codigo) {
        IQueryPtr query = TFireDacQuery::New(adaptador);
        query->SQL() << QStringLiteral("INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, "
                                       "DATA_LANCAMENTO, DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, "
                                       "TIPO_RECIBO, STATUS) VALUES (500, :codigo, '001', DATE '2025-03-28', "
                                       "DATE '2025-04-07', 2, 1, 1, 0, 'B', 'L')");
        query->setParamValue(QStringLiteral("codigo"), codigo);
        query->ExecSQL();
    };
    // The invoice the form holds: refused, then saved again as it is.
    auto nota = std::make_shared<TNotaFiscal>();
    // Filled by hand and not by SalvarNova, because the same object has to be saved twice.
    nota->NotaSerie = QStringLiteral("001");
    nota->DataLancamento = QDate(2025, 3, 28);
    nota->DataVencimento = QDate(2025, 4, 7);
    nota->TipoRecibo = QStringLiteral("B");
    nota->Status = QStringLiteral("L");
    nota->Prestador.SetKey(2);
    nota->Tomador.SetKey(1);
    nota->Servico.SetKey(1);
    const int antes = Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt();
    // The code computed is 6296001. The other connection writes it first, the insert of this
    // invoice then breaks the uniqueness of the code, and the SQL error comes out as a refusal the
    // user can read.
    EXPECT_EQ(MensagemDaRecusa([&] { SalvarNova(numeracao, {}, gravarNaOutra, nota); }),
              QStringLiteral("O código da nota já existe!"));
    // The adapter was made from the raw pointer of that connection, so it is released before the
    // connection is closed.
    adaptador.reset();
    outra->Close();
    // Only the other workstation's invoice was written.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt(), antes + 1);
    // The mode is applied afresh at each save, so the old code isn't kept: 6296001 is now seen as
    // used and the invoice gets 6296002.
    SalvarNova(numeracao, {}, nullptr, nota);
    EXPECT_EQ(nota->CodigoAutomatico, 6296002);
    // Looked up by the invoice's own key, to show that this object was written with the new code
    // and not just changed in memory.
    EXPECT_EQ(Value(QStringLiteral("SELECT CODIGO_AUTOMATICO FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1")
                        .arg(nota->IdNotaFiscal))
                  .toInt(),
              6296002);
}

TEST_F(NotaFiscalNumeracao, OnlyTheDuplicateCodeIsRecognised)
{
    Nota(777, QDate(2025, 3, 1));
    // Runs a statement that is meant to fail and returns its SQL error, or nothing if it went
    // through.
    const auto erroDe = [&](const QString &sql) -> std::optional<ESqlError> {
        try {
            Executar(sql);
        } catch (const ESqlError &e) {
            // Executar threw before its Commit, so the transaction is closed here; the next call
            // starts a new one on the same connection.
            Connection()->Rollback();
            return e;
        }
        return std::nullopt;
    };
    // Key 900 is free and code 777 is taken, so the code is the one value that repeats.
    const auto codigo = erroDe(QStringLiteral(
        "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, DATA_VENCIMENTO, "
        "ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, STATUS) "
        "VALUES (900, 777, '001', DATE '2025-03-01', DATE '2025-03-01', 2, 1, 1, 0, 'B', 'L')"));
    // The optional is dereferenced next, so the test must stop here if the insert didn't fail.
    ASSERT_TRUE(codigo);
    EXPECT_TRUE(TNumeracaoNotaFiscal::CodigoDuplicado(*codigo)) << codigo->NativeCode.toStdString() << " "
                                                                << codigo->Message().toStdString();
    // The invoice key repeated is another fault.
    const auto chave = erroDe(QStringLiteral(
        "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, DATA_VENCIMENTO, "
        "ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, STATUS) "
        "VALUES (1, 778, '001', DATE '2025-03-01', DATE '2025-03-01', 2, 1, 1, 0, 'B', 'L')"));
    ASSERT_TRUE(chave);
    // Key 1 repeats the fixture's invoice while code 778 is free. Taking this for a duplicate code
    // would tell the user to change a number that isn't at fault.
    EXPECT_FALSE(TNumeracaoNotaFiscal::CodigoDuplicado(*chave));
    // The column name in a message isn't enough: the exception has to be an SQL error.
    EXPECT_FALSE(TNumeracaoNotaFiscal::CodigoDuplicado(std::runtime_error("CODIGO_AUTOMATICO")));
    // An error that isn't a duplicate code must leave SalvarNovaNota unchanged and not dressed as
    // a refusal.
    EXPECT_THROW(TNumeracaoNotaFiscal::SalvarNovaNota([&] { throw *chave; }), ESqlError);
}

// ---- The service's queries ----

TEST_F(NotaFiscalNumeracao, NumberingQueriesOfTheService)
{
    Nota(150, QDate(2025, 3, 1));
    Nota(300, QDate(2025, 3, 20));
    const auto servico = Servico();
    // Nota gave key 101 to code 150 and key 102 to code 300. An unknown code or key gives 0 and no
    // exception.
    EXPECT_EQ(servico->getIdNotaFiscal(150), 101);
    EXPECT_EQ(servico->getIdNotaFiscal(151), 0);
    EXPECT_EQ(servico->getCodigoNotaFiscal(102), 300);
    EXPECT_EQ(servico->getCodigoNotaFiscal(999), 0);
    EXPECT_TRUE(servico->ExisteCodigoAutomatico(300));
    EXPECT_FALSE(servico->ExisteCodigoAutomatico(301));
    const QDate dia(2025, 3, 10);
    // Comparisons are strict around the two invoices: 149 has the earlier 150 above it, 301 has
    // the later 300 below it, and 150 and 300 themselves conflict with neither.
    const struct {
        int32_t Codigo;
        bool MenorMaior, MaiorMenor;
    } casos[] = {{149, true, false}, {150, false, false}, {200, false, false}, {300, false, false}, {301, false, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Codigo);
        EXPECT_EQ(servico->ExisteNotaComDataMenorECodigoMaior(dia, c.Codigo), c.MenorMaior);
        EXPECT_EQ(servico->ExisteNotaComDataMaiorECodigoMenor(dia, c.Codigo), c.MaiorMenor);
        // Out of order means that either of the two conditions holds.
        EXPECT_EQ(servico->CodigoAutomaticoForaDeOrdem(dia, c.Codigo), c.MenorMaior || c.MaiorMenor);
    }
    // The same date is neither earlier nor later.
    EXPECT_FALSE(servico->CodigoAutomaticoForaDeOrdem(QDate(2025, 3, 1), 1));
    // Invoice 1 belongs to taker 1, and an invoice that doesn't exist gives 0.
    EXPECT_EQ(servico->getIdTomador(1), 1);
    EXPECT_EQ(servico->getIdTomador(4242), 0);
}

TEST_F(NotaFiscalNumeracao, StatusCountsFollowTheListsBoundFilter)
{
    Contribuinte3();
    // With the fixture's invoice there are three "E" (10, 11, 13), two "L" (14 and the fixture's)
    // and one "C" (12) in all.
    Nota(10, QDate(2025, 3, 1), QStringLiteral("E"));
    Nota(11, QDate(2025, 3, 1), QStringLiteral("E"));
    Nota(12, QDate(2025, 3, 1), QStringLiteral("C"));
    Nota(13, QDate(2025, 3, 1), QStringLiteral("E"), 3);
    Nota(14, QDate(2025, 3, 1), QStringLiteral("L"), 3);
    const auto servico = Servico();
    // The counts are taken over the list's own select and filter, so the totals agree with the
    // rows the user sees. This first round has no filter.
    TListingSql lista = TListingSql::Of(QStringLiteral("select * from tb_nota_fiscal"));
    EXPECT_EQ(servico->getQtdNotasEmitidas(lista), 3);
    EXPECT_EQ(servico->getQtdNotasLancadas(lista), 2); // with the fixture's
    EXPECT_EQ(servico->getQtdNotasCanceladas(lista), 1);
    lista.Where = QStringLiteral("id_prestador = :prestador");
    lista.Params = {{QStringLiteral("prestador"), 2}};
    // For provider 2 the "E" of invoice 13 and the "L" of 14 drop out, leaving 2 and the fixture's
    // 1.
    EXPECT_EQ(servico->getQtdNotasEmitidas(lista), 2);
    EXPECT_EQ(servico->getQtdNotasLancadas(lista), 1);
    EXPECT_EQ(servico->getQtdNotasCanceladas(lista), 1);
    // A value that would be SQL stays a value: never every provider's rows.
    lista.Params = {{QStringLiteral("prestador"), QStringLiteral("2 or 1=1")}};
    // The database may reject the text as a number or compare it without a match, and both are
    // accepted. What must not come back is 3, the unfiltered count.
    try {
        EXPECT_NE(servico->getQtdNotasEmitidas(lista), 3);
    } catch (const std::exception &) {
    }
    // The filter text stays and only the bound value changes, so the counts are those of provider
    // 3.
    lista.Params = {{QStringLiteral("prestador"), 3}};
    EXPECT_EQ(servico->getQtdNotasEmitidas(lista), 1);
    EXPECT_EQ(servico->getQtdNotasLancadas(lista), 1);
    EXPECT_EQ(servico->getQtdNotasCanceladas(lista), 0);
}

TEST_F(NotaFiscalNumeracao, ServiceLinesAreDeletedInTheCallersTransaction)
{
    // Two lines for the fixture's invoice 1. The line added further down belongs to key 101, the
    // invoice with code 20, and must survive.
    for (int ordem : {1, 2})
        Executar(QStringLiteral("INSERT INTO TB_NOTA_FISCAL_ITEM (ID_NF_LANCAMENTO, ORDEM, DESCRICAO, QUANTIDADE, "
                                "VALOR_UNITARIO, VALOR_TOTAL, ID_NOTA_FISCAL) VALUES (NEXT VALUE FOR TB_NOTA_FISCAL_ITEM_PK, "
                                ":ordem, 'SERVIÇO', 1, 10, 10, 1)"),
                 {{"ordem", ordem}});
    Nota(20, QDate(2025, 3, 1));
    Executar(QStringLiteral("INSERT INTO TB_NOTA_FISCAL_ITEM (ID_NF_LANCAMENTO, ORDEM, DESCRICAO, QUANTIDADE, VALOR_UNITARIO, "
                            "VALOR_TOTAL, ID_NOTA_FISCAL) VALUES (NEXT VALUE FOR TB_NOTA_FISCAL_ITEM_PK, 1, 'OUTRA', 1, 5, 5, "
                            "101)"));
    const QString linhas = QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM WHERE ID_NOTA_FISCAL = %1");
    // Counted and not assumed to be 2, since the fixture may bring lines of its own for invoice 1.
    const int antes = Value(linhas.arg(1)).toInt();
    ASSERT_GE(antes, 2);
    const auto servico = Servico();
    servico->StartTransaction();
    servico->deletarServicos(1);
    servico->Rollback();
    // The rollback brings the lines back, which shows that deletarServicos doesn't commit by
    // itself and leaves the end of the transaction to its caller.
    EXPECT_EQ(Value(linhas.arg(1)).toInt(), antes);
    servico->StartTransaction();
    servico->deletarServicos(1);
    servico->Commit();
    EXPECT_EQ(Value(linhas.arg(1)).toInt(), 0);
    // The line of the other invoice is still there, so the deletion is limited to the invoice it
    // was given.
    EXPECT_EQ(Value(linhas.arg(101)).toInt(), 1);
}

TEST_F(NotaFiscalNumeracao, TheMonthsInssComesFromTheInvoicesWithInss)
{
    Nota(30, QDate(2025, 3, 3), QStringLiteral("E"));
    Nota(31, QDate(2025, 3, 31), QStringLiteral("E"));
    Nota(32, QDate(2025, 4, 1), QStringLiteral("E"));
    // The value is derived from the code, so a sum tells which invoices went into it. Quarters are
    // exact in binary, which avoids rounding in the comparison.
    Executar(QStringLiteral("UPDATE TB_NOTA_FISCAL SET INSS_ID = 6, INSS_VALOR = CODIGO_AUTOMATICO + 0.25 "
                            "WHERE CODIGO_AUTOMATICO IN (30, 31, 32)"));
    const auto servico = Servico();
    // 30.25 + 31.25 = 61.5. Invoice 31 is of the month's last day and counts; 32, of April 1st,
    // would have made it 93.75.
    EXPECT_DOUBLE_EQ(servico->GetTotalContribuicaoInss(2, 2025, 3), 61.5);
    QStringList codigos;
    for (const auto &nota : servico->GetNotasComInss(2, 2025, 3))
        codigos << QString::number(nota->CodigoAutomatico);
    EXPECT_EQ(codigos, (QStringList{"30", "31"}));
    EXPECT_EQ(servico->GetTotalContribuicaoInss(2, 2025, 2), 0);
}

TEST_F(NotaFiscalNumeracao, TheServiceIsResolvedByItsInterface)
{
    // Resolved from the global container and not built over the test's DAO, so it shows that the
    // registrations of SetUp are enough to get a working service.
    const auto servico = GlobalContainer().Resolve<INotaFiscalService>();
    ASSERT_TRUE(servico);
    EXPECT_EQ(servico->getIdTomador(1), 1);
    EXPECT_EQ(Servico()->getTipoReciboNotaFiscal(1), QStringLiteral("B"));
    // An unknown invoice gives an empty receipt type and no exception.
    EXPECT_EQ(Servico()->getTipoReciboNotaFiscal(999), QString());
}
