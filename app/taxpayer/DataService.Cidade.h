#pragma once
// Cities: the address editors hold a city as its IBGE code and find it here.

#include "DataService.Interfaces.Cadastros.h"
#include "Tarvik.Persistence.DAO.h"

class TCidadeService : public Tarvik::TGenericDataService<TCidade>, public ICidadeService {
public:
    using Tarvik::TGenericDataService<TCidade>::TGenericDataService;
    // The city whose code is exactly the text given (no trimming, no zero filling), or null;
    // two cities with the code raise the not-unique error.
    std::shared_ptr<TCidade> GetCidadeByIbge(const QString &ACodigoIbge) override;
};
