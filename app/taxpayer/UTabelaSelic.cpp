/*
 * Keeps the monthly rate rows of tc_selic: changes go through a DAO with typed criteria, the full
 * listing through a plain query. Each change opens its own DAO on the constructor's connection and
 * runs inside emTransacao, so a year's missing months or one rate are stored whole or not at all.
 * Verificar touches no database and Gravar does not call it, so a caller has to check the year and
 * month before writing.
 */
#include "UTabelaSelic.h"

#include "Entidades.Klv.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"

using namespace Tarvik;

namespace {

std::shared_ptr<TGenericDAO<TSelic>> novoDao(const IDBConnectionPtr &AConnection)
{
    return std::make_shared<TGenericDAO<TSelic>>(true, AConnection);
}

// Runs AWork in a transaction of ADao: committed, or rolled back and raised again.
template <class F> void emTransacao(TGenericDAO<TSelic> &ADao, F AWork)
{
    ADao.StartTransaction();
    try {
        AWork();
        ADao.Commit();
    } catch (...) {
        ADao.Rollback();
        throw;
    }
}

} // namespace

TTabelaSelic::TTabelaSelic(IDBConnectionPtr AConnection) : FConnection(std::move(AConnection)) {}

void TTabelaSelic::CompletarAno(int AAno)
{
    const auto dao = novoDao(FConnection);
    // Builds a fresh criteria on each call, so the month condition added in the loop below does
    // not pile up from one month to the next.
    const auto doAno = [&] { return dao->CreateCriteria().Add(TExpression::Eq<&TSelic::Ano>(AAno)); };
    // A year with 3 rows, for example, goes on and gains the nine it lacks; the rows already there
    // keep their rates.
    if (doAno().List().size() == 12)
        return;
    try {
        emTransacao(*dao, [&] {
            for (int mes = 1; mes <= 12; ++mes) {
                if (!doAno().Add(TExpression::Eq<&TSelic::Mes>(mes)).List().empty())
                    continue;
                auto linha = std::make_shared<TSelic>();
                linha->Ano = AAno;
                linha->Mes = mes;
                dao->Save(linha);
            }
            dao->Flush();
        });
    } catch (...) {
        // Another workstation completed the year first: the table's unique year and month
        // refused these rows, and the year is whole.
        if (novoDao(FConnection)->CreateCriteria().Add(TExpression::Eq<&TSelic::Ano>(AAno)).List().size() != 12)
            throw;
    }
}

QList<TSelicMes> TTabelaSelic::Meses() const
{
    IQueryPtr query = TFireDacQuery::New(FConnection);
    query->SQL() << QStringLiteral("select ano, mes, valor from tc_selic order by ano desc, mes, id");
    query->Open();
    QList<TSelicMes> meses;
    TDataSet &dados = query->getDataset();
    for (dados.First(); !dados.Eof(); dados.Next()) {
        TSelicMes mes;
        mes.Ano = query->Fields()[0].AsInteger();
        mes.Mes = query->Fields()[1].AsInteger();
        if (!query->Fields()[2].IsNull())
            mes.Valor = query->Fields()[2].AsFloat();
        meses << mes;
    }
    return meses;
}

TTabelaSelic::TRecusa TTabelaSelic::Verificar(int AAno, int AMes, const QDate &AHoje)
{
    // With AHoje on 10/05/2024, 2024/5 passes, 2024/6 is refused on the month and 2025/1 on the
    // year. The year is judged first, so the month tests can rely on a year in range.
    if (AAno < 1995 || AAno > AHoje.year())
        return {crAno, QStringLiteral("O campo ANO deverá conter valores entre 1995 e ") + QString::number(AHoje.year())};
    if (AMes < 1 || AMes > 12)
        return {crMes, QStringLiteral("Mês inválido!")};
    if (AAno == AHoje.year() && AMes > AHoje.month())
        return {crMes, QStringLiteral("Não é permitido definir valores na tabela SELIC de uma data futura!")};
    return {};
}

void TTabelaSelic::Gravar(int AAno, int AMes, std::optional<double> AValor)
{
    const auto dao = novoDao(FConnection);
    emTransacao(*dao, [&] {
        const auto encontrados = dao->CreateCriteria()
                                     .Add(TExpression::Eq<&TSelic::Ano>(AAno))
                                     .Add(TExpression::Eq<&TSelic::Mes>(AMes))
                                     .AddOrder<&TSelic::Id>()
                                     .List();
        std::shared_ptr<TSelic> linha = encontrados.empty() ? nullptr : encontrados.front();
        if (!linha) {
            linha = std::make_shared<TSelic>();
            linha->Ano = AAno;
            linha->Mes = AMes;
        }
        // An empty AValor is written too: it takes the rate off a row that had one.
        linha->Valor = AValor;
        if (encontrados.empty())
            dao->Save(linha);
        dao->Flush();
    });
}
