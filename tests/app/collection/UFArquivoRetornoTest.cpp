#include "TestDatabase.h"
#include "TestDatabaseCache.h"
#include "TestHelpers.h"
#include "RetornoFebrabanExemplo.h"
#include "TestFirebirdServer.h"
#include "TestProcessoFilho.h"
#include "UFArquivoRetorno.h"
#include "UFRetornosBancario.h"

#include "Entidades.Klv.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include <unistd.h>

using namespace RetornoExemplo;
using Tarvik::TEntityCatalog;

namespace {

const QDate VencimentoTitulo(2024, 3, 10);
// Has to stay within the 366 days before the example header's generation date, or the lines built
// with it would be stored in error.
const QDate PagamentoTitulo(2024, 3, 8);

// The tables of DAMs and bank returns, made from their entity mappings.
void CriarTabelas(const Tarvik::IDBConnectionPtr &conexao)
{
    RegisterKlvEntities(); // the DAM's associations need their classes
    Tarvik::TSchemaCreator({&TEntityCatalog::Register<TBanco>(), &TEntityCatalog::Register<TDamTipo>(),
                            &TEntityCatalog::Register<TDam>(),
                            &TEntityCatalog::Register<TRetornoBancario>(),
                            &TEntityCatalog::Register<TRetornoBancarioRegistro>()})
        .CreateSchema(conexao);
}

std::unique_ptr<Tarvik::TSqlConnection> ConexaoDoArquivo(const QString &caminho)
{
    // The connection is returned unopened. An empty server and port 0 address the file by its
    // path, through the embedded engine; ConexaoDoServidor starts from the same settings and
    // replaces server, port and password.
    auto conexao = std::make_unique<Tarvik::TSqlConnection>();
    conexao->SetParam("DriverID", "FB");
    conexao->SetParam("Server", QString());
    conexao->SetParam("Port", "0");
    conexao->SetParam("Database", caminho);
    conexao->SetParam("User_Name", "SYSDBA");
    conexao->SetParam("Password", QString());
    conexao->SetParam("Protocol", "TCPIP");
    conexao->SetParam("CharacterSet", "UTF8");
    return conexao;
}

// Gives each test a database of its own and a TArquivoRetornoProcesso acting for the user
// "fiscal". The helpers read through Db's own connection while the process works on others, so
// they see what a step has committed and not its work in progress.
class ArquivoRetornoBanco : public FirebirdTest {
protected:
    void SetUp() override
    {
        // The tables made once per build of the test program; each test process copies them.
        Db = std::make_unique<TTestFirebirdDatabase>(
            PreparedDatabase(QStringLiteral("retorno-tabelas"), [](TTestFirebirdDatabase &ADb) { CriarTabelas(ADb.Connection()); }));
        // NovoDam files its DAMs under type 3, and locating copies this description to the line's
        // TIPO_DAM.
        Exec("INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) VALUES (3, 'IPTU')");
        // 001 is the bank code in the example header; without this row an import is refused.
        Exec("INSERT INTO TC_BANCO (ID_BANCO, CODIGO, DESCRICAO) VALUES (1, '001', 'BANCO DO BRASIL')");
        // The process receives a way to make connections rather than a connection, so a step on
        // the worker thread does not share the one the tests query with.
        Processo = std::make_unique<TArquivoRetornoProcesso>(
            [this] { return std::make_shared<Tarvik::TFireDacConnectionAdapter>(Db->NewSqlConnection()); },
            "fiscal");
    }
    void TearDown() override
    {
        // Dropped before the base class tears down, since its connection lambda reaches Db through
        // this fixture.
        Processo.reset();
        FirebirdTest::TearDown();
    }

    // Binds the values by position to the question marks. A failed ASSERT leaves this helper but
    // not the test, which goes on with the failure recorded.
    void Exec(const QString &sql, const QVariantList &valores = {})
    {
        QSqlQuery q(Db->SqlConnection().Database());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (int i = 0; i < valores.size(); ++i)
            q.bindValue(i, valores[i]);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Returns the first row as a list, or an empty list when there is none. Callers that cannot
    // count on a row use value(0), which then gives an invalid QVariant instead of reading past
    // the end. EXPECT stands here because ASSERT needs a function returning void.
    QVariantList Linha(const QString &sql, const QVariantList &valores = {})
    {
        QSqlQuery q(Db->SqlConnection().Database());
        EXPECT_TRUE(q.prepare(sql));
        for (int i = 0; i < valores.size(); ++i)
            q.bindValue(i, valores[i]);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QVariantList valoresLidos;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                valoresLidos << q.value(i);
        return valoresLidos;
    }
    // Table and condition go into the SQL as text, since a table name cannot be bound as a
    // parameter; they must come from the tests themselves.
    int Contar(const QString &tabela, const QString &condicao = "1 = 1")
    {
        return Linha("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).value(0).toInt();
    }

    // Makes an unpaid DAM unless told otherwise. The default tipoBaixa is a null of string type,
    // so TIPO_BAIXA is stored as NULL and not as an empty text.
    void NovoDam(int id, const QVariant &status = "L", const QVariant &tipoBaixa = QVariant(QMetaType(QMetaType::QString)))
    {
        Exec("INSERT INTO TB_DAM (ID_DAM, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
             "BASE_CALCULO_ALIQUOTA, PIX, STATUS, TIPO_BAIXA, VALOR_TOTAL, ID_TIPO_DAM) "
             "VALUES (?, 0, 1, 0, 0, 'N', ?, ?, 100, 3)",
             {id, status, tipoBaixa});
    }
    // STATUS, ERRO, ID_DAM, TIPO_DAM of a stored line.
    QVariantList LinhaArquivo(int idRetorno, int nsr)
    {
        // Positions 4 and 5 carry the due date and the amount received. A number that was not
        // stored gives an empty list, which callers indexing with [0] must rule out.
        return Linha("SELECT STATUS, ERRO, ID_DAM, TIPO_DAM, DATA_VENCIMENTO, VALOR_RECEBIDO FROM "
                     "TB_RETORNO_BANCARIO_REGISTROS WHERE ID_RETORNO = ? AND SEQUENCIAL_REGISTRO = ?",
                     {idRetorno, nsr});
    }
    // STATUS, TIPO_BAIXA, DATA_PAGAMENTO, VALOR_PAGO, RETORNO_ID, RETORNO_SEQUENCIAL_REGISTRO.
    QVariantList Dam(int id)
    {
        // Positions 4 and 5, the file's id and the record number, tell which line paid the DAM.
        return Linha("SELECT STATUS, TIPO_BAIXA, DATA_PAGAMENTO, VALOR_PAGO, RETORNO_ID, "
                     "RETORNO_SEQUENCIAL_REGISTRO FROM TB_DAM WHERE ID_DAM = ?",
                     {id});
    }

    TResultadoRetorno Importar(const QByteArray &bytes, const QString &nome = "retorno.ret")
    {
        TArquivoRetornoRCB001 layout;
        layout.setBytes(bytes);
        // The layout is loaded, validated and then imported, in that order. With EXPECT, a file
        // that fails the check is reported and still handed on to Importar.
        EXPECT_TRUE(layout.IsValidLayout()) << layout.getError().toStdString();
        return Processo->Importar(layout, nome);
    }

    std::unique_ptr<TArquivoRetornoProcesso> Processo;
};

} // namespace

TEST_F(ArquivoRetornoBanco, ImportStoresTheFileAndItsLines)
{
    // The record number 3 stays readable here; offset 21 is the payment date, and that is what
    // gets damaged.
    QString semNsr = LinhaG(3, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 3), 100);
    semNsr.replace(21, 8, "2024XX01");
    QString estrangeiro = CodigoBarras(100, VencimentoTitulo, 9);
    // Offset 40 is past the id in the bar code, so the line can be read but counts as foreign.
    estrangeiro[40] = '5';
    // The 115 cents received test the rounding: 1.15 * 100 is slightly under 115 in double
    // arithmetic and would be cut to 114 without it.
    const QByteArray arquivo = Arquivo({LinhaG(1, PagamentoTitulo, CodigoBarras(12345, VencimentoTitulo, 1), 115),
                                        LinhaG(2, PagamentoTitulo, estrangeiro, 100), semNsr});
    // total starts at -1, so the 3 checked below must come from the callback.
    int progresso = 0, total = -1;
    TArquivoRetornoRCB001 layout;
    layout.setBytes(arquivo);
    ASSERT_TRUE(layout.IsValidLayout());
    const TResultadoRetorno r = Processo->Importar(layout, "banco.ret", [&](int feitos, int t) {
        progresso = feitos;
        total = t;
    });
    ASSERT_TRUE(r.Sucesso) << r.Mensagem.toStdString();
    EXPECT_EQ(progresso, 3);
    EXPECT_EQ(total, 3);

    const QVariantList f = Linha("SELECT BANCO, NUMERO_CONVENIO, SEQUENCIAL_ARQUIVO, NOME_ARQUIVO, "
                                 "LEIAUTE_ARQUIVO, QTD_REGISTROS, STATUS, USUARIO, CONTEUDO FROM "
                                 "TB_RETORNO_BANCARIO WHERE ID = ?",
                                 {r.IdRetorno});
    ASSERT_EQ(f.size(), 9);
    EXPECT_EQ(f[0], "001");
    EXPECT_EQ(f[1], "123456");
    EXPECT_EQ(f[2], "000001");
    EXPECT_EQ(f[3], "banco.ret");
    EXPECT_EQ(f[4], "RCB001 (150)");
    // Lines in error count as records too: one good, one foreign, one with a bad date.
    EXPECT_EQ(f[5].toInt(), 3);
    EXPECT_EQ(f[6], "I");
    EXPECT_EQ(f[7], "fiscal");
    // The text is kept character for character, line breaks included; CabecalhoReaberto depends on
    // it to read a stored file again.
    EXPECT_EQ(f[8].toString(), QString::fromLatin1(arquivo));

    const QVariantList bom = LinhaArquivo(r.IdRetorno, 1);
    EXPECT_EQ(bom[0], "I");
    EXPECT_TRUE(bom[1].isNull());
    EXPECT_EQ(bom[2].toInt(), 1);
    EXPECT_EQ(bom[4].toDateTime().date(), VencimentoTitulo);
    EXPECT_EQ(qRound64(bom[5].toDouble() * 100), 115); // no cent lost on the way
    const QVariantList fora = LinhaArquivo(r.IdRetorno, 2);
    EXPECT_EQ(fora[0], "E");
    EXPECT_EQ(fora[1], "Registro não gerado pelo KLV");
    // The bar code carries the id 9 in its usual place, but a foreign line is stored without a
    // DAM.
    EXPECT_TRUE(fora[2].isNull());
    // A line whose payment date did not read keeps the zero date.
    const QVariantList ruim = LinhaArquivo(r.IdRetorno, 3);
    EXPECT_EQ(ruim[0], "E");
    EXPECT_EQ(ruim[1], "Campo G3 (2024XX01): Data de Pagamento inválida");
    EXPECT_EQ(Linha("SELECT DATA_PAGAMENTO FROM TB_RETORNO_BANCARIO_REGISTROS WHERE SEQUENCIAL_REGISTRO = 3")
                  .value(0).toDateTime().date(),
              QDate(1899, 12, 30));

    // The same file again, under another name: refused, nothing stored.
    const TResultadoRetorno denovo = Importar(arquivo, "outro-nome.ret");
    EXPECT_FALSE(denovo.Sucesso);
    EXPECT_EQ(denovo.Mensagem, "Esse arquivo já foi importado.");
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO"), 1);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS"), 3);
}

TEST_F(ArquivoRetornoBanco, RepeatedRecordNumbersAreRefusedBeforeAnythingIsStored)
{
    // The two lines differ in DAM and amount and share the number 7. A stored line is looked up by
    // file id and record number, so a repeat would give two lines the same key.
    const TResultadoRetorno r =
        Importar(Arquivo({LinhaG(7, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 1), 100),
                          LinhaG(7, PagamentoTitulo, CodigoBarras(200, VencimentoTitulo, 2), 200)}));
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Mensagem, "Campo G8 (00000007): Número sequencial de registro repetido no arquivo");
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO"), 0);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS"), 0);
}

TEST_F(ArquivoRetornoBanco, LocateAndPost)
{
    NovoDam(1);
    NovoDam(2, "P", "M"); // paid by hand before locating
    NovoDam(4);           // paid by hand between locate and post
    NovoDam(5);           // paid by two lines of the file
    NovoDam(6, "C");      // cancelled: located and posted like an issued one
    QString estrangeiro = CodigoBarras(100, VencimentoTitulo, 9);
    estrangeiro[40] = '5';
    const TResultadoRetorno importado =
        Importar(Arquivo({LinhaG(1, PagamentoTitulo, CodigoBarras(10000, VencimentoTitulo, 1), 9000),
                          LinhaG(2, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 2), 100),
                          LinhaG(3, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 3), 100),
                          LinhaG(4, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 4), 100),
                          LinhaG(5, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 5), 100),
                          LinhaG(6, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 5), 110),
                          LinhaG(7, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 6), 100),
                          LinhaG(8, PagamentoTitulo, estrangeiro, 100)}));
    ASSERT_TRUE(importado.Sucesso);
    const int id = importado.IdRetorno;

    ASSERT_TRUE(Processo->Localizar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    struct Esperado {
        int Nsr;
        QString Status;
        QVariant Erro;
    };
    const QVariant nulo;
    const Esperado localizados[] = {
        {1, "L", nulo}, {2, "E", "DAM já está pago. Tipo de baixa = M"},
        {3, "E", "DAM não localizado"}, {4, "L", nulo}, {5, "L", nulo}, {6, "L", nulo},
        {7, "L", nulo}, {8, "E", "Registro não gerado pelo KLV"},
    };
    for (const Esperado &e : localizados) {
        const QVariantList l = LinhaArquivo(id, e.Nsr);
        EXPECT_EQ(l[0], e.Status) << e.Nsr;
        // A null QVariant turns into an empty string, so this passes for a null ERRO and for an
        // empty one alike.
        EXPECT_EQ(l[1].toString(), e.Erro.toString()) << e.Nsr;
    }
    EXPECT_EQ(LinhaArquivo(id, 1)[3], "IPTU");

    // Pays DAM 4 outside the process after its line has reached L. Posting has to look at the DAM
    // again rather than rely on the line's status.
    Exec("UPDATE TB_DAM SET STATUS = 'P', TIPO_BAIXA = 'M', DATA_PAGAMENTO = '2024-03-01', "
         "VALOR_PAGO = 1 WHERE ID_DAM = 4");
    ASSERT_TRUE(Processo->Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);

    const QVariantList dam = Dam(1);
    EXPECT_EQ(dam[0], "P");
    EXPECT_EQ(dam[1], "R");
    EXPECT_EQ(dam[2].toDate(), PagamentoTitulo);
    EXPECT_EQ(dam[3].toDouble(), 90.0); // the amount received, not the DAM's
    EXPECT_EQ(dam[4].toInt(), id);
    EXPECT_EQ(dam[5].toInt(), 1);
    EXPECT_EQ(LinhaArquivo(id, 1)[0], "B");
    EXPECT_EQ(Dam(6)[0], "P");

    // Paid by hand after locating: the line goes to "E", the payment stays as it was.
    EXPECT_EQ(LinhaArquivo(id, 4)[0], "E");
    EXPECT_EQ(LinhaArquivo(id, 4)[1], "DAM já está pago. Tipo de baixa = M");
    const QVariantList manual = Dam(4);
    EXPECT_EQ(manual[1], "M");
    EXPECT_EQ(manual[2].toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(manual[3].toDouble(), 1.0);
    EXPECT_TRUE(manual[4].isNull());

    // Two lines for one DAM: the first pays it, the second finds it paid.
    EXPECT_EQ(LinhaArquivo(id, 5)[0], "B");
    EXPECT_EQ(LinhaArquivo(id, 6)[0], "E");
    EXPECT_EQ(LinhaArquivo(id, 6)[1], "DAM já está pago. Tipo de baixa = R");
    EXPECT_EQ(Dam(5)[3].toDouble(), 1.0);

    // The file counts as processed once lines have been posted, even with others left in error.
    EXPECT_EQ(Linha("SELECT STATUS FROM TB_RETORNO_BANCARIO WHERE ID = ?", {id}).value(0), "P");
    // Posted lines are final; a second run changes nothing.
    ASSERT_TRUE(Processo->Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", "STATUS = 'B'"), 3);
}

TEST_F(ArquivoRetornoBanco, StepsTreatOnlyTheLinesOfTheQueryAndRollBackOnFailure)
{
    NovoDam(1);
    NovoDam(2);
    const int id = Importar(Arquivo({LinhaG(1, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 1), 100),
                                     LinhaG(2, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 2), 100)}))
                       .IdRetorno;
    // The step itself supplies :id_retorno; the list carries the remaining parameter.
    const TConsultaLinhasRetorno filtro{
        "select * from tb_retorno_bancario_registros where id_retorno = :id_retorno and id_dam = "
        ":dam order by sequencial_registro",
        {{"dam", 2}}};
    ASSERT_TRUE(Processo->Localizar(id, filtro).Sucesso);
    EXPECT_EQ(LinhaArquivo(id, 1)[0], "I");
    EXPECT_EQ(LinhaArquivo(id, 2)[0], "L");

    // No line located: posting changes nothing, the file stays "I".
    const TConsultaLinhasRetorno primeira{filtro.SQL, {{"dam", 1}}};
    ASSERT_TRUE(Processo->Baixar(id, primeira).Sucesso);
    EXPECT_EQ(Linha("SELECT STATUS FROM TB_RETORNO_BANCARIO WHERE ID = ?", {id}).value(0), "I");

    // A run that fails halfway leaves nothing behind.
    ASSERT_TRUE(Processo->Localizar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    // The exception from the progress callback comes at the second line, when the first has
    // already been handled, and must undo that one too. It reaches the caller as a result with
    // Sucesso false and the exception's text in Mensagem.
    const TResultadoRetorno falha = Processo->Baixar(id, TConsultaLinhasRetorno::Todas(), [](int feitos, int) {
        if (feitos == 2)
            throw std::runtime_error("conexão perdida");
    });
    EXPECT_FALSE(falha.Sucesso);
    EXPECT_EQ(falha.Titulo, "Erro na baixa dos DAMs:");
    EXPECT_TRUE(falha.Mensagem.contains("conexão perdida"));
    EXPECT_EQ(Dam(1)[0], "L");
    // Both lines are still located, so the post could simply be run again.
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", "STATUS = 'L'"), 2);
    EXPECT_EQ(Linha("SELECT STATUS FROM TB_RETORNO_BANCARIO WHERE ID = ?", {id}).value(0), "I");

    // A query the database rejects also ends in a failed result and not in an exception.
    EXPECT_FALSE(Processo->Localizar(id, {"select nada from lugar nenhum", {}}).Sucesso);
}

TEST_F(ArquivoRetornoBanco, WorkerThreadAndBusyFlag)
{
    NovoDam(1);
    const int id = Importar(Arquivo({LinhaG(1, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 1), 100)})).IdRetorno;
    // Holds the worker inside its progress callback, so that the checks of Ocupado and
    // IniciarBaixa below meet a run in progress without depending on timing.
    std::atomic<bool> liberar{false};
    TResultadoRetorno fim;
    ASSERT_TRUE(Processo->IniciarLocalizacao(
        id, TConsultaLinhasRetorno::Todas(),
        [&](int, int) {
            while (!liberar)
                std::this_thread::yield();
        },
        [&](const TResultadoRetorno &r) { fim = r; }));
    EXPECT_TRUE(Processo->Ocupado());
    // One run at a time: a second start is turned down with false. The line ends in L and not in
    // B, so the refused post was not carried out later either.
    EXPECT_FALSE(Processo->IniciarBaixa(id, TConsultaLinhasRetorno::Todas(), {}, {}));
    liberar = true;
    // fim is written by the run's completion callback, so it is read after Aguardar has returned.
    Processo->Aguardar();
    EXPECT_FALSE(Processo->Ocupado());
    EXPECT_TRUE(fim.Sucesso);
    EXPECT_EQ(LinhaArquivo(id, 1)[0], "L");
}

// Run by the next test as a child process, which dies halfway through posting.
TEST(ArquivoRetornoProcessoFilho, PostDiesHalfway)
{
    // In an ordinary run of the test program the variable is missing and the test skips itself.
    // The parent passes the database path and the file's id through the environment.
    const QString caminho = qEnvironmentVariable("TARVIK_RETORNO_FILHO");
    if (caminho.isEmpty())
        GTEST_SKIP() << "only as the child process of KilledPostRunLeavesEverythingAsItWas";
    // The child does without the fixture, which would prepare a database of its own, and opens the
    // parent's file by path.
    TArquivoRetornoProcesso processo(
        [&] { return std::make_shared<Tarvik::TFireDacConnectionAdapter>(ConexaoDoArquivo(caminho)); }, "fiscal");
    processo.Baixar(qEnvironmentVariableIntValue("TARVIK_RETORNO_ID"), TConsultaLinhasRetorno::Todas(),
                    [](int feitos, int total) {
                        // _exit ends the process on the spot, without destructors and so without a
                        // rollback by the program; undoing the work is left to the database. With
                        // 20 lines this happens at the tenth.
                        if (feitos == total / 2)
                            _exit(9);
                    });
    // Reached when the callback did not end the process; the parent expects 9 and fails on this 0.
    _exit(0);
}

TEST_F(ArquivoRetornoBanco, KilledPostRunLeavesEverythingAsItWas)
{
    QStringList linhas;
    for (int i = 1; i <= 20; ++i) {
        NovoDam(i);
        linhas << LinhaG(i, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, i), 100);
    }
    const int id = Importar(Arquivo(linhas)).IdRetorno;
    ASSERT_TRUE(Processo->Localizar(id, TConsultaLinhasRetorno::Todas()).Sucesso);

    Db->SqlConnection().Close(); // the embedded engine lets one process at a time have the file
    const TResultadoFilho filho = ExecutarTesteFilho(
        "ArquivoRetornoProcessoFilho.PostDiesHalfway", {{"TARVIK_RETORNO_FILHO", Db->Path()},
                                                        {"TARVIK_RETORNO_ID", QString::number(id)}});
    // Terminou and the code 9 together show that the child died in the callback, and not that it
    // skipped itself or failed earlier.
    ASSERT_TRUE(filho.Terminou);
    EXPECT_EQ(filho.CodigoSaida, 9) << filho.Saida.toStdString();

    // The transaction the child left open counts for nothing: the 20 lines are as locating left
    // them.
    EXPECT_EQ(Contar("TB_DAM", "STATUS = 'P'"), 0);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", "STATUS = 'L'"), 20);
    EXPECT_EQ(Linha("SELECT STATUS FROM TB_RETORNO_BANCARIO WHERE ID = ?", {id}).value(0), "I");

    // The same step run again completes the work, with nothing to repair in between.
    ASSERT_TRUE(Processo->Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    EXPECT_EQ(Contar("TB_DAM", "STATUS = 'P' AND TIPO_BAIXA = 'R'"), 20);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", "STATUS = 'B'"), 20);
}

TEST_F(ArquivoRetornoBanco, MutatedFilesAreStoredOrRefusedCleanly)
{
    QStringList linhas;
    for (int i = 1; i <= 5; ++i)
        linhas << LinhaG(i, PagamentoTitulo, CodigoBarras(100 * i, VencimentoTitulo, i), 100 * i);
    const QByteArray valido = Arquivo(linhas);
    QRandomGenerator aleatorio(4321);
    int importados = 0;
    for (int n = 0; n < 40; ++n) {
        QByteArray bytes = valido;
        // Writes 100000 to 100039 over the six digits at offset 73, right behind the generation
        // date, so that a copy is not taken for one imported before.
        bytes.replace(73, 6, QByteArray::number(100000 + n).right(6)); // a file sequence of its own
        for (int d = 0; d < 4; ++d) {
            // 152 is a line of 150 characters plus its two-character break. Positions start at the
            // first detail line and stop before the trailer's 152 bytes and the break ahead of
            // them, so header and trailer stay whole while the breaks between detail lines can
            // still be hit.
            const int pos = 152 + aleatorio.bounded(static_cast<int>(bytes.size()) - 152 - 154);
            // About a third of the damage is NUL bytes, which C string handling takes for the end
            // of the text.
            bytes[pos] = aleatorio.bounded(3) == 0 ? '\0' : static_cast<char>(aleatorio.bounded(256));
        }
        TArquivoRetornoRCB001 layout;
        layout.setBytes(bytes);
        // Damage to a line break can change the number of lines, which the trailer then
        // contradicts.
        if (!layout.IsValidLayout())
            continue;
        const int antes = Contar("TB_RETORNO_BANCARIO_REGISTROS");
        const TResultadoRetorno r = Processo->Importar(layout, "mutado.ret");
        if (r.Sucesso) {
            ++importados;
            // All or nothing: a stored file has one row per record, those in error included, and a
            // refused one leaves no row and gives a reason.
            EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS"), antes + int(layout.getRegistros().size()));
        } else {
            EXPECT_FALSE(r.Mensagem.isEmpty());
            EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS"), antes);
        }
    }
    // Guards against a run in which the loop above met nothing but refusals.
    EXPECT_GT(importados, 0);
}

TEST_F(ArquivoRetornoBanco, ListDeletionAndReopenedHeader)
{
    NovoDam(1);
    QString estrangeiro = CodigoBarras(100, VencimentoTitulo, 9);
    estrangeiro[40] = '5';
    // The last argument of Arquivo sets the file's sequence number, so the two are different files
    // for the import.
    const int pago = Importar(Arquivo({LinhaG(1, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 1), 100)}, 1)).IdRetorno;
    const int erros = Importar(Arquivo({LinhaG(1, PagamentoTitulo, estrangeiro, 100)}, 2)).IdRetorno;
    ASSERT_TRUE(Processo->Localizar(pago, TConsultaLinhasRetorno::Todas()).Sucesso);
    ASSERT_TRUE(Processo->Baixar(pago, TConsultaLinhasRetorno::Todas()).Sucesso);

    QSqlQuery lista(Db->SqlConnection().Database());
    ASSERT_TRUE(lista.exec(TRetornosBancarioLista::SQLBase()));
    ASSERT_TRUE(lista.next());
    EXPECT_EQ(lista.value("ID").toInt(), erros); // newest first
    EXPECT_EQ(lista.value("STATUS_DESCRICAO").toString().trimmed(), "IMPORTADO");
    EXPECT_EQ(lista.value("QTD_BAIXADOS").toInt(), 0);
    // The paid file was imported first and comes second in the list; linha below is filled from
    // this row.
    ASSERT_TRUE(lista.next());
    EXPECT_EQ(lista.value("STATUS_DESCRICAO").toString().trimmed(), "PROCESSADO");
    EXPECT_EQ(lista.value("QTD_BAIXADOS").toInt(), 1);

    TLinhaRetornoBancario linha;
    linha.Banco = lista.value("BANCO").toString();
    linha.NumeroConvenio = lista.value("NUMERO_CONVENIO").toString();
    linha.SequencialArquivo = lista.value("SEQUENCIAL_ARQUIVO").toString();
    linha.QtdRegistros = lista.value("QTD_REGISTROS").toInt();
    // A date unlike the file's own, which shows where the reopened header takes its generation
    // date from.
    linha.DataHora = QDateTime(QDate(2024, 5, 17), QTime(10, 30));
    linha.LeiauteArquivo = lista.value("LEIAUTE_ARQUIVO").toString();
    linha.Conteudo = lista.value("CONTEUDO").toString();
    // Releases the result set once its values are copied, before Excluir works on the same
    // connection.
    lista.finish();
    // Bank name, company and layout version are not fields filled in above; they come from reading
    // the stored content again with the layout named in LeiauteArquivo.
    RInfoHeader h = TRetornosBancarioLista::CabecalhoReaberto(linha);
    EXPECT_EQ(h.ArquivoDataGeracao, "20240517"); // the import date, not the file's
    EXPECT_EQ(h.BancoNome.trimmed(), "BANCO DO BRASIL");
    EXPECT_EQ(h.EmpresaNome.trimmed(), "PREFEITURA EXEMPLO");
    EXPECT_EQ(h.ArquivoVersaoLeiaute, "05");
    EXPECT_EQ(h.ArquivoNumeroSequencial, "000001");
    // With a layout name that is not registered the content cannot be read, so the names stay
    // empty, while the bank code comes from the row and is still there.
    linha.LeiauteArquivo = "CNAB999";
    h = TRetornosBancarioLista::CabecalhoReaberto(linha);
    EXPECT_EQ(h.BancoNome, "");
    EXPECT_EQ(h.EmpresaNome, "");
    EXPECT_EQ(h.BancoCodigo, "001");

    // The DAM paid from this file still points to it through RETORNO_ID, and the refusal keeps
    // file and lines in place.
    EXPECT_EQ(messageOf<Tarvik::EBusinessException>(
                  [&] { TRetornosBancarioLista::Excluir(Db->SqlConnection(), pago); }),
              "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.");
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", QString("ID_RETORNO = %1").arg(pago)), 1);
    TRetornosBancarioLista::Excluir(Db->SqlConnection(), erros);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO", QString("ID = %1").arg(erros)), 0);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", QString("ID_RETORNO = %1").arg(erros)), 0);
    // Neither the refused deletion nor the successful one may leave its transaction open.
    EXPECT_FALSE(Db->SqlConnection().InTransaction());
}

// One line each of a bad date, a bad amount, a signed amount, a zero amount and a wrong length,
// among ten good lines: only the ten good ones pay, the five keep their errors through locate and
// post, and running both again changes nothing.
TEST_F(ArquivoRetornoBanco, OnlyLinesThatReadWholePay)
{
    // The DAMs of the five bad lines exist and are unpaid, so nothing but the line's own error
    // keeps them from being paid.
    for (int i = 1; i <= 15; ++i)
        NovoDam(i);
    const auto com = [](QString linha, int inicio, const QString &texto) {
        return linha.replace(inicio - 1, texto.size(), texto);
    };
    const auto linha = [&](int i) { return LinhaG(i, PagamentoTitulo, CodigoBarras(10000, VencimentoTitulo, i), 9000 + i); };
    QStringList linhas{com(linha(1), 22, "2024031X"), com(linha(2), 82, "00000000A100"),
                       com(linha(3), 82, "-00000000150"), com(linha(4), 82, "000000000000"), linha(5) + " "};
    for (int i = 6; i <= 15; ++i)
        linhas << linha(i);
    const int id = Importar(Arquivo(linhas)).IdRetorno;
    ASSERT_GT(id, 0);
    ASSERT_TRUE(Processo->Localizar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    ASSERT_TRUE(Processo->Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);

    const QString erros[] = {
        "Campo G3 (2024031X): Data de Pagamento inválida",
        "Campo G6 (00000000A100): Valor Recebido inválido",
        "Campo G6 (-00000000150): Valor Recebido inválido",
        "Campo G6 (000000000000): Valor Recebido inválido",
        "Linha 6: registro com 151 caracteres; o leiaute exige 150",
    };
    for (int i = 1; i <= 5; ++i) {
        const QVariantList l = LinhaArquivo(id, i);
        EXPECT_EQ(l[0], "E") << i;
        EXPECT_EQ(l[1], erros[i - 1]);
        EXPECT_TRUE(l[2].isNull()) << i; // no DAM: never located
        EXPECT_EQ(Dam(i)[0], "L") << i;
    }
    for (int i = 6; i <= 15; ++i) {
        EXPECT_EQ(LinhaArquivo(id, i)[0], "B") << i;
        const QVariantList dam = Dam(i);
        EXPECT_EQ(dam[0], "P") << i;
        EXPECT_EQ(dam[2].toDate(), PagamentoTitulo);
        EXPECT_EQ(qRound64(dam[3].toDouble() * 100), 9000 + i);
    }
    EXPECT_EQ(Contar("TB_DAM", "STATUS = 'P'"), 10);

    // A second locate and post change nothing, neither the lines nor the DAMs.
    const auto retrato = [&] {
        QStringList linhasLidas;
        QSqlQuery q(Db->SqlConnection().Database());
        EXPECT_TRUE(q.exec("SELECT R.SEQUENCIAL_REGISTRO, R.STATUS, R.ERRO, R.DATA_HORA, D.STATUS, D.VALOR_PAGO, "
                           "D.DATA_PAGAMENTO FROM TB_RETORNO_BANCARIO_REGISTROS R LEFT JOIN TB_DAM D ON "
                           "D.RETORNO_SEQUENCIAL_REGISTRO = R.SEQUENCIAL_REGISTRO ORDER BY 1"));
        while (q.next()) {
            QStringList campos;
            for (int c = 0; c < q.record().count(); ++c)
                campos << q.value(c).toString();
            linhasLidas << campos.join('|');
        }
        return linhasLidas;
    };
    const QStringList antes = retrato();
    ASSERT_TRUE(Processo->Localizar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    ASSERT_TRUE(Processo->Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    EXPECT_EQ(retrato(), antes);
}

// Lines stored before the reader checked their date and amount (the zero date, an amount of zero
// or less) are never located nor posted; a line in error keeps its own message.
TEST_F(ArquivoRetornoBanco, StoredLinesWithoutADateOrAmountNeverPay)
{
    for (int i = 1; i <= 3; ++i)
        NovoDam(i);
    const int id = Importar(Arquivo({LinhaG(1, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 1), 100),
                                     LinhaG(2, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 2), 100),
                                     LinhaG(3, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 3), 100)}))
                       .IdRetorno;
    // ERRO is set along with the status, since locating must leave this text alone and not replace
    // it with the general message in semLeitura.
    Exec("UPDATE TB_RETORNO_BANCARIO_REGISTROS SET STATUS = 'E', ERRO = 'Campo G3 (2024XX08): Data de "
         "Pagamento inválida', DATA_PAGAMENTO = '1899-12-30' WHERE SEQUENCIAL_REGISTRO = 1");
    Exec("UPDATE TB_RETORNO_BANCARIO_REGISTROS SET VALOR_RECEBIDO = -1.50 WHERE SEQUENCIAL_REGISTRO = 2");
    ASSERT_TRUE(Processo->Localizar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    EXPECT_EQ(LinhaArquivo(id, 1)[0], "E");
    EXPECT_EQ(LinhaArquivo(id, 1)[1], "Campo G3 (2024XX08): Data de Pagamento inválida");
    const QString semLeitura = "Data de Pagamento ou Valor Recebido inválido: a linha não baixa o DAM";
    EXPECT_EQ(LinhaArquivo(id, 2)[0], "E");
    EXPECT_EQ(LinhaArquivo(id, 2)[1], semLeitura);
    EXPECT_EQ(LinhaArquivo(id, 3)[0], "L");

    // Located before its amount was found to be zero: posting refuses it too.
    Exec("UPDATE TB_RETORNO_BANCARIO_REGISTROS SET VALOR_RECEBIDO = 0 WHERE SEQUENCIAL_REGISTRO = 3");
    ASSERT_TRUE(Processo->Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    EXPECT_EQ(LinhaArquivo(id, 3)[0], "E");
    EXPECT_EQ(LinhaArquivo(id, 3)[1], semLeitura);
    EXPECT_EQ(Contar("TB_DAM", "STATUS = 'P'"), 0);
    // A post that pays no line leaves the file unprocessed.
    EXPECT_EQ(Linha("SELECT STATUS FROM TB_RETORNO_BANCARIO WHERE ID = ?", {id}).value(0), "I");
}

// The import waits for another import of the same bank: the second of two imports of one file,
// started while the first has stored it without committing yet, finds it imported.
TEST_F(ArquivoRetornoBanco, OneFileImportedTwiceAtOnceIsStoredOnce)
{
    const QByteArray arquivo = Arquivo({LinhaG(1, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 1), 100),
                                        LinhaG(2, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 2), 100)});
    // Two readers, so the two threads do not share one layout object.
    TArquivoRetornoRCB001 primeiroLayout, segundoLayout;
    primeiroLayout.setBytes(arquivo);
    segundoLayout.setBytes(arquivo);
    ASSERT_TRUE(primeiroLayout.IsValidLayout() && segundoLayout.IsValidLayout());

    std::atomic<bool> gravando{false}, liberar{false};
    TResultadoRetorno primeira, segunda;
    std::thread primeiro([&] {
        primeira = Processo->Importar(primeiroLayout, "a.ret", [&](int feitos, int) {
            if (feitos != 1)
                return;
            gravando = true;
            // Keeps the first import uncommitted until liberar is set. The wait gives up after
            // 6000 * 5 ms, 30 seconds, so it cannot go on for good.
            for (int i = 0; i < 6000 && !liberar; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    });
    for (int i = 0; i < 6000 && !gravando; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(gravando);
    // A second process object with connections of its own, as another workstation would have.
    TArquivoRetornoProcesso outraEstacao(
        [this] { return std::make_shared<Tarvik::TFireDacConnectionAdapter>(Db->NewSqlConnection()); }, "caixa");
    std::thread segundo([&] { segunda = outraEstacao.Importar(segundoLayout, "b.ret"); });
    // The second waits on the bank's lock: its statement is under way in the engine.
    const auto esperandoTrava = [&] {
        // Looks into Firebird's monitoring tables. This query contains the searched words itself,
        // hence the exclusion of CURRENT_CONNECTION. Firebird keeps the contents of these tables
        // fixed within a transaction, so the polling relies on a new transaction for each count.
        return Contar("MON$STATEMENTS", "MON$STATE > 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                        "MON$SQL_TEXT CONTAINING 'FROM TC_BANCO' AND MON$SQL_TEXT CONTAINING 'WITH LOCK'") > 0;
    };
    bool esperando = false;
    // The condition assigns esperando and ends the loop as soon as the wait on the lock is seen,
    // or after 30 seconds.
    for (int i = 0; i < 6000 && !(esperando = esperandoTrava()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(esperando); // not ASSERT: the threads are joined below whatever happens
    // Set after the second import has been looked for at the lock; any earlier, the two might run
    // one after the other and the lock would go untested.
    liberar = true;
    primeiro.join();
    segundo.join();
    EXPECT_TRUE(primeira.Sucesso) << primeira.Mensagem.toStdString();
    EXPECT_FALSE(segunda.Sucesso);
    EXPECT_EQ(segunda.Mensagem, "Esse arquivo já foi importado.");
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO"), 1);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS"), 2);

    // Imports wait on the bank's row: a file of a bank nobody registered is refused.
    Exec("DELETE FROM TC_BANCO");
    // Sequence 2 makes this a new file, so the refusal can be told from the one for a repeated
    // import.
    const TResultadoRetorno semBanco = Importar(Arquivo({LinhaG(1, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, 1), 100)}, 2));
    EXPECT_FALSE(semBanco.Sucesso);
    EXPECT_EQ(semBanco.Mensagem, "O banco 001 do arquivo de retorno não está cadastrado.");
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO"), 1);
}

namespace {

// A connection through the Firebird server of the tests to a database file of its folder.
std::unique_ptr<Tarvik::TSqlConnection> ConexaoDoServidor(const QString &arquivo)
{
    auto conexao = ConexaoDoArquivo(arquivo);
    conexao->SetParam("Server", TTestFirebirdServer::Host());
    conexao->SetParam("Port", QString::number(TTestFirebirdServer::Port()));
    conexao->SetParam("Password", TTestFirebirdServer::Password());
    return conexao;
}

// The child picks its exit code by this exact text and the parent counts it in the output, so it
// has to match the message of Importar.
const QString JaImportado = QStringLiteral("Esse arquivo já foi importado.");

} // namespace

// Run twice at once by the next test, as two workstations importing one file.
TEST(ArquivoRetornoProcessoFilho, ImportsWhenSignalled)
{
    // The exit codes tell the parent the outcome: 0 stored, 3 refused as already imported, 4
    // another failure, 5 a file that could not be opened or is not valid. Without the variable the
    // test skips itself.
    const QString banco = qEnvironmentVariable("TARVIK_IMPORTAR_BANCO");
    if (banco.isEmpty())
        GTEST_SKIP() << "only as a child process of TwoWorkstationsImportingOneFileStoreItOnce";
    QFile arquivo(qEnvironmentVariable("TARVIK_IMPORTAR_ARQUIVO"));
    if (!arquivo.open(QIODevice::ReadOnly))
        _exit(5);
    TArquivoRetornoRCB001 layout;
    layout.setBytes(arquivo.readAll());
    if (!layout.IsValidLayout())
        _exit(5);
    TArquivoRetornoProcesso processo(
        [&] { return std::make_shared<Tarvik::TFireDacConnectionAdapter>(ConexaoDoServidor(banco)); }, "caixa");
    const QString sinal = qEnvironmentVariable("TARVIK_IMPORTAR_SINAL");
    // Flushed at once, because stdout to a pipe is buffered and the parent waits for this word
    // before it gives the signal.
    std::fprintf(stdout, "pronto\n");
    std::fflush(stdout);
    // The signal is the mere existence of the file. After 30 seconds the import starts without it.
    for (int i = 0; i < 6000 && !QFile::exists(sinal); ++i)
        usleep(5000);
    // Whoever stores the file first holds it a while uncommitted, so that both overlap.
    const TResultadoRetorno r = processo.Importar(layout, "retorno.ret", [](int feitos, int) {
        // Half a second is long against the 5 ms between two looks at the signal, so the other
        // program should reach its import meanwhile.
        if (feitos == 1)
            usleep(500000);
    });
    // Written and flushed by hand, since _exit below does not empty the stdio buffers.
    std::fprintf(stdout, "%s\n", r.Mensagem.toUtf8().constData());
    std::fflush(stdout);
    _exit(r.Sucesso ? 0 : r.Mensagem == JaImportado ? 3 : 4);
}

TEST(ArquivoRetornoDuasEstacoes, TwoWorkstationsImportingOneFileStoreItOnce)
{
    RegisterKlvEntities();
    // A random name keeps runs that share the server's folder apart.
    const QString banco = TTestFirebirdServer::DataFolder() + QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
    Tarvik::TFirebirdDatabaseSpec spec;
    spec.Host = TTestFirebirdServer::Host();
    spec.Port = TTestFirebirdServer::Port();
    spec.Database = banco;
    spec.User = TTestFirebirdServer::User();
    spec.Password = TTestFirebirdServer::Password();
    Tarvik::TFirebirdApi::CreateDatabase(spec);
    auto conexao = ConexaoDoServidor(banco);
    conexao->Open();
    // The adapter gets a bare pointer and does not take over the connection, which stays in use
    // below.
    CriarTabelas(std::make_shared<Tarvik::TFireDacConnectionAdapter>(conexao.get()));
    const auto executar = [&](const QString &sql) {
        QSqlQuery q(conexao->Database());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    };
    executar("INSERT INTO TC_BANCO (ID_BANCO, CODIGO, DESCRICAO) VALUES (1, '001', 'BANCO DO BRASIL')");
    QStringList linhas;
    for (int i = 1; i <= 200; ++i)
        linhas << LinhaG(i, PagamentoTitulo, CodigoBarras(100, VencimentoTitulo, i), 100);
    QTemporaryDir pasta;
    // sinal is just a name for now; creating the file later starts both children.
    const QString arquivo = pasta.filePath("retorno.ret"), sinal = pasta.filePath("vai");
    {
        // The inner block closes the file at its end, so the content is written out before a child
        // reads it.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Arquivo(linhas));
    }

    QProcess estacoes[2];
    for (QProcess &estacao : estacoes) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("TARVIK_IMPORTAR_BANCO", banco);
        ambiente.insert("TARVIK_IMPORTAR_ARQUIVO", arquivo);
        ambiente.insert("TARVIK_IMPORTAR_SINAL", sinal);
        estacao.setProcessEnvironment(ambiente);
        // A child's error output joins its messages and is shown if the exit codes are wrong.
        estacao.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same test program with a filter for the one child test.
        estacao.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_filter=ArquivoRetornoProcessoFilho.ImportsWhenSignalled"});
        ASSERT_TRUE(estacao.waitForStarted(30000));
    }
    // Both programs up and waiting for the signal.
    for (QProcess &estacao : estacoes) {
        QByteArray saida;
        // Output can arrive in pieces, so it is collected until the word is complete; 60 seconds
        // without output, or the end of the child, stop the loop.
        while (!saida.contains("pronto\n") && estacao.waitForReadyRead(60000))
            saida += estacao.readAll();
        ASSERT_TRUE(saida.contains("pronto\n")) << saida.constData();
    }
    QFile go(sinal);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    // A multiset, because either program may win: one must end with 0 and the other with 3, in no
    // given order.
    std::multiset<int> saidas;
    QStringList mensagens;
    for (QProcess &estacao : estacoes) {
        ASSERT_TRUE(estacao.waitForFinished(120000));
        saidas.insert(estacao.exitCode());
        mensagens << QString::fromUtf8(estacao.readAll());
    }
    EXPECT_EQ(saidas, (std::multiset<int>{0, 3})) << mensagens.join("\n").toStdString();
    EXPECT_EQ(mensagens.join("").count(JaImportado), 1);
    QSqlQuery contagem(conexao->Database());
    ASSERT_TRUE(contagem.exec("SELECT COUNT(*) FROM TB_RETORNO_BANCARIO"));
    ASSERT_TRUE(contagem.next());
    EXPECT_EQ(contagem.value(0).toInt(), 1);
    // Query and connection are closed before the database file is removed.
    contagem.finish();
    conexao->Close();
    QFile::remove(banco);
}

// A thousand damaged copies of a file go through import, locate and post: a line in error never
// pays, and a line that pays pays the date and amount its text says.
TEST_F(ArquivoRetornoBanco, FuzzedFilesNeverPayALineInError)
{
    constexpr int Linhas = 8;
    QStringList base;
    for (int i = 1; i <= Linhas; ++i) {
        NovoDam(i);
        base << LinhaG(i, PagamentoTitulo.addDays(-(i % 3)), CodigoBarras(1000 + 37 * i, VencimentoTitulo, i, i % 4 == 0),
                       1000 + 37 * i);
    }
    // Thousands of commits: the throw-away file need not reach the disk at each of them.
    SetAsyncWrites(Db->Path());
    // The steps share one attachment here, which they would otherwise open and close each time.
    class TConexaoMantida : public Tarvik::TFireDacConnectionAdapter {
    public:
        using TFireDacConnectionAdapter::TFireDacConnectionAdapter;
        // Doing nothing here keeps the attachment open for the next step.
        void Disconnect() override {}
    };
    // Declared before processo and so destroyed after it; the adapters made by the lambda borrow
    // this connection.
    const std::unique_ptr<Tarvik::TSqlConnection> mantida = Db->NewSqlConnection();
    TArquivoRetornoProcesso processo([&] { return std::make_shared<TConexaoMantida>(mantida.get()); }, "fiscal");
    // No line break and no NUL among them, so damage stays within its line and the line count
    // still matches the trailer, which is why IsValidLayout can be asserted below.
    const QString trocas = QStringLiteral("0123456789 -+GXZ");
    // Three amounts of 12 characters, then three dates of 8; the last two cases of the switch pick
    // from the first and the second half.
    const QString campos[] = {"-00000001000", "000000000000", "+0000001000", "20251231", "19991231", "2024 308"};
    QRandomGenerator aleatorio(57);
    int pagas = 0, emErro = 0;
    for (int n = 1; n <= 1000; ++n) {
        QStringList detalhes = base;
        const int danos = 1 + aleatorio.bounded(3);
        for (int d = 0; d < danos; ++d) {
            QString &linha = detalhes[aleatorio.bounded(int(detalhes.size()))];
            const int pos = aleatorio.bounded(int(linha.size()));
            const QChar troca = trocas[aleatorio.bounded(int(trocas.size()))];
            switch (aleatorio.bounded(5)) {
            case 0: linha[pos] = troca; break;
            case 1: linha.remove(pos, 1 + aleatorio.bounded(3)); break;
            case 2: linha.insert(pos, QString(1 + aleatorio.bounded(3), troca)); break;
            case 3: linha.replace(81, 12, campos[aleatorio.bounded(3)]); break; // the amount received
            default: linha.replace(21, 8, campos[3 + aleatorio.bounded(3)]); break; // the payment date
            }
        }
        // Now and then the file's own date moves, and the lines' dates with it fall outside.
        const QDate geracao = aleatorio.bounded(10) == 0 ? QDate(2024, 3, 6) : QDate(2024, 3, 11);
        // The round number as file sequence keeps a copy from being refused as already imported.
        QStringList arquivo{Cabecalho(n, "123456", geracao)};
        arquivo << detalhes << Trailer(int(detalhes.size()) + 2);
        TArquivoRetornoRCB001 layout;
        layout.setConteudo(arquivo.join("\r\n"));
        ASSERT_TRUE(layout.IsValidLayout()) << layout.getError().toStdString();
        const std::vector<RInfoRegistro> registros = layout.getRegistros();
        const TResultadoRetorno importado = processo.Importar(layout, "danificado.ret");
        if (!importado.Sucesso) { // a damaged record number repeats another
            ASSERT_TRUE(importado.Mensagem.contains("repetido")) << importado.Mensagem.toStdString();
            continue;
        }
        const int id = importado.IdRetorno;
        ASSERT_TRUE(processo.Localizar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
        ASSERT_TRUE(processo.Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);

        // Leads from a stored number back to the record as read. The numbers are distinct here,
        // since a file with a repeated one was refused above. The pointers refer into registros,
        // which outlives the map.
        std::map<int, const RInfoRegistro *> porNumero;
        for (const RInfoRegistro &r : registros)
            porNumero[r.RegistroSequencial] = &r;
        QSqlQuery q(Db->SqlConnection().Database());
        ASSERT_TRUE(q.prepare("SELECT R.SEQUENCIAL_REGISTRO, R.STATUS, R.ERRO, R.ID_DAM, D.DATA_PAGAMENTO, "
                              "D.VALOR_PAGO FROM TB_RETORNO_BANCARIO_REGISTROS R LEFT JOIN TB_DAM D ON "
                              "D.RETORNO_ID = R.ID_RETORNO AND D.RETORNO_SEQUENCIAL_REGISTRO = "
                              "R.SEQUENCIAL_REGISTRO WHERE R.ID_RETORNO = ?"));
        q.bindValue(0, id);
        ASSERT_TRUE(q.exec());
        int baixadas = 0;
        while (q.next()) {
            // operator[] yields a null pointer for an unknown number, which the ASSERT turns into
            // a failure.
            const RInfoRegistro *r = porNumero[q.value(0).toInt()];
            ASSERT_TRUE(r);
            const QString status = q.value(1).toString();
            if (!r->erro.isEmpty()) {
                ++emErro;
                ASSERT_EQ(status, "E") << r->conteudo.toStdString();
                // The stored message is cut to its first 255 characters.
                ASSERT_EQ(q.value(2).toString(), r->erro.left(255));
                ASSERT_TRUE(q.value(3).isNull());
            }
            if (status == "B") {
                ++baixadas;
                const QString &l = r->conteudo;
                ASSERT_EQ(l.size(), 150);
                ASSERT_EQ(q.value(4).toDate().toString("yyyyMMdd"), l.mid(21, 8));
                // Compared in cents with the line's own text, not with what the reader made of it;
                // the text may be padded with spaces, hence trimmed.
                ASSERT_EQ(qRound64(q.value(5).toDouble() * 100), l.mid(81, 12).trimmed().toLongLong()) << l.toStdString();
            } else {
                // Null here means that the join found no DAM naming this line as its payer.
                ASSERT_TRUE(q.value(4).isNull()) << "a DAM paid by a line not posted";
            }
        }
        q.finish();
        // Counted from the DAM side, so a DAM booked to this file without a posted line behind it
        // is caught too.
        ASSERT_EQ(Contar("TB_DAM", QString("RETORNO_ID = %1").arg(id)), baixadas);
        pagas += baixadas;
        // Back to unpaid for the next round; otherwise the DAMs paid here would put the lines of
        // the following files in error as already paid.
        Exec("UPDATE TB_DAM SET STATUS = 'L', DATA_PAGAMENTO = NULL, VALOR_PAGO = NULL, TIPO_BAIXA = NULL, "
             "RETORNO_ID = NULL, RETORNO_SEQUENCIAL_REGISTRO = NULL");
    }
    // Both kinds of line were many.
    EXPECT_GT(pagas, 2000);
    EXPECT_GT(emErro, 500);
}
