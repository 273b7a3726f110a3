/*
 * Decides, apart from the widgets, whether a property may be saved and what the save writes.
 * ValidarImovel takes values already read from the editors and hands back the first failure, while
 * the owner, version and history functions work on the entity itself. In a save the version comes
 * before the history entry, because the entry copies the property code that AplicarVersao may just
 * have reserved. No state is kept here: the services and the object manager arrive as parameters.
 */
#include "UFCadImovel.Regras.h"

#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Imovel.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "UFuncoes.h"

#include <QLocale>

const QString TRegrasCadImovel::MsgLocalizacaoIncompleta = QStringLiteral("Localização cartográfica incompleta!");
const QString TRegrasCadImovel::MsgLocalizacaoExistente =
    QStringLiteral("Já existe um imóvel cadastrado com a mesma localização cartográfica informada!");
const QString TRegrasCadImovel::MsgTestadaCalcamento =
    QStringLiteral("A testada servida por calçamento não pode ser maior que a testada do imóvel!");
const QString TRegrasCadImovel::MsgTestadaIluminacao =
    QStringLiteral("A testada servida por iluminação pública não pode ser maior que a testada do imóvel!");
const QString TRegrasCadImovel::MsgTestadaLimpeza =
    QStringLiteral("A testada servida de limpeza pública não pode ser maior que a testada do imóvel!");
const QString TRegrasCadImovel::MsgTestadaZero = QStringLiteral("A testada do imóvel não pode ser igual a 0 (zero)!");
const QString TRegrasCadImovel::MsgAreaUnidade = QStringLiteral("A área da unidade deve ser maior que 0 (zero)!");
const QString TRegrasCadImovel::MsgAreaTotal = QStringLiteral("A área total da edificação deve ser maior que 0 (zero)!");
const QString TRegrasCadImovel::MsgAreaTotalMenor =
    QStringLiteral("A área total da edificação deve ser maior ou igual a área da unidade!");
const QString TRegrasCadImovel::MsgCpfInvalido = QStringLiteral("CPF inválido!");
const QString TRegrasCadImovel::MsgCnpjInvalido = QStringLiteral("CNPJ inválido!");
const QString TRegrasCadImovel::MsgProprietarioNaoCadastrado =
    QStringLiteral("Proprietário informado não está cadastrado no sistema!");
// Written to TipoHistorico of the exemption entries, so another text would set new entries apart
// from those already stored.
const QString TRegrasCadImovel::TipoHistoricoIsencao = QStringLiteral("ISENCAO_IPTU_TSU");

namespace {

// Amounts of two decimals compared in cents, so that 10,00 against 10,00 is never "greater".
int64_t centavosImovel(double AValor) { return static_cast<int64_t>(AValor * 100.0 + (AValor < 0 ? -0.5 : 0.5)); }

// Both sides are rounded to cents first: 10.004 against 10.00 compares 1000 with 1000 and is not
// greater, while 10.01 gives 1001 and is.
bool maiorQue(double A, double B) { return centavosImovel(A) > centavosImovel(B); }

} // namespace

std::optional<TRegrasCadImovel::TFalha> TRegrasCadImovel::ValidarImovel(const TEntradaValidacao &AEntrada,
                                                                        IImovelService &AImoveis)
{
    // Position i names the editor of Partes[i], so both arrays must keep the same order.
    static const TCampo partes[5] = {TCampo::Distrito, TCampo::Setor, TCampo::Quadra, TCampo::Lote, TCampo::Unidade};
    for (int i = 0; i < 5; ++i)
        if (!AEntrada.Partes[i])
            return TFalha{partes[i], MsgLocalizacaoIncompleta};
    // The loop above has returned if a part was missing, so the five dereferences are valid here.
    // The excluded code lets an altered property keep its own location.
    if (AImoveis.ExisteImovel(*AEntrada.Partes[0], *AEntrada.Partes[1], *AEntrada.Partes[2], *AEntrada.Partes[3],
                              *AEntrada.Partes[4], CodigoExcluido(AEntrada.Comando, AEntrada.Codigo)))
        return TFalha{TCampo::Distrito, MsgLocalizacaoExistente};
    // A served frontage equal to the plot's passes: 12.00 against 12.00 is accepted and 12.01
    // fails. A disabled editor is skipped.
    const double testada = AEntrada.TestadaImovel;
    if (AEntrada.TestadaCalcamento.Habilitado && maiorQue(AEntrada.TestadaCalcamento.Valor, testada))
        return TFalha{TCampo::TestadaCalcamento, MsgTestadaCalcamento};
    if (AEntrada.TestadaIluminacao.Habilitado && maiorQue(AEntrada.TestadaIluminacao.Valor, testada))
        return TFalha{TCampo::TestadaIluminacao, MsgTestadaIluminacao};
    if (AEntrada.TestadaLimpeza.Habilitado && maiorQue(AEntrada.TestadaLimpeza.Valor, testada))
        return TFalha{TCampo::TestadaLimpeza, MsgTestadaLimpeza};
    // A landlocked plot ("ENCRAVADO OU VILA") has no street frontage.
    if (centavosImovel(testada) == 0 && AEntrada.PosicaoSituacaoTerreno != 2)
        return TFalha{TCampo::TestadaImovel, MsgTestadaZero};
    // An area below half a cent counts as zero: 0.004 rounds to 0 and fails.
    if (AEntrada.AreaUnidade.Habilitado && !maiorQue(AEntrada.AreaUnidade.Valor, 0))
        return TFalha{TCampo::AreaUnidade, MsgAreaUnidade};
    if (AEntrada.AreaTotal.Habilitado && !maiorQue(AEntrada.AreaTotal.Valor, 0))
        return TFalha{TCampo::AreaTotal, MsgAreaTotal};
    // Compared only when both editors are enabled: a unit of 80.00 in a building of 80.00 passes,
    // and 80.01 fails with the focus on the total.
    if (AEntrada.AreaUnidade.Habilitado && AEntrada.AreaTotal.Habilitado &&
        maiorQue(AEntrada.AreaUnidade.Valor, AEntrada.AreaTotal.Valor))
        return TFalha{TCampo::AreaTotal, MsgAreaTotalMenor};
    return std::nullopt;
}

void TRegrasCadImovel::AplicarProprietario(TImovel &AImovel, const QString &ATipo, const QString &ANumero,
                                           const QString &ANomeDigitado, IContribuinteService &AContribuintes)
{
    AImovel.ProprietarioTipo = ATipo;
    const QString digitos = TFuncoes::getSomenteNumeros(ANumero);
    if (digitos.isEmpty()) {
        AImovel.ProprietarioCpfCnpj.reset();
        AImovel.IdProprietario.reset();
        AImovel.ProprietarioNome = ANomeDigitado;
        return;
    }
    AImovel.ProprietarioCpfCnpj = digitos;
    if (AContribuintes.ExisteContribuinte(digitos, 0)) {
        AImovel.ProprietarioNome = AContribuintes.GetNomeContribuinte(digitos);
        AImovel.IdProprietario = AContribuintes.GetIdContribuinte(digitos);
    } else {
        // An unregistered number is kept with the typed name. Clearing the id stops the link to an
        // earlier taxpayer from staying on the property.
        AImovel.ProprietarioNome = ANomeDigitado;
        AImovel.IdProprietario.reset();
    }
}

QString TRegrasCadImovel::ValidarCpfCnpj(const QString &ATipo, const QString &ANumero)
{
    const QString digitos = TFuncoes::getSomenteNumeros(ANumero);
    if (digitos.isEmpty())
        return {};
    if (ATipo == QStringLiteral("F"))
        return TFuncoes::ValidaCPF(digitos) ? QString() : MsgCpfInvalido;
    // A type other than "F", an empty one included, is checked as a CNPJ.
    return TFuncoes::ValidaCNPJ(digitos) ? QString() : MsgCnpjInvalido;
}

void TRegrasCadImovel::AplicarVersao(TImovel &AImovel, const QString &AComando, bool AManterSequencial,
                                     Tarvik::TObjectManager &AManager, IImovelService &AImoveis)
{
    if (AComando == Insercao) {
        // The entity must be detached before its Id is zeroed, so that the manager does not take
        // it for the row it already tracks.
        if (AManager.IsAttached(AImovel))
            AManager.Evict(AImovel);
        AImovel.Id = 0;
        AImovel.Codigo = AImoveis.getProxCodigoImovel(true);
        AImovel.Sequencial = 1;
    } else if (!AManterSequencial) {
        // The loaded row stays as it was: the edits go into a new row, the next version.
        if (AManager.IsAttached(AImovel))
            AManager.Evict(AImovel);
        AImovel.Id = 0;
        // Codigo stays as it is, so the versions of one property share the code and differ in
        // Sequencial.
        AImovel.Sequencial = AImoveis.getProxSequencial(AImovel.Codigo);
    }
    // Asked for last, when the code and version handed to the service are already the final ones.
    AImovel.SenhaWeb = AImoveis.GetSenhaWeb(AImovel);
}

std::shared_ptr<TImovelHistorico> TRegrasCadImovel::HistoricoIsencao(const TImovel &AImovel, const QString &AComando,
                                                                     int32_t AIdIsencaoAnterior,
                                                                     const QString &ADescricaoIsencao,
                                                                     const QString &ALogin, const QDateTime &ADataHora)
{
    if (AComando != Insercao && AComando != Alteracao)
        return nullptr;
    QString texto;
    // A previous id of 0 means no exemption. Going from 0 to 4 or from 3 to 4 records the reason,
    // 4 to 4 records nothing, and 4 to none records the cancellation.
    if (AImovel.IdIsencao && (AIdIsencaoAnterior == 0 || AIdIsencaoAnterior != *AImovel.IdIsencao))
        texto = QStringLiteral("Motivo da isenção: ") + ADescricaoIsencao;
    else if (!AImovel.IdIsencao && AIdIsencaoAnterior > 0)
        texto = QStringLiteral("Isenção de IPTU/TSU cancelada.");
    else
        return nullptr;
    auto historico = std::make_shared<TImovelHistorico>();
    historico->CodigoImovel = AImovel.Codigo;
    historico->Usuario = ALogin;
    historico->DataHora = ADataHora;
    historico->TipoHistorico = TipoHistoricoIsencao;
    historico->Historico = texto;
    return historico;
}

QString TRegrasCadImovel::UltimaAlteracao(const QString &AUsuario, const QDateTime &AData)
{
    // In this format MM is the month and mm the minute; the quotes keep the letters of "às" from
    // being read as format codes.
    return AUsuario + QStringLiteral(" em ") + AData.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm:ss"));
}

QString TRegrasCadImovel::FormatarInteiro(int32_t AValor)
{
    // 12345 becomes "12.345".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(AValor);
}
