/*
 * Keeps two lists side by side, the searchable items and the conditions on them, and turns the
 * conditions into SQL or into text. Items are added first, because AdicionarValor looks the item
 * up to learn its field and value type. Conditions hold field names rather than pointers to items,
 * so the output methods find the item again through itemByField. The percent signs for LIKE are
 * put on when the SQL is made, not when the value is stored.
 */
#include "UFiltroSQL.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.SqlIdentifier.h"

#include <QRegularExpression>

namespace Tarvik {

TFieldKind TFiltroItem::Kind() const
{
    switch (Tipo) {
    case TTipoItemFiltro::tiData: return TFieldKind::fkDate;
    case TTipoItemFiltro::tiInteiro: return TFieldKind::fkInteger;
    case TTipoItemFiltro::tiCurrency: return TFieldKind::fkNumeric;
    // Plain text, LIKE text and pick lists all compare as text.
    default: return TFieldKind::fkText;
    }
}

TFiltroSQL::TFiltroSQL(TBancoDeDados _bd) : FBancoDeDados(_bd) {}

// The reference points into FItems and holds only until that list next changes, so callers finish
// the item at once.
TFiltroItem &TFiltroSQL::add(const QString &caption, const QString &fieldName, TTipoItemFiltro tipo)
{
    TFiltroItem item;
    item.Caption = caption;
    item.FieldName = fieldName;
    item.Tipo = tipo;
    FItems.append(item);
    return FItems.last();
}

void TFiltroSQL::AdicionarItem(const QString &Caption, const QString &FieldName)
{
    add(Caption, FieldName, TTipoItemFiltro::tiTexto);
}

void TFiltroSQL::AdicionarItemLike(const QString &Caption, const QString &FieldName)
{
    add(Caption, FieldName, TTipoItemFiltro::tiTextoLike).UpperCase = true;
}

void TFiltroSQL::AdicionarItemData(const QString &Caption, const QString &FieldName)
{
    add(Caption, FieldName, TTipoItemFiltro::tiData);
}

void TFiltroSQL::AdicionarItemInteiro(const QString &Caption, const QString &FieldName)
{
    TFiltroItem &item = add(Caption, FieldName, TTipoItemFiltro::tiInteiro);
    item.DisplayFormat = QStringLiteral(",0");
    item.DecimalPlaces = 0;
}

void TFiltroSQL::AdicionarItemCurrency(const QString &Caption, const QString &FieldName)
{
    TFiltroItem &item = add(Caption, FieldName, TTipoItemFiltro::tiCurrency);
    item.DisplayFormat = QStringLiteral(",0.00");
    item.DecimalPlaces = 2;
}

void TFiltroSQL::AdicionarItemCombobox(const QString &Caption, const QString &FieldName,
                                       std::initializer_list<QString> lista_codigo,
                                       std::initializer_list<QString> lista_descricao)
{
    QStringList codes;
    for (const QString &code : lista_codigo)
        codes << QString(code).replace(QLatin1Char(' '), QStringLiteral("\\s"));
    // The list overload does the joining: {"EM ABERTO", "PAGO"} ends up as the mask
    // "EM\sABERTO|PAGO".
    AdicionarItemCombobox(Caption, FieldName, codes, QStringList(lista_descricao));
}

void TFiltroSQL::AdicionarItemCombobox(const QString &Caption, const QString &FieldName, const QStringList &lista_codigo,
                                       const QStringList &lista_descricao)
{
    TFiltroItem &item = add(Caption, FieldName, TTipoItemFiltro::tiCombobox);
    item.Codigos = lista_codigo;
    item.Descricoes = lista_descricao;
    item.Mascara = lista_codigo.join(QLatin1Char('|'));
}

// Captions and field names share one name space here, and the first match in item order wins.
const TFiltroItem *TFiltroSQL::findItem(const QString &captionOrField) const
{
    for (const TFiltroItem &item : FItems)
        if (item.Caption == captionOrField || item.FieldName == captionOrField)
            return &item;
    return nullptr;
}

const TFiltroItem *TFiltroSQL::itemByField(const QString &fieldName) const
{
    for (const TFiltroItem &item : FItems)
        if (item.FieldName == fieldName)
            return &item;
    return nullptr;
}

void TFiltroSQL::AdicionarValor(const QString &Item, const QVariant &Valor, TOperadorCondicional OperadorCondicional)
{
    const TFiltroItem *item = findItem(Item);
    if (!item)
        throw ETarvikCoreException(
            QStringLiteral("Item \"%1\" não encontrado na lista de itens do FFiltro.").arg(Item));
    QVariant value = Valor;
    // Text for a date or number item is parsed into the item's own type; a value that already has
    // a type is kept as passed.
    if (value.typeId() == QMetaType::QString && item->Kind() != TFieldKind::fkText)
        value = ParseFilterValue(item->Kind(), value.toString());
    // Field and operator together identify a condition. A second "from" date replaces the first,
    // while a "to" date on the same field is added beside it, which makes a range.
    if (TFilterCondition *existing = FCriteria.FindCondition(item->FieldName, OperadorCondicional)) {
        existing->Value = value;
        // The text shown was made from the old value, so it has to change along with it.
        existing->DisplayText = FilterValueText(value);
    } else {
        FCriteria.Add(item->FieldName, OperadorCondicional, value);
    }
}

void TFiltroSQL::LimparCriterios() { FCriteria.Clear(); }

// Conditions stay in place, but without their items FiltroSQL has no field information to give for
// them.
void TFiltroSQL::LimparItens() { FItems.clear(); }

namespace {

QVariant wrapped(const QVariant &value)
{
    return QStringLiteral("%") + value.toString() + QStringLiteral("%");
}

// The same conditions with every LIKE / NOT LIKE value wrapped in "%".
void wrapLikes(TFilterGroup &group)
{
    // Groups nest, so the walk calls itself for each subgroup. A null value is left alone, as
    // wrapping would turn it into the text "%%".
    for (TFilterNode &node : group.Children) {
        if (node.Condition && (node.Condition->Operator == toContem || node.Condition->Operator == toNaoContem) &&
            !node.Condition->Value.isNull())
            node.Condition->Value = wrapped(node.Condition->Value);
        else if (node.Group)
            wrapLikes(*node.Group);
    }
}

} // namespace

TSqlCondition TFiltroSQL::FiltroSQL(const QString &paramPrefix) const
{
    // The wrapping edits values in place and this method is const, so it needs a copy.
    TGridFilter criteria = FCriteria;
    if (FBancoDeDados == bdFirebird)
        wrapLikes(criteria.Root());
    return criteria.ToSql(
        [this](const QString &field) -> std::optional<TGridFilter::TFieldInfo> {
            const TFiltroItem *item = itemByField(field);
            if (!item)
                return std::nullopt;
            // The field name becomes part of the statement's text and so goes through
            // RequireSqlIdentifier; the values travel as parameters.
            return TGridFilter::TFieldInfo{RequireSqlIdentifier(item->FieldName), item->Kind()};
        },
        paramPrefix);
}

QString TFiltroSQL::FiltroCaption() const
{
    const QString caption = FCriteria.Caption([this](const QString &field) {
        const TFiltroItem *item = itemByField(field);
        return item ? item->Caption : QString();
    });
    return QString(caption).replace(QRegularExpression(QStringLiteral("like"), QRegularExpression::CaseInsensitiveOption),
                                    QStringLiteral("Contém"));
}

std::optional<TFilterCondition> TFiltroSQL::FirstItemCriteria() const
{
    const auto conditions = FCriteria.Conditions();
    // The outer loop runs over the items, so their order decides: with items CODIGO, NOME and
    // conditions added as NOME, CODIGO, the condition on CODIGO is returned.
    for (const TFiltroItem &item : FItems)
        for (const TFilterCondition *c : conditions)
            if (c->FieldName == item.FieldName)
                return *c;
    return std::nullopt;
}

} // namespace Tarvik
