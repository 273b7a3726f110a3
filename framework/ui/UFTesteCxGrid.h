#pragma once
// A developer's form, opened by no menu: a banded listing of the service invoices through the
// grid view manager, the time its statement takes to open and the time of a count around its
// base query, and the print button on the navigator.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace Tarvik {

class TGridView;

class TFTesteCxGrid : public QWidget {
    Q_OBJECT
public:
    explicit TFTesteCxGrid(QWidget *parent = nullptr, IDBConnectionPtr connection = nullptr);
    ~TFTesteCxGrid() override;

    static QString BaseSQL();
    TGridView *grid() const { return FGrid; }
    QPushButton *btnAbrir() const { return FAbrir; }
    QPushButton *btnCount() const { return FCount; }
    QLabel *lbTempo() const { return FTempo; }

    void Abrir();
    void Count();

private:
    IDBConnectionPtr FConnection;
    IQueryPtr FQuery;
    TGridView *FGrid;
    QPushButton *FAbrir;
    QPushButton *FCount;
    QLabel *FTempo;
};

} // namespace Tarvik
