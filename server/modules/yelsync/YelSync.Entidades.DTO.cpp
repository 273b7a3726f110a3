/*
 * Turns JSON objects sent by a client into plain transfer records, and writes the per-record
 * answer back as JSON. Each FromJson starts from a default record and lets a TYelSyncJsonReader
 * overwrite a member only when the JSON holds a non-null value of the right kind. The employee's
 * shared properties instead go by name through the column mapping of TYelSyncFuncionario, so that
 * class must be in TEntityCatalog before the first employee is parsed. Bad input leaves as
 * EXDataHttpError 400, while a missing registration or column raises a plain Exception.
 */
#include "YelSync.Entidades.DTO.h"

#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Http.h"

#include <QJsonArray>

#include <cmath>

using namespace Tarvik;

namespace YelSync {

namespace {

// Never returns, so callers use the value right after their check. An Operacao of 1.5 in a log
// entry gives "Valor inválido para TYelSyncLogDTO.Operacao: esperado um número inteiro de 32
// bits."
[[noreturn]] void refuseMember(const QString &record, const QString &member, const QString &what)
{
    throw EXDataHttpError(400, QStringLiteral("Valor inválido para %1.%2: esperado %3.").arg(record, member, what));
}

// A missing key comes back from QJsonObject::value() as Undefined, an explicit null as Null. An
// empty string, 0 or false is neither of these and does overwrite the member.
bool absentMember(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// A null descriptor means the class was not registered at start-up; the client cannot cause that,
// hence no 400 here.
const TEntityDescriptor &funcionarioDescriptor()
{
    const TEntityDescriptor *descriptor = TEntityCatalog::Find(typeid(TYelSyncFuncionario));
    if (!descriptor)
        throw Exception(QStringLiteral("A classe TYelSyncFuncionario não está registrada."));
    return *descriptor;
}

} // namespace

void TYelSyncJsonReader::Text(const char *AName, QString &AMember) const
{
    const QJsonValue value = FJson.value(QLatin1String(AName));
    if (absentMember(value))
        return;
    // Numbers are not converted to text: a code sent as 12 instead of "12" is refused.
    if (!value.isString())
        refuseMember(FRecord, QLatin1String(AName), QStringLiteral("um texto"));
    AMember = value.toString();
}

void TYelSyncJsonReader::Integer(const char *AName, int32_t &AMember) const
{
    const QJsonValue value = FJson.value(QLatin1String(AName));
    if (absentMember(value))
        return;
    const double number = value.toDouble();
    // JSON has no separate integer kind, so 40.0 passes and 40.5 is refused by the trunc
    // comparison. The bounds are those of int32_t and must be tested before the cast, because
    // converting an out-of-range double such as 3000000000 is undefined behaviour.
    if (!value.isDouble() || number != std::trunc(number) || number < -2147483648.0 || number > 2147483647.0)
        refuseMember(FRecord, QLatin1String(AName), QStringLiteral("um número inteiro de 32 bits"));
    AMember = int32_t(number);
}

void TYelSyncJsonReader::Number(const char *AName, double &AMember) const
{
    const QJsonValue value = FJson.value(QLatin1String(AName));
    if (absentMember(value))
        return;
    // Whole numbers count as double in Qt's JSON, so 10 and 10.5 both pass; the text "10.5" does
    // not.
    if (!value.isDouble())
        refuseMember(FRecord, QLatin1String(AName), QStringLiteral("um número"));
    AMember = value.toDouble();
}

void TYelSyncJsonReader::Boolean(const char *AName, bool &AMember) const
{
    const QJsonValue value = FJson.value(QLatin1String(AName));
    if (absentMember(value))
        return;
    // Strictly the JSON literals: 0, 1 and "true" are refused.
    if (!value.isBool())
        refuseMember(FRecord, QLatin1String(AName), QStringLiteral("true ou false"));
    AMember = value.toBool();
}

void TYelSyncJsonReader::Date(const char *AName, QDate &AMember) const
{
    // A scratch value is needed because Moment works on QDateTime; the time of day is then
    // dropped, so 2024-03-05 10:00 is kept as 2024-03-05.
    QDateTime moment;
    if (Moment(AName, moment, QStringLiteral("uma data (aaaa-mm-dd)")))
        AMember = moment.date();
}

void TYelSyncJsonReader::DateTime(const char *AName, QDateTime &AMember) const
{
    // The result can be ignored: Moment leaves AMember untouched when the member is absent.
    Moment(AName, AMember, QStringLiteral("uma data e hora (aaaa-mm-ddThh:mm:ss)"));
}

// Shared by Date and DateTime, which differ only in the wording AWhat. Returns false for an absent
// member and true after storing one; it raises for the rest.
bool TYelSyncJsonReader::Moment(const char *AName, QDateTime &AMember, const QString &AWhat) const
{
    const QJsonValue value = FJson.value(QLatin1String(AName));
    if (absentMember(value))
        return false;
    // A value that is not text becomes an invalid QDateTime, so the single isValid() test covers
    // both the wrong kind and unreadable text. AMember is assigned only after that test.
    const QDateTime moment = value.isString() ? JsonDateTime(value.toString()) : QDateTime();
    if (!moment.isValid())
        refuseMember(FRecord, QLatin1String(AName), AWhat);
    AMember = moment;
    return true;
}

TJsonText TYelSyncResponse::ToJson() const
{
    return TJsonObjectWriter().Add(QStringLiteral("Codigo"), Codigo).Add(QStringLiteral("Flag"), Flag).Text();
}

TYelSyncFuncionarioFinanceiroDTO TYelSyncFuncionarioFinanceiroDTO::FromJson(const QJsonObject &AJson)
{
    // The reader keeps a reference to AJson, not a copy, so it must not outlive the object it was
    // built on.
    const TYelSyncJsonReader read(AJson, QStringLiteral("TYelSyncFuncionarioFinanceiroDTO"));
    TYelSyncFuncionarioFinanceiroDTO dto;
    // Id is still checked while parsing: a value that is not a 32-bit integer refuses the whole
    // record.
    read.Integer("Id", dto.Id);
    read.Text("VerbaCodigo", dto.VerbaCodigo);
    read.Number("Referencia", dto.Referencia);
    read.Number("Valor", dto.Valor);
    read.Text("Incidencia", dto.Incidencia);
    return dto;
}

// FromJson looks up each of these names in the mapping of TYelSyncFuncionario, so one without a
// column there makes every employee fail. Matricula is left out because FromJson reads it
// separately as a combined text.
const QStringList &TYelSyncFuncionarioDTO::Propriedades()
{
    // The wire format of the employee: each name is a member of TYelSyncFuncionario, whose
    // mapping gives its type.
    static const QStringList names{
        QStringLiteral("Nome"),
        QStringLiteral("NascimentoData"),
        QStringLiteral("Sexo"),
        QStringLiteral("EnderecoCep"),
        QStringLiteral("EnderecoLogradouro"),
        QStringLiteral("EnderecoNumero"),
        QStringLiteral("EnderecoComplemento"),
        QStringLiteral("EnderecoBairro"),
        QStringLiteral("EnderecoUf"),
        QStringLiteral("EnderecoCidade"),
        QStringLiteral("Fone1"),
        QStringLiteral("Fone2"),
        QStringLiteral("Email"),
        QStringLiteral("CodNacionalidade"),
        QStringLiteral("NaturalidadeUf"),
        QStringLiteral("NaturalidadeCidade"),
        QStringLiteral("CodRacaCor"),
        QStringLiteral("EscolaridadeCodigo"),
        QStringLiteral("EstadoCivilCodigo"),
        QStringLiteral("FiliacaoMaeCpf"),
        QStringLiteral("FiliacaoMaeNome"),
        QStringLiteral("FiliacaoPaiCpf"),
        QStringLiteral("FiliacaoPaiNome"),
        QStringLiteral("Cpf"),
        QStringLiteral("IdentidadeNumero"),
        QStringLiteral("IdentidadeOrgao"),
        QStringLiteral("IdentidadeUf"),
        QStringLiteral("IdentidadeDataExpedicao"),
        QStringLiteral("IdentidadeDataValidade"),
        QStringLiteral("PisNumero"),
        QStringLiteral("LotacaoCodigo"),
        QStringLiteral("CargoCodigo"),
        QStringLiteral("FuncaoCodigo"),
        QStringLiteral("Nivel"),
        QStringLiteral("Classe"),
        QStringLiteral("Cbo"),
        QStringLiteral("DoencaGrave"),
        QStringLiteral("AdmissaoData"),
        QStringLiteral("HorasSemanais"),
        QStringLiteral("HorasMensal"),
        QStringLiteral("SalarioTipo"),
        QStringLiteral("SalarioBase"),
        QStringLiteral("CategoriaCodigo"),
        QStringLiteral("VinculoCodigo"),
        QStringLiteral("SituacaoCodigo"),
        QStringLiteral("PrevidenciaCodigo"),
        QStringLiteral("SindicatoCodigo"),
        QStringLiteral("FgtsOptante"),
        QStringLiteral("FgtsData"),
        QStringLiteral("FgtsCodigo"),
        QStringLiteral("CtpsNumero"),
        QStringLiteral("CtpsSerie"),
        QStringLiteral("CtpsUf"),
        QStringLiteral("CtpsDataExpedicao"),
        QStringLiteral("HabilitacaoNumero"),
        QStringLiteral("HabilitacaoCategoria"),
        QStringLiteral("HabilitacaoDataEmissao"),
        QStringLiteral("HabilitacaoDataVencimento"),
        QStringLiteral("HabilitacaoUf"),
        QStringLiteral("TituloEleitorNumero"),
        QStringLiteral("TituloEleitorZona"),
        QStringLiteral("TituloEleitorSecao"),
        QStringLiteral("TituloEleitorData"),
        QStringLiteral("BancoConvenio"),
        QStringLiteral("BancoAgencia"),
        QStringLiteral("BancoAgenciaDv"),
        QStringLiteral("BancoOperacao"),
        QStringLiteral("BancoConta"),
        QStringLiteral("BancoContaDv"),
        QStringLiteral("PortariaNumero"),
        QStringLiteral("Observacao"),
        QStringLiteral("Arredondamento"),
        QStringLiteral("CalculoAutomatico"),
        QStringLiteral("LocalCodigo"),
    };
    return names;
}

// Raises for an unknown name, where QVariantMap::value() would quietly return an invalid QVariant
// and hide a misspelling.
QVariant TYelSyncFuncionarioDTO::Valor(const QString &APropriedade) const
{
    const auto found = Valores.constFind(APropriedade);
    if (found == Valores.constEnd())
        throw Exception(QStringLiteral("TYelSyncFuncionarioDTO não tem a propriedade %1.").arg(APropriedade));
    return *found;
}

TYelSyncFuncionarioDTO TYelSyncFuncionarioDTO::FromJson(const QJsonObject &AJson)
{
    static const QString record = QStringLiteral("TYelSyncFuncionarioDTO");
    const TYelSyncJsonReader read(AJson, record);
    TYelSyncFuncionarioDTO dto;
    read.Integer("Id", dto.Id);
    read.Text("Matricula", dto.Matricula);
    const TEntityDescriptor &descriptor = funcionarioDescriptor();
    // One default employee supplies the fallback of every property, so an omitted one holds what a
    // new entity holds.
    const TYelSyncFuncionario empty;
    for (const QString &name : Propriedades()) {
        const TColumnInfo *column = descriptor.FindColumn(name);
        if (!column)
            throw Exception(QStringLiteral("TYelSyncFuncionario não tem a coluna %1.").arg(name));
        QVariant value = column->Get(empty);
        const QJsonValue json = AJson.value(name);
        // Null is treated like an omitted member: both leave the default read above.
        if (!json.isUndefined() && !json.isNull()) {
            try {
                // The column decides the expected type. Its refusal names the entity class, hence
                // the rewriting below, where the dot in the search text ties the replacement to
                // "Class." prefixes.
                value = JsonToColumnValue(descriptor, *column, json);
            } catch (const EXDataHttpError &e) {
                // The same refusal, naming the record the client sent.
                throw EXDataHttpError(400, QString(e.Message()).replace(descriptor.ClassName + QLatin1Char('.'), record + QLatin1Char('.')));
            }
        }
        // Runs for omitted members too, which keeps Valores complete for Valor().
        dto.Valores.insert(name, value);
    }
    // A Verbas that is no list is reported under this record, a bad member inside an item under
    // TYelSyncFuncionarioFinanceiroDTO. Either one refuses the whole employee.
    dto.Verbas = ListFromJson<TYelSyncFuncionarioFinanceiroDTO>(AJson, record, QStringLiteral("Verbas"));
    return dto;
}

TYelSyncFuncionarioDependenteDTO TYelSyncFuncionarioDependenteDTO::FromJson(const QJsonObject &AJson)
{
    const TYelSyncJsonReader read(AJson, QStringLiteral("TYelSyncFuncionarioDependenteDTO"));
    TYelSyncFuncionarioDependenteDTO dto;
    read.Integer("Id", dto.Id);
    read.Text("Matricula", dto.Matricula);
    read.Text("Codigo", dto.Codigo);
    read.Text("Nome", dto.Nome);
    // Stays a null QDate when the client omits it.
    read.Date("NascimentoData", dto.NascimentoData);
    read.Text("ParentescoCodigo", dto.ParentescoCodigo);
    read.Text("Sexo", dto.Sexo);
    read.Text("Cpf", dto.Cpf);
    read.Text("Documento", dto.Documento);
    read.Text("DepIr", dto.DepIr);
    return dto;
}

TYelSyncFuncionarioParcelamentoDTO TYelSyncFuncionarioParcelamentoDTO::FromJson(const QJsonObject &AJson)
{
    const TYelSyncJsonReader read(AJson, QStringLiteral("TYelSyncFuncionarioParcelamentoDTO"));
    TYelSyncFuncionarioParcelamentoDTO dto;
    read.Integer("Id", dto.Id);
    read.Text("Matricula", dto.Matricula);
    read.Text("Codigo", dto.Codigo);
    read.Date("DataInicio", dto.DataInicio);
    read.Text("VerbaCodigo", dto.VerbaCodigo);
    read.Text("Situacao", dto.Situacao);
    read.Integer("ParcelaQtd", dto.ParcelaQtd);
    read.Number("ParcelaValor", dto.ParcelaValor);
    return dto;
}

TYelSyncLogDTO TYelSyncLogDTO::FromJson(const QJsonObject &AJson)
{
    const TYelSyncJsonReader read(AJson, QStringLiteral("TYelSyncLogDTO"));
    TYelSyncLogDTO dto;
    // Text here, unlike the integer Id of the other records, so a numeric Id is refused.
    read.Text("Id", dto.Id);
    read.DateTime("DataHora", dto.DataHora);
    read.Text("Usuario", dto.Usuario);
    read.Text("Tabela", dto.Tabela);
    read.Integer("Operacao", dto.Operacao);
    read.Text("OperacaoTipo", dto.OperacaoTipo);
    read.Text("Codigo", dto.Codigo);
    read.Text("Dados", dto.Dados);
    read.Text("OutrasInformacoes", dto.OutrasInformacoes);
    return dto;
}

// Collects every object before ListFromJson converts the first, so a stray text in last place
// refuses the list before any record is built.
QList<QJsonObject> ObjectsOf(const QJsonObject &AJson, const QString &ARecord, const QString &AMember)
{
    const QJsonValue value = AJson.value(AMember);
    QList<QJsonObject> objects;
    // An absent member and an empty array give the same empty result, so callers cannot tell them
    // apart.
    if (value.isUndefined() || value.isNull())
        return objects;
    // A single object is not taken as a list of one.
    if (!value.isArray())
        refuseMember(ARecord, AMember, QStringLiteral("uma lista de objetos"));
    for (const QJsonValue &item : value.toArray()) {
        // A null element is refused as well, although a null in place of the whole list is
        // accepted.
        if (!item.isObject())
            refuseMember(ARecord, AMember, QStringLiteral("uma lista de objetos"));
        objects << item.toObject();
    }
    return objects;
}

} // namespace YelSync
