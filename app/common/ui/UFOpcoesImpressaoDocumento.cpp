/*
 * Builds a modal print options dialog in steps and collects its answers. The constructor leaves an
 * empty grid, the derived class appends rows in display order, all counted by the shared FLinha,
 * and AdicionarBotoes closes the construction by creating the buttons and the outer layout.
 * AdicionarDam and AdicionarBotoes must both have run before the dialog is used: the emit handler
 * reads the DAM widgets, and Esc clicks RzBitBtn2. The first show hands over to FormShow; the emit
 * button stores the DAM answers, then calls LerEscolhas, then accepts.
 */
#include "UFOpcoesImpressaoDocumento.h"

#include "UEditoresLetras.h"
#include "uDMControles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

const QStringList TFOpcoesImpressaoDocumento::OpcoesSimNao = {QStringLiteral("S - Sim"), QStringLiteral("N - Não")};

TFOpcoesImpressaoDocumento::TFOpcoesImpressaoDocumento(QWidget *AParent, const QString &AObjectName)
    : TFOpcoesImpressao(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint)
{
    setObjectName(AObjectName);
    setWindowTitle(QStringLiteral("Opções de Impressão"));
    setModal(true);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSize(9);
    setFont(fonte);
    // The captions are padded with dots to line up: a fixed-pitch font keeps them aligned.
    FRotulos = QFont(QStringLiteral("Courier New"));
    FRotulos.setPointSize(9);
    FRotulos.setBold(true);
    FEstiloEdits = Tarvik::dmControles().estilo_edits().StyleSheet(QStringLiteral("QComboBox"));

    gb_imprimir = new QGroupBox(QStringLiteral("Imprimir"), this);
    gb_imprimir->setObjectName(QStringLiteral("gb_imprimir"));
    FGrade = new QGridLayout(gb_imprimir);
    FGrade->setHorizontalSpacing(8);
    FGrade->setVerticalSpacing(6);
    // Column 2 stays empty and absorbs spare width, so captions and combos keep together on the
    // left.
    FGrade->setColumnStretch(2, 1);
}

TComboLetras *TFOpcoesImpressaoDocumento::AdicionarCombo(const QString &ANome, const QString &ANomeRotulo,
                                                        const QString &ARotulo, const QStringList &AItens, QLabel *&ALabel)
{
    ALabel = new QLabel(ARotulo, gb_imprimir);
    ALabel->setObjectName(ANomeRotulo);
    ALabel->setFont(FRotulos);
    auto *combo = new TComboLetras(AItens, gb_imprimir);
    combo->setObjectName(ANome);
    combo->setStyleSheet(FEstiloEdits);
    combo->setFixedWidth(90);
    // The filter goes on both the combo and its line editor, because the key press may be
    // delivered to either one; TFOpcoesImpressao::De recognises the same pair.
    combo->lineEdit()->installEventFilter(this);
    combo->installEventFilter(this);
    ALabel->setBuddy(combo);
    FGrade->addWidget(ALabel, FLinha, 0);
    FGrade->addWidget(combo, FLinha, 1, Qt::AlignLeft);
    ++FLinha;
    return combo;
}

void TFOpcoesImpressaoDocumento::AdicionarDam()
{
    ed_dam = AdicionarCombo(QStringLiteral("ed_dam"), QStringLiteral("lb_dam"), QStringLiteral("DAM...............:"),
                            OpcoesSimNao, lb_dam);
    ck_vias_dam = new QCheckBox(QStringLiteral("Vias do DAM em folhas separadas"), gb_imprimir);
    ck_vias_dam->setObjectName(QStringLiteral("ck_vias_dam"));
    // The caption on the left of the box.
    ck_vias_dam->setLayoutDirection(Qt::RightToLeft);
    ck_vias_dam->installEventFilter(this);
    // The box takes a row of its own across the caption and combo columns. With one combo added
    // before the DAM, that combo is in row 0, the DAM in row 1 and this box in row 2.
    FGrade->addWidget(ck_vias_dam, FLinha++, 0, 1, 2, Qt::AlignLeft);
}

void TFOpcoesImpressaoDocumento::AdicionarBotoes(const QString &AEmitir, int ALargura)
{
    RzBitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), AEmitir, this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancelar"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    // Enter walks the editors; it never presses a button by default.
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(ALargura);
    }
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFOpcoesImpressaoDocumento::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(RzBitBtn1);
    botoes->addWidget(RzBitBtn2);
    // The group only becomes part of the dialog's layout here. A widget holds one layout, so this
    // method is meant to run once, after which SetFixedSize keeps the dialog at its size hint.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gb_imprimir);
    layout->addLayout(botoes);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFOpcoesImpressaoDocumento::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (FMostrado)
        return;
    // Set before FormShow, so a show event raised from inside it does not run the presets again.
    // Later shows keep what the user has chosen.
    FMostrado = true;
    FormShow();
}

void TFOpcoesImpressaoDocumento::RzBitBtn1Click()
{
    // A second click while the emission starts must not start another one.
    RzBitBtn1->setEnabled(false);
    // The answers are stored before accept(), since the caller reads them once the dialog closes;
    // after a cancel they keep their earlier values. The two are independent: with "N" and the box
    // ticked, ImprimirDam is false and DamFolhaSeparada is true.
    ImprimirDam = ed_dam->Letra() == QLatin1String("S");
    DamFolhaSeparada = ck_vias_dam->isChecked();
    LerEscolhas();
    accept();
}
