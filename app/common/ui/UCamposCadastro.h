#pragma once
// Editors that several registry forms place the same way: a lookup edit with the found record's
// description beside it, and editors that take digits only.

#include "Tarvik.UI.Editors.h"

#include <functional>

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;

struct TCampoBusca {
    Tarvik::TButtonEdit *Edit = nullptr;
    QLabel *Descricao = nullptr;
};

// A lookup edit named AName (the key typed, at most ADigitos digits) and its description label
// ALabelName, on one row of ALayout under the caption ALabel.
TCampoBusca CampoBusca(QFormLayout *ALayout, const char *AName, const QString &ALabel, const char *ALabelName,
                       int ADigitos);

// A grid of lines the form fills: whole rows chosen one at a time, nothing edited in place, the
// last column stretched. Unnamed: the base form takes every named control of its sheets for an
// editor.
QTableWidget *TabelaDeLinhas(QWidget *AParent, const QStringList &ACabecalhos);
// Row ALinha of such a grid shows ATextos, one a column.
void PreencherLinha(QTableWidget *ATabela, int ALinha, const QStringList &ATextos);

// A button at the end of a bar of buttons under such a grid; Enter does not press it.
QPushButton *BotaoDaBarra(QHBoxLayout *ABarra, const QString &ATexto);

// The editor takes digits only, at most ADigitos of them.
void SomenteDigitos(QLineEdit *AEditor, int ADigitos);

// Binds the editor through AVincular and gives it back the width the form designed for it: the
// binding would otherwise size it by its column.
void VincularComLargura(QWidget *AEditor, const std::function<void()> &AVincular);
