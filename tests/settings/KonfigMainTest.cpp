// The settings dialog opened from the main window's button on the workshop:
// the pages of param rows shown, supplier lists, field rules, the rows and the
// ini written on saving, and the info hints taken over at once.
#include "settings/fKonfig.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "db/SecretStore.h"
#include "platform/core/IniFile.h"
#include "common/uErrMessages.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(KonfigMain, ParamPagesOnTheWorkshopDatabase)
{
    TestTempDir keys;
    SetSecretKeyFile(keys.File("secret.key"));
    TWorkshop w;
    TfrmMain* m = w.Main();
    QStringList seenLog;
    ErrMsgSetLogProc([&seenLog](const QString& text, int, TColor) { seenLog << text; });

    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmKonfig"), [&](QWidget* dialog) {
        auto* k = static_cast<TfrmKonfig*>(dialog);
        EXPECT_EQ(k->pgKonfig->currentWidget(), k->tabLanguage);
        EXPECT_TRUE(k->pgKonfig->isTabVisible(k->pgKonfig->indexOf(k->tabGlobal)));
        EXPECT_TRUE(k->pgKonfig->isTabVisible(k->pgKonfig->indexOf(k->tabWeb)));
        EXPECT_FALSE(k->edProxy->isHidden());
        EXPECT_EQ(k->edBarcodeFormat->text(), QStringLiteral("######KKKKKK")) << "missing rows come with their defaults";

        // Only suppliers are offered, after an empty item.
        QStringList suppliers;
        for (int i = 0; i < k->cboWebAdrFarnell->count(); ++i) suppliers << k->cboWebAdrFarnell->itemText(i);
        EXPECT_EQ(suppliers, (QStringList{QString(), QStringLiteral("Reichelt Elektronik")}));
        k->cboWebAdrFarnell->setCurrentIndex(1);
        k->edWebKeyFarnell->setText(QStringLiteral("FarnellGeheim"));
        EXPECT_EQ(k->edWebKeyFarnell->echoMode(), QLineEdit::Password);
        EXPECT_EQ(k->edProxyPwd->echoMode(), QLineEdit::Password);

        k->pgKonfig->setCurrentWidget(k->tabGlobal);
        k->ed2DCodePixel->setFocus();
        k->ed2DCodePixel->setText(QStringLiteral("0,1"));
        QTest::keyClick(k->ed2DCodePixel, Qt::Key_Return);
        EXPECT_EQ(k->ed2DCodePixel->text(), QStringLiteral("0.254"));
        k->edInfoBauteilK->setText(QStringLiteral("Fach-Info"));
        k->memTechData->setPlainText(QStringLiteral("Strom [A]\n'Spannung [V]'\nStrom [A]"));

        // An ISO-conform installation offers no other server database; its SQLite file stays choosable.
        k->cboISO9001->setCurrentIndex(1);
        k->cboProtocol->setCurrentText(QStringLiteral("postgresql"));
        EXPECT_TRUE(k->spDatabaseOpen->isHidden());
        k->cboProtocol->setCurrentText(QStringLiteral("sqlite-3"));
        EXPECT_FALSE(k->spDatabaseOpen->isHidden());
        EXPECT_TRUE(k->btnErzeugeDB->isHidden()) << "no creation for SQLite";

        k->edScalForm->setText(QStringLiteral("200"));
        QTest::mouseClick(k->btnSave, Qt::LeftButton);
        EXPECT_EQ(k->memTechData->toPlainText(), QStringLiteral("Spannung [V]\nStrom [A]"));
        QTest::mouseClick(k->btnClose, Qt::LeftButton);
    });
    r.ExpectMessage(QStringLiteral("Konfiguration"), mrOK);
    m->btnKonfig->click();
    ErrMsgSetLogProc(nullptr);

    EXPECT_EQ(AppContext().ParBauteilKisteInfo, QStringLiteral("Fach-Info")) << "the info hints apply at once";
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=40 AND ParName='Farnell'")).toLongLong(),
              w.Ids().adrReichelt);
    const QString stored = w.Value(QStringLiteral("SELECT ValText FROM param WHERE ParNr=40 AND ParName='Farnell'")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("de\tenc1:"))) << stored.toStdString();
    EXPECT_EQ(RevealSecret(stored.section(QLatin1Char('\t'), 1)), QStringLiteral("FarnellGeheim"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=12")).toInt(), 1);
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT ValFloat FROM param WHERE ParNr=25")).toDouble(), 0.254);
    for (const QString& line : seenLog) EXPECT_FALSE(line.contains(QStringLiteral("FarnellGeheim"))) << line.toStdString();

    // The dialog saves the file its own search found.
    TMemIniFile ini(KonfigIniFileName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Programm"), QStringLiteral("ISO9001Konform")), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Programm"), QStringLiteral("ScaleFormular")), QStringLiteral("150"));
    QFile file(KonfigIniFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("FarnellGeheim"));
    SetSecretKeyFile(QString());
}

}  // namespace
