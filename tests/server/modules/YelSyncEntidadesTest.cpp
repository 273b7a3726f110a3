// The payroll synchronisation model on PostgreSQL (tables, columns, sequences, the employee's owned
// lists), its transfer records read from JSON, and its contracts.

#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Modulos.Registro.h"
#include "Modulos.Tenant.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Http.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "YelSync.Entidades.DTO.h"
#include "YelSync.Entidades.h"
#include "YelSync.Interfaces.h"
#include "YelSync.RestService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Tarvik;
using namespace YelSync;

namespace {

// Text that is not valid JSON gives an empty object, not an error, because QJsonDocument returns a
// null document for it. A typing mistake in a literal therefore shows up as missing members.
QJsonObject yelSyncJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The message of the 400 a reading refuses with; empty when it reads.
template <class F> QString yelSyncRefusal(F read)
{
    // Only EXDataHttpError becomes text, in the form "400 message" or "403 message". Any other
    // exception leaves this function and fails the test that called it.
    try {
        read();
    } catch (const EXDataHttpError &e) {
        return QString::number(e.StatusCode()) + QLatin1Char(' ') + e.Message();
    }
    return {};
}

// Each test starts with the model's tables already laid out. Its managers share one explorer but
// not their loaded objects, so a second manager reads from the database what the first one wrote.
class YelSyncEntidadesTest : public PostgresTest {
protected:
    // The product's modules are registered before the model is provisioned and before the explorer
    // is built, because both of those refer to it only by the name YelSync.
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
        ProvisionModel(Pool, QStringLiteral("YelSync"));
        Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("YelSync")});
    }

    // The pool is released first, so that its connections are no longer held when the base fixture
    // tears down.
    void TearDown() override
    {
        Pool.reset();
        PostgresTest::TearDown();
    }

    std::unique_ptr<TObjectManager> NewManager() { return std::make_unique<TObjectManager>(Connection(), Explorer); }
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }

    // The company is saved through the caller's manager and returned as that manager's object,
    // ready to be assigned to other entities saved with it. Only the two members set here are
    // given a value.
    std::shared_ptr<TYelSyncEmpresa> SavedEmpresa(TObjectManager &manager)
    {
        auto empresa = std::make_shared<TYelSyncEmpresa>();
        empresa->Cnpj = QStringLiteral("12345678000190");
        empresa->RazaoSocial = QStringLiteral("Prefeitura de Exemplo");
        manager.Save(empresa);
        return empresa;
    }

    TDBConnectionPoolPtr Pool;
    std::shared_ptr<TMappingExplorer> Explorer;
};

TEST_F(YelSyncEntidadesTest, ProvisioningLaysOutTheThirteenTablesWithTheirSpellingsAndSequences)
{
    // The comparison is exact and sorted, so an extra table fails as surely as a missing one. The
    // company's table begins with tc_ where the others begin with tb_.
    EXPECT_EQ(Rows(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'yelsync' ORDER BY 1")),
              (QStringList{"tb_cargo", "tb_convenio_banco", "tb_filial", "tb_funcionario", "tb_funcionario_dependente",
                           "tb_funcionario_financeiro", "tb_funcionario_parcelamento", "tb_local_trabalho", "tb_log", "tb_lotacao",
                           "tb_sindicato", "tb_verba", "tc_empresa"}));
    // Relations of kind 'S' are sequences in PostgreSQL's catalogue. There has to be one for each
    // table, named after the table and its id column, as in tb_cargo_id_seq.
    EXPECT_EQ(Rows(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                  "WHERE n.nspname = 'yelsync' AND c.relkind = 'S' ORDER BY 1")),
              (QStringList{"tb_cargo_id_seq", "tb_convenio_banco_id_seq", "tb_filial_id_seq", "tb_funcionario_dependente_id_seq",
                           "tb_funcionario_financeiro_id_seq", "tb_funcionario_id_seq", "tb_funcionario_parcelamento_id_seq",
                           "tb_local_trabalho_id_seq", "tb_log_id_seq", "tb_lotacao_id_seq", "tb_sindicato_id_seq", "tb_verba_id_seq",
                           "tc_empresa_id_seq"}));

    // The second placeholder takes an extra condition, or an empty string when every column is
    // wanted. Ordering by position keeps the columns in the order in which the table was created.
    const QString columns = QStringLiteral("SELECT column_name FROM information_schema.columns "
                                           "WHERE table_schema = 'yelsync' AND table_name = '%1' %2 ORDER BY ordinal_position");
    const QStringList funcionario = Rows(columns.arg(QStringLiteral("tb_funcionario"), QString()));
    EXPECT_EQ(funcionario.size(), 79);
    // The misspelled column names are part of the stored layout, although the entity's members are
    // spelled SindicatoCodigo and TituloEleitorZona. Correcting the mapping would no longer match
    // tables that exist already.
    EXPECT_TRUE(funcionario.contains(QStringLiteral("sidicato_codigo")));
    EXPECT_TRUE(funcionario.contains(QStringLiteral("titulo_elitor_zona")));
    EXPECT_FALSE(funcionario.contains(QStringLiteral("sindicato_codigo")));
    // Only these six columns are required out of the 79; the rest may be null, which is what lets
    // an employee be stored with dates left out.
    EXPECT_EQ(Rows(columns.arg(QStringLiteral("tb_funcionario"), QStringLiteral("AND is_nullable = 'NO'"))),
              (QStringList{"id", "matricula", "matricula_dv", "nome", "ativo", "empresa_id"}));
    // Every column of the other tables is required, the company's included.
    for (const QString &table : {QStringLiteral("tc_empresa"), QStringLiteral("tb_sindicato"), QStringLiteral("tb_log"),
                                 QStringLiteral("tb_funcionario_dependente")})
        EXPECT_EQ(Rows(columns.arg(table, QStringLiteral("AND is_nullable = 'YES'"))), QStringList()) << table.toStdString();

    // Length and precision are null for types that do not have them, and joining a null with ||
    // would make the whole text null, hence COALESCE. A date reads "date", a text of twelve
    // "character varying(12)", and an integer "integer(32,0)".
    const QString type = QStringLiteral("SELECT data_type || COALESCE('(' || character_maximum_length || ')', '') "
                                        "|| COALESCE('(' || numeric_precision || ',' || numeric_scale || ')', '') "
                                        "FROM information_schema.columns WHERE table_schema = 'yelsync' "
                                        "AND table_name = '%1' AND column_name = '%2'");
    // The samples cover each kind of column once or more. The two account check digits differ on
    // purpose in length: 12 in the employee's table and 1 in the bank agreement's.
    const struct {
        const char *Table, *Column, *Type;
    } types[] = {
        {"tb_funcionario", "banco_conta_dv", "character varying(12)"},
        {"tb_convenio_banco", "conta_dv", "character varying(1)"},
        {"tb_funcionario_dependente", "dep_ir", "character varying(255)"},
        {"tb_log", "dados", "character varying(65535)"},
        {"tb_log", "outras_informacoes", "character varying(65535)"},
        {"tb_log", "data_hora", "timestamp without time zone"},
        {"tb_funcionario", "salario_base", "numeric(15,2)"},
        {"tb_sindicato", "aliquota_valor", "numeric(5,2)"},
        {"tb_funcionario", "nascimento_data", "date"},
        {"tb_funcionario_financeiro", "periodo_fim", "boolean"},
        {"tb_cargo", "horas_semanais", "integer(32,0)"},
    };
    for (const auto &t : types)
        EXPECT_EQ(Rows(type.arg(QLatin1String(t.Table), QLatin1String(t.Column))), QStringList{QLatin1String(t.Type)})
            << t.Table << '.' << t.Column;
}

TEST_F(YelSyncEntidadesTest, AnEmployeeKeepsItsListsAndItsEmptyDatesAsNull)
{
    auto fresh = std::make_shared<TYelSyncFuncionario>();
    // A new employee must offer usable, empty lists, because the test adds to them before anything
    // has been saved.
    EXPECT_TRUE(fresh->Dependentes.empty() && fresh->Parcelamentos.empty() && fresh->Financeiros.empty());

    auto manager = NewManager();
    const auto empresa = SavedEmpresa(*manager);
    // An association written is read back as the same object, without a load.
    fresh->Empresa = empresa;
    EXPECT_EQ(fresh->Empresa.Get(), empresa.get());

    // The pay item is saved by itself, since the employee's financial entry only refers to it and
    // does not own it.
    auto verba = std::make_shared<TYelSyncVerba>();
    verba->Codigo = QStringLiteral("001");
    verba->Descricao = QStringLiteral("Salário");
    verba->Incide = QStringLiteral("S");
    verba->TipoVd = QStringLiteral("V");
    verba->Ativo = true;
    verba->Empresa = empresa;
    manager->Save(verba);

    fresh->Matricula = QStringLiteral("123456");
    fresh->MatriculaDv = QStringLiteral("7");
    fresh->Nome = QStringLiteral("Maria da Silva");
    fresh->AdmissaoData = QDate(2020, 2, 3);
    fresh->SindicatoCodigo = QStringLiteral("0001");
    fresh->TituloEleitorZona = QStringLiteral("0123");
    // Twelve characters fill this column exactly, so a shorter column would fail the save or the
    // comparison below.
    fresh->BancoContaDv = QStringLiteral("123456789012");
    fresh->SalarioBase = 3456.78;
    fresh->Ativo = true;
    // left(2) turns the names into the codes "An" and "Br". The dependants are only added to the
    // list and are not saved one by one.
    for (const char *nome : {"Ana", "Bruno"}) {
        auto dependente = std::make_shared<TYelSyncFuncionarioDependente>();
        dependente->Codigo = QString::fromLatin1(nome).left(2);
        dependente->Nome = QString::fromLatin1(nome);
        dependente->NascimentoData = QDate(2015, 5, 6);
        dependente->ParentescoCodigo = QStringLiteral("03");
        dependente->Sexo = QStringLiteral("F");
        dependente->Documento = QStringLiteral("RG 1");
        dependente->Cpf = QStringLiteral("12345678909");
        dependente->DepIr = QStringLiteral("S");
        dependente->Ativo = true;
        dependente->Empresa = empresa;
        fresh->Dependentes.Add(dependente);
    }
    // Ativo is not set on this entry, and the check on the table further down expects the default,
    // false.
    auto financeiro = std::make_shared<TYelSyncFuncionarioFinanceiro>();
    financeiro->Competencia = QStringLiteral("202603");
    financeiro->Periodo = 1;
    financeiro->Valor = 1234.56;
    financeiro->Incidencia = QStringLiteral("N");
    financeiro->Empresa = empresa;
    financeiro->Verba = verba;
    fresh->Financeiros.Add(financeiro);
    // Saving the employee has to store the dependants and the financial entry in its lists as
    // well.
    manager->Save(fresh);
    manager->Flush();
    // The Id is given by the database, so it is above zero only after the insert, and it is
    // written back to the object.
    EXPECT_GT(fresh->Id, 0);

    // Counting by funcionario_id checks the link as well as the rows: the lists fill in the
    // owner's key, which the test never sets.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM yelsync.tb_funcionario_dependente WHERE funcionario_id = %1").arg(fresh->Id)),
              QStringList{QStringLiteral("2")});
    // The birth date was never set and has to be a null in the table. COALESCE turns it into the
    // word "null", because otherwise the joined text would be null as a whole.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COALESCE(nascimento_data::text, 'null') || ' ' || admissao_data || ' ' || sidicato_codigo "
                                  "|| ' ' || titulo_elitor_zona || ' ' || banco_conta_dv || ' ' || salario_base "
                                  "FROM yelsync.tb_funcionario")),
              QStringList{QStringLiteral("null 2020-02-03 0001 0123 123456789012 3456.78")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT funcionario_id || ' ' || verba_id || ' ' || ativo FROM yelsync.tb_funcionario_financeiro")),
              QStringList{QStringLiteral("%1 %2 false").arg(fresh->Id).arg(verba->Id)});

    // A dependant taken out of a loaded list is deleted when the employee is flushed.
    auto other = NewManager();
    // Read through another manager, so the lists come from the tables and not from the objects
    // built above.
    const auto loaded = other->Find<TYelSyncFuncionario>(fresh->Id);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->Dependentes.size(), 2u);
    EXPECT_FALSE(loaded->NascimentoData.has_value());
    EXPECT_EQ(loaded->AdmissaoData, QDate(2020, 2, 3));
    // The name is noted before the removal, since the object may not outlive it. The test does not
    // assume which of the two dependants comes first in the loaded list.
    const QString removed = loaded->Dependentes[0]->Nome;
    loaded->Dependentes.Remove(loaded->Dependentes[0]);
    // Nothing is saved explicitly here; the flush has to notice that the list has lost an element
    // and delete its row.
    other->Flush();
    // Whichever dependant was taken out, the other one must be the only row left: removing Ana
    // leaves Bruno, and the reverse.
    EXPECT_EQ(Rows(QStringLiteral("SELECT nome FROM yelsync.tb_funcionario_dependente")),
              QStringList{removed == QLatin1String("Ana") ? QStringLiteral("Bruno") : QStringLiteral("Ana")});
    // Removing the employee takes its lists with it, never its company or pay item.
    other->Remove(*loaded);
    other->Flush();
    // The five counts come back as one text, in the order employees, dependants, financial
    // entries, pay items, companies. "0 0 0 1 1" means the owned rows are gone and the two
    // referenced ones remain.
    EXPECT_EQ(Rows(QStringLiteral("SELECT (SELECT count(*) FROM yelsync.tb_funcionario) || ' ' || "
                                  "(SELECT count(*) FROM yelsync.tb_funcionario_dependente) || ' ' || "
                                  "(SELECT count(*) FROM yelsync.tb_funcionario_financeiro) || ' ' || "
                                  "(SELECT count(*) FROM yelsync.tb_verba) || ' ' || (SELECT count(*) FROM yelsync.tc_empresa)")),
              QStringList{QStringLiteral("0 0 0 1 1")});
}

TEST(YelSyncTransferRecords, TheEmployeeRecordSharesTheEntitysPropertiesFromNomeToLocalCodigo)
{
    RegisterProductModules();
    // The names are taken from the entity's own description, so a property added to the entity
    // between the two limits but not to the record makes this test fail.
    const TEntityDescriptor *descriptor = TEntityCatalog::Find(typeid(TYelSyncFuncionario));
    ASSERT_TRUE(descriptor);
    QStringList members;
    for (const TColumnInfo &column : descriptor->Columns)
        members << column.Member;
    const qsizetype first = members.indexOf(QStringLiteral("Nome"));
    const qsizetype last = members.indexOf(QStringLiteral("LocalCodigo"));
    // Both ends are included, hence the + 1, and the order has to agree as well as the names.
    EXPECT_EQ(TYelSyncFuncionarioDTO::Propriedades(), members.mid(first, last - first + 1));
    // The fixed number guards the comparison above: two lists that shrank together would still be
    // equal. It is five fewer than the 79 columns of the employee's table.
    EXPECT_EQ(TYelSyncFuncionarioDTO::Propriedades().size(), 74);
}

TEST(YelSyncTransferRecords, AnEmployeeReadsItsValuesAsTheEntityHoldsThem)
{
    RegisterProductModules();
    // "Id" and "Desconhecido" are not properties of the record and must be passed over without an
    // error, even though one of them holds a list.
    const TYelSyncFuncionarioDTO dto = TYelSyncFuncionarioDTO::FromJson(yelSyncJson(
        R"({"Id": 9, "Matricula": " 123456 | 7 ", "Nome": "José", "NascimentoData": "1980-01-31", "HorasSemanais": 40,
            "SalarioBase": 1234.5, "SindicatoCodigo": "0002", "Desconhecido": [1]})"));
    // The registration is kept exactly as sent, with its blanks and its bar; reading the record
    // neither trims nor splits it.
    EXPECT_EQ(dto.Matricula, QStringLiteral(" 123456 | 7 "));
    EXPECT_EQ(dto.Valor(QStringLiteral("Nome")), QVariant(QStringLiteral("José")));
    EXPECT_EQ(dto.Valor(QStringLiteral("NascimentoData")).toDate(), QDate(1980, 1, 31));
    EXPECT_EQ(dto.Valor(QStringLiteral("HorasSemanais")).toInt(), 40);
    EXPECT_DOUBLE_EQ(dto.Valor(QStringLiteral("SalarioBase")).toDouble(), 1234.5);
    EXPECT_EQ(dto.Valor(QStringLiteral("SindicatoCodigo")).toString(), QStringLiteral("0002"));
    // What the record leaves out is what a new employee holds: an empty text, no date.
    EXPECT_EQ(dto.Valor(QStringLiteral("Cpf")).toString(), QString());
    EXPECT_TRUE(dto.Valor(QStringLiteral("AdmissaoData")).isNull());
    // The record holds a value for each of its 74 properties even though this text names only five
    // of them, so code that walks the values does not need to test for absent ones.
    EXPECT_EQ(dto.Valores.size(), 74);
    // This member comes before Nome in the entity and so lies outside the shared range. Asking for
    // a property the record does not have throws; it does not return an empty value.
    EXPECT_THROW(dto.Valor(QStringLiteral("MatriculaDv")), Exception);
    // Without Verbas, no financial items.
    EXPECT_TRUE(dto.Verbas.empty());

    // The reference is written as the whole number 30 and read into a floating-point member, so a
    // number without decimals is accepted there.
    const TYelSyncFuncionarioDTO withItems = TYelSyncFuncionarioDTO::FromJson(yelSyncJson(
        R"({"Matricula": "1|2", "Verbas": [{"VerbaCodigo": "001", "Referencia": 30, "Valor": 2500.75, "Incidencia": "N"}]})"));
    ASSERT_EQ(withItems.Verbas.size(), 1u);
    EXPECT_EQ(withItems.Verbas[0].VerbaCodigo, QStringLiteral("001"));
    EXPECT_DOUBLE_EQ(withItems.Verbas[0].Referencia, 30);
    EXPECT_DOUBLE_EQ(withItems.Verbas[0].Valor, 2500.75);
}

TEST(YelSyncTransferRecords, AMemberOfTheWrongKindIsRefusedNamingIt)
{
    RegisterProductModules();
    // Each case pairs a text with the exact refusal: the status, the record and member at fault,
    // and the kind expected. In the nested case the item's own record is named, not the employee
    // that contains it.
    const struct {
        const char *Json;
        const char *Refusal;
    } cases[] = {
        {R"({"Verbas": [{"VerbaCodigo": "001", "Valor": "abc"}]})",
         "400 Valor inválido para TYelSyncFuncionarioFinanceiroDTO.Valor: esperado um número."},
        {R"({"Verbas": {"VerbaCodigo": "001"}})", "400 Valor inválido para TYelSyncFuncionarioDTO.Verbas: esperado uma lista de objetos."},
        {R"({"Nome": 12})", "400 Valor inválido para TYelSyncFuncionarioDTO.Nome: esperado um texto."},
        {R"({"AdmissaoData": "31/01/2020"})", "400 Valor inválido para TYelSyncFuncionarioDTO.AdmissaoData: esperado uma data (aaaa-mm-dd)."},
        {R"({"Matricula": 123456})", "400 Valor inválido para TYelSyncFuncionarioDTO.Matricula: esperado um texto."},
    };
    // The JSON is printed with a failure because all the cases share this one line. Digits without
    // quotes are refused for a text, and a date with the day first is refused too: neither is
    // converted.
    for (const auto &c : cases)
        EXPECT_EQ(yelSyncRefusal([&] { TYelSyncFuncionarioDTO::FromJson(yelSyncJson(c.Json)); }), QString::fromUtf8(c.Refusal)) << c.Json;

    // A fraction is refused where a whole number is expected; it is not cut down to 1.
    EXPECT_EQ(yelSyncRefusal([] { TYelSyncFuncionarioParcelamentoDTO::FromJson(yelSyncJson(R"({"ParcelaQtd": 1.5})")); }),
              QStringLiteral("400 Valor inválido para TYelSyncFuncionarioParcelamentoDTO.ParcelaQtd: esperado um número inteiro de 32 bits."));
    EXPECT_EQ(yelSyncRefusal([] { TYelSyncLogDTO::FromJson(yelSyncJson(R"({"DataHora": true})")); }),
              QStringLiteral("400 Valor inválido para TYelSyncLogDTO.DataHora: esperado uma data e hora (aaaa-mm-ddThh:mm:ss)."));
}

TEST(YelSyncTransferRecords, DependantsInstalmentsAndLogEntriesReadEveryMember)
{
    const auto dependente = TYelSyncFuncionarioDependenteDTO::FromJson(yelSyncJson(
        R"({"Id": 3, "Matricula": "123456|7", "Codigo": "01", "Nome": "Ana", "NascimentoData": "2015-05-06", "ParentescoCodigo": "03",
            "Sexo": "F", "Cpf": "12345678909", "Documento": "RG", "DepIr": "S"})"));
    // All the members are compared as one list of texts, so a value read into the wrong member
    // shows up as a difference in its place.
    EXPECT_EQ(QStringList({dependente.Matricula, dependente.Codigo, dependente.Nome, dependente.NascimentoData.toString(Qt::ISODate),
                           dependente.ParentescoCodigo, dependente.Sexo, dependente.Cpf, dependente.Documento, dependente.DepIr}),
              QStringList({"123456|7", "01", "Ana", "2015-05-06", "03", "F", "12345678909", "RG", "S"}));

    const auto parcelamento = TYelSyncFuncionarioParcelamentoDTO::FromJson(yelSyncJson(
        R"({"Matricula": "123456|7", "Codigo": "0001", "DataInicio": "2026-01-01T00:00:00", "VerbaCodigo": "050", "Situacao": "A",
            "ParcelaQtd": 10, "ParcelaValor": 150.25})"));
    // The text carries a time, and the member is a date: the reading must accept the longer form
    // and keep only the day.
    EXPECT_EQ(parcelamento.DataInicio, QDate(2026, 1, 1));
    EXPECT_EQ(parcelamento.VerbaCodigo, QStringLiteral("050"));
    EXPECT_EQ(parcelamento.ParcelaQtd, 10);
    EXPECT_DOUBLE_EQ(parcelamento.ParcelaValor, 150.25);

    const auto log = TYelSyncLogDTO::FromJson(yelSyncJson(
        R"({"Id": "L-77", "DataHora": "2026-03-02T10:11:12", "Usuario": "rh", "Tabela": "FUNC|Funcionários", "Operacao": 2,
            "OperacaoTipo": "ALTERACAO", "Codigo": "123456", "Dados": "{}", "OutrasInformacoes": ""})"));
    // The log's Id is a text in this record, unlike the numeric Id of the entities, so a value
    // such as "L-77" has to pass unchanged.
    EXPECT_EQ(log.Id, QStringLiteral("L-77"));
    EXPECT_EQ(log.DataHora, QDateTime(QDate(2026, 3, 2), QTime(10, 11, 12)));
    EXPECT_EQ(log.Tabela, QStringLiteral("FUNC|Funcionários"));
    EXPECT_EQ(log.Operacao, 2);

    // The bytes are compared whole, which fixes the order of the two members, the absence of
    // blanks and the flag's text. An inclusion is sent as "SYNC:I" and a change as "SYNC:A".
    EXPECT_EQ(TYelSyncResponse(QStringLiteral("123456|7"), TSyncFlag::sfIncluido).ToJson().Bytes(),
              QByteArray(R"({"Codigo":"123456|7","Flag":"SYNC:I"})"));
    EXPECT_EQ(TYelSyncResponse(QStringLiteral("9"), TSyncFlag::sfAlterado).Flag, QStringLiteral("SYNC:A"));
    EXPECT_EQ(TYelSyncResponse().Codigo, QString());
}

// Stands in for the synchronisation, to show what the contract's operations hand it and answer.
class TYelSyncContractProbe : public TAbstractRestDataService<TYelSyncEmpresa>, public IYelSyncService {
public:
    // One entry for each successful call, in order: the operation's short name followed by the
    // parameters it received. The tests compare the whole list.
    QStringList Calls;
    // When set, every operation throws before it records anything.
    bool Fail = false;

    TYelSyncResponses EnviarLogs(const QString &Cnpj, const std::vector<TYelSyncLogDTO> &Logs) override
    {
        return Record(QStringLiteral("Logs ") + Cnpj, Logs.size());
    }
    // The first branch's name is recorded as well, which shows that the JSON was read into real
    // entities and not merely counted. An empty list adds nothing after the company's number.
    TYelSyncResponses EnviarFiliais(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncFilial>> &Filiais) override
    {
        return Record(QStringLiteral("Filiais ") + Cnpj + (Filiais.empty() ? QString() : QLatin1Char(' ') + Filiais[0]->RazaoSocial),
                      Filiais.size());
    }
    TYelSyncResponses EnviarLotacoes(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncLotacao>> &L) override
    {
        return Record(QStringLiteral("Lotacoes ") + Cnpj, L.size());
    }
    TYelSyncResponses EnviarCargos(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncCargo>> &L) override
    {
        return Record(QStringLiteral("Cargos ") + Cnpj, L.size());
    }
    TYelSyncResponses EnviarVerbas(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncVerba>> &L) override
    {
        return Record(QStringLiteral("Verbas ") + Cnpj, L.size());
    }
    TYelSyncResponses EnviarLocais(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncLocalTrabalho>> &L) override
    {
        return Record(QStringLiteral("Locais ") + Cnpj, L.size());
    }
    TYelSyncResponses EnviarConvenios(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncConvenioBanco>> &L) override
    {
        return Record(QStringLiteral("Convenios ") + Cnpj, L.size());
    }
    TYelSyncResponses EnviarSindicatos(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncSindicato>> &L) override
    {
        return Record(QStringLiteral("Sindicatos ") + Cnpj, L.size());
    }
    // The four plain parameters are written in the order of the signature. A true PeriodoFim is
    // formatted as 1, so the call below reads "Funcionarios 1 202603 2 1".
    TYelSyncResponses EnviarFuncionarios(const QString &Cnpj, const QString &Competencia, int32_t Periodo, bool PeriodoFim,
                                         const std::vector<TYelSyncFuncionarioDTO> &Funcionarios) override
    {
        return Record(QStringLiteral("Funcionarios %1 %2 %3 %4").arg(Cnpj, Competencia).arg(Periodo).arg(PeriodoFim), Funcionarios.size());
    }
    TYelSyncResponses EnviarDependentes(const QString &Cnpj, const std::vector<TYelSyncFuncionarioDependenteDTO> &L) override
    {
        return Record(QStringLiteral("Dependentes ") + Cnpj, L.size());
    }
    TYelSyncResponses EnviarParcelamentos(const QString &Cnpj, const std::vector<TYelSyncFuncionarioParcelamentoDTO> &L) override
    {
        return Record(QStringLiteral("Parcelamentos ") + Cnpj, L.size());
    }

private:
    // Answers one response per element received, coded "1", "2" and so on, so that their order and
    // number can be checked; an empty list gives an empty answer. The failure test comes first, so
    // a refused call leaves no trace in Calls.
    TYelSyncResponses Record(const QString &call, std::size_t count)
    {
        if (Fail)
            throw EYelSyncException(QStringLiteral("Empresa não encontrada."));
        Calls << call;
        TYelSyncResponses responses;
        for (std::size_t i = 0; i < count; ++i)
            responses.emplace_back(QString::number(i + 1), TSyncFlag::sfIncluido);
        return responses;
    }
};

TEST(YelSyncContracts, TheSynchronisationContractHasElevenPostOperationsServedByTheService)
{
    RegisterProductModules();
    const TRestDataContract *contract = nullptr;
    QStringList entityContracts;
    // The loop separates the synchronisation's own contract from the per-entity ones, whose names
    // are gathered for the checks below.
    for (const TRestDataContract *known : TTarvikXDataReflection::ContractsOfModel(QStringLiteral("YelSync"))) {
        if (known->Name == QLatin1String("IYelSyncService"))
            contract = known;
        else
            entityContracts << known->Name;
        // Zero means that no permission flag is set, and it has to hold for each contract of the
        // model, the synchronisation's included.
        EXPECT_EQ(TTarvikXDataReflection::GetEntitySetPermissions(*known).toInt(), 0) << known->Name.toStdString();
    }
    ASSERT_TRUE(contract);
    EXPECT_EQ(contract->RouteName(), QStringLiteral("YelSyncService"));
    EXPECT_EQ(contract->ImplementationName, QStringLiteral("TYelSyncService"));
    // The factory is asserted before it is called. The cast then proves that what it makes
    // implements the interface, which its registered name alone would not show.
    ASSERT_TRUE(contract->Create);
    EXPECT_TRUE(std::dynamic_pointer_cast<IYelSyncService>(contract->Create()));
    QStringList operations;
    for (const TContractOperation &operation : contract->Operations)
        operations << operation.Method + QLatin1Char(' ') + operation.Name;
    // The operations are compared in their declared order and together with their HTTP method, so
    // a new one has to be added here in its place.
    EXPECT_EQ(operations, (QStringList{"POST EnviarLogs", "POST EnviarFiliais", "POST EnviarLotacoes", "POST EnviarCargos",
                                       "POST EnviarVerbas", "POST EnviarLocais", "POST EnviarConvenios", "POST EnviarSindicatos",
                                       "POST EnviarFuncionarios", "POST EnviarDependentes", "POST EnviarParcelamentos"}));
    // Twelve per-entity contracts in the model; the employee's is not among them.
    EXPECT_EQ(entityContracts.size(), 12);
    EXPECT_FALSE(entityContracts.contains(QStringLiteral("IYelSyncFuncionarioService")));
    // The employee's contract exists and can be found through its entity type; it just does not
    // belong to the YelSync model, which is why the loop above did not meet it.
    const TRestDataContract *funcionario = TTarvikXDataReflection::GetRestDataServiceInterfaceType(typeid(TYelSyncFuncionario));
    ASSERT_TRUE(funcionario);
    EXPECT_EQ(funcionario->Name, QStringLiteral("IYelSyncFuncionarioService"));
    EXPECT_FALSE(funcionario->InModel(QStringLiteral("YelSync")));
    EXPECT_EQ(funcionario->ImplementationName, QStringLiteral("TYelSyncFuncionarioService"));

    // Every generic operation of the per-entity services is refused before any data access.
    TYelSyncCargoService cargos;
    // The calls are wrapped in functions so that each one is tried separately and a refusal does
    // not keep the next from running. All six must give the same 403.
    for (const auto &refused : std::vector<std::function<void()>>{
             [&] { cargos.List(); }, [&] { cargos.Get(1); }, [&] { cargos.Post(std::make_shared<TYelSyncCargo>()); },
             [&] { cargos.Put(std::make_shared<TYelSyncCargo>()); }, [&] { cargos.Patch(std::make_shared<TYelSyncCargo>()); },
             [&] { cargos.Delete(1); }})
        EXPECT_EQ(yelSyncRefusal(refused), QStringLiteral("403 Permissão negada."));
    EXPECT_EQ(yelSyncRefusal([] { TYelSyncFuncionarioService().Get(1); }), QStringLiteral("403 Permissão negada."));
}

TEST(YelSyncContracts, OperationsReadTheirParametersAndAnswerTheResponsesInOrder)
{
    RegisterProductModules();
    const TRestDataContract contract = YelSyncServiceContract();
    auto probe = std::make_shared<TYelSyncContractProbe>();
    // Looks the operation up by name and hands it the probe with the parsed body, much as a
    // request would. An unknown name is reported as a failure and answered with an empty text, so
    // the test goes on.
    auto call = [&](const QString &name, const char *body) {
        for (const TContractOperation &operation : contract.Operations)
            if (operation.Name == name)
                return operation.Call(*probe, yelSyncJson(body));
        ADD_FAILURE() << name.toStdString();
        return TJsonText();
    };
    // Two branches go in and two responses come out, coded 1 and 2 in the order sent. The second
    // branch has no company name, which the reading accepts.
    EXPECT_EQ(call(QStringLiteral("EnviarFiliais"),
                   R"({"Cnpj": "12345678000190", "Filiais": [{"Codigo": "01", "RazaoSocial": "Filial Centro"}, {"Codigo": "02"}]})")
                  .Bytes(),
              QByteArray(R"([{"Codigo":"1","Flag":"SYNC:I"},{"Codigo":"2","Flag":"SYNC:I"}])"));
    call(QStringLiteral("EnviarFuncionarios"),
         R"({"Cnpj": "1", "Competencia": "202603", "Periodo": 2, "PeriodoFim": true, "Funcionarios": [{"Matricula": "1|2"}]})");
    // The list is left out altogether: the operation must still be called, with an empty list, and
    // not be refused.
    call(QStringLiteral("EnviarLogs"), R"({"Cnpj": "1"})");
    EXPECT_EQ(probe->Calls, (QStringList{"Filiais 12345678000190 Filial Centro", "Funcionarios 1 202603 2 1", "Logs 1"}));

    // A parameter at fault is named after its operation, and a text such as "S" is not taken for a
    // boolean.
    EXPECT_EQ(yelSyncRefusal([&] { call(QStringLiteral("EnviarFuncionarios"), R"({"Cnpj": "1", "PeriodoFim": "S"})"); }),
              QStringLiteral("400 Valor inválido para EnviarFuncionarios.PeriodoFim: esperado true ou false."));
    // When the fault lies inside an element of the list, the message names the entity's class and
    // member instead of the operation.
    EXPECT_EQ(yelSyncRefusal([&] { call(QStringLiteral("EnviarCargos"), R"({"Cnpj": "1", "Cargos": [{"Valor": "abc"}]})"); }),
              QStringLiteral("400 Valor inválido para TYelSyncCargo.Valor: esperado um número."));

    // The synchronisation's own failure keeps its message under the code YelSyncException.
    probe->Fail = true;
    // The exception is caught by hand because yelSyncRefusal() gives only the status and the
    // message, and the code has to be checked too. The empty list does not prevent the call, since
    // the probe throws before it looks at the count.
    try {
        call(QStringLiteral("EnviarVerbas"), R"({"Cnpj": "1", "Verbas": []})");
        ADD_FAILURE();
    } catch (const EXDataHttpError &e) {
        EXPECT_EQ(e.StatusCode(), 500);
        EXPECT_EQ(e.Code(), QStringLiteral("YelSyncException"));
        EXPECT_EQ(e.Message(), QStringLiteral("Empresa não encontrada."));
    }
    // The class name keeps its leading E, while the code sent to the client above goes without it.
    EXPECT_EQ(EYelSyncException(QStringLiteral("x")).ClassName(), QStringLiteral("EYelSyncException"));
}

} // namespace
