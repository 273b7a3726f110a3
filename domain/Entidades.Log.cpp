/*
 * Maps the general event log and the table-change log, and registers both classes in the entity
 * catalog. Both tables are marked NotAudited(), since auditing a log would make each log entry a
 * change to be logged in turn. Their keys are numbers taken from sequences.
 */
#include "Entidades.Log.h"

using namespace Tarvik;

// Columns without Required() have plain members here, not std::optional ones, so a default such as
// VersaoBanco 0 does not tell whether the value was ever known.
void TLogGeralSync::Map(TEntityMap<TLogGeralSync> &m)
{
    m.Table("LOG_GERAL").Model("Log").NotAudited();
    m.Key<&TLogGeralSync::Id>("ID").Sequence("LOG_GERAL_PK");
    m.Column<&TLogGeralSync::DataHora>("DATA_HORA").Required();
    m.Column<&TLogGeralSync::Usuario>("USUARIO").Length(100).Required();
    m.Column<&TLogGeralSync::Tipo>("TIPO").Length(100).Required();
    m.Column<&TLogGeralSync::Subtipo>("SUBTIPO").Length(100);
    m.Column<&TLogGeralSync::Historico>("HISTORICO");
    m.Column<&TLogGeralSync::VersaoSistema>("VERSAO_SISTEMA").Length(10);
    m.Column<&TLogGeralSync::VersaoBanco>("VERSAO_BANCO");
    m.Column<&TLogGeralSync::EstacaoSerialHd>("ESTACAO_SERIAL_HD").Length(70);
    m.Column<&TLogGeralSync::EstacaoSistemaOperacional>("ESTACAO_SISTEMA_OPERACIONAL").Length(70);
    m.Column<&TLogGeralSync::EstacaoIp>("ESTACAO_IP").Length(20);
    m.Column<&TLogGeralSync::EstacaoHostname>("ESTACAO_HOSTNAME").Length(100);
    m.Column<&TLogGeralSync::SyncAtivado>("SYNC_ATIVADO").Length(1);
    m.Column<&TLogGeralSync::SyncRealizado>("SYNC_REALIZADO").Length(1);
    m.Column<&TLogGeralSync::SyncDataHoraCliente>("SYNC_DATA_HORA");
    m.Column<&TLogGeralSync::SyncQtdTentativas>("SYNC_QTD_TENTATIVAS");
    m.Column<&TLogGeralSync::SyncHistoricoTentativas>("SYNC_HISTORICO_TENTATIVAS");
    m.Column<&TLogGeralSync::Erro>("ERRO").Length(1);
    m.Column<&TLogGeralSync::Modulo>("MODULO").Length(100);
    m.Column<&TLogGeralSync::PathBanco>("PATH_BANCO").Length(500);
    m.Column<&TLogGeralSync::VersaoSistemaBuild>("VERSAO_SISTEMA_BUILD");
    m.Column<&TLogGeralSync::EstacaoUsername>("ESTACAO_USERNAME").Length(100);
    m.Column<&TLogGeralSync::EstacaoVariaveisAmbiente>("ESTACAO_VARIAVEIS_AMBIENTE");
    m.Column<&TLogGeralSync::StackModulo>("STACK_MODULO");
    m.Column<&TLogGeralSync::StackTrace1>("STACK_TRACE1");
    m.Column<&TLogGeralSync::StackTrace2>("STACK_TRACE2");
}

// Each column is required, so an entry has to be complete when it is saved.
void TLogTabela::Map(TEntityMap<TLogTabela> &m)
{
    m.Table("LOG_TABELAS").Model("Log").NotAudited();
    m.Key<&TLogTabela::Id>("ID_LOG_TABELA").Sequence("LOG_TABELAS_PK");
    m.Column<&TLogTabela::Tabela>("TABELA").Length(255).Required();
    // Kept as text because the tables have different kinds of key: a number in TB_IR, a
    // 36-character GUID in TB_PARAMETROS.
    m.Column<&TLogTabela::Chave>("CHAVE").Length(255).Required();
    m.Column<&TLogTabela::TabelaAssociada>("TABELA_ASSOCIADA").Length(255).Required();
    m.Column<&TLogTabela::RegistroAssociadoChave>("REGISTRO_ASSOCIADO_CHAVE").Length(255).Required();
    m.Column<&TLogTabela::DataHora>("DATA_HORA").Required();
    m.Column<&TLogTabela::TipoAcao>("TIPO_ACAO").Required();
    m.Column<&TLogTabela::Dados>("DADOS").Required();
    m.Column<&TLogTabela::Usuario>("USUARIO").Length(100).Required();
}

// RegisterKlvEntities does not include these two classes, so a program that uses the logs has to
// call this as well.
void RegisterLogEntities()
{
    TEntityCatalog::Register<TLogGeralSync>();
    TEntityCatalog::Register<TLogTabela>();
}
