#pragma once
// The implementations of the payroll synchronisation's per-entity contracts: the generic REST
// data service over each entity and its generic data service. The employee's loads its three
// lists on Get, so that they travel with the answer.

#include "YelSync.Entidades.h"
#include "YelSync.Interfaces.h"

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

// The synchronisation a payroll system calls. Every operation finds the company by its CNPJ,
// then stores the whole batch in one transaction (or nothing), answering one response per record
// in input order. Records always land in the company found by the CNPJ, whatever company or key
// the client sends; concurrent batches of one company wait for each other.
class TYelSyncService : public Tarvik::TTarvikXDataService, public virtual Tarvik::IRestDataService, public IYelSyncService {
public:
    TYelSyncResponses EnviarLogs(const QString &Cnpj, const std::vector<TYelSyncLogDTO> &Logs) override;
    TYelSyncResponses EnviarFiliais(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncFilial>> &Filiais) override;
    TYelSyncResponses EnviarLotacoes(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncLotacao>> &Lotacoes) override;
    TYelSyncResponses EnviarCargos(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncCargo>> &Cargos) override;
    TYelSyncResponses EnviarVerbas(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncVerba>> &Verbas) override;
    TYelSyncResponses EnviarLocais(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncLocalTrabalho>> &Locais) override;
    TYelSyncResponses EnviarConvenios(const QString &Cnpj,
                                      const std::vector<std::shared_ptr<TYelSyncConvenioBanco>> &Convenios) override;
    TYelSyncResponses EnviarSindicatos(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncSindicato>> &Sindicatos) override;
    TYelSyncResponses EnviarFuncionarios(const QString &Cnpj, const QString &Competencia, int32_t Periodo, bool PeriodoFim,
                                         const std::vector<TYelSyncFuncionarioDTO> &Funcionarios) override;
    TYelSyncResponses EnviarDependentes(const QString &Cnpj, const std::vector<TYelSyncFuncionarioDependenteDTO> &Dependentes) override;
    TYelSyncResponses EnviarParcelamentos(const QString &Cnpj,
                                          const std::vector<TYelSyncFuncionarioParcelamentoDTO> &Parcelamentos) override;

    // The generic data operations are not offered: 403.
    std::type_index EntityClass() const override { return typeid(TYelSyncEmpresa); }
    void CheckPermission(Tarvik::TEntitySetPermission APermission) const override;
    Tarvik::TCriteria<> List() override;
    std::shared_ptr<Tarvik::TEntity> Get(const QVariant &Id) override;
    std::shared_ptr<Tarvik::TEntity> Post(const std::shared_ptr<Tarvik::TEntity> &Entity) override;
    std::shared_ptr<Tarvik::TEntity> Put(const std::shared_ptr<Tarvik::TEntity> &Entity) override;
    std::shared_ptr<Tarvik::TEntity> Patch(const std::shared_ptr<Tarvik::TEntity> &Entity) override;
    void Delete(const QVariant &Id) override;
    QString JsonSchema() override { return {}; }

private:
    using TLote = std::function<void(Tarvik::IDAO<> &, const std::shared_ptr<TYelSyncEmpresa> &, TYelSyncResponses &)>;
    // The frame of every operation: company, transaction, the batch, commit (rollback on error).
    TYelSyncResponses Sincronizar(const QString &Cnpj, std::size_t AQuantidade, const TLote &ALote);

    // The received registries of one class by their key members among the company's active rows.
    template <class E>
    TYelSyncResponses SincronizarPorChave(const QString &Cnpj, const std::vector<std::shared_ptr<E>> &AObjetos,
                                          const QStringList &AChaves);
    template <class E>
    TYelSyncResponses SincronizarPorChave(const QString &Cnpj, const std::vector<std::shared_ptr<E>> &AObjetos, const QString &AChave)
    {
        return SincronizarPorChave<E>(Cnpj, AObjetos, QStringList{AChave});
    }

    // The values whose names the target's class maps, except its key.
    static void CopiarValores(const QVariantMap &AOrigem, Tarvik::TEntity &ADestino);
};

} // namespace YelSync
