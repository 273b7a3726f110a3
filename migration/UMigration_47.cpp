#include "UMigration_47.h"

using namespace TDefine;

void TMigration_47::Up()
{
    if (Execute->TableExists(QStringLiteral("TB_MODELO_CERTIDAO_NEGATIVA"))) {
        Message(QStringLiteral("Atualizando tabela \"TB_MODELO_CERTIDAO_NEGATIVA\""));
        Execute->ExecuteScript(QStringLiteral("ALTER TABLE TB_MODELO_CERTIDAO_NEGATIVA ALTER TITULO TYPE VARCHAR(100)"));
    }
    // Asked first, so a run that stopped after adding it completes.
    AddColumnIfMissing(QStringLiteral("TB_CERTIDAO_NEGATIVA"), NewColumn(QStringLiteral("TITULO"), dtVARCHAR, 100));
}
