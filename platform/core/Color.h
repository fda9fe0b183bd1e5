#pragma once
// Colours are stored as 0x00BBGGRR (red in the low byte), as settings keep them.
#include <QColor>
#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor clNone = 0x1FFFFFFF;   // no colour chosen
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clWindow = 0x80000005;      // system colours: resolved by the palette
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clHighlight = 0x8000000D;
constexpr TColor clHighlightText = 0x8000000E;
constexpr TColor clBtnFace = 0x8000000F;

constexpr TColor RGBToColor(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

// Converts at the edge to Qt. System colours take the application palette.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
