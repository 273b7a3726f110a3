/*
 * Lets the user pick a group and tick its permissions in a tree, each change being saved without
 * an OK button. Choosing a group builds the tree from the permission dictionary and the group's
 * stored rows, then remembers every node's state. A tick queues one save, which compares the tree
 * with the remembered states and inserts, refreshes or deletes a row for each node that differs.
 * Pending changes must be written before the tree is rebuilt or the dialog closes, because they
 * belong to the group the tree was built for. A failed save rebuilds the tree from the database.
 */
#include "UFPermissoesGrupos.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Criteria.h"
#include "Tarvik.UI.Base.h"
#include "UDialogUtils.h"
#include "uGlobalConfig.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// Item data role holding the permission's Name, the key stored in the rows; the visible text is
// its Description.
constexpr int ChaveRole = Qt::UserRole;

// Yields null when the group has no row for the item; both callers test for that.
std::shared_ptr<TPermissao> permissaoDoGrupo(IDAO<TPermissao> &ADAO, const QString &AGrupo, const QString &AItem)
{
    return ADAO.CreateCriteria()
        .Add(TExpression::Eq(QStringLiteral("Grupo"), AGrupo))
        .Add(TExpression::Eq(QStringLiteral("Item"), AItem))
        .UniqueResult();
}

} // namespace

TFPermissoesGrupos::TFPermissoesGrupos(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FPermissoesGrupos"));
    setWindowTitle(QStringLiteral("Permissões dos Grupos"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The body is the base form: its font and its Enter walk.
    Corpo = new TFTarvikUIBase(this);
    Corpo->setObjectName(QStringLiteral("Corpo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Corpo);

    Panel1 = new QFrame(Corpo);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(55);
    Label2 = new QLabel(QStringLiteral("Grupo:"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont rotulo(QStringLiteral("MS Sans Serif"));
    rotulo.setPixelSize(13);
    rotulo.setBold(true);
    Label2->setFont(rotulo);
    Label2->setStyleSheet(QStringLiteral("color: red;"));
    Label2->move(8, 11);
    cb_grupos = new QComboBox(Panel1);
    cb_grupos->setObjectName(QStringLiteral("cb_grupos"));
    QFont combo(QStringLiteral("Tahoma"));
    combo.setPixelSize(13);
    cb_grupos->setFont(combo);
    cb_grupos->setEditable(false);
    cb_grupos->setGeometry(61, 8, 340, cb_grupos->sizeHint().height());

    Panel2 = new QFrame(Corpo);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    GroupBox2 = new QGroupBox(QStringLiteral("Árvore de Permissões"), Panel2);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    arvore = new QTreeWidget(GroupBox2);
    arvore->setObjectName(QStringLiteral("arvore"));
    arvore->setHeaderHidden(true);
    arvore->setIndentation(19);
    auto *caixa = new QVBoxLayout(GroupBox2);
    caixa->addWidget(arvore);
    auto *painel2 = new QVBoxLayout(Panel2);
    painel2->setContentsMargins(0, 0, 0, 0);
    painel2->addWidget(GroupBox2);
    auto *corpo = new QVBoxLayout(Corpo);
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->setSpacing(0);
    corpo->addWidget(Panel1);
    // The stretch of 1 gives the tree all the extra height, while Panel1 keeps its fixed 55
    // pixels.
    corpo->addWidget(Panel2, 1);
    resize(801, 422);

    // Index -1 means no group is chosen, so there is no tree to build for it.
    connect(cb_grupos, &QComboBox::currentIndexChanged, this, [this](int AIndice) {
        if (AIndice >= 0)
            RunGuarded([this] { cb_gruposChange(); });
    });
    connect(arvore, &QTreeWidget::itemChanged, this, [this] { arvoreStateChange(); });
}

QString TFPermissoesGrupos::ChaveDoNo(const QTreeWidgetItem *ANode) { return ANode->data(0, ChaveRole).toString(); }

// Reads the item's data rather than its position, so sorting the list does not matter.
QString TFPermissoesGrupos::GrupoEscolhido() const
{
    return cb_grupos->currentIndex() < 0 ? QString() : cb_grupos->currentData().toString();
}

void TFPermissoesGrupos::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!FMostrado) {
        // Set before the load, so showing the dialog again neither reloads the groups nor loses
        // the choice.
        FMostrado = true;
        RunGuarded([this] { FormShow(); });
    }
}

void TFPermissoesGrupos::FormShow()
{
    // A combo box selects the first item added to it when empty; unblocked, that would build a
    // tree for a group nobody chose.
    const QSignalBlocker bloqueio(cb_grupos);
    cb_grupos->clear();
    FGrupos = GlobalConfig().GenericDAO<TGrupo>(false)->FindAll();
    for (const std::shared_ptr<TGrupo> &grupo : FGrupos)
        cb_grupos->addItem(grupo->Nome + QStringLiteral(" (") + grupo->Grupo + QLatin1Char(')'), grupo->Grupo);
    // Sorts by the visible text, \"Nome (Grupo)\"; the group code moves along with its item.
    cb_grupos->model()->sort(0);
    cb_grupos->setCurrentIndex(-1);
    cb_grupos->setFocus(Qt::OtherFocusReason);
}

void TFPermissoesGrupos::cb_gruposChange()
{
    // Must run before FGrupoArvore changes: the combo already shows the new group, but the pending
    // ticks belong to the old one.
    GravarAlteracoes();
    // Building sets check states, and each would otherwise be reported as a user's change and
    // queue a save.
    const QSignalBlocker bloqueio(arvore);
    arvore->clear();
    // The keys are pointers to the nodes just deleted, and a new node could get the same address.
    FEstados.clear();
    FGrupoArvore = GrupoEscolhido();
    const QSet<QString> chaves = ChavesDoGrupo(FGrupoArvore);
    const RPermissionAttributes raiz = GlobalConfig().AccessControl()->DicionarioPermissoes()->First().second;
    QTreeWidgetItem *no = MontarArvore(raiz, nullptr, chaves);
    no->setExpanded(true);
    // Runs after the whole tree exists, since an inner node's state is derived from its children.
    lembrarEstados(no);
}

QTreeWidgetItem *TFPermissoesGrupos::MontarArvore(const RPermissionAttributes &ANode, QTreeWidgetItem *AParent,
                                                  const QSet<QString> &AChaves)
{
    auto *no = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(arvore);
    no->setText(0, ANode.Description);
    no->setData(0, ChaveRole, ANode.Name);
    // Only leaves take their state from the stored keys. With two leaves and one key stored, the
    // parent reads as partially checked whether or not it has a row of its own.
    if (ANode.Permissions.empty()) {
        no->setFlags(no->flags() | Qt::ItemIsUserCheckable);
        no->setCheckState(0, AChaves.contains(ANode.Name) ? Qt::Checked : Qt::Unchecked);
        return no;
    }
    // An inner node shows its children's states: set before they exist, so nothing cascades.
    no->setFlags(no->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    no->setCheckState(0, Qt::Unchecked);
    for (const RPermissionAttributes &filho : ANode.Permissions)
        MontarArvore(filho, no, AChaves);
    return no;
}

void TFPermissoesGrupos::lembrarEstados(QTreeWidgetItem *ANode)
{
    FEstados.insert(ANode, ANode->checkState(0));
    for (int i = 0; i < ANode->childCount(); ++i)
        lembrarEstados(ANode->child(i));
}

void TFPermissoesGrupos::arvoreStateChange()
{
    // The tree reports a cascade node by node while it is still under way (an inner node's state
    // is read from its children only once it ends) and reports no inner node whose stored value
    // did not change: the states are compared once the cascade is over.
    if (FGravacaoPendente)
        return;
    // One queued save covers the whole cascade: ticking a node with ten leaves reports many
    // changes but walks the tree once.
    FGravacaoPendente = true;
    QMetaObject::invokeMethod(this, [this] { GravarAlteracoes(); }, Qt::QueuedConnection);
}

void TFPermissoesGrupos::GravarAlteracoes()
{
    if (!FGravacaoPendente)
        return;
    // Cleared before the walk, so the rebuild after a failure, which calls this method again
    // through cb_gruposChange, returns at once instead of saving the rejected ticks.
    FGravacaoPendente = false;
    bool falhou = false;
    for (int i = 0; i < arvore->topLevelItemCount() && !falhou; ++i)
        falhou = !gravarEstados(arvore->topLevelItem(i));
    if (falhou)
        RunGuarded([this] { cb_gruposChange(); });
}

// Returns false at the first failure, which stops the siblings and ancestors too. Each node has
// its own transaction, so those already written stay written.
bool TFPermissoesGrupos::gravarEstados(QTreeWidgetItem *ANode)
{
    // Children first, as the tree cascades.
    for (int i = 0; i < ANode->childCount(); ++i)
        if (!gravarEstados(ANode->child(i)))
            return false;
    const Qt::CheckState estado = ANode->checkState(0);
    const auto anterior = FEstados.constFind(ANode);
    if (anterior != FEstados.constEnd() && *anterior == estado)
        return true;
    try {
        // A partially checked node keeps a row as well. Unticking one of two ticked leaves deletes
        // that leaf's row and saves the parent as partial; unticking the other deletes both its
        // row and the parent's.
        if (estado == Qt::Unchecked)
            ExcluirPermissao(FGrupoArvore, ChaveDoNo(ANode));
        else
            GravarPermissao(FGrupoArvore, ChaveDoNo(ANode));
    } catch (...) {
        // Rolled back; the rest of the change is not applied and the tree is built again.
        HandleException(std::current_exception());
        return false;
    }
    // Updated after the commit, so the next walk skips this node until its state changes again.
    FEstados.insert(ANode, estado);
    FAlterado = true;
    return true;
}

QSet<QString> TFPermissoesGrupos::ChavesDoGrupo(const QString &AGrupo)
{
    QSet<QString> chaves;
    const auto dao = GlobalConfig().GenericDAO<TPermissao>();
    for (const std::shared_ptr<TPermissao> &linha :
         dao->CreateCriteria().Add(TExpression::Eq(QStringLiteral("Grupo"), AGrupo)).List())
        chaves.insert(linha->Item);
    return chaves;
}

void TFPermissoesGrupos::GravarPermissao(const QString &AGrupo, const QString &AItem)
{
    const auto dao = GlobalConfig().GenericDAO<TPermissao>();
    std::shared_ptr<TPermissao> linha = permissaoDoGrupo(*dao, AGrupo, AItem);
    const IDBTransactionPtr transacao = dao->BeginTransaction();
    try {
        if (!linha) {
            linha = std::make_shared<TPermissao>();
            linha->Grupo = AGrupo;
            linha->Item = AItem;
            dao->Save(linha);
        }
        // The hash covers the row's Id, so it is calculated after Save. A row that already exists
        // just has its hash calculated again.
        linha->Hash = GlobalConfig().AccessControl()->CalcularHashPermissao(linha->Id, linha->Grupo, linha->Item);
        dao->Flush();
        transacao->Commit();
    } catch (...) {
        // A failure may come after the transaction has ended, so it is rolled back only while
        // active.
        if (transacao->Active())
            transacao->Rollback();
        // Passed on so that gravarEstados stops the walk and reports the error.
        throw;
    }
}

void TFPermissoesGrupos::ExcluirPermissao(const QString &AGrupo, const QString &AItem)
{
    const auto dao = GlobalConfig().GenericDAO<TPermissao>();
    const std::shared_ptr<TPermissao> linha = permissaoDoGrupo(*dao, AGrupo, AItem);
    // No row means the permission is already absent, which counts as success.
    if (!linha)
        return;
    const IDBTransactionPtr transacao = dao->BeginTransaction();
    try {
        dao->Remove(*linha);
        dao->Flush();
        transacao->Commit();
    } catch (...) {
        if (transacao->Active())
            transacao->Rollback();
        throw;
    }
}

void TFPermissoesGrupos::done(int AResult)
{
    // The queued save may not have run yet and would be lost if the dialog were destroyed first.
    GravarAlteracoes();
    if (FAlterado && !FAvisado) {
        // Set before the message opens, so the notice appears once per dialog object, even if it
        // is closed again.
        FAvisado = true;
        Tarvik::UserInteraction().ShowMessage(
            mtInformation, QStringLiteral("As alterações realizadas só terão efeito após o próximo login."));
    }
    QDialog::done(AResult);
}
