/*
 * Builds a TDam in memory from a TDocumentoDam and stores it through the caller's DAO. Five
 * parallel tables of member pointers let one loop walk the numbered revenue fields, index 0
 * standing for Rec1 and index 4 for Rec5. The plain fields and the slots are filled before the
 * transaction opens; the agreement, the save and the two bar code texts follow inside it. The
 * slots must be in place first, because the agreement is looked up from the DAM itself.
 */
#include "UDamDocumento.h"

#include "UFuncoes.h"
#include "UFuncoesCodigoBarra.h"

#include "Tarvik.Persistence.DAO.h"

using namespace Tarvik;

namespace {

// The slots of the revenue lines, 1 to 5.
constexpr std::optional<int32_t> TLinhasReceita::*DamDocumentoSlotId[] = {
    &TLinhasReceita::Rec1Id, &TLinhasReceita::Rec2Id, &TLinhasReceita::Rec3Id, &TLinhasReceita::Rec4Id,
    &TLinhasReceita::Rec5Id};
// Every table keeps the order of the id table, since one index addresses them all: n = 2 picks
// Rec3Id, Rec3TipoValor, Rec3BaseCalculo, Rec3Referencia and Rec3Valor.
constexpr std::optional<QString> TLinhasReceita::*DamDocumentoSlotTipoValor[] = {
    &TLinhasReceita::Rec1TipoValor, &TLinhasReceita::Rec2TipoValor, &TLinhasReceita::Rec3TipoValor,
    &TLinhasReceita::Rec4TipoValor, &TLinhasReceita::Rec5TipoValor};
constexpr std::optional<double> TLinhasReceita::*DamDocumentoSlotBase[] = {
    &TLinhasReceita::Rec1BaseCalculo, &TLinhasReceita::Rec2BaseCalculo, &TLinhasReceita::Rec3BaseCalculo,
    &TLinhasReceita::Rec4BaseCalculo, &TLinhasReceita::Rec5BaseCalculo};
constexpr std::optional<double> TLinhasReceita::*DamDocumentoSlotReferencia[] = {
    &TLinhasReceita::Rec1Referencia, &TLinhasReceita::Rec2Referencia, &TLinhasReceita::Rec3Referencia,
    &TLinhasReceita::Rec4Referencia, &TLinhasReceita::Rec5Referencia};
constexpr std::optional<double> TLinhasReceita::*DamDocumentoSlotValor[] = {
    &TLinhasReceita::Rec1Valor, &TLinhasReceita::Rec2Valor, &TLinhasReceita::Rec3Valor, &TLinhasReceita::Rec4Valor,
    &TLinhasReceita::Rec5Valor};

} // namespace

std::shared_ptr<TDam> SalvarDamDocumento(IDAO<TDam> &ADAO, const TDocumentoDam &ADocumento)
{
    auto dam = std::make_shared<TDam>();
    dam->DataLancamento = ADocumento.DataLancamento;
    dam->DataVencimento = ADocumento.DataVencimento;
    dam->DataVencimentoOriginal = ADocumento.DataVencimento;
    dam->TipoDam.SetKey(ADocumento.TipoDam);
    dam->IdDocumento = ADocumento.IdDocumento;
    // A null id leaves the reference without a key instead of setting a null one.
    if (!ADocumento.IdContribuinte.isNull())
        dam->Contribuinte.SetKey(ADocumento.IdContribuinte);
    dam->CodigoImovel = ADocumento.CodigoImovel;
    dam->ParcelaNum = 0;
    dam->ParcelaQtd = 1;
    // An absent base is stored as 0, while ValorTotal below is passed on as it is, empty or not.
    dam->BaseCalculoValor = ADocumento.BaseCalculo.value_or(0);
    dam->BaseCalculoAliquota = 100;
    dam->ValorTotal = ADocumento.ValorTotal;
    dam->ValorParcela = ADocumento.ValorTotal;
    dam->QtdImpressao = 0;
    dam->Status = TDam::StatusLancado;
    if (ADocumento.Linhas) {
        // The reference views the DAM through its TLinhasReceita part, so writes through the
        // member pointers land in the DAM itself.
        TLinhasReceita &linhas = *dam;
        for (int n = 0; n < 5; ++n) {
            // An empty slot is skipped and the later ones do not move up: with ids in slots 1 and
            // 3 only, the DAM fills slots 1 and 3 and its slot 2 stays as created.
            if (!(ADocumento.Linhas->*DamDocumentoSlotId[n]))
                continue;
            linhas.*DamDocumentoSlotId[n] = ADocumento.Linhas->*DamDocumentoSlotId[n];
            linhas.*DamDocumentoSlotTipoValor[n] = ADocumento.Linhas->*DamDocumentoSlotTipoValor[n];
            linhas.*DamDocumentoSlotBase[n] = ADocumento.Linhas->*DamDocumentoSlotBase[n];
            linhas.*DamDocumentoSlotReferencia[n] = ADocumento.Linhas->*DamDocumentoSlotReferencia[n];
            linhas.*DamDocumentoSlotValor[n] = ADocumento.Linhas->*DamDocumentoSlotValor[n];
        }
    }
    // Holds when there is no agreement; only an agreement that is really found replaces it below.
    dam->Pix = TFlag::Nao;
    ADAO.StartTransaction();
    try {
        // An id of 0 means no agreement, and an id without a row is treated the same way: the DAM
        // is still written, without one.
        if (const int32_t idConvenio = TFuncoesConvenio::id_convenio(ADAO, *dam))
            if (const auto convenio = ADAO.Manager().Find<TConvenio>(QVariant(idConvenio))) {
                dam->Convenio.SetKey(convenio->IdConvenio);
                dam->Pix = convenio->Pix;
            }
        // The DAM is handed to the DAO before its codes are computed, and Flush waits until both
        // are set so that they belong to the same commit.
        ADAO.Save(dam);
        dam->CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(*dam, ADAO);
        dam->LinhaDigitavel = TFuncoesCodigoBarra::LinhaDigitavel(*dam, QStringLiteral("  "), ADAO);
        ADAO.Flush();
        ADAO.Commit();
    } catch (...) {
        // Covers the agreement lookup and the code computation as well as the writes, so the
        // caller gets either a committed DAM or the original exception.
        ADAO.Rollback();
        throw;
    }
    return dam;
}
