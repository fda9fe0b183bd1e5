#pragma once
// The colours of the project and device grids, without widgets: status
// palettes of projects, positions, versions and part variants, and the due
// colour of a date cell.
#include "platform/core/Color.h"

#include <QDate>
#include <QVariant>

// Project or device status 0..7 (the colours of its status buttons); others face.
TColor ProjStatusColor(int status);
// Position status: 1 red .. 7 orange; 0, NULL and others face.
TColor PosStatusColor(const QVariant& status);
// projektversion.Status: 0 red .. 5 pink; others face.
TColor VersStatusColor(int status);
// Part variant status 0..7 (the variant status buttons); others face.
TColor VariantStatusColor(int status);
// A date against today: NULL window, today or tomorrow yellow, before red, later green.
TColor DueColor(const QVariant& date, const QDate& today);
// The highlighted-row tint of the version-record grids: each colour value XOR 1F.
TColor XorTint(TColor c);
