// The built-in text list, its escapes, the "|"-lists and the language files
// that replace single texts.
#include "support/Files.h"
#include "common/GridContext.h"
#include "common/LangConst.h"
#include "db/AppContext.h"
#include "platform/core/StringList.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Fills a fresh list on each call, so a test may change its copy and still compare with the
// original texts.
TStringList BuiltIn()
{
    TStringList list;
    SetLangConstText(list);
    return list;
}

}  // namespace

TEST(LangConst, BuiltInTextsByNumber)
{
    const TStringList list = BuiltIn();
    // An ASSERT, because the cases below index up to 177 and would run past the end of a shorter
    // list.
    ASSERT_EQ(list.Count(), 178);
    struct Case {
        int n;
        const char* text;
    };
    // Covers both ends of the list, some empty slots, umlauts and quotes. Text 41 holds its line
    // break as the four characters \r\n, since the list keeps the escapes.
    const Case cases[] = {
        {0, "Ja"},
        {1, "Nein"},
        {8, "Löschen"},
        {19, "Es wurde keine offenen Ware für den Lieferant \"Reichelt\" gefunden."},
        {41, "Der Import löscht alle Daten der ausgewählten Tabellen und fügt die aus der Datei ein.\\r\\n"
             "Wollen Sie wirklich den Import starten?"},
        {51, ""},
        {52, ""},
        {53, ""},
        {57, "Bitte Bezeichnung eingeben!"},
        {76, "n.v. CSV Import"},
        {86, "Einzelfehler|Kundenfehler|Aufbaufehler|Lötfehler|Softwareupdate|Firmwareupdate|Dokuupdate"},
        {155, ""},
        {163, ""},
        {164, "n.v. Vanto"},
        {168, "Wollen Sie wirklich alle \"%s\" TecData Parameter komplett löschen?"},
        {176, ""},
        {177, "Es sind Bauteile ohne bekanntem Lagerbestand in der Liste. Wollen Sie diese Bauteile ebenfall mit "
              "bestellen?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list[c.n], QString::fromUtf8(c.text)) << c.n;
        EXPECT_EQ(LangConstBuiltIn(c.n), list[c.n]) << c.n;
    }
    EXPECT_EQ(LangConstBuiltIn(178), QString());
}

TEST(LangConst, ReadersWithoutAListUseTheBuiltInTexts)
{
    // Both contexts hold their own pointer, and other tests in the process see the same ones. The
    // checks in between are EXPECTs: a failed ASSERT would return before the pointers are put
    // back.
    TStringList* savedApp = AppContext().LangConstList;
    TStringList* savedGrid = GridContext().LangConstList;
    AppContext().LangConstList = nullptr;
    GridContext().LangConstList = nullptr;
    const TStringList list = BuiltIn();
    EXPECT_EQ(GridLangCount(), 178);
    for (int n = 0; n < list.Count(); ++n) {
        // The raw readers hand out the text with its escapes; LangConstText is the one that
        // resolves them.
        EXPECT_EQ(GridLangRaw(n), list[n]) << n;
        EXPECT_EQ(LangConstRaw(n), list[n]) << n;
        EXPECT_EQ(LangConstText(n), UnescapeLangText(list[n])) << n;
    }
    // Text 14: two line feeds, the placeholder left for the caller.
    const QString t14 = LangConstText(14);
    // Each stored \r\n becomes a single line feed, so two of them leave two line feeds and no
    // carriage return.
    EXPECT_EQ(t14.count(QLatin1Char('\n')), 2);
    EXPECT_FALSE(t14.contains(QLatin1Char('\\')));
    EXPECT_FALSE(t14.contains(QLatin1Char('\r')));
    EXPECT_TRUE(t14.contains("%1"));
    EXPECT_EQ(t14.arg("3 MB"), QString::fromUtf8("Bild ist zu groß und kann nicht in die Datenbank aufgenommen "
                                                 "werden!\nGröße: 3 MB\nSoll es verkleinert werden?"));
    AppContext().LangConstList = savedApp;
    GridContext().LangConstList = savedGrid;
}

TEST(LangConst, UnescapeRunsFourReplacementsInOrder)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    // The order is \r\n, \n, \r, then the doubled backslash. If \n went first, "a\r\nb" would keep
    // a carriage return. In C:\\n the second backslash and the n become a line feed; the one
    // backslash left has no partner and stays.
    const Case cases[] = {
        {R"(a\r\nb)", "a\nb"},
        {R"(a\nb)", "a\nb"},
        {R"(a\rb)", "a\rb"},
        {R"(a\\b)", "a\\b"},
        {R"(C:\\n)", "C:\\\n"},  // the line-feed replacement runs before the backslash one
        {R"(C:\\Daten)", "C:\\Daten"},
        {R"(a\\\\b)", "a\\\\b"},
        {"ohne", "ohne"},
    };
    for (const Case& c : cases) EXPECT_EQ(UnescapeLangText(c.stored), QString(c.shown)) << c.stored;
}

TEST(LangConst, PipeListsGiveTheirItems)
{
    const TStringList list = BuiltIn();
    EXPECT_EQ(SplitLangList(list[63]), (QStringList{"ja", "ja-x", "nein", "nicht relevant"}));
    // An unquoted blank would split "2. Wahl" in two, so the stored text has to quote such items.
    const QStringList zustand = SplitLangList(list[67]);
    ASSERT_EQ(zustand.size(), 7);
    EXPECT_EQ(zustand[1], "2. Wahl");
    EXPECT_EQ(zustand[5], "nicht lieferbar");
    EXPECT_EQ(SplitLangList(list[122]), (QStringList{"Einzel-/Unterbaugruppe", QString::fromUtf8("Komplettgerät")}));
    EXPECT_EQ(SplitLangList(list[169]), (QStringList{"ja", "nein"}));
    // Outside quotes a blank ends an item; blanks around items are skipped; "" is one quote.
    EXPECT_EQ(SplitLangList("a b|c"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(SplitLangList(" x | y "), (QStringList{"x", "y"}));
    EXPECT_EQ(SplitLangList(R"("sagt ""ja"""|z)"), (QStringList{"sagt \"ja\"", "z"}));
    // An empty text gives no items at all, not one empty item.
    EXPECT_EQ(SplitLangList(""), QStringList());
}

TEST(LangConst, LanguageFilesReplaceOnlyNonEmptyTexts)
{
    TestTempDir dir;
    TStringList list = BuiltIn();
    // A language file that does not exist leaves the texts alone and raises no error.
    LoadLangConstText(list, dir.File("<no File>"));
    EXPECT_EQ(list, BuiltIn());

    const QString a = dir.File("Lang_A.txt");
    // Of two lines with the same name the first counts, so text 8 becomes "Delete". "Strings.57="
    // is empty and replaces nothing, and "057" is not taken as 57. Number 200 is skipped and must
    // not make the list longer.
    WriteTestFile(a, "\xEF\xBB\xBF"
                 "Strings.0=Yes\n"
                 "strings.1=No\n"  // names without case
                 "Strings.8=Delete\n"
                 "STRINGS.8=second line of the same name\n"
                 "Strings.9=Really delete the record?\n"
                 "Strings.14=Too big\\r\\nSize: %1\n"
                 "Strings.57=\n"
                 "Strings.057=leading zero\n"
                 "Strings.200=beyond the list\n"
                 "frmX.lbA=a=b\n"
                 "a line without a name\n");
    LoadLangConstText(list, a);
    ASSERT_EQ(list.Count(), 178);
    EXPECT_EQ(list[0], "Yes");
    EXPECT_EQ(list[1], "No");
    EXPECT_EQ(list[8], "Delete");
    EXPECT_EQ(list[9], "Really delete the record?");
    EXPECT_EQ(list[14], "Too big\\r\\nSize: %1");  // kept as stored
    EXPECT_EQ(list[57], "Bitte Bezeichnung eingeben!");

    // A second file on top: texts it lacks keep the first file's.
    const QString b = dir.File("Lang_B.txt");
    WriteTestFile(b, "Strings.0=Tak\nStrings.10=<Nowy>\n");
    // Loading does not go back to the built-in texts first. Text 9 is missing here and so stays as
    // the first file set it; to switch languages cleanly a caller has to start from a fresh
    // built-in list.
    LoadLangConstText(list, b);
    EXPECT_EQ(list[0], "Tak");
    EXPECT_EQ(list[1], "No");
    EXPECT_EQ(list[9], "Really delete the record?");
    EXPECT_EQ(list[10], "<Nowy>");
}

TEST(LangConst, SavingKeepsTheFilesOtherLines)
{
    TestTempDir dir;
    const QString file = dir.File("Lang_EN.txt");
    WriteTestFile(file, "frmX=Window\nfrmX.lbA=a=b\nfree text\nstrings.0=old\nStrings.0=older\n");
    TStringList list = BuiltIn();
    list.SetStrings(0, "Yes");
    SaveLangConstText(list, file);
    SaveLangConstText(list, file);  // a second save replaces, never appends again

    const QByteArray bytes = ReadTestFile(file);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split('\n', Qt::SkipEmptyParts);
    // Texts 1 to 177 had no line and are appended, which makes 182 lines.
    ASSERT_EQ(lines.size(), 5 + 177);  // five lines kept, text 0 in the first of its two lines
    EXPECT_EQ(lines[0], "frmX=Window");
    EXPECT_EQ(lines[1], "frmX.lbA=a=b");
    EXPECT_EQ(lines[2], "free text");
    // The line is found without regard to case but rewritten with the usual spelling. Loading
    // takes the first of two equal names, so the new text wins over the "older" line below it.
    EXPECT_EQ(lines[3], "Strings.0=Yes");
    EXPECT_EQ(lines[4], "Strings.0=older");
    EXPECT_EQ(lines[5], "Strings.1=Nein");
    EXPECT_TRUE(lines.contains("Strings.51="));  // empty texts keep their line
    // The escapes are written as stored; a real line feed would break the entry into two lines.
    EXPECT_TRUE(lines.contains("Strings.14=" + BuiltIn()[14]));

    TStringList back;
    // The list needs its 178 entries beforehand, as loading does not add any. The "x" shows which
    // of them the file left alone.
    for (int i = 0; i < 178; ++i) back.Add("x");
    LoadLangConstText(back, file);
    EXPECT_EQ(back[0], "Yes");
    EXPECT_EQ(back[14], BuiltIn()[14]);
    EXPECT_EQ(back[51], "x");  // an empty value replaces nothing
}
