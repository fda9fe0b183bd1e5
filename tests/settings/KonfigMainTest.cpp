// The settings dialog opened from the main window's button on the workshop:
// the pages of param rows shown, supplier lists, field rules, the rows and the
// ini written on saving, and the info hints taken over at once.
#include "settings/fKonfig.h"
#include "settings/uKonfigIni.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "db/SecretStore.h"
#include "platform/core/IniFile.h"
#include "common/uErrMessages.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopTecData.h"
#include "support/PageView.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The modal run has to be registered before the button is clicked: click() returns only after the
// callback has worked through the dialog and closed it. What the callback checks is the open
// dialog; the checks after the click look at what saving left in the database and the ini.
TEST(KonfigMain, ParamPagesOnTheWorkshopDatabase)
{
    TestTempDir keys;
    // The key file lies in the test's own directory and is named before the workshop is made, so
    // the key protected further down can be revealed again with the same file.
    SetSecretKeyFile(keys.File("secret.key"));
    TWorkshop w;
    TfrmMain* m = w.Main();
    QStringList seenLog;
    // The callback holds seenLog by reference, so it must be taken out again before this test
    // returns; that is done right after the click.
    ErrMsgSetLogProc([&seenLog](const QString& text, int, TColor) { seenLog << text; });

    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmKonfig"), [&](QWidget* dialog) {
        auto* k = static_cast<TfrmKonfig*>(dialog);
        EXPECT_EQ(k->pgKonfig->currentWidget(), k->tabLanguage);
        EXPECT_TRUE(k->pgKonfig->isTabVisible(k->pgKonfig->indexOf(k->tabGlobal)));
        EXPECT_TRUE(k->pgKonfig->isTabVisible(k->pgKonfig->indexOf(k->tabWeb)));
        // isHidden() tells whether the widget itself was hidden, not whether it is on screen. The
        // field therefore counts as offered while another page is the current one.
        EXPECT_FALSE(k->edProxy->isHidden());
        EXPECT_EQ(k->edBarcodeFormat->text(), QStringLiteral("######KKKKKK")) << "missing rows come with their defaults";

        // Only suppliers are offered, after an empty item.
        QStringList suppliers;
        for (int i = 0; i < k->cboWebAdrFarnell->count(); ++i) suppliers << k->cboWebAdrFarnell->itemText(i);
        EXPECT_EQ(suppliers, (QStringList{QString(), QStringLiteral("Reichelt Elektronik")}));
        // Index 0 is the empty item and index 1 is Reichelt, so the ValInt of the Farnell row must
        // later hold w.Ids().adrReichelt.
        k->cboWebAdrFarnell->setCurrentIndex(1);
        k->edWebKeyFarnell->setText(QStringLiteral("FarnellGeheim"));
        EXPECT_EQ(k->edWebKeyFarnell->echoMode(), QLineEdit::Password);
        EXPECT_EQ(k->edProxyPwd->echoMode(), QLineEdit::Password);

        // The page comes to the front first, since a field on a page that is not shown cannot take
        // the keyboard focus.
        k->pgKonfig->setCurrentWidget(k->tabGlobal);
        k->ed2DCodePixel->setFocus();
        // The value is typed with a decimal comma. After Return the field rule leaves 0.254 with a
        // point, and ValFloat of row 25 is expected to hold that same number after saving.
        k->ed2DCodePixel->setText(QStringLiteral("0,1"));
        QTest::keyClick(k->ed2DCodePixel, Qt::Key_Return);
        EXPECT_EQ(k->ed2DCodePixel->text(), QStringLiteral("0.254"));
        k->edInfoBauteilK->setText(QStringLiteral("Fach-Info"));
        // Three lines go in, one in quotes and one twice. Saving drops the quotes and the double
        // and sorts the rest, which leaves "Spannung [V]" and "Strom [A]"; the memo itself shows
        // the cleaned list afterwards.
        k->memTechData->setPlainText(QStringLiteral("Strom [A]\n'Spannung [V]'\nStrom [A]"));

        // An ISO-conform installation offers no other server database; its SQLite file stays choosable.
        k->cboISO9001->setCurrentIndex(1);
        k->cboProtocol->setCurrentText(QStringLiteral("postgresql"));
        EXPECT_TRUE(k->spDatabaseOpen->isHidden());
        k->cboProtocol->setCurrentText(QStringLiteral("sqlite-3"));
        EXPECT_FALSE(k->spDatabaseOpen->isHidden());
        EXPECT_TRUE(k->btnErzeugeDB->isHidden()) << "no creation for SQLite";
        // A protocol text of its own names its kind; a bare unknown name offers nothing.
        for (const auto& [text, creation] : {std::pair{"firebird;2;Firebird;UTF8", true}, std::pair{"unbekannt", false}}) {
            // Both texts are typed ones, not list entries. The first carries its kind in the
            // second part and gets the create button, the second has no parts and gets neither
            // button.
            k->cboProtocol->setCurrentText(QLatin1String(text));
            EXPECT_EQ(!k->btnErzeugeDB->isHidden(), creation) << text;
            EXPECT_TRUE(k->spDatabaseOpen->isHidden()) << text;
        }
        // Back to SQLite, so that the save below does not write the unknown protocol left by the
        // last round of the loop.
        k->cboProtocol->setCurrentText(QStringLiteral("sqlite-3"));

        // The 200 must not reach the ini as typed: ScaleFormular is expected to read 150 there.
        k->edScalForm->setText(QStringLiteral("200"));
        QTest::mouseClick(k->btnSave, Qt::LeftButton);
        EXPECT_EQ(k->memTechData->toPlainText(), QStringLiteral("Spannung [V]\nStrom [A]"));
        QTest::mouseClick(k->btnClose, Qt::LeftButton);
    });
    // Saving and closing also brings up a message. It is announced before the click as well,
    // because it has to be answered before the click can return.
    r.ExpectMessage(QStringLiteral("Konfiguration"), mrOK);
    m->btnKonfig->click();
    ErrMsgSetLogProc(nullptr);

    EXPECT_EQ(AppContext().ParBauteilKisteInfo, QStringLiteral("Fach-Info")) << "the info hints apply at once";
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=40 AND ParName='Farnell'")).toLongLong(),
              w.Ids().adrReichelt);
    const QString stored = w.Value(QStringLiteral("SELECT ValText FROM param WHERE ParNr=40 AND ParName='Farnell'")).toString();
    // The row's text is the country, a tab and the protected key. section() from part 1 on returns
    // all that follows the first tab, "enc1:" included, and that is what RevealSecret gets.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("de\tenc1:"))) << stored.toStdString();
    EXPECT_EQ(RevealSecret(stored.section(QLatin1Char('\t'), 1)), QStringLiteral("FarnellGeheim"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=12")).toInt(), 1);
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT ValFloat FROM param WHERE ParNr=25")).toDouble(), 0.254);
    // The lines were collected from before the click until after the close, so a key logged while
    // typing, saving or closing would turn up here.
    for (const QString& line : seenLog) EXPECT_FALSE(line.contains(QStringLiteral("FarnellGeheim"))) << line.toStdString();

    // The dialog saves the file its own search found.
    TMemIniFile ini(KonfigIniFileName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Programm"), QStringLiteral("ISO9001Konform")), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Programm"), QStringLiteral("ScaleFormular")), QStringLiteral("150"));
    // The raw bytes are searched as well, because reading single ini values would not show a key
    // that landed under some other name.
    QFile file(KonfigIniFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("FarnellGeheim"));
    SetSecretKeyFile(QString());
}

// A web-service key stays with empty country and currency: it shows again in the
// dialog and a second save keeps it, for both services that join items with tabs.
TEST(KonfigMain, AWebKeyWithoutCountryOrCurrencyIsKept)
{
    TestTempDir keys;
    SetSecretKeyFile(keys.File("secret.key"));
    TWorkshop w;
    TfrmMain* m = w.Main();
    // Asks the database anew on each call and hands back the QVariant, so that a row without a
    // text (null) can be told from one with an empty text.
    auto stored = [&](const char* name) {
        return w.Value(QStringLiteral("SELECT ValText FROM param WHERE ParNr=40 AND ParName=?"), {QString::fromLatin1(name)});
    };
    auto saveAndClose = [](TfrmKonfig* k) {
        QTest::mouseClick(k->btnSave, Qt::LeftButton);
        QTest::mouseClick(k->btnClose, Qt::LeftButton);
    };
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmKonfig"), [&](QWidget* dialog) {
        auto* k = static_cast<TfrmKonfig*>(dialog);
        k->pgKonfig->setCurrentWidget(k->tabWeb);
        // With the items before it empty, the stored text begins with tabs. Trimming it on the way
        // in or out would lose those tabs, the number of parts would be wrong and the key would be
        // dropped on reading.
        k->cboWebLandMouser->setCurrentText(QString());
        k->cboWebWaehrungMouser->setCurrentText(QString());
        k->edWebKeyMouser->setText(QStringLiteral("MouserGeheim"));
        k->cboWebLandFarnell->setCurrentText(QString());
        k->edWebKeyFarnell->setText(QStringLiteral("FarnellGeheim"));
        saveAndClose(k);
    });
    r.ExpectMessage(QStringLiteral("Konfiguration"), mrOK);
    m->btnKonfig->click();
    // Verify makes sure that the dialog and the message really came. Without it a dialog that
    // never opened would go unnoticed here, as the checks in its callback would simply not run.
    r.Verify();
    // Both test keys end in "Geheim", so one search covers the two rows.
    for (const char* name : {"Mouser", "Farnell"}) {
        EXPECT_FALSE(stored(name).isNull()) << name;
        EXPECT_FALSE(stored(name).toString().contains(QStringLiteral("Geheim"))) << name << " stored protected";
    }

    // Shown again, and saved once more without a change: nothing lost.
    for (int round = 0; round < 2; ++round) {
        r.ExpectModalRun(QStringLiteral("frmKonfig"), [&](QWidget* dialog) {
            auto* k = static_cast<TfrmKonfig*>(dialog);
            EXPECT_EQ(k->edWebKeyMouser->text(), QStringLiteral("MouserGeheim")) << round;
            EXPECT_EQ(k->edWebKeyFarnell->text(), QStringLiteral("FarnellGeheim")) << round;
            EXPECT_TRUE(k->cboWebLandMouser->currentText().isEmpty());
            EXPECT_TRUE(k->cboWebWaehrungMouser->currentText().isEmpty());
            saveAndClose(k);
        });
        r.ExpectMessage(QStringLiteral("Konfiguration"), mrOK);
        m->btnKonfig->click();
        r.Verify();
    }
    for (const char* name : {"Mouser", "Farnell"}) EXPECT_FALSE(stored(name).isNull()) << name;
    SetSecretKeyFile(QString());
}

TEST(KonfigMain, TheTechnicalDataButtonsCollectAndRenameTheFieldNames)
{
    TWorkshop w;
    AddWorkshopResistors(w.DB(), w.Ids());
    TfrmMain* m = w.Main();
    const QString resistor = kWorkshopResistorField;
    // The number of variants that carry the field name is taken before the rename. Afterwards the
    // old name must count 0 and the new one exactly this number.
    const int before = w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteilvariante WHERE TecData LIKE ?"),
                               {QStringLiteral("%") + resistor + QStringLiteral("%")})
                           .toInt();
    // With 0 here the later check for no old names left would pass without any rename.
    ASSERT_GT(before, 0);
    QStringList seenLog;
    ErrMsgSetLogProc([&seenLog](const QString& text, int, TColor) { seenLog << text; });
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmKonfig"), [&](QWidget* dialog) {
        auto* k = static_cast<TfrmKonfig*>(dialog);
        auto* refresh = k->findChild<QToolButton*>(QStringLiteral("btnTecdataRefresh"));
        auto* change = k->findChild<QToolButton*>(QStringLiteral("btnTecdataChange"));
        auto* names = k->findChild<QPlainTextEdit*>(QStringLiteral("memTechData"));
        // A failed ASSERT in a callback leaves only the callback; the test goes on behind the
        // click.
        ASSERT_TRUE(refresh && change && names);
        BringIntoView(names);
        // "alt" is a name no part uses as a line of its own; it has to vanish, which shows that
        // the refresh button replaces the list and does not add to it.
        names->setPlainText(QStringLiteral("alt"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        // Split into lines, so that contains() compares whole names and a name that is merely part
        // of a longer one does not count.
        QStringList lines = names->toPlainText().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("Bauform"))) << names->toPlainText().toStdString();
        EXPECT_TRUE(lines.contains(resistor)) << names->toPlainText().toStdString();
        EXPECT_FALSE(lines.contains(QStringLiteral("alt")));
        // The rename dialog: from the list, to a typed name.
        TTestResponder inner;
        // The rename dialog opens while the callback of the outer responder is still running, so
        // it gets a responder of its own, checked by its own Verify.
        inner.ExpectModal(QStringLiteral("frmEdit"), mrOK, [&](QWidget* edit) {
            auto* from = edit->findChild<QComboBox*>(QStringLiteral("ed1"));
            auto* to = edit->findChild<QComboBox*>(QStringLiteral("ed2"));
            ASSERT_TRUE(from && to);
            EXPECT_EQ(edit->windowTitle(), QString::fromUtf8("Ändern Bezeichner"));
            // The old name is picked from the list by its index, while the new one is in no list
            // and goes in as edited text.
            from->setCurrentIndex(from->findText(resistor));
            to->setEditText(QStringLiteral("R [Ohm]"));
        });
        QTest::mouseClick(change, Qt::LeftButton);
        inner.Verify();
        // Read again without another click on refresh: the rename has to bring the memo up to date
        // by itself.
        lines = names->toPlainText().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("R [Ohm]")));
        EXPECT_FALSE(lines.contains(resistor));
        // Closed without saving. The counts below must still show the new name, since the rename
        // writes to the database on its own and does not wait for the save button.
        QTest::mouseClick(k->btnClose, Qt::LeftButton);
    });
    m->btnKonfig->click();
    r.Verify();
    ErrMsgSetLogProc(nullptr);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteilvariante WHERE TecData LIKE ?"),
                      {QStringLiteral("%") + resistor + QStringLiteral("%")})
                  .toInt(),
              0);
    // In SQLite's LIKE the square brackets are plain characters, so the pattern finds "R [Ohm]" as
    // it is written.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteilvariante WHERE TecData LIKE '%R [Ohm]%'")).toInt(), before);
    const QString logged = QStringLiteral("Rename bauteilvariante.TecData from: ") + resistor +
                           QStringLiteral(" to: R [Ohm] Count: ") + QString::number(before);
    EXPECT_TRUE(seenLog.contains(logged)) << seenLog.join(QLatin1Char('\n')).toStdString();
}

// A missing or unreadable file gives the same empty array as an empty file. Where the difference
// matters, as when the ini is put back, the existence is asked for separately.
QByteArray FileBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The raw page "INI-Datei" shows the key of the protected secrets like the
// database password: masked unless "Passwort anzeigen" is ticked, the stored
// key kept when the masked line is saved back. Showing the page writes
// nothing: a web-service key typed before is protected (and the key made)
// only when the user saves.
TEST(KonfigMain, TheRawPageMasksTheSecretKeyAndShowingItWritesNothing)
{
    TestTempDir config;  // no older key file to take over
    // qgetenv gives a null array for a variable that is not set. The end of the test needs this to
    // tell "unset it again" from "set it back to its old value".
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.Path().toUtf8());
    // An empty name means no key file of its own, unlike in the tests above: the key then lives in
    // the ini as SecretKey under [DB].
    SetSecretKeyFile(QString());
    TWorkshop w;
    TfrmMain* m = w.Main();
    const QString startIni = SecretKeyIni();
    ASSERT_FALSE(startIni.isEmpty());
    // The program keeps its key in the ini it started with, the one the dialog
    // finds; here the dialog's search finds the test program's own, which is
    // put back as it was at the end.
    QString keyIni;
    QByteArray keep;
    bool existed = false;
    auto farnell = [&] { return w.Value(QStringLiteral("SELECT ValText FROM param WHERE ParNr=40 AND ParName='Farnell'")).toString(); };
    // keyIni is captured by reference because it is filled only inside the dialog's callback. Each
    // call opens the ini afresh and so sees what the last save wrote.
    auto storedKey = [&] { return TMemIniFile(keyIni).ReadString(QStringLiteral("DB"), QStringLiteral("SecretKey")); };
    const QString mask = QStringLiteral("SecretKey=") + QLatin1String(kPasswordMask);
    QString key;

    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmKonfig"), [&](QWidget* dialog) {
        auto* k = static_cast<TfrmKonfig*>(dialog);
        keyIni = KonfigIniFileName;
        // Existence and content are noted before anything can write to the file; both are needed
        // to put it back.
        existed = QFileInfo::exists(keyIni);
        keep = FileBytes(keyIni);
        SetSecretKeyIni(keyIni);
        const QByteArray before = FileBytes(keyIni);
        // The ini must not hold a key yet, or the save below would not show that the key is made
        // by it.
        ASSERT_FALSE(before.contains("SecretKey"));
        const QString rowBefore = farnell();
        k->pgKonfig->setCurrentWidget(k->tabWeb);
        // The key is typed but not saved when the page changes, which is the moment where a hidden
        // write of the ini or of the row would show.
        k->edWebKeyFarnell->setText(QStringLiteral("FarnellGeheim"));
        k->pgKonfig->setCurrentWidget(k->tabFile);
        EXPECT_EQ(FileBytes(keyIni), before) << "showing the page wrote the ini";
        EXPECT_EQ(farnell(), rowBefore) << "showing the page wrote the param row";
        // Saved on the raw page: the web key protected, the key made and kept in the ini, shown masked.
        QTest::mouseClick(k->btnSave, Qt::LeftButton);
        key = storedKey();
        ASSERT_FALSE(key.isEmpty());
        EXPECT_TRUE(farnell().contains(QStringLiteral("enc1:")));
        EXPECT_FALSE(k->memINI->toPlainText().contains(key));
        EXPECT_TRUE(k->memINI->toPlainText().contains(mask)) << k->memINI->toPlainText().toStdString();
        QTest::mouseClick(k->btnClose, Qt::LeftButton);
    });
    r.ExpectMessage(QStringLiteral("Konfiguration"), mrOK);
    m->btnKonfig->click();
    // Asked again outside the callback, because a failure in there would not end the test. The
    // second run needs a real key: an empty one is contained in any text and would make its
    // searches meaningless.
    ASSERT_FALSE(key.isEmpty());

    // Opened again on the ini that holds the key.
    r.ExpectModalRun(QStringLiteral("frmKonfig"), [&](QWidget* dialog) {
        auto* k = static_cast<TfrmKonfig*>(dialog);
        const QByteArray before = FileBytes(keyIni);
        k->pgKonfig->setCurrentWidget(k->tabFile);
        EXPECT_EQ(FileBytes(keyIni), before);
        EXPECT_FALSE(k->memINI->toPlainText().contains(key)) << "the key is shown in clear";
        EXPECT_TRUE(k->memINI->toPlainText().contains(mask));
        k->chkShowPassword->click();
        EXPECT_TRUE(k->chkShowPassword->isChecked());
        EXPECT_TRUE(k->memINI->toPlainText().contains(QStringLiteral("SecretKey=") + key)) << k->memINI->toPlainText().toStdString();
        k->chkShowPassword->click();
        EXPECT_FALSE(k->memINI->toPlainText().contains(key));
        // An edit elsewhere in the text; the masked line goes back as the key it stands for.
        QString text = k->memINI->toPlainText();
        text.replace(QStringLiteral("LogInFile=0"), QStringLiteral("LogInFile=1"));
        // Select all and insert goes through the editor as one edit, like pasted text.
        // setPlainText would instead put in new content and drop the undo history.
        k->memINI->selectAll();
        k->memINI->insertPlainText(text);
        QTest::mouseClick(k->btnSave, Qt::LeftButton);
        EXPECT_EQ(storedKey(), key);
        EXPECT_EQ(TMemIniFile(keyIni).ReadString(QStringLiteral("Programm"), QStringLiteral("LogInFile")), QStringLiteral("1"));
        QTest::mouseClick(k->btnClose, Qt::LeftButton);
    });
    r.ExpectMessage(QStringLiteral("Konfiguration"), mrOK);
    m->btnKonfig->click();
    // The row was protected with the key made in the first run. That it can still be revealed
    // shows that saving the masked text did not replace the key.
    EXPECT_EQ(RevealSecret(farnell().section(QLatin1Char('\t'), 1)), QStringLiteral("FarnellGeheim"));

    // The key's ini, the file and the environment belong to the whole test process, so all three
    // go back to what they were. A file that did not exist before is removed, not left behind
    // empty.
    SetSecretKeyIni(startIni);
    if (!existed) QFile::remove(keyIni);
    else if (QFile f(keyIni); f.open(QIODevice::WriteOnly)) f.write(keep);
    if (oldConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldConfig);
}

}  // namespace
