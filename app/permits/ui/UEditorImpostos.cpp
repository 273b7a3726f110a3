/*
 * Edits a document's tax lines on two stacked pages, a grid that mirrors the TTabelaImpostos held
 * by reference and an editor for one line. Clicks go through ImpostosAcao, which turns an ERecusa
 * from the table or from AoConfirmar into a message box. Adicionar and Editar open the editor
 * page; OK checks what was typed, hands it to AoConfirmar, refills the grid from the table and
 * goes back to it. AoConfirmar has to be set before OK is pressed, since calling an empty
 * std::function throws. The grid keeps no data of its own, so Mostrar must follow each change to
 * the table.
 */
#include "UEditorImpostos.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.Utils.Format.h"
#include "UCamposCadastro.h"
#include "UEditoresLetras.h"
#include "UFCadReceitas.h"
#include "UItensDam.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// A click of the editor: a refusal of the calculation is shown in its box, anything else goes to
// the program's handler.
std::function<void()> ImpostosAcao(TEditorImpostos *AEditor, void (TEditorImpostos::*AMetodo)())
{
    // The lambda keeps a bare pointer to the editor. The connections that use it name the editor
    // as their context object, so Qt drops them when the editor is destroyed.
    return [AEditor, AMetodo] {
        RunGuarded([AEditor, AMetodo] {
            // The inner catch takes the base class by reference, so an ERecusaImposto rethrown by
            // OKClick ends here as well and keeps its own kind and text.
            try {
                (AEditor->*AMetodo)();
            } catch (const ERecusa &e) {
                Tarvik::UserInteraction().ShowMessage(TipoDeCaixa(e.Tipo()), e.Message());
            }
        });
    };
}

} // namespace

TEditorImpostos::TAparencia TEditorImpostos::TAparencia::Alvara()
{
    return {.Titulo = QStringLiteral("Impostos"),
            .Adicionar = QStringLiteral("Adicionar Imposto/Taxa"),
            .Editar = QStringLiteral("Editar imposto/taxa"),
            .Remover = QStringLiteral("Remover Imposto/Taxa"),
            .Larguras = {90, 330, 130, 110},
            .AlturaGrade = 140,
            .Tipos = {QStringLiteral("I - Índice"), QStringLiteral("V - Valor"), QStringLiteral("U - UFM/UFIR")},
            .RotuloValor = QStringLiteral("Alíquota/Valor:"),
            .PadraoRemover = Tarvik::bNo,
            .EditarSoComLinhas = true,
            .OcultarBotoesAoVisualizar = false};
}

TEditorImpostos::TAparencia TEditorImpostos::TAparencia::Documento()
{
    // Larguras and AlturaGrade stay empty and zero here. A form fills them in before it builds the
    // editor, because the constructor copies the structure and sizes the grid from it at once.
    TAparencia a;
    a.Titulo = QStringLiteral("Impostos / Taxas");
    a.Adicionar = QStringLiteral("Inserir Imposto/Taxa");
    a.Editar = QStringLiteral("Editar Imposto/Taxa");
    a.Remover = QStringLiteral("Deletar Imposto/Taxa");
    a.RotuloTotal = QStringLiteral("Total: ");
    a.Tipos = {QStringLiteral("V - Valor"), QStringLiteral("U - UFM/UFIR")};
    a.RotuloValor = QStringLiteral("Alíquota/Valor:");
    return a;
}

// ATabela is kept as a reference, so the calculation must outlive this widget.
TEditorImpostos::TEditorImpostos(const TAparencia &AAparencia, TTabelaImpostos &ATabela, QWidget *AParent)
    : QGroupBox(AAparencia.Titulo, AParent), FAparencia(AAparencia), FTabela(ATabela)
{
    auto *impostos = new QVBoxLayout(this);
    impostos->setContentsMargins(4, 4, 4, 4);
    pcImpostos = new QStackedWidget(this);
    impostos->addWidget(pcImpostos);

    // The pages and the grid stay unnamed: the base form takes every named control of its sheets
    // for an editor.
    pagina_grid = new QWidget;
    auto *lista = new QVBoxLayout(pagina_grid);
    lista->setContentsMargins(0, 0, 0, 0);
    auto *barra = new QHBoxLayout;
    btAdicionar = BotaoDaBarra(barra, FAparencia.Adicionar);
    btEditar = BotaoDaBarra(barra, FAparencia.Editar);
    btRemover = BotaoDaBarra(barra, FAparencia.Remover);
    barra->addStretch(1);
    lista->addLayout(barra);
    QStringList cabecalhos;
    // Mostrar tests the same flag when it fills a row; the two must agree or the texts fall under
    // the wrong headings.
    if (FAparencia.ColunaCodigo)
        cabecalhos << QStringLiteral("CÓDIGO");
    cabecalhos << QStringLiteral("IMPOSTO / TAXA") << QStringLiteral("BASE CÁLCULO") << QStringLiteral("REFERÊNCIA")
               << QStringLiteral("VALOR");
    cdsImpostos = TabelaDeLinhas(pagina_grid, cabecalhos);
    for (int c = 0; c < FAparencia.Larguras.size(); ++c)
        cdsImpostos->setColumnWidth(c, FAparencia.Larguras.at(c));
    cdsImpostos->setMinimumHeight(FAparencia.AlturaGrade);
    lista->addWidget(cdsImpostos);
    lb_total_impostos = new QLabel(pagina_grid);
    lb_total_impostos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont negrito = lb_total_impostos->font();
    negrito.setBold(true);
    lb_total_impostos->setFont(negrito);
    lista->addWidget(lb_total_impostos);
    pcImpostos->addWidget(pagina_grid);

    MenuImpostos = new QMenu(cdsImpostos);
    acAdicionar = MenuImpostos->addAction(QStringLiteral("Adicionar Novo Imposto/taxa"));
    acEditar = MenuImpostos->addAction(QStringLiteral("Editar imposto/taxa"));
    acRemover = MenuImpostos->addAction(QStringLiteral("Remover imposto/taxa"));
    cdsImpostos->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, hence the mapping through the viewport and not
    // through the table itself. The state of Editar is worked out at each opening, as lines come
    // and go between two of them. Without EditarSoComLinhas the item stays enabled, and
    // EditarClick answers an empty grid with its message.
    connect(cdsImpostos, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        if (FAparencia.EditarSoComLinhas)
            acEditar->setEnabled(cdsImpostos->rowCount() > 0);
        MenuImpostos->exec(cdsImpostos->viewport()->mapToGlobal(APos));
    });

    pagina_edicao = new QWidget;
    auto *editor = new QFormLayout(pagina_edicao);
    editor->setVerticalSpacing(3);
    editor->setLabelAlignment(Qt::AlignLeft);
    const TCampoBusca imposto = CampoBusca(editor, "ed_imposto", QStringLiteral("Imposto/Taxa..:"), "lb_imposto", 7);
    ed_imposto = imposto.Edit;
    lb_imposto = imposto.Descricao;
    ed_tipo = new TComboLetras(FAparencia.Tipos, pagina_edicao);
    ed_tipo->setObjectName(QStringLiteral("ed_tipo"));
    ed_tipo->setMaximumWidth(140);
    editor->addRow(QStringLiteral("Tipo..........:"), ed_tipo);
    ed_aliquota = new TCurrencyEdit(pagina_edicao);
    ed_aliquota->setObjectName(QStringLiteral("ed_aliquota"));
    ed_aliquota->setMaximumWidth(140);
    editor->addRow(FAparencia.RotuloValor, ed_aliquota);
    auto *barraEditor = new QHBoxLayout;
    btOK = BotaoDaBarra(barraEditor, QStringLiteral("OK"));
    btCancelar = BotaoDaBarra(barraEditor, QStringLiteral("Cancelar"));
    barraEditor->addStretch(1);
    editor->addRow(QString(), barraEditor);
    pcImpostos->addWidget(pagina_edicao);

    registrarReceita();
    connect(btAdicionar, &QPushButton::clicked, this, ImpostosAcao(this, &TEditorImpostos::AdicionarClick));
    connect(acAdicionar, &QAction::triggered, this, ImpostosAcao(this, &TEditorImpostos::AdicionarClick));
    connect(btEditar, &QPushButton::clicked, this, ImpostosAcao(this, &TEditorImpostos::EditarClick));
    connect(acEditar, &QAction::triggered, this, ImpostosAcao(this, &TEditorImpostos::EditarClick));
    connect(btRemover, &QPushButton::clicked, this, ImpostosAcao(this, &TEditorImpostos::RemoverClick));
    connect(acRemover, &QAction::triggered, this, ImpostosAcao(this, &TEditorImpostos::RemoverClick));
    connect(btOK, &QPushButton::clicked, this, ImpostosAcao(this, &TEditorImpostos::OKClick));
    connect(btCancelar, &QPushButton::clicked, this, ImpostosAcao(this, &TEditorImpostos::CancelarClick));
    // Both signals are needed: choosing from the list changes the index, while a letter written by
    // mostrarTipo or typed by the user may change just the text. One change may raise both, which
    // does no harm because tipoAlterado merely sets the format again.
    connect(ed_tipo, &QComboBox::currentIndexChanged, this, [this] { tipoAlterado(); });
    connect(ed_tipo, &QComboBox::editTextChanged, this, [this] { tipoAlterado(); });
}

// Child widgets are deleted by the QObject base destructor, after the members of this class are
// gone. A signal sent by a child at that stage would run a lambda that reads destroyed members, so
// the links from all descendants to this object are cut first.
TEditorImpostos::~TEditorImpostos()
{
    // Editors losing the focus while the form tears them down must not reach this part.
    for (QObject *filho : findChildren<QObject *>())
        QObject::disconnect(filho, nullptr, this, nullptr);
}

void TEditorImpostos::registrarReceita()
{
    TButtonEditManager::GetInstance()->RegistrarButtonEdit<TReceita, TFCadReceitas>(
        ed_imposto, lb_imposto, true, ModoSomenteBuscaLista, QStringLiteral("Escolha a Receita"),
        QStringLiteral("Receita não encontrada!"), QString(), QStringLiteral("Descricao"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            // Type and rate are emptied before the result is examined, so a code that finds
            // nothing does not leave the former revenue's values on screen.
            ed_tipo->SetLetra(QString());
            ed_aliquota->clear();
            auto *r = AEncontrou ? dynamic_cast<TReceita *>(AObjeto.get()) : nullptr;
            // Zero stands for no revenue found; OKClick passes this id on to AoConfirmar.
            FIdReceita = r ? r->IdReceita : 0;
            if (!r)
                return;
            // The type goes first because changing it sets the display format in which the rate is
            // then shown. A revenue without a type gives an empty letter, and OKClick asks for
            // one.
            mostrarTipo(r->ValorTipo.value_or(QString()));
            ed_aliquota->SetValue(r->Valor);
        });
}

void TEditorImpostos::mostrarTipo(const QString &ATipo)
{
    // A percentage revenue shows its I even where the list lacks it: OK then says what is wrong.
    if (ATipo == QLatin1String("I"))
        ed_tipo->setEditText(ATipo);
    else
        ed_tipo->SetLetra(ATipo);
}

void TEditorImpostos::tipoAlterado()
{
    const QString tipo = ed_tipo->Letra();
    if (tipo == QLatin1String("V"))
        ed_aliquota->SetDisplayFormat(QStringLiteral("R$ ,0.00"));
    else if (tipo == QLatin1String("I") && FAparencia.IndicePercentual)
        ed_aliquota->SetDisplayFormat(QStringLiteral(",0.00 %"));
    else
        ed_aliquota->SetDisplayFormat(QStringLiteral(",0.00"));
}

void TEditorImpostos::Mostrar()
{
    const auto &linhas = FTabela.Linhas();
    // Columns from this index on are right-aligned. With the code column, 0 is the code, 1 the
    // description and 2 to 4 the figures; without it the figures start at 1.
    const int primeiraNumerica = FAparencia.ColunaCodigo ? 2 : 1;
    cdsImpostos->setRowCount(static_cast<int>(linhas.size()));
    int r = 0;
    for (const TLinhaReceita &l : linhas) {
        QStringList textos;
        if (FAparencia.ColunaCodigo)
            textos << CodigoReceitaFormatado(l.CodigoReceita);
        textos << l.Descricao << l.BaseCalculoDescricao << l.ReferenciaDescricao
               << FormatFloat(QStringLiteral("#,0.00"), l.Valor);
        for (int c = 0; c < textos.size(); ++c) {
            auto *item = new QTableWidgetItem(textos.at(c));
            if (c >= primeiraNumerica)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table widget takes ownership of the item and deletes the one it held in that
            // cell, so repeated calls do not leak.
            cdsImpostos->setItem(r, c, item);
        }
        ++r;
    }
    // Gives Editar and Remover a row to act on when lines first appear; a row that is already
    // current is left alone.
    if (!linhas.empty() && cdsImpostos->currentRow() < 0)
        cdsImpostos->selectRow(0);
    // The total is the sum of the lines as they are stored.
    lb_total_impostos->setText(FAparencia.RotuloTotal + FormatFloat(QStringLiteral("#,0.00"), FTabela.Total()));
}

void TEditorImpostos::MostrarGrade()
{
    pcImpostos->setCurrentWidget(pagina_grid);
    // The buttons hide when the form is read-only and the appearance also asks for it. The
    // business permit sets that flag to false, so its buttons stay visible even on a record that
    // is just being viewed.
    const bool visiveis = !(FSomenteLeitura && FAparencia.OcultarBotoesAoVisualizar);
    for (QPushButton *b : {btAdicionar, btEditar, btRemover})
        b->setVisible(visiveis);
}

bool TEditorImpostos::Editando() const { return pcImpostos->currentWidget() == pagina_edicao; }

void TEditorImpostos::SomenteLeitura(bool ASomenteLeitura)
{
    FSomenteLeitura = ASomenteLeitura;
    // With the editor page open the flag is merely stored, and the next MostrarGrade applies it;
    // switching pages here would throw away what is being typed.
    if (!Editando())
        MostrarGrade();
}

// Mostrar adds rows in table order, so this number is also the index into FTabela.Linhas(); it is
// -1 when no row is current.
int TEditorImpostos::LinhaAtual() const { return cdsImpostos->currentRow(); }

void TEditorImpostos::abrirEditor()
{
    pcImpostos->setCurrentWidget(pagina_edicao);
    // MostrarGrade brings these buttons back, and both ways out of the editor, OK and Cancelar,
    // end there.
    for (QPushButton *b : {btAdicionar, btEditar, btRemover})
        b->setVisible(false);
}

void TEditorImpostos::AdicionarClick()
{
    // Checked before the page changes: with five lines held this throws, and the user stays on the
    // grid.
    FTabela.VerificarLimite();
    abrirEditor();
    // EditarClick leaves the revenue field disabled, so a new line has to enable it again.
    ed_imposto->setEnabled(true);
    ed_imposto->clear();
    ed_tipo->SetLetra(QString());
    ed_aliquota->clear();
    ed_imposto->setFocus();
}

int TEditorImpostos::linhaEscolhida(const QString &AMensagem) const
{
    const int r = cdsImpostos->currentRow();
    if (cdsImpostos->rowCount() > 0 && r >= 0)
        return r;
    // The user has been told by the time -1 is returned; callers just leave.
    Tarvik::UserInteraction().ShowMessage(mtInformation, AMensagem);
    return -1;
}

void TEditorImpostos::EditarClick()
{
    const int r = linhaEscolhida(QStringLiteral("Nenhum imposto selecionado!"));
    if (r < 0)
        return;
    // Asked before the editor opens, so a refusal leaves the grid page as it was.
    FTabela.VerificarEdicao(r);
    const TLinhaReceita linha = FTabela.Linhas()[static_cast<std::size_t>(r)];
    abrirEditor();
    // The lookup refills type and rate from the revenue; the line's own come after it.
    ed_imposto->setEnabled(true);
    ed_imposto->setText(QString::number(linha.IdReceita));
    // An edit may change type and rate but not the revenue, which identifies the line in the
    // table.
    ed_imposto->setEnabled(false);
    // For a revenue of type V worth 50 whose line was saved as U with 3, the lookup puts V and 50
    // on screen, and these two calls then replace them with U and 3.
    mostrarTipo(linha.TipoValor);
    ed_aliquota->SetValue(linha.Referencia);
    ed_aliquota->setFocus();
}

void TEditorImpostos::RemoverClick()
{
    const int r = linhaEscolhida(QStringLiteral("Nenhum imposto/taxa selecionado!"));
    if (r < 0)
        return;
    // Copied because the question needs the text while the line still exists. The grid row serves
    // directly as the table index.
    const QString descricao = FTabela.Linhas()[static_cast<std::size_t>(r)].Descricao;
    if (!Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"),
                                            QStringLiteral("Deseja remover o seguinte imposto/taxa: ") + descricao +
                                                QStringLiteral("?"),
                                            FAparencia.PadraoRemover))
        return;
    // A line the document added is refused here by an exception, after the question; Mostrar is
    // then skipped, and the grid still matches the unchanged table.
    FTabela.Remover(r);
    Mostrar();
}

void TEditorImpostos::OKClick()
{
    // The description label is the test for a revenue having been found: text in the code field
    // alone does not pass.
    if (lb_imposto->text().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Informe o código da receita!"));
        ed_imposto->setFocus();
        return;
    }
    const QString tipo = ed_tipo->Letra();
    if (tipo.isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Informe o tipo do valor da receita!"));
        ed_tipo->setFocus();
        return;
    }
    // Tests the text and not the number, so a typed zero goes through to AoConfirmar while a blank
    // field is stopped here.
    if (ed_aliquota->text().trimmed().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Informe o valor do imposto!"));
        ed_aliquota->setFocus();
        return;
    }
    try {
        AoConfirmar(FIdReceita, tipo, ed_aliquota->Value());
    } catch (const ERecusaImposto &e) {
        // The other fields an ERecusaImposto can name have no control in this editor, so the focus
        // stays where it is for them.
        if (e.Campo() == ERecusaImposto::TCampo::TipoValor)
            ed_tipo->setFocus();
        // Rethrown so that ImpostosAcao shows the text. It also skips the two calls below, which
        // keeps the editor open with what was typed.
        throw;
    }
    Mostrar();
    MostrarGrade();
}

// There is nothing to undo: the editor changes the table through AoConfirmar alone, and Cancelar
// never calls it.
void TEditorImpostos::CancelarClick() { MostrarGrade(); }
