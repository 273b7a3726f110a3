#pragma once
// An IPTU launch is paid once: by its single quota (instalment 0) or by its instalments. Once a DAM
// of one option is paid, the DAMs of the other option are no longer printed, listed or charged as
// payable; a payment of one of them that still arrives is money received, posted and shown as a
// payment in duplicate so that the office can refund it.

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace UOpcoesPagamentoIPTU {

// A scalar subselect over the DAM row of alias AAlias (columns of TB_DAM): the id of the first
// paid DAM (payment date, then id) of the other option of the same IPTU launch, null for any other
// DAM. With AAntesDoPagamento, a paid row only counts a DAM of the other option paid before it: an
// earlier payment date, or the same day for a single quota; so of two payments of one launch,
// exactly the later one is in duplicate.
QString SqlDamPagoOutraOpcao(const QString &AAlias, bool AAntesDoPagamento);

// The DAM that paid a launch through the other option.
struct TDamPago {
    int32_t IdDam = 0;
    int32_t ParcelaNum = 0;
    QDate DataPagamento;
};

// The first paid DAM of the other option of DAM AIdDam's IPTU launch; none for a DAM of another
// kind or a launch paid by one option only. With ASomenteEmAberto, none for a paid DAM too.
std::optional<TDamPago> DamPagoOutraOpcao(const QSqlDatabase &ABanco, int32_t AIdDam, bool ASomenteEmAberto = false);

// "pela cota única (DAM 105) em 08/03/2024" / "pela parcela 1 (DAM 106) em 08/03/2024"
QString DescricaoPagamento(const TDamPago &APago);
// Why DAM AIdDam is no longer printed or charged.
QString MensagemNaoPagavel(int32_t AIdDam, const TDamPago &APago);
// The note of a payment that reached a launch already paid by the other option.
QString MensagemDuplicidade(const TDamPago &APago);

} // namespace UOpcoesPagamentoIPTU
