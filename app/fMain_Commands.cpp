// Keyboard commands on records: previous/next, date keys, copy, delete and
// copy buttons, export, quick search, new, cancel, refresh, save, scans.
#include "app/fMain.h"
#include "contacts/ContactsPage.h"
#include "devices/DevicesPage.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"
#include "projects/uProjList.h"

#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/RecordToolbar.h"
#include "platform/core/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// Goes from the focused control to its dataset through DataSetOf. Null comes back both when
// nothing has the focus and when the control has no dataset, so the callers test for it.
TDataSet* FocusedDataSet() { return TfrmMain::DataSetOf(QApplication::focusWidget()); }

// Moves one record on or back. A null or closed dataset is passed over, so a caller may hand in
// the result of a lookup by name unchecked.
void Step(TDataSet* ds, bool next)
{
    if (!ds || !ds->Active()) return;
    if (next) {
        ds->Next();
    } else {
        ds->Prior();
    }
}

// A query can be missing by name or present but closed; both count as not open.
bool Open(TDataSet* ds) { return ds && ds->Active(); }

// One row per page. The names are resolved with findChild when the key is pressed, so a row needs
// no pointer that would have to be kept valid.
struct TPageButtons {
    const char* page;
    const char* del;   // nullptr: none
    const char* copy;  // nullptr: none
};

// Ctrl+D and Ctrl+G click the delete and copy buttons of the shown page.
const TPageButtons kPageButtons[] = {
    {"tabBBauteil", "spBDelete", "spBCopy"},
    {"tabBGehause", "spBDelete1", "spBCopy1"},
    {"tabBKiste", "spBKDelete", "spBKCopy"},
    {"tabBLief", "spBDelete2", "spBCopy2"},
    {"tabPUebers", "spPDelete", "spPCopy"},
    {"tabPPos", "spPDelete1", "spPCopy1"},
    {"tabPHistorie", "spHDelete1", "spHCopy1"},
    {"tabPPDoku", "spPPDDelete", "spPPDCopy"},
    {"tabPVersion", "spPVDelete", nullptr},
    {"tabPKUeb", "spPKDelete", "spPKCopy"},
    {"tabPKPos", "spPKPDelete", "spPKPCopy"},
    {"tabPGUebers", "spPDelete", "spPCopy"},
    {"tabPGPos", "spPGDelete1", "spPGCopy1"},
    {"tabPGHistorie", "spHDelete2", "spHCopy2"},
    {"tabPGDoku", "spPGDDelete", "spPGDCopy"},
    {"tabPGVersion", "spPGVDelete", nullptr},
    {"tabPGKUeb", "spPGKDelete", "spPGKCopy"},
    {"tabPGKPos", "spPGKPDelete", "spPGKPCopy"},
    {"tabPEinzelgeraet", "spPEDelete", "spPECopy"},
    {"tabPDoku", "spPDDelete", "spPDCopy"},
    {"tabAdrUeb", "spADelete", "spACopy"},
    {"tabAdrKontakt", "spAKDelete", "spAKCopy"},
    {"tabExtraHistorie", "spHDelete", "spHCopy"},
    {"tabExtraWissen", "spWDelete", "spWCopy"},
    {"tabExtraMP3", "spMDelete", "spMCopy"},
    {"tabExtraLog", "spDebugClear", nullptr},
    {"tabExtraDatabase", "spDDelete", nullptr},
};

}  // namespace

// Lets the toolbar look up the dataset of a control. FindQuery reports a control without one by an
// exception, which is turned into null here so that key handling can go on.
TDataSet* TfrmMain::DataSetOf(QWidget* control)
{
    if (!control) return nullptr;
    try {
        return RecordToolbar().FindQuery(control);
    } catch (const EAbort&) {
        // An abort is passed on to the caller instead of being read as "no dataset". Handlers are
        // tried in order, so this one has to stay in front of the general one.
        throw;
    } catch (const std::exception&) {
        return nullptr;  // a control without a dataset
    }
}

// Compares the names one by one and takes the first match. An unknown name gives null, which Step,
// Open and SaveDataSet accept.
TZAbstractQuery* TfrmMain::Query(const QString& name) const
{
    for (TZAbstractQuery* q : queries_)
        if (q->Name == name) return q;
    return nullptr;
}

// Posts a pending edit, reads the dataset again and goes back to the record by its ID, since the
// row number may mean another record after the read.
void TfrmMain::RefreshDataSet(TDataSet* ds)
{
    if (!ds || !ds->Active()) return;
    TRACE(QStringLiteral("RefreshDataSet"));
    ClearListe(false);
    // Has to come before Refresh, so that what the user typed is written before the rows are read
    // again. If Post throws, nothing below is run.
    if (ds->IsEditing()) ds->Post();
    const TField* idField = ds->FindField(QStringLiteral("ID"));
    // 0 stands for "no record to return to": the dataset is empty or has no ID field. The Locate
    // below is then skipped.
    const qint64 id = idField && !ds->IsEmpty() ? idField->AsLargeInt() : 0;
    const int recNo = ds->RecNo();
    ds->Refresh();
    // A changed row number after Refresh means the position was not kept. The dataset is then
    // closed and opened in full, and the ID finds the record again.
    if (ds->RecNo() != recNo) {
        ds->Close();
        ds->Open();
    }
    if (id > 0) ds->Locate(QStringLiteral("ID"), id);
    CentreRecord(ds);
}

// Does nothing for a null, closed or unedited dataset. SaveCommand relies on this and calls it for
// the lists of a page without testing them first.
void TfrmMain::SaveDataSet(TDataSet* ds)
{
    if (ds && ds->Active() && ds->IsEditing()) {
        ds->Post();
        CentreRecord(ds);
    }
}

// Scrolls the grids of this window that show the dataset until the current row is in the middle.
// Several grids may share one dataset, so the search does not stop at the first.
void TfrmMain::CentreRecord(TDataSet* ds)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    for (QTableView* view : findChildren<QTableView*>())
        if (auto* grid = dynamic_cast<TDBGrid*>(view); grid && grid->DataSet() == ds) {
            QModelIndex i = grid->currentIndex();
            // A grid without a current cell takes the dataset's current row and column 0. The
            // column count is tested first because a model without columns has no such cell.
            if (!i.isValid() && grid->model()->columnCount() > 0) i = grid->model()->index(ds->CurrentRow(), 0);
            if (i.isValid()) grid->scrollTo(i, QAbstractItemView::PositionAtCenter);
        }
}

// Keys without modifiers beyond the page keys; true when consumed.
bool TfrmMain::RecordKeyDown(int key, bool keypad)
{
    QWidget* main = pgMain->currentWidget();
    const bool onSearch = main == Tab(QStringLiteral("tabSuche"));
    // Picks the result list by the checked radio button. With neither of the two checked, or with
    // the buttons not found, it is qSuch.
    auto searchResult = [this]() -> TDataSet* {
        auto checked = [this](const char* n) {
            auto* r = findChild<QRadioButton*>(QLatin1String(n));
            return r && r->isChecked();
        };
        if (checked("rbSuchHist")) return Query(QStringLiteral("qSuchH"));
        if (checked("rbSuchWissen")) return Query(QStringLiteral("qSuchW"));
        return Query(QStringLiteral("qSuch"));
    };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Outside the search page Enter is not consumed and stays with the focused control.
        if (!onSearch) return false;
        if (SearchEnter) SearchEnter();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!onSearch) return false;
        TDataSet* ds = searchResult();
        // With no open result list the arrow key is left to the control instead of being
        // swallowed.
        if (!Open(ds)) return false;
        Step(ds, key == Qt::Key_Down);
        return true;
    }
    case Qt::Key_Space:
        return DateKey(key);
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Just the keys of the number pad change a date; plus and minus of the main keyboard stay
        // ordinary characters.
        return keypad && DateKey(key);
    case Qt::Key_MediaStop:
        if (auto* b = findChild<QAbstractButton*>(QStringLiteral("spTimerStop")); b && b->isEnabled()) {
            b->click();
            return true;
        }
        return false;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
        // The order decides: the first enabled button is clicked. If start is disabled and pause
        // enabled, the key pauses; stop is reached when both others are disabled.
        for (const char* n : {"spTimerStart", "spTimerPause", "spTimerStop"})
            if (auto* b = findChild<QAbstractButton*>(QLatin1String(n)); b && b->isEnabled()) {
                b->click();
                return true;
            }
        return false;
    case Qt::Key_F11:
    case Qt::Key_F12: {
        // F11 and F12 take the dataset from the shown page, not from the focus, so they step
        // through the main list even while a detail field has the focus.
        TDataSet* ds = nullptr;
        auto q = [this](const char* n) { return Query(QLatin1String(n)); };
        if (main == Tab(QStringLiteral("tabBauteil"))) {
            ds = q("qBauteil");
        } else if (main == Tab(QStringLiteral("tabProjekt"))) {
            const QWidget* p = pgProjMain->currentWidget();
            // The pages not named here, among them tabPProjekt, step through qProjekt.
            ds = p == Tab(QStringLiteral("tabPDoku"))           ? q("qDoku")
                 : p == Tab(QStringLiteral("tabPGeraet"))       ? q("qPGeraet")
                 : p == Tab(QStringLiteral("tabPEinzelgeraet")) ? q("qPEinzel")
                                                                : q("qProjekt");
        } else if (main == Tab(QStringLiteral("tabAdr"))) {
            ds = q("qAdr");
        } else if (main == Tab(QStringLiteral("tabExtras"))) {
            const QWidget* e = pgExtra->currentWidget();
            ds = e == Tab(QStringLiteral("tabExtraDatabase"))   ? q("qDebug")
                 : e == Tab(QStringLiteral("tabExtraHistorie")) ? q("qHist")
                 : e == Tab(QStringLiteral("tabExtraWissen"))   ? q("qWissen")
                                                                : nullptr;
        } else if (main != Tab(QStringLiteral("tabTyp"))) {
            // The remaining main tabs go by the focus. On tabTyp ds stays null, and the keys do
            // nothing there.
            ds = FocusedDataSet();
        }
        // F12 goes forward, F11 back. The key counts as consumed even when ds is null or closed.
        Step(ds, key == Qt::Key_F12);
        return true;
    }
    default:
        return false;
    }
}

// Space: today into an empty date field; numpad +/-: a day later or earlier.
bool TfrmMain::DateKey(int key)
{
    // The result false gives the key back to the control, so a Space in an ordinary text field
    // still types a blank. That is why each condition that does not fit returns before anything is
    // changed.
    auto* edit = dynamic_cast<TDBEdit*>(QApplication::focusWidget());
    if (!edit || AppContext().ReadOnlyMode || edit->isReadOnly()) return false;
    TField* f = edit->Field();
    if (!f || !f->IsDateTimeType() || f->ReadOnly()) return false;
    TDataSet* ds = f->DataSet();
    // An empty dataset has no record to put a date into; the key must not create one.
    if (!ds || ds->IsEmpty()) return false;
    const bool empty = f->IsNull() || f->AsString().isEmpty();
    // Space needs an empty field, plus and minus a filled one. With a date already there Space
    // returns false here, and so does plus in an empty field, as there is no day to count from.
    if (key == Qt::Key_Space ? !empty : empty) return false;
    // The dataset must be in edit state before the field is set. The change is not posted here;
    // that is left to saving or leaving the record.
    if (!ds->IsEditing()) ds->Edit();
    // Space enters today at 00:00. Plus and minus go by calendar days and keep the time: 31
    // January 14:30 and plus give 1 February 14:30.
    if (key == Qt::Key_Space) f->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    else f->SetAsDateTime(f->AsDateTime().addDays(key == Qt::Key_Plus ? 1 : -1));
    return true;
}

// Next/previous record of the shown sub-page's dataset (Ctrl+F11/F12).
bool TfrmMain::SubPageStep(bool next)
{
    // Finds the sub-page shown under the current main tab and looks up its query in the table for
    // that tab. Pages without a row in the tables return false, and the key is not consumed.
    QWidget* main = pgMain->currentWidget();
    QWidget* page = nullptr;
    static const std::pair<const char*, const char*> parts[] = {{"tabBGehause", "qBVari"},
                                                                {"tabBKiste", "qBKiste"},
                                                                {"tabBLief", "qBAdr"},
                                                                {"tabBBestell", "qBBestell"},
                                                                {"tabBProjekt", "qBProjekt"}};
    static const std::pair<const char*, const char*> projects[] = {{"tabPPos", "qPPos"}, {"tabPHistorie", "qHist1"}};
    static const std::pair<const char*, const char*> addresses[] = {{"tabAdrKontakt", "qAdrK"}};
    // Reads page by reference, so page has to be set before pick is called, as the three branches
    // below do.
    auto pick = [&](const auto& table) -> TDataSet* {
        for (const auto& [tab, query] : table)
            if (page == Tab(QLatin1String(tab))) return Query(QLatin1String(query));
        return nullptr;
    };
    TDataSet* ds = nullptr;
    if (main == Tab(QStringLiteral("tabBauteil"))) {
        page = pgBauteil->currentWidget();
        ds = pick(parts);
    } else if (main == Tab(QStringLiteral("tabProjekt")) && pgProjMain->currentWidget() == Tab(QStringLiteral("tabPProjekt"))) {
        page = pgProjekt->currentWidget();
        ds = pick(projects);
    } else if (main == Tab(QStringLiteral("tabAdr"))) {
        page = pgAdr->currentWidget();
        ds = pick(addresses);
    }
    // Covers three cases at once: a main tab without tables, a sub-page without a row, and a query
    // that is missing or closed.
    if (!Open(ds)) return false;
    Step(ds, next);
    return true;
}

// Clicks a button by its object name, so a key runs the same handler as the mouse. False means the
// button was not found or is disabled; a disabled button thus blocks the key too.
bool TfrmMain::ClickNamed(const char* name)
{
    auto* b = findChild<QAbstractButton*>(QLatin1String(name));
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
}

// The delete (Ctrl+D) or copy (Ctrl+G) button of the shown page.
void TfrmMain::PageButton(bool del)
{
    // Deleting and copying are both refused in read-only mode and when ISO9001Konform is 1, before
    // a button is looked up.
    if (AppContext().ReadOnlyMode || AppContext().ISO9001Konform == 1) return;
    // GetActiveTab stops at the cost page itself. The steps below go one level further for it,
    // because the table names the inner cost pages.
    QWidget* page = GetActiveTab();
    // The cost pages have their own page controls; a single device's pages share its buttons.
    if (page == Tab(QStringLiteral("tabPKost"))) page = pgPKost->currentWidget();
    else if (page == Tab(QStringLiteral("tabPGKost"))) page = pgPGKost->currentWidget();
    else if (pgMain->currentWidget() == Tab(QStringLiteral("tabProjekt")) &&
             pgProjMain->currentWidget() == Tab(QStringLiteral("tabPEinzelgeraet")))
        page = Tab(QStringLiteral("tabPEinzelgeraet"));
    for (const TPageButtons& b : kPageButtons)
        if (page == Tab(QLatin1String(b.page))) {
            // A page with nullptr for the button still ends the search. Ctrl+G on tabPVersion does
            // nothing, and the toolbar fallback below is not reached.
            if (const char* n = del ? b.del : b.copy) ClickNamed(n);
            return;
        }
    // On these four main tabs a page missing from the table gets no fallback, or the toolbar would
    // act on whatever dataset the focus happens to belong to.
    const QWidget* main = pgMain->currentWidget();
    if (main == Tab(QStringLiteral("tabBauteil")) || main == Tab(QStringLiteral("tabProjekt")) ||
        main == Tab(QStringLiteral("tabAdr")) || main == Tab(QStringLiteral("tabExtras")))
        return;  // a page without such a button
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    // On the other main tabs the toolbar finds the dataset from the focused control, so without a
    // focus there is nothing to do.
    if (del) RecordToolbar().spDeleteClick(focus);
    else RecordToolbar().spCopyClick(focus);
}

// Ctrl+C: the selection of an edit, combo box or list.
void TfrmMain::CopyFocused()
{
    // Tries the kinds of control in turn, then the debug list. A control of another kind leaves
    // have false and the clipboard as it was.
    QWidget* focus = QApplication::focusWidget();
    QString text;
    bool have = false;
    if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        have = true;
        // A combo box that cannot be edited has no text selection, so its current entry is taken
        // whole. An editable one gives the selected part of its line edit.
        text = !combo->isEditable() ? combo->currentText()
                                    : (combo->lineEdit() ? combo->lineEdit()->selectedText() : QString());
    } else if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        have = true;
        text = edit->selectedText();
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(focus)) {
        have = true;
        // Qt separates the paragraphs of a selection with U+2029. It is turned into a line feed so
        // that the text pastes into other programs as separate lines.
        text = memo->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
    } else if (auto* list = qobject_cast<QListWidget*>(focus)) {
        // A list without a current item keeps the clipboard as it was instead of emptying it.
        have = list->currentItem() != nullptr;
        if (have) text = list->currentItem()->text();
    } else if (focus && focus == lstDebug) {
        // The debug list is a view over the log model, not a list widget.
        text = SelectedDebugLine();
        have = !text.isEmpty();
    }
    if (have) QApplication::clipboard()->setText(text);
}

// Clicks the export button that fits the shown page. The comma drops the result of ClickNamed: the
// key is consumed even if the button is disabled. False is returned on main tabs that have no
// export here.
bool TfrmMain::ExportCommand()
{
    QWidget* main = pgMain->currentWidget();
    if (main == Tab(QStringLiteral("tabBauteil"))) return ClickNamed("spBExp"), true;
    if (main == Tab(QStringLiteral("tabBestell"))) return ClickNamed("spOExp"), true;
    if (main == Tab(QStringLiteral("tabCase"))) return ClickNamed("spCExp"), true;
    if (main == Tab(QStringLiteral("tabExtras"))) {
        // Of the extra pages just the database page exports; on the others the key is consumed
        // without effect.
        if (pgExtra->currentWidget() == Tab(QStringLiteral("tabExtraDatabase"))) ClickNamed("spDExp");
        return true;
    }
    if (main == Tab(QStringLiteral("tabProjekt"))) {
        // Climbs from the focused control to its parents. With the focus in a grid on tabPPos the
        // positions are exported; if neither page is met on the way up, the project list is.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w == Tab(QStringLiteral("tabPPos"))) return ClickNamed("spPPExp"), true;
            if (w == Tab(QStringLiteral("tabPKPos"))) return ClickNamed("spPKPExp"), true;
        }
        ClickNamed("spPExp");
        return true;
    }
    return false;
}

// Focuses an edit through tmrSetFocus and selects its text, so that typing replaces it. A name
// that is not found is passed over.
void TfrmMain::FocusEdit(const char* name, bool afterStar)
{
    auto* ed = findChild<QLineEdit*>(QLatin1String(name));
    if (!ed) return;
    tmrSetFocus(ed);
    const QString t = ed->text();
    // Leaves a leading "*" out of the selection: for "*abc" it starts at 1 with length 3, so
    // typing replaces "abc" and the star stays. A lone "*" gives length 0, and nothing is
    // selected.
    if (afterStar && t.startsWith(QLatin1Char('*'))) ed->setSelection(1, int(t.size()) - 1);
    else ed->selectAll();
}

void TfrmMain::QuickSearchFocus()
{
    // Pairs a main tab with its search edit. On tabTyp and tabExtras, which have no row here,
    // Ctrl+F has no effect.
    static const std::pair<const char*, const char*> edits[] = {
        {"tabBauteil", "edSchnellsuche"},     {"tabProjekt", "edSchnellsucheProj"},
        {"tabBestell", "edSchnellsucheBest"}, {"tabSuche", "edSuch"},
        {"tabCase", "edSchnellsucheCase"},    {"tabKiste", "edSchnellsucheKiste"},
        {"tabAdr", "edSchnellsucheAdr"}};
    QWidget* main = pgMain->currentWidget();
    for (const auto& [tab, edit] : edits)
        if (main == Tab(QLatin1String(tab))) FocusEdit(edit, false);
}

namespace {
// Milliseconds of a clock that never goes back.
qint64 ScanClockMs()
{
    // Started by the first call and kept for the life of the program. The values have meaning only
    // as differences, and unlike the wall clock they do not jump when the system time is set.
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}
}  // namespace

// Ctrl+A starts a scan; its characters go to the buffer until the parser takes
// it. Until the second key shows the burst of a scanner, the start key is held:
// a user's Ctrl+A followed by typing goes back to the edit as select-all.
bool TfrmMain::CollectScan(QChar c, const QKeyEvent* key, QWidget* target)
{
    // Two times are taken: the wall clock for ScanTime and the steady clock for the gap between
    // two keys, which decides between a scanner and a user.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 ms = ScanClockMs();
    // Character 1 is Ctrl+A. On the order page "[" and ">" start a scan as well, but only while
    // spBestelltScanner is checked; otherwise they stay ordinary characters.
    bool start = c.unicode() == 1;
    if (!start && pgMain->currentWidget() == Tab(QStringLiteral("tabBestell")) &&
        (c == QLatin1Char('[') || c == QLatin1Char('>')))
        if (auto* b = findChild<QAbstractButton*>(QStringLiteral("spBestelltScanner")); b && b->isChecked())
            start = true;
    // Applies while just the start key is held. A second key later than ScanBurstMs shows a user;
    // one in time falls through and confirms the scan below.
    if (!ScanBuffer.isEmpty() && !scanConfirmed_ && ms - scanLastMs_ > ScanBurstMs) {
        // Typed at human speed: what was held goes back, this key takes its own way.
        ScanGiveBack();
        // ScanGiveBack has emptied the buffer. If this key is itself a start key it goes on and
        // begins a new scan, otherwise it is left to its control.
        if (!start) return false;
    }
    if (ScanBuffer.isEmpty() && !start) return false;
    // A confirmed scan may pause up to a second between characters. After 1001 ms the rest of it
    // is dropped, so that it does not run into the next scan.
    if (!ScanBuffer.isEmpty() && ScanTime.msecsTo(now) > 1000) ScanBuffer.clear();
    // Tested again because the line above may have emptied the buffer; the character must then be
    // a start key to be taken.
    if (ScanBuffer.isEmpty() && !start) return false;
    // First character: the key and its control are kept so that ScanGiveBack can send it again. A
    // call without a key event stores none, and then there is nothing to send back.
    if (ScanBuffer.isEmpty()) {
        scanConfirmed_ = false;
        scanHeld_.clear();
        scanHeldTarget_ = target;
        if (key) scanHeld_ << TScanHeldKey{key->key(), key->modifiers(), key->text()};
        // Created at the first scan and used again after that. It belongs to the window, which
        // deletes it.
        if (!tmrScanBurst_) {
            tmrScanBurst_ = new QTimer(this);
            tmrScanBurst_->setObjectName(QStringLiteral("tmrScanBurst"));
            tmrScanBurst_->setSingleShot(true);
            connect(tmrScanBurst_, &QTimer::timeout, this, [this] {
                CallGuarded([this] {
                    // No second key came at all. The conditions are tested again because the scan
                    // may have been confirmed or taken by the time the timer runs.
                    if (!scanConfirmed_ && !ScanBuffer.isEmpty()) ScanGiveBack();
                });
            });
        }
        // One millisecond more than the limit, as the gap test above is also "greater than".
        tmrScanBurst_->start(ScanBurstMs + 1);
    } else if (!scanConfirmed_) {
        // The second character came within the burst: this is a scanner. The held key is forgotten
        // for good and the timer stopped, so nothing is given back later. Further characters pass
        // both branches and are just appended.
        scanConfirmed_ = true;
        scanHeld_.clear();
        scanHeldTarget_ = nullptr;
        if (tmrScanBurst_) tmrScanBurst_->stop();
    }
    ScanBuffer += c;
    ScanTime = now;
    scanLastMs_ = ms;
    // Asked for after each character taken, since the end of a scan is not known here.
    if (RequestSearch) RequestSearch(4);
    return true;
}

namespace {

// Ctrl+R: the general refresh plus the special cases of the detail lists.
void RefreshCommand(TfrmMain& m, TDataSet* ds)
{
    if (!ds || !ds->Active()) return;
    auto q = [&m](const char* n) -> TDataSet* { return m.Query(QLatin1String(n)); };
    // 0 when the dataset is missing, closed or empty or has no ID field, so the result can go
    // straight into a parameter or a "keep > 0" test.
    auto id = [](TDataSet* d) {
        const TField* f = d && d->Active() && !d->IsEmpty() ? d->FindField(QStringLiteral("ID")) : nullptr;
        return f ? f->AsLargeInt() : 0;
    };
    // The detail lists are opened again under their owner's key, not just re-read.
    auto reopen = [&](TDataSet* d, const char* param, TDataSet* owner, qint64 keep = -1) {
        ClearListe(false);
        if (d->IsEditing()) d->Post();
        // A caller passes keep when the list has already been moved off its record; -1 means the
        // current record still is the right one. A passed 0 stays 0, and no record is looked for.
        if (keep < 0) keep = id(d);
        d->Close();
        // Set between Close and Open so that the query runs with the new key. An owner without a
        // record gives 0. The cast requires d to be a query, as those handed out by Query() are.
        if (TParam* p = static_cast<TZAbstractQuery*>(d)->Params.FindParam(QLatin1String(param))) p->SetValue(id(owner));
        d->Open();
        if (keep > 0) d->Locate(QStringLiteral("ID"), keep);
        m.CentreRecord(d);
    };
    // Dependent lists are read again at their record, without posting. The
    // contents lists have no ID of their own: their row is the stock row or variant.
    auto again = [&](TDataSet* d) {
        if (!d || !d->Active()) return;
        QString key;
        qint64 keep = 0;
        // The first of these fields that exists is used, so ID wins. A list that has just
        // BauteilVariante_ID is put back to its row by that field.
        for (const char* k : {"ID", "BauteilKiste_ID", "BauteilVariante_ID"}) {
            if (!d->FindField(QLatin1String(k))) continue;
            key = QLatin1String(k);
            keep = d->IsEmpty() ? 0 : d->FieldByName(key)->AsLargeInt();
            break;
        }
        d->Refresh();
        if (keep > 0) d->Locate(key, keep);
    };
    // The project and device pages: their positions are rebuilt with their
    // filters, their tree is read again with the list.
    TProjPage* twins[] = {m.Projects ? m.Projects->Page : nullptr, m.Projects ? m.Projects->DevicePage : nullptr};
    for (TProjPage* pg : twins) {
        if (!pg || !pg->Pos || ds != pg->Pos->q.get()) continue;
        ClearListe(false);
        if (ds->IsEditing()) ds->Post();
        // Read before the model is cleared and the positions are opened again, as the current row
        // is lost by that.
        const qint64 keep = id(ds);
        pg->Pos->Model.Clear();  // positions entered elsewhere count too
        pg->Pos->Reopen();
        if (keep > 0) ds->Locate(QStringLiteral("ID"), keep);
        m.CentreRecord(ds);
        return;
    }
    TDataSet *bVari = q("qBVari"), *bKiste = q("qBKiste"), *bAdr = q("qBAdr");
    // Variants hang on the part, boxes and suppliers on the variant. Each is opened again with the
    // ID of its own owner.
    if (ds == bVari) {
        reopen(ds, "BauteilID", q("qBauteil"));
        return;
    }
    if (ds == bKiste || ds == bAdr) {
        reopen(ds, "BauteilVarianteID", bVari);
        return;
    }
    // Reading the part again moves its lists to their first row: their rows are taken first.
    const QWidget* sub = m.pgBauteil ? m.pgBauteil->currentWidget() : nullptr;
    const bool part = ds == q("qBauteil");
    // These IDs are needed for a part alone. They must be read before RefreshDataSet, after which
    // the lists stand on another row.
    const qint64 keepVari = part ? id(bVari) : 0, keepAdr = part ? id(bAdr) : 0;
    m.RefreshDataSet(ds);
    for (TProjPage* pg : twins) {
        if (!pg || !pg->List || ds != pg->List->q.get()) continue;
        pg->TreeRefresh();  // keeps the selected node
        // The positions are rebuilt only while their tab is shown; else the history list is read
        // again if that is the tab in front.
        if (pg->Pos && pg->pgSub && pg->pgSub->currentWidget() == pg->posTab) {
            TDataSet* pos = pg->Pos->q.get();
            if (pos->IsEditing()) pos->Post();
            const qint64 keep = id(pos);
            pg->Pos->Model.Clear();
            pg->Pos->Reopen();
            if (keep > 0) pos->Locate(QStringLiteral("ID"), keep);
        } else if (pg->pgSub && m.Tab(QLatin1String(pg == twins[0] ? "tabPHistorie" : "tabPGHistorie")) == pg->pgSub->currentWidget()) {
            again(q(pg == twins[0] ? "qHist1" : "qHist2"));
        }
        return;
    }
    if (part) {
        // Just the list on the shown sub-page is opened again. keepVari is handed over because the
        // list's current row is no longer the user's.
        if (sub == m.Tab(QStringLiteral("tabBGehause")) && bVari && bVari->Active()) {
            reopen(bVari, "BauteilID", ds, keepVari);
        } else if (sub == m.Tab(QStringLiteral("tabBLief")) && bAdr && bAdr->Active()) {
            // The suppliers belong to the variant: back to it before they are read.
            if (bVari && bVari->Active() && keepVari > 0 && id(bVari) != keepVari) bVari->Locate(QStringLiteral("ID"), keepVari);
            reopen(bAdr, "BauteilVarianteID", bVari, keepAdr);
        }
    } else if (m.Contacts && ds == m.Contacts->qAdr) {
        // The address's own lists are not the window's: reached through the page.
        again(m.Contacts->qAdrB);
        again(m.Contacts->qAdrB1);
    } else if (ds == q("qGehause")) {
        again(q("qGehauseB"));
    } else if (ds == q("qKiste")) {
        again(q("qKisteB"));
    }
}

// Ctrl+S: the dataset, or when it is not edited the shown page's list.
void SaveCommand(TfrmMain& m, TDataSet* ds)
{
    if (!ds || !ds->Active()) return;
    // An edit in the focused dataset has priority: it is saved, and the lists of the page are left
    // for another Ctrl+S.
    if (ds->IsEditing()) {
        m.SaveDataSet(ds);
        return;
    }
    // The owner is not edited: the shown page's own list may be.
    auto q = [&m](const char* n) -> TDataSet* { return m.Query(QLatin1String(n)); };
    auto shown = [&m](QTabWidget* pg, const char* tab) { return pg && pg->currentWidget() == m.Tab(QLatin1String(tab)); };
    // Reached when the part itself has no changes. Only the list on the shown sub-page is tried,
    // and SaveDataSet ignores it if it is not edited.
    if (ds == q("qBauteil")) {
        if (shown(m.pgBauteil, "tabBGehause")) m.SaveDataSet(q("qBVari"));
        else if (shown(m.pgBauteil, "tabBLief")) m.SaveDataSet(q("qBAdr"));
    } else if (ds == q("qProjekt")) {
        if (shown(m.pgProjekt, "tabPPos")) m.SaveDataSet(q("qPPos"));
        else if (shown(m.pgProjekt, "tabPHistorie")) m.SaveDataSet(q("qHist1"));
        else if (shown(m.pgProjekt, "tabPKost")) {
            // The cost page shows two lists at once, so both are tried.
            m.SaveDataSet(q("qPKost"));
            m.SaveDataSet(q("qPKostPos"));
        }
    }
}

}  // namespace

// Ends a scan that was none and sends the held keys to their control as if they had just been
// typed. Called by the burst timer or by the next key, whichever comes first.
void TfrmMain::ScanGiveBack()
{
    // Copied before the members are cleared. The scan state is thus back at its start before any
    // event is sent, and handlers that run meanwhile find no scan in progress.
    const QList<TScanHeldKey> held = scanHeld_;
    // Becomes null when the control is destroyed, which a key handler may do between two events.
    QPointer<QWidget> target = scanHeldTarget_;
    scanHeld_.clear();
    scanHeldTarget_ = nullptr;
    scanConfirmed_ = false;
    ScanBuffer.clear();
    if (tmrScanBurst_) tmrScanBurst_->stop();
    if (!target) return;
    // eventFilter and ScanKey look at this flag and let the keys pass. Without it the repeated
    // Ctrl+A would start a scan again and be held once more.
    scanReplaying_ = true;
    for (const TScanHeldKey& k : held) {
        if (!target) break;
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, k.text);
        // The press may have closed the control, so the pointer is tested again before the
        // release.
        if (target) QApplication::sendEvent(target, &release);
    }
    scanReplaying_ = false;
}

// The record commands of FormUTF8KeyPress; true when c is one of them.
bool TfrmMain::RecordCommand(QChar c)
{
    // The cases are the control characters of Ctrl with a letter, A being 1: Ctrl+C is 3, Ctrl+S
    // is 19. FormUTF8KeyPress asks here after the scan buffer has declined the character.
    const bool onExtras = pgMain->currentWidget() == Tab(QStringLiteral("tabExtras"));
    const bool onDatabasePage = onExtras && pgExtra->currentWidget() == Tab(QStringLiteral("tabExtraDatabase"));
    switch (c.unicode()) {
    case 3:  // Ctrl+C
        CopyFocused();
        return true;
    case 4:  // Ctrl+D
        PageButton(true);
        return true;
    case 5:  // Ctrl+E
        // The one command that can decline: on a main tab without an export the key goes on to the
        // control.
        return ExportCommand();
    case 6:  // Ctrl+F
        QuickSearchFocus();
        return true;
    case 7:  // Ctrl+G
        PageButton(false);
        return true;
    case 11:  // Ctrl+K
        // Depends on spBVerwandt being enabled and the handler being set. On the part tab the
        // button is passed as the sender, elsewhere the widget spKFach; the key is consumed in any
        // case.
        if (auto* b = findChild<QAbstractButton*>(QStringLiteral("spBVerwandt")); b && b->isEnabled() && spFachClick) {
            if (pgMain->currentWidget() == Tab(QStringLiteral("tabBauteil"))) spFachClick(b);
            else spFachClick(findChild<QWidget*>(QStringLiteral("spKFach")));
        }
        return true;
    case 14:  // Ctrl+N
        // The toolbar finds the dataset from the focus. In read-only mode and on the extra pages
        // the key is consumed without effect.
        if (!AppContext().ReadOnlyMode && !onExtras)
            if (QWidget* focus = QApplication::focusWidget()) RecordToolbar().spNewClick(focus);
        return true;
    case 16:  // Ctrl+P
        // Of the extra pages only the database page prints; PrintDataset is a hook that may be
        // unset.
        if (!onExtras || onDatabasePage)
            if (TDataSet* ds = FocusedDataSet(); ds && AppContext().PrintDataset) AppContext().PrintDataset(ds);
        return true;
    case 17:  // Ctrl+Q
        // In a memo Ctrl+Q does not cancel the record; the key is consumed there all the same.
        if ((!onExtras || onDatabasePage) && !dynamic_cast<TDBMemo*>(QApplication::focusWidget()))
            if (QWidget* focus = QApplication::focusWidget()) RecordToolbar().spAbortClick(focus);
        return true;
    case 18:  // Ctrl+R
        RefreshCommand(*this, FocusedDataSet());
        return true;
    case 19:  // Ctrl+S
        // In read-only mode nothing is posted, but the key is consumed.
        if (!AppContext().ReadOnlyMode) SaveCommand(*this, FocusedDataSet());
        return true;
    case 29:  // Ctrl+]
        if (GetActiveTab() == Tab(QStringLiteral("tabBGehause"))) FocusEdit("edLagerMani", false);
        return true;
    default:
        return false;
    }
}
