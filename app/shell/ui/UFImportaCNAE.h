#pragma once
// The CNAE import: a new version of the economic-activity classification read from a workbook
// (.xlsx) and added to TI_CNAE. TImportacaoCnae holds the loading and the import without widgets;
// TFImportaCNAE binds them to the dialog, loading on a worker thread of its own.

#include "Tarvik.Persistence.Interfaces.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QThread;
class TPlanilhaXlsx;
struct TCnae;

// One row of the workbook with the codes of its hierarchy.
struct TLinhaCnae {
    QString Sessao;
    QString Divisao;
    QString Grupo;
    QString Classe;
    QString Subclasse;
    QString Denominacao;

    bool operator==(const TLinhaCnae &) const = default;
};

class TImportacaoCnae {
public:
    // Rows 1 to 4 of the worksheet are headers.
    static constexpr int PrimeiraLinha = 5;

    // Called every so often with the rows looked at and the rows to look at.
    using TProgresso = std::function<void(int ALidas, int ATotal)>;

    // The rows from PrimeiraLinha to the last, columns A to F, each filled column resetting every
    // lower level to that row's texts; a row wholly empty is skipped. A row already in TI_CNAE for
    // AVersao (TFuncoesCnae::existeCnae, on the calling thread's connection) is left out. Rows go
    // into ALinhas as they are found, so what came before an error stays there. Stops early when
    // AParar turns true.
    static void Carregar(const TPlanilhaXlsx &APlanilha, const QString &AVersao, std::vector<TLinhaCnae> &ALinhas,
                         const TProgresso &AProgresso = {}, const std::atomic_bool *AParar = nullptr);

    // Saves the rows, in their order, in one transaction of ADAO: each a TCnae with the next code
    // of the generator TI_CNAE_PK, empty codes as nulls, AVersao, active "S". All or nothing: on
    // an error the transaction is rolled back and the error raised again.
    static void Importar(const std::vector<TLinhaCnae> &ALinhas, const QString &AVersao, Tarvik::IDAO<TCnae> &ADAO);
};

// The rows loaded, read-only.
class TModeloCnaes : public QAbstractTableModel {
public:
    explicit TModeloCnaes(QObject *AParent = nullptr) : QAbstractTableModel(AParent) {}

    void Definir(std::vector<TLinhaCnae> ALinhas);
    const std::vector<TLinhaCnae> &Linhas() const { return FLinhas; }

    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

private:
    std::vector<TLinhaCnae> FLinhas;
};

class TFImportaCNAE : public QDialog {
    Q_OBJECT
public:
    explicit TFImportaCNAE(QWidget *AParent = nullptr);
    // Stops a loading still running and waits for its thread.
    ~TFImportaCNAE() override;

    void btnArquivoClick();
    void btImportarClick();
    // Loads the workbook on a worker thread: the buttons stay disabled and lb_status counts the
    // rows until it ends; an error then goes to the exception handler, keeping the rows before it.
    void CarregarPlanilha(const QString &AArquivo);
    bool Carregando() const { return FThread != nullptr; }

    const TModeloCnaes &Cnaes() const { return *FModelo; }

private:
    struct TCarga;
    void progresso(int ALidas, int ATotal);
    void cargaTerminada(const std::shared_ptr<TCarga> &ACarga);
    void habilitar(bool AHabilitado);

    QLineEdit *ed_versao;
    QLineEdit *eArquivo;
    QPushButton *btnArquivo;
    QTableView *grid_cnaes;
    QLabel *lb_status;
    QPushButton *btImportar;
    TModeloCnaes *FModelo;
    QThread *FThread = nullptr;
    std::shared_ptr<TCarga> FCarga;
};
