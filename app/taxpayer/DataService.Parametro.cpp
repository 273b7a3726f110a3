/*
 * Reads the single parameters row afresh from the database and turns its optional columns into the
 * yes-or-no answers that callers need.
 */
#include "DataService.Parametro.h"

const QString MensagemParametrosNaoConfigurados = QStringLiteral("É necessário configurar os parâmetros da empresa!");

std::shared_ptr<TParametro> TParametroService::getParametroFromDB()
{
    std::shared_ptr<TParametro> parametro = CreateCriteria().Take(1).UniqueResult();
    // The manager may already hold the object with the values of an earlier read.
    if (parametro)
        Refresh(*parametro);
    return parametro;
}

bool ExibirBancoPrestadorNaNota(const TParametro &AParametro)
{
    // The test is a substring match, so a column holding both codes, say "NF;OP", answers true
    // here and in ExibirBancoPrestadorNaOp.
    return AParametro.ExibirBancoPrestador.value_or(QString()).contains(QLatin1String("NF"));
}

bool ExibirBancoPrestadorNaOp(const TParametro &AParametro)
{
    return AParametro.ExibirBancoPrestador.value_or(QString()).contains(QLatin1String("OP"));
}

bool ImprimirOp(const TParametro &AParametro) { return AParametro.ImprimirOp.value_or(QStringLiteral("S")) == QLatin1String("S"); }

bool ParametrosConfigurados(const std::shared_ptr<const TParametro> &AParametro)
{
    // The null test must come first, since the second operand dereferences the row.
    return AParametro && !AParametro->Cnpj.isEmpty();
}
