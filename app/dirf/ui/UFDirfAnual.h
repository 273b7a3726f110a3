#pragma once
// "DIRF Anual": the yearly DIRF file of a public body that took services from the municipality's
// taxpayers. The work is TDirfExportacao's; the form gathers the entries, runs the query and the
// build off the GUI thread with their progress, and asks where to save.

#include "Tarvik.UI.Base.h"
#include "Tarvik.UI.Editors.h"
#include "UDirfExportacao.h"
#include "UUsuarioConf.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

class TFDirfAnual : public Tarvik::TFTarvikUIBase {
    Q_OBJECT
public:
    explicit TFDirfAnual(QWidget *AParent = nullptr);
    ~TFDirfAnual() override;

    QComboBox *ed_ano_referencia;
    Tarvik::TButtonEdit *ed_tomador;
    QLabel *lb_tomador;
    QLabel *lb_cnpj;
    Tarvik::TMaskEdit *ed_responsavel_cpf;
    QLineEdit *ed_responsavel_nome;
    QLineEdit *ed_responsavel_ddd;
    QLineEdit *ed_responsavel_telefone;
    QRadioButton *rb_informar_todos;
    QRadioButton *rb_informar_somente_com_imposto_retido;
    QPushButton *bt_exportar;
    QPushButton *bt_fechar;
    QWidget *panel_progresso;
    QProgressBar *ProgressBar1;

    void bt_exportarClick();
    void bt_fecharClick();
    const TUsuarioConfJson &UsuarioConf() const { return *FUsuarioConf; }
    // True while a declaration is being built: export and close are refused meanwhile.
    bool Exportando() const { return FExportando; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    TDirfEntradas Entradas() const;
    void SalvarConfiguracaoUsuario(const TDirfEntradas &AEntradas);
    void GerarDirf(const TDirfEntradas &AEntradas, const std::vector<TDirfLancamento> &ALancamentos);
    // Runs the work on a thread of its own (its own database connection) while the window keeps
    // repainting; a failure is raised here.
    void ForaDaTela(const std::function<void()> &ATrabalho);
    void FormShow();

    QString FUsuario;
    std::unique_ptr<TUsuarioConfJson> FUsuarioConf;
    bool FExportando = false;
    bool FMostrado = false;
};
