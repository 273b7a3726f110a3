#include "UFImprimirDocumento.h"

#include "UEditoresLetras.h"
#include "uDMControles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFImprimirDocumento::TFImprimirDocumento(QWidget *AParent, const QString &AObjectName, const QString &ADocumento,
                                         const QString &ARotulo, const QString &ABotaoEmitir)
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
    QFont rotulos(QStringLiteral("Courier New"));
    rotulos.setPointSize(9);
    rotulos.setBold(true);
    const QString estiloEdits = Tarvik::dmControles().estilo_edits().StyleSheet(QStringLiteral("QComboBox"));
    const QStringList simNao = {QStringLiteral("S - Sim"), QStringLiteral("N - Não")};

    gb_imprimir = new QGroupBox(QStringLiteral("Imprimir"), this);
    gb_imprimir->setObjectName(QStringLiteral("gb_imprimir"));
    auto *grade = new QGridLayout(gb_imprimir);
    grade->setHorizontalSpacing(8);
    grade->setVerticalSpacing(6);
    int linha = 0;
    const auto combo = [&](const QString &ANome, const QString &ANomeRotulo, const QString &ATexto, QLabel *&ALabel) {
        ALabel = new QLabel(ATexto, gb_imprimir);
        ALabel->setObjectName(ANomeRotulo);
        ALabel->setFont(rotulos);
        auto *c = new TComboLetras(simNao, gb_imprimir);
        c->setObjectName(ANome);
        c->setStyleSheet(estiloEdits);
        c->setFixedWidth(90);
        c->lineEdit()->installEventFilter(this);
        c->installEventFilter(this);
        ALabel->setBuddy(c);
        grade->addWidget(ALabel, linha, 0);
        grade->addWidget(c, linha, 1, Qt::AlignLeft);
        ++linha;
        return c;
    };
    ed_documento = combo(QStringLiteral("ed_") + ADocumento, QStringLiteral("lb_") + ADocumento, ARotulo, lb_documento);
    ed_dam = combo(QStringLiteral("ed_dam"), QStringLiteral("lb_dam"), QStringLiteral("DAM...............:"), lb_dam);
    ck_vias_dam = new QCheckBox(QStringLiteral("Vias do DAM em folhas separadas"), gb_imprimir);
    ck_vias_dam->setObjectName(QStringLiteral("ck_vias_dam"));
    ck_vias_dam->setLayoutDirection(Qt::RightToLeft);
    ck_vias_dam->installEventFilter(this);
    grade->addWidget(ck_vias_dam, linha++, 0, 1, 2, Qt::AlignLeft);
    grade->setColumnStretch(2, 1);

    RzBitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), ABotaoEmitir, this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancelar"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    // Enter walks the editors; it never presses a button by default.
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(120);
    }
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFImprimirDocumento::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(RzBitBtn1);
    botoes->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gb_imprimir);
    layout->addLayout(botoes);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(ed_documento, ed_dam);
    setTabOrder(ed_dam, ck_vias_dam);
    setTabOrder(ck_vias_dam, RzBitBtn1);
    setTabOrder(RzBitBtn1, RzBitBtn2);
}

void TFImprimirDocumento::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    FormShow();
}

void TFImprimirDocumento::FormShow()
{
    // The emission may have chosen already whether the document is printed.
    if (ed_documento->Letra().isEmpty())
        ed_documento->SetLetra(QStringLiteral("S"));
    ed_dam->SetLetra(QStringLiteral("S"));
    ed_documento->setFocus();
    ed_documento->lineEdit()->selectAll();
}

void TFImprimirDocumento::RzBitBtn1Click()
{
    // A second click while the emission starts must not start another one.
    RzBitBtn1->setEnabled(false);
    ImprimirDocumento = ed_documento->Letra() == QLatin1String("S");
    ImprimirDam = ed_dam->Letra() == QLatin1String("S");
    DamFolhaSeparada = ck_vias_dam->isChecked();
    accept();
}

void TFImprimirDocumento::AvancarFoco(QObject *ADe)
{
    const auto de = [&](const TComboLetras *c) { return De(ADe, c); };
    QWidget *proximo = nullptr;
    if (de(ed_documento))
        proximo = ed_dam->isEnabled() ? static_cast<QWidget *>(ed_dam) : RzBitBtn1;
    else if (de(ed_dam))
        proximo = ck_vias_dam;
    else if (ADe == ck_vias_dam)
        proximo = RzBitBtn1;
    if (proximo)
        proximo->setFocus(Qt::TabFocusReason);
}
