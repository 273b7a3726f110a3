#pragma once
// The quick search's builder: a list of searchable fields (caption, field name, editor kind)
// and conditions over them, given as SQL with bound values and as a readable caption.

#include "Tarvik.UI.GridFilter.h"

#include <QStringList>

#include <initializer_list>
#include <optional>

namespace Tarvik {

enum TBancoDeDados { bdFirebird };

enum class TTipoItemFiltro { tiTexto, tiTextoLike, tiData, tiInteiro, tiCurrency, tiCombobox };

struct TFiltroItem {
    QString Caption;
    QString FieldName;
    TTipoItemFiltro Tipo = TTipoItemFiltro::tiTexto;
    bool UpperCase = false;       // input turned to upper case
    QString DisplayFormat;        // ",0" or ",0.00" for the number editors
    int DecimalPlaces = 0;
    QStringList Codigos;          // pick list: the codes, and
    QStringList Descricoes;       // the descriptions shown
    QString Mascara;              // the codes joined by "|" (a regular expression)

    TFieldKind Kind() const;
};

class TFiltroSQL {
public:
    explicit TFiltroSQL(TBancoDeDados _bd = bdFirebird);

    void AdicionarItem(const QString &Caption, const QString &FieldName);
    void AdicionarItemLike(const QString &Caption, const QString &FieldName);
    void AdicionarItemData(const QString &Caption, const QString &FieldName);
    void AdicionarItemInteiro(const QString &Caption, const QString &FieldName);
    void AdicionarItemCurrency(const QString &Caption, const QString &FieldName);
    // Codes given one by one: each blank becomes "\s" in the mask.
    void AdicionarItemCombobox(const QString &Caption, const QString &FieldName,
                               std::initializer_list<QString> lista_codigo, std::initializer_list<QString> lista_descricao);
    // Codes given as a list: joined into the mask unchanged.
    void AdicionarItemCombobox(const QString &Caption, const QString &FieldName, const QStringList &lista_codigo,
                               const QStringList &lista_descricao);

    // Sets the value of the item's condition with that operator, or adds the condition. The item
    // is found by caption or field name; none raises
    // Item "<Item>" não encontrado na lista de itens do FFiltro.
    void AdicionarValor(const QString &Item, const QVariant &Valor, TOperadorCondicional OperadorCondicional);
    void LimparCriterios();
    void LimparItens();

    // The conditions as SQL with bound values named paramPrefix + n; a LIKE value gets "%" at
    // both ends before it is bound.
    TSqlCondition FiltroSQL(const QString &paramPrefix = QStringLiteral("FS_")) const;
    // The conditions as text, "Like" shown as "Contém".
    QString FiltroCaption() const;

    const QList<TFiltroItem> &Items() const { return FItems; }
    const TGridFilter &Criteria() const { return FCriteria; }
    void SetCriteria(const TGridFilter &criteria) { FCriteria = criteria; }
    bool ExisteCriterios() const { return !FCriteria.IsEmpty(); }
    // The condition of the first item, in item order, that has one.
    std::optional<TFilterCondition> FirstItemCriteria() const;

private:
    const TFiltroItem *findItem(const QString &captionOrField) const;
    const TFiltroItem *itemByField(const QString &fieldName) const;
    TFiltroItem &add(const QString &caption, const QString &fieldName, TTipoItemFiltro tipo);

    TBancoDeDados FBancoDeDados;
    QList<TFiltroItem> FItems;
    TGridFilter FCriteria;
};

} // namespace Tarvik
