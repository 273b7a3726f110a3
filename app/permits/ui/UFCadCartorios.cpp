/*
 * Builds the list and the two-field edit page of the registry offices on the base form. No base
 * method is overridden here, so loading, saving and searching run as the base form does them.
 */
#include "UFCadCartorios.h"

#include "Entidades.Klv.h"
#include "UEditoresLetras.h"

#include <QFormLayout>
#include <QLineEdit>

using namespace Tarvik;

TFCadCartorios::TFCadCartorios(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Tabela de Cartórios"), AParent)
{
    setObjectName(QStringLiteral("FCadCartorios"));
    SetSQLQuery(QStringLiteral("select * from tb_cartorio"));
    // Columns and editors take the TCartorio member as a template argument, so a renamed member
    // stops the build instead of failing on screen.
    Coluna<&TCartorio::IdCartorio>(QStringLiteral("CÓDIGO"), 90);
    Coluna<&TCartorio::Nome>(QStringLiteral("NOME"), 520);
    AddOrder(QStringLiteral("viewID_CARTORIO"), odAscending);

    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TCartorio::IdCartorio>("ed_codigo", form, QStringLiteral("Código...:"));
    SetTag(ed_codigo, -1); // drawn from the sequence on the first save
    ed_codigo->setMaximumWidth(90);
    ed_nome = Campo<&TCartorio::Nome>("ed_nome", form, QStringLiteral("Nome.....:"));
    SetTag(ed_nome, 1);
    ed_nome->setMaximumWidth(520);
    DigitarEmMaiusculas(ed_nome);
}
