#pragma once
// The picture of the LCD font preview without widgets: a monochrome graphic
// LCD of X by Y pixels, each shown as a 5x5 cell (4x4 pixel, one grid line),
// with the test text drawn in a font the way the display would show it.
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>
#include <QVector>

constexpr QRgb kLcdBack = 0xFFC0DCC0;  // $C0DCC0, light green
constexpr QRgb kLcdGrid = 0xFFC0C0C0;  // silver

struct TLcdInput {
    int SizeX = 132, SizeY = 32;  // display pixels
    QString FontFamily;
    int FontSize = 11;            // display pixels
    int Contrast = 128;           // 0..255
    bool Bold = false;
    bool Pixel = true;            // "Pixelig"
    bool Grey = false;            // "Graustufen"
    bool Squeeze8 = false;        // "In 8 Bit Quetschen"
    int TopOffset = 0;            // display pixels
    QString Text;                 // lines by "\n"
};

// The window's integer inputs: digits only, the default for anything else.
int LcdNumber(const QString& text, int def);
// Which inputs are enabled.
bool LcdSqueezeEnabled(const TLcdInput& in);
bool LcdContrastEnabled(const TLcdInput& in);
// The font's pixel size: 4 x font size, lowered while "Ag" is taller than
// that; 0 when it cannot be made small enough.
int LcdFontPixelSize(const QString& family, bool bold, int fontSize);
// The squeeze to 8 rows; a row is one byte per block (1: set), rows listed
// from the bottom row to the top row. Returns the remaining rows the same way.
QVector<QByteArray> LcdSqueezeRows(QVector<QByteArray> rows, int topOffset);
// The whole picture (X*5 by Y*5 pixels; sizes are kept within 1..640).
QImage RenderLcd(const TLcdInput& in);
