#pragma once
// The base registry form: the listing of one table in a grid above, the editors of one entity
// below, and the cycle of insertion, edition, saving and deletion of that entity through a DAO,
// with a permission check per action built from the permission prefix. Opened with another mode
// set it serves as a search window, as the drop-down of a lookup edit and as a single-record
// insertion, edition or view window.
//
// A derived form sets the listing SQL (SetSQLQuery) and its columns (grid), places its editors on
// the sheets of PageControlCadastro (Tag 1 mandatory, Tag -1 always disabled, as the dynamic
// property "Tag") and implements FormToObject and ObjectToForm. What the form does lives in
// TCadastroLogic; the widgets bind to it. The form shows as a tab (QMdiSubWindow) or modally
// (ShowModal); both run the same close check.

#include "Tarvik.UI.Base.Cadastro.Logic.h"
#include "Tarvik.UI.GridView.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QKeyEvent;
class QDialog;

namespace Tarvik {

// The editor marks of a control: the dynamic property "Tag" (1 mandatory, -1 always disabled).
int TagDe(const QWidget *AControl);
void SetTag(QWidget *AControl, int ATag);

class TFTarvikUIBaseCadastro : public QWidget, public ICadastroHost {
    Q_OBJECT
public:
    // ADesignedCaption: the caption as designed (the title until one is given).
    explicit TFTarvikUIBaseCadastro(const QString &ADesignedCaption = QString(), QWidget *AParent = nullptr);
    ~TFTarvikUIBaseCadastro() override;

    TCadastroLogic &Logica() override { return *FLogica; }

    // Properties set by the opener before the form shows.
    std::shared_ptr<IDAO<>> DAO() const { return FLogica->DAO(); }
    void SetDAO(std::shared_ptr<IDAO<>> ADAO) { FLogica->SetDAO(std::move(ADAO)); }
    std::shared_ptr<TEntity> Objeto() const { return FLogica->Objeto(); }
    void SetObjeto(std::shared_ptr<TEntity> AObjeto) { FLogica->SetObjeto(std::move(AObjeto)); }
    std::type_index Clazz() const { return FLogica->Clazz(); }
    void SetClazz(std::type_index AClazz) { FLogica->SetClazz(AClazz); }
    QString Titulo() const { return FLogica->Titulo(); }
    void SetTitulo(const QString &ATitulo);
    TModo Modo() const { return FLogica->Modo(); }
    void SetModo(TModo AModo) { FLogica->SetModo(AModo); }
    QString PermissaoRadical() const { return FLogica->PermissaoRadical(); }
    void SetPermissaoRadical(const QString &APrefixo) { FLogica->SetPermissaoRadical(APrefixo); }
    QString LocateField() const { return FLogica->LocateField(); }
    void SetLocateField(const QString &AField) { FLogica->SetLocateField(AField); }
    QVariant LocateValue() const { return FLogica->LocateValue(); }
    void SetLocateValue(const QVariant &AValue) { FLogica->SetLocateValue(AValue); }
    void SetOnFormPopupCloseEvent(TOnFormPopupCloseEvent AEvent, const RParametrosButtonEdit &AParametros)
    {
        FLogica->SetOnFormPopupCloseEvent(std::move(AEvent), AParametros);
    }
    // The public fields SENTENCA_WHERE, Escolheu and PermitirMudarAba live in Logica().
    QString &SENTENCA_WHERE() { return FLogica->SENTENCA_WHERE; }
    bool Escolheu() const { return FLogica->Escolheu; }
    bool &PermitirMudarAba() { return FLogica->PermitirMudarAba; }
    TModalResult ModalResult() const { return FLogica->ModalResult(); }

    // The listing's SQL as designed, and one default sort entry (a grid column's name).
    void SetSQLQuery(const QString &ASql) { FLogica->SetSQL(ASql); }
    void AddOrder(const QString &AColumnName, TOrderDirection ADirection) { FLogica->AddOrder(AColumnName, ADirection); }

    // The show sequence (runs when the form is first shown).
    void InternalShow();
    // Shows the form modally in a dialog of its own; answers the result it closed with.
    TModalResult ShowModal(QWidget *AParent = nullptr);

    // The nearest enclosing registry form of a control, or nullptr.
    static TFTarvikUIBaseCadastro *GetForm(QObject *AComponent);

    // The sheet of PageControlCadastro that holds a control, or nullptr.
    QWidget *getTabSheetByEdit(QWidget *AControl) const;
    // Focuses a control, showing its sheet first (while PermitirMudarAba allows).
    void setarFoco(QWidget *AControl);
    // True when AChild is AParent or lies inside it.
    static bool componentePai(const QWidget *AChild, const QWidget *AParent);

    // ICadastroHost: editors, focus and screen.
    void LimparCampos() override;
    void HabilitarCampos(bool AHabilitar) override;
    bool ValidarCamposObrigatorios(const QColor &AColor) override;
    void DestacarCamposObrigatorios(const QColor &AColor) override;
    void FocarProximoCampo() override;
    void MostrarPrimeiraAba() override;
    int QuantidadeAbas() const override;
    void FocarGrid() override;
    void FocarBotaoSalvar() override;
    void AtualizarTela() override;
    void FecharJanela() override;
    void FecharPopup() override;
    void MostrarLinha(int ARow) override;

    // The mandatory editors that fail now, in creation order (the first one takes the focus).
    QList<QWidget *> CamposObrigatoriosInvalidos() const;
    // Hooks and styles the editors of the editor area (once, at the first show): the focus hint in
    // statusbar_hint, the focused colours, the kit's checks when an editor is left.
    void PrepararEditores();
    // The Enter walk across the editors and on to the next sheet.
    void AvancarCampo();
    // The editors of a sheet in tab order that can take the focus.
    QList<QWidget *> EditoresDaAba(QWidget *ASheet) const;
    // The F7 layout cycle.
    void AlternarPanelsExibicao() { FLogica->AlternarPanelsExibicao(); }
    // Whether the editor sheets may change now (PermitirMudarAba). A refused change leaves the
    // focus in the editor area: the form itself takes it from the last editor of the sheet,
    // otherwise the Enter walk moves it on.
    bool PageControlCadastroChanging();
    // The audit link: the audit viewer, modal, on the table of Clazz and the record's key.
    void status_logClick();

    // Components.
    QFrame *PanelContainer_Grid_Botoes;
    QFrame *PanelGrid;
    TGridView *grid;
    TListingView *view;
    QFrame *PanelPopup;
    QPushButton *btModoCadastro;
    QFrame *PanelBotoes;
    QPushButton *btNovo, *btEditar, *btCancelar, *btDeletar, *btSalvar, *btImprimir, *btSair;
    QFrame *RzStatusBar1;
    QLabel *lb_navegar_abas, *lb_busca_repeticao, *lb_agrupamento, *lb_detalhes;
    QFrame *PanelCadastro;
    QTabWidget *PageControlCadastro;
    QWidget *TabSheet1;
    QFrame *StatusBar;
    QLabel *statusbar_hint;
    QLabel *status_log;

signals:
    // A drop-down host shows the form and is asked to close.
    void popupFecharSolicitado();

protected:
    // The designed height of the editor area (124 unless a derived form designs another).
    void SetAlturaCadastro(int AHeight);
    // The keys of the form and its controls (key preview); true swallows the key.
    virtual bool FormKeyDown(QKeyEvent *AEvent);
    virtual bool FormKeyPress(QKeyEvent *AEvent);
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Runs a button's action; what it raises goes to the application's exception handler.
    void executar(const std::function<void()> &AAction);
    QList<QWidget *> editores() const;
    void criarComponentes(const QString &ADesignedCaption);

    TCadastroLogic *FLogica;
    int FPanelCadastroOriginalHeight = 124;
    bool FMostrado = false;
    bool FSincronizandoLinha = false;
    bool FEditoresPreparados = false;
    QDialog *FDialogo = nullptr;
};

} // namespace Tarvik
