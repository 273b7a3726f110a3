/*
 * Finds the newest successful backup event in the log and judges whether it is recent enough.
 */
#include "DataService.Log.h"

#include "UFuncoes.h"

using Tarvik::TExpression;

std::shared_ptr<TLogGeralSync> TLogService::UltimoBackup()
{
    return CreateCriteria()
        .Add(TExpression::Eq(QStringLiteral("Tipo"), QStringLiteral("BACKUP")))
        .Add(TExpression::Eq(QStringLiteral("Subtipo"), QStringLiteral("OK")))
        .AddOrder(QStringLiteral("DataHora"), Tarvik::TSortOrder::Descending)
        .Take(1)
        .UniqueResult();
}

bool TLogService::PossuiBackupNasUltimas24horas()
{
    const std::shared_ptr<TLogGeralSync> ultimo = UltimoBackup();
    if (!ultimo)
        return false;
    // Whole-day integer division: a gap of 86399999 ms gives 0 and counts as recent, 86400000 ms
    // gives 1 and does not.
    constexpr qint64 msecsPerDay = 86400000;
    return std::llabs(ultimo->DataHora.msecsTo(TFuncoes::getDataHoraCliente())) / msecsPerDay == 0;
}
