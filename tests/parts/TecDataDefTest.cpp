// The template definitions dialog, opened from the technical-data frame of the
// real main window: templates are entered through its grid and buttons, keep
// their values as typed, cannot share a name, feed the field definitions, and
// the grid follows the chosen template.
#include "support/QtPrinters.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "parts/PartsPage.h"
#include "parts/fTecDataDef.h"
#include "parts/fTecDataShowInline.h"
#include "parts/uTecData.h"
#include "parts/TecDataGrid.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class TecDataDefTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TfrmTecDataShowInline* f = nullptr;

    void SetUp() override
    {
        m = w.Main();
        f = m->Parts->frmTecDataBVari;
        ASSERT_NE(f, nullptr);
        m->Parts->GotoBauteil(w.Ids().part10k, w.Ids().var10k);
    }
    // Opens the dialog from the frame's menu item and runs `work` inside its modal loop.
    void InDialog(const std::function<void(TfrmTecDataDef*)>& work)
    {
        TTestResponder r;
        r.ExpectModalRun(QStringLiteral("frmTecDataDef"), [&](QWidget* dlg) {
            auto* d = dynamic_cast<TfrmTecDataDef*>(dlg);
            ASSERT_NE(d, nullptr);
            work(d);
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
        });
        f->spTecDataVorlClick();
        f->popTecV->hide();
        ASSERT_TRUE(f->mnTecVKonfig->isEnabled());
        f->mnTecVKonfig->trigger();
    }
    static void Type(QWidget* target, const QString& text)
    {
        target->setFocus();
        QTest::keyClicks(target, text);
    }
    // Fills the attribute grid through its cells: a row is added by Enter on the last value.
    static void Rows(TfrmTecDataDef* d, const QList<QPair<QString, QString>>& rows)
    {
        TTecDataGrid* g = d->veBTecData;
        for (int i = 0; i < rows.size(); ++i) {
            if (i >= g->rowCount()) {
                if (g->rowCount() == 0) {
                    g->insertRow(0);
                    g->setItem(0, 0, new QTableWidgetItem());
                    g->setItem(0, 1, new QTableWidgetItem());
                } else {
                    g->setFocus();
                    g->setCurrentCell(g->rowCount() - 1, 1);
                    QTest::keyClick(g, Qt::Key_Return);
                }
            }
            g->item(i, 0)->setText(rows[i].first);
            g->item(i, 1)->setText(rows[i].second);
        }
    }
};

TEST_F(TecDataDefTest, TemplatesKeepTheirValuesAsTypedAndTheirNamesBecomeKnown)
{
    InDialog([&](TfrmTecDataDef* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("TecData Defaultwerte"));
        EXPECT_TRUE(d->spNew->isEnabled());
        EXPECT_FALSE(d->spSave->isEnabled());
        QTest::mouseClick(d->spNew, Qt::LeftButton);
        Type(d->edValText, QStringLiteral("Widerstand"));
        Type(d->edValInt, QStringLiteral("2"));
        Rows(d, {{QStringLiteral("R [Ohm]"), QStringLiteral("4.7k")}, {QStringLiteral("P \"[W]\""), QStringLiteral(" 1000 ")}});
        EXPECT_TRUE(d->spSave->isEnabled());
        QTest::mouseClick(d->spSave, Qt::LeftButton);
        EXPECT_EQ(d->qParam->State(), dsBrowse);
    });
    EXPECT_EQ(w.Value("SELECT ValMemo FROM param WHERE ParNr=27 AND ValText='Widerstand'").toString(),
              QStringLiteral(R"({ "R [Ohm]" : "4.7k", "P [W]" : "1000" })"));
    EXPECT_EQ(w.Value("SELECT ValInt FROM param WHERE ParNr=27").toInt(), 2);
    EXPECT_EQ(w.Value("SELECT ParName FROM param WHERE ParNr=27").toString(), QStringLiteral("TecDataDef"));
    EXPECT_EQ(w.Value("SELECT ValMemo FROM param WHERE ParNr=23").toString(), QStringLiteral("P [W]\nR [Ohm]"));

    // The frame's template menu offers it now and merges it into the variant.
    f->spTecDataVorlClick();
    f->popTecV->hide();
    EXPECT_EQ(f->popTecV->actions().first()->text(), QStringLiteral("Widerstand"));
}

TEST_F(TecDataDefTest, NamesAreUniqueExactlyAndTheGridFollowsTheChosenTemplate)
{
    const QString a = QStringLiteral(R"({ "R [Ohm]" : "10k" })"), b = QStringLiteral(R"({ "C [F]" : "1µ", "U [V]" : "50" })");
    WorkshopInsert(w.DB(), "param", {{"ParNr", 27}, {"ParName", "TecDataDef"}, {"ValText", "A"}, {"ValInt", 1}, {"ValMemo", a}});
    WorkshopInsert(w.DB(), "param", {{"ParNr", 27}, {"ParName", "TecDataDef"}, {"ValText", "B"}, {"ValInt", 2}, {"ValMemo", b}});
    AddTecDataDefs(&w.DB(), {QStringLiteral("C [F]"), QStringLiteral("U [V]"), QStringLiteral("R [Ohm]")});
    InDialog([&](TfrmTecDataDef* d) {
        ASSERT_EQ(d->qParam->RecordCount(), 2);
        d->qParam->First();
        ASSERT_EQ(d->veBTecData->rowCount(), 1);
        EXPECT_EQ(d->veBTecData->item(0, 1)->text(), QStringLiteral("10k"));
        d->qParam->Next();
        ASSERT_EQ(d->veBTecData->rowCount(), 2);
        EXPECT_EQ(d->veBTecData->item(0, 0)->text(), QStringLiteral("C [F]"));
        // The drop-down of a row never offers a name used in another row.
        EXPECT_EQ(d->NameChoices(0), (QStringList{QString(), "C [F]", "R [Ohm]"}));

        // Renaming B to A is refused silently and leaves the row in edit.
        d->edValText->setFocus();
        d->edValText->selectAll();
        QTest::keyClicks(d->edValText, QStringLiteral("A"));
        QTest::mouseClick(d->spSave, Qt::LeftButton);
        EXPECT_EQ(d->qParam->State(), dsEdit);
        // The same name in another case is another name.
        d->edValText->selectAll();
        QTest::keyClicks(d->edValText, QStringLiteral("a"));
        const qint64 tag = d->GridTag();
        QTest::mouseClick(d->spSave, Qt::LeftButton);
        EXPECT_EQ(d->qParam->State(), dsBrowse);
        EXPECT_EQ(d->GridTag(), tag);  // the same row after its post: no reload
        EXPECT_EQ(d->veBTecData->rowCount(), 2);

        // A nameless template is not saved.
        QTest::mouseClick(d->spNew, Qt::LeftButton);
        QTest::mouseClick(d->spSave, Qt::LeftButton);
        EXPECT_EQ(d->qParam->State(), dsInsert);
        QTest::keyClick(d->edValText, Qt::Key_A, Qt::ControlModifier);  // the edit would take it as "select all"
        EXPECT_EQ(d->qParam->State(), dsBrowse);
    });
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM param WHERE ParNr=27").toInt(), 2);
    EXPECT_EQ(w.Value("SELECT ValMemo FROM param WHERE ParNr=27 AND ValText='a'").toString(), b);
}

TEST_F(TecDataDefTest, ReadOnlyModeOffersNoWrites)
{
    m->stBarDblClick();  // the status bar's switch
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    f->spTecDataVorlClick();
    f->popTecV->hide();
    EXPECT_FALSE(f->mnTecVKonfig->isEnabled());
    m->stBarDblClick();
}

}  // namespace
