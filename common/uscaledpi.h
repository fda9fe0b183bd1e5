#pragma once
// Scaling of forms by the user's percentage ([Programm] ScaleFormular) and the
// colour helpers of list and grid drawing.
#include "platform/core/Color.h"

#include <QList>
#include <QPixmap>
#include <QSize>

class QWidget;

int ScalePercent(int value, int percent);
// Scales a window with its controls (geometry, size limits, fonts, layout
// spacing); nothing at 100 % or for a widget that is no window.
void ScaleForm(QWidget* form, int percent);
void ScaleAllForms(int percent);
// Rescales every image to the scaled size; imageSize becomes that size.
void ScaleImageList(QList<QPixmap>& images, QSize& imageSize, int percent);

// Pixels per inch the forms are designed at, and of the screen (tests may set it).
constexpr int DesignPixelsPerInch = 96;
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int ppi);  // 0: ask the screen again
// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

// Palette colours that callers pass for log lines and grid rows.
int ColorBrightness(TColor c);
TColor SelectedColor(TColor c);
TColor ReadableTextColor(TColor background);
TColor ShiftColor(TColor c);

// System colours missing from the platform's list.
constexpr TColor clMenu = 0x80000004;
constexpr TColor clMenuText = 0x80000007;
constexpr TColor clBtnText = 0x80000012;
constexpr TColor clInfoText = 0x80000017;
constexpr TColor clInfoBk = 0x80000018;
