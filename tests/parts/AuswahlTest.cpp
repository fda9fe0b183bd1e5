// The selection dialog in its modes, shown modally through the dialog service
// and driven through its own controls, on SQLite, MariaDB and PostgreSQL.
#include "db/DbTestUtil.h"
#include "db/test_events_fixture.h"
#include "support/TestResponder.h"

#include "parts/fAuswahl.h"
#include "platform/db/Field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QSplitter>
#include <gtest/gtest.h>

namespace {

// Drives the selection dialog against a small seeded database. BuildAuswahlData inserts the rows
// and returns their IDs in this struct; the fixture builds a schema of the requested kind for each
// test and keeps it beside those IDs. A parameterised test sets the mode and any preselection
// fields, hands Run a callback that works the controls while ShowModal blocks, and then reads the
// result fields. Expected lists name seeded rows exactly, so a row added to the builder can change
// the outcome of several tests. The scan test stands apart, with its own schema and a clock it
// sets by hand.
struct TAuswahlData {
    qint64 dioden = 0, schottky = 0, widerstand = 0;
    qint64 p1N4148 = 0, pS1N4 = 0, pR_1 = 0, pRX1 = 0, pLeer = 0;
    qint64 vDo35 = 0, vBlocked = 0, vSchottky = 0;
    qint64 gDo35 = 0, gOhne = 0, gLeer = 0;
    qint64 k1 = 0, k2 = 0, bk1 = 0, bk2 = 0;
    qint64 firma = 0, kontakt = 0;
    qint64 projekt = 0, geraet = 0;
    qint64 docNorm = 0, docLeer = 0, docArchiv = 0;
};

// Types, parts with variants (one blocked), packages with and without a type,
// boxes with stock, an address with a contact, a project, a device, documents.
TAuswahlData BuildAuswahlData(TSchemaDb& db)
{
    TAuswahlData w;
    w.dioden = db.Insert("tree_typ", {"Bezeichnung"}, {"Dioden"});
    // Schottky hangs below Dioden through ID_ID. Its only part, BAT54, must not appear when Dioden
    // itself is selected, so a node lists its own parts and not those of its children.
    w.schottky = db.Insert("tree_typ", {"Bezeichnung", "ID_ID"}, {"Schottky", w.dioden});
    w.widerstand = db.Insert("tree_typ", {"Bezeichnung"}, {QString::fromUtf8("Widerstände")});
    // The slash separates tree levels: "THT/Axial" becomes a node Axial below a node THT.
    w.gDo35 = db.Insert("gehause", {"Bezeichnung", "Typ"}, {"DO-35", QString::fromUtf8("THT/Axial")});
    // This row leaves Typ out while the next stores an empty string; the blank tree node has to
    // collect both.
    w.gOhne = db.Insert("gehause", {"Bezeichnung"}, {"Ohne Typ"});
    w.gLeer = db.Insert("gehause", {"Bezeichnung", "Typ"}, {"Leerer Typ", ""});
    auto part = [&](const QString& name, qint64 typ) { return db.Insert("bauteil", {"Bezeichnung", "tree_typ_ID"}, {name, typ}); };
    // The article number is derived from the name, for example "R_1 V-A". Status 7 is the blocked
    // case; the other variants use 0.
    auto variant = [&](qint64 p, const QString& name, int status, qint64 g) {
        return db.Insert("bauteilvariante", {"Bauteil_ID", "Bezeichnung", "Status", "Gehause_ID", "ArtikelNr"},
                         {p, name, status, g, name + "-A"});
    };
    w.p1N4148 = part("1N4148", w.dioden);
    w.vDo35 = variant(w.p1N4148, "1N4148 DO35", 0, w.gDo35);
    w.vBlocked = variant(w.p1N4148, "1N4148 alt", 7, w.gDo35);
    // Contains "1N4" but does not begin with it, so it shows up if a search stops being anchored
    // at the start.
    w.pS1N4 = part("S1N4", w.dioden);
    variant(w.pS1N4, "S1N4 SMA", 0, w.gOhne);
    // R_1 and RX1 differ only in the character that a LIKE "_" would match, so a search for "R_1"
    // that is not escaped would return both.
    w.pR_1 = part("R_1", w.widerstand);
    variant(w.pR_1, "R_1 V", 0, w.gLeer);
    w.pRX1 = part("RX1", w.widerstand);
    variant(w.pRX1, "RX1 V", 0, w.gLeer);
    w.pLeer = part("Leer ohne Variante", w.widerstand);
    const qint64 bat = part("BAT54", w.schottky);
    w.vSchottky = variant(bat, "BAT54 SOT23", 0, w.gOhne);
    w.k1 = db.Insert("kiste", {"Bezeichnung", "Nummer"}, {"Kiste 1", "1"});
    w.k2 = db.Insert("kiste", {"Bezeichnung", "Nummer"}, {"Kiste 2", "2"});
    // Has neither a number nor a stock row; the box list of mode 8 is expected without it.
    db.Insert("kiste", {"Bezeichnung"}, {"Kiste leer"});
    w.bk1 = db.Insert("bauteilkiste", {"Bauteil_ID", "BauteilVariante_ID", "Kiste_ID", "Menge"}, {w.p1N4148, w.vDo35, w.k1, 3});
    // Quantity 0 keeps the row in the table but out of the list that asks for stock.
    w.bk2 = db.Insert("bauteilkiste", {"Bauteil_ID", "BauteilVariante_ID", "Kiste_ID", "Menge"}, {w.p1N4148, w.vDo35, w.k2, 0});
    w.firma = db.Insert("adr", {"Bezeichnung", "Firma"}, {"Elektro Huber", "Huber GmbH"});
    w.kontakt = db.Insert("adr", {"Bezeichnung", "ID_ID", "Name"}, {"Anna Huber", w.firma, "Huber"});
    w.projekt = db.Insert("projekt", {"Bezeichnung", "Typ"}, {"Netzteil", 0});
    w.geraet = db.Insert("projekt", {"Bezeichnung", "Typ"}, {"Messgerät", 1});
    w.docNorm = db.Insert("doku", {"Bezeichnung", "Thema"}, {"EN 61000", "Normen/EMV"});
    w.docLeer = db.Insert("doku", {"Bezeichnung", "Thema"}, {"Notiz", ""});
    // Shares its topic with EN 61000, so the document list shows both if archived documents are no
    // longer left out.
    w.docArchiv = db.Insert("doku", {"Bezeichnung", "Thema", "Archiv"}, {"Alt", "Normen/EMV", 1});
    return w;
}

class Auswahl : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TSchemaDb>(GetParam());
        w = BuildAuswahlData(*db);
    }
    // The dialogs are locals of the test body and already destroyed here, so none of them still
    // points at the connection.
    void TearDown() override { db.reset(); }

    // Shows the dialog modally; inside runs while it is open and may click OK.
    TModalResult Run(TfrmAuswahl& dlg, const std::function<void()>& inside)
    {
        // The expectation must be registered before ShowModal, which does not return until the
        // dialog closes.
        TTestResponder responder;
        responder.ExpectModalRun("frmAuswahl", [&](QWidget*) {
            inside();
            // Guarantees that ShowModal returns. A failed ASSERT inside the callback only leaves
            // the callback, so the dialog would otherwise stay open and the test would hang.
            if (dlg.isVisible()) dlg.SetModalResult(mrCancel);
        });
        return dlg.ShowModal();
    }
    static QStringList Column(TDataSet* q, const char* field)
    {
        QStringList out;
        if (!q || !q->Active()) return out;
        // The walk moves the dataset's cursor, and the current row is what OK returns. The
        // bookmark puts it back, so reading a column does not disturb a preselected row.
        const TBookmark mark = q->GetBookmark();
        for (q->First(); !q->Eof(); q->Next()) out << q->FieldByName(QLatin1String(field))->AsString();
        if (q->BookmarkValid(mark)) q->GotoBookmark(mark);
        return out;
    }
    static void Select(QTreeWidget* tree, const QString& text)
    {
        // Visits parents before children and takes the first match. A text that matches nothing
        // records a failure but does not stop the test, which goes on with the old node.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) {
                tree->setCurrentItem(*it);
                return;
            }
        ADD_FAILURE() << "no node " << text.toStdString();
    }

    std::unique_ptr<TSchemaDb> db;
    TAuswahlData w;
};

TEST_P(Auswahl, PartsWithVariantsSearchLiterallyFromTheStartWithStarAsWildcard)
{
    TfrmAuswahl dlg(nullptr, &db->c);
    dlg.SelectMode = 1;
    Run(dlg, [&] {
        // Root and no search: every part with every variant, blocked ones and parts without variants too.
        EXPECT_EQ(dlg.tvTyp->currentItem()->text(0), "*");
        // VBez holds the variant's name and Bezeichnung the part's, so a part with two variants
        // fills two rows.
        QStringList variants = Column(&dlg.qryB, "VBez");
        EXPECT_TRUE(variants.contains("1N4148 alt"));
        EXPECT_TRUE(Column(&dlg.qryB, "Bezeichnung").contains("Leer ohne Variante"));
        const struct {
            const char* search;
            QStringList parts;
        } cases[] = {
            {"1N4", {"1N4148"}},                // not S1N4; the blocked variant is hidden
            {"1n4", {"1N4148"}},                // case does not matter
            {"R_1", {"R_1"}},                   // "_" is no wildcard
            {"1N*48", {"1N4148"}},              // "*" inside
            {"1N%", {}},                        // "%" is no wildcard either
            {"DO-35", {"1N4148"}},              // the package name is searched too
        };
        // The list is read straight after setText, so the search has to take effect at once and
        // not after a delay.
        for (const auto& c : cases) {
            dlg.edSuch->setText(QString::fromUtf8(c.search));
            EXPECT_EQ(Column(&dlg.qryB, "Bezeichnung"), c.parts) << c.search;
        }
        dlg.edSuch->setText("1N4");
        EXPECT_EQ(Column(&dlg.qryB, "VBez"), QStringList{"1N4148 DO35"});
        // Only stars or no text counts as no search at all: the blocked variant, hidden a moment
        // ago under "1N4", has to return.
        for (const char* none : {"*", "**", ""}) {
            dlg.edSuch->setText(QLatin1String(none));
            EXPECT_TRUE(Column(&dlg.qryB, "VBez").contains("1N4148 alt")) << none;
        }
        // A type node hides blocked variants and parts without variants.
        Select(dlg.tvTyp, QString::fromUtf8("Widerstände"));
        // "Leer ohne Variante" has this type as well and is the part that must be missing here.
        QStringList parts = Column(&dlg.qryB, "Bezeichnung");
        parts.sort();  // "_" sorts by the server's collation
        EXPECT_EQ(parts, (QStringList{"RX1", "R_1"}));
        Select(dlg.tvTyp, "Dioden");
        EXPECT_EQ(Column(&dlg.qryB, "VBez"), (QStringList{"1N4148 DO35", "S1N4 SMA"}));
        // The compartment panel shows where the current variant lies.
        ASSERT_TRUE(dlg.qryB.Locate("VID", w.vDo35));
        // Kiste 2 is listed although its quantity is 0; this panel does not filter by stock.
        EXPECT_EQ(Column(&dlg.qryLagerPos, "KBez"), (QStringList{"Kiste 1", "Kiste 2"}));
        dlg.btnOK->click();
    });
    EXPECT_EQ(dlg.ModalResult(), mrOK);
    EXPECT_EQ(dlg.BauteilID, w.p1N4148);
    EXPECT_EQ(dlg.BauteilVarianteID, w.vDo35);
}

TEST_P(Auswahl, PreselectionExcludeAndScanFilter)
{
    TfrmAuswahl dlg(nullptr, &db->c);
    dlg.SelectMode = 1;
    dlg.BauteilID = w.p1N4148;
    dlg.BauteilVarianteID = w.vDo35;
    dlg.ExcludeVarianteID = w.vBlocked;
    Run(dlg, [&] {
        // The tree opens on the type of the preselected part instead of the root.
        EXPECT_EQ(dlg.tvTyp->currentItem()->text(0), "Dioden");
        EXPECT_EQ(dlg.qryB.FieldByName("VID")->AsLargeInt(), w.vDo35);
        dlg.SetScanFilter(w.pS1N4, 0, 1, 2, 3);
        EXPECT_EQ(Column(&dlg.qryB, "Bezeichnung"), QStringList{"S1N4"});
        // The scan filter outlasts tree and search changes.
        Select(dlg.tvTyp, QString::fromUtf8("Widerstände"));
        // Without the scan filter, this node and this text would leave R_1 and RX1. S1N4 has the
        // other type and another first letter, so only the filter can keep it listed.
        dlg.edSuch->setText("R");
        EXPECT_EQ(Column(&dlg.qryB, "Bezeichnung"), QStringList{"S1N4"});
    });
    EXPECT_EQ(dlg.ModalResult(), mrCancel);
    EXPECT_EQ(dlg.BauteilVarianteID, w.vDo35);  // Cancel leaves the fields alone
}

TEST_P(Auswahl, PackagesByTypePathWithTheEmptyTypeNode)
{
    TfrmAuswahl dlg(nullptr, &db->c);
    dlg.SelectMode = 2;
    dlg.GehauseID = w.gDo35;
    Run(dlg, [&] {
        EXPECT_EQ(dlg.tvTyp->currentItem()->text(0), "Axial");
        // NodePath joins the node texts from the top down with slashes, which gives back the value
        // stored in Typ.
        EXPECT_EQ(TfrmAuswahl::NodePath(dlg.tvTyp->currentItem()), "THT/Axial");
        // The package's technical data stand on the right, behind their splitter.
        auto* tecSplit = dlg.findChild<QSplitterHandle*>(QStringLiteral("spTecData"));
        ASSERT_NE(tecSplit, nullptr);
        EXPECT_TRUE(tecSplit->isVisible());
        EXPECT_TRUE(dlg.panTecData->isVisible());
        EXPECT_EQ(Column(&dlg.qryC, "Bezeichnung"), QStringList{"DO-35"});
        // The node for packages without a type is labelled with three spaces.
        Select(dlg.tvTyp, "   ");
        EXPECT_EQ(Column(&dlg.qryC, "Bezeichnung"), (QStringList{"Leerer Typ", "Ohne Typ"}));
        // Back to the root, so that the search is not tied to the blank node. "tht" then finds
        // DO-35 through the start of "THT/Axial", whatever the case.
        Select(dlg.tvTyp, "*");
        dlg.edSuch->setText("tht");  // the type is searched as well
        EXPECT_EQ(Column(&dlg.qryC, "Bezeichnung"), QStringList{"DO-35"});
        dlg.btnOK->click();
    });
    EXPECT_EQ(dlg.GehauseID, w.gDo35);
}

TEST_P(Auswahl, AddressesOfferNoneAsMinusOneAndNoContacts)
{
    TfrmAuswahl dlg(nullptr, &db->c);
    dlg.SelectMode = 5;
    dlg.AdrAllowNone = true;
    Run(dlg, [&] {
        EXPECT_FALSE(dlg.tvTyp->isVisible());
        EXPECT_FALSE(dlg.panTecData->isVisible());
        EXPECT_FALSE(dlg.findChild<QSplitterHandle*>(QStringLiteral("spTecData"))->isVisible());
        EXPECT_EQ(Column(&dlg.qryF, "Bezeichnung"), (QStringList{"*", "Elektro Huber"}));
        EXPECT_FALSE(dlg.qryF.FieldByName("Sort")->Visible());
        // The "*" row stands first. It has no address behind it, and choosing it returns -1
        // instead of a row ID.
        dlg.qryF.First();
        dlg.btnOK->click();
    });
    EXPECT_EQ(dlg.AdrID, -1);
}

TEST_P(Auswahl, StockRowsWithStockOnlyReturnRowAndBox)
{
    TfrmAuswahl dlg(nullptr, &db->c);
    dlg.SelectMode = 9;
    dlg.BauteilID = w.p1N4148;
    dlg.BauteilVarianteID = w.vDo35;
    // Limits the list to rows with stock: of the quantities 3 and 0 only Kiste 1 remains.
    dlg.IsMenge = true;
    dlg.BuchMenge = 2.5;
    Run(dlg, [&] {
        EXPECT_EQ(Column(&dlg.qryI, "KBez"), QStringList{"Kiste 1"});
        EXPECT_TRUE(dlg.edAnzahl->isVisible());
        // The amount appears with a decimal comma, so 2.5 reads "2,5".
        EXPECT_EQ(dlg.edAnzahl->text(), QStringLiteral("2,5"));
        // The row's bookkeeping columns are nothing to choose by.
        for (const char* internal : {"Geloescht", "AendDatum"})
            if (TField* f = dlg.qryI.FindField(QLatin1String(internal))) {
                EXPECT_FALSE(f->Visible()) << internal;
            }
        dlg.btnOK->click();
    });
    EXPECT_EQ(dlg.BauteilKisteID, w.bk1);
    EXPECT_EQ(dlg.KisteID, w.k1);

    // The counterpart without IsMenge: both rows are listed, and the preselected one is the row
    // with quantity 0.
    TfrmAuswahl all(nullptr, &db->c);
    all.SelectMode = 9;
    all.BauteilVarianteID = w.vDo35;
    all.BauteilKisteID = w.bk2;
    Run(all, [&] {
        EXPECT_EQ(Column(&all.qryI, "KBez").size(), 2);
        EXPECT_EQ(all.qryI.FieldByName("ID")->AsLargeInt(), w.bk2);
    });
}

TEST_P(Auswahl, PartsProjectsDocumentsAndBoxesListTheirTables)
{
    const struct {
        int mode;
        const char* field;
        QStringList expected;
        qint64 TAuswahlData::*result;
    } cases[] = {
        {4, "Bezeichnung", {QString::fromUtf8("Messgerät"), "Netzteil"}, &TAuswahlData::projekt},
        {6, "Bezeichnung", {"EN 61000"}, &TAuswahlData::docNorm},
        {8, "Bezeichnung", {"Kiste 1", "Kiste 2"}, &TAuswahlData::k1},
        {3, "Bezeichnung", {"BAT54"}, nullptr},
    };
    for (const auto& c : cases) {
        TfrmAuswahl dlg(nullptr, &db->c);
        dlg.SelectMode = c.mode;
        // The preselected document opens mode 6 on its topic node, which is why the first list
        // holds EN 61000 and not Notiz.
        dlg.DokuID = w.docNorm;
        dlg.BauteilVarianteID = w.vDo35;
        // The ID of BAT54 is not kept in the struct, so it is looked up through its variant.
        if (c.mode == 3) dlg.BauteilID = w.vSchottky ? db->Value("SELECT Bauteil_ID FROM bauteilvariante WHERE ID=:P0", {w.vSchottky}).toLongLong() : 0;
        QStringList seen;
        Run(dlg, [&] {
            // Read before any node is changed, so this is the list as the dialog opened it.
            seen = Column(dlg.ModeQuery(), c.field);
            if (c.mode == 6) {
                Select(dlg.tvTyp, "   ");
                EXPECT_EQ(Column(&dlg.qryG, "Bezeichnung"), QStringList{"Notiz"});
                Select(dlg.tvTyp, "EMV");
            }
            dlg.btnOK->click();
        });
        EXPECT_EQ(seen, c.expected) << c.mode;
        // "Messgerät" sorts before "Netzteil", so OK returns the device.
        if (c.mode == 4) { EXPECT_EQ(dlg.ProjektID, w.geraet); }  // the first row, nothing preselected
        if (c.mode == 6) { EXPECT_EQ(dlg.DokuID, w.docNorm); }
        if (c.mode == 8) { EXPECT_EQ(dlg.KisteID, w.k1); }
        if (c.mode == 3) { EXPECT_EQ(dlg.tvTyp->currentItem()->text(0), "Schottky"); }
        (void)c.result;
    }
}

TEST_P(Auswahl, AnEmptyListKeepsOkDisabled)
{
    TfrmAuswahl dlg(nullptr, &db->c);
    dlg.SelectMode = 1;
    Run(dlg, [&] {
        dlg.edSuch->setText("gibt es nicht");
        EXPECT_FALSE(dlg.btnOK->isEnabled());
        // A click on a disabled button does nothing in Qt. Calling the handler directly shows that
        // it refuses an empty list by itself.
        dlg.btnOKClick();
        EXPECT_TRUE(dlg.isVisible());
    });
    EXPECT_EQ(dlg.ModalResult(), mrCancel);
    EXPECT_EQ(dlg.BauteilID, 0);
}

// Keystrokes as a wedge scanner sends them, control characters included.
void Press(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        // Letters and digits get their upper-case code as key, so "b" becomes 0x42, which is
        // Qt::Key_B. A control character has key 0 and is recognisable only by its text.
        QKeyEvent down(QEvent::KeyPress, c.isLetterOrNumber() ? int(c.toUpper().unicode()) : 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, down.key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &up);
    }
}

TEST(AuswahlScan, WedgeKeystrokesGoToTheScanBufferNotToTheSearchField)
{
    TSchemaDb db(0);
    BuildAuswahlData(db);
    TfrmAuswahl dlg(nullptr, &db.c);
    dlg.SelectMode = 1;
    QString buffer;
    QDateTime last;
    QList<int> requests;
    // The dialog collects the scan in the caller's buffer and reports each step through the
    // callback.
    dlg.ScanTarget = {&buffer, &last, [&](int r) { requests << r; }, {}};
    QDateTime now(QDate(2026, 5, 4), QTime(9, 0));
    // A clock set by hand keeps the keystrokes at one instant, so the outcome does not depend on
    // how fast the test runs.
    dlg.Now = [&] { return now; };
    TTestResponder responder;
    responder.ExpectModalRun("frmAuswahl", [&](QWidget*) {
        dlg.edSuch->setFocus();
        dlg.edSuch->clear();
        Press(dlg.edSuch, "1N");  // typed by hand
        EXPECT_EQ(dlg.edSuch->text(), "1N");
        Press(dlg.edSuch, QString(QChar(1)) + "B4711");  // a scan starts with code 1
        EXPECT_EQ(dlg.edSuch->text(), "1N");
        EXPECT_EQ(buffer, QString(QChar(1)) + "B4711");
        // One request for each scanned character: code 1 plus the five of "B4711" make 6.
        EXPECT_EQ(requests.size(), 6);
        EXPECT_EQ(requests.value(0), 4);
        // A key more than a second after the scan's last one is typing again.
        now = now.addMSecs(1500);
        // 1500 ms have passed, so the "4" joins the "1N" in the field and the old scan is dropped.
        Press(dlg.edSuch, "4");
        EXPECT_EQ(dlg.edSuch->text(), "1N4");
        EXPECT_TRUE(buffer.isEmpty());
        dlg.SetModalResult(mrCancel);
    });
    dlg.ShowModal();
}

// 0 is SQLite, 1 MariaDB and 3 PostgreSQL; the kind's name becomes part of the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, Auswahl, ::testing::Values(0, 1, 3), [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
