// The occupancy permit form, its fee arithmetic and its print options dialog on copies of the
// shared fixture, extended with the permit's revenue (HABITE, 2,50 per m²), an index revenue and
// a UFM value: what a save stores and refuses, the HABITE line following the area, the line
// editor's refusals, duplication, view mode, and each page rendered.

#include "KlvCadastroTest.h"
#include "TestEditoresSomenteLeitura.h"

#include "Entidades.Klv.h"
#include "UEditoresLetras.h"
#include "UFCadHabite.h"
#include "UFImprimirHabite.h"
#include "UHabiteCalculo.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include "Tarvik.UI.FormManager.h"

#include <QCheckBox>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// The calculation's inputs without a database: revenues by id, one parameters row, one UFM value.
class THabiteConsultasFixas : public IAlvaraConsultas {
public:
    // Keyed by revenue id. A test fills it through Adicionar before the calculation asks for
    // anything.
    std::map<int32_t, std::shared_ptr<TReceita>> Receitas;
    // One object shared with the calculation through the pointer, so a test can change the
    // parameters between two runs without building the queries anew.
    std::shared_ptr<TParametro> Parametro = std::make_shared<TParametro>();
    // Zero plays the part of a date for which no UFM value is recorded.
    double Ufm = 0;

    std::shared_ptr<TReceita> Receita(int32_t AId) override
    {
        // An unknown id gives null. Looking it up with find keeps the map unchanged, whereas
        // operator[] would insert an empty entry.
        const auto it = Receitas.find(AId);
        return it == Receitas.end() ? nullptr : it->second;
    }
    std::shared_ptr<TParametro> Parametros() override { return Parametro; }
    // The date is ignored: every day has the same value within one case.
    double ValorUfm(const QDate &) override { return Ufm; }

    void Adicionar(int32_t AId, const QString &ADescricao, const QString &ATipo, double AValor)
    {
        auto r = std::make_shared<TReceita>();
        r->IdReceita = AId;
        // The id is padded to four digits, so revenue 9 gets the code 11210009.
        r->Codigo = QStringLiteral("1121%1").arg(AId, 4, 10, QLatin1Char('0'));
        r->Descricao = ADescricao;
        r->ValorTipo = ATipo;
        r->Valor = AValor;
        // Adding an id again replaces the revenue stored under it.
        Receitas[AId] = r;
    }
};

// Extends the fixture with what the occupancy fee needs and drives the form through its editors.
// NovoHabite fills a complete permit, so a test that expects a refusal changes only the one thing
// it is about.
class CadastroHabiteFormTest : public KlvCadastroTest {
protected:
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        // The entity classes and the forms of the three areas are registered through this
        // callback, since the permit form also works with taxpayers and revenues.
        Preparar([] {
            RegisterCollectionClasses();
            RegisterTaxpayerClasses();
            RegisterPermitsClasses();
            RegisterCollectionForms();
            RegisterTaxpayerForms();
            RegisterPermitsForms();
        });
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (9, '11210300', 'TAXA DE HABITE-SE', 2.5, 'V', 'N', 1)"));
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (10, '11210400', 'TAXA DE VISTORIA', 3, 'I', 'N', 1)"));
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (11, '11210500', 'TAXA DE NUMERAÇÃO', 2, 'U', 'N', 1)"));
        // Dated long before any permit of these tests, so that it is the value in force for
        // today's issue date. The user line of 2 UFM = 9,00 depends on it.
        Executar(QStringLiteral("INSERT INTO TB_UFIR (ID_UFIR, DATA, VALOR) VALUES (1, '2000-01-01', 4.5)"));
        // Makes revenue 9 the one the automatic HABITE line uses. The other settings of the row
        // stay as the fixture has them.
        Executar(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_HABITE = 9"));
    }

    // The optional callback receives the form before the test does; the duplication test uses it
    // to set the source number. The result can be null and is asserted by the callers.
    std::unique_ptr<TFCadHabite> AbrirHabite(TModo modo = ModoPadraoCadastro,
                                             const std::function<void(TFCadHabite &)> &antes = {})
    {
        auto form = Abrir<TFCadHabite, THabite>(QString(), modo, antes);
        if (form)
            form->resize(1000, 980);
        return form;
    }
    // A new permit of the bakery (taxpayer 2) with every mandatory editor filled, area as typed.
    static void NovoHabite(TFCadHabite &form, const QString &area)
    {
        form.btNovo->click();
        // The first entry of the list is the one stored as T.
        form.ed_tipo_habite->setCurrentIndex(0);
        form.ed_contribuinte->setText(QStringLiteral("2"));
        form.ed_responsavel_tecnico->setText(QStringLiteral("JOÃO ENGENHEIRO"));
        form.ed_crea_numero->setText(QStringLiteral("12345-D"));
        form.ed_crea_uf->setCurrentText(QStringLiteral("BA"));
        form.ed_nome_obra->setText(QStringLiteral("EDIFÍCIO AURORA"));
        form.ed_art->setText(QStringLiteral("ART-998"));
        form.ed_qtd_unidades->setText(QStringLiteral("4"));
        form.ed_alvara->setText(QStringLiteral("A-77"));
        form.ed_data_inicial->SetDate(QDate(2023, 1, 10));
        form.ed_especificacao->setPlainText(QStringLiteral("Quatro apartamentos de dois quartos."));
        // The area comes last, when the rest of the permit is already filled in, and sets off the
        // fee calculation.
        SairDaArea(form, area);
    }
    static void SairDaArea(TFCadHabite &form, const QString &area)
    {
        form.ed_area_total->setText(area);
        // setText does not emit editingFinished; Qt sends it on Enter or when the focus leaves.
        // The form recalculates on leaving the area, so the signal is sent by hand.
        emit form.ed_area_total->editingFinished();
    }
    // Cells without an item are returned as empty strings, which keeps the list in step with the
    // rows.
    static QStringList Coluna(QTableWidget *t, int coluna)
    {
        QStringList textos;
        for (int r = 0; r < t->rowCount(); ++r)
            textos << (t->item(r, coluna) ? t->item(r, coluna)->text() : QString());
        return textos;
    }
    void AdicionarLinha(TFCadHabite &form, int32_t receita, const QString &tipo, const QString &valor)
    {
        // The revenue goes in first because it brings its own type along. An empty type or value
        // here leaves what the revenue brought untouched, which is how the index revenue gets to
        // the OK button with its I.
        form.gbImpostos->btAdicionar->click();
        form.gbImpostos->ed_imposto->setText(QString::number(receita));
        if (!tipo.isEmpty())
            form.gbImpostos->ed_tipo->SetLetra(tipo);
        if (!valor.isEmpty())
            form.gbImpostos->ed_aliquota->setText(valor);
        form.gbImpostos->btOK->click();
    }
    int QtdHabites() { return Value(QStringLiteral("SELECT COUNT(*) FROM TB_HABITE")).toInt(); }
};

} // namespace

// Tests the calculation alone, without a form. Each case sets parameters and UFM, runs a new
// calculation and compares its lines, including their order.
TEST_F(CadastroHabiteFormTest, TheFeeLinesFollowTheAreaTheRateAndTheUfm)
{
    auto consultas = std::make_shared<THabiteConsultasFixas>();
    consultas->Adicionar(9, QStringLiteral("HABITE V"), QStringLiteral("V"), 2.5);
    consultas->Adicionar(12, QStringLiteral("HABITE U"), QStringLiteral("U"), 0.5);
    consultas->Adicionar(13, QStringLiteral("HABITE I"), QStringLiteral("I"), 3);
    consultas->Adicionar(7, QStringLiteral("EXPEDIENTE"), QStringLiteral("U"), 10);
    struct Caso {
        int32_t Receita;
        double Area, Ufm;
        bool CobrarTaxa;
        QStringList Esperado; // "tipo:valor" of the lines in order
    };
    // The values follow from type and rate. V: 120 m² × 2,5 = 300. U: 120 m² × 0,5 UFM × 4,5 =
    // 270, or 0 without a UFM value, where the line itself still appears. The processing fee is 10
    // UFM × 4,5 = 45 and does not depend on the area. An area of zero or below gives no HABITE
    // line.
    const std::vector<Caso> casos{
        {9, 120, 4.5, false, {"HABITE:300"}},
        {9, 0, 4.5, false, {}},
        {9, -5, 4.5, false, {}},
        {12, 120, 4.5, false, {"HABITE:270"}},
        {12, 120, 0, false, {"HABITE:0"}}, // no UFM recorded for the date
        {13, 120, 4.5, false, {}},         // an index revenue has no base here
        {9, 120, 4.5, true, {"HABITE:300", "TAXA:45"}},
        {9, 0, 4.5, true, {"TAXA:45"}},
    };
    for (const Caso &caso : casos) {
        // Puts the inputs of the case into a failure message, since all cases share the same
        // assertion.
        SCOPED_TRACE(QStringLiteral("receita %1 área %2 ufm %3 taxa %4")
                         .arg(caso.Receita)
                         .arg(caso.Area)
                         .arg(caso.Ufm)
                         .arg(caso.CobrarTaxa)
                         .toStdString());
        // Parameters and UFM must be in place before Recalcular, which reads them through the
        // query object.
        consultas->Parametro->IdReceitaHabite = caso.Receita;
        consultas->Parametro->IdReceitaTaxa = 7;
        consultas->Parametro->HabiteTipoCalculo = QStringLiteral("A");
        consultas->Parametro->HabiteCobrarTxExpediente = caso.CobrarTaxa ? QStringLiteral("S") : QStringLiteral("N");
        consultas->Ufm = caso.Ufm;
        // A new object for each case, so no line of the previous case can remain.
        THabiteCalculo calculo(consultas);
        calculo.Inserindo = true;
        calculo.Area = caso.Area;
        calculo.Recalcular();
        QStringList linhas;
        // Type and value go into one text per line; whole amounts print without decimals, hence
        // "300" and not "300,00".
        for (const TLinhaReceita &l : calculo.Linhas())
            linhas << QStringLiteral("%1:%2").arg(l.TipoImposto).arg(l.Valor);
        EXPECT_EQ(linhas, caso.Esperado);
    }

    // Manual calculation adds no HABITE line; an emitted permit is not recalculated.
    consultas->Parametro->IdReceitaHabite = 9;
    consultas->Parametro->HabiteCobrarTxExpediente = QStringLiteral("N");
    consultas->Parametro->HabiteTipoCalculo = QStringLiteral("M");
    THabiteCalculo manual(consultas);
    // With 100 m² and insertion on, the automatic mode would have given 250, so the empty result
    // is due to M alone.
    manual.Inserindo = true;
    manual.Area = 100;
    manual.Recalcular();
    EXPECT_TRUE(manual.Linhas().empty());
    // Set back to A before the next check; otherwise the manual mode, and not the status E, could
    // explain the empty result.
    consultas->Parametro->HabiteTipoCalculo = QStringLiteral("A");
    THabiteCalculo emitido(consultas);
    emitido.Status = QStringLiteral("E");
    emitido.Area = 100;
    emitido.Recalcular();
    EXPECT_TRUE(emitido.Linhas().empty());
}

// With an area of zero the calculation produces no HABITE line, and the save must refuse a permit
// that lacks it.
TEST_F(CadastroHabiteFormTest, AreaZeroHasNoHabiteLineAndTheSaveStops)
{
    auto form = AbrirHabite();
    ASSERT_TRUE(form);
    Fotografar(*form, QStringLiteral("habite-navegacao"));
    // Every mandatory editor is filled, so the missing HABITE line is the only thing left to
    // complain about.
    NovoHabite(*form, QStringLiteral("0"));
    const QDate hoje = TFuncoes::getDataCliente();
    EXPECT_EQ(form->ed_data_emissao->Date(), hoje);
    EXPECT_EQ(form->ed_data_vencimento->Date(), hoje);
    EXPECT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 0);
    // The taxpayer's address is proposed for the work while no street is typed.
    EXPECT_EQ(form->lb_contribuinte->text(), QStringLiteral("PADARIA BOM PÃO LTDA"));
    EXPECT_EQ(form->lb_cpf_cnpj_contribuinte->text(), QStringLiteral("11.222.333/0001-81"));
    // Street, number and district all come from taxpayer 2; NovoHabite types none of them.
    EXPECT_EQ(form->ed_logradouro->text(), QStringLiteral("2"));
    EXPECT_EQ(form->ed_numero->text(), QStringLiteral("1500"));
    EXPECT_EQ(form->ed_bairro->text(), QStringLiteral("2"));
    EXPECT_EQ(form->lb_bairro->text(), QStringLiteral("BARRA"));
    Fotografar(*form, QStringLiteral("habite-insercao"));
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("Faltou informar a receita de Habite-se!")});
    EXPECT_EQ(QtdHabites(), 0);
}

// Covers the way from the area to the stored columns: two automatic lines, a change of area, a
// user line, and then slot by slot what the save wrote.
TEST_F(CadastroHabiteFormTest, TheHabiteLineFollowsTheAreaAndTheSaveStoresTheSlots)
{
    // Switches on the processing fee, which then appears as a second automatic line after HABITE.
    // Done before the form is opened.
    Executar(QStringLiteral("UPDATE TB_PARAMETROS SET HABITE_COBRAR_TX_EXPEDIENTE = 'S'"));
    auto form = AbrirHabite();
    ASSERT_TRUE(form);
    NovoHabite(*form, QStringLiteral("120"));
    EXPECT_EQ(Coluna(form->gbImpostos->cdsImpostos, 1), (QStringList{QStringLiteral("TAXA DE HABITE-SE"), QStringLiteral("TAXA DE LICENÇA")}));
    // 120 m² × 2,50 = 300,00.
    EXPECT_EQ(Coluna(form->gbImpostos->cdsImpostos, 4), (QStringList{QStringLiteral("300,00"), QStringLiteral("80,00")}));
    // The stored code 11210300 is shown with its group separators.
    EXPECT_EQ(Coluna(form->gbImpostos->cdsImpostos, 0).value(0), QStringLiteral("1121.03.00"));
    // Leaving the area again updates the same row.
    SairDaArea(*form, QStringLiteral("100"));
    // 100 m² × 2,50 = 250,00. Two rows remain: the new area changes the line already there and
    // adds none.
    EXPECT_EQ(Coluna(form->gbImpostos->cdsImpostos, 4), (QStringList{QStringLiteral("250,00"), QStringLiteral("80,00")}));
    ASSERT_EQ(form->Calculo().Linhas().size(), 2u);
    // The calculation keeps its lines in the order of the table, HABITE first.
    EXPECT_EQ(form->Calculo().Linhas()[0].TipoImposto, QStringLiteral("HABITE"));
    // A user line in UFM: 2 × 4,50.
    AdicionarLinha(*form, 11, QStringLiteral("U"), QStringLiteral("2"));
    EXPECT_EQ(Coluna(form->gbImpostos->cdsImpostos, 4).value(2), QStringLiteral("9,00"));
    // Column 3 shows the number of UFM entered, and column 4 the amount it comes to.
    EXPECT_EQ(Coluna(form->gbImpostos->cdsImpostos, 3).value(2), QStringLiteral("2,00"));
    form->ed_cep->setText(QStringLiteral("40140-000"));
    // The end date of the work is optional; left empty it must be stored as null.
    form->ed_data_final->clear();
    Fotografar(*form, QStringLiteral("habite-linhas"));
    EXPECT_TRUE(Salvar(*form).isEmpty());
    // An assertion rather than an expectation, because the queries below have no WHERE and rely on
    // a single row.
    ASSERT_EQ(QtdHabites(), 1);
    // Takes any SQL expression, not just a column name, so several columns can be joined and
    // compared at once.
    const auto campo = [this](const char *ACampo) {
        return Value(QStringLiteral("SELECT %1 FROM TB_HABITE").arg(QLatin1String(ACampo)));
    };
    EXPECT_EQ(campo("REC1_ID || ':' || REC1_TIPO_RECEITA || ':' || REC1_TIPO_VALOR || ':' || REC1_VALOR").toString(),
              QStringLiteral("9:HABITE:V:250.00"));
    EXPECT_EQ(campo("REC2_ID || ':' || REC2_TIPO_RECEITA || ':' || REC2_VALOR").toString(), QStringLiteral("7:TAXA:80.00"));
    // The user line has no revenue type, and a null would turn the whole joined text into null.
    // COALESCE leaves an empty place instead, seen as "11::U".
    EXPECT_EQ(campo("REC3_ID || ':' || COALESCE(REC3_TIPO_RECEITA, '') || ':' || REC3_TIPO_VALOR || ':' || REC3_REFERENCIA "
                    "|| ':' || REC3_VALOR")
                  .toString(),
              QStringLiteral("11::U:2.00:9.00"));
    EXPECT_TRUE(campo("REC4_ID").isNull());
    // 250,00 + 80,00 + 9,00 = 339,00.
    EXPECT_DOUBLE_EQ(campo("VALOR_TOTAL_RECEITAS").toDouble(), 339);
    EXPECT_DOUBLE_EQ(campo("BASE_CALCULO").toDouble(), 0);
    EXPECT_EQ(campo("STATUS").toString(), QStringLiteral("L"));
    EXPECT_EQ(campo("QTD_IMPRESSAO").toInt(), 0);
    // Typed with a hyphen, stored as digits only.
    EXPECT_EQ(campo("CEP").toString(), QStringLiteral("40140000"));
    EXPECT_EQ(campo("OBRA_QTD_UNIDADES").toInt(), 4);
    EXPECT_TRUE(campo("OBRA_DATA_FINAL").isNull());
    EXPECT_EQ(campo("TIPO").toString(), QStringLiteral("T"));
    EXPECT_EQ(campo("CREA_UF").toString(), QStringLiteral("BA"));
    EXPECT_EQ(campo("ID_CONTRIBUINTE").toInt(), 2);
}

// Tries three things the line editor must refuse: an index revenue, the HABITE revenue typed by
// hand, and the removal of the automatic line.
TEST_F(CadastroHabiteFormTest, TheLineEditorRefusesIndexRevenuesAndAutomaticLines)
{
    auto form = AbrirHabite();
    ASSERT_TRUE(form);
    NovoHabite(*form, QStringLiteral("120"));
    form->activateWindow();
    // The focus check further down works only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The index revenue brings its I into the type; OK warns and adds nothing.
    UI->Clear();
    AdicionarLinha(*form, 10, QString(), QString());
    EXPECT_EQ(form->gbImpostos->ed_tipo->Letra(), QStringLiteral("I"));
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral(
                                  "A receita TAXA DE VISTORIA não pode ser do tipo I (Índice). Escolha o tipo V-Valor ou U-UFM!")});
    // The list above holds only texts; the kind of the box, a warning, has to be read from the
    // recorded calls.
    const auto caixas = UI->Shown(TScriptedUserInteraction::TKind::Message);
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].MessageKind, mtWarning);
    EXPECT_TRUE(form->gbImpostos->ed_tipo->hasFocus() || form->gbImpostos->ed_tipo->lineEdit()->hasFocus());
    // A refused line keeps the editor open with its entries, and that is why the save below is
    // refused as well.
    EXPECT_TRUE(form->EditandoImposto());
    Fotografar(*form, QStringLiteral("habite-editor-linha"));
    // The one row is the automatic HABITE line for the 120 m².
    EXPECT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 1);
    // Saving while the editor is open is refused.
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("Imposto/Taxa ainda não salvo!")});
    form->gbImpostos->btCancelar->click();
    EXPECT_FALSE(form->EditandoImposto());
    // Asks for visibility relative to the form, so the answer depends on the line editor's state
    // and not on whether the window is on the screen.
    EXPECT_TRUE(form->gbImpostos->btAdicionar->isVisibleTo(form.get()));

    // The HABITE revenue typed by hand is the automatic line's.
    UI->Clear();
    AdicionarLinha(*form, 9, QStringLiteral("V"), QStringLiteral("10"));
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral(
                                  "A receita HABITE não pode ser alterada, pois já foi incluída automaticamente pelo sistema!")});
    // The refusal left the editor open; it is closed here so that the removal starts from the
    // list.
    form->gbImpostos->btCancelar->click();
    // Nor can the user remove it.
    UI->Clear();
    // A yes is prepared, so the row's survival shows that the refusal does not depend on the
    // user's answer.
    UI->AnswerQuestion(true);
    form->gbImpostos->cdsImpostos->selectRow(0);
    form->gbImpostos->btRemover->click();
    EXPECT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 1);
    EXPECT_EQ(UI->Messages().value(0), QStringLiteral("O imposto/taxa TAXA DE HABITE-SE não pode ser removido, pois foi "
                                                      "adicionado automaticamente pelo sistema!"));
    EXPECT_EQ(QtdHabites(), 0);
}

// The add button stops the user at five lines, but a line that comes from the area does not pass
// through it. The save has to check the number again.
TEST_F(CadastroHabiteFormTest, MoreThanFiveLinesAreRefusedOnSave)
{
    // Five further revenues, one for each slot. arg replaces every %1 in the statement, so id 20
    // gets the code 112120 and the name TAXA 20.
    for (int id = 20; id < 25; ++id)
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO) "
                                "VALUES (%1, '1121%1', 'TAXA %1', 1, 'V', 'N')")
                     .arg(id));
    auto form = AbrirHabite();
    ASSERT_TRUE(form);
    // An area of zero keeps the HABITE line away while the user fills all five slots.
    NovoHabite(*form, QStringLiteral("0"));
    for (int id = 20; id < 25; ++id)
        AdicionarLinha(*form, id, QStringLiteral("V"), QStringLiteral("1"));
    EXPECT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 5);
    UI->Clear();
    form->gbImpostos->btAdicionar->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Só é permitido no máximo 5 (cinco) impostos/taxas!!")});
    // The sixth attempt does not even open the editor, so no open line can be what stops the save
    // below.
    EXPECT_FALSE(form->EditandoImposto());
    // The automatic line comes on top of the five: the save refuses the sixth.
    SairDaArea(*form, QStringLiteral("10"));
    EXPECT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 6);
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("Só é permitido no máximo 5 (cinco) impostos/taxas!!")});
    EXPECT_EQ(QtdHabites(), 0);
}

// The new permit takes over the work and its address, but the taxpayer has to be chosen again and
// the user's fee lines stay behind.
TEST_F(CadastroHabiteFormTest, ADuplicateCopiesTheWorkButNotTheTaxpayerNorTheUserLines)
{
    // The source is an emitted permit with one line of each kind: the automatic HABITE of 200 (80
    // m² × 2,50) and a user line of 4,50 (1 UFM).
    Executar(QStringLiteral(
        "INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, OBRA_AREA_TOTAL, OBRA_QTD_UNIDADES, "
        "OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_CONTRIBUINTE, "
        "RESPONSAVEL_TECNICO, CREA_NUM, CREA_UF, ESPECIFICACAO, OBSERVACAO, BASE_CALCULO, REC1_ID, REC1_TIPO_RECEITA, "
        "REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, REC2_ID, REC2_TIPO_VALOR, REC2_BASE_CALCULO, "
        "REC2_REFERENCIA, REC2_VALOR, VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS) VALUES (5, 'P', DATE '2024-05-02', "
        "DATE '2024-05-31', 'CASA AZUL', 80, 1, DATE '2023-01-10', 'A-9', 1, '12', 1, '40020000', 1, 'ANA ARQUITETA', '777', "
        "'SE', 'Casa térrea.', 'Sem garagem.', 0, 9, 'HABITE', 'V', 0, 2.5, 200, 11, 'U', 0, 1, 4.5, 204.5, 1, 'E')"));
    // The source number has to be in the form before btNovo is clicked, since the click starts the
    // new permit from it.
    auto form = AbrirHabite(ModoPadraoCadastro, [](TFCadHabite &f) { f.id_habite_para_duplicar = 5; });
    ASSERT_TRUE(form);
    form->btNovo->click();
    // The issue date is today's and not the 2 May 2024 of the source.
    EXPECT_EQ(form->ed_data_emissao->Date(), TFuncoes::getDataCliente());
    EXPECT_TRUE(form->ed_contribuinte->text().isEmpty());
    EXPECT_EQ(form->ed_nome_obra->text(), QStringLiteral("CASA AZUL"));
    EXPECT_EQ(form->ed_tipo_habite->currentText(), QStringLiteral("P - Parcial"));
    EXPECT_EQ(form->ed_logradouro->text(), QStringLiteral("1"));
    EXPECT_EQ(form->ed_crea_uf->currentText(), QStringLiteral("SE"));
    EXPECT_EQ(form->ed_observacao->toPlainText(), QStringLiteral("Sem garagem."));
    // Only the HABITE line is there; the user line of 4,50 has not been copied.
    EXPECT_EQ(Coluna(form->gbImpostos->cdsImpostos, 4), QStringList{QStringLiteral("200,00")});
    Fotografar(*form, QStringLiteral("habite-duplicacao"));
    // The taxpayer is mandatory again.
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("Preencha todos os campos obrigatórios!")});
    // The only row is the source inserted above.
    EXPECT_EQ(QtdHabites(), 1);
}

// An emitted permit must show what was charged when it was stored, whatever the revenue costs
// today, and must accept no input.
TEST_F(CadastroHabiteFormTest, AnEmittedPermitOpensReadOnlyWithItsStoredLines)
{
    // The stored line uses a rate of 1,75, unlike the 2,50 of the revenue: 80 m² × 1,75 = 140.
    Executar(QStringLiteral(
        "INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, OBRA_AREA_TOTAL, OBRA_QTD_UNIDADES, "
        "OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_CONTRIBUINTE, "
        "RESPONSAVEL_TECNICO, CREA_NUM, CREA_UF, ESPECIFICACAO, BASE_CALCULO, REC1_ID, REC1_TIPO_RECEITA, REC1_TIPO_VALOR, "
        "REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS) VALUES (1234, 'T', "
        "DATE '2024-05-02', DATE '2024-05-31', 'CASA AZUL', 80, 1, DATE '2023-01-10', 'A-9', 1, '12', 1, '40020000', 1, "
        "'ANA ARQUITETA', '777', 'SE', 'Casa térrea.', 0, 9, 'HABITE', 'V', 0, 1.75, 140, 140, 1, 'E')"));
    // Raises the current rate to 9. A recalculation on opening would show 720,00, so the 140,00
    // expected below can only be the stored value.
    Executar(QStringLiteral("UPDATE TB_RECEITA SET VALOR = 9 WHERE ID_RECEITA = 9"));
    // As the workspace opens it: one permit in view mode, in a tab of the main window.
    QMainWindow janela;
    auto *area = new QMdiArea(&janela);
    area->setViewMode(QMdiArea::TabbedView);
    janela.setCentralWidget(area);
    janela.resize(1100, 1000);
    // The area is registered with the singleton before the form is opened, and taken back at the
    // end because it dies with the local main window.
    TFormManager::GetInstance()->SetMdiArea(area);
    janela.show();
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
    TFormCadastroEntry entrada;
    entrada.DAO = dao;
    entrada.Modo = TModo(modoVisualizacao | pnlCadastro);
    entrada.Entity = dao->Find(typeid(THabite), QVariant(1234));
    // The test does not own this form; the pointer must not be used once the subwindows have been
    // closed.
    auto *form = qobject_cast<TFCadHabite *>(TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFCadHabite"), entrada));
    ASSERT_NE(form, nullptr);
    QApplication::processEvents();
    // The number is shown with a thousands separator, so 1234 becomes 1.234.
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("1.234"));
    EXPECT_EQ(Coluna(form->gbImpostos->cdsImpostos, 4), QStringList{QStringLiteral("140,00")});
    // The reference column shows dashes for this V line although 1.75 is stored; a U line shows
    // its number of UFM there.
    EXPECT_EQ(Coluna(form->gbImpostos->cdsImpostos, 3), QStringList{QStringLiteral("------")});
    EXPECT_FALSE(form->gbObra->isEnabled());
    EXPECT_FALSE(form->gbImpostos->isEnabled());
    EXPECT_FALSE(form->ed_data_emissao->isEnabled());
    // In view mode the add button is hidden and not merely disabled along with its group.
    EXPECT_FALSE(form->gbImpostos->btAdicionar->isVisibleTo(form));
    EXPECT_EQ(form->lb_contribuinte->text(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(form->ed_logradouro->text(), QStringLiteral("1"));
    EXPECT_EQ(form->ed_numero->text(), QStringLiteral("12"));
    // Tries the editors for input and returns those that accept it, which goes further than the
    // checks of single groups above.
    EXPECT_EQ(EditoresQueAceitamEntrada(form), QStringList());
    Fotografar(janela, QStringLiteral("habite-visualizacao"));
    // Makes closing destroy the subwindows with their forms; by default they would only be hidden.
    for (QMdiSubWindow *w : area->subWindowList())
        w->setAttribute(Qt::WA_DeleteOnClose);
    area->closeAllSubWindows();
    QApplication::processEvents();
    TFormManager::GetInstance()->SetMdiArea(nullptr);
}

// Two dialogs are needed: the first shows what happens to presets and to a cancel, the second the
// answers an untouched dialog gives.
TEST_F(CadastroHabiteFormTest, PrintOptionsKeepThePresetPermitAnswerAndStartTheDamAtYes)
{
    TFImprimirHabite dialogo;
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Opções de Impressão"));
    EXPECT_EQ(dialogo.RzBitBtn1->text(), QStringLiteral("Emitir Habite-se"));
    dialogo.ed_habite->SetLetra(QStringLiteral("N"));
    dialogo.ed_dam->SetLetra(QStringLiteral("N"));
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    EXPECT_EQ(dialogo.ed_habite->Letra(), QStringLiteral("N"));
    // Showing the dialog sets the DAM to S and so overrides the preset N, while the permit's N is
    // kept.
    EXPECT_EQ(dialogo.ed_dam->Letra(), QStringLiteral("S"));
    Fotografar(dialogo, QStringLiteral("imprimir-habite"));
    // The second button closes the dialog as rejected, which tells the caller to print nothing.
    dialogo.RzBitBtn2->click();
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);

    TFImprimirHabite vazio;
    vazio.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&vazio));
    // Without a preset the permit's answer starts at S.
    EXPECT_EQ(vazio.ed_habite->Letra(), QStringLiteral("S"));
    vazio.RzBitBtn1->click();
    EXPECT_EQ(vazio.result(), QDialog::Accepted);
    EXPECT_TRUE(vazio.ImprimirHabite);
    EXPECT_TRUE(vazio.ImprimirDam);
    // The box for a separate sheet was not touched, so it counts as no.
    EXPECT_FALSE(vazio.DamFolhaSeparada);
}
