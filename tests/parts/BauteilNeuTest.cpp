// The new-part dialog shown modally and driven through its controls: what it
// finds by name, what it creates, and that OK stores all or nothing.
#include "db/DbTestUtil.h"
#include "db/test_events_fixture.h"
#include "support/TestResponder.h"

#include "parts/TypTab.h"
#include "parts/fBauteilNeu.h"
#include "parts/fTypAuswahl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Checks how the new-part dialog matches typed names against stored rows and what OK writes.
// BuildNeuData seeds a few parts, variants and one package and returns their IDs in this struct,
// which the fixture keeps beside a schema built for each test. Run copies a position's texts into
// the dialog before showing it, since the lookup results are already expected when the callback
// starts. Afterwards the tests count or read rows in the database, so the seeded numbers, two
// variants and one package, are part of the expectations.
struct TNeuData {
    qint64 dioden = 0, widerstand = 0;
    qint64 p1N4148 = 0, pR_1 = 0, pOhneTyp = 0;
    qint64 vDo35 = 0, v1055 = 0;
    qint64 gDo35 = 0;
};

// Parts whose names hold LIKE wildcards, a part without a type, variants and a package.
TNeuData BuildNeuData(TSchemaDb& db)
{
    TNeuData d;
    d.dioden = db.Insert("tree_typ", {"Bezeichnung"}, {"Dioden"});
    d.widerstand = db.Insert("tree_typ", {"Bezeichnung"}, {QString::fromUtf8("Widerstände")});
    d.gDo35 = db.Insert("gehause", {"Bezeichnung"}, {"DO-35"});
    d.p1N4148 = db.Insert("bauteil", {"Bezeichnung", "tree_typ_ID"}, {"1N4148", d.dioden});
    d.vDo35 = db.Insert("bauteilvariante", {"Bauteil_ID", "Bezeichnung", "Gehause_ID", "ArtikelNr"}, {d.p1N4148, "DO35", d.gDo35, "ART-4148"});
    d.pR_1 = db.Insert("bauteil", {"Bezeichnung", "tree_typ_ID"}, {"R_1", d.widerstand});
    // "1055" is what the pattern "10%" would match under LIKE; a test enters "10%" as the name of
    // a new variant for this part.
    d.v1055 = db.Insert("bauteilvariante", {"Bauteil_ID", "Bezeichnung"}, {d.pR_1, "1055"});
    // Only SQLite has no foreign key that refuses a part without a type node.
    if (db.Kind() == 0) d.pOhneTyp = db.Insert("bauteil", {"Bezeichnung", "tree_typ_ID"}, {"Ohne Typ", 0});
    return d;
}

// A trigger that refuses every new variant, in the dialect of the kind.
void RefuseVariantInserts(TSchemaDb& db)
{
    // The three kinds share no trigger syntax, yet each branch ends in an error that makes the
    // INSERT fail.
    if (db.Kind() == 0) {
        dbtest::Sql(db.c, "CREATE TRIGGER nein BEFORE INSERT ON bauteilvariante BEGIN SELECT RAISE(ABORT, 'nein'); END");
    } else if (db.Kind() == 1) {
        dbtest::Sql(db.c, "CREATE TRIGGER nein BEFORE INSERT ON bauteilvariante FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'nein'");
    } else {
        // PostgreSQL triggers call a function, so that has to exist before the trigger is created.
        dbtest::Sql(db.c, "CREATE FUNCTION nein() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'nein'; END $$ LANGUAGE plpgsql");
        dbtest::Sql(db.c, "CREATE TRIGGER nein BEFORE INSERT ON bauteilvariante FOR EACH ROW EXECUTE FUNCTION nein()");
    }
}

class BauteilNeu : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TSchemaDb>(GetParam());
        d = BuildNeuData(*db);
    }
    void TearDown() override { db.reset(); }

    // Shows the dialog for a position's texts; inside runs while it is open.
    TModalResult Run(TfrmBauteilNeu& dlg, const QString& part, const QString& variant, const QString& package,
                     const QString& article, const std::function<void()>& inside, TTestResponder* extra = nullptr)
    {
        dlg.BauteilBez = part;
        dlg.VBez = variant;
        dlg.VGehause = package;
        dlg.VArtikelNr = article;
        // Declared outside the if so that a responder made here lives until ShowModal has
        // returned.
        std::unique_ptr<TTestResponder> own;
        TTestResponder* responder = extra;
        if (!responder) {
            own = std::make_unique<TTestResponder>();
            responder = own.get();
        }
        responder->ExpectModalRun("frmBauteilNeu", [&](QWidget*) {
            inside();
            // Closes the dialog if the callback did not, also after a failed ASSERT in it;
            // otherwise ShowModal would never return.
            if (dlg.isVisible()) dlg.SetModalResult(mrCancel);
        });
        return dlg.ShowModal();
    }
    std::unique_ptr<TSchemaDb> db;
    TNeuData d;
};

TEST_P(BauteilNeu, AnExistingPartInOtherCaseIsUsedAndAnExistingVariantBlocksOk)
{
    TfrmBauteilNeu dlg(nullptr, &db->c);
    Run(dlg, "1n4148", "do35", "do-35", "art-4148", [&] {
        EXPECT_EQ(dlg.edBauteilBez->text(), "1N4148");
        EXPECT_EQ(dlg.BauteilID, d.p1N4148);
        EXPECT_TRUE(dlg.rbBauteilExist->isChecked());
        EXPECT_EQ(dlg.edBauteilTyp->text(), "Dioden");
        // An existing part brings its type along, so the picker is locked.
        EXPECT_FALSE(dlg.spBauteilTyp->isEnabled());
        EXPECT_EQ(dlg.cboVGehause->currentText(), "DO-35");
        // A ticked box means that OK will create the entry. Package and variant were both found,
        // so both boxes are clear.
        EXPECT_FALSE(dlg.chkGeh->isChecked());
        EXPECT_EQ(dlg.edVBez->text(), "DO35");
        EXPECT_FALSE(dlg.chkVari->isChecked());
        EXPECT_FALSE(dlg.btnOK->isEnabled());
        EXPECT_TRUE(dlg.lbArtExist->isVisible());
        // Pressed anyway, OK creates nothing and the dialog stays.
        dlg.btnOKClick();
        EXPECT_TRUE(dlg.isVisible());
    });
    EXPECT_EQ(db->Count("bauteilvariante"), 2);
}

TEST_P(BauteilNeu, WildcardsInNamesAreOrdinaryCharacters)
{
    TfrmBauteilNeu dlg(nullptr, &db->c);
    const TModalResult r = Run(dlg, "R_1", "10%", "", "", [&] {
        EXPECT_EQ(dlg.BauteilID, d.pR_1);
        EXPECT_TRUE(dlg.chkVari->isChecked());  // "10%" is not "1055"
        EXPECT_FALSE(dlg.lbArtExist->isVisible());
        ASSERT_TRUE(dlg.btnOK->isEnabled());
        // "RX1" is a new part, not R_1; it keeps R_1's type until another is picked.
        dlg.edBauteilBez->setText("RX1");
        // ID 0 marks a part that does not exist yet.
        EXPECT_EQ(dlg.BauteilID, 0);
        EXPECT_TRUE(dlg.rbBauteilNeu->isChecked());
        EXPECT_EQ(dlg.TypID, d.widerstand);
        // Typing the old name finds R_1 again, so OK adds the variant there and the detour through
        // "RX1" leaves no row behind.
        dlg.edBauteilBez->setText("R_1");
        dlg.btnOK->click();
    });
    ASSERT_EQ(r, mrOK);
    EXPECT_EQ(dlg.BauteilID, d.pR_1);
    EXPECT_EQ(db->Value("SELECT Bezeichnung FROM bauteilvariante WHERE ID=:P0", {dlg.VariID}).toString(), "10%");
    EXPECT_EQ(db->Count("bauteil", "Bezeichnung=:P0", {"RX1"}), 0);
    EXPECT_EQ(db->Count("gehause"), 1);  // an empty package text creates none
}

TEST_P(BauteilNeu, NewPartNeedsATypeAndOkCreatesPartVariantAndPackage)
{
    TfrmBauteilNeu dlg(nullptr, &db->c);
    // Two modal dialogs appear here, one inside the other, so both answers are registered before
    // ShowModal starts.
    TTestResponder responder;
    responder.ExpectModalRun("frmBauteilNeu", [&](QWidget*) {
        EXPECT_TRUE(dlg.rbBauteilNeu->isChecked());
        EXPECT_FALSE(dlg.btnOK->isEnabled());  // no type yet
        EXPECT_TRUE(dlg.chkGeh->isChecked());
        // The click returns only after the picker has closed, so the chosen type can be checked on
        // the next line.
        dlg.spBauteilTyp->click();  // the picker below answers
        EXPECT_EQ(dlg.TypID, d.dioden);
        EXPECT_EQ(dlg.edBauteilTyp->text(), "Dioden");
        ASSERT_TRUE(dlg.btnOK->isEnabled());
        dlg.btnOK->click();
        if (dlg.isVisible()) dlg.SetModalResult(mrCancel);
    });
    responder.ExpectModalRun("frmTypAuswahl", [](QWidget* w) {
        auto* picker = static_cast<TfrmTypAuswahl*>(w);
        // Only the top level is searched, which is enough because Dioden has no parent.
        for (int i = 0; i < picker->tvTyp->topLevelItemCount(); ++i)
            if (picker->tvTyp->topLevelItem(i)->text(0) == "Dioden") picker->tvTyp->setCurrentItem(picker->tvTyp->topLevelItem(i));
        picker->btnOK->click();
        if (picker->isVisible()) picker->SetModalResult(mrCancel);
    });
    dlg.BauteilBez = "BAT54";
    dlg.VBez = "SOT23";
    dlg.VGehause = "SOT-23";
    dlg.VArtikelNr = "ART-54";
    ASSERT_EQ(dlg.ShowModal(), mrOK);
    EXPECT_GT(dlg.BauteilID, 0);
    EXPECT_GT(dlg.VariID, 0);
    EXPECT_EQ(db->Value("SELECT tree_typ_ID FROM bauteil WHERE ID=:P0", {dlg.BauteilID}).toLongLong(), d.dioden);
    // Fetched by name and then compared with the variant's Gehause_ID, which proves that the
    // variant points to the package just created.
    const qint64 package = db->Value("SELECT ID FROM gehause WHERE Bezeichnung=:P0", {"SOT-23"}).toLongLong();
    EXPECT_GT(package, 0);
    EXPECT_EQ(db->Value("SELECT Gehause_ID FROM bauteilvariante WHERE ID=:P0", {dlg.VariID}).toLongLong(), package);
    EXPECT_EQ(db->Value("SELECT ArtikelNr FROM bauteilvariante WHERE ID=:P0", {dlg.VariID}).toString(), "ART-54");
    EXPECT_EQ(db->Value("SELECT Bauteil_ID FROM bauteilvariante WHERE ID=:P0", {dlg.VariID}).toLongLong(), dlg.BauteilID);
    // The new rows got their GUIDs from the generic post handler.
    EXPECT_FALSE(db->Value("SELECT IDGUID FROM bauteil WHERE ID=:P0", {dlg.BauteilID}).toString().isEmpty());
}

TEST_P(BauteilNeu, AFailureDuringOkLeavesNoPackageAndNoPart)
{
    TfrmBauteilNeu dlg(nullptr, &db->c);
    dlg.TypID = d.widerstand;
    Run(dlg, "Neu 1", "V", "Neues Gehäuse", "", [&] {
        dlg.TypID = d.widerstand;
        // The type was set without the picker, so the dialog's state is evaluated by hand.
        dlg.CheckData();
        ASSERT_TRUE(dlg.chkGeh->isChecked());
        // The third write of OK, the variant, fails.
        RefuseVariantInserts(*db);
        // Called directly so that the exception reaches this assertion instead of passing through
        // Qt's signal handling.
        EXPECT_ANY_THROW(dlg.btnOKClick());
        EXPECT_TRUE(dlg.isVisible());
        // The package and the part were written before the variant failed. Their IDs must read 0
        // again, or the open dialog would refer to rows that no longer exist.
        EXPECT_EQ(dlg.BauteilID, 0);
        EXPECT_EQ(dlg.GehauseID, 0);
    });
    // Only the seeded DO-35 is left; the package inserted during OK was rolled back.
    EXPECT_EQ(db->Count("gehause"), 1);
    EXPECT_EQ(db->Count("bauteil", "Bezeichnung=:P0", {"Neu 1"}), 0);
    // An open transaction would swallow whatever the connection writes next.
    EXPECT_FALSE(db->c.InTransaction());
}

TEST(BauteilNeuSqlite, AnExistingPartWithoutTypeCannotGetAVariantHere)
{
    // Kind 0 is SQLite, the only one for which the builder inserts the part without a type.
    TSchemaDb db(0);
    const TNeuData d = BuildNeuData(db);
    TfrmBauteilNeu dlg(nullptr, &db.c);
    dlg.BauteilBez = "Ohne Typ";
    dlg.VBez = "V1";
    TTestResponder responder;
    responder.ExpectModalRun("frmBauteilNeu", [&](QWidget*) {
        EXPECT_EQ(dlg.BauteilID, d.pOhneTyp);
        // The picker is locked because the part exists, and OK is disabled because it has no type,
        // so Cancel is what remains.
        EXPECT_FALSE(dlg.spBauteilTyp->isEnabled());
        EXPECT_FALSE(dlg.btnOK->isEnabled());
        dlg.SetModalResult(mrCancel);
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BauteilNeu, ::testing::Values(0, 1, 3), [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
