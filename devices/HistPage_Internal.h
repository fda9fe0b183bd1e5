// What the history page's files share: the names of its status and filter buttons, small field and combo helpers.
#pragma once

#include "devices/HistPage.h"

#include "common/FieldTexts.h"
#include "platform/db/DataSet.h"

#include <QComboBox>
#include <QString>

namespace {

// The three status arrays are read by the same index: 1 is "Offen" with caption "O" and hint
// "offen". A new status needs an entry in each, and the loops over 7 must grow too.
const char* const kStatusNames[7] = {"Hist", "Offen", "Aktiv", "Fertig", "Nicht", "Spaeter", "Testen"};
const char* const kStatusCaptions[7] = {"H", "O", "A", "F", "N", "S", "T"};
const char* const kStatusHints[7] = {"Historie", "offen", "aktiv", "fertig", "nicht bearbeiten", "später", "testen"};
const char* const kBFNames[4] = {"BugN", "Bug", "BugF", "BugO"};
const char* const kBFCaptions[4] = {"N", "B", "F", "OPL"};
const char* const kBFHints[4] = {"n.v.", "Bug", "Feature", "Offene Posten Liste"};
// The value belonging to each button of kBFNames. Values and indexes part after the second: index
// 2 ("BugF") is 3, index 3 ("BugO") is 4, and no button stands for 2.
const int kBFValues[4] = {0, 1, 3, 4};

inline QString Suffix(THistKind k)
{
    switch (k) {
    case THistKind::General: return {};
    case THistKind::Project: return QStringLiteral("1");
    case THistKind::Device: return QStringLiteral("2");
    case THistKind::Single: return QStringLiteral("3");
    }
    return {};
}

// The names that follow no common pattern, by list.
struct TPageNames {
    // The table below fills these by position, so reordering them would silently swap names.
    // sumLabel is null for the general list and needs a test before use.
    const char *search, *searchFilter, *panTop, *panDet, *panDet2, *sumLabel, *rma, *handbuch;
};
inline const TPageNames& NamesOf(THistKind k)
{
    // Rows are picked by the number of the kind, without a range check, so they must stay in the
    // order of THistKind's values.
    static const TPageNames n[4] = {
        {"edSchnellsucheHist", "spFilterHist", "panTopExtraHist", "panHistDet", "panHistDet3", nullptr, "spGetRMACode1", "spHandbuch4"},
        {"edSchnellsuchePHist", "spFilterPHist", "panTopProjektHist", "panPHistDet", "panPHistDet2", "lbAufwandSum", "spGetRMACode",
         "spHandbuch3"},
        {"edSchnellsuchePGHist", "spFilterPGHist", "panTopProjektGHist", "panPGHistDet", "panPGHistDet2", "lbAufwandSum2",
         "spGetRMACode2", "spHandbuch19"},
        {"edSchnellsuchePEHist", "spFilterPEHist", "panTopProjektEHist", "panPEHistDet", "panPEHistDet2", "lbAufwandSum3",
         "spGetRMACode3", "spHandbuch27"}};
    return n[int(k)];
}

inline QByteArray Name(const char* a, const QString& n, const char* b = "")
{
    return QByteArray(a) + n.toLatin1() + QByteArray(b);
}

// The old flag is remembered, so a field that was writable stays writable. f must not be null.
inline void WriteReadOnly(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}

// A missing field, a null and a stored 0 all come back as 0, which callers treat as "no link".
inline qint64 IdOf(TDataSet* d, const char* field)
{
    TField* f = d->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

inline QComboBox* Combo(QWidget* parent, const QByteArray& name, bool editable = false)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    c->setMaxVisibleItems(16);
    c->setMinimumWidth(120);
    return c;
}

// Entries before from are skipped. An entry without data counts as id 0, so a search for 0 can hit
// it.
inline int IndexOfObject(const QComboBox* c, qint64 id, int from = 0)
{
    for (int i = from; i < c->count(); ++i)
        if (c->itemData(i).toLongLong() == id) return i;
    return -1;
}

inline QString ItemTextOf(const QComboBox* c, const QVariant& v, int from)
{
    if (!c || v.isNull()) return {};
    const int i = IndexOfObject(c, v.toLongLong(), from);
    // A failed search gives -1, which is below any valid from, and so yields an empty text.
    return i >= from ? c->itemText(i) : QString();
}

inline void SetIndexQuiet(QComboBox* c, int i)
{
    if (!c) return;
    // The previous blocking state is put back, not simply false, so a caller that had already
    // blocked the combo keeps it blocked.
    const bool b = c->blockSignals(true);
    c->setCurrentIndex(i);
    c->blockSignals(b);
}

}  // namespace
