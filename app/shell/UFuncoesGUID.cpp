/*
 * Writes a newly created QUuid with its braces and turns the digits to upper case, since QUuid
 * gives them in lower case.
 */
#include "UFuncoesGUID.h"

#include <QUuid>

QString TFuncoesGUID::GenerateGUID() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }
