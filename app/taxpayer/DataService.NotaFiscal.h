#pragma once
// The stand-alone service invoice data service: the numbering queries of the invoice form, the
// invoice's taker, the status counts of an invoice list, the removal of an invoice's service lines
// and the INSS a provider had withheld in a month. Every query runs bound, on the connection of the
// service's data-access object (the calling thread's, when built by the container).
//
// The emission, the DAMs, the cancellation and its undo are not in this version: they refuse with
// EmissaoIndisponivelMsg.

#include "DataService.Interfaces.Documentos.h"

#include "Tarvik.Persistence.DAO.h"

class TNotaFiscalService : public Tarvik::TGenericDataService<TNotaFiscal>, public INotaFiscalService {
public:
    explicit TNotaFiscalService(std::shared_ptr<Tarvik::IDAO<TNotaFiscal>> ADAO = nullptr);

    static const QString EmissaoIndisponivelMsg;

    // Emitted invoices of the provider with an INSS line, issued in the month (TNotaFiscalInss).
    double GetTotalContribuicaoInss(int32_t AIdContribuinte, int32_t AAno, int32_t AMes) override;
    std::vector<std::shared_ptr<TNotaFiscal>> GetNotasComInss(int32_t AIdContribuinte, int32_t AAno,
                                                              int32_t AMes) override;

    // 0 when no invoice has that number / that id.
    int32_t getIdNotaFiscal(int32_t _codigo) override;
    int32_t getCodigoNotaFiscal(int32_t _id) override;
    // The procedure's proposal: the first free number from the date's lowest number, or from the
    // highest number of earlier dates, or from 0.
    int32_t getProxCodigoNotaFiscal(const QDate &ADataEmissao) override;
    bool ExisteCodigoAutomatico(int32_t ACodigoAutomatico) override;
    // Either of the two below.
    bool CodigoAutomaticoForaDeOrdem(const QDate &AData, int32_t ACodigoAutomatico) override;
    // An invoice issued before AData holds a number above ACodigoAutomatico.
    bool ExisteNotaComDataMenorECodigoMaior(const QDate &AData, int32_t ACodigoAutomatico) override;
    // An invoice issued after AData holds a number below ACodigoAutomatico.
    bool ExisteNotaComDataMaiorECodigoMenor(const QDate &AData, int32_t ACodigoAutomatico) override;
    // 0 for an invoice without taker and for an id that no invoice has.
    int32_t getIdTomador(int32_t _id_nota_fiscal) override;

    // Rows of the listing (whose statement exposes the STATUS column) with that status.
    int32_t getQtdNotasEmitidas(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdNotasLancadas(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdNotasCanceladas(const Tarvik::TListingSql &ALista) override;

    // Deletes every service line of the invoice, inside the caller's transaction (none is opened).
    void deletarServicos(int32_t _id_nota_fiscal) override;

    // "LAN_NF_EMI", then the print options dialog "Opções de Impressão" for the invoice and, on OK,
    // EmitirNotaFiscal with its answers.
    void DialogoEmissao(int32_t AId, bool AMostrarDocumento) override;
    // Not in this version: EBusinessException with EmissaoIndisponivelMsg.
    void EmitirDocumento(int32_t AId, bool AImprimirDocumento, bool AImprimirDAM, bool AViasDamSeparadas) override;
    void EmitirNotaFiscal(int32_t _id_nota, bool _imprimir_nota, bool _imprimir_op, bool _imprimir_dam,
                          bool _vias_dam_separadas, const QString &_imprimir_tipo_recibo) override;
    void IncrementarQtdEmissoes(int32_t id_nota_fiscal) override;
    void AlterarStatus(const QString &status, int32_t id_nota_fiscal) override;
    void SalvarDAM(int32_t _id_nota_fiscal) override;
    bool CancelarNota(int32_t _id_nota_fiscal, const QString &AMotivo) override;
    bool DesfazerCancelamentoNota(int32_t _id_nota_fiscal, const QString &AMotivo) override;

private:
    Tarvik::IQueryPtr NovaQuery(const QString &ASql);
    // The first field of the first row as an integer; 0 without rows or for a null.
    int32_t Inteiro(const Tarvik::IQueryPtr &AQuery);
    bool ExisteNota(const QString &ACondicao, const QDate &AData, int32_t ACodigoAutomatico);
    int32_t QtdNotasDaLista(const Tarvik::TListingSql &ALista, const QString &AStatus);
};
