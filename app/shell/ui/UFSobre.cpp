/*
 * Builds the about box in code: a white panel with a painted picture beside three bold labels,
 * above an empty footer strip. The constructor leaves the system name and version labels blank;
 * showEvent calls FormShow, which fills them whenever the box is shown. The picture is drawn at
 * run time, so it needs no image resource.
 */
#include "UFSobre.h"

#include "Tarvik.Config.Interfaces.h"
#include "UFuncoes.h"
#include "uGlobalConfig.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QString nomeLongo() { return GlobalConfig().ApplicationConfig()->SistemaDescricao(); }

// Changes weight and size on a copy of the label's own font, so the font family stays the one in
// use. APai owns the label and deletes it.
QLabel *rotuloNegrito(const QString &ANome, const QString &ATexto, int APontos, QWidget *APai)
{
    auto *rotulo = new QLabel(ATexto, APai);
    rotulo->setObjectName(ANome);
    QFont fonte = rotulo->font();
    fonte.setBold(true);
    fonte.setPointSize(APontos);
    rotulo->setFont(fonte);
    return rotulo;
}

} // namespace

QImage TFSobre::Imagem()
{
    // A town hall: pediment, columns and steps, over a round blue badge.
    QImage imagem(160, 160, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without this fill the corners outside the badge would
    // show whatever was in memory.
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 160));
    p.drawEllipse(QRectF(4, 4, 152, 152));
    p.setBrush(Qt::white);
    QPainterPath frontao;
    frontao.moveTo(30, 62);
    frontao.lineTo(80, 32);
    frontao.lineTo(130, 62);
    frontao.closeSubpath();
    p.drawPath(frontao);
    p.drawRect(QRectF(34, 66, 92, 6));
    // Five columns 8 wide at steps of 18: the left edges run from 40 to 112 and the last column
    // ends at 120, inside the beam that spans 34 to 126.
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(40 + i * 18, 76, 8, 38));
    p.drawRect(QRectF(32, 116, 96, 6));
    p.drawRect(QRectF(26, 124, 108, 6));
    p.setBrush(QColor(230, 180, 40));
    p.drawEllipse(QPointF(80, 52), 5, 5);
    return imagem;
}

TFSobre::TFSobre(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FSobre"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(564, 285);
    setWindowTitle(QStringLiteral("Sobre o ") + nomeLongo() + QStringLiteral(" - KLV27R"));

    auto *painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("Panel1"));
    // A plain QFrame does not paint its palette's window colour by itself; without this the white
    // set below would not show.
    painel->setAutoFillBackground(true);
    QPalette branco = painel->palette();
    branco.setColor(QPalette::Window, Qt::white);
    painel->setPalette(branco);

    Image1 = new QLabel(painel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap::fromImage(Imagem()));
    Image1->setFixedSize(160, 160);
    Label1 = rotuloNegrito(QStringLiteral("Label1"), QStringLiteral("KLV27R"), 18, painel);
    lb_sistema = rotuloNegrito(QStringLiteral("lb_sistema"), QString(), 13, painel);
    // The box has a fixed width, so a long system name has to wrap on to further lines.
    lb_sistema->setWordWrap(true);
    lb_versao = rotuloNegrito(QStringLiteral("lb_versao"), QString(), 10, painel);

    auto *textos = new QVBoxLayout;
    textos->addStretch();
    textos->addWidget(Label1);
    textos->addWidget(lb_sistema);
    textos->addSpacing(12);
    textos->addWidget(lb_versao);
    textos->addStretch();
    auto *conteudo = new QHBoxLayout(painel);
    conteudo->setContentsMargins(20, 16, 20, 16);
    conteudo->setSpacing(24);
    conteudo->addWidget(Image1, 0, Qt::AlignVCenter);
    conteudo->addLayout(textos, 1);

    auto *rodape = new QFrame(this);
    rodape->setObjectName(QStringLiteral("Panel2"));
    rodape->setFixedHeight(36);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the panel all the height the footer leaves: 285 - 36 = 249.
    layout->addWidget(painel, 1);
    layout->addWidget(rodape);
}

void TFSobre::showEvent(QShowEvent *AEvent)
{
    FormShow();
    QDialog::showEvent(AEvent);
}

void TFSobre::FormShow()
{
    lb_sistema->setText(nomeLongo());
    // Just the build number is read at run time; the version is a literal and changes only by
    // editing this line.
    lb_versao->setText(QStringLiteral("Versão 1.34.0 (build ") + QString::number(TFuncoesVersao::getBuildNumber()) +
                       QLatin1Char(')'));
}
