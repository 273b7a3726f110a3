// Lookup edits on the shared fixture: a small lookup registry form of cities (TC_CIDADE), a
// streets form (TB_LOGRADOURO) whose city edit looks cities up, and a test entity holding two
// city references, edited by a form with an edit for each.

#include "CadastroTestSupport.h"
#include "TestPictures.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Reflection.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

namespace {

// A person of the tests, born in one city and living in another.
struct TPessoaTeste : public TEntity {
    int32_t IdPessoa = 0;
    QString Nome;
    std::optional<QDate> DataNascimento;
    TLazy<TCidade> CidadeNascimento;
    TLazy<TCidade> CidadeResidencia;

    static void Map(TEntityMap<TPessoaTeste> &m)
    {
        m.Table("TESTE_PESSOA");
        m.Key<&TPessoaTeste::IdPessoa>("ID_PESSOA").Sequence("TESTE_PESSOA_PK");
        m.Column<&TPessoaTeste::Nome>("NOME").Length(60);
        m.Column<&TPessoaTeste::DataNascimento>("DATA_NASCIMENTO");
        m.Association<&TPessoaTeste::CidadeNascimento>("ID_CIDADE_NASCIMENTO");
        m.Association<&TPessoaTeste::CidadeResidencia>("ID_CIDADE_RESIDENCIA");
    }
};

// The lookup registry form of cities.
class TFCadCidadesTeste : public TFTarvikUIBaseCadastro {
public:
    explicit TFCadCidadesTeste(QWidget *parent = nullptr) : TFTarvikUIBaseCadastro(QStringLiteral("Cidades"), parent)
    {
        setObjectName(QStringLiteral("FCadCidadesTeste"));
        Coluna<&TCidade::IdCidade>(QStringLiteral("Código"), 60);
        Coluna<&TCidade::Descricao>(QStringLiteral("Descrição"), 260);
        Coluna<&TCidade::Uf>(QStringLiteral("UF"), 40);
        AddOrder(QStringLiteral("viewDESCRICAO"), odAscending);
        auto *form = new QFormLayout(TabSheet1);
        Campo<&TCidade::IdCidade>("edtId", form, QStringLiteral("Código"));
        Campo<&TCidade::Descricao>("edtDescricao", form, QStringLiteral("Descrição"));
    }
};

// The same form under a class of its own, counting how many are made.
class TFCadCidadesContadas : public TFCadCidadesTeste {
public:
    explicit TFCadCidadesContadas(QWidget *parent = nullptr) : TFCadCidadesTeste(parent) { ++Criados; }
    static inline int Criados = 0;
};

// A lookup edit and its description label on a form layout.
TButtonEdit *edicaoDeBusca(const char *name, QWidget *parent, QFormLayout *layout, const QString &caption, QLabel **label)
{
    auto *linha = new QWidget(parent);
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    auto *edit = new TButtonEdit(linha);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(90);
    h->addWidget(edit);
    if (label) {
        *label = new QLabel(linha);
        (*label)->setObjectName(QStringLiteral("lb") + QLatin1String(name).mid(2));
        h->addWidget(*label, 1);
    }
    layout->addRow(caption, linha);
    return edit;
}

// The streets registry form: its city edit looks cities up (one city reference).
class TFCadLogradourosTeste : public TFTarvikUIBaseCadastro {
public:
    explicit TFCadLogradourosTeste(QWidget *parent = nullptr) : TFTarvikUIBaseCadastro(QStringLiteral("Logradouros"), parent)
    {
        setObjectName(QStringLiteral("FCadLogradourosTeste"));
        Coluna<&TLogradouro::IdLogradouro>(QStringLiteral("Código"), 60);
        Coluna<&TLogradouro::Descricao>(QStringLiteral("Descrição"), 300);
        SetAlturaCadastro(150);
        auto *form = new QFormLayout(TabSheet1);
        edtDescricao = Campo<&TLogradouro::Descricao>("edtDescricao", form, QStringLiteral("Descrição"));
        edCidade = edicaoDeBusca("edCidade", TabSheet1, form, QStringLiteral("Cidade"), &lbCidade);
        TButtonEditManager::GetInstance()->RegistrarButtonEdit<TCidade, TFCadCidadesTeste>(
            edCidade, lbCidade, true, ModoPadraoBusca, QStringLiteral("Cidades"), QStringLiteral("Cidade não cadastrada!"),
            QString(), QStringLiteral("Descricao"));
    }
    QLineEdit *edtDescricao;
    TButtonEdit *edCidade;
    QLabel *lbCidade;
};

// The test person's form: a city edit for each reference, and one whose name fits neither.
class TFCadPessoaTeste : public TFTarvikUIBaseCadastro {
public:
    explicit TFCadPessoaTeste(QWidget *parent = nullptr) : TFTarvikUIBaseCadastro(QStringLiteral("Pessoas"), parent)
    {
        setObjectName(QStringLiteral("FCadPessoaTeste"));
        Coluna<&TPessoaTeste::IdPessoa>(QStringLiteral("Código"), 60);
        auto *form = new QFormLayout(TabSheet1);
        edCidadeNascimento = edicaoDeBusca("edCidadeNascimento", TabSheet1, form, QStringLiteral("Naturalidade"), &lbCidadeNascimento);
        edCidadeResidencia = edicaoDeBusca("edCidadeResidencia", TabSheet1, form, QStringLiteral("Residência"), &lbCidadeResidencia);
        edCidade = edicaoDeBusca("edCidade", TabSheet1, form, QStringLiteral("Cidade"), nullptr);
        TabSheet2 = new QWidget;
        TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
        PageControlCadastro->addTab(TabSheet2, QStringLiteral("Outros"));
        auto *outros = new QFormLayout(TabSheet2);
        edCidadeOutra = edicaoDeBusca("edCidadeResidencia_", TabSheet2, outros, QStringLiteral("Outra"), &lbCidadeOutra);
        auto manager = TButtonEditManager::GetInstance();
        for (auto [edit, label] : {std::pair{edCidadeNascimento, lbCidadeNascimento}, std::pair{edCidadeResidencia, lbCidadeResidencia},
                                   std::pair{edCidade, static_cast<QLabel *>(nullptr)}, std::pair{edCidadeOutra, lbCidadeOutra}})
            manager->RegistrarButtonEdit<TCidade, TFCadCidadesTeste>(
                edit, label, true, ModoPadraoBusca, QStringLiteral("Cidades"), QStringLiteral("Cidade não cadastrada!"), QString(),
                QStringLiteral("Descricao"), {}, [this](const std::shared_ptr<TEntity> &e, bool found) { Mudancas.push_back({e, found}); });
    }
    TButtonEdit *edCidadeNascimento, *edCidadeResidencia, *edCidade, *edCidadeOutra;
    QLabel *lbCidadeNascimento, *lbCidadeResidencia, *lbCidadeOutra;
    QWidget *TabSheet2;
    std::vector<std::pair<std::shared_ptr<TEntity>, bool>> Mudancas;
};

int idDe(const std::shared_ptr<TEntity> &e) { return e ? static_cast<TCidade &>(*e).IdCidade : 0; }

// Waits until what the application has queued so far (an edit's look-up on the way out) has run.
void buttonEditEsperarFila()
{
    const auto chegou = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(qApp, [chegou] { *chegou = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([chegou] { return *chegou; }, 10000));
}

} // namespace

class ButtonEditTest : public CadastroTest {
protected:
    void SetUp() override
    {
        CadastroTest::SetUp();
        TEntityCatalog::Register<TPessoaTeste>();
        Access->Permissoes.clear();
        // A few more cities for the lists.
        for (const char *sql : {"INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF, CEP) VALUES (2, '2910800', 'FEIRA DE SANTANA', 'BA', '44000')",
                                "INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF, CEP) VALUES (3, '3550308', 'SÃO PAULO', 'SP', '01000')",
                                "INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF, CEP) VALUES (4, '2611606', 'RECIFE', 'PE', '50000')"})
            TFireDacQuery::ExecuteRaw(SqlConnection(), QString::fromUtf8(sql));
        Anterior = SetExceptionHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception &ex) {
                Erros << ex.Message();
            } catch (const std::exception &ex) {
                Erros << QString::fromUtf8(ex.what());
            }
        });
    }
    void TearDown() override
    {
        if (auto *host = TButtonEditManager::GetInstance()->DropDown(); host->isVisible())
            host->close();
        QCoreApplication::processEvents();
        SetExceptionHandler(Anterior);
        CadastroTest::TearDown();
    }
    // A person's form in insertion over a new person.
    std::unique_ptr<TFCadPessoaTeste> FormPessoa()
    {
        auto form = std::make_unique<TFCadPessoaTeste>();
        form->SetDAO(DAO);
        form->SetObjeto(std::make_shared<TPessoaTeste>());
        return form;
    }
    // A street form open for an insertion, shown and active.
    std::unique_ptr<TFCadLogradourosTeste> FormLogradouro()
    {
        auto form = std::make_unique<TFCadLogradourosTeste>();
        form->SetDAO(DAO);
        form->SetClazz(typeid(TLogradouro));
        form->SetModo(TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes);
        form->resize(520, 220);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    static TPessoaTeste &Pessoa(TFTarvikUIBaseCadastro &form) { return static_cast<TPessoaTeste &>(*form.Objeto()); }
    static void Salvar(QWidget *w, const QString &name) { EXPECT_TRUE(w->grab().save(TestPicturePath(name))); }

    QStringList Erros;
    TExceptionHandler Anterior;
};

TEST_F(ButtonEditTest, TypedKeyFillsTheLabelAndBindsTheReferenceOfItsName)
{
    auto form = FormPessoa();
    TPessoaTeste &pessoa = Pessoa(*form);

    form->edCidadeResidencia->setText("1");
    EXPECT_EQ(form->lbCidadeResidencia->text(), "SALVADOR");
    ASSERT_TRUE(pessoa.CidadeResidencia);
    EXPECT_EQ(pessoa.CidadeResidencia->IdCidade, 1);
    EXPECT_FALSE(pessoa.CidadeNascimento);
    ASSERT_EQ(form->Mudancas.size(), 1u);
    EXPECT_EQ(idDe(form->Mudancas.back().first), 1);
    EXPECT_TRUE(form->Mudancas.back().second);
    EXPECT_TRUE(form->PermitirMudarAba());

    // The other edit binds the other reference only.
    form->edCidadeNascimento->setText("3");
    EXPECT_EQ(form->lbCidadeNascimento->text(), QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(pessoa.CidadeNascimento->IdCidade, 3);
    EXPECT_EQ(pessoa.CidadeResidencia->IdCidade, 1);

    // A key not found: no label, no city, and the sheet may not change while it stays there.
    form->edCidadeResidencia->setText("99");
    EXPECT_TRUE(form->lbCidadeResidencia->text().isEmpty());
    EXPECT_FALSE(pessoa.CidadeResidencia);
    EXPECT_FALSE(form->Mudancas.back().first);
    EXPECT_FALSE(form->Mudancas.back().second);
    EXPECT_FALSE(form->PermitirMudarAba());

    // Cleared: no label, no city, the sheet free again.
    form->edCidadeResidencia->setText("1");
    form->edCidadeResidencia->clear();
    EXPECT_TRUE(form->lbCidadeResidencia->text().isEmpty());
    EXPECT_FALSE(pessoa.CidadeResidencia);
    EXPECT_TRUE(form->PermitirMudarAba());

    // Not found on a sheet that is not the active one leaves the sheets free.
    form->edCidadeOutra->setText("99");
    EXPECT_TRUE(form->PermitirMudarAba());
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('\n').toStdString();
}

TEST_F(ButtonEditTest, AnEditWhoseNameFitsNoReferenceIsRefused)
{
    auto form = FormPessoa();
    const QString mensagem =
        QStringLiteral("Não foi possível localizar a propriedade para fazer o binding do buttonedit edCidade");
    auto manager = TButtonEditManager::GetInstance();
    RParametrosButtonEdit *p = manager->Parametros(form->edCidade);
    ASSERT_TRUE(p);
    form->edCidade->blockSignals(true);
    form->edCidade->setText("1");
    form->edCidade->blockSignals(false);
    try {
        manager->ValidarButtonEdit(form->edCidade, *p);
        FAIL() << "no exception";
    } catch (const ETarvikPersistenceException &e) {
        EXPECT_EQ(e.Message(), mensagem);
    }
    // Typed, it reaches the application's exception handler; neither reference changed.
    form->edCidade->setText("2");
    EXPECT_EQ(Erros, QStringList{mensagem});
    EXPECT_FALSE(Pessoa(*form).CidadeNascimento);
    EXPECT_FALSE(Pessoa(*form).CidadeResidencia);

    // A form whose entity has one city reference binds it whatever the edit's name.
    auto ruas = FormLogradouro();
    ruas->edCidade->setText("2");
    ASSERT_TRUE(ruas->Objeto());
    EXPECT_EQ(static_cast<TLogradouro &>(*ruas->Objeto()).Cidade->IdCidade, 2);
    EXPECT_EQ(ruas->lbCidade->text(), "FEIRA DE SANTANA");
}

TEST_F(ButtonEditTest, TheTypedTextTravelsOnlyAsAParameter)
{
    auto form = FormPessoa();
    auto manager = TButtonEditManager::GetInstance();
    const auto cidades = [&] { return Value(QStringLiteral("SELECT COUNT(*) FROM TC_CIDADE")).toInt(); };
    const int antes = cidades();

    form->edCidadeResidencia->setText("1");
    const TSqlCondition busca = manager->UltimaBusca();
    // The lookup form's listing, as the grid view manager gives it.
    TFCadCidadesTeste lista;
    lista.SetClazz(typeid(TCidade));
    lista.SetDAO(DAO);
    const QString listagem = lista.Logica().SqlDaView().Text();
    EXPECT_EQ(busca.Text, QStringLiteral("SELECT FIRST 1 ID_CIDADE FROM (") + listagem + QStringLiteral(") WHERE (ID_CIDADE = :ID_CIDADE)"));
    ASSERT_FALSE(busca.Params.isEmpty());
    EXPECT_EQ(busca.Params.back().first, "ID_CIDADE");
    EXPECT_EQ(busca.Params.back().second, QVariant(1));

    // Not integers for an integer key: nothing found, nothing raised, nothing run.
    for (const QString &texto : {QStringLiteral("1' OR '1'='1"), QStringLiteral("1; DELETE FROM TC_CIDADE"), QStringLiteral("1 OR 1=1")}) {
        SCOPED_TRACE(texto.toStdString());
        form->edCidadeResidencia->setText(texto);
        EXPECT_TRUE(form->lbCidadeResidencia->text().isEmpty());
        EXPECT_FALSE(Pessoa(*form).CidadeResidencia);
        EXPECT_EQ(manager->UltimaBusca().Text, busca.Text);
    }

    // A text key: the text is the parameter's value, the statement the same whatever it holds.
    QWidget dialogo;
    dialogo.setObjectName(QStringLiteral("FFiltroTeste"));
    auto *layout = new QFormLayout(&dialogo);
    QLabel *label = nullptr;
    TButtonEdit *edNome = edicaoDeBusca("edNomeCidade", &dialogo, layout, QStringLiteral("Cidade"), &label);
    manager->RegistrarButtonEdit<TCidade, TFCadCidadesTeste>(edNome, label, false, ModoPadraoBusca, QStringLiteral("Cidades"),
                                                              QStringLiteral("Cidade não cadastrada!"),
                                                              QStringLiteral("Descricao"), QStringLiteral("Uf"));
    const QString porNome =
        QStringLiteral("SELECT FIRST 1 ID_CIDADE FROM (") + listagem + QStringLiteral(") WHERE (DESCRICAO = :DESCRICAO)");
    for (const QString &texto : {QStringLiteral("SALVADOR' OR '1'='1"), QStringLiteral("x'; DELETE FROM TC_CIDADE; --")}) {
        SCOPED_TRACE(texto.toStdString());
        edNome->setText(texto);
        EXPECT_TRUE(label->text().isEmpty());
        EXPECT_EQ(manager->UltimaBusca().Text, porNome);
        EXPECT_EQ(manager->UltimaBusca().Params.back().second.toString(), texto);
    }
    edNome->setText("SALVADOR");
    EXPECT_EQ(label->text(), "BA");
    EXPECT_EQ(manager->UltimaBusca().Text, porNome);
    EXPECT_EQ(cidades(), antes);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('\n').toStdString();
}

TEST_F(ButtonEditTest, TheExtraFilterNarrowsTheLookupWithItsValues)
{
    QWidget dialogo;
    dialogo.setObjectName(QStringLiteral("FFiltroTeste"));
    auto *layout = new QFormLayout(&dialogo);
    QLabel *label = nullptr;
    TButtonEdit *edit = edicaoDeBusca("edCidade", &dialogo, layout, QStringLiteral("Cidade"), &label);
    QString uf = QStringLiteral("BA");
    std::vector<std::pair<int, bool>> mudancas;
    auto manager = TButtonEditManager::GetInstance();
    // The filter depends on the screen: the register callback gives the one in force.
    manager->RegistrarButtonEdit<TCidade, TFCadCidadesTeste>(
        edit, true,
        [&](QString &titulo, QString &mensagem, QString &descricao, QString &, QLabel *&cxlabel, TSqlCondition &filtro, TModo &) {
            titulo = QStringLiteral("Cidades de ") + uf;
            mensagem = QStringLiteral("Cidade não cadastrada!");
            descricao = QStringLiteral("Descricao");
            cxlabel = label;
            if (!uf.isEmpty())
                filtro = TSqlCondition(QStringLiteral("UF = :UF_FILTRO"), {{QStringLiteral("UF_FILTRO"), uf}});
        },
        [&](const std::shared_ptr<TEntity> &e, bool found) { mudancas.push_back({idDe(e), found}); });

    edit->setText("1");
    EXPECT_EQ(label->text(), "SALVADOR");
    EXPECT_TRUE(manager->UltimaBusca().Text.endsWith(") WHERE (UF = :UF_FILTRO) AND (ID_CIDADE = :ID_CIDADE)"));
    edit->setText("3");
    EXPECT_TRUE(label->text().isEmpty());
    uf = QStringLiteral("SP");
    edit->setText("33");
    edit->setText("3");
    EXPECT_EQ(label->text(), QStringLiteral("SÃO PAULO"));
    uf.clear();
    edit->setText("4");
    EXPECT_EQ(label->text(), "RECIFE");
    EXPECT_TRUE(manager->UltimaBusca().Text.endsWith(") WHERE (ID_CIDADE = :ID_CIDADE)"));
    // A dialog binds nothing; the change callback sees each lookup's entity from a DAO of its own.
    EXPECT_EQ(mudancas, (std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {0, false}, {3, true}, {4, true}}));
    EXPECT_EQ(manager->Parametros(QStringLiteral("FFiltroTeste.edCidade"))->GetTitulo(), "Cidades de ");
}

TEST_F(ButtonEditTest, RegistrationKeysAndKeysOfAnotherType)
{
    auto manager = TButtonEditManager::GetInstance();
    try {
        TButtonEditManager::GetChaveButtonEdit(nullptr);
        FAIL() << "no exception";
    } catch (const ETarvikCoreException &e) {
        EXPECT_EQ(e.Message(), "Sender Object is null");
    }
    auto form = FormPessoa();
    EXPECT_EQ(TButtonEditManager::GetChaveButtonEdit(form->edCidadeOutra), "FCadPessoaTeste.edCidadeResidencia_");
    ASSERT_TRUE(manager->Parametros(QStringLiteral("FCadPessoaTeste.edCidadeResidencia")));

    // A second form of the class takes the key over; the first keeps its own lookups.
    auto outro = FormPessoa();
    EXPECT_EQ(manager->Parametros(QStringLiteral("FCadPessoaTeste.edCidadeResidencia"))->ButtonEdit, outro->edCidadeResidencia);
    form->edCidadeResidencia->setText("1");
    EXPECT_EQ(form->lbCidadeResidencia->text(), "SALVADOR");
    EXPECT_TRUE(outro->lbCidadeResidencia->text().isEmpty());
    EXPECT_EQ(Pessoa(*form).CidadeResidencia->IdCidade, 1);
    EXPECT_FALSE(Pessoa(*outro).CidadeResidencia);
    outro.reset();
    EXPECT_FALSE(manager->Parametros(QStringLiteral("FCadPessoaTeste.edCidadeResidencia")));

    // Registering the same edit again replaces its hooks: the edit's own button handler still
    // runs once, then the manager's.
    QWidget dialogo;
    dialogo.setObjectName(QStringLiteral("FDialogoTeste"));
    auto *layout = new QFormLayout(&dialogo);
    QLabel *label = nullptr;
    TButtonEdit *edit = edicaoDeBusca("edPessoa", &dialogo, layout, QStringLiteral("Pessoa"), &label);
    int proprios = 0, antesDoClique = 0;
    edit->SetOnButtonClick([&](int) { ++proprios; });
    for (int i = 0; i < 2; ++i)
        manager->RegistrarButtonEdit<TPessoaTeste, TFCadCidadesTeste>(
            edit, false,
            [&](QString &, QString &, QString &, QString &retorno, QLabel *&cxlabel, TSqlCondition &, TModo &) {
                retorno = QStringLiteral("DataNascimento");
                cxlabel = label;
            },
            {}, [&](const std::shared_ptr<TEntity> &, TFTarvikUIBaseCadastro *) {
                ++antesDoClique;
                throw EBusinessException(QStringLiteral("parou antes de abrir"));
            });
    edit->ClickButton();
    EXPECT_EQ(proprios, 1);
    EXPECT_EQ(antesDoClique, 1);
    EXPECT_EQ(Erros.value(0), "parou antes de abrir");

    // A key of a type that is neither integer nor text.
    RParametrosButtonEdit *p = manager->Parametros(edit);
    edit->blockSignals(true);
    edit->setText("01/01/2000");
    edit->blockSignals(false);
    try {
        manager->ValidarButtonEdit(edit, *p);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("\"Tipo de Chave Primária não prevista: TDate"));
    }
}

TEST_F(ButtonEditTest, LeavingAnEditWithAKeyNotFoundKeepsTheFocusThere)
{
    QWidget dialogo;
    dialogo.setObjectName(QStringLiteral("FFiltroTeste"));
    auto *layout = new QFormLayout(&dialogo);
    QLabel *lbCep = nullptr, *lbCidade = nullptr;
    TButtonEdit *edCep = edicaoDeBusca("edCep", &dialogo, layout, QStringLiteral("CEP"), &lbCep);
    edCep->setInputMask(MascaraParaQt(QStringLiteral("99999-999;1;_")));
    TButtonEdit *edCidade = edicaoDeBusca("edCidade", &dialogo, layout, QStringLiteral("Cidade"), &lbCidade);
    auto *outro = new QLineEdit(&dialogo);
    layout->addRow(QStringLiteral("Outro"), outro);
    auto manager = TButtonEditManager::GetInstance();
    manager->RegistrarButtonEdit<TCidade, TFCadCidadesTeste>(edCep, lbCep, true, ModoPadraoBusca, QStringLiteral("Cidades"),
                                                              QStringLiteral("CEP não cadastrado!"), QStringLiteral("Cep"),
                                                              QStringLiteral("Descricao"));
    manager->RegistrarButtonEdit<TCidade, TFCadCidadesTeste>(edCidade, lbCidade, true, ModoPadraoBusca, QStringLiteral("Cidades"),
                                                              QStringLiteral("Cidade não cadastrada!"), QString(),
                                                              QStringLiteral("Descricao"));
    dialogo.show();
    dialogo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    const auto sair = [&](QWidget *de) {
        de->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        outro->setFocus(Qt::TabFocusReason);
        buttonEditEsperarFila();
    };

    // Only the mask's placeholders: nothing was typed.
    ASSERT_FALSE(edCep->text().isEmpty());
    sair(edCep);
    EXPECT_TRUE(UI->Messages().isEmpty());
    EXPECT_TRUE(outro->hasFocus());

    // A key found, or nothing typed: on it goes.
    edCidade->setText("1");
    sair(edCidade);
    edCidade->clear();
    sair(edCidade);
    EXPECT_TRUE(UI->Messages().isEmpty());

    // A key that no city has: the message once, and the focus back in the edit.
    edCidade->setText("12");
    sair(edCidade);
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Cidade não cadastrada!")});
    ASSERT_EQ(UI->Shown(TKind::Message).size(), 1u);
    EXPECT_EQ(UI->Shown(TKind::Message).front().MessageKind, mtInformation);
    EXPECT_TRUE(edCidade->hasFocus());

    // Not an integer at all: found nothing, so the same message on the way out.
    UI->Clear();
    edCidade->setText("1x");
    sair(edCidade);
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Cidade não cadastrada!")});

    // A disabled edit is not checked.
    UI->Clear();
    edCidade->setEnabled(false);
    outro->setFocus();
    buttonEditEsperarFila();
    EXPECT_TRUE(UI->Messages().isEmpty());
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('\n').toStdString();
}

TEST_F(ButtonEditTest, EveryExitLooksTheTypedKeyUpWhateverCameBefore)
{
    auto form = FormLogradouro();
    TButtonEdit *edit = form->edCidade;
    const auto cidade = [&] { return idDe(static_cast<TLogradouro &>(*form->Objeto()).Cidade.TargetEntity()); };
    const auto digitar = [&](const QString &texto) {
        if (!edit->hasFocus())
            edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, texto);
        QTest::keyClick(edit, Qt::Key_Tab);
        buttonEditEsperarFila();
    };
    // A known key, then unknown ones one after the other, each message dismissed before the next.
    digitar(QStringLiteral("2"));
    EXPECT_TRUE(UI->Messages().isEmpty());
    EXPECT_EQ(form->lbCidade->text(), QStringLiteral("FEIRA DE SANTANA"));
    EXPECT_EQ(cidade(), 2);
    for (const char *texto : {"999", "998", "12", "1x"}) {
        UI->Clear();
        digitar(QLatin1String(texto));
        EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Cidade não cadastrada!")}) << texto;
        EXPECT_TRUE(edit->hasFocus()) << texto;
        EXPECT_TRUE(form->lbCidade->text().isEmpty()) << texto;
        EXPECT_EQ(cidade(), 0) << texto;
    }
    // A label left showing a description it no longer holds the record of says nothing: the key
    // is looked up again on the way out.
    UI->Clear();
    form->lbCidade->setText(QStringLiteral("SALVADOR"));
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit, Qt::Key_Tab);
    buttonEditEsperarFila();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Cidade não cadastrada!")});
    EXPECT_EQ(cidade(), 0);
    // And a known key binds again.
    UI->Clear();
    digitar(QStringLiteral("3"));
    EXPECT_TRUE(UI->Messages().isEmpty());
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(form->lbCidade->text(), QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(cidade(), 3);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('\n').toStdString();
}

TEST_F(ButtonEditTest, TheLookupFormOfAClassIsMadeOnce)
{
    QWidget dialogo;
    dialogo.setObjectName(QStringLiteral("FContagemTeste"));
    auto *layout = new QFormLayout(&dialogo);
    QLabel *label = nullptr;
    TButtonEdit *edit = edicaoDeBusca("edCidade", &dialogo, layout, QStringLiteral("Cidade"), &label);
    TButtonEditManager::GetInstance()->RegistrarButtonEdit<TCidade, TFCadCidadesContadas>(
        edit, label, true, ModoPadraoBusca, QStringLiteral("Cidades"), QStringLiteral("Cidade não cadastrada!"), QString(),
        QStringLiteral("Descricao"));
    const int antes = TFCadCidadesContadas::Criados;
    for (const char *texto : {"1", "12", "2", "", "3", "4", "1"})
        edit->setText(QLatin1String(texto));
    EXPECT_EQ(label->text(), "SALVADOR");
    EXPECT_LE(TFCadCidadesContadas::Criados - antes, 1);
    const int depois = TFCadCidadesContadas::Criados;
    edit->setText("2");
    EXPECT_EQ(TFCadCidadesContadas::Criados, depois);
}

TEST(ButtonEditPlacement, TheDropDownOpensWhereThereIsRoom)
{
    const QRect tela(0, 0, 1024, 768);
    const QMargins moldura(3, 3, 3, 3);
    const QSize edit(120, 22);
    const Qt::Edges todas = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
    struct Caso {
        const char *nome;
        QPoint p;
        QSize editSize;
        QRect tela;
        int colunas;
        QRect esperado; // the client area
        bool direita, abaixo;
    } casos[] = {
        // Room below and to the right: under the edit, left edges aligned; width = columns + 55.
        {"room", {100, 100}, edit, tela, 360, {103, 127, 415, 200}, true, true},
        // Wide columns: 700.
        {"wide", {10, 100}, edit, tela, 900, {13, 127, 700, 200}, true, true},
        // No room to the right: right edges aligned, 4 pixels in.
        {"right", {900, 100}, edit, tela, 360, {900 + 120 - 415 - 4 + 3, 127, 415, 200}, false, true},
        // No room below: above the edit.
        {"bottom", {100, 700}, edit, tela, 360, {103, 700 - 200 - 6 + 3, 415, 200}, true, false},
        // Near the bottom-right corner: above and right-aligned.
        {"corner", {900, 740}, edit, tela, 360, {900 + 120 - 415 - 4 + 3, 740 - 200 - 6 + 3, 415, 200}, false, false},
        // Neither side has room: pinned to the left, as wide as the edit reaches.
        {"left", {300, 100}, QSize(150, 22), QRect(0, 0, 500, 768), 900, {3, 127, 150 + 300 - 4, 200}, false, true},
        // Right-aligned would leave the screen but the right side has more room.
        {"narrow", {50, 100}, QSize(60, 22), QRect(0, 0, 600, 768), 700, {53, 127, 600 - 50 - 4, 200}, true, true},
        // A low screen, more room below than above.
        {"low", {100, 60}, edit, QRect(0, 0, 1024, 240), 360, {103, 60 + 22 + 2 + 3, 415, 240 - 84 - 4}, true, true},
        // A low screen, more room above.
        {"high", {100, 150}, edit, QRect(0, 0, 1024, 190), 360, {103, 3, 415, 144}, true, false},
        // A second screen to the right: the same rules in its own coordinates.
        {"screen2", {1124, 100}, edit, QRect(1024, 0, 800, 600), 360, {1127, 127, 415, 200}, true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const TPosicaoDropDown pos = CalcularPosicaoDropDown(c.p, c.editSize, c.tela, c.colunas, moldura);
        EXPECT_EQ(pos.Geometria, c.esperado);
        EXPECT_EQ(pos.Direita, c.direita);
        EXPECT_EQ(pos.Abaixo, c.abaixo);
        EXPECT_EQ(pos.Bordas(), c.direita && c.abaixo ? Qt::Edges(Qt::RightEdge | Qt::BottomEdge) : todas);
    }
}

TEST_F(ButtonEditTest, TheDropDownListsUnderTheEditAndChoosesARow)
{
    auto form = FormLogradouro();
    auto manager = TButtonEditManager::GetInstance();
    std::vector<std::pair<int, bool>> depois;
    manager->Parametros(form->edCidade)->ProcButtonEditOnAfterClick = [&](const std::shared_ptr<TEntity> &e, bool escolheu) {
        depois.push_back({idDe(e), escolheu});
    };
    form->edCidade->setFocus();
    form->edCidade->ClickButton();
    TDropDownHost *host = manager->DropDown();
    ASSERT_TRUE(host->isVisible());
    TFTarvikUIBaseCadastro *lista = manager->FormDropDown();
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->Modo(), ModoPopupLookup);
    EXPECT_EQ(lista->Clazz(), std::type_index(typeid(TCidade)));
    EXPECT_EQ(manager->FormClassDropDown(), "TFCadCidadesTeste");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lista->Logica().Carregando() && lista->Logica().QuantidadeLinhas() == 4; }, 10000));
    // Under the edit, left edges aligned, sized by the visible columns.
    const QPoint p = form->edCidade->mapToGlobal(QPoint(0, 0));
    // (The offscreen windows may land a pixel off where they were placed.)
    EXPECT_LE((lista->mapToGlobal(QPoint(0, 0)) - QPoint(p.x() + 3, p.y() + form->edCidade->height() + 2 + 3)).manhattanLength(), 2);
    EXPECT_EQ(lista->width(), 60 + 260 + 40 + 55);
    EXPECT_EQ(host->BordasRedimensionaveis(), Qt::Edges(Qt::RightEdge | Qt::BottomEdge));
    EXPECT_TRUE(lista->PanelPopup->isVisible());
    QTest::qWait(50);
    Salvar(host, QStringLiteral("dropdown-under-edit.png"));
    QPixmap tudo(form->width() + 120, form->height() + 160);
    tudo.fill(Qt::darkGray);
    {
        QPainter painter(&tudo);
        painter.drawPixmap(0, 0, form->grab());
        painter.drawPixmap(host->geometry().topLeft() - form->mapToGlobal(QPoint(0, 0)), host->grab());
    }
    EXPECT_TRUE(tudo.save(TestPicturePath(QStringLiteral("dropdown-on-form.png"))));

    // Choosing a row (ordered by name: FEIRA DE SANTANA first) writes its key, which is looked up.
    lista->grid->SetCurrentRow(0);
    lista->grid->Table()->setFocus();
    QTest::keyClick(lista->grid->Table(), Qt::Key_Return);
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(form->edCidade->text(), "2");
    EXPECT_EQ(form->lbCidade->text(), "FEIRA DE SANTANA");
    EXPECT_EQ(static_cast<TLogradouro &>(*form->Objeto()).Cidade->IdCidade, 2);
    EXPECT_EQ(depois, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->FormDropDown(); }, 10000));

    // Open again from the keyboard: the bound key is located; a click outside closes it with
    // nothing chosen.
    int vinculadaAntes = -1;
    TFTarvikUIBaseCadastro *listaAntes = nullptr;
    manager->Parametros(form->edCidade)->ProcButtonEditOnBeforeClick = [&](const std::shared_ptr<TEntity> &e,
                                                                          TFTarvikUIBaseCadastro *f) {
        vinculadaAntes = idDe(e);
        listaAntes = f;
    };
    form->edCidade->setFocus();
    QTest::keyClick(form->edCidade, Qt::Key_F8);
    lista = manager->FormDropDown();
    ASSERT_TRUE(lista);
    // The callback sees the city bound now and the list about to show.
    EXPECT_EQ(vinculadaAntes, 2);
    EXPECT_EQ(listaAntes, lista);
    EXPECT_EQ(lista->Titulo(), "Cidades");
    EXPECT_EQ(lista->LocateField(), "ID_CIDADE");
    EXPECT_EQ(lista->LocateValue(), QVariant(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lista->Logica().Carregando(); }, 10000));
    EXPECT_EQ(lista->Logica().IdLinhaAtual(), QVariant(2));
    host->close();
    EXPECT_EQ(depois.back(), std::make_pair(0, false));
    EXPECT_EQ(form->edCidade->text(), "2");
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('\n').toStdString();
}

TEST_F(ButtonEditTest, NearTheScreensCornerTheDropDownOpensAboveAndRightAligned)
{
    auto form = FormLogradouro();
    const QRect tela = form->screen()->geometry();
    // The edit near the screen's bottom-right corner.
    const QPoint noForm = form->edCidade->mapTo(form.get(), QPoint(0, 0));
    form->move(form->pos() + (tela.bottomRight() - QPoint(140, 40)) - form->edCidade->mapToGlobal(QPoint(0, 0)));
    const auto noCanto = [&] {
        return (form->edCidade->mapToGlobal(QPoint(0, 0)) - (tela.bottomRight() - QPoint(140, 40))).manhattanLength() <= 2;
    };
    ASSERT_TRUE(QTest::qWaitFor(noCanto, 10000)) << noForm.x();
    const QPoint p = form->edCidade->mapToGlobal(QPoint(0, 0));
    form->edCidade->ClickButton();
    TDropDownHost *host = TButtonEditManager::GetInstance()->DropDown();
    ASSERT_TRUE(host->isVisible());
    // Above the edit, right edges aligned, resizable on every edge.
    EXPECT_LT(host->geometry().bottom(), p.y());
    EXPECT_LE(std::abs(host->geometry().right() - (p.x() + form->edCidade->width() - 4 + 3 - 1 + 3)), 2);
    EXPECT_EQ(host->BordasRedimensionaveis(), Qt::Edges(Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge));
    auto *lista = TButtonEditManager::GetInstance()->FormDropDown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lista->Logica().Carregando(); }, 10000));
    QTest::qWait(50);
    // The whole screen, as the user sees it.
    QPixmap tela_(tela.size());
    tela_.fill(QColor(0, 96, 128));
    {
        QPainter painter(&tela_);
        painter.drawPixmap(form->mapToGlobal(QPoint(0, 0)) - tela.topLeft(), form->grab());
        painter.drawPixmap(host->geometry().topLeft() - tela.topLeft(), host->grab());
    }
    EXPECT_TRUE(tela_.save(TestPicturePath(QStringLiteral("dropdown-near-corner.png"))));

    // Dragging the top-left corner makes it larger up and to the left.
    const QRect antes = host->geometry();
    QTest::mousePress(host, Qt::LeftButton, {}, QPoint(1, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(-29, -19), host->mapToGlobal(QPointF(-29, -19)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(host, &move);
    QTest::mouseRelease(host, Qt::LeftButton, {}, QPoint(-29, -19));
    EXPECT_EQ(host->geometry(), antes.adjusted(-30, -20, 0, 0));

    // "Modo Cadastro [F8]": the drop-down closes and the full search window opens after it.
    bool abriu = false;
    QTimer espera;
    espera.setInterval(20);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        espera.stop();
        auto *janela = modal->findChild<TFCadCidadesTeste *>();
        EXPECT_TRUE(janela);
        if (janela) {
            abriu = true;
            EXPECT_EQ(janela->Modo(), ModoPadraoBusca);
            EXPECT_EQ(janela->Titulo(), "Cidades");
            EXPECT_TRUE(QTest::qWaitFor([&] { return !janela->Logica().Carregando(); }, 10000));
        }
        modal->close();
    });
    espera.start();
    QTest::mouseClick(lista->btModoCadastro, Qt::LeftButton);
    EXPECT_FALSE(host->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return abriu; }, 10000));
    EXPECT_TRUE(form->edCidade->text().isEmpty());
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('\n').toStdString();
}

TEST_F(ButtonEditTest, TheModalSearchWindowChoosesARow)
{
    QDialog dialogo;
    dialogo.setObjectName(QStringLiteral("FRelatorioTeste"));
    dialogo.setWindowTitle(QStringLiteral("Relatório"));
    auto *layout = new QFormLayout(&dialogo);
    QLabel *label = nullptr;
    TButtonEdit *edit = edicaoDeBusca("edCidade", &dialogo, layout, QStringLiteral("Cidade"), &label);
    std::vector<std::pair<int, bool>> depois;
    TFTarvikUIBaseCadastro *vista = nullptr;
    auto manager = TButtonEditManager::GetInstance();
    manager->RegistrarButtonEdit<TCidade, TFCadCidadesTeste>(
        edit, label, false, ModoPadraoBusca, QStringLiteral("Cidades da Bahia"), QStringLiteral("Cidade não cadastrada!"), QString(),
        QStringLiteral("Descricao"), TSqlCondition(QStringLiteral("UF = :UF"), {{QStringLiteral("UF"), QStringLiteral("BA")}}), {},
        [&](const std::shared_ptr<TEntity> &novo, TFTarvikUIBaseCadastro *janela) {
            vista = janela;
            EXPECT_TRUE(novo);
            EXPECT_EQ(janela->Objeto(), novo);
        },
        [&](const std::shared_ptr<TEntity> &e, bool escolheu) { depois.push_back({idDe(e), escolheu}); });
    dialogo.show();

    bool mostrou = false;
    QTimer::singleShot(0, [&] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *janela = modal ? modal->findChild<TFCadCidadesTeste *>() : nullptr;
        EXPECT_TRUE(janela);
        if (!janela) {
            if (modal)
                modal->done(0);
            return;
        }
        mostrou = janela == vista;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !janela->Logica().Carregando(); }, 10000));
        // Only the cities of the filter, in a window of the registered title.
        EXPECT_EQ(janela->Logica().QuantidadeLinhas(), 2);
        EXPECT_EQ(modal->windowTitle(), "Cidades da Bahia");
        EXPECT_EQ(janela->SENTENCA_WHERE().Text, "UF = :UF");
        modal->resize(560, 320);
        QTest::qWait(50);
        Salvar(modal, QStringLiteral("busca-modal.png"));
        janela->grid->SetCurrentRow(1);
        janela->grid->Table()->setFocus();
        QTest::keyClick(janela->grid->Table(), Qt::Key_Return);
    });
    edit->ClickButton();
    EXPECT_TRUE(mostrou);
    EXPECT_EQ(edit->text(), "1");
    EXPECT_EQ(label->text(), "SALVADOR");
    EXPECT_EQ(depois, (std::vector<std::pair<int, bool>>{{1, true}}));

    // Closed without a choice: the edit stays, the callback gets the new entity.
    QTimer::singleShot(0, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            auto *janela = modal->findChild<TFCadCidadesTeste *>();
            // On a dialog there is no bound record to locate.
            EXPECT_TRUE(janela && janela->LocateField().isEmpty());
            modal->reject();
        }
    });
    edit->ClickButton();
    EXPECT_EQ(edit->text(), "1");
    ASSERT_EQ(depois.size(), 2u);
    EXPECT_EQ(depois.back(), std::make_pair(0, false));
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('\n').toStdString();
}

TEST_F(ButtonEditTest, ALookupFormKnownOnlyByItsRegisteredName)
{
    QWidget dialogo;
    dialogo.setObjectName(QStringLiteral("FFiltroPorNome"));
    auto *layout = new QFormLayout(&dialogo);
    QLabel *label = nullptr;
    TButtonEdit *edit = edicaoDeBusca("edCidade", &dialogo, layout, QStringLiteral("Cidade"), &label);
    auto manager = TButtonEditManager::GetInstance();
    const auto registrar = [&] {
        return manager->RegistrarButtonEdit(edit, typeid(TCidade), QStringLiteral("TFCadCidadesPorNome"), label, true,
                                            ModoPadraoBusca, QStringLiteral("Cidades"),
                                            QStringLiteral("Cidade não cadastrada!"), QString(), QStringLiteral("Descricao"));
    };
    // Not registered yet: the edit stays a plain edit.
    EXPECT_FALSE(registrar());
    EXPECT_FALSE(manager->Parametros(edit));
    edit->setText("1");
    EXPECT_TRUE(label->text().isEmpty());

    TFormManager::RegisterCadastroClass<TCidade, TFCadCidadesTeste>(QStringLiteral("TFCadCidadesPorNome"));
    ASSERT_TRUE(registrar());
    ASSERT_TRUE(manager->Parametros(edit));
    EXPECT_EQ(manager->Parametros(edit)->FormClass, QStringLiteral("TFCadCidadesPorNome"));
    edit->setText("3");
    EXPECT_EQ(label->text(), QStringLiteral("SÃO PAULO"));
    edit->setText("9");
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('\n').toStdString();
}
