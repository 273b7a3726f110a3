#pragma once
// The numbering of stand-alone service invoices (CODIGO_AUTOMATICO), in the mode the parameters
// hold when it is used:
//   "A" by day: block = days since 01/01/2008, code = block * 1000 + sequence of the block;
//   "D" by date: block = the issue date as yymmdd, code = block * 1000 + sequence;
//   "N" typed: the user types the number; the database proposes the first free one.
// The invoice form asks it whether the code is typed, for the proposal of a date, to check a
// typed code (VerificarCodigo refuses; MotivoForaDeOrdem tells what the form asks about:
// UNumeracaoNotaFiscal.Tela.h) and, inside the save's transaction of a new invoice, for the code
// to save. Refusals are ERecusa (information boxes) and nothing is saved. No widget here.

#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

enum class TModoNumeracao { PorDia, PorData, Digitada };

class TNumeracaoNotaFiscal {
public:
    static const QString CodigoObrigatorioMsg;      // "O código da nota deve ser preenchido!"
    static const QString CodigoExisteMsg;           // "O código da nota já existe!"
    static const QString CodigoMaiorPermitidoMsg;   // a typed code beyond the 32-bit integer
    static const QString CodigosEsgotadosMsg;       // the block of the issue date is full
    static const QString ModoNaoDefinidoMsg;        // no mode, or one other than "A", "D", "N"
    // Why a typed code is out of order by issue date.
    static const QString DataMenorCodigoMaiorMsg;
    static const QString DataMaiorCodigoMenorMsg;

    // The first day of the day count of mode "A".
    static const QDate InicioContagemDias;
    // At most this many digits may be typed for a code.
    static constexpr int MaxDigitosCodigo = 10;

    using TLeitorParametros = std::function<std::shared_ptr<TParametro>()>;

    // Without arguments: the container's invoice service and the parameters row read afresh
    // through the container's parameters service, each time the mode is needed.
    explicit TNumeracaoNotaFiscal(std::shared_ptr<INotaFiscalService> AServico = nullptr,
                                  TLeitorParametros AParametros = nullptr);

    // The parameters' mode now; none when the parameters hold no mode or an unknown one.
    std::optional<TModoNumeracao> ModoAtual();
    // The same; ERecusa (information, ModoNaoDefinidoMsg) when there is none.
    TModoNumeracao Modo();
    // Mode "N": the code editor is typed (and proposed) for a new invoice.
    bool CodigoDigitado();

    // The block of an issue date: days since InicioContagemDias (mode "A"), yymmdd (mode "D").
    static int64_t BlocoDia(const QDate &ADataEmissao);
    static int64_t BlocoData(const QDate &ADataEmissao);

    // Mode "N": the number proposed for a new invoice issued on the date.
    int32_t Proposta(const QDate &ADataEmissao);

    // A typed code (mode "N") refused in this order: empty, too large, already used (ERecusa,
    // information); else the code.
    int32_t VerificarCodigo(const QString &ACodigo);
    // Why the code is out of order by issue date (an earlier date holds a higher code, or a later
    // date a lower one); none when it is in order.
    std::optional<QString> MotivoForaDeOrdem(int32_t ACodigo, const QDate &ADataEmissao);

    // The code of a new invoice, computed now, inside the save's transaction: modes "A" and "D"
    // from the highest code of the date's block, mode "N" the typed code. ERecusa (information)
    // when the block is full, the mode is not defined or the typed code is empty or too large.
    int32_t CodigoNovaNota(const QDate &ADataEmissao, const QString &ACodigoDigitado = {});

    // The error is the engine's duplicate-key refusal on CODIGO_AUTOMATICO: another workstation
    // saved an invoice with that code first.
    static bool CodigoDuplicado(const std::exception &AErro);
    // Runs the save of a new invoice (its transaction rolls back on an error); a duplicate code
    // becomes ERecusa (information, CodigoExisteMsg) once rolled back: saving again computes a
    // fresh code. Other errors pass unchanged.
    static void SalvarNovaNota(const std::function<void()> &ASalvar);

    // The typed text as a code: digits only, at most MaxDigitosCodigo of them, within 32 bits.
    static std::optional<int32_t> LerCodigo(const QString &ACodigo);

private:
    INotaFiscalService &Servico();

    std::shared_ptr<INotaFiscalService> FServico;
    TLeitorParametros FParametros;
};
