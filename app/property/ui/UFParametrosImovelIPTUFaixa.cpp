/*
 * Shows the IPTU bands of one year in a grid and edits them one at a time in modal dialogs. The
 * four dialog classes supply labels, formats and messages to TFDialogoFaixaIPTU, which owns the
 * editors, the key handling and the checks. TGradeFaixasIPTU gets the year and item from
 * callbacks, loads rows through FLogica and rebuilds a TFaixaIPTU from the current row by column
 * position. An edit goes through Preencher, the dialog, Faixa and FLogica.Salvar, then Carregar
 * reads the grid again. The column order built in the grid's constructor must therefore match the
 * positions read in FaixaAtual and Localizar.
 */
#include "UFParametrosImovelIPTUFaixa.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingView.h"
#include "Tarvik.Utils.Format.h"
#include "uCxGridManager.h"
#include "UDialogUtils.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QTableView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Tarvik;

// Builds the form from editor descriptions, so a kind differs only in the data it passes. When
// AValor is absent, FValor stays null, and Preencher, Faixa, Confirmar and keyPressEvent all take
// that as "bounds only".
TFDialogoFaixaIPTU::TFDialogoFaixaIPTU(TTipoFaixaIPTU ATipo, const QString &ACaption, const TEditorFaixa &AMinimo,
                                       const TEditorFaixa &AMaximo, const std::optional<TEditorFaixa> &AValor,
                                       const QString &AMensagemOrdem, QWidget *AParent)
    : QDialog(AParent), FTipo(ATipo), FMensagemOrdem(AMensagemOrdem)
{
    setWindowTitle(ACaption);
    setModal(true);
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    raiz->addLayout(form);
    const auto editor = [this, form](const TEditorFaixa &AEditor) {
        auto *e = new TCurrencyEdit(this);
        e->setObjectName(QLatin1String(AEditor.Nome));
        e->SetDisplayFormat(AEditor.Formato);
        e->setMinimumWidth(160);
        // Starts with empty text so that Confirmar can tell an untouched editor from a typed zero,
        // which counts as filled.
        e->clear();
        form->addRow(AEditor.Rotulo, e);
        return e;
    };
    FMinimo = editor(AMinimo);
    FVazioMinimo = AMinimo.MensagemVazio;
    FMaximo = editor(AMaximo);
    FVazioMaximo = AMaximo.MensagemVazio;
    if (AValor) {
        FValor = editor(*AValor);
        FVazioValor = AValor->MensagemVazio;
    }
    auto *botoes = new QHBoxLayout;
    bt_salvar = new QPushButton(QStringLiteral("Salvar"), this);
    bt_salvar->setObjectName(QStringLiteral("bt_salvar"));
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    // With auto-default off, a focused button does not handle Enter itself; the key reaches
    // keyPressEvent, which does the click. It also keeps QDialog from choosing either button as
    // its default.
    bt_salvar->setAutoDefault(false);
    bt_cancelar->setAutoDefault(false);
    botoes->addStretch(1);
    botoes->addWidget(bt_salvar);
    botoes->addWidget(bt_cancelar);
    raiz->addLayout(botoes);
    connect(bt_salvar, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            // The dialog closes as accepted only when every check passes; after a refusal it stays
            // open with the typed values intact.
            if (Confirmar())
                accept();
        });
    });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Id and item are copied before the early return, because a new band also has to carry its item
// through to Faixa(). A negative Id marks a new band.
void TFDialogoFaixaIPTU::Preencher(const TFaixaIPTU &AFaixa)
{
    id = AFaixa.Id;
    id_item = AFaixa.IdItem;
    if (AFaixa.Id < 0)
        return;
    FMinimo->SetValue(AFaixa.Minimo);
    FMaximo->SetValue(AFaixa.Maximo);
    if (!FValor)
        return;
    if (FTipo == TTipoFaixaIPTU::Parcela) {
        // The count travels as a double, so the cast drops the decimals: 3.0 is shown as "3".
        FValor->setText(QString::number(static_cast<int>(AFaixa.Valor)));
    } else {
        // A stored glebe factor may have 4 decimals: an edit must not round it away.
        const bool quatroCasas = std::llround(AFaixa.Valor * 10000) % 100 != 0;
        // Worked through: 1.2345 becomes 12345, and the remainder 45 selects four decimals; 1.25
        // becomes 12500, remainder 0, and two are enough. Rates take this branch too.
        FValor->setText(FormatFloat(quatroCasas ? QStringLiteral("###,###,##0.0000") : QStringLiteral("###,###,##0.00"),
                                    AFaixa.Valor));
    }
}

// Reads the editors as they stand, without checking them, so call it once Confirmar has accepted.
// A dialog without a value editor answers 0.0 for Valor.
TFaixaIPTU TFDialogoFaixaIPTU::Faixa() const
{
    TFaixaIPTU faixa;
    faixa.Id = id;
    faixa.IdItem = id_item;
    faixa.Minimo = FMinimo->Value();
    faixa.Maximo = FMaximo->Value();
    faixa.Valor = FValor ? FValor->Value() : 0.0;
    return faixa;
}

// The order matters: the bounds are compared only once both are known to be filled, and
// ValidarValor sees only a value that was entered. Each refusal returns at once, so the user gets
// one message at a time.
bool TFDialogoFaixaIPTU::Confirmar()
{
    const auto recusar = [](const QString &AMensagem, QWidget *AEditor) {
        Tarvik::UserInteraction().ShowMessage(mtWarning, AMensagem);
        AEditor->setFocus();
        return false;
    };
    const auto vazio = [](TCurrencyEdit *AEditor) { return AEditor->text().trimmed().isEmpty(); };
    if (vazio(FMinimo))
        return recusar(FVazioMinimo, FMinimo);
    if (vazio(FMaximo))
        return recusar(FVazioMaximo, FMaximo);
    // Equal bounds are refused as well: 100 to 100 fails, 100 to 100.01 passes. Focus goes to the
    // minimum even if the maximum is the one that was mistyped.
    if (FMaximo->Value() <= FMinimo->Value())
        return recusar(FMensagemOrdem, FMinimo);
    if (FValor) {
        if (vazio(FValor))
            return recusar(FVazioValor, FValor);
        // An empty string means the value is accepted; other text is shown to the user as it is,
        // so an override must return a complete message.
        const QString falha = ValidarValor(FValor->Value());
        if (!falha.isEmpty())
            return recusar(falha, FValor);
    }
    return true;
}

void TFDialogoFaixaIPTU::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FMinimo->setFocus();
}

// Makes Enter walk through the form instead of confirming it: minimum, maximum, value if there is
// one, then "Salvar", where a further Enter clicks. Keys other than Enter and Escape keep the
// QDialog behaviour.
void TFDialogoFaixaIPTU::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        QWidget *foco = focusWidget();
        QWidget *ultimo = FValor ? FValor : FMaximo;
        // The last editor is tested first, so in a dialog without a value Enter on the maximum
        // goes straight to the save button.
        if (foco == ultimo)
            bt_salvar->setFocus();
        else if (foco == FMinimo)
            FMaximo->setFocus();
        else if (foco == FMaximo && FValor)
            FValor->setFocus();
        else if (auto *botao = qobject_cast<QPushButton *>(foco))
            botao->click();
        else
            focusNextChild();
        return;
    }
    if (AEvent->key() == Qt::Key_Escape) {
        // Goes through the button so that Escape and a click on "Cancelar" share one path to
        // reject().
        bt_cancelar->click();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

// The ed_ members of this and the other dialog classes are extra names for the base's editors, not
// further widgets. They can be assigned only in the constructor body, after the base has created
// the editors.
TFParametrosImovelIPTUAliquota::TFParametrosImovelIPTUAliquota(QWidget *AParent)
    : TFDialogoFaixaIPTU(TTipoFaixaIPTU::Aliquota, QStringLiteral("Alíquota de IPTU"),
                         {"ed_vvi_minimo", QStringLiteral("VVI Mínimo:"), QStringLiteral(",0.00"),
                          QStringLiteral("Informe o valor venal mínimo!")},
                         {"ed_vvi_maximo", QStringLiteral("VVI Máximo:"), QStringLiteral(",0.00"),
                          QStringLiteral("Informe o valor venal máximo!")},
                         TEditorFaixa{"ed_aliquota", QStringLiteral("Alíquota..:"), QStringLiteral(",0.00 %"),
                                      QStringLiteral("Informe a alíquota!")},
                         QStringLiteral("O valor venal mínimo deve ser menor que o máximo!"), AParent)
{
    setObjectName(QStringLiteral("FParametrosImovelIPTUAliquota"));
    ed_vvi_minimo = EditorMinimo();
    ed_vvi_maximo = EditorMaximo();
    ed_aliquota = EditorValor();
}

TFParametrosImovelIPTUParcela::TFParametrosImovelIPTUParcela(QWidget *AParent)
    : TFDialogoFaixaIPTU(TTipoFaixaIPTU::Parcela, QStringLiteral("Regra de Parcelamento"),
                         {"ed_iptu_minimo", QStringLiteral("IPTU Mínimo..:"), QStringLiteral(",0.00"),
                          QStringLiteral("Informe o IPTU mínimo!")},
                         {"ed_iptu_maximo", QStringLiteral("IPTU Máximo..:"), QStringLiteral(",0.00"),
                          QStringLiteral("Informe o IPTU máximo!")},
                         TEditorFaixa{"ed_qtd_parcelas", QStringLiteral("Qtd. Parcelas:"), QStringLiteral(",0"),
                                      QStringLiteral("Informe a quantidade de parcelas!")},
                         QStringLiteral("O IPTU mínimo deve ser menor que o máximo!"), AParent)
{
    setObjectName(QStringLiteral("FParametrosImovelIPTUParcela"));
    ed_iptu_minimo = EditorMinimo();
    ed_iptu_maximo = EditorMaximo();
    ed_qtd_parcelas = EditorValor();
}

// Three instalments pass and four are refused. Only the upper limit is checked here.
QString TFParametrosImovelIPTUParcela::ValidarValor(double AValor) const
{
    return AValor > 3 ? QStringLiteral("A quantidade máximo de parcelas é 3.") : QString();
}

// Passing std::nullopt leaves out the value editor, so only the two bounds are asked for and
// checked.
TFParametrosImovelIPTUPrevio::TFParametrosImovelIPTUPrevio(QWidget *AParent)
    : TFDialogoFaixaIPTU(TTipoFaixaIPTU::Previo, QStringLiteral("Faixas IPTU Relatório Prévio"),
                         {"ed_iptu_minimo", QStringLiteral("IPTU Mínimo..:"), QStringLiteral(",0.00"),
                          QStringLiteral("Informe o IPTU mínimo!")},
                         {"ed_iptu_maximo", QStringLiteral("IPTU Máximo..:"), QStringLiteral(",0.00"),
                          QStringLiteral("Informe o IPTU máximo!")},
                         std::nullopt, QStringLiteral("O IPTU mínimo deve ser menor que o máximo!"), AParent)
{
    setObjectName(QStringLiteral("FParametrosImovelIPTUPrevio"));
    ed_iptu_minimo = EditorMinimo();
    ed_iptu_maximo = EditorMaximo();
}

TFParametrosImovelIPTUFatorGleba::TFParametrosImovelIPTUFatorGleba(QWidget *AParent)
    : TFDialogoFaixaIPTU(TTipoFaixaIPTU::FatorGleba, QStringLiteral("Alíquota de IPTU"),
                         {"ed_area_minima", QStringLiteral("Área Terreno Mínima:"), QStringLiteral(",0.00"),
                          QStringLiteral("Informe a área mínima do terreno!")},
                         {"ed_area_maxima", QStringLiteral("Área Terreno Máxima:"), QStringLiteral(",0.00"),
                          QStringLiteral("Informe a área máxima do terreno!")},
                         TEditorFaixa{"ed_valor_fator", QStringLiteral("Valor do Fator.....:"), QStringLiteral(",0.00"),
                                      QStringLiteral("Informe o valor do fator!")},
                         QStringLiteral("O valor da área mínima deve ser menor que a área máxima!"), AParent)
{
    setObjectName(QStringLiteral("FParametrosImovelIPTUFatorGleba"));
    ed_area_minima = EditorMinimo();
    ed_area_maxima = EditorMaximo();
    ed_valor_fator = EditorValor();
}

// The caller owns the dialog through the unique_ptr, even though it also has a Qt parent. If the
// caller destroys it first, Qt takes it off the parent's child list, so it is not deleted twice. A
// new kind needs its own case here, or the result is null.
std::unique_ptr<TFDialogoFaixaIPTU> NovoDialogoFaixaIPTU(TTipoFaixaIPTU ATipo, QWidget *AParent)
{
    switch (ATipo) {
    case TTipoFaixaIPTU::Aliquota: return std::make_unique<TFParametrosImovelIPTUAliquota>(AParent);
    case TTipoFaixaIPTU::Parcela: return std::make_unique<TFParametrosImovelIPTUParcela>(AParent);
    case TTipoFaixaIPTU::Previo: return std::make_unique<TFParametrosImovelIPTUPrevio>(AParent);
    case TTipoFaixaIPTU::FatorGleba: return std::make_unique<TFParametrosImovelIPTUFatorGleba>(AParent);
    }
    return nullptr;
}

// AExercicio must be callable because it is invoked unchecked, while AItem may be an empty
// function, in which case -1 is used as the item. The constructor loads nothing; rows appear with
// the first Carregar().
TGradeFaixasIPTU::TGradeFaixasIPTU(TTipoFaixaIPTU ATipo, const QString &AGrupo, const TNomes &ANomes,
                                   std::function<QDate()> AExercicio, std::function<int32_t()> AItem,
                                   QWidget *AParent)
    : QWidget(AParent), FTipo(ATipo), FExercicio(std::move(AExercicio)), FItem(std::move(AItem))
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *grupo = new QGroupBox(AGrupo, this);
    raiz->addWidget(grupo);
    auto *caixa = new QVBoxLayout(grupo);

    FGrade = new TGridView(grupo);
    FGrade->setObjectName(ANomes.Grade);
    TListingView *view = FGrade->Listing();
    view->setObjectName(ANomes.Grade);
    view->SetFormName(QStringLiteral("FParametrosImovelIPTU"));
    const int banda = view->AddBand(QString());
    const auto coluna = [&](const QString &ACampo, const QString &ATitulo, int ALargura, const QString &AFormato,
                            TFieldKind AKind = TFieldKind::fkNumeric) {
        return view->AddColumn({ANomes.Grade + ACampo, ACampo, ATitulo, banda, ALargura, AFormato, AKind});
    };
    // The hidden ID takes position 0, ahead of the visible columns. FaixaAtual reads it from there
    // to know which band to change or delete.
    view->SetColumnVisible(coluna(QStringLiteral("ID"), QStringLiteral("ID"), 60, {}, TFieldKind::fkInteger), false);
    const QString minimo = TFaixasExercicioIPTU::ColunaMinimo(ATipo);
    const QString maximo = TFaixasExercicioIPTU::ColunaMaximo(ATipo);
    // Every kind adds the minimum at position 1 and the maximum at 2; kinds with a value put it at
    // 3. Inserting a column before these would make FaixaAtual and Localizar read the wrong cells.
    switch (ATipo) {
    case TTipoFaixaIPTU::Aliquota:
        coluna(minimo, QStringLiteral("VVI MÍNIMO"), 150, QStringLiteral(",0.00"));
        coluna(maximo, QStringLiteral("VVI MÁXIMO"), 150, QStringLiteral(",0.00"));
        coluna(QStringLiteral("ALIQUOTA"), QStringLiteral("ALÍQUOTA"), 100, QStringLiteral(",0.00 %"));
        // ID_ITEM comes last, at position 4, and only for rates. It is hidden but needed, since an
        // edited rate must be saved under the item it belongs to.
        view->SetColumnVisible(coluna(QStringLiteral("ID_ITEM"), QStringLiteral("ID_ITEM"), 60, {}, TFieldKind::fkInteger),
                               false);
        break;
    case TTipoFaixaIPTU::Parcela:
        coluna(minimo, QStringLiteral("IPTU MÍNIMO"), 150, QStringLiteral(",0.00"));
        coluna(maximo, QStringLiteral("IPTU MÁXIMO"), 150, QStringLiteral(",0.00"));
        coluna(QStringLiteral("QTD_PARCELAS"), QStringLiteral("QTD. PARCELAS"), 140, {}, TFieldKind::fkInteger);
        break;
    case TTipoFaixaIPTU::Previo:
        coluna(minimo, QStringLiteral("IPTU MÍNIMO"), 150, QStringLiteral(",0.00"));
        coluna(maximo, QStringLiteral("IPTU MÁXIMO"), 150, QStringLiteral(",0.00"));
        break;
    case TTipoFaixaIPTU::FatorGleba:
        coluna(minimo, QStringLiteral("ÁREA MÍNIMA TERRENO"), 190, QStringLiteral(",0.00"));
        coluna(maximo, QStringLiteral("ÁREA MÁXIMA TERRENO"), 190, QStringLiteral(",0.00"));
        // Shows four decimals because a factor can carry that many; with two, 1.2345 and 1.2300
        // would be hard to tell apart.
        coluna(QStringLiteral("VALOR_FATOR"), QStringLiteral("VALOR"), 100, QStringLiteral(",0.0000"));
        break;
    }
    FGrade->Table()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TcxGridManager::GetInstance().RegisterView(view);
    caixa->addWidget(FGrade, 1);

    auto *botoes = new QHBoxLayout;
    const auto botao = [this, botoes](const QString &ANome, const QString &ATexto) {
        auto *b = new QPushButton(ATexto, this);
        b->setObjectName(ANome);
        botoes->addWidget(b);
        return b;
    };
    bt_novo = botao(ANomes.Novo, ANomes.TextoNovo);
    bt_editar = botao(ANomes.Editar, QStringLiteral("Editar"));
    bt_excluir = botao(ANomes.Excluir, QStringLiteral("Excluir"));
    botoes->addStretch(1);
    caixa->addLayout(botoes);

    connect(bt_novo, &QPushButton::clicked, this, [this] { RunGuarded([this] { Novo(); }); });
    connect(bt_editar, &QPushButton::clicked, this, [this] { RunGuarded([this] { Editar(); }); });
    connect(bt_excluir, &QPushButton::clicked, this, [this] { RunGuarded([this] { Excluir(); }); });
    // Choosing a row clicks the button instead of calling Editar() directly: click() does nothing
    // on a disabled button, so the enabled state set in Carregar() applies here too.
    connect(FGrade, &TGridView::chosen, this, [this] { bt_editar->click(); });
}

// The view has to leave the manager's register while it still exists. FGrade is a descendant
// widget, deleted only afterwards by the QWidget destructor, so it is still valid at this point.
TGradeFaixasIPTU::~TGradeFaixasIPTU() { TcxGridManager::GetInstance().UnRegisterView(FGrade->Listing()); }

// Call this whenever the year or item behind the callbacks changes, as the grid does not watch
// them. The signal goes out last, when rows, current row and buttons already agree.
void TGradeFaixasIPTU::Carregar()
{
    const QDate exercicio = FExercicio();
    FGrade->ShowRows(FLogica.Linhas(FTipo, exercicio, FItem ? FItem() : -1));
    // Gives a filled grid a current row, so that Editar and Excluir have a band to work on right
    // away.
    if (Linhas() > 0 && FGrade->CurrentRow() < 0)
        FGrade->SetCurrentRow(0);
    // Bands belong to a year: without one there is nothing to add, edit or remove.
    bt_novo->setEnabled(exercicio.isValid());
    bt_editar->setEnabled(exercicio.isValid() && Linhas() > 0);
    bt_excluir->setEnabled(exercicio.isValid() && Linhas() > 0);
    emit carregado();
}

int TGradeFaixasIPTU::Linhas() const { return FGrade->Listing()->RowCount(); }

// Takes the band from the displayed cells without asking FLogica, using the positions fixed in the
// constructor. The range check covers an empty grid and a current row beyond the end.
std::optional<TFaixaIPTU> TGradeFaixasIPTU::FaixaAtual() const
{
    const int linha = FGrade->CurrentRow();
    if (linha < 0 || linha >= Linhas())
        return std::nullopt;
    TListingView *view = FGrade->Listing();
    TFaixaIPTU faixa;
    faixa.Id = view->RowValue(linha, 0).toInt();
    faixa.Minimo = view->RowValue(linha, 1).toDouble();
    faixa.Maximo = view->RowValue(linha, 2).toDouble();
    // The preview grid has no position 3, so Valor keeps the struct's default there.
    if (FTipo != TTipoFaixaIPTU::Previo)
        faixa.Valor = view->RowValue(linha, 3).toDouble();
    faixa.IdItem = FTipo == TTipoFaixaIPTU::Aliquota ? view->RowValue(linha, 4).toInt() : -1;
    return faixa;
}

// Finds the row by its bounds because a newly added band's id is not known after saving. If no row
// matches, the current row stays where it is.
void TGradeFaixasIPTU::Localizar(double AMinimo, double AMaximo)
{
    TListingView *view = FGrade->Listing();
    // Compares in whole cents, as doubles that went through storage or text may differ in their
    // last bits: 0.1 + 0.2 and 0.3 both become 30.
    const auto igual = [](double a, double b) { return std::llround(a * 100) == std::llround(b * 100); };
    for (int linha = 0; linha < Linhas(); ++linha) {
        if (igual(view->RowValue(linha, 1).toDouble(), AMinimo) && igual(view->RowValue(linha, 2).toDouble(), AMaximo)) {
            FGrade->SetCurrentRow(linha);
            return;
        }
    }
}

void TGradeFaixasIPTU::Novo()
{
    // Repeats the condition that enables bt_novo, since this method is public and can be called
    // without the button.
    if (!FExercicio().isValid())
        return;
    TFaixaIPTU faixa;
    faixa.IdItem = FItem ? FItem() : -1;
    editar(faixa);
}

void TGradeFaixasIPTU::Editar()
{
    if (const auto faixa = FaixaAtual())
        editar(*faixa);
}

// Shared path for new and existing bands; the Id inside AFaixa tells them apart. Cancelling or a
// conflict returns before the reload, leaving the grid untouched.
void TGradeFaixasIPTU::editar(const TFaixaIPTU &AFaixa)
{
    auto dialogo = NovoDialogoFaixaIPTU(FTipo, window());
    dialogo->Preencher(AFaixa);
    // With FExecucao set, the dialog is not shown and the callback's answer decides. Confirmar()
    // then runs only if the callback triggers it.
    const bool confirmado = FExecucao ? FExecucao(*dialogo) : dialogo->exec() == QDialog::Accepted;
    if (!confirmado)
        return;
    // The values are copied out first, because reset() destroys the editors they come from. The
    // dialog is gone before any conflict message appears.
    const TFaixaIPTU faixa = dialogo->Faixa();
    dialogo.reset();
    // A filled result is the text of a conflict and is shown as a warning; an empty one means the
    // band was accepted.
    if (const auto conflito = FLogica.Salvar(FTipo, FExercicio(), faixa)) {
        Tarvik::UserInteraction().ShowMessage(mtWarning, *conflito);
        return;
    }
    // Reload comes first, because Localizar searches the rows on display and a new or changed band
    // is among them only after Carregar().
    Carregar();
    FGrade->Table()->setFocus();
    Localizar(faixa.Minimo, faixa.Maximo);
}

void TGradeFaixasIPTU::Excluir()
{
    // The band is a copy taken before the question, so its id does not depend on what happens to
    // the grid afterwards.
    const auto faixa = FaixaAtual();
    if (!faixa)
        return;
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"), TFaixasExercicioIPTU::PerguntaExclusao(FTipo),
        Tarvik::bYes))
        return;
    FLogica.Excluir(FTipo, faixa->Id);
    Carregar();
    // Only preview bands get the focus back on the table and a success message; the other kinds
    // just show the reloaded grid.
    if (FTipo == TTipoFaixaIPTU::Previo) {
        FGrade->Table()->setFocus();
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Faixa excluída com sucesso!"));
    }
}
