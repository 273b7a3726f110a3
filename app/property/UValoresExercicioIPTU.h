#pragma once
// The yearly values of the location factors and of the subtype combinations, as the IPTU
// parameters window lists and edits them; each write in its own transaction. No widgets.

#include "Tarvik.Persistence.Interfaces.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

class TValoresExercicioIPTU {
public:
    explicit TValoresExercicioIPTU(std::shared_ptr<Tarvik::IDAO<>> ADAO = nullptr);

    // Every zone with the year's value (null when none): ID_FATOR_LOCALIZACAO, DESCRICAO, VALOR_FATOR.
    QVector<QVariantList> LinhasFatorLocalizacao(const QDate &AExercicio);
    // Every combination with the year's value: FATOR, SUBTIPO, COD_COMBINACAO, COMBINACAO, VALOR.
    // Of legacy duplicate value rows the non-empty one wins.
    QVector<QVariantList> LinhasSubtipos(const QDate &AExercicio);

    // No value removes the year's value of the zone; else it is stored (created when missing).
    void SalvarFatorLocalizacao(const QDate &AExercicio, int32_t AIdFator, std::optional<double> AValor);
    void SalvarSubtipo(const QDate &AExercicio, const QString &AFator, int32_t ACodCombinacao,
                       std::optional<double> AValor);

private:
    void gravar(const QString &ATabela, const QString &AColunaValor, const QString &AChave,
                const QVariantMap &AValoresChave, const QDate &AExercicio, std::optional<double> AValor);

    std::shared_ptr<Tarvik::IDAO<>> FDAO;
};
