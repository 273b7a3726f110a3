/*
 * Adds the GLEBA column to TB_IMOVEL with "N" as its fill value, then creates TB_FATOR_GLEBA with
 * its sequence, primary key and foreign key.
 */
#include "UMigration_48.h"

using namespace TDefine;

void TMigration_48::Up()
{
    AddFilledColumn(QStringLiteral("TB_IMOVEL"), NewColumn(QStringLiteral("GLEBA"), dtVARCHAR, 1), QString(), QStringLiteral("N"),
                    true, QStringLiteral("Criando coluna \"GLEBA\" na tabela \"TB_IMOVEL\""));

    const QString fator = QStringLiteral("TB_FATOR_GLEBA");
    // The factor is declared with four decimals and the area bounds with two, so a factor such as
    // 0.8525 is kept whole.
    CreateTableIfMissing(NewTable(fator, {NewColumn(QStringLiteral("ID"), dtINTEGER, false),
                                          NewColumn(QStringLiteral("DATA"), dtDATE, false),
                                          NewColumn(QStringLiteral("AREA_TERRENO_MINIMO"), dtNUMERIC, 15, 2, false),
                                          NewColumn(QStringLiteral("AREA_TERRENO_MAXIMO"), dtNUMERIC, 15, 2, false),
                                          NewColumn(QStringLiteral("VALOR_FATOR"), dtNUMERIC, 15, 4, false)}),
                         QStringLiteral("Criando tabela \"TB_FATOR_GLEBA\""));
    CreateSequenceIfMissing(QStringLiteral("TB_FATOR_GLEBA_PK"));
    AddPrimaryKeyIfMissing(NewPrimaryKey(fator, QStringLiteral("ID")));
    // A factor row can be stored only for a date already present as DATA_EXERCICIO in
    // TB_PARAMETROS_IMOVEL_IPTU.
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_FATOR_GLEBA_FK1"), QStringLiteral("TB_PARAMETROS_IMOVEL_IPTU"),
                                         QStringLiteral("DATA_EXERCICIO"), fator, QStringLiteral("DATA")));
}
