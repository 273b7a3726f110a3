#include "Acesso.RestService.h"

#include "Acesso.LoginService.h"
#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Reflection.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

#include <QRandomGenerator>

#include <mutex>

namespace Tarvik::Acesso {

namespace {

[[noreturn]] void recusar()
{
    throw EXDataHttpError(403, QStringLiteral("Permissão negada."));
}

void exigirSuporte()
{
    if (!TUserClaimOperation::IsSuporte())
        recusar();
}

void exigirAdministrador()
{
    if (!TUserClaimOperation::IsAdministrador())
        recusar();
}

// A digest no typed password matches: the stored form of 32 random bytes nobody keeps.
QString senhaInutilizavel()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return SenhaArmazenada(QString::fromLatin1(bytes.toHex()));
}

// The account of the token's user, on the request's object manager.
std::shared_ptr<TUsuario> usuarioDoToken(IUsuarioDataService &dataService)
{
    const QString id = TUserClaimOperation::GetUsuarioId();
    std::shared_ptr<TUsuario> usuario = id.isEmpty() ? nullptr : dataService.Find(QVariant(id));
    if (!usuario)
        throw EXDataHttpError(400, QStringLiteral("Usuário não localizado na base de dados."));
    return usuario;
}

std::shared_ptr<IUsuarioDataService> novoUsuarioDataService()
{
    return std::make_shared<TUsuarioDataService>();
}

QString textoArgumento(const QJsonObject &args, const char *name)
{
    const QJsonValue value = args.value(QLatin1String(name));
    if (!value.isUndefined() && !value.isNull() && !value.isString())
        throw EXDataHttpError(400, QStringLiteral("O parâmetro %1 deve ser um texto.").arg(QLatin1String(name)));
    return value.toString();
}

} // namespace

// ---- Accounts ----

TCriteria<> TUsuarioService::List()
{
    exigirSuporte();
    return TBase::List();
}

std::shared_ptr<TEntity> TUsuarioService::Get(const QVariant &Id)
{
    exigirSuporte();
    return TBase::Get(Id);
}

std::shared_ptr<TEntity> TUsuarioService::Post(const std::shared_ptr<TEntity> &Entity)
{
    CheckPermission(TEntitySetPermission::Insert);
    exigirSuporte();
    auto usuario = std::static_pointer_cast<TUsuario>(Entity);
    usuario->Senha = senhaInutilizavel();
    usuario->SenhaDescartavel = true;
    return TBase::Post(Entity);
}

std::shared_ptr<TEntity> TUsuarioService::Put(const std::shared_ptr<TEntity> &Entity)
{
    exigirSuporte();
    return TBase::Put(Entity);
}

std::shared_ptr<TEntity> TUsuarioService::Patch(const std::shared_ptr<TEntity> &Entity)
{
    exigirSuporte();
    return TBase::Patch(Entity);
}

void TUsuarioService::Delete(const QVariant &Id)
{
    exigirSuporte();
    TBase::Delete(Id);
}

std::shared_ptr<TUsuario> TUsuarioService::FindByEmail(const QString &Email)
{
    exigirSuporte();
    return GetDataService().FindByEmail(Email);
}

// ---- Companies ----

TCriteria<> TEmpresaLicenciadaService::List()
{
    TCriteria<> criteria = TBase::List();
    if (TUserClaimOperation::IsSuporte())
        return criteria;
    if (TUserClaimOperation::IsAdministrador()) {
        criteria.Add(TExpression::Eq<&TEmpresaLicenciada::Id>(TUserClaimOperation::GetEmpresaLicenciadaId()));
        return criteria;
    }
    criteria.SelectMembers({QStringLiteral("Id"), QStringLiteral("Cnpj"), QStringLiteral("RazaoSocial")});
    return criteria;
}

std::shared_ptr<TEntity> TEmpresaLicenciadaService::Get(const QVariant &Id)
{
    const bool suporte = TUserClaimOperation::IsSuporte();
    if (!suporte && !TUserClaimOperation::IsAdministrador())
        recusar();
    std::shared_ptr<TEntity> empresa = TBase::Get(Id);
    if (!suporte && Id.toString() != TUserClaimOperation::GetEmpresaLicenciadaId())
        recusar();
    return empresa;
}

// ---- Registration requests ----

TCriteria<> TUsuarioSolicitacaoCadastroService::List()
{
    exigirSuporte();
    return TBase::List();
}

std::shared_ptr<TEntity> TUsuarioSolicitacaoCadastroService::Get(const QVariant &Id)
{
    exigirSuporte();
    return TBase::Get(Id);
}

// ---- Accreditations ----

TCriteria<TUsuarioCredenciamento> TUsuarioCredenciamentoService::EscopoEmpresa()
{
    TCriteria<TUsuarioCredenciamento> criteria = GetDataService().CreateCriteria();
    GetDataService().AddCriteriaEmpresa(criteria, TUserClaimOperation::GetEmpresaLicenciadaId());
    return criteria;
}

TCriteria<> TUsuarioCredenciamentoService::List()
{
    CheckPermission(TEntitySetPermission::List);
    exigirAdministrador();
    return TCriteria<>(EscopoEmpresa());
}

std::shared_ptr<TEntity> TUsuarioCredenciamentoService::Get(const QVariant &Id)
{
    CheckPermission(TEntitySetPermission::List);
    exigirAdministrador();
    TCriteria<TUsuarioCredenciamento> criteria = EscopoEmpresa();
    criteria.Add(TExpression::Eq<&TUsuarioCredenciamento::Id>(Id));
    std::shared_ptr<TUsuarioCredenciamento> credenciamento = criteria.UniqueResult();
    if (!credenciamento)
        throw EXDataHttpError(400, QStringLiteral("Credenciamento não localizado"));
    return credenciamento;
}

TCriteria<> TUsuarioCredenciamentoService::MeusCredenciamentos()
{
    TCriteria<TUsuarioCredenciamento> criteria = GetDataService().CreateCriteria();
    GetDataService().AddCriteriaUsuario(criteria, TUserClaimOperation::GetUsuarioId());
    return TCriteria<>(criteria);
}

// ---- Access history ----

TCriteria<> THistoricoAcessoService::List()
{
    const bool suporte = TUserClaimOperation::IsSuporte();
    if (!suporte && !TUserClaimOperation::IsAdministrador())
        throw EXDataHttpError(403, QStringLiteral("Permissão negada"));
    TCriteria<> criteria = TBase::List();
    criteria.AddOrder<&THistoricoAcesso::DataHora>(TSortOrder::Descending);
    if (!suporte)
        criteria.Add(TExpression::Eq<&THistoricoAcesso::EmpresaLicenciada>(TUserClaimOperation::GetEmpresaLicenciadaId()));
    return criteria;
}

TCriteria<> THistoricoAcessoService::MeusAcessos()
{
    TCriteria<> criteria = TBase::List();
    criteria.Add(TExpression::Eq<&THistoricoAcesso::Usuario>(TUserClaimOperation::GetUsuarioId()));
    criteria.AddOrder<&THistoricoAcesso::DataHora>(TSortOrder::Descending);
    return criteria;
}

// ---- The caller's own account ----

std::unique_ptr<TUsuarioDTO> TMinhaContaService::MinhaConta()
{
    const std::shared_ptr<IUsuarioDataService> dataService = novoUsuarioDataService();
    return std::make_unique<TUsuarioDTO>(*usuarioDoToken(*dataService));
}

void TMinhaContaService::AlterarNome(const QString &Nome)
{
    if (Nome.isEmpty())
        throw EXDataHttpError(400, QStringLiteral("Informe o nome do usuário"));
    const std::shared_ptr<IUsuarioDataService> dataService = novoUsuarioDataService();
    usuarioDoToken(*dataService)->Nome = Nome;
    dataService->Flush();
}

// ---- Registration ----

namespace {

template <class I> I &servico(IRestDataService &AService)
{
    return dynamic_cast<I &>(AService);
}

} // namespace

void RegisterAcessoServices()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterLoginService();
        TClassRegistry::Register<TEmpresaLicenciadaDataService>(QStringLiteral("Acesso.DataService.TEmpresaLicenciadaDataService"))
            .Implements<IEmpresaLicenciadaDataService>();
        TClassRegistry::Register<TUsuarioSolicitacaoCadastroDataService>(
            QStringLiteral("Acesso.DataService.TUsuarioSolicitacaoCadastroDataService"))
            .Implements<IUsuarioSolicitacaoCadastroDataService>();
        TClassRegistry::Register<TUsuarioCredenciamentoDataService>(
            QStringLiteral("Acesso.DataService.TUsuarioCredenciamentoDataService"))
            .Implements<IUsuarioCredenciamentoDataService>();

        const QString model = QStringLiteral("Acesso");
        const QString get = QStringLiteral("GET");
        const auto leitura = EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
        TTarvikXDataReflection::RegisterContract<TUsuario, TUsuarioService>(
            QStringLiteral("IUsuarioService"), model, EntitySetPermissions(EntitySetPermissionsAll()),
            {{QStringLiteral("FindByEmail"), QStringLiteral("POST"),
              [](IRestDataService &s, const QJsonObject &a) -> TJsonText {
                  const std::shared_ptr<TUsuario> usuario = servico<IUsuarioService>(s).FindByEmail(textoArgumento(a, "Email"));
                  return usuario ? EntityToJson(*usuario, TRequestHeaders::XDataExpandLevel()) : TJsonText();
              },
              {}}});
        TTarvikXDataReflection::RegisterContract<TEmpresaLicenciada, TEmpresaLicenciadaService>(
            QStringLiteral("IEmpresaLicenciadaService"), model, leitura);
        TTarvikXDataReflection::RegisterContract<TUsuarioSolicitacaoCadastro, TUsuarioSolicitacaoCadastroService>(
            QStringLiteral("IUsuarioSolicitacaoCadastroService"), model, leitura);
        TTarvikXDataReflection::RegisterContract<TUsuarioCredenciamento, TUsuarioCredenciamentoService>(
            QStringLiteral("IUsuarioCredenciamentoService"), model, leitura,
            {{QStringLiteral("MeusCredenciamentos"), get,
              [](IRestDataService &s, const QJsonObject &) {
                  return CriteriaReply(servico<IUsuarioCredenciamentoService>(s).MeusCredenciamentos());
              },
              {}}});
        TTarvikXDataReflection::RegisterContract<THistoricoAcesso, THistoricoAcessoService>(
            QStringLiteral("IHistoricoAcessoService"), model, EntitySetPermissions(TEntitySetPermission::List),
            {{QStringLiteral("MeusAcessos"), get,
              [](IRestDataService &s, const QJsonObject &) {
                  return CriteriaReply(servico<IHistoricoAcessoService>(s).MeusAcessos());
              },
              {}}});
    });
}

std::vector<TServiceOperation> MinhaContaServiceOperations()
{
    const QString contrato = QStringLiteral("MinhaContaService");
    std::vector<TServiceOperation> operations;
    operations.push_back({contrato, QStringLiteral("MinhaConta"), true,
                          [](const TOperationArgs &) { return TMinhaContaService().MinhaConta()->ToJson(); }});
    operations.push_back({contrato, QStringLiteral("AlterarNome"), false, [](const TOperationArgs &args) {
                              TMinhaContaService().AlterarNome(textoArgumento(args, "Nome"));
                              return TJsonText();
                          }});
    return operations;
}

} // namespace Tarvik::Acesso
