#pragma once
// A bank agreement row as the collection tests save it: the FEBRABAN and the bank-slip fields both
// filled, so one agreement serves either layout by its type.

#include "Entidades.Klv.Arrecadacao.h"

#include <QDate>
#include <QString>

#include <memory>

inline std::shared_ptr<TConvenio> NovoConvenio(const QString &tipo, const std::shared_ptr<TBanco> &banco)
{
    auto convenio = std::make_shared<TConvenio>();
    convenio->Data = QDate(2024, 1, 2);
    convenio->Tipo = tipo;
    convenio->FebrabanProduto = "8";
    convenio->FebrabanSegmento = "1";
    convenio->FebrabanValor = "6";
    convenio->FebrabanEmpresa = "123";
    convenio->BacenAgencia = "1234";
    convenio->BacenConta = "99887";
    convenio->BacenCarteira = "17";
    convenio->Banco = banco;
    convenio->Pix = "N";
    return convenio;
}
