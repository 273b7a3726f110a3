/*
 * Reads and changes the property register, where a property is a code with numbered versions in
 * tb_imovel and the highest sequencial is the current one. An owner change or a cancellation loads
 * a version, opens a transaction, alters a copy and passes it to TImovelVersoes::NovaVersao. The
 * register searches written here as SQL join the table to VersaoAtual, so superseded rows do not
 * count. Two numbers must not be mixed up: AIdImovel names one version row, ACodigoImovel the
 * property across its versions.
 */
#include "DataService.Imovel.h"

#include "Entidades.Klv.h"
#include "UFaixaCartografica.h"
#include "UMensagemUsuario.h"

#include "UStringUtils.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"

#include <QRandomGenerator>

using namespace Tarvik;

namespace {

// The join that keeps the current version of every property.
const QString VersaoAtual =
    QStringLiteral("select codigo, max(sequencial) as sequencial from tb_imovel group by codigo");

} // namespace

TImovelService::TImovelService(std::shared_ptr<IDAO<TImovel>> ADAO) : TGenericDataService<TImovel>(std::move(ADAO)) {}

IQueryPtr TImovelService::NovaQuery() { return TFireDacQuery::New(Connection()); }

// ---- Codes, versions and factor items ----

QString TImovelService::GetIdItem(const QString &fator, int32_t cod_item)
{
    // The table is read once, at the first lookup, and kept for the life of the service, so items
    // added later are not found by this instance. The flag marks it as read, not a filled list: an
    // empty table is not queried again at each call.
    if (!FListaFatorItemCarregada) {
        for (const auto &entidade : DAO().FindAll(typeid(TFatorItem)))
            FListaFatorItem.push_back(std::static_pointer_cast<TFatorItem>(entidade));
        FListaFatorItemCarregada = true;
    }
    for (const auto &item : FListaFatorItem)
        if (item->Fator == fator && item->CodItem == cod_item)
            return QString::number(item->IdItem);
    return QStringLiteral("0");
}

int32_t TImovelService::getProxCodigoImovel() { return getProxCodigoImovel(false); }

int32_t TImovelService::getProxCodigoImovel(bool AIncValue)
{
    const int32_t valor = TPersistenceUtils::SequenceValue(Connection(), TImovelVersoes::GeradorCodigo, AIncValue);
    // With AIncValue the sequence has moved and its value is the new code. Without it the value is
    // the last one used, so one is added: at 41 both ways answer 42, but the second reserves
    // nothing and may give 42 again.
    return AIncValue ? valor : valor + 1;
}

int32_t TImovelService::getSequencialAtual(int32_t ACodigoImovel)
{
    const QVariant maior = CreateCriteria()
                               .Add(TExpression::Eq(QStringLiteral("Codigo"), ACodigoImovel))
                               .Select(TProjection::Max(QStringLiteral("Sequencial")))
                               .UniqueValue();
    // The maximum over no rows is NULL, which becomes 0 here. A code with versions 1, 2 and 3
    // gives 3, and getProxSequencial then 4.
    return maior.isNull() ? 0 : maior.toInt();
}

int32_t TImovelService::getProxSequencial(int32_t ACodigoImovel) { return getSequencialAtual(ACodigoImovel) + 1; }

// ---- Owner change and cancellation ----

void TImovelService::AlterarProprietario(int32_t AIdItbi, int32_t AIdImovel, int32_t ANovoProprietarioId)
{
    TrocarProprietario(AIdItbi, AIdImovel, ANovoProprietarioId, QStringLiteral("ITBI emitido. Proprietário alterado para: "));
}

void TImovelService::DevolverProprietario(int32_t AIdItbi, int32_t AIdImovel, int32_t AProprietarioId)
{
    TrocarProprietario(AIdItbi, AIdImovel, AProprietarioId, QStringLiteral("ITBI cancelado. Proprietário alterado para: "));
}

// Saves the owner change as two rows: a new version of the property with the taxpayer's data, and
// a history row that names the ITBI. Both are written in one transaction, so a failure at either
// leaves neither behind.
void TImovelService::TrocarProprietario(int32_t AIdItbi, int32_t AIdImovel, int32_t AProprietarioId,
                                        const QString &AInicioHistorico)
{
    // AIdImovel may name a superseded version. It serves to find the property's code, and is
    // copied itself only if no current version is found.
    const std::shared_ptr<TImovel> versao = Find(QVariant(AIdImovel));
    if (!versao)
        return;
    StartTransaction();
    try {
        const auto proprietario = Manager().Find<TContribuinte>(AProprietarioId);
        // Erro throws, so the lines below can rely on a taxpayer. The catch rolls back before the
        // refusal reaches the caller.
        if (!proprietario)
            ERecusa::Erro(
     QStringLiteral("Contribuinte %1 não encontrado! O proprietário não foi alterado.").arg(AProprietarioId));
        const QString login = TUsuarioLogado::Login();
        const QDateTime agora = TPersistenceUtils::getDataHora(NovaQuery());

        // The new row starts from the property as it is now, not from the (maybe older) version
        // the document names: registry edits and later sales made since stay. The loaded
        // version keeps its values: the changes go to the new row only.
        std::shared_ptr<TImovel> atual = TImovelVersoes::Atual(Manager(), versao->Codigo);
        if (!atual)
            atual = versao;
        // An object loaded earlier may hold old values; reading the row again before the copy
        // keeps them out of the new version.
        Refresh(*atual);
        TImovel alterado(*atual);
        alterado.Usuario = login;
        alterado.Data = agora;
        // The owner's name, document and mailing address are copied along with the id, so this
        // version keeps them as they are now even if the taxpayer is edited later.
        alterado.IdProprietario = proprietario->IdContribuinte;
        alterado.ProprietarioTipo = proprietario->Tipo;
        alterado.ProprietarioCpfCnpj = proprietario->CpfCnpj;
        alterado.ProprietarioNome = proprietario->Nome;
        // A taxpayer without a street gets 0, which replaces the id copied from the former
        // version; the same holds for the district below.
        alterado.CorrespondenciaId = proprietario->Logradouro ? proprietario->Logradouro->IdLogradouro : 0;
        alterado.CorrespondenciaNumero = proprietario->EnderecoNumero;
        alterado.CorrespondenciaComplemento = proprietario->EnderecoComplemento;
        alterado.CorrespondenciaIdBairro = proprietario->Bairro ? proprietario->Bairro->IdBairro : 0;
        alterado.CorrespondenciaCep = proprietario->Cep;
        TImovelVersoes::NovaVersao(Manager(), alterado, TImovelVersoes::Alteracao);

        auto historico = std::make_shared<TImovelHistorico>();
        historico->CodigoImovel = versao->Codigo;
        historico->TipoHistorico = QStringLiteral("ITBI");
        historico->IdDocumento = AIdItbi;
        // Tipo F is written with a CPF, any other with a CNPJ. The bracket follows the name
        // without a blank.
        historico->Historico = AInicioHistorico + proprietario->Nome +
                               (proprietario->Tipo == QStringLiteral("F")
                                    ? QStringLiteral("(CPF: ") + TFormatador::CPF(proprietario->CpfCnpj)
                                    : QStringLiteral("(CNPJ: ") + TFormatador::CNPJ(proprietario->CpfCnpj)) +
                               QStringLiteral(")");
        historico->Usuario = login;
        historico->DataHora = agora;
        Manager().Save(historico);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

// Records the cancellation as a further version with reason, user and server time; no history row
// is added. Debts are not looked at here: podeCancelar answers that in a separate call.
void TImovelService::CancelarImovel(int32_t AIdImovel, int32_t AIdMotivoCancelamento)
{
    const std::shared_ptr<TImovel> versao = Find(QVariant(AIdImovel));
    if (!versao)
        return;
    StartTransaction();
    try {
        TImovel cancelado(*versao);
        const auto motivo = Manager().Find<TMotivoCancelamento>(AIdMotivoCancelamento);
        cancelado.MotivoCancelamento = motivo;
        cancelado.Usuario = TUsuarioLogado::Login();
        cancelado.Data = TPersistenceUtils::getDataHora(NovaQuery());
        TImovelVersoes::NovaVersao(Manager(), cancelado, TImovelVersoes::Cancelamento);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

// ---- Checks of the property forms ----

int32_t TImovelService::QtdDams(const TCondition &ACondicao)
{
    // A DAM data-access object of its own on the service's connection.
    TGenericDAO<TDam> dams(true, Connection());
    return dams.Count(dams.CreateCriteria().Add(ACondicao));
}

// Any status but C counts, a paid one included. A code whose only IPTU DAM has status P gives true
// here and false in ExisteDebito, which looks for L alone.
bool TImovelService::ExisteIPTULancado(int32_t ACodigoImovel)
{
    return QtdDams(TExpression::Eq(QStringLiteral("CodigoImovel"), ACodigoImovel) &&
                   TExpression::Eq(QStringLiteral("TipoDam"), TDamTipo::Iptu) &&
                   TExpression::Ne(QStringLiteral("Status"), QStringLiteral("C"))) > 0;
}

bool TImovelService::ExisteDebito(int32_t ACodigoImovel)
{
    return QtdDams(TExpression::Eq(QStringLiteral("CodigoImovel"), ACodigoImovel) &&
                   TExpression::Eq(QStringLiteral("Status"), QStringLiteral("L"))) > 0;
}

// Tells whether a property that is not cancelled holds this inscription now. If property 7 was on
// lot 10 in version 1 and is on lot 12 in version 2, it no longer occupies lot 10. A nonzero
// ACodigoImovel leaves that property out, so it does not clash with itself.
bool TImovelService::ExisteImovel(int32_t distrito, int32_t setor, int32_t quadra, int32_t lote, int32_t unidade,
                                  int32_t ACodigoImovel)
{
    IQueryPtr query = NovaQuery();
    query->SQL() << QStringLiteral("select count(*) ") << QStringLiteral("from ") << QStringLiteral("tb_imovel i ")
                 << QStringLiteral("inner join (") + VersaoAtual +
                        QStringLiteral(") h on (i.codigo = h.codigo and i.sequencial = h.sequencial) ")
                 << QStringLiteral("where ") << QStringLiteral("i.comando <> 'C' ")
                 << QStringLiteral(" and i.inscricao_distrito = :distrito ")
                 << QStringLiteral(" and i.inscricao_setor = :setor ") << QStringLiteral(" and i.inscricao_quadra = :quadra ")
                 << QStringLiteral(" and i.inscricao_lote = :lote ") << QStringLiteral(" and i.inscricao_unidade = :unidade ");
    if (ACodigoImovel != 0)
        query->SQL() << QStringLiteral(" and i.codigo <> :codigo ");
    query->setParamValue(QStringLiteral("distrito"), distrito);
    query->setParamValue(QStringLiteral("setor"), setor);
    query->setParamValue(QStringLiteral("quadra"), quadra);
    query->setParamValue(QStringLiteral("lote"), lote);
    query->setParamValue(QStringLiteral("unidade"), unidade);
    // Bound under the same test as the text above, because the parameter exists in the SQL only
    // when the code is not 0.
    if (ACodigoImovel != 0)
        query->setParamValue(QStringLiteral("codigo"), ACodigoImovel);
    query->Open();
    return query->Fields()[0].AsInteger() > 0;
}

QString TImovelService::GetSenhaWeb(const TImovel &imovel)
{
    if (imovel.SenhaWeb && !imovel.SenhaWeb->isEmpty())
        return *imovel.SenhaWeb;
    static const QString simbolos = QStringLiteral("0123456789ABCDEF");
    QString senha;
    // The bound is exclusive, so each draw gives an index from 0 to 15 and fits the 16 symbols. A
    // further call draws a new code as long as none is stored, so the caller must save the one it
    // hands out.
    for (int i = 0; i < 10; ++i)
        senha += simbolos[int(QRandomGenerator::system()->bounded(16u))];
    return senha;
}

// Writes the code to every version row of the property, so an older version gives the same text.
// The statement goes past loaded TImovel objects, which keep their former SenhaWeb until they are
// read again.
void TImovelService::SalvarSenhaImovel(int32_t ACodigoImovel, const QString &senha, const IQueryPtr &Query)
{
    // Only the connection of the given query is borrowed; its SQL text and parameters stay as the
    // caller left them.
    IQueryPtr query = TFireDacQuery::New(Query ? Query->Connection() : Connection());
    query->SQL() << QStringLiteral("update tb_imovel set senha_web = :senha where codigo = :codigo");
    query->setParamValue(QStringLiteral("senha"), senha);
    query->setParamValue(QStringLiteral("codigo"), ACodigoImovel);
    query->ExecSQL();
}

bool TImovelService::podeAlterarProprietario(int32_t id_imovel) { return !ExisteIPTULancado(id_imovel); }

bool TImovelService::podeCancelar(int32_t id_imovel)
{
    // The id names a version while debts are looked up by property code, so the version is loaded
    // first for its Codigo.
    const std::shared_ptr<TImovel> imovel = Find(QVariant(id_imovel));
    return imovel && podeCancelar(*imovel);
}

bool TImovelService::podeCancelar(const TImovel &imovel) { return !ExisteDebito(imovel.Codigo); }

// ---- Counts over the caller's list ----

int32_t TImovelService::QtdImoveisDaLista(const TListingSql &ALista, bool ACancelados)
{
    // The two conditions split the list by comando. A row where it is NULL meets neither and is
    // missing from both counts.
    const QString condicao = ACancelados ? QStringLiteral("comando = :qtd_comando") : QStringLiteral("comando <> :qtd_comando");
    return CountListingRows(Connection(), ALista, TSqlCondition(condicao, {{QStringLiteral("qtd_comando"), QStringLiteral("C")}}));
}

int32_t TImovelService::getQtdImoveisAtivos(const TListingSql &ALista) { return QtdImoveisDaLista(ALista, false); }

int32_t TImovelService::getQtdImoveisCancelados(const TListingSql &ALista) { return QtdImoveisDaLista(ALista, true); }

// ---- Cartographic locations ----

QString TImovelService::LocalizacaoCartografica(int32_t AIdImovel)
{
    // The inscription is that of this very version, which may differ from the property's current
    // one.
    const std::shared_ptr<TImovel> imovel = Find(QVariant(AIdImovel));
    if (!imovel)
        return QString();
    return LocalizacaoCartografica(imovel->InscricaoDistrito, imovel->InscricaoSetor, imovel->InscricaoQuadra,
                                   imovel->InscricaoLote, imovel->InscricaoUnidade);
}

QString TImovelService::LocalizacaoCartografica(int32_t distrito, int32_t setor, int32_t quadra, int32_t lote,
                                                int32_t unidade)
{
    IQueryPtr query = NovaQuery();
    query->SQL() << QStringLiteral("select * from localizacao_cartografica(") << QStringLiteral(":distrito,")
                 << QStringLiteral(":setor,") << QStringLiteral(":quadra,") << QStringLiteral(":lote,")
                 << QStringLiteral(":unidade") << QStringLiteral(")");
    query->setParamValue(QStringLiteral("distrito"), distrito);
    query->setParamValue(QStringLiteral("setor"), setor);
    query->setParamValue(QStringLiteral("quadra"), quadra);
    query->setParamValue(QStringLiteral("lote"), lote);
    query->setParamValue(QStringLiteral("unidade"), unidade);
    query->Open();
    return query->Fields()[0].AsString();
}

// Runs the location routine for each current property that is not cancelled and lets the database
// pick the extreme. AFuncao becomes part of the SQL text, since a function name cannot be bound as
// a parameter; it must be an aggregate such as min or max.
QString TImovelService::LocalizacaoExtrema(const QString &AFuncao)
{
    IQueryPtr query = NovaQuery();
    query->SQL() << QStringLiteral("select") << AFuncao + QStringLiteral("((select * from localizacao_cartografica(")
                 << QStringLiteral("i.inscricao_distrito,") << QStringLiteral("i.inscricao_setor,")
                 << QStringLiteral("i.inscricao_quadra,") << QStringLiteral("i.inscricao_lote,")
                 << QStringLiteral("i.inscricao_unidade") << QStringLiteral(")))") << QStringLiteral("from")
                 << QStringLiteral("tb_imovel i") << QStringLiteral("inner join (") << VersaoAtual
                 << QStringLiteral(") im_seq on (im_seq.codigo=i.codigo and im_seq.sequencial=i.sequencial)")
                 << QStringLiteral("where") << QStringLiteral("i.comando <> 'C'");
    query->Open();
    return query->Fields()[0].AsString();
}

QString TImovelService::getMenorLocalizacaoCartografica() { return LocalizacaoExtrema(QStringLiteral("min")); }

QString TImovelService::getMaiorLocalizacaoCartografica() { return LocalizacaoExtrema(QStringLiteral("max")); }

int32_t TImovelService::qtdImoveisNaFaixa(int32_t distritoInicial, int32_t setorInicial, int32_t quadraInicial,
                                          int32_t loteInicial, int32_t unidadeInicial, int32_t distritoFinal,
                                          int32_t setorFinal, int32_t quadraFinal, int32_t loteFinal,
                                          int32_t unidadeFinal)
{
    // Filled by position, the five initial numbers before the five final ones. All are int32_t, so
    // a swapped pair would compile and count another range.
    const TFaixaCartografica faixa{distritoInicial, setorInicial, quadraInicial, loteInicial, unidadeInicial,
                                   distritoFinal,   setorFinal,   quadraFinal,   loteFinal,   unidadeFinal};
    IQueryPtr query = NovaQuery();
    query->SQL() << QStringLiteral("select") << QStringLiteral("count(*)") << QStringLiteral("from")
                 << QStringLiteral("tb_imovel i") << QStringLiteral("inner join (") << VersaoAtual
                 << QStringLiteral(") im_seq on (im_seq.codigo=i.codigo and im_seq.sequencial=i.sequencial)")
                 << QStringLiteral("where") << QStringLiteral("i.comando <> 'C'") << TFaixaCartografica::Condicao();
    faixa.Vincular(*query);
    query->Open();
    return query->Fields()[0].AsInteger();
}

// ---- Launch counts and location factors ----

int32_t TImovelService::qtdLancamentos(int32_t id_lote)
{
    TGenericDAO<TIptuLancamento> lancamentos(true, Connection());
    return lancamentos.Count(
        lancamentos.CreateCriteria().Add(TExpression::Eq(QStringLiteral("IdLote"), id_lote)));
}

int32_t TImovelService::qtdLancamentosPorStatus(int32_t id_lote, const QString &status)
{
    TGenericDAO<TIptuLancamento> lancamentos(true, Connection());
    return lancamentos.Count(lancamentos.CreateCriteria().Add(TExpression::Eq(QStringLiteral("IdLote"), id_lote) &&
                                                              TExpression::Eq(QStringLiteral("Status"), status)));
}

QString TImovelService::getIdFatorLocalizacao(const QString &fator)
{
    const auto localizacao = Manager()
                                 .CreateCriteria<TFatorLocalizacao>()
                                 .Add(TExpression::Eq(QStringLiteral("Descricao"), fator))
                                 .UniqueResult();
    // A missing factor becomes the text 0, as in GetIdItem, so callers have to test for it before
    // using the id.
    return QString::number(localizacao ? localizacao->IdFatorLocalizacao : 0);
}
