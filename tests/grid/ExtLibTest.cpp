// The extension library: our own test libraries present, missing, refused,
// partial and answering "Error: ...".
#include "GridFixture.h"
#include "common/ExtLib.h"
#include "common/LogCapture.h"
#include "common/QxUtilK.h"
#include "platform/db/Connection.h"
#include "support/TempDir.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QToolButton>

namespace {
// Gives every test a dataset with one open row, a menu with three number items and a directory for
// library copies. The loaded library, its file name and the list of its functions are global, so
// the library is unloaded before and after each test and the name and list are cleared at the end.
// Tests choose a library by setting ExtDllFileName, and the next call that needs it then tries to
// load it.
class ExtLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ExtDllUnload(true);
        GridContext().MainWindow = &window;
        GridContext().DB = &db;
        ds.rows = {{1, "X", "", ""}};
        ds.Open();
        // Read-only from the start, so a test can see that the error code is written all the same
        // and the flag then restored.
        ds.FieldByName("RepFehler")->SetReadOnly(true);
        for (const char* n : {"mnHistRMA", "mnKVAuftrag", "mnProjAuftrag"}) popNrCode.addAction(n)->setObjectName(n);
    }
    void TearDown() override
    {
        ExtDllUnload(true);
        ExtDllFileName.clear();
        DLLFctList.Clear();
    }
    // Works on a copy, so changing the permissions never touches the built library.
    QString Install(const char* built, const QString& name, QFile::Permissions perms)
    {
        const QString target = dir.File(name);
        EXPECT_TRUE(QFile::copy(built, target));
        QFile::setPermissions(target, perms);
        return target;
    }
    QAction* Item(const char* name) { return popNrCode.findChild<QAction*>(name); }

    ContextGuard keep;
    TestTempDir dir;
    QWidget window;
    TZConnection db;
    TRowsDataset ds{"qHist", {{"ID", TFieldType::ftInteger}, {"RepFehler", TFieldType::ftString, 20},
                              {"RepNr", TFieldType::ftString, 20}, {"Auftrag", TFieldType::ftString, 20}}};
    QMenu popNrCode;
    QToolButton button;
};
// Group and others may read and execute, but only the owner may write, which is the condition for
// loading.
constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
}  // namespace

TEST_F(ExtLibTest, MissingLibraryLogsEveryAttemptAndTheButtonsFallBack)
{
    LogCapture log;
    ExtDllFileName = dir.File("LibVantoExt.so");
    QString text;
    ExtDllGetFct(text);
    EXPECT_EQ(text, "Error: DLL not found!");
    EXPECT_EQ(DLLFctList.Count(), 0);
    const QString line = "E: File \"" + dir.File("LibVantoExt.so") + "\" not loaded!";
    // Each failed attempt adds exactly one such line, so the count tells how often loading was
    // tried.
    EXPECT_EQ(log.Lines().count(line), 1);

    spGetErrorCodeClick(&ds);  // tries again, then does nothing
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(log.Lines().count(line), 2);
    spGetNrCodeClick(&button, &ds, TNrCode::KVAuftrag, &popNrCode);  // not offered: the library is not asked
    EXPECT_EQ(log.Lines().count(line), 2);
    // The menu shows only the item that belongs to the requested kind of number and hides the
    // other two.
    EXPECT_TRUE(Item("mnKVAuftrag")->isVisible());
    EXPECT_FALSE(Item("mnHistRMA")->isVisible());
    EXPECT_FALSE(Item("mnProjAuftrag")->isVisible());
    EXPECT_TRUE(Item("mnKVAuftrag")->isEnabled());
    // The action carries the dataset as a plain void pointer and has to be read back as the same
    // type.
    EXPECT_EQ(Item("mnKVAuftrag")->data().value<void*>(), static_cast<void*>(&ds));
    popNrCode.hide();

    GridContext().ReadOnlyMode = [] { return true; };
    spGetNrCodeClick(&button, &ds, TNrCode::RMACode, &popNrCode);
    EXPECT_TRUE(Item("mnHistRMA")->isVisible());
    // Read-only mode keeps the item in view but disables it.
    EXPECT_FALSE(Item("mnHistRMA")->isEnabled());
    popNrCode.hide();
}

TEST_F(ExtLibTest, PresentLibraryAnswersAndErrorsAreOnlyLogged)
{
    ExtDllFileName = Install(VANTO_EXTLIB_FULL, "LibVantoExt.so", OwnerOnly);
    LogCapture log;
    QString text;
    ExtDllGetFct(text);
    EXPECT_EQ(text, "GetDLLInfo|HistErrorCode|RMACode|KVAuftrag");
    EXPECT_EQ(DLLFctList.Count(), 4);
    ExtDllGetInfo(text);
    // The umlaut shows that text from the library arrives with its encoding intact.
    EXPECT_EQ(text, QString::fromUtf8("Testbibliothek ä"));

    spGetErrorCodeClick(&ds);
    EXPECT_EQ(ds.State(), dsEdit);
    // The row began with "X"; the library's answer "F-X" replaces it although the field is
    // read-only.
    EXPECT_EQ(ds.FieldByName("RepFehler")->AsString(), "F-X");
    EXPECT_TRUE(ds.FieldByName("RepFehler")->ReadOnly());  // the flag is set again
    ds.Post();

    ds.Edit();
    // This value makes the test library answer with an error. The text goes to the log, the row
    // stays out of edit mode with its old value, and the menu does not open as a substitute.
    ds.FieldByName("RepNr")->SetAsString("fail");
    ds.Post();
    spGetNrCodeClick(&button, &ds, TNrCode::RMACode, &popNrCode);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("RepNr")->AsString(), "fail");
    EXPECT_TRUE(log.Lines().contains("E: DLL Error: no number left"));
    EXPECT_FALSE(popNrCode.isVisible());

    spGetNrCodeClick(&button, &ds, TNrCode::KVAuftrag, &popNrCode);
    EXPECT_EQ(ds.FieldByName("Auftrag")->AsString(), "KV000042");
    ds.Post();
    spGetNrCodeClick(&button, &ds, TNrCode::KVAuftrag, &popNrCode);  // the same answer: no edit
    EXPECT_EQ(ds.State(), dsBrowse);

    GridContext().ReadOnlyMode = [] { return true; };
    ds.Edit();
    // With the flag off, only the read-only mode is left to stop the write.
    ds.FieldByName("RepFehler")->SetReadOnly(false);
    ds.FieldByName("RepFehler")->SetAsString("Y");
    ds.Post();
    spGetErrorCodeClick(&ds);  // read-only mode: nothing written
    EXPECT_EQ(ds.FieldByName("RepFehler")->AsString(), "Y");
}

TEST_F(ExtLibTest, PartialLibraryAndAFileOthersMayWrite)
{
    ExtDllFileName = Install(VANTO_EXTLIB_PARTIAL, "partial.so", OwnerOnly);
    QString text;
    ExtDllGetFct(text);
    EXPECT_EQ(text, "GetDLLInfo");
    text = "X";
    // A function the library does not offer returns false and leaves the caller's text as it was.
    EXPECT_FALSE(ExtDllHistErrorCode(&window, &db, text));
    EXPECT_EQ(text, "X");
    spGetNrCodeClick(&button, &ds, TNrCode::KVAuftrag, &popNrCode);  // not offered: the menu
    EXPECT_TRUE(WaitUntilVisible(&popNrCode));
    popNrCode.hide();
    // The partial library has to go first, so that the second half starts with nothing loaded.
    ExtDllUnload(true);

    LogCapture log;
    // One extra write bit for the group is enough for a refusal. The caller gets the same answer
    // as for a missing file, and only the log tells the two apart.
    ExtDllFileName = Install(VANTO_EXTLIB_FULL, "shared.so", OwnerOnly | QFile::WriteGroup);
    ExtDllGetFct(text);
    EXPECT_EQ(text, "Error: DLL not found!");
    EXPECT_FALSE(ExtDllLoaded());
    EXPECT_TRUE(log.Lines().contains("E: File \"" + ExtDllFileName + "\" may be written by other users"));
}

TEST_F(ExtLibTest, ABareNameIsLookedForBesideTheExecutableOnly)
{
    SetExeDir(dir.Path());
    ExtDllFileName.clear();
    // Without a configured name the default one is used, in the executable's directory.
    EXPECT_EQ(ExtDllPath(), dir.File("LibVantoExt.so"));
    ExtDllFileName = "libm.so.6";  // on the search path, but not beside the executable
    QString text;
    ExtDllGetFct(text);
    // The system loader would find this library by its bare name, so the check fails if the name
    // is passed on without the directory.
    EXPECT_FALSE(ExtDllLoaded());
    Install(VANTO_EXTLIB_FULL, "LibVantoExt.so", OwnerOnly);
    ExtDllFileName.clear();
    ExtDllGetFct(text);
    EXPECT_TRUE(ExtDllLoaded());
    // TearDown of this fixture does not reset the directory, so the test does it itself.
    SetExeDir(QString());
}
