// The data built into the program: SMD table, cursors, help and sayings archives.
#include "app/Resources.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

// Lines of a table without its header. As the text ends with CR LF, the split leaves an empty last
// element, which the callers remove themselves.
QStringList DataLines(const QByteArray& table)
{
    QStringList lines = QString::fromUtf8(table).split(QStringLiteral("\r\n"));
    lines.removeFirst();  // header
    return lines;
}

class ResourcesTest : public ::testing::Test {
protected:
    // The resources are registered before the body of each test, so any test can also run on its
    // own.
    void SetUp() override { InitVantoResources(); }
};

// The names and type tags are fixed points for the code that loads the items. An unknown name is
// no error: it gives a null device, empty data and an empty type.
TEST_F(ResourcesTest, EveryItemHasItsNameAndTypeTag)
{
    const struct { const char* name; const char* type; } items[] = {
        {"smdcodes", "CSV"}, {"Lupe", "CUR"}, {"PopMenu", "CUR"}, {"Hilfe", "ZIP"}, {"Spruch", "ZIP"},
    };
    for (const auto& it : items) {
        SCOPED_TRACE(it.name);
        EXPECT_TRUE(ResourceExists(it.name));
        EXPECT_EQ(ResourceType(it.name), it.type);
        auto dev = OpenResource(it.name);
        // Ends the test here for a missing item, before the pointer is used below.
        ASSERT_TRUE(dev);
        EXPECT_FALSE(dev->isWritable());
        EXPECT_GT(dev->size(), 0);
    }
    EXPECT_FALSE(OpenResource("nichtda"));
    EXPECT_TRUE(ResourceData("nichtda").isEmpty());
    EXPECT_TRUE(ResourceType("nichtda").isEmpty());
}

TEST_F(ResourcesTest, SmdTableHasTheStatedTextForm)
{
    const QByteArray t = ResourceData("smdcodes");
    ASSERT_FALSE(t.isEmpty());
    EXPECT_FALSE(t.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(t.endsWith("\r\n"));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(t.count('\n'), t.count("\r\n")) << "every line ends with CR LF";
    EXPECT_TRUE(t.startsWith("\"stempel\";\"typ\";\"hersteller\";\"base\";\"gehaeuse\";\"beschreibung\"\r\n"));
    // Exactly six fields separated by semicolons, each either in quotes without inner quotes or
    // the bare word NULL.
    const QRegularExpression field(QStringLiteral("^(\"[^\"]*\"|NULL)(;(\"[^\"]*\"|NULL)){5}$"));
    QStringList lines = DataLines(t);
    ASSERT_EQ(lines.takeLast(), QString());  // after the final CR LF
    for (const QString& l : lines) EXPECT_TRUE(field.match(l).hasMatch()) << qPrintable(l);
}

// The EIA-96 rows, computed here independently: the E96 mantissa from
// exp/log in long double, the text from a three-digit 'g' formatting.
TEST_F(ResourcesTest, Eia96RowsFollowTheE96Rule)
{
    QStringList lines = DataLines(ResourceData("smdcodes"));
    lines.removeAll(QString());
    QStringList eia;
    for (const QString& l : lines)
        if (l.endsWith(QLatin1String("\"EIA-96\";\"EIA-96\";\"EIA-96\";\"EIA-96\""))) eia << l;
    // 8 letters times 96 values.
    ASSERT_EQ(eia.size(), 768);
    // They are the last rows, after the semiconductors.
    EXPECT_EQ(lines.mid(lines.size() - 768), eia);

    // The position of a letter gives the power of ten: Y is 0.01, X is 0.1, A is 1, and so on up
    // to F with 100000.
    const QString letters = QStringLiteral("YXABCDEF");
    int k = 0;
    for (int l = 0; l < 8; ++l) {
        for (int i = 1; i <= 96; ++i, ++k) {
            // The i-th of 96 logarithmic steps from 100 to 1000, rounded to a whole number in the
            // next line. For 68X this is 100 * 10^(67/96) = 498.8, rounded to 499, and times 0.1
            // gives 49.9 ohms.
            const long double mantissa = std::exp(std::log(10.0L) * (i - 1) / 96.0L) * 100.0L;
            const long double ohms = std::floor(mantissa + 0.5L) * std::pow(10.0L, l - 2);
            QString prefix;
            long double shown = ohms;
            // Values from a thousand or a million up are shown with k or M. 30C is 200 * 100 =
            // 20000 and so reads 20k; the 'g' format drops trailing zeros, which is why it isn't
            // "20.0k".
            if (ohms >= 1e6L) { shown = ohms / 1e6L; prefix = "M"; }
            else if (ohms >= 1e3L) { shown = ohms / 1e3L; prefix = "k"; }
            const QString code = QString::number(i).rightJustified(2, '0') + letters[l];
            const QString typ = QString::number(double(shown), 'g', 3) + prefix + QChar(0x2126);
            // k runs on through both loops, so the rows must be sorted by letter first and by
            // number within a letter.
            const QStringList f = SplitSmdCodeLine(eia[k]);
            ASSERT_EQ(f.size(), 6);
            EXPECT_EQ(f[0], code);
            EXPECT_EQ(f[1], typ) << qPrintable(code);
        }
    }
}

// Spot checks through the loader the program uses, for resistor codes as well as semiconductors.
// The empty folder makes it fall back to the built-in table.
TEST_F(ResourcesTest, KnownMarkingsOfTheTable)
{
    const TestTempDir dir;  // no outside file there
    const TSmdCodeTable table = LoadSmdCodeTable(dir.Path());
    ASSERT_EQ(table.Columns, (QStringList{"stempel", "typ", "hersteller", "base", "gehaeuse", "beschreibung"}));
    const struct { const char* code; const char* typ; } cases[] = {
        {"01A", "100\u2126"}, {"01Y", "1\u2126"}, {"02Y", "1.02\u2126"}, {"68X", "49.9\u2126"},
        {"01B", "1k\u2126"}, {"30C", "20k\u2126"}, {"49D", "316k\u2126"}, {"01E", "1M\u2126"},
        {"96F", "97.6M\u2126"}, {"1F", "BC847B"}, {"3F", "BC857B"}, {"A7", "BAV99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        bool found = false;
        // The search goes by prefix and may return longer codes or several types for one code, so
        // the exact pair is looked for among the hits.
        for (const QStringList* row : FindSmdCodes(table, c.code))
            if ((*row)[0] == QLatin1String(c.code) && (*row)[1] == QString::fromUtf8(c.typ)) found = true;
        EXPECT_TRUE(found);
    }
    // Case-insensitive prefix search; "?" lists everything.
    EXPECT_FALSE(FindSmdCodes(table, "01a").empty());
    EXPECT_EQ(FindSmdCodes(table, "?").size(), table.Rows.size());
    // An empty search finds nothing, although every code begins with an empty prefix.
    EXPECT_TRUE(FindSmdCodes(table, "").empty());
}

// An outside smdcodes.csv is used instead of the built-in table, not merged with it. The sample
// mixes what such a file may contain: a byte-order mark, a line ending in a bare LF, NULL, an HTML
// entity and a line with too few fields.
TEST_F(ResourcesTest, OutsideFileReplacesTheTableCompletely)
{
    const TestTempDir dir;
    QFile f(dir.File("smdcodes.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF\"stempel\";\"typ\";\"hersteller\";\"base\";\"gehaeuse\";\"beschreibung\"\r\n"
            "\"zz9\";\"TEST1\";\"Abc\";NULL;\"SOT23\";\"Toleranz &plusmn;5%\"\n"
            "\"ZZ9\";\"TEST2\";\"&plusmn;\";\"CX\";\"\";\"\"\r\n"
            "\"short\";\"\"\r\n");
    // Closing writes out the buffered text before the loader opens the same file.
    f.close();
    const TSmdCodeTable table = LoadSmdCodeTable(dir.Path());
    ASSERT_EQ(table.Columns.size(), 6);
    EXPECT_EQ(table.Columns[0], "stempel") << "byte-order mark skipped";
    ASSERT_EQ(table.Rows.size(), 2u) << "no embedded row, the short line skipped";
    const auto hits = FindSmdCodes(table, "zz9");
    ASSERT_EQ(hits.size(), 2u) << "codes differing only in case are both found";
    QStringList typs;
    for (const QStringList* r : hits) typs << (*r)[1];
    // Sorted because the order of the two hits isn't part of the promise.
    typs.sort();
    EXPECT_EQ(typs, (QStringList{"TEST1", "TEST2"}));
    for (const QStringList& r : table.Rows) {
        ASSERT_EQ(r.size(), 6);
        if (r[1] == "TEST1") {
            EXPECT_EQ(r[3], "") << "NULL gives an empty field";
            EXPECT_EQ(r[4], "SOT23") << "the fields after NULL keep their columns";
            EXPECT_EQ(r[5], QString::fromUtf8("Toleranz ±5%"));
        } else {
            EXPECT_EQ(r[2], QString::fromUtf8("±")) << "&plusmn; in every column";
            EXPECT_EQ(r[5], "");
        }
    }
}

// The column names come from the outside header even when there are just two, and the built-in
// rows don't step in for the missing data.
TEST_F(ResourcesTest, OutsideFileWithOnlyAHeaderGivesAnEmptyTable)
{
    const TestTempDir dir;
    QFile f(dir.File("smdcodes.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"stempel\";\"typ\"\r\n");
    f.close();
    const TSmdCodeTable table = LoadSmdCodeTable(dir.Path());
    EXPECT_EQ(table.Columns, (QStringList{"stempel", "typ"}));
    EXPECT_TRUE(table.Rows.empty());
}

// An unquoted NULL and an empty quoted field both give an empty text and keep their place, so the
// fields after them don't shift.
TEST(SmdLineSplit, FieldRules)
{
    const struct { const char* line; QStringList fields; } cases[] = {
        {"\"0\";\"2SC3603\";\"Nec\";\"CX\";\"SOT173\";\"Npn RF fT 7GHz\"", {"0", "2SC3603", "Nec", "CX", "SOT173", "Npn RF fT 7GHz"}},
        {"\"B4\";\"SMBYT01-40\";\"ST\";NULL;\"DO214AA\";\"400V ultrafast diode\"", {"B4", "SMBYT01-40", "ST", "", "DO214AA", "400V ultrafast diode"}},
        {"\"a\";\"\";\"\";\"b\"", {"a", "", "", "b"}},
        {"NULL;\"x\"", {"", "x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitSmdCodeLine(c.line), c.fields) << c.line;
}

// ---- Cursors --------------------------------------------------------------------

struct TCurEntry { int w, h, hotX, hotY, bpp; };

// Reads the directory and image headers of a cursor file with plain offsets.
std::vector<TCurEntry> CurEntries(const QByteArray& f)
{
    // Returns one entry per image, or none when the header isn't that of a cursor file; the
    // caller's size check then fails.
    std::vector<TCurEntry> out;
    // Little-endian, byte by byte. The cast to uchar matters, as a char of 0x80 or more could
    // otherwise turn negative.
    auto u16 = [&](int at) { return int(uchar(f[at])) | (int(uchar(f[at + 1])) << 8); };
    auto u32 = [&](int at) { return u16(at) | (u16(at + 2) << 16); };
    // The first word is reserved and 0; type 2 means cursor, where an icon has 1.
    if (u16(0) != 0 || u16(2) != 2) return out;
    for (int i = 0; i < u16(4); ++i) {
        // A header of 6 bytes, then 16 bytes for each directory entry. Offset 12 in the entry
        // leads to the image's own 40-byte header.
        const int at = 6 + 16 * i;
        const int off = u32(at + 12);
        // In a cursor, words 4 and 6 of the entry hold the hot spot; an icon keeps planes and
        // colour depth there. The depth is therefore read from the image header.
        out.push_back({uchar(f[at]), uchar(f[at + 1]), u16(at + 4), u16(at + 6), u16(off + 14)});
        EXPECT_EQ(u32(off + 4), out.back().w);
        EXPECT_EQ(u32(off + 8), 2 * out.back().h) << "pixels and mask";
        // Image header, 4 bytes per pixel, then a one-bit mask whose rows are padded to 32 bits.
        // For 32 x 32 this is 40 + 4096 + 128 = 4264, for 64 x 64 it is 40 + 16384 + 512 = 16936.
        EXPECT_EQ(u32(at + 8), 40 + out.back().w * out.back().h * 4 + out.back().h * ((out.back().w + 31) / 32) * 4);
    }
    return out;
}

TEST_F(ResourcesTest, CursorFilesHoldTwoImagesWithTheirHotSpots)
{
    const struct { const char* name; int hot32x, hot32y, hot64x, hot64y; } cases[] = {
        {"Lupe", 9, 8, 18, 16}, {"PopMenu", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray f = ResourceData(c.name);
        // 6 for the header, 2 x 16 for the directory, then 4264 and 16936 for the two images.
        EXPECT_EQ(f.size(), 21238);
        const auto e = CurEntries(f);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0].w, 32); EXPECT_EQ(e[0].h, 32); EXPECT_EQ(e[0].bpp, 32);
        EXPECT_EQ(e[1].w, 64); EXPECT_EQ(e[1].h, 64); EXPECT_EQ(e[1].bpp, 32);
        EXPECT_EQ(e[0].hotX, c.hot32x); EXPECT_EQ(e[0].hotY, c.hot32y);
        EXPECT_EQ(e[1].hotX, c.hot64x); EXPECT_EQ(e[1].hotY, c.hot64y);

        const QCursor cur = LoadResourceCursor(c.name);
        EXPECT_EQ(cur.shape(), Qt::BitmapCursor);
        // The loaded cursor reports the hot spot in the coordinates of the 32-pixel image.
        EXPECT_EQ(cur.hotSpot(), QPoint(c.hot32x, c.hot32y));
        const QImage img = cur.pixmap().toImage();
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(img.hasAlphaChannel());
        // Counts pixels that aren't fully transparent. The two limits catch a lost picture on one
        // side and a lost alpha channel, which would fill the square, on the other.
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 30) << "something is drawn";
        EXPECT_LT(opaque, img.width() * img.height() / 2) << "most of the square stays transparent";
    }
    EXPECT_EQ(qAlpha(LoadResourceCursor("PopMenu").pixmap().toImage().pixel(1, 3)), 255) << "the arrow starts at the tip";
    EXPECT_EQ(LoadResourceCursor("Hilfe").shape(), Qt::ArrowCursor) << "not a cursor item";
}

// An ID with no cursor behind it falls back to the arrow. The numbers -30 and -31 are pinned next
// to the constants, so changing a constant shows up here.
TEST_F(ResourcesTest, AppCursorsInstalledUnderTheirIds)
{
    EXPECT_EQ(AppCursor(-99).shape(), Qt::ArrowCursor);
    InstallAppCursors();
    ASSERT_TRUE(AppCursorInstalled(crLupe));
    ASSERT_TRUE(AppCursorInstalled(crPopMenu));
    EXPECT_EQ(crLupe, -30);
    EXPECT_EQ(crPopMenu, -31);
    EXPECT_EQ(AppCursor(-30).hotSpot(), QPoint(9, 8));
    EXPECT_EQ(AppCursor(-31).hotSpot(), QPoint(0, 0));
}

// ---- Zip archives -----------------------------------------------------------------

// The raw archive read by QuaZip directly (not through TZipResource), with the
// central directory checked by hand for encryption and compression method.
struct TRawEntry { QString name; int method; bool encrypted; QByteArray data; };

// Reads the directory by hand for method and encryption, then the contents through QuaZip, and
// joins both by position. The archive comes by value because QBuffer needs a non-const array.
std::vector<TRawEntry> ReadRaw(QByteArray bytes)
{
    std::vector<TRawEntry> out;
    // End of central directory: no archive comment, so it is the last 22 bytes.
    EXPECT_GE(bytes.size(), 22);
    const char* e = bytes.constData() + bytes.size() - 22;
    EXPECT_EQ(qFromLittleEndian<quint32>(e), 0x06054b50u);
    EXPECT_EQ(qFromLittleEndian<quint16>(e + 20), 0) << "no archive comment";
    // The end record holds the number of entries at offset 10 and the start of the central
    // directory at offset 16.
    const int count = qFromLittleEndian<quint16>(e + 10);
    qsizetype at = qFromLittleEndian<quint32>(e + 16);
    std::vector<std::pair<int, bool>> meta;
    for (int i = 0; i < count; ++i) {
        const char* c = bytes.constData() + at;
        EXPECT_EQ(qFromLittleEndian<quint32>(c), 0x02014b50u);
        // Offset 10 is the compression method; bit 0 of the flags at offset 8 marks an encrypted
        // entry.
        meta.push_back({qFromLittleEndian<quint16>(c + 10), (qFromLittleEndian<quint16>(c + 8) & 1) != 0});
        // A directory record has 46 fixed bytes, followed by the name, the extra field and a
        // comment of variable length.
        at += 46 + qFromLittleEndian<quint16>(c + 28) + qFromLittleEndian<quint16>(c + 30) + qFromLittleEndian<quint16>(c + 32);
    }
    QBuffer buf(&bytes);
    QuaZip zip(&buf);
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    int i = 0;
    // QuaZip walks the entries in the order of the central directory, so i fits the index in meta.
    // An entry beyond the counted ones gets method -1.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++i) {
        QuaZipFile f(&zip);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        TRawEntry r{zip.getCurrentFileName(), i < int(meta.size()) ? meta[i].first : -1,
                    i < int(meta.size()) && meta[i].second, f.readAll()};
        f.close();
        // Asked after close, because the checksum of the data is compared when the entry is
        // closed.
        EXPECT_EQ(f.getZipError(), 0) << qPrintable(r.name);
        out.push_back(r);
    }
    EXPECT_EQ(int(out.size()), count);
    return out;
}

// Checks the stored text byte by byte and then that LoadSayings gives one clean saying per line.
TEST_F(ResourcesTest, SayingsArchiveHoldsOneDeflatedTextOfGermanSayings)
{
    const auto entries = ReadRaw(ResourceData("Spruch"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Spruch.txt");
    EXPECT_EQ(entries[0].method, 8) << "deflated";
    EXPECT_FALSE(entries[0].encrypted);
    const QByteArray t = entries[0].data;
    EXPECT_TRUE(t.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(t.endsWith("\n")) << "the last line has no line end";
    const QList<QByteArray> lines = t.mid(3).split('\n');
    for (const QByteArray& l : lines) {
        const QByteArray s = l.endsWith('\r') ? l.chopped(1) : l;
        // Comparing addresses picks out the last line itself and not another line with equal text;
        // it alone may lack the carriage return.
        EXPECT_TRUE(&l == &lines.last() || l.endsWith('\r')) << "CR LF";
        // The limits count UTF-8 bytes, so an umlaut counts as two.
        EXPECT_GE(s.size(), 12);
        EXPECT_LE(s.size(), 130);
        EXPECT_FALSE(s.contains('\r'));
    }

    const QStringList sayings = LoadSayings();
    EXPECT_EQ(sayings.size(), lines.size());
    for (const QString& s : sayings) {
        EXPECT_FALSE(s.isEmpty());
        EXPECT_FALSE(s.contains('\r'));
        // A byte-order mark that wasn't skipped would show up at the start of the first saying.
        EXPECT_FALSE(s.startsWith(QChar(0xFEFF)));
    }
}

TEST_F(ResourcesTest, HelpArchiveHasItsFixedPointsAndResolvingLinks)
{
    const auto entries = ReadRaw(ResourceData("Hilfe"));
    QStringList names;
    QHash<QString, QByteArray> data;
    for (const auto& e : entries) {
        names << e.name;
        data.insert(e.name, e.data);
        EXPECT_FALSE(e.encrypted);
        EXPECT_TRUE(e.method == 0 || e.method == 8) << qPrintable(e.name);
    }
    ASSERT_TRUE(names.contains("Alias.h"));
    ASSERT_TRUE(names.contains("Index.h"));
    QStringList hhc = names.filter(QRegularExpression("\\.hhc$", QRegularExpression::CaseInsensitiveOption));
    ASSERT_FALSE(hhc.isEmpty());

    // Index.h numbers every alias, Alias.h names a page for each ("\" separators).
    QHash<QString, int> ids;
    for (const QByteArray& l : data["Index.h"].split('\n')) {
        if (l.isEmpty()) continue;
        ASSERT_TRUE(l.endsWith('\r'));
        const QStringList p = QString::fromUtf8(l.chopped(1)).split(' ');
        // "#define", the alias and its number.
        ASSERT_EQ(p.size(), 3);
        EXPECT_EQ(p[0], "#define");
        EXPECT_TRUE(p[1].startsWith("IDH_"));
        ids.insert(p[1], p[2].toInt());
    }
    EXPECT_EQ(ids.value("IDH_Index"), 1) << "context 1 opens the overview";
    QStringList pages;
    for (const QByteArray& l : data["Alias.h"].split('\n')) {
        if (l.isEmpty()) continue;
        ASSERT_TRUE(l.endsWith('\r'));
        const QString s = QString::fromUtf8(l.chopped(1));
        const QString sym = s.section('=', 0, 0), page = s.section('=', 1);
        // value() gives 0 for an unknown alias, so one check covers both a missing definition and
        // a number of 0.
        EXPECT_GT(ids.value(sym), 0) << qPrintable(sym);
        EXPECT_TRUE(names.contains(QString(page).replace('\\', '/'))) << qPrintable(page);
        pages << QString(page).replace('\\', '/');
    }
    // Together with the lookups above, equal counts mean that no number in Index.h is left without
    // a page.
    EXPECT_EQ(pages.size(), ids.size());

    // Every page of the contents file exists; every link and style sheet of
    // every page resolves, relative to the page's folder, to an entry.
    for (const QString& line : QString::fromUtf8(data[hhc.first()]).split('\n'))
        if (line.contains("<param name=\"Local\"")) {
            const QString v = line.section("value=\"", 1).section('"', 0, 0).replace('\\', '/');
            EXPECT_TRUE(names.contains(v)) << qPrintable(v);
        }
    // The captured part stops at "#", so "page.htm#part" is checked as page.htm, while a pure
    // "#part" within the same page doesn't match at all.
    const QRegularExpression ref("(?:href|src)=\"([^\"#:]+)[^\"]*\"");
    int pagesSeen = 0;
    for (const QString& n : names) {
        if (!n.endsWith(".htm")) continue;
        ++pagesSeen;
        const QString html = QString::fromUtf8(data[n]);
        EXPECT_TRUE(html.contains("lang=\"de\"")) << qPrintable(n);
        // The page's folder with a closing slash, or nothing for a page at the top level.
        const QString folder = n.contains('/') ? n.section('/', 0, -2) + '/' : QString();
        for (auto it = ref.globalMatch(html); it.hasNext();) {
            // Zip entries know no "..", so the path is resolved first: from a page in "a/",
            // "../b.htm" becomes "b.htm".
            const QString target = QDir::cleanPath(folder + it.next().captured(1));
            EXPECT_TRUE(names.contains(target)) << qPrintable(n) << " -> " << qPrintable(target);
        }
    }
    EXPECT_EQ(pagesSeen, pages.size()) << "one page a topic";

    // The program's own access gives the same entries.
    auto help = OpenHelpArchive();
    ASSERT_TRUE(help->IsOpen());
    // Compares the order as well as the names.
    EXPECT_EQ(help->EntryNames(), names);
    EXPECT_EQ(help->Extract("Index.htm"), data["Index.htm"]);
    EXPECT_TRUE(help->Extract("fehlt.htm").isEmpty());
    EXPECT_FALSE(help->HasEntry("fehlt.htm"));
}

}  // namespace
