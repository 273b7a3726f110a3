/*
 * Reads activity codes from a workbook, shows those not yet stored for the chosen version and
 * saves them to the database on request. Choosing a file starts a worker thread that runs
 * TImportacaoCnae::Carregar on a TCarga shared with the dialog, while progress returns to the GUI
 * thread as queued calls. When the thread finishes, cargaTerminada moves the rows into the model,
 * from which btImportarClick later takes them for Importar. FThread is non-null exactly while a
 * loading is pending and guards against a second loading or an import in the meantime.
 */
#include "UFImportaCNAE.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.Interaction.h"
#include "UDialogUtils.h"
#include "UExcecoesManager.h"
#include "UFuncoes.h"
#include "UPlanilhaXlsx.h"
#include "uDMControles.h"
#include "uGlobalConfig.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <optional>

using namespace Tarvik;

namespace {

const QString textoCarregando = QStringLiteral("Aguarde! Carregando registros...");

// Turns an empty text into a missing value, so that a level the row does not have is stored as
// null instead of as an empty string.
std::optional<QString> nuloSeVazio(const QString &ATexto)
{
    return ATexto.isEmpty() ? std::nullopt : std::optional<QString>(ATexto);
}

} // namespace

void TImportacaoCnae::Carregar(const TPlanilhaXlsx &APlanilha, const QString &AVersao, std::vector<TLinhaCnae> &ALinhas,
                               const TProgresso &AProgresso, const std::atomic_bool *AParar)
{
    const int ultima = APlanilha.UltimaLinha();
    // Both ends count: a last row of 104 gives 104 - 5 + 1 = 100 rows. A sheet that ends within
    // the headers, say at row 3, would give -1 and is held at 0.
    const int total = std::max(0, ultima - PrimeiraLinha + 1);
    QElapsedTimer relogio;
    relogio.start();
    // Lives across the loop on purpose: it carries the codes of the levels above down to rows that
    // leave those cells empty.
    TLinhaCnae atual;
    for (int i = PrimeiraLinha; i <= ultima; ++i) {
        // Tested once per row. A stop leaves the rows found so far in ALinhas and skips the
        // closing progress call.
        if (AParar && *AParar)
            return;
        QString c[6];
        bool vazia = true;
        for (int j = 0; j < 6; ++j) {
            // Valor is asked for columns 1 to 6, while c and niveis count from 0.
            c[j] = APlanilha.Valor(i, j + 1);
            vazia = vazia && c[j].isEmpty();
        }
        // A blank line between the rows would otherwise repeat the row above it.
        if (vazia)
            continue;
        // The highest filled level resets itself and every level below it to this row's texts.
        QString *niveis[6] = {&atual.Sessao, &atual.Divisao, &atual.Grupo, &atual.Classe, &atual.Subclasse, &atual.Denominacao};
        // For example, a row with A in the first column sets Sessao to A and clears the codes
        // below it. A next row with only 01 in the second and a text in the last keeps Sessao A,
        // sets Divisao to 01 and takes the new Denominacao. A later 02 in the second column clears
        // the Grupo, Classe and Subclasse gathered under 01. A row with only the last column
        // filled changes nothing but Denominacao.
        for (int nivel = 0; nivel < 6; ++nivel)
            if (!c[nivel].isEmpty()) {
                for (int k = nivel; k < 6; ++k)
                    *niveis[k] = c[k];
                // The inner loop has already copied the lower cells, filled or empty, so looking
                // further down would add nothing.
                break;
            }
        if (!TFuncoesCnae::existeCnae(atual.Sessao, atual.Divisao, atual.Grupo, atual.Classe, atual.Subclasse,
                                      atual.Denominacao, AVersao))
            ALinhas.push_back(atual);
        // At most about ten reports a second, so a large sheet does not flood the GUI thread with
        // queued calls. The count includes skipped rows: at row 54 it is 50.
        if (AProgresso && relogio.elapsed() >= 100) {
            AProgresso(i - PrimeiraLinha + 1, total);
            relogio.restart();
        }
    }
    // The timed reports may stop short of the end; this one brings the count to the total, or to 0
    // of 0 for a sheet without data rows.
    if (AProgresso)
        AProgresso(total, total);
}

void TImportacaoCnae::Importar(const std::vector<TLinhaCnae> &ALinhas, const QString &AVersao, IDAO<TCnae> &ADAO)
{
    ADAO.StartTransaction();
    try {
        for (const TLinhaCnae &linha : ALinhas) {
            auto cnae = std::make_shared<TCnae>();
            cnae->Codigo = int32_t(TFuncoesCnae::pGenerator(QStringLiteral("TI_CNAE_PK"), QStringLiteral("ti_cnae"), 1));
            // Sessao and Denominacao are stored as they come, even when empty; only the four
            // levels between them can become null.
            cnae->Sessao = linha.Sessao;
            cnae->Divisao = nuloSeVazio(linha.Divisao);
            cnae->Grupo = nuloSeVazio(linha.Grupo);
            cnae->Classe = nuloSeVazio(linha.Classe);
            cnae->Subclasse = nuloSeVazio(linha.Subclasse);
            cnae->Denominacao = linha.Denominacao;
            cnae->Versao = AVersao;
            cnae->Ativo = QStringLiteral("S");
            ADAO.Save(cnae);
        }
        // Inside the try, so a commit that throws is rolled back like a failed Save.
        ADAO.Commit();
    } catch (...) {
        ADAO.Rollback();
        // Raises the same exception again, for the caller to report it and decide what happens to
        // its rows.
        throw;
    }
}

void TModeloCnaes::Definir(std::vector<TLinhaCnae> ALinhas)
{
    // The rows are swapped between the two reset calls, so an attached view drops its old indexes
    // and reads the new row count.
    beginResetModel();
    FLinhas = std::move(ALinhas);
    endResetModel();
}

// A valid parent means a cell, and cells of a flat table have no children, hence 0 here and in
// columnCount.
int TModeloCnaes::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : int(FLinhas.size()); }

int TModeloCnaes::columnCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : 6; }

QVariant TModeloCnaes::data(const QModelIndex &AIndex, int ARole) const
{
    if (ARole != Qt::DisplayRole || !AIndex.isValid() || AIndex.row() >= int(FLinhas.size()))
        return {};
    const TLinhaCnae &linha = FLinhas[size_t(AIndex.row())];
    // The column order must match the titles in headerData and the column widths set in the
    // dialog's constructor.
    switch (AIndex.column()) {
    case 0: return linha.Sessao;
    case 1: return linha.Divisao;
    case 2: return linha.Grupo;
    case 3: return linha.Classe;
    case 4: return linha.Subclasse;
    case 5: return linha.Denominacao;
    default: return {};
    }
}

QVariant TModeloCnaes::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    static const QString titulos[] = {QStringLiteral("SESSÃO"),   QStringLiteral("DIVISÃO"),   QStringLiteral("GRUPO"),
                                      QStringLiteral("CLASSE"),   QStringLiteral("SUBCLASSE"), QStringLiteral("DENOMINAÇÃO")};
    if (ARole == Qt::DisplayRole && AOrientation == Qt::Horizontal && ASection >= 0 && ASection < 6)
        return titulos[ASection];
    // Row headers, other roles and sections outside 0 to 5 get Qt's default.
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}

// One loading: filled on the worker thread, read on the GUI thread once the thread has ended.
struct TFImportaCNAE::TCarga {
    // Arquivo and Versao are copied from the GUI before the thread starts, so the worker never
    // reads a widget.
    QString Arquivo;
    QString Versao;
    std::vector<TLinhaCnae> Linhas;
    // Carries an exception from the worker to the GUI thread; null when the loading ended without
    // one.
    std::exception_ptr Erro;
    // The one member both threads may use at the same time: the destructor sets it while the
    // worker reads it, so it is atomic.
    std::atomic_bool Parar{false};
};

TFImportaCNAE::TFImportaCNAE(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FImportaCNAE"));
    setWindowTitle(QStringLiteral("Importar CNAE"));
    resize(765, 464);
    const QString estiloEdits = dmControles().estilo_edits().StyleSheet();

    auto *rotulo = new QLabel(QStringLiteral("Versão a ser importada:"), this);
    rotulo->setObjectName(QStringLiteral("Label1"));
    ed_versao = new QLineEdit(this);
    ed_versao->setObjectName(QStringLiteral("ed_versao"));
    // TI_CNAE.VERSAO holds four characters: a longer version could not be stored.
    ed_versao->setMaxLength(4);
    ed_versao->setFixedWidth(90);
    ed_versao->setStyleSheet(estiloEdits);
    // textEdited fires for the user's typing and not for setText, so the correction below does not
    // call this handler again.
    connect(ed_versao, &QLineEdit::textEdited, this, [this](const QString &ATexto) {
        const QString maiusculo = ATexto.toUpper();
        if (maiusculo != ATexto) {
            // setText sends the cursor to the end; it is put back so that typing in the middle of
            // the version goes on there.
            const int cursor = ed_versao->cursorPosition();
            ed_versao->setText(maiusculo);
            ed_versao->setCursorPosition(cursor);
        }
    });

    eArquivo = new QLineEdit(this);
    eArquivo->setObjectName(QStringLiteral("eArquivo"));
    eArquivo->setReadOnly(true);
    eArquivo->setStyleSheet(estiloEdits);
    btnArquivo = new QPushButton(QStringLiteral("Selecionar arquivo..."), this);
    btnArquivo->setObjectName(QStringLiteral("btnArquivo"));
    connect(btnArquivo, &QPushButton::clicked, this, &TFImportaCNAE::btnArquivoClick);

    FModelo = new TModeloCnaes(this);
    grid_cnaes = new QTableView(this);
    grid_cnaes->setObjectName(QStringLiteral("grid_cnaes"));
    grid_cnaes->setModel(FModelo);
    grid_cnaes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_cnaes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_cnaes->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_cnaes->setAlternatingRowColors(true);
    grid_cnaes->verticalHeader()->setDefaultSectionSize(20);
    grid_cnaes->verticalHeader()->hide();
    // Widths for the five code columns; the sixth, the description, stretches over what is left.
    const int larguras[] = {60, 65, 65, 75, 85};
    for (int i = 0; i < 5; ++i)
        grid_cnaes->setColumnWidth(i, larguras[i]);
    grid_cnaes->horizontalHeader()->setStretchLastSection(true);

    lb_status = new QLabel(this);
    lb_status->setObjectName(QStringLiteral("lb_status"));
    QFont negrito = lb_status->font();
    negrito.setBold(true);
    lb_status->setFont(negrito);
    QPalette vermelho = lb_status->palette();
    vermelho.setColor(QPalette::WindowText, Qt::red);
    lb_status->setPalette(vermelho);
    btImportar = new QPushButton(QStringLiteral("Importar"), this);
    btImportar->setObjectName(QStringLiteral("btImportar"));
    // Without this, Enter in the version edit would press one of the dialog's buttons.
    btImportar->setAutoDefault(false);
    btnArquivo->setAutoDefault(false);
    connect(btImportar, &QPushButton::clicked, this, &TFImportaCNAE::btImportarClick);

    auto *linhaVersao = new QHBoxLayout;
    linhaVersao->addWidget(rotulo);
    linhaVersao->addWidget(ed_versao);
    linhaVersao->addStretch();
    auto *linhaArquivo = new QHBoxLayout;
    linhaArquivo->addWidget(eArquivo, 1);
    linhaArquivo->addWidget(btnArquivo);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(lb_status, 1);
    rodape->addWidget(btImportar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(linhaVersao);
    layout->addLayout(linhaArquivo);
    layout->addWidget(grid_cnaes, 1);
    layout->addLayout(rodape);
}

TFImportaCNAE::~TFImportaCNAE()
{
    if (FThread) {
        // The worker's progress callback captures this, so the thread must have ended before the
        // dialog goes. The flag is looked at between rows, so the wait also lasts through a
        // workbook still being read.
        FCarga->Parar = true;
        FThread->wait();
        delete FThread;
    }
}

void TFImportaCNAE::btnArquivoClick()
{
    // The version comes first because the loading compares every non-blank row with what is stored
    // for it.
    if (ed_versao->text().trimmed().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(
            mtInformation, QStringLiteral("digite a versão de CNAEs a ser importada!"));
        ed_versao->setFocus();
        return;
    }
    TFileDialogRequest pedido;
    pedido.Caption = QStringLiteral("Abrir Arquivos do excel");
    pedido.Filter = QStringLiteral("Excel (*.xlsx);;Excel (*.xls)");
    pedido.ConfirmOverwrite = false;
    const QString arquivo = UserInteraction().OpenFileName(pedido);
    if (arquivo.isEmpty())
        return;
    eArquivo->setText(arquivo);
    // The question appears only when the version already has rows, with No as the default. Going
    // on adds to that version, since Carregar leaves out rows it finds stored.
    if (TFuncoesCnae::existeCnaesVersao(ed_versao->text()) &&
        !Tarvik::UserInteraction().Question(QStringLiteral("Atenção"),
                                            QStringLiteral("Já Existem CNAEs desta versão!") + QLatin1Char('\r') +
                                                QStringLiteral("Deseja continuar?"),
                                            Tarvik::bNo))
        return;
    CarregarPlanilha(arquivo);
}

void TFImportaCNAE::CarregarPlanilha(const QString &AArquivo)
{
    // One loading at a time: a second would overwrite FThread and FCarga while the first still
    // runs.
    if (FThread)
        return;
    lb_status->setText(textoCarregando);
    // Rows of an earlier workbook go at once, so they cannot be taken for the result of this one.
    FModelo->Definir({});
    habilitar(false);
    // Shared by the dialog, the worker and the finished handler, so it outlives the reset of
    // FCarga in cargaTerminada.
    auto carga = std::make_shared<TCarga>();
    carga->Arquivo = AArquivo;
    carga->Versao = ed_versao->text();
    FCarga = carga;
    FThread = QThread::create([this, carga] {
        try {
            const TPlanilhaXlsx planilha = TPlanilhaXlsx::Ler(carga->Arquivo);
            TImportacaoCnae::Carregar(
                planilha, carga->Versao, carga->Linhas,
                [this](int ALidas, int ATotal) {
                    // This runs on the worker, where widgets must not be touched; the queued call
                    // moves the label update to the GUI thread.
                    QMetaObject::invokeMethod(this, [this, ALidas, ATotal] { progresso(ALidas, ATotal); }, Qt::QueuedConnection);
                },
                &carga->Parar);
        } catch (...) {
            // An exception leaving the thread function would end the program, so it is kept for
            // cargaTerminada to report.
            carga->Erro = std::current_exception();
        }
    });
    FThread->setObjectName(QStringLiteral("CarregarPlanilha"));
    // Connected before start so that a very short loading cannot finish unnoticed. With this as
    // context, the handler runs on the dialog's thread.
    connect(FThread, &QThread::finished, this, [this, carga] { cargaTerminada(carga); });
    FThread->start();
}

void TFImportaCNAE::progresso(int ALidas, int ATotal)
{
    // A report arriving once the loading is over must not overwrite the final status text.
    if (FThread)
        lb_status->setText(textoCarregando + QStringLiteral(" %1 de %2").arg(QLocale().toString(ALidas), QLocale().toString(ATotal)));
}

void TFImportaCNAE::cargaTerminada(const std::shared_ptr<TCarga> &ACarga)
{
    // Deleted from the event loop rather than here, while its finished signal is being handled.
    // Clearing FThread then marks the dialog as free for another loading or an import.
    FThread->deleteLater();
    FThread = nullptr;
    FCarga.reset();
    // Taken before the move below empties the vector.
    const bool carregou = !ACarga->Linhas.empty();
    FModelo->Definir(std::move(ACarga->Linhas));
    habilitar(true);
    // The rows read before the error are already in the model and the controls enabled again by
    // the time it is reported.
    if (ACarga->Erro) {
        lb_status->clear();
        TTratamentoExcecoes::OnMadExcept(ACarga->Erro);
        return;
    }
    lb_status->setText(carregou ? QStringLiteral("Registros carregados!")
                                : QStringLiteral("Nenhum registro carregado ou registros já existem na base de dados!"));
}

void TFImportaCNAE::habilitar(bool AHabilitado)
{
    btnArquivo->setEnabled(AHabilitado);
    btImportar->setEnabled(AHabilitado);
    ed_versao->setEnabled(AHabilitado);
}

void TFImportaCNAE::btImportarClick()
{
    // While a loading is pending its rows are still with the worker and the model is empty.
    if (FThread)
        return;
    if (FModelo->rowCount() == 0) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Nenhum registro a importar!"));
        close();
        return;
    }
    lb_status->setText(QStringLiteral("Aguarde! importando registros..."));
    // The import blocks the GUI thread, so the label is painted now; otherwise the new text would
    // wait until the import was over.
    lb_status->repaint();
    try {
        TImportacaoCnae::Importar(FModelo->Linhas(), ed_versao->text(), *GlobalConfig().GenericDAO<TCnae>());
    } catch (...) {
        // Nothing was stored: the rows stay loaded for another try.
        lb_status->clear();
        TTratamentoExcecoes::OnMadExcept();
        return;
    }
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("CNAEs importados com sucesso!"));
    close();
}
