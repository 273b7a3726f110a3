#include "UFAlvaras.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "UCicloDocumento.Tela.h"
#include "UFImprimirAlvara.h"
#include "UFCadAlvara.h"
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

const QString TFAlvaras::FormularioAlvara = QStringLiteral("TFCadAlvara");

namespace {

QString estiloSituacaoAlvara(const QVariant &AValor)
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

std::shared_ptr<IAlvaraService> alvaras() { return GlobalContainer().Resolve<IAlvaraService>(); }

} // namespace

QString TFAlvaras::SqlAlvaras()
{
    QString linhas;
    for (int n = 1; n <= 5; ++n)
        for (const char *campo : {"ID", "TIPO_RECEITA", "TIPO_VALOR", "BASE_CALCULO", "REFERENCIA", "VALOR"})
            linhas += QStringLiteral("A.REC%1_%2, ").arg(n).arg(QLatin1String(campo));
    return QStringLiteral("select trim(case a.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'E' then "
                          "'EMITIDO' end) as status_descricao, A.ID_ALVARA, A.DATA_LANCAMENTO, A.DATA_VENCIMENTO, "
                          "A.DATA_INICIO, A.DATA_FIM, A.ID_TIPO_ALVARA, A.ID_CONTRIBUINTE, A.BASE_CALCULO, A.QTD_IMPRESSAO, "
                          "A.HORARIO_FUNCIONAMENTO_SEM, A.HORARIO_FUNCIONAMENTO_SAB, A.HORARIO_FUNCIONAMENTO_DOM, A.STATUS, "
                          "A.CANCELAMENTO_DATA, A.CANCELAMENTO_MOTIVO, ") +
           linhas +
           QStringLiteral("A.VALOR_TOTAL_RECEITAS, c.tipo as contribuinte_tipo, "
                          "case when trim(c.cpf_cnpj) = '' then null "
                          "when c.tipo = 'F' then substring(c.cpf_cnpj from 1 for 3) || '.' || substring(c.cpf_cnpj from 4 "
                          "for 3) || '.' || substring(c.cpf_cnpj from 7 for 3) || '-' || substring(c.cpf_cnpj from 10 for 2) "
                          "when c.tipo = 'J' then substring(c.cpf_cnpj from 1 for 2) || '.' || substring(c.cpf_cnpj from 3 "
                          "for 3) || '.' || substring(c.cpf_cnpj from 6 for 3) || '/' || substring(c.cpf_cnpj from 9 for 4) "
                          "|| '-' || substring(c.cpf_cnpj from 13 for 2) else null end as contribuinte_cpf_cnpj, "
                          "c.nome as contribuinte_nome, ta.descricao as tipo_alvara, ac.cnae as cnae_principal_codigo, "
                          "ac.descricao as cnae_principal_descricao "
                          "from tb_alvara a "
                          "inner join tb_alvara_tipo ta on (ta.id_tipo_alvara = a.id_tipo_alvara) "
                          "left join tb_alvara_cnae ac on (ac.alvara_id = a.id_alvara and ac.principal = 'S') "
                          "inner join tb_contribuinte c on (c.id_contribuinte = a.id_contribuinte)");
}

TFAlvaras::TFAlvaras(QWidget *AParent) : TFTarvikUIBaseLista(QStringLiteral("Alvarás"), QStringLiteral("FAlvaras"), AParent)
{
    SetSQLQuery(SqlAlvaras());
    DefinirCampoId(QStringLiteral("ID_ALVARA"));
    const QString data = QStringLiteral("dd/mm/yyyy");
    const QString dinheiro = QStringLiteral("#,0.00");
    const auto coluna = [this](const QString &AField, const QString &ACaption, int ABanda, int ALargura,
                               TFieldKind AKind = TFieldKind::fkText, const QString &AFormato = QString(),
                               bool AVisivel = true) {
        TGridColumn c(QStringLiteral("view") + AField, AField, ACaption, ABanda, ALargura, AFormato, AKind);
        c.Visible = AVisivel;
        return Coluna(c);
    };
    const int alvara = AdicionarBanda(QStringLiteral("ALVARÁ"));
    {
        TGridColumn situacao(QStringLiteral("viewSTATUS_DESCRICAO"), QStringLiteral("STATUS_DESCRICAO"),
                             QStringLiteral("SITUAÇÃO"), alvara, 95);
        situacao.StyleRule = estiloSituacaoAlvara;
        Coluna(situacao);
    }
    coluna(QStringLiteral("ID_ALVARA"), QStringLiteral("CÓDIGO"), alvara, 100, TFieldKind::fkInteger);
    coluna(QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("LANÇAMENTO"), alvara, 130, TFieldKind::fkDate, data);
    coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), alvara, 120, TFieldKind::fkDate, data);
    coluna(QStringLiteral("DATA_INICIO"), QStringLiteral("DATA INÍCIO"), alvara, 95, TFieldKind::fkDate, data, false);
    coluna(QStringLiteral("DATA_FIM"), QStringLiteral("DATA FIM"), alvara, 95, TFieldKind::fkDate, data, false);
    coluna(QStringLiteral("BASE_CALCULO"), QStringLiteral("BASE DE CÁLCULO"), alvara, 110, TFieldKind::fkNumeric, dinheiro, false);
    {
        TGridColumn status(QStringLiteral("viewSTATUS"), QStringLiteral("STATUS"), QStringLiteral("STATUS"), alvara, 50);
        status.Visible = false;
        Coluna(status);
    }
    coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA DE CANCELAMENTO"), alvara, 130, TFieldKind::fkDate, data,
           false);
    coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO DO CANCELAMENTO"), alvara, 220, TFieldKind::fkText, {},
           false);
    coluna(QStringLiteral("VALOR_TOTAL_RECEITAS"), QStringLiteral("TOTAL RECEITAS"), alvara, 140, TFieldKind::fkNumeric, dinheiro);

    const int contribuinte = AdicionarBanda(QStringLiteral("CONTRIBUINTE"));
    coluna(QStringLiteral("ID_CONTRIBUINTE"), QStringLiteral("CÓDIGO"), contribuinte, 95, TFieldKind::fkInteger);
    coluna(QStringLiteral("CONTRIBUINTE_TIPO"), QStringLiteral("TIPO"), contribuinte, 70);
    coluna(QStringLiteral("CONTRIBUINTE_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), contribuinte, 150);
    coluna(QStringLiteral("CONTRIBUINTE_NOME"), QStringLiteral("NOME DO CONTRIBUINTE"), contribuinte, 240);
    const int tipo = AdicionarBanda(QStringLiteral("TIPO DE ALVARÁ"));
    coluna(QStringLiteral("ID_TIPO_ALVARA"), QStringLiteral("CÓDIGO"), tipo, 95, TFieldKind::fkInteger);
    coluna(QStringLiteral("TIPO_ALVARA"), QStringLiteral("TIPO DE ALVARÁ"), tipo, 200);
    const int cnae = AdicionarBanda(QStringLiteral("CNAE PRINCIPAL"));
    coluna(QStringLiteral("CNAE_PRINCIPAL_CODIGO"), QStringLiteral("CÓDIGO"), cnae, 90);
    coluna(QStringLiteral("CNAE_PRINCIPAL_DESCRICAO"), QStringLiteral("DESCRIÇÃO"), cnae, 260);

    AddOrder(QStringLiteral("DATA_LANCAMENTO"), odDescending);
    AddOrder(QStringLiteral("ID_ALVARA"), odDescending);
    FiltrarMesAtual(QStringLiteral("DATA_LANCAMENTO"));

    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbAlvarasEmitidos"), QStringLiteral("Alvarás Emitidos = %1"), QColor(0, 128, 0),
                             StatusDocumentoEmitido);
    AdicionarContadorDeValor(QStringLiteral("lbAlvarasLancados"), QStringLiteral("Alvarás Lançados = %1"), QColor(0, 128, 192),
                             StatusDocumentoLancado);
    AdicionarContadorDeValor(QStringLiteral("lbAlvarasCancelados"), QStringLiteral("Alvarás Cancelados = %1"), QColor(255, 0, 0),
                             StatusDocumentoCancelado);

    bt_inserir = AdicionarBotao(QStringLiteral("bt_inserir"), QStringLiteral("&Novo Alvará"), [this] { NovoAlvara(); });
    bt_editar = AdicionarBotao(QStringLiteral("bt_editar"), QStringLiteral("&Editar Alvará"), [this] { EditarAlvara(); });
    bt_imprimir = AdicionarBotao(QStringLiteral("bt_imprimir"), QStringLiteral("Em&itir Alvará"),
                                 [this] { EmitirSelecionado(true); });
    bt_cancelar = AdicionarBotao(QStringLiteral("bt_cancelar"), QStringLiteral("&Cancelar Alvará"),
                                 [this] { CancelarSelecionado(); });
    bt_duplicar = AdicionarBotao(QStringLiteral("bt_duplicar"), QStringLiteral("&Duplicar Alvará"), [this] { DuplicarAlvara(); });
    bt_filtrar = AdicionarBotao(QStringLiteral("bt_filtrar"), QStringLiteral("Filtrar Alvarás"), [this] { AbrirFiltro(); });
    RzToolButton1 = AdicionarBotao(QStringLiteral("RzToolButton1"), QStringLiteral("Exportar"), [this] { Exportar(); }, true);

    MenuInserirNota = AdicionarItemMenu(QStringLiteral("MenuInserirNota"), QStringLiteral("Incluir Alvará"),
                                        [this] { NovoAlvara(); });
    MenuDuplicarNota = AdicionarItemMenu(QStringLiteral("MenuDuplicarNota"), QStringLiteral("Duplicar Alvará"),
                                         [this] { DuplicarAlvara(); });
    MenuEditarNota = AdicionarItemMenu(QStringLiteral("MenuEditarNota"), QStringLiteral("Editar Alvará"),
                                       [this] { EditarAlvara(); });
    MenuCancelarNota = AdicionarItemMenu(QStringLiteral("MenuCancelarNota"), QStringLiteral("Cancelar Alvará"),
                                         [this] { CancelarSelecionado(); });
    MenuImprimirNota = AdicionarItemMenu(QStringLiteral("MenuImprimirNota"), QStringLiteral("Imprimir Alvará"),
                                         [this] { EmitirSelecionado(false); });
    FiltrarNotas1 = AdicionarItemMenu(QStringLiteral("FiltrarNotas1"), QStringLiteral("Filtrar Alvarás"),
                                      [this] { AbrirFiltro(); });
    HabilitarBotoes();
}

int32_t TFAlvaras::idAtual() const { return ValorAtual(QStringLiteral("ID_ALVARA")).toInt(); }

QString TFAlvaras::statusAtual() const { return ValorAtual(QStringLiteral("STATUS")).toString(); }

void TFAlvaras::HabilitarBotoes()
{
    const bool linha = PossuiRegistros();
    const bool ativo = linha && statusAtual() != QStringLiteral("C");
    bt_inserir->setEnabled(true);
    bt_duplicar->setEnabled(linha);
    bt_editar->setEnabled(linha);
    bt_imprimir->setEnabled(ativo);
    bt_cancelar->setEnabled(ativo);
}

void TFAlvaras::HabilitarMenu()
{
    // A cancelled permit opens for viewing from the toolbar only.
    const bool linha = PossuiRegistros();
    const bool ativo = linha && statusAtual() != QStringLiteral("C");
    MenuInserirNota->setEnabled(true);
    MenuDuplicarNota->setEnabled(linha);
    MenuImprimirNota->setEnabled(ativo);
    MenuEditarNota->setEnabled(ativo);
    MenuCancelarNota->setEnabled(ativo);
}

void TFAlvaras::NovoAlvara() { abrirNovoAlvara(QStringLiteral("LAN_ALV_INS"), 0); }

void TFAlvaras::DuplicarAlvara()
{
    if (!PossuiRegistros())
        return;
    abrirNovoAlvara(QStringLiteral("LAN_ALV_DUP"), idAtual());
}

void TFAlvaras::abrirNovoAlvara(const QString &APermissao, int32_t AIdParaDuplicar)
{
    VerificarPermissao(APermissao);
    const auto parametro = GlobalContainer().Resolve<IParametroService>()->getParametroFromDB();
    GlobalContainer().Resolve<IReceitaService>()->VerificarReceita(parametro ? parametro->IdReceitaTll : std::nullopt,
                                                                   QStringLiteral("TLL"));
    auto alvara = std::make_shared<TAlvara>();
    TFormCadastroEntry entry;
    entry.Entity = alvara;
    entry.Modo = TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes;
    if (AIdParaDuplicar > 0)
        entry.BeforeShowProc = [AIdParaDuplicar](const TBeforeShowArgs &AArgs) {
            if (auto *form = dynamic_cast<TFCadAlvara *>(AArgs.Form))
                form->id_alvara_para_duplicar = AIdParaDuplicar;
        };
    QPointer<TFAlvaras> self(this);
    entry.AfterCloseProc = [self, alvara, AIdParaDuplicar](const TAfterCloseArgs &AArgs) {
        if (!self)
            return;
        const int32_t salvo = IdSalvo<TAlvara>(AArgs, alvara, &TAlvara::IdAlvara);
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
    TFormManager::GetInstance()->ShowMDIChild(FormularioAlvara, entry);
}

void TFAlvaras::EditarAlvara()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_ALV_EDI"));
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
    auto alvara = std::dynamic_pointer_cast<TAlvara>(dao->Find(typeid(TAlvara), QVariant(idAtual())));
    if (!alvara)
        return;
    SetIdDocumento(alvara->IdAlvara);
    TFormCadastroEntry entry;
    entry.DAO = dao;
    entry.Entity = alvara;
    const QString status = alvara->Status.value_or(QString());
    if (status == QStringLiteral("L")) {
        entry.Titulo = QStringLiteral("Edição de Alvará");
        entry.Modo = TModo(modoEdicao | pnlBotoes | pnlCadastro) | TodosOsBotoes;
    } else {
        entry.Modo = TModo(modoVisualizacao | pnlCadastro);
        entry.Titulo = status == QStringLiteral("C") ? QStringLiteral("Visualização de Alvará   [ALVARÁ CANCELADO]")
                                                     : QStringLiteral("Visualização de Alvará   [ALVARÁ JÁ EMITIDO]");
    }
    QPointer<TFAlvaras> self(this);
    entry.AfterCloseProc = [self](const TAfterCloseArgs &) {
        if (self)
            self->AtualizarDados();
    };
    TFormManager::GetInstance()->ShowMDIChild(FormularioAlvara, entry);
}

void TFAlvaras::emitir(int32_t AId)
{
    VerificarPermissao(QStringLiteral("LAN_ALV_EMI"));
    SetIdDocumento(AId);
    EmitirAlvaraComDialogo(*alvaras(), AId, true);
}

void TFAlvaras::EmitirSelecionado(bool AAtualizar)
{
    if (!PossuiRegistros())
        return;
    emitir(idAtual());
    if (AAtualizar)
        AtualizarDados();
}

void TFAlvaras::CancelarSelecionado()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_ALV_CAN"));
    const int32_t id = idAtual();
    alvaras()->CancelarAlvara(
        id, PedirMotivoCancelamento(QStringLiteral("Cancelamento de Alvará"), QStringLiteral("Informe o motivo do cancelamento: ")));
    SetIdDocumento(id);
    AtualizarDados();
    UserInteraction().ShowMessage(mtInformation, QString(), QStringLiteral("Alvará Cancelado!"));
}

void TFAlvaras::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"),
                                   {QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")},
                                   {QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")});
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("ID_ALVARA"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_LANCAMENTO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Contribuinte"), QStringLiteral("CONTRIBUINTE_NOME"));
}
