#pragma once
// A user's own account data as the access-control service answers it: identity and contact data,
// e-mail addresses, and accreditation requests with the company of each. No password, no account
// flags, no accreditations. Copies only: the tree outlives the object manager that loaded the user.

#include "Tarvik.XData.Json.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace Tarvik::Acesso {

struct TUsuario;

struct TUsuarioEmailDTO {
    QString Id;
    QString Email;
    bool Principal = false;
    TJsonText ToJson() const;
};

struct TEmpresaLicenciadaDTO {
    QString Cnpj;
    QString RazaoSocial;
    TJsonText ToJson() const;
};

class TSolicitacaoCredenciamentoDTO {
public:
    QString Id;
    QDateTime DataHora;
    std::optional<bool> Autorizado;
    std::optional<QDateTime> DataHoraAutorizacao;
    std::unique_ptr<TEmpresaLicenciadaDTO> EmpresaLicenciada;
    TJsonText ToJson() const;

private:
    // Part of the record's form, left empty by the builder.
    QString Nome;
    QString Usuario;
    QString Email;
};

class TUsuarioDTO {
public:
    // Builds the whole tree from the user, reading its lazy lists (the user's object manager must
    // still be open).
    explicit TUsuarioDTO(const TUsuario &AUsuario);

    QString Id;
    QString Usuario;
    QString Nome;
    QString Celular;
    std::vector<std::unique_ptr<TUsuarioEmailDTO>> Emails;
    std::vector<std::unique_ptr<TSolicitacaoCredenciamentoDTO>> SolicitacoesCredenciamento;

    // Members in the order above.
    TJsonText ToJson() const;
};

} // namespace Tarvik::Acesso
