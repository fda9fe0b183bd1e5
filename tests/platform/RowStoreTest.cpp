// Kept rows are stored encoded: every value must come back with its type and
// value, NULL apart from 0 and "", and edits must never be hidden by the
// cache of decoded rows.
#include "platform/db/MemDataset.h"
#include "platform/db/RowStore.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>
#include <limits>

#include "support/QtPrinters.h"

namespace {

// Stores rows of mixed values and checks that reading them back changes nothing. The first test
// drives the encoder alone: a list of values goes into one buffer and comes out again both as a
// whole row and one value at a time. The other tests work a level higher, on an in-memory dataset
// of 1000 rows whose contents follow from the row number, so the expected values can be computed
// again after edits, sorting, filtering and deletion.
TEST(RowStore, EveryValueComesBackWithItsType)
{
    // The literal has eight bytes and the ninth is its closing zero. The length is given because
    // counting up to the first zero byte would leave the blob empty.
    const QByteArray blob("\0\x01\xff png\0", 9);
    const QVector<QVariant> values = {
        QVariant(),
        QVariant(QString()),  // a null text that is not a NULL value
        QVariant(QStringLiteral("")),
        QVariant(qlonglong(0)),
        QVariant(qlonglong(-1)),
        QVariant(std::numeric_limits<qlonglong>::max()),
        QVariant(std::numeric_limits<qlonglong>::min()),
        QVariant(int(-123456)),
        QVariant(0.0),
        QVariant(-0.0),
        QVariant(3.0),
        QVariant(-1e300),
        QVariant(0.1),
        QVariant(9007199254740993.0),
        QVariant(true),
        QVariant(false),
        QVariant(QStringLiteral("Widerstand 4,7 kΩ – 1 % 🔧")),
        QVariant(QString(300, QLatin1Char('x'))),
        QVariant(QDateTime(QDate(2026, 3, 29), QTime(2, 30, 15, 123), Qt::LocalTime)),
        QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)),
        QVariant(QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600)),
        QVariant(QDate(1, 1, 1)),
        QVariant(QTime(23, 59, 59, 999)),
        QVariant(blob),
        QVariant(QByteArray()),
        QVariant(QStringList({"a", "b"})),
    };
    const auto buffer = RowCodec::Encode(values);
    QVector<QVariant> back;
    // Two more values are asked for than the 26 stored, as for a row encoded before its table
    // gained two fields.
    RowCodec::Decode(buffer.get(), back, int(values.size()) + 2);
    ASSERT_EQ(back.size(), values.size() + 2);
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariant one = RowCodec::DecodeAt(buffer.get(), i);
        for (const QVariant& got : {back[i], one}) {
            // Null state and type are compared on their own because variants of different numeric
            // types can still compare equal.
            EXPECT_EQ(got.isNull(), values[i].isNull());
            EXPECT_EQ(got.typeId(), values[i].typeId());
            EXPECT_EQ(got, values[i]);
        }
    }
    // Index 9 holds -0.0, which compares equal to 0.0, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(back[9].toDouble()));
    // Equality of date-times looks at the moment they name, so a lost time zone would pass the
    // loop above.
    EXPECT_EQ(back[19].toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(back[20].toDateTime().offsetFromUtc(), 3600);
    EXPECT_FALSE(back[values.size()].isValid());  // values the row never had read as NULL
    EXPECT_FALSE(RowCodec::DecodeAt(buffer.get(), int(values.size()) + 5).isValid());
}

// Name is NULL in rows divisible by 6 and empty where i % 6 is 3. Menge is NULL in multiples of 5,
// else 0 in multiples of 7, else i / 4. The tests repeat these formulas, so both must change
// together.
class KeptRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        m.AddFieldDef("ID", TFieldType::ftInteger);
        m.AddFieldDef("Name", TFieldType::ftString, 40);
        m.AddFieldDef("Menge", TFieldType::ftFloat);
        m.AddFieldDef("Datum", TFieldType::ftDateTime);
        m.AddFieldDef("Bild", TFieldType::ftBlob);
        m.CreateTable();
        // More rows than the decode cache has places, so rows share them.
        for (int i = 1; i <= 1000; ++i) {
            m.Append();
            m.FieldByName("ID")->SetAsInteger(i);
            if (i % 3 != 0) m.FieldByName("Name")->SetAsString(QStringLiteral("Teil %1").arg(i));
            if (i % 6 == 3) m.FieldByName("Name")->SetAsString("");  // empty, not NULL
            if (i % 5 != 0) m.FieldByName("Menge")->SetAsFloat(i % 7 == 0 ? 0.0 : i / 4.0);
            m.FieldByName("Datum")->SetAsDateTime(QDateTime(QDate(2026, 1, 1).addDays(i), QTime(8, 0, 0, i % 1000)));
            m.Post();
        }
    }
    TMemDataset m;
};

TEST_F(KeptRows, EditsOfKeptRowsAreSeenAtOnceAndKeepTheirOldValues)
{
    // Read a row so that it sits decoded in the cache, then change it.
    ASSERT_TRUE(m.Locate("ID", 701));
    EXPECT_EQ(m.FieldByName("Name")->AsString(), "Teil 701");
    const int field = m.FieldByName("Name")->FieldNo();
    EXPECT_EQ(m.RowValue(m.CurrentRow(), field).toString(), "Teil 701");
    m.Edit();
    m.FieldByName("Name")->SetAsString("neu");
    m.FieldByName("Bild")->SetAsBytes(QByteArray("\0\x89PNG", 5));
    m.FieldByName("Menge")->Clear();
    EXPECT_EQ(m.FieldByName("Name")->OldValue().toString(), "Teil 701");
    // The old value is row 701's Menge from SetUp, 701 / 4, and stays readable until Post although
    // the field is cleared.
    EXPECT_DOUBLE_EQ(m.FieldByName("Menge")->OldValue().toDouble(), 175.25);
    m.Post();
    EXPECT_EQ(m.FieldByName("Name")->AsString(), "neu");
    EXPECT_EQ(m.RowValue(m.CurrentRow(), field).toString(), "neu");
    EXPECT_EQ(m.FieldByName("Bild")->AsBytes(), QByteArray("\0\x89PNG", 5));
    EXPECT_TRUE(m.FieldByName("Menge")->IsNull());

    // Every other row is untouched; NULL, 0 and "" stay apart.
    int rows = 0;
    for (m.First(); !m.Eof(); m.Next()) {
        const int id = m.FieldByName("ID")->AsInteger();
        ++rows;
        if (id == 701) continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(m.FieldByName("Name")->AsString(), id % 3 == 0 ? QString() : QStringLiteral("Teil %1").arg(id));
        // AsString gives an empty text for NULL and for "" alike; IsNull is what separates row 6
        // from row 3.
        EXPECT_EQ(m.FieldByName("Name")->IsNull(), id % 6 == 0);
        EXPECT_EQ(m.FieldByName("Menge")->IsNull(), id % 5 == 0);
        if (id % 5 != 0) {
            EXPECT_DOUBLE_EQ(m.FieldByName("Menge")->AsFloat(), id % 7 == 0 ? 0.0 : id / 4.0);
        }
        EXPECT_EQ(m.FieldByName("Datum")->AsDateTime(), QDateTime(QDate(2026, 1, 1).addDays(id), QTime(8, 0, 0, id % 1000)));
    }
    EXPECT_EQ(rows, 1000);
}

TEST_F(KeptRows, SortFilterLocateAndBookmarksReadTheStoredValues)
{
    ASSERT_TRUE(m.Locate("Name", "teil 98", loCaseInsensitive));
    const TBookmark mark = m.GetBookmark();
    m.SetSortedFields("Menge DESC;ID");
    m.First();
    // Row 1000 has no Menge, being a multiple of 5, so 999 / 4 = 249.75 leads.
    EXPECT_EQ(m.FieldByName("ID")->AsInteger(), 999);  // the largest Menge
    m.Last();
    EXPECT_TRUE(m.FieldByName("Menge")->IsNull());  // NULLs sort first, so last descending
    EXPECT_EQ(m.FieldByName("ID")->AsInteger(), 1000);
    m.GotoBookmark(mark);
    EXPECT_EQ(m.FieldByName("ID")->AsInteger(), 98);

    m.OnFilterRecord = [](TDataSet* ds) { return ds->FieldByName("Name")->IsNull(); };
    m.SetFiltered(true);
    // The multiples of 6 up to 1000 have no Name.
    EXPECT_EQ(m.RecordCount(), 166);
    EXPECT_EQ(m.Lookup("ID", 42, "Menge").toDouble(), 0.0);
    EXPECT_FALSE(m.Lookup("ID", 42, "Menge").isNull());
    // 603 % 6 is 3, so its Name is empty but not NULL and the filter hides the row.
    EXPECT_FALSE(m.Locate("ID", 603));
    // The sort still holds, so the last visible row has neither Menge nor Name: the largest
    // multiple of 30, which is 990.
    m.Last();
    m.Delete();
    EXPECT_EQ(m.RecordCount(), 165);
    m.SetFiltered(false);
    EXPECT_EQ(m.RecordCount(), 999);
    EXPECT_GT(m.KeptBytes(), 0);
}

}  // namespace
