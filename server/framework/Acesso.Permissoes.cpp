/*
 * Turns two indented text outlines into trees of permission nodes and answers lookups on them. A
 * catalogue's constructor names its root and passes its outline to AddOutline, which creates the
 * nodes through Add and hangs them under the right parents. Afterwards Find carries the lookups by
 * key, the marking and the descriptions, while getAllPermissions and ToJson walk the whole tree.
 * Each catalogue object builds nodes of its own, so marks set in one do not show in another.
 */
#include "Acesso.Permissoes.h"

namespace Tarvik::Acesso {

namespace {

// One line is one node: leading blanks give the depth, then come the key, a single tab and the
// description. An editor that turns the tab into blanks would make the whole rest of the line the
// key and leave the description empty. Lines without blanks become children of the root, which is
// not listed here, so "acesso.par.empresa.listar" with two blanks lies at acesso, acesso.par,
// acesso.par.empresa.
const char *const acessoOutline = R"(
acesso.par	Parâmetros
 acesso.par.empresa	Parâmetros da Empresa
  acesso.par.empresa.listar	listar
  acesso.par.empresa.incluir	abrir novo exercício
  acesso.par.empresa.editar	editar parâmetros/valores
  acesso.par.empresa.deletar	excluir exercício
acesso.tab	tabelas
 acesso.tab.emplic	Tabela de Empresas Licenciadas
  acesso.tab.emplic.listar	listar
  acesso.tab.emplic.incluir	incluir
  acesso.tab.emplic.editar	editar
  acesso.tab.emplic.deletar	excluir
 acesso.tab.perfil	Tabela de Perfis
  acesso.tab.perfil.listar	listar
  acesso.tab.perfil.incluir	incluir
  acesso.tab.perfil.editar	editar
  acesso.tab.perfil.deletar	excluir
 acesso.tab.usuario	Tabela de Usuários
  acesso.tab.usuario.listar	listar
  acesso.tab.usuario.incluir	incluir
  acesso.tab.usuario.editar	editar
  acesso.tab.usuario.deletar	excluir
 acesso.tab.usuariocred	Tabela de Usuários Credenciados
  acesso.tab.usuariocred.listar	listar
  acesso.tab.usuariocred.incluir	incluir
  acesso.tab.usuariocred.editar	editar
  acesso.tab.usuariocred.deletar	excluir
 acesso.tab.usuariosolic	Tabela de Solicitação de Usuários
  acesso.tab.usuariosolic.listar	listar
  acesso.tab.usuariosolic.incluir	incluir
  acesso.tab.usuariosolic.editar	editar
  acesso.tab.usuariosolic.deletar	excluir)";

// Only the blanks decide the nesting, never the dots or underscores of a key: LAN_IPTU_LOTE_INS
// hangs directly under LAN_IPTU, and no node LAN_IPTU_LOTE exists. The deepest lines have three
// blanks, such as LAN_DAM_RET_IMP below LAN, LAN_DAM and LAN_DAM_RET. Keys mix several styles and
// letter cases and are compared exactly, so changing the case of one makes lookups with the old
// spelling fail.
const char *const klvOutline = R"(
par	Parâmetros
 par.empresa	Parâmetros da Empresa
 par.iptu	Parâmetros de Imóvel/IPTU
  par.iptu.listar	Visualizar Menu
  par.iptu.incluir	Abrir Novo Exercício
  par.iptu.editar	Editar Parâmetros/Valores
  par.iptu.deletar	Excluir Exercício
  par.iptu.imprimir	Imprimir Parâmetros de IPTU
tab	Tabelas
 tab.ir	Tabela de IR
  tab.ir_MENU	Visualizar Menu
  tab.ir_INS	Inserir
  tab.ir_EDI	Editar
  tab.ir_DEL	Excluir
 TAB_UFIR	Tabela de UFIR
  TAB_UFIR_MENU	Visualizar Menu
  TAB_UFIR_INS	Inserir
  TAB_UFIR_EDI	Editar
  TAB_UFIR_DEL	Excluir
 TAB_INSS	Tabela de INSS
  TAB_INSS_MENU	Visualizar Menu
  TAB_INSS_INS	Inserir
  TAB_INSS_EDI	Editar
  TAB_INSS_DEL	Excluir
 TAB_CONTRIB	Cadastro Econômico (Contribuintes)
  TAB_CONTRIB_MENU	Visualizar Menu
  TAB_CONTRIB_INS	Inserir
  TAB_CONTRIB_EDI	Editar
  TAB_CONTRIB_DEL	Excluir
 TAB_TOMADOR	Tomadores de Serviço
  TAB_TOMADOR_MENU	Visualizar Menu
  TAB_TOMADOR_INS	Inserir
  TAB_TOMADOR_EDI	Editar
  TAB_TOMADOR_DEL	Excluir
 TAB_LOC	Tabela de Localização
  TAB_LOC_MENU	Visualizar Menu
  TAB_LOC_INS	Inserir
  TAB_LOC_EDI	Editar
  TAB_LOC_DEL	Excluir
 TAB_ISENCAO	Cadastro de Isenções
  TAB_ISENCAO_MENU	Visualizar Menu
  TAB_ISENCAO_INS	Inserir
  TAB_ISENCAO_EDI	Editar
  TAB_ISENCAO_DEL	Excluir
 TAB_CAN	Cadastro de Motivo de Cancelamento
  TAB_CAN_MENU	Visualizar Menu
  TAB_CAN_INS	Inserir
  TAB_CAN_EDI	Editar
  TAB_CAN_DEL	Excluir
 TAB_TP_ALV	Tipo de Alvará
  TAB_TP_ALV_MENU	Visualizar Menu
  TAB_TP_ALV_INS	Inserir
  TAB_TP_ALV_EDI	Editar
  TAB_TP_ALV_DEL	Excluir
 TAB_TP_LOGR	Tipos de Logradouros
  TAB_TP_LOGR_MENU	Visualizar Menu
  TAB_TP_LOGR_INS	Inserir
  TAB_TP_LOGR_EDI	Editar
  TAB_TP_LOGR_DEL	Excluir
 TAB_REC	Tabela de Receitas Tributárias
  TAB_REC_MENU	Visualizar Menu
  TAB_REC_INS	Inserir
  TAB_REC_EDI	Editar
  TAB_REC_DEL	Excluir
 TAB_SERV	Tabela de Serviços
  TAB_SERV_MENU	Visualizar Menu
  TAB_SERV_INS	Inserir
  TAB_SERV_EDI	Editar
  TAB_SERV_DEL	Excluir
 TAB_NAT_ITBI	Tabela de Naturezas de ITBI
  TAB_NAT_ITBI_MENU	Visualizar Menu
  TAB_NAT_ITBI_INS	Inserir
  TAB_NAT_ITBI_EDI	Editar
  TAB_NAT_ITBI_DEL	Excluir
 TAB_CONV	Tabela de Convênios
  TAB_CONV_MENU	Visualizar Menu
  TAB_CONV_INS	Inserir
  TAB_CONV_EDI	Editar
  TAB_CONV_DEL	Excluir
 TAB_LOGR	Tabela de Logradouros
  TAB_LOGR_MENU	Visualizar Menu
  TAB_LOGR_INS	Inserir
  TAB_LOGR_EDI	Editar
  TAB_LOGR_DEL	Excluir
  TAB_LOGR_IMP	Imprimir
 TAB_BAI	Tabela de Bairros
  TAB_BAI_MENU	Visualizar Menu
  TAB_BAI_INS	Inserir
  TAB_BAI_EDI	Editar
  TAB_BAI_DEL	Excluir
 TAB_SELIC	Tabela SELIC
  TAB_SELIC_MENU	Visualizar Menu
  TAB_SELIC_INS	Inserir
  TAB_SELIC_EDI	Editar
  TAB_SELIC_DEL	Excluir
 TAB_CART	Tabela de Cartórios
  TAB_CART_MENU	Visualizar Menu
  TAB_CART_INS	Inserir
  TAB_CART_EDI	Editar
  TAB_CART_DEL	Excluir
 TAB_BANC	Tabela de Bancos
  TAB_BANC_MENU	Visualizar Menu
  TAB_BANC_INS	Inserir
  TAB_BANC_EDI	Editar
  TAB_BANC_DEL	Excluir
LAN	Lançamentos
 LAN_NF	Nota Fiscal
  LAN_NF_MENU	Visualizar Menu
  LAN_NF_INS	Inserir
  LAN_NF_EDI	Editar
  LAN_NF_DUP	Duplicar
  LAN_NF_CAN	Cancelar
  LAN_NF_EMI	Emitir/Imprimir
 LAN_ALV	Alvará
  LAN_ALV_MENU	Visualizar Menu
  LAN_ALV_INS	Inserir
  LAN_ALV_EDI	Editar
  LAN_ALV_DUP	Duplicar
  LAN_ALV_CAN	Cancelar
  LAN_ALV_EMI	Emitir/Imprimir
 LAN_IMO	Imóveis
  LAN_IMO_MENU	Visualizar Menu
  LAN_IMO_INS	Inserir
  LAN_IMO_EDI	Editar
  LAN_IMO_DUP	Duplicar
  LAN_IMO_CAN	Cancelar
  LAN_IMO_BCI	Imprimir BCI
  LAN_IMO_ISE	Imprimir Requisição de Isenção de IPTU/TSU
 LAN_ITBI	ITBI
  LAN_ITBI_MENU	Visualizar Menu
  LAN_ITBI_INS	Inserir
  LAN_ITBI_EDI	Editar
  LAN_ITBI_DUP	Duplicar
  LAN_ITBI_CAN	Cancelar
  LAN_ITBI_EMI	Emitir/Imprimir
 LAN_HABITE	Habite-se
  LAN_HABITE_MENU	Visualizar Menu
  LAN_HABITE_INS	Inserir
  LAN_HABITE_EDI	Editar
  LAN_HABITE_DUP	Duplicar
  LAN_HABITE_CAN	Cancelar
  LAN_HABITE_EMI	Emitir/Imprimir
 LAN_DAM	DAM
  LAN_DAM_MENU	Visualizar Menu
  LAN_DAM_INS	Inserir
  LAN_DAM_EDI	Editar
  LAN_DAM_DUP	Duplicar
  LAN_DAM_CAN	Cancelar
  LAN_DAM_VENC	Alterar Vencimento
  LAN_DAM_EMI	Emitir/Imprimir
  LAN_DAM_BAI	Baixar
  LAN_DAM_RET	Retorno Bancário
   LAN_DAM_RET_IMP	Importar Novo Arquivo
   LAN_DAM_RET_EDI	Editar Retorno
   LAN_DAM_RET_DEL	Excluir Retorno
 LAN_IPTU	IPTU
  LAN_IPTU_MENU	Visualizar Menu
  LAN_IPTU_LOTE_INS	Novo Lote
  LAN_IPTU_LOTE_EDI	Editar Lote
  LAN_IPTU_LOTE_CAN	Excluir Lote
  LAN_IPTU_LANC_PROC	Processar Lançamentos
  LAN_IPTU_LANC_EMI	Emitir Lançamentos
  LAN_IPTU_LANC_VER	Ver Lançamento
  LAN_IPTU_LANC_CAN_PRO	Cancelar Lançamento
  LAN_IPTU_LANC_CAN_EMI	Cancelar Emissão
  LAN_IPTU_IMP_PREV	Imprimir Relatório Prévio
  LAN_IPTU_LOTE_IMP_IMOB	Imprimir Cadastro Imobiliário
  LAN_IPTU_LOTE_IMP_PROP	Imprimir Relatório por Proprietário
  LAN_IPTU_LANC_IMP_CARN	Imprimir Carnê de IPTU
  LAN_IPTU_LANC_IMP_MEMO	Imprimir Memória de Cálculo do IPTU
  LAN_IPTU_LOTE_IMP_PROT	Imprimir Protocolo de Entrega de DAMs
  LAN_IPTU_LOTE_IMP_BAIX	Imprimir Relatório de Baixas
 LAN_CERT	Certidão Negativa de Débitos
  LAN_CERT_MENU	Visualizar Menu
  LAN_CERT_INS	Nova Certidão
  LAN_CERT_EMI	Imprimir Certidão
 LAN_DIRF	DIRF Anual
  LAN_DIRF_MENU	Visualizar Menu
  LAN_DIRF_EXP	Exportar para Arquivo da DIRF
REL	Relatórios
 REL_REC_APU	Receitas Apuradas
 REL_INSS	Relação do INSS
 REL_IRRF	Relação do IRRF
 REL_DIRF	Relatório Auxiliar da DIRF
 REL_NF	Notas Fiscais
  REL_NF_EMI	Relação de N.F. Emitidas
  REL_NF_EMI_S	Relação de N.F. Emitidas p/ Serviço
  REL_NF_EMI_P	Relação de N.F. Emitidas p/ Prestador
  REL_NF_EMI_T	Relação de N.F. Emitidas p/ Tomador
  REL_NF_CAN	Relação de N.F. Canceladas
 REL_ALV	Alvarás
  REL_ALV_EMI	Relação de Alvarás Emitidos
  REL_ALV_CAN	Relação de Alvarás Cancelados
 REL_ITBI	ITBIs
  REL_ITBI_EMI	Relação de ITBIs Emitidos
  REL_ITBI_CAN	Relação de ITBIs Cancelados
 REL_HABITE	Habite-se
  REL_HABITE_EMI	Relação de Habite-se Emitidos
  REL_HABITE_CAN	Relação de Habite-se Cancelados
 REL_DAM	DAMs
  REL_DAM_EMI	Relação de DAMs Emitidos
  REL_DAM_PAG	Relação de DAMs Pagos
  REL_DAM_CAN	Relação de DAMs Cancelados
 REL_IMO	Imóveis
  REL_IMO_LOGR	Relação de Logradouros
  REL_IMO_BAIR	Relação de Bairros
  REL_IMO_FAT	Relação de Imóveis por Fator
ACE	Controle de Acesso
 ACE_USU	Usuários
 ACE_GRU	Grupos
 ACE_PER	Permissões dos Grupos
 ACE_LOG	Log de Eventos
UTI	Utilitários
 UTI_DADOS	Base de Dados
  UTI_DADOS_BAK	Fazer Backup
  UTI_DADOS_RES	Restaurar Backup)";

} // namespace

// The flag is only stored, handed on to nodes made by Add and written to the JSON; the lifetime of
// the nodes rests on their shared pointers whatever its value.
TPermissao::TPermissao(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}

std::shared_ptr<TPermissao> TPermissao::Add(const QString &APermissao, const QString &ADescricao,
                                            const std::vector<std::shared_ptr<TPermissao>> &APermissoes) const
{
    auto node = std::make_shared<TPermissao>(FOwnsObjects);
    node->FPermissao = APermissao;
    node->FDescricao = ADescricao;
    // This copies the pointers, not the nodes. A child given to two Add calls is one object under
    // both parents, and marking it shows in both.
    node->FPermissoes = APermissoes;
    return node;
}

// The first match in outline order wins, so a duplicate key further down is never reached. The
// pointer returned does not own the node and is good only while the tree still holds it. A node
// whose key was never set matches an empty search key. Children must not be null, since each one
// is followed without a test.
const TPermissao *TPermissao::Find(const QString &APermissao) const
{
    if (FPermissao == APermissao)
        return this;
    for (const std::shared_ptr<TPermissao> &child : FPermissoes)
        if (const TPermissao *found = child->Find(APermissao))
            return found;
    return nullptr;
}

bool TPermissao::Exists(const QString &APermissao) const
{
    return Find(APermissao) != nullptr;
}

// Casting the const away is allowed because this method runs on a non-const object and the
// children are held through pointers to non-const nodes; it spares a second copy of the search.
TPermissao *TPermissao::GetPermission(const QString &APermissao)
{
    return const_cast<TPermissao *>(Find(APermissao));
}

// A node that has no description gives the same empty text as an absent key; Exists tells the two
// apart.
QString TPermissao::Description(const QString &APermissao) const
{
    const TPermissao *node = Find(APermissao);
    return node ? node->FDescricao : QString();
}

// Marks this one node only. Parents and children keep their state, so selecting LAN_DAM leaves
// LAN_DAM_INS unmarked.
void TPermissao::Selecionar(const QString &APermissao)
{
    if (TPermissao *node = GetPermission(APermissao))
        node->FSelecionado = true;
}

QStringList TPermissao::getAllPermissions() const
{
    // The list starts with this node's own key, so a leaf returns one entry. For the
    // access-control catalogue it begins "acesso", "acesso.par", "acesso.par.empresa",
    // "acesso.par.empresa.listar". Duplicate keys are kept.
    QStringList keys{FPermissao};
    for (const std::shared_ptr<TPermissao> &child : FPermissoes)
        keys += child->getAllPermissions();
    return keys;
}

TJsonText TPermissao::ToJson() const
{
    // The children are written out in full before the object that contains them, so the text grows
    // from the leaves upwards.
    TJsonArrayWriter children;
    for (const std::shared_ptr<TPermissao> &child : FPermissoes)
        children.Add(child->ToJson());
    return TJsonObjectWriter()
        .Add(QStringLiteral("Permissao"), FPermissao)
        .Add(QStringLiteral("Descricao"), FDescricao)
        .Add(QStringLiteral("Selecionado"), FSelecionado)
        .Add(QStringLiteral("Permissoes"), children.Text())
        .Add(QStringLiteral("OwnsObjects"), FOwnsObjects)
        .Text();
}

// The vector open holds the path from this node to the line read last, and cutting it back to a
// line's depth leaves that line's parent at the end. A second call would append to the existing
// children rather than replace them.
void TPermissao::AddOutline(const QString &AOutline)
{
    // The open node of each depth; depth 0 is this node.
    std::vector<TPermissao *> open{this};
    // The raw strings begin with a line break, and skipping empty parts keeps that from becoming a
    // node without a key.
    for (const QString &line : AOutline.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype depth = 0;
        while (depth < line.size() && line.at(depth) == QLatin1Char(' '))
            ++depth;
        // value() gives empty text for a missing part, so a line without a tab still makes a node;
        // anything after a second tab is ignored.
        const QStringList parts = line.mid(depth).split(QLatin1Char('\t'));
        std::shared_ptr<TPermissao> node = Add(parts.value(0), parts.value(1));
        // After "acesso.par.empresa.deletar" the path has four entries: root, par, empresa,
        // deletar. The next line, "acesso.tab", has depth 0, so the path shrinks to the root and
        // the node goes there. A line may be at most one level deeper than the one before, and the
        // first must have no blanks: a bigger jump would make resize add null pointers, and the
        // following line dereferences the last of them.
        open.resize(std::size_t(depth) + 1);
        open.back()->FPermissoes.push_back(node);
        // A plain pointer is enough, because the parent's list already owns the node and growing
        // that list moves only the shared pointers.
        open.push_back(node.get());
    }
}

TAcessoPermissao::TAcessoPermissao(bool AOwnsObjects) : TPermissao(AOwnsObjects)
{
    SetPermissao(QStringLiteral("acesso"));
    SetDescricao(QStringLiteral("Central do Usuário"));
    // fromUtf8 is needed for the accented descriptions, so this source has to stay stored and
    // compiled as UTF-8.
    AddOutline(QString::fromUtf8(acessoOutline));
}

TKlvPermissao::TKlvPermissao(bool AOwnsObjects) : TPermissao(AOwnsObjects)
{
    // The root's key is a key like the others: Exists finds "klv" and getAllPermissions lists it
    // first, although the outline's keys do not carry it as a prefix.
    SetPermissao(QStringLiteral("klv"));
    SetDescricao(QStringLiteral("Sistema de Administração Tributária Municipal"));
    AddOutline(QString::fromUtf8(klvOutline));
}

} // namespace Tarvik::Acesso
