/*
 * Builds and runs the two cost sheets of a project or device page: a list of cost records with its
 * entry form, and the positions of the selected cost. A table of control names lets the same code
 * serve both kinds of owner. The constructor creates the list object, builds both sheets, adds
 * number and maintenance commands to the owner's overview sheet and then connects the callbacks.
 * From there the rows drive the controls: a row change in the costs runs DataChange, which sets
 * buttons and combos and opens the positions, and a row change there runs PosDataChange.
 * OwnerChanged loads the costs once their sheet is in front, so write buttons first ask
 * FollowsOwner whether the open query belongs to the owner's current row.
 */
#include "projects/ProjPage_Kosten.h"
#include "print/templates/PrintButton.h"

#include "common/ExtLib.h"
#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/SharedHandlers.h"
#include "common/fIntervall.h"
#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "db/AppEvents.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/PageServices.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/uKosten.h"
#include "projects/uProjList.h"
#include "projects/uProjVers.h"
#include "platform/db/Field.h"
#include <QAction>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <tuple>

namespace {
// spGetKVCodeMouseUp: a right-button release without Shift, Ctrl or Alt.
class TKVCodeRightRelease : public QObject {
public:
    // The parent owns the filter. KVCodeClick's button is passed as parent, so the filter lives
    // exactly as long as the widget it watches.
    TKVCodeRightRelease(QObject* parent, std::function<void()> run) : QObject(parent), run_(std::move(run)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonRelease) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::RightButton) return false;
        // A release with a modifier is swallowed without running anything; returning true keeps it
        // from the button.
        if (me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return true;
        auto* w = qobject_cast<QWidget*>(o);
        // A press that is dragged off the button and released outside does nothing, like a
        // cancelled left click.
        if (w && w->isEnabled() && w->rect().contains(me->position().toPoint())) {
            TRACE(QStringLiteral("TfrmMain.spGetKVCodeMouseUp"));
            CallGuarded(run_);
        }
        return true;
    }

private:
    std::function<void()> run_;
};
}  // namespace

// The names are assigned by position, so their order must match the fields of TKostNames; a
// swapped pair would still compile and give two controls each other's object name. The local
// static is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const TKostNames& ProjectKostNames()
{
    static const TKostNames n{"grdPKostUeb", "DBEdit37", "cboPKAdr", "cboPKAdr1", "dbedKostAuftrag", "dbedKostBest",
                              "dbedKostAng", "dbedKostGuelt", "dbedKostLief", "dbedKostAbnahme", "dbedKostGPreis", "DBEdit41",
                              "DBMemoProjektK", "spGetKVCode",
                              "spPKNew", "spPKSave", "spPKAbort", "spPKDelete", "spPKFilter", "popPKFilter",
                              {"spPKSAngebot", "spPKSAngebotG", "spPKSFertig", "spPKSGeliefert", "spPKSStorno", "spPKSBestellt"},
                              "grdPKostDet", "DBEdit38", "cboPKPBauteil", "cboPKPCase", "DBEdit138", "dbedBestellLief1EP3",
                              "dbedPKPRabatt", "dbedBestellLief1EP5", "dbedKostPArtikel", "dbedPKPTerm", "dbedPKPLief", "DBEdit39",
                              "DBMemoProjektKPos",
                              "spPKPNew", "spPKPSave", "spPKPAbort", "spPKPDelete", "spPKPExp", "spPKPFilter", "popPKPFilter",
                              {"spPKPOffen", "spPKPAktiv", "spPKPFertig", "spPKPNichtB", "spPKPStorno", "spPKPTest"},
                              "spProjAuftragFct", "spProjIntervall", "dbedProjNWart", "dbedProjIntervall",
                              {"spPKAngebot", "spPKGueltig", "spPKLief", "spPKAbnahme"},
                              "spPKPTermin", "spPKPLief", "spPKPBauteil", "cboPKPPos", "spHandbuch24", "spHandbuch23",
                              "BildKost", "panPKBild", "BildKostPos", "panPKPBild",
                              "spPKPVPreis", "spPKPGotoProjPos", "spGotoBauteil3", "spGotoBauteilLG3", "spGotoAdrPK",
                              "spPKPrint", "spPKPPrint", "spPKPCopy", "spPKExp",
                              "DBText38", "DBText39", "DBText40", "DBText41"};
    return n;
}

// Same field order as the project table. The inner groups are indexed by meaning: the six status
// names by the stored status value, the four date names as offer, valid until, delivery and
// acceptance, which BuildCosts reads as dateB[0] to dateB[3].
const TKostNames& DeviceKostNames()
{
    static const TKostNames n{"grdPGKostUeb", "DBEdit168", "cboPGKAdr", "cboPGKAdr1", "dbedPGKostAuftrag", "dbedPGKostBest",
                              "dbedPGKostAng", "dbedPGKostGuelt", "dbedPGKostLief", "dbedPGKostAbnahme", "dbedPGKostGPreis",
                              "DBEdit169", "DBMemoProjektGK", "spGetPGKVCode",
                              "spPGKNew", "spPGKSave", "spPGKAbort", "spPGKDelete", "spPGKFilter", "popPGKFilter",
                              {"spPGKSAngebot", "spPGKSAngebotG", "spPGKSFertig", "spPGKSGeliefert", "spPGKSStorno", "spPGKSBestellt"},
                              "grdPGKostDet", "DBEdit170", "cboPGKPBauteil", "cboPGKPCase", "DBEdit171", "dbedBestellLief1EP4",
                              "dbedPGKPRabatt", "dbedBestellLief1EP6", "dbedKostPArtikel1", "dbedPGKPTerm", "dbedPGKPLief",
                              "DBEdit172", "DBMemoProjektGKPos",
                              "spPGKPNew", "spPGKPSave", "spPGKPAbort", "spPGKPDelete", "spPGKPExp", "spPGKPFilter", "popPGKPFilter",
                              {"spPGKPOffen", "spPGKPAktiv", "spPGKPFertig", "spPGKPNichtB", "spPGKPStorno", "spPGKPTest"},
                              "spPGeraetAuftragFct", "spPGeraetIntervall", "dbedPGeraetNWart", "dbedPGeraetIntervall",
                              {"spPGKAngebot", "spPGKGueltig", "spPGKLief", "spPGKAbnahme"},
                              "spPGKPTermin", "spPGKPLief", "spPGKPBauteil", "cboPGKPPos", "spHandbuch25", "spHandbuch26",
                              "BildPGKost", "panPGKBild", "BildPGKostPos", "panPGKPBild",
                              "spPGKPVPreis", "spPGKPGotoProjPos", "spGotoBauteil10", "spGotoBauteilLG10", "spGotoAdrPGK",
                              "spPGKPrint", "spPGKPPrint", "spPGKPCopy", "spPGKExp",
                              "DBText56", "DBText57", "DBText58", "DBText59"};
    return n;
}

namespace {

// Caption, hint and colour (0xBBGGRR) by status value.
struct TStat {
    // The caption is read as Latin-1 and must stay plain ASCII, while the hint goes through
    // fromUtf8 and may hold umlauts.
    const char *caption, *hint;
    // For example 0xA0A0FF has red 0xFF with green and blue 0xA0, a light red.
    TColor color;
};
// The array index is the value stored in the Status field, so entries may not be reordered;
// display order belongs in the order arrays below. Value 5, "bestellt", stands last here but third
// in the menu.
const TStat kKostStatus[6] = {{"A", "Angebot", 0xA0A0FF},  {"AG", "Angebot gesendet", 0xA0FFFF},
                              {"F", "fertig", 0xA0FFA0},   {"G", "geliefert", 0xFFA0A0},
                              {"S", "storniert", 0x82CAC9}, {"B", "bestellt", 0xFFC0FF}};
// Indexed by the stored value as well, but with other meanings: value 1 is "aktiv" for a position
// and "Angebot gesendet" for a cost, so the two tables cannot stand in for each other.
const TStat kCostPosStatus[6] = {{"O", "offen", 0xA0A0FF},   {"A", "aktiv", 0xA0FFFF},    {"F", "fertig", 0xA0FFA0},
                             {"N", "nicht bearbeiten", 0xFFA0A0}, {"S", "storniert", 0x82CAC9}, {"T", "testen", 0xFFC0FF}};
// The order of the filter menu items and of the buttons on the panel.
const int kKostMenuOrder[6] = {0, 1, 5, 3, 2, 4};
const int kPosMenuOrder[6] = {0, 1, 2, 3, 4, 5};
// Puts "testen" (value 5) third, between "aktiv" and "fertig". Only the place on the bar moves;
// the button's array index and group id remain the status value.
const int kPosPanelOrder[6] = {0, 1, 5, 2, 3, 4};

using projrow::IntOf;

// Places a label in col and a bound edit in col + 1, so a pair takes two columns, or more with
// span. A call with col 2 therefore fills columns 2 and 3. The buddy link lets an & in the caption
// move the focus to the edit.
TDBEdit* CostEdit(QGridLayout* g, int row, int col, const QString& caption, QWidget* parent, const char* name, TDataSource* ds,
              const char* field, int span = 1)
{
    auto* l = new QLabel(caption, parent);
    auto* e = new TDBEdit(parent, QLatin1String(name));
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    l->setBuddy(e);
    g->addWidget(l, row, col);
    g->addWidget(e, row, col + 1, 1, span);
    return e;
}

// This combo is not bound to a field. The page selects its entry when the row changes and writes
// the user's choice back in the handlers of the activated signal.
QComboBox* Combo(QGridLayout* g, int row, int col, const QString& caption, QWidget* parent, const char* name, int span = 1)
{
    auto* l = new QLabel(caption, parent);
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMaxVisibleItems(16);
    // The width follows the minimum length set below and not the longest entry, so a long address
    // cannot push the form wider.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(12);
    l->setBuddy(c);
    g->addWidget(l, row, col);
    g->addWidget(c, row, col + 1, 1, span);
    return c;
}

// Buttons right of a control in its grid cell (the cell keeps its span).
void BesideInGrid(QGridLayout* g, QWidget* w, std::initializer_list<QWidget*> buttons)
{
    const int i = g->indexOf(w);
    // A control that is not directly in this grid, for instance one already moved into a nested
    // layout, is left where it is and its buttons are not placed.
    if (i < 0) return;
    int r, c, rs, cs;
    // The cell must be read before removeWidget, because the index no longer stands for this
    // control afterwards. Removing it from the layout neither deletes it nor changes its parent.
    g->getItemPosition(i, &r, &c, &rs, &cs);
    g->removeWidget(w);
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(w, 1);
    for (QWidget* b : buttons) h->addWidget(b);
    g->addLayout(h, r, c, rs, cs);
}

// A date edit with its calendar button right of it, made after the edit so the tab order runs edit, button.
TDBEdit* DateEdit(QGridLayout* g, int row, int col, const QString& caption, QWidget* parent, const char* name, TDataSource* ds,
                  const char* field, const std::function<QToolButton*()>& makeButton)
{
    auto* l = new QLabel(caption, parent);
    auto* e = new TDBEdit(parent, QLatin1String(name));
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    l->setBuddy(e);
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(e, 1);
    h->addWidget(makeButton());
    g->addWidget(l, row, col);
    // Edit and button share one cell, so a row can hold a second date two columns further on.
    g->addLayout(h, row, col + 1);
    return e;
}

// "ID:" and "Datum:" of the record at the right end of a tool bar.
void RecordTexts(QHBoxLayout* bar, QWidget* parent, TDataSource* ds, const char* idName, const char* dateName)
{
    for (const auto& [caption, name, field, sample] : {std::tuple{"ID:", idName, "ID", "000000"},
                                                        std::tuple{"Datum:", dateName, "AendDatum", "00.00.0000 00:00:00"}}) {
        auto* l = new QLabel(QLatin1String(caption), parent);
        auto* t = new TDBText(parent, QLatin1String(name));
        t->SetDataSource(ds);
        t->SetDataField(QLatin1String(field));
        // The width is reserved from a sample text plus 4 pixels, so the bar does not jump when
        // the row changes from a short ID to a long one.
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance(QLatin1String(sample)) + 4);
        bar->addWidget(l);
        bar->addWidget(t);
    }
}

void SetStatusButtons(const std::array<QToolButton*, 6>& buttons, TDataSet* d)
{
    // A closed or empty dataset and a null status all become -1. Null must not be read as a number
    // here, because 0 is a real status.
    const qint64 st = d->Active() && !d->IsEmpty() && !d->FieldByName(QStringLiteral("Status"))->IsNull()
                          ? d->FieldByName(QStringLiteral("Status"))->AsLargeInt()
                          : -1;
    // setChecked does not emit clicked, so following the row is not taken for the user pressing a
    // status button.
    if (st >= 0 && st < 6) buttons[st]->setChecked(true);
}

// Null gives an empty text and a value outside the table its bare number, so an unknown status 7
// is shown as "7" instead of reading past the array.
QString StatusText(const TStat (&table)[6], TField* f)
{
    if (f->IsNull()) return {};
    const qint64 v = f->AsLargeInt();
    return v >= 0 && v < 6 ? QString::fromUtf8(table[v].hint) : QString::number(v);
}

// The status cell in the colour of its button; dates by how they lie against today.
// Then the shared steps: focus, selection and read-only shading, sort column, memo text.
void DrawCell(const TStat (&table)[6], const QStringList& dates, TDBGrid* g, const QRect& rect, int col, TField* f,
              TGridDrawState st, TGridCanvas& c)
{
    SetGridDrawFocusRect(g, rect, st, c);
    // The colour rules need a field and a current row; a column without a field or an empty grid
    // goes straight to the shared steps.
    if (f && f->DataSet() && f->DataSet()->Active() && !f->DataSet()->IsEmpty()) {
        if (f->FieldName() == QLatin1String("Status")) {
            const bool known = !f->IsNull() && f->AsLargeInt() >= 0 && f->AsLargeInt() < 6;
            // The range test comes before the table access; a null or unknown status takes the
            // plain window colour.
            c.BrushColor = known ? table[f->AsLargeInt()].color : clWindow;
        } else if (dates.contains(f->FieldName()) && !f->IsNull()) {
            const QDate d = f->AsDateTime().date(), today = QDate::currentDate();
            // With today as 10 May, 9 May is red, 10 and 11 May are yellow and 12 May or later is
            // green. The time of day plays no part, as only the dates are compared.
            c.BrushColor = d < today ? TColor(0xA0A0FF) : (d <= today.addDays(1) ? TColor(0xA0FFFF) : TColor(0xA0FFA0));
        }
    }
    SetGridDrawColor(g, f, st, c, true, false);
    SetGridDrawColorSort(g, f, st, c);
    // The fill covers the whole cell, so it has to follow the colour choices and come before the
    // text.
    c.FillRect(rect);
    DrawColumnCellMemo(g, rect, col, f, st);
}

// Builds the checkable status menu and attaches it to the right click of the filter button. The
// actions are collected in items, which the handlers hold by reference; the list must therefore
// outlive the connections, as the members passed by this page do.
QMenu* FilterMenu(QWidget* parent, const char* name, const TStat (&table)[6], const int (&order)[6], QList<QAction*>& items,
                  QToolButton* toggle, QObject* ctx, const std::function<void()>& run)
{
    auto* m = new QMenu(parent);
    m->setObjectName(QLatin1String(name));
    for (int v : order) {
        QAction* a = m->addAction(QString::fromUtf8(table[v].hint));
        a->setCheckable(true);
        a->setChecked(true);
        // The status value travels with the action, because the position in the menu follows order
        // and differs from it: the third cost entry carries 5.
        a->setData(v);
        items << a;
        QObject::connect(a, &QAction::triggered, ctx, [&items, toggle, run](bool) {
            CallGuarded([&items, toggle, run] {
                bool all = true;
                for (QAction* x : items) all = all && x->isChecked();
                // The button is down as soon as one status is unchecked, and up when all are
                // checked. Setting it here emits no clicked signal, so the button's own handler,
                // which would reset the check marks, does not run.
                toggle->setChecked(!all);
                run();
            });
        });
    }
    toggle->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(toggle, &QToolButton::customContextMenuRequested, ctx,
                     [m, toggle](const QPoint&) { m->popup(toggle->mapToGlobal(QPoint(0, toggle->height()))); });
    return m;
}

// The checked statuses while the toggle is down: a client-side filter.
void ApplyStatusFilter(TDataSet* d, QToolButton* toggle, const QList<QAction*>& items, bool fromButton)
{
    // Pressing the button sets the check marks itself. Going down on a row with status 3 leaves
    // only entry 3 checked; going up checks all six again. A call from the menu skips this and
    // keeps the user's marks.
    if (fromButton) {
        const qint64 cur = IntOf(d, "Status");
        // setChecked on an action does not emit triggered, so the menu handler is not entered
        // again from this loop.
        for (QAction* a : items) a->setChecked(!toggle->isChecked() || a->data().toLongLong() == cur);
    }
    QList<qint64> on;
    for (QAction* a : items)
        if (a->isChecked()) on << a->data().toLongLong();
    // The predicate holds its own copy of the chosen values. A later change of the check marks has
    // no effect until this function runs again.
    d->OnFilterRecord = [on](TDataSet* ds) {
        TField* f = ds->FieldByName(QStringLiteral("Status"));
        // Rows without a status match no entry and are hidden while the filter is on.
        return !f->IsNull() && on.contains(f->AsLargeInt());
    };
    d->SetFiltered(toggle->isChecked());
    // When one menu choice follows another the filter is already on and only the predicate is new,
    // so the rows have to be tested again.
    if (d->Filtered()) d->ApplyFilter();
}

}  // namespace

// The order of the steps counts. The list object must exist before the build methods take its
// queries, and the list callbacks and final state calls come after both sheets are built because
// they touch controls of both.
TProjKostPage::TProjKostPage(TProjPage* owner, const TKostNames& names, QWidget* kostTab_, QTabWidget* pgKost_, QObject* parent)
    : QObject(parent), Owner(owner), N(names), kostTab(kostTab_), pgKost(pgKost_)
{
    // The tab widget must arrive with the costs as page 0 and the positions as page 1;
    // ButtonStates also relies on index 1 when it hides the positions.
    uebTab = pgKost->widget(0);
    posTab = pgKost->widget(1);
    // The owner's ID is handed over as a function and not as a value, so the list can ask for the
    // current row at any later time.
    List = new TKostList(owner->Twin, AppContext().DB, [owner] { return owner->List->ID(); }, this);
    List->TabCaption = QStringLiteral("Kostenvoranschlag");
    // Both queries registered here are unregistered in the destructor.
    AppContext().RegisterQuery(List->q.get());
    AppContext().RegisterQuery(List->qPos.get());
    BuildCosts();
    BuildPositions();
    BuildOwnerCommands();
    WireExtras();
    List->AfterChange = [this] { DataChange(); };
    List->AfterPosChange = [this] { PosDataChange(); };
    // The sheets are brought to the front from the outside in: owner tab, cost sheet, then
    // positions. Only then is the name field visible and able to take the focus.
    List->NameMissing = [this] {
        ShowTabSheet(Owner->ownerTab);
        Owner->pgSub->setCurrentWidget(kostTab);
        pgKost->setCurrentWidget(posTab);
        if (auto* e = posTab->findChild<TDBEdit*>(QLatin1String(N.posBez))) tmrSetFocus(e);
    };
    // New or changed addresses and contacts reach the lists of the page, the row's choice kept.
    connect(&AppEvents(), &TAppEvents::AddressesChanged, this, [this](bool contactsOnly) {
        if (!AppContext().MainWindow || !AppContext().DB->Connected()) return;
        CallGuarded([this, contactsOnly] {
            if (!contactsOnly) {
                AdrListsChanged();
                return;
            }
            // The property holds the address whose contacts fill the second combo. Setting it to 0
            // makes AdrSelect read the contacts again while the address list stays as it is.
            cboAdr1->setProperty("vantoAdr", 0);
            AdrSelect();
        });
    });
    connect(&AppEvents(), &TAppEvents::AddressesClosed, this, [this] {
        // The list is only emptied here. AdrSelect fills it again the next time it finds no
        // entries.
        const QSignalBlocker b(cboAdr);
        cboAdr->clear();
    });
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) {
        // Read-only mode can change without any data event, so both sets of buttons are recomputed
        // by hand.
        CallGuarded([this] {
            ButtonStates();
            PosButtonStates();
        });
    });
    connect(pgKost, &QTabWidget::currentChanged, this, [](int) { CallGuarded([] { AppContext().FormNeuberechnung(); }); });
    // Changing the sub-sheet is what loads the costs: OwnerChanged reads them once their sheet is
    // the current one.
    connect(Owner->pgSub, &QTabWidget::currentChanged, this, [this](int) { CallGuarded([this] { OwnerChanged(); }); });
    // No data event has arrived yet, so the starting state of the buttons is set directly.
    ButtonStates();
    PosButtonStates();
}

TProjKostPage::~TProjKostPage()
{
    // The callbacks capture this object. The list is its child and is destroyed only after this
    // body has run, so the callbacks are cut first; otherwise an event from a closing dataset
    // could reach a page that is already half gone.
    for (TDataSource* d : {ds, dsPos})
        if (d) {
            d->OnDataChange = nullptr;
            d->OnStateChange = nullptr;
        }
    List->AfterChange = nullptr;
    List->AfterPosChange = nullptr;
    List->NameMissing = nullptr;
    List->AfterDoOpen = nullptr;
    List->AfterCostWrite = nullptr;
    // The queries are unregistered only while the main window still exists; without it the method
    // ends here.
    if (!AppContext().MainWindow) return;
    AppContext().UnregisterQuery(List->q.get());
    AppContext().UnregisterQuery(List->qPos.get());
}

// Creates the cost sheet in two passes: first the bar, grid and entry form, then the handlers.
// Controls are stored in members as they are made, since ButtonStates, DataChange and AdrSelect
// address them later.
void TProjKostPage::BuildCosts()
{
    // The name comes from the query's: the first character is replaced by "ds", so a query called
    // qAbc would give dsAbc.
    ds = new TDataSource(List->q.get(), QStringLiteral("ds") + List->q->Name.mid(1));
    auto* lay = new QVBoxLayout(uebTab);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    spNew = formbuild::Button(uebTab, N.newB, QStringLiteral("Neu"));
    spSave = formbuild::Button(uebTab, N.saveB, QStringLiteral("Speichern"));
    spAbort = formbuild::Button(uebTab, N.abortB, QStringLiteral("Abbruch"));
    spDelete = formbuild::Button(uebTab, N.deleteB, QStringLiteral("Löschen"));
    spCopy = formbuild::Button(uebTab, Owner->Twin.Typ == 0 ? "spPKCopy" : "spPGKCopy", QStringLiteral("Kopie"),
                               QStringLiteral("Kopiere Datensatz (rechte Maustaste: mit allen Positionen)"));
    spPrint = formbuild::Button(uebTab, N.print, QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    // The import and export of costs is not offered; the button stays for the layout file.
    spExp = formbuild::Button(uebTab, N.exp, QStringLiteral("Import/Export"));
    spExp->setVisible(false);
    for (QToolButton* b : {spNew, spSave, spAbort, spDelete, spCopy, spPrint, spExp}) bar->addWidget(b);
    bar->addSpacing(12);
    spFilter = formbuild::Button(uebTab, N.filter, QStringLiteral("Y"), QStringLiteral("Filter auf aktuellen Status"), true);
    bar->addWidget(spFilter);
    // A QButtonGroup is exclusive by default, so one status button at a time is down. The group id
    // equals the status value.
    auto* group = new QButtonGroup(uebTab);
    for (int v = 0; v < 6; ++v) {
        spStatus[v] = formbuild::Button(uebTab, N.status[v], QLatin1String(kKostStatus[v].caption),
                                        QString::fromUtf8(kKostStatus[v].hint), true);
        spStatus[v]->setMinimumWidth(28);
        group->addButton(spStatus[v], v);
    }
    for (int v : {0, 1, 2, 3, 4, 5}) bar->addWidget(spStatus[v]);
    bar->addStretch(1);
    RecordTexts(bar, uebTab, ds, N.idText, N.dateText);
    lay->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, uebTab);
    grid = new TDBGrid(split, QLatin1String(N.grid));
    grid->SetDataSource(ds);
    auto* det = new QWidget(split);
    auto* g = new QGridLayout(det);
    g->setContentsMargins(6, 2, 2, 2);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    CostEdit(g, 0, 0, QStringLiteral("&Bezeichnung"), det, N.bez, ds, "Bezeichnung", 3);
    cboAdr = Combo(g, 1, 0, QStringLiteral("Adresse/Kontakt"), det, N.adr);
    // Made without the Combo helper because the contact has no caption of its own; it shares
    // "Adresse/Kontakt" with the address combo beside it.
    cboAdr1 = new QComboBox(det);
    cboAdr1->setObjectName(QLatin1String(N.adr1));
    cboAdr1->setMaxVisibleItems(16);
    cboAdr1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboAdr1->setMinimumContentsLength(10);
    spGotoAdr = formbuild::Button(det, N.gotoAdr, QStringLiteral("→"), QStringLiteral("Gehe zu Adresse"));
    spGotoAdr->setEnabled(false);
    {
        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(cboAdr1, 1);
        h->addWidget(spGotoAdr);
        g->addLayout(h, 1, 2, 1, 2);
    }
    CostEdit(g, 2, 0, QStringLiteral("Auftrags-Nr"), det, N.auftrag, ds, "Auftrag");
    spKVCode = formbuild::Button(det, N.kvCode, QStringLiteral("..."), QStringLiteral("RMA Code erzeugen"));
    g->addWidget(spKVCode, 2, 2);
    CostEdit(g, 3, 0, QStringLiteral("Bestell-Nr"), det, N.best, ds, "Bestellnr");
    // The small function stores the new button in its member and returns it for DateEdit to place.
    // It runs inside this call, so capturing the locals by reference is fine.
    DateEdit(g, 4, 0, QStringLiteral("Angebot"), det, N.ang, ds, "DAngebot", [&] { return spDates[0] = DateButton(det, N.dateB[0], "DAngebot", ds); });
    DateEdit(g, 4, 2, QStringLiteral("Gültig bis"), det, N.guelt, ds, "DGueltig",
             [&] { return spDates[1] = DateButton(det, N.dateB[1], "DGueltig", ds); });
    DateEdit(g, 5, 0, QStringLiteral("Lieferung"), det, N.lief, ds, "DLief", [&] { return spDates[2] = DateButton(det, N.dateB[2], "DLief", ds); });
    DateEdit(g, 5, 2, QStringLiteral("Abnahme"), det, N.abnahme, ds, "DAbnahme",
             [&] { return spDates[3] = DateButton(det, N.dateB[3], "DAbnahme", ds); });
    CostEdit(g, 6, 0, QStringLiteral("Rabatt %"), det, List->Twin.Typ == 1 ? "dbedPGKostRabatt" : "dbedKostRabatt", ds, "Rabatt");
    TDBEdit* gp = CostEdit(g, 6, 2, QStringLiteral("G-Preis"), det, N.gpreis, ds, "GPreis");
    // The total is computed from the positions and the discount, so it cannot be typed.
    gp->SetReadOnly(true);
    CostEdit(g, 7, 0, QStringLiteral("Info"), det, N.info, ds, "Info", 3);
    auto* lbHandbuch = new QLabel(QStringLiteral("Handbuch"), det);
    g->addWidget(lbHandbuch, 8, 0);
    g->addWidget(ManualRow(det, false), 8, 1, 1, 3);
    lbHandbuch->setBuddy(edHandbuch);
    auto* memo = new TDBMemo(det, QLatin1String(N.memo));
    memo->SetDataSource(ds);
    memo->SetDataField(QStringLiteral("Beschreibung"));
    auto* lbMemo = new QLabel(QStringLiteral("Beschreibung"), det);
    lbMemo->setBuddy(memo);
    g->addWidget(lbMemo, 9, 0, Qt::AlignTop);
    g->addWidget(memo, 9, 1, 1, 3);
    // Spare height goes to the description; the other rows keep their natural size.
    g->setRowStretch(9, 1);
    g->addWidget(PictureStrip(det, false), 10, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // Both widgets are already children of the splitter; adding them again fixes the order, list
    // first and form second.
    split->addWidget(grid);
    split->addWidget(det);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    lay->addWidget(split, 1);

    TDataSet* q = List->q.get();
    formbuild::OnClick(spNew, this, [q] {
        if (q->Active()) q->Append();
    });
    // Saving and aborting do nothing unless a row is being edited or inserted, whatever the button
    // shows at that moment.
    formbuild::OnClick(spSave, this, [q] {
        if (q->IsEditing()) q->Post();
    });
    formbuild::OnClick(spAbort, this, [q] {
        if (q->IsEditing()) q->Cancel();
    });
    formbuild::OnClick(spDelete, this, [q] {
        if (q->Active() && !q->IsEmpty()) DeleteRecord(q);
    });
    BuildCopyMenu();
    WirePrintButton(spPrint, q);
    formbuild::OnClick(spGotoAdr, this, [this, q] {
        spGotoAdr->parentWidget()->setFocus();
        GotoAdrOf(q);
    });
    // Each handler keeps its own copy of v, so the button at index 3 stands for status 3.
    for (int v = 0; v < 6; ++v)
        formbuild::OnClick(spStatus[v], this, [this, v] { StatusClick(List->q.get(), v, [this] { DataChange(); }); });
    popFilter = FilterMenu(uebTab, N.popFilter, kKostStatus, kKostMenuOrder, filterItems, spFilter, this,
                           [this] { FilterClicked(false); });
    formbuild::OnClick(spFilter, this, [this] { FilterClicked(true); });
    // The number menu: only the offer item shows here.
    auto* popNr = new QMenu(spKVCode);
    popNr->setObjectName(List->Twin.Typ == 1 ? QStringLiteral("popPGKNrCode") : QStringLiteral("popNrCode"));
    mnKVAuftrag = popNr->addAction(QStringLiteral("Nächste Auftrags Nummer"));
    mnKVAuftrag->setObjectName(QStringLiteral("mnKVAuftrag"));
    popNrCode = popNr;
    // spGetKVCodeClick: the extension library's order number when it offers
    // one, else the menu with the program's own next number. A right-button
    // release does the same (spGetKVCodeMouseUp).
    formbuild::OnClick(spKVCode, this, [this] { KVCodeClick(); });
    // The release, not the press: no context menu of the page behind it.
    spKVCode->setContextMenuPolicy(Qt::PreventContextMenu);
    spKVCode->installEventFilter(new TKVCodeRightRelease(spKVCode, [this] { KVCodeClick(); }));
    // Judged each time the menu opens: a number can be assigned only while the order field is
    // empty, so an existing number is not replaced.
    connect(popNr, &QMenu::aboutToShow, this, [this] {
        TDataSet* d = List->q.get();
        mnKVAuftrag->setEnabled(!AppContext().ReadOnlyMode && d->Active() && !d->IsEmpty() &&
                                d->FieldByName(QStringLiteral("Auftrag"))->AsString().isEmpty());
    });
    connect(mnKVAuftrag, &QAction::triggered, this,
            [this] { CallGuarded([this] { AssignAuftragNr(List->q.get(), AppContext().DB, TAuftragSerie::Kosten); }); });
    for (int which : {0, 1}) {
        // The activated signal comes from a choice by the user and not from setCurrentIndex, so
        // AdrSelect can follow the row without setting off a write. The index passed on tells
        // address (0) from contact (1).
        QComboBox* c = which == 0 ? cboAdr : cboAdr1;
        connect(c, QOverload<int>::of(&QComboBox::activated), this, [this, which](int) { CallGuarded([this, which] { AdrChanged(which); }); });
    }
    grid->OnDrawColumnCell = [](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& c) {
        DrawCell(kKostStatus, {QStringLiteral("DAngebot"), QStringLiteral("DGueltig"), QStringLiteral("DLief"), QStringLiteral("DAbnahme")},
                 g, r, col, f, st, c);
    };
    // The handler set before is kept and runs first. The field callbacks are attached after each
    // opening, when the query's fields are there to be found.
    q->AfterOpen = [inner = q->AfterOpen](TDataSet* d) {
        if (inner) inner(d);
        if (TField* f = d->FindField(QStringLiteral("Status")))
            f->OnGetText = [](TField* fl, QString& text, bool) { text = StatusText(kKostStatus, fl); };
        // The discount recomputes the total while it is typed.
        if (TField* f = d->FindField(QStringLiteral("Rabatt")))
            f->OnChange = [d](TField*) {
                // Only typing in an edited, saved cost counts. A new cost has no ID yet and
                // therefore no positions to add up.
                if (!d->IsEditing() || IntOf(d, "ID") <= 0) return;
                TField* g = d->FieldByName(QStringLiteral("GPreis"));
                // The sum is computed with the discount as it stands in the field now, which may
                // differ from the stored one until the row is posted.
                const double sum = KostenSumme(AppContext().DB, IntOf(d, "ID"), d->FieldByName(QStringLiteral("Rabatt"))->Value());
                // An equal total is not written, and a null total counts as 0. A cost without
                // positions thus keeps its null when the sum comes out as 0.
                if (sum == (g->IsNull() ? 0.0 : g->AsFloat())) return;
                // The total is locked against input, so the lock is lifted for this one assignment
                // and set again right after.
                g->SetReadOnly(false);
                g->SetAsFloat(sum);
                g->SetReadOnly(true);
            };
        for (const char* n : {"Adr_ID", "AdrK_ID"})
            if (TField* f = d->FindField(QLatin1String(n)))
                f->OnGetText = [](TField* fl, QString& text, bool) { text = AddressTextOf(fl); };
    };
    // A null field means that the row or the whole dataset changed. Edits of a single field pass
    // that field and are ignored, so typing does not reload combos and positions.
    ds->OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) CallGuarded([this] { DataChange(); });
    };
    // Entering or leaving edit mode changes which buttons apply, most visibly save and abort,
    // without moving to another row.
    ds->OnStateChange = [this](TDataSource*) { ButtonStates(); };
}

// The counterpart of BuildCosts for the positions of the selected cost. It works on the list's
// second query and adds the part, variant, ordering and take-over commands that a cost as a whole
// does not have.
void TProjKostPage::BuildPositions()
{
    // Named like the cost data source: the query's name with its first character replaced by "ds".
    dsPos = new TDataSource(List->qPos.get(), QStringLiteral("ds") + List->qPos->Name.mid(1));
    auto* lay = new QVBoxLayout(posTab);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    spPosNew = formbuild::Button(posTab, N.posNew, QStringLiteral("Neu"));
    spPosSave = formbuild::Button(posTab, N.posSave, QStringLiteral("Speichern"));
    spPosAbort = formbuild::Button(posTab, N.posAbort, QStringLiteral("Abbruch"));
    spPosDelete = formbuild::Button(posTab, N.posDelete, QStringLiteral("Löschen"));
    spPosCopy = formbuild::Button(posTab, N.posCopy, QStringLiteral("Kopie"), QStringLiteral("Kopiere Datensatz"));
    spPosPrint = formbuild::Button(posTab, N.posPrint, QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    for (QToolButton* b : {spPosNew, spPosSave, spPosAbort, spPosDelete, spPosCopy, spPosPrint}) bar->addWidget(b);
    bar->addSpacing(4);
    // The cost position's part onto the order list (the orders page places it).
    auto* order = btnOrder = formbuild::Button(posTab, Owner->Twin.Typ == 0 ? "btnBestellBauteil5" : "btnBestellBauteil7", QStringLiteral("Bestellen"),
                                    QStringLiteral("Bauteil in Bestellvorschlag übernehmen"));
    bar->addWidget(order);
    connect(order, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            // The ordering function is supplied from outside this page. As long as none is set,
            // the std::function-style test fails and the click has no effect.
            if (const auto& order = PageServices().Ordering.OrderFromList) order(List->qPos.get());
        });
    });
    spPosExp = formbuild::Button(posTab, N.posExp, QStringLiteral("Import/Export"));
    popPosExp = new QMenu(spPosExp);
    popPosExp->setObjectName(QStringLiteral("popPKPExp"));
    mnPKPVPreis = popPosExp->addAction(QStringLiteral("aktualisiere VPreis"));
    mnPKPVPreis->setObjectName(QStringLiteral("mnPKPVPreis"));
    mnPKPNr = popPosExp->addAction(QStringLiteral("Nr neu vergeben"));
    mnPKPNr->setObjectName(QStringLiteral("mnPKPNr"));
    mnPKPProjPos = popPosExp->addAction(QStringLiteral("Projektpositionen übernehmen"));
    mnPKPProjPos->setObjectName(QStringLiteral("mnPKPProjPos"));
    mnPKPProjPosEinzeln = popPosExp->addAction(QStringLiteral("Projektpositionen übernehmen (einzeln)"));
    mnPKPProjPosEinzeln->setObjectName(QStringLiteral("mnPKPProjPosEinzeln"));
    spPosExp->setMenu(popPosExp);
    // A left click opens the menu at once; the button has no action of its own.
    spPosExp->setPopupMode(QToolButton::InstantPopup);
    // A right click opens the menu as the left one does.
    spPosExp->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spPosExp, &QWidget::customContextMenuRequested, this, [this] { popPosExp->popup(spPosExp->mapToGlobal(QPoint(0, spPosExp->height()))); });
    bar->addWidget(spPosExp);
    bar->addSpacing(6);
    spPosFilter = formbuild::Button(posTab, N.posFilter, QStringLiteral("Y"), QStringLiteral("Filter auf aktuellen Status"), true);
    bar->addWidget(spPosFilter);
    auto* group = new QButtonGroup(posTab);
    for (int v = 0; v < 6; ++v) {
        spPosStatus[v] = formbuild::Button(posTab, N.posStatus[v], QLatin1String(kCostPosStatus[v].caption),
                                           QString::fromUtf8(kCostPosStatus[v].hint), true);
        spPosStatus[v]->setMinimumWidth(28);
        group->addButton(spPosStatus[v], v);
    }
    for (int v : kPosPanelOrder) bar->addWidget(spPosStatus[v]);
    bar->addStretch(1);
    RecordTexts(bar, posTab, dsPos, N.posIdText, N.posDateText);
    lay->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, posTab);
    posGrid = new TDBGrid(split, QLatin1String(N.posGrid));
    posGrid->SetDataSource(dsPos);
    auto* det = new QWidget(split);
    auto* g = new QGridLayout(det);
    g->setContentsMargins(0, 4, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    CostEdit(g, 0, 0, QStringLiteral("&Bezeichnung"), det, N.posBez, dsPos, "Bezeichnung", 3);
    CostEdit(g, 0, 4, QStringLiteral("Artikel-Nr"), det, N.posArtikel, dsPos, "ArtikelNr");
    cboPart = Combo(g, 1, 0, QStringLiteral("Ba&uteil"), det, N.posPart);
    {
        // The part chooser stands right of the part list.
        g->removeWidget(cboPart);
        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(cboPart, 1);
        spPosBauteil = formbuild::Button(det, N.posPartB, QStringLiteral("..."), QStringLiteral("Auswahl Bauteil"));
        spGotoPart = formbuild::Button(det, N.gotoPart, QStringLiteral("B"), QStringLiteral("Gehe zu Bauteil"));
        h->addWidget(spPosBauteil);
        h->addWidget(spGotoPart);
        g->addLayout(h, 1, 1);
    }
    cboCase = Combo(g, 1, 2, QStringLiteral("&Variante"), det, N.posCase);
    spGotoVariant = formbuild::Button(det, N.gotoVariant, QStringLiteral("V"), QStringLiteral("Gehe zu Gehäuse/Variante"));
    // Must follow the Combo call, because the helper looks up the cell the variant list already
    // occupies.
    BesideInGrid(g, cboCase, {spGotoVariant});
    DateEdit(g, 1, 4, QStringLiteral("Termin"), det, N.posTerm, dsPos, "Termin",
             [&] { return spPosTermin = DateButton(det, N.posTermB, "Termin", dsPos); });
    CostEdit(g, 2, 0, QStringLiteral("Me&nge"), det, N.posMenge, dsPos, "Menge");
    TDBEdit* vpreis = CostEdit(g, 2, 2, QStringLiteral("V-Preis"), det, N.posVPreis, dsPos, "VPreis");
    spPosVPreis = formbuild::Button(det, N.posVPreisB, QStringLiteral("..."), QStringLiteral("Preis aus Bauteil aktualisieren"));
    spPosVPreis->setEnabled(false);
    BesideInGrid(g, vpreis, {spPosVPreis});
    DateEdit(g, 2, 4, QStringLiteral("Lieferung"), det, N.posLief, dsPos, "DLief",
             [&] { return spPosLief = DateButton(det, N.posLiefB, "DLief", dsPos); });
    CostEdit(g, 3, 0, QStringLiteral("Rabatt %"), det, N.posRabatt, dsPos, "Rabatt");
    TDBEdit* sum = CostEdit(g, 3, 2, QStringLiteral("Summe Pos"), det, N.posSum, dsPos, "VPSum");
    // Shown but not typed, like the total of the cost.
    sum->SetReadOnly(true);
    CostEdit(g, 3, 4, QStringLiteral("Info"), det, N.posInfo, dsPos, "Info");
    cboPos = Combo(g, 4, 0, QStringLiteral("Position"), det, N.posPos, 3);
    spPosGotoPos = formbuild::Button(det, N.posGotoPos, QStringLiteral("→"), QStringLiteral("Gehe zu Projektposition"));
    spPosGotoPos->setEnabled(false);
    BesideInGrid(g, cboPos, {spPosGotoPos});
    auto* lbHandbuch = new QLabel(QStringLiteral("Handbuch"), det);
    g->addWidget(lbHandbuch, 4, 4);
    g->addWidget(ManualRow(det, true), 4, 5);
    lbHandbuch->setBuddy(edPosHandbuch);
    auto* memo = new TDBMemo(det, QLatin1String(N.posMemo));
    memo->SetDataSource(dsPos);
    memo->SetDataField(QStringLiteral("Beschreibung"));
    auto* lbMemo = new QLabel(QStringLiteral("Beschreibung"), det);
    lbMemo->setBuddy(memo);
    g->addWidget(lbMemo, 5, 0, Qt::AlignTop);
    g->addWidget(memo, 5, 1, 1, 5);
    g->setRowStretch(5, 1);
    g->addWidget(PictureStrip(det, true), 6, 0, 1, 6);
    // Columns 1, 3 and 5 hold the inputs and share the spare width; the label columns between them
    // stay narrow.
    for (int c : {1, 3, 5}) g->setColumnStretch(c, 1);
    split->addWidget(posGrid);
    split->addWidget(det);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    lay->addWidget(split, 1);

    TDataSet* q = List->qPos.get();
    formbuild::OnClick(spPosNew, this, [q] {
        if (q->Active()) q->Append();
    });
    formbuild::OnClick(spPosSave, this, [q] {
        if (q->IsEditing()) q->Post();
    });
    formbuild::OnClick(spPosAbort, this, [q] {
        if (q->IsEditing()) q->Cancel();
    });
    // The position, its single-device links and the cost's new total in one transaction.
    formbuild::OnClick(spPosDelete, this, [q] {
        if (q->Active() && !q->IsEmpty()) DeleteRecord(q);
    });
    for (int v = 0; v < 6; ++v)
        formbuild::OnClick(spPosStatus[v], this, [this, v] { StatusClick(List->qPos.get(), v, [this] { PosDataChange(); }); });
    popPosFilter = FilterMenu(posTab, N.posPopFilter, kCostPosStatus, kPosMenuOrder, posFilterItems, spPosFilter, this,
                              [this] { PosFilterClicked(false); });
    formbuild::OnClick(spPosFilter, this, [this] { PosFilterClicked(true); });
    connect(popPosExp, &QMenu::aboutToShow, this, [this] {
        // The states are worked out when the menu opens, since they depend on two datasets: taking
        // over needs a writable project position row and an open position list, while prices and
        // numbers need at least one cost position.
        TDataSet* pp = Owner->Pos->q.get();
        TDataSet* kp = List->qPos.get();
        const bool ro = AppContext().ReadOnlyMode;
        mnPKPProjPos->setEnabled(!ro && pp->Active() && !pp->IsEmpty() && !pp->ReadOnly() && kp->Active());
        mnPKPProjPosEinzeln->setEnabled(mnPKPProjPos->isEnabled());
        mnPKPVPreis->setEnabled(!ro && kp->Active() && !kp->IsEmpty());
        mnPKPNr->setEnabled(mnPKPVPreis->isEnabled());
    });
    connect(mnPKPVPreis, &QAction::triggered, this, [this] { CallGuarded([this] { List->RefreshPositionPrices(); }); });
    connect(mnPKPNr, &QAction::triggered, this, [this] { CallGuarded([this] { List->RenumberPositions(); }); });
    connect(mnPKPProjPos, &QAction::triggered, this,
            [this] { CallGuarded([this] { List->TakeProjectPositions(Owner->Pos->q.get(), false); }); });
    // Both take-over entries run the same method; the flag true belongs to the "(einzeln)" entry.
    connect(mnPKPProjPosEinzeln, &QAction::triggered, this,
            [this] { CallGuarded([this] { List->TakeProjectPositions(Owner->Pos->q.get(), true); }); });
    connect(cboPart, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CallGuarded([this] { PartChosen(cboPart); }); });
    connect(cboCase, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CallGuarded([this] { VariantChosen(cboCase); }); });
    posGrid->OnDrawColumnCell = [](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& c) {
        DrawCell(kCostPosStatus, {QStringLiteral("Termin"), QStringLiteral("DLief")}, g, r, col, f, st, c);
    };
    // The earlier handler runs first, then the status gets its text from the position table, not
    // the cost table, as the same number means something else here.
    q->AfterOpen = [inner = q->AfterOpen](TDataSet* d) {
        if (inner) inner(d);
        if (TField* f = d->FindField(QStringLiteral("Status")))
            f->OnGetText = [](TField* fl, QString& text, bool) { text = StatusText(kCostPosStatus, fl); };
        ShowPartTexts(d);
    };
    // As with the costs, only a change of row or dataset refreshes the controls, not the edit of a
    // single field.
    dsPos->OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) CallGuarded([this] { PosDataChange(); });
    };
    dsPos->OnStateChange = [this](TDataSource*) { PosButtonStates(); };
}

void TProjKostPage::BuildOwnerCommands()
{
    // The order number and the maintenance interval of the owner, on its overview sheet.
    auto* g = qobject_cast<QGridLayout*>(Owner->overviewTab->layout());
    // Without a grid layout on the overview sheet nothing is added, and the data source hooks at
    // the end, which use the new buttons, are not set either.
    if (!g) return;
    QWidget* det = Owner->overviewTab;
    TDataSet* owner = Owner->List->q.get();
    spOwnerAuftrag = formbuild::Button(det, N.ownerAuftragFct, QStringLiteral("..."), QStringLiteral("Nächste Auftrags Nummer"));
    g->addWidget(spOwnerAuftrag, 0, 4);
    auto* popNr = new QMenu(spOwnerAuftrag);
    mnProjAuftrag = popNr->addAction(QStringLiteral("Nächste Auftrags Nummer"));
    mnProjAuftrag->setObjectName(QStringLiteral("mnProjAuftrag"));
    spOwnerAuftrag->setMenu(popNr);
    spOwnerAuftrag->setPopupMode(QToolButton::InstantPopup);
    // The number is offered only for a writable, unfrozen owner whose order field is still empty.
    connect(popNr, &QMenu::aboutToShow, this, [this, owner] {
        mnProjAuftrag->setEnabled(!AppContext().ReadOnlyMode && owner->Active() && !owner->IsEmpty() && !Owner->List->Frozen() &&
                                  owner->FieldByName(QStringLiteral("Auftrag"))->AsString().isEmpty());
    });
    // Devices and projects draw their numbers from separate series, and costs from a third one
    // used in BuildCosts.
    const TAuftragSerie serie = Owner->Twin.Typ == 1 ? TAuftragSerie::Geraet : TAuftragSerie::Projekt;
    connect(mnProjAuftrag, &QAction::triggered, this,
            [owner, serie] { CallGuarded([owner, serie] { AssignAuftragNr(owner, AppContext().DB, serie); }); });

    // Maintenance goes below the dates: the rows from the description on move down one.
    const int row = 2;
    // The rows have to be moved before the new controls are added; otherwise these would lie on
    // top of what already stands in row 2.
    formbuild::InsertGridRows(g, row, 1);
    CostEdit(g, row, 0, QStringLiteral("Wartung"), det, N.wartung, Owner->ds, "Wartung");
    TDBEdit* intv = CostEdit(g, row, 2, QStringLiteral("Intervall"), det, N.intervall, Owner->ds, "Intervall");
    // The interval cannot be typed. It is changed through the dialog in IntvEinstell, which keeps
    // free text out of the value that IntvWart evaluates.
    intv->SetReadOnly(true);
    spIntv = formbuild::Button(det, N.intv, QStringLiteral("..."), QStringLiteral("Intervall"));
    g->addWidget(spIntv, row, 4);
    popIntv = new QMenu(spIntv);
    popIntv->setObjectName(QStringLiteral("popPIntv"));
    mnPIntvEinstell = popIntv->addAction(QStringLiteral("Einstellung Intervall"));
    mnPIntvEinstell->setObjectName(QStringLiteral("mnPIntvEinstell"));
    mnPIntvWart = popIntv->addAction(QStringLiteral("Wartung durchgeführt"));
    mnPIntvWart->setObjectName(QStringLiteral("mnPIntvWart"));
    spIntv->setMenu(popIntv);
    spIntv->setPopupMode(QToolButton::InstantPopup);
    connect(popIntv, &QMenu::aboutToShow, this, [this, owner] {
        const bool w = !AppContext().ReadOnlyMode && owner->Active() && !owner->IsEmpty() && !Owner->List->Frozen();
        mnPIntvEinstell->setEnabled(w);
        // Recording a maintenance needs a valid interval to compute the next date, and a
        // maintenance date that is already set.
        mnPIntvWart->setEnabled(w && IntervallValid(owner->FieldByName(QStringLiteral("Intervall"))->AsString()) &&
                                !owner->FieldByName(QStringLiteral("Wartung"))->IsNull());
    });
    connect(mnPIntvEinstell, &QAction::triggered, this, [this] { CallGuarded([this] { IntvEinstell(); }); });
    connect(mnPIntvWart, &QAction::triggered, this, [this] { CallGuarded([this] { IntvWart(); }); });
    // The data source belongs to the owner page, which may have handlers of its own. They are kept
    // in prev and called first, so this page adds to them instead of replacing them.
    Owner->ds->OnDataChange = [this, prev = Owner->ds->OnDataChange](TDataSource* s, TField* f) {
        if (prev) prev(s, f);
        if (!f) OwnerCommandStates();
    };
    Owner->ds->OnStateChange = [this, prev = Owner->ds->OnStateChange](TDataSource* s) {
        if (prev) prev(s);
        OwnerCommandStates();
    };
    // Sets the first state by hand, as the owner's row may have been loaded before the hooks
    // existed.
    OwnerCommandStates();
}

void TProjKostPage::OwnerCommandStates()
{
    TDataSet* owner = Owner->List->q.get();
    // A project row being inserted is never frozen; a device row is judged by its version alone.
    const bool inserting = owner->State() == dsInsert && Owner->Twin.Typ != 1;
    // For a project, the insert state bypasses the frozen test; for a device (Typ 1) inserting is
    // false here, so Frozen decides even for a new row.
    const bool w = owner->Active() && !owner->IsEmpty() && !AppContext().ReadOnlyMode && !owner->ReadOnly() &&
                   (inserting || !Owner->List->Frozen());
    spOwnerAuftrag->setEnabled(w);
    spIntv->setEnabled(w);
}

// Lets the user change the owner's interval in a dialog. The result goes into the edited row but
// is not posted here, so saving or aborting remains with the user.
void TProjKostPage::IntvEinstell()
{
    TRACE(QStringLiteral("TfrmMain.mnPIntvEinstellClick"));
    TDataSet* d = Owner->List->q.get();
    // The menu made similar tests when it opened; they are repeated because this method writes and
    // must hold on its own.
    if (AppContext().ReadOnlyMode || !d->Active() || d->IsEmpty() || d->ReadOnly() || Owner->List->Frozen()) return;
    TfrmIntervall dlg(AppContext().MainWindow);
    TField* f = d->FieldByName(QStringLiteral("Intervall"));
    dlg.Intervall = f->AsString();
    const int r = dlg.ShowModal();
    if (r == mrOK) {
        // An unchanged interval does not put the row into edit mode, so confirming the dialog
        // leaves nothing to save.
        if (dlg.Intervall != f->AsString()) {
            if (!d->IsEditing()) d->Edit();
            f->SetAsString(dlg.Intervall);
        }
    } else if (r == mrNo && !f->IsNull()) {
        if (!d->IsEditing()) d->Edit();
        f->Clear();
    }
}

// Sets the next maintenance date after one has been done. Like the interval, the new date stays in
// the edited row and is not posted here.
void TProjKostPage::IntvWart()
{
    TRACE(QStringLiteral("TfrmMain.mnPIntvWartClick"));
    TDataSet* d = Owner->List->q.get();
    if (AppContext().ReadOnlyMode || !d->Active() || d->IsEmpty() || d->ReadOnly() || Owner->List->Frozen()) return;
    // The reckoning starts from today and not from the date planned before, so a maintenance done
    // late or early moves the following one as well.
    const auto next = NextWartung(d->FieldByName(QStringLiteral("Intervall"))->AsString(), QDate::currentDate());
    // An interval that yields no date ends the method before the row enters edit mode.
    if (!next) return;
    if (!d->IsEditing()) d->Edit();
    d->FieldByName(QStringLiteral("Wartung"))->SetValue(*next);
}

// Loads the costs of the owner's current row, but only when their sheet is in front. Browsing
// through projects with another sheet open therefore costs no cost queries, and the buttons are
// switched off until the reload.
void TProjKostPage::OwnerChanged()
{
    if (!AppContext().DB->Connected()) return;
    if (Owner->pgSub->currentWidget() != kostTab) {
        // Read when the sheet shows; till then the costs may be another record's.
        ButtonStates();
        PosButtonStates();
        return;
    }
    const qint64 id = Owner->List->ID();
    // Returning to the sheet with the same owner keeps the open list and its current row. A closed
    // list is opened again even when the ID is the same.
    if (id == opened_ && List->q->Active()) return;
    opened_ = id;
    // Pending entries are saved before the lists are replaced, the position first and then its
    // cost. The casts give both pointers the single type that the list in the loop needs.
    for (TDataSet* d : {static_cast<TDataSet*>(List->qPos.get()), static_cast<TDataSet*>(List->q.get())})
        if (d->Active() && d->IsEditing()) d->Post();
    List->DoOpen();
    // No owner opens no list: no data event sets the buttons.
    ButtonStates();
    PosButtonStates();
}

// Compares the owner's ID with the parameter P that the open query was run with. If the costs were
// read for owner 12 and the owner page has moved to 15, this is false until OwnerChanged reads
// again. A closed or empty owner list or a row still being inserted counts as 0 and never matches.
bool TProjKostPage::FollowsOwner() const
{
    TDataSet* o = Owner->List->q.get();
    const qint64 owner = o->Active() && !o->IsEmpty() && o->State() != dsInsert ? Owner->List->ID() : 0;
    return owner > 0 && List->q->Active() && List->q->ParamByName(QStringLiteral("P"))->Value().toLongLong() == owner;
}

void TProjKostPage::ButtonStates()
{
    TDataSet* q = List->q.get();
    const bool ro = AppContext().ReadOnlyMode || q->ReadOnly();
    const bool editing = q->IsEditing();
    // Write commands act on the costs shown, only while they are the record's.
    const bool open = FollowsOwner();
    spNew->setEnabled(open && !ro);
    spCopy->setEnabled(open && !ro);
    // The status buttons write the cost's status.
    for (QToolButton* b : spStatus)
        if (b) b->setEnabled(open && (!q->IsEmpty() || editing) && !ro);
    // Save and abort depend on the edit state alone, not on FollowsOwner, so an entry already
    // begun can still be finished or dropped.
    spSave->setEnabled(editing);
    spAbort->setEnabled(editing);
    // A row in edit mode has to be saved or aborted before it can be deleted.
    spDelete->setEnabled(open && !q->IsEmpty() && !ro && !editing);
    // With ISO9001Konform set to 1, only a cost with status 0 ("Angebot") can be deleted.
    // Otherwise the button disappears, and the one for positions with it.
    const bool deletable = AppContext().ISO9001Konform != 1 || IntOf(q, "Status") == 0;
    spDelete->setVisible(deletable);
    // The positions sheet is built after the costs sheet, so its button can still be missing when
    // a state change arrives in between.
    if (spPosDelete) spPosDelete->setVisible(deletable);
    // A cost never saved has no positions yet.
    pgKost->setTabVisible(1, IntOf(q, "ID") > 0);
    spKVCode->setEnabled(!AppContext().ReadOnlyMode && open && !q->IsEmpty());
}

void TProjKostPage::PosButtonStates()
{
    TDataSet* q = List->qPos.get();
    // A read-only cost locks its positions too, even if the position query itself could be
    // written.
    const bool ro = AppContext().ReadOnlyMode || q->ReadOnly() || List->q->ReadOnly();
    const bool editing = q->IsEditing();
    const bool open = q->Active() && FollowsOwner();
    spPosNew->setEnabled(open && !ro);
    spPosCopy->setEnabled(open && !ro);
    spPosSave->setEnabled(editing);
    spPosAbort->setEnabled(editing);
    spPosDelete->setEnabled(open && !q->IsEmpty() && !ro && !editing);
    // The menu opens for any active list; which of its entries apply is decided when it is about
    // to show.
    spPosExp->setEnabled(q->Active());
}

// Brings everything that depends on the cost row into line with it. The positions are opened last,
// after the cost's own controls, and their data events then run PosDataChange.
void TProjKostPage::DataChange()
{
    TDataSet* q = List->q.get();
    ButtonStates();
    SetStatusButtons(spStatus, q);
    AdrSelect();
    ExtrasState();
    List->PosDoOpen();
}

// Empties the address list and the contact marker, the two conditions AdrSelect tests, so that it
// reads both lists again and selects the row's entries in them.
void TProjKostPage::AdrListsChanged()
{
    {
        const QSignalBlocker b(cboAdr);
        cboAdr->clear();
    }
    cboAdr1->setProperty("vantoAdr", 0);
    AdrSelect();
}

void TProjKostPage::AdrSelect()
{
    TDataSet* q = List->q.get();
    // Address and contact follow the row without writing back.
    if (cboAdr->count() == 0) Fillcbo(QStringLiteral("adr"), cboAdr, QStringLiteral("(ID_ID IS NULL OR ID_ID=0) AND Projekt=1"));
    const qint64 adr = IntOf(q, "Adr_ID");
    {
        const QSignalBlocker b1(cboAdr), b2(cboAdr1);
        // An address missing from the list gives -1, which becomes entry 0; AdrChanged reads that
        // entry as no address.
        cboAdr->setCurrentIndex(std::max(0, cboAdr->findData(adr)));
        if (adr > 0) {
            // The contacts are read only when the address differs from the one already loaded, so
            // moving between two costs of the same address causes no new query.
            if (cboAdr1->property("vantoAdr").toLongLong() != adr) {
                Fillcbo(QStringLiteral("adr"), cboAdr1, QStringLiteral("ID_ID=%1").arg(adr));
                cboAdr1->setProperty("vantoAdr", adr);
            }
            cboAdr1->setCurrentIndex(std::max(0, cboAdr1->findData(IntOf(q, "AdrK_ID"))));
        } else {
            // Without an address the old contacts may stay in the list, but nothing can be chosen:
            // the combo is disabled below.
            cboAdr1->setCurrentIndex(cboAdr1->count() > 0 ? 0 : -1);
        }
    }
    const bool w = !AppContext().ReadOnlyMode && q->Active() && !q->ReadOnly();
    cboAdr->setEnabled(w);
    // Entry 0 stands for no contact, so there is a choice only from two entries on.
    cboAdr1->setEnabled(w && adr > 0 && cboAdr1->count() >= 2);
}

// Writes the chosen address and contact into the cost row. If the row holds address 12 with
// contact 30 and the user picks address 15, the row gets 15 and its contact becomes null, since 30
// belonged to the old address.
void TProjKostPage::AdrChanged(int which)
{
    TRACE(List->Twin.Typ == 1 ? QStringLiteral("TfrmMain.cboPGKAdrChange") : QStringLiteral("TfrmMain.cboPKAdrChange"));
    TDataSet* q = List->q.get();
    if (!q->Active() || AppContext().ReadOnlyMode || q->ReadOnly()) return;
    // Both combos must be read before Append or Edit, because the change of state puts them back
    // to the stored row. Index 0 and no selection both give 0, meaning none.
    const qint64 a = cboAdr->currentIndex() >= 1 ? cboAdr->currentData().toLongLong() : 0;
    qint64 k = cboAdr1->currentIndex() >= 1 ? cboAdr1->currentData().toLongLong() : 0;
    // Choosing the same entry again must not put the row into edit mode.
    if (a == IntOf(q, "Adr_ID") && k == IntOf(q, "AdrK_ID")) return;
    // With no cost in the list, choosing an address begins a new one.
    if (q->IsEmpty()) q->Append();
    else if (!q->IsEditing()) q->Edit();
    // A new address drops the contact.
    if (which == 0 || a != IntOf(q, "Adr_ID")) k = 0;
    // Values below 1 are stored as null and never as 0. A field that already holds the value is
    // not assigned again.
    auto write = [q](const char* n, qint64 v) {
        TField* f = q->FieldByName(QLatin1String(n));
        if (v < 1) {
            if (!f->IsNull()) f->Clear();
        } else if (f->IsNull() || f->AsLargeInt() != v) {
            f->SetValue(v);
        }
    };
    write("Adr_ID", a);
    write("AdrK_ID", k);
    // Going into edit state showed the stored row again: the combos show the choice.
    DataChange();
}

// The counterpart of DataChange for positions. It sets the controls of the current position row
// and writes nothing to the data.
void TProjKostPage::PosDataChange()
{
    TDataSet* q = List->qPos.get();
    PosButtonStates();
    SetStatusButtons(spPosStatus, q);
    // Without a row, part and variant count as 0 and the combos are locked.
    const bool has = q->Active() && !q->IsEmpty();
    const qint64 part = has ? IntOf(q, "Bauteil_ID") : 0;
    const qint64 variant = has ? IntOf(q, "BauteilVariante_ID") : 0;
    const bool w = has && !AppContext().ReadOnlyMode && !q->ReadOnly();
    ShowRowPartCombos(cboPart, cboCase, part, variant, lastPart_);
    cboPart->setEnabled(w);
    // A variant can be chosen only when a part is set and its list has more than one entry.
    cboCase->setEnabled(w && part > 0 && cboCase->count() > 1);
    PosExtrasState();
}

// The flag tells who asked: true for a press of the button, which resets the check marks to the
// current row's status, false for the menu, whose marks are taken as they are.
void TProjKostPage::FilterClicked(bool fromButton)
{
    TRACE(List->Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGKFilterClick") : QStringLiteral("TfrmMain.spPKFilterClick"));
    ApplyStatusFilter(List->q.get(), spFilter, filterItems, fromButton);
}

void TProjKostPage::PosFilterClicked(bool fromButton)
{
    TRACE(List->Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGKPFilterClick") : QStringLiteral("TfrmMain.spPKPFilterClick"));
    ApplyStatusFilter(List->qPos.get(), spPosFilter, posFilterItems, fromButton);
}

// Left click: the cost record alone (its name must change before it saves);
// right click: "Kopiere mit allen Positionen".
void TProjKostPage::BuildCopyMenu()
{
    TDataSet* q = List->q.get();
    formbuild::OnClick(spCopy, this, [q] {
        // No copy is made from a row in edit mode, whose values are not saved yet.
        if (!q->Active() || q->IsEmpty() || q->IsEditing()) return;
        QVector<QVariant> values;
        // The values must be collected before Append, which moves to the new row and puts the
        // source out of reach.
        for (int i = 0; i < q->FieldCount(); ++i) values << q->Fields(i)->Value();
        q->Append();
        for (int i = 0; i < q->FieldCount(); ++i) {
            TField* f = q->Fields(i);
            // The ID is left out so that the copy becomes a record of its own; read-only and
            // calculated fields cannot be assigned.
            if (f->FieldName().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 || f->ReadOnly() || f->Calculated())
                continue;
            // Null values are skipped, so anything the new row was given on Append stays in place.
            if (!values[i].isNull()) f->SetValue(values[i]);
        }
    });
    popPKCopy = new QMenu(spCopy);
    popPKCopy->setObjectName(QStringLiteral("popPKCopy"));
    mnCpPKostMit = popPKCopy->addAction(QStringLiteral("Kopiere mit allen Positionen"));
    mnCpPKostMit->setObjectName(QStringLiteral("mnCpPKostMit"));
    // Checked on opening; the plain left-click copy above makes its own test of the row's state.
    connect(popPKCopy, &QMenu::aboutToShow, this, [this, q] {
        mnCpPKostMit->setEnabled(!AppContext().ReadOnlyMode && q->Active() && !q->IsEmpty() && !q->IsEditing());
    });
    connect(mnCpPKostMit, &QAction::triggered, this, [this] { CallGuarded([this] { mnCpPKostMitClick(); }); });
    spCopy->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spCopy, &QWidget::customContextMenuRequested, this,
            [this] { popPKCopy->popup(spCopy->mapToGlobal(QPoint(0, spCopy->height()))); });
}

// Copies the cost together with its positions and moves to the copy. Unlike the left-click copy,
// the new record is already stored when the list shows it.
void TProjKostPage::mnCpPKostMitClick()
{
    TDataSet* q = List->q.get();
    if (AppContext().ReadOnlyMode || !q->Active() || q->IsEmpty()) return;
    // The copy is made through the connection from the cost's ID, so an edit still open in the row
    // must be posted first to be part of it.
    if (q->IsEditing()) q->Post();
    const qint64 copy = CopyCostWithPositions(List->Conn, List->CostID());
    // No positive ID means that there is no copy, and list and row stay as they are.
    if (copy <= 0) return;
    // The new cost was not written through this query, so the list has to be read again before
    // Locate can find it.
    List->DoOpen();
    q->Locate(QStringLiteral("ID"), copy);
}

// The common path for the left click and the right-button release of the number button. The menu
// is passed along as the fallback when no number is supplied by the library.
void TProjKostPage::KVCodeClick()
{
    spGetNrCodeClick(spKVCode, List->q.get(), TNrCode::KVAuftrag, popNrCode);
}
