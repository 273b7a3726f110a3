/*
 * Parses an INI file into ordered sections of entries and writes them back. The constructor sorts
 * each line into a header, a key with its value, or a raw line kept as it was. Lookups by name go
 * through findSection and findEntry, where the first match wins, so a repeated section or key
 * further down is kept but not reached. WriteString changes memory only; the change is lost unless
 * UpdateFile runs afterwards.
 */
#include "Tarvik.Utils.IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Tarvik {

TIniFile::TIniFile(const QString &AFileName) : FFileName(AFileName)
{
    // The unnamed first section takes the lines before any header, so FSections.back() is valid
    // from the first line on.
    FSections.push_back(TSection{});
    QFile file(FFileName);
    if (!file.exists())
        return;
    // A file that exists but cannot be opened raises instead of starting empty; otherwise a later
    // UpdateFile could replace its content with almost nothing.
    if (!file.open(QIODevice::ReadOnly))
        throw EIniFileException(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(FFileName, file.errorString()));
    FExists = true;
    const QString text = QString::fromUtf8(file.readAll());
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            FSections.push_back(TSection{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            continue;
        }
        // The first "=" divides the line, so "a = b = c" gives the key "a" and the value "b = c".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const bool comment = trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        // A line with no key before the "=", such as "=x", is kept as a raw line, like comments
        // and lines without "=".
        if (equals > 0 && !comment && !line.left(equals).trimmed().isEmpty())
            FSections.back().Entries.push_back(TEntry{line.left(equals).trimmed(), line.mid(equals + 1).trimmed(), {}});
        else
            FSections.back().Entries.push_back(TEntry{{}, {}, line});
    }
    // The final line break leaves an empty piece that is no line of the file.
    TSection &last = FSections.back();
    if (!last.Entries.empty() && last.Entries.back().Key.isEmpty() && last.Entries.back().Line.isEmpty())
        last.Entries.pop_back();
}

const TIniFile::TSection *TIniFile::findSection(const QString &ASection) const
{
    const QString name = ASection.trimmed();
    // The unnamed section cannot be asked for: its lines are written back by UpdateFile but are
    // not found by name.
    if (name.isEmpty())
        return nullptr;
    for (const TSection &section : FSections)
        if (section.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

const TIniFile::TEntry *TIniFile::findEntry(const QString &ASection, const QString &AKey) const
{
    const TSection *section = findSection(ASection);
    const QString key = AKey.trimmed();
    if (!section || key.isEmpty())
        return nullptr;
    for (const TEntry &entry : section->Entries)
        if (!entry.Key.isEmpty() && entry.Key.compare(key, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

bool TIniFile::SectionExists(const QString &ASection) const
{
    return findSection(ASection) != nullptr;
}

bool TIniFile::ValueExists(const QString &ASection, const QString &AKey) const
{
    return findEntry(ASection, AKey) != nullptr;
}

QString TIniFile::ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const
{
    const TEntry *entry = findEntry(ASection, AKey);
    return entry ? entry->Value : ADefault;
}

void TIniFile::WriteString(const QString &ASection, const QString &AKey, const QString &AValue)
{
    const QString key = AKey.trimmed();
    const QString name = ASection.trimmed();
    const auto breaksLine = [](const QString &text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    };
    // These names would not read back as the same key: "a=b" would split at its own "=", and a key
    // starting with ";" or "#" would return as a comment.
    if (name.isEmpty() || name.contains(QLatin1Char(']')) || breaksLine(name) || key.isEmpty() ||
        key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';')) ||
        key.startsWith(QLatin1Char('#')) || breaksLine(key))
        throw EIniFileException(QStringLiteral("Seção ou chave inválida no arquivo \"%1\".").arg(FFileName));
    const QString value = AValue.trimmed();
    if (breaksLine(value))
        throw EIniFileException(QStringLiteral("Valor com quebra de linha no arquivo \"%1\".").arg(FFileName));
    // The cast is sound because this method is not const, so the entry belongs to an object that
    // may be changed.
    if (auto *entry = const_cast<TEntry *>(findEntry(ASection, key))) {
        entry->Value = value;
        return;
    }
    auto *section = const_cast<TSection *>(findSection(ASection));
    if (!section) {
        FSections.push_back(TSection{name, {}});
        // The pointer is taken after push_back, which may move the sections in memory.
        section = &FSections.back();
    }
    // A new key goes after the section's last key, before the blank lines that close it.
    auto position = section->Entries.end();
    // With the entries key, blank, blank, the position moves from 3 back to 1, so the new key
    // lands right after the existing one. A comment line stops the walk, and the key goes behind
    // it.
    while (position != section->Entries.begin() && std::prev(position)->Key.isEmpty() &&
           std::prev(position)->Line.trimmed().isEmpty())
        --position;
    section->Entries.insert(position, TEntry{key, value, {}});
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (const TSection &section : FSections)
        if (!section.Name.isEmpty())
            names << section.Name;
    return names;
}

QStringList TIniFile::ReadSection(const QString &ASection) const
{
    QStringList keys;
    if (const TSection *section = findSection(ASection))
        for (const TEntry &entry : section->Entries)
            if (!entry.Key.isEmpty())
                keys << entry.Key;
    return keys;
}

void TIniFile::UpdateFile()
{
    QString text;
    for (const TSection &section : FSections) {
        if (!section.Name.isEmpty())
            text += QLatin1Char('[') + section.Name + QStringLiteral("]\n");
        // Keys are written without blanks around "=", so a line read as "a = b" comes out as "a=b"
        // even when its value did not change.
        for (const TEntry &entry : section.Entries)
            text += (entry.Key.isEmpty() ? entry.Line : entry.Key + QLatin1Char('=') + entry.Value) + QLatin1Char('\n');
    }
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failure
    // before that leaves the old file as it was.
    QSaveFile file(FFileName);
    const auto fail = [&](const QString &reason) {
        throw EIniFileException(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(FFileName, reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    // Set before the content is written, so that the values do not sit in a file with wider
    // permissions in the meantime.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = text.toUtf8();
    // write returns the number of bytes taken, or -1 on error; a short count is also treated as a
    // failure.
    if (file.write(bytes) != bytes.size())
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
    FExists = true;
}

} // namespace Tarvik
