// Clearance certificates on copies of the shared fixture with the shell's real access control:
// the issue (numbers, debt rule, model text, refusals), two connections issuing at once, the
// printed certificate read back from its PDF, the issue dialog and the list opened from its menu
// item, each rendered to PNG for looking at.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.ReportPreview.h"
#include "UDMDocumentos.h"
#include "UEmissaoCertidaoNegativa.h"
#include "UFCadCertidaoNegativa.h"
#include "UFCertidoesNegativas.h"
#include "UMensagemUsuario.h"
#include "UUsuarioLogado.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace Tarvik;

namespace {

// Runs a command-line tool to its end and returns what it wrote to standard output, read as UTF-8.
// A tool that can't be started or takes too long gives an empty string, so the caller sees the
// trouble as expected text that isn't found.
QString certidaoExecutar(const QString &AFerramenta, const QStringList &AArgumentos)
{
    QProcess processo;
    processo.start(AFerramenta, AArgumentos);
    // Two minutes in milliseconds. The call also returns false when the process never started, so
    // a tool absent from the machine ends here too.
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// A flat square to stand for a logo. The fill is needed because a QImage built from a size starts
// with undefined pixels.
QImage certidaoLogo(Qt::GlobalColor ACor)
{
    QImage imagem(60, 60, QImage::Format_RGB32);
    imagem.fill(ACor);
    return imagem;
}

// Fixture for the certificate tests. It adds to the shell fixture a logged-in user, the document
// module with two logos and an exception handler that gathers messages in Erros, then undoes these
// in TearDown so that nothing set here reaches the next test.
class CertidoesNegativasTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        // The base goes first, since the window, the user list and the connection used below are
        // inherited from it.
        TShellMenuTest::SetUp();
        Janela.resize(1280, 720);
        // Two separate notions of the user: this login is the one expected in the certificate's
        // usuario column, while the next line picks the user the access control judges.
        TUsuarioLogado::Definir(QStringLiteral("admin"));
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        // The images come through a callback, and the two colours differ so that the logos can be
        // told apart in the PNG.
        CriarDmDocumentos(Connection(), [] {
            TImagensDocumento imagens;
            imagens.Logomarca1 = certidaoLogo(Qt::darkBlue);
            imagens.Logomarca2 = certidaoLogo(Qt::darkGreen);
            return imagens;
        });
        // Errors that reach the application's handler, such as one raised in a button's click,
        // become entries in Erros for the test to check. The handler captures this, so it has to
        // be taken out before the fixture dies.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                // Rethrowing is the way to learn the type behind an exception_ptr. The library's
                // own exception is tried first to take its QString message directly; the standard
                // one is the fallback.
                std::rethrow_exception(AErro);
            } catch (const Tarvik::Exception &e) {
                Erros << e.Message();
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
    }
    void TearDown() override
    {
        // Printing leaves preview windows open. They go before the document module is released,
        // and a preview left over would also satisfy the search for one in a later dialog test.
        // The list is returned by value, so deleting a window doesn't disturb the loop.
        for (QWidget *janela : QApplication::topLevelWidgets())
            if (dynamic_cast<TReportPreview *>(janela))
                delete janela;
        // Puts back the handler that SetUp replaced, while the fixture captured by ours is still
        // whole.
        SetExceptionHandler(FHandlerAnterior);
        LiberarDmDocumentos();
        TUsuarioLogado::Definir(QString());
        TShellMenuTest::TearDown();
    }
    void RegistrarFormularios() override
    {
        RegisterTaxpayerForms();
        RegisterPermitsForms();
    }
    // Runs one statement on the test's connection. The assertion returns from this helper alone: a
    // failing statement marks the test as failed, but the test body goes on.
    void Sql(const QString &ATexto)
    {
        QSqlQuery sql(SqlConnection().Database());
        ASSERT_TRUE(sql.exec(ATexto)) << sql.lastError().text().toStdString();
    }
    // DAM 1 (launched, of taxpayer 2) alone on its document, due that many days from today; the
    // paid DAM 2 on another document.
    void DamLancadoVencendoEm(int ADias)
    {
        // The server does the date arithmetic, so the due date agrees with its own current_date:
        // -1 gives yesterday, 0 gives today.
        Sql(QStringLiteral("update tb_dam set id_tipo_dam = 1, id_documento = 555, data_vencimento = current_date + %1 "
                           "where id_dam = 1").arg(ADias));
        // The second DAM gets the same kind but another document, 556, so being paid it doesn't
        // settle the one on 555.
        Sql(QStringLiteral("update tb_dam set id_tipo_dam = 1, id_documento = 556 where id_dam = 2"));
    }
    // Reads one column of one certificate by its id, not by its printed number. A NULL stays a
    // null QVariant, which the tests on titulo and validade rely on.
    QVariant Certidao(int32_t AId, const QString &ACampo)
    {
        return Value(QStringLiteral("select %1 from tb_certidao_negativa where id_certidao = %2").arg(ACampo).arg(AId));
    }
    // The counter holds the number the next issue will take, so after numbers 1 and 2 it reads 3.
    int ProximoNumero() { return Value(QStringLiteral("select certidao_prox_numero from tb_parametros")).toInt(); }
    // Today by the database's clock, the base for comparing issue and validity dates. rdb$database
    // is Firebird's one-row system table.
    QDate HojeNoServidor() { return Value(QStringLiteral("select current_date from rdb$database")).toDate(); }
    // The prepared pages as a PDF in the test's folder, a PNG of the first page kept for looking
    // at, and the text of the PDF.
    QString TextoImpresso(const TPreparedReport &AImpresso, const QString &ANome)
    {
        const QString pdf = Pasta.filePath(ANome + QStringLiteral(".pdf"));
        AImpresso.WritePdf(pdf);
        // With -singlefile the tool adds just ".png" to the given name and no page number, which
        // is why the name is passed without an extension.
        certidaoExecutar(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"), pdf,
                          TestPicturePath(ANome)});
        // The final "-" sends the text to standard output, where certidaoExecutar picks it up.
        return certidaoExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }
    // Lists load in the background. This runs the event loop until the load ends, 15 seconds at
    // most, then once more for events still queued. Call it before reading rows or the current
    // record.
    static void Esperar(TFTarvikUIBaseLista &AForm)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
        QCoreApplication::processEvents();
    }

    // Messages caught by the handler from SetUp, in order of arrival. A test that expects none
    // checks that it is empty.
    QStringList Erros;
    // Holds the PDFs and is deleted with the fixture; the pictures go to TestPicturePath instead
    // and stay.
    QTemporaryDir Pasta;

private:
    TExceptionHandler FHandlerAnterior;
};

} // namespace

// Follows the counter through five issues: 1 and 2 for taxpayer 1, then 3 (due today), 4 (overdue)
// and 5 (settled) for taxpayer 2. The result changes between N and P while the numbering runs on
// without a gap.
TEST_F(CertidoesNegativasTest, IssuesInARowTakeConsecutiveNumbersAndTheOverdueDamDecides)
{
    const QDate hoje = HojeNoServidor();
    // The arguments are taxpayer and model; the result is the row's id, used below to look up the
    // columns.
    const int32_t primeira = TEmissaoCertidaoNegativa::Emitir(1, 1);
    const int32_t segunda = TEmissaoCertidaoNegativa::Emitir(1, 1);
    EXPECT_EQ(Certidao(primeira, QStringLiteral("numero_certidao")).toInt(), 1);
    EXPECT_EQ(Certidao(segunda, QStringLiteral("numero_certidao")).toInt(), 2);
    EXPECT_EQ(ProximoNumero(), 3);
    EXPECT_EQ(Certidao(primeira, QStringLiteral("resultado")).toString(), QStringLiteral("N"));
    // A negative certificate is valid for 90 days counted from the server's date.
    EXPECT_EQ(Certidao(primeira, QStringLiteral("validade")).toDate(), hoje.addDays(90));
    // New certificates are recorded with layout version 2, which prints the model's text. Version
    // 1 rows are covered in the printing test.
    EXPECT_EQ(Certidao(primeira, QStringLiteral("versao_relatorio")).toInt(), 2);
    EXPECT_EQ(Certidao(primeira, QStringLiteral("usuario")).toString(), TUsuarioLogado::Login());
    // Needed beside the comparison above: with an empty login, an empty column would match it and
    // prove nothing.
    EXPECT_FALSE(TUsuarioLogado::Login().isEmpty());
    EXPECT_TRUE(Certidao(primeira, QStringLiteral("titulo")).isNull()); // the default model keeps no title
    EXPECT_EQ(Certidao(primeira, QStringLiteral("legislacao")).toString(),
              QStringLiteral("A PREFEITURA MUNICIPAL DE SALVADOR certifica a regularidade de MARIA DA SILVA."));
    EXPECT_EQ(Certidao(primeira, QStringLiteral("data_hora_emissao")).toDateTime().date(), hoje);
    // Sixteen lower-case hexadecimal digits, which the print-out and the list show as four groups
    // of four.
    const QRegularExpression hexadecimal(QStringLiteral("^[0-9a-f]{16}$"));
    for (int32_t id : {primeira, segunda})
        EXPECT_TRUE(hexadecimal.match(Certidao(id, QStringLiteral("codigo_autenticidade")).toString()).hasMatch());

    // Taxpayer 2: a launched DAM due today is no debt; due yesterday and unpaid it is.
    DamLancadoVencendoEm(0);
    const int32_t emDia = TEmissaoCertidaoNegativa::Emitir(2, 1);
    EXPECT_EQ(Certidao(emDia, QStringLiteral("resultado")).toString(), QStringLiteral("N"));
    DamLancadoVencendoEm(-1);
    const int32_t positiva = TEmissaoCertidaoNegativa::Emitir(2, 1);
    EXPECT_EQ(Certidao(positiva, QStringLiteral("resultado")).toString(), QStringLiteral("P"));
    // A positive result certifies nothing, so it gets no validity date.
    EXPECT_TRUE(Certidao(positiva, QStringLiteral("validade")).isNull());
    EXPECT_EQ(Certidao(positiva, QStringLiteral("numero_certidao")).toInt(), 4); // a positive one consumes a number
    EXPECT_EQ(ProximoNumero(), 5);
    // A paid DAM of the same kind and document settles the overdue one.
    Sql(QStringLiteral("update tb_dam set id_documento = 555 where id_dam = 2"));
    // The first DAM is still overdue here. What changes the result back to N is the paid DAM now
    // sharing its kind and its document 555.
    EXPECT_EQ(Certidao(TEmissaoCertidaoNegativa::Emitir(2, 1), QStringLiteral("resultado")).toString(), QStringLiteral("N"));

    // Printing the positive one shows the refusal and prepares nothing.
    Ui.Clear();
    TFuncoesCertidaoNegativa::ImprimirCertidaoNegativa(positiva);
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Não é possível imprimir certidão positiva de débitos.")});
}

// Each case must stop before anything is written, because a refusal after the counter moved would
// leave a hole in the numbering.
TEST_F(CertidoesNegativasTest, EmptyOrUnknownCodesAreRefusedBeforeANumberIsTaken)
{
    // In each row one code is good and the other is 0 or unknown, so just one reason for refusal
    // applies. An unknown code gets the same message as an empty one.
    const struct {
        int32_t Contribuinte, Modelo;
        const char *Mensagem;
    } casos[] = {{0, 1, "Informe o contribuinte!"},
                 {99, 1, "Informe o contribuinte!"},
                 {1, 0, "Modelo de Certidão Negativa não encontrado!"},
                 {1, 99, "Modelo de Certidão Negativa não encontrado!"}};
    for (const auto &caso : casos) {
        try {
            TEmissaoCertidaoNegativa::Emitir(caso.Contribuinte, caso.Modelo);
            // Without this line an issue that went through would end the case with no check made.
            ADD_FAILURE() << "no refusal for " << caso.Contribuinte << "/" << caso.Modelo;
        } catch (const ERecusa &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(caso.Mensagem));
        }
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from tb_certidao_negativa")).toInt(), 0);
    EXPECT_EQ(ProximoNumero(), 1);
}

TEST_F(CertidoesNegativasTest, ModelPlaceholdersAreReplacedInAnyCaseAndOtherModelsKeepTheirTitle)
{
    // The replacement works on a taxpayer filled in by hand with kind, document and name, without
    // a row in the database.
    TContribuinte empresa;
    empresa.Tipo = QStringLiteral("J");
    empresa.CpfCnpj = QStringLiteral("11222333000181");
    empresa.Nome = QStringLiteral("PADARIA BOM PÃO LTDA");
    // Kind J gives the label CNPJ and the 14 digits become 11.222.333/0001-81. The name is
    // replaced at both places where it occurs, and an unknown placeholder such as {OUTRO} stays as
    // typed.
    EXPECT_EQ(TEmissaoCertidaoNegativa::TextoDoModelo(
                  QStringLiteral("{Empresa_Nome}: {contribuinte_nome} ({CONTRIBUINTE_CPF_CNPJ_SIGLA} {contribuinte_cpf_cnpj}), "
                                 "{OUTRO} e {contribuinte_nome}."),
                  QStringLiteral("PREFEITURA"), empresa),
              QStringLiteral("PREFEITURA: PADARIA BOM PÃO LTDA (CNPJ 11.222.333/0001-81), {OUTRO} e PADARIA BOM PÃO LTDA."));

    Sql(QStringLiteral("insert into tb_modelo_certidao_negativa (id, titulo, legislacao) values (2, "
                       "'CERTIDÃO DE REGULARIDADE FISCAL', 'Certifico que {contribuinte_nome}, {CONTRIBUINTE_CPF_CNPJ_SIGLA} "
                       "{Contribuinte_Cpf_Cnpj}, nada deve.')"));
    // Model 2 has a title of its own, which is copied to the certificate; model 1 leaves the
    // column NULL. Taxpayer 1 is a person, so the same label placeholder now gives CPF.
    const int32_t id = TEmissaoCertidaoNegativa::Emitir(1, 2);
    EXPECT_EQ(Certidao(id, QStringLiteral("titulo")).toString(), QStringLiteral("CERTIDÃO DE REGULARIDADE FISCAL"));
    EXPECT_EQ(Certidao(id, QStringLiteral("legislacao")).toString(),
              QStringLiteral("Certifico que MARIA DA SILVA, CPF 529.982.247-25, nada deve."));
}

// Two issues that overlap must still take different numbers and move the counter by exactly two.
TEST_F(CertidoesNegativasTest, TwoConnectionsIssuingTogetherGetDifferentNumbers)
{
    // A starting gate: each thread adds one and spins until both have arrived, so the two issues
    // begin as close together as possible instead of one after the other.
    std::atomic<int> prontos{0};
    // Each thread writes just the slot of its own index, and the test reads them after both
    // threads have ended, so no lock is needed.
    int32_t ids[2] = {0, 0};
    QString falhas[2];
    std::vector<QThread *> threads;
    // The index is captured by value because the loop variable changes, and is gone, before the
    // threads run. The rest is shared by reference and outlives them.
    for (int i = 0; i < 2; ++i)
        threads.push_back(QThread::create([&, i] {
            try {
                ++prontos;
                while (prontos < 2)
                    QThread::yieldCurrentThread();
                ids[i] = TEmissaoCertidaoNegativa::Emitir(1 + i, 1);
            } catch (const std::exception &e) {
                // An exception that left the thread's function would end the whole program, so its
                // text is kept for the check after the join.
                falhas[i] = QString::fromUtf8(e.what());
            }
        }));
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        // The wait must come before the delete, as a QThread can't be destroyed while it runs. It
        // also makes the results visible to this thread.
        thread->wait();
        delete thread;
    }
    // Stops here on a failure, since an id left at 0 would make the lookups below meaningless.
    ASSERT_TRUE(falhas[0].isEmpty() && falhas[1].isEmpty()) << falhas[0].toStdString() << falhas[1].toStdString();
    // Which thread wins isn't fixed, so a set is compared. Had both got the same number, it would
    // hold one element and differ from {1, 2}.
    const std::set<int> numeros = {Certidao(ids[0], QStringLiteral("numero_certidao")).toInt(),
                                   Certidao(ids[1], QStringLiteral("numero_certidao")).toInt()};
    EXPECT_EQ(numeros, (std::set<int>{1, 2}));
    EXPECT_EQ(ProximoNumero(), 3);
}

TEST_F(CertidoesNegativasTest, TheCertificatePrintsItsTextValidityAndGroupedCode)
{
    Sql(QStringLiteral("update tb_modelo_certidao_negativa set legislacao = 'Certificamos que {contribuinte_nome} nada deve à "
                       "{EMPRESA_NOME}.' where id = 1"));
    Sql(QStringLiteral("update tb_parametros set assinatura_certidao1 = 'JOÃO PEREIRA', assinatura_certidao2 = 'Secretário de Finanças'"));
    // A number of four digits makes the thousands separator show: 1234 prints as 1.234.
    Sql(QStringLiteral("update tb_parametros set certidao_prox_numero = 1234"));
    const int32_t id = TEmissaoCertidaoNegativa::Emitir(1, 1);
    // Code, time and validity are settled at the issue, so the expected texts are built from the
    // stored row.
    const QString codigo = Certidao(id, QStringLiteral("codigo_autenticidade")).toString();
    const QDateTime emissao = Certidao(id, QStringLiteral("data_hora_emissao")).toDateTime();
    const QDate validade = Certidao(id, QStringLiteral("validade")).toDate();

    const auto impresso = dmDocumentos().PrepararCertidaoNegativa(id);
    ASSERT_EQ(impresso->PageCount(), 1);
    const QString texto = TextoImpresso(*impresso, QStringLiteral("certidao-negativa"));
    // The -layout option pads columns with blanks and breaks long lines. Runs of white space
    // become one blank so that a sentence can be found whole; the raw text is kept for the failure
    // message.
    QString corrido = texto;
    corrido.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    for (const QString &esperado :
         {QStringLiteral("CERTIDÃO NEGATIVA DE DÉBITOS"), QStringLiteral("Contribuinte: MARIA DA SILVA"),
          QStringLiteral("CPF: 529.982.247-25"), QStringLiteral("Certidão nº: 1.234/%1").arg(emissao.date().year()),
          QStringLiteral("Expedição: %1 às %2").arg(emissao.toString(QStringLiteral("dd/MM/yyyy")), emissao.toString(QStringLiteral("HH:mm:ss"))),
          QStringLiteral("Validade: %1 - 90(noventa) dias, contados da data de sua expedição.").arg(validade.toString(QStringLiteral("dd/MM/yyyy"))),
          QStringLiteral("Certificamos que MARIA DA SILVA nada deve à PREFEITURA MUNICIPAL DE SALVADOR."),
          QStringLiteral("JOÃO PEREIRA"), QStringLiteral("Secretário de Finanças"),
          QStringLiteral("Código de Autenticidade: %1-%2-%3-%4").arg(codigo.mid(0, 4), codigo.mid(4, 4), codigo.mid(8, 4), codigo.mid(12, 4))})
        EXPECT_TRUE(corrido.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    // These words belong to the fixed paragraph of version 1, which a version 2 certificate must
    // not carry.
    EXPECT_FALSE(corrido.contains(QStringLiteral("REGULARIDADE para com")));

    // A certificate recorded before text models: the fixed paragraph, then its text.
    Sql(QStringLiteral("insert into tb_certidao_negativa (id_certidao, numero_certidao, validade, resultado, legislacao, "
                       "codigo_autenticidade, data_hora_emissao, usuario, versao_relatorio, id_contribuinte) values (900, 7, "
                       "date '2020-03-30', 'N', 'Lei 1/2000.', '0123456789abcdef', timestamp '2020-01-01 10:00:00', 'admin', 1, 2)"));
    // The row is written by SQL because Emitir records version 2. Its number prints as 7/2020: the
    // year comes from the issue date, not from today.
    QString antigo = TextoImpresso(*dmDocumentos().PrepararCertidaoNegativa(900), QStringLiteral("certidao-versao-1"));
    antigo.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    for (const char *esperado :
         {"A PREFEITURA MUNICIPAL DE SALVADOR, no uso de suas atribuições legais", "foi verificado que o contribuinte PADARIA BOM PÃO "
          "LTDA, inscrito no CNPJ sob o Nº 11.222.333/0001-81, encontra-se em REGULARIDADE para com os tributos municipais.",
          "Lei 1/2000.", "Certidão nº: 7/2020", "Código de Autenticidade: 0123-4567-89ab-cdef", "SALVADOR (BA), 01 de janeiro de 2020."})
        EXPECT_TRUE(antigo.contains(QString::fromUtf8(esperado))) << esperado << "\n" << antigo.toStdString();
    try {
        dmDocumentos().PrepararCertidaoNegativa(901);
        ADD_FAILURE() << "no refusal";
    } catch (const EBusinessException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Certidão não encontrada!"));
    }
}

TEST_F(CertidoesNegativasTest, TheDialogIssuesForTheTypedTaxpayerAndPrints)
{
    TFCadCertidaoNegativa dialogo(&Janela);
    // Shown without exec, so control stays with the test and it can click and type itself.
    dialogo.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Emitir Nova Certidão Negativa de Débitos"));
    // The dialog opens with model 1 already chosen; the taxpayer is what remains to be filled in.
    EXPECT_EQ(dialogo.ed_modelo_certidao->text(), QStringLiteral("1"));
    EXPECT_EQ(dialogo.lb_modelo_certidao->text(), QStringLiteral("MODELO PADRÃO"));

    dialogo.bt_emitir->click();
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Informe o contribuinte!")});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from tb_certidao_negativa")).toInt(), 0);

    // Setting the text is enough to look the taxpayer up. Going from 2 to 1 afterwards shows that
    // the labels follow a change of code.
    dialogo.ed_contribuinte->setText(QStringLiteral("2"));
    EXPECT_EQ(dialogo.lb_contribuinte->text(), QStringLiteral("PADARIA BOM PÃO LTDA"));
    EXPECT_EQ(dialogo.lb_cpf_cnpj_contribuinte->text(), QStringLiteral("11.222.333/0001-81"));
    dialogo.ed_contribuinte->setText(QStringLiteral("1"));
    EXPECT_EQ(dialogo.lb_cpf_cnpj_contribuinte->text(), QStringLiteral("529.982.247-25"));
    dialogo.grab().save(TestPicturePath(QStringLiteral("dialogo-certidao-negativa.png")));

    // Declining the question records nothing; Enter in the code asks again and issues.
    Ui.Clear();
    // The answer has to be in place before the click, because the question is asked and answered
    // within it.
    Ui.AnswerQuestion(false);
    dialogo.bt_emitir->click();
    const auto perguntas = Ui.Shown(TScriptedUserInteraction::TKind::Question);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].Title, QStringLiteral("Confirmação"));
    EXPECT_EQ(perguntas[0].Text, QStringLiteral("Emitir Certidão para o contribuinte abaixo?\rMARIA DA SILVA"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from tb_certidao_negativa")).toInt(), 0);
    Ui.AnswerQuestion(true);
    QTest::keyClick(dialogo.ed_contribuinte, Qt::Key_Return);
    ASSERT_GT(dialogo.IdCertidaoEmitida(), 0);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(Certidao(dialogo.IdCertidaoEmitida(), QStringLiteral("id_contribuinte")).toInt(), 1);
    // The preview is a window of its own and not handed back by the dialog, so it is searched for
    // among the top-level windows. TearDown deletes it.
    bool previa = false;
    for (QWidget *janela : QApplication::topLevelWidgets())
        previa = previa || dynamic_cast<TReportPreview *>(janela);
    EXPECT_TRUE(previa);
}

TEST_F(CertidoesNegativasTest, TheListOpensFromItsMenuItemAndPrintsOnlyNegativeOnes)
{
    TMenuPrincipal menu;
    ASSERT_TRUE(menu.Disponivel(QStringLiteral("MenuCertidaoNegativa")));
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    const int32_t negativa = TEmissaoCertidaoNegativa::Emitir(1, 1);
    DamLancadoVencendoEm(-1);
    const int32_t positiva = TEmissaoCertidaoNegativa::Emitir(2, 1);
    // Moves the negative one back a day. Issued moments apart, the two could otherwise be too
    // close for the order by date to be certain.
    Sql(QStringLiteral("update tb_certidao_negativa set data_hora_emissao = data_hora_emissao - 1 where id_certidao = %1").arg(negativa));

    TFCertidoesNegativas *form = AbrirPeloMenu<TFCertidoesNegativas>(menu, QStringLiteral("MenuCertidaoNegativa"));
    ASSERT_TRUE(form);
    Esperar(*form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Certidões Negativas de Débitos Tributários"));
    ASSERT_EQ(form->grid()->Model()->rowCount(), 2);
    // The newest first: the positive one.
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_CERTIDAO")).toInt(), positiva);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("RESULTADO_DESCRICAO")).toString(), QStringLiteral("POSITIVA"));
    EXPECT_TRUE(form->ValorAtual(QStringLiteral("VALIDADE")).isNull());
    EXPECT_EQ(form->ValorAtual(QStringLiteral("CONTRIBUINTE_CPF_CNPJ")).toString(), QStringLiteral("11.222.333/0001-81"));
    const QString codigo = form->ValorAtual(QStringLiteral("CODIGO_AUTENTICIDADE")).toString();
    EXPECT_EQ(form->ValorAtual(QStringLiteral("CODIGO_AUTENTICIDADE_DESCRICAO")).toString(),
              QStringLiteral("%1-%2-%3-%4").arg(codigo.mid(0, 4), codigo.mid(4, 4), codigo.mid(8, 4), codigo.mid(12, 4)));
    EXPECT_TRUE(form->bt_nova_certidao->isEnabled());
    EXPECT_FALSE(form->bt_imprimir_certidao->isEnabled());

    // A double click on the positive row prints nothing; Enter gets the refusal.
    Ui.Clear();
    QTableView *tabela = form->grid()->Table();
    // The cell's rectangle is in viewport coordinates, which is why the double click goes to the
    // viewport and not to the table.
    const QRect celula = tabela->visualRect(tabela->model()->index(0, 1));
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, celula.center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Ui.Messages().isEmpty()) << Ui.Messages().join(QLatin1Char('|')).toStdString();
    tabela->setFocus();
    QTest::keyClick(tabela, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Não é possível imprimir certidão positiva de débitos.")});

    form->grid()->Locate(QStringLiteral("ID_CERTIDAO"), negativa);
    // Moving to a row may take effect later, so the test waits until the current record is the
    // negative one before it looks at the button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ValorAtual(QStringLiteral("ID_CERTIDAO")).toInt() == negativa; }, 10000));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("CONTRIBUINTE_CPF_CNPJ")).toString(), QStringLiteral("529.982.247-25"));
    EXPECT_TRUE(form->bt_imprimir_certidao->isEnabled());
    form->grab().save(TestPicturePath(QStringLiteral("lista-certidoes-negativas.png")));
    Ui.Clear();
    form->bt_imprimir_certidao->click();
    EXPECT_TRUE(Ui.Messages().isEmpty());
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();

    // Without the print key the access control refuses.
    Usuarios()->SetUsuarioLogado(QStringLiteral("caixa"));
    // The button is still enabled from the selected row, so the refusal comes at the click. It
    // arrives as an exception through the handler, and as Erros was empty just above, the single
    // entry is from this click.
    form->bt_imprimir_certidao->click();
    ASSERT_EQ(Erros.size(), 1);
    EXPECT_TRUE(Erros[0].contains(QStringLiteral("LAN_CERT_EMI"))) << Erros[0].toStdString();
}
