// Templates are checked whole when they load: every fault names the file, where it is and what.

#include "ReportTestSupport.h"
#include "TestHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// A small valid template; each case below breaks one thing in it.
QJsonObject baseTemplate()
{
    // The text uses a declared field and a declared variable, so the base passes the name checks
    // that the cases below break with [Itens.NADA] and [ninguem]. JSON that does not parse would
    // give an empty object here, not an error.
    return QJsonDocument::fromJson(R"({
      "format": 1, "name": "base",
      "variables": { "usuario": "" },
      "datasets": [ { "name": "Itens", "fields": ["CODIGO", "VALOR"] } ],
      "pages": [ { "name": "P", "data": [ { "name": "Linha", "dataset": "Itens", "height": 5, "objects": [
          { "name": "Codigo", "left": 0, "top": 0, "width": 30, "height": 5, "text": "[Itens.CODIGO] [usuario]" } ] } ] } ]
    })").object();
}

// Adds an object after Codigo in the first data band of the first page, so that a case carries its
// fault inside a template that is otherwise valid.
QJsonObject withObject(const QJsonObject &object)
{
    QJsonObject json = baseTemplate();
    // QJson's toArray and toObject give copies, so the way down takes a copy of each level, and
    // changing one leaves the template itself as it was.
    QJsonArray pages = json[QStringLiteral("pages")].toArray();
    QJsonObject page = pages[0].toObject();
    QJsonArray data = page[QStringLiteral("data")].toArray();
    QJsonObject band = data[0].toObject();
    QJsonArray objects = band[QStringLiteral("objects")].toArray();
    objects.append(object);
    // The copies go back from the innermost outwards. With one level left out the added object
    // would be lost, and the case would load the plain base template.
    band[QStringLiteral("objects")] = objects;
    data[0] = band;
    page[QStringLiteral("data")] = data;
    pages[0] = page;
    json[QStringLiteral("pages")] = pages;
    return json;
}

// The defaults put the object from 0 to 30, where Codigo already is, and the height of 5 equals
// the band's. Cases that are not about position can leave both out.
QJsonObject textObject(const QString &name, const QString &text, double left = 0, double width = 30)
{
    return QJsonObject{{"name", name}, {"left", left}, {"top", 0}, {"width", width}, {"height", 5}, {"text", text}};
}

// Loads the template and answers the text of the EReportTemplateError it raises. The path passed
// in is what the cases look for as the file in that text.
QString loadFault(const QJsonObject &json)
{
    return messageOf<EReportTemplateError>([&] { TReportTemplate::FromJson(json, QStringLiteral("reports/teste.json")); });
}

} // namespace

// Guards the fault cases: if the base itself were refused, their messages could come from a fault
// they did not put in.
TEST(ReportTemplate, BaseTemplateLoads)
{
    auto reportTemplate = TReportTemplate::FromJson(baseTemplate(), QStringLiteral("reports/teste.json"));
    EXPECT_EQ(reportTemplate->Pages.size(), 1u);
}

TEST(ReportTemplate, FaultsAreRefusedWithFileObjectAndFault)
{
    QJsonObject unknownBandKey = baseTemplate();
    // Replacing the whole pages array also drops the Codigo object. With the key misspelt the band
    // has no height either, yet the message has to name the unknown key.
    unknownBandKey[QStringLiteral("pages")] = QJsonDocument::fromJson(R"([ { "name": "P",
        "data": [ { "name": "Linha", "dataset": "Itens", "heigth": 5 } ] } ])").array();
    QJsonObject undeclaredDataSet = baseTemplate();
    // The base declares Itens alone, so Outros refers to a data set that does not exist.
    undeclaredDataSet[QStringLiteral("pages")] = QJsonDocument::fromJson(R"([ { "name": "P",
        "data": [ { "name": "Linha", "dataset": "Outros", "height": 5 } ] } ])").array();
    QJsonObject missingFragment = baseTemplate();
    missingFragment[QStringLiteral("pages")] = QJsonDocument::fromJson(R"([ { "name": "P",
        "pageHeader": { "include": "cabecalho_inexistente" } } ])").array();
    QJsonObject wrongVersion = baseTemplate();
    wrongVersion[QStringLiteral("format")] = 2;
    QJsonObject unknownKind = withObject(textObject(QStringLiteral("Estranho"), QString()));
    QJsonObject estranho = textObject(QStringLiteral("Estranho"), QString());
    // Set before withObject runs, because that stores a copy: a later change to estranho would not
    // reach the template.
    estranho[QStringLiteral("kind")] = QStringLiteral("chart");
    unknownKind = withObject(estranho);

    // Positions count characters from 1. In "Total [Itens.NADA]" the bracket is character 7 and
    // the fault is given at 8, where the name begins; in "a [Itens.CODIGO" the bracket is
    // character 3 and is itself the position given. The object outside its band runs from 180 to
    // 200. The second Codigo starts at 40, clear of the first one's 0 to 30, so only the name
    // clashes.
    const struct {
        const char *name;
        QJsonObject json;
        QStringList expected; // every piece must be in the message
    } cases[] = {
        {"object outside its band", withObject(textObject(QStringLiteral("Valor"), QStringLiteral("x"), 180, 20)),
         {"reports/teste.json", "objeto \"Valor\"", "banda \"Linha\"", "fora da banda"}},
        {"unknown object kind", unknownKind, {"reports/teste.json", "objeto \"Estranho\"", "tipo desconhecido \"chart\""}},
        {"unknown key", unknownBandKey, {"reports/teste.json", "banda \"Linha\"", "propriedade desconhecida \"heigth\""}},
        {"undeclared data set", undeclaredDataSet, {"reports/teste.json", "banda \"Linha\"", "não declarado \"Outros\""}},
        {"missing fragment", missingFragment, {"reports/teste.json", "fragmento \"cabecalho_inexistente\" não encontrado"}},
        {"format version", wrongVersion, {"reports/teste.json", "versão de formato"}},
        {"unknown field", withObject(textObject(QStringLiteral("Campo"), QStringLiteral("Total [Itens.NADA]"))),
         {"objeto \"Campo\"", "Campo desconhecido \"Itens.NADA\"", "(posição 8)"}},
        {"unknown variable", withObject(textObject(QStringLiteral("Var"), QStringLiteral("[ninguem]"))),
         {"objeto \"Var\"", "Nome desconhecido \"ninguem\""}},
        {"unclosed bracket", withObject(textObject(QStringLiteral("Aberto"), QStringLiteral("a [Itens.CODIGO"))),
         {"objeto \"Aberto\"", "Colchete sem fechamento (posição 3)"}},
        {"repeated name", withObject(textObject(QStringLiteral("Codigo"), QString(), 40)),
         {"objeto \"Codigo\"", "nome repetido"}},
        {"unknown group", withObject(textObject(QStringLiteral("Grupos"), QStringLiteral("[GROUPS('X')]"), 40)),
         {"objeto \"Grupos\"", "Grupo desconhecido \"X\""}},
    };
    for (const auto &c : cases) {
        const QString message = loadFault(c.json);
        for (const QString &piece : c.expected)
            EXPECT_TRUE(message.contains(piece)) << c.name << ": " << message.toStdString();
    }
}

TEST(ReportTemplate, TemplateBuiltByCodePrintsLikeAFile)
{
    // A listing of grid columns is built in code as JSON and checked the same way.
    QJsonObject json = baseTemplate();
    auto reportTemplate = TReportTemplate::FromJson(json, QStringLiteral("grade"));
    TReport report(reportTemplate);
    // VALOR is given although no text prints it: the data set declares it, and rows without it are
    // refused.
    report.SetRows(QStringLiteral("Itens"), Rows({QStringLiteral("CODIGO"), QStringLiteral("VALOR")}, {{1, 2.5}, {2, 3.5}}));
    report.SetVariable(QStringLiteral("usuario"), QStringLiteral("ana"));
    // The band prints once per row, and [usuario] takes the value set on the report over the
    // template's empty default, so the row with CODIGO 1 gives "1 ana".
    EXPECT_EQ(AllTexts(*report.Prepare()), (QStringList{QStringLiteral("1 ana"), QStringLiteral("2 ana")}));
}

TEST(ReportTemplate, RowsMissingADeclaredFieldAreRefused)
{
    TReport report(TReportTemplate::FromJson(baseTemplate(), QStringLiteral("base")));
    EXPECT_TRUE(messageOf<EReportRunError>([&] {
                    // The refusal comes when the rows are handed over, before anything is
                    // prepared, and names the field that is absent.
                    report.SetRows(QStringLiteral("Itens"), Rows({QStringLiteral("CODIGO")}, {{1}}));
                }).contains(QStringLiteral("\"VALOR\"")));
    // The refused rows must not be kept: Prepare still finds the data set without rows and raises
    // an error of its own.
    EXPECT_TRUE(messageOf<EReportRunError>([&] { report.Prepare(); }).contains(QStringLiteral("sem linhas")));
}
