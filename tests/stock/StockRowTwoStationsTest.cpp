// One stock row shown at two workstations: this window's save writes only
// what its user changed, books the typed difference on what the database
// holds now and says so when another booking came between; a field both
// changed refuses the save. On SQLite and on the MariaDB server.
#include "app/fMain.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "stock/PartStockPage.h"
#include "stock/uBewegung.h"
#include "support/Files.h"
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The other workstation's stock row, read as its page reads it.
std::unique_ptr<TZQuery> OtherStockRow(TZConnection& c, qint64 row)
{
    // The caller owns the query, but the query keeps a pointer to c, so the connection must
    // outlive it. Nothing here checks that the row exists.
    auto q = std::make_unique<TZQuery>(QStringLiteral("qBKiste_other"));
    q->Connection = &c;
    q->SQL.SetText(QStringLiteral("SELECT * FROM bauteilkiste WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(row);
    q->BeforePost = qryBeforePost;
    q->Open();
    return q;
}

void OtherSavesInfo(TZConnection& c, qint64 row, const QString& info)
{
    auto q = OtherStockRow(c, row);
    q->Edit();
    // Info is the one field touched, so this save competes with the window only where its user
    // changed Info too.
    q->FieldByName(QStringLiteral("Info"))->SetAsString(info);
    q->Post();
}

void OtherBooks(TZConnection& c, qint64 row, double amount)
{
    TStockBooking b;
    b.BauteilKisteID = row;
    b.Amount = amount;
    // The amount is signed: -10 takes ten out. A failed assertion leaves just this helper; the
    // calling test goes on.
    ASSERT_DOUBLE_EQ(BookStockRow(b, &c).Change, amount);
}

void Type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    // Selecting first makes the typed text replace the old one. Typing, unlike setting the text,
    // also puts the dataset into edit state as a user would.
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Runs the cases in the window m, with `other` as the second workstation on
// the same database.
void ExpectStockRowSavesMerge(TfrmMain* m, TZConnection& other, const TWorkshopIds& id)
{
    TPartsPage* p = m->Parts;
    TPartStockPage* s = m->Lager;
    const qint64 row = id.stockBC547A1;
    // Both readers go through the other connection, so they see what the database really holds and
    // not what the window still shows.
    auto value = [&](const char* column) {
        return WorkshopValue(other, QStringLiteral("SELECT %1 FROM bauteilkiste WHERE ID = ?").arg(QLatin1String(column)),
                             {row});
    };
    auto lastJournal = [&] {
        return WorkshopRows(other, QStringLiteral("SELECT PMMenge, Menge FROM bauteilbewegung WHERE BauteilKiste_ID = ? "
                                                  "ORDER BY ID DESC"),
                            {row})
            .value(0);
    };
    struct Case {
        const char* name;
        std::function<void()> mine, others;  // typed here; saved there meanwhile
        QString told;                        // what the save tells; empty: nothing
        double menge;
        QString info;
        bool stillEditing = false;
    } cases[] = {
        {"typed amount with a booking and an info between",
         [&] { Type(s->edBKMenge, QStringLiteral("1020")); },
         [&] {
             // The window loaded 1000 and 1020 is typed, a difference of +20. Meanwhile the other
             // station books -10, leaving 990. The save adds the difference to that: 990 + 20 =
             // 1010, not 1020, and the other's InfoB survives.
             OtherSavesInfo(other, row, QStringLiteral("InfoB"));
             OtherBooks(other, row, -10);
         },
         QStringLiteral("Inzwischen wurde an einem anderen Arbeitsplatz gebucht"), 1010, QStringLiteral("InfoB")},
        {"own info with a booking between",
         [&] { Type(s->dbedBKisteInfo, QStringLiteral("InfoA")); },
         [&] { OtherBooks(other, row, -5); },
         QString(), 995, QStringLiteral("InfoA")},
        {"info changed at both",
         [&] { Type(s->dbedBKisteInfo, QStringLiteral("InfoA")); },
         [&] { OtherSavesInfo(other, row, QStringLiteral("InfoB")); },
         QStringLiteral("an einem anderen Arbeitsplatz geändert"), 1000, QStringLiteral("InfoB"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same stored values. They are written past the window, so the
        // RefreshQuery below is needed before the row is located and its 1000 is checked as the
        // base of the typed difference.
        other.ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET Menge = 1000, MengeV = 0, Info = 'Info' WHERE ID = ?"),
                            {row});
        p->GotoBauteil(id.partBC547, id.varBC547B);
        p->pgBauteil->setCurrentWidget(p->tabBKiste);
        RefreshQuery(s->qBKiste.get());
        ASSERT_TRUE(s->qBKiste->Locate(QStringLiteral("ID"), row));
        ASSERT_DOUBLE_EQ(s->qBKiste->FieldByName(QStringLiteral("Menge"))->AsFloat(), 1000);
        c.mine();
        // The edit must be open before the other station saves; otherwise the window might start
        // from the new values and there would be nothing to merge.
        ASSERT_TRUE(s->qBKiste->IsEditing());
        c.others();
        // Taken after the other station's part, whose booking is journalled as well, so a later
        // difference can come only from this window's save.
        const QVariantList journalBefore = lastJournal();
        {
            TTestResponder r;
            if (!c.told.isEmpty()) r.ExpectMessage(c.told, mrOK);
            QTest::mouseClick(s->spBKSave, Qt::LeftButton);
            r.Verify();
            // first() must not be called on an empty list, so a message that never came is left to
            // the responder to report.
            if (!c.told.isEmpty() && !r.Seen().isEmpty()) {
                const QString told = r.Seen().first().Text;
                // The user should not be shown the table's name; when the save is refused, the
                // text has to name the field in conflict.
                EXPECT_FALSE(told.contains(QLatin1String("bauteilkiste"))) << told.toStdString();
                if (c.stillEditing) {
                    EXPECT_TRUE(told.contains(QLatin1String("Info"))) << told.toStdString();
                }
            }
        }
        EXPECT_DOUBLE_EQ(value("Menge").toDouble(), c.menge);
        EXPECT_EQ(value("Info").toString(), c.info);
        EXPECT_EQ(s->qBKiste->IsEditing(), c.stillEditing);
        // Compares pointers, not texts. That works because c refers to the element of cases
        // itself, so the name of the first case is the same pointer.
        if (c.name == cases[0].name) {
            const QVariantList j = lastJournal();
            EXPECT_DOUBLE_EQ(j.value(0).toDouble(), 20);
            EXPECT_DOUBLE_EQ(j.value(1).toDouble(), 1010);
        }
        if (c.stillEditing) {
            EXPECT_EQ(lastJournal(), journalBefore);  // nothing booked
            // The refused save leaves the row in edit state; without cancelling, the pending InfoA
            // would be carried into whatever follows.
            s->qBKiste->Cancel();
        }
    }
}

TEST(StockRowTwoStations, SaveWritesWhatThisUserChangedOnSQLite)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    // A connection of its own to the same file, so the two stations share nothing but the stored
    // data.
    TZConnection other(QStringLiteral("station_b"));
    other.Protocol = QStringLiteral("sqlite-3");
    other.Database = w.DatabaseFile();
    other.Connect();
    ExpectStockRowSavesMerge(m, other, w.Ids());
    other.Disconnect();
}

TEST(StockRowTwoStations, SaveWritesWhatThisUserChangedOnMariaDB)
{
    TServerWorkshop server(MariaDBParams(), "bkmerge");
    // Declared after the server workshop and therefore destroyed before it, so the window is gone
    // before its database is.
    TWorkshop w;  // its window, on the server's workshop
    const TZConnection& c = server.DB();
    // Must be written before Main() is called, since the window takes its connection from this
    // file. Each arg call fills the lowest numbers left: 1 and 2, then the port as a number, then
    // 4 to 6.
    WriteTestFile(w.IniFile(), QStringLiteral("[Programm]\nVersionCheck=0\nLogInFile=0\n[DB]\nProtocol=%1\nHostName=%2\n"
                                              "Port=%3\nDatabase=%4\nUser=%5\nPassword=%6\n")
                                   .arg(c.Protocol, c.HostName)
                                   .arg(c.Port)
                                   .arg(c.Database, c.User, c.Password)
                                   .toUtf8());
    TfrmMain* m = w.Main();
    // Guards against a window that ignored the ini and opened the local file, where the cases
    // would run without touching the server.
    ASSERT_EQ(m->DB.Kind(), 1);
    // The IDs come from the server's workshop, because that is the database the window shows, and
    // not from w.
    ExpectStockRowSavesMerge(m, server.DB(), server.Ids());
}

}  // namespace
