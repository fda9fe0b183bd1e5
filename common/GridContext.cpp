/*
 * Holds one context for the whole process, created at the first call, with fallbacks for unset
 * members.
 */
#include "common/GridContext.h"

#include "common/LangConst.h"
#include "platform/core/StringList.h"

TGridContext& GridContext()
{
    static TGridContext context;
    return context;
}

bool GridReadOnlyMode()
{
    const auto& hook = GridContext().ReadOnlyMode;
    return hook && hook();
}

QString GridLangRaw(int n)
{
    const TStringList* list = GridContext().LangConstList;
    // A list that is too short yields an empty text, not the built-in one.
    if (list) return n >= 0 && n < list->Count() ? (*list)[n] : QString();
    return LangConstBuiltIn(n);
}

int GridLangCount()
{
    const TStringList* list = GridContext().LangConstList;
    return list ? list->Count() : LangConstBuiltInCount();
}
