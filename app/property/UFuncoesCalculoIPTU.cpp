#include "UFuncoesCalculoIPTU.h"

#include <QHash>

QString TFuncoesCalculoIPTU::getFormulaPadrao(const QString &tipo_formula)
{
    static const QHash<QString, QString> padroes{
        {QStringLiteral("VVT"), QStringLiteral("VVT := (AREA_TERRENO * FRACAO_IDEAL) * VALOR_M2_TERRENO * "
                                               "FATOR_LOCALIZACAO * TOPOGRAFIA * SITUACAO * PEDOLOGIA;")},
        {QStringLiteral("VVE"),
         QStringLiteral("VVE := AREA_UNIDADE * VALOR_M2_EDIFICADO * (CATEGORIA / 100) * SUBTIPO * CONSERVACAO;")},
        {QStringLiteral("VVI"), QStringLiteral("VVI := VVT + VVE;")},
        {QStringLiteral("IPTU"), QStringLiteral("IPTU_VALOR := VVI * (IPTU_ALIQUOTA / 100);")},
        {QStringLiteral("TCL"), QStringLiteral("TCL_VALOR := (TCL_ALIQUOTA / 100) * UFM_VALOR * AREA_UNIDADE;")},
        {QStringLiteral("TCC"), QStringLiteral("TCC_VALOR := (TCC_ALIQUOTA / 100) * UFM_VALOR * TCC_TESTADA;")},
        {QStringLiteral("TLP"), QStringLiteral("TLP_VALOR := (TLP_ALIQUOTA / 100) * UFM_VALOR * TLP_TESTADA;")},
        {QStringLiteral("TIP"), QStringLiteral("TIP_VALOR := (TIP_ALIQUOTA / 100) * UFM_VALOR * TIP_TESTADA;")},
    };
    const auto padrao = padroes.constFind(tipo_formula.toUpper());
    return padrao == padroes.constEnd() ? QString() : *padrao + QStringLiteral("\r\n");
}
