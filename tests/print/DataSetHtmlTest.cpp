// A dataset as a table page: columns, totals, links, pictures, print selection.
#include "PrintTestUtil.h"

#include "platform/db/MemDataset.h"
#include "print/templates/DataSetHtml.h"

namespace {

using namespace workshop_print;

// Writes datasets out as HTML pages and reads them back with XPath queries, so the checks see the
// finished page and not the steps that make it. PrintDataSetPage derives the file name from a
// title and returns the path, while DataSetToHTML writes to a path the test gives. Field settings
// steer the result: visibility decides on columns and pictures, alignment on cells, and a Druck
// field on which records appear. Each test has its own TPrintWorkshop, which supplies the output
// folder.
TEST(DataSetHtml, TotalsLinksAndSelection)
{
    TPrintWorkshop w;
    TMemDataset ds(QStringLiteral("qListe"));
    ds.AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger);
    ds.AddFieldDef(QStringLiteral("Bezeichnung"), TFieldType::ftString, 40);
    ds.AddFieldDef(QStringLiteral("Menge"), TFieldType::ftFloat);
    ds.AddFieldDef(QStringLiteral("Handbuch"), TFieldType::ftString, 80);
    ds.AddFieldDef(QStringLiteral("EMail"), TFieldType::ftString, 80);
    ds.AddFieldDef(QStringLiteral("Telefon"), TFieldType::ftString, 80);
    ds.AddFieldDef(QStringLiteral("Druck"), TFieldType::ftInteger);
    ds.CreateTable();
    // Druck still selects the records although it is hidden; hiding just takes away its column,
    // which leaves six headings for seven fields.
    ds.FieldByName(QStringLiteral("Druck"))->SetVisible(false);
    ds.FieldByName(QStringLiteral("Menge"))->SetAlignment(TAlignment::taRightJustify);
    // The fourth record has Druck 0 and a Menge of 100, so if it slipped in, the total would be
    // 109,5 instead of 9,5.
    const std::tuple<int, const char*, double, const char*, const char*, const char*, int> rows[] = {
        {1, "R&D <1>", 2, "https://x.invalid/a.pdf", "a@x.invalid\nb@x.invalid", "0049 7", 1},
        {2, "zwei", 3, "javascript:alert(1)", "", "+49 1 +2", 1},
        {3, "drei", 4.5, "", "", "", 1},
        {4, "nicht gedruckt", 100, "", "", "", 0},
    };
    for (const auto& [id, name, menge, hb, mail, tel, druck] : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        ds.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QLatin1String(name));
        ds.FieldByName(QStringLiteral("Menge"))->SetAsFloat(menge);
        ds.FieldByName(QStringLiteral("Handbuch"))->SetAsString(QLatin1String(hb));
        ds.FieldByName(QStringLiteral("EMail"))->SetAsString(QLatin1String(mail));
        ds.FieldByName(QStringLiteral("Telefon"))->SetAsString(QLatin1String(tel));
        ds.FieldByName(QStringLiteral("Druck"))->SetAsInteger(druck);
        ds.Post();
    }
    // Standing on the second of four records shows that the page run restores the position; the
    // first or the last could be where a loop ends anyway.
    ds.First();
    ds.Next();
    // The title loses its ending - F5, and in the file name the slash with its blanks becomes a
    // single underscore.
    const QString path = PrintDataSetPage(&ds, QStringLiteral("Bauteile / Liste - F5"));
    EXPECT_EQ(path, w.Out() + QStringLiteral("/Bauteile_Liste.htm"));
    EXPECT_EQ(ds.RecNo(), 2);  // the dataset stays on its record
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//title)")), QStringLiteral("Bauteile / Liste"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//thead/tr/th)")), QStringLiteral("6"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//table[2]/tr)")), QStringLiteral("4"));  // three records and the totals
    // Totals: the record count under ID, "Summe:" across the gap, the real sum of Menge.
    const QString totals = QStringLiteral("//table[2]/tr[last()]/td");
    // ID is counted, not added up: the sum would be 1 + 2 + 3 = 6.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(") + totals + QStringLiteral("[1])")), QStringLiteral("3"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(") + totals + QStringLiteral("[2])")), QStringLiteral("Summe:"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(") + totals + QStringLiteral("[3])")),
              QStringLiteral("9,5"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(") + totals + QStringLiteral("[3]/@align)")), QStringLiteral("right"));
    // Three cells cover the first three columns, so the fourth spans the rest of the six:
    // Handbuch, EMail and Telefon.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(") + totals + QStringLiteral("[4]/@colspan)")), QStringLiteral("3"));
    // Values escaped, links only for allowed schemes.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//table[2]/tr[1]/td[2])")), QStringLiteral("R&D <1>"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//table[2]/tr[1]/td[4]//a/@href)")), QStringLiteral("https://x.invalid/a.pdf"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//table[2]/tr[2]/td[4]//a)")), QStringLiteral("0"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//table[2]/tr[2]/td[4])")), QStringLiteral("javascript:alert(1)"));
    // A line break in the field parts the two addresses, and each gets its own link.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//table[2]/tr[1]/td[5]//a[2]/@href)")), QStringLiteral("mailto:b@x.invalid"));
    // The leading 00 turns into + and blanks go: 0049 7 gives +497. The second record's number has
    // a further + inside and stays plain text.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//table[2]/tr[1]/td[6]//a/@href)")), QStringLiteral("tel:+497"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//table[2]/tr[2]/td[6]//a)")), QStringLiteral("0"));
}

TEST(DataSetHtml, PicturesOfRecordsAndTypes)
{
    TPrintWorkshop w;
    w.db.Exec(QStringLiteral("UPDATE tree_typ SET Foto_ID=96 WHERE ID=2"));
    // With no pictures of their own, the parts can show just the one of their type.
    w.db.Exec(QStringLiteral("UPDATE bauteil SET Foto_ID=0"));
    auto parts = CreateROQuery(&w.db.c);
    parts->Name = QStringLiteral("qBauteil");
    parts->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, Foto_ID, tree_typ_ID FROM bauteil ORDER BY ID"));
    parts->Open();
    const QString path = w.Out() + QStringLiteral("/Teile.htm");
    DataSetToHTML(parts.get(), QStringLiteral("Teile"), path);
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//img)")), QStringLiteral("1"));  // only the resistor's type has a picture
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//tr[td/img]/td/@colspan)")), QStringLiteral("3"));
    // Hiding the field turns the pictures off, those from the type included. The page is written
    // anew at the same path.
    parts->FieldByName(QStringLiteral("Foto_ID"))->SetVisible(false);
    DataSetToHTML(parts.get(), QStringLiteral("Teile"), path);
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//img)")), QStringLiteral("0"));
    // The template folder's Style.css replaces the built-in style.
    w.Template(QStringLiteral("Style.css"), QStringLiteral("<style>\nbody { color: #123456; }\n</style>"));
    DataSetToHTML(parts.get(), QStringLiteral("Teile"), path);
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//head/style)")), QStringLiteral("body { color: #123456; }"));
}

// A list as wide as the history's: every column and the "Aufwand" total stay
// on the page, printed landscape with smaller type; a narrow list stays upright.
TEST(DataSetHtml, WideListPrintsAllColumnsLandscape)
{
    TPrintWorkshop w;
    // Builds a dataset of the given width, text columns first and the number last, and returns the
    // page's path. The dataset ends with the call, so just the file is checked afterwards. The
    // width is part of the title and so of the file name, which keeps the two pages apart.
    auto page = [&](int columns) {
        TMemDataset ds(QStringLiteral("qBreit%1").arg(columns));
        for (int c = 1; c < columns; ++c) ds.AddFieldDef(QStringLiteral("Spalte%1").arg(c), TFieldType::ftString, 20);
        ds.AddFieldDef(QStringLiteral("Aufwand"), TFieldType::ftFloat);
        ds.CreateTable();
        for (double a : {1.5, 2.0}) {
            ds.Append();
            for (int c = 1; c < columns; ++c) ds.FieldByName(QStringLiteral("Spalte%1").arg(c))->SetAsString(QStringLiteral("Wert%1").arg(c));
            ds.FieldByName(QStringLiteral("Aufwand"))->SetAsFloat(a);
            ds.Post();
        }
        return PrintDataSetPage(&ds, QStringLiteral("Breit %1").arg(columns));
    };
    const QString wide = page(24);
    EXPECT_EQ(HtmlXPath(wide, QStringLiteral("count(//thead/tr/th)")), QStringLiteral("24"));
    EXPECT_EQ(HtmlXPath(wide, QStringLiteral("string(//thead/tr/th[24])")), QStringLiteral("Aufwand"));
    EXPECT_EQ(HtmlXPath(wide, QStringLiteral("string(//table[2]/tr[last()]/td[last()])")),
              QStringLiteral("3,5"));
    const QString style = HtmlXPath(wide, QStringLiteral("string(//head/style[last()])"));
    EXPECT_TRUE(style.contains(QStringLiteral("size: A4 landscape"))) << style.toStdString();
    // Words and numbers stay whole: no break inside them.
    EXPECT_FALSE(style.contains(QStringLiteral("break-all"))) << style.toStdString();
    // Two records and the totals row give three last cells; headings are th and do not count.
    EXPECT_EQ(HtmlXPath(wide, QStringLiteral("count(//tr/td[last()][@nowrap])")), QStringLiteral("3"));
    const QString narrow = page(6);
    EXPECT_FALSE(w.Output(narrow).contains(QStringLiteral("landscape")));
}

}  // namespace
