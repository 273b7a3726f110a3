#pragma once
// Running a report: load a template, give it its data, variables, parameters, object texts and
// visibility, prepare it (laid out once; texts that print page counts, or totals before their
// rows, are written in when the run ends, or the layout runs twice where such a text could move
// something), write it to PDF or hand the prepared pages to a preview or printer.
//
//   Tarvik::TReport report(Tarvik::TReportTemplate::Load("notas_emitidas"));
//   report.SetConnection(connection);
//   report.SetParameter("Notas", "data1", QDate(2024, 1, 1));
//   report.SetVariable("usuario", "maria");
//   report.WritePdf("/tmp/notas.pdf");
//
// Data sets are read through the persistence layer's query with every value bound by name;
// nothing a caller gives is ever spliced into SQL. A data set read where no band is going through
// it (the parameters row in a header) shows its first row. Preparation builds everything in memory, so
// a failure leaves nothing half printed.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Report.Prepared.h"
#include "Tarvik.Report.Template.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <map>
#include <memory>

namespace Tarvik {

// Rows handed to a "memory" data set.
struct TReportRows {
    QStringList Fields;
    QVector<QVector<QVariant>> Rows;
};

class TReport {
public:
    explicit TReport(std::shared_ptr<const TReportTemplate> reportTemplate);

    const TReportTemplate &Template() const { return *FTemplate; }

    void SetConnection(const IDBConnectionPtr &connection) { FConnection = connection; }
    // Variables keep their value between runs. Raise on an undeclared name.
    void SetVariable(const QString &name, const QVariant &value);
    QVariant Variable(const QString &name) const;
    // A query parameter of a data set, bound by name.
    void SetParameter(const QString &dataSet, const QString &name, const QVariant &value);
    // The statement of an "sql" data set, built by the caller (with ":name" parameters).
    void SetQueryText(const QString &dataSet, const QString &sql);
    // The rows of a "memory" data set; every declared field must be among them.
    void SetRows(const QString &dataSet, const TReportRows &rows);
    // An object's text (printed as given, no expressions) and visibility, by name.
    void SetObjectText(const QString &object, const QString &text);
    void SetObjectVisible(const QString &object, bool visible);
    // A picture object's image for the next run (pictures are cleared after each run); an
    // empty image clears it. Bytes are JPEG or PNG; undecodable bytes leave the frame empty
    // with a warning.
    void SetPicture(const QString &object, const QImage &image);
    void SetPicture(const QString &object, const QByteArray &bytes);
    static QImage DecodePicture(const QByteArray &bytes, const QString &object);
    void SetPageVisible(const QString &page, bool visible);
    // The time printed as PrintTime (now when never given).
    void SetPrintTime(const QDateTime &time) { FPrintTime = time; }

    // Lays out the visible pages. Each call gives a new prepared report; earlier ones stay as
    // they were. Raises EReportRunError on a fault of the data.
    std::shared_ptr<const TPreparedReport> Prepare();
    void WritePdf(const QString &path);

private:
    friend class TReportLayout;
    const TReportObject &objectNamed(const QString &name) const;
    int dataSetNamed(const QString &name) const;

    std::shared_ptr<const TReportTemplate> FTemplate;
    std::map<QString, const TReportObject *> FObjects;
    IDBConnectionPtr FConnection;
    QVector<QVariant> FVariables;
    QVector<QHash<QString, QVariant>> FParameters;
    QVector<QString> FQueryTexts;
    QVector<std::shared_ptr<TReportRows>> FRows;
    QHash<const TReportObject *, QString> FTexts;
    QHash<const TReportObject *, bool> FVisible;
    QHash<const TReportObject *, QImage> FPictures;
    QHash<QString, bool> FPageVisible;
    QDateTime FPrintTime;
};

} // namespace Tarvik
