#pragma once
// The revenue codes' data service, and the date-dependent tables the tax forms ask of it: the
// INSS, IR and UFIR rows valid at a date (the latest row dated on or before it), the IR band of
// an amount, and why a withholding would not be charged.

#include "DataService.Interfaces.Arrecadacao.h"

#include "Tarvik.Persistence.DAO.h"

#include <optional>

class TReceitaService : public Tarvik::TGenericDataService<TReceita>, public IReceitaService {
public:
    explicit TReceitaService(std::shared_ptr<Tarvik::IDAO<TReceita>> ADAO = nullptr);

    // Empty text for a code that no revenue has.
    QString getNome(int32_t _id_receita) override;
    double getValorTetoINSS(const QDate &data) override;
    double getValorAliquotaINSS(const QDate &data) override;
    double getValorDeducaoSimplificada(const QDate &data) override;
    double getValorAliquotaIRPJ(const QDate &data) override;
    double getValorAliquotaIRPF(const QDate &data, double valor) override;
    double getValorDeducaoIRPF(const QDate &data, double valor) override;
    QString getMotivoNaoCobrancaINSS(const QDate &data) override;
    QString getMotivoNaoCobrancaIRPF(const QDate &data, double valor) override;
    QString getMotivoNaoCobrancaIRPJ(const QDate &data) override;
    double getValorUFIR(const QDate &data) override;
    // Without a revenue: the warning to the user, and false.
    void VerificarReceita(std::optional<int32_t> id_receita, const QString &nome_receita) override;
    bool ExisteTabelaIR(const QDate &data, int32_t id_ir) override;
    bool ExisteTabelaINSS(const QDate &data, int32_t id_inss) override;
    bool ExisteTabelaUFIR(const QDate &data, int32_t id_ufir) override;

private:
    std::shared_ptr<TInss> getTabelaINSS(const QDate &data);
    std::shared_ptr<TIr> getTabelaIR(const QDate &data);
    std::shared_ptr<TUfir> getTabelaUFIR(const QDate &data);
    // The rate or deduction (ACampo) of the band of the IR table valid at the date: the band with
    // the highest limit below the amount; without an amount, any band of that table. Null when
    // none qualifies.
    QVariant FaixaIR(const QDate &data, std::optional<double> valor, const QString &ACampo);
    template <class T> bool ExisteTabela(const QVariant &data, int32_t id, const QString &AChave);
};
