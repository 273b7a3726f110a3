#pragma once
// The city, street and district lookups of an address typed by IBGE code: the unit filters the
// cities, the city found filters the streets and districts (and names itself in their titles).
// Shared by the taxpayer and service-taker forms; the form keeps one as a member.

#include "Tarvik.UI.Base.Types.h"

#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;

namespace Tarvik {
class TButtonEdit;
}

class TBuscaEnderecoCidade {
public:
    // Registers the three lookups. AAposCidade runs after the city editor resolved its code and
    // the street and district were cleared (the form enables them from there). AModoEndereco: the
    // mode set of the street and district search windows (by default a list to pick from).
    void Registrar(QComboBox *AUf, Tarvik::TButtonEdit *ACidade, QLabel *ALbCidade, Tarvik::TButtonEdit *ALogradouro,
                   QLabel *ALbLogradouro, Tarvik::TButtonEdit *ABairro, QLabel *ALbBairro,
                   std::function<void()> AAposCidade, Tarvik::TModo AModoEndereco = Tarvik::ModoSomenteBuscaLista);

    // The city the code resolved to; 0 and empty while none.
    int32_t IdCidade() const { return FIdCidade; }
    const QString &NomeCidade() const { return FNomeCidade; }
    // Runs AAcao keeping the street and district while the city changes: a record being shown
    // brings its own.
    void SemLimpar(const std::function<void()> &AAcao);

private:
    void cidadeResolvida();

    Tarvik::TButtonEdit *FCidade = nullptr;
    Tarvik::TButtonEdit *FLogradouro = nullptr;
    Tarvik::TButtonEdit *FBairro = nullptr;
    std::function<void()> FAposCidade;
    int32_t FIdCidade = 0;
    bool FManter = false;
    QString FNomeCidade;
};
