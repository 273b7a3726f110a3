/*
 * Binds the grid columns and editors of the ITBI nature form to fields of TNaturezaItbi and adds
 * its own rules to new, edit and save. The inherited Cadastro form keeps the browse, insert or
 * edit state, which the handlers read through Logica(). Order around the inherited calls matters:
 * a new code is found before the insertion, the proposed values are written after it, and the
 * fraction is checked before the save.
 */
#include "UFCadNaturezaITBI.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.Exceptions.h"
#include "UDialogUtils.h"
#include "UEditoresLetras.h"
#include "UFuncoesCalculoIPTU.h"
#include "UStringUtils.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

using namespace Tarvik;

const QString TFCadNaturezaITBI::MsgSemCodigoDisponivel =
    QStringLiteral("Não há mais códigos de natureza disponíveis (máximo 99)!");

// A negative argument counts as 0, so -3 and 0 both give "01"; 8 gives "09", 98 gives "99", and 99
// or more gives no value.
std::optional<QString> ProximoCodigoNaturezaITBI(int32_t AUltimoCodigo)
{
    if (AUltimoCodigo >= 99)
        return std::nullopt;
    return ::TStringUtils::PreencheZeros(QString::number(std::max(AUltimoCodigo, 0) + 1), 2);
}

TFCadNaturezaITBI::TFCadNaturezaITBI(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Tabela de Natureza de Transações Imobiliárias - ITBI"), AParent)
{
    setObjectName(QStringLiteral("FCadNaturezaITBI"));
    SetSQLQuery(QStringLiteral("select * from tb_natureza_itbi"));
    Coluna<&TNaturezaItbi::Codigo>(QStringLiteral("CÓDIGO"), 90);
    Coluna<&TNaturezaItbi::Descricao>(QStringLiteral("DESCRIÇÃO"), 480);
    // The index returned by Coluna is kept because SetColumnVisible needs it to hide the column.
    const int transmitente = Coluna<&TNaturezaItbi::PermitirTransmitente>(QStringLiteral("PERMITIR TRANSMITENTE"), 150);
    view->SetColumnVisible(transmitente, false);
    Coluna<&TNaturezaItbi::FracaoSobreValorVenal>(QStringLiteral("FRAÇÃO"), 100, QStringLiteral("#,0.00 %"));
    AddOrder(QStringLiteral("viewDESCRICAO"), odAscending);

    SetAlturaCadastro(150);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TNaturezaItbi::Codigo>("ed_codigo", form, QStringLiteral("Código...:"));
    ed_codigo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), ed_codigo));
    ed_codigo->setMaximumWidth(60);
    ed_descricao = Campo<&TNaturezaItbi::Descricao>("ed_descricao", form, QStringLiteral("Descrição:"));
    ed_descricao->setMaximumWidth(520);
    DigitarEmMaiusculas(ed_descricao);
    // btNovoClick picks its default by index and not by letter, so reordering these pairs can
    // change what a new nature starts with.
    ed_permitir_transmitente = Campo<&TNaturezaItbi::PermitirTransmitente>(
        "ed_permitir_transmitente", form, QStringLiteral("Permitir Transmitente...:"),
        {{QStringLiteral("S"), QStringLiteral("S - Sim")}, {QStringLiteral("N"), QStringLiteral("N - Não")}});
    ed_permitir_transmitente->setMaximumWidth(120);
    ed_fracao_valor_venal = Campo<&TNaturezaItbi::FracaoSobreValorVenal, TCurrencyEdit>(
        "ed_fracao_valor_venal", form, QStringLiteral("Fração Sobre Valor Venal:"));
    ed_fracao_valor_venal->SetDisplayFormat(QStringLiteral(",0.00 %"));
    // The fraction is held in percent: the whole value is 100, not 1.
    ed_fracao_valor_venal->SetBounds(0, 100);
    ed_fracao_valor_venal->setMaximumWidth(120);
    // The editors are of different classes; without the casts the braced list would have no common
    // element type and would not compile.
    for (QWidget *w : {static_cast<QWidget *>(ed_codigo), static_cast<QWidget *>(ed_descricao),
                       static_cast<QWidget *>(ed_permitir_transmitente), static_cast<QWidget *>(ed_fracao_valor_venal)})
        SetTag(w, 1);
}

void TFCadNaturezaITBI::btNovoClick()
{
    // Asked before the insertion starts: with "99" taken the form stays as it was.
    const std::optional<QString> codigo = ProximoCodigoNaturezaITBI(TFuncoesITBI::getUltimoCodigoNaturezaITBI());
    if (!codigo) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgSemCodigoDisponivel);
        return;
    }
    TFTarvikUIBaseCadastro::btNovoClick();
    // Outside the insert state the lines below would overwrite whatever the editors are holding.
    if (Logica().State() != insert)
        return;
    ed_codigo->setText(*codigo);
    ed_permitir_transmitente->setCurrentIndex(0);
    ed_fracao_valor_venal->SetValue(100);
    ed_descricao->setFocus();
}

void TFCadNaturezaITBI::btEditarClick()
{
    TFTarvikUIBaseCadastro::btEditarClick();
    if (Logica().State() != edit)
        return;
    // An existing nature keeps its code, so typing starts at the description.
    ed_codigo->setEnabled(false);
    ed_descricao->setFocus();
}

void TFCadNaturezaITBI::btSalvarClick()
{
    // The fraction's bounds are checked when its editor is left; a save typed straight from the
    // editor checks them as well, so no fraction above 100 % is stored.
    if (Logica().State() != browse) {
        try {
            // A failed check arrives as an exception; returning from the handler skips the
            // inherited save, and the form stays in insert or edit.
            ValidarEditor(ed_fracao_valor_venal);
        } catch (const EcxEditValidationError &e) {
            Tarvik::UserInteraction().ShowMessage(mtInformation, e.Message());
            ed_fracao_valor_venal->setFocus();
            return;
        }
    }
    TFTarvikUIBaseCadastro::btSalvarClick();
}
