// Template exports of the positions: the rules without widgets (rotation,
// mirror, encodings, targets) and the command of the real positions popup
// writing files that are read back as bytes.
#include "support/LocaleGuard.h"
#include "support/Files.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopExport.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "platform/db/Query.h"
#include "print/templates/PrintTemplate.h"
#include "projects/ProjPage.h"
#include "projects/uProjExpVorlage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Each row holds a text, whether it is accepted, and the number that must come back. CW negates
// the angle in either position ("90CW" gives -90, "cw 180" gives -180) and letter case does not
// matter. Full turns drop out with the sign kept: -450 becomes -90 and 720 becomes 0, while 270
// stays 270. Text without a number counts as 0 and is accepted.
TEST(ExportVorlageRules, RotationTexts)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"0", true, 0},       {"90", true, 90},      {"90CW", true, -90}, {"90ccw", true, 90}, {"cw 180", true, -180},
                 {"-450", true, -90},  {"270", true, 270},    {"45", false, 45},   {"abc", true, 0},    {"720", true, 0}};
    for (const Case& c : cases) {
        // No row expects 1234, so a parser that leaves the output untouched fails. This covers the
        // refused 45 too, whose value must still be reported.
        int v = 1234;
        EXPECT_EQ(ParseExportRotation(QLatin1String(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// The board seen from the other side: first mirrored (x := -x), then rotated
// counter-clockwise by r degrees. A mirror must survive every rotation.
TEST(ExportVorlageRules, MirroredPlacementStaysAReflection)
{
    // The coordinates differ in size and neither is zero, so swapped axes or a lost sign show up
    // in the result.
    const double X = 1, Y = 2;
    for (int r : {0, 90, -90, 180, -180, 270, -270}) {
        const double rad = r * M_PI / 180;
        const double mx = -X, my = Y;
        // cos and sin of a quarter turn are not exactly 0 in floating point (cos 90° is about
        // 6e-17). Rounding restores whole numbers, which the exact comparison below needs.
        const double ex = std::round(mx * std::cos(rad) - my * std::sin(rad));
        const double ey = std::round(mx * std::sin(rad) + my * std::cos(rad));
        const TPlacement p = TransformPlacement(X, Y, 0, r, true, false);
        EXPECT_EQ(p.x, ex) << r;
        EXPECT_EQ(p.y, ey) << r;
        // Without mirror: the plain rotation.
        const TPlacement q = TransformPlacement(X, Y, 0, r, false, false);
        EXPECT_EQ(q.x, std::round(X * std::cos(rad) - Y * std::sin(rad))) << r;
        EXPECT_EQ(q.y, std::round(X * std::sin(rad) + Y * std::cos(rad))) << r;
    }
    // A fixed case that does not rely on the formula above: a turn by 270 takes (1, 2) to (2, -1).
    const TPlacement r270 = TransformPlacement(1, 2, 0, 270, false, false);
    EXPECT_EQ(r270.x, 2);
    EXPECT_EQ(r270.y, -1);
    // Angles: the bottom mirror reflects the angle, the whole-board flip turns it.
    EXPECT_EQ(TransformPlacement(10, 0, 30, 0, false, true).r, 150);
    EXPECT_EQ(TransformPlacement(10, 0, 30, 0, false, true).x, -10);
    // 30 + 90 from the rotation + 180 from the flip = 300. Reflecting the angle as the bottom
    // mirror does would give 150 + 90 = 240 instead.
    EXPECT_EQ(TransformPlacement(10, 0, 30, 90, true, false).r, 300);
}

// The micro sign separates the encodings: one byte B5 in cp1252, two bytes C2 B5 in UTF-8, and a
// plain "u" under "Ansi". "utf-8bom" and "UCS-2LE" put a byte order mark in front, "UTF8" does
// not. An unknown name returns false.
TEST(ExportVorlageRules, Encodings)
{
    QByteArray b;
    ASSERT_TRUE(EncodeExportText(QStringLiteral("10µF"), QStringLiteral("cp1252"), b));
    EXPECT_EQ(b, QByteArray("\x31\x30\xB5\x46"));
    ASSERT_TRUE(EncodeExportText(QStringLiteral("10µF"), QStringLiteral("utf-8bom"), b));
    // The literal is split because a hex escape takes every hex digit that follows; joined up,
    // "\xBF10" and "\xB5F" would each be read as one oversized escape.
    EXPECT_EQ(b, QByteArray("\xEF\xBB\xBF" "10\xC2\xB5" "F"));
    ASSERT_TRUE(EncodeExportText(QStringLiteral("10µF"), QStringLiteral("Ansi"), b));
    EXPECT_EQ(b, QByteArray("10uF"));
    ASSERT_TRUE(EncodeExportText(QStringLiteral("Ä"), QStringLiteral("UCS-2LE"), b));
    // The explicit length 4 keeps the closing zero byte, which would otherwise end the C string
    // after three bytes.
    EXPECT_EQ(b, QByteArray("\xFF\xFE\xC4\x00", 4));
    ASSERT_TRUE(EncodeExportText(QStringLiteral("Ä"), QStringLiteral("UTF8"), b));
    EXPECT_EQ(b, QByteArray("\xC3\x84"));
    EXPECT_FALSE(EncodeExportText(QStringLiteral("x"), QStringLiteral("klingonisch"), b));
}

// Each value is resolved against the export folder. An empty name or a bare folder falls back to
// project name plus side, a missing extension is taken from the last argument, and a backslash
// separates folders. Parent steps that leave the folder, absolute paths, "~" and variables give an
// empty result.
TEST(ExportVorlageRules, TargetsStayInTheExportFolder)
{
    // The expected paths are built by plain concatenation, so the folder must already be in its
    // normalised form for the strings to match.
    const QString dir = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/vanto-exp-rules"));
    QDir().mkpath(dir + QStringLiteral("/sub"));
    struct Case {
        const char *value, *key, *expected;  // expected relative to dir, "" refused
    } cases[] = {
        {"list.old.csv", "ExportDatei", "list.csv"},
        {"", "ExportDateiTop", "Motor_Top.txt"},
        {"sub/", "ExportDateiBottom", "sub/Motor_Bottom.txt"},
        {"sub\\pos", "ExportDatei", "sub/pos.txt"},
        {"../out.csv", "ExportDatei", ""},
        {"sub/../../out.csv", "ExportDatei", ""},
        {"/tmp/abs.csv", "ExportDatei", ""},
        {"~/x.csv", "ExportDatei", ""},
        {"$HOME/x.csv", "ExportDatei", ""},
        {"%HOME%/x.csv", "ExportDatei", ""},
    };
    for (const Case& c : cases) {
        const QString got = ExportTargetPath(QLatin1String(c.value), QLatin1String(c.key), QStringLiteral("Motor"), dir, QStringLiteral("txt"));
        const QString want = *c.expected ? dir + QLatin1Char('/') + QLatin1String(c.expected) : QString();
        EXPECT_EQ(got, want) << c.value;
    }
    // Path characters of the project name do not leave the folder either.
    EXPECT_EQ(ExportTargetPath(QString(), QStringLiteral("ExportDatei"), QStringLiteral("../x"), dir, QString()).left(dir.size() + 1),
              dir + QLatin1Char('/'));
    QDir(dir).removeRecursively();
}

// Runs template exports through the real positions popup. SetUp opens the project and points the
// template and output folders into the workshop's directory; a test then writes a template, runs
// it by name and reads the resulting bytes back.
class ExportVorlage : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers of x, vorlage and out below use it, and members
    // are built in order of declaration.
    TWorkshop w;
    TWorkshopExportIds x = AddWorkshopExport(w.DB(), w.Ids());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    QString vorlage = w.Dir() + QStringLiteral("/Vorlage");
    QString out = w.Dir() + QStringLiteral("/export");

    void SetUp() override
    {
        QDir().mkpath(vorlage);
        QDir().mkpath(out);
        m = w.Main();
        page = ShowTwinPage(m, ProjectTwin());
        page->Goto(x.proj);
        QApplication::processEvents();
        // The positions query has to be open before a template can run, so the tab is brought to
        // the front and events are processed before the check.
        page->pgSub->setCurrentWidget(page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
        PrintContext().VorlageDir = vorlage + QLatin1Char('/');
        // File names in a template resolve against this folder, so "pos.csv" ends up in out.
        AppContext().TempDir = out + QLatin1Char('/');
    }
    void Template(const QString& name, const QString& text)
    {
        // The part between "ProjektExp_" and ".ini" is the text under which the template appears
        // in the submenu, and Run searches for exactly that.
        WriteTestFile(vorlage + QStringLiteral("/ProjektExp_") + name + QStringLiteral(".ini"), text.toUtf8());
    }
    // Opens the submenu as the popup does and clicks the template.
    void Run(const QString& name)
    {
        // Filling the submenu on each run picks up templates written since the last one.
        page->ExpVorlagePopup();
        QAction* hit = nullptr;
        for (QAction* a : page->mnExpVorlage1->actions())
            if (a->text() == name) hit = a;
        // A fatal assertion here leaves Run but not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(hit, nullptr) << name.toStdString();
        hit->trigger();
    }
    // Returns undecoded bytes so that encodings can be compared. The last line must end in a
    // newline, which is removed first because split would otherwise add an empty entry.
    QList<QByteArray> Lines(const QString& file)
    {
        QByteArray b = ReadTestFile(out + QLatin1Char('/') + file);
        EXPECT_TRUE(b.endsWith('\n'));
        b.chop(1);
        return b.split('\n');
    }
};

// %1 and %2 take the rotation and the flip. The empty ExportDateiTop still asks for a second file,
// named after the project. "Ersetzen1=|leer" has nothing before the bar, so an empty remark is
// written as "leer".
const char* const kPlacement =
    "[General]\nSeparator=;\nExportDatei=pos.csv\nExportDateiTop=\nCodierung=cp1252\n"
    "[Calculator]\nRotate=%1\nFlip=%2\n"
    "[Spalte1]\nTitel=Ref\nFeld=Symbol\n[Spalte2]\nTitel=X\nFeld=PosX\n[Spalte3]\nTitel=Y\nFeld=PosY\n"
    "[Spalte4]\nTitel=Seite\nFeld=Top\n[Spalte5]\nTitel=Info\nFeld=Bemerkung\nErsetzen1=|leer\n";

TEST_F(ExportVorlage, PlacementFilesRotateMirrorAndEncode)
{
    // Fixes the decimal mark to a point; the rows below expect "2.0" whatever the machine is set
    // to.
    LocaleGuard machine(QStringLiteral("C"));
    Template(QStringLiteral("Bestücker"), QString::fromLatin1(kPlacement).arg(QStringLiteral("270"), QStringLiteral("0")));
    Template(QStringLiteral("Gespiegelt"), QString::fromLatin1(kPlacement).arg(QStringLiteral("90"), QStringLiteral("1")));
    page->ExpVorlagePopup();
    EXPECT_TRUE(page->mnExpVorlage1->isEnabled());
    EXPECT_EQ(page->mnExpVorlage1->actions().size(), 2);

    // Turned by 270 without a flip, R1 moves from (1, 2) to (2, -1), which is the row expected
    // below.
    Run(QStringLiteral("Bestücker"));
    QList<QByteArray> all = Lines(QStringLiteral("pos.csv"));
    EXPECT_EQ(all.value(0), QByteArray("Ref;X;Y;Seite;Info"));
    // The positions' display format "0.0###" with the machine's decimal mark, as the file format says.
    EXPECT_TRUE(all.contains(QByteArray("R1;2.0;-1.0;1;leer")));
    EXPECT_TRUE(all.contains(QByteArray("V1;0.0;0.0;1;10\xB5" "F")));  // cp1252: one byte for µ
    EXPECT_EQ(all.size(), 1 + 8);  // X1 is not fitted
    for (const QByteArray& l : all) EXPECT_FALSE(l.startsWith("X1"));
    // The top file takes the project's name; R2 lies on the bottom.
    const QList<QByteArray> top = Lines(QStringLiteral("Verstärker_Top.csv"));
    EXPECT_EQ(top.size(), 1 + 7);
    for (const QByteArray& l : top) EXPECT_FALSE(l.startsWith("R2"));

    // Mirrored and turned by 90: (1, 2) -> (-1, 2) -> (-2, -1); the side column swaps.
    TTestResponder r;
    // The first run left pos.csv and the top file behind, so the second run asks twice. The
    // answers are queued before Run because the questions come up inside the trigger.
    r.ExpectMessage(QStringLiteral("existiert"), mrYes);
    r.ExpectMessage(QStringLiteral("existiert"), mrYes);
    Run(QStringLiteral("Gespiegelt"));
    all = Lines(QStringLiteral("pos.csv"));
    EXPECT_TRUE(all.contains(QByteArray("R1;-2.0;-1.0;0;leer")));
}

// The same export runs twice over an existing file: "No" must leave the old bytes, "Yes" must
// replace them.
TEST_F(ExportVorlage, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    Template(QStringLiteral("Liste"), QStringLiteral("[General]\nExportDatei=liste.csv\n[Spalte1]\nTitel=Ref\nFeld=Symbol\n"));
    const QString file = out + QStringLiteral("/liste.csv");
    WriteTestFile(file, QByteArray("alt\n"));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("existiert"), mrNo);
        Run(QStringLiteral("Liste"));
    }
    EXPECT_EQ(ReadTestFile(file), QByteArray("alt\n"));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("existiert"), mrYes);
        Run(QStringLiteral("Liste"));
    }
    EXPECT_TRUE(ReadTestFile(file).startsWith("Ref\n"));
    // Comparing the whole folder listing also shows that no temporary or backup file stays behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("liste.csv")});
}

TEST_F(ExportVorlage, TemplateTargetsOutsideTheFolderNeedTheUsersChoice)
{
    // Lies beside the export folder, so "../draussen.csv" and the absolute path in the second
    // template both mean this one file.
    const QString outside = w.Dir() + QStringLiteral("/draussen.csv");
    Template(QStringLiteral("Weg"), QStringLiteral("[General]\nExportDatei=../draussen.csv\n[Spalte1]\nTitel=Ref\nFeld=Symbol\n"));
    {
        TTestResponder r;
        // The save dialog takes the place of the refused target. An empty answer stands for
        // cancelling, after which nothing may be written.
        r.ExpectFile(TDialogKind::SaveFile, QString(), QString());  // cancelled
        Run(QStringLiteral("Weg"));
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    Template(QStringLiteral("Absolut"), QStringLiteral("[General]\nExportDatei=") + outside + QStringLiteral("\n[Spalte1]\nTitel=Ref\nFeld=Symbol\n"));
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::SaveFile, QString(), QString());
        Run(QStringLiteral("Absolut"));
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    // The user may pick the place in the dialog.
    const QString picked = w.Dir() + QStringLiteral("/gewaehlt.csv");
    {
        TTestResponder r;
        // The picked file is outside the export folder as well, yet it is written, because the
        // user chose it.
        r.ExpectFile(TDialogKind::SaveFile, QString(), picked);
        Run(QStringLiteral("Absolut"));
    }
    EXPECT_TRUE(ReadTestFile(picked).startsWith("Ref\n"));
}

// In order: an unknown field, a number type on the text field Symbol, a rotation that is no
// quarter turn, a column with neither field nor value, and a template without columns.
TEST_F(ExportVorlage, BadTemplatesStopBeforeAnyFile)
{
    const char* const bad[] = {
        "[General]\nExportDatei=a.csv\n[Spalte1]\nTitel=Ref\nFeld=Gibtsnicht\n",
        "[General]\nExportDatei=a.csv\n[Spalte1]\nTitel=Ref\nFeld=Symbol\nTyp=Float\n",
        "[General]\nExportDatei=a.csv\n[Calculator]\nRotate=45\n[Spalte1]\nTitel=Ref\nFeld=Symbol\n",
        "[General]\nExportDatei=a.csv\n[Spalte1]\nTitel=Ref\n",
        "[General]\nExportDatei=a.csv\n",
    };
    int n = 0;
    for (const char* t : bad) {
        // A fresh name per case keeps Run from clicking an earlier template, since those stay in
        // the folder.
        const QString name = QStringLiteral("Bad%1").arg(++n);
        Template(name, QLatin1String(t));
        Run(name);
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/a.csv"))) << t;
    }
}

TEST_F(ExportVorlage, ColumnsWithSeparatorsFormatsAndJson)
{
    // Gives the variant of R5 a "Bauform" entry. The template asks for "bauform" in lower case, so
    // the key lookup must ignore case.
    w.Value("UPDATE bauteilvariante SET TecData=? WHERE ID=?", {QStringLiteral(R"({ "Uf [V]" : "1", "Bauform" : "SMD" })"), w.Ids().var1N4148SOD80});
    // "\\t" reaches the ini file as a backslash and a t, which the export turns into a real tab.
    // The fixed value loses its outer blanks, and the quote inside it makes the export wrap the
    // cell and double the quote.
    Template(QStringLiteral("Spalten"),
             QStringLiteral("[General]\nSeparator=\\t\nDecimalSeparator=,\nExportDatei=s.txt\n"
                            "[Spalte1]\nTitel=Ref\nFeld=Symbol\n[Spalte2]\nTitel=Menge\nFeld=Menge\nFormat=0.00\n"
                            "[Spalte3]\nTitel=Bauform\nFeld=BV_TecData.bauform\nIfNULL=?\n[Spalte4]\nTitel=Fest\nWert= a\"b \n"
                            "[Spalte5]\nTitel=Projekt\nFeld=PR_Auftrag\n"));
    Run(QStringLiteral("Spalten"));
    const QList<QByteArray> l = Lines(QStringLiteral("s.txt"));
    EXPECT_EQ(l.value(0), QByteArray("Ref\tMenge\tBauform\tFest\tProjekt"));
    EXPECT_TRUE(l.contains(QByteArray("R5\t2,00\tSMD\t\"a\"\"b\"\tA-7"))) << l.join('|').toStdString();
    // C1 has no "Bauform", so IfNULL supplies the "?".
    EXPECT_TRUE(l.contains(QByteArray("C1\t1,00\t?\t\"a\"\"b\"\tA-7"))) << l.join('|').toStdString();
}

}  // namespace
