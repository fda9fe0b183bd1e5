// What the contacts page's files share: a menu entry whose handler reports its errors.
#pragma once

#include "platform/forms/Application.h"

#include <QAction>
#include <QObject>

namespace {
template <typename Fn>
void Guarded(QObject* ctx, QAction* a, Fn fn)
{
    QObject::connect(a, &QAction::triggered, ctx, [fn](bool) { CallGuarded(fn); });
}
}  // namespace
