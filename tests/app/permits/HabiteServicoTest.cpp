// The occupancy permit service on copies of the shared fixture, extended with the permit's revenue
// (HABITE, 2,50 per m²): the numbering by the sequence, the DAM of type 6 of an emission (and its
// reuse), the Pix charge against a local Pix peer, the emission dialog's preset, the cancellation
// reason and the paid-DAM refusal, the status counts of a listing, and the printed permit and DAM
// (PDF text read back, the bar code decoded from the rendered page).

#include "KlvCadastroTest.h"
#include "TestHttpServer.h"
#include "TestRecusa.h"

#include "DataService.Habite.h"
#include "DataService.Interfaces.Motivo.h"
#include "Entidades.Klv.h"
#include "UEditoresLetras.h"
#include "UFHabites.h"
#include "UFImprimirHabite.h"
#include "UDMDocumentos.h"
#include "UFuncoesCodigoBarra.h"
#include "UMensagemUsuario.h"
#include "UPixService.h"
#include "uCollectionRegistrar.h"
#include "uPermitsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include "Tarvik.UI.ReportPreview.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Tarvik;

namespace {

// The peer's Pix answer carries this text as its QrCode, and the DAM's PIX_QRCODE column must give
// it back unchanged.
const QString HabiteServicoPix =
    QStringLiteral("00020101021226890014br.gov.bcb.pix2567pix.exemplo.gov.br/qr/v2/cobv/88b1c2d35204000053039865802BR6304ABCD");

// The service with its emission dialog answered by the test.
class THabiteServicoTestavel : public THabiteService {
public:
    using THabiteService::THabiteService;
    // The return value stands for the user's answer, true to emit and false to cancel; before
    // returning, a test may read or change the dialog's controls.
    std::function<bool(TFImprimirHabite &)> Dialogo;
    // The emission as the screens offer it, the dialog answered by Dialogo (Cancel when empty).
    void EmitirPelaTela(int32_t AId, bool AMostrarDocumento)
    {
        // Dialogo is looked up when the dialog opens, not when this call is set up, so a test can
        // put another answer in place between two calls on the same service.
        EmitirHabiteComDialogo(*this, AId, AMostrarDocumento, [this](TFImprimirHabite &ADialogo) { return Dialogo ? Dialogo(ADialogo) : false; });
    }
    // One entry per emission, in the argument order of EmitirHabite: permit id, permit page, DAM
    // page, DAM copies.
    std::vector<std::tuple<int32_t, bool, bool, bool>> Emissoes;

    // Notes the arguments and then runs the real emission, so a test can check both what the
    // dialog asked for and what reached the database. Direct calls are noted as well as those
    // coming through the dialog.
    void EmitirHabite(int32_t AId, bool AHabite, bool ADam, bool AVias) override
    {
        // Noted before the base method runs, so an emission that throws still leaves its entry.
        Emissoes.emplace_back(AId, AHabite, ADam, AVias);
        THabiteService::EmitirHabite(AId, AHabite, ADam, AVias);
    }

protected:
};

// Sets up an occupancy permit service whose outside contacts stay in the test: Pix requests go to
// a local server and previews are collected in Previas. A test usually inserts a permit with
// Habite, calls the service, then reads the rows with Campo and CampoDam or the printed pages with
// PdfDaUltimaPrevia and PaginaPng. SetUp replaces process-wide settings, so it keeps the former
// ones for TearDown to put back.
class HabiteServicoTest : public KlvCadastroTest {
protected:
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        // The container test resolves IHabiteService from what is registered here, not from the
        // Servico made below.
        Preparar([] {
            RegisterCollectionClasses();
            RegisterTaxpayerClasses();
            RegisterPermitsClasses();
        });
        // Must be read before SetPixSettings below, or the former settings would be lost.
        FPixAnterior = PixSettings();
        TPixSettings pix;
        // The address is asked of the running server, so no host or port is fixed in the test.
        pix.EnderecoBase = Servidor.Url(QStringLiteral("/api/pix/"));
        pix.Token = QStringLiteral("tok-habite");
        pix.TimeoutMs = 5000;
        SetPixSettings(pix);
        // The documents module works on the test's own connection and gets a default-made set of
        // images, so the print-outs need no picture files.
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // The hook takes ownership of each preview handed to it. The previous hook comes back as
        // the return value and is kept for TearDown.
        FGanchoAnterior = TReportPreview::SetShowHook(
            [this](TReportPreview *APreview) { Previas.push_back(std::shared_ptr<TReportPreview>(APreview)); });
        // The id 9 must match REC1_ID in the permits inserted by Habite, and agreement 1 is the
        // one their DAM is expected to take.
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (9, '11210300', 'TAXA DE HABITE-SE', 2.5, 'V', 'N', 1)"));
        Executar(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_HABITE = 9"));
        // Made last, when the classes, the Pix settings, the documents module and the revenue are
        // already in place.
        Servico = std::make_shared<THabiteServicoTestavel>(
            std::make_shared<TGenericDAO<THabite>>(true, Connection(), DesktopMapping()));
    }
    // Undoes SetUp from the inside out: the service and the previews go while the documents module
    // and the connection still exist, then the global hook and settings return, and the base
    // fixture closes last.
    void TearDown() override
    {
        Servico.reset();
        Previas.clear();
        TReportPreview::SetShowHook(FGanchoAnterior);
        LiberarDmDocumentos();
        SetPixSettings(FPixAnterior);
        KlvCadastroTest::TearDown();
    }

    // Permit AId of the bakery (taxpayer 2): 120 m² at 2,50 and the 80,00 fee.
    void Habite(int32_t AId, const QString &AStatus = QStringLiteral("L"))
    {
        // The amounts are written out, not computed: 120 m² × 2,50 = 300 in the first line, plus
        // 80 in the second, gives the total of 380. The id is given directly, so this insert does
        // not go through the numbering sequence. The print count starts at 0, and the two dates
        // are the ones a DAM made from this permit must repeat.
        Executar(QStringLiteral(
                     "INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, OBRA_AREA_TOTAL, "
                     "OBRA_QTD_UNIDADES, OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, "
                     "ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, CREA_NUM, CREA_UF, ESPECIFICACAO, BASE_CALCULO, "
                     "REC1_ID, REC1_TIPO_RECEITA, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, "
                     "REC2_ID, REC2_TIPO_RECEITA, REC2_TIPO_VALOR, REC2_BASE_CALCULO, REC2_REFERENCIA, REC2_VALOR, "
                     "VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS) VALUES (:id, 'T', DATE '2024-05-02', DATE '2024-05-31', "
                     "'EDIFÍCIO AURORA', 120, 4, DATE '2023-01-10', 'A-77', 1, '300', 1, '40020000', 2, 'JOÃO ENGENHEIRO', "
                     "'12345', 'BA', 'Quatro apartamentos', 0, 9, 'HABITE', 'V', 0, 2.5, 300, 7, 'TAXA', 'V', 0, 80, 80, "
                     "380, 0, :status)"),
                 {{QStringLiteral("id"), AId}, {QStringLiteral("status"), AStatus}});
    }
    // The column name is pasted into the SQL text, so only literals from the tests belong here.
    QVariant Campo(const QString &ACampo, int32_t AId = 1)
    {
        return Value(QStringLiteral("SELECT %1 FROM TB_HABITE WHERE ID_HABITE = %2").arg(ACampo).arg(AId));
    }
    // ID_DOCUMENTO holds the permit's number; the type 6 condition keeps out a DAM of another kind
    // that has the same document number.
    int QtdDams(int32_t AId = 1)
    {
        return Value(QStringLiteral("SELECT COUNT(*) FROM TB_DAM WHERE ID_TIPO_DAM = 6 AND ID_DOCUMENTO = %1").arg(AId)).toInt();
    }
    // Reads the oldest DAM of the permit. ACampo may be any SQL expression, which the emission
    // test uses to join several columns into one text.
    QVariant CampoDam(const QString &ACampo, int32_t AId = 1)
    {
        return Value(QStringLiteral("SELECT FIRST 1 %1 FROM TB_DAM WHERE ID_TIPO_DAM = 6 AND ID_DOCUMENTO = %2 ORDER BY ID_DAM")
                         .arg(ACampo)
                         .arg(AId));
    }

    // The last print-out shown, written to a PDF in APasta; its text as pdftotext reads it.
    QString PdfDaUltimaPrevia(const QTemporaryDir &APasta, const QString &ANome)
    {
        // With no preview the text is empty, so the caller's expectations fail plainly; calling
        // back() on an empty vector would be undefined.
        if (Previas.empty())
            return QString();
        const QString pdf = APasta.filePath(ANome + QStringLiteral(".pdf"));
        // The file stays in APasta under ANome. PaginaPng opens it by the same name, so this
        // method has to run first.
        TdmDocumentos::GravarPdf(Previas.back()->Report(), pdf);
        // The -layout option keeps the text placed as on the page, and the final "-" sends it to
        // standard output, which the helper returns.
        return habiteServicoExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }
    // Page APagina (from 1) of that PDF as a PNG, also kept among the test's pictures.
    static QString PaginaPng(const QTemporaryDir &APasta, const QString &ANome, int APagina, const QString &AImagem)
    {
        const QString prefixo = APasta.filePath(QStringLiteral("%1-%2").arg(ANome).arg(APagina));
        // First and last page are the same number, so one page is drawn, at 200 dpi in grey. With
        // -singlefile the tool adds no page number to the name, so the result is exactly the
        // prefix plus ".png".
        habiteServicoExecutar(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"), QStringLiteral("-png"),
                               QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(APagina),
                               QStringLiteral("-l"), QString::number(APagina), APasta.filePath(ANome + QStringLiteral(".pdf")),
                               prefixo});
        QFile::copy(prefixo + QStringLiteral(".png"), TestPicturePath(AImagem));
        // This is the picture in the temporary folder, not the kept copy, so the path is good only
        // while APasta exists.
        return prefixo + QStringLiteral(".png");
    }
    // Runs a command-line tool and returns its standard output read as UTF-8. The tools pdftotext,
    // pdftoppm and zbarimg have to be found on the machine running the tests.
    static QString habiteServicoExecutar(const QString &AFerramenta, const QStringList &AArgumentos)
    {
        QProcess processo;
        processo.start(AFerramenta, AArgumentos);
        // The wait is also false when the tool could not be started, so a missing tool gives an
        // empty text, just as one running past two minutes does.
        if (!processo.waitForFinished(120000))
            return QString();
        return QString::fromUtf8(processo.readAllStandardOutput());
    }

    // Counts the requests it receives, which is how the tests prove that a Pix charge was or was
    // not asked for.
    TTestHttpServer Servidor;
    std::shared_ptr<THabiteServicoTestavel> Servico;
    // Keeps every preview alive after the emission returns, in the order shown; the last one
    // belongs to the latest emission.
    std::vector<std::shared_ptr<TReportPreview>> Previas;

private:
    TPixSettings FPixAnterior;
    TReportPreview::TShowHook FGanchoAnterior;
};

} // namespace

TEST_F(HabiteServicoTest, TheServiceIsTheContainersOccupancyPermitService)
{
    const auto servico = GlobalContainer().Resolve<IHabiteService>();
    ASSERT_TRUE(servico);
    EXPECT_TRUE(dynamic_cast<THabiteService *>(servico.get()));
}

TEST_F(HabiteServicoTest, NumberingMovesTheSequenceAndRefusesNumbersAlreadyUsed)
{
    // Zero and negative numbers are refused even while the table holds no permit.
    EXPECT_FALSE(Servico->ProxNumeroValido(0));
    EXPECT_FALSE(Servico->ProxNumeroValido(-3));
    EXPECT_TRUE(Servico->ProxNumeroValido(1)); // no permit yet

    // The parameters form moves the numbering to n with setIdAtual(n - 1): the next permit is n.
    Servico->setIdAtual(9);
    EXPECT_EQ(Servico->getIdAtual(), 9);
    EXPECT_EQ(Servico->getIdAtual(), 9); // reading does not advance
    // IdHabite is left unset on purpose: the number has to come from the sequence when the permit
    // is saved.
    auto habite = std::make_shared<THabite>();
    habite->Tipo = QStringLiteral("P");
    habite->DataEmissao = QDate(2024, 6, 3);
    habite->DataVencimento = QDate(2024, 6, 30);
    habite->ObraNome = QStringLiteral("GALPÃO");
    habite->ObraAreaTotal = 50;
    habite->ObraQtdUnidades = 1;
    habite->ObraDataInicial = QDateTime(QDate(2024, 1, 2), QTime(0, 0));
    habite->NumeroAlvara = QStringLiteral("9");
    habite->EnderecoNumero = QStringLiteral("1");
    habite->Cep = QStringLiteral("40020000");
    habite->ResponsavelTecnico = QStringLiteral("ANA");
    habite->CreaNum = QStringLiteral("1");
    habite->CreaUf = QStringLiteral("BA");
    // The references are given by key alone and point to rows 1 of the shared fixture.
    habite->Contribuinte.SetKey(1);
    habite->Logradouro.SetKey(1);
    habite->Bairro.SetKey(1);
    habite->Status = QStringLiteral("L");
    Servico->StartTransaction();
    Servico->Save(habite);
    Servico->Flush();
    Servico->Commit();
    // The sequence stood at 9, so the saved permit takes 10, and the object itself receives the
    // number.
    EXPECT_EQ(habite->IdHabite, 10);
    EXPECT_EQ(Value(QStringLiteral("SELECT MAX(ID_HABITE) FROM TB_HABITE")).toInt(), 10);
    EXPECT_EQ(Servico->getIdAtual(), 10);
    // 10 now belongs to a permit and is refused, while 11, the one after it, is still free.
    EXPECT_FALSE(Servico->ProxNumeroValido(10));
    EXPECT_TRUE(Servico->ProxNumeroValido(11));
}

TEST_F(HabiteServicoTest, EmissionWithNeitherPageMakesTheDamCountsAndEmits)
{
    Habite(1);
    // All three page flags are off, yet the emission must still make the DAM, mark the permit "E"
    // and count one printing on both.
    Servico->EmitirHabite(1, false, false, false);
    ASSERT_EQ(QtdDams(), 1);
    EXPECT_EQ(Campo(QStringLiteral("STATUS")).toString(), QStringLiteral("E"));
    EXPECT_EQ(Campo(QStringLiteral("QTD_IMPRESSAO")).toInt(), 1);
    EXPECT_EQ(CampoDam(QStringLiteral("QTD_IMPRESSAO")).toInt(), 1);
    EXPECT_EQ(CampoDam(QStringLiteral("STATUS")).toString(), QStringLiteral("L"));
    EXPECT_EQ(CampoDam(QStringLiteral("ID_CONTRIBUINTE")).toInt(), 2);
    // The DAM takes its dates from the permit, not from the day the test runs: launched on the
    // emission date and due on the permit's due date.
    EXPECT_EQ(CampoDam(QStringLiteral("DATA_LANCAMENTO")).toDate(), QDate(2024, 5, 2));
    EXPECT_EQ(CampoDam(QStringLiteral("DATA_VENCIMENTO")).toDate(), QDate(2024, 5, 31));
    EXPECT_EQ(CampoDam(QStringLiteral("DATA_VENCIMENTO_ORIGINAL")).toDate(), QDate(2024, 5, 31));
    EXPECT_DOUBLE_EQ(CampoDam(QStringLiteral("VALOR_TOTAL")).toDouble(), 380);
    EXPECT_DOUBLE_EQ(CampoDam(QStringLiteral("VALOR_PARCELA")).toDouble(), 380);
    EXPECT_DOUBLE_EQ(CampoDam(QStringLiteral("BASE_CALCULO_VALOR")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(CampoDam(QStringLiteral("BASE_CALCULO_ALIQUOTA")).toDouble(), 100);
    EXPECT_EQ(CampoDam(QStringLiteral("PARCELA_NUM")).toInt(), 0);
    EXPECT_EQ(CampoDam(QStringLiteral("PARCELA_QTD")).toInt(), 1);
    EXPECT_EQ(CampoDam(QStringLiteral("REC1_ID || ':' || REC1_TIPO_VALOR || ':' || REC1_VALOR || ' ' || REC2_ID || ':' || "
                                      "REC2_VALOR")).toString(),
              QStringLiteral("9:V:300.00 7:80.00"));
    EXPECT_TRUE(CampoDam(QStringLiteral("REC3_ID")).isNull());
    // The agreement is that of revenue 9 as inserted in SetUp.
    EXPECT_EQ(CampoDam(QStringLiteral("ID_CONVENIO")).toInt(), 1);
    EXPECT_EQ(CampoDam(QStringLiteral("PIX")).toString(), QStringLiteral("N"));
    const QString codigo = CampoDam(QStringLiteral("CODIGO_BARRAS")).toString();
    // An assertion, because the fields are read from the code by position and mean nothing at
    // another length.
    ASSERT_EQ(codigo.size(), 44);
    const TCamposCodigoBarraFEBRABAN campos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(codigo);
    EXPECT_EQ(campos.IdDam, CampoDam(QStringLiteral("ID_DAM")).toInt());
    // The bar code carries the amount in cents: 380,00 becomes 38000.
    EXPECT_EQ(campos.ValorCentavos, 38000);
    // The column holds the typeable line with two blanks between its groups where the function
    // gives one, so each blank is doubled before comparing.
    EXPECT_EQ(CampoDam(QStringLiteral("LINHA_DIGITAVEL")).toString(),
              TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo).replace(QLatin1Char(' '), QStringLiteral("  ")));

    // A re-emission reuses the DAM, whatever its status, and counts again.
    Executar(QStringLiteral("UPDATE TB_DAM SET STATUS = 'C' WHERE ID_TIPO_DAM = 6 AND ID_DOCUMENTO = 1"));
    // Now both pages are asked for, on a DAM just set to cancelled. The permit's count goes from 1
    // to 2, while no second DAM is made.
    Servico->EmitirHabite(1, true, true, false);
    EXPECT_EQ(QtdDams(), 1);
    EXPECT_EQ(Campo(QStringLiteral("QTD_IMPRESSAO")).toInt(), 2);
    EXPECT_EQ(CampoDam(QStringLiteral("QTD_IMPRESSAO")).toInt(), 1); // a cancelled DAM is not counted
    // The agreement does not have Pix turned on here, so neither emission may contact the peer.
    EXPECT_EQ(Servidor.QtdRequisicoes(), 0);
}

TEST_F(HabiteServicoTest, APermitWithoutLinesStillGetsItsDam)
{
    Habite(1);
    // Clears both revenue lines and the total. No condition is needed, as this is the only permit
    // in the table.
    Executar(QStringLiteral("UPDATE TB_HABITE SET REC1_ID = NULL, REC1_VALOR = NULL, REC2_ID = NULL, REC2_VALOR = NULL, "
                            "VALOR_TOTAL_RECEITAS = 0"));
    // Called directly, without an emission around it, to test the making of the DAM alone.
    Servico->SalvarDAM(1);
    EXPECT_EQ(QtdDams(), 1);
    // Without a revenue line there is nothing to take the agreement from, so the column stays null
    // and the total is 0.
    EXPECT_TRUE(CampoDam(QStringLiteral("ID_CONVENIO")).isNull());
    EXPECT_DOUBLE_EQ(CampoDam(QStringLiteral("VALOR_TOTAL")).toDouble(), 0);
    Servico->SalvarDAM(42); // no such permit: nothing
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_DAM WHERE ID_TIPO_DAM = 6")).toInt(), 1);
}

TEST_F(HabiteServicoTest, ThePixChargeIsAskedOnceAtTheLocalPeer)
{
    // Pix depends on the agreement of the DAM's revenue, so it must be on before the emission that
    // makes the DAM.
    Executar(QStringLiteral("UPDATE TB_CONVENIO SET PIX = 'S' WHERE ID_CONVENIO = 1"));
    // Given to every request, whatever its path. The DAM must keep CodigoConciliacaoSolicitante as
    // PIX_REFERENCIA and QrCode as PIX_QRCODE.
    Servidor.RespostaPadrao(TTestHttpAnswer::Json(
        QJsonDocument(QJsonObject{{"EstadoSolicitacao", "ATIVA"}, {"CodigoConciliacaoSolicitante", "CONC-HAB"},
                                  {"QrCode", HabiteServicoPix}, {"ValorPagamento", 0}, {"CpfPagador", 0}, {"CnpjPagador", 0}})
            .toJson(QJsonDocument::Compact)));
    Habite(1);
    Servico->EmitirHabite(1, true, true, false);
    EXPECT_EQ(CampoDam(QStringLiteral("PIX")).toString(), QStringLiteral("S"));
    EXPECT_EQ(CampoDam(QStringLiteral("PIX_REFERENCIA")).toString(), QStringLiteral("CONC-HAB"));
    EXPECT_EQ(CampoDam(QStringLiteral("PIX_QRCODE")).toString(), HabiteServicoPix);
    // The exact number of requests for one charge is left open. The test only needs at least one
    // now and the same total after the second emission, when the DAM already has its charge.
    const int pedidos = Servidor.QtdRequisicoes();
    EXPECT_GE(pedidos, 1);
    Servico->EmitirHabite(1, true, true, false);
    EXPECT_EQ(Servidor.QtdRequisicoes(), pedidos);
    EXPECT_EQ(Campo(QStringLiteral("QTD_IMPRESSAO")).toInt(), 2);
}

TEST_F(HabiteServicoTest, TheEmissionDialogIsPresetFromTheCaller)
{
    Habite(1);
    for (const bool mostrar : {true, false}) {
        SCOPED_TRACE(mostrar);
        QString presetHabite;
        // Captures presetHabite by reference, a variable that ends with each turn of the loop.
        // Dialogo is replaced before every later use, so the reference is not called after that.
        Servico->Dialogo = [&](TFImprimirHabite &ADialogo) {
            presetHabite = ADialogo.ed_habite->Letra();
            return false; // cancelled: nothing is emitted
        };
        Servico->EmitirPelaTela(1, mostrar);
        // The caller's flag sets the permit choice: "S" when the document is to be shown, "N"
        // otherwise.
        EXPECT_EQ(presetHabite, mostrar ? QStringLiteral("S") : QStringLiteral("N"));
    }
    // Neither of the two cancelled dialogs may have reached EmitirHabite or made a DAM.
    EXPECT_TRUE(Servico->Emissoes.empty());
    EXPECT_EQ(QtdDams(), 0);
    Servico->Dialogo = [](TFImprimirHabite &ADialogo) {
        // Set before show on purpose: showing the dialog puts "DAM" back to "S", so this "N" must
        // not survive.
        ADialogo.ed_dam->SetLetra(QStringLiteral("N"));
        ADialogo.show();
        // Ticked after show, so this choice holds and is the last flag of the recorded emission.
        ADialogo.ck_vias_dam->setChecked(true);
        ADialogo.RzBitBtn1->click();
        return ADialogo.result() == QDialog::Accepted;
    };
    Servico->EmitirPelaTela(1, false);
    ASSERT_EQ(Servico->Emissoes.size(), 1u);
    EXPECT_EQ(Servico->Emissoes[0], std::make_tuple(1, false, true, true)); // "DAM" starts at "S" on show
    EXPECT_EQ(Campo(QStringLiteral("STATUS")).toString(), QStringLiteral("E"));
}

TEST_F(HabiteServicoTest, CancellationNeedsFifteenCharactersAndKeepsTheReasonAsTyped)
{
    Habite(1);
    // The permit is emitted first so that it has a DAM, which the cancellation has to cancel along
    // with it.
    Servico->EmitirHabite(1, false, false, false);
    struct Caso {
        // No value stands for a text box the user cancelled, which differs from an empty text that
        // was confirmed.
        std::optional<QString> Motivo;
        bool Cancela;
    };
    // The accepted reason must stay last: the refused cases expect the permit still at "E", and
    // the checks after the loop read the state the last case leaves. Only the final dot separates
    // the last two: "obra irregular" has 14 characters, "obra irregular." has 15.
    const std::vector<Caso> casos{
        {std::nullopt, false},                                 // the box cancelled
        {QStringLiteral("  obra irregular  "), false},         // 14 characters between blanks
        {QStringLiteral("  obra irregular.  "), true},         // 15
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.Motivo.value_or(QStringLiteral("<cancelada>")).toStdString());
        // Forgets the boxes of the previous case, so that exactly one text box is expected in each
        // turn.
        UI->Clear();
        UI->AnswerText(caso.Motivo);
        const TMensagem recusa = RecusaDe([&] { CancelarHabitePelaTela(*Servico, 1); });
        const auto caixas = UI->Shown(TScriptedUserInteraction::TKind::Text);
        ASSERT_EQ(caixas.size(), 1u);
        EXPECT_EQ(caixas[0].Title, QStringLiteral("Cancelamento de Habite-se"));
        EXPECT_EQ(caixas[0].MaxLength, 255);
        if (!caso.Cancela) {
            // Cancelling the box and typing too little end in the same refusal, and both the
            // permit and its DAM stay as they were.
            EXPECT_EQ(recusa, (TMensagem{TTipoMensagem::Erro, QString::fromUtf16(MotivoCurtoMsg)}));
            EXPECT_TRUE(UI->Messages().isEmpty());
            EXPECT_EQ(Campo(QStringLiteral("STATUS")).toString(), QStringLiteral("E"));
            EXPECT_EQ(CampoDam(QStringLiteral("STATUS")).toString(), QStringLiteral("L"));
        }
    }
    EXPECT_EQ(Campo(QStringLiteral("STATUS")).toString(), QStringLiteral("C"));
    // The blanks around the text are left out when counting its length but kept when it is stored,
    // on the permit and on the DAM.
    EXPECT_EQ(Campo(QStringLiteral("CANCELAMENTO_MOTIVO")).toString(), QStringLiteral("  obra irregular.  "));
    EXPECT_EQ(Campo(QStringLiteral("CANCELAMENTO_DATA")).toDate(), TFuncoes::getDataCliente());
    EXPECT_EQ(CampoDam(QStringLiteral("STATUS")).toString(), QStringLiteral("C"));
    EXPECT_EQ(CampoDam(QStringLiteral("CANCELAMENTO_MOTIVO")).toString(), QStringLiteral("  obra irregular.  "));
}

TEST_F(HabiteServicoTest, APaidDamKeepsThePermit)
{
    Habite(1);
    Servico->EmitirHabite(1, false, false, false);
    // The payment is written straight into the table; the status "P" is what the cancellation must
    // respect.
    Executar(QStringLiteral("UPDATE TB_DAM SET STATUS = 'P', VALOR_PAGO = 380, DATA_PAGAMENTO = DATE '2024-05-20' "
                            "WHERE ID_TIPO_DAM = 6 AND ID_DOCUMENTO = 1"));
    // The service is called without the screen, and the reason is well over fifteen characters, so
    // the refusal can only come from the paid DAM.
    EXPECT_EQ(RecusaDe([&] { Servico->CancelarHabite(1, QStringLiteral("obra embargada pela fiscalização")); }),
              (TMensagem{TTipoMensagem::Informacao, THabiteService::HabiteComDamPagoMsg}));
    EXPECT_TRUE(UI->Messages().isEmpty());
    EXPECT_EQ(Campo(QStringLiteral("STATUS")).toString(), QStringLiteral("E"));
    EXPECT_EQ(CampoDam(QStringLiteral("STATUS")).toString(), QStringLiteral("P"));
}

TEST_F(HabiteServicoTest, StatusCountsFollowTheListing)
{
    // One permit at "L", two at "E" and one at "C", so each count has a known answer.
    Habite(1);
    Habite(2, QStringLiteral("E"));
    Habite(3, QStringLiteral("E"));
    Habite(4, QStringLiteral("C"));
    const TListingSql todos = TListingSql::Of(QStringLiteral("select * from tb_habite"));
    EXPECT_EQ(Servico->getQtdHabitesLancados(todos), 1);
    EXPECT_EQ(Servico->getQtdHabitesEmitidos(todos), 2);
    EXPECT_EQ(Servico->getQtdHabitesCancelados(todos), 1);
    // The filter and its bound value must carry over into the counts: above 2 only permits 3 ("E")
    // and 4 ("C") remain, which gives one emitted and none launched.
    const TListingSql filtrada = TListingSql::Of(QStringLiteral("select * from tb_habite where id_habite > :minimo"),
                                                 {{QStringLiteral("minimo"), 2}});
    EXPECT_EQ(Servico->getQtdHabitesEmitidos(filtrada), 1);
    EXPECT_EQ(Servico->getQtdHabitesLancados(filtrada), 0);
}

TEST_F(HabiteServicoTest, ThePrintedPermitShowsItsNumberTypeAndConstructionAndTheDamItsBarCode)
{
    // A two-digit number shows the padding to six digits in "000045/2025"; the year follows the
    // emission date set just below.
    Habite(45);
    Executar(QStringLiteral("UPDATE TB_HABITE SET DATA_EMISSAO = DATE '2025-04-10', DATA_VENCIMENTO = DATE '2025-04-30', "
                            "OBRA_ART = 'ART-2025-9', OBRA_DATA_FINAL = NULL WHERE ID_HABITE = 45"));
    // With 'N' the permit prints without the waiting text although its DAM is still unpaid, which
    // the check for "AGUARDANDO" below confirms.
    Executar(QStringLiteral("UPDATE TB_PARAMETROS SET IMP_HAB_APOS_PAGAMENTO = 'N', "
                            "HABITE_TEXTO1 = 'Certificamos que a obra abaixo foi vistoriada.', "
                            "HABITE_TEXTO2 = 'Esta certidão não dispensa outras licenças.', "
                            "ASSINATURA_HABITE1 = 'CARLOS FISCAL', ASSINATURA_HABITE2 = 'Secretário de Obras'"));
    Servico->EmitirHabite(45, true, true, false);
    // Both documents must come in a single preview; the page numbers used below count on that.
    ASSERT_EQ(Previas.size(), 1u);
    ASSERT_EQ(Previas.back()->Report().PageCount(), 2); // the permit, the DAM's three copies on one sheet

    QTemporaryDir pasta;
    const QString texto = PdfDaUltimaPrevia(pasta, QStringLiteral("habite"));
    for (const char *esperado :
         {"HABITE-SE", "TOTAL", "000045/2025", "10/04/2025", "Folha 1/1", "PREFEITURA MUNICIPAL DE SALVADOR",
          "13.927.801/0001-49", "DADOS DO CONTRIBUINTE", "PADARIA BOM PÃO LTDA", "11.222.333/0001-81", "RESPONSÁVEL TÉCNICO",
          "JOÃO ENGENHEIRO", "12345", "EDIFÍCIO AURORA", "A-77", "120,00 m²", "ART-2025-9", "10/01/2023", "######",
          "Quatro apartamentos", "Certificamos que a obra abaixo foi vistoriada.", "Esta certidão não dispensa outras licenças.",
          "10 de abril de 2025", "CARLOS FISCAL", "Secretário de Obras", "- DAM gerado pelo Habite-se de número 45",
          "TAXA DE HABITE-SE", "380,00", "30/04/2025", "Autenticação mecânica ou carimbo"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
    // The permit is of type "T", printed as TOTAL, so the word for the other type must not appear.
    EXPECT_FALSE(texto.contains(QStringLiteral("PARCIAL")));
    EXPECT_FALSE(texto.contains(QStringLiteral("AGUARDANDO")));

    PaginaPng(pasta, QStringLiteral("habite"), 1, QStringLiteral("habite-pagina1.png"));
    const QString dam = PaginaPng(pasta, QStringLiteral("habite"), 2, QStringLiteral("habite-pagina2.png"));
    // All symbologies are turned off and only interleaved 2 of 5 is turned on again, so nothing
    // else on the page can be reported. With --raw each line holds the digits alone, without the
    // symbology's name.
    const QString lido = habiteServicoExecutar(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"),
                                                                          QStringLiteral("-Sdisable"),
                                                                          QStringLiteral("-Si25.enable"), dam});
    QStringList codigos = lido.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The three copies repeat one bar code, so a right reading shrinks to a single entry; a
    // misread copy would leave a second one and fail the comparison.
    codigos.removeDuplicates();
    EXPECT_EQ(codigos, QStringList{CampoDam(QStringLiteral("CODIGO_BARRAS"), 45).toString()});
}

TEST_F(HabiteServicoTest, TheWaitingForPaymentTextCoversThePermitUntilItsDamIsPaid)
{
    Habite(1);
    // Type "P" also lets this test see the word PARCIAL, the counterpart of TOTAL in the previous
    // one.
    Executar(QStringLiteral("UPDATE TB_HABITE SET TIPO = 'P' WHERE ID_HABITE = 1"));
    Executar(QStringLiteral("UPDATE TB_PARAMETROS SET IMP_HAB_APOS_PAGAMENTO = 'S', "
                            "IMP_HAB_APOS_PAGAMENTO_TE = 'AGUARDANDO PAGAMENTO DO DAM'"));
    // The big text wraps over several lines: the page's texts are read as the engine laid them out.
    const auto textos = [this] { return Previas.back()->Report().PageTexts(0).join(QLatin1Char(' ')); };
    QTemporaryDir pasta;
    Servico->EmitirHabite(1, true, false, false);
    // Only the permit page was asked for, but the DAM exists and is unpaid, which is what brings
    // up the waiting text.
    ASSERT_EQ(CampoDam(QStringLiteral("STATUS")).toString(), QStringLiteral("L"));
    EXPECT_TRUE(textos().contains(QStringLiteral("AGUARDANDO PAGAMENTO DO DAM")));
    EXPECT_TRUE(textos().contains(QStringLiteral("PARCIAL")));
    // Called for the PDF it writes, which the next line draws; the returned text is not needed.
    PdfDaUltimaPrevia(pasta, QStringLiteral("aguardando"));
    PaginaPng(pasta, QStringLiteral("aguardando"), 1, QStringLiteral("habite-aguardando.png"));

    Executar(QStringLiteral("UPDATE TB_DAM SET STATUS = 'P' WHERE ID_TIPO_DAM = 6 AND ID_DOCUMENTO = 1"));
    // Emitting again adds a new preview, and textos reads the last one, so the checks below see
    // the page made after the payment.
    Servico->EmitirHabite(1, true, false, false);
    // Shows that the permit was really printed, so that the missing waiting text below means
    // something.
    EXPECT_TRUE(textos().contains(QStringLiteral("000001/2024")));
    EXPECT_FALSE(textos().contains(QStringLiteral("AGUARDANDO PAGAMENTO DO DAM")));
}

TEST_F(HabiteServicoTest, ALongWorkDescriptionGoesOnToASecondSheet)
{
    Habite(1);
    QString longa;
    for (int i = 1; i <= 90; ++i)
        longa += QStringLiteral("Item %1 da especificação: laje, alvenaria, esquadrias e instalações conferidas. ").arg(i);
    // A closing word after the 90 numbered items; finding it along with item 1 shows the text was
    // cut at neither end.
    longa += QStringLiteral("ENCERRAMENTO.");
    Executar(QStringLiteral("UPDATE TB_HABITE SET ESPECIFICACAO = :texto, OBSERVACAO = 'Sem pendências.' WHERE ID_HABITE = 1"),
             {{QStringLiteral("texto"), longa}});
    // Only the permit page is asked for, so the second page counted below can only be its
    // continuation.
    Servico->EmitirHabite(1, true, false, false);
    ASSERT_EQ(Previas.size(), 1u);
    ASSERT_EQ(Previas.back()->Report().PageCount(), 2);
    QTemporaryDir pasta;
    const QString texto = PdfDaUltimaPrevia(pasta, QStringLiteral("longa"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Folha 1/2")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Folha 2/2")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Item 1 da especificação")));
    EXPECT_TRUE(texto.contains(QStringLiteral("ENCERRAMENTO.")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Sem pendências.")));
    // The second sheet starts again with the header.
    const int segunda = texto.indexOf(QStringLiteral("Folha 2/2"));
    // The second sheet's number has to come after the first item in the reading order, which puts
    // the start of the description on sheet one.
    EXPECT_GT(segunda, texto.indexOf(QStringLiteral("Item 1 da especificação")));
    PaginaPng(pasta, QStringLiteral("longa"), 2, QStringLiteral("habite-longa-pagina2.png"));
}

TEST_F(HabiteServicoTest, APermitWhoseAddressesAreIncompleteStillPrints)
{
    Habite(1);
    // A database brought over without the address constraints: the taxpayer's and the
    // construction's street and district are keys without their rows.
    for (const char *restricao : {"TB_CONTRIBUINTE DROP CONSTRAINT FKB_TB_CONTRIBUINTE_1",
                                  "TB_CONTRIBUINTE DROP CONSTRAINT FKB_TB_CONTRIBUINTE_2", "TB_HABITE DROP CONSTRAINT TB_HABITE_FK2",
                                  "TB_HABITE DROP CONSTRAINT TB_HABITE_FK3"})
        Executar(QStringLiteral("ALTER TABLE ") + QLatin1String(restricao));
    // Possible only once the constraints are dropped, as the foreign keys would refuse keys
    // without rows. The taxpayer gets 999 and the construction 998.
    Executar(QStringLiteral("UPDATE TB_CONTRIBUINTE SET ID_LOGRADOURO = 999, ID_BAIRRO = 999 WHERE ID_CONTRIBUINTE = 2"));
    Executar(QStringLiteral("UPDATE TB_HABITE SET ID_LOGRADOURO = 998, ID_BAIRRO = 998 WHERE ID_HABITE = 1"));
    // Both pages are printed, so neither the permit nor the DAM may fail on the missing street and
    // district.
    Servico->EmitirHabite(1, true, true, false);
    ASSERT_EQ(Previas.size(), 1u);
    QTemporaryDir pasta;
    const QString texto = PdfDaUltimaPrevia(pasta, QStringLiteral("incompleto"));
    // The data that does not depend on the addresses must still be there: number, taxpayer,
    // construction and the DAM's reference to the permit.
    for (const char *esperado : {"000001/2024", "PADARIA BOM PÃO LTDA", "EDIFÍCIO AURORA", "- DAM gerado pelo Habite-se de número 1"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
}
