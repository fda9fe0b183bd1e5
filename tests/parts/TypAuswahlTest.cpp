// The type picker shown modally through the dialog service: OK only with a
// node, type-ahead on its own clock, and its size in the layout file.
#include "db/DbTestUtil.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"

#include "common/GridContext.h"
#include "parts/TypTab.h"
#include "parts/fTypAuswahl.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Two top-level types and a collapsed sub-type.
TTypTree PickerTypes()
{
    // Each entry is ID, parent ID and name, with parent 0 for the top level. "zener" hangs under
    // "Dioden" and starts in lower case.
    TTypTree t;
    t.Build({{1, 0, "Dioden"}, {2, 0, "Drosseln"}, {3, 1, "zener"}, {4, 0, "Widerstände"}});
    return t;
}

class TypAuswahl : public ::testing::Test {
protected:
    // The path is global state, so it points into this test's own directory and is cleared again
    // before that directory goes away with the fixture.
    void SetUp() override { GridContext().TableFile = dir.File("Tables.txt"); }
    void TearDown() override { GridContext().TableFile.clear(); }

    // ShowModal blocks until the dialog closes, so the steps are registered first and run from
    // within the modal loop. A dialog that the steps leave open is closed here with mrCancel;
    // otherwise the call would not return.
    TModalResult Run(TfrmTypAuswahl& dlg, const std::function<void()>& inside)
    {
        TTestResponder responder;
        responder.ExpectModalRun("frmTypAuswahl", [&](QWidget*) {
            inside();
            if (dlg.isVisible()) dlg.SetModalResult(mrCancel);
        });
        return dlg.ShowModal();
    }
    TestTempDir dir;
};

TEST_F(TypAuswahl, OkNeedsASelectedNodeAndReturnsItsId)
{
    TfrmTypAuswahl dlg;
    FillTypTree(dlg.tvTyp, PickerTypes(), false);
    const TModalResult r = Run(dlg, [&] {
        EXPECT_FALSE(dlg.btnOK->isEnabled());
        // The handler is called directly because a disabled button cannot be clicked. It has to
        // refuse by itself when no node is selected.
        dlg.btnOKClick();
        EXPECT_TRUE(dlg.isVisible());
        dlg.tvTyp->setCurrentItem(FindTypNode(dlg.tvTyp, 2));
        EXPECT_TRUE(dlg.btnOK->isEnabled());
        dlg.btnOK->click();
    });
    EXPECT_EQ(r, mrOK);
    EXPECT_EQ(dlg.SelectedID, 2);
}

TEST_F(TypAuswahl, TypedLettersWithinASecondSelectTheFirstNodeStartingWithThem)
{
    TfrmTypAuswahl dlg;
    FillTypTree(dlg.tvTyp, PickerTypes(), false);
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    // The dialog reads its time from here, so the test sets the pauses between keys exactly and
    // does not have to wait.
    dlg.Now = [&] { return now; };
    auto type = [&](const char* keys, int msAfter) {
        // The clock moves first, so msAfter is the pause before these keys.
        now = now.addMSecs(msAfter);
        QTest::keyClicks(dlg.tvTyp, QLatin1String(keys));
    };
    Run(dlg, [&] {
        type("d", 0);
        EXPECT_EQ(dlg.tvTyp->currentItem()->text(0), "Dioden");
        // After 400 ms the letter joins the previous one to "dR", which fits Drosseln but no
        // longer Dioden.
        type("R", 400);  // ASCII case ignored
        EXPECT_EQ(dlg.tvTyp->currentItem()->text(0), "Drosseln");
        type("z", 1500);  // a new prefix; the collapsed sub-node counts
        EXPECT_EQ(dlg.tvTyp->currentItem()->text(0), "zener");
        // One millisecond over the second is enough to start again, so the search text is "w" and
        // not "zw".
        type("w", 1001);
        EXPECT_EQ(dlg.SearchText, "w");
        dlg.btnOK->click();
    });
    EXPECT_EQ(dlg.SelectedID, 4);
}

TEST_F(TypAuswahl, LayoutEntryIsReadPerNumberAndWrittenOnlyWhenTheSizeChanged)
{
    const QString file = GridContext().TableFile;
    {
        // The entry is named after the form and LayoutNr and holds width;height. The valid width
        // is used even though the height is not a number, and closing writes both numbers back.
        WriteTestFile(file, "frmTypAuswahl_1=480;abc\n");
        TfrmTypAuswahl dlg;
        dlg.LayoutNr = 1;
        dlg.resize(300, 333);
        FillTypTree(dlg.tvTyp, PickerTypes(), false);
        Run(dlg, [&] {
            EXPECT_EQ(dlg.width(), 480);
            EXPECT_EQ(dlg.height(), 333);  // a value that is no number keeps the size
        });
    }
    EXPECT_TRUE(ReadTestFile(file).contains("frmTypAuswahl_1=480;333"));

    // Unchanged size: the file stays byte for byte.
    WriteTestFile(file, "frmTypAuswahl_1=480;333\nfrmTypAuswahl_0=900;900\n");
    const QByteArray before = ReadTestFile(file);
    // Number 1 finds the size it already stored, and number 0 has an entry of 900;900 that must be
    // ignored. The dialogs start at 300 by 200 so that reading an entry would be visible.
    for (int nr : {1, 0}) {
        TfrmTypAuswahl dlg;
        dlg.LayoutNr = nr;
        dlg.resize(300, 200);
        FillTypTree(dlg.tvTyp, PickerTypes(), false);
        Run(dlg, [&] {
            // Number 0: neither read ...
            EXPECT_EQ(dlg.size(), nr == 0 ? QSize(300, 200) : QSize(480, 333));
        });
    }
    EXPECT_EQ(ReadTestFile(file), before);  // ... nor written
}

}  // namespace
