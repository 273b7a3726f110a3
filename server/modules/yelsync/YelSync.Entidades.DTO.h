#pragma once
// What the payroll synchronisation receives besides entities, and the record it answers per
// synchronised record. Each transfer record reads a JSON object whose members carry its property
// names: absent or null members keep their defaults, unknown ones are ignored, and a member of the
// wrong kind is refused with 400 naming the record and the member.

#include "YelSync.Entidades.h"

#include "Tarvik.XData.Json.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace YelSync {

// Reads the members of a received JSON object for the record (or operation) ARecord: absent or
// null members keep what they hold; one of the wrong kind is refused with 400 "Valor inválido
// para ARecord.Member: ...". Dates and date-times read as the entities' do.
class TYelSyncJsonReader {
public:
    TYelSyncJsonReader(const QJsonObject &AJson, const QString &ARecord) : FJson(AJson), FRecord(ARecord) {}

    void Text(const char *AName, QString &AMember) const;
    void Integer(const char *AName, int32_t &AMember) const;
    void Number(const char *AName, double &AMember) const;
    void Boolean(const char *AName, bool &AMember) const;
    void Date(const char *AName, QDate &AMember) const;
    void DateTime(const char *AName, QDateTime &AMember) const;

private:
    bool Moment(const char *AName, QDateTime &AMember, const QString &AWhat) const;

    const QJsonObject &FJson;
    QString FRecord;
};

// One per synchronised record: its key as the client knows it and what was done ("SYNC:I",
// "SYNC:A"); written as {"Codigo": ..., "Flag": ...}.
struct TYelSyncResponse {
    QString Codigo;
    QString Flag;

    TYelSyncResponse() = default;
    TYelSyncResponse(const QString &ACodigo, const QString &AFlag) : Codigo(ACodigo), Flag(AFlag) {}
    TYelSyncResponse(const QString &ACodigo, TSyncFlag AFlag) : Codigo(ACodigo), Flag(SyncFlagCodigo(AFlag)) {}

    Tarvik::TJsonText ToJson() const;
};

// One financial item of an employee in the call's competence and period.
struct TYelSyncFuncionarioFinanceiroDTO {
    int32_t Id = 0; // not read
    QString VerbaCodigo;
    double Referencia = 0;
    double Valor = 0;
    QString Incidencia;

    static TYelSyncFuncionarioFinanceiroDTO FromJson(const QJsonObject &AJson);
};

// One employee: "Matricula" holds the registration number and its check digit joined by "|"; the
// 74 further properties are those of TYelSyncFuncionario from Nome through LocalCodigo, in the
// entity's order, with its types (FuncionarioDTOPropriedades). They are held by name, as the
// entity's members hold them: an entity takes them with
//
//     for (const QString &name : TYelSyncFuncionarioDTO::Propriedades())
//         descriptor.FindColumn(name)->Set(funcionario, dto.Valores.value(name));
struct TYelSyncFuncionarioDTO {
    int32_t Id = 0; // not read
    QString Matricula;
    // Every one of Propriedades(), absent ones with the value of a new employee.
    QVariantMap Valores;
    // The employee's financial items; empty when the record brings none.
    std::vector<TYelSyncFuncionarioFinanceiroDTO> Verbas;

    // The names of the 74 properties shared with the employee, in its order.
    static const QStringList &Propriedades();
    // A property's value; raises for a name that is not one of Propriedades().
    QVariant Valor(const QString &APropriedade) const;

    static TYelSyncFuncionarioDTO FromJson(const QJsonObject &AJson);
};

// One dependant of the employee named by Matricula ("number|check digit").
struct TYelSyncFuncionarioDependenteDTO {
    int32_t Id = 0; // not read
    QString Matricula;
    QString Codigo;
    QString Nome;
    QDate NascimentoData;
    QString ParentescoCodigo;
    QString Sexo;
    QString Cpf;
    QString Documento;
    QString DepIr;

    static TYelSyncFuncionarioDependenteDTO FromJson(const QJsonObject &AJson);
};

// One instalment plan of the employee named by Matricula on the pay item VerbaCodigo.
struct TYelSyncFuncionarioParcelamentoDTO {
    int32_t Id = 0; // not read
    QString Matricula;
    QString Codigo;
    QDate DataInicio;
    QString VerbaCodigo;
    QString Situacao;
    int32_t ParcelaQtd = 0;
    double ParcelaValor = 0;

    static TYelSyncFuncionarioParcelamentoDTO FromJson(const QJsonObject &AJson);
};

// One entry of the payroll system's change log; Id is the client's own key of the entry, and
// Tabela the table's name, optionally followed by "|" and its display name.
struct TYelSyncLogDTO {
    QString Id;
    QDateTime DataHora;
    QString Usuario;
    QString Tabela;
    int32_t Operacao = 0;
    QString OperacaoTipo;
    QString Codigo;
    QString Dados;
    QString OutrasInformacoes;

    static TYelSyncLogDTO FromJson(const QJsonObject &AJson);
};

// The objects of a JSON member that holds a list of them (absent or null: none); 400 naming the
// member (ARecord.AMember) when it holds anything else.
QList<QJsonObject> ObjectsOf(const QJsonObject &AJson, const QString &ARecord, const QString &AMember);

// The transfer records of such a member.
template <class R> std::vector<R> ListFromJson(const QJsonObject &AJson, const QString &ARecord, const QString &AMember)
{
    std::vector<R> records;
    for (const QJsonObject &object : ObjectsOf(AJson, ARecord, AMember))
        records.push_back(R::FromJson(object));
    return records;
}

} // namespace YelSync
