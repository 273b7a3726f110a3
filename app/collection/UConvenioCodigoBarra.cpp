#include "UConvenioCodigoBarra.h"

using namespace Tarvik;

namespace {

// The agreement an association names: its join column while unread, else the target's id.
int32_t idDe(const TLazy<TConvenio> &convenio)
{
    if (!convenio.Loaded())
        return convenio.Key().isNull() ? 0 : convenio.Key().toInt();
    const TConvenio *alvo = convenio.Get();
    return alvo ? alvo->IdConvenio : 0;
}

} // namespace

int32_t TConvenioDam::IdConvenio(IDAO<> &ADAO, const TDam &ADam)
{
    if (const int32_t proprio = idDe(ADam.Convenio))
        return proprio;
    for (const std::optional<int32_t> &idReceita : {ADam.Rec1Id, ADam.Rec2Id, ADam.Rec3Id, ADam.Rec4Id, ADam.Rec5Id}) {
        if (!idReceita)
            continue;
        const auto receita = std::static_pointer_cast<TReceita>(ADAO.Find(typeid(TReceita), QVariant(*idReceita)));
        if (receita)
            if (const int32_t convenio = idDe(receita->Convenio))
                return convenio;
    }
    return 0;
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
