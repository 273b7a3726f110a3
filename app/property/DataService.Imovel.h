#pragma once
// The property register's data service: owner changes and cancellations written as new versions,
// code and version numbers, cartographic locations and range counts, the checks the property
// forms ask, the web access code and the factor-item lookup.
//
// Built by the container (on the calling thread's connection) or over a given data-access object:
// the IPTU runs pass theirs, the fiscal-year service one that shares its connection and
// transaction. Every statement runs on that object's connection.

#include "DataService.Interfaces.Imovel.h"

#include "Tarvik.Persistence.DAO.h"

#include <memory>
#include <vector>

class TImovelService : public Tarvik::TGenericDataService<TImovel>, public IImovelService {
public:
    explicit TImovelService(std::shared_ptr<Tarvik::IDAO<TImovel>> ADAO = nullptr);

    // "0" when no item of the factor has that number.
    QString GetIdItem(const QString &fator, int32_t cod_item) override;
    int32_t getProxCodigoImovel() override;
    int32_t getProxCodigoImovel(bool AIncValue) override;
    // 0 for a code without versions, so that its next version is 1.
    int32_t getSequencialAtual(int32_t ACodigoImovel) override;
    int32_t getProxSequencial(int32_t ACodigoImovel) override;
    // Nothing for an unknown version; an unknown taxpayer fails inside the transaction.
    void AlterarProprietario(int32_t AIdItbi, int32_t AIdImovel, int32_t ANovoProprietarioId) override;
    void DevolverProprietario(int32_t AIdItbi, int32_t AIdImovel, int32_t AProprietarioId) override;
    void CancelarImovel(int32_t AIdImovel, int32_t AIdMotivoCancelamento) override;
    bool ExisteIPTULancado(int32_t ACodigoImovel) override;
    bool ExisteDebito(int32_t ACodigoImovel) override;
    bool ExisteImovel(int32_t distrito, int32_t setor, int32_t quadra, int32_t lote, int32_t unidade,
                      int32_t ACodigoImovel) override;
    // The stored code, else 10 random characters of 0-9 and A-F; stores nothing.
    QString GetSenhaWeb(const TImovel &imovel) override;
    // On the query's connection (the caller's transaction), else on the service's; opens none.
    void SalvarSenhaImovel(int32_t ACodigoImovel, const QString &senha, const Tarvik::IQueryPtr &Query) override;
    bool podeAlterarProprietario(int32_t id_imovel) override;
    // False for an unknown version: nothing to cancel.
    bool podeCancelar(int32_t id_imovel) override;
    bool podeCancelar(const TImovel &imovel) override;
    int32_t getQtdImoveisAtivos(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdImoveisCancelados(const Tarvik::TListingSql &ALista) override;
    // Empty text for an unknown version.
    QString LocalizacaoCartografica(int32_t AIdImovel) override;
    QString LocalizacaoCartografica(int32_t distrito, int32_t setor, int32_t quadra, int32_t lote,
                                    int32_t unidade) override;
    QString getMenorLocalizacaoCartografica() override;
    QString getMaiorLocalizacaoCartografica() override;
    int32_t qtdImoveisNaFaixa(int32_t distritoInicial, int32_t setorInicial, int32_t quadraInicial,
                              int32_t loteInicial, int32_t unidadeInicial, int32_t distritoFinal, int32_t setorFinal,
                              int32_t quadraFinal, int32_t loteFinal, int32_t unidadeFinal) override;
    int32_t qtdLancamentos(int32_t id_lote) override;
    int32_t qtdLancamentosPorStatus(int32_t id_lote, const QString &status) override;
    // "0" when no location factor has that description.
    QString getIdFatorLocalizacao(const QString &fator) override;

private:
    // The new version of the property of AIdImovel (copied from its current version) owned by the
    // taxpayer, with the history row AInicioHistorico + name + "(CPF: …)" or "(CNPJ: …)".
    void TrocarProprietario(int32_t AIdItbi, int32_t AIdImovel, int32_t AProprietarioId, const QString &AInicioHistorico);
    Tarvik::IQueryPtr NovaQuery();
    QString LocalizacaoExtrema(const QString &AFuncao);
    int32_t QtdImoveisDaLista(const Tarvik::TListingSql &ALista, bool ACancelados);
    int32_t QtdDams(const Tarvik::TCondition &ACondicao);

    std::vector<std::shared_ptr<TFatorItem>> FListaFatorItem;
    bool FListaFatorItemCarregada = false;
};
