// Record commands of the main window's keys on a started window: refresh and
// save of the focused control's dataset, the date keys, the delete and copy
// buttons of the shown page, and the scanner's buffer.
#include "AppTestUtil.h"

#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "db/AppContext.h"
#include "db/RecordToolbar.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Flushes the log sink first, so that lines still waiting in it reach the model before the model
// is searched. While the window has no sink yet the answer is false, which lets SetUp poll this
// during the start.
bool Connected(TfrmMain& w)
{
    if (!w.LogSink) return false;
    w.LogSink->Flush();
    TLogListModel* m = w.LogSink->Model();
    for (int i = 0; i < m->Count(); ++i)
        if (m->Line(i).contains(QLatin1String("Database connected."))) return true;
    return false;
}

// A started window with an address query on the addresses tab and a date
// edit bound to its birthday field.
class KeyCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = std::make_unique<TfrmMain>();
        w->show();
        w->activateWindow();
        // The window first gets the chance to activate by itself. If FirstActivation is still set
        // after a wait of 300, FormActivate is called directly, so the start runs even where no
        // activation event arrives.
        if (!WaitUntil([&] { return !w->FirstActivation; }, 300)) w->FormActivate();
        // The inserts and the query below need the open database. A failed ASSERT in SetUp skips
        // the test body, but TearDown still runs, with the members below this line still null.
        ASSERT_TRUE(WaitUntil([&] { return Connected(*w); }, 10000));
        for (const char* name : {"Erste", "Zweite", "Dritte"})
            w->DB.ExecuteDirect(QStringLiteral("INSERT INTO adr (Bezeichnung) VALUES (?)"), {QLatin1String(name)});
        qAdr = std::make_unique<TZQuery>(QStringLiteral("qAdr"));
        qAdr->Connection = &w->DB;
        // The tests count on this order: the dataset opens on "Erste", followed by "Zweite" and
        // "Dritte".
        qAdr->SQL.SetText(QStringLiteral("SELECT * FROM adr ORDER BY ID"));
        qAdr->Open();
        // The stand-in answers for "qAdr" in place of the address page's own list.
        w->UnregisterQuery(w->Query(QStringLiteral("qAdr")));
        w->RegisterQuery(qAdr.get());
        src = std::make_unique<TDataSource>(qAdr.get());
        page = w->Tab(QStringLiteral("tabAdrUeb"));
        ASSERT_NE(page, nullptr);
        RecordToolbar().Register(QStringLiteral("tabAdrUeb"), qAdr.get());
        // A QWidget takes only one layout, so a page that has one already gets the edit added to
        // it.
        auto* layout = page->layout() ? page->layout() : new QVBoxLayout(page);
        edGeb = new TDBEdit(page, QStringLiteral("dbedAdrGebDatum"));
        edGeb->SetDataSource(src.get());
        edGeb->SetDataField(QStringLiteral("GebDatum"));
        layout->addWidget(edGeb);
        // The outer sheet is chosen before the inner one and the focus is set last, because a
        // widget on a hidden page does not get the focus until it is shown.
        w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabAdr")));
        w->pgAdr->setCurrentWidget(page);
        edGeb->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Everything goes before what it depends on: the toolbar's entry and the edit first, then
        // the data source, the query, and last the window that owns the connection.
        RecordToolbar().Clear();
        // qAdr is null when SetUp stopped before creating it. A test may also end in the middle of
        // an edit, which is dropped here and not posted.
        if (qAdr && qAdr->IsEditing()) qAdr->Cancel();
        // The edit is a child of the page, so the window would delete it too, but only after src
        // is gone. Deleting it here takes it off its parent, and it is not deleted twice.
        delete edGeb;
        w->UnregisterQuery(qAdr.get());
        src.reset();
        qAdr.reset();
        w.reset();
    }
    QString Name() const { return qAdr->FieldByName(QStringLiteral("Bezeichnung"))->AsString(); }
    // Sends press and release straight to the date edit, so a key goes there even if the focus has
    // moved elsewhere.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(edGeb, Qt::Key(key), mods); }

    // Declared before the window, so it exists before SetUp creates the window and is destroyed
    // after all the other members.
    TShellTestDir dir;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<TZQuery> qAdr;
    std::unique_ptr<TDataSource> src;
    QWidget* page = nullptr;
    TDBEdit* edGeb = nullptr;
};

TEST_F(KeyCommands, RefreshReadsAgainAndStaysOnTheRecord)
{
    // Moves off the first record, so that a refresh which merely reopened the query at its start
    // would fail the ID check below.
    qAdr->Next();
    const qint64 id = qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    w->DB.ExecuteDirect(QStringLiteral("UPDATE adr SET Bezeichnung='Geändert' WHERE ID=?"), {id});
    // The update went past the dataset directly to the database, so the old value is still shown
    // until the refresh.
    EXPECT_EQ(Name(), QStringLiteral("Zweite"));
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Name(), QStringLiteral("Geändert"));
    EXPECT_EQ(qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id);
    // A row removed elsewhere: the refresh keeps going on the rows that are left.
    w->DB.ExecuteDirect(QStringLiteral("DELETE FROM adr WHERE ID=?"), {id});
    Key(Qt::Key_R, Qt::ControlModifier);
    // Three rows were inserted in SetUp and one is deleted, which leaves 2.
    EXPECT_EQ(qAdr->RecordCount(), 2);
}

TEST_F(KeyCommands, SavePostsAndReadOnlyRefuses)
{
    qAdr->Edit();
    qAdr->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Neu"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(qAdr->IsEditing());
    // A separate query reads the table itself. Asking qAdr would prove nothing, since its own
    // buffer holds "Neu" with or without a post.
    TZReadOnlyQuery check(QStringLiteral("check"));
    check.Connection = &w->DB;
    check.SQL.SetText(QStringLiteral("SELECT COUNT(*) AS N FROM adr WHERE Bezeichnung='Neu'"));
    check.Open();
    EXPECT_EQ(check.FieldByName(QStringLiteral("N"))->AsInteger(), 1);
}

TEST_F(KeyCommands, DateKeys)
{
    const QDate today = QDate::currentDate();
    // Space fills an empty date with today; the numpad keys move it a day.
    Key(Qt::Key_Space);
    // The key alone must put the dataset into edit mode; no test code calls Edit here.
    ASSERT_TRUE(qAdr->IsEditing());
    TField* f = qAdr->FieldByName(QStringLiteral("GebDatum"));
    EXPECT_EQ(f->AsDateTime().date(), today);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    // Two steps forward and one back: today + 1 + 1 - 1 is tomorrow.
    EXPECT_EQ(f->AsDateTime().date(), today.addDays(1));
    // Space on a filled date is no command.
    Key(Qt::Key_Space);
    EXPECT_EQ(f->AsDateTime().date(), today.addDays(1));
    // Drops the date typed so far and leaves edit mode, so the move to the next record has nothing
    // to post.
    qAdr->Cancel();
    // Numpad keys on an empty date and in read-only mode change nothing.
    qAdr->Next();
    // Called directly and not through a key click, because the return value is what counts: false
    // means the key was not taken as a command.
    EXPECT_FALSE(w->FormKeyDown(Qt::Key_Plus, Qt::KeypadModifier));
    EXPECT_TRUE(f->IsNull());
    // A double click on panel 0 switches the write mode. The ASSERT after it makes sure that the
    // refusals below really come from read-only mode.
    w->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    EXPECT_FALSE(w->FormKeyDown(Qt::Key_Space, Qt::NoModifier));
    EXPECT_FALSE(qAdr->IsEditing());
    EXPECT_TRUE(f->IsNull());
}

TEST_F(KeyCommands, NextAndPriorRecordOfTheTab)
{
    // From "Erste" two steps lead over "Zweite" to "Dritte", the last record.
    Key(Qt::Key_F12);
    Key(Qt::Key_F12);
    EXPECT_EQ(Name(), QStringLiteral("Dritte"));
    Key(Qt::Key_F12);  // not past the last
    EXPECT_EQ(Name(), QStringLiteral("Dritte"));
    Key(Qt::Key_F11);
    EXPECT_EQ(Name(), QStringLiteral("Zweite"));
}

TEST_F(KeyCommands, DeleteAndCopyClickTheButtonsOfTheShownPage)
{
    int deletes = 0, copies = 0;
    auto* del = new QToolButton(page);
    // The key commands find their button by object name, so the name decides which one is clicked.
    del->setObjectName(QStringLiteral("spADelete"));
    auto* copy = new QToolButton(page);
    copy->setObjectName(QStringLiteral("spACopy"));
    QObject::connect(del, &QToolButton::clicked, [&] { ++deletes; });
    QObject::connect(copy, &QToolButton::clicked, [&] { ++copies; });
    Key(Qt::Key_D, Qt::ControlModifier);
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(copies, 1);
    // ISO 9001 mode and read-only mode: neither is clicked.
    AppContext().ISO9001Konform = 1;
    Key(Qt::Key_D, Qt::ControlModifier);
    // Set back before the next key, so that read-only mode alone has to stop Ctrl+G, and because
    // the context is shared with the rest of the program.
    AppContext().ISO9001Konform = 0;
    w->stBarDblClick(0);
    Key(Qt::Key_G, Qt::ControlModifier);
    // Both counters still stand at 1 from the first two keys; a click that got through would make
    // one of them 2.
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(copies, 1);
}

TEST_F(KeyCommands, DeleteAndCopyReachTheCostAndSingleDevicePages)
{
    // The path lists the sheets to show from the outermost tab widget to the innermost. The two
    // names are the buttons that Ctrl+D and Ctrl+G must click on that last sheet.
    struct TCase {
        std::vector<std::pair<QTabWidget*, const char*>> path;
        const char* del;
        const char* copy;
    };
    const TCase cases[] = {
        {{{w->pgMain, "tabProjekt"}, {w->pgProjMain, "tabPProjekt"}, {w->pgProjekt, "tabPKost"}, {w->pgPKost, "tabPKUeb"}},
         "spPKDelete", "spPKCopy"},
        {{{w->pgMain, "tabProjekt"}, {w->pgProjMain, "tabPProjekt"}, {w->pgProjekt, "tabPKost"}, {w->pgPKost, "tabPKPos"}},
         "spPKPDelete", "spPKPCopy"},
        {{{w->pgMain, "tabProjekt"}, {w->pgProjMain, "tabPGeraet"}, {w->pgGeraet, "tabPGKost"}, {w->pgPGKost, "tabPGKUeb"}},
         "spPGKDelete", "spPGKCopy"},
        {{{w->pgMain, "tabProjekt"}, {w->pgProjMain, "tabPGeraet"}, {w->pgGeraet, "tabPGKost"}, {w->pgPGKost, "tabPGKPos"}},
         "spPGKPDelete", "spPGKPCopy"},
        {{{w->pgMain, "tabProjekt"}, {w->pgProjMain, "tabPEinzelgeraet"}}, "spPEDelete", "spPECopy"},
    };
    for (const TCase& c : cases) {
        QWidget* last = nullptr;
        // After the loop `last` is the innermost sheet, which becomes the parent of any button
        // created below.
        for (const auto& [pg, name] : c.path) {
            last = w->Tab(QLatin1String(name));
            ASSERT_NE(last, nullptr) << name;
            pg->setCurrentWidget(last);
        }
        int deletes = 0, copies = 0;
        for (auto [name, count] : {std::pair{c.del, &deletes}, std::pair{c.copy, &copies}}) {
            // Searches the whole window, so a page's own button is used where there is one. The
            // names differ from case to case, so no button gets a second counter.
            auto* b = w->findChild<QToolButton*>(QLatin1String(name));
            if (!b) {
                b = new QToolButton(last);
                b->setObjectName(QLatin1String(name));
            }
            b->setEnabled(true);  // a page's own button waits for its data; only the key is tested here
            // A plain copy of the pointer for the lambda: it leads to deletes or copies, while
            // `count` itself ends with this loop pass.
            int* n = count;
            QObject::connect(b, &QToolButton::clicked, b, [n] { ++*n; });
        }
        QApplication::processEvents();
        // Changing sheets can move the focus, so the receiver is looked up anew for each case.
        // Without a focused widget the window itself gets the keys.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(deletes, 1) << c.del;
        EXPECT_EQ(copies, 1) << c.copy;
    }
}

TEST_F(KeyCommands, CtrlKOpensTheBoxContentsOfThePartOrTheBox)
{
    auto* related = new QToolButton(w->Tab(QStringLiteral("tabBauteil")));
    related->setObjectName(QStringLiteral("spBVerwandt"));
    // The boxes page's own compartment button.
    auto* fach = w->findChild<QToolButton*>(QStringLiteral("spKFach"));
    ASSERT_NE(fach, nullptr);
    int relatedClicks = 0;
    QObject::connect(related, &QToolButton::clicked, [&] { ++relatedClicks; });
    QList<QWidget*> senders;
    // Replaces the window's handler with a recorder, so the test sees which button is passed as
    // sender.
    w->spFachClick = [&](QWidget* sender) { senders << sender; };
    auto press = [&] {
        QApplication::processEvents();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
    };
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabBauteil")));
    press();
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabKiste")));
    press();
    // The order matters: the parts page passes its related-parts button, then the boxes page
    // passes its compartment button.
    EXPECT_EQ(senders, (QList<QWidget*>{related, fach}));
    EXPECT_EQ(relatedClicks, 0) << "the related-parts dialog is not what Ctrl+K opens";
    // Without a current part the button is off, and so is the key.
    related->setEnabled(false);
    press();
    EXPECT_EQ(senders.size(), 2);
    // The handler refers to the local list, so it is removed before the list goes out of scope.
    w->spFachClick = nullptr;
}

TEST_F(KeyCommands, ScanCharactersGoToTheBuffer)
{
    QVector<int> requests;
    // Records the number passed with each request in place of starting a search.
    w->RequestSearch = [&](int r) { requests << r; };
    // Character 1 opens the scan and is kept in the buffer in front of the text. True means the
    // character was taken and is not normal input.
    EXPECT_TRUE(w->FormUTF8KeyPress(QChar(1)));
    EXPECT_TRUE(w->FormUTF8KeyPress(QLatin1Char('K')));
    EXPECT_TRUE(w->FormUTF8KeyPress(QLatin1Char('7')));
    EXPECT_EQ(w->ScanBuffer, QString(QChar(1)) + QStringLiteral("K7"));
    // Each of the three characters makes its own request with 4; they are not gathered into one.
    EXPECT_EQ(requests, (QVector<int>{4, 4, 4}));
    // A character more than a second after the last one is no scan.
    w->ScanTime = w->ScanTime.addSecs(-2);
    EXPECT_FALSE(w->FormUTF8KeyPress(QLatin1Char('x')));
    // The late character is not kept, and what was collected before it is dropped too.
    EXPECT_TRUE(w->ScanBuffer.isEmpty());
}

}  // namespace
