#include "KlvDatabase.h"

namespace {

class Migration53Test : public KlvDatabaseTest {
protected:
    QStringList Indexes()
    {
        return Rows("SELECT TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(I.RDB$RELATION_NAME) || ' ' || TRIM(S.RDB$FIELD_NAME) "
                    "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                    "WHERE I.RDB$INDEX_NAME IN ('TB_NOTA_FISCAL_IDX1', 'TB_DAM_IDX3', 'TB_DAM_IDX4', 'TB_ALVARA_IDX1', 'TB_HABITE_IDX1', "
                    "'TB_ITBI_IDX1', 'TB_CONTRIBUINTE_IDX1') ORDER BY 1");
    }
};

} // namespace

// The workspaces' month filters, the paid DAMs' payment date and the taxpayers' order by name
// have their indexes; a second run leaves them as they are.
TEST_F(Migration53Test, IndexesTheWorkspacesDatesAndTheTaxpayersName)
{
    OpenAt(52);
    EXPECT_TRUE(Indexes().isEmpty());
    MigrateTo(53);
    const QStringList esperados = {"TB_ALVARA_IDX1 TB_ALVARA DATA_LANCAMENTO", "TB_CONTRIBUINTE_IDX1 TB_CONTRIBUINTE NOME",
                                   "TB_DAM_IDX3 TB_DAM DATA_LANCAMENTO", "TB_DAM_IDX4 TB_DAM DATA_PAGAMENTO", "TB_HABITE_IDX1 TB_HABITE DATA_EMISSAO",
                                   "TB_ITBI_IDX1 TB_ITBI DATA_TRANSACAO", "TB_NOTA_FISCAL_IDX1 TB_NOTA_FISCAL DATA_LANCAMENTO"};
    EXPECT_EQ(Indexes(), esperados);
    Exec("UPDATE VERSION SET CURRENT_VERSION = 52");
    MigrateTo(53);
    EXPECT_EQ(Indexes(), esperados);
}
