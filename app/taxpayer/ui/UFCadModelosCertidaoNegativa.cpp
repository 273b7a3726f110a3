/*
 * Edits the text models for clearance certificates, each a title and a body, and offers a default
 * text. The constructor binds the entity fields to the grid and editors and adds a label that acts
 * as a link. Mouse events on that label arrive through the event filter, which switches its look
 * and, on a click, asks before restoring the default. A new record gets the same default without
 * the question.
 */
#include "UFCadModelosCertidaoNegativa.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.Editors.h"
#include "UDialogUtils.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>

using namespace Tarvik;

const QString TFCadModelosCertidaoNegativa::TituloPadrao = QStringLiteral("MODELO PADRÃO");
// A paragraph, an empty line and a paragraph. The names in braces are ordinary text to this form,
// which neither checks nor replaces them, so an edit must keep their spelling.
const QStringList TFCadModelosCertidaoNegativa::TextoPadrao = {
    QStringLiteral("A {EMPRESA_NOME}, no uso de suas atribuições legais e através da Secretaria Municipal de Finanças, após "
                   "realização de consulta nos arquivos fiscais desta prefeitura, foi verificado que o contribuinte "
                   "{CONTRIBUINTE_NOME}, inscrito no {CONTRIBUINTE_CPF_CNPJ_SIGLA} sob o Nº {CONTRIBUINTE_CPF_CNPJ}, "
                   "encontra-se em REGULARIDADE para com os tributos municipais."),
    QString(),
    QStringLiteral("O município, através de sua Secretaria Municipal competente, reserva-se no direito de cobrar quaisquer "
                   "dívidas que vierem a ser apuradas contra o referido contribuinte, não eximindo a presente certidão de "
                   "qualquer responsabilidade quanto a essas cobranças.")};

TFCadModelosCertidaoNegativa::TFCadModelosCertidaoNegativa(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Tabela de Modelos de Certidão Negativa"), AParent)
{
    setObjectName(QStringLiteral("FCadModelosCertidaoNegativa"));
    SetSQLQuery(QStringLiteral("select * from tb_modelo_certidao_negativa"));
    Coluna<&TModeloCertidaoNegativa::Id>(QStringLiteral("ID"), 70);
    Coluna<&TModeloCertidaoNegativa::Titulo>(QStringLiteral("TÍTULO"), 500);
    AddOrder(QStringLiteral("viewID"), odAscending);

    SetAlturaCadastro(300);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_id = Campo<&TModeloCertidaoNegativa::Id>("ed_id", form, QStringLiteral("Id........:"));
    SetTag(ed_id, -1);
    ed_id->setReadOnly(true);
    ed_id->setMaximumWidth(90);
    ed_titulo = Campo<&TModeloCertidaoNegativa::Titulo>("ed_titulo", form, QStringLiteral("Título....:"));
    SetTag(ed_titulo, 1);
    // QLineEdit also cuts text set from code to this length; the default title, with 13
    // characters, fits.
    ed_titulo->setMaxLength(100);
    ed_titulo->setToolTip(QStringLiteral("Título do Modelo da Certidão Negativa"));
    MaiusculasAoDigitar(ed_titulo);
    // The editor type is named here because the body needs several lines; the other two fields use
    // line edits.
    ed_legislacao = Campo<&TModeloCertidaoNegativa::Legislacao, QPlainTextEdit>("ed_legislacao", form,
                                                                                 QStringLiteral("Legislação:"));
    // The text is no mandatory editor of the form, even though the column is required.
    SetTag(ed_legislacao, 0);
    ed_legislacao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lb_certidao_restaurar_texto_padrao = new QLabel(QStringLiteral("Restaurar texto padrão"), TabSheet1);
    lb_certidao_restaurar_texto_padrao->setObjectName(QStringLiteral("lb_certidao_restaurar_texto_padrao"));
    // QLabel has no clicked signal, so the form watches the label's events itself.
    lb_certidao_restaurar_texto_padrao->installEventFilter(this);
    form->addRow(QString(), lb_certidao_restaurar_texto_padrao);
    // Sets the resting look at once; the label must already exist.
    destacarLink(false);
}

// Overwrites both editors without asking, so any question belongs in the caller. The change stays
// in the editors until the record is saved.
void TFCadModelosCertidaoNegativa::RestaurarTextoPadrao()
{
    ed_titulo->setText(TituloPadrao);
    // Joining the three entries with line breaks gives text, "\n", nothing, "\n", text: one blank
    // line between the paragraphs.
    ed_legislacao->setPlainText(TextoPadrao.join(QLatin1Char('\n')));
}

void TFCadModelosCertidaoNegativa::lb_certidao_restaurar_texto_padraoClick()
{
    if (Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"),
        QStringLiteral("Restaurar o texto padrão da certidão negativa?"), Tarvik::bYes))
        RestaurarTextoPadrao();
}

// The base runs first, so the default text is written over whatever it leaves in the editors. It
// calls the restoring method directly and not the link's handler, which would ask.
void TFCadModelosCertidaoNegativa::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    RestaurarTextoPadrao();
}

// Sets underline, colour and cursor together for both states, so the call with false fully undoes
// the one with true.
void TFCadModelosCertidaoNegativa::destacarLink(bool ASobre)
{
    QFont fonte = lb_certidao_restaurar_texto_padrao->font();
    fonte.setUnderline(ASobre);
    lb_certidao_restaurar_texto_padrao->setFont(fonte);
    lb_certidao_restaurar_texto_padrao->setStyleSheet(ASobre ? QStringLiteral("color: blue;") : QStringLiteral("color: black;"));
    // unsetCursor goes back to the parent's cursor instead of forcing a fixed shape.
    if (ASobre)
        lb_certidao_restaurar_texto_padrao->setCursor(Qt::PointingHandCursor);
    else
        lb_certidao_restaurar_texto_padrao->unsetCursor();
}

bool TFCadModelosCertidaoNegativa::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == lb_certidao_restaurar_texto_padrao) {
        // A filter sees mouse events before the widget discards them for being disabled, hence the
        // isEnabled test on release: without it a greyed-out link would still replace the text.
        if (AEvent->type() == QEvent::Enter)
            destacarLink(true);
        else if (AEvent->type() == QEvent::Leave)
            destacarLink(false);
        else if (AEvent->type() == QEvent::MouseButtonRelease && lb_certidao_restaurar_texto_padrao->isEnabled())
            lb_certidao_restaurar_texto_padraoClick();
    }
    // The label's events go on to the base as well, so its own filtering still works and its
    // result decides whether the event stops here.
    return TFTarvikUIBaseCadastro::eventFilter(AWatched, AEvent);
}
