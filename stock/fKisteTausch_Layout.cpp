// The box contents dialog remembers its panel widths and its place in the
// layout file, beside the sort orders of its grids.
#include "stock/fKisteTausch.h"

#include "common/QxUtilK.h"
#include "common/TableFile.h"
#include "common/uscaledpi.h"
#include "platform/core/StringList.h"

#include <QFileInfo>
#include <QSplitter>

namespace {

// Put before every key read or written here, so the entries do not mix with others in the same
// file.
const QString kPrefix = QStringLiteral("frmKisteTausch.");

// Widths and heights are kept at the design resolution.
int ToScreen(int v)
{
    const int screen = ScreenPixelsPerInch();
    return screen != DesignPixelsPerInch ? MulDiv(v, screen, DesignPixelsPerInch) : v;
}

// The reverse of ToScreen. With a design value of 96 and a screen of 144, a panel of 345 pixels is
// stored as 230 and loaded as 345 again.
int ToDesign(int v)
{
    const int screen = ScreenPixelsPerInch();
    return screen != DesignPixelsPerInch ? MulDiv(v, DesignPixelsPerInch, screen) : v;
}

// Tells whether the entry had to be changed, which lets SaveLayout skip the writing when all
// values are as before.
bool SetKey(TStringList& list, const QString& key, int value)
{
    const QString text = QString::number(value);
    if (list.Values(kPrefix + key) == text) return false;
    list.SetValues(kPrefix + key, text);
    return true;
}

}  // namespace

void TfrmKisteTausch::LoadLayout(const QString& file)
{
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    TStringList list;
    LoadStringsUTF8(list, file);
    // A stored size is scaled to the screen, a position is taken as it stands. The fallback is
    // returned unscaled, because the current geometry is already in screen pixels.
    auto value = [&](const char* key, int otherwise, bool size) {
        bool ok = false;
        const int v = list.Values(kPrefix + QLatin1String(key)).trimmed().toInt(&ok);
        return ok ? (size ? ToScreen(v) : v) : otherwise;
    };
    // The scaled design width is the lower limit: at 144 to 96 a stored 200 becomes 300 and is
    // raised to 345.
    const int left = std::max(value("panLeft", kDesignLeft, true), ToScreen(kDesignLeft));
    const int right = std::max(value("panRight", kDesignRight, true), ToScreen(kDesignRight));
    const QRect designed = geometry();
    QRect r(value("Left", designed.left(), false), value("Top", designed.top(), false),
            value("Width", designed.width(), true), value("Height", designed.height(), true));
    setGeometry(r);
    KeepFormOnScreen(this);
    // The widths are just left on the splitter as properties here; this method does not resize the
    // panels.
    splMain->setProperty("panLeft", left);
    splMain->setProperty("panRight", right);
}

bool TfrmKisteTausch::SaveLayout(const QString& file) const
{
    if (file.isEmpty()) return false;
    const QFileInfo fi(file);
    if (fi.exists() && !fi.isWritable()) return false;
    TStringList list;
    // The existing entries are loaded first because the whole list is written back; otherwise the
    // other entries of the file would be lost.
    if (fi.exists()) LoadStringsUTF8(list, file);
    const QList<int> sizes = splMain->sizes();
    bool changed = false;
    if (sizes.size() == 3) {
        // The |= form calls SetKey for every value. A short-circuiting || would stop storing after
        // the first change.
        changed |= SetKey(list, QStringLiteral("panLeft"), ToDesign(sizes[0]));
        changed |= SetKey(list, QStringLiteral("panRight"), ToDesign(sizes[2]));
    }
    // A minimized, maximized or full-screen geometry is not stored, so the last normal one stays
    // in the file.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect r = geometry();
        changed |= SetKey(list, QStringLiteral("Left"), r.left());
        changed |= SetKey(list, QStringLiteral("Top"), r.top());
        changed |= SetKey(list, QStringLiteral("Width"), ToDesign(r.width()));
        changed |= SetKey(list, QStringLiteral("Height"), ToDesign(r.height()));
    }
    if (changed) SaveStringsUTF8(list, file);
    return changed;
}
