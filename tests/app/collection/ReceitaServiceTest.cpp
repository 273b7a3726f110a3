// The revenue service: tables valid at a date, IR bands and the reasons for not charging.

#include "CollectionDatabase.h"
#include "TestRecusa.h"

#include "DataService.Receita.h"
#include "UMensagemUsuario.h"

#include "Tarvik.UI.Interaction.Script.h"

using namespace Tarvik;

namespace {

// Fixture that puts a TReceitaService on top of the test database. The tests write tables through
// NovoDAO and read them back through the service, so what they check includes the date lookup in
// storage.
class ReceitaService : public CollectionDatabase {
protected:
    // The base set-up must run before the first NovoDAO call, which supplies the service's access
    // to TReceita.
    void SetUp() override
    {
        CollectionDatabase::SetUp();
        Servico = std::make_shared<TReceitaService>(NovoDAO<TReceita>());
    }

    // Saves one IR table valid from the given date. The vector must hold four entries and the
    // first must have a value, since neither is checked; std::nullopt in the others leaves that
    // band out of the table. Rates are derived from band and year: band 2 is 7.5 in 2024 and 8.5
    // in 2025, band 4 is 22.5 in 2024. Deductions are 100, 200 and 300 for bands 2 to 4.
    void Ir(const QDate &data, std::vector<std::optional<double>> faixas, double irpj = 1.5)
    {
        auto ir = std::make_shared<TIr>();
        ir->Data = data;
        ir->DeducaoSimplificada = 564.80;
        ir->AliquotaIrpj = irpj;
        // Pointers to the optional fields let one loop fill bands 2 to 4. The first row is null
        // because band 1 is set directly, so the loop must start at 1.
        std::optional<double> *campos[4][3] = {{nullptr, nullptr, nullptr},
                                               {&ir->Faixa2, &ir->Aliquota2, &ir->Deducao2},
                                               {&ir->Faixa3, &ir->Aliquota3, &ir->Deducao3},
                                               {&ir->Faixa4, &ir->Aliquota4, &ir->Deducao4}};
        ir->Faixa1 = *faixas[0];
        ir->Aliquota1 = 0; // the first band is exempt
        ir->Deducao1 = 0;
        for (int i = 1; i < 4; ++i)
            if (faixas[i]) {
                *campos[i][0] = faixas[i];
                *campos[i][1] = 7.5 * i + (data.year() - 2024); // a rate that tells the table apart
                *campos[i][2] = 100.0 * i;
            }
        NovoDAO<TIr>()->Save(ir);
    }

    std::shared_ptr<TReceitaService> Servico;
};

// Each limit is an exclusive lower bound: 3000.00 still belongs to band 1, and 3000.01 moves to
// band 2 with 7.5 and a deduction of 100. A zero rate can have different causes, so the reason
// text is checked beside the rate.
TEST_F(ReceitaService, IrBandOfAnAmount)
{
    Ir(QDate(2024, 1, 1), {2000.00, 3000.00, 4000.00, 5000.00});
    const QDate data(2024, 6, 1);
    const struct {
        double valor;
        double aliquota;
        double deducao;
        const char *motivo;
    } casos[] = {
        {1999.99, 0, 0, "Valor da BC abaixo da 1a faixa da tabela de IR"},
        {2000.00, 0, 0, "Valor da BC abaixo da 1a faixa da tabela de IR"}, // the limit itself is below the band
        {2000.01, 0, 0, "Alíquota igual a 0% na tabela de IR"},
        {3000.00, 0, 0, "Alíquota igual a 0% na tabela de IR"},
        {3000.01, 7.5, 100, ""},
        {4000.01, 15, 200, ""},
        {1e9, 22.5, 300, ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(Servico->getValorAliquotaIRPF(data, c.valor), c.aliquota);
        EXPECT_EQ(Servico->getValorDeducaoIRPF(data, c.valor), c.deducao);
        EXPECT_EQ(Servico->getMotivoNaoCobrancaIRPF(data, c.valor), QString::fromUtf8(c.motivo));
    }
    // One day before the first table there is nothing to apply, so even 9000 yields rate 0, with
    // its own reason.
    EXPECT_EQ(Servico->getMotivoNaoCobrancaIRPF(QDate(2023, 12, 31), 9000),
              "Não existe registro na tabela de IR para a data");
    EXPECT_EQ(Servico->getValorAliquotaIRPF(QDate(2023, 12, 31), 9000), 0);
}

TEST_F(ReceitaService, IrBandsComeFromTheTableValidAtTheDateOnly)
{
    Ir(QDate(2024, 1, 1), {2000.00, 3000.00, 4000.00, 5000.00});
    // This table has only two bands and an IRPJ rate of 0. The missing bands must not be taken
    // from the 2024 table: 5000.01 lies above 3500, so it gets band 2 of 2025, 7.5 + 1 = 8.5,
    // instead of 22.5.
    Ir(QDate(2025, 1, 1), {2500.00, 3500.00, std::nullopt, std::nullopt}, 0);
    // Between the two: the older table's bands.
    EXPECT_EQ(Servico->getValorAliquotaIRPF(QDate(2024, 12, 31), 5000.01), 22.5);
    // From the newer table's date on: its bands, and above band 2 still band 2.
    EXPECT_EQ(Servico->getValorAliquotaIRPF(QDate(2025, 1, 1), 5000.01), 8.5);
    EXPECT_EQ(Servico->getValorDeducaoIRPF(QDate(2025, 1, 1), 99999), 100);
    // 2600 is above the 2025 limit of 2500 and below 3500, so it falls in the exempt band.
    EXPECT_EQ(Servico->getValorAliquotaIRPF(QDate(2025, 1, 1), 2600), 0);
    EXPECT_DOUBLE_EQ(Servico->getValorDeducaoSimplificada(QDate(2025, 1, 1)), 564.80);
    EXPECT_EQ(Servico->getValorAliquotaIRPJ(QDate(2024, 12, 31)), 1.5);
    EXPECT_EQ(Servico->getMotivoNaoCobrancaIRPJ(QDate(2024, 12, 31)), "");
    EXPECT_EQ(Servico->getMotivoNaoCobrancaIRPJ(QDate(2025, 1, 1)), "Alíquota igual a 0% na tabela de IR");
    EXPECT_EQ(Servico->getMotivoNaoCobrancaIRPJ(QDate(2023, 1, 1)), "Não existe registro na tabela de IR para a data");
    EXPECT_EQ(Servico->getValorAliquotaIRPJ(QDate(2023, 1, 1)), 0);
}

TEST_F(ReceitaService, InssAndUfirValidAtADate)
{
    // Both tuples must have the same type for the braced list to be deduced; writing 0 instead of
    // 0.0 would make one of them hold an int and stop the compilation.
    for (const auto &[data, aliquota, teto] : {std::tuple{QDate(2024, 1, 1), 11.0, 856.46},
                                               std::tuple{QDate(2024, 7, 1), 0.0, 900.00}}) {
        auto inss = std::make_shared<TInss>();
        inss->Data = data;
        inss->Aliquota = aliquota;
        inss->ValorTeto = teto;
        NovoDAO<TInss>()->Save(inss);
    }
    auto ufir = std::make_shared<TUfir>();
    // The UFIR table is dated with a QDateTime while the service is asked with a QDate. Midnight
    // makes the table valid on the whole of its own day, which the last check of this test
    // confirms.
    ufir->Data = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    ufir->Valor = 4.2511;
    NovoDAO<TUfir>()->Save(ufir);

    // A rate of 0 from July does not hide the rest of the table: the ceiling of 900 is still
    // returned, together with the reason for not charging.
    const struct {
        QDate data;
        double aliquota;
        double teto;
        const char *motivo;
        double ufir;
    } casos[] = {
        {QDate(2023, 12, 31), 0, 0, "Não existe registro na tabela de INSS para a data", 0},
        {QDate(2024, 1, 1), 11, 856.46, "", 0}, // dated exactly on the day; UFIR before its first table
        {QDate(2024, 6, 30), 11, 856.46, "", 4.2511},
        {QDate(2024, 7, 1), 0, 900, "Alíquota igual a 0% na tabela de INSS", 4.2511},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.data.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(Servico->getValorAliquotaINSS(c.data), c.aliquota);
        EXPECT_EQ(Servico->getValorTetoINSS(c.data), c.teto);
        EXPECT_EQ(Servico->getMotivoNaoCobrancaINSS(c.data), QString::fromUtf8(c.motivo));
        EXPECT_EQ(Servico->getValorUFIR(c.data), c.ufir);
    }
    EXPECT_EQ(Servico->getValorUFIR(QDate(2024, 2, 29)), 0);
    EXPECT_EQ(Servico->getValorUFIR(QDate(2024, 3, 1)), 4.2511);
}

// The second argument is the id of the row being edited, which is left out of the search. A row
// with the same date and another id therefore counts as a duplicate, and the edited row does not
// clash with itself.
TEST_F(ReceitaService, AnotherTableWithTheDate)
{
    Ir(QDate(2024, 1, 1), {2000.00, std::nullopt, std::nullopt, std::nullopt});
    auto inss = std::make_shared<TInss>();
    inss->Data = QDate(2024, 1, 1);
    NovoDAO<TInss>()->Save(inss);
    auto ufir = std::make_shared<TUfir>();
    ufir->Data = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    NovoDAO<TUfir>()->Save(ufir);
    // Ir() does not hand back the saved object, so its id is read from the database; front()
    // relies on the row saved above. For INSS and UFIR the id is read from the saved object
    // itself.
    const int32_t idIr = NovoDAO<TIr>()->FindAll().front()->IdIr;

    EXPECT_TRUE(Servico->ExisteTabelaINSS(QDate(2024, 1, 1), 0));            // a new row
    EXPECT_FALSE(Servico->ExisteTabelaINSS(QDate(2024, 1, 1), inss->IdInss)); // the row being edited
    EXPECT_TRUE(Servico->ExisteTabelaINSS(QDate(2024, 1, 1), inss->IdInss + 1));
    EXPECT_FALSE(Servico->ExisteTabelaINSS(QDate(2024, 1, 2), 0));
    EXPECT_TRUE(Servico->ExisteTabelaIR(QDate(2024, 1, 1), 0));
    EXPECT_FALSE(Servico->ExisteTabelaIR(QDate(2024, 1, 1), idIr));
    // For a row that is not stored yet, -1 works like the 0 used above, as neither matches a saved
    // id.
    EXPECT_TRUE(Servico->ExisteTabelaUFIR(QDate(2024, 1, 1), -1));
    EXPECT_FALSE(Servico->ExisteTabelaUFIR(QDate(2024, 1, 1), ufir->IdUfir));
}

TEST_F(ReceitaService, MissingRevenueIsRefusedWithAWarningThatNamesIt)
{
    // Exists before the refusal is provoked, so that Shown() would also hold any message sent to
    // the user during it.
    TScriptedUserInteraction usuario;
    EXPECT_EQ(RecusaDe([&] { Servico->VerificarReceita(std::nullopt, "ISSQN"); }),
              (TMensagem{TTipoMensagem::Aviso, "A receita de ISSQN não foi definida na tabela de parametros!\r"
                                               "Retorne à tabela de parâmetros e defina uma receita válida para o ISSQN."}));
    // An id that is present passes, although this test has saved no revenue so far.
    EXPECT_NO_THROW(Servico->VerificarReceita(12, "ISSQN"));
    EXPECT_TRUE(usuario.Shown().empty()); // the refusal is the only word to the user

    auto receita = std::make_shared<TReceita>();
    receita->Descricao = "TAXA DE LICENÇA";
    receita->PossuiTeto = "N";
    Servico->Save(receita);
    EXPECT_EQ(Servico->getNome(receita->IdReceita), "TAXA DE LICENÇA");
    // An id without a row gives an empty name and no exception. Adding 1 to the id just saved is
    // what makes it unknown.
    EXPECT_EQ(Servico->getNome(receita->IdReceita + 1), "");
}

} // namespace
