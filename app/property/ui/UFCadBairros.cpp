/*
 * Sets up the district registry on top of the shared city form: the listing, its columns and the
 * editors bound to TBairro. The city editor comes from the base class, which also looks the city
 * up.
 */
#include "UFCadBairros.h"

#include "Entidades.Klv.h"

using namespace Tarvik;

TFCadBairros::TFCadBairros(QWidget *AParent) : TFCadEnderecoMunicipio(QStringLiteral("Tabela de Bairros"), AParent)
{
    setObjectName(QStringLiteral("FCadBairros"));
    SetSQLQuery(QStringLiteral("select b.*, c.descricao as CIDADE, c.uf as UF "
                               "from tb_bairro b inner join tc_cidade c on c.id_cidade = b.id_cidade"));
    Coluna<&TBairro::IdBairro>(QStringLiteral("CÓDIGO"), 85);
    Coluna<&TBairro::Descricao>(QStringLiteral("BAIRRO"), 360);
    // CIDADE and UF come from the joined city, not from TBairro, so they are added by alias; the
    // base class's municipality filter uses these names.
    view->AddColumn(TGridColumn(QStringLiteral("viewCIDADE"), QStringLiteral("CIDADE"), QStringLiteral("CIDADE"), -1, 200));
    view->AddColumn(TGridColumn(QStringLiteral("viewUF"), QStringLiteral("UF"), QStringLiteral("UF"), -1, 40));
    AddOrder(QStringLiteral("viewDESCRICAO"), odAscending);

    SetAlturaCadastro(130);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TBairro::IdBairro>("ed_codigo", form, QStringLiteral("Código........:"));
    SetTag(ed_codigo, -1);
    ed_bairro = Campo<&TBairro::Descricao>("ed_bairro", form, QStringLiteral("Nome do Bairro:"));
    MaiusculasAoDigitar(ed_bairro);
    CriarCampoCidade(form, QStringLiteral("Cód. Cidade...:"));
    // Has to follow CriarCampoCidade, which creates ed_cidade. The user types the city's Codigo,
    // while the listing joins on id_cidade.
    Bind<&TBairro::Cidade>(ed_cidade).ReferenciaPor<&TCidade::Codigo>();
}
