#pragma once
// TModalidadeService: the generic REST data service over the bidding modalities, keyed by their
// integer code.

#include "Qen.Entidades.h"
#include "Tarvik.XData.Server.Service.h"

namespace Qen {

class TModalidadeService : public Tarvik::TAbstractRestDataService<TModalidade> {
public:
    Tarvik::TCriteria<> List() override;
    // The value is the modality's Codigo.
    std::shared_ptr<Tarvik::TEntity> Get(const QVariant &Id) override;
};

} // namespace Qen
