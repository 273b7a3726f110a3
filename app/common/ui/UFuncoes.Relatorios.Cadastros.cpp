// The launchers of the permit, ITBI, occupancy-permit, taxpayer and registry reports.

#include "UFuncoes.Relatorios.h"

#include "UFuncoes.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.Security.Interfaces.h"

#include <QStringList>

using namespace Tarvik;

// Turns the five revenue column groups of a document row (rec1_ to rec5_) into up to five rows
// with common column names. The inner join on tb_receita drops slots whose revenue id is null: a
// document with only rec1_id and rec3_id set gives rows with slot 1 and slot 3. The condition must
// use the alias d and is repeated in the five selects, so its named parameters occur five times.
QString TFuncoesRelatorios::SqlReceitasDocumento(const QString &ATabela, const QString &AChave, const QString &ACondicao)
{
    // Table and key names cannot be bound as parameters and go into the SQL text itself, so they
    // are checked as identifiers first.
    RequireSqlIdentifier(ATabela);
    RequireSqlIdentifier(AChave);
    QStringList linhas;
    for (int slot = 1; slot <= 5; ++slot)
        linhas << QStringLiteral("select d.%1 as id_documento, %2 as slot, r.codigo, r.descricao, d.rec%2_base_calculo as base_calculo, "
                                 "d.rec%2_tipo_valor as tipo_valor, d.rec%2_referencia as referencia, d.rec%2_valor as valor "
                                 "from %3 d join tb_receita r on (r.id_receita = d.rec%2_id)%4")
                      .arg(AChave)
                      .arg(slot)
                      .arg(ATabela, ACondicao.isEmpty() ? QString() : QStringLiteral(" where ") + ACondicao);
    // UNION ALL keeps equal rows, so two slots with the same revenue and values both survive, and
    // it promises no order. Callers sort by slot themselves.
    return linhas.join(QStringLiteral(" union all "));
}

// Gives the select shared by the taxpayer reports, without ORDER BY so that callers can append
// their own. The condition uses alias c and comes without the word "where"; an empty one selects
// all taxpayers. The left joins on service, street, district and city keep a taxpayer who lacks
// them, with those columns null.
QString TFuncoesRelatorios::SqlContribuinte(const QString &ACondicao)
{
    // The street type is put in front only when it has text: "RUA" and "DAS FLORES" give "RUA DAS
    // FLORES", while a null or blank type leaves "DAS FLORES". The three fragments are passed in a
    // single arg() call, so a percent sign inside one of them is not taken for a placeholder.
    return QStringLiteral(
               "select c.id_contribuinte, c.status, iif(c.status = 'A', 'ATIVO', '') as status_descricao, c.tipo, c.cpf_cnpj, "
               "%1 as cpf_cnpj_formatado, c.nome, c.nome_fantasia, c.data_abertura, "
               "c.porte_empresa, c.regime_tributacao, c.inscricao_municipal, c.inscricao_estadual, c.inscricao_cadastro_imob, "
               "c.outro_documento, c.nit_pis, "
               "case c.simples_nacional when 'S' then 'SIM' when 'N' then 'NÃO' end as simples_nacional, "
               "case c.autonomo_com_tll when 'S' then 'SIM' when 'N' then 'NÃO' end as autonomo_com_tll, "
               "c.id_servico, s.descricao as servico, c.tll_area_comercial, c.tll_numero_empregados, c.tll_hoteis_numero_quartos, "
               "c.tll_hospitais_numero_leitos, c.tll_barbeiro_numero_cadeiras, c.tll_cinema_teatro_num_lugares, "
               "c.tll_ensino_numero_salas, c.tll_jogos_numero_mesas, c.tll_jogos_numero_pistas, c.tll_jogos_numero_aparelhos, "
               "c.observacao, c.id_logradouro, "
               "iif(coalesce(trim(lt.descricao), '') = '', l.descricao, lt.descricao || ' ' || l.descricao) as logradouro, "
               "c.id_bairro, b.descricao as bairro, ci.descricao as cidade, ci.uf, c.cep, c.endereco_numero, c.endereco_complemento, "
               "c.pagamento_banco, c.pagamento_agencia, c.pagamento_conta, "
               "ua.data_lancamento as alv_data_lancamento, uat.descricao as alv_tipo_alvara "
               "from tb_contribuinte c "
               "left join tb_servico s on (s.id_servico = c.id_servico) "
               "left join tb_logradouro l on (l.id_logradouro = c.id_logradouro) "
               "left join tb_logradouro_tipo lt on (lt.id_tipo_logradouro = l.id_logradouro_tipo) "
               "left join tb_bairro b on (b.id_bairro = c.id_bairro) "
               "left join tc_cidade ci on (ci.id_cidade = b.id_cidade) "
               "%2%3")
        .arg(TFuncoes::SqlCpfCnpjFormatado(QStringLiteral("c.cpf_cnpj")),
             TFuncoes::SqlJuncaoUltimoAlvara(QStringLiteral("c"), QStringLiteral("ua"), QStringLiteral("uat")),
             ACondicao.isEmpty() ? QString() : QStringLiteral(" where ") + ACondicao);
}

namespace {

// Sets only the report name and the period, which Preparar turns into the report variables data1
// and data2. Query parameters are left to the callers, because their names differ between the
// reports.
TLancamentoRelatorio lancamentoDocumentos(const QString &ARelatorio, const QDate &AD1, const QDate &AD2)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = ARelatorio;
    lancamento.Data1 = AD1;
    lancamento.Data2 = AD2;
    return lancamento;
}

// The ITBI and occupancy-permit lists: one query per status, the period under the names the
// templates' queries use, the revenue lines of all the period's documents read at once, each
// document's under its key field and in slot order.
TLancamentoRelatorio lancamentoItbiHabite(const QString &ARelatorio, const QDate &AD1, const QDate &AD2, const QString &AStatus,
                                          const QString &ADadosReceitas, const QString &ATabela, const QString &AChave,
                                          const QString &AData)
{
    TLancamentoRelatorio lancamento = lancamentoDocumentos(ARelatorio, AD1, AD2);
    lancamento.Parametros.insert(QStringLiteral("status"), AStatus);
    lancamento.Parametros.insert(QStringLiteral("dt_inicio"), AD1);
    lancamento.Parametros.insert(QStringLiteral("dt_fim"), AD2);
    // The date column is fixed text from the launchers below, while status and dates stay bound.
    // The alias d is the one SqlReceitasDocumento gives the table.
    const QString periodo = QStringLiteral("d.status = :status and d.%1 between :dt_inicio and :dt_fim").arg(AData);
    // The document id is selected a second time under the key's own name, for example id_itbi, so
    // that each line can be matched to its document. Sorting by slot mixes the documents but keeps
    // the lines of any one of them in slot order.
    lancamento.Consultas.insert(ADadosReceitas, QStringLiteral("select r.id_documento as %1, r.* from (%2) r order by r.slot")
                                                    .arg(AChave, TFuncoesRelatorios::SqlReceitasDocumento(ATabela, AChave, periodo)));
    return lancamento;
}

// The city of the municipality's district; null without parameters.
QVariant cidadeDoMunicipio()
{
    IQueryPtr query = TFireDacQuery::New(TFuncoes::Connection());
    // FIRST 1 holds the result to one row even if tb_parametros has several. The inner join also
    // gives no row when the parameters name no existing district, and the caller then gets a null
    // variant as well.
    query->SQL() << QStringLiteral("select first 1 b.id_cidade from tb_parametros p join tb_bairro b on (b.id_bairro = p.id_bairro)");
    query->Open();
    return query->getDataset().IsEmpty() ? QVariant() : QVariant(query->Fields()[0].AsInteger());
}

// Checks the permission itself instead of filling Permissao, because the city is queried before
// Lancar is reached and the check in Preparar would come after that read.
void lancarCadastroDaCidade(const QString &ARelatorio, const QString &APermissao)
{
    // The key first: a refusal reads nothing.
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(APermissao);
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = ARelatorio;
    lancamento.Parametros.insert(QStringLiteral("id_cidade"), cidadeDoMunicipio());
    TFuncoesRelatorios::Lancar(lancamento);
}

} // namespace

// Replaces the template's permit query with one that returns a row per permit and revenue. A
// permit with two revenues gives two rows with the same permit columns, so the rows of one permit
// must stay adjacent.
void TFuncoesRelatorios::ImprimirAlvarasEmitidos(const QDate &_D1, const QDate &_D2)
{
    TLancamentoRelatorio lancamento = lancamentoDocumentos(QStringLiteral("alvaras_emitidos"), _D1, _D2);
    lancamento.Parametros.insert(QStringLiteral("data1"), _D1);
    lancamento.Parametros.insert(QStringLiteral("data2"), _D2);
    // Every permit of the period, with an empty line when it has no revenue.
    const QString periodo = QStringLiteral("d.status = 'E' and d.data_lancamento between :data1 and :data2");
    // The period appears twice, under the same parameter names: inside the derived table it limits
    // the revenue lines that are built, and outside it selects the permits. Both must be changed
    // together, or permits would appear without their lines. The final sort by id after the date
    // keeps permits of the same day apart, with their lines in slot order.
    lancamento.Consultas.insert(
        QStringLiteral("frxAlvarasEmitidos"),
        QStringLiteral("select a.id_alvara, a.data_lancamento, a.data_inicio, a.data_fim, t.descricao as tipo_alvara, c.tipo, "
                       "c.cpf_cnpj, c.nome, r.codigo, r.descricao, r.base_calculo, r.tipo_valor, r.referencia, r.valor "
                       "from tb_alvara a join tb_contribuinte c on (c.id_contribuinte = a.id_contribuinte) "
                       "left join tb_alvara_tipo t on (t.id_tipo_alvara = a.id_tipo_alvara) "
                       "left join (%1) r on (r.id_documento = a.id_alvara) "
                       "where a.status = 'E' and a.data_lancamento between :data1 and :data2 "
                       "order by a.data_lancamento, a.id_alvara, r.slot")
            .arg(SqlReceitasDocumento(QStringLiteral("tb_alvara"), QStringLiteral("id_alvara"), periodo)));
    Lancar(lancamento);
}

// Consultas stays empty, so Preparar leaves the template's own queries in place and only supplies
// the period to them.
void TFuncoesRelatorios::ImprimirAlvarasCancelados(const QDate &_D1, const QDate &_D2)
{
    TLancamentoRelatorio lancamento = lancamentoDocumentos(QStringLiteral("alvaras_cancelados"), _D1, _D2);
    lancamento.Parametros.insert(QStringLiteral("data1"), _D1);
    lancamento.Parametros.insert(QStringLiteral("data2"), _D2);
    Lancar(lancamento);
}

// The period is tested against data_transacao, not against a launch date.
void TFuncoesRelatorios::ImprimirITBIsEmitidos(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoItbiHabite(QStringLiteral("itbi_emitidos"), _D1, _D2, QStringLiteral("E"), QStringLiteral("frxDBItbiReceitas"),
                                QStringLiteral("tb_itbi"), QStringLiteral("id_itbi"), QStringLiteral("data_transacao")));
}

// Differs from the issued list in the report name and in status "C"; the cancelled ones are also
// selected by data_transacao, not by the day of the cancellation.
void TFuncoesRelatorios::ImprimirITBIsCancelados(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoItbiHabite(QStringLiteral("itbi_cancelados"), _D1, _D2, QStringLiteral("C"), QStringLiteral("frxDBItbiReceitas"),
                                QStringLiteral("tb_itbi"), QStringLiteral("id_itbi"), QStringLiteral("data_transacao")));
}

// Uses the same builder as the ITBI lists, with tb_habite and its issue date. The revenue lines
// carry id_habite as their key column.
void TFuncoesRelatorios::ImprimirHabiteSeEmitidos(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoItbiHabite(QStringLiteral("habite_emitidos"), _D1, _D2, QStringLiteral("E"),
                                QStringLiteral("frxDBHabiteReceitas"), QStringLiteral("tb_habite"), QStringLiteral("id_habite"),
                                QStringLiteral("data_emissao")));
}

// Status "C" with the period still on data_emissao, so a permit issued in January and cancelled in
// March is listed under January.
void TFuncoesRelatorios::ImprimirHabiteSeCancelados(const QDate &_D1, const QDate &_D2)
{
    Lancar(lancamentoItbiHabite(QStringLiteral("habite_cancelados"), _D1, _D2, QStringLiteral("C"),
                                QStringLiteral("frxDBHabiteReceitas"), QStringLiteral("tb_habite"), QStringLiteral("id_habite"),
                                QStringLiteral("data_emissao")));
}

// Chooses among three filters: blank text selects taxpayers with no regime recorded, "S" or "N"
// selects that letter, and other text leaves the condition empty, which lists all taxpayers. Input
// is trimmed and upper-cased first, so " s" counts as "S".
void TFuncoesRelatorios::ImprimirContribuinteTipoRegime(const QString &_simples_nacional)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = QStringLiteral("contribuinte");
    // A fixed condition per choice; the letter itself is bound.
    const QString regime = _simples_nacional.trimmed().toUpper();
    QString condicao;
    if (regime.isEmpty()) {
        condicao = QStringLiteral("c.simples_nacional is null");
    } else if (regime == QLatin1String("S") || regime == QLatin1String("N")) {
        condicao = QStringLiteral("c.simples_nacional = :simples_nacional");
        // Bound only in this branch, since the other two conditions do not mention the parameter.
        lancamento.Parametros.insert(QStringLiteral("simples_nacional"), regime);
    }
    // The id settles the order of taxpayers with the same name.
    lancamento.Consultas.insert(QStringLiteral("qContribuinte"), SqlContribuinte(condicao) + QStringLiteral(" order by c.nome, c.id_contribuinte"));
    Lancar(lancamento);
}

// The parameter is called contribuinte_id here and id_contribuinte in ImprimirInscricaoMunicipal;
// in both, the name in the condition must equal the key in Parametros.
void TFuncoesRelatorios::ImprimirCadastroEconomico(int _contribuinte_id)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = QStringLiteral("cadastro_economico");
    lancamento.Parametros.insert(QStringLiteral("contribuinte_id"), _contribuinte_id);
    lancamento.Consultas.insert(QStringLiteral("qContribuinte"),
                                SqlContribuinte(QStringLiteral("c.id_contribuinte = :contribuinte_id")) + QStringLiteral(" order by c.nome"));
    Lancar(lancamento);
}

void TFuncoesRelatorios::ImprimirInscricaoMunicipal(int _contribuinte_id)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = QStringLiteral("inscricao_municipal");
    lancamento.Parametros.insert(QStringLiteral("id_contribuinte"), _contribuinte_id);
    // The query replaced in this report is named frContribuinte, not qContribuinte as in the other
    // two taxpayer reports; Preparar uses the key to find the query whose text it sets.
    lancamento.Consultas.insert(QStringLiteral("frContribuinte"), SqlContribuinte(QStringLiteral("c.id_contribuinte = :id_contribuinte")));
    Lancar(lancamento);
}

void TFuncoesRelatorios::ImprimirLogradouros()
{
    lancarCadastroDaCidade(QStringLiteral("logradouros"), QStringLiteral("REL_IMO_LOGR"));
}

void TFuncoesRelatorios::ImprimirBairros()
{
    lancarCadastroDaCidade(QStringLiteral("bairros"), QStringLiteral("REL_IMO_BAIR"));
}

void TFuncoesRelatorios::ImprimirImovelFator()
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = QStringLiteral("imovel_por_fator");
    // Nothing is read before Lancar here, so the permission can be left for Preparar to check.
    lancamento.Permissao = QStringLiteral("REL_IMO_FAT");
    Lancar(lancamento);
}
