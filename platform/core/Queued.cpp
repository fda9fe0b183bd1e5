/*
 * Posts fn through ctx's event loop, even when called on ctx's own thread.
 */
#include "platform/core/Queued.h"

#include <QMetaObject>
#include <QObject>

void QueueCall(QObject* ctx, std::function<void()> fn)
{
    QMetaObject::invokeMethod(ctx, std::move(fn), Qt::QueuedConnection);
}
