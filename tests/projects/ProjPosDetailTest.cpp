// The position's detail fields, the status buttons, the part choice, the
// booking buttons that follow the open quantity and the sub-pages of a new
// row, on the project page and the device page of the real main window.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "platform/db/Connection.h"
#include "platform/db/DateFormat.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjVersDet.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the real page with key presses and mouse clicks, then reads the database back, so a case
// checks both the widget and the stored row. The fixture's members fill the database before SetUp
// opens the window on the twin under test. A typical case runs ShowPositions, then Locate, then
// Type or a click on a field, then Click on the save button, and compares with Col. Changes made
// by Exec go past the page, so cases refresh or reopen its datasets before they look at widgets.
// The date format test at the end needs neither window nor database.
class ProjPosDetail : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    // Members are initialised in the order they are declared, so w has to stand above x, which
    // writes its rows through w.DB().
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    // Typ 1 is the device twin. The flag chooses between the two sets of widget and tab names
    // throughout the cases.
    bool device = GetParam()->Typ == 1;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no case starts
        // on a page whose list is closed.
        ASSERT_TRUE(page->List->q->Active());
    }
    // The owner is selected before its sub-page is shown, and events run before the positions are
    // expected to be open. A failed ASSERT leaves only this helper, not the calling test, which is
    // also why the helper returns void.
    void ShowPositions(qint64 owner)
    {
        SelectTwinNode(page, owner);
        ASSERT_EQ(page->List->ID(), owner);
        page->pgSub->setCurrentWidget(device ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
    }
    // Makes a position the current row. The detail edits, the status buttons and the part combo
    // are then checked against that row.
    void Locate(qint64 pos) { ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), pos)); }
    template <typename T>
    T* Named(const QString& name)
    {
        // The search covers only the owner's tab, so a widget of the same name elsewhere in the
        // window is not found. A miss is recorded as a failure but still returns null, so callers
        // that go on to use the pointer assert it first.
        T* c = page->ownerTab->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    // Replaces the whole text, because selectAll makes the first key overwrite what was there.
    // Return hands the text to the field. The row itself is stored only when the caller clicks the
    // save button.
    void Type(TDBEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    void Click(QToolButton* b)
    {
        // Qt drops mouse clicks on a disabled widget, so without this check a click without effect
        // would show up only later, as a wrong value.
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QVariant Col(qint64 id, const char* column)
    {
        // A column name cannot be a bound parameter, so it is put into the text, while the ID is
        // bound. The query reads the table and not the page's dataset, so an edit that was never
        // saved does not count.
        return w.Value(QStringLiteral("SELECT %1 FROM projektpos WHERE ID=?").arg(QLatin1String(column)), {id});
    }
    // Changes rows behind the page's back. Datasets that are already open keep their old values
    // until the case refreshes or reopens them.
    void Exec(const QString& sql) { QSqlQuery(w.DB().Handle()).exec(sql); }
};

TEST_P(ProjPosDetail, TheDetailEditsWriteTheirFieldsAndLockOnAFrozenOwner)
{
    ShowPositions(x.a);
    Locate(x.s1);
    // One row per field: the edit's name on each page, the column, the typed text and the text
    // expected in the table. A null device name means that the device page must not have this
    // edit.
    struct Case {
        const char *project, *device, *field, *typed, *stored;
    };
    const Case cases[] = {
        {"DBEdit47", nullptr, "Symbol", "C17", "C17"},
        {"DBEdit48", "DBEdit146", "Wert", "4k7", "4k7"},
        {"DBEdit49", "DBEdit104", "Gehause", "0402", "0402"},
        {"DBEdit74", "DBEdit105", "SNr", "SN-9", "SN-9"},
        {"DBEdit51", nullptr, "PosX", "12", "12"},
        {"DBEdit52", nullptr, "PosY", "34", "34"},
        {"DBEdit81", nullptr, "PosR", "90", "90"},
    };
    // Collects the edits this twin really has, so that the frozen part below tests the same ones.
    QList<TDBEdit*> edits;
    for (const Case& c : cases) {
        const char* name = device ? c.device : c.project;
        if (!name) {
            // The device positions have no placement and no designator edit.
            EXPECT_EQ(page->ownerTab->findChild<TDBEdit*>(QLatin1String(c.project)), nullptr) << c.project;
            continue;
        }
        SCOPED_TRACE(name);
        TDBEdit* e = Named<TDBEdit>(QLatin1String(name));
        ASSERT_NE(e, nullptr);
        edits << e;
        EXPECT_FALSE(e->isReadOnly());
        Type(e, QLatin1String(c.typed));
        // Saving after each field ties a failure to one edit. The next pass then starts a fresh
        // edit on the same row.
        Click(page->spPosSave);
        EXPECT_EQ(Col(x.s1, c.field).toString(), QLatin1String(c.stored));
    }
    if (!device) {
        // The two boxes toggle their flags: s1 is SMD on the top side.
        for (const auto& [name, field] : {std::pair{"lbPPosSMD", "SMD"}, std::pair{"lbPPosTop", "Top"}}) {
            SCOPED_TRACE(name);
            auto* box = Named<TDBCheckBox>(QLatin1String(name));
            ASSERT_NE(box, nullptr);
            // The starting state has to be checked first, since a click only toggles. From 1, one
            // click and a save must leave 0 in the column.
            EXPECT_TRUE(box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton);
            Click(page->spPosSave);
            EXPECT_EQ(Col(x.s1, field).toInt(), 0);
        }
    }
    // Frozen at a version: the edits no longer take input.
    Exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(x.v1).arg(x.a));
    // The owner row is read again first, since it carries the version that freezes it, and then
    // the positions are reopened. s1 is located again because reopening need not keep the current
    // row.
    page->List->q->Refresh();
    page->Pos->DoOpen();
    Locate(x.s1);
    for (TDBEdit* e : edits) EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    if (!device) {
        auto* box = Named<TDBCheckBox>(QStringLiteral("lbPPosSMD"));
        // The box has no read-only check here, so the case clicks it and asks the dataset: a click
        // on a frozen row must not start an edit.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(page->Pos->q->IsEditing());
    }
}

TEST_P(ProjPosDetail, TheGridShowsTheRotation)
{
    ShowPositions(x.a);
    QAbstractItemModel* model = page->posGrid->model();
    QStringList titles;
    // Reads the titles from the model's header, so the column is found wherever it stands in the
    // grid. The joined list goes into the failure message.
    for (int i = 0; i < model->columnCount(); ++i) titles << model->headerData(i, Qt::Horizontal).toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("PosR"))) << titles.join(QLatin1Char(',')).toStdString();
}

TEST_P(ProjPosDetail, StatusButtonsShowOnlyTheirOwnStatus)
{
    ShowPositions(x.a);
    struct Case {
        qint64 pos;
        int pressed;  // -1: none
    };
    // Each position is paired with the index of the one button that must be down. s1 expects
    // button 1 and the other five up; s3 expects -1, which equals no index from 0 to 5, so all six
    // must be up.
    for (const Case c : {Case{x.s1, 1}, Case{x.s3, -1}, Case{x.s4, -1}, Case{x.s5, -1}, Case{x.s6, 2}, Case{x.s2, 5}}) {
        SCOPED_TRACE(c.pos);
        Locate(c.pos);
        QApplication::processEvents();
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(page->spPosStatus[i]->isChecked(), i == c.pressed) << i;
            // A position without a pressed button still has all six enabled, so that a status can
            // be set on it.
            EXPECT_TRUE(page->spPosStatus[i]->isEnabled());
        }
    }
    // A list without positions has no status to set.
    ShowPositions(x.c);
    // Makes sure that the list really is empty. Otherwise disabled buttons could have some other
    // cause.
    ASSERT_TRUE(page->Pos->q->IsEmpty());
    for (QToolButton* b : page->spPosStatus) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_P(ProjPosDetail, ChoosingAPartKeepsADesignationTheUserTyped)
{
    ShowPositions(x.a);
    Locate(x.s4);  // no part yet
    TDBEdit* bez = Named<TDBEdit>(QLatin1String(page->N.posBez));
    ASSERT_NE(bez, nullptr);
    // Typing first matters for more than the text: it puts the row into edit mode. On an unedited
    // row the arrow key below would leave the combo as it is, as the next case shows.
    Type(bez, QStringLiteral("Entstoerkondensator"));
    page->cboPart->setFocus();
    QTest::keyClick(page->cboPart, Qt::Key_Down);
    ASSERT_TRUE(page->Pos->q->IsEditing());
    // The chosen part is read from the field and not fixed in the test, so the order of the
    // combo's list does not matter. A value above 0 proves that the key picked a part.
    const qint64 part = page->Pos->q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    ASSERT_GT(part, 0);
    Click(page->spPosSave);
    EXPECT_EQ(Col(x.s4, "Bauteil_ID").toLongLong(), part);
    // The typed text must survive both the choice of the part and the save. If the part's name
    // were copied over it, this would fail.
    EXPECT_EQ(Col(x.s4, "Bezeichnung").toString(), QStringLiteral("Entstoerkondensator"));
}

// An unedited position without a designation: the arrow keys leave its combo
// alone, but a part picked from the combo's list starts the edit and names the
// position after the part.
TEST_P(ProjPosDetail, ChoosingAPartNamesAPositionWithoutADesignation)
{
    Exec(QStringLiteral("UPDATE projektpos SET Bezeichnung='', Bauteil_ID=NULL, BauteilVariante_ID=NULL WHERE ID=%1").arg(x.s4));
    ShowPositions(x.a);
    // Loads the positions anew, so that the row shows the cleared columns whatever the page had
    // read before.
    page->Pos->Reopen();
    Locate(x.s4);
    QApplication::processEvents();
    // The two starting conditions of the case: nobody edits the row, and it has no designation
    // that the part's name would have to spare.
    ASSERT_FALSE(page->Pos->q->IsEditing());
    ASSERT_TRUE(page->Pos->q->FieldByName(QStringLiteral("Bezeichnung"))->AsString().isEmpty());
    QComboBox* combo = page->cboPart;
    ASSERT_TRUE(combo->isEnabled());
    // Entry 0 is the state without a part, so at least two entries are needed for entry 1 to be a
    // real one.
    ASSERT_GT(combo->count(), 1);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_FALSE(page->Pos->q->IsEditing());
    EXPECT_EQ(combo->currentIndex(), 0);
    // Open the list with the mouse and click the first part in it.
    QTest::mouseClick(combo, Qt::LeftButton);
    QApplication::processEvents();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // Row 1 is the first entry after the empty choice. modelColumn picks the column the combo
    // displays, so the text read here is what a user would see.
    const QModelIndex item = list->model()->index(1, combo->modelColumn());
    const QString name = item.data().toString();
    ASSERT_FALSE(name.isEmpty());
    // Qt's combo list ignores a mouse release for one double-click interval after it opens. A
    // click without this wait would not select anything; the 50 ms are a margin.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // An item view takes its mouse events on the viewport, and visualRect is given in viewport
    // coordinates, so both belong together.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    ASSERT_TRUE(page->Pos->q->IsEditing());
    const qint64 part = page->Pos->q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    // The combo keeps the part's ID as item data. Entry 1 was clicked, so the field must hold the
    // ID of that same entry.
    ASSERT_EQ(part, combo->itemData(1).toLongLong());
    // Checked before the save, so the name has to arrive with the choice and not only when the row
    // is stored.
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), name);
    Click(page->spPosSave);
    EXPECT_EQ(Col(x.s4, "Bauteil_ID").toLongLong(), part);
    EXPECT_EQ(Col(x.s4, "Bezeichnung").toString(), name);
}

TEST_P(ProjPosDetail, TypingReplacesTheQuantityOfANewPosition)
{
    ShowPositions(x.a);
    Click(page->spPosNew);
    ASSERT_EQ(page->Pos->q->State(), dsInsert);
    // The designation serves as the key for the query at the end, because the test does not know
    // the ID the new row will get.
    Type(Named<TDBEdit>(QLatin1String(page->N.posBez)), QStringLiteral("Neu"));
    auto* menge = Named<TDBEdit>(QLatin1String(page->N.posMenge));
    ASSERT_NE(menge, nullptr);
    EXPECT_EQ(menge->text(), QStringLiteral("1"));
    // A click into the edit, as a user does: the default is selected, so "5" replaces it.
    QTest::mouseClick(menge, Qt::LeftButton, {}, QPoint(menge->width() - 4, menge->height() / 2));
    QApplication::processEvents();
    // The click went to the right end of the edit. If it only placed the cursor there, the 5 would
    // land behind the default 1 and give 15, and the stored quantity would not be 5.
    QTest::keyClicks(menge, QStringLiteral("5"));
    QTest::keyClick(menge, Qt::Key_Return);
    Click(page->spPosSave);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Menge FROM projektpos WHERE Projekt_ID=? AND Bezeichnung='Neu'"), {x.a}).toDouble(), 5.0);
}

TEST_P(ProjPosDetail, BookingButtonsFollowTheOpenQuantity)
{
    Exec(QStringLiteral("UPDATE projekt SET MengeOffen=0 WHERE ID=%1").arg(x.a));
    SelectTwinNode(page, x.a);
    // The quantity was set to 0 in the table only. Refresh brings it into the list's row, and
    // DataChange is then called so that the buttons are judged by the new value.
    page->List->q->Refresh();
    page->DataChange();
    auto* buch = Named<QToolButton>(device ? QStringLiteral("spPGeraetBuch") : QStringLiteral("spProjektBuch"));
    ASSERT_NE(buch, nullptr);
    // These buttons must switch together with the booking button. The project page has one more of
    // them than the device page.
    QList<QToolButton*> followers{page->spProjMengePruefe};
    if (!device) followers << Named<QToolButton>(QStringLiteral("spProjMengeTest"));
    EXPECT_EQ(page->ownerTab->findChild<QToolButton*>(device ? QStringLiteral("spPGMenge") : QStringLiteral("spPMenge")), nullptr);
    EXPECT_FALSE(buch->isEnabled());
    for (QToolButton* b : followers) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Typing an open quantity enables them at once; saving keeps them on.
    TDBEdit* open = Named<TDBEdit>(QLatin1String(page->N.menge));
    ASSERT_NE(open, nullptr);
    // Type is not used here, because it would press Return. The buttons have to react while the 3
    // is still being typed, before it is handed to the field.
    open->setFocus();
    open->selectAll();
    QTest::keyClicks(open, QStringLiteral("3"));
    EXPECT_TRUE(buch->isEnabled());
    for (QToolButton* b : followers) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::keyClick(open, Qt::Key_Return);
    Click(page->spSave);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT MengeOffen FROM projekt WHERE ID=?"), {x.a}).toInt(), 3);
    EXPECT_TRUE(buch->isEnabled());
    // A new row has nothing to produce yet.
    Click(page->spNew);
    EXPECT_FALSE(buch->isEnabled());
    // Drops the unsaved new row, so that the case does not end with an insert pending.
    page->List->q->Cancel();
}

TEST_P(ProjPosDetail, TheQuantityCheckSaysHowManyAreMissing)
{
    // 1,000 boards of A: every part is short.
    Exec(QStringLiteral("UPDATE projekt SET MengeOffen=1000 WHERE ID=%1").arg(x.a));
    SelectTwinNode(page, x.a);
    page->List->q->Refresh();
    page->DataChange();
    // The answer is registered before the click, because the message appears while the click is
    // still being handled.
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("NICHT genügend"), mrOK);
    Click(page->spProjMengePruefe);
    r.Verify();
    // Calling back() on an empty list is undefined, so a missing message has to stop the case
    // here.
    ASSERT_FALSE(r.Seen().isEmpty());
    const QString text = r.Seen().back().Text;
    EXPECT_TRUE(text.contains(QStringLiteral("fehlen"))) << text.toStdString();
    // s1 asks for 2 per board of its variant: 2000 needed, in German numbers under any locale.
    EXPECT_TRUE(text.contains(QStringLiteral("2.000 fehlen (benötigt 2.000, im Lager 0)"))) << text.toStdString();
}

TEST_P(ProjPosDetail, ANewRowShowsNoSubPagesOfASavedOne)
{
    SelectTwinNode(page, x.a);
    // The twins name their history, document and cost pages differently, but the same three kinds
    // are expected on both.
    const QStringList names = device ? QStringList{"tabPGHistorie", "tabPGDoku", "tabPGKost"}
                                     : QStringList{"tabPHistorie", "tabPPDoku", "tabPKost"};
    auto visible = [&](const QString& n) {
        QWidget* t = m->Tab(n);
        // A page counts as shown only if it exists, sits in pgSub and its tab is not hidden.
        // indexOf gives -1 for a page that was taken out, so this is tested before isTabVisible.
        // The first round of checks proves the names right, so a later false means a hidden page
        // and not a misspelt name.
        return t && page->pgSub->indexOf(t) >= 0 && page->pgSub->isTabVisible(page->pgSub->indexOf(t));
    };
    for (const QString& n : names) EXPECT_TRUE(visible(n)) << n.toStdString();
    Click(page->spNew);
    for (const QString& n : names) EXPECT_FALSE(visible(n)) << n.toStdString();
    // Aborting returns to the saved row, and its pages have to come back without a new selection.
    Click(page->spAbort);
    for (const QString& n : names) EXPECT_TRUE(visible(n)) << n.toStdString();
}

TEST_P(ProjPosDetail, ADeletedRowLeavesTheTree)
{
    // The case deletes a row of its own. It is inserted after the page was opened, so the tree has
    // to be refreshed before its node can be selected.
    const qint64 gone = WorkshopInsert(w.DB(), QStringLiteral("projekt"), {{"Bezeichnung", "Wegwerf"}, {"Typ", GetParam()->Typ}});
    page->TreeRefresh();
    SelectTwinNode(page, gone);
    ASSERT_EQ(page->List->ID(), gone);
    // Walks through the whole tree at every depth and compares the ID kept as user data in column
    // 0.
    auto nodeOf = [&](qint64 id) {
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == id) return true;
        return false;
    };
    ASSERT_TRUE(nodeOf(gone));
    TTestResponder r;
    // The responder answers the question with yes. The row must then be gone from the table as
    // well as from the tree.
    r.ExpectMessage(QString(), mrYes);
    Click(page->spDelete);
    QApplication::processEvents();
    r.Verify();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projekt WHERE ID=?"), {gone}).toInt(), 0);
    EXPECT_FALSE(nodeOf(gone));
}

TEST_P(ProjPosDetail, ADeviceVersionIsDeletedByItsButtonAProjectVersionIsNot)
{
    // Adds the versions after the window was opened, so the tree needs a refresh before alpha can
    // be selected.
    const TWorkshopVersIds v = AddWorkshopVersions(w.DB(), *GetParam());
    page->TreeRefresh();
    SelectTwinNode(page, v.alpha);
    ASSERT_EQ(page->List->ID(), v.alpha);
    page->pgSub->setCurrentWidget(page->versTab);
    QApplication::processEvents();
    m->SetDeleteBtn();  // as the start shows the delete buttons
    ASSERT_TRUE(page->List->qVers->Locate(QStringLiteral("ID"), v.v109));
    QToolButton* del = page->VersDet->spDelete;
    EXPECT_EQ(del->objectName(), device ? QStringLiteral("spPGVDelete") : QStringLiteral("spPVDelete"));
    if (!device) {
        // On the project page the button exists but is hidden and disabled. Nothing can be deleted
        // there, so the case ends early.
        EXPECT_TRUE(del->isHidden());
        EXPECT_FALSE(del->isEnabled());
        return;
    }
    EXPECT_FALSE(del->isHidden());
    ASSERT_TRUE(del->isEnabled());
    TTestResponder r;
    r.ExpectMessage(QString(), mrYes);
    Click(del);
    r.Verify();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projektversion WHERE ID=?"), {v.v109}).toInt(), 0);
    // Its name left the version texts.
    EXPECT_NE(page->List->VersionText(v.v109), QStringLiteral("1.0.9 (1.0.9 B)"));
}

TEST_P(ProjPosDetail, TheDetailFieldsFitTheirAreaOnCommonScreens)
{
    ShowPositions(x.a);
    Locate(x.s1);
    // Four layouts are measured: two window sizes, each with the details folded and unfolded.
    for (const QSize screen : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const bool unfolded : {false, true}) {
            m->resize(screen);
            // The button toggles, so it is clicked only when its state differs from the wanted
            // one.
            if (page->spPosDet->isChecked() != unfolded) QTest::mouseClick(page->spPosDet, Qt::LeftButton);
            QApplication::processEvents();
            // Two rounds of events let the layout settle after the resize and the fold, before
            // anything is measured.
            QApplication::processEvents();
            const std::string when = std::to_string(screen.width()) + (unfolded ? " unfolded" : " folded");
            QWidget* det = page->panPosDet;
            ASSERT_TRUE(det->isVisible()) << when;
            // The fields themselves, not the inner parts of the version list.
            QList<QWidget*> fields;
            for (QWidget* c : det->findChildren<QWidget*>())
                if (c->isVisible() && (qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
                                       qobject_cast<QAbstractButton*>(c) || qobject_cast<QAbstractScrollArea*>(c)))
                    fields << c;
            // Guards the loops below, which would pass without checking anything if no field were
            // found.
            ASSERT_GT(fields.size(), 10) << when;
            const QRect area = det->rect();
            // Fields may sit in nested parents, so their positions are mapped to the panel. Only
            // then can they be compared with its area and with each other.
            auto rectOf = [det](const QWidget* c) { return QRect(c->mapTo(det, QPoint(0, 0)), c->size()); };
            for (const QWidget* c : fields) {
                const std::string name = when + " " + c->objectName().toStdString() +
                                         (qobject_cast<const QLabel*>(c) ? " " + static_cast<const QLabel*>(c)->text().toStdString() : "");
                EXPECT_TRUE(area.contains(rectOf(c))) << name;
                // Captions show their whole text; edits at least a few characters of theirs.
                if (auto* l = qobject_cast<const QLabel*>(c)) {
                    EXPECT_GE(c->width(), l->fontMetrics().horizontalAdvance(l->text())) << name;
                } else if (qobject_cast<const QLineEdit*>(c)) {
                    EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(QStringLiteral("0000"))) << name;
                } else if (auto* b = qobject_cast<const QAbstractButton*>(c)) {
                    // The button's text needs 4 pixels more than its plain width, so that it does
                    // not touch the frame.
                    EXPECT_GE(c->width(), b->fontMetrics().horizontalAdvance(b->text()) + 4) << name;
                } else if (qobject_cast<const QComboBox*>(c)) {
                    EXPECT_GE(c->width(), c->minimumSizeHint().width()) << name;
                }
                if (!qobject_cast<const QAbstractScrollArea*>(c)) {
                    EXPECT_GE(c->height(), c->fontMetrics().height()) << name;
                }
                for (const QWidget* o : fields) {
                    // A widget always overlaps its own parent, so such pairs are left out.
                    // Neighbours may touch: one that covers x 0 to 99 and one that starts at x 100
                    // do not intersect.
                    if (o != c && !o->isAncestorOf(c) && !c->isAncestorOf(o)) {
                        EXPECT_FALSE(rectOf(c).intersects(rectOf(o))) << name << " overlaps " << o->objectName().toStdString();
                    }
                }
            }
        }
    }
}

// The parameters are addresses, so both twins must outlive the run. The last argument ends each
// test's name in Devices or Projects instead of a number, which makes filters and failures
// readable.
INSTANTIATE_TEST_SUITE_P(Twins, ProjPosDetail, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return info.param->Typ == 1 ? std::string("Devices") : std::string("Projects"); });

}  // namespace

namespace {

// The program's date letters ("mm" month, "nn" minute) against Qt's ("MM", "mm"):
// the cost offers showed month 00 ("17.00.26") before.
TEST(DateDisplayFormat, TheProgramsLettersBecomeQtsLetters)
{
    // Month 3 and minute 5 differ on purpose, so a mix-up of the two shows in the text. The
    // single-digit values also show whether leading zeros are kept.
    const QDateTime t(QDate(2026, 3, 17), QTime(9, 5, 7));
    struct Case {
        const char *format, *qt, *shown;
    };
    // The letters mm depend on their place. In "dd.mm.yyyy hh:mm:ss" the first pair becomes MM and
    // shows 03, while the pair after hh stays mm and shows 05. Capital D and Y become small, and
    // quoted text such as 'KW' passes through unchanged.
    const Case cases[] = {
        {"dd.mm.yy", "dd.MM.yy", "17.03.26"},
        {"dd.mm.yyyy", "dd.MM.yyyy", "17.03.2026"},
        {"DD.MM.YYYY", "dd.MM.yyyy", "17.03.2026"},
        {"dd.mm.yy hh:nn", "dd.MM.yy hh:mm", "17.03.26 09:05"},
        {"dd.mm.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm:ss", "17.03.2026 09:05:07"},
        {"yyyy-mm-dd", "yyyy-MM-dd", "2026-03-17"},
        {"hh:nn", "hh:mm", "09:05"},
        {"d.m.yy", "d.M.yy", "17.3.26"},
        {"'KW' dd.mm.", "'KW' dd.MM.", "KW 17.03."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(DateFormatToQt(QLatin1String(c.format)), QLatin1String(c.qt));
        // Formats a real date as well, so the expected Qt pattern is itself shown to give the
        // wanted text.
        EXPECT_EQ(t.toString(DateFormatToQt(QLatin1String(c.format))), QLatin1String(c.shown));
    }
}

}  // namespace

