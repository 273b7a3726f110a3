// The IPTU batch and launch services: DAM lines, due dates from the fiscal year, the cancellation
// of a batch, of its emission and of a launch, with their refusals and messages; and the forwards
// of TFuncoesCalculoIPTU. The DAM service they use is the real one, from the container.

#include "PropertyDatabase.h"
#include "TestHelpers.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.IptuLancamento.h"
#include "DataService.IptuLote.h"
#include "Tarvik.Core.Container.h"
#include "UFuncoesCalculoIPTU.h"
#include "UMensagemUsuario.h"
#include "UMigrationSupport.h"
#include "UUsuarioLogado.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.UI.Interaction.Script.h"

#include <map>

using namespace Tarvik;

// Messages read in a failure's output.
static void PrintTo(const TMensagem &AMensagem, std::ostream *os)
{
    *os << int(AMensagem.Tipo) << " \"" << AMensagem.Texto.toStdString() << '"';
}

namespace {

// A fiscal year is named by a date, its 1 January. SetUp opens this one as not closed and Lote()
// uses it unless told otherwise; tests that need a closed year add 2024 themselves.
const QDate Exercicio(2025, 1, 1);
// Exactly at the minimum length once the outer blanks are left out. The blanks stay in the
// constant so that a test can tell a reason stored as typed from one stored trimmed.
const QString MotivoValido = QStringLiteral("  emissão refeita  "); // 15 characters between blanks

// The helpers write rows straight through the DAOs or SQL, past the service under test, so a test
// can build states such as an emitted launch or a closed year without going through the operations
// that normally lead there. Results are then read back through the DAOs.
class IptuLote : public PropertyDatabase {
protected:
    // GoogleTest calls this once, before the first test of the suite. It hides the base's static
    // method of the same name, so the base must be called by hand, and first: the lines below use
    // its Db.
    static void SetUpTestSuite()
    {
        PropertyDatabase::SetUpTestSuite();
        // The script comes from the migration resources instead of being copied here, so a change
        // to the procedure reaches these tests. The last fixture test runs the procedure directly
        // and checks its recount.
        Db->Exec(MigrationResourceText(QStringLiteral("procedures/IPTU_LOTE_PROCESSA.sql")));
        // DamIptu gives each DAM a type by key, and this table holds the types.
        SeedTableWhenEmpty(Db->Connection(), QStringLiteral("TI_DAM_TIPO"), QStringLiteral("TI_DAM_TIPO.tsv"));
        // The three registrations must come before any test resolves a service: IDamService and
        // IIptuLancamentoService are both taken from the global container.
        RegisterPropertyClasses();
        RegisterCollectionClasses();
        RegisterDataAccessClasses();
    }

    void SetUp() override
    {
        PropertyDatabase::SetUp();
        // The name the cancellations are expected to record. The helpers write "CRIADOR" and
        // "CALCULO" instead, so a StatusUsuario of "FISCAL" proves that the service touched the
        // row, and "CALCULO" that it did not.
        TUsuarioLogado::Definir(QStringLiteral("FISCAL"));
        // Parametros inserts without looking for an existing row, so the years are cleared first
        // and each test starts with 2025 as its only one.
        Executar(QStringLiteral("delete from tb_parametros_imovel_iptu"));
        Parametros(Exercicio, "N");
        Lotes = std::make_shared<TIptuLoteService>(NovoDAO<TIptuLote>());
    }
    // Undoes SetUp in reverse: the service lets go of its DAO before the base tears down. The
    // logged user is set through a static call and would outlive the test, so it is blanked here.
    void TearDown() override
    {
        Lotes.reset();
        TUsuarioLogado::Definir(QString());
        PropertyDatabase::TearDown();
    }

    // Opens a fiscal year with due dates counted from its first day. For 2025-01-01 the single
    // payment falls on 1 March, the first instalment on 1 April and the second on 1 May. The third
    // is left out of the insert and stays null, which the due date test relies on. A closed year
    // is "S", an open one "N".
    void Parametros(const QDate &exercicio, const QString &encerrado)
    {
        Executar("insert into tb_parametros_imovel_iptu (data_exercicio, data_vencimento_cota_unica, "
                 "data_vencimento_1a_parcela, data_vencimento_2a_parcela, exercicio_encerrado, tipo_aliquota_iptu, "
                 "formula_vvt, formula_vve, formula_vvi, formula_iptu, formula_tcl, formula_tcc, formula_tip, "
                 "formula_tlp) values (:data, :unica, :p1, :p2, :encerrado, 'U', '', '', '', '', '', '', '', '')",
                 {{"data", exercicio},
                  {"unica", exercicio.addMonths(2)},
                  {"p1", exercicio.addMonths(3)},
                  {"p2", exercicio.addMonths(4)},
                  {"encerrado", encerrado}});
    }

    // The due dates differ on purpose from those Parametros gives the year: 10 February against 1
    // March for the single payment, no second instalment, and a third one that the year lacks. An
    // update therefore has to change a date, fill one in and clear one. The dates stay in 2025
    // even when another year is passed. Status and counters are left at their defaults.
    int32_t Lote(const QDate &exercicio = Exercicio)
    {
        auto lote = std::make_shared<TIptuLote>();
        lote->DataExercicio = exercicio;
        lote->DataLancamento = QDate(2024, 12, 1);
        lote->DataVencimentoCotaUnica = QDate(2025, 2, 10);
        lote->DataVencimento1aParcela = QDate(2025, 2, 10);
        lote->DataVencimento3aParcela = QDate(2025, 4, 10);
        lote->FaixaInicialDistrito = 1;
        lote->FaixaFinalDistrito = 9;
        lote->StatusDatahora = QDateTime(QDate(2024, 12, 1), QTime(8, 0));
        lote->StatusUsuario = QStringLiteral("CRIADOR");
        NovoDAO<TIptuLote>()->Save(lote);
        // The key was not set above; Save fills it in on the object, so it can only be read
        // afterwards. The two helpers below depend on the same order.
        return lote->IdLote;
    }
    // Status is taken as given, with no check that the step is a legal one. StatusMotivo stays
    // unset, so a test that still reads null knows that no cancellation wrote to the launch.
    int32_t Lancamento(int32_t lote, const QString &status)
    {
        auto lancamento = std::make_shared<TIptuLancamento>();
        lancamento->IdLote = lote;
        lancamento->IdImovel = 1;
        lancamento->Status = status;
        lancamento->StatusDatahora = QDateTime(QDate(2024, 12, 2), QTime(8, 0));
        lancamento->StatusUsuario = QStringLiteral("CALCULO");
        lancamento->IptuValorTotal = 100;
        NovoDAO<TIptuLancamento>()->Save(lancamento);
        return lancamento->IdLancamento;
    }
    // An IPTU DAM of a launch; paid when status is "P".
    int32_t DamIptu(int32_t lancamento, const QString &status = TDam::StatusLancado)
    {
        // The DAM finds its launch through the pair of type and IdDocumento: with the IPTU type,
        // the document is the launch. Calling this twice for one launch gives it two instalments.
        auto dam = std::make_shared<TDam>();
        dam->TipoDam.SetKey(TDamTipo::Iptu);
        dam->IdDocumento = lancamento;
        dam->Status = status;
        dam->ValorTotal = 50;
        // A paid amount is set only together with the paid status; an open DAM keeps it null.
        if (status == TDam::StatusPago)
            dam->ValorPago = 50;
        NovoDAO<TDam>()->Save(dam);
        return dam->IdDam;
    }

    std::shared_ptr<TIptuLote> LerLote(int32_t id) { return NovoDAO<TIptuLote>()->Find(QVariant(id)); }
    std::shared_ptr<TIptuLancamento> LerLancamento(int32_t id) { return NovoDAO<TIptuLancamento>()->Find(QVariant(id)); }
    // The DAM must exist, since the result of Find is used unchecked. A null status reads as an
    // empty string.
    QString StatusDam(int32_t id) { return NovoDAO<TDam>()->Find(QVariant(id))->Status.value_or(QString()); }
    // Every launch's and DAM's status and reason, to see that nothing changed.
    QStringList Estado()
    {
        // The lists are ordered by key so that two snapshots can be compared as a whole. A launch
        // 3 in status "P" without a reason reads "L3 P -", and a null is written as "-".
        QStringList estado;
        for (const auto &l : NovoDAO<TIptuLancamento>()->CreateCriteria().AddOrder("IdLancamento").List())
            estado << QString("L%1 %2 %3").arg(l->IdLancamento).arg(l->Status, l->StatusMotivo.value_or("-"));
        for (const auto &d : NovoDAO<TDam>()->CreateCriteria().AddOrder("IdDam").List())
            estado << QString("D%1 %2 %3").arg(d->IdDam).arg(d->Status.value_or("-"), d->CancelamentoMotivo.value_or("-"));
        // A batch contributes its status only. Due dates and counters are not part of the
        // snapshot, so a test that cares about them reads the batch as well.
        for (const auto &l : NovoDAO<TIptuLote>()->CreateCriteria().AddOrder("IdLote").List())
            estado << QString("B%1 %2").arg(l->IdLote).arg(l->Status);
        return estado;
    }
    // Runs the call and gives back the text of its business exception. An exception of another
    // type is not caught and fails the test by itself.
    QString Refusal(const std::function<void()> &chamada)
    {
        try {
            chamada();
        } catch (const EBusinessException &e) {
            return e.Message();
        }
        // Returned when the call went through. An equality check then fails with a readable text,
        // and the halfway-failure test compares against this very string to learn that some
        // refusal came.
        return "(no EBusinessException)";
    }
    // The refusal a call raises, as its caller sees it.
    TMensagem Recusa(const std::function<void()> &chamada)
    {
        // Unlike Refusal, this keeps the kind of message as well as its text, so a warning that
        // turns into an error is noticed.
        try {
            chamada();
        } catch (const ERecusa &e) {
            return e.Mensagem();
        }
        // The refusals expected in these tests are of kind Aviso or Erro, so this Informacao value
        // cannot be mistaken for one.
        return {TTipoMensagem::Informacao, "(sem recusa)"};
    }

    std::shared_ptr<TIptuLoteService> Lotes;
    TScriptedUserInteraction Usuario; // a service shows nothing
};

TEST_F(IptuLote, DamLinesAsTypedAndTheirDefaults)
{
    const int32_t lote = Lote();
    EXPECT_EQ(Lotes->Linha1(lote), "");
    EXPECT_EQ(Lotes->Linha2(lote), "Após vencimento, solicite a 2ª via nos postos de atendimento ou no site da Prefeitura.");

    Lotes->AlterarLinhasDAM(lote, "IPTU 2025", "");
    EXPECT_EQ(Contar("tb_iptu_lotes", "dam_linha1 = 'IPTU 2025' and dam_linha2 = ''"), 1); // empty, not NULL
    EXPECT_EQ(Lotes->Linha1(lote), "IPTU 2025");
    EXPECT_EQ(Lotes->Linha2(lote), TIptuLoteService::Linha2Padrao);

    Lotes->AlterarLinhasDAM(lote, "   ", "  Pague em dia  ");
    EXPECT_EQ(Lotes->Linha1(lote), "");
    EXPECT_EQ(Lotes->Linha2(lote), "  Pague em dia  ");

    const int32_t lancamento = Lancamento(lote, "N");
    // ASSERT stops the test here on null, because the next line dereferences the result.
    ASSERT_TRUE(Lotes->FindByLancamento(lancamento));
    EXPECT_EQ(Lotes->FindByLancamento(lancamento)->IdLote, lote);
    // An unknown launch is answered with null, not with an exception.
    EXPECT_EQ(Lotes->FindByLancamento(lancamento + 100), nullptr);
}

TEST_F(IptuLote, DueDatesFollowTheFiscalYearUnlessTheBatchIsCancelledOrTheYearClosed)
{
    const int32_t lote = Lote();
    // Gives the recount something to find: Lote() never sets the counters, so the totals of 1
    // checked below can only come from the update.
    Lancamento(lote, "P");
    EXPECT_TRUE(Lotes->AtualizarVencimentoLote(lote));
    auto lido = LerLote(lote);
    EXPECT_EQ(lido->DataVencimentoCotaUnica, QDate(2025, 3, 1));
    EXPECT_EQ(lido->DataVencimento1aParcela, QDate(2025, 4, 1));
    EXPECT_EQ(lido->DataVencimento2aParcela, QDate(2025, 5, 1));
    EXPECT_EQ(lido->DataVencimento3aParcela, std::nullopt); // the year has none
    EXPECT_EQ(lido->QtdLancamentos, 1); // totals recounted
    EXPECT_EQ(lido->QtdProcessado, 1);
    EXPECT_TRUE(Usuario.Shown().empty());

    const int32_t cancelado = Lote();
    // Set by SQL so that the batch is cancelled without the rest of a cancellation taking place.
    Executar("update tb_iptu_lotes set status = 'C' where id_lote = :id", {{"id", cancelado}});
    const int32_t encerrado = Lote(QDate(2024, 1, 1));
    Parametros(QDate(2024, 1, 1), "S");
    const QStringList antes = Estado();
    EXPECT_EQ(Recusa([&] { Lotes->AtualizarVencimentoLote(cancelado); }),
              (TMensagem{TTipoMensagem::Aviso, "O lote já está cancelado! Impossível realizar atualização de data de vencimento."}));
    // The message names the year by its full date, day first, so 2024-01-01 appears as 01/01/2024.
    EXPECT_EQ(Recusa([&] { Lotes->AtualizarVencimentoLote(encerrado); }),
              (TMensagem{TTipoMensagem::Aviso, "O exercício 01/01/2024 já está encerrado!"}));
    // The snapshot holds no dates, so the unchanged due dates are checked on the batches
    // themselves.
    EXPECT_EQ(LerLote(cancelado)->DataVencimentoCotaUnica, QDate(2025, 2, 10));
    EXPECT_EQ(LerLote(encerrado)->DataVencimentoCotaUnica, QDate(2025, 2, 10));
    EXPECT_EQ(Estado(), antes);
    EXPECT_TRUE(Usuario.Shown().empty());
}

// One launch in each of five statuses, the last already cancelled, beside a second batch that must
// not be reached. The operation has to stay within its batch and skip the launch that was
// cancelled before.
TEST_F(IptuLote, CancellingABatchCancelsItsOpenLaunches)
{
    const int32_t lote = Lote();
    std::map<QString, int32_t> lancamentos;
    for (const char *status : {"N", "P", "Z", "I", "C"})
        lancamentos[status] = Lancamento(lote, status);
    const int32_t outroLote = Lote();
    const int32_t outro = Lancamento(outroLote, "P");

    // 14 characters between blanks: refused before anything changes.
    const QStringList antes = Estado();
    // With its blanks the reason is 16 characters long and would pass; without them it is 12. The
    // refusal shows that the outer blanks do not count towards the minimum of 15.
    EXPECT_EQ(Refusal([&] { Lotes->CancelarLote(lote, "  lote errado.  "); }),
              "O motivo deve conter, no mínimo, 15 caracteres!");
    EXPECT_EQ(Estado(), antes);

    EXPECT_TRUE(Lotes->CancelarLote(lote, MotivoValido));
    for (const char *status : {"N", "P", "Z", "I"}) {
        const auto lancamento = LerLancamento(lancamentos[status]);
        EXPECT_EQ(lancamento->Status, "C") << status;
        EXPECT_EQ(lancamento->StatusMotivo, MotivoValido); // stored as typed
        EXPECT_EQ(lancamento->StatusUsuario, "FISCAL");
        EXPECT_EQ(lancamento->StatusDatahora.date(), QDate::currentDate());
    }
    // Already cancelled beforehand, so it is not cancelled again: its reason stays null instead of
    // taking the new one.
    EXPECT_EQ(LerLancamento(lancamentos["C"])->StatusMotivo, std::nullopt);
    EXPECT_EQ(LerLancamento(outro)->Status, "P");
    const auto cancelado = LerLote(lote);
    EXPECT_EQ(cancelado->Status, "C");
    EXPECT_EQ(cancelado->StatusUsuario, "FISCAL");
    // Four launches cancelled now and the one cancelled before make 5. The counter covers the
    // launches in that status, not those changed by this call.
    EXPECT_EQ(cancelado->QtdCancelado, 5);
    EXPECT_EQ(cancelado->QtdNovo, 0);
    // Lote() sets no status, and an untouched batch reads as an empty string.
    EXPECT_EQ(LerLote(outroLote)->Status, "");
}

// One emitted launch blocks the whole batch: the launch in "P" beside it is not cancelled either.
// The second batch has nothing emitted, so only its closed year can be the cause of the refusal.
TEST_F(IptuLote, ABatchWithEmittedLaunchesOrInAClosedYearIsNotCancelled)
{
    const int32_t emitido = Lote();
    Lancamento(emitido, "P");
    const int32_t lancamentoEmitido = Lancamento(emitido, "E");
    const int32_t dam = DamIptu(lancamentoEmitido);
    Parametros(QDate(2024, 1, 1), "S");
    const int32_t encerrado = Lote(QDate(2024, 1, 1));
    Lancamento(encerrado, "P");

    const QStringList antes = Estado();
    // The refusal reaches the caller with its text (a batch run or the server as much as a screen).
    EXPECT_EQ(Recusa([&] { Lotes->CancelarLote(emitido, MotivoValido); }),
              (TMensagem{TTipoMensagem::Aviso, "O lote não pode ser cancelado pois possui lançamentos emitidos!"}));
    EXPECT_EQ(Recusa([&] { Lotes->CancelarLote(encerrado, MotivoValido); }),
              (TMensagem{TTipoMensagem::Aviso, "O exercício 01/01/2024 já está encerrado!"}));
    EXPECT_EQ(Estado(), antes);
    EXPECT_EQ(StatusDam(dam), "L");
    EXPECT_TRUE(Usuario.Shown().empty());
}

// Emission is undone launch by launch, and a single paid DAM keeps its launch out. Of the five
// launches, two have a payment and stay emitted, two go back to "P" with their DAMs cancelled, and
// one was never emitted.
TEST_F(IptuLote, CancellingABatchsEmissionKeepsTheLaunchesWithAPaidDam)
{
    const int32_t lote = Lote();
    // Two launches with a paid DAM: one paid in full, one with an open instalment left.
    const int32_t pagoUnica = Lancamento(lote, "E");
    const int32_t damPagoUnica = DamIptu(pagoUnica, TDam::StatusPago);
    const int32_t pagoParcela = Lancamento(lote, "E");
    const int32_t damPagoParcela = DamIptu(pagoParcela, TDam::StatusPago);
    const int32_t damAbertoParcela = DamIptu(pagoParcela);
    // Two open launches, and one never emitted.
    const int32_t aberto1 = Lancamento(lote, "E");
    const int32_t dams1[] = {DamIptu(aberto1), DamIptu(aberto1)};
    const int32_t aberto2 = Lancamento(lote, "E");
    const int32_t dam2 = DamIptu(aberto2);
    const int32_t processado = Lancamento(lote, "P");

    EXPECT_TRUE(Lotes->CancelarEmissao(lote, MotivoValido));
    for (const int32_t id : {pagoUnica, pagoParcela}) {
        EXPECT_EQ(LerLancamento(id)->Status, "E") << id;
        EXPECT_EQ(LerLancamento(id)->StatusMotivo, std::nullopt);
    }
    EXPECT_EQ(StatusDam(damPagoUnica), "P");
    EXPECT_EQ(StatusDam(damPagoParcela), "P");
    EXPECT_EQ(StatusDam(damAbertoParcela), "L"); // the launch keeps its debt
    // Undoing an emission returns the launch to "P", ready to be emitted again, and not to "C".
    // The DAMs, in contrast, do end as "C".
    for (const int32_t id : {aberto1, aberto2}) {
        const auto lancamento = LerLancamento(id);
        EXPECT_EQ(lancamento->Status, "P") << id;
        EXPECT_EQ(lancamento->StatusMotivo, MotivoValido);
        EXPECT_EQ(lancamento->StatusUsuario, "FISCAL");
    }
    for (const int32_t id : {dams1[0], dams1[1], dam2})
        EXPECT_EQ(StatusDam(id), "C") << id;
    // The launch never emitted already has the status the others return to, so its status alone
    // proves little; the user still being "CALCULO" shows that it was not written to.
    EXPECT_EQ(LerLancamento(processado)->StatusUsuario, "CALCULO");
    const auto lido = LerLote(lote);
    // The two paid launches remain emitted. The two undone ones join the launch that was already
    // in "P", which makes 3.
    EXPECT_EQ(lido->QtdEmitido, 2);
    EXPECT_EQ(lido->QtdProcessado, 3);
    // The service says nothing; the screen's closing message counts the paid DAMs left.
    EXPECT_TRUE(Usuario.Shown().empty());
    EXPECT_EQ(TIptuLoteService::MensagemCancelamentoEmissao(GlobalContainer().Resolve<IDamService>()->QtdDAMsPagosIPTULote(lote)),
              (TMensagem{TTipoMensagem::Aviso, "Cancelamento realizado com sucesso. Porém, 2 lançamentos não foram "
                                               "cancelados pois os DAMs já se encontram pagos."}));

    // Nothing emitted is left to cancel.
    Usuario.Clear();
    // Forces the two paid launches out of "E" by SQL, as the service itself would not. With no
    // emitted launch left in the batch, the call refuses with an error instead of reporting a
    // success that changed nothing.
    Executar("update tb_iptu_lancamentos set status = 'P' where id_lote = :lote", {{"lote", lote}});
    EXPECT_EQ(Recusa([&] { Lotes->CancelarEmissao(lote, MotivoValido); }),
              (TMensagem{TTipoMensagem::Erro, "O lote não possui lançamentos emitidos. Cancelamento não realizado!"}));
    EXPECT_TRUE(Usuario.Shown().empty());
}

// The form that takes a launch works on that launch alone. The paid launch also has an open DAM,
// so the refusal shows that one payment is enough, whatever else is open.
TEST_F(IptuLote, CancellingOneLaunchsEmission)
{
    const int32_t lote = Lote();
    const int32_t pago = Lancamento(lote, "E");
    const int32_t damPago = DamIptu(pago, TDam::StatusPago);
    DamIptu(pago);
    const int32_t aberto = Lancamento(lote, "E");
    const int32_t damAberto = DamIptu(aberto);
    const int32_t vizinho = Lancamento(lote, "E");
    const int32_t damVizinho = DamIptu(vizinho);

    // A paid DAM refuses before the reason is looked at.
    const QStringList antes = Estado();
    // The reason has 5 characters and would be refused too. Getting the payment message fixes the
    // order of the checks.
    EXPECT_EQ(Recusa([&] { Lotes->CancelarEmissao(lote, pago, "curto"); }),
              (TMensagem{TTipoMensagem::Erro, "Não é possível cancelar este lançamento, pois o DAM referente já foi pago!"}));
    EXPECT_EQ(Estado(), antes);
    EXPECT_EQ(StatusDam(damPago), "P");

    Usuario.Clear();
    EXPECT_TRUE(Lotes->CancelarEmissao(lote, aberto, MotivoValido));
    EXPECT_EQ(LerLancamento(aberto)->Status, "P");
    EXPECT_EQ(StatusDam(damAberto), "C");
    EXPECT_EQ(LerLancamento(vizinho)->Status, "E");
    EXPECT_EQ(StatusDam(damVizinho), "L");
    // Three launches were emitted and one was undone, leaving the paid one and the neighbour.
    EXPECT_EQ(LerLote(lote)->QtdEmitido, 2);
    EXPECT_TRUE(Usuario.Shown().empty()); // the closing message is the whole batch's

    // A launch of another batch, or of a closed year, is not touched.
    EXPECT_FALSE(Lotes->CancelarEmissao(lote + 100, vizinho, MotivoValido));
    Parametros(QDate(2024, 1, 1), "S");
    const int32_t encerrado = Lote(QDate(2024, 1, 1));
    const int32_t lancamentoEncerrado = Lancamento(encerrado, "E");
    const TMensagem exercicioEncerrado{TTipoMensagem::Aviso, "O exercício 01/01/2024 já está encerrado!"};
    // Both forms of CancelarEmissao, for one launch and for the batch, must check the year and
    // give the same message.
    EXPECT_EQ(Recusa([&] { Lotes->CancelarEmissao(encerrado, lancamentoEncerrado, MotivoValido); }), exercicioEncerrado);
    EXPECT_EQ(Recusa([&] { Lotes->CancelarEmissao(encerrado, MotivoValido); }), exercicioEncerrado);
    EXPECT_EQ(LerLancamento(lancamentoEncerrado)->Status, "E");
    EXPECT_TRUE(Usuario.Shown().empty());
}

// Cancelling an emission touches several DAMs and then the launch, so it must happen as a whole.
// The DAM that fails is created second, which lets the first one be cancelled before the error.
TEST_F(IptuLote, AFailureHalfwayChangesNothing)
{
    const int32_t lote = Lote();
    const int32_t lancamento = Lancamento(lote, "E");
    DamIptu(lancamento);
    // The second instalment has a live Pix charge, which cannot be taken down yet.
    const int32_t comPix = DamIptu(lancamento);
    Executar("update tb_dam set pix = 'S', pix_referencia = 'REF-9' where id_dam = :id", {{"id", comPix}});

    const QStringList antes = Estado();
    // Only the fact of a business exception is checked, not its text. The call for one launch and
    // the call for the batch each have to undo what they began.
    EXPECT_NE(Refusal([&] { Lotes->CancelarEmissao(lote, lancamento, MotivoValido); }), "(no EBusinessException)");
    EXPECT_NE(Refusal([&] { Lotes->CancelarEmissao(lote, MotivoValido); }), "(no EBusinessException)");
    EXPECT_EQ(Estado(), antes); // the first instalment's cancellation went back too
    EXPECT_TRUE(Usuario.Shown().empty());
}

// Uses TEST without the fixture: the message is built by a static function from a count alone and
// needs no database.
TEST(IptuLoteMensagens, ClosingMessageOfAnEmissionCancellation)
{
    // Zero, one and many take different sentences. With 1 the noun, the verb and the DAM are all
    // singular, so the wording cannot come from putting the number into the plural text. Only zero
    // is plain information; the others are warnings.
    const struct {
        int32_t pagos;
        TMensagem mensagem;
    } casos[] = {
        {0, {TTipoMensagem::Informacao, "Cancelamento realizado com sucesso!"}},
        {1,
         {TTipoMensagem::Aviso,
          "Cancelamento realizado com sucesso. Porém, 1 lançamento não foi cancelado pois o DAM já se encontra pago."}},
        {3,
         {TTipoMensagem::Aviso, "Cancelamento realizado com sucesso. Porém, 3 lançamentos não foram cancelados pois "
                                "os DAMs já se encontram pagos."}},
    };
    for (const auto &c : casos)
        EXPECT_EQ(TIptuLoteService::MensagemCancelamentoEmissao(c.pagos), c.mensagem) << c.pagos;
}

TEST_F(IptuLote, CancellingALaunch)
{
    const int32_t lote = Lote();
    const int32_t processado = Lancamento(lote, "P");
    const int32_t emitido = Lancamento(lote, "E");
    // Taken from the container, unlike Lotes, so this also depends on the registrations made in
    // SetUpTestSuite.
    auto lancamentos = GlobalContainer().Resolve<IIptuLancamentoService>();

    // As for a batch, the outer blanks are not counted: 12 characters remain of 16.
    EXPECT_EQ(Refusal([&] { lancamentos->CancelarLancamento(processado, "  lote errado.  "); }),
              "O motivo deve conter, no mínimo, 15 caracteres!");
    EXPECT_EQ(Recusa([&] { lancamentos->CancelarLancamento(emitido, MotivoValido); }),
              (TMensagem{TTipoMensagem::Aviso, "Não é possível cancelar o lançamento selecionado, pois o mesmo já foi emitido!"}));
    EXPECT_EQ(LerLancamento(emitido)->Status, "E");

    lancamentos->CancelarLancamento(processado, MotivoValido);
    const auto cancelado = LerLancamento(processado);
    EXPECT_EQ(cancelado->Status, "C");
    // Here the stored reason gets a prefix, while cancelling a batch or an emission stores it
    // bare. The blanks are kept after the prefix.
    EXPECT_EQ(cancelado->StatusMotivo, "Motivo: " + MotivoValido);
    EXPECT_EQ(cancelado->StatusUsuario, "FISCAL");
    // Cancelling a launch also refreshes the counters of its batch.
    EXPECT_EQ(LerLote(lote)->QtdCancelado, 1);

    Parametros(QDate(2024, 1, 1), "S");
    const int32_t encerrado = Lancamento(Lote(QDate(2024, 1, 1)), "P");
    EXPECT_EQ(Recusa([&] { lancamentos->CancelarLancamento(encerrado, MotivoValido); }),
              (TMensagem{TTipoMensagem::Aviso, "O exercício 01/01/2024 já está encerrado!"}));
    EXPECT_EQ(LerLancamento(encerrado)->Status, "P");
    // The closing message is the screen's.
    EXPECT_TRUE(Usuario.Shown().empty());
}

// The steps form a chain and their order matters: the batch cannot be cancelled while a launch is
// emitted, so the emission is undone first, then the other launch is cancelled, and only then does
// cancelling the batch succeed.
TEST_F(IptuLote, TheIptuFunctionsForwardToTheServices)
{
    const int32_t lote = Lote();
    const int32_t emitido = Lancamento(lote, "E");
    const int32_t dam = DamIptu(emitido);
    const int32_t novo = Lancamento(lote, "N");

    EXPECT_TRUE(TFuncoesCalculoIPTU::LotePossuiLancamentosEmitidos(lote));
    EXPECT_THROW(TFuncoesCalculoIPTU::CancelarLote(lote, MotivoValido), ERecusa);
    TFuncoesCalculoIPTU::CancelarEmissaoLancamento(lote, emitido, MotivoValido);
    EXPECT_EQ(StatusDam(dam), "C");
    // The launch went back to "P" two lines above, so what blocked the batch is gone.
    EXPECT_FALSE(TFuncoesCalculoIPTU::LotePossuiLancamentosEmitidos(lote));
    TFuncoesCalculoIPTU::CancelarLancamento(lote, novo, MotivoValido);
    EXPECT_EQ(LerLancamento(novo)->Status, "C");
    EXPECT_TRUE(TFuncoesCalculoIPTU::AtualizarVencimentoLote(lote));
    EXPECT_TRUE(TFuncoesCalculoIPTU::CancelarLote(lote, MotivoValido));
    EXPECT_EQ(LerLote(lote)->Status, "C");
    // By now both launches are cancelled and no emission is left to undo.
    EXPECT_THROW(TFuncoesCalculoIPTU::CancelarEmissao(lote, MotivoValido), ERecusa);
    // Spoils the counter so that the value read afterwards must come from the procedure. It finds
    // 2 because cancelled launches still count towards the total.
    Executar("update tb_iptu_lotes set qtd_lancamentos = 0 where id_lote = :id", {{"id", lote}});
    TFuncoesCalculoIPTU::ExecuteProcedureIptuLoteProcessa(lote);
    EXPECT_EQ(LerLote(lote)->QtdLancamentos, 2);
}

} // namespace
