#pragma once
// The IPTU fiscal-year parameters window: pick a year, edit its general values, factor values,
// rate mode, due dates and formulas, save the year, open a new year, delete a year and print the
// year's parameters. What it does lives in TParametrosExercicioIPTU; the band and value grids of
// the tabs "Subtipos", "Fator de Localização", "Fator Gleba", "Parcelamento" and "Relatório
// Prévio" and the band pages "V" and "F" of "Alíquotas IPTU" are laid out on the areas left for
// them (AreaGrade*).

#include "Tarvik.UI.Base.Cadastro.Binding.h"
#include "Tarvik.UI.Base.h"
#include "UParametrosExercicioIPTU.h"

#include <QMap>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QVBoxLayout;
class TFormulaEditor;
class TFormulaIPTU;
class TGradeFaixasIPTU;
class TGradeValoresIPTU;

namespace Tarvik {
class TCurrencyEdit;
class TDateEdit;
class TGridView;
} // namespace Tarvik

class TFParametrosImovelIPTU : public Tarvik::TFTarvikUIBase {
    Q_OBJECT
public:
    explicit TFParametrosImovelIPTU(QWidget *AParent = nullptr);
    ~TFParametrosImovelIPTU() override;

    static const QStringList EntradasFormula;

    TParametrosExercicioIPTU &Logica() { return FLogica; }

    // The year list and the year shown.
    bool ExercicioSelecionado() const;
    QDate Exercicio() const;
    void CarregarExercicios(const QString &AExercicio = QString());
    void CarregarExercicio();
    std::shared_ptr<TParametroIptu> GetParametro();

    void HabilitarVencimentosParcelas();
    bool ValidarVencimentos();
    // True when the year was stored.
    bool SalvarConfiguracoes();
    void AbrirNovoExercicio();
    void ExcluirExercicio();
    void LimparTela();

    // The formula tab.
    QString CodigoFormula() const;
    void ExibirFormula();
    void RestaurarFormulaPadrao();
    void ValidarFormula();
    // The trial after a valid formula: the property chosen in the search list (latest version,
    // null when none was chosen). Tests replace the search list.
    using TEscolhaImovel = std::function<std::shared_ptr<TImovel>(QWidget *)>;
    void SetEscolhaImovel(TEscolhaImovel AEscolha) { FEscolhaImovel = std::move(AEscolha); }

    // Header.
    QComboBox *cb_data_exercicio;
    QPushButton *bt_salvar_configuracoes, *RzBitBtn1, *RzBitBtn2, *RzBitBtn3;
    QStatusBar *StatusBar;
    QLabel *status_bar_hint;
    QTabWidget *PageControl1;
    QWidget *tab_geral, *tab_edificacao, *tab_subtipos, *tab_fator_localizacao, *tab_fator_gleba, *tab_aliquotas,
        *tab_parcelamento, *tab_formulas, *tab_previo;
    // General editors.
    QComboBox *ed_exercicio_encerrado;
    Tarvik::TCurrencyEdit *ed_desconto_cota_unica, *ed_valor_m2_terreno, *ed_valor_minimo_iptu, *ed_aliquota_tcc,
        *ed_aliquota_tip, *ed_aliquota_tlp;
    Tarvik::TDateEdit *ed_vencimento_cota_unica, *ed_vencimento_1a_parcela, *ed_vencimento_2a_parcela,
        *ed_vencimento_3a_parcela;
    // Factor editors by name ("ed_ft_top_1" ...).
    QMap<QString, Tarvik::TCurrencyEdit *> EditoresFator;
    // Rate mode.
    QRadioButton *rb_aliquota_vvi, *rb_aliquota_vvi_terrenoedificacao, *rb_aliquota_unica;
    QStackedWidget *notebook_aliquotas_iptu;
    QWidget *paginaU, *paginaV, *paginaF;
    Tarvik::TCurrencyEdit *ed_valor_aliquota_iptu;
    QComboBox *cbFatoresAliquotaIPTU;
    // Formulas.
    QComboBox *cb_formula;
    TFormulaEditor *memo_formula;
    QListWidget *lista_variaveis;
    QPlainTextEdit *memo_variavel;
    QPushButton *bt_validar_formula, *bt_restaurar_formula_padrao;
    // Areas of the grids of the band and value tabs, empty here.
    QVBoxLayout *AreaGradeSubtipos, *AreaGradeFatorLocalizacao, *AreaGradeFatorGleba, *AreaGradeAliquotasV,
        *AreaGradeAliquotasF, *AreaGradeParcelamento, *AreaGradePrevio;
    // The band grids (UFParametrosImovelIPTU.Faixas.cpp) and the item grid of the land factor.
    TGradeFaixasIPTU *GradeAliquotasV = nullptr, *GradeAliquotasF = nullptr, *GradeParcelamento = nullptr,
                     *GradePrevio = nullptr, *GradeFatorGleba = nullptr;
    Tarvik::TGridView *viewFatoresAliquota = nullptr;
    TGradeValoresIPTU *GradeSubtipos = nullptr, *GradeFatorLocalizacao = nullptr;
    // The item of the land factor's current row; -1 when none.
    int32_t ItemFatorAliquotaAtual() const;
    void CarregarFatoresAliquota();
    void CarregarParcelamento();

protected:
    bool FormKeyDown(QKeyEvent *AEvent) override;
    bool FormKeyPress(QKeyEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    void montarCabecalho(QVBoxLayout *ALayout);
    void montarGeral();
    void montarEdificacao();
    void montarAliquotas();
    void montarParcelamento();
    void montarFormulas();
    QGroupBox *painelFator(const TFatorPainelIPTU &AFator, QWidget *AParent);
    void carregarParametros();
    void carregarValoresFator();
    void carregarModoAliquota();
    void preencherFatoresAliquota();
    void mostrarModoAliquota(const QString &AModo);
    QString modoAliquota() const;
    void habilitarAbas(bool AHabilitar);
    void verificarFimDeSemana(Tarvik::TDateEdit *AEditor);
    void fechar();
    void exibirAjudaVariavel();
    void montarGradesFaixas();
    void carregarGradesFaixas();

    TParametrosExercicioIPTU FLogica;
    std::shared_ptr<TParametroIptu> FParametro;
    TFormulas FFormulas;
    QStringList FListaVariaveis;
    bool FSalvou = false;
    bool FMostrado = false;
    bool FVerificandoData = false;
    bool FExibindoFormula = false;
    Tarvik::TVinculos FVinculosParametro;
    Tarvik::TVinculos FVinculosFator;
    TEscolhaImovel FEscolhaImovel;
};
