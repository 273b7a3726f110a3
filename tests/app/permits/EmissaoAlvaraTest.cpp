// The business permit's emission and cancellation on copies of the shared fixture, with permit 123
// of the bakery (TLL 100,00 and a fee of 30,00, valid through 2025): the one DAM of type 2 (its bar
// code read back from the printed page), a re-emission, a failing print-out, the Pix charge against
// a local Pix peer, the print options' presets, the permit page's texts and watermark, and the
// cancellation's reason, paid-DAM refusal and DAMs.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"
#include "TestHttpServer.h"
#include "TestPictures.h"
#include "TestRecusa.h"

#include "DataService.Alvara.h"
#include "UDMDocumentos.h"
#include "UEditoresLetras.h"
#include "UFImprimirAlvara.h"
#include "UFuncoes.h"
#include "UFuncoesCodigoBarra.h"
#include "UMensagemUsuario.h"
#include "UPixService.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

using namespace Tarvik;

namespace {
// The service with its print-out and its dialog open to the test.
class TAlvaraServiceEmissao : public TAlvaraService {
public:
    using TAlvaraService::TAlvaraService;

    // Called at the start of each print preparation when set. Throwing from it plays the part of a
    // print-out that fails in the middle of an emission.
    std::function<void()> AntesDaImpressao;
    // Stands in for the user at the print options: it may read or change the dialog's fields, and
    // returns true to go on or false to cancel.
    std::function<bool(TFImprimirAlvara &)> Dialogo;
    // The emission as the screens offer it, the dialog answered by Dialogo (Cancel when empty).
    void EmitirPelaTela(int32_t AId, bool AMostrarDocumento)
    {
        EmitirAlvaraComDialogo(*this, AId, AMostrarDocumento, [this](TFImprimirAlvara &ADialogo) { return Dialogo ? Dialogo(ADialogo) : false; });
    }
    // The options of each print-out, in order. A cancelled dialog or a throwing AntesDaImpressao
    // adds no entry.
    std::vector<TOpcoesImpressaoAlvara> Impressoes;

protected:
    // The hook runs first and the options are noted second, so a simulated failure leaves no trace
    // in Impressoes. The real preparation then follows, and the tests see genuine pages.
    std::shared_ptr<const TPreparedReport> PrepararImpressao(int32_t AIdAlvara, const TOpcoesImpressaoAlvara &AOpcoes) override
    {
        if (AntesDaImpressao)
            AntesDaImpressao();
        Impressoes.push_back(AOpcoes);
        return TAlvaraService::PrepararImpressao(AIdAlvara, AOpcoes);
    }
};

// The QR text the local peer returns for a charge, see ComPix.
const QString EmissaoAlvaraPix =
    QStringLiteral("00020101021226890014br.gov.bcb.pix2567pix.exemplo.gov.br/qr/v2/cobv/88b1c2d35204000053039865802BR6304ABCD");

// Returns the tool's standard output as UTF-8, or an empty string when it can't start or runs
// beyond two minutes. The checks on the text then fail.
QString emissaoAlvaraExecutar(const QString &AFerramenta, const QStringList &AArgumentos)
{
    QProcess processo;
    processo.start(AFerramenta, AArgumentos);
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The permit's DAM as the tests read it back.
struct TDamAlvaraLido {
    int32_t Id = 0;
    QStringList Receitas; // "id:valor" of the filled slots, in slot order
    double Total = 0;
    // Equal to Total in these tests, as the permit's DAM is a single instalment.
    double Parcela = 0;
    double Aliquota = 0;
    double Base = 0;
    QDate Vencimento;
    QString CodigoBarras;
    QString Linha;
    // Dams() puts -1 here for a NULL, so that a counter never set can't pass for one that is 0.
    int QtdImpressao = 0;
    QString Status;
    QString Pix;
    int Convenio = 0;
    int Contribuinte = 0;
};

// Fixture with permit 123 ready to be emitted. Several things it sets are shared by the whole
// program (default mapping, connection provider, Pix settings, preview hook), so those with an
// earlier value are saved and put back in TearDown.
class EmissaoAlvara : public KlvFixtureTest {
protected:
    // The rights of the current user. A test takes them away by clearing Permissoes.
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        auto main = Connection();
        // The provider is static and the lambda keeps its own copy of the connection handle.
        // TearDown sets it to null so that the handle isn't held after the test.
        TFuncoes::SetConnectionProvider([main] { return main; });
        // Grants the one key that the emission asks for.
        Acesso = TTestAccessControl::Registrar({QStringLiteral("LAN_ALV_EMI")});
        // Saved before the replacement below, which points the Pix service at the local server so
        // that no request goes to a real one.
        FPixAnterior = PixSettings();
        TPixSettings pix;
        pix.EnderecoBase = Servidor.Url(QStringLiteral("/api/pix/"));
        pix.Token = QStringLiteral("tok-alvara");
        pix.TimeoutMs = 5000;
        SetPixSettings(pix);
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // The hook receives each preview in place of the screen and takes ownership of it, so
        // Previas keeps them alive for reading and frees them when cleared. The return value is
        // the hook that was set before.
        FGanchoAnterior = TReportPreview::SetShowHook(
            [this](TReportPreview *APreview) { Previas.push_back(std::shared_ptr<TReportPreview>(APreview)); });
        Ui = std::make_unique<TScriptedUserInteraction>();

        // The licence fee (2 % of the base) and a fixed fee, both collected through agreement 1.
        Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, ID_CONVENIO) "
                 "VALUES (8, '11210200', 'TAXA DE LICENÇA DE LOCALIZAÇÃO', 2, 'I', 'N', 1)");
        Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, ID_CONVENIO) "
                 "VALUES (10, '11220100', 'TAXA DE EXPEDIENTE', 30, 'V', 'N', 1)");
        // The first line is 2 % of the base 5000, that is 100, and the second a fixed 30, which
        // makes the total of 130. The opening hours are slots of four digits between bars: 0800
        // and 1200 print as 08:00 - 12:00, and blank slots mean no hours. Status L turns to E on
        // emission and to C on cancellation.
        Executar("INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, "
                 "DATA_INICIO, DATA_FIM, OBSERVACAO, BASE_CALCULO, QTD_IMPRESSAO, HORARIO_FUNCIONAMENTO_SEM, "
                 "HORARIO_FUNCIONAMENTO_SAB, REC1_ID, REC1_TIPO_RECEITA, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, "
                 "REC1_VALOR, REC2_ID, REC2_TIPO_RECEITA, REC2_TIPO_VALOR, REC2_REFERENCIA, REC2_VALOR, VALOR_TOTAL_RECEITAS, "
                 "STATUS) VALUES (123, 2, 1, DATE '2025-03-15', DATE '2025-03-31', DATE '2025-01-01', DATE '2025-12-31', "
                 "'Funcionamento restrito ao térreo do imóvel.', 5000, 0, '|0800|1200|1400|1800|    |    |', "
                 "'|0800|1200|    |    |    |    |', 8, 'TLL', 'I', 5000, 2, 100, 10, 'TAXA', 'V', 30, 30, 130, 'L')");
        // Two activities, the principal one marked S, so that the printed page has to show both.
        Executar("INSERT INTO TB_ALVARA_CNAE (ID, ALVARA_ID, CNAE, DESCRICAO, PRINCIPAL) VALUES (1, 123, '1091-1/02', "
                 "'FABRICAÇÃO DE PRODUTOS DE PANIFICAÇÃO', 'S')");
        Executar("INSERT INTO TB_ALVARA_CNAE (ID, ALVARA_ID, CNAE, DESCRICAO, PRINCIPAL) VALUES (2, 123, '4721-1/02', "
                 "'PADARIA E CONFEITARIA COM PREDOMINÂNCIA DE REVENDA', 'N')");
        // Built last, over the mapping, the connection and the settings prepared above.
        Servico = std::make_shared<TAlvaraServiceEmissao>(
            std::make_shared<TGenericDAO<TAlvara>>(true, Connection(), DesktopMapping()));
    }
    // Undoes SetUp from its end: the service and the previews go before the document module, and
    // the base closes last because the earlier steps still work with what it provides.
    void TearDown() override
    {
        Servico.reset();
        Previas.clear();
        Ui.reset();
        TReportPreview::SetShowHook(FGanchoAnterior);
        LiberarDmDocumentos();
        SetPixSettings(FPixAnterior);
        Acesso->Permissoes.clear();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    void Executar(const QString &ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), ASql); }

    // Reads the DAMs of type 2 that point to the permit, in order of id, so the first element is
    // the oldest. An empty list means that no DAM has been made.
    std::vector<TDamAlvaraLido> Dams(int32_t AAlvara = 123)
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << QStringLiteral(
            "select id_dam, rec1_id, rec1_valor, rec2_id, rec2_valor, rec3_id, rec3_valor, rec4_id, rec4_valor, rec5_id, "
            "rec5_valor, valor_total, valor_parcela, base_calculo_aliquota, base_calculo_valor, data_vencimento, "
            "codigo_barras, linha_digitavel, qtd_impressao, status, pix, id_convenio, id_contribuinte, parcela_num, "
            "parcela_qtd from tb_dam where id_tipo_dam = 2 and id_documento = :alvara order by id_dam");
        query->setParamValue(QStringLiteral("alvara"), AAlvara);
        query->Open();
        std::vector<TDamAlvaraLido> lista;
        for (TDataSet &d = query->getDataset(); !d.Eof(); d.Next()) {
            TDamAlvaraLido dam;
            dam.Id = d.Fields()[0].AsInteger();
            // The five slots lie in the query as pairs from column 1: slot 0 is in columns 1 and
            // 2, slot 4 in 9 and 10, and the total follows in 11. A slot without a revenue id is
            // left out. Values print without trailing zeros, as in "8:100" and "11:15.5".
            for (int n = 0; n < 5; ++n)
                if (!d.Fields()[1 + 2 * n].IsNull())
                    dam.Receitas << QStringLiteral("%1:%2").arg(d.Fields()[1 + 2 * n].AsInteger()).arg(d.Fields()[2 + 2 * n].AsFloat());
            dam.Total = d.Fields()[11].AsFloat();
            dam.Parcela = d.Fields()[12].AsFloat();
            dam.Aliquota = d.Fields()[13].AsFloat();
            dam.Base = d.Fields()[14].AsFloat();
            dam.Vencimento = d.Fields()[15].Value().toDate();
            dam.CodigoBarras = d.Fields()[16].AsString();
            dam.Linha = d.Fields()[17].AsString();
            dam.QtdImpressao = d.Fields()[18].IsNull() ? -1 : d.Fields()[18].AsInteger();
            dam.Status = d.Fields()[19].AsString();
            dam.Pix = d.Fields()[20].AsString();
            dam.Convenio = d.Fields()[21].AsInteger();
            dam.Contribuinte = d.Fields()[22].AsInteger();
            // A permit's DAM is one single payment, number 0 of 1. Checking it here covers each
            // test that reads DAMs back.
            EXPECT_EQ(d.Fields()[23].AsInteger(), 0);
            EXPECT_EQ(d.Fields()[24].AsInteger(), 1);
            lista.push_back(dam);
        }
        return lista;
    }
    // The permit's own print counter, kept apart from the one on its DAM.
    int QtdImpressao() { return Value("select qtd_impressao from tb_alvara where id_alvara = 123").toInt(); }
    QString Status() { return Value("select status from tb_alvara where id_alvara = 123").toString(); }
    // Emits permit 123 directly, without the dialog. The flags choose the printed pages: the
    // permit, its DAM, and the DAM's copies on separate sheets.
    void Emitir(bool AAlvara = true, bool ADam = true, bool ASeparadas = false)
    {
        Servico->EmitirAlvara(123, AAlvara, ADam, ASeparadas);
    }
    // The texts of every page of the last print-out shown.
    QStringList TextosDaUltimaPrevia()
    {
        // Needs at least one preview shown before, as the last element of an empty vector can't be
        // read.
        QStringList textos;
        const TPreparedReport &impresso = Previas.back()->Report();
        for (int p = 0; p < impresso.PageCount(); ++p)
            textos << impresso.PageTexts(p);
        return textos;
    }
    // Takes the bar code apart and compares the id, value and due date it carries with the DAM's
    // columns, then builds the typed line from it again.
    static void ConferirCodigoBarras(const TDamAlvaraLido &ADam)
    {
        // The length comes first and stops the helper when wrong, because the decoding below
        // expects a complete code of 44 digits.
        ASSERT_EQ(ADam.CodigoBarras.size(), 44) << ADam.CodigoBarras.toStdString();
        const TCamposCodigoBarraFEBRABAN campos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(ADam.CodigoBarras);
        EXPECT_EQ(campos.IdDam, ADam.Id);
        // The code holds whole cents: 130 gives 13000. Rounding, instead of cutting off, absorbs
        // the small error a double may carry.
        EXPECT_EQ(campos.ValorCentavos, std::llround(ADam.Total * 100));
        EXPECT_EQ(campos.DataVencimento, ADam.Vencimento);
        // The stored line separates its groups with two blanks where the function gives one.
        EXPECT_EQ(ADam.Linha, TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(ADam.CodigoBarras).replace(' ', "  "));
    }
    // Lets agreement 1 collect by Pix and prepares the peer's answer of an active charge. Call it
    // before the first emission, since that is when the DAM is made.
    void ComPix()
    {
        Executar("update tb_convenio set pix = 'S' where id_convenio = 1");
        Servidor.RespostaPadrao(TTestHttpAnswer::Json(
            QJsonDocument(QJsonObject{{"EstadoSolicitacao", "ATIVA"}, {"CodigoConciliacaoSolicitante", "CONC-ALV"},
                                      {"QrCode", EmissaoAlvaraPix}, {"ValorPagamento", 0}, {"CpfPagador", 0}, {"CnpjPagador", 0}})
                .toJson(QJsonDocument::Compact)));
    }

    // The local Pix peer. It counts the requests, which shows whether a charge was asked for.
    TTestHttpServer Servidor;
    std::shared_ptr<TAlvaraServiceEmissao> Servico;
    // The previews in the order they were shown, owned here.
    std::vector<std::shared_ptr<TReportPreview>> Previas;
    std::unique_ptr<TScriptedUserInteraction> Ui;

private:
    TPixSettings FPixAnterior;
    TReportPreview::TShowHook FGanchoAnterior;
};

} // namespace

// ---- Emission ----

TEST_F(EmissaoAlvara, FirstEmissionMakesOneDamOfTheWholeTotalAndTheSecondReusesIt)
{
    Emitir();
    auto dams = Dams();
    ASSERT_EQ(dams.size(), 1u);
    // Both revenue lines share one DAM, whose total is 100 + 30 = 130.
    EXPECT_EQ(dams[0].Receitas, (QStringList{"8:100", "10:30"}));
    EXPECT_DOUBLE_EQ(dams[0].Total, 130);
    EXPECT_DOUBLE_EQ(dams[0].Parcela, 130);
    EXPECT_DOUBLE_EQ(dams[0].Aliquota, 100);
    EXPECT_DOUBLE_EQ(dams[0].Base, 5000);
    // The due date is taken from the permit as it stands, even though it may lie in the past when
    // the test runs.
    EXPECT_EQ(dams[0].Vencimento, QDate(2025, 3, 31));
    EXPECT_EQ(dams[0].Status, QStringLiteral("L"));
    EXPECT_EQ(dams[0].QtdImpressao, 1);
    EXPECT_EQ(dams[0].Pix, QStringLiteral("N"));
    EXPECT_EQ(dams[0].Convenio, 1);
    EXPECT_EQ(dams[0].Contribuinte, 2);
    ConferirCodigoBarras(dams[0]);
    EXPECT_EQ(Status(), QStringLiteral("E"));
    EXPECT_EQ(QtdImpressao(), 1);
    ASSERT_EQ(Previas.size(), 1u);
    // The permit's number followed by its print count, so the same text ends in 2 after the second
    // emission.
    EXPECT_TRUE(TextosDaUltimaPrevia().contains(QStringLiteral("Registro: 123 / 1")));
    EXPECT_EQ(Servidor.QtdRequisicoes(), 0); // the agreement collects without Pix

    Emitir();
    const auto segunda = Dams();
    ASSERT_EQ(segunda.size(), 1u);
    // The same id shows that the DAM was found and used again; what moves are the two print
    // counters.
    EXPECT_EQ(segunda[0].Id, dams[0].Id);
    EXPECT_EQ(segunda[0].QtdImpressao, 2);
    EXPECT_EQ(QtdImpressao(), 2);
    EXPECT_EQ(Status(), QStringLiteral("E"));
    ASSERT_EQ(Previas.size(), 2u);
    const QStringList textos = TextosDaUltimaPrevia();
    EXPECT_TRUE(textos.contains(QStringLiteral("Registro: 123 / 2"))) << textos.join('|').toStdString();
}

TEST_F(EmissaoAlvara, ThePrintedPermitAndItsDamReadBackFromThePdf)
{
    Executar("UPDATE TB_PARAMETROS SET ASSINATURA_ALVARA1 = 'JOÃO DOS SANTOS', ASSINATURA_ALVARA2 = 'Secretário de Finanças'");
    // Emitted twice so that the page read back must show the count 2.
    Emitir();
    Emitir();
    const auto dams = Dams();
    ASSERT_EQ(dams.size(), 1u);
    ASSERT_EQ(Previas.size(), 2u);
    const TPreparedReport &impresso = Previas.back()->Report();
    ASSERT_EQ(impresso.PageCount(), 2); // the permit, the DAM's three copies on one sheet

    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("alvara.pdf"));
    // The PDF is read by outside tools, so the check covers what is really in the file and not
    // just the texts held in memory.
    TdmDocumentos::GravarPdf(impresso, pdf);
    const QString texto = emissaoAlvaraExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Shows the formats at work: permit 123 launched in 2025 becomes 000123/2025, the slots 1400
    // and 1800 become 14:00 - 18:00, and the rate 2 becomes 2,00 %.
    for (const char *esperado : {"ALVARÁ", "000123/2025", "15/03/2025", "01/01/2025 - 31/12/2025", "Registro: 123 / 2",
                                 "1 - ALVARÁ DE FUNCIONAMENTO", "PADARIA BOM PÃO LTDA", "11.222.333/0001-81",
                                 "1091-1/02 - FABRICAÇÃO DE PRODUTOS DE PANIFICAÇÃO",
                                 "4721-1/02 - PADARIA E CONFEITARIA COM PREDOMINÂNCIA DE REVENDA", "08:00 - 12:00",
                                 "14:00 - 18:00", "MANTER FIXADO EM LOCAL VISÍVEL", "Funcionamento restrito ao térreo do imóvel.", "JOÃO DOS SANTOS",
                                 "- DAM gerado pelo Alvará de número 000123/2025", "TAXA DE LICENÇA DE LOCALIZAÇÃO",
                                 "TAXA DE EXPEDIENTE", "2,00 %", "130,00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;

    // The loop counts pages from 0 and the tool from 1, hence p + 1 for both the first and the
    // last page. The working file pagina1.png is therefore the second page, the DAM, while the
    // picture kept for looking at is named from 1.
    for (int p = 0; p < 2; ++p) {
        const QString prefixo = pasta.filePath(QStringLiteral("pagina%1").arg(p));
        emissaoAlvaraExecutar(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"), QStringLiteral("-png"),
                               QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(p + 1), QStringLiteral("-l"),
                               QString::number(p + 1), pdf, prefixo});
        QFile::copy(prefixo + QStringLiteral(".png"), TestPicturePath(QStringLiteral("alvara-pagina%1.png").arg(p + 1)));
    }
    // The reader's other symbologies are switched off and interleaved 2 of 5 alone is switched on,
    // so nothing else on the page can be taken for a code. With --raw the output is the bare
    // digits.
    const QString lido = emissaoAlvaraExecutar(QStringLiteral("zbarimg"),
                                               {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                                QStringLiteral("-Si25.enable"), pasta.filePath(QStringLiteral("pagina1.png"))});
    // The copies carry the DAM's bar code (the reader tells one symbol once).
    QStringList codigos = lido.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Equal codes from the copies become one entry. A copy with a different code would remain as a
    // second one and fail the comparison.
    codigos.removeDuplicates();
    EXPECT_EQ(codigos, QStringList{dams[0].CodigoBarras});
}

TEST_F(EmissaoAlvara, AFailingPrintOutRollsBackTheCountersAndTheStatusButKeepsTheDam)
{
    // The failure strikes after the DAM has been made and before the print-out exists.
    Servico->AntesDaImpressao = [] { throw EBusinessException(QStringLiteral("impressora sem papel")); };
    EXPECT_EQ(messageOf<EBusinessException>([&] { Emitir(); }), QStringLiteral("impressora sem papel"));
    auto dams = Dams();
    // The DAM outlives the rollback, which shows that it is saved apart from the counters and the
    // status. Its counter reads 0 and the permit is still launched.
    ASSERT_EQ(dams.size(), 1u);
    EXPECT_EQ(dams[0].QtdImpressao, 0);
    EXPECT_EQ(QtdImpressao(), 0);
    EXPECT_EQ(Status(), QStringLiteral("L"));
    EXPECT_TRUE(Previas.empty());

    // With the failure gone the same emission goes through: the DAM already there is used instead
    // of a second one, and the counters reach 1, as the failed attempt didn't count.
    Servico->AntesDaImpressao = nullptr;
    Emitir();
    dams = Dams();
    ASSERT_EQ(dams.size(), 1u);
    EXPECT_EQ(dams[0].QtdImpressao, 1);
    EXPECT_EQ(QtdImpressao(), 1);
    EXPECT_EQ(Status(), QStringLiteral("E"));
}

TEST_F(EmissaoAlvara, WithoutThePermissionNothingIsWrittenOrShown)
{
    // The refusal must come before the DAM is made, since a DAM, once saved, stays even when a
    // later step fails.
    Acesso->Permissoes.clear();
    const QString erro = messageOf<EBusinessException>([&] { Emitir(); });
    EXPECT_TRUE(erro.contains(QStringLiteral("LAN_ALV_EMI"))) << erro.toStdString();
    EXPECT_TRUE(Dams().empty());
    EXPECT_EQ(QtdImpressao(), 0);
    EXPECT_TRUE(Previas.empty());
}

TEST_F(EmissaoAlvara, FiveLinesGoToTheDamAndTheDamPageListsTheFirstFour)
{
    Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO) "
             "VALUES (11, '11220200', 'TAXA DE PUBLICIDADE', 3, 'U', 'N')");
    Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO) "
             "VALUES (12, '11220300', 'TAXA DE VIGILÂNCIA', 10, 'V', 'N')");
    Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO) "
             "VALUES (13, '11220400', 'TAXA DE BOMBEIROS', 5, 'V', 'N')");
    // Fills the remaining three slots. The new total is 100 + 30 + 15.5 + 10 + 5 = 160.5.
    Executar("UPDATE TB_ALVARA SET REC3_ID = 11, REC3_TIPO_VALOR = 'U', REC3_REFERENCIA = 3, REC3_VALOR = 15.5, "
             "REC4_ID = 12, REC4_TIPO_VALOR = 'V', REC4_REFERENCIA = 10, REC4_VALOR = 10, "
             "REC5_ID = 13, REC5_TIPO_VALOR = 'V', REC5_REFERENCIA = 5, REC5_VALOR = 5, VALOR_TOTAL_RECEITAS = 160.5 "
             "WHERE ID_ALVARA = 123");
    Emitir(false, true);
    const auto dams = Dams();
    ASSERT_EQ(dams.size(), 1u);
    EXPECT_EQ(dams[0].Receitas, (QStringList{"8:100", "10:30", "11:15.5", "12:10", "13:5"}));
    EXPECT_DOUBLE_EQ(dams[0].Total, 160.5);
    ASSERT_EQ(Previas.size(), 1u);
    ASSERT_EQ(Previas[0]->PageCount(), 1); // only the DAM
    const QStringList textos = Previas[0]->Report().PageTexts(0);
    // The page carries three copies of the DAM, so each printed item is expected three times. The
    // fifth revenue isn't listed by name but still counts in the total.
    for (const char *nome : {"TAXA DE LICENÇA DE LOCALIZAÇÃO", "TAXA DE EXPEDIENTE", "TAXA DE PUBLICIDADE", "TAXA DE VIGILÂNCIA"})
        EXPECT_EQ(textos.count(QString::fromUtf8(nome)), 3) << nome;
    EXPECT_FALSE(textos.contains(QStringLiteral("TAXA DE BOMBEIROS")));
    EXPECT_EQ(textos.count(QStringLiteral("3,00")), 3); // the UFM count
    EXPECT_EQ(textos.count(QStringLiteral("160,50")), 3);
}

TEST_F(EmissaoAlvara, PixIsAskedOnceAndPrintedOnTheDamPage)
{
    ComPix();
    Emitir();
    const auto dams = Dams();
    ASSERT_EQ(dams.size(), 1u);
    EXPECT_EQ(dams[0].Pix, QStringLiteral("S"));
    // One request for the new DAM. The second emission below finds the charge already there, so
    // the count stays at 1 while the page is printed again.
    EXPECT_EQ(Servidor.QtdRequisicoes(), 1);
    EXPECT_TRUE(TextosDaUltimaPrevia().contains(QStringLiteral("Pague com PIX")));
    Emitir();
    EXPECT_EQ(Servidor.QtdRequisicoes(), 1);
    EXPECT_EQ(QtdImpressao(), 2);
}

TEST_F(EmissaoAlvara, TheDialogPresetsThePermitByTheCallerAndEmitsEvenWithNothingToPrint)
{
    QStringList vistos;
    // Notes the preset and cancels, which must leave the permit as it was: no DAM and still
    // launched.
    Servico->Dialogo = [&](TFImprimirAlvara &d) {
        vistos << d.ed_alvara->Letra();
        return false;
    };
    Servico->EmitirPelaTela(123, true);
    Servico->EmitirPelaTela(123, false);
    // The flag passed by the calling screen decides the preset: S when it asks to show the
    // document, N when it doesn't.
    EXPECT_EQ(vistos, (QStringList{"S", "N"}));
    EXPECT_TRUE(Dams().empty());
    EXPECT_EQ(Status(), QStringLiteral("L"));

    // Accepts with both print-outs unticked. The emission is carried out all the same: the DAM is
    // made, the status changes and both counters go up.
    Servico->Dialogo = [&](TFImprimirAlvara &d) {
        d.ImprimirAlvara = false;
        d.ImprimirDam = false;
        d.DamFolhaSeparada = true;
        return true;
    };
    Servico->EmitirPelaTela(123, true);
    // One entry, because the two cancelled dialogs never got as far as preparing a print-out.
    ASSERT_EQ(Servico->Impressoes.size(), 1u);
    EXPECT_TRUE(Servico->Impressoes[0].ViasDamSeparadas);
    EXPECT_EQ(Status(), QStringLiteral("E"));
    EXPECT_EQ(QtdImpressao(), 1);
    ASSERT_EQ(Dams().size(), 1u);
    EXPECT_EQ(Dams()[0].QtdImpressao, 1);
}

TEST_F(EmissaoAlvara, TheWatermarkPrintsUntilTheDamIsPaid)
{
    const QString marca = QStringLiteral("Alvará liberado após o pagamento.");
    // The big text wraps over several lines.
    const auto marcada = [&] { return TextosDaUltimaPrevia().join(QLatin1Char(' ')).contains(marca); };
    // Prints the permit alone, yet the DAM is made as well; the payment further down relies on it.
    // Without the parameter set there is no mark.
    Emitir(true, false);
    EXPECT_FALSE(marcada());
    Executar("UPDATE TB_PARAMETROS SET IMP_ALV_APOS_PAGAMENTO = 'S'");
    Emitir(true, false);
    EXPECT_TRUE(marcada());
    // Paying the DAM is what removes the mark, as the parameter stays at S.
    Executar("UPDATE TB_DAM SET STATUS = 'P', VALOR_PAGO = 130, DATA_PAGAMENTO = DATE '2025-03-20' WHERE ID_TIPO_DAM = 2");
    Emitir(true, false);
    EXPECT_FALSE(marcada());
    EXPECT_EQ(Previas.back()->PageCount(), 1);
}

TEST_F(EmissaoAlvara, ATaxpayerWithAnIncompleteAddressStillPrintsAFilledPermit)
{
    // A database brought over without the taxpayer's address constraints: keys of a street and a
    // neighbourhood that are not in their tables.
    Executar("ALTER TABLE TB_CONTRIBUINTE DROP CONSTRAINT FKB_TB_CONTRIBUINTE_1");
    // Both constraints have to go first, otherwise the database would refuse the keys 999 below.
    Executar("ALTER TABLE TB_CONTRIBUINTE DROP CONSTRAINT FKB_TB_CONTRIBUINTE_2");
    Executar("UPDATE TB_CONTRIBUINTE SET ID_LOGRADOURO = 999, ID_BAIRRO = 999 WHERE ID_CONTRIBUINTE = 2");
    Emitir(true, false);
    const QStringList textos = TextosDaUltimaPrevia();
    // A street or neighbourhood that isn't found must not take the rest of the record with it: the
    // name and the permit's number still print.
    EXPECT_TRUE(textos.contains(QStringLiteral("PADARIA BOM PÃO LTDA")));
    EXPECT_TRUE(textos.contains(QStringLiteral("000123/2025")));
}

// ---- Cancellation ----

TEST_F(EmissaoAlvara, TheReasonNeedsFifteenCharactersBesidesTheBlanksAndIsStoredAsTyped)
{
    Emitir();
    // The text is 19 characters long with its blanks, more than the 15 asked for, so the refusal
    // proves that the blanks around it don't count.
    const QString curto = QStringLiteral("   abcdefghijklm   "); // 13 letters
    EXPECT_EQ(RecusaDe([&] { Servico->CancelarAlvara(123, curto); }),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")}));
    // One character over the limit of 255.
    EXPECT_EQ(RecusaDe([&] { Servico->CancelarAlvara(123, QString(256, QLatin1Char('x'))); }),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("O motivo deve conter, no máximo, 255 caracteres!")}));
    // Neither refusal has touched the permit or its DAM.
    EXPECT_EQ(Status(), QStringLiteral("E"));
    EXPECT_EQ(Dams()[0].Status, QStringLiteral("L"));

    // Exactly the minimum once the blanks are left out. Those blanks are nevertheless stored, as
    // the comparison with the untrimmed text shows.
    const QString motivo = QStringLiteral("   abcdefghijklmno   "); // 15 letters
    Servico->CancelarAlvara(123, motivo);
    EXPECT_EQ(Status(), QStringLiteral("C"));
    EXPECT_EQ(Value("select cancelamento_motivo from tb_alvara where id_alvara = 123").toString(), motivo);
    // Compared with the server's date, so the test doesn't depend on this machine's clock.
    EXPECT_EQ(Value("select cancelamento_data from tb_alvara where id_alvara = 123").toDate(),
              Value("select current_date from rdb$database").toDate());
    const auto dams = Dams();
    ASSERT_EQ(dams.size(), 1u);
    // The cancellation is passed on to the unpaid DAM, along with the same reason.
    EXPECT_EQ(dams[0].Status, QStringLiteral("C"));
    EXPECT_EQ(Value("select cancelamento_motivo from tb_dam where id_dam = " + QString::number(dams[0].Id)).toString(), motivo);
    // The service hands its refusals to the caller, where RecusaDe picks them up, and shows no
    // message itself.
    EXPECT_TRUE(Ui->Messages().isEmpty());
}

TEST_F(EmissaoAlvara, APaidDamRefusesTheCancellationAndAPermitWithoutDamIsCancelledAlone)
{
    Emitir();
    Executar("UPDATE TB_DAM SET STATUS = 'P', VALOR_PAGO = 130, DATA_PAGAMENTO = DATE '2025-03-20' WHERE ID_TIPO_DAM = 2");
    // The reason given is long enough, so the payment is the sole cause of this refusal. It is of
    // the information kind, unlike the errors about the reason's length.
    EXPECT_EQ(RecusaDe([&] { Servico->CancelarAlvara(123, QStringLiteral("alvará emitido por engano")); }),
              (TMensagem{TTipoMensagem::Informacao,
                         QStringLiteral("Não é possível cancelar este Alvará pois o DAM referente já foi pago!")}));
    EXPECT_TRUE(Ui->Messages().isEmpty());
    EXPECT_EQ(Status(), QStringLiteral("E"));
    // The reason must not be stored either: a refused cancellation leaves no half-written permit.
    EXPECT_TRUE(Value("select cancelamento_motivo from tb_alvara where id_alvara = 123").isNull());

    // A permit never emitted has no DAM: nothing else changes.
    Executar("INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, "
             "DATA_INICIO, DATA_FIM, REC1_ID, REC1_VALOR, VALOR_TOTAL_RECEITAS, STATUS) VALUES (124, 2, 1, "
             "DATE '2025-03-16', DATE '2025-03-31', DATE '2025-01-01', DATE '2025-12-31', 8, 100, 100, 'L')");
    // The counts are taken beforehand so that the comparison doesn't depend on how many DAMs the
    // fixture holds.
    const int damsAntes = Value("select count(*) from tb_dam").toInt();
    const int canceladosAntes = Value("select count(*) from tb_dam where status = 'C'").toInt();
    Servico->CancelarAlvara(124, QStringLiteral("alvará lançado por engano"));
    EXPECT_EQ(Value("select status from tb_alvara where id_alvara = 124").toString(), QStringLiteral("C"));
    // Cancelling a permit that has no DAM neither creates one nor cancels one that belongs to
    // another document.
    EXPECT_EQ(Value("select count(*) from tb_dam").toInt(), damsAntes);
    EXPECT_EQ(Value("select count(*) from tb_dam where status = 'C'").toInt(), canceladosAntes);
}
