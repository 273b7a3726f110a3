/*
 * Finds the payment that settled an IPTU launch through the other option and words it for the
 * user. One function builds the SQL rule as text for embedding in queries, DamPagoOutraOpcao runs
 * that same rule for a single DAM, and the message functions turn its result into sentences that
 * share one description of the payment. No state is kept between calls.
 */
#include "UOpcoesPagamentoIPTU.h"

#include "Tarvik.Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace UOpcoesPagamentoIPTU {

// AAlias is pasted into the SQL as text, so it must be an alias from the code and not user input.
// The replacement runs after the pieces are joined and so reaches each %1, those of the optional
// condition included.
QString SqlDamPagoOutraOpcao(const QString &AAlias, bool AAntesDoPagamento)
{
    // On equal dates the quota counts as first: with quota and instalment 1 both paid on 08/03,
    // the instalment finds the quota, but the quota does not find the instalment.
    const QString antes =
        AAntesDoPagamento
            ? QStringLiteral(" and (%1.status is distinct from 'P' or o_pg.data_pagamento < %1.data_pagamento "
                             "or (o_pg.data_pagamento = %1.data_pagamento and o_pg.parcela_num = 0))")
            : QString();
    // "+ 0": the DAMs' index by type holds every IPTU DAM; read beside the document's it would be
    // walked whole for every row.
    return (QStringLiteral("(select first 1 o_pg.id_dam from tb_dam o_pg where %1.id_tipo_dam = 3 "
                           "and o_pg.id_tipo_dam + 0 = 3 and o_pg.id_documento = %1.id_documento and o_pg.status = 'P' "
                           "and o_pg.id_dam <> %1.id_dam "
                           "and ((o_pg.parcela_num = 0 and %1.parcela_num > 0) or (o_pg.parcela_num > 0 and %1.parcela_num = 0))") +
            antes + QStringLiteral(" order by o_pg.data_pagamento, o_pg.id_dam)"))
        .arg(AAlias);
}

std::optional<TDamPago> DamPagoOutraOpcao(const QSqlDatabase &ABanco, int32_t AIdDam, bool ASomenteEmAberto)
{
    QSqlQuery consulta(ABanco);
    consulta.setForwardOnly(true);
    // The subselect gives null when no other option was paid; the inner join then matches nothing,
    // and the empty result becomes nullopt.
    const QString sql = QStringLiteral("select p.id_dam, p.parcela_num, p.data_pagamento from tb_dam d "
                                       "join tb_dam p on (p.id_dam = %1) where d.id_dam = ?%2")
                            .arg(SqlDamPagoOutraOpcao(QStringLiteral("d"), false),
                                 ASomenteEmAberto ? QStringLiteral(" and d.status is distinct from 'P'") : QString());
    if (!consulta.prepare(sql))
        throw Tarvik::Exception(consulta.lastError().text());
    consulta.bindValue(0, AIdDam);
    if (!consulta.exec())
        throw Tarvik::Exception(consulta.lastError().text());
    if (!consulta.next())
        return std::nullopt;
    return TDamPago{consulta.value(0).toInt(), consulta.value(1).toInt(), consulta.value(2).toDate()};
}

QString DescricaoPagamento(const TDamPago &APago)
{
    const QString opcao = APago.ParcelaNum == 0 ? QStringLiteral("pela cota única")
                                                : QStringLiteral("pela parcela %1").arg(APago.ParcelaNum);
    return QStringLiteral("%1 (DAM %2) em %3").arg(opcao).arg(APago.IdDam).arg(APago.DataPagamento.toString(QStringLiteral("dd/MM/yyyy")));
}

QString MensagemNaoPagavel(int32_t AIdDam, const TDamPago &APago)
{
    return QStringLiteral("O DAM %1 não pode mais ser pago: o IPTU deste lançamento já foi pago %2.")
        .arg(AIdDam)
        .arg(DescricaoPagamento(APago));
}

QString MensagemDuplicidade(const TDamPago &APago)
{
    return QStringLiteral("Pagamento em duplicidade: o IPTU deste lançamento já foi pago %1.").arg(DescricaoPagamento(APago));
}

} // namespace UOpcoesPagamentoIPTU
