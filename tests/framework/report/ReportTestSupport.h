#pragma once
// Helpers for report tests: test templates, rows in memory, what a PDF says (pdftotext,
// pdffonts) and the texts of prepared pages.

#include "Tarvik.Report.Engine.h"

#include <QString>
#include <QStringList>

#include <memory>

// A test template from tests/framework/report/templates.
std::shared_ptr<Tarvik::TReportTemplate> TestTemplate(const QString &name);
Tarvik::TReportRows Rows(const QStringList &fields, const QVector<QVector<QVariant>> &rows);
// Output of a poppler tool on a file ("pdftotext" with -layout, "pdffonts").
QString RunTool(const QString &tool, const QStringList &arguments);
QString PdfText(const QString &path);
// Copies a written file to $REPORT_KEEP_DIR when set, to look at it after the run.
void KeepForViewing(const QString &path);
// Every text item of every page, in order.
QStringList AllTexts(const Tarvik::TPreparedReport &report);
