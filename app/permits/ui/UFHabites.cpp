#include "UFHabites.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "UCicloDocumento.Tela.h"
#include "UFImprimirHabite.h"
#include "UFCadHabite.h"
#include "UFFiltroSimples.h"
#include "UServicoDocumento.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

using namespace Tarvik;

const QString TFHabites::FormularioHabite = QStringLiteral("TFCadHabite");

namespace {

QString estiloSituacaoHabite(const QVariant &AValor)
{
    const QString situacao = AValor.toString();
    if (situacao == QStringLiteral("EMITIDO"))
        return QStringLiteral("stDocumentoEmitido");
    if (situacao == QStringLiteral("LANÇADO"))
        return QStringLiteral("stDocumentoLancado");
    if (situacao == QStringLiteral("CANCELADO"))
        return QStringLiteral("stDocumentoCancelado");
    return {};
}

std::shared_ptr<IHabiteService> habites() { return GlobalContainer().Resolve<IHabiteService>(); }

} // namespace

QString TFHabites::SqlHabites()
{
    QString linhas;
    for (int n = 1; n <= 5; ++n)
        for (const char *campo : {"ID", "TIPO_RECEITA", "TIPO_VALOR", "BASE_CALCULO", "REFERENCIA", "VALOR"})
            linhas += QStringLiteral("h.REC%1_%2, ").arg(n).arg(QLatin1String(campo));
    return QStringLiteral("select trim(case h.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'E' then "
                          "'EMITIDO' end) as status_descricao, h.ID_HABITE, h.TIPO, h.DATA_EMISSAO, h.DATA_VENCIMENTO, "
                          "h.OBRA_NOME, h.OBRA_ART, h.OBRA_AREA_TOTAL, h.OBRA_QTD_UNIDADES, h.OBRA_DATA_INICIAL, "
                          "h.OBRA_DATA_FINAL, h.NUMERO_ALVARA, h.ID_LOGRADOURO, h.ENDERECO_NUMERO, h.ENDERECO_COMPLEMENTO, "
                          "h.ID_BAIRRO, h.CEP, h.ID_CONTRIBUINTE, h.RESPONSAVEL_TECNICO, h.CREA_NUM, h.CREA_UF, "
                          "h.BASE_CALCULO, ") +
           linhas +
           QStringLiteral("h.VALOR_TOTAL_RECEITAS, h.QTD_IMPRESSAO, h.STATUS, h.CANCELAMENTO_DATA, h.CANCELAMENTO_MOTIVO, "
                          "c.tipo as c_tipo, "
                          "case when trim(c.cpf_cnpj) = '' then null "
                          "when c.tipo = 'F' then substring(c.cpf_cnpj from 1 for 3) || '.' || substring(c.cpf_cnpj from 4 "
                          "for 3) || '.' || substring(c.cpf_cnpj from 7 for 3) || '-' || substring(c.cpf_cnpj from 10 for 2) "
                          "when c.tipo = 'J' then substring(c.cpf_cnpj from 1 for 2) || '.' || substring(c.cpf_cnpj from 3 "
                          "for 3) || '.' || substring(c.cpf_cnpj from 6 for 3) || '/' || substring(c.cpf_cnpj from 9 for 4) "
                          "|| '-' || substring(c.cpf_cnpj from 13 for 2) else null end as c_cpf_cnpj, "
                          "c.nome as c_nome, trim(coalesce(lt.descricao, '') || ' ' || coalesce(l.descricao, '')) as logradouro, "
                          "b.descricao as bairro, ci.descricao as cidade, ci.uf as uf "
                          "from tb_habite h "
                          "inner join tb_contribuinte c on (c.id_contribuinte = h.id_contribuinte) "
                          "left join tb_logradouro l on (l.id_logradouro = h.id_logradouro) "
                          "left join tb_logradouro_tipo lt on (lt.id_tipo_logradouro = l.id_logradouro_tipo) "
                          "left join tb_bairro b on (b.id_bairro = h.id_bairro) "
                          "left join tc_cidade ci on (ci.id_cidade = b.id_cidade)");
}

TFHabites::TFHabites(QWidget *AParent)
    : TFTarvikUIBaseLista(QStringLiteral("Certidões de Habite-se"), QStringLiteral("FHabites"), AParent)
{
    SetSQLQuery(SqlHabites());
    DefinirCampoId(QStringLiteral("ID_HABITE"));
    const QString data = QStringLiteral("dd/mm/yyyy");
    const QString dinheiro = QStringLiteral("#,0.00");
    const auto coluna = [this](const QString &AField, const QString &ACaption, int ABanda, int ALargura,
                               TFieldKind AKind = TFieldKind::fkText, const QString &AFormato = QString(),
                               bool AVisivel = true) {
        TGridColumn c(QStringLiteral("view") + AField, AField, ACaption, ABanda, ALargura, AFormato, AKind);
        c.Visible = AVisivel;
        return Coluna(c);
    };
    const int habite = AdicionarBanda(QStringLiteral("HABITE-SE"));
    {
        TGridColumn situacao(QStringLiteral("viewSTATUS_DESCRICAO"), QStringLiteral("STATUS_DESCRICAO"),
                             QStringLiteral("SITUAÇÃO"), habite, 95);
        situacao.StyleRule = estiloSituacaoHabite;
        Coluna(situacao);
    }
    {
        TGridColumn codigo(QStringLiteral("viewID_HABITE"), QStringLiteral("ID_HABITE"), QStringLiteral("CÓDIGO"), habite, 90,
                           QString(), TFieldKind::fkInteger);
        codigo.ContentStyle = QStringLiteral("stTextColorRed");
        Coluna(codigo);
    }
    coluna(QStringLiteral("TIPO"), QStringLiteral("TIPO"), habite, 60);
    coluna(QStringLiteral("DATA_EMISSAO"), QStringLiteral("EMISSÃO"), habite, 105, TFieldKind::fkDate, data);
    coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), habite, 115, TFieldKind::fkDate, data);
    coluna(QStringLiteral("NUMERO_ALVARA"), QStringLiteral("ALVARÁ"), habite, 90);
    coluna(QStringLiteral("VALOR_TOTAL_RECEITAS"), QStringLiteral("TOTAL RECEITAS"), habite, 140, TFieldKind::fkNumeric, dinheiro);
    {
        // Hidden; the buttons follow it.
        TGridColumn status(QStringLiteral("viewSTATUS"), QStringLiteral("STATUS"), QStringLiteral("STATUS"), habite, 50);
        status.Visible = false;
        Coluna(status);
    }
    coluna(QStringLiteral("BASE_CALCULO"), QStringLiteral("BASE DE CÁLCULO"), habite, 120, TFieldKind::fkNumeric, dinheiro, false);
    coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA CANCELAMENTO"), habite, 130, TFieldKind::fkDate, data,
           false);
    coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO CANCELAMENTO"), habite, 220, TFieldKind::fkText, {},
           false);

    const int contribuinte = AdicionarBanda(QStringLiteral("CONTRIBUINTE"));
    coluna(QStringLiteral("ID_CONTRIBUINTE"), QStringLiteral("CÓDIGO"), contribuinte, 90, TFieldKind::fkInteger);
    coluna(QStringLiteral("C_TIPO"), QStringLiteral("TIPO"), contribuinte, 60);
    coluna(QStringLiteral("C_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), contribuinte, 150);
    coluna(QStringLiteral("C_NOME"), QStringLiteral("NOME"), contribuinte, 240);

    const int obra = AdicionarBanda(QStringLiteral("OBRA"));
    coluna(QStringLiteral("OBRA_NOME"), QStringLiteral("NOME DA OBRA"), obra, 220);
    coluna(QStringLiteral("OBRA_ART"), QStringLiteral("ART"), obra, 110, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("OBRA_AREA_TOTAL"), QStringLiteral("ÁREA TOTAL"), obra, 110, TFieldKind::fkNumeric, dinheiro, false);
    coluna(QStringLiteral("OBRA_QTD_UNIDADES"), QStringLiteral("QTD UNIDADES"), obra, 110, TFieldKind::fkInteger,
           QStringLiteral("#,0"), false);
    coluna(QStringLiteral("OBRA_DATA_INICIAL"), QStringLiteral("DATA INICIAL"), obra, 110, TFieldKind::fkDate, data, false);
    coluna(QStringLiteral("OBRA_DATA_FINAL"), QStringLiteral("DATA FINAL"), obra, 110, TFieldKind::fkDate, data, false);

    const int endereco = AdicionarBanda(QStringLiteral("ENDEREÇO DA OBRA"));
    coluna(QStringLiteral("LOGRADOURO"), QStringLiteral("LOGRADOURO"), endereco, 220);
    coluna(QStringLiteral("ENDERECO_NUMERO"), QStringLiteral("NÚMERO"), endereco, 80);
    coluna(QStringLiteral("BAIRRO"), QStringLiteral("BAIRRO"), endereco, 150);
    coluna(QStringLiteral("ID_LOGRADOURO"), QStringLiteral("CÓDIGO LOGRADOURO"), endereco, 140, TFieldKind::fkInteger, {}, false);
    coluna(QStringLiteral("ENDERECO_COMPLEMENTO"), QStringLiteral("COMPLEMENTO"), endereco, 150, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("ID_BAIRRO"), QStringLiteral("CÓDIGO BAIRRO"), endereco, 120, TFieldKind::fkInteger, {}, false);
    coluna(QStringLiteral("CEP"), QStringLiteral("CEP"), endereco, 90, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("CIDADE"), QStringLiteral("CIDADE"), endereco, 150, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("UF"), QStringLiteral("UF"), endereco, 50, TFieldKind::fkText, {}, false);

    const int responsavel = AdicionarBanda(QStringLiteral("RESPONSÁVEL TÉCNICO"));
    coluna(QStringLiteral("RESPONSAVEL_TECNICO"), QStringLiteral("RESPONSÁVEL TÉCNICO"), responsavel, 220);
    coluna(QStringLiteral("CREA_NUM"), QStringLiteral("NÚMERO CREA"), responsavel, 110);
    coluna(QStringLiteral("CREA_UF"), QStringLiteral("UF CREA"), responsavel, 80);

    AddOrder(QStringLiteral("DATA_EMISSAO"), odDescending);
    AddOrder(QStringLiteral("ID_HABITE"), odDescending);
    FiltrarMesAtual(QStringLiteral("DATA_EMISSAO"));

    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbHabitesEmitidos"), QStringLiteral("Habite-se Emitidos = %1"), QColor(0, 128, 0),
                             StatusDocumentoEmitido);
    AdicionarContadorDeValor(QStringLiteral("lbHabitesLancados"), QStringLiteral("Habite-se Lançados = %1"), QColor(0, 128, 192),
                             StatusDocumentoLancado);
    AdicionarContadorDeValor(QStringLiteral("lbHabitesCancelados"), QStringLiteral("Habite-se Cancelados = %1"), QColor(255, 0, 0),
                             StatusDocumentoCancelado);

    bt_inserir = AdicionarBotao(QStringLiteral("bt_inserir"), QStringLiteral("&Novo Habite-se"), [this] { NovoHabite(); });
    bt_editar = AdicionarBotao(QStringLiteral("bt_editar"), QStringLiteral("&Editar Habite-se"), [this] { EditarHabite(); });
    bt_imprimir = AdicionarBotao(QStringLiteral("bt_imprimir"), QStringLiteral("Em&itir Habite-se"),
                                 [this] { EmitirSelecionado(true); });
    bt_cancelar = AdicionarBotao(QStringLiteral("bt_cancelar"), QStringLiteral("&Cancelar Habite-se"),
                                 [this] { CancelarSelecionado(); });
    bt_duplicar = AdicionarBotao(QStringLiteral("bt_duplicar"), QStringLiteral("&Duplicar Habite-se"),
                                 [this] { DuplicarHabite(); });
    bt_filtrar = AdicionarBotao(QStringLiteral("bt_filtrar"), QStringLiteral("&Filtrar Habite-se"), [this] { AbrirFiltro(); });
    RzToolButton1 = AdicionarBotao(QStringLiteral("RzToolButton1"), QStringLiteral("Exportar"), [this] { Exportar(); }, true);

    MenuInserirHabite = AdicionarItemMenu(QStringLiteral("MenuInserirHabite"), QStringLiteral("Novo Habite-se"),
                                          [this] { NovoHabite(); });
    MenuDuplicarHabite = AdicionarItemMenu(QStringLiteral("MenuDuplicarHabite"), QStringLiteral("Duplicar Habite-se"),
                                           [this] { DuplicarHabite(); });
    MenuEditarHabite = AdicionarItemMenu(QStringLiteral("MenuEditarHabite"), QStringLiteral("Editar Habite-se"),
                                         [this] { EditarHabite(); });
    MenuCancelarHabite = AdicionarItemMenu(QStringLiteral("MenuCancelarHabite"), QStringLiteral("Cancelar Habite-se"),
                                           [this] { CancelarSelecionado(); });
    MenuImprimirHabite = AdicionarItemMenu(QStringLiteral("MenuImprimirHabite"), QStringLiteral("Emitir Habite-se"),
                                           [this] { EmitirSelecionado(false); });
    FiltrarHabites1 = AdicionarItemMenu(QStringLiteral("FiltrarHabites1"), QStringLiteral("Filtrar Habite-se"),
                                        [this] { AbrirFiltro(); });
    HabilitarBotoes();
}

int32_t TFHabites::idAtual() const { return ValorAtual(QStringLiteral("ID_HABITE")).toInt(); }

QString TFHabites::statusAtual() const { return ValorAtual(QStringLiteral("STATUS")).toString(); }

void TFHabites::HabilitarBotoes()
{
    const bool linha = PossuiRegistros();
    const bool ativo = linha && statusAtual() != QStringLiteral("C");
    bt_inserir->setEnabled(true);
    bt_duplicar->setEnabled(linha);
    bt_editar->setEnabled(linha);
    bt_imprimir->setEnabled(ativo);
    bt_cancelar->setEnabled(ativo);
}

void TFHabites::HabilitarMenu()
{
    // A cancelled permit opens for viewing from the toolbar only.
    const bool linha = PossuiRegistros();
    const bool ativo = linha && statusAtual() != QStringLiteral("C");
    MenuInserirHabite->setEnabled(true);
    MenuDuplicarHabite->setEnabled(linha);
    MenuImprimirHabite->setEnabled(ativo);
    MenuEditarHabite->setEnabled(ativo);
    MenuCancelarHabite->setEnabled(ativo);
}

void TFHabites::NovoHabite() { abrirNovoHabite(QStringLiteral("LAN_HABITE_INS"), 0); }

void TFHabites::DuplicarHabite()
{
    if (!PossuiRegistros())
        return;
    abrirNovoHabite(QStringLiteral("LAN_HABITE_DUP"), idAtual());
}

void TFHabites::abrirNovoHabite(const QString &APermissao, int32_t AIdParaDuplicar)
{
    VerificarPermissao(APermissao);
    const auto parametro = GlobalContainer().Resolve<IParametroService>()->getParametroFromDB();
    GlobalContainer().Resolve<IReceitaService>()->VerificarReceita(parametro ? parametro->IdReceitaHabite : std::nullopt,
                                                                   QStringLiteral("Habite-se"));
    auto habite = std::make_shared<THabite>();
    TFormCadastroEntry entry;
    entry.Entity = habite;
    entry.Modo = TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes;
    if (AIdParaDuplicar > 0)
        entry.BeforeShowProc = [AIdParaDuplicar](const TBeforeShowArgs &AArgs) {
            if (auto *form = dynamic_cast<TFCadHabite *>(AArgs.Form))
                form->id_habite_para_duplicar = AIdParaDuplicar;
        };
    QPointer<TFHabites> self(this);
    entry.AfterCloseProc = [self, habite, AIdParaDuplicar](const TAfterCloseArgs &AArgs) {
        if (!self)
            return;
        const int32_t salvo = IdSalvo<THabite>(AArgs, habite, &THabite::IdHabite);
        Executar([&] {
            if (salvo > 0) {
                self->SetIdDocumento(salvo);
                self->emitir(salvo);
            } else if (AIdParaDuplicar > 0) {
                self->SetIdDocumento(AIdParaDuplicar);
            }
        });
        if (self)
            self->AtualizarDados();
    };
    TFormManager::GetInstance()->ShowMDIChild(FormularioHabite, entry);
}

void TFHabites::EditarHabite()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_HABITE_EDI"));
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
    auto habite = std::dynamic_pointer_cast<THabite>(dao->Find(typeid(THabite), QVariant(idAtual())));
    if (!habite)
        return;
    SetIdDocumento(habite->IdHabite);
    TFormCadastroEntry entry;
    entry.DAO = dao;
    entry.Entity = habite;
    const QString status = habite->Status.value_or(QString());
    if (status == QStringLiteral("L")) {
        entry.Titulo = QStringLiteral("Edição de Habite-se");
        entry.Modo = TModo(modoEdicao | pnlBotoes | pnlCadastro) | TodosOsBotoes;
    } else {
        entry.Modo = TModo(modoVisualizacao | pnlCadastro);
        entry.Titulo = status == QStringLiteral("C") ? QStringLiteral("Visualização de Habite-se   [HABITE-SE CANCELADO]")
                                                     : QStringLiteral("Visualização de Habite-se   [HABITE-SE JÁ EMITIDO]");
    }
    QPointer<TFHabites> self(this);
    entry.AfterCloseProc = [self](const TAfterCloseArgs &) {
        if (self)
            self->AtualizarDados();
    };
    TFormManager::GetInstance()->ShowMDIChild(FormularioHabite, entry);
}

void TFHabites::emitir(int32_t AId)
{
    VerificarPermissao(QStringLiteral("LAN_HABITE_EMI"));
    SetIdDocumento(AId);
    EmitirHabiteComDialogo(*habites(), AId, true);
}

void TFHabites::EmitirSelecionado(bool AAtualizar)
{
    if (!PossuiRegistros())
        return;
    emitir(idAtual());
    if (AAtualizar)
        AtualizarDados();
}

void TFHabites::CancelarSelecionado()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_HABITE_CAN"));
    const int32_t id = idAtual();
    CancelarHabitePelaTela(*habites(), id);
    SetIdDocumento(id);
    AtualizarDados();
    UserInteraction().ShowMessage(mtInformation, QString(), QStringLiteral("Habite-se Cancelado!"));
}

void TFHabites::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"),
                                   {QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")},
                                   {QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")});
    ADialogo.AdicionarItemCombobox(QStringLiteral("Tipo"), QStringLiteral("TIPO"), {QStringLiteral("P"), QStringLiteral("T")},
                                   {QStringLiteral("P - Parcial"), QStringLiteral("T - Total")});
    ADialogo.AdicionarItemInteiro(QStringLiteral("Número do Habite-se"), QStringLiteral("ID_HABITE"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_EMISSAO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Contribuinte"), QStringLiteral("C_NOME"));
}

void CancelarHabitePelaTela(IHabiteService &AHabites, int32_t AId)
{
    AHabites.CancelarHabite(
        AId, PedirMotivoCancelamento(QStringLiteral("Cancelamento de Habite-se"), QStringLiteral("Informe o motivo do cancelamento: ")));
}
