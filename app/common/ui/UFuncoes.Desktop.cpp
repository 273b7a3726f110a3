// The general functions over the desktop: the wait window, line edits, and opening files and
// starting or ending programs through Tarvik::UserInteraction().
#include "UFuncoes.h"

#include "Tarvik.UI.Interaction.h"
#include "Tarvik.Utils.Format.h"
#include "UStringUtils.h"
#include "uAguarde.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QUrl>

void TFuncoes::ShowProcess(const std::function<void()> &Proc, const QString &AMensagem)
{
    TFAguarde::ShowProcess(Proc, AMensagem);
}

void TFuncoes::ShowProcess(const TProcAguarde &Proc) { TFAguarde::ShowProcess(Proc); }

QDate TFuncoes::dataMaskEdit(const QLineEdit *obj) { return Tarvik::StrToDate(obj->text()); }

// Only the success of the parse matters here and the date is dropped; dataMaskEdit is the one that
// returns it.
bool TFuncoes::dataValidaMaskEdit(const QLineEdit *obj)
{
    QDate date;
    return Tarvik::TryStrToDate(obj->text(), date);
}

bool TFuncoes::AbrirURL(const QString &url)
{
    if (url.trimmed().isEmpty())
        return false;
    // A path opens as a file (a relative one when it exists here), "www..." as a web address.
    const QUrl address = QUrl::fromUserInput(url, QDir::currentPath());
    return Tarvik::UserInteraction().OpenUrl(address);
}

bool TFuncoes::CreateProcessSimple(const QString &cmd)
{
    // Splitting honours double quotes: "C:\My App\a.exe" /x 1, with the path quoted, gives that
    // path as program and /x and 1 as arguments. Without the quotes the program would end at the
    // first space.
    QStringList arguments = QProcess::splitCommand(cmd);
    if (arguments.isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    return Tarvik::UserInteraction().StartProcess(program, arguments);
}

bool TFuncoes::MatarProcesso(const QString &ExeFileName)
{
    // True needs at least one process counted as ended, so it is also false when none with that
    // name was running.
    return Tarvik::UserInteraction().TerminateProcesses(ExeFileName) > 0;
}

void TDigitador::CNPJ(QLineEdit *edit)
{
    const QString formatted = TFormatador::CNPJ(edit->text());
    // Text that is already formatted is not set again, which leaves the cursor where the user put
    // it. After a change the cursor goes to the end, so typing continues behind the inserted
    // punctuation.
    if (formatted != edit->text()) {
        edit->setText(formatted);
        edit->setCursorPosition(static_cast<int>(formatted.size()));
    }
}

void TDigitador::CampoTabelaInterna(QLineEdit *edit, const QString &tabela, const QStringList &Campos)
{
    const QString hint = TFuncoes::HintTabelaInterna(tabela, Campos);
    edit->setToolTip(edit->toolTip().isEmpty() ? hint : edit->toolTip() + QLatin1Char('\r') + hint);
    // Only the first field decides the accepted pattern, while the hint above covers the whole
    // list. value(0) yields an empty string for an empty list instead of reading out of range.
    const QString expression = TFuncoes::ExpressaoRegularTabelaInterna(tabela, Campos.value(0));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(expression), edit));
}
