// The param-row editor behind "Adressen Kontakte bearbeiten": new rows get
// the number and the fixed name, unique columns refuse a duplicate with a
// message and the row stays in edit, a NULL is no duplicate of another NULL.
#include "settings/fParam.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Field.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "settings/fKonfig.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the parameter editor by mouse and keyboard from the buttons of the settings form, and
// checks the rows left in the param table. The same dialog class serves contact categories under
// ParNr 22 and statistics under ParNr 20. The responder's expectations are set first; the click on
// the button then opens the dialog and runs the prepared steps, which end by closing it. A
// separate test covers the cell colours without any dialog.
TEST(ParamEditor, ContactCategoriesStayUnique)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    // Rows already there could clash with the names typed below and would upset the exact list
    // compared at the end.
    w.DB().ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=22"));
    TfrmKonfig k(m);
    TTestResponder r;
    // These steps don't run here but while the dialog is open, after the click on btnAdrkontakt.
    r.ExpectModalRun(QStringLiteral("frmParAdrkontakt"), [&](QWidget* dialog) {
        auto* p = static_cast<TfrmParam*>(dialog);
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Adressen Kontakte bearbeiten"));
        EXPECT_FALSE(p->edValFloat->isVisible());
        // Nothing is being edited yet, so there is nothing to save.
        EXPECT_FALSE(p->spSave->isEnabled());
        // Starts a row, types what is given and saves. An empty argument leaves its field
        // untouched, and so NULL. After a refusal the row is still in insert state, and the caller
        // has to correct or cancel it before adding the next.
        auto add = [&](const QString& text, const QString& order) {
            QTest::mouseClick(p->spNew, Qt::LeftButton);
            if (!text.isEmpty()) QTest::keyClicks(p->edValText, text);
            if (!order.isEmpty()) QTest::keyClicks(p->edValInt, order);
            QTest::mouseClick(p->spSave, Qt::LeftButton);
        };
        add(QStringLiteral("Kunden"), QStringLiteral("1"));
        EXPECT_EQ(p->qParam->State(), dsBrowse);
        EXPECT_EQ(p->qParam->FieldByName(QStringLiteral("ParNr"))->AsInteger(), 22);
        EXPECT_EQ(p->qParam->FieldByName(QStringLiteral("ParName"))->AsString(), QStringLiteral("AdrKontaktArt"));

        add(QStringLiteral("Kunden"), QStringLiteral("2"));  // refused: the tab name exists
        EXPECT_EQ(p->qParam->State(), dsInsert) << "the refused row stays for correction";
        // The selection makes the typing replace "Kunden" instead of adding to it. The order
        // number 2 typed before is still in the row, so only the name needs correcting.
        p->edValText->selectAll();
        QTest::keyClicks(p->edValText, QStringLiteral("Lieferanten"));
        QTest::mouseClick(p->spSave, Qt::LeftButton);
        EXPECT_EQ(p->qParam->State(), dsBrowse);

        add(QStringLiteral("Service"), QString());  // no order number
        add(QStringLiteral("Privat"), QString());   // nor here: NULL is nobody's duplicate
        EXPECT_EQ(p->qParam->State(), dsBrowse);
        add(QStringLiteral("Presse"), QStringLiteral("1"));  // refused: the order number exists
        EXPECT_EQ(p->qParam->State(), dsInsert);
        // Drops the refused "Presse" row, which is why it is missing from the list below.
        QTest::mouseClick(p->spAbort, Qt::LeftButton);
        QTest::mouseClick(p->btnClose, Qt::LeftButton);
    });
    // The two messages belong to the two refusals in the order they happen: first the repeated
    // name "Kunden", then the repeated order number 1. They have to be announced before the click
    // that starts the dialog.
    r.ExpectMessage(QStringLiteral("Tab Name"), mrOK);
    r.ExpectMessage(QStringLiteral("Reihenfolge"), mrOK);
    QTest::mouseClick(k.btnAdrkontakt, Qt::LeftButton);
    // Four rows from five names typed with success or correction: the second "Kunden" was saved as
    // "Lieferanten", and "Presse" was cancelled.
    EXPECT_EQ(w.Rows(QStringLiteral("SELECT ValText FROM param WHERE ParNr=22 ORDER BY ValText")),
              (QList<QVariantList>{{QStringLiteral("Kunden")}, {QStringLiteral("Lieferanten")}, {QStringLiteral("Privat")},
                                   {QStringLiteral("Service")}}));
}

TEST(ParamEditor, CellColours)
{
    // System colours are turned into actual colour values here, the form in which they are
    // compared with the results.
    const TColor face = FromQColor(ToQColor(clBtnFace)), window = FromQColor(ToQColor(clWindow));
    struct Case {
        const char* name;
        bool selected, highlighted, readOnly, empty;
        TColor brush;
    };
    // The cases show the order of precedence. Selection beats everything else; a read-only column
    // is face-coloured, and in the highlighted row shaded by XOR, so a face of 0xF0F0F0 would
    // become 0xEFEFEF. In an empty list it takes the window colour, and a writable column gets no
    // brush even when highlighted.
    const Case cases[] = {
        {"selected", true, true, true, false, clNavy},
        {"read-only column", false, false, true, false, face},
        {"read-only column, highlighted row", false, true, true, false, face ^ 0x1F1F1F},
        {"read-only column, empty list", false, false, true, true, window},
        {"writable column", false, true, false, false, clNone},
    };
    for (const Case& c : cases) {
        const TParamCellColors got = ParamCellColors(c.selected, c.highlighted, c.readOnly, c.empty);
        EXPECT_EQ(got.Brush, c.brush) << c.name;
    }
    EXPECT_EQ(ParamCellColors(true, false, false, false).Font, window) << "window-coloured text on navy";
}

TEST(ParamEditor, StatisticsRowsSortByTitleAndShowMemoLines)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    w.DB().ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=20"));
    TfrmKonfig k(m);
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmParStatistik"), [&](QWidget* dialog) {
        auto* p = static_cast<TfrmParam*>(dialog);
        EXPECT_TRUE(p->edParName->focusPolicy() & Qt::TabFocus) << "the name is typed";
        // Entered against the sort order, "Teile" with 2 before "Kisten" with 1, so that finding
        // "Kisten" first later on proves the sorting.
        for (const auto& [name, order] : {std::pair{"Teile", "2"}, std::pair{"Kisten", "1"}}) {
            QTest::mouseClick(p->spNew, Qt::LeftButton);
            QTest::keyClicks(p->edParName, QLatin1String(name));
            QTest::keyClicks(p->edValInt, QLatin1String(order));
            // Set through the field, not typed, while the new row is still in insert state; the
            // following save stores it with the rest.
            p->qParam->FieldByName(QStringLiteral("ValMemo"))->SetAsString(QStringLiteral("SELECT 1\nFROM bauteil"));
            QTest::mouseClick(p->spSave, Qt::LeftButton);
        }
        EXPECT_EQ(p->qParam->FieldByName(QStringLiteral("ParNr"))->AsInteger(), 20);
        TColumn* order = p->grd->Columns().ColumnByFieldName(QStringLiteral("ValInt"));
        ASSERT_TRUE(order);
        EXPECT_EQ(order->Title().Caption(), QStringLiteral("Reihenfolge")) << "the caption without its colon";
        // Calls the title handler directly to sort by the order number. The sorting says nothing
        // about the current row, hence the move to the first one before reading.
        p->grd->OnTitleClick(order);
        p->qParam->First();
        EXPECT_EQ(p->qParam->FieldByName(QStringLiteral("ParName"))->AsString(), QStringLiteral("Kisten"));
        // The memo holds a real line feed; only its display text shows it as ¶, which keeps the
        // value on one line.
        EXPECT_EQ(p->qParam->FieldByName(QStringLiteral("ValMemo"))->DisplayText(), QStringLiteral("SELECT 1¶FROM bauteil"));
        // Ctrl+A in an edit is the form's cancel, not the edit's select-all.
        QTest::keyClick(p->edParName, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(p->qParam->State(), dsInsert);
        QTest::keyClicks(p->edParName, QStringLiteral("Verworfen"));
        QTest::keyClick(p->edParName, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(p->qParam->State(), dsBrowse);
        QTest::mouseClick(p->btnClose, Qt::LeftButton);
    });
    QTest::mouseClick(k.btnInfoStatistik, Qt::LeftButton);
    // Only "Kisten" and "Teile" are stored; the cancelled "Verworfen" never reached the table.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr=20")).toInt(), 2);
}

}  // namespace
