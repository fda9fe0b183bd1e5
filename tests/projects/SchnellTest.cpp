// The quick entry of positions: the dialog through its real controls, and the
// positions page of projects and devices taking its rows.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopCad.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/ProjPage.h"
#include "projects/fSchnell.h"
#include "projects/uProjList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// A "0" in the format pads with a zero and "#" shows nothing for a missing digit, so 0 with "#"
// gives an empty text. Digits beyond the format are kept (123 with "#0"), other characters stay in
// place (7 with "0 0" gives "0 7"), and an empty format writes the plain number.
TEST(SchnellFormat, NumberFormats)
{
    struct Case {
        int n;
        const char* format;
        const char* text;
    };
    for (const Case& c : {Case{7, "0", "7"}, Case{7, "000", "007"}, Case{12, "0", "12"}, Case{5, "00", "05"}, Case{7, "#", "7"},
                          Case{0, "#", ""}, Case{0, "0", "0"}, Case{7, "", "7"}, Case{123, "#0", "123"}, Case{7, "0 0", "0 7"}}) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatSchnellNumber(c.n, QLatin1String(c.format)), QLatin1String(c.text)) << c.n;
    }
}

// Enters text by key events, because setText doesn't emit textEdited as typing does. The Backspace
// after selecting all is what empties the field when the text is empty, since keyClicks then sends
// nothing.
void Type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

// Walks the dataset from first to last and leaves it at the end, so a caller that needs a current
// row must move to it again.
QStringList Symbols(TDataSet* mem)
{
    QStringList out;
    for (mem->First(); !mem->Eof(); mem->Next()) out << mem->FieldByName(QStringLiteral("Symbol"))->AsString();
    return out;
}

class Schnell : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopCad x = AddWorkshopCad(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;

    // Opens the twin's page on the board and brings its positions tab to the front. That tab sits
    // in the main form for devices and in the page itself for projects. The events are processed
    // before the last check so that the positions dataset can open.
    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        SelectTwinNode(page, x.board);
        ASSERT_EQ(page->List->ID(), x.board);
        page->pgSub->setCurrentWidget(GetParam()->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
    }
    // The part has to be chosen first, as the variant box is disabled until then. Both are picked
    // by the ID stored with the entry, not by their text.
    void ChooseVariant(TfrmSchnell* d, qint64 variant)
    {
        d->cboBaut->setCurrentIndex(d->cboBaut->findData(x.part));
        ASSERT_TRUE(d->cboLager->isEnabled());
        d->cboLager->setCurrentIndex(d->cboLager->findData(variant));
    }
    // Reads one column of the board's position with this designator. A column name can't be bound
    // as a parameter, so it is put into the SQL text; the values are bound.
    QVariant Col(const char* symbol, const char* column)
    {
        return w.Value(QStringLiteral("SELECT %1 FROM projektpos WHERE Projekt_ID=? AND Symbol=?").arg(QLatin1String(column)),
                       {x.board, QLatin1String(symbol)});
    }
};

TEST_P(Schnell, ARangeBecomesPositionsAndAnExistingDesignatorIsUpdated)
{
    TTestResponder r;
    // Prepared before the action is triggered: trigger() returns when the modal dialog closes, so
    // the steps inside must run from this callback.
    r.ExpectModalRun(QStringLiteral("frmSchnell"), [&](QWidget* w_) {
        auto* d = static_cast<TfrmSchnell*>(w_);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Bauteile Schnelleingabe"));
        EXPECT_FALSE(d->btnErz->isEnabled());  // no part yet
        ChooseVariant(d, x.varU);
        EXPECT_EQ(d->cboLager->currentText(), QStringLiteral("100n U / 0805"));
        Type(d->edBez, QStringLiteral("C"));
        Type(d->edStart, QStringLiteral("5"));
        Type(d->edEnd, QStringLiteral("7"));
        Type(d->edFormat, QStringLiteral("00"));
        // 5 to 7 in the format "00" after the prefix C.
        EXPECT_EQ(d->lbD->text(), QStringLiteral("C05 ... C07"));
        ASSERT_TRUE(d->btnErz->isEnabled());
        QTest::mouseClick(d->btnErz, Qt::LeftButton);
        EXPECT_EQ(Symbols(&d->qMem), (QStringList{"C05", "C06", "C07"}));
        // After creating up to 7 the dialog moves both numbers on to 8, ready for the next range.
        EXPECT_EQ(d->edStart->text(), QStringLiteral("8"));
        EXPECT_EQ(d->edEnd->text(), QStringLiteral("8"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    page->mnSchnell->trigger();
    QApplication::processEvents();
    r.Verify();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND Symbol='C06'"), {x.board}).toInt(), 1);
    // C06 was on the board before. Its ID and the count of 1 show that the row was updated and not
    // replaced or doubled.
    EXPECT_EQ(Col("C06", "ID").toLongLong(), x.posC06);
    for (const char* s : {"C05", "C06", "C07"}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Col(s, "Bauteil_ID").toLongLong(), x.part);
        EXPECT_EQ(Col(s, "BauteilVariante_ID").toLongLong(), x.varU);
        EXPECT_EQ(Col(s, "Bezeichnung").toString(), QStringLiteral("Kondensator"));
        EXPECT_EQ(Col(s, "Wert").toString(), QStringLiteral("Kondensator"));
        EXPECT_EQ(Col(s, "Gehause").toString(), QStringLiteral("0805"));
        EXPECT_EQ(Col(s, "Barcode").toString(), QStringLiteral("4000000000024"));
        EXPECT_EQ(Col(s, "SMD").toInt(), 1);
        EXPECT_NEAR(Col(s, "EPreis").toDouble(), 0.25, 1e-9);
        // Quantity 1 at a unit price of 0.25.
        EXPECT_NEAR(Col(s, "GPreis").toDouble(), 0.25, 1e-9);
        EXPECT_EQ(Col(s, "Menge").toDouble(), 1.0);
        EXPECT_EQ(Col(s, "Top").toInt(), 1);
    }
    ASSERT_NE(frmSchnell, nullptr);
    // After OK the collected rows are used up; after Cancel they remain, as the next test shows.
    EXPECT_TRUE(frmSchnell->qMem.IsEmpty());
}

// Covers an empty end number, an end below the start, and what Cancel leaves behind.
TEST_P(Schnell, CancelKeepsTheRowsAndWritesNothing)
{
    const QVariant before = w.Value(QStringLiteral("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?"), {x.board});
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmSchnell"), [&](QWidget* w_) {
        auto* d = static_cast<TfrmSchnell*>(w_);
        ChooseVariant(d, x.varA);
        Type(d->edStart, QStringLiteral("3"));
        Type(d->edEnd, QString());
        EXPECT_EQ(d->lbD->text(), QStringLiteral("R3"));
        QTest::mouseClick(d->btnErz, Qt::LeftButton);  // an empty end number: one row
        EXPECT_EQ(Symbols(&d->qMem), QStringList{"R3"});
        Type(d->edStart, QStringLiteral("9"));
        Type(d->edEnd, QStringLiteral("4"));  // end below start
        // 9 to 4 is no range, so the button is off and the preview empty; the row R3 collected
        // before stays.
        EXPECT_FALSE(d->btnErz->isEnabled());
        EXPECT_TRUE(d->lbD->text().isEmpty());
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    page->mnSchnell->trigger();
    r.Verify();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?"), {x.board}), before);
    ASSERT_NE(frmSchnell, nullptr);
    // The form outlives its modal run, so the row is still there for the next opening.
    EXPECT_EQ(Symbols(&frmSchnell->qMem), QStringList{"R3"});
    // Selecting a collected row shows its part and variant.
    frmSchnell->cboBaut->setCurrentIndex(-1);
    // Both boxes were cleared just before, so the part and variant they show afterwards can come
    // from this row alone.
    frmSchnell->qMem.First();
    frmSchnell->dsMemDataChange();
    EXPECT_EQ(frmSchnell->cboBaut->currentData().toLongLong(), x.part);
    EXPECT_EQ(frmSchnell->cboLager->currentData().toLongLong(), x.varA);
}

INSTANTIATE_TEST_SUITE_P(Twins, Schnell, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return info.param->Typ == 1 ? std::string("Devices") : std::string("Projects"); });

}  // namespace
