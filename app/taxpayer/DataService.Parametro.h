#pragma once
// The municipality's parameters: a single row, read afresh from the database at each request,
// and the readings of its columns that every reader shares.

#include "DataService.Interfaces.Cadastros.h"
#include "Tarvik.Persistence.DAO.h"

class TParametroService : public Tarvik::TGenericDataService<TParametro>, public IParametroService {
public:
    using Tarvik::TGenericDataService<TParametro>::TGenericDataService;
    // The row, refreshed from the database through the service's object manager, so a change
    // written by another connection is seen; null when the table is empty. The images are not
    // read (TParametroLogomarca maps them apart).
    std::shared_ptr<TParametro> getParametroFromDB() override;
};

// Where the provider's bank data are printed: on the service invoice when EXIBIR_BANCO_PRESTADOR
// contains "NF", on the payment order when it contains "OP"; null prints them nowhere.
bool ExibirBancoPrestadorNaNota(const TParametro &AParametro);
bool ExibirBancoPrestadorNaOp(const TParametro &AParametro);

// The emission dialog's preset for printing the payment order: IMPRIMIR_OP, null counting as "S".
bool ImprimirOp(const TParametro &AParametro);

// The parameters are configured: the row exists and its CNPJ is not empty. Without it the
// functions that need the municipality's data show MensagemParametrosNaoConfigurados.
bool ParametrosConfigurados(const std::shared_ptr<const TParametro> &AParametro);
extern const QString MensagemParametrosNaoConfigurados;
