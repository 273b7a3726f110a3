// The launchers of the DAM lists (issued, issued by kind, paid, cancelled, per taxpayer, IPTU).

#include "UFuncoes.Relatorios.h"

#include "Tarvik.Exceptions.h"
#include "UMensagemUsuario.h"

using namespace Tarvik;

namespace {

// The kinds the filter dialog offers; the query has one parameter for each.
constexpr int DAMTiposMaximo = 6;

// The two dates travel twice: Data1 and Data2 feed the period variables of the template, while the
// parameters data1 and data2 feed its queries.
TLancamentoRelatorio lancamentoDAMs(const QString &ARelatorio, const QDate &AD1, const QDate &AD2)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = ARelatorio;
    lancamento.Data1 = AD1;
    lancamento.Data2 = AD2;
    lancamento.Parametros.insert(QStringLiteral("data1"), AD1);
    lancamento.Parametros.insert(QStringLiteral("data2"), AD2);
    return lancamento;
}

// A typed code as an integer parameter; empty: null. Only digits pass.
QVariant codigoInteiro(const QString &ACodigo, const QString &AQual)
{
    const QString codigo = ACodigo.trimmed();
    // An empty code gives a QVariant that has type int but no value, so the caller still sets the
    // parameter and no code remains distinct from code 0.
    if (codigo.isEmpty())
        return QVariant(QMetaType::fromType<int>());
    bool ok = false;
    // toInt reads base 10 and refuses inner spaces, letters and numbers beyond 32 bits, so " 0042
    // " gives 42 while "3000000000" clears ok. It also accepts a sign, which is why "-5" and "+42"
    // need the two further tests below.
    const int valor = codigo.toInt(&ok);
    if (!ok || valor < 0 || codigo.contains(QLatin1Char('+')))
        ERecusa::Erro(QStringLiteral("Código de %1 inválido: \"%2\".").arg(AQual, ACodigo));
    return valor;
}

} // namespace

TLancamentoRelatorio TFuncoesRelatorios::LancamentoDAMsEmitidosReceita(const QDate &_D1, const QDate &_D2,
                                                                       const QStringList &_ListReceita)
{
    // Blank entries are dropped and repeated ones merged, in order of first appearance and with
    // case kept. {"A", " A ", "", "B"} leaves "A" and "B".
    QStringList tipos;
    for (const QString &tipo : _ListReceita)
        if (!tipo.trimmed().isEmpty() && !tipos.contains(tipo.trimmed()))
            tipos << tipo.trimmed();
    // The limit counts distinct kinds, so seven entries with one repeated still pass. Without this
    // refusal the loop below would drop the kinds after the sixth silently.
    if (tipos.size() > DAMTiposMaximo)
        ERecusa::Erro(QStringLiteral("Escolha no máximo %1 tipos de DAM.").arg(DAMTiposMaximo));
    // Parameter names count from 1 and the list from 0. With two kinds chosen, tipo_dam1 and
    // tipo_dam2 carry them and tipo_dam3 to tipo_dam6 are set to null.
    TLancamentoRelatorio lancamento = lancamentoDAMs(QStringLiteral("dams_emitidos_receita"), _D1, _D2);
    // Unused slots stay null and match no kind; nothing chosen matches none.
    for (int i = 0; i < DAMTiposMaximo; ++i)
        lancamento.Parametros.insert(QStringLiteral("tipo_dam%1").arg(i + 1),
                                     i < tipos.size() ? QVariant(tipos[i]) : QVariant(QMetaType::fromType<QString>()));
    return lancamento;
}

void TFuncoesRelatorios::ImprimirDAMsEmitidosReceita(const QDate &_D1, const QDate &_D2, const QStringList &_ListReceita)
{
    Lancar(LancamentoDAMsEmitidosReceita(_D1, _D2, _ListReceita));
}

// This list and the paid and cancelled ones take the same launch and differ in the template name
// alone. No status is passed and no statement is built here.
void TFuncoesRelatorios::ImprimirDAMsEmitidos(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoDAMs(QStringLiteral("dams_emitidos"), _D1, _D2));
}

void TFuncoesRelatorios::ImprimirDAMsPagos(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoDAMs(QStringLiteral("dams_pagos"), _D1, _D2));
}

void TFuncoesRelatorios::ImprimirDAMsCancelados(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoDAMs(QStringLiteral("dams_cancelados"), _D1, _D2));
}

TLancamentoRelatorio TFuncoesRelatorios::LancamentoDAMsStatusContribuinte(const QDate &_D1, const QDate &_D2,
                                                                          const QString &_contribuinte, const QString &_status)
{
    // Case and outer spaces are forgiven, so " p " picks the paid list. An unknown status returns
    // before the taxpayer code is read, so a malformed code raises nothing in that case.
    const QString status = _status.trimmed().toUpper();
    QString relatorio;
    if (status == QLatin1String("L"))
        relatorio = QStringLiteral("dams_emitido_contribuinte");
    else if (status == QLatin1String("P"))
        relatorio = QStringLiteral("dams_pago_contribuinte");
    else if (status == QLatin1String("C"))
        relatorio = QStringLiteral("dams_cancelado_contribuinte");
    else
        return TLancamentoRelatorio();
    TLancamentoRelatorio lancamento = lancamentoDAMs(relatorio, _D1, _D2);
    // Bound on every run: no code lists every taxpayer, never the one of an earlier run.
    lancamento.Parametros.insert(QStringLiteral("contribuinte"), codigoInteiro(_contribuinte, QStringLiteral("contribuinte")));
    return lancamento;
}

void TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(const QDate &_D1, const QDate &_D2, const QString &_contribuinte,
                                                        const QString &_status)
{
    const TLancamentoRelatorio lancamento = LancamentoDAMsStatusContribuinte(_D1, _D2, _contribuinte, _status);
    // An empty Relatorio is the sign for an unknown status, and it must be tested before Lancar,
    // which would otherwise get a launch without a template.
    if (!lancamento.Relatorio.isEmpty())
        Lancar(lancamento);
}

TLancamentoRelatorio TFuncoesRelatorios::LancamentoDAMsIPTU(const QDate &_D1, const QDate &_D2, const QString &_imovel_id,
                                                            const QString &_contribuinte_id, const QString &_status_dam)
{
    // The launch starts blank instead of coming from lancamentoDAMs, so Data1 and Data2 stay
    // invalid dates and the period reaches the queries as parameters only.
    TLancamentoRelatorio lancamento;
    // Only the code that wins is read and bound. With property "12" and taxpayer "abc" the launch
    // is dams_iptu_imovel with cod_imovel 12, and "abc" raises nothing.
    if (!_imovel_id.trimmed().isEmpty()) {
        lancamento.Relatorio = QStringLiteral("dams_iptu_imovel");
        lancamento.Parametros.insert(QStringLiteral("cod_imovel"), codigoInteiro(_imovel_id, QStringLiteral("imóvel")));
    } else if (!_contribuinte_id.trimmed().isEmpty()) {
        lancamento.Relatorio = QStringLiteral("dams_iptu_contribuinte");
        lancamento.Parametros.insert(QStringLiteral("cod_contribuinte"),
                                     codigoInteiro(_contribuinte_id, QStringLiteral("contribuinte")));
    } else {
        lancamento.Relatorio = QStringLiteral("dams_iptu");
    }
    // The period is the fiscal year of the IPTU lot; these layouts print no period.
    lancamento.Parametros.insert(QStringLiteral("status_dam"), _status_dam.trimmed().toUpper());
    lancamento.Parametros.insert(QStringLiteral("data_inicio"), _D1);
    lancamento.Parametros.insert(QStringLiteral("data_fim"), _D2);
    lancamento.Visiveis.insert(QStringLiteral("logomarca2"), false);
    return lancamento;
}

void TFuncoesRelatorios::ImprimirDAMsIPTUEscolha(const QDate &_D1, const QDate &_D2, const QString &_imovel_id,
                                                 const QString &_contribuinte_id, const QString &_status_dam)
{
    // The codes go through as typed, so the template depends on which of them is filled.
    Lancar(LancamentoDAMsIPTU(_D1, _D2, _imovel_id, _contribuinte_id, _status_dam));
}

void TFuncoesRelatorios::ImprimirDAMsIPTU(const QDate &_D1, const QDate &_D2, const QString &_status_dam)
{
    Lancar(LancamentoDAMsIPTU(_D1, _D2, QString(), QString(), _status_dam));
}

void TFuncoesRelatorios::ImprimirDAMsIPTUContribuinte(const QDate &_D1, const QDate &_D2, const QString &_contribuinte_id,
                                                      const QString &_status_dam)
{
    // Two empty codes give the general launch, which is then turned into the taxpayer one. An
    // empty _contribuinte_id therefore keeps the taxpayer layout with a null code, where
    // ImprimirDAMsIPTUEscolha would change to dams_iptu.
    TLancamentoRelatorio lancamento = LancamentoDAMsIPTU(_D1, _D2, QString(), QString(), _status_dam);
    lancamento.Relatorio = QStringLiteral("dams_iptu_contribuinte");
    lancamento.Parametros.insert(QStringLiteral("cod_contribuinte"), codigoInteiro(_contribuinte_id, QStringLiteral("contribuinte")));
    Lancar(lancamento);
}

void TFuncoesRelatorios::ImprimirDAMsIPTUImovel(const QDate &_D1, const QDate &_D2, const QString &_imovel_id,
                                                const QString &_status_dam)
{
    // As for the taxpayer, the property layout is forced after the general launch is built, so an
    // empty property code stays on this layout and is bound as null.
    TLancamentoRelatorio lancamento = LancamentoDAMsIPTU(_D1, _D2, QString(), QString(), _status_dam);
    lancamento.Relatorio = QStringLiteral("dams_iptu_imovel");
    lancamento.Parametros.insert(QStringLiteral("cod_imovel"), codigoInteiro(_imovel_id, QStringLiteral("imóvel")));
    Lancar(lancamento);
}
