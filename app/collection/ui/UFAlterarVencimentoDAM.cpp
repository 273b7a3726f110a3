/*
 * Computes and collects the amounts of a DAM moved to a later due date.
 * TAlterarVencimentoDamLogica holds the calculation and the date checks without touching a widget,
 * and the dialog feeds it the editors' contents and writes the results back. The opener sets the
 * input fields before the first show, because Carregar builds the logic from them at that point.
 * The output fields are filled only once the user has confirmed, just before accept.
 */
#include "UFAlterarVencimentoDAM.h"

#include "UFuncoes.h"

#include "Tarvik.UI.Editors.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

using namespace Tarvik;
using DialogosDam::DataDe;

// ---- Rules ----

TAlterarVencimentoDamLogica::TAlterarVencimentoDamLogica(IDBConnectionPtr AConexao, const QDate &ADataVencimento,
                                                         double AValorParcela)
    : FConexao(std::move(AConexao)), FDataVencimento(ADataVencimento), FValorParcela(AValorParcela),
      FParametros(TParametrosMulta::Carregar(FConexao))
{
}

TValoresVencimento TAlterarVencimentoDamLogica::AtualizarValores(const QDate &ANovoVencimento, double AMulta,
                                                                 bool AMultaDigitada, double AMultaAplicada,
                                                                 double AJuros) const
{
    TValoresVencimento valores;
    if (ANovoVencimento.isValid()) {
        // A typed fine is only rounded. Otherwise it is computed from the instalment and the two
        // due dates, and AMulta is ignored.
        valores.Multa = AMultaDigitada ? TMoney::Round(AMulta)
                                       : TEncargosDam::MultaAtraso(FValorParcela, FDataVencimento, ANovoVencimento,
                                                                   FParametros);
        valores.Juros = TMoney::Round(AJuros);
    }
    valores.MultaPorcentagem = AMultaAplicada > 0;
    // A percentage of zero or below is passed on as 0, so a negative entry does not lower the
    // total.
    valores.ValorAPagar = TEncargosDam::ComMultaAplicada(FValorParcela + valores.Multa + valores.Juros,
                                                         valores.MultaPorcentagem ? AMultaAplicada : 0);
    return valores;
}

bool TAlterarVencimentoDamLogica::SelicPermitida(const QDate &ANovoVencimento) const
{
    // The comparison is strict: with a due date of 10/03, 10/03 is refused and 11/03 is accepted.
    return ANovoVencimento.isValid() && ANovoVencimento > FDataVencimento;
}

TResultadoSelic TAlterarVencimentoDamLogica::JurosSelic(const QDate &ANovoVencimento) const
{
    return TEncargosDam::JurosSelic(FConexao, FValorParcela, FDataVencimento, ANovoVencimento, FDataVencimento);
}

QString TAlterarVencimentoDamLogica::Validar(const QDate &ANovoVencimento) const
{
    // Tested first because a null QDate sorts before every valid date and would otherwise get the
    // message about an earlier date.
    if (!ANovoVencimento.isValid())
        return QStringLiteral("Informe a nova data de vencimento");
    if (ANovoVencimento <= FDataVencimento)
        return QStringLiteral("A nova data de vencimento deve ser maior que o vencimento atual!");
    return {};
}

// ---- Dialog ----

TFAlterarVencimentoDAM::TFAlterarVencimentoDAM(QWidget *AParent)
    : TFDialogoDam(QStringLiteral("FAlterarVencimentoDAM"), QStringLiteral("Alterar Vencimento de DAM"), AParent)
{
    ed_novo_vencimento = EditorData("ed_novo_vencimento");
    ed_multa = EditorValor("ed_multa");
    ed_multa_aplicada = EditorValor("ed_multa_aplicada");
    ed_juros = EditorValor("ed_juros");
    lb_valor_a_pagar = RotuloValor("lb_valor_a_pagar", true);
    AdicionarLinha(QStringLiteral("Vencimento Original:"), lb_vencimento);
    AdicionarLinha(QStringLiteral("Novo Vencimento....:"), ed_novo_vencimento);
    AdicionarLinha(QStringLiteral("Valor do DAM.......:"), lb_valor_dam);
    AdicionarLinha(QStringLiteral("Juros de Mora......:"), ed_multa);
    AdicionarLinha(QStringLiteral("Multa Aplicada.....:"), ed_multa_aplicada, RotuloPontilhado(QStringLiteral("(%)")));
    AdicionarLinha(QStringLiteral("Juros..............:"), ed_juros, BotaoSelic());
    AdicionarLinha(QStringLiteral("Valor a Pagar......:"), lb_valor_a_pagar);
    btAlterarVencimento = Botoes("btAlterarVencimento", QStringLiteral("Alterar Vencimento"));
    connect(btAlterarVencimento, &QPushButton::clicked, this, &TFAlterarVencimentoDAM::btAlterarVencimentoClick);

    AoEnter(ed_novo_vencimento, {ed_multa});
    // Enter goes from the fine straight to the interest; the percentage in between is an optional
    // stop, reached with Tab or the mouse.
    AoEnter(ed_multa, {ed_juros});
    AoEnter(ed_multa_aplicada, {ed_juros});
    AoEnter(ed_juros, {btAlterarVencimento});
}

TFAlterarVencimentoDAM::~TFAlterarVencimentoDAM() = default;

// The logic is built here and not in the constructor, since the opener sets DataVencimento,
// ValorParcela and Conexao after constructing the dialog. It copies them, so changing them after
// the first show does not affect the calculation.
void TFAlterarVencimentoDAM::Carregar()
{
    FLogica = std::make_unique<TAlterarVencimentoDamLogica>(Conexao ? Conexao : TFuncoes::Connection(), DataVencimento,
                                                            ValorParcela);
    lb_vencimento->setText(DataVencimento.toString(QStringLiteral("dd/MM/yyyy")));
    lb_valor_dam->setText(FormatFloat(QStringLiteral("###,###,##0.00"), ValorParcela));
}

void TFAlterarVencimentoDAM::Recalcular()
{
    const QDate novo = DataDe(ed_novo_vencimento);
    const TValoresVencimento valores = FLogica->AtualizarValores(novo, ValorDe(ed_multa), FMultaDigitada,
                                                                 ValorDe(ed_multa_aplicada), ValorDe(ed_juros));
    // A typed fine is not written back, so the text under the cursor is left alone while the user
    // types. Without a valid date the fine is cleared even if it was typed.
    if (!FMultaDigitada || !novo.isValid())
        ed_multa->SetValue(valores.Multa);
    if (!novo.isValid())
        ed_juros->SetValue(0);
    lb_valor_a_pagar->setText(FormatFloat(QStringLiteral("#,0.00"), valores.ValorAPagar));
}

void TFAlterarVencimentoDAM::btSelicClick()
{
    const QDate novo = DataDe(ed_novo_vencimento);
    // The lambda holds novo by reference, which works because AplicarSelic calls it before
    // returning and does not keep it.
    AplicarSelic(FLogica->SelicPermitida(novo), QStringLiteral("Informe uma data de vencimento válida!"),
                 [&] { return FLogica->JurosSelic(novo); });
}

void TFAlterarVencimentoDAM::btAlterarVencimentoClick()
{
    // Brings the editors up to date before they are read below, so the outputs match the total on
    // screen.
    AtualizarValores();
    const QDate novo = DataDe(ed_novo_vencimento);
    if (!Confirmado(FLogica->Validar(novo), QStringLiteral("Alterar o vencimento do DAM?")))
        return;
    NovoVencimento = novo;
    Multa = TMoney::Round(ValorDe(ed_multa));
    Juros = TMoney::Round(ValorDe(ed_juros));
    // Unlike the two amounts, the percentage is handed over without rounding.
    multaAplicada = ValorDe(ed_multa_aplicada);
    multaPorcentagem = multaAplicada > 0;
    accept();
}

// The flag is set before the key reaches the editor, so the recalculation started by that same key
// already takes the fine as typed.
bool TFAlterarVencimentoDAM::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // A key typed into the fine or the percentage keeps the fine as typed from then on; moving
    // about (Tab, Esc, Enter) is no typing.
    if (AEvent->type() == QEvent::KeyPress && !DialogosDam::TeclaEnter(AEvent) &&
        (AObject == ed_multa || AObject == ed_multa_aplicada)) {
        const auto *tecla = static_cast<QKeyEvent *>(AEvent);
        // Arrow keys and Shift carry no text and are skipped by the first test. Tab and Esc do
        // carry a control character, so they have to be excluded by key code.
        if (!tecla->text().isEmpty() && tecla->key() != Qt::Key_Tab && tecla->key() != Qt::Key_Backtab &&
            tecla->key() != Qt::Key_Escape)
            FMultaDigitada = true;
    }
    return TFDialogoDam::eventFilter(AObject, AEvent);
}
