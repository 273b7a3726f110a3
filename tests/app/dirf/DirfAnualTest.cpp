// The DIRF export form and the per-user settings store on copies of the shared fixture: the
// file of a public body's year, the entry checks, the settings stored before the permission
// check, the settings document itself, and the form rendered.

#include "KlvCadastroTest.h"

#include "Entidades.Klv.h"
#include "Entidades.Security.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.FormManager.h"
#include "UDirf.h"
#include "UDirfExportacao.h"
#include "UExcecoes.h"
#include "UFDirfAnual.h"
#include "UUsuarioConf.h"
#include "uDirfFormsRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// The logged user and the keys granted, as each test sets them.
QString DirfAnualUsuario = QStringLiteral("admin");
// Both globals outlive a test, so SetUp puts them back; a test that withdraws the export key would
// otherwise leave it withdrawn for the next one.
bool DirfAnualComExportacao = true;

// Answers from the two globals at the moment of the call and keeps no state of its own. A test can
// therefore grant or withdraw the key while a form is already open, whichever instance the
// container hands out.
class TDirfAnualPermissoes : public TTestAccessControl {
public:
    // Builds a new user per call with just the login name filled in; that name is the key under
    // which the tests look up the stored settings.
    Tarvik::IUserPtr UsuarioLogado() override
    {
        auto usuario = std::make_shared<TUsuario>();
        usuario->Usuario = DirfAnualUsuario;
        return usuario;
    }
    // Refuses LAN_DIRF_EXP alone, and only while the flag is off; any other key passes without a
    // word. A form that asked for a misspelled key would slip through here, so the denial test
    // depends on this exact text.
    void VerificarPermissao(const QString &Id) override
    {
        if (Id == QStringLiteral("LAN_DIRF_EXP") && !DirfAnualComExportacao)
            throw EPermissionDenied(Id, QStringLiteral("Exportar"));
    }
};

} // namespace

// Gives the tests a declarant with invoices chosen so that the year, the status and the income tax
// filter each have a row to leave out. The totals expected further down are sums of these rows, so
// a changed amount in SetUp changes several tests.
class DirfAnualTest : public KlvCadastroTest {
protected:
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterTaxpayerClasses();
            RegisterTaxpayerForms();
            RegisterDirfForms();
        });
        DirfAnualUsuario = QStringLiteral("admin");
        DirfAnualComExportacao = true;
        // Transient means a new object per resolve, which is why the user and the grant live in
        // globals rather than in the object.
        Tarvik::GlobalContainer().RegisterFactory<Tarvik::IAccessControl>(
            [] { return std::make_shared<TDirfAnualPermissoes>(); }, Tarvik::TLifetime::Transient);
        // Public taker 7; an individual (3) with invoices in March and October 2024; the
        // fixture's bakery (2) with IR in March; noise that must not count.
        Executar(QStringLiteral(
            "INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, CPF_CNPJ, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, "
            "ORGAO_PUBLICO) VALUES (7, 'J', 'PREFEITURA DE TESTE', '12345678000195', 1, '1', 1, '40020000', 'S')"));
        // Type 'F' makes this provider an individual, whose income the export puts under code
        // 0588; the bakery's goes under 1708. The accented name is bound as a parameter instead of
        // standing in the SQL text.
        Executar(QStringLiteral(
            "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, INSCRICAO_MUNICIPAL, ID_LOGRADOURO, "
            "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_SERVICO, STATUS, REGIME_TRIBUTACAO, SIMPLES_NACIONAL) "
            "VALUES (3, 'F', '11144477735', :nome, '00000003', 1, '5', 1, '40020000', 1, '02', 7, 'N')"),
                 {{QStringLiteral("nome"), QStringLiteral("MARIA DA CONCEIÇÃO")}});
        // Together with the next invoice this makes one March row: 1.00 + 0.50 = 1.50, written as
        // 150, with INSS 17. Neither has income tax, so the month disappears when the filter is
        // on.
        Nota(10, 3, QStringLiteral("2024-03-10"), QStringLiteral("1.00"), QStringLiteral("0.17"), QStringLiteral("0"));
        Nota(11, 3, QStringLiteral("2024-03-20"), QStringLiteral("0.50"), QStringLiteral("0"), QStringLiteral("0"));
        // Carries income tax of 0.10, so October stays with the filter on or off, as 999.
        Nota(12, 3, QStringLiteral("2024-10-05"), QStringLiteral("9.99"), QStringLiteral("0"), QStringLiteral("0.10"));
        // Same month as the individual's first invoices but another provider, so it must come out
        // as a row of its own.
        Nota(13, 2, QStringLiteral("2024-03-15"), QStringLiteral("200.00"), QStringLiteral("0"), QStringLiteral("3.00"));
        // One day before the declared year. It is issued and has income tax, so the date is the
        // one thing that keeps it out.
        Nota(14, 3, QStringLiteral("2023-12-31"), QStringLiteral("5.00"), QStringLiteral("0"), QStringLiteral("1.00"));
        // Inside the year and with income tax, so only status 'C' keeps it out. If it were
        // counted, May would show 500, the value the export test looks for.
        Nota(15, 3, QStringLiteral("2024-05-05"), QStringLiteral("5.00"), QStringLiteral("0"), QStringLiteral("1.00"), QStringLiteral("C"));
    }

    // Inserts an invoice taken by declarant 7. The id doubles as CODIGO_AUTOMATICO, and the launch
    // and due dates are the same day, so these rows cannot show which of the two dates a query
    // reads. Amounts travel as text and are cast to numeric(18,2) by the database, which keeps
    // them exact to the centavo.
    void Nota(int id, int prestador, const QString &data, const QString &total, const QString &inss, const QString &ir,
              const QString &status = QStringLiteral("E"))
    {
        Executar(QStringLiteral(
                     "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, "
                     "DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, "
                     "VALOR_BASE_CALCULO, ISS_ID, ISS_TIPO_VALOR, ISS_BASE_CALCULO, ISS_REFERENCIA, ISS_VALOR, INSS_VALOR, "
                     "IR_VALOR, STATUS, HISTORICO) VALUES (:id, :id, '001', cast(:data as date), cast(:data as date), "
                     ":prestador, 7, 1, 0, 'B', cast(:total as numeric(18,2)), cast(:total as numeric(18,2)), 6, 'P', "
                     "cast(:total as numeric(18,2)), 5, 0, cast(:inss as numeric(18,2)), cast(:ir as numeric(18,2)), "
                     ":status, 'Serviço')"),
                 {{QStringLiteral("id"), id},
                  {QStringLiteral("data"), data},
                  {QStringLiteral("prestador"), prestador},
                  {QStringLiteral("total"), total},
                  {QStringLiteral("inss"), inss},
                  {QStringLiteral("ir"), ir},
                  {QStringLiteral("status"), status}});
    }

    // Creates the form by its registered name, as the program does, and shows it at a fixed size
    // so that the pictures keep their dimensions. The caller owns the result and the form is
    // destroyed with the pointer.
    std::unique_ptr<TFDirfAnual> AbrirDirf()
    {
        std::unique_ptr<TFDirfAnual> form(
            dynamic_cast<TFDirfAnual *>(Tarvik::TFormManager::CreateForm(QStringLiteral("TFDirfAnual"), nullptr)));
        EXPECT_TRUE(form);
        form->resize(640, 480);
        form->show();
        // Lets the events that show() has queued run before a test reads the widgets.
        QCoreApplication::processEvents();
        return form;
    }

    // Fills in what the entry checks ask for and leaves the year and the two radio buttons as the
    // form set them. The default CPF has valid check digits; another one can be passed to provoke
    // the refusal.
    static void Preencher(TFDirfAnual &form, const QString &cpf = QStringLiteral("11144477735"))
    {
        form.ed_tomador->setText(QStringLiteral("7"));
        // Pending events run here so that the declarant's name and CNPJ can be read from the
        // labels as soon as this method returns.
        QCoreApplication::processEvents();
        form.ed_responsavel_cpf->setText(cpf);
        form.ed_responsavel_nome->setText(QStringLiteral("JOSÉ DA SILVA"));
        form.ed_responsavel_ddd->setText(QStringLiteral("71"));
        form.ed_responsavel_telefone->setText(QStringLiteral("999998888"));
    }

    // Reads the raw stored text past the settings manager. The tests take an invalid QVariant as
    // "nothing stored for this user".
    QVariant ConfDe(const QString &usuario)
    {
        return Value(QStringLiteral("select conteudo_json from ti_usuario_conf where usuario = '%1'").arg(usuario));
    }
};

// Runs the export from the click to the bytes on disk, then checks the stored settings.
TEST_F(DirfAnualTest, ExportsThePublicBodysYearAsTheLayoutFile)
{
    auto form = AbrirDirf();
    ASSERT_TRUE(form);
    Preencher(*form);
    EXPECT_EQ(form->lb_tomador->text(), QStringLiteral("PREFEITURA DE TESTE"));
    EXPECT_EQ(form->lb_cnpj->text(), QStringLiteral("12.345.678/0001-95"));
    form->rb_informar_todos->setChecked(true);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("saida.txt"));
    // The answer has to be in place before the click, because the dialog is asked for and answered
    // inside that call.
    UI->AnswerFile(caminho);
    // While it runs, a close and a second export are refused.
    bool fechou = true;
    // The two flags start at the opposite of what is expected, so the test fails if the queued
    // lambda never runs.
    bool ocupado = false;
    // Queued, so it runs when the export lets the event loop turn. No events are processed between
    // the click and the checks, so the lambda can only have run while the export was busy.
    QMetaObject::invokeMethod(
        form.get(),
        [&] {
            ocupado = form->Exportando() && !form->bt_exportar->isEnabled() && !form->bt_fechar->isEnabled();
            fechou = form->close();
            // Calls the handler directly, which a disabled button does not prevent; the form
            // itself has to turn the second export away.
            form->bt_exportarClick();
        },
        Qt::QueuedConnection);
    // Returns when the export is over, so the file and the messages can be checked on the next
    // lines.
    form->bt_exportarClick();
    EXPECT_TRUE(ocupado);
    EXPECT_FALSE(fechou);
    EXPECT_TRUE(form->isVisible());

    const auto dialogos = UI->Shown(Tarvik::TScriptedUserInteraction::TKind::SaveFile);
    // A single dialog shows that the second click got no further than the refusal.
    ASSERT_EQ(dialogos.size(), 1u);
    // The suggested name carries the layout year, 2025, not the declared year, 2024.
    EXPECT_TRUE(QFileInfo(dialogos[0].Text).fileName().startsWith(QStringLiteral("dirf2025_")));
    EXPECT_EQ(QFileInfo(dialogos[0].Text).dir().dirName(), QStringLiteral("dirf"));
    for (const QString &filtroOuSufixo : dialogos[0].Arguments)
        EXPECT_TRUE(filtroOuSufixo.isEmpty());
    EXPECT_EQ(UI->Messages().value(0),
              QStringLiteral("Arquivo gerado com sucesso!\rCaminho: ") + caminho);
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    // The file is written in a single-byte encoding without a byte order mark: further down, É
    // must be the one byte C9, where UTF-8 would give two.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // After the final line break split() leaves an empty last piece, which is removed first; the
    // other pieces must still end in the '\r' of their CRLF, and lose it here.
    QList<QByteArray> linhas = bytes.split('\n');
    linhas.removeLast();
    for (QByteArray &linha : linhas) {
        EXPECT_TRUE(linha.endsWith('\r')) << linha.constData();
        linha.chop(1);
    }
    EXPECT_EQ(linhas.first(), QByteArray("Dirf|2025|2024|N||R6GP3ZA|"));
    EXPECT_EQ(linhas.last(), QByteArray("FIMDirf|"));
    const int pf = linhas.indexOf(QByteArray("IDREC|0588|"));
    const int pj = linhas.indexOf(QByteArray("IDREC|1708|"));
    ASSERT_GE(pf, 0);
    // indexOf gives -1 for a missing line, so this also fails when the company's code is absent,
    // besides asking for 0588 before 1708.
    ASSERT_GT(pj, pf);
    // The line has 13 positions: March is the third, with 150, and October the tenth, with 999.
    // March is present because the form was set to report months without tax too.
    EXPECT_TRUE(linhas.contains(QByteArray("RTRT|||150|||||||999||||")));
    QByteArray respo;
    for (const QByteArray &linha : linhas)
        if (linha.startsWith("RESPO|"))
            respo = linha;
    EXPECT_TRUE(respo.contains("JOS\xC9 DA SILVA")) << respo.constData();
    // The cancelled invoice and the one of 2023 are not counted.
    EXPECT_FALSE(bytes.contains("|500|"));
    // The panel is hidden at the end, but the bar inside it must have reached its maximum.
    EXPECT_FALSE(form->panel_progresso->isVisible());
    EXPECT_EQ(form->ProgressBar1->value(), form->ProgressBar1->maximum());
    EXPECT_TRUE(form->bt_exportar->isEnabled());

    // The settings were stored: digits of CPF, DDD and telephone, the name as typed, the year.
    auto conf = TUsuarioConfManager::Carregar(QStringLiteral("admin"));
    EXPECT_EQ(conf->Dirf.AnoReferencia, 2025);
    // Stored without the mask that the field shows on screen.
    EXPECT_EQ(conf->Dirf.ResponsavelCPF, QStringLiteral("11144477735"));
    EXPECT_EQ(conf->Dirf.ResponsavelNome, QStringLiteral("JOSÉ DA SILVA"));
}

// Calls the query without a form. The year passed is the declared one, 2024, not the layout year.
TEST_F(DirfAnualTest, TheIncomeTaxFilterLeavesOutMonthsWithoutIt)
{
    const auto linhas = TDirfExportacao::Consultar(Connection(), 7, 2024, true);
    // The individual's March has no income tax and drops out; his October and the bakery's March
    // remain.
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].CpfCnpj, QStringLiteral("11144477735"));
    EXPECT_EQ(linhas[0].Mes, 10);
    EXPECT_EQ(TDirfValor::EmCentavos(linhas[0].TotalRendimentos), 999);
    EXPECT_EQ(linhas[1].CpfCnpj, QStringLiteral("11222333000181"));
    const auto todos = TDirfExportacao::Consultar(Connection(), 7, 2024, false);
    // Three rows from four invoices, since the two of March for the same provider are added up.
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(TDirfValor::EmCentavos(todos[0].TotalRendimentos), 150);
    EXPECT_EQ(TDirfValor::EmCentavos(todos[0].TotalInss), 17);
    // A year without invoices gives an empty list, not an exception; the form turns that into its
    // own message.
    EXPECT_TRUE(TDirfExportacao::Consultar(Connection(), 7, 2022, false).empty());
}

TEST_F(DirfAnualTest, EntryChecksStopTheExportInOrder)
{
    // One set of entries with the field, box type and text expected in answer.
    struct Caso {
        QString Tomador, Cpf, Nome, Ddd, Telefone;
        TDirfCampo Campo;
        TTipoMensagem Tipo;
        QString Mensagem;
    };
    const QString cpf = QStringLiteral("111.444.777-35");
    // An empty field is a warning, a CPF that is filled in but wrong is an error. "...-" is the
    // bare mask, which counts as filled in and so gives the error. 111.111.111-11 has matching
    // check digits and is still refused, because its digits are all alike. A single blank passes
    // as a name, so the row with " " stops at the missing DDD.
    const std::vector<Caso> casos = {
        {"", cpf, "A", "71", "9", TDirfCampo::Tomador, TTipoMensagem::Aviso, QStringLiteral("Escolha o declarante!")},
        {"7", "", "A", "71", "9", TDirfCampo::Cpf, TTipoMensagem::Aviso, QStringLiteral("Preencha o CPF!")},
        {"7", "...-", "A", "71", "9", TDirfCampo::Cpf, TTipoMensagem::Erro, QStringLiteral("CPF inválido!")},
        {"7", "111.111.111-11", "A", "71", "9", TDirfCampo::Cpf, TTipoMensagem::Erro, QStringLiteral("CPF inválido!")},
        {"7", cpf, "", "71", "9", TDirfCampo::Nome, TTipoMensagem::Aviso, QStringLiteral("Preencha o nome!")},
        {"7", cpf, " ", "", "9", TDirfCampo::Ddd, TTipoMensagem::Aviso, QStringLiteral("Preencha o DDD!")},
        {"7", cpf, "A", "71", "", TDirfCampo::Telefone, TTipoMensagem::Aviso, QStringLiteral("Preencha o telefone!")},
    };
    for (const Caso &caso : casos) {
        TDirfEntradas entradas;
        entradas.Tomador = caso.Tomador;
        entradas.ResponsavelCpf = caso.Cpf;
        entradas.ResponsavelNome = caso.Nome;
        entradas.ResponsavelDdd = caso.Ddd;
        entradas.ResponsavelTelefone = caso.Telefone;
        const auto falha = TDirfExportacao::Verificar(entradas);
        // Has to stop the test, since the result is dereferenced on the next lines.
        ASSERT_TRUE(falha) << qPrintable(caso.Mensagem);
        EXPECT_EQ(falha->Campo, caso.Campo);
        EXPECT_EQ(falha->Tipo, caso.Tipo);
        EXPECT_EQ(falha->Mensagem, caso.Mensagem);
    }

    // On the form: the error box, the focus on the CPF, nothing stored.
    auto form = AbrirDirf();
    ASSERT_TRUE(form);
    form->activateWindow();
    Preencher(*form, QStringLiteral("11111111111"));
    EXPECT_EQ(form->ed_responsavel_cpf->text(), QStringLiteral("111.111.111-11"));
    form->bt_exportarClick();
    const auto caixas = UI->Shown(Tarvik::TScriptedUserInteraction::TKind::Message);
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].Title, QStringLiteral("Erro"));
    EXPECT_EQ(caixas[0].Text, QStringLiteral("CPF inválido!"));
    // hasFocus() needs an active window, which a test platform may not grant. The form's own
    // focusWidget() names the field that would take the focus, so it is accepted as well.
    EXPECT_TRUE(form->ed_responsavel_cpf->hasFocus() || QApplication::focusWidget() == form->ed_responsavel_cpf ||
                form->focusWidget() == form->ed_responsavel_cpf);
    // The CPF is checked before the settings are saved, so a refused entry leaves no row.
    EXPECT_FALSE(ConfDe(QStringLiteral("admin")).isValid());
}

// Pins the order inside the click: entry checks, settings saved, permission, query, dialog.
TEST_F(DirfAnualTest, WithoutTheExportKeyTheSettingsAreStoredAndNoQueryRuns)
{
    DirfAnualComExportacao = false;
    auto form = AbrirDirf();
    ASSERT_TRUE(form);
    Preencher(*form);
    // The exception leaves the handler instead of becoming a box of the form, which is why no
    // message is expected below.
    EXPECT_THROW(form->bt_exportarClick(), EPermissionDenied);
    EXPECT_TRUE(UI->Shown(Tarvik::TScriptedUserInteraction::TKind::SaveFile).empty());
    EXPECT_TRUE(UI->Messages().isEmpty());
    // The row exists although the permission was refused, so the save came first.
    EXPECT_TRUE(ConfDe(QStringLiteral("admin")).isValid());
    // The button has to be usable again after the exception too, or the user could not retry.
    EXPECT_TRUE(form->bt_exportar->isEnabled());

    // Reopened: the stored entries come back, the year does not.
    DirfAnualComExportacao = true;
    // Moves the year on screen after the click that stored the settings. The second form must
    // start at 2025 whatever the first one shows.
    form->ed_ano_referencia->setCurrentIndex(3);
    auto outro = AbrirDirf();
    EXPECT_EQ(outro->ed_ano_referencia->currentText(), QStringLiteral("2025"));
    EXPECT_EQ(outro->ed_responsavel_cpf->text(), QStringLiteral("111.444.777-35"));
    EXPECT_EQ(outro->ed_responsavel_nome->text(), QStringLiteral("JOSÉ DA SILVA"));
    EXPECT_EQ(outro->ed_responsavel_ddd->text(), QStringLiteral("71"));
    EXPECT_EQ(outro->ed_responsavel_telefone->text(), QStringLiteral("999998888"));
}

// Follows the store from an unknown user through two saves to the stored JSON, then feeds the
// reader odd texts.
TEST_F(DirfAnualTest, SettingsStoreKeepsOneDocumentPerUser)
{
    // An unknown user gets a document with zero and empty fields, never null, so callers can read
    // it without a check.
    auto vazio = TUsuarioConfManager::Carregar(QStringLiteral("caixa"));
    ASSERT_TRUE(vazio);
    EXPECT_EQ(vazio->Dirf.AnoReferencia, 0);
    EXPECT_TRUE(vazio->Dirf.ResponsavelCPF.isEmpty() && vazio->Dirf.ResponsavelNome.isEmpty() &&
                vazio->Dirf.ResponsavelDDD.isEmpty() && vazio->Dirf.ResponsavelTelefone.isEmpty());

    TUsuarioConfJson primeiro;
    primeiro.Dirf.AnoReferencia = 2024;
    primeiro.Dirf.ResponsavelNome = QStringLiteral("PRIMEIRO");
    TUsuarioConfManager::Salvar(QStringLiteral("caixa"), primeiro);
    TUsuarioConfJson segundo;
    segundo.Dirf.AnoReferencia = 2025;
    segundo.Dirf.ResponsavelCPF = QStringLiteral("11144477735");
    segundo.Dirf.ResponsavelNome = QStringLiteral("SEGUNDO");
    // The second save must replace the first row, not add one: the count stays 1 and the name read
    // back is SEGUNDO.
    TUsuarioConfManager::Salvar(QStringLiteral("caixa"), segundo);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from ti_usuario_conf where usuario = 'caixa'")).toInt(), 1);

    const QJsonObject doc = QJsonDocument::fromJson(ConfDe(QStringLiteral("caixa")).toString().toUtf8()).object();
    // The "$type" and "$id" entries belong to the stored format; the outer object is numbered 1
    // and the nested one 2. Renaming the classes must not change these texts, or documents already
    // stored would differ from new ones.
    EXPECT_EQ(doc.value(QStringLiteral("$type")).toString(), QStringLiteral("UUsuarioConf.TUsuarioConfJson"));
    EXPECT_EQ(doc.value(QStringLiteral("$id")).toInt(), 1);
    // The default of -1 tells a missing "FId" from one stored as 0.
    EXPECT_EQ(doc.value(QStringLiteral("FId")).toInt(-1), 0);
    const QJsonObject dirf = doc.value(QStringLiteral("Dirf")).toObject();
    EXPECT_EQ(dirf.value(QStringLiteral("$type")).toString(), QStringLiteral("UUsuarioConf.TConfDirfJson"));
    EXPECT_EQ(dirf.value(QStringLiteral("$id")).toInt(), 2);
    EXPECT_EQ(dirf.value(QStringLiteral("AnoReferencia")).toInt(), 2025);
    EXPECT_EQ(dirf.value(QStringLiteral("ResponsavelNome")).toString(), QStringLiteral("SEGUNDO"));

    auto lido = TUsuarioConfManager::Carregar(QStringLiteral("caixa"));
    EXPECT_EQ(lido->Dirf.AnoReferencia, 2025);
    EXPECT_EQ(lido->Dirf.ResponsavelCPF, QStringLiteral("11144477735"));
    // Saving for one user leaves another user's settings empty.
    EXPECT_TRUE(TUsuarioConfManager::Carregar(QStringLiteral("admin"))->Dirf.ResponsavelNome.isEmpty());

    // Another order, whitespace: the same values; not an object or no "Dirf": a fresh document.
    auto reordenado = TUsuarioConfJson::FromJsonText(QStringLiteral(
        "{ \"Dirf\" : { \"ResponsavelDDD\": \"71\", \"AnoReferencia\": 2020, \"$id\": 2 },\n \"$id\": 1 }"));
    ASSERT_TRUE(reordenado);
    EXPECT_EQ(reordenado->Dirf.AnoReferencia, 2020);
    EXPECT_EQ(reordenado->Dirf.ResponsavelDDD, QStringLiteral("71"));
    // Valid JSON that is not an object, or that lacks "Dirf", gives an empty result rather than an
    // exception.
    EXPECT_FALSE(TUsuarioConfJson::FromJsonText(QStringLiteral("[1]")));
    EXPECT_FALSE(TUsuarioConfJson::FromJsonText(QStringLiteral("{\"FId\":0}")));

    // A login name the column cannot hold: not stored, loads fresh.
    const QString longo(25, QLatin1Char('x'));
    // The save returns without throwing. The document passed has the year 2025, so reading 0
    // afterwards shows that nothing was kept.
    TUsuarioConfManager::Salvar(longo, segundo);
    EXPECT_EQ(TUsuarioConfManager::Carregar(longo)->Dirf.AnoReferencia, 0);
}

// Takes pictures before and after the declarant is found. They are saved, not compared, so the
// checks on the widgets carry the test.
TEST_F(DirfAnualTest, RendersWithStoredSettingsAndAFoundDeclarant)
{
    TUsuarioConfJson conf;
    conf.Dirf.ResponsavelCPF = QStringLiteral("11144477735");
    conf.Dirf.ResponsavelNome = QStringLiteral("JOSÉ DA SILVA");
    conf.Dirf.ResponsavelDDD = QStringLiteral("71");
    conf.Dirf.ResponsavelTelefone = QStringLiteral("999998888");
    // Must come before the form is opened for the stored entries to appear in the first picture.
    TUsuarioConfManager::Salvar(QStringLiteral("admin"), conf);
    auto form = AbrirDirf();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("DIRF Anual"));
    // As many entries as there are layout years from 2015 to 2025.
    EXPECT_EQ(form->ed_ano_referencia->count(), 11);
    EXPECT_TRUE(form->rb_informar_somente_com_imposto_retido->isChecked());
    EXPECT_FALSE(form->panel_progresso->isVisible());
    EXPECT_TRUE(form->grab().save(TestPicturePath(QStringLiteral("dirf-anual-configurado.png"))));
    form->ed_tomador->setText(QStringLiteral("7"));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->lb_cnpj->text(), QStringLiteral("12.345.678/0001-95"));
    EXPECT_TRUE(form->grab().save(TestPicturePath(QStringLiteral("dirf-anual-declarante.png"))));
}

// Goes through three endings on the same form, so each one must leave it ready for the next. The
// recorded dialogs and messages are cleared in between to count from zero.
TEST_F(DirfAnualTest, EmptyYearCancelAndWriteFailureEndTheExportPlainly)
{
    auto form = AbrirDirf();
    ASSERT_TRUE(form);
    Preencher(*form);
    form->rb_informar_todos->setChecked(true);

    // 2015 declares 2014: nothing launched.
    form->ed_ano_referencia->setCurrentText(QStringLiteral("2015"));
    form->bt_exportarClick();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Não há lançamentos para o ano referência selecionado!")});
    // The query comes before the dialog: with nothing to declare, no file name is asked for.
    EXPECT_TRUE(UI->Shown(Tarvik::TScriptedUserInteraction::TKind::SaveFile).empty());

    // The save dialog cancelled: nothing written, nothing shown.
    UI->Clear();
    form->ed_ano_referencia->setCurrentText(QStringLiteral("2025"));
    UI->AnswerFile(QString());
    form->bt_exportarClick();
    // The dialog was reached this time, so the silence afterwards comes from the cancel and not
    // from an empty year.
    EXPECT_EQ(UI->Shown(Tarvik::TScriptedUserInteraction::TKind::SaveFile).size(), 1u);
    EXPECT_TRUE(UI->Messages().isEmpty());

    // A folder that does not exist: the error box, no file left behind, the form usable again.
    UI->Clear();
    QTemporaryDir pasta;
    // The temporary folder exists and its subfolder does not, so writing fails without depending
    // on the machine's permissions.
    const QString caminho = pasta.filePath(QStringLiteral("nao-existe/saida.txt"));
    UI->AnswerFile(caminho);
    form->bt_exportarClick();
    ASSERT_EQ(UI->Messages().size(), 1);
    // Compares the start only; the cause follows after the '\r'.
    EXPECT_TRUE(UI->Messages()[0].startsWith(QStringLiteral("Erro ao salvar arquivo!\r"))) << qPrintable(UI->Messages()[0]);
    EXPECT_FALSE(QFile::exists(caminho));
    EXPECT_TRUE(form->bt_exportar->isEnabled());
    EXPECT_FALSE(form->panel_progresso->isVisible());
}

// Sends real key presses, because setText() would not pass through the handling of typed keys.
TEST_F(DirfAnualTest, AreaCodeAndTelephoneTakeOnlyDigits)
{
    auto form = AbrirDirf();
    ASSERT_TRUE(form);
    for (QLineEdit *editor : {form->ed_responsavel_ddd, form->ed_responsavel_telefone}) {
        editor->clear();
        editor->setFocus();
        // The letter, the hyphen and the blank are dropped, while 7 and 1 stay in order.
        QTest::keyClicks(editor, QStringLiteral("7a1- "));
        EXPECT_EQ(editor->text(), QStringLiteral("71"));
        // Backspace is no digit either; a filter that let nothing but digits through would make
        // the field impossible to correct.
        QTest::keyClick(editor, Qt::Key_Backspace);
        EXPECT_EQ(editor->text(), QStringLiteral("7"));
    }
    form->ed_responsavel_nome->setFocus();
    QTest::keyClicks(form->ed_responsavel_nome, QStringLiteral("jose"));
    EXPECT_EQ(form->ed_responsavel_nome->text(), QStringLiteral("JOSE"));
    // The record class does not shorten the responsible person's name, so this limit on the field
    // is what bounds it.
    EXPECT_EQ(form->ed_responsavel_nome->maxLength(), 60);
    EXPECT_EQ(form->ed_tomador->maxLength(), 7);
}
