/*
 * Writes the part catalogue as flat CSV lines or as a nested XML tree. For CSV, a query opened
 * with the text of PartsCsvSQL goes to PartsCsvLines; BuildPartsXml instead walks a given part set
 * and runs its own queries for variants, stock rows and suppliers. Both turn values into text
 * through ExportValueText, so floats and dates follow the default locale. The cursor of the given
 * dataset is moved and ends behind its last row.
 */
#include "parts/uPartsExport.h"

#include "common/ECXMLParser.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "platform/core/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QLocale>

namespace {
// The locale's long time form without the time zone Qt adds to it ("05:06:14", not "05:06:14 UTC").
QString PartsExportTime(const QLocale& loc, const QTime& t)
{
    // Taking the t out of "HH:mm:ss t" leaves a trailing blank, hence the trim.
    QString format = loc.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return loc.toString(t, format.trimmed());
}
}  // namespace

QString ExportValueText(TField* f)
{
    if (f->IsNull()) return {};
    QLocale loc;
    // With grouping a German locale would write 1.234,5 instead of 1234,5.
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
        return QString::number(f->AsLargeInt());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        // Fifteen digits hide the binary remainder: 0.1 stays 0.1, where 17 digits would give
        // 0.10000000000000001.
        return loc.toString(f->AsFloat(), 'g', 15);
    case TFieldType::ftDate:
        return loc.toString(f->AsDateTime().date(), QLocale::ShortFormat);
    case TFieldType::ftDateTime: {
        const QDateTime dt = f->AsDateTime();
        // A value that gives no valid date-time is passed on as its text instead of being lost.
        if (!dt.isValid()) return f->AsString();
        const QString day = loc.toString(dt.date(), QLocale::ShortFormat);
        if (dt.time() == QTime(0, 0)) return day;
        return day + QLatin1Char(' ') + PartsExportTime(loc, dt.time());
    }
    default:
        return f->AsString();
    }
}

// For example a;b"c becomes "a;b""c". The codes up to 32 include line breaks, which unquoted would
// split a record; an empty value stays bare.
QString CsvField(const QString& v)
{
    bool quote = false;
    for (const QChar c : v)
        if (c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char(';')) {
            quote = true;
            break;
        }
    if (!quote) return v;
    return QLatin1Char('"') + QString(v).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The left joins keep parts without variants and variants without stock, with NULL in the columns
// they lack. A part with two variants, one with three stock rows and one with none, gives four
// lines. The column names and aliases become the CSV header.
QString PartsCsvSQL(int kind, bool withPattern, const QList<qint64>& typIds)
{
    QStringList sql{
        QStringLiteral("SELECT b.Bezeichnung AS Bauteil,"),
        QStringLiteral("  l.Bezeichnung AS LBez, c.Bezeichnung AS Gehause, l.SMD,"),
        QStringLiteral("  m.Menge, m.MengeV, m.MengeMin, m.Bezeichnung AS KBez, k.Bezeichnung AS Kiste, m.LagerNr, "
                       "m.LagerPosX, m.LagerPosY, m.LagerPosZ,"),
        QStringLiteral("  l.Barcode, l.ArtikelNr, l.ArtikelNr2, m.Barcode AS KBarcode"),
        QStringLiteral("FROM bauteil b"),
        QStringLiteral("LEFT JOIN bauteilvariante l ON (b.ID = l.Bauteil_ID)"),
        QStringLiteral("LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)"),
        QStringLiteral("LEFT JOIN bauteilkiste m ON (l.ID = m.BauteilVariante_ID)"),
        QStringLiteral("LEFT JOIN kiste k ON (k.ID = m.Kiste_ID)")};
    // The first condition needs WHERE, a second one AND. The pattern's OR terms share one pair of
    // parentheses, so a type condition after them limits all three.
    QString join = QStringLiteral("WHERE ");
    if (withPattern) {
        const QString esc = LikeEscapeClause(kind);
        sql << QStringLiteral("WHERE (b.Bezeichnung LIKE :Like1") + esc << QStringLiteral(" OR b.Info LIKE :Like1") + esc
            << QStringLiteral(" OR b.Beschreibung LIKE :Like1") + esc + QLatin1Char(')');
        join = QStringLiteral("AND ");
    }
    if (!typIds.isEmpty()) {
        QStringList ids;
        for (qint64 id : typIds) ids << QString::number(id);
        // The IDs are integers and go into the text directly: 3 and 7 give (b.tree_typ_ID IN
        // (3,7)).
        sql << join + QStringLiteral("(b.tree_typ_ID IN (") + ids.join(QLatin1Char(',')) + QStringLiteral("))");
    }
    sql << QStringLiteral("ORDER BY Bauteil");
    return sql.join(QLatin1Char('\n'));
}

// Needs an open dataset. Lines are appended to what the list holds, and an empty result still
// gives the header.
void PartsCsvLines(TDataSet* q, TStringList& lines)
{
    QStringList header;
    for (int i = 0; i < q->FieldCount(); ++i) header << CsvField(q->Fields(i)->FieldName());
    lines.Add(header.join(QLatin1Char(';')));
    for (q->First(); !q->Eof(); q->Next()) {
        QStringList values;
        for (int i = 0; i < q->FieldCount(); ++i) values << CsvField(ExportValueText(q->Fields(i)));
        lines.Add(values.join(QLatin1Char(';')));
    }
}

namespace {

// The callback may replace a field's line. The test is for null, not empty: a null string asks for
// the usual name=value, a non-null one is added as it stands.
void AddAttributes(TXMLItem* item, TDataSet* ds, const std::function<QString(TField*)>& special = {})
{
    TStringList& p = item->ParamsRef();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        if (f->Secret()) continue;
        QString line;
        if (special) line = special(f);
        if (line.isNull()) line = f->FieldName() + QLatin1Char('=') + ExportValueText(f);
        p.Add(line);
    }
}

// Returns the detail query already open; the SQL must contain :ID. The BeforeOpen handler has to
// be in place before Open to have an effect.
std::unique_ptr<TZReadOnlyQuery> Query(TZConnection* db, const QStringList& sql, qint64 id)
{
    auto q = CreateROQuery(db);
    q->BeforeOpen = qryBeforeOpen;  // the name orders ignore case
    q->SQL.SetText(sql.join(QLatin1Char('\n')));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    return q;
}

TXMLItem* Child(TXMLItem* parent, const char* name)
{
    TXMLItem* item = parent->New();
    item->SetName(QLatin1String(name));
    return item;
}

}  // namespace

// Queries run per record: one for the variants, one for the suppliers and one for the stock of
// each variant, so ten parts with two variants each take 40. The part set must have an ID column,
// while typPath may be empty.
void BuildPartsXml(TECXMLParser& doc, TDataSet* parts, TZConnection* db, const std::function<QString(qint64)>& typPath)
{
    TXMLItem* root = doc.Root();
    root->SetName(QStringLiteral("Components_and_Details"));
    // Taken once so that date and time belong together. Unlike in ExportValueText, the time is
    // written even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    root->ParamsRef().Add(QStringLiteral("DateTime=") + QLocale().toString(now.date(), QLocale::ShortFormat) +
                          QLatin1Char(' ') + PartsExportTime(QLocale(), now.time()));
    for (parts->First(); !parts->Eof(); parts->Next()) {
        TXMLItem* part = Child(root, "Component_Data");
        // The type ID is written as Typ with its path; a NULL type or an empty typPath gives
        // "Typ=" without a value. For other fields the null string makes AddAttributes write the
        // usual line.
        AddAttributes(part, parts, [&](TField* f) {
            if (f->FieldName().compare(QLatin1String("tree_typ_ID"), Qt::CaseInsensitive) != 0) return QString();
            return QStringLiteral("Typ=") + (f->IsNull() || !typPath ? QString() : typPath(f->AsLargeInt()));
        });
        const qint64 partId = parts->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        TXMLItem* variants = Child(part, "bauteilvariante");
        auto v = Query(db,
                       {QStringLiteral("SELECT l.*, c.Bezeichnung AS Gehause"), QStringLiteral("FROM bauteilvariante l"),
                        QStringLiteral("LEFT JOIN gehause c ON (c.ID = l.Gehause_ID)"),
                        QStringLiteral("WHERE l.Bauteil_ID = :ID"), QStringLiteral("ORDER BY Bezeichnung")},
                       partId);
        for (v->First(); !v->Eof(); v->Next()) {
            TXMLItem* data = Child(variants, "Data");
            AddAttributes(data, v.get());
            auto k = Query(db,
                           {QStringLiteral("SELECT l.*, k.Bezeichnung AS Kiste"), QStringLiteral("FROM bauteilkiste l"),
                            QStringLiteral("LEFT JOIN kiste k ON (k.ID = l.Kiste_ID)"),
                            QStringLiteral("WHERE l.BauteilVariante_ID = :ID"),
                            QStringLiteral("ORDER BY Bezeichnung, LagerNr, PosX")},
                           v->FieldByName(QStringLiteral("ID"))->AsLargeInt());
            // The stock element appears only when there are rows, whereas bauteilvariante and
            // BauteilAdr are written for each part even when they stay empty.
            if (!k->IsEmpty()) {
                TXMLItem* stock = Child(data, "bauteilkiste");
                for (k->First(); !k->Eof(); k->Next()) AddAttributes(Child(stock, "Data"), k.get());
            }
        }
        TXMLItem* suppliers = Child(part, "BauteilAdr");
        auto a = Query(db,
                       {QStringLiteral("SELECT l.*, a.Bezeichnung AS Adr, b.Bezeichnung AS LagerBez"),
                        QStringLiteral("FROM bauteiladr l"), QStringLiteral("LEFT JOIN adr a ON (a.ID = l.Adr_ID)"),
                        QStringLiteral("LEFT JOIN bauteilvariante b ON (b.ID = l.BauteilVariante_ID)"),
                        QStringLiteral("WHERE l.Bauteil_ID = :ID"), QStringLiteral("ORDER BY LagerBez, Adr")},
                       partId);
        for (a->First(); !a->Eof(); a->Next()) AddAttributes(Child(suppliers, "Data"), a.get());
    }
}
