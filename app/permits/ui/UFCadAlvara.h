#pragma once
// The business permit: its taxpayer and type, the dates of issue, due and validity, the licensed
// CNAE activities (one principal), remarks, opening hours and up to five tax and fee lines, two
// of which (the licence fee "TLL" and the processing fee "TAXA") the form adds and recomputes
// itself. Opened by the permits workspace in insertion, edition or view; the arithmetic and the
// rules live in TAlvaraCalculo, the widgets only render them.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "UAlvaraCalculo.h"
#include "UEditorImpostos.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

struct TAlvara;

class TFCadAlvara : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadAlvara(QWidget *AParent = nullptr);
    ~TFCadAlvara() override;

    // The permit to copy into a new one; 0 for a plain new permit. Set before the form is shown.
    int32_t id_alvara_para_duplicar = 0;

    void FormToObject() override;
    void ObjectToForm() override;
    void HabilitarCampos(bool AHabilitar) override;
    void LimparCampos() override;

    bool ValidarAlvara();
    TAlvaraCalculo &Calculo() { return FCalculo; }

    void ed_data_emissaoExit();
    void ed_data_vencimentoEnter();
    void ed_valor_base_calculoPropertiesChange();
    void spdAdicionarCNAEClick();
    void spdRemoverCNAEClick();
    void btAdicionarCnaeOKClick();
    void btAdicionarCnaeCancelarClick();
    void MenuDefinirComoPrincipalClick();

    Tarvik::TDateEdit *ed_data_emissao = nullptr, *ed_data_vencimento = nullptr, *ed_data_inicio = nullptr,
                      *ed_data_fim = nullptr;
    Tarvik::TButtonEdit *ed_tipo_alvara = nullptr;
    QLabel *lb_tipo_alvara = nullptr;
    Tarvik::TCurrencyEdit *ed_valor_base_calculo = nullptr;
    QGroupBox *gbContribuinte = nullptr;
    Tarvik::TButtonEdit *ed_contribuinte = nullptr;
    QLabel *lb_contribuinte = nullptr, *lb_cpf_cnpj = nullptr, *lb_endereco = nullptr, *lb_insc_munic = nullptr,
           *lb_insc_estad = nullptr, *lb_bairro = nullptr, *lb_cidade = nullptr;
    QTabWidget *pcDetalhes = nullptr;
    QWidget *TabAtividades = nullptr, *TabObservacoes = nullptr, *TabHorario = nullptr;
    QStackedWidget *pcCnaes = nullptr;
    QTableWidget *cdsCnaes = nullptr;
    QPushButton *spdAdicionarCNAE = nullptr, *spdDefinirPrincipal = nullptr, *spdRemoverCNAE = nullptr;
    Tarvik::TButtonEdit *ed_cnae = nullptr;
    QLabel *lb_cnae = nullptr;
    QCheckBox *ck_cnae_principal = nullptr;
    QPushButton *btAdicionarCnaeOK = nullptr, *btAdicionarCnaeCancelar = nullptr;
    QPlainTextEdit *ed_observacao = nullptr;
    std::array<Tarvik::TMaskEdit *, 6> ed_horario_semana{}, ed_horario_sabado{}, ed_horario_domingo{};
    // The tax and fee lines.
    TEditorImpostos *gbImpostos = nullptr;

protected:
    void btNovoClick() override;
    void btSalvarClick() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    TAlvara &alvara() const;
    bool inserindo();
    bool visualizando() const;
    void sincronizar();
    void AtualizarCalculo();
    void RecalcularImpostos();
    void mostrarImpostos();
    void CarregarCnaes();
    void CarregarHorarios(const TAlvara &AAlvara);
    THorariosAlvara horarios() const;
    void LimparContribuinte();
    void CarregarDuplicacao(int32_t AIdAlvara);
    void RegistrarButtonEdits();
    void mostrarDatas(const TDatasAlvara &ADatas);

    TAlvaraCalculo FCalculo;
    bool FCalculoAtivo = true;
};
