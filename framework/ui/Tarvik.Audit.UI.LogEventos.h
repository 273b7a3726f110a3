#pragma once
// The audit viewer "Auditoria de Dados": the changes of log_tabelas for one table and one record
// key (both optional), newest first; a double click on a row shows its recorded data.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QDialog>

class QLabel;

namespace Tarvik {

class TGridView;
class TListingView;

class TFTarvikAuditUILogEventos : public QDialog {
    Q_OBJECT
public:
    // The query runs on connection (the main thread's connection from the container when none).
    explicit TFTarvikAuditUILogEventos(QWidget *parent = nullptr, IDBConnectionPtr connection = nullptr);
    ~TFTarvikAuditUILogEventos() override;

    // Set by the opener before showing.
    QString nome_tabela;
    QString chave;
    int _id_retorno = 0; // kept for the opener; never read

    TGridView *gridTabela() const { return FGrid; }
    TListingView *viewTabela() const;
    // The text of the base query.
    static QString BaseSQL();

    // What showing does: registers the view, filters by the trimmed table and key, loads.
    void FormShow();
    // The double click: "DADOS:" and the row's data in a message box (nothing on no row).
    void viewTabelaDblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void carregarDados();

    IQueryPtr qTabelas;
    TGridView *FGrid;
    QLabel *FHint;
};

} // namespace Tarvik
