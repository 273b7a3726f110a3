// DAMs emitted on the shared test database: its agreement 1 is FEBRABAN, so a DAM made there
// carries a bar code that reads back to it; an agreement of an unknown kind refuses the emission.

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"

#include "DataService.Dam.h"
#include "Entidades.Klv.h"
#include "UFuncoesCodigoBarra.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.Interaction.Script.h"

using namespace Tarvik;

namespace {

class DamNaBaseDeTeste : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        RegisterKlvEntities();
        Servico = std::make_shared<TDamService>(NovoDAO());
    }
    void TearDown() override
    {
        EXPECT_TRUE(Usuario.Shown().empty()); // a service shows nothing
        Servico.reset();
        KlvFixtureTest::TearDown();
    }
    std::shared_ptr<TGenericDAO<TDam>> NovoDAO()
    {
        return std::make_shared<TGenericDAO<TDam>>(true, Connection(), DesktopMapping());
    }
    std::shared_ptr<TDam> Ler(int32_t id) { return NovoDAO()->Find(QVariant(id)); }

    TScriptedUserInteraction Usuario;
    std::shared_ptr<TDamService> Servico;
};

TEST_F(DamNaBaseDeTeste, EmittedDamCarriesABarCodeThatReadsBackAndAnUnknownKindRefuses)
{
    // DAM 1 of the data set (100.00, agreement 1) re-dated: a new DAM is emitted.
    int32_t id = 1;
    Servico->AlterarVencimentoGerandoNovoDAM(id, QDate(2025, 6, 10), 0, 0, 0, false);
    ASSERT_NE(id, 1);
    const auto novo = Ler(id);
    ASSERT_TRUE(novo && novo->CodigoBarras);
    ASSERT_EQ(novo->CodigoBarras->size(), 44);
    const TCamposCodigoBarraFEBRABAN campos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(*novo->CodigoBarras);
    EXPECT_EQ(campos.IdDam, id);
    EXPECT_EQ(campos.DataVencimento, QDate(2025, 6, 10));
    ASSERT_TRUE(novo->ValorTotal);
    EXPECT_EQ(campos.ValorCentavos, qRound64(*novo->ValorTotal * 100));
    EXPECT_TRUE(campos.GeradoPeloSistema);
    EXPECT_EQ(novo->LinhaDigitavel,
              TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(*novo->CodigoBarras).replace(" ", "  "));

    // An agreement of kind "X": the emission is refused with its message and nothing changes.
    TFireDacQuery::New(Connection())->ExecSQL("update tb_convenio set tipo = 'X' where id_convenio = 1");
    Servico = std::make_shared<TDamService>(NovoDAO()); // one that has not read the agreement yet
    const int32_t daVez = id;
    const int dams = Value("select count(*) from tb_dam").toInt();
    EXPECT_EQ(messageOf<Tarvik::Exception>([&] {
                  Servico->AlterarVencimentoGerandoNovoDAM(id, QDate(2025, 7, 10), 0, 0, 0, false);
              }),
              "O convênio 1 (número 1234) tem o tipo \"X\", que não é \"FEBRABAN\" nem \"BACEN\": o "
              "código de barras do DAM não pode ser gerado.");
    EXPECT_EQ(id, daVez);
    EXPECT_EQ(Value("select count(*) from tb_dam").toInt(), dams);
    EXPECT_EQ(Ler(daVez)->Status, TDam::StatusLancado);
}

} // namespace
