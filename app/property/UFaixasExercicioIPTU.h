#pragma once
// The yearly bands of the IPTU parameters window (rate, instalment, preview and glebe bands):
// their listings, the overlap checks and the writes, each in its own transaction. No widgets.

#include "Tarvik.Persistence.Interfaces.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

enum class TTipoFaixaIPTU { Aliquota, Parcela, Previo, FatorGleba };

// One band as the dialogs edit it. Valor: the rate, the instalment count or the glebe factor
// (none for a preview band).
struct TFaixaIPTU {
    int32_t Id = -1;     // -1 for a new band
    int32_t IdItem = -1; // rate bands: the factor item, -1 for the VVI bands
    double Minimo = 0;
    double Maximo = 0;
    double Valor = 0;
};

class TFaixasExercicioIPTU {
public:
    explicit TFaixasExercicioIPTU(std::shared_ptr<Tarvik::IDAO<>> ADAO = nullptr);

    // Table, bound columns and texts of a kind.
    static QString Tabela(TTipoFaixaIPTU ATipo);
    static QString ColunaMinimo(TTipoFaixaIPTU ATipo);
    static QString ColunaMaximo(TTipoFaixaIPTU ATipo);
    static QString ColunaValor(TTipoFaixaIPTU ATipo); // empty for preview bands
    static QString MensagemConflito(TTipoFaixaIPTU ATipo);
    static QString PerguntaExclusao(TTipoFaixaIPTU ATipo);

    // The year's bands of a kind (rates: of one item), by their minimum: ID, MIN, MAX[, VALUE][, ID_ITEM].
    QVector<QVariantList> Linhas(TTipoFaixaIPTU ATipo, const QDate &AExercicio, int32_t AIdItem = -1);
    // The band with an id; none when it is gone.
    std::optional<TFaixaIPTU> Faixa(TTipoFaixaIPTU ATipo, int32_t AId);

    // Stores a new band (Id -1) or changes a stored one, after the permission and the overlap
    // check; answers the conflict text when the band overlaps another of the year (nothing stored).
    // A rate or glebe band gone meanwhile is stored again as new; an instalment or preview band
    // gone meanwhile is left alone.
    std::optional<QString> Salvar(TTipoFaixaIPTU ATipo, const QDate &AExercicio, const TFaixaIPTU &AFaixa);
    void Excluir(TTipoFaixaIPTU ATipo, int32_t AId);

private:
    bool conflito(TTipoFaixaIPTU ATipo, const QDate &AExercicio, const TFaixaIPTU &AFaixa);
    bool existe(TTipoFaixaIPTU ATipo, int32_t AId);

    std::shared_ptr<Tarvik::IDAO<>> FDAO;
};
