/*
 * Turns a coded integer into the item at that position of a list text, directly or as the display
 * text of a field.
 */
#include "settings/uCodedText.h"

#include "common/LangConst.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "platform/db/Field.h"

QString CodedText(const QVariant& value, int textNumber)
{
    if (value.isNull()) return {};
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok || v == 0) return {};
    if (v < 0) return QString::number(v);
    const QStringList items = SplitLangList(LangConstRaw(textNumber));
    if (items.isEmpty() || items.size() < v) return QString::number(v);
    // Codes count from 1, the list from 0: with three items, 3 gives items[2], while 4 has already
    // returned as "4".
    return items[int(v - 1)];
}

void qslLanguageGetText(TField* field, QString& text, bool)
{
    text = field->IsNull() ? QString() : CodedText(field->AsLargeInt(), field->Tag);
}
