/*
 * Builds the SQL of the stock side lists, re-reads open lists after a stock change, and picks the
 * texts and colours of their cells. Lists enrol through RegisterLagerListe, and RefreshQLager
 * walks that shared registry. The registry holds bare pointers, so a dataset must be unregistered
 * before it is destroyed. Status texts and colours come from two fixed tables, one for stock rows
 * and one for boxes, both searched by TextOf and ColorOf.
 */
#include "stock/uLagerListe.h"

#include "common/uErrMessages.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QDate>
#include <algorithm>

namespace {

// A function-local static is created on first use, so registering works whatever the order in
// which other static objects are set up.
QVector<TDataSet*>& Lists()
{
    static QVector<TDataSet*> lists;
    return lists;
}

const TColor kGreen = RGBToColor(160, 255, 160), kRed = RGBToColor(255, 160, 160),
             kYellow = RGBToColor(255, 255, 160), kBlue = RGBToColor(160, 160, 255),
             kKhaki = RGBToColor(201, 202, 130), kViolet = RGBToColor(255, 192, 255),
             kOrange = RGBToColor(255, 176, 0), kTeal = RGBToColor(0, 128, 128), kOwn = RGBToColor(223, 255, 223);

// NULL gives an empty text, and a number without an entry is shown as digits, so an unknown state
// stays visible.
QString TextOf(const QVector<TStatusLook>& looks, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    const int n = v.toInt();
    for (const TStatusLook& l : looks)
        if (l.value == n) return QString::fromUtf8(l.hint);
    return QString::number(n);
}

// Returns true in every case: NULL or an unknown number gets clBtnFace, so a status cell does not
// take the own-variant colour.
bool ColorOf(const QVector<TStatusLook>& looks, const QVariant& v, TColor& color)
{
    if (v.isValid() && !v.isNull())
        for (const TStatusLook& l : looks)
            if (l.value == v.toInt()) {
                color = l.color;
                return true;
            }
    color = clBtnFace;
    return true;
}

}  // namespace

// The enclosing statement must give the stock table the alias b and bind the named parameters.
// With useParam bound to 0 the second half of the UNION is empty, which leaves the variant alone.
QString RelatedVariantsIn(const QString& vidParam, const QString& useParam)
{
    // One IN list (the variant, then its group), so the index on BauteilVariante_ID serves it.
    // Through the group's own row: a variant without a group never reads the other variants.
    // The variant itself comes from its row: a SELECT without a table is no SQL on every kind.
    // The UNION stands in a derived table: MariaDB reads a bare UNION in IN as a
    // dependent subquery and walks every stock row for it.
    return QStringLiteral("b.BauteilVariante_ID IN (SELECT ids.ID FROM (SELECT own.ID FROM bauteilvariante own WHERE own.ID = :%1 "
                          "UNION SELECT r.ID FROM bauteilverwandt grp "
                          "JOIN bauteilvariante r ON (r.BauteilVerwandt_ID = grp.ID) WHERE %2grp.ID = (SELECT "
                          "g.BauteilVerwandt_ID FROM bauteilvariante g WHERE g.ID = :%1)) ids)")
        .arg(vidParam, useParam.isEmpty() ? QString() : QStringLiteral(":%1 = 1 AND ").arg(useParam));
}

QString LagerListSQL(TLagerListKind kind)
{
    // b.* already brings the stock row's own Status, so the box's status is named KStatus. The
    // LEFT JOINs keep rows that have no box.
    const QString head = QStringLiteral(
        "SELECT b.*, k.Bezeichnung as KBez, k.Lagerort, k.Status AS KStatus,\n"
        "v.ArtikelNr AS VArtikelNr, v.ArtikelNr2 AS VArtikelNr2, v.Barcode AS VBarcode\n"
        "FROM bauteilkiste b\nLEFT JOIN kiste k ON (b.Kiste_ID = k.ID)\n"
        "LEFT JOIN bauteilvariante v ON (b.BauteilVariante_ID = v.ID)\n");
    switch (kind) {
    case TLagerListKind::Variant: return head + QStringLiteral("WHERE b.BauteilVariante_ID = :VID");
    case TLagerListKind::Related:
        return head + QStringLiteral("WHERE ") + RelatedVariantsIn(QStringLiteral("VID"), QStringLiteral("ParUseVerwandt"));
    case TLagerListKind::Position:
        // Blocked boxes stay hidden for every variant; rows without a box are listed.
        return head + QStringLiteral("WHERE (k.Status IS NULL OR k.Status <> 8) AND ") +
               RelatedVariantsIn(QStringLiteral("ParBauteilVariante_ID"), QStringLiteral("ParUseVerwandt"));
    }
    // Reached only with a value outside the enum, since each case returns.
    return head;
}

// A list already present is not added again, so one call of RefreshQLager re-reads it once.
void RegisterLagerListe(TDataSet* list)
{
    if (list && !Lists().contains(list)) Lists().append(list);
}

void UnregisterLagerListe(TDataSet* list) { Lists().removeAll(list); }

void RefreshQLager(qint64 varianteId)
{
    // -1 is the only negative value with a meaning; 0 and anything below -1 do nothing.
    if (varianteId == 0 || varianteId < -1) return;
    TRACE(QStringLiteral("RefreshQLager"));
    for (TDataSet* ds : Lists()) {
        if (!ds->Active() || ds->IsEmpty()) continue;
        TField* v = ds->FindField(QStringLiteral("BauteilVariante_ID"));
        if (varianteId != -1 && (!v || v->AsLargeInt() != varianteId)) continue;
        // The ID is taken before Refresh, because re-reading can move the cursor; Locate then
        // returns to that row.
        const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        ds->Refresh();
        ds->Locate(QStringLiteral("ID"), id);
    }
}

const QVector<TStatusLook>& BKisteStatusLooks()
{
    static const QVector<TStatusLook> looks{
        {0, "spBKSFrei", "F", "Freigabe", kGreen, clBlack},
        {1, "spBKSGesperrt", "G", "Gesperrt", kRed, clBlack},
        {2, "spBKSLeeren", "L", "Leeren", kYellow, clBlack},
        {3, "spBKSProjekt", "P", "Projekt", kBlue, clBlack},
        {4, "spBKSNichtVerwenden", "N", "Nicht verwenden", kKhaki, clBlack},
        {5, "spBKSAktiv", "A", "aktiv", kTeal, clWhite},
        {6, "spBKSMengePruefen", "M", "Menge prüfen", kViolet, clBlack},
    };
    return looks;
}

// The numbers mean something else than in BKisteStatusLooks: 6 is an external box here, but "Menge
// prüfen" for a stock row. Values, texts and colours repeat kKisteStatus in uKiste.cpp, so change
// both together.
const QVector<TStatusLook>& KisteStatusLooks()
{
    static const QVector<TStatusLook> looks{
        {0, "spKFrei", "F", "Freigabe", kGreen, clBlack},
        {5, "spKBest", "B", "Bestücker Kiste", kTeal, clWhite},
        {6, "spKExt", "X", "Bestücker Kiste Extern", kOrange, clBlack},
        {7, "spKPruefen", "P", "Bestücker Kiste prüfen", kBlue, clBlack},
        {8, "spKGesperrt", "G", "Gesperrt", kRed, clBlack},
    };
    return looks;
}

QString BKisteStatusText(const QVariant& status) { return TextOf(BKisteStatusLooks(), status); }

QString KisteStatusText(const QVariant& status)
{
    if (!status.isValid() || status.isNull()) return QStringLiteral("---");
    return TextOf(KisteStatusLooks(), status);
}

// The order of the tests is the precedence: the minimum, date and status columns decide first,
// then the scan mark, then the own-variant colour. color may be written even when the result is
// false, so callers must go by the result.
bool BKisteCellColor(const TBKisteCell& c, const QDate& today, TColor& color)
{
    const QString col = c.column.toLower();
    if (col == QLatin1String("mengemin")) {
        if (c.mengeMin.isNull() || !c.mengeMin.isValid()) {
            color = kOwn;
            return c.own;
        }
        const double m = c.menge.toDouble(), min = c.mengeMin.toDouble();
        // With a minimum of 5, a quantity of 5 is yellow, 4 red and 6 green. A NULL quantity
        // counts as 0.
        color = m == min ? kYellow : (m < min ? kRed : kGreen);
        return true;
    }
    if (col == QLatin1String("haltbar")) {
        const QDate d = c.haltbar.toDate();
        // A date up to 30 December 1899 counts as not set, like NULL.
        if (c.haltbar.isNull() || !d.isValid() || d <= QDate(1899, 12, 30)) {
            color = kOwn;
            return c.own;
        }
        color = d == today ? kYellow : (d < today ? kRed : kGreen);
        return true;
    }
    if (col == QLatin1String("status")) return ColorOf(BKisteStatusLooks(), c.status, color);
    if (col == QLatin1String("kstatus")) return ColorOf(KisteStatusLooks(), c.kStatus, color);
    if (c.projectTab && c.scanMatch) {
        color = kTeal;
        return true;
    }
    if (!c.own) return false;
    color = kOwn;
    // Read-only columns get a slightly darker shade, 208, 240, 208, but not on the project tab.
    if (!c.projectTab && c.readOnlyColumn) color = RGBToColor(223 - 15, 255 - 15, 223 - 15);
    return true;
}

// KBez must be in the row, as LagerListSQL selects it, while the place fields may be missing.
// Positions carry no axis label here, unlike in BuildFachText1.
QString LagerPlaceText(TDataSet* row)
{
    if (!row || !row->Active() || row->IsEmpty()) return {};
    QString text = row->FieldByName(QStringLiteral("KBez"))->AsString();
    for (const char* n : {"Lagernr", "LagerPosX", "LagerPosY", "LagerPosZ"}) {
        TField* f = row->FindField(QLatin1String(n));
        if (f && !f->AsString().isEmpty()) text += QLatin1Char(':') + f->AsString();
    }
    return text;
}
