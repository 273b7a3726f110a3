#pragma once
// An INI file kept in memory as it was read: sections, keys, comments and blank lines stay in
// their order, a changed value is changed in place and a new key goes to the end of its section.
// Section and key names compare without regard to case; names and values are trimmed of blanks.
// Lines end in LF or CRLF when read; the file is written whole, in UTF-8 with LF, through a
// temporary file that replaces it, readable and writable by its owner only.

#include "Tarvik.Exceptions.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Tarvik {

// A file that cannot be read or written.
TARVIK_EXCEPTION(EIniFileException, Exception)

class TIniFile {
public:
    // Reads the file when it exists; a missing file starts empty.
    explicit TIniFile(const QString &AFileName);

    const QString &FileName() const { return FFileName; }
    // True when the file was there when it was read or has been written since.
    bool FileExists() const { return FExists; }

    bool SectionExists(const QString &ASection) const;
    bool ValueExists(const QString &ASection, const QString &AKey) const;
    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const;
    // Sets the value in memory; UpdateFile writes it.
    void WriteString(const QString &ASection, const QString &AKey, const QString &AValue);
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &ASection) const;

    // Writes the whole file; raises EIniFileException when it cannot.
    void UpdateFile();

private:
    struct TEntry {
        QString Key;  // empty for a comment or blank line
        QString Value;
        QString Line; // the line as read, for comments and blank lines
    };
    struct TSection {
        QString Name; // empty for the lines before the first section
        std::vector<TEntry> Entries;
    };

    const TSection *findSection(const QString &ASection) const;
    const TEntry *findEntry(const QString &ASection, const QString &AKey) const;

    QString FFileName;
    bool FExists = false;
    std::vector<TSection> FSections;
};

} // namespace Tarvik
