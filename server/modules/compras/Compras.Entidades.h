/*
 * Declares the supplier and what hangs from it as plain structs, each with a static Map that ties
 * its members to a table. A link to one object is a TLazy member and a link to many is a list
 * class; the child structs hold no pointer back to their parent. A new member is stored only once
 * Map has a line for it. File contents are QByteArray members of the object they belong to, so
 * they are columns of its own row.
 */
#pragma once
// The purchasing model (schema "compras"): suppliers with their bank accounts, responsible person,
// representative, technical staff (with qualifications, professional bodies and aptitude
// certificates), proofs of fiscal regularity and taxpayer registration; company types with their
// required attachments. Every class belongs to the purchasing and bidding models.

#include "Comum.Entidade.List.h"
#include "Comum.Entidades.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace Compras {

// Declared ahead because the list classes below name them, while the structs holding those lists
// need the list classes complete.
struct TFornecedorContaBancaria;
struct TProfissionalTecnico;
struct TTecnicoCapacidade;
struct TEntidadeProfissional;
struct TAtestadoAptidao;
struct TTipoEmpresaAnexo;

// Distinct classes, not aliases, that add nothing to their base. Deriving instantiates
// TListEntidade while the element is only declared, so that template's class body must not need
// the complete element type.
class TListFornecedorContaBancaria : public Comum::TListEntidade<TFornecedorContaBancaria> {};
class TListProfissionalTecnico : public Comum::TListEntidade<TProfissionalTecnico> {};
class TListCapacidadeTecnica : public Comum::TListEntidade<TTecnicoCapacidade> {};
class TListAtestadosAptidao : public Comum::TListEntidade<TAtestadoAptidao> {};
class TListEntidadeProfissional : public Comum::TListEntidade<TEntidadeProfissional> {};
class TListTipoEmpresaAnexo : public Comum::TListEntidade<TTipoEmpresaAnexo> {};

// A bank account of a supplier: the common registry's account (TB_CONTA_BANCARIA) extended by
// TB_FORNECEDOR_CONTA_BANCARIA, which holds the supplier's key.
struct TFornecedorContaBancaria : Comum::TContaBancaria {
    // No data member is added: the account's fields and key are inherited.
    static void Map(Tarvik::TEntityMap<TFornecedorContaBancaria> &m);
};

// Reached from TFornecedor::ResponsavelCadastro, a single link, so a supplier has at most one.
struct TFornecedorResponsavelCadastro : Tarvik::TEntity {
    QString Id;
    QString Nome;
    QString Cpf;
    QString Rg;
    QString OrgaoExpedidor;
    QString UfRg;
    // Empty when the issue date is not known, which the column allows.
    std::optional<QDate> DataExpedicaoRg;
    static void Map(Tarvik::TEntityMap<TFornecedorResponsavelCadastro> &m);
};

struct TFornecedorRepresentante : Tarvik::TEntity {
    QString Id;
    QString Nome;
    QString Cpf;
    QString Cargo;
    // A plain QDate, since the column is required.
    QDate DataInicio;
    static void Map(Tarvik::TEntityMap<TFornecedorRepresentante> &m);
};

// Knows nothing of its technician: the tie exists only through the list CapacidadesTecnicas and
// its column.
struct TTecnicoCapacidade : Tarvik::TEntity {
    QString Id;
    QString InstituicaoCertificadora;
    QString UfCertificadora;
    QString NaturezaCapacitacao;
    QString NumCertificado;
    // A date never set is Qt's null QDate, for which isValid() is false, not an empty optional.
    QDate DataEmissaoCertificado;
    QByteArray CertificadoArquivo;
    static void Map(Tarvik::TEntityMap<TTecnicoCapacidade> &m);
};

struct TEntidadeProfissional : Tarvik::TEntity {
    QString Id;
    QString Entidade;
    QString Uf;
    QString NumRegistro;
    static void Map(Tarvik::TEntityMap<TEntidadeProfissional> &m);
};

struct TAtestadoAptidao : Tarvik::TEntity {
    QString Id;
    QString Entidade;
    QString Uf;
    // The issuing body's CNPJ: unique among one technician's certificates.
    QString Cnpj;
    QDate DataExpedicao;
    QByteArray AtestadoAptidaoArquivo;
    static void Map(Tarvik::TEntityMap<TAtestadoAptidao> &m);
};

// Stands between the supplier and the evidence: TFornecedor::Tecnicos holds it, and it holds three
// lists of its own.
struct TProfissionalTecnico : Tarvik::TEntity {
    QString Id;
    QString Nome;
    QString Escolaridade;
    QString DescricaoAptidao01;
    QString DescricaoAptidao02;
    // Fetched on first use, so reading a technician does not by itself read the activity.
    Tarvik::TLazy<Comum::TCnae> AtividadeCnae;
    // Kept when the technician is removed.
    TListCapacidadeTecnica CapacidadesTecnicas;
    // This list and the next are mapped like the qualifications, cascading all but removal.
    TListEntidadeProfissional EntidadesProfissionais;
    TListAtestadosAptidao AtestadosAptidao;
    static void Map(Tarvik::TEntityMap<TProfissionalTecnico> &m);
};

struct TTipoRegularidadeFiscal : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoRegularidadeFiscal> &m);
};

// Carries one document with its dates and control code. The kind is a separate row, so many proofs
// can share it.
struct TFornecedorProvaRegularidade : Tarvik::TEntity {
    QString Id;
    QString Tipo;
    QString CodigoControle;
    QDate DataEmissao;
    QString DescricaoCertidaoJudicial;
    QDate DataDecisao;
    QDate DataValidade;
    QByteArray Arquivo;
    Tarvik::TLazy<TTipoRegularidadeFiscal> TipoRegularidade;
    static void Map(Tarvik::TEntityMap<TFornecedorProvaRegularidade> &m);
};

struct TFornecedorProvaInscricaoContribuinte : Tarvik::TEntity {
    QString Id;
    QString Cnpj;
    QString InscricaoMunicipal;
    QString InscricaoEstadual;
    QByteArray ArquivoCnpj;
    QByteArray ArquivoInscricaoEstadual;
    QByteArray ArquivoInscricaoMunicipal;
    static void Map(Tarvik::TEntityMap<TFornecedorProvaInscricaoContribuinte> &m);
};

// An attachment with its file. TTipoEmpresaAnexo derives from it and reuses its key, so one
// attachment is a row in each of the two tables.
struct TFornecedorAnexo : Tarvik::TEntity {
    QString Id;
    QString Tipo;
    QString Descricao;
    QByteArray Arquivo;
    static void Map(Tarvik::TEntityMap<TFornecedorAnexo> &m);
};

// An attachment that a company type requires (TB_FORNECEDOR_ANEXO extended by
// TB_TIPO_EMPRESA_ANEXO).
struct TTipoEmpresaAnexo : TFornecedorAnexo {
    static void Map(Tarvik::TEntityMap<TTipoEmpresaAnexo> &m);
};

// Many suppliers can point to one company type, so a change to Anexos holds for all of them.
struct TTipoEmpresa : Tarvik::TEntity {
    QString Id;
    QString Descricao;
    TListTipoEmpresaAnexo Anexos;
    static void Map(Tarvik::TEntityMap<TTipoEmpresa> &m);
};

// The root of the model: its single links are keys in its own row, while accounts and technicians
// carry the supplier's key in theirs.
struct TFornecedor : Tarvik::TEntity {
    QString Id;
    QString InscricaoMunicipal;
    QString InscricaoEstadual;
    std::optional<QDate> UltimoBalancoPatrimonial;
    QByteArray UltimoBalancoPatrimonialArquivo;
    QString DemonstracaoContabil;
    std::optional<QDate> DemonstracaoContabilDataElaboracao;
    QByteArray DemonstracaoContabilArquivo;
    QString CertidaoNegativaTipo;
    QString CertidaoNegativaOrgaoExpedidor;
    QString CertidaoNegativaNumero;
    std::optional<QDate> CertidaoNegativaDataExpedicao;
    std::optional<QDate> CertidaoNegativaDataValidade;
    QByteArray CertidaoNegativaArquivo;
    QString Compromisso;
    QString Garantia;
    // Empty means not stated, which differs from an index of 0. The column keeps two decimals, so
    // PostgreSQL stores 1.256 as 1.26.
    std::optional<double> IndiceLiquidez;
    std::optional<double> IndiceLiquidezMesAno;
    std::optional<double> IndiceEndividamanto;
    std::optional<double> IndiceEndividamantoMesAno;
    std::optional<double> IndiceLiquidezCorrente;
    std::optional<double> IndiceLiquidezCorrenteMesAno;
    std::optional<double> IndiceSolvenciaGeral;
    std::optional<double> IndiceSolvenciaGeralMesAno;
    // A double holds 15 significant decimal digits, just enough for the 15 digits of the money
    // columns.
    std::optional<double> CapitalRegistrado;
    std::optional<double> CapitalIntegralizado;
    std::optional<double> PatrimonioLiquido;
    std::optional<double> LiquidezGeral;
    std::optional<double> LiquidezCorrente;
    std::optional<double> NivelEndividamento;
    // This link and the next are the two that must be set before a supplier can be saved.
    Tarvik::TLazy<TTipoEmpresa> TipoEmpresa;
    Tarvik::TLazy<Comum::TPorteEmpresa> PorteEmpresa;
    Tarvik::TLazy<Comum::TPessoa> Pessoa;
    // What leaves these lists is deleted.
    TListFornecedorContaBancaria ContasBancarias;
    Tarvik::TLazy<TFornecedorResponsavelCadastro> ResponsavelCadastro;
    Tarvik::TLazy<TFornecedorRepresentante> Representante;
    TListProfissionalTecnico Tecnicos;
    Tarvik::TLazy<TFornecedorProvaRegularidade> ProvaRegularidade;
    Tarvik::TLazy<TFornecedorProvaInscricaoContribuinte> ProvaInscricaoContribuinte;
    static void Map(Tarvik::TEntityMap<TFornecedor> &m);
};

// Must run before a module or ProvisionModel uses model Compras or Qen, because both work from the
// registered classes.
void RegisterComprasEntities();

} // namespace Compras
