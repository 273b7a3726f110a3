/*
 * Copies a loaded user into a tree of plain records and writes that tree as JSON text. The
 * TUsuarioDTO constructor does the reading from the entities; the ToJson methods then work on the
 * copies alone, each parent embedding the text its children return.
 */
#include "Acesso.DTO.h"

#include "Acesso.Entidades.h"
#include "Tarvik.XData.EntityJson.h"

namespace Tarvik::Acesso {

namespace {

// An empty optional becomes an explicit JSON null, not an empty text or a made-up date.
QJsonValue optionalDateTime(const std::optional<QDateTime> &value)
{
    return value ? QJsonValue(JsonDateTimeText(*value)) : QJsonValue(QJsonValue::Null);
}

} // namespace

TJsonText TUsuarioEmailDTO::ToJson() const
{
    return TJsonObjectWriter()
        .Add(QStringLiteral("Id"), Id)
        .Add(QStringLiteral("Email"), Email)
        .Add(QStringLiteral("Principal"), Principal)
        .Text();
}

TJsonText TEmpresaLicenciadaDTO::ToJson() const
{
    return TJsonObjectWriter().Add(QStringLiteral("Cnpj"), Cnpj).Add(QStringLiteral("RazaoSocial"), RazaoSocial).Text();
}

// Keeps three states of Autorizado apart: null while undecided, true when granted, false when
// refused.
TJsonText TSolicitacaoCredenciamentoDTO::ToJson() const
{
    return TJsonObjectWriter()
        .Add(QStringLiteral("Id"), Id)
        .Add(QStringLiteral("Nome"), Nome)
        .Add(QStringLiteral("Usuario"), Usuario)
        .Add(QStringLiteral("Email"), Email)
        .Add(QStringLiteral("DataHora"), JsonDateTimeText(DataHora))
        .Add(QStringLiteral("Autorizado"), Autorizado ? QJsonValue(*Autorizado) : QJsonValue(QJsonValue::Null))
        .Add(QStringLiteral("DataHoraAutorizacao"), optionalDateTime(DataHoraAutorizacao))
        .Add(QStringLiteral("EmpresaLicenciada"),
             EmpresaLicenciada ? EmpresaLicenciada->ToJson() : TJsonText(QJsonValue(QJsonValue::Null)))
        .Text();
}

// A user without a Celular gets an empty text, so the answer does not tell an absent number from
// an empty one.
TUsuarioDTO::TUsuarioDTO(const TUsuario &AUsuario)
    : Id(AUsuario.Id), Usuario(AUsuario.Usuario), Nome(AUsuario.Nome), Celular(AUsuario.Celular.value_or(QString()))
{
    for (const TUsuarioEmail *email : AUsuario.Emails)
        Emails.push_back(std::make_unique<TUsuarioEmailDTO>(TUsuarioEmailDTO{email->Id, email->Email, email->Principal}));
    for (const TUsuarioSolicitacaoCredenciamento *solicitacao : AUsuario.SolicitacoesCredenciamentos) {
        auto record = std::make_unique<TSolicitacaoCredenciamentoDTO>();
        record->Id = solicitacao->Id;
        record->DataHora = solicitacao->DataHora;
        record->Autorizado = solicitacao->Autorizado;
        record->DataHoraAutorizacao = solicitacao->DataHoraAutorizacao;
        const TEmpresaLicenciada *empresa = solicitacao->EmpresaLicenciada.Get();
        // A request without a company still gets a record with both fields empty, so its JSON
        // shows an object there and not null.
        record->EmpresaLicenciada = std::make_unique<TEmpresaLicenciadaDTO>(
            empresa ? TEmpresaLicenciadaDTO{empresa->Cnpj, empresa->RazaoSocial} : TEmpresaLicenciadaDTO{});
        SolicitacoesCredenciamento.push_back(std::move(record));
    }
}

TJsonText TUsuarioDTO::ToJson() const
{
    // The lists are rendered before the parent object, which takes their finished text. Elements
    // keep the order in which the constructor read them.
    TJsonArrayWriter emails;
    for (const auto &email : Emails)
        emails.Add(email->ToJson());
    TJsonArrayWriter solicitacoes;
    for (const auto &solicitacao : SolicitacoesCredenciamento)
        solicitacoes.Add(solicitacao->ToJson());
    return TJsonObjectWriter()
        .Add(QStringLiteral("Id"), Id)
        .Add(QStringLiteral("Usuario"), Usuario)
        .Add(QStringLiteral("Nome"), Nome)
        .Add(QStringLiteral("Celular"), Celular)
        .Add(QStringLiteral("Emails"), emails.Text())
        .Add(QStringLiteral("SolicitacoesCredenciamento"), solicitacoes.Text())
        .Text();
}

} // namespace Tarvik::Acesso
