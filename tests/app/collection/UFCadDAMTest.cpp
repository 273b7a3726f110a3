// The stand-alone DAM form and the bank return screens on the shared test database: the item
// rules (five at most, one per revenue, ceiling, fiscal units), the date checks and what a saved
// DAM holds, the edit that keeps payments and renews the bar code, read-only opening, and a return
// file imported, located and posted through its screen with the list refusing to delete it.

#include "KlvCadastroTest.h"
#include "TestEditoresSomenteLeitura.h"
#include "RetornoFebrabanExemplo.h"

#include "Entidades.Klv.h"
#include "UFArquivoRetorno.h"
#include "UFCadDAM.h"
#include "UFRetornosBancario.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingModel.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace Tarvik;

namespace {

// Insertion mode for a DAM that is not stored yet, used for the new and the duplicated ones. A
// stored DAM takes its mode from TAberturaDam::De instead, which decides between editing and
// viewing.
const TModo ModoNovoDam = TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes;

// Gives the tests a prepared database, a way to open the DAM form in a chosen mode, and plain SQL
// to check what was stored. FDao ties the helpers together: LerDam fills it and AbrirDam hands it
// to the form, so a stored DAM has to be read right before it is opened.
class CadDamTela : public KlvCadastroTest {
protected:
    // The base fixture is set up first, then the classes and forms are registered, then the extra
    // rows go in. Revenues 8 and 9 and unit rate 90 are added to rows the shared database already
    // has, such as revenues 1, 2, 6 and 7, so these ids must stay free there.
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterTaxpayerClasses();
            RegisterTaxpayerForms();
            RegisterCollectionClasses();
            RegisterCollectionForms();
        });
        // A rate revenue capped at 500,00 and a revenue in fiscal units.
        Executar("insert into tb_receita (id_receita, codigo, descricao, valor, valor_tipo, possui_teto, valor_teto, "
                 "id_convenio) values (8, '11220100', 'TAXA COM TETO', 2, 'I', 'S', 500, 1)");
        // No ceiling here, and type U makes the 3 a number of fiscal units, not an amount in
        // reais.
        Executar("insert into tb_receita (id_receita, codigo, descricao, valor, valor_tipo, possui_teto, id_convenio) "
                 "values (9, '11220200', 'TAXA EM UFM', 3, 'U', 'N', 1)");
        // Dated one day before the issue date of the item test, which relies on it: 3 x 4.1533 =
        // 12.4599, rounded to 12.46.
        Executar("insert into tb_ufir (id_ufir, data, valor) values (90, '2008-01-01', 4.1533)");
    }

    // The form as its openers open it, on a DAO of its own.
    std::unique_ptr<TFCadDAM> AbrirDam(TModo AModo, std::shared_ptr<TDam> ADam = nullptr, const QString &ATitulo = {})
    {
        auto form = std::make_unique<TFCadDAM>();
        // A stored DAM stays with the DAO that read it.
        if (!ADam)
            FDao = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
        // With ADam given, FDao is used as LerDam left it. Reading another DAM in between would
        // replace it, and the form would work with a DAO that did not read its object.
        form->SetDAO(FDao);
        form->SetClazz(typeid(TDam));
        if (ADam)
            form->SetObjeto(ADam);
        form->SetModo(AModo);
        form->SetPermissaoRadical(TAberturaDam::PermissaoDam);
        // Without a title the form keeps its own; the titles given come from TAberturaDam.
        if (!ATitulo.isEmpty())
            form->SetTitulo(ATitulo);
        form->resize(960, 700);
        form->show();
        // Lets the event loop run, so that work queued while showing the form is done before a
        // test touches the fields.
        QTest::qWait(50);
        return form;
    }
    // Replaces FDao with a new DAO before the search, so the DAM comes from the stored row and not
    // from objects held by the DAO of an earlier form. The cast is unchecked and relies on Find
    // being asked for TDam.
    std::shared_ptr<TDam> LerDam(int32_t AId)
    {
        FDao = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
        return std::static_pointer_cast<TDam>(FDao->Find(typeid(TDam), QVariant(AId)));
    }
    // Returns the first row as a list, one entry per column. QSqlQuery gives an invalid value past
    // the last column, which ends the loop, so the size of the list equals the number of columns;
    // a select of more than 12 would be cut. No row or a failed query gives an empty list, whose
    // value(0) converts to 0.
    QVariantList Linha(const QString &ASql)
    {
        QSqlQuery q(SqlConnection().Database());
        EXPECT_TRUE(q.exec(ASql));
        QVariantList valores;
        if (q.next())
            for (int i = 0; i < 12 && q.value(i).isValid(); ++i)
                valores << q.value(i);
        return valores;
    }
    // A new DAM for taxpayer 1 with a 2 % item over the base, issued on AEmissao; its id or 0.
    int32_t NovoDamSalvo(const QDate &AEmissao, double ABase)
    {
        auto form = AbrirDam(ModoNovoDam);
        form->ed_data_emissao->SetDate(AEmissao);
        form->ed_data_vencimento->SetDate(AEmissao.addDays(10));
        form->ed_contribuinte->setText("1");
        form->ed_valor_base_calculo->SetValue(ABase);
        // Revenue 8 has a ceiling of 500, so a base up to that counts in full: 300 at 2 % gives
        // 6.00.
        form->GravarItem(8, "I", 2);
        const QStringList mensagens = Salvar(*form);
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('|').toStdString();
        // Type 5 is what this form stores. The newest one is taken to be the DAM just saved, which
        // holds while nothing else inserts that type; max over no rows is null and becomes 0.
        return Linha("select max(id_dam) from tb_dam where id_tipo_dam = 5").value(0).toInt();
    }

    // The DAO behind the form and its DAM. Kept in the fixture so that it is still there while the
    // form of the running test uses it.
    std::shared_ptr<TGenericDAO<TEntity>> FDao;
};

// Goes through the item rules in one form, each step building on the rows left by the one before:
// revenue 8, then 9, then 1, 2 and 6 to reach five.
TEST_F(CadDamTela, ItensLimitadosACincoUmPorReceitaComTetoEUnidadesFiscais)
{
    auto form = AbrirDam(ModoNovoDam);
    form->ed_data_emissao->SetDate(QDate(2008, 1, 2));
    form->ed_valor_base_calculo->SetValue(1000);

    // Ceiling 500,00 at 2 %: 10,00, and still 10,00 over a base of 2.000,00.
    form->GravarItem(8, "I", 2);
    ASSERT_EQ(form->Itens().rowCount(), 1);
    EXPECT_DOUBLE_EQ(form->Itens().Itens()[0].Valor, 10.0);
    // The description shows the base after the ceiling is applied, not the 1000.00 typed in.
    EXPECT_EQ(form->Itens().Itens()[0].BaseCalculoDescricao, QStringLiteral("R$ 500,00"));
    form->ed_valor_base_calculo->SetValue(2000);
    // No new GravarItem is needed: changing the base recalculates the existing rows at once. Only
    // the ceiling keeps this at 10.00, since 2 % of 2000.00 would be 40.00.
    EXPECT_DOUBLE_EQ(form->Itens().Itens()[0].Valor, 10.0);

    // 3 fiscal units at 4,1533: 12,46.
    form->GravarItem(9, "U", 3);
    ASSERT_EQ(form->Itens().rowCount(), 2);
    EXPECT_DOUBLE_EQ(form->Itens().Itens()[1].Valor, 12.46);
    // The total follows the rows: 10.00 + 12.46 = 22.46.
    EXPECT_EQ(form->lb_total_nota->text(), QStringLiteral("22,46"));

    // The same revenue again replaces its row.
    form->GravarItem(9, "V", 7.5);
    // The row keeps its position and takes the new type and value, so the count stays at two.
    ASSERT_EQ(form->Itens().rowCount(), 2);
    EXPECT_EQ(form->Itens().Itens()[1].TipoValor, QStringLiteral("V"));
    EXPECT_DOUBLE_EQ(form->Itens().Itens()[1].Valor, 7.5);

    for (int32_t receita : {1, 2, 6})
        form->GravarItem(receita, "V", 1);
    ASSERT_EQ(form->Itens().rowCount(), 5);
    // Drops earlier messages, because the check below compares the whole list.
    UI->Clear();
    form->spdAdicionarImposto->click();
    EXPECT_EQ(UI->Messages(), QStringList{TItensDam::MensagemMaximoItens});
    // The limit is tested when the editor is asked for, so with five rows the grid page stays in
    // front and no sixth item can be started.
    EXPECT_EQ(form->pgImpostos->currentWidget(), form->pagina_grid);

    // The item editor's own checks, and the removal question.
    form->Itens().Remover(4);
    // Removing the row at index 4, revenue 6, leaves four, so the editor opens this time.
    form->spdAdicionarImposto->click();
    EXPECT_EQ(form->pgImpostos->currentWidget(), form->pagina_edicao);
    UI->Clear();
    form->btAdicionarImpostoOK->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Informe o código da receita!")});
    // Typing the code loads the revenue's own type and value. Nothing else is filled in, yet the
    // stored item is worth 80.00.
    form->ed_imposto->setText("7");
    EXPECT_EQ(form->ed_tipo->currentData().toString(), QStringLiteral("V")); // from the revenue
    form->btAdicionarImpostoOK->click();
    EXPECT_EQ(form->Itens().rowCount(), 5);
    EXPECT_DOUBLE_EQ(form->Itens().Itens()[4].Valor, 80.0);
    UI->Clear();
    // The answer is set before the click because the question is asked during it. With "no" all
    // five rows must remain.
    UI->AnswerQuestion(false);
    form->spdRemoverImposto->click();
    EXPECT_EQ(form->Itens().rowCount(), 5);
    ASSERT_TRUE(form->grab().save(TestPicturePath("cad-dam-insercao.png")));
}

// Checks both date rules on one open form: a refused save leaves the data in place, so the same
// DAM can be corrected and saved at the end. Its items are 2 % of the 500.00 ceiling, 10.00, plus
// 80.00, which gives the total of 90.00.
TEST_F(CadDamTela, DatasValidadasEDamSalvoComoAvulsoLancadoComCodigoDeBarras)
{
    auto form = AbrirDam(ModoNovoDam);
    form->ed_contribuinte->setText("1");
    form->ed_valor_base_calculo->SetValue(1000);
    form->GravarItem(8, "I", 2);
    form->GravarItem(7, "V", 80);

    // The limit day itself is refused; the day after it is accepted in the last attempt.
    form->ed_data_emissao->SetDate(QDate(2008, 1, 1));
    form->ed_data_vencimento->SetDate(QDate(2008, 1, 10));
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("A data de emissão tem que ser maior que 01/01/2008!")});
    // Two days after the due date, so the first rule passes and the second one is what refuses the
    // save.
    form->ed_data_emissao->SetDate(QDate(2008, 1, 12));
    EXPECT_EQ(Salvar(*form),
              QStringList{QStringLiteral("A data de vencimento deve ser maior ou igual a data de emissão!")});
    form->ed_data_emissao->SetDate(QDate(2008, 1, 2));
    EXPECT_TRUE(Salvar(*form).isEmpty());

    // Exactly twelve columns, the most Linha returns. The highest id is the DAM saved just above.
    const QVariantList dam = Linha("select id_tipo_dam, status, codigo_barras, linha_digitavel, valor_total, parcela_num, "
                                   "parcela_qtd, qtd_impressao, id_convenio, rec1_id, rec2_id, id_contribuinte "
                                   "from tb_dam where id_dam = (select max(id_dam) from tb_dam)");
    ASSERT_EQ(dam.size(), 12);
    EXPECT_EQ(dam[0].toInt(), TDamTipo::Avulso);
    EXPECT_EQ(dam[1].toString(), QStringLiteral("L"));
    EXPECT_EQ(dam[2].toString().size(), 44);
    // Four blocks of 11 digits, a hyphen and a check digit make 52 characters, and three
    // separators of two spaces bring them to 58.
    EXPECT_EQ(dam[3].toString().size(), 58);
    EXPECT_DOUBLE_EQ(dam[4].toDouble(), 90.0);
    EXPECT_EQ(dam[2].toString().mid(4, 11).toLongLong(), 9000); // the amount in the bar code
    // A single payment is stored as instalment 0 of 1, and a print count of 0 rather than null
    // keeps the DAM open to editing.
    EXPECT_EQ(dam[5].toInt(), 0);
    EXPECT_EQ(dam[6].toInt(), 1);
    EXPECT_EQ(dam[7].toInt(), 0);
    EXPECT_EQ(dam[8].toInt(), 1);
    // The items fill the rec1, rec2 columns in the order they were added: 8, then 7.
    EXPECT_EQ(dam[9].toInt(), 8);
    EXPECT_EQ(dam[10].toInt(), 7);
    EXPECT_EQ(dam[11].toInt(), 1);
}

TEST_F(CadDamTela, EdicaoRecalculaItensMantemPagamentoERenovaCodigoDeBarras)
{
    const int32_t id = NovoDamSalvo(QDate(2024, 5, 2), 300); // 2 % of 300,00: 6,00
    // DAMs 1 to 3 belong to the shared database, so a larger id shows that a new row was created.
    ASSERT_GT(id, 3);
    // Written straight to the table, since these values must come through a save of the form
    // unchanged.
    Executar("update tb_dam set juros = 1.5, multa = 2.25 where id_dam = :id", {{"id", id}});

    auto dam = LerDam(id);
    // De gives an optional, which is checked before its mode and title are used to open the form.
    const auto abertura = TAberturaDam::De(*dam);
    ASSERT_TRUE(abertura.has_value());
    EXPECT_EQ(abertura->Titulo, QStringLiteral("Edição de DAM"));
    auto form = AbrirDam(abertura->Modo, dam, abertura->Titulo);
    EXPECT_EQ(form->Logica().State(), edit);
    ASSERT_EQ(form->Itens().rowCount(), 1);
    form->ed_valor_base_calculo->SetValue(400); // 8,00
    // 2 % of 400.00, still under the ceiling of 500.00.
    EXPECT_DOUBLE_EQ(form->Itens().Itens()[0].Valor, 8.0);
    EXPECT_TRUE(Salvar(*form).isEmpty());

    const QVariantList gravado =
        Linha(QStringLiteral("select rec1_valor, valor_total, codigo_barras, juros, multa, qtd_impressao, status from tb_dam "
                             "where id_dam = %1")
                  .arg(id));
    ASSERT_EQ(gravado.size(), 7);
    EXPECT_DOUBLE_EQ(gravado[0].toDouble(), 8.0);
    // The total is the sum of the items: the 1.50 interest and 2.25 fine kept in their columns are
    // not added, and the bar code below carries the same 800 cents.
    EXPECT_DOUBLE_EQ(gravado[1].toDouble(), 8.0);
    EXPECT_EQ(gravado[2].toString().mid(4, 11).toLongLong(), 800);
    EXPECT_DOUBLE_EQ(gravado[3].toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(gravado[4].toDouble(), 2.25);
    // Saving an edit does not count as printing, so the DAM can still be edited afterwards.
    EXPECT_EQ(gravado[5].toInt(), 0);
    EXPECT_EQ(gravado[6].toString(), QStringLiteral("L"));
}

// A print, a payment or a cancellation each closes a DAM to editing, and the title says which one
// applied.
TEST_F(CadDamTela, DamImpressoPagoOuCanceladoAbreSomenteParaVisualizacao)
{
    const int32_t id = NovoDamSalvo(QDate(2024, 5, 2), 300);
    // One print is enough to turn the editable DAM just saved into a read-only one.
    Executar("update tb_dam set qtd_impressao = 1 where id_dam = :id", {{"id", id}});
    const struct {
        int32_t Id;
        QString Titulo;
    } casos[] = {{id, QStringLiteral("Visualização de DAM   [DAM JÁ EMITIDO]")},
                 {2, QStringLiteral("Visualização de DAM   [DAM JÁ PAGO]")},
                 {3, QStringLiteral("Visualização de DAM   [DAM CANCELADO]")}};
    for (const auto &caso : casos) {
        auto dam = LerDam(caso.Id);
        const auto abertura = TAberturaDam::De(*dam);
        ASSERT_TRUE(abertura.has_value());
        EXPECT_EQ(abertura->Titulo, caso.Titulo);
        EXPECT_TRUE(abertura->Modo.testFlag(modoVisualizacao));
    }
    EXPECT_FALSE(TAberturaDam::Editavel(*LerDam(1))); // never counted: not "never printed"

    // Read again because the loop and the check above replaced FDao; the form needs the DAO that
    // loaded this object.
    auto dam = LerDam(id);
    auto form = AbrirDam(TAberturaDam::De(*dam)->Modo, dam, TAberturaDam::De(*dam)->Titulo);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Visualização de DAM   [DAM JÁ EMITIDO]"));
    EXPECT_FALSE(form->ed_valor_base_calculo->isVisible());
    EXPECT_FALSE(form->spdAdicionarImposto->isVisible());
    EXPECT_FALSE(form->ed_data_emissao->isEnabled());
    ASSERT_EQ(form->Itens().rowCount(), 1);
    // Covers the editors not named above: any that still took input would be listed here.
    EXPECT_EQ(EditoresQueAceitamEntrada(form.get()), QStringList());
    // The base does not change the items of a printed DAM.
    form->ed_valor_base_calculo->SetValue(5000);
    // A recalculation would have given 2 % of the 500.00 ceiling, 10.00, so 6.00 shows that the
    // stored value was kept.
    EXPECT_DOUBLE_EQ(form->Itens().Itens()[0].Valor, 6.0);
    ASSERT_TRUE(form->grab().save(TestPicturePath("cad-dam-visualizacao.png")));
}

TEST_F(CadDamTela, RetornoImportadoLocalizadoEBaixadoPelasTelas)
{
    using namespace RetornoExemplo;
    // The DAM that the first record points to by its id, 50, with the same due date and total as
    // in that record's bar code.
    Executar("insert into tb_dam (id_dam, id_tipo_dam, id_contribuinte, id_convenio, data_lancamento, data_vencimento, "
             "parcela_num, parcela_qtd, base_calculo_valor, base_calculo_aliquota, valor_parcela, valor_total, status, "
             "qtd_impressao, pix) values (50, 5, 1, 1, '2024-03-01', '2024-03-10', 0, 1, 0, 100, 100, 100, 'L', 1, 'N')");
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("retorno.ret");
    {
        // The inner block closes the file, so its contents are written out before the form reads
        // it.
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        // Amounts are in cents. The first bar code asks for 10000 but 9500 was paid, which lets
        // the test tell the amount received from the amount due.
        arquivo.write(Arquivo({LinhaG(1, QDate(2024, 3, 8), CodigoBarras(10000, QDate(2024, 3, 10), 50), 9500),
                               LinhaG(2, QDate(2024, 3, 8), CodigoBarras(5000, QDate(2024, 3, 10), 0), 5000)}));
    }

    // Waits until the work is over, the rows are counted and the first one has its data; the row
    // count alone could be right while the cells are still empty. Gives false after 15 seconds.
    auto esperarGrade = [](TFArquivoRetorno &form, int linhas) {
        return QTest::qWaitFor(
            [&] {
                return !TFArquivoRetorno::Ocupado() && form.grid->Model()->CountKnown() &&
                       form.grid->Model()->rowCount() == linhas && !form.grid->Model()->Value(0, 1).isNull();
            },
            15000);
    };
    // Finds the column by field name, so the order of the grid columns does not matter.
    auto statusDe = [](TFArquivoRetorno &form, int linha) {
        return form.grid->Model()->Value(linha, form.grid->Listing()->ColumnByField("STATUS")).toString();
    };

    TFArquivoRetorno form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.cbLayouts->currentText(), QStringLiteral("RCB001 (150)"));
    ASSERT_TRUE(form.EscolherArquivo(caminho));
    ASSERT_TRUE(esperarGrade(form, 2));
    EXPECT_EQ(statusDe(form, 0), QStringLiteral("I"));
    EXPECT_EQ(statusDe(form, 1), QStringLiteral("E"));
    EXPECT_EQ(form.lbBanco->text(), QStringLiteral("001 - BANCO DO BRASIL"));
    // The first page can show before the rows are counted; the count enables the buttons.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.btLocalizarRegistros->isEnabled(); }, 15000));

    form.btLocalizarRegistros->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TFArquivoRetorno::Ocupado(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusDe(form, 0) == QStringLiteral("L"); }, 15000));
    form.grid->SetCurrentRow(0);
    EXPECT_TRUE(form.btVisualizarDAM->isEnabled());

    // The reload after the search enables the buttons once the rows are counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.btBaixaAutomatica->isEnabled(); }, 15000));
    // Posting comes after the search, as it acts on the record the search marked L.
    form.btBaixaAutomatica->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TFArquivoRetorno::Ocupado(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusDe(form, 0) == QStringLiteral("B"); }, 15000));
    EXPECT_EQ(statusDe(form, 1), QStringLiteral("E"));
    const QVariantList dam = Linha("select status, tipo_baixa, valor_pago from tb_dam where id_dam = 50");
    ASSERT_EQ(dam.size(), 3);
    EXPECT_EQ(dam[0].toString(), QStringLiteral("P"));
    EXPECT_EQ(dam[1].toString(), QStringLiteral("R"));
    // What is stored is the 95.00 from the return file, not the DAM's total of 100.00.
    EXPECT_DOUBLE_EQ(dam[2].toDouble(), 95.0);
    QTest::qWait(300); // the footer sums
    ASSERT_TRUE(form.grab().save(TestPicturePath("arquivo-retorno-baixado.png")));
    form.close();
    EXPECT_FALSE(form.isVisible());

    // The same file again is refused, under any name.
    TFArquivoRetorno outra;
    outra.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outra));
    // The wait below ends at the first message, so one left from before would end it too early.
    UI->Clear();
    // True means that the file was taken up, not that it was imported: the refusal arrives later
    // as a message.
    ASSERT_TRUE(outra.EscolherArquivo(caminho));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TFArquivoRetorno::Ocupado() && !UI->Messages().isEmpty(); }, 15000));
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Esse arquivo já foi importado.")});
    outra.close();

    // The list: the processed file cannot be deleted.
    TFRetornosBancario lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista.grid->Model()->CountKnown() && lista.bt_excluir->isEnabled(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lista.grid->Model()->Value(0, 0).isNull(); }, 15000));
    lista.grid->SetCurrentRow(0);
    EXPECT_EQ(lista.grid->CurrentValue(0).toString(), QStringLiteral("PROCESSADO"));
    UI->Clear();
    lista.bt_excluir->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Não é possível excluir Arquivo Retorno que já foi PROCESSADO.")});
    // The stored file must survive the refused deletion.
    EXPECT_EQ(Linha("select count(*) from tb_retorno_bancario").value(0).toInt(), 1);
    QTest::qWait(300);
    ASSERT_TRUE(lista.grab().save(TestPicturePath("retornos-bancario.png")));

    // Reopened from the list, its header comes from the stored row.
    lista.AoAbrirRetorno = [](TFArquivoRetorno &AForm) {
        // The zero timer runs the checks from the event loop, after the hook has returned. With
        // the form as context they are dropped if it is destroyed first, and closing it here lets
        // the reopened form end without a user.
        QTimer::singleShot(0, &AForm, [&AForm] {
            EXPECT_TRUE(AForm.editando);
            EXPECT_FALSE(AForm.pnlLeiaute->isVisible());
            EXPECT_EQ(AForm.lbSequencial->text(), QStringLiteral("000001"));
            AForm.close();
        });
    };
    // The hook has to be in place before this click, which opens the form.
    lista.bt_editar->click();
}

} // namespace

namespace {

// A duplicate takes the taxpayer, base and items of the old DAM but is worked out under the
// present rules: 2 % of the new ceiling of 250.00 is 5.00, where the original had 6.00.
TEST_F(CadDamTela, DuplicarDamVencidoVenceHojeComItensRecalculados)
{
    const int32_t origem = NovoDamSalvo(QDate(2024, 5, 2), 300); // due 12/05/2024, long past
    Executar("update tb_receita set valor_teto = 250 where id_receita = 8"); // the ceiling today

    auto form = std::make_unique<TFCadDAM>();
    // AbrirDam cannot be used here, because it shows the form before a test could set the id to
    // copy from. The remaining steps follow the same order as there.
    form->id_dam_para_duplicar = origem;
    FDao = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
    form->SetDAO(FDao);
    form->SetClazz(typeid(TDam));
    form->SetModo(ModoNovoDam);
    form->SetPermissaoRadical(TAberturaDam::PermissaoDam);
    form->show();
    QTest::qWait(50);
    // Today is taken from the database, so the expected date does not depend on the clock of the
    // machine running the test.
    const QDate hoje = Linha("select current_date from rdb$database").value(0).toDate();
    EXPECT_EQ(form->ed_data_emissao->Date(), hoje);
    EXPECT_EQ(form->ed_data_vencimento->Date(), hoje);
    EXPECT_EQ(form->ed_contribuinte->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(form->ed_valor_base_calculo->Value(), 300.0);
    ASSERT_EQ(form->Itens().rowCount(), 1);
    EXPECT_DOUBLE_EQ(form->Itens().Itens()[0].Valor, 5.0); // 2 % of the new ceiling
    EXPECT_TRUE(Salvar(*form).isEmpty());
    // The original and its copy: duplicating inserts a new row and leaves the old one.
    EXPECT_EQ(Linha("select count(*) from tb_dam where id_tipo_dam = 5").value(0).toInt(), 2);
}

// Deletes a file in which nothing was posted, first answering no and then yes, and checks that its
// records go with it.
TEST_F(CadDamTela, ListaExcluiArquivoSemBaixaSoAposConfirmacao)
{
    using namespace RetornoExemplo;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("alheio.ret");
    {
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        // The single record names DAM 0, so it is stored with status E and the file stays
        // IMPORTADO, which the list allows to be deleted.
        arquivo.write(Arquivo({LinhaG(1, QDate(2024, 3, 8), CodigoBarras(5000, QDate(2024, 3, 10), 0), 5000)}, 7));
    }
    {
        // The import form lives in its own block and is gone before the list opens.
        TFArquivoRetorno form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(form.EscolherArquivo(caminho));
        // A value above zero means the file has its row in the database, which the list below
        // needs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !TFArquivoRetorno::Ocupado() && form.id_retorno > 0; }, 15000));
    }
    ASSERT_EQ(Linha("select count(*) from tb_retorno_bancario_registros where status = 'E'").value(0).toInt(), 1);

    TFRetornosBancario lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista.bt_excluir->isEnabled() && !lista.grid->Model()->Value(0, 0).isNull(); },
                                15000));
    lista.grid->SetCurrentRow(0);
    EXPECT_EQ(lista.grid->CurrentValue(0).toString(), QStringLiteral("IMPORTADO"));

    UI->Clear();
    UI->AnswerQuestion(false);
    lista.bt_excluir->click();
    // Both the file and its record must remain after a "no".
    EXPECT_EQ(Linha("select count(*) from tb_retorno_bancario").value(0).toInt(), 1);
    EXPECT_EQ(Linha("select count(*) from tb_retorno_bancario_registros").value(0).toInt(), 1);

    UI->Clear();
    UI->AnswerQuestion(true);
    lista.bt_excluir->click();
    // The question itself is not among the messages, so the success text stands alone.
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Arquivo de Retorno excluído com sucesso!")});
    EXPECT_EQ(Linha("select count(*) from tb_retorno_bancario").value(0).toInt(), 0);
    EXPECT_EQ(Linha("select count(*) from tb_retorno_bancario_registros").value(0).toInt(), 0);
    // The list reloads after the deletion. It is empty now, and without a row the buttons go back
    // to disabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista.grid->Model()->CountKnown() && !lista.bt_excluir->isEnabled(); }, 15000));
    EXPECT_FALSE(lista.bt_editar->isEnabled());
}

} // namespace
