/*
 * Shows the orders of one part on a tab, optionally narrowed to one variant, and offers jumps to
 * the order line or the variant. The list can be opened from elsewhere through the PartOrders
 * service: the request stores a variant id, and the query is then rebuilt for the part currently
 * selected in the parts list. Each row change sets the jump buttons anew. The variant id is a
 * request used up by the next opening, while the dataset's Tag remembers which part was loaded
 * last. The cell colouring is kept in free functions that work from the field and its row.
 */
#include "orders/PartOrdersPage.h"

#include "db/Navigate.h"

#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "orders/OrderGridDraw.h"
#include "orders/OrdersPage.h"
#include "common/FieldTexts.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/PageServices.h"
#include "parts/uBauteil.h"
#include "platform/core/Color.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;

namespace {

// The table covers status 0 to 6; any other number gets the plain button colour instead of reading
// past the array.
TColor OrderStatusColor(int s)
{
    static const TColor colours[7] = {RGBToColor(0xFF, 0xA0, 0xA0), RGBToColor(0xFF, 0xFF, 0xA0), RGBToColor(0xA0, 0xFF, 0xA0),
                                      RGBToColor(0xA0, 0xA0, 0xFF), RGBToColor(0xC9, 0xCA, 0x82), RGBToColor(0xFF, 0xC0, 0xFF),
                                      RGBToColor(0xFF, 0xB0, 0x00)};
    return s >= 0 && s <= 6 ? colours[s] : clBtnFace;
}

// Folds a closed or empty dataset, a missing field and a null value into 0. Callers can therefore
// test for an id above 0 without checking the dataset first.
qint64 RowId(TDataSet* q, const char* name)
{
    if (!q->Active() || q->IsEmpty()) return 0;
    TField* f = q->FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

}  // namespace

// Today and tomorrow are tested first, so the comparison after them only separates overdue from
// later. If today is the 10th, the 10th and 11th are yellow, the 9th is red and the 12th is green.
// An invalid date gets no colour.
TColor OrderTerminColor(const QDate& due, const QDate& today)
{
    if (!due.isValid()) return clNone;
    if (due == today || due == today.addDays(1)) return RGBToColor(0xFF, 0xFF, 0xA0);
    return due < today ? RGBToColor(0xFF, 0xA0, 0xA0) : RGBToColor(0xA0, 0xFF, 0xA0);
}

// The order of the tests decides. Status keeps its colour even on archived lines, while a date
// column of an archived line skips its own rule and ends in the grey of the archived and read-only
// cells. clNone means the caller should leave the brush alone.
TColor OrderGridColumnColor(TField* field, const QDate& today)
{
    TDataSet* row = field->DataSet();
    const QString n = field->FieldName();
    auto is = [&](const char* name) { return n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    TField* a = row ? row->FindField(QStringLiteral("Archiv")) : nullptr;
    const bool archived = a && a->AsInteger() != 0;
    // The search starts at position 1, so the name needs something in front of the suffix:
    // "Lief1_GPreis" matches at index 5, a bare "_GPreis" does not.
    if (n.indexOf(QLatin1String("_GPREIS"), 1, Qt::CaseInsensitive) > 0) return clBtnFace;
    if (is("Status")) return field->IsNull() ? clNone : OrderStatusColor(field->AsInteger());
    if ((is("Termin1") || is("Termin2")) && !archived)
        return field->IsNull() ? clNone : OrderTerminColor(field->AsDateTime().date(), today);
    if (archived || field->ReadOnly()) return clBtnFace;
    if (is("LStatus")) {
        if (field->IsNull()) return clNone;
        const int v = field->AsInteger();
        if (v < 0 || v > 7) return clBtnFace;
        const TVariantStatus& s = VariantStatus(v);
        return s.r < 0 ? clBtnFace : RGBToColor(s.r, s.g, s.b);
    }
    return clNone;
}

void DrawOrderGridCell(TDBGrid* grid, const QRect& rect, int, TField* field, TGridDrawState state, TGridCanvas& canvas)
{
    SetGridDrawFocusRect(grid, rect, state, canvas);
    if (state.Selected || state.Focused) {
        canvas.BrushColor = clNavy;
        canvas.FontColor = clWindow;
    } else if (field) {
        const TColor c = OrderGridColumnColor(field, QDate::currentDate());
        if (c != clNone) {
            canvas.BrushColor = c;
            if (state.Highlighted) {
                const QColor q = ToQColor(c);
                // Flipping the low five bits shifts each channel slightly, so the highlighted row
                // stands out and its colour is still recognisable: 0xFF becomes 0xE0 and 0xA0
                // becomes 0xBF.
                canvas.BrushColor = RGBToColor(q.red() ^ 0x1F, q.green() ^ 0x1F, q.blue() ^ 0x1F);
            }
        }
    }
    SetGridDrawColorSort(grid, field, state, canvas);
}

TPartOrdersPage::TPartOrdersPage(QWidget* tabBBestell, TOrdersPage* orders) : QObject(orders), Orders(orders)
{
    setObjectName(QStringLiteral("PartOrdersPage"));
    CreateDataset();
    dsBBestell->OnDataChange = [this](TDataSource*, TField* f) {
        // A field pointer means that a single value changed; the buttons depend on the row, so
        // only calls without a field are handled.
        if (!f) CallGuarded([this] { dsBBestellDataChange(); });
    };
    if (tabBBestell) Build(tabBBestell);
    // Only the page whose orders page belongs to the main window offers the service, so a second
    // instance elsewhere does not replace it. The callbacks capture this, which is why the
    // destructor withdraws the offer, and only if it is still its own.
    if (orders && orders->parent() && orders->parent() == AppContext().MainWindow) {
        TPartSheetService& offer = PageServices().PartOrders;
        offer.Owner = this;
        offer.List = [this]() -> TDataSet* { return qBBestell.get(); };
        offer.Open = [this](qint64 variant) {
            BBestellVarianteID = variant;
            DoOpenBBestell();
        };
        AppContext().RegisterQuery(qBBestell.get());
    }
}

TPartOrdersPage::~TPartOrdersPage()
{
    if (PageServices().PartOrders.Owner == this) PageServices().PartOrders = TPartSheetService();
    if (dsBBestell) dsBBestell->OnDataChange = nullptr;
    // The grid is a child of the tab and can outlive this object, but its double-click handler
    // captures this and must be removed.
    if (grdBBestell && tab_) {
        grdBBestell->OnDblClick = nullptr;
        grdBBestell->OnDrawColumnCell = nullptr;
    }
}

void TPartOrdersPage::CreateDataset()
{
    using FT = TFieldType;
    qBBestell = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qBBestell"));
    dsBBestell = std::make_unique<TDataSource>(qBBestell.get(), QStringLiteral("dsBBestell"));
    TZReadOnlyQuery* o = qBBestell.get();
    o->Connection = AppContext().DB;
    o->SQL.SetText(QStringLiteral("SELECT * FROM bestellen WHERE Bauteil_ID = :BauteilID\nORDER BY ID DESC"));
    o->BeforeOpen = qryBeforeOpen;
    auto def = [o](const char* name, FT type, int size, const char* label, int width, bool visible = true,
                   const char* format = nullptr) {
        TField* f = o->AddField(QLatin1String(name), type, size);
        if (label) f->SetDisplayLabel(QString::fromUtf8(label));
        if (width > 0) f->SetDisplayWidth(width);
        f->SetVisible(visible);
        // The grid itself is read-only, yet the fields are not marked so, because
        // OrderGridColumnColor paints read-only fields grey and the whole list would lose its
        // colours.
        f->SetReadOnly(false);
        if (format) f->DisplayFormat = QLatin1String(format);
        return f;
    };
    def("ID", FT::ftInteger, 0, nullptr, 0, false);
    def("BauteilVariante_ID", FT::ftInteger, 0, "Variante", 36)->OnGetText = PartsKeyText(&TPartsService::VariantLongText);
    def("Menge", FT::ftFloat, 0, nullptr, 7, true, "0.####");
    def("Status", FT::ftInteger, 0, nullptr, 6);
    def("SDatum", FT::ftDate, 0, "Datum", 10);
    def("Auftrag", FT::ftString, 50, nullptr, 12);
    def("Lief1_BestellNr", FT::ftString, 50, "Bestellnr.", 12);
    def("Lief1_EPreis", FT::ftFloat, 0, "EPreis", 8, true, "0.00###");
    def("Archiv", FT::ftInteger, 0, nullptr, 5)->OnGetText = qJaNeinGetText;
    def("Bauteil_ID", FT::ftInteger, 0, "Bauteil", 0, false)->OnGetText = PartsKeyText(&TPartsService::PartText);
}

void TPartOrdersPage::Build(QWidget* tab)
{
    tab_ = tab;
    auto* lay = new QVBoxLayout(tab);
    lay->setContentsMargins(4, 4, 4, 4);
    grdBBestell = new TDBGrid(tab, QStringLiteral("grdBBestell"));
    grdBBestell->SetDataSource(dsBBestell.get());
    grdBBestell->SetReadOnly(true);
    grdBBestell->SetOptions(grdBBestell->Options() | dgRowSelect);
    lay->addWidget(grdBBestell);
    auto* bar = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Variante:"), tab);
    cboBBestellCase = new QComboBox(tab);
    cboBBestellCase->setObjectName(QStringLiteral("cboBBestellCase"));
    cboBBestellCase->setMinimumWidth(260);
    label->setBuddy(cboBBestellCase);
    spGotoLager1 = Button(tab, "spGotoLager1", QStringLiteral("Variante"), QStringLiteral("Gehe zu Gehäuse/Variante"));
    spGotoBestell = Button(tab, "spGotoBestell", QStringLiteral("Bestellung"), QStringLiteral("Gehe zu Bestellung"));
    bar->addWidget(label);
    bar->addWidget(cboBBestellCase);
    bar->addSpacing(12);
    bar->addWidget(spGotoLager1);
    bar->addWidget(spGotoBestell);
    bar->addStretch(1);
    // The bar is built after the grid but inserted at index 0, so it stands above it.
    lay->insertLayout(0, bar);
    connect(cboBBestellCase, &QComboBox::activated, this, [this](int) { CallGuarded([this] { cboBBestellCaseChange(); }); });
    connect(spGotoBestell, &QToolButton::clicked, this, [this] { CallGuarded([this] { grdBBestellDblClick(); }); });
    connect(spGotoLager1, &QToolButton::clicked, this, [this] { CallGuarded([this] { spGotoLager1Click(); }); });
    grdBBestell->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdBBestellDblClick(); }); };
    grdBBestell->OnDrawColumnCell = DrawOrderGridCell;
    grdBBestell->SetOptions(grdBBestell->Options() | dgRowHighlight);
    dsBBestellDataChange();
}

// Rebuilds the variant box, then the query. Without a part list the part id is 0. The controls
// stay disabled from before Close until the method is left, even by an exception, so they do not
// follow the closed state in between.
void TPartOrdersPage::DoOpenBBestell()
{
    TRACE(QStringLiteral("DoOpenBBestell"));
    TZReadOnlyQuery* q = qBBestell.get();
    const auto& partList = PageServices().Parts.PartList;
    const qint64 part = partList ? RowId(partList(), "ID") : 0;
    qint64 selected = 0;
    if (cboBBestellCase) {
        const bool samePart = q->Active() && q->Tag == part;
        const int keep = cboBBestellCase->currentIndex();
        const QSignalBlocker block(cboBBestellCase);
        if (const auto& fill = PageServices().Parts.FillVariantChoice) fill(cboBBestellCase, QStringLiteral("*"));  // "*": every variant
        else ReportMissingService(QStringLiteral("Parts"), QStringLiteral("FillVariantChoice"));
        // For the same part and without a requested variant the user's position in the box is
        // kept, or 0 if the refilled box is now too short. Otherwise the requested id is looked
        // up; findData gives -1 for an unknown one, which max turns into entry 0, every variant.
        if (samePart && BBestellVarianteID < 1) cboBBestellCase->setCurrentIndex(keep >= 0 && keep < cboBBestellCase->count() ? keep : 0);
        else cboBBestellCase->setCurrentIndex(std::max(0, cboBBestellCase->findData(BBestellVarianteID)));
        selected = cboBBestellCase->currentIndex() > 0 ? cboBBestellCase->currentData().toLongLong() : 0;
    }
    BBestellVarianteID = 0;
    // Must be read before Close, since a closed dataset would give 0 and the row could not be
    // found again.
    const qint64 keepId = RowId(q, "ID");
    q->DisableControls();
    struct TEnable {
        TDataSet* d;
        ~TEnable() { d->EnableControls(); }
    } enable{q};
    q->Close();
    // The VID parameter exists only when a variant is selected, so the text and the assignment
    // below must depend on the same condition.
    q->SQL.SetText(QStringLiteral("SELECT * FROM bestellen WHERE Bauteil_ID = :BauteilID") +
                   (selected > 0 ? QStringLiteral(" AND BauteilVariante_ID = :VID") : QString()) + QStringLiteral("\nORDER BY ID DESC"));
    q->ParamByName(QStringLiteral("BauteilID"))->SetValue(part);
    if (selected > 0) q->ParamByName(QStringLiteral("VID"))->SetValue(selected);
    q->Open();
    q->Tag = int(part);
    if (keepId > 0) q->Locate(QStringLiteral("ID"), keepId);
}

void TPartOrdersPage::cboBBestellCaseChange()
{
    if (!qBBestell->Active()) return;
    // An entry without an id gives 0, which DoOpenBBestell takes as no request. The part is the
    // same, so the box stays on the entry just chosen.
    BBestellVarianteID = cboBBestellCase->currentData().toLongLong();
    DoOpenBBestell();
}

void TPartOrdersPage::dsBBestellDataChange()
{
    if (!spGotoLager1 || !tab_) return;  // the page's widgets may go before the parts page
    TDataSet* q = qBBestell.get();
    spGotoLager1->setEnabled(RowId(q, "BauteilVariante_ID") > 0);
    spGotoBestell->setEnabled(RowId(q, "ID") > 0);
    // The box is disabled only if it has no entries and there are no rows either. With a variant
    // that has no orders it stays usable, so the user can switch back.
    cboBBestellCase->setEnabled(!(cboBBestellCase->count() == 0 && (!q->Active() || q->IsEmpty())));
}

void TPartOrdersPage::grdBBestellDblClick()
{
    TDataSet* q = qBBestell.get();
    const qint64 id = RowId(q, "ID");
    if (id <= 0) return;
    // The archive flag travels with the id, and a null flag is passed as 0, not archived.
    Navigator().Go(TNavTarget::OrderLine, id, 0, int(RowId(q, "Archiv")));
}

void TPartOrdersPage::spGotoLager1Click()
{
    const qint64 variant = RowId(qBBestell.get(), "BauteilVariante_ID");
    if (variant <= 0) return;
    TRACE(QStringLiteral("spGotoLager1Click"));
    Navigator().Go(TNavTarget::Variant, variant, RowId(qBBestell.get(), "Bauteil_ID"));
}
