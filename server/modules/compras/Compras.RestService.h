#pragma once
// The purchasing services: suppliers fully generic; technicians and fiscal-regularity types read
// only, one record by key for support users alone.

#include "Compras.Entidades.h"
#include "Tarvik.XData.Server.Service.h"

namespace Compras {

class TFornecedorService : public Tarvik::TAbstractRestDataService<TFornecedor> {};

class TProfissionalTecnicoService : public Tarvik::TAbstractRestDataService<TProfissionalTecnico> {
public:
    Tarvik::TCriteria<> List() override;
    // 403 "Permissão negada." to a caller who is not a support user, before any lookup.
    std::shared_ptr<Tarvik::TEntity> Get(const QVariant &Id) override;
    std::shared_ptr<Tarvik::TEntity> Put(const std::shared_ptr<Tarvik::TEntity> &Entity) override;
};

class TTipoRegularidadeFiscalService : public Tarvik::TAbstractRestDataService<TTipoRegularidadeFiscal> {
public:
    Tarvik::TCriteria<> List() override;
    // 403 "Permissão negada." to a caller who is not a support user, before any lookup.
    std::shared_ptr<Tarvik::TEntity> Get(const QVariant &Id) override;
};

} // namespace Compras
