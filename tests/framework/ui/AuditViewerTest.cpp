/*
 * Exercises the audit viewer against a real LOG_TABELAS table holding four known rows. A test sets
 * the table name and key on the form, shows it, and waits for the count and then for the values,
 * because the listing loads in the background. The ids read back tell which rows the filter kept
 * and in what order. The same listing then serves to check what opening a row shows and how a sort
 * chosen in the grid changes the SQL.
 */
#include "GridTestSupport.h"
#include "Tarvik.Audit.UI.LogEventos.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "uCxGridManager.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

class AuditViewerTest : public GridDbTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it provides the database that the table is created in.
        GridDbTest::SetUp();
        Db->Exec(QStringLiteral("CREATE TABLE LOG_TABELAS (ID_LOG_TABELA INTEGER NOT NULL PRIMARY KEY, "
                                "TABELA VARCHAR(255) NOT NULL, CHAVE VARCHAR(255) NOT NULL, DATA_HORA TIMESTAMP NOT NULL, "
                                "TIPO_ACAO INTEGER NOT NULL, DADOS BLOB SUB_TYPE TEXT NOT NULL, USUARIO VARCHAR(255) NOT NULL, "
                                "TABELA_ASSOCIADA VARCHAR(255), REGISTRO_ASSOCIADO_CHAVE VARCHAR(255))"));
        // Table and key overlap on purpose: rows 1 and 2 share both, row 3 shares only the table,
        // row 4 only the key. A filter that ignored either one would list a wrong set. Row 3 is
        // the one without data.
        log(1, QStringLiteral("TB_BAIRRO"), QStringLiteral("7"), 1, QStringLiteral("{\"NOME\":\"CENTRO\"}"));
        log(2, QStringLiteral("TB_BAIRRO"), QStringLiteral("7"), 2, QStringLiteral("{\"NOME\":\"CENTRO HISTÓRICO\"}"));
        log(3, QStringLiteral("TB_BAIRRO"), QStringLiteral("8"), 1, QString());
        log(4, QStringLiteral("TB_LOGRADOURO"), QStringLiteral("7"), 3, QStringLiteral("{}"));
    }

    void log(int id, const QString &tabela, const QString &chave, int acao, const QString &dados)
    {
        auto query = TFireDacQuery::New(Connection());
        query->SQL() << QStringLiteral("INSERT INTO LOG_TABELAS (ID_LOG_TABELA, TABELA, CHAVE, DATA_HORA, TIPO_ACAO, DADOS, USUARIO) "
                                       "VALUES (:ID, :TABELA, :CHAVE, :DATA_HORA, :ACAO, :DADOS, 'ADMIN')");
        query->setParamValue(QStringLiteral("ID"), id);
        query->setParamValue(QStringLiteral("TABELA"), tabela);
        query->setParamValue(QStringLiteral("CHAVE"), chave);
        // The id is also the day of the month, so ordering by id and by date agree: id 3 falls two
        // days after id 1. An id must therefore be a valid day of March.
        query->setParamValue(QStringLiteral("DATA_HORA"), QDateTime(QDate(2026, 3, id), QTime(10, 30, 0)));
        query->setParamValue(QStringLiteral("ACAO"), acao);
        query->setParamValue(QStringLiteral("DADOS"), dados);
        query->ExecSQL();
    }

    // Shows the viewer for a table and key and waits for its rows; answers the listed ids.
    QList<int> listed(TFTarvikAuditUILogEventos &form, const QString &tabela, const QString &chave)
    {
        form.nome_tabela = tabela;
        form.chave = chave;
        TListingModel *model = form.gridTabela()->Model();
        // The spy is set up before the form is shown, so a count that arrives early is not missed.
        QSignalSpy count(model, &TListingModel::countLoaded);
        form.show();
        EXPECT_TRUE(count.wait(10000));
        QList<int> ids;
        const int column = form.viewTabela()->ColumnByField(QStringLiteral("ID_LOG_TABELA"));
        for (int r = 0; r < model->rowCount(); ++r) {
            // Values arrive after the count, so a null means not loaded yet. Waiting in steps of
            // 10 ms keeps the event loop running, up to 10 seconds a row; after that the null is
            // read as 0 and the caller's comparison of ids fails.
            for (int waited = 0; model->Value(r, column).isNull() && waited < 10000; waited += 10)
                QTest::qWait(10);
            ids << model->Value(r, column).toInt();
        }
        return ids;
    }
};

} // namespace

TEST_F(AuditViewerTest, ListsByTrimmedTableAndKeyNewestFirst)
{
    struct Case {
        QString Tabela, Chave;
        QList<int> Ids;
    };
    // Blanks around the table and key are dropped, and what is then empty does not filter: "
    // TB_BAIRRO " with " 7 " gives rows 2 and 1, the table alone adds row 3, the key alone brings
    // in row 4 of the other table, and two blanks list all four.
    const Case cases[] = {
        {QStringLiteral(" TB_BAIRRO "), QStringLiteral(" 7 "), {2, 1}},
        {QStringLiteral("TB_BAIRRO"), QString(), {3, 2, 1}},
        {QString(), QStringLiteral("7"), {4, 2, 1}},
        {QStringLiteral("  "), QString(), {4, 3, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.Tabela + QLatin1Char('/') + c.Chave).toStdString());
        // A new form per case, so no filter or loaded rows carry over from the one before.
        TFTarvikAuditUILogEventos form;
        EXPECT_EQ(listed(form, c.Tabela, c.Chave), c.Ids);
    }
}

TEST_F(AuditViewerTest, FormColumnsCaptionsAndStyles)
{
    TFTarvikAuditUILogEventos form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Auditoria de Dados"));
    EXPECT_EQ(form.size(), QSize(802, 524));
    TListingView *view = form.viewTabela();
    QStringList captions, hidden;
    // Captions are gathered for hidden columns too, so the indexes used below count them: 0 is
    // CÓDIGO and 6 is TIPO DE AÇÃO. The last caption is empty and belongs to the hidden DADOS.
    for (int c = 0; c < view->ColumnCount(); ++c) {
        captions << view->Column(c).Caption;
        if (!view->Column(c).Visible)
            hidden << view->Column(c).FieldName;
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("CÓDIGO"), QStringLiteral("USUÁRIO"), QStringLiteral("TABELA"),
                                     QStringLiteral("REGISTRO"), QStringLiteral("TABELA ASSOCIADA"),
                                     QStringLiteral("REGISTRO ASSOCIADO"), QStringLiteral("TIPO DE AÇÃO"),
                                     QStringLiteral("DATA / HORA"), QString()}));
    EXPECT_EQ(hidden, (QStringList{QStringLiteral("TABELA_ASSOCIADA"), QStringLiteral("REGISTRO_ASSOCIADO_CHAVE"),
                                   QStringLiteral("DADOS")}));
    EXPECT_EQ(view->Column(0).ContentStyle, QStringLiteral("stTextColorMaroon"));
    EXPECT_EQ(view->Column(6).ContentStyle, QStringLiteral("stTextColorRed"));
    EXPECT_EQ(view->Column(0).HeaderAlignment, Qt::AlignHCenter);
    EXPECT_TRUE(form.findChild<QWidget *>(QStringLiteral("gridTabela")));
}

TEST_F(AuditViewerTest, DoubleClickShowsTheRowsDataAndSortingKeepsTheInnerOrder)
{
    // Collects the messages the form would show, so the test can read them afterwards. Declared
    // before the form, it also outlives it.
    TScriptedUserInteraction ui;
    TFTarvikAuditUILogEventos form;
    ASSERT_EQ(listed(form, QStringLiteral("TB_BAIRRO"), QString()), (QList<int>{3, 2, 1}));
    form.grab().save(QStringLiteral("/tmp/tarvik-auditoria.png"));
    QTableView *table = form.gridTabela()->Table();
    // Rows are listed as 3, 2, 1, so grid row 1 is the record with id 2, and row 0, used further
    // down, is id 3 without data.
    form.gridTabela()->SetCurrentRow(1);
    const QRect cell = table->visualRect(form.gridTabela()->Model()->index(1, 0));
    // Qt's item views take a double click only on the index pressed just before; without this
    // press it would count as a plain press and open nothing.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    // A row without data shows "DADOS:" alone.
    form.gridTabela()->SetCurrentRow(0);
    // Return opens the current row just as the double click does, so both messages are in the
    // list, in the order they were asked for.
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(ui.Messages(), (QStringList{QStringLiteral("DADOS:\r{\"NOME\":\"CENTRO HISTÓRICO\"}"), QStringLiteral("DADOS:\r")}));

    // Sorting by DATA_HORA changes the outer query only.
    TViewManager *manager = TcxGridManager::GetInstance().ViewManager(form.viewTabela());
    form.viewTabela()->SetSortOrder(form.viewTabela()->ColumnByField(QStringLiteral("DATA_HORA")), odAscending);
    const QString sql = manager->GetSQL().Text();
    // The closing parenthesis in the expected text shows that the order by id still stands inside
    // the subquery.
    EXPECT_TRUE(sql.contains(QStringLiteral("order by id_log_tabela desc)"))) << sql.toStdString();
    // The chosen sort comes last, outside the subquery, and ascending order is written without a
    // keyword.
    EXPECT_TRUE(sql.endsWith(QStringLiteral(" order by DATA_HORA"))) << sql.toStdString();
}
