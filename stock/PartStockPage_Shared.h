#pragma once
// What the files of TPartStockPage share: field definitions and texts. Included
// once per translation unit (also in a batch of the unity build).
#include "common/LangConst.h"
#include "common/QxUtilK.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace {

// An amount as the user reads it: German decimal comma, no trailing zeros.
inline QString StockAmountText(double v) { return QLocale(QLocale::German).toString(v, 'f', 4).remove(QRegularExpression(QStringLiteral(",?0+$"))); }

inline TField* LagerDef(TDataSet* ds, const char* name, TFieldType type, int size, const char* label, int width, bool visible,
            bool readOnly = false)
{
    TField* f = ds->AddField(QLatin1String(name), type, size);
    if (label) f->SetDisplayLabel(QString::fromUtf8(label));
    if (width > 0) f->SetDisplayWidth(width);
    f->SetVisible(visible);
    f->SetReadOnly(readOnly);
    return f;
}

inline TField* num(TField* f, const char* fmt)
{
    f->DisplayFormat = QLatin1String(fmt);
    return f;
}

inline void SetRO(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}

// The items of a language text: "|"-separated, double quotes group an item.
inline QStringList LangItems(int n) { return ::LangItems(LangConstText(n)); }

inline QLabel* Caption(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

}  // namespace
