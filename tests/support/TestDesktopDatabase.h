#pragma once
// The desktop's entity mapping as the process default, and a Firebird file with its schema made
// once per test run from the mappings; each test copies the file to a place of its own.

#include <QString>

#include <memory>

namespace Tarvik {
class TMappingExplorer;
}

// The models "Klv", "Security" and "Log" and the two classes of no model, set as the default
// mapping of the process on first use.
std::shared_ptr<Tarvik::TMappingExplorer> DesktopMapping();

// Copies a database holding the desktop schema (empty tables, sequences) to path.
void CopyDesktopDatabase(const QString &path);
