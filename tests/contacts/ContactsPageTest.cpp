// The address tab, its category pages and contact frames, the phone list and
// the appointments page of the real main window, offscreen.
#include "app/AppTestUtil.h"
#include "print/LabelTestUtil.h"

#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "contacts/ContactsPage.h"
#include "contacts/fAdrInline.h"
#include "contacts/fTelParam.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/PrintTemplate.h"
#include "support/Files.h"
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/WorkshopContacts.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QUrl>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Tests the address tab and its neighbours in a real main window, from category pages, secrets and
// search to dialling and printing. The ContactsPage fixture builds the window, waits until the log
// reports the connection, stores the workshop contacts and collects opened links and printed files
// in one list instead of launching a browser. Tests pick an address with GotoAdr, press buttons or
// call handlers, then read back datasets, SQL, HTML or PDF text. A TTestResponder has to be set up
// before the click that raises a dialog. Two tests do without the fixture because they need a bare
// dialog or prepared settings.
bool LogHas(TfrmMain& w, const QString& part)
{
    // Answering false while there is no sink lets the helper be polled during start-up.
    if (!w.LogSink) return false;
    // Lines still waiting in the sink are moved to the model first, otherwise the search could
    // miss them.
    w.LogSink->Flush();
    TLogListModel* m = w.LogSink->Model();
    for (int i = 0; i < m->Count(); ++i)
        if (m->Line(i).contains(part)) return true;
    return false;
}

class ContactsPage : public testing::Test {
protected:
    void SetUp() override
    {
        w = std::make_unique<TfrmMain>();
        // A fixed day keeps date-dependent lists the same whenever the tests run. It is set before
        // the window is shown.
        w->Today = [] { return QDate(2026, 12, 20); };
        w->show();
        w->activateWindow();
        // Offscreen the activation may not arrive by itself, so after 300 ms it is called by hand.
        if (!WaitUntil([&] { return !w->FirstActivation; }, 300)) w->FormActivate();
        // The contacts can only be stored once the connection stands.
        ASSERT_TRUE(WaitUntil([&] { return LogHas(*w, QStringLiteral("Database connected.")); }, 10000));
        workshop::AddWorkshopContacts(w->DB);
        page = w->Contacts;
        page->OpenUrl = [this](const QString& url) {
            opened << url;
            return true;
        };
        // The lists print as table pages, opened in the browser.
        PrintContext().OpenOutput = [this](const QString& path, bool) { opened << QUrl::fromLocalFile(path).toString(); };
        // Called after the contacts are stored, as the tests expect a sub page each for the
        // categories Vertrieb and Service.
        page->AdrTabCheckAdd();
        page->spFilterAdrClick(false);
        w->pgMain->setCurrentWidget(page->tabAdr);
    }
    void TearDown() override
    {
        // The print context outlives the test and its handler captures this fixture, so it must be
        // cleared before the fixture goes.
        PrintContext().OpenOutput = nullptr;
        w.reset();
    }

    // Makes an address current and lets the detail lists follow at once. A failed ASSERT here only
    // leaves this helper, not the calling test.
    void GotoAdr(qint64 id)
    {
        ASSERT_TRUE(page->qAdr->Locate("ID", id));
        // Called directly so that the details are loaded without waiting for the event loop.
        page->dsAdrDataChange(false);
    }

    // Declared before the window so that the directory exists when the window starts and is still
    // there when it closes.
    TShellTestDir dir;
    std::unique_ptr<TfrmMain> w;
    TContactsPage* page = nullptr;
    QStringList opened;
};

TEST_F(ContactsPage, CategoryPagesListTheirContactsAndTheFrameStaysOnEscape)
{
    ASSERT_EQ(page->pgAdr->count(), 4);
    EXPECT_EQ(page->pgAdr->tabText(0), "Übersicht");
    EXPECT_EQ(page->pgAdr->tabText(1), "Kontakte");
    EXPECT_EQ(page->pgAdr->tabText(2), "Vertrieb");
    EXPECT_EQ(page->pgAdr->tabText(3), "Service");
    EXPECT_EQ(page->qAdr->RecordCount(), 4);
    GotoAdr(workshop::kMeier);
    page->pgAdr->setCurrentIndex(2);
    // The frames list holds category pages only: frame 0 sits on tab 2 and frame 1 on tab 3,
    // behind the two fixed tabs.
    TfrmAdrInline* vertrieb = page->frames.at(0);
    EXPECT_EQ(vertrieb->KontaktName, "Vertrieb");
    ASSERT_TRUE(vertrieb->qAdrK->Active());
    EXPECT_EQ(vertrieb->qAdrK->RecordCount(), 1);
    EXPECT_EQ(vertrieb->qAdrK->FieldByName("Bezeichnung")->AsString(), "Hans Meier");
    // The general page lists both contacts of the address, the category page only the one that
    // belongs to it.
    EXPECT_EQ(page->frmKontakte->qAdrK->RecordCount(), 2);
    EXPECT_EQ(page->frmKontakte->qAdrK->FieldByName("KontaktArt")->DisplayText(), QString());
    ASSERT_TRUE(page->frmKontakte->qAdrK->Locate("ID", workshop::kHans));
    EXPECT_EQ(page->frmKontakte->qAdrK->FieldByName("KontaktArt")->DisplayText(), "Vertrieb");

    vertrieb->grdAdrK->setFocus();
    // Escape goes once to the grid and once to the frame itself, since either could act on the
    // key; the frame must stay visible and its tab current.
    QTest::keyClick(vertrieb->grdAdrK, Qt::Key_Escape);
    QTest::keyClick(vertrieb, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(vertrieb->isVisible());
    EXPECT_EQ(page->pgAdr->currentIndex(), 2);
    EXPECT_TRUE(w->isVisible());

    // A contact made on the category page carries its category and parent.
    vertrieb->spAKNew->click();
    ASSERT_EQ(vertrieb->qAdrK->State(), dsInsert);
    EXPECT_EQ(vertrieb->qAdrK->FieldByName("KontaktArt")->AsInteger(), 1);
    EXPECT_EQ(vertrieb->qAdrK->FieldByName("ID_ID")->AsLargeInt(), workshop::kMeier);
    vertrieb->qAdrK->FieldByName("Bezeichnung")->SetAsString("Neu im Vertrieb");
    vertrieb->spAKSave->click();
    EXPECT_EQ(vertrieb->qAdrK->State(), dsBrowse);
    // The saved contact shows up in both lists, from 1 to 2 here and from 2 to 3 on the general
    // page, without the test refreshing either.
    EXPECT_EQ(vertrieb->qAdrK->RecordCount(), 2);
    EXPECT_EQ(page->frmKontakte->qAdrK->RecordCount(), 3);

    // Moving Hans to no category takes him off the category page.
    ASSERT_TRUE(vertrieb->qAdrK->Locate("ID", workshop::kHans));
    page->mnMoveAdrKontaktMoveXClick(0x7FAA55AA, vertrieb->qAdrK);
    // The open result may still hold the moved row, so it is read again before the check.
    RefreshQuery(vertrieb->qAdrK);
    EXPECT_FALSE(vertrieb->qAdrK->Locate("ID", workshop::kHans));
    // Only the category changed; Hans is still a contact of the address.
    EXPECT_TRUE(page->frmKontakte->qAdrK->Locate("ID", workshop::kHans));
}

TEST_F(ContactsPage, SecretsAreMaskedUntilAskedAndNeverCopiedOrPrinted)
{
    GotoAdr(workshop::kMeier);
    TField* pw = page->qAdr->FieldByName("Passwort");
    EXPECT_TRUE(pw->Secret());
    // Six bullets stand in for the seven characters of geheim1, so the mask does not give away the
    // length.
    EXPECT_EQ(pw->DisplayText(), "••••••");
    EXPECT_EQ(page->qAdr->FieldByName("WLanPasswort")->DisplayText(), "••••••");
    auto* edit = page->tabAdr->findChild<TDBEdit*>("dbedAdrPasswort");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // One button switches the grid text and the edit field together, and a second click masks them
    // again.
    page->spAdrSecrets->click();
    EXPECT_EQ(pw->DisplayText(), "geheim1");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    page->spAdrSecrets->click();
    EXPECT_EQ(pw->DisplayText(), "••••••");

    page->spAdrCpy->click();
    const QString block = QApplication::clipboard()->text();
    // Only the start is compared, so further lines may follow the mobile number.
    EXPECT_TRUE(block.startsWith("Meier Elektronik\nMeier GmbH\nHauptstr. 1\n10115 Berlin\nT: +49 (30) 12-34\nMobil: 0171 555\n"));
    EXPECT_FALSE(block.contains("geheim"));

    // Called without opening the menu; the enabled states checked next are read after this update.
    page->popAdrPopup();
    EXPECT_TRUE(page->mnAdrDruck->isEnabled());
    EXPECT_TRUE(page->mnAdrPDruck->isEnabled());   // Bob's is private with a phone
    EXPECT_TRUE(page->mnAdrNPDruck->isEnabled());
    // The handler returns the path of the page it wrote, and the item passed in selects the
    // variant: this one writes the plain list, mnAdrPDruck the one ending in -Priv.
    const QString file = page->mnAdrDruckClick(page->mnAdrDruck);
    EXPECT_TRUE(file.endsWith("/Adresse-F9-Telefon.htm")) << file.toStdString();
    const QByteArray bytes = ReadTestFile(file);
    // The page starts with the UTF-8 byte order mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The page as its reader sees it, entities decoded.
    const QString html = QTextDocumentFragment::fromHtml(QString::fromUtf8(bytes)).toPlainText();
    EXPECT_TRUE(html.contains("Meier Elektronik"));
    EXPECT_TRUE(html.contains("╚═► Hans Meier")) << html.toStdString();
    EXPECT_TRUE(html.contains("╚═► Karl Reimei"));  // Reimei has no phone but a contact with one
    EXPECT_FALSE(html.contains("Eva Service"));
    EXPECT_FALSE(html.contains("geheim"));
    // The login differs from the name only by its small first letter, so the pattern is
    // case-sensitive and has to match a whole line.
    EXPECT_FALSE(html.contains(QRegularExpression("^meier$", QRegularExpression::MultilineOption)));  // the login
    // Neither the secrets button nor the copy before it opened anything; the one entry is the
    // printed list.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(page->mnAdrDruckClick(page->mnAdrPDruck).endsWith("/Adresse-F9-Telefon-Priv.htm"));

    // The contacts frame's list leaves the secret columns out too.
    page->pgAdr->setCurrentIndex(1);
    const QString list = page->frmKontakte->spAKPrintClick();
    ASSERT_FALSE(list.isEmpty());
    const QString listHtml = QTextDocumentFragment::fromHtml(QString::fromUtf8(ReadTestFile(list))).toPlainText();
    EXPECT_TRUE(listHtml.contains("Hans Meier"));
    EXPECT_FALSE(listHtml.contains("Passwort"));
}

TEST_F(ContactsPage, DeletingAnAddressThroughTheToolbar)
{
    GotoAdr(workshop::kMeier);
    TTestResponder r;
    r.ExpectMessage("löschen", mrYes);
    page->spADelete->click();
    r.Verify();
    QSqlQuery q(w->DB.Handle());
    // Deleting an address takes its two contacts along, so none of the three rows may remain.
    q.exec("SELECT COUNT(*) FROM adr WHERE ID IN (1, 10, 11)");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    // The order itself survives; only its two supplier references are set to NULL.
    q.exec("SELECT Lief1_Adr_ID, Lief2_Adr_ID FROM bestellen WHERE ID=200");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_EQ(page->qAdr->RecordCount(), 3);
}

// With the filter on, contacts appear as rows of their own next to addresses. The 4 hits here
// include Hans, whereas the unfiltered list has 4 addresses and no contacts.
TEST_F(ContactsPage, SearchModeListsContactsAndQuotedNames)
{
    page->spFilterAdr->setChecked(true);
    page->edSchnellsucheAdr->setText("*mei");
    // setChecked emits no clicked signal, so the handler is called by hand with the matching
    // state.
    page->spFilterAdrClick(true);
    EXPECT_EQ(page->qAdr->RecordCount(), 4);
    ASSERT_TRUE(page->qAdr->Locate("ID", workshop::kHans));
    // The column stores the parent's ID but displays the parent's name.
    EXPECT_EQ(page->qAdr->FieldByName("ID_ID")->DisplayText(), "Kontakt von: Meier Elektronik");
    // The apostrophe would end an SQL string literal early if it went into the statement
    // unescaped.
    page->edSchnellsucheAdr->setText("O'Neil");
    page->spFilterAdrClick(true);
    EXPECT_EQ(page->qAdr->RecordCount(), 1);
}

TEST_F(ContactsPage, AppointmentsPageListsTheBirthday)
{
    w->pgMain->setCurrentWidget(w->Tab("tabExtras"));
    w->pgExtra->setCurrentWidget(page->tabExtraTermin);
    // The query is given up to 3 seconds to open once both tab levels show the page.
    ASSERT_TRUE(WaitUntil([&] { return page->qTermin->Active(); }, 3000));
    EXPECT_EQ(page->edTerminSuch->text(), "*");
    EXPECT_TRUE(page->spTerminPrint->isEnabled());
    ASSERT_TRUE(page->qTermin->Locate("ID", workshop::kBob));
    EXPECT_EQ(page->qTermin->FieldByName("Bereich")->AsString(), "Adresse");
    // Each click toggles one area; after all four the query must be closed and printing disabled.
    for (QCheckBox* c : {page->chkTerminProjekt, page->chkTerminEinzelgeraet, page->chkTerminBestellung, page->chkTerminAdresse})
        c->click();
    EXPECT_FALSE(page->qTermin->Active());
    EXPECT_FALSE(page->spTerminPrint->isEnabled());
}

}  // namespace

namespace {

// Counts stored rows, not those listed. The name is bound, so an apostrophe in it does no harm,
// and a failed query gives -1, which matches no expected count.
int AdrCount(TfrmMain& w, const QString& name)
{
    QSqlQuery q(w.DB.Handle());
    q.prepare("SELECT COUNT(*) FROM adr WHERE Bezeichnung=?");
    q.addBindValue(name);
    q.exec();
    return q.next() ? q.value(0).toInt() : -1;
}

TEST_F(ContactsPage, DuplicateNameAsksAndYesJumpsToTheStoredAddress)
{
    {
        TTestResponder r;
        // Answering No keeps the new record despite the equal name, which leaves two rows.
        r.ExpectMessage("existiert", mrNo);
        page->spANew->click();
        page->qAdr->FieldByName("Bezeichnung")->SetAsString("Reimei GmbH");
        page->spASave->click();
        r.Verify();
    }
    EXPECT_EQ(AdrCount(*w, "Reimei GmbH"), 2);
    {
        TTestResponder r;
        // Answering Yes drops the new record and goes to the stored one, so the count stays at 1.
        r.ExpectMessage("existiert", mrYes);
        page->spANew->click();
        page->qAdr->FieldByName("Bezeichnung")->SetAsString("O'Neil Supplies");
        page->spASave->click();
        r.Verify();
    }
    // The jump may finish after the click has returned, so the browse state is waited for.
    ASSERT_TRUE(WaitUntil([&] { return page->qAdr->State() == dsBrowse; }, 2000));
    EXPECT_EQ(AdrCount(*w, "O'Neil Supplies"), 1);
    EXPECT_EQ(page->qAdr->FieldByName("ID")->AsLargeInt(), workshop::kONeil);
    // An empty name is refused and the record stays in insert mode.
    TTestResponder r;
    r.ExpectMessage("Bezeichnung", mrOK);
    page->spANew->click();
    page->spASave->click();
    r.Verify();
    EXPECT_EQ(page->qAdr->State(), dsInsert);
    // Ends the refused insert so that the window does not close with an open record.
    page->spAAbort->click();
}

TEST_F(ContactsPage, DialButtonsFollowTheMethod)
{
    GotoAdr(workshop::kMeier);
    ASSERT_TRUE(page->spTel1->isEnabled());
    EXPECT_FALSE(page->spTel2->isEnabled());  // no second number
    page->Dialer.Settings.Waehlart = 2;       // dials nothing: the button stays down
    // The button latches: the first click leaves it down and the second releases it.
    page->spTel1->click();
    EXPECT_TRUE(page->spTel1->isChecked());
    page->spTel1->click();
    EXPECT_FALSE(page->spTel1->isChecked());
    // A modem without port asks for the settings; cancelled, the button comes up again.
    page->Dialer.Settings = TDialSettings();
    TTestResponder r;
    // Default settings carry no port, so the click opens the settings dialog, which the responder
    // cancels.
    r.ExpectModal("frmTelParam", mrCancel);
    page->spTel1->click();
    r.Verify();
    EXPECT_FALSE(page->spTel1->isChecked());
}

}  // namespace

namespace {

// Checks the dialog alone, without a main window: OK stays disabled until a port is entered, also
// after switching the method.
TEST(TelParam, OkNeedsAPortInEitherMethod)
{
    TfrmTelParam d(nullptr);
    d.SetValues(TDialSettings());
    EXPECT_EQ(d.Caption(), "Telefon Parameter");
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.rbEXE->setChecked(true);
    EXPECT_EQ(d.pgAuswahl->currentIndex(), 1);
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.edPort->setText("TAPI");
    EXPECT_TRUE(d.btnOK->isEnabled());
    // The modem initialisation only applies to a device such as /dev/ttyACM0; with TAPI as the
    // port the field is disabled.
    EXPECT_FALSE(d.edATInit->isEnabled());
    d.edPort->setText("/dev/ttyACM0");
    EXPECT_TRUE(d.edATInit->isEnabled());
    // The method follows the radio button: rbEXE, checked above, gives 1.
    EXPECT_EQ(d.Values().Waehlart, 1);
    EXPECT_EQ(d.Values().Port, "/dev/ttyACM0");
}

}  // namespace

namespace {

TEST_F(ContactsPage, GoToAddressOpensTheContact)
{
    // Sets up the obstacles first: a filter that leaves out Meier and another main page in front.
    // The jump has to clear both.
    page->spFilterAdr->setChecked(true);
    page->edSchnellsucheAdr->setText("Bob");
    page->spFilterAdrClick(true);
    w->pgMain->setCurrentIndex(0);
    // With a contact ID the jump opens the contacts page and selects that contact; with the
    // address alone, as further down, it shows the overview.
    page->spGotoAdrClick(workshop::kMeier, workshop::kHans);
    EXPECT_FALSE(page->spFilterAdr->isChecked());
    EXPECT_EQ(w->pgMain->currentWidget(), page->tabAdr);
    EXPECT_EQ(page->pgAdr->currentIndex(), 1);
    EXPECT_EQ(page->frmKontakte->qAdrK->FieldByName("ID")->AsLargeInt(), workshop::kHans);
    page->spGotoAdrClick(workshop::kReimei);
    EXPECT_EQ(page->pgAdr->currentIndex(), 0);
    EXPECT_EQ(page->qAdr->FieldByName("ID")->AsLargeInt(), workshop::kReimei);
    // The reference text other pages show for an address or contact ID.
    EXPECT_EQ(page->qAdr_IDGetText(workshop::kHans), "Hans Meier");
    // A blocked address gets a suffix after its name.
    EXPECT_EQ(page->qAdr_IDGetText(workshop::kReimei), "Reimei GmbH (Gesperrt)");
    // An unknown ID and zero both give an empty text rather than an error.
    EXPECT_EQ(page->qAdr_IDGetText(999), QString());
    EXPECT_EQ(page->qAdr_IDGetText(0), QString());
}

}  // namespace

namespace {

TEST_F(ContactsPage, GridEditorsForFlagsAndSecrets)
{
    GotoAdr(workshop::kBob);
    ASSERT_TRUE(page->grdAddr->OnSelectEditor);
    QWidget* editor = nullptr;
    // The test plays the grid's part: the callback hands its widget back through the last
    // argument, which is reset to null before each call.
    page->grdAddr->OnSelectEditor(page->grdAddr, 0, page->qAdr->FieldByName("Projekt"), editor);
    auto* combo = dynamic_cast<QComboBox*>(editor);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Nein");
    EXPECT_EQ(combo->currentIndex(), 0);
    // A key press counts as a choice by the user, whereas setting the index in code would not emit
    // the combo's activated signal.
    QTest::keyClick(combo, Qt::Key_Down);  // the user picks "Ja"
    EXPECT_EQ(combo->currentIndex(), 1);
    // The choice reaches the dataset at once, which is now in edit state with the value 1.
    EXPECT_TRUE(page->qAdr->IsEditing());
    EXPECT_EQ(page->qAdr->FieldByName("Projekt")->AsInteger(), 1);
    // Drops the edit before the next GotoAdr moves to another record.
    page->qAdr->Cancel();

    GotoAdr(workshop::kMeier);
    editor = nullptr;
    page->grdAddr->OnSelectEditor(page->grdAddr, 0, page->qAdr->FieldByName("Passwort"), editor);
    auto* edit = dynamic_cast<QLineEdit*>(editor);
    ASSERT_NE(edit, nullptr);
    // A secret gets a read-only editor holding the mask, so the grid neither shows nor changes the
    // stored value.
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->text(), "••••••");
}

TEST_F(ContactsPage, TheInfoLabelItemOfThePrintMenuPrintsTheCurrentAddress)
{
    // $ID$ is a placeholder that the label replaces with the ID of the address; the last check
    // looks for that number.
    w->DB.ExecuteDirect("UPDATE adr SET Info=? WHERE ID=?", {QStringLiteral("Adresse $ID$"), workshop::kONeil});
    // The UPDATE went past the open query, which still holds the old Info text until it is
    // refreshed.
    page->qAdr->Refresh();
    auto* menu = w->findChild<QMenu*>(QStringLiteral("popAdr"));
    ASSERT_NE(menu, nullptr);
    auto* a = menu->findChild<QAction*>(QStringLiteral("mnAdrInfoEtikett"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QStringLiteral("Drucke Etikett \"Info\""));
    GotoAdr(workshop::kMeier);
    // Emitting the signal by name updates the item's state without opening a popup. It has to be
    // repeated after each change of address.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    EXPECT_FALSE(a->isEnabled());  // no Info text
    GotoAdr(workshop::kONeil);
    QMetaObject::invokeMethod(menu, "aboutToShow");
    ASSERT_TRUE(a->isEnabled());
    const QString pdf = dir.File(QStringLiteral("adr.pdf"));
    // Sends the label to a PDF file so that its text can be read back.
    UsePdfPrinter(pdf, 300, QSizeF(62, 30));
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
        a->trigger();
    }
    // The last argument makes pdftotext write to standard output instead of a file.
    const QString text = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QStringLiteral("Adresse %1").arg(workshop::kONeil))) << text.toStdString();
}

}  // namespace

namespace {

// A category frame keeps the sort order of its list under its own name in the layout file.
TEST(ContactsFrame, KeepsItsOwnSortOrderInTheLayoutFile)
{
    TShellTestDir dir;
    const QString tables = dir.File(QStringLiteral("Tables.txt"));
    // Settings and layout file must be written before the window is created, because the stored
    // order is expected as soon as the frames are open.
    TShellTestDir::Write(dir.Ini(), "[Programm]\nTableSaveSort=1\nTableFile=" + tables.toUtf8() + "\n");
    // The key joins the frame's name and its dataset, so each category frame finds its own entry;
    // Service has none and starts unsorted.
    TShellTestDir::Write(tables, "Vertrieb.qAdrK=Name;0\n");
    auto w = std::make_unique<TfrmMain>();
    w->show();
    if (!WaitUntil([&] { return !w->FirstActivation; }, 300)) w->FormActivate();
    ASSERT_TRUE(WaitUntil([&] { return LogHas(*w, QStringLiteral("Database connected.")); }, 10000));
    workshop::AddWorkshopContacts(w->DB);
    TContactsPage* page = w->Contacts;
    page->AdrTabCheckAdd();
    page->spFilterAdrClick(false);
    w->pgMain->setCurrentWidget(page->tabAdr);
    ASSERT_TRUE(page->qAdr->Locate("ID", workshop::kMeier));
    page->dsAdrDataChange(false);
    ASSERT_EQ(page->frames.size(), 2);
    TfrmAdrInline* vertrieb = page->frames.at(0);
    ASSERT_TRUE(vertrieb->qAdrK->Active());
    EXPECT_EQ(vertrieb->qAdrK->SortedFields(), "Name");
    EXPECT_EQ(page->frames.at(1)->qAdrK->SortedFields(), QString());  // "Service" has none stored
    vertrieb->qAdrK->SetSortedFields(QStringLiteral("Telefon"));
    // The changed order is looked for only after the window is destroyed, so this has to come
    // before the file is read.
    w.reset();
    const QString saved = QString::fromUtf8(TShellTestDir::Read(tables));
    EXPECT_TRUE(saved.contains(QStringLiteral("Vertrieb.qAdrK=Telefon;"))) << saved.toStdString();
}

}  // namespace

namespace {

TEST_F(ContactsPage, ThePrintButtonPrintsTheListOnALeftClickAndOffersItsMenuOnTheRight)
{
    QStringList printed;
    TPrintContext& p = PrintContext();
    p.TempDir = dir.Path() + QLatin1Char('/');
    // Replaces the fixture's handler with one that captures a local list, so it is cleared at the
    // end of the test while that list still exists.
    p.OpenOutput = [&printed](const QString& path, bool) { printed << path; };
    GotoAdr(workshop::kMeier);
    page->pgAdr->setCurrentIndex(0);
    QApplication::processEvents();
    QToolButton* print = page->spAPrint;
    ASSERT_TRUE(print->isEnabled());
    QTest::mouseClick(print, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a left click opens no menu";
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(ReadTestFile(printed[0])).contains(QStringLiteral("Meier Elektronik")));
    RightClick(print);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("popAdr"));
    menu->hide();
    // Opening the menu with the right button must not print a second time.
    EXPECT_EQ(printed.size(), 1);
    p.OpenOutput = nullptr;
}

// The phone lists and the contact list print through the table page of every
// grid: the list's own table with one heading row, the phone numbers as
// dialling links and the mail addresses as mail links; the secrets stay off.
TEST_F(ContactsPage, ThePhoneAndContactListsPrintAsTheTablePageOfEveryList)
{
    // Runs xmllint on the page in HTML mode and returns the trimmed result of the XPath
    // expression. Counts therefore come back as text, such as "5".
    auto xpath = [](const QString& file, const QString& expr) {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"), expr, file});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    GotoAdr(workshop::kMeier);
    page->pgAdr->setCurrentIndex(0);
    QApplication::processEvents();
    auto* print = w->findChild<QToolButton*>(QStringLiteral("spAPrint"));
    ASSERT_NE(print, nullptr);
    RightClick(print);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* phones = menu->findChild<QAction*>(QStringLiteral("mnAdrDruck"));
    ASSERT_TRUE(phones && phones->isEnabled());
    // Forgets anything opened so far, so that the size check counts this click alone.
    opened.clear();
    // Clicks the spot where the item is drawn, so the choice passes through the menu as a user's
    // would.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(phones).center());
    QApplication::processEvents();
    ASSERT_EQ(opened.size(), 1);
    const QString list = QUrl(opened[0]).toLocalFile();
    EXPECT_TRUE(list.endsWith(QLatin1String("/Adresse-F9-Telefon.htm"))) << list.toStdString();
    EXPECT_EQ(xpath(list, QStringLiteral("count(//table[@border='1']/thead/tr/th)")), QStringLiteral("5"));
    EXPECT_EQ(xpath(list, QStringLiteral("normalize-space(//table[@border='1']/thead/tr/th[4])")), QStringLiteral("Telefon"));
    // The link keeps only the plus sign and the digits: "+49 (30) 12-34" becomes +49301234. Column
    // 4 is the one headed Telefon.
    EXPECT_EQ(xpath(list, QStringLiteral("string(//td[contains(., 'Meier Elektronik')]/../td[4]//a[1]/@href)")),
              QStringLiteral("tel:+49301234"));
    EXPECT_EQ(xpath(list, QStringLiteral("string(//td[contains(., 'Meier Elektronik')]/../td[5]//a/@href)")),
              QStringLiteral("mailto:info@meier.example"));
    EXPECT_EQ(xpath(list, QStringLiteral("normalize-space(//tr[td[contains(., 'Hans Meier')]]/td[1])")), QStringLiteral("╚═► Hans Meier"));
    // Every body cell must carry the small font: five cells for each row. Heading rows sit in
    // thead and are not counted by table/tr.
    EXPECT_EQ(xpath(list, QStringLiteral("count(//table[@border='1']//td/font[@size='2'])")),
              QString::number(5 * xpath(list, QStringLiteral("count(//table[@border='1']/tr)")).toInt()));

    // The contact list of the address, through its own print button.
    page->pgAdr->setCurrentIndex(1);
    QApplication::processEvents();
    opened.clear();
    QTest::mouseClick(page->frmKontakte->findChild<QToolButton*>(QStringLiteral("spAKPrint")), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    const QString contacts = QUrl(opened[0]).toLocalFile();
    EXPECT_GT(xpath(contacts, QStringLiteral("count(//table[@border='1']/thead/tr/th)")).toInt(), 2);
    // Hans must appear in exactly one row, so neither a missing nor a repeated contact passes.
    EXPECT_EQ(xpath(contacts, QStringLiteral("count(//table[@border='1']/tr[td[contains(., 'Hans Meier')]])")), QStringLiteral("1"));
    EXPECT_EQ(xpath(contacts, QStringLiteral("count(//table[@border='1']/thead/tr/th[contains(., 'Passwort')])")), QStringLiteral("0"));
}

TEST_F(ContactsPage, AnEmptyContactListHasNothingToPrint)
{
    // The first address without contacts.
    TDataSet* adr = page->qAdr;
    bool found = false;
    // Walks the addresses with the contacts page shown until one has an open but empty contact
    // list.
    for (adr->First(); !adr->Eof() && !found; adr->Next()) {
        page->dsAdrDataChange(false);
        page->pgAdr->setCurrentIndex(1);
        QApplication::processEvents();
        found = page->frmKontakte->qAdrK->Active() && page->frmKontakte->qAdrK->IsEmpty();
        // Leaves before the loop's Next would run, which would move off the address just found.
        if (found) break;
    }
    ASSERT_TRUE(found);
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("nichts zu drucken"), mrOK);
    QTest::mouseClick(page->frmKontakte->spAKPrint, Qt::LeftButton);
    r.Verify();
    // The message replaces the output: no file may have been opened.
    EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
namespace {

// The contact list prints the columns of the contacts grid under the grid's captions.
TEST_F(ContactsPage, TheContactListPrintsTheGridsCaptions)
{
    GotoAdr(workshop::kMeier);
    page->pgAdr->setCurrentIndex(1);
    QApplication::processEvents();
    TDBGrid* grid = page->frmKontakte->grdAdrK;
    // Collects the captions of the visible columns in model order; hidden columns must not turn up
    // in print either.
    QStringList shown;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c)) shown << grid->model()->headerData(c, Qt::Horizontal).toString();
    QTest::mouseClick(page->frmKontakte->spAKPrint, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    const QString html = QString::fromUtf8(ReadTestFile(QUrl(opened[0]).toLocalFile()));
    QStringList printed;
    // The lazy group stops at the nearest closing tag, so each heading is captured on its own.
    static const QRegularExpression th(QStringLiteral("<th[^>]*>(.*?)</th>"));
    // Each heading is turned into plain text, so entities and inner tags do not disturb the
    // comparison.
    for (auto it = th.globalMatch(html); it.hasNext();)
        printed << QTextDocumentFragment::fromHtml(it.next().captured(1)).toPlainText().trimmed();
    // Comparing whole lists checks the number and the order of the headings as well as their
    // wording.
    EXPECT_EQ(printed, shown);
}

}  // namespace
