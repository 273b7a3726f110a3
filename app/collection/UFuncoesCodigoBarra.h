#pragma once
// The bar code and typeable line of a DAM: the FEBRABAN collection layout (product 8) built
// here, or a bank boleto asked of the boleto engine, as the DAM's collection agreement says.
// The functions over TDamCodigoBarra take the agreement (and its bank's code) from the caller and
// touch no database; those over a stored TDam look the agreement up first
// (UFuncoesCodigoBarra.Dam.cpp).

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Interfaces.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

// A DAM whose bar code cannot be built: a field missing, or a value that does not fit.
class ECodigoBarra : public Tarvik::Exception {
public:
    using Tarvik::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ECodigoBarra"); }
};

// The narrow input of the bar-code functions: what they read of a TDam, built from the entity
// only by TFuncoesCodigoBarra::DadosDoDam (tests and benchmarks fill it directly).
struct TDamCodigoBarra {
    int32_t IdDam = 0; // TDam::IdDam, assigned on the DAM's first save
    std::optional<double> ValorTotal;
    std::optional<QDate> DataVencimento;
    std::optional<QString> CodigoBarras; // read by the FEBRABAN typeable line
};

// The narrow input of the bar-code functions for the DAM's collection agreement (TConvenio), its
// bank (TBanco) and the municipality (TParametro), built from those entities only by
// TConvenioDam::Carregar (UConvenioCodigoBarra.h).
struct TConvenioCodigoBarra {
    int32_t IdConvenio = 0;  // named in the refusal of an unknown Tipo
    QString NumeroConvenio;  // the agreement's number at the bank, likewise
    QString Tipo; // "FEBRABAN" or "BACEN", compared exactly
    // FEBRABAN
    std::optional<QString> FebrabanProduto;
    std::optional<QString> FebrabanSegmento;
    std::optional<QString> FebrabanValor;
    std::optional<QString> FebrabanEmpresa; // used when the segment is not "9"
    QString CnpjMunicipio;                  // 14 digits; its first 8 with segment "9"
    // BACEN
    QString BancoCodigo; // the FEBRABAN code of the agreement's bank
    QString BacenAgencia;
    QString BacenAgenciaDv;
    QString BacenConta;
    QString BacenContaDv;
    QString BacenCedente;
    QString BacenCedenteDv;
    QString BacenCarteira;
};

// The fields of a FEBRABAN collection bar code built by CodigoBarraFEBRABAN.
struct TCamposCodigoBarraFEBRABAN {
    QString Produto;
    QString Segmento;
    QString TipoValor;
    QString DigitoGeral;
    QString Empresa; // the company code, or with segment "9" the first 8 digits of the CNPJ
    int64_t ValorCentavos = 0;
    QDate DataVencimento; // invalid when the eight digits are no date
    int32_t IdDam = 0;
    // The free field ends in the zeros this system writes after the DAM id.
    bool GeradoPeloSistema = false;
};

struct TDam;

class TFuncoesCodigoBarra {
public:
    // Of a stored DAM (its id is part of the code): its agreement (UConvenioCodigoBarra.h) read
    // through the data-access object, or one on the calling thread's connection, then the
    // functions below; empty text when the DAM has no agreement.
    static QString CodigoBarra(const TDam &ADam);
    static QString CodigoBarra(const TDam &ADam, Tarvik::IDAO<> &ADAO);
    // The FEBRABAN line reads ADam.CodigoBarras: set the bar code first.
    static QString LinhaDigitavel(const TDam &ADam, const QString &ASeparador);
    static QString LinhaDigitavel(const TDam &ADam, const QString &ASeparador, Tarvik::IDAO<> &ADAO);
    // What the functions below read of a DAM.
    static TDamCodigoBarra DadosDoDam(const TDam &ADam);

    // By the agreement's Tipo: "FEBRABAN" or "BACEN"; empty text without an agreement;
    // ECodigoBarra naming the agreement for any other Tipo (the line likewise).
    static QString CodigoBarra(const TDamCodigoBarra &dam, const TConvenioCodigoBarra *convenio);
    // The 44-digit FEBRABAN collection bar code; empty text without an agreement.
    static QString CodigoBarraFEBRABAN(const TDamCodigoBarra &dam,
                                       const TConvenioCodigoBarra *convenio);
    static QString CodigoBarraBACEN(const TDamCodigoBarra &dam,
                                    const TConvenioCodigoBarra *convenio);

    // The typeable line with every blank replaced by separador (callers pass two blanks).
    static QString LinhaDigitavel(const TDamCodigoBarra &dam, const TConvenioCodigoBarra *convenio,
                                  const QString &separador);
    // The FEBRABAN line of the DAM's CodigoBarras, which must be set.
    static QString LinhaDigitavelFEBRABAN(const TDamCodigoBarra &dam);
    // Four blocks of 11 digits, each followed by "-" and its check digit, separated by a blank.
    static QString LinhaDigitavelFEBRABAN(const QString &codigoBarra);
    static QString LinhaDigitavelBACEN(const TDamCodigoBarra &dam,
                                       const TConvenioCodigoBarra *convenio);

    // Reads the fields back out of a 44-digit FEBRABAN bar code; ECodigoBarra for any other text.
    static TCamposCodigoBarraFEBRABAN LerCodigoBarraFEBRABAN(const QString &codigoBarra);

private:
    // The DAM's CodigoBarras, which the FEBRABAN line needs.
    static const QString &CodigoDoDam(const TDamCodigoBarra &dam);
    static QString LinhaFEBRABAN(QStringView codigoBarra, QStringView separador);
    enum class TResultadoBACEN { CodigoBarra, LinhaDigitavel };
    // The line with separador in place of each blank.
    static QString GerarBACEN(const TDamCodigoBarra &dam, const TConvenioCodigoBarra *convenio,
                              TResultadoBACEN resultado, QStringView separador);
};
