#pragma once
// The address page of the taxpayer and service-taker forms: unit, city (IBGE code), street,
// number, complement, district and postal code. The unit filters the cities, the city found
// filters the streets and districts. The form binds the number, complement, postal code, street
// and district to its entity; the unit and city are the street's and are only shown.

#include "Tarvik.UI.Editors.h"
#include "UBuscaEnderecoCidade.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
struct TLogradouro;

class TPaginaEndereco : public QWidget {
    Q_OBJECT
public:
    // The captions that differ between the two forms.
    struct TRotulos {
        QString Uf, Logradouro, Bairro, Cep;
    };

    // AVincular binds the page's editors to the form's entity, before the page gives them their
    // widths; AEditando: whether the form is inserting or editing now (the lookups are enabled
    // only then). AParent: a widget already inside the form, whose name keys the lookups.
    TPaginaEndereco(const TRotulos &ARotulos, const std::function<void(TPaginaEndereco &)> &AVincular,
                    std::function<bool()> AEditando, QWidget *AParent);

    // The 27 federative units, in the order the unit combo lists them.
    static const QStringList Ufs;

    // Shows the unit and city of a street (none: both empty) without clearing the street and
    // district the form shows next.
    void MostrarCidadeDe(const TLogradouro *ALogradouro);
    // A unit and city typed as the start of a new address.
    void IniciarCom(const QString &AUf, const QString &ACodigoCidade);
    // The city only with a unit, the street and district only with a city found, while editing.
    void Habilitar();
    // The unit, city, street, district, number and postal code mandatory (Tag 1) or not.
    void SetObrigatorio(bool AObrigatorio);

    QComboBox *ed_uf = nullptr;
    Tarvik::TButtonEdit *ed_cidade = nullptr;
    QLabel *lb_cidade = nullptr;
    Tarvik::TButtonEdit *ed_logradouro = nullptr;
    QLabel *lb_logradouro = nullptr;
    QLineEdit *ed_numero = nullptr;
    QLineEdit *ed_complemento = nullptr;
    Tarvik::TButtonEdit *ed_bairro = nullptr;
    QLabel *lb_bairro = nullptr;
    Tarvik::TMaskEdit *ed_cep = nullptr;

private:
    void mostrarCidade(int AIndiceUf, const QString &ACodigoCidade);

    std::function<bool()> FEditando;
    TBuscaEnderecoCidade FBusca;
    bool FMostrando = false;
};
