#pragma once
// The registry forms of the program on a copy of the shared fixture: the data services and the
// forms registered, every permission key granted, the user's answers scripted, the forms' threads
// on the fixture's connections. A form opens as the form manager opens it (Abrir) and its
// listing's texts read column by column (Coluna).
//
// Only for test programs that link the forms' libraries (framework_ui and the app areas).

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDesktopDatabase.h"
#include "TestPictures.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ListingView.h"
#include "UFuncoes.h"

#include <QAbstractItemModel>
#include <QTest>

#include <functional>

// The desktop program as the data services ask for it.
class TCadastroControladorDesktop : public Tarvik::IApplicationController {
public:
    bool Initialize() override { return true; }
    Tarvik::TApplicationType GetApplicationType() override { return Tarvik::TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

class KlvCadastroTest : public KlvFixtureTest {
protected:
    // Every key granted unless the test says otherwise.
    std::shared_ptr<TTestAccessControl> Acesso;
    // ARegistrar: the areas' registrars of data services and forms the test needs.
    void Preparar(const std::function<void()> &ARegistrar)
    {
        Tarvik::TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        auto main = Connection();
        Acesso = TTestAccessControl::RegistrarTodas();
        if (!Tarvik::GlobalContainer().HasRegistration<Tarvik::IApplicationController>())
            Tarvik::GlobalContainer().RegisterFactory<Tarvik::IApplicationController>(
                [] { return std::make_shared<TCadastroControladorDesktop>(); }, Tarvik::TLifetime::Singleton);
        TFuncoes::SetConnectionProvider([main] { return main; });
        // The areas' classes first: the sweep binds the interfaces of the classes registered.
        ARegistrar();
        Tarvik::RegisterDataAccessClasses();
        UI = std::make_unique<Tarvik::TScriptedUserInteraction>();
    }
    void TearDown() override
    {
        UI.reset();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Committed, so that the listings' own connections see it.
    void Executar(const QString &sql, const QVariantMap &params = {})
    {
        Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(Connection());
        query->SQL() << sql;
        for (auto it = params.begin(); it != params.end(); ++it)
            query->setParamValue(it.key(), it.value());
        Connection()->StartTransaction();
        query->ExecSQL();
        Connection()->Commit();
    }

    // A registry form opened as the form manager opens it, shown and its listing read.
    template <class F, class E>
    std::unique_ptr<F> Abrir(const QString &prefixo = {}, Tarvik::TModo modo = Tarvik::ModoPadraoCadastro,
                             const std::function<void(F &)> &antes = {})
    {
        auto form = std::make_unique<F>();
        form->SetDAO(std::make_shared<Tarvik::TGenericDAO<Tarvik::TEntity>>(true, Connection()));
        form->SetClazz(typeid(E));
        form->SetModo(modo);
        form->SetPermissaoRadical(prefixo);
        if (antes)
            antes(*form);
        form->resize(900, 600);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
        return form;
    }
    // The texts of one column of a form's listing, top to bottom.
    static QStringList Coluna(Tarvik::TFTarvikUIBaseCadastro &form, const QString &coluna)
    {
        QStringList textos;
        const int indice = form.view->ColumnByName(coluna);
        QAbstractItemModel *modelo = form.grid->Model();
        for (int linha = 0; linha < modelo->rowCount(); ++linha)
            textos << modelo->index(linha, indice).data().toString();
        return textos;
    }
    // "Salvar [F4]" answered "Yes"; the messages it showed.
    QStringList Salvar(Tarvik::TFTarvikUIBaseCadastro &form)
    {
        UI->Clear();
        UI->AnswerQuestion(true);
        form.btSalvar->click();
        return UI->Messages();
    }
    // The listing read again after a save.
    static void AguardarLista(Tarvik::TFTarvikUIBaseCadastro &form)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Logica().Carregando() && form.Logica().ListaAberta(); }, 10000));
    }
    static void Fotografar(QWidget &form, const QString &nome)
    {
        EXPECT_TRUE(form.grab().save(TestPicturePath(nome + QStringLiteral(".png"))));
    }

    std::unique_ptr<Tarvik::TScriptedUserInteraction> UI;
};
