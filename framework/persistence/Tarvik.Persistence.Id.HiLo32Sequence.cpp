/*
 * Makes an entity key by running two statements through the caller's performer, the next sequence
 * value first and the replica number second, and packing both results into one 32-bit integer.
 */
#include "Tarvik.Persistence.Id.HiLo32Sequence.h"

#include "Tarvik.Persistence.Exceptions.h"

namespace Tarvik {

const QString THiLo32SequenceGenerator::ReplicaSql =
    QStringLiteral("SELECT FIRST 1 NRO_REPLICA FROM \"_REPLICA\";");

namespace {

int64_t readInteger(const TIdPerformer &performer, const QString &sql, const QString &what)
{
    // A missing row or NULL never reaches toLongLong, so ok stays false and it raises just as
    // unreadable text does; a stored 0 is accepted.
    const QVariant value = performer(sql);
    bool ok = false;
    const qlonglong number = value.isNull() ? 0 : value.toLongLong(&ok);
    if (!ok)
        throw ETarvikPersistenceException(
            QStringLiteral("Não foi possível gerar a chave: %1 não foi encontrado.").arg(what));
    return number;
}

} // namespace

QVariant THiLo32SequenceGenerator::GenerateId(const QString &ANextValueSql, const TIdPerformer &APerformer) const
{
    if (ANextValueSql.isEmpty())
        return {};
    const int64_t sequenceValue = readInteger(APerformer, ANextValueSql, QStringLiteral("o valor da sequência"));
    const int64_t replica = readInteger(APerformer, ReplicaSql, QStringLiteral("o número da réplica"));
    return ComposeKey(replica, sequenceValue);
}

int32_t THiLo32SequenceGenerator::ComposeKey(int64_t AReplica, int64_t ASequenceValue)
{
    // Replica 2 with sequence value 5 gives 33554432 + 5 = 33554437. Unsigned arithmetic makes
    // overflow wrap.
    const uint32_t key = (static_cast<uint32_t>(AReplica) << 24) + static_cast<uint32_t>(ASequenceValue);
    return static_cast<int32_t>(key);
}

} // namespace Tarvik
