/*
 * Maps status numbers and dates to the cell colours of the grids, by fixed tables or a comparison
 * with today, and falls back to a neutral system colour for values outside the range.
 */
#include "projects/uProjGrid.h"

#include "parts/uBauteil.h"

#include <QColor>
#include <QDateTime>

namespace {
// TColor keeps blue in the high byte and red in the low one, so 0xA0A0FF is a light red.
constexpr TColor kRed = 0xA0A0FF, kYellow = 0xA0FFFF, kGreen = 0xA0FFA0, kBlue = 0xFFA0A0, kKhaki = 0x82CAC9,
                 kPink = 0xFFC0FF, kOrange = 0x00B0FF;
}  // namespace

TColor ProjStatusColor(int status)
{
    static const TColor c[8] = {clBtnFace, kGreen, kYellow, kBlue, kRed, kPink, kKhaki, kOrange};
    return status >= 0 && status < 8 ? c[status] : clBtnFace;
}

TColor PosStatusColor(const QVariant& status)
{
    static const TColor c[8] = {clBtnFace, kRed, kYellow, kGreen, kBlue, kKhaki, kPink, kOrange};
    bool ok = false;
    // NULL leaves ok false, so it ends in clBtnFace without a look-up in the table.
    const int s = status.isNull() ? 0 : status.toInt(&ok);
    return ok && s >= 0 && s < 8 ? c[s] : clBtnFace;
}

TColor VersStatusColor(int status)
{
    static const TColor c[6] = {kRed, kYellow, kGreen, kBlue, kKhaki, kPink};
    return status >= 0 && status < 6 ? c[status] : clBtnFace;
}

TColor VariantStatusColor(int status)
{
    if (status < 0 || status > 7) return clBtnFace;
    const TVariantStatus& st = VariantStatus(status);
    return st.r < 0 ? clBtnFace : RGBToColor(st.r, st.g, st.b);
}

TColor DueColor(const QVariant& date, const QDate& today)
{
    if (date.isNull() || !date.isValid()) return clWindow;
    const QDate d = date.metaType().id() == QMetaType::QDateTime ? date.toDateTime().date() : date.toDate();
    if (!d.isValid()) return clWindow;
    if (d < today) return kRed;
    if (d <= today.addDays(1)) return kYellow;
    return kGreen;
}

TColor XorTint(TColor c)
{
    const QColor q = ToQColor(c);
    // 0xFF becomes 0xE0 and 0x00 becomes 0x1F; tinting twice gives the first colour back.
    return RGBToColor(q.red() ^ 0x1F, q.green() ^ 0x1F, q.blue() ^ 0x1F);
}
