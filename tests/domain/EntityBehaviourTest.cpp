// What the entity classes do beyond holding columns: defaults, unique keys, owned lists, cascades,
// property versions and the small texts they compose.

#include "DesktopDatabase.h"
#include "TestHelpers.h"

#include "Tarvik.Persistence.Exceptions.h"

using namespace Tarvik;

// Adds a filler that works on the fixture's own manager, so rows made by the filler and rows saved
// by a test share one transaction and one set of managed objects.
class EntityBehaviour : public DesktopDatabaseTest {
protected:
    void SetUp() override
    {
        // The base creates the manager that the filler keeps a reference to.
        DesktopDatabaseTest::SetUp();
        Filler = std::make_unique<TEntityFiller>(*Manager);
    }
    template <class T> std::shared_ptr<T> Saved()
    {
        // The cast holds because the descriptor was asked for T and so creates a T.
        return std::static_pointer_cast<T>(Filler->Saved(Explorer->Descriptor<T>()));
    }
    template <class T> std::shared_ptr<T> Built()
    {
        // The entity itself is unsaved, so a test can still change it, but the rows it refers to
        // are already in the database.
        return std::static_pointer_cast<T>(Filler->Build(Explorer->Descriptor<T>()));
    }

    std::unique_ptr<TEntityFiller> Filler;
};

TEST_F(EntityBehaviour, NewEntitiesStartEmptyButForThePixOfADamAndTheOwnedLists)
{
    EXPECT_EQ(TDam().Pix, TFlag::Nao);
    EXPECT_EQ(TDam().IdDam, 0);
    EXPECT_FALSE(TDam().Status.has_value());

    const TContribuinte contribuinte;
    for (const TOwnedListBase *list : {static_cast<const TOwnedListBase *>(&contribuinte.HistoricoSituacaoCadastral),
                                       static_cast<const TOwnedListBase *>(&contribuinte.Cnaes),
                                       static_cast<const TOwnedListBase *>(&contribuinte.Representantes)}) {
        // A new owner has no rows to fetch, so its lists count as loaded from the start and
        // reading them needs no manager.
        EXPECT_TRUE(list->Loaded());
        EXPECT_TRUE(list->empty());
    }
    EXPECT_TRUE(TAlvara().Cnaes.Loaded());
    EXPECT_TRUE(TAlvara().Cnaes.empty());

    // The default is what a DAM saved without touching it stores.
    auto dam = std::make_shared<TDam>();
    Manager->Save(dam);
    // Read by SQL rather than from the object, which would show the default even if the column had
    // not been written.
    EXPECT_EQ(Value(QStringLiteral("SELECT PIX FROM TB_DAM WHERE ID_DAM = %1").arg(dam->IdDam)).toString(), "N");
}

// Each unique key of the model refuses a second row with the same values; where the key has
// several columns, changing any one of them is accepted (the same code in another code list).
TEST_F(EntityBehaviour, UniqueKeysRefuseDuplicates)
{
    TEntityFiller &filler = *Filler;
    QStringList checked;
    for (const TEntityDescriptor *descriptor : Explorer->Descriptors())
        for (const QStringList &unique : descriptor->UniqueKeys) {
            SCOPED_TRACE((descriptor->ClassName + QLatin1Char(' ') + unique.join(QLatin1Char(','))).toStdString());
            checked << descriptor->ClassName;
            const std::shared_ptr<TEntity> first = filler.Saved(*descriptor);
            // Copies just the columns of this key. The other columns keep their own fresh values,
            // so that a refusal points to the key under test.
            auto copyKey = [&](TEntity &entity) {
                for (const QString &column : unique)
                    for (const TColumnInfo &info : descriptor->Columns)
                        if (info.Name == column)
                            info.Set(entity, info.Get(*first));
            };
            const std::shared_ptr<TEntity> duplicate = filler.Build(*descriptor);
            copyKey(*duplicate);
            // The refused insert does not end the transaction: the saves that follow go on in it.
            EXPECT_THROW(Manager->Save(duplicate), ESqlError);

            // With a single column, changing it would merely make an unrelated row.
            if (unique.size() > 1)
                for (const QString &changed : unique) {
                    const std::shared_ptr<TEntity> other = filler.Build(*descriptor);
                    copyKey(*other);
                    // The other columns of the key still equal those of the first row, so the save
                    // is accepted only if the key really covers the changed column.
                    for (const TColumnInfo &info : descriptor->Columns)
                        if (info.Name == changed)
                            info.Set(*other, filler.ValueFor(info));
                    EXPECT_NO_THROW(Manager->Save(other)) << changed.toStdString();
                }
        }
    checked.sort();
    // One entry per unique key, not per class: a class with two keys would appear twice. It also
    // shows that the loop met the expected keys, so a key added to the model has to be added here.
    EXPECT_EQ(checked.join(QLatin1Char(' ')),
              "TBanco TFatorItem TGenerica TInss TIr TNotaFiscal TPermissao TUfir");
}

TEST_F(EntityBehaviour, DuplicateCodeListRowIsRefusedAndTheSameCodeInAnotherListAccepted)
{
    // Builds a new object on each call. Saving the same object again would not be a second row.
    auto row = [](const QString &tabela, int codigo) {
        auto generica = std::make_shared<TGenerica>();
        generica->Tabela = tabela;
        generica->Codigo = codigo;
        generica->Descricao = QStringLiteral("Microempresa");
        return generica;
    };
    Manager->Save(row(QStringLiteral("PORTE_EMPRESA"), 1));
    EXPECT_THROW(Manager->Save(row(QStringLiteral("PORTE_EMPRESA"), 1)), ESqlError);
    EXPECT_NO_THROW(Manager->Save(row(QStringLiteral("REGIME_TRIBUTACAO"), 1)));
    // The first and the third row; the refused one left nothing behind.
    EXPECT_EQ(Count(QStringLiteral("TI_GENERICA")), 2);
}

TEST_F(EntityBehaviour, SecondBankWithTheSameCodeIsRefused)
{
    auto banco = [](const QString &descricao) {
        auto b = std::make_shared<TBanco>();
        b->Codigo = QStringLiteral("001");
        b->Descricao = descricao;
        return b;
    };
    Manager->Save(banco(QStringLiteral("Banco do Brasil")));
    EXPECT_THROW(Manager->Save(banco(QStringLiteral("Outro"))), ESqlError);
    // The description differs, so the refusal depends on the code alone, and the first row
    // remains.
    EXPECT_EQ(Count(QStringLiteral("TC_BANCO")), 1);
}

TEST_F(EntityBehaviour, PropertyVersionsKeepEarlierRowsAndTheHighestIsCurrent)
{
    auto imovel = Built<TImovel>();
    imovel->ProprietarioNome = QStringLiteral("Ana");
    // Stores the first version, numbered 1 and marked "I".
    TImovelVersoes::Incluir(*Manager, imovel);
    const int32_t codigo = imovel->Codigo;
    EXPECT_EQ(imovel->Sequencial, 1);
    EXPECT_EQ(imovel->Comando, "I");

    // Versions 2 and 3, each written from the one before.
    std::shared_ptr<TImovel> atual = imovel;
    // In the first round atual is imovel itself, so "Bruno" is written into the object of version
    // 1 before NovaVersao runs. That it reads "Ana" again after the loop shows that NovaVersao
    // gives the edit to the new row and puts the old object back.
    for (const QString &nome : {QStringLiteral("Bruno"), QStringLiteral("Carla")}) {
        atual->ProprietarioNome = nome;
        atual = TImovelVersoes::NovaVersao(*Manager, *atual, TImovelVersoes::Alteracao);
    }
    EXPECT_EQ(imovel->ProprietarioNome, "Ana"); // the edits went to the new rows only

    // Another property numbers its own versions under its own code.
    auto outro = Built<TImovel>();
    TImovelVersoes::Incluir(*Manager, outro);
    EXPECT_NE(outro->Codigo, codigo);

    // Drops the managed objects, so that Atual and the criteria below read what was stored rather
    // than what memory still holds.
    Manager->Clear();
    atual = TImovelVersoes::Atual(*Manager, codigo);
    ASSERT_TRUE(atual);
    EXPECT_EQ(atual->Sequencial, 3);
    EXPECT_EQ(atual->ProprietarioNome, "Carla");
    const auto before = Manager->CreateCriteria<TImovel>()
                            .Add(TExpression::Eq(QStringLiteral("Codigo"), codigo))
                            .AddOrder(QStringLiteral("Sequencial"))
                            .List();
    ASSERT_EQ(before.size(), 3u);
    const TEntityDescriptor &descriptor = Explorer->Descriptor<TImovel>();
    // Copies of the column values, taken before version 4 is made. They do not follow later
    // changes to the objects and serve as the reference for versions 1 to 3.
    std::vector<QVariantMap> rows;
    for (const auto &version : before)
        rows.push_back(descriptor.ColumnValues(*version));

    atual->ProprietarioNome = QStringLiteral("Diego");
    const auto quarta = TImovelVersoes::NovaVersao(*Manager, *atual, TImovelVersoes::Alteracao);
    // If the edit were still pending on the object of version 3, this would write it to that row
    // and the comparison below would show it.
    Manager->Flush();
    EXPECT_EQ(quarta->Sequencial, 4);
    EXPECT_EQ(quarta->Comando, "A");
    EXPECT_EQ(quarta->Codigo, codigo);
    // A new version is a row with its own Id; it shares just the code with the earlier ones.
    EXPECT_NE(quarta->Id, atual->Id);

    Manager->Clear();
    const auto after = Manager->CreateCriteria<TImovel>()
                           .Add(TExpression::Eq(QStringLiteral("Codigo"), codigo))
                           .AddOrder(QStringLiteral("Sequencial"))
                           .List();
    ASSERT_EQ(after.size(), 4u);
    // Both lists are ordered by Sequencial, so the same index means the same version, and each
    // mapped column is compared, not the name alone.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(descriptor.ColumnValues(*after[i]), rows[i]) << "version " << i + 1;
    EXPECT_EQ(after[3]->ProprietarioNome, "Diego");
    EXPECT_EQ(TImovelVersoes::Atual(*Manager, codigo)->Sequencial, 4);
    // A code without any version gives a null pointer, not an exception.
    EXPECT_FALSE(TImovelVersoes::Atual(*Manager, codigo + 100));
}

TEST(EntityText, FullStreetNameLeavesOutAnEmptyType)
{
    // A type that is empty or made of spaces goes out together with its separator. An empty
    // description does not remove the separator: "Avenida" gives "Avenida " with the space at the
    // end.
    struct Case {
        QString Tipo, Descricao, Expected;
    };
    for (const Case &c : {Case{"Rua", "Direita", "Rua Direita"}, Case{"", "Direita", "Direita"},
                          Case{"  ", "Direita", "Direita"}, Case{"Avenida", "", "Avenida "}})
        EXPECT_EQ(TLogradouro::NomeCompleto(c.Tipo, c.Descricao), c.Expected) << c.Tipo.toStdString();
}

// The street's own type, read when the name is asked for.
TEST_F(EntityBehaviour, FullStreetNameReadsTheStreetType)
{
    auto logradouro = Built<TLogradouro>();
    auto tipo = std::make_shared<TLogradouroTipo>();
    // Replaces the type the filler had set by a new one that is unsaved and has no description
    // yet.
    logradouro->LogradouroTipo = tipo;
    logradouro->Descricao = QStringLiteral("Sete de Setembro");
    Manager->Save(logradouro); // the new type is saved with the street
    Manager->Clear();
    const auto found = Manager->Find<TLogradouro>(logradouro->IdLogradouro);
    // The type exists but its description is empty, so the description of the street stands alone.
    EXPECT_EQ(found->NomeCompleto(), "Sete de Setembro");
    // The change is neither flushed nor announced to the street, yet the next call includes it, so
    // the name is composed on each call and not stored.
    found->LogradouroTipo->Descricao = QStringLiteral("Rua");
    EXPECT_EQ(found->NomeCompleto(), "Rua Sete de Setembro");
}

TEST_F(EntityBehaviour, TaxpayerOwnsItsHistoryCnaeLinesAndRepresentatives)
{
    auto contribuinte = Built<TContribuinte>();
    // One saved status and one saved reason serve the three entries; they are referred to, not
    // owned.
    const auto situacao = Saved<TSituacaoCadastral>();
    const auto motivo = Saved<TMotivoSituacaoCadastral>();
    for (int i = 0; i < 3; ++i) {
        auto entrada = std::make_shared<TContribuinteSituacaoCadastral>();
        entrada->Situacao = situacao;
        entrada->MotivoSituacao = motivo;
        entrada->Data = QDate(2024, 1, 1 + i);
        entrada->Observacao = QStringLiteral("Entrada %1").arg(i);
        // An entry has no member for its taxpayer, so this list alone ties it to one. The CNAE
        // lines and representatives below need both steps: the back reference and the place in the
        // list.
        contribuinte->HistoricoSituacaoCadastral.Add(entrada);
    }
    for (int i = 0; i < 2; ++i) {
        auto cnae = std::make_shared<TContribuinteCnae>();
        cnae->Cnae = QStringLiteral("6201-5/0%1").arg(i);
        cnae->Denominacao = QStringLiteral("Desenvolvimento de programas");
        cnae->Contribuinte = contribuinte;
        contribuinte->Cnaes.Add(cnae);
        auto representante = std::make_shared<TContribuinteRepresentante>();
        representante->CpfCnpj = QStringLiteral("1234567890%1").arg(i);
        representante->NomeRazaoSocial = QStringLiteral("Sócio %1").arg(i);
        representante->Tipo = QStringLiteral("S");
        representante->Contribuinte = contribuinte;
        contribuinte->Representantes.Add(representante);
    }
    // One save writes the taxpayer and its children: three entries, two CNAE lines and two
    // representatives.
    Manager->Save(contribuinte);
    const int32_t id = contribuinte->IdContribuinte;
    // The child tables share the name of the foreign column, so this condition fits each of them.
    const QString deste = QStringLiteral("CONTRIBUINTE_ID = %1").arg(id);
    EXPECT_EQ(Count(QStringLiteral("TB_CONTRIBUINTE_SITUACAO"), deste), 3);

    // Newest entry first, whatever the order they were added in.
    Manager->Clear();
    auto found = Manager->Find<TContribuinte>(id);
    ASSERT_EQ(found->HistoricoSituacaoCadastral.size(), 3u);
    // The Ids fall along the list, so the entry added last, "Entrada 2", comes first.
    EXPECT_GT(found->HistoricoSituacaoCadastral[0]->Id, found->HistoricoSituacaoCadastral[1]->Id);
    EXPECT_GT(found->HistoricoSituacaoCadastral[1]->Id, found->HistoricoSituacaoCadastral[2]->Id);
    EXPECT_EQ(found->HistoricoSituacaoCadastral[0]->Observacao, "Entrada 2");

    // A representative taken out of the list is deleted when the taxpayer is saved.
    ASSERT_EQ(found->Representantes.size(), 2u);
    found->Representantes.Remove(found->Representantes[0]);
    // The removal changes just the list in memory until this flush, which deletes the row rather
    // than leaving it without an owner: two become one.
    Manager->Flush(*found);
    EXPECT_EQ(Count(QStringLiteral("TB_CONTRIBUINTE_REPRESENTANTE"), deste), 1);

    Manager->Remove(*found);
    EXPECT_EQ(Count(QStringLiteral("TB_CONTRIBUINTE"), QStringLiteral("ID_CONTRIBUINTE = %1").arg(id)), 0);
    // Removing the taxpayer takes along the rows of its three lists, including those the test did
    // not touch after loading.
    for (const QString &table : {QStringLiteral("TB_CONTRIBUINTE_SITUACAO"), QStringLiteral("TB_CONTRIBUINTE_CNAE"),
                                 QStringLiteral("TB_CONTRIBUINTE_REPRESENTANTE")})
        EXPECT_EQ(Count(table, deste), 0) << table.toStdString();
}

TEST_F(EntityBehaviour, PermitPrunesAndRemovesItsCnaeLines)
{
    auto alvara = Built<TAlvara>();
    for (const QString &codigo : {QStringLiteral("4711-3/01"), QStringLiteral("4712-1/00")}) {
        auto cnae = std::make_shared<TAlvaraCnae>();
        cnae->Cnae = codigo;
        cnae->Descricao = QStringLiteral("Comércio varejista");
        // The first code is the principal one, so the two lines differ in more than their code.
        cnae->Principal = codigo.startsWith(QLatin1String("4711")) ? QStringLiteral("S") : QStringLiteral("N");
        cnae->Alvara = alvara;
        alvara->Cnaes.Add(cnae);
    }
    Manager->Save(alvara);
    const QString deste = QStringLiteral("ALVARA_ID = %1").arg(alvara->IdAlvara);
    EXPECT_EQ(Count(QStringLiteral("TB_ALVARA_CNAE"), deste), 2);

    // The lines are then read from the database, so the removal is tried on a loaded list and not
    // on the one filled above.
    Manager->Clear();
    auto found = Manager->Find<TAlvara>(alvara->IdAlvara);
    ASSERT_EQ(found->Cnaes.size(), 2u);
    found->Cnaes.Remove(found->Cnaes[1]);
    // Writes the shortened list and deletes the line that was taken out.
    Manager->Flush(*found);
    EXPECT_EQ(Count(QStringLiteral("TB_ALVARA_CNAE"), deste), 1);

    // The line still in the list goes with the permit, so no row keeps its ALVARA_ID.
    Manager->Remove(*found);
    EXPECT_EQ(Count(QStringLiteral("TB_ALVARA_CNAE"), deste), 0);
}

TEST_F(EntityBehaviour, SaveCascadesToNewAddressesButNotToANewPermitType)
{
    auto bairro = std::make_shared<TBairro>();
    bairro->Descricao = QStringLiteral("Centro");
    auto cidade = std::make_shared<TCidade>();
    cidade->Codigo = QStringLiteral("4205407");
    cidade->Descricao = QStringLiteral("Florianópolis");
    cidade->Uf = QStringLiteral("SC");
    bairro->Cidade = cidade;
    // Just the district is passed to Save. The new city is inserted along with it, and its object
    // receives the generated Id.
    Manager->Save(bairro);
    EXPECT_GT(cidade->IdCidade, 0);
    EXPECT_EQ(Count(QStringLiteral("TC_CIDADE"), QStringLiteral("CODIGO = '4205407'")), 1);

    auto alvara = Built<TAlvara>();
    auto tipo = std::make_shared<TAlvaraTipo>();
    tipo->Descricao = QStringLiteral("Provisório");
    // Takes the place of the saved type the filler had set. This association does not cascade, so
    // a type without a row makes the save throw.
    alvara->TipoAlvara = tipo;
    EXPECT_THROW(Manager->Save(alvara), ETarvikPersistenceException);
    // The refusal must not leave the type behind as a half-done save.
    EXPECT_EQ(Count(QStringLiteral("TB_ALVARA_TIPO"), QStringLiteral("DESCRICAO = 'Provisório'")), 0);
}

TEST(EntityText, OpeningHoursTextHasThirtyOneCharacters)
{
    // Six times of four digits and seven bars make 6 * 4 + 7 = 31 characters. An empty time takes
    // four blanks, so each one keeps its fixed position.
    struct Case {
        QStringList Horarios;
        QString Texto;
    };
    for (const Case &c : {
             Case{{"08:00", "12:00", "", "", "", ""}, "|0800|1200|    |    |    |    |"},
             Case{{"08:00", "12:00"}, "|0800|1200|    |    |    |    |"},
             Case{{"07:30", "11:30", "13:00", "18:00", "19:00", "22:00"}, "|0730|1130|1300|1800|1900|2200|"},
             Case{{"  :  ", "", "", "", "", ""}, "|    |    |    |    |    |    |"},
             Case{{}, "|    |    |    |    |    |    |"},
         }) {
        const QString texto = THorarioFuncionamento::Texto(c.Horarios);
        EXPECT_EQ(texto, c.Texto);
        EXPECT_EQ(texto.size(), 31);
        // What reading the text back should give: always six times, where a mask without digits
        // such as "  :  " returns as an empty text and missing times are added as empty ones.
        QStringList expected = c.Horarios;
        for (QString &h : expected)
            if (h.trimmed() == ":")
                h.clear();
        while (expected.size() < 6)
            expected << QString();
        EXPECT_EQ(THorarioFuncionamento::Horarios(texto), expected);
    }
    // A text that was never written gives six empty times too, so a caller can index them without
    // looking at the size.
    EXPECT_EQ(THorarioFuncionamento::Horarios(QString()), QStringList(6, QString()));
}

TEST(EntityText, GroupCodesOfAUser)
{
    // A bar at the start, at the end or around a blank part yields no empty code, and the codes
    // keep their order. An empty text gives an empty list, not a list with one empty code.
    struct Case {
        QString Grupos;
        QStringList Codigos;
    };
    for (const Case &c : {Case{"ADMIN", {"ADMIN"}}, Case{"ADMIN|", {"ADMIN"}}, Case{"|ADMIN", {"ADMIN"}},
                          Case{"ADMIN|FISCAL", {"ADMIN", "FISCAL"}}, Case{"ADMIN| |FISCAL|", {"ADMIN", "FISCAL"}},
                          Case{"", {}}, Case{"|", {}}})
        EXPECT_EQ(TUsuario::CodigosGrupos(c.Grupos), c.Codigos) << c.Grupos.toStdString();
}

TEST_F(EntityBehaviour, UserIsReadAndWrittenThroughItsInterfacesAndTheLoginView)
{
    auto usuario = std::make_shared<TUsuario>();
    // The values are set through the interface but land in the entity, which is what gets saved.
    IUser &user = *usuario;
    user.setUsuario(QStringLiteral("maria"));
    user.setNome(QStringLiteral("Maria Souza"));
    user.setSenha(QString(32, QLatin1Char('a')));
    user.setHash(QString(32, QLatin1Char('b')));
    user.setGrupos(QStringLiteral("ADMIN|"));
    user.setSituacao(QStringLiteral("A"));
    user.setProximoAcesso(QStringLiteral("N"));
    user.setAlterarSenha(QStringLiteral("S"));
    Manager->Save(usuario);
    // Without this, the reads below could be answered from the object just saved instead of the
    // database.
    Manager->Clear();

    // Another class that finds the same user by the same natural key, showing that what was saved
    // through TUsuario is readable through it.
    const auto login = Manager->Find<TUsuarioProxyLogin>(QStringLiteral("maria"));
    ASSERT_TRUE(login);
    const IUserLogin &view = *login;
    EXPECT_EQ(view.getNome(), "Maria Souza");
    EXPECT_EQ(view.getSenha(), QString(32, QLatin1Char('a')));
    EXPECT_EQ(view.getHash(), QString(32, QLatin1Char('b')));
    const auto found = Manager->Find<TUsuario>(QStringLiteral("maria"));
    // The bar at the end of "ADMIN|" adds no second code after the round trip either.
    EXPECT_EQ(found->CodigosGrupos(), QStringList{"ADMIN"});
    EXPECT_EQ(static_cast<const IUser &>(*found).getAlterarSenha(), "S");
    // Never set above. The comparison with an empty text also holds for a null QString, so it does
    // not tell the two apart.
    EXPECT_EQ(found->Email, "");
}

// The parameters and their images share one row; writing the parameters leaves the images alone.
TEST_F(EntityBehaviour, ParametersAndTheirImagesShareOneRow)
{
    const auto parametro = Saved<TParametro>();
    EXPECT_EQ(parametro->Id.size(), 36);
    // Finds the row by the Id of the parameters: no separate save of the images is needed, because
    // saving the parameters already made the row.
    auto imagens = Manager->Find<TParametroLogomarca>(parametro->Id);
    ASSERT_TRUE(imagens);
    // The length is given so that exactly these eight bytes are taken. They include bytes that are
    // not text, which a conversion on the way would alter.
    imagens->Logomarca1 = QByteArray("\x89PNG\r\n\x1a\n", 8);
    Manager->Flush(*imagens);

    Manager->Clear();
    auto found = Manager->Find<TParametro>(parametro->Id);
    found->Nome = QStringLiteral("Prefeitura Municipal");
    // Flushes the parameters while the images are not loaded as an object, the case in which an
    // update could overwrite them with nothing.
    Manager->Flush(*found);
    Manager->Clear();
    imagens = Manager->Find<TParametroLogomarca>(parametro->Id);
    // Has to come before Data(), which fetches the content on demand. It shows that finding the
    // row does not bring the image along.
    EXPECT_FALSE(imagens->Logomarca1.Loaded());
    EXPECT_EQ(imagens->Logomarca1.Data(), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_TRUE(imagens->Logomarca2.IsEmpty());
}
