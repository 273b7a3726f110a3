/*
 * Drives the connection settings form through its widgets and checks what reaches config.ini. The
 * first test covers a start without a file and a save refused for an empty field. The second
 * unlocks the credentials, saves five values, reads them back through TArquivoINI and then opens a
 * second form on the saved file. Widgets are found by object name, so the names in the form are
 * part of what these tests rely on.
 */
#include "ShellTestSupport.h"
#include "TestHelpers.h"

#include "Tarvik.UI.Interaction.Script.h"
#include "UArquivoINI.h"
#include "UFConfiguracaoConexaoCliente.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Tarvik;

namespace {

// A file that cannot be opened gives an empty array, so a missing file and an empty one compare as
// equal.
QByteArray configContentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ConfiguracaoConexaoTest : public InstallFolderTest {
protected:
    // EXPECT is used because a gtest ASSERT needs a function returning void. The name is printed
    // to show which widget was not found.
    template <class W> W *Child(QWidget &form, const char *name)
    {
        W *widget = form.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString ConfigPath() const { return Home.FilePath(QStringLiteral("config.ini")); }
};

TEST_F(ConfiguracaoConexaoTest, FirstStartShowsTheDefaultsAndRefusesAnEmptyField)
{
    // Without this precondition the values below could come from an existing file instead of the
    // defaults.
    ASSERT_FALSE(QFile::exists(ConfigPath()));
    TFConfiguracaoConexaoCliente form;
    form.show();
    EXPECT_EQ(form.windowTitle(), "Configurar Conexão");
    EXPECT_EQ(Child<QLineEdit>(form, "ed_servidor")->text(), "localhost");
    EXPECT_EQ(Child<QLineEdit>(form, "ed_pasta")->text(), Home.Folder() + "dados/");
    EXPECT_TRUE(Child<QCheckBox>(form, "ck_padrao")->isChecked());
    for (const char *name : {"ed_usuario", "ed_senha", "ed_porta"})
        EXPECT_FALSE(Child<QLineEdit>(form, name)->isEnabled()) << name;
    EXPECT_EQ(Child<QLineEdit>(form, "ed_usuario")->text(), "SYSDBA");
    EXPECT_EQ(Child<QLineEdit>(form, "ed_porta")->text(), "3055");
    EXPECT_EQ(Child<QLineEdit>(form, "ed_senha")->echoMode(), QLineEdit::Password);

    // Taken after the form is shown, so the later comparison covers the refused save alone.
    const QByteArray before = configContentsOf(ConfigPath());
    // Created before the click, so that the message raised by saving is recorded here.
    TScriptedUserInteraction ui;
    Child<QLineEdit>(form, "ed_servidor")->clear();
    QTest::mouseClick(Child<QPushButton>(form, "bt_salvar"), Qt::LeftButton);
    EXPECT_EQ(ui.Messages(), QStringList({"Preencha todos os campos!"}));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(configContentsOf(ConfigPath()), before);
}

TEST_F(ConfiguracaoConexaoTest, DefaultBoxFillsAndLocksTheCredentialsAndSavingWritesAllFive)
{
    TFConfiguracaoConexaoCliente form;
    form.show();
    auto *padrao = Child<QCheckBox>(form, "ck_padrao");
    auto *usuario = Child<QLineEdit>(form, "ed_usuario");
    auto *porta = Child<QLineEdit>(form, "ed_porta");
    QTest::mouseClick(padrao, Qt::LeftButton);
    // The box starts checked, so one click clears it. The steps below need that state, hence the
    // ASSERT.
    ASSERT_FALSE(padrao->isChecked());
    EXPECT_TRUE(usuario->isEnabled());
    EXPECT_EQ(usuario->text(), "SYSDBA"); // kept
    usuario->setText("OPERADOR");
    porta->clear();
    // Keys are sent one by one because setText would bypass a validator. Of "30a5-1" the a and the
    // dash are dropped, leaving 3051.
    QTest::keyClicks(porta, "30a5-1");
    EXPECT_EQ(porta->text(), "3051"); // digits only
    QTest::mouseClick(padrao, Qt::LeftButton);
    EXPECT_EQ(usuario->text(), "SYSDBA");
    EXPECT_EQ(porta->text(), "3055");
    EXPECT_FALSE(usuario->isEnabled());
    // The third click clears the box again, since the second one locked the fields and put the
    // defaults back.
    QTest::mouseClick(padrao, Qt::LeftButton);

    usuario->setText("OPERADOR");
    Child<QLineEdit>(form, "ed_senha")->setText("s3nha");
    porta->setText("3050");
    Child<QLineEdit>(form, "ed_servidor")->setText("servidor.prefeitura");
    Child<QLineEdit>(form, "ed_pasta")->setText("/srv/klv/");
    form.grab().save(QDir::temp().filePath("FConfiguracaoConexaoCliente.png"));
    QTest::mouseClick(Child<QPushButton>(form, "bt_salvar"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Built after the save, so it reads the new file and not earlier values.
    const TArquivoINI ini;
    EXPECT_EQ(ini.HostName, "servidor.prefeitura");
    EXPECT_EQ(ini.Folder, "/srv/klv/");
    EXPECT_EQ(ini.User, "OPERADOR");
    EXPECT_EQ(ini.Password, "s3nha");
    EXPECT_EQ(ini.Port, 3050);
    // Octal 0600 means read and write for the owner only, which matters because the file holds the
    // password.
    EXPECT_EQ(FileMode(ConfigPath()), 0600);

    // Read back: not the defaults, so the box starts clear; cancelling writes nothing.
    const QByteArray saved = configContentsOf(ConfigPath());
    TFConfiguracaoConexaoCliente again;
    EXPECT_FALSE(Child<QCheckBox>(again, "ck_padrao")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(again, "ed_usuario")->text(), "OPERADOR");
    QTest::mouseClick(Child<QPushButton>(again, "bt_cancelar"), Qt::LeftButton);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(configContentsOf(ConfigPath()), saved);
}
