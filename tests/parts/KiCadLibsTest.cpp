// KiCad symbol libraries and footprint references: the scan of real library
// files lists exactly their top-level symbols, a library is read again only
// when its file changed, the first folder wins; the package's footprint editor
// on the real main window offers the footprints of its library and stores the
// lines as "F1", "F2"...
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "common/fMemoEdit.h"
#include "parts/CasePage.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "db/AppContext.h"
#include "platform/widgets/DBControls.h"
#include "parts/uECadRefs.h"
#include "parts/uLibraries.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QApplication>
#include <QAbstractItemView>
#include <gtest/gtest.h>

namespace {

// No slash at the end here, unlike kFootprints below: the tests add "/" themselves before a symbol
// file's name, while the footprint calls get their folder with the slash already on it.
const QString kSymbols = QStringLiteral(VANTO_FIXTURES "/kicad/symbols");
const QString kFootprints = QStringLiteral(VANTO_FIXTURES "/kicad/footprints/");

// The names of the lines `  (symbol "NAME"` at depth one, as the files are laid out.
QStringList TopLevelLines(const QString& file)
{
    // EXPECT instead of ASSERT, because a fatal assertion returns without a value and can't stand
    // in a function that returns a list. A file that fails to open gives an empty list.
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList names;
    // Exactly two spaces before the parenthesis tell a library's own symbols from the units nested
    // in them, which are indented deeper. This works by layout alone, so it is an independent
    // check on the real parser but holds just for files laid out this way.
    static const QRegularExpression head(QStringLiteral("^  \\(symbol \"([^\"]*)\""));
    for (const QByteArray& line : f.readAll().split('\n'))
        if (const auto m = head.match(QString::fromUtf8(line)); m.hasMatch()) names << m.captured(1);
    return names;
}

// A failed ASSERT leaves this helper and not the calling test, which runs on without the file. The
// QFile closes on return, so the data is on disk before the caller scans the folder.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(KiCadLibs, RealLibrariesListExactlyTheirTopLevelSymbols)
{
    TLibs libs(kSymbols);
    TStringList names;
    libs.GetLibNames(names);
    // The names come sorted and without their file extension, and a line break follows the last
    // one too.
    EXPECT_EQ(names.Text(), QStringLiteral("Driver_TEC\nMotor\nRegulator_Current\nTransistor_IGBT\nTriac_Thyristor\n"));
    // Fixed counts beside the comparison with the files' lines: if the parser and TopLevelLines
    // both missed the same symbols, the lists would still agree, but the number would not.
    const QMap<QString, int> counts{{"Regulator_Current", 2}, {"Transistor_IGBT", 2}, {"Driver_TEC", 2},
                                    {"Triac_Thyristor", 45}, {"Motor", 22}};
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        TStringList symbols;
        libs.GetSymbols(it.key(), nullptr, symbols);
        EXPECT_EQ(symbols.Count(), it.value());
        QStringList got;
        for (int i = 0; i < symbols.Count(); ++i) got << symbols[i];
        // Compares the order as well as the names: symbols must come in the sequence they have in
        // the file.
        EXPECT_EQ(got, TopLevelLines(kSymbols + QLatin1Char('/') + it.key() + QStringLiteral(".kicad_sym")));
    }
}

TEST(KiCadLibs, QuotedParenthesesAttributesAndNestedSymbols)
{
    // Each trap would upset a plain count of parentheses or lines: an unmatched "(" inside a
    // string, one between escaped quotes, a nested "A_0_1" that must not be listed, and "C", which
    // opens on the line where "B(2)" closes. A scan by line beginnings, like TopLevelLines, would
    // miss "C".
    const QString text = QStringLiteral(
        "(kicad_symbol_lib (version 20211014)\n"
        "  (symbol \"A\" (in_bom yes)\n"
        "    (property \"Value\" \"x(y\" (id 1))\n"
        "    (property \"Note\" \"say \\\"(\\\" here\" (id 2))\n"
        "    (symbol \"A_0_1\" (rectangle (start 0 0)))\n"
        "  )\n"
        "  (symbol \"B(2)\" (extends \"A\")) (symbol \"C\"\n"
        "  )\n"
        ")\n");
    EXPECT_EQ(KiCadSymbolNames(text), (QStringList{"A", "B(2)", "C"}));
}

TEST(KiCadLibs, ALibraryIsReadAgainOnlyWhenItsFileChangedAndTheFirstFolderWins)
{
    TestTempDir a, b;
    QFile::copy(kSymbols + QStringLiteral("/Motor.kicad_sym"), a.File(QStringLiteral("Motor.kicad_sym")));
    // Same library name in other case, in the second folder. It must be hidden by "Motor" from the
    // first, so two libraries remain of three files: Motor and Extra.
    WriteFile(b.File(QStringLiteral("motor.kicad_sym")), "(kicad_symbol_lib (symbol \"Other\"))");
    WriteFile(b.File(QStringLiteral("Extra.kicad_sym")), "(kicad_symbol_lib (symbol \"X\"))");
    TLibs libs(a.Path() + QLatin1Char(';') + b.Path());
    EXPECT_EQ(libs.Libs.Count(), 2);
    // The lookup ignores case; the folder checked next shows which of the two files won.
    TLibsDet* motor = libs.Find(QStringLiteral("MOTOR"));
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->LibFolder, a.Path());
    TStringList list;
    libs.GetSymbols(QStringLiteral("Motor"), motor, list);
    // Without an entry passed, the library is found by name and must lead to the same cached one:
    // two calls give 2 x 22 = 44 symbols, yet the file is read once.
    libs.GetSymbols(QStringLiteral("Motor"), nullptr, list);
    EXPECT_EQ(list.Count(), 44);  // appended, not replaced
    EXPECT_EQ(motor->ReadCount, 1);
    QFile f(motor->FileName());
    // ReadWrite keeps the contents, where WriteOnly would truncate the file; the 22 symbols
    // expected below depend on that. The file has to be open for setFileTime to work.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // A minute ahead, so that the time surely differs from the one of the copy made moments ago,
    // even where the file system stores times coarsely.
    f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    f.close();
    list.Clear();
    libs.GetSymbols(QStringLiteral("Motor"), motor, list);
    EXPECT_EQ(motor->ReadCount, 2);
    EXPECT_EQ(list.Count(), 22);
}

TEST(FootprintRefs, LinesBecomeNumberedMembersAndShowJoined)
{
    // In the first case the repeated line and the blank one drop out and the last is trimmed, so
    // the fourth line becomes "F2": numbers count the lines kept, without gaps. With nothing kept
    // the result is an empty string, not "{}".
    const struct {
        QStringList lines;
        const char* stored;
    } cases[] = {
        {{"R:R_0805", "R:R_0805", "   ", " R:R_1206 "}, R"({"F1":"R:R_0805","F2":"R:R_1206"})"},
        {{"", "  "}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FootprintRefsFromLines(c.lines), QString::fromUtf8(c.stored));
    EXPECT_EQ(FootprintRefsText(QStringLiteral(R"({ "F1" : "a:b", "F2" : "c:d" })")), QStringLiteral("a:b|c:d"));
    EXPECT_EQ(FootprintRefsText(QStringLiteral("{}")), QString());
    EXPECT_EQ(FootprintRefsLines(QStringLiteral(R"({ "F1" : "a:b", "F2" : "c:d" })")), (QStringList{"a:b", "c:d"}));
    // Text that is no JSON throws instead of showing as an empty list, so a damaged value isn't
    // taken for a package without footprints.
    EXPECT_THROW(FootprintRefsText(QStringLiteral("[oops")), Exception);
}

TEST(FootprintRefs, TheFirstFolderOffersALibraryAndItsFootprints)
{
    TestTempDir other;
    // A library is a folder ending in ".pretty". This one repeats a name from the fixture and is
    // empty, so it would show up as a second entry or as missing footprints if the first folder
    // didn't win.
    QDir(other.Path()).mkpath(QStringLiteral("Resistor_SMD.pretty"));
    QDir(other.Path()).mkpath(QStringLiteral("Capacitor_SMD.pretty"));
    const TStringList libs = FootprintLibraries({kFootprints, other.Path() + QLatin1Char('/')});
    ASSERT_EQ(libs.Count(), 2);
    EXPECT_EQ(libs[0], QStringLiteral("Resistor_SMD"));
    // The number kept with a name is the index of the folder it came from: 0 for the fixture, 1
    // for the temporary folder that alone holds "Capacitor_SMD".
    EXPECT_EQ(libs.Objects(0), 0);
    EXPECT_EQ(libs[1], QStringLiteral("Capacitor_SMD"));
    EXPECT_EQ(libs.Objects(1), 1);
    const QStringList choices = FootprintChoices(kFootprints, QStringLiteral("Resistor_SMD"));
    EXPECT_EQ(choices.size(), 62);
    EXPECT_TRUE(choices.contains(QStringLiteral("Resistor_SMD:R_0805_2012Metric")));
}

// The editor on the packages page of the real window, with the fixture's footprint folder in [KiCAD].
TEST(FootprintRefs, EditorOnThePackagesPage)
{
    TWorkshop w;
    {
        // Appending keeps the settings already in the file, and the leading line break puts the
        // section header on a line of its own. The block closes the file, which flushes it before
        // w.Main() is called.
        QFile ini(w.IniFile());
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\n[KiCAD]\nFootprints=" + kFootprints + "\n").toUtf8());
    }
    w.Value("UPDATE gehause SET Library=? WHERE ID=?", {QStringLiteral("Resistor_SMD"), w.Ids().case0805});
    TfrmMain* m = w.Main();
    TCasePage* c = m->Parts->CasePage;
    ASSERT_TRUE(c->qGehause.Active());
    ASSERT_TRUE(c->qGehause.Locate(QStringLiteral("ID"), w.Ids().case0805));
    ASSERT_TRUE(c->spCaseLibRef->isEnabled());
    {
        // The answer is set up before the click, because the dialog is modal: mouseClick returns
        // once the dialog has been closed.
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmMemoEdit"), mrOK, [](QWidget* dlg) {
            auto* memo = static_cast<TfrmMemoEdit*>(dlg);
            EXPECT_EQ(memo->cboAuswahl->count(), 62);
            EXPECT_EQ(memo->cboAuswahl->currentIndex(), -1);
            EXPECT_TRUE(memo->windowTitle().endsWith(QLatin1String(" - FootprintRef"))) << memo->windowTitle().toStdString();
            // Four lines with a duplicate and a blank one; two footprints must be left, as "F1"
            // and "F2".
            memo->memo->setPlainText(QStringLiteral("Resistor_SMD:R_0805_2012Metric\nResistor_SMD:R_0805_2012Metric\n  \n"
                                                    "Resistor_SMD:R_0805_2012Metric_Pad1.20x1.40mm_HandSolder"));
        });
        QTest::mouseClick(c->spCaseLibRef, Qt::LeftButton);
    }
    // OK in the dialog changes the field and leaves the row in edit state; nothing reaches the
    // database before Post. The field shows the names joined with "|", while the column holds the
    // JSON.
    ASSERT_EQ(c->qGehause.State(), dsEdit);
    TField* f = c->qGehause.FieldByName(QStringLiteral("LibraryRef"));
    EXPECT_EQ(f->DisplayText(),
              QStringLiteral("Resistor_SMD:R_0805_2012Metric|Resistor_SMD:R_0805_2012Metric_Pad1.20x1.40mm_HandSolder"));
    c->qGehause.Post();
    EXPECT_EQ(w.Value("SELECT LibraryRef FROM gehause WHERE ID=?", {w.Ids().case0805}).toString(),
              QStringLiteral(R"({"F1":"Resistor_SMD:R_0805_2012Metric","F2":"Resistor_SMD:R_0805_2012Metric_Pad1.20x1.40mm_HandSolder"})"));
    // Unchanged lines leave the row alone.
    {
        TTestResponder r;
        // No callback this time: the dialog is confirmed with the text it opened with.
        r.ExpectModal(QStringLiteral("frmMemoEdit"), mrOK);
        QTest::mouseClick(c->spCaseLibRef, Qt::LeftButton);
    }
    EXPECT_EQ(c->qGehause.State(), dsBrowse);
}

// The variant's library list and symbol field on the real window.
TEST(VariantLibraries, WithoutSymbolFoldersTheTypeDefaultIsOfferedAndTheSymbolIsAPlainEdit)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    // The library goes to the DO-35 variant, but the test then visits the SOD-80 variant of the
    // same part, where "Diode" must appear as a placeholder, a suggestion not yet stored.
    w.Value("UPDATE bauteilvariante SET Library=?, Pinout=? WHERE ID=?",
            {QStringLiteral("Diode"), QStringLiteral("AK"), id.var1N4148DO35});
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    EXPECT_TRUE(p->cboBLagerLibRef->SimpleStyle());
    EXPECT_EQ(p->cboBLagerLibRef->count(), 0);
    EXPECT_EQ(p->cboBVariPinout->count(), 2);  // the empty entry and "AK"
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    ASSERT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.var1N4148SOD80);
    EXPECT_EQ(p->cboBLagerLib->lineEdit()->placeholderText(), QStringLiteral("Diode"));

    // Opening the symbol field changes nothing: it has no list.
    static_cast<QComboBox*>(p->cboBLagerLibRef)->showPopup();
    EXPECT_EQ(p->cboBLagerLibRef->count(), 0);
    EXPECT_EQ(p->qBVari->State(), dsBrowse);

    // Read-only mode: opening the library list leaves the row alone.
    AppContext().ReadOnlyMode = true;
    static_cast<QComboBox*>(p->cboBLagerLib)->showPopup();
    // The flag is shared by the whole program, so it is reset before the check; left on, it would
    // also block the edit expected next.
    AppContext().ReadOnlyMode = false;
    EXPECT_EQ(p->qBVari->State(), dsBrowse);

    // Same call as before, now writable: opening the list on a row without a library takes over
    // the suggestion and starts an edit. A row that has its library stays in browse state, as the
    // Escape test below shows.
    static_cast<QComboBox*>(p->cboBLagerLib)->showPopup();
    static_cast<QComboBox*>(p->cboBLagerLib)->hidePopup();
    ASSERT_EQ(p->qBVari->State(), dsEdit);
    EXPECT_EQ(p->cboBLagerLib->currentText(), QStringLiteral("Diode"));
    // Hands the box's text to the field before Post, as leaving the control would.
    p->cboBLagerLib->UpdateRecord();
    p->qBVari->Post();
    EXPECT_EQ(w.Value("SELECT Library FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).toString(),
              QStringLiteral("Diode"));
}

// The fixture's symbol folder in [KiCAD], "BC547B" on library "Motor" with symbol "Fan"; the parts page.
TPartsPage* MotorFanWorkshop(TWorkshop& w)
{
    {
        // Must run before the window is first asked for, so the helper calls w.Main() last. EXPECT
        // is used because the function returns a pointer.
        QFile ini(w.IniFile());
        EXPECT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\n[KiCAD]\nSymbols=" + kSymbols + "\n").toUtf8());
    }
    w.Value("UPDATE bauteilvariante SET Library=?, LibraryRef=? WHERE ID=?",
            {QStringLiteral("Motor"), QStringLiteral("Fan"), w.Ids().varBC547B});
    return w.Main()->Parts;
}

// Looking into a list and leaving it with Escape is no change: the row stays in browse state.
TEST(VariantLibraries, EscapeOnAnOpenSymbolOrLibraryListStartsNoEdit)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TPartsPage* p = MotorFanWorkshop(w);
    p->GotoBauteil(id.partBC547, id.varBC547B);
    ASSERT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.varBC547B);
    for (QComboBox* c : {static_cast<QComboBox*>(p->cboBLagerLibRef), static_cast<QComboBox*>(p->cboBLagerLib)}) {
        c->setFocus();
        c->showPopup();  // as a click on the arrow
        QApplication::processEvents();
        ASSERT_TRUE(c->view()->isVisible()) << c->objectName().toStdString();
        EXPECT_EQ(p->qBVari->State(), dsBrowse) << "open " << c->objectName().toStdString();
        // The key goes to the open list, not to the box. The second Escape further down goes to
        // the closed box, which must not start an edit either.
        QTest::keyClick(c->view(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(c->view()->isVisible());
        EXPECT_EQ(p->qBVari->State(), dsBrowse) << c->objectName().toStdString();
        QTest::keyClick(c, Qt::Key_Escape);
        EXPECT_EQ(p->qBVari->State(), dsBrowse) << c->objectName().toStdString();
    }
    EXPECT_EQ(p->cboBLagerLibRef->currentText(), QStringLiteral("Fan"));
}

TEST(VariantLibraries, SymbolsOfTheChosenLibraryAndANewLibraryJoinsTheLists)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TPartsPage* p = MotorFanWorkshop(w);
    EXPECT_FALSE(p->cboBLagerLibRef->SimpleStyle());
    // findText gives -1 for a missing name, so at least 1 means that the library is listed and
    // isn't the first entry.
    ASSERT_GE(p->cboBLagerLib->findText(QStringLiteral("Motor")), 1);
    p->GotoBauteil(id.partBC547, id.varBC547B);
    ASSERT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.varBC547B);

    static_cast<QComboBox*>(p->cboBLagerLibRef)->showPopup();
    static_cast<QComboBox*>(p->cboBLagerLibRef)->hidePopup();
    const QStringList motor = TopLevelLines(kSymbols + QStringLiteral("/Motor.kicad_sym"));
    ASSERT_FALSE(motor.isEmpty());
    // One more than the library's symbols, for the empty entry at the top: 22 + 1 = 23 for
    // "Motor".
    ASSERT_EQ(p->cboBLagerLibRef->count(), motor.size() + 1);
    EXPECT_EQ(p->cboBLagerLibRef->itemText(0), QString());
    EXPECT_EQ(p->cboBLagerLibRef->itemText(1), motor.first());
    EXPECT_EQ(p->cboBLagerLibRef->currentText(), QStringLiteral("Fan"));  // the shown symbol stays

    // A symbol of the library survives a change to the same library; another library clears it.
    TField* lib = p->qBVari->FieldByName(QStringLiteral("Library"));
    TField* ref = p->qBVari->FieldByName(QStringLiteral("LibraryRef"));
    p->qBVari->Edit();
    // Starts from a symbol that surely belongs to "Motor", so that setting the same library again
    // has something to keep.
    ref->SetAsString(motor.first());
    lib->SetText(QStringLiteral("Motor"));
    EXPECT_EQ(ref->AsString(), motor.first());
    lib->SetText(QStringLiteral("Triac_Thyristor"));
    EXPECT_TRUE(ref->IsNull() || ref->AsString().isEmpty());
    // Drops the trial changes, so the next edit starts from the stored row.
    p->qBVari->Cancel();

    // A library typed by hand becomes the second entry of the variant and type lists.
    p->qBVari->Edit();
    lib->SetAsString(QStringLiteral("Eigene_Bibliothek"));
    p->qBVari->Post();
    // Checked after Post without reopening the window: the lists already on screen must take in
    // the new name.
    EXPECT_EQ(p->cboBLagerLib->itemText(1), QStringLiteral("Eigene_Bibliothek"));
    ASSERT_NE(p->TypTab, nullptr);
    EXPECT_EQ(p->TypTab->cboTypLib->itemText(1), QStringLiteral("Eigene_Bibliothek"));
}

}  // namespace
