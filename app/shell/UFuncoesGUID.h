#pragma once

#include <QString>

class TFuncoesGUID {
public:
    // A new GUID in its registry form: 38 characters, braces, upper-case hexadecimal digits.
    static QString GenerateGUID();
};
