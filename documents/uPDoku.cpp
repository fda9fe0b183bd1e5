/*
 * Builds the SQL for the table projektdoku and applies the rules that come before a post. The list
 * and the read-back of a posted row share one SELECT, so a refreshed row carries the same columns
 * as the listed ones. INSERT and UPDATE are both generated from one list of writable columns. The
 * caller lets PDokuPrepareRow adjust the row being edited and posts it only when that returns
 * true. The linked register document comes from the table doku and is reached through Doku_ID.
 */
#include "documents/uPDoku.h"

#include "db/QueryFactory.h"
#include "documents/uDoku.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

namespace {
// Leaves out ID, which the INSERT does not supply, and the joined Doku... columns, which belong to
// the other table. A column added to projektdoku must be added here too, or p.* shows it but a
// post does not save it.
const QStringList& WrittenColumns()
{
    static const QStringList cols = [] {
        QStringList c;
        for (const char* n : {"ID_ID_Version", "Projekt_ID", "ProjektVersion_ID", "Doku_ID", "Foto_ID", "Bauteil_ID",
                              "BauteilVariante_ID", "Bezeichnung", "KurzBez", "Thema", "Status", "Datum", "Version",
                              "Revision", "Bearbeiter", "Handbuch", "HandbuchPDF", "Bemerkung", "Info", "QuelleDoku", "Nr",
                              "AutoNr", "Kennz", "OptA", "OptB", "OptC", "AendDatum", "IDGUID", "IDGUIDT", "Geloescht"})
            c << QString::fromLatin1(n);
        return c;
    }();
    return cols;
}

// The LEFT JOIN keeps rows without a linked document; their register columns are then NULL. The
// aliases keep d.Bezeichnung and its like apart from the columns of the same name in p.*.
QStringList ListLines()
{
    return {QStringLiteral("SELECT p.*,"),
            QStringLiteral(" d.Bezeichnung AS DokuBez, d.KurzBez AS DokuKurzBez, d.Status AS DokuStatus, d.Datum AS DokuDatum, "
                           "d.Version AS DokuVersion,"),
            QStringLiteral(" d.Handbuch AS DokuHandbuch, d.HandbuchPDF AS DokuHandbuchPDF, d.Bemerkung AS DokuBemerkung, "
                           "d.Info AS DokuInfo,"),
            QStringLiteral(" d.Thema AS DokuThema, d.Archiv AS DokuArchiv, d.Nr AS DokuNr"),
            QStringLiteral("FROM projektdoku p"), QStringLiteral("LEFT JOIN doku d ON (d.ID = p.Doku_ID)")};
}
}  // namespace

const QStringList& PDokuRegisterColumns()
{
    static const QStringList cols{
        QStringLiteral("DokuBez"),      QStringLiteral("DokuKurzBez"),     QStringLiteral("DokuStatus"),
        QStringLiteral("DokuDatum"),    QStringLiteral("DokuVersion"),     QStringLiteral("DokuHandbuch"),
        QStringLiteral("DokuHandbuchPDF"), QStringLiteral("DokuBemerkung"), QStringLiteral("DokuInfo"),
        QStringLiteral("DokuThema"),    QStringLiteral("DokuArchiv"),      QStringLiteral("DokuNr")};
    return cols;
}

void PDokuListSQL(TZAbstractQuery& q, const TPDokuView& v)
{
    QStringList sql = ListLines();
    sql << QStringLiteral("WHERE (Projekt_ID=:owner)");
    // ID_ID_Version is NULL in a current row and holds the root's ID in its versions. With Root =
    // 7 the family is row 7 and the rows whose ID_ID_Version is 7.
    sql << (v.Version ? QStringLiteral("AND (p.ID=:r OR p.ID_ID_Version=:r)") : QStringLiteral("AND (p.ID_ID_Version IS NULL)"));
    if (v.StatusFilter) {
        const QString cond = DokuStatusCondition(v.Statuses, QStringLiteral("p."));
        // An empty condition must add nothing, because "AND ()" is not valid SQL.
        if (!cond.isEmpty()) sql << QStringLiteral(" AND (") + cond + QLatin1Char(')');
    }
    sql << (v.Version ? QStringLiteral("ORDER BY p.ID") : QStringLiteral("ORDER BY p.Bezeichnung"));
    q.SQL.SetText(sql.join(QLatin1Char('\n')));
    q.ParamByName(QStringLiteral("owner"))->SetValue(v.Owner);
    // The marker :r stands in the text only for the version view.
    if (v.Version) q.ParamByName(QStringLiteral("r"))->SetValue(v.Root);
}

void SetupPDokuUpdate(TZUpdateSQL& u)
{
    QStringList markers, sets;
    // One loop fills both lists in column order, so the markers line up with the INSERT's column
    // list. "Nr" gives ":Nr" and "Nr = :Nr".
    for (const QString& c : WrittenColumns()) {
        markers << QLatin1Char(':') + c;
        sets << c + QStringLiteral(" = :") + c;
    }
    const QString row = QStringLiteral("WHERE ((projektdoku.ID IS NULL AND :OLD_ID IS NULL) OR (projektdoku.ID = :OLD_ID))");
    u.InsertSQL.SetText(QStringLiteral("INSERT INTO projektdoku\n(%1)\nVALUES\n(%2)")
                            .arg(WrittenColumns().join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))));
    u.ModifySQL.SetText(QStringLiteral("UPDATE projektdoku SET\n%1\n%2").arg(sets.join(QStringLiteral(",\n")), row));
    u.DeleteSQL.SetText(QStringLiteral("DELETE FROM projektdoku\n%1").arg(row));
    QStringList refresh = ListLines();
    // The alias is needed because both joined tables have an ID.
    refresh << QStringLiteral("WHERE p.ID = :ID");
    u.RefreshSQL.SetText(refresh.join(QLatin1Char('\n')));
}

bool PDokuPrepareRow(TDataSet* ds)
{
    TField* bez = ds->FieldByName(QStringLiteral("Bezeichnung"));
    TField* quelle = ds->FieldByName(QStringLiteral("QuelleDoku"));
    TField* doku = ds->FieldByName(QStringLiteral("Doku_ID"));
    // A designation already entered is left alone; a text of blanks counts as empty.
    if (bez->AsString().trimmed().isEmpty() && quelle->AsInteger() != 0 && doku->AsLargeInt() > 0) {
        auto q = CreateROQuery(static_cast<TZAbstractQuery*>(ds)->Connection);
        q->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM doku WHERE ID=:id"));
        q->ParamByName(QStringLiteral("id"))->SetValue(doku->AsLargeInt());
        q->Open();
        if (!q->IsEmpty()) {
            ds->DisableControls();
            // The field may be read-only for the user, so the flag is lifted for this one
            // assignment and then put back as it was.
            const bool ro = bez->ReadOnly();
            bez->SetReadOnly(false);
            bez->SetAsString(q->Fields(0)->AsString());
            bez->SetReadOnly(ro);
            ds->EnableControls();
        }
    }
    // Tested again because the lookup may have been skipped, found no row or returned a blank
    // designation.
    if (bez->AsString().trimmed().isEmpty()) return false;
    // A link of NULL and a link of 0 both mean that there is no document to take values from.
    if (doku->IsNull() || doku->AsLargeInt() == 0) {
        const bool ro = quelle->ReadOnly();
        quelle->SetReadOnly(false);
        quelle->SetAsInteger(0);
        quelle->SetReadOnly(ro);
    }
    return true;
}

QList<QPair<QString, qint64>> DokuChoices(TZConnection* c)
{
    QList<QPair<QString, qint64>> items;
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM doku\nWHERE NOT(Bezeichnung IS NULL)\n"
                                  "AND (Archiv=0 OR Archiv IS NULL)\nAND (ID_ID_Version IS NULL)\nORDER BY ") +
                   SQLSortNoCase(c->Kind(), QStringLiteral("Bezeichnung")));
    q->Open();
    for (; !q->Eof(); q->Next()) {
        const QString bez = q->Fields(1)->AsString();
        // The query drops NULL designations; empty strings still arrive and are dropped here.
        if (!bez.isEmpty()) items.append({bez, q->Fields(0)->AsLargeInt()});
    }
    return items;
}

bool TPDokuThemaFilter::Matches(TDataSet* row) const
{
    if (!On) return true;
    const QString own = row->FieldByName(QStringLiteral("Thema"))->AsString();
    const QString reg = row->FieldByName(QStringLiteral("DokuThema"))->AsString();
    // For the empty topic a row passes when its own topic or the register's is empty, so a row
    // without a topic of its own passes even if its document has one.
    if (Thema.isEmpty()) return own.isEmpty() || reg == Thema;
    return own == Thema || reg == Thema;
}
