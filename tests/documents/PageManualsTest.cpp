// The manual fields, remark memos, technical-data frames and file drops of the
// real main window's pages, each used through its own control on the
// workshop database and read back from the table.
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopDocs.h"
#include "support/WorkshopHist.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/GridContext.h"
#include "db/AppContext.h"
#include "documents/TBildList.h"
#include "documents/uHandbuch.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "parts/fAuswahl.h"
#include "platform/widgets/DBGrid.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QCheckBox>
#include <QTableWidget>
#include <QTest>
#include <QLineEdit>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Gives null both for a missing edit and for one without a field, so callers test the result
// before they use it.
TDataSet* ManualEditDataSet(TDBEdit* e) { return e && e->Field() ? e->Field()->DataSet() : nullptr; }

// Reads the ID of the current record, so the dataset must exist and stand on the record in
// question.
qint64 ManualRecordID(TDataSet* ds) { return ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(); }

// The workshop with history, projects and devices; the three manual folders are one folder.
class PageManuals : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the main window is taken from it, and the pointer
    // below is only borrowed.
    TWorkshop w;
    TDocsContext savedDocs;
    TGridContext savedGrid;
    QString folder, file;
    QStringList opened;
    TfrmMain* m = nullptr;

    void SetUp() override
    {
        // The rows are added before the main window is requested, so its pages find the data when
        // they open.
        for (const TProjTwin* twin : {&ProjectTwin(), &DeviceTwin()}) AddWorkshopProjects(w.DB(), *twin);
        AddWorkshopHistory(w.DB(), w.Ids());
        AddWorkshopDocs(w.DB(), w.Ids().projNetzteil);
        m = w.Main();
        // Both contexts are copied after the main window exists and before the test changes them.
        // TearDown thus brings back what the window itself was using.
        savedDocs = DocsContext();
        savedGrid = GridContext();
        folder = w.Dir() + QStringLiteral("/Handbuch");
        QDir().mkpath(folder + QStringLiteral("/Datenblatt"));
        file = folder + QStringLiteral("/Datenblatt/lm317.pdf");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A header line is enough content, because the handlers below replace the real viewer and
        // nothing parses the file.
        f.write("%PDF-1.4\n");
        f.close();
        // All three kinds of manual share one folder, so every page is expected to store "($H)":
        // the parts folder is tested first when a path is shortened.
        for (QString* d : {&DocsContext().BauteilDefHandbuchDir, &DocsContext().ProjektDefHandbuchDir,
                           &DocsContext().GeraetDefHandbuchDir})
            *d = folder;
        // The handlers record the path and report success without starting a program. They capture
        // this fixture, so they must not stay in the context after the test.
        GridContext().OpenDocument = [this](const QString& p) { opened << p; return true; };
        GridContext().OpenURL = [this](const QString& p) { opened << p; return true; };
    }
    void TearDown() override
    {
        DocsContext() = savedDocs;
        GridContext() = savedGrid;
    }
    // The read-only switch as a user flips it: a double click on the status bar's first panel.
    void SwitchReadOnly(bool on)
    {
        // The double click toggles, so it is sent only when the mode differs from the wanted one.
        // The check afterwards proves that the click took effect.
        if (AppContext().ReadOnlyMode != on) QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton);
        ASSERT_EQ(AppContext().ReadOnlyMode, on);
    }
    // Looks a control up by its object name. A missing one is recorded as a failure but still
    // returned as null, because a function with a result can't use ASSERT; callers have to handle
    // the null.
    template <class T>
    T* Find(const char* name)
    {
        T* c = m->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A record on the edit's dataset, brought into view.
    TDataSet* Ready(TDBEdit* edit)
    {
        // Events are processed before the dataset is read, so that work queued by showing the page
        // is done by then.
        BringIntoView(edit);
        QApplication::processEvents();
        TDataSet* ds = ManualEditDataSet(edit);
        // Appends only to an open, empty and writable dataset that isn't being edited already. The
        // new record is left unposted, so the page's own save button has to write it.
        if (ds && ds->Active() && ds->IsEmpty() && !ds->IsEditing() && ds->CanModify()) {
            ds->Append();
            // Not every table has this column, hence FindField, which may give null, and not
            // FieldByName.
            if (TField* b = ds->FindField(QStringLiteral("Bezeichnung"))) b->SetAsString(QStringLiteral("Neu"));
        }
        return ds;
    }
};

// Object names of the controls that belong together, and the table in which the result is looked
// up.
struct TManualPairCase {
    const char *edit, *choose, *exec, *save, *table;
};

// Every manual pair the pages show: the choose button stores the file with its
// placeholder, the save button writes it, the open button and Enter open it.
TEST_F(PageManuals, EveryManualPairChoosesSavesAndOpensItsFile)
{
    // Some tables appear more than once, such as "historie" with four rows, because several edits
    // with their own buttons write to the same table.
    const TManualPairCase cases[] = {
        {"dbedHandbuch", "spHandbuch", "spHandbuchExec", "spBSave", "bauteil"},
        {"dbedHandbuch1", "spHandbuch1", "spHandbuch1Exec", "spBSave1", "bauteilvariante"},
        {"dbedHandbuch6", "spHandbuch6", "spHandbuch6Exec", "spCSave", "gehause"},
        {"dbedHandbuch7", "spHandbuch7", "spHandbuch7Exec", "spKSave", "kiste"},
        {"dbedHandbuch18", "spHandbuch18", "spHandbuch18Exec", "spBKSave", "bauteilkiste"},
        {"dbedHandbuch9", "spHandbuch9", "spHandbuch9Exec", "spOSave", "bestellen"},
        {"dbedHandbuch10", "spHandbuch10", "spHandbuch10Exec", "spASave", "adr"},
        {"dbedHandbuch11", "spHandbuch11", "spHandbuch11Exec", "spAKSave", "adr"},
        {"dbedHandbuch2", "spHandbuch2", "spHandbuch2Exec", "spPSave", "projekt"},
        {"dbedHandbuch13", "spHandbuch13", "spHandbuch13Exec", "spPGSave", "projekt"},
        {"dbedHandbuch8", "spHandbuch8", "spHandbuch8Exec", "spPSave1", "projektpos"},
        {"dbedHandbuch16", "spHandbuch16", "spHandbuch16Exec", "spPGSave1", "projektpos"},
        {"dbedHandbuch5", "spHandbuch5", "spHandbuch5Exec", "spWSave", "wissen"},
        {"dbedHandbuch4", "spHandbuch4", "spHandbuch4Exec", "spHSave", "historie"},
        {"dbedHandbuch3", "spHandbuch3", "spHandbuch3Exec", "spHSave1", "historie"},
        {"dbedHandbuch19", "spHandbuch19", "spHandbuch19Exec", "spHSave2", "historie"},
        {"dbedHandbuch27", "spHandbuch27", "spHandbuch27Exec", "spHSave3", "historie"},
        {"dbedHandbuch21", "spHandbuch21", "spHandbuch21Exec", "spPESave", "projekteinzel"},
    };
    for (const TManualPairCase& c : cases) {
        SCOPED_TRACE(c.edit);
        auto* edit = Find<TDBEdit>(c.edit);
        auto* choose = Find<QToolButton>(c.choose);
        auto* exec = Find<QToolButton>(c.exec);
        // Find has already recorded the failure, so the loop goes on with the other pairs.
        if (!edit || !choose || !exec) continue;
        EXPECT_EQ(choose->window(), m);
        TDataSet* ds = Ready(edit);
        // A dataset that is empty but in edit state is accepted: that is the record Ready has
        // appended and not posted.
        ASSERT_TRUE(ds && ds->Active() && !(ds->IsEmpty() && !ds->IsEditing())) << "no record";
        ASSERT_TRUE(choose->isEnabled());
        {
            // The responder lives just for this click. The expected dialog must be announced
            // first, because the click opens it and returns after it is closed.
            TTestResponder r;
            r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandene Datei auswählen"), file);
            QTest::mouseClick(choose, Qt::LeftButton);
        }
        // The chosen file is below the parts folder, so the field holds
        // "($H)/Datenblatt/lm317.pdf" while the edit shows the full path.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("Handbuch"))->AsString(), QStringLiteral("($H)/Datenblatt/lm317.pdf"));
        EXPECT_EQ(edit->text(), file);
        auto* save = Find<QToolButton>(c.save);
        ASSERT_TRUE(save && save->isEnabled()) << c.save;
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_FALSE(ds->IsEditing());
        // Read after the save, when an appended record has been written to the table.
        const qint64 id = ManualRecordID(ds);
        // Asks the database and not the dataset, so a value that merely stayed in memory would
        // fail. The table name can't be a bound parameter and is put into the text.
        EXPECT_EQ(w.Value(QStringLiteral("SELECT Handbuch FROM %1 WHERE ID = ?").arg(QLatin1String(c.table)), {id}).toString(),
                  QStringLiteral("($H)/Datenblatt/lm317.pdf"));
        // Drops the entries of the pair before, so the comparison below counts this pair's two
        // openings alone.
        opened.clear();
        ASSERT_TRUE(exec->isEnabled());
        QTest::mouseClick(exec, Qt::LeftButton);
        // The key goes to the edit, so it gets the focus first. The expected list holds the file
        // twice: once for the button and once for Enter.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(opened, QStringList({file, file}));
    }
}

// The read-only switch closes every choose button; the open buttons stay.
TEST_F(PageManuals, TheReadOnlySwitchClosesTheChooseButtons)
{
    auto* edit = Find<TDBEdit>("dbedHandbuch9");
    ASSERT_NE(edit, nullptr);
    TDataSet* ds = Ready(edit);
    // Ready's unposted record would not do here: the test later checks that the dataset isn't
    // being edited.
    ASSERT_TRUE(ds && !ds->IsEmpty());
    auto* choose = Find<QToolButton>("spHandbuch9");
    ASSERT_TRUE(choose->isEnabled());
    SwitchReadOnly(true);
    EXPECT_FALSE(choose->isEnabled());
    // The open button may be off for one reason only, an empty manual field. The switch itself
    // must not disable it.
    EXPECT_TRUE(Find<QToolButton>("spHandbuch9Exec")->isEnabled() ||
                ds->FieldByName(QStringLiteral("Handbuch"))->AsString().isEmpty());
    // A click does nothing either.
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_FALSE(ds->IsEditing());
    // The mode is kept in the shared application context, so it has to be switched back before the
    // test ends.
    SwitchReadOnly(false);
    EXPECT_TRUE(choose->isEnabled());
}

// Imitates a drag from a file manager with the two events Qt sends for it. sendEvent returns after
// the target has handled the event, so the mime data can live on the stack.
void DropFilesOn(QWidget* target, const QStringList& names)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& n : names) urls << QUrl::fromLocalFile(n);
    mime.setUrls(urls);
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The drop is sent whether or not the enter event was accepted. A target that must refuse a
    // file is therefore tested in its drop handling too.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// A file or folder dropped on a manual edit is stored with its placeholder; a
// target-folder edit takes a folder only.
TEST_F(PageManuals, FilesDroppedOnManualAndTargetFolderEdits)
{
    struct TDropCase {
        const char* edit;
        const char* field;
        QStringList dropped;
        QString stored;  // empty: the field stays as it was
    };
    const QString missing = folder + QStringLiteral("/fehlt.pdf");
    // The first row drops a missing file ahead of a real one, and the real one must be taken. For
    // the target folder the file comes before the folder, so the refusal is checked before a value
    // is stored.
    const QList<TDropCase> cases{
        {"dbedHandbuch", "Handbuch", {missing, file}, QStringLiteral("($H)/Datenblatt/lm317.pdf")},
        {"dbedHandbuch9", "Handbuch", {folder + QStringLiteral("/Datenblatt")}, QStringLiteral("($H)/Datenblatt")},
        {"dbedHandbuch2", "Handbuch", {file}, QStringLiteral("($H)/Datenblatt/lm317.pdf")},
        {"dbedDirZiel", "DirZiel", {file}, QString()},
        {"dbedDirZiel", "DirZiel", {folder + QStringLiteral("/Datenblatt")}, QStringLiteral("($H)/Datenblatt")},
    };
    for (const TDropCase& c : cases) {
        SCOPED_TRACE(c.edit);
        auto* edit = Find<TDBEdit>(c.edit);
        if (!edit) continue;
        TDataSet* ds = Ready(edit);
        ASSERT_TRUE(ds && ds->Active() && !(ds->IsEmpty() && !ds->IsEditing())) << "no record";
        TField* f = ds->FieldByName(QLatin1String(c.field));
        // Taken after Ready, which may have moved to a newly appended record.
        const QString before = f->AsString();
        DropFilesOn(edit, c.dropped);
        EXPECT_EQ(f->AsString(), c.stored.isEmpty() ? before : c.stored);
        // Posting ends the edit, so the next case starts clean and the read-only check after the
        // loop can expect a dataset that isn't being edited.
        if (ds->IsEditing()) ds->Post();
    }
    // The read-only switch refuses drops.
    auto* edit = Find<TDBEdit>("dbedHandbuch");
    TDataSet* ds = Ready(edit);
    SwitchReadOnly(true);
    const QString before = ds->FieldByName(QStringLiteral("Handbuch"))->AsString();
    // The dropped folder differs from the file stored by the first case, so a drop that got
    // through would change the field.
    DropFilesOn(edit, {folder});
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Handbuch"))->AsString(), before);
    EXPECT_FALSE(ds->IsEditing());
    SwitchReadOnly(false);
}

// A remark typed into an order line's memo is saved with the line.
TEST_F(PageManuals, TheOrderLineRemarkIsTypedAndSaved)
{
    auto* memo = Find<TDBMemo>("DBMemoBestellen");
    ASSERT_NE(memo, nullptr);
    BringIntoView(memo);
    TDataSet* ds = memo->Field() ? memo->Field()->DataSet() : nullptr;
    ASSERT_TRUE(ds && ds->Active() && !ds->IsEmpty());
    ASSERT_FALSE(memo->isReadOnly());
    memo->setFocus();
    // Nothing is selected before typing, so the comparison with the whole column relies on the
    // order line having no remark yet.
    QTest::keyClicks(memo, QStringLiteral("Nur Reel"));
    QTest::mouseClick(Find<QToolButton>("spOSave"), Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Bemerkung FROM bestellen WHERE ID = ?", {ManualRecordID(ds)}).toString(), QStringLiteral("Nur Reel"));
}

// The remark and description memos of parts, variants and stock rows: typed into, saved by the page's button, read from the table.
TEST_F(PageManuals, EveryRemarkMemoIsTypedAndSaved)
{
    // The last three members are optional and default to null. A row that names a new button also
    // names the edit for the record's name.
    struct Case {
        const char *memo, *save, *table, *column;
        const char* fresh = nullptr;  // the page's new button and name edit, for a page the workshop leaves empty
        const char* name = nullptr;
        const char* toggle = nullptr;  // the detail toggle that shows the memo's panel
    } cases[] = {
        {"DBMemoBauteil", "spBSave", "bauteil", "Beschreibung"},
        {"DBMemoBLager", "spBSave1", "bauteilvariante", "Bemerkung"},
        {"DBMemoBKiste", "spBKSave", "bauteilkiste", "Bemerkung"},
        {"DBMemoBLief", "spBSave2", "bauteiladr", "Bemerkung"},
        {"DBMemoCase", "spCSave", "gehause", "Bemerkung"},
        {"DBMemoKiste", "spKSave", "kiste", "Bemerkung"},
        {"DBMemoTyp", "spTSave", "tree_typ", "Bemerkung"},
        {"DBMemoWissen", "spWSave", "wissen", "Beschreibung", "spWNew", "dbedWissenBez"},
        {"DBMemoWissenBem", "spWSave", "wissen", "Bemerkung"},
        {"DBMemoHist", "spHSave", "historie", "Beschreibung", "spHNew", "dbedHBez"},
        {"DBMemoHistK", "spHSave", "historie", "KundeBes", "spHNew", "dbedHBez", "spHistDet"},
        {"DBMemoHistR", "spHSave", "historie", "RepBes", "spHNew", "dbedHBez", "spHistDet"},
        {"DBMemoHist1", "spHSave1", "historie", "Beschreibung", "spHNew1", "dbedH1Bez"},
        {"DBMemoHist1K", "spHSave1", "historie", "KundeBes", "spHNew1", "dbedH1Bez", "spHist1Det"},
        {"DBMemoHist1R", "spHSave1", "historie", "RepBes", "spHNew1", "dbedH1Bez", "spHist1Det"},
    };
    // A variant with stock rows.
    m->Parts->GotoBauteil(w.Ids().part1N4148, w.Ids().var1N4148SOD80, 0);
    // The order of the rows matters where they share a page: a record made for one memo is still
    // there for the next, which then skips the new button.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        auto* memo = Find<TDBMemo>(c.memo);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->window(), m);
        BringIntoView(memo);
        QApplication::processEvents();
        // The toggle is clicked only while the memo is hidden, as another click would hide it
        // again.
        if (c.toggle && !memo->isVisible()) {
            auto* toggle = Find<QToolButton>(c.toggle);
            ASSERT_TRUE(toggle && toggle->isVisible()) << c.toggle;
            QTest::mouseClick(toggle, Qt::LeftButton);
            QApplication::processEvents();
        }
        TDataSet* ds = memo->Field() ? memo->Field()->DataSet() : nullptr;
        // Needed for datasets that are still empty. The name is typed as a user would do it, and
        // the record is later written together with the memo by one save.
        if (c.fresh && ds && ds->Active() && ds->IsEmpty()) {
            auto* fresh = Find<QToolButton>(c.fresh);
            ASSERT_TRUE(fresh && fresh->isEnabled()) << c.fresh;
            QTest::mouseClick(fresh, Qt::LeftButton);
            QApplication::processEvents();
            auto* name = Find<QLineEdit>(c.name);
            ASSERT_NE(name, nullptr) << c.name;
            QTest::keyClicks(name, QStringLiteral("Loeten von SMD"));
        }
        // Either a stored record or one just begun with the new button will do.
        ASSERT_TRUE(ds && ds->Active() && (!ds->IsEmpty() || ds->IsEditing())) << "no record";
        ASSERT_TRUE(memo->isVisible());
        ASSERT_FALSE(memo->isReadOnly());
        memo->setFocus();
        // Selecting everything makes the keys replace an existing remark, so the column must equal
        // the typed text exactly.
        memo->selectAll();
        // The memo's name is part of the text. Several memos write to the same record, and a value
        // landing in the wrong column would be noticed.
        const QString text = QStringLiteral("Bemerkung ") + QLatin1String(c.memo);
        QTest::keyClicks(memo, text);
        auto* save = Find<QToolButton>(c.save);
        ASSERT_TRUE(save && save->isEnabled()) << c.save;
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_FALSE(ds->IsEditing());
        EXPECT_EQ(w.Value(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(QLatin1String(c.column), QLatin1String(c.table)),
                          {ManualRecordID(ds)})
                      .toString(),
                  text);
    }
}

// The frames of the records that keep technical data: a value typed into the
// frame's grid is saved into the table's TecData.
TEST_F(PageManuals, EveryTechnicalDataFrameWritesItsTable)
{
    struct TFrameCase {
        const char *frame, *save, *table;
    };
    const TFrameCase cases[] = {
        {"tcsiGehause", "spCSave", "gehause"},   {"tcsiAdr", "spASave", "adr"},
        {"tcsiProjekt", "spPSave", "projekt"},   {"tcsiPGeraet", "spPGSave", "projekt"},
        {"tcsiWissen", "spWSave", "wissen"},
    };
    for (const TFrameCase& c : cases) {
        SCOPED_TRACE(c.frame);
        TfrmTecDataShowInline* frame = nullptr;
        // The frames are told apart by their ShowName, not by the object name that Find uses.
        // Without a match the pointer stays null and the test stops.
        for (auto* f : m->findChildren<TfrmTecDataShowInline*>())
            if (f->ShowName == QLatin1String(c.frame)) frame = f;
        ASSERT_NE(frame, nullptr);
        BringIntoView(frame);
        QApplication::processEvents();
        TDataSet* ds = frame->TecDataSet;
        // A table the fixture leaves empty gets a record first.
        if (ds && ds->Active() && ds->IsEmpty() && ds->CanModify()) {
            // Unlike in Ready the record is posted at once, because the UPDATE below needs a row
            // with an ID in the table.
            ds->Append();
            if (TField* b = ds->FindField(QStringLiteral("Bezeichnung"))) b->SetAsString(QStringLiteral("Neu"));
            ds->Post();
        }
        ASSERT_TRUE(ds && ds->Active() && !ds->IsEmpty());
        const qint64 id = ManualRecordID(ds);
        // Writes a known value past the dataset. The Refresh after it is what brings the value
        // into the dataset and from there into the frame's grid.
        w.Value(QStringLiteral("UPDATE %1 SET TecData = ? WHERE ID = ?").arg(QLatin1String(c.table)),
                {QStringLiteral("{ \"Spannung [V]\" : \"5\" }"), id});
        ds->Refresh();
        QApplication::processEvents();
        ASSERT_GE(frame->veTecData->rowCount(), 1);
        // The grid takes input after this box is checked, so the click comes before any typing.
        QTest::mouseClick(frame->chkTecEdit, Qt::LeftButton);
        ASSERT_TRUE(frame->chkTecEdit->isChecked());
        QTableWidget* grid = frame->veTecData;
        grid->setFocus();
        // Column 0 holds the name of the value and column 1 the value itself.
        grid->setCurrentCell(0, 1);
        QTest::keyClicks(grid, QStringLiteral("1"));  // the first key opens the cell editor
        // An opened cell editor takes the focus. If the grid still has it, no editor came up and
        // the next keys would go to the wrong widget.
        QWidget* ed = QApplication::focusWidget();
        ASSERT_NE(ed, grid) << "no cell editor opened";
        // The first key replaced the old "5" and this one is appended, so the cell becomes "12"
        // and not "512".
        QTest::keyClicks(ed, QStringLiteral("2"));
        // Return closes the editor and hands the value on, which has to put the dataset into edit
        // state before the save button is used.
        QTest::keyClick(ed, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_TRUE(ds->IsEditing());
        QTest::mouseClick(Find<QToolButton>(c.save), Qt::LeftButton);
        EXPECT_EQ(w.Value(QStringLiteral("SELECT TecData FROM %1 WHERE ID = ?").arg(QLatin1String(c.table)), {id}).toString(),
                  QStringLiteral("{ \"Spannung [V]\" : \"12\" }"));
    }
}

// Clicks the grid's row that holds the record, as a user picks it.
void PageManualsClickRow(TDBGrid* grid, TDataSet* ds, const char* field, qint64 value)
{
    // Locate serves to learn the row number. The dataset is then moved away again, so that the
    // click and not this search selects the record.
    ASSERT_TRUE(ds->Locate(QLatin1String(field), value)) << field;
    const int row = ds->CurrentRow();
    ds->First();
    // If the record is in row 0, First lands on it and Next steps to row 1. For a record in row 3,
    // First alone is enough.
    if (ds->CurrentRow() == row) ds->Next();  // start on another row, so the click moves
    QApplication::processEvents();
    const QModelIndex at = grid->model()->index(row, 0);
    // The row must be scrolled into the viewport, because the click is aimed at its visible
    // rectangle.
    grid->scrollTo(at);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
    QApplication::processEvents();
    ASSERT_EQ(ds->FieldByName(QLatin1String(field))->AsLargeInt(), value);
}

// The frames that only show a row's data: the type page's variant rows and the
// selection dialog's parts show the variant's values and never write them.
TEST_F(PageManuals, TheShowingFramesShowTheVariantsDataAndNeverWriteIt)
{
    const QString data = QStringLiteral("{ \"Spannung [V]\" : \"100\" }");
    const qint64 variant = w.Ids().var1N4148SOD80;
    w.Value(QStringLiteral("UPDATE bauteilvariante SET TecData = ? WHERE ID = ?"), {data, variant});
    // Shared by both frames. An ASSERT in here leaves just this lambda, so the test goes on with
    // the next frame and still counts as failed.
    auto expectShownOnly = [&](TfrmTecDataShowInline* frame, const char* name) {
        SCOPED_TRACE(name);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->ShowName, QLatin1String(name));
        ASSERT_TRUE(frame->isVisible());
        QTableWidget* grid = frame->veTecData;
        ASSERT_GE(grid->rowCount(), 1);
        ASSERT_TRUE(grid->item(0, 0) && grid->item(0, 1));
        EXPECT_TRUE(grid->item(0, 0)->text().startsWith(QStringLiteral("Spannung"))) << grid->item(0, 0)->text().toStdString();
        EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("100"));
        // The box that switches editing on must not even be visible, in contrast to the frames
        // that write their table.
        EXPECT_FALSE(frame->chkTecEdit->isVisible());
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        // Tries the same typing that changes a value in the writing frames. Return goes to
        // whatever has the focus, so an editor that opened by mistake would be committed and
        // noticed.
        QTest::keyClicks(grid, QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("100"));
        // Checks the table as well as the grid, since the two could differ.
        EXPECT_EQ(w.Value(QStringLiteral("SELECT TecData FROM bauteilvariante WHERE ID = ?"), {variant}).toString(), data);
    };

    // The type page: a click on the variant's row of the type's part list.
    TTypTab* typ = m->Parts->TypTab;
    ASSERT_NE(typ, nullptr);
    typ->GotoTyp(w.Ids().typSchaltdioden);
    BringIntoView(typ->grdTypBaut);
    QApplication::processEvents();
    // The same variant is found through "BauteilVariante_ID" in this list and through "VID" in the
    // dialog's query.
    PageManualsClickRow(typ->grdTypBaut, &typ->qTypB, "BauteilVariante_ID", variant);
    expectShownOnly(typ->TypTecDataShow, "tcsiTyp");

    // The selection dialog of a project's part, opened by its button.
    auto* choose = Find<QToolButton>("spProjektBauteil");
    ASSERT_NE(choose, nullptr);
    BringIntoView(choose);
    QApplication::processEvents();
    ASSERT_TRUE(choose->isEnabled());
    // Set at the end of the callback. If the dialog never opens, none of the checks inside it run,
    // and this flag is what makes the test fail.
    bool seen = false;
    {
        TTestResponder r;
        // Registered before the click, because the dialog runs modally inside it. The cast relies
        // on the announced name belonging to this dialog class.
        r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* d) {
            auto* dlg = static_cast<TfrmAuswahl*>(d);
            dlg->resize(1000, 560);
            QApplication::processEvents();
            PageManualsClickRow(dlg->grd, &dlg->qryB, "VID", variant);
            expectShownOnly(dlg->TecDataShow, "tcsiListe");
            seen = true;
            // The callback has to close the dialog, otherwise the click would not return. Cancel
            // ends it without taking the selected part.
            dlg->SetModalResult(mrCancel);
        });
        QTest::mouseClick(choose, Qt::LeftButton);
    }
    EXPECT_TRUE(seen);
}

// A picture inserted into a type's strip shows in the strip of a part of that
// type that has none of its own.
TEST_F(PageManuals, TheTypePictureShowsOnItsParts)
{
    TPartsPage* parts = m->Parts;
    TTypTab* typ = parts->TypTab;
    ASSERT_NE(typ, nullptr);
    ASSERT_NE(typ->BildTyp, nullptr);
    const qint64 type = w.Ids().typSchaltdioden;
    // The picture goes to the current type, so the dataset must stand on this one before the strip
    // is used.
    ASSERT_TRUE(typ->qTyp.Locate(QStringLiteral("ID"), type));
    BringIntoView(typ->panTypBild);
    const QString pic = w.Dir() + QStringLiteral("/Typ.png");
    QImage img(20, 12, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    ASSERT_TRUE(img.save(pic));
    // The strip gets its owner with a delay, so the test polls for up to two seconds. Without an
    // owner there would be no record to attach the picture to.
    ASSERT_TRUE(WaitUntil([&] { return typ->BildTyp->HasOwner(); }, 2000));
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandenes Bild"), pic);
        // The right click opens the menu as a user would. The menu is then hidden and its entry
        // triggered directly, so the test doesn't depend on where the entry is drawn.
        QTest::mouseClick(typ->BildTyp->panPic, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
        typ->BildTyp->PopupMenu->hide();
        typ->BildTyp->PopupMenu->findChild<QAction*>(QStringLiteral("mnBildEinfDatei"))->trigger();
    }
    // The type's link to its pictures is read from the table. A null converts to 0, so the check
    // for a positive value also covers a link that was never written.
    const qint64 set = w.Value("SELECT Foto_ID FROM tree_typ WHERE ID = ?", {type}).toLongLong();
    ASSERT_GT(set, 0);
    EXPECT_EQ(w.Value("SELECT Tabelle FROM foto WHERE ID = ?", {set}).toString(), QStringLiteral("tree_typ"));

    // The part 1N4148 has no pictures: its strip shows the type's.
    parts->GotoBauteil(w.Ids().part1N4148);
    BringIntoView(parts->panBauteilBild);
    TBildList* strip = parts->BildBauteil;
    // The strip fills in its own time, so the test polls for up to three seconds. An entry counts
    // only if it is in use and carries the ID stored at the type.
    ASSERT_TRUE(WaitUntil([&] {
        for (TBildDetail* d : strip->Details)
            if (d->InUse && d->ID == set) return true;
        return false;
    }, 3000));
    // The strip must know that these pictures are borrowed from the type and don't belong to the
    // part.
    EXPECT_FALSE(strip->OwnPictures);
}

}  // namespace
