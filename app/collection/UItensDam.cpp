/*
 * Keeps the revenue rows of a DAM being typed in one vector, which serves both as the table
 * model's data and as the source for the DAM's five slots. Rows enter through GravarItem, or from
 * a stored DAM through CarregarDoDam, and leave through GravarNoDam; the two callbacks given to
 * the constructor supply the revenue and the fiscal unit's value. GravarItem does not check the
 * limit itself, so PodeAdicionar has to be asked before a new revenue is added. Computed amounts
 * are rounded row by row, before any sum, so the total agrees with the amounts on the grid.
 */
#include "UItensDam.h"

#include "Entidades.Klv.h"
#include "Tarvik.Utils.Decimal.h"
#include "Tarvik.Utils.Format.h"

#include <array>

using Tarvik::FormatFloat;

const QString TItensDam::MensagemMaximoItens = QStringLiteral("Só é permitido no máximo 5 (cinco) impostos/taxas!!");

namespace {

const QString SemDescricao = QStringLiteral("------");

// The revenue vagas of a DAM, 1 to 5.
struct TSlotDam {
    // Pointers to the TDam's own fields: writing through a slot changes the DAM, and a slot must
    // not outlive it.
    std::optional<int32_t> *Id;
    std::optional<QString> *TipoValor;
    std::optional<double> *BaseCalculo;
    std::optional<double> *Referencia;
    std::optional<double> *Valor;
};

// Lines the numbered fields up in slot order, so loading and saving can loop over them instead of
// repeating the code five times.
std::array<TSlotDam, 5> SlotsDam(TDam &d)
{
    return {{{&d.Rec1Id, &d.Rec1TipoValor, &d.Rec1BaseCalculo, &d.Rec1Referencia, &d.Rec1Valor},
             {&d.Rec2Id, &d.Rec2TipoValor, &d.Rec2BaseCalculo, &d.Rec2Referencia, &d.Rec2Valor},
             {&d.Rec3Id, &d.Rec3TipoValor, &d.Rec3BaseCalculo, &d.Rec3Referencia, &d.Rec3Valor},
             {&d.Rec4Id, &d.Rec4TipoValor, &d.Rec4BaseCalculo, &d.Rec4Referencia, &d.Rec4Valor},
             {&d.Rec5Id, &d.Rec5TipoValor, &d.Rec5BaseCalculo, &d.Rec5Referencia, &d.Rec5Valor}}};
}

} // namespace

TItensDam::TItensDam(TBuscaReceita ABuscaReceita, TValorUfir AValorUfir, QObject *AParent)
    : QAbstractTableModel(AParent), FBuscaReceita(std::move(ABuscaReceita)), FValorUfir(std::move(AValorUfir))
{
}

// Goes through a decimal so that ties are decided on cents: 0.125 gives 0.12 and 0.375 gives 0.38.
double TItensDam::ArredondarCentavos(double AValor)
{
    return Tarvik::TDecimal::FromDouble(AValor).Rounded(2, Tarvik::TRoundMode::HalfEven).ToDouble();
}

// The ceiling counts only when the flag is "S", a value is set and that value is below the base:
// with a ceiling of 1000, a base of 1500 becomes 1000 and one of 800 stays 800.
double TItensDam::BaseComTeto(const TReceita &AReceita, double ABase)
{
    if (AReceita.PossuiTeto == QLatin1String("S") && AReceita.ValorTeto && *AReceita.ValorTeto < ABase)
        return *AReceita.ValorTeto;
    return ABase;
}

// Answers -1 when no row has the revenue, which GravarItem takes as the sign to append.
int TItensDam::Linha(int32_t AIdReceita) const
{
    for (size_t i = 0; i < FItens.size(); ++i)
        if (FItens[i].IdReceita == AIdReceita)
            return static_cast<int>(i);
    return -1;
}

bool TItensDam::GravarItem(int32_t AIdReceita, const QString &ATipoValor, double AReferencia, double ABase,
                           const QDate &ADataEmissao)
{
    // Looked up before any row is touched, so an unknown revenue leaves the model as it was.
    // Calling an empty std::function would throw, hence the test.
    const auto receita = FBuscaReceita ? FBuscaReceita(AIdReceita) : nullptr;
    if (!receita)
        return false;
    int linha = Linha(AIdReceita);
    if (linha < 0) {
        // The row goes in blank between the two notifications and is filled below; the dataChanged
        // at the end makes the views read its real values.
        beginInsertRows({}, static_cast<int>(FItens.size()), static_cast<int>(FItens.size()));
        FItens.push_back({});
        endInsertRows();
        linha = static_cast<int>(FItens.size()) - 1;
    }
    TItemDam &item = FItens[linha];
    item.Ordem = linha + 1;
    item.IdReceita = AIdReceita;
    item.CodigoReceita = receita->Codigo.value_or(QString());
    item.Descricao = receita->Descricao;
    item.TipoValor = ATipoValor;
    // For "V" the typed reference is the amount itself, so there is no base and both descriptions
    // show dashes.
    if (ATipoValor == QLatin1String("V")) {
        item.BaseCalculo = 0;
        item.Referencia = item.Valor = AReferencia;
        item.BaseCalculoDescricao = item.ReferenciaDescricao = SemDescricao;
    } else if (ATipoValor == QLatin1String("U")) {
        item.BaseCalculo = 0;
        item.Referencia = AReferencia;
        // Ten units at 4.50 give 45.00; without a callback for the unit's value the amount is 0.
        item.Valor = AReferencia * (FValorUfir ? FValorUfir(ADataEmissao) : 0);
        item.BaseCalculoDescricao = SemDescricao;
        item.ReferenciaDescricao = FormatFloat(QStringLiteral("###,##0.00"), AReferencia);
    } else {
        // Here the reference is a percentage: a base of 1500 capped at 1000, at a rate of 5, gives
        // 50.00.
        const double base = BaseComTeto(*receita, ABase);
        item.BaseCalculo = base;
        item.Referencia = AReferencia;
        item.Valor = base * AReferencia / 100;
        item.BaseCalculoDescricao = FormatFloat(QStringLiteral("\"R$ \"###,###,##0.00"), base);
        item.ReferenciaDescricao = FormatFloat(QStringLiteral("###,##0.00 %"), AReferencia);
    }
    item.Valor = ArredondarCentavos(item.Valor);
    emit dataChanged(index(linha, 0), index(linha, QtdColunas - 1));
    return true;
}

// ABase is the uncapped base: each row applies its own revenue's ceiling again, so a base raised
// or lowered later still gives the right amount.
void TItensDam::Recalcular(double ABase)
{
    for (size_t i = 0; i < FItens.size(); ++i) {
        TItemDam &item = FItens[i];
        if (item.TipoValor != QLatin1String("I"))
            continue;
        const auto receita = FBuscaReceita ? FBuscaReceita(item.IdReceita) : nullptr;
        // A revenue that can no longer be found keeps its row and is calculated without a ceiling.
        const double base = receita ? BaseComTeto(*receita, ABase) : ABase;
        item.BaseCalculo = base;
        item.Valor = ArredondarCentavos(base * item.Referencia / 100);
        item.BaseCalculoDescricao = FormatFloat(QStringLiteral("#,0.00"), base);
        item.ReferenciaDescricao = FormatFloat(QStringLiteral("#,0.00 %"), item.Referencia);
    }
    // With no rows the last index would be row -1, so nothing is announced.
    if (!FItens.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(FItens.size()) - 1, QtdColunas - 1));
}

void TItensDam::Remover(int ALinha)
{
    // Out-of-range rows are ignored, including the -1 that Linha answers.
    if (ALinha < 0 || ALinha >= static_cast<int>(FItens.size()))
        return;
    beginRemoveRows({}, ALinha, ALinha);
    FItens.erase(FItens.begin() + ALinha);
    // Ordem must stay equal to the row's position plus one; no column shows it, so no dataChanged
    // is needed.
    for (size_t i = 0; i < FItens.size(); ++i)
        FItens[i].Ordem = static_cast<int32_t>(i) + 1;
    endRemoveRows();
}

void TItensDam::Limpar()
{
    beginResetModel();
    FItens.clear();
    endResetModel();
}

void TItensDam::CarregarDoDam(const TDam &ADam)
{
    beginResetModel();
    FItens.clear();
    // SlotsDam hands out writable pointers, hence the cast; this loop must only read through them.
    for (const TSlotDam &slot : SlotsDam(const_cast<TDam &>(ADam))) {
        if (!*slot.Id)
            continue;
        const auto receita = FBuscaReceita ? FBuscaReceita(**slot.Id) : nullptr;
        if (!receita)
            continue;
        TItemDam item;
        // Counts the rows loaded, not the slots: with only slots 1 and 3 filled, the rows get 1
        // and 2.
        item.Ordem = static_cast<int32_t>(FItens.size()) + 1;
        item.IdReceita = **slot.Id;
        item.CodigoReceita = receita->Codigo.value_or(QString());
        item.Descricao = receita->Descricao;
        item.TipoValor = slot.TipoValor->value_or(QString());
        item.BaseCalculo = slot.BaseCalculo->value_or(0);
        item.Referencia = slot.Referencia->value_or(0);
        // Stored amounts are taken as they are, not calculated again, so opening a DAM does not
        // change its values.
        item.Valor = slot.Valor->value_or(0);
        if (item.TipoValor == QLatin1String("I")) {
            item.BaseCalculoDescricao = FormatFloat(QStringLiteral("#,0.00"), item.BaseCalculo);
            item.ReferenciaDescricao = FormatFloat(QStringLiteral("#,0.00 %"), item.Referencia);
        } else if (item.TipoValor == QLatin1String("V")) {
            item.BaseCalculoDescricao = item.ReferenciaDescricao = SemDescricao;
        } else {
            item.BaseCalculoDescricao = SemDescricao;
            item.ReferenciaDescricao = FormatFloat(QStringLiteral("#,0.00"), item.Referencia);
        }
        FItens.push_back(item);
    }
    endResetModel();
}

double TItensDam::GravarNoDam(TDam &ADam) const
{
    auto vagas = SlotsDam(ADam);
    // All five slots are cleared first, or a row removed since the last save would leave its old
    // values behind.
    for (TSlotDam &slot : vagas) {
        slot.Id->reset();
        slot.TipoValor->reset();
        slot.BaseCalculo->reset();
        slot.Referencia->reset();
        slot.Valor->reset();
    }
    double soma = 0;
    for (size_t i = 0; i < FItens.size() && i < vagas.size(); ++i) {
        const TItemDam &item = FItens[i];
        *vagas[i].Id = item.IdReceita;
        *vagas[i].TipoValor = item.TipoValor;
        *vagas[i].BaseCalculo = item.BaseCalculo;
        *vagas[i].Referencia = item.Referencia;
        *vagas[i].Valor = item.Valor;
        soma += item.Valor;
    }
    // Adding doubles can leave a tiny binary residue even when each amount is in whole cents, so
    // the sum is rounded again.
    return ArredondarCentavos(soma);
}

double TItensDam::Total() const
{
    double soma = 0;
    for (const TItemDam &item : FItens)
        soma += item.Valor;
    return ArredondarCentavos(soma);
}

int TItensDam::rowCount(const QModelIndex &AParent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return AParent.isValid() ? 0 : static_cast<int>(FItens.size());
}

int TItensDam::columnCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : QtdColunas; }

QString CodigoReceitaFormatado(const QString &ACodigo)
{
    if (ACodigo.size() != 8)
        return ACodigo;
    // "11130500" becomes "1113.05.00".
    return ACodigo.left(4) + QLatin1Char('.') + ACodigo.mid(4, 2) + QLatin1Char('.') + ACodigo.mid(6, 2);
}

QVariant TItensDam::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= static_cast<int>(FItens.size()))
        return {};
    const TItemDam &item = FItens[AIndex.row()];
    if (ARole == Qt::TextAlignmentRole)
        return AIndex.column() == colValor ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // Editors and other callers asking for the edit role get the number itself, not the formatted
    // text.
    if (ARole == Qt::EditRole && AIndex.column() == colValor)
        return item.Valor;
    if (ARole != Qt::DisplayRole)
        return {};
    switch (AIndex.column()) {
    case colCodigo:
        return CodigoReceitaFormatado(item.CodigoReceita);
    case colDescricao:
        return item.Descricao;
    case colValor:
        return FormatFloat(QStringLiteral("#,0.00"), item.Valor);
    case colBaseCalculo:
        return item.BaseCalculoDescricao;
    case colReferencia:
        return item.ReferenciaDescricao;
    }
    return {};
}

QVariant TItensDam::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
        return {};
    // The titles must follow the order of TColuna; value() answers an empty text for a section
    // beyond the list.
    static const QStringList titulos{QStringLiteral("CÓDIGO"), QStringLiteral("IMPOSTO / TAXA"), QStringLiteral("VALOR"),
                                     QStringLiteral("BASE CÁLCULO"), QStringLiteral("REFERÊNCIA")};
    return titulos.value(ASection);
}
