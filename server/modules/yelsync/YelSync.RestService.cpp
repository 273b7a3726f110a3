/*
 * Applies the batches a payroll system sends for one company, inserting new records and updating
 * those already stored. Every Enviar method gives its record count and a lambda to Sincronizar,
 * which checks the limit, finds the company, opens the transaction, takes the company's lock and
 * commits or rolls back. The simple registries share SincronizarPorChave; employees, dependants,
 * instalment plans and logs bring their own matching rules. Pay items have to be stored before the
 * items and plans that cite them, and employees before their dependants and plans. The generic
 * data-service operations of TYelSyncService are refused.
 */
#include "YelSync.RestService.h"

#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.XData.Server.Settings.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Tarvik;

namespace YelSync {

// Passes straight to the base class and, unlike Get, does not load the child lists of the
// employees.
TCriteria<> TYelSyncFuncionarioService::List()
{
    return TYelSyncRestDataService<TYelSyncFuncionario>::List();
}

std::shared_ptr<TEntity> TYelSyncFuncionarioService::Get(const QVariant &Id)
{
    std::shared_ptr<TEntity> entity = TYelSyncRestDataService<TYelSyncFuncionario>::Get(Id);
    // The cast gives null for a missing entity as well, so the block is skipped and the caller
    // receives the null.
    if (auto *funcionario = dynamic_cast<TYelSyncFuncionario *>(entity.get())) {
        // Reading a lazy list loads it.
        funcionario->Dependentes.size();
        funcionario->Parcelamentos.size();
        funcionario->Financeiros.size();
    }
    return entity;
}

namespace {

using TCondicoes = std::vector<std::pair<QString, QVariant>>;

// The one stored row of E matching every condition, or none; several raise the ORM's
// results-not-unique error.
template <class E> std::shared_ptr<E> buscaUnica(IDAO<> &ADao, const TCondicoes &ACondicoes)
{
    // The criteria are created for E itself, which is why the static cast of the result below
    // holds. An empty result stays null, and callers take that as "not stored".
    TCriteria<> criteria = ADao.CreateCriteria(typeid(E));
    for (const auto &[membro, valor] : ACondicoes)
        criteria.Add(TExpression::Eq(membro, valor));
    return std::static_pointer_cast<E>(criteria.UniqueResult());
}

// A registration number split into the two parts that the employee table keeps in separate
// columns.
struct TMatricula {
    QString Numero;
    QString Dv;
};

// Splits at the bar and trims both parts: " 123 | 4 " gives "123" and "4". A text without a bar,
// such as "1234", is one part and is refused, which ends the whole batch.
TMatricula separarMatricula(const QString &AMatricula)
{
    const QStringList partes = AMatricula.split(QLatin1Char('|'));
    if (partes.size() < 2)
        throw EYelSyncException(QStringLiteral("Matricula %1 sem digito verificador.").arg(AMatricula));
    return {partes[0].trimmed(), partes[1].trimmed()};
}

// Matches number and check digit among the company's active employees. An inactive employee counts
// as not found: EnviarFuncionarios then inserts a new row, while dependants and plans for that
// number are refused.
std::shared_ptr<TYelSyncFuncionario> buscaFuncionario(IDAO<> &ADao, const std::shared_ptr<TYelSyncEmpresa> &AEmpresa,
                                                      const TMatricula &AMatricula)
{
    return buscaUnica<TYelSyncFuncionario>(ADao, {{QStringLiteral("Empresa"), AEmpresa->Id},
                                                  {QStringLiteral("Matricula"), AMatricula.Numero},
                                                  {QStringLiteral("MatriculaDv"), AMatricula.Dv},
                                                  {QStringLiteral("Ativo"), true}});
}

// Holds every other batch of the company until this transaction ends, so that two batches cannot
// both insert the same new record.
void bloquearEmpresa(IDAO<> &ADao, const TYelSyncEmpresa &AEmpresa)
{
    // Advisory locks belong to PostgreSQL. With another dialect or another kind of connection the
    // function returns without a lock, and batches are then not held back here.
    TFireDacConnectionAdapter *adapter = AsFireDacAdapter(ADao.Connection());
    if (!adapter || ADao.Connection()->SqlDialect() != QStringLiteral("PostgreSQL"))
        return;
    // The query has to run on the DAO's own connection, because the lock belongs to the
    // transaction open there and ends with it.
    QSqlQuery query(adapter->Connection().Database());
    // Waits until the lock is free and needs no unlock, since commit and rollback both release it.
    // The key has a fixed number in its upper 32 bits and the company's Id in the lower 32, so
    // companies 7 and 8 have different keys and do not wait for each other.
    query.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(:chave)"));
    // A key space of its own, apart from other advisory locks on integer ids.
    query.bindValue(QStringLiteral(":chave"), (qint64(0x59454C) << 32) | quint32(AEmpresa.Id));
    // Without the lock the batch must not go on; the exception makes Sincronizar roll back.
    if (!query.exec())
        throw ESqlError(query.lastError().text(), query.lastError().nativeErrorCode(), query.lastQuery());
}

// The keys are member names of the entity. CopiarValores skips a name it does not know without an
// error, so a misspelt key here would silently lose its value. VerbaCodigo is left out because the
// caller resolves it to a reference.
QVariantMap valoresFinanceiro(const TYelSyncFuncionarioFinanceiroDTO &AItem)
{
    return {{QStringLiteral("Referencia"), AItem.Referencia},
            {QStringLiteral("Valor"), AItem.Valor},
            {QStringLiteral("Incidencia"), AItem.Incidencia}};
}

// Matricula is left out, as it serves to find the employee and is not a value of the dependant.
QVariantMap valoresDependente(const TYelSyncFuncionarioDependenteDTO &ADto)
{
    return {{QStringLiteral("Codigo"), ADto.Codigo},
            {QStringLiteral("Nome"), ADto.Nome},
            {QStringLiteral("NascimentoData"), ADto.NascimentoData},
            {QStringLiteral("ParentescoCodigo"), ADto.ParentescoCodigo},
            {QStringLiteral("Sexo"), ADto.Sexo},
            {QStringLiteral("Cpf"), ADto.Cpf},
            {QStringLiteral("Documento"), ADto.Documento},
            {QStringLiteral("DepIr"), ADto.DepIr}};
}

// Matricula and VerbaCodigo are left out: EnviarParcelamentos turns them into the references
// Funcionario and Verba.
QVariantMap valoresParcelamento(const TYelSyncFuncionarioParcelamentoDTO &ADto)
{
    return {{QStringLiteral("Codigo"), ADto.Codigo},
            {QStringLiteral("DataInicio"), ADto.DataInicio},
            {QStringLiteral("Situacao"), ADto.Situacao},
            {QStringLiteral("ParcelaQtd"), ADto.ParcelaQtd},
            {QStringLiteral("ParcelaValor"), ADto.ParcelaValor}};
}

// Tabela goes in as sent, possibly with an alias after a bar; EnviarLogs splits it after the copy.
// The sender's Id is left out and returns only in the response.
QVariantMap valoresLog(const TYelSyncLogDTO &ADto)
{
    return {{QStringLiteral("DataHora"), ADto.DataHora},
            {QStringLiteral("Usuario"), ADto.Usuario},
            {QStringLiteral("Tabela"), ADto.Tabela},
            {QStringLiteral("Operacao"), ADto.Operacao},
            {QStringLiteral("OperacaoTipo"), ADto.OperacaoTipo},
            {QStringLiteral("Codigo"), ADto.Codigo},
            {QStringLiteral("Dados"), ADto.Dados},
            {QStringLiteral("OutrasInformacoes"), ADto.OutrasInformacoes}};
}

// Merges the record and writes it at once; only that record (and what it cascades to) is
// flushed, so a batch does not rewrite everything it has loaded so far after each record.
std::shared_ptr<TEntity> mesclar(IDAO<> &ADao, const TEntity &ARegistro)
{
    // The flush must be given the object that Merge returns, since that is the managed one.
    // Callers that go on using the record should take the returned object too.
    std::shared_ptr<TEntity> gerenciado = ADao.Merge(ARegistro);
    ADao.Manager().Flush(*gerenciado);
    return gerenciado;
}

// The flag tells whether a row was found, not whether a value differed: pushing identical data
// again still answers sfAlterado.
TSyncFlag flag(bool AEncontrado)
{
    return AEncontrado ? TSyncFlag::sfAlterado : TSyncFlag::sfIncluido;
}

} // namespace

// Copies by member name from the map to the entity's columns. Members that the map does not name
// keep their value, so an update can carry just some of the columns.
void TYelSyncService::CopiarValores(const QVariantMap &AOrigem, TEntity &ADestino)
{
    // typeid of the reference gives the object's actual class, so the descriptor fits the entity
    // passed in and not the base TEntity.
    const TEntityDescriptor *descriptor = TEntityCatalog::Find(typeid(ADestino));
    if (!descriptor)
        throw Exception(QStringLiteral("A classe de destino não está registrada."));
    for (auto it = AOrigem.cbegin(); it != AOrigem.cend(); ++it) {
        // The key is not copied, so incoming values cannot turn the record into another row.
        if (it.key() == QStringLiteral("Id"))
            continue;
        // Names without a column are passed over, so extra values in the map do no harm to the
        // batch.
        if (const TColumnInfo *column = descriptor->FindColumn(it.key()))
            column->Set(ADestino, it.value());
    }
}

// The frame around every batch. The records of a call are stored together or not at all: if the
// last of 100 fails, the 99 before it are rolled back and the caller gets the exception instead of
// responses.
TYelSyncResponses TYelSyncService::Sincronizar(const QString &Cnpj, std::size_t AQuantidade, const TLote &ALote)
{
    const int limite = ServerSettings().YelSyncMaxRecords;
    // Checked before any database work. The limit itself is allowed: with a limit of 500, a batch
    // of 500 passes and one of 501 is answered 400.
    if (AQuantidade > std::size_t(limite))
        throw EXDataHttpError(400, QStringLiteral("A chamada traz %1 registros; o limite é de %2 registros por chamada.")
                                       .arg(AQuantidade)
                                       .arg(limite));
    std::shared_ptr<IDAO<>> dao = GetDAO();
    // Cnpj is compared as it was sent, without changing its punctuation. This happens before the
    // transaction starts, so the refusal below has nothing to roll back.
    const auto empresa = buscaUnica<TYelSyncEmpresa>(*dao, {{QStringLiteral("Cnpj"), Cnpj}});
    if (!empresa)
        throw EYelSyncException(QStringLiteral("Cnpj %1 nao localizado na tabela de empresas.").arg(Cnpj));
    TYelSyncResponses respostas;
    respostas.reserve(AQuantidade);
    dao->StartTransaction();
    try {
        // The lock has to come after StartTransaction, which bounds its life, and before the first
        // lookup in ALote. Taken later, two batches could both find a record missing and both
        // insert it.
        bloquearEmpresa(*dao, *empresa);
        ALote(*dao, empresa, respostas);
        dao->Commit();
    } catch (...) {
        // Reached for any exception, including one from the commit. Rethrowing keeps its type,
        // which the contract layer needs to choose the answer.
        dao->Rollback();
        throw;
    }
    return respostas;
}

// Stores each object under its company and the members named in AChaves. The list must not be
// empty, because its first name also supplies the code in the response; a single name converts to
// a list of one.
template <class E>
TYelSyncResponses TYelSyncService::SincronizarPorChave(const QString &Cnpj, const std::vector<std::shared_ptr<E>> &AObjetos,
                                                       const QStringList &AChaves)
{
    return Sincronizar(Cnpj, AObjetos.size(), [&](IDAO<> &dao, const std::shared_ptr<TYelSyncEmpresa> &empresa, TYelSyncResponses &respostas) {
        // The reflection calls below need a model name, so an empty one is replaced by "Default".
        const QString modelo = Model().isEmpty() ? QStringLiteral("Default") : Model();
        for (const std::shared_ptr<E> &objeto : AObjetos) {
            // For company 7 and a Codigo of "001" the lookup asks for Empresa = 7, Ativo = true
            // and Codigo = "001". The key values are read from the incoming object as text.
            TCondicoes condicoes{{QStringLiteral("Empresa"), empresa->Id}, {QStringLiteral("Ativo"), true}};
            for (const QString &chave : AChaves)
                condicoes.emplace_back(chave, TPersistenceReflection::GetValueMember(*objeto, chave, modelo).toString());
            // Searched before the object is changed; whether a row is found decides between merge
            // and insert, and later the flag.
            const std::shared_ptr<E> gravado = buscaUnica<E>(dao, condicoes);
            // The company is the one of the CNPJ, never the one the client names.
            objeto->Empresa = empresa;
            // Set whatever the client sent, since the next push looks among active rows only.
            objeto->Ativo = true;
            if (gravado) {
                // With the stored Id the merge lands on the existing row. The whole incoming
                // object is merged, whereas the employee path copies just the named values onto
                // the loaded row.
                objeto->Id = gravado->Id;
                mesclar(dao, *objeto);
            } else {
                // Drops an Id sent by the client, so that the insert is not tied to a key chosen
                // outside.
                objeto->Id = 0;
                dao.Save(objeto);
            }
            respostas.emplace_back(TPersistenceReflection::GetValueMember(*objeto, AChaves.first(), modelo).toString(),
                                   flag(bool(gravado)));
        }
    });
}

// Codigo is the key within the company, as in the six methods after this one; everything else in
// the object is data to store.
TYelSyncResponses TYelSyncService::EnviarFiliais(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncFilial>> &Filiais)
{
    return SincronizarPorChave(Cnpj, Filiais, QStringLiteral("Codigo"));
}

TYelSyncResponses TYelSyncService::EnviarLotacoes(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncLotacao>> &Lotacoes)
{
    return SincronizarPorChave(Cnpj, Lotacoes, QStringLiteral("Codigo"));
}

TYelSyncResponses TYelSyncService::EnviarCargos(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncCargo>> &Cargos)
{
    return SincronizarPorChave(Cnpj, Cargos, QStringLiteral("Codigo"));
}

// To be called before employees with financial items or instalment plans are sent, since those
// batches look their pay items up here.
TYelSyncResponses TYelSyncService::EnviarVerbas(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncVerba>> &Verbas)
{
    return SincronizarPorChave(Cnpj, Verbas, QStringLiteral("Codigo"));
}

TYelSyncResponses TYelSyncService::EnviarLocais(const QString &Cnpj, const std::vector<std::shared_ptr<TYelSyncLocalTrabalho>> &Locais)
{
    return SincronizarPorChave(Cnpj, Locais, QStringLiteral("Codigo"));
}

TYelSyncResponses TYelSyncService::EnviarConvenios(const QString &Cnpj,
                                                   const std::vector<std::shared_ptr<TYelSyncConvenioBanco>> &Convenios)
{
    return SincronizarPorChave(Cnpj, Convenios, QStringLiteral("Codigo"));
}

TYelSyncResponses TYelSyncService::EnviarSindicatos(const QString &Cnpj,
                                                    const std::vector<std::shared_ptr<TYelSyncSindicato>> &Sindicatos)
{
    return SincronizarPorChave(Cnpj, Sindicatos, QStringLiteral("Codigo"));
}

// Competencia, Periodo and PeriodoFim hold for all financial items in the call, so one call covers
// one period. Each employee is stored first and the items after, because an item needs the
// employee's Id.
TYelSyncResponses TYelSyncService::EnviarFuncionarios(const QString &Cnpj, const QString &Competencia, int32_t Periodo, bool PeriodoFim,
                                                      const std::vector<TYelSyncFuncionarioDTO> &Funcionarios)
{
    return Sincronizar(Cnpj, Funcionarios.size(), [&](IDAO<> &dao, const std::shared_ptr<TYelSyncEmpresa> &empresa, TYelSyncResponses &respostas) {
        for (const TYelSyncFuncionarioDTO &dto : Funcionarios) {
            const TMatricula matricula = separarMatricula(dto.Matricula);
            // A copy, because the record is const. The Matricula inserted next is still the joined
            // text and is replaced after the values have been copied.
            QVariantMap valores = dto.Valores;
            valores.insert(QStringLiteral("Matricula"), dto.Matricula);
            std::shared_ptr<TYelSyncFuncionario> funcionario = buscaFuncionario(dao, empresa, matricula);
            // Remembered now, because the pointer is filled in either case and can no longer tell
            // a new employee from a stored one.
            const bool encontrado = bool(funcionario);
            if (!encontrado)
                funcionario = std::make_shared<TYelSyncFuncionario>();
            // On a stored employee this changes the loaded row, so columns that the sender leaves
            // out keep what they had.
            CopiarValores(valores, *funcionario);
            // Has to follow the copy, which has just written the joined "123|4" into Matricula.
            // Now the number is "123" and the digit "4", the form that buscaFuncionario compares.
            funcionario->Matricula = matricula.Numero;
            funcionario->MatriculaDv = matricula.Dv;
            // Also after the copy, so that a value sent for Ativo does not stand.
            funcionario->Ativo = true;
            if (encontrado) {
                // The managed object replaces the local one, so the items below refer to the
                // instance the session holds.
                funcionario = std::static_pointer_cast<TYelSyncFuncionario>(mesclar(dao, *funcionario));
            } else {
                // Needed for a new employee only; a stored one was found through this company. The
                // save comes before the items because their lookup uses the employee's Id.
                funcionario->Empresa = empresa;
                dao.Save(funcionario);
            }

            // Items are added or updated, not removed: one stored earlier and absent from this
            // call stays as it is.
            for (const TYelSyncFuncionarioFinanceiroDTO &item : dto.Verbas) {
                // Ativo is not among the conditions here, so an inactive pay item is accepted,
                // while EnviarParcelamentos asks for an active one.
                const auto verba = buscaUnica<TYelSyncVerba>(dao, {{QStringLiteral("Empresa"), empresa->Id},
                                                                   {QStringLiteral("Codigo"), item.VerbaCodigo}});
                // An unknown pay item stops the batch, and the rollback takes back the employees
                // already handled in this call.
                if (!verba)
                    throw EYelSyncException(
                        QStringLiteral("Erro ao processar funcionario com matricula %1: Verba %2 nao localizada na tabela de verbas.")
                            .arg(matricula.Numero, item.VerbaCodigo));
                // Asks for the full identity of an item. Sending the same pay item again for
                // Periodo 1 updates its row, while sending it for Periodo 2 finds nothing and
                // inserts.
                auto financeiro = buscaUnica<TYelSyncFuncionarioFinanceiro>(
                    dao, {{QStringLiteral("Empresa"), empresa->Id},
                          {QStringLiteral("Funcionario"), funcionario->Id},
                          {QStringLiteral("Verba"), verba->Id},
                          {QStringLiteral("Competencia"), Competencia},
                          {QStringLiteral("Periodo"), Periodo},
                          {QStringLiteral("PeriodoFim"), PeriodoFim}});
                if (financeiro) {
                    CopiarValores(valoresFinanceiro(item), *financeiro);
                    mesclar(dao, *financeiro);
                } else {
                    // Financial items are kept inactive, as the payroll system expects them.
                    financeiro = std::make_shared<TYelSyncFuncionarioFinanceiro>();
                    // The map holds the three amounts and texts only; the references and the
                    // period that identify the item are set one by one afterwards.
                    CopiarValores(valoresFinanceiro(item), *financeiro);
                    financeiro->Empresa = empresa;
                    financeiro->Funcionario = funcionario;
                    financeiro->Verba = verba;
                    financeiro->Competencia = Competencia;
                    financeiro->Periodo = Periodo;
                    financeiro->PeriodoFim = PeriodoFim;
                    dao.Save(financeiro);
                }
            }
            // Answers with the number without its check digit, so "123|4" returns as "123". The
            // flag speaks of the employee, not of the financial items.
            respostas.emplace_back(funcionario->Matricula, flag(encontrado));
        }
    });
}

// Stores dependants of employees who already exist; an unknown or inactive employee refuses the
// whole batch.
TYelSyncResponses TYelSyncService::EnviarDependentes(const QString &Cnpj, const std::vector<TYelSyncFuncionarioDependenteDTO> &Dependentes)
{
    return Sincronizar(Cnpj, Dependentes.size(), [&](IDAO<> &dao, const std::shared_ptr<TYelSyncEmpresa> &empresa, TYelSyncResponses &respostas) {
        for (const TYelSyncFuncionarioDependenteDTO &dto : Dependentes) {
            const auto funcionario = buscaFuncionario(dao, empresa, separarMatricula(dto.Matricula));
            if (!funcionario)
                throw EYelSyncException(QStringLiteral("Erro ao processar dependente com codigo %1: funcionario de matricula %2 nao "
                                                       "localizado na tabela de funcionarios.")
                                            .arg(dto.Codigo, dto.Matricula));
            // The employee is part of the lookup, so the same Codigo under another employee is a
            // different dependant.
            auto dependente = buscaUnica<TYelSyncFuncionarioDependente>(dao, {{QStringLiteral("Empresa"), empresa->Id},
                                                                              {QStringLiteral("Funcionario"), funcionario->Id},
                                                                              {QStringLiteral("Codigo"), dto.Codigo},
                                                                              {QStringLiteral("Ativo"), true}});
            const bool encontrado = bool(dependente);
            if (encontrado) {
                CopiarValores(valoresDependente(dto), *dependente);
                mesclar(dao, *dependente);
            } else {
                dependente = std::make_shared<TYelSyncFuncionarioDependente>();
                CopiarValores(valoresDependente(dto), *dependente);
                // The references and Ativo are not in the value map and are set by hand on a new
                // record. A stored one already has them, since the lookup asked for exactly these.
                dependente->Empresa = empresa;
                dependente->Funcionario = funcionario;
                dependente->Ativo = true;
                dao.Save(dependente);
            }
            respostas.emplace_back(dependente->Codigo, flag(encontrado));
        }
    });
}

// Resolves the employee first and the pay item second, and refuses the batch when either is
// missing, because both are needed to look for the plan.
TYelSyncResponses TYelSyncService::EnviarParcelamentos(const QString &Cnpj,
                                                       const std::vector<TYelSyncFuncionarioParcelamentoDTO> &Parcelamentos)
{
    return Sincronizar(Cnpj, Parcelamentos.size(), [&](IDAO<> &dao, const std::shared_ptr<TYelSyncEmpresa> &empresa, TYelSyncResponses &respostas) {
        for (const TYelSyncFuncionarioParcelamentoDTO &dto : Parcelamentos) {
            const auto funcionario = buscaFuncionario(dao, empresa, separarMatricula(dto.Matricula));
            if (!funcionario)
                throw EYelSyncException(QStringLiteral("Erro ao processar parcelamento com codigo %1: funcionario de matricula %2 nao "
                                                       "localizado na tabela de funcionarios.")
                                            .arg(dto.Codigo, dto.Matricula));
            const auto verba = buscaUnica<TYelSyncVerba>(dao, {{QStringLiteral("Empresa"), empresa->Id},
                                                               {QStringLiteral("Codigo"), dto.VerbaCodigo},
                                                               {QStringLiteral("Ativo"), true}});
            if (!verba)
                throw EYelSyncException(
                    QStringLiteral("Erro ao processar parcelamento com codigo %1: verba de codigo %2 nao localizada na tabela de verbas.")
                        .arg(dto.Codigo, dto.VerbaCodigo));
            // The plan's Codigo is not a condition. If plan "10" is stored for a pay item and plan
            // "11" arrives for the same employee and item, the row is updated and its Codigo
            // becomes "11".
            auto parcelamento = buscaUnica<TYelSyncFuncionarioParcelamento>(dao, {{QStringLiteral("Empresa"), empresa->Id},
                                                                                  {QStringLiteral("Funcionario"), funcionario->Id},
                                                                                  {QStringLiteral("Verba"), verba->Id},
                                                                                  {QStringLiteral("Ativo"), true}});
            const bool encontrado = bool(parcelamento);
            if (encontrado) {
                CopiarValores(valoresParcelamento(dto), *parcelamento);
                parcelamento->Ativo = true;
                mesclar(dao, *parcelamento);
            } else {
                parcelamento = std::make_shared<TYelSyncFuncionarioParcelamento>();
                CopiarValores(valoresParcelamento(dto), *parcelamento);
                parcelamento->Empresa = empresa;
                parcelamento->Funcionario = funcionario;
                parcelamento->Verba = verba;
                parcelamento->Ativo = true;
                dao.Save(parcelamento);
            }
            // Read after the copy, so the answer carries the Codigo just sent, also when it
            // replaced an older one.
            respostas.emplace_back(parcelamento->Codigo, flag(encontrado));
        }
    });
}

// Appends without a lookup, so sending an entry twice stores it twice and each answer is
// sfIncluido.
TYelSyncResponses TYelSyncService::EnviarLogs(const QString &Cnpj, const std::vector<TYelSyncLogDTO> &Logs)
{
    return Sincronizar(Cnpj, Logs.size(), [&](IDAO<> &dao, const std::shared_ptr<TYelSyncEmpresa> &empresa, TYelSyncResponses &respostas) {
        for (const TYelSyncLogDTO &dto : Logs) {
            auto log = std::make_shared<TYelSyncLog>();
            CopiarValores(valoresLog(dto), *log);
            log->Empresa = empresa;
            // Splitting gives at least one part, even for an empty text, so partes[0] exists.
            // "cargo|c" gives Tabela "cargo" and Alias "c"; plain "cargo" leaves Alias null. This
            // has to follow CopiarValores, which wrote the unsplit text into Tabela.
            const QStringList partes = dto.Tabela.split(QLatin1Char('|'));
            log->Tabela = partes[0].trimmed();
            log->Alias = partes.size() >= 2 ? partes[1].trimmed() : QString();
            log->Processado = false;
            dao.Save(log);
            // Returns the sender's own Id, which is not stored, so that the sender can tell which
            // entry was taken.
            respostas.emplace_back(dto.Id, TSyncFlag::sfIncluido);
        }
    });
}

// Refuses whatever permission is asked for. The generic operations below call it first, so their
// work ends here with a 403.
void TYelSyncService::CheckPermission(TEntitySetPermission) const
{
    throw EXDataHttpError(403, QStringLiteral("Permissão negada."));
}

TCriteria<> TYelSyncService::List()
{
    CheckPermission(TEntitySetPermission::List);
    // CheckPermission has already thrown. This second throw lets the function end without having
    // to make up a TCriteria to return.
    throw EXDataHttpError(403, QStringLiteral("Permissão negada."));
}

std::shared_ptr<TEntity> TYelSyncService::Get(const QVariant &)
{
    CheckPermission(TEntitySetPermission::Get);
    // Not reached; it only satisfies the return type, as do the same returns in Post, Put and
    // Patch.
    return nullptr;
}

std::shared_ptr<TEntity> TYelSyncService::Post(const std::shared_ptr<TEntity> &)
{
    CheckPermission(TEntitySetPermission::Insert);
    return nullptr;
}

std::shared_ptr<TEntity> TYelSyncService::Put(const std::shared_ptr<TEntity> &)
{
    CheckPermission(TEntitySetPermission::Modify);
    return nullptr;
}

std::shared_ptr<TEntity> TYelSyncService::Patch(const std::shared_ptr<TEntity> &)
{
    CheckPermission(TEntitySetPermission::Modify);
    return nullptr;
}

void TYelSyncService::Delete(const QVariant &)
{
    CheckPermission(TEntitySetPermission::Delete);
}

} // namespace YelSync
