// The declarations that the schema does not show: models, audit marks, key kinds and cascades.

#include "DesktopDatabase.h"

#include <QMap>

using namespace Tarvik;

namespace {

// Returns the names of the mapped classes that pass the test, sorted, so the lists expected below
// are alphabetical and do not depend on the order in which the mapping holds its descriptors.
QStringList ClassesWhere(const std::function<bool(const TEntityDescriptor &)> &test)
{
    QStringList classes;
    for (const TEntityDescriptor *descriptor : DesktopMapping()->Descriptors())
        if (test(*descriptor))
            classes << descriptor->ClassName;
    classes.sort();
    return classes;
}

} // namespace

TEST(EntityMapping, ModelsAuditMarksAndKeyKinds)
{
    // Only the size is compared for the large groups; the small ones are spelled out by name, so a
    // failure there shows which class moved.
    auto count = [](const std::function<bool(const TEntityDescriptor &)> &test) {
        return ClassesWhere(test).size();
    };
    EXPECT_EQ(count([](auto &d) { return d.InModel(QStringLiteral("Klv")); }), 61);
    EXPECT_EQ(ClassesWhere([](auto &d) { return d.InModel(QStringLiteral("Security")); }),
              QStringList({"TGrupo", "TPermissao", "TUsuario"}));
    EXPECT_EQ(ClassesWhere([](auto &d) { return d.InModel(QStringLiteral("Log")); }),
              QStringList({"TLogGeralSync", "TLogTabela"}));
    // A class may belong to no model and still have a descriptor, which is why these two turn up
    // in the walk over the mapping.
    EXPECT_EQ(ClassesWhere([](auto &d) { return d.Models.isEmpty(); }),
              QStringList({"TParametroLogomarca", "TUsuarioProxyLogin"}));
    EXPECT_EQ(ClassesWhere([](auto &d) { return !d.Audited; }),
              QStringList({"TLogGeralSync", "TLogTabela", "TParametroLogomarca"}));

    // The key kinds add up to 51 + 2 + 15 = 68, the same total as the model groups above, 61 + 3 +
    // 2 + 2. Mapping a new class therefore changes one figure or list in each set.
    EXPECT_EQ(count([](auto &d) { return d.KeyKind == TKeyKind::Sequence; }), 51);
    EXPECT_EQ(ClassesWhere([](auto &d) { return d.KeyKind == TKeyKind::Guid; }),
              QStringList({"TParametro", "TParametroLogomarca"}));
    EXPECT_EQ(ClassesWhere([](auto &d) { return d.KeyKind == TKeyKind::Natural; }),
              QStringList({"TCnae", "TDamTipo", "TFator", "TGrupo", "TLcp116", "TMotivoSituacaoCadastral",
                           "TNaturezaItbi", "TNotaNumeracao", "TParametroIptu", "TSegmento", "TSituacaoCadastral",
                           "TUsuario", "TUsuarioConf", "TUsuarioProxyLogin", "TValor"}));
}

TEST(EntityMapping, AssociationCascades)
{
    // Every association not listed cascades nothing.
    const QMap<QString, TCascade> expected{
        {"TBairro.Cidade", TCascadeType::Save},
        {"TLogradouro.LogradouroTipo", TCascadeType::Save},
        {"TLogradouro.Cidade", TCascadeType::Save},
        {"TContribuinte.Logradouro", TCascadeType::Save},
        {"TContribuinte.Bairro", TCascadeType::Save},
        {"TContribuinte.Servico", TCascadeType::Save},
        {"TConvenio.Banco", TCascadeType::Save},
        {"TTomador.Logradouro", TCascadeType::Save},
        {"TTomador.Bairro", TCascadeType::Save},
        {"TDam.TipoDam", TCascadeType::Save},
        {"TDam.Contribuinte", TCascadeType::Save},
        {"TDam.Convenio", TCascadeType::Save},
        {"TContribuinte.Status", CascadeAllButRemove()},
        {"TNotaFiscal.Servico", CascadeAllButRemove()},
        {"TServico.Lcp116", CascadeAllButRemove()},
        {"TParametro.CertidaoModelo", CascadeAllButRemove()},
    };
    // The counter proves that the loops ran: with no associations to visit, the expectation inside
    // them would pass without checking a thing.
    int associations = 0;
    for (const TEntityDescriptor *descriptor : DesktopMapping()->Descriptors())
        for (const TAssociationInfo &association : descriptor->Associations) {
            ++associations;
            // The member name alone would be ambiguous, since TContribuinte and TTomador both have
            // a Bairro, so the key is class and member, as in "TDam.Convenio".
            const QString name = descriptor->ClassName + QLatin1Char('.') + association.Member;
            // For a name that is not in the map, value() returns a default-constructed TCascade,
            // which stands for no cascade. A cascade added to the mapping but not to the map fails
            // here under its own name, and so does one whose entry is misspelt.
            EXPECT_EQ(association.Cascade.toInt(), expected.value(name).toInt()) << name.toStdString();
        }
    // With 16 entries in the map, the other 19 of the 35 associations are expected to cascade
    // nothing.
    EXPECT_EQ(associations, 35);

    // The four owned lists cascade everything, orphans included.
    int lists = 0;
    for (const TEntityDescriptor *descriptor : DesktopMapping()->Descriptors())
        for (const TListInfo &list : descriptor->Lists) {
            ++lists;
            EXPECT_EQ(list.Cascade, CascadeAll()) << list.Member.toStdString();
        }
    // As with the associations, the exact count keeps an empty walk from passing.
    EXPECT_EQ(lists, 4);
}
