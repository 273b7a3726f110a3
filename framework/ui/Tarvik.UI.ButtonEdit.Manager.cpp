/*
 * Turns registered edits into record lookups: the text is read as a key and searched for in a form
 * class's listing, and the outcome goes to a label, an association of the form's object and a
 * change callback. Registration keeps one shared record per edit in two maps, by edit and by name,
 * and hooks the button, text changes and focus loss. A text change searches and applies; leaving
 * the edit searches again and reports a missing key. The button opens a modal window or a form
 * inside one reused drop-down frame, and a choice made there is written back as text, passing
 * through the same lookup.
 */
#include "Tarvik.UI.ButtonEdit.Manager.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Reflection.h"
#include "Tarvik.UI.Base.h"
#include "Tarvik.UI.Interaction.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace Tarvik {

namespace {

// The name a member type goes by in the message about a key of another type.
QString nomeDoTipo(const TMemberTypeInfo &AInfo)
{
    // A member that is not a plain column is named after the mapped entity it refers to; with no
    // mapping for that class, the raw C++ type name is the fallback.
    if (AInfo.Kind != TMemberTypeInfo::TKind::Column) {
        const TEntityDescriptor *alvo = TEntityCatalog::Find(AInfo.ClassType);
        return alvo ? alvo->ClassName : QString::fromUtf8(AInfo.ClassType.name());
    }
    switch (AInfo.FieldType) {
    case TFieldType::Float:
    case TFieldType::Numeric:
        return QStringLiteral("Double");
    case TFieldType::Date:
        return QStringLiteral("TDate");
    case TFieldType::DateTime:
        return QStringLiteral("TDateTime");
    case TFieldType::Time:
        return QStringLiteral("TTime");
    case TFieldType::Boolean:
        return QStringLiteral("Boolean");
    case TFieldType::Blob:
        return QStringLiteral("TBytes");
    default:
        return QStringLiteral("string");
    }
}

// Throws instead of returning null, so callers can use the reference at once. The message carries
// the C++ type name because an unmapped class has no descriptor to take a better one from.
const TEntityDescriptor &descritorDe(std::type_index AClass)
{
    if (const TEntityDescriptor *descriptor = TEntityCatalog::Find(AClass))
        return *descriptor;
    throw ETarvikCoreException(QStringLiteral("Classe sem mapeamento: %1").arg(QString::fromUtf8(AClass.name())));
}

// The text the edit shows when nothing was typed in it: empty, or only its mask's placeholders
// (what a fresh edit with the same mask gives as its text).
bool semTextoDigitado(const QLineEdit *AEdit)
{
    if (AEdit->text().isEmpty())
        return true;
    // Without a mask any non-empty text counts as typed, blanks included.
    if (AEdit->inputMask().isEmpty())
        return false;
    // A masked edit never reads as empty: an untouched one with mask 000.000.000-00;_ returns
    // "..-". Comparing with a throwaway edit of the same mask avoids having to parse the mask
    // here.
    QLineEdit vazio;
    vazio.setInputMask(AEdit->inputMask());
    return AEdit->text() == vazio.text();
}

// A new form of the edit's lookup form class, not shown.
TFTarvikUIBaseCadastro *novoFormulario(const RParametrosButtonEdit &AParametros, QWidget *AOwner)
{
    // The factory is checked when the form is needed, so an edit registered without one fails at
    // its first lookup or button press. With a null AOwner the form returned belongs to the
    // caller, who has to delete it.
    if (!AParametros.CriarFormulario)
        throw ETarvikCoreException(QStringLiteral("Formulário de busca não informado em %1").arg(AParametros.FormClass));
    return AParametros.CriarFormulario(AOwner);
}

} // namespace

// ---- Placement of the drop-down ----

TPosicaoDropDown CalcularPosicaoDropDown(const QPoint &APosicaoEdit, const QSize &ATamanhoEdit, const QRect &ATela,
                                         int ALarguraColunasVisiveis, const QMargins &AMoldura)
{
    // Screen coordinates relative to the edit's screen.
    const QPoint p = APosicaoEdit - ATela.topLeft();
    const int larguraTela = ATela.width(), alturaTela = ATela.height();
    const int w = ATamanhoEdit.width(), h = ATamanhoEdit.height();
    TPosicaoDropDown posicao;
    // The width follows the visible columns: 300 pixels of columns give a client width of 355,
    // while 700 or more give 700. The height starts at 200 and shrinks only when neither side of
    // the edit has room.
    int larguraCliente = ALarguraColunasVisiveis >= 700 ? 700 : ALarguraColunasVisiveis + 55;
    int alturaCliente = 200;

    int x = p.x();
    // Too wide to start at the edit's left edge. On a 1920 pixel screen, an edit at x 1700 that is
    // 150 wide with a 355 pixel list gives 1700 + 150 - 355 - 4 = 1491, and the list then grows to
    // the left.
    if (x + larguraCliente > larguraTela) {
        // Right edges aligned, 4 pixels in.
        x = p.x() + w - larguraCliente - 4;
        posicao.Direita = false;
    }
    int y;
    // Below the edit unless the list and its frame would cross the bottom of the screen. An edit
    // at y 1000 on a 1080 pixel screen puts the list at 1000 - 200 - 6 = 794, above the edit.
    if (p.y() + alturaCliente + AMoldura.top() + AMoldura.bottom() > alturaTela) {
        y = p.y() - alturaCliente - 6;
        posicao.Abaixo = false;
    } else {
        y = p.y() + h + 2;
    }
    if (x < 0) {
        // The list fits on neither side, so the roomier one is taken and the width cut to it. On a
        // 500 pixel screen with a 150 pixel edit at x 300, 200 is less than 460: the list starts
        // at 0 and is 150 + 300 - 4 = 446 wide. With the edit at x 100, 400 is not less than 260:
        // it starts at 100 and is 396 wide.
        if (larguraTela - p.x() < w + p.x() + 10) {
            x = 0;
            larguraCliente = w + p.x() - 4;
            posicao.Direita = false;
        } else {
            x = p.x();
            larguraCliente = larguraTela - p.x() - 4;
            posicao.Direita = true;
        }
    }
    if (y < 0) {
        // The same choice for the height. On a 300 pixel screen with a 24 pixel edit at y 150, the
        // 126 pixels below are fewer than the 150 above, so the list goes from 0 with height 144.
        // With the edit at y 100 there are 176 below, so it starts at 126 with height 170.
        if (alturaTela - p.y() - h < p.y()) {
            alturaCliente = p.y() - 6;
            y = 0;
            posicao.Abaixo = false;
        } else {
            y = p.y() + h + 2;
            alturaCliente = alturaTela - y - 4;
            posicao.Abaixo = true;
        }
    }
    // The host's minimum size is 100 by 100.
    const QSize cliente(std::max(larguraCliente, 100 - AMoldura.left() - AMoldura.right()),
                        std::max(alturaCliente, 100 - AMoldura.top() - AMoldura.bottom()));
    // Back to global coordinates. The rectangle is the area inside the frame, so the frame's left
    // and top are added here; whoever sizes the host has to add the frame's margins around it
    // again.
    posicao.Geometria = QRect(QPoint(x, y) + ATela.topLeft() + QPoint(AMoldura.left(), AMoldura.top()), cliente);
    return posicao;
}

// ---- The drop-down's frame ----

TDropDownHost::TDropDownHost(QWidget *AParent) : QFrame(AParent, Qt::Popup)
{
    setObjectName(QStringLiteral("DropDownBusca"));
    // Set before frameWidth() is read below, because a frame without a shape has width 0.
    setFrameShape(QFrame::Box);
    setMinimumSize(100, 100);
    // Without tracking, move events arrive only while a button is held, and the resize cursors
    // would not show on hovering.
    setMouseTracking(true);
    auto *layout = new QVBoxLayout(this);
    // The frame's line lies inside the grip.
    const int linha = frameWidth();
    // The layout starts inside the frame's line, so the line is taken off the margins. The form
    // then lies exactly Moldura() away from the host's outer edge, which is the distance the
    // placement reckons with.
    layout->setContentsMargins(Moldura() - QMargins(linha, linha, linha, linha));
    layout->setSpacing(0);
    // The size is the placement's, not the form's own minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

// Swaps the form shown in the frame; null just empties it. The previous form is hidden and left
// without a parent, not deleted, so releasing it stays with the code that made it.
void TDropDownHost::SetConteudo(QWidget *AForm)
{
    if (FConteudo) {
        layout()->removeWidget(FConteudo);
        FConteudo->hide();
        FConteudo->setParent(nullptr);
    }
    FConteudo = AForm;
    if (AForm) {
        AForm->setParent(this);
        // A registry form's own minimum suits a window, not a list under an edit.
        AForm->setMinimumSize(0, 0);
        layout()->addWidget(AForm);
        // Changing a widget's parent hides it, so the form has to be shown explicitly even if it
        // was visible before.
        AForm->show();
    }
}

// Every way of closing the popup ends in a hide, be it a click outside, Esc or close(), so this is
// the one place that reports it. The manager releases the form on this signal. The drag state is
// cleared because the button's release may never arrive once the host is hidden.
void TDropDownHost::hideEvent(QHideEvent *AEvent)
{
    QFrame::hideEvent(AEvent);
    FArrastando = {};
    emit fechado();
}

// Gives the edges within 4 pixels of a point, two of them at a corner: in a 300 pixel wide host, x
// from 0 to 3 is left and from 296 to 299 is right. Edges missing from FBordas are masked out.
// Points outside the host match as well, so callers check for that where it matters.
Qt::Edges TDropDownHost::bordaEm(const QPoint &APos) const
{
    const int margem = 4;
    Qt::Edges edges;
    if (APos.x() < margem)
        edges |= Qt::LeftEdge;
    if (APos.x() >= width() - margem)
        edges |= Qt::RightEdge;
    if (APos.y() < margem)
        edges |= Qt::TopEdge;
    if (APos.y() >= height() - margem)
        edges |= Qt::BottomEdge;
    return edges & FBordas;
}

void TDropDownHost::mousePressEvent(QMouseEvent *AEvent)
{
    const Qt::Edges edges = bordaEm(AEvent->position().toPoint());
    // A popup also receives presses made outside it, and bordaEm would take those for an edge. The
    // rect() test lets them through to the base class, which closes the popup.
    if (AEvent->button() == Qt::LeftButton && edges && rect().contains(AEvent->position().toPoint())) {
        FArrastando = edges;
        // The drag is measured in screen coordinates from the starting geometry. Pulling the left
        // or top edge moves the host itself, so local positions would shift under the pointer and
        // the error would build up with each move.
        FInicioArraste = AEvent->globalPosition().toPoint();
        FGeometriaInicial = geometry();
        return;
    }
    QFrame::mousePressEvent(AEvent);
}

void TDropDownHost::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (!FArrastando) {
        const Qt::Edges edges = bordaEm(AEvent->position().toPoint());
        // With no drag going on, a move only picks the cursor: a corner needs one horizontal and
        // one vertical edge, and the diagonal depends on which two they are.
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge), vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical)
            setCursor(edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge) ? Qt::SizeFDiagCursor
                                                                                                         : Qt::SizeBDiagCursor);
        else if (horizontal)
            setCursor(Qt::SizeHorCursor);
        else if (vertical)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        QFrame::mouseMoveEvent(AEvent);
        return;
    }
    const QPoint delta = AEvent->globalPosition().toPoint() - FInicioArraste;
    QRect g = FGeometriaInicial;
    // The edge opposite the dragged one stays put, and the dragged one stops at the minimum size.
    // QRect's right() is left + width - 1, hence the 1 in each limit: with right at 399 and a
    // minimum of 100, left stops at 300, leaving a width of exactly 100.
    const QSize minimo = minimumSize();
    if (FArrastando & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + delta.x(), g.right() - minimo.width() + 1));
    if (FArrastando & Qt::RightEdge)
        g.setRight(std::max(g.right() + delta.x(), g.left() + minimo.width() - 1));
    if (FArrastando & Qt::TopEdge)
        g.setTop(std::min(g.top() + delta.y(), g.bottom() - minimo.height() + 1));
    if (FArrastando & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + delta.y(), g.top() + minimo.height() - 1));
    setGeometry(g);
}

void TDropDownHost::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (FArrastando) {
        // The release that ends a drag is consumed here, just as the press that began it was.
        FArrastando = {};
        return;
    }
    QFrame::mouseReleaseEvent(AEvent);
}

// ---- The manager ----

struct TButtonEditManager::TRegistro {
    // Everything a lookup needs about the edit, including the button handler it had before
    // registration. Both maps hold the same object, so a change made through Parametros() is seen
    // by the hooks too.
    RParametrosButtonEdit Parametros;
    // Key of this record in FDictionaryButtonEdits, kept because the name can no longer be worked
    // out from the edit while it is being destroyed.
    QString Chave;
    // The textChanged connection, kept so that registering the edit again can cut it; otherwise
    // the old connection would pile up beside the new one.
    QMetaObject::Connection Mudanca;
};

TButtonEditManager::TButtonEditManager() = default;

TButtonEditManager::~TButtonEditManager()
{
    // The edits that outlive the manager get their own button handler back.
    for (auto it = FPorEdit.cbegin(); it != FPorEdit.cend(); ++it) {
        // A destroyed edit has already left FPorEdit through its destroyed signal, so the pointers
        // met here still refer to living edits.
        TButtonEdit *edit = it.value()->Parametros.ButtonEdit;
        edit->SetOnButtonClick(it.value()->Parametros.OnClickOriginal);
        edit->removeEventFilter(this);
    }
    // The drop-down's frame (and the form in it) goes with the manager while widgets still can.
    if (FDropDown && QCoreApplication::instance())
        delete FDropDown;
}

// The container owns the instance. The first call registers the factory as a singleton, and a
// registration already present is used as it is.
std::shared_ptr<TButtonEditManager> TButtonEditManager::GetInstance()
{
    if (!GlobalContainer().HasRegistration<TButtonEditManager>())
        GlobalContainer().RegisterFactory<TButtonEditManager>([] { return std::make_shared<TButtonEditManager>(); },
                                                              TLifetime::Singleton);
    return GlobalContainer().Resolve<TButtonEditManager>();
}

TProcButtonEditRegister TButtonEditManager::ValoresFixos(QLabel *ACxlabel, TModo AModo, const QString &ATitulo,
                                                         const QString &AMensagem, const QString &ARttiMemberRetorno,
                                                         const QString &ARttiMemberDescricao, const TSqlCondition &ASqlWhere)
{
    // Everything is captured by value because the callback is stored with the registration and may
    // outlive the arguments. Mind the order: the callback takes description before return member,
    // the reverse of this method's own parameters.
    return [=](QString &titulo, QString &mensagem, QString &descricao, QString &retorno, QLabel *&label,
               TSqlCondition &filtro, TModo &modo) {
        titulo = ATitulo;
        mensagem = AMensagem;
        descricao = ARttiMemberDescricao;
        retorno = ARttiMemberRetorno;
        label = ACxlabel;
        filtro = ASqlWhere;
        modo = AModo;
    };
}

// Builds "form.edit" from the object names, taking the nearest ancestor that is a framework form
// or a window. An edit without such an ancestor gets an empty form part, as in ".edtCidade". Two
// instances of one form yield the same key, so the key names a role rather than one particular
// edit.
QString TButtonEditManager::GetChaveButtonEdit(const QObject *AControl)
{
    if (!AControl)
        throw ETarvikCoreException(QStringLiteral("Sender Object is null"));
    QString form;
    for (const QObject *o = AControl->parent(); o; o = o->parent()) {
        const auto *w = qobject_cast<const QWidget *>(o);
        if (w && (qobject_cast<const TFTarvikUIBaseCadastro *>(w) || qobject_cast<const TFTarvikUIBase *>(w) || w->isWindow())) {
            form = w->objectName();
            break;
        }
    }
    return QStringLiteral("%1.%2").arg(form, AControl->objectName());
}

// The pointer leads into the shared record and holds only while that registration does; an unknown
// key gives null. When several edits share a key, the last one registered answers.
RParametrosButtonEdit *TButtonEditManager::Parametros(const QString &AChave)
{
    const auto it = FDictionaryButtonEdits.constFind(AChave);
    return it == FDictionaryButtonEdits.cend() ? nullptr : &it.value()->Parametros;
}

// Finds the record by the edit's address, so edits with equal names stay apart. Null means that
// the edit is not registered, and code that resumes after a delay or a modal window asks again
// here instead of keeping a record pointer.
TButtonEditManager::TRegistro *TButtonEditManager::registroDe(const QObject *AButtonEdit) const
{
    const auto it = FPorEdit.constFind(AButtonEdit);
    return it == FPorEdit.cend() ? nullptr : it.value().get();
}

bool TButtonEditManager::RegistrarButtonEdit(TButtonEdit *AButtonEdit, std::type_index AObjectClass, const QString &AFormClass,
                                             QLabel *ACxlabel, bool AAbrirPopup, TModo AModo, const QString &ATitulo,
                                             const QString &AMensagem, const QString &ARttiMemberRetorno,
                                             const QString &ARttiMemberDescricao, const TSqlCondition &ASqlWhere,
                                             TProcButtonEditOnChange AProcButtonEditOnChange)
{
    // An unknown form class returns false before the edit is touched, so the edit keeps its own
    // behaviour.
    if (!TFormManager::FormClassRegistered(AFormClass))
        return false;
    TFormCadastroFactory fabrica = [AFormClass](QWidget *AOwner) -> TFTarvikUIBaseCadastro * {
        QWidget *form = TFormManager::CreateForm(AFormClass, AOwner);
        auto *cadastro = qobject_cast<TFTarvikUIBaseCadastro *>(form);
        // Only creating the form shows whether the class is a registry form, so a wrong class
        // passes registration and throws at first use. The form is deleted first, since nobody
        // else holds it yet.
        if (!cadastro) {
            delete form;
            throw ETarvikCoreException(AFormClass + QStringLiteral(" não é um formulário de cadastro."));
        }
        return cadastro;
    };
    registrar(AButtonEdit, AObjectClass, AFormClass, std::move(fabrica), AAbrirPopup,
              ValoresFixos(ACxlabel, AModo, ATitulo, AMensagem, ARttiMemberRetorno, ARttiMemberDescricao, ASqlWhere),
              std::move(AProcButtonEditOnChange), {}, {});
    return true;
}

void TButtonEditManager::registrar(TButtonEdit *AButtonEdit, std::type_index AObjectClass, const QString &AFormClass,
                                   TFormCadastroFactory AFactory, bool AAbrirPopup, TProcButtonEditRegister ARegister,
                                   TProcButtonEditOnChange AOnChange, TProcButtonEditOnBeforeClick AOnBeforeClick,
                                   TProcButtonEditOnAfterClick AOnAfterClick)
{
    // Worked out before anything is changed: a null edit throws here and leaves both maps as they
    // were.
    const QString chave = GetChaveButtonEdit(AButtonEdit);
    // What the register callback fills in, from empty values and the search window's mode set.
    QString titulo, mensagem, descricao, retorno;
    QLabel *label = nullptr;
    TSqlCondition filtro;
    TModo modo = ModoPadraoBusca;
    // Called before the callback is moved into the parameters further down. Without a callback
    // there is no label and no filter, the texts stay empty and the mode is ModoPadraoBusca.
    if (ARegister)
        ARegister(titulo, mensagem, descricao, retorno, label, filtro, modo);

    auto registro = std::make_shared<TRegistro>();
    registro->Chave = chave;
    RParametrosButtonEdit &p = registro->Parametros;
    p = RParametrosButtonEdit::Create(label, retorno, descricao, modo, titulo, mensagem, filtro, std::move(ARegister),
                                      std::move(AOnChange), std::move(AOnBeforeClick), std::move(AOnAfterClick));
    p.ButtonEdit = AButtonEdit;
    p.ObjectClass = AObjectClass;
    p.FormClass = AFormClass;
    p.AbrirPopup = AAbrirPopup;
    p.CriarFormulario = std::move(AFactory);

    // The edit's own button handler runs first; registering the same edit again keeps the one it
    // had before the first registration and drops the earlier hooks.
    if (const std::shared_ptr<TRegistro> anterior = FPorEdit.value(AButtonEdit)) {
        p.OnClickOriginal = anterior->Parametros.OnClickOriginal;
        disconnect(anterior->Mudanca);
    } else {
        // First registration of this edit. The destroyed connection and the event filter belong to
        // the edit and not to one record, so they are set up once and serve later registrations
        // too.
        p.OnClickOriginal = AButtonEdit->OnButtonClick();
        connect(AButtonEdit, &QObject::destroyed, this, [this](QObject *edit) {
            // By the time destroyed is emitted only the QObject part of the edit is left, so the
            // pointer serves as a map key and is not used as an edit.
            const std::shared_ptr<TRegistro> registro = FPorEdit.take(edit);
            // Another edit with the same name may have taken over the key since. The entry goes
            // only if it is still this edit's own record.
            if (registro && FDictionaryButtonEdits.value(registro->Chave) == registro)
                FDictionaryButtonEdits.remove(registro->Chave);
        });
        AButtonEdit->installEventFilter(this);
    }
    // The hooks hold the record weakly, so the maps decide how long it lives, and a replaced
    // record makes its old hooks do nothing. The lock keeps the record alive while a handler runs,
    // even if the edit is destroyed or registered again meanwhile.
    const std::weak_ptr<TRegistro> fraco = registro;
    AButtonEdit->SetOnButtonClick([this, fraco](int index) {
        if (const std::shared_ptr<TRegistro> r = fraco.lock())
            onClick(*r, index);
    });
    // Fires for text set by code as well as for typing. Writing a chosen key into the edit relies
    // on this to run the lookup.
    registro->Mudanca = connect(AButtonEdit, &QLineEdit::textChanged, this, [this, fraco] {
        if (const std::shared_ptr<TRegistro> r = fraco.lock())
            RunGuarded([&] { ValidarButtonEdit(r->Parametros.ButtonEdit, r->Parametros); });
    });
    // Replaces the edit's earlier record, if there was one.
    FPorEdit.insert(AButtonEdit, registro);
    FDictionaryButtonEdits.insert(chave, registro);
}

void TButtonEditManager::onClick(TRegistro &ARegistro, int AButtonIndex)
{
    RunGuarded([&] {
        RParametrosButtonEdit &p = ARegistro.Parametros;
        if (p.OnClickOriginal)
            p.OnClickOriginal(AButtonIndex);
        // AbrirPopup picks between the drop-down and the modal window, after the edit's own
        // handler has run.
        if (p.AbrirPopup)
            OnClickFormPopupAdicional(p.ButtonEdit, p);
        else
            AbrirJanelaBusca(p.ButtonEdit, p);
    });
}

bool TButtonEditManager::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::FocusOut && registroDe(AWatched)) {
        // The window losing the focus (a message, the search window) or the drop-down opening
        // does not leave the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(AEvent)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !FMostrandoMensagem) {
            // After the edit's own handling of the exit, once the focus has moved on.
            QPointer<TButtonEdit> edit = static_cast<TButtonEdit *>(AWatched);
            QMetaObject::invokeMethod(
                this,
                [this, edit] {
                    // The call runs later from the event loop, when the edit may be gone or
                    // registered anew. The QPointer covers the first case and the fresh lookup the
                    // second.
                    if (TRegistro *r = edit ? registroDe(edit) : nullptr)
                        RunGuarded([&] { ButtonEditOnExit(edit, r->Parametros); });
                },
                Qt::QueuedConnection);
        }
    }
    // The event is passed on, never consumed, so the edit still handles its own loss of focus.
    return QObject::eventFilter(AWatched, AEvent);
}

// ---- The lookup ----

QString TButtonEditManager::membroChave(const RParametrosButtonEdit &AParametros) const
{
    // The member whose value the edit holds: the one named at registration, or the entity's id
    // when none was given.
    return AParametros.FRttiMemberRetorno.isEmpty() ? TPersistenceReflection::GetIdMember(AParametros.ObjectClass)
                                                    : AParametros.FRttiMemberRetorno;
}

// Converts the text to the key column's type. A null result means that no row can hold such a key,
// and callers then skip the query; a key type that cannot be typed in throws instead, as that is a
// mistake in the registration and not in the input.
QVariant TButtonEditManager::valorChave(const RParametrosButtonEdit &AParametros, const QString &ATexto) const
{
    const TEntityDescriptor &descriptor = descritorDe(AParametros.ObjectClass);
    const QString membro = membroChave(AParametros);
    const TColumnInfo *coluna = descriptor.FindColumn(membro);
    if (!coluna) {
        // The member is not a column, so there is no column type to report. An empty entity is
        // created just to read the member's type for the message.
        const std::shared_ptr<TEntity> exemplo = descriptor.Create();
        throw Exception(QStringLiteral("\"Tipo de Chave Primária não prevista: ") +
                        nomeDoTipo(TPersistenceReflection::GetMemberTypeInfo(*exemplo, membro)));
    }
    switch (coluna->Type) {
    case TFieldType::Integer:
    case TFieldType::BigInt: {
        // A text that is no integer (or none of the column's range) is a key no row has.
        bool ok = false;
        // Blanks around the number are accepted, so " 42 " gives 42. "abc" gives null, and so does
        // 3000000000 for an Integer column, whose limit is 2147483647; a BigInt column takes it.
        const qlonglong valor = ATexto.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        if (coluna->Type == TFieldType::Integer) {
            if (valor < std::numeric_limits<int32_t>::min() || valor > std::numeric_limits<int32_t>::max())
                return {};
            return QVariant(int(valor));
        }
        return QVariant(valor);
    }
    case TFieldType::String:
    case TFieldType::Memo:
        // Longer than the column: no row holds it, and the database would refuse it.
        return coluna->CanHold(ATexto) ? QVariant(ATexto) : QVariant();
    default: {
        TMemberTypeInfo info;
        info.FieldType = coluna->Type;
        throw Exception(QStringLiteral("\"Tipo de Chave Primária não prevista: ") + nomeDoTipo(info));
    }
    }
}

// The lookup shares the DAO of the registry form the edit lies on, if the form has one. A form
// without a DAO gets a new one just as a dialog does.
std::shared_ptr<IDAO<>> TButtonEditManager::daoDe(TButtonEdit *AButtonEdit) const
{
    if (TFTarvikUIBaseCadastro *form = TFTarvikUIBaseCadastro::GetForm(AButtonEdit))
        if (std::shared_ptr<IDAO<>> dao = form->DAO())
            return dao;
    // A dialog: a DAO of its own on the thread's connection, owning what it loads.
    return std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
}

// Gives the SQL behind the lookup form's list. The first call for a form class builds a form that
// is never shown, just to ask it, and later calls read the cache. The edit's own filter is not
// part of the text, because edits with the same form class share the entry; localizar adds it.
const TListingSql &TButtonEditManager::sqlDaListagem(RParametrosButtonEdit &AParametros)
{
    const auto it = FDictionarySql.constFind(AParametros.FormClass);
    if (it != FDictionarySql.cend())
        return it.value();
    std::unique_ptr<TFTarvikUIBaseCadastro> form(novoFormulario(AParametros, nullptr));
    form->SetClazz(AParametros.ObjectClass);
    form->SetDAO(daoDe(AParametros.ButtonEdit));
    const TListingSql listagem = form->Logica().SqlDaView();
    form.reset();
    return FDictionarySql.insert(AParametros.FormClass, listagem).value();
}

// Finds which association of the object this edit fills. No candidate gives an empty name, which
// callers take as nothing to bind, and a single candidate is used whatever the edit is called.
QString TButtonEditManager::propriedadeDoBinding(const TEntity &AObjeto, const RParametrosButtonEdit &AParametros) const
{
    const QStringList propriedades = TPersistenceReflection::GetPropertysByClass(AObjeto, AParametros.ObjectClass);
    if (propriedades.size() <= 1)
        return propriedades.value(0);
    // With several candidates the edit's name decides, ignoring case and underscores:
    // "edtCidadeEntrega" becomes "edtcidadeentrega", which contains "cidadeentrega" from
    // "Cidade_Entrega". The first match in list order wins, and no match throws.
    const auto normal = [](QString nome) { return nome.remove(QLatin1Char('_')).toLower(); };
    const QString nomeEdit = normal(AParametros.ButtonEdit->objectName());
    for (const QString &propriedade : propriedades)
        if (nomeEdit.contains(normal(propriedade)))
            return propriedade;
    throw ETarvikPersistenceException(
        QStringLiteral("Não foi possível localizar a propriedade para fazer o binding do buttonedit %1")
            .arg(AParametros.ButtonEdit->objectName()));
}

// The record the form's object refers to at the moment. Null when the edit is not on a registry
// form, the form has no object, or nothing on the object can be bound to the edit.
std::shared_ptr<TEntity> TButtonEditManager::entidadeVinculada(TButtonEdit *AButtonEdit,
                                                              const RParametrosButtonEdit &AParametros) const
{
    TFTarvikUIBaseCadastro *form = TFTarvikUIBaseCadastro::GetForm(AButtonEdit);
    const std::shared_ptr<TEntity> objeto = form ? form->Objeto() : nullptr;
    if (!objeto)
        return nullptr;
    const QString propriedade = propriedadeDoBinding(*objeto, AParametros);
    if (propriedade.isEmpty())
        return nullptr;
    return descritorDe(typeid(*objeto)).FindAssociation(propriedade)->Lazy(*objeto).TargetEntity();
}

// Works in two steps: a query on the form's listing finds the id of the row holding the key, then
// the DAO loads the entity by that id. Null means nothing typed, an impossible key or no row. ADao
// is set only once a query is needed, and the caller keeps it for as long as the entity is in use.
std::shared_ptr<TEntity> TButtonEditManager::localizar(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros,
                                                      std::shared_ptr<IDAO<>> &ADao)
{
    if (semTextoDigitado(AButtonEdit))
        return nullptr;
    const QVariant chave = valorChave(AParametros, AButtonEdit->text());
    if (chave.isNull())
        return nullptr;
    const QString coluna = TPersistenceReflection::GetColumnByPropertyName(AParametros.ObjectClass, membroChave(AParametros));
    ADao = daoDe(AButtonEdit);
    // Copied, because the reference returned points into the cache.
    const TListingSql listagem = sqlDaListagem(AParametros);
    const TSqlCondition filtro = AParametros.GetSqlWhere();
    // A composite id comes as columns joined by "|", so "A|B" becomes "A, B" in the select list.
    const QString ids = TPersistenceReflection::GetIdColumn(AParametros.ObjectClass).replace(QLatin1Char('|'), QStringLiteral(", "));
    TSqlCondition busca;
    busca.Params = listagem.Params;
    if (!filtro.IsEmpty()) {
        // The listing is nested as a subselect, so a key counts as found only if the list would
        // show it and the edit's filter lets it through. The brackets keep an OR inside the filter
        // from swallowing the key condition.
        busca.Text = QStringLiteral("SELECT FIRST 1 %1 FROM (%2) WHERE (%3) AND (%4 = :%5)")
                         .arg(ids, listagem.Text(), filtro.Text.trimmed(), coluna, coluna);
        busca.Params += filtro.Params;
    } else {
        busca.Text = QStringLiteral("SELECT FIRST 1 %1 FROM (%2) WHERE (%3 = :%4)").arg(ids, listagem.Text(), coluna, coluna);
    }
    // The typed text is only ever this parameter's value.
    busca.Params.append({coluna, chave});
    // Kept before the query runs, so it also holds a search that failed.
    FUltimaBusca = busca;

    IQueryPtr query = TFireDacQuery::New(ADao->Connection());
    query->SetSQL(QStringList{busca.Text});
    for (const auto &[nome, valor] : busca.Params)
        query->setParamValue(nome, valor);
    query->Open();
    if (query->RecordCount() == 0)
        return nullptr;
    const TFields &campos = query->Fields();
    QVariant id;
    // A single id column gives a plain value; a composite one gives a list in the order of the
    // select list.
    if (campos.Count() == 1) {
        id = campos[0].Value();
    } else {
        QVariantList partes;
        for (int i = 0; i < campos.Count(); ++i)
            partes << campos[i].Value();
        id = partes;
    }
    // The id values have been copied out by now, so the query can be closed before the entity is
    // loaded.
    query->Close();
    return ADao->Find(AParametros.ObjectClass, id);
}

// Searches and applies the outcome, a missing record included, which clears the label and the
// binding. No message is shown here, as a half-typed key is normal; that is left to
// ButtonEditOnExit.
bool TButtonEditManager::ValidarButtonEdit(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros)
{
    // On a dialog the DAO is this lookup's own: what it found lives until the change callback ran.
    std::shared_ptr<IDAO<>> dao;
    const std::shared_ptr<TEntity> encontrado = localizar(AButtonEdit, AParametros, dao);
    aplicar(AButtonEdit, AParametros, encontrado);
    return encontrado != nullptr;
}

void TButtonEditManager::aplicar(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros,
                                 const std::shared_ptr<TEntity> &AEncontrado)
{
    if (QLabel *label = AParametros.GetCxlabel()) {
        // Cleared first, so no description of an earlier record survives a failed search. Without
        // a description member the label stays empty even for a record that was found, and code
        // that reads the label as a sign of a match then sees none.
        label->clear();
        if (AEncontrado && !AParametros.FRttiMemberDescricao.isEmpty())
            label->setText(descritorDe(AParametros.ObjectClass).MemberValue(*AEncontrado, AParametros.FRttiMemberDescricao).toString());
    }
    if (TFTarvikUIBaseCadastro *form = TFTarvikUIBaseCadastro::GetForm(AButtonEdit)) {
        if (const std::shared_ptr<TEntity> objeto = form->Objeto()) {
            // The association is set to null when nothing was found, so the object does not keep
            // pointing at a record the edit no longer names.
            const QString propriedade = propriedadeDoBinding(*objeto, AParametros);
            if (!propriedade.isEmpty())
                descritorDe(typeid(*objeto)).FindAssociation(propriedade)->Lazy(*objeto).SetTargetEntity(AEncontrado);
        }
        QWidget *aba = form->getTabSheetByEdit(AButtonEdit);
        const bool digitado = !semTextoDigitado(AButtonEdit);
        // Changing tabs is barred only while typed text has no record and the edit sits on the tab
        // now showing. An empty edit, a found record or an edit on another tab allows it.
        form->PermitirMudarAba() = !(digitado && !AEncontrado && aba && aba == form->PageControlCadastro->currentWidget());
    }
    // Runs last, so the callback already sees the new label, binding and tab state.
    if (AParametros.ProcButtonEditOnChange)
        AParametros.ProcButtonEditOnChange(AEncontrado, AEncontrado != nullptr);
}

// ---- The search window and the drop-down ----

QString TButtonEditManager::textoDaChave(const TEntity &AObjeto, const RParametrosButtonEdit &AParametros)
{
    const TEntityDescriptor &descriptor = descritorDe(typeid(AObjeto));
    if (!AParametros.FRttiMemberRetorno.isEmpty())
        return descriptor.MemberValue(AObjeto, AParametros.FRttiMemberRetorno).toString();
    return descriptor.IdValue(AObjeto).toString();
}

// Writes a chosen record's key into the edit, which looks it up; the same text again is looked
// up again too (a record the search window just inserted under the key typed before).
static void escreverChave(TButtonEditManager &AManager, TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros,
                          const QString &AChave)
{
    // QLineEdit emits textChanged only for a different text, so an equal key has to be looked up
    // by a direct call. Any other text reaches the lookup through the signal.
    if (AButtonEdit->text() == AChave)
        AManager.ValidarButtonEdit(AButtonEdit, AParametros);
    else
        AButtonEdit->setText(AChave);
}

// Hands the form the column and value of the key now in the edit, so it can locate that record.
// Nothing is set when no record is shown or when the text cannot be a key.
void TButtonEditManager::localizarChaveAtual(TFTarvikUIBaseCadastro *AForm, TButtonEdit *AButtonEdit,
                                             const RParametrosButtonEdit &AParametros) const
{
    // A record is bound when the edit lies on a registry form and its label shows a description.
    QLabel *label = AParametros.GetCxlabel();
    if (!TFTarvikUIBaseCadastro::GetForm(AButtonEdit) || !label || label->text().isEmpty())
        return;
    const QString coluna = AParametros.FRttiMemberRetorno.isEmpty()
                               ? TPersistenceReflection::GetIdColumn(AParametros.ObjectClass)
                               : TPersistenceReflection::GetColumnByPropertyName(AParametros.ObjectClass, AParametros.FRttiMemberRetorno);
    const QVariant chave = valorChave(AParametros, AButtonEdit->text());
    if (chave.isNull())
        return;
    AForm->SetLocateField(coluna);
    AForm->SetLocateValue(chave);
}

void TButtonEditManager::AbrirJanelaBusca(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros)
{
    // A blank entity that the window starts from and the before-click callback may prepare.
    const std::shared_ptr<TEntity> novo = descritorDe(AParametros.ObjectClass).Create();
    std::unique_ptr<TFTarvikUIBaseCadastro> janela(novoFormulario(AParametros, nullptr));
    localizarChaveAtual(janela.get(), AButtonEdit, AParametros);
    janela->SetObjeto(novo);
    janela->SetDAO(daoDe(AButtonEdit));
    janela->SetModo(AParametros.GetModo());
    janela->SetTitulo(AParametros.GetTitulo());
    if (AParametros.ProcButtonEditOnBeforeClick)
        AParametros.ProcButtonEditOnBeforeClick(novo, janela.get());
    // Read after the before-click callback. A filter of the edit replaces any condition the
    // callback put on the window, while an empty one leaves it in place.
    const TSqlCondition filtro = AParametros.GetSqlWhere();
    if (!filtro.IsEmpty())
        janela->SENTENCA_WHERE() = filtro;
    QPointer<TButtonEdit> edit = AButtonEdit;
    janela->ShowModal(AButtonEdit->window());
    const bool escolheu = janela->Escolheu() && janela->Objeto();
    // Without a choice the after-click callback receives the blank entity and false, never null.
    const std::shared_ptr<TEntity> objeto = escolheu ? janela->Objeto() : novo;
    // The edit may have gone with its form while the window was open.
    TRegistro *registro = edit ? registroDe(edit) : nullptr;
    if (escolheu && registro)
        escreverChave(*this, edit, registro->Parametros, textoDaChave(*objeto, registro->Parametros));
    if (AParametros.ProcButtonEditOnAfterClick && (registro || !edit))
        AParametros.ProcButtonEditOnAfterClick(objeto, escolheu);
}

TDropDownHost *TButtonEditManager::DropDown()
{
    if (!FDropDown) {
        // Made on first use and then reused for every edit. It has no parent, so the manager's
        // destructor deletes it.
        FDropDown = new TDropDownHost;
        connect(FDropDown, &TDropDownHost::fechado, this, [this] {
            TFTarvikUIBaseCadastro *form = FFormDropDown;
            // Cleared before anything else runs, so a close triggered again from the form's own
            // code finds no form to handle twice.
            FFormDropDown = nullptr;
            if (!form)
                return;
            // Closed by a click outside it: the form's own close runs as for Esc (no row chosen).
            if (!form->property("FechamentoTratado").toBool())
                RunGuarded([form] { form->Logica().PodeFechar(); });
            // Released once the close that brought us here has unwound.
            form->deleteLater();
        });
    }
    return FDropDown;
}

void TButtonEditManager::OnClickFormPopupAdicional(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros)
{
    TDropDownHost *host = DropDown();
    // A drop-down still open is closed first: its signal releases the old form, which has to
    // happen before FFormDropDown is overwritten below.
    if (host->isVisible())
        host->close();
    FFormClass = AParametros.FormClass;
    // Released when the drop-down closes: each press of the button makes one.
    auto *form = novoFormulario(AParametros, nullptr);
    FFormDropDown = form;
    // Until the host is shown no close signal can release the form, so a failure on the way has to
    // delete it here.
    try {
        localizarChaveAtual(form, AButtonEdit, AParametros);
        form->SetClazz(AParametros.ObjectClass);
        form->SetDAO(daoDe(AButtonEdit));
        form->SetModo(ModoPopupLookup);
        form->SetTitulo(AParametros.GetTitulo());
        // Unlike the modal window, the callback gets the record bound at present, which may be
        // null, and not a blank entity.
        if (AParametros.ProcButtonEditOnBeforeClick)
            AParametros.ProcButtonEditOnBeforeClick(entidadeVinculada(AButtonEdit, AParametros), form);
        const TSqlCondition filtro = AParametros.GetSqlWhere();
        if (!filtro.IsEmpty())
            form->SENTENCA_WHERE() = filtro;

        // The list opens on the description column.
        TListingView *view = form->view;
        int larguraColunas = 0;
        const QString descricao = AParametros.FRttiMemberDescricao.isEmpty()
                                      ? QString()
                                      : TPersistenceReflection::GetColumnByPropertyName(AParametros.ObjectClass,
                                                                                        AParametros.FRttiMemberDescricao);
        for (int i = 0; i < view->ColumnCount(); ++i) {
            const TGridColumn &column = view->Column(i);
            if (!column.Visible)
                continue;
            // Hidden columns do not count: visible widths of 80 and 220 beside a hidden 50 make
            // 300, from which the placement derives the list's width.
            larguraColunas += column.Width;
            if (!descricao.isEmpty() && column.FieldName.compare(descricao, Qt::CaseInsensitive) == 0)
                view->SetFocusedColumn(i);
        }
        QScreen *screen = AButtonEdit->screen() ? AButtonEdit->screen() : QGuiApplication::primaryScreen();
        const TPosicaoDropDown posicao = CalcularPosicaoDropDown(AButtonEdit->mapToGlobal(QPoint(0, 0)), AButtonEdit->size(),
                                                                 screen->geometry(), larguraColunas, TDropDownHost::Moldura());
        host->SetBordasRedimensionaveis(posicao.Bordas());

        form->SetOnFormPopupCloseEvent(
            [this, form](const std::shared_ptr<TEntity> &objeto, TFormPopupCloseActionSet actions, const RParametrosButtonEdit &p) {
                // Marked before the close is handled, so the host's fechado handler can tell it
                // from a click outside.
                form->setProperty("FechamentoTratado", true);
                ButtonEditOnFormPopupClose(objeto, actions, p);
            },
            AParametros);
        connect(form, &TFTarvikUIBaseCadastro::popupFecharSolicitado, host, &QWidget::close);
        host->SetConteudo(form);
        // The placement gives the inner area, so the frame is added around it to get the host's
        // outer rectangle.
        host->setGeometry(posicao.Geometria.marginsAdded(TDropDownHost::Moldura()));
        host->show();
    } catch (...) {
        FFormDropDown = nullptr;
        // The form is taken out of the host before being deleted, so the host keeps no trace of it
        // in its layout.
        host->SetConteudo(nullptr);
        delete form;
        throw;
    }
}

void TButtonEditManager::ButtonEditOnFormPopupClose(const std::shared_ptr<TEntity> &AObjeto, TFormPopupCloseActionSet AActions,
                                                    const RParametrosButtonEdit &AParametros)
{
    QPointer<TButtonEdit> edit = AParametros.ButtonEdit;
    if (AActions.testFlag(pcaModoCadastroSelecionado)) {
        // The full window once the drop-down has gone.
        QMetaObject::invokeMethod(
            this,
            [this, edit] {
                if (TRegistro *r = edit ? registroDe(edit) : nullptr)
                    RunGuarded([&] { AbrirJanelaBusca(edit, r->Parametros); });
            },
            Qt::QueuedConnection);
        // The after-click callback is not called on this path; AbrirJanelaBusca calls it once the
        // full window has closed.
        return;
    }
    TRegistro *registro = edit ? registroDe(edit) : nullptr;
    // Closing without a chosen row leaves the edit's text alone, and the after-click callback
    // still runs, with false.
    const bool escolheu = AActions.testFlag(pcaRegistroSelecionado) && AObjeto;
    if (escolheu && registro)
        escreverChave(*this, edit, registro->Parametros, textoDaChave(*AObjeto, registro->Parametros));
    if (AParametros.ProcButtonEditOnAfterClick)
        AParametros.ProcButtonEditOnAfterClick(AObjeto, escolheu);
}

void TButtonEditManager::ButtonEditOnExit(TButtonEdit *AButtonEdit, RParametrosButtonEdit &AParametros)
{
    // An edit without a label is not checked on exit, nor is a disabled or an empty one, so the
    // user can leave a lookup blank.
    if (!AParametros.GetCxlabel() || !AButtonEdit->isEnabled() || semTextoDigitado(AButtonEdit))
        return;
    // The text is looked up again on every exit: what an earlier change, exit or message left
    // in the label or the binding says nothing about the key the edit holds now.
    std::shared_ptr<IDAO<>> dao;
    const std::shared_ptr<TEntity> encontrado = localizar(AButtonEdit, AParametros, dao);
    if (encontrado) {
        // Shown and bound already: the change callback does not run again for nothing.
        bool atual = !AParametros.GetCxlabel()->text().isEmpty();
        TFTarvikUIBaseCadastro *form = TFTarvikUIBaseCadastro::GetForm(AButtonEdit);
        if (const std::shared_ptr<TEntity> objeto = atual && form ? form->Objeto() : nullptr) {
            if (const QString propriedade = propriedadeDoBinding(*objeto, AParametros); !propriedade.isEmpty()) {
                const std::shared_ptr<TEntity> vinculado =
                    descritorDe(typeid(*objeto)).FindAssociation(propriedade)->Lazy(*objeto).TargetEntity();
                const TEntityDescriptor &descritor = descritorDe(AParametros.ObjectClass);
                atual = vinculado && descritor.IdValue(*vinculado) == descritor.IdValue(*encontrado);
            }
        }
        if (!atual)
            aplicar(AButtonEdit, AParametros, encontrado);
        return;
    }
    // No record: the label and the binding are cleared before the user is told, and the focus
    // returns to the edit so the key can be corrected.
    aplicar(AButtonEdit, AParametros, nullptr);
    AButtonEdit->setFocus(Qt::OtherFocusReason);
    // While this is set the event filter ignores loss of focus; the message box would otherwise
    // start another exit check. It is reset on an exception too, or no later exit would be
    // checked.
    FMostrandoMensagem = true;
    try {
        Tarvik::UserInteraction().ShowMessage(mtInformation, AParametros.GetMensagem());
    } catch (...) {
        FMostrandoMensagem = false;
        throw;
    }
    FMostrandoMensagem = false;
    // The message box gone, its window takes the keyboard back with the edit focused: a window
    // left inactive would see the next exit of the edit without any focus event.
    if (QWidget *janela = AButtonEdit->window(); janela->isVisible() && !janela->isActiveWindow())
        janela->activateWindow();
    AButtonEdit->setFocus(Qt::OtherFocusReason);
}

} // namespace Tarvik
