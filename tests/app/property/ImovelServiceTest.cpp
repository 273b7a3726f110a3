// The property service: versions written by owner changes and cancellations, numbering,
// cartographic locations, the checks of the property forms and the web access code.

#include "PropertyDatabase.h"

#include "DataService.Imovel.h"
#include "UUsuarioLogado.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <QRegularExpression>

using namespace Tarvik;

namespace {

// Fixture for the tests below: the service under test sits on a fresh TImovel DAO, and the helpers
// used throughout (Imovel, Contribuinte, Dam, Contar, Valor) are not defined here but come with
// the base class. SetUp and TearDown mirror each other, with the base prepared first and torn down
// last.
class ImovelService : public PropertyDatabase {
protected:
    void SetUp() override
    {
        PropertyDatabase::SetUp();
        // The logged-in user is what the tests later expect in Usuario, on new versions as well as
        // on history rows.
        TUsuarioLogado::Definir(QStringLiteral("FISCAL"));
        Servico = std::make_shared<TImovelService>(NovoDAO<TImovel>());
    }
    void TearDown() override
    {
        Servico.reset();
        // The user is set through a static call and does not belong to the fixture object, so it
        // is cleared here to keep it from carrying over into the next test.
        TUsuarioLogado::Definir(QString());
        PropertyDatabase::TearDown();
    }

    // The versions of a property, read afresh.
    std::vector<std::shared_ptr<TImovel>> Versoes(int32_t codigo)
    {
        // Ordering by Sequencial lets the tests index by position: element 0 is the first version
        // and the last element is the current one.
        return NovoDAO<TImovel>()
            ->CreateCriteria()
            .Add(TExpression::Eq("Codigo", codigo))
            .AddOrder("Sequencial")
            .List();
    }

    std::shared_ptr<TImovelService> Servico;
};

TEST_F(ImovelService, LocationTextsAndRangeCounts)
{
    // Each of the five parts is padded with zeros to four digits and joined with dots, so 30
    // becomes 0030.
    EXPECT_EQ(Servico->LocalizacaoCartografica(1, 2, 30, 4, 0), "0001.0002.0030.0004.0000");
    EXPECT_EQ(Servico->LocalizacaoCartografica(1, 2, 3, 4, 5), "0001.0002.0003.0004.0005");
    EXPECT_EQ(Servico->getMenorLocalizacaoCartografica(), "");
    EXPECT_EQ(Servico->getMaiorLocalizacaoCartografica(), "");

    const auto a = Imovel(1, 1, 1, 1, 0);
    Imovel(1, 1, 2, 5, 0);
    const auto c = Imovel(1, 2, 1, 1, 0);
    // This location would be the highest of all if it counted, so the maximum and the widest range
    // below also prove that cancelled properties are left out.
    const auto cancelado = Imovel(9, 9, 9, 9, 9);
    Servico->CancelarImovel(cancelado->Id, 0);
    // An edit moved this property: only its current location counts.
    auto movido = Imovel(1, 1, 1, 3, 0);
    // The edit is made on a copy, so movido keeps the first version's values. Changing the
    // district from 1 to 2 moves the property from 1.1.1.3.0 to 2.1.1.3.0.
    TImovel editado(*movido);
    editado.InscricaoDistrito = 2;
    TImovelVersoes::NovaVersao(Dados->Manager(), editado, TImovelVersoes::Alteracao);

    EXPECT_EQ(Servico->LocalizacaoCartografica(c->Id), "0001.0002.0001.0001.0000");
    EXPECT_EQ(Servico->LocalizacaoCartografica(999999), "");
    EXPECT_EQ(Servico->getMenorLocalizacaoCartografica(), "0001.0001.0001.0001.0000");
    EXPECT_EQ(Servico->getMaiorLocalizacaoCartografica(), "0002.0001.0001.0003.0000");

    // The current locations are now 1.1.1.1.0, 1.1.2.5.0, 1.2.1.1.0 and 2.1.1.3.0. A range
    // compares the five parts as one ordered key, not part by part: 1.1.2.5.0 lies between
    // 1.1.1.1.0 and 1.2.1.1.0 although its third part, 2, is outside 1 to 1. Part-by-part
    // comparison would give 2 for the first row instead of 3.
    const struct {
        int de[5];
        int ate[5];
        int quantos;
    } faixas[] = {
        {{1, 1, 1, 1, 0}, {1, 2, 1, 1, 0}, 3},  // both bounds included
        {{1, 1, 1, 2, 0}, {1, 2, 1, 0, 0}, 1},  // strictly inside
        {{1, 2, 1, 1, 0}, {1, 1, 1, 1, 0}, 0},  // given high to low
        {{0, 0, 0, 0, 0}, {9999, 9999, 9999, 9999, 9999}, 4}, // the cancelled one never
        {{1, 1, 1, 3, 0}, {1, 1, 1, 3, 0}, 0},  // the moved property's old location
    };
    for (const auto &f : faixas)
        EXPECT_EQ(Servico->qtdImoveisNaFaixa(f.de[0], f.de[1], f.de[2], f.de[3], f.de[4], f.ate[0], f.ate[1], f.ate[2],
                                              f.ate[3], f.ate[4]),
                  f.quantos)
            << f.de[0] << "." << f.de[3] << " .. " << f.ate[0] << "." << f.ate[3];
    (void)a;
}

TEST_F(ImovelService, OwnerChangeToACompanyWritesANewVersionAndItsHistory)
{
    const auto imovel = Imovel(1, 1, 1, 1, 0);
    // A second version is written while imovel->Id still names the first. The area of 400 then
    // tells which of the two the owner change started from.
    TImovel segunda(*imovel);
    segunda.AreaTerreno = 400;
    TImovelVersoes::NovaVersao(Dados->Manager(), segunda, TImovelVersoes::Alteracao);
    const auto empresa = Contribuinte("J", "11222333000181", "CONSTRUTORA BOA VISTA LTDA");

    // The first argument is the ITBI's document id, stored in the history row as IdDocumento. The
    // property is given by a version Id, not by its Codigo.
    Servico->AlterarProprietario(77, imovel->Id, empresa->IdContribuinte);

    const auto versoes = Versoes(imovel->Codigo);
    ASSERT_EQ(versoes.size(), 3u);
    const auto &nova = versoes[2];
    EXPECT_EQ(nova->Sequencial, 3);
    EXPECT_EQ(nova->Comando, "A");
    EXPECT_EQ(nova->IdProprietario, empresa->IdContribuinte);
    EXPECT_EQ(nova->ProprietarioTipo, "J");
    EXPECT_EQ(nova->ProprietarioCpfCnpj, "11222333000181");
    EXPECT_EQ(nova->ProprietarioNome, "CONSTRUTORA BOA VISTA LTDA");
    // The mailing address of the new version follows the new owner: street and district are taken
    // from the taxpayer's record.
    EXPECT_EQ(nova->CorrespondenciaId, empresa->Logradouro->IdLogradouro);
    EXPECT_EQ(nova->CorrespondenciaIdBairro, empresa->Bairro->IdBairro);
    EXPECT_EQ(nova->CorrespondenciaNumero, "1500");
    EXPECT_EQ(nova->CorrespondenciaComplemento, "SALA 2");
    EXPECT_EQ(nova->CorrespondenciaCep, "64000123");
    EXPECT_EQ(nova->Usuario, "FISCAL");
    // Everything else as in the property's current version (the second one, edited after the
    // version the ITBI names), not as in the version asked for.
    EXPECT_EQ(nova->AreaTerreno, 400);
    EXPECT_EQ(nova->LogradouroId, 11);
    EXPECT_EQ(nova->InscricaoLote, 1);
    EXPECT_EQ(versoes[0]->ProprietarioNome, "PROPRIETÁRIO ORIGINAL");

    // One row is expected although two versions were added: the area edit through NovaVersao
    // leaves no history, the owner change does.
    const auto historicos = NovoDAO<TImovelHistorico>()->FindAll();
    ASSERT_EQ(historicos.size(), 1u);
    // The document is stored as bare digits and formatted for the text: 11222333000181 becomes
    // 11.222.333/0001-81.
    EXPECT_EQ(historicos[0]->Historico,
              "ITBI emitido. Proprietário alterado para: CONSTRUTORA BOA VISTA LTDA(CNPJ: 11.222.333/0001-81)");
    EXPECT_EQ(historicos[0]->TipoHistorico, "ITBI");
    EXPECT_EQ(historicos[0]->IdDocumento, 77);
    EXPECT_EQ(historicos[0]->CodigoImovel, imovel->Codigo);
    EXPECT_EQ(historicos[0]->Usuario, "FISCAL");
    // The history row carries the same timestamp as the version it describes, so the two must be
    // given one value and not two readings of the clock.
    EXPECT_EQ(historicos[0]->DataHora, nova->Data);

    // A person of type F switches both label and mask: CPF, with 11144477735 shown as
    // 111.444.777-35.
    const auto pessoa = Contribuinte("F", "11144477735", "MARIA DA SILVA");
    Servico->AlterarProprietario(78, imovel->Id, pessoa->IdContribuinte);
    EXPECT_EQ(Valor("select historico from tb_imovel_historico where id_documento = 78").toString(),
              "ITBI emitido. Proprietário alterado para: MARIA DA SILVA(CPF: 111.444.777-35)");

    // Given back on a cancellation: the same new version, from the current one, with its own text.
    Servico->DevolverProprietario(78, imovel->Id, empresa->IdContribuinte);
    const auto devolvida = Versoes(imovel->Codigo);
    // Five versions: the original, the area edit, the company, the person and the return to the
    // company. Giving back adds a version and does not delete the one it undoes.
    ASSERT_EQ(devolvida.size(), 5u);
    EXPECT_EQ(devolvida[4]->ProprietarioNome, "CONSTRUTORA BOA VISTA LTDA");
    EXPECT_EQ(devolvida[4]->AreaTerreno, 400);
    // Document 78 has two history rows by now, the issue and the cancellation, so the query also
    // filters on how the text begins.
    EXPECT_EQ(Valor("select historico from tb_imovel_historico where id_documento = 78 and historico starting with "
                    "'ITBI cancelado'").toString(),
              "ITBI cancelado. Proprietário alterado para: CONSTRUTORA BOA VISTA LTDA(CNPJ: 11.222.333/0001-81)");
}

TEST_F(ImovelService, OwnerChangeToAnUnknownTaxpayerWritesNothing)
{
    const auto imovel = Imovel(1, 1, 1, 1, 0);
    EXPECT_THROW(Servico->AlterarProprietario(77, imovel->Id, 987654), EBusinessException);
    // The exception must leave no partial result: neither a new version nor a history row.
    EXPECT_EQ(Versoes(imovel->Codigo).size(), 1u);
    EXPECT_EQ(Contar("TB_IMOVEL_HISTORICO"), 0);

    Servico->AlterarProprietario(77, 987654, 1); // unknown version: nothing
    EXPECT_EQ(Contar("TB_IMOVEL"), 1);
}

TEST_F(ImovelService, CancellationWritesAVersionWithItsReason)
{
    const auto imovel = Imovel(1, 1, 1, 1, 0);
    auto motivo = std::make_shared<TMotivoCancelamento>();
    motivo->Descricao = "DEMOLIÇÃO";
    // The reason is saved before its IdMotivoCancelamento is read for the call below.
    Dados->Manager().Save(motivo);

    Servico->CancelarImovel(imovel->Id, motivo->IdMotivoCancelamento);
    auto versoes = Versoes(imovel->Codigo);
    ASSERT_EQ(versoes.size(), 2u);
    EXPECT_EQ(versoes[1]->Comando, "C");
    EXPECT_EQ(versoes[1]->Sequencial, 2);
    EXPECT_EQ(versoes[1]->MotivoCancelamento.Key().toInt(), motivo->IdMotivoCancelamento);
    EXPECT_EQ(versoes[1]->Usuario, "FISCAL");
    // A cancellation keeps its reason on the version itself and, unlike an owner change, adds no
    // history row.
    EXPECT_EQ(Contar("TB_IMOVEL_HISTORICO"), 0);

    const auto outro = Imovel(1, 1, 1, 2, 0);
    Servico->CancelarImovel(outro->Id, 424242); // a reason that does not exist: none
    versoes = Versoes(outro->Codigo);
    ASSERT_EQ(versoes.size(), 2u);
    // An unknown reason does not stop the cancellation; the version is written with a null
    // reference instead of the id 424242.
    EXPECT_TRUE(versoes[1]->MotivoCancelamento.Key().isNull());
}

TEST_F(ImovelService, CodesAndVersionNumbers)
{
    // Without an argument the call just previews the next code; with true it returns that same
    // code and uses it up. If the preview is 10, the four calls give 10, 10, 10 and 11.
    const int32_t previa = Servico->getProxCodigoImovel();
    EXPECT_EQ(Servico->getProxCodigoImovel(), previa);
    EXPECT_EQ(Servico->getProxCodigoImovel(true), previa);
    EXPECT_EQ(Servico->getProxCodigoImovel(), previa + 1);

    const auto imovel = Imovel(1, 1, 1, 1, 0);
    EXPECT_EQ(Servico->getSequencialAtual(imovel->Codigo), 1);
    EXPECT_EQ(Servico->getProxSequencial(imovel->Codigo), 2);
    // A code with no versions has current number 0, so its next is 1, the number a first version
    // takes.
    EXPECT_EQ(Servico->getSequencialAtual(-5), 0);
    EXPECT_EQ(Servico->getProxSequencial(-5), 1);
}

TEST_F(ImovelService, DuplicatedLocationIgnoresCancelledOldAndOwnVersions)
{
    const auto ativo = Imovel(1, 1, 1, 1, 0);
    const auto cancelado = Imovel(2, 2, 2, 2, 2);
    Servico->CancelarImovel(cancelado->Id, 0);
    auto movido = Imovel(3, 3, 3, 3, 3);
    TImovel editado(*movido);
    // Only the unit changes, from 3 to 4, so the old and new locations differ in the last part
    // alone.
    editado.InscricaoUnidade = 4;
    TImovelVersoes::NovaVersao(Dados->Manager(), editado, TImovelVersoes::Alteracao);

    // The last argument is the property code to leave out of the search; 0 leaves out none.
    EXPECT_TRUE(Servico->ExisteImovel(1, 1, 1, 1, 0, 0));
    EXPECT_FALSE(Servico->ExisteImovel(1, 1, 1, 1, 0, ativo->Codigo)); // an edit of itself
    EXPECT_FALSE(Servico->ExisteImovel(2, 2, 2, 2, 2, 0));             // left by a cancellation
    EXPECT_FALSE(Servico->ExisteImovel(3, 3, 3, 3, 3, 0));             // left by a move
    EXPECT_TRUE(Servico->ExisteImovel(3, 3, 3, 3, 4, 0));
}

TEST_F(ImovelService, OpenAndIptuDamsDecideOwnerChangeAndCancellation)
{
    // Mind the keys: podeCancelar takes a version Id or the property itself, while
    // podeAlterarProprietario, ExisteDebito and ExisteIPTULancado take the Codigo.
    const auto imovel = Imovel(1, 1, 1, 1, 0);
    EXPECT_TRUE(Servico->podeCancelar(imovel->Id));
    EXPECT_TRUE(Servico->podeAlterarProprietario(imovel->Codigo));
    EXPECT_FALSE(Servico->podeCancelar(999999));

    Dam(imovel->Codigo, 3, "C"); // a cancelled IPTU DAM counts for neither
    // Paid and of another type than IPTU, this DAM is neither an open debt nor an IPTU launch.
    Dam(imovel->Codigo, 5, "P");
    EXPECT_FALSE(Servico->ExisteIPTULancado(imovel->Codigo));
    EXPECT_FALSE(Servico->ExisteDebito(imovel->Codigo));

    Dam(imovel->Codigo, 3, "P"); // a paid IPTU DAM: the owner changes only through an ITBI
    EXPECT_TRUE(Servico->ExisteIPTULancado(imovel->Codigo));
    EXPECT_FALSE(Servico->podeAlterarProprietario(imovel->Codigo));
    // A paid DAM is no debt, so the IPTU that blocks a direct owner change does not block the
    // cancellation.
    EXPECT_TRUE(Servico->podeCancelar(*imovel));

    Dam(imovel->Codigo, 4, "L"); // any open DAM blocks the cancellation
    EXPECT_TRUE(Servico->ExisteDebito(imovel->Codigo));
    EXPECT_FALSE(Servico->podeCancelar(imovel->Id));
    EXPECT_FALSE(Servico->ExisteDebito(imovel->Codigo + 1));
}

TEST_F(ImovelService, WebAccessCode)
{
    auto imovel = Imovel(1, 1, 1, 1, 0);
    static const QRegularExpression codigo(QStringLiteral("^[0-9A-F]{10}$"));
    // With no code on the property, GetSenhaWeb draws one of ten uppercase hexadecimal digits and
    // just returns it; storing it is left to SalvarSenhaImovel.
    const QString novo = Servico->GetSenhaWeb(*imovel);
    EXPECT_TRUE(codigo.match(novo).hasMatch()) << novo.toStdString();
    EXPECT_NE(Servico->GetSenhaWeb(*imovel), novo); // nothing stored yet: another draw
    imovel->SenhaWeb = QString();
    EXPECT_TRUE(codigo.match(Servico->GetSenhaWeb(*imovel)).hasMatch());
    imovel->SenhaWeb = QStringLiteral("ab12");
    // An existing code is returned as it stands, even when it does not have the ten-digit form of
    // a drawn one.
    EXPECT_EQ(Servico->GetSenhaWeb(*imovel), "ab12");

    TImovel segunda(*imovel);
    // The copy took over "ab12" from the object in memory. Without this reset the code would be
    // written with the new version, and the count of non-null codes after the rollback would not
    // be 0.
    segunda.SenhaWeb.reset();
    TImovelVersoes::NovaVersao(Dados->Manager(), segunda, TImovelVersoes::Alteracao);
    const auto outro = Imovel(2, 1, 1, 1, 0);
    // Inside the caller's transaction: its rollback takes the code back.
    Connection()->StartTransaction();
    // The query runs on the connection whose transaction is open, so the update belongs to that
    // transaction. The code goes to both versions of the property, not just the current one, hence
    // the count of 2.
    Servico->SalvarSenhaImovel(imovel->Codigo, novo, TFireDacQuery::New(Connection()));
    EXPECT_EQ(Contar("TB_IMOVEL", "senha_web = :s", {{"s", novo}}), 2);
    Connection()->Rollback();
    EXPECT_EQ(Contar("TB_IMOVEL", "senha_web is not null"), 0);

    // Without a caller's query the service still saves the code, again on both versions, and the
    // other property stays without one.
    Servico->SalvarSenhaImovel(imovel->Codigo, novo, nullptr);
    EXPECT_EQ(Contar("TB_IMOVEL", "codigo = :c and senha_web = :s", {{"c", imovel->Codigo}, {"s", novo}}), 2);
    EXPECT_EQ(Contar("TB_IMOVEL", "codigo = :c and senha_web is null", {{"c", outro->Codigo}}), 1);
}

TEST_F(ImovelService, FactorItemAndLocationFactorIds)
{
    // The expected id is read from the table and not written as a constant. GetIdItem returns it
    // as text, with "0" for no match.
    const QString id = Valor("select id_item from ti_fator_itens where fator = 'FE_CAR' and cod_item = 3").toString();
    EXPECT_EQ(Servico->GetIdItem("FE_CAR", 3), id);
    EXPECT_EQ(Servico->GetIdItem("fe_car", 3), "0"); // exact code
    EXPECT_EQ(Servico->GetIdItem("FE_CAR", 9), "0");
    EXPECT_EQ(Servico->GetIdItem("XX", 1), "0");

    // The id comes from a generator, so the test reads it back; the table's single row makes an
    // unfiltered select enough.
    Executar("insert into tb_fator_localizacao(id_fator_localizacao, descricao) values (gen_id(tb_fator_localizacao_pk, 1), 'CENTRO')");
    EXPECT_EQ(Servico->getIdFatorLocalizacao("CENTRO"),
              Valor("select id_fator_localizacao from tb_fator_localizacao").toString());
    EXPECT_EQ(Servico->getIdFatorLocalizacao("PRAIA"), "0");
}

TEST_F(ImovelService, CountsOverTheListQueryAndTheBatch)
{
    Imovel(1, 1, 1, 1, 0);
    const auto cancelado = Imovel(1, 1, 1, 2, 0);
    Servico->CancelarImovel(cancelado->Id, 0);
    // The join keeps the highest sequencial of each codigo, giving one row per property. The
    // cancelled property has versions 1 and 2, and without the join its first version would be
    // counted as active.
    const auto lista = Tarvik::TListingSql::Of(QStringLiteral(
        "select i.codigo, i.comando from tb_imovel i inner join (select codigo, max(sequencial) as sequencial "
        "from tb_imovel group by codigo) h on (i.codigo = h.codigo and i.sequencial = h.sequencial)"));
    EXPECT_EQ(Servico->getQtdImoveisAtivos(lista), 1);
    EXPECT_EQ(Servico->getQtdImoveisCancelados(lista), 1);

    EXPECT_EQ(Servico->qtdLancamentos(5), 0);
    EXPECT_EQ(Servico->qtdLancamentosPorStatus(5, "Z"), 0);
}

TEST_F(ImovelService, ResolvedFromTheContainerWithTheFiscalYearService)
{
    // Both registrations come before the first Resolve. This test uses the instances built by the
    // container, not the fixture's Servico.
    RegisterPropertyClasses();
    RegisterDataAccessClasses();
    const auto imoveis = GlobalContainer().Resolve<IImovelService>();
    // Formatting a location from its five parts needs no stored property, which makes it a simple
    // proof that the resolved service works.
    EXPECT_EQ(imoveis->LocalizacaoCartografica(1, 2, 3, 4, 5), "0001.0002.0003.0004.0005");
    const auto exercicios = GlobalContainer().Resolve<IParametroIptuService>();
    EXPECT_FALSE(exercicios->ExisteExercicio());
}

} // namespace
