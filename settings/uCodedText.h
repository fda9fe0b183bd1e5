#pragma once
// Coded integer columns shown by the item names of a "|"-list text of the
// built-in text list (the field's tag names the text).
#include <QString>
#include <QVariant>

class TField;

// NULL and 0 show nothing, a negative value its number, n the n-th item
// (1 the first); a value beyond the items shows its number.
QString CodedText(const QVariant& value, int textNumber);
// The display-text handler of such fields: the field's tag selects the text.
void qslLanguageGetText(TField* field, QString& text, bool displayText);
