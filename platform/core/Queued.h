#pragma once
// Runs a call later on the thread of ctx (the GUI thread for widgets), after
// the pending events; dropped when ctx is destroyed first. Safe to call from
// any thread.
#include <functional>

class QObject;

void QueueCall(QObject* ctx, std::function<void()> fn);
