#pragma once
// What the internal-table forms share: their rows come from the migrations (and the CNAE import),
// so they only list, filter and pick; nothing is copied between editors and the entity.

#include "Tarvik.UI.Base.Cadastro.h"

class TFCadTabelaInterna : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    void FormToObject() override {}
    void ObjectToForm() override {}

protected:
    // The listing "select * from <table>" with a code and a description column.
    TFCadTabelaInterna(const QString &ACaption, const QString &ASql, QWidget *AParent);
};
