#include "UMigration_34.h"

void TMigration_34::Up()
{
    // One transaction: a stop leaves either the old row 0 with its references or the new copy
    // with the references moved, never references to a row that is gone.
    RunInTransaction(Connection(), [this] {
        Message(QStringLiteral("Criando novo \"TB_SERVICO\" para substituir o registro com \"ID\" zero"));
        Sql(QStringLiteral("INSERT INTO TB_SERVICO (ID_SERVICO, CODIGO_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, "
                           "INSS_DEDUCAO, IR_DEDUCAO, TAXA_COBRANCA, REDUCAO_BASE_CALCULO, OBSERVACAO) "
                           "SELECT GEN_ID(TB_SERVICO_PK, 1), CODIGO_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, "
                           "INSS_DEDUCAO, IR_DEDUCAO, TAXA_COBRANCA, REDUCAO_BASE_CALCULO, OBSERVACAO "
                           "FROM TB_SERVICO WHERE ID_SERVICO = 0"));
        Message(QStringLiteral("Reassociando serviços de \"TB_CONTRIBUINTE\" que possuam \"ID_SERVICO\" igual a zero"));
        Sql(QStringLiteral("UPDATE TB_CONTRIBUINTE SET ID_SERVICO = GEN_ID(TB_SERVICO_PK, 0) WHERE ID_SERVICO = 0"));
        Message(QStringLiteral("Reassociando serviços de \"TB_NOTA_FISCAL\" que possuam \"ID_SERVICO\" igual a zero"));
        Sql(QStringLiteral("UPDATE TB_NOTA_FISCAL SET ID_SERVICO = GEN_ID(TB_SERVICO_PK, 0) WHERE ID_SERVICO = 0"));
        Message(QStringLiteral("Excluindo \"TB_SERVICO\" com \"ID\" igual a zero"));
        Sql(QStringLiteral("DELETE FROM TB_SERVICO WHERE ID_SERVICO = 0"));
    });
}
