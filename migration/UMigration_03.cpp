/*
 * Moves the group links of the users into one text per user row, then builds the bank-return
 * tables and marks paid DAM rows. Order matters: GRUPOS must exist before the loop fills it, the
 * link table is dropped only after that, and the file table gets its primary key before the
 * records table refers to it. Schema steps look at what already exists, so Up can continue after
 * an interrupted run.
 */
#include "UMigration_03.h"

#include "Tarvik.Security.Hash.h"

using namespace TDefine;

void TMigration_03::Up()
{
    const QString usuarios = QStringLiteral("TB_ACESSO_USUARIOS");
    const QString vinculos = QStringLiteral("TB_ACESSO_USUARIOS_GRUPOS");

    // 1. The groups text of every user, while the link table is there to read it from.
    if (!Execute->ColumnExists(QStringLiteral("GRUPOS"), usuarios)) {
        Message(CreatingFieldText(QStringLiteral("GRUPOS"), usuarios));
        Execute->AddColumn(NewColumn(QStringLiteral("GRUPOS"), dtTEXT), usuarios, QStringLiteral("SENHA"));
    }
    // The link table itself tells whether this step is still to be done. Once it is gone, a later
    // run skips the block; without this test the query on the links would fail. After a stop
    // between the fill and the drop, the texts are simply computed again from the same links.
    if (Execute->TableExists(vinculos)) {
        Message(QStringLiteral("Ajustando grupos dos usuários"));
        RunInTransaction(Connection(), [&] {
            for (const QVariantList &user :
                 QueryRows(Connection(), QStringLiteral("SELECT USUARIO, SENHA FROM TB_ACESSO_USUARIOS ORDER BY USUARIO"))) {
                // A user linked to ADM and FISCAL ends up with "ADM|FISCAL". The ORDER BY keeps
                // the text the same from run to run, which matters because it is also an input of
                // the hash.
                QStringList groups;
                for (const QVariantList &group :
                     QueryRows(Connection(),
                               QStringLiteral("SELECT GRUPO FROM TB_ACESSO_USUARIOS_GRUPOS WHERE USUARIO = :USUARIO ORDER BY GRUPO"),
                               {{QStringLiteral("USUARIO"), user[0]}}))
                    groups << group[0].toString();
                // An empty text, not NULL, for a user in no group.
                const QString text = groups.isEmpty() ? QStringLiteral("") : groups.join(QLatin1Char('|'));
                // The hash takes the user name, SENHA exactly as stored, and the new group text.
                // GRUPOS and HASH must therefore change in the same UPDATE, or the hash would
                // belong to a different group text than the row holds.
                Tarvik::RUsuarioHash hashed;
                hashed.Usuario = user[0].toString();
                hashed.Senha = user[1].toString();
                hashed.Grupos = text;
                Sql(QStringLiteral("UPDATE TB_ACESSO_USUARIOS SET GRUPOS = :GRUPOS, HASH = :HASH WHERE USUARIO = :USUARIO"),
                    {{QStringLiteral("GRUPOS"), text},
                     {QStringLiteral("HASH"), Tarvik::TSecurityHash::CalcularHashUsuario(hashed)},
                     {QStringLiteral("USUARIO"), user[0]}});
            }
        });
        // 2. The link table goes once its content is in the user rows.
        Message(QStringLiteral("Excluindo tabela \"TB_ACESSO_USUARIOS_GRUPOS\""));
        // Stands after the transaction call, so an exception coming out of the fill skips the drop
        // and the links remain for another run.
        Execute->DropTable(vinculos);
    }

    // 3. Bank-return files and the payment-off columns of the DAM.
    const QString retorno = QStringLiteral("TB_RETORNO_BANCARIO");
    CreateTableIfMissing(
        NewTable(retorno, {NewColumn(QStringLiteral("ID"), dtINTEGER, false),
                           NewColumn(QStringLiteral("BANCO"), dtVARCHAR, 3, false),
                           NewColumn(QStringLiteral("NUMERO_CONVENIO"), dtVARCHAR, 6, false),
                           NewColumn(QStringLiteral("SEQUENCIAL_ARQUIVO"), dtVARCHAR, 6, false),
                           NewColumn(QStringLiteral("NOME_ARQUIVO"), dtVARCHAR, 100, false),
                           NewColumn(QStringLiteral("LEIAUTE_ARQUIVO"), dtVARCHAR, 100, false),
                           NewColumn(QStringLiteral("QTD_REGISTROS"), dtINTEGER, false),
                           NewColumn(QStringLiteral("STATUS"), dtVARCHAR, 1, false),
                           NewColumn(QStringLiteral("DATA_HORA"), dtTIMESTAMP, false),
                           NewColumn(QStringLiteral("USUARIO"), dtVARCHAR, 20, false),
                           NewColumn(QStringLiteral("CONTEUDO"), dtTEXT)}),
        QStringLiteral("Criando tabela \"TB_RETORNO_BANCARIO\""));
    // The sequence and the key have their own checks, apart from the table's, so a table left by
    // an interrupted run still receives them.
    CreateSequenceIfMissing(QStringLiteral("TB_RETORNO_BANCARIO_PK"));
    AddPrimaryKeyIfMissing(NewPrimaryKey(retorno, QStringLiteral("ID")));
    const QString dam = QStringLiteral("TB_DAM");
    // This column is the last of the three to be added, so its presence stands for all of them. If
    // a run stopped after TIPO_BAIXA, the block is entered again and AddColumnIfMissing passes
    // over what is there. Testing TIPO_BAIXA instead would leave the other two missing.
    if (!Execute->ColumnExists(QStringLiteral("RETORNO_SEQUENCIAL_REGISTRO"), dam)) {
        Message(QStringLiteral("Criando campos de retorno bancário na tabela \"TB_DAM\""));
        AddColumnIfMissing(dam, NewColumn(QStringLiteral("TIPO_BAIXA"), dtVARCHAR, 1));
        AddColumnIfMissing(dam, NewColumn(QStringLiteral("RETORNO_ID"), dtINTEGER));
        AddColumnIfMissing(dam, NewColumn(QStringLiteral("RETORNO_SEQUENCIAL_REGISTRO"), dtINTEGER));
        // Shown only by a run that enters this block, while the UPDATE below is outside the
        // condition and runs every time.
        Message(QStringLiteral("Atualizando informações de baixa na tabela \"TB_DAM\""));
    }
    // Only rows not yet marked: a run after a stop finds the earlier ones done.
    Sql(QStringLiteral("UPDATE TB_DAM SET TIPO_BAIXA='M' WHERE STATUS='P' AND TIPO_BAIXA IS NULL"));

    // 4. The records of a bank-return file.
    const QString registros = QStringLiteral("TB_RETORNO_BANCARIO_REGISTROS");
    CreateTableIfMissing(
        NewTable(registros, {NewColumn(QStringLiteral("ID_RETORNO"), dtINTEGER, false),
                             NewColumn(QStringLiteral("SEQUENCIAL_REGISTRO"), dtINTEGER, false),
                             NewColumn(QStringLiteral("TIPO_REGISTRO"), dtVARCHAR, 1, false),
                             NewColumn(QStringLiteral("ID_DAM"), dtINTEGER, false),
                             NewColumn(QStringLiteral("TIPO_DAM"), dtVARCHAR, 50, false),
                             NewColumn(QStringLiteral("DATA_VENCIMENTO"), dtDATE, false),
                             NewColumn(QStringLiteral("DATA_PAGAMENTO"), dtDATE, false),
                             NewColumn(QStringLiteral("VALOR_DAM"), dtNUMERIC, 15, 2, false),
                             NewColumn(QStringLiteral("VALOR_RECEBIDO"), dtNUMERIC, 15, 2, false),
                             NewColumn(QStringLiteral("STATUS"), dtVARCHAR, 1, false),
                             NewColumn(QStringLiteral("ERRO"), dtVARCHAR, 255),
                             NewColumn(QStringLiteral("DATA_HORA"), dtTIMESTAMP, false),
                             NewColumn(QStringLiteral("USUARIO"), dtVARCHAR, 20, false),
                             NewColumn(QStringLiteral("CONTEUDO"), dtTEXT)}),
        QStringLiteral("Criando tabela \"TB_RETORNO_BANCARIO_REGISTROS\""));
    // Record numbers may repeat between files, so the key needs both columns: (7, 1) and (8, 1)
    // can coexist, a second (7, 1) is refused.
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_RETORNO_BANCARIO_R_PK1"), registros,
                                         {QStringLiteral("ID_RETORNO"), QStringLiteral("SEQUENCIAL_REGISTRO")}));
    // Each record must name an existing file row. The reference relies on the primary key that
    // step 3 puts on ID.
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_RETORNO_BANCARIO_FK1"), retorno, QStringLiteral("ID"), registros,
                                         QStringLiteral("ID_RETORNO")));
}
