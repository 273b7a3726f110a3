/*
 * Gathers the options for printing the IPTU DAMs of several batches, stores the two DAM lines and
 * starts the print. TOpcoesDAMsIPTU holds the queries and rules as static methods without widgets;
 * the dialog fills its controls from them on its first show and hands plain values back on the
 * print button. Batches travel as ids: a list item keeps its id in Qt::UserRole and LotesMarcados
 * reads the checked ones back. Lines are committed before the print starts, so a refused option
 * changes nothing, while a print that fails leaves the new lines stored.
 */
#include "UFImprimirDAMsIPTU.h"

#include "DataService.IptuLote.h"
#include "UFuncoes.h"
#include "UFuncoesImovel.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Tarvik;

// The order of the result matters beyond the display: LinhasIniciais walks this list and takes the
// first match, so the newest batches win.
QList<TOpcoesDAMsIPTU::TLote> TOpcoesDAMsIPTU::Lotes()
{
    const IQueryPtr q = TFireDacQuery::New(TFuncoes::Connection());
    // The coalesce keeps batches whose status is null; a bare comparison of null with 'C' is not
    // true in SQL and would drop them.
    q->SQL() << QStringLiteral("select id_lote, data_exercicio from tb_iptu_lotes where coalesce(status, '') <> 'C' "
                               "order by data_exercicio desc, data_lancamento desc, id_lote desc");
    q->Open();
    QList<TLote> lotes;
    for (auto &dados = q->getDataset(); !dados.Eof(); dados.Next()) {
        TLote l;
        // Fields are read by position: 0 is id_lote and 1 is data_exercicio, in the order of the
        // select list.
        l.IdLote = q->Fields()[0].Value().toInt();
        l.Texto = QStringLiteral("LOTE: ") + QString::number(l.IdLote) + QStringLiteral(" | EXERCÍCIO: ") +
                  q->Fields()[1].Value().toDate().toString(QStringLiteral("dd.MM.yyyy"));
        lotes << l;
    }
    q->Close();
    return lotes;
}

TOpcoesDAMsIPTU::TLinhas TOpcoesDAMsIPTU::LinhasIniciais(const QList<TLote> &ALotes)
{
    const auto servico = GlobalContainer().Resolve<IIptuLoteService>();
    TLinhas linhas;
    bool linha1 = false, linha2 = false;
    for (const TLote &l : ALotes) {
        if (!linha1) {
            const QString texto = servico->Linha1(l.IdLote);
            if (!texto.isEmpty()) {
                linhas.Linha1 = texto;
                linha1 = true;
            }
        }
        if (!linha2) {
            const QString texto = servico->Linha2(l.IdLote);
            if (texto != TIptuLoteService::Linha2Padrao) {
                linhas.Linha2 = texto;
                linha2 = true;
            }
        }
        if (linha1 && linha2)
            break;
    }
    if (!linha2)
        linhas.Linha2 = TIptuLoteService::Linha2Padrao;
    return linhas;
}

// Every listed batch gets the same two texts, replacing what it had. An exception is passed on
// after the rollback, so Imprimir does not reach the print.
void TOpcoesDAMsIPTU::GravarLinhas(const QList<int32_t> &ALotes, const QString &ALinha1, const QString &ALinha2)
{
    const IDBConnectionPtr conexao = TFuncoes::Connection();
    // Whatever is pending on this connection is committed here, before the updates get their own
    // transaction; the rollback below cannot undo it.
    if (conexao->InTransaction())
        conexao->Commit(); // the open read transaction
    conexao->StartTransaction();
    try {
        const IQueryPtr q = TFireDacQuery::New(conexao);
        q->SQL() << QStringLiteral("update tb_iptu_lotes set dam_linha1 = :l1, dam_linha2 = :l2 where id_lote = :id");
        for (int32_t id : ALotes) {
            q->setParamValue(QStringLiteral("l1"), ALinha1);
            q->setParamValue(QStringLiteral("l2"), ALinha2);
            q->setParamValue(QStringLiteral("id"), id);
            q->ExecSQL();
        }
        conexao->Commit();
    } catch (...) {
        conexao->Rollback();
        throw;
    }
}

// AModelo is the id of the radio button in rg_qtd_dam_folha, where 2 is the foldable model. The
// model is checked first, so its message wins when no batch is checked either.
void TOpcoesDAMsIPTU::VerificarOpcoes(const QList<int32_t> &ALotes, bool ASomenteCotaUnica, int AModelo)
{
    if (AModelo == 2 && !ASomenteCotaUnica)
        ERecusa::Aviso(QStringLiteral("Modelo de impressão habilitado somente para Cotas Únicas!"));
    if (ALotes.isEmpty())
        ERecusa::Aviso(QStringLiteral("Selecione pelo menos 1 lote para impressão dos DAMs de IPTU!"));
}

void TOpcoesDAMsIPTU::Imprimir(const QList<int32_t> &ALotes, const QString &ALinha1, const QString &ALinha2,
                               bool ASomenteCotaUnica, int AModelo, bool AQuebrarPagina)
{
    // Checked again although the dialog has done so, because this method can be called without the
    // dialog.
    VerificarOpcoes(ALotes, ASomenteCotaUnica, AModelo);
    GravarLinhas(ALotes, ALinha1, ALinha2);
    TFuncoesImovel::ImprimirDAMsIPTU(ALotes, ASomenteCotaUnica, AQuebrarPagina, AModelo);
}

TFImprimirDAMsIPTU::TFImprimirDAMsIPTU(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FImprimirDAMsIPTU"));
    setWindowTitle(QStringLiteral("Opções de Impressão"));
    setModal(true);
    resize(680, 520);

    ed_lotes = new QListWidget(this);
    ed_lotes->setObjectName(QStringLiteral("ed_lotes"));
    ed_lotes->installEventFilter(this);

    auto *gbLinhas = new QGroupBox(QStringLiteral("Cabeçalho e observação para exibição no DAM"), this);
    auto *linhas = new QVBoxLayout(gbLinhas);
    ed_dam_linha1 = new QLineEdit(gbLinhas);
    ed_dam_linha1->setObjectName(QStringLiteral("ed_dam_linha1"));
    // The limit also applies to setText, so a longer line taken from a batch is cut to 40
    // characters when it is loaded.
    ed_dam_linha1->setMaxLength(40);
    ed_dam_linha2 = new QLineEdit(gbLinhas);
    ed_dam_linha2->setObjectName(QStringLiteral("ed_dam_linha2"));
    ed_dam_linha2->setMaxLength(100);
    linhas->addWidget(ed_dam_linha1);
    linhas->addWidget(ed_dam_linha2);
    ed_dam_linha1->installEventFilter(this);
    ed_dam_linha2->installEventFilter(this);

    ck_somente_cota_unica = new QCheckBox(QStringLiteral("Imprimir Somente Cota Única"), this);
    ck_somente_cota_unica->setObjectName(QStringLiteral("ck_somente_cota_unica"));
    auto *gbModelos = new QGroupBox(QStringLiteral("Modelos de Impressão"), this);
    gbModelos->setObjectName(QStringLiteral("gbModelos"));
    auto *modelos = new QVBoxLayout(gbModelos);
    rg_qtd_dam_folha = new QButtonGroup(this);
    rg_qtd_dam_folha->setObjectName(QStringLiteral("rg_qtd_dam_folha"));
    const QStringList textos = {QStringLiteral("4 DAM's por página (Padrão)"), QStringLiteral("3 DAM's por página"),
                                QStringLiteral("Impressão Dobrável (Cota Única)")};
    // The index becomes the button id and reaches VerificarOpcoes and the print as the model, so
    // reordering these texts changes what is printed.
    for (int i = 0; i < textos.size(); ++i) {
        auto *opcao = new QRadioButton(textos[i], gbModelos);
        opcao->setObjectName(QStringLiteral("rg_qtd_dam_folha_%1").arg(i));
        rg_qtd_dam_folha->addButton(opcao, i);
        modelos->addWidget(opcao);
    }
    rg_qtd_dam_folha->button(0)->setChecked(true);
    ck_quebrar_pagina = new QCheckBox(QStringLiteral("Quebrar Página por Imóvel"), this);
    ck_quebrar_pagina->setObjectName(QStringLiteral("ck_quebrar_pagina"));
    ck_quebrar_pagina->setChecked(true);

    bt_imprimir = new QPushButton(QStringLiteral("Imprimir DAMs de IPTU"), this);
    bt_imprimir->setObjectName(QStringLiteral("bt_imprimir"));
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    // With auto-default on, Enter elsewhere in the dialog could press one of these buttons; here
    // Enter moves the focus, see eventFilter.
    bt_imprimir->setAutoDefault(false);
    bt_cancelar->setAutoDefault(false);
    connect(bt_imprimir, &QPushButton::clicked, this, [this] { RunGuarded([this] { bt_imprimirClick(); }); });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_imprimir);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selecione os lotes para impressão dos DAMs de IPTU:"), this));
    layout->addWidget(ed_lotes, 1);
    layout->addWidget(gbLinhas);
    layout->addWidget(ck_somente_cota_unica);
    layout->addWidget(gbModelos);
    layout->addWidget(ck_quebrar_pagina);
    layout->addLayout(botoes);
}

// Loads on the first show alone, so showing the dialog again keeps the checks and the typed lines.
// The flag is set before loading, so a failed load is not repeated either.
void TFImprimirDAMsIPTU::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    RunGuarded([this] {
        const auto lotes = TOpcoesDAMsIPTU::Lotes();
        for (const auto &l : lotes) {
            // Built with the list as parent, the item is added to it and owned by it.
            auto *item = new QListWidgetItem(l.Texto, ed_lotes);
            item->setData(Qt::UserRole, l.IdLote);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        const auto linhas = TOpcoesDAMsIPTU::LinhasIniciais(lotes);
        ed_dam_linha1->setText(linhas.Linha1);
        ed_dam_linha2->setText(linhas.Linha2);
        ed_dam_linha1->setCursorPosition(0);
        ed_dam_linha2->setCursorPosition(0);
    });
    ed_lotes->setFocus();
}

QList<int32_t> TFImprimirDAMsIPTU::LotesMarcados() const
{
    QList<int32_t> lotes;
    for (int i = 0; i < ed_lotes->count(); ++i)
        if (ed_lotes->item(i)->checkState() == Qt::Checked)
            lotes << ed_lotes->item(i)->data(Qt::UserRole).toInt();
    return lotes;
}

void TFImprimirDAMsIPTU::bt_imprimirClick()
{
    const QList<int32_t> lotes = LotesMarcados();
    const int modelo = rg_qtd_dam_folha->checkedId();
    // A refusal leaves the button as it was.
    TOpcoesDAMsIPTU::VerificarOpcoes(lotes, ck_somente_cota_unica->isChecked(), modelo);
    bt_imprimir->setEnabled(false);
    TOpcoesDAMsIPTU::Imprimir(lotes, ed_dam_linha1->text(), ed_dam_linha2->text(), ck_somente_cota_unica->isChecked(),
                              modelo, ck_quebrar_pagina->isChecked());
}

bool TFImprimirDAMsIPTU::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(AEvent);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            if (AWatched == ed_lotes)
                ed_dam_linha1->setFocus();
            else if (AWatched == ed_dam_linha1)
                ed_dam_linha2->setFocus();
            else if (AWatched == ed_dam_linha2)
                bt_imprimir->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}
