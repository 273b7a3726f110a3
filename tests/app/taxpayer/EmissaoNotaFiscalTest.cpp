// The service invoice's emission, cancellation and undo on copies of the shared fixture, extended
// with a public-body taker and revenues for IR, INSS and an extra line: the DAMs by receipt type
// (their bar codes read back), an invoice without tax, a re-emission, a failing print-out and a
// process killed halfway (nothing counted twice, one set of DAMs), the Pix charges against a local
// Pix peer, the emission dialog's presets, and the reason box of the cancellation and of its undo.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDatabase.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"
#include "TestHttpServer.h"
#include "TestProcessoFilho.h"
#include "TestRecusa.h"

#include "DataService.NotaFiscal.h"
#include "UCicloDocumento.h"
#include "UDMDocumentos.h"
#include "UFImprimirNotaFiscal.h"
#include "UFNotasFiscais.h"
#include "UFuncoes.h"
#include "UFuncoesCodigoBarra.h"
#include "UMensagemUsuario.h"
#include "UPixService.h"
#include "UEditoresLetras.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <unistd.h>

using namespace Tarvik;

namespace {
// The service with its print-out and its dialog open to the test: the print-out can fail (or end
// the process) once armed, and the dialog answers from the test instead of waiting for a user.
class TNotaFiscalServiceEmissao : public TNotaFiscalService {
public:
    using TNotaFiscalService::TNotaFiscalService;

    // Hook for the moment between the DAMs' commit and the count of the emission. A test throws
    // here to make the print-out fail, or calls _exit to end the process. When it is empty the
    // print-out goes on as usual.
    std::function<void()> AntesDaImpressao;
    std::function<bool(TFImprimirNotaFiscal &)> Dialogo;
    // The emission as the screens offer it, the dialog answered by Dialogo (Cancel when empty).
    void EmitirPelaTela(int32_t AId, bool AMostrarDocumento)
    {
        // The lambda looks Dialogo up when the dialog opens, so a test may set or replace it after
        // the service is built. An empty Dialogo is tested first because calling an empty
        // std::function would throw.
        EmitirNotaFiscalComDialogo(*this, AId, AMostrarDocumento, [this](TFImprimirNotaFiscal &ADialogo) { return Dialogo ? Dialogo(ADialogo) : false; });
    }
    // The options of each print-out that got past AntesDaImpressao, in order. A cancelled dialog
    // or a throwing hook adds nothing, so the size tells how many print-outs were really prepared.
    std::vector<TOpcoesImpressaoNotaFiscal> Impressoes;

protected:
    // The hook comes before the record and the real preparation, so a hook that throws leaves
    // neither an entry in Impressoes nor a report.
    std::shared_ptr<const TPreparedReport> PrepararImpressao(int32_t AIdNota, const TOpcoesImpressaoNotaFiscal &AOpcoes) override
    {
        if (AntesDaImpressao)
            AntesDaImpressao();
        Impressoes.push_back(AOpcoes);
        return TNotaFiscalService::PrepararImpressao(AIdNota, AOpcoes);
    }
};

// The text the local Pix server returns as QrCode. It is a plain constant, so the tests need no
// real charge.
const QString EmissaoNotaPix =
    QStringLiteral("00020101021226890014br.gov.bcb.pix2567pix.exemplo.gov.br/qr/v2/cobv/77a1c2d35204000053039865802BR6304ABCD");

// A DAM as the tests read it back.
struct TDamLido {
    // The id is also what the bar code must carry, see ConferirCodigoBarras.
    int32_t Id = 0;
    QStringList Receitas; // "id:valor" of the filled slots, in slot order
    double Total = 0;
    QDate Vencimento;
    QString CodigoBarras;
    QString Linha;
    // A NULL in the column is read as -1, so a DAM saved but not yet printed (0) differs from one
    // whose counter was never filled.
    int QtdImpressao = 0;
    QString Status;
    QString Pix;
    QString PixReferencia;
};

class EmissaoNotaFiscal : public KlvFixtureTest {
protected:
    // Kept so that a test can take the permission away after SetUp by clearing Permissoes.
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        auto main = Connection();
        // The lambda holds its own shared pointer to the connection. TearDown must set the
        // provider back to nullptr, or the connection would live on past the test.
        TFuncoes::SetConnectionProvider([main] { return main; });
        Acesso = TTestAccessControl::Registrar({QStringLiteral("LAN_NF_EMI")});
        // The Pix settings are global to the process, so the ones found here are put back in
        // TearDown.
        FPixAnterior = PixSettings();
        TPixSettings pix;
        // The charges go to the server inside this test, which also counts the requests it gets.
        pix.EnderecoBase = Servidor.Url(QStringLiteral("/api/pix/"));
        pix.Token = QStringLiteral("tok-nota");
        pix.TimeoutMs = 5000;
        SetPixSettings(pix);
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // The hook receives a raw pointer and takes ownership of it, so a preview lands in Previas
        // instead of on a screen. It captures this, which is why TearDown has to restore the
        // former hook before the fixture goes away.
        FGanchoAnterior = TReportPreview::SetShowHook(
            [this](TReportPreview *APreview) { Previas.push_back(std::shared_ptr<TReportPreview>(APreview)); });
        Ui = std::make_unique<TScriptedUserInteraction>();

        // A public body taking services, revenues for IR, INSS and an extra line.
        Executar("INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, CPF_CNPJ, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, "
                 "ORGAO_PUBLICO) VALUES (2, 'J', 'SECRETARIA MUNICIPAL DA SAÚDE', '13927801000149', 1, '100', 1, '40020000', 'S')");
        Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, ID_CONVENIO) "
                 "VALUES (8, '11130311', 'IRRF', 1.5, 'P', 'N', 1)");
        Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, ID_CONVENIO) "
                 "VALUES (9, '12100000', 'INSS', 11, 'P', 'N', 1)");
        Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, ID_CONVENIO) "
                 "VALUES (10, '11220100', 'TAXA DE EXPEDIENTE', 12.5, 'V', 'N', 1)");
        // Invoice 1 of the data set: the bakery's 1.000,00 to Maria, ISS 50,00 at 5%.
        Executar("UPDATE TB_NOTA_FISCAL SET ALIQUOTA_BASE_CALCULO = 5 WHERE ID_NOTA_FISCAL = 1");
        // The single line of 1 x 1000 agrees with the invoice's total of 1.000,00.
        Executar("INSERT INTO TB_NOTA_FISCAL_ITEM (ID_NF_LANCAMENTO, ID_NOTA_FISCAL, ORDEM, UNIDADE, DESCRICAO, QUANTIDADE, "
                 "VALOR_UNITARIO, VALOR_TOTAL) VALUES (NEXT VALUE FOR TB_NOTA_FISCAL_ITEM_PK, 1, 1, 'UN', "
                 "'Sistema de pedidos', 1, 1000, 1000)");
        Servico = NovoServico();
    }
    void TearDown() override
    {
        // The service goes first because its DAO works on the fixture's connection, and the base
        // TearDown comes last for the same reason. The previews are released while the report
        // module still exists.
        Servico.reset();
        Previas.clear();
        Ui.reset();
        TReportPreview::SetShowHook(FGanchoAnterior);
        LiberarDmDocumentos();
        SetPixSettings(FPixAnterior);
        Acesso->Permissoes.clear();
        // Drops the shared pointer to the connection that the provider of SetUp was holding.
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    std::shared_ptr<TNotaFiscalServiceEmissao> NovoServico()
    {
        // Takes the connection and mapping current at the time of the call. The killed-process
        // test relies on this to get a fresh service after it has closed and reopened the
        // connection.
        return std::make_shared<TNotaFiscalServiceEmissao>(
            std::make_shared<TGenericDAO<TNotaFiscal>>(true, Connection(), DesktopMapping()));
    }
    void Executar(const QString &ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), ASql); }

    // Invoice 1 with the receipt type and the lines given (ISS 50,00 always unless AIss is false).
    void Nota(const QString &ATipoRecibo, bool AIss, bool ATaxa, bool AExtra, bool AIr, bool AInss = false)
    {
        // The SET list is built from the flags. The ISS columns are written either way, with
        // values or with NULL, but the fee, the extra line, the IR and the INSS are written only
        // when asked for. A second call therefore keeps those lines from an earlier one unless the
        // test clears them itself.
        QStringList sets{QStringLiteral("TIPO_RECIBO = '%1'").arg(ATipoRecibo)};
        sets << (AIss ? QStringLiteral("ISS_ID = 6, ISS_TIPO_VALOR = 'I', ISS_BASE_CALCULO = 1000, ISS_REFERENCIA = 5, ISS_VALOR = 50")
                      : QStringLiteral("ISS_ID = NULL, ISS_TIPO_VALOR = NULL, ISS_BASE_CALCULO = NULL, ISS_REFERENCIA = NULL, "
                                       "ISS_VALOR = NULL"));
        if (ATaxa)
            sets << QStringLiteral("TAXA_ID = 7, TAXA_TIPO_VALOR = 'V', TAXA_REFERENCIA = 80, TAXA_VALOR = 80");
        if (AExtra)
            sets << QStringLiteral("REC1_ID = 10, REC1_TIPO_VALOR = 'V', REC1_REFERENCIA = 12.5, REC1_VALOR = 12.5");
        if (AIr)
            sets << QStringLiteral("IR_ID = 8, IR_TIPO_VALOR = 'I', IR_BASE_CALCULO = 1000, IR_REFERENCIA = 1.5, IR_VALOR = 15");
        if (AInss)
            sets << QStringLiteral("INSS_ID = 9, INSS_TIPO_VALOR = 'I', INSS_BASE_CALCULO = 1000, INSS_REFERENCIA = 11, "
                                   "INSS_VALOR = 110");
        Executar(QStringLiteral("UPDATE TB_NOTA_FISCAL SET ") + sets.join(QStringLiteral(", ")) +
                 QStringLiteral(" WHERE ID_NOTA_FISCAL = 1"));
    }

    // Reads the DAMs of one invoice in id order, which the tests use as creation order: for
    // receipt "S", dams[0] holds the ISS side and dams[1] the IR. The type filter is needed
    // because id_documento alone does not say what kind of document the DAM belongs to.
    std::vector<TDamLido> Dams(int32_t ANota = 1)
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << QStringLiteral(
            "select id_dam, rec1_id, rec1_valor, rec2_id, rec2_valor, rec3_id, rec3_valor, rec4_id, rec4_valor, rec5_id, "
            "rec5_valor, valor_total, data_vencimento, codigo_barras, linha_digitavel, qtd_impressao, status, pix, "
            "pix_referencia, id_tipo_dam, parcela_num, parcela_qtd, valor_parcela "
            "from tb_dam where id_tipo_dam = 1 and id_documento = :nota order by id_dam");
        query->setParamValue(QStringLiteral("nota"), ANota);
        query->Open();
        std::vector<TDamLido> lista;
        // The fields are read by position, so the select list and the indexes below must change
        // together.
        for (TDataSet &d = query->getDataset(); !d.Eof(); d.Next()) {
            TDamLido dam;
            dam.Id = d.Fields()[0].AsInteger();
            // Slot n has its revenue id in field 1 + 2n and its value in field 2 + 2n: n = 2 gives
            // fields 5 and 6, rec3_id and rec3_valor. A slot without a revenue is skipped, so
            // Receitas has no gaps.
            for (int n = 0; n < 5; ++n)
                if (!d.Fields()[1 + 2 * n].IsNull())
                    dam.Receitas << QStringLiteral("%1:%2").arg(d.Fields()[1 + 2 * n].AsInteger()).arg(d.Fields()[2 + 2 * n].AsFloat());
            dam.Total = d.Fields()[11].AsFloat();
            dam.Vencimento = d.Fields()[12].Value().toDate();
            dam.CodigoBarras = d.Fields()[13].AsString();
            dam.Linha = d.Fields()[14].AsString();
            dam.QtdImpressao = d.Fields()[15].IsNull() ? -1 : d.Fields()[15].AsInteger();
            dam.Status = d.Fields()[16].AsString();
            dam.Pix = d.Fields()[17].AsString();
            dam.PixReferencia = d.Fields()[18].AsString();
            // Checked on each read, so any test that lists DAMs also proves that they are single
            // payments: instalment number 0 of 1, with the instalment's value equal to the total.
            EXPECT_EQ(d.Fields()[20].AsInteger(), 0);
            EXPECT_EQ(d.Fields()[21].AsInteger(), 1);
            EXPECT_DOUBLE_EQ(d.Fields()[22].AsFloat(), dam.Total);
            lista.push_back(dam);
        }
        return lista;
    }
    int QtdEmitida() { return Value("select qtd_emitida from tb_nota_fiscal where id_nota_fiscal = 1").toInt(); }
    QString Status() { return Value("select status from tb_nota_fiscal where id_nota_fiscal = 1").toString(); }
    void Emitir(const QString &ATipoRecibo = QStringLiteral("B"), bool AOp = true)
    {
        // Emits invoice 1 directly, without the dialog. The receipt type passed is the one a user
        // would have chosen there, which need not be the one stored in the invoice.
        Servico->EmitirNotaFiscal(1, true, AOp, true, false, ATipoRecibo);
    }
    // The texts of every page of the last print-out shown.
    QStringList TextosDaUltimaPrevia()
    {
        // Needs at least one preview, since back() on an empty vector is undefined. Call it only
        // after an emission that succeeded.
        QStringList textos;
        const TPreparedReport &impresso = Previas.back()->Report();
        for (int p = 0; p < impresso.PageCount(); ++p)
            textos << impresso.PageTexts(p);
        return textos;
    }
    static void ConferirCodigoBarras(const TDamLido &ADam)
    {
        // The fatal check ends only this helper, not the test that called it. It comes first
        // because the fields are cut from a code of exactly 44 digits.
        ASSERT_EQ(ADam.CodigoBarras.size(), 44) << ADam.CodigoBarras.toStdString();
        const TCamposCodigoBarraFEBRABAN campos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(ADam.CodigoBarras);
        EXPECT_EQ(campos.IdDam, ADam.Id);
        // The code holds cents, so 142.5 must read back as 14250. Rounding guards against a
        // product that falls a hair below the whole number.
        EXPECT_EQ(campos.ValorCentavos, std::llround(ADam.Total * 100));
        EXPECT_EQ(campos.DataVencimento, ADam.Vencimento);
        // The stored line has two blanks between its groups where the function gives one, so the
        // blanks are doubled before comparing.
        EXPECT_EQ(ADam.Linha, TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(ADam.CodigoBarras).replace(' ', "  "));
    }
    // Turns Pix on for agreement 1 and makes the server answer with an active charge. It can be
    // called again to put the good answer back after a test has replaced it.
    void ComPix()
    {
        Executar("update tb_convenio set pix = 'S' where id_convenio = 1");
        Servidor.RespostaPadrao(TTestHttpAnswer::Json(
            QJsonDocument(QJsonObject{{"EstadoSolicitacao", "ATIVA"}, {"CodigoConciliacaoSolicitante", "CONC-NF"},
                                      {"QrCode", EmissaoNotaPix}, {"ValorPagamento", 0}, {"CpfPagador", 0}, {"CnpjPagador", 0}})
                .toJson(QJsonDocument::Compact)));
    }

    TTestHttpServer Servidor;
    std::shared_ptr<TNotaFiscalServiceEmissao> Servico;
    // The previews in the order they were shown, the latest at the back. An emission that shows
    // nothing leaves the size unchanged, and the tests count on that.
    std::vector<std::shared_ptr<TReportPreview>> Previas;
    std::unique_ptr<TScriptedUserInteraction> Ui;

private:
    TPixSettings FPixAnterior;
    TReportPreview::TShowHook FGanchoAnterior;
};

} // namespace

// ---- DAMs ----

TEST_F(EmissaoNotaFiscal, FirstEmissionOfReceiptSMakesTheIssDamAndTheIrDam)
{
    // All five lines are set. The first DAM adds 50 + 80 + 12.5 = 142.5, the IR of 15 gets a DAM
    // of its own, and the INSS of 110 appears in neither.
    Nota("S", true, true, true, true, true);
    Emitir();
    const auto dams = Dams();
    ASSERT_EQ(dams.size(), 2u);
    EXPECT_EQ(dams[0].Receitas, (QStringList{"6:50", "7:80", "10:12.5"}));
    EXPECT_DOUBLE_EQ(dams[0].Total, 142.5);
    EXPECT_EQ(dams[1].Receitas, (QStringList{"8:15"}));
    EXPECT_DOUBLE_EQ(dams[1].Total, 15);
    for (const TDamLido &dam : dams) {
        EXPECT_EQ(dam.Vencimento, QDate(2024, 4, 10));
        EXPECT_EQ(dam.Status, QStringLiteral("L"));
        // The DAMs are created and counted as printed within the same emission, so the counter is
        // already 1.
        EXPECT_EQ(dam.QtdImpressao, 1);
        EXPECT_EQ(dam.Pix, QStringLiteral("N"));
        ConferirCodigoBarras(dam);
    }
    // Same due date but another id and amount, so the codes must differ.
    EXPECT_NE(dams[0].CodigoBarras, dams[1].CodigoBarras);
    EXPECT_EQ(Status(), QStringLiteral("E"));
    EXPECT_EQ(QtdEmitida(), 1);
    EXPECT_EQ(Value("select id_convenio from tb_dam where id_dam = " + QString::number(dams[0].Id)).toInt(), 1);
    EXPECT_EQ(Value("select id_contribuinte from tb_dam where id_dam = " + QString::number(dams[1].Id)).toInt(), 2);
    // The whole print-out comes in one preview, not one for each document.
    ASSERT_EQ(Previas.size(), 1u);
    EXPECT_EQ(Servidor.QtdRequisicoes(), 0); // the agreement collects without Pix
}

TEST_F(EmissaoNotaFiscal, TheReceiptTypeAndTheLinesDecideTheDams)
{
    struct Caso {
        const char *Recibo;
        bool Iss, Taxa, Extra, Ir;
        std::vector<QStringList> Esperado;
    };
    // For receipt "S" the IR is split off into a second DAM, while "L" joins it as the last slot
    // of the single one. Where no line other than the INSS is left, no DAM is made at all, which
    // is the empty list of the last case.
    const std::vector<Caso> casos{
        {"S", true, false, false, false, {{"6:50"}}},
        {"S", false, false, false, true, {{"8:15"}}},
        {"S", false, true, false, true, {{"7:80"}, {"8:15"}}},
        {"L", true, true, true, true, {{"6:50", "7:80", "10:12.5", "8:15"}}},
        {"B", false, false, false, true, {{"8:15"}}},
        {"B", false, false, false, false, {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::string(caso.Recibo) + (caso.Iss ? " iss" : "") + (caso.Taxa ? " taxa" : "") +
                     (caso.Extra ? " extra" : "") + (caso.Ir ? " ir" : ""));
        // The cases share one database. The DAMs of the case before are deleted and its optional
        // lines set to NULL, because Nota writes those lines only when their flag is true.
        Executar("DELETE FROM TB_DAM WHERE ID_DOCUMENTO = 1");
        Executar("UPDATE TB_NOTA_FISCAL SET TAXA_ID = NULL, TAXA_VALOR = NULL, REC1_ID = NULL, REC1_VALOR = NULL, "
                 "IR_ID = NULL, IR_VALOR = NULL WHERE ID_NOTA_FISCAL = 1");
        // The INSS is set in every case, yet revenue 9 is in none of the expected lists: it is
        // withheld from the payment but never collected by a DAM.
        Nota(caso.Recibo, caso.Iss, caso.Taxa, caso.Extra, caso.Ir, true);
        // Saves the DAMs without printing, so the print counter must still be 0 below.
        Servico->SalvarDAM(1);
        std::vector<QStringList> receitas;
        for (const TDamLido &dam : Dams()) {
            receitas.push_back(dam.Receitas);
            EXPECT_EQ(dam.QtdImpressao, 0);
            ConferirCodigoBarras(dam);
        }
        EXPECT_EQ(receitas, caso.Esperado);
    }
}

TEST_F(EmissaoNotaFiscal, ADamThatCannotBeWrittenLeavesNoDamOfTheInvoice)
{
    Nota("S", true, false, false, true);
    // The IR DAM's amount does not fit in a bar code: the second DAM fails after the first was written.
    Executar("UPDATE TB_NOTA_FISCAL SET IR_VALOR = 1000000000000 WHERE ID_NOTA_FISCAL = 1");
    // A thousand billion is 10^14 cents, 15 digits, while the value field of a FEBRABAN code holds
    // 11.
    EXPECT_THROW(Servico->SalvarDAM(1), Tarvik::Exception);
    // The ISS DAM was valid on its own, so an empty list shows that both DAMs are written in one
    // transaction.
    EXPECT_TRUE(Dams().empty());

    // The IR goes back to 15 so that the missing rate is the only thing left that can stop this
    // emission.
    Executar("UPDATE TB_NOTA_FISCAL SET IR_VALOR = 15, ALIQUOTA_BASE_CALCULO = NULL WHERE ID_NOTA_FISCAL = 1");
    EXPECT_THROW(Emitir(), EBusinessException);
    EXPECT_TRUE(Dams().empty());
    // A refusal at this stage leaves the invoice launched and uncounted, as if the emission had
    // never been asked for.
    EXPECT_EQ(Status(), QStringLiteral("L"));
    EXPECT_EQ(QtdEmitida(), 0);
}

// ---- Emission ----

TEST_F(EmissaoNotaFiscal, AnInvoiceWithoutTaxIsEmittedWithoutDam)
{
    // Having no DAM is a valid result, not an error: the invoice still moves to "E" and is
    // counted.
    Nota("B", false, false, false, false);
    Emitir();
    EXPECT_TRUE(Dams().empty());
    EXPECT_EQ(Status(), QStringLiteral("E"));
    EXPECT_EQ(QtdEmitida(), 1);
    ASSERT_EQ(Previas.size(), 1u);
    // Only the invoice page: a private taker gets no payment order, and there is no DAM.
    EXPECT_EQ(Previas[0]->PageCount(), 1);
}

TEST_F(EmissaoNotaFiscal, ReEmissionCountsAgainAndPrintsTheReceiptTypeChosen)
{
    // Taker 2 is the public body, and the payment order with its receipt sentence is printed only
    // for one.
    Executar("UPDATE TB_NOTA_FISCAL SET ID_TOMADOR = 2 WHERE ID_NOTA_FISCAL = 1");
    Nota("S", true, false, false, true);
    Emitir(QStringLiteral("B"));
    // The first emission prints the stored type, whatever the dialog said.
    EXPECT_TRUE(TextosDaUltimaPrevia().join(' ').contains(QStringLiteral("importância líquida")));
    // The net value of the stored type "S": 1000 - 50 of ISS - 15 of IR = 935.
    EXPECT_TRUE(TextosDaUltimaPrevia().contains(QStringLiteral("935,00")));
    const auto primeiros = Dams();
    ASSERT_EQ(primeiros.size(), 2u);
    // Cancels the IR DAM directly in the database, so the next emission meets one open and one
    // cancelled DAM.
    Executar(QStringLiteral("UPDATE TB_DAM SET STATUS = 'C' WHERE ID_DAM = %1").arg(primeiros[1].Id));

    // The invoice is in status "E" by now, so this time the "B" passed decides the receipt.
    Emitir(QStringLiteral("B"));
    const auto dams = Dams();
    ASSERT_EQ(dams.size(), 2u);
    // The same ids and the same number of DAMs: a re-emission reuses what the first one saved.
    EXPECT_EQ(dams[0].Id, primeiros[0].Id);
    EXPECT_EQ(dams[0].QtdImpressao, 2);
    EXPECT_EQ(dams[1].QtdImpressao, 1); // cancelled meanwhile: not counted
    EXPECT_EQ(QtdEmitida(), 2);
    EXPECT_EQ(Status(), QStringLiteral("E"));
    ASSERT_EQ(Previas.size(), 2u);
    EXPECT_TRUE(TextosDaUltimaPrevia().join(' ').contains(QStringLiteral("importância bruta")));
    // The gross receipt deducts neither the ISS nor the IR, so the net value of the first
    // print-out must be gone.
    EXPECT_FALSE(TextosDaUltimaPrevia().contains(QStringLiteral("935,00")));
}

TEST_F(EmissaoNotaFiscal, AFailingPrintOutLeavesTheCountersAndTheStatusButKeepsTheDams)
{
    Nota("S", true, false, false, true);
    // The hook runs when the DAMs are already committed but the counters are not, which is why the
    // two end up in different states below.
    Servico->AntesDaImpressao = [] { throw EBusinessException(QStringLiteral("impressora sem papel")); };
    // The message reaches the caller unchanged, neither wrapped nor replaced.
    EXPECT_EQ(messageOf<EBusinessException>([&] { Emitir(); }), QStringLiteral("impressora sem papel"));
    auto dams = Dams();
    ASSERT_EQ(dams.size(), 2u);
    EXPECT_EQ(dams[0].QtdImpressao, 0);
    EXPECT_EQ(dams[1].QtdImpressao, 0);
    EXPECT_EQ(QtdEmitida(), 0);
    EXPECT_EQ(Status(), QStringLiteral("L"));
    EXPECT_TRUE(Previas.empty());

    // The same service emits again: counted once, from the stored values.
    Servico->AntesDaImpressao = nullptr;
    // The DAMs left by the failed attempt are found and used again, so there are still two and not
    // four.
    Emitir();
    dams = Dams();
    ASSERT_EQ(dams.size(), 2u);
    EXPECT_EQ(dams[0].QtdImpressao, 1);
    EXPECT_EQ(dams[1].QtdImpressao, 1);
    EXPECT_EQ(QtdEmitida(), 1);
    EXPECT_EQ(Status(), QStringLiteral("E"));
}

TEST_F(EmissaoNotaFiscal, WithoutThePermissionNothingIsWrittenOrShown)
{
    Nota("S", true, false, false, true);
    Acesso->Permissoes.clear();
    const QString erro = messageOf<EBusinessException>([&] { Emitir(); });
    // The message names the missing permission, so that the user knows what to ask for.
    EXPECT_TRUE(erro.contains(QStringLiteral("LAN_NF_EMI"))) << erro.toStdString();
    EXPECT_TRUE(Dams().empty());
    EXPECT_EQ(QtdEmitida(), 0);
    EXPECT_TRUE(Previas.empty());
    // Dialogo is empty, so the dialog alone would just cancel in silence. The exception shows that
    // the screen's way in checks the permission too.
    EXPECT_THROW(Servico->EmitirPelaTela(1, true), EBusinessException);
}

TEST_F(EmissaoNotaFiscal, PixChargesAreAskedOnceForTheInvoiceDams)
{
    ComPix();
    Nota("S", true, false, false, true);
    Emitir();
    auto dams = Dams();
    ASSERT_EQ(dams.size(), 2u);
    for (const TDamLido &dam : dams) {
        EXPECT_EQ(dam.Pix, QStringLiteral("S"));
        EXPECT_EQ(dam.PixReferencia, QStringLiteral("CONC-NF"));
    }
    // One request for each of the two DAMs.
    EXPECT_EQ(Servidor.QtdRequisicoes(), 2);
    EXPECT_TRUE(TextosDaUltimaPrevia().contains(QStringLiteral("Pague com PIX")));

    // The DAMs already carry their charge reference, so the server's count must stay at 2 while
    // the invoice's own count goes up.
    Emitir();
    EXPECT_EQ(Servidor.QtdRequisicoes(), 2);
    EXPECT_EQ(QtdEmitida(), 2);
}

TEST_F(EmissaoNotaFiscal, AFailingPixServiceKeepsTheDamsAndCountsNothing)
{
    ComPix();
    // Replaces the good answer of ComPix, so it must come after that call. The agreement still
    // collects with Pix, but the server now answers 503.
    Servidor.RespostaPadrao(TTestHttpAnswer::Json(QByteArrayLiteral("{\"mensagem\":\"indisponível\"}"), 503));
    Nota("S", true, false, false, false);
    EXPECT_ANY_THROW(Emitir());
    // The DAM was committed before the charge was asked for, so it survives the failure and waits
    // for the next attempt.
    ASSERT_EQ(Dams().size(), 1u);
    EXPECT_EQ(QtdEmitida(), 0);
    EXPECT_EQ(Status(), QStringLiteral("L"));

    ComPix();
    Emitir();
    ASSERT_EQ(Dams().size(), 1u);
    // Still one DAM, now completed with its charge: the retry asks Pix for the DAM it finds
    // instead of making another.
    EXPECT_EQ(Dams()[0].PixReferencia, QStringLiteral("CONC-NF"));
    EXPECT_EQ(QtdEmitida(), 1);
}

TEST_F(EmissaoNotaFiscal, TheDialogIsPresetFromTheInvoiceAndEmitsWithItsAnswers)
{
    Nota("L", true, false, false, false);
    Executar("UPDATE TB_PARAMETROS SET IMPRIMIR_OP = 'N'");
    QStringList vistos;
    Servico->Dialogo = [&](TFImprimirNotaFiscal &d) {
        // Joins the three presets and the invoice's id into one word. "SNL1" means print the
        // invoice, leave out the payment order, receipt type "L", invoice 1.
        vistos << d.ed_nota->Letra() + d.ed_op->Letra() + d.ed_tipo_recibo->Letra() + QString::number(d.NotaId);
        // Answers as Cancel, so these three calls must leave no DAM and no count.
        return false;
    };
    Servico->EmitirPelaTela(1, true);
    Servico->EmitirPelaTela(1, false);
    Executar("UPDATE TB_PARAMETROS SET IMPRIMIR_OP = NULL");
    Servico->EmitirPelaTela(1, true);
    // The second call passes false for showing the document, which turns the first letter to "N".
    // In the third the parameter is NULL and counts as "S", so the payment order is offered by
    // default.
    EXPECT_EQ(vistos, (QStringList{"SNL1", "NNL1", "SSL1"}));
    EXPECT_TRUE(Dams().empty());
    EXPECT_EQ(QtdEmitida(), 0);

    // This time the dialog is accepted with answers that differ from the presets, to show that the
    // answers are what gets used.
    Servico->Dialogo = [&](TFImprimirNotaFiscal &d) {
        d.ImprimirNota = true;
        d.ImprimirOp = false;
        d.ImprimirDam = true;
        d.DamFolhaSeparada = true;
        d.ImprimirTipoRecibo = QStringLiteral("B");
        return true;
    };
    Servico->EmitirPelaTela(1, true);
    // The three cancelled dialogs prepared nothing, so the only entry belongs to the accepted one.
    ASSERT_EQ(Servico->Impressoes.size(), 1u);
    EXPECT_TRUE(Servico->Impressoes[0].ViasDamSeparadas);
    EXPECT_FALSE(Servico->Impressoes[0].ImprimirOp);
    EXPECT_EQ(Servico->Impressoes[0].TipoRecibo, QStringLiteral("B"));
    EXPECT_EQ(QtdEmitida(), 1);
    EXPECT_EQ(Dams().size(), 1u);
}

// ---- A process killed between the DAMs' commit and the emission's commit ----

TEST_F(EmissaoNotaFiscal, ChildDiesInsideTheEmission)
{
    // The parent passes its database file in this variable. In an ordinary run it is empty and the
    // test is skipped.
    const QString arquivo = qEnvironmentVariable("TARVIK_NOTA_FILHO");
    if (arquivo.isEmpty())
        GTEST_SKIP() << "only as the child process of AKilledEmissionIsCountedOnceOnTheNextOne";
    // The child's own SetUp made another database, so the emission needs a connection and a
    // service of its own on the parent's file.
    auto conexao = std::make_shared<TFireDacConnectionAdapter>(TTestFirebirdDatabase::SqlConnectionTo(arquivo));
    conexao->Connect();
    TNotaFiscalServiceEmissao servico(std::make_shared<TGenericDAO<TNotaFiscal>>(true, conexao, DesktopMapping()));
    // _exit leaves without unwinding or running destructors, so no rollback or cleanup code gets a
    // chance, much as in a killed process.
    servico.AntesDaImpressao = [] { _exit(9); };
    servico.EmitirNotaFiscal(1, true, true, true, false, QStringLiteral("S"));
    // Reached only when the emission ended without passing through the hook. The parent would then
    // see 0 instead of 9 and fail.
    _exit(0);
}

TEST_F(EmissaoNotaFiscal, AKilledEmissionIsCountedOnceOnTheNextOne)
{
    Nota("S", true, false, false, true);
    // The service is dropped before its connection is closed. NovoServico builds another once the
    // connection is open again.
    Servico.reset();
    SqlConnection().Close(); // the embedded engine lets one process at a time have the file
    const TResultadoFilho filho =
        ExecutarTesteFilho("EmissaoNotaFiscal.ChildDiesInsideTheEmission", {{"TARVIK_NOTA_FILHO", Path()}});
    ASSERT_TRUE(filho.Terminou);
    // Code 9 can only come from the hook, so it proves that the child died inside the print-out
    // and not earlier.
    ASSERT_EQ(filho.CodigoSaida, 9) << filho.Saida.toStdString();
    Connection()->Connect();
    Servico = NovoServico();

    // The two DAMs outlived the child, while the counter and the status, not yet committed, did
    // not.
    auto dams = Dams();
    ASSERT_EQ(dams.size(), 2u);
    EXPECT_EQ(dams[0].QtdImpressao, 0);
    EXPECT_EQ(QtdEmitida(), 0);
    EXPECT_EQ(Status(), QStringLiteral("L"));

    // An ordinary emission is enough to recover: it takes over the DAMs left behind and counts
    // them once.
    Emitir();
    dams = Dams();
    ASSERT_EQ(dams.size(), 2u);
    EXPECT_EQ(dams[0].QtdImpressao, 1);
    EXPECT_EQ(dams[1].QtdImpressao, 1);
    EXPECT_EQ(QtdEmitida(), 1);
    EXPECT_EQ(Status(), QStringLiteral("E"));
}

// ---- Cancellation and its undo ----

TEST_F(EmissaoNotaFiscal, TheReasonNeedsFifteenCharactersBesidesTheBlanks)
{
    Nota("S", true, false, false, true);
    Emitir();
    // Both reasons below must give this same refusal. The blanks around the text do not count, so
    // 14 characters between blanks are still too few.
    const TMensagem curto{TTipoMensagem::Erro, QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")};
    // A cancelled box gives an empty reason.
    for (const QString &motivo : {QString(), QStringLiteral("  motivo curtos!  ") /* 14 once trimmed */})
        EXPECT_EQ(RecusaDe([&] { Servico->CancelarNota(1, motivo); }), curto) << motivo.toStdString();
    EXPECT_EQ(Status(), QStringLiteral("E"));

    const QString motivo = QStringLiteral("  motivo correto!  "); // 15 once trimmed
    Servico->CancelarNota(1, motivo);
    EXPECT_EQ(Status(), QStringLiteral("C"));
    // The reason is trimmed only for counting. It is stored as typed, with its blanks.
    EXPECT_EQ(Value("select cancelamento_motivo from tb_nota_fiscal where id_nota_fiscal = 1").toString(), motivo);
    // The cancellation keeps the day and no time. The day is taken from the database, the clock
    // that counts here, and compared as midnight.
    EXPECT_EQ(Value("select cancelamento_data from tb_nota_fiscal where id_nota_fiscal = 1").toDateTime(),
              QDateTime(Value("select current_date from rdb$database").toDate(), QTime(0, 0)));
    for (const TDamLido &dam : Dams())
        EXPECT_EQ(dam.Status, QStringLiteral("C"));
    // Both DAMs carry the invoice's reason, blanks included.
    EXPECT_EQ(Value("select count(*) from tb_dam where id_documento = 1 and cancelamento_motivo = '" + motivo + "'").toInt(), 2);
    // The refusals come as exceptions for the caller to show, so the service itself put no message
    // box on the screen.
    EXPECT_TRUE(Ui->Messages().isEmpty());
}

TEST_F(EmissaoNotaFiscal, AReasonLongerThanItsColumnIsRefusedBeforeAnythingChanges)
{
    Nota("B", true, false, false, false);
    Emitir();
    // One character over the limit of 255. The length is checked beforehand, so the user gets a
    // clear message and not a database error.
    EXPECT_EQ(RecusaDe([&] { Servico->CancelarNota(1, QString(256, QLatin1Char('x'))); }),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("O motivo deve conter, no máximo, 255 caracteres!")}));
    EXPECT_EQ(Status(), QStringLiteral("E"));
    EXPECT_EQ(Dams()[0].Status, QStringLiteral("L"));
    // Exactly 255 is accepted and must be stored whole.
    Servico->CancelarNota(1, QString(255, QLatin1Char('x')));
    EXPECT_EQ(Value("select cancelamento_motivo from tb_nota_fiscal where id_nota_fiscal = 1").toString().size(), 255);
    EXPECT_EQ(Dams()[0].Status, QStringLiteral("C"));
}

TEST_F(EmissaoNotaFiscal, AnInvoiceWithAPaidDamIsNotCancelledAtAll)
{
    Nota("S", true, false, false, true);
    Emitir();
    const auto dams = Dams();
    ASSERT_EQ(dams.size(), 2u);
    // Only the ISS DAM is paid. One paid DAM is enough to block the cancellation of the invoice.
    Executar(QStringLiteral("UPDATE TB_DAM SET STATUS = 'P', VALOR_PAGO = 50, DATA_PAGAMENTO = DATE '2024-04-09' "
                            "WHERE ID_DAM = %1").arg(dams[0].Id));
    EXPECT_EQ(RecusaDe([&] { Servico->CancelarNota(1, QStringLiteral("serviço não foi prestado")); }),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("Não é possível cancelar esta nota, pois o DAM referente já foi pago!")}));
    EXPECT_EQ(Status(), QStringLiteral("E"));
    // The unpaid DAM stays open as well: the cancellation is all or nothing.
    EXPECT_EQ(Dams()[1].Status, QStringLiteral("L"));
    EXPECT_TRUE(Value("select cancelamento_motivo from tb_nota_fiscal where id_nota_fiscal = 1").isNull());
}

TEST_F(EmissaoNotaFiscal, UndoReturnsToEmittedWithDamsAndToLaunchedWithout)
{
    // Without DAMs: back to "L".
    Nota("B", false, false, false, false);
    Emitir();
    Servico->CancelarNota(1, QStringLiteral("nota emitida por engano"));
    // The undo asks for the same minimum of 15 characters as the cancellation.
    EXPECT_EQ(RecusaDe([&] { Servico->DesfazerCancelamentoNota(1, QStringLiteral("curto")); }),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")}));
    EXPECT_EQ(Status(), QStringLiteral("C"));
    Servico->DesfazerCancelamentoNota(1, QStringLiteral("cancelamento feito por engano"));
    // The invoice had been emitted before it was cancelled, but without DAMs it returns to "L" and
    // not to "E".
    EXPECT_EQ(Status(), QStringLiteral("L"));
    // The undo's reason takes the place of the cancellation's in the same column.
    EXPECT_EQ(Value("select cancelamento_motivo from tb_nota_fiscal where id_nota_fiscal = 1").toString(),
              QStringLiteral("cancelamento feito por engano"));

    // With DAMs: back to "E", only the cancelled unpaid DAMs reopen.
    Nota("S", true, false, false, true);
    // The invoice is back at "L", so this emission creates the two DAMs of the lines just set.
    Emitir();
    auto dams = Dams();
    ASSERT_EQ(dams.size(), 2u);
    Servico->CancelarNota(1, QStringLiteral("serviço não foi prestado"));
    // A payment of the second DAM arrived after its cancellation.
    Executar(QStringLiteral("UPDATE TB_DAM SET VALOR_PAGO = 15 WHERE ID_DAM = %1").arg(dams[1].Id));
    // The second DAM is in status "C" but has an amount paid. The undo must pass it over, or it
    // would offer for collection something already paid.
    Servico->DesfazerCancelamentoNota(1, QStringLiteral("serviço prestado afinal"));
    EXPECT_EQ(Status(), QStringLiteral("E"));
    dams = Dams();
    EXPECT_EQ(dams[0].Status, QStringLiteral("L"));
    EXPECT_EQ(dams[1].Status, QStringLiteral("C"));
    EXPECT_EQ(Value(QStringLiteral("select cancelamento_motivo from tb_dam where id_dam = %1").arg(dams[0].Id)).toString(),
              QStringLiteral("serviço prestado afinal"));
}

// ---- The print-out as the user sees it ----

TEST_F(EmissaoNotaFiscal, TheEmittedInvoiceRendersToPng)
{
    // The public-body taker adds the payment order to the pages.
    Executar("UPDATE TB_NOTA_FISCAL SET ID_TOMADOR = 2 WHERE ID_NOTA_FISCAL = 1");
    Nota("S", true, true, false, true, true);
    Emitir(QStringLiteral("S"));
    ASSERT_EQ(Previas.size(), 1u);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("nota.pdf"));
    TdmDocumentos::GravarPdf(Previas[0]->Report(), pdf);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // Pages: invoice, payment order and the two DAMs' sheet.
    EXPECT_GE(Previas[0]->PageCount(), 3);
    // The pictures are written only when the variable gives a destination. The PDF lies in a
    // temporary folder that is deleted when the test ends, so the PNG files go elsewhere.
    const QString destino = qEnvironmentVariable("TARVIK_NOTA_PNG");
    if (!destino.isEmpty()) {
        QProcess::execute(QStringLiteral("pdftoppm"), {"-png", "-r", "60", pdf, destino});
    }
}
