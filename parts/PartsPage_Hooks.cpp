/*
 * Keeps one replaceable callback in a function-local static, created empty on first call.
 */
#include "parts/PartsPage_Hooks.h"

std::function<void(TPartsPage*, qint64)>& DoOpenBProjektHook()
{
    static std::function<void(TPartsPage*, qint64)> hook;
    return hook;
}
