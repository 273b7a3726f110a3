#pragma once

// A main window with a tabbed MDI area handed to the form manager, and a work form that can refuse
// its close: what the form-manager and window-menu tests open their forms in.

#include "Tarvik.UI.FormManager.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <gtest/gtest.h>

class TFTrabalhoTeste : public QWidget {
public:
    using QWidget::QWidget;
    bool Recusar = false;

protected:
    void closeEvent(QCloseEvent *AEvent) override
    {
        if (Recusar)
            AEvent->ignore();
    }
};

// Base: the test fixture the window is added to (one with a database, for registry forms).
template <class Base = ::testing::Test> class TFormManagerWindowTestOf : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        Tarvik::TFormManager::RegisterFormClass(QStringLiteral("TFTrabalhoTeste"), [](QWidget *AOwner) {
            auto *form = new TFTrabalhoTeste(AOwner);
            form->setWindowTitle(QStringLiteral("Trabalho"));
            return form;
        });
        Area = new QMdiArea(&Janela);
        Area->setViewMode(QMdiArea::TabbedView);
        Janela.setCentralWidget(Area);
        PrepararJanela();
        Tarvik::TFormManager::GetInstance()->SetMdiArea(Area);
        Janela.show();
    }
    void TearDown() override
    {
        for (QWidget *form : Tarvik::TFormManager::GetInstance()->Forms())
            form->close();
        Tarvik::TFormManager::GetInstance()->SetMdiArea(nullptr);
        Base::TearDown();
    }
    // What a test adds to the window before the form manager takes its area.
    virtual void PrepararJanela() {}
    QWidget *Abrir(const QString &titulo)
    {
        Tarvik::TFormEntry entry;
        entry.Titulo = titulo;
        return Tarvik::TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFTrabalhoTeste"), entry);
    }

    QMainWindow Janela;
    QMdiArea *Area = nullptr;
};

using TFormManagerWindowTest = TFormManagerWindowTestOf<>;
