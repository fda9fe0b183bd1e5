/*
 * Gives the program its single context, page services and event sender, each created at the first
 * call and shared by all callers. The language texts and the log go through that context and fall
 * back to built-in texts and the error log.
 */
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "common/uErrMessages.h"

#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

TAppContext& AppContext()
{
    static TAppContext context;
    return context;
}

int TAppContext::MainKind() const { return DB ? DB->Kind() : -1; }

void TAppContext::AddLogMsg(const QString& text, int level, unsigned color) const
{
    if (OnLogMsg) OnLogMsg(text, level, color);
    else ErrMsgLog(text, level, TColor(color));
}

QString LangConstRaw(int n)
{
    const TStringList* list = AppContext().LangConstList;
    if (list && n >= 0 && n < list->Count()) return (*list)[n];
    return LangConstBuiltIn(n);
}

QString LangConstText(int n) { return UnescapeLangText(LangConstRaw(n)); }

QString LangConstTextOr(int n, const QString& fallback)
{
    const QString t = LangConstText(n);
    // An entry that exists but is empty also yields the fallback.
    return t.isEmpty() ? fallback : t;
}

TPageServices& PageServices()
{
    static TPageServices services;
    return services;
}

TPartsKeyText PartsKeyText(TPartsKeyText TPartsService::*which)
{
    return [which](TField* f, QString& text, bool displayText) {
        // Looked up at each call, not when the handler is made, so a page may fill in its service
        // later. Until then the field's plain text is shown.
        const auto& named = PageServices().Parts.*which;
        if (named) named(f, text, displayText);
        else text = f->AsString();
    };
}

void ReportMissingService(const QString& service, const QString& call)
{
    Navigator().ReportError(QStringLiteral("E: Service %1.%2: no page offers it").arg(service, call));
}

TAppEvents& AppEvents()
{
    static TAppEvents events;
    return events;
}
