/*
 * Runs the order tab: the order lines in qBestell, the tree, grid and editor around them, and the
 * ordering service other pages call. The constructor works in a fixed order: datasets first, since
 * the widgets bind to dsBestell, then widgets, then signals, and last the offers to the rest of
 * the program. After that the dataset's events drive the page: opening sets up the fields, a typed
 * quantity or price recalculates the line, and post, delete and cancel share qBestellAfterPost.
 * PreisstaffelBusy silences the change handlers while it is set. The destructor detaches the event
 * handlers before the datasets go.
 */
#include "db/AppEvents.h"
#include "orders/OrdersPage.h"
#include "common/GridDrawRule.h"

#include "common/FormBuild.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "orders/PartOrdersPage.h"
#include "orders/SuppliersPage.h"
#include "parts/uBauteil.h"
#include "platform/core/Color.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/uLagerListe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using formbuild::Button;

namespace {

// The value stored in Status, 0 to 6, is the index into all four tables, so they must keep the
// same length and order. Status 5, for example, reads "Teillieferung", has the caption T, the
// button spBestTeil and the colour FFC0FF. The texts hold umlauts and are therefore read with
// fromUtf8; captions and object names are plain ASCII.
const char* const kStatusText[7] = {"offen", "bestellt", "geliefert", "eingelagert", "später", "Teillieferung", "storniert"};
const char* const kStatusCaption[7] = {"O", "B", "G", "E", "S", "T", "X"};
const char* const kStatusButton[7] = {"spBestOffen", "spBestBestellt", "spBestGeliefert", "spBestEingelagert",
                                      "spBestSpaeter", "spBestTeil", "spBestStorno"};
const TColor kStatusColor[7] = {RGBToColor(0xFF, 0xA0, 0xA0), RGBToColor(0xFF, 0xFF, 0xA0), RGBToColor(0xA0, 0xFF, 0xA0),
                                RGBToColor(0xA0, 0xA0, 0xFF), RGBToColor(0xC9, 0xCA, 0x82), RGBToColor(0xFF, 0xC0, 0xFF),
                                RGBToColor(0xFF, 0xB0, 0x00)};

template <class T>
T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QToolButton* Toggle(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    QToolButton* b = Button(parent, name, text, hint);
    b->setCheckable(true);
    return b;
}

QLabel* Label(QWidget* parent, const QString& text, QWidget* buddy)
{
    return formbuild::Label(parent, text, buddy, nullptr, formbuild::kLabelRight);
}

}  // namespace

// The datasets are made in any case, but without tabBestell there are no widgets, so code that
// serves both cases, such as the AfterOpen handler, tests its buttons first. Services, navigation
// and the supplier and part order pages are set up only when the parent is the main window.
TOrdersPage::TOrdersPage(QWidget* tabBestell, QWidget* tabBLief, QWidget* tabBBestell, QObject* parent)
    : QObject(parent), tabBestell(tabBestell)
{
    setObjectName(QStringLiteral("OrdersPage"));
    if (parent && parent == AppContext().MainWindow) window_ = AppContext().MainWindow;
    CreateDatasets();
    CreateStockList();
    if (tabBestell) {
        BuildPage();
        ConnectControls();
    }
    if (window_) {
        TOrderingService& offer = PageServices().Ordering;
        // Owner marks whose lambdas fill the service. The destructor compares it, so a page that
        // has been replaced by a newer one does not wipe the newer page's offers.
        offer.Owner = this;
        offer.OrderFromList = [this](TDataSet* list) { OrderFromList(list); };
        offer.Order = [this](qint64 part, qint64 variant, qint64 supplierRow, qint64 project, qint64 position,
                             double quantity, const QString& auftrag) {
            DoBestellen(part, variant, supplierRow, project, position, quantity, auftrag);
        };
        offer.ShowOrderListColumns = [this](TDataSet* list) { ShowOrderListColumns(list); };
        offer.OrderList = [this]() -> TDataSet* { return qBestell.get(); };
        offer.CalcBestellTree = [this] { CalcBestellTree(); };
        offer.ClearFilters = [this](bool keepArchive) { BestellNoFilter(keepArchive); };
        // spBestelltFilterSQLClick takes only the sender, so the ids reach it through
        // BestellScanIDs and BestellScanFilter, both set before the call. The list is emptied
        // right after it; the ids serve this one run of the filter.
        offer.FilterLines = [this](const QList<qint64>& lines) {
            BestellScanIDs = lines;
            BestellScanFilter = true;
            spBestelltFilterSQLClick(nullptr);
            BestellScanIDs.clear();
        };
        offer.FilterList = [this] { spBestelltFilterSQLClick(nullptr); };
        offer.TakeOpenQuantity = [this] { dbedBestellMenge1DblClick(); };
        AppContext().RegisterQuery(qBestell.get());
        // A line being placed stays in its edit when the tab comes to the front.
        AppContext().AddPageShown(QStringLiteral("tabBestell"), [this] {
            if (!qBestell->IsEditing()) OpenOrderList();
        });
        AppContext().AddNamedHandler(QStringLiteral("spBestelltFilterSQLClick"), [this] { spBestelltFilterSQLClick(nullptr); });
        if (tabBLief) {
            suppliers_ = new TSuppliersPage(tabBLief, this);
            suppliers_->Order = [this](qint64 part, qint64 variant, qint64 row, double quantity) {
                DoBestellen(part, variant, row, 0, 0, quantity, QString());
            };
        }
        if (tabBBestell) PartOrders = new TPartOrdersPage(tabBBestell, this);
        WireOrderCallers();
        // The key says how to go to a line: id is the order line, id2 = 1 asks for the filters to
        // be dropped first so that a filtered-out line can be found, and flag goes on to
        // GotoBestellen. Ids of 0 or less are refused before anything changes.
        Navigator().Register(TNavTarget::OrderLine, this, [this](const TNavKey& k) {
            if (k.id <= 0) return false;
            // Noted before GotoBestellen, which may bring the order tab to the front, so that a
            // failed jump with id2 = 1 can put the user back where he was. Other failed jumps
            // leave the tab as it is.
            QWidget* before = CurrentTabSheet(QStringLiteral("pgMain"));
            if (k.id2 == 1 && qBestell->Active()) BestellNoFilter(false);
            GotoBestellen(k.id, k.flag);
            // GotoBestellen's outcome is read from the dataset: the jump succeeded only when the
            // current record really has the wanted ID. The order of the tests matters, as the
            // field is read only on an open, non-empty query.
            const bool found = qBestell->Active() && !qBestell->IsEmpty() && F("ID")->AsLargeInt() == k.id;
            if (found) AppContext().CentreRecord(qBestell.get());
            else if (k.id2 == 1 && before) ShowTabSheet(before);
            AppContext().FormNeuberechnung();
            return found;
        });
    }
}

// Takes the page out of the program before its datasets are destroyed: first the service, then the
// stock list's registration, then the event handlers, which capture this.
TOrdersPage::~TOrdersPage()
{
    if (PageServices().Ordering.Owner == this) PageServices().Ordering = TOrderingService();
    UnregisterLagerListe(qLagerBestell.get());
    dsLagerBestell->OnDataChange = nullptr;
    for (TDataSet::Event* e : {&qLagerBestell->AfterOpen, &qLagerBestell->BeforeClose, &qLagerBestell->AfterClose}) *e = nullptr;
    // The widgets may be gone already: nothing of the page runs while the datasets go.
    dsBestell->OnDataChange = nullptr;
    // Must run before the Cancel below: an AfterCancel still in place would call qBestellAfterPost
    // and dsBestellDataChange, and they would work on a page that is being taken down.
    for (TDataSet::Event* e : {&qBestell->AfterOpen, &qBestell->AfterPost, &qBestell->AfterDelete, &qBestell->AfterCancel,
                               &qBestell->AfterScroll, &qBestell->AfterEdit, &qBestell->AfterInsert, &qBestell->OnNewRecord,
                               &qBestell->BeforePost})
        *e = nullptr;
    // A line still being edited is dropped, not saved; BeforePost is already detached, so a post
    // here would bypass qBestellBeforePost.
    if (qBestell->Active() && qBestell->IsEditing()) qBestell->Cancel();
}

TZConnection* TOrdersPage::Db() const { return AppContext().DB; }
bool TOrdersPage::ReadOnlyMode() const { return AppContext().ReadOnlyMode; }
// For columns the select must deliver. Columns that may be absent are looked up with FindField and
// tested for null, as in the AfterOpen handler.
TField* TOrdersPage::F(const char* name) const { return qBestell->FieldByName(QLatin1String(name)); }

// Lets code write a field that users may not type into. The former read-only state is put back
// rather than a fixed true, so a writable field stays writable afterwards.
void TOrdersPage::SetRO(const char* name, const QVariant& value)
{
    TField* f = F(name);
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(value);
    f->SetReadOnly(ro);
}

// Creates the order query with its data source and hooks its events; nothing is opened here.
// Everything that needs field objects is done in AfterOpen, so it is repeated for each opening.
void TOrdersPage::CreateDatasets()
{
    qBestell = std::make_unique<TZQuery>(QStringLiteral("qBestell"));
    dsBestell = std::make_unique<TDataSource>(qBestell.get(), QStringLiteral("dsBestell"));
    qBestell->Connection = Db();
    qBestell->UpdateTable = QStringLiteral("bestellen");
    qBestell->BeforeOpen = qryBeforeOpen;
    qBestell->BeforeClose = qryBeforeClose;
    qBestell->BeforeCancel = qryBeforeCancel;
    qBestell->BeforeDelete = [this](TDataSet* ds) { qBestellBeforeDelete(ds); };
    qBestell->BeforePost = [this](TDataSet*) { qBestellBeforePost(); };
    qBestell->AfterPost = [this](TDataSet*) { qBestellAfterPost(); };
    qBestell->AfterDelete = [this](TDataSet*) { qBestellAfterPost(); };
    // A cancelled line needs more than the shared refresh: LastBestellID goes to -1 first, so
    // dsBestellDataChange, called by hand after it, finds no remembered line there.
    qBestell->AfterCancel = [this](TDataSet*) {
        qBestellAfterPost();
        LastBestellID = -1;
        dsBestellDataChange(nullptr);
    };
    qBestell->OnNewRecord = [this](TDataSet*) { qBestellNewRecord(); };
    // Remembers the Auftrag of the line the cursor came to last. FindField guards against a select
    // without that column; the remembered value is then an empty string.
    qBestell->AfterScroll = [this](TDataSet*) {
        scrollAuftrag_ = qBestell->FindField(QStringLiteral("Auftrag")) ? F("Auftrag")->AsString() : QString();
    };
    qBestell->AfterOpen = [this](TDataSet* ds) {
        // PreisstaffelBusy makes the change handlers below return at once. Each opening starts
        // with it cleared, since a flag left set would silently switch off the recalculation of
        // quantity and prices.
        PreisstaffelBusy = false;
        auto fmt = [&](const char* n, const char* f) {
            if (TField* x = ds->FindField(QLatin1String(n))) x->DisplayFormat = QLatin1String(f);
        };
        // Both the choice and the order of the visible columns: the loops below hide everything,
        // then show these in this sequence. A new column of the select stays invisible until it is
        // named here.
        static const char* const shown[] = {"Bezeichnung", "Menge", "Status", "Auftrag", "SDatum", "Termin1",
                                            "Lief1_BestellNr", "Lief1_MengeVPE", "Lief1_EPreis", "Lief1_GPreis",
                                            "Lief2_BestellNr", "Lief2_MengeVPE", "Lief2_EPreis", "Lief2_GPreis",
                                            "LagerMenge", "Info"};
        for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
        int idx = 0;
        for (const char* n : shown)
            if (TField* x = ds->FindField(QLatin1String(n))) {
                x->SetVisible(true);
                // idx moves on only for a column that exists, so the positions have no gaps: with
                // Lief1_BestellNr missing, Lief1_MengeVPE would take position 6 instead of 7.
                x->SetIndex(idx++);
            }
        // Quantities show decimals only where there are some: 10 stays 10 and 2.5 keeps its half.
        // The prices further down show at least two and at most five: 0.5 becomes 0.50, while
        // 0.0123 keeps all four.
        for (const char* n : {"Menge", "Lief1_MengeVPE", "Lief2_MengeVPE", "LagerMenge", "Lief_MengeVPE",
                              "Lief_MengeVPESum", "Lager_MengeVPESum"})
            fmt(n, "0.####");
        for (const char* n : {"Lief1_EPreis", "Lief1_GPreis", "Lief2_EPreis", "Lief2_GPreis"}) fmt(n, "0.00###");
        fmt("Lief1_Rabatt", "0.0##");
        fmt("Lief2_Rabatt", "0.0##");
        LabelOrderColumns(ds);
        auto label = [&](const char* n, const QString& t, int w) {
            if (TField* x = ds->FindField(QLatin1String(n))) {
                x->SetDisplayLabel(t);
                if (w) x->SetDisplayWidth(w);
            }
        };
        // The order tab's own list is wider where it has the room.
        label("Bezeichnung", QStringLiteral("Bezeichnung"), 28);
        label("Auftrag", QStringLiteral("Auftrag"), 14);
        // Sent once, after visibility, order, formats and labels have all been set, so that the
        // controls see the finished layout and not the steps in between.
        ds->NotifyLayoutChange();
        // These fields are closed to typing; code that writes them lifts the flag for the moment,
        // as SetRO and the price handler below do. EPreis, Rabatt and BestellNr of the suppliers
        // are not in the list, so it leaves them open for input.
        for (const char* n : {"ID", "Foto_ID", "Status", "Lief1_Adr_ID", "Lief1_BauteilAdr_ID", "Lief1_MengeVPE",
                              "Lief1_GPreis", "Lief2_Adr_ID", "Lief2_BauteilAdr_ID", "Lief2_MengeVPE", "Lief2_GPreis",
                              "BauteilKiste_ID", "ArtikelNr", "ArtikelNr2", "Barcode", "LEinheit", "LagerMenge",
                              "LagerMengeMin", "ProjSum", "BestellSum"})
            if (TField* x = ds->FindField(QLatin1String(n))) x->SetReadOnly(true);
        if (TField* ls = ds->FindField(QStringLiteral("LStatus"))) {
            // The variant's status, as the variant list names it.
            ls->SetDisplayLabel(QStringLiteral("Status Variante"));
            ls->OnGetText = [](TField* f, QString& text, bool) { text = f->IsNull() ? QString() : BVariStatusText(f->Value()); };
        }
        // Changes the display alone; the field keeps its number, which the grid colouring reads.
        // An unknown status is not hidden: 9 appears as "9", a null as empty text.
        F("Status")->OnGetText = [](TField* f, QString& text, bool) {
            const int s = f->AsInteger();
            text = f->IsNull() ? QString() : (s >= 0 && s <= 6 ? QString::fromUtf8(kStatusText[s]) : QString::number(s));
        };
        // A typed quantity can change the price, so CalcPreisstaffel runs at once and the page is
        // refreshed afterwards. Edit() comes first because the recalculation writes into the
        // record. Changes made while PreisstaffelBusy is set are ignored here, so code that writes
        // Menge under that flag does not start another calculation.
        F("Menge")->OnChange = [this](TField*) {
            if (PreisstaffelBusy || !qBestell->Active()) return;
            if (!qBestell->IsEditing()) qBestell->Edit();
            CalcPreisstaffel(false);
            dsBestellDataChange(nullptr);
        };
        // The two suppliers of a line differ only in the prefix of their fields: b = 0 gives
        // Lief1_, b = 1 gives Lief2_. The prefix is captured by value, because the handler runs
        // long after this loop has ended.
        for (int b = 0; b < 2; ++b) {
            const QString p = QStringLiteral("Lief%1_").arg(b + 1);
            auto priceChange = [this, p](TField*) {
                if (PreisstaffelBusy) return;
                TField* mvpe = qBestell->FieldByName(p + QStringLiteral("MengeVPE"));
                // A price typed for a supplier without a row at the part (BauteilAdr_ID 0) may
                // have no pack quantity to work with. The order quantity then steps in: with Menge
                // 50, EPreis 0.20 and MengeVPE 0, MengeVPE becomes 50, and the sum is formed with
                // 50 instead of 0. A quantity already there, or a linked supplier row, is left
                // alone.
                if (mvpe->AsFloat() == 0 && qBestell->FieldByName(p + QStringLiteral("BauteilAdr_ID"))->AsLargeInt() == 0 &&
                    qBestell->FieldByName(p + QStringLiteral("EPreis"))->AsFloat() > 0 && F("Menge")->AsFloat() > 0) {
                    mvpe->SetReadOnly(false);
                    mvpe->SetAsFloat(F("Menge")->AsFloat());
                    mvpe->SetReadOnly(true);
                }
                ::CalcPreisSumme(qBestell->FieldByName(p + QStringLiteral("EPreis")), mvpe,
                                 qBestell->FieldByName(p + QStringLiteral("Rabatt")), qBestell->FieldByName(p + QStringLiteral("GPreis")));
            };
            F(b == 0 ? "Lief1_EPreis" : "Lief2_EPreis")->OnChange = priceChange;
            F(b == 0 ? "Lief1_Rabatt" : "Lief2_Rabatt")->OnChange = priceChange;
        }
        F("Lief_MengeVPE")->OnChange = [this](TField*) { SetBestellLiefEnable(); };
        // The query also lives without the tab's widgets, so the buttons may not exist. New and
        // Copy depend on both the query and the program being writable; the ReadOnlyModeChanged
        // handler repeats this rule and has to be kept in step.
        for (QToolButton* b : {spONew, spOCopy})
            if (b) b->setEnabled(!ds->ReadOnly() && !ReadOnlyMode());
        SetBestellDeleteBtn();
        ShowBestellSumme();
        CalcBestellTree();
    };
    qBestell->AfterEdit = [this](TDataSet*) {
        if (spOAbort) spOAbort->setEnabled(true), spOSave->setEnabled(true);
    };
    qBestell->AfterInsert = qBestell->AfterEdit;
    // A null field means the whole record changed, by scrolling or reopening for example, and the
    // page is brought up to date; a named field is one changed value and needs only the small
    // refresh.
    dsBestell->OnDataChange = [this](TDataSource*, TField* field) {
        if (!field) dsBestellDataChange(this);
        else ShowLineExtras();  // a typed price or order number enables its buttons at once
    };
}

// Puts the button bar on top, the tree on the left, and on the right the grid with the stock list
// above the editor. ConnectControls hooks its handlers only afterwards, so presetting a button
// here, as with spBestelltKiste, sets none of them off.
void TOrdersPage::BuildPage()
{
    auto* main = new QVBoxLayout(tabBestell);
    main->setContentsMargins(4, 4, 4, 4);
    main->setSpacing(3);
    auto* bar = new QHBoxLayout;
    edSchnellsucheBest = Named<QLineEdit>(tabBestell, "edSchnellsucheBest");
    edSchnellsucheBest->setToolTip(QStringLiteral("Schnellsuche"));
    edSchnellsucheBest->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edSchnellsucheBest->setMinimumWidth(130);
    edSchnellsucheBest->setMaximumWidth(220);
    bar->addWidget(edSchnellsucheBest);
    spBestelltFilterSuch = Toggle(tabBestell, "spBestelltFilterSuch", QStringLiteral("Suche"), QStringLiteral("Filter auf Bestellung"));
    spBestelltArchiv = Toggle(tabBestell, "spBestelltArchiv", QStringLiteral("Archiv"), QStringLiteral("Archiv Ansicht"));
    spBestelltFilter = Toggle(tabBestell, "spBestelltFilter", QStringLiteral("Status"), QStringLiteral("Filter auf aktuellen Status"));
    spBestellFilterLief1 = Toggle(tabBestell, "spBestellFilterLief1", QStringLiteral("Lief."), QStringLiteral("Filter auf Lieferant"));
    spBestellFilterAuftrag = Toggle(tabBestell, "spBestellFilterAuftrag", QStringLiteral("Auftrag"), QStringLiteral("Filter auf Auftrag"));
    spBestellFilterDatum = Toggle(tabBestell, "spBestellFilterDatum", QStringLiteral("Datum"), QStringLiteral("Filter auf Status Datum"));
    spBestellFilterProjekt = Toggle(tabBestell, "spBestellFilterProjekt", QStringLiteral("Projekt"), QStringLiteral("Filter auf Projekt"));
    spBestelltKiste = Toggle(tabBestell, "spBestelltKiste", QStringLiteral("Kiste"), QStringLiteral("Kiste von Bauteil"));
    spBestelltKiste->setChecked(true);
    for (QToolButton* b : {spBestelltFilterSuch, spBestelltArchiv, spBestelltFilter, spBestellFilterLief1,
                           spBestellFilterAuftrag, spBestellFilterDatum, spBestellFilterProjekt, spBestelltKiste})
        bar->addWidget(b);
    bar->addSpacing(12);
    spONew = Button(tabBestell, "spONew", QStringLiteral("Neu"), QStringLiteral("Neuer Datensatz"));
    spOSave = Button(tabBestell, "spOSave", QStringLiteral("Speichern"), QStringLiteral("Speichern"));
    spOAbort = Button(tabBestell, "spOAbort", QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen"));
    spODelete = Button(tabBestell, "spODelete", QStringLiteral("Löschen"), QStringLiteral("Löschen"));
    spOCopy = Button(tabBestell, "spOCopy", QStringLiteral("Kopie"), QStringLiteral("Kopiere Datensatz"));
    for (QToolButton* b : {spONew, spOSave, spOAbort, spODelete, spOCopy}) bar->addWidget(b);
    bar->addSpacing(12);
    for (int s = 0; s < 7; ++s) {
        spBestStatus[s] = Toggle(tabBestell, kStatusButton[s], QLatin1String(kStatusCaption[s]), QString::fromUtf8(kStatusText[s]));
        spBestStatus[s]->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: black; min-width: 22px; }")
                                           .arg(ToQColor(kStatusColor[s]).name()));
        spBestStatus[s]->setProperty("Tag", s);
    }
    // Only the placing differs from the status numbers: the bar reads O B T G E S X, with the
    // partial delivery (5) before the full one (2). The array itself stays in status order, so
    // spBestStatus[2] is still G.
    for (int s : {0, 1, 5, 2, 3, 4, 6}) bar->addWidget(spBestStatus[s]);
    bar->addStretch(1);
    main->addLayout(bar);

    auto* split = Named<QSplitter>(tabBestell, "splBestell");
    split->setOrientation(Qt::Horizontal);
    tvBestell = Named<QTreeWidget>(split, "tvBestell");
    tvBestell->setHeaderHidden(true);
    split->addWidget(tvBestell);
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    grdBestell = new TDBGrid(right, QStringLiteral("grdBestell"));
    grdBestell->SetDataSource(dsBestell.get());
    grdBestell->SetOptions(grdBestell->Options() | dgRowSelect);
    grdBestell->SetReadOnly(true);
    // Selected and focused cells are left to the grid's highlight, so the rule steps back for
    // them. Otherwise line sums get the button colour and Status its table colour; a number
    // outside 0 to 6 falls back to the button colour rather than reading past the table.
    grdBestell->OnDrawColumnCell = SharedDrawWithRule([](TField* field, TGridDrawState state, TGridCanvas& c) {
        if (!field || state.Selected || state.Focused) return;
        const QString n = field->FieldName();
        if (n.indexOf(QLatin1String("_GPREIS"), 1, Qt::CaseInsensitive) > 0) c.BrushColor = clBtnFace;
        else if (n == QLatin1String("Status") && !field->IsNull()) {
            const int s = field->AsInteger();
            c.BrushColor = s >= 0 && s <= 6 ? kStatusColor[s] : clBtnFace;
        }
    });
    auto* splKiste = Named<QSplitter>(right, "splBestellKiste");
    splKiste->setOrientation(Qt::Vertical);
    splKiste->addWidget(grdBestell);
    splKiste->addWidget(BuildStockList(splKiste));
    splKiste->setStretchFactor(0, 3);
    splKiste->setStretchFactor(1, 1);
    splKiste->setSizes({300, 110});
    rl->addWidget(splKiste, 1);
    BuildEditor(right);
    BuildTools();
    BuildCopyCommands();
    BuildFilterMenus();
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({170, 1000});
    main->addWidget(split, 1);
}

// Stacks the panels of the editor: the headline with the details button, the line's fields, the
// two suppliers, and the delivery and totals boxes. The fields are bound to dsBestell, so they
// show and change whichever line the grid stands on.
void TOrdersPage::BuildEditor(QWidget* outer)
{
    panBestMain = Named<QWidget>(outer, "panBestMain");
    // Relies on outer having a QVBoxLayout already: the static_cast checks nothing, so the caller
    // has to set one first, as BuildPage does with rl.
    static_cast<QVBoxLayout*>(outer->layout())->addWidget(panBestMain);
    QWidget* host = panBestMain;
    auto* rl = new QVBoxLayout(panBestMain);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(2);
    panTopBestell = Named<QWidget>(host, "panTopBestell");
    {
        auto* t = new QHBoxLayout(panTopBestell);
        t->setContentsMargins(0, 2, 0, 0);
        auto* caption = new QLabel(QStringLiteral("Bestellposition"), panTopBestell);
        caption->setObjectName(QStringLiteral("lbTopBestell"));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        t->addWidget(caption);
        t->addStretch(1);
        spBestellDet = Toggle(panTopBestell, "spBestellDet", QStringLiteral("▲"), QStringLiteral("Details"));
        spBestellDet->setChecked(true);
        t->addWidget(spBestellDet);
    }
    rl->addWidget(panTopBestell);
    panBestell = Named<QWidget>(host, "panBestell");
    auto* g = new QGridLayout(panBestell);
    g->setContentsMargins(0, 2, 0, 2);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    auto dbedit = [&](QWidget* p, const char* name, const char* field) {
        auto* e = new TDBEdit(p, QLatin1String(name));
        e->SetDataSource(dsBestell.get());
        e->SetDataField(QLatin1String(field));
        return e;
    };
    cboBestellBauteil = Named<QComboBox>(panBestell, "cboBestellBauteil");
    cboBestellCase = Named<QComboBox>(panBestell, "cboBestellCase");
    cboBestellProjekt = Named<QComboBox>(panBestell, "cboBestellProjekt");
    for (QComboBox* c : {cboBestellBauteil, cboBestellCase, cboBestellProjekt}) c->setMinimumWidth(180);
    dbedBestellBez = dbedit(panBestell, "dbedBestellBez", "Bezeichnung");
    dbedBestellMenge = dbedit(panBestell, "dbedBestellMenge", "Menge");
    dbedBestellSDatum = dbedit(panBestell, "dbedBestellSDatum", "SDatum");
    dbedBestTerm1 = dbedit(panBestell, "dbedBestTerm1", "Termin1");
    dbedBestTerm2 = dbedit(panBestell, "dbedBestTerm2", "Termin2");
    // A whole date beside the buttons that share its column.
    for (TDBEdit* e : {dbedBestellSDatum, dbedBestTerm1, dbedBestTerm2})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 12);
    dbedBestInfo = dbedit(panBestell, "dbedBestInfo", "Info");
    dbcboBestellAuftrag = new TDBComboBox(panBestell, QStringLiteral("dbcboBestellAuftrag"));
    dbcboBestellAuftrag->setEditable(true);
    dbcboBestellAuftrag->SetDataSource(dsBestell.get());
    dbcboBestellAuftrag->SetDataField(QStringLiteral("Auftrag"));
    spOAuftAutoNum = Button(panBestell, "spOAuftAutoNum", QStringLiteral("#"), QStringLiteral("Nächste Auftragsnummer"));
    spGotoBauteil = Button(panBestell, "spGotoBauteil", QStringLiteral("→"), QStringLiteral("Gehe zu Bauteil"));
    spBestellBauteil = Button(panBestell, "spBestellBauteil", QStringLiteral("…"), QStringLiteral("Auswahl Bauteil"));
    spBestTerm1 = Button(panBestell, "spBestTerm1", QStringLiteral("…"), QStringLiteral("Auswahl Datum"));
    spBestTerm2 = Button(panBestell, "spBestTerm2", QStringLiteral("…"), QStringLiteral("Auswahl Datum"));
    // An edit or combo with its buttons in one grid cell; the label's buddy stays the edit.
    auto withButtons = [this](QWidget* w, std::initializer_list<QWidget*> buttons) {
        auto* box = new QWidget(panBestell);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(w, 1);
        for (QWidget* b : buttons) h->addWidget(b);
        // row() gets the box, not the edit, as the buddy of the label, so the proxy is what passes
        // focus on to the edit.
        box->setFocusProxy(w);
        return box;
    };
    spGotoBauteilLG = Button(panBestell, "spGotoBauteilLG", QStringLiteral("→"), QStringLiteral("Gehe zu Gehäuse/Variante"));
    spBestellResetStaffel = Button(panBestell, "spBestellResetStaffel", QStringLiteral("Staffel"),
                                   QStringLiteral("Preis aus Lieferant aktualisieren"));
    int r = 0;
    // Fills one grid row and moves r on: up to three label and field pairs in columns 0/1, 2/3 and
    // 4/5, with extra1 sharing column 1 with the first field. Columns 6 and 7 stay free for two
    // buttons and the picture. A null w2 or w3 leaves its pair out, while w1 is required.
    auto row = [&](const QString& l1, QWidget* w1, QWidget* extra1, const QString& l2, QWidget* w2, const QString& l3, QWidget* w3) {
        g->addWidget(Label(panBestell, l1, w1), r, 0);
        if (extra1) {
            auto* h = new QHBoxLayout;
            h->setSpacing(2);
            h->addWidget(w1, 1);
            h->addWidget(extra1);
            g->addLayout(h, r, 1);
        } else g->addWidget(w1, r, 1);
        if (w2) g->addWidget(Label(panBestell, l2, w2), r, 2), g->addWidget(w2, r, 3);
        if (w3) g->addWidget(Label(panBestell, l3, w3), r, 4), g->addWidget(w3, r, 5);
        ++r;
    };
    row(QStringLiteral("Bauteil:"), withButtons(cboBestellBauteil, {spBestellBauteil, spGotoBauteil}), nullptr,
        QStringLiteral("Bezeichnung:"), dbedBestellBez,
        QStringLiteral("Menge:"), dbedBestellMenge);
    row(QStringLiteral("Variante:"), cboBestellCase, spGotoBauteilLG, QStringLiteral("Auftrag:"), dbcboBestellAuftrag,
        QStringLiteral("Status Datum:"), dbedBestellSDatum);
    spGotoProjektBestell = Button(panBestell, "spGotoProjektBestell", QStringLiteral("→"), QStringLiteral("Gehe zu Projekt"));
    row(QStringLiteral("Projekt:"), cboBestellProjekt, spGotoProjektBestell, QStringLiteral("Info:"), dbedBestInfo,
        QStringLiteral("Termin:"), withButtons(dbedBestTerm1, {spBestTerm1}));
    // After three calls of row() r is 3. This date and the Handbuch line share that row, the date
    // in columns 4 and 5 and Handbuch in 0 to 3, so r is advanced by hand only after both.
    g->addWidget(Label(panBestell, QStringLiteral("Termin Best.:"), dbedBestTerm2), r, 4);
    g->addWidget(withButtons(dbedBestTerm2, {spBestTerm2}), r, 5);
    {
        dbedHandbuch9 = dbedit(panBestell, "dbedHandbuch9", "Handbuch");
        auto* box = new QWidget(panBestell);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(dbedHandbuch9, 1);
        THandbuchButtons* hb = AddHandbuchButtons(box, qBestell.get(), QStringLiteral("Handbuch"), QStringLiteral("spHandbuch9"),
                                                  TManualFolder::Bauteil, dbedHandbuch9);
        spHandbuch9 = hb->spChoose;
        spHandbuch9Exec = hb->spExec;
        spHandbuch9->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
        spHandbuch9Exec->setToolTip(QStringLiteral("Öffne Handbuch"));
        box->setFocusProxy(dbedHandbuch9);
        g->addWidget(Label(panBestell, QStringLiteral("Handbuch:"), dbedHandbuch9), r, 0);
        g->addWidget(box, r, 1, 1, 3);
    }
    ++r;
    DBMemoBestellen = new TDBMemo(panBestell, QStringLiteral("DBMemoBestellen"));
    DBMemoBestellen->SetDataSource(dsBestell.get());
    DBMemoBestellen->SetDataField(QStringLiteral("Bemerkung"));
    DBMemoBestellen->setMinimumHeight(40);
    DBMemoBestellen->setMaximumHeight(60);
    g->addWidget(Label(panBestell, QStringLiteral("Bemerkung:"), DBMemoBestellen), r, 0, Qt::AlignTop);
    g->addWidget(DBMemoBestellen, r, 1, 1, 6);
    panBestellungBild = Named<QWidget>(panBestell, "panBestellungBild");
    panBestellungBild->setMinimumWidth(180);
    // r is 4 here, the row of the memo, so the picture panel spans r + 1 = 5 rows. It has to be
    // placed after the last row is known, or it would end too early.
    g->addWidget(panBestellungBild, 0, 7, r + 1, 1);
    BildBestellung = AddBildList(panBestellungBild, qBestell.get(), QStringLiteral("BildBestellung"));
    g->addWidget(spOAuftAutoNum, 1, 6);
    g->addWidget(spBestellResetStaffel, 0, 6);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 3);
    g->setColumnStretch(5, 1);
    rl->addWidget(panBestell);

    panBestellLief = Named<QWidget>(host, "panBestellLief");
    auto* lg = new QGridLayout(panBestellLief);
    lg->setContentsMargins(0, 2, 0, 2);
    lg->setHorizontalSpacing(6);
    lg->setVerticalSpacing(3);
    // One grid row per supplier. Arrays count from 0, but object and field names from 1, so b = 0
    // creates cboBestellAdr1 and binds Lief1_BestellNr; n carries the shifted number.
    for (int b = 0; b < 2; ++b) {
        const QString n = QString::number(b + 1);
        auto name = [&](const char* base) { return (QLatin1String(base) + n).toLatin1(); };
        chkBestellLief[b] = new QCheckBox(QStringLiteral("Lieferant ") + n, panBestellLief);
        chkBestellLief[b]->setObjectName(QString::fromLatin1(name("chkBestellLief")));
        cboBestellAdr[b] = Named<QComboBox>(panBestellLief, name("cboBestellAdr").constData());
        cboBestellAdr[b]->setMinimumWidth(200);
        cboBestellAdr[b]->setMaximumWidth(320);
        dbedBestellLiefNr[b] = dbedit(panBestellLief, name("dbedBestellLief").append("Nr").constData(),
                                      (QStringLiteral("Lief%1_BestellNr").arg(n)).toLatin1().constData());
        dbedBestellLiefMVpe[b] = dbedit(panBestellLief, name("dbedBestellLief").append("MVpe").constData(),
                                        (QStringLiteral("Lief%1_MengeVPE").arg(n)).toLatin1().constData());
        lbBestLStck[b] = new QLabel(QStringLiteral("* 1 ="), panBestellLief);
        lbBestLStck[b]->setObjectName(QString::fromLatin1(name("lbBestL").append("Stck")));
        edBestellMengeStck[b] = Named<QLineEdit>(panBestellLief, name("edBestellMengeStck").constData());
        edBestellMengeStck[b]->setReadOnly(true);
        dbedBestellLiefEP[b] = dbedit(panBestellLief, name("dbedBestellLief").append("EP").constData(),
                                      (QStringLiteral("Lief%1_EPreis").arg(n)).toLatin1().constData());
        dbedBestellLiefGP[b] = dbedit(panBestellLief, name("dbedBestellLief").append("GP").constData(),
                                      (QStringLiteral("Lief%1_GPreis").arg(n)).toLatin1().constData());
        spGotoBestLOnline[b] = Button(panBestellLief, name("spGotoBestL").append("Online").constData(), QStringLiteral("www"),
                                      QStringLiteral("Gehe zu Homepage Lieferant"));
        spGotoAdrL[b] = Button(panBestellLief, name("spGotoAdrL").constData(), QStringLiteral("→"), QStringLiteral("Gehe zu Adresse"));
        spGotoBauteilA[b] = Button(panBestellLief, name("spGotoBauteilA").constData(), QStringLiteral("→B"),
                                   QStringLiteral("Gehe zu Bauteil-Lieferant"));
        spBestellLiefSetStaffel[b] = Button(panBestellLief, name("spBestellLief").append("SetStaffel").constData(),
                                            QStringLiteral("→ Bauteil"),
                                            QStringLiteral("Bestell-Nr/Preis in Bauteil > Lieferant übernehmen"));
        for (QLineEdit* e : {static_cast<QLineEdit*>(dbedBestellLiefMVpe[b]), edBestellMengeStck[b]}) e->setMaximumWidth(70);
        dbedBestellLiefNr[b]->setMinimumWidth(100);
        for (QLineEdit* e : {static_cast<QLineEdit*>(dbedBestellLiefEP[b]), static_cast<QLineEdit*>(dbedBestellLiefGP[b])})
            e->setMinimumWidth(64), e->setMaximumWidth(90);
        int c = 0;
        lg->addWidget(chkBestellLief[b], b, c++);
        lg->addWidget(cboBestellAdr[b], b, c++);
        lg->addWidget(spGotoAdrL[b], b, c++);
        lg->addWidget(spGotoBauteilA[b], b, c++);
        lg->addWidget(Label(panBestellLief, QStringLiteral("Bestell-Nr:"), dbedBestellLiefNr[b]), b, c++);
        lg->addWidget(dbedBestellLiefNr[b], b, c++);
        lg->addWidget(spGotoBestLOnline[b], b, c++);
        lg->addWidget(Label(panBestellLief, QStringLiteral("VPE:"), dbedBestellLiefMVpe[b]), b, c++);
        lg->addWidget(dbedBestellLiefMVpe[b], b, c++);
        lg->addWidget(lbBestLStck[b], b, c++);
        lg->addWidget(edBestellMengeStck[b], b, c++);
        lg->addWidget(Label(panBestellLief, QStringLiteral("Preis:"), dbedBestellLiefEP[b]), b, c++);
        lg->addWidget(dbedBestellLiefEP[b], b, c++);
        lg->addWidget(Label(panBestellLief, QStringLiteral("Summe:"), dbedBestellLiefGP[b]), b, c++);
        lg->addWidget(dbedBestellLiefGP[b], b, c++);
        lg->addWidget(spBestellLiefSetStaffel[b], b, c++);
    }
    // These column numbers come from the c++ counting above: 1 is the supplier combo, 4 the
    // caption of the order number. A widget inserted further left shifts them.
    lg->setColumnStretch(1, 2);
    lg->setColumnStretch(4, 1);
    rl->addWidget(panBestellLief);

    auto* bottom = new QHBoxLayout;
    auto* grpLief = Named<QGroupBox>(host, "grpBestellLiefer");
    grpLief->setTitle(QStringLiteral("Lieferung (VPE)"));
    auto* dl = new QGridLayout(grpLief);
    dbedBestellMenge1 = dbedit(grpLief, "dbedBestellMenge1", "Lief_MengeVPE");
    dbedBestellMenge2 = dbedit(grpLief, "dbedBestellMenge2", "Lief_MengeVPESum");
    dbedBestellMenge3 = dbedit(grpLief, "dbedBestellMenge3", "Lager_MengeVPESum");
    for (QLineEdit* e : {static_cast<QLineEdit*>(dbedBestellMenge1), static_cast<QLineEdit*>(dbedBestellMenge2),
                         static_cast<QLineEdit*>(dbedBestellMenge3)})
        e->setMaximumWidth(80);
    dbedBestellMenge1->setToolTip(QStringLiteral("Doppelklick: offene Menge"));
    btnBestellLiefBuch = Button(grpLief, "btnBestellLiefBuch", QStringLiteral("&Als geliefert buchen"));
    btnBestellLagerBuch = Button(grpLief, "btnBestellLagerBuch", QStringLiteral("&In Lager buchen"));
    dl->addWidget(Label(grpLief, QStringLiteral("Lieferung:"), dbedBestellMenge1), 0, 0);
    dl->addWidget(dbedBestellMenge1, 0, 1);
    dl->addWidget(btnBestellLiefBuch, 0, 2);
    dl->addWidget(btnBestellLagerBuch, 0, 3);
    mnBestBucheLager = Button(grpLief, "mnBestBucheLager", QStringLiteral("Sichtbare in Lager buchen"));
    dl->addWidget(mnBestBucheLager, 2, 2, 1, 2);
    dl->addWidget(Label(grpLief, QStringLiteral("Geliefert:"), dbedBestellMenge2), 1, 0);
    dl->addWidget(dbedBestellMenge2, 1, 1);
    dl->addWidget(Label(grpLief, QStringLiteral("Eingelagert:"), dbedBestellMenge3), 1, 2);
    dl->addWidget(dbedBestellMenge3, 1, 3);
    bottom->addWidget(grpLief);

    grpSum = Named<QGroupBox>(host, "grpSum");
    grpSum->setTitle(QStringLiteral("Summen"));
    auto* sl = new QGridLayout(grpSum);
    // Creates a caption and its value label as neighbours, in columns cc and cc + 1, and returns
    // the value label. Hence the column arguments go up in twos: "Alle:" stands in 6, its value in
    // 7. The captions are collected in grpSumCaptions so they can be reached together.
    auto sum = [&](const char* name, const char* captionName, const QString& text, int rr, int cc) {
        auto* v = Named<QLabel>(grpSum, name);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setMinimumWidth(60);
        auto* caption = Named<QLabel>(grpSum, captionName);
        caption->setText(text);
        grpSumCaptions << caption;
        sl->addWidget(caption, rr, cc);
        sl->addWidget(v, rr, cc + 1);
        return v;
    };
    lbBestSumO = sum("lbBestSumO", "lbBestSumOffen", QStringLiteral("offen:"), 0, 0);
    lbBestSumB = sum("lbBestSumB", "lbBestSumBestellt", QStringLiteral("bestellt:"), 0, 2);
    lbBestSumG = sum("lbBestSumG", "lbBestSumGeliefert", QStringLiteral("geliefert:"), 0, 4);
    lbBestSumAlle = sum("lbBestSumAlle", "lbBestSumAll", QStringLiteral("Alle:"), 0, 6);
    lbBestSumA = sum("lbBestSumA", "lbBestSumAnz", QStringLiteral("Anzahl:"), 1, 0);
    lbBestSumM = sum("lbBestSumM", "lbBestSumMenge", QStringLiteral("Menge:"), 1, 2);
    lbBestSumV = sum("lbBestSumV", "lbBestSumMengeVPE", QStringLiteral("VPE:"), 1, 4);
    grpSum->installEventFilter(this);
    bottom->addWidget(grpSum, 1);
    bottom->setContentsMargins(0, 0, 0, 0);
    panBestellInfo = Named<QWidget>(host, "panBestellInfo");
    panBestellInfo->setLayout(bottom);
    rl->addWidget(panBestellInfo);
    BuildLineExtras();
}

// Needs the widgets of BuildPage, so it runs after it and only with a tab. The connections use the
// page as context object, so Qt drops them when the page is destroyed.
void TOrdersPage::ConnectControls()
{
    TRecordToolbar& tb = RecordToolbar();
    tb.Register(QStringLiteral("tabBestell"), qBestell.get());
    tb.Bind(spONew, TRecordToolbar::acNew);
    tb.Bind(spOSave, TRecordToolbar::acSave);
    tb.Bind(spOAbort, TRecordToolbar::acAbort);
    tb.Bind(spODelete, TRecordToolbar::acDelete);
    tb.Bind(spOCopy, TRecordToolbar::acCopy);
    for (QToolButton* b : {spOAbort, spOSave, spONew, spOCopy, spODelete}) b->setEnabled(false);
    // Shortens the connections below: the checked state is dropped, and fn, copied into the slot,
    // runs inside CallGuarded as the other slots of this method do.
    auto click = [this](QAbstractButton* b, std::function<void()> fn) {
        connect(b, &QAbstractButton::clicked, this, [fn](bool) { CallGuarded(fn); });
    };
    // The button goes along as the sender, so the one filter method can tell which filter was
    // clicked; the service calls and the named handler pass nullptr.
    for (QToolButton* b : {spBestelltFilterSuch, spBestelltFilter, spBestellFilterAuftrag})
        click(b, [this, b] { spBestelltFilterSQLClick(b); });
    click(spBestellFilterLief1, [this] { spBestelltFilterSQLClick(spBestellFilterLief1); });
    click(spBestelltArchiv, [this] { spBestelltFilterSQLClick(spBestelltArchiv); });
    click(spBestellFilterDatum, [this] { spBestellFilterDatumClick(); });
    click(spBestellFilterProjekt, [this] { spBestellFilterProjektClick(); });
    click(btnBestellLiefBuch, [this] { btnBestellLiefBuchClick(); });
    click(btnBestellLagerBuch, [this] { btnBestellLagerBuchClick(); });
    click(mnBestBucheLager, [this] { mnBestBucheLagerClick(); });
    click(spOAuftAutoNum, [this] { mnOAuftAutoNumClick(); });
    // Recalculates without ending work in progress: a line already in edit stays open for the user
    // to save or cancel, and only the display is refreshed. A line at rest is opened, recalculated
    // and posted in one go, so no open edit is left behind.
    click(spBestellResetStaffel, [this] {
        if (!qBestell->Active() || qBestell->IsEmpty()) return;
        const bool editing = qBestell->IsEditing();
        if (!editing) qBestell->Edit();
        CalcPreisstaffel(false);
        if (editing) dsBestellDataChange(nullptr);
        else qBestell->Post();
    });
    for (int b = 0; b < 2; ++b) {
        click(spGotoBestLOnline[b], [this, b] { spGotoBestLOnlineClick(b); });
        click(spBestellLiefSetStaffel[b], [this, b] { spBestellLiefSetStaffelClick(b); });
        // activated comes only from the user's choice, not from code that fills or presets the
        // combo, so refilling the list does not run this handler.
        connect(cboBestellAdr[b], &QComboBox::activated, this, [this, b](int) { CallGuarded([this, b] { cboBestellAdrChange(b); }); });
        click(spGotoAdrL[b], [this, b] {
            const qint64 adr = F(b == 0 ? "Lief1_Adr_ID" : "Lief2_Adr_ID")->AsLargeInt();
            if (adr <= 0) return;
            TRACE(QStringLiteral("TfrmMain.spGotoAdrL%1Click").arg(b + 1));
            Navigator().Go(TNavTarget::Address, adr);
        });
        click(spGotoBauteilA[b], [this, b] {
            const qint64 row = F(b == 0 ? "Lief1_BauteilAdr_ID" : "Lief2_BauteilAdr_ID")->AsLargeInt();
            if (row == 0) return;
            TRACE(QStringLiteral("TfrmMain.spGotoBauteilA%1Click").arg(b + 1));
            // Focus moves to the panel before the jump, so an edit being typed in gets its
            // focus-out while this line is still current.
            spGotoBauteilA[b]->parentWidget()->setFocus();
            Navigator().Go(TNavTarget::SupplierRow, row);
        });
    }
    connect(cboBestellBauteil, &QComboBox::activated, this, [this](int) { CallGuarded([this] { cboBestellBauteilChange(); }); });
    // Suppliers entered on the address tab can be chosen on the shown line at once.
    connect(&AppEvents(), &TAppEvents::AddressesChanged, this, [this](bool contactsOnly) {
        if (!contactsOnly) CallGuarded([this] { FillcboBestellLief(); });
    });
    // The signal brings the new mode in ro, and that value is used here instead of asking
    // ReadOnlyMode() again. Delete has its own rule and is renewed by SetBestellDeleteBtn.
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool ro) {
        CallGuarded([this, ro] {
            for (QToolButton* b : {spONew, spOCopy})
                if (b) b->setEnabled(qBestell->Active() && !qBestell->ReadOnly() && !ro);
            SetBestellDeleteBtn();
        });
    });
    connect(cboBestellCase, &QComboBox::activated, this, [this](int) { CallGuarded([this] { cboBestellCaseChange(); }); });
    connect(cboBestellProjekt, &QComboBox::activated, this, [this](int) { CallGuarded([this] { cboBestellProjektChange(); }); });
    click(spGotoBauteil, [this] {
        if (F("Bauteil_ID")->AsLargeInt() <= 0) return;
        TRACE(QStringLiteral("TfrmMain.spGotoBauteilClick"));
        Navigator().Go(TNavTarget::Part, F("Bauteil_ID")->AsLargeInt());
    });
    click(spGotoBauteilLG, [this] {
        if (F("BauteilVariante_ID")->AsLargeInt() <= 0) return;
        TRACE(QStringLiteral("TfrmMain.spGotoBauteilLGClick"));
        spGotoBauteilLG->parentWidget()->setFocus();
        Navigator().Go(TNavTarget::Variant, F("BauteilVariante_ID")->AsLargeInt(), F("Bauteil_ID")->AsLargeInt());
    });
    click(spGotoProjektBestell, [this] {
        if (F("Projekt_ID")->AsLargeInt() == 0) return;
        spGotoProjektBestell->parentWidget()->setFocus();
        TRACE(QStringLiteral("TfrmMain.spGotoProjektBestellClick"));
        Navigator().Go(TNavTarget::Project, F("Projekt_ID")->AsLargeInt());
    });
    // Each change of the text takes one of three ways: with the search filter on, the list is
    // filtered; otherwise the cursor jumps to a line whose Bezeichnung begins with the text, "wid"
    // finding "Widerstand"; an emptied field goes back to the first line. That last move is left
    // out during an edit, since leaving a record ends its editing.
    connect(edSchnellsucheBest, &QLineEdit::textChanged, this, [this](const QString& t) {
        CallGuarded([this, t] {
            if (spBestelltFilterSuch->isChecked()) spBestelltFilterSQLClick(edSchnellsucheBest);
            else if (qBestell->Active() && !t.isEmpty())
                qBestell->Locate(QStringLiteral("Bezeichnung"), t, loCaseInsensitive | loPartialKey);
            else if (qBestell->Active() && !qBestell->IsEditing()) qBestell->First();
        });
    });
    connect(tvBestell, &QTreeWidget::currentItemChanged, this, [this] { CallGuarded([this] { tvBestellChange(); }); });
    // QLineEdit has no double-click signal, so the page watches the events of this edit, whose
    // tooltip promises the open quantity on a double click.
    dbedBestellMenge1->installEventFilter(this);
    edSchnellsucheBest->installEventFilter(this);
    ConnectTools();
    // As the last assignment it leaves the grid without an action for double clicks, even if an
    // earlier step has set one.
    grdBestell->OnDblClick = nullptr;
}
