#pragma once
// "Cadastro de Habite-se": one occupancy permit, with the taxpayer who owns the work, the
// responsible technician, the data and address of the work, free texts and up to five tax and
// fee lines, of which the permit's own line "HABITE" (built area times its revenue's rate) and the
// processing fee "TAXA" are added and recomputed by the form. Opened by the occupancy permit
// workspace in insertion, edition or view; the arithmetic and the rules live in THabiteCalculo,
// the widgets only render them.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "UEditorImpostos.h"
#include "UHabiteCalculo.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

struct THabite;

class TFCadHabite : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadHabite(QWidget *AParent = nullptr);
    ~TFCadHabite() override;

    // The permit to copy into a new one; 0 for a plain new permit. Set before the form is shown.
    int32_t id_habite_para_duplicar = 0;

    void FormToObject() override;
    void ObjectToForm() override;
    void HabilitarCampos(bool AHabilitar) override;
    void LimparCampos() override;

    // The checks before a save; false after the message, the focus on the editor at fault.
    bool Validar();
    THabiteCalculo &Calculo() { return FCalculo; }
    // The lines area shows the line editor.
    bool EditandoImposto() const;

    void ed_area_totalExit();

    QLineEdit *ed_codigo = nullptr;
    Tarvik::TDateEdit *ed_data_emissao = nullptr, *ed_data_vencimento = nullptr;
    QComboBox *ed_tipo_habite = nullptr;
    QGroupBox *gbContribuinte = nullptr, *gbResponsavel = nullptr, *gbObra = nullptr, *gbEspecificacao = nullptr,
              *gbObservacao = nullptr;
    Tarvik::TButtonEdit *ed_contribuinte = nullptr;
    QLabel *lb_contribuinte = nullptr, *lb_cpf_cnpj_contribuinte = nullptr, *lb_endereco_contribuinte = nullptr;
    QLineEdit *ed_responsavel_tecnico = nullptr, *ed_crea_numero = nullptr;
    QComboBox *ed_crea_uf = nullptr;
    QLineEdit *ed_nome_obra = nullptr;
    Tarvik::TButtonEdit *ed_logradouro = nullptr, *ed_bairro = nullptr;
    QLabel *lb_logradouro = nullptr, *lb_bairro = nullptr;
    QLineEdit *ed_numero = nullptr, *ed_complemento = nullptr;
    Tarvik::TMaskEdit *ed_cep = nullptr;
    Tarvik::TCurrencyEdit *ed_area_total = nullptr;
    QLineEdit *ed_art = nullptr, *ed_qtd_unidades = nullptr, *ed_alvara = nullptr;
    Tarvik::TDateEdit *ed_data_inicial = nullptr, *ed_data_final = nullptr;
    QPlainTextEdit *ed_especificacao = nullptr, *ed_observacao = nullptr;

    // The tax and fee lines.
    TEditorImpostos *gbImpostos = nullptr;

protected:
    void btNovoClick() override;
    void btSalvarClick() override;
    void showEvent(QShowEvent *AEvent) override;

private:
    THabite &habite() const;
    bool inserindo();
    bool visualizando() const;
    void sincronizar();
    void Recalcular();
    void mostrarPaginaGrid();
    void Duplicar(int32_t AIdHabite);
    void RegistrarButtonEdits();
    void LimparContribuinte();
    void contribuinteEscolhido(const TContribuinte *AContribuinte);

    THabiteCalculo FCalculo;
};
