// The property and IPTU prints through their launchers on a copy of the shared fixture: the
// bulletin and the exemption request, the carnet and the DAM layouts of a batch emitted by the
// emission run. Each print is written to PDF, read back with pdftotext, its bar codes decoded
// with zbarimg, and kept as PNG for looking at.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDesktopDatabase.h"
#include "TestPictures.h"
#include "RetornoFebrabanExemplo.h"
#include "TestDatabaseCache.h"
#include "TestHelpers.h"

#include "Entidades.Klv.h"

#include "DataService.Dam.h"
#include "DataService.Interfaces.Imovel.h"
#include "UDMDocumentos.h"
#include "UEmissorIPTU.h"
#include "UFArquivoRetorno.h"
#include "UFDAMsIPTU.h"
#include "UFIPTU_Carne_Linhas_1_e_2.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UFuncoesImovel.h"
#include "UFuncoesCodigoBarra.h"
#include "UUsuarioLogado.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Prepared.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Tarvik;

namespace {
class TImpImovelControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// Runs a command line tool to its end and gives back what it wrote to standard output. A tool that
// cannot start, or that runs past 120 seconds, gives an empty string instead of an exception; the
// exit code and the error output are not looked at, so a failed tool shows up as missing text or
// missing bar codes.
QString ImpImovelExecutar(const QString &AFerramenta, const QStringList &AArgumentos)
{
    QProcess processo;
    processo.start(AFerramenta, AArgumentos);
    if (!processo.waitForFinished(120000))
        return QString();
    // Read as UTF-8, so that accented words compare equal to the expected literals, which are also
    // UTF-8.
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// What one print made: its pages as text, per page, and the bar codes read off them.
struct TImpImovelImpresso {
    // Stays 0 when the launcher showed no preview; the tests use that to tell "nothing printed"
    // from a print.
    int Paginas = 0;
    QStringList TextoPaginas; // whitespace folded
    // Keeps the line breaks and column gaps that TextoPaginas loses, for checks that need one row
    // of a report, such as the single quota's row in the payment-off roll.
    QString Texto;            // the whole, as pdftotext -layout gives it
    // In page order, as the scanned pictures are taken by name. A test that compares several codes
    // with the database sorts both lists first.
    QStringList CodigosBarras;
};

// Fixture for the print tests. SetUp puts test versions of the process-wide services in place
// (container entries, connection provider, logged user, preview hook) and TearDown undoes the ones
// that would reach into the next test. Imprimir turns a launcher call into text and bar codes,
// LoteEmitido makes the data to print, and ResponderDialogo answers the dialog that the carnet
// opens on its way.
class ImpressoesImovel : public KlvFixtureTest {
protected:
    // The tests change this permission list while they run: cleared, it makes a launcher refuse;
    // with a further key, it opens the payment-off roll or the second copy of a DAM.
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        // The base set-up comes first because Connection(), used further down, belongs to the base
        // fixture; for the same reason its TearDown is called last.
        KlvFixtureTest::SetUp();
        // A static local is initialised once per process, so the entities are registered and the
        // mapping is built for the first test alone, while the registrations below are repeated
        // for each one.
        static const bool mapeado = [] {
            RegisterKlvEntities();
            DesktopMapping();
            return true;
        }();
        (void)mapeado;
        RegisterPropertyClasses();
        RegisterCollectionClasses();
        RegisterDataAccessClasses();
        RegisterThreadConnections();
        GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TImpImovelControlador>(); },
                                                                  TLifetime::Singleton);
        // The connection is resolved from the container at the moment it is asked for, not
        // captured here, so TFuncoes follows whatever is registered at that time. TearDown sets
        // the provider back to null.
        TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        // These three keys cover the bulletin, the exemption request and the carnet with its DAM
        // layouts. A test that needs another one adds it to Acesso->Permissoes itself.
        Acesso = TTestAccessControl::Registrar({QStringLiteral("LAN_IMO_BCI"), QStringLiteral("LAN_IMO_ISE"),
                                 QStringLiteral("LAN_IPTU_LANC_IMP_CARN")});
        // A plain 60 by 60 blue square serves as the first logo, so the prints do not depend on a
        // picture file. LiberarDmDocumentos in TearDown is the counterpart of this call.
        CriarDmDocumentos(Connection(), [] {
            TImagensDocumento imagens;
            imagens.Logomarca1 = QImage(60, 60, QImage::Format_RGB32);
            imagens.Logomarca1.fill(Qt::darkBlue);
            return imagens;
        });
        // The logged user is static state shared by the whole process and some tests change it, so
        // the earlier login is kept here and put back in TearDown.
        FUsuarioAnterior = TUsuarioLogado::Login();
        TUsuarioLogado::Definir(QStringLiteral("admin"));
        // The hook receives the preview in place of a window on the screen and takes ownership of
        // it. The length of FPreviews therefore tells whether a launcher showed something, and the
        // last element is the newest print.
        FHookAnterior = TReportPreview::SetShowHook([this](TReportPreview *APreview) { FPreviews.emplace_back(APreview); });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to be replaced before the fixture goes away; a
        // later preview would otherwise be pushed into a destroyed vector.
        TReportPreview::SetShowHook(FHookAnterior);
        FPreviews.clear();
        TUsuarioLogado::Definir(FUsuarioAnterior);
        LiberarDmDocumentos();
        TFuncoes::SetConnectionProvider(nullptr);
        // The object is held by a shared pointer, so any other holder also sees the emptied list
        // and no permission granted here carries over.
        Acesso->Permissoes.clear();
        KlvFixtureTest::TearDown();
    }
    void Executar(const QString &ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), ASql); }

    // Runs a launcher; what its preview shows, written to PDF, read back and rasterised (empty
    // when it showed nothing).
    TImpImovelImpresso Imprimir(const std::function<void()> &ALancador, const QString &ANome)
    {
        TImpImovelImpresso impresso;
        // Previews pile up over a test, so the count before the call is what shows whether this
        // launcher added one. If it added several, the last is the one read.
        const size_t antes = FPreviews.size();
        ALancador();
        if (FPreviews.size() == antes)
            return impresso;
        const QString pdf = FDir.filePath(ANome + QStringLiteral(".pdf"));
        // The page count is taken from the report and not from the extracted text, because a page
        // without any text would give no entry in TextoPaginas.
        FPreviews.back()->Report().WritePdf(pdf);
        impresso.Paginas = FPreviews.back()->Report().PageCount();
        // The "-" sends the text to standard output, where ImpImovelExecutar collects it; -layout
        // keeps the words of one printed row on one line.
        impresso.Texto = ImpImovelExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // pdftotext ends a page with a form feed, so the split gives one piece per page and drops
        // the empty piece after the last. Runs of blanks and line breaks become one space, which
        // lets a test look for a phrase such as "Parcela: 602,50 Multa: 7,00" whatever the gaps
        // between the columns.
        for (QString pagina : impresso.Texto.split(QLatin1Char('\f'), Qt::SkipEmptyParts))
            impresso.TextoPaginas << pagina.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
        // The first page kept for looking at; every page scanned for bar codes.
        ImpImovelExecutar(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), pdf, TestPicturePath(ANome)});
        // The scans are found again by this prefix, so ANome must be unique within a test:
        // pictures left by a longer print of the same name would be read as pages of the new one.
        const QString prefixo = FDir.filePath(ANome + QStringLiteral("-scan"));
        // Scanned from uncompressed grey pictures: several times quicker to write than PNG.
        ImpImovelExecutar(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("200"), pdf, prefixo});
        QDir pasta(FDir.path());
        // Sorting by file name keeps the pages in order, as pdftoppm puts the page number at the
        // end of the name.
        for (const QString &imagem : pasta.entryList({ANome + QStringLiteral("-scan*.pgm")}, QDir::Files, QDir::Name)) {
            // -Sdisable turns off all the symbologies and -Si25.enable turns interleaved 2 of 5
            // back on, so other patterns on the page are not taken for codes. With --raw the
            // output is the bare digits, one code to a line, ready to compare with codigo_barras.
            const QString saida = ImpImovelExecutar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                                                QStringLiteral("-Sdisable"), QStringLiteral("-Si25.enable"),
                                                                                pasta.filePath(imagem)});
            for (const QString &codigo : saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                impresso.CodigosBarras << codigo.trimmed();
        }
        return impresso;
    }

    // An emitted IPTU batch of 2024 over a range, made by the batch creation and the emission run:
    // properties 1001 (1.1.10.5.0) and 1002 (1.2.4.18.0) in the range, each in three instalments and
    // a single quota. The launches are marked processed as the calculation run leaves them.
    int32_t LoteEmitido(int32_t ASetorInicial, int32_t ASetorFinal)
    {
        // A test may ask for two batches, but the settings belong to the database and the rule row
        // has the fixed id 1, which a second insert would repeat. The flag is a member, and gtest
        // builds a new fixture object for each test, so the next test sets them again.
        if (!FParametrosEmissao) {
            FParametrosEmissao = true;
            // The numbers 2 to 5 are the ones written as tcl_id, tcc_id, tip_id and tlp_id in the
            // launches below; the two places must be changed together.
            Executar(QStringLiteral("update tb_parametros set id_receita_tcl = 2, id_receita_tcc = 3, id_receita_tip = 4, id_receita_tlp = 5"));
            // Three due dates for the three instalments of the rule; the first one equals the due
            // date handed to IncluirNovoLote.
            Executar(QStringLiteral("update tb_parametros_imovel_iptu set data_vencimento_1a_parcela = date '2024-03-10', "
                                    "data_vencimento_2a_parcela = date '2024-04-10', data_vencimento_3a_parcela = date '2024-05-10'"));
            // Amounts from 80 to 100000 are split in three, so the 602.50 of these launches falls
            // well inside the rule.
            Executar(QStringLiteral("insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo) "
                                    "values (1, date '2024-01-01', 3, 80, 100000)"));
        }
        // The range runs from 1.setor.1.1.0 to 1.setor.99.99.0, so the sector alone decides what
        // comes in: (1, 1) takes 1.1.10.5.0, (2, 2) takes 1.2.4.18.0 and (1, 2) takes both.
        const int32_t lote = TFuncoesCalculoIPTU::IncluirNovoLote(QStringLiteral("LOTE 2024"), QDate(2024, 1, 1), QDate(2024, 3, 10),
                                                                  std::nullopt, std::nullopt, std::nullopt, 1, ASetorInicial, 1, 1, 0,
                                                                  1, ASetorFinal, 99, 99, 0);
        // Gives the launches of the batch the same figures, which must add up because the tests
        // look for them on paper: 36000 + 18000 = 54000 for the property, and 540 + 30 + 0 + 12.50
        // + 20 = 602.50 for the total, of which 62.50 are the charges beside the IPTU.
        Executar(QStringLiteral("update tb_iptu_lancamentos l set status = 'P', vvt_valor = 36000, vve_valor = 18000, "
                                "vvi_valor = 54000, iptu_valor_original = 540, iptu_valor = 540, tcl_valor = 30, tcc_valor = 0, "
                                "tip_valor = 12.5, tlp_valor = 20, iptu_valor_total = 602.5, isento_iptu = 'N', isento_tsu = 'N', "
                                "iptu_id = 1, tcl_id = 2, tcc_id = 3, tip_id = 4, tlp_id = 5, "
                                "qtd_parcelas = 3 "
                                "where id_lote = %1").arg(lote));
        TEmissorIPTU emissao(lote);
        // Set before the run starts, so that no message is missed. The two error kinds become test
        // failures with their own text, which says more than the error count checked at the end;
        // other messages are ignored.
        emissao.setNotifyProc([](TProcessadorTipoMensagem tipo, int32_t, const QString &mensagem, const TIptuLancamento *, int32_t) {
            if (tipo == TProcessadorTipoMensagem::pmErroLancamento || tipo == TProcessadorTipoMensagem::pmErroParametro)
                ADD_FAILURE() << mensagem.toStdString();
        });
        emissao.start();
        // The emission runs in its own thread. Without this wait the caller would look for DAMs
        // that are still being written.
        emissao.wait();
        // EXPECT and not ASSERT: the fatal form returns without a value and cannot be used in a
        // method that returns the batch number.
        EXPECT_EQ(emissao.ContadorErrosGeral(), 0);
        return lote;
    }
    // Finds a launch by the property's code, not by its id. The two differ: the property with code
    // 1002 has id 3, which is what the bulletin launcher and some of the updates in the tests use.
    int32_t Lancamento(int32_t ALote, int32_t ACodigoImovel)
    {
        return Value(QStringLiteral("select l.id_lancamento from tb_iptu_lancamentos l join tb_imovel i on (i.id = l.id_imovel) "
                                    "where l.id_lote = %1 and i.codigo = %2").arg(ALote).arg(ACodigoImovel)).toInt();
    }
    // The bar codes of the DAMs of a batch, by DAM code.
    QHash<int, QString> CodigosBarras(const QString &ACondicao)
    {
        // The caller's condition is joined to the query as text and may name any column of tb_dam.
        // A condition without a launch or batch takes in the DAMs of all the batches made so far.
        QHash<int, QString> codigos;
        IQueryPtr consulta = TFireDacQuery::New(Connection());
        consulta->SQL() << QStringLiteral("select id_dam, codigo_barras from tb_dam where id_tipo_dam = 3 and ") + ACondicao;
        consulta->Open();
        TDataSet &dados = consulta->getDataset();
        // All rows are fetched before RecordCount is read, so that the loop covers the whole
        // result.
        dados.FetchAll();
        for (int r = 0; r < dados.RecordCount(); ++r)
            codigos.insert(dados.Value(r, 0).toInt(), dados.Value(r, 1).toString());
        return codigos;
    }
    // Answers the carnet dialog when it opens: the lines typed, then "Imprimir" or "Cancelar".
    void ResponderDialogo(const QString &ALinha1, const QString &ALinha2, bool AImprimir)
    {
        // The launcher blocks inside the dialog, so the answer has to be queued before the
        // launcher is called; the timer fires once the dialog's event loop runs. The copies made
        // by [=] are needed because this method has returned by then. One call answers one dialog.
        QTimer::singleShot(0, [=] {
            for (QWidget *janela : QApplication::topLevelWidgets()) {
                // Hidden instances of the dialog are passed over, so that a closed one still in
                // memory does not get the answer.
                auto *dialogo = qobject_cast<TFIPTU_Carne_Linhas_1_e_2 *>(janela);
                if (!dialogo || !dialogo->isVisible())
                    continue;
                // Taken before anything is typed: these are the lines the dialog read from the
                // batch.
                FLinhasMostradas = {dialogo->ed_dam_linha1->text(), dialogo->ed_dam_linha2->text()};
                // A null string leaves the line as the dialog shows it, while an empty but not
                // null one would clear it.
                if (!ALinha1.isNull())
                    dialogo->ed_dam_linha1->setText(ALinha1);
                if (!ALinha2.isNull())
                    dialogo->ed_dam_linha2->setText(ALinha2);
                (AImprimir ? dialogo->btn_imprimir : dialogo->btn_cancelar)->click();
                // The click may close the dialog, so the walk over the windows ends here.
                return;
            }
        });
    }

    bool FParametrosEmissao = false;
    QStringList FLinhasMostradas;
    // Owned here until TearDown, so reports from earlier in a test stay alive and the length can
    // be used as a counter.
    std::vector<std::unique_ptr<TReportPreview>> FPreviews;
    TReportPreview::TShowHook FHookAnterior;
    QString FUsuarioAnterior;
    // Holds the PDFs and the scans and is removed with the fixture; the pictures meant for looking
    // at go to TestPicturePath instead.
    QTemporaryDir FDir;
};

} // namespace

// The apostrophe in the login is the point of this test: pasted into SQL text it would end the
// string literal early, so it must reach the page as plain data. The argument 3 is the id of the
// property with code 1002, hence "001002" in the expected texts.
TEST_F(ImpressoesImovel, TheBulletinPrintsTheVersionWithTheLoginAsTyped)
{
    TUsuarioLogado::Definir(QStringLiteral("o'neil"));
    const TImpImovelImpresso bci = Imprimir([] { TFuncoesImovel::ImprimirBCI(3); }, QStringLiteral("imovel-bci"));
    ASSERT_EQ(bci.Paginas, 1);
    const QString texto = bci.TextoPaginas.join(QLatin1Char(' '));
    for (const char *esperado : {"BOLETIM DE CADASTRO", "001002", "MARIA DA SILVA", "Usuário: o'neil", "AVENIDA OCEÂNICA"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();

    const TImpImovelImpresso requerimento =
        Imprimir([] { TFuncoesImovel::ImprimirRequerimentoIsencao(3); }, QStringLiteral("imovel-requerimento-isencao"));
    ASSERT_EQ(requerimento.Paginas, 1);
    EXPECT_TRUE(requerimento.TextoPaginas.join(QLatin1Char(' ')).contains(QStringLiteral("REQUERIMENTO DE ISENÇÃO DO IPTU/TSU")));
}

TEST_F(ImpressoesImovel, WithoutItsKeyAPrintRaisesAndShowsNothing)
{
    Acesso->Permissoes.clear();
    // Pairs a permission key with the launcher it guards. The message must name the key, which
    // shows that the refusal comes from the missing permission and not from some other business
    // rule.
    for (const auto &[chave, lancador] : std::vector<std::pair<QString, std::function<void()>>>{
             {QStringLiteral("LAN_IMO_BCI"), [] { TFuncoesImovel::ImprimirBCI(3); }},
             {QStringLiteral("LAN_IMO_ISE"), [] { TFuncoesImovel::ImprimirRequerimentoIsencao(3); }}}) {
        SCOPED_TRACE(chave.toStdString());
        try {
            lancador();
            // Reached when the launcher returns without throwing. An exception of another type is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "no permission error";
        } catch (const EBusinessException &e) {
            EXPECT_TRUE(e.Message().contains(chave)) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(FPreviews.empty());
}

TEST_F(ImpressoesImovel, TheCarnetOfOneLaunchHoldsItsDamsWithTheSingleQuotaLastAndTheTypedLines)
{
    // The batch holds both properties though one carnet is printed, so that a DAM of the other
    // launch would be noticed.
    const int32_t lote = LoteEmitido(1, 2);
    const int32_t lancamento = Lancamento(lote, 1001);
    // A batch whose lines were never set shows them empty; the typed ones are stored and printed.
    ResponderDialogo(QStringLiteral("iptu em dia"), QStringLiteral("Pague até o vencimento."), true);
    const TImpImovelImpresso carne =
        Imprimir([&] { TFuncoesImovel::ImprimirCarne(lote, lancamento); }, QStringLiteral("iptu-carne-lancamento"));
    EXPECT_EQ(FLinhasMostradas.value(0), QString());
    ASSERT_GT(carne.Paginas, 0);
    const QString texto = carne.TextoPaginas.join(QLatin1Char(' '));
    // The first line was typed in small letters and is expected in capitals, the second exactly as
    // typed. The 62,50 is the sum of the charges without the IPTU: 30 + 0 + 12,50 + 20.
    for (const char *esperado :
         {"NOTIFICAÇÃO DE LANÇAMENTO - IPTU/TSU 2024", "PREFEITURA MUNICIPAL DE SALVADOR", "CNPJ: 13.927.801/0001-49", "CIDADE DA BAHIA",
          "MARIA DA SILVA - 529.982.247-25", "36.000,00", "54.000,00", "540,00", "62,50", "602,50", "12,50", "VIA DO BANCO",
          "VIA DO CONTRIBUINTE", "IPTU EM DIA", "Pague até o vencimento.", "ÚNICA"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("001002"))) << "another launch's DAM";
    // Instalments 3, 2, 1, then the single quota: their typeable lines in print order.
    const QHash<int, QString> codigos = CodigosBarras(QStringLiteral("id_documento = %1").arg(lancamento));
    // Three instalments and the single quota, which has parcela_num 0.
    ASSERT_EQ(codigos.size(), 4);
    // Search position that moves forwards alone: a line is looked for from where the previous one
    // was found. A line that is missing or printed too early gives -1, which is below desde and
    // fails, and the max keeps the position for the next search.
    qsizetype desde = 0;
    for (int parcela : {3, 2, 1, 0}) {
        const QString linha = Value(QStringLiteral("select linha_digitavel from tb_dam where id_tipo_dam = 3 and id_documento = %1 "
                                                   "and parcela_num = %2").arg(lancamento).arg(parcela)).toString();
        // The page text has its blanks folded, so the stored line must be folded too before it is
        // looked for.
        const qsizetype onde = texto.indexOf(linha.simplified(), desde);
        EXPECT_GE(onde, desde) << "instalment " << parcela << " out of order: " << linha.toStdString();
        desde = std::max(desde, onde);
    }
    // Every bar code printed reads back as its DAM's.
    QStringList esperados = codigos.values();
    // The hash has no order, so both lists are sorted. Comparing whole lists also catches a code
    // printed twice or left out.
    QStringList lidos = carne.CodigosBarras;
    esperados.sort();
    lidos.sort();
    EXPECT_EQ(lidos, esperados);

    // A later print of the batch shows the stored lines in the dialog; "Cancelar" prints nothing
    // and keeps them.
    ResponderDialogo(QStringLiteral("OUTRA"), QStringLiteral("outra"), false);
    const TImpImovelImpresso cancelado =
        Imprimir([&] { TFuncoesImovel::ImprimirCarne(lote, lancamento); }, QStringLiteral("iptu-carne-cancelado"));
    EXPECT_EQ(cancelado.Paginas, 0);
    EXPECT_EQ(FLinhasMostradas, (QStringList{QStringLiteral("IPTU EM DIA"), QStringLiteral("Pague até o vencimento.")}));
    EXPECT_EQ(Value(QStringLiteral("select dam_linha1 from tb_iptu_lotes where id_lote = %1").arg(lote)).toString(),
              QStringLiteral("IPTU EM DIA"));
    // The DAM copies take the line from the batch, where the first print stored it; no dialog
    // answer is prepared for this launcher. The arguments after the batches choose single quotas
    // alone, a page break at each location, and the layout number.
    const TImpImovelImpresso dams =
        Imprimir([&] { TFuncoesImovel::ImprimirDAMsIPTU({lote}, true, false, 0); }, QStringLiteral("iptu-dams-linhas"));
    EXPECT_TRUE(dams.TextoPaginas.join(QLatin1Char(' ')).contains(QStringLiteral("IPTU EM DIA")));
}

TEST_F(ImpressoesImovel, TheCarnetFollowsTheGridOrderAndFilterThenLaunchAndInstalment)
{
    const int32_t lote = LoteEmitido(1, 2);
    // The owner of 1002 sorts first by name; by launch it comes second.
    Executar(QStringLiteral("update tb_imovel set proprietario_nome = 'ANA SOUZA' where id = 3"));
    const QString primeiro = QStringLiteral("Imóvel: 1002");
    const QString segundo = QStringLiteral("Imóvel: 1001");
    // Built and prepared directly instead of through ImprimirCarne, so the order can be passed in
    // and there is neither a dialog to answer nor a preview to collect. The 0 in place of a launch
    // takes the whole batch.
    const auto preparado = TFuncoesImovel::Preparar(
        TFuncoesImovel::LancamentoCarne(lote, 0, {}, {ROrderInfo(QStringLiteral("PROPRIETARIO_NOME"), odAscending)}));
    const QString pdf = FDir.filePath(QStringLiteral("carne-por-nome.pdf"));
    preparado->WritePdf(pdf);
    const QString texto = ImpImovelExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.contains(primeiro) && texto.contains(segundo)) << texto.toStdString();
    // Compares the first place where each property appears, which is enough to tell which carnet
    // comes first.
    EXPECT_LT(texto.indexOf(primeiro), texto.indexOf(segundo));

    // The grid's filter arrives with its values: a quote in a value is only a value.
    const TSqlCondition filtro(QStringLiteral("proprietario_nome = :FS_nome"), {{QStringLiteral("FS_nome"), QStringLiteral("ANA SOUZA")}});
    // The condition carries the name :FS_nome and the value travels beside it. With ANA SOUZA as
    // the owner of 1002 alone, 1001 must drop out of the carnet.
    const auto filtrado = TFuncoesImovel::Preparar(TFuncoesImovel::LancamentoCarne(lote, 0, filtro));
    filtrado->WritePdf(pdf);
    const QString soAna = ImpImovelExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(soAna.contains(primeiro));
    EXPECT_FALSE(soAna.contains(segundo));
    // Pasted into the text, this value would turn the condition into proprietario_nome = 'x' or
    // 1=1, true for every row. Bound as a value it is a strange owner name that nobody has, so no
    // property may appear.
    const TSqlCondition aspas(QStringLiteral("proprietario_nome = :FS_nome"), {{QStringLiteral("FS_nome"), QStringLiteral("x' or 1=1 --")}});
    TFuncoesImovel::Preparar(TFuncoesImovel::LancamentoCarne(lote, 0, aspas))->WritePdf(pdf);
    EXPECT_FALSE(ImpImovelExecutar(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Imóvel:")));
    // A sort column that is not the carnet's is refused before anything runs.
    EXPECT_THROW(TFuncoesImovel::LancamentoCarne(lote, 0, {}, {ROrderInfo(QStringLiteral("1; drop table tb_dam"), odAscending)}),
                 EBusinessException);
    // A well-formed name is refused as well when the carnet has no such column, so the check goes
    // by known columns and not by odd characters.
    EXPECT_THROW(TFuncoesImovel::LancamentoCarne(lote, 0, {}, {ROrderInfo(QStringLiteral("coluna_inexistente"), odAscending)}),
                 EBusinessException);
}

TEST_F(ImpressoesImovel, DamsOfTwoBatchesOnlySingleQuotaWithPageBreakPerLocation)
{
    const int32_t lote1 = LoteEmitido(1, 1); // 1001 at 1.1.10.5.0
    const int32_t lote2 = LoteEmitido(2, 2); // 1002 at 1.2.4.18.0
    TUsuarioLogado::Definir(QStringLiteral("o'neil"));
    const TImpImovelImpresso unicas =
        Imprimir([&] { TFuncoesImovel::ImprimirDAMsIPTU({lote1, lote2}, true, false, 0); }, QStringLiteral("iptu-dams-quatro"));
    ASSERT_EQ(unicas.Paginas, 1);
    const QString texto = unicas.TextoPaginas.join(QLatin1Char(' '));
    // The bank copy appears once per DAM, so this counts the DAMs on the page: one single quota
    // from each batch.
    EXPECT_EQ(texto.count(QStringLiteral("VIA DO BANCO")), 2);
    EXPECT_EQ(texto.count(QStringLiteral("ÚNICA")), 4) << texto.toStdString(); // stub and bank copy of each
    for (const char *esperado : {"ESTADO DA BAHIA", "PREFEITURA MUNICIPAL DE SALVADOR", "CNPJ: 13.927.801/0001-49", "Usuário: o'neil",
                                 "Página: 1 de 1", "DAMs DE IPTU"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // No batch is named in the condition, so the single quotas of both batches are expected.
    QStringList esperados = CodigosBarras(QStringLiteral("parcela_num = 0")).values();
    QStringList lidos = unicas.CodigosBarras;
    esperados.sort();
    lidos.sort();
    EXPECT_EQ(lidos, esperados);

    // Every instalment, a new page at each location; n of m counted right.
    const TImpImovelImpresso quebradas =
        Imprimir([&] { TFuncoesImovel::ImprimirDAMsIPTU({lote1, lote2}, false, true, 0); }, QStringLiteral("iptu-dams-quebra"));
    // Fatal, because the lines below index both pages. One location holds one property here, with
    // its three instalments and the single quota: four DAMs a page.
    ASSERT_EQ(quebradas.Paginas, 2);
    EXPECT_TRUE(quebradas.TextoPaginas[0].contains(QStringLiteral("Página: 1 de 2")));
    EXPECT_EQ(quebradas.TextoPaginas[0].count(QStringLiteral("VIA DO BANCO")), 4);
    EXPECT_FALSE(quebradas.TextoPaginas[0].contains(QStringLiteral("Imóvel: 1002")));
    EXPECT_TRUE(quebradas.TextoPaginas[1].contains(QStringLiteral("Imóvel: 1002")));
    EXPECT_EQ(quebradas.TextoPaginas[1].count(QStringLiteral("VIA DO BANCO")), 4);

    // Three a page; an unknown model prints nothing.
    const TImpImovelImpresso tres =
        Imprimir([&] { TFuncoesImovel::ImprimirDAMsIPTU({lote1, lote2}, false, false, 1); }, QStringLiteral("iptu-dams-tres"));
    // Three, three and two DAMs make three pages.
    EXPECT_EQ(tres.Paginas, 3); // eight DAMs
    EXPECT_EQ(tres.TextoPaginas.value(0).count(QStringLiteral("VIA DO BANCO")), 3);
    // No preview is shown for layout 7, so Imprimir returns early with 0 pages.
    EXPECT_EQ(Imprimir([&] { TFuncoesImovel::ImprimirDAMsIPTU({lote1, lote2}, false, false, 7); }, QStringLiteral("nada")).Paginas, 0);
}

TEST_F(ImpressoesImovel, AFoldedCarnetPerLaunchWithTheWebPasswordAndADamWithoutBarCode)
{
    const int32_t lote = LoteEmitido(1, 2);
    // Code 1002 here and id 3 in the next update are the same property, so the password, the
    // missing occupation item and the missing bar codes all meet on its page.
    Executar(QStringLiteral("update tb_imovel set senha_web = 'A1B2C3D4E5' where codigo = 1002"));
    // A property without occupation item still gets its DAMs; a DAM without bar code is reserved.
    Executar(QStringLiteral("update tb_imovel set fator_ocupacao = null where id = 3"));
    Executar(QStringLiteral("update tb_dam set codigo_barras = null, linha_digitavel = null where id_tipo_dam = 3 and id_documento = %1")
                 .arg(Lancamento(lote, 1002)));
    const TImpImovelImpresso dobravel =
        Imprimir([&] { TFuncoesImovel::ImprimirDAMsIPTU({lote}, true, false, 2); }, QStringLiteral("iptu-carne-dobravel"));
    // One page per launch, 1001 first and 1002 second; the checks below rely on that order.
    ASSERT_EQ(dobravel.Paginas, 2);
    const QString segunda = dobravel.TextoPaginas[1];
    EXPECT_TRUE(segunda.contains(QStringLiteral(
        "SENHA WEB: A1B2C3D4E5 (emissão de 2ª via, extrato e demais consultas on-line diretamente no site da Prefeitura)")))
        << segunda.toStdString();
    EXPECT_TRUE(segunda.contains(QStringLiteral("RESERVADO PARA O FISCO MUNICIPAL")));
    for (const char *esperado : {"FONE:", "SITE:", "EMAIL:", "CEP: 40020-000"})
        EXPECT_TRUE(dobravel.TextoPaginas[0].contains(QString::fromUtf8(esperado))) << esperado;
    // Only the single quota of 1001 carries a bar code.
    EXPECT_EQ(dobravel.CodigosBarras,
              QStringList{CodigosBarras(QStringLiteral("parcela_num = 0 and id_documento = %1").arg(Lancamento(lote, 1001))).values()});
}

TEST_F(ImpressoesImovel, TheLinesDialogReadsTheBatchWalksWithEnterAndStoresOnImprimir)
{
    const int32_t lote = LoteEmitido(1, 1);
    Executar(QStringLiteral("update tb_iptu_lotes set dam_linha1 = 'PREFEITURA EM AÇÃO', dam_linha2 = 'Evite multas.' where id_lote = %1")
                 .arg(lote));
    // Opened with show() and not run modally, so the test keeps control and can send keys and read
    // the fields step by step. The batch is set before showing because the lines are expected as
    // soon as the dialog is up.
    TFIPTU_Carne_Linhas_1_e_2 dialogo;
    dialogo.LoteId = lote;
    dialogo.show();
    // Focus moves in an active window, and the pending events must be handled before focusWidget()
    // can be relied on.
    QApplication::setActiveWindow(&dialogo);
    QApplication::processEvents();
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Opções de Impressão"));
    EXPECT_EQ(dialogo.ed_dam_linha1->text(), QStringLiteral("PREFEITURA EM AÇÃO"));
    EXPECT_EQ(dialogo.ed_dam_linha2->text(), QStringLiteral("Evite multas."));
    EXPECT_EQ(dialogo.ed_dam_linha1->maxLength(), 40);
    EXPECT_EQ(dialogo.ed_dam_linha2->maxLength(), 100);
    dialogo.grab().save(TestPicturePath(QStringLiteral("iptu-carne-linhas")) + QStringLiteral(".png"));

    dialogo.ed_dam_linha1->setFocus();
    // One event object on the stack serves both fields: sendEvent delivers it at once and does not
    // take ownership, unlike postEvent.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialogo.ed_dam_linha1, &enter);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_dam_linha2);
    QApplication::sendEvent(dialogo.ed_dam_linha2, &enter);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.btn_imprimir);
    EXPECT_TRUE(dialogo.isVisible()) << "Enter does not print";

    // Small letters on purpose: the stored value is expected in capitals, as in the carnet test.
    dialogo.ed_dam_linha1->setText(QStringLiteral("nova linha"));
    dialogo.btn_imprimir->click();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(Value(QStringLiteral("select dam_linha1 from tb_iptu_lotes where id_lote = %1").arg(lote)).toString(),
              QStringLiteral("NOVA LINHA"));
}

TEST_F(ImpressoesImovel, ABatchLaunchAddsTheYearTheBatchAndTheRangeToTheHeader)
{
    const int32_t lote = LoteEmitido(1, 2);
    // The DAM layout's rows from a print of the batch; the batch's launch sets the header's line.
    TFuncoesImovel::Preparar(TFuncoesImovel::LancamentoDAMsIPTU({lote}, true, false, 0));
    // LancamentoLote gets the layout name, the permission key and the batch, and from the batch
    // come the year, the number and the range in the header.
    TLancamentoRelatorio lancamento = TFuncoesImovel::LancamentoLote(QStringLiteral("dams_iptu_impressao"),
                                                                     QStringLiteral("LAN_IPTU_LANC_IMP_CARN"), lote);
    // Put in by hand because this launch was not built by LancamentoDAMsIPTU, which takes the page
    // break as an argument.
    lancamento.Variaveis.insert(QStringLiteral("quebrar_pagina"), false);
    const QString pdf = FDir.filePath(QStringLiteral("cabecalho-lote.pdf"));
    TFuncoesImovel::Preparar(lancamento)->WritePdf(pdf);
    const QString texto = ImpImovelExecutar(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    // The numbers repeat the start of the range that LoteEmitido(1, 2) passes to the batch
    // creation. The service formats them, so the test does not fix the notation itself, just that
    // the start is followed by the separator.
    const QString faixa1 = GlobalContainer().Resolve<IImovelService>()->LocalizacaoCartografica(1, 1, 1, 1, 0);
    EXPECT_TRUE(texto.contains(QStringLiteral("EXERCÍCIO: 2024"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("CÓD. LOTE: %1").arg(lote))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(faixa1 + QStringLiteral(" : "))) << texto.toStdString();
    // Without a batch the line is left out.
    const QString sem = FDir.filePath(QStringLiteral("cabecalho-sem-lote.pdf"));
    TFuncoesImovel::Preparar(TFuncoesImovel::LancamentoDAMsIPTU({lote}, true, false, 0))->WritePdf(sem);
    EXPECT_FALSE(ImpImovelExecutar(QStringLiteral("pdftotext"), {sem, QStringLiteral("-")}).contains(QStringLiteral("CÓD. LOTE")));
    // 9999 is not the number of a batch in this test, and the launch must be refused while it is
    // being built, before a report is prepared.
    EXPECT_THROW(TFuncoesImovel::LancamentoLote(QStringLiteral("dams_iptu_impressao"), QString(), 9999), EBusinessException);
}

// A single quota re-dated with a fine of 7,00 collects its whole amount (602,50) plus the fine: the
// carnet, the DAM copies and the payment-off roll print the 609,50 its bar code collects, with the
// instalment value, fine and interest beside it.
TEST_F(ImpressoesImovel, ARedatedSingleQuotaPrintsWhatItsBarCodeCollectsWithItsParts)
{
    // The payment-off roll has a permission key of its own, which SetUp does not grant.
    Acesso->Permissoes << QStringLiteral("LAN_IPTU_LOTE_IMP_BAIX");
    const int32_t lote = LoteEmitido(1, 1);
    const int32_t lancamento = Lancamento(lote, 1001);
    // Not const: the re-dating call receives this variable and leaves in it the id of the DAM that
    // now stands, from which the bar code is read below.
    int32_t id = Value(QStringLiteral("select id_dam from tb_dam where id_tipo_dam = 3 and id_documento = %1 and parcela_num = 0")
                           .arg(lancamento))
                     .toInt();
    {
        // Stands in for the user while the call runs and records what would be shown; the block
        // ends its life before the prints start.
        TScriptedUserInteraction usuario;
        TDamService(std::make_shared<TGenericDAO<TDam>>(true, Connection(), DesktopMapping()))
            .AlterarVencimentoGerandoNovoDAM(id, QDate(2024, 3, 20), 0, 7, 0, false);
        EXPECT_TRUE(usuario.Shown().empty()); // the screen tells the new DAM
    }
    const QString codigo = Value(QStringLiteral("select codigo_barras from tb_dam where id_dam = %1").arg(id)).toString();
    // 602,50 + 7,00 = 609,50, or 60950 in the cents that the bar code carries. Fatal, since the
    // printed amounts below are judged against it.
    ASSERT_EQ(TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(codigo).ValorCentavos, 60950);

    // Null lines: the dialog is confirmed just as it opens.
    ResponderDialogo(QString(), QString(), true);
    const TImpImovelImpresso carne = Imprimir([&] { TFuncoesImovel::ImprimirCarne(lote, lancamento); }, QStringLiteral("iptu-carne-redatado"));
    const TImpImovelImpresso copias =
        Imprimir([&] { TFuncoesImovel::ImprimirDAMsIPTU({lote}, true, false, 0); }, QStringLiteral("iptu-dams-redatado"));
    for (const TImpImovelImpresso *impresso : {&carne, &copias}) {
        const QString texto = impresso->TextoPaginas.join(QLatin1Char(' '));
        EXPECT_EQ(texto.count(QStringLiteral("609,50")), 2) << texto.toStdString(); // stub and bank copy
        EXPECT_EQ(texto.count(QStringLiteral("Parcela: 602,50 Multa: 7,00 Juros: 0,00")), 2) << texto.toStdString();
        EXPECT_TRUE(impresso->CodigosBarras.contains(codigo));
    }
    // The instalments collect their own value: no parts beside it.
    EXPECT_EQ(carne.TextoPaginas.join(QLatin1Char(' ')).count(QStringLiteral("Parcela: ")), 2);

    const TImpImovelImpresso rol = Imprimir([&] { TFuncoesImovel::ImprimirRelatorioBaixas(lote); }, QStringLiteral("iptu-rol-redatado"));
    // Works on the unfolded text, as the amount has to stand in the same row as the single quota
    // and not just somewhere in the roll. Without such a row the result is empty, and the check
    // fails showing the whole text.
    const QString linhaUnica = [&] {
        for (const QString &linha : rol.Texto.split(QLatin1Char('\n')))
            if (linha.contains(QStringLiteral("COTA ÚNICA")))
                return linha.simplified();
        return QString();
    }();
    EXPECT_TRUE(linhaUnica.contains(QStringLiteral("609,50"))) << rol.Texto.toStdString();
}

namespace {

// The return file of one payment of DAM AIdDam on APagamento, of the amount its bar code asks.
QByteArray ImpImovelRetorno(const QString &ACodigoBarras, const QDate &APagamento, int ASequencial)
{
    // The amount is read out of the bar code, so the payment agrees with the DAM to the cent,
    // including when the code belongs to a re-dated one.
    const qint64 centavos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(ACodigoBarras).ValorCentavos;
    return RetornoExemplo::Arquivo({RetornoExemplo::LinhaG(1, APagamento, ACodigoBarras, centavos)}, ASequencial);
}

} // namespace

// One launch, two ways to pay it: once a DAM of one option is paid through a bank return, the other
// option's DAMs are no longer printed, charged or re-dated (the refusal names the paid DAM), and a
// return that pays one anyway posts the money and lists it as a payment in duplicate, in the
// return's lines and in the DAM list. Both ways round: instalment 1 first, single quota first.
TEST_F(ImpressoesImovel, ALaunchPaidByOneOptionRefusesTheOtherAndListsAnotherPaymentAsDuplicate)
{
    // Printing a second copy of a DAM asks for this key; without it the refusal would be about the
    // permission and not about the payment.
    Acesso->Permissoes << QStringLiteral("LAN_DAM_EMI");
    const int32_t lote = LoteEmitido(1, 2);
    // The return process gets a way to open connections and not a connection: each call opens the
    // same database file anew, apart from the fixture's own connection.
    TArquivoRetornoProcesso retorno([this] { return std::make_shared<TFireDacConnectionAdapter>(OpenFirebirdFile(Path())); },
                                    QStringLiteral("caixa"));
    TDamService servico(std::make_shared<TGenericDAO<TDam>>(true, Connection(), DesktopMapping()));
    // Raised before each file, so that no two returns in the test carry the same sequential number
    // or file name.
    int sequencial = 0;
    // Takes one DAM through the whole bank return: builds the file, imports it, locates its line
    // and posts it. Gives back the line's status and message after locating and again after
    // posting, joined by a colon.
    const auto pagarPorRetorno = [&](int32_t AIdDam, const QDate &APagamento) {
        const QString codigo = Value(QStringLiteral("select codigo_barras from tb_dam where id_dam = %1").arg(AIdDam)).toString();
        TArquivoRetornoRCB001 layout;
        layout.setBytes(ImpImovelRetorno(codigo, APagamento, ++sequencial));
        EXPECT_TRUE(layout.IsValidLayout()) << layout.getError().toStdString();
        const TResultadoRetorno importado = retorno.Importar(layout, QStringLiteral("retorno%1.ret").arg(sequencial));
        EXPECT_TRUE(importado.Sucesso) << importado.Mensagem.toStdString();
        EXPECT_TRUE(retorno.Localizar(importado.IdRetorno, TConsultaLinhasRetorno::Todas()).Sucesso);
        // Read between the two steps because posting replaces the status: 'L' here becomes 'B'
        // below. The coalesce matters, as joining a null message would make the whole result null;
        // a line without a message reads "B:".
        const QString localizada =
            Value(QStringLiteral("select status || ':' || coalesce(erro, '') from tb_retorno_bancario_registros where id_retorno = %1")
                      .arg(importado.IdRetorno))
                .toString();
        EXPECT_TRUE(retorno.Baixar(importado.IdRetorno, TConsultaLinhasRetorno::Todas()).Sucesso);
        return std::make_pair(localizada, Value(QStringLiteral("select status || ':' || coalesce(erro, '') from "
                                                               "tb_retorno_bancario_registros where id_retorno = %1")
                                                    .arg(importado.IdRetorno))
                                              .toString());
    };
    // Wraps the DAM list's own query, so the test reads the same remark the list shows. An empty
    // string means the DAM has none.
    const auto listado = [&](int32_t AIdDam) {
        return Value(QStringLiteral("select coalesce(x.PAGAMENTO_LANCAMENTO, '') from (%1) x where x.ID_DAM = %2")
                         .arg(TDAMsIPTULogica::Sql())
                         .arg(AIdDam))
            .toString();
    };

    struct Caso {
        int32_t Imovel;
        int PrimeiraParcela, OutraParcela; // the option paid first, one DAM of the other
        QString PagoPor;
    };
    // Property 1001 pays instalment 1 and then tries the single quota; 1002 pays the single quota
    // and then tries instalment 2. Using two launches keeps the payments of the first case away
    // from the second.
    const Caso casos[] = {{1001, 1, 0, QStringLiteral("pela parcela 1")}, {1002, 0, 2, QStringLiteral("pela cota única")}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.Imovel);
        const int32_t lancamento = Lancamento(lote, caso.Imovel);
        const auto dam = [&](int AParcela) {
            return Value(QStringLiteral("select id_dam from tb_dam where id_tipo_dam = 3 and status <> 'C' and id_documento = %1 "
                                        "and parcela_num = %2").arg(lancamento).arg(AParcela))
                .toInt();
        };
        const int32_t pago = dam(caso.PrimeiraParcela), outro = dam(caso.OutraParcela);
        const auto [localizado, baixado] = pagarPorRetorno(pago, QDate(2024, 3, 8));
        // Posted with nothing after the colon: the first payment of a launch raises no remark.
        EXPECT_EQ(baixado, QStringLiteral("B:"));
        EXPECT_EQ(listado(pago), QString());
        const QString pagoEm = QStringLiteral("%1 (DAM %2) em 08/03/2024").arg(caso.PagoPor).arg(pago);
        // Compared whole, so the refusal must name the refused DAM, the option that was paid, the
        // paid DAM and the day. For the first case the middle reads "pela parcela 1 (DAM n) em
        // 08/03/2024".
        const QString recusa = QStringLiteral("O DAM %1 não pode mais ser pago: o IPTU deste lançamento já foi pago %2.").arg(outro).arg(pagoEm);

        // The second copy, the Pix charge and a new due date are refused, naming the paid DAM.
        const size_t impressos = FPreviews.size();
        EXPECT_EQ(messageOf<EBusinessException>([&] { servico.ImprimirDAM(outro, false); }), recusa);
        // The Pix flag is switched on for this one call and off again afterwards, so that the
        // refusal is about the payment and the later steps find the DAM as it was.
        Executar(QStringLiteral("update tb_dam set pix = 'S' where id_dam = %1").arg(outro));
        EXPECT_EQ(messageOf<EBusinessException>([&] { servico.PixGerarQRCode(outro); }), recusa);
        Executar(QStringLiteral("update tb_dam set pix = 'N' where id_dam = %1").arg(outro));
        // A copy, because the call can write a new id into its argument; after a refusal it must
        // still hold the old one.
        int32_t redatado = outro;
        EXPECT_EQ(messageOf<EBusinessException>([&] { servico.AlterarVencimentoGerandoNovoDAM(redatado, QDate(2024, 6, 10), 0, 0, 0, false); }),
                  recusa);
        EXPECT_EQ(redatado, outro);
        EXPECT_EQ(FPreviews.size(), impressos);
        EXPECT_EQ(listado(outro), QStringLiteral("LANÇAMENTO JÁ PAGO (DAM %1)").arg(pago));
        // The carnet of the launch holds the paid option only.
        const auto linhaDigitavel = [&](int32_t AIdDam) {
            return Value(QStringLiteral("select linha_digitavel from tb_dam where id_dam = %1").arg(AIdDam)).toString();
        };
        // Prepared without dialog, preview or PDF. The texts are taken from the report pages
        // themselves, and the list is searched for an entry equal to the whole typeable line.
        const auto carne = TFuncoesImovel::Preparar(TFuncoesImovel::LancamentoCarne(lote, lancamento));
        QStringList textos;
        for (int p = 0; p < carne->PageCount(); ++p)
            textos << carne->PageTexts(p);
        EXPECT_TRUE(textos.contains(linhaDigitavel(pago)));
        EXPECT_FALSE(textos.contains(linhaDigitavel(outro)));
        // The paid option itself still prints.
        servico.ImprimirDAM(pago, false);
        // One more preview than before the refusals: the three refused calls opened none, and the
        // paid DAM opened one.
        EXPECT_EQ(FPreviews.size(), impressos + 1);

        // A bank still takes the other option's DAM: the money is posted, and listed as a duplicate.
        const auto [localizadoOutro, baixadoOutro] = pagarPorRetorno(outro, QDate(2024, 3, 9));
        const QString duplicidade = QStringLiteral("Pagamento em duplicidade: o IPTU deste lançamento já foi pago %1.").arg(pagoEm);
        // The duplicate is already recognised when the line is located, and the same sentence must
        // survive the posting. It names the first payment, not the DAM being paid now.
        EXPECT_EQ(localizadoOutro, QStringLiteral("L:") + duplicidade);
        EXPECT_EQ(baixadoOutro, QStringLiteral("B:") + duplicidade);
        // The remark does not hold the money back: the second DAM ends as paid, with a write-off
        // type and an amount of its own.
        EXPECT_EQ(Value(QStringLiteral("select status || ':' || tipo_baixa from tb_dam where id_dam = %1").arg(outro)).toString(),
                  QStringLiteral("P:R"));
        EXPECT_GT(Value(QStringLiteral("select valor_pago from tb_dam where id_dam = %1").arg(outro)).toDouble(), 0);
        EXPECT_EQ(listado(outro), QStringLiteral("PAGO EM DUPLICIDADE (DAM %1)").arg(pago));
        // The remark stays on the later payment; the DAM that was paid first keeps none.
        EXPECT_EQ(listado(pago), QString());
    }
}
