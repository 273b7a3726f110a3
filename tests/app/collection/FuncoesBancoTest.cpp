// Banks by FEBRABAN code and the agreement a DAM's bar code follows, read through a given DAO.

#include "CollectionDatabase.h"

#include "UConvenioCodigoBarra.h"
#include "UFuncoesBanco.h"

#include "ConvenioExemplo.h"
#include "TestEntidades.h"

using namespace Tarvik;

namespace {

// Looks up banks and a DAM's agreement in a test database through one DAO, made in SetUp and
// handed to each call under test. The helpers save a bank, an agreement and a revenue line through
// the manager of that same DAO, in this order, since an agreement takes its bank and a revenue
// line takes its agreement or null. The DAM itself is filled in memory and not saved: the lookups
// work from its slots and its agreement key, which the second test changes step by step.
class FuncoesBanco : public CollectionDatabase {
protected:
    void SetUp() override
    {
        CollectionDatabase::SetUp();
        Dao = NovoDAO<TConvenio>();
    }

    std::shared_ptr<TBanco> Banco(const QString &codigo)
    {
        auto banco = std::make_shared<TBanco>();
        banco->Codigo = codigo;
        banco->Descricao = "BANCO " + codigo;
        Dao->Manager().Save(banco);
        return banco;
    }
    std::shared_ptr<TConvenio> Convenio(const QString &tipo, const std::shared_ptr<TBanco> &banco)
    {
        auto convenio = NovoConvenio(tipo, banco);
        Dao->Manager().Save(convenio);
        return convenio;
    }
    std::shared_ptr<TReceita> Receita(const std::shared_ptr<TConvenio> &convenio)
    {
        auto receita = std::make_shared<TReceita>();
        receita->Descricao = "RECEITA";
        receita->PossuiTeto = "N";
        receita->Convenio = convenio;
        Dao->Manager().Save(receita);
        return receita;
    }

    std::shared_ptr<TGenericDAO<TConvenio>> Dao;
};

TEST_F(FuncoesBanco, BankByCodeAndById)
{
    const auto bb = Banco("0001");
    const auto bradesco = Banco("0237");
    EXPECT_EQ(TFuncoesBanco::CodigoFebraban(*Dao, bradesco->IdBanco), "0237");
    // An id past the two banks saved here gives an empty code, and an unknown code below gives 0:
    // a miss is a value, not an exception.
    EXPECT_EQ(TFuncoesBanco::CodigoFebraban(*Dao, bradesco->IdBanco + 100), "");
    EXPECT_EQ(TFuncoesBanco::IdBanco(*Dao, "0001"), bb->IdBanco);
    EXPECT_EQ(TFuncoesBanco::IdBanco(*Dao, "0999"), 0);
}

TEST_F(FuncoesBanco, TheDamsOwnAgreementElseTheFirstRevenueLineWithOne)
{
    const auto bb = Banco("0001");
    const auto febraban = Convenio("FEBRABAN", bb);
    const auto bacen = Convenio("BACEN", bb);
    // Saved without an agreement and put in slot 1, so the search has to go past it, and past the
    // missing revenue in slot 2, to reach slot 3.
    const auto semConvenio = Receita(nullptr);
    const auto comBacen = Receita(bacen);

    TDam dam;
    EXPECT_EQ(TConvenioDam::IdConvenio(*Dao, dam), 0);
    EXPECT_FALSE(TConvenioDam::Carregar(*Dao, dam));

    dam.Rec1Id = semConvenio->IdReceita;
    dam.Rec2Id = 987654; // no such revenue
    dam.Rec3Id = comBacen->IdReceita;
    EXPECT_EQ(TConvenioDam::IdConvenio(*Dao, dam), bacen->IdConvenio);
    const auto dados = TConvenioDam::Carregar(*Dao, dam);
    ASSERT_TRUE(dados);
    EXPECT_EQ(dados->Tipo, "BACEN");
    EXPECT_EQ(dados->BancoCodigo, "0001");
    EXPECT_EQ(dados->BacenAgencia, "1234");
    EXPECT_EQ(dados->BacenConta, "99887");
    EXPECT_EQ(dados->BacenCarteira, "17");
    EXPECT_EQ(dados->BacenContaDv, "");
    EXPECT_EQ(dados->CnpjMunicipio, ""); // no parameters row

    // Slot 3 still leads to the BACEN agreement, so getting FEBRABAN here shows that the DAM's own
    // key comes first.
    dam.Convenio.SetKey(febraban->IdConvenio);
    const auto proprio = TConvenioDam::Carregar(*Dao, dam);
    ASSERT_TRUE(proprio);
    EXPECT_EQ(proprio->Tipo, "FEBRABAN");
    EXPECT_EQ(proprio->FebrabanEmpresa, "123");
    // The pure bar code takes it as it is.
    TDamCodigoBarra codigo;
    codigo.IdDam = 4567;
    codigo.ValorTotal = 150.00;
    codigo.DataVencimento = QDate(2025, 3, 10);
    // After the first 15 digits come company 123 as 0123, the due date 20250310, id 4567 as 004567
    // and eleven zeros: 15 + 18 + 11 = 44 digits.
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(codigo, &*proprio).mid(15), "012320250310004567" + QString(11, '0'));

    // The municipality's CNPJ from its parameters row.
    auto parametros = std::static_pointer_cast<TParametro>(
        ComObrigatorios(Dao->Manager(), Explorer->Descriptor<TParametro>()));
    parametros->Cnpj = "06553564000146";
    Dao->Manager().Save(parametros);
    EXPECT_EQ(TConvenioDam::Carregar(*Dao, dam)->CnpjMunicipio, "06553564000146");

    // The revenue in slot 3 still has a valid agreement, yet the result is empty: an own key that
    // finds nothing does not fall back to the revenue lines.
    dam.Convenio.SetKey(424242); // an id that names no agreement
    EXPECT_FALSE(TConvenioDam::Carregar(*Dao, dam));
}

} // namespace
