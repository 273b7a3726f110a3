#include "DataService.NotaFiscal.h"

#include "UNotaFiscalInss.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "UEditoresLetras.h"
#include "UFImprimirNotaFiscal.h"

#include <QApplication>

#include <memory>

using namespace Tarvik;

const QString TNotaFiscalService::EmissaoIndisponivelMsg =
    QStringLiteral("A emissão e o cancelamento de notas fiscais não estão disponíveis nesta versão do sistema.");

TNotaFiscalService::TNotaFiscalService(std::shared_ptr<IDAO<TNotaFiscal>> ADAO)
    : TGenericDataService<TNotaFiscal>(std::move(ADAO))
{
}

IQueryPtr TNotaFiscalService::NovaQuery(const QString &ASql)
{
    IQueryPtr query = TFireDacQuery::New(Connection());
    query->SQL() << ASql;
    return query;
}

int32_t TNotaFiscalService::Inteiro(const IQueryPtr &AQuery)
{
    AQuery->Open();
    if (AQuery->getDataset().Eof() || AQuery->Fields()[0].IsNull())
        return 0;
    return AQuery->Fields()[0].AsInteger();
}

// ---- INSS of a month ----

double TNotaFiscalService::GetTotalContribuicaoInss(int32_t AIdContribuinte, int32_t AAno, int32_t AMes)
{
    return TNotaFiscalInss::GetTotalContribuicaoInss(Manager(), AIdContribuinte, AAno, AMes);
}

std::vector<std::shared_ptr<TNotaFiscal>> TNotaFiscalService::GetNotasComInss(int32_t AIdContribuinte, int32_t AAno,
                                                                              int32_t AMes)
{
    return TNotaFiscalInss::GetNotasComInss(Manager(), AIdContribuinte, AAno, AMes);
}

// ---- Numbering ----

int32_t TNotaFiscalService::getIdNotaFiscal(int32_t _codigo)
{
    IQueryPtr query =
        NovaQuery(QStringLiteral("select id_nota_fiscal from tb_nota_fiscal where codigo_automatico = :codigo"));
    query->setParamValue(QStringLiteral("codigo"), _codigo);
    return Inteiro(query);
}

int32_t TNotaFiscalService::getCodigoNotaFiscal(int32_t _id)
{
    IQueryPtr query = NovaQuery(QStringLiteral("select codigo_automatico from tb_nota_fiscal where id_nota_fiscal = :id"));
    query->setParamValue(QStringLiteral("id"), _id);
    return Inteiro(query);
}

int32_t TNotaFiscalService::getProxCodigoNotaFiscal(const QDate &ADataEmissao)
{
    IQueryPtr query = NovaQuery(QStringLiteral("SELECT PROX_CODIGO FROM NOTA_FISCAL_PROX_CODIGO(:DATA_EMISSAO)"));
    query->setParamValue(QStringLiteral("DATA_EMISSAO"), ADataEmissao.toString(QStringLiteral("yyyy-MM-dd")));
    return Inteiro(query);
}

bool TNotaFiscalService::ExisteCodigoAutomatico(int32_t ACodigoAutomatico)
{
    IQueryPtr query =
        NovaQuery(QStringLiteral("select count(*) from tb_nota_fiscal where codigo_automatico = :codigo"));
    query->setParamValue(QStringLiteral("codigo"), ACodigoAutomatico);
    return Inteiro(query) > 0;
}

bool TNotaFiscalService::ExisteNota(const QString &ACondicao, const QDate &AData, int32_t ACodigoAutomatico)
{
    IQueryPtr query = NovaQuery(QStringLiteral("select first 1 1 from tb_nota_fiscal where ") + ACondicao);
    query->setParamValue(QStringLiteral("codigo"), ACodigoAutomatico);
    query->setParamValue(QStringLiteral("data"), AData);
    return Inteiro(query) > 0;
}

bool TNotaFiscalService::ExisteNotaComDataMenorECodigoMaior(const QDate &AData, int32_t ACodigoAutomatico)
{
    return ExisteNota(QStringLiteral("codigo_automatico > :codigo and data_lancamento < :data"), AData,
                      ACodigoAutomatico);
}

bool TNotaFiscalService::ExisteNotaComDataMaiorECodigoMenor(const QDate &AData, int32_t ACodigoAutomatico)
{
    return ExisteNota(QStringLiteral("codigo_automatico < :codigo and data_lancamento > :data"), AData,
                      ACodigoAutomatico);
}

bool TNotaFiscalService::CodigoAutomaticoForaDeOrdem(const QDate &AData, int32_t ACodigoAutomatico)
{
    return ExisteNotaComDataMenorECodigoMaior(AData, ACodigoAutomatico) ||
           ExisteNotaComDataMaiorECodigoMenor(AData, ACodigoAutomatico);
}

int32_t TNotaFiscalService::getIdTomador(int32_t _id_nota_fiscal)
{
    IQueryPtr query = NovaQuery(QStringLiteral("select id_tomador from tb_nota_fiscal where id_nota_fiscal = :id"));
    query->setParamValue(QStringLiteral("id"), _id_nota_fiscal);
    return Inteiro(query);
}

// ---- Status counts ----

int32_t TNotaFiscalService::QtdNotasDaLista(const TListingSql &ALista, const QString &AStatus)
{
    return CountListingRows(Connection(), ALista,
                            TSqlCondition(QStringLiteral("status = :qtd_status_nota"),
                                          {{QStringLiteral("qtd_status_nota"), AStatus}}));
}

int32_t TNotaFiscalService::getQtdNotasEmitidas(const TListingSql &ALista)
{
    return QtdNotasDaLista(ALista, QStringLiteral("E"));
}

int32_t TNotaFiscalService::getQtdNotasLancadas(const TListingSql &ALista)
{
    return QtdNotasDaLista(ALista, QStringLiteral("L"));
}

int32_t TNotaFiscalService::getQtdNotasCanceladas(const TListingSql &ALista)
{
    return QtdNotasDaLista(ALista, QStringLiteral("C"));
}

// ---- Service lines ----

void TNotaFiscalService::deletarServicos(int32_t _id_nota_fiscal)
{
    IQueryPtr query = NovaQuery(QStringLiteral("delete from tb_nota_fiscal_item where id_nota_fiscal = :id_nota"));
    query->setParamValue(QStringLiteral("id_nota"), _id_nota_fiscal);
    query->ExecSQL();
}

// ---- Emission and cancellation: not in this version ----

void TNotaFiscalService::DialogoEmissao(int32_t AId, bool AMostrarDocumento)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("LAN_NF_EMI"));
    const auto nota = Find(QVariant(AId));
    auto dialogo = std::make_unique<TFImprimirNotaFiscal>(QApplication::activeWindow());
    dialogo->NotaId = AId;
    const QString escolha = AMostrarDocumento ? QStringLiteral("S") : QStringLiteral("N");
    dialogo->ed_nota->SetLetra(escolha);
    dialogo->ed_op->SetLetra(escolha);
    if (nota)
        dialogo->ed_tipo_recibo->SetLetra(nota->TipoRecibo);
    if (dialogo->exec() != QDialog::Accepted)
        return;
    EmitirNotaFiscal(AId, dialogo->ImprimirNota, dialogo->ImprimirOp, dialogo->ImprimirDam, dialogo->DamFolhaSeparada,
                     dialogo->ImprimirTipoRecibo);
}

void TNotaFiscalService::EmitirDocumento(int32_t, bool, bool, bool) { throw EBusinessException(EmissaoIndisponivelMsg); }

void TNotaFiscalService::EmitirNotaFiscal(int32_t, bool, bool, bool, bool, const QString &)
{
    throw EBusinessException(EmissaoIndisponivelMsg);
}

void TNotaFiscalService::IncrementarQtdEmissoes(int32_t) { throw EBusinessException(EmissaoIndisponivelMsg); }

void TNotaFiscalService::AlterarStatus(const QString &, int32_t) { throw EBusinessException(EmissaoIndisponivelMsg); }

void TNotaFiscalService::SalvarDAM(int32_t) { throw EBusinessException(EmissaoIndisponivelMsg); }

bool TNotaFiscalService::CancelarNota(int32_t, const QString &) { throw EBusinessException(EmissaoIndisponivelMsg); }

bool TNotaFiscalService::DesfazerCancelamentoNota(int32_t, const QString &)
{
    throw EBusinessException(EmissaoIndisponivelMsg);
}
