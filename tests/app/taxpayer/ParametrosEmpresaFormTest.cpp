// "Parâmetros da Empresa" opened from the main menu on copies of the shared fixture (and on an
// empty parameters table): insertion defaults and the municipality registered once as a service
// taker, the form's refusals before the confirmation, the next occupancy-permit and certificate
// numbers against a second connection, the images with their digests; every page rendered.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestDatabaseCache.h"
#include "TestPictures.h"

#include "DataService.Interfaces.Documentos.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "UFParametrosEmpresa.h"
#include "UMigrationSupport.h"
#include "uCollectionRegistrar.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Tests drive the form through its widgets and the scripted answers in Ui, then check the outcome
// by reading the tables with Value. Executar and OutraConexao change data behind the form's back,
// so a test can tell what the form wrote from what others did.
class ParametrosEmpresaFormTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before anything else, because the statements below already
        // use its connection and main window.
        TShellMenuTest::SetUp();
        RegisterCollectionClasses();
        RegisterPermitsClasses();
        RegisterDataAccessClasses();
        RegisterPermitsForms();
        Janela.resize(900, 680);
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        FMenu = std::make_unique<TMenuPrincipal>();
        // What the form requires and the fixture's row leaves empty.
        Executar(Connection(), QStringLiteral("update tb_parametros set gestor_nome = 'JOÃO DA SILVA', "
                                              "gestor_cargo = 'PREFEITO MUNICIPAL', imprimir_op = 'S'"));
    }
    void RegistrarFormularios() override { RegisterTaxpayerForms(); }

    // Returns null after recording a failure when the menu yields no form. EXPECT does not stop a
    // test, so callers repeat the check with ASSERT_TRUE before using the pointer.
    TFParametrosEmpresa *Abrir()
    {
        TFParametrosEmpresa *form = AbrirPeloMenu<TFParametrosEmpresa>(*FMenu, QStringLiteral("MenuParametrosEmpresa"));
        EXPECT_TRUE(form);
        if (form) {
            if (auto *janela = form->parentWidget())
                janela->showMaximized();
            // Runs the event loop for a moment, so the pending show and layout events are handled
            // before a test types or takes pictures.
            QTest::qWait(30);
        }
        return form;
    }
    // "Salvar [F4]" answered "Yes"; the messages it showed.
    QStringList Salvar(TFParametrosEmpresa &form)
    {
        // Clearing first limits the returned list to what this click shows. The answer must be
        // queued beforehand, since click() runs the connected handler, question included, before
        // it returns.
        Ui.Clear();
        Ui.AnswerQuestion(true);
        form.btSalvar->click();
        return Ui.Messages();
    }
    // Runs one statement in a transaction of its own and commits it, so that the form's connection
    // and a second one can both see the change.
    void Executar(const IDBConnectionPtr &AConexao, const QString &ASql)
    {
        IQueryPtr query = TFireDacQuery::New(AConexao);
        query->SQL() << ASql;
        AConexao->StartTransaction();
        query->ExecSQL();
        AConexao->Commit();
    }
    // A second workstation on the same database.
    IDBConnectionPtr OutraConexao()
    {
        // FOutra owns the connection and the adapter gets only a raw pointer to it. A further call
        // replaces FOutra, so an adapter from an earlier call must not be used afterwards.
        FOutra = OpenFirebirdFile(Path());
        return std::make_shared<TFireDacConnectionAdapter>(FOutra.get());
    }
    void TearDown() override
    {
        // Left to their destructors, these members would go only after the base TearDown had run;
        // here they are released while the base fixture still stands.
        FMenu.reset();
        FOutra.reset();
        TShellMenuTest::TearDown();
    }
    // The index counts pages from zero. The check covers only that the picture could be saved;
    // what it shows is left to whoever looks at it.
    static void Pagina(TFParametrosEmpresa &form, int AIndice, const QString &ANome)
    {
        form.PageControlCadastro->setCurrentIndex(AIndice);
        QTest::qWait(30);
        EXPECT_TRUE(form.window()->grab().save(TestPicturePath(ANome)));
    }
    // Selects by the letter kept as item data, not by the visible text. A letter the combo lacks
    // makes findData return -1, which leaves nothing selected.
    static void Combo(QComboBox *ACombo, const QString &ALetra) { ACombo->setCurrentIndex(ACombo->findData(ALetra)); }
    // With nothing selected the data is an invalid variant, so the result is an empty string.
    static QString Letra(QComboBox *ACombo) { return ACombo->currentData().toString(); }

    std::unique_ptr<TMenuPrincipal> FMenu;
    std::unique_ptr<TSqlConnection> FOutra;
};

// Gives the encoded bytes instead of a file, so a test can write them to disk and later compare
// them, and their digest, with what the form kept.
QByteArray ParametrosJpeg(const QColor &ACor)
{
    QImage imagem(120, 60, QImage::Format_RGB32);
    imagem.fill(ACor);
    QPainter pintor(&imagem);
    pintor.drawText(imagem.rect(), Qt::AlignCenter, QStringLiteral("PREFEITURA"));
    // The painter has to be finished before the image is encoded, as it may still hold the paint
    // device.
    pintor.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "JPG");
    return bytes;
}

// The file is flushed and closed when arquivo goes out of scope on return. The path stays valid
// only as long as ADir lives, because QTemporaryDir removes its contents when destroyed.
QString ParametrosArquivo(const QTemporaryDir &ADir, const QString &ANome, const QByteArray &ABytes)
{
    const QString caminho = ADir.filePath(ANome);
    QFile arquivo(caminho);
    arquivo.open(QIODevice::WriteOnly);
    arquivo.write(ABytes);
    return caminho;
}

} // namespace

TEST_F(ParametrosEmpresaFormTest, AnEmptyTableOpensInInsertionWithItsDefaultsAndTheFirstSaveRegistersTheMunicipalityOnce)
{
    // Also removes the row that SetUp has just completed, so the manager's name and post must be
    // typed further down.
    Executar(Connection(), QStringLiteral("delete from tb_parametros"));
    const QString cnpj = QStringLiteral("13927801000149");
    const QString tomadores =
        QStringLiteral("select count(*) from tb_tomador where cpf_cnpj = '%1' and tipo = 'J' and orgao_publico = 'S'").arg(cnpj);
    // Counted beforehand because the fixture may already hold a matching taker; the later checks
    // look at the difference, not at an absolute number.
    const int antes = Value(tomadores).toInt();

    // A QPointer becomes null if the form is destroyed, whereas a plain pointer would keep a stale
    // address after the save.
    QPointer<TFParametrosEmpresa> form = Abrir();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->Modo().testFlag(modoInsercao));
    EXPECT_EQ(form->ed_multa_diaria->text(), QStringLiteral("0,33"));
    EXPECT_EQ(form->ed_multa_teto->text(), QStringLiteral("20,00"));
    EXPECT_EQ(form->ed_numeracao_nota->text(), QStringLiteral("A"));
    EXPECT_FALSE(form->lb_numeracao_nota->text().isEmpty());
    EXPECT_EQ(Letra(form->ed_imprimir_op), QStringLiteral("S"));
    EXPECT_EQ(Letra(form->ed_exibir_na_nf), QStringLiteral("S"));
    EXPECT_EQ(Letra(form->ed_exibir_na_op), QStringLiteral("S"));
    EXPECT_EQ(form->ed_certidao_validade_dias->text(), QStringLiteral("90"));
    EXPECT_EQ(form->ed_certidao_prox_numero->text(), QStringLiteral("1"));
    // Without a state the address chain is closed.
    EXPECT_FALSE(form->ed_cidade->isEnabled());
    EXPECT_FALSE(form->ed_logradouro->isEnabled());

    form->ed_cnpj->setText(cnpj);
    form->ed_empresa->setText(QStringLiteral("PREFEITURA MUNICIPAL DE SALVADOR"));
    // Selection is by position, so this relies on the combo listing its items in the order of Ufs.
    form->ed_uf->setCurrentIndex(TFParametrosEmpresa::Ufs.indexOf(QStringLiteral("BA")));
    EXPECT_TRUE(form->ed_cidade->isEnabled());
    // Order matters from here: the state enables the city, and a recognised city code enables the
    // street. setText alone is enough to look the code up, without leaving the field.
    form->ed_cidade->setText(QStringLiteral("2927408"));
    EXPECT_EQ(form->lb_cidade->text(), QStringLiteral("SALVADOR"));
    EXPECT_TRUE(form->ed_logradouro->isEnabled());
    form->ed_logradouro->setText(QStringLiteral("1"));
    form->ed_bairro->setText(QStringLiteral("1"));
    form->ed_numero->setText(QStringLiteral("100"));
    form->ed_cep->setText(QStringLiteral("40020000"));
    Combo(form->ed_exibir_multa_juros, QStringLiteral("S"));
    form->ed_iss->setText(QStringLiteral("6"));
    form->edNotaSerie->setText(QStringLiteral("7"));
    Combo(form->ed_preencher_data_na_op, QStringLiteral("S"));
    Combo(form->ed_exibir_info_credito_conta_corrente_op, QStringLiteral("N"));
    Combo(form->ed_exibir_carimbo_na_op, QStringLiteral("S"));
    for (QComboBox *c : {form->ed_imprimir_nota_apos_pagamento, form->ed_alvara_cobrar_taxa, form->ed_imprimir_alvara_apos_pagamento,
                         form->ed_imprimir_itbi_apos_pagamento, form->ed_habite_cobrar_taxa,
                         form->ed_imprimir_habite_apos_pagamento})
        Combo(c, QStringLiteral("N"));
    for (QPlainTextEdit *t : {form->ed_imprimir_nota_apos_pagamento_texto, form->ed_imprimir_alvara_apos_pagamento_texto,
                              form->ed_imprimir_itbi_apos_pagamento_texto, form->ed_imprimir_habite_apos_pagamento_texto})
        t->setPlainText(QStringLiteral("DOCUMENTO SEM VALOR FISCAL"));
    Combo(form->ed_habite_calculo, QStringLiteral("A"));
    form->ed_habite_prox_numero->setText(QStringLiteral("1"));
    form->ed_modelo_certidao_negativa->setText(QStringLiteral("1"));
    form->ed_prefeito_nome->setText(QStringLiteral("JOÃO DA SILVA"));
    form->ed_prefeito_cargo->setText(QStringLiteral("PREFEITO MUNICIPAL"));

    // An empty list means that the save showed neither a refusal nor an error.
    EXPECT_EQ(Salvar(*form), QStringList());
    QCoreApplication::processEvents();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from tb_parametros")).toInt(), 1);
    // The series typed as 7 is stored padded to three digits.
    EXPECT_EQ(Value(QStringLiteral("select nota_serie from tb_parametros")).toString(), QStringLiteral("007"));
    EXPECT_EQ(Value(QStringLiteral("select cnpj from tb_parametros")).toString(), cnpj);
    // The two display choices were left at their default S, and both end up in this single column,
    // separated by a bar.
    EXPECT_EQ(Value(QStringLiteral("select exibir_banco_prestador from tb_parametros")).toString(), QStringLiteral("NF|OP"));
    EXPECT_EQ(Value(QStringLiteral("select exibir_carimbo_op_nota from tb_parametros")).toString(), QStringLiteral("S"));
    // The field shows a decimal comma, but the column holds a number: the text 0,33 must come back
    // as 0.33.
    EXPECT_EQ(Value(QStringLiteral("select multa_diaria from tb_parametros")).toDouble(), 0.33);
    EXPECT_EQ(Value(QStringLiteral("select certidao_prox_numero from tb_parametros")).toInt(), 1);
    // No picture was chosen, so the digest must be null and not the digest of zero bytes.
    EXPECT_TRUE(Value(QStringLiteral("select logomarca1_hash from tb_parametros")).isNull());
    EXPECT_EQ(Value(tomadores).toInt(), antes + 1);

    // Edit mode now; saving again registers no second taker.
    form = Abrir();
    ASSERT_TRUE(form);
    // Collecting the object names makes a failure print which mandatory fields are unfilled,
    // instead of just that some are.
    QStringList faltando;
    for (QWidget *w : form->CamposObrigatoriosInvalidos())
        faltando << w->objectName();
    EXPECT_EQ(faltando, QStringList());
    EXPECT_TRUE(form->Modo().testFlag(modoEdicao));
    // The column holds the fourteen bare digits, checked above; the punctuation appears when the
    // form loads them.
    EXPECT_EQ(form->ed_cnpj->text(), QStringLiteral("13.927.801/0001-49"));
    EXPECT_EQ(form->edNotaSerie->text(), QStringLiteral("007"));
    EXPECT_EQ(form->ed_logradouro->text(), QStringLiteral("1"));
    EXPECT_EQ(form->ed_bairro->text(), QStringLiteral("1"));
    EXPECT_EQ(form->ed_iss->text(), QStringLiteral("6"));
    // This field was never filled, so it must come back empty and not as a zero.
    EXPECT_TRUE(form->ed_inss->text().isEmpty());
    form->ed_slogan->setText(QStringLiteral("CIDADE DA BAHIA"));
    EXPECT_EQ(Salvar(*form), QStringList());
    // The count is still one above the start, so the second save with the same CNPJ added no
    // further taker.
    EXPECT_EQ(Value(tomadores).toInt(), antes + 1);
    EXPECT_EQ(Value(QStringLiteral("select slogan_prefeito from tb_parametros")).toString(), QStringLiteral("CIDADE DA BAHIA"));
}

TEST_F(ParametrosEmpresaFormTest, EachRefusalShowsItsMessageBeforeTheConfirmationAndWritesNothing)
{
    // Nome labels the trace, Alterar spoils an otherwise valid form, and Foco names the field
    // whose page must be in front after the refusal.
    struct TCaso {
        const char *Nome;
        std::function<void(TFParametrosEmpresa &)> Alterar;
        QString Mensagem;
        std::function<QWidget *(TFParametrosEmpresa &)> Foco;
    };
    // Each case breaks one rule, so only its own message may appear. For the CNPJ, the weighted
    // sum of the first twelve digits is 183, remainder 7 by 11, giving 4; with that digit included
    // the sum is 167, remainder 2, giving 9. The number must therefore end in 49, and 48 is
    // refused. The ceiling case misses by the smallest step, 1,99 against 2,00.
    const std::vector<TCaso> casos = {
        {"CNPJ with a wrong check digit", [](TFParametrosEmpresa &f) { f.ed_cnpj->setText(QStringLiteral("13927801000148")); },
         TFParametrosEmpresa::MsgCnpjInvalido, [](TFParametrosEmpresa &f) -> QWidget * { return f.ed_cnpj; }},
        {"fine ceiling below the daily fine",
         [](TFParametrosEmpresa &f) {
             f.ed_multa_diaria->setText(QStringLiteral("2,00"));
             f.ed_multa_teto->setText(QStringLiteral("1,99"));
         },
         TFParametrosEmpresa::MsgTetoMulta, [](TFParametrosEmpresa &f) -> QWidget * { return f.ed_multa_diaria; }},
        {"series 0", [](TFParametrosEmpresa &f) { f.edNotaSerie->setText(QStringLiteral("0")); }, TFParametrosEmpresa::MsgSerieNota,
         [](TFParametrosEmpresa &f) -> QWidget * { return f.edNotaSerie; }},
        {"validity 0", [](TFParametrosEmpresa &f) { f.ed_certidao_validade_dias->setText(QStringLiteral("0")); },
         TFParametrosEmpresa::MsgValidadeCertidao, [](TFParametrosEmpresa &f) -> QWidget * { return f.ed_certidao_validade_dias; }},
        {"next certificate 0", [](TFParametrosEmpresa &f) { f.ed_certidao_prox_numero->setText(QStringLiteral("0")); },
         TFParametrosEmpresa::MsgProxNumeroCertidao, [](TFParametrosEmpresa &f) -> QWidget * { return f.ed_certidao_prox_numero; }},
        {"next occupancy permit 0", [](TFParametrosEmpresa &f) { f.ed_habite_prox_numero->setText(QStringLiteral("0")); },
         TFParametrosEmpresa::MsgProxNumeroHabite, [](TFParametrosEmpresa &f) -> QWidget * { return f.ed_habite_prox_numero; }},
    };
    for (const TCaso &caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TFParametrosEmpresa *form = Abrir();
        ASSERT_TRUE(form);
        caso.Alterar(*form);
        // A marker: had the refused save written anything, this text would replace the fixture's
        // slogan, which is read back below.
        form->ed_slogan->setText(QStringLiteral("NÃO GRAVAR"));
        Ui.Clear();
        // Clicks directly instead of calling Salvar, because no answer should be needed: the
        // refusal has to come before the question.
        form->btSalvar->click();
        EXPECT_EQ(Ui.Messages(), QStringList({caso.Mensagem}));
        EXPECT_TRUE(Ui.Shown(TScriptedUserInteraction::TKind::Question).empty());
        QWidget *foco = caso.Foco(*form);
        // Checks that the page holding the offending field was brought forward, since a user on
        // another page could not see it.
        EXPECT_EQ(form->PageControlCadastro->currentWidget(), form->getTabSheetByEdit(foco));
        EXPECT_EQ(Value(QStringLiteral("select slogan_prefeito from tb_parametros")).toString(), QStringLiteral("CIDADE DA BAHIA"));
        // The series is padded even though it is refused, so 0 has become 000 by the time the
        // message is shown.
        if (foco == form->edNotaSerie)
            EXPECT_EQ(form->edNotaSerie->text(), QStringLiteral("000"));
        // Closes the surrounding window and handles the resulting events, so the next case does
        // not start from this one's spoiled values.
        form->parentWidget()->close();
        QCoreApplication::processEvents();
    }
}

// The clerk edits a row without an address: the city waits for a state; an unknown city code
// typed and left is reported and keeps the focus, each time; a known one names the city and opens
// the street.
TEST_F(ParametrosEmpresaFormTest, TheCityWaitsForItsStateAndReportsEveryUnknownCode)
{
    Executar(Connection(), QStringLiteral("update tb_parametros set id_logradouro = null, id_bairro = null"));
    TFParametrosEmpresa *form = Abrir();
    ASSERT_TRUE(form);
    // With the street and district removed, the row leaves the form no state to select.
    ASSERT_EQ(form->ed_uf->currentIndex(), -1);
    EXPECT_FALSE(form->ed_cidade->isEnabled());
    EXPECT_FALSE(form->ed_logradouro->isEnabled());

    form->ed_uf->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(form->ed_uf, QStringLiteral("BA"));
    ASSERT_EQ(form->ed_uf->currentText(), QStringLiteral("BA"));
    ASSERT_TRUE(form->ed_cidade->isEnabled());
    // Uses real key strokes, because the check under test runs on leaving the field: Ctrl+A makes
    // the new code replace the old one and Tab moves away. Messages are cleared just before Tab,
    // so those read afterwards come from leaving the field.
    const auto digitar = [&](const QString &ATexto) {
        form->ed_cidade->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(form->ed_cidade, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form->ed_cidade, ATexto);
        Ui.Clear();
        QTest::keyClick(form->ed_cidade, Qt::Key_Tab);
        QTest::qWait(30);
    };
    // Two codes in a row show that the message is not given only once: the second attempt starts
    // from a field that was already refused and must be reported again.
    for (const QString &desconhecida : {QStringLiteral("999"), QStringLiteral("998")}) {
        SCOPED_TRACE(desconhecida.toStdString());
        digitar(desconhecida);
        EXPECT_EQ(form->ed_cidade->text(), desconhecida);
        EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Cidade não encontrada!")});
        EXPECT_TRUE(form->ed_cidade->hasFocus());
        EXPECT_TRUE(form->lb_cidade->text().isEmpty());
        EXPECT_FALSE(form->ed_logradouro->isEnabled());
    }
    digitar(QStringLiteral("2927408"));
    EXPECT_EQ(Ui.Messages(), QStringList());
    EXPECT_EQ(form->lb_cidade->text(), QStringLiteral("SALVADOR"));
    EXPECT_TRUE(form->ed_logradouro->isEnabled());
}

TEST_F(ParametrosEmpresaFormTest, TheOccupancyPermitSequenceMovesOnlyForANumberTheUserChanged)
{
    const auto habite = GlobalContainer().Resolve<IHabiteService>();
    // Stepping a generator by 0 reads its current value without using up a number.
    const QString atual = QStringLiteral("select gen_id(tb_habite_pk, 0) from rdb$database");
    TFParametrosEmpresa *form = Abrir();
    ASSERT_TRUE(form);
    // The generator holds the last number taken, so the form shows that value plus one.
    EXPECT_EQ(form->ed_habite_prox_numero->text(), QString::number(habite->getIdAtual() + 1));
    form->ed_habite_prox_numero->setText(QStringLiteral("10"));
    EXPECT_EQ(Salvar(*form), QStringList());
    QCoreApplication::processEvents();
    // The typed 10 is the next number to hand out, so the generator must stand at 9: its next step
    // by 1 then yields 10.
    EXPECT_EQ(Value(atual).toInt(), 9);

    // Opened again it shows 10; meanwhile another workstation takes 10 and 11.
    QPointer<TFParametrosEmpresa> segundo = Abrir();
    ASSERT_TRUE(segundo);
    EXPECT_EQ(segundo->ed_habite_prox_numero->text(), QStringLiteral("10"));
    const IDBConnectionPtr outra = OutraConexao();
    // Firebird generators work outside transactions, so these steps count at once, without a
    // commit on the second connection.
    EXPECT_EQ(QueryScalar(outra, QStringLiteral("select gen_id(tb_habite_pk, 1) from rdb$database")).toInt(), 10);
    EXPECT_EQ(QueryScalar(outra, QStringLiteral("select gen_id(tb_habite_pk, 1) from rdb$database")).toInt(), 11);
    // Only the slogan changes, while the form still shows the outdated 10. Writing that back would
    // reset the generator to 9 and hand out 10 and 11 a second time, so it must stay at 11.
    segundo->ed_slogan->setText(QStringLiteral("OUTRO SLOGAN"));
    EXPECT_EQ(Salvar(*segundo), QStringList());
    EXPECT_EQ(Value(atual).toInt(), 11);
    EXPECT_EQ(Value(QStringLiteral("select slogan_prefeito from tb_parametros")).toString(), QStringLiteral("OUTRO SLOGAN"));
}

TEST_F(ParametrosEmpresaFormTest, AnUnchangedCertificateNumberKeepsWhatCertificatesTookMeanwhile)
{
    // Unlike the occupancy permit, this number is kept in a column of the parameters row, the same
    // row the form saves.
    Executar(Connection(), QStringLiteral("update tb_parametros set certidao_prox_numero = 100"));
    const QString proximo = QStringLiteral("select certidao_prox_numero from tb_parametros");
    TFParametrosEmpresa *form = Abrir();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ed_certidao_prox_numero->text(), QStringLiteral("100"));
    // Another workstation issues certificate 100.
    Executar(OutraConexao(), QStringLiteral("update tb_parametros set certidao_prox_numero = certidao_prox_numero + 1"));
    // The form still shows 100 although the row now holds 101. Saving the untouched field as
    // displayed would put 100 back and let that number be issued twice.
    form->ed_slogan->setText(QStringLiteral("SEM MUDAR O NÚMERO"));
    EXPECT_EQ(Salvar(*form), QStringList());
    EXPECT_EQ(Value(proximo).toInt(), 101);

    // A number the user typed is written.
    form = Abrir();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ed_certidao_prox_numero->text(), QStringLiteral("101"));
    form->ed_certidao_prox_numero->setText(QStringLiteral("150"));
    EXPECT_EQ(Salvar(*form), QStringList());
    EXPECT_EQ(Value(proximo).toInt(), 150);
}

TEST_F(ParametrosEmpresaFormTest, ImagesAreWrittenWithTheirDigestAndAClearedLogoEmptiesItsColumns)
{
    QTemporaryDir pasta;
    const QByteArray logo = ParametrosJpeg(QColor(30, 90, 160));
    const QString valido = ParametrosArquivo(pasta, QStringLiteral("brasao.jpg"), logo);
    // The extension passes the dialog's filter but the content is plain text, so the refusal has
    // to come from reading the data.
    const QString falso = ParametrosArquivo(pasta, QStringLiteral("falso.jpg"), QByteArrayLiteral("isto nao e uma imagem"));

    TFParametrosEmpresa *form = Abrir();
    ASSERT_TRUE(form);
    Ui.Clear();
    Ui.AnswerFile(valido);
    form->SpeedButton1->click();
    ASSERT_TRUE(form->ed_logomarca1->TemImagem());
    // Exactly one dialog is expected before its arguments are read; the size is asserted because
    // indexing an empty list would be undefined.
    const auto dialogos = Ui.Shown(TScriptedUserInteraction::TKind::OpenFile);
    ASSERT_EQ(dialogos.size(), 1u);
    EXPECT_TRUE(dialogos[0].Arguments.join(QLatin1Char(' ')).contains(QStringLiteral("*.jpg *.jpeg")));
    // A .jpg that is no JPEG image says so and keeps the image.
    Ui.AnswerFile(falso);
    form->SpeedButton1->click();
    ASSERT_EQ(Ui.Messages().size(), 1);
    // Only the fixed beginning is compared; the error description that follows is left open.
    EXPECT_TRUE(Ui.Messages().at(0).startsWith(TFParametrosEmpresa::MsgImagemInvalida + QStringLiteral("\nDescrição do Erro: ")));
    // The control must still hold the file's exact bytes. Re-encoding the picture would change
    // them and the digest with them.
    EXPECT_EQ(form->ed_logomarca1->Bytes(), logo);
    // The signature gets the same file as the logo, so one digest serves for both columns below.
    Ui.AnswerFile(valido);
    form->btnAlterarAssinaturaNF->click();
    Pagina(*form, 7, QStringLiteral("parametros-empresa-logomarca-carregada.png"));
    EXPECT_EQ(Salvar(*form), QStringList());
    // toHex gives lowercase letters, so the stored digest must be lowercase hexadecimal as well to
    // match.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(logo, QCryptographicHash::Md5).toHex());
    EXPECT_EQ(Value(QStringLiteral("select logomarca1_hash from tb_parametros")).toString(), md5);
    EXPECT_EQ(Value(QStringLiteral("select assinatura_nota_img_hash from tb_parametros")).toString(), md5);
    EXPECT_TRUE(Value(QStringLiteral("select logomarca2_hash from tb_parametros")).isNull());

    // Opened again the logo is there; cleared and saved, its columns are empty.
    form = Abrir();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ed_logomarca1->Bytes(), logo);
    // This button clears the first logo only; the signature loaded earlier must survive the save,
    // as the last check shows.
    form->SpeedButton3->click();
    EXPECT_EQ(Salvar(*form), QStringList());
    EXPECT_TRUE(Value(QStringLiteral("select logomarca1_hash from tb_parametros")).isNull());
    // coalesce turns a null column into 0, so the check accepts either a null or an empty picture.
    EXPECT_EQ(Value(QStringLiteral("select coalesce(octet_length(logomarca1), 0) from tb_parametros")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select assinatura_nota_img_hash from tb_parametros")).toString(), md5);
}

TEST_F(ParametrosEmpresaFormTest, EveryPageRenders)
{
    TFParametrosEmpresa *form = Abrir();
    ASSERT_TRUE(form);
    // Asserted because the loop below pairs eight page indexes with eight names.
    ASSERT_EQ(form->PageControlCadastro->count(), 8);
    const QStringList nomes = {"cadastro", "nota-fiscal", "alvara", "itbi", "habite-se", "certidao", "assinaturas", "logomarcas"};
    // File names count from one: page 0 is saved as parametros-empresa-1-cadastro.png and page 7
    // as parametros-empresa-8-logomarcas.png.
    for (int i = 0; i < 8; ++i)
        Pagina(*form, i, QStringLiteral("parametros-empresa-%1-%2.png").arg(i + 1).arg(nomes[i]));
    // The labels show descriptions, not codes, so these checks prove that the codes in the
    // fixture's row were looked up on loading.
    EXPECT_TRUE(form->lb_logradouro->text().contains(QStringLiteral("CHILE")));
    EXPECT_EQ(form->lb_bairro->text(), QStringLiteral("CENTRO"));
    EXPECT_EQ(form->lb_modelo_certidao_negativa->text(), QStringLiteral("MODELO PADRÃO"));
}
