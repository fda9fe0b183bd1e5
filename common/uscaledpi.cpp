/*
 * Scales windows, fonts, layouts and images by a percentage and picks matching colours for marked
 * rows and their text. ScaleForm handles fonts first and then walks the widget tree through
 * ScaleWidget and ScaleLayout. Scaling starts from the current sizes, so it adds up: 150 % applied
 * twice gives 225 %. The colour functions look in fixed tables first where they have them and
 * otherwise calculate from the channels.
 */
#include "common/uscaledpi.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <atomic>
#include <cmath>

// The product is formed in 64 bits so that it cannot overflow; the division cuts off the fraction,
// so 7 at 125 % gives 8.
int ScalePercent(int value, int percent) { return int(std::int64_t(value) * percent / 100); }

namespace {
std::atomic<int> screenPpiOverride{0};

bool IsSystemColor(TColor c) { return (c & 0xFF000000u) == 0x80000000u; }

QSize ScaleSize(const QSize& s, int percent)
{
    // QWIDGETSIZE_MAX is Qt's mark for "no maximum" and must stay unchanged, or an unlimited
    // widget would get a limit.
    auto one = [&](int v) { return v >= QWIDGETSIZE_MAX ? v : ScalePercent(v, percent); };
    return QSize(one(s.width()), one(s.height()));
}

void ScaleLayout(QLayout* l, int percent)
{
    if (!l) return;
    const QMargins m = l->contentsMargins();
    l->setContentsMargins(ScalePercent(m.left(), percent), ScalePercent(m.top(), percent),
                          ScalePercent(m.right(), percent), ScalePercent(m.bottom(), percent));
    // A grid layout whose horizontal and vertical spacing differ reports -1 here, and such gaps
    // stay as they are.
    if (l->spacing() > 0) l->setSpacing(ScalePercent(l->spacing(), percent));
    for (int i = 0; i < l->count(); ++i)
        if (QLayout* sub = l->itemAt(i)->layout()) ScaleLayout(sub, percent);
}

void ScaleWidget(QWidget* w, int percent, bool top)
{
    // Read before the limits change, because setting them can resize the widget at once. With
    // width 100 and minimum 80 at 150 %, the new minimum 120 widens it to 120, but the target is
    // still 150.
    const QRect g = w->geometry();
    const QSize minS = w->minimumSize(), maxS = w->maximumSize();
    w->setMinimumSize(ScaleSize(minS, percent));
    w->setMaximumSize(ScaleSize(maxS, percent));
    // Controls placed by a layout follow their layout; others keep their place.
    const bool managed = !top && w->parentWidget() && w->parentWidget()->layout()
                         && w->parentWidget()->layout()->indexOf(w) >= 0;
    if (top) {
        w->resize(ScalePercent(g.width(), percent), ScalePercent(g.height(), percent));
    } else if (!managed) {
        w->setGeometry(ScalePercent(g.x(), percent), ScalePercent(g.y(), percent), ScalePercent(g.width(), percent),
                       ScalePercent(g.height(), percent));
    }
    ScaleLayout(w->layout(), percent);
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && !child->isWindow()) ScaleWidget(child, percent, false);
}

QFont ScaledFont(QFont f, int percent)
{
    if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * percent / 100.0);
    else if (f.pixelSize() > 0) f.setPixelSize(ScalePercent(f.pixelSize(), percent));
    return f;
}
}  // namespace

void ScaleForm(QWidget* form, int percent)
{
    if (percent == 100 || !form || !form->isWindow()) return;
    // Fonts with a size of their own are scaled themselves; the others
    // inherit the window's scaled font.
    QList<QPair<QWidget*, QFont>> ownSize;
    // Own sizes are collected before the window's font changes. With a window at 10 pt and a
    // control at 12 pt, 120 % brings the window to 12 pt; compared afterwards, the control would
    // seem to inherit and stay unscaled.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->testAttribute(Qt::WA_SetFont) || !w->parentWidget()) continue;
        const QFont mine = w->font(), parent = w->parentWidget()->font();
        if (mine.pointSizeF() != parent.pointSizeF() || mine.pixelSize() != parent.pixelSize())
            ownSize.append({w, mine});
    }
    form->setFont(ScaledFont(form->font(), percent));
    for (const auto& [w, f] : ownSize) w->setFont(ScaledFont(f, percent));
    ScaleWidget(form, percent, true);
}

void ScaleAllForms(int percent)
{
    for (QWidget* w : QApplication::topLevelWidgets()) ScaleForm(w, percent);
}

void ScaleImageList(QList<QPixmap>& images, QSize& imageSize, int percent)
{
    if (percent == 100) return;
    // The target comes from the list's size and not from each picture, so all pictures end up
    // equally large. Null entries stay in place, which keeps the indexes valid.
    const QSize target(ScalePercent(imageSize.width(), percent), ScalePercent(imageSize.height(), percent));
    for (QPixmap& p : images)
        if (!p.isNull()) p = p.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    imageSize = target;
}

int ScreenPixelsPerInch()
{
    if (const int o = screenPpiOverride.load()) return o;
    if (const QScreen* s = QGuiApplication::primaryScreen()) return int(std::lround(s->logicalDotsPerInch()));
    return DesignPixelsPerInch;
}

void SetScreenPixelsPerInch(int ppi) { screenPpiOverride = ppi; }

int MulDiv(int a, int b, int c)
{
    // Division by zero is reported as -1, which can also be a regular result.
    if (c == 0) return -1;
    return int(std::llround(double(std::int64_t(a) * b) / double(c)));
}

int ColorBrightness(TColor c)
{
    const QColor q = ToQColor(c);
    const double r = q.isValid() ? q.red() : 0, g = q.isValid() ? q.green() : 0, b = q.isValid() ? q.blue() : 0;
    // The weights add up to 1, so the result runs from 0 to 255. Pure red gives 139 and counts as
    // light, pure blue gives 86 and counts as dark.
    return int(std::lround(std::sqrt(0.299 * r * r + 0.587 * g * g + 0.114 * b * b)));
}

TColor SelectedColor(TColor c)
{
    if (IsSystemColor(c) || c == clDefault) return c;
    struct Pair {
        TColor from, to;
    };
    static const Pair table[] = {
        {0x0050AF, 0xA0D0FF}, {0xA0D0FF, 0x0050AF}, {0xC0E9FF, 0x0050AF}, {0x005EDF, 0x00B0FF},
        {0x00B0FF, 0x005EDF}, {0x40E2FF, 0x005EDF}, {0x00AFAF, 0xA0FFFF}, {0xA0FFFF, 0x00AFAF},
        {0xD0FFFF, 0x00AFAF}, {0x024A49, 0x82CAC9}, {0x82CAC9, 0x024A49}, {0xA2EAE9, 0x024A49},
        {0x10107F, 0xA0A0FF}, {0xA0A0FF, 0x10107F}, {0xC0C0FF, 0x10107F}, {0x207F20, 0xA0FFA0},
        {0xA0FFA0, 0x207F20}, {0xDFFFDF, 0x207F20}, {0x485054, 0xC8D0D4}, {0xC8D0D4, 0x485054},
        {0xE0F0F4, 0x485054}, {0x7F007F, 0xFF66FF}, {0xFF66FF, 0x7F007F}, {0xFFA6FF, 0x7F007F},
        {0x7F2020, 0xFFA0A0}, {0xFFA0A0, 0x7F2020}, {0xFFF0F0, 0x7F2020}, {0x7F407F, 0xFFC0FF},
        {0xFFC0FF, 0x7F407F}, {0xFFE0FF, 0x7F407F}};
    for (const Pair& p : table)
        if (p.from == c) return p.to;
    const QColor q = ToQColor(c);
    int ch[3] = {q.red(), q.green(), q.blue()};
    const bool dark = ColorBrightness(c) < 128;
    // Colours outside the table move half the range away from their brightness: the dark 20, 100,
    // 200 becomes 148, 228, 255, with both ends capped.
    for (int& v : ch) v = dark ? (v < 128 ? v + 128 : 255) : (v > 128 ? v - 128 : 0);
    return RGBToColor(ch[0], ch[1], ch[2]);
}

TColor ReadableTextColor(TColor background)
{
    if (IsSystemColor(background) || background == clDefault) {
        switch (background) {
        case clMenu: return clMenuText;
        case clWindow: return clWindowText;
        case clHighlight: return clHighlightText;
        case clBtnFace: return clBtnText;
        case clInfoBk: return clInfoText;
        default: return clDefault;
        }
    }
    // These two lists hold exactly the colours of the table in SelectedColor and go before the
    // brightness test. 0x00AFAF would pass 128 and get black text, but is listed as dark and gets
    // white.
    static const TColor pale[] = {0x00B0FF, 0x40E2FF, 0x82CAC9, 0xA0A0FF, 0xA0D0FF, 0xA0FFA0, 0xA0FFFF,
                                  0xA2EAE9, 0xC0C0FF, 0xC0E9FF, 0xC8D0D4, 0xD0FFFF, 0xDFFFDF, 0xE0F0F4,
                                  0xFF66FF, 0xFFA0A0, 0xFFA6FF, 0xFFC0FF, 0xFFE0FF, 0xFFF0F0};
    static const TColor dark[] = {0x0050AF, 0x005EDF, 0x00AFAF, 0x024A49, 0x10107F,
                                  0x207F20, 0x485054, 0x7F007F, 0x7F2020, 0x7F407F};
    for (TColor p : pale)
        if (p == background) return clBlack;
    for (TColor d : dark)
        if (d == background) return clWhite;
    return ColorBrightness(background) > 128 ? clBlack : clWhite;
}

TColor ShiftColor(TColor c)
{
    const QColor q = ToQColor(c);
    // Each channel moves towards the middle, 0 to 31 and 255 to 224, so no result leaves the range
    // and no clamping is needed.
    auto shift = [](int v) { return v < 128 ? v + 31 : v - 31; };
    return RGBToColor(shift(q.red()), shift(q.green()), shift(q.blue()));
}
