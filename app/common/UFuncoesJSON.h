#pragma once
// Data sets and objects as JSON text.

#include "Tarvik.Persistence.DataSet.h"

#include <QList>
#include <QObject>
#include <QString>

class TFuncoesJSON {};

class TFuncoesSO {
public:
    // One JSON object per record, members named and ordered as the fields; compact text.
    // Reads from the first record to the last and leaves the data set on the last one.
    static QString DatasetToJSON(Tarvik::TDataSet &Dataset);
    // An array with ObjectToJSON of each object, in list order.
    static QString ListToJSON(const QString &classname, const QList<const QObject *> &lista);
    // The object's properties (objectName aside) as one JSON object; "null" for no object.
    static QString ObjectToJSON(const QObject *obj);
};
