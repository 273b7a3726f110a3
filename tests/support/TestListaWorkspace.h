#pragma once
// Steps of a clerk on a list workspace and the registry forms it opens, shared by the tests that
// drive the lists through their own buttons.

#include "Tarvik.UI.Base.Lista.h"
#include "Tarvik.UI.FormManager.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

// Waits for the list's statement to end.
inline void Esperar(Tarvik::TFTarvikUIBaseLista &AForm)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
    QCoreApplication::processEvents();
}

inline void Selecionar(Tarvik::TFTarvikUIBaseLista &AForm, const QString &ACampo, int AId)
{
    AForm.grid()->Locate(ACampo, AId);
    EXPECT_TRUE(QTest::qWaitFor([&] { return AForm.ValorAtual(ACampo).toInt() == AId; }, 10000));
}

// The registry form of class F the button opened (the last one), shown and in front.
template <class F> F *Aberto()
{
    QCoreApplication::processEvents();
    F *ultimo = nullptr;
    for (QWidget *aberto : Tarvik::TFormManager::GetInstance()->Forms())
        if (auto *f = qobject_cast<F *>(aberto))
            ultimo = f;
    return ultimo;
}

// Closes a form's tab, as the clerk does.
inline void FecharAba(QWidget *AForm)
{
    if (auto *aba = qobject_cast<QMdiSubWindow *>(AForm->parentWidget()))
        aba->close();
    else
        AForm->close();
}
