#include "CadastroTestSupport.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Base.Cadastro.Binding.h"
#include "Tarvik.UI.Exceptions.h"
#include "Tarvik.UI.FormManager.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// An entity with a member of each kind a form binds (no table: the binding never reads one).
struct TVinculoTeste : public TEntity {
    QString Codigo;
    QString Nome;
    int32_t Quantidade = 0;
    std::optional<int32_t> Ordem;
    double Valor = 0;
    std::optional<double> Desconto;
    QDate Inicio;
    std::optional<QDate> Fim;
    bool Ativo = false;
    QString Urbano;
    QString Tipo;
    QString Observacao;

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
    QWidget Pai;
    QLineEdit *Codigo = new QLineEdit(&Pai), *Nome = new QLineEdit(&Pai), *Quantidade = new QLineEdit(&Pai),
              *Ordem = new QLineEdit(&Pai), *Valor = new QLineEdit(&Pai);
    TCurrencyEdit *Desconto = new TCurrencyEdit(&Pai);
    TDateEdit *Inicio = new TDateEdit(&Pai), *Fim = new TDateEdit(&Pai);
    QCheckBox *Ativo = new QCheckBox(&Pai), *Urbano = new QCheckBox(&Pai);
    QComboBox *Tipo = new QComboBox(&Pai);
    QPlainTextEdit *Observacao = new QPlainTextEdit(&Pai);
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
        Vinculos.Bind<&TVinculoTeste::Urbano>(Urbano).SimNao();
        Vinculos.Bind<&TVinculoTeste::Tipo>(Tipo).Opcoes({{"C", "Comercial"}, {"R", "Residencial"}});
        Vinculos.Bind<&TVinculoTeste::Observacao>(Observacao);
    }
};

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
    EXPECT_EQ(TagDe(e.Quantidade), 0);
    EXPECT_EQ(e.Nome->maxLength(), 10);
    EXPECT_EQ(e.Observacao->property("MaxLength").toInt(), 20);
    EXPECT_EQ(e.Tipo->count(), 2);
    EXPECT_EQ(e.Tipo->currentIndex(), -1);
    // A form's own disabled mark stays.
    QLineEdit travado;
    SetTag(&travado, -1);
    TVinculos outros;
    outros.Bind<&TVinculoTeste::Nome>(&travado);
    EXPECT_EQ(TagDe(&travado), -1);
}

TEST(CadastroBinding, EditorsConvertToTheMembersBothWays)
{
    TEditoresTeste e;
    e.Codigo->setText(" A1 ");
    e.Nome->setText("Loja");
    e.Quantidade->setText("1.234");
    e.Valor->setText("1,5");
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
        e.Valor->setText("2");
        e.Nome->setText("Loja");
        caso.Digitar(e);
        TVinculoTeste v;
        v.Nome = "antes";
        EXPECT_EQ(mensagemDe([&] { e.Vinculos.FormToObject(v); }), caso.Mensagem) << caso.Caso;
        EXPECT_EQ(v.Nome, "antes") << caso.Caso;
        EXPECT_EQ(v.Valor, 0) << caso.Caso;
    }
}

TEST(CadastroBinding, AMemberOutsideTheMappingIsRefusedWhenTheFormIsBuilt)
{
    struct TSemMapa : public TEntity {
        QString Mapeado, Esquecido;
        static void Map(TEntityMap<TSemMapa> &m) { m.Table("TB_SEM_MAPA").Key<&TSemMapa::Mapeado>("MAPEADO"); }
    };
    QLineEdit editor;
    TVinculos vinculos;
    try {
        vinculos.Bind<&TSemMapa::Esquecido>(&editor);
        ADD_FAILURE() << "vinculou um membro sem coluna";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "TSemMapa.Esquecido não é uma coluna mapeada.");
    }
}

// The sample form on the shared fixture.
class CadastroBindingFormTest : public CadastroTest {};

TEST_F(CadastroBindingFormTest, TheSampleFormStoresAFractionTypedWithACommaAndRefusesAWrongOne)
{
    QStringList recusas;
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Logica().Carregando() && form.Logica().ListaAberta(); }, 10000));
    // Every editor and column came from the mapping.
    EXPECT_EQ(form.Vinculos().Itens().size(), 4u);
    EXPECT_EQ(form.edtCodigo->maxLength(), 2);
    EXPECT_EQ(form.edtCodigo->text(), "01");
    EXPECT_EQ(form.edtFracao->text(), "100,00"); // the fraction with the column's two decimals
    EXPECT_EQ(form.view->Column(form.view->ColumnByField("FRACAO_SOBRE_VALOR_VENAL")).DisplayFormat, "#,0.00");

    const auto inserir = [&](const char *codigo, const char *fracao) {
        QTest::mouseClick(form.btNovo, Qt::LeftButton);
        form.edtCodigo->setText(QString::fromLatin1(codigo));
        form.edtDescricao->setText(QStringLiteral("Dação em pagamento"));
        form.cbPermitirTransmitente->setCurrentIndex(form.cbPermitirTransmitente->findText(QStringLiteral("Não")));
        form.edtFracao->setText(QString::fromUtf8(fracao));
        form.btSalvar->setFocus();
        QTest::mouseClick(form.btSalvar, Qt::LeftButton);
    };
    inserir("29", "1,5");
    EXPECT_TRUE(recusas.isEmpty()) << qPrintable(recusas.join('\n'));
    EXPECT_EQ(Value("SELECT FRACAO_SOBRE_VALOR_VENAL FROM TB_NATUREZA_ITBI WHERE CODIGO = '29'").toDouble(), 1.5);
    EXPECT_EQ(Value("SELECT PERMITIR_TRANSMITENTE FROM TB_NATUREZA_ITBI WHERE CODIGO = '29'").toString(), "N");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Logica().Carregando(); }, 10000));

    inserir("30", "1,5x");
    EXPECT_TRUE(recusas.contains("\"1,5x\" não é um número válido.")) << qPrintable(recusas.join('\n'));
    EXPECT_EQ(form.Logica().State(), insert);
    EXPECT_TRUE(form.edtFracao->hasFocus());
    EXPECT_EQ(Naturezas("CODIGO = '30'"), 0);
    EXPECT_EQ(Naturezas(), 22);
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
        m.Column<&TNaturezaRenomeada::Descricao>("DESCRICAO_NATUREZA").Length(100).Required();
    }
};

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
    TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaItbi>(QStringLiteral("TFCadNaturezaItbi"));
    TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaItbiCompleta>(QStringLiteral("TFCadNaturezaItbiCompleta"));
    const QStringList formularios = TFormManager::CadastroClassNames();
    ASSERT_TRUE(formularios.contains("TFCadNaturezaItbi"));
    for (const QString &formulario : formularios) {
        if (formulario == "TFCadNaturezaRenomeada")
            continue;
        EXPECT_EQ(TFormManager::VerificarCadastro(formulario, Connection()), QStringList()) << qPrintable(formulario);
    }
}

TEST_F(CadastrosRegistradosTest, ARenamedColumnFailsNamingTheFormAndTheColumn)
{
    TFormManager::RegisterCadastroClass<TNaturezaRenomeada, TFCadNaturezaRenomeada>(QStringLiteral("TFCadNaturezaRenomeada"));
    const QStringList faltas = TFormManager::VerificarCadastro(QStringLiteral("TFCadNaturezaRenomeada"), Connection());
    ASSERT_EQ(faltas.size(), 2) << qPrintable(faltas.join('\n'));
    EXPECT_EQ(faltas[0], "TFCadNaturezaRenomeada: a coluna DESCRICAO_NATUREZA (TNaturezaRenomeada.Descricao) não existe em "
                         "TB_NATUREZA_ITBI");
    EXPECT_TRUE(faltas[1].startsWith("TFCadNaturezaRenomeada: a listagem não abre: ")) << qPrintable(faltas[1]);
}
