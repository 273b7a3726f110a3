#pragma once
// The implementations of the payroll synchronisation's per-entity contracts: the generic REST
// data service over each entity and its generic data service. The employee's loads its three
// lists on Get, so that they travel with the answer.

#include "YelSync.Entidades.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.XData.Server.Service.h"

namespace YelSync {

// What the synchronisation raises with a message of its own; answered 500 with the code
// "YelSyncException".
class EYelSyncException : public Tarvik::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EYelSyncException"); }
};

template <class E> class TYelSyncRestDataService : public Tarvik::TAbstractRestDataService<E> {};

class TYelSyncEmpresaService : public TYelSyncRestDataService<TYelSyncEmpresa> {};
class TYelSyncFilialService : public TYelSyncRestDataService<TYelSyncFilial> {};
class TYelSyncLotacaoService : public TYelSyncRestDataService<TYelSyncLotacao> {};
class TYelSyncCargoService : public TYelSyncRestDataService<TYelSyncCargo> {};
class TYelSyncVerbaService : public TYelSyncRestDataService<TYelSyncVerba> {};
class TYelSyncLocalTrabalhoService : public TYelSyncRestDataService<TYelSyncLocalTrabalho> {};
class TYelSyncConvenioBancoService : public TYelSyncRestDataService<TYelSyncConvenioBanco> {};
class TYelSyncSindicatoService : public TYelSyncRestDataService<TYelSyncSindicato> {};
class TYelSyncFuncionarioFinanceiroService : public TYelSyncRestDataService<TYelSyncFuncionarioFinanceiro> {};
class TYelSyncFuncionarioDependenteService : public TYelSyncRestDataService<TYelSyncFuncionarioDependente> {};
class TYelSyncFuncionarioParcelamentoService : public TYelSyncRestDataService<TYelSyncFuncionarioParcelamento> {};
class TYelSyncLogService : public TYelSyncRestDataService<TYelSyncLog> {};

class TYelSyncFuncionarioService : public TYelSyncRestDataService<TYelSyncFuncionario> {
public:
    // The generic criteria over employees.
    Tarvik::TCriteria<> List() override;
    // The generic result with its Dependentes, Parcelamentos and Financeiros loaded.
    std::shared_ptr<Tarvik::TEntity> Get(const QVariant &Id) override;
};

} // namespace YelSync
