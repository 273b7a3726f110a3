#pragma once
// Agreements and DAMs as the bar-code functions read them (UFuncoesCodigoBarra.h), for the tests
// and the benchmark.

#include "UFuncoesCodigoBarra.h"

#include <QDate>
#include <QString>

namespace CodigoBarraExemplo {

inline TConvenioCodigoBarra ConvenioFebraban(const QString &segmento = QStringLiteral("1"),
                                             const QString &tipoValor = QStringLiteral("6"),
                                             const QString &empresa = QStringLiteral("123"))
{
    TConvenioCodigoBarra convenio;
    convenio.Tipo = "FEBRABAN";
    convenio.FebrabanProduto = "8";
    convenio.FebrabanSegmento = segmento;
    convenio.FebrabanValor = tipoValor;
    convenio.FebrabanEmpresa = empresa;
    convenio.CnpjMunicipio = "12345678000195";
    return convenio;
}

inline TConvenioCodigoBarra ConvenioBacen(const QString &banco)
{
    TConvenioCodigoBarra convenio;
    convenio.Tipo = "BACEN";
    convenio.BancoCodigo = banco;
    convenio.BacenAgencia = "1234";
    convenio.BacenAgenciaDv = "5";
    convenio.BacenConta = "12345";
    convenio.BacenContaDv = "6";
    convenio.BacenCedente = "12345678";
    convenio.BacenCedenteDv = "9";
    convenio.BacenCarteira = banco == "237" ? "09" : "18";
    return convenio;
}

inline TDamCodigoBarra Dam(int32_t id, double valor, QDate vencimento)
{
    TDamCodigoBarra dam;
    dam.IdDam = id;
    dam.ValorTotal = valor;
    dam.DataVencimento = vencimento;
    return dam;
}

} // namespace CodigoBarraExemplo
