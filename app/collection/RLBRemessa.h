#pragma once
// Remittance and return files of the boleto engine: the component that holds a list of titles,
// writes them as a bank's remittance file, reads a bank's return file into titles, and renders
// the titles as a text report or as rows of a caller's model. The layouts themselves belong to
// the bank rules classes (TRLBanco001, TRLBanco237), reached by the bank code as for bar codes.

#include "RLBoleto.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

enum class TLayoutArquivo { laCNAB150, laCNAB240, laCNAB250, laCNAB400, laOutro };
enum class TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

// "laCNAB240" and so on: the name the banks' text tables are keyed by.
QString NomeLayoutArquivo(TLayoutArquivo layout);

class TRLBRemessa;

// The file side of a bank rules class. A bank class that writes or reads files derives from this
// too; an operation that answers std::nullopt is one the bank does not provide.
class TRLArquivosBanco {
public:
    virtual ~TRLArquivosBanco() = default;
    // Fills linhas with the remittance of the component's titles; true when the lines are built.
    virtual std::optional<bool> GerarRemessa(TRLBRemessa &remessa, QStringList &linhas) const
    {
        return std::nullopt;
    }
    // Reads the return file's lines into the component's titles and file fields.
    virtual std::optional<bool> LerRetorno(TRLBRemessa &remessa, const QStringList &linhas) const
    {
        return std::nullopt;
    }
};

class TRLBRemessa {
public:
    QString NomeArquivo;
    int32_t NumeroArquivo = 0;
    QDateTime DataArquivo; // date and, in CNAB240 remittances, time of day
    TLayoutArquivo LayoutArquivo = TLayoutArquivo::laCNAB400;
    TTipoMovimento TipoMovimento = TTipoMovimento::tmRemessa;
    TRLTituloList Titulos;

    // The caller's model that CarregaDataset fills: one column per field, the field's name as
    // the column's horizontal header. Not owned; forgotten when the model is destroyed.
    QAbstractItemModel *Dataset() const { return FDataset; }
    void SetDataset(QAbstractItemModel *dataset) { FDataset = dataset; }

    // Writes the remittance file of the titles (Latin-1, lines ended by CR LF) through the bank
    // of the first title; the bank's answer. Nothing is written when the bank fails.
    bool GerarRemessa();
    // Reads NomeArquivo into the titles; false for a file of two lines or fewer. A refused file
    // (ERLBoleto) leaves the titles empty; every line must have the length of the first.
    bool LerRetorno();
    // The report of the file and its titles.
    QStringList GerarRelatorio() const;
    // Empties the model and appends one row per title.
    bool CarregaDataset();

    // The lines of a return file's bytes: Latin-1 unless a byte-order mark says otherwise,
    // split at CR LF, LF or CR, empty lines dropped.
    static QStringList LinhasDoArquivo(const QByteArray &conteudo);

private:
    bool LerLinhasDoRetorno();

    QPointer<QAbstractItemModel> FDataset;
};

// ---- Helpers of the bank layouts ----------------------------------------------------------

// The text of a title's occurrence as the report and the dataset show it.
QString TextoTipoOcorrencia(TTipoOcorrencia ocorrencia);

// A money amount (four decimals) in whole cents, rounded, as the digits of a field of tamanho
// characters, zero-filled on the left (a longer number keeps its last digits).
QString CampoCentavos(TRLMoeda valor, int tamanho);
// A date in the layout's form ("ddMMyyyy", "ddMMyy"); a missing date gives zeros.
QString CampoData(const QDate &data, const QString &formato);

inline QString Brancos(int quantidade) { return QString(quantidade, QLatin1Char(' ')); }
inline QString Zeros(int quantidade) { return QString(quantidade, QLatin1Char('0')); }
// Appends a record of a fixed-width layout; a record of another width is a fault of the writer.
void AdicionarRegistro(QStringList &linhas, const QString &registro, int tamanho);
// The registration type as CNAB400 writes it: "01" person, "02" company, "03" other.
QString CodigoInscricao400(TTipoInscricao tipo);
// The registration type of a return's "01"/"02" (any other code: tiOutro).
TTipoInscricao TipoInscricaoDoCodigo(const QString &codigo);
// The message of an empty return.
[[noreturn]] void ErroRetornoVazio();

// One line of a return file, read by 1-based inclusive positions. Every read names the line and
// the field in its error (ERLBoleto), so a truncated line or a letter in a numeric field stops
// the reader with a clear message instead of a wrong value.
class TRLLinhaRetorno {
public:
    TRLLinhaRetorno(const QString &linha, int numero) : FLinha(linha), FNumero(numero) {}

    const QString &Linha() const { return FLinha; }
    int Numero() const { return FNumero; }
    // The characters from inicio to fim; ERLBoleto when the line ends before fim.
    QString Texto(int inicio, int fim, const QString &campo) const;
    QChar Caractere(int posicao, const QString &campo) const;
    // Digits (blanks around are tolerated) as a whole number.
    int64_t Inteiro(int inicio, int fim, const QString &campo) const;
    // Digits holding cents, as money.
    TRLMoeda Centavos(int inicio, int fim, const QString &campo) const;
    // A date from the positions of its day, month and year; a two-digit year above 69 is 19xx.
    QDate Data(int dia, int mes, int ano, int digitosAno, const QString &campo) const;
    // The text "dd/mm/yy" converted with the application's date settings.
    QDate DataTexto(int dia, int mes, int ano, const QString &campo) const;

    // The message of a field that does not convert.
    [[noreturn]] void ErroConversao(const QString &campo, const QString &valor) const;

private:
    QString FLinha;
    int FNumero;
};
