#pragma once
// The services of the Klv module. A revenue code's list reads each code's agreement in the same
// query when the client asks for expanded replies; a single code comes with its agreement.

#include "Klv.Entidades.h"
#include "Tarvik.XData.Server.Service.h"

namespace Klv {

class TReceitaService : public Tarvik::TAbstractRestDataService<TReceita> {
public:
    Tarvik::TCriteria<> List() override;
    std::shared_ptr<Tarvik::TEntity> Get(const QVariant &Id) override;
};

class TConvenioService : public Tarvik::TAbstractRestDataService<TConvenio> {};

} // namespace Klv
