// A bank return file of 20,000 G lines paying 20,000 DAMs: import, locate and post timed one after
// the other on a fresh Firebird database, against 20,000 bare prepared inserts of the same line
// rows in one transaction on the same database. Reports each step's rows per second and its ratio
// to the bare inserts (step rate / insert rate).

#include "RetornoFebrabanExemplo.h"
#include "TestDatabase.h"
#include "UArquivoRetornoProcesso.h"

#include "Entidades.Klv.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Tarvik;

namespace {

// Number of DAMs seeded, of G lines in the file and of rows in the bare inserts. The counters at
// the end divide this same number by each time, so a step that handled a different number of rows
// would report a false rate.
constexpr int Linhas = 20000;

// Runs the work once on the caller's thread and returns the elapsed seconds. The steady clock
// never goes backwards, so a change of the system time can't distort a result. An exception passes
// straight through and no time is returned.
double Segundos(const std::function<void()> &trabalho)
{
    const auto inicio = std::chrono::steady_clock::now();
    trabalho();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

void BM_RetornoImportarLocalizarBaixar(benchmark::State &state)
{
    // QCoreApplication keeps references to argc and argv for its whole life, and a process may
    // have only one instance. Static storage satisfies both, even if the benchmark function is
    // entered again.
    static int argc = 1;
    static char nome[] = "bench_retorno";
    static char *argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);

    for (auto _ : state) {
        state.PauseTiming();
        TTestFirebirdDatabase db;
        RegisterKlvEntities();
        TSchemaCreator({&TEntityCatalog::Register<TBanco>(), &TEntityCatalog::Register<TDamTipo>(),
                        &TEntityCatalog::Register<TDam>(),
                        &TEntityCatalog::Register<TRetornoBancario>(),
                        &TEntityCatalog::Register<TRetornoBancarioRegistro>()})
            .CreateSchema(db.Connection());
        // DAM type 3 must exist before the DAMs below name it in ID_TIPO_DAM. B_LINHAS has no
        // foreign keys and no index but its primary key, so the reference measures little more
        // than the inserts themselves.
        db.Exec(QStringLiteral(
            "INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) VALUES (3, 'IPTU');"
            "INSERT INTO TC_BANCO (ID_BANCO, CODIGO, DESCRICAO) VALUES (1, '001', 'BANCO DO BRASIL');"
            "CREATE TABLE B_LINHAS (ID INTEGER NOT NULL PRIMARY KEY, ID_RETORNO INTEGER NOT NULL, "
            "SEQUENCIAL_REGISTRO INTEGER NOT NULL, TIPO_REGISTRO VARCHAR(1) NOT NULL, ID_DAM INTEGER, "
            "TIPO_DAM VARCHAR(50) NOT NULL, DATA_VENCIMENTO TIMESTAMP NOT NULL, DATA_PAGAMENTO "
            "TIMESTAMP NOT NULL, VALOR_DAM NUMERIC(15,2) NOT NULL, VALOR_RECEBIDO NUMERIC(15,2) NOT "
            "NULL, STATUS VARCHAR(1) NOT NULL, ERRO VARCHAR(255), DATA_HORA TIMESTAMP NOT NULL, "
            "USUARIO VARCHAR(20) NOT NULL, CONTEUDO BLOB SUB_TYPE TEXT);"
            "CREATE SEQUENCE B_LINHAS_PK"));

        const QDate vencimento(2024, 3, 10), pagamento(2024, 3, 8);
        QStringList detalhes;
        TSqlConnection &sql = db.SqlConnection();
        sql.StartTransaction();
        QSqlQuery dam(sql.Database());
        dam.prepare(QStringLiteral(
            "INSERT INTO TB_DAM (ID_DAM, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
            "BASE_CALCULO_ALIQUOTA, PIX, STATUS, VALOR_TOTAL, ID_TIPO_DAM) VALUES (?, 0, 1, 0, 0, 'N', 'L', 10, 3)"));
        // DAM keys run from 1 to Linhas, and the same i goes into the DAM, its G line and its bar
        // code, which ties each line to one DAM.
        for (int i = 1; i <= Linhas; ++i) {
            dam.bindValue(0, i);
            if (!dam.exec())
                throw std::runtime_error("dam");
            detalhes << RetornoExemplo::LinhaG(i, pagamento, RetornoExemplo::CodigoBarras(1000, vencimento, i), 1000);
        }
        // The DAMs must be committed before the process runs: it works on connections of its own,
        // which can't see another transaction's uncommitted rows.
        sql.Commit();
        TArquivoRetornoRCB001 layout;
        layout.setBytes(RetornoExemplo::Arquivo(detalhes));
        if (!layout.IsValidLayout())
            throw std::runtime_error("layout");
        // Extracted while the timer is paused, so the bare inserts below pay for binding and
        // writing only.
        const std::vector<RInfoRegistro> registros = layout.getRegistros();
        sql.Close();

        // The factory hands out a new connection at each call. It captures db by reference, so db
        // must outlive processo; declaring db first in the loop body ensures that.
        TArquivoRetornoProcesso processo(
            [&db] { return std::make_shared<TFireDacConnectionAdapter>(db.NewSqlConnection()); },
            QStringLiteral("bench"));
        state.ResumeTiming();

        // The reference time includes opening the transaction, preparing the statement, the commit
        // and the close, not just the row inserts.
        const double insercoes = Segundos([&] {
            TSqlConnection &conexao = db.SqlConnection();
            conexao.StartTransaction();
            QSqlQuery insert(conexao.Database());
            insert.setForwardOnly(true);
            // Seven marks are bound per row, in the order of the indexes 0 to 6 below; the other
            // columns are literals or come from the server. Adding a mark shifts the indexes after
            // it.
            insert.prepare(QStringLiteral(
                "INSERT INTO B_LINHAS (ID, ID_RETORNO, SEQUENCIAL_REGISTRO, TIPO_REGISTRO, ID_DAM, "
                "TIPO_DAM, DATA_VENCIMENTO, DATA_PAGAMENTO, VALOR_DAM, VALOR_RECEBIDO, STATUS, ERRO, "
                "DATA_HORA, USUARIO, CONTEUDO) VALUES (NEXT VALUE FOR B_LINHAS_PK, 1, ?, 'G', ?, '', ?, "
                "?, ?, ?, 'I', NULL, CURRENT_TIMESTAMP, 'bench', ?)"));
            for (const RInfoRegistro &r : registros) {
                insert.bindValue(0, r.RegistroSequencial);
                insert.bindValue(1, r.id_dam);
                // The date columns are TIMESTAMP, so each plain date is bound as midnight of that
                // day.
                insert.bindValue(2, QDateTime(r.data_vencimento, QTime(0, 0)));
                insert.bindValue(3, QDateTime(r.data_pagamento, QTime(0, 0)));
                insert.bindValue(4, r.valor_dam);
                insert.bindValue(5, r.valor_recebido);
                insert.bindValue(6, r.conteudo);
                if (!insert.exec())
                    throw std::runtime_error("insert");
            }
            conexao.Commit();
            conexao.Close();
        });
        // Declared outside the timed lambda because locating and posting both need the IdRetorno
        // that the import answers. The three steps must run in this order, as each works on the
        // same return file.
        TResultadoRetorno importado;
        const double importar = Segundos([&] { importado = processo.Importar(layout, QStringLiteral("bench.ret")); });
        const double localizar = Segundos([&] {
            if (!processo.Localizar(importado.IdRetorno, TConsultaLinhasRetorno::Todas()).Sucesso)
                throw std::runtime_error("localizar");
        });
        const double baixar = Segundos([&] {
            if (!processo.Baixar(importado.IdRetorno, TConsultaLinhasRetorno::Todas()).Sucesso)
                throw std::runtime_error("baixar");
        });
        if (!importado.Sucesso)
            throw std::runtime_error("importar");

        state.counters["insert_rows_s"] = Linhas / insercoes;
        state.counters["import_rows_s"] = Linhas / importar;
        state.counters["locate_rows_s"] = Linhas / localizar;
        state.counters["post_rows_s"] = Linhas / baixar;
        // The row count cancels out of step rate / insert rate, leaving insert time / step time.
        // With inserts in 2 s and an import in 4 s, the rates are 10,000 and 5,000 rows/s and the
        // ratio is 0.5.
        state.counters["import_ratio"] = insercoes / importar;
        state.counters["locate_ratio"] = insercoes / localizar;
        state.counters["post_ratio"] = insercoes / baixar;
    }
}

} // namespace

// One iteration is fixed so that the library doesn't choose a count itself; every iteration would
// rebuild the database and seed all DAMs again.
BENCHMARK(BM_RetornoImportarLocalizarBaixar)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
