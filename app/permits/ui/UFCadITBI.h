#pragma once
// "Cadastro de ITBI": one real-estate transfer declaration, with its acquirer and transmitter, the
// property, the transaction's dates, value, financing and registry data, its nature and up to five
// tax lines, of which the line of the parameters' ITBI revenue is added and recomputed by the form.
// Opened for one record in insertion (new or duplicate), edition or view. The tax arithmetic lives
// in TItbiCalculo, the extra parties in TContribuintesItbi / TItbiContribuintesDB; the widgets only
// render them.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "UEditorImpostos.h"
#include "UItbiCalculo.h"
#include "UItbiContribuintes.h"

#include <functional>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

struct TContribuinte;
struct TItbi;
struct TNaturezaItbi;
class TFCadITBIContribuintes;

class TFCadITBI : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadITBI(QWidget *AParent = nullptr);
    ~TFCadITBI() override;

    // The ITBI to copy into a new one; 0 for a plain new record. Set before the form is shown.
    int32_t id_itbi_para_duplicar = 0;

    void FormToObject() override;
    void ObjectToForm() override;
    void AfterSave() override;
    void HabilitarCampos(bool AHabilitar) override;
    void LimparCampos() override;

    bool ValidarITBI();
    void AtualizarCampos();
    void AtualizarCalculo();
    // The parties of one kind in the dialog (shown unless silent), then back into the list.
    void EditarContribuintes(const QString &ATipo, bool ASilencioso);
    void CarregarContribuintes(int32_t AIdItbi);
    void AtualizarBotoesContribuintes();
    void CarregarDuplicacao(int32_t AIdItbi);

    TItbiCalculo &Calculo() { return FCalculo; }
    const std::vector<TContribuinteItbiLinha> &ListaContribuintes() const { return FListaContribuintes; }
    // What the parties dialog does when shown (tests put rows in it); by default it runs modally.
    std::function<void(TFCadITBIContribuintes &)> ExibirContribuintes;
    double Fracao() const { return FFracao; }
    bool PermiteTransmitente() const { return FPermiteTransmitente; }
    bool EditandoImposto() const;

    // Handlers.
    void ed_data_transacaoExit();
    void ed_valor_transacaoPropertiesChange();
    void ed_houve_corretagemExit();
    void bt_outros_adquirentesClick();
    void bt_outros_transmitentesClick();
    void bt_corretoresClick();

    QLineEdit *ed_codigo = nullptr;
    Tarvik::TDateEdit *ed_data_transacao = nullptr, *ed_data_vencimento = nullptr;
    Tarvik::TButtonEdit *ed_natureza_transacao = nullptr, *ed_inscricao = nullptr, *ed_adquirente = nullptr,
                        *ed_transmitente = nullptr, *ed_cartorio = nullptr;
    QLabel *lb_natureza_transacao = nullptr, *lb_adquirente = nullptr, *lb_adquirente_cpf_cnpj = nullptr,
           *lb_adquirente_endereco = nullptr, *lb_transmitente = nullptr, *lb_transmitente_cpf_cnpj = nullptr,
           *lb_cartorio = nullptr;
    QLabel *lb_imovel_proprietario = nullptr, *lb_imovel_endereco = nullptr, *lb_imovel_localizacao = nullptr,
           *lb_imovel_ocupacao = nullptr, *lb_imovel_caracterizacao = nullptr, *lb_imovel_utilizacao = nullptr;
    QGroupBox *gbAdquirente = nullptr, *gbTransmitente = nullptr, *gbImovel = nullptr, *gbOutras = nullptr,
              *gbValores = nullptr, *gbDatas = nullptr;
    QPushButton *bt_outros_adquirentes = nullptr, *bt_outros_transmitentes = nullptr, *bt_corretores = nullptr;
    QComboBox *ed_financiamento = nullptr, *ed_tipo_instrumento = nullptr, *ed_cartorio_notas_uf = nullptr,
              *ed_transmitindo_totalidade_imovel = nullptr, *ed_houve_corretagem = nullptr;
    QLineEdit *ed_cartorio_notas = nullptr, *ed_cartorio_notas_municipio = nullptr, *ed_cartorio_matricula = nullptr;
    QLabel *lb_valor_financiado = nullptr, *lb_cartorio_notas = nullptr, *lb_cartorio_notas_uf = nullptr,
           *lb_cartorio_notas_municipio = nullptr, *lb_proporcao_transmitida = nullptr;
    Tarvik::TCurrencyEdit *ed_valor_transacao = nullptr, *ed_valor_financiado = nullptr, *ed_proporcao_transmitida = nullptr;
    QPlainTextEdit *ed_observacao = nullptr;

    // The tax and fee lines.
    TEditorImpostos *gbImpostos = nullptr;

protected:
    void btNovoClick() override;
    void btEditarClick() override;
    void btSalvarClick() override;
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    TItbi &itbi() const;
    bool inserindo();
    bool visualizando() const;
    void sincronizar();
    void mostrarPaginaGrid();
    void RegistrarButtonEdits();
    void naturezaEscolhida(const TNaturezaItbi *ANatureza);
    // The taxpayer the lookup found (null when none).
    void adquirenteEscolhido(const TContribuinte *AContribuinte);
    void transmitenteEscolhido(const TContribuinte *AContribuinte);
    void imovelEscolhido(std::optional<int32_t> AIdImovel);
    void botaoContribuintes(QPushButton *ABotao, const QString &ACaption, int AQuantidade);

    TItbiCalculo FCalculo;
    double FFracao = 100;
    bool FPermiteTransmitente = false;
    std::optional<int32_t> FIdProprietario;
    std::optional<int32_t> FIdAdquirente; // the acquirer the lookup found
    std::vector<TContribuinteItbiLinha> FListaContribuintes;
};
