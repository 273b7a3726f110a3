#pragma once
// The services of the municipality's parameters, taxpayers and cities.
// How the business service interfaces work: DataService.Interfaces.h.

#include "Entidades.Klv.Parametros.h"
#include "Entidades.Klv.Contribuinte.h"
#include "Entidades.Klv.Enderecos.h"

#include "Tarvik.Persistence.Drivers.Interfaces.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Persistence.SqlCondition.h"

#include <QDate>
#include <QVariant>

#include <functional>
#include <optional>

class IParametroService : public virtual Tarvik::IDataService<TParametro> {
    TARVIK_INTERFACE(IParametroService, Tarvik::IDataService<TParametro>,
                     QStringLiteral("DataService.Interfaces.IParametroService"))
public:
    // The single parameters row, refreshed from the database.
    virtual std::shared_ptr<TParametro> getParametroFromDB() = 0;
};

class IContribuinteService : public virtual Tarvik::IDataService<TContribuinte> {
    TARVIK_INTERFACE(IContribuinteService, Tarvik::IDataService<TContribuinte>,
                     QStringLiteral("DataService.Interfaces.IContribuinteService"))
public:
    // Rows of the listing (its statement with its values) that are active taxpayers.
    virtual int32_t GetQtdContribuintesAtivos(const Tarvik::TListingSql &ALista) = 0;
    // Another taxpayer (key other than AId) has the CPF or CNPJ.
    virtual bool ExisteContribuinte(const QString &ACpfCnpj, int32_t AId) = 0;
    virtual QString GetNomeContribuinte(const QString &ACpfCnpj) = 0;
    virtual int32_t GetIdContribuinte(const QString &ACpfCnpj) = 0;
    // Removes the taxpayer with its lists.
    virtual void DeletarContribuinte(int32_t AIdContribuinte) = 0;
};

class ICidadeService : public virtual Tarvik::IDataService<TCidade> {
    TARVIK_INTERFACE(ICidadeService, Tarvik::IDataService<TCidade>, QStringLiteral("DataService.Interfaces.ICidadeService"))
public:
    // The city with that IBGE code, or null.
    virtual std::shared_ptr<TCidade> GetCidadeByIbge(const QString &ACodigoIbge) = 0;
};
