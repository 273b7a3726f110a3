#pragma once
// The revenue items of a stand-alone DAM while it is typed: at most five, one per revenue, each
// an amount from a rate over the calculation base ("I", capped by the revenue's ceiling), a fixed
// amount ("V") or a number of fiscal units priced at the issue date ("U"). A table model, so the
// DAM form's grid shows it as it is; the rules live here and the form only calls them.

#include <QAbstractTableModel>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TDam;
struct TReceita;

// A revenue's budget code as shown, "LLLL.LL.LL" over its eight stored digits (any other as stored).
QString CodigoReceitaFormatado(const QString &ACodigo);

struct TItemDam {
    int32_t Ordem = 0;
    int32_t IdReceita = 0;
    QString CodigoReceita;
    QString Descricao;
    QString TipoValor; // "I", "V" or "U"
    double Referencia = 0;
    double BaseCalculo = 0;
    double Valor = 0;
    QString BaseCalculoDescricao;
    QString ReferenciaDescricao;
};

class TItensDam : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int MaximoItens = 5;
    static const QString MensagemMaximoItens;
    // Visible columns, in grid order.
    enum TColuna { colCodigo, colDescricao, colValor, colBaseCalculo, colReferencia, QtdColunas };

    using TBuscaReceita = std::function<std::shared_ptr<TReceita>(int32_t)>;
    using TValorUfir = std::function<double(const QDate &)>;

    TItensDam(TBuscaReceita ABuscaReceita, TValorUfir AValorUfir, QObject *AParent = nullptr);

    // Adds the revenue's item, or replaces the row that already has that revenue. The base is
    // the form's calculation base, the date the issue date. False when the revenue is unknown.
    bool GravarItem(int32_t AIdReceita, const QString &ATipoValor, double AReferencia, double ABase,
                    const QDate &ADataEmissao);
    // Every rate item again over a new base (amounts and units stay).
    void Recalcular(double ABase);
    void Remover(int ALinha);
    void Limpar();
    // The DAM's five revenue slots into rows (revenues that no longer exist are skipped).
    void CarregarDoDam(const TDam &ADam);
    // The rows into slots 1..n, the other slots cleared; answers the sum of the amounts.
    double GravarNoDam(TDam &ADam) const;
    double Total() const;
    bool PodeAdicionar() const { return static_cast<int>(FItens.size()) < MaximoItens; }
    const std::vector<TItemDam> &Itens() const { return FItens; }
    int Linha(int32_t AIdReceita) const;

    // base × rate / 100 (the base capped by the revenue's ceiling), half to the even cent.
    static double BaseComTeto(const TReceita &AReceita, double ABase);
    static double ArredondarCentavos(double AValor);

    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

private:
    TBuscaReceita FBuscaReceita;
    TValorUfir FValorUfir;
    std::vector<TItemDam> FItens;
};
