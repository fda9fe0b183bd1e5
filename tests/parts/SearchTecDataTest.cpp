// The technical-data rows of the search page in the real main window: rows
// added by "Technische Daten" narrow the part search, put their field first
// in the grid (one column per field), and go again with their own button.
#include "support/QtPrinters.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "parts/SearchPage.h"
#include "parts/SuchTecData.h"
#include "parts/TypTab.h"
#include "parts/fSuchTecDataInline.h"
#include "parts/uTecData.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the technical-data filter rows through real widgets in two places, the search page and
// the type page, against a workshop database whose variants first get JSON values for one field,
// "Bauform". Each test registers that field, adds filter rows by button, fills them in and reads
// the open dataset back as a list of names. Both then check the extra TD_ column placed first, and
// finally remove a row through its own button and expect the wider result again. Hits keeps
// duplicates and rewinds the dataset, so a variant with several result rows counts several times.
QStringList Hits(TDataSet* q)
{
    QStringList out;
    if (!q->Active()) return out;
    for (q->First(); !q->Eof(); q->Next()) out << q->FieldByName(QStringLiteral("VBez"))->AsString();
    q->First();
    return out;
}

TEST(SearchTecData, RowsNarrowTheSearchAndShowTheirField)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    // One value per outcome: "SMD 0805" passes both filters used below, "SMD" passes only the
    // pattern, and "THT" passes neither.
    for (const auto& [variant, data] : {std::pair{id.var1N4148SOD80, R"({ "Bauform" : "SMD 0805" })"},
                                        std::pair{id.var1N4148DO35, R"({ "Bauform" : "THT" })"},
                                        std::pair{id.varBC547B, R"({ "Bauform" : "SMD" })"}})
        w.Value(QStringLiteral("UPDATE bauteilvariante SET TecData=? WHERE ID=?"), {QString::fromUtf8(data), variant});
    AddTecDataDefs(&w.DB(), {QStringLiteral("Bauform")});
    TfrmMain* m = w.Main();
    TSearchPage* s = m->Parts->Search;
    // The lookup goes by object name alone and the cast below is unchecked, so that name has to
    // belong to a TSuchTecData.
    auto* t = s->findChild<QObject*>(QStringLiteral("SuchTecData"));
    ASSERT_NE(t, nullptr);
    auto* rows = static_cast<TSuchTecData*>(t);
    ASSERT_TRUE(s->spSTecData->isEnabled());
    s->edSuch->setText(QStringLiteral("*"));
    s->spSTecData->click();
    s->spSTecData->click();
    ASSERT_EQ(rows->SuchTecDataList.size(), 2);
    // findText gives -1 for a field the combo box doesn't list, which would leave the row without
    // a parameter; "Bauform" therefore has to be registered beforehand.
    auto set = [](TfrmSuchTecDataInline* r, QLineEdit* edit, const char* text) {
        r->cboParam->setCurrentIndex(r->cboParam->findText(QStringLiteral("Bauform")));
        r->rbText->setChecked(true);
        r->chkAktiv->setChecked(true);
        edit->setText(QString::fromUtf8(text));
    };
    TfrmSuchTecDataInline* a = rows->SuchTecDataList[0];
    TfrmSuchTecDataInline* b = rows->SuchTecDataList[1];
    set(a, a->edGleich, "SMD*");
    // The hits are read right after this call with no timer tick in between, so the search has to
    // be finished when it returns.
    s->edSuchChange(nullptr);
    // "SMD*" takes in "SMD 0805" and plain "SMD". The SOD-80 variant appears twice because it has
    // two result rows.
    EXPECT_EQ(Hits(s->qSuch.get()), (QStringList{"1N4148 SOD-80", "1N4148 SOD-80", "BC547B"}));
    set(b, b->edVon, "SMD 0");
    // Active rows combine: the lower bound "SMD 0" drops BC547B, whose "SMD" sorts before it,
    // while the first row's pattern still applies.
    s->edSuchChange(nullptr);
    EXPECT_EQ(Hits(s->qSuch.get()), (QStringList{"1N4148 SOD-80", "1N4148 SOD-80"}));
    // Two rows on one field: two SQL columns, one grid column, and it stands first.
    TField* first = s->qSuch->Fields(0);
    EXPECT_EQ(first->FieldName(), QStringLiteral("TD_Bauform"));
    EXPECT_EQ(first->DisplayLabel(), QStringLiteral("Bauform"));
    EXPECT_EQ(first->AsString(), QStringLiteral("SMD 0805"));
    ASSERT_NE(s->qSuch->FindField(QStringLiteral("TD_Bauform1")), nullptr);
    EXPECT_FALSE(s->qSuch->FindField(QStringLiteral("TD_Bauform1"))->Visible());
    EXPECT_EQ(rows->ColumnNames(), (QStringList{"Bauform", "Bauform1"}));

    // The second row's own button removes it; the search runs again without it.
    b->spDel->click();
    // Removal may complete only after the click returns, so the test polls for up to two seconds.
    // From here on b must not be used.
    EXPECT_TRUE(WaitUntil([&] { return rows->SuchTecDataList.size() == 1; }, 2000));
    EXPECT_EQ(rows->SuchTecDataList[0]->FilterIndex, 0);
    // Back to the pattern alone: two SOD-80 rows plus BC547B.
    EXPECT_EQ(Hits(s->qSuch.get()).size(), 3);
    // "*" without an active row runs no search.
    a->chkAktiv->setChecked(false);
    s->edSuchChange(nullptr);
    EXPECT_FALSE(s->qSuch->Active());
}

// The type page's "Technische Daten" rows narrow the parts of the type shown
// and add their field as the list's first column; their own button removes them.
TEST(SearchTecData, TypePageRowsNarrowItsPartList)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    w.Value(QStringLiteral("UPDATE bauteilvariante SET TecData=? WHERE ID=?"), {QStringLiteral(R"({ "Bauform" : "SMD 0805" })"), id.var1N4148SOD80});
    w.Value(QStringLiteral("UPDATE bauteilvariante SET TecData=? WHERE ID=?"), {QStringLiteral(R"({ "Bauform" : "THT" })"), id.var1N4148DO35});
    AddTecDataDefs(&w.DB(), {QStringLiteral("Bauform")});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    TTypTab* t = m->Parts->TypTab;
    ASSERT_NE(t, nullptr);
    t->GotoTyp(id.typSchaltdioden);
    TDataSet* list = &t->qTypB;
    // Unlike Hits, this leaves the cursor at the end of the list.
    auto names = [&] {
        QStringList out;
        for (list->First(); !list->Eof(); list->Next()) out << list->FieldByName(QStringLiteral("LBez"))->AsString();
        return out;
    };
    // The unfiltered count is taken before any row exists, as the yardstick for the check after
    // removal.
    const int all = int(names().size());
    ASSERT_TRUE(names().contains(QStringLiteral("1N4148 DO-35")));
    auto* button = m->findChild<QToolButton*>(QStringLiteral("spTypFTecData"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Technische Daten"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(t->TypTecDataList.size(), 1);
    TfrmSuchTecDataInline* row = t->TypTecDataList[0];
    EXPECT_TRUE(row->isVisible());
    row->cboParam->setCurrentIndex(row->cboParam->findText(QStringLiteral("Bauform")));
    row->rbText->setChecked(true);
    row->chkAktiv->setChecked(true);
    row->edGleich->setFocus();
    QTest::keyClicks(row->edGleich, QStringLiteral("SMD*"));
    QTest::keyClick(row->edGleich, Qt::Key_Return);
    const QStringList narrowed = names();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(narrowed.isEmpty());
    for (const QString& n : narrowed) EXPECT_EQ(n, QStringLiteral("1N4148 SOD-80"));
    TField* first = list->Fields(0);
    EXPECT_EQ(first->FieldName(), QStringLiteral("TD_Bauform"));
    EXPECT_EQ(first->DisplayLabel(), QStringLiteral("Bauform"));
    // names() has moved the cursor, but every remaining row is the same variant, so the value
    // doesn't depend on the position.
    EXPECT_EQ(first->AsString(), QStringLiteral("SMD 0805"));

    QTest::mouseClick(row->spDel, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return t->TypTecDataList.isEmpty(); }, 2000));
    EXPECT_EQ(names().size(), all);
    // Removing the last row has to take its column away too, not just restore the row count.
    EXPECT_EQ(list->FindField(QStringLiteral("TD_Bauform")), nullptr);
}

}  // namespace
