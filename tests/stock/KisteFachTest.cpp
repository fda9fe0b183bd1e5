// The storage-place text of stock rows read from the database and of place
// records, and when two places are the same.
#include "support/Workshop.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "stock/uKisteFach.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase {
    QVariant nr, x, y, z;
    const char* text;
};

const QVariant N;  // SQL NULL

const PlaceCase kPlaces[] = {
    {"A 3", N, N, -2, "A 3 Z:-2"},
    {"A3", 2, 5, N, "A3 X:2 Y:5"},
    {N, 1, N, N, "X:1"},
    {N, N, 7, N, "Y:7"},
    {"12", N, N, N, "12"},
    {N, N, N, N, ""},
    {N, 0, 0, 0, "X:0 Y:0 Z:0"},  // 0 is a position, NULL is none
    {"", N, 4, N, "Y:4"},          // an empty store number shows like NULL
    {"B", -1, 0, 10, "B X:-1 Y:0 Z:10"},
};

TEST(KisteFach, PlaceTextsOfStockRows)
{
    TWorkshop w;
    QList<qint64> ids;
    for (const PlaceCase& c : kPlaces)
        ids << WorkshopInsert(w.DB(), "bauteilkiste",
                              {{"Bauteil_ID", w.Ids().part1N4148}, {"BauteilVariante_ID", w.Ids().var1N4148SOD80}, {"Kiste_ID", w.Ids().boxA1},
                               {"LagerNr", c.nr}, {"LagerPosX", c.x}, {"LagerPosY", c.y}, {"LagerPosZ", c.z}});
    {
        // The program's posts store an empty text as NULL; other writers may not.
        TZQuery u;
        u.Connection = &w.DB();
        u.SQL.SetText("UPDATE bauteilkiste SET LagerNr='' WHERE ID=:ID");
        u.ParamByName("ID")->SetValue(ids[7]);
        u.ExecSQL();
    }
    TZReadOnlyQuery q;
    q.Connection = &w.DB();
    q.SQL.SetText("SELECT ID, Kiste_ID, LagerNr, LagerPosX, LagerPosY, LagerPosZ FROM bauteilkiste WHERE ID=:ID");
    for (int i = 0; i < ids.size(); ++i) {
        const PlaceCase& c = kPlaces[i];
        q.Close();
        q.ParamByName("ID")->SetValue(ids[i]);
        q.Open();
        QString fromRow, fromRecord;
        BuildFachText1(fromRow, &q);
        const TKisteFach fach = KisteFachFromRow(&q);
        BuildFachText2(fromRecord, fach);
        EXPECT_EQ(fromRow, QString::fromUtf8(c.text)) << i;
        EXPECT_EQ(fromRecord, fromRow) << i;
        EXPECT_EQ(fach.Kiste_ID, w.Ids().boxA1);
        EXPECT_EQ(fach.LagerNrNull, c.nr.isNull()) << i;
        EXPECT_EQ(fach.LagerPosXNull, c.x.isNull()) << i;
        EXPECT_EQ(fach.LagerPosZNull, c.z.isNull()) << i;
    }

    // Only the store number selected: the positions count as NULL.
    q.Close();
    q.SQL.SetText("SELECT LagerNr FROM bauteilkiste WHERE ID=:ID");
    q.ParamByName("ID")->SetValue(ids[1]);
    q.Open();
    QString text = "old";
    BuildFachText1(text, &q);
    EXPECT_EQ(text, "A3");

    // No row, or a closed dataset: empty.
    q.Close();
    q.ParamByName("ID")->SetValue(-1);
    q.Open();
    text = "old";
    BuildFachText1(text, &q);
    EXPECT_EQ(text, "");
    q.Close();
    text = "old";
    BuildFachText1(text, &q);
    EXPECT_EQ(text, "");
}

TEST(KisteFach, SamePlaceKeepsNullApartFromEmptyAndZero)
{
    TKisteFach a;
    a.Kiste_ID = 5;
    a.KisteBez = "Kiste";
    TKisteFach b = a;
    b.KisteBez = "other name";  // the name is not part of the place
    EXPECT_TRUE(a.SamePlace(b));

    b.LagerNrNull = false;  // "" is not NULL
    EXPECT_FALSE(a.SamePlace(b));
    b = a;
    b.LagerPosYNull = false;  // Y 0 is not NULL
    EXPECT_FALSE(a.SamePlace(b));
    b = a;
    a.LagerNr = "a1", a.LagerNrNull = false;
    b.LagerNr = "A1", b.LagerNrNull = false;  // case counts
    EXPECT_FALSE(a.SamePlace(b));
    b.Kiste_ID = -1;
    ClearKisteFach(b);
    EXPECT_EQ(b.Kiste_ID, 0);
    EXPECT_TRUE(b.LagerNrNull && b.LagerPosXNull && b.LagerPosYNull && b.LagerPosZNull);
    QString text = "old";
    BuildFachText2(text, b);
    EXPECT_EQ(text, "");
}

}  // namespace
