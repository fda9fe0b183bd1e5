// The catalogue exports of the parts page, through its export menu on the real
// main window: the flat CSV (byte-order mark, header, quoting, a line per part,
// variant and stock row, the quick search) and the nested XML, read back by
// xmllint and by Qt's own XML reader.
#include "support/QtPrinters.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "parts/uPartsExport.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Runs each export through its menu action and checks the bytes that reach the disk. Setup adds
// two parts to the workshop that strain the formats, one without variants and one full of special
// characters, and gives one stock row a fractional amount. Export() answers the file dialog,
// triggers the action and hands back the file's content, which the tests then take apart as CSV
// lines or XML elements. The German default locale has to be set before the workshop is built, and
// is put back after the workshop is gone.
class PartsExportTest : public ::testing::Test {
protected:
    // A default-constructed QLocale is the current default, so this keeps the locale that was set
    // before SetUp changes it.
    QLocale old;
    // A pointer and not a plain member, so that the workshop can be built after the locale change
    // and destroyed before the locale is restored.
    std::unique_ptr<TWorkshop> w;
    TfrmMain* m = nullptr;
    QMenu* pop = nullptr;

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        w = std::make_unique<TWorkshop>();
        WorkshopInsert(w->DB(), "bauteil", {{"Bezeichnung", "Leer"}, {"tree_typ_ID", w->Ids().typDienst}});
        // Quotes and a semicolon test the CSV quoting; the line break, the ampersand, the angle
        // brackets and the control character test the XML escaping.
        WorkshopInsert(w->DB(), "bauteil",
                       {{"Bezeichnung", "Relais \"5V\"; 2A"},
                        {"Beschreibung", QStringLiteral("Zeile 1\r\nZeile 2 & <mehr>\x01")},
                        {"tree_typ_ID", w->Ids().typDienst}});
        // The fraction makes the decimal sign visible in the CSV: 2.5 has to come out as 2,5.
        w->Value("UPDATE bauteilkiste SET Menge=2.5 WHERE ID=?", {w->Ids().stock1N4148A2});
        m = w->Main();
        pop = m->findChild<QMenu*>(QStringLiteral("popBExp"));
        ASSERT_NE(pop, nullptr);
        ASSERT_TRUE(m->Parts->spBExp->isEnabled());
    }
    void TearDown() override
    {
        // Destroys the window and the workshop while the German locale is still in force.
        w.reset();
        QLocale::setDefault(old);
    }
    QAction* Item(const char* name) { return pop->findChild<QAction*>(QLatin1String(name)); }
    // Works in one go: the answer for the file dialog is queued, the action runs, and the file is
    // read afterwards. A file that cannot be opened gives an empty array, which fails the callers'
    // first check on the opening bytes.
    QByteArray Export(const char* item, const QString& file)
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::SaveFile, "Exportieren", file);
        Item(item)->trigger();
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(PartsExportTest, CsvHasAByteOrderMarkItsHeaderAndALinePerPartVariantAndStockRow)
{
    const QString file = w->Dir() + QStringLiteral("/Export Bauteil.csv");
    const QByteArray bytes = Export("mnBExpCsv", file);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith('\n'));
    // Skips the three bytes of the byte-order mark. As the text ends with a line feed, the last
    // entry of the list is empty.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'));
    // The aliased names as given; the schema writes "Lagernr".
    EXPECT_EQ(lines.first(), QStringLiteral("Bauteil;LBez;Gehause;SMD;Menge;MengeV;MengeMin;KBez;Kiste;Lagernr;LagerPosX;"
                                            "LagerPosY;LagerPosZ;Barcode;ArtikelNr;ArtikelNr2;KBarcode"));
    auto linesOf = [&](const QString& start) {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(start)) out << l;
        return out;
    };
    // 17 columns need 16 semicolons, so a part without variants still fills the whole width of the
    // table.
    EXPECT_EQ(linesOf(QStringLiteral("Leer;")), QStringList{QStringLiteral("Leer;;;;;;;;;;;;;;;;")});
    // The search text includes the opening quote, because the whole field is quoted; the quotes
    // inside it are doubled.
    EXPECT_EQ(linesOf(QStringLiteral("\"Relais")), QStringList{QStringLiteral("\"Relais \"\"5V\"\"; 2A\";;;;;;;;;;;;;;;;")});
    // The variant with two stock rows: two lines, a decimal comma in the quantity, quoted for its blank.
    const QStringList sod = linesOf(QStringLiteral("1N4148;\"1N4148 SOD-80\""));
    ASSERT_EQ(sod.size(), 2);
    // Column 4 is Menge. Splitting at semicolons works here because the four fields before it hold
    // none. The amounts are sorted, as the order of the stock rows is not part of the check.
    QStringList amounts{sod[0].split(QLatin1Char(';'))[4], sod[1].split(QLatin1Char(';'))[4]};
    amounts.sort();
    EXPECT_EQ(amounts, (QStringList{"2,5", "3"}));
    // A variant without stock: one line, stock columns empty.
    EXPECT_EQ(linesOf(QStringLiteral("10k;")).size(), 1);

    // With the quick filter down only the parts the list shows are written.
    m->Parts->spFilterBauteil->setChecked(true);
    m->Parts->edSchnellsuche->setText(QStringLiteral("1N4"));
    // Writes to the same path again, so the four lines also show that the old content was
    // replaced. The empty entry after the last line feed is skipped.
    const QStringList filtered = QString::fromUtf8(Export("mnBExpCsv", file).mid(3)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(filtered.size(), 4);  // header, two stock rows of SOD-80, DO-35 without stock
    for (int i = 1; i < filtered.size(); ++i) EXPECT_TRUE(filtered[i].startsWith(QLatin1String("1N4148;"))) << filtered[i].toStdString();
}

TEST_F(PartsExportTest, XmlIsWellFormedUtf8WithPartsVariantsStockAndSuppliers)
{
    const QString file = w->Dir() + QStringLiteral("/Export Bauteil.xml");
    const QByteArray bytes = Export("mnBExpXML", file);
    ASSERT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    QProcess lint;
    // Needs xmllint on the search path. If it cannot be started, waitForFinished() returns false
    // and the test stops here.
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    ASSERT_TRUE(lint.waitForFinished(20000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    // Read back: part name -> its description, variant count, stock rows per variant, supplier rows.
    struct Part {
        QString descr, typ;
        QStringList variants;
        QList<int> stock;
        int suppliers = 0;
    };
    QMap<QString, Part> parts;
    QXmlStreamReader x(bytes);
    // The reader sees one element at a time, so these two keep the context: the part being read
    // and the table element opened last.
    QString current, inside;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = x.name().toString();
        if (name == QLatin1String("Components_and_Details")) {
            // The export's time: short date and the long time, no time zone.
            const QString at = x.attributes().value(QLatin1String("DateTime")).toString();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S+ \\d{1,2}:\\d{2}:\\d{2}( [AP]M)?$")).match(at).hasMatch()) << at.toStdString();
        }
        if (name == QLatin1String("Component_Data")) {
            current = x.attributes().value(QLatin1String("Bezeichnung")).toString();
            parts[current].descr = x.attributes().value(QLatin1String("Beschreibung")).toString();
            parts[current].typ = x.attributes().value(QLatin1String("Typ")).toString();
            // The type is exported as a readable path, not as its key.
            EXPECT_FALSE(x.attributes().hasAttribute(QLatin1String("tree_typ_ID")));
        } else if (name == QLatin1String("bauteilvariante") || name == QLatin1String("BauteilAdr") ||
                   name == QLatin1String("bauteilkiste")) {
            inside = name;
        } else if (name == QLatin1String("Data")) {
            // A Data element does not say which table it belongs to; inside decides that.
            Part& p = parts[current];
            if (inside == QLatin1String("bauteilvariante")) {
                p.variants << x.attributes().value(QLatin1String("Bezeichnung")).toString();
                // Opens a counter for this variant, which its stock rows then raise. This relies
                // on the rows following their variant: DO-35 without stock and SOD-80 with two
                // rows give 0 and 2.
                p.stock << 0;
            } else if (inside == QLatin1String("bauteilkiste")) {
                ++p.stock.last();
            } else {
                ++p.suppliers;
            }
        }
    }
    // atEnd() is also true after a parse error, so without this check a broken file would pass as
    // a short one.
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(parts.value("Leer").variants, QStringList{});
    // The control character is dropped, since XML 1.0 does not allow it. The line break survives,
    // which takes character references: a parser turns a raw line break in an attribute into a
    // blank.
    EXPECT_EQ(parts.value("Relais \"5V\"; 2A").descr, QStringLiteral("Zeile 1\r\nZeile 2 & <mehr>"));
    EXPECT_EQ(parts.value("1N4148").variants, (QStringList{"1N4148 DO-35", "1N4148 SOD-80"}));
    EXPECT_EQ(parts.value("1N4148").stock, (QList<int>{0, 2}));
    EXPECT_EQ(parts.value("1N4148").suppliers, 1);
    EXPECT_EQ(parts.value("1N4148").typ, QStringLiteral("Halbleiter/Dioden/Schaltdioden"));
    EXPECT_EQ(parts.value(QStringLiteral("Bestückung")).variants, QStringList{QStringLiteral("Bestückung je Platine")});
}

// A blank, a semicolon, a quote or a line feed brings quotes around the field, and a quote inside
// is doubled: a"b is written as "a""b". Empty text and umlauts stay as they are.
TEST(PartsExportFormat, CsvFieldsAreQuotedOnlyWhenNeeded)
{
    const struct {
        const char* value;
        const char* written;
    } cases[] = {{"BC547", "BC547"}, {"", ""}, {"a b", "\"a b\""}, {"a;b", "\"a;b\""},
                 {"a\"b", "\"a\"\"b\""}, {"a\nb", "\"a\nb\""}, {"Widerstände", "Widerstände"}};
    for (const auto& c : cases) EXPECT_EQ(CsvField(QString::fromUtf8(c.value)), QString::fromUtf8(c.written)) << c.value;
}

}  // namespace
