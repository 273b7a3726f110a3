#pragma once
// The document services: invoices, business permits, ITBI and occupancy permits.
// How the business service interfaces work: DataService.Interfaces.h.

#include "DataService.Interfaces.Motivo.h"
#include "Entidades.Klv.Contribuinte.h"
#include "Entidades.Klv.Documentos.h"

#include "Tarvik.Persistence.Drivers.Interfaces.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Persistence.SqlCondition.h"

#include <QDate>
#include <QVariant>

#include <functional>
#include <optional>

// Refusal to cancel an invoice whose DAM is paid.
inline constexpr char16_t NotaComDamPagoMsg[] = u"Não é possível cancelar esta nota, pois o DAM referente já foi pago!";

struct TDocumentoServiceIdentity {};

// The document services. An emission takes the print options the screen's emission dialog asked
// for; a cancellation takes the reason the screen asked for.
template <class T> class IDocumentoService : public virtual Tarvik::IDataService<T> {
    TARVIK_INTERFACE(IDocumentoService, Tarvik::IDataService<T>,
                     QStringLiteral("DataService.Interfaces.IDocumentoService<%1>").arg(Tarvik::EntityClassName<T>()))
};

// What the invoice's emission dialog offers first ("S"/"N" choices as flags).
struct TOpcoesIniciaisEmissaoNota {
    bool ImprimirNota = false;
    bool ImprimirOp = false;
    QString TipoRecibo;
};

template <class T> struct Tarvik::TInterfaceFamily<IDocumentoService<T>> {
    using Type = TDocumentoServiceIdentity;
};

class INotaFiscalService : public virtual IDocumentoService<TNotaFiscal> {
    TARVIK_INTERFACE(INotaFiscalService, IDocumentoService<TNotaFiscal>,
                     QStringLiteral("DataService.Interfaces.INotaFiscalService"))
public:
    // INSS withheld on the provider's invoices of the month.
    virtual double GetTotalContribuicaoInss(int32_t AIdContribuinte, int32_t AAno, int32_t AMes) = 0;
    virtual std::vector<std::shared_ptr<TNotaFiscal>> GetNotasComInss(int32_t AIdContribuinte, int32_t AAno,
                                                                      int32_t AMes) = 0;
    // Key of the invoice with that CODIGO_AUTOMATICO.
    virtual int32_t getIdNotaFiscal(int32_t _codigo) = 0;
    virtual int32_t getCodigoNotaFiscal(int32_t _id) = 0;
    // The next number for the issue date (procedure NOTA_FISCAL_PROX_CODIGO).
    virtual int32_t getProxCodigoNotaFiscal(const QDate &ADataEmissao) = 0;
    virtual bool ExisteCodigoAutomatico(int32_t ACodigoAutomatico) = 0;
    virtual bool CodigoAutomaticoForaDeOrdem(const QDate &AData, int32_t ACodigoAutomatico) = 0;
    virtual bool ExisteNotaComDataMenorECodigoMaior(const QDate &AData, int32_t ACodigoAutomatico) = 0;
    virtual bool ExisteNotaComDataMaiorECodigoMenor(const QDate &AData, int32_t ACodigoAutomatico) = 0;
    virtual int32_t getIdTomador(int32_t _id_nota_fiscal) = 0;
    // Rows of the listing (its statement with its values) with status "E", "L", "C".
    virtual int32_t getQtdNotasEmitidas(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdNotasLancadas(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdNotasCanceladas(const Tarvik::TListingSql &ALista) = 0;
    virtual void deletarServicos(int32_t _id_nota_fiscal) = 0;
    // Writes the DAM when missing, counts the emission, sets status "E" and prints what is chosen.
    virtual void EmitirNotaFiscal(int32_t _id_nota, bool _imprimir_nota, bool _imprimir_op, bool _imprimir_dam,
                                  bool _vias_dam_separadas, const QString &_imprimir_tipo_recibo) = 0;
    virtual void IncrementarQtdEmissoes(int32_t id_nota_fiscal) = 0;
    virtual void AlterarStatus(const QString &status, int32_t id_nota_fiscal) = 0;
    // The invoice's DAM or DAMs (type 1) from its tax lines.
    virtual void SalvarDAM(int32_t _id_nota_fiscal) = 0;
    // The emission dialog's first choices for invoice AId: its receipt type; the invoice and the
    // payment order "S" and the parameters' IMPRIMIR_OP when AMostrarDocumento, else "N" and "N".
    virtual TOpcoesIniciaisEmissaoNota OpcoesIniciaisEmissao(int32_t AId, bool AMostrarDocumento) = 0;
    // Cancels the invoice and its unpaid DAMs for the reason the screen asked; refused (ERecusa,
    // error) for a short reason (MotivoCurtoMsg) or when a DAM is paid (NotaComDamPagoMsg).
    virtual void CancelarNota(int32_t _id_nota_fiscal, const QString &AMotivo) = 0;
    // Returns a cancelled invoice to "E" (reopening its DAMs) or, without DAMs, to "L", for the
    // reason the screen asked; refused (ERecusa, error) for a short reason.
    virtual void DesfazerCancelamentoNota(int32_t _id_nota_fiscal, const QString &AMotivo) = 0;
};

// Business permits, ITBI and occupancy permits share one pattern.
class IAlvaraService : public virtual IDocumentoService<TAlvara> {
    TARVIK_INTERFACE(IAlvaraService, IDocumentoService<TAlvara>, QStringLiteral("DataService.Interfaces.IAlvaraService"))
public:
    // Writes the DAM when missing, counts the emission, sets status "E" and prints.
    virtual void EmitirAlvara(int32_t _id_alvara, bool _imprimir_alvara, bool _imprimir_dam,
                              bool _vias_dam_separadas) = 0;
    // The DAM (type 2) from the revenue lines.
    virtual void SalvarDAM(int32_t _id_alvara) = 0;
    // Cancels the permit and its DAM for the reason; refused (ERecusa) for a short reason or when
    // the DAM is paid.
    virtual void CancelarAlvara(int32_t _id_alvara, const QString &AMotivo) = 0;
    virtual void IncrementarQtdEmissoes(int32_t _id_alvara) = 0;
    virtual void AlterarStatus(const QString &status, int32_t _id_alvara) = 0;
    virtual int32_t getQtdAlvarasEmitidos(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdAlvarasLancados(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdAlvarasCancelados(const Tarvik::TListingSql &ALista) = 0;
};

class IItbiService : public virtual IDocumentoService<TItbi> {
    TARVIK_INTERFACE(IItbiService, IDocumentoService<TItbi>, QStringLiteral("DataService.Interfaces.IItbiService"))
public:
    // As the permit's; the acquirer also becomes the property's owner.
    virtual void EmitirITBI(int32_t _id_itbi, bool _imprimir_itbi, bool _imprimir_dam, bool _vias_dam_separadas) = 0;
    // The DAM (type 4).
    virtual void SalvarDAM(int32_t _id_itbi) = 0;
    // As the permit's; the property also goes back to the transmitter.
    virtual void CancelarITBI(int32_t _id_itbi, int32_t _id_imovel, int32_t _id_proprietario, const QString &AMotivo) = 0;
    virtual void IncrementarQtdEmissoes(int32_t _id_itbi) = 0;
    virtual void AlterarStatus(const QString &status, int32_t _id_itbi) = 0;
    virtual int32_t getQtdITBIsEmitidos(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdITBIsLancados(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdITBIsCancelados(const Tarvik::TListingSql &ALista) = 0;
};

class IHabiteService : public virtual IDocumentoService<THabite> {
    TARVIK_INTERFACE(IHabiteService, IDocumentoService<THabite>, QStringLiteral("DataService.Interfaces.IHabiteService"))
public:
    virtual void EmitirHabite(int32_t _id_habite, bool _imprimir_habite, bool _imprimir_dam,
                              bool _vias_dam_separadas) = 0;
    // The DAM (type 6).
    virtual void SalvarDAM(int32_t _id_habite) = 0;
    // As the permit's.
    virtual void CancelarHabite(int32_t _id_habite, const QString &AMotivo) = 0;
    virtual void IncrementarQtdEmissoes(int32_t _id_habite) = 0;
    virtual void AlterarStatus(const QString &status, int32_t _id_habite) = 0;
    // Restarts the generator TB_HABITE_PK at prox_numero: the next permit saved gets prox_numero + 1.
    virtual void setIdAtual(int32_t prox_numero) = 0;
    // The current value of TB_HABITE_PK.
    virtual int32_t getIdAtual() = 0;
    // At least 1 and above the highest occupancy-permit key.
    virtual bool ProxNumeroValido(int32_t prox_numero) = 0;
    virtual int32_t getQtdHabitesEmitidos(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdHabitesLancados(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdHabitesCancelados(const Tarvik::TListingSql &ALista) = 0;
};
