#pragma once
// The definition of one lookup edit: what the button edit looks up (entity class and the registry
// form that lists it), how the found record shows (label and description member), the search
// window's mode set, title and extra filter, and the callbacks of the code that registered it.
// TButtonEditManager fills and keeps it; a registry form opened as the edit's drop-down receives it.

#include "Tarvik.Persistence.Entity.h"
#include "Tarvik.Persistence.SqlCondition.h"
#include "Tarvik.UI.Base.Types.h"

#include <QString>

#include <functional>
#include <memory>
#include <typeindex>

class QLabel;
class QWidget;

namespace Tarvik {

class TButtonEdit;
class TFTarvikUIBaseCadastro;

// Fills in, by reference and in this order: title, not-found message, description member, key
// member, label, extra filter and mode set.
using TProcButtonEditRegister =
    std::function<void(QString &ATitulo, QString &AMensagem, QString &ARttiMemberDescricao, QString &ARttiMemberRetorno,
                       QLabel *&ACxlabel, TSqlCondition &ASqlWhere, TModo &AModo)>;
// After every lookup: the entity found (null for none) and whether one was found.
using TProcButtonEditOnChange = std::function<void(const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou)>;
// Before the lookup form shows: an entity and the lookup form.
using TProcButtonEditOnBeforeClick = std::function<void(const std::shared_ptr<TEntity> &AObjeto, TFTarvikUIBaseCadastro *AForm)>;
// After the lookup form closed: the entity and whether a row was chosen.
using TProcButtonEditOnAfterClick = std::function<void(const std::shared_ptr<TEntity> &AObjeto, bool AEscolheu)>;
// Makes a lookup form of the registered class, not shown.
using TFormCadastroFactory = std::function<TFTarvikUIBaseCadastro *(QWidget *AOwner)>;

struct RParametrosButtonEdit {
    QString FRttiMemberRetorno;   // entity member typed and shown in the edit; empty: the id member
    QLabel *FCxlabel = nullptr;   // shows the found record's description; may be none
    QString FRttiMemberDescricao; // entity member shown in the label
    QString FTitulo;              // title of the search window
    QString FMensagem;            // shown when the edit is left holding a key that was not found
    TModo FModo;                  // mode set of the modal search window
    TSqlCondition FSqlWhere;      // extra filter over the lookup form's listing, with its values
    TButtonEdit *ButtonEdit = nullptr;
    std::type_index ObjectClass = typeid(void); // the entity class looked up
    QString FormClass;                           // the registered name of the form that lists it
    bool AbrirPopup = true; // the button opens the drop-down list (true) or the modal search window
    // The edit's own button handler, run before the manager's. Its own change and exit handlers
    // stay connected to its signals and run before the manager's, which connect after them.
    std::function<void(int AButtonIndex)> OnClickOriginal;
    TProcButtonEditRegister ProcButtonEditRegister;
    TProcButtonEditOnChange ProcButtonEditOnChange;
    TProcButtonEditOnBeforeClick ProcButtonEditOnBeforeClick;
    TProcButtonEditOnAfterClick ProcButtonEditOnAfterClick;
    // Makes a form of FormClass (the registering code's form class).
    TFormCadastroFactory CriarFormulario;

    static RParametrosButtonEdit Create(QLabel *ACxlabel, const QString &ARttiMemberDescricao, TModo AModo,
                                        const QString &ATitulo, const QString &AMensagem)
    {
        RParametrosButtonEdit p;
        p.FCxlabel = ACxlabel;
        p.FRttiMemberDescricao = ARttiMemberDescricao;
        p.FModo = AModo;
        p.FTitulo = ATitulo;
        p.FMensagem = AMensagem;
        return p;
    }
    static RParametrosButtonEdit Create(QLabel *ACxlabel, const QString &ARttiMemberRetorno, const QString &ARttiMemberDescricao,
                                        TModo AModo, const QString &ATitulo, const QString &AMensagem,
                                        const TSqlCondition &ASqlWhere, TProcButtonEditRegister AProcButtonEditRegister,
                                        TProcButtonEditOnChange AProcButtonEditOnChange,
                                        TProcButtonEditOnBeforeClick AProcButtonEditOnBeforeClick,
                                        TProcButtonEditOnAfterClick AProcButtonEditOnAfterClick)
    {
        RParametrosButtonEdit p = Create(ACxlabel, ARttiMemberDescricao, AModo, ATitulo, AMensagem);
        p.FRttiMemberRetorno = ARttiMemberRetorno;
        p.FSqlWhere = ASqlWhere;
        p.ProcButtonEditRegister = std::move(AProcButtonEditRegister);
        p.ProcButtonEditOnChange = std::move(AProcButtonEditOnChange);
        p.ProcButtonEditOnBeforeClick = std::move(AProcButtonEditOnBeforeClick);
        p.ProcButtonEditOnAfterClick = std::move(AProcButtonEditOnAfterClick);
        return p;
    }

    QLabel *GetCxlabel() const { return FCxlabel; }
    QString GetRttiMemberDescricao() const { return FRttiMemberDescricao; }
    QString GetRttiMemberRetorno() const { return FRttiMemberRetorno; }
    QString GetMensagem() const { return FMensagem; }
    TModo GetModo() const { return FModo; }
    // Both ask the register callback again first: a title or filter that depends on the screen
    // (a filter by the chosen year) is the one in force now.
    QString GetTitulo()
    {
        if (ProcButtonEditRegister) {
            FTitulo.clear();
            registrar();
        }
        return FTitulo;
    }
    // A filter the callback no longer sets (its condition false now) is gone, not kept.
    TSqlCondition GetSqlWhere()
    {
        if (ProcButtonEditRegister) {
            FSqlWhere = {};
            registrar();
        }
        return FSqlWhere;
    }

private:
    void registrar()
    {
        ProcButtonEditRegister(FTitulo, FMensagem, FRttiMemberDescricao, FRttiMemberRetorno, FCxlabel, FSqlWhere, FModo);
    }
};

} // namespace Tarvik
