#include "TestDatabase.h"
#include "TestHelpers.h"
#include "RetornoFebrabanExemplo.h"
#include "TestProcessoFilho.h"
#include "UFArquivoRetorno.h"
#include "UFRetornosBancario.h"

#include "Entidades.Klv.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace RetornoExemplo;
using Tarvik::TEntityCatalog;

namespace {

const QDate Vencimento(2024, 3, 10);
const QDate Pagamento(2024, 3, 8);

// The tables of DAMs and bank returns, made from their entity mappings.
void CriarTabelas(const Tarvik::IDBConnectionPtr &conexao)
{
    RegisterKlvEntities(); // the DAM's associations need their classes
    Tarvik::TSchemaCreator({&TEntityCatalog::Register<TDamTipo>(), &TEntityCatalog::Register<TDam>(),
                            &TEntityCatalog::Register<TRetornoBancario>(),
                            &TEntityCatalog::Register<TRetornoBancarioRegistro>()})
        .CreateSchema(conexao);
}

std::unique_ptr<Tarvik::TSqlConnection> ConexaoDoArquivo(const QString &caminho)
{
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

class ArquivoRetornoBanco : public FirebirdTest {
protected:
    void SetUp() override
    {
        FirebirdTest::SetUp();
        CriarTabelas(Connection());
        Exec("INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) VALUES (3, 'IPTU')");
        Processo = std::make_unique<TArquivoRetornoProcesso>(
            [this] { return std::make_shared<Tarvik::TFireDacConnectionAdapter>(Db->NewSqlConnection()); },
            "fiscal");
    }
    void TearDown() override
    {
        Processo.reset();
        FirebirdTest::TearDown();
    }

    void Exec(const QString &sql, const QVariantList &valores = {})
    {
        QSqlQuery q(Db->SqlConnection().Database());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (int i = 0; i < valores.size(); ++i)
            q.bindValue(i, valores[i]);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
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
    int Contar(const QString &tabela, const QString &condicao = "1 = 1")
    {
        return Linha("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).value(0).toInt();
    }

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
        return Linha("SELECT STATUS, ERRO, ID_DAM, TIPO_DAM, DATA_VENCIMENTO, VALOR_RECEBIDO FROM "
                     "TB_RETORNO_BANCARIO_REGISTROS WHERE ID_RETORNO = ? AND SEQUENCIAL_REGISTRO = ?",
                     {idRetorno, nsr});
    }
    // STATUS, TIPO_BAIXA, DATA_PAGAMENTO, VALOR_PAGO, RETORNO_ID, RETORNO_SEQUENCIAL_REGISTRO.
    QVariantList Dam(int id)
    {
        return Linha("SELECT STATUS, TIPO_BAIXA, DATA_PAGAMENTO, VALOR_PAGO, RETORNO_ID, "
                     "RETORNO_SEQUENCIAL_REGISTRO FROM TB_DAM WHERE ID_DAM = ?",
                     {id});
    }

    TResultadoRetorno Importar(const QByteArray &bytes, const QString &nome = "retorno.ret")
    {
        TArquivoRetornoRCB001 layout;
        layout.setBytes(bytes);
        EXPECT_TRUE(layout.IsValidLayout()) << layout.getError().toStdString();
        return Processo->Importar(layout, nome);
    }

    std::unique_ptr<TArquivoRetornoProcesso> Processo;
};

} // namespace

TEST_F(ArquivoRetornoBanco, ImportStoresTheFileAndItsLines)
{
    QString semNsr = LinhaG(3, Pagamento, CodigoBarras(100, Vencimento, 3), 100);
    semNsr.replace(21, 8, "2024XX01");
    QString estrangeiro = CodigoBarras(100, Vencimento, 9);
    estrangeiro[40] = '5';
    const QByteArray arquivo = Arquivo({LinhaG(1, Pagamento, CodigoBarras(12345, Vencimento, 1), 115),
                                        LinhaG(2, Pagamento, estrangeiro, 100), semNsr});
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
    EXPECT_EQ(f[5].toInt(), 3);
    EXPECT_EQ(f[6], "I");
    EXPECT_EQ(f[7], "fiscal");
    EXPECT_EQ(f[8].toString(), QString::fromLatin1(arquivo));

    const QVariantList bom = LinhaArquivo(r.IdRetorno, 1);
    EXPECT_EQ(bom[0], "I");
    EXPECT_TRUE(bom[1].isNull());
    EXPECT_EQ(bom[2].toInt(), 1);
    EXPECT_EQ(bom[4].toDateTime().date(), Vencimento);
    EXPECT_EQ(qRound64(bom[5].toDouble() * 100), 115); // no cent lost on the way
    const QVariantList fora = LinhaArquivo(r.IdRetorno, 2);
    EXPECT_EQ(fora[0], "E");
    EXPECT_EQ(fora[1], "Registro não gerado pelo KLV");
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
    const TResultadoRetorno r =
        Importar(Arquivo({LinhaG(7, Pagamento, CodigoBarras(100, Vencimento, 1), 100),
                          LinhaG(7, Pagamento, CodigoBarras(200, Vencimento, 2), 200)}));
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
    QString estrangeiro = CodigoBarras(100, Vencimento, 9);
    estrangeiro[40] = '5';
    const TResultadoRetorno importado =
        Importar(Arquivo({LinhaG(1, Pagamento, CodigoBarras(10000, Vencimento, 1), 9000),
                          LinhaG(2, Pagamento, CodigoBarras(100, Vencimento, 2), 100),
                          LinhaG(3, Pagamento, CodigoBarras(100, Vencimento, 3), 100),
                          LinhaG(4, Pagamento, CodigoBarras(100, Vencimento, 4), 100),
                          LinhaG(5, Pagamento, CodigoBarras(100, Vencimento, 5), 100),
                          LinhaG(6, Pagamento, CodigoBarras(100, Vencimento, 5), 110),
                          LinhaG(7, Pagamento, CodigoBarras(100, Vencimento, 6), 100),
                          LinhaG(8, Pagamento, estrangeiro, 100)}));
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
        EXPECT_EQ(l[1].toString(), e.Erro.toString()) << e.Nsr;
    }
    EXPECT_EQ(LinhaArquivo(id, 1)[3], "IPTU");

    Exec("UPDATE TB_DAM SET STATUS = 'P', TIPO_BAIXA = 'M', DATA_PAGAMENTO = '2024-03-01', "
         "VALOR_PAGO = 1 WHERE ID_DAM = 4");
    ASSERT_TRUE(Processo->Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);

    const QVariantList dam = Dam(1);
    EXPECT_EQ(dam[0], "P");
    EXPECT_EQ(dam[1], "R");
    EXPECT_EQ(dam[2].toDate(), Pagamento);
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

    EXPECT_EQ(Linha("SELECT STATUS FROM TB_RETORNO_BANCARIO WHERE ID = ?", {id}).value(0), "P");
    // Posted lines are final; a second run changes nothing.
    ASSERT_TRUE(Processo->Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", "STATUS = 'B'"), 3);
}

TEST_F(ArquivoRetornoBanco, StepsTreatOnlyTheLinesOfTheQueryAndRollBackOnFailure)
{
    NovoDam(1);
    NovoDam(2);
    const int id = Importar(Arquivo({LinhaG(1, Pagamento, CodigoBarras(100, Vencimento, 1), 100),
                                     LinhaG(2, Pagamento, CodigoBarras(100, Vencimento, 2), 100)}))
                       .IdRetorno;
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
    const TResultadoRetorno falha = Processo->Baixar(id, TConsultaLinhasRetorno::Todas(), [](int feitos, int) {
        if (feitos == 2)
            throw std::runtime_error("conexão perdida");
    });
    EXPECT_FALSE(falha.Sucesso);
    EXPECT_EQ(falha.Titulo, "Erro na baixa dos DAMs:");
    EXPECT_TRUE(falha.Mensagem.contains("conexão perdida"));
    EXPECT_EQ(Dam(1)[0], "L");
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", "STATUS = 'L'"), 2);
    EXPECT_EQ(Linha("SELECT STATUS FROM TB_RETORNO_BANCARIO WHERE ID = ?", {id}).value(0), "I");

    EXPECT_FALSE(Processo->Localizar(id, {"select nada from lugar nenhum", {}}).Sucesso);
}

TEST_F(ArquivoRetornoBanco, WorkerThreadAndBusyFlag)
{
    NovoDam(1);
    const int id = Importar(Arquivo({LinhaG(1, Pagamento, CodigoBarras(100, Vencimento, 1), 100)})).IdRetorno;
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
    EXPECT_FALSE(Processo->IniciarBaixa(id, TConsultaLinhasRetorno::Todas(), {}, {}));
    liberar = true;
    Processo->Aguardar();
    EXPECT_FALSE(Processo->Ocupado());
    EXPECT_TRUE(fim.Sucesso);
    EXPECT_EQ(LinhaArquivo(id, 1)[0], "L");
}

// Run by the next test as a child process, which dies halfway through posting.
TEST(ArquivoRetornoProcessoFilho, PostDiesHalfway)
{
    const QString caminho = qEnvironmentVariable("TARVIK_RETORNO_FILHO");
    if (caminho.isEmpty())
        GTEST_SKIP() << "only as the child process of KilledPostRunLeavesEverythingAsItWas";
    TArquivoRetornoProcesso processo(
        [&] { return std::make_shared<Tarvik::TFireDacConnectionAdapter>(ConexaoDoArquivo(caminho)); }, "fiscal");
    processo.Baixar(qEnvironmentVariableIntValue("TARVIK_RETORNO_ID"), TConsultaLinhasRetorno::Todas(),
                    [](int feitos, int total) {
                        if (feitos == total / 2)
                            _exit(9);
                    });
    _exit(0);
}

TEST_F(ArquivoRetornoBanco, KilledPostRunLeavesEverythingAsItWas)
{
    QStringList linhas;
    for (int i = 1; i <= 20; ++i) {
        NovoDam(i);
        linhas << LinhaG(i, Pagamento, CodigoBarras(100, Vencimento, i), 100);
    }
    const int id = Importar(Arquivo(linhas)).IdRetorno;
    ASSERT_TRUE(Processo->Localizar(id, TConsultaLinhasRetorno::Todas()).Sucesso);

    Db->SqlConnection().Close(); // the embedded engine lets one process at a time have the file
    const TResultadoFilho filho = ExecutarTesteFilho(
        "ArquivoRetornoProcessoFilho.PostDiesHalfway", {{"TARVIK_RETORNO_FILHO", Db->Path()},
                                                        {"TARVIK_RETORNO_ID", QString::number(id)}});
    ASSERT_TRUE(filho.Terminou);
    EXPECT_EQ(filho.CodigoSaida, 9) << filho.Saida.toStdString();

    EXPECT_EQ(Contar("TB_DAM", "STATUS = 'P'"), 0);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", "STATUS = 'L'"), 20);
    EXPECT_EQ(Linha("SELECT STATUS FROM TB_RETORNO_BANCARIO WHERE ID = ?", {id}).value(0), "I");

    ASSERT_TRUE(Processo->Baixar(id, TConsultaLinhasRetorno::Todas()).Sucesso);
    EXPECT_EQ(Contar("TB_DAM", "STATUS = 'P' AND TIPO_BAIXA = 'R'"), 20);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", "STATUS = 'B'"), 20);
}

TEST_F(ArquivoRetornoBanco, MutatedFilesAreStoredOrRefusedCleanly)
{
    QStringList linhas;
    for (int i = 1; i <= 5; ++i)
        linhas << LinhaG(i, Pagamento, CodigoBarras(100 * i, Vencimento, i), 100 * i);
    const QByteArray valido = Arquivo(linhas);
    QRandomGenerator aleatorio(4321);
    int importados = 0;
    for (int n = 0; n < 40; ++n) {
        QByteArray bytes = valido;
        bytes.replace(73, 6, QByteArray::number(100000 + n).right(6)); // a file sequence of its own
        for (int d = 0; d < 4; ++d) {
            const int pos = 152 + aleatorio.bounded(static_cast<int>(bytes.size()) - 152 - 154);
            bytes[pos] = aleatorio.bounded(3) == 0 ? '\0' : static_cast<char>(aleatorio.bounded(256));
        }
        TArquivoRetornoRCB001 layout;
        layout.setBytes(bytes);
        if (!layout.IsValidLayout())
            continue;
        const int antes = Contar("TB_RETORNO_BANCARIO_REGISTROS");
        const TResultadoRetorno r = Processo->Importar(layout, "mutado.ret");
        if (r.Sucesso) {
            ++importados;
            EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS"), antes + int(layout.getRegistros().size()));
        } else {
            EXPECT_FALSE(r.Mensagem.isEmpty());
            EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS"), antes);
        }
    }
    EXPECT_GT(importados, 0);
}

TEST_F(ArquivoRetornoBanco, ListDeletionAndReopenedHeader)
{
    NovoDam(1);
    QString estrangeiro = CodigoBarras(100, Vencimento, 9);
    estrangeiro[40] = '5';
    const int pago = Importar(Arquivo({LinhaG(1, Pagamento, CodigoBarras(100, Vencimento, 1), 100)}, 1)).IdRetorno;
    const int erros = Importar(Arquivo({LinhaG(1, Pagamento, estrangeiro, 100)}, 2)).IdRetorno;
    ASSERT_TRUE(Processo->Localizar(pago, TConsultaLinhasRetorno::Todas()).Sucesso);
    ASSERT_TRUE(Processo->Baixar(pago, TConsultaLinhasRetorno::Todas()).Sucesso);

    QSqlQuery lista(Db->SqlConnection().Database());
    ASSERT_TRUE(lista.exec(TRetornosBancarioLista::SQLBase()));
    ASSERT_TRUE(lista.next());
    EXPECT_EQ(lista.value("ID").toInt(), erros); // newest first
    EXPECT_EQ(lista.value("STATUS_DESCRICAO").toString().trimmed(), "IMPORTADO");
    EXPECT_EQ(lista.value("QTD_BAIXADOS").toInt(), 0);
    ASSERT_TRUE(lista.next());
    EXPECT_EQ(lista.value("STATUS_DESCRICAO").toString().trimmed(), "PROCESSADO");
    EXPECT_EQ(lista.value("QTD_BAIXADOS").toInt(), 1);

    TLinhaRetornoBancario linha;
    linha.Banco = lista.value("BANCO").toString();
    linha.NumeroConvenio = lista.value("NUMERO_CONVENIO").toString();
    linha.SequencialArquivo = lista.value("SEQUENCIAL_ARQUIVO").toString();
    linha.QtdRegistros = lista.value("QTD_REGISTROS").toInt();
    linha.DataHora = QDateTime(QDate(2024, 5, 17), QTime(10, 30));
    linha.LeiauteArquivo = lista.value("LEIAUTE_ARQUIVO").toString();
    linha.Conteudo = lista.value("CONTEUDO").toString();
    lista.finish();
    RInfoHeader h = TRetornosBancarioLista::CabecalhoReaberto(linha);
    EXPECT_EQ(h.ArquivoDataGeracao, "20240517"); // the import date, not the file's
    EXPECT_EQ(h.BancoNome.trimmed(), "BANCO DO BRASIL");
    EXPECT_EQ(h.EmpresaNome.trimmed(), "PREFEITURA EXEMPLO");
    EXPECT_EQ(h.ArquivoVersaoLeiaute, "05");
    EXPECT_EQ(h.ArquivoNumeroSequencial, "000001");
    linha.LeiauteArquivo = "CNAB999";
    h = TRetornosBancarioLista::CabecalhoReaberto(linha);
    EXPECT_EQ(h.BancoNome, "");
    EXPECT_EQ(h.EmpresaNome, "");
    EXPECT_EQ(h.BancoCodigo, "001");

    EXPECT_EQ(messageOf<Tarvik::EBusinessException>(
                  [&] { TRetornosBancarioLista::Excluir(Db->SqlConnection(), pago); }),
              "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.");
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", QString("ID_RETORNO = %1").arg(pago)), 1);
    TRetornosBancarioLista::Excluir(Db->SqlConnection(), erros);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO", QString("ID = %1").arg(erros)), 0);
    EXPECT_EQ(Contar("TB_RETORNO_BANCARIO_REGISTROS", QString("ID_RETORNO = %1").arg(erros)), 0);
    EXPECT_FALSE(Db->SqlConnection().InTransaction());
}
