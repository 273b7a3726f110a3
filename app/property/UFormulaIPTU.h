#pragma once
// The IPTU formula engine: one formula object per kind (the land value VVT, the building value
// VVE, the property value VVI, the IPTU and the fees TCL, TCC, TIP, TLP) compiles the fiscal
// year's formula text, declares the kind's result variable and input functions, runs the formula
// for one property version and gives its calculation memory.
//
// The formulas of one calculation share a TContextoCalculoIPTU: the VVT, VVE and VVI of each
// property version, the inner formulas that calculate them when the VVI or IPTU formula asks
// first, the subtype values and the year's rate bands. Whoever calculates owns the context (the
// calculation run, one per run); a formula made without one gets its own, so the parameters
// editor never touches a run's values. A context and its formulas belong to one thread. Every
// lookup goes through the formula's data-access object: the caller's (the run's connection), or
// a new one on the calling thread's connection.

#include "Entidades.Klv.h"
#include "uFormulaScript.h"

#include "Tarvik.Persistence.Interfaces.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TFormulaIPTU;

class TContextoCalculoIPTU {
public:
    TContextoCalculoIPTU();
    ~TContextoCalculoIPTU();
    TContextoCalculoIPTU(const TContextoCalculoIPTU &) = delete;
    TContextoCalculoIPTU &operator=(const TContextoCalculoIPTU &) = delete;

    // The value of "vvt", "vve" or "vvi" calculated for a property version in this context.
    std::optional<double> Resultado(const QString &variavel, int32_t id_imovel) const;
    void GuardarResultado(const QString &variavel, int32_t id_imovel, double valor);
    std::optional<double> Subtipo(int32_t id_imovel) const;
    void GuardarSubtipo(int32_t id_imovel, double valor);

    // The formula of kind "vvt", "vve" or "vvi" that calculates a value the cache lacks: made on
    // first need with the asking formula's data access and parameters and the parameters' text
    // of that kind; it shares this context.
    TFormulaIPTU &FormulaInterna(const QString &tipo, const std::shared_ptr<Tarvik::IDAO<>> &DAO,
                                 const std::shared_ptr<TParametroIptu> &parametros);
    // The year's rate bands by ascending lower bound, read once per context.
    const std::vector<std::shared_ptr<TIptuRegraAliquota>> &Aliquotas(Tarvik::IDAO<> &DAO, const QDate &exercicio);
    // The UFM of the year, read once per context whatever it is (0 for a year without one).
    double ValorUFM(const QDate &exercicio);
    // The subtype value of a property for a subtype factor (TFuncoesCalculoIPTU::getValorSubtipo
    // over the property's position and façade items), from the combinations and the year's
    // values read once per context and factor.
    double ValorSubtipo(const TImovel &imovel, const QString &fator, const QDate &exercicio,
                        const Tarvik::IDBConnectionPtr &conexao);

    // Forgets the calculated and subtype values and frees the inner formulas.
    void LiberarMemoria();
    // The next rate lookup reads the bands again.
    void LiberarAliquotas();

private:
    QHash<QString, QHash<int32_t, double>> FResultados;
    QHash<int32_t, double> FSubtipos;
    std::map<QString, std::unique_ptr<TFormulaIPTU>> FFormulasInternas;
    std::optional<std::vector<std::shared_ptr<TIptuRegraAliquota>>> FAliquotas;
    std::optional<double> FValorUFM;
    struct TSubtipos {
        QHash<int32_t, QList<int32_t>> ItensPorCombinacao;
        QHash<int32_t, double> ValorPorCombinacao; // the largest value of each valued combination
    };
    std::map<QString, TSubtipos> FSubtiposPorFator;
};

class TFormulaIPTU {
public:
    // Help texts by upper-case name.
    using TDicionario = QMap<QString, QString>;

    // The formula of a kind ("vvt", "vve", "vvi", "iptu", "tcl", "tcc", "tip", "tlp", any case).
    // Without a data-access object it takes one of its own on the calling thread's connection;
    // without a context, one of its own.
    static std::unique_ptr<TFormulaIPTU> FormulaFactory(const QString &tipo, std::shared_ptr<Tarvik::IDAO<>> DAO,
                                                        std::shared_ptr<TContextoCalculoIPTU> Contexto = nullptr);
    virtual ~TFormulaIPTU();
    TFormulaIPTU(const TFormulaIPTU &) = delete;
    TFormulaIPTU &operator=(const TFormulaIPTU &) = delete;

    // The fiscal year's parameters. Lists already read stay those of the first year used.
    void setParametros(std::shared_ptr<TParametroIptu> Value);
    // Loads and compiles a formula text (empty: "begin end."; without "end.": wrapped in
    // begin/end); whether it compiles is Validar's to tell.
    void setFormula(const QString &Value);
    const QString &Variavel() const { return FVariavel; }
    // The last error: of compiling (Validar) or of running (Calcular), in Portuguese with its line
    // and column; empty after a success.
    const QString &ErrorMsg() const { return FErrorMsg; }

    bool Validar();
    // The result variable's value for the property version, or 0 when the formula fails (the
    // error stays in ErrorMsg) or no version has the id. The result variable and the formula's
    // own variables start at 0 on every calculation.
    double Calcular(int32_t id_imovel);
    double Calcular(const std::shared_ptr<TImovel> &imovel);

    const TDicionario &getDicionario() const { return FDicionario; }
    // Every named item of the formula with its value, by name without regard to case, each
    // "name = value" + CR; input functions are asked again for the property of the last
    // calculation. Empty before any calculation.
    QString VariaveisEValores();

    const std::shared_ptr<Tarvik::IDAO<>> &DAO() const { return FDAO; }
    const std::shared_ptr<TParametroIptu> &Parametros() const { return FParametrosIPTU; }

protected:
    TFormulaIPTU(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto,
                 const QString &variavel, const QString &ajudaDaVariavel);

    // Declares an input function, e.g. "Valor_M2_Terreno", answered by valor, with its help text.
    void Funcao(const QString &nome, const QString &ajuda, std::function<double()> valor);

    const TImovel &Imovel() const;
    const TParametroIptu &ParametrosDoExercicio() const;
    TContextoCalculoIPTU &Contexto() { return *FContexto; }

    // The year's value of a factor item; 0 without an item or a row for it.
    double getValorItemFator(const std::optional<int32_t> &id_item);
    double getFatorGleba();
    double getValorUFM();
    // VVT, VVE or VVI of the current property: from the context, else from its inner formula.
    double ValorCalculado(const QString &variavel);
    void LiberarListaFatorGleba() { FListaFatorGleba.reset(); }

    static const QString TextoFracaoIdeal;
    static const QString TextoFatorGleba;

private:
    std::shared_ptr<Tarvik::IDAO<>> FDAO;
    std::shared_ptr<TContextoCalculoIPTU> FContexto;
    std::shared_ptr<TParametroIptu> FParametrosIPTU;
    std::shared_ptr<TImovel> FImovel;
    QString FVariavel;
    QString FFormula;
    QString FErrorMsg;
    TDicionario FDicionario;
    TFormulaScript FScript;
    int FIndiceResultado = -1; // the result variable in the script
    std::vector<std::function<double()>> FFuncoes;
    // Answers the script's input functions for the current property.
    const TFormulaResolver FResolvedor = [this](int indice, const QString &) { return FFuncoes.at(indice)(); };
    // Item values of the year by item id; a null value is a row without value.
    std::optional<QHash<int32_t, std::optional<double>>> FListaFator;
    std::optional<std::vector<std::shared_ptr<TFatorGleba>>> FListaFatorGleba;
};

class TFormulaIPTU_VVT : public TFormulaIPTU {
public:
    TFormulaIPTU_VVT(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto);

private:
    double getFatorLocalizacao();

    std::optional<QHash<int32_t, std::optional<double>>> FListaFatorLocalizacao;
};

class TFormulaIPTU_VVE : public TFormulaIPTU {
public:
    TFormulaIPTU_VVE(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto);

private:
    double getCategoria();
    double getSubtipo();
};

class TFormulaIPTU_VVI : public TFormulaIPTU {
public:
    TFormulaIPTU_VVI(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto);
};

class TFormulaIPTU_IPTU : public TFormulaIPTU {
public:
    TFormulaIPTU_IPTU(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto);

    void LiberarAliquotas() { Contexto().LiberarAliquotas(); }
    void LiberarFatorGleba() { LiberarListaFatorGleba(); }

private:
    double AliquotaIPTU();
};

class TFormulaTSU_TCL : public TFormulaIPTU {
public:
    TFormulaTSU_TCL(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto);
};

// The paving, lighting and cleaning fees share one shape: the frontage served, the ideal
// fraction and the year's rate.
class TFormulaTSU_Testada : public TFormulaIPTU {
protected:
    struct TTaxa {
        QString Variavel, AjudaDaVariavel, Testada, AjudaDaTestada, Aliquota, AjudaDaAliquota;
        std::optional<double> TImovel::*CampoTestada;
        std::optional<double> TParametroIptu::*CampoAliquota;
    };
    TFormulaTSU_Testada(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto,
                        const TTaxa &taxa);
};

class TFormulaTSU_TCC : public TFormulaTSU_Testada {
public:
    TFormulaTSU_TCC(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto);
};

class TFormulaTSU_TIP : public TFormulaTSU_Testada {
public:
    TFormulaTSU_TIP(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto);
};

class TFormulaTSU_TLP : public TFormulaTSU_Testada {
public:
    TFormulaTSU_TLP(std::shared_ptr<Tarvik::IDAO<>> DAO, std::shared_ptr<TContextoCalculoIPTU> Contexto);
};
