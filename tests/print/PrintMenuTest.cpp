// The print menu on a page's dataset, the print selection, and the purchase
// order with its order updates.
#include "PrintTestUtil.h"

#include "print/templates/PrintMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

using namespace workshop_print;

// Sets the name before opening, so the menu is handed a named dataset already standing on its
// first row. The caller owns the query and must keep it alive while the menu works on it.
std::unique_ptr<TZQuery> Query(TPrintWorkshop& w, const QString& name, const QString& sql)
{
    auto q = CreateQuery(&w.db.c);
    q->Name = name;
    q->SQL.SetText(sql);
    q->Open();
    return q;
}

// Flattens the menu into one comparable list in display order. "(hidden)" comes before "(off)", so
// an action that is both reads "Drucke ... (hidden) (off)".
QStringList Captions(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) out << a->text() + (a->isVisible() ? QString() : QStringLiteral(" (hidden)")) + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return out;
}

TEST(PrintMenu, ItemsForThePageDataset)
{
    // Declared first and so destroyed last: the menu and the queries below are gone before the
    // database whose connection they use.
    TPrintWorkshop w;
    QWidget window;
    TPrintMenu menu(&window);
    // Only three of these become special entries: the expected list has Bericht, Lieferant A and
    // Liste, without prefix or extension and in alphabetical order. The numbered templates, in
    // either case, and the Wissen one must not show up there.
    for (const char* f : {"Hist_1.htm", "Hist_Bericht.htm", "Hist_Liste.txt", "Hist_Lieferant A.htm", "HIST_1.HTM", "Wissen_Liste.htm"})
        w.Template(QLatin1String(f), QStringLiteral("<p>$BEZEICHNUNG$</p>"));
    auto hist = Query(w, QStringLiteral("qHist"), QStringLiteral("SELECT * FROM historie"));
    menu.popHPPopup(hist.get());
    menu.popHPPopup(hist.get());  // opened twice: the special items are not doubled
    // Hidden items are also off; the entry's Info is empty.
    EXPECT_EQ(Captions(menu.popHP), (QStringList{"Alle drucken (hidden) (off)", "Keine drucken (hidden) (off)", "Drucke aktueller Datensatz",
                                                 "Drucke Etikett \"Info\" (off)", "Drucke Etikett Bauteil Variante \"Info\" (hidden) (off)",
                                                 "Drucke Etikett Bauteil Kiste \"Info\" (hidden) (off)", "Bericht", "Lieferant A", "Liste"}));
    // A special print writes its list through the template of the item.
    menu.popHP->actions().at(6)->trigger();
    // Index 6 is Bericht, the first entry after the six fixed ones. The fixture appends "html" or
    // "text" to the recorded path according to the flag it is passed.
    EXPECT_EQ(w.opened, QStringList{w.Out() + QStringLiteral("/Hist_Bericht_Reparatur_Netzteil.htm html")});
    menu.mnHPrintEinzel->trigger();
    // value(1) yields an empty string if nothing was opened, so a missing print fails the check
    // instead of crashing.
    EXPECT_EQ(w.opened.value(1), w.Out() + QStringLiteral("/Hist_1_90.htm html"));

    // Knowledge entries have no special prints; positions have a print selection.
    auto wissen = Query(w, QStringLiteral("qWissen"), QStringLiteral("SELECT * FROM wissen"));
    menu.popHPPopup(wissen.get());
    // The same menu served the history before, so a count of six also shows that its three special
    // entries were removed.
    EXPECT_EQ(menu.popHP->actions().size(), 6);
    EXPECT_FALSE(menu.mnHPrintEinzel->isEnabled());  // no Wissen_1.htm
    auto pos = Query(w, QStringLiteral("qPPos"), QStringLiteral("SELECT * FROM projektpos ORDER BY ID"));
    w.readOnly = true;
    menu.popHPPopup(pos.get());
    EXPECT_TRUE(menu.mnDruckAlle->isVisible());
    EXPECT_FALSE(menu.mnDruckAlle->isEnabled());
    EXPECT_TRUE(menu.mnDruckInfoBVari->isVisible());
    menu.mnDruckKein->trigger();  // refused in read-only mode
    EXPECT_EQ(w.db.Count(QStringLiteral("projektpos"), QStringLiteral("Druck=0")), 0);
    w.readOnly = false;
    // Moves off the first row, so that the ID check below can tell a kept position from a jump
    // back to the start. The menu is then opened again to pick up the changed read-only state.
    pos->Next();
    menu.popHPPopup(pos.get());
    menu.mnDruckKein->trigger();
    // All three positions change, not just the current one.
    EXPECT_EQ(w.db.Count(QStringLiteral("projektpos"), QStringLiteral("Druck=0")), 3);
    EXPECT_EQ(pos->FieldByName(QStringLiteral("ID"))->AsInteger(), PosCapacitor);
}

// One "UseLief12/Status/Termin1" string per order, read afresh from the database. A NULL date
// becomes "-", so "2/1/-" means 2, 1 and no date.
QStringList OrderStates(TPrintWorkshop& w)
{
    QStringList out;
    QSqlQuery q = dbtest::Sql(w.db.c, QStringLiteral("SELECT UseLief12, Status, Termin1 FROM bestellen ORDER BY ID"));
    while (q.next())
        out << QStringLiteral("%1/%2/%3").arg(q.value(0).toString(), q.value(1).toString(),
                                              q.value(2).isNull() ? QStringLiteral("-") : q.value(2).toDate().toString(Qt::ISODate));
    return out;
}

class PurchaseOrder : public ::testing::TestWithParam<int> {};

TEST_P(PurchaseOrder, WritesOnlyTheSuppliersOrders)
{
    TPrintWorkshop w(GetParam());
    // The row between the markers is repeated per order. PASSWORT and Fehlt are there to stay
    // unfilled.
    w.Template(QStringLiteral("Bestellen_PO.htm"),
               QStringLiteral("<html><body><h1>$MAIN.BEZEICHNUNG$ $MAIN.PASSWORT$</h1><table><!-- $START$ --><tr><td>$ID$</td><td>$LIEF?_GPreis$</td><td>$LIEF?_Fehlt$</td></tr><!-- $END$ --></table><p>$GPREIS.SUM$</p></body></html>"));
    TPurchaseOrderChoice c;
    c.supplier = SupplierMueller;
    c.setTermin = true;  // an empty date clears the supplier's dates
    c.setStatus = true;

    w.readOnly = true;
    // The call reports false although the page is written, so the result tells whether the orders
    // were updated, not whether something was printed.
    EXPECT_FALSE(PrintPurchaseOrder(w.Templates() + QStringLiteral("/Bestellen_PO.htm"), c));
    EXPECT_EQ(OrderStates(w), (QStringList{"0/0/2026-12-01", "0/0/2026-12-02", "0/0/2026-12-03"}));
    const QString path = w.Out() + QStringLiteral("/Bestellen_PO_B-2026-17.htm");
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("count(//tr)")), QStringLiteral("2"));  // printed as chosen, nothing stored

    w.readOnly = false;
    // While the user reads the output no transaction holds the order rows.
    bool heldWhileShown = true;
    // Starts as true so that the test also fails if the output is never opened. This hook replaces
    // the fixture's recorder.
    PrintContext().OpenOutput = [&](const QString&, bool) { heldWhileShown = w.db.c.InTransaction(); };
    EXPECT_TRUE(PrintPurchaseOrder(w.Templates() + QStringLiteral("/Bestellen_PO.htm"), c));
    EXPECT_FALSE(heldWhileShown);
    EXPECT_FALSE(w.db.c.InTransaction());
    // The supplier's two orders get status 1 and lose their date, while the third keeps its
    // values.
    EXPECT_EQ(OrderStates(w), (QStringList{"1/1/-", "2/1/-", "0/0/2026-12-03"}));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//tr[2]/td[2])")), QStringLiteral("4,00"));
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//tr[1]/td[3])")), QStringLiteral("$LIEF?_Fehlt$"));
    // The sum covers both rows: 11,50 less the 4,00 of the second leaves 7,50 for the first.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//p)")), QStringLiteral("11,50"));
    // Address secrets never reach a print.
    EXPECT_EQ(HtmlXPath(path, QStringLiteral("string(//h1)")), QStringLiteral("Elektronik Müller $MAIN.PASSWORT$"));
}

// The number selects the database kind the fixture is built with, and KindName makes it readable
// in the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, PurchaseOrder, ::testing::Values(0, 1, 3),
                         [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
