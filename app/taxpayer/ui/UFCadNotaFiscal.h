#pragma once
// The stand-alone service invoice: its dates, code and series, the provider, service (with its
// LC 116 item) and taker lookups, the receipt type, the history, the service lines typed into an
// in-memory grid, the taxes of the live calculation with their sheets, and the totals. The invoice
// workspace opens it for one invoice, in insertion (new or duplicate), edition ("L") or view ("E"
// or "C") mode; the form checks no permission key of its own. Saving numbers a new invoice, writes
// the taxes into it and replaces its service lines in the same transaction.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "UCalculoImpostosNotaFiscal.h"

#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

struct TContribuinte;
struct TLcp116;
struct TNotaFiscal;
struct TServico;
struct TTomador;
class TNumeracaoNotaFiscal;

// One line of the services grid (cdsServicos).
struct TLinhaServicoNota {
    int32_t ordem = 0;
    QString descricao;
    QString unidade;
    double quantidade = 0;
    double valor_unitario = 0;
    double valor_total = 0;
};

class TFCadNotaFiscal : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
    // The invoice workspace names the invoice to duplicate through this property.
    Q_PROPERTY(int id_nota_fiscal_para_duplicar MEMBER id_nota_fiscal_para_duplicar)
public:
    explicit TFCadNotaFiscal(QWidget *AParent = nullptr);
    ~TFCadNotaFiscal() override;

    static const QString MsgInformeDescricao;
    static const QString MsgInformeUnidade;
    static const QString MsgInformeQuantidade;
    static const QString MsgInformeValor;
    static const QString MsgInformeTomador;
    static const QString MsgVencimentoAnterior;
    static const QString MsgEmissaoMinima;
    static const QString MsgSemServico;
    static const QString MsgEmitidaPorOutro;
    static const QString MsgCanceladaPorOutro;
    static const QString MsgHistoricoAlterado;
    static const QString TituloDebitos;
    static const QString MsgDebitos;
    // The issue date must come after this day.
    static const QDate DataMinimaEmissao;

    // The invoice to copy into the new one (0: none); set by the opener before the form shows.
    int32_t id_nota_fiscal_para_duplicar = 0;

    void FormToObject() override;
    void ObjectToForm() override;
    void BeforeSave() override;
    void AfterSave() override;
    void Salvar() override;

    // Handlers.
    void bt_adicionar_servicoClick();
    void MenuEditarServicoClick();
    void MenuExcluirServicoClick();
    void ed_prestadorExit();
    void ed_data_emissaoExit();
    void ed_data_vencimentoEnter();
    void ed_codigoExit();
    void lbSalvarHistoricoClick();
    void lb_impostos_nao_adicionadosClick();
    // The checks before the base save; false after saying why, the focus on the editor concerned.
    bool ValidarNota();
    // Offers the taxpayer's overdue DAMs; only informs.
    void ConsultarDebito(int32_t AIdContribuinte);

    // The calculation from the form's inputs, and its results shown.
    void CalcularImpostos();
    void LimparImpostos();
    void AtualizarTotais();
    const TCalculoImpostosNotaFiscal &Calculo() const { return *FCalculo; }

    const std::vector<TLinhaServicoNota> &LinhasServico() const { return FLinhas; }
    // The current line of the services grid (-1: none) and the line being edited (-1: none).
    int LinhaServicoAtual() const;
    void SetLinhaServicoAtual(int ALinha);
    int LinhaEmEdicao() const { return FLinhaEmEdicao; }
    double TotalServicos() const { return FTotalServicos; }

    // Components.
    Tarvik::TDateEdit *ed_data_emissao = nullptr;
    Tarvik::TDateEdit *ed_data_vencimento = nullptr;
    QLabel *lbNotaSerie = nullptr;
    QLineEdit *ed_codigo = nullptr;
    QGroupBox *gbPrestador = nullptr;
    Tarvik::TButtonEdit *ed_prestador = nullptr;
    QLabel *lb_prestador = nullptr;
    QLabel *lb_cpf_cnpj_prestador = nullptr, *lb_nit_pis = nullptr, *lb_prestador_obs = nullptr;
    Tarvik::TButtonEdit *ed_servico = nullptr;
    QLabel *lb_servico = nullptr;
    Tarvik::TButtonEdit *ed_lcp116 = nullptr;
    QLabel *lb_lcp116 = nullptr;
    QLabel *lbLcp116Caption = nullptr;
    QGroupBox *gbTomador = nullptr;
    Tarvik::TButtonEdit *ed_tomador = nullptr;
    QLabel *lb_tomador = nullptr;
    QLabel *lb_cpf_cnpj_tomador = nullptr, *lb_orgao_publico = nullptr;
    QComboBox *ed_tipo_recibo = nullptr;
    QLabel *lbTipoRecibo = nullptr;
    QGroupBox *gbHistorico = nullptr;
    QPlainTextEdit *ed_historico = nullptr;
    QLabel *lbSalvarHistorico = nullptr;
    QGroupBox *gbServicos = nullptr;
    QLineEdit *ed_servico_descricao = nullptr, *ed_servico_unidade = nullptr;
    Tarvik::TCurrencyEdit *ed_servico_quantidade = nullptr, *ed_servico_valor = nullptr;
    QPushButton *bt_adicionar_servico = nullptr;
    QTableWidget *viewServicos = nullptr;
    QLabel *lbRodapeServicos = nullptr;
    QMenu *MenuServicos = nullptr;
    QAction *MenuEditarServico = nullptr, *MenuExcluirServico = nullptr;
    QGroupBox *gbImpostos = nullptr;
    QTableWidget *viewImpostos = nullptr;
    QLabel *lb_impostos_nao_adicionados = nullptr;
    QGroupBox *gbDetalhamento = nullptr;
    QPlainTextEdit *ed_detalhamento_calculo_imposto = nullptr;
    QLabel *lb_total_servicos = nullptr, *lb_total_impostos = nullptr, *lb_total_nota = nullptr;

protected:
    void btNovoClick() override;
    void btSalvarClick() override;
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    TNotaFiscal &nota() const;
    bool inserindo();
    bool visualizando();
    bool editandoModo();
    void RegistrarButtonEdits();
    // The defaults of a new invoice, or the copy of the invoice to duplicate.
    void NovaNota();
    void CarregarDuplicata();
    void PrestadorAlterado(const std::shared_ptr<TContribuinte> &AContribuinte);
    void ServicoAlterado(const std::shared_ptr<TServico> &AServico, bool AEncontrou);
    void Lcp116Alterado(const std::shared_ptr<TLcp116> &AItem);
    void TomadorAlterado(const std::shared_ptr<TTomador> &ATomador);
    void AplicarVisualizacao();
    void MostrarLinhas();
    void MostrarImpostos();
    void MostrarCalculo();
    void MostrarDetalheAtual();
    void LimparEditoresServico();
    void AtualizarEntrada();
    void AtualizarDestaque();
    // The saved lines of an invoice, in their order, into the grid and the services total.
    void CarregarLinhasSalvas(int32_t AIdNotaFiscal);
    // The services total: the sum of the lines' totals.
    void SomarServicos();
    std::shared_ptr<TParametro> Parametros();
    std::shared_ptr<Tarvik::IDAO<>> dao();

    std::shared_ptr<ICalculoImpostosConsultas> FConsultas;
    std::unique_ptr<TCalculoImpostosNotaFiscal> FCalculo;
    std::unique_ptr<TNumeracaoNotaFiscal> FNumeracao;
    std::shared_ptr<TParametro> FParametros;
    std::shared_ptr<TContribuinte> FPrestador;
    std::shared_ptr<TServico> FServico;
    std::shared_ptr<TTomador> FTomador;
    std::shared_ptr<TLcp116> FLcp116Escolhido;
    std::vector<TLinhaServicoNota> FLinhas;
    int FLinhaEmEdicao = -1;
    double FTotalServicos = 0;
    bool FVisualizacaoAplicada = false;
    bool FCarregando = false;
};
