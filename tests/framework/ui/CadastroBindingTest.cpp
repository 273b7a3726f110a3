/*
 * Ties Qt editors to entity members through TVinculos and checks what crosses in each direction:
 * text typed in an editor goes through FormToObject into an entity, and an entity's values go
 * through ObjectToForm back into the editors. The first tests use bare widgets and small entities
 * mapped here, so they need no database. Those built on CadastroTest run whole forms, code lookups
 * and TFormManager::VerificarCadastro over the fixture's connection. A refused text travels as
 * EcxEditValidationError and is turned into its message for comparison, while a binding that
 * cannot work is expected to throw as soon as it is declared. Forms registered with TFormManager
 * are kept by name, so a name registered in one test can turn up in another.
 */
#include "CadastroTestSupport.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Base.Cadastro.Binding.h"
#include "Tarvik.UI.Exceptions.h"
#include "Tarvik.UI.FormManager.h"

#include <QPushButton>
#include <QTabWidget>

#include <cstring>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// An entity with a member of each kind a form binds (no table: the binding never reads one).
struct TVinculoTeste : public TEntity {
    QString Codigo;
    QString Nome;
    // Plain numbers start at 0, so a test can tell a member that was never written from one that
    // took the editor's value.
    int32_t Quantidade = 0;
    // The optional members can hold NULL; their plain neighbours cannot, and an empty editor
    // leaves those with the type's empty value. The pairs Quantidade and Ordem, Valor and
    // Desconto, Inicio and Fim cover both cases for each type.
    std::optional<int32_t> Ordem;
    double Valor = 0;
    std::optional<double> Desconto;
    QDate Inicio;
    std::optional<QDate> Fim;
    bool Ativo = false;
    QString Urbano;
    QString Tipo;
    QString Observacao;

    // The lengths, precisions and Required calls here are what the tests later look for in the
    // editors: Length(10) becomes the line edit's maxLength of 10, Required becomes a tag of 1,
    // and Precision(15, 2) rounds a typed 1234,567 to 1234.57. Changing a number here means
    // changing the expectations too.
    static void Map(TEntityMap<TVinculoTeste> &m)
    {
        m.Table("TB_VINCULO_TESTE");
        m.Key<&TVinculoTeste::Codigo>("CODIGO").Length(4);
        m.Column<&TVinculoTeste::Nome>("NOME").Length(10).Required();
        m.Column<&TVinculoTeste::Quantidade>("QUANTIDADE");
        m.Column<&TVinculoTeste::Ordem>("ORDEM");
        m.Column<&TVinculoTeste::Valor>("VALOR").Precision(15, 2).Required();
        m.Column<&TVinculoTeste::Desconto>("DESCONTO").Precision(15, 2);
        m.Column<&TVinculoTeste::Inicio>("INICIO");
        m.Column<&TVinculoTeste::Fim>("FIM");
        m.Column<&TVinculoTeste::Ativo>("ATIVO");
        m.Column<&TVinculoTeste::Urbano>("URBANO").Length(1);
        m.Column<&TVinculoTeste::Tipo>("TIPO").Length(1);
        m.Column<&TVinculoTeste::Observacao>("OBSERVACAO").Length(20);
    }
};

// Editors of each kind, bound as a form binds them.
struct TEditoresTeste {
    // Parent of all the editors, which it deletes with itself. It has to be declared before them,
    // because their initialisers take its address and members are built in order of declaration.
    QWidget Pai;
    QLineEdit *Codigo = new QLineEdit(&Pai), *Nome = new QLineEdit(&Pai), *Quantidade = new QLineEdit(&Pai),
              *Ordem = new QLineEdit(&Pai), *Valor = new QLineEdit(&Pai);
    TCurrencyEdit *Desconto = new TCurrencyEdit(&Pai);
    TDateEdit *Inicio = new TDateEdit(&Pai), *Fim = new TDateEdit(&Pai);
    QCheckBox *Ativo = new QCheckBox(&Pai), *Urbano = new QCheckBox(&Pai);
    QComboBox *Tipo = new QComboBox(&Pai);
    QPlainTextEdit *Observacao = new QPlainTextEdit(&Pai);
    // Declared last, so it is destroyed first, while the editors it refers to still exist.
    TVinculos Vinculos;

    TEditoresTeste()
    {
        Vinculos.Bind<&TVinculoTeste::Codigo>(Codigo);
        Vinculos.Bind<&TVinculoTeste::Nome>(Nome);
        Vinculos.Bind<&TVinculoTeste::Quantidade>(Quantidade);
        Vinculos.Bind<&TVinculoTeste::Ordem>(Ordem);
        Vinculos.Bind<&TVinculoTeste::Valor>(Valor);
        Vinculos.Bind<&TVinculoTeste::Desconto>(Desconto);
        Vinculos.Bind<&TVinculoTeste::Inicio>(Inicio);
        Vinculos.Bind<&TVinculoTeste::Fim>(Fim);
        Vinculos.Bind<&TVinculoTeste::Ativo>(Ativo);
        // Urbano is a one-letter text shown in a check box, so it needs SimNao to translate:
        // checked stands for "S" and unchecked for "N". Ativo is a bool and binds without help.
        Vinculos.Bind<&TVinculoTeste::Urbano>(Urbano).SimNao();
        // Each pair is the code stored and the label shown. The combo gets its items from this
        // list, so index 1 reads as "R", and a member holding "C" shows "Comercial".
        Vinculos.Bind<&TVinculoTeste::Tipo>(Tipo).Opcoes({{"C", "Comercial"}, {"R", "Residencial"}});
        Vinculos.Bind<&TVinculoTeste::Observacao>(Observacao);
    }
};

// Runs the action and gives back the message of the refusal, or an empty string when nothing was
// refused. An exception of another type is not caught here and fails the test that called it.
QString mensagemDe(const std::function<void()> &AAcao)
{
    try {
        AAcao();
    } catch (const EcxEditValidationError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(CadastroBinding, MarksComeFromTheMapping)
{
    TEditoresTeste e;
    EXPECT_EQ(TagDe(e.Codigo), 1); // the key
    EXPECT_EQ(TagDe(e.Nome), 1);
    EXPECT_EQ(TagDe(e.Valor), 1);
    // Quantidade is neither the key nor Required, so its tag stays 0.
    EXPECT_EQ(TagDe(e.Quantidade), 0);
    EXPECT_EQ(e.Nome->maxLength(), 10);
    // QPlainTextEdit has no maxLength of its own, so the column's length is expected in a dynamic
    // property.
    EXPECT_EQ(e.Observacao->property("MaxLength").toInt(), 20);
    EXPECT_EQ(e.Tipo->count(), 2);
    // Filling the combo must leave no item chosen; otherwise a new record would take the first
    // code without anybody picking it.
    EXPECT_EQ(e.Tipo->currentIndex(), -1);
    // A form's own disabled mark stays.
    QLineEdit travado;
    // Set before Bind, because the point is that binding a Required member, which would otherwise
    // mark the editor with 1, does not overwrite the -1 already there.
    SetTag(&travado, -1);
    TVinculos outros;
    outros.Bind<&TVinculoTeste::Nome>(&travado);
    EXPECT_EQ(TagDe(&travado), -1);
}

TEST(CadastroBinding, EditorsConvertToTheMembersBothWays)
{
    TEditoresTeste e;
    // The blanks around the code are there to be trimmed: the member must read "A1".
    e.Codigo->setText(" A1 ");
    e.Nome->setText("Loja");
    // A dot followed by three digits is a thousands separator, so this reads as 1234, while the
    // comma in the next line is the decimal separator.
    e.Quantidade->setText("1.234");
    e.Valor->setText("1,5");
    // Three decimals typed against a column of two: 1234.567 is rounded to 1234.57 on reading, and
    // the same figure is shown again further down.
    e.Desconto->setText("1.234,567");
    e.Inicio->setText("31/12/2024");
    e.Ativo->setChecked(true);
    e.Urbano->setChecked(false);
    e.Tipo->setCurrentIndex(1);
    e.Observacao->setPlainText("nota");
    TVinculoTeste v;
    e.Vinculos.FormToObject(v);
    EXPECT_EQ(v.Codigo, "A1");
    EXPECT_EQ(v.Nome, "Loja");
    EXPECT_EQ(v.Quantidade, 1234);
    EXPECT_FALSE(v.Ordem.has_value()); // empty editor, nullable member: NULL
    EXPECT_EQ(v.Valor, 1.5);
    ASSERT_TRUE(v.Desconto.has_value());
    EXPECT_EQ(*v.Desconto, 1234.57); // the column's two decimals
    EXPECT_EQ(v.Inicio, QDate(2024, 12, 31));
    EXPECT_FALSE(v.Fim.has_value());
    EXPECT_TRUE(v.Ativo);
    EXPECT_EQ(v.Urbano, "N");
    EXPECT_EQ(v.Tipo, "R");
    EXPECT_EQ(v.Observacao, "nota");

    // The entity just read is changed and shown, so the members left alone, such as Desconto, also
    // have to survive the trip back to their editors.
    v.Valor = 1234.5;
    v.Ordem = 7;
    v.Fim = QDate(2025, 1, 2);
    v.Urbano = "S";
    v.Tipo = "C";
    e.Vinculos.ObjectToForm(v);
    EXPECT_EQ(e.Valor->text(), "1.234,50");
    EXPECT_EQ(e.Ordem->text(), "7");
    EXPECT_EQ(e.Fim->text(), "02/01/2025");
    EXPECT_EQ(e.Desconto->text(), "1.234,57");
    EXPECT_TRUE(e.Urbano->isChecked());
    EXPECT_EQ(e.Tipo->currentText(), "Comercial");
    // What it shows reads back the same.
    TVinculoTeste lido;
    // Read into a fresh entity, so the values can have come only from the editors' formatted text,
    // "1.234,50" and "02/01/2025" included.
    e.Vinculos.FormToObject(lido);
    EXPECT_EQ(lido.Valor, 1234.5);
    EXPECT_EQ(lido.Ordem, 7);
    EXPECT_EQ(lido.Fim, QDate(2025, 1, 2));

    // Emptied: NULL where the member allows it, the empty value elsewhere.
    v.Ordem.reset();
    v.Desconto.reset();
    e.Vinculos.ObjectToForm(v);
    EXPECT_TRUE(e.Ordem->text().isEmpty());
    EXPECT_TRUE(e.Desconto->text().isEmpty());
}

TEST(CadastroBinding, AWrongTextIsRefusedWithTheEditorsMessageAndNothingIsCopied)
{
    // Each case types one wrong text and gives the message expected. "1.5" is refused since a dot
    // is no decimal separator and one digit after it makes no thousands group. 3000000000 has good
    // digits but passes the int32_t limit of 2147483647, and gets the same message as letters.
    // 31/02/2024 is well formed but no such day exists.
    const struct {
        const char *Caso;
        std::function<void(TEditoresTeste &)> Digitar;
        QString Mensagem;
    } casos[] = {
        {"fração", [](TEditoresTeste &e) { e.Valor->setText("1,5x"); }, "\"1,5x\" não é um número válido."},
        {"ponto decimal", [](TEditoresTeste &e) { e.Valor->setText("1.5"); }, "\"1.5\" não é um número válido."},
        {"inteiro", [](TEditoresTeste &e) { e.Quantidade->setText("12a"); }, "\"12a\" não é um número inteiro válido."},
        {"inteiro grande", [](TEditoresTeste &e) { e.Quantidade->setText("3000000000"); },
         "\"3000000000\" não é um número inteiro válido."},
        {"data", [](TEditoresTeste &e) { e.Inicio->setText("31/02/2024"); }, "\"31/02/2024\" não é uma data válida."},
    };
    for (const auto &caso : casos) {
        TEditoresTeste e;
        // Good values go in first, so the text typed by the case is the one thing left to refuse.
        e.Valor->setText("2");
        e.Nome->setText("Loja");
        caso.Digitar(e);
        TVinculoTeste v;
        v.Nome = "antes";
        EXPECT_EQ(mensagemDe([&] { e.Vinculos.FormToObject(v); }), caso.Mensagem) << caso.Caso;
        // Nome is bound ahead of the editors that fail and holds a valid "Loja". If FormToObject
        // wrote each member as it read it, Nome would already have changed when the refusal came;
        // "antes" still being there shows that reading finishes before writing starts.
        EXPECT_EQ(v.Nome, "antes") << caso.Caso;
        EXPECT_EQ(v.Valor, 0) << caso.Caso;
    }
}

TEST(CadastroBinding, AMemberOutsideTheMappingIsRefusedWhenTheFormIsBuilt)
{
    // Mapeado is the key and has a column, while Esquecido is declared but left out of Map. Bind
    // compiles for both, so the omission can be noticed only at run time.
    struct TSemMapa : public TEntity {
        QString Mapeado, Esquecido;
        static void Map(TEntityMap<TSemMapa> &m) { m.Table("TB_SEM_MAPA").Key<&TSemMapa::Mapeado>("MAPEADO"); }
    };
    QLineEdit editor;
    TVinculos vinculos;
    try {
        vinculos.Bind<&TSemMapa::Esquecido>(&editor);
        // Reached only if Bind returned without throwing, which is itself the failure.
        ADD_FAILURE() << "vinculou um membro sem coluna";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "TSemMapa.Esquecido não é uma coluna mapeada.");
    }
}

// The sample form on the shared fixture.
class CadastroBindingFormTest : public CadastroTest {};

// Drives the form as a user would, with clicks and typed text, then looks in the table for what
// was stored. The first insert must go through; the second must be refused, with the form left
// ready for correction.
TEST_F(CadastroBindingFormTest, TheSampleFormStoresAFractionTypedWithACommaAndRefusesAWrongOne)
{
    QStringList recusas;
    // A refusal raised while a button click is being handled does not come back to the test as an
    // exception, so it is collected through the application's handler. Rethrowing the pointer is
    // how its type is recovered. The previous handler is kept to be put back at the end.
    const TExceptionHandler anterior = SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const EcxEditValidationError &x) {
            recusas << x.Message();
        }
    });
    TFCadNaturezaItbi form;
    form.SetDAO(DAO);
    form.SetClazz(typeid(TNaturezaItbi));
    form.SetModo(ModoPadraoCadastro | pnlCadastro);
    form.SetPermissaoRadical(QStringLiteral("TAB_NAT_ITBI"));
    form.show();
    form.activateWindow();
    // Loading does not finish inside show(), so the test waits up to 10 seconds for the list to be
    // open before touching the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Logica().Carregando() && form.Logica().ListaAberta(); }, 10000));
    // Every editor and column came from the mapping.
    EXPECT_EQ(form.Vinculos().Itens().size(), 4u);
    EXPECT_EQ(form.edtCodigo->maxLength(), 2);
    EXPECT_EQ(form.edtCodigo->text(), "01");
    EXPECT_EQ(form.edtFracao->text(), "100,00"); // the fraction with the column's two decimals
    EXPECT_EQ(form.view->Column(form.view->ColumnByField("FRACAO_SOBRE_VALOR_VENAL")).DisplayFormat, "#,0.00");

    // Fills a new record and saves it. Focus is moved to the save button before the click, so when
    // the fraction editor is later found with focus, the refusal must have put it there.
    const auto inserir = [&](const char *codigo, const char *fracao) {
        QTest::mouseClick(form.btNovo, Qt::LeftButton);
        form.edtCodigo->setText(QString::fromLatin1(codigo));
        form.edtDescricao->setText(QStringLiteral("Dação em pagamento"));
        // The item is chosen by its label, so the test does not depend on the order of the list;
        // the stored value checked afterwards is the code "N".
        form.cbPermitirTransmitente->setCurrentIndex(form.cbPermitirTransmitente->findText(QStringLiteral("Não")));
        form.edtFracao->setText(QString::fromUtf8(fracao));
        form.btSalvar->setFocus();
        QTest::mouseClick(form.btSalvar, Qt::LeftButton);
    };
    inserir("29", "1,5");
    EXPECT_TRUE(recusas.isEmpty()) << qPrintable(recusas.join('\n'));
    // Read with SQL rather than from the form, so the check covers what reached the column: "1,5"
    // typed, 1.5 stored.
    EXPECT_EQ(Value("SELECT FRACAO_SOBRE_VALOR_VENAL FROM TB_NATUREZA_ITBI WHERE CODIGO = '29'").toDouble(), 1.5);
    EXPECT_EQ(Value("SELECT PERMITIR_TRANSMITENTE FROM TB_NATUREZA_ITBI WHERE CODIGO = '29'").toString(), "N");
    // Saving starts another load. The next insert has to wait for it to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Logica().Carregando(); }, 10000));

    inserir("30", "1,5x");
    EXPECT_TRUE(recusas.contains("\"1,5x\" não é um número válido.")) << qPrintable(recusas.join('\n'));
    // A refused save must leave the form still inserting, with what was typed in place, rather
    // than return it to browsing.
    EXPECT_EQ(form.Logica().State(), insert);
    EXPECT_TRUE(form.edtFracao->hasFocus());
    EXPECT_EQ(Naturezas("CODIGO = '30'"), 0);
    // The total already counts the record stored as 29, so it shows that the refused one added no
    // row under any code.
    EXPECT_EQ(Naturezas(), 22);
    // The handler set above captures recusas by reference, and that list dies with this test, so
    // the previous handler has to be back before returning.
    SetExceptionHandler(anterior);
}

// Every registered registry form opens on the shared fixture and finds its columns there; a form
// bound to a member whose column was renamed in the mapping fails, naming the form and the column.
class CadastrosRegistradosTest : public CadastroTest {};

namespace {

// TNaturezaItbi with its description's column renamed in the mapping.
struct TNaturezaRenomeada : public TEntity {
    QString Codigo;
    QString Descricao;
    static void Map(TEntityMap<TNaturezaRenomeada> &m)
    {
        m.Table("TB_NATUREZA_ITBI").Model("Klv");
        m.Key<&TNaturezaRenomeada::Codigo>("CODIGO").Length(2).Natural();
        // This is the one column name the real table does not have. The key keeps its right name,
        // so the check has exactly one column to report.
        m.Column<&TNaturezaRenomeada::Descricao>("DESCRICAO_NATUREZA").Length(100).Required();
    }
};

// Smallest form that can be checked: the list shows only the key, and the description appears just
// as a bound field. The missing column therefore has to be found through the mapping and the
// binding, not through a list column that names it.
class TFCadNaturezaRenomeada : public TFTarvikUIBaseCadastro {
public:
    explicit TFCadNaturezaRenomeada(QWidget *parent = nullptr) : TFTarvikUIBaseCadastro(QStringLiteral("Natureza"), parent)
    {
        Coluna<&TNaturezaRenomeada::Codigo>(QStringLiteral("Código"), 60);
        auto *form = new QFormLayout(TabSheet1);
        Campo<&TNaturezaRenomeada::Codigo>("edtCodigo", form, QStringLiteral("Código"));
        Campo<&TNaturezaRenomeada::Descricao>("edtDescricao", form, QStringLiteral("Descrição"));
    }
};

} // namespace

TEST_F(CadastrosRegistradosTest, EveryRegisteredFormFindsItsColumns)
{
    // Registered here so the sweep below has these two forms to check whatever other tests ran
    // before.
    TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaItbi>(QStringLiteral("TFCadNaturezaItbi"));
    TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaItbiCompleta>(QStringLiteral("TFCadNaturezaItbiCompleta"));
    // Holds whatever has been registered so far in the process, including forms registered by the
    // other tests of this fixture if they ran earlier.
    const QStringList formularios = TFormManager::CadastroClassNames();
    ASSERT_TRUE(formularios.contains("TFCadNaturezaItbi"));
    for (const QString &formulario : formularios) {
        // These forms are registered by other tests precisely to be reported, or to try the limits
        // of the check, so they are left out to keep this test independent of the order of
        // execution. Two of the names are matched by prefix; the TFCadNaturezaMostrada family ends
        // in a case number.
        if (formulario == "TFCadNaturezaRenomeada" || formulario.startsWith("TFCadNaturezaEscritaAMao") ||
            formulario.startsWith("TFCadNaturezaMostrada"))
            continue;
        // VerificarCadastro answers with a list of faults, one text each, so an empty list is the
        // passing result.
        EXPECT_EQ(TFormManager::VerificarCadastro(formulario, Connection()), QStringList()) << qPrintable(formulario);
    }
}

namespace {

// The sample form that also copies its description by hand, as the forms did before binding.
class TFCadNaturezaEscritaAMao : public TFCadNaturezaItbi {
public:
    using TFCadNaturezaItbi::TFCadNaturezaItbi;
    // Lets the binding write first and then replaces Descricao with its own upper-case copy. With
    // "Venda" in the editor the binding stores "Venda" and this override leaves "VENDA", so two
    // places decide the same member and the later one wins.
    void FormToObject() override
    {
        TFCadNaturezaItbi::FormToObject();
        // The cast is unchecked. It holds because this form is registered for TNaturezaItbi, so
        // the object it edits is of that class.
        static_cast<TNaturezaItbi &>(*Objeto()).Descricao = edtDescricao->text().trimmed().toUpper();
    }
};

} // namespace

TEST_F(CadastrosRegistradosTest, ABoundMemberAlsoWrittenByHandFailsNamingTheFormAndTheMember)
{
    TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaEscritaAMao>(QStringLiteral("TFCadNaturezaEscritaAMao"));
    // One fault is expected, with the form's registered name first and then the member's name. The
    // list is compared whole, so an extra fault would fail as well.
    EXPECT_EQ(TFormManager::VerificarCadastro(QStringLiteral("TFCadNaturezaEscritaAMao"), Connection()),
              QStringList{"TFCadNaturezaEscritaAMao: o membro Descricao está vinculado a um editor e também é escrito à mão"});
}

namespace {

// The sample form whose ObjectToForm, after the binding, shows something by hand (case N below).
template <int N>
class TFCadNaturezaMostradaAMao : public TFCadNaturezaItbi {
public:
    // Adds an editor that is not bound to any member. It exists for each N, though only the last
    // case writes to it. The cast needs the layout of TabSheet1 to be the QFormLayout made by the
    // base form's constructor, which has already run.
    explicit TFCadNaturezaMostradaAMao(QWidget *parent = nullptr) : TFCadNaturezaItbi(parent)
    {
        edtObservacao = AddEditor<QLineEdit>("edtObservacao", 0, static_cast<QFormLayout *>(TabSheet1->layout()),
                                             QStringLiteral("Observação"));
    }
    // N is fixed for each instantiation, so each class contains just one of the four branches and
    // behaves as a separate form.
    void ObjectToForm() override
    {
        // The binding shows its values first; what follows then overrides them, which is the
        // situation the check has to notice.
        TFCadNaturezaItbi::ObjectToForm();
        const auto &natureza = static_cast<const TNaturezaItbi &>(*Objeto());
        // A prefix added to the text shown would be read back into the member: "VENDA" shown as
        // "NATUREZA VENDA" would be stored that way at the next save.
        if constexpr (N == 0)
            edtDescricao->setText(QStringLiteral("NATUREZA ") + natureza.Descricao);
        else if constexpr (N == 1) {
            // Acts only when the description is empty, so the override stays invisible for any
            // object that has one. To report it, the check has to try the form with an empty
            // member too.
            if (edtDescricao->text().isEmpty())
                edtDescricao->setText(QStringLiteral("SEM DESCRIÇÃO"));
        } else if constexpr (N == 2)
            cbPermitirTransmitente->setCurrentIndex(0);
        else
            edtObservacao->setText(natureza.Descricao.left(3));
    }
    // Filled by hand from Descricao in the last case. Being bound to nothing, it is free to be
    // written, and the check must stay silent about it.
    QLineEdit *edtObservacao;
};

// Registers the form for one N under a name of its own, for example TFCadNaturezaMostradaAMao2,
// and returns that name for the table of cases. Without the number the four instantiations would
// share one name.
template <int N>
QString registrarMostradaAMao()
{
    const QString nome = QStringLiteral("TFCadNaturezaMostradaAMao%1").arg(N);
    TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaMostradaAMao<N>>(nome);
    return nome;
}

} // namespace

TEST_F(CadastrosRegistradosTest, ABoundEditorShownByHandInObjectToFormFailsNamingTheMember)
{
    // Membros lists the members the check should name for the form; an empty list means that no
    // fault is expected.
    struct TCaso {
        const char *Linha;
        QString Formulario;
        QStringList Membros;
    };
    // Building this table also registers the forms, as each name comes from a call to
    // registrarMostradaAMao. All four are therefore known before the loop checks the first.
    const TCaso casos[] = {
        {"the description shown with a prefix", registrarMostradaAMao<0>(), {"Descricao"}},
        {"an empty description shown as a text of the form's", registrarMostradaAMao<1>(), {"Descricao"}},
        {"the pick list set to its first item whatever the member holds", registrarMostradaAMao<2>(), {"PermitirTransmitente"}},
        {"an editor bound to nothing filled from a member", registrarMostradaAMao<3>(), {}},
    };
    for (const TCaso &caso : casos) {
        // One message is built for each member expected. For the last case none is built, so the
        // comparison is with an empty list.
        QStringList esperado;
        for (const QString &membro : caso.Membros)
            esperado << caso.Formulario +
                            QStringLiteral(": o membro %1 está vinculado a um editor e também é escrito à mão").arg(membro);
        EXPECT_EQ(TFormManager::VerificarCadastro(caso.Formulario, Connection()), esperado) << caso.Linha;
    }
}

TEST_F(CadastrosRegistradosTest, ARenamedColumnFailsNamingTheFormAndTheColumn)
{
    TFormManager::RegisterCadastroClass<TNaturezaRenomeada, TFCadNaturezaRenomeada>(QStringLiteral("TFCadNaturezaRenomeada"));
    const QStringList faltas = TFormManager::VerificarCadastro(QStringLiteral("TFCadNaturezaRenomeada"), Connection());
    // Two faults come from one wrong name: the column itself, and the list that cannot be opened
    // because of it. The size is asserted, not just expected, since the next lines index into the
    // list.
    ASSERT_EQ(faltas.size(), 2) << qPrintable(faltas.join('\n'));
    EXPECT_EQ(faltas[0], "TFCadNaturezaRenomeada: a coluna DESCRICAO_NATUREZA (TNaturezaRenomeada.Descricao) não existe em "
                         "TB_NATUREZA_ITBI");
    // Only the beginning is compared; the text after the colon gives the reason the list did not
    // open and is not fixed by this test.
    EXPECT_TRUE(faltas[1].startsWith("TFCadNaturezaRenomeada: a listagem não abre: ")) << qPrintable(faltas[1]);
}

namespace {

// Members a form binds through a kind of its own, under the labels a clerk reads.
struct TTiposTeste : public TEntity {
    // Whether a member is plain or optional decides what an empty editor means. IdDono and
    // Pavimentos read as 0, IdOutro and Quartos as NULL; likewise Complemento reads as an empty
    // text where Matricula reads as NULL.
    int32_t Id = 0;
    int32_t IdDono = 0;
    std::optional<int32_t> IdOutro;
    std::optional<QString> Documento;
    std::optional<int32_t> Instrumento;
    int32_t Pavimentos = 0;
    std::optional<double> Quartos;
    std::optional<QString> Matricula;
    QString Complemento;
    std::optional<QString> Cartorio;
    std::optional<double> Reducao;

    // The limits used by the refusals come from here: 14 digits for Documento and 10 characters
    // for Matricula. Quartos is a numeric column without decimals held in a double, which is why
    // its binding has to say what happens to a typed fraction.
    static void Map(TEntityMap<TTiposTeste> &m)
    {
        m.Table("TB_TIPOS_TESTE");
        m.Key<&TTiposTeste::Id>("ID");
        m.Column<&TTiposTeste::IdDono>("ID_DONO");
        m.Column<&TTiposTeste::IdOutro>("ID_OUTRO");
        m.Column<&TTiposTeste::Documento>("DOCUMENTO").Length(14);
        m.Column<&TTiposTeste::Instrumento>("INSTRUMENTO");
        m.Column<&TTiposTeste::Pavimentos>("PAVIMENTOS");
        m.Column<&TTiposTeste::Quartos>("QUARTOS").Precision(15, 0);
        m.Column<&TTiposTeste::Matricula>("MATRICULA").Length(10);
        m.Column<&TTiposTeste::Complemento>("COMPLEMENTO").Length(10);
        m.Column<&TTiposTeste::Cartorio>("CARTORIO").Length(20);
        m.Column<&TTiposTeste::Reducao>("REDUCAO").Precision(10, 2);
    }
};

struct TEditoresTipos {
    // Owns the whole tree through Abas. The pages and editors are created without a parent and get
    // one when the constructor puts them into tabs and layouts, so a new editor that is not added
    // to a layout would never be deleted.
    QWidget Janela;
    QTabWidget *Abas = new QTabWidget(&Janela);
    QWidget *Dados = new QWidget, *Registro = new QWidget;
    QLineEdit *Dono = new QLineEdit, *Outro = new QLineEdit, *Documento = new QLineEdit, *Pavimentos = new QLineEdit,
              *Quartos = new QLineEdit, *Matricula = new QLineEdit, *Complemento = new QLineEdit, *Cartorio = new QLineEdit,
              *Reducao = new QLineEdit;
    QComboBox *Instrumento = new QComboBox;
    TVinculos Vinculos;

    TEditoresTipos()
    {
        auto *dados = new QFormLayout(Dados);
        // The row's label is the field's name in a refusal, with the trailing dots and colon
        // dropped: "Dono.....:" gives messages starting with "Dono: ".
        dados->addRow(QStringLiteral("Dono.....:"), Dono);
        dados->addRow(QStringLiteral("Outro:"), Outro);
        dados->addRow(QStringLiteral("CPF/CNPJ:"), Documento);
        dados->addRow(QStringLiteral("Instrumento:"), Instrumento);
        dados->addRow(QStringLiteral("Pavimentos....:"), Pavimentos);
        dados->addRow(QStringLiteral("Quartos:"), Quartos);
        dados->addRow(QStringLiteral("Matrícula:"), Matricula);
        dados->addRow(QStringLiteral("Complemento:"), Complemento);
        dados->addRow(QStringLiteral("Redução:"), Reducao);
        auto *registro = new QFormLayout(Registro);
        registro->addRow(QStringLiteral("Cartório:"), Cartorio);
        Abas->addTab(Dados, QStringLiteral("Dados"));
        Abas->addTab(Registro, QStringLiteral("Registro"));
        // Each 9 accepts a digit or stays blank, so a half-typed number is possible. The mask's
        // dots and dash are part of text(), even with nothing typed, so Digitos has to discard
        // them before deciding whether the editor is empty.
        Documento->setInputMask(QStringLiteral("999.999.999-99;_"));
        // The order matters: Indice stores the position, so Particular is 0 and Público is 1.
        Instrumento->addItems({QStringLiteral("Particular"), QStringLiteral("Público")});
        Vinculos.Bind<&TTiposTeste::IdDono>(Dono).Referencia();
        Vinculos.Bind<&TTiposTeste::IdOutro>(Outro).Referencia();
        Vinculos.Bind<&TTiposTeste::Documento>(Documento).Digitos();
        Vinculos.Bind<&TTiposTeste::Instrumento>(Instrumento).Indice();
        Vinculos.Bind<&TTiposTeste::Pavimentos>(Pavimentos).Contagem();
        // The argument allows a fraction to be typed and cuts it off, so "7,9" reads as 7 and not
        // 8. Without it, this binding over a double is refused.
        Vinculos.Bind<&TTiposTeste::Quartos>(Quartos).Contagem(true);
        Vinculos.Bind<&TTiposTeste::Matricula>(Matricula).TextoOuNulo();
        Vinculos.Bind<&TTiposTeste::Complemento>(Complemento).TextoOuNulo();
        // The kinds can be chained: the first says how the text is read, the second makes the
        // member NULL while the editor is switched off, whatever text it holds.
        Vinculos.Bind<&TTiposTeste::Cartorio>(Cartorio).TextoOuNulo().NuloSeDesabilitado();
        Vinculos.Bind<&TTiposTeste::Reducao>(Reducao).ZeroSeVazio();
    }
};

// What the editor's binding reads: the value, or the refusal's message.
QVariant lido(const TVinculo &AVinculo, QString &ARecusa)
{
    // Cleared first, so an empty ARecusa after the call means the value was accepted. A refusal
    // returns an invalid QVariant, which also counts as null, so the caller has to look at ARecusa
    // before trusting a null value.
    ARecusa.clear();
    try {
        return AVinculo.Valor();
    } catch (const EcxEditValidationError &e) {
        ARecusa = e.Message();
    }
    return QVariant();
}

} // namespace

// Each kind read from what a clerk may leave in its editor: a good text, nothing, blanks, letters,
// too much; the refusal names the field by its label.
TEST(CadastroBindingKinds, EachKindReadsWhatTheEditorHoldsOrRefusesNamingTheField)
{
    // A default QVariant is null; in the tables it stands for NULL, and it also fills the value
    // column of refused cases, where it is not compared.
    const QVariant nulo;
    const struct {
        const char *Caso;
        // Pointer to the member that holds the editor, not to an editor, because each case builds
        // its own TEditoresTipos and the widget does not exist yet when the table is written.
        QLineEdit *TEditoresTipos::*Editor;
        QString Texto;
        QVariant Valor;
        QString Recusa;
    } casos[] = {
        {"reference", &TEditoresTipos::Dono, "42", 42, {}},
        {"reference blanks", &TEditoresTipos::Dono, " 42 ", 42, {}},
        {"reference empty, plain member", &TEditoresTipos::Dono, "", 0, {}},
        {"reference blanks only", &TEditoresTipos::Dono, "   ", 0, {}},
        {"reference letters", &TEditoresTipos::Dono, "4a", nulo, "Dono: \"4a\" não é um código válido."},
        {"reference sign", &TEditoresTipos::Dono, "-4", nulo, "Dono: \"-4\" não é um código válido."},
        {"reference too large", &TEditoresTipos::Dono, "3000000000", nulo, "Dono: \"3000000000\" é grande demais."},
        {"reference empty, nullable member", &TEditoresTipos::Outro, "", nulo, {}},
        {"reference nullable", &TEditoresTipos::Outro, "7", 7, {}},
        {"digits through the mask", &TEditoresTipos::Documento, "52998224725", "52998224725", {}},
        {"digits empty mask", &TEditoresTipos::Documento, "", nulo, {}},
        {"digits half typed", &TEditoresTipos::Documento, "529982", "529982", {}},
        {"count", &TEditoresTipos::Pavimentos, "12", 12, {}},
        {"count blanks", &TEditoresTipos::Pavimentos, " 12 ", 12, {}},
        {"count empty, plain member", &TEditoresTipos::Pavimentos, "", 0, {}},
        {"count letters", &TEditoresTipos::Pavimentos, "12a", nulo, "Pavimentos: \"12a\" não é uma quantidade; digite só algarismos."},
        {"count thousands", &TEditoresTipos::Pavimentos, "1.200", nulo,
         "Pavimentos: \"1.200\" não é uma quantidade; digite só algarismos."},
        {"count fraction", &TEditoresTipos::Pavimentos, "1,5", nulo, "Pavimentos: \"1,5\" não é uma quantidade; digite só algarismos."},
        {"count too large", &TEditoresTipos::Pavimentos, "99999999999", nulo, "Pavimentos: \"99999999999\" é grande demais."},
        {"count cut", &TEditoresTipos::Quartos, "7,9", 7, {}},
        {"count cut, no fraction typed", &TEditoresTipos::Quartos, "7,", 7, {}},
        {"count cut, fraction only", &TEditoresTipos::Quartos, ",5", 0, {}},
        {"count cut, whole", &TEditoresTipos::Quartos, " 12 ", 12, {}},
        {"count cut empty, nullable member", &TEditoresTipos::Quartos, "", nulo, {}},
        {"count cut letters", &TEditoresTipos::Quartos, "5 mesas", nulo, "Quartos: \"5 mesas\" não é uma quantidade; digite só algarismos."},
        {"count cut, letters in the fraction", &TEditoresTipos::Quartos, "5,x", nulo,
         "Quartos: \"5,x\" não é uma quantidade; digite só algarismos."},
        {"count cut thousands", &TEditoresTipos::Quartos, "1.200", nulo, "Quartos: \"1.200\" não é uma quantidade; digite só algarismos."},
        {"text", &TEditoresTipos::Matricula, "  M-123  ", "M-123", {}},
        {"text empty, nullable", &TEditoresTipos::Matricula, "", nulo, {}},
        {"text blanks, nullable", &TEditoresTipos::Matricula, "    ", nulo, {}},
        {"text blanks, plain member", &TEditoresTipos::Complemento, "   ", "", {}},
        {"text letters", &TEditoresTipos::Complemento, "Fundos", "Fundos", {}},
    };
    for (const auto &caso : casos) {
        TEditoresTipos e;
        (e.*caso.Editor)->setText(caso.Texto);
        QString recusa;
        const QVariant valor = lido(*e.Vinculos.Of(e.*caso.Editor), recusa);
        EXPECT_EQ(recusa, caso.Recusa) << caso.Caso;
        // The value means something only when nothing was refused. Null is compared before the
        // text because a null and an empty text both turn into "": that is what separates blanks
        // in Matricula, which are NULL, from blanks in Complemento, which are an empty text.
        // Comparing as text also lets 7 match whether it came back as an integer or a double.
        if (caso.Recusa.isEmpty()) {
            EXPECT_EQ(valor.isNull(), caso.Valor.isNull()) << caso.Caso;
            if (!caso.Valor.isNull())
                EXPECT_EQ(valor.toString(), caso.Valor.toString()) << caso.Caso;
        }
    }

    // Letters and signs outside the mask, and more digits than the column holds, in an editor
    // without a mask.
    const struct {
        // The first two hold a character that is neither a digit nor accepted punctuation. The
        // third has good punctuation but 15 digits, 2 + 3 + 3 + 4 + 3, one more than the column's
        // 14.
        const char *Texto;
        QString Recusa;
    } documentos[] = {
        {"529.982.247-2X", "CPF/CNPJ: \"529.982.247-2X\" deve ter só algarismos."},
        {"529*982", "CPF/CNPJ: \"529*982\" deve ter só algarismos."},
        {"13.927.801/0001-490", "CPF/CNPJ: \"13.927.801/0001-490\" passa de 14 algarismos."},
    };
    for (const auto &caso : documentos) {
        TEditoresTipos e;
        // With the mask in place the line edit itself would drop these characters, and the
        // binding's own check would never see them.
        e.Documento->setInputMask(QString());
        e.Documento->setText(QString::fromUtf8(caso.Texto));
        QString recusa;
        lido(*e.Vinculos.Of(e.Documento), recusa);
        EXPECT_EQ(recusa, caso.Recusa) << caso.Texto;
    }
    {
        TEditoresTipos e;
        e.Documento->setInputMask(QString());
        // Dots, slash and dash are discarded before counting, so these 18 characters are 14 digits
        // and just fit the column.
        e.Documento->setText(QStringLiteral("13.927.801/0001-49"));
        QString recusa;
        EXPECT_EQ(lido(*e.Vinculos.Of(e.Documento), recusa).toString(), "13927801000149");
        EXPECT_TRUE(recusa.isEmpty());
    }
    // A text longer than its column (set by code past the editor's limit).
    {
        TEditoresTipos e;
        // Binding limits the editor to the column's 10 characters and setText cuts to that limit,
        // so the limit is raised first; otherwise the 11 characters would arrive as 10 and nothing
        // would be refused.
        e.Matricula->setMaxLength(100);
        e.Matricula->setText(QStringLiteral("12345678901"));
        QString recusa;
        lido(*e.Vinculos.Of(e.Matricula), recusa);
        EXPECT_EQ(recusa, "Matrícula: o texto passa de 10 caracteres.");
    }
}

TEST(CadastroBindingKinds, ACombosIndexIsItsCodeBothWays)
{
    TEditoresTipos e;
    TTiposTeste t;
    // No item chosen is NULL, not code 0, which belongs to the first item.
    e.Instrumento->setCurrentIndex(-1);
    e.Vinculos.FormToObject(t);
    EXPECT_FALSE(t.Instrumento.has_value());
    e.Instrumento->setCurrentIndex(1);
    e.Vinculos.FormToObject(t);
    EXPECT_EQ(t.Instrumento, 1);
    // The codes are 0 and 1, which have items, then NULL and 5, which have none. NULL comes after
    // a code that was shown, so the combo also has to be cleared, not merely left as it was.
    for (const std::optional<int32_t> &codigo : {std::optional<int32_t>(0), std::optional<int32_t>(1), std::optional<int32_t>(),
                                                 std::optional<int32_t>(5)}) {
        t.Instrumento = codigo;
        e.Vinculos.ObjectToForm(t);
        // A code no item has shows no item.
        EXPECT_EQ(e.Instrumento->currentIndex(), codigo && *codigo < 2 ? *codigo : -1);
    }
}

// Values shown by each kind read back the same; none (0, NULL) shows as an empty editor.
TEST(CadastroBindingKinds, WhatEachKindShowsReadsBackTheSame)
{
    TEditoresTipos e;
    TTiposTeste t;
    t.IdDono = 42;
    t.IdOutro.reset();
    t.Documento = QStringLiteral("52998224725");
    t.Instrumento = 1;
    t.Pavimentos = 3;
    t.Matricula = QStringLiteral("M-1");
    t.Complemento = QStringLiteral("FUNDOS");
    t.Cartorio = QStringLiteral("2º OFÍCIO");
    e.Vinculos.ObjectToForm(t);
    EXPECT_EQ(e.Dono->text(), "42");
    EXPECT_EQ(e.Outro->text(), "");
    EXPECT_EQ(e.Documento->text(), "529.982.247-25");
    EXPECT_EQ(e.Instrumento->currentText(), "Público");
    EXPECT_EQ(e.Pavimentos->text(), "3");
    TTiposTeste lidos;
    // Given a value beforehand, so the NULL expected below has to be written by the empty editor
    // and cannot be the member's initial state.
    lidos.IdOutro = 9;
    e.Vinculos.FormToObject(lidos);
    EXPECT_EQ(lidos.IdDono, 42);
    EXPECT_FALSE(lidos.IdOutro.has_value());
    EXPECT_EQ(lidos.Documento, t.Documento);
    EXPECT_EQ(lidos.Instrumento, 1);
    EXPECT_EQ(lidos.Pavimentos, 3);
    EXPECT_EQ(lidos.Matricula, t.Matricula);
    EXPECT_EQ(lidos.Complemento, t.Complemento);
    EXPECT_EQ(lidos.Cartorio, t.Cartorio);

    // For a reference, 0 means none, so it shows as an empty editor instead of "0". Reading that
    // empty editor gives 0 again, since IdDono cannot be NULL.
    t.IdDono = 0;
    t.Documento.reset();
    e.Vinculos.ObjectToForm(t);
    EXPECT_EQ(e.Dono->text(), "");
    e.Vinculos.FormToObject(lidos);
    EXPECT_EQ(lidos.IdDono, 0);
    EXPECT_FALSE(lidos.Documento.has_value());
}

// A number that is never NULL: nothing typed is 0, and a NULL shows as 0.
TEST(CadastroBindingKinds, AZeroKindStoresNothingAsZeroBothWays)
{
    const struct {
        const char *Texto;
        // An empty optional marks a text that must be refused; it does not stand for NULL, a value
        // this kind never reads from an enabled editor.
        std::optional<double> Valor; // none: refused
    } casos[] = {
        {"12,5", 12.5}, {"", 0.0}, {"   ", 0.0}, {"1.234,567", 1234.57}, {"12a", std::nullopt}, {"0", 0.0},
    };
    for (const auto &caso : casos) {
        TEditoresTipos e;
        e.Reducao->setText(QString::fromUtf8(caso.Texto));
        QString recusa;
        const QVariant valor = lido(*e.Vinculos.Of(e.Reducao), recusa);
        EXPECT_EQ(recusa.isEmpty(), caso.Valor.has_value()) << caso.Texto;
        if (caso.Valor) {
            // Checked separately because a null QVariant also converts to 0.0, so the numeric
            // comparison alone would not notice a NULL.
            EXPECT_FALSE(valor.isNull()) << caso.Texto;
            EXPECT_DOUBLE_EQ(valor.toDouble(), *caso.Valor) << caso.Texto;
        }
    }
    TEditoresTipos e;
    TTiposTeste t;
    // Reducao is still NULL in this new entity, and the editor must show it as "0,00", with the
    // column's two decimals.
    e.Vinculos.ObjectToForm(t);
    EXPECT_EQ(e.Reducao->text(), "0,00");
    t.Reducao = 7.25;
    e.Vinculos.ObjectToForm(t);
    EXPECT_EQ(e.Reducao->text(), "7,25");
    e.Reducao->clear();
    e.Vinculos.FormToObject(t);
    // An empty optional is not equal to 0.0, so this also proves that the cleared editor wrote a
    // value and not NULL.
    EXPECT_EQ(t.Reducao, 0.0);
    // Switched off by the form's rules, it stores NULL whatever it shows.
    e.Vinculos.Of(e.Reducao)->NuloSeDesabilitado();
    // Each text is read twice, first with the editor disabled and then enabled. An empty text goes
    // from NULL to 0, and "7,25" from NULL to 7.25: being disabled wins over the zero rule, and
    // enabling restores it without retyping.
    for (const char *texto : {"", "7,25"}) {
        e.Reducao->setText(QString::fromUtf8(texto));
        e.Reducao->setEnabled(false);
        e.Vinculos.FormToObject(t);
        EXPECT_FALSE(t.Reducao.has_value()) << texto;
        e.Reducao->setEnabled(true);
        e.Vinculos.FormToObject(t);
        EXPECT_EQ(t.Reducao, std::strlen(texto) == 0 ? 0.0 : 7.25) << texto;
    }
    // Only a number takes it.
    TVinculos texto;
    QLineEdit editor;
    EXPECT_THROW(texto.Bind<&TTiposTeste::Matricula>(&editor).ZeroSeVazio(), ETarvikCoreException);
}

// NULL while the editor is disabled or its page taken out; a page only behind another tab keeps
// what it holds.
TEST(CadastroBindingKinds, ADisabledOrHiddenEditorIsNull)
{
    // The first two cases keep the value and the other four give NULL. In the first one Cartorio
    // is not visible on screen, as its page is behind another tab, so the binding cannot simply
    // ask whether the widget is visible.
    const struct {
        const char *Caso;
        std::function<void(TEditoresTipos &)> Preparar;
        bool Nulo;
    } casos[] = {
        {"enabled, its page behind another", [](TEditoresTipos &e) { e.Abas->setCurrentIndex(0); }, false},
        {"enabled, its page in front", [](TEditoresTipos &e) { e.Abas->setCurrentIndex(1); }, false},
        {"disabled", [](TEditoresTipos &e) { e.Cartorio->setEnabled(false); }, true},
        {"its page disabled", [](TEditoresTipos &e) { e.Registro->setEnabled(false); }, true},
        {"its tab taken out", [](TEditoresTipos &e) { e.Abas->setTabVisible(1, false); }, true},
        {"hidden", [](TEditoresTipos &e) { e.Cartorio->hide(); }, true},
    };
    for (const auto &caso : casos) {
        TEditoresTipos e;
        // Shown before the case is prepared, so that being hidden is the result of the case and
        // not of a window that never opened.
        e.Janela.show();
        e.Cartorio->setText(QStringLiteral("1º OFÍCIO"));
        caso.Preparar(e);
        TTiposTeste t;
        // A previous value makes both outcomes visible: it must be replaced either by NULL or by
        // the editor's text.
        t.Cartorio = QStringLiteral("antes");
        e.Vinculos.FormToObject(t);
        EXPECT_EQ(!t.Cartorio.has_value(), caso.Nulo) << caso.Caso;
        if (!caso.Nulo)
            EXPECT_EQ(t.Cartorio, QStringLiteral("1º OFÍCIO")) << caso.Caso;
    }
    // Without the kind a disabled editor is read as any other.
    TEditoresTipos e;
    e.Matricula->setText(QStringLiteral("M-9"));
    e.Matricula->setEnabled(false);
    TTiposTeste t;
    e.Vinculos.FormToObject(t);
    EXPECT_EQ(t.Matricula, QStringLiteral("M-9"));
}

// These are mistakes in how a form is written, not in what a user typed, so they surface as
// ETarvikCoreException when the binding is declared, before any text is read. A kind may clash
// with the member's type, as digits over an integer do, or with the widget, as an index over a
// line edit does.
TEST(CadastroBindingKinds, AKindThatDoesNotFitItsMemberOrEditorIsAFaultOfTheForm)
{
    QLineEdit texto;
    QComboBox combo;
    const struct {
        const char *Caso;
        std::function<void(TVinculos &)> Vincular;
    } casos[] = {
        {"count over a text", [&](TVinculos &v) { v.Bind<&TTiposTeste::Matricula>(&texto).Contagem(); }},
        {"count over a numeric column, fraction not cut", [&](TVinculos &v) { v.Bind<&TTiposTeste::Quartos>(&texto).Contagem(); }},
        {"digits over an integer", [&](TVinculos &v) { v.Bind<&TTiposTeste::Pavimentos>(&texto).Digitos(); }},
        {"index of a line edit", [&](TVinculos &v) { v.Bind<&TTiposTeste::Instrumento>(&texto).Indice(); }},
        {"reference in a combo", [&](TVinculos &v) { v.Bind<&TTiposTeste::IdDono>(&combo).Referencia(); }},
    };
    for (const auto &caso : casos) {
        // A fresh set for each case, because the cases bind the same two widgets again and again.
        TVinculos vinculos;
        EXPECT_THROW(caso.Vincular(vinculos), ETarvikCoreException) << caso.Caso;
    }
}

namespace {

// Target of the two associations below; its integer key is what the user types for them.
struct TAlvoTeste : public TEntity {
    int32_t Id = 0;
    QString Nome;

    static void Map(TEntityMap<TAlvoTeste> &m)
    {
        m.Table("TB_ALVO_TESTE");
        m.Key<&TAlvoTeste::Id>("ID");
        m.Column<&TAlvoTeste::Nome>("NOME").Length(10);
    }
};

// Holds two links to the same class, one optional and one Required, to compare their marks. A
// TLazy can hold a target already read or just its key, and the test goes through both states.
struct TDonoTeste : public TEntity {
    int32_t Id = 0;
    TLazy<TAlvoTeste> Alvo;
    TLazy<TAlvoTeste> Obrigatorio;

    static void Map(TEntityMap<TDonoTeste> &m)
    {
        m.Table("TB_DONO_TESTE");
        m.Key<&TDonoTeste::Id>("ID");
        m.Association<&TDonoTeste::Alvo>("ID_ALVO");
        m.Association<&TDonoTeste::Obrigatorio>("ID_OBRIGATORIO").Required();
    }
};

} // namespace

// An association typed by its target's key in a lookup edit: read as the key (none as NULL, 0 too),
// shown from the target held or the key alone, refused as any reference; the same target keeps
// what was read of it.
TEST(CadastroBindingKinds, AnAssociationIsItsTargetsKeyBothWays)
{
    QWidget janela;
    auto *layout = new QFormLayout(&janela);
    auto *alvo = new QLineEdit, *obrigatorio = new QLineEdit;
    layout->addRow(QStringLiteral("Alvo:"), alvo);
    layout->addRow(QStringLiteral("Obrigatório:"), obrigatorio);
    TVinculos vinculos;
    // Bound without naming a kind: an association is read as a reference by default. The next line
    // names Referencia explicitly, and both forms have to be accepted.
    vinculos.Bind<&TDonoTeste::Alvo>(alvo);
    vinculos.Bind<&TDonoTeste::Obrigatorio>(obrigatorio).Referencia();
    EXPECT_EQ(TagDe(alvo), 0);
    EXPECT_EQ(TagDe(obrigatorio), 1);
    EXPECT_EQ(vinculos.Of(alvo)->NomeDaColuna(), "ID_ALVO");
    EXPECT_EQ(vinculos.Of(alvo)->Membro(), "Alvo");

    const QVariant nulo;
    // "0" reads as NULL here, as no target has that key; blanks are trimmed or count as nothing
    // typed. The messages are the same as those of a reference held in a plain integer.
    const struct {
        const char *Texto;
        QVariant Chave;
        QString Recusa;
    } casos[] = {
        {"42", 42, {}}, {" 42 ", 42, {}}, {"", nulo, {}}, {"   ", nulo, {}}, {"0", nulo, {}},
        {"4a", nulo, "Alvo: \"4a\" não é um código válido."},
        {"3000000000", nulo, "Alvo: \"3000000000\" é grande demais."},
    };
    for (const auto &caso : casos) {
        alvo->setText(QString::fromUtf8(caso.Texto));
        QString recusa;
        const QVariant valor = lido(*vinculos.Of(alvo), recusa);
        EXPECT_EQ(recusa, caso.Recusa) << caso.Texto;
        if (caso.Recusa.isEmpty()) {
            EXPECT_EQ(valor.isNull(), caso.Chave.isNull()) << caso.Texto;
            EXPECT_EQ(valor.toString(), caso.Chave.toString()) << caso.Texto;
        }
    }

    // Shown from a target held, and from a key alone; none shows empty.
    TDonoTeste dono;
    auto alvoLido = std::make_shared<TAlvoTeste>();
    alvoLido->Id = 7;
    dono.Alvo = alvoLido;
    // Gives the association a key without a target. Showing "9" must work from that key alone, as
    // there is no database in this test to read the target from.
    dono.Obrigatorio.SetKey(9);
    vinculos.ObjectToForm(dono);
    EXPECT_EQ(alvo->text(), "7");
    EXPECT_EQ(obrigatorio->text(), "9");
    dono.Alvo = nullptr;
    vinculos.ObjectToForm(dono);
    EXPECT_EQ(alvo->text(), "");

    // Written back: the same key keeps the target held; another key refers to it by the key; none is NULL.
    dono.Alvo = alvoLido;
    // Alvo gets the key of the target it already holds, while Obrigatorio gets 11 in place of 9,
    // so one write covers both the unchanged and the changed link.
    alvo->setText(QStringLiteral("7"));
    obrigatorio->setText(QStringLiteral("11"));
    vinculos.FormToObject(dono);
    // Compares addresses: writing back key 7 must leave the very object in place, with whatever
    // was already read of it, instead of reducing it to a bare key.
    EXPECT_EQ(dono.Alvo.Get(), alvoLido.get());
    EXPECT_FALSE(dono.Obrigatorio.Loaded());
    EXPECT_EQ(dono.Obrigatorio.Key().toInt(), 11);
    alvo->clear();
    vinculos.FormToObject(dono);
    // Cleared, the association counts as loaded with no target. That differs from an unread key:
    // it is known to point to nothing, so there is nothing left to fetch.
    EXPECT_TRUE(dono.Alvo.Loaded());
    EXPECT_EQ(dono.Alvo.Get(), nullptr);

    // An association binds to a lookup edit only.
    QComboBox combo;
    TVinculos outros;
    EXPECT_THROW(outros.Bind<&TDonoTeste::Alvo>(&combo), ETarvikCoreException);
}

namespace {

// A district's city typed by its IBGE code, as the address forms bind it, looked up in the fixture
// (city 1: SALVADOR, 2927408).
struct TEditoresCidade {
    QWidget Janela;
    QLineEdit *Cidade = new QLineEdit;
    TVinculos Vinculos;

    // Builds a one-field form. ANuloSeDesabilitado chooses whether a disabled editor gives NULL or
    // is read like any other, so the tests can compare both with the same widget.
    TEditoresCidade(const std::shared_ptr<IDAO<>> &ADao, bool ANuloSeDesabilitado)
    {
        auto *layout = new QFormLayout(&Janela);
        layout->addRow(QStringLiteral("Cód. Cidade...:"), Cidade);
        // The binding has no database access of its own and asks this object to find the row. The
        // lambda holds its own copy of the shared pointer, so the DAO lives as long as the lookup
        // may need it.
        Vinculos.SetLocalizador(LocalizadorDoDAO([ADao] { return ADao; }));
        // The text is searched in TCidade::Codigo, but the value read is the key of the row found:
        // typing 2927408 gives 1.
        TVinculo &vinculo = Vinculos.Bind<&TBairro::Cidade>(Cidade).ReferenciaPor<&TCidade::Codigo>();
        if (ANuloSeDesabilitado)
            vinculo.NuloSeDesabilitado();
    }
};

} // namespace

class CadastroBindingBuscaTest : public CadastroTest {};

// An association typed by another column of its target: the text is looked up in that column and
// read as the target's key; nothing is NULL; a text no row holds, or longer than the column, is
// refused naming the field.
TEST_F(CadastroBindingBuscaTest, ALookupByAnotherColumnReadsTheKeyOfTheRowThatHoldsTheText)
{
    const QVariant nulo;
    const struct {
        const char *Caso;
        QString Texto;
        // Two separate facts: whether the editor is disabled, and whether the binding turns that
        // into NULL. Disabled alone still looks the code up and gives 1. With both set the result
        // is NULL even for a code that does not exist, so a switched-off field cannot block a save
        // with a refusal.
        bool Desabilitado, NuloSeDesabilitado;
        QVariant Chave;
        QString Recusa;
    } casos[] = {
        {"good", "2927408", false, false, 1, {}},
        {"blanks around", " 2927408 ", false, false, 1, {}},
        {"empty", "", false, false, nulo, {}},
        {"blanks only", "   ", false, false, nulo, {}},
        {"letters", "29274AB", false, false, nulo, "Cód. Cidade: o código \"29274AB\" não está cadastrado."},
        {"no such code", "1234567", false, false, nulo, "Cód. Cidade: o código \"1234567\" não está cadastrado."},
        {"too long", "29274080", false, false, nulo, "Cód. Cidade: \"29274080\" passa de 7 caracteres."},
        {"disabled, read as any other", "2927408", true, false, 1, {}},
        {"disabled, null by choice", "2927408", true, true, nulo, {}},
        {"disabled, null by choice, no such code", "1234567", true, true, nulo, {}},
    };
    for (const auto &caso : casos) {
        TEditoresCidade e(DAO, caso.NuloSeDesabilitado);
        e.Cidade->setText(caso.Texto);
        e.Cidade->setEnabled(!caso.Desabilitado);
        QString recusa;
        const QVariant chave = lido(*e.Vinculos.Of(e.Cidade), recusa);
        EXPECT_EQ(recusa, caso.Recusa) << caso.Caso;
        if (caso.Recusa.isEmpty()) {
            EXPECT_EQ(chave.isNull(), caso.Chave.isNull()) << caso.Caso;
            EXPECT_EQ(chave.toString(), caso.Chave.toString()) << caso.Caso;
        }
    }
}

// Shown: the target's column (none, empty); written back: the target of the code typed, nothing as
// NULL, and a refused code leaves the entity as it was.
TEST_F(CadastroBindingBuscaTest, ALookupByAnotherColumnShowsThatColumnAndWritesItsTarget)
{
    TEditoresCidade e(DAO, false);
    // Find takes the class as a type_index and returns the base entity, so the cast is valid only
    // because it names the same class, TBairro, that was asked for.
    const std::shared_ptr<TBairro> centro = std::static_pointer_cast<TBairro>(DAO->Find(typeid(TBairro), 1));
    ASSERT_TRUE(centro);
    e.Vinculos.ObjectToForm(*centro);
    EXPECT_EQ(e.Cidade->text(), "2927408");
    TBairro novo;
    // An entity without a city has to empty the editor, which still shows the code of the previous
    // one.
    e.Vinculos.ObjectToForm(novo);
    EXPECT_EQ(e.Cidade->text(), "");

    // A new district refers to the city found by its key (read once it belongs to a manager).
    e.Cidade->setText(QStringLiteral("2927408"));
    e.Vinculos.FormToObject(novo);
    EXPECT_FALSE(novo.Cidade.Loaded());
    EXPECT_EQ(novo.Cidade.Key().toInt(), 1);
    e.Cidade->setText(QStringLiteral("1234567"));
    // The code is not registered, so the write is refused, and the key expected right after is
    // still 1, from the write before.
    EXPECT_THROW(e.Vinculos.FormToObject(novo), EcxEditValidationError);
    EXPECT_EQ(novo.Cidade.Key().toInt(), 1);
    // The same code again keeps the city read.
    e.Cidade->setText(QStringLiteral("2927408"));
    // Get reads the city, and its address is kept. Writing the same code again must leave that
    // object in place, so the pointers are compared, not the keys.
    const TCidade *salvador = centro->Cidade.Get();
    // Without this, two null pointers would compare equal and the check below would prove nothing.
    ASSERT_TRUE(salvador);
    e.Vinculos.FormToObject(*centro);
    EXPECT_EQ(centro->Cidade.Get(), salvador);
    e.Cidade->clear();
    e.Vinculos.FormToObject(novo);
    EXPECT_EQ(novo.Cidade.Get(), nullptr);
}

// The compiler accepts all three combinations, so they have to be refused when the form is built:
// IdDono is a plain integer with no target to search, TBanco is not the class Cidade points to,
// and IdCidade is not a text column that a typed code could be matched against.
TEST(CadastroBindingKinds, ALookupByAnotherColumnFitsOnlyAnAssociationToThatColumnsClass)
{
    QLineEdit texto;
    const struct {
        const char *Caso;
        std::function<void(TVinculos &)> Vincular;
    } casos[] = {
        {"over a plain member", [&](TVinculos &v) { v.Bind<&TTiposTeste::IdDono>(&texto).ReferenciaPor<&TCidade::Codigo>(); }},
        {"by a column of another class", [&](TVinculos &v) { v.Bind<&TBairro::Cidade>(&texto).ReferenciaPor<&TBanco::Codigo>(); }},
        {"by a column that is no text", [&](TVinculos &v) { v.Bind<&TBairro::Cidade>(&texto).ReferenciaPor<&TCidade::IdCidade>(); }},
    };
    for (const auto &caso : casos) {
        TVinculos vinculos;
        EXPECT_THROW(caso.Vincular(vinculos), ETarvikCoreException) << caso.Caso;
    }
}
