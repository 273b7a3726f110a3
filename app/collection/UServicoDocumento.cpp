/*
 * Gives the document services their non-template steps; the queries and the DAM service run on the
 * connection handed in, so they share its open transaction.
 */
#include "UServicoDocumento.h"

#include "DataService.Dam.h"
#include "Entidades.Klv.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"

using namespace Tarvik;

std::shared_ptr<IDamService> DamServiceDaConexao(const IDBConnectionPtr &AConexao)
{
    return std::make_shared<TDamService>(std::make_shared<TGenericDAO<TDam>>(true, AConexao));
}

QDate DataDoServidor(const IDBConnectionPtr &AConexao) { return TPersistenceUtils::getData(TFireDacQuery::New(AConexao)); }

int32_t QtdDocumentosDaLista(const IDBConnectionPtr &AConexao, const TListingSql &ALista, const QString &AStatus)
{
    return CountListingRows(AConexao, ALista,
                            TSqlCondition(QStringLiteral("status = :qtd_status_documento"),
                                          {{QStringLiteral("qtd_status_documento"), AStatus}}));
}

int32_t PrimeiroInteiro(const IQueryPtr &AQuery)
{
    // Eof is tested before the field is read, because an empty result has no first row; a SUM over
    // no rows does return one row, but holding null, and also ends as 0.
    AQuery->Open();
    if (AQuery->getDataset().Eof() || AQuery->Fields()[0].IsNull())
        return 0;
    return AQuery->Fields()[0].AsInteger();
}

QVariant ChaveContribuinte(const TLazy<TContribuinte> &AContribuinte)
{
    // An association not yet read answers with the key it holds, without going through Get.
    if (!AContribuinte.Loaded())
        return AContribuinte.Key();
    const TContribuinte *contribuinte = AContribuinte.Get();
    return contribuinte ? QVariant(contribuinte->IdContribuinte) : QVariant();
}
