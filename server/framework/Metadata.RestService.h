#pragma once
// The metadata service: the JSON Schema of a mapped entity class, asked for by its name without
// the leading "T", in any letter case:
//
//     GET /{base}/MetadataService/jsonSchema?EntityName=usuario   ->  {"value": "<schema text>"}
//
// 404 "Entidade não encontrada: <name as received>" when no class of the process has that name.

#include "Tarvik.XData.Server.Module.h"

#include <QString>

#include <vector>

namespace Tarvik {

class IMetadataService {
public:
    virtual ~IMetadataService() = default;
    virtual QString jsonSchema(const QString &EntityName) = 0;
};

class TMetadataService : public IMetadataService {
public:
    QString jsonSchema(const QString &EntityName) override;
};

// The service's operations, for the modules that serve it.
std::vector<TServiceOperation> MetadataServiceOperations();

} // namespace Tarvik
