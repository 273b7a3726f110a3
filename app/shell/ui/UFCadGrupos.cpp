/*
 * Lists the rows of tb_acesso_grupos, binds their editors and hooks into the base form's new, edit
 * and save commands. New opens the code editor for typing, while edit closes it and moves on to
 * the description. Save reaches the base only once ValidarCampos agrees, and FormToObject
 * completes the entity with a hash of the values the base has put into it.
 */
#include "UFCadGrupos.h"

#include "Entidades.Security.h"
#include "Tarvik.UI.Editors.h"
#include "UDialogUtils.h"
#include "uGlobalConfig.h"

#include <QFormLayout>

using namespace Tarvik;

TFCadGrupos::TFCadGrupos(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de Grupos"), AParent)
{
    setObjectName(QStringLiteral("FCadGrupos"));
    SetSQLQuery(QStringLiteral("select * from tb_acesso_grupos"));
    Coluna<&TGrupo::Grupo>(QStringLiteral("GRUPO"), 150);
    Coluna<&TGrupo::Nome>(QStringLiteral("NOME"), 350);
    Coluna<&TGrupo::Administrativo>(QStringLiteral("ADMINISTRATIVO"), 110);
    AddOrder(QStringLiteral("viewGRUPO"), odAscending);

    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    // The key: kept disabled by the base form, typed only while inserting.
    ed_grupo = AddEditor<QLineEdit>("ed_grupo", -1, form, QStringLiteral("Grupo........:"));
    Bind<&TGrupo::Grupo>(ed_grupo);
    ed_grupo->setToolTip(QStringLiteral("Código do grupo de acesso"));
    MaiusculasAoDigitar(ed_grupo);
    ed_nome = Campo<&TGrupo::Nome>("ed_nome", form, QStringLiteral("Descrição....:"));
    ed_nome->setMaxLength(70);
    ed_nome->setToolTip(QStringLiteral("Descrição do grupo de acesso"));
    MaiusculasAoDigitar(ed_nome);
    ed_administrativo = AddEditor<QComboBox>("ed_administrativo", 1, form, QStringLiteral("Grupo Admin..:"));
    Bind<&TGrupo::Administrativo>(ed_administrativo)
        .Opcoes({{"S", QStringLiteral("S - Sim")}, {"N", QStringLiteral("N - Não")}});
    ed_administrativo->setProperty("EditMask", QStringLiteral("S|N"));
}

void TFCadGrupos::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    // Has to follow the base call, since the base form keeps this editor disabled.
    ed_grupo->setEnabled(true);
    setarFoco(ed_grupo);
}

void TFCadGrupos::btEditarClick()
{
    TFTarvikUIBaseCadastro::btEditarClick();
    ed_grupo->setEnabled(false);
    setarFoco(ed_nome);
}

bool TFCadGrupos::ValidarCampos()
{
    // The code being edited goes along so that the group does not count against itself: the one
    // administrative group can be saved again with "S".
    const bool outroAdministrativo = GlobalConfig().AccessControl()->GroupManager()->ExisteGrupoADM(ed_grupo->text());
    // Both conditions are needed: a group set to "N" passes even when an administrative one
    // exists.
    if (outroAdministrativo && Vinculos().Of(ed_administrativo)->Valor().toString() == QLatin1String("S")) {
        Tarvik::UserInteraction().ShowMessage(
            mtWarning, QStringLiteral("Não é permitido ter mais de 1 (um) grupo do tipo administrativo."));
        setarFoco(ed_administrativo);
        return false;
    }
    return true;
}

void TFCadGrupos::btSalvarClick()
{
    if (ValidarCampos())
        TFTarvikUIBaseCadastro::btSalvarClick();
}

void TFCadGrupos::FormToObject()
{
    TFTarvikUIBaseCadastro::FormToObject();
    auto &grupo = static_cast<TGrupo &>(*Objeto());
    // Stays last: the hash takes Grupo, Nome and Administrativo from the object, so they must
    // already hold the editors' values.
    grupo.Hash = GlobalConfig().AccessControl()->CalcularHashGrupo(grupo.Grupo, grupo.Nome, grupo.Administrativo);
}
