/*
 * Gives the property tests a real Firebird database with the mapped schema and a seeded factor
 * catalogue, plus helpers that query it and create taxpayers, properties and DAM rows. The
 * template database is prepared once per process, each suite opens its own database from it, and
 * each test starts by emptying the working tables. Code under test gets its connection from the
 * global container or from TFuncoes, and both lead to the same per-thread lookup: the main thread
 * shares the test's connection while a worker gets its own. Suite teardown must undo those
 * registrations before the database is deleted.
 */
#include "PropertyDatabase.h"

#include "UFuncoes.h"
#include "UMigrationSupport.h"

#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QThread>
#include <QThreadStorage>

using namespace Tarvik;

namespace {

// One factor with its items. The order of Itens carries meaning: an item's position plus one
// becomes its CodItem, so inserting in the middle renumbers what follows.
struct TFatorCatalogo {
    const char *Fator;
    const char *Descricao;
    QStringList Itens;
};

// The factor catalogue as the migrations seed it.
const std::vector<TFatorCatalogo> &Catalogo()
{
    static const std::vector<TFatorCatalogo> catalogo{
        {"FT_OCU", "OCUPAÇÃO", {"NÃO CONSTRUÍDO", "CONSTRUÇÃO EM ANDAMENTO", "CONSTRUÍDO"}},
        {"FT_TOP", "TOPOGRAFIA", {"PLANO", "ACLIVE", "DECLIVE"}},
        {"FT_SIT", "SITUAÇÃO DO TERRENO",
         {"ESQUINA OU DUAS FRENTES", "UMA FRENTE", "ENCRAVADO OU VILA", "TRÊS FRENTES", "QUATRO OU MAIS FRENTES"}},
        {"FT_PED", "PEDOLOGIA", {"ALAGADO", "INUNDÁVEL", "ROCHOSO", "NORMAL", "ARENOSO"}},
        {"FT_UTI", "UTILIZAÇÃO", {"TERRENO SEM USO", "RESIDENCIAL", "COMERCIAL", "PRESTAÇÃO DE SERVIÇO", "INDUSTRIAL"}},
        {"FT_PAT", "PATRIMÔNIO", {"PÚBLICO", "PARTICULAR", "RELIGIOSO"}},
        {"FT_ISE_IPTU", "ISENTO IPTU", {"SIM", "NÃO"}},
        {"FT_ISE_TSU", "ISENTO TSU", {"SIM", "NÃO"}},
        {"FT_USO", "USO DO IMÓVEL", {"ALUGADO/CEDIDO", "PRÓPRIO"}},
        {"FT_LIM", "LIMITAÇÃO", {"MURO", "CERCA", "SEM"}},
        {"FE_CAR", "CARACTERIZAÇÃO", {"CASA OU APARTAMENTO", "GALPÃO OU TELHEIRO", "LOJA", "INDÚSTRIA", "OUTROS"}},
        {"FE_REV", "REVESTIMENTO EXTERNO", {"S/ REVESTIMENTO", "ÓLEO", "CAIAÇÃO", "MADEIRA", "OUTROS"}},
        {"FE_PIS", "PISO", {"TERRA BATIDA", "CIMENTO", "CERÂMICA OU MOSAICO", "OUTROS"}},
        {"FE_FOR", "FORRO", {"INEXISTENTE", "MADEIRA", "ESTUQUE", "LAJE"}},
        {"FE_COB", "COBERTURA", {"PALHA/ZINCO/CAVACO", "FIBRO OU CIMENTO", "TELHA BARRO", "LAJE"}},
        {"FE_SAN", "INSTALAÇÃO SANITÁRIA", {"INEXISTENTE", "EXTERNA", "INTERNA", "MAIS DE UMA INTERNA"}},
        {"FE_POS", "POSIÇÃO", {"ISOLADA", "GEMINADA", "SUPERPOSTA", "CONJUGADA"}},
        {"FE_TIP", "TIPO CONSTRUÇÃO", {"ALVENARIA", "TAIPA", "MADEIRA"}},
        {"FE_EST", "ESTRUTURA", {"CONCRETO", "ALVENARIA", "MADEIRA", "METÁLICA"}},
        {"FE_CON", "ESTADO DE CONSERVAÇÃO", {"BOM", "REGULAR", "MAU"}},
        {"FE_ELE", "INSTALAÇÃO ELÉTRICA", {"INEXISTENTE", "APARENTE", "EMBUTIDA"}},
        {"FE_FAC", "FACHADA", {"ALINHADA", "RECUADA"}},
        {"POS_FAC", "POSIÇÃO/FACHADA", {}},
    };
    return catalogo;
}

class TDesktopController : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// The rows each test writes; emptied before every test.
const char *const TabelasDeTrabalho[] = {
    "TB_IMOVEL_HISTORICO", "TB_IMOVEL", "TB_DAM", "TB_IPTU_LANCAMENTOS", "TB_IPTU_LOTES",
    "TB_PARAMETROS_IMOVEL_IPTU", "TB_FATOR_VALORES", "TB_SUBTIPOS_VALORES", "TB_FATOR_LOCALIZACAO_VALORES",
    "TB_FATOR_LOCALIZACAO", "TB_IPTU_REGRA_ALIQUOTA", "TB_IPTU_REGRA_PARCELAS", "TB_IPTU_REGRA_PREVIO",
    "TB_FATOR_GLEBA", "TB_MOTIVO_CANCELAMENTO", "TB_UFIR", "TB_NATUREZA_ITBI"};

// The schema of the mappings with what the migrations add and seed.
void Preencher(TTestFirebirdDatabase &db, const std::shared_ptr<TMappingExplorer> &explorer)
{
    // The tables and sequences have to exist before the procedures that work on them and before
    // the first row is saved.
    TSchemaCreator(*explorer).CreateSchema(db.Connection());
    CreateKlvSequences(db.Connection());
    // The procedures as the migrations create them.
    db.Exec(MigrationResourceText(QStringLiteral("procedures/localizacao_cartografica.sql")));
    db.Exec(MigrationResourceText(QStringLiteral("procedures/IPTU_LOTE_PROCESSA.sql")));

    TObjectManager manager(db.Connection(), explorer);
    for (const TFatorCatalogo &fator : Catalogo()) {
        auto registro = std::make_shared<TFator>();
        registro->Fator = QString::fromUtf8(fator.Fator);
        registro->Descricao = QString::fromUtf8(fator.Descricao);
        // POS_FAC is the one factor made of combinations of other factors' items. It has no items
        // of its own, which is why its list in the catalogue is empty and its rows are added
        // separately below.
        registro->Subtipo = registro->Fator == QStringLiteral("POS_FAC") ? QStringLiteral("S") : QStringLiteral("N");
        manager.Save(registro);
        for (int i = 0; i < fator.Itens.size(); ++i) {
            auto item = std::make_shared<TFatorItem>();
            item->Fator = registro->Fator;
            // Codes start at 1, so for FT_ISE_IPTU the item SIM gets 1 and NÃO gets 2.
            item->CodItem = i + 1;
            item->Descricao = fator.Itens[i];
            manager.Save(item);
        }
    }
    // POS_FAC: combination 2k+1 is position item k+1 with façade 1, 2k+2 the same with façade 2.
    auto idItem = [&manager](const QString &fator, int cod) {
        return manager.CreateCriteria<TFatorItem>()
            .Add(TExpression::Eq(QStringLiteral("Fator"), fator) && TExpression::Eq(QStringLiteral("CodItem"), cod))
            .UniqueResult()
            ->IdItem;
    };
    for (int k = 0; k < 4; ++k)
        for (int fachada = 1; fachada <= 2; ++fachada)
            for (const auto &[fator, cod] : {std::pair{QStringLiteral("FE_POS"), k + 1},
                                             std::pair{QStringLiteral("FE_FAC"), fachada}}) {
                // Each combination takes two rows with the same code, one per factor: 4 positions
                // * 2 façades * 2 = 16 rows. For k = 2 and façade 1 the code is 2 * 2 + 1 = 5,
                // pairing FE_POS item 3 (SUPERPOSTA) with FE_FAC item 1 (ALINHADA).
                auto linha = std::make_shared<TTbSubtipo>();
                linha->Fator = QStringLiteral("POS_FAC");
                linha->CodCombinacao = 2 * k + fachada;
                linha->IdItem = idItem(fator, cod);
                manager.Save(linha);
            }
}

// A worker thread's own attachment, closed when the thread ends (as the desktop's connection
// manager does); the main thread keeps the test's connection.
QThread *PrincipalThread()
{
    // The static is set by whichever thread calls first and never changes afterwards, so that
    // first call has to come from the main thread.
    static QThread *const principal = QThread::currentThread();
    return principal;
}

struct TConexaoDaThread {
    IDBConnectionPtr Conexao;
    // Runs when QThreadStorage deletes the thread's slot as the thread ends, so the worker's
    // attachment is closed without the worker doing anything.
    ~TConexaoDaThread()
    {
        if (Conexao)
            Conexao->Disconnect();
    }
};
QThreadStorage<TConexaoDaThread *> conexoesDasThreads;

IDBConnectionPtr ConexaoDaThread(TTestFirebirdDatabase *db, const IDBConnectionPtr &principal)
{
    // The main thread stays on the test's connection, inside the same transactions. A worker on
    // its own attachment sees only what has been committed, so rows must be committed before a run
    // starts.
    if (QThread::currentThread() == PrincipalThread())
        return principal;
    // The first request from a worker opens its connection; later requests from that thread get
    // the same one, so its queries can share a transaction. The storage takes ownership of the
    // slot.
    if (!conexoesDasThreads.hasLocalData()) {
        auto slot = new TConexaoDaThread;
        slot->Conexao = std::make_shared<TFireDacConnectionAdapter>(db->NewSqlConnection());
        slot->Conexao->Connect();
        conexoesDasThreads.setLocalData(slot);
    }
    return conexoesDasThreads.localData()->Conexao;
}

} // namespace

void PropertyDatabase::SetUpTestSuite()
{
    RegisterKlvEntities();
    // The explorer is built after the entities are registered, and set before the template is
    // prepared because Preencher reads the mappings through it.
    Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("Klv")});
    TMappingExplorer::SetDefault(Explorer);
    // A function static shared by the suites deriving from this class, so the costly schema and
    // seed work is done once per process.
    static const QString modelo = PreparedDatabase(QStringLiteral("property-fixture"),
                                                   [](TTestFirebirdDatabase &db) { Preencher(db, Explorer); });
    Db = new TTestFirebirdDatabase(modelo);

    GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TDesktopController>(); },
                                                              TLifetime::Singleton);
    // Called for its side effect: it fixes the current thread as the main one before a worker can
    // ask for a connection.
    PrincipalThread();
    const IDBConnectionPtr connection = Db->Connection();
    TTestFirebirdDatabase *db = Db;
    // Transient makes the container run the factory on every request. A singleton would hand the
    // first thread's connection to all the others.
    GlobalContainer().RegisterFactory<IDBConnection>([db, connection] { return ConexaoDaThread(db, connection); },
                                                     TLifetime::Transient);
    TFuncoes::SetConnectionProvider([db, connection] { return ConexaoDaThread(db, connection); });
}

void PropertyDatabase::TearDownTestSuite()
{
    // Both providers capture the database pointer and hold the shared connection, so they are
    // replaced before Db is deleted; otherwise a late request would reach a deleted database.
    TFuncoes::SetConnectionProvider(nullptr);
    GlobalContainer().RegisterFactory<IDBConnection>([]() -> IDBConnectionPtr { return nullptr; }, TLifetime::Transient);
    delete Db;
    Db = nullptr;
    Explorer.reset();
}

void PropertyDatabase::SetUp()
{
    // Cleaning up before the test rather than after it means a failed test leaves nothing behind
    // for the next one. Tables outside the list keep their rows, which is why Contribuinte and Dam
    // look for existing records before creating them.
    for (const char *tabela : TabelasDeTrabalho)
        Executar(QStringLiteral("delete from ") + QString::fromLatin1(tabela));
    Dados = NovoDAO<TImovel>();
}

void PropertyDatabase::TearDown()
{
    Dados.reset();
    FLogradouro.reset();
    FBairro.reset();
    // An open transaction would carry over into the next test on the shared connection, so it
    // fails the test that caused it.
    ASSERT_FALSE(Connection()->InTransaction()) << "a service left its transaction open";
}

// Returns the first column of the first row, or an invalid QVariant when there is no row, which
// toInt turns into 0. Parameter keys are written without the colon: ano fills :ano.
QVariant PropertyDatabase::Valor(const QString &sql, const QVariantMap &params)
{
    IQueryPtr query = TFireDacQuery::New(Connection());
    query->SQL() << sql;
    for (auto p = params.constBegin(); p != params.constEnd(); ++p)
        query->setParamValue(p.key(), p.value());
    query->Open();
    return query->getDataset().IsEmpty() ? QVariant() : query->Fields()[0].Value();
}

// The table and the condition become part of the SQL text, while values go through params. An
// empty condition counts the whole table.
int PropertyDatabase::Contar(const QString &tabela, const QString &where, const QVariantMap &params)
{
    return Valor(QStringLiteral("select count(*) from ") + tabela +
                     (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                 params)
        .toInt();
}

void PropertyDatabase::Executar(const QString &sql, const QVariantMap &params)
{
    IQueryPtr query = TFireDacQuery::New(Connection());
    query->SQL() << sql;
    for (auto p = params.constBegin(); p != params.constEnd(); ++p)
        query->setParamValue(p.key(), p.value());
    query->ExecSQL();
}

std::shared_ptr<TContribuinte> PropertyDatabase::Contribuinte(const QString &tipo, const QString &cpfCnpj,
                                                              const QString &nome)
{
    // The street and district are kept for the length of a test so that several taxpayers share
    // them. TearDown drops them because they were loaded through that test's DAO.
    if (!FLogradouro) {
        FLogradouro = Dados->Manager().CreateCriteria<TLogradouro>().Take(1).UniqueResult();
        FBairro = Dados->Manager().CreateCriteria<TBairro>().Take(1).UniqueResult();
    }
    if (!FLogradouro) {
        auto cidade = std::make_shared<TCidade>();
        cidade->Codigo = QStringLiteral("2211001");
        cidade->Descricao = QStringLiteral("TERESINA");
        cidade->Uf = QStringLiteral("PI");
        auto tipoLogradouro = std::make_shared<TLogradouroTipo>();
        tipoLogradouro->Descricao = QStringLiteral("RUA");
        FLogradouro = std::make_shared<TLogradouro>();
        FLogradouro->Descricao = QStringLiteral("DAS FLORES");
        FLogradouro->LogradouroTipo = tipoLogradouro;
        FLogradouro->Cidade = cidade;
        FBairro = std::make_shared<TBairro>();
        FBairro->Descricao = QStringLiteral("CENTRO");
        FBairro->Cidade = cidade;
    }
    // Status 02 has a fixed key, so it is looked up first; creating it blindly would clash with
    // the one an earlier taxpayer brought in.
    auto situacao = Dados->Manager().Find<TSituacaoCadastral>(QStringLiteral("02"));
    if (!situacao) {
        situacao = std::make_shared<TSituacaoCadastral>();
        situacao->Codigo = QStringLiteral("02");
        situacao->Descricao = QStringLiteral("ATIVA");
    }
    auto servico = std::make_shared<TServico>();
    servico->Descricao = QStringLiteral("CONSULTORIA");
    servico->InssCobranca = QStringLiteral("N");
    servico->TaxaCobranca = QStringLiteral("N");

    auto contribuinte = std::make_shared<TContribuinte>();
    contribuinte->Tipo = tipo;
    contribuinte->CpfCnpj = cpfCnpj;
    contribuinte->Nome = nome;
    contribuinte->Cep = QStringLiteral("64000123");
    contribuinte->EnderecoNumero = QStringLiteral("1500");
    contribuinte->EnderecoComplemento = QStringLiteral("SALA 2");
    contribuinte->Status = situacao;
    contribuinte->Logradouro = FLogradouro;
    contribuinte->Bairro = FBairro;
    contribuinte->Servico = servico;
    // Only the taxpayer is passed to Save. A new street, district, status or service gets stored
    // through its mapping, together with it.
    Dados->Manager().Save(contribuinte);
    return contribuinte;
}

std::shared_ptr<TImovel> PropertyDatabase::Imovel(int distrito, int setor, int quadra, int lote, int unidade)
{
    auto imovel = std::make_shared<TImovel>();
    imovel->InscricaoDistrito = distrito;
    imovel->InscricaoSetor = setor;
    imovel->InscricaoQuadra = quadra;
    imovel->InscricaoLote = lote;
    imovel->InscricaoUnidade = unidade;
    imovel->ProprietarioTipo = QStringLiteral("F");
    imovel->ProprietarioCpfCnpj = QStringLiteral("11144477735");
    imovel->ProprietarioNome = QStringLiteral("PROPRIETÁRIO ORIGINAL");
    imovel->LogradouroNumero = QStringLiteral("10");
    imovel->CorrespondenciaNumero = QStringLiteral("10");
    imovel->AreaTerreno = 360.5;
    // Sets the twelve yes/no fields to N through their addresses, so a test changes just the ones
    // it is about. A new flag on the property has to be added to this list to get a value.
    for (QString *sim : {&imovel->SuCalcamento, &imovel->SuIluminacao, &imovel->SuLimpeza, &imovel->SuAgua,
                         &imovel->SuColetaLixo, &imovel->SuEsgoto, &imovel->SuSarjeta, &imovel->SuGaleriaPluvial,
                         &imovel->SuTelefone, &imovel->SuFossa, &imovel->SuPoco, &imovel->Gleba})
        *sim = QStringLiteral("N");
    imovel->Data = QDateTime(QDate(2024, 5, 2), QTime(9, 30));
    imovel->Usuario = QStringLiteral("CADASTRO");
    imovel->IdFatorLocalizacao = 1;
    // Four different numbers, so a test can notice when the property's address and the
    // correspondence address, or a street and a district, are swapped.
    imovel->LogradouroId = 11;
    imovel->LogradouroIdBairro = 12;
    imovel->CorrespondenciaId = 13;
    imovel->CorrespondenciaIdBairro = 14;
    // The property goes in through TImovelVersoes instead of a plain Save, the versioned way in,
    // and the same object is then returned for the test to use.
    TImovelVersoes::Incluir(Dados->Manager(), imovel);
    return imovel;
}

void PropertyDatabase::Dam(int32_t codigoImovel, int32_t tipo, const QString &status)
{
    auto tipoDam = Dados->Manager().Find<TDamTipo>(tipo);
    // The type's key is chosen by the caller, not generated, so a second DAM of the same type must
    // reuse the stored record. A new type 5 would be described as TIPO 5.
    if (!tipoDam) {
        tipoDam = std::make_shared<TDamTipo>();
        tipoDam->CodDamTipo = tipo;
        tipoDam->Descricao = QStringLiteral("TIPO %1").arg(tipo);
        Dados->Manager().Save(tipoDam);
    }
    auto dam = std::make_shared<TDam>();
    dam->CodigoImovel = codigoImovel;
    dam->TipoDam = tipoDam;
    dam->Status = status;
    dam->ValorTotal = 100;
    Dados->Manager().Save(dam);
}
