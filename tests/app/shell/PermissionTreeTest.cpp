/*
 * Tests the permission tree on two kinds of data: small trees built by hand, which pin down the
 * order of walking, the lookup by exact name and the failure on an empty tree, and the
 * default-constructed tree, which holds the program's own catalogue. For the catalogue the tests
 * compare the names found by the walk with a list of keys in use and then descend from the root by
 * child name to check the nesting. Lookups take the first match in pre-order, so the catalogue has
 * to hold each name once.
 */
#include "TestHelpers.h"

#include "uPermissoes.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Calls nest, so a whole subtree is written as one expression; without the last argument the node
// is a leaf.
RPermissionAttributes node(const QString &name, const QString &description, std::vector<RPermissionAttributes> children = {})
{
    return RPermissionAttributes::Create(name, description, children);
}

// root -> A (A1, A2), B; "A2" also names B's description test below.
TPermissionTree smallTree()
{
    // An explicit empty entry list gives a tree with nothing in it, unlike the default
    // constructor, which fills in the catalogue.
    TPermissionTree tree(TPermissionTree::TEntries{});
    // The entry's key differs from the root's name, so the tests can tell the two apart:
    // First().first is "qualquer" while the walk starts with "ROOT".
    tree.Add(QStringLiteral("qualquer"),
             node("ROOT", "Raiz", {node("A", "Primeiro", {node("A_1", "Folha 1"), node("A_2", "Folha 2")}), node("B", "Segundo")}));
    return tree;
}

// Every key text the desktop's menus, forms, services, report launchers and migrations use.
const QStringList usedKeys = QStringLiteral(
    "ACE_GRU ACE_LOG ACE_PER ACE_USU LAN_ALV_CAN LAN_ALV_DUP LAN_ALV_EDI LAN_ALV_EMI LAN_ALV_INS LAN_ALV_MENU LAN_CERT "
    "LAN_CERT_EMI LAN_CERT_INS LAN_CERT_MENU LAN_DAM_BAI LAN_DAM_CAN LAN_DAM_DUP LAN_DAM_EDI LAN_DAM_EMI LAN_DAM_INS "
    "LAN_DAM_MENU LAN_DAM_RET LAN_DAM_RET_DEL LAN_DAM_RET_EDI LAN_DAM_RET_IMP LAN_DAM_VENC LAN_DIRF LAN_DIRF_EXP "
    "LAN_DIRF_MENU LAN_HABITE_CAN LAN_HABITE_DUP LAN_HABITE_EDI LAN_HABITE_EMI LAN_HABITE_INS LAN_HABITE_MENU LAN_IMO_BCI "
    "LAN_IMO_CAN LAN_IMO_DUP LAN_IMO_EDI LAN_IMO_INS LAN_IMO_ISE LAN_IMO_MENU LAN_IPTU LAN_IPTU_IMP_PREV "
    "LAN_IPTU_LANC_CAN_EMI LAN_IPTU_LANC_CAN_PRO LAN_IPTU_LANC_EMI LAN_IPTU_LANC_IMP_CARN LAN_IPTU_LANC_IMP_MEMO "
    "LAN_IPTU_LANC_PROC LAN_IPTU_LANC_VER LAN_IPTU_LOTE_CAN LAN_IPTU_LOTE_EDI LAN_IPTU_LOTE_IMP_BAIX "
    "LAN_IPTU_LOTE_IMP_IMOB LAN_IPTU_LOTE_IMP_PROP LAN_IPTU_LOTE_IMP_PROT LAN_IPTU_LOTE_INS LAN_IPTU_MENU LAN_ITBI_CAN "
    "LAN_ITBI_DUP LAN_ITBI_EDI LAN_ITBI_EMI LAN_ITBI_INS LAN_ITBI_MENU LAN_NF_CAN LAN_NF_DUP LAN_NF_EDI LAN_NF_EMI "
    "LAN_NF_INS LAN_NF_MENU PAR_EMPRESA PAR_IPTU PAR_IPTU_DEL PAR_IPTU_EDI PAR_IPTU_IMP PAR_IPTU_INS PAR_IPTU_MENU REL "
    "REL_ALV REL_ALV_CAN REL_ALV_EMI REL_DAM REL_DAM_CAN REL_DAM_EMI REL_DAM_PAG REL_DIRF REL_HABITE REL_HABITE_CAN "
    "REL_HABITE_EMI REL_IMO REL_IMO_BAIR REL_IMO_FAT REL_IMO_LOGR REL_INSS REL_IRRF REL_ITBI REL_ITBI_CAN REL_ITBI_EMI "
    "REL_NF REL_NF_CAN REL_NF_EMI REL_NF_EMI_P REL_NF_EMI_S REL_NF_EMI_T REL_REC_APU TAB_BAI TAB_BAI_MENU TAB_BANC TAB_BANC_MENU TAB_CAN TAB_CAN_MENU TAB_CART "
    "TAB_CART_MENU TAB_CONTRIB_DEL TAB_CONTRIB_EDI TAB_CONTRIB_INS TAB_CONTRIB_MENU TAB_CONV TAB_CONV_MENU TAB_INSS "
    "TAB_INSS_MENU TAB_IR TAB_IR_MENU TAB_ISENCAO TAB_ISENCAO_MENU TAB_LOC TAB_LOC_MENU TAB_LOGR TAB_LOGR_IMP "
    "TAB_LOGR_MENU TAB_MODELO_CERTIDAO TAB_MODELO_CERTIDAO_DEL TAB_MODELO_CERTIDAO_EDI TAB_MODELO_CERTIDAO_INS "
    "TAB_MODELO_CERTIDAO_MENU TAB_NAT_ITBI TAB_NAT_ITBI_MENU TAB_REC TAB_REC_MENU TAB_SELIC TAB_SELIC_MENU TAB_SERV "
    "TAB_SERV_DEL TAB_SERV_EDI TAB_SERV_INS TAB_SERV_MENU TAB_TOMADOR TAB_TOMADOR_MENU TAB_TP_ALV TAB_TP_ALV_MENU "
    "TAB_TP_LOGR TAB_TP_LOGR_MENU TAB_UFIR TAB_UFIR_MENU UTI_DADOS UTI_DADOS_BAK UTI_DADOS_RES")
                                    .split(QLatin1Char(' '));

// The permission prefixes of the registry forms that the main menu opens.
const QStringList registryPrefixes = QStringLiteral(
    "TAB_IR TAB_UFIR TAB_INSS TAB_TOMADOR TAB_LOC TAB_ISENCAO TAB_CAN TAB_TP_ALV TAB_TP_LOGR TAB_SERV TAB_REC "
    "TAB_NAT_ITBI TAB_CONV TAB_LOGR TAB_BAI TAB_CART TAB_BANC TAB_MODELO_CERTIDAO")
                                            .split(QLatin1Char(' '));

// Looks at direct children only, so a key nested one level too deep counts as missing. The result
// points into the parent's own Permissions: it is valid only while that parent exists, and nullptr
// means no child has the name.
const RPermissionAttributes *childNamed(const RPermissionAttributes &parent, const QString &name)
{
    for (const RPermissionAttributes &child : parent.Permissions)
        if (child.Name == name)
            return &child;
    return nullptr;
}

} // namespace

TEST(PermissionTreeTest, WalksTheFirstEntryInPreOrder)
{
    TPermissionTree tree = smallTree();
    EXPECT_EQ(tree.GetPermissionNames(), QStringList({"ROOT", "A", "A_1", "A_2", "B"}));
    EXPECT_EQ(tree.First().second.Name, "ROOT");
    EXPECT_EQ(tree.First().first, "qualquer");

    // The last three keys must miss: names are case-sensitive, a prefix such as "A_" is no match,
    // and the empty string names nothing. A miss gives false and an empty description, not an
    // exception.
    const struct {
        const char *key;
        bool contained;
        const char *description;
    } cases[] = {{"ROOT", true, "Raiz"}, {"A_2", true, "Folha 2"}, {"B", true, "Segundo"},
                 {"a_2", false, ""},     {"A_", false, ""},        {"", false, ""}};
    for (const auto &c : cases) {
        EXPECT_EQ(tree.ContainsPermission(c.key), c.contained) << c.key;
        EXPECT_EQ(tree.GetPermissionDescription(c.key), QString::fromUtf8(c.description)) << c.key;
    }

    // A second entry changes nothing; a name on an inner node and a later leaf: the inner node counts.
    tree.Add(QStringLiteral("outra"), node("OUTRA", "Outra", {node("X", "x")}));
    EXPECT_EQ(tree.GetPermissionNames(), QStringList({"ROOT", "A", "A_1", "A_2", "B"}));
    EXPECT_FALSE(tree.ContainsPermission("X"));
    TPermissionTree repeated(TPermissionTree::TEntries{});
    // Pre-order reaches the inner D before the leaf D, so its description wins, while the list of
    // names keeps both: R, D, E, D.
    repeated.Add("r", node("R", "Raiz", {node("D", "Interno", {node("E", "e")}), node("D", "Folha")}));
    EXPECT_EQ(repeated.GetPermissionDescription("D"), "Interno");
    EXPECT_EQ(repeated.GetPermissionNames(), QStringList({"R", "D", "E", "D"}));
}

TEST(PermissionTreeTest, EmptyTreeRaisesOnEveryOperation)
{
    // An empty tree has no first entry to start from, so the searches raise like First() does
    // instead of reporting a miss.
    const TPermissionTree tree(TPermissionTree::TEntries{});
    EXPECT_THROW(tree.First(), EInvalidOpException);
    EXPECT_THROW(tree.ContainsPermission("A"), EInvalidOpException);
    EXPECT_THROW(tree.GetPermissionDescription("A"), EInvalidOpException);
    EXPECT_THROW(tree.GetPermissionNames(), EInvalidOpException);
}

TEST(PermissionTreeTest, CatalogueHoldsEveryKeyOnceNestedByMenuArea)
{
    const TPermissionTree tree; // the program's catalogue
    // The walk covers the first entry only, so a second entry in the catalogue would hold keys
    // that no lookup finds.
    ASSERT_EQ(tree.Count(), 1);
    const QStringList names = tree.GetPermissionNames();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "a name occurs twice";
    // Upper-case words joined by single underscores: TAB_TP_ALV passes, while a digit, a trailing
    // underscore or a double one fails.
    static const QRegularExpression keyForm(QStringLiteral("^[A-Z]+(_[A-Z]+)*$"));
    for (const QString &name : names) {
        EXPECT_TRUE(keyForm.match(name).hasMatch()) << qPrintable(name);
        // An unknown name also yields an empty text, so an entry without a description could not
        // be told from a missing one.
        EXPECT_FALSE(tree.GetPermissionDescription(name).isEmpty()) << qPrintable(name);
    }
    for (const QString &key : usedKeys)
        EXPECT_EQ(names.count(key), 1) << qPrintable(key);
    // Guards the list itself: a missing blank at the end of one of the joined literals would fuse
    // two keys into one and lower the count.
    EXPECT_EQ(usedKeys.size(), 158);
    // The keys that migration 32 renamed live on only under their new names.
    for (const char *renamed : {"TAB_ATIV", "TAB_ATIV_MENU", "TAB_ATIV_INS", "TAB_ATIV_EDI", "TAB_ATIV_DEL", "REL_NF_EMI_A"})
        EXPECT_EQ(names.count(QString::fromLatin1(renamed)), 0) << renamed;

    // A registry prefix groups its own keys.
    const RPermissionAttributes root = tree.First().second;
    // The loop also covers keys that the list above leaves out, such as TAB_BAI_INS, TAB_BAI_EDI
    // and TAB_BAI_DEL.
    for (const QString &prefix : registryPrefixes) {
        const RPermissionAttributes *tabelas = childNamed(root, "TAB");
        ASSERT_NE(tabelas, nullptr);
        const RPermissionAttributes *group = childNamed(*tabelas, prefix);
        ASSERT_NE(group, nullptr) << qPrintable(prefix);
        for (const char *suffix : {"_MENU", "_INS", "_EDI", "_DEL"})
            EXPECT_NE(childNamed(*group, prefix + QLatin1String(suffix)), nullptr) << qPrintable(prefix + suffix);
    }
    // Menu areas above their keys; descriptions from the menus.
    const RPermissionAttributes *relatorios = childNamed(root, "REL");
    ASSERT_NE(relatorios, nullptr);
    EXPECT_EQ(relatorios->Description, "Relatórios");
    EXPECT_NE(childNamed(*childNamed(*relatorios, "REL_NF"), "REL_NF_EMI_T"), nullptr);
    const RPermissionAttributes *utilitarios = childNamed(root, "UTI");
    ASSERT_NE(utilitarios, nullptr);
    EXPECT_NE(childNamed(*childNamed(*utilitarios, "UTI_DADOS"), "UTI_DADOS_BAK"), nullptr);
    EXPECT_EQ(tree.GetPermissionDescription("TAB_BAI"), "Tabela de Bairros");
    EXPECT_EQ(tree.GetPermissionDescription("TAB_BAI_INS"), "Inserir");
    EXPECT_EQ(tree.GetPermissionDescription("UTI_DADOS_RES"), "Restaurar Backup");
}
