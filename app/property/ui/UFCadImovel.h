#pragma once
// "Cadastro de Imóvel": the editor of one property, opened only as a record editor (a new property
// from the property list, an alteration or the view of a cancelled property from the property
// service). Every save writes a new version of the property unless the opener keeps the loaded
// one; an exemption given, changed or removed leaves a history entry in the same transaction.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

#include <QComboBox>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class QGroupBox;
struct TImovel;

class TFCadImovel : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadImovel(QWidget *AParent = nullptr);

    static const QString TituloCadastro;
    static const QString TituloVisualizacao;
    static const QString MsgNotaItbi;

    // Checks the permission "LAN_IMO_EDI" and opens the form on the version with that key, for an
    // alteration or, for a cancelled property, its view; as a tab, or modally when AModal. AAoFechar
    // runs when the form closes. AManterSequencial: the save updates that version's own row.
    static void EditarImovel(int32_t AIdImovel, std::function<void()> AAoFechar, bool AManterSequencial = false,
                             bool AModal = false);

    // Set by the opener before the form shows.
    QString Comando;
    bool ManterSequencial = false;
    int32_t IdIsencaoAnterior = 0;

    void FormToObject() override;
    void ObjectToForm() override;
    void BeforeSave() override;
    void AfterSave() override;

    void CarregarFatores();
    void AtualizarEdificacao();
    void AtualizarSituacaoTerreno();
    void AtualizarTestadas();
    void AtualizarAbasTerreno();
    bool VerificarIsencao();
    bool VerificarAforamento();
    void AtualizarPaginaDetalhes();
    void VerificarAlteracaoProprietario();
    void AtualizarTipoProprietario();
    void ValidarCpfCnpj();
    // False after saying why, the focus on the editor.
    bool ValidarImovel();
    void ed_unidadeExit(QWidget *ANovoFoco);
    void ed_proprietario_nomeEnter();
    void ed_corresp_logradouroEnter();
    void UsarEnderecoImovel();
    void UsarEnderecoProprietario();
    void bt_extrato_iptuClick();

    // Localização
    QLabel *lb_codigo, *lb_ultima_alteracao, *lb_id;
    QLineEdit *ed_distrito, *ed_setor, *ed_quadra, *ed_lote, *ed_unidade;
    Tarvik::TButtonEdit *ed_fator_localizacao;
    QLabel *lb_fator_localizacao;
    Tarvik::TButtonEdit *ed_logradouro, *ed_bairro, *ed_corresp_logradouro, *ed_corresp_bairro;
    QLabel *lb_logradouro, *lb_bairro, *lb_corresp_logradouro, *lb_corresp_bairro, *lb_corresp_cidade;
    QLineEdit *ed_numero, *ed_complemento, *ed_corresp_numero, *ed_corresp_complemento;
    Tarvik::TMaskEdit *ed_cep, *ed_corresp_cep;
    QPushButton *SpeedButton1, *SpeedButton2, *bt_extrato_iptu;
    QLineEdit *ed_proprietario_nome;
    QComboBox *ed_proprietario_tipo;
    Tarvik::TMaskEdit *ed_proprietario_cpf_cnpj;
    QLabel *lb_proprietario_cpf_cnpj, *lb_aviso_itbi;
    // Informações do Terreno
    QWidget *TabTerreno;
    QComboBox *cb_ft_ocu, *cb_ft_top, *cb_ft_sit, *cb_ft_ped, *cb_ft_uti, *cb_ft_pat, *cb_ft_ise_iptu, *cb_ft_ise_tsu,
        *cb_ft_uso, *cb_ft_lim, *ed_gleba;
    QTabWidget *PageControlDetalhes;
    QWidget *TabIsencao, *TabAforamento;
    Tarvik::TButtonEdit *ed_isencao;
    QLabel *lb_isencao;
    QComboBox *ed_foro_tipo_proprietario;
    QLineEdit *ed_foro_numero_livro, *ed_foro_numero_folha;
    Tarvik::TDateEdit *ed_foro_data_expedicao;
    // Informações da Edificação
    QWidget *TabEdificacao;
    QComboBox *cb_fe_car, *cb_fe_rev, *cb_fe_pis, *cb_fe_for, *cb_fe_cob, *cb_fe_san, *cb_fe_pos, *cb_fe_tip, *cb_fe_est,
        *cb_fe_con, *cb_fe_ele, *cb_fe_fac;
    // Dimensões / Serviços Urbanos
    QWidget *TabDimensoes;
    Tarvik::TCurrencyEdit *ed_area_terreno, *ed_area_unidade, *ed_area_total_edificacao, *ed_testada_imovel,
        *ed_calcamento_testada, *ed_iluminacao_testada, *ed_limpeza_testada;
    QLineEdit *ed_qtd_pavimentos;
    QComboBox *ed_calcamento_tipo, *ed_iluminacao, *ed_limpeza, *ed_poco, *ed_fossa, *ed_telefone, *ed_galeria_pluvial,
        *ed_sarjeta, *ed_esgoto, *ed_coleta_lixo, *ed_agua;

    const std::vector<QComboBox *> &CombosTerreno() const { return FCombosTerreno; }
    const std::vector<QComboBox *> &CombosEdificacao() const { return FCombosEdificacao; }

protected:
    void btNovoClick() override;
    void btEditarClick() override;
    void btSalvarClick() override;
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    TImovel &imovel() const;
    void RegistrarButtonEdits();
    void aposIniciarEdicao();
    void definirObrigatorio(QWidget *AEditor, bool AObrigatorio);
    void redesenharObrigatorios();
    void mostrarAba(QWidget *AAba, bool AVisivel);
    QWidget *campoDaFalha(int ACampo) const;
    // A part of the cartographic location as its editor's binding reads it; none while empty.
    std::optional<int32_t> parteDaInscricao(const QLineEdit *AEditor) const;
    void atualizarCidadeCorrespondencia();

    std::vector<QComboBox *> FCombosTerreno;
    std::vector<QComboBox *> FCombosEdificacao;
    bool FFatoresCarregados = false;
    bool FCopiando = false;
};
