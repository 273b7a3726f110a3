#include "UFIPTU_Carne_Linhas_1_e_2.h"

#include "DataService.Interfaces.Imovel.h"
#include "UEditoresLetras.h"
#include "uDMControles.h"

#include "Tarvik.Core.Container.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

TFIPTU_Carne_Linhas_1_e_2::TFIPTU_Carne_Linhas_1_e_2(QWidget *AParent)
    : TFOpcoesImpressao(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FIPTU_Carne_Linhas_1_e_2"));
    setWindowTitle(QStringLiteral("Opções de Impressão"));
    setModal(true);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSize(9);
    setFont(fonte);
    const QString estiloEdits = Tarvik::dmControles().estilo_edits().StyleSheet(QStringLiteral("QLineEdit"));

    gb_linhas = new QGroupBox(QStringLiteral("Cabeçalho e observação para exibição no DAM"), this);
    gb_linhas->setObjectName(QStringLiteral("gb_linhas"));
    auto *grade = new QGridLayout(gb_linhas);
    grade->setHorizontalSpacing(8);
    grade->setVerticalSpacing(6);
    // Builds one label and editor pair. The row is read once, before the label goes in, so both
    // share it; asking rowCount() again after the label was added would put the editor one row
    // lower.
    const auto edit = [&](const char *ANome, const char *ANomeRotulo, const QString &ARotulo, int AMaximo, QLabel *&ALabel) {
        ALabel = new QLabel(ARotulo, gb_linhas);
        ALabel->setObjectName(QLatin1String(ANomeRotulo));
        auto *e = new QLineEdit(gb_linhas);
        e->setObjectName(QLatin1String(ANome));
        e->setMaxLength(AMaximo);
        e->setStyleSheet(estiloEdits);
        // The dialog sees the editor's events before the editor does.
        e->installEventFilter(this);
        ALabel->setBuddy(e);
        const int linha = grade->rowCount();
        grade->addWidget(ALabel, linha, 0);
        grade->addWidget(e, linha, 1);
        return e;
    };
    ed_dam_linha1 = edit("ed_dam_linha1", "lb_dam_linha1", QStringLiteral("Linha 1:"), 40, lb_dam_linha1);
    DigitarEmMaiusculas(ed_dam_linha1);
    ed_dam_linha2 = edit("ed_dam_linha2", "lb_dam_linha2", QStringLiteral("Linha 2:"), 100, lb_dam_linha2);
    ed_dam_linha1->setMinimumWidth(320);
    ed_dam_linha2->setMinimumWidth(560);
    grade->setColumnStretch(1, 1);

    btn_imprimir = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Imprimir"), this);
    btn_imprimir->setObjectName(QStringLiteral("btn_imprimir"));
    btn_cancelar = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancelar"), this);
    btn_cancelar->setObjectName(QStringLiteral("btn_cancelar"));
    // Enter walks the editors; it never presses a button by default.
    for (QPushButton *b : {btn_imprimir, btn_cancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(110);
    }
    connect(btn_imprimir, &QPushButton::clicked, this, &TFIPTU_Carne_Linhas_1_e_2::ImprimirClick);
    connect(btn_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btn_imprimir);
    botoes->addWidget(btn_cancelar);
    auto *principal = new QVBoxLayout(this);
    principal->addWidget(gb_linhas);
    principal->addLayout(botoes);
}

void TFIPTU_Carne_Linhas_1_e_2::showEvent(QShowEvent *AEvent)
{
    TFOpcoesImpressao::showEvent(AEvent);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Together with FMostrado this loads the lines a single time, so a later show does
    // not overwrite what the user typed.
    if (!FMostrado && !AEvent->spontaneous()) {
        FMostrado = true;
        FormShow();
    }
}

void TFIPTU_Carne_Linhas_1_e_2::FormShow()
{
    auto lotes = Tarvik::GlobalContainer().Resolve<IIptuLoteService>();
    ed_dam_linha1->setText(lotes->Linha1(LoteId).toUpper());
    ed_dam_linha2->setText(lotes->Linha2(LoteId));
    ed_dam_linha1->setFocus();
}

void TFIPTU_Carne_Linhas_1_e_2::AvancarFoco(QObject *ADe)
{
    if (ADe == ed_dam_linha1)
        ed_dam_linha2->setFocus();
    else if (ADe == ed_dam_linha2)
        btn_imprimir->setFocus();
}

void TFIPTU_Carne_Linhas_1_e_2::ImprimirClick()
{
    Tarvik::GlobalContainer().Resolve<IIptuLoteService>()->AlterarLinhasDAM(LoteId, ed_dam_linha1->text().toUpper(), ed_dam_linha2->text());
    accept();
}
