// Ctrl+S on a list that is not being edited saves the shown page's record that
// is: the variant's supplier row under the parts list, the history entry and
// the cost offer and its position under the project list.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopHist.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "devices/DevicesPage.h"
#include "devices/HistPage.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/uKosten.h"
#include "projects/uProjList.h"
#include "projects/uProjekt.h"
#include "support/PartSheets.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Types over the whole text of an edit, as a user who selects it first.
void SaveKeyRetype(QLineEdit* e, const QString& text)
{
    // Focus comes first because the key events go to this edit, and the callers later move the
    // focus to a grid to see what leaving the edit does.
    e->setFocus();
    e->selectAll();
    // Real key events are sent instead of calling setText, because QLineEdit reports text as
    // edited by the user only for typed input, and the dataset has to go into editing through
    // that.
    QTest::keyClicks(e, text);
}

}  // namespace

// A case runs in a fixed order: type() opens a page and leaves a record half edited, owner() gives
// the list's grid, the grid gets Ctrl+S, and stored() asks the database. A step of type() that
// cannot find its row returns nullptr, which ends the test.
TEST(ShellKeys, CtrlSOnTheOwnerListSavesTheRecordBeingTypedOnTheShownPage)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    const TWorkshopHistIds h = AddWorkshopHistory(w.DB(), id);
    const TWorkshopKosten x = AddWorkshopKosten(w.DB(), ProjectTwin());
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    TPartsPage* p = m->Parts;
    struct Case {
        const char* what;
        std::function<TDataSet*()> type;  // shows the page, types, and returns the dataset being edited
        std::function<QWidget*()> owner;  // the owner list's grid that gets Ctrl+S
        std::function<bool()> stored;
    };
    // Shared by the lambdas, which capture it by reference: the project cases set it in type() and
    // read it in owner(), so owner() must not run before type().
    TProjPage* page = nullptr;
    const Case cases[] = {
        {"supplier row",
         [&]() -> TDataSet* {
             m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
             p->GotoBauteil(id.partBC547, id.varBC547B);
             m->pgBauteil->setCurrentWidget(m->Tab(QStringLiteral("tabBLief")));
             QApplication::processEvents();
             // The row is located before typing, so the new text lands in the record whose ID
             // stored() looks up afterwards.
             if (!SuppliersOf(m)->qBAdr->Locate(QStringLiteral("ID"), id.supplierBC547)) return nullptr;
             SaveKeyRetype(m->findChild<QLineEdit*>(QStringLiteral("dbedLiefBestNr")), QStringLiteral("BC547-NEU"));
             return SuppliersOf(m)->qBAdr.get();
         },
         [&]() -> QWidget* { return p->grdBauteil; },
         [&] { return w.Value("SELECT BestellNr FROM bauteiladr WHERE ID=?", {id.supplierBC547}).toString() == QLatin1String("BC547-NEU"); }},
        {"history entry",
         [&]() -> TDataSet* {
             page = ShowTwinPage(m, ProjectTwin());
             SelectTwinNode(page, id.projNetzteil);
             page->pgSub->setCurrentWidget(m->Tab(QStringLiteral("tabPHistorie")));
             QApplication::processEvents();
             THistPage* hist = m->Devices->Hist1;
             if (!hist->q->Active() || !hist->q->Locate(QStringLiteral("ID"), h.hOffen)) return nullptr;
             // Typed with a decimal comma. stored() then expects the number 2.5 in the table,
             // compared within 1e-9 since it is a floating point value.
             SaveKeyRetype(hist->edAufwand, QStringLiteral("2,5"));
             return hist->q.get();
         },
         [&]() -> QWidget* { return page->grid; },
         [&] { return qAbs(w.Value("SELECT Aufwand FROM historie WHERE ID=?", {h.hOffen}).toDouble() - 2.5) < 1e-9; }},
        {"cost offer",
         [&]() -> TDataSet* {
             page = ShowTwinPage(m, ProjectTwin());
             SelectTwinNode(page, x.owner);
             TProjKostPage* k = page->Kosten;
             page->pgSub->setCurrentWidget(k->kostTab);
             k->pgKost->setCurrentWidget(k->uebTab);
             QApplication::processEvents();
             if (!k->List->q->Locate(QStringLiteral("ID"), x.k2)) return nullptr;
             // The name of the edit comes from the page's own name table, and the search starts at
             // kostTab, so an edit of that name elsewhere in the window is not picked up.
             SaveKeyRetype(k->kostTab->findChild<QLineEdit*>(QLatin1String(k->N.bez)), QStringLiteral("Auftrag Netzteil B"));
             return k->List->q.get();
         },
         [&]() -> QWidget* { return page->grid; },
         [&] { return w.Value("SELECT Bezeichnung FROM kosten WHERE ID=?", {x.k2}).toString() == QStringLiteral("Auftrag Netzteil B"); }},
        {"cost position",
         [&]() -> TDataSet* {
             page = ShowTwinPage(m, ProjectTwin());
             SelectTwinNode(page, x.owner);
             TProjKostPage* k = page->Kosten;
             page->pgSub->setCurrentWidget(k->kostTab);
             QApplication::processEvents();
             // The position is reached in two steps: offer k1 becomes the current one, and after
             // the page change and a round of events p2 is sought in qPos. A miss at either step
             // returns nullptr.
             if (!k->List->q->Locate(QStringLiteral("ID"), x.k1)) return nullptr;
             k->pgKost->setCurrentWidget(k->posTab);
             QApplication::processEvents();
             if (!k->List->qPos->Locate(QStringLiteral("ID"), x.p2)) return nullptr;
             SaveKeyRetype(k->posTab->findChild<QLineEdit*>(QLatin1String(k->N.posBez)), QStringLiteral("Montage"));
             // Returns the positions' dataset and not the offers' one, because the loop checks the
             // editing state on whatever is returned here.
             return k->List->qPos.get();
         },
         [&]() -> QWidget* { return page->grid; },
         [&] { return w.Value("SELECT Bezeichnung FROM kostenpos WHERE ID=?", {x.p2}).toString() == QLatin1String("Montage"); }},
    };
    for (const Case& c : cases) {
        // Adds the case's name to failure messages; most checks below carry none of their own.
        SCOPED_TRACE(c.what);
        TDataSet* edited = c.type();
        ASSERT_NE(edited, nullptr);
        // Without this check a case whose typing never reached the record would go on to test a
        // save with nothing to save.
        ASSERT_TRUE(edited->IsEditing());
        QWidget* grid = c.owner();
        ASSERT_NE(grid, nullptr);
        grid->setFocus();
        // Lets work queued by the focus change run before the state is read again. Had leaving the
        // edit posted the record, Ctrl+S would have nothing left to prove.
        QApplication::processEvents();
        ASSERT_TRUE(edited->IsEditing()) << "leaving the edit keeps the record open";
        QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        // A cancelled edit would end the editing state as well, so stored() also reads the value
        // back from the table.
        EXPECT_FALSE(edited->IsEditing());
        EXPECT_TRUE(c.stored());
    }
}
