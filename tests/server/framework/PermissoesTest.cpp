// The permission catalogues: keys, order, search and marks.

#include "Acesso.Permissoes.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Tarvik::Acesso;

// Checks the shape, search and marks of two permission trees, and the JSON a node is written as.
// getAllPermissions flattens a tree into a list of keys, which gives the counts, the ends and the
// overlap. GetPermission finds the node of one key in the same tree, and Exists, Description and
// Selecionar are held to the same exact match. Each test builds its own trees, so a mark set in
// one is not seen by another.
TEST(Permissoes, CataloguesHoldEveryKeyOnceInOrder)
{
    const QStringList acesso = TAcessoPermissao(true).getAllPermissions();
    EXPECT_EQ(acesso.size(), 33);
    EXPECT_EQ(acesso.first(), QStringLiteral("acesso"));
    EXPECT_EQ(acesso.last(), QStringLiteral("acesso.tab.usuariosolic.deletar"));

    const QStringList klv = TKlvPermissao(true).getAllPermissions();
    EXPECT_EQ(klv.size(), 217);
    EXPECT_EQ(klv.mid(0, 4), (QStringList{"klv", "par", "par.empresa", "par.iptu"}));
    EXPECT_EQ(klv.last(), QStringLiteral("UTI_DADOS_RES"));

    // The set drops repeats, so 33 + 217 = 250 entries remain just when no key occurs twice,
    // within one catalogue or across both.
    QSet<QString> all;
    for (const QString &key : acesso + klv)
        all.insert(key);
    EXPECT_EQ(all.size(), 33 + 217);
}

TEST(Permissoes, SearchMatchesWholeKeysExactly)
{
    TKlvPermissao klv(true);
    struct Case {
        const char *Key;
        bool Exists;
        const char *Description;
    };
    const Case cases[] = {
        {"tab.ir", true, "Tabela de IR"},
        {"TAB_UFIR_MENU", true, "Visualizar Menu"},
        {"TAB_IR_MENU", false, ""},
        {"TAB.IR", false, ""},
        {"LAN_DAM_RET_DEL", true, "Excluir Retorno"},
        {"LAN_NF_EMI", true, "Emitir/Imprimir"},
        {"REL_NF_EMI", true, "Relação de N.F. Emitidas"},
        {"TAB_LOGR_IMP", true, "Imprimir"},
        {"par.empresa", true, "Parâmetros da Empresa"},
        {"acesso.par.empresa", false, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(klv.Exists(QString::fromUtf8(c.Key)), c.Exists) << c.Key;
        EXPECT_EQ(klv.Description(QString::fromUtf8(c.Key)), QString::fromUtf8(c.Description)) << c.Key;
    }

    // The combined root the profile resource answers: an unnamed node over both catalogues.
    TPermissao root(true);
    root.Permissoes().push_back(std::make_shared<TAcessoPermissao>(true));
    root.Permissoes().push_back(std::make_shared<TKlvPermissao>(true));
    EXPECT_EQ(root.GetPermission(QStringLiteral("LAN_NF_EMI"))->Descricao(), QStringLiteral("Emitir/Imprimir"));
    // An empty key finds the unnamed root itself, while an unknown key gives null, so a caller
    // must test the result before using it.
    EXPECT_EQ(root.GetPermission(QString()), &root);
    EXPECT_EQ(root.GetPermission(QStringLiteral("nada")), nullptr);

    klv.Selecionar(QStringLiteral("REL_DAM"));
    // Marking an unknown key must neither fail nor mark another node: the loop below collects the
    // marks and expects REL_DAM alone.
    klv.Selecionar(QStringLiteral("nada"));
    EXPECT_TRUE(klv.GetPermission(QStringLiteral("REL_DAM"))->Selecionado());
    // REL_DAM is a prefix of this key, so a mark set by prefix would show up here.
    EXPECT_FALSE(klv.GetPermission(QStringLiteral("REL_DAM_EMI"))->Selecionado());
    QStringList marked;
    for (const QString &key : klv.getAllPermissions())
        if (klv.GetPermission(key)->Selecionado())
            marked << key;
    EXPECT_EQ(marked, QStringList{"REL_DAM"});
}

TEST(Permissoes, NodesAreWrittenInMemberOrder)
{
    TPermissao root(false);
    const auto leaf = root.Add(QStringLiteral("x.a"), QStringLiteral("Á"));
    const auto node = root.Add(QStringLiteral("x"), QStringLiteral("X"), {leaf});
    EXPECT_FALSE(node->OwnsObjects());
    // Compared as raw bytes, since a parsed object would hide the order of the members.
    EXPECT_EQ(node->ToJson().Bytes(),
              QByteArray("{\"Permissao\":\"x\",\"Descricao\":\"X\",\"Selecionado\":false,\"Permissoes\":[{\"Permissao\":\"x.a\","
                         "\"Descricao\":\"Á\",\"Selecionado\":false,\"Permissoes\":[],\"OwnsObjects\":false}],\"OwnsObjects\":false}"));
    EXPECT_TRUE(root.Permissoes().empty()); // Add attaches nothing
}
