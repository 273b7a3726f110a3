#include "UFITBIs.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "UCicloDocumento.Tela.h"
#include "UFImprimirITBI.h"
#include "UFCadITBI.h"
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

const QString TFITBIs::FormularioITBI = QStringLiteral("TFCadITBI");

namespace {

QString estiloSituacaoItbi(const QVariant &AValor)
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

std::shared_ptr<IItbiService> itbis() { return GlobalContainer().Resolve<IItbiService>(); }

// A party's CPF or CNPJ with its punctuation, by the party's kind.
QString documentoFormatado(const QString &AAlias)
{
    return QStringLiteral(
               "case when trim(%1.cpf_cnpj) = '' then null "
               "when %1.tipo = 'F' then substring(%1.cpf_cnpj from 1 for 3) || '.' || substring(%1.cpf_cnpj from 4 for 3) || '.' "
               "|| substring(%1.cpf_cnpj from 7 for 3) || '-' || substring(%1.cpf_cnpj from 10 for 2) "
               "when %1.tipo = 'J' then substring(%1.cpf_cnpj from 1 for 2) || '.' || substring(%1.cpf_cnpj from 3 for 3) || '.' "
               "|| substring(%1.cpf_cnpj from 6 for 3) || '/' || substring(%1.cpf_cnpj from 9 for 4) || '-' "
               "|| substring(%1.cpf_cnpj from 13 for 2) else null end")
        .arg(AAlias);
}

} // namespace

QString TFITBIs::SqlITBIs()
{
    QString linhas;
    for (int n = 1; n <= 5; ++n)
        for (const char *campo : {"ID", "TIPO_RECEITA", "TIPO_VALOR", "BASE_CALCULO", "REFERENCIA", "VALOR"})
            linhas += QStringLiteral("i.REC%1_%2, ").arg(n).arg(QLatin1String(campo));
    return QStringLiteral("select trim(case i.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'E' then 'EMITIDO' "
                          "end) as status_descricao, i.ID_ITBI, i.DATA_TRANSACAO, i.DATA_VENCIMENTO, i.ID_IMOVEL, "
                          "i.ID_ADQUIRENTE, i.ID_TRANSMITENTE, i.NATUREZA_TRANSACAO, i.FINANCIADO, i.TIPO_FINANCIAMENTO, "
                          "i.TIPO_INSTRUMENTO, i.CARTORIO_NOTAS, i.CARTORIO_NOTAS_UF, i.CARTORIO_NOTAS_MUNICIPIO, "
                          "i.TRANSMITIDA_TOTALIDADE, i.PORCAO_TRANSMITIDA, i.HOUVE_CORRETAGEM, i.ID_CARTORIO, "
                          "i.MATRICULA_CARTORIO, i.VALOR_TRANSACAO, i.VALOR_FINANCIADO, i.BASE_CALCULO, ") +
           linhas +
           QStringLiteral("i.VALOR_TOTAL_RECEITAS, i.QTD_IMPRESSAO, i.STATUS, i.CANCELAMENTO_DATA, i.CANCELAMENTO_MOTIVO, "
                          "a.tipo as a_tipo, %1 as a_cpf_cnpj, a.nome as a_nome, "
                          "t.tipo as t_tipo, %2 as t_cpf_cnpj, t.nome as t_nome, "
                          "n.descricao as n_descricao, c.nome as cartorio, "
                          "imovel.codigo as codigo_imovel, imovel.sequencial as sequencial, "
                          // The owner of the property's latest version, looked up by the versions'
                          // index for the ITBI's row, not all versions grouped for every reload.
                          "(select first 1 u.id_proprietario from tb_imovel u where u.codigo = imovel.codigo "
                          "order by u.sequencial desc) as id_proprietario_atual\n"
                          "from\n"
                          "  tb_itbi i\n"
                          "  inner join tb_imovel imovel on (imovel.id = i.id_imovel)\n"
                          "  left join tb_contribuinte a on (a.id_contribuinte = i.id_adquirente)\n"
                          "  left join tb_contribuinte t on (t.id_contribuinte = i.id_transmitente)\n"
                          "  left join tb_natureza_itbi n on (n.codigo = i.natureza_transacao)\n"
                          "  left join tb_cartorio c on (c.id_cartorio = i.id_cartorio)")
               .arg(documentoFormatado(QStringLiteral("a")), documentoFormatado(QStringLiteral("t")));
}

TFITBIs::TFITBIs(QWidget *AParent)
    : TFTarvikUIBaseLista(QStringLiteral("ITBIs - Transmissões de Bens Imóveis"), QStringLiteral("FITBIs"), AParent)
{
    SetSQLQuery(SqlITBIs());
    // The rest are left joins by key: the ITBIs with their property are as many rows.
    SetSQLCountQuery(QStringLiteral("select i.* from tb_itbi i inner join tb_imovel imovel on (imovel.id = i.id_imovel)"));
    DefinirCampoId(QStringLiteral("ID_ITBI"));
    const QString data = QStringLiteral("dd/mm/yyyy");
    const QString dinheiro = QStringLiteral("#,0.00");
    const auto coluna = [this](const QString &AField, const QString &ACaption, int ABanda, int ALargura,
                               TFieldKind AKind = TFieldKind::fkText, const QString &AFormato = QString(),
                               bool AVisivel = true) {
        TGridColumn c(QStringLiteral("view") + AField, AField, ACaption, ABanda, ALargura, AFormato, AKind);
        c.Visible = AVisivel;
        return Coluna(c);
    };
    const int itbi = AdicionarBanda(QStringLiteral("ITBI"));
    {
        TGridColumn situacao(QStringLiteral("viewSTATUS_DESCRICAO"), QStringLiteral("STATUS_DESCRICAO"),
                             QStringLiteral("SITUAÇÃO"), itbi, 95);
        situacao.StyleRule = estiloSituacaoItbi;
        Coluna(situacao);
    }
    coluna(QStringLiteral("ID_ITBI"), QStringLiteral("CÓDIGO"), itbi, 80, TFieldKind::fkInteger);
    coluna(QStringLiteral("DATA_TRANSACAO"), QStringLiteral("EMISSÃO"), itbi, 95, TFieldKind::fkDate, data);
    coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), itbi, 95, TFieldKind::fkDate, data);
    coluna(QStringLiteral("VALOR_TOTAL_RECEITAS"), QStringLiteral("VALOR TOTAL RECEITAS"), itbi, 150, TFieldKind::fkNumeric,
           dinheiro);
    coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), itbi, 50, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("FINANCIADO"), QStringLiteral("FINANCIADO"), itbi, 70, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("TIPO_FINANCIAMENTO"), QStringLiteral("TIPO FINANCIAMENTO"), itbi, 100, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("TIPO_INSTRUMENTO"), QStringLiteral("TIPO INSTRUMENTO"), itbi, 100, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("TRANSMITIDA_TOTALIDADE"), QStringLiteral("TRANSMITIDA TOTALIDADE"), itbi, 100, TFieldKind::fkText, {},
           false);
    coluna(QStringLiteral("PORCAO_TRANSMITIDA"), QStringLiteral("PORÇÃO TRANSMITIDA"), itbi, 100, TFieldKind::fkNumeric, {}, false);
    coluna(QStringLiteral("HOUVE_CORRETAGEM"), QStringLiteral("HOUVE CORRETAGEM"), itbi, 100, TFieldKind::fkText, {}, false);
    coluna(QStringLiteral("VALOR_TRANSACAO"), QStringLiteral("VALOR TRANSAÇÃO"), itbi, 120, TFieldKind::fkNumeric, dinheiro, false);
    coluna(QStringLiteral("VALOR_FINANCIADO"), QStringLiteral("VALOR FINANCIADO"), itbi, 120, TFieldKind::fkNumeric, dinheiro,
           false);
    coluna(QStringLiteral("BASE_CALCULO"), QStringLiteral("BASE DE CÁLCULO"), itbi, 120, TFieldKind::fkNumeric, dinheiro, false);
    coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA CANCELAMENTO"), itbi, 120, TFieldKind::fkDate, data, false);
    coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO CANCELAMENTO"), itbi, 220, TFieldKind::fkText, {}, false);
    // What the cancellation needs of the row: the property version and its latest owner.
    coluna(QStringLiteral("ID_IMOVEL"), QStringLiteral("ID_IMOVEL"), itbi, 80, TFieldKind::fkInteger, {}, false);
    coluna(QStringLiteral("ID_PROPRIETARIO_ATUAL"), QStringLiteral("ID_PROPRIETARIO_ATUAL"), itbi, 80, TFieldKind::fkInteger, {}, false);

    const int adquirente = AdicionarBanda(QStringLiteral("ADQUIRENTE"));
    coluna(QStringLiteral("ID_ADQUIRENTE"), QStringLiteral("CÓDIGO"), adquirente, 80, TFieldKind::fkInteger);
    coluna(QStringLiteral("A_TIPO"), QStringLiteral("TIPO"), adquirente, 50);
    coluna(QStringLiteral("A_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), adquirente, 150);
    coluna(QStringLiteral("A_NOME"), QStringLiteral("NOME"), adquirente, 220);
    const int natureza = AdicionarBanda(QStringLiteral("NATUREZA DA TRANSAÇÃO"));
    coluna(QStringLiteral("NATUREZA_TRANSACAO"), QStringLiteral("CÓDIGO"), natureza, 80);
    coluna(QStringLiteral("N_DESCRICAO"), QStringLiteral("DESCRIÇÃO"), natureza, 220);
    const int imovel = AdicionarBanda(QStringLiteral("IMÓVEL"));
    coluna(QStringLiteral("CODIGO_IMOVEL"), QStringLiteral("CÓDIGO"), imovel, 120);
    coluna(QStringLiteral("SEQUENCIAL"), QStringLiteral("SEQUÊNCIAL"), imovel, 90, TFieldKind::fkInteger);
    const int transmitente = AdicionarBanda(QStringLiteral("TRANSMITENTE"));
    coluna(QStringLiteral("ID_TRANSMITENTE"), QStringLiteral("CÓDIGO"), transmitente, 80, TFieldKind::fkInteger);
    coluna(QStringLiteral("T_TIPO"), QStringLiteral("TIPO"), transmitente, 50);
    coluna(QStringLiteral("T_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), transmitente, 150);
    coluna(QStringLiteral("T_NOME"), QStringLiteral("NOME"), transmitente, 220);
    const int cartorio = AdicionarBanda(QStringLiteral("CARTÓRIO"));
    coluna(QStringLiteral("ID_CARTORIO"), QStringLiteral("CÓDIGO"), cartorio, 80, TFieldKind::fkInteger);
    coluna(QStringLiteral("CARTORIO"), QStringLiteral("NOME"), cartorio, 200);
    coluna(QStringLiteral("MATRICULA_CARTORIO"), QStringLiteral("MATRÍCULA"), cartorio, 100);
    const int notas = AdicionarBanda(QStringLiteral("CARTÓRIO DE NOTAS"));
    coluna(QStringLiteral("CARTORIO_NOTAS"), QStringLiteral("NOME"), notas, 200);
    coluna(QStringLiteral("CARTORIO_NOTAS_UF"), QStringLiteral("UF"), notas, 40);
    coluna(QStringLiteral("CARTORIO_NOTAS_MUNICIPIO"), QStringLiteral("MUNICÍPIO"), notas, 160);

    AddOrder(QStringLiteral("DATA_TRANSACAO"), odDescending);
    AddOrder(QStringLiteral("ID_ITBI"), odDescending);
    FiltrarMesAtual(QStringLiteral("DATA_TRANSACAO"));

    ContadoresAcimaDaGrade();
    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbITBIsEmitidos"), QStringLiteral("ITBIs Emitidos = %1"), QColor(0, 128, 0),
                             StatusDocumentoEmitido);
    AdicionarContadorDeValor(QStringLiteral("lbITBIsLancados"), QStringLiteral("ITBIs Lançados = %1"), QColor(0, 128, 192),
                             StatusDocumentoLancado);
    AdicionarContadorDeValor(QStringLiteral("lbITBIsCancelados"), QStringLiteral("ITBIs Cancelados = %1"), QColor(255, 0, 0),
                             StatusDocumentoCancelado);

    bt_inserir = AdicionarBotao(QStringLiteral("bt_inserir"), QStringLiteral("&Novo ITBI"), [this] { NovoITBI(); });
    bt_duplicar = AdicionarBotao(QStringLiteral("bt_duplicar"), QStringLiteral("&Duplicar ITBI"), [this] { DuplicarITBI(); });
    bt_editar = AdicionarBotao(QStringLiteral("bt_editar"), QStringLiteral("&Editar ITBI"), [this] { EditarITBI(); });
    bt_cancelar = AdicionarBotao(QStringLiteral("bt_cancelar"), QStringLiteral("&Cancelar ITBI"), [this] { CancelarSelecionado(); });
    bt_imprimir = AdicionarBotao(QStringLiteral("bt_imprimir"), QStringLiteral("Em&itir ITBI"), [this] {
        if (PossuiRegistros())
            EmitirSelecionado(idAtual(), true);
    }, true);
    bt_filtrar = AdicionarBotao(QStringLiteral("bt_filtrar"), QStringLiteral("&Filtrar ITBIs"), [this] { AbrirFiltro(); }, true);
    RzToolButton1 = AdicionarBotao(QStringLiteral("RzToolButton1"), QStringLiteral("Exportar"), [this] { Exportar(); }, true);

    MenuNovoITBI = AdicionarItemMenu(QStringLiteral("MenuNovoITBI"), QStringLiteral("Novo ITBI"), [this] { NovoITBI(); });
    MenuDuplicarITBI = AdicionarItemMenu(QStringLiteral("MenuDuplicarITBI"), QStringLiteral("Duplicar ITBI"),
                                         [this] { DuplicarITBI(); });
    MenuEditarITBI = AdicionarItemMenu(QStringLiteral("MenuEditarITBI"), QStringLiteral("Editar ITBI"), [this] { EditarITBI(); });
    MenuCancelarITBI = AdicionarItemMenu(QStringLiteral("MenuCancelarITBI"), QStringLiteral("Cancelar ITBI"),
                                         [this] { CancelarSelecionado(); });
    MenuImprimirITBI = AdicionarItemMenu(QStringLiteral("MenuImprimirITBI"), QStringLiteral("Emitir ITBI"), [this] {
        if (PossuiRegistros())
            EmitirSelecionado(idAtual(), false);
    });
    FiltrarNotas1 = AdicionarItemMenu(QStringLiteral("FiltrarNotas1"), QStringLiteral("Filtrar ITBIs"), [this] { AbrirFiltro(); });
    HabilitarBotoes();
}

int32_t TFITBIs::idAtual() const { return ValorAtual(QStringLiteral("ID_ITBI")).toInt(); }

QString TFITBIs::statusAtual() const { return ValorAtual(QStringLiteral("STATUS")).toString(); }

void TFITBIs::HabilitarBotoes()
{
    const bool linha = PossuiRegistros();
    const bool ativo = linha && statusAtual() != QStringLiteral("C");
    bt_inserir->setEnabled(true);
    bt_duplicar->setEnabled(linha);
    bt_editar->setEnabled(linha);
    bt_imprimir->setEnabled(ativo);
    bt_cancelar->setEnabled(ativo);
}

void TFITBIs::HabilitarMenu()
{
    // A cancelled ITBI opens for viewing from the toolbar only.
    const bool linha = PossuiRegistros();
    const bool ativo = linha && statusAtual() != QStringLiteral("C");
    MenuNovoITBI->setEnabled(true);
    MenuDuplicarITBI->setEnabled(linha);
    MenuImprimirITBI->setEnabled(ativo);
    MenuEditarITBI->setEnabled(ativo);
    MenuCancelarITBI->setEnabled(ativo);
}

void TFITBIs::NovoITBI() { abrirNovoITBI(QStringLiteral("LAN_ITBI_INS"), 0); }

void TFITBIs::DuplicarITBI()
{
    if (!PossuiRegistros())
        return;
    abrirNovoITBI(QStringLiteral("LAN_ITBI_DUP"), idAtual());
}

void TFITBIs::abrirNovoITBI(const QString &APermissao, int32_t AIdParaDuplicar)
{
    VerificarPermissao(APermissao);
    const auto parametro = GlobalContainer().Resolve<IParametroService>()->getParametroFromDB();
    GlobalContainer().Resolve<IReceitaService>()->VerificarReceita(parametro ? parametro->IdReceitaItbi : std::nullopt,
                                                                   QStringLiteral("ITBI"));
    auto itbi = std::make_shared<TItbi>();
    TFormCadastroEntry entry;
    entry.Entity = itbi;
    entry.Modo = TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes;
    if (AIdParaDuplicar > 0)
        entry.BeforeShowProc = [AIdParaDuplicar](const TBeforeShowArgs &AArgs) {
            if (auto *form = dynamic_cast<TFCadITBI *>(AArgs.Form))
                form->id_itbi_para_duplicar = AIdParaDuplicar;
        };
    QPointer<TFITBIs> self(this);
    entry.AfterCloseProc = [self, itbi, AIdParaDuplicar](const TAfterCloseArgs &AArgs) {
        if (!self)
            return;
        const int32_t salvo = IdSalvo<TItbi>(AArgs, itbi, &TItbi::IdItbi);
        Executar([&] {
            if (salvo > 0)
                self->EmitirSelecionado(salvo, false);
            else if (AIdParaDuplicar > 0)
                self->SetIdDocumento(AIdParaDuplicar);
        });
        if (self)
            self->AtualizarDados();
    };
    TFormManager::GetInstance()->ShowMDIChild(FormularioITBI, entry);
}

void TFITBIs::EditarITBI()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_ITBI_EDI"));
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
    auto itbi = std::dynamic_pointer_cast<TItbi>(dao->Find(typeid(TItbi), QVariant(idAtual())));
    if (!itbi)
        return;
    SetIdDocumento(itbi->IdItbi);
    TFormCadastroEntry entry;
    entry.DAO = dao;
    entry.Entity = itbi;
    const QString status = itbi->Status.value_or(QString());
    if (status == QStringLiteral("L")) {
        entry.Titulo = QStringLiteral("Edição de ITBI");
        entry.Modo = TModo(modoEdicao | pnlBotoes | pnlCadastro) | TodosOsBotoes;
    } else {
        entry.Modo = TModo(modoVisualizacao | pnlCadastro);
        if (status == QStringLiteral("C"))
            entry.Titulo = QStringLiteral("Visualização de ITBI   [ITBI CANCELADO]");
        else if (status == QStringLiteral("E"))
            entry.Titulo = QStringLiteral("Visualização de ITBI   [ITBI JÁ EMITIDO]");
    }
    QPointer<TFITBIs> self(this);
    entry.AfterCloseProc = [self](const TAfterCloseArgs &) {
        if (self)
            self->AtualizarDados();
    };
    TFormManager::GetInstance()->ShowMDIChild(FormularioITBI, entry);
}

void TFITBIs::EmitirSelecionado(int32_t AId, bool AAtualizar)
{
    VerificarPermissao(QStringLiteral("LAN_ITBI_EMI"));
    SetIdDocumento(AId);
    EmitirITBIComDialogo(*itbis(), AId, true);
    if (AAtualizar)
        AtualizarDados();
}

void TFITBIs::CancelarSelecionado()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_ITBI_CAN"));
    const int32_t id = idAtual();
    if (ValorAtual(QStringLiteral("ID_ADQUIRENTE")) != ValorAtual(QStringLiteral("ID_PROPRIETARIO_ATUAL"))) {
        UserInteraction().ShowMessage(
            mtInformation, QString(),
            QStringLiteral("Não é possível cancelar esse ITBI, pois o adquirente é diferente do proprietário atual do imóvel."));
        return;
    }
    const QVariant transmitente = ValorAtual(QStringLiteral("ID_TRANSMITENTE"));
    if (transmitente.isNull()) {
        UserInteraction().ShowMessage(
            mtInformation, QString(),
            QStringLiteral("Não é possível cancelar esse ITBI, pois o mesmo não possui transmitente associado."));
        return;
    }
    CancelarITBIPelaTela(*itbis(), id, ValorAtual(QStringLiteral("ID_IMOVEL")).toInt(), transmitente.toInt());
    SetIdDocumento(id);
    AtualizarDados();
    UserInteraction().ShowMessage(mtInformation, QString(), QStringLiteral("ITBI Cancelado!"));
}

void TFITBIs::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    const QStringList situacoes{QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")};
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"), situacoes, situacoes);
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("ID_ITBI"));
    // The property code users know, not the id of its version.
    ADialogo.AdicionarItem(QStringLiteral("Inscrição do Imóvel"), QStringLiteral("CODIGO_IMOVEL"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_TRANSACAO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Adquirente"), QStringLiteral("A_NOME"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Transmitente"), QStringLiteral("T_NOME"));
}

void CancelarITBIPelaTela(IItbiService &AItbis, int32_t AId, int32_t AIdImovel, int32_t AIdTransmitente)
{
    // Leaving the box with Cancel gives an empty reason, which the service refuses as a short one.
    AItbis.CancelarITBI(AId, AIdImovel, AIdTransmitente,
                        PedirMotivoCancelamento(QStringLiteral("Cancelamento de ITBI"), QStringLiteral("Informe o motivo do cancelamento: ")));
}
