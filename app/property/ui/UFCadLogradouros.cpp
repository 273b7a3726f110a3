/*
 * Builds a street list and its edit form entirely in the constructor. One joined query feeds the
 * grid, while the editors are bound to TLogradouro and its references. The street type is picked
 * through a lookup that uses TFCadTipoLogradouros, and the city through the inherited city field.
 */
#include "UFCadLogradouros.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UFCadTipoLogradouros.h"

using namespace Tarvik;

TFCadLogradouros::TFCadLogradouros(QWidget *AParent) : TFCadEnderecoMunicipio(QStringLiteral("Cadastro de Logradouros"), AParent)
{
    setObjectName(QStringLiteral("FCadLogradouros"));
    // The inner joins leave out a street whose city or type has no matching row. The aliases
    // CIDADE, UF and LOGRADOURO_TIPO are the field names the hand-made columns read, so renaming
    // one means changing its column too.
    SetSQLQuery(QStringLiteral("select l.*, c.descricao as CIDADE, c.uf as UF, t.descricao as LOGRADOURO_TIPO "
                               "from tb_logradouro l "
                               "inner join tc_cidade c on c.id_cidade = l.id_cidade "
                               "inner join tb_logradouro_tipo t on t.id_tipo_logradouro = l.id_logradouro_tipo"));
    Coluna<&TLogradouro::IdLogradouro>(QStringLiteral("CÓDIGO"), 85);
    // Joined values are not plain members of TLogradouro, so these columns are added by field name
    // instead of through Coluna.
    view->AddColumn(TGridColumn(QStringLiteral("viewLOGRADOURO_TIPO"), QStringLiteral("LOGRADOURO_TIPO"), QStringLiteral("TIPO"), -1, 110));
    Coluna<&TLogradouro::Descricao>(QStringLiteral("DESCRIÇÃO"), 330);
    view->AddColumn(TGridColumn(QStringLiteral("viewCIDADE"), QStringLiteral("CIDADE"), QStringLiteral("CIDADE"), -1, 200));
    view->AddColumn(TGridColumn(QStringLiteral("viewUF"), QStringLiteral("UF"), QStringLiteral("UF"), -1, 40));
    AddOrder(QStringLiteral("viewDESCRICAO"), odAscending);

    SetAlturaCadastro(150);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TLogradouro::IdLogradouro>("ed_codigo", form, QStringLiteral("Código...:"));
    SetTag(ed_codigo, -1);
    ed_descricao = Campo<&TLogradouro::Descricao>("ed_descricao", form, QStringLiteral("Descrição:"));
    MaiusculasAoDigitar(ed_descricao);
    const TCampoBusca tipo = CampoBusca(form, "ed_tipo", QStringLiteral("Tipo.....:"), "lb_tipo", 7);
    ed_tipo = tipo.Edit;
    lb_tipo = tipo.Descricao;
    SetTag(ed_tipo, 1);
    Bind<&TLogradouro::LogradouroTipo>(ed_tipo);
    TButtonEditManager::GetInstance()->RegistrarButtonEdit<TLogradouroTipo, TFCadTipoLogradouros>(
        ed_tipo, lb_tipo, true, ModoPadraoBusca, QStringLiteral("Escolha o Tipo de Logradouro"),
        QStringLiteral("Tipo de Logradouro não encontrado!"), QString(), QStringLiteral("Descricao"));
    CriarCampoCidade(form, QStringLiteral("Cidade...:"));
    // The city is referenced by its Codigo, not by the IdCidade that the list query joins on.
    Bind<&TLogradouro::Cidade>(ed_cidade).ReferenciaPor<&TCidade::Codigo>();
}
