#pragma once
// The print layout of boletos: the records that the titles prepare (one per boleto, the fields of
// the template's data set "frxDBDatasetBoletos"), the built-in template reports/frxReportBoleto.json
// with its three page models (normal boleto with delivery receipt, carnet leaves, service receipt),
// an external template that may replace it, and the neutral bank logos.
//
// One instance is shared by every title that prepares or prints; it lives from the first of them
// until the last is released. User-interface thread only.

#include "RLBoleto.h"

#include "Tarvik.Report.Engine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TLayoutBoleto {
public:
    // The template's name, and the extension of an external template.
    static const QString NomeRelatorio;
    static const QString ExtensaoModelo;
    static const QString DataSet;

    // The shared instance, made when no title holds one.
    static std::shared_ptr<TLayoutBoleto> Compartilhado();

    TLayoutBoleto();
    ~TLayoutBoleto();

    // The fields of a print record, in the data set's order.
    static const QStringList &Campos();
    // Appends a record (by field name; a missing field is empty).
    void Adicionar(const QVariantHash &registro);
    int QtdRegistros() const { return int(FRegistros.Rows.size()); }
    QVariant Valor(int registro, const QString &campo) const;
    void Limpar() { FRegistros.Rows.clear(); }

    // The built-in report, loaded on first use.
    Tarvik::TReport &Relatorio();

    // The file that replaces the built-in template for a bank: in the folder, "ImpBoleto" + the
    // bank code + ExtensaoModelo, else "ImpBoleto" + ExtensaoModelo; empty when neither exists or
    // no folder is given.
    static QString ModeloExterno(const QString &pasta, const QString &codigoBanco);

    // Lays out the records so far in the title's page model, from the external template when
    // there is one. The external template reads only the records: it gets no database connection.
    std::shared_ptr<const Tarvik::TPreparedReport> PrepararRelatorio(TRLBTitulo &titulo);

    // A neutral logo (PNG) with the bank's code and name, at the image list's 155:38 proportion.
    static QByteArray LogoBanco(const QString &codigoBanco, const QString &nomeBanco);

private:
    Tarvik::TReportRows FRegistros;
    std::unique_ptr<Tarvik::TReport> FRelatorio;
};
