// The registry forms of addresses and of the small property tables on copies of the shared
// fixture (city 1 SALVADOR/BA 2927408, the parameters' street 1 in Salvador): the IBGE rule of the
// cities, the street and district lists filtered on the municipality's city with that city
// proposed for a new record, and the one-description forms.

#include "KlvCadastroTest.h"
#include "TestRecusas.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UFCadBairros.h"
#include "UFCadFatorLocalizacao.h"
#include "UFCadIsencao.h"
#include "UFCadLogradouros.h"
#include "UFCadMotivoCancelamento.h"
#include "UFCadTICidade.h"
#include "UFCadTipoLogradouros.h"
#include "uPropertyFormsRegistrar.h"
#include "uPropertyRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QLabel>
#include <QPushButton>

using namespace Tarvik;

namespace {

// Drives the registry forms through their own widgets, as a user would, and then reads the tables
// with SQL to confirm what a save wrote or left alone. The fixture registers the classes and adds
// a second city with its own street and district, so a list that ignored its city filter would
// show extra rows. A typical path is open, compare the columns, press btNovo or btEditar, fill in,
// save and count rows. After a save the list has to be awaited before another row is picked.
// Scripted messages pile up in UI, so a test clears them before the action whose messages it
// compares.
const QString EnderecoIbgeRepetido = QStringLiteral("Já existe uma cidade com o código IBGE informado!");

} // namespace

class CadastrosEnderecoTest : public KlvCadastroTest {
protected:
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterTaxpayerClasses();
            RegisterPropertyClasses();
            RegisterPropertyForms();
        });
        // Another city with a street and a district, which the municipality's lists leave out.
        Executar(QStringLiteral("INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF, CEP) "
                                "VALUES (2, '2910800', 'FEIRA DE SANTANA', 'BA', '44000')"));
        // Goes after the city insert because the street, like the district below, refers to that
        // city by ID_CIDADE = 2.
        Executar(QStringLiteral("INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) "
                                "VALUES (3, 'GETÚLIO VARGAS', 2, 2)"));
        Executar(QStringLiteral("INSERT INTO TB_BAIRRO (ID_BAIRRO, DESCRICAO, ID_CIDADE) VALUES (3, 'KALILÂNDIA', 2)"));
        // The fixture's rows carry explicit ids, which do not move the generators. Each one is set
        // to the highest id in use, so the next city gets 3 and the next street or district 4;
        // left behind, a form's insert could draw an id already taken.
        Executar(QStringLiteral("SET GENERATOR TC_CIDADE_PK TO 2"));
        Executar(QStringLiteral("SET GENERATOR TB_LOGRADOURO_PK TO 3"));
        Executar(QStringLiteral("SET GENERATOR TB_BAIRRO_PK TO 3"));
    }
    // Expects a query with a single number, such as COUNT(*), which yields 0 rather than no row
    // when nothing matches.
    int Contar(const QString &sql) { return Value(sql).toInt(); }
    // Picks the first row whose cell equals the text exactly, so the list must be loaded already.
    // When the text is absent indexOf gives -1 and the ASSERT leaves only this helper: the test is
    // marked failed but goes on with the row that was current before.
    static void Selecionar(TFTarvikUIBaseCadastro &form, const QString &coluna, const QString &texto)
    {
        const int linha = Coluna(form, coluna).indexOf(texto);
        ASSERT_GE(linha, 0) << texto.toStdString();
        form.grid->SetCurrentRow(linha);
    }
};

TEST_F(CadastrosEnderecoTest, ACityCodeHeldByAnotherCityIsRefusedAndACitysOwnCodeIsAccepted)
{
    auto form = Abrir<TFCadTICidade, TCidade>();
    // UF first, then the city's name.
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewDESCRICAO")), (QStringList{"FEIRA DE SANTANA", "SALVADOR"}));
    // Brazil's 26 states and the Federal District make 27 entries; the first and last checked
    // below are the two ends of the alphabetical order.
    ASSERT_EQ(form->ed_uf->count(), 27);
    EXPECT_EQ(form->ed_uf->itemText(0), QStringLiteral("AC"));
    EXPECT_EQ(form->ed_uf->itemText(26), QStringLiteral("TO"));
    // An IBGE city code has seven digits, so the codes typed in this test fill the field exactly.
    EXPECT_EQ(form->ed_codigo_ibge->maxLength(), 7);
    EXPECT_EQ(form->ed_cep->maxLength(), 5);

    // A new city with Salvador's code: refused before the confirmation, nothing written.
    form->btNovo->click();
    form->ed_cidade->setText(QStringLiteral("OUTRA SALVADOR"));
    form->ed_uf->setCurrentText(QStringLiteral("BA"));
    form->ed_codigo_ibge->setText(QStringLiteral("2927408"));
    form->ed_cep->setText(QStringLiteral("40001"));
    // Clearing here lets the exact comparison below see the messages of this one click only.
    UI->Clear();
    form->btSalvar->click();
    EXPECT_EQ(UI->Messages(), QStringList{EnderecoIbgeRepetido});
    EXPECT_EQ(UI->Shown(TScriptedUserInteraction::TKind::Message).at(0).MessageKind, mtInformation);
    EXPECT_TRUE(UI->Shown(TScriptedUserInteraction::TKind::Question).empty());
    // The form stays in edit with what was typed, which the next step relies on: it changes the
    // code alone and saves the same record.
    EXPECT_TRUE(form->ed_codigo_ibge->hasFocus());
    // Two is Salvador plus the city added in SetUp.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_CIDADE")), 2);

    // Another code saves the new city, its CEP as typed.
    form->ed_codigo_ibge->setText(QStringLiteral("2905701"));
    EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_CIDADE WHERE CODIGO = '2905701' AND CEP = '40001' "
                                    "AND DESCRICAO = 'OUTRA SALVADOR' AND UF = 'BA'")),
              1);
    // The reload has to finish before a row is looked up, since Selecionar turns a position in the
    // list into the current row.
    AguardarLista(*form);

    // Salvador saved again with its own code: accepted.
    Selecionar(*form, QStringLiteral("viewDESCRICAO"), QStringLiteral("SALVADOR"));
    form->btEditar->click();
    EXPECT_EQ(form->ed_codigo_ibge->text(), QStringLiteral("2927408"));
    form->ed_cep->setText(QStringLiteral("40010"));
    // The duplicate check must leave out the record being edited: a search by code alone would
    // find city 1 itself under 2927408 and refuse every edit of it.
    EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    EXPECT_EQ(Value(QStringLiteral("SELECT CEP FROM TC_CIDADE WHERE ID_CIDADE = 1")).toString(), QStringLiteral("40010"));
    AguardarLista(*form);

    // Changing it to Feira de Santana's code: refused, the stored code unchanged.
    Selecionar(*form, QStringLiteral("viewDESCRICAO"), QStringLiteral("SALVADOR"));
    form->btEditar->click();
    // This code belongs to city 2 from SetUp, so the clash is with a different record, unlike the
    // save just above.
    form->ed_codigo_ibge->setText(QStringLiteral("2910800"));
    UI->Clear();
    form->btSalvar->click();
    EXPECT_EQ(UI->Messages(), QStringList{EnderecoIbgeRepetido});
    EXPECT_EQ(Value(QStringLiteral("SELECT CODIGO FROM TC_CIDADE WHERE ID_CIDADE = 1")).toString(), QStringLiteral("2927408"));
}

TEST_F(CadastrosEnderecoTest, StreetsAndDistrictsListTheMunicipalitysCityAndProposeItForANewRecord)
{
    {
        auto ruas = Abrir<TFCadLogradouros, TLogradouro>(QStringLiteral("TAB_LOGR"));
        // GETÚLIO VARGAS is missing because its street belongs to city 2; that absence is what
        // shows the filter at work.
        EXPECT_EQ(Coluna(*ruas, QStringLiteral("viewDESCRICAO")), (QStringList{"CHILE", "OCEÂNICA"}));
        EXPECT_EQ(Coluna(*ruas, QStringLiteral("viewCIDADE")), (QStringList{"SALVADOR", "SALVADOR"}));
        EXPECT_EQ(Coluna(*ruas, QStringLiteral("viewLOGRADOURO_TIPO")), (QStringList{"RUA", "AVENIDA"}));
        ruas->btNovo->click();
        // The field holds the city's IBGE code, not its ID_CIDADE. Saving translates it: 2927408
        // here ends up as ID_CIDADE = 1 in the row counted below.
        EXPECT_EQ(ruas->ed_cidade->text(), QStringLiteral("2927408"));
        EXPECT_EQ(ruas->lb_cidade->text(), QStringLiteral("SALVADOR"));
        Fotografar(*ruas, QStringLiteral("logradouros-novo"));
        ruas->ed_descricao->setText(QStringLiteral("SETE DE SETEMBRO"));
        // Setting the text is enough for the label to follow; the type field, unlike the city
        // field, takes the table's own id.
        ruas->ed_tipo->setText(QStringLiteral("2"));
        EXPECT_EQ(ruas->lb_tipo->text(), QStringLiteral("AVENIDA"));
        EXPECT_TRUE(Salvar(*ruas).isEmpty()) << qPrintable(UI->Messages().join('\n'));
        EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_LOGRADOURO WHERE DESCRICAO = 'SETE DE SETEMBRO' "
                                        "AND ID_LOGRADOURO_TIPO = 2 AND ID_CIDADE = 1")),
                  1);
        AguardarLista(*ruas);
        // A stored street shows its type's id and its city's IBGE code.
        Selecionar(*ruas, QStringLiteral("viewDESCRICAO"), QStringLiteral("CHILE"));
        ruas->btEditar->click();
        EXPECT_EQ(ruas->ed_tipo->text(), QStringLiteral("1"));
        EXPECT_EQ(ruas->lb_tipo->text(), QStringLiteral("RUA"));
        EXPECT_EQ(ruas->ed_cidade->text(), QStringLiteral("2927408"));
        // A city code that names no city.
        UI->Clear();
        ruas->ed_cidade->setText(QStringLiteral("1234567"));
        // Changing the text from code does not move the focus, so the exit handler that looks the
        // code up is called by hand with the parameters registered for this field.
        TButtonEditManager::GetInstance()->ButtonEditOnExit(ruas->ed_cidade,
                                                            *TButtonEditManager::GetInstance()->Parametros(ruas->ed_cidade));
        EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Cidade não encontrado!")});
        // Saved so anyway: refused naming the field (the program shows it in a box), the street's
        // city unchanged.
        const TRecusasGravadas recusas;
        // The result is ignored because the save is meant to fail; the recorder declared just
        // before has to be alive by now to catch the refusal.
        Salvar(*ruas);
        EXPECT_EQ(recusas.Mensagens(), QStringList{QStringLiteral("Cidade: o código \"1234567\" não está cadastrado.")});
        // Counting the street together with its old city shows that the unknown code neither
        // replaced the link nor emptied it.
        EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_LOGRADOURO WHERE DESCRICAO = 'CHILE' AND ID_CIDADE = 1")), 1);
    }
    {
        // A proposed IBGE code of the opener wins over the municipality's; without the filter
        // every city's districts list.
        auto bairros = Abrir<TFCadBairros, TBairro>(QStringLiteral("TAB_BAI"), ModoPadraoCadastro, [](TFCadBairros &f) {
            // Both fields are set through the opening callback because they shape the first list
            // and the new record's proposal.
            f.iniciar_com_filtro = false;
            f.ibge_cidade = QStringLiteral("2910800");
        });
        // BARRA and CENTRO belong to city 1 and KALILÂNDIA to city 2, so the three together show
        // that no city filter was applied.
        EXPECT_EQ(Coluna(*bairros, QStringLiteral("viewDESCRICAO")), (QStringList{"BARRA", "CENTRO", "KALILÂNDIA"}));
        bairros->btNovo->click();
        EXPECT_EQ(bairros->lb_cidade->text(), QStringLiteral("FEIRA DE SANTANA"));
    }
    // Opened again without the callback, the form falls back to its defaults: filtered list and
    // the municipality's city proposed.
    auto bairros = Abrir<TFCadBairros, TBairro>(QStringLiteral("TAB_BAI"));
    EXPECT_EQ(Coluna(*bairros, QStringLiteral("viewDESCRICAO")), (QStringList{"BARRA", "CENTRO"}));
    bairros->btNovo->click();
    EXPECT_EQ(bairros->ed_cidade->text(), QStringLiteral("2927408"));
    EXPECT_EQ(bairros->lb_cidade->text(), QStringLiteral("SALVADOR"));
    bairros->ed_bairro->setText(QStringLiteral("PITUBA"));
    EXPECT_TRUE(Salvar(*bairros).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_BAIRRO WHERE DESCRICAO = 'PITUBA' AND ID_CIDADE = 1")), 1);
}

TEST_F(CadastrosEnderecoTest, OneDescriptionFormsSaveTheirDescriptionInTheirOrder)
{
    // One row of the table below: how to open a form and what it should show. The opener is a
    // std::function returning the common base, because each form is built from its own pair of
    // form and entity types and could not otherwise sit in one vector.
    struct TCaso {
        std::function<std::unique_ptr<TFCadDescricao>()> Abrir;
        QString Tabela, Caption, Ordem;
        int Tamanho;
    };
    // Street types differ from the other three: they sort by description and allow 20 characters,
    // while the rest sort by their id and allow 100.
    const std::vector<TCaso> casos = {
        {[this] { return Abrir<TFCadTipoLogradouros, TLogradouroTipo>(QStringLiteral("TAB_TP_LOGR")); },
         QStringLiteral("TB_LOGRADOURO_TIPO"), QStringLiteral("Cadastro de Tipo de Logradouros"), QStringLiteral("DESCRICAO"), 20},
        {[this] { return Abrir<TFCadFatorLocalizacao, TFatorLocalizacao>(QStringLiteral("TAB_LOC")); },
         QStringLiteral("TB_FATOR_LOCALIZACAO"), QStringLiteral("Cadastro de Fator de Localização"),
         QStringLiteral("ID_FATOR_LOCALIZACAO"), 100},
        {[this] { return Abrir<TFCadIsencao, TIsencao>(QStringLiteral("TAB_ISENCAO")); },
         QStringLiteral("TB_ISENCAO"), QStringLiteral("Cadastro de Isenções"), QStringLiteral("ID_ISENCAO"), 100},
        {[this] { return Abrir<TFCadMotivoCancelamento, TMotivoCancelamento>(QStringLiteral("TAB_CAN")); },
         QStringLiteral("TB_MOTIVO_CANCELAMENTO"), QStringLiteral("Cadastro de Motivos de Cancelamento"),
         QStringLiteral("ID_MOTIVO_CANCELAMENTO"), 100},
    };
    for (const TCaso &caso : casos) {
        // Adds the table's name to a failure inside the loop, where the line number alone would
        // not tell the cases apart.
        SCOPED_TRACE(caso.Tabela.toStdString());
        auto form = caso.Abrir();
        EXPECT_TRUE(form->windowTitle().startsWith(caso.Caption)) << form->windowTitle().toStdString();
        // Must stop the test when there is no sorting, since the next line reads element 0.
        ASSERT_FALSE(form->view->Sorting().isEmpty());
        // The sorting keeps a column index, so the field's name is resolved to an index before
        // comparing.
        EXPECT_EQ(form->view->Sorting().at(0).Column, form->view->ColumnByField(caso.Ordem));
        EXPECT_EQ(form->ed_descricao->maxLength(), caso.Tamanho);
        form->btNovo->click();
        // A new record's code cannot be typed in these forms.
        EXPECT_FALSE(form->ed_codigo->isEnabled());
        // Typed in lower case, kept in upper case.
        QTest::keyClicks(form->ed_descricao, QStringLiteral("zona nova"));
        EXPECT_EQ(form->ed_descricao->text(), QStringLiteral("ZONA NOVA"));
        EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
        EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DESCRICAO = 'ZONA NOVA'").arg(caso.Tabela)), 1);
        AguardarLista(*form);
    }
    auto fator = Abrir<TFCadFatorLocalizacao, TFatorLocalizacao>(QStringLiteral("TAB_LOC"));
    EXPECT_EQ(fator->ed_descricao->toolTip(), QStringLiteral("Descrição do Fator de Localização"));
    // A street type longer than 20 characters cannot be typed.
    auto tipos = Abrir<TFCadTipoLogradouros, TLogradouroTipo>(QStringLiteral("TAB_TP_LOGR"));
    tipos->btNovo->click();
    QTest::keyClicks(tipos->ed_descricao, QStringLiteral("TRAVESSA DE PEDESTRES DA PRAIA"));
    // TRAVESSA, DE and the first eight letters of PEDESTRES make 8 + 1 + 2 + 1 + 8 = 20
    // characters; the remaining ten of the thirty typed are dropped.
    EXPECT_EQ(tipos->ed_descricao->text(), QStringLiteral("TRAVESSA DE PEDESTRE"));
}
