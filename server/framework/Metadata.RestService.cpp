/*
 * Answers the metadata operation that returns the JSON schema of one entity class, found by name
 * in TEntityCatalog. MetadataServiceOperations supplies the operation, whose handler makes a
 * TMetadataService for the call and wraps the returned text as a JSON string value.
 */
#include "Metadata.RestService.h"

#include "Tarvik.XData.Http.h"
#include "Tarvik.XData.JsonSchema.h"

namespace Tarvik {

QString TMetadataService::jsonSchema(const QString &EntityName)
{
    const std::vector<const TEntityDescriptor *> classes = TEntityCatalog::All();
    // The name is given without the leading T and in any letter case: "LogGeralSync" becomes
    // "tloggeralsync" and finds TLogGeralSync. The first match wins.
    const QString wanted = QStringLiteral("t") + EntityName.toLower();
    const TEntityDescriptor *found = nullptr;
    for (const TEntityDescriptor *descriptor : classes)
        if (descriptor->ClassName.toLower() == wanted) {
            found = descriptor;
            break;
        }
    if (!found)
        throw EXDataHttpError(404, QStringLiteral("Entidade não encontrada: %1").arg(EntityName));
    // A mapping of every class of the process, for this call only.
    const TMappingExplorer mapping(classes, QStringLiteral("Metadata"));
    return TJsonSchemaUtils::GetStrSchema(found->Type, mapping);
}

std::vector<TServiceOperation> MetadataServiceOperations()
{
    std::vector<TServiceOperation> operations;
    operations.push_back({QStringLiteral("MetadataService"), QStringLiteral("jsonSchema"), true, [](const TOperationArgs &args) {
                              return TJsonText(QJsonValue(TMetadataService().jsonSchema(
                                  args.value(QStringLiteral("EntityName")).toString())));
                          }});
    return operations;
}

} // namespace Tarvik
