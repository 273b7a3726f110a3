#pragma once
// The small coded lists kept in one table (one list per TABELA): listed and picked only. Only the
// system user sees the row id and the list name.

#include "UFCadTabelaInterna.h"

class TFCadTIGenerica : public TFCadTabelaInterna {
    Q_OBJECT
public:
    explicit TFCadTIGenerica(QWidget *AParent = nullptr);

    // Whether the logged user is the system user (a login starting with "#").
    static bool UsuarioLogadoEhSistema();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    int FColunaId = -1;
    int FColunaTabela = -1;
};
