/*
 * Adds the certificate settings to the parameters table, creates the table of issued certificates
 * and passes four permission keys on to TPermissionRows. Starting values are written before two of
 * the settings become mandatory, and the certificate table exists before its keys are added.
 * Values already present in the settings are left alone on a repeated run.
 */
#include "UMigration_05.h"

#include "UMigrationPermissions.h"

using namespace TDefine;

namespace {

// Adjacent literals are joined with nothing between them, so each part except the last must end in
// a space.
const QString kLegislacao = QStringLiteral(
    "O município, através de sua Secretaria Municipal competente, reserva-se no direito de cobrar quaisquer dívidas "
    "que vierem a ser apuradas contra o referido contribuinte, não eximindo a presente certidão de qualquer "
    "responsabilidade quanto a essas cobranças.");

} // namespace

void TMigration_05::Up()
{
    const QString parametros = QStringLiteral("TB_PARAMETROS");

    // 1. Certificate columns of the parameters, each filled once when it is added.
    const struct {
        TColumn Column;
        // Name of the column the new one is to follow. ASSINATURA_CERTIDAO2 names
        // ASSINATURA_CERTIDAO1 here, so the order of the list must put that one first.
        QString After;
    } columns[] = {{NewColumn(QStringLiteral("ASSINATURA_CERTIDAO1"), dtVARCHAR, 100), QStringLiteral("ASSINATURA_ITBI2")},
                   {NewColumn(QStringLiteral("ASSINATURA_CERTIDAO2"), dtVARCHAR, 100), QStringLiteral("ASSINATURA_CERTIDAO1")},
                   {NewColumn(QStringLiteral("CERTIDAO_VALIDADE"), dtINTEGER), QString()},
                   {NewColumn(QStringLiteral("CERTIDAO_PROX_NUMERO"), dtINTEGER), QString()},
                   {NewColumn(QStringLiteral("CERTIDAO_LEGISLACAO"), dtTEXT), QString()}};
    for (const auto &c : columns) {
        if (Execute->ColumnExists(c.Column.ColumnName(), parametros))
            continue;
        Message(CreatingFieldText(c.Column.ColumnName(), parametros));
        AddColumnIfMissing(parametros, c.Column, c.After);
        // The UPDATE has no WHERE and writes to all rows. That is acceptable only because a column
        // that already exists never gets this far: the continue above keeps a text edited since.
        if (c.Column.ColumnName() == QStringLiteral("CERTIDAO_LEGISLACAO"))
            Sql(QStringLiteral("UPDATE TB_PARAMETROS SET CERTIDAO_LEGISLACAO = :TEXTO"), {{QStringLiteral("TEXTO"), kLegislacao}});
    }
    // Only NULLs are filled: a next number already at 58 stays 58, while a NULL becomes 1. Both
    // fills must precede the SetNotNull calls, which cannot hold with NULLs left in the columns.
    Sql(QStringLiteral("UPDATE TB_PARAMETROS SET CERTIDAO_VALIDADE = 90 WHERE CERTIDAO_VALIDADE IS NULL"));
    Sql(QStringLiteral("UPDATE TB_PARAMETROS SET CERTIDAO_PROX_NUMERO = 1 WHERE CERTIDAO_PROX_NUMERO IS NULL"));
    SetNotNull(parametros, QStringLiteral("CERTIDAO_VALIDADE"));
    SetNotNull(parametros, QStringLiteral("CERTIDAO_PROX_NUMERO"));

    // 2. Issued certificates.
    const QString certidao = QStringLiteral("TB_CERTIDAO_NEGATIVA");
    CreateTableIfMissing(NewTable(certidao, {NewColumn(QStringLiteral("ID_CERTIDAO"), dtINTEGER, false),
                                             NewColumn(QStringLiteral("NUMERO_CERTIDAO"), dtINTEGER, false),
                                             NewColumn(QStringLiteral("VALIDADE"), dtDATE),
                                             NewColumn(QStringLiteral("RESULTADO"), dtVARCHAR, 1, false),
                                             NewColumn(QStringLiteral("LEGISLACAO"), dtTEXT),
                                             NewColumn(QStringLiteral("CODIGO_AUTENTICIDADE"), dtVARCHAR, 32, false),
                                             NewColumn(QStringLiteral("DATA_HORA_EMISSAO"), dtTIMESTAMP, false),
                                             NewColumn(QStringLiteral("USUARIO"), dtVARCHAR, 20, false),
                                             NewColumn(QStringLiteral("ID_CONTRIBUINTE"), dtINTEGER, false)}),
                         QStringLiteral("Criando tabela \"TB_CERTIDAO_NEGATIVA\""));
    CreateSequenceIfMissing(QStringLiteral("TB_CERTIDAO_NEGATIVA_PK"));
    AddPrimaryKeyIfMissing(NewPrimaryKey(certidao, QStringLiteral("ID_CERTIDAO")));
    // The parent table comes first in the arguments, then the child. A certificate can only be
    // stored for a taxpayer present in TB_CONTRIBUINTE.
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_CERTIDAO_NEGATIVA_FK1"), QStringLiteral("TB_CONTRIBUINTE"),
                                         QStringLiteral("ID_CONTRIBUINTE"), certidao, QStringLiteral("ID_CONTRIBUINTE")));

    // 3. The certificate keys for every group.
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); })
        .AdjustKeys({{QStringLiteral("LAN_CERT"), true},
                     {QStringLiteral("LAN_CERT_MENU"), true},
                     {QStringLiteral("LAN_CERT_INS"), true},
                     {QStringLiteral("LAN_CERT_EMI"), true}});
}
