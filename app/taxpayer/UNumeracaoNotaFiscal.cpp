/*
 * Gives new invoices their number and refuses numbers that cannot be used. The mode letter in the
 * parameters selects a typed code or one computed from the issue date, as a block of the day or
 * date followed by a three-digit sequence. CodigoNovaNota yields the code and the caller then
 * saves through SalvarNovaNota, which turns a clash on the unique key into the usual refusal.
 * Refusals are raised as ERecusa with the messages below, while MotivoForaDeOrdem only returns its
 * reason.
 */
#include "UNumeracaoNotaFiscal.h"

#include "UFuncoes.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Exceptions.h"

#include <limits>

using namespace Tarvik;

const QString TNumeracaoNotaFiscal::CodigoObrigatorioMsg = QStringLiteral("O código da nota deve ser preenchido!");
const QString TNumeracaoNotaFiscal::CodigoExisteMsg = QStringLiteral("O código da nota já existe!");
const QString TNumeracaoNotaFiscal::CodigoMaiorPermitidoMsg = QStringLiteral("O código da nota é maior que o permitido!");
const QString TNumeracaoNotaFiscal::CodigosEsgotadosMsg =
    QStringLiteral("Não há mais números disponíveis para notas fiscais nessa data de emissão!");
const QString TNumeracaoNotaFiscal::ModoNaoDefinidoMsg =
    QStringLiteral("Modo de numeração das notas fiscais não definido nos parâmetros!");
const QString TNumeracaoNotaFiscal::DataMenorCodigoMaiorMsg =
    QStringLiteral("Existe nota fiscal com data de emissão inferior a atual com código maior.");
const QString TNumeracaoNotaFiscal::DataMaiorCodigoMenorMsg =
    QStringLiteral("Existe nota fiscal com data de emissão superior a atual com código menor.");

// Day zero of the PorDia blocks. Moving it would shift every block and so the codes computed from
// then on.
const QDate TNumeracaoNotaFiscal::InicioContagemDias(2008, 1, 1);

namespace {

// The engine's codes of a duplicate key: SQLCODE -803, and the status codes of a unique or
// primary key violation and of a duplicate in a unique index.
bool ErroDeChaveDuplicada(const QString &ACodigo)
{
    return ACodigo == QLatin1String("-803") || ACodigo == QLatin1String("335544665") ||
           ACodigo == QLatin1String("335544349");
}

// The parameters' mode letter: the key while the association is not read.
QString LetraDoModo(const TParametro &AParametro)
{
    // The key is itself the mode letter, so an association that is not loaded needs no query.
    if (!AParametro.NotaNumeracao.Loaded())
        return AParametro.NotaNumeracao.Key().toString();
    const TNotaNumeracao *modo = AParametro.NotaNumeracao.Get();
    return modo ? modo->CodNumeracao : QString();
}

} // namespace

// Both arguments may be empty. The default reader fetches the parameters from the database at each
// call, so a change of mode is noticed without restarting; the service is resolved on first use by
// Servico().
TNumeracaoNotaFiscal::TNumeracaoNotaFiscal(std::shared_ptr<INotaFiscalService> AServico, TLeitorParametros AParametros)
    : FServico(std::move(AServico)), FParametros(std::move(AParametros))
{
    if (!FParametros)
        FParametros = [] { return GlobalContainer().Resolve<IParametroService>()->getParametroFromDB(); };
}

INotaFiscalService &TNumeracaoNotaFiscal::Servico()
{
    if (!FServico)
        FServico = GlobalContainer().Resolve<INotaFiscalService>();
    return *FServico;
}

// Missing parameters, a blank letter and an unknown letter all give an empty result. Modo() turns
// that into a refusal, while CodigoDigitado() simply answers false.
std::optional<TModoNumeracao> TNumeracaoNotaFiscal::ModoAtual()
{
    const std::shared_ptr<TParametro> parametros = FParametros();
    const QString letra = parametros ? LetraDoModo(*parametros).trimmed() : QString();
    if (letra == QLatin1String("A"))
        return TModoNumeracao::PorDia;
    if (letra == QLatin1String("D"))
        return TModoNumeracao::PorData;
    if (letra == QLatin1String("N"))
        return TModoNumeracao::Digitada;
    return std::nullopt;
}

TModoNumeracao TNumeracaoNotaFiscal::Modo()
{
    const std::optional<TModoNumeracao> modo = ModoAtual();
    if (!modo)
        throw ERecusa(TTipoMensagem::Informacao, ModoNaoDefinidoMsg);
    return *modo;
}

bool TNumeracaoNotaFiscal::CodigoDigitado() { return ModoAtual() == TModoNumeracao::Digitada; }

int64_t TNumeracaoNotaFiscal::BlocoDia(const QDate &ADataEmissao)
{
    return TFuncoesData::DiasEntre(ADataEmissao, InicioContagemDias);
}

// The date read as a number: 15 March 2024 gives 240315, and 5 March 2009 gives 90305 because the
// leading zero is lost.
int64_t TNumeracaoNotaFiscal::BlocoData(const QDate &ADataEmissao)
{
    return ADataEmissao.toString(QStringLiteral("yyMMdd")).toLongLong();
}

int32_t TNumeracaoNotaFiscal::Proposta(const QDate &ADataEmissao) { return Servico().getProxCodigoNotaFiscal(ADataEmissao); }

// Returns a code only for a text of digits that fits in 32 bits. The length is checked before the
// conversion, since toLongLong answers 0 for a number too large for it, and the value is compared
// as 64 bits before it is narrowed: 2147483648 yields no code.
std::optional<int32_t> TNumeracaoNotaFiscal::LerCodigo(const QString &ACodigo)
{
    const QString texto = ACodigo.trimmed();
    if (texto.isEmpty() || texto.size() > MaxDigitosCodigo || !TFuncoes::temSomenteNumeros(texto))
        return std::nullopt;
    const qlonglong codigo = texto.toLongLong();
    if (codigo > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(codigo);
}

// Checks a typed code in order: blank, unreadable or too large, already taken. The blank case
// comes first because LerCodigo gives the same empty result for it and the user would get the
// wrong message.
int32_t TNumeracaoNotaFiscal::VerificarCodigo(const QString &ACodigo)
{
    if (ACodigo.trimmed().isEmpty())
        throw ERecusa(TTipoMensagem::Informacao, CodigoObrigatorioMsg);
    const std::optional<int32_t> codigo = LerCodigo(ACodigo);
    if (!codigo)
        throw ERecusa(TTipoMensagem::Informacao, CodigoMaiorPermitidoMsg);
    if (Servico().ExisteCodigoAutomatico(*codigo))
        throw ERecusa(TTipoMensagem::Informacao, CodigoExisteMsg);
    return *codigo;
}

// Looks for a neighbour that breaks the order of dates and codes. If code 120 is to be dated 10
// May, an invoice of 9 May with code 125 gives the first message, and one of 11 May with code 118
// the second.
std::optional<QString> TNumeracaoNotaFiscal::MotivoForaDeOrdem(int32_t ACodigo, const QDate &ADataEmissao)
{
    if (Servico().ExisteNotaComDataMenorECodigoMaior(ADataEmissao, ACodigo))
        return DataMenorCodigoMaiorMsg;
    if (Servico().ExisteNotaComDataMaiorECodigoMenor(ADataEmissao, ACodigo))
        return DataMaiorCodigoMenorMsg;
    return std::nullopt;
}

// Computes or reads the code without reserving it: another user can take the same one before the
// save, which is why saving goes through SalvarNovaNota.
int32_t TNumeracaoNotaFiscal::CodigoNovaNota(const QDate &ADataEmissao, const QString &ACodigoDigitado)
{
    const TModoNumeracao modo = Modo();
    if (modo == TModoNumeracao::Digitada) {
        if (ACodigoDigitado.trimmed().isEmpty())
            throw ERecusa(TTipoMensagem::Informacao, CodigoObrigatorioMsg);
        const std::optional<int32_t> codigo = LerCodigo(ACodigoDigitado);
        if (!codigo)
            throw ERecusa(TTipoMensagem::Informacao, CodigoMaiorPermitidoMsg);
        // A typed code is not looked up here; VerificarCodigo does that.
        return *codigo;
    }
    int64_t bloco = 0;
    int64_t ultimo = 0;
    if (modo == TModoNumeracao::PorDia) {
        bloco = BlocoDia(ADataEmissao);
        ultimo = TFuncoes::getUltimoCodigoDia(bloco);
    } else {
        bloco = BlocoData(ADataEmissao);
        ultimo = TFuncoes::getUltimoCodigoData(ADataEmissao);
    }
    // A last code of 0 means that the block has none yet. On 15 March 2024 in PorData mode the
    // first code is 240315 * 1000 + 1 = 240315001; if the last one is 240315017, the next is
    // 240315018. The sum is kept in 64 bits so that the limit can be tested before the cast.
    const int64_t codigo = ultimo != 0 ? ultimo + 1 : bloco * 1000 + 1;
    // The block's 999 codes and the one after them are taken: the next computation would repeat
    // a code that exists.
    if (codigo > std::numeric_limits<int32_t>::max() || Servico().ExisteCodigoAutomatico(static_cast<int32_t>(codigo)))
        throw ERecusa(TTipoMensagem::Informacao, CodigosEsgotadosMsg);
    return static_cast<int32_t>(codigo);
}

// All three conditions are needed: a database error, a duplicate-key code and CODIGO_AUTOMATICO in
// its message. A clash on some other unique key in the same save is therefore not reported as a
// repeated invoice number.
bool TNumeracaoNotaFiscal::CodigoDuplicado(const std::exception &AErro)
{
    const auto *erro = dynamic_cast<const ESqlError *>(&AErro);
    return erro && ErroDeChaveDuplicada(erro->NativeCode) &&
           erro->Message().contains(QLatin1String("CODIGO_AUTOMATICO"), Qt::CaseInsensitive);
}

// Runs the caller's save and translates only the duplicate code. The bare throw passes any other
// exception on with its original type, so callers can still catch it as such.
void TNumeracaoNotaFiscal::SalvarNovaNota(const std::function<void()> &ASalvar)
{
    try {
        ASalvar();
    } catch (const std::exception &e) {
        if (CodigoDuplicado(e))
            throw ERecusa(TTipoMensagem::Informacao, CodigoExisteMsg);
        throw;
    }
}
