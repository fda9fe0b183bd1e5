// Program version texts, date codes, version comparison and the build texts.
#include "app/Version.h"

#include <QDate>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVersionNumber>
#include <gtest/gtest.h>

namespace {

TEST(Version, ProgramVersionNamesARealBuildDayNotBeforeItsSchema)
{
    const QRegularExpressionMatch m =
        QRegularExpression("^(\\d+)\\.(\\d+)\\.(\\d\\d)([1-9A-C])(\\d\\d)$").match(ProgramVersion());
    ASSERT_TRUE(m.hasMatch()) << qPrintable(ProgramVersion());
    // The build part is the date code of a day that exists.
    const QDate day(2000 + m.captured(3).toInt(), m.captured(4).toInt(nullptr, 16), m.captured(5).toInt());
    ASSERT_TRUE(day.isValid()) << qPrintable(ProgramVersion());
    EXPECT_EQ(DateCode(day), m.captured(3) + m.captured(4) + m.captured(5));
    // A program never ships a schema newer than itself, and both compare as versions.
    bool ok = false;
    EXPECT_LE(CompareVersions(SchemaVersion(), ProgramVersion(), &ok), 0);
    EXPECT_TRUE(ok) << qPrintable(SchemaVersion());
    EXPECT_TRUE(SchemaVersion().startsWith(QLatin1Char('V')));
    // The text adds the word size of the running program.
    EXPECT_EQ(ProgramVersionText(), ProgramVersion() + "-" + QString::number(QSysInfo::WordSize));
}

TEST(Version, DateCodes)
{
    const struct { QDate date; const char* code; } cases[] = {
        {QDate(2024, 8, 27), "24827"}, {QDate(2024, 12, 5), "24C05"}, {QDate(2023, 10, 4), "23A04"},
        {QDate(2030, 1, 1), "30101"}, {QDate(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DateCode(c.date), c.code) << qPrintable(c.date.toString());
}

TEST(Version, ComparisonReadsTheBuildAsHexadecimal)
{
    const struct { const char* a; const char* b; int sign; bool ok; } cases[] = {
        {"V4.2.23A04", "V4.2.23A04", 0, true},
        {"v4.2.23a04", "4.2.23A04", 0, true},     // case and "V" do not matter
        {"4.2.23A04", "4.2.23904", 1, true},      // October after September: $A > $9
        {"4.2.24827", "V4.2.23A04", 1, true},
        {"4.2.24C05", "4.2.24827", 1, true},
        {"4.1.29C31", "4.2.10101", -1, true},     // minor before build
        {"3.9.29C31", "4.0.10101", -1, true},
        {"4.2", "4.2.24827", 0, false},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        const int r = CompareVersions(c.a, c.b, &ok);
        EXPECT_EQ(ok, c.ok) << c.a << " " << c.b;
        if (c.ok) {
            EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
        }
    }
}

TEST(Version, WidgetSetTexts)
{
    const struct { int n; const char* text; } cases[] = {
        {0, "GTK widget set"}, {1, "GTK 2 widget set"}, {3, "Win32/Win64 widget set"}, {4, "WinCE widget set"},
        {5, "Carbon widget set"}, {6, "QT widget set"}, {9, "fpGUI widget set"}, {2, "Other gui"}, {7, "Other gui"},
    };
    for (const auto& c : cases) EXPECT_EQ(TVersionInfo::WidgetSetText(c.n), c.text) << c.n;
    EXPECT_EQ(TVersionInfo().WidgetSetText(), "QT widget set");
}

TEST(Version, CompileDateText)
{
    const QLocale en(QLocale::English);
    EXPECT_EQ(TVersionInfo::CompileDateText("2024/08/27 08:12:26", en), "27.Aug.2024 08:12:26");
    EXPECT_EQ(TVersionInfo::CompileDateText("2025/01/05 23:59:00", en), "05.Jan.2025 23:59:00");
    EXPECT_EQ(TVersionInfo::CompileDateText("27.08.2024", en), "");
    // The build's own time is readable.
    const QString own = TVersionInfo().CompileDateText(en);
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.[A-Z][a-z]{2}\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(own).hasMatch())
        << qPrintable(own);
    EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(BuildTime).hasMatch()) << BuildTime;
}

TEST(Version, BuildTexts)
{
    const TVersionInfo v;
    EXPECT_EQ(v.TargetText(), "x86_64 - Linux");
    EXPECT_EQ(v.TargetOSText(), "Linux");
    EXPECT_EQ(v.TargetCPUText(), "x86_64");
    EXPECT_TRUE(v.ToolkitVersionText().startsWith("Qt 6.")) << qPrintable(v.ToolkitVersionText());
    // Built with a Qt of the same major version that is not newer than the one it runs on.
    const QVersionNumber built = QVersionNumber::fromString(v.ToolkitVersionFixedText().mid(3));
    const QVersionNumber running = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    EXPECT_TRUE(v.ToolkitVersionFixedText().startsWith("Qt ")) << qPrintable(v.ToolkitVersionFixedText());
    EXPECT_EQ(built.majorVersion(), 6);
    EXPECT_EQ(built.majorVersion(), running.majorVersion());
    EXPECT_LE(QVersionNumber::compare(built, running), 0);
    EXPECT_TRUE(v.CompilerText().startsWith("GNU C++ ")) << qPrintable(v.CompilerText());
    EXPECT_FALSE(v.Found());
    EXPECT_EQ(v.FileVersionText(), "No build information available");
    EXPECT_EQ(v.ProductVersionText(), "No build information available");
    for (const QString& t : {v.CompilerText(), v.ToolkitVersionText(), v.CompileDateText(), v.WidgetSetText()})
        EXPECT_LE(t.size(), 255);
    // A revision is a number or hash; a working copy with changes is marked by a trailing "M" only.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]*M?$").match(BuildRevisionText()).hasMatch()) << qPrintable(BuildRevisionText());
    EXPECT_EQ(BuildRevisionText().endsWith('M'), BuildModified);
}

}  // namespace
