#pragma once
// MenuPrincipal and RzToolbar2 as widgets: the menu tree of TMenuPrincipal built into a menu bar
// (each QAction named after its item, with the dynamic properties "Tag" and "Chave"), the toolbar's
// buttons (caption under a 32 × 32 picture, no tool tip) and grooved spacers. The menu's
// visibility lives in these widgets from then on; clicks go to the logic.

#include "UMenuPrincipal.h"

#include <QAction>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QToolButton>

class QMenuBar;
class QToolBar;

class TMenuPrincipalWidgets : public QObject {
public:
    // Fills ABarra and AToolbar. A "MenuJanela" menu already in the bar (the window menu of the
    // main window) is kept and the other menus placed around it; otherwise one is made.
    TMenuPrincipalWidgets(TMenuPrincipal &AMenu, QMenuBar *ABarra, QToolBar *AToolbar);

    // The logic's AplicarPermissoesMenu, then each item and button enabled when its target is
    // registered.
    void AplicarPermissoesMenu();
    void AtualizarDisponibilidade();

    QAction *Acao(const QString &AItem) const { return FAcoes.value(AItem); }
    QMenu *Menu(const QString &AItem) const { return FMenus.value(AItem); }
    QToolButton *Botao(const QString &ABotao) const { return FBotoes.value(ABotao); }

    // ImageListToolBar: 32 × 32 pictures; an index without one gives a plain tile.
    static QImage ImagemToolbar(int AIndex);

private:
    void montarMenu(QMenuBar *ABarra);
    void montarToolbar(QToolBar *AToolbar);

    TMenuPrincipal &FMenu;
    QHash<QString, QPointer<QAction>> FAcoes;
    QHash<QString, QPointer<QMenu>> FMenus;
    QHash<QString, QPointer<QToolButton>> FBotoes;
};
