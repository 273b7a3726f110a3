#pragma once
// The fixed-width records of the banks' remittance and return files as data: one table per record
// (name, positions, numeric or alphanumeric), a writer that fills a record by field name and a
// reader that takes fields out of a return line by name. A table is the bank manual's layout of
// that record; writers, readers and tests all go through it.

#include "RLBRemessa.h"

#include <vector>

// "N": digits, right-aligned, zero-filled. "A": text, left-aligned, blank-filled.
enum class TTipoCampoLayout { Numerico, Alfanumerico };

struct TRLCampoLayout {
    QString Nome;
    int Inicio = 0; // 1-based, inclusive
    int Fim = 0;
    TTipoCampoLayout Tipo = TTipoCampoLayout::Alfanumerico;

    int Tamanho() const { return Fim - Inicio + 1; }
};

class TRLLayoutRegistro {
public:
    // The fields must cover positions 1 to tamanho in order, without gaps or overlaps, and have
    // distinct names; a table that does not is a fault of the program (std::logic_error).
    TRLLayoutRegistro(QString nome, int tamanho, std::vector<TRLCampoLayout> campos);

    const QString &Nome() const { return FNome; }
    int Tamanho() const { return FTamanho; }
    const std::vector<TRLCampoLayout> &Campos() const { return FCampos; }
    // The named field; an unknown name is a fault of the program (std::logic_error).
    const TRLCampoLayout &Campo(const QString &nome) const;

private:
    QString FNome;
    int FTamanho;
    std::vector<TRLCampoLayout> FCampos;
};

// Shorthands for the tables.
inline TRLCampoLayout CampoN(const char *nome, int inicio, int fim)
{
    return {QString::fromUtf8(nome), inicio, fim, TTipoCampoLayout::Numerico};
}
inline TRLCampoLayout CampoA(const char *nome, int inicio, int fim)
{
    return {QString::fromUtf8(nome), inicio, fim, TTipoCampoLayout::Alfanumerico};
}

// A CEP as the layouts write it: its digits, zeros after them up to eight.
inline QString CepOitoDigitos(const QString &cep) { return FormatarCampo(cep, 8, true, QLatin1Char('0')); }

// One record of a remittance, built field by field. Every field starts as its layout's filling
// (zeros or blanks). A value that the field cannot hold is refused (ERLBoleto) naming the record
// and the field, so nothing is cut off or misplaced without a word.
class TRLRegistroRemessa {
public:
    explicit TRLRegistroRemessa(const TRLLayoutRegistro &layout);

    // Digits into a numeric field: leading zeros beyond the width may go; anything but digits or
    // a number wider than the field is refused.
    TRLRegistroRemessa &Numero(const QString &campo, const QString &digitos);
    TRLRegistroRemessa &Numero(const QString &campo, int64_t numero);
    // Money in cents (rounded half away from zero) into a numeric field.
    TRLRegistroRemessa &Centavos(const QString &campo, TRLMoeda valor);
    // A date as ddmmyy (six positions) or ddmmyyyy (eight); no date leaves the zeros.
    TRLRegistroRemessa &Data(const QString &campo, const QDate &data);
    // Text into an alphanumeric field through FormatarCampo: upper case, no accents, cut at the
    // field's width (a text field keeps its first characters).
    TRLRegistroRemessa &Texto(const QString &campo, const QString &texto);
    // As Texto, for a code that is wrong when cut: a longer text is refused.
    TRLRegistroRemessa &TextoInteiro(const QString &campo, const QString &texto);

    const QString &Linha() const { return FLinha; }

private:
    const TRLCampoLayout &CampoDoTipo(const QString &campo, TTipoCampoLayout tipo) const;
    void Colocar(const TRLCampoLayout &campo, const QString &conteudo);
    [[noreturn]] void Recusar(const TRLCampoLayout &campo, const QString &motivo) const;

    const TRLLayoutRegistro &FLayout;
    QString FLinha;
};

// One line of a return file read by the field names of its record's table.
class TRLRegistroRetorno {
public:
    TRLRegistroRetorno(const TRLLayoutRegistro &layout, const QString &linha, int numero)
        : FLayout(layout), FLinha(linha, numero)
    {
    }

    const TRLLinhaRetorno &Linha() const { return FLinha; }
    QString Texto(const QString &campo) const;
    int64_t Inteiro(const QString &campo) const;
    TRLMoeda Centavos(const QString &campo) const;
    // ddmmyy or ddmmyyyy by the field's width; a two-digit year above 69 is 19xx.
    QDate Data(const QString &campo) const;
    // As Data, but a field of zeros is no date.
    QDate DataOuNenhuma(const QString &campo) const;
    // A ddmmyy field converted as the text "dd/mm/yy" with the application's date settings; a
    // field of zeros is no date.
    QDate DataTextoOuNenhuma(const QString &campo) const;

private:
    const TRLLayoutRegistro &FLayout;
    TRLLinhaRetorno FLinha;
};
