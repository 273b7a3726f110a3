#pragma once
// The work behind the list of imported bank return files: its query, the header shown when a
// stored file is reopened, and the deletion of a file that has paid off no DAM.

#include "UArquivoRetorno.h"

#include "Tarvik.Persistence.Connection.h"

#include <QDateTime>

// The columns of a list row that reopening a file uses.
struct TLinhaRetornoBancario {
    int32_t Id = 0;
    QString Banco;
    QString NumeroConvenio;
    QString SequencialArquivo;
    int32_t QtdRegistros = 0;
    QDateTime DataHora;
    QString LeiauteArquivo;
    QString Conteudo;
};

class TRetornosBancarioLista {
public:
    // Every file, newest first, with STATUS_DESCRICAO and QTD_BAIXADOS (its lines in state "B").
    static QString SQLBase();

    // The header the return form shows for a stored file: the list's columns, the import date as
    // "yyyymmdd", and bank name, company and layout version read again from the stored text by
    // the layout of that name (empty when no layout has it any more).
    static RInfoHeader CabecalhoReaberto(const TLinhaRetornoBancario &linha);

    // Deletes a file and its lines in one transaction; refused (Tarvik::EBusinessException) once
    // any of its lines paid a DAM off.
    static void Excluir(Tarvik::TSqlConnection &conexao, int32_t idRetorno);
};

// ------------------------------------------------------------------------------------------------
// "Retornos Bancários - Baixa Automática de DAMs": the imported files, newest first, from which a
// new file is imported, a stored one reopened in the return form, and a file that paid no DAM
// deleted.

#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QDialog>

#include <functional>

class QPushButton;
class TFArquivoRetorno;
namespace Tarvik {
class TGridView;
}

class TFRetornosBancario : public QDialog {
    Q_OBJECT
public:
    explicit TFRetornosBancario(QWidget *AParent = nullptr);
    ~TFRetornosBancario() override;

    void Carregar();
    void AtualizarBotoes();
    void bt_importarClick();
    void bt_editarClick();
    void bt_excluirClick();
    void FiltrarRetorno();
    void LocalizarRetorno();
    // The current row as the return form reopens it.
    TLinhaRetornoBancario LinhaAtual() const;
    // Called with each return form before it shows modally (tests drive it there).
    std::function<void(TFArquivoRetorno &)> AoAbrirRetorno;

    Tarvik::TGridView *grid;
    QPushButton *bt_importar, *bt_editar, *bt_excluir, *bt_filtrar;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    void abrirRetorno(TFArquivoRetorno &AForm);
    int coluna(const QString &ACampo) const;
    Tarvik::IQueryPtr FQuery;
};
