/*
 * Drives a dialog that filters a listing by one chosen field, through real key events, on
 * taxpayers held in memory and once on a database table. Each form registers its listing with the
 * shared grid manager. The tests add the dialog's items and most run it modally, while a queued
 * callback picks a row, types a value and presses Enter or Escape. The outcome is read back from
 * the listing's filter conditions, the WHERE text the manager builds and the number of reloads.
 * Listings are unregistered at the end because the manager outlives the forms.
 */
#include "GridTestSupport.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.GridView.h"
#include "UFFiltroSimples.h"
#include "uCxGridManager.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// A listing of taxpayers in memory, registered with a reload operation that counts reloads.
class TContribuintes : public QMainWindow {
public:
    // The reload operation only counts, so a test can tell how often a filter change asked for
    // fresh rows although no data is read. The grid is a child of the window, which deletes it.
    TContribuintes()
    {
        setObjectName(QStringLiteral("FListaContribuintes"));
        Grid = new TGridView(this);
        Grid->Listing()->setObjectName(QStringLiteral("view"));
        setCentralWidget(Grid);
        // The fourth value is the band of the column; -1 is used here because this listing adds no
        // band.
        Grid->AddColumn({QStringLiteral("viewCODIGO"), QStringLiteral("CODIGO"), QStringLiteral("CÓDIGO"), -1, 60, {}, TFieldKind::fkInteger});
        Grid->AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 200});
        Grid->AddColumn({QStringLiteral("viewAPELIDO"), QStringLiteral("APELIDO"), QStringLiteral("APELIDO"), -1, 120});
        Grid->AddColumn({QStringLiteral("viewTIPO"), QStringLiteral("TIPO_PESSOA"), QStringLiteral("TIPO"), -1, 40});
        TcxGridManager::GetInstance().RegisterView(Grid->Listing(), [this] { ++Reloads; });
    }
    // The body runs before the base class deletes the child widgets, so Grid and its listing are
    // still valid here. Left registered, the listing would leave the manager with a callback that
    // captured a dead form.
    ~TContribuintes() override { TcxGridManager::GetInstance().UnRegisterView(Grid->Listing()); }
    TGridView *Grid;
    int Reloads = 0;
};

// The tests pick items by the order they are added in: 0 Código, 1 Nome, 2 Apelido, 3 Tipo de
// Pessoa. A new item anywhere but at the end shifts the rows passed to choose(). The preselected
// field may be given in part, as APEL for APELIDO.
std::unique_ptr<TFFiltroSimples> dialogFor(TContribuintes &form, const QString &preselected = QString())
{
    auto dialog = std::make_unique<TFFiltroSimples>(form.Grid->Listing(), preselected);
    dialog->AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("CODIGO"));
    dialog->AdicionarItemLike(QStringLiteral("Nome"), QStringLiteral("NOME"));
    dialog->AdicionarItem(QStringLiteral("Apelido"), QStringLiteral("APELIDO"));
    // The two lists run in parallel: index 1 pairs the code J with its description J - Pessoa
    // Jurídica.
    dialog->AdicionarItemCombobox(QStringLiteral("Tipo de Pessoa"), QStringLiteral("TIPO_PESSOA"),
                                  {QStringLiteral("F"), QStringLiteral("J")},
                                  {QStringLiteral("F - Pessoa Física"), QStringLiteral("J - Pessoa Jurídica")});
    return dialog;
}

// Runs the dialog modally; `typing` acts once the dialog shows. Answers the dialog's result.
int run(TFFiltroSimples &dialog, const std::function<void()> &typing)
{
    // exec() blocks in its own event loop, so the typing has to be queued before it; the
    // zero-delay timer fires once that loop runs. The callback has to end by closing the dialog,
    // or exec() does not return. With the dialog as context, the call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, &dialog, typing);
    return dialog.exec();
}

// Makes the row current and presses Enter on the table, which takes the dialog from the list of
// fields to the value panel. Editor() belongs to the chosen item, so it is read after this call.
void choose(TFFiltroSimples &dialog, int row)
{
    dialog.grid()->SetCurrentRow(row);
    QTest::keyClick(dialog.grid()->Table(), Qt::Key_Return);
}

} // namespace

// Both items compare with contains and differ in letter case: joao becomes %JOAO% for the item
// added with AdicionarItemLike and stays %joao% for the one added with AdicionarItem.
TEST(FiltroSimples, TypedTextFiltersTheListingWithContainsOnceReloaded)
{
    struct Case {
        int Row;
        QString Field;
        QString Expected;
    };
    const Case cases[] = {
        {1, QStringLiteral("NOME"), QStringLiteral("%JOAO%")},   // upper-case LIKE item
        {2, QStringLiteral("APELIDO"), QStringLiteral("%joao%")}, // plain text item
    };
    for (const Case &c : cases) {
        // Names the field in a failure message, since both cases run through the same checks.
        SCOPED_TRACE(c.Field.toStdString());
        TContribuintes form;
        auto dialog = dialogFor(form);
        const int result = run(*dialog, [&] {
            choose(*dialog, c.Row);
            QTest::keyClicks(dialog->Editor(), QStringLiteral("joao"));
            QTest::keyClick(dialog->Editor(), Qt::Key_Return);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        const auto conditions = form.Grid->Listing()->Filter().Conditions();
        // Stops the test here when the count is wrong, because the next checks read element 0.
        ASSERT_EQ(conditions.size(), 1u);
        EXPECT_EQ(conditions[0]->FieldName, c.Field);
        EXPECT_EQ(conditions[0]->Operator, toContem);
        EXPECT_EQ(conditions[0]->Value.toString(), c.Expected);
        EXPECT_EQ(form.Reloads, 1);
        // The value travels as a parameter and not inside the text: for NOME the text is (NOME
        // LIKE :GF_1), and the second member of the first parameter pair holds %JOAO%.
        const TSqlCondition where = TcxGridManager::GetInstance().getSQL_Where(form.Grid->Listing());
        EXPECT_EQ(where.Text, QStringLiteral("(%1 LIKE :GF_1)").arg(c.Field));
        EXPECT_EQ(where.Params.value(0).second.toString(), c.Expected);
    }
}

// The checks sit inside the modal loop because the window shows two states in turn, the list of
// fields and then the value panel. The preselection lands on Apelido but row 0 is chosen, so the
// label has to follow the choice and name Código.
TEST(FiltroSimples, ValuePanelShowsTheCaptionAndTheItemsEditorInPlace)
{
    TContribuintes form;
    auto dialog = dialogFor(form, QStringLiteral("APEL"));
    run(*dialog, [&] {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Selecione a Pesquisa"));
        EXPECT_EQ(dialog->grid()->Listing()->Column(0).Caption, QStringLiteral("CAMPOS"));
        EXPECT_EQ(dialog->getCaption(), QStringLiteral("Apelido")); // the preselected field
        dialog->grab().save(QStringLiteral("/tmp/tarvik-filtro-simples-campos.png"));
        choose(*dialog, 0);
        EXPECT_EQ(dialog->lb_campo()->text(), QStringLiteral("Informe Código:"));
        ASSERT_NE(dialog->Editor(), nullptr);
        EXPECT_EQ(dialog->Editor()->geometry().topLeft(), QPoint(8, 47));
        EXPECT_EQ(dialog->Editor()->width(), 369);
        // An integer item is edited in a QDoubleSpinBox, not a QSpinBox; the cast gives null for
        // another kind of widget.
        EXPECT_TRUE(qobject_cast<QDoubleSpinBox *>(dialog->Editor()));
        dialog->grab().save(QStringLiteral("/tmp/tarvik-filtro-simples-valor.png"));
        QTest::keyClicks(dialog->Editor(), QStringLiteral("42"));
        QTest::keyClick(dialog->Editor(), Qt::Key_Return);
    });
    const auto conditions = form.Grid->Listing()->Filter().Conditions();
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_EQ(conditions[0]->Operator, toIgual); // numbers compare by equality, never LIKE
    EXPECT_EQ(conditions[0]->Value.toLongLong(), 42);
}

// The steps build on one another in a single combo: X is refused while it is empty, F is accepted,
// a second X is refused with F kept, and J then comes from the list. Enter on the empty editor
// must leave the dialog open and the filter untouched; the last Enter accepts.
TEST(FiltroSimples, PickListBindsTheCodeAndRefusesWhatIsNoItem)
{
    TContribuintes form;
    auto dialog = dialogFor(form);
    const int result = run(*dialog, [&] {
        choose(*dialog, 3);
        auto *combo = qobject_cast<QComboBox *>(dialog->Editor());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->itemText(1), QStringLiteral("J - Pessoa Jurídica"));
        EXPECT_EQ(combo->itemData(1).toString(), QStringLiteral("J"));
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("X"));
        EXPECT_EQ(combo->currentText(), QString()); // not a code
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return); // nothing to bind: refused, the dialog stays
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(form.Grid->Listing()->Filter().IsEmpty());

        QTest::keyClicks(combo->lineEdit(), QStringLiteral("F"));
        EXPECT_EQ(combo->currentText(), QStringLiteral("F")); // the code typed, never completed into its description
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("X"));
        EXPECT_EQ(combo->currentText(), QStringLiteral("F")); // refused: the editor keeps what it had
        EXPECT_EQ(dialog->getValor().toString(), QStringLiteral("F"));
        // Emitting the signal by hand changes neither the index nor the text of the combo, so the
        // J read next comes from a slot connected to it.
        emit combo->activated(1); // a description chosen enters its code
        EXPECT_EQ(combo->currentText(), QStringLiteral("J"));
        combo->setEditText(QStringLiteral("J - Pessoa Jurídica")); // a description shown still binds its code
        EXPECT_EQ(dialog->getValor().toString(), QStringLiteral("J"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    const auto conditions = form.Grid->Listing()->Filter().Conditions();
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_EQ(conditions[0]->FieldName, QStringLiteral("TIPO_PESSOA"));
    EXPECT_EQ(conditions[0]->Operator, toIgual);
    EXPECT_EQ(conditions[0]->Value.toString(), QStringLiteral("J"));
}

class FiltroSimplesDb : public GridDbTest {};

// Follows the whole path into SQL: the accepted dialog adds a condition, the registered operation
// asks the manager for the listing's statement, and the grid opens it. Two rows out of 500 match,
// so an unfiltered listing cannot pass.
TEST_F(FiltroSimplesDb, TypedCodeListsTheRowsOfThatCode)
{
    Db->Exec(QStringLiteral("CREATE TABLE TC_PESSOA (ID INTEGER NOT NULL PRIMARY KEY, TIPO_PESSOA CHAR(1))"));
    // SET TERM makes ^ the terminator so that the semicolons inside the block do not end it early,
    // and then sets it back. The loop inserts IDs 1 to 500; IIF gives F to 42 and 420 and J to the
    // other 498.
    Db->Exec(QStringLiteral("SET TERM ^ ;\n"
                            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 500) DO BEGIN "
                            "INSERT INTO TC_PESSOA (ID, TIPO_PESSOA) VALUES (:I, IIF(:I IN (42, 420), 'F', 'J')); "
                            "I = I + 1; END END^\n"
                            "SET TERM ; ^"));
    QMainWindow form;
    form.setObjectName(QStringLiteral("FListaPessoas"));
    auto *grid = new TGridView(&form);
    form.setCentralWidget(grid);
    grid->Listing()->setObjectName(QStringLiteral("view"));
    grid->AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), -1, 60, {}, TFieldKind::fkInteger});
    grid->AddColumn({QStringLiteral("viewTIPO"), QStringLiteral("TIPO_PESSOA"), QStringLiteral("TIPO"), -1, 40});
    auto query = TFireDacQuery::New(Connection());
    query->SQL() << QStringLiteral("select * from tc_pessoa");
    grid->Listing()->SetDataSet(query);
    TcxGridManager &manager = TcxGridManager::GetInstance();
    // The operation captures grid and manager by reference, so the listing is unregistered before
    // these locals go.
    manager.RegisterView(grid->Listing(), [&] { grid->Open(manager.getSQL(grid->Listing())); });
    // First opening, with no condition yet; the registered operation repeats this same call once
    // the dialog has set its filter.
    grid->Open(manager.getSQL(grid->Listing()));

    TFFiltroSimples dialog(grid->Listing());
    dialog.AdicionarItemCombobox(QStringLiteral("Tipo de Pessoa"), QStringLiteral("TIPO_PESSOA"), {QStringLiteral("F"), QStringLiteral("J")},
                                 {QStringLiteral("F - Pessoa Física"), QStringLiteral("J - Pessoa Jurídica")});
    const int result = run(dialog, [&] {
        choose(dialog, 0);
        QTest::keyClicks(qobject_cast<QComboBox *>(dialog.Editor())->lineEdit(), QStringLiteral("F"));
        QTest::keyClick(qobject_cast<QComboBox *>(dialog.Editor())->lineEdit(), Qt::Key_Return);
    });
    ASSERT_EQ(result, QDialog::Accepted);
    TListingModel *model = grid->Model();
    // Rows arrive while the event loop runs. Both the count and page 0 must be there before the
    // values are read; ten seconds is the limit, not a fixed delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->CountKnown() && model->LoadedPages().contains(0); }, 10000));
    QList<int> ids;
    for (int r = 0; r < model->rowCount(); ++r)
        ids << model->Value(r, 0).toInt();
    EXPECT_EQ(ids, (QList<int>{42, 420}));
    manager.UnRegisterView(grid->Listing());
}

// Cancels once from the list of fields and once from the editor with text already typed. The
// filter set beforehand must keep its value %ANA% in both cases.
TEST(FiltroSimples, EscapeChangesNothing)
{
    TContribuintes form;
    TcxGridManager::GetInstance().AddFilter(form.Grid->Listing(), QStringLiteral("NOME"), QStringLiteral("%ANA%"), toContem);
    // Taken after AddFilter, so a reload caused by setting up the filter does not count against
    // the dialog.
    const int reloads = form.Reloads;
    for (bool onEditor : {false, true}) {
        auto dialog = dialogFor(form);
        const int result = run(*dialog, [&] {
            if (onEditor) {
                choose(*dialog, 1);
                QTest::keyClicks(dialog->Editor(), QStringLiteral("joao"));
                QTest::keyClick(dialog->Editor(), Qt::Key_Escape);
            } else {
                QTest::keyClick(dialog->grid()->Table(), Qt::Key_Escape);
            }
        });
        EXPECT_EQ(result, QDialog::Rejected);
        const auto conditions = form.Grid->Listing()->Filter().Conditions();
        ASSERT_EQ(conditions.size(), 1u);
        EXPECT_EQ(conditions[0]->Value.toString(), QStringLiteral("%ANA%"));
        EXPECT_EQ(form.Reloads, reloads);
    }
}

// FormShow is called directly and not through exec(), so the exception reaches this try block
// without having to cross Qt's event handling.
TEST(FiltroSimples, WithoutBuilderRefusesToShow)
{
    TContribuintes form;
    auto dialog = dialogFor(form);
    dialog->SetFiltroSQL(nullptr);
    try {
        dialog->FormShow();
        FAIL() << "showed without a builder";
    } catch (const ETarvikCoreException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("FiltroSQL não associado!"));
    }
}
