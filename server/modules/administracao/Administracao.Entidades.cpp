/*
 * Maps the administration classes to their tables and enters them in the entity catalog. Each Map
 * begins with MapTable, which sets the table, schema, models and key, and then adds its own
 * columns; references to other entities go through MapAssociation. The model list handed to
 * MapTable decides where a class is visible, and a class must share each of its models with the
 * classes it refers to.
 */
#include "Administracao.Entidades.h"

using namespace Tarvik;

namespace Administracao {

namespace {

// Levels, units and responsible persons belong to the bidding and protocol models as well.
const QStringList SharedModels{QStringLiteral("Administracao"), QStringLiteral("Qen"), QStringLiteral("Protocolo")};
// The legislation classes are visible in this model only.
const QStringList OwnModels{QStringLiteral("Administracao")};

// E must have a member Id. The key length of 36 fits a GUID written as 32 hexadecimal digits and 4
// hyphens, without braces.
template <class E> void MapTable(TEntityMap<E> &m, const QString &table, const QStringList &models)
{
    m.Table(table).Schema(QStringLiteral("administracao"));
    for (const QString &model : models)
        m.Model(model);
    m.template Key<&E::Id>(QStringLiteral("ID")).Length(36).Guid();
}

// M is the pointer to the reference member. The reference is mandatory, and removal is left out of
// the cascade, so deleting a unit does not delete its responsible person, whom other units may
// share.
template <auto M> void MapAssociation(auto &m, const QString &column)
{
    m.template Association<M>(column).Required().Cascade(CascadeAllButRemove());
}

} // namespace

void TNivel::Map(TEntityMap<TNivel> &m)
{
    MapTable(m, QStringLiteral("TB_NIVEL"), SharedModels);
    // ExisteGrau lets a client ask beforehand, but between that question and the insert another
    // request can take the grade; this constraint is what settles it.
    m.Unique({QStringLiteral("GRAU_NIVEL")});
    m.Column<&TNivel::Descricao>(QStringLiteral("DESCRICAO")).Length(150).Required();
    m.Column<&TNivel::QtdDigito>(QStringLiteral("QTD_DIGITO")).Required();
    m.Column<&TNivel::GrauNivel>(QStringLiteral("GRAU_NIVEL")).Required();
}

void TResponsavel::Map(TEntityMap<TResponsavel> &m)
{
    MapTable(m, QStringLiteral("TB_RESPONSAVEL"), SharedModels);
    m.Unique({QStringLiteral("CPF")});
    m.Column<&TResponsavel::Nome>(QStringLiteral("NOME")).Length(100).Required();
    // A CPF has 11 digits, so only the bare number fits; with its usual punctuation it would need
    // 14 characters.
    m.Column<&TResponsavel::Cpf>(QStringLiteral("CPF")).Length(11).Required();
    m.Column<&TResponsavel::Email>(QStringLiteral("EMAIL")).Length(100).Required();
    // The phone and the identity document fields below are not marked as required, unlike the
    // name, CPF and e-mail.
    m.Column<&TResponsavel::Fone>(QStringLiteral("FONE")).Length(20);
    m.Column<&TResponsavel::Rg>(QStringLiteral("RG"));
    m.Column<&TResponsavel::OrgaoExpedidor>(QStringLiteral("ORGAO_EXPEDIDOR"));
    m.Column<&TResponsavel::UfRg>(QStringLiteral("UF_RG")).Length(2);
    m.Column<&TResponsavel::DataExpedicaoRg>(QStringLiteral("DATA_EXPEDICAO_RG"));
}

void TUnidadeAdministrativa::Map(TEntityMap<TUnidadeAdministrativa> &m)
{
    MapTable(m, QStringLiteral("TB_UNIDADE_ADMINISTRATIVA"), SharedModels);
    m.Unique({QStringLiteral("CODIGO")});
    m.Column<&TUnidadeAdministrativa::Codigo>(QStringLiteral("CODIGO")).Required();
    m.Column<&TUnidadeAdministrativa::Descricao>(QStringLiteral("DESCRICAO")).Length(150).Required();
    m.Column<&TUnidadeAdministrativa::Sigla>(QStringLiteral("SIGLA")).Length(6).Required();
    // Units and responsible persons use the same model list. If TResponsavel left one of those
    // models, the check in RegisterProductModules would stop the start.
    MapAssociation<&TUnidadeAdministrativa::Responsavel>(m, QStringLiteral("RESPONSAVEL_ID"));
}

void TTipoLegislacao::Map(TEntityMap<TTipoLegislacao> &m)
{
    MapTable(m, QStringLiteral("TB_TIPO_LEGISLACAO"), OwnModels);
    m.Column<&TTipoLegislacao::Nome>(QStringLiteral("NOME")).Length(100).Required();
}

void TLegislacao::Map(TEntityMap<TLegislacao> &m)
{
    MapTable(m, QStringLiteral("TB_LEGISLACAO"), OwnModels);
    m.Column<&TLegislacao::Nome>(QStringLiteral("NUMERO")).Length(50).Required();
    m.Column<&TLegislacao::Numero>(QStringLiteral("NOME")).Length(100).Required();
    m.Column<&TLegislacao::Ementa>(QStringLiteral("EMENTA")).Length(200).Required();
    m.Column<&TLegislacao::Texto>(QStringLiteral("TEXTO")).Length(200).Required();
    m.Column<&TLegislacao::DataPublicacao>(QStringLiteral("DATA_PUBLICACAO")).Required();
    // Both ends belong to OwnModels; putting TLegislacao in a further model means putting
    // TTipoLegislacao there too.
    MapAssociation<&TLegislacao::TipoLegislacao>(m, QStringLiteral("TIPO_LEGISLACAO"));
}

void RegisterAdministracaoEntities()
{
    // The check in RegisterProductModules walks this catalog, so a class left out here is not
    // covered by it.
    TEntityCatalog::Register<TNivel>();
    TEntityCatalog::Register<TResponsavel>();
    TEntityCatalog::Register<TUnidadeAdministrativa>();
    TEntityCatalog::Register<TTipoLegislacao>();
    TEntityCatalog::Register<TLegislacao>();
}

} // namespace Administracao
