// What the MP3 page's files share: the red of the log lines, which files count as MP3 titles.
#pragma once

#include "platform/core/Color.h"

#include <QString>

namespace {
constexpr TColor kLogRed = 0xC0C0FF;

inline bool IsMp3(const QString& path) { return path.toLower().endsWith(QLatin1String(".mp3")); }
}  // namespace
