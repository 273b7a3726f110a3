#pragma once
// Lookup edits: a button edit in which the user types the key of a record of another table (a
// city code, a taxpayer number) or presses the button to pick it from a list. Registry forms and
// dialogs register their edits once, when they are made:
//
//     TButtonEditManager::GetInstance()->RegistrarButtonEdit<TCidade, TFCadCidades>(
//         edCidade, lbCidade, true, ModoPadraoBusca, QStringLiteral("Cidades"),
//         QStringLiteral("Cidade não cadastrada!"), QString(), QStringLiteral("Descricao"));
//
// Each change of the text looks the key up with one single-row query over the lookup form's
// listing (the typed text only ever a parameter value), shows the description in the label and,
// on a registry form, puts the entity found (or none) into the one reference of the form's entity
// of that class: the entity mapping's associations are the references, in declaration order, each
// with its setter, so nothing is declared again per form. The button opens the lookup form as a
// drop-down list under the edit or as a modal search window; leaving the edit with a key that was
// not found says so and keeps the focus there. Main thread only.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.ButtonEdit.Types.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.FormManager.h"

#include <QFrame>
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QRect>

#include <memory>

class QLabel;

namespace Tarvik {

// Where the drop-down list opens, from the screen position of the edit's top-left corner, the
// edit's size, the screen and the widths of the list's visible grid columns. Geometria is the
// list's client area (the form) in screen coordinates; the host's frame lies around it.
struct TPosicaoDropDown {
    QRect Geometria;
    bool Direita = true; // opens to the right of the edit's left edge
    bool Abaixo = true;  // opens below the edit
    // The edges the user may drag: right and bottom when it opens below and to the right, all
    // four otherwise (it then covers what the user may want to pull it away from).
    Qt::Edges Bordas() const
    {
        return Direita && Abaixo ? Qt::Edges(Qt::RightEdge | Qt::BottomEdge)
                                 : Qt::Edges(Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    }
};
TPosicaoDropDown CalcularPosicaoDropDown(const QPoint &APosicaoEdit, const QSize &ATamanhoEdit, const QRect &ATela,
                                         int ALarguraColunasVisiveis, const QMargins &AMoldura);

// The frame the drop-down list pops up in: a Qt::Popup window holding the lookup form, resizable
// by dragging the edges it allows.
class TDropDownHost : public QFrame {
    Q_OBJECT
public:
    explicit TDropDownHost(QWidget *AParent = nullptr);
    // The form shown; the previous one is taken out (the caller releases it).
    void SetConteudo(QWidget *AForm);
    QWidget *Conteudo() const { return FConteudo; }
    void SetBordasRedimensionaveis(Qt::Edges AEdges) { FBordas = AEdges; }
    Qt::Edges BordasRedimensionaveis() const { return FBordas; }
    // The frame around the content (the grip the edges are dragged by).
    static QMargins Moldura() { return QMargins(3, 3, 3, 3); }

signals:
    // The popup closed (the user clicked outside, or the form asked).
    void fechado();

protected:
    void hideEvent(QHideEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    Qt::Edges bordaEm(const QPoint &APos) const;

    QPointer<QWidget> FConteudo;
    Qt::Edges FBordas = Qt::RightEdge | Qt::BottomEdge;
    Qt::Edges FArrastando;
    QPoint FInicioArraste;
    QRect FGeometriaInicial;
};

class TButtonEditManager : public QObject {
    Q_OBJECT
public:
    TButtonEditManager();
    ~TButtonEditManager() override;

    // The container's one manager (registered on first use).
    static std::shared_ptr<TButtonEditManager> GetInstance();

    // Registers the edit as a lookup of TEntidade listed by the registry form TForm: the register
    // callback fills in title, message, description and key members, label, extra filter and mode
    // set. A later registration of the same key (form and edit names) replaces the earlier one.
    template <class TEntidade, class TForm>
    void RegistrarButtonEdit(TButtonEdit *AButtonEdit, bool AAbrirPopup = true,
                             TProcButtonEditRegister AProcButtonEditRegister = {},
                             TProcButtonEditOnChange AProcButtonEditOnChange = {},
                             TProcButtonEditOnBeforeClick AProcButtonEditOnBeforeClick = {},
                             TProcButtonEditOnAfterClick AProcButtonEditOnAfterClick = {})
    {
        static_assert(std::is_base_of_v<TFTarvikUIBaseCadastro, TForm>, "the lookup form is a registry form");
        registrar(AButtonEdit, typeid(TEntidade), NomeDaClasseDeFormulario(typeid(TForm)), fabricaDe<TForm>(), AAbrirPopup,
                  std::move(AProcButtonEditRegister), std::move(AProcButtonEditOnChange),
                  std::move(AProcButtonEditOnBeforeClick), std::move(AProcButtonEditOnAfterClick));
    }
    // The same with fixed values, handed out by a register callback built here.
    template <class TEntidade, class TForm>
    void RegistrarButtonEdit(TButtonEdit *AButtonEdit, QLabel *ACxlabel, bool AAbrirPopup, TModo AModo,
                             const QString &ATitulo, const QString &AMensagem, const QString &ARttiMemberRetorno,
                             const QString &ARttiMemberDescricao, const TSqlCondition &ASqlWhere = {},
                             TProcButtonEditOnChange AProcButtonEditOnChange = {},
                             TProcButtonEditOnBeforeClick AProcButtonEditOnBeforeClick = {},
                             TProcButtonEditOnAfterClick AProcButtonEditOnAfterClick = {})
    {
        RegistrarButtonEdit<TEntidade, TForm>(
            AButtonEdit, AAbrirPopup,
            ValoresFixos(ACxlabel, AModo, ATitulo, AMensagem, ARttiMemberRetorno, ARttiMemberDescricao, ASqlWhere),
            std::move(AProcButtonEditOnChange), std::move(AProcButtonEditOnBeforeClick), std::move(AProcButtonEditOnAfterClick));
    }
    // The same for a lookup form known by the name it is registered under with its entity class
    // (TFormManager::RegisterCadastroClass), for code that cannot see the form's class. Registers
    // nothing and answers false while no form class goes by that name.
    bool RegistrarButtonEdit(TButtonEdit *AButtonEdit, std::type_index AObjectClass, const QString &AFormClass,
                             QLabel *ACxlabel, bool AAbrirPopup, TModo AModo, const QString &ATitulo,
                             const QString &AMensagem, const QString &ARttiMemberRetorno,
                             const QString &ARttiMemberDescricao, const TSqlCondition &ASqlWhere = {},
                             TProcButtonEditOnChange AProcButtonEditOnChange = {});
    static TProcButtonEditRegister ValoresFixos(QLabel *ACxlabel, TModo AModo, const QString &ATitulo, const QString &AMensagem,
                                                const QString &ARttiMemberRetorno, const QString &ARttiMemberDescricao,
                                                const TSqlCondition &ASqlWhere);

    // The key of a control: "<nearest enclosing form's name>.<control's name>". A null control
    // raises ETarvikCoreException "Sender Object is null".
    static QString GetChaveButtonEdit(const QObject *AControl);
    // The registration under a key, or nullptr.
    RParametrosButtonEdit *Parametros(const QString &AChave);
    RParametrosButtonEdit *Parametros(const TButtonEdit *AButtonEdit) { return Parametros(GetChaveButtonEdit(AButtonEdit)); }

    // The lookup of the edit's text (runs at every change of it): label, binding and change
    // callback follow what it found; answers whether it found a record.
    bool ValidarButtonEdit(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros);
    // The modal search window.
    void AbrirJanelaBusca(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros);
    // The drop-down list under the edit.
    void OnClickFormPopupAdicional(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros);
    // The drop-down's close: a chosen row's key into the edit, or the modal window ("Modo
    // Cadastro [F8]") queued to open once the drop-down has gone.
    void ButtonEditOnFormPopupClose(const std::shared_ptr<TEntity> &AObjeto, TFormPopupCloseActionSet AActions,
                                    const RParametrosButtonEdit &AParametros);
    // Leaving the edit: the typed key looked up again; not found, nothing stays bound, the edit
    // takes the focus back and the message shows.
    void ButtonEditOnExit(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros);

    // The statement of the last lookup and its values (what ran on the database).
    const TSqlCondition &UltimaBusca() const { return FUltimaBusca; }
    // The drop-down's frame (made when first used).
    TDropDownHost *DropDown();
    // The registered form class of the drop-down shown last, and its form while it is open.
    const QString &FormClassDropDown() const { return FFormClass; }
    TFTarvikUIBaseCadastro *FormDropDown() const { return FFormDropDown; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    struct TRegistro;
    template <class TForm> static TFormCadastroFactory fabricaDe()
    {
        return [](QWidget *AOwner) -> TFTarvikUIBaseCadastro * { return new TForm(AOwner); };
    }
    void registrar(TButtonEdit *AButtonEdit, std::type_index AObjectClass, const QString &AFormClass,
                   TFormCadastroFactory AFactory, bool AAbrirPopup, TProcButtonEditRegister ARegister,
                   TProcButtonEditOnChange AOnChange, TProcButtonEditOnBeforeClick AOnBeforeClick,
                   TProcButtonEditOnAfterClick AOnAfterClick);
    void onClick(TRegistro &ARegistro, int AButtonIndex);
    TRegistro *registroDe(const QObject *AButtonEdit) const;
    // The listing's statement of a lookup form class (made once, unshown, then released).
    const TListingSql &sqlDaListagem(RParametrosButtonEdit &AParametros);
    // The key member and column, and the typed text as a key value (null: no row can have it).
    QString membroChave(const RParametrosButtonEdit &AParametros) const;
    QVariant valorChave(const RParametrosButtonEdit &AParametros, const QString &ATexto) const;
    std::shared_ptr<IDAO<>> daoDe(TButtonEdit *AButtonEdit) const;
    // The reference of the registry form's entity that receives the edit's lookups ("" for none).
    QString propriedadeDoBinding(const TEntity &AObjeto, const RParametrosButtonEdit &AParametros) const;
    std::shared_ptr<TEntity> entidadeVinculada(TButtonEdit *AButtonEdit, const RParametrosButtonEdit &AParametros) const;
    void localizarChaveAtual(TFTarvikUIBaseCadastro *AForm, TButtonEdit *AButtonEdit, const RParametrosButtonEdit &AParametros) const;
    static QString textoDaChave(const TEntity &AObjeto, const RParametrosButtonEdit &AParametros);
    // The record of the typed key (none for no text, or a text no key can be); ADao receives the
    // DAO that owns it.
    std::shared_ptr<TEntity> localizar(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros, std::shared_ptr<IDAO<>> &ADao);
    // Label, binding, tab lock and change callback after a lookup.
    void aplicar(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros, const std::shared_ptr<TEntity> &AEncontrado);

    QHash<QString, std::shared_ptr<TRegistro>> FDictionaryButtonEdits;
    // The same registrations by edit: an edit keeps its own even when another form of the same
    // class registers the same key later.
    QHash<const QObject *, std::shared_ptr<TRegistro>> FPorEdit;
    QHash<QString, TListingSql> FDictionarySql;
    QString FFormClass;
    QPointer<TDropDownHost> FDropDown;
    QPointer<TFTarvikUIBaseCadastro> FFormDropDown;
    TSqlCondition FUltimaBusca;
    bool FMostrandoMensagem = false;
};

} // namespace Tarvik
