/*
 * Reads a storage place from the current dataset row and formats it as one text that skips NULL
 * columns. KisteFachFromRow fills the struct, and BuildFachText2 turns that into the same text
 * BuildFachText1 builds straight from the row. Columns are read through PresentField, so a missing
 * field and a NULL take the same path.
 */
#include "stock/uKisteFach.h"

#include "common/uErrMessages.h"
#include "platform/db/DataSet.h"

// Values are compared even beside a set null flag, so code that sets a flag must also reset its
// value, or two NULL places differ. KisteBez and Node do not count.
bool TKisteFach::SamePlace(const TKisteFach& o) const
{
    return Kiste_ID == o.Kiste_ID && LagerNr == o.LagerNr && LagerPosX == o.LagerPosX &&
           LagerPosY == o.LagerPosY && LagerPosZ == o.LagerPosZ && LagerNrNull == o.LagerNrNull &&
           LagerPosXNull == o.LagerPosXNull && LagerPosYNull == o.LagerPosYNull &&
           LagerPosZNull == o.LagerPosZNull;
}

void ClearKisteFach(TKisteFach& fach)
{
    fach = TKisteFach();
}

namespace {

// The space goes in only after existing text: "A3 X:2", but "X:2" without a store number.
void AppendPos(QString& text, const char* label, int value)
{
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += QLatin1String(label) + QString::number(value);
}

TField* PresentField(TDataSet* ds, const char* name)
{
    TField* f = ds->FindField(QLatin1String(name));
    return f && !f->IsNull() ? f : nullptr;
}

}  // namespace

void BuildFachText1(QString& text, TDataSet* ds)
{
    text.clear();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    TRACE("BuildFachText1");
    if (TField* f = PresentField(ds, "LagerNr"))
        text = f->AsString();
    // Both arrays are walked with one index, so their order must match.
    static const char* const names[] = {"LagerPosX", "LagerPosY", "LagerPosZ"};
    static const char* const labels[] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; ++i)
        if (TField* f = PresentField(ds, names[i]))
            AppendPos(text, labels[i], f->AsInteger());
}

void BuildFachText2(QString& text, const TKisteFach& fach)
{
    TRACE("BuildFachText2");
    text = fach.LagerNrNull ? QString() : fach.LagerNr;
    if (!fach.LagerPosXNull)
        AppendPos(text, "X:", fach.LagerPosX);
    if (!fach.LagerPosYNull)
        AppendPos(text, "Y:", fach.LagerPosY);
    if (!fach.LagerPosZNull)
        AppendPos(text, "Z:", fach.LagerPosZ);
}

TKisteFach KisteFachFromRow(TDataSet* ds)
{
    TKisteFach fach;
    if (!ds || !ds->Active() || ds->IsEmpty())
        return fach;
    if (TField* f = PresentField(ds, "Kiste_ID"))
        fach.Kiste_ID = f->AsInteger();
    if (TField* f = PresentField(ds, "LagerNr")) {
        fach.LagerNr = f->AsString();
        fach.LagerNrNull = false;
    }
    struct Slot { const char* name; int* value; bool* null; };
    // Each entry ties a column to its value and flag, so the flag is cleared only together with a
    // value being read.
    const Slot places[] = {{"LagerPosX", &fach.LagerPosX, &fach.LagerPosXNull},
                          {"LagerPosY", &fach.LagerPosY, &fach.LagerPosYNull},
                          {"LagerPosZ", &fach.LagerPosZ, &fach.LagerPosZNull}};
    for (const Slot& s : places)
        if (TField* f = PresentField(ds, s.name)) {
            *s.value = f->AsInteger();
            *s.null = false;
        }
    return fach;
}

// Inner blanks stay: " A 3 " becomes "A 3". Text of blanks only becomes empty.
QString TrimLagerNr(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= 32) ++a;
    while (b > a && s.at(b - 1).unicode() <= 32) --b;
    return s.mid(a, b - a);
}
