/*
 * Collects upcoming dates from orders, projects, devices and birthdays into one UNION statement
 * with its parameters, and picks the colour for a date. TerminSQL only builds text and values for
 * the caller to run, except for birthdays: BirthdayIds queries those at once and their IDs go into
 * the statement. The result thus belongs to the given day and must be built anew when the day or a
 * birthday changes. Every SELECT delivers the same six columns, and Typ tells the sources apart.
 */
#include "contacts/uTermin.h"

#include "common/uErrMessages.h"
#include "contacts/uAdr.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

QString TerminLike(const QString& searchText)
{
    // An empty search becomes "*" before the conversion; TerminSQL later compares the pattern with
    // "%" to recognise a search without limits.
    const QString s = searchText.isEmpty() ? QStringLiteral("*") : searchText;
    return LikeFromSearch(s, true);
}

std::optional<QDate> BirthdayInWindow(const QDate& birthday, const QDate& today)
{
    if (!birthday.isValid()) return std::nullopt;
    // The anniversary of the current calendar year only: a birthday of early
    // January seen at the end of December lies almost a year back, not ahead.
    const QDate a = Anniversary(birthday, today.year());
    // Both ends count. On 20 May the window runs from 13 May to 19 June, so a birthday on 19 June
    // is in and one on 20 June is out.
    if (a >= today.addDays(-7) && a <= today.addDays(30)) return a;
    return std::nullopt;
}

// The birthday rows carry the stored date, which lies years back, so a comparison with today needs
// the anniversary: 24.12.1970 becomes 24.12.2024 for any day in 2024. Unlike BirthdayInWindow it
// applies no window.
QDate BirthdayCompareDate(const QDate& birthday, const QDate& today) { return Anniversary(birthday, today.year()); }

// Expects a finished LIKE pattern, as TerminLike returns it. SQL narrows by name only; the window
// is tested here, because it depends on the anniversary and not on the stored year.
QList<qint64> BirthdayIds(TZConnection* c, const QString& like, const QDate& today)
{
    TRACE(QStringLiteral("BirthdayIds"));
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT ID, GebDatum\nFROM adr\nWHERE NOT(GebDatum IS NULL)\nAND Bezeichnung LIKE :Like3") +
                   LikeEscapeClause(c->Kind()));
    q->ParamByName(QStringLiteral("Like3"))->SetValue(like);
    q->Open();
    QList<qint64> ids;
    for (q->First(); !q->Eof(); q->Next()) {
        // One unreadable date never stops the others.
        const QDate d = q->Fields(1)->AsDateTime().date();
        if (BirthdayInWindow(d, today)) ids << q->Fields(0)->AsLargeInt();
    }
    q->Close();
    return ids;
}

TTerminSQL TerminSQL(TZConnection* c, const TTerminSources& src, const QString& searchText, const QDate& today)
{
    TTerminSQL t;
    const QString s = TerminLike(searchText);
    // Without a connection the text is still built, with kind 0, but the birthdays are left out.
    const int kind = c ? c->Kind() : 0;
    const QString esc = LikeEscapeClause(kind);
    const auto area = [kind](const char* param) { return SQLTextValue(kind, QLatin1String(param)); };
    // UNION goes in only before a second or later block, so any source can come first. When no
    // source yields a block, SQL and Params both stay empty.
    auto block = [&](const QStringList& lines) {
        if (!t.SQL.isEmpty()) t.SQL << QStringLiteral("UNION");
        t.SQL << lines;
    };
    const QDate back = today.addDays(-7);
    // One of the two dates within the last seven days or later is enough, and a NULL in Archiv
    // counts as not archived. Parameter names differ from block to block, so each block adds just
    // the values it uses.
    if (src.Bestellung) {
        block({QStringLiteral("SELECT b.ID AS ID, 2 AS Typ, ") + area(":Bez2") + QStringLiteral(" AS Bereich, b.Bezeichnung AS Bezeichnung, b.Termin1 AS "
                              "Termin1, b.Termin2 AS Termin2"),
               QStringLiteral("FROM bestellen b"),
               QStringLiteral("WHERE ((NOT(b.Termin1 IS NULL) AND b.Termin1 >= :Date2 )"),
               QStringLiteral("OR (NOT(b.Termin2 IS NULL) AND b.Termin2 >= :Date2 ))"),
               QStringLiteral("AND (b.Archiv=0 OR b.Archiv IS NULL)"),
               QStringLiteral("AND b.Bezeichnung LIKE :Like2") + esc});
        t.Params << std::pair{QStringLiteral("Bez2"), QVariant(src.BezBestellung)}
                 << std::pair{QStringLiteral("Date2"), QVariant(back)} << std::pair{QStringLiteral("Like2"), QVariant(s)};
    }
    if (src.Projekt) {
        // One switch adds two SELECTs on the same table: Typ 0 or NULL is listed as 1, Typ 1 as 4.
        // Both share :Date1 and :Like1, which are therefore added to Params once.
        block({QStringLiteral("SELECT p.ID AS ID, 1 AS Typ, ") + area(":Bez1") + QStringLiteral(" AS Bereich, p.Bezeichnung AS Bezeichnung, p.Termin AS "
                              "Termin1, p.Wartung AS Termin2"),
               QStringLiteral("FROM projekt p"),
               QStringLiteral("WHERE (p.Typ=0 OR p.Typ IS NULL) AND ((NOT(p.Termin IS NULL) AND p.Termin >= :Date1 )"),
               QStringLiteral("  OR (NOT(p.Wartung IS NULL) AND p.Wartung >= :Date1 ))"),
               QStringLiteral(" AND p.Bezeichnung LIKE :Like1") + esc, QStringLiteral("UNION"),
               QStringLiteral("SELECT g.ID AS ID, 4 AS Typ, ") + area(":Bez4") + QStringLiteral(" AS Bereich, g.Bezeichnung AS Bezeichnung, g.Termin AS "
                              "Termin1, NULL AS Termin2"),
               QStringLiteral("FROM projekt g"),
               QStringLiteral("WHERE (g.Typ=1) AND ((NOT(g.Termin IS NULL) AND g.Termin >= :Date1 )"),
               QStringLiteral("  OR (NOT(g.Wartung IS NULL) AND g.Wartung >= :Date1 ))"),
               QStringLiteral(" AND g.Bezeichnung LIKE :Like1") + esc});
        t.Params << std::pair{QStringLiteral("Bez1"), QVariant(src.BezProjekt)}
                 << std::pair{QStringLiteral("Bez4"), QVariant(src.BezGeraet)}
                 << std::pair{QStringLiteral("Date1"), QVariant(back)} << std::pair{QStringLiteral("Like1"), QVariant(s)};
    }
    if (src.Einzelgeraet) {
        // This source also has an upper limit, 31 days ahead. LIKE is not true for a NULL name, so
        // unnamed rows are let in only when the pattern is a bare "%"; either ending closes the
        // bracket opened before the LIKE.
        block({QStringLiteral("SELECT e.ID AS ID, 5 AS Typ, ") + area(":Bez5") + QStringLiteral(" AS Bereich, e.Bezeichnung AS Bezeichnung, e.ServiceD AS "
                              "Termin1, NULL AS Termin2"),
               QStringLiteral("FROM projekteinzel e"),
               QStringLiteral("WHERE (NOT(e.ServiceD IS NULL) AND e.ServiceD >= :Date5 AND e.ServiceD <= :Date51 )"),
               QStringLiteral("AND (e.Status<>6)"), QStringLiteral("AND (e.Bezeichnung LIKE :Like5") + esc,
               s == QLatin1String("%") ? QStringLiteral(" OR e.Bezeichnung IS NULL)") : QStringLiteral(" )")});
        t.Params << std::pair{QStringLiteral("Bez5"), QVariant(src.BezEinzel)}
                 << std::pair{QStringLiteral("Date5"), QVariant(back)}
                 << std::pair{QStringLiteral("Date51"), QVariant(today.addDays(31))}
                 << std::pair{QStringLiteral("Like5"), QVariant(s)};
    }
    if (src.Adresse && c) {
        const QList<qint64> ids = BirthdayIds(c, s, today);
        // An empty list would give "IN ()", which is not valid in common SQL dialects, so the
        // block is dropped. The IDs are integers and can stand in the text: 4 and 9 give "IN (4,
        // 9)".
        if (!ids.isEmpty()) {
            QStringList idText;
            for (qint64 id : ids) idText << QString::number(id);
            block({QStringLiteral("SELECT a.ID AS ID, 3 AS Typ, ") + area(":Bez3") + QStringLiteral(" AS Bereich, a.Bezeichnung AS Bezeichnung, a.GebDatum "
                                  "AS Termin1, NULL AS Termin2"),
                   QStringLiteral("FROM adr a"), QStringLiteral("WHERE ID IN (") + idText.join(QStringLiteral(", ")) + QLatin1Char(')')});
            t.Params << std::pair{QStringLiteral("Bez3"), QVariant(src.BezAdresse)};
        }
    }
    return t;
}

unsigned TerminColor(const QDate& compare, const QDate& today)
{
    // The order of the tests matters, as the second relies on later dates being gone. With today
    // as 10 May, 12 May gets the first colour, 10 and 11 May the second and 9 May the last.
    if (compare > today.addDays(1)) return 0xA0FFA0;
    if (compare >= today) return 0xA0FFFF;
    return 0xA0A0FF;
}
