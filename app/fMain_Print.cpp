/*
 * Builds the title of a printed table from the page in view and connects printing to the window's
 * buttons, menus and export commands. A request from a print button or the grid menu ends in
 * PrintTableOf, which gets its title from PrintPageCaption and hands title and dataset to
 * PrintDataSetPage. The title grows from the main tab's caption by sub-page, record name and
 * dataset suffix, found through object and dataset names. SetupPrinting fills shared hooks with
 * lambdas that hold the window pointer, so ClearPrinting has to empty them before the window goes.
 */
#include "app/fMain_Print.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "db/Navigate.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "db/QueryFactory.h"
#include "documents/uHandbuch.h"
#include "parts/PartsPage.h"
#include "stock/PartStockPage.h"
#include "platform/forms/Dialogs.h"
#include "print/codes/Barcode.h"
#include "stock/fBauteil.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "print/PrintPage.h"
#include "print/templates/DataSetHtml.h"
#include "print/templates/PrintButton.h"
#include "print/templates/PrintMenu.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"

#include <QAction>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The caption of a page of a tab widget, empty when it is none.
QString PrintTabCaption(QWidget* page)
{
    if (!page) return {};
    // Qt puts a page into a stacked widget inside the QTabWidget, so the tab widget is not the
    // direct parent and the walk has to go up. A tab widget further out answers -1 for a page of
    // an inner one and is passed over.
    for (QWidget* p = page->parentWidget(); p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            const int i = tabs->indexOf(page);
            if (i >= 0) return tabs->tabText(i);
        }
    return {};
}

// Gives an empty string if the query is missing, closed or empty, or has no such field.
QString PrintNameOf(TfrmMain* m, const char* dataset)
{
    TZAbstractQuery* q = m->Query(QLatin1String(dataset));
    if (!q || !q->Active() || q->IsEmpty()) return {};
    TField* f = q->FindField(QStringLiteral("Bezeichnung"));
    return f ? f->AsString() : QString();
}

// The null tests keep a missing tab widget or page from counting as shown: an empty tab widget has
// a null current page, which would equal a null page.
bool PrintShows(QTabWidget* tabs, QWidget* page) { return tabs && page && tabs->currentWidget() == page; }

// The project and device pages: the caption of the project tab replaced.
QString PrintProjectTitle(TfrmMain* m, const QString& name, const QString& fallback)
{
    auto tab = [m](const char* n) { return m->Tab(QLatin1String(n)); };
    QString title = m->pgProjMain ? m->pgProjMain->tabText(m->pgProjMain->currentIndex()) : fallback;
    // A node counts when it is current and also selected; the "*" node gives no name.
    auto treeNode = [m](const char* tree) {
        auto* tv = m->findChild<QTreeWidget*>(QLatin1String(tree));
        QTreeWidgetItem* it = tv ? tv->currentItem() : nullptr;
        return it && it->isSelected() && it->text(0) != QLatin1String("*") ? it->text(0) : QString();
    };
    // The overview tests must come before the plain qProjekt return below, which would leave out
    // the node. With the tab "Projekte" and the selected node "Netzteil" the title becomes
    // "Projekte: Netzteil".
    if (PrintShows(m->pgProjekt, tab("tabPUebers")) && name == QLatin1String("qProjekt")) {
        if (const QString n = treeNode("tvProjekt"); !n.isEmpty()) title += QStringLiteral(": ") + n;
        return title;
    }
    if (PrintShows(m->pgGeraet, tab("tabPGUebers")) && name == QLatin1String("qPGeraet")) {
        if (const QString n = treeNode("tvPGeraet"); !n.isEmpty()) title += QStringLiteral(": ") + n;
        return title;
    }
    if (PrintShows(m->pgProjektEinzel, tab("tabPEUebers")) && name == QLatin1String("qPEinzel")) return PrintTabCaption(tab("tabPEinzelgeraet"));
    if (PrintShows(m->pgProjMain, tab("tabPEinzelgeraet")) && name == QLatin1String("qHist3")) {
        title = PrintTabCaption(tab("tabPEinzelgeraet"));
        if (const QString n = PrintNameOf(m, "qPEinzel"); !n.isEmpty()) title += QStringLiteral(": ") + n;
        return title + QStringLiteral(" / ") + PrintTabCaption(tab("tabPEHistorie"));
    }
    if (PrintShows(m->pgProjMain, tab("tabPDoku")) && name == QLatin1String("qDoku")) return PrintTabCaption(tab("tabPDoku"));
    // Away from the overview the project list prints under the tab's caption, without naming the
    // sub-page.
    if (name == QLatin1String("qProjekt")) return title;
    struct TTwin {
        const char* owner;
        QTabWidget* pages;
        const char *pos, *hist, *list;
    };
    // Projects and devices have sub-pages of the same kind under different names, so one table
    // drives the same code for both.
    const TTwin twins[] = {{"tabPProjekt", m->pgProjekt, "tabPPos", "tabPHistorie", "qProjekt"},
                           {"tabPGeraet", m->pgGeraet, "tabPGPos", "tabPGHistorie", "qPGeraet"}};
    for (const TTwin& t : twins) {
        if (!PrintShows(m->pgProjMain, tab(t.owner)) || !t.pages) continue;
        QWidget* sub = t.pages->currentWidget();
        const QString caption = PrintTabCaption(sub);
        // For a record named "Netzteil" the positions give "Projekte: Netzteil / Positionen", the
        // history gives "Projekte / Historie Netzteil", and another sub-page such as the version
        // gives "Projekte / Version".
        if (sub == tab(t.pos)) title += QStringLiteral(": ") + PrintNameOf(m, t.list) + QStringLiteral(" / ") + caption;
        else if (sub == tab(t.hist)) title += QStringLiteral(" / ") + caption + QLatin1Char(' ') + PrintNameOf(m, t.list);
        else title += QStringLiteral(" / ") + caption;
        break;
    }
    return title;
}

// mnBBarcodeTestClick: the variants whose barcodes occur more than once, in
// the list form; a chosen row brings its part and variant into view.
void ShowDuplicateBarcodes(TfrmMain* m, const QString& caption)
{
    TPartsPage* parts = m->Parts;
    if (!parts) return;
    auto found = OpenDuplicateBarcodeList(&m->DB);
    if (!found) {
        MessageDlg(caption, QStringLiteral("Es gibt keine doppelten Barcodes."), mtInformation, mbOK);
        return;
    }
    TfrmBauteil dlg(m, &m->DB);
    dlg.SetCaption(caption);
    // The dialog runs its own query. The text is set before the values, so that ParamByName looks
    // for names the new SQL contains, and the search query is released before the list opens.
    dlg.qryBarc.SQL.SetText(found->SQL.Text());
    for (int i = 0; i < found->Params.Count(); ++i)
        dlg.qryBarc.ParamByName(found->Params[i]->Name())->SetValue(found->Params[i]->Value());
    found.reset();
    dlg.Use(&dlg.qryBarc);
    if (dlg.ShowModal() != mrOK) return;
    TDataSet* q = dlg.Shown();
    if (!q->Active() || q->IsEmpty()) return;
    const qint64 part = q->FieldByName(QStringLiteral("BID"))->AsLargeInt();
    const qint64 variant = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // A row whose part ID reads as 0 brings nothing into view.
    if (part > 0) GotoPartOrVariant(part, variant);
}

// The commands of the parts page's export menu that belong to codes and folders.
void RegisterPartsExportCommands(TfrmMain* m)
{
    m->MenuHandlers.insert(QStringLiteral("mnBBarcodeTestClick"), [m](QAction* a) { ShowDuplicateBarcodes(m, a->text()); });
    m->MenuHandlers.insert(QStringLiteral("mnBVerzClick"), [m](QAction*) {
        if (m->Parts) mnBVerzClick(m->Parts->qBauteil.get());
    });
    // One routine for both commands: compartments picks the stock rows in qBKiste for the refresh,
    // otherwise the variants in qBVari. A list that is closed stays closed.
    auto bulk = [m](QAction* a, bool compartments) {
        if (!m->Parts || !m->Parts->qBauteil->Active()) return;
        TBarcodeContext bc;
        bc.DB = &m->DB;
        BarcodeBulkRun(m, a->text(), compartments, bc, AppContext().ReadOnlyMode);
        TDataSet* shown = compartments ? static_cast<TDataSet*>(m->Lager->qBKiste.get()) : m->Parts->qBVari.get();
        if (shown->Active()) RefreshQuery(shown);
    };
    m->MenuHandlers.insert(QStringLiteral("mnBBarcodeErzeugeClick"), [bulk](QAction* a) { bulk(a, false); });
    m->MenuHandlers.insert(QStringLiteral("mnBKBarcodeErzeugeClick"), [bulk](QAction* a) { bulk(a, true); });
}

}  // namespace

// The parts tab appends its sub-page, the project tab replaces the title through
// PrintProjectTitle, and the dataset suffixes at the end apply whatever page is in view. A null ds
// counts as an empty name.
QString PrintPageCaption(TfrmMain* m, TDataSet* ds, QObject* sender)
{
    const QString name = ds ? ds->Name : QString();
    auto tab = [m](const char* n) { return m->Tab(QLatin1String(n)); };
    QWidget* page = m->pgMain->currentWidget();
    QString title = m->pgMain->tabText(m->pgMain->currentIndex());
    if (page == tab("tabBauteil") && name != QLatin1String("qBauteil") && m->pgBauteil) {
        QWidget* sub = m->pgBauteil->currentWidget();
        // The stock rows too: they would overwrite the part list's page otherwise.
        for (const char* n : {"tabBGehause", "tabBKiste", "tabBLief", "tabBBestell", "tabBProjekt", "tabBBeweg"})
            if (sub == tab(n)) {
                QString caption = PrintTabCaption(sub);
                // The slash separates the levels of a title, so one inside this caption is taken
                // out: "A/B" becomes "AB".
                if (sub == tab("tabBGehause")) caption.remove(QLatin1Char('/'));
                title += QStringLiteral(" / ") + caption;
            }
    } else if (page == tab("tabProjekt")) {
        title = PrintProjectTitle(m, name, title);
    }
    const bool contactPrint = sender && sender->objectName() == QLatin1String("spAKPrint");
    // The grid menu's item is not tied to one list, so it counts as a contact print just while the
    // contacts page is shown; spAKPrint needs no such test.
    const bool contactMenu = sender && sender->objectName() == QLatin1String("mnPopPrint") && PrintShows(m->pgAdr, tab("tabAdrKontakt"));
    if (page == tab("tabAdr") && (contactPrint || contactMenu))
        title += QLatin1Char(' ') + PrintTabCaption(tab("tabAdrKontakt")) + QStringLiteral(": ") + PrintNameOf(m, "qAdr");
    if (page == tab("tabExtras") && m->pgExtra) title += QStringLiteral(" / ") + m->pgExtra->tabText(m->pgExtra->currentIndex());
    if (name == QLatin1String("qKisteB")) title += QStringLiteral(" / Bauteile der Kiste: ") + PrintNameOf(m, "qKiste");
    else if (name == QLatin1String("qGehauseB"))
        title += QStringLiteral(" / Bauteile mit ausgewähltem Gehäuse: ") + PrintNameOf(m, "qGehause");
    else if (name == QLatin1String("qGehauseExp")) title += QStringLiteral(" / Import/Export Gehäuse");
    return title;
}

void PrintTableOf(TfrmMain* m, TDataSet* ds, QObject* sender)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    PrintDataSetPage(ds, PrintPageCaption(m, ds, sender));
}

void SetupPrinting(TfrmMain* m)
{
    TPrintButtonHooks& hooks = PrintButtonHooks();
    hooks.PrintPage = [m](TDataSet* ds, QWidget* sender) { PrintTableOf(m, ds, sender); };
    hooks.ShowMenu = [m](QWidget* button, TDataSet* ds) {
        if (m->Print) m->Print->PrintMenu(m)->Popup(button, ds);
    };
    if (m->Print) {
        TPrintMenu* pm = m->Print->PrintMenu(m);
        pm->FindDataset = [m](const QString& name) -> TDataSet* { return m->Query(name); };
        // Returns 0 for a missing, closed or empty query, so 0 means "no record" to the print
        // menu.
        auto idOf = [m](const char* dataset) -> qint64 {
            TZAbstractQuery* q = m->Query(QLatin1String(dataset));
            return q && q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
        };
        pm->ProjectId = [idOf] { return idOf("qProjekt"); };
        pm->SingleDeviceId = [idOf] { return idOf("qPEinzel"); };
        pm->OpenPositions = [m] {
            TProjPage* page = m->Projects ? m->Projects->Page : nullptr;
            if (!page) return;
            TZQuery* pos = page->Pos->q.get();
            const qint64 owner = page->List->ID();
            // Open rows of another project count as outdated: with project 7 in the list, rows
            // whose Projekt_ID is 5 are reloaded and rows of 7 are kept. An open but empty list is
            // taken as current.
            const bool other = pos->Active() && !pos->IsEmpty() && pos->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt() != owner;
            if (owner > 0 && (!pos->Active() || other)) page->Pos->DoOpen();
        };
    }
    RegisterPartsExportCommands(m);
    // The grid menu's "Drucken": the grid's dataset as a table page.
    if (TGridCommandMenu* gm = m->GridMenu(); gm && !gm->mnPopPrint->property("printWired").toBool()) {
        // Marks the action as connected. A second run would otherwise connect it again, and one
        // click would print twice.
        gm->mnPopPrint->setProperty("printWired", true);
        QObject::connect(gm->mnPopPrint, &QAction::triggered, m, [m, gm] {
            // The dataset is asked for at the click, since it depends on the grid the menu was
            // used on.
            CallGuarded([&] { PrintTableOf(m, TGridCommandMenu::DatasetOf(gm->mnPopPrint), gm->mnPopPrint); });
        });
    }
}

void ClearPrinting() { PrintButtonHooks() = TPrintButtonHooks(); }
