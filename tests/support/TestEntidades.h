/*
 * Creates an entity from its descriptor and fills in only what is required, first the columns and
 * then the associations. Associated entities are made the same way, recursively, and saved, but
 * the entity returned is left for the caller to change and save.
 */
#pragma once
// Entities for tests that only need a valid row: every required member and association filled.

#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"

#include <QDate>
#include <QDateTime>

#include <memory>

// An entity with every required member and association filled with plain values.
inline std::shared_ptr<Tarvik::TEntity> ComObrigatorios(Tarvik::TObjectManager &manager,
                                                        const Tarvik::TEntityDescriptor &descriptor)
{
    using namespace Tarvik;
    std::shared_ptr<TEntity> entidade = descriptor.Create();
    for (const TColumnInfo &coluna : descriptor.Columns) {
        // The key is recognised by address, which works because the loop takes the descriptor's
        // own columns by reference. Its value is left alone.
        if (&coluna == &descriptor.Key() || !coluna.Required)
            continue;
        switch (coluna.Type) {
        case TFieldType::String:
        case TFieldType::Memo:
            coluna.Set(*entidade, QStringLiteral("N"));
            break;
        case TFieldType::Date:
            coluna.Set(*entidade, QDate(2024, 1, 1));
            break;
        case TFieldType::DateTime:
            coluna.Set(*entidade, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
            break;
        case TFieldType::Time:
            coluna.Set(*entidade, QTime(0, 0));
            break;
        case TFieldType::Boolean:
            coluna.Set(*entidade, false);
            break;
        case TFieldType::Blob:
            coluna.Set(*entidade, QByteArray());
            break;
        default:
            // The remaining types all get the integer 1.
            coluna.Set(*entidade, 1);
        }
    }
    for (const TAssociationInfo &associacao : descriptor.Associations)
        if (associacao.Required) {
            // The target is saved before its key is read, since saving may be what assigns it.
            // Required associations must not form a cycle, or this recursion would not end.
            const auto alvo = ComObrigatorios(manager, *associacao.Target);
            manager.Save(alvo);
            associacao.Lazy(*entidade).SetKey(associacao.Target->IdValue(*alvo));
        }
    return entidade;
}
