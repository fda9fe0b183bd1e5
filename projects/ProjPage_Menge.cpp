// The quantity commands of a project or device page: the quantity check
// dialog, the quick check, the production booking, the preferred own box and
// the stock booking of one position. The logic is uProjMenge.
#include "projects/ProjPage.h"
#include "platform/core/ProgramLocale.h"

#include "common/FormBuild.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/DbErrors.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "projects/ProjPage_Lager.h"
#include "projects/fPPosStockCheck.h"
#include "projects/uProjMenge.h"
#include "stock/uLagerListe.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Turns the current record of the list or of the positions into a key and hands that key to the
// quantity and booking functions. The two Build methods create the controls and wire them to the
// actions, and the menus work out their entries' states each time they open. The actions share an
// order: stop without a key, post pending edits so that the functions read stored rows, run, then
// reread what is shown. The booking actions also refuse read-only mode, and both get their stock
// row from the user through the same dialog callback. A missing, closed or empty dataset counts as
// key 0, which the callers treat as no record.
qint64 RowID(TDataSet* q)
{
    return q && q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// The stock-row choice of the bookings: the selection dialog in its stock-row
// mode, offering the rows as the takes planned so far leave them.
TAskStockRow StockRowDialog(TZConnection* db)
{
    // The callback keeps only a copy of the connection pointer, so the connection must outlive it.
    // Each question gets a dialog of its own, so no choice carries over from one question to the
    // next.
    return [db](const TStockAsk& a, const QList<TStockCand>& cands) -> qint64 {
        TfrmAuswahl dlg(AppContext().MainWindow, db);
        dlg.SelectMode = 9;
        dlg.BauteilID = a.BID;
        dlg.BauteilVarianteID = a.VID;
        dlg.UseVerwandt = a.Verwandt;
        dlg.IsMenge = !a.WithEmpty;
        dlg.BuchMenge = a.Remaining;
        dlg.BauteilKisteID = a.Preselect;
        // The dialog is told what is left per stock row, which can be less than what is stored.
        // One candidate of another variant is enough to switch the related mode on: asked for
        // variant 7 with rows of 7 and 9, UseVerwandt becomes true even if the question had it
        // off.
        for (const TStockCand& x : cands) {
            dlg.LagerRest.insert(x.ID, x.Menge);
            if (x.VID != a.VID) dlg.UseVerwandt = true;
        }
        dlg.setWindowTitle(a.Caption.isEmpty() ? QStringLiteral("Kiste/Lager") : a.Caption);
        // BauteilKisteID goes in as the preselected row and comes out as the chosen one. Anything
        // but OK must therefore give 0, or a cancelled dialog would hand back the preselection as
        // if it had been picked.
        return dlg.ShowModal() == mrOK ? dlg.BauteilKisteID : 0;
    };
}

// Typed values reach the table only by a post, and the quantity functions get a connection and a
// key, not the dataset. Null and a dataset that is not being edited are accepted and left alone.
void PostPending(TDataSet* q)
{
    if (q && q->IsEditing()) q->Post();
}

}  // namespace

// Both kinds of page run this code: Twin.Typ 1 picks the device's object names, while captions and
// actions stay the same.
void TProjPage::BuildMengeMenu(QWidget* parent, QHBoxLayout* bar)
{
    const bool device = Twin.Typ == 1;
    spMenge = formbuild::Button(parent, device ? "spPGeraetBuch" : "spProjektBuch", QStringLiteral("Menge"),
                                QStringLiteral("Menge und Lager"));
    popPMenge = new QMenu(spMenge);
    popPMenge->setObjectName(device ? QStringLiteral("popPGMenge") : QStringLiteral("popPMenge"));
    mnProjMengeTest = popPMenge->addAction(QStringLiteral("Prüfe Menge für Produktion"));
    mnProjMengeTest->setObjectName(device ? QStringLiteral("mnPGMengeTest") : QStringLiteral("mnProjMengeTest"));
    mnProjMengePruefe = popPMenge->addAction(QStringLiteral("Prüfe Menge nach Produktion"));
    mnProjMengePruefe->setObjectName(device ? QStringLiteral("mnPGMengePruefe") : QStringLiteral("mnProjMengePruefe"));
    popPMenge->addSeparator();
    mnProjMengeBuche = popPMenge->addAction(QStringLiteral("Buche Menge nach Produktion"));
    mnProjMengeBuche->setObjectName(device ? QStringLiteral("mnPGMengeBuche") : QStringLiteral("mnProjMengeBuche"));
    mnProjMengeBucheX = popPMenge->addAction(QStringLiteral("Buche Teil-Menge nach Produktion"));
    mnProjMengeBucheX->setObjectName(device ? QStringLiteral("mnPGMengeBucheX") : QStringLiteral("mnProjMengeBucheX"));
    popPMenge->addSeparator();
    mnPProjKiste = popPMenge->addAction(QStringLiteral("Projektkiste bevorzugen"));
    mnPProjKiste->setObjectName(device ? QStringLiteral("mnPGProjKiste") : QStringLiteral("mnPProjKiste"));
    mnPProjKiste->setCheckable(true);
    spMenge->setMenu(popPMenge);
    // With InstantPopup a click on the button opens the menu at once; the button has no action of
    // its own.
    spMenge->setPopupMode(QToolButton::InstantPopup);
    spProjMengePruefe = formbuild::Button(parent, device ? "spPGMengePruefe" : "spProjMengePruefe", QStringLiteral("Prüfe"),
                                          QStringLiteral("Prüfe Menge nach Produktion"));
    bar->addWidget(spMenge);
    bar->addWidget(spProjMengePruefe);
    // popPMengePopup
    connect(popPMenge, &QMenu::aboutToShow, this, [this] {
        // Worked out at each opening, because the row, the read-only mode and the set of preferred
        // boxes can change between two openings. The two checks need only a row; the two bookings
        // also need write access.
        const bool rows = List->ID() > 0;
        const bool ro = AppContext().ReadOnlyMode;
        mnProjMengeTest->setEnabled(rows);
        mnProjMengePruefe->setEnabled(rows);
        mnProjMengeBuche->setEnabled(rows && !ro);
        mnProjMengeBucheX->setEnabled(rows && !ro);
        const TProjRow row = ReadProjRow(List->Conn, RowID(List->q.get()));
        // Without a box of its own the project has nothing to prefer, so the entry is off and
        // unchecked whatever the set contains.
        mnPProjKiste->setEnabled(row.KisteID > 0);
        mnPProjKiste->setChecked(row.KisteID > 0 && ProjKisteList().contains(row.Root));
    });
    connect(mnProjMengeTest, &QAction::triggered, this, [this] { CallGuarded([this] { MengeTest(); }); });
    connect(mnProjMengePruefe, &QAction::triggered, this, [this] { CallGuarded([this] { MengePruefe(); }); });
    connect(spProjMengePruefe, &QToolButton::clicked, this, [this] { CallGuarded([this] { MengePruefe(); }); });
    // Full and partial booking are one method; only the flag differs.
    connect(mnProjMengeBuche, &QAction::triggered, this, [this] { CallGuarded([this] { MengeBuche(false); }); });
    connect(mnProjMengeBucheX, &QAction::triggered, this, [this] { CallGuarded([this] { MengeBuche(true); }); });
    connect(mnPProjKiste, &QAction::triggered, this, [this] { CallGuarded([this] { ProjKisteToggle(); }); });
}

// Below one open piece there is nothing to check or book: 0.5 switches the buttons off, 1 switches
// them on. A closed or empty list and a row still being inserted switch them off as well.
void TProjPage::MengeButtonStates()
{
    TDataSet* q = List->q.get();
    bool on = q->Active() && !q->IsEmpty() && q->State() != dsInsert;
    // While the open quantity is typed, its text counts.
    if (on && mengeEdit_ && mengeEdit_->hasFocus() && q->IsEditing()) {
        // The field still holds the old value while the user types, so the text is parsed instead:
        // "12" switches on, "0" switches off, and a text that is no number also switches off
        // because the parse fails first.
        double typed = 0;
        on = ReadProgramNumber(mengeEdit_->text(), typed) && typed >= 1;
    } else if (on) {
        on = q->FieldByName(QStringLiteral("MengeOffen"))->AsFloat() >= 1;
    }
    spMenge->setEnabled(on);
    spProjMengePruefe->setEnabled(on);
    // This button is not created along with the two above, so it may be null.
    if (spProjMengeTest) spProjMengeTest->setEnabled(on);
}

void TProjPage::BuildPosBooking(QWidget* parent, QHBoxLayout* bar)
{
    const bool device = Twin.Typ == 1;
    spPosBuchen = formbuild::Button(parent, device ? "spPGPStatus" : "spPPStatus", QStringLiteral("▼"),
                                    QStringLiteral("Auswahl Status"));
    spPosBuchen->setEnabled(false);
    popPosStatus = new QMenu(spPosBuchen);
    popPosStatus->setObjectName(device ? QStringLiteral("popPGPosStatus") : QStringLiteral("popPosStatus"));
    mnPPBuchen = popPosStatus->addAction(QStringLiteral("Lagerbuchung"));
    mnPPBuchen->setObjectName(device ? QStringLiteral("mnPGPBuchen") : QStringLiteral("mnPPBuchen"));
    // The default action only marks the entry in the menu; because of InstantPopup a click on the
    // button still opens the menu and books nothing.
    popPosStatus->setDefaultAction(mnPPBuchen);
    mnPPProjKiste = popPosStatus->addAction(QStringLiteral("Projektkiste bevorzugen"));
    mnPPProjKiste->setObjectName(device ? QStringLiteral("mnPGPProjKiste") : QStringLiteral("mnPPProjKiste"));
    mnPPProjKiste->setCheckable(true);
    spPosBuchen->setMenu(popPosStatus);
    spPosBuchen->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(spPosBuchen);
    // The position's part onto the order list (the orders page places it).
    auto* order = formbuild::Button(parent, device ? "btnBestellBauteil6" : "btnBestellBauteil4", QStringLiteral("Bestellen"),
                                    QStringLiteral("Bauteil in Bestellvorschlag übernehmen"));
    btnPosBestell = order;
    bar->addWidget(order);
    connect(order, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            // The ordering service is a function that may be empty, so it is tested at each click,
            // not when the button is built.
            if (const auto& order = PageServices().Ordering.OrderFromList) order(Pos->q.get());
        });
    });
    connect(popPosStatus, &QMenu::aboutToShow, this, [this] {
        const TProjRow row = ReadProjRow(List->Conn, RowID(List->q.get()));
        // The scanner relies on this too: it emits aboutToShow itself and then books only if this
        // entry is enabled.
        mnPPBuchen->setEnabled(!AppContext().ReadOnlyMode && RowID(Pos->q.get()) > 0);
        mnPPProjKiste->setEnabled(row.KisteID > 0);
        mnPPProjKiste->setChecked(row.KisteID > 0 && ProjKisteList().contains(row.Root));
    });
    connect(mnPPBuchen, &QAction::triggered, this, [this] { CallGuarded([this] { PPBuchen(); }); });
    connect(mnPPProjKiste, &QAction::triggered, this, [this] { CallGuarded([this] { ProjKisteToggle(); }); });
}

void TProjPage::MengeTest()
{
    TRACE(QStringLiteral("TfrmMain.mnProjMengeTestClick"));
    if (List->ID() <= 0) return;
    PostPending(List->q.get());
    PostPending(Pos->q.get());
    // Removes the window of an earlier check before a new one is made; deleting a null pointer
    // does nothing.
    delete frmPPosTest;
    auto* dlg = new TfrmPPosTest(AppContext().MainWindow, List->Conn);
    // The window is shown without blocking and outlives this call, so its callbacks capture
    // nothing of the page and look the services up when they run.
    dlg->Bestellen = [](qint64 part, qint64 variant, qint64 project, double quantity, const QString& auftrag) {
        if (const auto& order = PageServices().Ordering.Order) order(part, variant, 0, project, 0, quantity, auftrag);
    };
    dlg->AfterBestellen = [] {
        const TOrderingService& orders = PageServices().Ordering;
        TDataSet* q = orders.OrderList ? orders.OrderList() : nullptr;
        // Without an order list there is nothing to refresh. Otherwise a pending edit is posted
        // before the reread, and the tree is calculated last, from the refreshed rows.
        if (!q) return;
        PostPending(q);
        if (q->Active()) RefreshQuery(q);
        if (orders.CalcBestellTree) orders.CalcBestellTree();
    };
    dlg->AfterStockChange = [] {
        RefreshQLager(-1);
    };
    dlg->SetProjID(List->ID());
    dlg->show();
}

void TProjPage::MengePruefe()
{
    TRACE(QStringLiteral("TfrmMain.mnProjMengePruefeClick"));
    const qint64 id = RowID(List->q.get());
    if (id <= 0) return;
    if (pgSub->currentWidget() == overviewTab) ShowPositions();
    PostPending(List->q.get());
    PostPending(Pos->q.get());
    QStringList missing;
    // The result is a variant with too little stock, or 0 when nothing is missing; the texts for
    // the message arrive in the list.
    const qint64 variant = ProjMengeTest(List->Conn, id, &missing);
    const QString caption = QStringLiteral("Prüfe Menge nach Produktion");
    if (variant != 0) {
        // If the variant is not among the loaded positions, the filter stays as it was, but the
        // warning below still appears.
        if (Pos->q->Active() && Pos->q->Locate(QStringLiteral("BauteilVariante_ID"), variant)) {
            // The related-variant filter shows that variant's positions and those of its group.
            spFilterGeh->setChecked(true);
            // Button and variant are both set before FilterClicked, so that the filter runs with
            // the two in agreement.
            Pos->Filter.RelatedVariant = variant;
            FilterClicked();
        }
        // How many of what are missing, not only that something is.
        MessageDlg(caption, LangConstText(172) + QStringLiteral("\n\n") + missing.join(QLatin1Char('\n')), mtWarning, mbOK);
    } else {
        MessageDlg(caption, LangConstText(171), mtInformation, mbOK);
    }
    RefreshQLager(-1);
}

void TProjPage::MengeBuche(bool partial)
{
    if (AppContext().ReadOnlyMode) return;
    const qint64 id = RowID(List->q.get());
    if (id <= 0) return;
    if (pgSub->currentWidget() == overviewTab) ShowPositions();
    PostPending(List->q.get());
    PostPending(Pos->q.get());
    TProdHooks hooks;
    hooks.AskStockRow = StockRowDialog(List->Conn);
    // Any other result ends here without a reread, so the grids keep their rows and place.
    if (ProjMengeBuche(List->Conn, Twin, id, partial, hooks) != TProdResult::Booked) return;
    // The booking is done by now; what follows only brings list, positions and stock up to date.
    ReadAfterBooking([&] {
        RefreshQuery(List->q.get());
        Pos->Reopen();
        RefreshQLager(-1);
    });
}

// Membership in the set is the preference itself, and nothing is written to the database here. The
// entry's own check mark is not read, since the menu sets it again from the set at the next
// opening.
void TProjPage::ProjKisteToggle()
{
    TRACE(QStringLiteral("mnPPProjKisteClick"));
    const qint64 id = List->ID();
    if (id <= 0) return;
    if (ProjKisteList().contains(id)) ProjKisteList().remove(id);
    else {
        ProjKisteList().insert(id);
        if (Lager) Lager->LocateOwnerBox();
    }
}

void TProjPage::PPBuchen()
{
    if (AppContext().ReadOnlyMode) return;
    // The key is taken before the post; without a stored position there is nothing to book.
    const qint64 pos = RowID(Pos->q.get());
    if (pos <= 0) return;
    PostPending(Pos->q.get());
    TPosBooking b;
    b.PosID = pos;
    b.MengeOffen = List->q->FieldByName(QStringLiteral("MengeOffen"))->AsInteger();
    if (Lager) Lager->FillBooking(b);
    // Read before the booking, because reopening the positions may leave another row current, and
    // the stock list is to be refreshed for the variant just booked.
    const qint64 variant = Pos->q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    const TPosBookResult r = BookPosition(List->Conn, b, StockRowDialog(List->Conn));
    // Stops only if neither stock nor status changed. With Booked false and Status 5 the positions
    // are still reread; with Booked false and Status -1 nothing is.
    if (!r.Booked && r.Status < 0) return;
    ReadAfterBooking([&] {
        Pos->Reopen();
        RefreshQLager(variant);
    });
}
