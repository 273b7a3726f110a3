#pragma once
// The DAM data service: the queries of the documents' DAMs, print counts, cancellation and its
// undo (by DAM or by document), the bulk cancellation of an IPTU batch's DAMs, the counts over a
// DAM list, and the due-date change that replaces a DAM by a new one. Every write runs in one
// transaction of the service's data-access object, rolled back and raised again on an error.
//
// Built by the container (on the calling thread's connection) or over a given data-access object.

#include "DataService.Interfaces.Arrecadacao.h"
#include "UPixService.h"

#include "Tarvik.Persistence.DAO.h"

class TDamService : public Tarvik::TGenericDataService<TDam>, public IDamService {
public:
    explicit TDamService(std::shared_ptr<Tarvik::IDAO<TDam>> ADAO = nullptr);

    // The start of the reason a due-date change writes on the DAM it replaces.
    static const QString MotivoAlteracaoVencimento;

    // Without the municipality's CNPJ in the parameters: an information refusal with
    // MsgParametrosNaoConfigurados, and nothing opens.
    static const QString MsgParametrosNaoConfigurados;
    void VerificarParametrosDAMsIPTU() override;
    // Permission "LAN_DAM_EMI", the Pix charge when the DAM needs one, then the print count and
    // the filled DAM template prepared in one transaction, and the preview after the commit. Any
    // failure leaves the count as it was and shows nothing.
    void ImprimirDAM(int32_t _id_dam, bool _vias_dam_separadas) override;

    void IncrementarQtdEmissoes(int32_t id_documento, int32_t id_tipo_dam) override;
    // EBusinessException for a DAM that does not exist.
    void IncrementarQtdEmissoes(int32_t id_dam) override;
    bool ExisteDAM(int32_t id_documento, int32_t id_tipo_dam) override;
    int32_t QtdDAM(int32_t id_documento, int32_t id_tipo_dam) override;
    bool DAMPago(int32_t id_documento, int32_t id_tipo_dam) override;
    // Only a launched ("L") DAM; the old one's Pix charge is taken down first. The new DAM
    // carries no payment, return or Pix charge; its Pix flag is its agreement's.
    void AlterarVencimentoGerandoNovoDAM(int32_t &id_dam, const QDate &vencimento, double juros, double multa,
                                         double multaAplicada, bool multaPorcentagem) override;
    // Skips paid and cancelled DAMs.
    void CancelarDAM(int32_t id_documento, int32_t id_tipo_dam, const QString &motivo) override;
    // A stand-alone DAM: refused (ERecusa, information) for a reason the rule does not accept
    // (ValidarMotivoCancelamento); nothing for an unknown or cancelled DAM; a live Pix charge is
    // taken down first.
    void CancelarDAM(int32_t id_dam, const QString &motivo) override;
    // Only the DAMs of emitted launches that have no paid IPTU DAM (the launches a cancelled
    // emission returns to "P"); their Pix charges are taken down first.
    void CancelarDAMsIPTU(int32_t id_lote_iptu, const QString &motivo) override;
    void DesfazerCancelamentoDAM(int32_t id_dam, const QString &motivo) override;
    // Skips DAMs that a due-date change replaced, so one debt never has two open DAMs.
    void DesfazerCancelamentoDAM(int32_t id_documento, int32_t id_tipo_dam, const QString &motivo) override;
    int32_t QtdDAMsPagosIPTULote(int32_t id_lote_iptu) override;
    bool PossuiReceita(const TDam &dam) override;
    int32_t getQtdDAMsPagos(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdDAMsEmitidos(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdDAMsLancados(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdDAMsCancelados(const Tarvik::TListingSql &ALista) override;

    // Pix charges at the remote collection service (UPixService.h). Each call builds its own
    // client; without a configured address a DAM that needs the service is refused.
    static const QString SemConvenioMsg;
    static const QString SemCodigoBarrasMsg;
    static const QString CancelamentoNaoPermitidoMsg;
    // The state of the DAM's charge.
    QString PixQRCodeStatus(int32_t IdDam) override;
    // Creates the charge of a DAM with Pix "S" and no reference yet, and stores its reference and
    // QR code; a DAM that has one is never sent again.
    void PixGerarQRCode(int32_t IdDam) override;
    void PixGerarQRCode(int32_t AIdDocumento, int32_t AIdTipoDam) override;
    // Takes an "ATIVA" charge down; one removed by the receiver needs nothing; any other state is
    // refused with CancelamentoNaoPermitidoMsg + the state. The DAM itself is not changed.
    void PixCancelarQRCode(int32_t IdDam) override;
    // Pays the DAM off as paid by Pix when its charge is "CONCLUIDA", through the guarded payment
    // write (a DAM paid meanwhile is not paid again), dated with the server's date. True when
    // this call paid it.
    bool PixDarBaixaQRCode(int32_t IdDam) override;

    // The request of a DAM's charge; the expiry counts from ANow to 22:00:00 of the due date.
    TEnvioGuiaArrecadacao MontarEnvioGuiaArrecadacao(const TDam &ADam, const QDateTime &ANow);

private:
    std::unique_ptr<IPixService> CreatePixClient();
    // One revenue slot's item: the revenue's code (empty when null) and name.
    void AdicionarInfoAdicional(TEnvioGuiaArrecadacao &AEnvio, const std::optional<int32_t> &AIdReceita);
    QString ConsultarEstadoQRCode(IPixService &ACliente, const QString &ACnpj, const QString &ANumeroConvenio,
                                  const QString &AReferencia);
    // The DAM's agreement (its own, else its revenues'); refused with SemConvenioMsg when none.
    std::shared_ptr<TConvenio> ConvenioPix(const TDam &ADam);
    // The municipality's CNPJ from the parameters row.
    QString CnpjMunicipio();
    // The DAM as stored now; nullptr when there is none.
    std::shared_ptr<TDam> Carregar(int32_t AIdDam);

    Tarvik::IQueryPtr NovaQuery();
    // Runs the changes, flushes and commits in one transaction; rolls back and raises on an error.
    template <class F> void EmTransacao(F &&AEscrita);
    // The database server's date, as the cancellation columns record it.
    QDateTime DataDoServidor();
    // The DAM's status with the reason and date of its cancellation or of its undo.
    void GravarCancelamento(TDam &ADam, const QString &AStatus, const QString &AMotivo);
    // CancelarDAM of one DAM once the reason is accepted.
    void CancelarDAMComMotivoAceito(int32_t id_dam, const QString &motivo);
    std::vector<std::shared_ptr<TDam>> DamsDoDocumento(int32_t id_documento, int32_t id_tipo_dam,
                                                       const Tarvik::TCondition &ACondicao);
    int32_t QtdDamsDaLista(const Tarvik::TListingSql &ALista, const QString &AStatus);
};
