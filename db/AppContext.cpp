#include "db/AppContext.h"
#include "db/AppEvents.h"

#include "platform/core/StringList.h"

TAppContext& AppContext()
{
    static TAppContext context;
    return context;
}

QString LangConstRaw(int n)
{
    const TStringList* list = AppContext().LangConstList;
    if (list && n >= 0 && n < list->Count()) return (*list)[n];
    return LangConstBuiltIn(n);
}

QString LangConstText(int n) { return UnescapeLangText(LangConstRaw(n)); }

TAppEvents& AppEvents()
{
    static TAppEvents events;
    return events;
}
