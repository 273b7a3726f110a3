#pragma once
// Editors that several registry forms place the same way: a lookup edit with the found record's
// description beside it, and editors that take digits only.

#include "Tarvik.UI.Editors.h"

class QFormLayout;
class QLabel;

struct TCampoBusca {
    Tarvik::TButtonEdit *Edit = nullptr;
    QLabel *Descricao = nullptr;
};

// A lookup edit named AName (the key typed, at most ADigitos digits) and its description label
// ALabelName, on one row of ALayout under the caption ALabel.
TCampoBusca CampoBusca(QFormLayout *ALayout, const char *AName, const QString &ALabel, const char *ALabelName,
                       int ADigitos);

// The editor takes digits only, at most ADigitos of them.
void SomenteDigitos(QLineEdit *AEditor, int ADigitos);
