/*
 * Maps the shared registry onto schema comum. Small templates fix the habits the classes have in
 * common (table with models, GUID key, required association, code with description), and the Map
 * methods build on them. One of three model lists decides which products see a class.
 * RegisterComumEntities then enters the classes in the catalogue.
 */
#include "Comum.Entidades.h"

using namespace Tarvik;

namespace Comum {

namespace {

// Built during static initialisation, like the lists below. A Map reached from another file's
// static initialiser might read them too early.
const QString Schema = QStringLiteral("comum");

// The models of each group of classes ("Comum" and the products that share them); a model that
// holds a class holds what it refers to.
const QStringList PessoasModels{QStringLiteral("Comum"),  QStringLiteral("Zar"),           QStringLiteral("Compras"),
                                QStringLiteral("Qen"),    QStringLiteral("Administracao"), QStringLiteral("Pux"),
                                QStringLiteral("Protocolo")};
// Leaves out Administracao and Protocolo, so those two models get persons but no banks or
// accounts.
const QStringList ContasModels{QStringLiteral("Comum"), QStringLiteral("Zar"), QStringLiteral("Compras"),
                               QStringLiteral("Qen"), QStringLiteral("Pux")};
// Compras is missing here: it has accounts but neither TTipoPoder nor TTipoAdministracao.
const QStringList PoderModels{QStringLiteral("Comum"), QStringLiteral("Zar"), QStringLiteral("Qen"),
                              QStringLiteral("Pux")};

// Model is called once for each name, so with PessoasModels a class joins seven models while its
// table is described once.
template <class E> void MapTable(TEntityMap<E> &m, const QString &table, const QStringList &models)
{
    m.Table(table).Schema(Schema);
    for (const QString &model : models)
        m.Model(model);
}

template <class E> void MapGuidKey(TEntityMap<E> &m)
{
    // A GUID in text form has 32 hexadecimal digits and 4 hyphens, which makes 36; with braces it
    // would not fit.
    m.template Key<&E::Id>(QStringLiteral("ID")).Length(36).Guid();
}

// Associations load on first use and cascade everything but removal.
template <auto M> void MapAssociation(auto &m, const QString &column)
{
    // Removing an address thus leaves its city in place, and a row without the link cannot be
    // stored.
    m.template Association<M>(column).Required().Cascade(CascadeAllButRemove());
}

template <class E> void MapCodigoDescricao(TEntityMap<E> &m, const QString &table, const QStringList &models)
{
    MapTable(m, table, models);
    // The caller supplies the code; no generator fills it in.
    m.template Key<&E::Codigo>(QStringLiteral("CODIGO")).Natural();
    m.template Column<&E::Descricao>(QStringLiteral("DESCRICAO")).Length(255).Required();
}

} // namespace

void TCidade::Map(TEntityMap<TCidade> &m)
{
    MapTable(m, QStringLiteral("TI_CIDADE"), PessoasModels);
    // A text code keeps its leading zeros. It is the value that TB_ENDERECO stores in
    // CIDADE_CODIGO.
    m.Key<&TCidade::Codigo>(QStringLiteral("CODIGO")).Length(7).Natural();
    m.Column<&TCidade::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    m.Column<&TCidade::Uf>(QStringLiteral("UF")).Length(2).Required();
}

void TEndereco::Map(TEntityMap<TEndereco> &m)
{
    MapTable(m, QStringLiteral("TB_ENDERECO"), PessoasModels);
    m.InheritanceRoot();
    MapGuidKey(m);
    // R and C are matched to the enumeration by position, so reordering either side alone would
    // change the meaning of stored rows.
    m.Enumeration<&TEndereco::TipoEndereco>(QStringLiteral("TIPO_ENDERECO"), CodigosTipoEndereco()).Length(5).Required();
    m.Column<&TEndereco::Logradouro>(QStringLiteral("LOGRADOURO")).Length(200).Required();
    m.Column<&TEndereco::Numero>(QStringLiteral("NUMERO")).Length(15).Required();
    m.Column<&TEndereco::Bairro>(QStringLiteral("BAIRRO")).Length(50).Required();
    m.Column<&TEndereco::Complemento>(QStringLiteral("COMPLEMENTO")).Length(100);
    m.Column<&TEndereco::Cep>(QStringLiteral("CEP")).Length(8).Required();
    MapAssociation<&TEndereco::Cidade>(m, QStringLiteral("CIDADE_CODIGO"));
}

void TPessoaEndereco::Map(TEntityMap<TPessoaEndereco> &m)
{
    MapTable(m, QStringLiteral("TB_PESSOA_ENDERECO"), PessoasModels);
    // A person's address takes two rows, one in TB_ENDERECO and one here under the same key.
    // PESSOA_ID is not named here because it comes from the Enderecos list in TPessoa::Map.
    m.Joined<TEndereco>(QStringLiteral("ENDERECO_ID"));
}

void TCnae::Map(TEntityMap<TCnae> &m)
{
    MapTable(m, QStringLiteral("TI_CNAE"), PessoasModels);
    m.Key<&TCnae::Id>(QStringLiteral("ID")).Natural();
    m.Column<&TCnae::Sessao>(QStringLiteral("SESSAO")).Length(1).Required();
    m.Column<&TCnae::Divisao>(QStringLiteral("DIVISAO")).Length(2);
    m.Column<&TCnae::Grupo>(QStringLiteral("GRUPO")).Length(4);
    m.Column<&TCnae::Classe>(QStringLiteral("CLASSE")).Length(7);
    m.Column<&TCnae::Subclasse>(QStringLiteral("SUBCLASSE")).Length(9);
    m.Column<&TCnae::Denominacao>(QStringLiteral("DENOMINACAO")).Length(200).Required();
    m.Column<&TCnae::NotaExplicativa>(QStringLiteral("NOTA_EXPLICATIVA")); // a long text
}

void TPessoa::Map(TEntityMap<TPessoa> &m)
{
    MapTable(m, QStringLiteral("TB_PESSOA"), PessoasModels);
    // Other modules extend a person with a table of their own (PESSOA_ID as its key).
    m.InheritanceRoot();
    // One person per document. A CPF has 11 digits and a CNPJ 14, so the column holds them without
    // punctuation.
    m.Unique({QStringLiteral("CPF_CNPJ")});
    MapGuidKey(m);
    m.Enumeration<&TPessoa::Tipo>(QStringLiteral("TIPO"), CodigosTipoPessoa()).Length(1).Required();
    m.Column<&TPessoa::CpfCnpj>(QStringLiteral("CPF_CNPJ")).Length(14).Required();
    m.Column<&TPessoa::NomeRazaoSocial>(QStringLiteral("NOME_RAZAO_SOCIAL")).Length(100).Required();
    m.Column<&TPessoa::ApelidoFantasia>(QStringLiteral("APELIDO_FANTASIA")).Length(100);
    m.Column<&TPessoa::Email>(QStringLiteral("EMAIL")).Length(100);
    m.Column<&TPessoa::Fone>(QStringLiteral("FONE")).Length(20);
    m.Column<&TPessoa::DataCadastroInclusao>(QStringLiteral("DATA_CADASTRO_INCLUSAO")).Required();
    m.Column<&TPessoa::DataCadastroAtualizacao>(QStringLiteral("DATA_CADASTRO_ATUALIZACAO"));
    // Owned lists: everything cascades, and what leaves a list is deleted.
    m.List<&TPessoa::Enderecos>(QStringLiteral("PESSOA_ID")).Required();
    // The list owns the link rows, not the partners: dropping an entry deletes its TPessoaSocio,
    // while the TPessoa behind it stays.
    m.List<&TPessoa::Socios>(QStringLiteral("PESSOA_ID")).Required();
    m.List<&TPessoa::Cnaes>(QStringLiteral("PESSOA_ID")).Required();
}

void TPessoaSocio::Map(TEntityMap<TPessoaSocio> &m)
{
    MapTable(m, QStringLiteral("TB_PESSOA_SOCIO"), PessoasModels);
    // PESSOA_ID is written through TPessoa::Socios. The pair stops a partner from being listed
    // twice under one person but lets it appear under several.
    m.Unique({QStringLiteral("PESSOA_ID"), QStringLiteral("SOCIO_ID")});
    MapGuidKey(m);
    MapAssociation<&TPessoaSocio::Socio>(m, QStringLiteral("SOCIO_ID"));
    // Three whole digits and two decimals: 33.33 and 100.00 both fit. The mapping does not check
    // that the shares add up.
    m.Column<&TPessoaSocio::ParticipacaoSocietaria>(QStringLiteral("PARTICIPACAO_SOCIETARIA")).Precision(5, 2);
}

void TPessoaCnae::Map(TEntityMap<TPessoaCnae> &m)
{
    MapTable(m, QStringLiteral("TB_PESSOA_CNAE"), PessoasModels);
    MapGuidKey(m);
    MapAssociation<&TPessoaCnae::Cnae>(m, QStringLiteral("CNAE_ID"));
    m.Column<&TPessoaCnae::Principal>(QStringLiteral("PRINCIPAL")).Required();
}

void TBanco::Map(TEntityMap<TBanco> &m)
{
    MapTable(m, QStringLiteral("TI_BANCO"), ContasModels);
    // Accounts point to the GUID, not to this code, so a code can be corrected without touching
    // them.
    m.Unique({QStringLiteral("CODIGO")});
    MapGuidKey(m);
    m.Column<&TBanco::Codigo>(QStringLiteral("CODIGO")).Length(4).Required();
    m.Column<&TBanco::Nome>(QStringLiteral("NOME")).Length(100);
}

void TTipoPoder::Map(TEntityMap<TTipoPoder> &m)
{
    MapCodigoDescricao(m, QStringLiteral("TI_TIPO_PODER"), PoderModels);
}

void TTipoContaBancaria::Map(TEntityMap<TTipoContaBancaria> &m)
{
    MapCodigoDescricao(m, QStringLiteral("TI_TIPO_CONTA_BANCARIA"), ContasModels);
}

void TPorteEmpresa::Map(TEntityMap<TPorteEmpresa> &m)
{
    // The table name does not follow the class name.
    MapCodigoDescricao(m, QStringLiteral("TI_TIPO_EMPRESA"), ContasModels);
}

void TTipoAdministracao::Map(TEntityMap<TTipoAdministracao> &m)
{
    MapCodigoDescricao(m, QStringLiteral("TI_TIPO_ADMINISTRACAO"), PoderModels);
}

void TContaBancaria::Map(TEntityMap<TContaBancaria> &m)
{
    MapTable(m, QStringLiteral("TB_CONTA_BANCARIA"), ContasModels);
    m.InheritanceRoot();
    MapGuidKey(m);
    // The two links use different kinds of key: an integer code for the type, a GUID for the bank.
    MapAssociation<&TContaBancaria::TipoContaBancaria>(m, QStringLiteral("TIPO_CONTA_BANCARIA_CODIGO"));
    MapAssociation<&TContaBancaria::Banco>(m, QStringLiteral("BANCO_ID"));
    m.Column<&TContaBancaria::Agencia>(QStringLiteral("AGENCIA")).Length(14).Required();
    m.Column<&TContaBancaria::AgenciaDv>(QStringLiteral("AGENCIA_DV")).Length(14).Required();
    m.Column<&TContaBancaria::Conta>(QStringLiteral("CONTA")).Length(14).Required();
    m.Column<&TContaBancaria::ContaDv>(QStringLiteral("CONTA_DV")).Length(1).Required();
    m.Column<&TContaBancaria::Operacao>(QStringLiteral("OPERACAO")).Length(3);
}

// Must run before a module over one of these models is built, since the module relies on classes
// that are already registered.
void RegisterComumEntities()
{
    TEntityCatalog::Register<TCidade>();
    TEntityCatalog::Register<TEndereco>();
    TEntityCatalog::Register<TPessoaEndereco>();
    TEntityCatalog::Register<TCnae>();
    TEntityCatalog::Register<TPessoa>();
    TEntityCatalog::Register<TPessoaSocio>();
    TEntityCatalog::Register<TPessoaCnae>();
    TEntityCatalog::Register<TBanco>();
    TEntityCatalog::Register<TTipoPoder>();
    TEntityCatalog::Register<TTipoContaBancaria>();
    TEntityCatalog::Register<TPorteEmpresa>();
    TEntityCatalog::Register<TTipoAdministracao>();
    TEntityCatalog::Register<TContaBancaria>();
}

} // namespace Comum
