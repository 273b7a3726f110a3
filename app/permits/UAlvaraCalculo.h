#pragma once
// What the business permit form decides without widgets: the fee lines (the licence fee "TLL"
// and the processing fee "TAXA" that the form adds, the lines the user types), their passage to
// and from the record's five slots, the dates of a new permit and the date checks, the CNAE lines
// of the permit and its opening hours.

#include "ULinhaReceita.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

struct TAlvara;
struct TContribuinte;
struct TParametro;
struct TReceita;

// What the calculation reads: a revenue code by id (null when it does not exist), the
// municipality's parameters row (null when there is none) and the UFM value on a date (0 when
// no value is in force).
class IAlvaraConsultas {
public:
    virtual ~IAlvaraConsultas() = default;
    virtual std::shared_ptr<TReceita> Receita(int32_t AId) = 0;
    virtual std::shared_ptr<TParametro> Parametros() = 0;
    virtual double ValorUfm(const QDate &AData) = 0;
};

// The same through the services of the container (IReceitaService, IParametroService).
std::shared_ptr<IAlvaraConsultas> AlvaraConsultasDosServicos();

class TAlvaraCalculo : public TTabelaImpostos {
public:
    static const QString MsgTllNaoDefinida;
    static QString MsgNaoPodeEditar(const QString &ADescricao);

    explicit TAlvaraCalculo(std::shared_ptr<IAlvaraConsultas> AConsultas);

    // What the form holds when a calculation runs.
    double Base = 0;
    QDate DataEmissao;
    QString Status;          // the record's status; only "L" is recalculated ...
    bool Inserindo = false;  // ... or a record being inserted
    bool TipoInformado = false;
    bool ContribuinteInformado = false;

    bool Recalculavel() const { return Inserindo || Status == QLatin1String("L"); }

    // The licence-fee line from the parameters' TLL revenue, a new one first in the table; refused
    // (an error) when the parameters name none or it no longer exists, nothing changed.
    void CalcularTLL();
    // The processing-fee line, a new one last, when the parameters charge it.
    void CalcularTaxa();
    // The line typed in the line editor (revenue, value type, typed value); an automatic line with
    // a value is refused. A revenue deleted since the editor found it adds nothing.
    void CalcularImposto(int32_t AIdReceita, const QString &ATipoValor, double AValor);
    // Base and value of every percentage line from the base, without ceiling.
    void RecalcularImpostos();
    // After a change of base, type, taxpayer or issue date. A missing TLL revenue is refused after
    // the percentage lines were recomputed.
    void AtualizarCalculo();

    // Refuses the edition of an automatic line with a value.
    void VerificarEdicao(int ALinha) const override;

    void CarregarImpostos(const TAlvara &AAlvara);
    // The lines into the five slots and their total into ValorTotalReceitas. More than five lines
    // (the automatic ones are added without the limit) are refused with the five-line message
    // and leave the record as it was.
    void GravarImpostos(TAlvara &AAlvara);

private:
    std::shared_ptr<TParametro> parametros();
    bool escreverAutomatica(int32_t AIdReceita, const QString &ATipo, bool ANoInicio);

    std::shared_ptr<IAlvaraConsultas> FConsultas;
};

// The dates of a new permit: issue and due on the server's date, validity the whole year.
struct TDatasAlvara {
    QDate Emissao, Vencimento, Inicio, Fim;
    static TDatasAlvara Novo(const QDate &AHoje);
};

// The date checks of a save, in order; the first one that fails.
struct TFalhaDataAlvara {
    enum TCampo { Vencimento, Inicio, Emissao } Campo;
    QString Mensagem;
};
std::optional<TFalhaDataAlvara> ValidarDatasAlvara(const QDate &AEmissao, const QDate &AVencimento,
                                                   const QDate &AInicio, const QDate &AFim);

// The CNAE lines of a permit, kept in its list (the list is what is stored); at most one principal.
class TAlvaraCnaes {
public:
    static bool PossuiCnaePrincipal(const TAlvara &AAlvara);
    static void AdicionarCnae(TAlvara &AAlvara, const QString &ACnae, const QString &ADescricao, bool APrincipal);
    static void DefinirCnaePrincipal(TAlvara &AAlvara, const QString &ACnae);
    static bool RemoverCnae(TAlvara &AAlvara, const QString &ACnae);
    static void CopiarCnaesContribuinte(TAlvara &AAlvara, const TContribuinte &AContribuinte);
};

// The three rows of opening hours ("semana", "sabado", "domingo"), six times each ("08:00" or
// empty), to and from the record's fixed-width strings. A string without value reads as blank.
struct THorariosAlvara {
    QStringList Semana, Sabado, Domingo;
    void Gravar(TAlvara &AAlvara) const;
    static THorariosAlvara Ler(const TAlvara &AAlvara);
};
