// The object manager on real Firebird and PostgreSQL databases.

#include "OrmTestSupport.h"

using namespace Tarvik;

ON_BOTH_DATABASES(OrmOnDatabase);

TEST_P(OrmOnDatabase, SaveTakesTheKeyAndFindGivesTheSameInstance)
{
    auto cidade = NewCidade("São Paulo");
    Manager->Save(cidade);
    EXPECT_EQ(cidade->IdCidade, 1);
    EXPECT_TRUE(Manager->IsAttached(*cidade));
    auto other = NewCidade("Campinas");
    Manager->Save(other);
    EXPECT_EQ(other->IdCidade, 2);

    Statements = 0;
    EXPECT_EQ(Manager->Find<TTestCidade>(1), cidade); // identity map: no query
    EXPECT_EQ(Statements, 0);
    EXPECT_EQ(Manager->Find<TTestCidade>(99), nullptr);
    EXPECT_EQ(Statements, 1);

    auto fresh = NewManager();
    auto loaded = fresh->Find<TTestCidade>(QStringLiteral("1")); // the key is converted to the key's type
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, cidade);
    EXPECT_EQ(loaded->Descricao, "São Paulo");
    EXPECT_FALSE(loaded->Cep.has_value());
    EXPECT_EQ(fresh->Find<TTestCidade>(1), loaded);

    EXPECT_EQ(ErrorOf([&] { Manager->Save(cidade); }), "O objeto de TTestCidade já está salvo neste gerenciador.");
}

TEST_P(OrmOnDatabase, EveryMemberTypeRoundTrips)
{
    auto row = Make<TTestTipos>();
    row->Exercicio = QDate(2024, 1, 1);
    row->Inteiro = -7;
    row->Grande = 9000000000LL;
    row->Real = 0.1;
    row->Valor = 1.15;
    row->Ativo = true;
    row->Texto = QStringLiteral("ação");
    row->Memo = QString(5000, QChar(u'ç'));
    row->Momento = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    row->Hora = QTime(8, 30, 1);
    row->Bytes = QByteArray("\x00\x01\xff", 3);
    row->TalvezValor = 2.5;
    row->TalvezTexto = QString();
    Manager->Save(row);

    auto empty = Make<TTestTipos>();
    empty->Exercicio = QDate(2025, 1, 1);
    Manager->Save(empty);

    auto fresh = NewManager();
    auto loaded = fresh->Find<TTestTipos>(QDate(2024, 1, 1));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Inteiro, -7);
    EXPECT_EQ(loaded->Grande, 9000000000LL);
    EXPECT_DOUBLE_EQ(loaded->Real, 0.1);
    EXPECT_DOUBLE_EQ(loaded->Valor, 1.15);
    EXPECT_TRUE(loaded->Ativo);
    EXPECT_EQ(loaded->Texto, "ação");
    EXPECT_EQ(loaded->Memo, row->Memo);
    EXPECT_EQ(loaded->Momento, row->Momento);
    EXPECT_EQ(loaded->Hora, row->Hora);
    EXPECT_EQ(loaded->Bytes, row->Bytes);
    EXPECT_FALSE(loaded->TalvezInteiro.has_value());
    EXPECT_EQ(loaded->TalvezValor, 2.5);
    EXPECT_FALSE(loaded->TalvezData.has_value());
    // An empty optional text is an empty value, not a missing one.
    ASSERT_TRUE(loaded->TalvezTexto.has_value());
    EXPECT_EQ(*loaded->TalvezTexto, "");

    // Plain members of a row saved without values come back empty; required texts hold ''.
    auto blank = fresh->Find<TTestTipos>(QDate(2025, 1, 1));
    EXPECT_EQ(blank->Texto, "");
    EXPECT_EQ(Count("T_TIPOS", "TEXTO = '' AND MOMENTO IS NULL AND TALVEZ_INTEIRO IS NULL"), 1);

    // Nothing changed: flushing writes nothing.
    Statements = 0;
    fresh->Flush();
    EXPECT_EQ(Statements, 0);
}

TEST_P(OrmOnDatabase, NullJoinColumnGivesNoTargetAndNoQuery)
{
    auto alvara = Make<TTestAlvara>();
    alvara->DataInicio = QDate(2024, 5, 1);
    alvara->Tipo = SavedTipo();
    Manager->Save(alvara);

    auto fresh = NewManager();
    auto loaded = fresh->Find<TTestAlvara>(alvara->IdAlvara);
    Statements = 0;
    EXPECT_TRUE(loaded->Cidade.Loaded());
    EXPECT_EQ(loaded->Cidade.Get(), nullptr);
    EXPECT_FALSE(loaded->Cidade);
    EXPECT_EQ(loaded->Cidade.Get(), nullptr);
    EXPECT_EQ(Statements, 0);
}

TEST_P(OrmOnDatabase, LazyAssociationLoadsOnceOnFirstRead)
{
    auto bairro = Make<TTestBairro>();
    bairro->Descricao = QStringLiteral("Centro");
    bairro->Cidade = NewCidade("Osasco");
    Manager->Save(bairro);

    auto fresh = NewManager();
    auto loaded = fresh->Find<TTestBairro>(bairro->IdBairro);
    EXPECT_FALSE(loaded->Cidade.Loaded());
    EXPECT_EQ(loaded->Cidade.Key().toInt(), bairro->Cidade->IdCidade);
    Statements = 0;
    EXPECT_EQ(loaded->Cidade->Descricao, "Osasco");
    EXPECT_EQ(loaded->Cidade->Uf, "SP");
    EXPECT_EQ(Statements, 1);
    // The target is the manager's instance of that city.
    EXPECT_EQ(loaded->Cidade.Get(), fresh->Find<TTestCidade>(bairro->Cidade->IdCidade).get());
    EXPECT_EQ(Statements, 1);
}

TEST_P(OrmOnDatabase, CascadeSaveAndUnsavedTargets)
{
    // Saving a neighbourhood whose city is new also saves the city.
    auto bairro = Make<TTestBairro>();
    bairro->Descricao = QStringLiteral("Centro");
    auto cidade = NewCidade("Barueri");
    bairro->Cidade = cidade;
    Manager->Save(bairro);
    EXPECT_GT(cidade->IdCidade, 0);
    EXPECT_TRUE(Manager->IsAttached(*cidade));
    EXPECT_EQ(Count("T_BAIRRO", QStringLiteral("ID_CIDADE = %1").arg(cidade->IdCidade)), 1);

    // A change to the city goes with the next save of a neighbourhood that cascades to it.
    cidade->Cep = QStringLiteral("06400");
    auto outro = Make<TTestBairro>();
    outro->Descricao = QStringLiteral("Alphaville");
    outro->Cidade = cidade;
    Manager->Save(outro);
    EXPECT_EQ(Count("T_CIDADE", "CEP = '06400'"), 1);

    // A permit whose type is new is refused: its association does not cascade.
    auto alvara = Make<TTestAlvara>();
    alvara->DataInicio = QDate(2024, 1, 1);
    auto tipo = Make<TTestTipo>();
    tipo->Descricao = QStringLiteral("Novo");
    alvara->Tipo = tipo;
    EXPECT_EQ(ErrorOf([&] { Manager->Save(alvara); }),
              "A associação \"Tipo\" de TTestAlvara refere-se a um objeto de TTestTipo que ainda não foi salvo.");
    EXPECT_EQ(Count("T_ALVARA"), 0);
    EXPECT_EQ(Count("T_TIPO"), 0);
    EXPECT_FALSE(Manager->IsAttached(*alvara));
}

TEST_P(OrmOnDatabase, OwnedListWithBackReference)
{
    auto alvara = Make<TTestAlvara>();
    EXPECT_TRUE(alvara->Linhas.Loaded()); // a new owner has an empty list, not a missing one
    EXPECT_EQ(alvara->Linhas.size(), 0u);
    EXPECT_EQ(alvara->Status, "N");
    alvara->DataInicio = QDate(2024, 1, 1);
    alvara->Tipo = SavedTipo();
    for (const char *cnae : {"4711-3/01", "4712-1/00", "5611-2/01"}) {
        auto linha = Make<TTestAlvaraLinha>();
        linha->Cnae = QString::fromLatin1(cnae);
        linha->Principal = QStringLiteral("N");
        linha->Alvara = alvara; // code sets the back reference too
        alvara->Linhas.Add(linha);
    }
    Manager->Save(alvara);
    EXPECT_EQ(Count("T_ALVARA_LINHA", QStringLiteral("ALVARA_ID = %1").arg(alvara->IdAlvara)), 3);

    // Taking a line out and saving the owner deletes that line.
    auto fresh = NewManager();
    auto loaded = fresh->Find<TTestAlvara>(alvara->IdAlvara);
    EXPECT_FALSE(loaded->Linhas.Loaded());
    ASSERT_EQ(loaded->Linhas.size(), 3u);
    EXPECT_EQ(loaded->Linhas[0]->Alvara.Get(), loaded.get()); // the back reference needs no query
    TTestAlvaraLinha *second = loaded->Linhas[1];
    const int removedId = second->Id;
    EXPECT_TRUE(loaded->Linhas.Remove(second));
    auto added = Make<TTestAlvaraLinha>();
    added->Cnae = QStringLiteral("9602-5/01");
    added->Principal = QStringLiteral("S"); // back reference left unset: the list sets it
    loaded->Linhas.Add(added);
    fresh->Flush(*loaded);
    EXPECT_EQ(Count("T_ALVARA_LINHA", QStringLiteral("ID = %1").arg(removedId)), 0);
    EXPECT_EQ(Count("T_ALVARA_LINHA", QStringLiteral("ALVARA_ID = %1").arg(alvara->IdAlvara)), 3);
    EXPECT_FALSE(fresh->IsAttached(*second));

    // Removing the owner removes its lines first.
    auto third = NewManager();
    auto again = third->Find<TTestAlvara>(alvara->IdAlvara);
    third->Remove(*again);
    EXPECT_EQ(Count("T_ALVARA_LINHA"), 0);
    EXPECT_EQ(Count("T_ALVARA"), 0);
    EXPECT_FALSE(third->IsAttached(*again));
}

TEST_P(OrmOnDatabase, OwnedListWithoutBackReferenceOrderedByKeyDescending)
{
    auto pessoa = NewPessoa("Maria", "01", "Ativa"); // a new natural-key target: saved by cascade
    for (int i = 0; i < 3; ++i) {
        auto item = Make<TTestHistorico>();
        item->Situacao = QStringLiteral("0%1").arg(i);
        item->DataHora = QDateTime(QDate(2024, 1, 1 + i), QTime(12, 0));
        pessoa->Historico.Add(item);
    }
    Manager->Save(pessoa);
    EXPECT_EQ(Count("T_SITUACAO"), 1);
    EXPECT_EQ(Count("T_HISTORICO", QStringLiteral("PESSOA_ID = %1").arg(pessoa->IdPessoa)), 3);

    // The most recent entry (highest key) comes first.
    auto fresh = NewManager();
    auto loaded = fresh->Find<TTestPessoa>(pessoa->IdPessoa);
    ASSERT_EQ(loaded->Historico.size(), 3u);
    EXPECT_GT(loaded->Historico[0]->Id, loaded->Historico[1]->Id);
    EXPECT_GT(loaded->Historico[1]->Id, loaded->Historico[2]->Id);
    EXPECT_EQ(loaded->Historico[0]->Situacao, "02");
    EXPECT_EQ(loaded->Status->Descricao, "Ativa");

    // An existing natural-key target is referred to, not inserted again.
    auto outra = NewPessoa("João", "01", "Ativa");
    fresh->Save(outra);
    EXPECT_EQ(Count("T_SITUACAO"), 1);
    EXPECT_EQ(outra->Status.Get(), loaded->Status.Get());

    fresh->Remove(*loaded);
    EXPECT_EQ(Count("T_HISTORICO"), 0);
    EXPECT_EQ(Count("T_PESSOA"), 1);
}

TEST_P(OrmOnDatabase, FlushWritesOnlyChangedColumns)
{
    auto cidade = NewCidade("Santos");
    Manager->Save(cidade);
    Statements = 0;
    Manager->Flush();
    EXPECT_EQ(Statements, 0);

    cidade->Cep = QStringLiteral("11000");
    Executed.clear();
    Manager->Flush();
    ASSERT_EQ(Executed.size(), 1);
    EXPECT_EQ(Executed[0], "UPDATE T_CIDADE SET CEP = ? WHERE ID_CIDADE = ?");
    Manager->Flush();
    EXPECT_EQ(Executed.size(), 1);

    // Back to NULL is a change too (an empty optional is not 0 or '').
    cidade->Cep.reset();
    Manager->Flush();
    EXPECT_EQ(Count("T_CIDADE", "CEP IS NULL"), 1);

    // Changing an association writes its join column.
    auto bairro = Make<TTestBairro>();
    bairro->Descricao = QStringLiteral("Gonzaga");
    bairro->Cidade = cidade;
    Manager->Save(bairro);
    auto outra = NewCidade("Guarujá");
    Manager->Save(outra);
    bairro->Cidade = outra;
    Executed.clear();
    Manager->Flush();
    EXPECT_TRUE(Executed.contains("UPDATE T_BAIRRO SET ID_CIDADE = ? WHERE ID_BAIRRO = ?"));
    EXPECT_EQ(Count("T_BAIRRO", QStringLiteral("ID_CIDADE = %1").arg(outra->IdCidade)), 1);
}

TEST_P(OrmOnDatabase, UpdateMergeAndReplicate)
{
    auto cidade = NewCidade("Sorocaba");
    Manager->Save(cidade);
    const int id = cidade->IdCidade;

    // Update takes in a detached object with its key; the next flush writes it.
    auto fresh = NewManager();
    auto detached = NewCidade("Sorocaba (editada)");
    detached->IdCidade = id;
    fresh->Update(detached);
    fresh->Flush();
    EXPECT_EQ(Count("T_CIDADE", "DESCRICAO = 'Sorocaba (editada)'"), 1);

    // Merge copies into the managed instance; the copy stays the caller's.
    auto merger = NewManager();
    auto managed = merger->Find<TTestCidade>(id);
    TTestCidade changes;
    changes.IdCidade = id;
    changes.Codigo = QStringLiteral("3552205");
    changes.Descricao = QStringLiteral("Sorocaba");
    changes.Uf = QStringLiteral("SP");
    changes.Cep = QStringLiteral("18000");
    EXPECT_EQ(merger->Merge(changes), managed);
    EXPECT_EQ(*managed->Cep, "18000");
    EXPECT_FALSE(merger->IsAttached(changes));
    merger->Flush();
    EXPECT_EQ(Count("T_CIDADE", "CEP = '18000'"), 1);
    EXPECT_EQ(ErrorOf([&] {
                  TTestCidade missing;
                  missing.IdCidade = 999;
                  merger->Merge(missing);
              }),
              "Objeto de TTestCidade com a chave 999 não encontrado.");
    EXPECT_EQ(ErrorOf([&] { merger->Update(detached); }),
              "Já existe neste gerenciador outro objeto de TTestCidade com a chave " + QString::number(id) +
                  "; use Merge.");

    // Replicate writes under the object's own key: an insert, then an update.
    auto replicator = NewManager();
    TTestCidade copy;
    copy.IdCidade = 500;
    copy.Codigo = QStringLiteral("1");
    copy.Descricao = QStringLiteral("Réplica");
    copy.Uf = QStringLiteral("MG");
    auto replicated = replicator->Replicate(copy);
    EXPECT_EQ(replicated->IdCidade, 500);
    EXPECT_EQ(Count("T_CIDADE", "ID_CIDADE = 500 AND DESCRICAO = 'Réplica'"), 1);
    copy.Descricao = QStringLiteral("Réplica 2");
    EXPECT_EQ(NewManager()->Replicate(copy)->IdCidade, 500);
    EXPECT_EQ(Count("T_CIDADE", "ID_CIDADE = 500 AND DESCRICAO = 'Réplica 2'"), 1);
}

TEST_P(OrmOnDatabase, RefreshEvictAndClear)
{
    auto pessoa = NewPessoa("Ana", "02", "Baixada");
    auto item = Make<TTestHistorico>();
    item->Situacao = QStringLiteral("02");
    item->DataHora = QDateTime(QDate(2024, 1, 1), QTime(8, 0));
    pessoa->Historico.Add(item);
    Manager->Save(pessoa);

    // Refresh reads the row again and drops unsaved changes; its list is read afresh.
    pessoa->Nome = QStringLiteral("Alterado");
    Exec(QStringLiteral("UPDATE T_HISTORICO SET SITUACAO = '09'"));
    Manager->Refresh(*pessoa);
    EXPECT_EQ(pessoa->Nome, "Ana");
    EXPECT_FALSE(pessoa->Historico.Loaded());
    EXPECT_EQ(pessoa->Historico[0]->Situacao, "09");

    // An evicted entity is no longer written, and its unloaded members cannot be read.
    auto fresh = NewManager();
    auto loaded = fresh->Find<TTestPessoa>(pessoa->IdPessoa);
    fresh->Evict(*loaded);
    EXPECT_FALSE(fresh->IsAttached(*loaded));
    loaded->Nome = QStringLiteral("Não gravado");
    fresh->Flush();
    EXPECT_EQ(Count("T_PESSOA", "NOME = 'Ana'"), 1);
    EXPECT_EQ(ErrorOf([&] { loaded->Historico.size(); }),
              "A associação não pode ser carregada: o objeto não está ligado a um gerenciador de objetos.");
    // Finding it again gives a new instance.
    EXPECT_NE(fresh->Find<TTestPessoa>(pessoa->IdPessoa), loaded);

    auto found = fresh->Find<TTestPessoa>(pessoa->IdPessoa);
    fresh->Clear();
    EXPECT_FALSE(fresh->IsAttached(*found));
    EXPECT_EQ(ErrorOf([&] { fresh->Remove(*loaded); }),
              "O objeto de TTestPessoa não está sendo gerenciado por este gerenciador.");
}

TEST_P(OrmOnDatabase, OwnershipAndLifetime)
{
    auto cidade = NewCidade("Jundiaí");
    Manager->Save(cidade);
    const int id = cidade->IdCidade;

    // A manager that does not own its objects keeps none alive: once the caller lets go, the next
    // find reads the row again.
    auto loose = NewManager(false);
    std::weak_ptr<TTestCidade> watch = loose->Find<TTestCidade>(id);
    EXPECT_TRUE(watch.expired());
    Statements = 0;
    auto again = loose->Find<TTestCidade>(id);
    EXPECT_EQ(Statements, 1);
    EXPECT_EQ(loose->Find<TTestCidade>(id), again);
    // Entries of objects let go of are dropped along the way.
    again.reset();
    for (int i = 0; i < 1100; ++i)
        EXPECT_EQ(loose->Find<TTestCidade>(id)->IdCidade, id);

    // An owning manager keeps them for its own life.
    auto owning = NewManager(true);
    watch = owning->Find<TTestCidade>(id);
    EXPECT_FALSE(watch.expired());
    owning.reset();
    EXPECT_TRUE(watch.expired());

    // An entity kept beyond its manager stays usable; what it has not read yet cannot be read.
    std::shared_ptr<TTestBairro> kept;
    {
        auto bairro = Make<TTestBairro>();
        bairro->Descricao = QStringLiteral("Vila Arens");
        bairro->Cidade = cidade;
        Manager->Save(bairro);
        auto temporary = NewManager();
        kept = temporary->Find<TTestBairro>(bairro->IdBairro);
    }
    EXPECT_EQ(kept->Descricao, "Vila Arens");
    EXPECT_EQ(ErrorOf([&] { kept->Cidade.Get(); }),
              "A associação não pode ser carregada: o objeto não está ligado a um gerenciador de objetos.");
}

TEST_P(OrmOnDatabase, GuidKeyAndTwoClassesOnOneTable)
{
    auto parametro = Make<TTestParametro>();
    parametro->Cnpj = QStringLiteral("12345678000199");
    parametro->Nome = QStringLiteral("Prefeitura");
    Manager->Save(parametro);
    EXPECT_EQ(parametro->Id.size(), 36);
    EXPECT_EQ(parametro->Id, parametro->Id.toLower());

    // The logo class reads the same row without its image until the image is used.
    auto logos = NewManager();
    auto logo = logos->Find<TTestParametroLogo>(parametro->Id);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Cnpj, "12345678000199");
    EXPECT_FALSE(logo->Logo.Loaded());
    Statements = 0;
    EXPECT_TRUE(logo->Logo.IsEmpty());
    EXPECT_EQ(Statements, 1);
    logo->Logo = QByteArray("PNG\x00\x01", 5);
    Executed.clear();
    logos->Flush();
    EXPECT_EQ(Executed, QStringList{"UPDATE T_PARAMETROS SET LOGO = ? WHERE ID = ?"});

    auto reader = NewManager();
    auto reread = reader->Find<TTestParametroLogo>(parametro->Id);
    EXPECT_EQ(reread->Logo.Data(), QByteArray("PNG\x00\x01", 5));
    // Reading the parameters never reads the image column.
    Executed.clear();
    reader->Find<TTestParametro>(parametro->Id);
    EXPECT_FALSE(Executed.join(' ').contains("LOGO"));
}

TEST_P(OrmOnDatabase, UniqueKeyRefusedByTheDatabase)
{
    auto banco = Make<TTestBanco>();
    banco->Codigo = QStringLiteral("001");
    banco->Nome = QStringLiteral("Banco do Brasil");
    Manager->Save(banco);
    auto copia = Make<TTestBanco>();
    copia->Codigo = QStringLiteral("001");
    copia->Nome = QStringLiteral("Outro");
    EXPECT_THROW(Manager->Save(copia), ESqlError);
    EXPECT_FALSE(Manager->IsAttached(*copia));
    EXPECT_EQ(Count("T_BANCO"), 1);
}

TEST_P(OrmOnDatabase, StatementsSurviveTransactionBoundaries)
{
    // Firebird binds a prepared statement to its transaction; the manager must not reuse one
    // across a commit or rollback. Another connection sees what was committed.
    Connection()->StartTransaction();
    Manager->Save(NewCidade("A"));
    Connection()->Commit();
    Connection()->StartTransaction();
    Manager->Save(NewCidade("B"));
    Connection()->Rollback();
    Manager->Save(NewCidade("C")); // no transaction: the statement commits on its own
    Connection()->StartTransaction();
    auto d = NewCidade("D");
    Manager->Save(d);
    d->Cep = QStringLiteral("1");
    Manager->Flush();
    Connection()->Commit();
    EXPECT_EQ(Count("T_CIDADE"), 3);
    EXPECT_EQ(Count("T_CIDADE", "DESCRICAO = 'B'"), 0);
    EXPECT_EQ(Count("T_CIDADE", "CEP = '1'"), 1);
    auto other = NewSqlConnection();
    other->Open();
    QSqlQuery query(other->Database());
    ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM T_CIDADE"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 3);
}

TEST_P(OrmOnDatabase, MergeOfADetachedOwnerWithItsList)
{
    auto alvara = SavedAlvara({"1111-1/11", "2222-2/22"});
    const int keptId = alvara->Linhas[0]->Id;
    const int droppedId = alvara->Linhas[1]->Id;

    // What a client sends back: the owner with one line changed, one dropped and one new.
    TTestAlvara detached;
    detached.IdAlvara = alvara->IdAlvara;
    detached.DataInicio = QDate(2024, 2, 1);
    detached.Tipo = alvara->Tipo.Get() ? Manager->Find<TTestTipo>(alvara->Tipo->IdTipo) : nullptr;
    auto changed = Make<TTestAlvaraLinha>();
    changed->Id = keptId;
    changed->Cnae = QStringLiteral("1111-1/99");
    changed->Principal = QStringLiteral("S");
    detached.Linhas.Add(changed);
    auto added = Make<TTestAlvaraLinha>();
    added->Cnae = QStringLiteral("3333-3/33");
    added->Principal = QStringLiteral("N");
    detached.Linhas.Add(added);

    auto other = NewManager();
    auto merged = other->Merge(detached);
    other->Flush();
    EXPECT_EQ(merged->DataInicio, QDate(2024, 2, 1));
    EXPECT_EQ(merged->Linhas.size(), 2u);
    EXPECT_EQ(Count("T_ALVARA_LINHA", QStringLiteral("ID = %1 AND CNAE = '1111-1/99'").arg(keptId)), 1);
    EXPECT_EQ(Count("T_ALVARA_LINHA", QStringLiteral("ID = %1").arg(droppedId)), 0);
    EXPECT_EQ(Count("T_ALVARA_LINHA", "CNAE = '3333-3/33'"), 1);
    EXPECT_EQ(Count("T_ALVARA_LINHA"), 2);
    EXPECT_EQ(Count("T_ALVARA", "DATA_INICIO = '2024-02-01'"), 1);
}

TEST_P(OrmOnDatabase, ChangingTheKeyOfAManagedEntityIsRefusedNotLost)
{
    auto row = Make<TTestTipos>();
    row->Exercicio = QDate(2024, 1, 1);
    row->Inteiro = 1;
    Manager->Save(row);
    row->Exercicio = QDate(2030, 1, 1);
    row->Inteiro = 2;
    EXPECT_TRUE(ErrorOf([&] { Manager->Flush(); }).startsWith(QStringLiteral("A chave de TTestTipos não pode ser alterada")));

    // Nothing was written to the old row.
    auto fresh = NewManager();
    auto stored = fresh->Find<TTestTipos>(QDate(2024, 1, 1));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Inteiro, 1);
}

TEST_P(OrmOnDatabase, ARemovedChildIsNotWrittenBackByItsOwner)
{
    // With a back reference and without one: the owner's next flush must not insert the row again.
    auto alvara = SavedAlvara({"4711-3/01", "4712-1/00"});
    auto pessoa = NewPessoa("Rita", "01", "Ativa");
    for (const char *situacao : {"01", "02"}) {
        auto item = Make<TTestHistorico>();
        item->Situacao = QString::fromLatin1(situacao);
        item->DataHora = QDateTime(QDate(2024, 1, 1), QTime(8, 0));
        pessoa->Historico.Add(item);
    }
    Manager->Save(pessoa);

    auto fresh = NewManager();
    auto loadedAlvara = fresh->Find<TTestAlvara>(alvara->IdAlvara);
    auto loadedPessoa = fresh->Find<TTestPessoa>(pessoa->IdPessoa);
    ASSERT_EQ(loadedAlvara->Linhas.size(), 2u);
    ASSERT_EQ(loadedPessoa->Historico.size(), 2u);
    const int linhaId = loadedAlvara->Linhas[0]->Id;
    const int historicoId = loadedPessoa->Historico[0]->Id;
    fresh->Remove(*loadedAlvara->Linhas[0]);
    fresh->Remove(*loadedPessoa->Historico[0]);
    fresh->Flush();
    EXPECT_EQ(Count("T_ALVARA_LINHA", QStringLiteral("ID = %1").arg(linhaId)), 0);
    EXPECT_EQ(Count("T_HISTORICO", QStringLiteral("ID = %1").arg(historicoId)), 0);
    EXPECT_EQ(Count("T_ALVARA_LINHA"), 1);
    EXPECT_EQ(Count("T_HISTORICO"), 1);
    EXPECT_EQ(loadedAlvara->Linhas.size(), 1u);
    EXPECT_EQ(loadedPessoa->Historico.size(), 1u);
}

TEST_P(OrmOnDatabase, AMergedListKeepsAChildTakenOutBeforeTheMerge)
{
    auto alvara = SavedAlvara({"1111-1/11", "2222-2/22"});

    auto fresh = NewManager();
    auto loaded = fresh->Find<TTestAlvara>(alvara->IdAlvara);
    const int firstId = loaded->Linhas[0]->Id;
    loaded->Linhas.Remove(loaded->Linhas[0]);
    // The merged state lists both lines again: the one taken out is kept, not deleted.
    TTestAlvara detached;
    detached.IdAlvara = alvara->IdAlvara;
    detached.DataInicio = QDate(2024, 1, 1);
    detached.Tipo = fresh->Find<TTestTipo>(alvara->Tipo->IdTipo);
    for (std::size_t i = 0; i < 2; ++i) {
        auto copy = Make<TTestAlvaraLinha>();
        copy->Id = alvara->Linhas[i]->Id;
        copy->Cnae = alvara->Linhas[i]->Cnae;
        copy->Principal = QStringLiteral("N");
        detached.Linhas.Add(copy);
    }
    auto merged = fresh->Merge(detached);
    fresh->Flush();
    EXPECT_EQ(merged->Linhas.size(), 2u);
    EXPECT_EQ(Count("T_ALVARA_LINHA", QStringLiteral("ID = %1").arg(firstId)), 1);
    EXPECT_EQ(Count("T_ALVARA_LINHA"), 2);
}
