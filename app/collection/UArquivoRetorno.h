#pragma once
// Readers of the bank return files that pay DAMs: a registry of layouts behind one interface and
// the FEBRABAN collection return of 150-character lines, "RCB001 (150)". A layout checks a file,
// reads its header and its payment lines, and takes the DAM's identity, due date and amount back
// out of the bar code this system printed. It does no database work and never raises for any
// content: a faulty line becomes the error text of its record.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

enum class TLayoutType { arRCB001 };

// Positions a to b (1-based, inclusive) of a line; shorter or empty past the line's end.
QString TrechoDaLinha(const QString &linha, int a, int b);

struct RInfoHeader {
    QString BancoCodigo;
    QString BancoNome;
    QString EmpresaNome;
    QString ConvenioNumero;
    int32_t QtdRegistros = 0; // lines between header and trailer
    QString ArquivoDataGeracao; // "dd.mm.yyyy"
    QString ArquivoNumeroSequencial; // with its leading zeros
    QString ArquivoVersaoLeiaute;
    QString ArquivoConteudo; // the whole file, lines joined by line breaks
};

struct RInfoRegistro {
    QString RegistroTipo;
    int32_t RegistroSequencial = 0; // NSR
    int32_t id_dam = 0; // 0: not a DAM of this system, or its identity did not read
    QDate data_vencimento; // null when it did not read
    QDate data_pagamento;
    double valor_dam = 0;
    double valor_recebido = 0;
    QString conteudo; // the whole line
    // Empty only when the line read whole: 150 characters, dates that exist (the payment within
    // the file's period), amounts of digits above zero. Only such a line may pay its DAM.
    QString erro;
    int Linha = 0; // line number in the file, from 1
};

class IArquivoRetornoLayout {
public:
    virtual ~IArquivoRetornoLayout() = default;
    // Loads a file (its bytes as Latin-1); raises when it cannot be read.
    virtual void setFile(const QString &FileName) = 0;
    // Loads a file's text kept elsewhere (the database).
    virtual void setConteudo(const QString &Conteudo) = 0;
    virtual QString getFileFilter() const = 0;
    virtual QString getName() const = 0;
    virtual bool IsValidLayout() = 0;
    virtual QString getError() const = 0;
    virtual RInfoHeader getInfoHeader() const = 0;
    virtual std::vector<RInfoRegistro> getRegistros() const = 0;
};

using IArquivoRetornoLayoutPtr = std::shared_ptr<IArquivoRetornoLayout>;

// Base of the layouts (the loaded lines and the last error) and the registry of layouts.
class TArquivoRetornoFactory : public IArquivoRetornoLayout {
public:
    void setFile(const QString &FileName) override;
    void setConteudo(const QString &Conteudo) override;
    // Loads a file's bytes, read as Latin-1 (one character per byte of the layout).
    void setBytes(const QByteArray &bytes);
    QString getError() const override { return FError; }
    const QString &FileName() const { return FFileName; }

    static std::vector<TLayoutType> getRegisteredLayouts();
    static IArquivoRetornoLayoutPtr getLayout(TLayoutType tipo);
    // The registered layout whose name is exactly LayoutName; nullptr when none.
    static IArquivoRetornoLayoutPtr getLayout(const QString &LayoutName);

    // A text split into lines at CR LF, LF or a lone CR; a final line break adds no line.
    static QStringList SplitLines(const QString &texto);

protected:
    QString FFileName;
    QStringList FConteudo;
    QString FError;
};

class TArquivoRetornoRCB001 : public TArquivoRetornoFactory {
public:
    QString getFileFilter() const override;
    QString getName() const override;
    bool IsValidLayout() override;
    RInfoHeader getInfoHeader() const override;
    std::vector<RInfoRegistro> getRegistros() const override;
};
