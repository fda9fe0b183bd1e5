// The ini keys of the settings dialog without widgets: clamps, the protocol
// spelling, the old key name, the language files, the ISO level and the
// masked password of the raw page.
#include "settings/uKonfigIni.h"

#include "platform/core/IniFile.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Feeds short ini texts through the reading and writing functions of the settings dialog and
// checks what comes back. Ini builds a TMemIniFile from text, RoundTrip sends it through
// ReadKonfigIni and WriteKonfigIni and returns the resulting text, and Key parses such a text
// again to look up one value. What gets saved is checked on that text, what the pages show
// directly on the TKonfigIni. Clamping, the ISO level and the masking of secrets are also called
// on their own, the masking on raw text because comments and spacing count there.
std::unique_ptr<TMemIniFile> Ini(const QString& text)
{
    auto ini = std::make_unique<TMemIniFile>(QString());
    ini->SetStrings(text.split(QLatin1Char('\n')));
    return ini;
}

// The text after reading it into the dialog's values and writing them back.
QString RoundTrip(const QString& text, int isoItem = -1)
{
    // Values are written into the same object they were read from, so keys the writer leaves alone
    // survive. The default isoItem of -1 stands for not connected and leaves the ISO key as it
    // was.
    auto ini = Ini(text);
    const TKonfigIni v = ReadKonfigIni(*ini);
    WriteKonfigIni(*ini, v, isoItem);
    return KonfigIniText(*ini);
}

QString Key(const QString& text, const char* section, const char* key)
{
    // The default tells an absent key from one that is present but blank.
    return Ini(text)->ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("<missing>"));
}

TEST(KonfigIni, ScaleAndPixelSizeAreClamped)
{
    // The range is 100 to 150: "200" becomes 150, "90" becomes 100, and text that is no number
    // also gives 100.
    const std::pair<const char*, int> scale[] = {{"90", 100}, {"200", 150}, {"abc", 100}, {"", 100}, {"120", 120}, {"999", 150}};
    for (const auto& [text, expected] : scale) EXPECT_EQ(ClampScale(QLatin1String(text)), expected) << text;

    // Comma and point are both accepted. Zero, negative and unreadable input give 0.0, while a
    // small positive value is raised, so "0,1" becomes 0.254; the top is 3.0. Output has one to
    // three decimals: "0.3333" gives 0.333.
    const std::pair<const char*, const char*> pixel[] = {{"0,1", "0.254"}, {"5", "3.0"},   {"-1", "0.0"},  {"0", "0.0"},
                                                         {"0,5", "0.5"},   {"1.25", "1.25"}, {"x", "0.0"}, {"0.3333", "0.333"}};
    for (const auto& [text, expected] : pixel)
        EXPECT_EQ(Format2DPixel(Clamp2DPixel(QLatin1String(text))), QLatin1String(expected)) << text;
    // The separator can be chosen for output; without it a point is written.
    EXPECT_EQ(Format2DPixel(0.5, QLatin1Char(',')), QStringLiteral("0,5"));
}

TEST(KonfigIni, KeysAreNormalisedOnTheWayBack)
{
    struct Case {
        const char* name;
        const char* text;
        const char* section;
        const char* key;
        const char* saved;  // "<missing>": the key is gone
    };
    // Each text makes one full round trip. With only TabeSaveSort=1 the reader ticks the box, the
    // writer saves TableSaveSort=1 and the old key disappears; if both keys exist, the 0 under the
    // new name wins over the old 1.
    const Case cases[] = {
        {"list protocol in capitals", "[DB]\nProtocol=MYSQL-5", "DB", "Protocol", "mysql-5"},
        {"mssql by its list name", "[DB]\nProtocol=mssql", "DB", "Protocol", "FreeTDS_MsSQL>=2005"},
        {"own protocol list as typed", "[DB]\nProtocol=mysql;1;`", "DB", "Protocol", "mysql;1;`"},
        {"old sort key ticks the box", "[Programm]\nTabeSaveSort=1", "Programm", "TableSaveSort", "1"},
        {"old sort key is dropped", "[Programm]\nTabeSaveSort=1", "Programm", "TabeSaveSort", "<missing>"},
        {"new sort key wins", "[Programm]\nTableSaveSort=0\nTabeSaveSort=1", "Programm", "TableSaveSort", "0"},
        {"log level below the list", "[Programm]\nLogInFile=-3", "Programm", "LogInFile", "0"},
        {"log level above the list", "[Programm]\nLogInFile=7", "Programm", "LogInFile", "2"},
        {"scaling written clamped", "[Programm]\nScaleFormular=999", "Programm", "ScaleFormular", "150"},
        {"empty user as a blank", "[DB]\nUser=", "DB", "User", " "},
        {"missing key as a blank", "", "Telefon", "EXE", " "},
        {"English language", "[Programm]\nLanguageFile=Lang_EN.txt", "Programm", "LanguageFileLCL", " "},
        {"Polish language", "[Programm]\nLanguageFile=Lang_PL.txt", "Programm", "LanguageFileLCL", "lclstrconsts.pl.po"},
        {"unknown language is item 0", "[Programm]\nLanguageFile=Lang_XX.txt", "Programm", "LanguageFile", " "},
        {"phone way stays", "[Telefon]\nWaehlart=1", "Telefon", "Waehlart", "1"},
        {"not connected: ISO key untouched", "[Programm]\nISO9001Konform=2", "Programm", "ISO9001Konform", "2"},
        {"keys no page has pass", "[DB_Properties]\ncompress=1", "DB_Properties", "compress", "1"},
    };
    for (const Case& c : cases) {
        // For a blank the search runs from the preceding line break to the following one, so
        // LanguageFile cannot match inside LanguageFileLCL. That branch does not look at the
        // section.
        const QString saved = RoundTrip(QLatin1String(c.text));
        // The reader trims, so a single blank is looked for as written.
        if (QLatin1String(c.saved) == QLatin1String(" "))
            EXPECT_TRUE(saved.contains(QLatin1Char('\n') + QLatin1String(c.key) + QStringLiteral("= \n"))) << c.name;
        else
            EXPECT_EQ(Key(saved, c.section, c.key), QLatin1String(c.saved)) << c.name;
    }

    // What the pages show for those texts.
    EXPECT_TRUE(ReadKonfigIni(*Ini("[Programm]\nTabeSaveSort=1")).TableSaveSort);
    // The temporary ini object lives to the end of the full expression, long enough for the read.
    EXPECT_FALSE(ReadKonfigIni(*Ini("[Programm]\nTableSaveSort=0\nTabeSaveSort=1")).TableSaveSort);
    // Scaling is shown as it stands in the file and clamped only on writing: 999 here, 150 in the
    // table above.
    EXPECT_EQ(ReadKonfigIni(*Ini("[Programm]\nScaleFormular=999")).ScaleFormular, QStringLiteral("999"));
    EXPECT_EQ(ReadKonfigIni(*Ini("[DB]\nProtocol=mssql")).Protocol, QStringLiteral("FreeTDS_MsSQL>=2005"));
    // The log level, unlike the scaling, is already limited when read, because it selects a list
    // item from 0 to 2.
    EXPECT_EQ(ReadKonfigIni(*Ini("[Programm]\nLogInFile=7")).LogInFile, 2);
    // String keys show empty, not the start-up defaults.
    const TKonfigIni empty = ReadKonfigIni(*Ini(""));
    EXPECT_TRUE(empty.Caption.isEmpty());
    EXPECT_TRUE(empty.ATStart.isEmpty());
    // Scaling is the exception among the texts: a missing key shows 100.
    EXPECT_EQ(empty.ScaleFormular, QStringLiteral("100"));
    EXPECT_EQ(empty.Language, 0);
    EXPECT_EQ(empty.Waehlart, 0);
    EXPECT_EQ(empty.LogInFile, 0);
}

TEST(KonfigIni, IsoLevelCombinesRowAndKey)
{
    struct Case {
        int row;
        bool keyExists;
        int key;
        int shown;
    };
    // The higher of row and key wins, then the result is held within 0 to 2: row 0 with key 9
    // gives 2, row 0 with key -4 gives 0. Without a key its number is ignored, so row 0 with 2
    // stays 0.
    const Case cases[] = {{1, true, 2, 2}, {1, true, 0, 1}, {0, true, 1, 1}, {0, false, 2, 0},
                          {1, false, 0, 1}, {0, true, -4, 0}, {0, true, 9, 2}};
    // On failure row and key are printed without a separator: row 1 with key 2 reads "12".
    for (const Case& c : cases) EXPECT_EQ(CombinedIsoLevel(c.row, c.keyExists, c.key), c.shown) << c.row << c.key;
    // Connected, the selected item is written.
    EXPECT_EQ(Key(RoundTrip(QStringLiteral("[Programm]\nISO9001Konform=0"), 2), "Programm", "ISO9001Konform"),
              QStringLiteral("2"));
}

TEST(KonfigIni, RawPageSecretsAreMaskedAndComeBack)
{
    // The same key names appear under [Other] and [db], in different case and with blanks around
    // them, so a match has to depend on the section but not on spelling or padding.
    const QString text =
        QStringLiteral("; Notiz\n[Other]\nPassword=bleibt\nSecretKey=auch\n[db]\n  Password = Geheim42 \nUser=anna\nsecretkey=S0Schl=\n");
    const QString masked = MaskIniSecrets(text);
    EXPECT_FALSE(masked.contains(QStringLiteral("Geheim42")));
    EXPECT_FALSE(masked.contains(QStringLiteral("S0Schl")));
    EXPECT_TRUE(masked.contains(QStringLiteral("Password=bleibt"))) << "only the database section";
    EXPECT_TRUE(masked.contains(QStringLiteral("SecretKey=auch")));
    EXPECT_EQ(Key(masked, "DB", "Password"), QLatin1String(kPasswordMask));
    EXPECT_EQ(Key(masked, "DB", "SecretKey"), QLatin1String(kPasswordMask));
    // Only the first equals sign separates key and value; the one at the end belongs to the
    // secret.
    EXPECT_EQ(IniSecretKey(text), QStringLiteral("S0Schl="));
    // Blanks are removed on both sides because restored lines need not keep their padding. All
    // else, including the comment line and the order, has to match.
    EXPECT_EQ(UnmaskIniSecrets(masked, QStringLiteral("Geheim42"), QStringLiteral("S0Schl=")).remove(QLatin1Char(' ')),
              QString(text).remove(QLatin1Char(' ')));
    // A typed value is the new one; an empty one stays empty.
    EXPECT_EQ(Key(UnmaskIniSecrets(QStringLiteral("[DB]\nPassword=neu\nSecretKey=K2"), QStringLiteral("alt"), QStringLiteral("K1")), "DB",
                  "Password"),
              QStringLiteral("neu"));
    // Both secrets are handled separately: a typed key replaces K1 just as the typed password
    // replaces the old one.
    EXPECT_EQ(Key(UnmaskIniSecrets(QStringLiteral("[DB]\nPassword=neu\nSecretKey=K2"), QStringLiteral("alt"), QStringLiteral("K1")), "DB",
                  "SecretKey"),
              QStringLiteral("K2"));
    // An empty secret gets no mask; with one it would look as if a value were stored.
    EXPECT_EQ(MaskIniSecrets(QStringLiteral("[DB]\nPassword=\nSecretKey=")), QStringLiteral("[DB]\nPassword=\nSecretKey="));
    // Lines that do not change keep their spacing exactly.
    EXPECT_EQ(UnmaskIniSecrets(QStringLiteral("[DB]\nPassword =  x  "), QStringLiteral("y"), QStringLiteral("k")),
              QStringLiteral("[DB]\nPassword =  x  "));
}

}  // namespace
