/*
 * Converts between stored colour numbers and QColor. Plain colours are taken apart byte by byte,
 * while values with the top bit set are looked up in the application palette at the time of the
 * call. The way back yields plain RGB, so a system colour does not return to its constant, and
 * transparency is dropped.
 */
#include "platform/core/Color.h"

#include <QGuiApplication>
#include <QPalette>

QColor ToQColor(TColor c)
{
    // Both lack the top bit, so without this test clNone would come out as white and clDefault as
    // black. Both return as clNone.
    if (c == clNone || c == clDefault) return QColor();
    if (c & 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (c) {
        case clWindow: return pal.color(QPalette::Base);
        case clWindowText: return pal.color(QPalette::Text);
        case clHighlight: return pal.color(QPalette::Highlight);
        case clHighlightText: return pal.color(QPalette::HighlightedText);
        case clBtnFace: return pal.color(QPalette::Button);
        // The further system colours the pages use (menu, button text, hint).
        case 0x80000004: return pal.color(QPalette::Window);
        case 0x80000007: return pal.color(QPalette::WindowText);
        case 0x80000012: return pal.color(QPalette::ButtonText);
        case 0x80000017: return pal.color(QPalette::ToolTipText);
        case 0x80000018: return pal.color(QPalette::ToolTipBase);
        default: return pal.color(QPalette::Window);
        }
    }
    // Example: 0x008000 gives red 0, green 128, blue 0.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& c)
{
    if (!c.isValid()) return clNone;
    return RGBToColor(c.red(), c.green(), c.blue());
}
