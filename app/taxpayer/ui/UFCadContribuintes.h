/*
 * Declares a registration form made of main editors, tabs and three sub-lists: activities,
 * representatives and registration situations. Each sub-list pairs a table widget with a private
 * vector of shared entries, a button panel, an editing panel and a flag for an entry in progress.
 * Its click handlers are public, while the vectors and flags they share stay private. The
 * overrides at the top and in the protected part join this state to the load, save and enable
 * steps of the base form.
 */
#pragma once
// The economic registry: natural and legal persons that pay municipal taxes, with their address,
// accredited service, Simples Nacional option, licence-fee (TLL) data, payment data, CNAE
// activities, partners and representatives, and the history of registration situations. Also the
// search-only lookup form of the taxpayer editors of other forms.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "UPaginaEndereco.h"

#include <memory>
#include <vector>

// Only pointers to these classes appear below, so their names are enough here. Code that calls
// their members has to include the full Qt headers.
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;

// Incomplete types suffice for the references and shared pointers below. A shared_ptr takes its
// deleter when it is first given the object, so the form's vectors can be held without the full
// entity definitions.
struct TContribuinte;
struct TContribuinteCnae;
struct TContribuinteRepresentante;
struct TContribuinteSituacaoCadastral;

class TFCadContribuintes : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadContribuintes(QWidget *AParent = nullptr);

    // A reference, not a copy: it names the address page's own list, so the two cannot drift
    // apart.
    static inline const QStringList &Ufs = TPaginaEndereco::Ufs;
    // These strings are defined in one source file. Static initializers of other source files must
    // not read them, as the order between files is not fixed.
    static const QString MsgCpfCnpjExistente;
    static const QString TituloConsultaSimples;
    static const QString MsgConsultaSimples;
    // The Simples Nacional consultation page: an installation setting, this address by default.
    static QString EnderecoConsultaSimples();
    // Static, so the address is set without a form at hand and belongs to no single instance.
    static void SetEnderecoConsultaSimples(const QString &AEndereco);

    void FormToObject() override;
    void ObjectToForm() override;
    void AfterSave() override;
    void HabilitarCampos(bool AHabilitar) override;

    // Plain public members, not declared as slots: connect them by member pointer or call them
    // directly, since the string-based SLOT() lookup does not find them.
    void ed_tipoPropertiesChange();
    void ed_simplesExit();
    // The number tests; false after saying why, the focus back on the editor.
    bool ValidarCpfCnpj();
    bool ValidarNitPis();

    // Activities are the only sub-list with an edit handler; a representative can be added or
    // deleted here, but has no handler for editing.
    void btCnaeNovoClick();
    void btCnaeEditarClick();
    void btCnaeCancelarClick();
    void btCnaeSalvarClick();
    void btCnaeExcluirClick();
    void ed_cnae_principalClick();

    void btRepresentanteNovoClick();
    void btRepresentanteCancelarClick();
    void btRepresentanteSalvarClick();
    void btRepresentanteExcluirClick();
    void ed_representante_tipo_pessoaPropertiesChange();
    bool ValidarCpfCnpjRepresentante();

    // The situation list has no edit or delete handler, only new, cancel and save, which suits its
    // role as a history.
    void btSituacaoCadastralNovaClick();
    void btSituacaoCadastralCancelarClick();
    void btSituacaoCadastralSalvarClick();

    // Cadastro
    QLineEdit *ed_codigo = nullptr;
    // The widget pointers of this class start as null, so a test before they are assigned gives a
    // defined answer.
    QComboBox *ed_tipo = nullptr;
    Tarvik::TMaskEdit *ed_cpf_cnpj = nullptr;
    QLabel *lb_cpf_cnpj = nullptr;
    QLineEdit *ed_nome = nullptr;
    QLineEdit *ed_fantasia = nullptr;
    Tarvik::TButtonEdit *ed_servico = nullptr;
    QLabel *lb_servico = nullptr;
    Tarvik::TButtonEdit *ed_porte_empresa = nullptr;
    QLabel *lb_porte_empresa = nullptr;
    QComboBox *ed_simples = nullptr;
    QComboBox *ed_autonomo = nullptr;
    Tarvik::TMaskEdit *ed_inscricao_imobiliaria = nullptr;
    QLineEdit *ed_outro_documento = nullptr;
    Tarvik::TDateEdit *ed_data_abertura = nullptr;
    QLabel *lb_data_abertura = nullptr;
    QLineEdit *ed_inscricao_municipal = nullptr;
    QLineEdit *ed_inscricao_estadual = nullptr;
    Tarvik::TMaskEdit *ed_nit_pis = nullptr;
    // Situação Cadastral
    QWidget *TabSituacao = nullptr;
    QWidget *PanelSituacaoBotoes = nullptr;
    QWidget *PanelSituacaoEdicao = nullptr;
    QPushButton *btSituacaoCadastralNova = nullptr, *btSituacaoCadastralCancelar = nullptr, *btSituacaoCadastralSalvar = nullptr;
    Tarvik::TButtonEdit *ed_situacao_cadastral = nullptr;
    QLabel *lb_situacao_cadastral = nullptr;
    Tarvik::TButtonEdit *ed_motivo_situacao_cadastral = nullptr;
    QLabel *lb_motivo_situacao_cadastral = nullptr;
    QLineEdit *ed_situacao_cadastral_observacao = nullptr;
    QTableWidget *cdsSituacaoCadastral = nullptr;
    // Endereço
    QWidget *TabEndereco = nullptr;
    // The address editors are reached through this page object; the form declares none of its own.
    TPaginaEndereco *PaginaEndereco = nullptr;
    // CNAEs
    QWidget *TabCnae = nullptr;
    QWidget *PanelCnaeBotoes = nullptr;
    QWidget *PanelCnaeEdicao = nullptr;
    QPushButton *btCnaeNovo = nullptr, *btCnaeEditar = nullptr, *btCnaeCancelar = nullptr, *btCnaeSalvar = nullptr,
                *btCnaeExcluir = nullptr;
    Tarvik::TButtonEdit *ed_cnae = nullptr;
    QLabel *lb_cnae = nullptr;
    QCheckBox *ed_cnae_principal = nullptr;
    QTableWidget *cdsCnae = nullptr;
    // Representantes
    QWidget *TabRepresentante = nullptr;
    QWidget *PanelRepresentanteBotoes = nullptr;
    QWidget *PanelRepresentanteEdicao = nullptr;
    QPushButton *btRepresentanteNovo = nullptr, *btRepresentanteCancelar = nullptr, *btRepresentanteSalvar = nullptr,
                *btRepresentanteExcluir = nullptr;
    QComboBox *ed_representante_tipo = nullptr;
    QComboBox *ed_representante_tipo_pessoa = nullptr;
    Tarvik::TMaskEdit *ed_representante_cpf_cnpj = nullptr;
    QLabel *lb_representante_cpf_cnpj = nullptr;
    QLineEdit *ed_representante_nome = nullptr;
    QTableWidget *cdsRepresentante = nullptr;
    // Dados de Pagamento
    QWidget *TabPagamento = nullptr;
    QLineEdit *ed_pagamento_banco = nullptr, *ed_pagamento_agencia = nullptr, *ed_pagamento_conta = nullptr;
    // Outras Informações
    QWidget *TabOutras = nullptr;
    // The area is the one licence-fee figure with a numeric editor. The counts that follow are
    // plain line edits, so their values arrive as text and an empty one needs a decision when
    // converted.
    Tarvik::TCurrencyEdit *ed_tll_area_comercial = nullptr;
    QLineEdit *ed_tll_numero_empregados = nullptr, *ed_tll_hoteis_numero_quartos = nullptr,
              *ed_tll_hospitais_numero_leitos = nullptr, *ed_tll_barbeiro_numero_cadeiras = nullptr,
              *ed_tll_cinema_teatro_numero_lugares = nullptr, *ed_tll_jogos_numero_mesas = nullptr,
              *ed_tll_jogos_numero_pistas = nullptr, *ed_tll_jogos_numero_aparelhos = nullptr,
              *ed_tll_ensino_numero_salas = nullptr;
    // Observação
    QWidget *TabObservacao = nullptr;
    QPlainTextEdit *ed_observacao = nullptr;

    // The entries the sub-list rows stand for, row by row.
    const std::vector<std::shared_ptr<TContribuinteCnae>> &LinhasCnae() const { return FCnaes; }
    // Returns the live vector without copying it, so iterators taken from it go stale once rows
    // are added or removed. The const covers the vector only: the entries behind the pointers can
    // still be changed by the caller.
    const std::vector<std::shared_ptr<TContribuinteRepresentante>> &LinhasRepresentante() const { return FRepresentantes; }

protected:
    void btNovoClick() override;
    void btEditarClick() override;
    void btSalvarClick() override;
    // Qt calls this only for objects on which the form was installed as a filter; returning true
    // stops the event from reaching the object.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Hands out a modifiable entity even from a const method, so a const form does not protect its
    // data.
    TContribuinte &contribuinte() const;
    bool editando() const;
    QString tipo() const;
    int32_t idEditado() const;
    bool cancelando() const;
    void repintar();
    void mostrarAbaOutras();
    void mostrarCnaes();
    void mostrarRepresentantes();
    void mostrarSituacoes();
    // The three bar methods share one signature. Two adjacent bools can be swapped without a
    // compiler complaint, so keep the order: visible, then editing.
    void barraCnae(bool AVisivel, bool AEditando);
    void barraRepresentante(bool AVisivel, bool AEditando);
    void barraSituacao(bool AVisivel, bool AEditando);
    void travarAbas(bool ATravar);
    void estadosDasBarras();

    // The position in the vector is the row in the table: the third row, index 2, is FCnaes[2].
    // Adding, removing or sorting on one side alone would make a handler act on the wrong entry.
    std::vector<std::shared_ptr<TContribuinteCnae>> FCnaes;
    std::vector<std::shared_ptr<TContribuinteRepresentante>> FRepresentantes;
    // Unlike the two vectors above, this one has no public accessor.
    std::vector<std::shared_ptr<TContribuinteSituacaoCadastral>> FSituacoes;
    // Activities carry two flags where the other lists have one; they are also the only list with
    // both a new and an edit handler.
    bool FEditandoCnae = false;
    bool FCnaeEmEdicao = false;
    bool FRepresentanteEmEdicao = false;
    bool FSituacaoEmEdicao = false;
    // Held by the base entity type, so specific fields need a cast. It starts empty and must be
    // tested or assigned before use.
    std::shared_ptr<Tarvik::TEntity> FStatusAntesDaEntrada;
    bool FValidando = false;
};
