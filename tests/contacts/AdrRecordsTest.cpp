// Address list filter, birthday entry, copied blocks, implied flags and the
// delete cascade, on SQLite and on the test servers.
#include "ContactsDb.h"

#include "contacts/uAdr.h"
#include "platform/core/Exceptions.h"

#include <QSet>

namespace {

// Checks the address helpers on two levels. The plain tests call the functions for filter SQL,
// birthdays, status texts and copied blocks without a database, partly from case tables such as
// this one, where SCOPED_TRACE names the failing row. The AdrOnDb tests run the filter, the
// implied flags and the delete cascades on three database kinds, and their expected IDs and counts
// rest on the rows TContactsDb supplies. The last test makes a cascade fail halfway and expects
// the data unchanged.
struct FilterCase {
    const char* name;
    // True searches addresses and contacts by text; false browses, which ignores the text and
    // keeps to rows without a parent.
    bool filterDown;
    const char* text;
    TAdrFlags checked;
    const char* like;           // nullptr: no text condition
    QStringList mustContain;
    QStringList mustNotContain;
};

TEST(AdrFilter, StatementByFilterState)
{
    const TAdrFlags none{};
    // The first and third positions are the flags Lieferant and Kunde, as the expected conditions
    // below show.
    const TAdrFlags lk{true, false, true, false, false, false};
    const TAdrFlags all{true, true, true, true, true, true};
    // A % is appended to the typed text, a leading * becomes a leading %, and a trailing * adds no
    // second one. A typed % or _ is escaped with !, so a_b* gives a!_b%. The entry ** stands for
    // no text condition at all.
    const FilterCase cases[] = {
        {"search with two flags", true, "mei", lk, "mei%", {"(Lieferant=1 AND Kunde=1)", "Bezeichnung LIKE :Like1 ESCAPE '!'"},
         {"ID_ID IS NULL"}},
        {"all six flags switch the flag filter off", false, "", all, nullptr, {"WHERE (ID_ID IS NULL OR ID_ID=0)"}, {"Lieferant=1"}},
        {"** without flags has no empty WHERE", true, "**", none, nullptr, {"SELECT * FROM adr", "ORDER BY Bezeichnung"}, {"WHERE"}},
        {"** with a flag", true, "**", lk, nullptr, {"WHERE (Lieferant=1 AND Kunde=1)"}, {"LIKE", "AND (", "ID_ID"}},
        {"browsing ignores the text", false, "mei", none, nullptr, {"(ID_ID IS NULL OR ID_ID=0)"}, {"LIKE"}},
        {"a leading star searches anywhere", true, "*mei", none, "%mei%", {}, {}},
        {"a percent sign is literal", true, "100%", none, "100!%%", {}, {}},
        {"an underscore is literal, a trailing star not doubled", true, "a_b*", none, "a!_b%", {}, {}},
        {"quotes stay as typed", true, "O'Neil", none, "O'Neil%", {}, {"''"}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The final 0 takes the place where the database tests pass the connection's kind.
        const TAdrFilter f = AdrFilterSQL(c.filterDown, QString::fromUtf8(c.text), AdrFlagFilterDown(c.checked), c.checked, 0);
        const QString sql = f.SQL.join('\n');
        EXPECT_EQ(f.HasLike, c.like != nullptr);
        if (c.like) {
            EXPECT_EQ(f.Like, QString::fromUtf8(c.like));
        }
        for (const QString& m : c.mustContain) EXPECT_TRUE(sql.contains(m)) << sql.toStdString() << "\nlacks " << m.toStdString();
        for (const QString& m : c.mustNotContain) EXPECT_FALSE(sql.contains(m)) << sql.toStdString() << "\nhas " << m.toStdString();
        // Catches a WHERE that ends its line with no condition behind it.
        EXPECT_FALSE(sql.contains("WHERE \n")) << sql.toStdString();
    }
    // The flag filter applies only to a real selection: no flag and all six flags both mean that
    // every row qualifies.
    EXPECT_FALSE(AdrFlagFilterDown(all));
    EXPECT_FALSE(AdrFlagFilterDown(none));
    EXPECT_TRUE(AdrFlagFilterDown(lk));
}

struct GebCase {
    const char* text;
    QDate want;  // invalid: nothing stored
};

TEST(AdrBirthday, EntryForms)
{
    // Day comes before month, and a missing year becomes 1900. Two-digit years reach ten years
    // past the reference year: with 2026, 36 gives 2036 but 37 gives 1937. A four-digit 1850 comes
    // back as 1950. Entries that are no date, or start with a blank, give an empty result rather
    // than an exception.
    const GebCase cases[] = {
        {"24/12/70", QDate(1970, 12, 24)}, {"3.4.", QDate(1900, 4, 3)},       {"31.4.1980", QDate()},
        {"24.12.1970", QDate(1970, 12, 24)}, {"24-12", QDate(1900, 12, 24)}, {"1.1.", QDate(1900, 1, 1)},
        {"29.2.2024", QDate(2024, 2, 29)},   {"29.2.2023", QDate()},          {" 1.1.", QDate()},
        {"5.6.36", QDate(2036, 6, 5)},       {"5.6.37", QDate(1937, 6, 5)},   {"5.6.1850", QDate(1950, 6, 5)},
        {"1.13.1990", QDate()},              {"x", QDate()},
    };
    for (const GebCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The fixed year 2026 keeps the century choice independent of the day the test runs.
        const auto d = ParseGebDatum(QString::fromUtf8(c.text), 2026);
        if (c.want.isValid()) {
            ASSERT_TRUE(d.has_value());
            EXPECT_EQ(*d, c.want);
        } else {
            EXPECT_FALSE(d.has_value());
        }
    }
    // 1900 has no 29 February: the year-less entry is refused with an error.
    EXPECT_THROW(ParseGebDatum(QStringLiteral("29.2."), 2026), Exception);
}

TEST(AdrBirthday, DigitSumAndMarks)
{
    // The digits of day, month and year are summed until one digit is left: 24.12.1970 gives
    // 2+4+1+2+1+9+7+0 = 26, then 2+6 = 8. An invalid date gives 0.
    EXPECT_EQ(AdrLvDigit(QDate(1970, 12, 24)), 8);
    EXPECT_EQ(AdrLvDigit(QDate(1900, 1, 1)), 3);
    EXPECT_EQ(AdrLvDigit(QDate()), 0);
    const QDate today(2026, 3, 1);
    // Only day and month count, not the year of birth. Today, tomorrow and yesterday each have a
    // colour, and 0 means no mark.
    EXPECT_EQ(BirthdayMarkColor(QDate(1980, 3, 1), today), 0xA0FFA0u);
    EXPECT_EQ(BirthdayMarkColor(QDate(1980, 3, 2), today), 0xA0FFFFu);
    // 29 February outside a leap year counts on 28 February: yesterday here.
    EXPECT_EQ(BirthdayMarkColor(QDate(2000, 2, 29), today), 0xA0A0FFu);
    EXPECT_EQ(BirthdayMarkColor(QDate(1980, 6, 1), today), 0u);
}

TEST(AdrStatus, Texts)
{
    EXPECT_EQ(AdrStatusText(QVariant()), QString());
    EXPECT_EQ(AdrStatusText(2), QStringLiteral("Prüfen"));
    // A number without a text of its own is shown as the number.
    EXPECT_EQ(AdrStatusText(9), QStringLiteral("9"));
}

TEST(AdrCopy, AddressAndContactBlocks)
{
    // Telefon is left out on purpose: the block must then show Telefon2 alone, without the
    // separator.
    QHash<QString, QString> a{{"Bezeichnung", "Meier"}, {"Strasse", "Hauptstr. 1"}, {"Ort", "Berlin"},
                              {"Telefon2", "030 2"}, {"EMail", "a@b.example"}, {"EMail2", "c@d.example"},
                              {"Passwort", "geheim"}, {"Login", "meier"}};
    auto av = [&](const char* c) { return a.value(QLatin1String(c)); };
    EXPECT_EQ(AdrCopyBlock(av), QStringLiteral("Meier\nHauptstr. 1\nBerlin\nT: 030 2\nMail: a@b.example   / c@d.example\n"));
    // The lambda av holds a by reference, so it sees this number without being built again.
    a["Telefon"] = "030 1";
    EXPECT_TRUE(AdrCopyBlock(av).contains("T: 030 1   / 030 2\n"));
    QHash<QString, QString> k{{"Bezeichnung", "Hans"}, {"Strasse", "Nebenweg 2"}, {"Mobil", "0171"}};
    auto kv = [&](const char* c) { return k.value(QLatin1String(c)); };
    // The contact's own values win and gaps are filled from the address: the street is Nebenweg 2,
    // while town, phones and mail come from Meier.
    EXPECT_EQ(AdrKCopyBlock(kv, av),
              QStringLiteral("Hans\nNebenweg 2\nBerlin\nT: 030 1   / 030 2\nMobil: 0171\nMail: a@b.example   / c@d.example\n"));
    // Login and password are present in the address data but must not reach the copied text.
    EXPECT_FALSE(AdrKCopyBlock(kv, av).contains("geheim"));
    EXPECT_FALSE(AdrKCopyBlock(kv, av).contains("meier"));
}

class AdrOnDb : public testing::TestWithParam<TDbKind> {
protected:
    // GoogleTest builds a new fixture object for each test, so every test and kind gets its own
    // TContactsDb.
    TContactsDb db{GetParam()};

    // Runs the generated statement and returns the IDs found. As a set they carry no order, so the
    // sorting is not checked here.
    QSet<qint64> Search(bool filterDown, const QString& text, const TAdrFlags& checked)
    {
        const TAdrFilter f = AdrFilterSQL(filterDown, text, AdrFlagFilterDown(checked), checked, db.conn.Kind());
        auto q = CreateROQuery(&db.conn);
        q->SQL.SetText(f.SQL.join('\n'));
        // Without a text condition the statement has no Like1 parameter to fill.
        if (f.HasLike) q->ParamByName("Like1")->SetValue(f.Like);
        q->Open();
        QSet<qint64> ids;
        for (q->First(); !q->Eof(); q->Next()) ids << q->FieldByName("ID")->AsLargeInt();
        return ids;
    }
};

TEST_P(AdrOnDb, SearchMatchesTheTextLiterally)
{
    const TAdrFlags none{};
    EXPECT_EQ(Search(true, "O'Neil", none), QSet<qint64>{workshop::kONeil});
    EXPECT_EQ(Search(true, "Bob's", none), QSet<qint64>{workshop::kBob});
    EXPECT_EQ(Search(true, "mei", none), QSet<qint64>{workshop::kMeier});
    // The star also finds the text further inside a name, which adds three rows to the single hit
    // above.
    EXPECT_EQ(Search(true, "*mei", none),
              (QSet<qint64>{workshop::kMeier, workshop::kReimei, workshop::kHans, workshop::kKarl}));
    // As wildcards these characters would match more: the pattern M_ier% fits Meier.
    EXPECT_TRUE(Search(true, "100%", none).isEmpty());
    EXPECT_TRUE(Search(true, "M_ier", none).isEmpty());
    const TAdrFlags lk{true, false, true, false, false, false};
    // Both flags must be set on the same row, since the conditions are joined with AND.
    EXPECT_EQ(Search(true, "**", lk), (QSet<qint64>{workshop::kONeil, workshop::kReimei}));
    EXPECT_EQ(Search(true, "**", none).size(), 7);  // every address and contact
    EXPECT_EQ(Search(false, "", none).size(), 4);   // addresses only
}

TEST_P(AdrOnDb, ReferencesImplyFlags)
{
    const TAdrImpliedFlags m = AdrImpliedFlags(&db.conn, workshop::kMeier);
    EXPECT_TRUE(m.Lieferant);
    EXPECT_TRUE(m.Projekt);
    EXPECT_FALSE(m.Hersteller);
    EXPECT_TRUE(AdrImpliedFlags(&db.conn, workshop::kReimei).Hersteller);
    EXPECT_TRUE(AdrKImpliedProjekt(&db.conn, workshop::kHans));
    EXPECT_FALSE(AdrKImpliedProjekt(&db.conn, workshop::kEva));
}

TEST_P(AdrOnDb, DeletingAnAddressClearsEveryReference)
{
    DeleteAdrCascade(&db.conn, workshop::kMeier);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM adr WHERE ID IN (1, 10, 11)").toInt(), 0);
    // Of seven rows, the address and its contacts 10 and 11 are gone, which leaves four.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM adr").toInt(), 4);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bauteiladr").toInt(), 0);
    // The order row itself stays; just its four references are emptied.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bestellen WHERE ID=200 AND Lief1_Adr_ID IS NULL AND Lief2_Adr_ID IS NULL"
                        " AND Lief1_BauteilAdr_ID IS NULL AND Lief2_BauteilAdr_ID IS NULL")
                  .toInt(),
              1);
    // The contact Hans stood in Adr_ID of a project.
    EXPECT_TRUE(db.Scalar("SELECT Adr_ID FROM projekt WHERE ID=300").isNull());
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM kosten WHERE ID=400 AND Adr_ID IS NULL AND AdrK_ID IS NULL").toInt(), 1);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM historie WHERE ID=500 AND Adr_ID IS NULL AND AdrK_ID IS NULL").toInt(), 1);
    // A reference to another address must survive the cascade.
    EXPECT_EQ(db.Scalar("SELECT Adr_ID FROM bauteilvariante WHERE ID=60").toInt(), int(workshop::kReimei));
}

TEST_P(AdrOnDb, DeletingAContactClearsItsReferences)
{
    DeleteAdrKCascade(&db.conn, workshop::kHans);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM adr WHERE ID=10").toInt(), 0);
    EXPECT_TRUE(db.Scalar("SELECT AdrK_ID FROM kosten WHERE ID=400").isNull());
    // Removing a contact leaves the reference to the address in the same cost row alone.
    EXPECT_EQ(db.Scalar("SELECT Adr_ID FROM kosten WHERE ID=400").toInt(), int(workshop::kMeier));
    EXPECT_TRUE(db.Scalar("SELECT Lief2_Adr_ID FROM bestellen WHERE ID=200").isNull());
    EXPECT_EQ(db.Scalar("SELECT Lief1_Adr_ID FROM bestellen WHERE ID=200").toInt(), int(workshop::kMeier));
}

// Each AdrOnDb test runs once per kind, and KindName supplies the ending of its test name.
INSTANTIATE_TEST_SUITE_P(Kinds, AdrOnDb, testing::Values(TDbKind::SQLite, TDbKind::MariaDB, TDbKind::PostgreSQL), KindName);

TEST(AdrCascade, AFailingStepLeavesEveryRow)
{
    // This test stays on SQLite because the trigger below uses SQLite's RAISE(ABORT).
    TContactsDb db(TDbKind::SQLite);
    // The database refuses the step that clears the cost rows.
    db.Sql("CREATE TRIGGER refuse BEFORE UPDATE ON kosten BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(DeleteAdrCascade(&db.conn, workshop::kMeier), Exception);
    // The failed cascade must end its transaction, otherwise the connection would stay inside it.
    EXPECT_FALSE(db.conn.InTransaction());
    // From here on the values are those from before the call. A cascade that succeeds would leave
    // four addresses, no bauteiladr row and NULL in the columns read below, so any step not rolled
    // back shows up.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM adr").toInt(), 7);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM bauteiladr").toInt(), 1);
    EXPECT_EQ(db.Scalar("SELECT Lief1_Adr_ID FROM bestellen WHERE ID=200").toInt(), int(workshop::kMeier));
    EXPECT_EQ(db.Scalar("SELECT Lief1_BauteilAdr_ID FROM bestellen WHERE ID=200").toInt(), int(workshop::kOffer));
    EXPECT_EQ(db.Scalar("SELECT Adr_ID FROM projekt WHERE ID=300").toInt(), int(workshop::kHans));
}

}  // namespace
