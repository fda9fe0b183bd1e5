// Barcode numbers from format strings, the shared counter behind "+" runs,
// the bulk run and the duplicate list.
#include "PrintTestUtil.h"

#include "db/Counters.h"
#include "print/codes/Barcode.h"
#include "support/TestResponder.h"
#include "tests/common/LogCapture.h"

namespace {

using namespace workshop_print;

// One row of the format table: statements that prepare the database, the arguments for
// GenerateBarcode, and the code and log line it must give.
struct TFormatCase {
    const char* name;
    QStringList setup;  // statements run before
    // The IDs of variant and compartment passed to GenerateBarcode. A k of 0 means no compartment,
    // and its run is left out of the code.
    qint64 variant, k;
    const char* expected;
    const char* logLine;  // expected log line, "" for none
};

TEST(Barcode, VariantFormats)
{
    // A run of one letter gives the width of its number: "BB/##" with part 4 and variant 9 becomes
    // "04/09". A number too long for its run is written in full and logged, so "#K" with 20 and 5
    // gives "205"; a counter that is too long also gets a marker in the code. "+" continues after
    // the highest number in use, here 12 and not 07. A format found at the part's type or an
    // ancestor wins over the param row.
    const TFormatCase cases[] = {
        {"counter after the highest number",
         {"UPDATE param SET ValText='XY++' WHERE ParNr=10", "UPDATE bauteilvariante SET Barcode='XY07' WHERE ID=21",
          "UPDATE bauteilvariante SET Barcode='XY12' WHERE ID=22"},
         20, 0, "XY13", ""},
        {"counter starts at 1", {"UPDATE param SET ValText='XY++' WHERE ParNr=10"}, 20, 0, "XY01", ""},
        {"part and variant", {"UPDATE param SET ValText='BB/##' WHERE ParNr=10", "INSERT INTO bauteil (ID, Bezeichnung, tree_typ_ID) VALUES (4, 'Diode', 1)",
                              "INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung) VALUES (9, 4, 'SOD-123')"},
         9, 0, "04/09", ""},
        {"type, variant and counter", {"UPDATE param SET ValText='T-#-+' WHERE ParNr=10", "INSERT INTO tree_typ (ID, Bezeichnung) VALUES (3, 'Dioden')",
                                       "INSERT INTO bauteil (ID, Bezeichnung, tree_typ_ID) VALUES (4, 'Diode', 3)",
                                       "INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung) VALUES (5, 4, 'SOD-123')"},
         5, 0, "3-5-1", ""},
        {"counter overflow", {"UPDATE param SET ValText='XY++' WHERE ParNr=10", "UPDATE bauteilvariante SET Barcode='XY99' WHERE ID=21"},
         20, 0, "XY100[ErrFormat!]", "Barcode FormatError \"++\": Number \"100\" is too long!"},
        {"number overflow", {"UPDATE param SET ValText='#K' WHERE ParNr=10"}, 20, 5, "205",
         "Barcode FormatError \"#\": Number \"20\" is too long!"},
        {"compartment number only with K above 0", {"UPDATE param SET ValText='###K' WHERE ParNr=10"}, 20, 0, "020", ""},
        {"format of the nearest ancestor type", {"UPDATE tree_typ SET BarFormat='TT-###' WHERE ID=1"}, 20, 0, "02-020", ""},
        {"default format without param row", {"DELETE FROM param WHERE ParNr=10"}, 20, 50, "000020000050", ""},
        {"empty format makes no code", {"UPDATE param SET ValText='' WHERE ParNr=10"}, 20, 0, "", ""},
        {"variant without part", {"INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung) VALUES (8, 0, 'lose')"}, 8, 0, "", ""},
    };
    for (const TFormatCase& c : cases) {
        // Each case gets its own database, so its setup statements cannot reach the next one.
        TSchemaDb db(0);
        AddPrintWorkshopRows(db.c);
        // Inserted before the setup runs, so that a case can change this row or delete it.
        db.Exec(QStringLiteral("INSERT INTO param (ParNr, ParName, ValText) VALUES (10, 'BarcodeFormat', '######KKKKKK')"));
        for (const QString& sql : c.setup) db.Exec(sql);
        // ParBarcodeFormat outlives the database of a single case. It is cleared after the setup
        // has changed the param row, so that no format from the case before is used.
        ParBarcodeFormat.clear();
        LogCapture log;
        // Starts with a text that no case expects. An expected empty code thus proves that the
        // function clears the string and does not just leave it alone.
        QString code = QStringLiteral("old");
        GenerateBarcode(TBarcodeContext{&db.c}, code, c.variant, c.k);
        EXPECT_EQ(code, QLatin1String(c.expected)) << c.name;
        // Without an expected line the log must be free of format errors altogether, so a case
        // cannot pass with the right code and a stray message.
        if (*c.logLine) EXPECT_TRUE(log.Lines().contains(QLatin1String(c.logLine))) << c.name << ": " << log.Lines().join('|').toStdString();
        else EXPECT_FALSE(log.Lines().join('|').contains(QLatin1String("FormatError"))) << c.name;
    }
    ParBarcodeFormat.clear();
}

TEST(Barcode, SingleDeviceFormats)
{
    TSchemaDb db(0);
    AddPrintWorkshopRows(db.c);
    db.Exec(QStringLiteral("INSERT INTO projekteinzel (ID, Projekt_ID) VALUES (12, 3)"));
    db.Exec(QStringLiteral("INSERT INTO projekteinzel (ID, Projekt_ID, Bauteil_ID, BauteilVariante_ID) VALUES (13, 70, 10, 20)"));
    QString code;
    GenerateBarcodePE(TBarcodeContext{&db.c}, code, 13);
    // Reads as project 0070, part 000010, variant 000020 and device 000013.
    EXPECT_EQ(code, QStringLiteral("0070000010000020000013"));  // the default format
    db.Exec(QStringLiteral("INSERT INTO param (ParNr, ParName, ValText) VALUES (24, 'PEBarcodeFormat', 'PBV##')"));
    // Device 12 has neither part nor variant. The code is project 3 followed directly by device
    // 12, with no zeros in place of the missing numbers. The changed param row takes effect
    // without clearing anything in between.
    GenerateBarcodePE(TBarcodeContext{&db.c}, code, 12);
    EXPECT_EQ(code, QStringLiteral("312"));  // no part, no variant: their runs vanish
    db.Exec(QStringLiteral("UPDATE param SET ValText='E-+++' WHERE ParNr=24"));
    db.Exec(QStringLiteral("UPDATE projekteinzel SET Barcode='E-041' WHERE ID=13"));
    GenerateBarcodePE(TBarcodeContext{&db.c}, code, 12);
    // The counter goes on from the 041 stored at device 13, although the code is made for device
    // 12, and keeps the width of three.
    EXPECT_EQ(code, QStringLiteral("E-042"));
}

// The parameter is the kind of database, so the same test runs once for each kind.
class BarcodeCounter : public ::testing::TestWithParam<int> {};

// Two workstations on one database take numbers in turn: every number is
// new, also when the first station's barcode is not written yet.
TEST_P(BarcodeCounter, StationsNeverShareANumber)
{
    TSchemaDb db(GetParam());
    AddPrintWorkshopRows(db.c);
    db.Exec(QStringLiteral("INSERT INTO param (ParNr, ParName, ValText) VALUES (10, 'BarcodeFormat', 'XY++')"));
    db.Exec(QStringLiteral("UPDATE bauteilvariante SET Barcode='XY12' WHERE ID=21"));
    TZConnection second(QStringLiteral("DB2"));
    // The second station needs its own connection to the same database. For kind 0 protocol and
    // database name are enough; the other kinds take the full connection parameters.
    if (GetParam() == 0) {
        second.Protocol = db.c.Protocol;
        second.Database = db.c.Database;
    } else {
        ApplyTo(second, db.fresh_->Params());
    }
    second.Connect();
    ParBarcodeFormat.clear();
    QStringList codes;
    // The codes are collected but not written to the table, where XY12 stays the highest. Six
    // rising numbers across both connections are possible only if the last number taken is kept in
    // the shared database.
    for (int i = 0; i < 3; ++i)
        for (TZConnection* station : {&db.c, &second}) {
            QString code;
            GenerateBarcode(TBarcodeContext{station}, code, 20, 0);
            codes << code;
        }
    EXPECT_EQ(codes, (QStringList{"XY13", "XY14", "XY15", "XY16", "XY17", "XY18"}));
    // The counter follows numbers written past it.
    db.Exec(QStringLiteral("UPDATE bauteilvariante SET Barcode='XY40' WHERE ID=22"));
    QString code;
    // The counter stood at 18, the table now holds 40: the higher of the two wins and the next
    // number is 41.
    GenerateBarcode(TBarcodeContext{&second}, code, 20, 0);
    EXPECT_EQ(code, QStringLiteral("XY41"));
    // The last argument is a lower bound for the number already used. The first two calls count 1
    // and 2 across both connections; with a bound of 10 the third gives 11, not 3.
    EXPECT_EQ(NextParamCounter(&db.c, 91, QStringLiteral("Bestellung"), 0), 1);
    EXPECT_EQ(NextParamCounter(&second, 91, QStringLiteral("Bestellung"), 0), 2);
    EXPECT_EQ(NextParamCounter(&db.c, 91, QStringLiteral("Bestellung"), 10), 11);
    second.Disconnect();
    ParBarcodeFormat.clear();
}

INSTANTIATE_TEST_SUITE_P(Kinds, BarcodeCounter, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return std::string(KindName(info.param)); });

TEST(Barcode, BulkRunFillsOnlyEmptyBarcodes)
{
    TSchemaDb db(0);
    AddPrintWorkshopRows(db.c);
    db.Exec(QStringLiteral("UPDATE bauteilvariante SET Barcode='EIGEN' WHERE ID=21"));
    db.Exec(QStringLiteral("UPDATE bauteilvariante SET Barcode='' WHERE ID=22"));
    ParBarcodeFormat.clear();
    // Variant 20, which never got a code, and variant 22 with an empty string both count as
    // missing.
    EXPECT_EQ(CountMissingBarcodes(&db.c, false), 2);
    EXPECT_EQ(FillMissingVariantBarcodes(TBarcodeContext{&db.c}, true), 0);  // read-only mode
    EXPECT_EQ(CountMissingBarcodes(&db.c, false), 2);
    QVector<std::pair<int, int>> steps;
    // The callback receives the number done and the total, so the last step of a complete run is
    // (2, 2).
    EXPECT_EQ(FillMissingVariantBarcodes(TBarcodeContext{&db.c}, false, [&](int d, int t) { steps.append({d, t}); }), 2);
    EXPECT_EQ(steps.last(), std::make_pair(2, 2));
    // No param row is set, so the default format applies. Without a compartment it shrinks to the
    // six digits of the variant, and the code entered by hand stays as it is.
    EXPECT_EQ(dbtest::Column0(db.c, QStringLiteral("SELECT Barcode FROM bauteilvariante ORDER BY ID")),
              (QStringList{"000020", "EIGEN", "000022"}));
    // The same format with a compartment gives twelve digits: variant 20 and compartment 50 become
    // 000020 and 000050.
    EXPECT_EQ(FillMissingCompartmentBarcodes(TBarcodeContext{&db.c}, false), 3);
    EXPECT_EQ(dbtest::Column0(db.c, QStringLiteral("SELECT Barcode FROM bauteilkiste ORDER BY ID")),
              (QStringList{"000020000050", "000021000051", "000022000052"}));
    EXPECT_TRUE(BarcodeBulkQuestion(true).startsWith(QStringLiteral("Diese Funktion erzeugt automatisch für ALLE Kiste/Lager")));
    ParBarcodeFormat.clear();
}

TEST(Barcode, DuplicateListFindsOldDuplicates)
{
    TSchemaDb db(0);
    AddPrintWorkshopRows(db.c);
    // None of the variants has a barcode yet. Missing codes do not count as duplicates of each
    // other, and without duplicates there is no list at all.
    EXPECT_EQ(OpenDuplicateBarcodeList(&db.c), nullptr);
    db.Exec(QStringLiteral("UPDATE bauteilvariante SET Barcode='DUP' WHERE ID IN (20, 22)"));
    db.Exec(QStringLiteral("UPDATE bauteilvariante SET Barcode='' WHERE ID=21"));
    EXPECT_EQ(DuplicateVariantBarcodes(&db.c), QStringList{"DUP"});
    // The flag chooses the table: false counts variants, true counts compartments, of which none
    // carries this code.
    EXPECT_EQ(BarcodeCarriers(&db.c, false, QStringLiteral("DUP")), 2);
    EXPECT_EQ(BarcodeCarriers(&db.c, true, QStringLiteral("DUP")), 0);
    auto list = OpenDuplicateBarcodeList(&db.c);
    ASSERT_NE(list, nullptr);
    QStringList parts;
    // The list holds one row for each carrier of a duplicate code, not one for each code. The
    // comparison covers the order as well.
    for (list->First(); !list->Eof(); list->Next()) parts << list->FieldByName(QStringLiteral("BBez"))->AsString();
    EXPECT_EQ(parts, (QStringList{"Mikrocontroller ATmega328P", "Widerstand 10k"}));
}

}  // namespace

namespace {

TEST(Barcode, BulkRunAsksFirstAndRecordButtonsFillOnlyEmptyCodes)
{
    TSchemaDb db(0);
    AddPrintWorkshopRows(db.c);
    ParBarcodeFormat.clear();
    {
        TTestResponder responder;
        // The answer has to be queued before the call, since the question is asked and answered
        // inside it. After "No" the run returns 0 and writes nothing, which the next run proves by
        // still finding all three variants empty.
        responder.ExpectMessage(QStringLiteral("Wollen Sie dies wirklich ausführen?"), mrNo);
        EXPECT_EQ(BarcodeBulkRun(nullptr, QStringLiteral("Barcode Gehäuse/Variante generieren"), false, TBarcodeContext{&db.c}, false), 0);
        responder.ExpectMessage(QStringLiteral("Barcode Gehäuse/Variante generieren"), mrYes);
        EXPECT_EQ(BarcodeBulkRun(nullptr, QStringLiteral("Barcode Gehäuse/Variante generieren"), false, TBarcodeContext{&db.c}, false), 3);
        EXPECT_EQ(responder.Seen().last().Type, mtWarning);
    }
    // Nothing left to fill: no question.
    EXPECT_EQ(BarcodeBulkRun(nullptr, QStringLiteral("x"), false, TBarcodeContext{&db.c}, false), 0);

    auto stock = CreateQuery(&db.c);
    stock->Name = QStringLiteral("qBKiste");
    stock->SQL.SetText(QStringLiteral("SELECT * FROM bauteilkiste ORDER BY ID"));
    stock->Open();
    // In read-only mode the function refuses and leaves the record alone. The cursor is on
    // compartment 50, the first by ID, which matches the numbers passed in.
    EXPECT_FALSE(FillRecordBarcode(stock.get(), TBarcodeContext{&db.c}, 20, 50, true));
    EXPECT_TRUE(FillRecordBarcode(stock.get(), TBarcodeContext{&db.c}, 20, 50, false));
    EXPECT_EQ(stock->State(), dsEdit);  // the user posts it
    // The code sits in the edit buffer until this post, and just then can the database be asked
    // for it.
    stock->Post();
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Barcode FROM bauteilkiste WHERE ID=50")).toString(), QStringLiteral("000020000050"));
    EXPECT_FALSE(FillRecordBarcode(stock.get(), TBarcodeContext{&db.c}, 20, 50, false));  // has a code already
    ParBarcodeFormat.clear();
}

}  // namespace
