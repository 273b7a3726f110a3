#pragma once
// 32-bit integer keys made of a replica number (top 8 bits) and a sequence value (low 24 bits),
// so that rows created on different replicas of a database never collide.

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace Tarvik {

// Runs one statement on the connection that saves the entity and answers the first field of
// its first row, or an invalid QVariant when there is no row. Database errors pass through.
using TIdPerformer = std::function<QVariant(const QString &ASql)>;

class THiLo32SequenceGenerator {
public:
    // ANextValueSql is the dialect's "next sequence value" statement for the sequence that the
    // entity's mapping declares; empty when it declares none or the dialect has no sequences,
    // and then no key is generated (an invalid QVariant).
    QVariant GenerateId(const QString &ANextValueSql, const TIdPerformer &APerformer) const;

    // replica * 2^24 + sequence in 32-bit arithmetic: a replica of 128 or more gives negative
    // keys, a sequence of 2^24 or more carries into the replica bits.
    static int32_t ComposeKey(int64_t AReplica, int64_t ASequenceValue);

    static const QString ReplicaSql;
};

} // namespace Tarvik
