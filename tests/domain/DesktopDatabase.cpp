/*
 * Gives each test a database copy and an object manager inside one open transaction, which is
 * rolled back at the end, and builds entities of any mapped class from their descriptors. Saved
 * calls Build, which calls Fill, and Fill calls Saved again for each association target, so the
 * rows an entity refers to exist before the entity itself is written. A running serial feeds the
 * column values, and a separate counter per class feeds the natural keys. SameValue then judges a
 * value read back against the one written.
 */
#include "DesktopDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <cmath>

using namespace Tarvik;

void DesktopDatabaseTest::SetUp()
{
    // A copy of the schema made once per run, not the schema made again for every test.
    Db = std::make_unique<TTestFirebirdDatabase>(DesktopDatabaseFile());
    // NewManager passes Explorer on, so it has to be set before the manager is made.
    Explorer = DesktopMapping();
    // One transaction for the test's work: a commit per statement would wait for the disk each time.
    Connection()->StartTransaction();
    Manager = NewManager();
}

void DesktopDatabaseTest::TearDown()
{
    // The manager works on the connection, so it goes before the rollback and before the base
    // releases the database.
    Manager.reset();
    // A test may have ended the transaction itself, in which case there is nothing to roll back.
    if (Connection()->InTransaction())
        Connection()->Rollback();
    FirebirdTest::TearDown();
}

std::unique_ptr<TObjectManager> DesktopDatabaseTest::NewManager()
{
    // A second manager shares the connection and so the open transaction: it sees rows the first
    // one has written without a commit.
    return std::make_unique<TObjectManager>(Connection(), Explorer);
}

int DesktopDatabaseTest::Count(const QString &table, const QString &where)
{
    // Both arguments become part of the statement as they are, so a text in the condition brings
    // its own quotes, as in CODIGO = '4205407'. Changes a manager has not flushed yet are not
    // counted.
    return Value(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                 (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

QVariant DesktopDatabaseTest::Value(const QString &sql)
{
    IQueryPtr query = TFireDacQuery::New(Connection());
    query->SQL() << sql;
    query->Open();
    // Reads the first field of the row the query stands on after Open, so the query has to yield a
    // row. COUNT(*) does so even for an empty table.
    return query->Fields()[0].Value();
}

namespace {

// Children that only their owner's list can save (the foreign column is not a member of theirs).
using TAddToList = std::function<void(TEntity &owner, std::shared_ptr<TEntity> child)>;

const std::map<std::type_index, TAddToList> &ListAdders()
{
    // Add takes the child's static type, which a descriptor cannot supply, hence one typed lambda
    // per class. Saved looks the class up with at(), so another class of this kind without an
    // entry here throws std::out_of_range.
    static const std::map<std::type_index, TAddToList> adders{
        {typeid(TContribuinteSituacaoCadastral), [](TEntity &owner, std::shared_ptr<TEntity> child) {
             static_cast<TContribuinte &>(owner).HistoricoSituacaoCadastral.Add(
                 std::static_pointer_cast<TContribuinteSituacaoCadastral>(std::move(child)));
         }}};
    return adders;
}

// The list of another class that owns this class's rows without a back reference.
const TListInfo *OwningListWithoutBackReference(const TMappingExplorer &explorer, const TEntityDescriptor &item)
{
    // Descriptors are compared by address, so the item has to come from this same explorer.
    for (const TEntityDescriptor *descriptor : explorer.Descriptors())
        for (const TListInfo &list : descriptor->Lists)
            if (list.Item == &item && !list.Back)
                return &list;
    return nullptr;
}

// Another class on the same table that maps more of its columns.
const TEntityDescriptor *WiderClassOnTable(const TMappingExplorer &explorer, const TEntityDescriptor &narrow)
{
    // Strictly more columns are required. Each recursive call of Saved thus moves to a wider class
    // and the recursion ends; accepting equal widths could send two classes back and forth.
    for (const TEntityDescriptor *descriptor : explorer.FindByTable(narrow.Table))
        if (descriptor != &narrow && descriptor->Columns.size() > narrow.Columns.size())
            return descriptor;
    return nullptr;
}

QString Filled(const QString &start, int length)
{
    static const QString tail = QStringLiteral("abcdefghijklmnopqrstuvwxyzàéîõü0123456789");
    QString text = start;
    while (text.size() < length)
        text += tail;
    // Cuts a start that is too long as well as the padding: "ç7|" with length 5 becomes "ç7|ab".
    return text.left(length);
}

} // namespace

QVariant TEntityFiller::ValueFor(const TColumnInfo &column)
{
    // Counts from 1 and advances on each call, whatever the column type.
    const int s = ++FSerial;
    switch (column.Type) {
    case TFieldType::Integer:
        return 1000 + s;
    case TFieldType::BigInt:
        // Lies above the 32-bit range, so a value narrowed on its way to the database would come
        // back different.
        return qlonglong(10'000'000'000LL + s);
    case TFieldType::Float:
        return s + 0.25;
    case TFieldType::Numeric: {
        // At most six integer digits, fewer if the column has less room. With precision 15, scale
        // 2 and serial 7, the integer part is 7 and the fraction is (7 * 37 + 11) % 100 = 70
        // hundredths, giving 7.70.
        const int integerDigits = std::min(column.Precision - column.Scale, 6);
        const double integerPart = integerDigits > 0 ? s % int(std::pow(10, integerDigits)) : 0;
        const int fractionMod = int(std::pow(10, column.Scale));
        const double fraction = column.Scale > 0 ? double((s * 37 + 11) % fractionMod) / fractionMod : 0;
        return integerPart + fraction;
    }
    case TFieldType::String:
        // Too short for a number, so letters count instead: in a column of length 2, serial 1
        // gives "Ba" and serial 27 gives "Bb". Values repeat after 676 serials, or after 26 with a
        // single letter.
        if (column.Length <= 2)
            return QString(QChar(u'A' + s % 26)) + (column.Length == 2 ? QString(QChar(u'a' + s / 26 % 26)) : QString());
        // The serial stands near the front so that cutting to the column's length takes the
        // padding first.
        return Filled(QStringLiteral("ç%1|").arg(s), column.Length);
    case TFieldType::Memo:
        return QStringLiteral("Texto %1\ncom acentuação: ÁÉÍÓÚ çã\n").arg(s) + QString(5000, QChar(u'0' + s % 10));
    case TFieldType::Date:
        return QDate(2020, 1, 1).addDays(s);
    case TFieldType::DateTime:
        // The remainders keep each part in its valid range: serial 25 gives 26 January 2020,
        // 01:55:25.425.
        return QDateTime(QDate(2020, 1, 1).addDays(s), QTime(s % 24, s * 7 % 60, s * 13 % 60, s * 17 % 1000));
    case TFieldType::Time:
        return QTime(s % 24, s * 7 % 60, s * 13 % 60);
    case TFieldType::Boolean:
        return s % 2 == 1;
    case TFieldType::Blob: {
        QByteArray bytes(300, '\0');
        // The first byte is zero for each serial, so code that treats the content as a
        // zero-terminated text would lose it.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * s % 256);
        return bytes;
    }
    }
    return {};
}

void TEntityFiller::Fill(const TEntityDescriptor &descriptor, TEntity &entity, bool fillOptional, bool fillKey)
{
    for (const TColumnInfo &column : descriptor.Columns) {
        if (&column == &descriptor.Key()) {
            // A key that is not natural is left for the save to assign. A natural key is skipped
            // too when the entity is an existing row, because changing it would point at another
            // row.
            if (!fillKey || descriptor.KeyKind != TKeyKind::Natural)
                continue;
            const int n = ++FNaturalKeys[&descriptor];
            QVariant key;
            switch (column.Type) {
            case TFieldType::Date:
                key = QDate(2000 + n, 1, 1);
                break;
            case TFieldType::String:
                // Base 36 keeps the key short for narrow columns: 10 becomes "A" and 36 becomes
                // "10".
                key = QString::number(n, 36).toUpper();
                break;
            default:
                key = n;
            }
            column.Set(entity, key);
            continue;
        }
        if (column.Required || fillOptional)
            column.Set(entity, ValueFor(column));
    }
    for (const TAssociationInfo &association : descriptor.Associations)
        if (association.Required || fillOptional) {
            // The target is saved with its optional members filled, whatever fillOptional says
            // here, and its own associations are followed in turn. This needs chains of
            // associations that come to an end.
            const std::shared_ptr<TEntity> target = Saved(*association.Target);
            // The association gets the key of the target, not the object, so it stays to be loaded
            // when it is read.
            association.Lazy(entity).SetKey(association.Target->IdValue(*target));
        }
}

std::shared_ptr<TEntity> TEntityFiller::Build(const TEntityDescriptor &descriptor, bool fillOptional)
{
    std::shared_ptr<TEntity> entity = descriptor.Create();
    // The result is not saved, but the targets of its associations already are.
    Fill(descriptor, *entity, fillOptional, true);
    return entity;
}

std::shared_ptr<TEntity> TEntityFiller::Saved(const TEntityDescriptor &descriptor, bool fillOptional)
{
    const TMappingExplorer &explorer = FManager.Explorer();
    if (const TEntityDescriptor *wider = WiderClassOnTable(explorer, descriptor)) {
        const std::shared_ptr<TEntity> row = Saved(*wider, fillOptional);
        // Reads the row just made as the narrower class, by the same key. Its columns then get
        // fresh values and are flushed as an update.
        const std::shared_ptr<TEntity> entity = FManager.Find(descriptor, wider->IdValue(*row));
        Fill(descriptor, *entity, fillOptional, false);
        FManager.Flush(*entity);
        return entity;
    }
    std::shared_ptr<TEntity> entity = Build(descriptor, fillOptional);
    if (const TListInfo *list = OwningListWithoutBackReference(explorer, descriptor)) {
        LastOwner = Build(*list->Owner, fillOptional);
        // The child is not passed to Save itself; saving the owner writes it through the list.
        // LastOwner keeps that owner within the caller's reach.
        ListAdders().at(descriptor.Type)(*LastOwner, entity);
        FManager.Save(LastOwner);
        return entity;
    }
    FManager.Save(entity);
    return entity;
}

::testing::AssertionResult SameValue(const TColumnInfo &column, const QVariant &expected, const QVariant &actual)
{
    bool same;
    if ((column.Type == TFieldType::Numeric || column.Type == TFieldType::Float) && !expected.isNull() &&
        !actual.isNull())
        same = std::abs(expected.toDouble() - actual.toDouble()) < 0.5 * std::pow(10, -column.Scale);
    else
        same = expected.isNull() || actual.isNull() ? expected.isNull() && actual.isNull() : expected == actual;
    if (same)
        return ::testing::AssertionSuccess();
    auto show = [](const QVariant &value) {
        if (value.isNull())
            return QStringLiteral("NULL");
        const QString text = value.typeId() == QMetaType::QByteArray
                                 ? QStringLiteral("%1 bytes").arg(value.toByteArray().size())
                                 : value.toString();
        return text.size() > 60 ? text.left(60) + QStringLiteral("...") : text;
    };
    return ::testing::AssertionFailure() << column.Name.toStdString() << ": wrote " << show(expected).toStdString()
                                         << ", read " << show(actual).toStdString();
}
