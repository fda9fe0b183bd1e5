// The template engine: single records, lists with sums, main/detail lists,
// escaping, output names, and the shipped templates on the workshop data.
#include "PrintTestUtil.h"

#include "platform/db/MemDataset.h"
#include "print/templates/PrintList.h"
#include "print/templates/PrintMenu.h"
#include "support/LocaleGuard.h"
#include "support/TestResponder.h"
#include "tests/common/LogCapture.h"

#include <QLocale>

namespace {

using namespace workshop_print;

// Opens the SQL on the workshop's connection and hands the query to the caller, so the
// TPrintWorkshop has to outlive the result. The name matters as much as the SQL:
// mnHPrintEinzelClick gets nothing but the query, and a query named qHist ends up with Hist_1.htm.
std::unique_ptr<TZQuery> TemplateQuery(TPrintWorkshop& w, const QString& name, const QString& sql)
{
    auto q = CreateQuery(&w.db.c);
    q->Name = name;
    q->SQL.SetText(sql);
    q->Open();
    return q;
}

// What a print shows: the decimal comma on every machine.
QString PrintDec(const char* number) { return QString::fromLatin1(number).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Prints a small in-memory list and reads the result back by XPath. It pins three rules together:
// a row with Druck 0 is left out, $N$ counts the rows printed so far, and $MENGE.SUM$ adds up the
// printed rows alone.
TEST(TemplatePrint, ListSumsCountsAndSelection)
{
    TPrintWorkshop w;
    // $N$ stands before, inside and after the row block on purpose. The head is filled before a
    // row has been printed and shows 0, the rows show 1 to 3, and the tail shows the final count
    // of 3.
    w.Template(QStringLiteral("Liste.htm"), QStringLiteral("<p>$N$</p>\n<!-- $START$ --><td>$N$ $BEZEICHNUNG$</td><!-- $END$ -->\n<p>$N$ $MENGE.SUM$</p>"));
    TMemDataset list(QStringLiteral("qListe"));
    list.AddFieldDef(QStringLiteral("Bezeichnung"), TFieldType::ftString, 40);
    list.AddFieldDef(QStringLiteral("Menge"), TFieldType::ftFloat);
    list.AddFieldDef(QStringLiteral("Druck"), TFieldType::ftInteger);
    list.CreateTable();
    // The last value is Druck: NULL, 1 and 2 are printed, 0 is not. The excluded row carries 100.0
    // so that it would show at once in the sum, as 101.75 instead of 1.75.
    const std::tuple<const char*, double, QVariant> rows[] = {
        {"a", 0.5, QVariant()}, {"b", 0.25, 1}, {"weg", 100.0, 0}, {"c", 1.0, 2}};
    for (const auto& [name, menge, druck] : rows) {
        list.Append();
        list.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QLatin1String(name));
        list.FieldByName(QStringLiteral("Menge"))->SetAsFloat(menge);
        list.FieldByName(QStringLiteral("Druck"))->SetValue(druck);
        list.Post();
    }
    // The false result does not mean that nothing was printed: the checks below require one opened
    // output.
    EXPECT_FALSE(PrintListe(w.Templates() + QStringLiteral("/Liste.htm"), &list, nullptr, 0));
    ASSERT_EQ(w.opened.size(), 1);
    const QString path = w.Out() + QStringLiteral("/Liste_c.htm");  // the list's name of its last row
    // An entry of w.opened is the path, a blank and the kind of the output, here html; a .txt
    // template gives text.
    EXPECT_EQ(w.opened[0], path + QStringLiteral(" html"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//p[1])")), QStringLiteral("0"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//td)")), QStringLiteral("3"));
    // Row b has Druck 1 and is the second one printed, so the NULL in row a did not exclude it.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//td[2])")), QStringLiteral("2 b"));
    // 0.5 + 0.25 + 1.0 = 1.75, written with a decimal comma.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//p[last()])")), QStringLiteral("3 ") + PrintDec("1.75"));
}

// Sends one record through the same row block twice, as .txt and as .htm. The text output must
// hold the values as stored, the HTML output must escape them, and a NULL field becomes nothing in
// the one and a non-breaking space in the other.
TEST(TemplatePrint, HtmlEscapedTextRaw)
{
    TPrintWorkshop w;
    const QString body = QStringLiteral("<!-- $START$ -->[$BEZEICHNUNG$|$REPBES$|$INFO$]<!-- $END$ -->");
    w.Template(QStringLiteral("Hist_Export.txt"), body);
    // The value is also placed inside a quoted attribute, where an unescaped quote from the record
    // would end the attribute early.
    w.Template(QStringLiteral("Hist_Export.htm"), QStringLiteral("<html><body><p title=\"$BEZEICHNUNG$\">") + body + QStringLiteral("</p></body></html>"));
    // The values hold an ampersand, angle brackets and quotes, the characters that HTML escaping
    // has to change; Info is NULL for the empty case.
    w.db.Exec(QStringLiteral("UPDATE historie SET Bezeichnung=:P0, RepBes=:P1, Info=NULL"), {QStringLiteral("R&D <1> \"x\""), QStringLiteral("a < b")});
    auto hist = TemplateQuery(w, QStringLiteral("qHist1"), QStringLiteral("SELECT * FROM historie"));
    PrintListe(w.Templates() + QStringLiteral("/Hist_Export.txt"), hist.get(), nullptr, 0);
    PrintListe(w.Templates() + QStringLiteral("/Hist_Export.htm"), hist.get(), nullptr, 0);
    // The record's text becomes part of the file name: R&D <1> "x" turns into R&D_1_x. Angle
    // brackets and quotes are dropped, blanks become underscores and the ampersand stays.
    const QString txt = w.Out() + QStringLiteral("/Hist_Export_R&D_1_x.txt");
    EXPECT_EQ(w.Output(txt), QStringLiteral("[R&D <1> \"x\"|a < b|]\n"));
    EXPECT_EQ(w.opened.value(0), txt + QStringLiteral(" text"));
    const QString htm = w.Out() + QStringLiteral("/Hist_Export_R&D_1_x.htm");
    EXPECT_TRUE(w.Output(htm).contains(QStringLiteral("[R&amp;D &lt;1&gt; &quot;x&quot;|a &lt; b|&nbsp;]")));
    // The parser reads the value back, also out of the attribute.
    EXPECT_EQ(HtmlXPath(htm, QStringLiteral("string(//p/@title)")), QStringLiteral("R&D <1> \"x\""));
    // The star matches elements only, so this proves that no part of a value was parsed as a tag;
    // comments such as the list markers would not count.
    EXPECT_EQ(HtmlXPath(htm, QStringLiteral("count(//p/*)")), QStringLiteral("0"));
}

// Uses order numbers that look like paths, because the number becomes part of the output name.
// After the four prints the output folder must hold exactly four files, and none may have landed
// further up.
TEST(TemplatePrint, OutputNamesStayInTempDir)
{
    TPrintWorkshop w;
    w.Template(QStringLiteral("Bestellen_Liste.html"), QStringLiteral("<!-- $START$ -->$AUFTRAG$<!-- $END$ -->"));
    for (const char* number : {"../../x", "/etc/passwd", "..\\..\\y", "A 12"}) {
        w.db.Exec(QStringLiteral("UPDATE bestellen SET Auftrag=:P0"), {QLatin1String(number)});
        // The query is built anew in each pass, so it reads the number that the UPDATE just wrote.
        auto orders = TemplateQuery(w, QStringLiteral("qBestell"), QStringLiteral("SELECT * FROM bestellen WHERE ID=60"));
        PrintListe(w.Templates() + QStringLiteral("/Bestellen_Liste.html"), orders.get(), nullptr, 0);
    }
    const QStringList files = QDir(w.Out()).entryList(QDir::Files, QDir::Name);
    // Slashes and backslashes disappear and a run of dots shrinks to one, so ../../x gives .x and
    // /etc/passwd gives etcpasswd; the blank in "A 12" becomes an underscore. The list is in the
    // order of QDir::Name, with the dot before A and A before e.
    EXPECT_EQ(files, (QStringList{"Bestellen_Liste_.x.htm", "Bestellen_Liste_.y.htm", "Bestellen_Liste_A_12.htm", "Bestellen_Liste_etcpasswd.htm"}));
    EXPECT_TRUE(QDir(w.db.dir.Path()).entryList({QStringLiteral("x*")}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(w.Out() + QStringLiteral("/../../x.htm")));
}

// Takes PrintEinzel through its two early stops and then a full print. A stop returns an empty
// path and leaves one log line: first for a missing template folder, then for a missing template
// file. The print that follows checks how a memo, a date and a picture are filled in.
TEST(TemplatePrint, SingleRecordStopsAndPrints)
{
    TPrintWorkshop w;
    LogCapture log;
    auto wissen = TemplateQuery(w, QStringLiteral("qWissen"), QStringLiteral("SELECT * FROM wissen"));
    // An empty template folder has to stop the print before a file is looked for. The folder is
    // set again below, because the later steps depend on it.
    PrintContext().VorlageDir.clear();
    EXPECT_TRUE(PrintEinzel(wissen.get(), QStringLiteral("Wissen_1")).isEmpty());
    // The folder is given with its trailing slash; the logged path below shows one slash between
    // folder and file name.
    PrintContext().VorlageDir = w.Templates() + QLatin1Char('/');
    auto kosten = TemplateQuery(w, QStringLiteral("qPKost"), QStringLiteral("SELECT * FROM kosten"));
    EXPECT_TRUE(PrintEinzel(kosten.get(), QStringLiteral("Kosten_1")).isEmpty());
    // Compared before the template is written, so these two lines are the complete log of both
    // stops. The second one names the dataset as well as the full path that was tried.
    EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("C: No \"[Programm] VorlageDir=\" defined (mnHPrintEinzelClick)"),
                                        QStringLiteral("C: File not found qPKost: ") + w.Templates() + QStringLiteral("/Kosten_1.htm (mnHPrintEinzelClick)")}));
    w.Template(QStringLiteral("Wissen_1.htm"), QStringLiteral("<html><body><h1>$BEZEICHNUNG$</h1><div>$BESCHREIBUNG$</div><i>$AENDDATUM$</i>$IMAGE$</body></html>"));
    w.db.Exec(QStringLiteral("UPDATE wissen SET Foto_ID=96, AendDatum=:P0"), {QDateTime(QDate(2026, 5, 4), QTime(13, 14))});
    // The query was opened before the UPDATE, so without this it would still hold the old picture
    // reference and date.
    wissen->Refresh();
    const QString path = PrintEinzel(wissen.get(), QStringLiteral("Wissen_1"));
    // The file name is the template's name followed by the ID of the record, 91.
    EXPECT_EQ(path, w.Out() + QStringLiteral("/Wissen_1_91.htm"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//h1)")), QStringLiteral("Lötprofil bleifrei"));
    // A line break in the memo text reaches the page as a br element.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//div/br)")), QStringLiteral("1"));
    // The stored value has a time, 13:14, but the print shows the date alone.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//i)")), QStringLiteral("04.05.2026"));
    const QString src = HtmlXPath(path, QStringLiteral("string(//img/@src)"));
    EXPECT_TRUE(src.startsWith(QStringLiteral("data:image/png;base64,"))) << src.left(40).toStdString();
    // The prefix data:image/png;base64, is 22 characters long, so mid(22) leaves the encoded
    // picture. Decoding it must give back the fixture's picture byte for byte.
    EXPECT_EQ(QByteArray::fromBase64(src.mid(22).trimmed().toLatin1()), PrintWorkshopPicture());
}

// A template without START and END markers works as long as there is a single row, because the
// whole text can serve as that row. With several rows it is unclear what to repeat, so the print
// stops with a message and opens nothing.
TEST(TemplatePrint, ListTemplateWithoutMarkers)
{
    TPrintWorkshop w;
    TTestResponder responder;
    w.Template(QStringLiteral("Ohne.htm"), QStringLiteral("<p>$BEZEICHNUNG$</p>"));
    auto one = TemplateQuery(w, QStringLiteral("qHist"), QStringLiteral("SELECT * FROM historie"));
    PrintListe(w.Templates() + QStringLiteral("/Ohne.htm"), one.get(), nullptr, 0);
    EXPECT_EQ(HtmlXPath(w.Out() + QStringLiteral("/Ohne_Reparatur_Netzteil.htm"), QStringLiteral("string(//p)")), QStringLiteral("Reparatur Netzteil"));
    // Has to be registered before the print that raises the message. It comes after the first
    // print, which is expected to ask nothing.
    responder.ExpectMessage(QStringLiteral("Start/Ende Kennung für Daten nicht gefunden!"), mrOK);
    auto two = TemplateQuery(w, QStringLiteral("qBestell"), QStringLiteral("SELECT * FROM bestellen"));
    PrintListe(w.Templates() + QStringLiteral("/Ohne.htm"), two.get(), nullptr, 0);
    // Still the one file of the first print.
    EXPECT_EQ(w.opened.size(), 1);
}

// Each shipped template on the workshop data: every placeholder it uses is filled.
TEST(TemplatePrint, ShippedTemplatesFillEveryPlaceholder)
{
    TPrintWorkshop w;
    for (const QString& f : QDir(QStringLiteral(VANTO_SOURCE_DIR "/resources/Vorlage")).entryList(QDir::Files)) w.Shipped(f);
    w.db.Exec(QStringLiteral("UPDATE wissen SET AendDatum=:P0"), {QDateTime::currentDateTime()});
    // The query name selects the template, so it is part of the test data: qPPos leads to
    // ProjektPos_1.htm and qPKost to Kosten_1.htm. The results appear in the expected list below
    // in this same order.
    const std::pair<const char*, const char*> singles[] = {
        {"qHist", "SELECT * FROM historie"}, {"qWissen", "SELECT * FROM wissen"},  {"qBestell", "SELECT * FROM bestellen"},
        {"qProjekt", "SELECT * FROM projekt"}, {"qPPos", "SELECT * FROM projektpos"}, {"qPKost", "SELECT * FROM kosten"},
        {"qDoku", "SELECT * FROM doku"}};
    for (auto [name, sql] : singles) {
        auto q = TemplateQuery(w, QLatin1String(name), QLatin1String(sql));
        mnHPrintEinzelClick(q.get());
    }
    TPurchaseOrderChoice order;
    order.supplier = SupplierMueller;
    PrintPurchaseOrder(w.Templates() + QStringLiteral("/Bestellen_Bestellung.htm"), order);
    auto pos = TemplateQuery(w, QStringLiteral("qPPos"), QStringLiteral("SELECT p.*, v.ArtikelNr AS VArtikelNr FROM projektpos p LEFT JOIN bauteilvariante v ON (v.ID=p.BauteilVariante_ID)"
                                                             " LEFT JOIN gehause g ON (g.ID=v.Gehause_ID) WHERE p.Projekt_ID=70"));
    PrintSpecialProjekt(w.Templates() + QStringLiteral("/Projekt_Positionen.htm"), ProjectAmp, pos.get());
    PrintSpecialKosten(w.Templates() + QStringLiteral("/Kosten_Angebot.htm"), CostOffer);
    PrintSpecialHist(w.Templates() + QStringLiteral("/Hist_Bericht.htm"), HistRepair, 0);

    // The grouped positions of a bill of materials with suppliers and stock places.
    TMemDataset grouped(QStringLiteral("qBOM"));
    for (const char* c : {"Symbol", "Wert", "Gehause", "Bauteil", "bauteilvariante"}) grouped.AddFieldDef(QLatin1String(c), TFieldType::ftString, 60);
    grouped.AddFieldDef(QStringLiteral("Menge"), TFieldType::ftFloat);
    // Bauteil_ID and Verwandt are declared but not set below, so the templates meet them as NULL.
    for (const char* c : {"Bauteil_ID", "BauteilVariante_ID", "Verwandt"}) grouped.AddFieldDef(QLatin1String(c), TFieldType::ftInteger);
    grouped.CreateTable();
    // The amounts add up to 2 + 1 + 1 = 4, the total checked in the sum row of the bill of
    // materials.
    for (const auto& [sym, var, menge] : {std::tuple{"R1, R2", VariantResistor, 2.0}, std::tuple{"C1", VariantCapacitor, 1.0}, std::tuple{"IC1", VariantMcu, 1.0}}) {
        grouped.Append();
        grouped.FieldByName(QStringLiteral("Symbol"))->SetAsString(QLatin1String(sym));
        grouped.FieldByName(QStringLiteral("Wert"))->SetAsString(QStringLiteral("w"));
        grouped.FieldByName(QStringLiteral("Gehause"))->SetAsString(QStringLiteral("0603"));
        grouped.FieldByName(QStringLiteral("Bauteil"))->SetAsString(QStringLiteral("Teil"));
        grouped.FieldByName(QStringLiteral("bauteilvariante"))->SetAsString(QStringLiteral("Variante"));
        grouped.FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(var);
        grouped.FieldByName(QStringLiteral("Menge"))->SetAsFloat(menge);
        grouped.Post();
    }
    auto project = TemplateQuery(w, QStringLiteral("qProjekt"), QStringLiteral("SELECT * FROM projekt WHERE ID=70"));
    // Passed on unopened and with :VID unset: PrintListeDet has to supply the variant of the
    // current position for each detail run. The query for the stock places works the same way.
    auto suppliers = CreateROQuery(&w.db.c);
    suppliers->SQL.SetText(QStringLiteral("SELECT ba.*, a.Bezeichnung AS Lieferant FROM bauteiladr ba LEFT JOIN adr a ON (a.ID=ba.Adr_ID)"
                                          " WHERE ba.BauteilVariante_ID=:VID"));
    PrintListeDet(w.Templates() + QStringLiteral("/BOM_1.htm"), &grouped, suppliers.get(), project.get());
    auto places = CreateROQuery(&w.db.c);
    places->SQL.SetText(QStringLiteral("SELECT k.Menge, k.Lagernr AS LagerNr, ki.Bezeichnung AS Kiste, ki.Lagerort FROM bauteilkiste k"
                                       " LEFT JOIN kiste ki ON (ki.ID=k.Kiste_ID) WHERE k.BauteilVariante_ID=:VID"));
    PrintListeDet(w.Templates() + QStringLiteral("/MaterialListe_1.htm"), &grouped, places.get(), project.get());

    // In the order of the prints above, since it is compared with w.opened entry by entry. Moving
    // or adding a print means changing this list too.
    const QStringList expected{"Hist_1_90.htm", "Wissen_1_91.htm", "Bestellen_1_60.htm", "Projekt_1_70.htm", "ProjektPos_1_80.htm",
                               "Kosten_1_92.htm", "Doku_1_95.htm", "Bestellen_Bestellung_B-2026-17.htm", "Projekt_Positionen_Verstärker_V2_Ingenieurbüro_Weber.htm",
                               "Kosten_Angebot_Angebot_Verstärker_Ingenieurbüro_Weber.htm", "Hist_Bericht_Reparatur_Netzteil.htm",
                               "BOM_1_Verstärker_V2_4.htm", "MaterialListe_1_Verstärker_V2_4.htm"};
    QStringList opened;
    // Cuts off the last blank and the kind after it. Counting from the end keeps a path whole even
    // if it contains blanks itself.
    for (const QString& o : w.opened) opened << QFileInfo(o.section(QLatin1Char(' '), 0, -2)).fileName();
    EXPECT_EQ(opened, expected);
    for (const QString& name : expected) {
        const QString path = w.Out() + QLatin1Char('/') + name;
        const QString text = w.Output(path);
        EXPECT_EQ(LeftPlaceholders(text), QStringList()) << name.toStdString();
        EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//link[@href='Style.css'])")), QStringLiteral("1")) << name.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("geheim123"))) << name.toStdString();
    }
    // The pages link to Style.css by its bare name, so it has to lie in the same folder as they
    // do.
    EXPECT_TRUE(QFileInfo::exists(w.Out() + QStringLiteral("/Style.css")));
    // Purchase order: only the supplier's orders, its own prices and the sum.
    const QString po = w.Out() + QStringLiteral("/Bestellen_Bestellung_B-2026-17.htm");
    EXPECT_EQ(HtmlXPath(po, QStringLiteral("count(//tbody/tr)")), QStringLiteral("3"));
    EXPECT_EQ(HtmlXPath(po, QStringLiteral("string(//tbody/tr[2]/td[2])")), QStringLiteral("100N-0603"));
    EXPECT_EQ(HtmlXPath(po, QStringLiteral("string(//tr[@class='summe']/td[2])")), PrintDec("11.50"));
    // Bill of materials: three positions, suppliers under two of them, with links.
    const QString bom = w.Out() + QStringLiteral("/BOM_1_Verstärker_V2_4.htm");
    EXPECT_EQ(HtmlXPath(bom, QStringLiteral("count(//tr[@class='det'])")), QStringLiteral("2"));
    EXPECT_EQ(HtmlXPath(bom, QStringLiteral("string((//tr[@class='det'])[1]//a/@href)")),
              QStringLiteral("http://www.müller-elektronik.invalid/artikel/123-456"));
    EXPECT_EQ(HtmlXPath(bom, QStringLiteral("string(//tr[@class='summe']/td[2])")), QStringLiteral("4"));
}

// Checks how $DET.WWW$ builds a link from the supplier's address and the detail row's order
// number: <BESTELLNR> in the address is replaced by 123-456, and the umlaut in the host name is
// written as Ae. A row without an order number gets no link.
TEST(TemplatePrint, DetailLinkToTheSupplierPage)
{
    TPrintWorkshop w;
    w.Template(QStringLiteral("Det.htm"), QStringLiteral("<html><body><!-- $START$ --><p>$SYMBOL$</p><!-- $STARTDET$ --><div>$DET.WWW$</div><!-- $ENDDET$ --><!-- $END$ --></body></html>"));
    w.db.Exec(QStringLiteral("UPDATE adr SET Internet='www.Ärger-Shop.invalid/suche?q=<BESTELLNR>' WHERE ID=1"));
    // A second supplier for the same variant, with no order number. It is inserted last, so ORDER
    // BY ID puts it into the second div.
    w.db.Exec(QStringLiteral("INSERT INTO bauteiladr (Bauteil_ID, BauteilVariante_ID, Adr_ID, BestellNr) VALUES (10, 20, 2, NULL)"));
    TMemDataset grouped(QStringLiteral("qBOM"));
    grouped.AddFieldDef(QStringLiteral("Symbol"), TFieldType::ftString, 20);
    grouped.AddFieldDef(QStringLiteral("BauteilVariante_ID"), TFieldType::ftInteger);
    grouped.CreateTable();
    grouped.Append();
    grouped.FieldByName(QStringLiteral("Symbol"))->SetAsString(QStringLiteral("R1"));
    grouped.FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(VariantResistor);
    grouped.Post();
    auto detail = CreateROQuery(&w.db.c);
    detail->SQL.SetText(QStringLiteral("SELECT * FROM bauteiladr WHERE BauteilVariante_ID=:VID ORDER BY ID"));
    PrintListeDet(w.Templates() + QStringLiteral("/Det.htm"), &grouped, detail.get(), nullptr);
    // Without a main dataset the output keeps the bare name of the template. With the project
    // passed along, as for BOM_1.htm above, the name gets the project's text appended.
    const QString path = w.Out() + QStringLiteral("/Det.htm");
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//div[1]/a/@href)")), QStringLiteral("http://www.Aerger-Shop.invalid/suche?q=123-456"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//div[2])")), QString());  // no order number: an empty cell
}

}  // namespace

namespace {

// Runs a table of masks and values through both formatters under three locales. A 0 in the mask is
// a digit that is always written and a # one that is written only if needed, so 2 gives 2.00 under
// 0.00### but 3 gives 3 under 0.####. Rounding is covered by 9.5 becoming 10, and -0.001 must lose
// its minus sign when it rounds to 0.00.
TEST(TemplatePrint, FloatMasks)
{
    const struct {
        const char* mask;
        double value;
        // Written with a point for reading; PrintDec turns it into the comma form when comparing.
        const char* text;
    } cases[] = {{"0.####", 3.5, "3.5"}, {"0.####", 3, "3"}, {"0.####", 1.75, "1.75"}, {"0.00###", 0.015, "0.015"},
                 {"0.00###", 2, "2.00"},  {"0.00", 7.5, "7.50"},  {"0.0####", 9, "9.0"},    {"0", 9.5, "10"},
                 {"0.00", -0.001, "0.00"}, {"0.####", 0.123456, "0.1235"}};
    // What the label edits show and what is printed read German on every machine.
    for (const char* locale : {"C", "en_US", "de_DE"}) {
        // C and en_US use a decimal point themselves, so a formatter that followed the current
        // locale would return 3.5 instead of 3,5 in these passes.
        LocaleGuard guard{QString::fromLatin1(locale)};
        for (const auto& c : cases) {
            EXPECT_EQ(FormatFloatMask(QLatin1String(c.mask), c.value), PrintDec(c.text)) << locale << " " << c.mask << " " << c.value;
            EXPECT_EQ(PrintFloatMask(QLatin1String(c.mask), c.value), PrintDec(c.text)) << locale << " " << c.mask << " " << c.value;
        }
    }
}

// Calls the two cutting functions directly, without a dataset or files. CutListTemplate splits a
// template into head, row block and tail, and the number of rows decides whether missing markers
// are acceptable. CutDetBlock splits a block that contains a detail section.
TEST(TemplatePrint, CuttingListTemplates)
{
    const QString s = QStringLiteral("<!-- $START$ -->"), e = QStringLiteral("<!-- $END$ -->");
    const struct {
        const char* name;
        QString text;
        int rows;
        // If this is false the three parts are not compared, so their empty strings are only
        // fillers.
        bool ok;
        // The markers stay in the block: for HsReT, with s and e as the markers, the head is H,
        // the block is sRe and the tail is T.
        QString head, block, tail;
    } cases[] = {
        {"both markers", "H" + s + "R" + e + "T", 5, true, "H", s + "R" + e, "T"},
        {"end marker only, past the 16th character", "0123456789abcdefR" + e + "T", 1, true, "", "0123456789abcdefR" + e, "T"},
        {"end marker only, several rows", "0123456789abcdefR" + e + "T", 2, false, "", "", ""},
        {"no markers, one row", "Alles", 1, true, "", "Alles", ""},
        {"no markers, two rows", "Alles", 2, false, "", "", ""},
        // Markers in the wrong order: the one row gets the whole template.
        {"end before start, one row", "A" + e + "B" + s + "C", 1, true, "", "A" + e + "B" + s + "C", ""},
    };
    for (const auto& c : cases) {
        const TListTemplate t = CutListTemplate(c.text, c.rows);
        EXPECT_EQ(t.ok, c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(t.head, c.head) << c.name;
        EXPECT_EQ(t.block, c.block) << c.name;
        EXPECT_EQ(t.tail, c.tail) << c.name;
    }
    // The five pieces joined as preMain, detPre, detBlock, detPost, postMain give the source text
    // again. The outer markers go with detPre and detPost, the inner pair stays with detBlock.
    const TDetTemplate d = CutDetBlock(QStringLiteral("a<!-- $STARTDETMAIN$ -->b<!-- $STARTDET$ -->c<!-- $ENDDET$ -->d<!-- $ENDDETMAIN$ -->e"));
    EXPECT_EQ(d.preMain, QStringLiteral("a"));
    EXPECT_EQ(d.postMain, QStringLiteral("e"));
    EXPECT_EQ(d.detPre, QStringLiteral("<!-- $STARTDETMAIN$ -->b"));
    EXPECT_EQ(d.detBlock, QStringLiteral("<!-- $STARTDET$ -->c<!-- $ENDDET$ -->"));
    EXPECT_EQ(d.detPost, QStringLiteral("d<!-- $ENDDETMAIN$ -->"));
}

// Fills the same record in as a list row, as main data and as plain text. A date shows without its
// time in a row but as the field's display text under MAIN, and a memo is normally taken from its
// stored value.
TEST(TemplatePrint, DateAndRawColumnsByPlace)
{
    TMemDataset ds(QStringLiteral("qX"));
    ds.AddFieldDef(QStringLiteral("AendDatum"), TFieldType::ftDateTime);
    ds.AddFieldDef(QStringLiteral("Bemerkung"), TFieldType::ftMemo);
    ds.AddFieldDef(QStringLiteral("GH_Bemerkung"), TFieldType::ftMemo);
    ds.AddFieldDef(QStringLiteral("Leer"), TFieldType::ftString, 10);
    ds.CreateTable();
    ds.Append();
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    ds.FieldByName(QStringLiteral("AendDatum"))->SetAsDateTime(when);
    ds.FieldByName(QStringLiteral("Bemerkung"))->SetAsString(QStringLiteral("a < b\nzwei"));
    ds.FieldByName(QStringLiteral("GH_Bemerkung"))->SetAsString(QStringLiteral("x\ny"));
    // The display text now differs from the stored x, line break, y. The expected x&para;y proves
    // that this column is printed from the display text; the stored value would have given a br.
    ds.FieldByName(QStringLiteral("GH_Bemerkung"))->OnGetText = [](TField*, QString& t, bool) { t = QStringLiteral("x¶y"); };
    ds.Post();
    QString text = QStringLiteral("$AENDDATUM$|$BEMERKUNG$|$GH_BEMERKUNG$|$LEER$|$MAIN.AENDDATUM$");
    // The first pass must leave $MAIN.AENDDATUM$ alone, since only the second pass knows the MAIN
    // prefix.
    ReplaceFieldPlaceholders(text, &ds, TPlaceholderKind::ListRow, true);
    ReplaceFieldPlaceholders(text, &ds, TPlaceholderKind::ListMain, true);
    EXPECT_EQ(text, QStringLiteral("04.03.2026|a &lt; b<br>\nzwei|x&para;y|&nbsp;|") +
                        HtmlText(ds.FieldByName(QStringLiteral("AendDatum"))->DisplayText()));
    QString raw = QStringLiteral("[$LEER$][$BEMERKUNG$]");
    // With the last argument false nothing is converted for HTML: the empty field stays empty, and
    // the memo keeps its < and its bare line break.
    ReplaceFieldPlaceholders(raw, &ds, TPlaceholderKind::ListRow, false);
    EXPECT_EQ(raw, QStringLiteral("[][a < b\nzwei]"));
}

}  // namespace
