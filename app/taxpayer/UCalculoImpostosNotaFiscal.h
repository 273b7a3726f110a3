#pragma once
// The tax calculation of a stand-alone service invoice: the municipal service tax (ISS), the INSS
// and income tax (IR) that a public-body taker withholds from the provider, and the expedient fee
// (TAXA). The invoice form sets the inputs and runs it after every change; it reads back the tax
// lines, the calculation sheets, the reasons of the charges not added, the totals and the boxes
// to show, and has the results written into the invoice it saves. Nothing here touches a widget.

#include "Entidades.Klv.h"
#include "UMensagemUsuario.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// What the calculation reads besides its inputs: the IR, INSS and UFM tables in force on a date
// (0 when no row is in force) with the reasons a withholding is not charged, and the INSS already
// withheld from a provider on the emitted invoices of a month.
class ICalculoImpostosConsultas {
public:
    virtual ~ICalculoImpostosConsultas() = default;

    virtual double getValorAliquotaINSS(const QDate &data) = 0;
    virtual double getValorTetoINSS(const QDate &data) = 0;
    virtual QString getMotivoNaoCobrancaINSS(const QDate &data) = 0;
    virtual double getValorDeducaoSimplificada(const QDate &data) = 0;
    virtual double getValorAliquotaIRPJ(const QDate &data) = 0;
    virtual double getValorAliquotaIRPF(const QDate &data, double valor) = 0;
    virtual double getValorDeducaoIRPF(const QDate &data, double valor) = 0;
    virtual QString getMotivoNaoCobrancaIRPF(const QDate &data, double valor) = 0;
    virtual QString getMotivoNaoCobrancaIRPJ(const QDate &data) = 0;
    virtual double getValorUFIR(const QDate &data) = 0;

    virtual double GetTotalContribuicaoInss(int32_t AIdContribuinte, int32_t AAno, int32_t AMes) = 0;
    virtual std::vector<std::shared_ptr<TNotaFiscal>> GetNotasComInss(int32_t AIdContribuinte, int32_t AAno,
                                                                      int32_t AMes) = 0;
};

// What the form holds when the calculation runs.
struct TCalculoImpostosEntrada {
    QString Status;         // the invoice's status; only "L" is recalculated ...
    bool Inserindo = false; // ... or an invoice being inserted
    double TotalServicos = 0; // sum of the services lines
    int QtdServicos = 0;      // lines in the services grid
    // The records the provider, service and taker editors name; null while an editor is empty.
    std::shared_ptr<TContribuinte> Prestador;
    std::shared_ptr<TServico> Servico;
    std::shared_ptr<TTomador> Tomador;
    QDate DataEmissao; // null while not typed
    // The revenue ids of the parameters (IdReceitaIss, IdReceitaInss, IdReceitaIrpf, IdReceitaIrpj,
    // IdReceitaTaxa); null counts as none of them.
    std::shared_ptr<const TParametro> Parametros;
    // The revenue code with an id; null when there is none.
    std::function<std::shared_ptr<TReceita>(int32_t)> Receita;
};

// One line of the taxes grid (the in-memory table cdsImpostos), fields in the grid's order.
struct TLinhaImposto {
    int32_t ordem = 0;
    int32_t id_receita = 0;
    QString codigo_receita;
    QString descricao;
    QString tipo_imposto; // "ISS", "INSS", "IR" or "TAXA"
    QString tipo_valor;
    double referencia = 0;
    double base_calculo = 0;
    double valor = 0;
    QString base_calculo_descricao;
    QString referencia_descricao;
};

// One line of a calculation sheet: "=", "-", "*" or "!", what it is, its amount.
struct RDetalheImposto {
    QString simbolo;
    QString descricao;
    double valor = 0;
};

// A box the form shows: the error or the information of the calculation.
struct TMensagemCalculo {
    TTipoMensagem Tipo;
    QString Texto;
};

class TCalculoImpostosNotaFiscal {
public:
    static const QString ChaveIss;
    static const QString ChaveInss;
    static const QString ChaveIr;
    static const QString ChaveTaxa;

    explicit TCalculoImpostosNotaFiscal(std::shared_ptr<ICalculoImpostosConsultas> AConsultas);

    // The inputs; the form keeps them current.
    TCalculoImpostosEntrada Entrada;

    // The whole calculation: the lines, sheets and reasons start empty and the INSS state cleared.
    // Does nothing unless the invoice is "L" or being inserted.
    void CalcularImpostos();
    // Empties lines, taxes total, sheets and reasons (same condition as above).
    void LimparImpostos();
    void CalcularISS();
    void CalcularINSS();
    void CalcularIR();
    void CalcularTaxa();
    void AtualizarTotais();
    // Shows the calculation sheet of a key ("ISS", "INSS", "IR", "TAXA"; empty: none).
    void MostrarDetalheImposto(const QString &AChave);
    void MostrarImpostosNaoAdicionados();
    // The lines of a saved invoice, as it was saved; no sheets, no reasons.
    void CarregarImpostos(const TNotaFiscal &ANotaFiscal);
    // Writes totals, base, the four charges, the sheets and the INSS complement into the invoice.
    void PreencherNotaFiscal(TNotaFiscal &ANotaFiscal) const;

    // A sheet as text: "(" symbol ") " description dot-filled to 48, amount space-filled to 10;
    // lines joined by CR LF.
    static QString TextoDetalhe(const QList<RDetalheImposto> &ADetalhe);

    const std::vector<TLinhaImposto> &Impostos() const { return FImpostos; }
    double BaseCalculo() const { return FBaseCalculo; }
    double TotalImpostos() const { return FTotalImpostos; }
    double ValorInss() const { return FValorInss; }
    bool InssComplemento() const { return FInssComplemento; }
    const QString &InssComplementoDescricao() const { return FInssComplementoDescricao; }
    const std::map<QString, QList<RDetalheImposto>> &DetalheImposto() const { return FDetalheImposto; }
    const std::map<QString, QStringList> &DetalheImpostoNaoCobrado() const { return FDetalheImpostoNaoCobrado; }

    // What the form shows: boxes raised by the last CalcularImpostos (in order) and whether the
    // issue date asks for the focus; the sheet frame's caption and text; the link to the charges
    // not added; "Total em Serviços", "Total em Impostos/Taxas" and "TOTAL DA NOTA".
    const std::vector<TMensagemCalculo> &Mensagens() const { return FMensagens; }
    bool FocarDataEmissao() const { return FFocarDataEmissao; }
    const QString &TituloDetalhamento() const { return FTituloDetalhamento; }
    const QString &TextoDetalhamento() const { return FTextoDetalhamento; }
    bool LinkImpostosNaoAdicionadosVisivel() const { return FLinkImpostosNaoAdicionadosVisivel; }
    const QString &TotalServicosTexto() const { return FTotalServicosTexto; }
    const QString &TotalImpostosTexto() const { return FTotalImpostosTexto; }
    const QString &TotalNotaTexto() const { return FTotalNotaTexto; }

private:
    bool Calculavel() const;
    // The revenue the parameters name for a charge; null when they name none or none exists.
    std::shared_ptr<TReceita> ReceitaDoParametro(std::optional<int32_t> TParametro::*AId) const;
    TLinhaImposto NovaLinha(const QString &AChave, const TReceita &AReceita) const;
    void Lancar(TLinhaImposto ALinha);
    void Motivo(const QString &AChave, const QString &AMotivo);
    // Only a public-body taker withholds; for another one the charge gets its reason.
    bool TomadorRetem(const QString &AChave);
    // Opening lines of a sheet: services total, the service's reduction, calculation base.
    QList<RDetalheImposto> InicioDetalhe() const;

    std::shared_ptr<ICalculoImpostosConsultas> FConsultas;
    std::vector<TLinhaImposto> FImpostos;
    double FBaseCalculo = 0;
    double FTotalImpostos = 0;
    double FValorInss = 0;
    bool FInssComplemento = false;
    QString FInssComplementoDescricao;
    std::map<QString, QList<RDetalheImposto>> FDetalheImposto;
    std::map<QString, QStringList> FDetalheImpostoNaoCobrado;

    std::vector<TMensagemCalculo> FMensagens;
    bool FFocarDataEmissao = false;
    QString FTituloDetalhamento;
    QString FTextoDetalhamento;
    bool FLinkImpostosNaoAdicionadosVisivel = false;
    QString FTotalServicosTexto;
    QString FTotalImpostosTexto;
    QString FTotalNotaTexto;
};
