// Coded integer columns by their "|"-list texts, and the Info page's language
// buttons: every text written into "Lang_Save.txt", a file loaded at run time.
#include "settings/uCodedText.h"

#include "app/Globals.h"
#include "app/fMain.h"
#include "common/LangConst.h"
#include "db/AppContext.h"
#include "settings/SettingsPage.h"
#include "extras/ExtrasPage.h"
#include "extras/fCalcR.h"
#include "projects/fSchnell.h"
#include "settings/fKonfig.h"
#include "settings/uLangSaveForms.h"
#include "support/Files.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Checks the display texts of coded numbers, then takes the language buttons through a full round.
// The round saves all texts, compares the file with the program's list of forms, saves again,
// edits a copy and loads it through the file dialog. The steps build on each other: the second
// save is compared with the first, and the edited copy is made from that same text.
TEST(CodedText, ValuesShowTheirItemNames)
{
    // Numbers without a name in list 63 appear as digits, as 5 and -3 do, while 0 and NULL stay
    // blank.
    const std::pair<QVariant, const char*> rohs[] = {{1, "ja"},  {2, "ja-x"}, {4, "nicht relevant"}, {5, "5"},
                                                     {0, ""},    {QVariant(), ""}, {-3, "-3"}};
    for (const auto& [value, shown] : rohs) EXPECT_EQ(CodedText(value, 63), QString::fromUtf8(shown)) << shown;
    EXPECT_EQ(CodedText(2, 51), QStringLiteral("2")) << "an empty text shows the number";
}

TEST(LanguageButtons, SaveWritesEveryTextAndLoadSwitchesAtRunTime)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    const QString file = m->SettingsPage->LangSaveFileName();
    // Removes a file left from an earlier run, so that the text read below comes from this click.
    QFile::remove(file);
    m->SettingsPage->btnLangSave->click();
    const QString saved = QString::fromUtf8(ReadTestFile(file));
    for (const char* line : {"Strings.57=Bitte Bezeichnung eingeben!", "frmKonfig.lbHost=Host", "frmKonfig.tabLanguage=Sprache",
                             "frmParAdrkontakt.lbValText=Tab Name:", "frmParStatistik.lbValMemo=SQL-String:"})
        EXPECT_TRUE(saved.contains(QLatin1String(line))) << line;
    // Every form of the program is in the file, frames under their fixed names.
    const std::vector<TLangSaveForm> forms = ProgramLangSaveForms(m);
    // A lower bound, so that adding a form doesn't break the test.
    EXPECT_GE(forms.size(), 25u);
    for (const TLangSaveForm& f : forms) {
        // A form without a fixed name is filed under its class name less the first letter:
        // TfrmKonfig gives frmKonfig.
        const QString name = f.SaveName.isEmpty() ? f.ClassName.mid(1) : f.SaveName;
        // The line feed ties the name to the start of a line, and the dot or equals sign ends it.
        // A longer name with the same beginning is thus not taken for this form.
        EXPECT_TRUE(saved.contains(QLatin1Char('\n') + name + QLatin1Char('.')) ||
                    saved.contains(QLatin1Char('\n') + name + QLatin1Char('=')))
            << name.toStdString();
    }
    for (const char* line : {"frmCalcR.lbStrom=", "frmAdrInline_Lng.", "frmBVerwandt.", "frmTermParam."})
        EXPECT_TRUE(saved.contains(QLatin1String(line))) << line;
    EXPECT_FALSE(saved.contains(QStringLiteral("frmAdrInline="))) << "a frame is written under its fixed name only";
    EXPECT_FALSE(saved.contains(QStringLiteral("\nfrmTranslate"))) << "the translation editor is never written";
    // The kept tool windows stay, hidden; the others are gone again.
    ASSERT_TRUE(m->Extras->frmCalcR);
    ASSERT_TRUE(frmSchnell) << "the quick entry is a kept window too";
    EXPECT_FALSE(frmSchnell->isVisible());
    EXPECT_FALSE(m->Extras->frmCalcR->isVisible());
    EXPECT_FALSE(KonfigOpen());
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(file).absolutePath() + QStringLiteral("/Vanto_btn.bmp")));

    m->SettingsPage->btnLangSave->click();
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(file)), saved) << "a second save keeps every line in its place";
    m->Extras->btnCalcR->click();
    EXPECT_TRUE(m->Extras->frmCalcR->isVisible()) << "the kept window still opens from its button";

    // Loading an edited copy changes the texts of the running program.
    QString edited = saved;
    // One form text and one program string are changed, because the load has to reach both kinds.
    edited.replace(QStringLiteral("frmKonfig.lbHost=Host"), QStringLiteral("frmKonfig.lbHost=Rechner"));
    edited.replace(QStringLiteral("Strings.57=Bitte Bezeichnung eingeben!"), QStringLiteral("Strings.57=Name fehlt"));
    const QString english = w.Dir() + QStringLiteral("/Lang_Test.txt");
    WriteTestFile(english, edited.toUtf8());
    {
        // Each responder has its own block and is gone before the next one is set up.
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Open Language File"), QString());  // cancelled
        m->SettingsPage->btnLangLoad->click();
    }
    EXPECT_EQ(LangConstText(57), QStringLiteral("Bitte Bezeichnung eingeben!"));
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Open Language File"), english);
        m->SettingsPage->btnLangLoad->click();
    }
    // The chosen path is also kept in the settings, not just used for this one load.
    EXPECT_EQ(Settings.LanguageFile, english);
    EXPECT_EQ(LangConstText(57), QStringLiteral("Name fehlt"));
    // Created only after the load, so this shows that a newly built form picks up the loaded
    // texts.
    TfrmKonfig k(m);
    EXPECT_EQ(k.lbHost->text(), QStringLiteral("Rechner"));
}

}  // namespace
