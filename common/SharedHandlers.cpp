/*
 * Carries the behaviour that forms share: filling lookup combos, storing the focused edit, delayed
 * focus, painted buttons, tree keys and links in memos. Connection, settings and callbacks come
 * from GridContext; where a callback is not set, a built-in default steps in or the step is left
 * out. The Install functions attach event filters owned by the widget they serve, and these hand
 * events to the plain handler functions through CallGuarded. Delayed focus runs over one timer and
 * one remembered target, so a later request replaces an earlier one. Caches have to be registered
 * before ClearListe can reach them.
 */
#include "common/SharedHandlers.h"

#include <QSignalBlocker>

#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "common/uscaledpi.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStyleOptionToolButton>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <vector>

// ---- lookup combos and caches ----

void FillProjectChoice(QComboBox* combo) { Fillcbo(QStringLiteral("projekt"), combo, QStringLiteral("ID_ID_Version IS NULL")); }

// Rebuilds the list with the ID as item data. Row 0 is an empty entry with ID 0 for no choice, and
// RefillcboKeep relies on it. The where text goes into the statement as written, so it has to be
// finished SQL.
void Fillcbo(const QString& table, QComboBox* combo, const QString& where)
{
    if (!combo) return;
    TRACE(QStringLiteral("Fillcbo.") + combo->objectName() + QLatin1Char('.') + table);
    // A table name goes into SQL text: letters, digits and "_" only.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!ident.match(table).hasMatch()) throw Exception(QStringLiteral("Fillcbo: invalid table name \"%1\"").arg(table));
    const bool blocked = combo->signalsBlocked();
    combo->blockSignals(true);  // the change and close-up handlers stay quiet while the list is rebuilt
    // The destructor puts the earlier state back even when opening the query throws, and a combo
    // that the caller had already blocked stays blocked.
    struct Restore {
        QComboBox* c;
        bool b;
        ~Restore() { c->blockSignals(b); }
    } restore{combo, blocked};
    combo->clear();
    // Only this table is asked for the Gesperrt column; naming it for other tables would require
    // them to have it.
    const bool adr = table.compare(QLatin1String("adr"), Qt::CaseInsensitive) == 0;
    const auto& ctx = GridContext();
    std::unique_ptr<TZAbstractQuery> q;
    if (ctx.CreateROQuery) q = ctx.CreateROQuery();
    // Covers both a factory that is not set and one that returns nothing.
    if (!q) {
        auto ro = std::make_unique<TZReadOnlyQuery>();
        ro->Connection = ctx.DB;
        q = std::move(ro);
    }
    QString sql = QStringLiteral("SELECT ID, Bezeichnung");
    if (adr) sql += QStringLiteral(", Gesperrt");
    sql += QStringLiteral(" FROM ") + table;
    if (!where.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    // The callback's text follows "ORDER BY" directly, so it has to begin with a blank, as the
    // fallback does.
    sql += QStringLiteral(" ORDER BY") + (ctx.SortNoCase ? ctx.SortNoCase(QStringLiteral("Bezeichnung")) : QStringLiteral(" Bezeichnung"));
    q->SQL.SetText(sql);
    q->Open();
    const QString mark = ctx.BlockedCaption ? ctx.BlockedCaption() : QStringLiteral("Gesperrt");
    combo->setUpdatesEnabled(false);
    combo->addItem(QString(), 0);
    // The fields are looked up once; they deliver the values of the current row as Next moves on.
    TField* id = q->FieldByName(QStringLiteral("ID"));
    TField* bz = q->FieldByName(QStringLiteral("Bezeichnung"));
    TField* gesperrt = adr ? q->FindField(QStringLiteral("Gesperrt")) : nullptr;
    while (!q->Eof()) {
        QString text = bz->AsString();
        if (gesperrt && gesperrt->AsInteger() == 1) text += QStringLiteral(" (") + mark + QLatin1Char(')');
        combo->addItem(text, id->AsLargeInt());
        q->Next();
    }
    combo->setUpdatesEnabled(true);
    q->Close();
}

// Reloads the list and selects the same record again. A combo without entries is left alone, so
// this never does the first filling.
void RefillcboKeep(const QString& table, QComboBox* combo, const QString& where)
{
    if (!combo || combo->count() == 0) return;
    // The choice is remembered by ID, not by row, because rows can move when records are added or
    // renamed. Row 0 counts as no choice.
    const QVariant chosen = combo->currentIndex() > 0 ? combo->currentData() : QVariant();
    Fillcbo(table, combo, where);
    // Fillcbo has already restored the signals when it returns, so selecting the row needs its own
    // block to keep the change handlers quiet.
    const QSignalBlocker block(combo);
    // If the chosen record is gone, findData gives -1 and the empty row 0 is selected.
    const int i = chosen.isValid() ? combo->findData(chosen) : 0;
    combo->setCurrentIndex(i > 0 ? i : 0);
}

namespace {
// A cache with withFlagOnly set is emptied only by ClearListe(true); the others are emptied on
// each call.
struct TCache {
    std::function<void()> clear;
    bool withFlagOnly;
};
std::vector<TCache>& Caches()
{
    // Created on first use, so a registration made during static initialisation elsewhere finds a
    // constructed list.
    static std::vector<TCache> caches;
    return caches;
}
}  // namespace

void RegisterReferenceCache(const std::function<void()>& clear, bool withFlagOnly)
{
    Caches().push_back({clear, withFlagOnly});
}

void ClearListe(bool all)
{
    TRACE("ClearListe");
    // A clear function must not register another cache: growing the vector would invalidate this
    // loop.
    for (const TCache& c : Caches())
        if (all || !c.withFlagOnly) c.clear();
}

// Brings text still being typed into its field without moving the focus. It acts only when the
// focused control is a TDBEdit whose data set is already in editing state; otherwise nothing is
// changed.
void CheckActiveControlToDB()
{
    TRACE("CheckActiveControlToDB");
    const auto& hook = GridContext().FocusedControl;
    auto* edit = dynamic_cast<TDBEdit*>(hook ? hook() : QApplication::focusWidget());
    TField* f = edit ? edit->Field() : nullptr;
    if (!f || !f->DataSet() || !f->DataSet()->IsEditing()) return;
    f->SetText(edit->text());  // through the field's edit-text handler when it has one
}

// ---- deferred focus ----

namespace {
// Both pointers turn null by themselves when their object is destroyed, so neither the timer's
// owner nor the target has to sign off here.
QPointer<QTimer> focusTimer;
QPointer<QWidget> focusTarget;

QTimer* EnsureFocusTimer()
{
    // Also true after the main window has taken the timer down with it; the next request then
    // creates a new one.
    if (!focusTimer) {
        focusTimer = new QTimer(GridContext().MainWindow ? static_cast<QObject*>(GridContext().MainWindow)
                                                         : static_cast<QObject*>(qApp));
        focusTimer->setObjectName(QStringLiteral("tmrFocus"));
        focusTimer->setInterval(800);
        // The timer repeats, so tmrFocusOnTimer has to stop it.
        focusTimer->setSingleShot(false);
        QObject::connect(focusTimer, &QTimer::timeout, focusTimer, [] { CallGuarded(tmrFocusOnTimer); });
    }
    return focusTimer;
}
}  // namespace

// Null until tmrSetFocus or tmrFocusStart has run for the first time.
QTimer* tmrFocus() { return focusTimer; }

void tmrSetFocus(QWidget* control)
{
    if (!control) return;
    TRACE(QStringLiteral("tmrSetFocus.") + control->objectName());
    QTimer* t = EnsureFocusTimer();
    // Stopping first gives each request the full 800 ms; two requests within that time lead to one
    // tick, for the later control.
    t->stop();
    focusTarget = control;
    t->start();
}

// Restarts the wait but keeps the remembered target. The tick also shows a pending help page, so
// it has work even without a target.
void tmrFocusStart()
{
    QTimer* t = EnsureFocusTimer();
    t->stop();
    t->start();
}

void tmrFocusOnTimer()
{
    TRACE("tmrFocusOnTimer");
    if (focusTimer) focusTimer->stop();
    if (QWidget* c = focusTarget) {
        // Cleared before the focus moves, so a focus handler may call tmrSetFocus again without
        // its new target being lost.
        focusTarget = nullptr;
        if (DebugMode > 1) ErrMsgStep(QStringLiteral("tmrFocusOnTimer: ") + c->objectName());
        if (c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus)
            c->setFocus(Qt::OtherFocusReason);
        else if (DebugMode > 1)
            ErrMsgStep(QStringLiteral("tmrFocusOnTimer Fail: ") + c->objectName());
    }
    auto& ctx = GridContext();
    if (ctx.PendingHelpPage > 0) {
        const int page = ctx.PendingHelpPage;
        // Reset before the call, so a tick that comes while the page is being shown does not open
        // it a second time.
        ctx.PendingHelpPage = 0;
        if (ctx.ShowHelpPage) ctx.ShowHelpPage(page);
    }
}

// The height is in pixels; zero or less means no setting and leaves the form's font as it is.
void SetFormFontHeight(QWidget* form)
{
    const int h = GridContext().FontHeight;
    if (!form || h <= 0) return;
    QFont f = form->font();
    f.setPixelSize(h);
    form->setFont(f);
}

// Captions and patterns alternate, so only the odd parts are changed. "Text|*.txt" becomes
// "Text|*.[tT][xX][tT]", which matches any mix of case where file names are case-sensitive.
QString ChangeFileNameFilter(const QString& filter)
{
    TRACE("ChangeFileNameFilter");
    QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 1; i < parts.size(); i += 2) {
        QString out;
        for (QChar c : parts[i]) {
            const ushort u = c.unicode();
            if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
                out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
            else
                out += c;
        }
        parts[i] = out;
    }
    return parts.join(QLatin1Char('|'));
}

// ---- painted buttons ----

void spPaint(QPainter& p, const QRect& rect, TColor color, const QString& caption, bool down, const QFont& font)
{
    const int w = rect.width(), h = rect.height();
    // Both corner points are inclusive: a width of 40 fills columns 1 to 38 and leaves a one-pixel
    // border. Only the size of rect is used, so the painter's origin has to be the button's top
    // left corner.
    if (color != clDefault) p.fillRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)), ToQColor(color));
    QFont f = font;
    f.setBold(down);
    p.setFont(f);
    p.setPen(color != clDefault ? ToQColor(ReadableTextColor(color)) : QApplication::palette().color(QPalette::ButtonText));
    const QFontMetrics fm(f);
    // drawText expects the baseline, hence the ascent added to the top edge of the centred text.
    p.drawText(w / 2 - fm.horizontalAdvance(caption) / 2 + 1, h / 2 - fm.height() / 2 - 1 + fm.ascent(), caption);
    if (down) p.fillRect(QRect(0, h - 3, w, 3), ToQColor(0x7F2020));
}

TStatusButton::TStatusButton(QWidget* parent, const QString& name) : QToolButton(parent)
{
    if (!name.isEmpty()) setObjectName(name);
    setCheckable(true);
}

// The base class is not called, so no style frame is drawn and the whole look comes from here and
// spPaint.
void TStatusButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!isEnabled()) {
        // Off: the colour shows faintly over the button face, so it reads as not taking part.
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setOpacity(0.35);
    }
    spPaint(p, rect(), Color, text(), isChecked() || isDown(), font());
}

// The enum value is the row number, so the rows have to stay in the order of TPictureButton. Down
// wins over disabled: the first row gives 10 when down, even if the button is off, otherwise 9 or
// 11.
int PictureIndex(TPictureButton kind, bool down, bool enabled)
{
    struct Row {
        int down, up, disabled;
    };
    static const Row rows[] = {{10, 9, 11}, {27, 25, 26}, {57, 58, 58}, {38, 37, 37},
                               {68, 69, 69}, {44, 43, 43}, {47, 46, 46}};
    const Row& r = rows[int(kind)];
    return down ? r.down : enabled ? r.up : r.disabled;
}

void spPicturePaint(QAbstractButton* button, TPictureButton kind, const QList<QIcon>& imges)
{
    if (!button) return;
    const int idx = PictureIndex(kind, button->isChecked() || button->isDown(), button->isEnabled());
    // The picture shown last is kept in a property, so repeated calls do not set the icon again.
    // The validity test matters because a missing property also converts to 0.
    if (button->property("ImageIndex").toInt() == idx && button->property("ImageIndex").isValid()) return;
    button->setProperty("ImageIndex", idx);
    // An index beyond the list leaves the old icon in place.
    if (idx >= 0 && idx < imges.size()) button->setIcon(imges[idx]);
    button->setText(QString());
}

namespace {
class TRightClickFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::RightButton) {
                // The cast is unchecked, so this filter may be installed on buttons only.
                // Returning true below keeps the release from the button itself.
                auto* b = static_cast<QAbstractButton*>(o);
                CallGuarded([b] { spMouseUp(b, Qt::RightButton); });
                return true;
            }
        }
        return false;
    }
};

class TTreeKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        // A key that tvKeyDown does not use goes on to the tree's normal handling.
        bool used = false;
        CallGuarded([&] { used = tvKeyDown(static_cast<QTreeView*>(o), static_cast<QKeyEvent*>(e)); });
        return used;
    }
};

class TMemoLinkFilter : public QObject {
public:
    TMemoLinkFilter(QPlainTextEdit* memo) : QObject(memo), memo_(memo) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            const Qt::MouseButton b = me->button();
            const Qt::KeyboardModifiers m = me->modifiers();
            // The call runs later from the event loop, when the event no longer exists and the
            // memo may be gone; button and modifiers are therefore copied and the memo is held by
            // a guarded pointer.
            QPointer<QPlainTextEdit> memo = memo_;
            // After the memo placed its caret.
            QMetaObject::invokeMethod(memo_, [memo, b, m] {
                if (memo) CallGuarded([&] { MemoMouseUp(memo, b, m); });
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPlainTextEdit* memo_;
};

// Children are handled before their parent. An invalid index stands for the root: its whole
// content is changed, but there is no node of its own to expand.
void SetExpandedRecursive(QTreeView* tree, const QModelIndex& index, bool expand)
{
    QAbstractItemModel* m = tree->model();
    for (int r = 0; r < m->rowCount(index); ++r) SetExpandedRecursive(tree, m->index(r, 0, index), expand);
    if (index.isValid()) tree->setExpanded(index, expand);
}
}  // namespace

void InstallRightClick(QAbstractButton* button) { button->installEventFilter(new TRightClickFilter(button)); }

void spMouseUp(QAbstractButton* button, Qt::MouseButton mouseButton)
{
    if (!button || mouseButton != Qt::RightButton) return;
    TRACE("spMouseUp");
    // Runs the same handler as a left click, but the checked state is passed on without being
    // toggled.
    emit button->clicked(button->isChecked());
}

bool tvKeyDown(QTreeView* tree, QKeyEvent* e)
{
    if (!tree || !tree->model() || !tree->currentIndex().isValid()) return false;
    if (e->modifiers() & Qt::KeypadModifier) return false;  // the main keyboard's keys only
    const int k = e->key();
    // Without Shift, the plus key of some keyboard layouts arrives as "=", and with Shift the
    // minus key may arrive as "_". Both are accepted so that the Ctrl and Shift combinations work
    // alike.
    const bool plus = k == Qt::Key_Plus || k == Qt::Key_Equal || k == Qt::Key_Asterisk;
    const bool minus = k == Qt::Key_Minus || k == Qt::Key_Underscore;
    if (!plus && !minus) return false;
    const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    TRACE("tvKeyDown");
    // Shift or Ctrl alone acts on the current node and everything below it; both together act on
    // the whole tree. Without them, or with Alt, the key is not used.
    if (m == Qt::ShiftModifier || m == Qt::ControlModifier) {
        SetExpandedRecursive(tree, tree->currentIndex(), plus);
        return true;
    }
    if (m == (Qt::ShiftModifier | Qt::ControlModifier)) {
        plus ? tree->expandAll() : tree->collapseAll();
        return true;
    }
    return false;
}

void InstallTreeKeys(QTreeView* tree) { tree->installEventFilter(new TTreeKeyFilter(tree)); }

// Sets Tag back to 0 on the given objects, skipping null entries, and stops the timer so that it
// fires once per start.
void tmrTVOnTimer(const QList<QObject*>& trees, QTimer* tmrTV)
{
    TRACE("tmrTVOnTimer");
    for (QObject* t : trees)
        if (t) t->setProperty("Tag", 0);
    if (tmrTV) tmrTV->stop();
}

// ---- memo links ----

QString GetSelWordMemo(QPlainTextEdit* memo)
{
    TRACE("GetSelWordMemo");
    // Line breaks count as one character in this text, so the caret position can serve as an index
    // into it.
    const QString text = memo->toPlainText();
    const int caret = memo->textCursor().position();
    // The word grows both ways from the caret until a blank or control character. Punctuation
    // stays part of it, and a caret between two blanks gives an empty word.
    int a = caret, b = caret;
    while (a > 0 && text[a - 1].unicode() > 32) --a;
    while (b < text.size() && text[b].unicode() > 32) ++b;
    const QString word = text.mid(a, b - a);
    if (DebugMode > 0) ErrMsgLog(QStringLiteral("FindWord: ") + word, 0);
    return word;
}

namespace {
void Status(const QString& text)
{
    if (GridContext().StatusMessage) GridContext().StatusMessage(text);
}

qint64 IdAfterPrefix(const QString& w, int prefix)
{
    bool ok = false;
    // The whole rest has to be a number: "bauteil.12" with prefix 8 gives 12, while "bauteil.12,"
    // gives 0, which the caller takes as no record.
    const qint64 id = w.mid(prefix).toLongLong(&ok);
    return ok ? id : 0;
}
}  // namespace

// Follows the word under the caret on Ctrl+click, whichever button it was. It is tried as a web
// address, then as a record link, and last as a file or folder.
void MemoMouseUp(QPlainTextEdit* memo, Qt::MouseButton, Qt::KeyboardModifiers shift)
{
    if (!memo || !(shift & Qt::ControlModifier)) return;
    TRACE("MemoMouseUp");
    QString w = GetSelWordMemo(memo);
    if (w.isEmpty()) return;
    const auto& ctx = GridContext();
    // Done before the tests, so they see the expanded text.
    if (ctx.DirMacroToPath) w = ctx.DirMacroToPath(w);
    // The lower-case copy serves only for comparing; w keeps its case for paths and addresses that
    // depend on it.
    const QString l = w.toLower();
    if (l.startsWith(QLatin1String("http://")) || l.startsWith(QLatin1String("https://")) || l.startsWith(QLatin1String("www."))
        || l.startsWith(QLatin1String("ftp://"))) {
        if (l.startsWith(QLatin1String("www."))) w = QStringLiteral("http://") + w;
        Status(GridLangRaw(11) + QLatin1Char(' ') + w);
        ctx.OpenURL ? ctx.OpenURL(w) : ShellOpenURL(w);
        return;
    }
    for (const char* kind : {"bauteilvariante.", "bauteil.", "wissen.", "gehause."}) {
        const QString k = QLatin1String(kind);
        // The dot belongs to the prefix, so "bauteil." does not match "bauteilvariante.7". Once a
        // prefix fits, the word is not tried as a file name, even if its number is unusable.
        if (!l.startsWith(k)) continue;
        const qint64 id = IdAfterPrefix(w, int(k.size()));
        if (id > 0 && ctx.OpenRecordLink) ctx.OpenRecordLink(k.chopped(1), id);
        return;
    }
    // A relative name is looked up from the current directory.
    const QFileInfo fi(w);
    if (!fi.exists()) {
        Status(GridLangRaw(89) + QStringLiteral(" \"") + w + QLatin1Char('"'));
        return;
    }
    // A program named in a memo is only started when the user says so.
    if (fi.isFile() && fi.isExecutable()
        && MessageDlg(QStringLiteral("Die Datei \"") + w
                          + QStringLiteral("\" ist ein ausführbares Programm.\nWollen Sie es wirklich starten?"),
                      mtConfirmation, mbYesNo)
               != mrYes)
        return;
    Status(GridLangRaw(12) + QLatin1Char(' ') + w);
    ctx.OpenDocument ? ctx.OpenDocument(w) : ShellOpenDocument(w);
}

// Mouse events of a memo arrive at its viewport, so the filter sits there. Call this once per
// memo: the filter lets events pass, and a second one would open each link twice.
void InstallMemoLinks(QPlainTextEdit* memo) { memo->viewport()->installEventFilter(new TMemoLinkFilter(memo)); }
