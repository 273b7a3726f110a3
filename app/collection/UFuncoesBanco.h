#pragma once
// Between a bank's FEBRABAN code and its record.

#include "Tarvik.Persistence.Interfaces.h"

#include <QString>

#include <cstdint>

class TFuncoesBanco {
public:
    // The FEBRABAN code of the bank with that id; empty text when there is none.
    static QString CodigoFebraban(Tarvik::IDAO<> &ADAO, int32_t AIdBanco);
    static QString CodigoFebraban(int32_t AIdBanco);
    // The id of the bank with that FEBRABAN code; 0 when there is none.
    static int32_t IdBanco(Tarvik::IDAO<> &ADAO, const QString &ACodigoFebraban);
    static int32_t IdBanco(const QString &ACodigoFebraban);
};
