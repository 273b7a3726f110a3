#pragma once
// The work behind the bank return form: a return file is imported (its header as one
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

// ------------------------------------------------------------------------------------------------
// "Importação de Arquivo Retorno": imports one return file, or shows a stored one, lists its
// payment lines with their state and runs "Localizar DAMs" and the automatic payment-off over the
// lines the grid shows. The steps run on TArquivoRetornoProcesso's worker; the screen follows its
// progress on its own thread and cannot be closed while a step runs.

#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QFrame;
namespace Tarvik {
class TGridView;
}

class TFArquivoRetorno : public QDialog {
    Q_OBJECT
public:
    explicit TFArquivoRetorno(QWidget *AParent = nullptr, TArquivoRetornoProcesso::TFabricaConexao AFabrica = {});
    ~TFArquivoRetorno() override;

    // Set by the opener before the form shows: a stored file reopened with its header.
    int32_t id_retorno = -1;
    bool editando = false;
    RInfoHeader retorno;

    // True while a step runs (for every return form of the program).
    static bool Ocupado();

    void FormShow();
    void LimparForm();
    void CarregarGrid();
    // Loads a file and, when its layout accepts it, starts the import (false: the error page).
    bool EscolherArquivo(const QString &ACaminho);
    void btLocalizarRegistrosClick();
    void btBaixaAutomaticaClick();
    void btVisualizarDAMClick();
    void cbLayoutsPropertiesChange();
    // The current grid row's state ("I", "L", "B", "E").
    QString StatusLinhaAtual() const;

    QFrame *pnlLeiaute;
    QComboBox *cbLayouts;
    QLabel *lbArquivo;
    QPushButton *btEscolherArquivo;
    QStackedWidget *pcCabecalho;
    QWidget *tsDados, *tsErro;
    QLabel *lbTituloDados, *lbEmpresa, *lbBanco, *lbDataGeracao, *lbConvenio, *lbSequencial, *lbVersao;
    QLabel *lbTituloErro, *lbErro;
    Tarvik::TGridView *grid;
    QPushButton *btLocalizarRegistros, *btBaixaAutomatica, *btVisualizarDAM, *btFechar;
    QFrame *pnlProgresso;
    QProgressBar *pbProgresso;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void reject() override;

private:
    void mostrarCabecalho(const RInfoHeader &AHeader);
    void mostrarErro(const QString &ATitulo, const QString &ATexto);
    void iniciarProgresso(int ATotal);
    void avancarProgresso(int AFeitos, int ATotal);
    void concluir(const TResultadoRetorno &AResultado);
    void habilitarControles(bool AHabilitar);
    void centralizarProgresso();
    TConsultaLinhasRetorno consultaAtual();
    bool iniciarPasso(bool ABaixar);

    std::unique_ptr<TArquivoRetornoProcesso> FProcesso;
    IArquivoRetornoLayoutPtr FLayout;
    std::vector<IArquivoRetornoLayoutPtr> FLayouts;
    Tarvik::IQueryPtr FQuery;
    bool FMostrado = false;
};
