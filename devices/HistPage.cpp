// The history page: its fields, opening and filters, buttons and the row shown.
#include "devices/HistPage.h"
#include "print/templates/PrintButton.h"
#include "devices/uEinzel.h"

#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"

#include "common/ExtLib.h"
#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridContext.h"
#include "common/GridEditors.h"
#include "common/Popup.h"
#include "common/LangConst.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/labels/InfoLabel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;
using formbuild::Def;
using formbuild::OnClick;
using FT = TFieldType;

#include "devices/HistPage_Internal.h"

// Builds the page in dependency order: the query gets its connection, the data source wraps the
// query, and the fields exist before the controls and events that use them. The text handlers set
// in CreateFields refer to combos that are built only afterwards; that works because they look
// them up through this when a text is asked for. The page starts with the buttons of a closed
// query, and nothing is loaded until DoOpen runs.
THistPage::THistPage(THistKind kind, QWidget* tab_, QObject* parent)
    : QObject(parent), Kind(kind), N(Suffix(kind)), tab(tab_), q(std::make_unique<TZQuery>(QStringLiteral("qHist") + Suffix(kind)))
{
    setObjectName(QStringLiteral("HistPage") + N);
    q->Connection = AppContext().DB;
    ds = new TDataSource(q.get(), QStringLiteral("dsHist") + N);
    CreateFields();
    BuildControls();
    BindEvents();
    AppContext().RegisterQuery(q.get());
    RecordToolbar().Register(panHist->objectName(), q.get());
    // On the extras pages the toolbar looks from the shown extras tab, not from the button.
    if (Kind == THistKind::General && tab) RecordToolbar().Register(tab->objectName(), q.get());
    ButtonsAfterClose();
}

THistPage::~THistPage()
{
    // Handlers go first, since closing or deleting the query and its source could otherwise call
    // back into a page that is half torn down. q is a unique_ptr member and outlives this body, so
    // ds, which points to it, is deleted by hand while the query still exists.
    ds->OnDataChange = nullptr;
    ds->OnStateChange = nullptr;
    q->AfterOpen = q->AfterClose = q->AfterEdit = q->AfterInsert = q->AfterPost = q->AfterCancel = q->AfterDelete =
        q->BeforeClose = q->BeforeCancel = q->BeforePost = q->OnNewRecord = nullptr;
    AppContext().UnregisterQuery(q.get());
    // A grid that outlives the page lets go of the source first.
    if (gridGuard_) gridGuard_->SetDataSource(nullptr);
    delete ds;
}

// The application-wide mode only. The query has a ReadOnly of its own, so code that writes tests
// both.
bool THistPage::ReadOnly() const { return AppContext().ReadOnlyMode; }

// Gives 0 for a closed or empty query, so callers can test for > 0 instead of checking the query's
// state.
qint64 THistPage::CurrentID() const
{
    return q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

QStringList THistPage::StatusHints() const
{
    QStringList out;
    for (QToolButton* b : spStatus) out << b->toolTip();
    return out;
}

// The first three texts come from the tool tips and the fourth from the button's caption. Their
// order is that of spBF, which DataChange pairs with kBFValues.
QStringList THistPage::BFTexts() const
{
    return {spBF[0]->toolTip(), spBF[1]->toolTip(), spBF[2]->toolTip(), spBF[3]->text()};
}

// ---- fields ---------------------------------------------------------------------

void THistPage::CreateFields()
{
    TZQuery* d = q.get();
    // The kind decides which link fields exist: a Single page has no Projekt_ID, ProjektPos_ID or
    // Kosten_ID, and Projekteinzel_ID exists only on General and Single pages. Code shared by the
    // kinds must therefore use FindField or test the kind before it touches one of them.
    const bool general = Kind == THistKind::General, single = Kind == THistKind::Single;
    Def(d, "ID", FT::ftInteger, 0, 10, false, true);
    if (!single) {
        TField* p = Def(d, "Projekt_ID", FT::ftInteger, 0, general ? 20 : 10, general, false, "Projekt");
        if (general)
            p->OnGetText = [this](TField* f, QString& t, bool) {
                t = f->IsNull() || f->AsLargeInt() <= 0 ? QString() : ItemTextOf(cboProjekt, f->Value(), 0);
            };
    }
    if (general || single) {
        TField* e = Def(d, "Projekteinzel_ID", FT::ftLargeint, 0, single ? 5 : 0, general, single, "Einzelgerät");
        if (single) e->SetRequired(true);
        if (general)
            e->OnGetText = [this](TField* f, QString& t, bool) {
                t = f->IsNull() || f->AsLargeInt() <= 0 ? QString() : ItemTextOf(cboProjektEinzel, f->Value(), 0);
            };
    }
    if (!single) {
        TField* p = Def(d, "ProjektPos_ID", FT::ftInteger, 0, 10, true, false, "ProjektPos");
        p->OnGetText = [this, general](TField* f, QString& t, bool) {
            // Index 0 is the blank entry that FillPositions adds, so only an index from 1 up names
            // a position. The list holds the positions of one project, while the general page
            // shows rows of many: there a position 57 that is not in the list appears as "57" and
            // a null as "0". Other kinds show an empty text.
            const int i = f->IsNull() ? -1 : IndexOfObject(cboPos, f->AsLargeInt(), 1);
            if (i >= 1) t = cboPos->itemText(i);
            else t = general ? QString::number(f->IsNull() ? 0 : f->AsLargeInt()) : QString();
        };
    }
    Def(d, "Foto_ID", FT::ftInteger, 0, 10, false, true);
    TField* datum = Def(d, "Datum", FT::ftDate, 0, 10);
    datum->OnGetText = qDatumGetText;
    datum->OnSetText = qDatumSetText;
    TField* st = Def(d, "Status", FT::ftInteger, 0, 12, true, true);
    if (!single) st->SetAlignment(TAlignment::taCenter);
    st->OnGetText = [this](TField* f, QString& t, bool) {
        // FindField is used because a Single page has no such field. A row without a project
        // counts as free and takes its texts from FreeStatusHints when that callback is set,
        // otherwise from this page's own buttons.
        TField* p = f->DataSet()->FindField(QStringLiteral("Projekt_ID"));
        const bool free = !p || p->IsNull();
        t = HistStatusText(f->Value(), free && FreeStatusHints ? FreeStatusHints() : StatusHints());
    };
    TField* fst = Def(d, "FStatus", FT::ftInteger, 0, 7, true, true, "B/F");
    fst->SetAlignment(TAlignment::taCenter);
    fst->OnGetText = [this](TField* f, QString& t, bool) {
        TField* p = f->DataSet()->FindField(QStringLiteral("Projekt_ID"));
        const bool free = !p || p->IsNull();
        t = HistFStatusText(f->Value(), f->DataSet()->IsEmpty(), free && FreeBFTexts ? FreeBFTexts() : BFTexts());
    };
    Def(d, "Projekt", FT::ftString, 100, 20, true, false, "Projekt Bez.");
    Def(d, "Bezeichnung", FT::ftString, 100, 20);
    Def(d, "Beschreibung", FT::ftMemo, 0, 30)->OnGetText = qBeschreibungGetText;
    Def(d, "Version", FT::ftString, 30, 10);
    Def(d, "SNr", FT::ftString, 40, 15, true, false, "Seriennummer");
    Def(d, "GNr", FT::ftString, 40, 15, true, false, "Gerätenummer");
    TField* fd = Def(d, "FDatum", FT::ftDate, 0, 10, true, false, "Datum fertig");
    fd->OnGetText = qDatumGetText;
    fd->OnSetText = qDatumSetText;
    Def(d, "FVersion", FT::ftString, 30, 10, true, false, "Version fertig");
    TField* auf = Def(d, "Aufwand", FT::ftFloat, 0, 8);
    auf->SetAlignment(TAlignment::taCenter);
    auf->DisplayFormat = QStringLiteral("0.00###");
    Def(d, "Kennz", FT::ftInteger, 0, 10)->SetAlignment(TAlignment::taCenter);
    TField* hb = Def(d, "Handbuch", FT::ftString, 250, 30);
    // The shared handler is looked up on each call, so it may be set after the fields were
    // created. Until then the stored text is shown and written unchanged.
    hb->OnGetText = [](TField* f, QString& t, bool disp) {
        if (SharedTextHandlers().HandbuchGetText) SharedTextHandlers().HandbuchGetText(f, t, disp);
        else t = f->AsString();
    };
    hb->OnSetText = [](TField* f, const QString& t) {
        if (SharedTextHandlers().HandbuchSetText) SharedTextHandlers().HandbuchSetText(f, t);
        else f->SetAsString(t);
    };
    Def(d, "Info", FT::ftString, 255, 20);
    if (!single) {
        TField* k = Def(d, "Kosten_ID", FT::ftInteger, 0, 10, true, false, "Kostenv.");
        // cboKost holds the costs of one project only, so the general page, whose rows belong to
        // different projects, resolves the name by id through KostenNames instead.
        if (general)
            k->OnGetText = [this](TField* f, QString& t, bool) {
                t = KostenNames ? KostenNames->Name(AppContext().DB, f->Value()) : QString();
            };
        else
            k->OnGetText = [this](TField* f, QString& t, bool) { t = ItemTextOf(cboKost, f->Value(), 1); };
    }
    // The field stores a position in the combo's list, not an id. The items are collected on each
    // call, so the grid text follows the list as it is now; reordering the list would change what
    // stored rows show.
    Def(d, "Vorgehen", FT::ftInteger, 0, 10)->OnGetText = [this](TField* f, QString& t, bool) {
        QStringList items;
        for (int i = 0; i < cboVorg->count(); ++i) items << cboVorg->itemText(i);
        t = HistItemText(f->Value(), items);
    };
    Def(d, "Abrechnung", FT::ftInteger, 0, 10)->OnGetText = [this](TField* f, QString& t, bool) {
        QStringList items;
        for (int i = 0; i < cboAbrech->count(); ++i) items << cboAbrech->itemText(i);
        t = HistItemText(f->Value(), items);
    };
    Def(d, "GPreis", FT::ftFloat, 0, 8, false)->DisplayFormat = QStringLiteral("0.00###");
    Def(d, "KundeBes", FT::ftMemo, 0, 10, true, false, "Fehlerreport Kunde")->OnGetText = qBeschreibungGetText;
    Def(d, "RepNr", FT::ftString, 50, 10, true, false, "RMA");
    Def(d, "RepFehler", FT::ftString, 50, 10, true, Kind == THistKind::Device || single, "Fehlercode");
    Def(d, "RepBes", FT::ftMemo, 0, 10, true, false, "Reparaturreport")->OnGetText = qBeschreibungGetText;
    Def(d, "Adr_ID", FT::ftInteger, 0, 10, false, false, "Adresse")->OnGetText = [this](TField* f, QString& t, bool) {
        t = ItemTextOf(cboAdr, f->Value(), 1);
    };
    Def(d, "AdrK_ID", FT::ftInteger, 0, 10, true, false, "Kontakt")->OnGetText = [this](TField* f, QString& t, bool) {
        t = ItemTextOf(cboAdr1, f->Value(), 1);
    };
    Def(d, "AendDatum", FT::ftDateTime, 0, 10, false, true)->OnGetText = qAendDatumGetText;
    Def(d, "IDGUID", FT::ftString, 38, 0, false, true);
    Def(d, "IDGUIDT", FT::ftFloat, 0, 0, false, true);
}

void THistPage::ButtonsAfterOpen()
{
    spSave->setEnabled(false);
    WriteStates();
    spPrint->setEnabled(true);
    spExp->setEnabled(true);
    cboAdr->setEnabled(!ReadOnly());
    // The address list is filled on the first open only. Tag on cboAdr1 holds the address whose
    // contacts are loaded, and 0 stands for none, so AdrSelect loads them for the first row that
    // has an address.
    if (cboAdr->count() == 0) {
        Fillcbo(QStringLiteral("adr"), cboAdr, QStringLiteral("(ID_ID IS NULL OR ID_ID=0) AND Projekt=1"));
        cboAdr1->setProperty("Tag", 0);
    }
    if (Kind == THistKind::General) {
        // The link lists of the general page: every project and device, every single device.
        Fillcbo(QStringLiteral("projekt"), cboProjekt);
        Fillcbo(QStringLiteral("projekteinzel"), cboProjektEinzel);
    }
}

void THistPage::ButtonsAfterClose()
{
    for (QToolButton* b : {spNew, spSave, spAbort, spCopy, spDelete, spPrint, spExp, spFDatum}) b->setEnabled(false);
    cboAdr->setEnabled(false);
    cboAdr1->setEnabled(false);
}

void THistPage::ButtonsAfterPost()
{
    spAbort->setEnabled(false);
    spSave->setEnabled(false);
    WriteStates();
}

// Tells whether the rows shown belong to the owner now selected. If the owner moves from 12 to 15,
// lastOwner_ is still 12 and the answer is false until OwnerChanged has reopened the query, which
// keeps edits from landing in the wrong history. General and Single pages skip this test.
bool THistPage::FollowsOwner() const
{
    if (Kind != THistKind::Project && Kind != THistKind::Device) return true;
    const qint64 owner = Owner();
    return owner > 0 && owner == lastOwner_ && q->Active();
}

void THistPage::WriteStates()
{
    StatusButtonStates();
    // During an edit only the status buttons are refreshed; new, copy and delete keep the state
    // they had.
    if (q->Active() && q->IsEditing()) return;
    const bool w = q->Active() && FollowsOwner() && !q->ReadOnly() && !ReadOnly();
    spNew->setEnabled(w);
    spCopy->setEnabled(w);
    spDelete->setEnabled(w && !q->IsEmpty());
}

// Puts the query into a state that accepts field writes. An empty history gets a new row, so a
// click on a status or a choice in a combo can start the first entry.
void THistPage::EnsureEditing()
{
    if (q->IsEditing()) return;
    if (q->IsEmpty()) q->Append();
    else q->Edit();
}

// ---- opening and filters ---------------------------------------------------------------

void THistPage::DoOpen()
{
    TRACE(QStringLiteral("DoOpenHist") + N);
    // Must be read before Close, because CurrentID gives 0 on a closed query. The row is looked up
    // again after the reopening.
    const qint64 keep = CurrentID();
    q->Close();
    // The controls are the source of the filter: Filter is refilled from buttons, menu entries and
    // search text on each opening, so values set on these members beforehand are overwritten here.
    Filter.StatusOn = spFilter->isChecked();
    Filter.BFOn = spFilterBF->isChecked();
    Filter.Statuses.clear();
    Filter.BF.clear();
    for (QAction* a : statusItems)
        if (a->isChecked()) Filter.Statuses << a->property("Tag").toInt();
    for (QAction* a : bfItems)
        if (a->isChecked()) Filter.BF << a->property("Tag").toInt();
    Filter.SearchOn = spFilterSearch->isChecked();
    Filter.Search = edSearch->text();
    const qint64 owner = Owner();
    const TSqlPart sql = HistListSQL(AppContext().DB->Kind(), Kind, owner, Filter);
    q->SQL.SetText(sql.Lines.join(QLatin1Char('\n')));
    for (const auto& p : sql.Params) q->ParamByName(p.first)->SetValue(p.second);
    // Without an owner the query stays closed, and CalcSumme sets the sum to 0 so that the
    // previous owner's total does not remain on display. The general page has no such condition
    // and opens regardless.
    if (Kind != THistKind::General && owner <= 0) {
        CalcSumme();
        return;
    }
    q->Open();
    if (keep > 0) q->Locate(QStringLiteral("ID"), keep);
}

void THistPage::FilterClick(QToolButton* sender)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("FilterClick"));
    const bool bf = sender == spFilterBF;
    const char* field = bf ? "FStatus" : "Status";
    const bool down = sender->isChecked();
    const qint64 cur = q->Active() && !q->IsEmpty() ? IdOf(q.get(), field) : -1;
    // Pressing the button narrows the menu to the value of the current row; releasing it checks
    // all entries again. With Status 3 on the row, only the entry with Tag 3 stays checked. DoOpen
    // then reads these check marks.
    for (QAction* a : bf ? bfItems : statusItems) a->setChecked(!down || a->property("Tag").toInt() == cur);
    DoOpen();
}

void THistPage::PopupItemClick(QAction* item, bool bf)
{
    TRACE(bf ? QStringLiteral("mnHistFStatus") + N + QStringLiteral("Click") : QStringLiteral("mnHistStatus") + N + QStringLiteral("Click"));
    // The menu toggles the check mark itself.
    Q_UNUSED(item);
    // The button stands for "something is filtered out": it is down as soon as one entry is
    // unchecked and comes up when all are checked.
    bool all = true;
    for (QAction* a : bf ? bfItems : statusItems) all = all && a->isChecked();
    (bf ? spFilterBF : spFilter)->setChecked(!all);
    DoOpen();
}

void THistPage::FinishFilterClick(QToolButton* sender)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("FilterDatumFClick"));
    // The date is taken from the current row only at the moment the button goes down; later row
    // changes leave the remembered value alone. It is kept as a day count from 30 December 1899,
    // so 1 January 1900 is 2, and a null date becomes 0, which FilterFinish treats as no date.
    if (sender == spFilterDatumF && sender->isChecked() && q->Active() && !q->IsEmpty()) {
        TField* f = q->FieldByName(QStringLiteral("FDatum"));
        FilterDatumTag = f->IsNull() ? 0 : int(QDate(1899, 12, 30).daysTo(f->AsDateTime().date()));
    }
    if (sender == spFilterVersionF && sender->isChecked() && q->Active() && !q->IsEmpty())
        Filter.FVersion = q->FieldByName(QStringLiteral("FVersion"))->AsString();
    FilterFinish();
}

void THistPage::FilterFinish()
{
    TRACE(QStringLiteral("FilterHist") + N);
    if (!spFilterDatumF) return;
    // A pending edit is settled before the filter changes, since the filter can take the edited
    // row out of view.
    q->CheckBrowseMode();
    const bool has = q->Active() && !q->IsEmpty();
    const bool dateSet = has && !q->FieldByName(QStringLiteral("FDatum"))->IsNull() && FilterDatumTag > 0;
    // A button may stay down only while the current row has a value in that field, and for the
    // date also a remembered day above 0. The row's value only permits the filter; the comparison
    // uses the remembered one.
    if (!(spFilterDatumF->isChecked() && dateSet)) spFilterDatumF->setChecked(false);
    const bool versionSet = has && !q->FieldByName(QStringLiteral("FVersion"))->AsString().isEmpty();
    if (!(spFilterVersionF->isChecked() && versionSet)) spFilterVersionF->setChecked(false);
    Filter.FDatumOn = spFilterDatumF->isChecked();
    Filter.FDatum = QDate(1899, 12, 30).addDays(FilterDatumTag);
    Filter.FVersionOn = spFilterVersionF->isChecked();
    // The remembered values go into a predicate, never into an expression text.
    const THistFilter f = Filter;
    // Filtering is off while the predicate is exchanged and comes back on only if a button is
    // still down.
    q->SetFiltered(false);
    // The predicate holds its own copy of the filter, so later changes to Filter have no effect on
    // the rows until FilterFinish runs again.
    q->OnFilterRecord = [f](TDataSet* d) { return HistPassesFinish(d, f); };
    if (Filter.FDatumOn || Filter.FVersionOn) q->SetFiltered(true);
    CalcSumme();
}

void THistPage::CalcSumme()
{
    if (!lbAufwandSum) return;
    TRACE(QStringLiteral("CalcHist") + N + QStringLiteral("Summe"));
    const qint64 owner = Owner();
    // The total is computed by HistSumme from the owner and the filter, not by adding up the
    // loaded rows, so it also works with the query closed. A local copy takes the current button
    // states, because DoOpen can get here before FilterFinish has brought Filter up to date.
    THistFilter f = Filter;
    if (spFilterDatumF) {
        f.FDatumOn = spFilterDatumF->isChecked();
        f.FVersionOn = spFilterVersionF->isChecked();
    }
    LastSum = owner > 0 ? HistSumme(AppContext().DB, Kind, owner, f) : 0;
    lbAufwandSum->setText(HistSumText(LastSum));
}

// ---- buttons ----------------------------------------------------------------------

void THistPage::StatusClick(int value)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("StatusClick"));
    if (!q->Active()) return;
    if (q->ReadOnly() || ReadOnly()) {
        // The click has already moved the check mark, so DataChange sets the group back to the
        // status stored in the row.
        DataChange();
        return;
    }
    TField* st = q->FieldByName(QStringLiteral("Status"));
    // A click on the status already stored must not open an edit. A null is not equal to 0 here:
    // choosing 0 on a row without a status is written.
    if (!q->IsEmpty() && !st->IsNull() && st->AsInteger() == value) return;
    EnsureEditing();
    CheckActiveControlToDB();
    WriteReadOnly(st, value);
}

// Works like StatusClick, but value is the number stored in FStatus, not the button's position;
// DataChange translates back through kBFValues.
void THistPage::FStatusClick(int value)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("FStatusClick"));
    if (!q->Active()) return;
    if (q->ReadOnly() || ReadOnly()) {
        DataChange();
        return;
    }
    TField* st = q->FieldByName(QStringLiteral("FStatus"));
    if (!q->IsEmpty() && !st->IsNull() && st->AsInteger() == value) return;
    EnsureEditing();
    CheckActiveControlToDB();
    WriteReadOnly(st, value);
}

void THistPage::ChangeAllStatus(int value)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor even when the batch change throws.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    ChangeAllHistStatus(q.get(), AppContext().DB, value);
    CalcSumme();
    DataChange();
}

void THistPage::RMAClick()
{
    if (!q->Active() || q->IsEmpty() || !q->FieldByName(QStringLiteral("RepNr"))->AsString().isEmpty()) return;
    // The number is fetched before the edit starts, so a failure here leaves the row untouched.
    // The check above keeps an existing RepNr from being replaced.
    const QString nr = NextRMANumber(AppContext().DB);
    EnsureEditing();
    q->FieldByName(QStringLiteral("RepNr"))->SetAsString(nr);
}

void THistPage::AufwandExit()
{
    // Leaving the field never starts an edit by itself; the text is taken over only into one
    // already running.
    if (!q->Active() || !q->IsEditing() || q->ControlsDisabled()) return;
    const std::optional<double> v = ParseAufwand(edAufwand->text());
    TField* f = q->FieldByName(QStringLiteral("Aufwand"));
    // No parsed value means null, not 0. Both branches compare first, so passing through the field
    // without a change does not write to the row.
    if (!v) {
        if (!f->IsNull()) f->Clear();
    } else if (f->IsNull() || f->AsFloat() != *v) {
        f->SetAsFloat(*v);
    }
}

// Writes a combo's choice in one of two ways: with idNull the item's id, where no choice becomes
// null, otherwise the item's index. Equal values return before EnsureEditing, so selecting the
// same item again opens no edit.
void THistPage::WriteComboValue(QComboBox* c, const char* field, bool idNull)
{
    if (!q->Active()) return;
    TField* f = q->FieldByName(QLatin1String(field));
    if (idNull) {
        // Text typed into an editable list that names no item changes nothing.
        if (c->currentIndex() < 0) return;
        const qint64 id = qMax<qint64>(0, c->currentData().toLongLong());
        // With id 0 and a null field there is nothing to do. With id 0 and a stored 0 the second
        // part lets the code go on, so the 0 is turned into null.
        if (id == (f->IsNull() ? 0 : f->AsLargeInt()) && !(id < 1 && !f->IsNull())) return;
        EnsureEditing();
        if (id < 1) f->Clear();
        else f->SetValue(id);
    } else {
        const int v = qMax(0, c->currentIndex());
        if (!f->IsNull() && f->AsInteger() == v) return;
        EnsureEditing();
        f->SetAsInteger(v);
    }
}

void THistPage::AdrChange(QComboBox* sender)
{
    if (!sender) return;
    TRACE(QStringLiteral("TfrmMain.cboH") + N + QStringLiteral("AdrChange"));
    // The sender may be the grid's copy of a combo, which SelectEditor marked with -1 for the
    // address and -2 for the contact. Its index is carried over to the page's combo, from which
    // the rest of the method reads.
    if (sender != cboAdr && sender != cboAdr1) {
        if (sender->property("Tag").toInt() == -2) SetIndexQuiet(cboAdr1, sender->currentIndex());
        else if (sender->property("Tag").toInt() == -1) SetIndexQuiet(cboAdr, sender->currentIndex());
    }
    if (!q->Active()) return;
    // Both choices are read before an edit or a new row is started, because a DataChange in
    // between would set the combos back to the stored ids. Index 0 is the blank entry and counts
    // as 0.
    qint64 a = cboAdr->currentIndex() >= 1 ? cboAdr->currentData().toLongLong() : 0;
    qint64 k = cboAdr1->currentIndex() >= 1 ? cboAdr1->currentData().toLongLong() : 0;
    TField* fa = q->FieldByName(QStringLiteral("Adr_ID"));
    TField* fk = q->FieldByName(QStringLiteral("AdrK_ID"));
    const qint64 oa = fa->IsNull() ? 0 : fa->AsLargeInt(), ok = fk->IsNull() ? 0 : fk->AsLargeInt();
    if (a == oa && k == ok) return;
    if (q->IsEmpty()) RecordToolbar().spNewClick(spNew);
    else EnsureEditing();
    // A contact belongs to one address, so a new address drops it. Changing from address 12 with
    // contact 40 to address 15 writes Adr_ID 15 and clears AdrK_ID.
    if (a != oa) k = 0;
    if (a > 0 && a != oa) fa->SetValue(a);
    else if (a == 0 && !fa->IsNull()) fa->Clear();
    if (k > 0 && k != ok) fk->SetValue(k);
    else if (k == 0 && !fk->IsNull()) fk->Clear();
}

void THistPage::AdrSelect()
{
    const qint64 a = IdOf(q.get(), "Adr_ID");
    if (a <= 0) {
        SetIndexQuiet(cboAdr, 0);
        SetIndexQuiet(cboAdr1, 0);
        cboAdr1->setEnabled(false);
        return;
    }
    SetIndexQuiet(cboAdr, IndexOfObject(cboAdr, a));
    // Contacts are the address rows whose ID_ID is the chosen address. They are reloaded only when
    // the address differs from the one in Tag, so moving between rows with the same address runs
    // no query.
    if (cboAdr1->property("Tag").toLongLong() != a) {
        Fillcbo(QStringLiteral("adr"), cboAdr1, QStringLiteral("ID_ID=%1").arg(a));
        cboAdr1->setProperty("Tag", a);
    }
    SetIndexQuiet(cboAdr1, IndexOfObject(cboAdr1, IdOf(q.get(), "AdrK_ID")));
    // A list with just one entry offers no contact to choose, so the combo stays disabled.
    cboAdr1->setEnabled(!ReadOnly() && cboAdr1->count() > 1);
}

void THistPage::SelectEditor(TField* field, QWidget*& editor)
{
    if (ReadOnly() || !field) return;
    // The shared handler goes first; only fields it does not serve get an editor from this page.
    if (grdSelectEditor(grid, field, editor)) return;
    const QString n = field->FieldName().toLower();
    QComboBox* templ = nullptr;
    int tag = 0;
    if (n == QLatin1String("vorgehen")) templ = cboVorg;
    else if (n == QLatin1String("abrechnung")) templ = cboAbrech;
    else if (n == QLatin1String("kosten_id")) templ = cboKost;
    else if (n == QLatin1String("projektpos_id")) templ = cboPos;
    else if (n == QLatin1String("projekt_id") && Kind == THistKind::General) templ = cboProjekt;
    else if (n == QLatin1String("projekteinzel_id") && Kind == THistKind::General) templ = cboProjektEinzel;
    else if (n == QLatin1String("adr_id")) templ = cboAdr, tag = -1;
    else if (n == QLatin1String("adrk_id")) templ = cboAdr1, tag = -2;
    // The grid edits with a copy of the page's combo placed over the cell. The tag lets AdrChange
    // recognise the two address copies; the other fields need none.
    if (templ) {
        QComboBox* c = GetGridComboBox();
        CopyObject(templ, c, GridContext().GridFocusRect);
        if (tag) c->setProperty("Tag", tag);
        editor = c;
        return;
    }
    if (n == QLatin1String("aufwand")) {
        if (!aufwandEditor_) {
            aufwandEditor_ = new QLineEdit(AppContext().MainWindow);
            aufwandEditor_->setObjectName(QStringLiteral("HistAufwandEditor"));
        }
        // Removing the filter first keeps it from being doubled, and the new installation makes it
        // the first to see the editor's events, ahead of filters installed in the meantime.
        aufwandEditor_->removeEventFilter(this);
        aufwandEditor_->installEventFilter(this);
        aufwandEditor_->setGeometry(GridContext().GridFocusRect);
        aufwandEditor_->setText(field->DisplayText());
        aufwandEditor_->setReadOnly(ReadOnly() || field->ReadOnly());
        editor = aufwandEditor_;
    }
}

// ---- the row shown ----------------------------------------------------------------

void THistPage::StatusButtonStates()
{
    // The status buttons write the entry's status.
    const bool w = q->Active() && FollowsOwner() && (!q->IsEmpty() || q->IsEditing()) && !q->ReadOnly() && !ReadOnly();
    for (QToolButton* b : spStatus)
        if (b) b->setEnabled(w);
    for (QToolButton* b : spBF)
        if (b) b->setEnabled(w);
}

void THistPage::DataChange()
{
    // Setting the controls below can lead back here, so a nested call returns at once. Reset
    // clears the flag on every way out, including an exception.
    if (!q->Active() || inDataChange_) return;
    inDataChange_ = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{inDataChange_};
    const bool has = !q->IsEmpty();
    auto setGroup = [](auto& buttons, int idx) {
        if (idx < 0) return;
        buttons[idx]->setChecked(true);
    };
    const QVariant st = has ? q->FieldByName(QStringLiteral("Status"))->Value() : QVariant();
    // Only 0 to 6 have a button. With a null or another number the group keeps its last mark.
    if (!st.isNull() && st.toInt() >= 0 && st.toInt() < 7) setGroup(spStatus, st.toInt());
    const QVariant bf = has ? q->FieldByName(QStringLiteral("FStatus"))->Value() : QVariant();
    for (int i = 0; i < 4; ++i)
        if (!bf.isNull() && bf.toInt() == kBFValues[i]) setGroup(spBF, i);
    const qint64 proj = IdOf(q.get(), "Projekt_ID");
    const qint64 einzel = IdOf(q.get(), "Projekteinzel_ID");
    const bool enabled = !ReadOnly() && has;
    StatusButtonStates();
    if (Kind == THistKind::General) {
        SetIndexQuiet(cboProjekt, IndexOfObject(cboProjekt, proj));
        SetIndexQuiet(cboProjektEinzel, IndexOfObject(cboProjektEinzel, einzel));
        // Positions and costs are reloaded only when the row's project differs from the one
        // FillPositions noted in Owner. Rows without a project leave the lists as they are.
        if (proj != 0 && cboPos->property("Owner").toLongLong() != proj) {
            FillPositions(proj);
            FillCosts(proj);
        }
        // An entry links to a project or to a single device: while one link is set, the combo for
        // the other is locked and opens again once the link is cleared.
        cboProjekt->setEnabled(einzel == 0 && !q->ReadOnly() && !ReadOnly());
        cboProjektEinzel->setEnabled(proj == 0 && !q->ReadOnly() && !ReadOnly());
        panDetStrip->setVisible(panDet2->isVisible() && proj > 0);
    } else if (spFilterDatumF) {
        spFilterDatumF->setEnabled(has && !q->FieldByName(QStringLiteral("FDatum"))->IsNull());
        spFilterVersionF->setEnabled(has && !q->FieldByName(QStringLiteral("FVersion"))->AsString().isEmpty());
    }
    spFDatum->setEnabled(enabled);
    spGetRMACode->setEnabled(enabled);
    if (spHandbuch) {
        spHandbuch->setEnabled(enabled && !q->ReadOnly());
        spHandbuchExec->setEnabled(has && !q->FieldByName(QStringLiteral("Handbuch"))->AsString().isEmpty());
    }
    // A row being inserted has no picture yet, so the picture list gets 0 instead of an id.
    if (Bild) Bild->SetFotoID(false, has && q->State() != dsInsert ? IdOf(q.get(), "Foto_ID") : 0, 0, 0, 0, 0, 0, QString());
    cboVorg->setEnabled(enabled);
    cboAbrech->setEnabled(enabled);
    if (cboKost) {
        cboKost->setEnabled(enabled);
        SetIndexQuiet(cboKost, IndexOfObject(cboKost, IdOf(q.get(), "Kosten_ID")));
    }
    if (cboPos) {
        cboPos->setEnabled(enabled && cboPos->count() > 1);
        SetIndexQuiet(cboPos, IndexOfObject(cboPos, IdOf(q.get(), "ProjektPos_ID")));
    }
    if (spGotoKost) spGotoKost->setEnabled(IdOf(q.get(), "Kosten_ID") > 0);
    if (spGotoPPos) spGotoPPos->setEnabled(IdOf(q.get(), "ProjektPos_ID") > 0);
    spGotoAdr->setEnabled(IdOf(q.get(), "Adr_ID") > 0);
    if (spGotoProjekt) spGotoProjekt->setEnabled(IdOf(q.get(), "Projekt_ID") > 0);
    if (spGotoProjektEinzel) spGotoProjektEinzel->setEnabled(IdOf(q.get(), "Projekteinzel_ID") > 0);
    // Keeps a stored index within the list: with five items a 9 selects index 4 and a negative
    // value selects 0. Only the display is adjusted, not the field.
    auto clamp = [](QComboBox* c, qint64 v) { SetIndexQuiet(c, int(qBound<qint64>(0, v, qint64(c->count()) - 1))); };
    clamp(cboVorg, IdOf(q.get(), "Vorgehen"));
    clamp(cboAbrech, IdOf(q.get(), "Abrechnung"));
    AdrSelect();
    // Typed text stays until it is taken over; an unchanged text keeps its selection.
    const QString aufwand = has ? q->FieldByName(QStringLiteral("Aufwand"))->DisplayText() : QString();
    // The modified flag tells typed text from text set by code. It is cleared outside an edit, so
    // that the next row's value can replace what is shown.
    if (!q->IsEditing()) edAufwand->setModified(false);
    if (edAufwand->text() != aufwand && !(q->IsEditing() && edAufwand->isModified())) edAufwand->setText(aufwand);
}

void THistPage::DetToggle(bool withSender)
{
    TRACE(QStringLiteral("TfrmMain.spHist") + N + QStringLiteral("DetClick"));
    const bool down = spDet->isChecked();
    spDet->setText(down ? QStringLiteral("▲") : QStringLiteral("▼"));
    panDet2->setVisible(down);
    Q_UNUSED(withSender);  // the layouts give the panel its height
    if (Kind == THistKind::General) panDetStrip->setVisible(down && IdOf(q.get(), "Projekt_ID") > 0);
}

void THistPage::FillPositions(qint64 projektId)
{
    if (!cboPos) return;
    // Signals are blocked so that refilling does not pass for a choice by the user, which would
    // write to the row. The earlier state is restored, as a caller may have blocked them already.
    const bool b = cboPos->blockSignals(true);
    cboPos->clear();
    cboPos->addItem(QString(), 0);
    for (const auto& p : HistPositions(AppContext().DB, projektId)) cboPos->addItem(p.second, p.first);
    cboPos->setProperty("Owner", projektId);
    cboPos->blockSignals(b);
}

void THistPage::FillCosts(qint64 projektId)
{
    if (!cboKost) return;
    Fillcbo(QStringLiteral("kosten"), cboKost, QStringLiteral("Projekt_ID=%1").arg(projektId));
}

void THistPage::OwnerChanged()
{
    const qint64 owner = Owner();
    // A closed query is reopened even for the same owner. lastOwner_ is set before DoOpen because
    // FollowsOwner compares against it while the buttons are updated, and the lists are filled
    // first because the grid texts and DataChange look their entries up in them.
    if (owner != lastOwner_ || !q->Active()) {
        lastOwner_ = owner;
        if (Kind == THistKind::Project || Kind == THistKind::Device) {
            FillPositions(owner);
            FillCosts(owner);
        }
        DoOpen();
    }
    WriteStates();
}

void THistPage::FromPosition(qint64 posId)
{
    TRACE(Kind == THistKind::Device ? QStringLiteral("TfrmMain.mnPGPosToHistClick") : QStringLiteral("TfrmMain.mnPPosToHistClick"));
    // Brings the page to the current owner first; otherwise the search and the new row would apply
    // to the history shown before.
    OwnerChanged();
    if (!q->Active() || posId <= 0) return;
    // If the position already has an entry, the user is asked: Yes appends another one, any other
    // answer leaves the page on the entry found. The new row is left in edit, not posted.
    if (q->Locate(QStringLiteral("ProjektPos_ID"), posId)) {
        if (MessageDlg(LangConstRaw(149), LangConstRaw(150), mtConfirmation, mbYesNo) != mrYes) return;
    }
    q->Append();
    q->FieldByName(QStringLiteral("ProjektPos_ID"))->SetValue(posId);
}
