#include "DataService.Receita.h"
#include "Entidades.Klv.Parametros.h"

#include "UMensagemUsuario.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

using namespace Tarvik;

namespace {

const QString SemTabelaINSS = QStringLiteral("Não existe registro na tabela de INSS para a data");
const QString AliquotaZeroINSS = QStringLiteral("Alíquota igual a 0% na tabela de INSS");
const QString SemTabelaIR = QStringLiteral("Não existe registro na tabela de IR para a data");
const QString AliquotaZeroIR = QStringLiteral("Alíquota igual a 0% na tabela de IR");
const QString AbaixoDaPrimeiraFaixa = QStringLiteral("Valor da BC abaixo da 1a faixa da tabela de IR");

// UFIR rows carry a date and time; a date means its first instant.
QDateTime inicioDo(const QDate &data) { return QDateTime(data, QTime(0, 0)); }

template <class T> std::shared_ptr<T> validaEm(TObjectManager &manager, const QVariant &data)
{
    return manager.CreateCriteria<T>()
        .Add(TExpression::Le(QStringLiteral("Data"), data))
        .AddOrder(QStringLiteral("Data"), TSortOrder::Descending)
        .Take(1)
        .UniqueResult();
}

} // namespace

TReceitaService::TReceitaService(std::shared_ptr<IDAO<TReceita>> ADAO) : TGenericDataService<TReceita>(std::move(ADAO)) {}

QString TReceitaService::getNome(int32_t _id_receita)
{
    const std::shared_ptr<TReceita> receita = Find(QVariant(_id_receita));
    return receita ? receita->Descricao : QString();
}

std::shared_ptr<TInss> TReceitaService::getTabelaINSS(const QDate &data) { return validaEm<TInss>(Manager(), data); }

std::shared_ptr<TIr> TReceitaService::getTabelaIR(const QDate &data) { return validaEm<TIr>(Manager(), data); }

std::shared_ptr<TUfir> TReceitaService::getTabelaUFIR(const QDate &data)
{
    return validaEm<TUfir>(Manager(), inicioDo(data));
}

double TReceitaService::getValorTetoINSS(const QDate &data)
{
    const auto tabela = getTabelaINSS(data);
    return tabela ? tabela->ValorTeto : 0;
}

double TReceitaService::getValorAliquotaINSS(const QDate &data)
{
    const auto tabela = getTabelaINSS(data);
    return tabela ? tabela->Aliquota : 0;
}

double TReceitaService::getValorDeducaoSimplificada(const QDate &data)
{
    const auto tabela = getTabelaIR(data);
    return tabela ? tabela->DeducaoSimplificada : 0;
}

double TReceitaService::getValorAliquotaIRPJ(const QDate &data)
{
    const auto tabela = getTabelaIR(data);
    return tabela ? tabela->AliquotaIrpj : 0;
}

double TReceitaService::getValorUFIR(const QDate &data)
{
    const auto tabela = getTabelaUFIR(data);
    return tabela ? tabela->Valor : 0;
}

QVariant TReceitaService::FaixaIR(const QDate &data, std::optional<double> valor, const QString &ACampo)
{
    IQueryPtr query = TFireDacQuery::New(Connection());
    QStringList &sql = query->SQL();
    sql << QStringLiteral("select first 1 %1 from ").arg(ACampo) << QStringLiteral("(select first 4 * from ");
    // The four bands of every table as rows.
    for (int faixa = 1; faixa <= 4; ++faixa)
        sql << (faixa == 1 ? QStringLiteral("(") : QStringLiteral("union all ")) +
                   QStringLiteral("select data, faixa%1 as faixa, aliquota%1 as aliquota, deducao%1 as deducao from tb_ir ")
                       .arg(faixa);
    sql << QStringLiteral(") as tabela ") << QStringLiteral("where data <= :data ")
        << QStringLiteral("order by data desc) as v ");
    if (valor)
        sql << QStringLiteral("where faixa < cast(:valor as numeric(18,2)) ");
    sql << QStringLiteral("order by faixa desc ");
    query->setParamValue(QStringLiteral("data"), data);
    if (valor)
        query->setParamValue(QStringLiteral("valor"), *valor);
    query->Open();
    if (query->getDataset().IsEmpty())
        return QVariant();
    const TField campo = query->Fields()[0];
    return campo.IsNull() ? QVariant(0.0) : QVariant(campo.AsFloat());
}

double TReceitaService::getValorAliquotaIRPF(const QDate &data, double valor)
{
    return FaixaIR(data, valor, QStringLiteral("aliquota")).toDouble();
}

double TReceitaService::getValorDeducaoIRPF(const QDate &data, double valor)
{
    return FaixaIR(data, valor, QStringLiteral("deducao")).toDouble();
}

QString TReceitaService::getMotivoNaoCobrancaINSS(const QDate &data)
{
    const auto tabela = getTabelaINSS(data);
    if (!tabela)
        return SemTabelaINSS;
    return tabela->Aliquota == 0 ? AliquotaZeroINSS : QString();
}

QString TReceitaService::getMotivoNaoCobrancaIRPJ(const QDate &data)
{
    const auto tabela = getTabelaIR(data);
    if (!tabela)
        return SemTabelaIR;
    return tabela->AliquotaIrpj == 0 ? AliquotaZeroIR : QString();
}

QString TReceitaService::getMotivoNaoCobrancaIRPF(const QDate &data, double valor)
{
    if (FaixaIR(data, std::nullopt, QStringLiteral("aliquota")).isNull())
        return SemTabelaIR;
    const QVariant aliquota = FaixaIR(data, valor, QStringLiteral("aliquota"));
    if (aliquota.isNull())
        return AbaixoDaPrimeiraFaixa;
    return aliquota.toDouble() == 0 ? AliquotaZeroIR : QString();
}

void TReceitaService::VerificarReceita(std::optional<int32_t> id_receita, const QString &nome_receita)
{
    if (!id_receita)
        ERecusa::Aviso(QStringLiteral("A receita de ") + nome_receita +
                       QStringLiteral(" não foi definida na tabela de parametros!") + QStringLiteral("\r") +
                       QStringLiteral("Retorne à tabela de parâmetros e defina uma receita válida para o ") +
                       nome_receita + QStringLiteral("."));
}

template <class T> bool TReceitaService::ExisteTabela(const QVariant &data, int32_t id, const QString &AChave)
{
    TCriteria<T> criteria = Manager().CreateCriteria<T>().Add(TExpression::Eq(QStringLiteral("Data"), data));
    if (id >= 1)
        criteria.Add(TExpression::Ne(AChave, id));
    return Count(criteria) > 0;
}

bool TReceitaService::ExisteTabelaIR(const QDate &data, int32_t id_ir)
{
    return ExisteTabela<TIr>(data, id_ir, QStringLiteral("IdIr"));
}

bool TReceitaService::ExisteTabelaINSS(const QDate &data, int32_t id_inss)
{
    return ExisteTabela<TInss>(data, id_inss, QStringLiteral("IdInss"));
}

bool TReceitaService::ExisteTabelaUFIR(const QDate &data, int32_t id_ufir)
{
    return ExisteTabela<TUfir>(inicioDo(data), id_ufir, QStringLiteral("IdUfir"));
}
