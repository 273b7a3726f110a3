// Every registry form the program registers opens on the shared fixture and finds its columns:
// a column renamed in a mapping or a migration breaks this test, not a user.

#include "KlvFixture.h"

#include "Tarvik.UI.FormManager.h"
#include "uPrograma.h"

#include <gtest/gtest.h>

using namespace Tarvik;

class CadastrosDoProgramaTest : public KlvFixtureTest {};

TEST_F(CadastrosDoProgramaTest, EveryRegisteredRegistryFormFindsItsColumns)
{
    RegistrarClassesDoPrograma();
    for (const QString &formulario : TFormManager::CadastroClassNames())
        EXPECT_EQ(TFormManager::VerificarCadastro(formulario, Connection()), QStringList()) << qPrintable(formulario);
}
