/*
 * Lists the rows of ti_generica and shows two technical columns to the system user alone. The
 * constructor creates them hidden and keeps their indexes, which showEvent uses to set their
 * visibility.
 */
#include "UFCadTIGenerica.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Security.Interfaces.h"

using namespace Tarvik;

TFCadTIGenerica::TFCadTIGenerica(QWidget *AParent)
    : TFCadTabelaInterna(QStringLiteral("Tabela Genérica"), QStringLiteral("select * from ti_generica"), AParent)
{
    setObjectName(QStringLiteral("FCadTIGenerica"));
    FColunaId = Coluna(QStringLiteral("ID"), QStringLiteral("ID"), 60, TFieldKind::fkText, {}, false);
    FColunaTabela = Coluna(QStringLiteral("TABELA"), QStringLiteral("TABELA"), 160, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("CODIGO"), QStringLiteral("CÓDIGO"), 90);
    Coluna(QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), 400);
}

bool TFCadTIGenerica::UsuarioLogadoEhSistema()
{
    // Without a registered access control the answer is no, so the columns stay hidden.
    if (!GlobalContainer().HasRegistration<IAccessControl>())
        return false;
    const auto acesso = GlobalContainer().Resolve<IAccessControl>();
    const auto gerente = acesso ? acesso->UserManager() : nullptr;
    // The user manager decides (a login that begins with "#").
    return gerente && gerente->UsuarioSistema(acesso->UsuarioLogado());
}

// Decided at each showing rather than once in the constructor, so the columns follow the user
// logged in at that moment.
void TFCadTIGenerica::showEvent(QShowEvent *AEvent)
{
    const bool sistema = UsuarioLogadoEhSistema();
    view->SetColumnVisible(FColunaId, sistema);
    view->SetColumnVisible(FColunaTabela, sistema);
    TFTarvikUIBaseCadastro::showEvent(AEvent);
}
