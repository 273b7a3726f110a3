#pragma once
// Pictures the tests render for people to look at go into a folder of this test process, so that
// runs side by side never overwrite each other's files. The folder stays after the run and its
// path is printed once.

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

inline QString TestPicturePath(const QString &name)
{
    static const QString folder = [] {
        QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("tarvik-pictures-XXXXXX")));
        dir.setAutoRemove(false);
        std::fprintf(stderr, "pictures in %s\n", qPrintable(dir.path()));
        return dir.path();
    }();
    return QDir(folder).filePath(name);
}
