#pragma once
// "Importação de Arquivo Retorno": imports one return file, or shows a stored one, lists its
// payment lines with their state and runs "Localizar DAMs" and the automatic payment-off over the
// lines the grid shows. The steps run on TArquivoRetornoProcesso's worker; the screen follows its
// progress on its own thread and cannot be closed while a step runs.

#include "UArquivoRetornoProcesso.h"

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
