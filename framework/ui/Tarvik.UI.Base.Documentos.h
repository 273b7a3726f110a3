#pragma once
// The base of the document workspaces (business permits, occupancy permits, ITBI, service invoices,
// DAMs): a list workspace whose rows are documents with a status ("L" launched, "C" cancelled, any
// other: emitted or paid) and the one workflow on them, told apart by the descriptor the derived
// constructor hands to DefinirDocumento:
// - new and duplicate check their key and the descriptor's AntesDeNovo, then open the document's
//   registry form for a new entity (a duplicate hands the form the current row's id before it
//   shows); when the form closes, a saved document is selected and emitted at once, a duplicate left
//   unsaved selects the row it copied (unless VoltarAoCopiado is off), and the list reloads;
// - edit opens the current row's document in its form: editable under TituloDoFormulario's rule,
//   otherwise for viewing under a title that says why; the list reloads when it closes;
// - emit checks its key, selects the row and runs the descriptor's emission (the button reloads
//   after it, the menu item does not);
// - cancel checks its key and runs the descriptor's cancellation (which asks the reason); when it
//   cancelled, the row is selected, the list reloads and the confirmation shows;
// - filter and export.
// An empty permission key checks nothing. The buttons and the pop-up menu's items are made in the
// order the descriptor lists them; the enabling: new always, duplicate and edit with a row, emit and
// cancel (and the menu's edit) with a row that is not cancelled.

#include "Tarvik.UI.Base.Lista.h"
#include "Tarvik.UI.Base.Types.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>

namespace Tarvik {

class TEntity;

enum class TAcaoDocumento { Novo, Duplicar, Editar, Emitir, Cancelar, Filtrar, Exportar, Outra };

// A button of the workspace: its action and caption, in the "Serviços" group or not. Nome is the
// widget's name (empty: the action's usual one, "bt_inserir"...); Executar replaces the action's
// own step (an action of kind Outra has only it); Membro, when given, receives the button.
struct TBotaoDocumento {
    TAcaoDocumento Acao;
    QString Caption;
    bool Servicos = false;
    QString Nome = {};
    std::function<void()> Executar = {};
    QPushButton **Membro = nullptr;
};

// An item of the grid's pop-up menu, the same way (Nome is always given).
struct TItemDocumento {
    TAcaoDocumento Acao;
    QString Caption;
    QString Nome;
    std::function<void()> Executar = {};
    QAction **Membro = nullptr;
};

struct TDocumentoLista {
    // The registry form's class name, the list's fields of the row's id and status.
    QString Formulario;
    QString CampoId;
    QString CampoStatus = QStringLiteral("STATUS");
    // The keys of new, duplicate, edit, emit and cancel.
    struct TPermissoes {
        QString Novo, Duplicar, Editar, Emitir, Cancelar;
    } Permissoes;
    // The keys APrefixo + "_INS", "_DUP", "_EDI", "_EMI" and "_CAN".
    static TPermissoes PermissoesDe(const QString &APrefixo);
    // The form's titles: editing, viewing a cancelled document, viewing an emitted one.
    struct {
        QString Edicao, Cancelado, Emitido;
    } Titulos;
    // The form's panels beside the buttons' (pnlCadastro, or none).
    TModo Paineis = pnlCadastro;
    // Before a new or duplicated document: a check that raises to refuse (may be empty).
    std::function<void()> AntesDeNovo;
    // Hands the opening form the id of the document to copy.
    std::function<void(QWidget *AForm, int32_t AId)> Copiar;
    // A duplicate opens with a data-access object of its own.
    bool NovoDaoAoDuplicar = false;
    // A duplicate left unsaved selects the row it copied (otherwise the first row).
    bool VoltarAoCopiado = true;
    // The emission of document AId (its dialog).
    std::function<void(int32_t AId)> Emitir;
    // The cancellation of document AId, asking its reason; false when nothing was cancelled.
    std::function<bool(int32_t AId)> Cancelar;
    // The confirmation of a cancellation, "Alvará Cancelado!".
    QString Cancelado;
    // The export's title, "ALVARÁS".
    QString TituloExportacao;
    QList<TBotaoDocumento> Botoes;
    QList<TItemDocumento> Itens;
};

class TFTarvikUIBaseDocumentos : public TFTarvikUIBaseLista {
    Q_OBJECT
public:
    using TFTarvikUIBaseLista::TFTarvikUIBaseLista;

    // The buttons and items of the standard actions (nullptr when the descriptor has none). The
    // widgets keep the descriptor's names: the emission button is "bt_imprimir" in most lists.
    QPushButton *bt_inserir = nullptr, *bt_duplicar = nullptr, *bt_editar = nullptr, *bt_cancelar = nullptr,
                *bt_emitir = nullptr, *bt_filtrar = nullptr, *bt_exportar = nullptr;
    QAction *MenuIncluir = nullptr, *MenuDuplicar = nullptr, *MenuEditar = nullptr, *MenuCancelar = nullptr,
            *MenuEmitir = nullptr, *MenuFiltrar = nullptr;
    void Novo();
    void Duplicar();
    void EditarDocumento();
    // The emission of the current row; the button reloads after it, the menu item does not.
    void EmitirAtual(bool AAtualizar);
    void CancelarSelecionado();

protected:
    // Ends the derived constructor: the entity (its key and status members) and the descriptor.
    // The status member is a QString or an optional one.
    template <class E, class S> void DefinirDocumento(int32_t E::*AId, S E::*AStatus, TDocumentoLista ADocumento)
    {
        FClasse = typeid(E);
        FNovaEntidade = [] { return std::make_shared<E>(); };
        FIdSalvo = [AId](const TAfterCloseArgs &AArgs, const std::shared_ptr<TEntity> &AEntregue) {
            return IdSalvo<E>(AArgs, std::static_pointer_cast<E>(AEntregue), AId);
        };
        FStatus = [AStatus](const TEntity &AEntidade) -> QString {
            const S &status = static_cast<const E &>(AEntidade).*AStatus;
            if constexpr (std::is_same_v<S, QString>)
                return status;
            else
                return status.value_or(QString());
        };
        definirDocumento(std::move(ADocumento));
    }
    // The situation column ("SITUAÇÃO" of STATUS_DESCRICAO) coloured by the three texts it shows.
    int ColunaSituacao(int ABanda, const QString &AEmitido, const QString &ALancado, const QString &ACancelado);

    int32_t IdAtual() const;
    QString StatusAtual() const;
    // The title of the form for a loaded document, and whether it opens for editing: editing while
    // launched; otherwise viewing, as cancelled or as emitted.
    virtual QString TituloDoFormulario(const TEntity &ADocumento, bool *AEditavel) const;
    // The status of a loaded document.
    QString StatusDe(const TEntity &ADocumento) const { return FStatus(ADocumento); }

    void HabilitarBotoes() override;
    void HabilitarMenu() override;
    void Editar() override { EditarDocumento(); }
    QString TituloExportacao() const override { return FDocumento.TituloExportacao; }

private:
    void definirDocumento(TDocumentoLista ADocumento);
    // The action's own step; the emission button reloads after it.
    std::function<void()> passo(TAcaoDocumento AAcao, bool ABotao);
    void abrirNovo(const QString &APermissao, int32_t AIdParaDuplicar);
    void emitir(int32_t AId);

    TDocumentoLista FDocumento;
    std::type_index FClasse = typeid(void);
    std::function<std::shared_ptr<TEntity>()> FNovaEntidade;
    std::function<int32_t(const TAfterCloseArgs &, const std::shared_ptr<TEntity> &)> FIdSalvo;
    std::function<QString(const TEntity &)> FStatus;
};

} // namespace Tarvik
