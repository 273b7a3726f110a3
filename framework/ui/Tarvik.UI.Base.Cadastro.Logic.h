#pragma once
// What a registry form does, apart from its widgets: its state and mode, which panels and buttons
// show and may be used, the permission checks, the save and delete transactions on its DAO, the
// questions and messages, and its listing (a paged model over the form's SQL, registered with the
// grid view manager). The form's widgets bind to it through ICadastroHost; tests drive it with a
// host of their own, without widgets.
//
// The listing loads off the GUI thread: a reload answers at once and the rows, the count and the
// current row follow through the event loop (Carregando() is true meanwhile).

#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.UI.Base.Types.h"
#include "Tarvik.UI.ButtonEdit.Types.h"
#include "Tarvik.UI.ListingModel.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QVariant>

#include <functional>
#include <memory>
#include <typeindex>

namespace Tarvik {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

enum TFormPopupCloseAction : unsigned { pcaRegistroSelecionado = 1u << 0, pcaModoCadastroSelecionado = 1u << 1 };
Q_DECLARE_FLAGS(TFormPopupCloseActionSet, TFormPopupCloseAction)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFormPopupCloseActionSet)

using TOnFormPopupCloseEvent = std::function<void(const std::shared_ptr<TEntity> &AObjeto, TFormPopupCloseActionSet AActions,
                                                  const RParametrosButtonEdit &AParametros)>;

// The mandatory editors' colours: failing (and at the start of an insertion), and after a save
// or a cancellation (the system's button shadow).
QColor CorObrigatorioFalha();
QColor CorObrigatorioNormal();

// The id of a listing row: the one column's value, or for a composite id ("COL1|COL2") the
// values of those columns in that order.
QVariant IdDaLinha(const QString &AIdColumns, const std::function<QVariant(const QString &)> &AValorDaColuna);

class TCadastroLogic;

// The form side of a registry form: what the logic asks of the widgets, and the operations that
// derived forms override (BeforeSave, AfterSave, Salvar, Excluir, AtualizarBotoes).
class ICadastroHost {
public:
    virtual ~ICadastroHost() = default;
    virtual TCadastroLogic &Logica() = 0;

    // Overridden by every registry form.
    virtual void FormToObject() = 0;
    virtual void ObjectToForm() = 0;
    // Overridden as needed; the defaults are the logic's own.
    virtual void BeforeSave() {}
    virtual void AfterSave() {}
    // A new record / the edition begun: the form's own steps around the logic's. The show
    // sequence of an insertion or edition window and the repetition after a save start here too.
    virtual void btNovoClick();
    virtual void btEditarClick();
    virtual void Salvar();
    virtual void Excluir();
    virtual void AtualizarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar);

    // Editors.
    virtual void LimparCampos() = 0;
    virtual void HabilitarCampos(bool AHabilitar) = 0;
    // The mandatory check in AColor; the first failing editor takes the focus. True when all pass.
    virtual bool ValidarCamposObrigatorios(const QColor &AColor) = 0;
    virtual void DestacarCamposObrigatorios(const QColor &AColor) = 0;
    virtual void FocarProximoCampo() = 0;
    virtual void MostrarPrimeiraAba() = 0;
    virtual int QuantidadeAbas() const = 0;
    // Focus on the grid / on "Salvar [F4]".
    virtual void FocarGrid() = 0;
    virtual void FocarBotaoSalvar() = 0;
    // The logic's layout, buttons, caption and legends changed: show them.
    virtual void AtualizarTela() = 0;
    // Closes the window (its close check runs: TCadastroLogic::PodeFechar).
    virtual void FecharJanela() = 0;
    // A drop-down host shows the form: close it.
    virtual void FecharPopup() {}
    // The current row of the listing changed in the logic: move the grid there.
    virtual void MostrarLinha(int /*ARow*/) {}
};

class TCadastroLogic : public QObject {
    Q_OBJECT
public:
    // What the panels and buttons show now.
    struct TTela {
        bool PanelGrid = true;
        bool PanelBotoes = true;
        bool PanelCadastro = true;
        bool PanelPopup = false;
        bool Container = true;
        // The editor area fills the window and the buttons sit on top of it (no grid).
        bool Compacto = false;
        bool GridHabilitado = true;
        bool NovoVisivel = true, EditarVisivel = true, CancelarVisivel = true, DeletarVisivel = true,
             SalvarVisivel = true, ImprimirVisivel = false;
        bool NovoHabilitado = true, EditarHabilitado = true, CancelarHabilitado = false, DeletarHabilitado = true,
             SalvarHabilitado = false, SairHabilitado = true;
        // Legends.
        bool NavegarAbasVisivel = false, DetalhesVisivel = true, AgrupamentoVisivel = true, BuscaRepeticaoVisivel = true;
        QString BuscaRepeticaoTexto;
        QColor BuscaRepeticaoCor;
        QString DetalhesTexto;
    };

    // AFormClassName: the form's class name (messages, the listing's key).
    TCadastroLogic(ICadastroHost &AHost, const QString &AFormClassName, QObject *AParent = nullptr);
    ~TCadastroLogic() override;

    // The form's class name (messages, the listing's key); set before the form shows.
    const QString &FormClassName() const { return FFormClassName; }
    void SetFormClassName(const QString &AName) { FFormClassName = AName; }

    // Properties set by the opener before the form shows.
    const std::shared_ptr<IDAO<>> &DAO() const { return FDAO; }
    void SetDAO(std::shared_ptr<IDAO<>> ADAO) { FDAO = std::move(ADAO); }
    const std::shared_ptr<TEntity> &Objeto() const { return FObjeto; }
    // A non-null entity also sets Clazz to its class.
    void SetObjeto(std::shared_ptr<TEntity> AObjeto);
    std::type_index Clazz() const { return FClazz; }
    bool HasClazz() const { return FClazz != typeid(void); }
    void SetClazz(std::type_index AClazz) { FClazz = AClazz; }
    template <class T> void SetClazz() { FClazz = typeid(T); }
    const QString &Titulo() const { return FTitulo; }
    // An empty title is ignored; a given one stays the caption in every state.
    void SetTitulo(const QString &ATitulo);
    // The designed caption (the title until one is given).
    void SetTituloProjetado(const QString &ACaption);
    TModo Modo() const { return FModo; }
    void SetModo(TModo AModo) { FModo = AModo; }
    const QString &PermissaoRadical() const { return FPermissaoRadical; }
    void SetPermissaoRadical(const QString &APrefixo) { FPermissaoRadical = APrefixo; }
    const QString &LocateField() const { return FLocateField; }
    void SetLocateField(const QString &AField) { FLocateField = AField; }
    const QVariant &LocateValue() const { return FLocateValue; }
    void SetLocateValue(const QVariant &AValue) { FLocateValue = AValue; }
    void SetOnFormPopupCloseEvent(TOnFormPopupCloseEvent AEvent, const RParametrosButtonEdit &AParametros);
    const RParametrosButtonEdit &ParametrosButtonEdit() const { return FParametrosButtonEdit; }
    // Whether the form has an icon of its own (then the state does not change it).
    void SetPodeAlterarIcone(bool APode) { FPodeAlterarIcone = APode; }

    // Public fields. SENTENCA_WHERE narrows the listing: a condition over its columns with the
    // values of its parameters.
    TSqlCondition SENTENCA_WHERE;
    bool Escolheu = false;
    bool PermitirMudarAba = true;

    // The listing: its SQL (as designed; empty: every column of the table of Clazz), view and
    // model, default sort.
    void SetSQL(const QString &ASql) { FSQL = ASql; }
    const QString &SQL() const { return FSQL; }
    // The listing's own statement before the grid's filter and sort: the designed SQL (a trailing
    // ";" dropped) or the entity's columns, narrowed by SENTENCA_WHERE, with its values.
    TListingSql ListagemSql() const;
    // The listing's full statement as the grid view manager gives it, the view registered first
    // (a form that is never shown answers it too: the lookup edits read it once per form class).
    TListingSql SqlDaView();
    TListingView *View() const { return FView; }
    TListingModel *Model() const { return FModel; }
    void AddOrder(const QString &AColumnName, TOrderDirection ADirection);

    TState State() const { return FState; }
    const TTela &Tela() const { return FTela; }
    QString Caption() const;
    // Form icon of the state: 3 edit, 2 insert, 1 browse; -1 when the form keeps its own.
    int IconIndex() const;
    bool ModoRepeticao() const { return FModoRepeticao; }
    void SetModoRepeticao(bool AOn);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult AResult) { FModalResult = AResult; }
    TFormPopupCloseActionSet FormPopupCloseActions() const { return FFormPopupCloseActions; }
    bool UltimaOperacaoInsercao() const { return FUltimaOperacaoInsercao; }

    // The listing now: open, its rows, the current row and its id.
    bool ListaAberta() const { return FListaAberta; }
    bool Carregando() const;
    int QuantidadeLinhas() const;
    bool TemLinhas() const { return FListaAberta && QuantidadeLinhas() > 0; }
    int LinhaAtual() const { return FLinhaAtual; }
    // The grid moved to a row (the after-scroll of the listing shows it in the editors).
    void SetLinhaAtual(int ARow);
    QVariant IdLinhaAtual() const;

    // Creation (the end of the constructor of the form).
    void FormCreate();
    // The show sequence; nothing happens without a mode.
    void InternalShow();
    // The grid reload (also the grid view manager's reload operation).
    void RecarregarGrid();
    // The buttons and layout from the five flags (the base of AtualizarBotoes).
    void AplicarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar);

    // The actions.
    void btNovoClick();
    void btEditarClick();
    void btSalvarClick();
    void btDeletarClick();
    void btCancelarClick();
    void btSairClick();
    void btModoCadastroClick();
    // Choosing a row: a double click or Enter in the grid.
    void viewDblClick();
    // The close check of every host; false keeps the form open.
    bool PodeFechar();
    // What the audit link hands the audit viewer: the mapped table of Clazz, and the key of the
    // record: in edition the id of Objeto, in a listing the current row's id, for a single
    // insertion or view the id of Objeto when it has one; empty when there is none.
    QString TabelaAuditoria() const;
    QString ChaveAuditoria() const;
    // F7: grid only -> both -> editors only -> grid only; raises with both hidden.
    void AlternarPanelsExibicao();
    // F3 in insertion: repetition mode on or off.
    void AlternarModoRepeticao() { SetModoRepeticao(!FModoRepeticao); }
    // F6 in browse: shows or hides the listing's group-by box; hiding it with columns grouped
    // ungroups every column and makes it visible.
    void AlternarAgrupamento();

    // The transactions (the bases of Salvar and Excluir).
    void SalvarTransacao();
    void ExcluirTransacao();

    // The current row's entity, found through the DAO's identity map and read afresh; null when
    // the listing has no current row or no row has that id.
    std::shared_ptr<TEntity> CarregarRegistroAtual();
    // Shows the current row in the editors (when the editor area is visible).
    void MostrarRegistroAtual();
    // Closes with a result (the host's close check runs).
    void Fechar(TModalResult AResult);

signals:
    void linhaAtualChanged(int row);
    void listagemCarregada();

private:
    void verificarPermissao(const QString &ASufixo);
    const TEntityDescriptor &descritor() const;
    std::shared_ptr<TEntity> novaInstancia() const;
    void liberarObjeto();
    QString idColumn() const;
    void garantirColunaId();
    void registrarView();
    void aplicarListagem();
    void recarregarERelocar();
    void fecharLista();
    void onCountLoaded(int count);
    void onPageLoaded(int page);
    void onLocated(int row);
    void atualizarLegendas();
    void setLinha(int row, bool mostrar);

    ICadastroHost &FHost;
    QString FFormClassName;
    std::shared_ptr<IDAO<>> FDAO;
    std::shared_ptr<TEntity> FObjeto;
    std::type_index FClazz = typeid(void);
    TState FState = browse;
    TModo FModo;
    QString FPermissaoRadical;
    QString FTitulo;
    bool FPodeAlterarTitulo = true;
    bool FPodeAlterarIcone = true;
    QString FLocateField;
    QVariant FLocateValue;
    QList<QPair<QString, TOrderDirection>> FOrderBy;
    bool FModoRepeticao = false;
    bool FPanelCadastroVisivel = false;
    bool FUltimaOperacaoInsercao = true;
    TFormPopupCloseActionSet FFormPopupCloseActions;
    TOnFormPopupCloseEvent FOnFormPopupCloseEvent;
    RParametrosButtonEdit FParametrosButtonEdit;
    TModalResult FModalResult = mrNone;
    TTela FTela;

    QString FSQL;
    IQueryPtr FQuery;
    TListingView *FView = nullptr;
    TListingModel *FModel = nullptr;
    bool FRegistrada = false;
    bool FListaAberta = false;
    int FLinhaAtual = -1;
    // What waits for the listing: the button update of a grid reload, the row to show, the
    // value to locate (with or without showing it).
    bool FAguardandoContagem = false;
    bool FAtualizarBotoesAoCarregar = false;
    bool FMostrarQuandoCarregar = false;
    bool FLocalizando = false;
    bool FMostrarAoLocalizar = false;
};

} // namespace Tarvik
