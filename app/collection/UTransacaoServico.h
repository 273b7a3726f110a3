#pragma once
// A data service's writes in a transaction of its own (inside the caller's when one is open on
// the connection): the changes, the flush and the commit, or the rollback and the error raised
// again.

#include "Tarvik.Persistence.Interfaces.h"

template <class T, class F> void GravarEmTransacao(Tarvik::IDataService<T> &AServico, F &&AEscrita)
{
    AServico.StartTransaction();
    try {
        AEscrita();
        AServico.Flush();
        AServico.Commit();
    } catch (...) {
        AServico.Rollback();
        throw;
    }
}
