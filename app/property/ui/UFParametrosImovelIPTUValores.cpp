/*
 * Shows the values of one year, either by subtype or by location factor, and edits the current
 * row's value in a single editor below the grid. FTipo chooses the columns, the row key and the
 * FLogica calls; the rest is shared. Moving through the rows copies the value into ed_valor, and
 * Salvar or Excluir writes it under the row's key, reloads the grid and returns to that key. An
 * absent value is std::nullopt when written and an empty editor on screen. chaveAtual and
 * localizar read cells by position and so depend on the constructor's column order.
 */
#include "UFParametrosImovelIPTUValores.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingView.h"
#include "Tarvik.Utils.Format.h"
#include "UDialogUtils.h"
#include "uCxGridManager.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Tarvik;

// AExercicio is called unchecked and must be set. The grid stays empty until the first Carregar().
TGradeValoresIPTU::TGradeValoresIPTU(TTipo ATipo, std::function<QDate()> AExercicio, QWidget *AParent)
    : QWidget(AParent), FTipo(ATipo), FExercicio(std::move(AExercicio))
{
    const bool subtipo = ATipo == TTipo::Subtipo;
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *grupo = new QGroupBox(subtipo ? QStringLiteral("Subtipos") : QStringLiteral("Valores"), this);
    raiz->addWidget(grupo);
    auto *caixa = new QVBoxLayout(grupo);

    const QString nome = subtipo ? QStringLiteral("viewSubtipos") : QStringLiteral("viewFatorLocalizacao");
    FGrade = new TGridView(grupo);
    FGrade->setObjectName(nome);
    TListingView *view = FGrade->Listing();
    view->setObjectName(nome);
    view->SetFormName(QStringLiteral("FParametrosImovelIPTU"));
    const int banda = view->AddBand(QString());
    const auto coluna = [&](const QString &ACampo, const QString &ATitulo, int ALargura,
                            TFieldKind AKind = TFieldKind::fkText, const QString &AFormato = {}) {
        return view->AddColumn({nome + ACampo, ACampo, ATitulo, banda, ALargura, AFormato, AKind});
    };
    if (subtipo) {
        // FATOR is hidden but forms the row key together with COD_COMBINACAO at position 2. VALOR
        // is at position 4 in this layout, VALOR_FATOR at 2 in the other.
        view->SetColumnVisible(coluna(QStringLiteral("FATOR"), QStringLiteral("FATOR"), 80), false);
        coluna(QStringLiteral("SUBTIPO"), QStringLiteral("SUBTIPO"), 200);
        coluna(QStringLiteral("COD_COMBINACAO"), QStringLiteral("COD. ITEM"), 90, TFieldKind::fkInteger);
        coluna(QStringLiteral("COMBINACAO"), QStringLiteral("DESCRIÇÃO"), 380);
        coluna(QStringLiteral("VALOR"), QStringLiteral("VALOR"), 100, TFieldKind::fkNumeric, QStringLiteral(",0.0000"));
    } else {
        coluna(QStringLiteral("ID_FATOR_LOCALIZACAO"), QStringLiteral("CÓDIGO"), 80, TFieldKind::fkInteger);
        coluna(QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), 380);
        coluna(QStringLiteral("VALOR_FATOR"), QStringLiteral("VALOR"), 100, TFieldKind::fkNumeric,
               QStringLiteral(",0.0000"));
    }
    FGrade->Table()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TcxGridManager::GetInstance().RegisterView(view);
    caixa->addWidget(FGrade, 1);

    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Valor....:"), grupo));
    ed_valor = new TCurrencyEdit(grupo);
    ed_valor->setObjectName(subtipo ? QStringLiteral("ed_valor_subtipo") : QStringLiteral("ed_valor_fator_localizacao"));
    ed_valor->SetDisplayFormat(QStringLiteral(",0.0000"));
    ed_valor->setMaximumWidth(140);
    ed_valor->clear();
    linha->addWidget(ed_valor);
    bt_salvar = new QPushButton(QStringLiteral("Salvar [ENTER]"), grupo);
    bt_salvar->setObjectName(subtipo ? QStringLiteral("bt_subtipo_salvar") : QStringLiteral("bt_salvar_valor_fator_localizacao"));
    bt_excluir = new QPushButton(QStringLiteral("Excluir [DEL]"), grupo);
    bt_excluir->setObjectName(subtipo ? QStringLiteral("bt_subtipo_excluir")
                                      : QStringLiteral("bt_excluir_valor_fator_localizacao"));
    linha->addWidget(bt_salvar);
    linha->addWidget(bt_excluir);
    linha->addStretch(1);
    caixa->addLayout(linha);

    connect(bt_salvar, &QPushButton::clicked, this, [this] { RunGuarded([this] { Salvar(); }); });
    connect(bt_excluir, &QPushButton::clicked, this, [this] { RunGuarded([this] { Excluir(); }); });
    connect(FGrade, &TGridView::currentRowChanged, this, [this] { MostrarValorAtual(); });
    connect(FGrade, &TGridView::chosen, this, [this] {
        // Refills the editor before focusing it, so editing starts from the stored value and not
        // from text left over from an earlier attempt.
        if (Linhas() > 0) {
            MostrarValorAtual();
            ed_valor->setFocus();
        }
    });
    // Both widgets handle keys themselves, so the filter has to see Delete, Enter and Escape
    // before they do.
    FGrade->Table()->installEventFilter(this);
    ed_valor->installEventFilter(this);
}

// Runs while FGrade still exists; as a descendant widget it is deleted later, by the QWidget
// destructor.
TGradeValoresIPTU::~TGradeValoresIPTU() { TcxGridManager::GetInstance().UnRegisterView(FGrade->Listing()); }

// Returning true consumes the key, so the table or editor does not act on it as well. Other events
// go on unchanged.
bool TGradeValoresIPTU::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(AEvent);
        if (AWatched == FGrade->Table() && tecla->key() == Qt::Key_Delete) {
            // click() has no effect on a disabled button, so Delete does nothing without a year or
            // rows.
            bt_excluir->click();
            return true;
        }
        if (AWatched == ed_valor && (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)) {
            // Enter in the editor only moves the focus to the button; nothing is stored yet.
            bt_salvar->setFocus();
            return true;
        }
        // Escape returns to the table only for location factors. With subtypes the key passes
        // through to whatever handles it next.
        if (AWatched == ed_valor && tecla->key() == Qt::Key_Escape && FTipo == TTipo::FatorLocalizacao) {
            FGrade->Table()->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// Without a valid year the logic is not queried and the grid is emptied by showing zero rows.
void TGradeValoresIPTU::Carregar()
{
    const QDate exercicio = FExercicio();
    QVector<QVariantList> linhas;
    if (exercicio.isValid())
        linhas = FTipo == TTipo::Subtipo ? FLogica.LinhasSubtipos(exercicio) : FLogica.LinhasFatorLocalizacao(exercicio);
    FGrade->ShowRows(linhas);
    if (Linhas() > 0 && FGrade->CurrentRow() < 0)
        FGrade->SetCurrentRow(0);
    // Called directly so that the editor matches the new rows even if the current row number did
    // not change.
    MostrarValorAtual();
    // Values belong to a year and a row.
    for (QWidget *w : std::initializer_list<QWidget *>{ed_valor, bt_salvar, bt_excluir})
        w->setEnabled(exercicio.isValid() && Linhas() > 0);
}

int TGradeValoresIPTU::Linhas() const { return FGrade->Listing()->RowCount(); }

// Identifies the row by stored codes, which still hold after a reload when row numbers may not. An
// empty list means there is no current row.
QVariantList TGradeValoresIPTU::chaveAtual() const
{
    const int linha = FGrade->CurrentRow();
    if (linha < 0 || linha >= Linhas())
        return {};
    TListingView *view = FGrade->Listing();
    if (FTipo == TTipo::Subtipo)
        return {view->RowValue(linha, 0), view->RowValue(linha, 2)};
    return {view->RowValue(linha, 0)};
}

void TGradeValoresIPTU::MostrarValorAtual()
{
    const int linha = FGrade->CurrentRow();
    const QVariant valor = linha >= 0 && linha < Linhas() ? FGrade->Listing()->RowValue(linha, colunaValor()) : QVariant();
    // No value gives an empty editor, whereas a stored zero is shown as a number. Salvar relies on
    // the same distinction.
    if (valor.isNull() || !valor.isValid())
        ed_valor->clear();
    else
        ed_valor->setText(FormatFloat(QStringLiteral("###,###,##0.0000"), valor.toDouble()));
}

void TGradeValoresIPTU::localizar(const QVariantList &AChave)
{
    TListingView *view = FGrade->Listing();
    for (int linha = 0; linha < Linhas(); ++linha) {
        // A subtype row needs both parts to match: code 1 under one FATOR is a different row from
        // code 1 under another.
        const bool igual = FTipo == TTipo::Subtipo ? view->RowValue(linha, 0).toString() == AChave.value(0).toString() &&
                                                         view->RowValue(linha, 2).toInt() == AChave.value(1).toInt()
                                                   : view->RowValue(linha, 0).toInt() == AChave.value(0).toInt();
        if (igual) {
            FGrade->SetCurrentRow(linha);
            break;
        }
    }
    MostrarValorAtual();
    FGrade->Table()->setFocus();
}

void TGradeValoresIPTU::Salvar()
{
    const QDate exercicio = FExercicio();
    if (!exercicio.isValid()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Escolha um exercício!"));
        return;
    }
    // Key and value are both taken before Carregar(), which replaces the rows and overwrites the
    // editor.
    const QVariantList chave = chaveAtual();
    if (chave.isEmpty())
        return;
    // Empty text becomes std::nullopt, which leads to the same logic call as Excluir but without
    // its question. A typed 0 is passed on as a real value.
    const std::optional<double> valor =
        ed_valor->text().trimmed().isEmpty() ? std::nullopt : std::optional<double>(ed_valor->Value());
    if (FTipo == TTipo::Subtipo)
        FLogica.SalvarSubtipo(exercicio, chave[0].toString(), chave[1].toInt(), valor);
    else
        FLogica.SalvarFatorLocalizacao(exercicio, chave[0].toInt(), valor);
    Carregar();
    localizar(chave);
}

void TGradeValoresIPTU::Excluir()
{
    const QDate exercicio = FExercicio();
    const QVariantList chave = chaveAtual();
    if (!exercicio.isValid() || chave.isEmpty())
        return;
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Atenção!!"), QStringLiteral("Deseja realmente excluir o valor selecionado?"),
        Tarvik::bYes))
        return;
    // Deleting means saving "no value" under the key. The row is then looked up again by that key,
    // as after a save.
    if (FTipo == TTipo::Subtipo)
        FLogica.SalvarSubtipo(exercicio, chave[0].toString(), chave[1].toInt(), std::nullopt);
    else
        FLogica.SalvarFatorLocalizacao(exercicio, chave[0].toInt(), std::nullopt);
    ed_valor->clear();
    Carregar();
    localizar(chave);
}
