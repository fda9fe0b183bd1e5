// Keyboard commands, tab history, bookmarks and page changes of the main window.
#include "app/fMain.h"

#include "app/Globals.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/InfoStatistik.h"
#include "db/RecordToolbar.h"
#include "db/fSqlConsole.h"
#include "online/fHilfe.h"
#include "platform/core/Exceptions.h"
#include "platform/db/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>

namespace {
// Tab history entries keep their indexes apart, so an index of 10 or more
// reads back as one number.
const QChar kPathSep = QLatin1Char('.');

// Gives the index a page control had before a change. Qt already reports the new index by then, so
// the old one is handed in for the control that changed; the others still stand where they were. A
// negative before means the current index.
int IndexOf(const QTabWidget* pg, const QTabWidget* changed, int before)
{
    return pg == changed && before >= 0 ? before : pg->currentIndex();
}

// The page that belongs to that index, or null if the index has no page.
QWidget* PageAt(const QTabWidget* pg, const QTabWidget* changed, int before)
{
    return pg->widget(IndexOf(pg, changed, before));
}

// Under X11 and Wayland Shift+3 arrives as the shifted symbol ("#", "§" on a
// German keyboard); the key's scan code still names the digit key of the
// main keyboard (evdev codes + 8: keys 1 to 9 are 10 to 18, key 0 is 19).
int DigitKeyOfScanCode(quint32 scan)
{
    // Scan codes are numbered differently on other platforms, so 0, meaning "no digit", is
    // returned there.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) return 0;
    // Scan code 12 gives Key_1 + 2, which is Key_3. The digit 0 lies behind the 9 on the keyboard
    // and needs its own line.
    if (scan >= 10 && scan <= 18) return Qt::Key_1 + int(scan - 10);
    if (scan == 19) return Qt::Key_0;
    return 0;
}

// The character a wedge scanner means by a key: its text, or, where the
// platform gives none, the control character of Ctrl with a letter or with
// [, backslash, ], ^ or _ (GS is Ctrl+], RS Ctrl+^ or Ctrl+Shift+6), and CR for Enter.
QChar WedgeChar(const QKeyEvent* ke)
{
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
    const int key = ke->key();
    // Ctrl with Alt is AltGr on some systems: its text is the character.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        // Ctrl+A gives 1, the start of a scan, and Ctrl+Z 26. Letters go by the key, whatever text
        // the platform delivers.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return QChar(key - Qt::Key_A + 1);
        // A control character supplied by the platform has priority over the table below, which
        // goes by key names.
        if (!ke->text().isEmpty() && ke->text().at(0).unicode() < 32) return ke->text().at(0);
        const bool shift = mods & Qt::ShiftModifier;
        if (key == Qt::Key_BracketLeft) return QChar(0x1B);
        if (key == Qt::Key_Backslash) return QChar(0x1C);
        if (key == Qt::Key_BracketRight) return QChar(0x1D);
        // The key may be reported as the shifted symbol or as the digit with Shift, depending on
        // platform and layout, so both forms are accepted here and in the next line.
        if (key == Qt::Key_AsciiCircum || (shift && key == Qt::Key_6)) return QChar(0x1E);
        if (key == Qt::Key_Underscore || (shift && key == Qt::Key_Minus)) return QChar(0x1F);
    }
    // Just the first character; the callers pass the rest of a longer text to CollectScan
    // themselves.
    if (!ke->text().isEmpty()) return ke->text().at(0);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return QChar(0x0D);
    if (key == Qt::Key_Tab) return QChar(0x09);
    // A null character means the key stands for none, such as Shift on its own. Callers then leave
    // the scan buffer alone.
    return QChar();
}
}  // namespace

QString TfrmMain::TabPath(QTabWidget* changed, int before) const
{
    QStringList parts{QString::number(IndexOf(pgMain, changed, before))};
    // The branches follow the pages from before the change. Going by the current page would join
    // the old main index with the sub-pages of the new tab.
    const QWidget* main = PageAt(pgMain, changed, before);
    auto add = [&](const QTabWidget* pg) { parts << QString::number(IndexOf(pg, changed, before)); };
    if (main == Tab(QStringLiteral("tabBauteil"))) {
        add(pgBauteil);
    } else if (main == Tab(QStringLiteral("tabProjekt"))) {
        add(pgProjMain);
        const QWidget* p = PageAt(pgProjMain, changed, before);
        if (p == Tab(QStringLiteral("tabPProjekt"))) {
            add(pgProjekt);
            if (PageAt(pgProjekt, changed, before) == Tab(QStringLiteral("tabPKost"))) add(pgPKost);
        } else if (p == Tab(QStringLiteral("tabPGeraet"))) {
            add(pgGeraet);
            const QWidget* g = PageAt(pgGeraet, changed, before);
            if (g == Tab(QStringLiteral("tabPGPos"))) add(pgGeraetPos);
            else if (g == Tab(QStringLiteral("tabPGKost"))) add(pgPGKost);
        }
    } else if (main == Tab(QStringLiteral("tabAdr"))) {
        add(pgAdr);
    } else if (main == Tab(QStringLiteral("tabExtras"))) {
        add(pgExtra);
    }
    return parts.join(kPathSep);
}

// Appends the state before a change and drops the oldest entry beyond 50, so the history does not
// grow without limit.
void TfrmMain::RecordTabPath(QTabWidget* changed, int before)
{
    TabHistory << TabPath(changed, before);
    if (TabHistory.size() > 50) TabHistory.removeFirst();
}

void TfrmMain::TabBack()
{
    if (TabHistory.isEmpty()) return;
    // Stays at -1 during the page changes below and goes back to 0 after the last one, which sets
    // them apart from a change by the user.
    pgMainTag_ = -1;
    const QStringList parts = TabHistory.last().split(kPathSep);
    // A path that ends early gives 0, the first page, for the levels it does not have.
    auto at = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    // The outer control is set first: which inner control the next number belongs to depends on
    // the page that is now shown.
    pgMain->setCurrentIndex(at(0));
    const QWidget* main = pgMain->currentWidget();
    if (main == Tab(QStringLiteral("tabBauteil"))) {
        pgBauteil->setCurrentIndex(at(1));
    } else if (main == Tab(QStringLiteral("tabProjekt"))) {
        pgProjMain->setCurrentIndex(at(1));
        if (pgProjMain->currentWidget() == Tab(QStringLiteral("tabPProjekt"))) {
            pgProjekt->setCurrentIndex(at(2));
            if (pgProjekt->currentWidget() == Tab(QStringLiteral("tabPKost"))) pgPKost->setCurrentIndex(at(3));
        } else if (pgProjMain->currentWidget() == Tab(QStringLiteral("tabPGeraet"))) {
            pgGeraet->setCurrentIndex(at(2));
            if (pgGeraet->currentWidget() == Tab(QStringLiteral("tabPGPos"))) pgGeraetPos->setCurrentIndex(at(3));
            else if (pgGeraet->currentWidget() == Tab(QStringLiteral("tabPGKost"))) pgPGKost->setCurrentIndex(at(3));
        }
    } else if (main == Tab(QStringLiteral("tabAdr"))) {
        pgAdr->setCurrentIndex(at(1));
    } else if (main == Tab(QStringLiteral("tabExtras"))) {
        pgExtra->setCurrentIndex(at(1));
    }
    pgMainTag_ = 0;
    // Removed at the end, so that the next Ctrl+T goes one step further back.
    TabHistory.removeLast();
}

// Goes down from the main tab to the shown sub-page and returns the page itself, not its page
// control. The cost pages and pgGeraetPos are not entered; PageButton resolves the cost pages on
// its own.
QWidget* TfrmMain::GetActiveTab() const
{
    QWidget* main = pgMain->currentWidget();
    if (main == Tab(QStringLiteral("tabBauteil"))) return pgBauteil->currentWidget();
    if (main == Tab(QStringLiteral("tabProjekt"))) {
        QWidget* p = pgProjMain->currentWidget();
        if (p == Tab(QStringLiteral("tabPProjekt"))) return pgProjekt->currentWidget();
        if (p == Tab(QStringLiteral("tabPGeraet"))) return pgGeraet->currentWidget();
        if (p == Tab(QStringLiteral("tabPEinzelgeraet"))) return pgProjektEinzel->currentWidget();
        // A project page without sub-pages of its own, such as tabPDoku, stands for itself.
        return p;
    }
    if (main == Tab(QStringLiteral("tabAdr"))) return pgAdr->currentWidget();
    if (main == Tab(QStringLiteral("tabExtras"))) return pgExtra->currentWidget();
    return main;
}

// Finds the page control nearest to a control, which may be the control itself. Ctrl+PageUp and
// Ctrl+PageDown use it to turn the innermost pages around the focus.
QTabWidget* TfrmMain::FindPageControl(QWidget* control)
{
    if (!control) return nullptr;
    for (QWidget* w = control; w; w = w->parentWidget())
        if (auto* pg = qobject_cast<QTabWidget*>(w)) return pg;
    // A control outside any page control falls back to the one that holds the active page. The
    // exception follows only if that search finds none either.
    for (QWidget* w = GetActiveTab(); w; w = w->parentWidget())
        if (auto* pg = qobject_cast<QTabWidget*>(w)) return pg;
    throw Exception(QStringLiteral("PageControl not found!"));
}

namespace {
// 0 stands for no record: the dataset is missing, closed or empty, or has no ID.
qint64 CurrentID(TDataSet* ds)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
    TField* f = ds->FindField(QStringLiteral("ID"));
    return f ? qint64(f->AsFloat()) : 0;
}
}  // namespace

// Stores the shown pages and the current records in one of ten slots. Qt's digit keys have the
// same values as the characters '0' to '9', so '3' gives slot 3.
void TfrmMain::ShortCutSave(int keyCode)
{
    if (keyCode < '0' || keyCode > '9') return;
    TRACE(QStringLiteral("ShortCutSave"));
    TShortCutSlot& s = ShortCuts[keyCode - '0'];
    // Clears what an earlier bookmark left, or its second and third dataset could survive in the
    // new one.
    s = TShortCutSlot();
    // -1 marks a slot that can be restored, 0 one that cannot. It starts as usable and is taken
    // back below if there is no open dataset.
    s.State = -1;
    // The order is fixed: ShortCutRestore reads these entries by position, pgMain as 0 up to
    // pgExtra as 7. A new entry belongs at the end.
    s.Pages = {pgMain->currentWidget(), pgBauteil->currentWidget(), pgProjMain->currentWidget(),
               pgProjekt->currentWidget(), pgPKost->currentWidget(), pgGeraet->currentWidget(),
               pgAdr->currentWidget(), pgExtra->currentWidget()};
    QWidget* main = pgMain->currentWidget();
    if (main == Tab(QStringLiteral("tabProjekt"))) {
        const QWidget* p = pgProjMain->currentWidget();
        const char* name = p == Tab(QStringLiteral("tabPProjekt"))   ? "tabPProjekt"
                           : p == Tab(QStringLiteral("tabPGeraet")) ? "tabPGeraet"
                           : p == Tab(QStringLiteral("tabPDoku"))   ? "tabPDoku"
                                                                    : nullptr;
        // A project page not named above leaves DataSet1 null, and with that the slot becomes
        // unusable.
        if (name) s.DataSet1 = DataSetOf(Tab(QLatin1String(name)));
    } else if (main == Tab(QStringLiteral("tabExtras"))) {
        s.DataSet1 = DataSetOf(pgExtra->currentWidget());
    } else if (main == Tab(QStringLiteral("tabBauteil"))) {
        // The part itself: the tab's own lookup would give the shown sub page's list.
        s.DataSet1 = Query(QStringLiteral("qBauteil"));
    } else {
        s.DataSet1 = DataSetOf(main);
    }
    if (s.DataSet1 && s.DataSet1->Active()) s.ID1 = CurrentID(s.DataSet1);
    else s.State = 0;
    if (s.State == -1) {
        if (main == Tab(QStringLiteral("tabBauteil"))) {
            s.DataSet2 = DataSetOf(pgBauteil->currentWidget());
        } else if (main == Tab(QStringLiteral("tabProjekt")) && pgProjMain->currentWidget() == Tab(QStringLiteral("tabPProjekt"))) {
            // The cost page shows two lists at once, so both of their records are kept, the second
            // in DataSet3.
            if (pgProjekt->currentWidget() == Tab(QStringLiteral("tabPKost"))) {
                s.DataSet2 = DataSetOf(Tab(QStringLiteral("tabPKUeb")));
                s.DataSet3 = DataSetOf(Tab(QStringLiteral("tabPKPos")));
            } else {
                s.DataSet2 = DataSetOf(pgProjekt->currentWidget());
            }
        } else if (main == Tab(QStringLiteral("tabProjekt")) && pgProjMain->currentWidget() == Tab(QStringLiteral("tabPGeraet"))) {
            s.DataSet2 = DataSetOf(pgGeraet->currentWidget());
        } else if (main == Tab(QStringLiteral("tabAdr"))) {
            s.DataSet2 = DataSetOf(Tab(QStringLiteral("tabAdrKontakt")));
        }
        // A sub-page may lead to the same dataset as its owner; it is then kept once and not
        // searched twice on restore.
        if (s.DataSet2 == s.DataSet1) s.DataSet2 = nullptr;
    }
    if (s.State == 0 && main == Tab(QStringLiteral("tabExtras"))) {
        const QWidget* e = pgExtra->currentWidget();
        // These extra pages can be bookmarked without an open dataset. The slot is made usable
        // again, and restoring it shows the page.
        for (const char* n : {"tabExtraCalc", "tabExtraLog", "tabExtraDatabase", "tabExtraInfo", "tabExtraTerminal"})
            if (e == Tab(QLatin1String(n))) s.State = -1;
    }
    if (s.DataSet2 && s.DataSet2->Active()) s.ID2 = CurrentID(s.DataSet2);
    if (s.DataSet3 && s.DataSet3->Active()) s.ID3 = CurrentID(s.DataSet3);
}

// Shows the stored pages from the outside in and then goes to the stored records. A slot without a
// usable bookmark changes nothing.
void TfrmMain::ShortCutRestore(int keyCode)
{
    if (keyCode < '0' || keyCode > '9') return;
    TRACE(QStringLiteral("ShortCutRestore"));
    const TShortCutSlot& s = ShortCuts[keyCode - '0'];
    if (s.State == 0) return;
    auto show = [&](QTabWidget* pg, int i) {
        // A page is shown only if it is still part of its page control; otherwise the control
        // stays where it is.
        if (i < s.Pages.size() && s.Pages[i] && pg->indexOf(s.Pages[i]) >= 0) pg->setCurrentWidget(s.Pages[i]);
    };
    show(pgMain, 0);
    // Read again after the change, as the inner controls to set depend on the main tab that is
    // really shown now.
    QWidget* main = pgMain->currentWidget();
    if (main == Tab(QStringLiteral("tabBauteil"))) {
        show(pgBauteil, 1);
    } else if (main == Tab(QStringLiteral("tabProjekt"))) {
        show(pgProjMain, 2);
        if (pgProjMain->currentWidget() == Tab(QStringLiteral("tabPProjekt"))) {
            show(pgProjekt, 3);
            if (pgProjekt->currentWidget() == Tab(QStringLiteral("tabPKost"))) show(pgPKost, 4);
        } else if (pgProjMain->currentWidget() == Tab(QStringLiteral("tabPGeraet"))) {
            show(pgGeraet, 5);
        }
    } else if (main == Tab(QStringLiteral("tabAdr"))) {
        show(pgAdr, 6);
    } else if (main == Tab(QStringLiteral("tabExtras"))) {
        show(pgExtra, 7);
    }
    if (!s.DataSet1) return;
    auto go = [this](TDataSet* ds, qint64 id) {
        // A record that is no longer found is passed over without a message, and the grid is not
        // scrolled.
        if (ds && ds->Active() && ds->Locate(QStringLiteral("ID"), id)) CentreRecord(ds);
    };
    // The owner goes first, since its detail lists depend on it; their records are looked up once
    // it stands on the right one.
    go(s.DataSet1, s.ID1);
    go(s.DataSet2, s.ID2);
    go(s.DataSet3, s.ID3);
}

namespace {
// The next visible page, wrapping.
void NextVisiblePage(QTabWidget* pg)
{
    const int n = pg->count();
    // With 4 pages and the last one shown, step 1 gives (3 + 1) % 4 = 0, the first page. The last
    // step comes back to the current page, so the loop ends even if no other page can be shown.
    // Without pages it does not run.
    for (int step = 1; step <= n; ++step) {
        const int i = (pg->currentIndex() + step) % n;
        if (pg->isTabVisible(i) && pg->isTabEnabled(i)) {
            pg->setCurrentIndex(i);
            return;
        }
    }
}
}  // namespace

bool TfrmMain::FormKeyDown(int key, Qt::KeyboardModifiers mods)
{
    // Number pad keys carry a modifier of their own. It is remembered and taken off, or the
    // comparisons with exact modifiers below would fail for them.
    const bool keypad = mods & Qt::KeypadModifier;
    mods &= ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && key == Qt::Key_F1) {
        btnHelpClick();
        return true;
    }
    if (mods == Qt::NoModifier) {
        // In the order of the keys F2 to F10: F5 is index 3, tabSuche, and F8 is index 6, tabTyp.
        // Moving an entry changes its key, and the special cases below go by the key.
        static const char* const tabs[] = {"tabBauteil", "tabProjekt", "tabBestell", "tabSuche", "tabCase",
                                           "tabKiste", "tabTyp", "tabAdr", "tabExtras"};
        if (key >= Qt::Key_F2 && key <= Qt::Key_F10) {
            pgMain->setCurrentWidget(Tab(QLatin1String(tabs[key - Qt::Key_F2])));
            // Focuses the search text behind a leading "*", so a search starting with the star can
            // be retyped at once.
            if (key == Qt::Key_F5) FocusEdit("edSuch", true);
            if (key == Qt::Key_F8)
                if (QWidget* tree = findChild<QWidget*>(QStringLiteral("tvTyp"))) tmrSetFocus(tree);
            return true;
        }
        return RecordKeyDown(key, keypad);
    }
    if (mods == Qt::ControlModifier) {
        // Only the digits of the main keyboard are bookmarks.
        if (key >= Qt::Key_0 && key <= Qt::Key_9 && !keypad) {
            // Consumed even when the slot is empty, so the digit does not reach the control.
            ShortCutRestore(key);
            return true;
        }
        if (key == Qt::Key_F11 || key == Qt::Key_F12) return SubPageStep(key == Qt::Key_F12);
        if (key >= Qt::Key_F2 && key <= Qt::Key_F10) {
            // Ctrl with any of F2 to F10 turns the sub-pages of the shown main tab by one. Tabs
            // without sub-pages consume the key without effect.
            QWidget* main = pgMain->currentWidget();
            QTabWidget* pg = main == Tab(QStringLiteral("tabBauteil")) ? pgBauteil
                             : main == Tab(QStringLiteral("tabProjekt")) ? pgProjekt
                             : main == Tab(QStringLiteral("tabAdr"))     ? pgAdr
                             : main == Tab(QStringLiteral("tabExtras"))  ? pgExtra
                                                                         : nullptr;
            if (pg) NextVisiblePage(pg);
            return true;
        }
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            QTabWidget* pg = FindPageControl(QApplication::focusWidget() ? QApplication::focusWidget() : pgMain);
            if (!pg) return false;
            const int i = pg->currentIndex() + (key == Qt::Key_PageUp ? -1 : 1);
            // There is no wrapping here, unlike with Ctrl and the function keys. At the first or
            // last page the key is left to the control.
            if (i < 0 || i >= pg->count()) return false;
            pg->setCurrentIndex(i);
            // Moves the focus into the new page, so that a repeated key finds the same page
            // control again through the focus.
            if (pg->currentWidget()) pg->currentWidget()->setFocus();
            return true;
        }
        return false;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        // Shift turns the digits into other keys on some layouts; the scan keeps them.
        if (key >= Qt::Key_0 && key <= Qt::Key_9 && !keypad) {
            ShortCutSave(key);
            return true;
        }
    }
    return false;
}

bool TfrmMain::FormUTF8KeyPress(QChar c)
{
    // A null character carries no command and is reported as handled.
    if (c.isNull()) return true;
    // The order matters: a running scan takes its characters first, or the control characters
    // inside it would run as commands.
    if (CollectScan(c)) return true;
    if (RecordCommand(c)) return true;
    switch (c.unicode()) {
    case 2:  // Ctrl+B
        stBarDblClick(0);
        return true;
    case 20:  // Ctrl+T
        TabBack();
        return true;
    case 23:  // Ctrl+W
        // The extra page is chosen before the main tab, because pgMainChange calls pgExtraChange,
        // which reads the page shown at that moment.
        pgExtra->setCurrentWidget(Tab(QStringLiteral("tabExtraWissen")));
        pgMain->setCurrentWidget(Tab(QStringLiteral("tabExtras")));
        return true;
    default:
        return false;
    }
}

// Offers a key to the scan buffer alone, without the shortcuts. True means the scan took it and
// the caller should not handle it further.
bool TfrmMain::ScanKey(const QKeyEvent* ke, QWidget* target)
{
    // Keys being sent again by ScanGiveBack have to reach their control.
    if (scanReplaying_ || !ke) return false;
    const QChar c = WedgeChar(ke);
    if (c.isNull() || !CollectScan(c, ke, target)) return false;
    // One key event may carry several characters. The first went in with the key, the others
    // follow without it, as there is just one key to hold.
    for (qsizetype i = 1; i < ke->text().size(); ++i) CollectScan(ke->text().at(i));
    return true;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    // The user's next action: the message of the last command has been seen.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) statusHeld_ = false;
    if (e->type() == QEvent::Show) NoteLayoutShown(watched);
    if (e->type() == QEvent::Show || e->type() == QEvent::Resize) FollowSplitRestore(watched);
    if (e->type() == QEvent::Enter) StatusTipOnEnter(watched);
    if (e->type() == QEvent::MouseButtonDblClick &&
        (watched == stBar || watched == stBarPanel0 || watched == stBarPanel1)) {
        auto* me = static_cast<QMouseEvent*>(e);
        // The click may come from one of the panels, whose coordinates start at its own edge.
        // stBarDblClick expects a position within the whole status bar.
        const QPoint p = static_cast<QWidget*>(watched)->mapTo(stBar, me->position().toPoint());
        CallGuarded([this, p] { stBarDblClick(p.x()); });
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        // A start key given back after all: the control's own handling.
        if (scanReplaying_) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != this) return false;
        QWidget* focus = QApplication::focusWidget();
        // Qt offers an ignored key to the parents of the control one after the other, and each of
        // them may come through this filter. Handling just the focused widget, or the window when
        // there is no focus, keeps a command from running more than once.
        if (focus ? w != focus : w != this) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        int key = ke->key();
        // Asked only when the key is not already a digit. Where Shift+3 arrives as a symbol, this
        // gives Key_3 back, so FormKeyDown can save the bookmark.
        if (ke->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) && (key < Qt::Key_0 || key > Qt::Key_9))
            if (const int digit = DigitKeyOfScanCode(ke->nativeScanCode())) key = digit;
        bool handled = false;
        CallGuarded([&] {
            // A scan being typed takes its characters before any shortcut: a wedge
            // types RS as Ctrl+Shift+6 and GS as Ctrl+], which are shortcuts too.
            if (const QChar c = WedgeChar(ke); !c.isNull()) {
                // Passes the event and its control along, so that a start key can be given back if
                // no scan follows.
                handled = CollectScan(c, ke, w);
                for (qsizetype i = 1; handled && i < ke->text().size(); ++i) CollectScan(ke->text().at(i));
                if (handled) return;
            }
            // The key is tried as a shortcut first. Only when it is none does its text go on to
            // the commands that work with control characters.
            handled = FormKeyDown(key, ke->modifiers());
            if (!handled && !ke->text().isEmpty()) {
                // Ctrl+letter arrives as the letter; the commands use the control character.
                QChar c = ke->text().at(0);
                if ((ke->modifiers() & Qt::ControlModifier) && ke->key() >= Qt::Key_A && ke->key() <= Qt::Key_Z)
                    c = QChar(ke->key() - Qt::Key_A + 1);
                // CollectScan is asked again inside, without the key event. It has just declined
                // this key, so normally the commands get it.
                handled = FormUTF8KeyPress(c);
            }
        });
        // True keeps the key from the control; false lets the control handle it in its usual way.
        return handled;
    }
    return QMainWindow::eventFilter(watched, e);
}

// Runs after the main tab has changed. It first settles unsaved records, then prepares the new
// page through its PageShown entry and recalculates the window.
void TfrmMain::pgMainChange()
{
    if (!DB.Connected()) return;
    TRACE(QStringLiteral("pgMainChange"));
    if (!LeaveRefusedRecords()) {
        // Back to the tab of the record, still unsaved.
        const QSignalBlocker quiet(pgMain);
        // The signals are blocked, or going back would call this method again. Before the first
        // accepted change there is no page to go back to.
        if (pgMainShown_) pgMain->setCurrentWidget(pgMainShown_);
        return;
    }
    // Noted after the records have been settled, so it names the last page that was really
    // entered.
    pgMainShown_ = pgMain->currentWidget();
    QWidget* main = pgMain->currentWidget();
    if (main == Tab(QStringLiteral("tabSuche"))) {
        ErrMsgStep(QStringLiteral("pgMainChange1"));
        PrepareSearchEdit("edSuch");
    }
    if (main == Tab(QStringLiteral("tabExtras"))) {
        // The extra tab has pages of its own; pgExtraChange looks up the entry of the shown one in
        // PageShown.
        pgExtraChange();
    } else if (main) {
        // Entries are found by the object name of the page. A page may have none, or one with an
        // empty function, and both are passed over.
        if (auto it = PageShown.constFind(main->objectName()); it != PageShown.constEnd() && *it) (*it)();
    }
    FormNeuberechnung();
}

void TfrmMain::pgExtraChange()
{
    if (!DB.Connected()) {
        // Without a database nothing is loaded, but the window is still recalculated for the new
        // page.
        FormNeuberechnung();
        return;
    }
    TRACE(QStringLiteral("pgExtraChange"));
    QWidget* page = pgExtra->currentWidget();
    if (page == Tab(QStringLiteral("tabExtraInfo"))) {
        CalcInfoStatistik(grdInfoStat);
    } else if (page == Tab(QStringLiteral("tabExtraDatabase"))) {
        ErrMsgStep(QStringLiteral("pgExtraChange2"));
        // The console may not exist yet; the page is then shown without its tree being filled.
        if (SqlConsole) SqlConsole->FillDatabaseTree();
    } else if (page == Tab(QStringLiteral("tabExtraTermin"))) {
        ErrMsgStep(QStringLiteral("pgExtraChange1"));
        PrepareSearchEdit("edTerminSuch");
    }
    // Runs after the fixed steps above, so an entry in PageShown adds to them and does not replace
    // them.
    if (page)
        if (auto it = PageShown.constFind(page->objectName()); it != PageShown.constEnd() && *it) (*it)();
    FormNeuberechnung();
}

// Focus later; an empty text becomes "*", and typing replaces what follows a leading "*".
void TfrmMain::PrepareSearchEdit(const char* name)
{
    // The star must be in place before FocusEdit is called, which reads the text to decide what to
    // select.
    if (auto* ed = findChild<QLineEdit*>(QLatin1String(name)); ed && ed->text().isEmpty()) ed->setText(QStringLiteral("*"));
    FocusEdit(name, true);
}
