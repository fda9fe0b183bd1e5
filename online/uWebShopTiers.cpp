/*
 * Brings the stored supplier rows of a part into line with the price rows of a web shop. For each
 * order number WriteWebTiers loads the stored tiers into a hash by quantity, then updates or adds
 * a row for each price row that applies and takes its quantity out of the hash. What is left in
 * the hash afterwards is deleted. One transaction spans all order numbers, and the commit comes
 * last.
 */
#include "online/uWebShopTiers.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QHash>

namespace {

// The whole text must be an integer: " 25 " gives 25, while "25 pcs" gives the default.
int TierIntOr(const QString& text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

}  // namespace

int WriteWebTiers(TZConnection& db, const TWebTierTarget& t, const QStringList& orderNrs, const QList<TWebPriceRow>& rows)
{
    TTraceGuard trace(QStringLiteral("WriteWebTiers"));
    int written = 0;
    TTransactionGuard tx(db);
    for (const QString& entry : orderNrs) {
        auto q = CreateQuery(&db);
        QString sql = QStringLiteral("SELECT * FROM bauteiladr");
        // NULL and 0 both mean no variant. With a variant its ID alone selects the rows, and the
        // part is not part of the condition.
        if (t.VarianteID < 1)
            sql += QStringLiteral(" WHERE (BauteilVariante_ID IS NULL OR BauteilVariante_ID=0)  AND Bauteil_ID= :BauteilID");
        else
            sql += QStringLiteral(" WHERE BauteilVariante_ID= :VarianteID");
        sql += QStringLiteral(" AND Adr_ID= :AdrID AND BestellNr = :BestNr  ORDER BY EPMenge");
        q->SQL.SetText(sql);
        // Must test the same condition as the SQL above, since the statement contains only one of
        // the two parameters.
        if (t.VarianteID < 1) q->ParamByName(QStringLiteral("BauteilID"))->SetValue(t.BauteilID);
        else q->ParamByName(QStringLiteral("VarianteID"))->SetValue(t.VarianteID);
        q->ParamByName(QStringLiteral("AdrID"))->SetValue(t.AdressID);
        q->ParamByName(QStringLiteral("BestNr"))->SetAsString(entry);
        q->Open();
        // Stored tiers by quantity; what is left at the end is no longer offered.
        QHash<QString, qint64> stored;
        // The key is the quantity as text and must have the form QString::number gives below, such
        // as "25", or the tier is not recognised.
        for (q->First(); !q->Eof(); q->Next())
            stored.insert(q->FieldByName(QStringLiteral("EPMenge"))->AsString(), q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        for (const TWebPriceRow& r : rows) {
            // Rows with fewer than two sub-items carry no order number of their own, so they apply
            // to every entry, as do all rows while the column is hidden.
            const bool belongs = t.BestellNrHidden || r.SubItems < 2 || r.BestellNr.trimmed() == entry.trimmed();
            // A row skipped here leaves its quantity in the hash, and that is how an unchecked
            // tier comes to be deleted below.
            if (!belongs || !r.Checked) continue;
            const int menge = TierIntOr(r.Menge, 0);
            const QString key = QString::number(menge);
            // Locate also moves the query to the stored row, which Edit then changes in place.
            if (stored.contains(key) && q->Locate(QStringLiteral("ID"), stored.value(key))) {
                q->Edit();
            } else {
                q->Append();
                q->FieldByName(QStringLiteral("Adr_ID"))->SetValue(t.AdressID);
                q->FieldByName(QStringLiteral("Bauteil_ID"))->SetValue(t.BauteilID);
                if (t.VarianteID < 1) q->FieldByName(QStringLiteral("BauteilVariante_ID"))->Clear();
                else q->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetValue(t.VarianteID);
                q->FieldByName(QStringLiteral("BestellNr"))->SetAsString(entry);
            }
            const double preis = StrToFloatAnySep(r.Preis.trimmed(), 0);
            q->FieldByName(QStringLiteral("EPreisM"))->SetAsFloat(preis);
            q->FieldByName(QStringLiteral("MengeEP"))->SetAsFloat(1);
            q->FieldByName(QStringLiteral("EPreis"))->SetAsFloat(preis * 1);
            q->FieldByName(QStringLiteral("EPMenge"))->SetAsInteger(menge);
            // A missing sub-item takes the value from the answer, an unreadable one takes 1. A
            // Mouser row with 2 sub-items gets both MengeVPE and MengeDiv from the target.
            q->FieldByName(QStringLiteral("VPEMenge"))->SetAsFloat(r.SubItems < 5 ? t.MengeVPE : TierIntOr(r.VPE, 1));
            q->FieldByName(QStringLiteral("DivMenge"))->SetAsFloat(r.SubItems < 4 ? t.MengeDiv : TierIntOr(r.Stueckelung, 1));
            // An empty QTime becomes midnight, so the field holds just the day.
            q->FieldByName(QStringLiteral("WDatum"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime()));
            q->Post();
            ++written;
            stored.remove(key);
        }
        // Walks the hash and not the query, because deleting rows would move the query's position
        // during a scan.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (!q->Locate(QStringLiteral("ID"), it.value())) continue;
            // Has to run while the query still stands on the row; after Delete it stands
            // elsewhere.
            qryDeleteFoto(q.get());
            q->Delete();
        }
    }
    tx.Commit();
    return written;
}
