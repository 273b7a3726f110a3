#pragma once
// The IPTU batch service: the DAM heading lines of a batch, its due dates taken again from the
// fiscal year, its cancellation, the cancellation of its emission (of the whole batch or of one
// launch) and the recount of its totals (procedure IPTU_LOTE_PROCESSA).
//
// Headless: the screen asks the confirmation and the reason and passes the reason in, and says the
// closing message; a refusal (cancelled batch, closed fiscal year, emitted launches, paid DAM) is an
// ERecusa with nothing changed; false only for an unknown batch or launch. Every change runs in one transaction of the
// service's data-access object, rolled back and raised again on an error; the DAM service and the
// fiscal-year service work inside it on the same connection.
//
// Built by the container (on the calling thread's connection) or over a given data-access object;
// the services it uses are resolved from the container on first use unless given.

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Imovel.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Persistence.DAO.h"

class TIptuLoteService : public Tarvik::TGenericDataService<TIptuLote>, public IIptuLoteService {
public:
    explicit TIptuLoteService(std::shared_ptr<Tarvik::IDAO<TIptuLote>> ADAO = nullptr,
                              std::shared_ptr<IDamService> ADamService = nullptr,
                              std::shared_ptr<IParametroIptuService> AParametroIptuService = nullptr);

    // The standard second line of a batch's DAMs.
    static const QString Linha2Padrao;
    // "O exercício dd/mm/yyyy já está encerrado!"
    static QString MensagemExercicioEncerrado(const QDate &AExercicio);
    // The closing message of a whole batch's emission cancellation with n paid IPTU DAMs.
    static TMensagem MensagemCancelamentoEmissao(int32_t n);

    // Nothing for an unknown batch.
    void AlterarLinhasDAM(int32_t ALoteId, const QString &ALinha1, const QString &ALinha2) override;
    QString Linha1(int32_t ALoteId) override;
    QString Linha2(int32_t ALoteId) override;
    // Null for an unknown launch.
    std::shared_ptr<TIptuLote> FindByLancamento(int32_t AIdLancamento) override;
    // False for an unknown batch; refused for a year without parameters.
    bool AtualizarVencimentoLote(int32_t id_lote) override;
    void ExecuteProcedureIptuLoteProcessa(int32_t AIdLote) override;
    // Refused for a batch with emitted launches (their DAMs stay payable) or in a closed year.
    bool CancelarLote(int32_t id_lote, const QString &AMotivo) override;
    bool CancelarEmissao(int32_t id_lote, const QString &AMotivo) override;
    // A launch in "E" returns to "P" only when none of its IPTU DAMs is paid; the whole batch
    // cancels only those launches' DAMs. The screen says the closing message of the whole batch
    // (MensagemCancelamentoEmissao).
    bool CancelarEmissao(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo) override;
    bool LotePossuiLancamentosEmitidos(int32_t id_lote) override;

private:
    // The batch as stored now (the screens change batches through objects of their own).
    std::shared_ptr<TIptuLote> CarregarLote(int32_t id_lote);
    // Refuses (ERecusa) a batch whose fiscal year is closed.
    void RecusarExercicioEncerrado(const TIptuLote &ALote);
    IDamService &DamService();
    IParametroIptuService &ParametroIptuService();
    Tarvik::IQueryPtr NovaQuery();
    // Runs the changes and commits in one transaction; rolls back and raises on an error.
    template <class F> void EmTransacao(F &&AEscrita);
    // The batch's launches that the condition picks (or the one launch, when id_lancamento > 0)
    // take the status with the time, the logged user and the reason.
    void AlterarStatusLancamentos(int32_t id_lote, const QString &ANovoStatus, const QString &ACondicao,
                                  const QString &AMotivo, const QDateTime &AAgora, int32_t id_lancamento = 0);

    std::shared_ptr<IDamService> FDamService;
    std::shared_ptr<IParametroIptuService> FParametroIptuService;
};
