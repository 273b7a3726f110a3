#pragma once
// The property search list: the latest version of every property with its owner and address.
// Only for searching (the trial of an IPTU formula, the property lookups of other forms): it has
// no editors, and copying between editors and the entity does nothing.

#include "Tarvik.UI.Base.Cadastro.h"

class TFBuscaImovel : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFBuscaImovel(QWidget *AParent = nullptr);

    // The listing: one row per property code, its highest version, joined to street, street
    // type, district and city (a property missing any of them is not listed).
    static QString SqlBusca();
    // The situation cell's style: cancelled versions ("C") apart from every other.
    static QString EstiloSituacao(const QVariant &AComando);

    void FormToObject() override {}
    void ObjectToForm() override {}
};
