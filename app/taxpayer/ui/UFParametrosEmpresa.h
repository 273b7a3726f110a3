#pragma once
// "Parâmetros da Empresa": the municipality's single parameters row on eight pages (identity and
// address with the revenue codes, invoice, business permit, ITBI, occupancy permit, clearance
// certificate, signatures, logos), its checks before the save, the logo and signature images,
// the next certificate and occupancy-permit numbers, and the municipality registered as a service
// taker when the row is first created.
//
// The two next numbers are shared with other workstations: a certificate takes the stored counter
// in a step of its own, an occupancy permit the sequence TB_HABITE_PK. So the save writes either
// only when the user changed it here, checking it again at that moment: an unchanged counter keeps
// the stored (possibly advanced) value, and the sequence moves only after the row was committed.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "UBuscaEnderecoCidade.h"

#include <QByteArray>
#include <QLabel>
#include <QPixmap>

#include <optional>

class QPlainTextEdit;
class QPushButton;
struct TParametro;

// An image control of the form: the JPEG bytes it holds (written as they are) and their picture.
class TImagemParametro : public QLabel {
    Q_OBJECT
public:
    explicit TImagemParametro(QWidget *AParent = nullptr);
    // Shows the bytes; false (and nothing changed) when they are no readable JPEG image, with the
    // reader's message in AErro.
    bool Carregar(const QByteArray &ABytes, QString *AErro = nullptr);
    void Limpar();
    bool TemImagem() const { return !FBytes.isEmpty(); }
    const QByteArray &Bytes() const { return FBytes; }

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void mostrar();
    QByteArray FBytes;
    QPixmap FFigura;
};

class TFParametrosEmpresa : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFParametrosEmpresa(QWidget *AParent = nullptr);

    static const QStringList Ufs;
    static const QString MsgCnpjInvalido;
    static const QString MsgLogradouroObrigatorio;
    static const QString MsgBairroObrigatorio;
    static const QString MsgTetoMulta;
    static const QString MsgSerieNota;
    static const QString MsgValidadeCertidao;
    static const QString MsgProxNumeroCertidao;
    static const QString MsgProxNumeroHabite;
    static const QString MsgImagemInvalida;
    static const QString FiltroImagem;

    // The form's own checks before the base save; the first that fails shows its message, puts
    // the focus on its editor and answers false.
    bool ValidarParametros();
    void FormToObject() override;
    void ObjectToForm() override;
    // Inside the save's transaction: the certificate counter as the save must write it.
    void BeforeSave() override;
    // Inside the save's transaction: the images, and the service taker of a first save.
    void AfterSave() override;
    // The base save, then the occupancy-permit numbering once the row is committed.
    void Salvar() override;

    void ed_ufPropertiesChange();
    void edNotaSerieExit();
    // "Alterar imagem" / "Alterar Assinatura": a JPEG file chosen into the image control.
    void CarregarImagem(TImagemParametro *AImagem);
    void CarregarImagens();
    void SalvarImagens();

    // Page 1 "Cadastro".
    Tarvik::TMaskEdit *ed_cnpj = nullptr;
    QLineEdit *ed_empresa = nullptr, *ed_slogan = nullptr, *ed_email = nullptr, *ed_site = nullptr, *ed_fone = nullptr;
    Tarvik::TCurrencyEdit *ed_multa_diaria = nullptr, *ed_multa_teto = nullptr;
    QComboBox *ed_exibir_multa_juros = nullptr;
    QComboBox *ed_uf = nullptr;
    Tarvik::TButtonEdit *ed_cidade = nullptr, *ed_logradouro = nullptr, *ed_bairro = nullptr;
    QLabel *lb_cidade = nullptr, *lb_logradouro = nullptr, *lb_bairro = nullptr;
    QLineEdit *ed_numero = nullptr, *ed_complemento = nullptr, *ed_cep = nullptr;
    Tarvik::TButtonEdit *ed_iss = nullptr, *ed_inss = nullptr, *ed_irpf = nullptr, *ed_irpj = nullptr, *ed_tll = nullptr,
                        *ed_itbi = nullptr, *ed_habite = nullptr, *ed_taxa = nullptr, *ed_iptu = nullptr, *ed_tcl = nullptr,
                        *ed_tcc = nullptr, *ed_tip = nullptr, *ed_tlp = nullptr;
    QLabel *lb_iss = nullptr, *lb_inss = nullptr, *lb_irpf = nullptr, *lb_irpj = nullptr, *lb_tll = nullptr, *lb_itbi = nullptr,
           *lb_habite = nullptr, *lb_taxa = nullptr, *lb_iptu = nullptr, *lb_tcl = nullptr, *lb_tcc = nullptr, *lb_tip = nullptr,
           *lb_tlp = nullptr;
    // Page 2 "Nota Fiscal".
    Tarvik::TButtonEdit *ed_numeracao_nota = nullptr;
    QLabel *lb_numeracao_nota = nullptr;
    QLineEdit *edNotaSerie = nullptr;
    QComboBox *ed_imprimir_op = nullptr, *ed_preencher_data_na_op = nullptr, *ed_exibir_info_credito_conta_corrente_op = nullptr,
              *ed_exibir_na_nf = nullptr, *ed_exibir_na_op = nullptr, *ed_exibir_carimbo_na_op = nullptr;
    QLineEdit *ed_assinatura_op1 = nullptr, *ed_assinatura_op2 = nullptr, *ed_assinatura_nota1 = nullptr,
              *ed_assinatura_nota2 = nullptr;
    TImagemParametro *edImgArquivoAssinaturaNF = nullptr;
    QPushButton *btnAlterarAssinaturaNF = nullptr, *btnLimparAssinaturaNF = nullptr;
    QComboBox *ed_imprimir_nota_apos_pagamento = nullptr;
    QPlainTextEdit *ed_imprimir_nota_apos_pagamento_texto = nullptr;
    // Page 3 "Alvará".
    QComboBox *ed_alvara_cobrar_taxa = nullptr, *ed_imprimir_alvara_apos_pagamento = nullptr;
    QLineEdit *ed_assinatura_alvara1 = nullptr, *ed_assinatura_alvara2 = nullptr;
    QPlainTextEdit *ed_imprimir_alvara_apos_pagamento_texto = nullptr;
    // Page 4 "ITBI".
    QLineEdit *ed_assinatura_itbi1 = nullptr, *ed_assinatura_itbi2 = nullptr;
    QComboBox *ed_imprimir_itbi_apos_pagamento = nullptr;
    QPlainTextEdit *ed_imprimir_itbi_apos_pagamento_texto = nullptr;
    // Page 5 "Habite-se".
    QLineEdit *ed_habite_prox_numero = nullptr;
    QComboBox *ed_habite_calculo = nullptr, *ed_habite_cobrar_taxa = nullptr, *ed_imprimir_habite_apos_pagamento = nullptr;
    QPlainTextEdit *ed_habite_texto1 = nullptr, *ed_habite_texto2 = nullptr, *ed_imprimir_habite_apos_pagamento_texto = nullptr;
    QLineEdit *ed_assinatura_habite1 = nullptr, *ed_assinatura_habite2 = nullptr;
    // Page 6 "Certidão Negativa".
    QLineEdit *ed_certidao_validade_dias = nullptr, *ed_certidao_prox_numero = nullptr;
    Tarvik::TButtonEdit *ed_modelo_certidao_negativa = nullptr;
    QLabel *lb_modelo_certidao_negativa = nullptr;
    QLineEdit *ed_assinatura_certidao1 = nullptr, *ed_assinatura_certidao2 = nullptr;
    // Page 7 "Outras Assinaturas".
    QLineEdit *ed_prefeito_nome = nullptr, *ed_prefeito_cargo = nullptr, *ed_secretario_nome = nullptr,
              *ed_secretario_cargo = nullptr;
    // Page 8 "Logomarcas".
    QWidget *TabSheet3 = nullptr;
    TImagemParametro *ed_logomarca1 = nullptr, *ed_logomarca2 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr;

protected:
    void btSalvarClick() override;
    void showEvent(QShowEvent *AEvent) override;
    // The base enables every editor; the address ones follow the state and city chosen.
    void HabilitarCampos(bool AHabilitar) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void RegistrarButtonEdits();
    void FormShow();
    void habilitarEndereco();
    TParametro &parametro() const;
    bool insercao();
    // The typed integer of an editor (the binding's conversion; truncated), or none.
    static std::optional<int32_t> inteiro(const QLineEdit *AEditor);

    TBuscaEnderecoCidade FBuscaEndereco;
    bool FFormShowFeito = false;
    // What ObjectToForm showed: a save moves a number only when the user changed it.
    std::optional<int32_t> FHabiteExibido;
    std::optional<int32_t> FCertidaoExibida;
    // The occupancy-permit number the save is to set once the row is committed.
    std::optional<int32_t> FHabiteAMover;
};
