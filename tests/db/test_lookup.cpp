// Lookup lists on real databases (the change test differs per kind) and the
// record copy between datasets.
#include "test_events_fixture.h"

#include "common/uErrMessages.h"
#include "db/uLookup.h"
#include "platform/db/MemDataset.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Exercises the cached lookup lists against the database kinds 0 to 3, and the copying of records
// between datasets in memory. GetLookupList hands out a shared entry and sets its Changed flag
// when the rows were read again, so the tests alternate between writing rows and asking for the
// list. Each lookup test uses a condition of its own, because cached entries outlive the test that
// made them. The record copy needs no database and is checked field by field.
class LookupOnKind : public ::testing::TestWithParam<int> {};

// Flattens the list for comparison in one step, blank first entry included.
QStringList Texts(const TLookupDat* l)
{
    QStringList out;
    for (int i = 0; i < l->List.Count(); ++i) out << l->List[i];
    return out;
}

TEST_P(LookupOnKind, ReReadsOnChangesAndNoticesDeletedRows)
{
    TSchemaDb db(GetParam());
    // The condition is true for each row and serves just to make the cache entry distinct: kind 0
    // gives 7=7 and kind 3 gives 10=10.
    const QString where = QStringLiteral("%1=%1").arg(GetParam() + 7);  // an entry of this test alone
    TLookupDat* empty = GetLookupList(QStringLiteral("kiste"), {}, {}, where, true);
    // The last argument asks for a blank first entry, which is there even when the table has no
    // rows.
    EXPECT_EQ(Texts(empty), QStringList{QString()});
    EXPECT_TRUE(GetLookupList(QStringLiteral("kiste"), {}, {}, where, true)->Changed);  // no rows: read every time

    // Inserted out of alphabetical order, with gamma as the latest change. The deletion further
    // down relies on beta not being the newest row.
    const qint64 a = db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung"), QStringLiteral("AendDatum")},
                               {QStringLiteral("beta"), QDateTime(QDate(2024, 1, 1), QTime(10, 0))});
    const qint64 b = db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung"), QStringLiteral("AendDatum")},
                               {QStringLiteral("Alpha"), QDateTime(QDate(2024, 1, 1), QTime(9, 0))});
    db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung"), QStringLiteral("AendDatum")},
              {QStringLiteral("gamma"), QDateTime(QDate(2024, 1, 2), QTime(8, 0))});
    TLookupDat* l = GetLookupList(QStringLiteral("kiste"), QStringLiteral("ID"), QStringLiteral("Bezeichnung"), where, true);
    // The same table and condition give the same object, so a pointer taken earlier sees the new
    // rows.
    EXPECT_EQ(l, empty);
    EXPECT_TRUE(l->Changed);
    EXPECT_EQ(Texts(l), (QStringList{QString(), QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    // The blank entry takes index 0, so Alpha, the first by name, sits at index 1 and carries the
    // ID of its row.
    EXPECT_EQ(l->List.Objects(1), b);
    EXPECT_FALSE(GetLookupList(QStringLiteral("kiste"), {}, {}, where, true)->Changed);
    // Another key column shares the entry.
    EXPECT_EQ(GetLookupList(QStringLiteral("kiste"), QStringLiteral("Kiste_ID"), {}, where, true), l);

    // The latest change time stays at 2 January, 08:00, the one of gamma, so comparing times alone
    // would miss this deletion.
    db.Exec(QStringLiteral("DELETE FROM kiste WHERE ID=:P0"), {a});  // not the newest row
    l = GetLookupList(QStringLiteral("kiste"), {}, {}, where, true);
    EXPECT_TRUE(l->Changed);
    EXPECT_EQ(Texts(l), (QStringList{QString(), QStringLiteral("Alpha"), QStringLiteral("gamma")}));

    // A failed re-read keeps the stamps, so the next request reads again.
    const double stamp = l->LastChange;
    // Adds a newer row first, so there is a real change to read, and then names a column that does
    // not exist to make that read fail.
    db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung"), QStringLiteral("AendDatum")},
              {QStringLiteral("delta"), QDateTime(QDate(2025, 1, 2), QTime(8, 0))});
    l->TextField = QStringLiteral("NoSuchColumn");
    EXPECT_THROW(l->Update(), EDatabaseError);
    // Had the failed read stored the new time, the next Update would find nothing to do and delta
    // would stay missing.
    EXPECT_EQ(l->LastChange, stamp);
    l->TextField = QStringLiteral("Bezeichnung");
    EXPECT_TRUE(l->Update());
    // Four entries: the blank one, Alpha, delta and gamma.
    EXPECT_EQ(l->List.Count(), 4);
}

// Another database with the same rows and change times gives its own list,
// not the one cached from the first.
TEST(Lookup, AnotherDatabaseIsReadAgain)
{
    // The tests per kind use 7=7 to 10=10, so 11=11 is free.
    const QString where = QStringLiteral("11=11");  // an entry of this test alone
    const QDateTime when(QDate(2024, 3, 1), QTime(8, 0));
    qint64 firstId = 0;
    {
        TSchemaDb first(0);
        firstId = first.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung"), QStringLiteral("AendDatum")},
                               {QStringLiteral("Regal"), when});
        // No blank entry is asked for here, so the row itself is at index 0.
        EXPECT_EQ(GetLookupList(QStringLiteral("kiste"), {}, {}, where, false)->List.Objects(0), firstId);
    }
    TSchemaDb second(0);
    // Name, change time and row count equal those of the first database; the ID differs by 40 on
    // purpose, so a list kept from the first database would be exposed by its old ID.
    second.Exec(QStringLiteral("INSERT INTO kiste (ID, Bezeichnung, AendDatum) VALUES (:P0, 'Regal', :P1)"), {firstId + 40, when});
    const TLookupDat* l = GetLookupList(QStringLiteral("kiste"), {}, {}, where, false);
    EXPECT_TRUE(l->Changed);
    ASSERT_EQ(l->List.Count(), 1);
    EXPECT_EQ(l->List.Objects(0), firstId + 40);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LookupOnKind, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// Copies one record between two datasets whose fields match by name, apart from one pair of types
// the copy cannot handle. The target is filled beforehand where a value has to survive or be
// overwritten.
TEST(RecordCopy, ByTypeLeavingKeysAndGuids)
{
    TMemDataset src(QStringLiteral("qSrc")), dst(QStringLiteral("qDst"));
    for (TMemDataset* ds : {&src, &dst}) {
        ds->AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger);
        ds->AddFieldDef(QStringLiteral("IDGUID"), TFieldType::ftString, 38);
        ds->AddFieldDef(QStringLiteral("Foto_ID"), TFieldType::ftInteger);
        ds->AddFieldDef(QStringLiteral("Bezeichnung"), TFieldType::ftString, 50);
        ds->AddFieldDef(QStringLiteral("Menge"), TFieldType::ftFloat);
        ds->AddFieldDef(QStringLiteral("Ref_ID"), TFieldType::ftLargeint);
        ds->AddFieldDef(QStringLiteral("AendDatum"), TFieldType::ftDateTime);
        ds->AddFieldDef(QStringLiteral("Info"), TFieldType::ftMemo);
    }
    // Text on the source side and fixed characters on the target side: this pair must be logged
    // and leave the target value alone.
    dst.AddFieldDef(QStringLiteral("Code"), TFieldType::ftFixedChar, 4);
    src.AddFieldDef(QStringLiteral("Code"), TFieldType::ftString, 4);
    src.Open();
    dst.Open();
    src.Append();
    src.FieldByName(QStringLiteral("ID"))->SetAsInteger(5);
    src.FieldByName(QStringLiteral("IDGUID"))->SetAsString(QStringLiteral("{S}"));
    src.FieldByName(QStringLiteral("Foto_ID"))->SetAsInteger(9);
    src.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Widerstand"));
    src.FieldByName(QStringLiteral("Menge"))->SetAsFloat(2.5);
    // Five thousand million is beyond 2147483647, so passing it through a 32-bit integer would
    // change it.
    src.FieldByName(QStringLiteral("Ref_ID"))->SetAsInteger(5000000000LL);
    const QDateTime when(QDate(2023, 10, 4), QTime(12, 30));
    src.FieldByName(QStringLiteral("AendDatum"))->SetAsDateTime(when);
    src.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("AB"));
    src.Post();
    dst.Append();
    dst.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    // The source leaves Info empty, so the old text must give way to NULL. The field is made
    // read-only after it has been filled, and must be read-only again after the copy.
    dst.FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("old"));
    dst.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("ZZ"));
    dst.FieldByName(QStringLiteral("Info"))->SetReadOnly(true);
    QStringList log;
    std::optional<TLogCapture> capture(std::in_place, log);
    CopyRecordFields(&src, &dst);
    capture.reset();
    // The key stays 1 and does not become 5, and neither the GUID nor Foto_ID is taken over.
    // Ref_ID is copied although its name ends in _ID too, so the ending alone does not exclude a
    // field.
    EXPECT_EQ(dst.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    EXPECT_TRUE(dst.FieldByName(QStringLiteral("IDGUID"))->IsNull());
    EXPECT_TRUE(dst.FieldByName(QStringLiteral("Foto_ID"))->IsNull());
    EXPECT_EQ(dst.FieldByName(QStringLiteral("Bezeichnung"))->AsString(), QStringLiteral("Widerstand"));
    EXPECT_EQ(dst.FieldByName(QStringLiteral("Menge"))->AsFloat(), 2.5);
    EXPECT_EQ(dst.FieldByName(QStringLiteral("Ref_ID"))->AsLargeInt(), 5000000000LL);
    EXPECT_EQ(dst.FieldByName(QStringLiteral("AendDatum"))->AsDateTime(), when);
    EXPECT_TRUE(dst.FieldByName(QStringLiteral("Info"))->IsNull());  // NULL copied into a read-only field too
    EXPECT_TRUE(dst.FieldByName(QStringLiteral("Info"))->ReadOnly());
    // Trimmed because a fixed-length field of 4 may pad ZZ with blanks.
    EXPECT_EQ(dst.FieldByName(QStringLiteral("Code"))->AsString().trimmed(), QStringLiteral("ZZ"));
    EXPECT_TRUE(log.contains(QStringLiteral("E: Cannot decode FieldTyp: qSrc.Code FixedChar"))) << log.join('|').toStdString();

    // A single value may cross types: the number 2.5 becomes text with a point as decimal sign.
    CopyFieldValue(src.FieldByName(QStringLiteral("Menge")), dst.FieldByName(QStringLiteral("Bezeichnung")));
    EXPECT_EQ(dst.FieldByName(QStringLiteral("Bezeichnung"))->AsString(), QStringLiteral("2.5"));
    // The GUID is left out here as well, not just when a whole record is copied.
    CopyFieldValue(src.FieldByName(QStringLiteral("IDGUID")), dst.FieldByName(QStringLiteral("IDGUID")));
    EXPECT_TRUE(dst.FieldByName(QStringLiteral("IDGUID"))->IsNull());
}

}  // namespace
