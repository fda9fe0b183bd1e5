/*
 * Looks up box states and answers questions about the stock rows in boxes, each with one SQL
 * statement on the caller's connection. Every state lookup here searches one fixed table through
 * FindKisteStatus, which qKisteStatusGetText uses to turn a field into text. The functions that
 * run SQL read only, except KisteReleaseStockRows, which detaches rows from a box. KisteInhaltSQL
 * runs nothing: its caller binds :Kiste_ID and opens the query.
 */
#include "stock/uKiste.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "stock/uKisteFach.h"

#include <QDateTime>

// value is the number stored in the status column, not the array index: 5 stands at index 1.
// Search by value instead of indexing with a status.
const TKisteStatus kKisteStatus[5] = {
    {0, "F", "Freigabe", 160, 255, 160, false},
    {5, "B", "Bestücker Kiste", 0, 128, 128, true},
    {6, "X", "Bestücker Kiste Extern", 255, 176, 0, false},
    {7, "P", "Bestücker Kiste prüfen", 160, 160, 255, false},
    {8, "G", "Gesperrt", 255, 160, 160, false},
};

// Returns a pointer into the static table, so it stays valid and is not to be deleted. Values
// without an entry, such as 1 to 4, give nullptr, which callers must test for.
const TKisteStatus* FindKisteStatus(qint64 value)
{
    for (const TKisteStatus& s : kKisteStatus)
        if (s.value == value) return &s;
    return nullptr;
}

// Red goes into the lowest byte and blue into the third: 255, 176, 0 becomes 0x00B0FF.
TColor KisteStatusColor(const TKisteStatus& s) { return TColor(s.r | (s.g << 8) | (s.b << 16)); }

double CalcKisteMenge(TZConnection* db, qint64 variantId)
{
    if (variantId == 0) return 0;
    TRACE(QStringLiteral("CalcKisteMenge(%1)").arg(variantId));
    auto q = CreateROQuery(db);
    // For a variant without a group the innermost SELECT yields NULL, and a comparison with NULL
    // matches nothing, so only the variant's own rows are summed.
    q->SQL.SetText(QStringLiteral("SELECT Sum(Menge) AS Menge FROM bauteilkiste\n"
                                  "WHERE\n"
                                  " BauteilVariante_ID = :BauteilVariante_ID \n"
                                  "OR\n"
                                  " BauteilVariante_ID IN\n"
                                  " (\n"
                                  "   SELECT ID FROM bauteilvariante\n"
                                  "   WHERE BauteilVerwandt_ID =\n"
                                  "   (\n"
                                  "     SELECT BauteilVerwandt_ID FROM bauteilvariante  WHERE ID = :BauteilVariante_ID \n"
                                  "   )\n"
                                  " )"));
    q->ParamByName(QStringLiteral("BauteilVariante_ID"))->SetValue(variantId);
    q->Open();
    return q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("Menge"))->AsFloat();
}

bool KisteHasStockRows(TZConnection* db, qint64 boxId)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT ID FROM bauteilkiste WHERE Kiste_ID = :ID"));
    // One row is enough to prove existence. The limit is added to the statement already set, so
    // this must follow SetText.
    SQLAddLimit1RO(*q, db ? db->Kind() : 0);
    q->ParamByName(QStringLiteral("ID"))->SetValue(boxId);
    q->Open();
    return !q->IsEmpty();
}

void KisteReleaseStockRows(TZConnection* db, qint64 boxId)
{
    auto q = CreateQuery(db);
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET Kiste_ID = NULL, AendDatum = :AendDatum WHERE Kiste_ID = :ID"));
    q->ParamByName(QStringLiteral("AendDatum"))->SetValue(QDateTime::currentDateTime());
    q->ParamByName(QStringLiteral("ID"))->SetValue(boxId);
    q->ExecSQL();
}

void FillslKisteLagerNr(TStringList& list, TZConnection* db)
{
    TRACE(QStringLiteral("FillslKisteLagerNr"));
    list.Clear();
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT b.ID, b.Bezeichnung, b.LagerNr, b.LagerPosX, b.LagerPosY, b.LagerPosZ, \n"
                                  " k.Bezeichnung as Ki \n"
                                  " FROM bauteilkiste b \n"
                                  " LEFT JOIN kiste k ON (b.Kiste_ID = k.ID)"));
    q->Open();
    for (; !q->Eof(); q->Next()) {
        // The LEFT JOIN keeps rows without a box; their Ki is NULL and reads as empty, so the
        // row's own name takes its place.
        QString text = q->FieldByName(QStringLiteral("Ki"))->AsString();
        if (text.isEmpty()) text = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        QString place;
        // Reads the place from the query's current row, hence the LagerNr and LagerPos columns in
        // the SELECT. A3 with X 2 and Y 1 gives "Regal 1 [A3 X:2 Y:1]".
        BuildFachText1(place, q.get());
        if (!place.isEmpty()) text += QStringLiteral(" [") + place + QLatin1Char(']');
        list.AddObject(text, TStringList::TObject(q->FieldByName(QStringLiteral("ID"))->AsLargeInt()));
    }
}

// The WHERE on m.Kiste_ID drops variants without a stock row in the box, despite the LEFT JOIN. A
// variant with two rows there is listed twice. Geloescht NULL counts as not deleted.
QString KisteInhaltSQL()
{
    return QStringLiteral(
        "SELECT b.ID AS Bauteil_ID, l.ID AS BauteilVariante_ID, m.ID AS BauteilKiste_ID, b.Bezeichnung AS Bezeichnung,\n"
        "b.Beschreibung, l.Bezeichnung AS LBez, m.Menge, l.Einheit AS VEinheit,\n"
        "l.EPreis, (m.Menge * l.EPreis) AS GPreis,\n"
        "c.Bezeichnung AS CBez, m.LagerNr, m.LagerPosX, m.LagerPosY, m.LagerPosZ, l.Bemerkung,\n"
        "m.Haltbar, m.BWare, l.RoHS, l.Kennz, l.Gewicht, l.Barcode, l.SMD, l.ArtikelNr, l.ArtikelNr2, l.Status\n"
        "FROM bauteilvariante l\n"
        "LEFT JOIN bauteil b ON (b.ID = l.Bauteil_ID)\n"
        "LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)\n"
        "LEFT JOIN bauteilkiste m ON (l.ID = m.BauteilVariante_ID)\n"
        "WHERE m.Kiste_ID = :Kiste_ID\n"
        " AND (m.Geloescht IS NULL OR m.Geloescht <> 1)\n"
        "ORDER BY LagerNr, Bezeichnung, LBez");
}

void qKisteStatusGetText(TField* field, QString& text, bool)
{
    text.clear();
    if (field->IsNull()) {
        // A NULL status has two meanings: the row has no box, or its box has no status. The
        // Kiste_ID of the same row tells them apart.
        TField* box = field->DataSet() ? field->DataSet()->FindField(QStringLiteral("Kiste_ID")) : nullptr;
        if (box && box->IsNull()) text = QStringLiteral("---");
        return;
    }
    const qint64 v = field->AsLargeInt();
    if (const TKisteStatus* s = FindKisteStatus(v)) text = QString::fromUtf8(s->hint);
    else text = QString::number(v);
}

