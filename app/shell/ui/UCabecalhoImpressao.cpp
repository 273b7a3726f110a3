/*
 * Builds the facts of the print header anew on each call and registers that function as the grid
 * print's provider, so nothing is kept here between prints.
 */
#include "UCabecalhoImpressao.h"

#include "Entidades.Klv.h"
#include "UFuncoes.h"
#include "UStringUtils.h"
#include "uGlobalConfig.h"

Tarvik::TPrintHeaderFacts FatosCabecalhoImpressao()
{
    Tarvik::TPrintHeaderFacts facts;
    // Without parameters the name, CNPJ and logo stay at their defaults; the user and time are
    // still filled.
    if (const std::shared_ptr<TParametro> parametros = Parametros()) {
        facts.Empresa = parametros->Nome;
        facts.CnpjFormatado = TFormatador::CNPJ(parametros->Cnpj);
        try {
            facts.Logomarca = GlobalConfig().Logomarca1();
        } catch (const std::exception &) {
            // An unreadable logo leaves the header without a picture; the print goes on.
        }
    }
    if (const Tarvik::IUserPtr usuario = GlobalConfig().UsuarioLogado())
        facts.Usuario = usuario->getUsuario();
    facts.DataHora = TFuncoes::getDataHoraCliente();
    return facts;
}

void InstalarCabecalhoImpressao() { Tarvik::TGridPrint::SetHeaderProvider(&FatosCabecalhoImpressao); }
