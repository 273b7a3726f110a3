#pragma once
// The modal dialog in which the ITBI form edits, in memory, its extra parties of one kind:
// further acquirers, further transmitters or the brokers of the sale. The rows and the rules are
// TContribuintesItbi; the caller fills Contribuintes() before showing the dialog and reads its
// rows afterwards, whatever button closed it.

#include "UItbiContribuintes.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class QLineEdit;
class TComboLetras;
namespace Tarvik {
class TMaskEdit;
class TCurrencyEdit;
}

class TFCadITBIContribuintes : public QDialog {
    Q_OBJECT
public:
    explicit TFCadITBIContribuintes(const QString &ATipo, QWidget *AParent = nullptr);

    TContribuintesItbi &Contribuintes() { return FContribuintes; }

    void FormShow();
    void btNovoClick();
    void btEditarClick();
    void btSalvarClick();
    void btCancelarClick();
    void btDeletarClick();
    void btSairClick();
    void ed_tipo_pessoaPropertiesChange();
    // The check digits of the document when it is left; false (after the error box) when they fail.
    bool ed_cpf_cnpjExit();

    QTableWidget *gridBusca = nullptr;
    TComboLetras *ed_tipo_pessoa = nullptr;
    QLabel *lb_cpf_cnpj = nullptr;
    Tarvik::TMaskEdit *ed_cpf_cnpj = nullptr;
    QLineEdit *ed_nome = nullptr;
    QLabel *lb_valor_corretagem = nullptr;
    Tarvik::TCurrencyEdit *ed_valor_corretagem = nullptr;
    QPushButton *btNovo = nullptr, *btEditar = nullptr, *btDeletar = nullptr, *btSalvar = nullptr,
                *btCancelar = nullptr, *btSair = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void reject() override;

private:
    TContribuintesItbi::TDados dados() const;
    void mostrarAtual();
    void mostrarGrid();
    void atualizarBotoes();
    void habilitarEditores(bool AHabilitar);
    void limparEditores();
    void focar(TContribuintesItbi::TCampo ACampo);

    TContribuintesItbi FContribuintes;
    QString FRotuloDocumento;
    bool FMostrando = false;
};
