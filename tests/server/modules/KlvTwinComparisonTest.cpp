// The server's twin of the tax model against the desktop's model, in one process that registers
// both: every mapped detail of every class pair is compared, and the only differences are the
// known ones. The twin's explorer takes the twin's classes alone.

#include "Entidades.Klv.h"
#include "Klv.Entidades.h"
#include "Modulos.Registro.h"
#include "Tarvik.Persistence.Explorer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Tarvik;

namespace {

// Walks the table in its fixed order, so two equal sets of flags give the same text: Save, Merge,
// Refresh, Evict and Flush together read "save+merge+refresh+evict+flush", the form quoted in the
// expected differences. A flag without a row in the table leaves no trace in the text, so a new
// cascade type needs a row here to be compared at all.
QString klvTwinCascadeText(TCascade cascade)
{
    static const std::pair<TCascadeType, const char *> names[] = {
        {TCascadeType::Save, "save"},       {TCascadeType::Merge, "merge"}, {TCascadeType::Remove, "remove"},
        {TCascadeType::RemoveOrphans, "orphans"}, {TCascadeType::Refresh, "refresh"}, {TCascadeType::Evict, "evict"},
        {TCascadeType::Flush, "flush"}};
    QStringList parts;
    for (const auto &[type, name] : names)
        if (cascade.testFlag(type))
            parts << QString::fromLatin1(name);
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char('+'));
}

// The generator's name enters the text just for sequence keys, so it is compared for those alone.
// A kind that is neither Sequence nor Guid reads "natural". TParametro shows the result: "CNPJ
// natural" in the twin against "ID guid" on the desktop.
QString klvTwinKeyText(const TEntityDescriptor &d)
{
    const QString kind = d.KeyKind == TKeyKind::Sequence ? QStringLiteral("sequence ") + d.Generator
                         : d.KeyKind == TKeyKind::Guid   ? QStringLiteral("guid")
                                                         : QStringLiteral("natural");
    return d.Key().Name + QLatin1Char(' ') + kind;
}

// Folds the storage attributes into one text, so a column that differs in both length and
// precision still gives a single line. The member name and the secret flag are left out here
// because klvTwinDifferences compares them under labels of their own.
QString klvTwinColumnText(const TColumnInfo &c)
{
    return QStringLiteral("type %1 length %2 precision %3,%4 required %5 lazy %6")
        .arg(int(c.Type))
        .arg(c.Length)
        .arg(c.Precision)
        .arg(c.Scale)
        .arg(c.Required)
        .arg(c.Lazy);
}

// "Class.Member: what differs (twin | desktop)", one line per difference.
QStringList klvTwinDifferences(const TEntityDescriptor &twin, const TEntityDescriptor &desktop)
{
    QStringList out;
    const QString cls = twin.ClassName;
    // Twin value first, desktop value second; the finished line must match an entry of
    // klvTwinExpectedDifferences letter for letter, so a change of wording here means changing
    // that list too. With secret 1 in the twin and 0 on the desktop it writes "TImovel: SENHA_WEB
    // secret (1 | 0)". The four texts go into one arg call, so a percent sign inside a value is
    // not read as a place marker.
    auto differ = [&](const QString &what, const QString &t, const QString &d) {
        if (t != d)
            out << QStringLiteral("%1: %2 (%3 | %4)").arg(cls, what, t, d);
    };
    differ(QStringLiteral("table"), twin.Table, desktop.Table);
    differ(QStringLiteral("models"), twin.Models.join(QLatin1Char(',')), desktop.Models.join(QLatin1Char(',')));
    differ(QStringLiteral("audited"), QString::number(twin.Audited), QString::number(desktop.Audited));
    differ(QStringLiteral("key"), klvTwinKeyText(twin), klvTwinKeyText(desktop));
    // The schema: klv for every class of the model, none on the desktop.
    differ(QStringLiteral("schema"), twin.Schema, twin.Models.isEmpty() ? QString() : QStringLiteral("klv"));
    // In the two schema checks the right-hand value is the rule and not the other model's value.
    // Qt holds a null and an empty QString equal, so either passes as no schema.
    differ(QStringLiteral("desktop schema"), desktop.Schema, QString());

    // Both lists take just the columns the two models share, each in its own model's order. A
    // column found on one side is thus reported once, as missing, and does not also upset the
    // comparison of order.
    QStringList twinOrder, desktopOrder;
    for (const TColumnInfo &t : twin.Columns) {
        // Columns are paired by name and not by position, so one extra column does not shift the
        // pairs after it.
        auto d = std::find_if(desktop.Columns.begin(), desktop.Columns.end(), [&](const TColumnInfo &c) { return c.Name == t.Name; });
        if (d == desktop.Columns.end()) {
            out << QStringLiteral("%1.%2: only in the twin").arg(cls, t.Name);
            continue;
        }
        twinOrder << t.Name;
        differ(t.Name, klvTwinColumnText(t), klvTwinColumnText(*d));
        differ(t.Name + QStringLiteral(" member"), t.Member, d->Member);
        differ(t.Name + QStringLiteral(" secret"), QString::number(t.Secret), QString::number(d->Secret));
    }
    for (const TColumnInfo &d : desktop.Columns) {
        if (std::none_of(twin.Columns.begin(), twin.Columns.end(), [&](const TColumnInfo &c) { return c.Name == d.Name; }))
            out << QStringLiteral("%1.%2: only in the desktop").arg(cls, d.Name);
        else
            desktopOrder << d.Name;
    }
    if (twinOrder != desktopOrder) {
        // Told apart: the revenue lines (REC1_ ... REC5_) placed elsewhere, or any other order.
        static const QRegularExpression revenueLine(QStringLiteral("^REC[1-5]_"));
        // Takes the names by value: removeIf works on a copy, and the full orders stay whole for
        // the message below. "A REC1_X B" and "A B REC1_X" both come down to "A B" and count as a
        // move of revenue lines.
        auto withoutRevenueLines = [](QStringList names) {
            names.removeIf([](const QString &name) { return revenueLine.match(name).hasMatch(); });
            return names;
        };
        // A change of order among the revenue lines themselves lands in this branch too, since the
        // remaining names still agree.
        if (withoutRevenueLines(twinOrder) == withoutRevenueLines(desktopOrder))
            out << QStringLiteral("%1: order of the revenue-line columns").arg(cls);
        else
            out << QStringLiteral("%1: column order (%2 | %3)").arg(cls, twinOrder.join(QLatin1Char(' ')), desktopOrder.join(QLatin1Char(' ')));
    }

    // Associations are paired by member name, apart from the columns. What is a plain column in
    // one model and an association in the other therefore gives two lines, as TContribuinte does
    // with STATUS in the twin and Status on the desktop.
    for (const TAssociationInfo &t : twin.Associations) {
        const TAssociationInfo *d = desktop.FindAssociation(t.Member);
        if (!d) {
            out << QStringLiteral("%1.%2: association only in the twin").arg(cls, t.Member);
            continue;
        }
        // The two models use different C++ types for the same class, so the targets are compared
        // by class name through the catalog. Both target types must be registered, because the
        // results are used directly.
        const TEntityDescriptor *tTarget = TEntityCatalog::Find(t.TargetType);
        const TEntityDescriptor *dTarget = TEntityCatalog::Find(d->TargetType);
        differ(t.Member + QStringLiteral(" target"), tTarget->ClassName, dTarget->ClassName);
        differ(t.Member + QStringLiteral(" join"), t.Column, d->Column);
        differ(t.Member + QStringLiteral(" required"), QString::number(t.Required), QString::number(d->Required));
        differ(t.Member + QStringLiteral(" cascade"), klvTwinCascadeText(t.Cascade), klvTwinCascadeText(d->Cascade));
    }
    for (const TAssociationInfo &d : desktop.Associations)
        if (!twin.FindAssociation(d.Member))
            out << QStringLiteral("%1.%2: association only in the desktop").arg(cls, d.Member);

    for (const TListInfo &t : twin.Lists) {
        const TListInfo *d = desktop.FindList(t.Member);
        if (!d) {
            out << QStringLiteral("%1.%2: list only in the twin").arg(cls, t.Member);
            continue;
        }
        differ(t.Member + QStringLiteral(" item"), TEntityCatalog::Find(t.ItemType)->ClassName,
               TEntityCatalog::Find(d->ItemType)->ClassName);
        // Holds its final value after TEntityCatalog::Resolve, so the caller resolves both
        // descriptors before it comes here.
        differ(t.Member + QStringLiteral(" foreign column"), t.ForeignColumn, d->ForeignColumn);
        differ(t.Member + QStringLiteral(" cascade"), klvTwinCascadeText(t.Cascade), klvTwinCascadeText(d->Cascade));
    }
    for (const TListInfo &d : desktop.Lists)
        if (!twin.FindList(d.Member))
            out << QStringLiteral("%1.%2: list only in the desktop").arg(cls, d.Member);

    // The keys are sorted, so the order in which a class declares them does not count. The order
    // of columns inside a key does: "A+B" and "B+A" are different keys.
    auto uniques = [](const TEntityDescriptor &e) {
        QStringList keys;
        for (const QStringList &key : e.UniqueKeys)
            keys << key.join(QLatin1Char('+'));
        keys.sort();
        return keys.join(QLatin1Char(' '));
    };
    differ(QStringLiteral("unique keys"), uniques(twin), uniques(desktop));
    return out;
}

// What the twin is meant to differ in, class by class.
const QStringList klvTwinExpectedDifferences{
    QStringLiteral("TCertidaoNegativa.TITULO: only in the desktop"),
    QStringLiteral("TCertidaoNegativa.VERSAO_RELATORIO: only in the desktop"),
    QStringLiteral("TContribuinte.STATUS: only in the twin"),
    QStringLiteral("TContribuinte.Status: association only in the desktop"),
    QStringLiteral("TContribuinte.HistoricoSituacaoCadastral: list only in the desktop"),
    QStringLiteral("TConvenio.PIX: only in the desktop"),
    QStringLiteral("TDam.DATA_VENCIMENTO_ORIGINAL: only in the desktop"),
    QStringLiteral("TDam.MULTA_APLICADA: only in the desktop"),
    QStringLiteral("TDam.PIX: only in the desktop"),
    QStringLiteral("TDam.PIX_REFERENCIA: only in the desktop"),
    QStringLiteral("TDam.PIX_QRCODE: only in the desktop"),
    QStringLiteral("TImovel.GLEBA: only in the desktop"),
    // The back end never writes a property's web password to a client, nor takes it from one.
    QStringLiteral("TImovel: SENHA_WEB secret (1 | 0)"),
    QStringLiteral("TIr.DEDUCAO_SIMPLIFICADA: only in the desktop"),
    QStringLiteral("TParametro: key (CNPJ natural | ID guid)"),
    QStringLiteral("TParametro.CERTIDAO_LEGISLACAO: only in the twin"),
    QStringLiteral("TParametro.ID: only in the desktop"),
    QStringLiteral("TParametro.EMAIL: only in the desktop"),
    QStringLiteral("TParametro.SITE: only in the desktop"),
    QStringLiteral("TParametro.FONE: only in the desktop"),
    QStringLiteral("TParametro.EXIBIR_INFO_CREDITO_CC_OP: only in the desktop"),
    QStringLiteral("TParametro.CertidaoModelo: association only in the desktop"),
    QStringLiteral("TParametroLogomarca: table (ParametroLogomarca | TB_PARAMETROS)"),
    QStringLiteral("TParametroLogomarca: key (CNPJ natural | ID guid)"),
    QStringLiteral("TParametroLogomarca.ID: only in the desktop"),
    QStringLiteral("TParametroLogomarca.ASSINATURA_NOTA_IMG: only in the desktop"),
    QStringLiteral("TParametroLogomarca.ASSINATURA_NOTA_IMG_HASH: only in the desktop"),
    QStringLiteral("TReceita: Convenio cascade (save+merge+refresh+evict+flush | none)"),
    QStringLiteral("TTomador.ENDERECO_ESTRANGEIRO: only in the desktop"),
    QStringLiteral("TTomador: Logradouro cascade (none | save)"),
    QStringLiteral("TTomador: Bairro cascade (none | save)"),
    QStringLiteral("TCnae.VERSAO: only in the desktop"),
    QStringLiteral("TCnae.ATIVO: only in the desktop"),
    // The desktop maps the five revenue lines of DAMs, permits, occupancy permits and ITBI
    // through one shared routine (TLinhasReceita), which declares their columns as a block of its
    // own; the twin keeps them where each class lists them. Same columns, same attributes.
    QStringLiteral("TAlvara: order of the revenue-line columns"),
    QStringLiteral("TDam: order of the revenue-line columns"),
    QStringLiteral("THabite: order of the revenue-line columns"),
    QStringLiteral("TItbi: order of the revenue-line columns"),
};

class KlvTwinComparisonTest : public ::testing::Test {
protected:
    // Fills the process-wide TEntityCatalog, on which the test's lookups by type and by class name
    // depend.
    void SetUp() override
    {
        ::RegisterKlvEntities();
        RegisterProductModules();
    }
};

TEST_F(KlvTwinComparisonTest, TheTwinDiffersFromTheDesktopModelOnlyWhereItMeansTo)
{
    const std::vector<const TEntityDescriptor *> twins = Klv::KlvModelClasses();
    // A copy, so that TParametroLogomarca can join the comparison without entering the count of
    // model classes checked below.
    std::vector<const TEntityDescriptor *> all = twins;
    // Looked up by type and not by name, because both models have a class of this name and the
    // type tells them apart.
    all.push_back(TEntityCatalog::Find(typeid(Klv::TParametroLogomarca)));
    ASSERT_EQ(twins.size(), 56u);
    // The last entry is the result of that lookup, and the loop dereferences every entry.
    ASSERT_NE(all.back(), nullptr);

    QStringList differences;
    std::set<QString> paired;
    for (const TEntityDescriptor *twin : all) {
        const TEntityDescriptor *desktop = TEntityCatalog::FindByClassName(twin->ClassName);
        ASSERT_NE(desktop, nullptr) << twin->ClassName.toStdString();
        // An empty namespace proves that the name led to the desktop's class. Had it led back to
        // the twin, the class would be compared with itself and its differences would go unseen.
        ASSERT_TRUE(desktop->Namespace.isEmpty()) << twin->ClassName.toStdString();
        // The lists' foreign columns come from their back references once resolved.
        TEntityCatalog::Resolve(*twin);
        TEntityCatalog::Resolve(*desktop);
        differences << klvTwinDifferences(*twin, *desktop);
        paired.insert(twin->ClassName);
    }
    // The desktop's classes that the twin has not.
    QStringList absent;
    // Goes the other way round, from the desktop's classes to the twins. TParametroLogomarca is
    // let in by name because it was paired outside the list of model classes.
    for (const TEntityDescriptor *desktop : TEntityCatalog::All())
        if (desktop->Namespace.isEmpty() && (desktop->InModel(QStringLiteral("Klv")) || desktop->ClassName == QLatin1String("TParametroLogomarca")) &&
            !paired.count(desktop->ClassName))
            absent << desktop->ClassName;
    // Sorted so that the result does not depend on the catalog's order; the expected names stand
    // in alphabetical order.
    absent.sort();
    EXPECT_EQ(absent, (QStringList{QStringLiteral("TContribuinteSituacaoCadastral"), QStringLiteral("TFatorGleba"),
                                   QStringLiteral("TModeloCertidaoNegativa"), QStringLiteral("TMotivoSituacaoCadastral"),
                                   QStringLiteral("TSituacaoCadastral")}));

    // The check runs both ways. A new difference fails as unexpected, and an expected one that has
    // gone fails as missing, so bringing the twin closer to the desktop also means deleting its
    // entry from klvTwinExpectedDifferences. Order does not matter here.
    QStringList unexpected, missing;
    for (const QString &difference : differences)
        if (!klvTwinExpectedDifferences.contains(difference))
            unexpected << difference;
    for (const QString &difference : klvTwinExpectedDifferences)
        if (!differences.contains(difference))
            missing << difference;
    EXPECT_TRUE(unexpected.isEmpty()) << "unexpected:\n" << unexpected.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(missing.isEmpty()) << "missing:\n" << missing.join(QLatin1Char('\n')).toStdString();
}

} // namespace
