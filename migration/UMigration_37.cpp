/*
 * Adds the original due date to the DAMs and fills it from the current one, then adds the
 * signature image and its hash to the parameters. The fill is a free function because migration 39
 * runs it again.
 */
#include "UMigration_37.h"

using namespace TDefine;

void TMigration_37::Up()
{
    const QString dam = QStringLiteral("TB_DAM");
    if (!Execute->ColumnExists(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"), dam)) {
        Message(QStringLiteral("Criando coluna \"DATA_VENCIMENTO_ORIGINAL\" na tabela \"TB_DAM\""));
        Execute->AddColumn(NewColumn(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"), dtDATE), dam, QStringLiteral("DATA_VENCIMENTO"));
        // Called only when the column has just been added; a later run of this migration does not
        // fill again.
        FillFirstDueDate(Connection());
    }
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    if (!Execute->ColumnExists(QStringLiteral("ASSINATURA_NOTA_IMG"), parametros)) {
        Message(QStringLiteral("Criando coluna \"ASSINATURA_NOTA_IMG\" na tabela \"TB_PARAMETROS\""));
        Execute->AddColumn(NewColumn(QStringLiteral("ASSINATURA_NOTA_IMG"), dtBLOB), parametros, QStringLiteral("ASSINATURA_NOTA2"));
    }
    // Placed right behind the image column, which must therefore exist by now.
    if (!Execute->ColumnExists(QStringLiteral("ASSINATURA_NOTA_IMG_HASH"), parametros)) {
        Message(QStringLiteral("Criando campo \"ASSINATURA_NOTA_IMG_HASH\" na tabela \"TB_PARAMETROS\""));
        Execute->AddColumn(NewColumn(QStringLiteral("ASSINATURA_NOTA_IMG_HASH"), dtVARCHAR, 32), parametros,
                           QStringLiteral("ASSINATURA_NOTA_IMG"));
    }
}

void FillFirstDueDate(const Tarvik::IDBConnectionPtr &AConnection)
{
    // The NULL test protects dates already recorded: a DAM whose due date moved after the first
    // fill keeps its original one.
    ExecuteSql(AConnection,
               QStringLiteral("UPDATE TB_DAM SET DATA_VENCIMENTO_ORIGINAL = DATA_VENCIMENTO WHERE DATA_VENCIMENTO_ORIGINAL IS NULL"));
}
