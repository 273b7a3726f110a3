/*
 * Builds a new IPTU batch from a description, a fiscal year and a range of locations, and holds
 * the dialog that collects them. On its first show the dialog fills the open years and the
 * registry's lowest and highest location, then loads the year's parameters and counts the range.
 * Each later change of year reloads FParametro, and each change of a location edit refreshes
 * lb_qtd_imoveis. That label is more than display: its text goes to TNovoLoteIPTU::Criar, which
 * refuses an empty or zero count. Closing without a created batch passes through ConfirmarSaida,
 * whichever way the user leaves.
 */
#include "UFIPTUNovoLote.h"

#include "DataService.Interfaces.Imovel.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UDialogUtils.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.Interaction.h"
#include "Tarvik.Utils.Format.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Tarvik;

// ---- Rules ----

QList<QDate> TNovoLoteIPTU::ExerciciosAbertos()
{
    const IQueryPtr q = TFireDacQuery::New(TFuncoes::Connection());
    q->SQL() << QStringLiteral("select data_exercicio from tb_parametros_imovel_iptu where exercicio_encerrado = 'N' "
                               "order by data_exercicio desc");
    q->Open();
    QList<QDate> anos;
    for (auto &dados = q->getDataset(); !dados.Eof(); dados.Next())
        anos << q->Fields()[0].Value().toDate();
    q->Close();
    return anos;
}

// The result has exactly five entries, so callers may index 0 to 4 unchecked. "01.002" gives "1",
// "2", "", "", ""; a part that is not a number becomes an empty string, and parts after the fifth
// are dropped. Empty text gives five empty strings.
QStringList TNovoLoteIPTU::PartesLocalizacao(const QString &ALocalizacao)
{
    QStringList partes;
    for (const QString &parte : ALocalizacao.split(QLatin1Char('.'))) {
        bool ok = false;
        const int valor = parte.trimmed().toInt(&ok);
        partes << (ok ? QString::number(valor) : QString());
    }
    while (partes.size() < 5)
        partes << QString();
    return partes.mid(0, 5);
}

// The array is spread in its own order: f[0] to f[4] are the first location, f[5] to f[9] the
// last. The "#,0" format writes a zero count as "0", the very text Criar compares with.
QString TNovoLoteIPTU::ContagemFaixa(const TFaixa &f)
{
    const int32_t n = GlobalContainer().Resolve<IImovelService>()->qtdImoveisNaFaixa(f[0], f[1], f[2], f[3], f[4], f[5],
                                                                                       f[6], f[7], f[8], f[9]);
    return FormatFloat(QStringLiteral("#,0"), n);
}

// The tests run in this order and each throws, so nothing is included unless all three pass. The
// description comes first: with a blank description and an empty range, the user hears about the
// description alone.
int32_t TNovoLoteIPTU::Criar(const QString &ADescricao, const QDate &AExercicio, const TParametroIptu *AParametro,
                             const TFaixa &f, const QString &AContagem)
{
    using TCampo = ERecusaNovoLote::TCampo;
    if (ADescricao.trimmed().isEmpty())
        throw ERecusaNovoLote(TCampo::Descricao, QStringLiteral("Informe uma descrição para o lote!"));
    // The count is taken from the caller's text and not queried again, so the label must belong to
    // the same range as f.
    if (AContagem.isEmpty() || AContagem == QLatin1String("0"))
        throw ERecusaNovoLote(TCampo::Faixa, QStringLiteral("Não existem nenhum imóvel cadastrado no intervalo informado!"));
    if (TFuncoesCalculoIPTU::ExisteConflitoLote(AExercicio, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]))
        throw ERecusaNovoLote(TCampo::Faixa, QStringLiteral("A faixa informada possui imóvel(is) que já estão incluídos em "
                                                            "outro lote desse mesmo exercício!"));
    // Without a parameter record all four due dates stay empty. The single-payment date is copied
    // only when valid, so an unset one reaches the batch as no date and not as an invalid QDate.
    std::optional<QDate> cota, p1, p2, p3;
    if (AParametro) {
        if (AParametro->DataVencimentoCotaUnica.isValid())
            cota = AParametro->DataVencimentoCotaUnica;
        p1 = AParametro->DataVencimento1aParcela;
        p2 = AParametro->DataVencimento2aParcela;
        p3 = AParametro->DataVencimento3aParcela;
    }
    return TFuncoesCalculoIPTU::IncluirNovoLote(ADescricao.trimmed(), AExercicio, cota, p1, p2, p3, f[0], f[1], f[2],
                                                f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
}

// ---- Dialog ----

TFIPTUNovoLote::TFIPTUNovoLote(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FIPTUNovoLote"));
    setWindowTitle(QStringLiteral("IPTU - Novo Lote"));
    setModal(true);

    cb_data_exercicio = new QComboBox(this);
    cb_data_exercicio->setObjectName(QStringLiteral("cb_data_exercicio"));
    cb_data_exercicio->setEditable(false);
    ed_descricao = new QLineEdit(this);
    ed_descricao->setObjectName(QStringLiteral("ed_descricao"));
    ed_descricao->setMaxLength(100);

    // Shared setup of the ten location edits. The validator admits nothing but digits, at most
    // four, so the text is either empty or a number from 0 to 9999 and toInt() needs no error
    // check later.
    const auto edit = [this](const QString &ANome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(ANome);
        e->setMaxLength(4);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), e));
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
        e->setAlignment(Qt::AlignRight);
        // textChanged also fires on setText(), not just on typing; code that fills several edits
        // has to block signals or it runs a count for each one.
        connect(e, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { AtualizarContagem(); }); });
        return e;
    };
    ed_distrito1 = edit(QStringLiteral("ed_distrito1"));
    ed_setor1 = edit(QStringLiteral("ed_setor1"));
    ed_quadra1 = edit(QStringLiteral("ed_quadra1"));
    ed_lote1 = edit(QStringLiteral("ed_lote1"));
    ed_unidade1 = edit(QStringLiteral("ed_unidade1"));
    ed_distrito2 = edit(QStringLiteral("ed_distrito2"));
    ed_setor2 = edit(QStringLiteral("ed_setor2"));
    ed_quadra2 = edit(QStringLiteral("ed_quadra2"));
    ed_lote2 = edit(QStringLiteral("ed_lote2"));
    ed_unidade2 = edit(QStringLiteral("ed_unidade2"));
    lb_qtd_imoveis = new QLabel(this);
    lb_qtd_imoveis->setObjectName(QStringLiteral("lb_qtd_imoveis"));
    QFont negrito = lb_qtd_imoveis->font();
    negrito.setBold(true);
    lb_qtd_imoveis->setFont(negrito);

    auto *grade = new QGridLayout;
    grade->addWidget(new QLabel(QStringLiteral("Exercício:"), this), 0, 0);
    grade->addWidget(cb_data_exercicio, 0, 1, 1, 5, Qt::AlignLeft);
    grade->addWidget(new QLabel(QStringLiteral("Descrição:"), this), 1, 0);
    grade->addWidget(ed_descricao, 1, 1, 1, 5);
    const QStringList partes = {QStringLiteral("Distrito"), QStringLiteral("Setor"), QStringLiteral("Quadra"),
                                QStringLiteral("Lote"), QStringLiteral("Unidade")};
    for (int i = 0; i < 5; ++i)
        grade->addWidget(new QLabel(partes[i], this), 2, i + 1);
    grade->addWidget(new QLabel(QStringLiteral("Localização Cartográfica Inicial:"), this), 3, 0);
    grade->addWidget(new QLabel(QStringLiteral("Localização Cartográfica Final:"), this), 4, 0);
    // The ten edits must exist before this call, since edits() copies the pointers as they are
    // now.
    const auto e = edits();
    for (int i = 0; i < 5; ++i) {
        grade->addWidget(e[size_t(i)], 3, i + 1);
        grade->addWidget(e[size_t(i + 5)], 4, i + 1);
    }
    grade->addWidget(new QLabel(QStringLiteral("Total de Imóveis:"), this), 5, 0);
    grade->addWidget(lb_qtd_imoveis, 5, 1, 1, 5);

    bt_criar = new QPushButton(QStringLiteral("Criar Lote [ENTER]"), this);
    bt_criar->setObjectName(QStringLiteral("bt_criar"));
    // Enter is handled in keyPressEvent, so neither button may become the dialog's automatic
    // default.
    bt_criar->setAutoDefault(false);
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar [ESC]"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    bt_cancelar->setAutoDefault(false);
    connect(bt_criar, &QPushButton::clicked, this, [this] { RunGuarded([this] { bt_criarClick(); }); });
    connect(bt_cancelar, &QPushButton::clicked, this, [this] { reject(); });
    connect(cb_data_exercicio, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { CarregarParametro(); }); });

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_criar);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addStretch();
    layout->addLayout(botoes);
}

TFIPTUNovoLote::~TFIPTUNovoLote() = default;

// The order is that of TFaixa: index i is a part of the first location and i + 5 the same part of
// the last, so index 2 and index 7 are the two blocks. The grid, the count and the creation all
// rely on it.
std::array<QLineEdit *, 10> TFIPTUNovoLote::edits() const
{
    return {ed_distrito1, ed_setor1, ed_quadra1, ed_lote1, ed_unidade1,
            ed_distrito2, ed_setor2, ed_quadra2, ed_lote2, ed_unidade2};
}

void TFIPTUNovoLote::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // A show event can come again for the same dialog, for example when it is hidden and shown;
    // filling it twice would overwrite what the user typed.
    if (FMostrado)
        return;
    FMostrado = true;
    FCriouLote = false;
    lb_qtd_imoveis->clear();
    RunGuarded([this] {
        {
            // Adding the first item to an empty combo box makes it current, which would load the
            // parameters in the middle of the filling.
            const QSignalBlocker bloqueio(cb_data_exercicio);
            cb_data_exercicio->clear();
            for (const QDate &ano : TNovoLoteIPTU::ExerciciosAbertos())
                cb_data_exercicio->addItem(ano.toString(QStringLiteral("dd.MM.yyyy")), ano);
        }
        const auto imoveis = GlobalContainer().Resolve<IImovelService>();
        const QStringList menor = TNovoLoteIPTU::PartesLocalizacao(imoveis->getMenorLocalizacaoCartografica());
        const QStringList maior = TNovoLoteIPTU::PartesLocalizacao(imoveis->getMaiorLocalizacaoCartografica());
        const auto e = edits();
        for (int i = 0; i < 5; ++i) {
            // Both edits are silent while they are set, so the range is counted once, at the end,
            // and not up to ten times on half-filled values.
            const QSignalBlocker b1(e[size_t(i)]), b2(e[size_t(i + 5)]);
            e[size_t(i)]->setText(menor[i]);
            e[size_t(i + 5)]->setText(maior[i]);
        }
        cb_data_exercicio->setCurrentIndex(cb_data_exercicio->count() > 0 ? 0 : -1);
        // Called directly because the index is normally 0 already after the silent filling, and
        // setCurrentIndex(0) then emits no signal.
        CarregarParametro();
        AtualizarContagem();
    });
    cb_data_exercicio->setFocus();
}

// The old parameters are dropped first, so a failed search or an empty year list cannot leave
// another year's due dates behind for Criar.
void TFIPTUNovoLote::CarregarParametro()
{
    FParametro.reset();
    const QDate ano = cb_data_exercicio->currentData().toDate();
    if (ano.isValid())
        FParametro = GlobalContainer().Resolve<IParametroIptuService>()->Find(QVariant(ano));
}

// One empty edit is enough to clear the label and skip the query. The cleared label then makes
// Criar refuse the range, so an incomplete location never becomes a batch.
void TFIPTUNovoLote::AtualizarContagem()
{
    TNovoLoteIPTU::TFaixa faixa{};
    const auto e = edits();
    for (size_t i = 0; i < e.size(); ++i) {
        if (e[i]->text().isEmpty()) {
            lb_qtd_imoveis->clear();
            return;
        }
        faixa[i] = e[i]->text().toInt();
    }
    lb_qtd_imoveis->setText(TNovoLoteIPTU::ContagemFaixa(faixa));
}

void TFIPTUNovoLote::bt_criarClick()
{
    TNovoLoteIPTU::TFaixa faixa{};
    const auto e = edits();
    // An empty edit reads as 0 here, but the count label is empty in that case and Criar refuses
    // before it uses the range.
    for (size_t i = 0; i < e.size(); ++i)
        faixa[i] = e[i]->text().toInt();
    try {
        FIdLote = TNovoLoteIPTU::Criar(ed_descricao->text(), cb_data_exercicio->currentData().toDate(), FParametro.get(),
                                       faixa, lb_qtd_imoveis->text());
    } catch (const ERecusaNovoLote &e) {
        // The editor the refusal is about keeps the focus once its box is closed.
        (e.Campo() == ERecusaNovoLote::TCampo::Descricao ? ed_descricao : ed_distrito1)->setFocus();
        // Rethrown so that the guarded click handler still receives the refusal; the lines below
        // are skipped and the dialog stays open with FCriouLote false.
        throw;
    }
    // Set before the dialog closes, so ConfirmarSaida has nothing left to ask.
    FCriouLote = true;
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Lote criado com sucesso!"));
    accept();
}

// A "yes" is remembered because one close can ask twice: closeEvent asks, then QDialog::closeEvent
// calls the virtual reject(), which asks again. A "no" is not kept, so the next attempt brings the
// question back.
bool TFIPTUNovoLote::ConfirmarSaida()
{
    if (FCriouLote || FSaidaConfirmada)
        return true;
    FSaidaConfirmada = UserInteraction().Question(
        QStringLiteral("Confirmação"), QStringLiteral("Deseja realmente cancelar a inclusão desse novo lote de IPTU?"), bNo);
    return FSaidaConfirmada;
}

// Esc arrives here through QDialog::keyPressEvent, and the cancel button calls it directly.
void TFIPTUNovoLote::reject()
{
    if (ConfirmarSaida())
        QDialog::reject();
}

void TFIPTUNovoLote::closeEvent(QCloseEvent *AEvent)
{
    if (!ConfirmarSaida()) {
        AEvent->ignore();
        return;
    }
    QDialog::closeEvent(AEvent);
}

// Enter moves the focus to the next control and presses a button only when that button has the
// focus. The early return keeps the key from QDialog, which would look for a default button.
void TFIPTUNovoLote::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        if (focusWidget() == bt_criar)
            bt_criar->click();
        else if (focusWidget() == bt_cancelar)
            bt_cancelar->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}
