// The scanner's control codes "Vanto:F2>..." and friends, carried out
// through the buttons of the page in view, so every booking runs the page's
// own rules (stock row choice, journal row, read-only refusal).
#include "print/scan/ScanPage.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "print/codes/Code2D.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// Zero stands for no record: a null, closed or empty dataset, a missing ID field or a null ID.
// Callers can therefore test for > 0 alone.
qint64 CurrentID(TDataSet* d)
{
    if (!d || !d->Active() || d->IsEmpty()) return 0;
    TField* f = d->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// A status field the grid shows read-only gets its value all the same.
void SetStatus(TDataSet* d, int status)
{
    // The caller has to put the dataset into edit or insert state first and post it afterwards;
    // this sets just the one field.
    TField* f = d->FieldByName(QStringLiteral("Status"));
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetAsInteger(status);
    f->SetReadOnly(ro);
}

}  // namespace

// Refusals come first (read-only, then unreadable code), after that the tab in view picks the
// branch. Each way out returns true, so the caller does not go on to read the text as a label;
// done decides only whether the closing warning is logged.
bool TScanPage::Vanto2DControl(const QString& code)
{
    TRACE(QStringLiteral("Vanto2DControl(") + ScanDisplayText(code) + QLatin1Char(')'));
    const QString shown = ScanDisplayText(code);
    const TOrderingService& orders = PageServices().Ordering;
    TDataSet* orderList = orders.OrderList ? orders.OrderList() : nullptr;
    if (AppContext().ReadOnlyMode || (orderList && orderList->ReadOnly())) {
        AppContext().AddLogMsg(QStringLiteral("W: Vanto 2D Control: read-only mode, nothing done for ") + shown, 0, clScanNotFound);
        return true;
    }
    // A code starting with F4 goes on even when the parser calls it Invalid. On the order tab it
    // then runs TakeOpenQuantity and clicks neither button; on the project tab it falls to the
    // default case of ProjectControl and ends in the warning.
    const bool order = code.startsWith(QLatin1String("F4"));
    const TControlCode c = ParseControlCode(code);
    if (c.kind == TControlCode::Invalid && !order) {
        AppContext().AddLogMsg(QStringLiteral("W: Vanto 2D Control: code not recognised: ") + shown, 0, clScanNotFound);
        return true;
    }
    auto is = [](const char* tab) { return Shows("pgMain", tab); };
    auto button = [](const char* sheet, const char* name) {
        return qobject_cast<QAbstractButton*>(SheetControl(sheet, QLatin1String(name)));
    };
    bool done = false;
    if (c.kind == TControlCode::BookQuantity && is("tabBauteil")) {
        // The amount and the plus or minus button of the sheet in view.
        const QString amount = QString::number(std::abs(qint64(c.value)));
        // False when the sheet's field or button is not built, which leaves done false and so
        // leads to the warning.
        auto book = [&](const char* sheet, const char* edit, const char* plus, const char* minus) {
            auto* e = qobject_cast<QLineEdit*>(SheetControl(sheet, QLatin1String(edit)));
            QAbstractButton* b = button(sheet, c.value > 0 ? plus : minus);
            if (!e || !b) return false;
            e->setText(amount);
            b->click();
            return true;
        };
        if (Shows("pgBauteil", "tabBGehause")) done = book("tabBGehause", "edLagerMani", "btnLagerManiP", "btnLagerManiM");
        else if (Shows("pgBauteil", "tabBKiste")) done = book("tabBKiste", "edKisteMani", "btnKisteManiP", "btnKisteManiM");
    } else if (order && is("tabBestell") && orders.TakeOpenQuantity) {
        // This runs before the buttons are asked whether they are enabled, so their state after
        // the call is what counts.
        orders.TakeOpenQuantity();
        QAbstractButton* delivered = button("tabBestell", "btnBestellLiefBuch");
        QAbstractButton* stored = button("tabBestell", "btnBestellLagerBuch");
        if (c.kind == TControlCode::OrderDelivered && delivered && delivered->isEnabled()) delivered->click();
        else if (c.kind == TControlCode::OrderStored && stored && stored->isEnabled()) stored->click();
        done = true;
    } else if (is("tabProjekt")) {
        done = ProjectControl(c);
    }
    if (!done) AppContext().AddLogMsg(QStringLiteral("W: Vanto 2D Control: nothing to do on this page: ") + shown, 0, clScanNotFound);
    return true;
}

bool TScanPage::ProjectControl(const TControlCode& c)
{
    TPositionsService& proj = Positions(false);
    TPositionsService& dev = Positions(true);
    // The whole chain of tabs is tested because an inner page control keeps its current sheet
    // while another outer tab is in front. Both flags are never true together, since pgProjMain
    // shows one sheet at a time.
    const bool projPos = proj.Owner && Shows("pgProjMain", "tabPProjekt") && Shows("pgProjekt", "tabPPos");
    const bool devPos = dev.Owner && Shows("pgProjMain", "tabPGeraet") && Shows("pgGeraet", "tabPGPos") && Shows("pgGeraetPos", "tabPGPPos");
    switch (c.kind) {
    case TControlCode::BookPositions:
        // Booking exists for project positions alone; with device positions in view the code is
        // handed back as not taken.
        if (!projPos) return false;
        BookPositionAndNext();
        return true;
    case TControlCode::PositionStatus:
        // Statuses beyond 4 are refused by the positions themselves.
        if (projPos) proj.SetPosStatus(c.value);
        else if (devPos) dev.SetPosStatus(c.value);
        else return false;
        return true;
    case TControlCode::SingleDeviceStatus: {
        TDataSet* d = AppContext().Query(QStringLiteral("qPEinzel"));
        if (!Shows("pgProjMain", "tabPEinzelgeraet") || !d) return false;
        if (!d->Active() || d->IsEmpty() || d->ReadOnly()) return false;
        // A record already being edited is not opened again; whatever the user had entered there
        // is posted along with the status.
        if (!d->IsEditing()) d->Edit();
        SetStatus(d, c.value);
        d->Post();
        return true;
    }
    case TControlCode::HistoryStatus:
    case TControlCode::HistoryStatusNew:
        return HistoryControl(c.value, c.kind == TControlCode::HistoryStatusNew);
    default:
        return false;
    }
}

void TScanPage::BookPositionAndNext()
{
    // The menu's own rules decide whether the position can be booked.
    Positions(false).BookPosition();
    // The stock list beside the positions, once it is there: the box just
    // booked from stays selected for the next position.
    TDataSet* lager = AppContext().Query(QStringLiteral("qLagerPPos"));
    // The box is noted before Next, as the move to another position can change the stock list's
    // current record. Example: booked from 12, the list stands on 7 after Next, and Locate brings
    // it back to 12.
    const qint64 s = CurrentID(lager);
    TDataSet* pos = AppContext().Query(QStringLiteral("qPPos"));
    if (pos && pos->Active() && !pos->Eof()) pos->Next();
    if (s > 0 && CurrentID(lager) > 0 && CurrentID(lager) != s && lager->Locate(QStringLiteral("ID"), s))
        AppContext().CentreRecord(lager);
}

// Brings the history sheet of the owner in view to the front, makes sure its list is open, then
// writes the status to a new entry (fresh) or to the current one. False at any step means nothing
// was posted.
bool TScanPage::HistoryControl(int status, bool fresh)
{
    const THistoryService& history = PageServices().History;
    if (!history.HistoryOwner) return false;
    // The history sheet of the owner in view: 1 a project, 2 a device, 3 a single device.
    const bool single = Shows("pgProjMain", "tabPEinzelgeraet");
    const bool device = Shows("pgProjMain", "tabPGeraet");
    if (!single && !device && !Shows("pgProjMain", "tabPProjekt")) return false;
    // The number completes the names of the query and the button: a device gives 2, hence qHist2
    // and spHNew2.
    const int sheet = single ? 3 : device ? 2 : 1;
    const char* tabName = single ? "tabPEHistorie" : device ? "tabPGHistorie" : "tabPHistorie";
    QWidget* tab = MainTabSheet(QLatin1String(tabName));
    TDataSet* q = AppContext().Query(QStringLiteral("qHist") + QString::number(sheet));
    if (!tab || !q) return false;
    if (single) {
        TDataSet* units = AppContext().Query(QStringLiteral("qPEinzel"));
        if (!units) return false;
        if (!history.OpenSingle) {
            ReportMissingService(QStringLiteral("History"), QStringLiteral("OpenSingle"));
            return false;
        }
        ShowTabSheet(tab);
        const qint64 unit = CurrentID(units);
        // A list already open for this unit is left alone and keeps its current entry, which is
        // the one changed below when fresh is false.
        if (!q->Active() || history.HistoryOwner(sheet) != unit) history.OpenSingle(unit);
    } else {
        const TPositionsService& owner = Positions(device);
        if (!owner.SubPageChange) return false;
        ShowTabSheet(tab);
        owner.SubPageChange();
    }
    // No owner shown: the list stays closed and takes no entry.
    if (!q->Active() || q->ReadOnly() || history.HistoryOwner(sheet) <= 0) return false;
    if (fresh) {
        auto* add = qobject_cast<QAbstractButton*>(SheetControl(tabName, QStringLiteral("spHNew") + QString::number(sheet)));
        if (!add || !add->isEnabled()) return false;
        add->click();
        // If the click did not start an insert, going on would overwrite the status of an existing
        // entry.
        if (q->State() != TDataSetState::dsInsert) return false;
    }
    if (!q->IsEditing()) {
        // An empty list has no entry to change, so the status goes into a new one.
        if (q->IsEmpty()) q->Append();
        else q->Edit();
    }
    q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Scan"));
    SetStatus(q, status);
    q->Post();
    return true;
}
