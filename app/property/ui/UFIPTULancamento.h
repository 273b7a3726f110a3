#pragma once
// "Visualização de Lançamento de IPTU": one launch with its status, the eight calculations (value,
// formula and memory) and the per-launch operations: calculate or emit it alone, cancel it or its
// emission, its carnet, the property's BCI, its IPTU DAMs, the calculation memory and the property
// version itself. The launch as read (TLancamentoIPTUVisualizado) and the buttons' states by
// status (TBotoesLancamentoIPTU) are plain and tested without the dialog.

#include <QDate>
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

struct TCalculoIPTUVisualizado {
    QString Tipo; // "IPTU", "VVI", ...
    double Valor = 0;
    QString Formula;
    QString Variaveis;
};

struct TLancamentoIPTUVisualizado {
    int32_t IdLancamento = 0;
    int32_t IdLote = 0;
    int32_t IdImovel = 0;
    int32_t CodigoImovel = 0;
    QString Status;
    QString StatusDescricao;
    QDate DataExercicio;
    std::array<TCalculoIPTUVisualizado, 8> Calculos; // IPTU, VVI, VVT, VVE, TCL, TCC, TIP, TLP

    // Nothing for an unknown launch.
    static std::optional<TLancamentoIPTUVisualizado> Carregar(int32_t id_lancamento);
};

struct TBotoesLancamentoIPTU {
    bool Processar = false, Emitir = false, Carne = false, Cancelar = false;
    QString CaptionCancelar;
    static TBotoesLancamentoIPTU DoStatus(const QString &AStatus);
};

class TFIPTULancamento : public QDialog {
    Q_OBJECT
public:
    explicit TFIPTULancamento(QWidget *AParent = nullptr);

    int32_t id_lancamento = 0;

    QLabel *lb_status, *lb_id_lancamento, *lb_codigo_imovel;
    QPushButton *btCancelar, *btBCI, *btVisualizarImovel, *btExtrato, *btMemoria;
    QTabWidget *pcPrincipal, *pcCalculos;
    std::array<QLineEdit *, 8> edValor;
    std::array<QPlainTextEdit *, 8> mmFormula, mmVariaveis;
    QPushButton *btFechar, *btProcessar, *btEmitir, *btImprimirCarne;

    const std::optional<TLancamentoIPTUVisualizado> &Lancamento() const { return FLancamento; }

    void CarregarLancamento();
    void ExibirCabecalho();
    void ExibirValores();
    void AtualizarBotoes();

    void btProcessarClick();
    void btEmitirClick();
    void btCancelarClick();
    void btImprimirCarneClick();
    void btBCIClick();
    void btMemoriaClick();
    void btExtratoClick();
    void btVisualizarImovelClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void Recarregar();
    std::optional<TLancamentoIPTUVisualizado> FLancamento;
    bool FMostrado = false;
};
