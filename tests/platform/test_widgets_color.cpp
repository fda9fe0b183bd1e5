// TColor keeps 0x00BBGGRR; ToQColor converts at the edge.
#include "platform/core/Color.h"
#include "common/uscaledpi.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

// Checks the conversion between TColor numbers, which hold blue in the high byte and red in the
// low one, and QColor. Named system colours are looked up in the application's palette.
TEST(ColorTest, RedIsTheLowByte)
{
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(clBlue), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(clNavy), QColor(0, 0, 128));
    EXPECT_EQ(RGBToColor(255, 0, 0), clRed);
    // Red 0x12 stays in the low byte, green 0x34 moves up 8 bits and blue 0x56 16 bits, which
    // gives 0x563412.
    EXPECT_EQ(RGBToColor(0x12, 0x34, 0x56), TColor(0x563412));
}

TEST(ColorTest, A0FFFFIsLightYellow)
{
    // Blue is A0 = 160, green and red are FF = 255. Read as RRGGBB it would be light cyan.
    const QColor c = ToQColor(0xA0FFFF);
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 255);
    EXPECT_EQ(c.blue(), 160);
    EXPECT_EQ(ToQColor(0xA0FFA0), QColor(160, 255, 160));  // light green
    EXPECT_EQ(ToQColor(0xFFA0A0), QColor(160, 160, 255));  // light blue
}

TEST(ColorTest, RoundTripAndSpecialValues)
{
    for (TColor c : {TColor(0x000000), TColor(0xFFFFFF), TColor(0x82CAC9), TColor(0x00B0FF)})
        EXPECT_EQ(FromQColor(ToQColor(c)), c);
    EXPECT_FALSE(ToQColor(clNone).isValid());
    EXPECT_FALSE(ToQColor(clDefault).isValid());
    // clNone and clDefault both become an invalid colour, so the way back can only give one of
    // them.
    EXPECT_EQ(FromQColor(QColor()), clNone);
    EXPECT_EQ(ToQColor(clWindow), QGuiApplication::palette().color(QPalette::Base));
    EXPECT_EQ(ToQColor(clBtnFace), QGuiApplication::palette().color(QPalette::Button));
    // The text colour chosen for a button-face cell must not be the window grey it sits on.
    EXPECT_EQ(ToQColor(clBtnText), QGuiApplication::palette().color(QPalette::ButtonText));
    EXPECT_EQ(ToQColor(clInfoText), QGuiApplication::palette().color(QPalette::ToolTipText));
    EXPECT_EQ(ToQColor(ReadableTextColor(clBtnFace)), QGuiApplication::palette().color(QPalette::ButtonText));
}
