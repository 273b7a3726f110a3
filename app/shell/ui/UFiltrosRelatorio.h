#pragma once
// What the report filter dialogs check on OK, without widgets: each dialog copies its controls'
// texts into one of these, asks Verificar() and, when nothing is refused, reads the results. A
// refusal names the box kind, its text and the control (by object name) that takes the focus.

#include "Tarvik.UI.Interaction.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// How the invoice report groups: by service taker or by provider.
enum TQuebraRelatorio { qrTomador = 0, qrPrestador = 1 };

struct TRecusaFiltro {
    Tarvik::TMsgDlgType Tipo;
    QString Texto;
    QString Foco;
    bool operator==(const TRecusaFiltro &) const = default;
};
using TVerificacaoFiltro = std::optional<TRecusaFiltro>;

// The period pair ed_data1 / ed_data2.
class TPeriodoFiltro {
public:
    QString TextoData1;
    QString TextoData2;

    // A date edit's text: nothing typed, a date, or no date ("Data Inválida!").
    static bool Vazio(const QString &ATexto);
    static TVerificacaoFiltro ValidarData(const QString &ATexto, const QString &AEdit);
    // OK's first step: dates that read, both typed (AFaltaOutroCampo adds a field of the same
    // check), then the two texts exchanged when the final date is before the initial one.
    TVerificacaoFiltro Verificar(bool AFaltaOutroCampo = false);
    QDate Data1() const;
    QDate Data2() const;
};

// TFEscolherPeriodoStatusContribuinte.
struct TFiltroStatusContribuinte {
    TPeriodoFiltro Periodo;
    QString Contribuinte;
    QString Situacao;
    TVerificacaoFiltro Verificar();
};

// TFEscolherPeriodoIPTU; the option -1 while none is chosen.
struct TFiltroPeriodoIPTU {
    enum TOpcao { opNenhuma = -1, opImovel = 0, opContribuinte = 1 };
    TPeriodoFiltro Periodo;
    QString Situacao;
    int Opcao = opNenhuma;
    QString Imovel;
    QString Contribuinte;
    TVerificacaoFiltro Verificar();
};

// TFEscolherPeriodoValorNotasEmitidas; the value as typed ("1.234,56").
struct TFiltroValorNotas {
    TPeriodoFiltro Periodo;
    QString Operador;
    QString TextoValor;
    double Valor = 0;
    TVerificacaoFiltro Verificar();
};

// TFEscolherPeriodoReceita: the ticked captions of ck_tipo_dam, in list order.
struct TFiltroReceita {
    static const QStringList &TiposDam();
    TPeriodoFiltro Periodo;
    QStringList Marcados;
    TVerificacaoFiltro Verificar() { return Periodo.Verificar(); }
    QStringList ListaReceita() const;
};

// TFImprimirDIRF: the calendar year.
struct TFiltroDIRF {
    int Ano = 0;
    TVerificacaoFiltro Verificar() const;
};

// One required field of a dialog without a period: "Preencha o(s) campo(s)!".
TVerificacaoFiltro VerificarCampoObrigatorio(const QString &ATexto, const QString &AControle);

// The code a combo item stands for: the text before " - " ("<= - Menor ou Igual a" -> "<=").
QString CodigoDoItem(const QString &AItem);
