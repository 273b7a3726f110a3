#pragma once
// "Permissões dos Grupos": the permission tree as a check tree for one access group. Each change
// of a node's state (clicked, or cascaded by the tree) grants (checked, partially checked) or
// revokes (unchecked) the node's key for the group at once, in a transaction of its own. A write
// that fails is rolled back and reported, and the tree is built again from the group's rows.

#include "Entidades.Security.h"
#include "Tarvik.Security.Interfaces.h"

#include <QDialog>
#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace Tarvik {
class TFTarvikUIBase;
}

class TFPermissoesGrupos : public QDialog {
    Q_OBJECT
public:
    explicit TFPermissoesGrupos(QWidget *AParent = nullptr);

    // The keys the group holds, in one query.
    static QSet<QString> ChavesDoGrupo(const QString &AGrupo);
    // Grants the key to the group: its row made through the sequence when missing, its hash
    // computed from id, group and key; one transaction.
    static void GravarPermissao(const QString &AGrupo, const QString &AItem);
    // Revokes it: the row removed when there is one; one transaction.
    static void ExcluirPermissao(const QString &AGrupo, const QString &AItem);
    // The key a node of the tree stands for.
    static QString ChaveDoNo(const QTreeWidgetItem *ANode);

    // Some state changed since the form was made.
    bool Alterado() const { return FAlterado; }
    // The code of the group chosen; empty when none is.
    QString GrupoEscolhido() const;
    // Writes the nodes whose state changed since they were last written: children before their
    // parent, each in its own transaction. A failed write is reported, stops the rest, and the
    // tree is built again from the group's rows. Runs once the tree's cascade is over.
    void GravarAlteracoes();

    Tarvik::TFTarvikUIBase *Corpo;
    QFrame *Panel1;
    QLabel *Label2;
    QComboBox *cb_grupos;
    QFrame *Panel2;
    QGroupBox *GroupBox2;
    QTreeWidget *arvore;

public slots:
    // Closing: after any change the user is told when it takes effect.
    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void FormShow();
    void cb_gruposChange();
    QTreeWidgetItem *MontarArvore(const Tarvik::RPermissionAttributes &ANode, QTreeWidgetItem *AParent,
                                  const QSet<QString> &AChaves);
    void arvoreStateChange();
    // False when a write failed.
    bool gravarEstados(QTreeWidgetItem *ANode);
    void lembrarEstados(QTreeWidgetItem *ANode);

    std::vector<std::shared_ptr<TGrupo>> FGrupos;
    bool FAlterado = false;
    bool FMostrado = false;
    bool FAvisado = false;
    // The group the tree was built for.
    QString FGrupoArvore;
    // A change of state waits to be written.
    bool FGravacaoPendente = false;
    // The state each node had when last written or built.
    QHash<QTreeWidgetItem *, Qt::CheckState> FEstados;
};
