#pragma once
// The base registry form: the listing of one table in a grid above, the editors of one entity
// below, and the cycle of insertion, edition, saving and deletion of that entity through a DAO,
// with a permission check per action built from the permission prefix. Opened with another mode
// set it serves as a search window, as the drop-down of a lookup edit and as a single-record
// insertion, edition or view window.
//
// A derived form declares its grid columns and its editors from the entity's mapping, one line
// each (framework/ui/README.md shows the shape):
//
//     Coluna<&TNaturezaItbi::Codigo>(QStringLiteral("Código"), 60);
//     edtCodigo = Campo<&TNaturezaItbi::Codigo>("edtCodigo", form, QStringLiteral("Código"));
//
// The listing is then every column of the entity's table; a form that needs joins or computed
// columns sets its own statement (SetSQLQuery) and adds those columns to the grid. Editors go on
// the sheets of PageControlCadastro (Tag 1 mandatory, Tag -1 always disabled, as the dynamic
// property "Tag"; a bound editor of a required column is mandatory). FormToObject and
// ObjectToForm copy the bound editors; a form overrides them only for what no binding covers,
// calling these first. What the form does lives in TCadastroLogic; the widgets bind to it. The
// form shows as a tab (QMdiSubWindow) or modally (ShowModal); both run the same close check.

#include "Tarvik.UI.Base.Cadastro.Binding.h"
#include "Tarvik.UI.Base.Cadastro.Logic.h"
#include "Tarvik.UI.GridView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QWidget>

#include <optional>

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
    TSqlCondition &SENTENCA_WHERE() { return FLogica->SENTENCA_WHERE; }
    bool Escolheu() const { return FLogica->Escolheu; }
    bool &PermitirMudarAba() { return FLogica->PermitirMudarAba; }
    TModalResult ModalResult() const { return FLogica->ModalResult(); }

    // The listing's SQL when it needs joins or computed columns (without one: every column of the
    // entity's table), and one default sort entry (a grid column's name).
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

    // The bound editors into Objeto / Objeto into the bound editors. A value that does not convert
    // is refused with its editor's message (EcxEditValidationError), its editor focused, and
    // Objeto keeps what it had.
    void FormToObject() override;
    void ObjectToForm() override;
    const TVinculos &Vinculos() const { return FVinculos; }

    // What a test of every registered form checks: the grid's columns among the fields of the
    // listing, the bound columns among those of the entity's table. One line per column missing,
    // after running the listing once on AConnection; empty when all are there.
    QStringList ColunasInexistentes(const IDBConnectionPtr &AConnection);
    // The bound members the form's own FormToObject also writes by hand, found by letting the
    // binding write marks a form never writes and looking for the marks gone afterwards; and
    // those whose editor the form's own ObjectToForm shows by hand, found by an editor showing
    // after it something else than the binding showed (an empty entity, then one of marks). The
    // form's own code reads through a DAO on AConnection.
    QStringList MembrosEscritosAMao(const IDBConnectionPtr &AConnection);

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
    // The editor kit. A new editor of kind W named AName with its Tag, on ALayout's sheet (the
    // first sheet without a layout) under the label ALabel.
    template <class W> W *AddEditor(const char *AName, int ATag = 0, QFormLayout *ALayout = nullptr, const QString &ALabel = {})
    {
        auto *w = new W(ALayout && ALayout->parentWidget() ? ALayout->parentWidget() : TabSheet1);
        w->setObjectName(QLatin1String(AName));
        SetTag(w, ATag);
        if (ALayout)
            ALayout->addRow(ALabel, w);
        return w;
    }
    // Binds an editor to the mapped member M of the entity (its column, length, mandatory mark and
    // conversion from the mapping).
    template <auto M> TVinculo &Bind(QWidget *AEditor) { return FVinculos.Bind<M>(AEditor); }
    // A new editor bound to the member M: AddEditor and Bind in one line.
    template <auto M, class W = QLineEdit> W *Campo(const char *AName, QFormLayout *ALayout, const QString &ALabel)
    {
        W *w = AddEditor<W>(AName, 0, ALayout, ALabel);
        Bind<M>(w);
        return w;
    }
    // A new combo box bound to the member M with a pick list (the values stored, the texts shown).
    template <auto M, class W = QComboBox>
    W *Campo(const char *AName, QFormLayout *ALayout, const QString &ALabel, const QList<TOpcao> &AOpcoes)
    {
        W *w = AddEditor<W>(AName, 0, ALayout, ALabel);
        Bind<M>(w).Opcoes(AOpcoes);
        return w;
    }
    // A grid column showing the mapped member M: its column, kind and display format from the
    // mapping (numbers with the column's decimals); answers the column's index.
    template <auto M> int Coluna(const QString &ACaption, int AWidth = 100, const QString &ADisplayFormat = {})
    {
        return adicionarColuna(MappedColumn<M>(), ACaption, AWidth, ADisplayFormat);
    }
    // A grid column of a field of the form's own statement (a joined table's), as the list
    // workspaces declare theirs; AEstilo: the style its cells take.
    int Coluna(const QString &AField, const QString &ACaption, int AWidth, TFieldKind AKind = TFieldKind::fkText,
               const QString &AFormato = {}, bool AVisivel = true, const QString &AEstilo = {})
    {
        return grid->AddColumn(ColunaDoCampo(AField, ACaption, -1, AWidth, AKind, AFormato, AVisivel, AEstilo));
    }

    // "Novo [INS]" and "Salvar [F4]": a form that adds its own steps calls these as its inherited
    // handlers.
    void btNovoClick() override { FLogica->btNovoClick(); }
    virtual void btSalvarClick() { FLogica->btSalvarClick(); }
    // "Editar [F2]" and "Deletar [DEL]", the same way.
    void btEditarClick() override { FLogica->btEditarClick(); }
    virtual void btDeletarClick() { FLogica->btDeletarClick(); }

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
    int adicionarColuna(const TColumnInfo &AColumn, const QString &ACaption, int AWidth, const QString &ADisplayFormat);

    TVinculos FVinculos;
    int FRodadaDeMarcas = 0; // while MembrosEscritosAMao runs: the binding writes marks
    std::optional<QVariantList> FExibidos; // while it runs: what the binding showed, once shown

    TCadastroLogic *FLogica;
    int FPanelCadastroOriginalHeight = 124;
    bool FMostrado = false;
    bool FSincronizandoLinha = false;
    bool FEditoresPreparados = false;
    QDialog *FDialogo = nullptr;
};

} // namespace Tarvik
