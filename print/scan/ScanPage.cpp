/*
 * Turns a finished scanner buffer into a jump to the matching record on the page in view. A 2D
 * scan is parsed into elements, put into the scan list window and dispatched by the visible tab; a
 * 1D scan is looked up as one search text and shown the same way. Both paths meet in
 * Calc2DScanBauteilGoto, whose mode number names the target view. The scan buffer lives in the
 * shared key service, and ScanVarianteID and ScanKisteID keep the last marked stock row for other
 * pages. The list must be filled before dispatching, because the 2D lookups read their values from
 * it.
 */
#include "print/scan/ScanPage.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "print/codes/Code2D.h"
#include "print/scan/fScanList.h"
#include "print/scan/uScanLookup.h"
#include "print/scan/uZBar.h"
#include "projects/uProjMenge.h"
#include "stock/fKisteTausch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// Finds the first visible selection window among the top-level widgets, or nullptr. A window that
// exists but is hidden does not count, so it cannot take a scan away from the project page.
TfrmAuswahl* OpenAuswahl()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = dynamic_cast<TfrmAuswahl*>(w); a && a->isVisible()) return a;
    return nullptr;
}

// Returns the first column of the first row. With no row it returns an invalid QVariant, for which
// isNull() is true and toLongLong() gives 0, so callers need no separate test for an empty result.
QVariant FirstValue(TZConnection* db, const QString& sql)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(sql);
    q->Open();
    return q->IsEmpty() ? QVariant() : q->Fields(0)->Value();
}

// Values() returns a reference, so it needs an object that outlives the call when there is no list
// window yet.
const TScanValues kNoValues = EmptyScanValues();
}  // namespace

// Looks only among the direct children of the main window, by the object name set in the
// constructor; a page with another parent or name is not found.
TScanPage* ScanPageOf(QObject* main)
{
    return main ? dynamic_cast<TScanPage*>(main->findChild<QObject*>(QStringLiteral("ScanPage"), Qt::FindDirectChildrenOnly))
                : nullptr;
}

TScanPage::TScanPage(QObject* mainWindow) : QObject(mainWindow)
{
    setObjectName(QStringLiteral("ScanPage"));
    TmeHost = QLatin1String(TmeShopHost);
    // A reference to the shared service, so the assignments below publish this page at once. The
    // lambdas capture this and are valid only while the page lives; Owner lets the destructor tell
    // whether they are still its own.
    TScanService& offer = PageServices().Scan;
    offer.Owner = this;
    offer.Calc2DScan = [this] { return Calc2DScan(); };
    offer.Calc1DScan = [this] { Calc1DScan(); };
    offer.LastScan = [this](qint64& variant, qint64& box) {
        variant = ScanVarianteID;
        box = ScanKisteID;
    };
    PageServices().MenuHandlers.insert(QStringLiteral("mnScanerAnalyseClick"), [this](QAction*) { mnScanerAnalyseClick(); });
    PageServices().MenuHandlers.insert(QStringLiteral("mnBBarcodeWebcamClick"), [this](QAction*) { mnBBarcodeWebcamClick(); });
}

TScanPage::~TScanPage()
{
    // Withdraw the callbacks only if they still belong to this page; if another page has
    // registered since, its entry must survive.
    if (PageServices().Scan.Owner == this) PageServices().Scan = TScanService();
    if (ThreadZBar) {
        // The thread is stopped before its object is deleted, so that it does not run on in freed
        // memory.
        ThreadZBar->Stop();
        delete ThreadZBar;
        ThreadZBar = nullptr;
    }
    // The window and its pages go after this page: nothing of them may call back.
    if (frmScanList) {
        frmScanList->OnMarksClear = nullptr;
        frmScanList->MainKeyDown = nullptr;
        frmScanList->MainKeyPress = nullptr;
        frmScanList->ScanRunning = nullptr;
    }
}

QString TScanPage::ScanSuffix() { return ScannerSuffix(); }

TPositionsService& TScanPage::Positions(bool device)
{
    return device ? PageServices().DevicePositions : PageServices().ProjectPositions;
}

// True when the named sheet exists and is the current one of its page control. It checks one level
// only, so nested tabs need one call per level, as in Dispatch.
bool TScanPage::Shows(const char* pageControl, const char* sheet)
{
    QWidget* s = MainTabSheet(QLatin1String(sheet));
    return s && CurrentTabSheet(QLatin1String(pageControl)) == s;
}

QWidget* TScanPage::SheetControl(const char* sheet, const QString& name)
{
    QWidget* s = MainTabSheet(QLatin1String(sheet));
    return s ? s->findChild<QWidget*>(name) : nullptr;
}

// The reference points at the live values of the list window, so it shows whatever the list holds
// now and is no snapshot of an earlier scan.
const TScanValues& TScanPage::Values() const { return frmScanList ? frmScanList->ScanValues : kNoValues; }

void TScanPage::Log(const QString& text, bool found) { AppContext().AddLogMsg(text, 0, found ? clScanFound : clScanNotFound); }

void TScanPage::MarkNotFound()
{
    if (frmScanList) frmScanList->SetColor(clScanNotFound);
}

// Creates the list window on first use and hooks it up once; later calls return at once, so the
// callbacks are not set again for each scan.
void TScanPage::EnsureScanList()
{
    if (frmScanList) return;
    frmScanList = new TfrmScanList(AppContext().MainWindow);
    // Clearing the marks in the window also resets what LastScan hands out: both IDs go back to 0.
    frmScanList->OnMarksClear = [this] { ScanVarianteID = ScanKisteID = 0; };
    // The list window passes keys on to the main window, whose scanner collects them.
    frmScanList->MainKeyDown = [](int key, Qt::KeyboardModifiers mods) {
        const TKeyService& keys = PageServices().Keys;
        return keys.FormKeyDown && keys.FormKeyDown(key, mods);
    };
    frmScanList->MainKeyPress = [](QChar c) {
        const TKeyService& keys = PageServices().Keys;
        return keys.FormUTF8KeyPress && keys.FormUTF8KeyPress(c);
    };
    frmScanList->ScanRunning = [] { return !PageServices().Keys.ScanBuffer.isEmpty(); };
}

// Called after the elements are added, so that SetHeight works on the filled list.
void TScanPage::ShowScanList()
{
    if (!frmScanList->isVisible()) frmScanList->show();
    frmScanList->raise();
    frmScanList->SetHeight();
}

// ---- parsing ------------------------------------------------------------------

bool TScanPage::Calc2DScan()
{
    TRACE(QStringLiteral("Calc2DScan"));
    // Forget the previous scan's stock row first; a scan that marks nothing must not leave old IDs
    // for LastScan.
    ScanVarianteID = ScanKisteID = 0;
    QString& buffer = PageServices().Keys.ScanBuffer;
    // A start character given back to the edit, or alone, is no scan.
    if (StripScanSuffix(buffer, ScanSuffix()).remove(QChar(1)).isEmpty()) {
        // Returning true reports the input as dealt with, although nothing was looked up.
        buffer.clear();
        return true;
    }
    const TScanParse p = Parse2DScan(buffer, ScanSuffix());
    if (p.kind == TScanParse::Control) {
        Log(QStringLiteral("Vanto 2D Control: ") + ScanDisplayText(QLatin1String(ControlCodePrefix) + p.control), true);
        // Emptied before the control code runs, so the handler starts with a clear buffer; the
        // code itself is held in p.
        buffer.clear();
        return Vanto2DControl(p.control);
    }
    // Neither a control code nor an envelope: the buffer stays filled on purpose, since Calc1DScan
    // reads the same buffer to try the text as a plain barcode.
    if (p.kind != TScanParse::Envelope) return false;
    Log(QStringLiteral("Scan 2D: ") + p.display, true);
    EnsureScanList();
    frmScanList->ClearAll();
    buffer.clear();
    for (const QString& e : p.elements) frmScanList->AddElem(e, false);
    ShowScanList();
    // Must come last: the lookups behind it take their input from Values(), that is from the list
    // just filled.
    Dispatch();
    return true;
}

// Looks the whole buffer up as one code and lets the tab in view decide what a hit means. The
// search text and the text for the log are derived separately, both before the buffer is cleared
// at the end.
void TScanPage::Calc1DScan()
{
    TRACE(QStringLiteral("Calc1DScan"));
    QString& buffer = PageServices().Keys.ScanBuffer;
    const QString text = Scan1DSearchText(buffer, ScanSuffix());
    const QString display = ScanDisplayText(GuessScanEncoding(StripScanSuffix(buffer, ScanSuffix())));
    if (!text.isEmpty()) {
        EnsureScanList();
        frmScanList->ClearAll();
        frmScanList->AddElem(QLatin1Char('?') + text, true);
        ShowScanList();
    }
    const TScanHit h = ScanLookup1D(AppContext().DB, text);
    auto is = [](const char* tab) { return Shows("pgMain", tab); };
    bool found = false;
    if (is("tabBauteil")) {
        if (h.part > 0) {
            // A compartment's own number shows that compartment.
            Calc2DScanBauteilGoto(1, h.part, h.variant, h.compartment, 0, 0, 0);
            found = true;
        }
    } else if (is("tabProjekt")) {
        // The sub page picks the mode: 2 for project positions, 3 for device positions, 8 for
        // single devices. Here found only says that the lookup knew a part; PositionsGoto may
        // still mark the scan as not found.
        if (h.part > 0) {
            if (Shows("pgProjMain", "tabPProjekt")) Calc2DScanBauteilGoto(2, h.part, h.variant, 0, 0, 0, 0);
            else if (Shows("pgProjMain", "tabPGeraet")) Calc2DScanBauteilGoto(3, h.part, h.variant, 0, 0, 0, 0);
            else if (Shows("pgProjMain", "tabPEinzelgeraet")) Calc2DScanBauteilGoto(8, h.part, h.variant, 0, 0, 0, 0);
            found = true;
        }
    } else if (is("tabSuche")) {
        if (auto* parts = qobject_cast<QRadioButton*>(SheetControl("tabSuche", QStringLiteral("rbSuchBaut"))))
            parts->setChecked(true);
        if (auto* edit = qobject_cast<QLineEdit*>(SheetControl("tabSuche", QStringLiteral("edSuch")))) {
            // QLineEdit sends no textChanged when the text stays the same, so scanning the same
            // code twice would start no new search; SearchAgain covers that case.
            const bool same = edit->text() == text;
            edit->setText(text);
            if (same && PageServices().Parts.SearchAgain) PageServices().Parts.SearchAgain();
        }
        // The search page counts as found in any case, because its own hit list shows whether
        // there was a match.
        found = true;
    } else if (is("tabBestell")) {
        // The quick search as a filter on the order list.
        auto* filter = qobject_cast<QAbstractButton*>(SheetControl("tabBestell", QStringLiteral("spBestelltFilterSuch")));
        auto* edit = qobject_cast<QLineEdit*>(SheetControl("tabBestell", QStringLiteral("edSchnellsucheBest")));
        if (filter && edit) {
            // The filter is switched on before the text goes in, so the text acts on a filtered
            // list.
            if (!filter->isChecked()) filter->setChecked(true);
            const bool same = edit->text() == text;
            edit->setText(text);
            if (same && PageServices().Ordering.FilterList) PageServices().Ordering.FilterList();
        }
        found = true;
    } else if (is("tabCase") || is("tabTyp") || is("tabAdr")) {
        if (h.part > 0) {
            Calc2DScanBauteilGoto(is("tabCase") ? 5 : is("tabTyp") ? 6 : 7, h.part, h.variant, 0, 0, 0, 0);
            found = true;
        }
    } else if (is("tabKiste")) {
        TDataSet* boxes = AppContext().Query(QStringLiteral("qKiste"));
        TDataSet* contents = AppContext().Query(QStringLiteral("qKisteB"));
        if (h.variant > 0) {
            // A hit on a compartment takes the box from that very stock row; otherwise
            // ScanBoxOfVariant chooses one. A row without a box yields 0, and the box > 0 test
            // below then leaves the current record alone.
            const qint64 box = h.compartment > 0
                                   ? FirstValue(AppContext().DB, QStringLiteral("SELECT Kiste_ID FROM bauteilkiste WHERE ID=") +
                                                              QString::number(h.compartment)).toLongLong()
                                   : ScanBoxOfVariant(AppContext().DB, h.variant);
            if (box > 0 && boxes && boxes->Active() && boxes->Locate(QStringLiteral("ID"), box)) {
                AppContext().CentreRecord(boxes);
                if (contents && contents->Active() && contents->Locate(QStringLiteral("BauteilVariante_ID"), h.variant))
                    AppContext().CentreRecord(contents);
            }
            // The variant is known, so the scan counts as found even if it has no box to show.
            // Only without a variant is the text tried as the barcode of a box.
            found = true;
        } else if (boxes && boxes->Active() && !text.isEmpty() && boxes->Locate(QStringLiteral("Barcode"), text)) {
            AppContext().CentreRecord(boxes);
            found = true;
        }
    }
    Log(QStringLiteral("Scan 1D: ") + display, found);
    if (!found) {
        MarkNotFound();
        // Said in words: a red log line alone does not tell a user what the scanner read.
        const QString shown = ScanDisplayText(text);
        const QString note = QStringLiteral("Kein Datensatz gefunden: Der gelesene Code \u201E%1\u201C hat kein bekanntes Format "
                                            "und passt zu keinem Barcode, keiner Artikel- oder Bestellnummer.")
                                 .arg(shown);
        // The window may not exist yet: an empty search text creates none, and then the note goes
        // to the log only.
        if (frmScanList) {
            frmScanList->SetNote(note);
            ShowScanList();
        }
        Log(note, false);
    }
    // Cleared for hits and misses alike, so the next scan does not continue this one.
    buffer.clear();
}

// ---- dispatch by the page in view ------------------------------------------------

void TScanPage::Dispatch()
{
    TRACE(QStringLiteral("Calc2DScanDispatch"));
    // An open exchange window gets the scan in addition to the page in view, not instead of it;
    // the tab checks below still run.
    if (frmKisteTausch) Calc2DScanBauteil(10);
    auto is = [](const char* tab) { return Shows("pgMain", tab); };
    if (is("tabBestell")) {
        Calc2DScanBestellung();
    } else if (is("tabBauteil")) {
        Calc2DScanBauteil(1);
    } else if (is("tabProjekt")) {
        // An open selection window takes precedence over the project sub pages. Without one, all
        // tab levels must match, and a sub page with no branch here ignores the scan.
        if (OpenAuswahl()) Calc2DScanBauteil(12);
        else if (Shows("pgProjMain", "tabPProjekt") && Shows("pgProjekt", "tabPPos")) Calc2DScanBauteil(2);
        else if (Shows("pgProjMain", "tabPProjekt") && Shows("pgProjekt", "tabPKost") && Shows("pgPKost", "tabPKPos") &&
                 CostPosInserting())
            Calc2DScanBauteil(11);
        else if (Shows("pgProjMain", "tabPGeraet") && Shows("pgGeraet", "tabPGPos") && Shows("pgGeraetPos", "tabPGPPos"))
            Calc2DScanBauteil(3);
        else if (Shows("pgProjMain", "tabPEinzelgeraet")) Calc2DScanBauteil(8);
    } else if (is("tabSuche")) {
        Calc2DScanSuche();
    } else if (is("tabCase")) {
        Calc2DScanBauteil(5);
    } else if (is("tabKiste")) {
        Calc2DScanKiste();
    } else if (is("tabTyp")) {
        Calc2DScanBauteil(6);
    } else if (is("tabAdr")) {
        Calc2DScanBauteil(7);
    }
}

// Looks up the current list values, shows the hit for the mode and returns the variant ID.
// Calc2DScanKiste relies on that result and passes mode 4, which moves nothing.
qint64 TScanPage::Calc2DScanBauteil(int mode)
{
    TRACE(QStringLiteral("Calc2DScanBauteil"));
    const TScanHit h = ScanLookupBauteil(AppContext().DB, Values());
    Calc2DScanBauteilGoto(mode, h.part, h.variant, h.compartment, h.project, h.position, h.single);
    return h.variant;
}

void TScanPage::Calc2DScanBauteilGoto(int mode, qint64 part, qint64 variant, qint64 compartment, qint64 project,
                                      qint64 position, qint64 single)
{
    TRACE(QStringLiteral("Calc2DScanBauteilGoto(%1,%2,%3,%4,%5,%6)")
              .arg(mode).arg(part).arg(variant).arg(project).arg(position).arg(single));
    // A part, a position or a single device is enough to go on. A variant, compartment or project
    // alone is not: with part, position and single all 0 the scan is marked as not found.
    if (part == 0 && position == 0 && single == 0) {
        MarkNotFound();
        return;
    }
    bool found = true;
    TZConnection* db = AppContext().DB;
    switch (mode) {
    case 1: {
        // The scanned compartment's stock row, else the variant's stock page, else the variant or the part;
        // the part filters stay unless they hide the part.
        TNavigator& nav = Navigator();
        // The order matters: the exact stock row is tried first, and only if that fails the
        // variant's stock page. When one of them succeeds, break skips the plain variant or part
        // view. With compartment 0 neither is tried.
        if (compartment > 0 && (nav.Go(TNavTarget::StockRow, compartment) || (variant > 0 && nav.Go(TNavTarget::StockRow, 0, variant))))
            break;
        if (variant > 0) nav.Go(TNavTarget::Variant, variant, part);
        else nav.Go(TNavTarget::Part, part, 0, kNavKeepPartFilters);
        break;
    }
    case 2:
    case 3:
        // Only these two modes report back whether something was shown; the others leave found at
        // true, even when their page had nothing to move to.
        found = PositionsGoto(mode == 3, part, variant, project, position);
        break;
    // The tab in view shows the scanned record through the navigation service;
    // the filters the user set stay unless they hide it.
    case 5:
        if (variant > 0) {
            // The case belongs to the variant, so a part alone moves nothing here. A variant
            // without a case gives NULL and leaves the page where it is.
            const QVariant id = FirstValue(db, QStringLiteral("SELECT Gehause_ID FROM bauteilvariante WHERE ID=") + QString::number(variant));
            if (!id.isNull()) Navigator().Go(TNavTarget::Case, id.toLongLong(), variant, kNavKeepFilters);
        }
        break;
    case 6:
        if (part > 0) {
            // Unlike case and address, the type is stored with the part, so this works without a
            // variant too.
            const QVariant typ = FirstValue(db, QStringLiteral("SELECT Tree_Typ_ID FROM bauteil WHERE ID=") + QString::number(part));
            if (!typ.isNull()) Navigator().Go(TNavTarget::Type, typ.toLongLong(), variant, kNavKeepFilters);
        }
        break;
    case 7:
        if (variant > 0) {
            const QVariant adr = FirstValue(db, QStringLiteral("SELECT Adr_ID FROM bauteilvariante WHERE ID=") + QString::number(variant));
            if (!adr.isNull()) Navigator().Go(TNavTarget::Address, adr.toLongLong(), variant, kNavKeepFilters);
        }
        break;
    case 8:
        if (single > 0) Navigator().Go(TNavTarget::SingleDevice, single, 0, kNavKeepFilters);
        break;
    case 10:
        if (frmKisteTausch) {
            // Drop the old selection first, so that no row of an earlier scan stays selected when
            // the new variant is not in the list.
            frmKisteTausch->grdBauteil->clearSelection();
            if (frmKisteTausch->qBauteil.Active() && frmKisteTausch->qBauteil.Locate(QStringLiteral("VID"), variant))
                AppContext().CentreRecord(&frmKisteTausch->qBauteil);
        }
        break;
    case 11:
        // The new cost position takes the scanned part; its combos follow the fields.
        if (CostPosInserting()) {
            // Reached only while a new record is being inserted, so a scan does not overwrite the
            // part of an existing cost position.
            TDataSet* k = AppContext().Query(QStringLiteral("qPKostPos"));
            k->FieldByName(QStringLiteral("Bauteil_ID"))->SetValue(part);
            k->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetValue(variant);
        }
        break;
    case 12:
        if (TfrmAuswahl* a = OpenAuswahl()) a->SetScanFilter(part, variant, project, position, single);
        break;
    default:  // 4 (boxes page), 9 and above: nothing shown
        break;
    }
    if (!found) MarkNotFound();
}

// Searches in three steps, each only if the one before failed: the position named on the label, a
// position with the scanned variant, then one with a related variant. Returns false when the page
// offers no service or dataset, or when no step hits.
bool TScanPage::PositionsGoto(bool device, qint64 part, qint64 variant, qint64 project, qint64 position)
{
    Q_UNUSED(part);
    TPositionsService& page = Positions(device);
    TDataSet* pos = AppContext().Query(device ? QStringLiteral("qPGPos") : QStringLiteral("qPPos"));
    if (!page.ShowDone || !pos) return false;
    page.ShowDone();
    bool found = false;
    if (project > 0 && position > 0) {
        // The label names its owner; the owner's kind decides which page shows the position.
        const QVariant typ = FirstValue(AppContext().DB, QStringLiteral("SELECT Typ FROM projekt WHERE ID=") + QString::number(project));
        // The owner's Typ overrules the device argument: 0 opens the project positions and any
        // other value the device positions, even if the scan came from the other page.
        if (!typ.isNull())
            found = Navigator().Go(typ.toInt() != 0 ? TNavTarget::DevicePos : TNavTarget::ProjectPos, position, project);
        AppContext().FormNeuberechnung();
    }
    auto filterOn = [&](qint64 v) {
        // The filter can move the current record, so the position is located again afterwards. The
        // list follows v, but the stock mark follows the scanned variant: if 12 was scanned and
        // only related variant 15 is in the list, positions are filtered for 15 and stock is
        // marked for 12.
        page.FilterRelated(v);
        pos->Locate(QStringLiteral("BauteilVariante_ID"), v);
        MarkStockRow(device, variant);
    };
    if (!found && variant > 0 && pos->Active() && pos->Locate(QStringLiteral("BauteilVariante_ID"), variant)) {
        filterOn(variant);
        found = true;
    }
    // The first related variant that has a position wins, in the order ScanRelatedVariants returns
    // them.
    if (!found && variant > 0 && pos->Active())
        for (qint64 other : ScanRelatedVariants(AppContext().DB, variant))
            if (pos->Locate(QStringLiteral("BauteilVariante_ID"), other)) {
                filterOn(other);
                found = true;
                break;
            }
    return found;
}

bool TScanPage::CostPosInserting() const
{
    TDataSet* k = AppContext().Query(QStringLiteral("qPKostPos"));
    return k && k->State() == TDataSetState::dsInsert;
}

void TScanPage::MarkStockRow(bool device, qint64 variant)
{
    TPositionsService& page = Positions(device);
    // The page's own stock list knows the owner's box and repaints its marks.
    qint64 box = 0;
    // There are three outcomes: true means the page marked a row and box holds its box; false
    // means it looked and found none, which ends the search; no value means that the page cannot
    // answer and the dataset below is used.
    if (const std::optional<bool> marked = page.MarkStock ? page.MarkStock(variant, box) : std::nullopt) {
        if (*marked) {
            ScanVarianteID = variant;
            ScanKisteID = box;
        }
        return;
    }
    // The stock list beside the positions (qLagerPPos / qLagerPGPos), once the stock side has it.
    TDataSet* lager = AppContext().Query(device ? QStringLiteral("qLagerPGPos") : QStringLiteral("qLagerPPos"));
    if (!lager || !lager->Active()) return;
    ScanVarianteID = variant;
    // The owner's own box first when the owner prefers it.
    box = PreferredBox(ReadProjRow(AppContext().DB, page.CurrentOwner ? page.CurrentOwner() : 0));
    ScanKisteID = box;
    if (box > 0 && lager->Locate(QStringLiteral("Kiste_ID;BauteilVariante_ID"), QVariantList{box, variant})) return;
    // The preferred box does not hold the variant, so no box is reported. Any row with the variant
    // is shown instead, and LastScan gives the variant with box 0.
    ScanKisteID = 0;
    if (lager->Locate(QStringLiteral("BauteilVariante_ID"), variant)) AppContext().CentreRecord(lager);
}

// ---- orders page -------------------------------------------------------------------

bool TScanPage::LocateBestellList(const QList<qint64>& ids, bool archive)
{
    if (ids.isEmpty()) return false;
    const TOrderingService& o = PageServices().Ordering;
    TDataSet* q = o.OrderList ? o.OrderList() : nullptr;
    if (!q || !o.ClearFilters || !o.FilterLines) return false;
    // Clears the filters and brings the archive switch into the wanted state. click() is used
    // rather than setChecked() because it also emits clicked; the comparison keeps it from
    // toggling a view that is already right.
    auto setArchive = [&] {
        o.ClearFilters(false);
        auto* view = qobject_cast<QAbstractButton*>(SheetControl("tabBestell", QStringLiteral("spBestelltArchiv")));
        if (view && view->isChecked() != archive) view->click();
    };
    if (ids.size() == 1) {
        // A single order line is first sought in the list as it stands, so the user's filters and
        // archive view survive if it is already there. Only after a miss are they reset and the
        // search repeated.
        if (q->Active() && q->Locate(QStringLiteral("ID"), ids[0])) {
            if (q->IsEditing()) q->Post();
            AppContext().CentreRecord(q);
            return true;
        }
        setArchive();
        const bool ok = q->Active() && q->Locate(QStringLiteral("ID"), ids[0]);
        if (ok) AppContext().CentreRecord(q);
        return ok;
    }
    setArchive();
    // Several lines are shown together as a filtered list, with the cursor on the first ID that is
    // really in it.
    o.FilterLines(ids);
    for (qint64 id : ids)
        if (q->Active() && q->Locate(QStringLiteral("ID"), id)) {
            AppContext().CentreRecord(q);
            return true;
        }
    return false;
}

// Tries to show an order line for the scan. Only if the lookup yields no order at all is the scan
// treated as a box label, which either assigns the box to the delivered stock or shows that box's
// row.
void TScanPage::Calc2DScanBestellung()
{
    TRACE(QStringLiteral("Calc2DScanBestellung"));
    const TScanValues& v = Values();
    const TScanOrders found = ScanLookupBestellung(AppContext().DB, v);
    if (found.Any()) {
        // The lists are tried in index order and the first one that can be shown ends the search.
        // Lists 3 and 5 are looked up in the archive view, the other four in the normal one.
        for (int i = 0; i < 6; ++i)
            if (LocateBestellList(found.lists[i], i == 3 || i == 5)) return;
        MarkNotFound();
        return;
    }
    // A box label scanned onto an order line whose stock row has no box yet: the delivered stock moves into it.
    TDataSet* lager = AppContext().Query(QStringLiteral("qLagerBestell"));
    TDataSet* bestell = PageServices().Ordering.OrderList ? PageServices().Ordering.OrderList() : nullptr;
    const qint64 box = ScanInt(v.value(5));
    // All of this must hold before stock is moved: a box value was scanned, the current stock row
    // exists and has no box yet, and the current order line has a variant. A row that already has
    // a box is therefore not reassigned here.
    if (!v.value(5).isEmpty() && lager && lager->Active() && !lager->IsEmpty() &&
        lager->FieldByName(QStringLiteral("Kiste_ID"))->IsNull() && lager->FieldByName(QStringLiteral("ID"))->AsLargeInt() > 0 &&
        bestell && bestell->Active() && !bestell->IsEmpty() && bestell->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() > 0) {
        if (box > 0 && !AppContext().ReadOnlyMode) {
            auto q = CreateQuery(AppContext().DB);
            q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET Kiste_ID= :K\n WHERE ID= :ID"));
            q->ParamByName(QStringLiteral("K"))->SetValue(box);
            q->ParamByName(QStringLiteral("ID"))->SetValue(lager->FieldByName(QStringLiteral("ID"))->AsLargeInt());
            SQLExecute(*q);
            // The update bypassed the open dataset, so it is reloaded first; otherwise Locate
            // would not find the new box number.
            RefreshQuery(lager);
            lager->Locate(QStringLiteral("Kiste_ID"), box);
        }
    } else if (found.box > 0 && lager && lager->Active()) {
        lager->Locate(QStringLiteral("Kiste_ID"), found.box);
    } else {
        MarkNotFound();
    }
}

// ---- search page ---------------------------------------------------------------------

void TScanPage::Calc2DScanSuche()
{
    TRACE(QStringLiteral("Calc2DScanSuche"));
    const TPartsService& search = PageServices().Parts;
    auto* edit = qobject_cast<QLineEdit*>(SheetControl("tabSuche", QStringLiteral("edSuch")));
    if (!edit || !search.NarrowSearch || !search.SearchNow || !search.SearchAgain) return;
    const TScanValues& v = Values();
    // Three zeros lift the narrowing left by an earlier scan, and the next line removes its
    // colour; a text search would otherwise still be limited to the old IDs.
    search.NarrowSearch(0, 0, 0);
    edit->setStyleSheet(QString());
    QString text;
    // The first non-empty value in this order becomes the search text; the rest are ignored.
    for (int row : {11, 2, 4, 15})
        if (!v.value(row).isEmpty()) {
            text = v.value(row);
            break;
        }
    if (auto* parts = qobject_cast<QRadioButton*>(SheetControl("tabSuche", QStringLiteral("rbSuchBaut")))) parts->setChecked(true);
    bool unchanged;
    if (!text.isEmpty()) {
        unchanged = edit->text() == text;
        edit->setText(text);
    } else {
        // Without any text the search is narrowed by the scanned IDs instead, and the asterisk
        // goes into the edit as the search text.
        search.NarrowSearch(qint32(ScanInt(v.value(1))), qint32(ScanInt(v.value(3))), qint32(ScanInt(v.value(5))));
        unchanged = edit->text() == QLatin1String("*");
        edit->setText(QStringLiteral("*"));
    }
    // The hits are needed now, not when the search timer fires.
    auto runNow = [&](bool same) {
        // SearchAgain is needed only when SearchNow returned false and the edit text did not
        // change, since then setText started nothing either.
        if (!search.SearchNow() && same) search.SearchAgain();
    };
    runNow(unchanged);
    TDataSet* hits = AppContext().Query(QStringLiteral("qSuch"));
    if (!hits || !hits->Active() || text.size() <= 3) return;
    QString t = text;
    // Shortens the text from the end until something is found, but not below three characters.
    // BC547B without hits becomes BC547; if that has hits, the loop stops and the edit keeps the
    // shorter text.
    while (hits->IsEmpty() && t.size() > 3) {
        t.chop(1);
        edit->setText(t);
        runNow(false);
    }
    QString colour;
    // Even three characters found nothing: the full scanned text is put back and searched once
    // more, so the user sees what was really read. Otherwise the colour tells a full match from a
    // shortened one.
    if (t.size() == 3 && hits->IsEmpty()) {
        edit->setText(text);
        runNow(false);
        colour = ToQColor(clScanNotFound).name();
    } else {
        colour = ToQColor(t == text ? clScanFound : TColor(0xD0FFFF)).name();
    }
    edit->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(colour));
}

// ---- boxes page ----------------------------------------------------------------------

void TScanPage::Calc2DScanKiste()
{
    TRACE(QStringLiteral("Calc2DScanKiste"));
    TDataSet* boxes = AppContext().Query(QStringLiteral("qKiste"));
    TDataSet* contents = AppContext().Query(QStringLiteral("qKisteB"));
    if (!boxes || !boxes->Active()) return;
    const TScanValues& v = Values();
    // A box number decides the matter: even if the box is not in the list, the stock row and part
    // are not tried.
    if (const qint64 box = ScanInt(v.value(5)); box > 0) {
        if (boxes->Locate(QStringLiteral("ID"), box)) AppContext().CentreRecord(boxes);
        return;
    }
    if (const qint64 row = ScanInt(v.value(3)); row > 0) {
        // A stock row without a box is excluded in the query, so it gives no value and the search
        // goes on with the part below.
        const QVariant box = FirstValue(AppContext().DB, QStringLiteral("SELECT Kiste_ID FROM bauteilkiste WHERE NOT(Kiste_ID IS NULL) AND ID=") +
                                                       QString::number(row));
        if (!box.isNull()) {
            if (boxes->Locate(QStringLiteral("ID"), box)) AppContext().CentreRecord(boxes);
            return;
        }
    }
    // Mode 4 shows nothing by itself; the call serves to get the variant, and marks the scan as
    // not found if no part, position or single device is known.
    const qint64 variant = Calc2DScanBauteil(4);
    if (variant <= 0) return;
    if (const qint64 box = ScanBoxOfVariant(AppContext().DB, variant); box > 0 && boxes->Locate(QStringLiteral("ID"), box)) {
        AppContext().CentreRecord(boxes);
        // The contents are searched only after the variant's box has become the current record.
        if (contents && contents->Active() && contents->Locate(QStringLiteral("BauteilVariante_ID"), variant))
            AppContext().CentreRecord(contents);
    }
}
