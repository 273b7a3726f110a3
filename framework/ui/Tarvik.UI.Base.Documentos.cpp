/*
 * Turns a document descriptor into toolbar buttons and menu items, and runs the actions behind
 * them on the list's current row. Setup stores the descriptor first; the steps wired to the
 * widgets read it only when triggered. Row actions return at once on an empty list, check their
 * permission key, and set the document id before reloading, so a refused action changes nothing.
 * Creation and edition continue in close callbacks of the registry form, which hold the workspace
 * weakly because it may be gone by then.
 */
#include "Tarvik.UI.Base.Documentos.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <array>

namespace Tarvik {

namespace {

// The usual widget name of an action's button.
QString nomeDoBotao(TAcaoDocumento AAcao)
{
    // Indexed by the value of TAcaoDocumento, so the order must follow the enum: Emitir is 3 and
    // gives "bt_imprimir". Outra is 7, one past the end, hence the test before the lookup.
    static const char *const nomes[] = {"bt_inserir", "bt_duplicar", "bt_editar", "bt_imprimir", "bt_cancelar", "bt_filtrar",
                                        "RzToolButton1"};
    return AAcao == TAcaoDocumento::Outra ? QString() : QString::fromLatin1(nomes[int(AAcao)]);
}

// The enabling of the five document actions, for the buttons and for the menu's items.
template <class W>
void habilitar(const std::array<W *, 5> &AAcoes, bool ALinha, bool AEditavel, bool AAtivo)
{
    // Same order as the arrays both callers pass: new, duplicate, edit, emit, cancel. An action
    // the descriptor left out is a null pointer and is skipped.
    const bool habilitado[] = {true, ALinha, AEditavel, AAtivo, AAtivo};
    for (size_t i = 0; i < AAcoes.size(); ++i)
        if (AAcoes[i])
            AAcoes[i]->setEnabled(habilitado[i]);
}

void verificar(const QString &AChave)
{
    // The call's outcome is not looked at here, so a refusal stops the calling action only by
    // raising. That is why callers check before they change or open anything.
    if (!AChave.isEmpty())
        GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(AChave);
}

std::shared_ptr<TGenericDAO<TEntity>> novoDao()
{
    return std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
}

QString estiloDaSituacao(const QVariant &AValor, const QStringList &ATextos)
{
    // Parallel to the texts ColunaSituacao passes: emitted, launched, cancelled. A cell showing
    // the second text has index 1 and takes "stDocumentoLancado"; an unknown text gives -1 and no
    // style. The list of texts must not be longer than this one.
    static const QStringList estilos{QStringLiteral("stDocumentoEmitido"), QStringLiteral("stDocumentoLancado"),
                                     QStringLiteral("stDocumentoCancelado")};
    const int i = ATextos.indexOf(AValor.toString());
    return i < 0 ? QString() : estilos.at(i);
}

} // namespace

TDocumentoLista::TPermissoes TDocumentoLista::PermissoesDe(const QString &APrefixo)
{
    return {APrefixo + QStringLiteral("_INS"), APrefixo + QStringLiteral("_DUP"), APrefixo + QStringLiteral("_EDI"),
            APrefixo + QStringLiteral("_EMI"), APrefixo + QStringLiteral("_CAN")};
}

int TFTarvikUIBaseDocumentos::ColunaSituacao(int ABanda, const QString &AEmitido, const QString &ALancado,
                                             const QString &ACancelado)
{
    const QStringList textos{AEmitido, ALancado, ACancelado};
    // The texts are captured by value because the column's style function outlives this call.
    return Coluna(QStringLiteral("STATUS_DESCRICAO"), QStringLiteral("SITUAÇÃO"), ABanda, 95,
                  [textos](const QVariant &AValor) { return estiloDaSituacao(AValor, textos); });
}

void TFTarvikUIBaseDocumentos::definirDocumento(TDocumentoLista ADocumento)
{
    FDocumento = std::move(ADocumento);
    // The descriptor's own step wins over the standard one. If two entries share an action, both
    // buttons are made but the member keeps the last, and only that one is enabled and disabled
    // later.
    for (const TBotaoDocumento &b : FDocumento.Botoes) {
        QPushButton *botao = AdicionarBotao(b.Nome.isEmpty() ? nomeDoBotao(b.Acao) : b.Nome, b.Caption,
                                            b.Executar ? b.Executar : passo(b.Acao, true), b.Servicos);
        // Enum order again, not the order of declaration in the class: emit comes before cancel.
        QPushButton **membro[] = {&bt_inserir, &bt_duplicar, &bt_editar, &bt_emitir, &bt_cancelar, &bt_filtrar, &bt_exportar};
        if (b.Acao != TAcaoDocumento::Outra)
            *membro[int(b.Acao)] = botao;
        if (b.Membro)
            *b.Membro = botao;
    }
    for (const TItemDocumento &i : FDocumento.Itens) {
        QAction *item = AdicionarItemMenu(i.Nome, i.Caption, i.Executar ? i.Executar : passo(i.Acao, false));
        QAction **membro[] = {&MenuIncluir, &MenuDuplicar, &MenuEditar, &MenuEmitir, &MenuCancelar, &MenuFiltrar};
        // The menu table stops at Filtrar (5); an Exportar or Outra item has no standard member
        // and is reachable only through Membro.
        if (int(i.Acao) < int(std::size(membro)))
            *membro[int(i.Acao)] = item;
        if (i.Membro)
            *i.Membro = item;
    }
    // Comes last because it acts on the members filled above.
    HabilitarBotoes();
}

std::function<void()> TFTarvikUIBaseDocumentos::passo(TAcaoDocumento AAcao, bool ABotao)
{
    switch (AAcao) {
    case TAcaoDocumento::Novo:
        return [this] { Novo(); };
    case TAcaoDocumento::Duplicar:
        return [this] { Duplicar(); };
    case TAcaoDocumento::Editar:
        return [this] { EditarDocumento(); };
    case TAcaoDocumento::Emitir:
        return [this, ABotao] { EmitirAtual(ABotao); };
    case TAcaoDocumento::Cancelar:
        return [this] { CancelarSelecionado(); };
    case TAcaoDocumento::Filtrar:
        return [this] { AbrirFiltro(); };
    case TAcaoDocumento::Exportar:
        return [this] { Exportar(); };
    case TAcaoDocumento::Outra:
        break;
    }
    return {};
}

int32_t TFTarvikUIBaseDocumentos::IdAtual() const { return ValorAtual(FDocumento.CampoId).toInt(); }

QString TFTarvikUIBaseDocumentos::StatusAtual() const { return ValorAtual(FDocumento.CampoStatus).toString(); }

void TFTarvikUIBaseDocumentos::HabilitarBotoes()
{
    // The status is read only when there is a row. On a cancelled row new, duplicate and edit stay
    // enabled while emit and cancel go off; with no row only new remains.
    const bool linha = PossuiRegistros();
    habilitar<QPushButton>({bt_inserir, bt_duplicar, bt_editar, bt_emitir, bt_cancelar}, linha, linha,
                           linha && StatusAtual() != QStringLiteral("C"));
}

void TFTarvikUIBaseDocumentos::HabilitarMenu()
{
    // A cancelled document opens for viewing from the toolbar only.
    const bool linha = PossuiRegistros();
    const bool ativo = linha && StatusAtual() != QStringLiteral("C");
    habilitar<QAction>({MenuIncluir, MenuDuplicar, MenuEditar, MenuEmitir, MenuCancelar}, linha, ativo, ativo);
}

void TFTarvikUIBaseDocumentos::Novo() { abrirNovo(FDocumento.Permissoes.Novo, 0); }

void TFTarvikUIBaseDocumentos::Duplicar()
{
    if (!PossuiRegistros())
        return;
    abrirNovo(FDocumento.Permissoes.Duplicar, IdAtual());
}

// An AIdParaDuplicar of 0 means a plain new document; a positive id adds the copying step and the
// return to the source row.
void TFTarvikUIBaseDocumentos::abrirNovo(const QString &APermissao, int32_t AIdParaDuplicar)
{
    verificar(APermissao);
    if (FDocumento.AntesDeNovo)
        FDocumento.AntesDeNovo();
    auto documento = FNovaEntidade();
    TFormCadastroEntry entry;
    entry.Entity = documento;
    entry.Modo = TModo(modoInsercao | pnlBotoes) | FDocumento.Paineis | TodosOsBotoes;
    if (AIdParaDuplicar > 0) {
        if (FDocumento.NovoDaoAoDuplicar)
            entry.DAO = novoDao();
        // The copy function is captured by value, so this step does not depend on the workspace
        // still existing.
        entry.BeforeShowProc = [copiar = FDocumento.Copiar, AIdParaDuplicar](const TBeforeShowArgs &AArgs) {
            copiar(AArgs.Form, AIdParaDuplicar);
        };
    }
    QPointer<TFTarvikUIBaseDocumentos> self(this);
    // Capturing the entity keeps it alive until the form closes, when FIdSalvo needs it to find
    // the saved id.
    entry.AfterCloseProc = [self, documento, AIdParaDuplicar](const TAfterCloseArgs &AArgs) {
        if (!self)
            return;
        const int32_t salvo = self->FIdSalvo(AArgs, documento);
        Executar([&] {
            // Zero or less means nothing was saved. The id is set before emitir, which checks the
            // emission permission first: a user who may create but not emit still has the new
            // document selected.
            if (salvo > 0) {
                self->SetIdDocumento(salvo);
                self->emitir(salvo);
            } else if (AIdParaDuplicar > 0 && self->FDocumento.VoltarAoCopiado) {
                self->SetIdDocumento(AIdParaDuplicar);
            }
        });
        // Tested again because the emission step can run a dialog, during which the workspace may
        // be destroyed.
        if (self)
            self->AtualizarDados();
    };
    TFormManager::GetInstance()->ShowMDIChild(FDocumento.Formulario, entry);
}

QString TFTarvikUIBaseDocumentos::TituloDoFormulario(const TEntity &ADocumento, bool *AEditavel) const
{
    // AEditavel must not be null; it is written on every path. Only "L" allows editing, so any
    // status other than "L" and "C", even an empty one, takes the emitted title.
    const QString status = StatusDe(ADocumento);
    *AEditavel = status == QStringLiteral("L");
    if (*AEditavel)
        return FDocumento.Titulos.Edicao;
    return status == QStringLiteral("C") ? FDocumento.Titulos.Cancelado : FDocumento.Titulos.Emitido;
}

void TFTarvikUIBaseDocumentos::EditarDocumento()
{
    if (!PossuiRegistros())
        return;
    verificar(FDocumento.Permissoes.Editar);
    auto dao = novoDao();
    // The document is loaded afresh, so the mode follows its stored status rather than the one
    // listed. The form receives the same data-access object that loaded it. A row that no longer
    // exists ends the action silently.
    auto documento = dao->Find(FClasse, QVariant(IdAtual()));
    if (!documento)
        return;
    SetIdDocumento(IdAtual());
    TFormCadastroEntry entry;
    entry.DAO = dao;
    entry.Entity = documento;
    bool editavel = false;
    entry.Titulo = TituloDoFormulario(*documento, &editavel);
    // The viewing mode leaves out both the button panel and the buttons.
    entry.Modo = editavel ? TModo(modoEdicao | pnlBotoes) | FDocumento.Paineis | TodosOsBotoes
                          : TModo(modoVisualizacao) | FDocumento.Paineis;
    QPointer<TFTarvikUIBaseDocumentos> self(this);
    entry.AfterCloseProc = [self](const TAfterCloseArgs &) {
        if (self)
            self->AtualizarDados();
    };
    TFormManager::GetInstance()->ShowMDIChild(FDocumento.Formulario, entry);
}

// Shared by the toolbar, the menu and the close of a newly saved document, so all three pass the
// same permission check.
void TFTarvikUIBaseDocumentos::emitir(int32_t AId)
{
    verificar(FDocumento.Permissoes.Emitir);
    SetIdDocumento(AId);
    FDocumento.Emitir(AId);
}

void TFTarvikUIBaseDocumentos::EmitirAtual(bool AAtualizar)
{
    if (!PossuiRegistros())
        return;
    emitir(IdAtual());
    if (AAtualizar)
        AtualizarDados();
}

void TFTarvikUIBaseDocumentos::CancelarSelecionado()
{
    if (!PossuiRegistros())
        return;
    verificar(FDocumento.Permissoes.Cancelar);
    // Read once up front, so the row selected afterwards is the one cancelled even if the current
    // row moves meanwhile.
    const int32_t id = IdAtual();
    // False leaves the selection and the list as they were, with no message.
    if (!FDocumento.Cancelar(id))
        return;
    SetIdDocumento(id);
    AtualizarDados();
    UserInteraction().ShowMessage(mtInformation, QString(), FDocumento.Cancelado);
}

} // namespace Tarvik
