/*
 * Moves values between the editors of a form and the members of one entity class. A TVinculo ties
 * one widget to a column or to an association's key, and chained calls choose how its text is
 * read; TVinculos owns the bindings and runs them together. On the way in, Valor converts what
 * each editor holds and Gravar stores it; on the way out, MostrarDe reads the entity and Mostrar
 * fills the widget. Faulty bindings raise ETarvikCoreException, while input the user must correct
 * raises EcxEditValidationError. Marks are artificial values written to an entity and looked for
 * again later, to find members that lost them.
 */
#include "Tarvik.UI.Base.Cadastro.Binding.h"

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.Exceptions.h"
#include "Tarvik.UI.GridFilter.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <limits>

namespace Tarvik {

namespace {

// isDigit accepts decimal digits of any script, which is broader than soAlgarismos, where only 0
// to 9 count.
bool temDigito(const QString &AText)
{
    return std::any_of(AText.begin(), AText.end(), [](QChar c) { return c.isDigit(); });
}

bool ehNumero(TFieldType AType) { return AType == TFieldType::Float || AType == TFieldType::Numeric; }

bool ehInteiro(TFieldType AType) { return AType == TFieldType::Integer || AType == TFieldType::BigInt; }

bool ehTexto(TFieldType AType) { return AType == TFieldType::String || AType == TFieldType::Memo; }

// False for an empty text, and a sign or separator also fails it, so "-5" and "1.000" are both
// refused by callers.
bool soAlgarismos(const QString &AText)
{
    return !AText.isEmpty() && std::all_of(AText.begin(), AText.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The label a form shows for an editor: a form layout's, or a label whose buddy it is.
QString rotuloDe(const QWidget *AEditor)
{
    // Climbs from the editor towards the window, trying each ancestor in turn. An editor wrapped
    // in a panel therefore gets the label that the form layout gives to the panel. At each level
    // the form layout is asked before the buddy labels.
    for (const QWidget *w = AEditor; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget *pai = w->parentWidget();
        if (!pai)
            break;
        if (auto *layout = qobject_cast<QFormLayout *>(pai->layout()))
            if (auto *label = qobject_cast<QLabel *>(layout->labelForField(const_cast<QWidget *>(w))))
                return label->text();
        for (const QLabel *label : pai->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == w)
                return label->text();
    }
    return QString();
}

} // namespace

// ADAO is called at each search and not when the form is bound, so the DAO need not exist yet at
// binding time. An invalid QVariant means no record matched, which valorDaBusca turns into a
// refusal. With Take(1) and no ordering, the column should identify one record.
TLocalizador LocalizadorDoDAO(std::function<std::shared_ptr<IDAO<>>()> ADAO)
{
    return [ADAO = std::move(ADAO)](const TEntityDescriptor &AAlvo, const TColumnInfo &AColuna, const QVariant &AValor) {
        const std::shared_ptr<IDAO<>> dao = ADAO();
        if (!dao)
            throw ETarvikCoreException(QStringLiteral("%1.%2: busca sem DAO.").arg(AAlvo.ClassName, AColuna.Member));
        const auto achados = dao->CreateCriteria(AAlvo.Type).Add(TExpression::Eq(AColuna.Member, AValor)).Take(1).List();
        return achados.empty() ? QVariant() : AAlvo.IdValue(*achados.front());
    };
}

// The width of "0" stands for every character. With a zero 8 pixels wide, 16 characters and a
// margin of 10 give 16 * 8 + 10 = 138 pixels.
int LarguraDeEditor(const QWidget *AEditor, int ACaracteres, int AMargem)
{
    return AEditor->fontMetrics().horizontalAdvance(QLatin1Char('0')) * ACaracteres + AMargem;
}

// FColumn is the key column of the target, so the type checks of the kinds test the key's type.
// Descriptor, association and column are kept as pointers and must outlive the binding.
TVinculo::TVinculo(QWidget *AEditor, const TEntityDescriptor &ADescriptor, const TAssociationInfo &AAssociation,
                   const TEntityDescriptor &ATarget)
    : FEditor(AEditor), FDescriptor(&ADescriptor), FColumn(&ATarget.Key()), FAssociacao(&AAssociation), FAlvo(&ATarget)
{
    // Must precede Referencia, whose error message asks the editor for its object name.
    if (!AEditor)
        throw ETarvikCoreException(QStringLiteral("%1.%2: editor nulo.").arg(ADescriptor.ClassName, AAssociation.Member));
    // The default kind of an association: it demands an integer key and a line edit. A call to
    // referenciaPor can replace it afterwards, but this check has to pass first.
    Referencia();
    // Only a tag of 0 is raised to 1; a tag the form has already set is kept.
    if (AAssociation.Required && TagDe(AEditor) == 0)
        SetTag(AEditor, 1);
    // A lookup edit whose width the form fixed (with its button) keeps it.
    if (AEditor->minimumWidth() != AEditor->maximumWidth())
        AEditor->setMaximumWidth(LarguraDeEditor(AEditor));
}

// Binds a plain column with the kind left at its default, so the widget type and the column type
// together decide the conversion. Blob and lazy columns are refused at once.
TVinculo::TVinculo(QWidget *AEditor, const TEntityDescriptor &ADescriptor, const TColumnInfo &AColumn)
    : FEditor(AEditor), FDescriptor(&ADescriptor), FColumn(&AColumn)
{
    if (!AEditor)
        throw ETarvikCoreException(QStringLiteral("%1.%2: editor nulo.").arg(ADescriptor.ClassName, AColumn.Member));
    if (AColumn.Type == TFieldType::Blob || AColumn.Lazy)
        throw ETarvikCoreException(QStringLiteral("%1.%2: um campo binário não se vincula a um editor.")
                                       .arg(ADescriptor.ClassName, AColumn.Member));
    // A required column is a mandatory editor, unless the form keeps the editor disabled.
    if (AColumn.Required && TagDe(AEditor) == 0)
        SetTag(AEditor, 1);
    const bool texto = AColumn.Type == TFieldType::String || AColumn.Type == TFieldType::Memo;
    if (texto && AColumn.Length > 0) {
        auto *edit = qobject_cast<QLineEdit *>(AEditor);
        // With an input mask, QLineEdit takes its maximum length from the mask, so the column's
        // length is not applied. Text edits have no length limit of their own, so the number is
        // left on them as a dynamic property.
        if (edit && edit->inputMask().isEmpty())
            edit->setMaxLength(AColumn.Length);
        else if (qobject_cast<QPlainTextEdit *>(AEditor) || qobject_cast<QTextEdit *>(AEditor))
            AEditor->setProperty("MaxLength", AColumn.Length);
    }
    // A short text, a number or a date gets an editor about as wide as what it holds.
    if (auto *edit = qobject_cast<QLineEdit *>(AEditor)) {
        // Zero leaves the width alone. A text column of length 2 gets max(2, 3) + 2 = 5 characters
        // and one of length 30 gets 32, while from 31 on the layout decides.
        int caracteres = 0;
        if (texto && AColumn.Length > 0 && AColumn.Length <= 30)
            caracteres = std::max(AColumn.Length, 3) + 2;
        else if (ehInteiro(AColumn.Type) || ehNumero(AColumn.Type) || AColumn.Type == TFieldType::Date ||
                 AColumn.Type == TFieldType::DateTime || AColumn.Type == TFieldType::Time)
            caracteres = 16;
        if (caracteres > 0)
            edit->setMaximumWidth(LarguraDeEditor(edit, caracteres));
    }
}

// A combo carries each value as item data. A radio group receives only the texts, so its item
// position must keep matching the position in FOpcoes.
TVinculo &TVinculo::Opcoes(const QList<TOpcao> &AOpcoes)
{
    FOpcoes = AOpcoes;
    if (auto *combo = qobject_cast<QComboBox *>(FEditor)) {
        combo->clear();
        for (const TOpcao &opcao : AOpcoes)
            combo->addItem(opcao.Texto, opcao.Valor);
        // Qt selects the first item by itself when an empty combo is filled. Without this, an
        // untouched editor would read as the first option instead of as no choice.
        combo->setCurrentIndex(-1);
        // The size hint depends on the items, so it is taken after filling.
        combo->setMaximumWidth(combo->sizeHint().width() + 24);
    } else if (auto *radio = qobject_cast<TRadioGroup *>(FEditor)) {
        QStringList textos;
        for (const TOpcao &opcao : AOpcoes)
            textos << opcao.Texto;
        radio->SetItems(textos);
    }
    return *this;
}

// These two texts serve three places: a check box over a String column stores one of them, typed
// text for a Boolean column must equal one of them, and textoDoValor shows them.
TVinculo &TVinculo::SimNao(const QString &ASim, const QString &ANao)
{
    FSim = ASim;
    FNao = ANao;
    return *this;
}

// An empty editor over a String column is then normalized from a text value instead of from a null
// QVariant. Other column types ignore the flag, and an association still yields no key.
TVinculo &TVinculo::TextoVazio()
{
    FTextoVazio = true;
    return *this;
}

// A kind asked of a member or an editor it does not fit is a fault of the form, found when it is built.
static void exigir(bool ACondicao, const TVinculo &AVinculo, const char *AKind)
{
    if (!ACondicao)
        throw ETarvikCoreException(QStringLiteral("%1.%2: o vínculo %3 não serve ao membro ou ao editor %4.")
                                       .arg(AVinculo.Descritor().ClassName, AVinculo.Membro(), QLatin1String(AKind),
                                            AVinculo.Editor()->objectName()));
}

// Mostrar and valorDoVinculo later use static_cast to QLineEdit on the strength of this check, so
// loosening it means changing them as well.
TVinculo &TVinculo::Referencia()
{
    exigir(ehInteiro(FColumn->Type) && qobject_cast<QLineEdit *>(FEditor), *this, "Referencia");
    FTipo = TTipo::Referencia;
    return *this;
}

// The user types a text column of the target while the association still stores the target's key.
// FAssociacao is tested first because FAlvo is set only for associations. AColumn is kept by
// address, and reading a value needs a locator, which TVinculos::add hands over.
TVinculo &TVinculo::referenciaPor(const TEntityDescriptor &ATarget, const TColumnInfo &AColumn)
{
    exigir(FAssociacao && FAlvo->Type == ATarget.Type && ehTexto(AColumn.Type) && qobject_cast<QLineEdit *>(FEditor), *this,
           "ReferenciaPor");
    FTipo = TTipo::ReferenciaPor;
    FBusca = &AColumn;
    return *this;
}

// For text columns that hold only digits: valorDoTipo drops the usual separators before storing.
TVinculo &TVinculo::Digitos()
{
    exigir(ehTexto(FColumn->Type) && qobject_cast<QLineEdit *>(FEditor), *this, "Digitos");
    FTipo = TTipo::Digitos;
    return *this;
}

// The combo's position is itself the stored number, starting at 0, so reordering the items changes
// what existing records mean. With Opcoes under the default kind, the item's own value is stored
// instead.
TVinculo &TVinculo::Indice()
{
    exigir(ehInteiro(FColumn->Type) && qobject_cast<QComboBox *>(FEditor), *this, "Indice");
    FTipo = TTipo::Indice;
    return *this;
}

// A decimal column is accepted only when fractions are cut and its scale is 0, since the digits
// after the comma are dropped and not rounded.
TVinculo &TVinculo::Contagem(bool ACortarFracao)
{
    const bool coluna = ehInteiro(FColumn->Type) || (ACortarFracao && ehNumero(FColumn->Type) && FColumn->Scale == 0);
    exigir(coluna && qobject_cast<QLineEdit *>(FEditor), *this, "Contagem");
    FTipo = TTipo::Contagem;
    FCortarFracao = ACortarFracao;
    return *this;
}

// Stores the text trimmed at both ends, and a blank one as NULL unless TextoVazio was asked. It is
// the one text kind that also accepts text edits and combos.
TVinculo &TVinculo::TextoOuNulo()
{
    exigir(ehTexto(FColumn->Type) && (qobject_cast<QLineEdit *>(FEditor) || qobject_cast<QPlainTextEdit *>(FEditor) ||
                                      qobject_cast<QTextEdit *>(FEditor) || qobject_cast<QComboBox *>(FEditor)),
           *this, "TextoOuNulo");
    FTipo = TTipo::TextoOuNulo;
    return *this;
}

// Whether the editor is switched off is judged at each reading, not here, so the form may enable
// or disable it at any time.
TVinculo &TVinculo::NuloSeDesabilitado()
{
    FNuloSeDesabilitado = true;
    return *this;
}

// Round 1 and any other round give different values, so a member that happens to hold one mark
// already is still told apart by the other round. An invalid QVariant means the member takes no
// mark.
QVariant TVinculo::Marca(int ARodada) const
{
    // A lookup by another column shows its target's column, which a key written alone outside a
    // manager cannot give: it takes no mark.
    if (FTipo == TTipo::ReferenciaPor)
        return QVariant();
    const bool primeira = ARodada == 1;
    const TColumnInfo &coluna = *FColumn;
    QVariant marca;
    // An enumerated column is marked with its first or last code, since an arbitrary number might
    // not be one of its values. With fewer than two codes the rounds could not differ, so there is
    // no mark. An association skips this, as its mark is a key.
    if (const Internal::TEnumCodes *codigos = FAssociacao ? nullptr : coluna.Enumeration()) {
        if (codigos->Count < 2)
            return QVariant();
        marca = codigos->Store(primeira ? 0 : codigos->Count - 1);
    } else {
        switch (coluna.Type) {
        case TFieldType::Integer:
        case TFieldType::BigInt:
            marca = primeira ? 918273 : 827364;
            break;
        case TFieldType::Float:
        case TFieldType::Numeric:
            marca = primeira ? 91827.36 : 82736.45;
            break;
        case TFieldType::String:
        case TFieldType::Memo:
            // A single character fits even a column of length 1.
            marca = QString(primeira ? u'\u00a7' : u'\u00a4');
            break;
        case TFieldType::Date:
            marca = primeira ? QDate(1901, 2, 3) : QDate(1902, 3, 4);
            break;
        case TFieldType::DateTime:
            marca = primeira ? QDateTime(QDate(1901, 2, 3), QTime(4, 5, 6)) : QDateTime(QDate(1902, 3, 4), QTime(5, 6, 7));
            break;
        case TFieldType::Time:
            marca = primeira ? QTime(4, 5, 6) : QTime(5, 6, 7);
            break;
        case TFieldType::Boolean:
            marca = primeira;
            break;
        case TFieldType::Blob:
            return QVariant();
        }
    }
    try {
        return FAssociacao ? marca : coluna.Normalize(marca);
    } catch (const std::exception &) {
        // A mark the column refuses counts as no mark, so the member is left out instead of ending
        // the whole round.
        return QVariant();
    }
}

// Used in the messages shown to the user. The ampersand of a keyboard shortcut is dropped, so
// "&Nome:" becomes "Nome"; a missing label, or one made only of dots, falls back to the object
// name.
QString TVinculo::NomeDoCampo() const
{
    QString nome = rotuloDe(FEditor).remove(QLatin1Char('&'));
    // "Pavimentos....:" names the field "Pavimentos".
    while (!nome.isEmpty() && (nome.back() == u'.' || nome.back() == u':' || nome.back().isSpace()))
        nome.chop(1);
    return nome.isEmpty() ? FEditor->objectName() : nome;
}

// Never returns. The conversions rely on this: the code after a call to it sees only accepted
// input.
void TVinculo::recusar(const QString &AMotivo) const
{
    throw EcxEditValidationError(QStringLiteral("%1: %2").arg(NomeDoCampo(), AMotivo));
}

// Disabled, or on a page the form hides (a tab taken out, a panel hidden): a page only behind
// another tab is not hidden.
bool TVinculo::desabilitado() const
{
    // Qt also reports an editor as disabled when one of its ancestors is.
    if (!FEditor->isEnabled())
        return true;
    for (const QWidget *w = FEditor; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget *pai = w->parentWidget();
        // A stacked widget hides each page but the current one, so the isHidden test below would
        // take a page behind another tab for a hidden one. Only a tab made invisible counts here,
        // and the climb then goes on to the outer ancestors.
        if (qobject_cast<const QStackedWidget *>(pai)) {
            if (auto *abas = pai ? qobject_cast<const QTabWidget *>(pai->parentWidget()) : nullptr) {
                const int indice = abas->indexOf(const_cast<QWidget *>(w));
                if (indice >= 0 && !abas->isTabVisible(indice))
                    return true;
            }
            continue;
        }
        // A child that was never shown is also isHidden. The attribute is set by an explicit show
        // or hide, so editors of a form not yet on screen are not mistaken for switched-off ones.
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
    }
    return false;
}

// Converts the text for the kinds that read text strictly; Padrao and Indice fall through to
// valorDoTexto with the untrimmed text. Every refusal goes through recusar, so the message names
// the field.
QVariant TVinculo::valorDoTipo(const QString &AText) const
{
    const TColumnInfo &coluna = *FColumn;
    const QString texto = AText.trimmed();
    // An association with no target holds a NULL key, whatever the key's type.
    const QVariant vazio = FAssociacao ? QVariant()
                           : FTextoVazio && coluna.Type == TFieldType::String ? coluna.Normalize(QStringLiteral(""))
                                                                              : coluna.Normalize(QVariant());
    switch (FTipo) {
    case TTipo::Referencia:
    case TTipo::Contagem: {
        if (texto.isEmpty())
            return vazio;
        QString inteiro = texto;
        // Cuts a fraction after a comma: "12,50" and "12," become "12", and ",5" becomes "0". With
        // "12,x" the text stays whole and fails the digit check below.
        if (FCortarFracao) {
            const qsizetype virgula = texto.indexOf(QLatin1Char(','));
            const QString fracao = virgula >= 0 ? texto.mid(virgula + 1) : QString();
            if (virgula >= 0 && (fracao.isEmpty() || soAlgarismos(fracao)))
                inteiro = virgula > 0 ? texto.left(virgula) : QStringLiteral("0");
        }
        if (!soAlgarismos(inteiro))
            recusar(FTipo == TTipo::Contagem ? QStringLiteral("\"%1\" não é uma quantidade; digite só algarismos.").arg(texto)
                                              : QStringLiteral("\"%1\" não é um código válido.").arg(texto));
        bool ok = false;
        const qlonglong valor = inteiro.toLongLong(&ok);
        // Only the upper limit needs a test, because the digit check has already ruled out a minus
        // sign. For an Integer column "2147483647" passes and "2147483648" is refused; ok is false
        // for numbers beyond 64 bits.
        if (!ok || (coluna.Type == TFieldType::Integer && valor > std::numeric_limits<int32_t>::max()))
            recusar(QStringLiteral("\"%1\" é grande demais.").arg(texto));
        // Key 0 means no target, the counterpart of Mostrar, which shows 0 as an empty edit.
        if (FAssociacao && valor == 0)
            return QVariant();
        return coluna.Normalize(valor);
    }
    case TTipo::ReferenciaPor:
        return valorDaBusca(texto);
    case TTipo::Digitos: {
        // Keeps the digits and skips the listed separators, so "12.345-6" becomes "123456", while
        // a letter is refused. A text of separators alone, such as an untouched mask, counts as
        // empty.
        QString digitos;
        for (const QChar c : texto) {
            if (c >= u'0' && c <= u'9')
                digitos += c;
            else if (!QStringLiteral(" .-/()_").contains(c))
                recusar(QStringLiteral("\"%1\" deve ter só algarismos.").arg(texto));
        }
        if (digitos.isEmpty())
            return vazio;
        // Measured after the separators are gone, so punctuation does not use up the column's
        // length.
        if (coluna.Length > 0 && digitos.size() > coluna.Length)
            recusar(QStringLiteral("\"%1\" passa de %2 algarismos.").arg(texto).arg(coluna.Length));
        return coluna.Normalize(digitos);
    }
    case TTipo::TextoOuNulo:
        if (texto.isEmpty())
            return vazio;
        if (coluna.Length > 0 && texto.size() > coluna.Length)
            recusar(QStringLiteral("o texto passa de %1 caracteres.").arg(coluna.Length));
        return coluna.Normalize(texto);
    case TTipo::Padrao:
    case TTipo::Indice:
        break;
    }
    return valorDoTexto(AText);
}

// The key of the target whose column holds the text typed; none for an empty editor.
QVariant TVinculo::valorDaBusca(const QString &ATexto) const
{
    if (ATexto.isEmpty())
        return QVariant();
    if (FBusca->Length > 0 && ATexto.size() > FBusca->Length)
        recusar(QStringLiteral("\"%1\" passa de %2 caracteres.").arg(ATexto).arg(FBusca->Length));
    // Either the pointer or the function behind it can be unset. That is a fault in how the form
    // was built and not in what was typed, hence the other exception type.
    if (!FLocalizador || !*FLocalizador)
        throw ETarvikCoreException(QStringLiteral("%1.%2: nenhum localizador para a busca por %3.")
                                       .arg(FDescriptor->ClassName, Membro(), FBusca->Member));
    const QVariant chave = (*FLocalizador)(*FAlvo, *FBusca, FBusca->Normalize(ATexto));
    // An unknown code is refused here; passing the null on would quietly clear the association.
    if (chave.isNull())
        recusar(QStringLiteral("o código \"%1\" não está cadastrado.").arg(ATexto));
    return chave;
}

// Values are compared as text, so a number 1 matches an option holding "1". The first of two equal
// options wins, and NULL selects nothing even if an option holds a null value.
int TVinculo::indiceDaOpcao(const QVariant &AValor) const
{
    if (AValor.isNull())
        return -1;
    for (int i = 0; i < FOpcoes.size(); ++i)
        if (FOpcoes[i].Valor.toString() == AValor.toString())
            return i;
    return -1;
}

// Reads text by the column's type for the default kind. Blank text is an empty value for each
// type, so none of the parsers below sees it.
QVariant TVinculo::valorDoTexto(const QString &AText) const
{
    const TColumnInfo &coluna = *FColumn;
    if (AText.trimmed().isEmpty()) {
        if (FTextoVazio && coluna.Type == TFieldType::String)
            return coluna.Normalize(QStringLiteral(""));
        return coluna.Normalize(QVariant());
    }
    try {
        switch (coluna.Type) {
        case TFieldType::Integer:
        case TFieldType::BigInt: {
            const qlonglong valor = ParseFilterValue(TFieldKind::fkInteger, AText).toLongLong();
            // The parsed number is read as 64 bits, so a value too large for a 32-bit column is
            // caught here instead of being cut down later.
            if (coluna.Type == TFieldType::Integer &&
                (valor < std::numeric_limits<int32_t>::min() || valor > std::numeric_limits<int32_t>::max()))
                throw EConvertError(QStringLiteral("\"%1\" não é um número inteiro válido.").arg(AText.trimmed()));
            return coluna.Normalize(valor);
        }
        case TFieldType::Float:
        case TFieldType::Numeric: {
            const double valor = ParseFilterValue(TFieldKind::fkNumeric, AText).toDouble();
            // A column with decimals keeps that many, rounded as money is.
            return coluna.Normalize(coluna.Scale > 0 ? TMoney::Round(valor, coluna.Scale) : valor);
        }
        case TFieldType::Date:
            return coluna.Normalize(ParseFilterValue(TFieldKind::fkDate, AText));
        case TFieldType::DateTime:
            return coluna.Normalize(ParseFilterValue(TFieldKind::fkDateTime, AText));
        case TFieldType::Time: {
            // Seconds are optional: "08:30:15" matches the first pattern, and "08:30" fails it and
            // is read by the second as 08:30:00.
            QTime hora = QTime::fromString(AText.trimmed(), QStringLiteral("HH:mm:ss"));
            if (!hora.isValid())
                hora = QTime::fromString(AText.trimmed(), QStringLiteral("HH:mm"));
            if (!hora.isValid())
                throw EConvertError(QStringLiteral("\"%1\" não é uma hora válida.").arg(AText.trimmed()));
            return coluna.Normalize(hora);
        }
        case TFieldType::Boolean:
            // The match is exact, upper and lower case included; a text that is neither of the two
            // is an error, not false.
            if (AText.trimmed() == FSim || AText.trimmed() == FNao)
                return coluna.Normalize(AText.trimmed() == FSim);
            throw EConvertError(QStringLiteral("\"%1\" não é %2 nem %3.").arg(AText.trimmed(), FSim, FNao));
        case TFieldType::String:
        case TFieldType::Memo:
        case TFieldType::Blob:
            break;
        }
    } catch (const EConvertError &e) {
        // Gives parse errors the same type as recusar, so a caller handles a single exception for
        // refused input.
        throw EcxEditValidationError(e.Message());
    }
    // The text goes on as received. valorDoEditor trims a plain line edit before calling, whereas
    // a text edit keeps its leading and trailing spaces and line breaks.
    return coluna.Normalize(AText);
}

// The counterpart of valorDoTexto: what is shown here is read back by it when the user saves, so a
// format changed on one side has to be changed on the other. NULL shows as empty text.
QString TVinculo::textoDoValor(const QVariant &AValor) const
{
    if (AValor.isNull())
        return QString();
    switch (FColumn->Type) {
    case TFieldType::Integer:
    case TFieldType::BigInt:
        return QString::number(AValor.toLongLong());
    case TFieldType::Float:
    case TFieldType::Numeric:
        // One zero is added for each decimal: a scale of 2 gives the pattern "###,###,##0.00".
        // Without a scale the number is shown with the decimals it has.
        if (FColumn->Scale > 0)
            return FormatFloat(QStringLiteral("###,###,##0.") + QString(FColumn->Scale, QLatin1Char('0')), AValor.toDouble());
        return FloatToStr(AValor.toDouble());
    case TFieldType::Date:
        return AValor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case TFieldType::DateTime:
        return AValor.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case TFieldType::Time:
        return AValor.toTime().toString(QStringLiteral("HH:mm:ss"));
    case TFieldType::Boolean:
        return AValor.toBool() ? FSim : FNao;
    default:
        return AValor.toString();
    }
}

// For an association FColumn is the target's key, so the name has to come from the association;
// otherwise messages would name a member of another class. NomeDaColuna follows the same rule.
const QString &TVinculo::Membro() const { return FAssociacao ? FAssociacao->Member : FColumn->Member; }

const QString &TVinculo::NomeDaColuna() const { return FAssociacao ? FAssociacao->Column : FColumn->Name; }

// For an association this gives the key held in the entity's slot, which Gravar compares with the
// new one.
QVariant TVinculo::Ler(const TEntity &AEntity) const
{
    return FAssociacao ? FDescriptor->SlotValue(AEntity, FAssociacao->Slot) : FColumn->Get(AEntity);
}

void TVinculo::Gravar(TEntity &AEntity, const QVariant &AValor) const
{
    if (!FAssociacao) {
        FColumn->Set(AEntity, AValor);
        return;
    }
    // The same key keeps the target already read (and a new entity's target usable before it is saved).
    if (Ler(AEntity) != AValor)
        FAssociacao->Lazy(AEntity).SetKey(AValor);
}

// Associations are excluded, because there 0 stands for no target and not for a quantity.
TVinculo &TVinculo::ZeroSeVazio()
{
    exigir((ehInteiro(FColumn->Type) || ehNumero(FColumn->Type)) && !FAssociacao && qobject_cast<QLineEdit *>(FEditor),
           *this, "ZeroSeVazio");
    FZeroSeVazio = true;
    return *this;
}

// What FormToObject calls for each binding: valorDoVinculo does the conversion, and only a null
// result is then replaced by zero.
QVariant TVinculo::Valor() const
{
    const QVariant valor = valorDoVinculo();
    // Switched off, an editor that stores NULL stores it even where empty means 0.
    if (FNuloSeDesabilitado && desabilitado())
        return valor;
    return FZeroSeVazio && valor.isNull() ? FColumn->Normalize(0) : valor;
}

QVariant TVinculo::valorDoVinculo() const
{
    // Tested before any conversion, so text left behind in a switched-off editor cannot be refused
    // and block the saving.
    if (FNuloSeDesabilitado && desabilitado())
        return FAssociacao ? QVariant() : FColumn->Normalize(QVariant());
    switch (FTipo) {
    case TTipo::Padrao:
        return valorDoEditor();
    case TTipo::Indice: {
        const int indice = static_cast<QComboBox *>(FEditor)->currentIndex();
        return FColumn->Normalize(indice < 0 ? QVariant() : QVariant(indice));
    }
    default:
        break;
    }
    // The kinds over text read what the editor holds, literals of a mask included.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(FEditor))
        return valorDoTipo(memo->toPlainText());
    if (auto *memo = qobject_cast<QTextEdit *>(FEditor))
        return valorDoTipo(memo->toPlainText());
    if (auto *combo = qobject_cast<QComboBox *>(FEditor))
        return valorDoTipo(combo->currentText());
    // Only a line edit can remain at this point: the other text kinds demand one when they are
    // chosen, and TextoOuNulo's alternatives were handled above.
    return valorDoTipo(static_cast<QLineEdit *>(FEditor)->text());
}

// Reading for the default kind, where the widget's class decides. The mask edit is tried ahead of
// the general line edit so that its literals get their own handling.
QVariant TVinculo::valorDoEditor() const
{
    const TColumnInfo &coluna = *FColumn;
    if (auto *check = qobject_cast<QCheckBox *>(FEditor)) {
        const bool marcado = check->isChecked();
        if (coluna.Type == TFieldType::String)
            return coluna.Normalize(marcado ? FSim : FNao);
        // A Boolean column receives a bool and other non-text columns receive 1 or 0; a String
        // column was given the SimNao texts above.
        return coluna.Normalize(coluna.Type == TFieldType::Boolean ? QVariant(marcado) : QVariant(marcado ? 1 : 0));
    }
    if (auto *combo = qobject_cast<QComboBox *>(FEditor)) {
        // Without options the combo is read as if its text had been typed. With options the chosen
        // item's data counts, and no selection reads as blank.
        if (FOpcoes.isEmpty())
            return valorDoTexto(combo->currentText());
        const int indice = combo->currentIndex();
        if (indice < 0)
            return valorDoTexto(QString());
        return coluna.Normalize(combo->itemData(indice));
    }
    if (auto *radio = qobject_cast<TRadioGroup *>(FEditor)) {
        const int indice = radio->ItemIndex();
        if (indice < 0)
            return coluna.Normalize(QVariant());
        // Without options the position itself is the value. QList::value gives a default option
        // for a position outside the list, where operator[] would not allow it.
        return coluna.Normalize(FOpcoes.isEmpty() ? QVariant(indice) : FOpcoes.value(indice).Valor);
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(FEditor))
        return valorDoTexto(memo->toPlainText());
    if (auto *memo = qobject_cast<QTextEdit *>(FEditor))
        return valorDoTexto(memo->toPlainText());
    if (auto *mask = qobject_cast<TMaskEdit *>(FEditor); mask && !mask->IsRegExpr() && !mask->EditMask().isEmpty()) {
        // A standard mask shows its literals even when nothing was typed.
        if (!temDigito(mask->text()))
            return valorDoTexto(QString());
        return valorDoTexto(mask->SalvaLiterais() ? mask->text() : mask->TextoSemLiterais());
    }
    if (auto *edit = qobject_cast<QLineEdit *>(FEditor))
        return valorDoTexto(edit->text().trimmed());
    // A widget class that none of the branches knows is a fault of the form and is reported as
    // such, not as refused input.
    throw ETarvikCoreException(
        QStringLiteral("%1: editor %2 sem conversão.").arg(FEditor->objectName(), QString::fromLatin1(FEditor->metaObject()->className())));
}

// Fills the widget and must mirror Valor kind by kind, so that showing a value and reading it back
// gives the same one.
void TVinculo::Mostrar(const QVariant &AValor)
{
    if (FZeroSeVazio && AValor.isNull()) {
        Mostrar(FColumn->Normalize(0));
        return;
    }
    switch (FTipo) {
    case TTipo::ReferenciaPor:
        // The value here is the searched column's text, which MostrarDe took from the target, and
        // not the association's key.
        static_cast<QLineEdit *>(FEditor)->setText(AValor.toString());
        return;
    case TTipo::Referencia:
        // No record referred to: an empty lookup edit.
        static_cast<QLineEdit *>(FEditor)->setText(AValor.isNull() || AValor.toLongLong() == 0 ? QString()
                                                                                              : QString::number(AValor.toLongLong()));
        return;
    case TTipo::Indice: {
        auto *combo = static_cast<QComboBox *>(FEditor);
        const int indice = AValor.isNull() ? -1 : AValor.toInt();
        // A stored position beyond the list, such as 5 in a combo of 3 items, shows as no choice.
        combo->setCurrentIndex(indice < combo->count() ? indice : -1);
        return;
    }
    default:
        break;
    }
    if (auto *check = qobject_cast<QCheckBox *>(FEditor)) {
        // Over a String column only the exact FSim text ticks the box; any other text, or NULL,
        // leaves it clear.
        check->setChecked(FColumn->Type == TFieldType::String ? AValor.toString() == FSim
                                                              : !AValor.isNull() && AValor.toBool());
    } else if (auto *combo = qobject_cast<QComboBox *>(FEditor)) {
        if (!FOpcoes.isEmpty()) {
            combo->setCurrentIndex(indiceDaOpcao(AValor));
            return;
        }
        const QString texto = textoDoValor(AValor);
        // Empty text is not searched for, so a blank item is not picked for NULL.
        const int indice = texto.isEmpty() ? -1 : combo->findText(texto);
        combo->setCurrentIndex(indice);
        // An editable combo still shows a value missing from its list; otherwise saving the form
        // would lose it.
        if (indice < 0 && combo->isEditable())
            combo->setEditText(texto);
    } else if (auto *radio = qobject_cast<TRadioGroup *>(FEditor)) {
        radio->SetItemIndex(!FOpcoes.isEmpty() ? indiceDaOpcao(AValor) : AValor.isNull() ? -1 : AValor.toInt());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(FEditor)) {
        memo->setPlainText(textoDoValor(AValor));
    } else if (auto *memo = qobject_cast<QTextEdit *>(FEditor)) {
        memo->setPlainText(textoDoValor(AValor));
    } else if (auto *data = qobject_cast<TDateEdit *>(FEditor)) {
        // A date editor over a date-and-time column shows the day only.
        data->SetDate(AValor.isNull() ? QDate() : AValor.toDate());
    } else if (auto *edit = qobject_cast<QLineEdit *>(FEditor)) {
        edit->setText(textoDoValor(AValor));
    }
}

// The raw state of the widget, with no conversion, so it cannot be refused. For a combo both
// position and text are taken, since the text of an editable one can change on its own.
QVariant TVinculo::Exibido() const
{
    if (auto *check = qobject_cast<QCheckBox *>(FEditor))
        return check->isChecked();
    if (auto *combo = qobject_cast<QComboBox *>(FEditor))
        return QVariantList{combo->currentIndex(), combo->currentText()};
    if (auto *radio = qobject_cast<TRadioGroup *>(FEditor))
        return radio->ItemIndex();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(FEditor))
        return memo->toPlainText();
    if (auto *memo = qobject_cast<QTextEdit *>(FEditor))
        return memo->toPlainText();
    if (auto *edit = qobject_cast<QLineEdit *>(FEditor))
        return edit->text();
    return QVariant();
}

// True only for an editor that stores NULL while switched off and is now off and blank.
// MembrosMostradosDeOutroModo leaves such editors out, as their blank is expected and not a lost
// value.
bool TVinculo::DesligadoEVazio() const
{
    if (!FNuloSeDesabilitado || !desabilitado())
        return false;
    if (auto *combo = qobject_cast<QComboBox *>(FEditor))
        return combo->currentIndex() < 0;
    if (auto *edit = qobject_cast<QLineEdit *>(FEditor))
        return edit->text().isEmpty();
    return false;
}

// The other kinds show the entity's own value or key. A search by another column needs the target
// itself, because the text to show is one of its members; no target gives an empty edit.
void TVinculo::MostrarDe(const TEntity &AEntity)
{
    if (FTipo != TTipo::ReferenciaPor) {
        Mostrar(Ler(AEntity));
        return;
    }
    // Reading the target loads it; the entity itself is not changed.
    const std::shared_ptr<TEntity> alvo = FAssociacao->Lazy(const_cast<TEntity &>(AEntity)).TargetEntity();
    Mostrar(alvo ? FBusca->Get(*alvo) : QVariant());
}

// The first binding fixes the class for the rest. The returned reference stays valid while more
// are added, because the list holds pointers and growing it does not move the bindings.
TVinculo &TVinculos::add(std::unique_ptr<TVinculo> AVinculo)
{
    const TEntityDescriptor &descritor = AVinculo->Descritor();
    if (!FItens.empty() && FItens.front()->Descritor().Type != descritor.Type)
        throw ETarvikCoreException(QStringLiteral("%1.%2: os editores de um formulário se vinculam a uma só classe (%3).")
                                       .arg(descritor.ClassName, AVinculo->Membro(), FItens.front()->Descritor().ClassName));
    // Handed over on entry, so a search binding can be read only once it has been added.
    AVinculo->FLocalizador = FLocalizador;
    FItens.push_back(std::move(AVinculo));
    return *FItens.back();
}

// The dynamic type must be exactly the bound class; an object of a derived class is refused. With
// no bindings any entity passes.
void TVinculos::verificarClasse(const TEntity &AEntity) const
{
    if (!FItens.empty() && std::type_index(typeid(AEntity)) != FItens.front()->Descritor().Type)
        throw ETarvikCoreException(QStringLiteral("Os editores estão vinculados a %1, não a esta entidade.")
                                       .arg(FItens.front()->Descritor().ClassName));
}

void TVinculos::FormToObject(TEntity &AEntity) const
{
    verificarClasse(AEntity);
    // Every value is read first, so that a refused one leaves the entity as it was.
    QVariantList valores;
    for (const auto &vinculo : FItens)
        valores << vinculo->Valor();
    // There is one value per binding, nulls included and in the same order, so the same index
    // pairs them.
    for (std::size_t i = 0; i < FItens.size(); ++i)
        FItens[i]->Gravar(AEntity, valores[qsizetype(i)]);
}

void TVinculos::ObjectToForm(const TEntity &AEntity) const
{
    verificarClasse(AEntity);
    for (const auto &vinculo : FItens)
        vinculo->MostrarDe(AEntity);
}

// Writes the marks straight into the entity without touching the editors. Members that take no
// mark keep their value.
void TVinculos::GravarMarcas(TEntity &AEntity, int ARodada) const
{
    verificarClasse(AEntity);
    for (const auto &vinculo : FItens)
        if (const QVariant marca = vinculo->Marca(ARodada); marca.isValid())
            vinculo->Gravar(AEntity, marca);
}

// Needs the same ARodada as GravarMarcas, since the other round expects different values. Members
// with no mark are passed over and not reported.
QStringList TVinculos::MembrosSemMarca(const TEntity &AEntity, int ARodada) const
{
    QStringList membros;
    for (const auto &vinculo : FItens) {
        const QVariant marca = vinculo->Marca(ARodada);
        if (marca.isValid() && vinculo->Ler(AEntity) != marca)
            membros << vinculo->Membro();
    }
    return membros;
}

// One entry per binding, in the order they were added; MembrosMostradosDeOutroModo depends on that
// order.
QVariantList TVinculos::Exibidos() const
{
    QVariantList exibidos;
    for (const auto &vinculo : FItens)
        exibidos << vinculo->Exibido();
    return exibidos;
}

QStringList TVinculos::MembrosMostradosDeOutroModo(const QVariantList &AExibidos) const
{
    QStringList membros;
    // Compares by position with an earlier result of Exibidos and stops at the shorter list, so
    // bindings added since then are not compared.
    for (size_t i = 0; i < FItens.size() && i < size_t(AExibidos.size()); ++i)
        if (FItens[i]->Exibido() != AExibidos.at(int(i)) && !FItens[i]->DesligadoEVazio())
            membros << FItens[i]->Membro();
    return membros;
}

// The binding remains owned by the list, so the pointer must not be deleted or used after the list
// is gone. An unbound editor gives nullptr, and if one was bound twice the first binding is
// returned.
TVinculo *TVinculos::Of(const QWidget *AEditor) const
{
    for (const auto &vinculo : FItens)
        if (vinculo->Editor() == AEditor)
            return vinculo.get();
    return nullptr;
}

} // namespace Tarvik
