#pragma once
// The translation of the platform's own texts (the buttons of the boxes, the menus of the
// editors) from "ptbr.ini": "[context]" lines, then "source text=translation" lines, UTF-8; ";"
// starts a comment. The file of the install folder (TARVIK_HOME, or the executable's folder)
// holds; without one, the file shipped beside the executable.

#include <QString>

class QObject;
class QTranslator;

class TTraducao {
public:
    // The file to read; empty when neither folder has one.
    static QString Arquivo();
    // Reads the file into a translator owned by AOwner and installs it in the application;
    // null (nothing installed) when there is no file.
    static QTranslator *Carregar(QObject *AOwner);
    // Qt's own Brazilian Portuguese translation (the file dialogs, the standard buttons and
    // editors), from Qt's translations folder (the package qt6-translations-l10n), installed
    // before Carregar's file so that the file's texts win; null when Qt's file is missing.
    static QTranslator *CarregarQt(QObject *AOwner);
};
