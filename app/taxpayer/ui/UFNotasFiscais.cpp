#include "UFNotasFiscais.h"

#include "UCicloDocumento.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"
#include "UCicloDocumento.Tela.h"
#include "UFFiltroSimples.h"
#include "UFImprimirNotaFiscal.h"
#include "UServicoDocumento.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

using namespace Tarvik;

const QString TFNotasFiscais::FormularioNota = QStringLiteral("TFCadNotaFiscal");

namespace {

// CPF or CNPJ of a party with its punctuation; null for an empty number or another person type.
QString cpfCnpjFormatado(const QString &AAlias)
{
    const QString doc = AAlias + QStringLiteral(".cpf_cnpj");
    const auto parte = [&doc](int AInicio, int ATamanho) {
        return QStringLiteral("substring(%1 from %2 for %3)").arg(doc).arg(AInicio).arg(ATamanho);
    };
    return QStringLiteral("case when trim(coalesce(%1, '')) = '' then null "
                          "when %2.tipo = 'F' then %3 || '.' || %4 || '.' || %5 || '-' || %6 "
                          "when %2.tipo = 'J' then %7 || '.' || %8 || '.' || %9 || '/' || %10 || '-' || %11 "
                          "else null end")
        .arg(doc, AAlias, parte(1, 3), parte(4, 3), parte(7, 3), parte(10, 2), parte(1, 2), parte(3, 3), parte(6, 3))
        .arg(parte(9, 4), parte(13, 2));
}

QString estiloSituacao(const QVariant &AValor)
{
    const QString situacao = AValor.toString();
    if (situacao == QStringLiteral("EMITIDA"))
        return QStringLiteral("stDocumentoEmitido");
    if (situacao == QStringLiteral("LANÇADA"))
        return QStringLiteral("stDocumentoLancado");
    if (situacao == QStringLiteral("CANCELADA"))
        return QStringLiteral("stDocumentoCancelado");
    return {};
}

std::shared_ptr<INotaFiscalService> notas() { return GlobalContainer().Resolve<INotaFiscalService>(); }

} // namespace

QString TFNotasFiscais::SqlNotas()
{
    QString grupos;
    for (const char *imposto : {"ISS", "TAXA", "INSS", "IR", "REC1"})
        for (const char *campo : {"ID", "TIPO_VALOR", "BASE_CALCULO", "REFERENCIA", "VALOR"})
            grupos += QStringLiteral("N.%1_%2, ").arg(QLatin1String(imposto), QLatin1String(campo));
    return QStringLiteral("select trim(case n.status when 'C' then 'CANCELADA' when 'L' then 'LANÇADA' when 'E' then "
                          "'EMITIDA' end) as status_descricao, N.ID_NOTA_FISCAL, N.NOTA_SERIE, N.CODIGO_AUTOMATICO, "
                          "N.DATA_LANCAMENTO, N.DATA_VENCIMENTO, N.ID_PRESTADOR, N.ID_SERVICO, N.ID_TOMADOR, "
                          "N.QTD_EMITIDA, N.TIPO_RECIBO, N.VALOR_TOTAL, N.ALIQUOTA_BASE_CALCULO, N.VALOR_BASE_CALCULO, ") +
           grupos +
           QStringLiteral("N.STATUS, N.CANCELAMENTO_DATA, N.CANCELAMENTO_MOTIVO, N.INSS_COMPLEMENTO, "
                          "s.descricao as servico, p.tipo as prestador_tipo, ") +
           cpfCnpjFormatado(QStringLiteral("p")) +
           QStringLiteral(" as prestador_cpf_cnpj, p.nome as prestador_nome, t.tipo as tomador_tipo, ") +
           cpfCnpjFormatado(QStringLiteral("t")) +
           QStringLiteral(" as tomador_cpf_cnpj, t.nome as tomador_nome, t.orgao_publico as tomador_orgao_publico "
                          "from tb_nota_fiscal n "
                          "inner join tb_servico s on (s.id_servico = n.id_servico) "
                          "inner join tb_contribuinte p on (p.id_contribuinte = n.id_prestador) "
                          "inner join tb_tomador t on (t.id_tomador = n.id_tomador)");
}

TFNotasFiscais::TFNotasFiscais(QWidget *AParent) : TFTarvikUIBaseLista(QStringLiteral("Notas Fiscais"), QStringLiteral("FNotasFiscais"), AParent)
{
    SetSQLQuery(SqlNotas());
    // Provider, taker and service are keys of the invoice held by foreign keys: with a service,
    // the invoices alone are as many rows as the joined list.
    SetSQLCountQuery(QStringLiteral("select n.* from tb_nota_fiscal n where n.id_servico is not null"));
    DefinirCampoId(QStringLiteral("ID_NOTA_FISCAL"));
    const QString dinheiro = QStringLiteral("#,0.00");
    const auto coluna = [this](const QString &AField, const QString &ACaption, int ABanda, int ALargura,
                               TFieldKind AKind = TFieldKind::fkText, const QString &AFormato = QString(),
                               bool AVisivel = true) {
        TGridColumn c(QStringLiteral("view") + AField, AField, ACaption, ABanda, ALargura, AFormato, AKind);
        c.Visible = AVisivel;
        return Coluna(c);
    };
    const int nota = AdicionarBanda(QStringLiteral("NOTA FISCAL"));
    {
        TGridColumn situacao(QStringLiteral("viewSTATUS_DESCRICAO"), QStringLiteral("STATUS_DESCRICAO"),
                             QStringLiteral("SITUAÇÃO"), nota, 95);
        situacao.StyleRule = estiloSituacao;
        Coluna(situacao);
    }
    coluna(QStringLiteral("NOTA_SERIE"), QStringLiteral("SÉRIE"), nota, 60);
    {
        TGridColumn codigo(QStringLiteral("viewCODIGO_AUTOMATICO"), QStringLiteral("CODIGO_AUTOMATICO"),
                           QStringLiteral("CÓDIGO"), nota, 95, QString(), TFieldKind::fkInteger);
        codigo.ContentStyle = QStringLiteral("stTextColorRed");
        Coluna(codigo);
    }
    coluna(QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("LANÇAMENTO"), nota, 125, TFieldKind::fkDate);
    coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), nota, 105, TFieldKind::fkDate);
    coluna(QStringLiteral("VALOR_TOTAL"), QStringLiteral("VALOR TOTAL"), nota, 110, TFieldKind::fkNumeric, dinheiro);
    coluna(QStringLiteral("ID_NOTA_FISCAL"), QStringLiteral("ID"), nota, 60, TFieldKind::fkInteger, {}, false);
    coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), nota, 50, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("QTD_EMITIDA"), QStringLiteral("QTD. EMISSÕES"), nota, 70, TFieldKind::fkInteger, {}, false);
    coluna(QStringLiteral("TIPO_RECIBO"), QStringLiteral("TIPO DE RECIBO"), nota, 70, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("ALIQUOTA_BASE_CALCULO"), QStringLiteral("ALÍQUOTA"), nota, 70, TFieldKind::fkNumeric, dinheiro, false);
    coluna(QStringLiteral("VALOR_BASE_CALCULO"), QStringLiteral("BASE DE CÁLCULO"), nota, 90, TFieldKind::fkNumeric, dinheiro,
           false);
    for (const char *imposto : {"ISS", "IR", "INSS", "TAXA"})
        coluna(QStringLiteral("%1_ID").arg(QLatin1String(imposto)), QStringLiteral("RECEITA %1").arg(QLatin1String(imposto)),
               nota, 70, TFieldKind::fkInteger, {}, false);
    coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA DE CANCELAMENTO"), nota, 110, TFieldKind::fkDateTime,
           {}, false);
    coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO DO CANCELAMENTO"), nota, 200, TFieldKind::fkText, {},
           false);

    const int prestador = AdicionarBanda(QStringLiteral("PRESTADOR DE SERVIÇO"));
    coluna(QStringLiteral("ID_PRESTADOR"), QStringLiteral("CÓDIGO"), prestador, 75, TFieldKind::fkInteger);
    coluna(QStringLiteral("PRESTADOR_TIPO"), QStringLiteral("TIPO"), prestador, 55);
    coluna(QStringLiteral("PRESTADOR_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), prestador, 165);
    coluna(QStringLiteral("PRESTADOR_NOME"), QStringLiteral("NOME DO PRESTADOR"), prestador, 220);
    const int servico = AdicionarBanda(QStringLiteral("SERVIÇO"));
    coluna(QStringLiteral("ID_SERVICO"), QStringLiteral("CÓDIGO"), servico, 75, TFieldKind::fkInteger);
    coluna(QStringLiteral("SERVICO"), QStringLiteral("NOME DA ATIVIDADE"), servico, 220);
    const int tomador = AdicionarBanda(QStringLiteral("TOMADOR DO SERVIÇO"));
    coluna(QStringLiteral("ID_TOMADOR"), QStringLiteral("CÓDIGO"), tomador, 75, TFieldKind::fkInteger);
    coluna(QStringLiteral("TOMADOR_TIPO"), QStringLiteral("TIPO"), tomador, 55);
    coluna(QStringLiteral("TOMADOR_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), tomador, 165);
    coluna(QStringLiteral("TOMADOR_NOME"), QStringLiteral("NOME DO TOMADOR"), tomador, 220);
    coluna(QStringLiteral("TOMADOR_ORGAO_PUBLICO"), QStringLiteral("ÓRGÃO PÚBLICO"), tomador, 120);
    const auto imposto = [&](const QString &ABanda, const QString &APrefixo) {
        const int banda = AdicionarBanda(ABanda);
        coluna(APrefixo + QStringLiteral("_BASE_CALCULO"), QStringLiteral("BASE"), banda, 90, TFieldKind::fkNumeric, dinheiro);
        coluna(APrefixo + QStringLiteral("_TIPO_VALOR"), QStringLiteral("TIPO"), banda, 55);
        coluna(APrefixo + QStringLiteral("_REFERENCIA"), QStringLiteral("REF."), banda, 65, TFieldKind::fkNumeric, dinheiro);
        coluna(APrefixo + QStringLiteral("_VALOR"), QStringLiteral("VALOR"), banda, 80, TFieldKind::fkNumeric, dinheiro);
        return banda;
    };
    imposto(QStringLiteral("ISSQN"), QStringLiteral("ISS"));
    imposto(QStringLiteral("IMPOSTO DE RENDA"), QStringLiteral("IR"));
    const int inss = imposto(QStringLiteral("INSS"), QStringLiteral("INSS"));
    coluna(QStringLiteral("INSS_COMPLEMENTO"), QStringLiteral("COMPL."), inss, 70);
    imposto(QStringLiteral("TAXA DE EXPEDIENTE"), QStringLiteral("TAXA"));

    AddOrder(QStringLiteral("DATA_LANCAMENTO"), odDescending);
    AddOrder(QStringLiteral("CODIGO_AUTOMATICO"), odDescending);
    FiltrarMesAtual(QStringLiteral("DATA_LANCAMENTO"));

    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbNotasCanceladas"), QStringLiteral("Notas Canceladas = %1"), QColor(255, 0, 0),
                             StatusDocumentoCancelado);
    AdicionarContadorDeValor(QStringLiteral("lbNotasEmitidas"), QStringLiteral("Notas Emitidas = %1"), QColor(0, 128, 0),
                             StatusDocumentoEmitido);
    AdicionarContadorDeValor(QStringLiteral("lbNotasLancadas"), QStringLiteral("Notas Lançadas = %1"), QColor(0, 128, 192),
                             StatusDocumentoLancado);

    bt_inserir = AdicionarBotao(QStringLiteral("bt_inserir"), QStringLiteral("&Nova Nota"), [this] { NovaNota(); });
    bt_duplicar = AdicionarBotao(QStringLiteral("bt_duplicar"), QStringLiteral("&Duplicar Nota"), [this] { DuplicarNota(); });
    bt_editar = AdicionarBotao(QStringLiteral("bt_editar"), QStringLiteral("&Editar Nota"), [this] { EditarNota(); });
    bt_cancelar = AdicionarBotao(QStringLiteral("bt_cancelar"), QStringLiteral("&Cancelar Nota"), [this] { CancelarNota(true); });
    bt_filtrar = AdicionarBotao(QStringLiteral("bt_filtrar"), QStringLiteral("&Filtrar Notas"), [this] { AbrirFiltro(); });
    bt_emitir = AdicionarBotao(QStringLiteral("bt_emitir"), QStringLiteral("Em&itir Nota"), [this] { EmitirNota(true); });
    bt_exportar = AdicionarBotao(QStringLiteral("bt_exportar"), QStringLiteral("Exportar"), [this] { Exportar(); }, true);

    MenuIncluir = AdicionarItemMenu(QStringLiteral("MenuIncluirNotaFiscal"), QStringLiteral("Incluir Nota Fiscal"),
                                    [this] { NovaNota(); });
    MenuDuplicar = AdicionarItemMenu(QStringLiteral("MenuDuplicarNotaFiscal"), QStringLiteral("Duplicar Nota Fiscal"),
                                     [this] { DuplicarNota(); });
    MenuEditar = AdicionarItemMenu(QStringLiteral("MenuEditarNotaFiscal"), QStringLiteral("Editar Nota Fiscal"),
                                   [this] { EditarNota(); });
    MenuCancelar = AdicionarItemMenu(QStringLiteral("MenuCancelarNotaFiscal"), QStringLiteral("Cancelar Nota Fiscal"),
                                     [this] { CancelarNota(false); });
    MenuFiltrar = AdicionarItemMenu(QStringLiteral("MenuFiltrarNotas"), QStringLiteral("Filtrar Notas"),
                                    [this] { AbrirFiltro(); });
    MenuEmitir = AdicionarItemMenu(QStringLiteral("MenuEmitirNotaFiscal"), QStringLiteral("Emitir Nota Fiscal"),
                                   [this] { EmitirNota(false); });
    HabilitarBotoes();
}

int32_t TFNotasFiscais::idAtual() const { return ValorAtual(QStringLiteral("ID_NOTA_FISCAL")).toInt(); }

QString TFNotasFiscais::statusAtual() const { return ValorAtual(QStringLiteral("STATUS")).toString(); }

void TFNotasFiscais::HabilitarBotoes()
{
    const bool linha = PossuiRegistros();
    const bool cancelada = linha && statusAtual() == QStringLiteral("C");
    bt_inserir->setEnabled(true);
    bt_duplicar->setEnabled(linha);
    bt_editar->setEnabled(linha);
    bt_cancelar->setEnabled(linha);
    bt_emitir->setEnabled(linha && !cancelada);
    bt_cancelar->setText(cancelada ? QStringLiteral("Desfazer Cancelamento") : QStringLiteral("&Cancelar Nota"));
}

void TFNotasFiscais::HabilitarMenu()
{
    const bool linha = PossuiRegistros();
    const bool ativa = linha && statusAtual() != QStringLiteral("C");
    MenuIncluir->setEnabled(true);
    MenuDuplicar->setEnabled(linha);
    MenuEmitir->setEnabled(ativa);
    MenuEditar->setEnabled(ativa);
    MenuCancelar->setEnabled(ativa);
}

void TFNotasFiscais::NovaNota() { abrirNovaNota(QStringLiteral("LAN_NF_INS"), 0); }

void TFNotasFiscais::DuplicarNota()
{
    if (!PossuiRegistros())
        return;
    abrirNovaNota(QStringLiteral("LAN_NF_DUP"), idAtual());
}

void TFNotasFiscais::abrirNovaNota(const QString &APermissao, int32_t AIdParaDuplicar)
{
    VerificarPermissao(APermissao);
    const auto parametro = GlobalContainer().Resolve<IParametroService>()->getParametroFromDB();
    GlobalContainer().Resolve<IReceitaService>()->VerificarReceita(parametro ? parametro->IdReceitaIss : std::nullopt,
                                                                   QStringLiteral("ISSQN"));
    auto nota = std::make_shared<TNotaFiscal>();
    TFormCadastroEntry entry;
    entry.Entity = nota;
    entry.Modo = TModo(modoInsercao | pnlBotoes) | TodosOsBotoes;
    if (AIdParaDuplicar > 0)
        entry.BeforeShowProc = [AIdParaDuplicar](const TBeforeShowArgs &AArgs) {
            AArgs.Form->setProperty("id_nota_fiscal_para_duplicar", AIdParaDuplicar);
        };
    QPointer<TFNotasFiscais> self(this);
    entry.AfterCloseProc = [self, nota, AIdParaDuplicar](const TAfterCloseArgs &AArgs) {
        if (!self)
            return;
        const int32_t salva = IdSalvo<TNotaFiscal>(AArgs, nota, &TNotaFiscal::IdNotaFiscal);
        Executar([&] {
            if (salva > 0) {
                self->SetIdDocumento(salva);
                self->emitir(salva);
            } else if (AIdParaDuplicar > 0) {
                self->SetIdDocumento(AIdParaDuplicar);
            }
        });
        if (self)
            self->AtualizarDados();
    };
    TFormManager::GetInstance()->ShowMDIChild(FormularioNota, entry);
}

void TFNotasFiscais::EditarNota()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_NF_EDI"));
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
    auto nota = std::dynamic_pointer_cast<TNotaFiscal>(dao->Find(typeid(TNotaFiscal), QVariant(idAtual())));
    if (!nota)
        return;
    SetIdDocumento(nota->IdNotaFiscal);
    TFormCadastroEntry entry;
    entry.DAO = dao;
    entry.Entity = nota;
    if (nota->Status == QStringLiteral("L")) {
        entry.Titulo = QStringLiteral("Edição de Nota Fiscal");
        entry.Modo = TModo(modoEdicao | pnlBotoes) | TodosOsBotoes;
    } else {
        entry.Modo = TModo(modoVisualizacao);
        entry.Titulo = nota->Status == QStringLiteral("C")
                           ? QStringLiteral("Visualização de Nota Fiscal   [NOTA CANCELADA]")
                           : QStringLiteral("Visualização de Nota Fiscal   [NOTA JÁ EMITIDA]");
    }
    QPointer<TFNotasFiscais> self(this);
    entry.AfterCloseProc = [self](const TAfterCloseArgs &) {
        if (self)
            self->AtualizarDados();
    };
    TFormManager::GetInstance()->ShowMDIChild(FormularioNota, entry);
}

void TFNotasFiscais::emitir(int32_t AId)
{
    VerificarPermissao(QStringLiteral("LAN_NF_EMI"));
    SetIdDocumento(AId);
    EmitirNotaFiscalComDialogo(*notas(), AId, true);
}

void TFNotasFiscais::EmitirNota(bool AAtualizar)
{
    if (!PossuiRegistros())
        return;
    emitir(idAtual());
    if (AAtualizar)
        AtualizarDados();
}

void TFNotasFiscais::CancelarNota(bool ADesfazerSeCancelada)
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_NF_CAN"));
    const int32_t id = idAtual();
    SetIdDocumento(id);
    if (ADesfazerSeCancelada && statusAtual() == QStringLiteral("C")) {
        notas()->DesfazerCancelamentoNota(id, PedirMotivoCancelamento(QStringLiteral("Desfazer Cancelamento de Nota Fiscal"),
                                                                      QStringLiteral("Informe o motivo para desfazer o cancelamento: ")));
        AtualizarDados();
        UserInteraction().ShowMessage(mtInformation, QString(), QStringLiteral("Cancelamento da Nota Fiscal desfeito!"));
        return;
    }
    notas()->CancelarNota(id, PedirMotivoCancelamento(QStringLiteral("Cancelamento de Nota Fiscal"),
                                                      QStringLiteral("Informe o motivo do cancelamento: ")));
    AtualizarDados();
    UserInteraction().ShowMessage(mtInformation, QString(), QStringLiteral("Nota Fiscal Cancelada!"));
}

void TFNotasFiscais::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"),
                                   {QStringLiteral("EMITIDA"), QStringLiteral("LANÇADA"), QStringLiteral("CANCELADA")},
                                   {QStringLiteral("EMITIDA"), QStringLiteral("LANÇADA"), QStringLiteral("CANCELADA")});
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("CODIGO_AUTOMATICO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_LANCAMENTO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Prestador"), QStringLiteral("PRESTADOR_NOME"));
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código da Atividade"), QStringLiteral("ID_SERVICO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Descrição da Atividade"), QStringLiteral("SERVICO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Tomador"), QStringLiteral("TOMADOR_NOME"));
}
