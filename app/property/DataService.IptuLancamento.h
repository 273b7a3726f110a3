#pragma once
// The IPTU launch service: the cancellation of one launch that is not emitted, in an open fiscal
// year. Headless as the batch service: the screen asks the confirmation and the reason and says
// the closing message; a refusal is an ERecusa.
//
// Built by the container (on the calling thread's connection) or over a given data-access object;
// the services it uses are resolved from the container on first use unless given.

#include "DataService.Interfaces.Imovel.h"

#include "Tarvik.Persistence.DAO.h"

class TIptuLancamentoService : public Tarvik::TGenericDataService<TIptuLancamento>, public IIptuLancamentoService {
public:
    explicit TIptuLancamentoService(std::shared_ptr<Tarvik::IDAO<TIptuLancamento>> ADAO = nullptr,
                                    std::shared_ptr<IIptuLoteService> AIptuLoteService = nullptr,
                                    std::shared_ptr<IParametroIptuService> AParametroIptuService = nullptr);

    // Nothing for an unknown launch.
    void CancelarLancamento(int32_t id_lancamento, const QString &AMotivo) override;

private:
    IIptuLoteService &IptuLoteService();
    IParametroIptuService &ParametroIptuService();

    std::shared_ptr<IIptuLoteService> FIptuLoteService;
    std::shared_ptr<IParametroIptuService> FParametroIptuService;
};
