#pragma once
// The payroll synchronisation's contracts. IYelSyncService is the synchronisation a payroll
// system calls (model "YelSync", route YelSyncService, eleven POST operations whose JSON body
// holds the named parameters; each answers {"value": [...]} with one response per record, in
// input order). The thirteen per-entity contracts are the generic data-service contract of each
// entity, without EntitySetPermissions: every operation is refused with 403. Twelve carry model
// "YelSync"; IYelSyncFuncionarioService carries none, so no YelSync module serves it.

#include "YelSync.Entidades.DTO.h"
#include "YelSync.Entidades.h"

#include "Tarvik.XData.Reflection.h"

#include <memory>
#include <vector>

namespace YelSync {

using TYelSyncResponses = std::vector<TYelSyncResponse>;

class IYelSyncService {
public:
    virtual ~IYelSyncService() = default;

    virtual TYelSyncResponses EnviarLogs(const QString &Cnpj, const std::vector<TYelSyncLogDTO> &Logs) = 0;
    virtual TYelSyncResponses EnviarFiliais(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncFilial>> &Filiais) = 0;
    virtual TYelSyncResponses EnviarLotacoes(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncLotacao>> &Lotacoes) = 0;
    virtual TYelSyncResponses EnviarCargos(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncCargo>> &Cargos) = 0;
    virtual TYelSyncResponses EnviarVerbas(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncVerba>> &Verbas) = 0;
    virtual TYelSyncResponses EnviarLocais(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncLocalTrabalho>> &Locais) = 0;
    virtual TYelSyncResponses EnviarConvenios(const QString &Cnpj,
                                              const std::vector<std::shared_ptr<TYelSyncConvenioBanco>> &Convenios) = 0;
    virtual TYelSyncResponses EnviarSindicatos(const QString &Cnpj,
                                               const std::vector<std::shared_ptr<TYelSyncSindicato>> &Sindicatos) = 0;
    virtual TYelSyncResponses EnviarFuncionarios(const QString &Cnpj, const QString &Competencia, int32_t Periodo, bool PeriodoFim,
                                                 const std::vector<TYelSyncFuncionarioDTO> &Funcionarios) = 0;
    virtual TYelSyncResponses EnviarDependentes(const QString &Cnpj, const std::vector<TYelSyncFuncionarioDependenteDTO> &Dependentes) = 0;
    virtual TYelSyncResponses EnviarParcelamentos(const QString &Cnpj,
                                                  const std::vector<TYelSyncFuncionarioParcelamentoDTO> &Parcelamentos) = 0;
};

// The contract IYelSyncService with its eleven operations. AImplementationName and ACreate name
// and make the class that implements it (an IRestDataService that is also an IYelSyncService);
// without them the contract is not served and its routes answer 404. An EYelSyncException of an
// operation is answered 500 with the code "YelSyncException" and its message.
Tarvik::TRestDataContract YelSyncServiceContract(const QString &AImplementationName = {},
                                                 std::function<Tarvik::IRestDataServicePtr()> ACreate = {});

// Registers IYelSyncService (as YelSyncServiceContract() gives it) and the thirteen per-entity
// contracts with their implementations. The entities must be registered first.
void RegisterYelSyncContracts();

} // namespace YelSync
