/*
 * Shortens what report tests repeat: it loads templates by bare name, builds rows in memory, runs
 * command-line tools on written files and hands the results back as plain strings to compare.
 */
#include "ReportTestSupport.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

std::shared_ptr<Tarvik::TReportTemplate> TestTemplate(const QString &name)
{
    return Tarvik::TReportTemplate::LoadFromFile(TestPath("templates") + QStringLiteral("/%1.json").arg(name));
}

Tarvik::TReportRows Rows(const QStringList &fields, const QVector<QVector<QVariant>> &rows)
{
    return Tarvik::TReportRows{fields, rows};
}

// A failure comes back as text, not as an exception: a non-zero exit code, or no end within 60
// seconds, gives "<tool failed: ...>", which then shows up in the test's comparison.
QString RunTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfText(const QString &path) { return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}); }

QStringList AllTexts(const Tarvik::TPreparedReport &report)
{
    QStringList texts;
    for (int i = 0; i < report.PageCount(); ++i)
        texts << report.PageTexts(i);
    return texts;
}

void KeepForViewing(const QString &path)
{
    const QString dir = qEnvironmentVariable("REPORT_KEEP_DIR");
    if (dir.isEmpty())
        return;
    const QString target = QDir(dir).filePath(QFileInfo(path).fileName());
    // QFile::copy does not overwrite, so the copy of an earlier run has to go first.
    QFile::remove(target);
    QFile::copy(path, target);
}
