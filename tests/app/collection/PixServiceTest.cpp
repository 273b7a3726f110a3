// Pix charges of the DAM service against a loopback server that plays the remote collection
// service: what is sent, what is stored, the take-down by state, the settlement through the
// guarded payment write, and the client's settings and failures (no address, plain http off this
// machine, an untrusted certificate, HTTP errors, a timeout, input while a call waits).

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"
#include "TestHttpServer.h"
#include "TestTls.h"

#include "DataService.Dam.h"
#include "UPixService.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.Utils.IniFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Tarvik;

namespace {

// Drives the Pix calls of TDamService from the database row to the HTTP request and back. A test
// sets columns of DAM 1 by SQL, gives the loopback server its answers, calls the service, then
// checks the recorded requests and the row read again. Answers must be set before the call, as the
// service waits for them inside it. The Pix settings are shared by the whole process, so the
// fixture keeps the earlier ones and puts them back. The token is a recognisable text that tests
// search for in messages and in the configuration file.
const QString PixTokenDeTeste = QStringLiteral("tok-SECRETO-123");

// Builds the one answer shape used for creating a charge and for asking its state; tests vary the
// state, the reference and the amount paid. The default reference is the one ComCobranca stores,
// and the default amount 0 stands for a charge not yet paid.
QByteArray PixQrCodeJson(const QString &AEstado, const QString &AReferencia = QStringLiteral("REF-1"),
                         double AValorPago = 0)
{
    return QJsonDocument(QJsonObject{{"EstadoSolicitacao", AEstado},
                                     {"CodigoConciliacaoSolicitante", AReferencia},
                                     {"QrCode", "00020101021226880014br.gov.bcb.pix"},
                                     {"ValorPagamento", AValorPago},
                                     {"CpfPagador", 0},
                                     {"CnpjPagador", 0}})
        .toJson(QJsonDocument::Compact);
}

// A body that is not a JSON object comes back as an empty object, so a malformed request fails at
// the field checks of the test.
QJsonObject PixCorpoJson(const TTestHttpRequest &ARequisicao)
{
    return QJsonDocument::fromJson(ARequisicao.Body).object();
}

// Fixture with DAM 1 marked for Pix, a service on the test connection and a server of its own.
// Usuario stands in for the person at the screen, so a message box opened by the service would be
// recorded and fail the test in TearDown.
class PixDoDam : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        RegisterKlvEntities();
        FAnteriores = PixSettings();
        TPixSettings settings;
        settings.EnderecoBase = Servidor.Url(QStringLiteral("/api/pix/"));
        settings.Token = PixTokenDeTeste;
        settings.TimeoutMs = 5000;
        // Several tests replace these settings after the service exists and expect its next call
        // to follow the new ones, so they must not be taken as fixed when the service is built.
        SetPixSettings(settings);
        // DAM 1 of the data set (agreement 1, number 1234, of the bakery) collected by Pix.
        Executar("update tb_convenio set pix = 'S' where id_convenio = 1");
        Executar("update tb_dam set pix = 'S' where id_dam = 1");
        Servico = std::make_shared<TDamService>(NovoDAO());
    }
    void TearDown() override
    {
        EXPECT_TRUE(Usuario.Shown().empty()); // a service shows nothing: no box carries the token
        // The service goes before the base TearDown because its DAO works on the fixture's
        // connection.
        Servico.reset();
        SetPixSettings(FAnteriores);
        KlvFixtureTest::TearDown();
    }
    // Makes a new DAO at each call. Ler uses one apart from the service's own, so its checks do
    // not lean on objects the service has already loaded.
    std::shared_ptr<TGenericDAO<TDam>> NovoDAO()
    {
        return std::make_shared<TGenericDAO<TDam>>(true, Connection(), DesktopMapping());
    }
    std::shared_ptr<TDam> Ler(int32_t id) { return NovoDAO()->Find(QVariant(id)); }
    void Executar(const QString &ASql) { TFireDacQuery::New(Connection())->ExecSQL(ASql); }
    // DAM 1 with a charge already made.
    void ComCobranca()
    {
        // The reference matches the default of PixQrCodeJson. The bar code is needed too: the
        // status query and the take-down refuse a DAM without one.
        Executar("update tb_dam set pix_referencia = 'REF-1', pix_qrcode = 'QR', codigo_barras = "
                 "'81620000001000000000000000000000000000000001' where id_dam = 1");
    }
    // Catches the base exception type, so business refusals and failures of the HTTP client are
    // both compared by their text.
    QString FalhaDe(const std::function<void()> &AChamada) { return messageOf<Tarvik::Exception>(AChamada); }

    // Answers given with Responder are used up in order, one for each request; RespostaPadrao sets
    // the answer for requests beyond them.
    TTestHttpServer Servidor;
    std::shared_ptr<TDamService> Servico;
    TScriptedUserInteraction Usuario;

private:
    TPixSettings FAnteriores;
};

TEST_F(PixDoDam, PrintingTwiceCreatesOneChargeAndStoresItsReferenceAndQrCode)
{
    // A single answer is queued for the two calls: the first stores CONC-77, and the second finds
    // that reference and sends nothing.
    Servidor.Responder(TTestHttpAnswer::Json(PixQrCodeJson("ATIVA", "CONC-77")));
    Servico->PixGerarQRCode(1);
    Servico->PixGerarQRCode(1);

    const auto requisicoes = Servidor.Requisicoes();
    ASSERT_EQ(requisicoes.size(), 1);
    EXPECT_EQ(requisicoes[0].Method, "POST");
    // The path is the base address from SetUp, then qrcode, the 14 digits of the document and the
    // agreement number.
    EXPECT_EQ(requisicoes[0].Path, "/api/pix/qrcode/13927801000149/1234");
    EXPECT_EQ(requisicoes[0].Headers.value("authorization"), "Bearer " + PixTokenDeTeste);
    EXPECT_TRUE(requisicoes[0].Headers.value("content-type").startsWith("application/json"));
    const auto dam = Ler(1);
    EXPECT_EQ(dam->PixReferencia, "CONC-77");
    EXPECT_EQ(dam->PixQrCode, "00020101021226880014br.gov.bcb.pix");

    // By document: only the DAMs still without a charge are sent.
    Servico->PixGerarQRCode(1, 1);
    EXPECT_EQ(Servidor.QtdRequisicoes(), 1);
}

TEST_F(PixDoDam, TheRequestCarriesTheDamTheTaxpayerTheRevenuesAndTheExpiry)
{
    // With its revenue slot (ISS, code 11130500) and no bar code; due tomorrow.
    const QDate amanha = QDate::currentDate().addDays(1);
    // The due date is set from today's date, so the expected expiry lies ahead whenever the test
    // runs.
    Executar(QStringLiteral("update tb_dam set data_vencimento = '%1', valor_total = 123.45 where id_dam = 1")
                 .arg(amanha.toString("yyyy-MM-dd")));
    Servidor.RespostaPadrao(TTestHttpAnswer::Json(PixQrCodeJson("ATIVA")));
    // The service reads the clock somewhere between antes and depois, so the expiry is checked
    // against a range and not one exact number.
    const QDateTime antes = QDateTime::currentDateTime();
    Servico->PixGerarQRCode(1);
    const QDateTime depois = QDateTime::currentDateTime();
    ASSERT_EQ(Servidor.QtdRequisicoes(), 1);
    QJsonObject corpo = PixCorpoJson(Servidor.Requisicoes()[0]);
    EXPECT_EQ(corpo["IndicadorCodigoBarras"].toString(), "N");
    EXPECT_EQ(corpo["CodigoGuiaRecebimento"].toString(), "1");
    EXPECT_EQ(corpo["DescricaoSolicitacaoPagamento"].toString(), "ISS");
    EXPECT_DOUBLE_EQ(corpo["ValorOriginalSolicitacao"].toDouble(), 123.45);
    EXPECT_EQ(corpo["CpfCnpjDevedor"].toString(), "11222333000181");
    EXPECT_EQ(corpo["NomeDevedor"].toString(), Value("select nome from tb_contribuinte where id_contribuinte = 2").toString());
    EXPECT_TRUE(corpo["NomeDevedor"].toString().startsWith("PADARIA BOM P"));
    const QJsonArray lista = corpo["ListaInformacaoAdicional"].toArray();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].toObject()["CodigoInformacaoAdicional"].toString(), "11130500");
    EXPECT_EQ(lista[0].toObject()["TextoInformacaoAdicional"].toString(), "ISS");
    // A charge expires at 22:00 on its due date. The seconds left shrink as time passes, so the
    // earlier instant gives the upper bound: from 10:00:00 today to 22:00 tomorrow is 129600, and
    // two seconds later it is 129598.
    const QDateTime expira(amanha, QTime(22, 0));
    const qint64 segundos = corpo["QuantidadeSegundoExpiracao"].toInteger();
    EXPECT_LE(segundos, antes.secsTo(expira));
    EXPECT_GE(segundos, depois.secsTo(expira));
    // These fields must be sent as null, not left out. The contains test has to come first: on a
    // non-const QJsonObject, operator[] adds a missing key with a null value, and the isNull check
    // alone would then pass.
    for (const char *vazio : {"EmailDevedor", "DddTelefoneDevedor", "JsonInfoAdicional"})
        EXPECT_TRUE(corpo.contains(vazio) && corpo[vazio].isNull()) << vazio;

    // Without bar code and without revenue slots, due yesterday: the id, "Arrecadação Pix", an
    // empty list, and the seconds since 22:00 of yesterday.
    Servidor.Limpar();
    const QDate ontem = QDate::currentDate().addDays(-1);
    // The reference from the first call has to be cleared, or the service would take the charge as
    // made and send nothing. Clearing rec1_id empties the revenue list and leaves the DAM's own
    // agreement to supply the path.
    Executar(QStringLiteral("update tb_dam set pix_referencia = null, rec1_id = null, data_vencimento = '%1' "
                            "where id_dam = 1")
                 .arg(ontem.toString("yyyy-MM-dd")));
    const QDateTime antes2 = QDateTime::currentDateTime();
    Servico->PixGerarQRCode(1);
    const QDateTime depois2 = QDateTime::currentDateTime();
    ASSERT_EQ(Servidor.QtdRequisicoes(), 1);
    corpo = PixCorpoJson(Servidor.Requisicoes()[0]);
    EXPECT_EQ(corpo["IndicadorCodigoBarras"].toString(), "N");
    EXPECT_EQ(corpo["CodigoGuiaRecebimento"].toString(), "1");
    EXPECT_EQ(corpo["DescricaoSolicitacaoPagamento"].toString(), QStringLiteral("Arrecadação Pix"));
    EXPECT_TRUE(corpo["ListaInformacaoAdicional"].isArray());
    EXPECT_TRUE(corpo["ListaInformacaoAdicional"].toArray().isEmpty());
    const QDateTime passou(ontem, QTime(22, 0));
    // For a past due date the value is positive and grows with time, so the bounds swap sides: at
    // 10:00 today, 22:00 of yesterday is 43200 seconds ago.
    EXPECT_GE(corpo["QuantidadeSegundoExpiracao"].toInteger(), passou.secsTo(antes2));
    EXPECT_LE(corpo["QuantidadeSegundoExpiracao"].toInteger(), passou.secsTo(depois2));

    // With a bar code: "S" and the bar code.
    Servidor.Limpar();
    // Cleared again for the same reason as above. With a bar code present, the guide code is the
    // bar code itself and no longer the DAM's id.
    Executar("update tb_dam set pix_referencia = null, codigo_barras = '81620000001234500000000000000000000000000001' "
             "where id_dam = 1");
    Servico->PixGerarQRCode(1);
    corpo = PixCorpoJson(Servidor.Requisicoes().at(0));
    EXPECT_EQ(corpo["IndicadorCodigoBarras"].toString(), "S");
    EXPECT_EQ(corpo["CodigoGuiaRecebimento"].toString(), "81620000001234500000000000000000000000000001");
}

TEST_F(PixDoDam, ADamThatNeedsNoChargeOrHasNoAgreementMakesNoRequest)
{
    // Pix "N": nothing at all.
    Executar("update tb_dam set pix = 'N' where id_dam = 1");
    Servico->PixGerarQRCode(1);
    EXPECT_EQ(Servidor.QtdRequisicoes(), 0);

    // Pix "S" without an agreement (neither its own nor its revenue's): refused before any request.
    Executar("update tb_dam set pix = 'S', id_convenio = null, rec1_id = null where id_dam = 1");
    // Both id_convenio and rec1_id are null here because either could supply an agreement. The
    // refusal comes before any request, and no reference is stored.
    EXPECT_EQ(FalhaDe([&] { Servico->PixGerarQRCode(1); }), "O DAM não possui convênio associado!");
    EXPECT_EQ(Servidor.QtdRequisicoes(), 0);
    EXPECT_EQ(Ler(1)->PixReferencia, std::nullopt);
}

TEST_F(PixDoDam, TakeDownActsByTheChargeState)
{
    ComCobranca();
    // Removed by the receiver: one GET and nothing else.
    Servidor.Responder(TTestHttpAnswer::Json(PixQrCodeJson("REMOVIDA_PELO_USUARIO_RECEBEDOR")));
    // The state is asked first and decides what follows. A charge the receiver has already removed
    // needs no take-down, so the call ends without an error after the GET.
    Servico->PixCancelarQRCode(1);
    auto requisicoes = Servidor.Requisicoes();
    ASSERT_EQ(requisicoes.size(), 1);
    EXPECT_EQ(requisicoes[0].Method, "GET");
    EXPECT_EQ(requisicoes[0].Path, "/api/pix/qrcode/13927801000149/1234/REF-1");
    EXPECT_EQ(requisicoes[0].Headers.value("authorization"), "Bearer " + PixTokenDeTeste);

    // Active: the GET, then the take-down with the taxpayer's document.
    Servidor.Limpar();
    Servidor.Responder(TTestHttpAnswer::Json(PixQrCodeJson("ATIVA")));
    // Second in the queue, so it answers the POST; an empty 204 counts as success.
    Servidor.Responder(TTestHttpAnswer::Vazia(204));
    // The reference is still stored after a take-down: this step and the later ones ask about
    // REF-1 without storing it again.
    Servico->PixCancelarQRCode(1);
    requisicoes = Servidor.Requisicoes();
    ASSERT_EQ(requisicoes.size(), 2);
    EXPECT_EQ(requisicoes[0].Method, "GET");
    EXPECT_EQ(requisicoes[1].Method, "POST");
    EXPECT_EQ(requisicoes[1].Path, "/api/pix/qrcode/13927801000149/1234/REF-1/baixar");
    EXPECT_EQ(requisicoes[1].Headers.value("authorization"), "Bearer " + PixTokenDeTeste);
    EXPECT_EQ(PixCorpoJson(requisicoes[1])["CpfCnpjDevedor"].toString(), "11222333000181");

    // Any other state: refused with the state, and the cancellation does not happen.
    for (const QString estado : {QStringLiteral("CONCLUIDA"), QStringLiteral("EXPIRADA")}) {
        Servidor.Limpar();
        Servidor.Responder(TTestHttpAnswer::Json(PixQrCodeJson(estado)));
        // CancelarDAM checks the charge before it touches the DAM, so a refused state stops it
        // after one GET and the DAM stays launched.
        EXPECT_EQ(FalhaDe([&] { Servico->CancelarDAM(1, "cancelado no teste"); }),
                  "Situação atual do QR Code Pix não permite cancelamento: " + estado);
        EXPECT_EQ(Servidor.QtdRequisicoes(), 1);
        EXPECT_EQ(Ler(1)->Status, TDam::StatusLancado);
    }

    // An active charge: CancelarDAM takes it down and cancels the DAM.
    Servidor.Limpar();
    Servidor.Responder(TTestHttpAnswer::Json(PixQrCodeJson("ATIVA")));
    Servidor.Responder(TTestHttpAnswer::Vazia(204));
    // With an active charge the same call goes through both requests, and the DAM is cancelled
    // once the take-down has succeeded.
    Servico->CancelarDAM(1, "cancelado no teste");
    EXPECT_EQ(Servidor.QtdRequisicoes(), 2);
    EXPECT_EQ(Ler(1)->Status, TDam::StatusCancelado);
}

TEST_F(PixDoDam, StatusQueryAndTakeDownRefuseADamWithoutAgreementOrBarCode)
{
    ComCobranca();
    Executar("update tb_dam set codigo_barras = null where id_dam = 1");
    EXPECT_EQ(FalhaDe([&] { Servico->PixQRCodeStatus(1); }), "O DAM não possui código de barra!");
    EXPECT_EQ(FalhaDe([&] { Servico->PixCancelarQRCode(1); }), "O DAM não possui código de barra!");
    // The bar code is still null from the step above, yet the message is about the agreement: that
    // check comes first, and swapping the two would change the text the user sees.
    Executar("update tb_dam set id_convenio = null, rec1_id = null where id_dam = 1");
    EXPECT_EQ(FalhaDe([&] { Servico->PixQRCodeStatus(1); }), "O DAM não possui convênio associado!");
    EXPECT_EQ(Servidor.QtdRequisicoes(), 0);

    ComCobranca();
    // ComCobranca puts back the bar code but not the agreement, so id_convenio is set here; the
    // revenue slot stays empty, and the DAM's own agreement is enough.
    Executar("update tb_dam set id_convenio = 1 where id_dam = 1");
    Servidor.Responder(TTestHttpAnswer::Json(PixQrCodeJson("ATIVA")));
    EXPECT_EQ(Servico->PixQRCodeStatus(1), "ATIVA");
}

TEST_F(PixDoDam, SettlementPaysAConcludedChargeOnceThroughTheGuardedWrite)
{
    ComCobranca();
    // Active: false, nothing changes.
    Servidor.Responder(TTestHttpAnswer::Json(PixQrCodeJson("ATIVA")));
    // False means nothing was settled, which is a normal outcome and not an error; the charge can
    // be asked about again later, as the next step does.
    EXPECT_FALSE(Servico->PixDarBaixaQRCode(1));
    EXPECT_EQ(Ler(1)->Status, TDam::StatusLancado);

    // Concluded: paid by Pix on the server's date with the amount the service paid.
    Servidor.Responder(TTestHttpAnswer::Json(PixQrCodeJson("CONCLUIDA", "REF-1", 100.5)));
    EXPECT_TRUE(Servico->PixDarBaixaQRCode(1));
    auto dam = Ler(1);
    EXPECT_EQ(dam->Status, TDam::StatusPago);
    EXPECT_EQ(dam->TipoBaixa, TDam::BaixaPix);
    // The amount comes from ValorPagamento in the answer, not from the DAM's own total.
    EXPECT_EQ(dam->ValorPago, 100.5);
    EXPECT_EQ(dam->DataPagamento, Value("select current_date from rdb$database").toDate());
    // Stays empty because this payment did not come from a bank return.
    EXPECT_EQ(dam->RetornoId, std::nullopt);

    // Already paid: false without a request.
    const int feitas = Servidor.QtdRequisicoes();
    // The stored status is looked at before the service is asked. The count is compared with
    // feitas because the requests of the two steps above are still recorded.
    EXPECT_FALSE(Servico->PixDarBaixaQRCode(1));
    EXPECT_EQ(Servidor.QtdRequisicoes(), feitas);
}

TEST_F(PixDoDam, ADamPaidWhileTheServiceAnswersIsNotPaidAgain)
{
    ComCobranca();
    TTestHttpAnswer concluida = TTestHttpAnswer::Json(PixQrCodeJson("CONCLUIDA", "REF-1", 100));
    // The answer takes 600 ms and the timer below fires at 100 ms, so the other payment lands
    // after the request has started and before its answer is handled. This relies on the call
    // running the event loop while it waits.
    concluida.DelayMs = 600;
    Servidor.Responder(concluida);
    // A bank return pays the DAM while the service is asked.
    QTimer::singleShot(100, [this] {
        // Type, amount and date all differ from what the Pix settlement would write (99.9 against
        // 100), so the checks below can tell whose payment was kept.
        Executar("update tb_dam set status = 'P', tipo_baixa = 'R', valor_pago = 99.9, "
                 "data_pagamento = '2024-04-09' where id_dam = 1");
    });
    // The service reports the charge as concluded, but the status read before the request is out
    // of date by then. The write must hold only for a DAM still unpaid, and finding it paid gives
    // false.
    EXPECT_FALSE(Servico->PixDarBaixaQRCode(1));
    const auto dam = Ler(1);
    EXPECT_EQ(dam->TipoBaixa, TDam::BaixaRetornoBancario);
    EXPECT_EQ(dam->ValorPago, 99.9);
    EXPECT_EQ(dam->DataPagamento, QDate(2024, 4, 9));
}

TEST_F(PixDoDam, FailuresNameTheOperationAndStoreNothingAndNeverShowTheToken)
{
    // One way the remote call can fail: a name for the test output, the server's answer, and how
    // the error message must begin.
    struct Caso {
        const char *Nome;
        TTestHttpAnswer Resposta;
        QString Esperado;
    };
    TTestHttpAnswer queda;
    queda.DropConnection = true;
    TTestHttpAnswer lenta = TTestHttpAnswer::Json(PixQrCodeJson("ATIVA"));
    // Longer than the 1000 ms timeout set further down, so this answer comes too late. Raising
    // that timeout above 1500 would turn the case into a success.
    lenta.DelayMs = 1500;
    const std::vector<Caso> casos = {
        {"status 500", TTestHttpAnswer::Json("{\"error\":\"x\"}", 500),
         "Falha ao gerar o QR Code Pix no serviço Pix: o serviço respondeu com o status HTTP 500"},
        {"status 401", TTestHttpAnswer::Vazia(401),
         "Falha ao gerar o QR Code Pix no serviço Pix: o serviço respondeu com o status HTTP 401"},
        {"redirect", [] {
             TTestHttpAnswer r = TTestHttpAnswer::Vazia(302);
             return r;
         }(),
         "Falha ao gerar o QR Code Pix no serviço Pix: o serviço respondeu com o status HTTP 302"},
        {"not json", TTestHttpAnswer::Json("<html/>"),
         "Falha ao gerar o QR Code Pix no serviço Pix: a resposta do serviço não é um QR Code"},
        {"dropped", queda, "Falha ao gerar o QR Code Pix no serviço Pix: sem comunicação com o servidor"},
        {"timeout", lenta, "Falha ao gerar o QR Code Pix no serviço Pix: o serviço não respondeu em 1 segundos"},
    };
    // Starts from the current settings to keep the server's address and token; only the timeout
    // changes. Its 1000 ms appear in the expected message as 1 second.
    TPixSettings settings = PixSettings();
    settings.TimeoutMs = 1000;
    SetPixSettings(settings);
    // A client may send again on a connection dropped before the answer: that is dropped too.
    Servidor.RespostaPadrao(queda);
    for (const Caso &caso : casos) {
        Servidor.Limpar();
        // Used for the first request of the case; a repeated one gets the dropped connection set
        // as the standing answer.
        Servidor.Responder(caso.Resposta);
        const QString falha = FalhaDe([&] { Servico->PixGerarQRCode(1); });
        // Only the start is compared, so the message may go on with more detail, which the next
        // check still searches for the token.
        EXPECT_TRUE(falha.startsWith(caso.Esperado)) << caso.Nome << ": " << falha.toStdString();
        EXPECT_FALSE(falha.contains(PixTokenDeTeste)) << caso.Nome;
        // Also what lets the loop go on: a stored reference would make the next case send no
        // request at all.
        EXPECT_EQ(Ler(1)->PixReferencia, std::nullopt) << caso.Nome;
    }
    // The take-down's failure keeps the DAM as it was.
    ComCobranca();
    Servidor.Limpar();
    Servidor.Responder(TTestHttpAnswer::Json(PixQrCodeJson("ATIVA")));
    Servidor.Responder(TTestHttpAnswer::Vazia(503));
    // The GET succeeds and the take-down POST fails, so CancelarDAM must stop between the two: a
    // DAM cancelled here would leave a charge that can still be paid.
    EXPECT_TRUE(FalhaDe([&] { Servico->CancelarDAM(1, "cancelado no teste"); })
                    .startsWith("Falha ao baixar o QR Code Pix no serviço Pix: o serviço respondeu com o status HTTP 503"));
    EXPECT_EQ(Ler(1)->Status, TDam::StatusLancado);
}

TEST_F(PixDoDam, AddressSettingsRefuseMissingPlainRemoteAndUntrustedAddresses)
{
    TPixSettings semEndereco;
    semEndereco.Token = PixTokenDeTeste;
    SetPixSettings(semEndereco);
    // An empty address is refused with the client's own constant text, before any charge is
    // stored.
    EXPECT_EQ(FalhaDe([&] { Servico->PixGerarQRCode(1); }), TPixClient::SemEnderecoMsg);
    EXPECT_EQ(Ler(1)->PixReferencia, std::nullopt);

    // Plain http is for this machine only.
    TPixSettings remoto = semEndereco;
    remoto.EnderecoBase = "http://pix.example.com/pix/";
    SetPixSettings(remoto);
    EXPECT_EQ(FalhaDe([&] { Servico->PixGerarQRCode(1); }),
              "O serviço Pix deve ser acessado por https. Cobrança Pix não realizada!");
    // Building the client is enough to check the address, so nothing has to listen on port 1. The
    // three forms of this machine are accepted over plain http: the name, IPv4 and IPv6.
    for (const char *local : {"http://localhost:1/pix/", "http://127.0.0.1:1/pix/", "http://[::1]:1/pix/"})
        EXPECT_NO_THROW(TPixClient({local, "t", 1000})) << local;
    EXPECT_NO_THROW(TPixClient({"https://pix.example.com/pix/", "t", 1000}));
    // A scheme other than http or https gets its own message, apart from the one asking for https.
    EXPECT_EQ(FalhaDe([&] { TPixClient({"ftp://pix.example.com/", "t", 1000}); }),
              "O endereço configurado do serviço Pix não é um endereço http(s) válido. Cobrança Pix não realizada!");

    // https whose certificate is not trusted: refused by the OpenSSL backend, the token never shown.
    EXPECT_EQ(QSslSocket::activeBackend(), "openssl");
    TTestCertificate certificado;
    TTestHttpServer seguro(&certificado);
    // The server would give a good answer if asked, so the failure below can only come from the
    // certificate check.
    seguro.RespostaPadrao(TTestHttpAnswer::Json(PixQrCodeJson("ATIVA")));
    SetPixSettings({seguro.Url("/pix/"), PixTokenDeTeste, 5000});
    const QString falha = FalhaDe([&] { Servico->PixGerarQRCode(1); });
    EXPECT_TRUE(falha.startsWith("Falha ao gerar o QR Code Pix no serviço Pix: o certificado do servidor não foi aceito"))
        << falha.toStdString();
    EXPECT_FALSE(falha.contains(PixTokenDeTeste));
    // The TLS handshake fails before a request is sent, so the Authorization header with the token
    // does not reach this server.
    EXPECT_EQ(seguro.QtdRequisicoes(), 0);
    EXPECT_EQ(Ler(1)->PixReferencia, std::nullopt);
}

TEST_F(PixDoDam, SettingsReadBackFromTheConfigurationFile)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("config.ini");
    {
        // The inner block ends the life of this object before the file is opened again. UpdateFile
        // writes the values to disk, and without it the checks below could find no file.
        TIniFile ini(arquivo);
        GravarPixSettings(ini, {"https://pix.example.com/api/pix/", PixTokenDeTeste, 20000});
        ini.UpdateFile();
    }
    QFile bruto(arquivo);
    ASSERT_TRUE(bruto.open(QIODevice::ReadOnly));
    EXPECT_FALSE(bruto.readAll().contains(PixTokenDeTeste.toUtf8())); // scrambled as the rest of the file
    // Read through a new TIniFile, so the values come from the disk and must survive both the
    // scrambling and its reversal.
    const TPixSettings lidas = LerPixSettings(TIniFile(arquivo));
    EXPECT_EQ(lidas.EnderecoBase, "https://pix.example.com/api/pix/");
    EXPECT_EQ(lidas.Token, PixTokenDeTeste);
    EXPECT_EQ(lidas.TimeoutMs, 20000);
    // No section: no address, the default timeout.
    const TPixSettings vazias = LerPixSettings(TIniFile(pasta.filePath("outro.ini")));
    EXPECT_TRUE(vazias.EnderecoBase.isEmpty());
    EXPECT_EQ(vazias.TimeoutMs, TPixSettings().TimeoutMs);
}

TEST_F(PixDoDam, InputDuringACallIsDroppedAndStartsNoSecondRequest)
{
    QWidget janela;
    auto *botao = new QPushButton("Imprimir", &janela);
    int cliques = 0;
    // Runs inside the mouse click itself, so the first click does not return until the Pix call
    // has ended. cliques counts the clicks that got through, whether or not they led to a request.
    QObject::connect(botao, &QPushButton::clicked, [&] {
        ++cliques;
        Servico->PixGerarQRCode(1);
    });
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));

    TTestHttpAnswer lenta = TTestHttpAnswer::Json(PixQrCodeJson("ATIVA"));
    lenta.DelayMs = 600;
    Servidor.Responder(lenta);
    // Fires 150 ms into the 600 ms wait, while the first click is still inside the service call. A
    // mouse click and the space bar are both tried, as either one presses a button.
    QTimer::singleShot(150, [&] {
        QTest::mouseClick(botao, Qt::LeftButton);
        QTest::keyClick(botao, Qt::Key_Space);
    });
    QTest::mouseClick(botao, Qt::LeftButton); // the first click waits for the service
    QTest::qWait(200);                        // anything queued would arrive now
    // The request count alone would prove little, since a late click would find the stored
    // reference and send nothing; the click count shows that the input was dropped and not
    // delayed.
    EXPECT_EQ(cliques, 1);
    EXPECT_EQ(Servidor.QtdRequisicoes(), 1);
    EXPECT_EQ(Ler(1)->PixReferencia, "REF-1");
}

} // namespace
