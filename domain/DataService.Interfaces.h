#pragma once
// The business service interfaces of the desktop: one per main entity, each the typed data
// service of its entity plus the operations of its area. Callers resolve them from the container
// (GlobalContainer().Resolve<IDamService>()); each area registers the one class that implements
// an interface in its registrar:
//
//     TClassRegistry::Register<TDamService>("DataService.Dam.TDamService").Implements<IDamService>();
//
// and the start-up sweep (RegisterDataAccessClasses) binds them.
//
// Operations run on the calling thread's connection; the entities they return belong to the
// service's object manager. Where an operation would ask the user something and then change data,
// the interface has the operation without the question: it takes the answer (a cancellation
// reason, a confirmation already given) as an argument; the dialog that asks belongs to the
// area's user interface. A refusal ("refused ...") raises the business exception ERecusa with its
// Portuguese text and the kind of box it is shown in (app/common, UMensagemUsuario.h), so that a
// batch run or the REST server sees it as the desktop does; a false answer means there was
// nothing to do (no such record).

#include "Entidades.Klv.h"
#include "Entidades.Log.h"
#include "Entidades.Security.h"

#include "Tarvik.Persistence.Drivers.Interfaces.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Persistence.SqlCondition.h"

#include <QDate>
#include <QVariant>

#include <functional>
#include <optional>

// Refusal of a cancellation reason shorter than 15 characters.
inline constexpr char16_t MotivoCurtoMsg[] = u"O motivo deve conter, no mínimo, 15 caracteres!";
// Refusal to cancel an invoice whose DAM is paid.
inline constexpr char16_t NotaComDamPagoMsg[] = u"Não é possível cancelar esta nota, pois o DAM referente já foi pago!";
// Raises EBusinessException with MotivoCurtoMsg when the reason, trimmed, has fewer than 15
// characters.
void ValidarMotivo(const QString &AMotivo);

class IUsuarioService : public virtual Tarvik::IDataService<TUsuario> {
    TARVIK_INTERFACE(IUsuarioService, Tarvik::IDataService<TUsuario>,
                     QStringLiteral("DataService.Interfaces.IUsuarioService"))
public:
    // A user with that login (also its name), e-mail, telephone and password digest, situation
    // "A", PROXIMO_ACESSO "N", ALTERAR_SENHA "S", in the administrative group (created first when
    // there is none), with its row digest.
    virtual void CadastrarNovoUsuarioAdmin(const QString &AUsuario, const QString &AEmail, const QString &AFone,
                                           const QString &ASenha) = 0;
};

class IGrupoService : public virtual Tarvik::IDataService<TGrupo> {
    TARVIK_INTERFACE(IGrupoService, Tarvik::IDataService<TGrupo>, QStringLiteral("DataService.Interfaces.IGrupoService"))
public:
    virtual bool ExisteGrupoAdmin() = 0;
    // The group "ADMIN" named "ADMINISTRADORES", ADMINISTRATIVO = "S".
    virtual void CadastrarGrupoAdmin() = 0;
    // The code of the first administrative group.
    virtual QString GetGrupoAdmin() = 0;
};

class IParametroService : public virtual Tarvik::IDataService<TParametro> {
    TARVIK_INTERFACE(IParametroService, Tarvik::IDataService<TParametro>,
                     QStringLiteral("DataService.Interfaces.IParametroService"))
public:
    // The single parameters row, refreshed from the database.
    virtual std::shared_ptr<TParametro> getParametroFromDB() = 0;
};

class ILogService : public virtual Tarvik::IDataService<TLogGeralSync> {
    TARVIK_INTERFACE(ILogService, Tarvik::IDataService<TLogGeralSync>, QStringLiteral("DataService.Interfaces.ILogService"))
public:
    // The latest "BACKUP"/"OK" event is less than 24 hours older than the server's clock.
    virtual bool PossuiBackupNasUltimas24horas() = 0;
    // The latest "BACKUP"/"OK" event, or null.
    virtual std::shared_ptr<TLogGeralSync> UltimoBackup() = 0;
};

class IContribuinteService : public virtual Tarvik::IDataService<TContribuinte> {
    TARVIK_INTERFACE(IContribuinteService, Tarvik::IDataService<TContribuinte>,
                     QStringLiteral("DataService.Interfaces.IContribuinteService"))
public:
    // Rows of the listing (its statement with its values) that are active taxpayers.
    virtual int32_t GetQtdContribuintesAtivos(const Tarvik::TListingSql &ALista) = 0;
    // Another taxpayer (key other than AId) has the CPF or CNPJ.
    virtual bool ExisteContribuinte(const QString &ACpfCnpj, int32_t AId) = 0;
    virtual QString GetNomeContribuinte(const QString &ACpfCnpj) = 0;
    virtual int32_t GetIdContribuinte(const QString &ACpfCnpj) = 0;
    // Removes the taxpayer with its lists.
    virtual void DeletarContribuinte(int32_t AIdContribuinte) = 0;
};

struct TDocumentoServiceIdentity {};

// The document services: an emission with print options chosen in the emission dialog.
template <class T> class IDocumentoService : public virtual Tarvik::IDataService<T> {
    TARVIK_INTERFACE(IDocumentoService, Tarvik::IDataService<T>,
                     QStringLiteral("DataService.Interfaces.IDocumentoService<%1>").arg(Tarvik::EntityClassName<T>()))
public:
    // Emits the document AId with the options chosen (the document itself, the DAM, separate DAM
    // copies). The dialog that offers them (printing of the document preset to AMostrarDocumento)
    // checks the emission permission first and calls this on confirmation.
    virtual void EmitirDocumento(int32_t AId, bool AImprimirDocumento, bool AImprimirDAM, bool AViasDamSeparadas) = 0;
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
    // Cancels the invoice and its DAM for the reason (ValidarMotivo); refused with
    // NotaComDamPagoMsg when the DAM is paid. True when cancelled.
    virtual bool CancelarNota(int32_t _id_nota_fiscal, const QString &AMotivo) = 0;
    // Returns a cancelled invoice to "L" or "E" for the reason (ValidarMotivo). True when done.
    virtual bool DesfazerCancelamentoNota(int32_t _id_nota_fiscal, const QString &AMotivo) = 0;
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
    // Cancels the permit and its DAM for the reason (ValidarMotivo); refused when the DAM is paid.
    virtual bool CancelarAlvara(int32_t _id_alvara, const QString &AMotivo) = 0;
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
    virtual bool CancelarITBI(int32_t _id_itbi, int32_t _id_imovel, int32_t _id_proprietario, const QString &AMotivo) = 0;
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
    virtual bool CancelarHabite(int32_t _id_habite, const QString &AMotivo) = 0;
    virtual void IncrementarQtdEmissoes(int32_t _id_habite) = 0;
    virtual void AlterarStatus(const QString &status, int32_t _id_habite) = 0;
    // Sets the generator TB_HABITE_PK so that the next permit gets prox_numero.
    virtual void setIdAtual(int32_t prox_numero) = 0;
    // The current value of TB_HABITE_PK.
    virtual int32_t getIdAtual() = 0;
    // At least 1 and above the highest occupancy-permit key.
    virtual bool ProxNumeroValido(int32_t prox_numero) = 0;
    virtual int32_t getQtdHabitesEmitidos(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdHabitesLancados(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdHabitesCancelados(const Tarvik::TListingSql &ALista) = 0;
};

class IDamService : public virtual Tarvik::IDataService<TDam> {
    TARVIK_INTERFACE(IDamService, Tarvik::IDataService<TDam>, QStringLiteral("DataService.Interfaces.IDamService"))
public:
    // Opens the list of IPTU DAMs ("É necessário configurar os parâmetros da empresa!" without
    // parameters); filtered by a batch or a launch.
    virtual void MostrarDAMsIPTU() = 0;
    virtual void MostrarDAMsIPTU(const QString &tipo, int32_t id) = 0;
    // The print count of the document's DAMs that are not cancelled.
    virtual void IncrementarQtdEmissoes(int32_t id_documento, int32_t id_tipo_dam) = 0;
    virtual void IncrementarQtdEmissoes(int32_t id_dam) = 0;
    virtual bool ExisteDAM(int32_t id_documento, int32_t id_tipo_dam) = 0;
    virtual int32_t QtdDAM(int32_t id_documento, int32_t id_tipo_dam) = 0;
    virtual bool DAMPago(int32_t id_documento, int32_t id_tipo_dam) = 0;
    // Writes a new DAM with the new due date, interest and fine, cancels the old one and answers
    // the new key in id_dam; "Valor do novo DAM negativo!" when the new total is below zero.
    virtual void AlterarVencimentoGerandoNovoDAM(int32_t &id_dam, const QDate &vencimento, double juros, double multa,
                                                 double multaAplicada, bool multaPorcentagem) = 0;
    // The document's unpaid DAMs.
    virtual void CancelarDAM(int32_t id_documento, int32_t id_tipo_dam, const QString &motivo) = 0;
    virtual void CancelarDAM(int32_t id_dam, const QString &motivo) = 0;
    // The unpaid, launched IPTU DAMs (type 3) of the batch's emitted launches that have no paid
    // IPTU DAM: the launches a cancelled emission returns to "P".
    virtual void CancelarDAMsIPTU(int32_t id_lote_iptu, const QString &motivo) = 0;
    virtual void DesfazerCancelamentoDAM(int32_t id_dam, const QString &motivo) = 0;
    virtual void DesfazerCancelamentoDAM(int32_t id_documento, int32_t id_tipo_dam, const QString &motivo) = 0;
    virtual int32_t QtdDAMsPagosIPTULote(int32_t id_lote_iptu) = 0;
    virtual bool PossuiReceita(const TDam &dam) = 0;
    // Checks the permission "LAN_DAM_EMI" and prints the DAM.
    virtual void ImprimirDAM(int32_t _id_dam, bool _vias_dam_separadas) = 0;
    // Rows of the listing (its statement with its values) with status "P", "E", "L", "C".
    virtual int32_t getQtdDAMsPagos(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdDAMsEmitidos(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdDAMsLancados(const Tarvik::TListingSql &ALista) = 0;
    virtual int32_t getQtdDAMsCancelados(const Tarvik::TListingSql &ALista) = 0;
    // The state of the DAM's Pix charge at the collection service.
    virtual QString PixQRCodeStatus(int32_t IdDam) = 0;
    virtual void PixGerarQRCode(int32_t IdDam) = 0;
    virtual void PixGerarQRCode(int32_t AIdDocumento, int32_t AIdTipoDam) = 0;
    virtual void PixCancelarQRCode(int32_t IdDam) = 0;
    // When the charge is "CONCLUIDA", pays the DAM off ("P", payment type "P"); true when paid.
    virtual bool PixDarBaixaQRCode(int32_t IdDam) = 0;
};

class IImovelService : public virtual Tarvik::IDataService<TImovel> {
    TARVIK_INTERFACE(IImovelService, Tarvik::IDataService<TImovel>, QStringLiteral("DataService.Interfaces.IImovelService"))
public:
    using TCallback = std::function<void()>;

    // Checks the permission "LAN_IMO_EDI" and opens the property form (as a tab, or modally);
    // the callback runs after the form saved.
    virtual void EditarImovel(int32_t id_imovel, TCallback Callback) = 0;
    virtual void EditarImovel(int32_t id_imovel, TCallback Callback, bool ManterSequencial) = 0;
    virtual void EditarImovel(const std::shared_ptr<TImovel> &imovel, TCallback Callback) = 0;
    virtual void EditarImovel(const std::shared_ptr<TImovel> &imovel, TCallback Callback, bool ManterSequencial) = 0;
    virtual void EditarImovel(const std::shared_ptr<TImovel> &imovel, TCallback Callback, bool ManterSequencial,
                              bool Modal) = 0;
    // Key of the factor item with that code, as text.
    virtual QString GetIdItem(const QString &fator, int32_t cod_item) = 0;
    // The next property code (generator SEQ_TB_IMOVEL_CODIGO); drawn only when AIncValue.
    virtual int32_t getProxCodigoImovel() = 0;
    virtual int32_t getProxCodigoImovel(bool AIncValue) = 0;
    virtual int32_t getSequencialAtual(int32_t ACodigoImovel) = 0;
    virtual int32_t getProxSequencial(int32_t ACodigoImovel) = 0;
    // A new version with the new owner and a history row of kind "ITBI".
    virtual void AlterarProprietario(int32_t AIdItbi, int32_t AIdImovel, int32_t ANovoProprietarioId) = 0;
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
    // that year's values.
    virtual void ProcessarNovoExercicio(const QDate &data_exercicio, const QDate &data_referencia) = 0;
    virtual void ProcessarNovoExercicio(const QDate &data_exercicio, const QDate &data_referencia,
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

class ICidadeService : public virtual Tarvik::IDataService<TCidade> {
    TARVIK_INTERFACE(ICidadeService, Tarvik::IDataService<TCidade>, QStringLiteral("DataService.Interfaces.ICidadeService"))
public:
    // The city with that IBGE code, or null.
    virtual std::shared_ptr<TCidade> GetCidadeByIbge(const QString &ACodigoIbge) = 0;
};

class IReceitaService : public virtual Tarvik::IDataService<TReceita> {
    TARVIK_INTERFACE(IReceitaService, Tarvik::IDataService<TReceita>, QStringLiteral("DataService.Interfaces.IReceitaService"))
public:
    virtual QString getNome(int32_t _id_receita) = 0;
    // Values of the tables valid at the date (the row with the latest date on or before it).
    virtual double getValorTetoINSS(const QDate &data) = 0;
    virtual double getValorAliquotaINSS(const QDate &data) = 0;
    virtual double getValorDeducaoSimplificada(const QDate &data) = 0;
    virtual double getValorAliquotaIRPJ(const QDate &data) = 0;
    virtual double getValorAliquotaIRPF(const QDate &data, double valor) = 0;
    virtual double getValorDeducaoIRPF(const QDate &data, double valor) = 0;
    // Why the tax is not charged ("Não existe registro na tabela de INSS para a data", "Alíquota
    // igual a 0% na tabela de INSS", "Não existe registro na tabela de IR para a data", "Valor da BC
    // abaixo da 1a faixa da tabela de IR", "Alíquota igual a 0% na tabela de IR"), else empty.
    virtual QString getMotivoNaoCobrancaINSS(const QDate &data) = 0;
    virtual QString getMotivoNaoCobrancaIRPF(const QDate &data, double valor) = 0;
    virtual QString getMotivoNaoCobrancaIRPJ(const QDate &data) = 0;
    // 0 when there is none.
    virtual double getValorUFIR(const QDate &data) = 0;
    // The parameters name the revenue code; otherwise tells the user that the revenue
    // nome_receita is not defined in the parameters.
    virtual bool ExisteReceita(std::optional<int32_t> id_receita, const QString &nome_receita) = 0;
    // Another table row (key other than the given one) has that date.
    virtual bool ExisteTabelaIR(const QDate &data, int32_t id_ir) = 0;
    virtual bool ExisteTabelaINSS(const QDate &data, int32_t id_inss) = 0;
    virtual bool ExisteTabelaUFIR(const QDate &data, int32_t id_ufir) = 0;
};
