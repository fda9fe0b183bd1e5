// The buttons beside a manual field, driven through their real controls.
#include "common/GridContext.h"
#include "documents/THandbuchButtons.h"
#include "documents/uHandbuch.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the choose and open buttons beside a manual field through real clicks and key presses, on
// an in-memory dataset with one empty record. The hooks in GridContext only note what would be
// opened, so no viewer or browser starts. Choosing runs from the button through the file dialog,
// which TTestResponder answers, into the field; opening runs from the field's path to the hook.
// DocsContext and GridContext are shared state, so the fixture copies them on construction and
// puts them back in TearDown.
class ManualButtons : public ::testing::Test {
protected:
    TestTempDir dir;
    TDocsContext savedDocs = DocsContext();
    TGridContext savedGrid = GridContext();
    TMemDataset ds{QStringLiteral("qBauteil")};
    QWidget panel;
    QLineEdit* edit = new QLineEdit(&panel);
    THandbuchButtons* buttons = nullptr;
    QStringList opened;

    void SetUp() override
    {
        DocsContext().BauteilDefHandbuchDir = dir.Path();
        GridContext().OpenDocument = [this](const QString& p) { opened << p; return true; };
        GridContext().OpenURL = [this](const QString& p) { opened << p; return true; };
        ds.AddFieldDef(QStringLiteral("Handbuch"), TFieldType::ftString, 255);
        ds.Open();
        ds.Append();
        // Posting leaves the dataset out of edit state, so a test can see that the button itself
        // starts the edit.
        ds.Post();
        auto* lay = new QHBoxLayout(&panel);
        lay->addWidget(edit);
        buttons = AddHandbuchButtons(&panel, &ds, QStringLiteral("Handbuch"), QStringLiteral("spHandbuch"),
                                     TManualFolder::Bauteil, edit);
        panel.show();
    }
    void TearDown() override
    {
        DocsContext() = savedDocs;
        GridContext() = savedGrid;
    }
    // Looks the entry up by object name and gives null when the menu has none of that name.
    QAction* Entry(const char* name) { return HandbuchPopupMenu()->findChild<QAction*>(QLatin1String(name)); }
};

TEST_F(ManualButtons, ChoosingAFileStoresItWithItsPlaceholder)
{
    EXPECT_EQ(buttons->spExec->objectName(), QStringLiteral("spHandbuchExec"));
    const QString file = dir.File(QStringLiteral("lm317.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    {
        TTestResponder r;
        r.Expect(TDialogKind::OpenFile, QStringLiteral("Vorhandene Datei auswählen"), {mrOK, file},
                 [&](const TDialogRequest& q) { EXPECT_EQ(q.InitialDir, dir.Path()); });
        QTest::mouseClick(buttons->spChoose, Qt::LeftButton);
    }
    EXPECT_TRUE(ds.IsEditing());
    // The file lies in BauteilDefHandbuchDir, so that folder is stored as ($H); DisplayText
    // expands it again to the full path.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Handbuch"))->AsString(), QStringLiteral("($H)/lm317.pdf"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Handbuch"))->DisplayText(), file);
    QTest::mouseClick(buttons->spExec, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{file});
}

TEST_F(ManualButtons, EnterOpensCtrlEnterChoosesOtherModifiersDoNothing)
{
    ds.Edit();
    ds.FieldByName(QStringLiteral("Handbuch"))->SetAsString(QStringLiteral("www.ti.com/lm317.pdf"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://www.ti.com/lm317.pdf")});
    // Ctrl+Shift+Enter must match neither shortcut: the count of opened addresses stays at 1.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opened.size(), 1);
    TTestResponder r;
    r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandene Datei"), QString());
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
}

TEST_F(ManualButtons, ThePopupOffersTheDownloadOfAPdfLink)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("https://www.ti.com/lit/ds/LM317.PDF"));
    // The entries are set up at mouse-up from the field and the clipboard. The field is still
    // empty, so there is no folder to offer, and the upper-case .PDF counts as a PDF link.
    ASSERT_TRUE(buttons->spHandbuchExecMouseUp(buttons->spExec));
    EXPECT_FALSE(Entry("mnHandbOrdner")->isVisible());
    EXPECT_TRUE(Entry("mnHandbDownload")->isVisible());
    EXPECT_TRUE(Entry("mnHandbDownload")->isEnabled());
    HandbuchPopupMenu()->hide();
    QGuiApplication::clipboard()->setText(QStringLiteral("just some text"));
    ASSERT_TRUE(buttons->spHandbuchExecMouseUp(buttons->spExec));
    EXPECT_TRUE(Entry("mnHandbDownload")->isVisible());
    // Text that is no PDF link leaves the entry in view but disabled.
    EXPECT_FALSE(Entry("mnHandbDownload")->isEnabled());
    HandbuchPopupMenu()->hide();

    // With a local file: "Ordner öffnen" opens its folder.
    const QString file = dir.File(QStringLiteral("x.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    ds.Edit();
    ds.FieldByName(QStringLiteral("Handbuch"))->SetText(file);
    ASSERT_TRUE(buttons->spHandbuchExecMouseUp(buttons->spExec));
    // A file that exists on disk swaps the entries: the folder entry appears and the download
    // entry goes.
    EXPECT_TRUE(Entry("mnHandbOrdner")->isVisible());
    EXPECT_FALSE(Entry("mnHandbDownload")->isVisible());
    Entry("mnHandbOrdner")->trigger();
    EXPECT_EQ(opened, QStringList{dir.Path()});
    HandbuchPopupMenu()->hide();
}

}  // namespace
