#include "UEncargosDam.h"

#include "UFuncoes.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Money.h"

using namespace Tarvik;

TParametrosMulta TParametrosMulta::Carregar(const IDBConnectionPtr &AConexao)
{
    TParametrosMulta parametros;
    IQueryPtr query = TFireDacQuery::New(AConexao);
    query->SQL() << QStringLiteral("select first 1 multa_diaria, multa_teto from tb_parametros");
    query->Open();
    if (!query->getDataset().Eof()) {
        parametros.MultaDiaria = query->Fields()[0].AsFloat();
        parametros.MultaTeto = query->Fields()[1].AsFloat();
    }
    return parametros;
}

double TEncargosDam::MultaAtraso(double ABase, const QDate &AVencimento, const QDate &ADataPosterior,
                                 const TParametrosMulta &AParametros)
{
    if (!AVencimento.isValid() || !ADataPosterior.isValid())
        return 0;
    const double dias = static_cast<double>(TFuncoesData::DiasEntre(ADataPosterior, AVencimento));
    const double multa = ABase * dias * AParametros.MultaDiaria / 100;
    const double teto = ABase * AParametros.MultaTeto / 100;
    return TMoney::Round(multa > teto ? teto : multa);
}

bool TEncargosDam::PermiteJuros(const QDate &AVencimento, const QDate &ADataPosterior)
{
    if (!AVencimento.isValid() || !ADataPosterior.isValid())
        return false;
    return AVencimento.toString(QStringLiteral("yyyyMM")) < ADataPosterior.toString(QStringLiteral("yyyyMM"));
}

TResultadoSelic TEncargosDam::JurosSelic(const IDBConnectionPtr &AConexao, double ABase, const QDate &AVencimento,
                                         const QDate &ADataPosterior, const QDate &APrimeiroMes)
{
    IQueryPtr faltas = TFireDacQuery::New(AConexao);
    faltas->SQL() << QStringLiteral("select resultado from selic_falta_mes(:data_vencimento, :data_pagamento)");
    faltas->setParamValue(QStringLiteral("data_vencimento"), AVencimento);
    faltas->setParamValue(QStringLiteral("data_pagamento"), ADataPosterior);
    faltas->Open();
    const int32_t mesesFaltando = faltas->getDataset().Eof() ? 0 : faltas->Fields()[0].AsInteger();
    faltas->Close();

    TResultadoSelic resultado;
    if (mesesFaltando > 0) {
        resultado.Mensagem = QStringLiteral("Tabela SELIC incompleta no período entre ") +
                             APrimeiroMes.toString(QStringLiteral("MM/yyyy")) + QStringLiteral(" e ") +
                             ADataPosterior.toString(QStringLiteral("MM/yyyy")) + QStringLiteral("!");
        return resultado;
    }
    resultado.Juros = TMoney::Round(ABase * TFuncoesSelic::selic_acumulada(AVencimento, ADataPosterior) / 100);
    return resultado;
}

double TEncargosDam::ComMultaAplicada(double ADevido, double APercentual)
{
    // The same steps as the service's new DAM (TDamService::AlterarVencimentoGerandoNovoDAM).
    const double aplicada = APercentual > 0 ? TMoney::Truncate(ADevido * APercentual / 100) : 0.0;
    return TMoney::Truncate(ADevido + aplicada);
}
