#pragma once
// The posting of bank return files, the work behind the bank return form: a return file is imported (its header as one
// TB_RETORNO_BANCARIO row, each payment line as one TB_RETORNO_BANCARIO_REGISTROS row), its lines
// are matched to their DAMs ("Localizar DAMs") and the located lines pay their DAMs off ("Realizar
// Baixa Automática dos DAMs Localizados"). Each step runs on a connection of its own, in one
// transaction, reading the server's clock once; a failed step rolls everything of it back.

#include "UArquivoRetorno.h"

#include "Tarvik.Persistence.Connection.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

// How one DAM payment went: paid now, paid before (by hand, Pix, a return) or no such DAM.
enum class TResultadoBaixaDam { Paga, JaPaga, NaoLocalizada };

struct TBaixaDam {
    int32_t IdDam = 0;
    QDate DataPagamento;
    double ValorPago = 0;
    QString TipoBaixa; // "M" manual, "R" return file, "P" Pix
    std::optional<int32_t> RetornoId;
    std::optional<int32_t> RetornoSequencialRegistro;
    // The charges of a payment by hand; written with it when given.
    std::optional<double> Multa;
    std::optional<double> Juros;
    std::optional<double> Desconto;
};

// Pays DAMs off unless they are paid already: the write applies only while the DAM is not "P", so
// a payment made before or during the caller's transaction is never overwritten. Works in the
// connection's current transaction, with its statements prepared once. Every DAM payment of the
// system goes through here.
class TPagamentoDam {
public:
    explicit TPagamentoDam(Tarvik::TSqlConnection &conexao);
    // tipoBaixaAnterior receives the kind of an earlier payment; idTipoDam the DAM's type.
    TResultadoBaixaDam Pagar(const TBaixaDam &baixa, QString *tipoBaixaAnterior = nullptr,
                             QVariant *idTipoDam = nullptr);

private:
    Tarvik::TSqlConnection &FConexao;
    QSqlQuery FPagar;
    QSqlQuery FConsultar;
    std::optional<QSqlQuery> FEncargos; // prepared at the first payment with charges
};

// The lines a step treats: the form's current query over the file's lines (its filter and order
// included), with bound values. :id_retorno is set by the step.
struct TConsultaLinhasRetorno {
    QString SQL;
    QVariantMap Parametros;

    // Every line of the file, in record order.
    static TConsultaLinhasRetorno Todas();
};

struct TResultadoRetorno {
    bool Sucesso = false;
    int32_t IdRetorno = -1;
    QString Titulo;   // for the form's error page, e.g. "Erro ao salvar arquivo:"
    QString Mensagem; // empty on success
};

class TArquivoRetornoProcesso {
public:
    // A new connection of the calling thread (the worker's own), not yet used by anybody else.
    using TFabricaConexao = std::function<Tarvik::IDBConnectionPtr()>;
    // total when the rows are known, then once per row with the count done.
    using TProgresso = std::function<void(int feitos, int total)>;
    using TConclusao = std::function<void(const TResultadoRetorno &)>;

    TArquivoRetornoProcesso(TFabricaConexao fabrica, QString usuario);
    ~TArquivoRetornoProcesso(); // waits for a running step

    // Stores the file that the layout has loaded and accepted; nomeArquivo without folder.
    // Imports of one bank's files wait for each other (its TC_BANCO row is locked), so a file
    // imported at once on two workstations is stored once; a bank without that row is refused.
    TResultadoRetorno Importar(const IArquivoRetornoLayout &layout, const QString &nomeArquivo,
                               const TProgresso &progresso = {});
    TResultadoRetorno Localizar(int32_t idRetorno, const TConsultaLinhasRetorno &consulta,
                                const TProgresso &progresso = {});
    TResultadoRetorno Baixar(int32_t idRetorno, const TConsultaLinhasRetorno &consulta,
                             const TProgresso &progresso = {});

    // The same steps on a worker thread; false (and nothing started) while a step runs. The
    // callbacks are called on the worker thread.
    bool IniciarImportacao(IArquivoRetornoLayoutPtr layout, const QString &nomeArquivo,
                           TProgresso progresso, TConclusao conclusao);
    bool IniciarLocalizacao(int32_t idRetorno, TConsultaLinhasRetorno consulta,
                            TProgresso progresso, TConclusao conclusao);
    bool IniciarBaixa(int32_t idRetorno, TConsultaLinhasRetorno consulta, TProgresso progresso,
                      TConclusao conclusao);
    bool Ocupado() const { return FOcupado.load(); }
    // Waits for the running step, if any.
    void Aguardar();

private:
    bool Iniciar(std::function<TResultadoRetorno()> passo, TConclusao conclusao);
    TResultadoRetorno ImportarNaTransacao(Tarvik::TSqlConnection &sql, const IArquivoRetornoLayout &layout,
                                          const RInfoHeader &header,
                                          const std::vector<RInfoRegistro> &registros,
                                          const QString &nomeArquivo, const TProgresso &progresso);
    TResultadoRetorno Processar(int32_t idRetorno, const TConsultaLinhasRetorno &consulta,
                                const TProgresso &progresso, bool baixar);

    TFabricaConexao FFabrica;
    QString FUsuario;
    std::atomic<bool> FOcupado{false};
    std::thread FTrabalho;
};
