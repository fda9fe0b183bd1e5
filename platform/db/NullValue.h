// A value that holds nothing: invalid or null.
#pragma once

#include <QVariant>

inline bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }
