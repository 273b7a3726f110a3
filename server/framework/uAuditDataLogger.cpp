/*
 * Turns one entity change into an audit record and hands it to the logger. Who acted is read from
 * the token claims, and what changed from the mapping descriptors and the old and new states.
 * Registering the class lets the framework make it wherever an IAuditDataLogger is asked for.
 */
#include "uAuditDataLogger.h"

#include "Log.Entidades.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

namespace Tarvik {

void TAuditDataLogger::DoLog(TCommandType ACommandType, TEntity &AEntity, TEntity *AItem, const QVariantMap *ANewState,
                             const QVariantMap *AOldState, const TMappingExplorer &AMappingExplorer, const IDBConnectionPtr &)
{
    const QString usuarioId = TUserClaimOperation::GetUsuarioId();
    const QString usuario = usuarioId.isEmpty()
                                ? QStringLiteral("(anônimo)")
                                : QStringLiteral("%1 (%2)").arg(TUserClaimOperation::GetUsuarioNome(), usuarioId);
    const bool suporte = TUserClaimOperation::IsSuporte();
    const bool administrador = TUserClaimOperation::IsAdministrador();
    const QString empresaId = suporte ? QString() : TUserClaimOperation::GetEmpresaLicenciadaId();

    const TEntityDescriptor &entity = AMappingExplorer.DescriptorOf(AEntity);
    const bool listCommand = ACommandType == TCommandType::ctIncludeInList || ACommandType == TCommandType::ctRemoveFromList;
    // Only the two list commands use AItem; for the others item stays null, so the record's item
    // table and item key are empty.
    const TEntityDescriptor *item = listCommand && AItem ? &AMappingExplorer.DescriptorOf(*AItem) : nullptr;
    // For a list command the states are read with the item's descriptor, otherwise with the
    // entity's own.
    const QString dados = AuditData(ACommandType, ANewState, AOldState, item ? item : &entity);

    LogRecord(*Logger(), TLogLevel::Info,
              std::make_unique<TAuditDataLog>(Logger()->GetSlug(), Logger()->GetLoggerName(), entity.Table,
                                              AuditValueText(entity.IdValue(AEntity)), item ? item->Table : QString(),
                                              item ? AuditValueText(item->IdValue(*AItem)) : QString(),
                                              AuditActionCode(ACommandType), dados, empresaId, usuario, suporte,
                                              administrador));
}

void RegisterAuditDataLogger()
{
    // The argument types name one of the constructors inherited from TDefaultAuditDataLogger and
    // must keep matching it.
    TClassRegistry::Register<TAuditDataLogger>(QStringLiteral("uAuditDataLogger.TAuditDataLogger"))
        .Implements<IAuditDataLogger>()
        .Constructor<QString, TTkLogAppenderList, bool>();
}

} // namespace Tarvik
