/*
 * Renders a DIRF declaration as a flat list of text lines. Each record reads its year's row from
 * the layout table, builds its own line from cleaned fields, appends the lines of its children and
 * passes the whole list through a last step that applies the year's punctuation rule. TDirfPj is
 * the root: it writes the header, the responsible person, the declarant with its revenue codes and
 * beneficiaries, and the closing line. Amounts enter the monthly tables as whole centavos, for
 * which TDirfValor converts reais. Rendering is const, so it can be repeated after the records
 * change.
 */
#include "UDirf.h"

#include "Tarvik.Utils.Decimal.h"
#include "Tarvik.Utils.Format.h"
#include "UStringUtils.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <stdexcept>

namespace {

// One row per layout year, in order from 2015.
const std::array<TDirfLeiaute, 11> Leiautes = {{
    // year  layout id  accents anyEntry pfNN indicators fixedN punctuation
    {2015, "M1LB5V2", false, true, false, 1, false, false},
    {2016, "L35QJS2", false, true, false, 2, false, false},
    {2017, "P49VS72", true, false, false, 1, false, false},
    {2018, "Q84FV63", true, false, true, 1, true, false},
    {2019, "T17BS45", true, false, true, 2, false, false},
    {2020, "AT65HD8", true, false, true, 2, false, false},
    {2021, "VR4QLM8", true, false, true, 2, false, false},
    {2022, "XJFSFHB", true, false, true, 2, false, true},
    {2023, "ARNZRXP", true, false, true, 2, false, true},
    {2024, "B3VH8RQ", true, false, true, 2, false, true},
    {2025, "R6GP3ZA", true, false, true, 2, false, true},
}};

// Shared by the indicators this file fills itself: the rectifying flag, the year's own indicators,
// the constant one and the pair of the BPFDEC line.
const QString N = QStringLiteral("N");

// A "|", CR or LF inside a value would split a field or a line of the declaration.
QString Campo(const QString &AValor)
{
    // Each separator becomes one space, so "A|B" turns into "A B" and the length stays the same
    // for the cuts made by callers.
    QString valor = AValor;
    for (QChar &c : valor)
        if (c == u'|' || c == u'\r' || c == u'\n')
            c = u' ';
    return valor;
}

// A beneficiary's or declarant's name: without accents in the years that remove them, then cut.
QString NomeEscrito(const QString &AValor, const TDirfLeiaute &ALeiaute, qsizetype ALimite = -1)
{
    // The cut comes last, so the limit counts the characters that are really written. A negative
    // limit means no cut, as for the declarant's name.
    QString nome = Campo(AValor);
    if (ALeiaute.RemoveAcentos)
        nome = ::TStringUtils::RemoveAccentedChars(nome);
    return ALimite < 0 ? nome : nome.left(ALimite);
}

// Identifier (ending in "|") followed by each field and its "|".
QString Linha(const char *AIdentificador, const QStringList &ACampos)
{
    // The identifier brings its own "|" and every field closes with one, the last included.
    // Linha("IDREC|", {"1234"}) gives "IDREC|1234|", and an empty field still holds its place.
    QString linha = QLatin1String(AIdentificador);
    for (const QString &campo : ACampos)
        linha += campo + u'|';
    return linha;
}

void AcrescentarMes(QStringList &ALinhas, const char *AIdentificador,
                    const TDirfTabelaMensal &ATabela, const TDirfLeiaute &ALeiaute)
{
    // In 2015 and 2016 a table with only zeros still gives a line. From 2017 at least one amount
    // must be above zero. An empty table gives no line in any year.
    bool escrever = ALeiaute.MesComQualquerEntrada && !ATabela.empty();
    for (const auto &[posicao, valor] : ATabela)
        escrever = escrever || valor > 0;
    if (!escrever)
        return;
    QStringList campos;
    // A month is known by its place, so thirteen fields are written whatever the table holds. {1:
    // 150000, 3: 0} gives "150000", an empty field, "0" and ten more empty fields: a missing month
    // is empty, not zero.
    for (int32_t posicao = 1; posicao <= 13; ++posicao) {
        const auto it = ATabela.find(posicao);
        campos << (it == ATabela.end() ? QString() : TDirfValor::Texto(it->second));
    }
    ALinhas << Linha(AIdentificador, campos);
}

// Every record does this to its whole result, its children's lines included.
QStringList Concluir(QStringList ALinhas, const TDirfLeiaute &ALeiaute)
{
    // Parents pass lines their children have already treated. That is harmless, since removing the
    // same characters again changes nothing. The "|" separators are not touched.
    if (ALeiaute.RemovePontuacao)
        for (QString &linha : ALinhas)
            linha.remove(u'.').remove(u'/').remove(u'-');
    return ALinhas;
}

// Takes any of the child vectors and keeps their order. The pointers are dereferenced without a
// test, so a vector must hold no null entry.
template <typename TFilhos>
void AcrescentarFilhos(QStringList &ALinhas, const TFilhos &AFilhos)
{
    for (const auto &filho : AFilhos)
        ALinhas << filho->getLinhaRegistro();
}

} // namespace

const TDirfLeiaute &TDirfLeiaute::DoAno(int AAno)
{
    // The row is found by distance from the first year, so 2018 is index 3. The table must
    // therefore stay in order without a gap.
    const int indice = AAno - Leiautes.front().Ano;
    if (indice < 0 || indice >= static_cast<int>(Leiautes.size()))
        throw std::out_of_range("DIRF layout year out of range");
    return Leiautes[indice];
}

int64_t TDirfValor::EmCentavos(double AReais)
{
    // Rounding is done in decimal: 10.125 becomes 10.13 and then 1013, and -10.125 becomes -1013.
    // NaN and infinity are kept from the conversion and end in the same error as an amount that
    // does not fit.
    const auto centavos = std::isfinite(AReais)
        ? Tarvik::TDecimal::FromDouble(AReais).Rounded(2, Tarvik::TRoundMode::HalfAwayFromZero).ScaledInteger(2)
        : std::nullopt;
    if (!centavos)
        throw Tarvik::EConvertError(QStringLiteral("'%1' não é um número válido").arg(AReais));
    return *centavos;
}

int64_t TDirfValor::EmCentavos(const QString &AReais)
{
    // The C locale makes "." the decimal sign whatever the machine's settings. Refusing group
    // separators makes "1,234.50" an error instead of 1234.5. Empty text is an error too, not
    // zero.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double reais = c.toDouble(AReais.trimmed(), &ok);
    if (!ok)
        throw Tarvik::EConvertError(QStringLiteral("'%1' não é um número válido").arg(AReais));
    // The double overload does the rounding and the range check, so text and number follow one
    // rule.
    return EmCentavos(reais);
}

QString TDirfValor::Texto(int64_t ACentavos)
{
    // No decimal sign is written: 1500.00 reais, held as 150000 centavos, comes out as "150000".
    return QString::number(ACentavos).left(13);
}

template <int Ano>
TDirfResponsavel<Ano>::TDirfResponsavel(const QString &ACpf, const QString &ANome,
                                        const QString &ADdd, const QString &ATelefone)
    : FCpf(ACpf), FNome(ANome), FDdd(ADdd), FTelefone(ATelefone)
{
}

// Three empty fields close the RESPO line in every year.
template <int Ano>
QStringList TDirfResponsavel<Ano>::getLinhaRegistro() const
{
    // The responsible person's data are written whole, accents kept.
    return Concluir({Linha("RESPO|", {Campo(FCpf), Campo(FNome), Campo(FDdd), Campo(FTelefone),
                                      QString(), QString(), QString()})},
                    TDirfLeiaute::DoAno(Ano));
}

template <int Ano>
QStringList TDirfBeneficiarioPf<Ano>::getLinhaRegistro() const
{
    const TDirfLeiaute &leiaute = TDirfLeiaute::DoAno(Ano);
    // The third field is always empty; from 2018 on two "N" follow it.
    QStringList campos{Campo(FCpf).left(11), NomeEscrito(FNome, leiaute, 60), QString()};
    if (leiaute.BeneficiarioPfComIndicadores)
        campos << N << N;
    QStringList linhas{Linha("BPFDEC|", campos)};
    // The month lines come in this fixed order, and each is left out on its own. The BPFDEC line
    // is written even when none of them follows.
    AcrescentarMes(linhas, "RTRT|", FRTRT, leiaute);
    AcrescentarMes(linhas, "RTPO|", FRTPO, leiaute);
    AcrescentarMes(linhas, "RTIRF|", FRTIRF, leiaute);
    return Concluir(linhas, leiaute);
}

template <int Ano>
QStringList TDirfBeneficiarioPj<Ano>::getLinhaRegistro() const
{
    const TDirfLeiaute &leiaute = TDirfLeiaute::DoAno(Ano);
    // A company's line has neither the empty field nor the indicators of a person's line, and
    // there is no RTPO table for it.
    QStringList linhas{Linha("BPJDEC|", {Campo(FCnpj).left(14), NomeEscrito(FNomeEmpresarial, leiaute, 150)})};
    AcrescentarMes(linhas, "RTRT|", FRTRT, leiaute);
    AcrescentarMes(linhas, "RTIRF|", FRTIRF, leiaute);
    return Concluir(linhas, leiaute);
}

template <int Ano>
QStringList TDirfCodigoReceita<Ano>::getLinhaRegistro() const
{
    QStringList linhas{Linha("IDREC|", {Campo(FCodigoReceita)})};
    // Persons come before companies, whatever the order in which the two vectors were filled.
    AcrescentarFilhos(linhas, FBeneficiariosPf);
    AcrescentarFilhos(linhas, FBeneficiariosPj);
    return Concluir(linhas, TDirfLeiaute::DoAno(Ano));
}

template <int Ano>
TDirfDeclarantePj<Ano>::TDirfDeclarantePj(const QString &ACnpj, const QString &ANomeEmpresarial,
                                          const QString &ACpfResponsavelPeloCnpj)
    : FCnpj(ACnpj), FNomeEmpresarial(ANomeEmpresarial), FCpfResponsavelPeloCnpj(ACpfResponsavelPeloCnpj)
{
    // The number of indicators is fixed here by the year, one for 2018 and two for 2019, and no
    // member changes them later.
    for (int i = 0; i < TDirfLeiaute::DoAno(Ano).IndicadoresDoAno; ++i)
        FIndicadoresDoAno << N;
}

template <int Ano>
QStringList TDirfDeclarantePj<Ano>::getLinhaRegistro() const
{
    const TDirfLeiaute &leiaute = TDirfLeiaute::DoAno(Ano);
    QStringList campos{Campo(FCnpj),
                       NomeEscrito(FNomeEmpresarial, leiaute),
                       QString::number(FNaturezaDeclarante),
                       Campo(FCpfResponsavelPeloCnpj),
                       FIndicadorSocioOstensivo,
                       FIndicadorDeclaranteDepositario,
                       FIndicadorDeclaranteFundoInvestimento,
                       FIndicadorDeclaranteRendimentosExterior,
                       FIndicadorPlanoPrivadoSaude};
    // The year's indicators sit between the nine fixed fields and the last two, so the line's
    // length varies: 12 fields in 2017 and 13 in 2019. In 2018 it is also 13, with one indicator
    // and the constant "N".
    campos << FIndicadoresDoAno;
    if (leiaute.IndicadorFixoN)
        campos << N;
    campos << FIndicadorSituacaoEspecial << QString();
    QStringList linhas{Linha("DECPJ|", campos)};
    AcrescentarFilhos(linhas, FReceitas);
    return Concluir(linhas, leiaute);
}

// The template argument is the layout year and the calendar year is the one before it:
// TDirfPj<2025> writes "Dirf|2025|2024|N||R6GP3ZA|".
template <int Ano>
TDirfPj<Ano>::TDirfPj()
    : FAnoReferencia(QString::number(Ano)),
      FAnoCalendario(QString::number(Ano - 1)),
      FIndicadorRetificadora(N),
      FIdentificadorLeiaute(QLatin1String(TDirfLeiaute::DoAno(Ano).IdentificadorLeiaute))
{
}

template <int Ano>
QStringList TDirfPj<Ano>::getLinhaRegistro() const
{
    QStringList linhas{Linha("Dirf|", {FAnoReferencia, FAnoCalendario, FIndicadorRetificadora,
                                       QString(), FIdentificadorLeiaute})};
    // The responsible person and the declarant are optional. One that was not set leaves no line,
    // and the closing line is written all the same.
    if (FResponsavel)
        linhas << FResponsavel->getLinhaRegistro();
    if (FDeclarantePj)
        linhas << FDeclarantePj->getLinhaRegistro();
    linhas << QStringLiteral("FIMDirf|");
    return Concluir(linhas, TDirfLeiaute::DoAno(Ano));
}

// The member functions are defined in this file only, so each year must be instantiated here for
// other files to link. The years must match the extern declarations in UDirf.h.
#define DIRF_INSTANCIAR_ANO(ANO)                                                              \
    template class TDirfResponsavel<ANO>;                                                     \
    template class TDirfBeneficiarioPf<ANO>;                                                  \
    template class TDirfBeneficiarioPj<ANO>;                                                  \
    template class TDirfCodigoReceita<ANO>;                                                   \
    template class TDirfDeclarantePj<ANO>;                                                    \
    template class TDirfPj<ANO>;
// A further year needs its row in Leiautes, the wider static_assert and its line in both year
// lists.
DIRF_INSTANCIAR_ANO(2015)
DIRF_INSTANCIAR_ANO(2016)
DIRF_INSTANCIAR_ANO(2017)
DIRF_INSTANCIAR_ANO(2018)
DIRF_INSTANCIAR_ANO(2019)
DIRF_INSTANCIAR_ANO(2020)
DIRF_INSTANCIAR_ANO(2021)
DIRF_INSTANCIAR_ANO(2022)
DIRF_INSTANCIAR_ANO(2023)
DIRF_INSTANCIAR_ANO(2024)
DIRF_INSTANCIAR_ANO(2025)
#undef DIRF_INSTANCIAR_ANO
