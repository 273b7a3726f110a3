/*
 * Moves the certificate text from the parameters into a table of models, then rebuilds the
 * permission table around a single ID key and registers the permission keys for the models. The
 * order carries the data: the text is completed first, copied into a model second, and its old
 * column dropped last; the parameters then point at the model. Most steps look at the schema or at
 * NULLs before acting, so the schema itself records how far an earlier run came.
 */
#include "UMigration_35.h"

#include "UMigrationConstraints.h"
#include "UMigrationPermissions.h"

using namespace TDefine;

namespace {

// The standard certificate wording; the braces are filled when a certificate is printed.
const QString kTextoPadrao = QStringLiteral(
    "A {EMPRESA_NOME}, no uso de suas atribuições legais e através da Secretaria Municipal de Finanças, após "
    "realização de consulta nos arquivos fiscais desta prefeitura, foi verificado que o contribuinte "
    "{CONTRIBUINTE_NOME}, inscrito no {CONTRIBUINTE_CPF_CNPJ_SIGLA} sob o Nº {CONTRIBUINTE_CPF_CNPJ}, encontra-se em "
    "REGULARIDADE para com os tributos municipais.");

// The SQL texts and messages below spell these tables out themselves, so changing a name here
// alone would split the schema calls from the statements.
const QString kParametros = QStringLiteral("TB_PARAMETROS");
const QString kModelo = QStringLiteral("TB_MODELO_CERTIDAO_NEGATIVA");
const QString kPermissoes = QStringLiteral("TB_ACESSO_PERMISSOES");

} // namespace

void TMigration_35::Up()
{
    // 1. The wording goes in front of each parameter row's certificate text (a NULL text becomes
    //    the wording alone); a row that already starts with it is not prefixed again, so a run
    //    stopped before the column below was added does not double it.
    const QString certidao = QStringLiteral("TB_CERTIDAO_NEGATIVA");
    if (!Execute->ColumnExists(QStringLiteral("VERSAO_RELATORIO"), certidao)) {
        Message(QStringLiteral("Alterando conteúdo da coluna \"CERTIDAO_LEGISLACAO\" da tabela \"TB_PARAMETROS\""));
        // Joining anything to NULL gives NULL in SQL, so COALESCE drops the line breaks together
        // with a missing text. A text "Lei 1" becomes the wording, two CR LF pairs and "Lei 1".
        if (Execute->ColumnExists(QStringLiteral("CERTIDAO_LEGISLACAO"), kParametros))
            Sql(QStringLiteral("UPDATE TB_PARAMETROS SET CERTIDAO_LEGISLACAO = CAST(:TEXTO AS BLOB SUB_TYPE TEXT) || "
                               "COALESCE(ASCII_CHAR(13) || ASCII_CHAR(10) || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                               "CERTIDAO_LEGISLACAO, '') "
                               "WHERE CERTIDAO_LEGISLACAO IS NULL OR CERTIDAO_LEGISLACAO NOT STARTING WITH CAST(:INICIO AS BLOB SUB_TYPE TEXT)"),
                {{QStringLiteral("TEXTO"), kTextoPadrao}, {QStringLiteral("INICIO"), kTextoPadrao}});
    }
    // Has to follow the text update: once this column exists, the block above is skipped for good.
    AddFilledColumn(certidao, NewColumn(QStringLiteral("VERSAO_RELATORIO"), dtINTEGER), QString(), 1, true,
                    QStringLiteral("Criando coluna \"VERSAO_RELATORIO\" na tabela \"TB_CERTIDAO_NEGATIVA\""));

    // 2, 3. Certificate models; the parameters' text becomes the first one. Each sub-step asks
    //    first, so a run stopped between them completes.
    if (!Execute->SequenceExists(QStringLiteral("TB_MODELO_CERTIDAO_NEGATIVA_PK"))) {
        Message(QStringLiteral("Criando generator \"TB_MODELO_CERTIDAO_NEGATIVA_PK\""));
        // Needed before the copy below, which draws the first model's ID from it.
        Execute->CreateSequence(NewSequence(QStringLiteral("TB_MODELO_CERTIDAO_NEGATIVA_PK")));
    }
    CreateTableIfMissing(NewTable(kModelo, {NewColumn(QStringLiteral("ID"), dtINTEGER, false),
                                            NewColumn(QStringLiteral("TITULO"), dtVARCHAR, 50, false),
                                            NewColumn(QStringLiteral("LEGISLACAO"), dtTEXT, false)}),
                         QStringLiteral("Criando tabela \"TB_MODELO_CERTIDAO_NEGATIVA\""));
    // The foreign key from the parameters further down can only refer to a column with a primary
    // or unique key.
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_MODELO_CERTIDAO_NEGATIVA_PKY"), kModelo, QStringLiteral("ID")));
    // The old column's presence means the move is not finished; after the drop, a later run skips
    // both copy and drop.
    if (Execute->ColumnExists(QStringLiteral("CERTIDAO_LEGISLACAO"), kParametros)) {
        // A run stopped between the copy and the drop comes back here with the model already
        // stored; the empty-table test prevents a second one. LEGISLACAO refuses NULL, which works
        // because step 1 has put the wording in place of NULL texts.
        if (TableEmpty(kModelo))
            Sql(QStringLiteral("INSERT INTO TB_MODELO_CERTIDAO_NEGATIVA (ID, TITULO, LEGISLACAO) "
                               "SELECT FIRST 1 GEN_ID(TB_MODELO_CERTIDAO_NEGATIVA_PK, 1), 'MODELO PADRÃO', CERTIDAO_LEGISLACAO "
                               "FROM TB_PARAMETROS"));
        // From here on the text lives only in the model row, so the drop must stay behind the
        // copy.
        Execute->DropColumn(QStringLiteral("CERTIDAO_LEGISLACAO"), kParametros);
    }
    // Starts without a NOT NULL rule because existing rows have no model yet; the rule follows
    // once they are filled.
    AddColumnIfMissing(kParametros, NewColumn(QStringLiteral("MODELO_CERTIDAO_NEGATIVA_ID"), dtINTEGER));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_PARAMETROS_MODELO_CERTIDAO"), kModelo, QStringLiteral("ID"),
                                         kParametros, QStringLiteral("MODELO_CERTIDAO_NEGATIVA_ID")));
    // Takes the lowest model ID, which is the copied text when that is the only model. Rows that
    // already name a model keep their choice.
    Sql(QStringLiteral("UPDATE TB_PARAMETROS SET MODELO_CERTIDAO_NEGATIVA_ID = (SELECT MIN(ID) FROM TB_MODELO_CERTIDAO_NEGATIVA) "
                       "WHERE MODELO_CERTIDAO_NEGATIVA_ID IS NULL"));
    SetNotNull(kParametros, QStringLiteral("MODELO_CERTIDAO_NEGATIVA_ID"));

    // 4. Permission rows keyed by ID. A check that reads TIPO or PERMISSOES would stop the drop
    //    of its column, so it goes first.
    for (const QStringList &columns : {QStringList{QStringLiteral("TIPO")}, QStringList{QStringLiteral("PERMISSOES")},
                                       QStringList{QStringLiteral("TIPO"), QStringLiteral("PERMISSOES")}})
        DropConstraintByNameOrShape(*Execute, QString(), kPermissoes, columns, TConstraintKind::Check);
    // The flags are discarded: nothing in this step copies them to another column first.
    if (Execute->ColumnExists(QStringLiteral("PERMISSOES"), kPermissoes)) {
        Message(QStringLiteral("Excluindo coluna \"PERMISSOES\" da tabela \"TB_ACESSO_PERMISSOES\""));
        Execute->DropColumn(QStringLiteral("PERMISSOES"), kPermissoes);
    }
    // The key has to go before the column, since Firebird refuses to drop a column that a
    // constraint still uses.
    if (Execute->ColumnExists(QStringLiteral("TIPO"), kPermissoes)) {
        Message(QStringLiteral("Excluindo coluna \"TIPO\" da tabela \"TB_ACESSO_PERMISSOES\""));
        // The former composite key held TIPO; it goes with the column's last use.
        DropConstraintByNameOrShape(*Execute, QStringLiteral("INTEG_21"), kPermissoes,
                                    {QStringLiteral("GRUPO"), QStringLiteral("TIPO"), QStringLiteral("ITEM")},
                                    TConstraintKind::PrimaryKey);
        Execute->DropColumn(QStringLiteral("TIPO"), kPermissoes);
    }
    if (!Execute->SequenceExists(QStringLiteral("TB_ACESSO_PERMISSOES_PK"))) {
        Message(QStringLiteral("Criando generator \"TB_ACESSO_PERMISSOES_PK\""));
        Execute->CreateSequence(NewSequence(QStringLiteral("TB_ACESSO_PERMISSOES_PK")));
    }
    // Covers a table whose key spans only GRUPO and ITEM, without TIPO. A table holds one primary
    // key, so the old one must be gone before the key on ID is added.
    if (!Execute->ColumnExists(QStringLiteral("ID"), kPermissoes)) {
        Message(QStringLiteral("Excluindo constraint \"INTEG_21\" da tabela \"TB_ACESSO_PERMISSOES\""));
        DropConstraintByNameOrShape(*Execute, QStringLiteral("INTEG_21"), kPermissoes,
                                    {QStringLiteral("GRUPO"), QStringLiteral("ITEM")}, TConstraintKind::PrimaryKey);
        Message(QStringLiteral("Criando coluna \"ID\" na tabela \"TB_ACESSO_PERMISSOES\""));
        Execute->AddColumn(NewColumn(QStringLiteral("ID"), dtINTEGER), kPermissoes);
    }
    // Stands outside the column check so that a run stopped right after adding ID still numbers
    // the rows. Each row without an ID draws its own value; numbered rows are left alone.
    Sql(QStringLiteral("UPDATE TB_ACESSO_PERMISSOES SET ID = GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) WHERE ID IS NULL"));
    // Firebird accepts only NOT NULL columns in a primary key, so this comes between the numbering
    // and the new key.
    SetNotNull(kPermissoes, QStringLiteral("ID"));
    if (!Execute->PrimaryKeyExists(QStringLiteral("PKY_TB_ACESSO_PERMISSOES"), kPermissoes)) {
        Message(QStringLiteral("Refazendo constraint de chave primária da tabela \"TB_ACESSO_PERMISSOES\""));
        Execute->AddPrimaryKey(NewPrimaryKey(QStringLiteral("PKY_TB_ACESSO_PERMISSOES"), kPermissoes, QStringLiteral("ID")));
    }
    // Existing users get no value here; PERFIL stays NULL for them.
    if (!Execute->ColumnExists(QStringLiteral("PERFIL"), QStringLiteral("TB_ACESSO_USUARIOS"))) {
        Message(QStringLiteral("Criando coluna \"PERFIL\" da tabela \"TB_ACESSO_USUARIOS\""));
        Execute->AddColumn(NewColumn(QStringLiteral("PERFIL"), dtTEXT), QStringLiteral("TB_ACESSO_USUARIOS"));
    }

    // 5. The certificate-model keys for every group.
    TPermissionRows(Connection(), [this](const QString &AText) { Message(AText); })
        .AdjustKeys({{QStringLiteral("TAB_MODELO_CERTIDAO"), true},
                     {QStringLiteral("TAB_MODELO_CERTIDAO_MENU"), true},
                     {QStringLiteral("TAB_MODELO_CERTIDAO_INS"), true},
                     {QStringLiteral("TAB_MODELO_CERTIDAO_EDI"), true},
                     {QStringLiteral("TAB_MODELO_CERTIDAO_DEL"), true}});
}
