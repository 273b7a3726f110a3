#include "UFAlterarVencimentoDAM.h"

#include "UDialogUtils.h"
#include "UDialogosDam.h"
#include "UFuncoes.h"

#include "Tarvik.UI.Editors.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
        valores.Multa = AMultaDigitada ? TMoney::Round(AMulta)
                                       : TEncargosDam::MultaAtraso(FValorParcela, FDataVencimento, ANovoVencimento,
                                                                   FParametros);
        valores.Juros = TMoney::Round(AJuros);
    }
    valores.MultaPorcentagem = AMultaAplicada > 0;
    valores.ValorAPagar = TEncargosDam::ComMultaAplicada(FValorParcela + valores.Multa + valores.Juros,
                                                         valores.MultaPorcentagem ? AMultaAplicada : 0);
    return valores;
}

bool TAlterarVencimentoDamLogica::SelicPermitida(const QDate &ANovoVencimento) const
{
    return ANovoVencimento.isValid() && ANovoVencimento > FDataVencimento;
}

TResultadoSelic TAlterarVencimentoDamLogica::JurosSelic(const QDate &ANovoVencimento) const
{
    return TEncargosDam::JurosSelic(FConexao, FValorParcela, FDataVencimento, ANovoVencimento, FDataVencimento);
}

QString TAlterarVencimentoDamLogica::Validar(const QDate &ANovoVencimento) const
{
    if (!ANovoVencimento.isValid())
        return QStringLiteral("Informe a nova data de vencimento");
    if (ANovoVencimento <= FDataVencimento)
        return QStringLiteral("A nova data de vencimento deve ser maior que o vencimento atual!");
    return {};
}

// ---- Dialog ----

namespace {

QLabel *RotuloVencimento(const QString &ATexto, QWidget *AParent)
{
    auto *rotulo = new QLabel(ATexto, AParent);
    rotulo->setFont(DialogosDam::FonteRotulos());
    return rotulo;
}

TCurrencyEdit *EditorVencimento(const char *ANome, QWidget *AParent)
{
    auto *editor = new TCurrencyEdit(AParent);
    editor->setObjectName(QLatin1String(ANome));
    editor->SetDisplayFormat(QStringLiteral(",0.00"));
    editor->setAlignment(Qt::AlignRight);
    editor->SetValue(0);
    return editor;
}

} // namespace

TFAlterarVencimentoDAM::TFAlterarVencimentoDAM(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FAlterarVencimentoDAM"));
    setWindowTitle(QStringLiteral("Alterar Vencimento de DAM"));
    setModal(true);

    lb_vencimento = new QLabel(this);
    lb_vencimento->setObjectName(QStringLiteral("lb_vencimento"));
    ed_novo_vencimento = new TDateEdit(this);
    ed_novo_vencimento->setObjectName(QStringLiteral("ed_novo_vencimento"));
    lb_valor_dam = new QLabel(this);
    lb_valor_dam->setObjectName(QStringLiteral("lb_valor_dam"));
    ed_multa = EditorVencimento("ed_multa", this);
    ed_multa_aplicada = EditorVencimento("ed_multa_aplicada", this);
    ed_juros = EditorVencimento("ed_juros", this);
    btSelic = new QPushButton(QStringLiteral("SELIC"), this);
    btSelic->setObjectName(QStringLiteral("btSelic"));
    btSelic->setAutoDefault(false);
    lb_valor_a_pagar = new QLabel(this);
    lb_valor_a_pagar->setObjectName(QStringLiteral("lb_valor_a_pagar"));
    QFont destaque = lb_valor_a_pagar->font();
    destaque.setBold(true);
    lb_valor_a_pagar->setFont(destaque);
    for (QLabel *valor : {lb_vencimento, lb_valor_dam, lb_valor_a_pagar})
        valor->setMinimumWidth(120);

    auto *grade = new QGridLayout;
    int linha = 0;
    const auto adicionar = [&](const QString &ARotulo, QWidget *AEditor, QWidget *AExtra = nullptr) {
        grade->addWidget(RotuloVencimento(ARotulo, this), linha, 0);
        grade->addWidget(AEditor, linha, 1);
        if (AExtra)
            grade->addWidget(AExtra, linha, 2);
        ++linha;
    };
    adicionar(QStringLiteral("Vencimento Original:"), lb_vencimento);
    adicionar(QStringLiteral("Novo Vencimento....:"), ed_novo_vencimento);
    adicionar(QStringLiteral("Valor do DAM.......:"), lb_valor_dam);
    adicionar(QStringLiteral("Juros de Mora......:"), ed_multa);
    adicionar(QStringLiteral("Multa Aplicada.....:"), ed_multa_aplicada, RotuloVencimento(QStringLiteral("(%)"), this));
    adicionar(QStringLiteral("Juros..............:"), ed_juros, btSelic);
    adicionar(QStringLiteral("Valor a Pagar......:"), lb_valor_a_pagar);

    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    btAlterarVencimento = new QPushButton(QStringLiteral("Alterar Vencimento"), this);
    btAlterarVencimento->setObjectName(QStringLiteral("btAlterarVencimento"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btCancelar);
    botoes->addWidget(btAlterarVencimento);

    auto *principal = new QVBoxLayout(this);
    principal->addLayout(grade);
    principal->addSpacing(8);
    principal->addLayout(botoes);

    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btAlterarVencimento, &QPushButton::clicked, this, &TFAlterarVencimentoDAM::btAlterarVencimentoClick);
    connect(btSelic, &QPushButton::clicked, this, &TFAlterarVencimentoDAM::btSelicClick);
    connect(ed_novo_vencimento, &QLineEdit::textChanged, this, [this] { AtualizarValores(); });
    for (TCurrencyEdit *editor : {ed_multa, ed_multa_aplicada, ed_juros}) {
        connect(editor, &QLineEdit::textEdited, this, [this] { AtualizarValores(); });
        editor->installEventFilter(this);
    }
    ed_novo_vencimento->installEventFilter(this);
}

TFAlterarVencimentoDAM::~TFAlterarVencimentoDAM() = default;

void TFAlterarVencimentoDAM::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!FLogica) {
        FLogica = std::make_unique<TAlterarVencimentoDamLogica>(Conexao ? Conexao : TFuncoes::Connection(),
                                                                DataVencimento, ValorParcela);
        lb_vencimento->setText(DataVencimento.toString(QStringLiteral("dd/MM/yyyy")));
        lb_valor_dam->setText(FormatFloat(QStringLiteral("###,###,##0.00"), ValorParcela));
        AtualizarValores();
        ed_novo_vencimento->setFocus();
    }
}

double TFAlterarVencimentoDAM::ValorDe(TCurrencyEdit *AEditor) const
{
    try {
        return AEditor->Value();
    } catch (const std::exception &) {
        return 0; // a text that is no number counts as nothing until it is corrected
    }
}

void TFAlterarVencimentoDAM::AtualizarValores()
{
    if (FAtualizando || !FLogica)
        return;
    FAtualizando = true;
    const TValoresVencimento valores =
        FLogica->AtualizarValores(DataDe(ed_novo_vencimento), ValorDe(ed_multa), FMultaDigitada,
                                  ValorDe(ed_multa_aplicada), ValorDe(ed_juros));
    if (!FMultaDigitada || !DataDe(ed_novo_vencimento).isValid())
        ed_multa->SetValue(valores.Multa);
    if (!DataDe(ed_novo_vencimento).isValid())
        ed_juros->SetValue(0);
    lb_valor_a_pagar->setText(FormatFloat(QStringLiteral("#,0.00"), valores.ValorAPagar));
    FAtualizando = false;
}

void TFAlterarVencimentoDAM::btSelicClick()
{
    const QDate novo = DataDe(ed_novo_vencimento);
    if (!FLogica->SelicPermitida(novo)) {
        ::TDialogUtils::ShowMessage(QStringLiteral("Informe uma data de vencimento válida!"), mtInformation);
        ed_novo_vencimento->setFocus();
        return;
    }
    const TResultadoSelic selic = FLogica->JurosSelic(novo);
    if (!selic.Juros) {
        ::TDialogUtils::ShowMessage(selic.Mensagem, mtInformation);
        return;
    }
    ed_juros->SetValue(*selic.Juros);
    AtualizarValores();
}

void TFAlterarVencimentoDAM::btAlterarVencimentoClick()
{
    AtualizarValores();
    const QDate novo = DataDe(ed_novo_vencimento);
    const QString problema = FLogica->Validar(novo);
    if (!problema.isEmpty()) {
        ::TDialogUtils::ShowMessage(problema, mtInformation);
        ed_novo_vencimento->setFocus();
        return;
    }
    if (!::TDialogUtils::JanelaSimNao(QStringLiteral("Confirmação"), QStringLiteral("Alterar o vencimento do DAM?"),
                                    bSim))
        return;
    NovoVencimento = novo;
    Multa = TMoney::Round(ValorDe(ed_multa));
    Juros = TMoney::Round(ValorDe(ed_juros));
    multaAplicada = ValorDe(ed_multa_aplicada);
    multaPorcentagem = multaAplicada > 0;
    accept();
}

bool TFAlterarVencimentoDAM::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::FocusIn && AObject == ed_multa)
        AtualizarValores();
    // A key typed into the fine or the percentage keeps the fine as typed from then on.
    if (AEvent->type() == QEvent::KeyPress && !DialogosDam::TeclaEnter(AEvent) &&
        (AObject == ed_multa || AObject == ed_multa_aplicada)) {
        // A key that types (a character or Backspace); moving about is no typing.
        const auto *tecla = static_cast<QKeyEvent *>(AEvent);
        if (!tecla->text().isEmpty() && tecla->key() != Qt::Key_Tab && tecla->key() != Qt::Key_Backtab &&
            tecla->key() != Qt::Key_Escape)
            FMultaDigitada = true;
    }
    if (!DialogosDam::TeclaEnter(AEvent))
        return QDialog::eventFilter(AObject, AEvent);
    if (AObject == ed_novo_vencimento)
        ed_multa->setFocus();
    else if (AObject == ed_multa || AObject == ed_multa_aplicada)
        ed_juros->setFocus();
    else
        btAlterarVencimento->setFocus();
    return true;
}
