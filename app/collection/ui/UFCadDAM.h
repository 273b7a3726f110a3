#pragma once
// "Cadastro de DAM/Taxas": a stand-alone DAM typed for a taxpayer, with its dates, calculation
// base, up to five revenue items (TItensDam) and an observation; also a DAM shown read-only, and
// a new DAM started as a copy of another. Only a DAM still launched, never printed and tied to no
// property opens for editing (TAberturaDam); an edit keeps its payment fields and print count,
// and a change of total or due date gives it a new bar code in the same save.

#include "Entidades.Klv.Base.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "UItensDam.h"

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QMenu;
struct TDam;

// How a stored DAM opens: editable, or read-only with a title that says why; nothing for a DAM
// in an unknown state.
struct TAberturaDam {
    Tarvik::TModo Modo;
    QString Titulo;

    static const QString PermissaoDam; // "LAN_DAM"
    static bool Editavel(const TDam &ADam);
    static std::optional<TAberturaDam> De(const TDam &ADam);
};

class TFCadDAM : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadDAM(QWidget *AParent = nullptr);

    // Opens a stored DAM through the form manager (as TAberturaDam says); false when it does not.
    static bool AbrirDam(std::shared_ptr<Tarvik::IDAO<>> ADAO, std::shared_ptr<TDam> ADam);
    // Opens the form for a new DAM, a copy of AIdDamParaDuplicar when it is not 0.
    static TFCadDAM *NovoDam(int32_t AIdDamParaDuplicar = 0);

    void FormToObject() override;
    void ObjectToForm() override;
    void AfterSave() override;
    void LimparCampos() override;
    void HabilitarCampos(bool AHabilitar) override;

    // The handlers of the item area.
    void spdAdicionarImpostoClick();
    void spdRemoverImpostoClick();
    void Editarimpostotaxa1Click();
    void btAdicionarImpostoOKClick();
    void btAdicionarImpostoCancelarClick();
    void ed_tipoPropertiesChange();
    void ed_valor_base_calculoPropertiesChange();
    void ed_data_emissaoExit();

    // Refusals of the save (each shown as an information box); true when the dates may be saved.
    bool ValidarDatas();
    // Every rate item over the current base, while the DAM may still change.
    void RecalcularItens();
    bool PodeRecalcular();
    void DuplicarDAM(int32_t AIdDam);
    void GravarItem(int32_t AIdReceita, const QString &ATipoValor, double AReferencia);

    TItensDam &Itens() { return *FItens; }
    int32_t id_dam_para_duplicar = 0;

    QLineEdit *ed_codigo;
    Tarvik::TDateEdit *ed_data_emissao, *ed_data_vencimento;
    Tarvik::TButtonEdit *ed_contribuinte;
    QLabel *lb_contribuinte, *lb_cpf_cnpj_contribuinte, *lb_servico, *lb_endereco, *lb_inscricao_municipal,
        *lb_inscricao_estadual, *lb_bairro, *lb_cidade;
    QLabel *lb_valor_base_calculo;
    Tarvik::TCurrencyEdit *ed_valor_base_calculo;
    QStackedWidget *pgImpostos;
    QWidget *pagina_grid, *pagina_edicao;
    QTableView *gridImpostos;
    QPushButton *spdAdicionarImposto, *spdRemoverImposto;
    Tarvik::TButtonEdit *ed_imposto;
    QLabel *lb_imposto;
    QComboBox *ed_tipo;
    Tarvik::TCurrencyEdit *ed_aliquota;
    QPushButton *btAdicionarImpostoOK, *btAdicionarImpostoCancelar;
    QPlainTextEdit *ed_observacao;
    QLabel *lb_total_nota;
    QWidget *grpDatas, *grpContribuinte, *grpImpostos, *grpObservacao;
    QMenu *MenuImpostos;

protected:
    void btNovoClick() override;
    void btSalvarClick() override;
    void showEvent(QShowEvent *AEvent) override;

private:
    void preencherContribuinte(const TContribuinte *AContribuinte);
    void atualizarTotal();
    QDate dataDoServidor();
    std::shared_ptr<TReceita> receita(int32_t AIdReceita);
    void novoDam();

    TItensDam *FItens;
    bool FCarregando = false;
    // The revenue the item editor's lookup found for the code typed (0: none).
    int32_t FReceitaDoItem = 0;
    // The total and due date the DAM had when it was loaded: a change asks for a new bar code.
    std::optional<double> FTotalCarregado;
    std::optional<QDate> FVencimentoCarregado;
};
