/*
 * Gives the registry form tests a shared fixture and two ways to drive the same screen logic, one
 * with real widgets and one without. CadastroTest prepares the database, permissions, DAO and
 * scripted answers, and its Abrir configures a Tarvik::TCadastroLogic, shows it and waits until
 * its listing has loaded. TNaturezaHost owns such a logic and stands on the other side of its
 * callbacks, recording what it was asked to do in public fields that a test can read. The form
 * classes build real editors instead, the second adding a sheet on top of what the first has set
 * up.
 */
#pragma once
// The registry form's test ground: a copy of the shared fixture (TB_NATUREZA_ITBI holds its 21
// seeded natures, "01" Compra e Venda to "21"), the container's per-thread connection over it (the
// main thread's connection for the GUI thread, one of its own for the listing's loader), a DAO on
// the main connection, the user's answers scripted, and the logged user's permission keys.
//
// The sample registry form TFCadNaturezaItbi lists and edits TNaturezaItbi with permission prefix
// "TAB_NAT_ITBI"; TNaturezaHost is the same form's side without widgets, for the logic's tests.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UExcecoes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QThreadStorage>

#include <optional>
#include <set>

// Copies between TNaturezaItbi and the four values of the logic tests' host.
struct TNaturezaCampos {
    QString Codigo, Descricao, Permitir;
    double Fracao = 0;

    void FromObject(const TNaturezaItbi &n)
    {
        Codigo = n.Codigo;
        Descricao = n.Descricao;
        Permitir = n.PermitirTransmitente;
        Fracao = n.FracaoSobreValorVenal;
    }
    // The code and description lose their outer blanks here and not in FromObject, so " 01 " typed
    // by a test reaches the entity as "01" while Campos still shows the blanks. The other two
    // values pass unchanged.
    void ToObject(TNaturezaItbi &n) const
    {
        n.Codigo = Codigo.trimmed();
        n.Descricao = Descricao.trimmed();
        n.PermitirTransmitente = Permitir;
        n.FracaoSobreValorVenal = Fracao;
    }
};

// The sample registry form: grid columns and editors declared from the entity's mapping, the
// listing every column of TB_NATUREZA_ITBI.
class TFCadNaturezaItbi : public Tarvik::TFTarvikUIBaseCadastro {
public:
    explicit TFCadNaturezaItbi(QWidget *parent = nullptr) : TFTarvikUIBaseCadastro(QStringLiteral("Natureza de ITBI"), parent)
    {
        setObjectName(QStringLiteral("FCadNaturezaItbi"));
        Coluna<&TNaturezaItbi::Codigo>(QStringLiteral("Código"), 60);
        Coluna<&TNaturezaItbi::Descricao>(QStringLiteral("Descrição"), 380);
        Coluna<&TNaturezaItbi::PermitirTransmitente>(QStringLiteral("Transmitente"), 90);
        Coluna<&TNaturezaItbi::FracaoSobreValorVenal>(QStringLiteral("Fração (%)"), 90);
        // The order refers to a grid column by its view name, not by the bare database column.
        // TNaturezaHost spells out both names, "viewCODIGO" and "CODIGO", for the same column.
        AddOrder(QStringLiteral("viewCODIGO"), Tarvik::odAscending);

        SetAlturaCadastro(170);
        auto *form = new QFormLayout(TabSheet1);
        form->setVerticalSpacing(4);
        edtCodigo = Campo<&TNaturezaItbi::Codigo>("edtCodigo", form, QStringLiteral("Código"));
        edtDescricao = Campo<&TNaturezaItbi::Descricao>("edtDescricao", form, QStringLiteral("Descrição"));
        // Each pair joins the letter the entity holds to the caption the user sees, so choosing
        // "Sim" stands for "S" in PermitirTransmitente.
        cbPermitirTransmitente = Campo<&TNaturezaItbi::PermitirTransmitente>(
            "cbPermitirTransmitente", form, QStringLiteral("Permite transmitente"), {{"S", QStringLiteral("Sim")}, {"N", QStringLiteral("Não")}});
        edtFracao = Campo<&TNaturezaItbi::FracaoSobreValorVenal>("edtFracao", form, QStringLiteral("Fração sobre o valor venal (%)"));
        edtDescricao->setToolTip(QStringLiteral("Nome da natureza da transação"));
    }

    QLineEdit *edtCodigo, *edtDescricao, *edtFracao;
    QComboBox *cbPermitirTransmitente;
};

// The sample form's side without widgets: its editors are four texts.
class TNaturezaHost : public Tarvik::ICadastroHost {
public:
    // Logic is the first member declared, so it is constructed with a reference to this host
    // before Campos and the other fields exist. The calls in the constructor's body run when every
    // member is ready; keep further set-up there rather than in Logic's initializer.
    TNaturezaHost() : Logic(*this, QStringLiteral("TFCadNaturezaItbi"))
    {
        Logic.SetTituloProjetado(QStringLiteral("Natureza de ITBI"));
        Logic.View()->AddColumn({QStringLiteral("viewCODIGO"), QStringLiteral("CODIGO"), QStringLiteral("Código")});
        Logic.View()->AddColumn({QStringLiteral("viewDESCRICAO"), QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")});
        Logic.AddOrder(QStringLiteral("viewCODIGO"), Tarvik::odAscending);
    }

    Tarvik::TCadastroLogic &Logica() override { return Logic; }
    // The cast is unchecked, so the logic must be working on TNaturezaItbi. CadastroTest::Abrir
    // ensures that with SetClazz before the logic is shown; another entity class would make this
    // and ObjectToForm undefined behaviour.
    void FormToObject() override { Campos.ToObject(static_cast<TNaturezaItbi &>(*Logic.Objeto())); }
    void ObjectToForm() override
    {
        // Counts each time the object is copied to the fields, which lets a test tell a fresh
        // display from values that were merely left in place.
        ++Mostrados;
        Campos.FromObject(static_cast<const TNaturezaItbi &>(*Logic.Objeto()));
    }
    void BeforeSave() override
    {
        // With the switch set, the exception leaves through the logic's own save call, so a test
        // can look at what remains after a save that failed partway.
        if (FalharAntesDeSalvar)
            throw Tarvik::EBusinessException(QStringLiteral("falha no meio da gravação"));
    }
    // Assigning an empty value restores the member defaults, so the three texts become empty and
    // Fracao returns to 0.
    void LimparCampos() override { Campos = {}; }
    void HabilitarCampos(bool AHabilitar) override { Habilitados = AHabilitar; }
    bool ValidarCamposObrigatorios(const QColor &AColor) override
    {
        // Only the code and the description are mandatory, and blanks count as empty: a Codigo of
        // "  " fails. The colour is recorded on failure alone, so after a successful check
        // CorObrigatorios still holds whatever an earlier call left there.
        const bool ok = !Campos.Codigo.trimmed().isEmpty() && !Campos.Descricao.trimmed().isEmpty();
        if (!ok)
            CorObrigatorios = AColor;
        return ok;
    }
    void DestacarCamposObrigatorios(const QColor &AColor) override { CorObrigatorios = AColor; }
    // Without widgets there is nothing to focus or repaint, so these callbacks do nothing.
    // QuantidadeAbas still has to give an answer, and reports the single sheet of the plain sample
    // form.
    void FocarProximoCampo() override {}
    void MostrarPrimeiraAba() override {}
    int QuantidadeAbas() const override { return 1; }
    void FocarGrid() override {}
    void FocarBotaoSalvar() override {}
    void AtualizarTela() override {}
    void FecharJanela() override
    {
        // The logic may refuse to close. Fechado then stays without a value, which keeps "still
        // open" apart from every modal result, including one equal to zero.
        if (Logic.PodeFechar())
            Fechado = Logic.ModalResult();
    }

    Tarvik::TCadastroLogic Logic;
    TNaturezaCampos Campos;
    bool Habilitados = false;
    bool FalharAntesDeSalvar = false;
    QColor CorObrigatorios;
    int Mostrados = 0;
    std::optional<Tarvik::TModalResult> Fechado;
};

class CadastroTest : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because the steps below rely on it, the DAO in
        // particular taking its Connection().
        KlvFixtureTest::SetUp();
        Tarvik::TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        // The keys are Abrir's default prefix followed by "_INS", "_EDI" and "_DEL". A test for a
        // refused action can pass Abrir another prefix, for which this user has been given no key.
        Access = TTestAccessControl::Registrar({"TAB_NAT_ITBI_INS", "TAB_NAT_ITBI_EDI", "TAB_NAT_ITBI_DEL"});
        // The shell's own refusal, as a logged user without the key meets it.
        Access->Recusar = [](const QString &AId) { throw EPermissionDenied(AId, QString()); };
        DAO = std::make_shared<Tarvik::TGenericDAO<Tarvik::TEntity>>(true, Connection());
        UI = std::make_unique<Tarvik::TScriptedUserInteraction>();
    }
    void TearDown() override
    {
        // Releases run in the reverse order of SetUp: the DAO was built on the fixture's
        // connection, so this reference to it is dropped before the base class tears down.
        UI.reset();
        DAO.reset();
        KlvFixtureTest::TearDown();
    }

    // Sets up the logic as an opener does and shows it; waits for the listing.
    void Abrir(Tarvik::TCadastroLogic &logic, Tarvik::TModo modo, const QString &prefixo = QStringLiteral("TAB_NAT_ITBI"))
    {
        // The DAO, entity class, mode and permission prefix are all given before FormCreate and
        // InternalShow, so the logic is fully configured when it starts up and asks for its
        // listing.
        logic.SetDAO(DAO);
        logic.SetClazz<TNaturezaItbi>();
        logic.SetModo(modo);
        logic.SetPermissaoRadical(prefixo);
        logic.FormCreate();
        logic.InternalShow();
        // A failed ASSERT returns from Abrir only, not from the test that called it. After a
        // timeout the test body goes on unless it checks for the fatal failure itself.
        ASSERT_TRUE(Esperar(logic));
    }
    static bool Esperar(const Tarvik::TCadastroLogic &logic)
    {
        // The wait keeps processing events, so work handed back to this thread can still arrive; a
        // plain sleep would hold it up. It ends as soon as loading is over and gives false if 10
        // seconds pass first.
        return QTest::qWaitFor([&] { return !logic.Carregando(); }, 10000);
    }
    int Naturezas(const QString &where = QStringLiteral("1 = 1"))
    {
        // The condition is joined to the statement as plain text, so callers write complete SQL,
        // quotes included, such as CODIGO = '01'. The default "1 = 1" keeps the WHERE clause valid
        // while counting the whole table.
        return Value(QStringLiteral("SELECT COUNT(*) FROM TB_NATUREZA_ITBI WHERE ") + where).toInt();
    }

    std::shared_ptr<TTestAccessControl> Access;
    std::shared_ptr<Tarvik::IDAO<>> DAO;
    std::unique_ptr<Tarvik::TScriptedUserInteraction> UI;
};

// The sample form with a second sheet holding an editor of each kind of the kit; mandatory: the
// date, the postal code (standard mask), the document (regular-expression mask) and the check list.
class TFCadNaturezaItbiCompleta : public TFCadNaturezaItbi {
public:
    explicit TFCadNaturezaItbiCompleta(QWidget *parent = nullptr) : TFCadNaturezaItbi(parent)
    {
        // The base constructor has already run and set 170, with its first sheet built. The larger
        // value replaces it to make room for the taller second sheet.
        SetAlturaCadastro(300);
        // Created without a parent because addTab below places it in the page control, which then
        // owns it.
        TabSheet2 = new QWidget;
        TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
        PageControlCadastro->addTab(TabSheet2, QStringLiteral("Complemento"));
        auto *form = new QFormLayout(TabSheet2);
        form->setVerticalSpacing(3);
        // The second argument is 1 for the mandatory editors, here the date and below the postal
        // code, the document and the check list. The object name in the first argument repeats the
        // member's name.
        edtVigencia = AddEditor<Tarvik::TDateEdit>("edtVigencia", 1, form, "Vigência");
        edtVigencia->setToolTip(QStringLiteral("Início da vigência"));
        edtCep = AddEditor<Tarvik::TMaskEdit>("edtCep", 1, form, "CEP do cartório");
        edtCep->SetEditMask(QStringLiteral("00000-000;1;_"));
        edtDocumento = AddEditor<Tarvik::TMaskEdit>("edtDocumento", 1, form, "Documento");
        // Two capital letters must come first, followed by up to six digits: "BA" and "BA123456"
        // match, while "B1" and "BA1234567" do not.
        edtDocumento->SetRegExpr(QStringLiteral("[A-Z]{2}[0-9]{0,6}"));
        edtValorMinimo = AddEditor<Tarvik::TCurrencyEdit>("edtValorMinimo", 0, form, "Valor mínimo (R$)");
        edtValorMinimo->SetBounds(0, 1000);
        edtCartorio = AddEditor<Tarvik::TButtonEdit>("edtCartorio", 0, form, "Cartório");
        cbTipo = AddEditor<QComboBox>("cbTipo", 0, form, "Tipo");
        cbTipo->addItems({QStringLiteral("Urbano"), QStringLiteral("Rural")});
        rgIncidencia = AddEditor<Tarvik::TRadioGroup>("rgIncidencia", 0, form, "Incidência");
        rgIncidencia->SetItems({QStringLiteral("Total"), QStringLiteral("Parcial")});
        gbOpcoes = AddEditor<QGroupBox>("gbOpcoes", 0, form, "Opções");
        gbOpcoes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *opcoes = new QHBoxLayout(gbOpcoes);
        // The check box is an ordinary child of the group and does not pass through AddEditor, so
        // its object name has to be set by hand for a test to find it by name.
        chkAtivo = new QCheckBox(QStringLiteral("Ativa"), gbOpcoes);
        chkAtivo->setObjectName(QStringLiteral("chkAtivo"));
        opcoes->addWidget(chkAtivo);
        clbDocumentos = AddEditor<Tarvik::TCheckListBox>("clbDocumentos", 1, form, "Documentos exigidos");
        clbDocumentos->AddItem(QStringLiteral("Escritura"));
        clbDocumentos->AddItem(QStringLiteral("Certidão de ônus"));
        clbDocumentos->setMaximumHeight(44);
        mmObservacao = AddEditor<QPlainTextEdit>("mmObservacao", 0, form, "Observação");
        // QPlainTextEdit has no length limit of its own, so the limit travels as a dynamic
        // property that ValidarEditor reads. Typing is not cut short: 21 characters can be entered
        // and are refused on validation.
        mmObservacao->setProperty("MaxLength", 20);
        mmObservacao->setMaximumHeight(34);
        reTexto = AddEditor<QTextEdit>("reTexto", 0, form, "Texto legal");
        reTexto->setMaximumHeight(34);
        edtUsuario = AddEditor<QLineEdit>("edtUsuario", -1, form, "Cadastrado por");
    }

    QWidget *TabSheet2;
    Tarvik::TDateEdit *edtVigencia;
    Tarvik::TMaskEdit *edtCep, *edtDocumento;
    Tarvik::TCurrencyEdit *edtValorMinimo;
    Tarvik::TButtonEdit *edtCartorio;
    QComboBox *cbTipo;
    Tarvik::TRadioGroup *rgIncidencia;
    QGroupBox *gbOpcoes;
    QCheckBox *chkAtivo;
    Tarvik::TCheckListBox *clbDocumentos;
    QPlainTextEdit *mmObservacao;
    QTextEdit *reTexto;
    QLineEdit *edtUsuario;
};
