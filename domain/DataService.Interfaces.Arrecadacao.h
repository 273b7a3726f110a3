#pragma once
// The services of DAMs and revenues.
// How the business service interfaces work: DataService.Interfaces.h.

#include "Entidades.Klv.Arrecadacao.h"

#include "Tarvik.Persistence.Drivers.Interfaces.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Persistence.SqlCondition.h"

#include <QDate>
#include <QVariant>

#include <functional>
#include <optional>

class IDamService : public virtual Tarvik::IDataService<TDam> {
    TARVIK_INTERFACE(IDamService, Tarvik::IDataService<TDam>, QStringLiteral("DataService.Interfaces.IDamService"))
public:
    // Refuses the list of IPTU DAMs ("É necessário configurar os parâmetros da empresa!") while
    // the company's parameters are missing; the screen checks before it opens the list.
    virtual void VerificarParametrosDAMsIPTU() = 0;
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
    // Refuses (warning) when the parameters name no revenue code: the revenue nome_receita is not
    // defined in the parameters.
    virtual void VerificarReceita(std::optional<int32_t> id_receita, const QString &nome_receita) = 0;
    // Another table row (key other than the given one) has that date.
    virtual bool ExisteTabelaIR(const QDate &data, int32_t id_ir) = 0;
    virtual bool ExisteTabelaINSS(const QDate &data, int32_t id_inss) = 0;
    virtual bool ExisteTabelaUFIR(const QDate &data, int32_t id_ufir) = 0;
};
