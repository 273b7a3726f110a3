#pragma once
// The fiscal-year service: opens a year blank or as a copy of another, deletes a year with its
// records, stores the single rate of mode "U", and answers what other screens ask about years.
//
// Every statement of an operation runs on the service's connection inside the operation's
// transaction; the property service it asks for factor ids shares that connection, manager and
// transaction, so it sees the location factors inserted a moment before.

#include "DataService.Imovel.h"

#include "Tarvik.Persistence.DAO.h"

class TParametroIptuService : public Tarvik::TGenericDataService<TParametroIptu>, public IParametroIptuService {
public:
    explicit TParametroIptuService(std::shared_ptr<Tarvik::IDAO<TParametroIptu>> ADAO = nullptr);

    // False for a date without a year.
    bool ExercicioEncerrado(const QDate &data_exercicio) override;
    bool ExisteDataExercicio(const QDate &data) override;
    bool ExisteExercicio() override;
    bool ExisteExercicioAberto() override;
    // An invalid date when there is no year.
    QDate PegarUltimoExercício() override;
    QStringList ProcessarNovoExercicio(const QDate &data_exercicio, const QDate &data_referencia) override;
    // CopiarDoExercicio: a QDate, or null for a blank year.
    QStringList ProcessarNovoExercicio(const QDate &data_exercicio, const QDate &data_referencia,
                                       const QVariant &CopiarDoExercicio) override;
    bool PodeExcluirExercicio(const QDate &data_exercicio) override;
    // The year's glebe bands stay.
    void ExcluirExercicio(const QDate &data_exercicio) override;
    void InserirValoresIniciaisFatoresTerrenoEdificacao(const QDate &data_exercicio) override;
    void SalvarAliquotaUnica(const QDate &data_exercicio, std::optional<double> aliquota) override;

    // The property service on this service's manager and transaction.
    IImovelService &ImovelService();

private:
    void Executar(const QString &ASql, const QVariantMap &AParametros);
    // A set-up step whose failure leaves its rows out and the rest of the opening going on; the
    // opening answers every failed step with its error.
    void ExecutarIgnorandoErro(const QString &ASql, const QVariantMap &AParametros);
    void PreparacaoEmBranco(const QDate &data_exercicio);
    void PreparacaoPorCopia(const QDate &data_exercicio, const QDate &origem);

    std::shared_ptr<IImovelService> FImovelService;
    // The set-up steps of the opening under way that failed: statement and error.
    QStringList FEtapasComErro;
};
