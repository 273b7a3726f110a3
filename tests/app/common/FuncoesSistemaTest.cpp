/*
 * Exercises the desktop and file helpers of TFuncoes without touching the real desktop. Each
 * desktop test first creates a TScriptedUserInteraction, calls the helper, and then reads back
 * from the script what was requested, filtered by kind. The helpers are not handed the script, so
 * it has to exist before the first call. The file test works on real files in a temporary folder
 * instead.
 */
#include "Tarvik.UI.Interaction.Script.h"
#include "UFuncoes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Tarvik::TScriptedUserInteraction;
using TKind = TScriptedUserInteraction::TKind;

TEST(FuncoesSistema, AbrirURLOpensAddressesAndFilesThroughTheDesktop)
{
    TScriptedUserInteraction ui;
    struct Case {
        const char *given;
        const char *opened;
    } cases[] = {
        {"https://www8.receita.fazenda.gov.br/SIMPLESNACIONAL/aplicacoes.aspx?id=21",
         "https://www8.receita.fazenda.gov.br/SIMPLESNACIONAL/aplicacoes.aspx?id=21"},
        {"www.exemplo.gov.br", "http://www.exemplo.gov.br"},
        {"/tmp/relatorio final.xlsx", "file:///tmp/relatorio final.xlsx"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(TFuncoes::AbrirURL(QString::fromUtf8(c.given))) << c.given;
    const auto opened = ui.Shown(TKind::OpenUrl);
    ASSERT_EQ(opened.size(), std::size(cases));
    for (size_t i = 0; i < opened.size(); ++i)
        EXPECT_EQ(opened[i].Text, QString::fromUtf8(cases[i].opened));

    // Blank text is refused before the desktop is asked, whereas the failing call after it is
    // still recorded. That makes the final count 4: three cases plus the one that failed.
    EXPECT_FALSE(TFuncoes::AbrirURL(QStringLiteral("  ")));
    ui.SetDesktopResult(false);
    EXPECT_FALSE(TFuncoes::AbrirURL(QStringLiteral("https://exemplo.gov.br")));
    EXPECT_EQ(ui.Shown(TKind::OpenUrl).size(), 4u);
}

TEST(FuncoesSistema, CreateProcessSimpleSplitsTheCommandLineWithoutAShell)
{
    TScriptedUserInteraction ui;
    // Quotes group words and are dropped; ";rm" arrives as a plain argument because no shell
    // interprets it.
    EXPECT_TRUE(TFuncoes::CreateProcessSimple(
        QStringLiteral("\"/opt/klv/atualizador\" --pasta \"/opt/klv/dados novos\" ;rm")));
    EXPECT_FALSE(TFuncoes::CreateProcessSimple(QStringLiteral("   ")));
    const auto started = ui.Shown(TKind::StartProcess);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Text, "/opt/klv/atualizador");
    EXPECT_EQ(started[0].Arguments, QStringList({"--pasta", "/opt/klv/dados novos", ";rm"}));
}

TEST(FuncoesSistema, MatarProcessoAsksTheDesktopToEndTheProcesses)
{
    TScriptedUserInteraction ui;
    // The script ends no process until a count is set, so the first call returns false, yet it is
    // recorded. The request for KLV27R is therefore entry 1.
    EXPECT_FALSE(TFuncoes::MatarProcesso(QStringLiteral("atualizador")));
    ui.SetTerminatedCount(2);
    EXPECT_TRUE(TFuncoes::MatarProcesso(QStringLiteral("KLV27R")));
    const auto ended = ui.Shown(TKind::TerminateProcesses);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].Text, "KLV27R");
}

TEST(FuncoesSistema, ListarArquivosAndGetFileSize)
{
    QTemporaryDir dir;
    // The ASSERT inside returns from the lambda only, which is why it must return void. The QFile
    // closes on leaving, so the data is on disk before it is listed or measured.
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write(QStringLiteral("b.txt"), "12345");
    write(QStringLiteral("A.TXT"), "");
    write(QStringLiteral(".oculto.txt"), "x");
    write(QStringLiteral("c.log"), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta.txt")));

    // The matches join the entries already in the list and the whole is sorted ignoring case. The
    // pattern ignores case too, takes folders and skips hidden files.
    QStringList list{QStringLiteral("zeta"), QStringLiteral("Beta")};
    TFuncoes::ListarArquivos(dir.filePath(QStringLiteral("*.txt")), list);
    EXPECT_EQ(list, QStringList({"A.TXT", "b.txt", "Beta", "pasta.txt", "zeta"}));
    QStringList none;
    TFuncoes::ListarArquivos(dir.filePath(QStringLiteral("nada/*.txt")), none);
    EXPECT_TRUE(none.isEmpty());

    // An empty file gives 0, so -1 is kept for a path that is missing, empty or a folder.
    struct Case {
        QString file;
        int64_t size;
    } cases[] = {
        {dir.filePath(QStringLiteral("b.txt")), 5},
        {dir.filePath(QStringLiteral("A.TXT")), 0},
        {dir.filePath(QStringLiteral("falta.txt")), -1},
        {dir.filePath(QStringLiteral("pasta.txt")), -1},
        {QStringLiteral("/"), -1},
        {QString(), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFuncoes::getFileSize(c.file), c.size) << qPrintable(c.file);
}
