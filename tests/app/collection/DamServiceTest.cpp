// The DAM service: the documents' DAMs, print counts, cancellation and its undo, the bulk
// cancellation of an IPTU batch, the counts over a list and the due-date change; and the bar code
// of a stored DAM through its agreement.

#include "CollectionDatabase.h"
#include "ConvenioExemplo.h"
#include "TestHelpers.h"

#include "DataService.Dam.h"
#include "UFuncoesCodigoBarra.h"
#include "UMigrationSupport.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.Interaction.Script.h"

using namespace Tarvik;

namespace {

// Dados writes the rows a test starts from and Servico is the service under test, each with a DAO
// of its own. Ler reads through a further DAO made for that call, so the checks look at the stored
// row and not at the object that Dados saved. Both members are made anew for each test, after the
// tables have been emptied.
class DamService : public CollectionDatabase {
protected:
    static void SetUpTestSuite()
    {
        // Has to come first, because Db is created there. The kinds are seeded once for the suite:
        // TI_DAM_TIPO is not among the tables that the set-up of each test empties.
        CollectionDatabase::SetUpTestSuite();
        SeedTableWhenEmpty(Db->Connection(), QStringLiteral("TI_DAM_TIPO"), QStringLiteral("TI_DAM_TIPO.tsv"));
        // Kind 6 comes with a later migration.
        TFireDacQuery::New(Db->Connection())
            ->ExecSQL(QStringLiteral("insert into ti_dam_tipo (cod_dam_tipo, descricao) values (6, 'HABITE-SE')"));
    }

    void SetUp() override
    {
        CollectionDatabase::SetUp();
        // The base set-up leaves these two tables alone. Several tests use batch 1, so launches
        // left by one would join the batch of the next.
        for (const char *tabela : {"TB_IPTU_LANCAMENTOS", "TB_IPTU_LOTES"})
            TFireDacQuery::New(Db->Connection())->ExecSQL(QStringLiteral("delete from ") + QString::fromLatin1(tabela));
        Dados = NovoDAO<TDam>();
        Servico = std::make_shared<TDamService>(NovoDAO<TDam>());
    }
    void TearDown() override
    {
        Servico.reset();
        Dados.reset();
        // The connection is shared by the suite, so checking after each test charges an open
        // transaction to the test that left it and not to a later one.
        ASSERT_FALSE(Db->Connection()->InTransaction()) << "the service left its transaction open";
    }

    // A DAM of 100.00 due 10/02/2025 of that kind and document, in that status.
    int32_t Dam(int32_t tipo = TDamTipo::Avulso, std::optional<int32_t> documento = {},
                const QString &status = TDam::StatusLancado, std::optional<double> valorPago = {},
                std::optional<QString> motivo = {})
    {
        // The DAM has no agreement until ComConvenio writes one, and an omitted document, amount
        // paid or motive stays null. The number is read only after Save, which stores the new row.
        auto dam = std::make_shared<TDam>();
        dam->TipoDam.SetKey(tipo);
        dam->IdDocumento = documento;
        dam->Status = status;
        dam->ValorPago = valorPago;
        dam->CancelamentoMotivo = motivo;
        dam->DataLancamento = QDate(2025, 1, 10);
        dam->DataVencimento = QDate(2025, 2, 10);
        dam->DataVencimentoOriginal = QDate(2025, 2, 10);
        dam->ParcelaQtd = 1;
        dam->ValorParcela = 100;
        dam->ValorTotal = 100;
        Dados->Manager().Save(dam);
        return dam->IdDam;
    }
    // The DAM as stored now.
    std::shared_ptr<TDam> Ler(int32_t id) { return NovoDAO<TDam>()->Find(QVariant(id)); }

    std::shared_ptr<TConvenio> Convenio(const QString &tipo, const QString &banco, const QString &pix = "N")
    {
        // An existing row of the bank is reused, so two agreements of one bank in a test share it.
        // A new bank is handed to Save only through its agreement.
        auto registroBanco = Dados->Manager().CreateCriteria<TBanco>().Add(TExpression::Eq("Codigo", banco)).UniqueResult();
        if (!registroBanco) {
            registroBanco = std::make_shared<TBanco>();
            registroBanco->Codigo = banco;
            registroBanco->Descricao = "BANCO " + banco;
        }
        auto convenio = NovoConvenio(tipo, registroBanco);
        convenio->BacenAgenciaDv = "5";
        convenio->BacenConta = "12345";
        convenio->BacenContaDv = "6";
        convenio->BacenCedente = "12345678";
        convenio->BacenCedenteDv = "9";
        convenio->BacenCarteira = banco == "237" ? "09" : "18";
        convenio->Pix = pix;
        Dados->Manager().Save(convenio);
        return convenio;
    }
    void ComConvenio(int32_t idDam, const std::shared_ptr<TConvenio> &convenio)
    {
        // Writes the key straight to the row, past the object mapping. A TDam loaded before this
        // call does not show the agreement, so callers read the DAM with Ler afterwards.
        Executar("update tb_dam set id_convenio = :convenio where id_dam = :id",
                 {{"convenio", convenio->IdConvenio}, {"id", idDam}});
    }
    void Executar(const QString &sql, const QVariantMap &params = {})
    {
        IQueryPtr query = TFireDacQuery::New(Db->Connection());
        query->SQL() << sql;
        // The keys are the parameter names without the colon. The map runs in key order and not in
        // the order of the statement, which does no harm because each value is set by name.
        for (auto p = params.constBegin(); p != params.constEnd(); ++p)
            query->setParamValue(p.key(), p.value());
        query->ExecSQL();
    }
    // A launch of a batch, in that status.
    void Lancamento(int32_t id, int32_t lote, const QString &status)
    {
        // A DAM belongs to a launch through its document number: Dam(TDamTipo::Iptu, 10) is a DAM
        // of launch 10.
        Executar("insert into tb_iptu_lancamentos (id_lancamento, id_lote, id_imovel, status, status_datahora, "
                 "status_usuario) values (:id, :lote, 1, :status, '2025-01-10 10:00:00', 'EMISSAO')",
                 {{"id", id}, {"lote", lote}, {"status", status}});
    }

    std::shared_ptr<TGenericDAO<TDam>> Dados;
    std::shared_ptr<TDamService> Servico;
    TScriptedUserInteraction Usuario;
};

QString MensagemDe(const std::function<void()> &chamada)
{
    // Only business refusals are turned into text; an exception of another type leaves the
    // function and fails the test. When nothing is thrown, the fixed text at the end makes the
    // comparison fail with a readable value.
    try {
        chamada();
    } catch (const EBusinessException &e) {
        return e.Message();
    }
    return "(no EBusinessException)";
}

TEST_F(DamService, DocumentQueriesAndRevenueLines)
{
    // Document 7 exists under two kinds, so a query has to match number and kind together: the
    // paid ITBI 7 must not make the alvará 7 count as paid, nor may the paid alvará 8.
    Dam(TDamTipo::Alvara, 7);
    Dam(TDamTipo::Alvara, 7, TDam::StatusCancelado);
    Dam(TDamTipo::Itbi, 7, TDam::StatusPago, 100);
    Dam(TDamTipo::Alvara, 8, TDam::StatusPago, 100);

    EXPECT_EQ(Servico->QtdDAM(7, TDamTipo::Alvara), 2); // any status
    EXPECT_TRUE(Servico->ExisteDAM(7, TDamTipo::Alvara));
    EXPECT_FALSE(Servico->ExisteDAM(9, TDamTipo::Alvara));
    EXPECT_FALSE(Servico->DAMPago(7, TDamTipo::Alvara));
    EXPECT_TRUE(Servico->DAMPago(7, TDamTipo::Itbi));
    EXPECT_TRUE(Servico->DAMPago(8, TDamTipo::Alvara));

    TDam dam;
    EXPECT_FALSE(Servico->PossuiReceita(dam));
    // One revenue id is enough, even in the fifth place with the earlier ones empty.
    dam.Rec5Id = 3;
    EXPECT_TRUE(Servico->PossuiReceita(dam));
}

TEST_F(DamService, PrintCountsOfOneDamAndOfADocumentsLiveDams)
{
    const int32_t aberto = Dam(TDamTipo::NotaFiscal, 5);
    const int32_t pago = Dam(TDamTipo::NotaFiscal, 5, TDam::StatusPago, 1);
    const int32_t cancelado = Dam(TDamTipo::NotaFiscal, 5, TDam::StatusCancelado);

    // The call by document counts the open and the paid DAM and passes over the cancelled one; the
    // call by number then adds one more to the open DAM. That gives 2, 1 and still null, a missing
    // count being taken as zero.
    Servico->IncrementarQtdEmissoes(5, TDamTipo::NotaFiscal);
    Servico->IncrementarQtdEmissoes(aberto);
    EXPECT_EQ(Ler(aberto)->QtdImpressao, 2);
    EXPECT_EQ(Ler(pago)->QtdImpressao, 1);
    EXPECT_EQ(Ler(cancelado)->QtdImpressao, std::nullopt);
    EXPECT_NO_THROW(Servico->IncrementarQtdEmissoes(99, TDamTipo::NotaFiscal)); // no DAM: nothing
    // A missing DAM is an error when asked for by number, unlike a document without DAMs just
    // above.
    EXPECT_EQ(MensagemDe([&] { Servico->IncrementarQtdEmissoes(aberto + 100); }),
              QString("DAM %1 não encontrado!").arg(aberto + 100));
}

TEST_F(DamService, CancellingByDocumentSkipsPaidAndCancelledDams)
{
    const int32_t aberto = Dam(TDamTipo::Habite, 3);
    const int32_t pago = Dam(TDamTipo::Habite, 3, TDam::StatusPago, 100);
    // Paid off by hand with a full discount: nothing paid, and still paid.
    const int32_t descontado =
        Dam(TDamTipo::Habite, 3, TDam::StatusPago, 0);
    const int32_t cancelado = Dam(TDamTipo::Habite, 3, TDam::StatusCancelado, {}, QString("cancelado antes disto"));
    const int32_t outro = Dam(TDamTipo::Habite, 4);

    // Only the open DAM of document 3 changes. The status protects the paid ones, not the amount:
    // the discounted DAM has 0 paid and stays paid. The motive is stored with its outer blanks.
    Servico->CancelarDAM(3, TDamTipo::Habite, "  habite-se cancelado  ");
    const auto dam = Ler(aberto);
    EXPECT_EQ(dam->Status, TDam::StatusCancelado);
    EXPECT_EQ(dam->CancelamentoMotivo, "  habite-se cancelado  ");
    ASSERT_TRUE(dam->CancelamentoData);
    EXPECT_EQ(dam->CancelamentoData->date(), QDate::currentDate());
    for (const int32_t id : {pago, descontado})
        EXPECT_EQ(Ler(id)->Status, TDam::StatusPago) << id;
    EXPECT_EQ(Ler(cancelado)->CancelamentoMotivo, "cancelado antes disto");
    // The helper sets no cancellation date, so a null here shows that the DAM was not cancelled a
    // second time.
    EXPECT_EQ(Ler(cancelado)->CancelamentoData, std::nullopt);
    EXPECT_EQ(Ler(outro)->Status, TDam::StatusLancado);

    // One DAM: an unknown or cancelled one is left as it is.
    EXPECT_NO_THROW(Servico->CancelarDAM(outro + 100, "motivo qualquer longo"));
    Servico->CancelarDAM(cancelado, "outro motivo qualquer");
    EXPECT_EQ(Ler(cancelado)->CancelamentoMotivo, "cancelado antes disto");
}

TEST_F(DamService, UndoingByDocumentLeavesReplacedAndPaidDamsCancelled)
{
    const int32_t cancelado = Dam(TDamTipo::Itbi, 2, TDam::StatusCancelado, {}, QString("ITBI cancelado por engano"));
    const int32_t substituido =
        Dam(TDamTipo::Itbi, 2, TDam::StatusCancelado, {}, TDamService::MotivoAlteracaoVencimento + QString::number(cancelado + 9));
    const int32_t pagoCancelado = Dam(TDamTipo::Itbi, 2, TDam::StatusCancelado, 50, QString("pago e cancelado"));
    const int32_t lancado = Dam(TDamTipo::Itbi, 2);

    // Three DAMs of this document are cancelled, and just one comes back. The replaced DAM is told
    // apart by its motive alone, since reviving it would put it beside the DAM that took its
    // place; the other is held back by the 50 paid on it.
    Servico->DesfazerCancelamentoDAM(2, TDamTipo::Itbi, "cancelamento desfeito");
    const auto desfeito = Ler(cancelado);
    EXPECT_EQ(desfeito->Status, TDam::StatusLancado);
    // The undo writes its own motive and date into the cancellation fields. A filled
    // CancelamentoData therefore does not mean that a DAM is cancelled; the status tells that.
    EXPECT_EQ(desfeito->CancelamentoMotivo, "cancelamento desfeito");
    ASSERT_TRUE(desfeito->CancelamentoData);
    EXPECT_EQ(desfeito->CancelamentoData->date(), QDate::currentDate());
    EXPECT_EQ(Ler(substituido)->Status, TDam::StatusCancelado);
    EXPECT_EQ(Ler(pagoCancelado)->Status, TDam::StatusCancelado);

    // One DAM: only a cancelled one changes.
    Servico->DesfazerCancelamentoDAM(lancado, "nada a desfazer aqui");
    EXPECT_EQ(Ler(lancado)->CancelamentoMotivo, std::nullopt);
    // By number the motive does not hold the DAM back: the replaced one that the call by document
    // skipped becomes live again.
    Servico->DesfazerCancelamentoDAM(substituido, "desfeito pelo usuário");
    EXPECT_EQ(Ler(substituido)->Status, TDam::StatusLancado);
}

TEST_F(DamService, ALivePixChargeThatCannotBeTakenDownKeepsTheDam)
{
    const int32_t comPix = Dam(TDamTipo::Iptu, 40);
    // The DAM has a Pix reference but no agreement through which the charge could be taken down,
    // so each path that would cancel it has to refuse with the same message.
    Executar("update tb_dam set pix = 'S', pix_referencia = 'REF-1' where id_dam = :id", {{"id", comPix}});
    // The launch carries the DAM's document number, 40; without it the bulk call on batch 1 would
    // find nothing and refuse nothing.
    Lancamento(40, 1, "E");

    EXPECT_EQ(MensagemDe([&] { Servico->CancelarDAM(comPix, "cancelamento com pix"); }),
              TDamService::SemConvenioMsg);
    EXPECT_EQ(MensagemDe([&] { Servico->CancelarDAMsIPTU(1, "cancelamento do lote"); }),
              TDamService::SemConvenioMsg);
    int32_t id = comPix;
    EXPECT_EQ(MensagemDe([&] { Servico->AlterarVencimentoGerandoNovoDAM(id, QDate(2025, 3, 1), 0, 0, 0, false); }),
              TDamService::SemConvenioMsg);
    // The number is passed by reference and replaced only on success, so it still names the old
    // DAM. The count of 1 below shows that no new DAM stayed behind either.
    EXPECT_EQ(id, comPix);
    EXPECT_EQ(Ler(comPix)->Status, TDam::StatusLancado);
    EXPECT_EQ(Dados->CountAll(), 1);
    EXPECT_EQ(MensagemDe([&] { Servico->PixCancelarQRCode(comPix); }), TDamService::SemConvenioMsg);
}

TEST_F(DamService, BulkCancellationOfABatchTakesOnlyTheLaunchesThatReturnToProcessed)
{
    // Batch 1: launch 10 open; launch 11 with one instalment paid; launch 12 not emitted.
    Lancamento(10, 1, "E");
    Lancamento(11, 1, "E");
    Lancamento(12, 1, "P");
    Lancamento(20, 2, "E"); // another batch
    const int32_t unica10 = Dam(TDamTipo::Iptu, 10);
    const int32_t parcela10 = Dam(TDamTipo::Iptu, 10);
    const int32_t paga11 = Dam(TDamTipo::Iptu, 11, TDam::StatusPago, 80);
    const int32_t aberta11 = Dam(TDamTipo::Iptu, 11);
    const int32_t solta12 = Dam(TDamTipo::Iptu, 12);
    const int32_t outroLote = Dam(TDamTipo::Iptu, 20);
    // Same number as launch 10 but another kind: a cancellation that went by the document number
    // alone would take this alvará along.
    const int32_t outroTipo = Dam(TDamTipo::Alvara, 10);

    // One paid instalment holds back its whole launch, so aberta11 stays open beside paga11. The
    // DAM of launch 12 stays because that launch is not at "E", although the DAM itself is open.
    Servico->CancelarDAMsIPTU(1, "emissão refeita no lote");
    for (const int32_t id : {unica10, parcela10}) {
        const auto dam = Ler(id);
        EXPECT_EQ(dam->Status, TDam::StatusCancelado) << id;
        EXPECT_EQ(dam->CancelamentoMotivo, "emissão refeita no lote");
        EXPECT_EQ(dam->CancelamentoData->date(), QDate::currentDate());
    }
    EXPECT_EQ(Ler(paga11)->Status, TDam::StatusPago);
    for (const int32_t id : {aberta11, solta12, outroLote, outroTipo})
        EXPECT_EQ(Ler(id)->Status, TDam::StatusLancado) << id;

    EXPECT_EQ(Servico->QtdDAMsPagosIPTULote(1), 1);
    EXPECT_EQ(Servico->QtdDAMsPagosIPTULote(2), 0);
}

TEST_F(DamService, CountsOverTheCallersList)
{
    // The listing's statement with its own value and a grid filter's.
    Tarvik::TListingSql lista = Tarvik::TListingSql::Of("select d.id_dam, d.status, d.id_tipo_dam from tb_dam d where d.id_tipo_dam = :tipo",
                                                        {{"tipo", 3}});
    // The filter brings a parameter of its own beside :tipo, so the counts have to pass on both
    // values. The condition lets through the DAMs counted below; it has to run, not to narrow the
    // list.
    lista.Where = "(id_dam > :GF_1)";
    lista.Params.append({"GF_1", 0});
    lista.OrderBy = "id_dam desc";
    // With no rows the count is 0 and not null.
    EXPECT_EQ(Servico->getQtdDAMsLancados(lista), 0);
    Dam(TDamTipo::Iptu);
    Dam(TDamTipo::Iptu);
    Dam(TDamTipo::Iptu, {}, TDam::StatusPago, 1);
    Dam(TDamTipo::Iptu, {}, TDam::StatusCancelado);
    // This DAM is launched too but of another kind, so the count of 2 below shows that the
    // listing's own condition still applies inside the count.
    Dam(TDamTipo::Alvara);
    EXPECT_EQ(Servico->getQtdDAMsLancados(lista), 2);
    EXPECT_EQ(Servico->getQtdDAMsPagos(lista), 1);
    EXPECT_EQ(Servico->getQtdDAMsCancelados(lista), 1);
    EXPECT_EQ(Servico->getQtdDAMsEmitidos(lista), 0); // no DAM is "E"
}

// ---- Due-date change ----

TEST_F(DamService, DueDateChangeReplacesTheDamByANewOne)
{
    const auto convenio = Convenio("FEBRABAN", "001", "S");
    const int32_t antigo = Dam(TDamTipo::Avulso);
    ComConvenio(antigo, convenio);
    // Gives the old DAM a total of 95, the 100 less its discount of 5, and fills both kinds of
    // fields: those that the new DAM takes over and those of payment and return that it must not.
    Executar("update tb_dam set valor_total = 95, desconto = 5, qtd_impressao = 2, rec1_id = 4, rec1_valor = 100, "
             "observacao = 'TAXA DE LICENÇA', data_pagamento = '2025-02-01', tipo_baixa = 'M', retorno_id = 3 "
             "where id_dam = :id",
             {{"id", antigo}});

    int32_t id = antigo;
    // The last two arguments ask for a further fine of 2 percent. It is taken on instalment,
    // interest and fine together: 100 + 10 + 5 = 115 gives 2.30, and the new total is 117.30. The
    // sum starts from the instalment of 100 and not from the old total of 95.
    Servico->AlterarVencimentoGerandoNovoDAM(id, QDate(2025, 4, 15), 10.00, 5.00, 2, true);
    ASSERT_NE(id, antigo);
    const auto novo = Ler(id);
    EXPECT_EQ(novo->Status, TDam::StatusLancado);
    EXPECT_EQ(novo->DataVencimento, QDate(2025, 4, 15));
    // Stays at the first due date of the old DAM, so the original date survives the change.
    EXPECT_EQ(novo->DataVencimentoOriginal, QDate(2025, 2, 10));
    EXPECT_EQ(novo->Juros, 10.00);
    EXPECT_EQ(novo->Multa, 5.00);
    EXPECT_EQ(novo->MultaAplicada, 2.30);
    EXPECT_EQ(novo->ValorTotal, 117.30);
    EXPECT_EQ(novo->ValorParcela, 100.00);
    // What the old DAM carried goes along; payment and return data do not.
    EXPECT_EQ(novo->Desconto, 5);
    EXPECT_EQ(novo->QtdImpressao, 2);
    EXPECT_EQ(novo->Rec1Id, 4);
    EXPECT_EQ(novo->Observacao, "TAXA DE LICENÇA");
    EXPECT_EQ(novo->DataPagamento, std::nullopt);
    EXPECT_EQ(novo->TipoBaixa, std::nullopt);
    EXPECT_EQ(novo->RetornoId, std::nullopt);
    EXPECT_EQ(novo->Pix, "S"); // from the agreement
    EXPECT_EQ(novo->PixReferencia, std::nullopt);
    ASSERT_TRUE(novo->CodigoBarras);
    EXPECT_EQ(novo->CodigoBarras->size(), 44);
    EXPECT_EQ(TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(*novo->CodigoBarras).IdDam, id);
    // The amount in the code is in cents and has to be the new total, 117.30.
    EXPECT_EQ(TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(*novo->CodigoBarras).ValorCentavos, 11730);
    ASSERT_TRUE(novo->LinhaDigitavel);
    // The 44 digits go in four blocks of eleven, each with a check digit and one mark, which makes
    // 4 * 13 = 52 characters; three gaps of two blanks bring it to 58.
    EXPECT_EQ(novo->LinhaDigitavel->size(), 58);

    const auto velho = Ler(antigo);
    EXPECT_EQ(velho->Status, TDam::StatusCancelado);
    // Spelled out in full, so a change of wording fails here. Stored DAMs carry this kind of
    // motive, and the undo by document goes by the motive to leave replaced DAMs cancelled.
    EXPECT_EQ(velho->CancelamentoMotivo,
              "DAM cancelado para alteração de vencimento. Novo DAM gerado com código " + QString::number(id));
    EXPECT_EQ(velho->CancelamentoData->date(), QDate::currentDate());
    EXPECT_EQ(velho->ValorTotal, 95);
    EXPECT_TRUE(Usuario.Shown().empty()); // the screen says it
}

TEST_F(DamService, DueDateChangeAmounts)
{
    // A parcela of 0 is the single quota. With a base of 100.00 and an instalment of 90.00, the
    // IPTU single quota goes back to 100.00 and totals 100 + 1 + 2 = 103.00, while an IPTU
    // instalment, or an ITBI single quota, keeps 90.00 and totals 93.00.
    const struct {
        const char *caso;
        int32_t tipo;
        int32_t parcela;
        std::optional<int32_t> imovel;
        double valorParcela, baseCalculo, juros, multa, percentual;
        bool porcentagem;
        // In the first case 3 percent of 100.01 + 10 + 5 = 115.01 is 3.4503, cut to 3.45, and the
        // total is 118.46. In the third, 100 + 10.005 + 5 = 115.005 is cut to 115.00, where
        // rounding up the half cent would give 115.01.
        double parcelaNova, multaAplicada, total;
    } casos[] = {
        // The applied fine is cut to cents, and the total is their sum.
        {"fine cut to cents", TDamTipo::Avulso, 1, {}, 100.01, 0, 10.00, 5.00, 3, true, 100.01, 3.45, 118.46},
        {"without percentage", TDamTipo::Avulso, 1, {}, 100.00, 0, 10.00, 5.00, 0, false, 100.00, 0, 115.00},
        {"total cut, not rounded", TDamTipo::Avulso, 1, {}, 100.00, 0, 10.005, 5.00, 0, false, 100.00, 0, 115.00},
        // An IPTU single quota drops its discount; an ITBI one keeps its amount.
        {"IPTU single quota", TDamTipo::Iptu, 0, 77, 90.00, 100.00, 1.00, 2.00, 0, false, 100.00, 0, 103.00},
        {"IPTU instalment", TDamTipo::Iptu, 1, 77, 90.00, 100.00, 1.00, 2.00, 0, false, 90.00, 0, 93.00},
        {"ITBI with a property", TDamTipo::Itbi, 0, 77, 90.00, 100.00, 1.00, 2.00, 0, false, 90.00, 0, 93.00},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const int32_t antigo = Dam(c.tipo);
        // The old applied fine of 7 makes a wrong carry-over visible: cases without a percentage
        // expect 0. A missing property is passed as a null QVariant of type int, so the column
        // becomes null and not 0.
        Executar("update tb_dam set parcela_num = :parcela, codigo_imovel = :imovel, valor_parcela = :valor, "
                 "base_calculo_valor = :base, multa_aplicada = 7 where id_dam = :id",
                 {{"parcela", c.parcela},
                  {"imovel", c.imovel ? QVariant(*c.imovel) : QVariant(QMetaType::fromType<int>())},
                  {"valor", c.valorParcela},
                  {"base", c.baseCalculo},
                  {"id", antigo}});
        int32_t id = antigo;
        Servico->AlterarVencimentoGerandoNovoDAM(id, QDate(2025, 5, 1), c.juros, c.multa, c.percentual, c.porcentagem);
        const auto novo = Ler(id);
        EXPECT_EQ(novo->ValorParcela, c.parcelaNova);
        EXPECT_EQ(novo->MultaAplicada, c.multaAplicada);
        EXPECT_EQ(novo->ValorTotal, c.total);
        // Without an agreement both texts are stored empty, not null.
        EXPECT_EQ(novo->CodigoBarras, ""); // no agreement
        EXPECT_EQ(novo->LinhaDigitavel, "");
        EXPECT_EQ(novo->Pix, "N");
    }

    const int32_t negativo = Dam(TDamTipo::Avulso);
    int32_t id = negativo;
    // 100 - 200 leaves -100, so the change is refused.
    EXPECT_EQ(MensagemDe([&] { Servico->AlterarVencimentoGerandoNovoDAM(id, QDate(2025, 5, 1), -200, 0, 0, false); }),
              "Valor do novo DAM negativo!");
    EXPECT_EQ(id, negativo);
    EXPECT_EQ(Ler(negativo)->Status, TDam::StatusLancado);
    // Each case leaves one new DAM with this due date, while the old ones keep 10/02/2025. One
    // more would mean that the refused change had stored its DAM.
    EXPECT_EQ(Dados->Count(Dados->CreateCriteria().Add(TExpression::Eq("DataVencimento", QDate(2025, 5, 1)))),
              int32_t(std::size(casos)));
}

TEST_F(DamService, DueDateChangeOfAPaidOrCancelledDamIsRefused)
{
    for (const QString &status : {TDam::StatusPago, TDam::StatusCancelado}) {
        // The cancelled DAM gets a paid amount of 0 and not null; the refusal has to come from the
        // status in both rounds.
        const int32_t antigo = Dam(TDamTipo::Avulso, {}, status, status == TDam::StatusPago ? 100.0 : 0.0);
        int32_t id = antigo;
        EXPECT_EQ(MensagemDe([&] { Servico->AlterarVencimentoGerandoNovoDAM(id, QDate(2025, 5, 1), 1, 1, 2, true); }),
                  QString("Somente um DAM lançado pode ter o vencimento alterado! O DAM %1 não foi alterado.")
                      .arg(antigo));
        EXPECT_EQ(id, antigo);
        EXPECT_EQ(Ler(antigo)->Status, status);
        // The helper left the motive null, so this shows that the refused change wrote no
        // cancellation text to the old DAM.
        EXPECT_EQ(Ler(antigo)->CancelamentoMotivo, std::nullopt);
    }
    EXPECT_EQ(Dados->CountAll(), 2);
    EXPECT_TRUE(Usuario.Shown().empty());

    int32_t desconhecido = 4242;
    // A number without a DAM is passed over quietly, without the exception that a paid or
    // cancelled DAM raises, and the caller's number stays as it was.
    EXPECT_NO_THROW(Servico->AlterarVencimentoGerandoNovoDAM(desconhecido, QDate(2025, 5, 1), 1, 1, 2, true));
    EXPECT_EQ(desconhecido, 4242);
}

// ---- Bar code of a stored DAM ----

TEST_F(DamService, BoletoDamsOfOneAgreementCarryTheirOwnNumbers)
{
    // The free field's nosso número: bank 001 from position 20, bank 237 from position 26.
    for (const auto &[banco, inicio] : {std::pair{QString("001"), 19}, std::pair{QString("237"), 25}}) {
        SCOPED_TRACE(banco.toStdString());
        const auto convenio = Convenio("BACEN", banco);
        QStringList codigos;
        for (int i = 0; i < 2; ++i) {
            const int32_t id = Dam();
            ComConvenio(id, convenio);
            // Read after ComConvenio, because the agreement is only in the row and the code is
            // built from what this object holds.
            const auto dam = Ler(id);
            const QString codigo = TFuncoesCodigoBarra::CodigoBarra(*dam, *Dados);
            ASSERT_EQ(codigo.size(), 44);
            // The start counts from 0, one less than the position named above. The number fills
            // eleven digits with zeros on the left: DAM 57 would give 00000000057.
            EXPECT_EQ(codigo.mid(inicio, 11), QString("%1").arg(id, 11, 10, QChar('0')));
            EXPECT_EQ(codigo.mid(inicio, 11).toInt(), id);
            codigos << codigo;
            // The boleto line has fields of 11, 12 and 12 characters with their dots, one check
            // digit and 14 digits, 50 in all; four gaps of two blanks make 58.
            EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(*dam, "  ", *Dados).size(), 58);
        }
        // Both DAMs have the same amount, due date and agreement, so only their own numbers can
        // make the codes differ.
        EXPECT_NE(codigos[0], codigos[1]);
    }
}

TEST_F(DamService, BarCodeOfAStoredDamFollowsItsAgreementOrIsEmpty)
{
    const int32_t semConvenio = Dam();
    // A DAM without an agreement is no error here: code and line come back empty.
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(*Ler(semConvenio), *Dados), "");
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(*Ler(semConvenio), "  ", *Dados), "");

    const int32_t febraban = Dam();
    ComConvenio(febraban, Convenio("FEBRABAN", "001"));
    auto dam = Ler(febraban);
    // The code is put into the DAM before its line is asked for, the same order as in the table
    // test of FEBRABAN codes. Only this object gets it; the stored row is not changed.
    dam->CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(*dam, *Dados);
    const auto campos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(*dam->CodigoBarras);
    EXPECT_EQ(campos.IdDam, febraban);
    EXPECT_EQ(campos.Empresa, "0123");
    EXPECT_EQ(campos.DataVencimento, QDate(2025, 2, 10));
    // With empty separators only the four blocks of 13 characters remain.
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(*dam, "", *Dados).size(), 52);
}

} // namespace
