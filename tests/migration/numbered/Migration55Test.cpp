#include "KlvDatabase.h"

namespace {

class Migration55Test : public KlvDatabaseTest {
protected:
    QStringList Indexes()
    {
        return Rows("SELECT TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(I.RDB$RELATION_NAME) || ' ' || S.RDB$FIELD_POSITION || ' ' || "
                    "TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                    "WHERE I.RDB$INDEX_NAME IN ('TB_IMOVEL_IDX1', 'TB_IMOVEL_IDX2') ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
    }
};

} // namespace

// The property versions by code and the properties by inscription have their indexes, their
// columns in order; a second run leaves them as they are.
TEST_F(Migration55Test, IndexesThePropertiesCodeAndInscription)
{
    OpenAt(54);
    EXPECT_TRUE(Indexes().isEmpty());
    MigrateTo(55);
    const QStringList esperados = {"TB_IMOVEL_IDX1 TB_IMOVEL 0 CODIGO",          "TB_IMOVEL_IDX1 TB_IMOVEL 1 SEQUENCIAL",
                                   "TB_IMOVEL_IDX2 TB_IMOVEL 0 INSCRICAO_DISTRITO", "TB_IMOVEL_IDX2 TB_IMOVEL 1 INSCRICAO_SETOR",
                                   "TB_IMOVEL_IDX2 TB_IMOVEL 2 INSCRICAO_QUADRA",   "TB_IMOVEL_IDX2 TB_IMOVEL 3 INSCRICAO_LOTE",
                                   "TB_IMOVEL_IDX2 TB_IMOVEL 4 INSCRICAO_UNIDADE"};
    EXPECT_EQ(Indexes(), esperados);
    Exec("UPDATE VERSION SET CURRENT_VERSION = 54");
    MigrateTo(55);
    EXPECT_EQ(Indexes(), esperados);
}
