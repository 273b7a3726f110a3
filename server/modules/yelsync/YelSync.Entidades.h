/*
 * Holds the records that the payroll batches read and write, with members spelled as the service
 * names them in its lookups and value maps. A batch finds its company by Cnpj and then a stored
 * row by company and business code, so the codes carry a record's identity and the integer Id
 * stays internal. References to other records are lazy, and beside them stand plain text codes
 * that nothing here resolves. Each struct hands its mapping to the ORM through a static Map, and
 * RegisterYelSyncEntities has to run before the catalogue can find the classes.
 */
#pragma once
// The payroll synchronisation model (schema "yelsync"): the companies a payroll system serves and
// the registries it pushes for each of them (branches, allocation units, job positions, pay items,
// workplaces, bank agreements, unions, employees with their financial items, dependants and
// instalment plans) and its change log. Integer keys from the sequences "<table>_id_seq" of the
// schema; every class but the company refers to its company.

#include "Tarvik.Persistence.Mapping.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace YelSync {

// What synchronising one record did; it travels as its code ("SYNC:I", "SYNC:A").
enum class TSyncFlag { sfIncluido, sfAlterado };

QString SyncFlagCodigo(TSyncFlag AFlag);

// The root of the model: a batch looks its company up by Cnpj and is refused when there is none.
// The batches do not create companies, so the row has to exist beforehand.
struct TYelSyncEmpresa : Tarvik::TEntity {
    int32_t Id = 0;
    QString Cnpj;
    QString RazaoSocial;
    static void Map(Tarvik::TEntityMap<TYelSyncEmpresa> &m);
};

struct TYelSyncFilial : Tarvik::TEntity {
    // Zero marks a record not stored yet. The service puts the stored Id here before it merges a
    // branch and resets it to 0 before it inserts one.
    int32_t Id = 0;
    QString Codigo;
    QString Cnpj;
    QString RazaoSocial;
    // The service sets this to true on the branches it stores and looks for active rows only. A
    // branch switched off is therefore not found again, and the next push of its Codigo inserts a
    // new row.
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    static void Map(Tarvik::TEntityMap<TYelSyncFilial> &m);
};

// FilialCodigo names the branch as text. The service stores it without looking the branch up, so a
// unit may arrive before its branch.
struct TYelSyncLotacao : Tarvik::TEntity {
    int32_t Id = 0;
    QString Codigo;
    QString Quebra;
    QString Descricao;
    QString FonteRecurso;
    QString FilialCodigo;
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    static void Map(Tarvik::TEntityMap<TYelSyncLotacao> &m);
};

struct TYelSyncCargo : Tarvik::TEntity {
    int32_t Id = 0;
    QString Codigo;
    QString Descricao;
    QString Cbo;
    double Valor = 0;
    QString Escolaridade;
    int32_t HorasSemanais = 0;
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    static void Map(Tarvik::TEntityMap<TYelSyncCargo> &m);
};

// Both employee items and instalment plans refer to this record by Codigo, and a batch that names
// an unknown code is refused. Pay items therefore have to be pushed before the records that use
// them.
struct TYelSyncVerba : Tarvik::TEntity {
    int32_t Id = 0;
    QString Codigo;
    QString Descricao;
    QString Incide;
    QString TipoVd;
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    static void Map(Tarvik::TEntityMap<TYelSyncVerba> &m);
};

struct TYelSyncLocalTrabalho : Tarvik::TEntity {
    int32_t Id = 0;
    QString Codigo;
    QString Descricao;
    QString Zona;
    QString Logradouro;
    QString Numero;
    QString Bairro;
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    static void Map(Tarvik::TEntityMap<TYelSyncLocalTrabalho> &m);
};

// Codigo identifies an agreement within its company. Numero, the bank and the account are ordinary
// values that a later push may change.
struct TYelSyncConvenioBanco : Tarvik::TEntity {
    int32_t Id = 0;
    QString Codigo;
    QString Numero;
    QString Agencia;
    QString AgenciaDv;
    QString Conta;
    QString ContaDv;
    QString BancoCodigo;
    QString BancoNome;
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    static void Map(Tarvik::TEntityMap<TYelSyncConvenioBanco> &m);
};

// VerbaCodigo is kept as text and is not checked against the stored pay items, unlike the codes
// that come with financial items and instalment plans.
struct TYelSyncSindicato : Tarvik::TEntity {
    int32_t Id = 0;
    QString Codigo;
    QString VerbaCodigo;
    int32_t AliquotaTipo = 0;
    double AliquotaValor = 0;
    QString Cnpj;
    QString Nome;
    QString Endereco;
    QString EnderecoNumero;
    QString EnderecoComplemento;
    QString Bairro;
    QString Cidade;
    QString Uf;
    QString Cep;
    QString Ddd;
    QString Fone;
    QString Fax;
    QString Email;
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    static void Map(Tarvik::TEntityMap<TYelSyncSindicato> &m);
};

// Declared ahead because the three child records refer lazily to the employee, while the employee
// further down holds lists of them by value.
struct TYelSyncFuncionario;

// One pay item of one employee in one period. Company, employee, Verba, Competencia, Periodo and
// PeriodoFim identify it together; pushing the same six again changes Referencia, Valor and
// Incidencia of the stored row.
struct TYelSyncFuncionarioFinanceiro : Tarvik::TEntity {
    int32_t Id = 0;
    QString Competencia;
    int32_t Periodo = 0;
    // Part of the identity: the same item sent once with false and once with true gives two rows.
    bool PeriodoFim = false;
    double Referencia = 0;
    double Valor = 0;
    QString Incidencia;
    // Stays false on the rows the service creates. Its lookup of financial items leaves this
    // member out; asking for true there would miss those rows and insert them again.
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    Tarvik::TLazy<TYelSyncFuncionario> Funcionario;
    Tarvik::TLazy<TYelSyncVerba> Verba;
    static void Map(Tarvik::TEntityMap<TYelSyncFuncionarioFinanceiro> &m);
};

// Identified by employee and Codigo among the active rows, so two employees may each have a
// dependant with code "1".
struct TYelSyncFuncionarioDependente : Tarvik::TEntity {
    int32_t Id = 0;
    QString Codigo;
    QString Nome;
    QDate NascimentoData;
    QString ParentescoCodigo;
    QString Sexo;
    QString Documento;
    QString Cpf;
    QString DepIr;
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    Tarvik::TLazy<TYelSyncFuncionario> Funcionario;
    static void Map(Tarvik::TEntityMap<TYelSyncFuncionarioDependente> &m);
};

// Found again by employee and Verba, not by Codigo: an employee has one active plan for a pay
// item, and Codigo is a value that a push may replace.
struct TYelSyncFuncionarioParcelamento : Tarvik::TEntity {
    int32_t Id = 0;
    QString Codigo;
    QDate DataInicio;
    QString Situacao;
    int32_t ParcelaQtd = 0;
    double ParcelaValor = 0;
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    Tarvik::TLazy<TYelSyncFuncionario> Funcionario;
    Tarvik::TLazy<TYelSyncVerba> Verba;
    static void Map(Tarvik::TEntityMap<TYelSyncFuncionarioParcelamento> &m);
};

// The three list types stand after the records they hold and before the employee, which needs them
// complete because it keeps them as direct members.
class TListYelSyncFuncionarioDependente : public Tarvik::TOwnedList<TYelSyncFuncionarioDependente> {};
class TListYelSyncFuncionarioParcelamento : public Tarvik::TOwnedList<TYelSyncFuncionarioParcelamento> {};
class TListYelSyncFuncionarioFinanceiro : public Tarvik::TOwnedList<TYelSyncFuncionarioFinanceiro> {};

// An employee: only the registration number with its check digit, the name, Ativo and the company
// are required. The codes it holds as text (allocation unit, job position, union, bank agreement,
// workplace) are plain columns.
struct TYelSyncFuncionario : Tarvik::TEntity {
    int32_t Id = 0;
    // The payroll system sends the number and its check digit as one text, "123|4". The service
    // splits it, stores the parts in these two members and matches on both.
    QString Matricula;
    QString MatriculaDv;
    QString Nome;
    // An empty optional means that the date is not known. The dates of dependants and instalment
    // plans are plain QDate members instead.
    std::optional<QDate> NascimentoData;
    QString Sexo;
    QString EnderecoCep;
    QString EnderecoLogradouro;
    QString EnderecoNumero;
    QString EnderecoComplemento;
    QString EnderecoBairro;
    QString EnderecoUf;
    QString EnderecoCidade;
    QString Fone1;
    QString Fone2;
    QString Email;
    QString CodNacionalidade;
    QString NaturalidadeUf;
    QString NaturalidadeCidade;
    QString CodRacaCor;
    QString EscolaridadeCodigo;
    QString EstadoCivilCodigo;
    QString FiliacaoMaeCpf;
    QString FiliacaoMaeNome;
    QString FiliacaoPaiCpf;
    QString FiliacaoPaiNome;
    QString Cpf;
    QString IdentidadeNumero;
    QString IdentidadeOrgao;
    QString IdentidadeUf;
    std::optional<QDate> IdentidadeDataExpedicao;
    std::optional<QDate> IdentidadeDataValidade;
    QString PisNumero;
    QString LotacaoCodigo;
    QString CargoCodigo;
    QString FuncaoCodigo;
    QString Nivel;
    QString Classe;
    QString Cbo;
    QString DoencaGrave;
    std::optional<QDate> AdmissaoData;
    int32_t HorasSemanais = 0;
    int32_t HorasMensal = 0;
    QString SalarioTipo;
    double SalarioBase = 0;
    QString CategoriaCodigo;
    QString VinculoCodigo;
    QString SituacaoCodigo;
    QString PrevidenciaCodigo;
    QString SindicatoCodigo;
    QString FgtsOptante;
    std::optional<QDate> FgtsData;
    QString FgtsCodigo;
    QString CtpsNumero;
    QString CtpsSerie;
    QString CtpsUf;
    std::optional<QDate> CtpsDataExpedicao;
    QString HabilitacaoNumero;
    QString HabilitacaoCategoria;
    std::optional<QDate> HabilitacaoDataEmissao;
    std::optional<QDate> HabilitacaoDataVencimento;
    QString HabilitacaoUf;
    QString TituloEleitorNumero;
    QString TituloEleitorZona;
    QString TituloEleitorSecao;
    std::optional<QDate> TituloEleitorData;
    QString BancoConvenio;
    QString BancoAgencia;
    QString BancoAgenciaDv;
    QString BancoOperacao;
    QString BancoConta;
    QString BancoContaDv;
    QString PortariaNumero;
    QString Observacao;
    double Arredondamento = 0;
    QString CalculoAutomatico;
    QString LocalCodigo;
    bool Ativo = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    // Owned by the employee: saved, merged and removed with it; what leaves a list is deleted.
    TListYelSyncFuncionarioDependente Dependentes;
    TListYelSyncFuncionarioParcelamento Parcelamentos;
    // The batches do not fill these lists. They save a child through its own Funcionario
    // reference, and TYelSyncFuncionarioService::Get loads the lists when one employee is read.
    TListYelSyncFuncionarioFinanceiro Financeiros;
    static void Map(Tarvik::TEntityMap<TYelSyncFuncionario> &m);
};

// Entries are only appended by the service: a pushed entry becomes a new row without any lookup
// for an earlier one.
struct TYelSyncLog : Tarvik::TEntity {
    int32_t Id = 0;
    QDateTime DataHora;
    QString Usuario;
    // The sender may give "table|alias" in one text; the part before the bar is kept here and the
    // second part in Alias.
    QString Tabela;
    QString Alias;
    int32_t Operacao = 0;
    QString OperacaoTipo;
    QString Codigo;
    QString Dados;
    QString OutrasInformacoes;
    bool Processado = false;
    Tarvik::TLazy<TYelSyncEmpresa> Empresa;
    static void Map(Tarvik::TEntityMap<TYelSyncLog> &m);
};

// Registers the thirteen classes of the model "YelSync" in the entity catalogue.
void RegisterYelSyncEntities();

} // namespace YelSync
