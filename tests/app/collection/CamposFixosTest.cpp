/*
 * Checks the fixed-width field routines and the codes built on them at their edges: empty texts,
 * negative widths, non-ASCII letters, short codes and years outside four digits. JuntarCampos is
 * compared with FormatarCampo, FormatarCampo with literal results, and the typeable line and the
 * FEBRABAN code with texts worked out by hand or from parts. The tests share no state.
 */
#include "CodigoBarraExemplo.h"
#include "RLBoleto.h"
#include "UFuncoesCodigoBarra.h"

#include <gtest/gtest.h>

TEST(JuntarCampos, EachFieldIsWhatFormatarCampoMakesOfIt)
{
    // The split literals end the escape before the letter: written in one piece, \x01b would be
    // read as a single hexadecimal escape.
    const QString textos[] = {"",          "1",        "123456789012345678", "  42 ",  "ab-c?",
                              "a\x01" "b", " \x7f",    "~`'\"{}[]<>",        "ação",   "Straße",
                              "\t João  \n", "ÀÉ€x",  "ﬁm"};
    const std::pair<bool, QChar> formas[] = {{false, '0'}, {true, ' '}, {true, 'x'}, {false, '*'}};
    for (const QString &texto : textos)
        for (const int tamanho : {-1, 0, 1, 2, 5, 11})
            for (const auto &[esquerda, preenchimento] : formas)
                EXPECT_EQ(JuntarCampos({{texto, tamanho, esquerda, preenchimento}, Numerico(u"7", 3)}),
                          FormatarCampo(texto, tamanho, esquerda, preenchimento) + "007")
                    << texto.toStdString() << " " << tamanho << " " << esquerda;
}

TEST(FormatarCampo, AsciiTextsKeepTheLayoutCharactersOnly)
{
    struct Caso {
        QString texto;
        int tamanho;
        bool esquerda;
        QChar preenchimento;
        QString esperado;
    };
    // Row two gives "0 " and not "00": the leading blank is trimmed before \x7f becomes a blank,
    // so that second blank survives. Right-aligned texts lose their left end, and the fill is put
    // in upper case too.
    const Caso casos[] = {
        {"a\x01" "b?", 5, true, ' ', "A B  "}, // control characters and "?" inside become blanks
        {" \x7f", 2, false, '0', "0 "},
        {"x-1/2", 3, false, 'a', "1/2"},
        {"x", 3, false, 'a', "AAX"},
        {"abc", 0, true, ' ', ""},
        {"abc", -2, true, ' ', ""},
    };
    for (const Caso &caso : casos)
        EXPECT_EQ(FormatarCampo(caso.texto, caso.tamanho, caso.esquerda, caso.preenchimento), caso.esperado)
            << caso.texto.toStdString();
}

TEST(LinhaDigitavel, CodesShorterThan44DigitsGiveShortFieldsAndOtherCharactersAreRefused)
{
    EXPECT_EQ(TRLCobCodBar("0019").MontarLinhaDigitavel(), "00190. 0. 0.  ");
    TRLCobCodBar longo("0019");
    longo.SetTamanhoNossoNumero(17);
    EXPECT_EQ(longo.MontarLinhaDigitavel(), "00190. 0. 0  ");
    EXPECT_EQ(TRLCobCodBar("00193101600000150000000000456712341234567818").MontarLinhaDigitavel(),
              "00190.00009 00456.712348 12345.678184 3 10160000015000");
    try {
        // Both letters are invalid; the message names A, the first one.
        TRLCobCodBar("00A93101600000150000000000456712341234567B18").MontarLinhaDigitavel();
        ADD_FAILURE() << "no ERLBoleto";
    } catch (const ERLBoleto &e) {
        EXPECT_EQ(e.Message(), "'A' não é um valor inteiro válido");
    }
}

TEST(CodigoBarraFEBRABAN, DueDatesOutsideFourDigitYearsAreWrittenAsTheDateWritesThem)
{
    const TConvenioCodigoBarra convenio = CodigoBarraExemplo::ConvenioFebraban("1", "6");
    for (const QDate &data : {QDate(999, 12, 31), QDate(12345, 3, 10)}) {
        const QString livre = data.toString("yyyyMMdd") + "004567";
        // The zeros fill what date and id leave of 25: an eight-character date and the six digits
        // of the id leave 11, a nine-character date leaves 10.
        const QString corpo = "816" "00000015000" "0123" + livre + QString(std::max(0, int(25 - livre.size())), '0');
        const TDamCodigoBarra dam = CodigoBarraExemplo::Dam(4567, 150.00, data);
        if (corpo.size() == 43) {
            EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(dam, &convenio),
                      corpo.left(3) + CalcularModulo10(corpo) + corpo.mid(3));
        } else {
            try {
                TFuncoesCodigoBarra::CodigoBarra(dam, &convenio);
                ADD_FAILURE() << "no ECodigoBarra for " << corpo.toStdString();
            } catch (const ECodigoBarra &e) {
                EXPECT_TRUE(e.Message().endsWith(": " + corpo)) << e.Message().toStdString();
            }
        }
    }
}
