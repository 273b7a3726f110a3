/*
 * Builds the menu bar's menus and the toolbar's buttons from the tables MenuPrincipalItens and
 * ToolbarBotoes, keeping what it makes or adopts in hashes keyed by item name. The constructor
 * fills both bars first, then gives the logic object the bar and an adapter over the actions, so
 * that the logic reads and changes visibility directly in the widgets. Clicks travel the other
 * way, as a name passed to the logic. The enabled state is not pushed by the logic:
 * AtualizarDisponibilidade asks for it, entry by entry, and must be called again after a change.
 */
#include "UMenuPrincipalWidgets.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int TamanhoImagem = 32;

// The visibility of the menu kept in its actions.
class TVisibilidadeAcoes : public IMenuVisibilidade {
public:
    // The hash is copied, so a name added to the source later is unknown here; build this object
    // only after the menu is complete. The copied entries are guarded pointers, which turn null
    // when their action is destroyed.
    explicit TVisibilidadeAcoes(const QHash<QString, QPointer<QAction>> &AAcoes) : FAcoes(AAcoes) {}
    bool Visivel(const QString &AItem) const override
    {
        // A name that was never entered and an action already destroyed both give null here, and
        // both count as not visible.
        const QAction *acao = FAcoes.value(AItem);
        return acao && acao->isVisible();
    }
    void SetVisivel(const QString &AItem, bool AVisivel) override
    {
        // Setting the visibility of an unknown or destroyed action does nothing.
        if (QAction *acao = FAcoes.value(AItem))
            acao->setVisible(AVisivel);
    }

private:
    const QHash<QString, QPointer<QAction>> FAcoes;
};

// Takes a QObject so that a QMenu and its QAction can be marked alike with the same name and
// properties.
void marcar(QObject *AObjeto, const TMenuItemDef &AItem)
{
    AObjeto->setObjectName(AItem.Nome);
    AObjeto->setProperty("Tag", AItem.Tag);
    AObjeto->setProperty("Chave", AItem.Chave);
}

// Pictograms of the toolbar, white on a coloured tile.
void casa(QPainter &p)
{
    // The path stays open at the eaves; the top edge of the walls, also at y = 16, closes the
    // outline. Like the sheet below, it is drawn with the painter's current pen and brush, so the
    // caller must set them first.
    QPainterPath telhado;
    telhado.moveTo(7, 16);
    telhado.lineTo(16, 7);
    telhado.lineTo(25, 16);
    p.drawPath(telhado);
    p.drawRect(QRectF(10, 16, 12, 9));
}

void folha(QPainter &p)
{
    QPainterPath folha;
    folha.moveTo(9, 5);
    folha.lineTo(19, 5);
    folha.lineTo(24, 10);
    folha.lineTo(24, 27);
    folha.lineTo(9, 27);
    folha.closeSubpath();
    p.drawPath(folha);
    // Gives three lines, at y = 13, 17 and 21; the next value, 25, is past the limit.
    for (int y = 13; y <= 22; y += 4)
        p.drawLine(QPointF(12, y), QPointF(21, y));
}

} // namespace

QImage TMenuPrincipalWidgets::ImagemToolbar(int AIndex)
{
    static const QColor cores[] = {QColor(90, 100, 120), QColor(40, 110, 180), QColor(60, 140, 70), QColor(120, 120, 120),
                                   QColor(110, 80, 160), QColor(30, 140, 150), QColor(200, 120, 30), QColor(170, 60, 60),
                                   QColor(70, 90, 140), QColor(150, 50, 50), QColor(140, 100, 50), QColor(120, 120, 120),
                                   QColor(80, 130, 60), QColor(50, 120, 90), QColor(60, 90, 160)};
    QImage imagem(TamanhoImagem, TamanhoImagem, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this the corners outside the rounded tile
    // would show garbage.
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    // The table has 15 colours, so 0 to 14 are in range. An index of -1 or 15 takes the grey tile
    // and falls to the default case, which draws no pictogram; 3 and 11 have a colour but no
    // pictogram either.
    const bool conhecida = AIndex >= 0 && AIndex < int(std::size(cores));
    p.setPen(Qt::NoPen);
    p.setBrush(conhecida ? cores[AIndex] : QColor(120, 120, 120));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (AIndex) {
    case 0: // parameters: a cog
        // Four full diameters at 0, 45, 90 and 135 degrees make eight teeth. The save and restore
        // keep each turn about the centre (16, 16); otherwise the shifts would add up.
        for (int k = 0; k < 4; ++k) {
            p.save();
            p.translate(16, 16);
            p.rotate(45 * k);
            p.drawLine(QPointF(0, -10), QPointF(0, 10));
            p.restore();
        }
        // Filling with the tile's own colour hides the crossing lines in the middle and leaves
        // only the teeth outside the hub.
        p.setBrush(cores[0]);
        p.drawEllipse(QPointF(16, 16), 6, 6);
        p.drawEllipse(QPointF(16, 16), 2, 2);
        break;
    case 1: // invoices: a sheet with lines
        folha(p);
        break;
    case 2: // properties
        casa(p);
        break;
    case 4: // change of user: a person
        p.drawEllipse(QPointF(16, 11), 5, 5);
        // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock, so
        // this is the upper half of the ellipse: the shoulders.
        p.drawArc(QRectF(7, 18, 18, 14), 0, 180 * 16);
        break;
    case 5: // update: a circular arrow
        // Starts at 60 degrees and runs 290, ending at 350; the 70 degrees left open on the right
        // make room for the arrow head.
        p.drawArc(QRectF(8, 8, 16, 16), 60 * 16, 290 * 16);
        p.drawLine(QPointF(20, 7), QPointF(24, 10));
        p.drawLine(QPointF(20, 7), QPointF(19, 12));
        break;
    case 6: // permit: a sheet with a seal
        folha(p);
        // The seal is filled with the tile's colour so that the sheet's lines do not show through
        // it.
        p.setBrush(cores[6]);
        p.drawEllipse(QPointF(20, 22), 4, 4);
        break;
    case 7: // DAM: a bar code
        for (int x = 7; x <= 25; x += 3)
            p.drawLine(QPointF(x, 9), QPointF(x, 23));
        break;
    case 8: // backup: a database cylinder
        p.drawEllipse(QRectF(8, 6, 16, 6));
        p.drawLine(QPointF(8, 9), QPointF(8, 23));
        p.drawLine(QPointF(24, 9), QPointF(24, 23));
        // From 180 degrees over another 180 is the lower half of the ellipse, the visible front
        // edge of the cylinder.
        p.drawArc(QRectF(8, 20, 16, 6), 180 * 16, 180 * 16);
        p.drawArc(QRectF(8, 14, 16, 6), 180 * 16, 180 * 16);
        break;
    case 9: // exit: a door and an arrow
        p.drawRect(QRectF(7, 6, 10, 20));
        p.drawLine(QPointF(14, 16), QPointF(26, 16));
        p.drawLine(QPointF(22, 12), QPointF(26, 16));
        p.drawLine(QPointF(22, 20), QPointF(26, 16));
        break;
    case 10: // ITBI: a house changing hands
        casa(p);
        p.drawLine(QPointF(13, 20.5), QPointF(19, 20.5));
        p.drawLine(QPointF(17, 18.5), QPointF(19, 20.5));
        break;
    case 12: // occupancy permit: a house with a tick
        casa(p);
        p.drawLine(QPointF(12.5, 20.5), QPointF(15, 23));
        p.drawLine(QPointF(15, 23), QPointF(19.5, 18));
        break;
    case 13: // IPTU: a house with a coin
        casa(p);
        p.drawEllipse(QPointF(16, 20.5), 2.5, 2.5);
        break;
    case 14: // taxpayers: a building
        p.drawRect(QRectF(9, 7, 14, 19));
        // Rows at y = 11, 15 and 19 with two points each; the round two-pixel pen turns the points
        // into six windows.
        for (int y = 11; y <= 19; y += 4) {
            p.drawPoint(QPointF(13, y));
            p.drawPoint(QPointF(19, y));
        }
        break;
    default:
        break;
    }
    return imagem;
}

TMenuPrincipalWidgets::TMenuPrincipalWidgets(TMenuPrincipal &AMenu, QMenuBar *ABarra, QToolBar *AToolbar)
    : QObject(ABarra), FMenu(AMenu)
{
    // The order matters: the adapter copies FAcoes, so the menu must be built before it, and the
    // availability pass walks the hashes that both builders fill. The logic is held by reference
    // and must outlive this object, which the bar owns as its parent.
    montarMenu(ABarra);
    montarToolbar(AToolbar);
    FMenu.SetMenuWidget(ABarra);
    FMenu.SetVisibilidade(std::make_shared<TVisibilidadeAcoes>(FAcoes));
    AtualizarDisponibilidade();
}

void TMenuPrincipalWidgets::montarMenu(QMenuBar *ABarra)
{
    QMenu *janela = ABarra->findChild<QMenu *>(QStringLiteral("MenuJanela"), Qt::FindDirectChildrenOnly);
    bool depoisDaJanela = false;
    // A parent must come before its children in the table, because a child looks its menu up in
    // FMenus and is skipped when it is not there yet.
    for (const TMenuItemDef &item : MenuPrincipalItens()) {
        if (item.Nome == QLatin1String("MenuJanela") && janela) {
            // The main window's own window menu: its items are already there.
            depoisDaJanela = true;
            FMenus.insert(item.Nome, janela);
            marcar(janela->menuAction(), item);
            FAcoes.insert(item.Nome, janela->menuAction());
            const QList<QAction *> fixos = janela->actions();
            const auto filhos = TMenuPrincipal::Filhos(item.Nome);
            // Existing actions and table items are paired by position, so both must be in the same
            // order. The shorter list sets the end: with five actions and three items, the last
            // two actions stay unmarked.
            for (qsizetype n = 0; n < fixos.size() && n < qsizetype(filhos.size()); ++n) {
                marcar(fixos[n], *filhos[n]);
                FAcoes.insert(filhos[n]->Nome, fixos[n]);
            }
            continue;
        }
        // Children of the kept window menu were entered together with it and are not made twice.
        // An item beyond the existing actions is not in the hash and is still created below.
        if (FAcoes.contains(item.Nome))
            continue;
        QMenu *pai = FMenus.value(item.Pai);
        if (!item.Pai.isEmpty() && !pai)
            continue; // under the main window's own window menu
        QAction *acao = nullptr;
        // A top-level item becomes a menu even without children. So an item that reaches the
        // separator or plain action branch has a parent name, and the check above has ensured that
        // pai is not null.
        const bool temFilhos = !TMenuPrincipal::Filhos(item.Nome).empty() || item.Pai.isEmpty();
        if (temFilhos) {
            auto *menu = new QMenu(item.Caption, pai ? static_cast<QWidget *>(pai) : ABarra);
            marcar(menu, item);
            acao = menu->menuAction();
            if (pai)
                pai->addMenu(menu);
            else if (janela && !depoisDaJanela)
                ABarra->insertMenu(janela->menuAction(), menu);
            else
                ABarra->addMenu(menu);
            FMenus.insert(item.Nome, menu);
        } else if (item.Separador()) {
            acao = pai->addSeparator();
        } else {
            acao = pai->addAction(item.Caption);
            // The lambda keeps its own copy of the name, and with this object as context the
            // connection ends when the object is destroyed.
            const QString nome = item.Nome;
            connect(acao, &QAction::triggered, this, [this, nome] { FMenu.Clicar(nome); });
        }
        // For a submenu this marks the menu's action, the entry that is shown, hidden and enabled;
        // the menu itself was marked above.
        marcar(acao, item);
        acao->setVisible(item.VisivelProjeto);
        FAcoes.insert(item.Nome, acao);
    }
}

void TMenuPrincipalWidgets::montarToolbar(QToolBar *AToolbar)
{
    AToolbar->setObjectName(QStringLiteral("RzToolbar2"));
    AToolbar->setIconSize(QSize(TamanhoImagem, TamanhoImagem));
    AToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    AToolbar->setMovable(false);
    for (const TToolbarBotaoDef &def : ToolbarBotoes()) {
        if (def.Espaco()) {
            // A spacer is not entered in FBotoes, so the availability pass never asks the logic
            // about it.
            AToolbar->addSeparator()->setObjectName(def.Nome);
            continue;
        }
        auto *botao = new QToolButton(AToolbar);
        botao->setObjectName(def.Nome);
        botao->setText(def.Caption);
        botao->setIcon(QIcon(QPixmap::fromImage(ImagemToolbar(def.Imagem))));
        botao->setIconSize(QSize(TamanhoImagem, TamanhoImagem));
        botao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        botao->setAutoRaise(true);
        botao->setToolTip(QString());
        const QString nome = def.Nome;
        connect(botao, &QToolButton::clicked, this, [this, nome] { FMenu.ClicarBotao(nome); });
        AToolbar->addWidget(botao);
        FBotoes.insert(def.Nome, botao);
    }
}

void TMenuPrincipalWidgets::AplicarPermissoesMenu()
{
    FMenu.AplicarPermissoesMenu();
    AtualizarDisponibilidade();
}

void TMenuPrincipalWidgets::AtualizarDisponibilidade()
{
    // Items without an action of their own, such as pure submenus, keep the enabled state they
    // have.
    for (const TMenuItemDef &item : MenuPrincipalItens())
        if (item.Acao != TAcaoMenu::Nenhuma)
            if (QAction *acao = FAcoes.value(item.Nome))
                acao->setEnabled(FMenu.Disponivel(item.Nome));
    for (auto botao = FBotoes.cbegin(); botao != FBotoes.cend(); ++botao)
        if (botao.value())
            botao.value()->setEnabled(FMenu.BotaoDisponivel(botao.key()));
}
