// The pick menus behind the filter buttons of the order list (right button),
// the two client filters (status date, project), the scanner button and the
// quantity calculator of the editor.
#include "orders/OrdersPage.h"

#include "common/FormBuild.h"
#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "extras/fCalculator.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "print/codes/Code2D.h"
#include "print/labels/LabelPrinter.h"

#include <QAction>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>

using formbuild::Button;

namespace {

// The right button released on a filter button. `anyModifier`: also with
// Shift, Ctrl or Alt held; else only with no key but the button itself.
class TRightRelease : public QObject {
public:
    // The button becomes the parent of this object, so Qt deletes the two together. That is why
    // BuildFilterMenus can create these objects with new and keep no pointer to them.
    TRightRelease(QToolButton* button, bool anyModifier, std::function<void()> run)
        : QObject(button), anyModifier_(anyModifier), run_(std::move(run))
    {
        button->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // False hands the event on, so left clicks and other events reach the button as usual.
        // True is returned just for the release that ran the callback, and the button then does
        // not see it.
        if (e->type() != QEvent::MouseButtonRelease) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::RightButton) return false;
        // Example: Shift with the right button still opens the menu on spBestelltFilter, built
        // with anyModifier true, while on spBestellFilterLief1 the same release is passed on
        // unhandled.
        if (!anyModifier_ && (me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        CallGuarded(run_);
        return true;
    }

private:
    bool anyModifier_;
    std::function<void()> run_;
};

// Menus read "&" as a shortcut mark; a value shows as it is.
QString MenuText(QString value) { return value.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The menu is a child of `parent` and lives as long as it. The object name lets findChild and
// style sheets reach it.
QMenu* NamedMenu(QWidget* parent, const char* name)
{
    auto* m = new QMenu(parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

}  // namespace

// Runs once, after the page's own buttons, spBestStatus and the editor panel exist, because it
// reads their hints and layouts. A second run would add a second set of buttons, menus and event
// filters.
void TOrdersPage::BuildFilterMenus()
{
    // Both supplier buttons filter on one supplier: the first takes it from
    // supplier 1 of the line, the second from supplier 2.
    spBestellFilterLief1->setText(QStringLiteral("Lief.1"));
    spBestellFilterLief2 = Button(tabBestell, "spBestellFilterLief2", QStringLiteral("Lief.2"), QStringLiteral("Filter auf Lieferant"));
    spBestellFilterLief2->setCheckable(true);
    spBestelltScanner = Button(tabBestell, "spBestelltScanner", QStringLiteral("2D"), QStringLiteral("2D Code Scan"));
    spBestelltScanner->setCheckable(true);
    // The button bar is expected as the first entry of the parent's layout. If that entry is not a
    // horizontal layout the cast gives null, and the two new buttons stay children of the tab
    // without a place in the bar.
    if (auto* bar = qobject_cast<QHBoxLayout*>(spBestellFilterLief1->parentWidget()->layout()->itemAt(0)->layout())) {
        // indexOf + 1 is the place directly to the right of the neighbour: with Lief.1 at 3,
        // Lief.2 goes to 4. A neighbour that is not in the bar gives -1, so the button would go to
        // the front at 0.
        bar->insertWidget(bar->indexOf(spBestellFilterLief1) + 1, spBestellFilterLief2);
        bar->insertWidget(bar->indexOf(spBestelltKiste) + 1, spBestelltScanner);
    }
    spBestellCalc = Button(panBestell, "spBestellCalc", QStringLiteral("±"), QStringLiteral("Taschenrechner Menge"));
    // Beside the quantity edit, in the edit's cell of the editor grid.
    if (auto* g = qobject_cast<QGridLayout*>(panBestell->layout()); g && g->indexOf(dbedBestellMenge) >= 0) {
        int r = 0, c = 0, rs = 0, cs = 0;
        // The cell has to be read before the edit is removed, since afterwards the grid no longer
        // knows an index for it.
        g->getItemPosition(g->indexOf(dbedBestellMenge), &r, &c, &rs, &cs);
        g->removeWidget(dbedBestellMenge);
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        // Stretch 1 gives spare width to the edit; the calculator button keeps its own size.
        h->addWidget(dbedBestellMenge, 1);
        h->addWidget(spBestellCalc);
        g->addLayout(h, r, c);
    }

    popBestell = NamedMenu(tabBestell, "popBestell");
    // One item per status button, in the buttons' order; the caption is the button's hint.
    for (int s : {0, 1, 5, 2, 3, 4, 6}) {
        QAction* a = popBestell->addAction(spBestStatus[s]->toolTip());
        a->setObjectName(QLatin1String("mnBestFilt") + QString::number(s));
        a->setCheckable(true);
        a->setChecked(true);
        // The status number travels with the item, because the position in the menu differs from
        // it: the third item stands for status 5.
        a->setData(s);
        // triggered comes from a user's choice and not from setChecked, so setting the check marks
        // before the menu opens does not run the filter.
        connect(a, &QAction::triggered, this, [this, a] { CallGuarded([this, a] { mnBestFiltClick(a); }); });
    }
    // The checks follow StatusChecked, which the status button also sets.
    connect(popBestell, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : popBestell->actions()) a->setChecked(StatusChecked.contains(a->data().toInt()));
    });
    popBestellLief = NamedMenu(tabBestell, "popBestellLief");
    popBProj = NamedMenu(tabBestell, "popBProj");
    pop2D = NamedMenu(tabBestell, "pop2D");
    mn2DDruck = pop2D->addAction(QStringLiteral("Drucke 2D Barcode"));
    mn2DDruck->setObjectName(QStringLiteral("mn2DDruck"));
    connect(mn2DDruck, &QAction::triggered, this, [this] {
        CallGuarded([this] {
            // The menu item may be reached with no line to print, so the list is tested again here
            // and not just when the menu opens.
            if (!qBestell->Active() || qBestell->IsEmpty()) return;
            TRACE(QStringLiteral("TfrmMain.mnLGBarcDruckClick"));
            TCode2DPage page;
            page.kind = TCode2DPage::Orders;
            page.qBestell = qBestell.get();
            // The stock list goes into the page data just while the Kiste button is down;
            // otherwise the code is built from the order list alone.
            if (spBestelltKiste->isChecked()) page.qLagerBestell = qLagerBestell.get();
            const QByteArray code = GenerateBarcode2DString(Db(), false, nullptr, page);
            if (code.isEmpty()) return;
            // Print2D is an optional hook: when it is set it receives the code in place of the
            // normal printing.
            if (Print2D) Print2D(code);
            else Print2DCode(code, QString());
        });
    });

    new TRightRelease(spBestellFilterLief1, false, [this] { spBestellFilterMouseUp(spBestellFilterLief1); });
    new TRightRelease(spBestellFilterLief2, false, [this] { spBestellFilterMouseUp(spBestellFilterLief2); });
    new TRightRelease(spBestellFilterAuftrag, false, [this] { spBestellFilterAuftragMouseUp(); });
    new TRightRelease(spBestellFilterProjekt, false, [this] { spBestellFilterProjektMouseUp(); });
    new TRightRelease(spBestelltFilter, true, [this] { spBestelltFilterMouseUp(); });
    new TRightRelease(spBestelltArchiv, true, [this] { spBestelltArchivMouseUp(); });
    new TRightRelease(spBestelltScanner, true, [this] { spBestelltScannerMouseUp(); });
    // The Auftrag functions open on the right button as on the left.
    new TRightRelease(spBestAuftragFct, false, [this] {
        if (spBestAuftragFct->isEnabled()) spBestAuftragFct->showMenu();
    });

    // Each handler goes through CallGuarded, and the checked state that clicked carries is
    // dropped. Handlers that need it ask the button.
    auto click = [this](QAbstractButton* b, std::function<void()> fn) {
        connect(b, &QAbstractButton::clicked, this, [fn](bool) { CallGuarded(fn); });
    };
    click(spBestellFilterLief2, [this] { spBestelltFilterSQLClick(spBestellFilterLief2); });
    click(spBestelltScanner, [this] { spBestelltScannerClick(); });
    click(spBestellCalc, [this] { spBestellCalcClick(); });
}

void TOrdersPage::ShowPickMenu(QMenu* menu, QWidget* button)
{
    // The menu opens at the lower left corner of the button. popup returns at once, unlike exec,
    // so the menu has to outlive this call; a local QMenu would vanish immediately.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// ---- supplier, Auftrag and project lists --------------------------------------------

void TOrdersPage::spBestellFilterMouseUp(QToolButton* button)
{
    if (!qBestell->Active() || qBestell->IsEmpty()) return;
    TRACE(QStringLiteral("spBestellFilterMouseUp"));
    // clear deletes the actions the menu owns, and with them their connections, so the item
    // pointers captured below never outlast their items.
    popBestellLief->clear();
    // The suppliers named by the lines shown, each once.
    QList<qint64> ids;
    // Collecting the suppliers moves the cursor through the whole list. The bookmark brings the
    // user back to the same line, and the disabled controls keep grid and editor from following
    // each step.
    const TBookmark mark = qBestell->GetBookmark();
    qBestell->DisableControls();
    struct TEnable {
        TDataSet* d;
        ~TEnable() { d->EnableControls(); }
    } enable{qBestell.get()};
    // The guard above turns the controls on again on every way out, also when a field access or
    // the query throws.
    for (qBestell->First(); !qBestell->Eof(); qBestell->Next())
        for (const char* n : {"Lief1_Adr_ID", "Lief2_Adr_ID"}) {
            // Zero and negative IDs count as no supplier. Lines with the pairs 7/0 and 7/12 give
            // the list 7, 12.
            const qint64 a = F(n)->AsLargeInt();
            if (a > 0 && !ids.contains(a)) ids << a;
        }
    qBestell->GotoBookmark(mark);
    QList<QPair<QString, qint64>> items;
    if (!ids.isEmpty()) {
        // One query serves all suppliers; it is closed before each new ID and opened again with
        // it.
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM adr WHERE ID = :ID"));
        for (qint64 a : ids) {
            q->Close();
            q->ParamByName(QStringLiteral("ID"))->SetValue(a);
            q->Open();
            // A supplier whose address row is missing or has no name gets no item, since the menu
            // would show an empty entry for it.
            const QString name = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
            if (!name.isEmpty()) items << qMakePair(name, a);
        }
    }
    // Upper and lower case sort together. Being stable, the sort leaves suppliers of the same name
    // in the order in which the lines named them.
    std::stable_sort(items.begin(), items.end(), [](const auto& x, const auto& y) {
        return x.first.compare(y.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [name, a] : items) {
        QAction* it = popBestellLief->addAction(MenuText(name));
        it->setData(a);
        connect(it, &QAction::triggered, this, [this, it] { CallGuarded([this, it] { mnBestellFilterClick(it); }); });
    }
    if (!items.isEmpty()) ShowPickMenu(popBestellLief, button);
}

// The chosen ID is kept on the first supplier button, whichever of the two opened the menu, and
// both buttons go down. The filter is then run without a sending button, since the value comes
// from the menu and not from the current line.
void TOrdersPage::mnBestellFilterClick(QAction* item)
{
    if (!item || item->data().toLongLong() <= 0) return;
    TRACE(QStringLiteral("mnBestellFilterClick"));
    spBestellFilterLief1->setProperty("Tag", item->data().toLongLong());
    spBestellFilterLief1->setChecked(true);
    spBestellFilterLief2->setChecked(true);
    spBestelltFilterSQLClick(nullptr);
}

void TOrdersPage::spBestellFilterAuftragMouseUp()
{
    TRACE(QStringLiteral("spBestellFilterAuftragMouseUp"));
    auto q = CreateROQuery(Db());
    // The menu offers values from the same side of the archive as the list shows, and a null
    // Archiv counts as not archived. The OR needs no brackets here because no other condition
    // stands beside it.
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT Auftrag FROM bestellen WHERE") +
                   (spBestelltArchiv->isChecked() ? QStringLiteral(" Archiv=1") : QStringLiteral(" Archiv=0 OR Archiv IS NULL")) +
                   QStringLiteral("\n  ORDER BY Auftrag"));
    q->Open();
    if (q->IsEmpty()) return;
    QStringList values;
    bool blank = false;  // NULL sorts first on some kinds, last on others
    for (; !q->Eof(); q->Next()) {
        const QString a = q->Fields(0)->AsString();
        // Null and empty text both arrive as an empty string and are merged into one blank entry,
        // which is added first whatever the sort order of the database.
        if (a.isEmpty()) blank = true;
        else values << a;
    }
    // popBProj is shared with the project button, so each of the two handlers empties it before
    // filling it with its own items.
    popBProj->clear();
    auto add = [this](const QString& auftrag) {
        QAction* it = popBProj->addAction(MenuText(auftrag));
        // The value is stored apart from the caption, because MenuText changes the caption: "R&D"
        // becomes "R&&D" and would no longer match the field in mnBAuftragClick.
        it->setProperty("Auftrag", auftrag);
        connect(it, &QAction::triggered, this, [this, it] { CallGuarded([this, it] { mnBAuftragClick(it); }); });
    };
    if (blank) add(QString());
    for (const QString& a : values) add(a);
    ShowPickMenu(popBProj, spBestellFilterAuftrag);
}

void TOrdersPage::mnBAuftragClick(QAction* item)
{
    if (!item) return;
    TRACE(QStringLiteral("mnBAuftragClick"));
    const QString auftrag = item->property("Auftrag").toString();
    // The filters are reset before the search, so that a line which they hid can be found too.
    BestellNoFilter(true);
    bool found = false;
    if (qBestell->Active()) {
        qBestell->DisableControls();
        const TBookmark mark = qBestell->GetBookmark();
        for (qBestell->First(); !qBestell->Eof(); qBestell->Next())
            if (F("Auftrag")->AsString() == auftrag) {
                // Leaving the loop here keeps the cursor on the first line with this Auftrag, and
                // the filter call at the end starts from that line.
                found = true;
                break;
            }
        // Without a match the loop has run to the end, so the cursor goes back to where it was.
        if (!found) qBestell->GotoBookmark(mark);
        qBestell->EnableControls();
    }
    // The button goes down just when a line was found; without one it stays up and no filter runs.
    spBestellFilterAuftrag->setChecked(found);
    if (found) spBestelltFilterSQLClick(spBestellFilterAuftrag);
}

void TOrdersPage::spBestellFilterProjektMouseUp()
{
    TRACE(QStringLiteral("spBestellFilterProjektMouseUp"));
    auto q = CreateROQuery(Db());
    // The brackets around the archive test matter here: without them OR would bind last, and lines
    // without a project would pass as well. The LEFT JOIN keeps project IDs that have no row in
    // projekt.
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT b.Projekt_ID, p.Bezeichnung FROM bestellen b\n"
                                  " LEFT JOIN projekt p ON (p.ID = b.Projekt_ID)\n"
                                  " WHERE b.Projekt_ID > 0 AND ") +
                   (spBestelltArchiv->isChecked() ? QStringLiteral(" b.Archiv=1") : QStringLiteral(" (b.Archiv=0 OR b.Archiv IS NULL)")) +
                   QStringLiteral("\n ORDER BY p.Bezeichnung"));
    q->Open();
    if (q->IsEmpty()) return;
    popBProj->clear();
    auto add = [this](const QString& caption, qint64 project) {
        QAction* it = popBProj->addAction(MenuText(caption));
        it->setData(project);
        connect(it, &QAction::triggered, this, [this, it] { CallGuarded([this, it] { mnBProjClick(it); }); });
    };
    add(QString(), 0);  // the lines without project
    for (; !q->Eof(); q->Next()) add(q->Fields(1)->AsString(), q->Fields(0)->AsLargeInt());
    ShowPickMenu(popBProj, spBestellFilterProjekt);
}

void TOrdersPage::mnBProjClick(QAction* item)
{
    if (!item) return;
    TRACE(QStringLiteral("mnBProjClick"));
    // The button has to be down before spBestelltFilterClick runs, since that method sets the Tag
    // back to 0 when it finds the button up.
    spBestellFilterProjekt->setChecked(true);
    spBestellFilterProjekt->setProperty("Tag", item->data().toLongLong());
    // This goes to the common filter method and not to spBestellFilterProjektClick, which would
    // overwrite the chosen project with that of the current line.
    spBestelltFilterClick();
}

// ---- status menu, archive and scanner ---------------------------------------------

void TOrdersPage::spBestelltFilterMouseUp()
{
    ShowPickMenu(popBestell, spBestelltFilter);
}

void TOrdersPage::mnBestFiltClick(QAction* item)
{
    if (!item) return;
    TRACE(QStringLiteral("mnBestFiltClick"));
    // The item's check mark has been toggled by the menu.
    const int s = item->data().toInt();
    // The list holds a status at most once; a status that is already in it is not added again.
    if (item->isChecked() && !StatusChecked.contains(s)) StatusChecked << s;
    if (!item->isChecked()) StatusChecked.removeAll(s);
    // Rebuilding the list makes its order independent of the order of the clicks. With 0, 1, 2
    // checked, ticking 5 first gives 0, 1, 2, 5 and then 0, 1, 5, 2. A number without a menu item
    // drops out.
    QList<int> ordered;  // menu order
    for (QAction* a : popBestell->actions())
        if (StatusChecked.contains(a->data().toInt())) ordered << a->data().toInt();
    StatusChecked = ordered;
    // The button is down while at least one status is left out: six of the seven items checked
    // puts it down, all seven let it up.
    spBestelltFilter->setChecked(StatusChecked.size() < popBestell->actions().size());
    spBestelltFilterSQLClick(nullptr);
}

void TOrdersPage::spBestelltArchivMouseUp()
{
    ShowPickMenu(popOAr, spBestelltArchiv);
}

void TOrdersPage::spBestelltScannerMouseUp()
{
    // In the main window the menu opens just while the orders tab is the current one.
    if (window_ && CurrentTabSheet(QStringLiteral("pgMain")) != tabBestell) return;
    const bool line = qBestell->Active() && !qBestell->IsEmpty();
    // Printing needs a line with both a part and a variant. The test for a line comes first, so
    // the fields are not read on a closed or empty list.
    mn2DDruck->setEnabled(line && F("BauteilVariante_ID")->AsLargeInt() >= 1 && F("Bauteil_ID")->AsLargeInt() >= 1);
    ShowPickMenu(pop2D, spBestelltScanner);
}

void TOrdersPage::spBestelltScannerClick()
{
    if (window_) {
        // Characters gathered before the click are thrown away and the time starts anew, so they
        // cannot become part of the next scan.
        PageServices().Keys.ScanBuffer.clear();
        PageServices().Keys.ScanTime = QDateTime::currentDateTime();
    }
    BestellScanIDs.clear();
    // When the button comes up while a scan had narrowed the list, the flag is cleared before the
    // list is filtered again, so that run already finds it off. In the other cases the list stays
    // as it is.
    if (!spBestelltScanner->isChecked() && BestellScanFilter) {
        BestellScanFilter = false;
        spBestelltFilterSQLClick(nullptr);  // every line again
    }
    BestellScanFilter = false;
}

// ---- the client filters ---------------------------------------------------------------

void TOrdersPage::spBestelltFilterClick()
{
    // An open edit is stored first, because the filter may take the edited line out of the view.
    if (qBestell->IsEditing()) qBestell->Post();
    if (!spBestellFilterProjekt->isChecked()) spBestellFilterProjekt->setProperty("Tag", 0);
    const TBestellFilter f = CurrentFilter();
    // The settings are copied into the function. A button or Tag changed later has no effect on
    // the rows until this method runs again and installs a new copy.
    qBestell->OnFilterRecord = [f](TDataSet* ds) { return BestellClientFilter(f, ds); };
    if (qBestell->Active()) {
        // If the filter is on and stays on, just its settings have changed and the rows are judged
        // again. Otherwise the filter is switched on or off, and with neither date nor project set
        // it goes off.
        if (qBestell->Filtered() && (f.Datum || f.Projekt)) qBestell->ApplyFilter();
        else qBestell->SetFiltered(f.Datum || f.Projekt);
    } else qBestell->SetFiltered(f.Datum || f.Projekt);
    ShowBestellSumme();
    LastBestellID = -1;
    dsBestellDataChange(nullptr);
}

void TOrdersPage::spBestellFilterDatumClick()
{
    const bool line = qBestell->Active() && !qBestell->IsEmpty();
    // The Tag is set before the common method reads the filter. It holds the date without the time
    // of day; without a current line it is an invalid date.
    spBestellFilterDatum->setProperty("Tag", line ? F("SDatum")->AsDateTime().date() : QDate());
    spBestelltFilterClick();
}

void TOrdersPage::spBestellFilterProjektClick()
{
    const bool line = qBestell->Active() && !qBestell->IsEmpty();
    // Zero stands for no project, both for a line without one and for a list without lines.
    spBestellFilterProjekt->setProperty("Tag", line ? F("Projekt_ID")->AsLargeInt() : 0);
    spBestelltFilterClick();
    CalcBestellTree();
}

// ---- the quantity calculator ------------------------------------------------------------

void TOrdersPage::spBestellCalcClick()
{
    // The quantity can be changed here just on a line with status 0, and not in read-only mode.
    if (!qBestell->Active() || qBestell->IsEmpty() || ReadOnlyMode() || F("Status")->AsInteger() != 0) return;
    TRACE(QStringLiteral("spBestellCalcClick"));
    TfrmCalculator dlg(tabBestell ? tabBestell->window() : nullptr);
    dlg.SetCaption(spBestellCalc->toolTip());
    dlg.SetConfirmValue(F("Menge")->AsFloat());
    if (dlg.ShowModal() != mrOK) return;
    const double value = dlg.Value();
    // Rounded to four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
    const double rounded = std::round(value * 10000.0) / 10000.0;
    // An unchanged quantity does not put the line into edit mode. A null Menge is the exception: a
    // result of 0 is still written, so the field then holds a real zero.
    if (rounded == F("Menge")->AsFloat() && !F("Menge")->IsNull()) return;
    if (!qBestell->IsEditing()) qBestell->Edit();
    // The line stays in edit mode; the user can still cancel the new quantity, or it is stored
    // with the line.
    F("Menge")->SetAsFloat(rounded);
}
