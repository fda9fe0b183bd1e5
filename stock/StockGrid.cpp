// The stock side lists' fields, the stock grids' cells and the shelf-life texts.
#include "stock/StockGrid.h"

#include "common/GridDraw.h"
#include "common/LangConst.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "stock/uKiste.h"
#include "stock/uLagerListe.h"

#include <QColor>
#include <QDate>

#include <cmath>

namespace {

// A null label and a width of 0 leave the field's own defaults in place. The label is read as
// UTF-8.
TField* StockGridDef(TDataSet* ds, const char* name, TFieldType type, int size, const char* label, int width, bool visible)
{
    TField* f = ds->AddField(QLatin1String(name), type, size);
    if (label) f->SetDisplayLabel(QString::fromUtf8(label));
    if (width > 0) f->SetDisplayWidth(width);
    f->SetVisible(visible);
    f->SetReadOnly(false);
    return f;
}

// Hands the field back so that the call can be wrapped around its definition.
TField* StockGridFormat(TField* f, const char* fmt)
{
    f->DisplayFormat = QLatin1String(fmt);
    return f;
}

}  // namespace

// Collects the row's stock values into a TBKisteCell and lets BKisteCellColor choose the
// background. The canvas colours are settled first and the cell is painted last, so a new colour
// rule belongs before DefaultDrawColumnCell.
void DrawStockGridCell(TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv,
                       qint64 referenceVariant)
{
    SetGridDrawFocusRect(g, r, st, cv);
    TDataSet* ds = f->DataSet();
    TBKisteCell c;
    c.column = f->FieldName();
    // Uses FindField because the grids' datasets differ: the box page's list, for one, defines no
    // MengeMin or Haltbar. A missing field and a null value both give an invalid QVariant.
    auto val = [ds](const char* n) {
        TField* x = ds->FindField(QLatin1String(n));
        return x && !x->IsNull() ? x->Value() : QVariant();
    };
    c.menge = val("Menge");
    c.mengeMin = val("MengeMin");
    c.haltbar = val("Haltbar");
    c.status = val("Status");
    c.kStatus = val("KStatus");
    // A row without a variant reads as 0 here and therefore matches a referenceVariant of 0.
    c.own = val("BauteilVariante_ID").toLongLong() == referenceVariant;
    c.readOnlyColumn = f->ReadOnly();
    TColor color;
    if (BKisteCellColor(c, QDate::currentDate(), color)) cv.BrushColor = color;
    SetGridDrawColor(g, f, st, cv, true, false);
    SetGridDrawColorSort(g, f, st, cv);
    g->DefaultDrawColumnCell(r, col, f, st);
}

// The key fields and Haltbar are hidden but still needed: DrawStockGridCell reads
// BauteilVariante_ID and Haltbar from the row to choose the colour.
void DefLagerListFields(TDataSet* l)
{
    using FT = TFieldType;
    StockGridDef(l, "ID", FT::ftInteger, 0, nullptr, 0, false);
    StockGridDef(l, "Bauteil_ID", FT::ftInteger, 0, nullptr, 0, false);
    StockGridDef(l, "BauteilVariante_ID", FT::ftInteger, 0, nullptr, 0, false);
    StockGridDef(l, "Kiste_ID", FT::ftInteger, 0, nullptr, 0, false);
    StockGridDef(l, "Foto_ID", FT::ftInteger, 0, nullptr, 0, false);
    StockGridDef(l, "KBez", FT::ftString, 100, "Kiste", 16, true);
    StockGridDef(l, "Lagernr", FT::ftString, 40, "Lagernr.", 8, true);
    StockGridDef(l, "LagerPosX", FT::ftInteger, 0, "X", 3, true);
    StockGridDef(l, "LagerPosY", FT::ftInteger, 0, "Y", 3, true);
    StockGridDef(l, "LagerPosZ", FT::ftInteger, 0, "Z", 3, true);
    StockGridFormat(StockGridDef(l, "Menge", FT::ftFloat, 0, nullptr, 8, true), "0.####");
    StockGridFormat(StockGridDef(l, "MengeMin", FT::ftFloat, 0, nullptr, 8, true), "0.####");
    TField* st = StockGridDef(l, "Status", FT::ftInteger, 0, nullptr, 10, true);
    st->SetAlignment(TAlignment::taLeftJustify);
    st->OnGetText = [](TField* f, QString& t, bool) {
        // Null is passed on as an invalid QVariant, so that a missing status stays distinct from
        // status 0.
        t = BKisteStatusText(f->IsNull() ? QVariant() : QVariant(f->AsInteger()));
    };
    TField* ks = StockGridDef(l, "KStatus", FT::ftInteger, 0, "Kiste Status", 10, true);
    ks->SetAlignment(TAlignment::taLeftJustify);
    ks->OnGetText = qKisteStatusGetText;  // "---" only for a row without a box
    StockGridDef(l, "Lagerort", FT::ftString, 100, nullptr, 12, true);
    StockGridDef(l, "Bezeichnung", FT::ftString, 100, nullptr, 16, true);
    StockGridDef(l, "Haltbar", FT::ftDate, 0, nullptr, 0, false);
    StockGridDef(l, "VArtikelNr", FT::ftString, 50, "ArtikelNr", 12, true);
}

QString HaltbarRestText(const QDate& haltbar, const QDate& today)
{
    // Positive while the date lies ahead, negative once it has passed: three days over gives -3
    // and is shown with the minus sign.
    const qint64 d = today.daysTo(haltbar);
    if (d == 0) return QStringLiteral("0");
    if (d >= -25 && d <= 25) return QString::number(d) + QLatin1Char(' ') + LangConstText(d == 1 ? 96 : 97);
    // Whole months of 30 days, halves to the even number.
    const long m = std::lrint(double(d) / 30.0);
    // 26 days give 0.87 and so 1 month, 45 days give 1.5 and so 2, 75 days give 2.5 and so 2 as
    // well. As at least 26 days come this far, 0 months cannot appear. The singular is used for 1
    // but not for -1.
    return QString::number(m) + QLatin1Char(' ') + LangConstText(m == 1 ? 98 : 99);
}

QColor HaltbarColor(const QDate& haltbar, const QDate& today)
{
    if (!haltbar.isValid()) return {};
    // The day itself has its own colour, between the one for passed dates and the one for dates
    // still ahead.
    if (haltbar == today) return QColor(255, 255, 160);
    return haltbar < today ? QColor(255, 160, 160) : QColor(160, 255, 160);
}
