#pragma once
// Taxpayers: the questions the registries ask by CPF or CNPJ, the active count of a list and the
// removal of a taxpayer with its lists.

#include "DataService.Interfaces.Cadastros.h"
#include "Tarvik.Persistence.DAO.h"

class TContribuinteService : public Tarvik::TGenericDataService<TContribuinte>, public IContribuinteService {
public:
    using Tarvik::TGenericDataService<TContribuinte>::TGenericDataService;

    // The registration status "ATIVA": the one counted as active.
    static inline const QString StatusAtivo = QStringLiteral("02");

    // The listing (whose statement exposes the STATUS column) counted, status StatusAtivo only.
    int32_t GetQtdContribuintesAtivos(const Tarvik::TListingSql &ALista) override;
    // Compares the digits of ACpfCnpj; AId > 0 leaves that taxpayer out (the one being edited).
    bool ExisteContribuinte(const QString &ACpfCnpj, int32_t AId) override;
    // Of the taxpayer with the lowest id holding the number; empty text / 0 when none.
    QString GetNomeContribuinte(const QString &ACpfCnpj) override;
    int32_t GetIdContribuinte(const QString &ACpfCnpj) override;
    // Removes the taxpayer with its status history, CNAEs and representatives in one transaction;
    // a failure rolls back and is raised unchanged. An id that no taxpayer has removes nothing.
    void DeletarContribuinte(int32_t AIdContribuinte) override;

private:
    std::shared_ptr<TContribuinte> PrimeiroComCpfCnpj(const QString &ACpfCnpj);
};
