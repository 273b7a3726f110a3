#pragma once
// The municipality's parameters: a single row, read afresh from the database at each request.

#include "DataService.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"

class TParametroService : public Tarvik::TGenericDataService<TParametro>, public IParametroService {
public:
    using Tarvik::TGenericDataService<TParametro>::TGenericDataService;
    // The first row, refreshed from the database; null when the table is empty.
    std::shared_ptr<TParametro> getParametroFromDB() override;
};
