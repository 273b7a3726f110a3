/*
 * Binds the members of each test entity to a table, its columns, its key and its relations, and
 * gathers the entities in one mapping explorer. Each Map function fills the entity map of its own
 * type through chained calls. Members are passed as pointers to members, so a misspelt member
 * fails to compile, while a table or column name is only a string. OrmTestExplorer registers the
 * types in the catalog and builds the explorer on its first call; later calls hand back the same
 * object.
 */
#include "OrmTestEntities.h"

#include "Tarvik.Persistence.Explorer.h"

using namespace Tarvik;

void TTestCidade::Map(TEntityMap<TTestCidade> &m)
{
    m.Table("T_CIDADE").Model("Teste");
    m.Key<&TTestCidade::IdCidade>("ID_CIDADE").Sequence("T_CIDADE_PK");
    m.Column<&TTestCidade::Codigo>("CODIGO").Length(7).Required();
    m.Column<&TTestCidade::Descricao>("DESCRICAO").Length(100).Required();
    m.Column<&TTestCidade::Uf>("UF").Length(2).Required();
    // The one column here without Required, matching the one std::optional member of the struct,
    // so a missing value can be told from an empty text.
    m.Column<&TTestCidade::Cep>("CEP").Length(5);
}

void TTestBairro::Map(TEntityMap<TTestBairro> &m)
{
    m.Table("T_BAIRRO").Model("Teste");
    m.Key<&TTestBairro::IdBairro>("ID_BAIRRO").Sequence("T_BAIRRO_PK");
    m.Column<&TTestBairro::Descricao>("DESCRICAO").Length(100).Required();
    // The Save cascade lets a neighbourhood carry a city that has not been saved yet.
    m.Association<&TTestBairro::Cidade>("ID_CIDADE").Required().Cascade(TCascadeType::Save);
}

void TTestTipo::Map(TEntityMap<TTestTipo> &m)
{
    m.Table("T_TIPO").Model("Teste");
    m.Key<&TTestTipo::IdTipo>("ID_TIPO").Sequence("T_TIPO_PK");
    m.Column<&TTestTipo::Descricao>("DESCRICAO").Length(50).Required();
}

void TTestAlvara::Map(TEntityMap<TTestAlvara> &m)
{
    m.Table("T_ALVARA").Model("Teste");
    m.Key<&TTestAlvara::IdAlvara>("ID_ALVARA").Sequence("T_ALVARA_PK");
    m.Column<&TTestAlvara::DataInicio>("DATA_INICIO").Required();
    m.Column<&TTestAlvara::Observacao>("OBSERVACAO");
    m.Column<&TTestAlvara::BaseCalculo>("BASE_CALCULO").Precision(15, 2);
    m.Column<&TTestAlvara::Status>("STATUS").Length(1).Required();
    // Required but without a cascade, so the type must be saved before the permit, as SavedTipo
    // does in the fixture.
    m.Association<&TTestAlvara::Tipo>("ID_TIPO").Required();
    m.Association<&TTestAlvara::Cidade>("ID_CIDADE");
    // No column is named here: the foreign key is ALVARA_ID, mapped by the line's own Alvara
    // association.
    m.List<&TTestAlvara::Linhas>().MappedBy<&TTestAlvaraLinha::Alvara>();
}

void TTestAlvaraLinha::Map(TEntityMap<TTestAlvaraLinha> &m)
{
    m.Table("T_ALVARA_LINHA").Model("Teste");
    m.Key<&TTestAlvaraLinha::Id>("ID").Sequence("T_ALVARA_LINHA_PK");
    m.Column<&TTestAlvaraLinha::Cnae>("CNAE").Length(9).Required();
    m.Column<&TTestAlvaraLinha::Principal>("PRINCIPAL").Length(1).Required();
    m.Association<&TTestAlvaraLinha::Alvara>("ALVARA_ID").Required();
}

void TTestSituacao::Map(TEntityMap<TTestSituacao> &m)
{
    m.Table("T_SITUACAO").Model("Teste");
    // A natural key with neither sequence nor GUID, so the code that creates the object has to
    // fill Codigo before saving.
    m.Key<&TTestSituacao::Codigo>("CODIGO").Length(2);
    m.Column<&TTestSituacao::Descricao>("DESCRICAO").Length(60).Required();
}

void TTestHistorico::Map(TEntityMap<TTestHistorico> &m)
{
    m.Table("T_HISTORICO").Model("Teste");
    m.Key<&TTestHistorico::Id>("ID").Sequence("T_HISTORICO_PK");
    m.Column<&TTestHistorico::Situacao>("SITUACAO").Length(2).Required();
    m.Column<&TTestHistorico::DataHora>("DATA_HORA").Required();
}

void TTestPessoa::Map(TEntityMap<TTestPessoa> &m)
{
    m.Table("T_PESSOA").Model("Teste");
    m.Key<&TTestPessoa::IdPessoa>("ID_PESSOA").Sequence("T_PESSOA_PK");
    m.Column<&TTestPessoa::Nome>("NOME").Length(150).Required();
    m.Association<&TTestPessoa::Status>("STATUS").Required().Cascade(CascadeAllButRemove());
    // The child has no member pointing back, so the foreign key column is named on the list
    // itself. OrderBy takes the member's spelling, Id, while the column is ID; keys 1, 2, 3 are
    // listed as 3, 2, 1.
    m.List<&TTestPessoa::Historico>("PESSOA_ID").Required().OrderBy("Id", TSortOrder::Descending);
}

void TTestParametro::Map(TEntityMap<TTestParametro> &m)
{
    m.Table("T_PARAMETROS").Model("Teste");
    m.Key<&TTestParametro::Id>("ID").Guid();
    m.Column<&TTestParametro::Cnpj>("CNPJ").Length(14).Required();
    m.Column<&TTestParametro::Nome>("NOME").Length(100);
}

void TTestParametroLogo::Map(TEntityMap<TTestParametroLogo> &m)
{
    // The same table as TTestParametro, whose mapping leaves LOGO out. Without a model this type
    // is not found by model name, so OrmTestExplorer hands it over separately. Key and CNPJ must
    // stay mapped alike in both types.
    m.Table("T_PARAMETROS").NotAudited();
    m.Key<&TTestParametroLogo::Id>("ID").Guid();
    m.Column<&TTestParametroLogo::Cnpj>("CNPJ").Length(14).Required();
    m.Column<&TTestParametroLogo::Logo>("LOGO");
}

void TTestBanco::Map(TEntityMap<TTestBanco> &m)
{
    m.Table("T_BANCO").Model("Teste").Unique({"CODIGO"});
    m.Key<&TTestBanco::IdBanco>("ID_BANCO").Sequence("T_BANCO_PK");
    m.Column<&TTestBanco::Codigo>("CODIGO").Length(3).Required();
    m.Column<&TTestBanco::Nome>("NOME").Length(100).Required();
}

void TTestTipos::Map(TEntityMap<TTestTipos> &m)
{
    m.Table("T_TIPOS").Model("Teste").Model("Outro");
    m.Key<&TTestTipos::Exercicio>("EXERCICIO");
    m.Column<&TTestTipos::Inteiro>("INTEIRO").Required();
    m.Column<&TTestTipos::Grande>("GRANDE").Required();
    m.Column<&TTestTipos::Real>("REAL_").Required();
    m.Column<&TTestTipos::Valor>("VALOR").Precision(15, 2).Required();
    m.Column<&TTestTipos::Ativo>("ATIVO").Required();
    m.Column<&TTestTipos::Texto>("TEXTO").Length(20).Required();
    // From here on the columns are nullable. MEMO to BYTES do it with plain members, the TALVEZ_
    // ones with std::optional.
    m.Column<&TTestTipos::Memo>("MEMO");
    m.Column<&TTestTipos::Momento>("MOMENTO");
    m.Column<&TTestTipos::Hora>("HORA");
    m.Column<&TTestTipos::Bytes>("BYTES");
    m.Column<&TTestTipos::TalvezInteiro>("TALVEZ_INTEIRO");
    m.Column<&TTestTipos::TalvezValor>("TALVEZ_VALOR").Precision(15, 4);
    m.Column<&TTestTipos::TalvezData>("TALVEZ_DATA");
    m.Column<&TTestTipos::TalvezTexto>("TALVEZ_TEXTO").Length(30);
}

std::shared_ptr<TMappingExplorer> OrmTestExplorer()
{
    // A function-local static runs the lambda once, even with concurrent first calls. It also
    // keeps its own reference, so the explorer outlives the tests that use it.
    static const std::shared_ptr<TMappingExplorer> explorer = [] {
        TEntityCatalog::Register<TTestCidade>();
        TEntityCatalog::Register<TTestBairro>();
        TEntityCatalog::Register<TTestTipo>();
        TEntityCatalog::Register<TTestAlvara>();
        TEntityCatalog::Register<TTestAlvaraLinha>();
        TEntityCatalog::Register<TTestSituacao>();
        TEntityCatalog::Register<TTestHistorico>();
        TEntityCatalog::Register<TTestPessoa>();
        TEntityCatalog::Register<TTestParametro>();
        TEntityCatalog::Register<TTestBanco>();
        TEntityCatalog::Register<TTestTipos>();
        return std::make_shared<TMappingExplorer>(QStringList{"Teste"},
                                                  std::vector{&TEntityCatalog::Register<TTestParametroLogo>()},
                                                  QStringLiteral("Teste"));
    }();
    return explorer;
}
