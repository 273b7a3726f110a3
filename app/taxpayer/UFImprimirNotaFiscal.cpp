/*
 * Asks which papers to print for one invoice and hands the answers back through public members.
 * The constructor only builds and wires the widgets; the first show fills in defaults and looks up
 * the invoice's taker through NotaId, so NotaId and any preset answers must be in place before the
 * dialog is shown. Confirming copies the editors into the result members and accepts; cancelling
 * leaves those members as they were. AvancarFoco decides where the focus goes after each editor.
 */
#include "UFImprimirNotaFiscal.h"

#include "DataService.Interfaces.Documentos.h"
#include "UEditoresLetras.h"
#include "UFuncoes.h"
#include "uDMControles.h"

#include "Tarvik.Core.Container.h"

#include <QAbstractItemView>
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

using namespace Tarvik;

namespace {

// The code compares Letra() with "S", the letter that opens the item, so a caption may be reworded
// but its letter must stay.
const QStringList OpcoesSimNao = {QStringLiteral("S - Sim"), QStringLiteral("N - Não")};
// The chosen letter leaves the dialog unchanged as ImprimirTipoRecibo. The print code tells "B"
// (gross) apart and treats the other letters as net.
const QStringList OpcoesRecibo = {QStringLiteral("B - Recibo no bruto"), QStringLiteral("L - Recibo no líquido"),
                                  QStringLiteral("S - Recibo no líquido com IR/INSS em DAM separado")};

} // namespace

TFImprimirNotaFiscal::TFImprimirNotaFiscal(QWidget *AParent)
    : TFOpcoesImpressao(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FImprimirNotaFiscal"));
    setWindowTitle(QStringLiteral("Opções de Impressão"));
    setModal(true);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSize(9);
    setFont(fonte);
    // The captions are padded with dots to line up: a fixed-pitch font keeps them aligned.
    QFont rotulos(QStringLiteral("Courier New"));
    rotulos.setPointSize(9);
    rotulos.setBold(true);
    const QString estiloEdits = dmControles().estilo_edits().StyleSheet(QStringLiteral("QComboBox"));

    gb_imprimir = new QGroupBox(QStringLiteral("Imprimir"), this);
    gb_imprimir->setObjectName(QStringLiteral("gb_imprimir"));
    auto *grade = new QGridLayout(gb_imprimir);
    grade->setHorizontalSpacing(8);
    grade->setVerticalSpacing(6);
    int linha = 0;
    // Builds one caption and combo row. It captures linha by reference and advances it, so the
    // order of the calls is the order on screen; the label comes back through ALabel and the combo
    // as the result.
    const auto combo = [&](const char *ANome, const char *ANomeRotulo, const QString &ARotulo, const QStringList &AItens,
                           QLabel *&ALabel, int ALargura) {
        ALabel = new QLabel(ARotulo, gb_imprimir);
        ALabel->setObjectName(QLatin1String(ANomeRotulo));
        ALabel->setFont(rotulos);
        auto *c = new TComboLetras(AItens, gb_imprimir);
        c->setObjectName(QLatin1String(ANome));
        c->setStyleSheet(estiloEdits);
        c->setFixedWidth(ALargura);
        // The line edit inside the combo is an object with events of its own, so the dialog has to
        // filter both.
        c->lineEdit()->installEventFilter(this);
        c->installEventFilter(this);
        ALabel->setBuddy(c);
        grade->addWidget(ALabel, linha, 0);
        grade->addWidget(c, linha, 1, Qt::AlignLeft);
        ++linha;
        return c;
    };
    ed_nota = combo("ed_nota", "lb_nota", QStringLiteral("Nota Fiscal.......:"), OpcoesSimNao, lb_nota, 90);
    ed_op = combo("ed_op", "lb_op", QStringLiteral("Ordem de Pagamento:"), OpcoesSimNao, lb_op, 90);
    ed_dam = combo("ed_dam", "lb_dam", QStringLiteral("DAM...............:"), OpcoesSimNao, lb_dam, 90);
    ck_vias_dam = new QCheckBox(QStringLiteral("Vias do DAM em folhas separadas"), gb_imprimir);
    ck_vias_dam->setObjectName(QStringLiteral("ck_vias_dam"));
    // The caption on the left of the box.
    ck_vias_dam->setLayoutDirection(Qt::RightToLeft);
    ck_vias_dam->installEventFilter(this);
    // This row does not go through the lambda, so linha is advanced by hand: the combos above took
    // rows 0 to 2, the box takes row 3 across both columns and the receipt lands on row 4.
    grade->addWidget(ck_vias_dam, linha++, 0, 1, 2, Qt::AlignLeft);
    ed_tipo_recibo =
        combo("ed_tipo_recibo", "lb_tipo_recibo", QStringLiteral("Recibo............:"), OpcoesRecibo, lb_tipo_recibo, 90);
    // The field is only 90 pixels wide; the drop-down list is widened so that the long receipt
    // descriptions can be read.
    ed_tipo_recibo->view()->setMinimumWidth(330);
    grade->setColumnStretch(2, 1);

    RzBitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Emitir Nota Fiscal"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancelar"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    // Enter walks the editors; it never presses a button by default.
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(130);
    }
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFImprimirNotaFiscal::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(RzBitBtn1);
    botoes->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gb_imprimir);
    layout->addLayout(botoes);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The pairs are given in chain order because each call places its second widget right after
    // its first.
    setTabOrder(ed_nota, ed_op);
    setTabOrder(ed_op, ed_dam);
    setTabOrder(ed_dam, ck_vias_dam);
    setTabOrder(ck_vias_dam, ed_tipo_recibo);
    setTabOrder(ed_tipo_recibo, RzBitBtn1);
    setTabOrder(RzBitBtn1, RzBitBtn2);
    NotaId = 0;
}

// Show events can come more than once for the same window. FMostrado limits the defaults to the
// first, otherwise a later show would put ed_dam back to "S" over the user's answer.
void TFImprimirNotaFiscal::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    FormShow();
}

// Fills only blank answers for the invoice, the payment order and the receipt, so that values
// preset by the caller survive. The DAM answer is set to "S" whatever it held.
void TFImprimirNotaFiscal::FormShow()
{
    if (ed_nota->Letra().isEmpty())
        ed_nota->SetLetra(QStringLiteral("S"));
    if (ed_op->Letra().isEmpty())
        ed_op->SetLetra(QStringLiteral("S"));
    ed_dam->SetLetra(QStringLiteral("S"));
    if (ed_tipo_recibo->Letra().isEmpty())
        ed_tipo_recibo->SetLetra(QStringLiteral("B"));
    // The emission prints the payment order only for a public-body taker.
    const int32_t tomador = GlobalContainer().Resolve<INotaFiscalService>()->getIdTomador(NotaId);
    // Has to come after the defaults above, which would fill the cleared letter with "S" again.
    // With the letter empty, ImprimirOp turns out false on confirmation, even if the caller had
    // preset "S".
    if (!TFuncoesTomador::getTomadorOrgaoPublico(tomador)) {
        ed_op->SetLetra(QString());
        ed_op->setEnabled(false);
        lb_op->setEnabled(false);
    }
    // With the text selected, the first letter typed replaces the default.
    ed_nota->setFocus();
    ed_nota->lineEdit()->selectAll();
}

void TFImprimirNotaFiscal::RzBitBtn1Click()
{
    // A second click while the emission starts must not start another one.
    RzBitBtn1->setEnabled(false);
    // The results are stored before accept(), which ends the modal loop and lets the caller read
    // them. Any letter but "S", a blank one included, counts as no.
    ImprimirNota = ed_nota->Letra() == QLatin1String("S");
    ImprimirOp = ed_op->Letra() == QLatin1String("S");
    ImprimirDam = ed_dam->Letra() == QLatin1String("S");
    ImprimirTipoRecibo = ed_tipo_recibo->Letra();
    DamFolhaSeparada = ck_vias_dam->isChecked();
    accept();
}

// Picks the next widget from the one that had the focus. A disabled widget cannot take focus, so
// ed_nota leads straight to ed_dam when the payment order is not offered. An unknown sender leaves
// the focus where it is.
void TFImprimirNotaFiscal::AvancarFoco(QObject *ADe)
{
    const auto de = [&](const TComboLetras *c) { return De(ADe, c); };
    QWidget *proximo = nullptr;
    if (de(ed_nota))
        proximo = ed_op->isEnabled() ? static_cast<QWidget *>(ed_op) : ed_dam;
    else if (de(ed_op))
        proximo = ed_dam;
    else if (de(ed_dam))
        proximo = ck_vias_dam;
    else if (ADe == ck_vias_dam)
        proximo = RzBitBtn1;
    else if (de(ed_tipo_recibo))
        proximo = RzBitBtn1;
    // The Tab reason makes a line edit select its text, just as if the user had pressed Tab.
    if (proximo)
        proximo->setFocus(Qt::TabFocusReason);
}
