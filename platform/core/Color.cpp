#include "platform/core/Color.h"

#include <QGuiApplication>
#include <QPalette>

QColor ToQColor(TColor c)
{
    if (c == clNone || c == clDefault) return QColor();
    if (c & 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (c) {
        case clWindow: return pal.color(QPalette::Base);
        case clWindowText: return pal.color(QPalette::Text);
        case clHighlight: return pal.color(QPalette::Highlight);
        case clHighlightText: return pal.color(QPalette::HighlightedText);
        case clBtnFace: return pal.color(QPalette::Button);
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& c)
{
    if (!c.isValid()) return clNone;
    return RGBToColor(c.red(), c.green(), c.blue());
}
