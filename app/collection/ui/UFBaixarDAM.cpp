#include "UFBaixarDAM.h"

#include "UDialogUtils.h"
#include "UDialogosDam.h"
#include "UFArquivoRetorno.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace Tarvik;
using DialogosDam::DataDe;

// ---- Rules ----

TBaixarDamLogica::TBaixarDamLogica(IDBConnectionPtr AConexao, int32_t AIdDam)
    : FConexao(std::move(AConexao)), FDAO(std::make_shared<TGenericDAO<TDam>>(true, FConexao))
{
    FDam = FDAO->Find(QVariant(AIdDam));
    if (!FDam)
        ERecusa::Erro(QStringLiteral("DAM %1 não encontrado!").arg(AIdDam));
    FParametros = TParametrosMulta::Carregar(FConexao);
}

TBaixarDamLogica::~TBaixarDamLogica() = default;

TValoresBaixa TBaixarDamLogica::AtualizarValores(const QDate &APagamento, double AJuros, double ADescontos) const
{
    TValoresBaixa valores;
    const QDate vencimento = FDam->DataVencimento.value_or(QDate());
    if (APagamento.isValid()) {
        valores.MultaHabilitada = vencimento.isValid() && APagamento > vencimento;
        valores.JurosHabilitado = TEncargosDam::PermiteJuros(vencimento, APagamento);
    }
    if (valores.MultaHabilitada)
        valores.Multa = TEncargosDam::MultaAtraso(FDam->ValorParcela.value_or(0), vencimento, APagamento, FParametros);
    if (valores.JurosHabilitado)
        valores.Juros = TMoney::Round(AJuros);
    valores.ValorAPagar =
        TMoney::Round(FDam->ValorTotal.value_or(0) + valores.Multa + valores.Juros - TMoney::Round(ADescontos));
    return valores;
}

bool TBaixarDamLogica::SelicPermitida(const QDate &APagamento, bool AJurosHabilitado) const
{
    return APagamento.isValid() && FDam->DataLancamento && APagamento > *FDam->DataLancamento && AJurosHabilitado;
}

TResultadoSelic TBaixarDamLogica::JurosSelic(const QDate &APagamento) const
{
    return TEncargosDam::JurosSelic(FConexao, FDam->ValorParcela.value_or(0), FDam->DataVencimento.value_or(QDate()),
                                    APagamento, FDam->DataLancamento.value_or(QDate()));
}

QString TBaixarDamLogica::Validar(const QDate &APagamento) const
{
    if (!APagamento.isValid())
        return QStringLiteral("Informe a data de pagamento");
    if (APagamento > TPersistenceUtils::getData(TFireDacQuery::New(FConexao)))
        return QStringLiteral("A data de pagamento deve ser igual ou anterior a data atual!");
    if (FDam->DataLancamento && APagamento < *FDam->DataLancamento)
        return QStringLiteral("A data de pagamento deve ser igual ou superior a data emissão do DAM!");
    return {};
}

void TBaixarDamLogica::DarBaixa(const QDate &APagamento, double AMulta, double AJuros, double ADescontos)
{
    TBaixaDam baixa;
    baixa.IdDam = FDam->IdDam;
    baixa.DataPagamento = APagamento;
    baixa.Multa = TMoney::Round(AMulta);
    baixa.Juros = TMoney::Round(AJuros);
    baixa.Desconto = TMoney::Round(ADescontos);
    baixa.ValorPago = TMoney::Round(FDam->ValorTotal.value_or(0) + *baixa.Multa + *baixa.Juros - *baixa.Desconto);
    baixa.TipoBaixa = TDam::BaixaManual;
    if (baixa.ValorPago < 0)
        ERecusa::Aviso(QStringLiteral("Os descontos não podem ser maiores que o valor a pagar!"));

    TSqlConnection &sql = RequireFireDacAdapter(FConexao).Connection();
    FDAO->StartTransaction();
    try {
        // The DAM as it is now, held until the commit.
        QSqlQuery atual(sql.Database());
        atual.prepare(QStringLiteral("SELECT STATUS, TIPO_BAIXA FROM TB_DAM WHERE ID_DAM = ? WITH LOCK"));
        atual.addBindValue(baixa.IdDam);
        if (!atual.exec())
            throw EBusinessException(atual.lastError().text());
        if (!atual.next())
            ERecusa::Erro(QStringLiteral("DAM %1 não encontrado!").arg(baixa.IdDam));
        const QString status = atual.value(0).toString();
        const QString tipoBaixa = atual.value(1).toString();
        atual.finish();
        if (status == TDam::StatusPago)
            ERecusa::Aviso(QStringLiteral("DAM já está pago. Tipo de baixa = ") + tipoBaixa);
        if (status != TDam::StatusLancado)
            ERecusa::Aviso(QStringLiteral("Somente um DAM lançado pode ser baixado! Situação atual do DAM = ") + status);

        QString anterior;
        if (TPagamentoDam(sql).Pagar(baixa, &anterior) != TResultadoBaixaDam::Paga)
            ERecusa::Aviso(QStringLiteral("DAM já está pago. Tipo de baixa = ") + anterior);
        FDAO->Commit();
    } catch (...) {
        FDAO->Rollback();
        throw;
    }
    FDAO->Refresh(*FDam);
}

// ---- Dialog ----

namespace {

QLabel *Rotulo(const QString &ATexto, QWidget *AParent)
{
    auto *rotulo = new QLabel(ATexto, AParent);
    rotulo->setFont(DialogosDam::FonteRotulos());
    return rotulo;
}

TCurrencyEdit *EditorValor(const char *ANome, QWidget *AParent)
{
    auto *editor = new TCurrencyEdit(AParent);
    editor->setObjectName(QLatin1String(ANome));
    editor->SetDisplayFormat(QStringLiteral(",0.00"));
    editor->setAlignment(Qt::AlignRight);
    editor->SetValue(0);
    return editor;
}

} // namespace

TFBaixarDAM::TFBaixarDAM(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FBaixarDAM"));
    setWindowTitle(QStringLiteral("Baixar DAM"));
    setModal(true);

    auto *grade = new QGridLayout;
    ed_data_pagamento = new TDateEdit(this);
    ed_data_pagamento->setObjectName(QStringLiteral("ed_data_pagamento"));
    lb_vencimento = new QLabel(this);
    lb_vencimento->setObjectName(QStringLiteral("lb_vencimento"));
    lb_valor_dam = new QLabel(this);
    lb_valor_dam->setObjectName(QStringLiteral("lb_valor_dam"));
    ed_multa = EditorValor("ed_multa", this);
    ed_juros = EditorValor("ed_juros", this);
    btSelic = new QPushButton(QStringLiteral("SELIC"), this);
    btSelic->setObjectName(QStringLiteral("btSelic"));
    btSelic->setAutoDefault(false);
    ed_descontos = EditorValor("ed_descontos", this);
    lb_valor_pago = new QLabel(this);
    lb_valor_pago->setObjectName(QStringLiteral("lb_valor_pago"));
    QFont destaque = lb_valor_pago->font();
    destaque.setBold(true);
    lb_valor_pago->setFont(destaque);
    for (QLabel *valor : {lb_vencimento, lb_valor_dam, lb_valor_pago})
        valor->setMinimumWidth(120);

    int linha = 0;
    const auto adicionar = [&](const QString &ARotulo, QWidget *AEditor, QWidget *AExtra = nullptr) {
        grade->addWidget(Rotulo(ARotulo, this), linha, 0);
        grade->addWidget(AEditor, linha, 1);
        if (AExtra)
            grade->addWidget(AExtra, linha, 2);
        ++linha;
    };
    adicionar(QStringLiteral("Data Pagamento:"), ed_data_pagamento);
    adicionar(QStringLiteral("Vencimento....:"), lb_vencimento);
    adicionar(QStringLiteral("Valor do DAM..:"), lb_valor_dam);
    adicionar(QStringLiteral("Multa.........:"), ed_multa);
    adicionar(QStringLiteral("Juros.........:"), ed_juros, btSelic);
    adicionar(QStringLiteral("Descontos.....:"), ed_descontos);
    adicionar(QStringLiteral("Valor a Pagar.:"), lb_valor_pago);

    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    btDarBaixa = new QPushButton(QStringLiteral("Dar Baixa"), this);
    btDarBaixa->setObjectName(QStringLiteral("btDarBaixa"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btCancelar);
    botoes->addWidget(btDarBaixa);

    auto *principal = new QVBoxLayout(this);
    principal->addLayout(grade);
    principal->addSpacing(8);
    principal->addLayout(botoes);

    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btDarBaixa, &QPushButton::clicked, this, &TFBaixarDAM::btDarBaixaClick);
    connect(btSelic, &QPushButton::clicked, this, &TFBaixarDAM::btSelicClick);
    connect(ed_data_pagamento, &QLineEdit::textChanged, this, [this] { AtualizarValores(); });
    for (TCurrencyEdit *editor : {ed_multa, ed_juros, ed_descontos}) {
        connect(editor, &QLineEdit::textEdited, this, [this] { AtualizarValores(); });
        editor->installEventFilter(this);
    }
    ed_data_pagamento->installEventFilter(this);
}

TFBaixarDAM::~TFBaixarDAM() = default;

void TFBaixarDAM::Carregar()
{
    FLogica = std::make_unique<TBaixarDamLogica>(Conexao ? Conexao : TFuncoes::Connection(), id_dam);
    const TDam &dam = FLogica->Dam();
    lb_vencimento->setText(dam.DataVencimento ? dam.DataVencimento->toString(QStringLiteral("dd/MM/yyyy")) : QString());
    lb_valor_dam->setText(FormatFloat(QStringLiteral("###,###,##0.00"), dam.ValorTotal.value_or(0)));
}

void TFBaixarDAM::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!FLogica) {
        Carregar();
        AtualizarValores();
        ed_data_pagamento->setFocus();
    }
}

double TFBaixarDAM::ValorDe(TCurrencyEdit *AEditor) const
{
    try {
        return AEditor->Value();
    } catch (const std::exception &) {
        return 0; // a text that is no number counts as nothing until it is corrected
    }
}

void TFBaixarDAM::AtualizarValores()
{
    if (FAtualizando || !FLogica)
        return;
    FAtualizando = true;
    const TValoresBaixa valores =
        FLogica->AtualizarValores(DataDe(ed_data_pagamento), ValorDe(ed_juros), ValorDe(ed_descontos));
    ed_multa->setEnabled(valores.MultaHabilitada);
    if (valores.MultaHabilitada || ValorDe(ed_multa) != 0)
        ed_multa->SetValue(valores.Multa);
    ed_juros->setEnabled(valores.JurosHabilitado);
    btSelic->setEnabled(valores.JurosHabilitado);
    if (!valores.JurosHabilitado && ValorDe(ed_juros) != 0)
        ed_juros->SetValue(0);
    lb_valor_pago->setText(FormatFloat(QStringLiteral("#,0.00"), valores.ValorAPagar));
    FAtualizando = false;
}

void TFBaixarDAM::btSelicClick()
{
    const QDate pagamento = DataDe(ed_data_pagamento);
    if (!FLogica->SelicPermitida(pagamento, ed_juros->isEnabled())) {
        ::TDialogUtils::ShowMessage(QStringLiteral("Informe uma data de pagamento válida!"), mtInformation);
        ed_data_pagamento->setFocus();
        return;
    }
    const TResultadoSelic selic = FLogica->JurosSelic(pagamento);
    if (!selic.Juros) {
        ::TDialogUtils::ShowMessage(selic.Mensagem, mtInformation);
        return;
    }
    ed_juros->SetValue(*selic.Juros);
    AtualizarValores();
}

void TFBaixarDAM::btDarBaixaClick()
{
    AtualizarValores();
    const QDate pagamento = DataDe(ed_data_pagamento);
    const QString problema = FLogica->Validar(pagamento);
    if (!problema.isEmpty()) {
        ::TDialogUtils::ShowMessage(problema, mtInformation);
        ed_data_pagamento->setFocus();
        return;
    }
    if (!::TDialogUtils::JanelaSimNao(QStringLiteral("Confirmação"), QStringLiteral("Registrar Baixa do DAM?"), bSim))
        return;
    FLogica->DarBaixa(pagamento, ValorDe(ed_multa), ValorDe(ed_juros), ValorDe(ed_descontos));
    ::TDialogUtils::ShowMessage(QStringLiteral("Baixa realizada!"), mtInformation);
    accept();
}

bool TFBaixarDAM::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::FocusIn && AObject != ed_data_pagamento)
        AtualizarValores();
    if (!DialogosDam::TeclaEnter(AEvent))
        return QDialog::eventFilter(AObject, AEvent);
    if (AObject == ed_data_pagamento) {
        AtualizarValores();
        if (ed_multa->isEnabled())
            ed_multa->setFocus();
        else if (ed_juros->isEnabled())
            ed_juros->setFocus();
        else
            ed_descontos->setFocus();
    } else if (AObject == ed_multa) {
        if (ed_juros->isEnabled())
            ed_juros->setFocus();
        else
            ed_descontos->setFocus();
    } else if (AObject == ed_juros) {
        ed_descontos->setFocus();
    } else {
        btDarBaixa->setFocus();
    }
    return true;
}
