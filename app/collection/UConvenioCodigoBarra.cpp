#include "UConvenioCodigoBarra.h"

#include "UFuncoes.h"

using namespace Tarvik;

int32_t TConvenioDam::IdConvenio(IDAO<> &ADAO, const TDam &ADam)
{
    if (const int32_t proprio = TFuncoesConvenio::id_convenio(ADam.Convenio))
        return proprio;
    return TFuncoesConvenio::id_convenio(ADAO, ADam);
}

std::optional<TConvenioCodigoBarra> TConvenioDam::Carregar(IDAO<> &ADAO, const TDam &ADam)
{
    const int32_t idConvenio = IdConvenio(ADAO, ADam);
    if (idConvenio == 0)
        return std::nullopt;
    const auto convenio = std::static_pointer_cast<TConvenio>(ADAO.Find(typeid(TConvenio), QVariant(idConvenio)));
    if (!convenio)
        return std::nullopt;

    TConvenioCodigoBarra dados;
    dados.IdConvenio = convenio->IdConvenio;
    dados.NumeroConvenio = convenio->NumeroConvenio.value_or(QString());
    dados.Tipo = convenio->Tipo.value_or(QString());
    dados.FebrabanProduto = convenio->FebrabanProduto;
    dados.FebrabanSegmento = convenio->FebrabanSegmento;
    dados.FebrabanValor = convenio->FebrabanValor;
    dados.FebrabanEmpresa = convenio->FebrabanEmpresa;
    const auto parametros = ADAO.CreateCriteria(typeid(TParametro)).Take(1).List();
    if (!parametros.empty())
        dados.CnpjMunicipio = std::static_pointer_cast<TParametro>(parametros.front())->Cnpj;
    if (const TBanco *banco = convenio->Banco.Get())
        dados.BancoCodigo = banco->Codigo;
    dados.BacenAgencia = convenio->BacenAgencia.value_or(QString());
    dados.BacenAgenciaDv = convenio->BacenAgenciaDv.value_or(QString());
    dados.BacenConta = convenio->BacenConta.value_or(QString());
    dados.BacenContaDv = convenio->BacenContaDv.value_or(QString());
    dados.BacenCedente = convenio->BacenCedente.value_or(QString());
    dados.BacenCedenteDv = convenio->BacenCedenteDv.value_or(QString());
    dados.BacenCarteira = convenio->BacenCarteira.value_or(QString());
    return dados;
}
