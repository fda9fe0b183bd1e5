/*
 * Keeps column layouts, sort orders and window positions as text that carries over between screen
 * resolutions. Loading reads the file into a string list, from which ApplyQuery rewrites each
 * layout in place, matching lines by form and query name. Saving reads the file again and replaces
 * just the lines of the queries it is given, so several forms can share one file. Window bounds
 * travel apart from this as a single string, made by FormBoundsStr and read by SetFormBoundsStr,
 * which also pulls the window back on screen.
 */
#include "common/TableFile.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "common/uscaledpi.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

namespace {
// Zero or less means "not given"; filling it in here keeps the 0 of the default arguments from
// becoming a divisor in MulDiv.
void Resolutions(int& d, int& s)
{
    if (d <= 0) d = DesignPixelsPerInch;
    if (s <= 0) s = ScreenPixelsPerInch();
}

int FieldIndex(const TLayoutQuery& q, const QString& name)
{
    for (int i = 0; i < q.fields.size(); ++i)
        if (QString::compare(q.fields[i].name, name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void ApplyQuery(const TStringList& list, const QString& formName, TLayoutQuery& q, bool loadSort, int d, int s)
{
    const QString key = formName + QLatin1Char('.') + q.name;
    // Cleared even without loadSort, so the list is empty afterwards unless the file supplies one.
    q.sortedFields.clear();
    if (loadSort) {
        const QString v = list.Values(key);
        const QStringList parts = v.split(QLatin1Char(';'));
        if (!v.isEmpty() && parts.size() >= 2) {
            QStringList seen, sort;
            // The last part is the sort type, so the loop stops one short: "A;B;A;1" gives "A;B"
            // and type 1. Names the query no longer has are dropped; a number outside 0 to 2
            // leaves sortType alone.
            for (int i = 0; i + 1 < parts.size(); ++i) {
                if (seen.contains(parts[i], Qt::CaseInsensitive)) continue;
                seen << parts[i];
                if (!parts[i].isEmpty() && FieldIndex(q, parts[i]) >= 0) sort << parts[i];
            }
            q.sortedFields = sort.join(QLatin1Char(';'));
            bool ok = false;
            int type = parts.last().toInt(&ok);
            if (!ok) type = 2;
            if (type >= 0 && type <= 2) q.sortType = type;
        }
    }
    // Each stored position is a slot that holds a field index. With fields A, B, C, where A is
    // stored at 2, C at 0 and B not at all, the slots are C, empty, A and the result is C, A, B.
    const int n = int(q.fields.size());
    std::vector<int> slotField(static_cast<size_t>(n), -1);
    std::vector<QStringList> slotParts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QString v = list.Values(key + QLatin1Char('.') + q.fields[i].name);
        if (v.isEmpty()) continue;
        const QStringList parts = v.split(QLatin1Char(';'));
        if (parts.size() != 3) continue;
        bool ok = false;
        const int pos = parts[1].toInt(&ok);
        if (!ok || pos < 0 || pos >= n) continue;
        slotField[size_t(pos)] = i;  // a later field with the same position wins
        slotParts[size_t(pos)] = parts;
    }
    QVector<TLayoutField> ordered;
    std::vector<char> placed(static_cast<size_t>(n), 0);
    for (int p = 0; p < n; ++p) {
        const int i = slotField[size_t(p)];
        if (i < 0 || placed[size_t(i)]) continue;
        placed[size_t(i)] = 1;
        TLayoutField f = q.fields[i];
        bool ok = false;
        const int w = slotParts[size_t(p)][0].toInt(&ok);
        // Stored widths are at the design resolution: with design 96 and screen 144, 100 becomes
        // 150.
        if (ok) f.displayWidth = d != s ? MulDiv(w, s, d) : w;
        f.visible = slotParts[size_t(p)][2] != QLatin1String("0");
        ordered << f;
    }
    // Fields without a usable entry, or displaced from their slot, follow in their old order with
    // width and visibility unchanged, so no field is lost.
    for (int i = 0; i < n; ++i)
        if (!placed[size_t(i)]) ordered << q.fields[i];
    q.fields = ordered;
}

bool SetKey(TStringList& list, const QString& key, const QString& value)
{
    if (list.Values(key) == value) return false;
    list.SetValues(key, value);
    return true;
}
}  // namespace

void LoadTableFile(const QString& formName, QVector<TLayoutQuery>& queries, const QString& fileName, bool loadSort,
                   int designPpi, int screenPpi)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return;
    Resolutions(designPpi, screenPpi);
    // Goes into the error report: the query at hand, or empty when reading the file itself failed.
    // Layouts before it have already been changed by then.
    QString current;
    try {
        TStringList list;
        LoadStringsUTF8(list, fileName);
        for (TLayoutQuery& q : queries) {
            current = q.name;
            ApplyQuery(list, formName, q, loadSort, designPpi, screenPpi);
        }
    } catch (const std::exception& e) {
        ErrMsgRaise(&e, current);
    }
}

void SaveTableFile(const QString& formName, const QVector<TLayoutQuery>& queries, const QString& fileName,
                   bool saveSort, int designPpi, int screenPpi)
{
    if (fileName.isEmpty()) return;
    const QFileInfo fi(fileName);
    // A write-protected file is left as it is, without a message.
    if (fi.exists() && !fi.isWritable()) return;
    Resolutions(designPpi, screenPpi);
    QString current;
    try {
        TStringList list;
        // The list is written back as a whole, so the lines of other forms must be in it first.
        if (fi.exists()) LoadStringsUTF8(list, fileName);
        bool changed = false;
        for (const TLayoutQuery& q : queries) {
            if (q.tag < 0 || q.name.isEmpty()) continue;
            current = q.name;
            const QString key = formName + QLatin1Char('.') + q.name;
            // Old lines go first, so that removed fields leave no entries behind. The "=" or "."
            // after the key keeps "Form.Query1" from matching "Form.Query10"; counting down keeps
            // a deletion from shifting lines not yet visited.
            for (int i = list.Count() - 1; i >= 0; --i)
                if (list[i].startsWith(key + QLatin1Char('=')) || list[i].startsWith(key + QLatin1Char('.')))
                    list.Delete(i);
            if (saveSort)
                changed |= SetKey(list, key, q.sortedFields + QLatin1Char(';') + QString::number(q.sortType));
            for (int i = 0; i < q.fields.size(); ++i) {
                const TLayoutField& f = q.fields[i];
                // The reverse of the load: 150 on a 144 ppi screen is stored as 100 for design 96.
                const int w = designPpi != screenPpi ? MulDiv(f.displayWidth, designPpi, screenPpi) : f.displayWidth;
                changed |= SetKey(list, key + QLatin1Char('.') + f.name,
                                  QStringLiteral("%1;%2;%3").arg(w).arg(i).arg(f.visible ? 1 : 0));
            }
        }
        if (changed) SaveStringsUTF8(list, fileName);
    } catch (const std::exception& e) {
        ErrMsgRaise(&e, current);
    }
}

int FormWindowStateCode(const QWidget* form)
{
    const Qt::WindowStates s = form->windowState();
    // Qt can report several states at once, so the order decides: a maximised window that is now
    // minimised gives 2, not 1.
    if (s & Qt::WindowFullScreen) return 3;
    if (s & Qt::WindowMaximized) return 2;
    if (s & Qt::WindowMinimized) return 1;
    return 0;
}

void SetFormWindowStateCode(QWidget* form, int state)
{
    switch (state) {
    case 1: form->setWindowState(Qt::WindowMinimized); break;
    case 2: form->setWindowState(Qt::WindowMaximized); break;
    case 3: form->setWindowState(Qt::WindowFullScreen); break;
    default: form->setWindowState(Qt::WindowNoState); break;
    }
}

int FormMonitorNumber(const QWidget* form)
{
    const int i = int(QGuiApplication::screens().indexOf(form->screen()));
    return i < 0 ? 0 : i;
}

QString FormBoundsStr(const QRect& b, int state, int monitor, int designPpi, int screenPpi)
{
    Resolutions(designPpi, screenPpi);
    // Right and bottom are left plus width and top plus height, one more than QRect::right() and
    // bottom() return. With design 96 and screen 144, x 150 and width 750 are stored as 100 and
    // 600.
    int v[4] = {b.x(), b.y(), b.x() + b.width(), b.y() + b.height()};
    // The same conversion as SetFormBoundsStr, backwards, so a window keeps its size.
    if (designPpi != screenPpi)
        for (int& x : v) x = MulDiv(x, designPpi, screenPpi);
    return QStringLiteral("%1;%2;%3;%4;%5;%6").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]).arg(state).arg(monitor);
}

bool SetFormBoundsStr(QRect& rect, QWidget* form, int& state, const QString& text, int designPpi, int screenPpi)
{
    Resolutions(designPpi, screenPpi);
    const QRect g = form->geometry();
    int l = g.x(), t = g.y(), r = g.x() + g.width(), b = g.y() + g.height();
    const QStringList parts = text.split(QLatin1Char(';'));
    const bool six = parts.size() == 6;
    if (six) {
        auto num = [&](int i, int def) {
            bool ok = false;
            const int v = parts[i].toInt(&ok);
            return ok ? v : def;
        };
        l = num(0, l);
        t = num(1, t);
        // At least 480 by 240, measured before scaling: left 100 with right 300 gives right 580.
        r = std::max(num(2, r), l + 480);
        b = std::max(num(3, b), t + 240);
        if (designPpi != screenPpi) {
            l = MulDiv(l, screenPpi, designPpi);
            t = MulDiv(t, screenPpi, designPpi);
            r = MulDiv(r, screenPpi, designPpi);
            b = MulDiv(b, screenPpi, designPpi);
        }
    }
    // Text without exactly six parts leaves the current geometry, which is still fitted to the
    // screen.
    form->setGeometry(l, t, r - l, b - t);
    KeepFormOnScreen(form);
    rect = form->geometry();
    const bool otherMonitor = form->screen() != QGuiApplication::primaryScreen();
    state = FormWindowStateCode(form);
    if (six) {
        bool ok = false;
        const int s = parts[4].toInt(&ok);
        if (ok) state = s;
    }
    // The state follows the bounds, because KeepFormOnScreen skips a window that is maximised,
    // minimised or full screen.
    if (!otherMonitor) SetFormWindowStateCode(form, state);
    return otherMonitor;
}

// Moves the rectangle before it shrinks it. In an area from 0 to 1000, 900 to 1200 becomes 700 to
// 1000, while 900 to 2100 is too wide and becomes 0 to 1000.
QRect KeepRectInArea(QRect bounds, const QRect& area)
{
    int l = bounds.x(), t = bounds.y(), r = l + bounds.width(), b = t + bounds.height();
    const int al = area.x(), at = area.y(), ar = al + area.width(), ab = at + area.height();
    if (t < at) {
        b = std::min(b + (at - t), ab);
        t = at;
    }
    if (b > ab) {
        t = std::max(t - (b - ab), at);
        b = ab;
    }
    if (l < al) {
        r = std::min(r + (al - l), ar);
        l = al;
    }
    if (r > ar) {
        l = std::max(l - (r - ar), al);
        r = ar;
    }
    return QRect(l, t, r - l, b - t);
}

void KeepFormOnScreen(QWidget* form)
{
    if (!form || (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame is what must fit; the geometry set is the inner one.
    const QRect g = form->geometry(), f = form->frameGeometry();
    // Thickness of the window frame on each side; taken off again after fitting, since setGeometry
    // expects the inner rectangle.
    const QMargins frame(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    const QRect fitted = KeepRectInArea(f, screen->availableGeometry()).marginsRemoved(frame);
    if (fitted != g) form->setGeometry(fitted);
}
