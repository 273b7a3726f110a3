/*
 * Maintains the invoice numbering modes, each a one-letter code with a short description. The
 * constructor sets up the grid and two mandatory upper-case editors bound to TNotaNumeracao;
 * AtualizarBotoes then locks the code while a saved mode is edited.
 */
#include "UFCadTINotaNumeracao.h"

#include "Entidades.Klv.h"
#include "UEditoresLetras.h"

#include <QFormLayout>
#include <QLineEdit>

using namespace Tarvik;

TFCadTINotaNumeracao::TFCadTINotaNumeracao(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Tabela Interna - Nota Numeração"), AParent)
{
    setObjectName(QStringLiteral("FCadTINotaNumeracao"));
    SetSQLQuery(QStringLiteral("select * from ti_nota_numeracao"));
    Coluna(MappedColumn<&TNotaNumeracao::CodNumeracao>().Name, QStringLiteral("CÓDIGO"), 90, TFieldKind::fkText, {}, true,
           QStringLiteral("stTextColorMaroon"));
    Coluna(MappedColumn<&TNotaNumeracao::Descricao>().Name, QStringLiteral("DESCRIÇÃO"), 250, TFieldKind::fkText, {}, true,
           QStringLiteral("stTextColorBlue"));
    AddOrder(QStringLiteral("viewDESCRICAO"), odAscending);

    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TNotaNumeracao::CodNumeracao>("ed_codigo", form, QStringLiteral("Código...:"));
    ed_codigo->setMaxLength(1);
    ed_codigo->setMaximumWidth(40);
    ed_descricao = Campo<&TNotaNumeracao::Descricao>("ed_descricao", form, QStringLiteral("Descrição:"));
    ed_descricao->setMaxLength(20);
    ed_descricao->setMaximumWidth(200);
    for (QLineEdit *e : {ed_codigo, ed_descricao}) {
        SetTag(e, 1);
        DigitarEmMaiusculas(e);
    }
}

// The lock comes after the base's own update, which could otherwise enable the editor again. It
// applies to the edit state alone: on insert the code has to be typed, because it is the key.
void TFCadTINotaNumeracao::AtualizarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar)
{
    TFTarvikUIBaseCadastro::AtualizarBotoes(ANovo, AEditar, ACancelar, ADeletar, ASalvar);
    if (Logica().State() == edit)
        ed_codigo->setEnabled(false);
}
