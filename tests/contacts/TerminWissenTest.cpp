// The appointments window and the knowledge base's filters and topic tree.
#include "ContactsDb.h"

#include "contacts/uTermin.h"
#include "contacts/uWissen.h"

#include <QSet>

namespace {

// Runs the statement with its named parameters and returns pairs of source type and ID. The ID
// alone would not do, since the sources count separately: {5, 1} is a single device and {2, 1} an
// order.
QSet<QPair<int, qint64>> Rows(TContactsDb& db, const TTerminSQL& t)
{
    auto q = CreateROQuery(&db.conn);
    q->SQL.SetText(t.SQL.join('\n'));
    for (const auto& p : t.Params) q->ParamByName(p.first)->SetValue(p.second);
    q->Open();
    QSet<QPair<int, qint64>> out;
    for (q->First(); !q->Eof(); q->Next()) out << qMakePair(q->FieldByName("Typ")->AsInteger(), q->FieldByName("ID")->AsLargeInt());
    return out;
}

QString Iso(const QDate& d) { return d.toString("yyyy-MM-dd"); }

TEST(Termin, SingleDevicesUpToThirtyOneDaysAhead)
{
    TContactsDb db(TDbKind::SQLite);
    const QDate today(2026, 6, 10);
    // The last day of the window: 31 days after 10 June is 11 July. The next device, due on 12
    // July, is one day too late.
    db.Sql(QString("INSERT INTO projekteinzel (ID, Bezeichnung, ServiceD, Status) VALUES (1, 'SN 1', '%1', 0)").arg(Iso(today.addDays(31))));
    db.Sql(QString("INSERT INTO projekteinzel (ID, Bezeichnung, ServiceD, Status) VALUES (2, 'SN 2', '%1', 0)").arg(Iso(today.addDays(32))));
    // Due in three days and so well inside the window; only its status 6 keeps it off the list.
    db.Sql(QString("INSERT INTO projekteinzel (ID, Bezeichnung, ServiceD, Status) VALUES (3, 'SN 3', '%1', 6)").arg(Iso(today.addDays(3))));
    db.Sql(QString("INSERT INTO projekteinzel (ID, ServiceD, Status) VALUES (4, '%1', 0)").arg(Iso(today.addDays(-7))));
    // Looking back, the window ends after seven days: 2 June is out, 3 June in the next row is
    // still in.
    db.Sql(QString("INSERT INTO bestellen (ID, Bezeichnung, Termin1) VALUES (1, 'alt', '%1')").arg(Iso(today.addDays(-8))));
    db.Sql(QString("INSERT INTO bestellen (ID, Bezeichnung, Termin1) VALUES (2, 'knapp', '%1')").arg(Iso(today.addDays(-7))));
    TTerminSources src;
    // With addresses and projects off, the rows checked here come from the orders, type 2, and the
    // single devices, type 5.
    src.Adresse = false;
    src.Projekt = false;
    const auto rows = Rows(db, TerminSQL(&db.conn, src, "*", today));
    EXPECT_TRUE(rows.contains({5, 1}));
    EXPECT_FALSE(rows.contains({5, 2}));
    EXPECT_FALSE(rows.contains({5, 3}));
    EXPECT_TRUE(rows.contains({5, 4}));  // no name, listed for the search "*"
    EXPECT_FALSE(rows.contains({2, 1}));
    EXPECT_TRUE(rows.contains({2, 2}));
    // A name search leaves the single device without name out.
    EXPECT_FALSE(Rows(db, TerminSQL(&db.conn, src, "SN", today)).contains({5, 4}));
    // With no source chosen there is no statement at all, so a caller must check for empty SQL
    // before opening a query.
    TTerminSources none{false, false, false, false};
    EXPECT_TRUE(TerminSQL(&db.conn, none, "*", today).SQL.isEmpty());
}

TEST(Termin, BirthdaysAcrossTheYearAndOnLeapDays)
{
    TContactsDb db(TDbKind::SQLite);
    db.Sql("INSERT INTO adr (ID, Bezeichnung, GebDatum) VALUES (20, 'Neujahr', '1980-01-02')");
    db.Sql("INSERT INTO adr (ID, Bezeichnung, GebDatum) VALUES (21, 'Schalttag', '1984-02-29')");
    db.Sql("INSERT INTO adr (ID, Bezeichnung, GebDatum) VALUES (22, 'Maerz', '1990-03-01')");
    // The anniversary is this calendar year's: on 30 December the birthday of 2 January
    // lies 362 days back and is not listed as next year's; a few days after it, it is.
    struct TCase {
        QDate today;
        bool listed;
    };
    // The January cases mark the edge of the look back: on 9 January the birthday is seven days
    // past and listed, on 10 January eight days past and gone.
    for (const TCase& c : {TCase{QDate(2026, 12, 30), false}, TCase{QDate(2026, 12, 3), false}, TCase{QDate(2026, 11, 30), false},
                           TCase{QDate(2026, 12, 5), false}, TCase{QDate(2027, 1, 5), true}, TCase{QDate(2027, 1, 9), true},
                           TCase{QDate(2027, 1, 10), false}})
        EXPECT_EQ(BirthdayIds(&db.conn, "%", c.today).contains(20), c.listed) << c.today.toString().toStdString();
    // 29 February in a year without it falls on 28 February and the others are still checked.
    const QList<qint64> feb = BirthdayIds(&db.conn, "%", QDate(2027, 2, 25));
    // Seen from 25 February 2027, the moved birthday is three days ahead and the one of 1 March
    // four.
    EXPECT_TRUE(feb.contains(21));
    EXPECT_TRUE(feb.contains(22));
    EXPECT_EQ(BirthdayCompareDate(QDate(1980, 1, 2), QDate(2026, 12, 30)), QDate(2026, 1, 2));
    // A date already past gets the same colour whether it lies 362 days back, as here, or one day,
    // as in the last check. Tomorrow and a date three days ahead have a colour each.
    EXPECT_EQ(TerminColor(BirthdayCompareDate(QDate(1980, 1, 2), QDate(2026, 12, 30)), QDate(2026, 12, 30)), 0xA0A0FFu);
    EXPECT_EQ(TerminColor(QDate(2027, 1, 2), QDate(2026, 12, 30)), 0xA0FFA0u);
    EXPECT_EQ(TerminColor(QDate(2026, 12, 31), QDate(2026, 12, 30)), 0xA0FFFFu);
    EXPECT_EQ(TerminColor(QDate(2026, 12, 29), QDate(2026, 12, 30)), 0xA0A0FFu);
    // The whole statement with a quote in the search runs and finds the birthday.
    TTerminSources src;
    const auto rows = Rows(db, TerminSQL(&db.conn, src, "Bob's", QDate(2026, 12, 20)));
    // Type 3 marks the birthdays in the combined list.
    EXPECT_TRUE(rows.contains({3, workshop::kBob}));
}

TEST(Wissen, TopicTree)
{
    // Empty parts between slashes are dropped, so "a//b/" becomes a with the child b, and the
    // later "a" reuses that node. With "*", the no-topic node and c this makes four at the top.
    const auto top = BuildTopicTree({"", "a//b/", "a", "c/d"});
    ASSERT_EQ(top->Children.size(), 4u);
    EXPECT_EQ(top->Children[0]->Text, "*");
    EXPECT_EQ(top->Children[1]->Text, QString(6, ' '));  // the no-topic node
    const TTopicNode* a = top->Child("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->Children.size(), 1u);
    EXPECT_EQ(a->Children[0]->Text, "b");
    const TTopicNode* c = top->Child("c");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Children.size(), 1u);
    EXPECT_EQ(c->Children[0]->Text, "d");
    EXPECT_EQ(FindTopic(top.get(), "a/b"), a->Children[0].get());
    // A path that does not exist in full yields the deepest node that does, here a, and not null.
    EXPECT_EQ(FindTopic(top.get(), "a/x"), a);
    // The no-topic node comes only while nothing else was added.
    const auto late = BuildTopicTree({"x", ""});
    // The two are "*" and x; the empty topic came after x and added nothing.
    EXPECT_EQ(late->Children.size(), 2u);
}

TEST(Wissen, FiltersTakeTextLiterally)
{
    TContactsDb db(TDbKind::SQLite);
    auto ids = [&](const TWissenSQL& w) {
        auto q = CreateROQuery(&db.conn);
        q->SQL.SetText(w.SQL.join('\n'));
        // The parameter is bound only when the filter says that its statement has one.
        if (w.HasLike) q->ParamByName("Like1")->SetValue(w.Like);
        q->Open();
        QSet<qint64> out;
        for (q->First(); !q->Eof(); q->Next()) out << q->FieldByName("ID")->AsLargeInt();
        return out;
    };
    EXPECT_EQ(ids(WissenFilterSQL(true, "Bob's", 0)), QSet<qint64>{4});
    EXPECT_EQ(ids(WissenFilterSQL(true, "*100%", 0)), QSet<qint64>{4});
    EXPECT_EQ(ids(WissenFilterSQL(true, "**", 0)).size(), 4);
    EXPECT_EQ(ids(WissenFilterSQL(true, "*ss", 0)), QSet<qint64>{3});
    // One flag per status, with only the first set: two of the four entries remain.
    std::array<bool, 7> only0{true, false, false, false, false, false, false};
    EXPECT_EQ(ids(WissenStatusSQL(true, only0)), (QSet<qint64>{2, 3}));
    // No flag set means no restriction, not an empty list.
    EXPECT_EQ(ids(WissenStatusSQL(true, {})).size(), 4);
    // Topic filter on a topic with a quote: compared as text.
    const TThemaFilter bob{"Bob's", false};
    EXPECT_TRUE(bob.Matches("Bob's"));
    EXPECT_FALSE(bob.Matches("Bob"));
    const TThemaFilter sub{"a", true};
    EXPECT_TRUE(sub.Matches("a/b"));
    // Subtopics need the slash after the topic; a bare prefix test would let "ab" through as well.
    EXPECT_FALSE(sub.Matches("ab"));
    const TThemaFilter none{"", false};
    // An empty topic is a filter of its own and matches entries without a topic.
    EXPECT_TRUE(none.Matches(""));
}

}  // namespace
