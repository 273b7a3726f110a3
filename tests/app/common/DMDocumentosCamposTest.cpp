// The calculated fields of the documents' queries, as the report engine calls them: on rows in
// memory, by the names the templates give.

#include "TestHelpers.h"

#include "Tarvik.Report.Expression.h"
#include "UDMDocumentos.h"

using namespace Tarvik;

namespace {

// Runs one calculated field: the hook is found by name and given a function that reads the row. A
// field the row lacks reads as an invalid QVariant, the default of QHash::value.
QVariant calcular(const QString &AGancho, const QVariantHash &ALinha)
{
    // Registration must precede the lookup. It runs again for each case, so it has to bear being
    // repeated.
    RegistrarCamposCalculadosDocumentos();
    const TReportFieldHook gancho = TReportCalculatedFields::Find(AGancho);
    // A wrong name in the table stops the test with a reason instead of calling an empty hook.
    if (!gancho)
        throw std::runtime_error("gancho não registrado");
    return gancho([&ALinha](const QString &campo) { return ALinha.value(campo); });
}

} // namespace

TEST(DMDocumentosCamposCalculados, StateNamesAmountsInWordsDocumentsAndValidity)
{
    struct TCaso {
        const char *Gancho;
        QVariantHash Linha;
        QString Esperado;
    };
    // The validity counts both end days: 10 May to 8 August 2024 are 90 days apart and read 91.
    // The hour of issue does not shorten it, as the 14:30 case shows.
    const TCaso casos[] = {
        {"UfDescricao", {{"UF", "SP"}}, QStringLiteral("DE SÃO PAULO")},
        {"UfDescricao", {{"UF", "BA"}}, QStringLiteral("DA BAHIA")},
        {"UfDescricao", {{"UF", "PI"}}, QStringLiteral("DO PIAUÍ")},
        {"UfDescricao", {{"UF", "XX"}}, QString()}, // no state: the print reads "ESTADO " alone
        {"UfDescricao", {{"UF", QVariant()}}, QString()},
        {"NotaUfDescricao", {{"T_UF", "RJ"}}, QStringLiteral("DO RIO DE JANEIRO")},
        {"NotaValorTotalExtenso", {{"NOTA_VALOR_TOTAL", 1.5}}, QStringLiteral("( UM REAL E CINQUENTA CENTAVOS )")},
        {"NotaValorTotalExtenso", {{"NOTA_VALOR_TOTAL", 1001}}, QStringLiteral("( UM MIL, UM REAIS )")},
        {"CertidaoCpfCnpjDescricao", {{"CONTRIBUINTE_TIPO", "F"}, {"CONTRIBUINTE_CPF_CNPJ", "52998224725"}},
         QStringLiteral("529.982.247-25")},
        {"CertidaoCpfCnpjDescricao", {{"CONTRIBUINTE_TIPO", "J"}, {"CONTRIBUINTE_CPF_CNPJ", "11222333000181"}},
         QStringLiteral("11.222.333/0001-81")},
        // valid until its issue day: one day
        {"CertidaoValidadeComplemento",
         {{"DATA_HORA_EMISSAO", QDateTime(QDate(2024, 5, 10), QTime(14, 30))}, {"VALIDADE", QDate(2024, 5, 10)}},
         QStringLiteral("1(um)")},
        {"CertidaoValidadeComplemento",
         {{"DATA_HORA_EMISSAO", QDateTime(QDate(2024, 5, 10), QTime(0, 0))}, {"VALIDADE", QDate(2024, 8, 8)}},
         QStringLiteral("91(noventa e um)")},
    };
    // Through toString an invalid QVariant also compares equal to the empty text expected for an
    // unknown or null state.
    for (const TCaso &caso : casos)
        EXPECT_EQ(calcular(QString::fromLatin1(caso.Gancho), caso.Linha).toString(), caso.Esperado) << caso.Gancho;
}

