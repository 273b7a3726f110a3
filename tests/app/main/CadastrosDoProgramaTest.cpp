// Every registry form the program registers opens on the shared fixture and finds its columns:
// a column renamed in a mapping or a migration breaks this test, not a user; nor does a form write
// by hand a member its binding writes.

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"

#include "Tarvik.UI.FormManager.h"
#include "uPrograma.h"

#include <gtest/gtest.h>

using namespace Tarvik;

class CadastrosDoProgramaTest : public KlvFixtureTest {};

TEST_F(CadastrosDoProgramaTest, EveryRegisteredRegistryFormFindsItsColumns)
{
    RegistrarClassesDoPrograma();
    // The forms' own code reads through a DAO of the program's mapping.
    TMappingExplorer::SetDefault(DesktopMapping());
    for (const QString &formulario : TFormManager::CadastroClassNames())
        EXPECT_EQ(TFormManager::VerificarCadastro(formulario, Connection()), QStringList()) << qPrintable(formulario);
}
