#pragma once
// What the data services of the documents with a DAM (service invoices, business permits,
// occupancy permits, ITBI records) do alike: the document as stored now, their writes in a
// transaction of their own, the counts of a listing by status, the emission counter and status,
// the emission's hooks around their own DAM type (UCicloDocumento.h), and the cancellation of the
// document together with its unpaid DAMs, after the one check of its reason and the refusal of a
// paid DAM (UMotivoCancelamento.h). Each service keeps its own tables, texts and rules: the DAMs
// it writes, the print-out, the kind of box its refusals are shown in.
//
//   class TAlvaraService : public TServicoDocumento<TAlvara, IAlvaraService, &TAlvara::QtdImpressao> ...
//
// Every query runs bound, on the connection of the service's data-access object; the DAM service
// it hands out works on the same connection, so its writes join the service's open transaction.

#include "UCicloDocumento.h"
#include "UMensagemUsuario.h"
#include "UMotivoCancelamento.h"
#include "UTransacaoServico.h"

#include "DataService.Interfaces.Arrecadacao.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.SqlCondition.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What tells one kind of document from another in the steps they share.
struct TTipoDocumento {
    QString Permissao;        // the emission key
    int32_t TipoDam = 0;      // the type of the document's DAMs
    QString NaoEncontradoMsg; // the refusal of an id that no document has
    TTipoMensagem TipoRecusaMotivo = TTipoMensagem::Erro; // the box of a refused cancellation reason
    TMensagem RecusaDamPago;  // the refusal of a cancellation when a DAM of the document is paid
};

// The document's statuses.
inline const QString StatusDocumentoLancado = QStringLiteral("L");
inline const QString StatusDocumentoEmitido = QStringLiteral("E");
inline const QString StatusDocumentoCancelado = QStringLiteral("C");

// The pieces that need no template: a DAM service and the server's date on a connection, the
// rows of a listing with a status.
std::shared_ptr<IDamService> DamServiceDaConexao(const Tarvik::IDBConnectionPtr &AConexao);
QDate DataDoServidor(const Tarvik::IDBConnectionPtr &AConexao);
int32_t QtdDocumentosDaLista(const Tarvik::IDBConnectionPtr &AConexao, const Tarvik::TListingSql &ALista,
                             const QString &AStatus);
// The query's first field of its first row as an integer; 0 without rows or for a null.
int32_t PrimeiroInteiro(const Tarvik::IQueryPtr &AQuery);
// The key of a document's taxpayer, whether the association was read or not; null for none.
QVariant ChaveContribuinte(const Tarvik::TLazy<TContribuinte> &AContribuinte);

// A document's emission counter, kept as a number or as a nullable column.
inline void MaisUmaEmissao(int32_t &AContador) { AContador += 1; }
inline void MaisUmaEmissao(std::optional<int32_t> &AContador) { AContador = AContador.value_or(0) + 1; }

// The cancellation date, kept as a date or as a date at midnight.
inline void DefinirDataCancelamento(std::optional<QDate> &ACampo, const QDate &AData) { ACampo = AData; }
inline void DefinirDataCancelamento(std::optional<QDateTime> &ACampo, const QDate &AData)
{
    ACampo = QDateTime(AData, QTime(0, 0));
}

// T the document's entity, I its service interface, AQtdEmissoes its emission counter.
template <class T, class I, auto AQtdEmissoes>
class TServicoDocumento : public Tarvik::TGenericDataService<T>, public I {
public:
    TServicoDocumento(std::shared_ptr<Tarvik::IDAO<T>> ADAO, TTipoDocumento ATipo)
        : Tarvik::TGenericDataService<T>(std::move(ADAO)), FTipo(std::move(ATipo))
    {
    }

    // Load, change and write, inside the caller's transaction when one is open.
    void IncrementarQtdEmissoes(int32_t AId) override
    {
        const std::shared_ptr<T> documento = CarregarDocumento(AId);
        EmTransacao([&] { MaisUmaEmissao((*documento).*AQtdEmissoes); });
    }
    void AlterarStatus(const QString &status, int32_t AId) override
    {
        const std::shared_ptr<T> documento = CarregarDocumento(AId);
        EmTransacao([&] { documento->Status = status; });
    }

protected:
    // A DAM service on this service's connection.
    std::shared_ptr<IDamService> DamService() { return DamServiceDaConexao(this->Connection()); }

    // The document as stored now; ERecusa NaoEncontradoMsg when there is none.
    std::shared_ptr<T> CarregarDocumento(int32_t AId)
    {
        const std::shared_ptr<T> documento = this->Find(QVariant(AId));
        if (!documento)
            ERecusa::Erro(FTipo.NaoEncontradoMsg);
        // A rolled-back emission leaves its changes on the loaded object: start from the row.
        this->Refresh(*documento);
        return documento;
    }

    // Runs the changes, flushes and commits; rolls back and raises again on an error.
    template <class F> void EmTransacao(F &&AEscrita)
    {
        GravarEmTransacao<T>(*this, std::forward<F>(AEscrita));
    }

    // Rows of the listing (whose statement exposes the STATUS column) with that status.
    int32_t QtdDaLista(const Tarvik::TListingSql &ALista, const QString &AStatus)
    {
        return QtdDocumentosDaLista(this->Connection(), ALista, AStatus);
    }

    // The emission of the document AId with the shared hooks: the service's SalvarDAM and
    // IncrementarQtdEmissoes, the status "E" when it changes. The service adds its print-out and
    // where the status changes, then calls Emitir.
    TEmissaoDocumento NovaEmissao(int32_t AId)
    {
        TEmissaoDocumento emissao;
        emissao.Permissao = FTipo.Permissao;
        emissao.IdDocumento = AId;
        emissao.TipoDam = FTipo.TipoDam;
        emissao.SalvarDAM = [this, AId] { this->SalvarDAM(AId); };
        emissao.IncrementarQtdEmissoes = [this, AId] { this->IncrementarQtdEmissoes(AId); };
        emissao.AlterarStatus = [this, AId] { this->AlterarStatus(StatusDocumentoEmitido, AId); };
        return emissao;
    }
    void Emitir(const TEmissaoDocumento &AEmissao)
    {
        const std::shared_ptr<IDamService> dams = DamService();
        EmitirDocumentoComDAM(this->Connection(), *dams, AEmissao);
    }

    // Refuses a reason the rule does not accept, in the document's box.
    void ValidarMotivo(const QString &AMotivo) { ValidarMotivoCancelamento(AMotivo, FTipo.TipoRecusaMotivo); }

    // The cancellation: the reason refused (ValidarMotivo) or the document refused when a DAM of it
    // is paid (RecusaDamPago), before anything changes; otherwise, in one transaction, the
    // document's unpaid DAMs cancelled for the reason, AEscritasProprias (none when null), then the
    // document "C" with the reason as given and the server's date.
    void CancelarComDAM(int32_t AId, const QString &AMotivo, const std::function<void()> &AEscritasProprias = {})
    {
        ValidarMotivo(AMotivo);
        const std::shared_ptr<IDamService> dams = DamService();
        RecusarDamPago(*dams, AId, FTipo.TipoDam, FTipo.RecusaDamPago);
        const std::shared_ptr<T> documento = CarregarDocumento(AId);
        EmTransacao([&] {
            dams->CancelarDAM(AId, FTipo.TipoDam, AMotivo);
            if (AEscritasProprias)
                AEscritasProprias();
            documento->Status = StatusDocumentoCancelado;
            documento->CancelamentoMotivo = AMotivo;
            DefinirDataCancelamento(documento->CancelamentoData, DataDoServidor(this->Connection()));
        });
    }

private:
    TTipoDocumento FTipo;
};
