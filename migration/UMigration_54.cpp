#include "UMigration_54.h"

void TMigration_54::Up()
{
    // A group granted both the old and the new key holds the renamed key twice; the same right
    // either way, so the later row goes. Each row's hash covers its own id only: the rest stay valid.
    Message(QStringLiteral("Removendo permissões repetidas na tabela \"TB_ACESSO_PERMISSOES\""));
    Sql(QStringLiteral("DELETE FROM TB_ACESSO_PERMISSOES P WHERE EXISTS (SELECT 1 FROM TB_ACESSO_PERMISSOES O "
                       "WHERE O.GRUPO = P.GRUPO AND O.ITEM = P.ITEM AND O.ID < P.ID)"));
}
