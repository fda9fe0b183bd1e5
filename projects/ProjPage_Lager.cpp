// The stock side list, the LED button and the two side panels of a positions
// page; the project and the device page share it (ProjPage_Lager.h).
#include "projects/ProjPage_Lager.h"

#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "db/Navigate.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "documents/TBildList.h"
#include "parts/fAuswahl.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"
#include "projects/uProjMenge.h"
#include "stock/StockGrid.h"
#include "stock/uLagerListe.h"
#include "stock/uLedKiste.h"

#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using projrow::IntOf;

// Keeps a list of stock rows and a technical data panel in step with the current row of a
// positions page. Build places the widgets into the page's existing splitter and layout and chains
// onto the handlers of the positions, so the page's grid, tab and queries must exist first. From
// then on a row change reaches Follow, which compares it with the remembered position, variant and
// related flag and reopens the stock query through Open when one differs. Booking, scanning and
// the LED button then work from the row that list stands on. Name picks the project or device name
// of each object, so one class serves both pages.
const char* Name(bool device, const char* project, const char* dev) { return device ? dev : project; }

}  // namespace

TProjPage::TPosLager::TPosLager(TProjPage* page) : QObject(page), Page(page)
{
    const bool device = page->Twin.Typ == 1;
    q = std::make_unique<TZReadOnlyQuery>(QLatin1String(Name(device, "qLagerPPos", "qLagerPGPos")));
    ds = std::make_unique<TDataSource>(q.get(), QLatin1String(Name(device, "dsLagerPPos", "dsLagerPGPos")));
    q->Connection = AppContext().DB;
    q->SQL.SetText(LagerListSQL(TLagerListKind::Position));
    q->BeforeOpen = qryBeforeOpen;
    DefLagerListFields(q.get());
    // The row is remembered before each close, and an empty list stores 0, which means there is
    // nothing to return to.
    q->BeforeClose = [this](TDataSet* d) { keep_ = d->IsEmpty() ? 0 : IntOf(d, "ID"); };
    q->AfterOpen = [this](TDataSet* d) {
        // Returns to the remembered row after a reopen: closed on ID 41, the list goes back to 41
        // if the new result still holds it.
        if (keep_ > 0) d->Locate(QStringLiteral("ID"), keep_);
        ShowStockListPictures(Bild, d);
    };
    q->AfterClose = [this](TDataSet*) { ShowStockListPictures(Bild, nullptr); };
    RegisterLagerListe(q.get());
    AppContext().RegisterQuery(q.get());
    // Gives 0 when the dialog is cancelled, the same value that stands for no choice. It is a
    // public member, so the chooser can be replaced without touching LEDClick.
    ChooseStockRow = [](qint64 partId, qint64 variantId, bool related) -> qint64 {
        TfrmAuswahl dlg(AppContext().MainWindow, AppContext().DB);
        dlg.SelectMode = 9;
        dlg.BauteilID = partId;
        dlg.BauteilVarianteID = variantId;
        dlg.UseVerwandt = related;
        dlg.setWindowTitle(QStringLiteral("Kiste/Lager"));
        return dlg.ShowModal() == mrOK ? dlg.BauteilKisteID : 0;
    };
    // Must come last: Build ends with Follow, which may open the query and so needs its SQL,
    // fields and handlers in place.
    Build();
}

TProjPage::TPosLager::~TPosLager()
{
    UnregisterLagerListe(q.get());
    // Members die in reverse order of declaration, so Bild goes before ds and q. A close while q
    // is being destroyed must not reach a handler that reads Bild.
    q->AfterClose = nullptr;
    ds->OnDataChange = nullptr;
    AppContext().UnregisterQuery(q.get());
    // The grid belongs to the widget tree and may already be gone, hence the test. If it still
    // lives, it has to let go of ds before ds is destroyed.
    if (grid) grid->SetDataSource(nullptr);
}

void TProjPage::TPosLager::Build()
{
    const bool device = Page->Twin.Typ == 1;
    auto* split = qobject_cast<QSplitter*>(Page->posGrid->parentWidget());
    auto* lay = qobject_cast<QVBoxLayout*>(Page->posTab->layout());
    // On a page built differently nothing is created and panKiste stays null, a case that
    // KisteShown and ApplyKiste test for.
    if (!split || !lay) return;

    // Below the positions: the stock rows of the position's variant.
    splKiste = split;
    panKiste = new QWidget(split);
    panKiste->setObjectName(QLatin1String(Name(device, "panPPosKiste", "panPGPosKiste")));
    auto* kl = new QHBoxLayout(panKiste);
    kl->setContentsMargins(0, 2, 0, 0);
    kl->setSpacing(2);
    grid = new TDBGrid(panKiste, QLatin1String(Name(device, "grdLagerPPos", "grdLagerPGPos")));
    grid->SetDataSource(ds.get());
    grid->SetOptions(grid->Options() | dgRowSelect);
    grid->SetReadOnly(true);
    grid->setToolTip(QStringLiteral("Das in der Bestellung gewählte Bauteil befindet sich in diesen Kisten"));
    grid->OnDrawColumnCell = [this](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
        Draw(g, r, col, f, st, cv);
    };
    grid->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { DblClick(); }); };
    kl->addWidget(grid, 1);
    panBild = new QWidget(panKiste);
    panBild->setObjectName(QLatin1String(Name(device, "panPPosKisteBild", "panPGPosKisteBild")));
    panBild->setMinimumWidth(160);
    kl->addWidget(panBild);
    Bild = AddBildList(panBild, q.get(), QLatin1String(Name(device, "BildPPosKiste", "BildPGPosKiste")));
    ds->OnDataChange = [this](TDataSource*, TField* f) {
        // Without a field the change concerns the row or the whole set; a change of a single field
        // does not reload the pictures.
        if (!f) CallGuarded([this] { ShowStockListPictures(Bild, q.get()); });
    };
    // The LED button sits beside the position's booking button: it also works with the panel hidden.
    QWidget* bookHost = Page->spPosBuchen->parentWidget();
    spLED = formbuild::Button(bookHost, Name(device, "spPLED", "spPGLED"), QStringLiteral("LED"),
                              QStringLiteral("Sende Kiste/Fach auf COM-Port"));
    // The button goes directly behind the booking button: if that is item 3 of the bar, this
    // becomes item 4.
    if (QBoxLayout* bar = BoxHolding(bookHost->layout(), Page->spPosBuchen)) bar->insertWidget(bar->indexOf(Page->spPosBuchen) + 1, spLED);
    split->addWidget(panKiste);
    // The stock list keeps its height (the layout file's, else this one); the positions take the rest.
    split->setStretchFactor(split->indexOf(panKiste), 0);
    // In Qt, handle(i) is the one in front of widget i, here the bar above the stock panel.
    split->handle(split->indexOf(panKiste))->setObjectName(QLatin1String(Name(device, "Splitter79", "Splitter81")));
    // Qt takes these in widget order and fits them to the space there is, so they act as
    // proportions rather than fixed pixels.
    split->setSizes({400, 150, 90});

    // Right of them: the technical data of the position's variant.
    splTecData = new QSplitter(Qt::Horizontal, Page->posTab);
    splTecData->setObjectName(QLatin1String(Name(device, "splPPTecData", "splGPTecData")));
    splTecData->setChildrenCollapsible(false);
    // replaceWidget hands back the old layout item, which the caller must delete. The splitter
    // itself survives and moves into the new one on the next line.
    delete lay->replaceWidget(split, splTecData);
    splTecData->addWidget(split);
    panTecData = new QWidget(splTecData);
    panTecData->setObjectName(QLatin1String(Name(device, "panPPTecData", "panGPTecData")));
    panTecData->setMinimumWidth(220);
    splTecData->addWidget(panTecData);
    // Only the left side stretches, so extra width goes to the positions and not to the technical
    // data.
    splTecData->setStretchFactor(0, 1);
    splTecData->handle(1)->setObjectName(QLatin1String(Name(device, "spPPTecData", "spGPTecData")));
    TecData = TfrmTecDataShowInline::AddTecDataShow(panTecData, QLatin1String(Name(device, "tcsiPPos", "tcsiGPos")), true);

    // The two items of the positions popup.
    if (auto* pop = Page->posTab->findChild<QMenu*>(QLatin1String(Name(device, "popPPExp", "popPGPExp")))) {
        pop->addSeparator();
        mnKisteBauteil = pop->addAction(QStringLiteral("Kiste von Bauteil"));
        mnKisteBauteil->setObjectName(QLatin1String(Name(device, "mnPPKisteBauteil", "mnPGPKisteBauteil")));
        mnKisteBauteil->setCheckable(true);
        // Set before toggled is connected, so the slot does not run yet; the direct calls below
        // bring the panels in line.
        mnKisteBauteil->setChecked(true);
        mnTecData = pop->addAction(QStringLiteral("Technische Daten"));
        mnTecData->setObjectName(QLatin1String(Name(device, "mnPPTecData", "mnGPTecData")));
        mnTecData->setCheckable(true);
        mnTecData->setChecked(false);
        // A click toggles the check; the layout restore sets it: either way the panel follows.
        connect(mnKisteBauteil, &QAction::toggled, this, [this](bool) { CallGuarded([this] { ApplyKiste(); }); });
        connect(mnTecData, &QAction::toggled, this, [this](bool) { CallGuarded([this] { ApplyTecData(); }); });
    }
    ApplyKiste();
    ApplyTecData();

    connect(spLED, &QToolButton::clicked, this, [this] { CallGuarded([this] { LEDClick(); }); });
    // The list follows the current position; a closed positions list closes it.
    auto before = Page->dsPos->OnDataChange;
    Page->dsPos->OnDataChange = [this, before](TDataSource* s, TField* f) {
        if (before) before(s, f);
        if (!f) CallGuarded([this] { Follow(); });
    };
    auto closed = Page->Pos->q->AfterClose;
    Page->Pos->q->AfterClose = [this, closed](TDataSet* d) {
        if (closed) closed(d);
        // This also resets the remembered variant to 0. If the positions reopen on the same row
        // with variant 12, Follow sees 12 against 0 and loads the list again.
        Open(0, false);
    };
    // The positions may already be open, in which case no data change would come to fill the list.
    Follow();
}

// isHidden is true only for a panel hidden explicitly, so one on a background tab still counts as
// shown; isVisible would not say so.
bool TProjPage::TPosLager::KisteShown() const { return panKiste && !panKiste->isHidden(); }

void TProjPage::TPosLager::ApplyKiste()
{
    TRACE(Page->Twin.Typ == 1 ? QStringLiteral("TfrmMain.mnPGPKisteBauteilClick") : QStringLiteral("TfrmMain.mnPPKisteBauteilClick"));
    if (!panKiste || !mnKisteBauteil) return;
    const bool on = mnKisteBauteil->isChecked();
    panKiste->setVisible(on);  // the splitter handle above it goes and comes with it
    if (!on) return;
    // Shown again: directly below the handle, with room for a few rows.
    QList<int> sizes = splKiste->sizes();
    const int at = splKiste->indexOf(panKiste);
    // With a minimum hint of 60, want is 100. Sizes of 400, 150 and 20 then become 300, 150 and
    // 100, because 20 is below 60 and 400 is above twice 100. A panel that already has its minimum
    // height keeps its size.
    const int want = qMax(100, panKiste->minimumSizeHint().height());
    // Only on a splitter that is laid out, and never at the cost of the positions themselves.
    if (splKiste->isVisible() && at > 0 && at < sizes.size() && sizes[at] < panKiste->minimumSizeHint().height() &&
        sizes[0] > 2 * want) {
        sizes[0] = qMax(0, sizes[0] - want);
        sizes[at] = want;
        splKiste->setSizes(sizes);
    }
}

void TProjPage::TPosLager::ApplyTecData()
{
    TRACE(Page->Twin.Typ == 1 ? QStringLiteral("TfrmMain.mnGPTecDataClick") : QStringLiteral("TfrmMain.mnPPTecDataClick"));
    if (!panTecData || !mnTecData) return;
    const bool on = mnTecData->isChecked();
    panTecData->setVisible(on);
    if (!on) return;
    TDataSet* pos = Page->Pos->q.get();
    // Follow skips the technical data while the panel is hidden, so showing it has to load the
    // current variant here.
    TecData->SetTecDataI(IntOf(pos, "BauteilVariante_ID"));
}

void TProjPage::TPosLager::Open(qint64 variant, bool related)
{
    if (q->Active()) q->Close();
    // Remembered before the early return, so a position without a variant also counts as handled
    // and Follow does not come back for it on each call.
    shownVariant_ = variant;
    shownRelated_ = related ? 1 : 0;
    if (variant <= 0) return;  // no variant: the list stays closed
    q->ParamByName(QStringLiteral("ParBauteilVariante_ID"))->SetValue(variant);
    q->ParamByName(QStringLiteral("ParUseVerwandt"))->SetValue(related ? 1 : 0);
    q->Open();
}

qint64 TProjPage::TPosLager::OwnerBox() const
{
    const qint64 box = IntOf(Page->List->q.get(), "Kiste_ID");
    // Two conditions must hold: the owner has a box, and its id is in ProjKisteList. Otherwise 0
    // stands for no preference.
    return box > 0 && ProjKisteList().contains(Page->List->ID()) ? box : 0;
}

void TProjPage::TPosLager::Follow()
{
    TDataSet* pos = Page->Pos->q.get();
    const bool has = pos->Active() && !pos->IsEmpty();
    const qint64 id = has ? IntOf(pos, "ID") : 0;
    const qint64 variant = has ? IntOf(pos, "BauteilVariante_ID") : 0;
    const bool related = has && IntOf(pos, "Verwandt") != 0;
    // During an edit the list stays put as long as position and variant are the same. If only the
    // related flag was changed, the next call outside the edit notices it and reopens the list.
    if (pos->IsEditing() && id == shownPos_ && variant == shownVariant_) return;
    // The remembered values start at -1, so the first call always gets in. The last test reloads a
    // list that was closed elsewhere although nothing about the position changed.
    if (id != shownPos_ || variant != shownVariant_ || int(related) != shownRelated_ || (variant > 0 && !q->Active())) {
        shownPos_ = id;
        Open(variant, related);
        // Runs after the open has gone back to the remembered row, so the owner's box wins over it
        // when the list contains that box.
        if (const qint64 box = OwnerBox(); box > 0 && q->Active()) q->Locate(QStringLiteral("Kiste_ID"), box);
    }
    if (TecData && !panTecData->isHidden()) TecData->SetTecDataI(variant);
    // The LED button exists only with a port; it lights a place of a part, never of work time.
    const bool port = !LedSettings().COMPort.isEmpty();
    spLED->setVisible(port);
    spLED->setEnabled(port && variant > 0 && q->Active() && !q->IsEmpty() && IntOf(pos, "Art") != 1);
}

qint64 TProjPage::TPosLager::CurrentRow() const { return IntOf(q.get(), "ID"); }

// While the panel is hidden the user cannot see the row, so it does not count as chosen.
qint64 TProjPage::TPosLager::SelectedRow() const { return KisteShown() ? CurrentRow() : 0; }

void TProjPage::TPosLager::LocateOwnerBox()
{
    if (const qint64 box = OwnerBox(); box > 0 && q->Active()) q->Locate(QStringLiteral("Kiste_ID"), box);
}

void TProjPage::TPosLager::FillBooking(TPosBooking& b) const
{
    b.PreferredBox = OwnerBox();
    // With the list on row 41 and its panel hidden, SelectedRow is 0 and Preselect 41; with the
    // panel shown both are 41.
    b.SelectedRow = SelectedRow();
    b.Preselect = CurrentRow();
}

bool TProjPage::TPosLager::ScanMark(qint64 variant, qint64& box)
{
    box = 0;
    if (!q->Active()) return false;
    grid->viewport()->update();  // the marked rows change colour
    const qint64 own = OwnerBox();
    // Box and variant must match in the same row: with own box 8 and variant 12, a row for box 3
    // is passed over and box becomes 8.
    if (own > 0 && q->Locate(QStringLiteral("Kiste_ID;BauteilVariante_ID"), QVariantList{own, variant})) {
        box = own;
        return true;
    }
    // Without a hit in the owner's box any row of the variant will do, and box stays 0. The result
    // is true even if no row matches, as it only says that the list was open.
    if (q->Locate(QStringLiteral("BauteilVariante_ID"), variant)) AppContext().CentreRecord(q.get());
    return true;
}

void TProjPage::TPosLager::Draw(TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv)
{
    SetGridDrawFocusRect(g, r, st, cv);
    TDataSet* d = f->DataSet();
    auto val = [d](const char* n) {
        // A missing or null column gives an empty QVariant, which toLongLong turns into 0.
        TField* x = d->FindField(QLatin1String(n));
        return x && !x->IsNull() ? x->Value() : QVariant();
    };
    TBKisteCell c;
    c.column = f->FieldName();
    c.menge = val("Menge");
    c.mengeMin = val("MengeMin");
    c.haltbar = val("Haltbar");
    c.status = val("Status");
    c.kStatus = val("KStatus");
    const qint64 rowVariant = val("BauteilVariante_ID").toLongLong();
    c.own = rowVariant == IntOf(Page->Pos->q.get(), "BauteilVariante_ID");
    c.readOnlyColumn = f->ReadOnly();
    c.projectTab = MainTabShown(QStringLiteral("tabProjekt"));
    // Both stay 0 if the service is not set, so no row is marked. A scanBox of 0 lets every row of
    // the scanned variant match; with box 8 only the rows in box 8 do.
    qint64 scanVariant = 0, scanBox = 0;
    if (const TScanService& scan = PageServices().Scan; scan.LastScan) scan.LastScan(scanVariant, scanBox);
    else ReportMissingService(QStringLiteral("Scan"), QStringLiteral("LastScan"));
    if (scanVariant > 0)
        c.scanMatch = rowVariant == scanVariant && (scanBox == 0 || val("Kiste_ID").toLongLong() == scanBox);
    TColor color;
    if (BKisteCellColor(c, QDate::currentDate(), color)) cv.BrushColor = color;
    SetGridDrawColor(g, f, st, cv, true, false);
    SetGridDrawColorSort(g, f, st, cv);
    // Painting comes last, because it uses the colours that the steps above have put on the
    // canvas.
    g->DefaultDrawColumnCell(r, col, f, st);
}

void TProjPage::TPosLager::DblClick()
{
    TDataSet* d = q.get();
    const qint64 variant = IntOf(d, "BauteilVariante_ID");
    const qint64 part = IntOf(d, "Bauteil_ID");
    if (variant == 0 || part <= 0) return;
    TRACE(QStringLiteral("grdLagerKisteDblClick.") + grid->objectName());
    Navigator().Go(TNavTarget::StockRow, IntOf(d, "ID"), variant);
}

void TProjPage::TPosLager::LEDClick()
{
    TDataSet* pos = Page->Pos->q.get();
    // isVisibleTo asks whether the button would show if posTab did, so a tab in the background
    // does not block the call.
    if (LedSettings().COMPort.isEmpty() || !spLED->isVisibleTo(Page->posTab) || !spLED->isEnabled()) return;
    if (!pos->Active() || pos->IsEmpty() || !q->Active() || q->IsEmpty() || q->FieldByName(QStringLiteral("Kiste_ID"))->IsNull())
        return;
    // With the panel hidden SelectedRow passes 0, meaning no row was picked, and the chooser goes
    // along for a position with several places.
    SendLedForPosition(AppContext().DB, pos, SelectedRow(), ChooseStockRow);
}
