// The layout store, window positions, form scaling and colour helpers.
#include "QtPrint.h"
#include "LogCapture.h"
#include "support/TempDir.h"
#include "common/QxUtilK.h"
#include "common/TableFile.h"
#include "common/uscaledpi.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Builds a query whose columns are all visible and equally wide, with no sort order. Expected
// values of 64 further down come from the default width.
TLayoutQuery Query(const QString& name, const QStringList& fields, int width = 64)
{
    TLayoutQuery q;
    q.name = name;
    for (const QString& f : fields) q.fields.append({f, width, true});
    return q;
}
QStringList FieldNames(const TLayoutQuery& q)
{
    QStringList out;
    for (const TLayoutField& f : q.fields) out << f.name;
    return out;
}
// Goes through the same UTF-8 functions as the program's own lists, so the files start with a
// mark.
void WriteLines(const QString& path, const QStringList& lines) { SaveStringsUTF8(TStringList(lines), path); }
QStringList ReadLines(const QString& path)
{
    TStringList l;
    LoadStringsUTF8(l, path);
    return l.ToQStringList();
}
}  // namespace

TEST(TableFile, SortValuesTable)
{
    TestTempDir dir;
    const QString file = dir.File("Tables.txt");
    struct Case {
        QString value;
        QString sorted;
        int type;
    };
    // The last part is the sort type, the parts before it are field names. Unknown, empty and
    // repeated names drop out. A type that is no number becomes 2, while a number out of range
    // keeps the old type, here 5, although the names are still taken.
    const Case cases[] = {
        {";0", "", 0},
        {"Name;1", "Name", 1},
        {"Name;name;0", "Name", 0},  // the repetition differs only in case
        {"Name;Nope;;Menge;1", "Name;Menge", 1},
        {"Name;x", "Name", 2},
        {"Name;7", "Name", 5},  // out of range: the type stays
        {"Name", "", 5},  // a single part sets nothing
    };
    for (const Case& c : cases) {
        WriteLines(file, {"FRMMAIN.QBAUTEIL=" + c.value});  // keys ignore case
        QVector<TLayoutQuery> qs{Query("qBauteil", {"ID", "Name", "Menge"})};
        // Start values that no case expects as its fields: the single part "Name" clears "ID" but
        // leaves the type at 5.
        qs[0].sortedFields = "ID";
        qs[0].sortType = 5;
        LoadTableFile("frmMain", qs, file, true, 96, 96);
        EXPECT_EQ(qs[0].sortedFields, c.sorted) << c.value.toStdString();
        EXPECT_EQ(qs[0].sortType, c.type) << c.value.toStdString();
    }
}

TEST(TableFile, ColumnsMoveToTheirStoredPositions)
{
    TestTempDir dir;
    const QString file = dir.File("Tables.txt");
    // A column entry is width;position;visible. C, A, E and B line up by their positions 0, 2, 5
    // and 9, and the gaps do not matter. D has two parts instead of three and F has no entry, so
    // both end up behind the others in their old order.
    WriteLines(file, {"f.q.C=30;0;1", "f.q.A=10;2;0", "f.q.B=bad;9;1", "f.q.D=5;1", "f.q.E=x;5;1"});
    QVector<TLayoutQuery> qs{Query("q", {"A", "B", "C", "D", "E", "F"})};
    qs[0].sortedFields = "A";
    LoadTableFile("f", qs, file, false, 96, 96);
    EXPECT_EQ(FieldNames(qs[0]), (QStringList{"C", "A", "E", "B", "D", "F"}));
    EXPECT_EQ(qs[0].fields[0].displayWidth, 30);
    EXPECT_FALSE(qs[0].fields[1].visible);
    EXPECT_EQ(qs[0].fields[2].displayWidth, 64);  // no number: the present width
    EXPECT_EQ(qs[0].sortedFields, "");  // cleared also without loading sort orders

    // a missing file changes nothing
    QVector<TLayoutQuery> untouched{Query("q", {"A"})};
    untouched[0].sortedFields = "A";
    LoadTableFile("f", untouched, dir.File("none.txt"), true);
    EXPECT_EQ(untouched[0].sortedFields, "A");
}

TEST(TableFile, WidthsConvertBetweenResolutionsAndBack)
{
    TestTempDir dir;
    const QString file = dir.File("Tables.txt");
    WriteLines(file, {"f.q.A=100;0;1"});
    QVector<TLayoutQuery> qs{Query("q", {"A"})};
    // The file keeps widths for 96 dpi: 100 * 144 / 96 = 150 on loading, and 150 * 96 / 144 = 100
    // on saving. If just one direction converted, the columns would change with each open and
    // close.
    LoadTableFile("f", qs, file, false, 96, 144);
    EXPECT_EQ(qs[0].fields[0].displayWidth, 150);
    SaveTableFile("f", qs, file, false, 96, 144);
    EXPECT_EQ(ReadLines(file), QStringList{"f.q.A=100;0;1"});
}

TEST(TableFile, SaveReplacesAQuerysEntriesAndSkipsNegativeTags)
{
    TestTempDir dir;
    const QString file = dir.File("Tables.txt");
    WriteLines(file, {"f.q.Old=1;0;1", "other=x", "f.q=A;0", "f.skip.A=1;0;1", "F.q.Case=kept"});
    // The second query gets a negative tag and keeps its old line; the third has no name and
    // writes nothing.
    QVector<TLayoutQuery> qs{Query("q", {"A", "B"}), Query("skip", {"A"}), Query("", {"A"})};
    qs[0].sortedFields = "B";
    qs[0].sortType = 1;
    qs[0].fields[1].visible = false;
    qs[1].tag = -1;
    SaveTableFile("f", qs, file, true, 96, 96);
    // The old lines of "f.q" go, even for the vanished column Old, and the new ones are added at
    // the end. Saving compares names with their case, so "F.q.Case" stays, although loading
    // ignores case.
    EXPECT_EQ(ReadLines(file), (QStringList{"other=x", "f.skip.A=1;0;1", "F.q.Case=kept", "f.q=B;1", "f.q.A=64;0;1",
                                            "f.q.B=64;1;0"}));
    // a file that may not be written stays as it is (root may write anything)
    if (::geteuid() == 0) return;
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    qs[0].sortType = 0;
    // The save has to give up quietly: an exception here would end the test and leave the file
    // read-only.
    SaveTableFile("f", qs, file, true, 96, 96);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(ReadLines(file).contains("f.q=B;1"));
}

TEST(TableFile, FormPositionRoundTripKeepsTheWindowSize)
{
    QWidget form;
    form.setGeometry(100, 100, 600, 400);
    const QRect area = form.screen()->availableGeometry();
    struct Case {
        int d, s;
    };
    // Covers equal resolutions, two enlargements and one reduction, since each direction rounds
    // differently.
    for (const Case c : {Case{96, 96}, Case{96, 144}, Case{96, 120}, Case{144, 96}}) {
        const QRect start(area.x() + 20, area.y() + 40, 760, 400);
        form.setGeometry(start);
        QRect r;
        int state = -1;
        // each start restores what the last close stored: the window never shrinks
        for (int run = 0; run < 5; ++run) {
            const QString stored = FormBoundsStr(form.geometry(), 0, FormMonitorNumber(&form), c.d, c.s);
            // Moves the form away first, so that a restore doing nothing would show as 480 x 240.
            form.setGeometry(area.x(), area.y(), 480, 240);
            EXPECT_FALSE(SetFormBoundsStr(r, &form, state, stored, c.d, c.s));
            // Compares with the start and not with the previous run. One pixel of rounding is
            // allowed, but a loss repeated in each of the five runs would add up and fail.
            EXPECT_NEAR(form.width(), start.width(), 1) << c.d << "/" << c.s << " run " << run;
            EXPECT_NEAR(form.height(), start.height(), 1);
            EXPECT_NEAR(form.x(), start.x(), 1);
        }
        EXPECT_EQ(state, 0);
        EXPECT_EQ(r, form.geometry());
    }
}

TEST(TableFile, FormPositionValuesTable)
{
    QWidget form;
    const QRect area = form.screen()->availableGeometry();
    const int l = area.x() + 10, t = area.y() + 10;
    struct Case {
        QString text;
        QSize size;
    };
    // The first four parts are left, top, right and bottom. Right minus left is 100 in the first
    // case and is raised to 480. An unreadable bottom gives a height of 240, not the present 250.
    // With five parts the whole text is ignored and the form keeps 400 x 250.
    const Case cases[] = {
        {QStringLiteral("%1;%2;%3;%4;0;0").arg(l).arg(t).arg(l + 100).arg(t + 300), QSize(480, 300)},
        {QStringLiteral("%1;%2;%3;x;0;0").arg(l).arg(t).arg(l + 500), QSize(500, 240)},
        {QStringLiteral("%1;%2;%3;%4;0").arg(l).arg(t).arg(l + 500).arg(t + 300), QSize(400, 250)},  // five parts
    };
    for (const Case& c : cases) {
        form.setGeometry(area.x(), area.y(), 400, 250);
        QRect r;
        int state = -1;
        SetFormBoundsStr(r, &form, state, c.text, 96, 96);
        EXPECT_EQ(form.size(), c.size) << c.text.toStdString();
    }
}

TEST(TableFile, KeepRectInAreaTable)
{
    const QRect area(0, 0, 1920, 1040);
    struct Case {
        QRect in, out;
    };
    // A rectangle is moved before it is cut: 1920 - 800 = 1120 and 1040 - 600 = 440 keep the full
    // size in the second case. A side longer than the area starts at its edge and shrinks to fit,
    // while the other side stays as it was.
    const Case cases[] = {
        {QRect(-50, -30, 800, 600), QRect(0, 0, 800, 600)},
        {QRect(1500, 800, 800, 600), QRect(1120, 440, 800, 600)},
        {QRect(100, 100, 3000, 600), QRect(0, 100, 1920, 600)},
        {QRect(100, 100, 800, 2000), QRect(100, 0, 800, 1040)},
        {QRect(10, 10, 100, 100), QRect(10, 10, 100, 100)},
    };
    for (const Case& c : cases) EXPECT_EQ(KeepRectInArea(c.in, area), c.out);
}

TEST(FormScaling, PercentTable)
{
    struct Case {
        int v, p, out;
    };
    // The result is cut towards zero: 13.5 and 13.75 both give 13, and -4.5 gives -4. In the last
    // case the product is 4.5 billion, beyond a 32-bit int, so it has to be computed in a wider
    // type.
    const Case cases[] = {{9, 150, 13}, {11, 125, 13}, {-3, 150, -4}, {100, 100, 100}, {30000000, 150, 45000000}};
    for (const Case& c : cases) EXPECT_EQ(ScalePercent(c.v, c.p), c.out) << c.v << " " << c.p;
    EXPECT_EQ(MulDiv(100, 144, 96), 150);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);  // halves away from zero
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
}

TEST(FormScaling, FormAndControlsGrow)
{
    QWidget form;
    form.resize(400, 300);
    QFont f = form.font();
    f.setPointSizeF(10);
    form.setFont(f);
    // Has no font of its own, so its text grows through the form's font.
    auto* placed = new QPushButton("OK", &form);
    placed->setGeometry(10, 20, 100, 30);
    auto* panel = new QWidget(&form);
    panel->setGeometry(0, 100, 200, 100);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(6);
    auto* label = new QLabel("x", panel);
    label->setMinimumWidth(40);
    layout->addWidget(label);

    auto* own = new QLabel("own size", &form);
    QFont small = own->font();
    small.setPointSizeF(8);
    own->setFont(small);
    // Sets a family but no size. Scaling this font as well as the form's would give 10 -> 15 ->
    // 22.5 points.
    auto* family = new QLabel("family only", &form);
    QFont fam;
    fam.setFamily("Monospace");
    family->setFont(fam);

    ScaleForm(placed, 150);  // no window: nothing
    EXPECT_EQ(placed->geometry(), QRect(10, 20, 100, 30));
    ScaleForm(&form, 100);
    EXPECT_EQ(form.size(), QSize(400, 300));

    ScaleForm(&form, 150);
    EXPECT_EQ(form.size(), QSize(600, 450));
    EXPECT_EQ(placed->geometry(), QRect(15, 30, 150, 45));
    EXPECT_DOUBLE_EQ(form.font().pointSizeF(), 15);
    EXPECT_DOUBLE_EQ(placed->font().pointSizeF(), 15);  // inherited
    EXPECT_DOUBLE_EQ(own->font().pointSizeF(), 12);
    EXPECT_DOUBLE_EQ(family->font().pointSizeF(), 15);  // scaled once, through its parent
    // Margins and spacing belong to the layout, not to a widget, and have to be scaled separately:
    // 4 becomes 6 and 6 becomes 9.
    EXPECT_EQ(layout->contentsMargins(), QMargins(6, 6, 6, 6));
    EXPECT_EQ(layout->spacing(), 9);
    EXPECT_EQ(label->minimumWidth(), 60);
}

TEST(FormScaling, ImageList)
{
    QList<QPixmap> images{QPixmap(16, 16), QPixmap(16, 16)};
    images[0].fill(Qt::red);
    images[1].fill(Qt::blue);
    QSize size(16, 16);
    ScaleImageList(images, size, 100);
    EXPECT_EQ(size, QSize(16, 16));
    // The size is passed in and out: the caller's variable has to follow the pixmaps, 16 * 150 /
    // 100 = 24.
    ScaleImageList(images, size, 150);
    EXPECT_EQ(size, QSize(24, 24));
    for (const QPixmap& p : images) EXPECT_EQ(p.size(), QSize(24, 24));
    EXPECT_EQ(images[1].toImage().pixelColor(12, 12), QColor(Qt::blue));  // order kept
}

TEST(ColourHelpers, SelectedReadableShifted)
{
    struct Sel {
        TColor in, out;
    };
    // Dark colours get lighter and light ones darker, so a selected row differs from its normal
    // colour: black gives 0x808080 and white 0x7F7F7F. Named colours such as clHighlight come back
    // unchanged, as they hold no channel values to compute with.
    const Sel sel[] = {{0xC0C0FF, 0x10107F}, {0x10107F, 0xA0A0FF}, {0x7F407F, 0xFFC0FF}, {0x000000, 0x808080},
                       {0xFFFFFF, 0x7F7F7F}, {clDefault, clDefault}, {clHighlight, clHighlight}, {0xFFF0F0, 0x7F2020}};
    for (const Sel& s : sel) EXPECT_EQ(SelectedColor(s.in), s.out) << std::hex << s.in;
    struct Read {
        TColor bg, text;
    };
    // The first two cases sit on either side of the limit: grey 0x80 still gets white text, 0x81
    // black. Named backgrounds get the text colour that belongs to them.
    const Read read[] = {{0x808080, clWhite}, {0x818181, clBlack}, {clHighlight, clHighlightText}, {clMenu, clMenuText},
                         {clInfoBk, clInfoText}, {clDefault, clDefault}, {0xC0C0FF, clBlack}, {0x00AFAF, clWhite},
                         {0x0000FF, clBlack}, {0x800000, clWhite}};
    for (const Read& r : read) EXPECT_EQ(ReadableTextColor(r.bg), r.text) << std::hex << r.bg;
    EXPECT_EQ(ShiftColor(0x000000), 0x1F1F1Fu);
    EXPECT_EQ(ShiftColor(0xFFFFFF), 0xE0E0E0u);
    // Each channel moves by 31 on its own, down from 128 upwards and up below that: 128 - 31 = 97
    // and 127 + 31 = 158.
    EXPECT_EQ(ShiftColor(RGBToColor(128, 128, 127)), RGBToColor(97, 97, 158));
    EXPECT_EQ(ColorBrightness(0xFFFFFF), 255);
    EXPECT_EQ(ColorBrightness(0x000000), 0);
}
