#pragma once
// The services of properties and of the IPTU (parameters, batches, launches).
// How the business service interfaces work: DataService.Interfaces.h.

#include "DataService.Interfaces.Motivo.h"
#include "Entidades.Klv.Imovel.h"
#include "Entidades.Klv.Iptu.h"

#include "Tarvik.Persistence.Drivers.Interfaces.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Persistence.SqlCondition.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <optional>

class IImovelService : public virtual Tarvik::IDataService<TImovel> {
    TARVIK_INTERFACE(IImovelService, Tarvik::IDataService<TImovel>, QStringLiteral("DataService.Interfaces.IImovelService"))
public:
    // No window here: the property form is opened by the screens (TFCadImovel::EditarImovel).
    // Key of the factor item with that code, as text.
    virtual QString GetIdItem(const QString &fator, int32_t cod_item) = 0;
    // The next property code (generator SEQ_TB_IMOVEL_CODIGO); drawn only when AIncValue.
    virtual int32_t getProxCodigoImovel() = 0;
    virtual int32_t getProxCodigoImovel(bool AIncValue) = 0;
    virtual int32_t getSequencialAtual(int32_t ACodigoImovel) = 0;
    virtual int32_t getProxSequencial(int32_t ACodigoImovel) = 0;
    // A new version with the new owner and a history row of kind "ITBI" ("ITBI emitido. …"). The
    // new version copies the property's current version (of the code of AIdImovel), so that
    // registry edits made since the ITBI's version stay; only owner and correspondence change.
    virtual void AlterarProprietario(int32_t AIdItbi, int32_t AIdImovel, int32_t ANovoProprietarioId) = 0;
    // The same when an ITBI is cancelled: the property goes back to AProprietarioId, the history
    // row reads "ITBI cancelado. Proprietário alterado para: …".
    virtual void DevolverProprietario(int32_t AIdItbi, int32_t AIdImovel, int32_t AProprietarioId) = 0;
    // A cancelling version ("C") with the reason.
    virtual void CancelarImovel(int32_t AIdImovel, int32_t AIdMotivoCancelamento) = 0;
    virtual bool ExisteIPTULancado(int32_t ACodigoImovel) = 0;
    virtual bool ExisteDebito(int32_t ACodigoImovel) = 0;
    // Another current, non-cancelled property has that cartographic location.
    virtual bool ExisteImovel(int32_t distrito, int32_t setor, int32_t quadra, int32_t lote, int32_t unidade,
                              int32_t ACodigoImovel) = 0;
    virtual QString GetSenhaWeb(const TImovel &imovel) = 0;
    // Writes the access code to every version of the property.
    virtual void SalvarSenhaImovel(int32_t ACodigoImovel, const QString &senha, const Tarvik::IQueryPtr &Query) = 0;
    virtual bool podeAlterarProprietario(int32_t id_imovel) = 0;
    virtual bool podeCancelar(int32_t id_imovel) = 0;
    virtual bool podeCancelar(const TImovel &imovel) = 0;
    // Rows of the listing (its statement with its values) whose comando is not "C", and is "C".
    virtual int32_t getQtdImoveisAtivos(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdImoveisCancelados(const Tarvik::TListingSql &ALista) = 0;
    virtual QString LocalizacaoCartografica(int32_t AIdImovel) = 0;
    // From the procedure localizacao_cartografica.
    virtual QString LocalizacaoCartografica(int32_t distrito, int32_t setor, int32_t quadra, int32_t lote,
                                            int32_t unidade) = 0;
    virtual QString getMenorLocalizacaoCartografica() = 0;
    virtual QString getMaiorLocalizacaoCartografica() = 0;
    // Current, non-cancelled properties located from the first to the last location, both included.
    virtual int32_t qtdImoveisNaFaixa(int32_t distritoInicial, int32_t setorInicial, int32_t quadraInicial,
                                      int32_t loteInicial, int32_t unidadeInicial, int32_t distritoFinal,
                                      int32_t setorFinal, int32_t quadraFinal, int32_t loteFinal,
                                      int32_t unidadeFinal) = 0;
    virtual int32_t qtdLancamentos(int32_t id_lote) = 0;
    virtual int32_t qtdLancamentosPorStatus(int32_t id_lote, const QString &status) = 0;
    // Key of the location factor with that description, as text.
    virtual QString getIdFatorLocalizacao(const QString &fator) = 0;
};

class IParametroIptuService : public virtual Tarvik::IDataService<TParametroIptu> {
    TARVIK_INTERFACE(IParametroIptuService, Tarvik::IDataService<TParametroIptu>,
                     QStringLiteral("DataService.Interfaces.IParametroIptuService"))
public:
    virtual bool ExercicioEncerrado(const QDate &data_exercicio) = 0;
    virtual bool ExisteDataExercicio(const QDate &data) = 0;
    virtual bool ExisteExercicio() = 0;
    virtual bool ExisteExercicioAberto() = 0;
    virtual QDate PegarUltimoExercício() = 0;
    // Opens a fiscal year with the default values, or (CopiarDoExercicio holding a year) with
    // that year's values. A set-up step the database refuses leaves its rows out and the opening
    // goes on; answers those steps ("<step>: <why>"), empty when every step went, for the screen
    // to tell the user.
    virtual QStringList ProcessarNovoExercicio(const QDate &data_exercicio, const QDate &data_referencia) = 0;
    virtual QStringList ProcessarNovoExercicio(const QDate &data_exercicio, const QDate &data_referencia,
                                               const QVariant &CopiarDoExercicio) = 0;
    // No IPTU batch belongs to the year.
    virtual bool PodeExcluirExercicio(const QDate &data_exercicio) = 0;
    virtual void ExcluirExercicio(const QDate &data_exercicio) = 0;
    // The default values of the land and building factor items in the year.
    virtual void InserirValoresIniciaisFatoresTerrenoEdificacao(const QDate &data_exercicio) = 0;
    // The year's rate in mode "U": every rate band of the year (of any item) is replaced by the
    // single band of item -1 from 0 to 9999999999999.99 with the rate (0 without one).
    virtual void SalvarAliquotaUnica(const QDate &data_exercicio, std::optional<double> aliquota) = 0;
};

class IIptuLoteService : public virtual Tarvik::IDataService<TIptuLote> {
    TARVIK_INTERFACE(IIptuLoteService, Tarvik::IDataService<TIptuLote>,
                     QStringLiteral("DataService.Interfaces.IIptuLoteService"))
public:
    virtual void AlterarLinhasDAM(int32_t ALoteId, const QString &ALinha1, const QString &ALinha2) = 0;
    virtual QString Linha1(int32_t ALoteId) = 0;
    // The second line, or "Após vencimento, solicite a 2ª via nos postos de atendimento ou no site
    // da Prefeitura."
    virtual QString Linha2(int32_t ALoteId) = 0;
    virtual std::shared_ptr<TIptuLote> FindByLancamento(int32_t AIdLancamento) = 0;
    // Copies the fiscal year's due dates into the batch, once the user has confirmed (the
    // permission "LAN_IPTU_LOTE_EDI" is checked by the screen that asks); refused for a cancelled
    // batch ("O lote já está cancelado! Impossível realizar atualização de data de vencimento.")
    // or a closed year.
    virtual bool AtualizarVencimentoLote(int32_t id_lote) = 0;
    // Runs the procedure IPTU_LOTE_PROCESSA.
    virtual void ExecuteProcedureIptuLoteProcessa(int32_t AIdLote) = 0;
    // Cancels the batch and its launches in "N", "P", "Z" or "I" for the reason (ValidarMotivo);
    // refused for a batch with emitted launches ("O lote não pode ser cancelado pois possui
    // lançamentos emitidos!") or in a closed year.
    virtual bool CancelarLote(int32_t id_lote, const QString &AMotivo) = 0;
    // Returns the batch's emitted launches whose IPTU DAM is unpaid to "P", for the reason
    // (ValidarMotivo; the permission "LAN_IPTU_LANC_CAN_EMI" is checked by the screen that asks).
    virtual bool CancelarEmissao(int32_t id_lote, const QString &AMotivo) = 0;
    // The same for one launch; refused when its DAM is paid.
    virtual bool CancelarEmissao(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo) = 0;
    virtual bool LotePossuiLancamentosEmitidos(int32_t id_lote) = 0;
};

class IIptuLancamentoService : public virtual Tarvik::IDataService<TIptuLancamento> {
    TARVIK_INTERFACE(IIptuLancamentoService, Tarvik::IDataService<TIptuLancamento>,
                     QStringLiteral("DataService.Interfaces.IIptuLancamentoService"))
public:
    // Cancels a launch that is not emitted, in an open fiscal year, for the reason (ValidarMotivo;
    // the permission "LAN_IPTU_LANC_CAN_PRO" is checked by the screen that asks).
    virtual void CancelarLancamento(int32_t id_lancamento, const QString &AMotivo) = 0;
};
