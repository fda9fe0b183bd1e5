// Address lists of the other pages follow the address tab at once: a supplier
// saved there is offered by the part's supplier page, the order line and the
// project without a restart, and the records' choices stay where they were.
#include "app/fMain.h"
#include "contacts/ContactsPage.h"
#include "platform/widgets/DBGrid.h"
#include "contacts/fAdrInline.h"
#include "db/AppContext.h"
#include "documents/TBildList.h"
#include "documents/fBild.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "parts/uBauteil.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"
#include "projects/uProjList.h"
#include "support/Files.h"
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopContacts.h"
#include "support/WorkshopEinzel.h"
#include "support/WaitUntil.h"
#include "support/PartSheets.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

void AdrListsShow(TfrmMain* m, const QStringList& sheets)
{
    for (const QString& s : sheets) {
        QWidget* sheet = m->Tab(s);
        ASSERT_TRUE(sheet) << s.toStdString();
        BringIntoView(sheet);
    }
}

QComboBox* AdrListsCombo(TfrmMain* m, const char* name)
{
    auto* c = m->findChild<QComboBox*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

template <class T>
T* AdrListsControl(TfrmMain* m, const char* name)
{
    for (T* w : m->findChildren<T*>(QLatin1String(name)))
        if (w->isVisible()) return w;
    ADD_FAILURE() << "no visible " << name;
    return nullptr;
}

// The user opens the address overview on a common screen and types into its quick search.
bool AdrListsQuickSearch(TfrmMain* m, const QString& text)
{
    m->resize(1280, 800);
    AdrListsShow(m, {QStringLiteral("tabAdr"), QStringLiteral("tabAdrUeb")});
    auto* search = AdrListsControl<QLineEdit>(m, "edSchnellsucheAdr");
    if (!search) return false;
    search->setFocus();
    QTest::keyClicks(search, text);
    QApplication::processEvents();
    return true;
}

// Picks the entry with the text, as a user does.
void AdrListsPick(QComboBox* c, const QString& text)
{
    const int i = c->findText(text);
    ASSERT_GT(i, 0) << text.toStdString();
    ASSERT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    // Typing the start of a name on the combo chooses that entry.
    c->setFocus();
    QTest::keyClicks(c, text.left(6));
    QApplication::processEvents();
    ASSERT_EQ(c->currentIndex(), i);
}

// Enters a new address on the address tab through its controls.
qint64 AdrListsNewAddress(TfrmMain* m, const QString& name, std::initializer_list<const char*> flags)
{
    AdrListsShow(m, {QStringLiteral("tabAdr"), QStringLiteral("tabAdrUeb")});
    QTest::mouseClick(AdrListsControl<QToolButton>(m, "spANew"), Qt::LeftButton);
    auto* bez = AdrListsControl<QLineEdit>(m, "DBEdit1");
    if (!bez) return 0;
    bez->setFocus();
    QTest::keyClicks(bez, name);
    for (const char* f : flags) {
        QCheckBox* box = AdrListsControl<QCheckBox>(m, f);
        if (!box) continue;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));  // on the box, not beside the caption
        EXPECT_TRUE(box->isChecked()) << f;
    }
    QTest::mouseClick(AdrListsControl<QToolButton>(m, "spASave"), Qt::LeftButton);
    QApplication::processEvents();
    TDataSet* q = m->Contacts->qAdr;
    EXPECT_EQ(q->State(), dsBrowse);
    return q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

TEST(AdrLists, ASupplierSavedOnTheAddressTabIsOfferedAtOnceAndChoicesStay)
{
    TWorkshop w;
    TTestResponder answers;
    TfrmMain* m = w.Main();
    const TWorkshopIds& id = w.Ids();

    // The three pages are seen once, so their lists are filled before the new address exists.
    m->Parts->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    AdrListsShow(m, {QStringLiteral("tabBauteil"), QStringLiteral("tabBLief")});
    QComboBox* lief = AdrListsCombo(m, "cboAdr");
    ASSERT_TRUE(lief);
    ASSERT_TRUE(SuppliersOf(m)->qBAdr->Locate(QStringLiteral("ID"), id.supplier1N4148));
    QApplication::processEvents();
    ASSERT_GT(lief->count(), 1);
    EXPECT_EQ(lief->currentData().toLongLong(), id.adrReichelt);

    AdrListsShow(m, {QStringLiteral("tabBestell")});
    ASSERT_TRUE(m->Orders->qBestell->Locate(QStringLiteral("ID"), id.order1N4148));
    QApplication::processEvents();
    QComboBox* order1 = AdrListsCombo(m, "cboBestellAdr1");
    ASSERT_TRUE(order1);
    const QString orderChoice = order1->currentText();

    AdrListsShow(m, {QStringLiteral("tabProjekt"), QStringLiteral("tabPProjekt"), QStringLiteral("tabPUebers")});
    TDataSet* proj = m->Projects->Page->List->q.get();
    ASSERT_TRUE(proj->Locate(QStringLiteral("ID"), id.projNetzteil));
    QApplication::processEvents();
    QComboBox* kunde = AdrListsCombo(m, "cboPAdr");
    ASSERT_TRUE(kunde);
    ASSERT_GT(kunde->count(), 0);
    const int kundeBefore = kunde->count();

    const QString name = QStringLiteral("Quellwerk Nord");
    const qint64 nord = AdrListsNewAddress(m, name, {"chkAdrLief", "chkAdrProjekt"});
    ASSERT_GT(nord, 0);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Lieferant + Projekt FROM adr WHERE ID=?"), {nord}).toInt(), 2);

    // Every list holds the new address now, and each kept its record's choice.
    EXPECT_GT(lief->findData(nord), 0);
    EXPECT_EQ(lief->currentData().toLongLong(), id.adrReichelt);
    EXPECT_GE(order1->findText(name), 0);
    EXPECT_EQ(order1->currentText(), orderChoice);
    EXPECT_EQ(kunde->count(), kundeBefore + 1);
    EXPECT_GT(kunde->findData(nord), 0);
    EXPECT_EQ(kunde->currentIndex(), std::max(0, kunde->findData(proj->FieldByName(QStringLiteral("Adr_ID"))->AsLargeInt())));

    // Picked and saved on each page.
    AdrListsShow(m, {QStringLiteral("tabBauteil"), QStringLiteral("tabBLief")});
    AdrListsPick(lief, name);
    QTest::mouseClick(AdrListsControl<QToolButton>(m, "spBSave2"), Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Adr_ID FROM bauteiladr WHERE ID=?"), {id.supplier1N4148}).toLongLong(), nord);

    AdrListsShow(m, {QStringLiteral("tabBestell")});
    ASSERT_TRUE(m->Orders->qBestell->Locate(QStringLiteral("ID"), id.order1N4148));
    QApplication::processEvents();
    AdrListsPick(order1, name);
    QTest::mouseClick(AdrListsControl<QToolButton>(m, "spOSave"), Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Lief1_Adr_ID FROM bestellen WHERE ID=?"), {id.order1N4148}).toLongLong(), nord);

    AdrListsShow(m, {QStringLiteral("tabProjekt"), QStringLiteral("tabPProjekt"), QStringLiteral("tabPUebers")});
    ASSERT_TRUE(proj->Locate(QStringLiteral("ID"), id.projNetzteil));
    QApplication::processEvents();
    AdrListsPick(kunde, name);
    QTest::mouseClick(AdrListsControl<QToolButton>(m, "spPSave"), Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Adr_ID FROM projekt WHERE ID=?"), {id.projNetzteil}).toLongLong(), nord);
}

// Each address combo lists what it is for: customers for projects and single
// devices, suppliers for a part's supplier rows; contacts never.
TEST(AdrLists, EveryAddressComboListsOnlyTheAddressesItIsFor)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    const qint64 contact = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Kontakt Ost")},
                                                                          {"ID_ID", id.adrReichelt}, {"Projekt", 1}, {"Lieferant", 1}});
    const qint64 customer = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Kunde West")}, {"Projekt", 1}});
    workshop::AddEinzelRows(w.DB());
    TfrmMain* m = w.Main();
    struct TComboCase {
        const char* combo;
        QStringList sheets;
        QList<qint64> listed, left;
    };
    const TComboCase cases[] = {
        {"cboPAdr", {"tabProjekt", "tabPProjekt", "tabPUebers"}, {customer}, {contact, id.adrVishay, id.adrReichelt}},
        {"cboPEAdr", {"tabProjekt", "tabPEinzelgeraet", "tabPEUebers"}, {customer}, {contact, id.adrVishay, id.adrReichelt}},
        {"cboAdr", {"tabBauteil", "tabBLief"}, {id.adrReichelt}, {contact, id.adrVishay, customer}},
    };
    m->Parts->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    for (const TComboCase& c : cases) {
        SCOPED_TRACE(c.combo);
        AdrListsShow(m, c.sheets);
        QApplication::processEvents();
        QComboBox* combo = AdrListsCombo(m, c.combo);
        ASSERT_TRUE(combo);
        ASSERT_GT(combo->count(), 1);
        for (qint64 a : c.listed) EXPECT_GT(combo->findData(a), 0) << a;
        for (qint64 a : c.left) EXPECT_LT(combo->findData(a), 0) << a;
    }
}

// A contact found by the address search names its address in the "Kontakt"
// column; a double click shows it among its address's contacts.
TEST(AdrLists, AContactFoundByTheAddressSearchNamesItsAddress)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    const qint64 contact = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Frau Kessler")}, {"ID_ID", id.adrReichelt}});
    TfrmMain* m = w.Main();
    ASSERT_TRUE(AdrListsQuickSearch(m, QStringLiteral("*Kessler")));  // a leading "*" turns the search filter on
    ASSERT_TRUE(AdrListsControl<QToolButton>(m, "spFilterAdr")->isChecked());
    auto* grid = AdrListsControl<TDBGrid>(m, "grdAddr");
    ASSERT_TRUE(grid);
    QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kontakt"));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Kontakt von: Reichelt Elektronik"));
    // The column is wide enough for the text.
    EXPECT_GE(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(QStringLiteral("Kontakt von: Reichelt Elektronik")));

    const QModelIndex cell = model->index(0, 1);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QApplication::processEvents();
    EXPECT_FALSE(m->Contacts->spFilterAdr->isChecked());
    EXPECT_EQ(m->Contacts->qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.adrReichelt);
    auto* pages = AdrListsControl<QTabWidget>(m, "pgAdr");
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tabAdrKontakt"));
    EXPECT_EQ(m->Contacts->frmKontakte->qAdrK->FieldByName(QStringLiteral("ID"))->AsLargeInt(), contact);
}

// Deleting an address others point to: the question names what goes with it
// (counted from what the delete really clears), No keeps everything.
struct TAdrDeleteCase {
    const char* name;
    qint64 TWorkshopIds::*adr;
    const char* kept;     // a line the question must hold
    const char* table;    // the rows whose links the delete clears
    const char* linked;   // condition on them naming the address (?)
    const char* lineOfN;  // the question's line for that count ("%1 ...")
};

TEST(AdrLists, TheDeleteQuestionNamesWhatGoesWithTheAddress)
{
    const TAdrDeleteCase cases[] = {
        {"supplier", &TWorkshopIds::adrReichelt, "2 Lieferanten-Einträge bei Bauteilen werden gelöscht", "bestellen",
         "Lief1_Adr_ID=? OR Lief2_Adr_ID=?", "%1 Bestellungen verlieren ihren Lieferanten"},
        {"manufacturer", &TWorkshopIds::adrVishay, "Hersteller", "bauteilvariante", "Adr_ID=? OR Adr_ID=?",
         "%1 Bauteil-Variante verliert ihren Hersteller"},
    };
    for (const TAdrDeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWorkshop w;
        TfrmMain* m = w.Main();
        const qint64 adr = w.Ids().*c.adr;
        const QString linked = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(QLatin1String(c.table), QLatin1String(c.linked));
        const int before = w.Value(linked, {adr, adr}).toInt();
        ASSERT_GT(before, 0);
        AdrListsShow(m, {QStringLiteral("tabAdr"), QStringLiteral("tabAdrUeb")});
        ASSERT_TRUE(m->Contacts->qAdr->Locate(QStringLiteral("ID"), adr));
        QApplication::processEvents();
        QString asked;
        {
            TTestResponder r;
            TDialogAnswer no;
            no.Result = mrNo;
            r.Expect(TDialogKind::Message, QStringLiteral("löschen"), no,
                     [&asked](const TDialogRequest& q) { asked = q.Text; });
            QTest::mouseClick(AdrListsControl<QToolButton>(m, "spADelete"), Qt::LeftButton);
            r.Verify();
        }
        EXPECT_TRUE(asked.startsWith(QStringLiteral("Wollen Sie wirklich den Datensatz löschen?"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QString::fromUtf8(c.kept))) << asked.toStdString();
        for (const char* table : {"bauteiladr", "bestellen", "bauteilvariante", "projekt"})
            EXPECT_FALSE(asked.contains(QLatin1String(table))) << asked.toStdString();
        EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM adr WHERE ID=?"), {adr}).toInt(), 1);
        EXPECT_EQ(w.Value(linked, {adr, adr}).toInt(), before);

        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("löschen"), mrYes);
            QTest::mouseClick(AdrListsControl<QToolButton>(m, "spADelete"), Qt::LeftButton);
            r.Verify();
        }
        EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM adr WHERE ID=?"), {adr}).toInt(), 0);
        EXPECT_EQ(w.Value(linked, {adr, adr}).toInt(), 0);
        EXPECT_TRUE(asked.contains(QString::fromUtf8(c.lineOfN).arg(before))) << asked.toStdString();
    }
}

// The supplier's order lines on the address tab, chosen through the print
// button's menu: the order grid's captions and the names of part, variant,
// project, supplier and supplier row instead of the table's keys; a double
// click shows the line on the orders tab.
// The parts list of an address shows prices in German and the variant's
// state in words, as the variants page does.
TEST(AdrLists, ThePartListOfAnAddressReadsGermanPricesAndStatesInWords)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET EPreis=?, Status=? WHERE ID=?"),
                         {1234.5, 2, id.var1N4148SOD80});
    TfrmMain* m = w.Main();
    ASSERT_TRUE(AdrListsQuickSearch(m, QStringLiteral("Reichelt")));
    ASSERT_EQ(m->Contacts->qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.adrReichelt);
    auto* grid = AdrListsControl<TDBGrid>(m, "grdAdrBaut");
    ASSERT_TRUE(grid);
    TDataSet* parts = m->Contacts->qAdrB;
    ASSERT_TRUE(parts->Locate(QStringLiteral("BauteilVariante_ID"), id.var1N4148SOD80));
    QAbstractItemModel* model = grid->model();
    auto cell = [&](const char* field) {
        TColumn* col = grid->Columns().ColumnByFieldName(QLatin1String(field));
        return col ? model->data(model->index(parts->RecNo() - 1, col->Index())).toString() : QString();
    };
    EXPECT_EQ(cell("EPreis"), QStringLiteral("1.234,50"));
    EXPECT_EQ(cell("Status"), BVariStatusText(2));
    EXPECT_FALSE(cell("Status").isEmpty());
}

// Ctrl+R on the address list reads its parts and orders lists again: rows
// another workstation wrote appear, the address and the rows stay current.
TEST(AdrLists, CtrlROnTheAddressListReadsItsPartsAndOrdersAgain)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TfrmMain* m = w.Main();
    ASSERT_TRUE(AdrListsQuickSearch(m, QStringLiteral("Reichelt")));
    TDataSet* adr = m->Contacts->qAdr;
    ASSERT_EQ(adr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.adrReichelt);
    TDataSet* parts = m->Contacts->qAdrB;
    TDataSet* orders = m->Contacts->qAdrB1;
    ASSERT_TRUE(parts->Active() && orders->Active());
    ASSERT_TRUE(parts->Locate(QStringLiteral("BauteilVariante_ID"), id.varBC547B));
    ASSERT_TRUE(orders->Locate(QStringLiteral("ID"), id.orderBC547));
    auto* partGrid = AdrListsControl<TDBGrid>(m, "grdAdrBaut");
    ASSERT_TRUE(partGrid);
    const int partRows = partGrid->model()->rowCount();
    const int orderRows = orders->RecordCount();

    // Written by another workstation: Reichelt now supplies the 10k resistor and has an order for it.
    WorkshopInsert(w.DB(), QStringLiteral("bauteiladr"),
                   {{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"Adr_ID", id.adrReichelt},
                    {"BestellNr", QStringLiteral("10K 0207")}, {"EPreis", 0.01}});
    const qint64 newOrder =
        WorkshopInsert(w.DB(), QStringLiteral("bestellen"),
                       {{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"Bezeichnung", QStringLiteral("10k")},
                        {"Menge", 50.0}, {"Status", 0}, {"Archiv", 0}, {"Lief1_Adr_ID", id.adrReichelt}});

    auto* adrGrid = AdrListsControl<TDBGrid>(m, "grdAddr");
    ASSERT_TRUE(adrGrid);
    adrGrid->setFocus();
    QTest::keyClick(adrGrid, Qt::Key_R, Qt::ControlModifier);
    QApplication::processEvents();

    EXPECT_EQ(adr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.adrReichelt);
    EXPECT_EQ(partGrid->model()->rowCount(), partRows + 1);
    EXPECT_EQ(parts->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), id.varBC547B);
    EXPECT_TRUE(parts->Locate(QStringLiteral("BauteilVariante_ID"), id.var10k));

    RightClick(AdrListsControl<QToolButton>(m, "spAPrint"));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("mnAdrAnsBest") && a->isVisible()) entry = a;
    ASSERT_TRUE(entry);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QApplication::processEvents();
    auto* orderGrid = AdrListsControl<TDBGrid>(m, "grdAdrBest");
    ASSERT_TRUE(orderGrid);
    EXPECT_EQ(orderGrid->model()->rowCount(), orderRows + 1);
    EXPECT_EQ(orders->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.orderBC547);
    EXPECT_TRUE(orders->Locate(QStringLiteral("ID"), newOrder));
}

TEST(AdrLists, TheOrderListOfAnAddressNamesWhatItsLinesReferTo)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bestellen SET Projekt_ID=?, Termin1=?, Auftrag=? WHERE ID=?"),
                         {id.projNetzteil, QDate(2026, 4, 2), QStringLiteral("Netzteil/1"), id.order1N4148});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bestellen SET UseLief12=1 WHERE ID=?"), {id.orderBC547});
    TfrmMain* m = w.Main();
    ASSERT_TRUE(AdrListsQuickSearch(m, QStringLiteral("Reichelt")));
    ASSERT_EQ(m->Contacts->qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.adrReichelt);

    RightClick(AdrListsControl<QToolButton>(m, "spAPrint"));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "the print button's right click shows its menu";
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("mnAdrAnsBest") && a->isVisible()) entry = a;
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text().remove(QLatin1Char('&')), QStringLiteral("Anzeige Bestellungen"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QApplication::processEvents();

    auto* grid = AdrListsControl<TDBGrid>(m, "grdAdrBest");
    ASSERT_TRUE(grid);
    QAbstractItemModel* model = grid->model();
    QStringList heads;
    for (int c = 0; c < model->columnCount(); ++c) heads << model->headerData(c, Qt::Horizontal).toString();
    const QStringList first{"Bezeichnung", "Bauteil", "Variante", "Menge", "Status", "Auftrag", "Status Datum", "Termin",
                            "Termin Best.", "Projekt", "Lieferantenwahl", "Lieferant 1", "Angebot 1", "Bestell-Nr 1"};
    EXPECT_EQ(heads.mid(0, first.size()), first) << heads.join(QLatin1Char('|')).toStdString();
    for (const char* key : {"ID", "IDGUID", "IDGUIDT", "Foto_ID", "BauteilKiste_ID", "Bauteil_ID", "Lief1_Adr_ID", "Geloescht"})
        EXPECT_FALSE(heads.contains(QLatin1String(key))) << key;

    // Archived lines last (the list's order), every line of Reichelt listed.
    ASSERT_EQ(model->rowCount(), 4);
    auto cell = [&](qint64 order, const char* head) -> QString {
        for (int r = 0; r < model->rowCount(); ++r) {
            grid->setCurrentIndex(model->index(r, 0));
            QApplication::processEvents();
            if (m->Contacts->qAdrB1->FieldByName(QStringLiteral("ID"))->AsLargeInt() != order) continue;
            const int c = int(heads.indexOf(QLatin1String(head)));
            EXPECT_GE(c, 0) << head;
            return c < 0 ? QString() : model->index(r, c).data().toString();
        }
        ADD_FAILURE() << "order " << order << " not listed";
        return {};
    };
    struct TCellCase {
        qint64 order;
        const char* head;
        QString text;
    };
    const TCellCase cells[] = {
        {id.order1N4148, "Bauteil", "1N4148"},
        {id.order1N4148, "Status", "offen"},
        {id.order1N4148, "Menge", "5"},
        {id.order1N4148, "Status Datum", "01.03.2026"},
        {id.order1N4148, "Termin", "02.04.2026"},
        {id.order1N4148, "Projekt", "Netzteil 5V"},
        {id.order1N4148, "Lieferant 1", "Reichelt Elektronik"},
        {id.order1N4148, "Angebot 1", "1N 4148 [0,02] [VPE 100]"},
        {id.order1N4148, "Preis 1", "0,02"},
        {id.order1N4148, "Lieferantenwahl", ""},
        {id.order1N4148, "Archiv", "Nein"},
        {id.orderArchived, "Archiv", "Ja"},
        {id.orderDelivered, "Status", "eingelagert"},
        {id.orderBC547, "Bauteil", "BC547"},
        {id.orderBC547, "Status", "bestellt"},
        {id.orderBC547, "Lieferantenwahl", "Lieferant 1"},
        {id.orderBC547, "Angebot 2", "BC 547B [0,04]"},
        {id.orderBC547, "Lieferant 2", "Reichelt Elektronik"},
    };
    for (const TCellCase& c : cells) EXPECT_EQ(cell(c.order, c.head), c.text) << c.head << " of " << c.order;
    const QString variant = cell(id.orderBC547, "Variante");
    EXPECT_TRUE(variant.contains(QStringLiteral("BC547B")) && variant.contains(QStringLiteral("TO-92"))) << variant.toStdString();
    // Every shown text fits its column.
    for (int c = 0; c < std::min<int>(model->columnCount(), first.size()); ++c)
        for (int r = 0; r < model->rowCount(); ++r)
            EXPECT_GE(grid->columnWidth(c) + 2, grid->fontMetrics().horizontalAdvance(model->index(r, c).data().toString()))
                << heads[c].toStdString();

    // A double click shows the line on the orders tab.
    cell(id.orderBC547, "Status");
    const QModelIndex at = grid->currentIndex();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(at.row(), 1)).center());
    QApplication::processEvents();
    EXPECT_EQ(m->pgMain->currentWidget()->objectName(), QStringLiteral("tabBestell"));
    EXPECT_EQ(m->Orders->qBestell->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.orderBC547);
}

// The in-place editor of a grid cell: the user clicks the cell and types (a
// double click on the address list opens the address's contacts, F2 the parts tab).
QComboBox* AdrListsCellEditor(TDBGrid* g, const char* column, char typed)
{
    TColumn* c = g->Columns().ColumnByFieldName(QLatin1String(column));
    EXPECT_TRUE(c) << column;
    if (!c) return nullptr;
    const QModelIndex at = g->model()->index(std::max(0, g->currentIndex().row()), c->Index());
    g->scrollTo(at);
    const QPoint p = g->visualRect(at).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::keyClick(g, typed);
    QApplication::processEvents();
    for (QComboBox* e : g->findChildren<QComboBox*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// The two options of an address and of a contact are picked in their grid
// cells from the items of their texts ("ja", "nein", or nothing).
TEST(AdrLists, TheOptionColumnsOfAddressAndContactGridsArePickedFromTheirTexts)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    const qint64 contact = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Frau Kessler")}, {"ID_ID", id.adrReichelt}});
    TfrmMain* m = w.Main();
    ASSERT_TRUE(AdrListsQuickSearch(m, QStringLiteral("Reichelt")));
    TDataSet* adr = m->Contacts->qAdr;
    ASSERT_EQ(adr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.adrReichelt);

    struct TOptCase {
        const char* sheet;
        const char* grid;
        const char* field;
        char typed;  // the letter that opens the list and picks its item
        int key;     // a key pressed in the open list afterwards (0: none)
        int stored;  // the value then saved (0: NULL)
        const char* save;
        qint64 row;
    };
    const TOptCase cases[] = {
        {"tabAdrUeb", "grdAddr", "OptZ", 'n', 0, 2, "spASave", id.adrReichelt},
        {"tabAdrUeb", "grdAddr", "OptQ", 'j', 0, 1, "spASave", id.adrReichelt},
        {"tabAdrUeb", "grdAddr", "OptQ", 'n', Qt::Key_Home, 0, "spASave", id.adrReichelt},
        {"tabAdrKontakt", "grdAdrK", "OptQ", 'n', 0, 2, "spAKSave", contact},
        {"tabAdrKontakt", "grdAdrK", "OptZ", 'j', 0, 1, "spAKSave", contact},
    };
    for (const TOptCase& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + "." + c.field);
        AdrListsShow(m, {QStringLiteral("tabAdr"), QLatin1String(c.sheet)});
        auto* grid = AdrListsControl<TDBGrid>(m, c.grid);
        ASSERT_TRUE(grid);
        TDataSet* d = grid->DataSource()->DataSet();
        ASSERT_TRUE(d->Locate(QStringLiteral("ID"), c.row));
        // The user shows the column through the grid's column menu.
        d->FieldByName(QLatin1String(c.field))->SetVisible(true);
        d->NotifyLayoutChange();
        QApplication::processEvents();
        QComboBox* editor = AdrListsCellEditor(grid, c.field, c.typed);
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->count(), 3);
        EXPECT_EQ(editor->itemText(0), QString());
        EXPECT_EQ(editor->itemText(1), QStringLiteral("ja"));
        EXPECT_EQ(editor->itemText(2), QStringLiteral("nein"));
        if (c.key) QTest::keyClick(editor, Qt::Key(c.key));
        QApplication::processEvents();
        ASSERT_TRUE(d->IsEditing());
        QTest::mouseClick(AdrListsControl<QToolButton>(m, c.save), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(d->State(), dsBrowse);
        const QVariant v = w.Value(QStringLiteral("SELECT %1 FROM adr WHERE ID=?").arg(QLatin1String(c.field)), {c.row});
        if (c.stored == 0) EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        else EXPECT_EQ(v.toInt(), c.stored);
        ASSERT_TRUE(d->Locate(QStringLiteral("ID"), c.row));
        EXPECT_EQ(d->FieldByName(QLatin1String(c.field))->DisplayText(),
                  c.stored == 1 ? QStringLiteral("ja") : c.stored == 2 ? QStringLiteral("nein") : QString());
    }
}

// The contacts frames take their texts from the language file under the one
// name "frmAdrInline_Lng"; a category page's own lines (its letters as the
// form name) win for that page alone. Only the page of all contacts shows
// each contact's category.
TEST(AdrLists, TheContactFramesTakeTheirTextsFromTheLanguageFile)
{
    TWorkshop w;
    for (const auto& [value, caption] : {std::pair{1, "Vertrieb"}, std::pair{2, "Service"}})
        WorkshopInsert(w.DB(), QStringLiteral("param"), {{"ParNr", 22}, {"ValInt", value}, {"ValText", QString::fromUtf8(caption)}});
    const QString lang = w.Dir() + QStringLiteral("/Lang_Werkstatt.txt");
    WriteTestFile(lang, "frmAdrInline_Lng.lbAdrKBez=Benennung\nfrmAdrInline_Lng.spAKNew=Neuer Kontakt\n"
                        "Vertrieb.lbAdrKBez=Ansprechpartner\n");
    QByteArray ini = ReadTestFile(w.IniFile());
    ini.replace("[Programm]\n", "[Programm]\nLanguageFile=" + lang.toUtf8() + "\n");
    WriteTestFile(w.IniFile(), ini);
    WorkshopInsert(w.DB(), QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Frau Kessler")}, {"ID_ID", w.Ids().adrReichelt},
                                                   {"KontaktArt", 1}});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    ASSERT_TRUE(m->Contacts->qAdr->Locate(QStringLiteral("ID"), w.Ids().adrReichelt));
    AdrListsShow(m, {QStringLiteral("tabAdr")});
    auto* pages = AdrListsControl<QTabWidget>(m, "pgAdr");
    ASSERT_TRUE(pages);
    struct TFrameCase {
        const char* tab;      // the page caption
        const char* caption;  // the name label then shown
        bool category;        // the category column shown
    };
    const TFrameCase cases[] = {{"Kontakte", "Benennung", true}, {"Vertrieb", "Ansprechpartner", false}, {"Service", "Benennung", false}};
    for (const TFrameCase& c : cases) {
        SCOPED_TRACE(c.tab);
        int at = -1;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i).remove(QLatin1Char('&')) == QLatin1String(c.tab)) at = i;
        ASSERT_GE(at, 0);
        QTabBar* bar = pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(at).center());
        QApplication::processEvents();
        QWidget* page = pages->widget(at);
        ASSERT_TRUE(page->isVisible());
        auto* label = page->findChild<QLabel*>(QStringLiteral("lbAdrKBez"));
        auto* add = page->findChild<QToolButton*>(QStringLiteral("spAKNew"));
        ASSERT_TRUE(label && add);
        EXPECT_EQ(label->text().remove(QLatin1Char('&')), QString::fromUtf8(c.caption));
        EXPECT_EQ(add->text(), QStringLiteral("Neuer Kontakt"));
        auto* grid = page->findChild<TDBGrid*>(QStringLiteral("grdAdrK"));
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->Columns().ColumnByFieldName(QStringLiteral("KontaktArt")) != nullptr, c.category);
        if (c.category) {
            EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("Vertrieb"));
        }
    }
}

// A category page's contact list keeps the order the user chose by a click on
// a column title, under the page's own name in the layout file, across a restart.
TEST(AdrLists, ACategoryListKeepsTheOrderClickedOnItsTitleAcrossARestart)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    for (const auto& [value, caption] : {std::pair{1, "Vertrieb"}, std::pair{2, "Service"}})
        WorkshopInsert(w.DB(), QStringLiteral("param"), {{"ParNr", 22}, {"ValInt", value}, {"ValText", QString::fromUtf8(caption)}});
    const qint64 anna = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Anna")}, {"Name", QStringLiteral("Zeller")},
                                                                       {"ID_ID", id.adrReichelt}, {"KontaktArt", 1}});
    const qint64 bernd = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Bernd")}, {"Name", QStringLiteral("Albers")},
                                                                        {"ID_ID", id.adrReichelt}, {"KontaktArt", 1}});
    const QString tables = w.Dir() + QStringLiteral("/Tables.txt");
    QByteArray ini = ReadTestFile(w.IniFile());
    ini.replace("[Programm]\n", "[Programm]\nTableSaveSort=1\nTableFile=" + tables.toUtf8() + "\n");
    WriteTestFile(w.IniFile(), ini);

    // The user opens the page and lists the contacts by their person's name.
    auto showVertrieb = [&](TfrmMain* m) -> TDBGrid* {
        m->resize(1280, 800);
        AdrListsShow(m, {QStringLiteral("tabAdr"), QStringLiteral("tabAdrUeb")});
        EXPECT_TRUE(m->Contacts->qAdr->Locate(QStringLiteral("ID"), id.adrReichelt));
        QApplication::processEvents();
        auto* pages = AdrListsControl<QTabWidget>(m, "pgAdr");
        if (!pages) return nullptr;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == QLatin1String("Vertrieb"))
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
        QApplication::processEvents();
        return AdrListsControl<TDBGrid>(m, "grdAdrK");
    };
    auto order = [](TDBGrid* g) {
        QList<qint64> ids;
        TDataSet* d = g->DataSource()->DataSet();
        for (d->First(); !d->Eof(); d->Next()) ids << d->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return ids;
    };
    TDBGrid* grid = showVertrieb(w.Main());
    ASSERT_TRUE(grid);
    EXPECT_EQ(order(grid), (QList<qint64>{anna, bernd}));
    TColumn* name = grid->Columns().ColumnByFieldName(QStringLiteral("Name"));
    ASSERT_TRUE(name);
    QHeaderView* head = grid->horizontalHeader();
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {},
                      QPoint(head->sectionViewportPosition(name->Index()) + head->sectionSize(name->Index()) / 2, head->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(order(grid), (QList<qint64>{bernd, anna}));
    w.CloseMain();
    const QString saved = QString::fromUtf8(ReadTestFile(tables));
    EXPECT_TRUE(saved.contains(QStringLiteral("\nVertrieb.qAdrK=Name")) || saved.startsWith(QStringLiteral("Vertrieb.qAdrK=Name")))
        << saved.toStdString();
    EXPECT_FALSE(saved.contains(QStringLiteral("Service.qAdrK=Name"))) << saved.toStdString();

    grid = showVertrieb(w.Main());
    ASSERT_TRUE(grid);
    EXPECT_EQ(order(grid), (QList<qint64>{bernd, anna}));
}

// Every address list of the other pages offers an address entered on the
// address tab at once, each list the addresses it is for: the project and
// history lists those marked "Projekt/Historie", the variant's maker list the
// manufacturers.
TEST(AdrLists, EveryAddressListOffersANewAddressAtOnce)
{
    TWorkshop w;
    workshop::AddEinzelRows(w.DB());
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->Parts->GotoBauteil(w.Ids().part1N4148, w.Ids().var1N4148SOD80);
    const char* const forProjects[] = {"cboPAdr", "cboPGAdr", "cboPKAdr", "cboPGKAdr", "cboHAdr",
                                       "cboH1Adr", "cboH2Adr", "cboH3Adr", "cboPEAdr"};
    // Each list is seen once before the address exists.
    auto see = [m](const char* name) -> QComboBox* {
        auto* c = m->findChild<QComboBox*>(QLatin1String(name));
        EXPECT_TRUE(c) << name;
        if (!c) return nullptr;
        BringIntoView(c);
        QApplication::processEvents();
        return c;
    };
    for (const char* n : forProjects) see(n);
    see("cboAdrLG");

    const qint64 kunde = AdrListsNewAddress(m, QStringLiteral("Kunde West"), {"chkAdrProjekt"});
    const qint64 maker = AdrListsNewAddress(m, QStringLiteral("Hersteller Nord"), {"chkAdrHerst"});
    ASSERT_GT(kunde, 0);
    ASSERT_GT(maker, 0);
    for (const char* n : forProjects) {
        QComboBox* c = see(n);
        if (!c) continue;
        EXPECT_GT(c->findData(kunde), 0) << n;
        EXPECT_LT(c->findData(maker), 0) << n;
    }
    if (QComboBox* c = see("cboAdrLG")) {
        EXPECT_GT(c->findData(maker), 0);
        EXPECT_LT(c->findData(kunde), 0);
    }
}

// A caption changed on the screen (Shift+Alt and two clicks) on a category page
// is kept under that page's name: it shows there after a restart, and the other
// pages keep theirs.
TEST(AdrLists, ACaptionChangedOnACategoryPageStaysWithThatPage)
{
    TWorkshop w;
    for (const auto& [value, caption] : {std::pair{1, "Vertrieb"}, std::pair{2, "Service"}})
        WorkshopInsert(w.DB(), QStringLiteral("param"), {{"ParNr", 22}, {"ValInt", value}, {"ValText", QString::fromUtf8(caption)}});
    auto label = [](TfrmMain* m, const char* tab) -> QLabel* {
        m->resize(1280, 800);
        AdrListsShow(m, {QStringLiteral("tabAdr")});
        auto* pages = AdrListsControl<QTabWidget>(m, "pgAdr");
        if (!pages) return nullptr;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i).remove(QLatin1Char('&')) == QLatin1String(tab)) {
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
                QApplication::processEvents();
                return pages->widget(i)->findChild<QLabel*>(QStringLiteral("lbAdrKBez"));
            }
        ADD_FAILURE() << "no page " << tab;
        return nullptr;
    };
    QLabel* name = label(w.Main(), "Vertrieb");
    ASSERT_TRUE(name && name->isVisible());
    QTest::qWait(600);  // the click on the page's tab is no first click of the gesture
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmEdit"), mrOK, [](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vertrieb.lbAdrKBez"));
            dialog->findChild<QComboBox*>(QStringLiteral("ed1"))->setEditText(QStringLiteral("Ansprechpartner"));
        });
        for (int i = 0; i < 2; ++i) QTest::mouseClick(name, Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
        QApplication::processEvents();
        r.Verify();
    }
    EXPECT_EQ(name->text(), QStringLiteral("Ansprechpartner"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Current FROM translate WHERE SWTyp=1 AND BezName='Vertrieb.lbAdrKBez'")).toString(),
              QStringLiteral("Ansprechpartner"));
    w.CloseMain();

    TfrmMain* m = w.Main();
    QLabel* again = label(m, "Vertrieb");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), QStringLiteral("Ansprechpartner"));
    for (const char* other : {"Service", "Kontakte"}) {
        QLabel* l = label(m, other);
        ASSERT_TRUE(l) << other;
        EXPECT_EQ(l->text().remove(QLatin1Char('&')), QStringLiteral("Bezeichnung")) << other;
    }
}

}  // namespace

namespace {

// The pictures the strip shows now (its own and the linked ones of the
// company), in its order, and the colour at each one's centre.
QList<QPair<qint64, QRgb>> AdrFrameTiles(TBildList* strip)
{
    QList<QPair<qint64, QRgb>> tiles;
    for (TBildDetail* d : strip->Details)
        if (d->InUse) {
            const QImage& p = d->img->Picture;
            const QRgb c = p.isNull() ? QRgb(0) : p.pixel(p.width() / 2, p.height() / 2);
            // A stored picture may come back recompressed: the colours of the fixture are steps of ten.
            auto step = [](int v) { return qRound(v / 10.0) * 10; };
            tiles.append({d->ID, qRgb(step(qRed(c)), step(qGreen(c)), step(qBlue(c)))});
        }
    return tiles;
}

}  // namespace

// Each category page's contacts frame has a picture strip of its own that
// follows the contact clicked in the page's list; a picture added through the
// strip's menu hangs on that contact, is shown at once and can be viewed and
// deleted through the tile's menu.
TEST(AdrLists, ACategoryPageShowsAndAddsThePicturesOfTheClickedContact)
{
    TWorkshop w;
    const workshop::TCategoryContacts cat = workshop::AddWorkshopCategories(w.DB(), w.Ids().adrReichelt);
    const QString file = w.Dir() + QStringLiteral("/Visitenkarte.png");
    QImage card(40, 30, QImage::Format_RGB32);
    card.fill(QColor(250, 200, 0));
    ASSERT_TRUE(card.save(file));
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    AdrListsShow(m, {QStringLiteral("tabAdr"), QStringLiteral("tabAdrUeb")});
    ASSERT_TRUE(m->Contacts->qAdr->Locate(QStringLiteral("ID"), w.Ids().adrReichelt));
    QApplication::processEvents();
    auto* pages = AdrListsControl<QTabWidget>(m, "pgAdr");
    ASSERT_TRUE(pages);

    // The user clicks the page's tab, then the contact's row in the page's list.
    auto showContact = [&](const char* tab, const QString& contact) -> TBildList* {
        int at = -1;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i).remove(QLatin1Char('&')) == QLatin1String(tab)) at = i;
        EXPECT_GE(at, 0) << tab;
        if (at < 0) return nullptr;
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(at).center());
        QApplication::processEvents();
        QWidget* page = pages->widget(at);
        auto* grid = page->findChild<TDBGrid*>(QStringLiteral("grdAdrK"));
        auto* panel = page->findChild<QWidget*>(QStringLiteral("panAdrKontaktBild"));
        EXPECT_TRUE(grid && panel && panel->isVisible()) << tab;
        if (!grid || !panel) return nullptr;
        TColumn* name = grid->Columns().ColumnByFieldName(QStringLiteral("Bezeichnung"));
        EXPECT_TRUE(name);
        if (!name) return nullptr;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex cell = grid->model()->index(row, name->Index());
            if (cell.data().toString() != contact) continue;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            QApplication::processEvents();
        }
        EXPECT_EQ(grid->DataSource()->DataSet()->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), contact) << tab;
        TBildList* strip = BildListOf(panel);
        EXPECT_TRUE(strip) << tab;
        if (!strip) return nullptr;
        EXPECT_EQ(strip->DataSet, grid->DataSource()->DataSet());
        EXPECT_EQ(strip->PopupMenu.data(), BildPopupMenu());
        // The strip loads a moment after the row changed.
        WaitUntil([&] { return strip->LoadCount > 0 && !strip->Timer->isActive(); });
        return strip;
    };
    const QRgb red = qRgb(200, 40, 40), green = qRgb(40, 160, 60), blue = qRgb(40, 60, 200);
    struct TStripCase {
        const char* tab;
        const char* contact;
        QList<QPair<qint64, QRgb>> shown;
    };
    const TStripCase cases[] = {
        {"Vertrieb", "Herr Weber", {{cat.weberSet[0], red}, {cat.weberSet[1], green}}},
        {"Vertrieb", "Frau Lang", {{cat.companyFoto, qRgb(120, 120, 120)}}},  // the company's, she has none
        {"Service", "Herr Kraft", {{cat.kraftFoto, blue}}},
        {"Vertrieb", "Herr Weber", {{cat.weberSet[0], red}, {cat.weberSet[1], green}}},
    };
    QSet<TBildList*> strips;
    for (const TStripCase& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + c.contact);
        TBildList* strip = showContact(c.tab, QString::fromUtf8(c.contact));
        ASSERT_TRUE(strip);
        strips.insert(strip);
        EXPECT_EQ(AdrFrameTiles(strip), c.shown);
    }
    EXPECT_EQ(strips.size(), 2);  // a strip of each page

    // "Bild Einfügen" / "aus Datei" on Frau Lang's strip, which shows only the company's picture.
    TBildList* strip = showContact("Vertrieb", QStringLiteral("Frau Lang"));
    ASSERT_TRUE(strip);
    const int before = w.Value("SELECT COUNT(*) FROM foto").toInt();
    auto openMenu = [&](QWidget* at) {
        QTest::mouseClick(at, Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
        strip->PopupMenu->hide();
    };
    auto item = [&](const char* name) { return strip->PopupMenu->findChild<QAction*>(QLatin1String(name)); };
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandenes Bild"), file);
        openMenu(strip->panPic);
        QAction* add = item("mnBildEinfDatei");
        ASSERT_TRUE(add && add->isEnabled());
        add->trigger();
    }
    QApplication::processEvents();
    ASSERT_EQ(w.Value("SELECT COUNT(*) FROM foto").toInt(), before + 1);
    const qint64 added = w.Value("SELECT MAX(ID) FROM foto").toLongLong();
    EXPECT_EQ(w.Value("SELECT Tabelle FROM foto WHERE ID=?", {added}).toString(), QStringLiteral("adrk"));
    EXPECT_EQ(w.Value("SELECT Foto_ID FROM adr WHERE ID=?", {cat.lang}).toLongLong(), added);
    EXPECT_EQ(w.Value("SELECT Foto_ID FROM adr WHERE ID=?", {cat.weber}).toLongLong(), cat.weberSet[0]);
    ASSERT_TRUE(WaitUntil([&] { return !strip->Timer->isActive() && AdrFrameTiles(strip).size() == 1; }));
    EXPECT_EQ(AdrFrameTiles(strip), (QList<QPair<qint64, QRgb>>{{added, qRgb(250, 200, 0)}}));
    TBildDetail* tile = nullptr;
    for (TBildDetail* d : strip->Details)
        if (d->InUse && d->ID == added) tile = d;
    ASSERT_TRUE(tile);

    // "Bildansicht öffnen" on the tile shows the new picture.
    openMenu(tile->img);
    ASSERT_TRUE(item("mnBildAnsicht"));
    item("mnBildAnsicht")->trigger();
    QApplication::processEvents();
    ASSERT_NE(BildAnsicht.data(), nullptr);
    EXPECT_EQ(BildAnsicht->FotoID, added);
    BildAnsicht->close();
    QApplication::processEvents();

    // "Bild löschen" on the tile, confirmed: the picture and the contact's reference are gone,
    // and the strip falls back to the company's picture.
    {
        TTestResponder r;
        r.ExpectMessage(LangConstText(103), mrYes);
        openMenu(tile->img);
        QAction* del = item("mnBildDel");
        ASSERT_TRUE(del && del->isVisible());
        del->trigger();
    }
    QApplication::processEvents();
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM foto").toInt(), before);
    EXPECT_EQ(w.Value("SELECT COALESCE(Foto_ID, 0) FROM adr WHERE ID=?", {cat.lang}).toLongLong(), 0);
    const QList<QPair<qint64, QRgb>> company{{cat.companyFoto, qRgb(120, 120, 120)}};
    EXPECT_TRUE(WaitUntil([&] { return !strip->Timer->isActive() && AdrFrameTiles(strip) == company; }));
}
