// Bar codes, typeable lines and boleto codes of many generated DAMs and titles, checked against
// digests of what the program wrote before its digit routines moved to character buffers: any
// byte that changes, in a code, a line or a refusal, changes the digest.
#include "CodigoBarraExemplo.h"
#include "RLBoleto.h"
#include "UFuncoesCodigoBarra.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace CodigoBarraExemplo;

namespace {

// Folds the texts into one SHA-256, so thousands of results are compared through a single literal.
// Order counts: an extra, missing or moved call changes the digest just as a changed byte does.
class TDigest {
public:
    void Add(const QString &texto)
    {
        ++Textos;
        // The UTF-16 units go in as they lie in memory, two bytes each, so a code of 44 digits
        // adds 88 bytes.
        FHash.addData(QByteArrayView(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2));
        // Keeps neighbours apart: without it "12" and "3" would hash like "1" and "23".
        FHash.addData(QByteArrayView("\n", 1));
    }
    // The text the call gives, or the message of its refusal.
    template <class F>
    void AddResult(F &&chamada)
    {
        try {
            Add(chamada());
        } catch (const Tarvik::Exception &e) {
            // The class name is hashed with the message, so a refusal that only changes its type
            // changes the digest too.
            ++Recusas;
            Add(QStringLiteral("!") + e.ClassName() + QStringLiteral(": ") + e.Message());
        }
    }
    QString Hex() { return QString::fromLatin1(FHash.result().toHex()); }
    int Textos = 0;
    int Recusas = 0;

private:
    QCryptographicHash FHash{QCryptographicHash::Sha256};
};

// Amounts a clerk types, amounts that a calculation leaves with binary error, ties of the third
// decimal, and amounts near and past the fields' limits.
double Valor(std::mt19937_64 &gerador)
{
    // Values come from the raw engine output, whose sequence for a seed is fixed by the C++
    // standard; a library distribution could give other values elsewhere.
    switch (gerador() % 6) {
    case 0:
        return double(gerador() % 10000000) / 100;
    case 1:
        return double(gerador() % 100000000) / 1000;
    case 2:
        return double(gerador() % 1000) * 0.005 + double(gerador() % 100) * 0.1;
    case 3:
        return double(gerador() % 100000) / 100 * 1.1;
    case 4:
        // Reaches 199999999999 cents, twelve digits, one more than the eleven of the FEBRABAN
        // amount.
        return double(gerador() % 200000000000LL) / 100;
    default:
        // An integer below 2^53 is exact in a double and ldexp only lowers its exponent, so the
        // amounts run from tiny fractions up to about 9.0e15.
        return std::ldexp(double(gerador() % (1ULL << 53)), -int(gerador() % 60));
    }
}

QDate Vencimento(std::mt19937_64 &gerador)
{
    // Starts six days before 7 October 1997, the base date of the boleto due-date factor, and runs
    // into April 2107, well past factor 9999 on 21 February 2025.
    return QDate(1997, 10, 1).addDays(int64_t(gerador() % 40000));
}

} // namespace

TEST(CodigoBarraTabela, FebrabanCodesAndLinesOfGeneratedDams)
{
    std::mt19937_64 gerador(141);
    const QString segmentos[] = {"1", "2", "6", "9"};
    const QString tipos[] = {"6", "7", "8", "9"};
    const QString separadores[] = {"  ", "", " ", "--"};
    TDigest digest;
    for (int i = 0; i < 20000; ++i) {
        const TConvenioCodigoBarra convenio =
            ConvenioFebraban(segmentos[gerador() % 4], tipos[gerador() % 4], QString::number(gerador() % 10000));
        // One DAM in eight takes a number from -1000 to 1998999, the others from 0 to 999999, so
        // negative and seven-digit numbers occur as well.
        const int32_t id = gerador() % 8 == 0 ? int32_t(gerador() % 2000000) - 1000 : int32_t(gerador() % 1000000);
        TDamCodigoBarra dam = Dam(id, Valor(gerador), Vencimento(gerador));
        digest.AddResult([&] {
            dam.CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(dam, &convenio);
            return *dam.CodigoBarras;
        });
        // A refusal leaves the lambda before the assignment, so a DAM adds one text when refused
        // and three when it gets a code.
        if (dam.CodigoBarras) {
            digest.AddResult([&] { return TFuncoesCodigoBarra::LinhaDigitavel(dam, &convenio, separadores[i % 4]); });
            digest.AddResult([&] { return TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(dam); });
        }
    }
    EXPECT_EQ(digest.Hex(), "6e5144aa3bc57047263d0526e5c0fa74b856034b0d150896ed8d6d159e164f55");
    EXPECT_LT(digest.Recusas, digest.Textos / 2); // mostly codes, not refusals
}

TEST(CodigoBarraTabela, BoletoCodesAndLinesOfGeneratedDams)
{
    std::mt19937_64 gerador(237);
    const QString bancos[] = {"001", "237", "1"};
    TDigest digest;
    for (int i = 0; i < 20000; ++i) {
        TConvenioCodigoBarra convenio = ConvenioBacen(gerador() % 16 == 0 ? QString("104") : bancos[gerador() % 3]);
        convenio.BacenAgencia = QString::number(gerador() % 100000);
        convenio.BacenConta = QString::number(gerador() % 100000000);
        convenio.BacenCedente = QString::number(gerador() % 1000000000);
        convenio.BacenCarteira = QString::number(gerador() % 120);
        const int32_t id = gerador() % 8 == 0 ? -int32_t(gerador() % 1000) : int32_t(gerador() % 2000000);
        const TDamCodigoBarra dam = Dam(id, Valor(gerador), Vencimento(gerador));
        digest.AddResult([&] { return TFuncoesCodigoBarra::CodigoBarra(dam, &convenio); });
        // Asked for even when the code was refused, so the line's own refusal enters the digest.
        digest.AddResult([&] { return TFuncoesCodigoBarra::LinhaDigitavel(dam, &convenio, i % 2 ? "  " : ""); });
    }
    EXPECT_EQ(digest.Hex(), "f6970eede8fe554e642cb46a79dd52b0d9f288e953e9084849b8b4d9b7519785");
    EXPECT_LT(digest.Recusas, digest.Textos / 2); // mostly codes, not refusals
}

TEST(CodigoBarraTabela, TitlesCheckDigitsAndFactorsOfTheBoletoEngine)
{
    std::mt19937_64 gerador(1);
    const QString bancos[] = {"001", "237"};
    TDigest digest;
    // Drawing digit by digit keeps leading zeros, so a width of 3 can give 007; a width of 0 gives
    // an empty text.
    const auto numero = [&](int largura) {
        QString texto;
        for (int i = 0; i < largura; ++i)
            texto += QChar(u'0' + int(gerador() % 10));
        return texto;
    };
    for (int i = 0; i < 20000; ++i) {
        TRLBTitulo titulo;
        titulo.Cedente.ContaBancaria.Banco.SetCodigo(bancos[i % 2]);
        titulo.Cedente.ContaBancaria.CodigoAgencia = numero(1 + int(gerador() % 5));
        titulo.Cedente.ContaBancaria.NumeroConta = numero(1 + int(gerador() % 8));
        titulo.Cedente.CodigoCedente = numero(1 + int(gerador() % 9));
        titulo.Carteira = gerador() % 10 == 0 ? QString(" 7") : numero(1 + int(gerador() % 2));
        titulo.NossoNumero = numero(1 + int(gerador() % 17));
        titulo.DataVencimento = gerador() % 20 == 0 ? QDate() : Vencimento(gerador);
        titulo.ValorDocumento = TRLMoeda(gerador() % 1200000000000LL) - 1000;
        digest.AddResult([&] {
            const auto codigo = titulo.MontarCodigoBarras();
            // Must come before the line is built, since the size changes its layout: with 17 the
            // third field of the short code "0019" loses its dot.
            codigo->SetTamanhoNossoNumero(titulo.NossoNumero.size());
            return codigo->Codigo() + QStringLiteral("|") + codigo->MontarLinhaDigitavel();
        });
        digest.AddResult([&] { return titulo.ObterDigitoNossoNumero(); });
        const QString digitos = numero(int(gerador() % 50));
        digest.AddResult([&] { return CalcularModulo10(digitos); });
        // Three bases with both settings add six texts, which makes ten for each title.
        for (const int base : {2, 7, 9})
            for (const bool resto : {false, true})
                digest.AddResult([&] { return CalcularModulo11(digitos, base, resto); });
        digest.AddResult([&] { return CalcularFatorVencimento(titulo.DataVencimento); });
    }
    EXPECT_EQ(digest.Hex(), "6728a101a79a0b557e6f99bd1669f8e37bb96d68fa0c82fab17dd4f90556ac52");
    EXPECT_LT(digest.Recusas, digest.Textos / 2); // mostly codes, not refusals
}
