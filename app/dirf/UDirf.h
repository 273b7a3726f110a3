#pragma once
// The records of the federal DIRF withholding declaration, one family per layout year. A record
// renders its own lines and those of its children (depth first) in the pipe-delimited form of
// the year; the family holds no database, file or user-interface logic. The year is a template
// argument, so a year's records take only children of the same year; UDirf2015.h ... UDirf2025.h
// give each year's class names. What differs between years is the year's TDirfLeiaute.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// What a layout year writes differently.
struct TDirfLeiaute {
    int Ano;
    const char *IdentificadorLeiaute;
    bool RemoveAcentos;                // from the declarant's and the beneficiaries' names
    bool MesComQualquerEntrada;        // a month line for any entry, not only a positive one
    bool BeneficiarioPfComIndicadores; // BPFDEC ends with two "N" after its empty field
    int IndicadoresDoAno;              // declarant indicators of the year before the last one
    bool IndicadorFixoN;               // a constant "N" follows them
    bool RemovePontuacao;              // ".", "/" and "-" removed from every line

    // The layout of a year from 2015 to 2025; any other year is a programming error.
    static const TDirfLeiaute &DoAno(int AAno);
};

// Month (1 to 13) -> amount in centavos. Positions outside 1..13 are kept but never written.
using TDirfTabelaMensal = std::map<int32_t, int64_t>;

class TDirfValor {
public:
    // Reais (a query's sum, as a double or as its decimal text with "." for decimals) to whole
    // centavos, a half centavo away from zero. Not a number, or beyond 18 digits of centavos:
    // Tarvik::EConvertError.
    static int64_t EmCentavos(double AReais);
    static int64_t EmCentavos(const QString &AReais);
    // The amount as written in a month line: its digits (a "-" in front when negative) cut to
    // the first 13 characters.
    static QString Texto(int64_t ACentavos);
};

template <int Ano>
class IDirfRegistro {
    static_assert(Ano >= 2015 && Ano <= 2025, "layout years 2015 to 2025");

public:
    virtual ~IDirfRegistro() = default;
    // A new list: the record's own lines, then its children's. Changes nothing.
    virtual QStringList getLinhaRegistro() const = 0;
};

template <int Ano>
class TDirfResponsavel : public IDirfRegistro<Ano> {
public:
    TDirfResponsavel(const QString &ACpf, const QString &ANome, const QString &ADdd,
                     const QString &ATelefone);

    const QString &Cpf() const { return FCpf; }
    void SetCpf(const QString &AValue) { FCpf = AValue; }
    const QString &Nome() const { return FNome; }
    void SetNome(const QString &AValue) { FNome = AValue; }
    const QString &Ddd() const { return FDdd; }
    void SetDdd(const QString &AValue) { FDdd = AValue; }
    const QString &Telefone() const { return FTelefone; }
    void SetTelefone(const QString &AValue) { FTelefone = AValue; }

    QStringList getLinhaRegistro() const override;

private:
    QString FCpf;
    QString FNome;
    QString FDdd;
    QString FTelefone;
};

template <int Ano>
class TDirfBeneficiarioPf : public IDirfRegistro<Ano> {
public:
    TDirfBeneficiarioPf() = default;
    TDirfBeneficiarioPf(const QString &ACpf, const QString &ANome) : FCpf(ACpf), FNome(ANome) {}

    const QString &Cpf() const { return FCpf; }
    void SetCpf(const QString &AValue) { FCpf = AValue; }
    const QString &Nome() const { return FNome; }
    void SetNome(const QString &AValue) { FNome = AValue; }
    TDirfTabelaMensal &RTRT() { return FRTRT; }
    TDirfTabelaMensal &RTPO() { return FRTPO; }
    TDirfTabelaMensal &RTIRF() { return FRTIRF; }

    QStringList getLinhaRegistro() const override;

private:
    QString FCpf;
    QString FNome;
    TDirfTabelaMensal FRTRT;
    TDirfTabelaMensal FRTPO;
    TDirfTabelaMensal FRTIRF;
};

template <int Ano>
class TDirfBeneficiarioPj : public IDirfRegistro<Ano> {
public:
    TDirfBeneficiarioPj() = default;
    TDirfBeneficiarioPj(const QString &ACnpj, const QString &ANomeEmpresarial)
        : FCnpj(ACnpj), FNomeEmpresarial(ANomeEmpresarial) {}

    const QString &Cnpj() const { return FCnpj; }
    void SetCnpj(const QString &AValue) { FCnpj = AValue; }
    const QString &NomeEmpresarial() const { return FNomeEmpresarial; }
    void SetNomeEmpresarial(const QString &AValue) { FNomeEmpresarial = AValue; }
    TDirfTabelaMensal &RTRT() { return FRTRT; }
    TDirfTabelaMensal &RTIRF() { return FRTIRF; }

    QStringList getLinhaRegistro() const override;

private:
    QString FCnpj;
    QString FNomeEmpresarial;
    TDirfTabelaMensal FRTRT;
    TDirfTabelaMensal FRTIRF;
};

template <int Ano>
class TDirfCodigoReceita : public IDirfRegistro<Ano> {
public:
    using TBeneficiariosPf = std::vector<std::unique_ptr<TDirfBeneficiarioPf<Ano>>>;
    using TBeneficiariosPj = std::vector<std::unique_ptr<TDirfBeneficiarioPj<Ano>>>;

    explicit TDirfCodigoReceita(const QString &ACodigoReceita) : FCodigoReceita(ACodigoReceita) {}

    TBeneficiariosPf &BeneficiariosPf() { return FBeneficiariosPf; }
    TBeneficiariosPj &BeneficiariosPj() { return FBeneficiariosPj; }

    QStringList getLinhaRegistro() const override;

private:
    QString FCodigoReceita;
    TBeneficiariosPf FBeneficiariosPf;
    TBeneficiariosPj FBeneficiariosPj;
};

template <int Ano>
class TDirfDeclarantePj : public IDirfRegistro<Ano> {
public:
    using TReceitas = std::vector<std::unique_ptr<TDirfCodigoReceita<Ano>>>;

    TDirfDeclarantePj(const QString &ACnpj, const QString &ANomeEmpresarial,
                      const QString &ACpfResponsavelPeloCnpj);

    const QString &Cnpj() const { return FCnpj; }
    void SetCnpj(const QString &AValue) { FCnpj = AValue; }
    const QString &NomeEmpresarial() const { return FNomeEmpresarial; }
    void SetNomeEmpresarial(const QString &AValue) { FNomeEmpresarial = AValue; }
    const QString &CpfResponsavelPeloCnpj() const { return FCpfResponsavelPeloCnpj; }
    void SetCpfResponsavelPeloCnpj(const QString &AValue) { FCpfResponsavelPeloCnpj = AValue; }
    TReceitas &Receitas() { return FReceitas; }

    QStringList getLinhaRegistro() const override;

private:
    QString FCnpj;
    QString FNomeEmpresarial;
    int32_t FNaturezaDeclarante = 2;
    QString FCpfResponsavelPeloCnpj;
    QString FIndicadorSocioOstensivo = QStringLiteral("N");
    QString FIndicadorDeclaranteDepositario = QStringLiteral("N");
    QString FIndicadorDeclaranteFundoInvestimento = QStringLiteral("N");
    QString FIndicadorDeclaranteRendimentosExterior = QStringLiteral("N");
    QString FIndicadorPlanoPrivadoSaude = QStringLiteral("N");
    // The year's own indicators (Copa, Olimpiada, EntidadeSujeitoVoto, FundacaoPublica ...).
    QStringList FIndicadoresDoAno;
    QString FIndicadorSituacaoEspecial = QStringLiteral("N");
    TReceitas FReceitas;
};

template <int Ano>
class TDirfPj : public IDirfRegistro<Ano> {
public:
    TDirfPj();

    TDirfResponsavel<Ano> *Responsavel() const { return FResponsavel.get(); }
    void SetResponsavel(std::unique_ptr<TDirfResponsavel<Ano>> AValue) { FResponsavel = std::move(AValue); }
    TDirfDeclarantePj<Ano> *DeclarantePj() const { return FDeclarantePj.get(); }
    void SetDeclarantePj(std::unique_ptr<TDirfDeclarantePj<Ano>> AValue) { FDeclarantePj = std::move(AValue); }

    QStringList getLinhaRegistro() const override;

private:
    QString FAnoReferencia;
    QString FAnoCalendario;
    QString FIndicadorRetificadora;
    QString FIdentificadorLeiaute;
    std::unique_ptr<TDirfResponsavel<Ano>> FResponsavel;
    std::unique_ptr<TDirfDeclarantePj<Ano>> FDeclarantePj;
};

// Instantiated once per layout year in UDirf.cpp.
#define DIRF_DECLARAR_ANO(ANO)                                                                \
    extern template class TDirfResponsavel<ANO>;                                              \
    extern template class TDirfBeneficiarioPf<ANO>;                                           \
    extern template class TDirfBeneficiarioPj<ANO>;                                           \
    extern template class TDirfCodigoReceita<ANO>;                                            \
    extern template class TDirfDeclarantePj<ANO>;                                             \
    extern template class TDirfPj<ANO>;
DIRF_DECLARAR_ANO(2015)
DIRF_DECLARAR_ANO(2016)
DIRF_DECLARAR_ANO(2017)
DIRF_DECLARAR_ANO(2018)
DIRF_DECLARAR_ANO(2019)
DIRF_DECLARAR_ANO(2020)
DIRF_DECLARAR_ANO(2021)
DIRF_DECLARAR_ANO(2022)
DIRF_DECLARAR_ANO(2023)
DIRF_DECLARAR_ANO(2024)
DIRF_DECLARAR_ANO(2025)
#undef DIRF_DECLARAR_ANO
