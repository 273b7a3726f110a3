#pragma once
// What the registry forms of the dated tables (IR, INSS, UFM) share: one row per start date, a
// date already taken refused when the date editor is left and again when saving.

#include "DataService.Interfaces.Arrecadacao.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

class QFormLayout;

class TFCadTabelaDatada : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    // Whether a row other than the one of the id (0: any row) starts on the date.
    using TExisteData = bool (IReceitaService::*)(const QDate &, int32_t);

    TFCadTabelaDatada(const QString &ACaption, TExisteData AExisteData, QWidget *AParent);

    // True when no other row starts on the typed date; otherwise the warning, the focus back in
    // the date editor, and false.
    bool ValidarData();

    Tarvik::TDateEdit *ed_data = nullptr;

protected:
    // The key of the row in edition.
    virtual int32_t IdEditado() const = 0;
    // A currency editor bound to the member M, mandatory, bounded to 0 … AMaximo and drawn with
    // its display format.
    template <auto M>
    Tarvik::TCurrencyEdit *Valor(const char *AName, QFormLayout *ALayout, const QString &ALabel, double AMaximo,
                                 const QString &AFormato)
    {
        auto *edit = AddEditor<Tarvik::TCurrencyEdit>(AName, 1, ALayout, ALabel);
        Bind<M>(edit);
        Tarvik::SetTag(edit, 1);
        edit->SetBounds(0, AMaximo);
        edit->SetDisplayFormat(AFormato);
        return edit;
    }
    // The date editor, first on the sheet.
    template <auto M> void Data(QFormLayout *ALayout, const QString &ALabel)
    {
        ed_data = AddEditor<Tarvik::TDateEdit>("ed_data", 1, ALayout, ALabel);
        Bind<M>(ed_data);
        Tarvik::SetTag(ed_data, 1);
        ed_data->installEventFilter(this);
    }

    void btSalvarClick() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    TExisteData FExisteData;
    bool FValidando = false;
};
