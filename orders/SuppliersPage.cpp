/*
 * Keeps the supplier offers of one part variant: reads them from bauteiladr, lets them be edited
 * in a grid and in bound fields, and passes them on to ordering, price charts and web shops. The
 * constructor sets up the dataset and its event handlers first, then builds and wires the widgets
 * if it was given a sheet. Dataset changes run into dsBAdrDataChange, which brings combo, buttons,
 * links, pictures and sums in line with the current row. The variant comes from the parts page's
 * list through PageServices() and from CurrentVariantChanged; both lead to reopening the query
 * with a new parameter.
 */
#include "orders/SuppliersPage.h"
#include "print/templates/PrintButton.h"

#include "orders/OrdersPage.h"
#include "orders/fChart.h"

#include "orders/uBestell.h"

#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "db/AppContext.h"
#include "common/GridEditors.h"
#include "online/uBrowserLinks.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "db/AppEvents.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "documents/TBildList.h"
#include "online/fWebShop.h"
#include "online/uWebabfrage.h"
#include "db/PageServices.h"
#include "common/FieldTexts.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;

namespace {

QString SupplierPrice(double v) { return FormatPrice(v); }

// Returns 0 for a missing, closed or empty dataset, so callers test for "no current row" with a
// comparison against 1 or 0 and need no checks of their own.
qint64 CurrentID(TDataSet* ds)
{
    return ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// False for a missing field and for NULL, zero and negative values. The price calculation divides
// only after this test has passed for the quantity.
bool Positive(TField* f) { return f && !f->IsNull() && f->AsFloat() > 0; }

// The parts page's lists, as it offers them (nullptr while it has none).
TDataSet* Variants()
{
    const auto& list = PageServices().Parts.VariantList;
    return list ? list() : nullptr;
}

TDataSet* PartList()
{
    const auto& list = PageServices().Parts.PartList;
    return list ? list() : nullptr;
}

// Asks the parts page for the variant's display text. If that service was not set, the gap is
// reported and the text stays empty, so the caller can show the result either way.
QString VariantCaseText(qint64 variant)
{
    const auto& text = PageServices().Parts.VariantCaseText;
    if (text) return text(variant);
    ReportMissingService(QStringLiteral("Parts"), QStringLiteral("VariantCaseText"));
    return {};
}

// Adds a field and sets only what is given: a null label, a width of 0 or a null format leaves the
// field's own default. Labels are read as UTF-8 because they hold umlauts, while names and formats
// are plain Latin-1.
TField* ListDef(TDataSet* ds, const char* name, TFieldType type, int size, const char* label, int width, bool visible = true,
                bool readOnly = false, const char* format = nullptr)
{
    TField* f = ds->AddField(QLatin1String(name), type, size);
    if (label) f->SetDisplayLabel(QString::fromUtf8(label));
    if (width > 0) f->SetDisplayWidth(width);
    f->SetVisible(visible);
    f->SetReadOnly(readOnly);
    if (format) f->DisplayFormat = QLatin1String(format);
    return f;
}

}  // namespace

// The order matters here: CreateDataset must come before the field definitions and handlers, and
// Build before Wire, which connects the widgets Build made. Without a sheet the dataset and its
// rules still work, which is why the handlers test widget pointers before using them.
TSuppliersPage::TSuppliersPage(QWidget* tabBLief, QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SuppliersPage"));
    // Null when the parent is some other object; the refresh of the order lines after a delete is
    // then skipped.
    orders_ = dynamic_cast<TOrdersPage*>(parent);
    QWidget* window = AppContext().MainWindow;
    // True if the parent is the main window or a direct child of it. It decides whether the
    // application's read-only mode applies, whether the list is offered to other pages and whether
    // the orders tab is refreshed.
    inMain_ = window && parent && (parent == window || parent->parent() == window);
    tab_ = tabBLief;
    // A page of a QTabWidget sits in an internal stacked widget, so the tab widget is two parents
    // up. If the sheet is not yet in a tab widget at this point, pages_ stays null and
    // SheetShown() returns false from then on.
    if (tabBLief && tabBLief->parentWidget()) pages_ = qobject_cast<QTabWidget*>(tabBLief->parentWidget()->parentWidget());
    CreateDataset();
    TZQuery* a = qBAdr.get();
    // The columns the page writes besides those the parts page shows.
    auto def = [&](const char* name, TFieldType type, const char* label, int width, bool visible, const char* format) {
        // CreateDataset has already defined some of the fields, so an existing one is adjusted and
        // only a missing one is added. New fields start with size 0, hence the separate SetSize
        // for the text field IDGUID.
        TField* f = a->FindField(QLatin1String(name));
        if (!f) f = a->AddField(QLatin1String(name), type, 0);
        if (label) f->SetDisplayLabel(QString::fromUtf8(label));
        if (width) f->SetDisplayWidth(width);
        f->SetVisible(visible);
        if (format) f->DisplayFormat = QLatin1String(format);
        return f;
    };
    TField* epMenge = def("EPMenge", TFieldType::ftInteger, "Ab Menge", 7, true, nullptr);
    def("DivMenge", TFieldType::ftFloat, "Stückelung", 7, true, "0.####");
    def("EPreisM", TFieldType::ftFloat, "Preis für Menge", 8, false, "0.00###");
    def("MengeEP", TFieldType::ftFloat, "Menge für Preis", 8, false, "0.####");
    def("Adr_ID", TFieldType::ftInteger, "Adresse ID", 0, false, nullptr);
    def("Bauteil_ID", TFieldType::ftInteger, "Bauteil", 0, false, nullptr);
    def("BauteilVariante_ID", TFieldType::ftInteger, "Variante ID", 0, false, nullptr);
    def("Foto_ID", TFieldType::ftInteger, nullptr, 0, false, nullptr);
    def("IDGUID", TFieldType::ftString, nullptr, 0, false, nullptr)->SetSize(38);
    def("IDGUIDT", TFieldType::ftFloat, nullptr, 0, false, nullptr);
    def("AendDatum", TFieldType::ftDateTime, nullptr, 0, false, nullptr);
    def("Geloescht", TFieldType::ftInteger, nullptr, 0, false, nullptr);
    epMenge->SetIndex(2);
    // The query joins three tables, but changes are to be written to this one only; Lieferant and
    // the article numbers come from the joined tables.
    a->UpdateTable = QStringLiteral("bauteiladr");
    // "Lieferant" stays open to the grid: its editor is the copy of cboAdr, which writes Adr_ID.
    for (const char* n : {"ID", "WDatum", "Bauteil_ID", "BauteilVariante_ID", "Foto_ID", "ArtikelNr", "ArtikelNr2"})
        if (TField* f = a->FindField(QLatin1String(n))) f->SetReadOnly(true);
    a->BeforeClose = qryBeforeClose;
    a->BeforeCancel = qryBeforeCancel;
    // A row needs a variant to belong to. Without a current one the insert is aborted before a new
    // record exists.
    a->BeforeInsert = [this](TDataSet*) {
        if (CurrentID(Variants()) < 1) {
            ErrMsgClear();
            throw EAbort();
        }
    };
    // Part and variant are taken from the rows the parts page's lists stand on at this moment.
    // Adr_ID starts at 0, meaning no supplier chosen yet, and BeforePost refuses the row until
    // that changes.
    a->OnNewRecord = [this](TDataSet* ds) {
        auto set = [&](const char* n, const QVariant& v) {
            TField* f = ds->FieldByName(QLatin1String(n));
            // Bauteil_ID and BauteilVariante_ID are read-only to the user, so the lock is lifted
            // for this one write and then put back as it was found.
            const bool ro = f->ReadOnly();
            f->SetReadOnly(false);
            f->SetValue(v);
            f->SetReadOnly(ro);
        };
        set("Bauteil_ID", CurrentID(PartList()));
        set("BauteilVariante_ID", CurrentID(Variants()));
        set("Adr_ID", 0);
        set("VPEMenge", 1.0);
        set("EPMenge", 1);
        set("DivMenge", 1.0);
    };
    // Checks and completes the row before it is stored: first the part, then the supplier, then
    // the quantities, and last the derived price. The shared qryBeforePost runs at the end so that
    // it sees the final values.
    a->BeforePost = [this](TDataSet* ds) {
        TField* part = ds->FieldByName(QStringLiteral("Bauteil_ID"));
        if (part->AsLargeInt() < 1) {
            part->SetReadOnly(false);
            part->SetAsInteger(CurrentID(PartList()));
            part->SetReadOnly(true);
        }
        // A row without a supplier orders from nobody: it is not stored, the user picks one.
        if (ds->FieldByName(QStringLiteral("Adr_ID"))->AsLargeInt() < 1) {
            // Brings the sheet into view before asking, because the post may have been triggered
            // from another page. The focus is requested before the message is shown, and Abort()
            // then stops the post, so the row stays in edit.
            if (inMain_ && tab_) ShowTabSheet(tab_);
            else if (tab_ && pages_ && pages_->currentWidget() != tab_) pages_->setCurrentWidget(tab_);
            if (cboAdr && AppContext().SetFocusLater) AppContext().SetFocusLater(cboAdr);
            ShowMessage(QStringLiteral("Bitte Lieferant auswählen!"));
            ErrMsgClear();
            Abort();
        }
        TField* ep = ds->FieldByName(QStringLiteral("EPMenge"));
        // Only values that are present are corrected: a minimum quantity of 0 becomes 1 and a pack
        // size of 0 or less becomes 1, while NULL stays NULL.
        if (!ep->IsNull() && ep->AsFloat() < 1) ep->SetAsInteger(1);
        TField* vpe = ds->FieldByName(QStringLiteral("VPEMenge"));
        if (!vpe->IsNull() && vpe->AsFloat() <= 0) vpe->SetAsFloat(1);
        // Recalculates EPreis once more, so that a price typed for a quantity is stored together
        // with the unit price that follows from it.
        qBAdrEPreisMChange();
        qryBeforePost(ds);
    };
    a->BeforeDelete = [this](TDataSet* ds) {
        qryBeforeDelete(ds);
        // Open lines lose the block that used the row; ordered and archived ones keep their data.
        const qint64 r = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        TZConnection* db = ds == qBAdr.get() ? qBAdr->Connection : nullptr;
        // This pass must run first, because it finds the lines by the link that the next pass
        // clears. If row 42 fills block 2 of an open line and UseLief12 is 2, the line ends up
        // with UseLief12 = 0, that is, with no block chosen.
        for (int b = 1; b <= 2; ++b) {
            const QString n = QString::number(b);
            db->ExecuteDirect(QStringLiteral("UPDATE bestellen SET UseLief12 = 0 WHERE Lief%1_BauteilAdr_ID = ? AND UseLief12 = %1 AND Status = 0 AND (Archiv=0 OR Archiv IS NULL)").arg(n), {r});
        }
        // Now the block itself is emptied on open lines: link, supplier, price and order number
        // go, the total becomes 0 and the pack quantity falls back to the line's own Menge.
        for (int b = 1; b <= 2; ++b) {
            const QString n = QString::number(b);
            db->ExecuteDirect(QStringLiteral("UPDATE bestellen SET Lief%1_BauteilAdr_ID = NULL, Lief%1_Adr_ID = NULL, Lief%1_MengeVPE = Menge, "
                                             "Lief%1_EPreis = NULL, Lief%1_GPreis = 0, Lief%1_BestellNr = NULL "
                                             "WHERE Lief%1_BauteilAdr_ID = ? AND Status = 0 AND (Archiv=0 OR Archiv IS NULL)").arg(n), {r});
        }
        // Lines that are ordered or archived lose only the link to the row about to disappear;
        // supplier, price and order number remain as a record of what was ordered.
        for (int b = 1; b <= 2; ++b)
            db->ExecuteDirect(QStringLiteral("UPDATE bestellen SET Lief%1_BauteilAdr_ID = NULL WHERE Lief%1_BauteilAdr_ID = ? AND (Status > 0 OR Archiv = 1)")
                                  .arg(b), {r});
    };
    // Shared by post, cancel, open and delete: each of them ends any editing, so the save and
    // cancel buttons go off and the details are brought up to date. The buttons are null when the
    // page was built without a sheet.
    auto after = [this](TDataSet*) {
        if (spBSave2) spBSave2->setEnabled(false), spBAbort2->setEnabled(false);
        dsBAdrDataChange();
    };
    a->AfterPost = after;
    a->AfterCancel = after;
    a->AfterDelete = [this, after](TDataSet* ds) {
        after(ds);
        // The orders tab shows the lines whose block the row filled: they changed with it.
        TOrdersPage* orders = inMain_ ? orders_ : nullptr;
        // An order line being edited is left alone, since reading the query again would disturb
        // the entry.
        if (orders && orders->qBestell->Active() && !orders->qBestell->IsEditing()) {
            RefreshQuery(orders->qBestell.get());
            orders->LastBestellID = -1;
            orders->dsBestellDataChange(nullptr);
        }
    };
    a->AfterOpen = after;
    a->AfterEdit = [this](TDataSet*) {
        if (spBSave2) spBSave2->setEnabled(true), spBAbort2->setEnabled(true);
    };
    // Copies the handler, so it has to stand after the assignment to AfterEdit.
    a->AfterInsert = a->AfterEdit;
    dsBAdr->OnDataChange = [this](TDataSource*, TField* f) {
        // Prices derive from EPreisM and MengeEP; the combo and the buttons follow Adr_ID.
        if (f && f->FieldName().compare(QLatin1String("EPreisM"), Qt::CaseInsensitive) != 0 &&
            f->FieldName().compare(QLatin1String("MengeEP"), Qt::CaseInsensitive) != 0 &&
            f->FieldName().compare(QLatin1String("Adr_ID"), Qt::CaseInsensitive) != 0)
            return;
        CallGuarded([this] { dsBAdrDataChange(); });
    };
    if (tab_) {
        Build();
        Wire();
    }
    if (inMain_) {
        // Offers the list to other pages. The callback captures this page, so the destructor has
        // to withdraw it.
        TPartSheetService& offer = PageServices().PartSuppliers;
        offer.Owner = this;
        offer.List = [this]() -> TDataSet* { return qBAdr.get(); };
        AppContext().RegisterQuery(qBAdr.get());
    }
}

// Sets up the query and the columns shown first. The constructor adds the remaining fields
// afterwards and relies on finding these by name.
void TSuppliersPage::CreateDataset()
{
    using FT = TFieldType;
    qBAdr = std::make_unique<TZQuery>(QStringLiteral("qBAdr"));
    dsBAdr = std::make_unique<TDataSource>(qBAdr.get(), QStringLiteral("dsBAdr"));
    TZQuery* a = qBAdr.get();
    a->Connection = AppContext().DB;
    // Left joins keep a supplier row in the list even if its address or variant record is gone.
    // The ID as second sort key gives several rows of the same supplier, for instance price steps,
    // a stable order.
    a->SQL.SetText(QStringLiteral(
        "SELECT s.*, a.Bezeichnung AS Lieferant, l.ArtikelNr, l.ArtikelNr2 FROM bauteiladr s\nLEFT JOIN adr a ON (a.ID = s.Adr_ID)\n"
        "LEFT JOIN bauteilvariante l ON (l.ID = s.BauteilVariante_ID)\n"
        "WHERE s.BauteilVariante_ID = :bauteilvarianteID\nORDER BY a.Bezeichnung, s.ID"));
    a->BeforeOpen = qryBeforeOpen;
    ListDef(a, "ID", FT::ftInteger, 0, nullptr, 0, false);
    // The name is chosen in the grid's copy of the supplier combo; the article numbers are the variant's.
    ListDef(a, "Lieferant", FT::ftString, 100, nullptr, 20);
    ListDef(a, "BestellNr", FT::ftString, 50, "Bestellnr.", 14);
    ListDef(a, "EPreis", FT::ftFloat, 0, nullptr, 8, true, false, "0.00###");
    ListDef(a, "VPEMenge", FT::ftFloat, 0, "VPE", 6, true, false, "0.####");
    ListDef(a, "Rabatt", FT::ftFloat, 0, nullptr, 6, true, false, "0.##");
    ListDef(a, "WDatum", FT::ftDate, 0, "Datum", 10);
    ListDef(a, "Bemerkung", FT::ftMemo, 0, nullptr, 24)->OnGetText = qBeschreibungGetText;
    ListDef(a, "ArtikelNr", FT::ftString, 50, "Lager ArtikelNr", 14, true, true);
    ListDef(a, "ArtikelNr2", FT::ftString, 50, "Lager ArtikelNr2", 14, true, true);
}

// Tells whether the sheet is the selected page of its tab widget, not whether it is visible on
// screen: the answer can be true while another main page covers it.
bool TSuppliersPage::SheetShown() const { return tab_ && pages_ && pages_->currentWidget() == tab_; }

// Reopens the list for another variant. Nothing happens if it is already open for that one, so
// repeated notices cost no read and do not move the current row; a closed list is opened even if
// the variant is the same.
void TSuppliersPage::FollowVariant(qint64 variant)
{
    TZQuery* a = qBAdr.get();
    if (a->Active() && a->ParamByName(QStringLiteral("bauteilvarianteID"))->Value().toLongLong() == variant) return;
    // A row being entered on the sheet in view stays.
    if (a->IsEditing() && SheetShown()) return;
    a->Close();
    a->ParamByName(QStringLiteral("bauteilvarianteID"))->SetValue(variant);
    a->Open();
}

// The handlers capture this page, and the dataset is destroyed only after this body has run. They
// are removed here so that closing it then cannot call back into a half-destroyed page.
TSuppliersPage::~TSuppliersPage()
{
    // Withdraws the offer only if it is still this page's own; a page that has registered since
    // keeps its entry.
    if (PageServices().PartSuppliers.Owner == this) PageServices().PartSuppliers = TPartSheetService();
    TZQuery* a = qBAdr.get();
    if (!a) return;
    for (TDataSet::Event* e : {&a->BeforeInsert, &a->OnNewRecord, &a->BeforePost, &a->BeforeDelete, &a->AfterPost,
                               &a->AfterCancel, &a->AfterDelete, &a->AfterOpen, &a->AfterEdit, &a->AfterInsert})
        *e = nullptr;
    a->BeforeClose = nullptr;
    a->AfterScroll = nullptr;
    if (dsBAdr) dsBAdr->OnDataChange = nullptr;
}

void TSuppliersPage::Build()
{
    QWidget* tab = tab_;
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(4, 4, 4, 4);
    // Supplier rows are edited in place too; the grid takes read-only from its data source.
    grdBLief = new TDBGrid(tab, QStringLiteral("grdBLief"));
    grdBLief->SetDataSource(dsBAdr.get());
    grdBLief->SetReadOnly(false);
    // Row selection is switched off along with switching editing on, because a grid that selects
    // whole rows does not open an editor in a cell.
    grdBLief->SetOptions((grdBLief->Options() | dgEditing) & ~dgRowSelect);
    l->addWidget(grdBLief);
    auto* bar = new QHBoxLayout;
    spBNew2 = Button(tab, "spBNew2", QStringLiteral("Neu"), QStringLiteral("Neuer Datensatz"));
    spBSave2 = Button(tab, "spBSave2", QStringLiteral("Speichern"));
    spBAbort2 = Button(tab, "spBAbort2", QStringLiteral("Abbrechen"));
    spBDelete2 = Button(tab, "spBDelete2", QStringLiteral("Löschen"));
    spBCopy2 = Button(tab, "spBCopy2", QStringLiteral("Kopie"), QStringLiteral("Kopiere Datensatz"));
    spBPrint2 = Button(tab, "spBPrint2", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    // Stays off until dsBAdrDataChange finds the dataset open.
    spBPrint2->setEnabled(false);
    WirePrintClick(spBPrint2, qBAdr.get());  // the right click opens popBInfo (shell)
    spGotoLager = Button(tab, "spGotoLager", QStringLiteral("Variante"), QStringLiteral("Gehe zu Gehäuse/Variante"));
    spGotoLiefOnline = Button(tab, "spGotoLiefOnline", QStringLiteral("www"), QStringLiteral("Gehe zu Homepage Lieferant"));
    btnBestellBauteil3 = Button(tab, "btnBestellBauteil3", QStringLiteral("Bestellvorschlag"),
                                QStringLiteral("Bauteil in Bestellvorschlag übernehmen"));
    for (QToolButton* b : {spBNew2, spBSave2, spBAbort2, spBDelete2, spBCopy2, spBPrint2}) bar->addWidget(b);
    bar->addSpacing(12);
    spBChart = Button(tab, "spBChart", QStringLiteral("Preis Chart"), QStringLiteral("Preis Chart"));
    spBLiefWeb = Button(tab, "spBLiefWeb", QStringLiteral("Webabfrage"), QStringLiteral("Preise und Daten beim Web-Shop abfragen"));
    for (QToolButton* b : {spGotoLager, spGotoLiefOnline, btnBestellBauteil3, spBChart, spBLiefWeb}) bar->addWidget(b);
    // Nexar price search (online services connect it)
    spBLiefNexar = Button(tab, "spBLiefNexar", QStringLiteral("Nexar"), QStringLiteral("Öffne Nexar Preisabfrage"));
    bar->addWidget(spBLiefNexar);
    spBLiefOctopart = Button(tab, "spBLiefOctopart", QStringLiteral("Octopart"), QStringLiteral("Öffne Octopart Teileabfrage"));
    spGotoLiefArtikelNrOnline = Button(tab, "spGotoLiefArtikelNrOnline", QStringLiteral("www Art.-Nr"),
                                       QStringLiteral("Artikelnummer beim Lieferanten online"));
    bar->addWidget(spBLiefOctopart);
    bar->addWidget(spGotoLiefArtikelNrOnline);
    bar->addStretch(1);
    // The grid was added first, so the button bar is inserted at position 0 to stand above it.
    l->insertLayout(0, bar);

    auto* g = new QGridLayout;
    g->setHorizontalSpacing(6);
    // Makes an edit bound to one field of the current row; a width of 0 leaves it free to grow.
    auto edit = [&](const char* name, const char* field, int width) {
        auto* e = new TDBEdit(tab, QLatin1String(name));
        e->SetDataSource(dsBAdr.get());
        e->SetDataField(QLatin1String(field));
        if (width) e->setMaximumWidth(width);
        return e;
    };
    auto label = [&](const QString& t, QWidget* buddy) { return formbuild::Label(tab, t, buddy, nullptr, formbuild::kLabelRight); };
    // Unlike the edits, this combo is not bound to the dataset. dsBAdrDataChange fills it and sets
    // it to the row's supplier, and cboAdrChange writes the user's choice back to Adr_ID.
    cboAdr = new QComboBox(tab);
    cboAdr->setObjectName(QStringLiteral("cboAdr"));
    cboAdr->setMinimumWidth(200);
    dbedLiefBestNr = edit("dbedLiefBestNr", "BestellNr", 0);
    dbedLiefEPMenge = edit("dbedLiefEPMenge", "EPMenge", 80);
    dbedLiefEPreis = edit("dbedLiefEPreis", "EPreis", 90);
    dbedLiefEPreisM = edit("dbedLiefEPreisM", "EPreisM", 90);
    dbedLiefMengeEP = edit("dbedLiefMengeEP", "MengeEP", 80);
    dbedLiefVPE = edit("dbedLiefVPE", "VPEMenge", 80);
    dbedLiefDiv = edit("dbedLiefDiv", "DivMenge", 80);
    dbedLiefRabatt = edit("dbedLiefRabatt", "Rabatt", 70);
    lbBLiefSum = new QLabel(tab);
    lbBLiefSum->setObjectName(QStringLiteral("lbBLiefSum"));
    g->addWidget(label(QStringLiteral("Lieferant:"), cboAdr), 0, 0);
    spGotoAdr = Button(tab, "spGotoAdr", QStringLiteral("→"), QStringLiteral("Gehe zu Adresse"));
    {
        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(cboAdr, 1);
        h->addWidget(spGotoAdr);
        g->addLayout(h, 0, 1);
    }
    g->addWidget(label(QStringLiteral("Bestell-Nr:"), dbedLiefBestNr), 0, 2);
    g->addWidget(dbedLiefBestNr, 0, 3);
    g->addWidget(label(QStringLiteral("Ab Menge:"), dbedLiefEPMenge), 0, 4);
    g->addWidget(dbedLiefEPMenge, 0, 5);
    g->addWidget(label(QStringLiteral("EPreis:"), dbedLiefEPreis), 0, 6);
    g->addWidget(dbedLiefEPreis, 0, 7);
    g->addWidget(lbBLiefSum, 0, 8);
    g->addWidget(label(QStringLiteral("VPE:"), dbedLiefVPE), 1, 0);
    g->addWidget(dbedLiefVPE, 1, 1, Qt::AlignLeft);
    g->addWidget(label(QStringLiteral("Stückelung:"), dbedLiefDiv), 1, 2);
    g->addWidget(dbedLiefDiv, 1, 3, Qt::AlignLeft);
    g->addWidget(label(QStringLiteral("Preis:"), dbedLiefEPreisM), 1, 4);
    g->addWidget(dbedLiefEPreisM, 1, 5);
    g->addWidget(label(QStringLiteral("für Menge:"), dbedLiefMengeEP), 1, 6);
    g->addWidget(dbedLiefMengeEP, 1, 7);
    g->addWidget(label(QStringLiteral("Rabatt %:"), dbedLiefRabatt), 1, 8);
    g->addWidget(dbedLiefRabatt, 1, 9);
    edLagerCase = new QLineEdit(tab);
    edLagerCase->setObjectName(QStringLiteral("edLagerCase"));
    edLagerCase->setReadOnly(true);
    edLagerCase->setFocusPolicy(Qt::ClickFocus);
    g->addWidget(label(QStringLiteral("Variante:"), edLagerCase), 2, 0);
    g->addWidget(edLagerCase, 2, 1, 1, 3);
    g->setColumnStretch(3, 1);
    l->addLayout(g);
    // The row's remark and pictures below the list; without own pictures the variant's show as links.
    auto* lower = new QHBoxLayout;
    DBMemoBLief = new TDBMemo(tab, QStringLiteral("DBMemoBLief"));
    DBMemoBLief->SetDataSource(dsBAdr.get());
    DBMemoBLief->SetDataField(QStringLiteral("Bemerkung"));
    DBMemoBLief->setMaximumHeight(80);
    lower->addWidget(label(QStringLiteral("Bemerkung:"), DBMemoBLief), 0, Qt::AlignTop);
    lower->addWidget(DBMemoBLief, 1);
    panBauteilAdr = new QWidget(tab);
    panBauteilAdr->setObjectName(QStringLiteral("panBauteilAdr"));
    panBauteilAdr->setMinimumSize(200, 80);
    lower->addWidget(panBauteilAdr, 1);
    l->addLayout(lower);
    BildBauteilAdr = AddBildList(panBauteilAdr, qBAdr.get(), QStringLiteral("BildBauteilAdr"));
    // Follows the order of entry rather than the order of creation: price and pack size come
    // before the price for a quantity. Each call links one pair, so a field put in between needs
    // both neighbouring calls changed.
    QWidget::setTabOrder(cboAdr, dbedLiefBestNr);
    QWidget::setTabOrder(dbedLiefBestNr, dbedLiefEPMenge);
    QWidget::setTabOrder(dbedLiefEPMenge, dbedLiefEPreis);
    QWidget::setTabOrder(dbedLiefEPreis, dbedLiefVPE);
    QWidget::setTabOrder(dbedLiefVPE, dbedLiefDiv);
    QWidget::setTabOrder(dbedLiefDiv, dbedLiefEPreisM);
    QWidget::setTabOrder(dbedLiefEPreisM, dbedLiefMengeEP);
    QWidget::setTabOrder(dbedLiefMengeEP, dbedLiefRabatt);
}

// Connects the widgets to the page and the page to the application's events. Handlers that can
// fail run inside CallGuarded, because an exception must not escape into Qt's event loop.
void TSuppliersPage::Wire()
{
    TRecordToolbar& tb = RecordToolbar();
    tb.Register(QStringLiteral("tabBLief"), qBAdr.get());
    tb.Bind(spBNew2, TRecordToolbar::acNew);
    tb.Bind(spBSave2, TRecordToolbar::acSave);
    tb.Bind(spBAbort2, TRecordToolbar::acAbort);
    tb.Bind(spBDelete2, TRecordToolbar::acDelete);
    tb.Bind(spBCopy2, TRecordToolbar::acCopy);
    // Nothing is being edited yet; AfterEdit and AfterInsert switch these two on, and the shared
    // after handler switches them off.
    for (QToolButton* b : {spBSave2, spBAbort2}) b->setEnabled(false);
    connect(spGotoLiefOnline, &QToolButton::clicked, this, [this] { CallGuarded([this] { spGotoLiefOnlineClick(); }); });
    connect(btnBestellBauteil3, &QToolButton::clicked, this, [this] { CallGuarded([this] { btnBestellBauteil3Click(); }); });
    connect(spBChart, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBChartClick(); }); });
    connect(spBLiefWeb, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBLiefWebClick(); }); });
    {
        // A handler installed earlier is kept and called first. Assigning a new one outright would
        // silently drop it.
        TDataSet::Event before = qBAdr->AfterScroll;
        qBAdr->AfterScroll = [this, before](TDataSet* ds) {
            if (before) before(ds);
            SetBtnWebshop();
        };
    }
    connect(spGotoLager, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            const qint64 v = qBAdr->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
            if (v > 0) Navigator().Go(TNavTarget::Variant, v, qBAdr->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt());
        });
    });
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // moving through the rows does not write to Adr_ID.
    connect(cboAdr, &QComboBox::activated, this, [this](int) { CallGuarded([this] { cboAdrChange(); }); });
    {
        // Reads the combo's present handlers and replaces just the key handler, so that the others
        // survive.
        TComboEvents keys = ComboEvents(cboAdr);
        keys.OnKeyDown = [this](QComboBox*, int key, Qt::KeyboardModifiers mods) { return cboBAdrKeyDown(key, mods); };
        SetComboEvents(cboAdr, keys);
    }
    connect(spBLiefOctopart, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            TDataSet* a = qBAdr.get();
            if (a->Active() && !a->IsEmpty()) OctopartOpen(a->FieldByName(QStringLiteral("BestellNr")));
        });
    });
    connect(spGotoLiefArtikelNrOnline, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            TDataSet* a = qBAdr.get();
            if (!a->Active() || a->IsEmpty()) return;
            // Looks up the page by the variant's article number, whereas the "www" button prefers
            // the supplier's order number.
            const QString nr = SupplierRowArtikelNr();
            const QString url = GetUrlBestnr(qBAdr->Connection, a->FieldByName(QStringLiteral("Adr_ID"))->AsLargeInt(), nr);
            OpenArticlePage(url, OpenLink, true);
        });
    });
    // A derived price (price for a quantity) is not typed: its cell is grey as its edit.
    grdBLief->OnDrawColumnCell = [](TDBGrid* grid, const QRect& rect, int, TField* field, TGridDrawState state,
                                           TGridCanvas& canvas) {
        SetGridDrawFocusRect(grid, rect, state, canvas);
        // The same condition under which qBAdrEPreisMChange locks the price, tested here for the
        // row being drawn. Selected and focused cells keep their highlight colour.
        if (field && !state.Selected && !state.Focused &&
            field->FieldName().compare(QLatin1String("EPreis"), Qt::CaseInsensitive) == 0) {
            TDataSet* row = field->DataSet();
            TField* m = row->FindField(QStringLiteral("MengeEP"));
            TField* pm = row->FindField(QStringLiteral("EPreisM"));
            if (m && pm && !m->IsNull() && !pm->IsNull() && m->AsFloat() > 0 && pm->AsFloat() > 0)
                canvas.BrushColor = clBtnFace;
        }
        SetGridDrawColor(grid, field, state, canvas, true, false);
        SetGridDrawColorSort(grid, field, state, canvas);
    };
    grdBLief->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) {
        CallGuarded([&] { grdBLiefSelectEditor(f, editor); });
    };
    connect(spGotoAdr, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            spGotoAdr->parentWidget()->setFocus();
            GotoAdrOf(qBAdr.get());
        });
    });
    // The list follows the variant shown: when the page comes up and when the variant list moves.
    QPointer<TSuppliersPage> self(this);
    // Does for the sheet coming into view what FollowVariant does for a notice. With no current
    // variant the ID is 0 and the list is opened for that. A row in edit is not disturbed.
    auto ensure = [self] {
        if (!self || !self->SheetShown()) return;
        TZQuery* a = self->qBAdr.get();
        const qint64 v = CurrentID(Variants());
        if (a->Active() && a->ParamByName(QStringLiteral("bauteilvarianteID"))->Value().toLongLong() == v) return;
        if (a->IsEditing()) return;
        a->Close();
        a->ParamByName(QStringLiteral("bauteilvarianteID"))->SetValue(v);
        a->Open();
    };
    if (pages_) connect(pages_, &QTabWidget::currentChanged, this, [ensure](int) { CallGuarded(ensure); });
    // Shown: suppliers entered meanwhile (by another workstation too) are offered, the details follow the row,
    // and the supplier choice (read-only: the order number) takes the focus.
    auto refillSuppliers = [self] {
        if (!self || !self->tab_ || !self->tab_->isVisible()) return;
        self->cboAdr->clear();
        self->dsBAdrDataChange();
    };
    // Qt calls the slots of a signal in the order of their connection, so ensure has already
    // opened the right variant's list when this one runs. Swapped, the details would first be
    // worked out for the former variant's row.
    if (pages_) connect(pages_, &QTabWidget::currentChanged, this, [self, refillSuppliers](int) {
        CallGuarded([self, refillSuppliers] {
            if (!self || !self->SheetShown()) return;
            refillSuppliers();
            const bool ro = self->inMain_ && AppContext().ReadOnlyMode;
            if (QWidget* w = ro ? static_cast<QWidget*>(self->dbedLiefBestNr) : self->cboAdr) w->setFocus();
        });
    });
    // Coming back from another main page does not change the inner tab, so this signal is needed
    // as well. It refreshes the details without moving the focus.
    if (QTabWidget* pgMain = inMain_ ? MainPageControl(QStringLiteral("pgMain")) : nullptr)
        connect(pgMain, &QTabWidget::currentChanged, this, [refillSuppliers](int) { CallGuarded(refillSuppliers); });
    // Suppliers entered on the address tab are offered at once; the row's supplier stays chosen.
    connect(&AppEvents(), &TAppEvents::AddressesChanged, this, [self](bool contactsOnly) {
        // Contacts are never offered as suppliers, so a change that concerns only them needs no
        // reload.
        if (contactsOnly || !self || !self->cboAdr) return;
        CallGuarded([self] {
            self->cboAdr->clear();
            self->dsBAdrDataChange();
        });
    });
    connect(&AppEvents(), &TAppEvents::AddressesClosed, this, [self] {
        // Only empties the combo; the next dsBAdrDataChange with an open dataset fills it again.
        if (self && self->cboAdr) self->cboAdr->clear();
    });
    // The list follows the variant the parts page stands on.
    connect(&AppEvents(), &TAppEvents::CurrentVariantChanged, this, [self](qint64, qint64 variant) {
        if (self) CallGuarded([self, variant] { self->FollowVariant(variant); });
    });
}

// Writes the chosen supplier into the row and starts an edit if none is running. An entry without
// an ID counts as 0, no supplier: Adr_ID is then cleared, and BeforePost will not store the row.
void TSuppliersPage::cboAdrChange()
{
    TZQuery* a = qBAdr.get();
    if (!a->Active()) return;
    const qint64 id = std::max<qint64>(0, cboAdr->currentData().toLongLong());
    TField* f = a->FieldByName(QStringLiteral("Adr_ID"));
    // Choosing the same supplier again must not put the row into edit.
    if (id == f->AsLargeInt()) return;
    if (!a->IsEditing()) a->Edit();
    if (id) f->SetAsInteger(id);
    else f->Clear();
    // The joined name is read again only after the post: the cell shows the pick now.
    if (TField* name = a->FindField(QStringLiteral("Lieferant"))) {
        const bool ro = name->ReadOnly();
        name->SetReadOnly(false);
        if (id) name->SetAsString(cboAdr->itemText(cboAdr->findData(id)));
        else name->Clear();
        name->SetReadOnly(ro);
    }
}

// Derives the unit price from a price for a quantity: 12.50 for 100 gives an EPreis of 0.125. If
// either value is missing or not above zero, EPreis is left as it is and can be typed. The value
// is written only during an edit, but lock and colour are set for each row visited.
void TSuppliersPage::qBAdrEPreisMChange()
{
    TZQuery* a = qBAdr.get();
    if (!a->Active()) return;
    TField *pm = a->FieldByName(QStringLiteral("EPreisM")), *me = a->FieldByName(QStringLiteral("MengeEP"));
    TField* ep = a->FieldByName(QStringLiteral("EPreis"));
    const bool derived = Positive(pm) && Positive(me);
    if (derived && a->IsEditing()) {
        const double v = pm->AsFloat() / me->AsFloat();
        // Writes only a real difference, so an unchanged price does not count as another
        // modification.
        if (ep->IsNull() || ep->AsFloat() != v) {
            // An earlier call may have locked the field, so it is opened for this write; the lock
            // is set again below according to the current state.
            ep->SetReadOnly(false);
            ep->SetAsFloat(v);
        }
    }
    ep->SetReadOnly(derived);
    if (dbedLiefEPreis) {
        dbedLiefEPreis->SetReadOnly(derived);
        QPalette p = dbedLiefEPreis->palette();
        // A locked price takes the button colour as background, and a free one returns to the
        // application's default rather than to whatever the edit had before.
        p.setColor(QPalette::Base, derived ? dbedLiefEPreis->palette().color(QPalette::Button) : QPalette().color(QPalette::Base));
        dbedLiefEPreis->setPalette(p);
    }
}

// Brings everything outside the bound fields in line with the current row. It runs for opened,
// closed and empty lists and during edits, so each part checks what it needs; it can be called at
// any time without changing the row, apart from the derived price during an edit.
void TSuppliersPage::dsBAdrDataChange()
{
    if (!tab_) return;
    TZQuery* a = qBAdr.get();
    const bool open = a->Active();
    // A first row being entered counts as a row even though the list is still empty, so its
    // supplier can be chosen.
    const bool empty = !open || (a->IsEmpty() && !a->IsEditing());
    // A page outside the main window ignores the application's read-only mode, but a read-only
    // connection locks it as well.
    const bool ro = !open || (inMain_ && AppContext().ReadOnlyMode) || a->Connection->ReadOnly;
    auto f = [&](const char* n) { return a->FieldByName(QLatin1String(n)); };
    if (cboAdr && open) {
        // Suppliers only: addresses marked so, contacts never.
        if (cboAdr->count() == 0) Fillcbo(QStringLiteral("adr"), cboAdr, QStringLiteral("(ID_ID IS NULL OR ID_ID=0) AND Lieferant=1"));
        // Keeps the combo's change signals from firing while it merely follows the row.
        const QSignalBlocker block(cboAdr);
        // findData returns -1 for an address not in the list, for example one no longer marked as
        // a supplier. The first entry is then shown, while Adr_ID in the row stays untouched.
        const int i = empty ? 0 : cboAdr->findData(f("Adr_ID")->AsLargeInt());
        cboAdr->setCurrentIndex(i > 0 ? i : 0);
        cboAdr->setEnabled(!ro && !empty);
    }
    if (spBNew2) {
        // The same condition BeforeInsert enforces, shown in advance on the button.
        spBNew2->setEnabled(!ro && CurrentID(Variants()) > 0);
        spBCopy2->setEnabled(!ro && !empty);
        spBDelete2->setEnabled(!ro && !empty);
        spGotoLager->setEnabled(!empty && f("BauteilVariante_ID")->AsLargeInt() > 0);
        spGotoAdr->setEnabled(!empty && f("Adr_ID")->AsLargeInt() > 0);
        // A blocked variant (status 7) is not ordered.
        const TDataSet* v = Variants();
        const bool blocked = v && v->Active() && !v->IsEmpty() && v->FieldByName(QStringLiteral("Status"))->AsInteger() == 7;
        btnBestellBauteil3->setEnabled(!ro && !empty && !a->ReadOnly() && !blocked);
        spBLiefOctopart->setEnabled(!empty && !f("BestellNr")->AsString().trimmed().isEmpty());
        spBChart->setEnabled(!empty);
        spBPrint2->setEnabled(open);
    }
    UrlLiefOnline.clear();
    if (!empty && f("Adr_ID")->AsLargeInt() > 0) {
        // Takes the text in the edit rather than the field, so a number that is typed but not yet
        // taken over already counts.
        QString nr = dbedLiefBestNr ? dbedLiefBestNr->text().trimmed() : f("BestellNr")->AsString().trimmed();
        // Without an order number the variant's article number, as its sheet shows it.
        if (TDataSet* v = Variants(); nr.isEmpty() && v && v->Active() && !v->IsEmpty())
            nr = v->FieldByName(QStringLiteral("ArtikelNr"))->AsString().trimmed();
        UrlLiefOnline = GetUrlBestnr(a->Connection, f("Adr_ID")->AsLargeInt(), nr);
    }
    if (spGotoLiefOnline) spGotoLiefOnline->setEnabled(!UrlLiefOnline.isEmpty());
    if (TBildList* b = BildBauteilAdr) {
        // A new row has no pictures of its own yet and asks for picture 0; the variant's picture
        // ID is passed along separately. With no row both are 0.
        const qint64 variant = empty ? 0 : f("BauteilVariante_ID")->AsLargeInt();
        b->SetFotoID(false, empty || a->State() == dsInsert ? 0 : f("Foto_ID")->AsLargeInt(), 0, 0,
                     variant > 0 ? b->GetBVarianteFotoID(variant) : 0, 0, 0, QString());
    }
    if (spGotoLiefArtikelNrOnline)
        spGotoLiefArtikelNrOnline->setEnabled(!UrlLiefOnline.isEmpty() && !SupplierRowArtikelNr().isEmpty());
    if (edLagerCase) {
        const QString text = empty ? QString() : VariantCaseText(f("BauteilVariante_ID")->AsLargeInt());
        edLagerCase->setText(text);
        edLagerCase->setCursorPosition(0);
    }
    if (lbBLiefSum) {
        QString t;
        if (!empty) {
            // EPreis is the price of one pack, and EPMenge counts packs. With 10 packs at 2.50 and
            // 5 pieces per pack, the label gives 25.00 as the total and 0.50 for a single piece. A
            // pack size of 0 would divide by zero, so the pack price is shown instead.
            const double ep = f("EPreis")->AsFloat(), vpe = f("VPEMenge")->AsFloat();
            const double each = vpe != 0 ? ep / vpe : ep;
            t = QStringLiteral("= ") + SupplierPrice(std::max(1, f("EPMenge")->AsInteger()) * ep) + QStringLiteral(" / á ") + SupplierPrice(each);
        }
        lbBLiefSum->setText(t);
    }
    // Needed while browsing too: the lock on EPreis belongs to the row, and without this call it
    // would carry over from the row visited before.
    if (a->IsEditing()) qBAdrEPreisMChange();
    else if (dbedLiefEPreis && open) qBAdrEPreisMChange();
    SetBtnWebshop();
}

void TSuppliersPage::spGotoLiefOnlineClick()
{
    TRACE(QStringLiteral("spGotoLiefOnlineClick"));
    // Works the link out afresh, because an order number typed since the last row change has not
    // renewed it.
    dsBAdrDataChange();
    OpenArticlePage(UrlLiefOnline, OpenLink, true);
}

// Passes the row on to the order proposal through the Order callback; if none is set, nothing
// happens.
void TSuppliersPage::btnBestellBauteil3Click()
{
    TZQuery* a = qBAdr.get();
    if (!a->Active() || a->IsEmpty()) return;
    // Ends a pending edit first, so the quantities below are read from the stored row. If the row
    // is refused, for instance for want of a supplier, the abort also ends this method.
    a->CheckBrowseMode();
    const int e = a->FieldByName(QStringLiteral("EPMenge"))->AsInteger();
    const double v = a->FieldByName(QStringLiteral("VPEMenge"))->AsFloat();
    double q = 0;
    // Suggests the smallest quantity that reaches this price: 10 packs of 5 give 50. With one pack
    // of one piece there is nothing to suggest, and q stays 0. Missing or negative values count as
    // 1 in the product.
    if (e > 1 || (v != 1 && v > 0)) q = std::max(e, 1) * (v > 0 ? v : 1);
    if (Order)
        Order(CurrentID(PartList()), a->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(),
              a->FieldByName(QStringLiteral("ID"))->AsLargeInt(), q);
}

void TSuppliersPage::spBChartClick()
{
    TZQuery* a = qBAdr.get();
    if (!a->Active() || a->IsEmpty()) return;
    TRACE(QStringLiteral("spBChartClick"));
    const qint64 part = a->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    const qint64 variant = a->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    QString caption;
    if (TDataSet* v = Variants(); v && v->Active() && !v->IsEmpty() && v->FindField(QStringLiteral("Bezeichnung")))
        caption = v->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    const TPriceChartResult r = ShowPriceChart(tab_->window(), a->Connection, part, variant, true, caption, true);
    if (r.SelectedID <= 0) return;
    // The chart covers the part, so the row picked there may belong to another variant. If it is
    // not in this list, the navigator goes to it.
    if (!a->Locate(QStringLiteral("ID"), r.SelectedID)) Navigator().Go(TNavTarget::SupplierRow, r.SelectedID);
}

// The web query needs an order number and a supplier for whom a shop type is known; a negative
// type means there is none.
void TSuppliersPage::SetBtnWebshop()
{
    if (!spBLiefWeb) return;
    TZQuery* a = qBAdr.get();
    InitWebshop(a->Connection);
    bool on = a->Active() && !a->IsEmpty() && !a->FieldByName(QStringLiteral("BestellNr"))->AsString().isEmpty();
    on = on && WebShopTyp(a->FieldByName(QStringLiteral("Adr_ID"))->AsInteger()) >= 0;
    spBLiefWeb->setEnabled(on);
}

void TSuppliersPage::spBLiefWebClick()
{
    TRACE(QStringLiteral("TfrmMain.spBLiefWebClick"));
    TZQuery* a = qBAdr.get();
    if (!a->Active() || a->IsEmpty()) return;
    // Remembered before the dialog, because reading the variant list again below can move its
    // current row.
    const qint64 variant = CurrentID(Variants());
    a->CheckBrowseMode();
    TWebShopCall c;
    c.DB = a->Connection;
    c.BauteilID = CurrentID(PartList());
    c.RowVarianteID = a->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    c.RowAdrID = a->FieldByName(QStringLiteral("Adr_ID"))->AsInteger();
    c.RowBestellNr = a->FieldByName(QStringLiteral("BestellNr"))->AsString();
    if (TField* n = a->FindField(QStringLiteral("Lieferant"))) c.LiefName = n->AsString();
    c.Parent = tab_ ? tab_->window() : nullptr;
    c.OpenLink = OpenLink;
    // Kept for finding the row again: one supplier can have several rows that differ only in their
    // minimum quantity.
    const int epMenge = a->FieldByName(QStringLiteral("EPMenge"))->AsInteger();
    if (!ShowWebShop(c)) return;
    // Back to the variant and the supplier row of the take-over.
    if (TDataSet* v = Variants()) {
        RefreshQuery(v);
        if (variant > 0) v->Locate(QStringLiteral("ID"), variant);
    }
    // Comes after the variant list has been put back in place, since moving that list can reopen
    // this one for a different variant.
    RefreshQuery(a);
    // Searches by variant, supplier and minimum quantity instead of by ID. If the take-over
    // changed the quantity, say from 10 to 25, no row matches and the list goes to its first row.
    for (a->First(); !a->Eof(); a->Next())
        if (a->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() == c.RowVarianteID &&
            a->FieldByName(QStringLiteral("Adr_ID"))->AsInteger() == c.RowAdrID &&
            a->FieldByName(QStringLiteral("EPMenge"))->AsInteger() == epMenge)
            return;
    a->First();
}

// True for a plain arrow key while no edit is running. Qt numbers the four arrow keys in sequence,
// Left, Up, Right, Down, so the range test covers exactly these. During an edit the answer is
// false.
bool TSuppliersPage::cboBAdrKeyDown(int key, Qt::KeyboardModifiers modifiers) const
{
    TDataSet* a = qBAdr.get();
    return key >= Qt::Key_Left && key <= Qt::Key_Down && modifiers == Qt::NoModifier && a->Active() && !a->IsEditing();
}

// Supplies the cell editor for the grid. The shared grdSelectEditor has first say; only the
// supplier columns it does not handle get a copy of cboAdr here.
void TSuppliersPage::grdBLiefSelectEditor(TField* field, QWidget*& editor)
{
    if (!field || (inMain_ && AppContext().ReadOnlyMode)) return;
    if (grdSelectEditor(grdBLief, field, editor)) return;
    // The supplier is chosen by its name wherever the grid shows it.
    const QString n = field->FieldName();
    if (n.compare(QLatin1String("Adr_ID"), Qt::CaseInsensitive) != 0 && n.compare(QLatin1String("Adr"), Qt::CaseInsensitive) != 0 &&
        n.compare(QLatin1String("Lieferant"), Qt::CaseInsensitive) != 0)
        return;
    QComboBox* c = GetGridComboBox();
    if (!CopyObject(cboAdr, c, grdBLief->visualRect(grdBLief->currentIndex()))) return;
    // The grid's combo is used again for later cells, so earlier connections have to go; otherwise
    // one choice would run several handlers.
    QObject::disconnect(c, &QComboBox::activated, nullptr, nullptr);
    connect(c, &QComboBox::activated, this, [this](int i) {
        CallGuarded([this, i] {
            // The copy has the same entries in the same order, so its index fits cboAdr. The
            // choice is then written by cboAdrChange, just as if it had been made in the original.
            cboAdr->setCurrentIndex(i);
            cboAdrChange();
        });
    });
    const int i = cboAdr->findData(qBAdr->FieldByName(QStringLiteral("Adr_ID"))->AsLargeInt());
    c->setCurrentIndex(i > 0 ? i : 0);
    editor = c;
}

QString TSuppliersPage::SupplierRowArtikelNr() const
{
    // The variant's article number: the one being edited on the variants page for its own variant.
    TDataSet* a = qBAdr.get();
    if (!a->Active() || a->IsEmpty()) return {};
    const qint64 v = a->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    TDataSet* vari = Variants();
    if (vari && vari->Active() && !vari->IsEmpty() && vari->FieldByName(QStringLiteral("ID"))->AsLargeInt() == v)
        return vari->FieldByName(QStringLiteral("ArtikelNr"))->AsString().trimmed();
    // For any other variant the joined column is used, which holds the number as of the last read
    // of this list.
    if (TField* f = a->FindField(QStringLiteral("ArtikelNr"))) return f->AsString().trimmed();
    return {};
}
