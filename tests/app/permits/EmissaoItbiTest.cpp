// The ITBI's emission and cancellation on copies of the shared fixture, with ITBI 501: the
// bakery buys property 1001 (its current version, id 2) from Maria for 250.000,00, with the ITBI
// line in slot 1 (2 %, 5.000,00) and a fixed fee in slot 3 (30,00). The one DAM of type 4, the
// owner change on the first emission only, the declaration and DAM pages read back from the PDF
// (bar code and Pix QR decoded from the rendered pages), the refusal without a calculation base,
// and the cancellation: its reason, the paid-DAM refusal and the property given back on top of
// the registry edits made since.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"
#include "TestHttpServer.h"
#include "TestPictures.h"
#include "TestRecusa.h"

#include "DataService.Itbi.h"
#include "UDMDocumentos.h"
#include "UEditoresLetras.h"
#include "UFITBIs.h"
#include "UFImprimirITBI.h"
#include "UFuncoes.h"
#include "UFuncoesCodigoBarra.h"
#include "UMensagemUsuario.h"
#include "UPixService.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

using namespace Tarvik;

namespace {
// The service with its dialog open to the test.
class TItbiServiceEmissao : public TItbiService {
public:
    using TItbiService::TItbiService;

    // Gets the real dialog object, so a test can read its presets or click its buttons; returning
    // true stands for accepting it, false for cancelling.
    std::function<bool(TFImprimirITBI &)> Dialogo;
    // The emission as the screens offer it, the dialog answered by Dialogo (Cancel when empty).
    void EmitirPelaTela(int32_t AId, bool AMostrarDocumento)
    {
        // Dialogo is looked up through this when the dialog comes up, so a test may replace it
        // between two calls.
        EmitirITBIComDialogo(*this, AId, AMostrarDocumento, [this](TFImprimirITBI &ADialogo) { return Dialogo ? Dialogo(ADialogo) : false; });
    }
    // The options of each print preparation in call order. A cancelled dialog adds no entry, so
    // the size tells how many emissions got as far as printing.
    std::vector<TOpcoesImpressaoITBI> Impressoes;

protected:
    // Records the options and then delegates, so the tests see what the dialog was turned into
    // while the report is still built by the real service.
    std::shared_ptr<const TPreparedReport> PrepararImpressao(int32_t AIdItbi, const TOpcoesImpressaoITBI &AOpcoes) override
    {
        Impressoes.push_back(AOpcoes);
        return TItbiService::PrepararImpressao(AIdItbi, AOpcoes);
    }
};

// Serves both as the answer of the test server and as the text expected from the decoded QR code,
// so the whole round trip is compared with one literal.
const QString EmissaoItbiPix =
    QStringLiteral("00020101021226890014br.gov.bcb.pix2567pix.exemplo.gov.br/qr/v2/cobv/77c1d2e35204000053039865802BR6304BEEF");

// Runs an external tool and returns its standard output. The exit code and the error stream are
// not looked at: a tool that fails shows up as text missing from the caller's checks.
QString emissaoItbiExecutar(const QString &AFerramenta, const QStringList &AArgumentos)
{
    QProcess processo;
    processo.start(AFerramenta, AArgumentos);
    // False both when the tool could not be started and when it is still running after 120
    // seconds; either way the caller gets an empty string.
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The ITBI's DAM as the tests read it back.
struct TDamItbiLido {
    int32_t Id = 0;
    QStringList Slots; // "slot:id:valor" of the filled slots
    double Total = 0;
    double Parcela = 0;
    double Aliquota = 0;
    double Base = 0;
    QDate Vencimento;
    QString CodigoBarras;
    QString Linha;
    int QtdImpressao = 0;
    QString Status;
    QString Pix;
    int Contribuinte = 0;
    int CodigoImovel = 0;
    // Starts at -1 because 0 is a value the emission test expects here; a field that was never
    // read could otherwise pass for it.
    int ParcelaNum = -1;
    int ParcelaQtd = -1;
};

// Each test works on process-wide state: connection provider, logged user, Pix settings, documents
// module and preview hook. SetUp points them at the test's own objects and TearDown puts them back
// or clears them, so a new global set here needs its counterpart there.
class EmissaoItbi : public KlvFixtureTest {
protected:
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        // The base set-up goes first, because the steps below already use the connection.
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        // The provider keeps its own copy of this handle, so TFuncoes works on the same database
        // as the tests until TearDown clears the provider.
        auto main = Connection();
        TFuncoes::SetConnectionProvider([main] { return main; });
        // The one permission granted. The refusal test empties this same object to see the
        // emission turned down.
        Acesso = TTestAccessControl::Registrar({QStringLiteral("LAN_ITBI_EMI")});
        // This name is expected later in the "usuario" column of the property version that the
        // emission writes.
        TUsuarioLogado::Definir(QStringLiteral("FISCAL"));
        // Kept so that TearDown can restore the settings found before the test.
        FPixAnterior = PixSettings();
        TPixSettings pix;
        pix.EnderecoBase = Servidor.Url(QStringLiteral("/api/pix/"));
        pix.Token = QStringLiteral("tok-itbi");
        pix.TimeoutMs = 5000;
        SetPixSettings(pix);
        // The documents module is created with a provider of empty pictures, so the pages do not
        // depend on image files.
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // The hook takes ownership of each preview it is handed. Previas keeps them alive, so the
        // tests can read a report after the emission has returned.
        FGanchoAnterior = TReportPreview::SetShowHook(
            [this](TReportPreview *APreview) { Previas.push_back(std::shared_ptr<TReportPreview>(APreview)); });
        Ui = std::make_unique<TScriptedUserInteraction>();

        // Type 'I' makes the value 2 a percentage, 2 % of 250.000 being 5.000, while type 'V' in
        // the next receipt makes 30 an amount.
        Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, ID_CONVENIO) "
                 "VALUES (20, '11180100', 'ITBI INTER VIVOS', 2, 'I', 'N', 1)");
        Executar("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, ID_CONVENIO) "
                 "VALUES (21, '11220100', 'TAXA DE EXPEDIENTE', 30, 'V', 'N', 1)");
        // (nature "01", "Compra e Venda", comes with the migrations)
        Executar("INSERT INTO TB_CARTORIO (ID_CARTORIO, NOME) VALUES (1, 'CARTÓRIO DO 1º OFÍCIO DE REGISTRO DE IMÓVEIS')");
        // The REC2 columns are left out and stay NULL, which gives the gap between slots 1 and 3.
        // The total 5030 is written here as 5000 + 30. The row starts in status 'L' with no
        // print-out, the state the refusal tests expect to find untouched.
        Executar("INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, OBSERVACAO, FINANCIADO, TIPO_INSTRUMENTO, "
                 "TRANSMITIDA_TOTALIDADE, HOUVE_CORRETAGEM, ID_CARTORIO, MATRICULA_CARTORIO, VALOR_TRANSACAO, BASE_CALCULO, "
                 "REC1_ID, REC1_TIPO_RECEITA, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, "
                 "REC3_ID, REC3_TIPO_RECEITA, REC3_TIPO_VALOR, REC3_REFERENCIA, REC3_VALOR, VALOR_TOTAL_RECEITAS, "
                 "QTD_IMPRESSAO, STATUS, ID_IMOVEL, ID_ADQUIRENTE, ID_TRANSMITENTE, NATUREZA_TRANSACAO) VALUES (501, "
                 "DATE '2025-06-10', DATE '2025-06-30', 'Imóvel entregue com as benfeitorias descritas na escritura.', 'N', 0, "
                 "'S', 'N', 1, '12.345', 250000, 250000, 20, 'ITBI', 'I', 250000, 2, 5000, 21, 'TAXA', 'V', 30, 30, 5030, 0, "
                 "'L', 2, 2, 1, '01')");
        Servico = std::make_shared<TItbiServiceEmissao>(std::make_shared<TGenericDAO<TItbi>>(true, Connection(), DesktopMapping()));
    }
    void TearDown() override
    {
        // The service, the previews and the scripted answers are destroyed while the hook, the
        // documents module and the settings are still those of the test; the globals are restored
        // afterwards and the base tear-down comes last.
        Servico.reset();
        Previas.clear();
        Ui.reset();
        TReportPreview::SetShowHook(FGanchoAnterior);
        LiberarDmDocumentos();
        SetPixSettings(FPixAnterior);
        Acesso->Permissoes.clear();
        TUsuarioLogado::Definir(QString());
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    void Executar(const QString &ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), ASql); }

    std::vector<TDamItbiLido> Dams()
    {
        // Fields are read by position below: 0 is the id, 1 to 10 are the five pairs of receipt
        // and value, 11 to 24 follow the rest of the select list. A column added in the middle
        // shifts every index after it.
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << QStringLiteral(
            "select id_dam, rec1_id, rec1_valor, rec2_id, rec2_valor, rec3_id, rec3_valor, rec4_id, rec4_valor, rec5_id, "
            "rec5_valor, valor_total, valor_parcela, base_calculo_aliquota, base_calculo_valor, data_vencimento, "
            "codigo_barras, linha_digitavel, qtd_impressao, status, pix, id_contribuinte, codigo_imovel, parcela_num, "
            "parcela_qtd from tb_dam where id_tipo_dam = 4 and id_documento = 501 order by id_dam");
        query->Open();
        std::vector<TDamItbiLido> lista;
        for (TDataSet &d = query->getDataset(); !d.Eof(); d.Next()) {
            TDamItbiLido dam;
            dam.Id = d.Fields()[0].AsInteger();
            // Slot n + 1 has its receipt at 1 + 2n and its value at 2 + 2n. For slot 3, n is 2, so
            // columns 5 and 6 give "3:21:30". A slot whose receipt is NULL is skipped, which keeps
            // the original slot number visible in the text.
            for (int n = 0; n < 5; ++n)
                if (!d.Fields()[1 + 2 * n].IsNull())
                    dam.Slots << QStringLiteral("%1:%2:%3").arg(n + 1).arg(d.Fields()[1 + 2 * n].AsInteger()).arg(d.Fields()[2 + 2 * n].AsFloat());
            dam.Total = d.Fields()[11].AsFloat();
            dam.Parcela = d.Fields()[12].AsFloat();
            dam.Aliquota = d.Fields()[13].AsFloat();
            dam.Base = d.Fields()[14].AsFloat();
            dam.Vencimento = d.Fields()[15].Value().toDate();
            dam.CodigoBarras = d.Fields()[16].AsString();
            dam.Linha = d.Fields()[17].AsString();
            // NULL becomes -1, so a DAM without a counter is told apart from one printed zero
            // times.
            dam.QtdImpressao = d.Fields()[18].IsNull() ? -1 : d.Fields()[18].AsInteger();
            dam.Status = d.Fields()[19].AsString();
            dam.Pix = d.Fields()[20].AsString();
            dam.Contribuinte = d.Fields()[21].AsInteger();
            dam.CodigoImovel = d.Fields()[22].AsInteger();
            dam.ParcelaNum = d.Fields()[23].AsInteger();
            dam.ParcelaQtd = d.Fields()[24].AsInteger();
            lista.push_back(dam);
        }
        return lista;
    }
    int QtdImpressao() { return Value("select qtd_impressao from tb_itbi where id_itbi = 501").toInt(); }
    QString Status() { return Value("select status from tb_itbi where id_itbi = 501").toString(); }
    // Versions of a property are separate rows sharing the code 1001, so this count grows by one
    // with each owner change or registry edit.
    int Versoes() { return Value("select count(*) from tb_imovel where codigo = 1001").toInt(); }
    // Counts the whole table, not just ITBI 501, so an entry written for another document would
    // also upset the expected numbers.
    int Historicos() { return Value("select count(*) from tb_imovel_historico").toInt(); }
    // A column of property 1001's current version.
    QVariant Atual(const QString &AColuna)
    {
        // AColuna goes into the statement as text, not as a bound parameter, so it has to be a
        // column name written in the test. The highest "sequencial" decides which version is
        // current.
        return Value(QStringLiteral("select first 1 %1 from tb_imovel where codigo = 1001 order by sequencial desc").arg(AColuna));
    }
    // Emitir(true, false) prints the declaration alone and Emitir(false, true) the DAM alone;
    // without arguments both come out in one preview.
    void Emitir(bool AItbi = true, bool ADam = true, bool ASeparadas = false) { Servico->EmitirITBI(501, AItbi, ADam, ASeparadas); }
    QStringList TextosDaUltimaPrevia()
    {
        QStringList textos;
        // Needs an emission before it: back() on an empty list is undefined behaviour.
        const TPreparedReport &impresso = Previas.back()->Report();
        for (int p = 0; p < impresso.PageCount(); ++p)
            textos << impresso.PageTexts(p);
        return textos;
    }
    void ComPix()
    {
        // Convenio 1 is the one both receipts refer to. This has to run before the emission, whose
        // DAM otherwise carries Pix 'N', as the first test expects.
        Executar("update tb_convenio set pix = 'S' where id_convenio = 1");
        Servidor.RespostaPadrao(TTestHttpAnswer::Json(
            QJsonDocument(QJsonObject{{"EstadoSolicitacao", "ATIVA"}, {"CodigoConciliacaoSolicitante", "CONC-ITBI"},
                                      {"QrCode", EmissaoItbiPix}, {"ValorPagamento", 0}, {"CpfPagador", 0}, {"CnpjPagador", 0}})
                .toJson(QJsonDocument::Compact)));
    }
    // The last print-out as PDF: its text, and its pages rendered to PNG under APasta.
    QString GravarPdf(const QTemporaryDir &APasta, const QString &ANome)
    {
        const TPreparedReport &impresso = Previas.back()->Report();
        const QString pdf = APasta.filePath(ANome + QStringLiteral(".pdf"));
        TdmDocumentos::GravarPdf(impresso, pdf);
        for (int p = 0; p < impresso.PageCount(); ++p) {
            // File names count pages from 1, so the DAM, page index 1 of a full emission, ends up
            // in "itbi-pagina2.png", the name the decoding checks open.
            const QString prefixo = APasta.filePath(QStringLiteral("%1-pagina%2").arg(ANome).arg(p + 1));
            // One call per page, with first and last page equal. With -singlefile the tool writes
            // exactly the prefix plus ".png" and adds no page number, so the name is known
            // beforehand. The 200 dpi set the resolution the codes are decoded at.
            emissaoItbiExecutar(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"), QStringLiteral("-png"),
                                 QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(p + 1), QStringLiteral("-l"),
                                 QString::number(p + 1), pdf, prefixo});
            // This copy goes with the test pictures; the decoding reads the file in APasta, which
            // disappears with the temporary folder.
            QFile::copy(prefixo + QStringLiteral(".png"), TestPicturePath(QStringLiteral("%1-pagina%2.png").arg(ANome).arg(p + 1)));
        }
        // The final "-" sends the text to standard output, and -layout keeps words of one printed
        // line together. The text covers all pages of the PDF.
        return emissaoItbiExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }
    static QStringList Decodificar(const QString &APng, const QString &ASimbologia)
    {
        // All symbologies are switched off and then one is switched on: "-Si25" becomes
        // "-Si25.enable". The DAM page holds a bar code and a QR code, so each call reports one
        // kind only.
        const QString lido = emissaoItbiExecutar(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"),
                                                                             QStringLiteral("-Sdisable"),
                                                                             ASimbologia + QStringLiteral(".enable"), APng});
        QStringList codigos = lido.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A code printed on several copies is read several times; equal readings collapse into
        // one. Copies that differed would leave two entries and fail the comparison with a
        // single-element list.
        codigos.removeDuplicates();
        return codigos;
    }

    // Built together with the fixture object, so SetUp can already ask it for its address.
    TTestHttpServer Servidor;
    std::shared_ptr<TItbiServiceEmissao> Servico;
    // In order of emission; the newest is at the back.
    std::vector<std::shared_ptr<TReportPreview>> Previas;
    std::unique_ptr<TScriptedUserInteraction> Ui;

private:
    TPixSettings FPixAnterior;
    TReportPreview::TShowHook FGanchoAnterior;
};

} // namespace

// ---- Emission ----

TEST_F(EmissaoItbi, FirstEmissionMakesTheDamAndTransfersThePropertyAndTheSecondOnlyReprints)
{
    // The fixture already holds two versions of the property, the base for the counts 3, 4 and 5
    // in these tests.
    ASSERT_EQ(Versoes(), 2);
    Emitir();
    auto dams = Dams();
    ASSERT_EQ(dams.size(), 1u);
    EXPECT_EQ(dams[0].Slots, (QStringList{"1:20:5000", "3:21:30"})); // slot 2 stays empty
    // Instalment 0 of 1, with the instalment value equal to the total further down.
    EXPECT_EQ(dams[0].ParcelaNum, 0);
    EXPECT_EQ(dams[0].ParcelaQtd, 1);
    // The DAM's own rate is 100, not the 2 % of the tax, which belongs to receipt 20 and appears
    // on its printed line.
    EXPECT_DOUBLE_EQ(dams[0].Aliquota, 100);
    EXPECT_DOUBLE_EQ(dams[0].Base, 250000);
    EXPECT_DOUBLE_EQ(dams[0].Total, 5030);
    EXPECT_DOUBLE_EQ(dams[0].Parcela, 5030);
    EXPECT_EQ(dams[0].Vencimento, QDate(2025, 6, 30));
    EXPECT_EQ(dams[0].Status, QStringLiteral("L"));
    EXPECT_EQ(dams[0].QtdImpressao, 1);
    EXPECT_EQ(dams[0].Contribuinte, 2);
    EXPECT_EQ(dams[0].CodigoImovel, 1001);
    EXPECT_EQ(dams[0].Pix, QStringLiteral("N"));
    // An ASSERT, because the field reader below is meant for a complete bar code.
    ASSERT_EQ(dams[0].CodigoBarras.size(), 44);
    const TCamposCodigoBarraFEBRABAN campos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(dams[0].CodigoBarras);
    EXPECT_EQ(campos.IdDam, dams[0].Id);
    // 5.030,00 expressed in cents.
    EXPECT_EQ(campos.ValorCentavos, 503000);
    // The stored line has two blanks wherever the formatting function puts one.
    EXPECT_EQ(dams[0].Linha, TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(dams[0].CodigoBarras).replace(' ', "  "));

    // The emission moves the ITBI from 'L' to 'E'.
    EXPECT_EQ(Status(), QStringLiteral("E"));
    EXPECT_EQ(QtdImpressao(), 1);
    // The bakery owns the property now, in a third version.
    EXPECT_EQ(Versoes(), 3);
    EXPECT_EQ(Atual("sequencial").toInt(), 3);
    EXPECT_EQ(Atual("id_proprietario").toInt(), 2);
    EXPECT_EQ(Atual("proprietario_nome").toString(), QStringLiteral("PADARIA BOM PÃO LTDA"));
    // The mailing contact follows the new owner together with the name and id.
    EXPECT_EQ(Atual("correspondencia_id").toInt(), 2);
    EXPECT_EQ(Atual("usuario").toString(), QStringLiteral("FISCAL"));
    EXPECT_EQ(Historicos(), 1);
    EXPECT_EQ(Value("select historico from tb_imovel_historico where id_documento = 501").toString(),
              QStringLiteral("ITBI emitido. Proprietário alterado para: PADARIA BOM PÃO LTDA(CNPJ: 11.222.333/0001-81)"));

    // The DAM page packs slots 1 and 3 into the rows "imposto1" and "imposto2", on each copy.
    ASSERT_EQ(Previas.size(), 1u);
    const TPreparedReport &impresso = Previas[0]->Report();
    ASSERT_EQ(impresso.PageCount(), 2);
    const QStringList dam = impresso.PageTexts(1);
    // count compares whole texts, so each hit is a box holding just this text. Three hits mean one
    // per copy of the DAM; "R$" is counted the same way, as a text standing alone.
    EXPECT_EQ(dam.count(QStringLiteral("ITBI INTER VIVOS")), 3);
    EXPECT_EQ(dam.count(QStringLiteral("TAXA DE EXPEDIENTE")), 3);
    EXPECT_EQ(dam.count(QStringLiteral("2,00 %")), 3);
    EXPECT_EQ(dam.count(QStringLiteral("R$")), 3);
    EXPECT_EQ(dam.count(QStringLiteral("5.030,00")), 3);

    Emitir();
    const auto segunda = Dams();
    ASSERT_EQ(segunda.size(), 1u);
    // The same id shows that the second emission found the existing DAM again instead of replacing
    // it.
    EXPECT_EQ(segunda[0].Id, dams[0].Id);
    EXPECT_EQ(segunda[0].QtdImpressao, 2);
    EXPECT_EQ(QtdImpressao(), 2);
    EXPECT_EQ(Status(), QStringLiteral("E"));
    EXPECT_EQ(Versoes(), 3); // a re-emission reprints only
    EXPECT_EQ(Historicos(), 1);
    EXPECT_EQ(Previas.size(), 2u);
}

TEST_F(EmissaoItbi, AReEmissionDoesNotUndoALaterSaleOfTheProperty)
{
    Emitir();
    // The bakery sells on to Maria through the registry: a fourth version.
    TGenericDAO<TImovel> imoveis(true, Connection(), DesktopMapping());
    const auto atual = TImovelVersoes::Atual(imoveis.Manager(), 1001);
    ASSERT_TRUE(atual);
    // A copy is edited and stored as a new version, so the row written by the emission stays as it
    // was.
    TImovel vendido(*atual);
    vendido.IdProprietario = 1;
    vendido.ProprietarioNome = QStringLiteral("MARIA DA SILVA");
    TImovelVersoes::NovaVersao(imoveis.Manager(), vendido, TImovelVersoes::Alteracao);
    ASSERT_EQ(Versoes(), 4);

    Emitir(false, true); // as the DAM workspace's "Emitir DAM"
    EXPECT_EQ(Versoes(), 4);
    EXPECT_EQ(Atual("proprietario_nome").toString(), QStringLiteral("MARIA DA SILVA"));
    // The counter shows that the second emission really took place; without it, the unchanged
    // owner would prove nothing.
    EXPECT_EQ(QtdImpressao(), 2);
}

TEST_F(EmissaoItbi, TheDeclarationAndItsDamReadBackFromThePdf)
{
    Executar("UPDATE TB_PARAMETROS SET ASSINATURA_ITBI1 = 'JOÃO DOS SANTOS', ASSINATURA_ITBI2 = 'Fiscal de Tributos'");
    ComPix();
    Emitir();
    const auto dams = Dams();
    ASSERT_EQ(dams.size(), 1u);
    // The single emission asks the Pix service once.
    EXPECT_EQ(Servidor.QtdRequisicoes(), 1);
    ASSERT_EQ(Previas.size(), 1u);
    ASSERT_EQ(Previas[0]->PageCount(), 2);

    QTemporaryDir pasta;
    const QString texto = GravarPdf(pasta, QStringLiteral("itbi"));
    for (const char *esperado :
         {"ESTADO DA BAHIA", "PREFEITURA MUNICIPAL DE SALVADOR", "FORMULÁRIO DE DECLARAÇÃO DE ITBI", "000501",
          "DADOS DO ADQUIRENTE", "PADARIA BOM PÃO LTDA", "11.222.333/0001-81", "AVENIDA OCEÂNICA, 1500", "DADOS DO TRANSMITENTE",
          "MARIA DA SILVA", "529.982.247-25", "DADOS DO IMÓVEL", "1001", "RUA CHILE, 12", "DADOS DA TRANSMISSÃO / CESSÃO",
          "01 - Compra e Venda", "250.000,00", "###########", "#####################################", "10/06/2025",
          "Tipo de Intrumento", "PARTICULAR", "CARTÓRIO DO 1º OFÍCIO DE REGISTRO DE IMÓVEIS", "12.345",
          "Imóvel entregue com as benfeitorias descritas na escritura.", "INFORMAÇÕES SOBRE A LEGISLAÇÃO DE ITBI",
          "Lei Federal 8.137/90", "justa.", "SALVADOR (BA), 10 de junho de 2025",
          "Assinatura do Adquirente ou Representante Legal", "Uso do Cartório", "JOÃO DOS SANTOS", "Fiscal de Tributos",
          "- DAM gerado pelo ITBI de número 501", "ITBI INTER VIVOS", "2,00 %", "5.030,00",
          "Pague com PIX"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
    // Not financed and a private instrument: exactly the eleven and the thirty-seven fillers.
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("(^|[^#])#{11}([^#]|$)"))));
    // A plain search for eleven fillers would also succeed inside the run of thirty-seven. The
    // pattern wants a different character, or the end of the text, on both sides, so each length
    // must occur by itself.
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("(^|[^#])#{37}([^#]|$)"))));

    EXPECT_EQ(Decodificar(pasta.filePath(QStringLiteral("itbi-pagina2.png")), QStringLiteral("-Si25")),
              QStringList{dams[0].CodigoBarras});
    // The same page image is read again for the other symbology; the text must equal what the test
    // server answered.
    EXPECT_EQ(Decodificar(pasta.filePath(QStringLiteral("itbi-pagina2.png")), QStringLiteral("-Sqrcode")),
              QStringList{EmissaoItbiPix});
}

TEST_F(EmissaoItbi, AFinancedPublicDeedPrintsItsValuesAndTheNotary)
{
    // Changes both conditions that produce fillers, the financing and the type of instrument, and
    // also removes the transmitter to check a declaration with that party missing.
    Executar("UPDATE TB_ITBI SET FINANCIADO = 'S', TIPO_FINANCIAMENTO = 1, VALOR_FINANCIADO = 180000, TIPO_INSTRUMENTO = 1, "
             "CARTORIO_NOTAS = '2º TABELIONATO DE NOTAS', CARTORIO_NOTAS_MUNICIPIO = 'FEIRA DE SANTANA', "
             "CARTORIO_NOTAS_UF = 'BA', ID_TRANSMITENTE = NULL WHERE ID_ITBI = 501");
    Emitir(true, false);
    ASSERT_EQ(Previas.size(), 1u);
    ASSERT_EQ(Previas[0]->PageCount(), 1); // only the declaration
    const QStringList textos = TextosDaUltimaPrevia();
    EXPECT_TRUE(textos.contains(QStringLiteral("180.000,00")));
    EXPECT_TRUE(textos.contains(QStringLiteral("PÚBLICO")));
    EXPECT_TRUE(textos.contains(QStringLiteral("2º TABELIONATO DE NOTAS(FEIRA DE SANTANA-BA)")));
    // All texts are joined first, so a single '#' anywhere on the page fails the check.
    EXPECT_FALSE(textos.join(QLatin1Char('|')).contains(QLatin1Char('#')));
    EXPECT_FALSE(textos.contains(QStringLiteral("MARIA DA SILVA"))); // no transmitter: empty boxes
}

TEST_F(EmissaoItbi, TheWatermarkCoversTheDeclarationUntilTheDamIsPaid)
{
    const QString marca = QStringLiteral("ITBI liberado após o pagamento.");
    // Looks at the newest preview on each call, so it must follow the emission it judges. Joining
    // the texts with blanks finds the mark even if it is broken into several texts between words.
    const auto marcada = [&] { return TextosDaUltimaPrevia().join(QLatin1Char(' ')).contains(marca); };
    Emitir(true, false);
    EXPECT_FALSE(marcada());
    // The mark depends on this parameter: the emission before it came out unmarked although its
    // DAM was unpaid too.
    Executar("UPDATE TB_PARAMETROS SET IMP_ITBI_APOS_PAGAMENTO = 'S'");
    Emitir(true, false);
    EXPECT_TRUE(marcada());
    QTemporaryDir pasta;
    // The form's text must still be readable in the PDF with the mark on it.
    EXPECT_TRUE(GravarPdf(pasta, QStringLiteral("itbi-marca")).contains(QStringLiteral("FORMULÁRIO DE DECLARAÇÃO DE ITBI")));
    // Relies on a DAM having been made although the calls above print only the declaration. Once
    // it is paid the mark goes away while the parameter stays on.
    Executar("UPDATE TB_DAM SET STATUS = 'P', VALOR_PAGO = 5030, DATA_PAGAMENTO = DATE '2025-06-20' WHERE ID_TIPO_DAM = 4");
    Emitir(true, false);
    EXPECT_FALSE(marcada());
}

TEST_F(EmissaoItbi, WithoutCalculationBaseOrPermissionNothingIsWritten)
{
    Executar("UPDATE TB_ITBI SET BASE_CALCULO = NULL WHERE ID_ITBI = 501");
    EXPECT_EQ(messageOf<EBusinessException>([&] { Emitir(); }), QStringLiteral("Base de cálculo do ITBI não informada!"));
    // SalvarDAM is called directly as well, because the base has to be checked on that path too
    // and not just by the emission around it.
    EXPECT_EQ(messageOf<EBusinessException>([&] { Servico->SalvarDAM(501); }),
              QStringLiteral("Base de cálculo do ITBI não informada!"));
    EXPECT_TRUE(Dams().empty());
    EXPECT_EQ(QtdImpressao(), 0);
    EXPECT_EQ(Status(), QStringLiteral("L"));
    EXPECT_EQ(Versoes(), 2);
    EXPECT_TRUE(Previas.empty());

    // The base is put back so that the missing permission is the only possible reason for the next
    // refusal.
    Executar("UPDATE TB_ITBI SET BASE_CALCULO = 250000 WHERE ID_ITBI = 501");
    Acesso->Permissoes.clear();
    EXPECT_TRUE(messageOf<EBusinessException>([&] { Emitir(); }).contains(QStringLiteral("LAN_ITBI_EMI")));
    EXPECT_TRUE(Dams().empty());
    EXPECT_EQ(Status(), QStringLiteral("L"));
}

TEST_F(EmissaoItbi, TheDialogPresetsTheDeclarationByTheCaller)
{
    QStringList vistos;
    Servico->Dialogo = [&](TFImprimirITBI &d) {
        // Reads the preset before anything is clicked; returning false cancels, so these two calls
        // leave no DAM behind.
        vistos << d.ed_itbi->Letra();
        return false;
    };
    Servico->EmitirPelaTela(501, true);
    Servico->EmitirPelaTela(501, false);
    EXPECT_EQ(vistos, (QStringList{"S", "N"}));
    EXPECT_TRUE(Dams().empty());

    Servico->Dialogo = [&](TFImprimirITBI &d) {
        d.show();
        // The click is handled at once, without the dialog running its own event loop, and
        // result() then tells whether this button accepts.
        d.RzBitBtn1->click();
        d.grab().save(TestPicturePath(QStringLiteral("imprimir-itbi.png")));
        return d.result() == QDialog::Accepted;
    };
    Servico->EmitirPelaTela(501, false);
    // The two cancelled dialogs above left no entry. The accepted one keeps its preset "N", hence
    // no declaration but a DAM.
    ASSERT_EQ(Servico->Impressoes.size(), 1u);
    EXPECT_FALSE(Servico->Impressoes[0].ImprimirItbi);
    EXPECT_TRUE(Servico->Impressoes[0].ImprimirDam);
    EXPECT_FALSE(Servico->Impressoes[0].ViasDamSeparadas);
    EXPECT_EQ(Status(), QStringLiteral("E"));
}

TEST_F(EmissaoItbi, StatusCountsFollowTheListing)
{
    Emitir();
    // ITBI 502 is inserted directly as cancelled. With 501 emitted above, the listing has one 'E',
    // one 'C' and no 'L', which gives the counts 1, 0 and 1.
    Executar("INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, FINANCIADO, TIPO_INSTRUMENTO, TRANSMITIDA_TOTALIDADE, "
             "HOUVE_CORRETAGEM, ID_CARTORIO, STATUS, ID_IMOVEL, ID_ADQUIRENTE, NATUREZA_TRANSACAO) VALUES (502, DATE '2025-07-01', "
             "DATE '2025-07-31', 'N', 0, 'S', 'N', 1, 'C', 3, 1, '01')");
    const TListingSql todos = TListingSql::Of(QStringLiteral("select * from tb_itbi"));
    EXPECT_EQ(Servico->getQtdITBIsEmitidos(todos), 1);
    EXPECT_EQ(Servico->getQtdITBIsLancados(todos), 0);
    EXPECT_EQ(Servico->getQtdITBIsCancelados(todos), 1);
}

// ---- Cancellation ----

TEST_F(EmissaoItbi, CancellationGivesThePropertyBackOnTopOfLaterRegistryEdits)
{
    Emitir();
    // A registry edit after the emission: the unit's area.
    TGenericDAO<TImovel> imoveis(true, Connection(), DesktopMapping());
    const auto atual = TImovelVersoes::Atual(imoveis.Manager(), 1001);
    ASSERT_TRUE(atual);
    TImovel editado(*atual);
    // The area serves as the marker: restoring an older version wholesale would lose the 175.
    editado.AreaUnidade = 175;
    TImovelVersoes::NovaVersao(imoveis.Manager(), editado, TImovelVersoes::Alteracao);
    ASSERT_EQ(Versoes(), 4);

    // Blanks and control characters around the reason do not count.
    EXPECT_EQ(RecusaDe([&] { Servico->CancelarITBI(501, 2, 1, QStringLiteral("\t \x01 abcdefghijklmn \r\n")); }),
              (TMensagem{TTipoMensagem::Informacao, QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")}));
    // Without its edges the reason above is the fourteen letters a to n, one short of fifteen. The
    // refused call must leave the ITBI emitted.
    EXPECT_EQ(Status(), QStringLiteral("E"));

    // The outer blanks are left out when the length is judged, but the text is stored exactly as
    // given, blanks included.
    const QString motivo = QStringLiteral("  venda desfeita em cartório  ");
    Servico->CancelarITBI(501, 2, 1, motivo);
    EXPECT_EQ(Status(), QStringLiteral("C"));
    EXPECT_EQ(Value("select cancelamento_motivo from tb_itbi where id_itbi = 501").toString(), motivo);
    // Compared with the database's own date, so the test does not depend on the client's clock
    // agreeing with the server's.
    EXPECT_EQ(Value("select cancelamento_data from tb_itbi where id_itbi = 501").toDate(),
              Value("select current_date from rdb$database").toDate());
    const auto dams = Dams();
    ASSERT_EQ(dams.size(), 1u);
    EXPECT_EQ(dams[0].Status, QStringLiteral("C"));

    // Two from the fixture, then the emission, the area edit and the cancellation. Giving the
    // property back adds a version and removes none.
    EXPECT_EQ(Versoes(), 5);
    EXPECT_EQ(Atual("id_proprietario").toInt(), 1);
    EXPECT_EQ(Atual("proprietario_nome").toString(), QStringLiteral("MARIA DA SILVA"));
    // The version stores the digits alone; the punctuation appears only in the history text below.
    EXPECT_EQ(Atual("proprietario_cpf_cnpj").toString(), QStringLiteral("52998224725"));
    EXPECT_EQ(Atual("correspondencia_id").toInt(), 1);
    EXPECT_DOUBLE_EQ(Atual("area_unidade").toDouble(), 175); // the edit stays
    // The emission's entry has the same document id, so the start of the text is needed to pick
    // out the cancellation's.
    EXPECT_EQ(Value("select historico from tb_imovel_historico where id_documento = 501 and historico starting with "
                    "'ITBI cancelado'")
                  .toString(),
              QStringLiteral("ITBI cancelado. Proprietário alterado para: MARIA DA SILVA(CPF: 529.982.247-25)"));
    EXPECT_EQ(Historicos(), 2);
}

TEST_F(EmissaoItbi, TheReasonIsAskedInABoxOfTheColumnsWidth)
{
    Emitir();
    // Cancelling the box gives no text at all, which is refused with the same message as a reason
    // that is too short.
    Ui->AnswerText(std::nullopt); // Cancel
    EXPECT_EQ(RecusaDe([&] { CancelarITBIPelaTela(*Servico, 501, 2, 1); }),
              (TMensagem{TTipoMensagem::Informacao, QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")}));
    EXPECT_EQ(Status(), QStringLiteral("E"));

    Ui->AnswerText(QStringLiteral("escritura lavrada com erro material"));
    CancelarITBIPelaTela(*Servico, 501, 2, 1);
    std::vector<TScriptedUserInteraction::TShown> caixas;
    // Keeps just the text boxes, so other kinds of messages shown do not disturb the indexes
    // below.
    for (const auto &mostrado : Ui->Shown())
        if (mostrado.Kind == TScriptedUserInteraction::TKind::Text)
            caixas.push_back(mostrado);
    // The box that was cancelled counts as shown too, so index 1 is the one that was answered.
    ASSERT_EQ(caixas.size(), 2u);
    EXPECT_EQ(caixas[1].Title, QStringLiteral("Cancelamento de ITBI"));
    EXPECT_EQ(caixas[1].Text, QStringLiteral("Informe o motivo do cancelamento: "));
    EXPECT_EQ(caixas[1].MaxLength, 255);
    EXPECT_EQ(Status(), QStringLiteral("C"));
    EXPECT_EQ(Value("select cancelamento_motivo from tb_itbi where id_itbi = 501").toString(),
              QStringLiteral("escritura lavrada com erro material"));
}

TEST_F(EmissaoItbi, APaidDamRefusesTheCancellationAndNothingChanges)
{
    Emitir();
    Executar("UPDATE TB_DAM SET STATUS = 'P', VALOR_PAGO = 5030, DATA_PAGAMENTO = DATE '2025-06-20' WHERE ID_TIPO_DAM = 4");
    EXPECT_EQ(RecusaDe([&] { Servico->CancelarITBI(501, 2, 1, QStringLiteral("venda desfeita em cartório")); }),
              (TMensagem{TTipoMensagem::Informacao,
                         QStringLiteral("Não é possível cancelar este ITBI pois o DAM referente já foi pago!")}));
    EXPECT_EQ(Status(), QStringLiteral("E"));
    EXPECT_TRUE(Value("select cancelamento_motivo from tb_itbi where id_itbi = 501").isNull());
    EXPECT_EQ(Dams()[0].Status, QStringLiteral("P"));
    // Three is the state the emission left: the bakery still owns the property, since the refusal
    // comes before any version or history entry is written.
    EXPECT_EQ(Versoes(), 3);
    EXPECT_EQ(Historicos(), 1);
}

TEST_F(EmissaoItbi, ItbisAreNumberedByTheirSequence)
{
    // Two records saved one after the other (as two workstations would) never share a number.
    Executar("SET GENERATOR TB_ITBI_PK TO 600");
    TGenericDAO<TItbi> dao(true, Connection(), DesktopMapping());
    std::vector<int32_t> numeros;
    for (int n = 0; n < 2; ++n) {
        auto itbi = std::make_shared<TItbi>();
        itbi->DataTransacao = QDate(2025, 7, 1);
        itbi->DataVencimento = QDate(2025, 7, 31);
        itbi->Financiado = QStringLiteral("N");
        itbi->TransmitidaTotalidade = QStringLiteral("S");
        itbi->HouveCorretagem = QStringLiteral("N");
        itbi->IdCartorio = 1;
        // The property is referenced by key alone; no property object is loaded for the save.
        itbi->Imovel.SetKey(3);
        itbi->IdAdquirente = 1;
        itbi->NaturezaTransacao = QStringLiteral("01");
        itbi->Status = QStringLiteral("L");
        // Each record gets a transaction of its own, committed before the next one starts.
        dao.StartTransaction();
        dao.Save(itbi);
        dao.Commit();
        // Read from the object after the save, so Save has to write the generated number back into
        // it. With the generator at 600 the first record gets 601.
        numeros.push_back(itbi->IdItbi);
    }
    EXPECT_EQ(numeros, (std::vector<int32_t>{601, 602}));
}
