// Every lookup edit of every registry form the program registers, typed into as a clerk does on a
// new record ("Novo [INS]"): an unknown key, another unknown key and a row id that is no key, each
// after the message of the one before was dismissed, are each reported with the focus kept and
// nothing bound; a key of the lookup's list binds its record and lets the focus go.

#include "KlvCadastroTest.h"
#include "TestFormManagerWindow.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Reflection.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.FormManager.h"
#include "uPrograma.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>

#include <iostream>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

class LookupsDoProgramaTest : public TFormManagerWindowTestOf<KlvCadastroTest> {
protected:
    void SetUp() override
    {
        TFormManagerWindowTestOf<KlvCadastroTest>::SetUp();
        Preparar([] { RegistrarClassesDoPrograma(); });
        // Every key granted, whatever access control the sweep bound.
        Acesso = TTestAccessControl::RegistrarTodas();
        Janela.resize(1280, 900);
        Janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Janela));
        FAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                std::rethrow_exception(AErro);
            } catch (const Exception &e) {
                Erros << e.Message();
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
    }
    void TearDown() override
    {
        SetExceptionHandler(FAnterior);
        TFormManagerWindowTestOf<KlvCadastroTest>::TearDown();
    }

    // The lookup's list as its lookup form lists it, narrowed by its extra filter, with AWhere
    // added over the key column: the first rows' keys and ids.
    QList<std::pair<QString, QString>> Linhas(RParametrosButtonEdit &p, const QString &AWhere, const QVariant &AValor = {})
    {
        std::unique_ptr<TFTarvikUIBaseCadastro> lista(p.CriarFormulario(nullptr));
        lista->SetClazz(p.ObjectClass);
        lista->SetDAO(std::make_shared<TGenericDAO<TEntity>>(true, Connection()));
        const TListingSql listagem = lista->Logica().SqlDaView();
        const TSqlCondition filtro = p.GetSqlWhere();
        const QString membro = p.FRttiMemberRetorno.isEmpty() ? TPersistenceReflection::GetIdMember(p.ObjectClass) : p.FRttiMemberRetorno;
        const QString chave = TPersistenceReflection::GetColumnByPropertyName(p.ObjectClass, membro);
        const QString id = TPersistenceReflection::GetIdColumn(p.ObjectClass).section(QLatin1Char('|'), 0, 0);
        QString sql = QStringLiteral("SELECT FIRST 50 %1, %2 FROM (%3) WHERE %1 IS NOT NULL").arg(chave, id, listagem.Text());
        if (!filtro.IsEmpty())
            sql += QStringLiteral(" AND (%1)").arg(filtro.Text);
        if (!AWhere.isEmpty())
            sql += QStringLiteral(" AND ") + AWhere.arg(chave);
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SetSQL(QStringList{sql});
        for (const auto &[nome, valor] : listagem.Params)
            query->setParamValue(nome, valor);
        for (const auto &[nome, valor] : filtro.Params)
            query->setParamValue(nome, valor);
        if (AValor.isValid())
            query->setParamValue(QStringLiteral("VALOR_TESTE"), AValor);
        query->Open();
        QList<std::pair<QString, QString>> linhas;
        for (TDataSet &dados = query->getDataset(); !dados.Eof(); dados.Next())
            linhas << std::pair{query->Fields()[0].Value().toString().trimmed(), query->Fields()[1].Value().toString()};
        return linhas;
    }
    // No row of the lookup's whole list has ATexto as its key.
    bool Desconhecida(RParametrosButtonEdit &p, const QString &ATexto)
    {
        RParametrosButtonEdit semFiltro = p;
        semFiltro.FSqlWhere = {};
        semFiltro.ProcButtonEditRegister = {};
        return Linhas(semFiltro, QStringLiteral("CAST(%1 AS VARCHAR(60)) = :VALOR_TESTE"), ATexto).isEmpty();
    }
    // What the edit holds once ATexto was typed into it (its mask, length and validator applied).
    static QString Digitado(const TButtonEdit *AEdit, const QString &ATexto)
    {
        QLineEdit prova;
        prova.setMaxLength(AEdit->maxLength());
        prova.setInputMask(AEdit->inputMask());
        prova.setValidator(AEdit->validator());
        prova.setFocus();
        QTest::keyClicks(&prova, ATexto);
        return prova.text();
    }
    // The references of the form's record to the lookup's class that hold a record.
    static int Vinculados(TFTarvikUIBaseCadastro &form, const RParametrosButtonEdit &p)
    {
        const std::shared_ptr<TEntity> objeto = form.Objeto();
        if (!objeto)
            return 0;
        const TEntityDescriptor *descritor = TEntityCatalog::Find(typeid(*objeto));
        int n = 0;
        for (const QString &membro : TPersistenceReflection::GetPropertysByClass(*objeto, p.ObjectClass))
            n += descritor->FindAssociation(membro)->Lazy(*objeto).TargetEntity() ? 1 : 0;
        return n;
    }
    // Select all, type, Tab: what a clerk does to replace the key and leave.
    static void Digitar(TButtonEdit *AEdit, const QString &ATexto)
    {
        // The clerk's click into the edit brings its window to front too.
        if (!AEdit->window()->isActiveWindow()) {
            AEdit->window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(AEdit->window()));
        }
        if (!AEdit->hasFocus()) {
            AEdit->setFocus(Qt::MouseFocusReason);
            QCoreApplication::processEvents();
        }
        QTest::keyClick(AEdit, Qt::Key_A, Qt::ControlModifier);
        if (ATexto.isEmpty())
            QTest::keyClick(AEdit, Qt::Key_Backspace);
        else
            QTest::keyClicks(AEdit, ATexto);
        QTest::keyClick(AEdit, Qt::Key_Tab);
        QTest::qWait(30);
    }

    // The registered registry forms but the users' one, which reads the logged user's rights
    // (none here) when it is made and has no lookup.
    static QStringList FormulariosComUsuario()
    {
        QStringList classes = TFormManager::CadastroClassNames();
        classes.removeAll(QStringLiteral("TFCadUsuarios"));
        return classes;
    }

    QStringList Erros;

private:
    TExceptionHandler FAnterior;
};

} // namespace

TEST_F(LookupsDoProgramaTest, EveryLookupReportsEachUnknownKeyAndBindsAKnownOne)
{
    const auto manager = TButtonEditManager::GetInstance();
    int verificadas = 0;
    QStringList semLinhas;
    for (const QString &classe : FormulariosComUsuario()) {
        TFormCadastroEntry entrada;
        entrada.DAO = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
        auto *form = qobject_cast<TFTarvikUIBaseCadastro *>(TFormManager::GetInstance()->ShowMDIChild(classe, entrada));
        ASSERT_NE(form, nullptr) << qPrintable(classe);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando(); }, 10000)) << qPrintable(classe);
        QList<TButtonEdit *> edicoes;
        for (TButtonEdit *edit : form->findChildren<TButtonEdit *>())
            if (RParametrosButtonEdit *p = manager->Parametros(edit); p && p->ButtonEdit == edit && p->GetCxlabel())
                edicoes << edit;
        if (!edicoes.isEmpty() && form->btNovo->isVisible() && form->btNovo->isEnabled()) {
            form->btNovo->click();
            QCoreApplication::processEvents();
        }
        for (TButtonEdit *edit : edicoes) {
            RParametrosButtonEdit &p = *manager->Parametros(edit);
            const QString onde = classe + QLatin1Char('.') + edit->objectName();
            if (QWidget *aba = form->getTabSheetByEdit(edit))
                form->PageControlCadastro->setCurrentWidget(aba);
            QCoreApplication::processEvents();
            // Editors a form enables only after another choice are left to that form's own tests.
            if (!edit->isVisible() || !edit->isEnabled())
                continue;
            // Keys typed as the edit takes them (its mask and length), none of them a row's.
            QStringList desconhecidas;
            for (const char *texto : {"999", "998", "997", "99", "98", "97", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "Z", "Y"}) {
                const QString digitado = Digitado(edit, QLatin1String(texto));
                if (desconhecidas.size() < 2 && !digitado.isEmpty() && !desconhecidas.contains(QLatin1String(texto)) &&
                    Digitado(edit, QLatin1String(texto)) != Digitado(edit, desconhecidas.value(0)) && Desconhecida(p, digitado))
                    desconhecidas << QLatin1String(texto);
            }
            // A one-character key may leave a single unknown one: typed twice.
            ASSERT_FALSE(desconhecidas.isEmpty()) << qPrintable(onde);
            if (desconhecidas.size() == 1)
                desconhecidas << desconhecidas.front();
            // A row of the list whose key the edit takes whole, and a row id that is no key of
            // any row (a lookup by a key of its own member only).
            std::optional<std::pair<QString, QString>> conhecida;
            for (const auto &linha : Linhas(p, {}))
                if (!conhecida && Digitado(edit, linha.first) == linha.first)
                    conhecida = linha;
            if (conhecida && !p.FRttiMemberRetorno.isEmpty() && Desconhecida(p, Digitado(edit, conhecida->second)))
                desconhecidas << conhecida->second;

            for (const QString &texto : desconhecidas) {
                UI->Clear();
                Digitar(edit, texto);
                EXPECT_EQ(UI->Messages(), QStringList{p.GetMensagem()}) << qPrintable(onde + QStringLiteral(" ") + texto);
                EXPECT_TRUE(edit->hasFocus()) << qPrintable(onde + QStringLiteral(" ") + texto);
                EXPECT_TRUE(p.GetCxlabel()->text().isEmpty()) << qPrintable(onde + QStringLiteral(" ") + texto);
                EXPECT_EQ(Vinculados(*form, p), 0) << qPrintable(onde + QStringLiteral(" ") + texto);
            }
            if (!conhecida) {
                semLinhas << onde;
            } else {
                UI->Clear();
                Digitar(edit, conhecida->first);
                EXPECT_EQ(UI->Messages(), QStringList()) << qPrintable(onde + QStringLiteral(" ") + conhecida->first);
                EXPECT_FALSE(edit->hasFocus()) << qPrintable(onde);
                if (!p.FRttiMemberDescricao.isEmpty())
                    EXPECT_FALSE(p.GetCxlabel()->text().isEmpty()) << qPrintable(onde);
                if (!TPersistenceReflection::GetPropertysByClass(*form->Objeto(), p.ObjectClass).isEmpty())
                    EXPECT_EQ(Vinculados(*form, p), 1) << qPrintable(onde);
                UI->Clear();
                Digitar(edit, {});
            }
            ++verificadas;
        }
        // Its tab closed, the unsaved record left.
        UI->AnswerQuestion(true);
        if (auto *aba = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
            aba->close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Erros.isEmpty()) << qPrintable(classe + QStringLiteral(": ") + Erros.join(QLatin1Char('\n')));
        Erros.clear();
    }
    // Most of the program's lookups were typed into, not passed over.
    EXPECT_GE(verificadas, 30);
    std::cout << verificadas << " lookups checked; no row to bind in: " << semLinhas.join(QStringLiteral(", ")).toStdString()
              << std::endl;
}

// Every combo of every registered registry form, on a new record: its list opened from the keyboard
// (its arrow clicked) shows the current item's text on its highlight, never a blank white row.
TEST_F(LookupsDoProgramaTest, EveryComboListShowsItsCurrentItem)
{
    const QStringList fotografados{QStringLiteral("TFCadTICidade.ed_uf"), QStringLiteral("TFCadReceitas.ed_tipo"),
                                   QStringLiteral("TFCadImovel.cb_ft_pat"), QStringLiteral("TFParametrosEmpresa.ed_exibir_na_op")};
    int verificados = 0;
    for (const QString &classe : FormulariosComUsuario()) {
        TFormCadastroEntry entrada;
        entrada.DAO = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
        auto *form = qobject_cast<TFTarvikUIBaseCadastro *>(TFormManager::GetInstance()->ShowMDIChild(classe, entrada));
        ASSERT_NE(form, nullptr) << qPrintable(classe);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando(); }, 10000)) << qPrintable(classe);
        if (form->btNovo->isVisible() && form->btNovo->isEnabled()) {
            form->btNovo->click();
            QCoreApplication::processEvents();
        }
        for (QComboBox *combo : form->PanelCadastro->findChildren<QComboBox *>()) {
            if (combo->objectName().isEmpty())
                continue;
            if (QWidget *aba = form->getTabSheetByEdit(combo))
                form->PageControlCadastro->setCurrentWidget(aba);
            QCoreApplication::processEvents();
            if (!combo->isVisible() || !combo->isEnabled() || combo->count() == 0)
                continue;
            const QString onde = classe + QLatin1Char('.') + combo->objectName();
            combo->setFocus(Qt::MouseFocusReason);
            if (combo->currentIndex() < 0)
                combo->setCurrentIndex(0);
            // Its arrow clicked.
            QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
            QAbstractItemView *lista = combo->view();
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista->isVisible(); }, 2000)) << qPrintable(onde);
            QTest::qWait(20);
            const QImage imagem = lista->viewport()->grab().toImage();
            const QRect linha = lista->visualRect(lista->currentIndex()).intersected(imagem.rect());
            bool desenhada = false;
            for (int y = linha.top(); y <= linha.bottom() && !desenhada; ++y)
                for (int x = linha.left(); x <= linha.right() && !desenhada; ++x)
                    desenhada = imagem.pixelColor(x, y) != QColor(Qt::white);
            EXPECT_FALSE(linha.isEmpty()) << qPrintable(onde);
            EXPECT_TRUE(desenhada) << qPrintable(onde + QStringLiteral(" ") + combo->currentText());
            if (fotografados.contains(onde)) {
                QPixmap quadro(form->window()->size());
                quadro.fill(Qt::white);
                QPainter pintor(&quadro);
                pintor.drawPixmap(0, 0, form->window()->grab());
                pintor.drawPixmap(combo->mapTo(form->window(), QPoint(0, combo->height())), lista->window()->grab());
                pintor.end();
                EXPECT_TRUE(quadro.save(TestPicturePath(QStringLiteral("combo-") + onde + QStringLiteral(".png"))));
            }
            QTest::keyClick(lista, Qt::Key_Escape);
            QTest::qWaitFor([&] { return !lista->isVisible(); }, 2000);
            ++verificados;
        }
        // Its tab closed, the unsaved record left.
        UI->AnswerQuestion(true);
        if (auto *aba = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
            aba->close();
        QCoreApplication::processEvents();
        Erros.clear();
    }
    EXPECT_GE(verificados, 20);
}
