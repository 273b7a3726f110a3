#pragma once
// Issuing a clearance certificate: the taxpayer's debts decide the result (positive certificates
// are recorded too), the number comes from the parameters, the text from the chosen model with its
// placeholders filled. Runs on the calling thread's connection.

#include <QString>

#include <cstdint>

struct TContribuinte;

class TEmissaoCertidaoNegativa {
public:
    // The default model's title: its certificates keep no title of their own.
    static const QString TituloModeloPadrao;

    // Refuses (ERecusa) a missing or unknown taxpayer ("Informe o contribuinte!") or model
    // ("Modelo de Certidão Negativa não encontrado!") before anything is written.
    static void Validar(int32_t AIdContribuinte, int32_t AIdModelo);
    // Validates, then records the certificate in one transaction; answers its id.
    static int32_t Emitir(int32_t AIdContribuinte, int32_t AIdModelo);
    // The model's text with "{EMPRESA_NOME}", "{CONTRIBUINTE_NOME}", "{CONTRIBUINTE_CPF_CNPJ_SIGLA}"
    // and "{CONTRIBUINTE_CPF_CNPJ}" replaced in that order, whatever their letter case.
    static QString TextoDoModelo(const QString &ALegislacao, const QString &AEmpresa, const TContribuinte &AContribuinte);
};
