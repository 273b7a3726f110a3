#pragma once
// "Opções de Impressão" of the IPTU DAMs of several batches: the batches that are not cancelled
// (all checked), the two DAM lines taken from them, the single-quota, model and page-break
// options. Printing writes the lines as typed into every checked batch in one transaction and
// then prints. The rules are in TOpcoesDAMsIPTU, tested without the dialog.

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QButtonGroup;

class TOpcoesDAMsIPTU {
public:
    struct TLote {
        int32_t IdLote = 0;
        QString Texto; // "LOTE: 12 | EXERCÍCIO: 01.01.2025"
    };
    struct TLinhas {
        QString Linha1, Linha2;
    };
    // The batches not cancelled, newest year, launch date and id first.
    static QList<TLote> Lotes();
    // Line 1 of the first batch that has one; line 2 of the first whose line differs from the
    // standard text, else the standard text.
    static TLinhas LinhasIniciais(const QList<TLote> &ALotes);
    // Refuses (warning) the model of two DAMs a page without "only the single quota", and no batch.
    static void VerificarOpcoes(const QList<int32_t> &ALotes, bool ASomenteCotaUnica, int AModelo);
    // VerificarOpcoes, then the lines into every batch (one transaction) and the print.
    static void Imprimir(const QList<int32_t> &ALotes, const QString &ALinha1, const QString &ALinha2,
                         bool ASomenteCotaUnica, int AModelo, bool AQuebrarPagina);
    static void GravarLinhas(const QList<int32_t> &ALotes, const QString &ALinha1, const QString &ALinha2);
};

class TFImprimirDAMsIPTU : public QDialog {
    Q_OBJECT
public:
    explicit TFImprimirDAMsIPTU(QWidget *AParent = nullptr);

    QListWidget *ed_lotes;
    QLineEdit *ed_dam_linha1, *ed_dam_linha2;
    QCheckBox *ck_somente_cota_unica, *ck_quebrar_pagina;
    QButtonGroup *rg_qtd_dam_folha;
    QPushButton *bt_imprimir, *bt_cancelar;

    QList<int32_t> LotesMarcados() const;
    void bt_imprimirClick();

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool FMostrado = false;
};
