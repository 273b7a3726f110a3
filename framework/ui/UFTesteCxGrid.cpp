/*
 * Builds a banded invoice listing by hand and times two ways of reading it. The constructor sets
 * the base query, the bands and the columns, then registers the listing with the grid view
 * manager, whose reload callback is the same Abrir that the button runs. Abrir asks the manager
 * for the statement with the current filter and sorting, while Count wraps the bare base query.
 * The destructor takes the registration back, since the callback holds this form.
 */
#include "UFTesteCxGrid.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.Utils.Format.h"
#include "uCxGridManager.h"
#include "uDMControles.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tarvik {

namespace {

// Counts from midnight so that the elapsed time can go through a time format: 1234 ms gives
// "01.234".
QString segundos(qint64 ms) { return FormatDateTime(QStringLiteral("ss.zzz"), QTime(0, 0).addMSecs(int(ms))); }

} // namespace

QString TFTesteCxGrid::BaseSQL()
{
    return QStringLiteral("select ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, DATA_VENCIMENTO, "
                          "VALOR_TOTAL, ISS_VALOR from TB_NOTA_FISCAL");
}

TFTesteCxGrid::TFTesteCxGrid(QWidget *parent, IDBConnectionPtr connection) : QWidget(parent), FConnection(connection)
{
    setObjectName(QStringLiteral("FTesteCxGrid"));
    setWindowTitle(QStringLiteral("Teste da grade"));
    // A connection passed in wins; without one the application's container supplies it. This is
    // settled before FQuery is made from it.
    if (!FConnection)
        FConnection = GlobalContainer().Resolve<IDBConnection>();
    FQuery = TFireDacQuery::New(FConnection);
    FQuery->SQL() << BaseSQL();

    FAbrir = new QPushButton(QStringLiteral("Abrir"), this);
    FAbrir->setObjectName(QStringLiteral("btnAbrir"));
    FCount = new QPushButton(QStringLiteral("Count"), this);
    FCount->setObjectName(QStringLiteral("btnCount"));
    FTempo = new QLabel(this);
    FTempo->setObjectName(QStringLiteral("lbTempo"));
    auto *top = new QHBoxLayout;
    top->addWidget(FAbrir);
    top->addWidget(FCount);
    top->addWidget(FTempo);
    top->addStretch();

    FGrid = new TGridView(this);
    FGrid->setObjectName(QStringLiteral("grid"));
    TListingView *view = FGrid->Listing();
    view->setObjectName(QStringLiteral("viewNotas"));
    view->SetFormName(objectName());
    const int nota = FGrid->AddBand(QStringLiteral("Nota"));
    const int valores = FGrid->AddBand(QStringLiteral("Valores"));
    FGrid->AddColumn({QStringLiteral("viewNotasID"), QStringLiteral("ID_NOTA_FISCAL"), QStringLiteral("ID"), nota, 60,
                      QString(), TFieldKind::fkInteger});
    FGrid->AddColumn({QStringLiteral("viewNotasCODIGO"), QStringLiteral("CODIGO_AUTOMATICO"), QStringLiteral("NÚMERO"), nota,
                      80, QString(), TFieldKind::fkInteger});
    FGrid->AddColumn({QStringLiteral("viewNotasSERIE"), QStringLiteral("NOTA_SERIE"), QStringLiteral("SÉRIE"), nota, 50});
    FGrid->AddColumn({QStringLiteral("viewNotasLANCAMENTO"), QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("LANÇAMENTO"),
                      nota, 95, QString(), TFieldKind::fkDate});
    FGrid->AddColumn({QStringLiteral("viewNotasVENCIMENTO"), QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"),
                      nota, 95, QString(), TFieldKind::fkDate});
    FGrid->AddColumn({QStringLiteral("viewNotasVALOR"), QStringLiteral("VALOR_TOTAL"), QStringLiteral("VALOR TOTAL"), valores,
                      110, QStringLiteral(",0.00"), TFieldKind::fkNumeric});
    FGrid->AddColumn({QStringLiteral("viewNotasISS"), QStringLiteral("ISS_VALOR"), QStringLiteral("ISS"), valores, 100,
                      QStringLiteral(",0.00"), TFieldKind::fkNumeric});
    // The query has its SQL and the columns are in place by now. Both must come before
    // RegisterView, whose manager copies the SQL, the captions and the band positions once, in its
    // constructor.
    view->SetDataSet(FQuery);
    FGrid->AddNavigatorButton(QStringLiteral("btnImprimir"), QStringLiteral("Imprimir"),
                              dmControles().NavigatorIcon(TNavigatorImage::Print));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FGrid, 1);

    // A query together with a callback puts the listing in grid mode; a change of filter or
    // sorting then runs Abrir again.
    TcxGridManager::GetInstance().RegisterView(view, [this] { Abrir(); });
    connect(FAbrir, &QPushButton::clicked, this, &TFTesteCxGrid::Abrir);
    connect(FCount, &QPushButton::clicked, this, &TFTesteCxGrid::Count);
}

// Runs before QWidget deletes the child grid, so Listing() is still valid here.
TFTesteCxGrid::~TFTesteCxGrid() { TcxGridManager::GetInstance().UnRegisterView(FGrid->Listing()); }

void TFTesteCxGrid::Abrir()
{
    QElapsedTimer clock;
    clock.start();
    // getSQL raises an exception for a view that is not registered, so this line depends on the
    // constructor's RegisterView.
    FGrid->Open(TcxGridManager::GetInstance().getSQL(FGrid->Listing()));
    FTempo->setText(segundos(clock.elapsed()));
}

void TFTesteCxGrid::Count()
{
    QElapsedTimer clock;
    clock.start();
    // A query of its own leaves FQuery and the rows on screen untouched.
    IQueryPtr query = TFireDacQuery::New(FConnection);
    query->SQL() << QStringLiteral("select count(*) from (") + BaseSQL() + QLatin1Char(')');
    query->Open();
    query->Close();
    FCount->setText(QStringLiteral("Count: ") + segundos(clock.elapsed()));
}

} // namespace Tarvik
