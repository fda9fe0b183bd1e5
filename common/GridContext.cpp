#include "common/GridContext.h"

#include "platform/core/StringList.h"

#include <QHash>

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

namespace {
const QHash<int, QString>& BuiltInTexts()
{
    static const QHash<int, QString> texts = {
        {0, QStringLiteral("Ja")},
        {1, QStringLiteral("Nein")},
        {11, QStringLiteral("Öffne Link:")},
        {12, QStringLiteral("Öffne Datei:")},
        {13, QStringLiteral("Export abgeschlossen.")},
        {76, QStringLiteral("n.v. CSV Import")},
        {89, QStringLiteral("Datei nicht gefunden:")},
        {164, QStringLiteral("n.v. Vanto")},
        {169, QStringLiteral("ja|nein")},
        {170, QStringLiteral("ja|nein")},
    };
    return texts;
}
constexpr int BuiltInCount = 171;
}  // namespace

QString GridLangRaw(int n)
{
    const TStringList* list = GridContext().LangConstList;
    if (list) return n >= 0 && n < list->Count() ? (*list)[n] : QString();
    return BuiltInTexts().value(n);
}

int GridLangCount()
{
    const TStringList* list = GridContext().LangConstList;
    return list ? list->Count() : BuiltInCount;
}
