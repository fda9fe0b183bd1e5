// The main window's entries in the layout file: restored once at creation,
// written at destruction only where a value changed.
#include "app/fMain.h"

#include "app/Globals.h"
#include "common/QxUtilK.h"
#include "common/TableFile.h"
#include "common/uErrMessages.h"
#include "extras/uTerminal.h"
#include "platform/core/StringList.h"
#include "platform/db/Query.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

namespace {

// Each entry is both a key of the layout file, as spelled here with "frmMain." in front, and
// through ControlName the name of the control whose height is meant. Respelling an entry therefore
// orphans the value users have already stored.
const char* const kHeights[] = {
    "Panel6", "Panel7", "Panel14", "Panel19", "Panel22", "Panel2", "panProjekt", "panGeraet", "panPPos",
    "panPGPos", "panDokuTopMain", "panPPDokuTopMain", "panHist1", "panHist2", "panHist3", "panHist", "Panel50",
    "Panel17", "panVersionTopMain", "panPEMain", "panPEDet2", "panBestMain", "panTypBild", "panCaseExpMain",
    "dbmemExtraDB", "panAdrMain", "panAdrKMain", "Panel43", "Panel48", "panTypTecData.Height",
    "pBKisteMain.Height", "panBestellKiste", "panBVarKiste", "panPPosKiste", "panPGPosKiste", "lstTermSend",
    "Panel23"};
const char* const kWidths[] = {
    "Panel44", "panPDokuB", "Panel47", "Panel56", "panPVersB", "panPPosVersB", "panPEDetail", "tvBestell",
    "tvWissen", "grdCaseW", "grdKisteW", "grdAddrW", "tvTyp", "tvProjekt", "panBTecData", "panPTecData",
    "panPGTecData", "panGTecData", "panATecData", "panWTecData", "panSuchTecDataR.Width", "panPPTecData.Width",
    "panGPTecData.Width", "pBKisteDet.Width", "Panel11", "Panel16", "Panel53", "Panel40", "Panel41", "Panel42",
    "Panel46", "Panel45", "Panel51", "Panel58", "Panel59", "Panel60", "Panel61", "Panel63", "Panel65", "Panel9",
    "Panel13", "Panel27", "Panel49", "Panel52", "Panel55", "panBestellKisteBild", "panBVarKisteBild",
    "panPPosKisteBild", "panPGPosKisteBild", "Panel25", "tvMP3"};
// Stored as "-1" or "0"; on reading, any non-zero number counts as checked. When the file has no
// entry, only spBestellDet starts checked.
const char* const kDetailButtons[] = {"spProjektDet", "spPGeraetDet", "spPPosDet",  "spPGPosDet",
                                      "spHist1Det",   "spHist2Det",   "spHist3Det", "spHistDet",
                                      "spPEinzelDet", "spBestellDet", "spAdrBankDet"};
// Stored as "1" or "0", and a missing entry means checked. The two button groups need separate
// lists because a "-1" here would read as unchecked.
const char* const kBoxButtons[] = {"spBestelltKiste", "spBVarKiste"};
const char* const kMenuChecks[] = {"mnPPTecData", "mnGPTecData", "mnPPKisteBauteil", "mnPGPKisteBauteil"};

// "Panel6" -> Panel6, "grdCaseW" -> grdCase, "pBKisteMain.Height" -> pBKisteMain.
QString ControlName(const QString& key)
{
    QString n = key.section(QLatin1Char('.'), 0, 0);
    // The W is cut from these three names only, so a control whose real name ends in W can be
    // added to the tables without being shortened.
    if (n == QLatin1String("grdCaseW") || n == QLatin1String("grdKisteW") || n == QLatin1String("grdAddrW")) n.chop(1);
    return n;
}

// Converts screen pixels to 96 dpi units for the file: a height of 150 at 120 dpi is written as
// 120.
int ScreenToDesign(int v, const QWidget* w)
{
    const int s = w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
    return s == 96 ? v : qRound(double(v) * 96.0 / s);
}

// Dynamic property set by ReadTableFile on every control found through the two size tables.
// NoteLayoutShown marks only controls that carry it.
const char* const kLayoutTracked = "vantoLayoutTracked";
// Set once a tracked control has been seen; WriteTableFile skips the size of any control without
// it.
const char* const kLayoutShown = "vantoLayoutShown";

QString Key(const char* name) { return QStringLiteral("frmMain.") + QLatin1String(name); }

// Property on a splitter holding a map from pane index, as text, to the wanted size in pixels. It
// stays after being applied, so later calls enforce the same shares again until the user drags a
// handle.
const char* const kSplitRestore = "vantoSplitRestore";

// A restored share of a splitter waits until the splitter has its own size on
// screen: shares worked out from size hints before that are scaled by the first
// real layout, and the panel drifts at every start.
void ApplySplitRestore(QSplitter* split)
{
    const QVariantMap want = split->property(kSplitRestore).toMap();
    // While the splitter is hidden the wish is left in place, and FollowSplitRestore can try again
    // later.
    if (want.isEmpty() || !split->isVisible()) return;
    const bool vertical = split->orientation() == Qt::Vertical;
    // Only the space the panes can share counts: 600 pixels of content with three panes and 5
    // pixel handles leave 590.
    int total = vertical ? split->contentsRect().height() : split->contentsRect().width();
    total -= split->handleWidth() * qMax(0, split->count() - 1);
    if (total <= 0) return;
    QList<int> sizes = split->sizes();
    QList<bool> fixed(sizes.size(), false);
    int taken = 0;
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        const int i = it.key().toInt();
        if (i < 0 || i >= sizes.size()) continue;
        // Caps one pane so that at least 16 pixels remain for the rest; with a total below 16 the
        // outer qMax keeps the size from going negative.
        sizes[i] = qMax(0, qMin(it.value().toInt(), total - 16));
        fixed[i] = true;
        taken += sizes[i];
    }
    // Hidden panes take no part in the sharing, so they are counted neither here nor in the loop
    // below.
    int others = 0, otherSum = 0;
    for (int k = 0; k < sizes.size(); ++k)
        if (!fixed[k] && !split->widget(k)->isHidden()) ++others, otherSum += sizes[k];
    // Several restored panes can together exceed the total, since each is capped on its own; the
    // rest is then zero.
    const int rest = qMax(0, total - taken);
    // With 390 pixels left and two free panes now at 100 and 200, the first gets 390 * 100 / 300 =
    // 130 and the last takes the remaining 260. Giving the last one the remainder keeps integer
    // division from losing pixels. If all free panes are at zero, they share equally.
    for (int k = 0, given = 0, seen = 0; k < sizes.size(); ++k) {
        if (fixed[k] || split->widget(k)->isHidden()) continue;
        ++seen;
        // The others keep their proportions among themselves.
        const int share = seen == others ? rest - given
                                         : (otherSum > 0 ? int(qint64(rest) * sizes[k] / otherSum) : rest / others);
        sizes[k] = share;
        given += share;
    }
    split->setSizes(sizes);
}

// A restored size is where the control starts, not a limit: in a splitter the
// splitter's share, elsewhere the control's own size (the user can still drag).
void SetRestoredSize(QWidget* c, int v, bool height)
{
    if (auto* split = qobject_cast<QSplitter*>(c->parentWidget())) {
        const int i = split->indexOf(c);
        // A splitter governs only the size along its own direction: a height in a vertical one, a
        // width in a horizontal one. The other dimension falls through to the plain resize below.
        const bool along = (split->orientation() == Qt::Vertical) == height;
        if (i >= 0 && along) {
            QVariantMap want = split->property(kSplitRestore).toMap();
            // An empty map means this is the first pane restored in this splitter, so the signal
            // is connected once however many panes follow. setSizes does not emit splitterMoved,
            // so applying the shares does not discard them.
            if (want.isEmpty())
                // Once the user drags, the share is theirs.
                QObject::connect(split, &QSplitter::splitterMoved, split,
                                 [split] { split->setProperty(kSplitRestore, QVariant()); });
            want.insert(QString::number(i), v);
            split->setProperty(kSplitRestore, want);
            // Takes effect at once if the splitter is already visible, otherwise it only leaves
            // the wish stored.
            ApplySplitRestore(split);
            return;
        }
    }
    if (height) c->resize(c->width(), v);
    else c->resize(v, c->height());
}

}  // namespace

void TfrmMain::ReadTableFile()
{
    // The flag is set before any work and even if no file exists, so a second call can't overwrite
    // what the user has changed since.
    if (layoutRestored_) return;
    layoutRestored_ = true;
    TRACE(QStringLiteral("ReadTableFile"));
    const QString file = Settings.TableFile;
    {
        QVector<TDataSet*> sets;
        for (TZAbstractQuery* q : queries_) sets << q;
        LoadTableFile(objectName(), sets, file, Settings.TableSaveSort);
    }
    // Tracked from the first start on, so that a size the user sets is kept even before any file exists.
    auto track = [this](const char* k) {
        if (QWidget* c = findChild<QWidget*>(ControlName(QLatin1String(k)))) c->setProperty(kLayoutTracked, true);
    };
    for (const char* k : kHeights) track(k);
    for (const char* k : kWidths) track(k);
    // Without a file nothing below runs, so buttons, menu checks and terminal settings keep the
    // state they have; the defaults for missing entries apply only when a file exists.
    if (file.isEmpty() || !UtilFileExists(file)) return;
    TStringList list;
    LoadStringsUTF8(list, file);
    auto value = [&](const QString& key) { return list.Values(key); };

    QRect rect;
    int state = 0;
    const QString pos = value(QStringLiteral("frmMain.FormPos"));
    if (!pos.isEmpty()) {
        // If the bounds are still pending, the window state is not applied here but only kept in
        // SavedWindowState.
        RestoreBoundsPending = SetFormBoundsStr(rect, this, state, pos);
        NormalBounds = rect;
        SavedWindowState = state;
        if (!RestoreBoundsPending) SetFormWindowStateCode(this, state);
    }
    // The stored size is raised to the minimum first and then cut to the parent less 16 pixels, so
    // the parent wins. Stored 300 with a minimum of 200 in a parent of 260 gives 244. Text that is
    // not a number reads as 0 and ends at the minimum.
    auto restoreSize = [&](const char* k, bool height) {
        QWidget* c = findChild<QWidget*>(ControlName(QLatin1String(k)));
        if (!c) return;
        c->setProperty(kLayoutTracked, true);
        const QString text = value(Key(k));
        if (text.isEmpty()) return;
        const int stored = text.toInt();
        // A parent not laid out yet has no size to go by; the work area stands in.
        const QWidget* p = c->parentWidget() && c->parentWidget()->isVisible() ? c->parentWidget() : nullptr;
        const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        const int parent = p ? (height ? p->height() : p->width()) : (height ? area.height() : area.width());
        // In a splitter the present size is only the splitter's first guess: its own minimum stands in.
        const bool inSplit = qobject_cast<QSplitter*>(c->parentWidget()) != nullptr;
        // Outside a splitter the present size is the lower bound, so a stored value can enlarge a
        // control but not shrink it, apart from the exceptions below.
        int minimum = inSplit ? (height ? c->minimumHeight() : c->minimumWidth()) : (height ? c->height() : c->width());
        const QString n = QLatin1String(k);
        // This panel may shrink to its own minimum height even outside a splitter.
        if (n == QLatin1String("panBestMain")) minimum = c->minimumHeight();
        // These may go down to half the bound. The comparison uses the table spelling, hence
        // "grdAddrW" with its W.
        if (n == QLatin1String("panTypBild") || n == QLatin1String("panCaseExpMain") ||
            n == QLatin1String("grdAddrW") || n == QLatin1String("tvTyp"))
            minimum /= 2;
        const int v = qMax(0, qMin(qMax(stored, minimum), parent - 16));
        SetRestoredSize(c, v, height);
    };
    for (const char* k : kHeights) restoreSize(k, true);
    for (const char* k : kWidths) restoreSize(k, false);
    for (const char* k : kDetailButtons)
        if (auto* b = findChild<QAbstractButton*>(QLatin1String(k))) {
            const QString v = value(Key(k));
            // setChecked emits toggled when the state changes, so slots already connected run
            // during the restore.
            b->setChecked(v.isEmpty() ? QLatin1String(k) == QLatin1String("spBestellDet") : v.toInt() != 0);
        }
    for (const char* k : kBoxButtons)
        if (auto* b = findChild<QAbstractButton*>(QLatin1String(k))) {
            const QString v = value(Key(k));
            b->setChecked(v.isEmpty() || v == QLatin1String("1"));
        }
    for (const char* k : kMenuChecks)
        if (auto* a = findChild<QAction*>(QLatin1String(k))) {
            const QString v = value(Key(k));
            a->setChecked(v.isEmpty() || v == QLatin1String("1"));
        }

    TTermSettings& term = TermSettings();
    // The port is taken over unchecked and is empty when the entry is missing, while the values
    // after it fall back to a default if unusable.
    term.Port = value(QStringLiteral("frmMain.Terminal_Port"));
    bool ok = false;
    const qint64 baud = value(QStringLiteral("frmMain.Terminal_Baudrate")).toLongLong(&ok);
    // Text that is no number, zero, negative values and anything above the limit give 115200. The
    // range test comes before the cast, so the value fits an int.
    term.Baudrate = ok && baud > 0 && baud <= 12000000 ? int(baud) : 115200;
    const QString parity = value(QStringLiteral("frmMain.Terminal_Parity"));
    term.Parity = parity == QLatin1String("N") || parity == QLatin1String("O") || parity == QLatin1String("E")
                      ? parity
                      : QStringLiteral("N");
    const int stop = value(QStringLiteral("frmMain.Terminal_StopBits")).toInt(&ok);
    term.StopBits = ok && (stop == 1 || stop == 2) ? stop : 1;
    term.SendList.clear();
    // Entries are numbered from 0 to 50 without gaps, and the first empty one ends the list.
    // WriteTableFile relies on this when it clears the entry after the last.
    for (int n = 0; n <= 50; ++n) {
        const QString v = value(QStringLiteral("frmMain.Terminal_SendList_") + QString::number(n));
        if (v.isEmpty()) break;
        term.SendList << v;
    }
    const QString dw = value(QStringLiteral("frmMain.rbTermDW"));
    const char* radios[] = {"rbTermAnsi", "rbTermHex", "rbTermCustom"};
    // The stored number is the position in the array plus one, so "2" checks rbTermHex. Any other
    // value leaves the present choice, and WriteTableFile must list the buttons in the same order.
    for (int i = 0; i < 3; ++i)
        if (auto* r = findChild<QRadioButton*>(QLatin1String(radios[i])))
            if (dw == QString::number(i + 1)) r->setChecked(true);
    // Only the text is kept here; the combo box itself is not touched.
    TermCustomSaved() = value(QStringLiteral("frmMain.cboTermCustom"));
    if (auto* chk = findChild<QAbstractButton*>(QStringLiteral("chkTermZWms")))
        chk->setChecked(value(QStringLiteral("frmMain.chkTermZWms")) == QLatin1String("1"));
    if (auto* ed = findChild<QLineEdit*>(QStringLiteral("edTermZWms")); ed && list.IndexOfName(QStringLiteral("frmMain.edTermZWms")) >= 0)
        ed->setText(value(QStringLiteral("frmMain.edTermZWms")));  // else the design value stays
    // A file written by a dialog before the window ever saved lacks them: the design values stay.
    for (const char* k : {"edExKurs", "edExVal"})
        if (auto* ed = findChild<QLineEdit*>(QLatin1String(k)); ed && list.IndexOfName(QLatin1String(k) + QStringLiteral(".Text")) >= 0)
            ed->setText(value(QLatin1String(k) + QStringLiteral(".Text")));
}

void TfrmMain::WriteTableFile()
{
    const QString file = Settings.TableFile;
    if (file.isEmpty()) return;
    const QFileInfo fi(file);
    if (fi.exists() && !fi.isWritable()) return;
    TStringList list;
    // The existing entries are loaded first because the whole list is written back; otherwise
    // entries belonging to dialogs would be lost.
    if (fi.exists()) LoadStringsUTF8(list, file);
    bool changed = false;
    // An entry is set only when its value differs; an empty value removes it.
    auto set = [&](const QString& key, const QString& v) {
        if (list.Values(key) == v) return;
        list.SetValues(key, v);
        changed = true;
    };
    // In any other state the geometry is not the size to return to, so the bounds and state
    // remembered earlier are written instead.
    if (windowState() == Qt::WindowNoState) {
        NormalBounds = geometry();
        SavedWindowState = 0;
    }
    set(QStringLiteral("frmMain.FormPos"), FormBoundsStr(NormalBounds, SavedWindowState, FormMonitorNumber(this)));
    // Only sizes the user could see are kept: a control never shown has no size of its own yet.
    for (const char* k : kHeights)
        if (QWidget* c = findChild<QWidget*>(ControlName(QLatin1String(k))); c && c->property(kLayoutShown).toBool())
            set(Key(k), QString::number(ScreenToDesign(c->height(), this)));
    for (const char* k : kWidths)
        if (QWidget* c = findChild<QWidget*>(ControlName(QLatin1String(k))); c && c->property(kLayoutShown).toBool())
            set(Key(k), QString::number(ScreenToDesign(c->width(), this)));
    for (const char* k : kDetailButtons)
        if (auto* b = findChild<QAbstractButton*>(QLatin1String(k))) set(Key(k), b->isChecked() ? "-1" : "0");
    for (const char* k : kBoxButtons)
        if (auto* b = findChild<QAbstractButton*>(QLatin1String(k))) set(Key(k), b->isChecked() ? "1" : "0");
    for (const char* k : kMenuChecks)
        if (auto* a = findChild<QAction*>(QLatin1String(k))) set(Key(k), a->isChecked() ? "1" : "0");
    const TTermSettings& term = TermSettings();
    set(QStringLiteral("frmMain.Terminal_Port"), term.Port);
    set(QStringLiteral("frmMain.Terminal_Baudrate"), QString::number(term.Baudrate));
    set(QStringLiteral("frmMain.Terminal_Parity"), term.Parity);
    set(QStringLiteral("frmMain.Terminal_StopBits"), QString::number(term.StopBits));
    // Three commands give n = 2: entries 0 to 2 are written and entry 3 is cleared as the end
    // mark. Leftovers of a longer list beyond it are harmless, since reading stops at the gap. An
    // empty list gives n = -1 and clears entry 0; commands past the 51st are not stored.
    const int n = qMin(int(term.SendList.size()) - 1, 50);
    for (int i = 0; i <= n; ++i)
        set(QStringLiteral("frmMain.Terminal_SendList_") + QString::number(i), term.SendList[i]);
    set(QStringLiteral("frmMain.Terminal_SendList_") + QString::number(n + 1), QString());
    const char* radios[] = {"rbTermAnsi", "rbTermHex", "rbTermCustom"};
    for (int i = 0; i < 3; ++i)
        if (auto* r = findChild<QRadioButton*>(QLatin1String(radios[i])))
            if (r->isChecked()) set(QStringLiteral("frmMain.rbTermDW"), QString::number(i + 1));
    // With nothing selected the entry already in the file stays.
    if (auto* cbo = findChild<QComboBox*>(QStringLiteral("cboTermCustom")); cbo && cbo->currentIndex() >= 0)
        set(QStringLiteral("frmMain.cboTermCustom"), cbo->currentText());
    if (auto* chk = findChild<QAbstractButton*>(QStringLiteral("chkTermZWms")))
        set(QStringLiteral("frmMain.chkTermZWms"), chk->isChecked() ? "1" : "0");
    if (auto* ed = findChild<QLineEdit*>(QStringLiteral("edTermZWms"))) set(QStringLiteral("frmMain.edTermZWms"), ed->text());
    // These two keys carry no "frmMain." prefix, so they must not go through Key.
    for (const char* k : {"edExKurs", "edExVal"})
        if (auto* ed = findChild<QLineEdit*>(QLatin1String(k))) set(QLatin1String(k) + QStringLiteral(".Text"), ed->text());
    if (changed) SaveStringsUTF8(list, file);
}

void TfrmMain::NoteLayoutShown(QObject* watched)
{
    // The property names are written out here and must match kLayoutTracked and kLayoutShown.
    // Controls are tracked only once ReadTableFile has run, so showing one earlier leaves no mark.
    if (watched->property("vantoLayoutTracked").toBool()) watched->setProperty("vantoLayoutShown", true);
}

void TfrmMain::FollowSplitRestore(QObject* watched)
{
    // Once the user has dragged a handle the property is gone, and the splitter is left alone.
    if (auto* split = qobject_cast<QSplitter*>(watched); split && split->property(kSplitRestore).isValid())
        ApplySplitRestore(split);
}
