// The bar code and typeable line of a stored DAM: its agreement looked up, then the pure functions.

#include "UConvenioCodigoBarra.h"
#include "UFuncoesCodigoBarra.h"

#include "Tarvik.Persistence.DAO.h"

#include <type_traits>

using namespace Tarvik;

// The narrow inputs carry the entities' own id types.
static_assert(std::is_same_v<decltype(TDamCodigoBarra::IdDam), decltype(TDam::IdDam)>);
// Holds for the way back too: LerCodigoBarraFEBRABAN fills this field from the digits of a code.
static_assert(std::is_same_v<decltype(TCamposCodigoBarraFEBRABAN::IdDam), decltype(TDam::IdDam)>);

TDamCodigoBarra TFuncoesCodigoBarra::DadosDoDam(const TDam &ADam)
{
    // Only these four values reach the pure functions; a new input for them must be added to the
    // struct and copied here.
    TDamCodigoBarra dados;
    dados.IdDam = ADam.IdDam;
    dados.ValorTotal = ADam.ValorTotal;
    dados.DataVencimento = ADam.DataVencimento;
    dados.CodigoBarras = ADam.CodigoBarras;
    return dados;
}

QString TFuncoesCodigoBarra::CodigoBarra(const TDam &ADam)
{
    TGenericDAO<> dao;
    return CodigoBarra(ADam, dao);
}

QString TFuncoesCodigoBarra::CodigoBarra(const TDam &ADam, IDAO<> &ADAO)
{
    // When no agreement is found, the empty optional becomes a null pointer, which the pure
    // function answers with an empty text. The pointer refers to this local, which outlives the
    // call.
    const std::optional<TConvenioCodigoBarra> convenio = TConvenioDam::Carregar(ADAO, ADam);
    return CodigoBarra(DadosDoDam(ADam), convenio ? &*convenio : nullptr);
}

QString TFuncoesCodigoBarra::LinhaDigitavel(const TDam &ADam, const QString &ASeparador)
{
    TGenericDAO<> dao;
    return LinhaDigitavel(ADam, ASeparador, dao);
}

QString TFuncoesCodigoBarra::LinhaDigitavel(const TDam &ADam, const QString &ASeparador, IDAO<> &ADAO)
{
    // For a FEBRABAN agreement the line is built from the stored CodigoBarras copied by
    // DadosDoDam, not from the other values.
    const std::optional<TConvenioCodigoBarra> convenio = TConvenioDam::Carregar(ADAO, ADam);
    return LinhaDigitavel(DadosDoDam(ADam), convenio ? &*convenio : nullptr, ASeparador);
}
