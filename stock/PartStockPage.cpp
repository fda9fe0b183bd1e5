// The stock sheets of the parts tab: the datasets and their following of the
// current part and variant, the page "Kiste/Lager" with its detail panel, and
// the variant page's stock list. Bookings are in PartStockPage_Booking.cpp, the
// journal in PartStockPage_Journal.cpp.
#include "stock/PartStockPage.h"
#include "platform/core/ProgramLocale.h"
#include "print/templates/PrintButton.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/HelpContext.h"
#include "common/LangConst.h"
#include "common/SharedHandlers.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DbErrors.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "db/uLookup.h"
#include "parts/fAuswahl.h"
#include "parts/uBauteil.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "documents/TBildList.h"
#include "stock/fBauteil.h"
#include "stock/StockPage.h"
#include "stock/uBewegung.h"
#include "stock/uKiste.h"
#include "stock/StockGrid.h"
#include "stock/uLagerListe.h"

#include <QAction>
#include <optional>
#include <tuple>
#include <QToolTip>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QPalette>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using formbuild::Button;

#include "stock/PartStockPage_Shared.h"

// The datasets and their handlers are made before the widgets, because BuildStockPage binds its
// fields to dsBKiste and ends by reading qBKiste. inMain_ holds only for a page whose parent is
// the main window; just that page registers its queries, offers its services and follows the
// application's events. The test of parent keeps a missing parent from matching a main window that
// is not there yet.
TPartStockPage::TPartStockPage(QWidget* partsTab, TStockPage* stock, QObject* parent)
    : QObject(parent), partsTab_(partsTab), stock_(stock), inMain_(parent && parent == AppContext().MainWindow)
{
    setObjectName(QStringLiteral("LagerPage"));
    // The page belongs to its parent and not to the tab, so it can outlive the widgets it looked
    // up or built there. The signal cuts the dataset handlers at that moment instead of waiting
    // for the destructor.
    if (partsTab_) connect(partsTab_, &QObject::destroyed, this, [this] { Detach(); });
    // These widgets are looked up by name in the parts tab and can be absent. Code that uses them
    // has to test for null first, as the constructor does for edLagerMani_ and BuildStockPage for
    // its tab.
    pgBauteil_ = PartsWidget<QTabWidget>("pgBauteil");
    tabBKiste_ = PartsWidget<QWidget>("tabBKiste");
    tabBBeweg_ = PartsWidget<QWidget>("tabBBeweg");
    tabBGehause_ = PartsWidget<QWidget>("tabBGehause");
    edLagerMani_ = PartsWidget<QLineEdit>("edLagerMani");
    spBVarKiste_ = PartsWidget<QToolButton>("spBVarKiste");
    qBKiste = std::make_unique<TZQuery>(QStringLiteral("qBKiste"));
    qBKiste->CheckChangedElsewhere = false;  // its save books the difference typed
    dsBKiste = std::make_unique<TDataSource>(qBKiste.get(), QStringLiteral("dsBKiste"));
    qBBew = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qBBew"));
    dsBBew = std::make_unique<TDataSource>(qBBew.get(), QStringLiteral("dsBBew"));
    // The list type is spelled out because the pointers have different classes, and a braced list
    // in a range loop deduces no common base by itself.
    for (TZAbstractQuery* q : std::initializer_list<TZAbstractQuery*>{qBKiste.get(), qBBew.get()}) {
        q->Connection = Db();
        q->BeforeOpen = qryBeforeOpen;
    }
    // The variant dataset is not owned here, so this source only looks at it and Detach has to let
    // go of it. The pointer is taken once, at construction.
    dsVariant_ = std::make_unique<TDataSource>(VariantList(), QStringLiteral("dsLagerVari"));
    qLagerBVar = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qLagerBVar"));
    dsLagerBVar = std::make_unique<TDataSource>(qLagerBVar.get(), QStringLiteral("dsLagerBVar"));
    qLagerBVar->Connection = Db();
    // This statement takes the parameters VID and ParUseVerwandt, which qLagerBVarSetVID fills
    // before it opens the query. The registration made below has its counterpart in Detach.
    qLagerBVar->SQL.SetText(LagerListSQL(TLagerListKind::Related));
    qLagerBVar->BeforeOpen = qryBeforeOpen;
    DefLagerListFields(qLagerBVar.get());
    RegisterLagerListe(qLagerBVar.get());
    if (inMain_)
        for (TZAbstractQuery* q : std::initializer_list<TZAbstractQuery*>{qBKiste.get(), qBBew.get(), qLagerBVar.get()})
            AppContext().RegisterQuery(q);

    // The handlers are set while the page has no widgets yet, so those that touch buttons or
    // labels test for null and return or skip that part.
    SetupStockDataset();
    SetupJournalDataset();
    BuildStockPage();
    BuildJournalPage();

    // The dialog lives for this one call, and 0 stands for a dialog left without OK. Callers must
    // therefore treat 0 as nothing chosen and not as the ID of a row.
    ChooseStockRow = [this](qint64 partId, qint64 variantId, double amount, bool withStock) -> qint64 {
        TfrmAuswahl dlg(inMain_ ? AppContext().MainWindow : nullptr, Db());
        dlg.SelectMode = 9;
        dlg.BauteilID = partId;
        dlg.BauteilVarianteID = variantId;
        dlg.IsMenge = withStock;
        dlg.BuchMenge = amount;
        dlg.setWindowTitle(QStringLiteral("Kiste/Lager"));
        if (dlg.ShowModal() != mrOK) return 0;
        return dlg.BauteilKisteID;
    };
    if (inMain_) {
        // The closures stored here capture this page. Owner records whose they are, so that Detach
        // clears the service only while it still belongs to this page.
        TPartStockService& offer = PageServices().PartStock;
        offer.Owner = this;
        offer.StockList = [this]() -> TDataSet* { return qBKiste.get(); };
        offer.JournalList = [this]() -> TDataSet* { return qBBew.get(); };
        // This runs the handler that BeforePost also runs, but without a dataset. The handler must
        // therefore not rely on its argument.
        offer.SaveStockRow = [this] { qBKisteBeforePost(nullptr); };
        offer.OpenJournal = [this] {
            BBewPendingVariant = VariantID();
            DoOpenBBewegung();
        };
        // The member is looked up at the time of the call, so a function put in its place later is
        // used here too. An empty member gives 0, the same answer as a cancelled dialog.
        offer.ChooseStockRow = [this](qint64 partId, qint64 variantId) {
            return ChooseStockRow ? ChooseStockRow(partId, variantId, 0, false) : 0;
        };
        PageServices().MenuHandlers.insert(QStringLiteral("mnBInventarClick"), [this](QAction*) { mnBInventarClick(); });
        PageServices().MenuHandlers.insert(QStringLiteral("mnBLagbewClick"), [this](QAction* a) { mnBLagbewClick(a); });
        // The journal in front reads again after a movement of its part.
        connect(&AppEvents(), &TAppEvents::StockMovementWritten, this, [this](qint64 partId) {
            // The journal is read again only while its tab is in front and shows the part that
            // moved, which spares a query for a list nobody is looking at.
            if (!detached_ && pgBauteil_ && tabBBeweg_ && pgBauteil_->currentWidget() == tabBBeweg_ && PartID() == partId)
                DoOpenBBewegung();
        });
        connect(&AppEvents(), &TAppEvents::CurrentPartChanged, this, [this](qint64) {
            if (!detached_) CurrentPartChanged();
        });
        connect(&AppEvents(), &TAppEvents::CurrentVariantChanged, this, [this](qint64 part, qint64 variant) {
            if (!detached_) CurrentVariantChanged(part, variant);
        });
    }
    if (stock_)
        stock_->BoxesChanged = [this] {
            if (!cboKiste) return;
            // The box list is only marked here. If the combo box is visible, dsBKisteDataChange
            // reads the list at once and selects the row's box again; if it is hidden, the Show
            // event in eventFilter does so later. Many box changes out of sight thus cost one
            // query.
            BoxListStale = true;
            if (cboKiste->isVisible()) dsBKisteDataChange();
        };

    // The variant page: plus/minus, and its stock list follows the variant.
    if (auto* grid = PartsWidget<TDBGrid>("grdBVarKiste")) {
        grid->SetDataSource(dsLagerBVar.get());
        grid->setToolTip(QStringLiteral("Die gewählte Variante ist in diesen Kisten"));
        grid->OnDrawColumnCell = [this](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st,
                                        TGridCanvas& cv) { DrawStockCell(g, r, col, f, st, cv); };
        grid->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdBVarKisteDblClick(); }); };
    }
    auto* panBVarKiste = PartsWidget<QWidget>("panBVarKiste");
    // The picture strip needs both the panel and its layout. Without them BildBVarKiste is not
    // made and the list's data source gets no picture handlers.
    if (auto* kl = panBVarKiste ? panBVarKiste->layout() : nullptr) {
        panBVarKisteBild = new QWidget(panBVarKiste);
        panBVarKisteBild->setObjectName(QStringLiteral("panBVarKisteBild"));
        panBVarKisteBild->setMinimumHeight(72);
        kl->addWidget(panBVarKisteBild);
        BildBVarKiste = AddBildList(panBVarKisteBild, qLagerBVar.get(), QStringLiteral("BildBVarKiste"));
        // Only a change reported without a field, such as a move to another row, leads to new
        // pictures. A change of one single field leaves them alone.
        dsLagerBVar->OnDataChange = [this](TDataSource*, TField* f) {
            if (!f) CallGuarded([this] { ShowStockListPictures(BildBVarKiste, qLagerBVar.get()); });
        };
        dsLagerBVar->OnStateChange = [this](TDataSource*) {
            CallGuarded([this] { ShowStockListPictures(BildBVarKiste, qLagerBVar.get()); });
        };
    }
    if (auto* b = PartsWidget<QToolButton>("btnLagerManiM"))
        connect(b, &QToolButton::clicked, this, [this] { CallGuarded([this] { btnLagerManiMClick(); }); });
    if (auto* b = PartsWidget<QToolButton>("btnLagerManiP"))
        connect(b, &QToolButton::clicked, this, [this] { CallGuarded([this] { btnLagerManiPClick(); }); });
    if (edLagerMani_) {
        // The key presses of this field arrive in eventFilter, which hands them to ManiKey
        // together with the minus and plus bookings of the variant page.
        edLagerMani_->installEventFilter(this);
        connect(edLagerMani_, &QLineEdit::textChanged, this, [this] { CallGuarded([this] { edLagerManiChange(); }); });
    }
    // The totals read again with their lists: a booking anywhere (the parts
    // page refreshes its lists on StockChanged) or another workstation's.
    qBKiste->AfterRefresh = [this](TDataSet*) { UpdateSumLabel(); };
    BuildVariantExtras();
}

TDataSet* TPartStockPage::VariantList() const
{
    // The provider is asked on each call and may be unset, so callers have to expect null. The
    // variant source and the toolbar rules, however, take the result once while the page is built;
    // a provider set later does not reach them from there.
    const auto& list = PageServices().Parts.VariantList;
    return list ? list() : nullptr;
}

TDataSet* TPartStockPage::PartList() const
{
    const auto& list = PageServices().Parts.PartList;
    return list ? list() : nullptr;
}

// The part list's record changed where the variants are not read (the part page): the stock commands follow.
void TPartStockPage::CurrentPartChanged()
{
    // No stock rows are read here. The buttons are only worked out again, and StockFollowsVariant
    // switches off New and Copy while the rows on show belong to another variant than the current
    // one.
    qBKisteAfterScroll();
    edKisteManiChange();
}

// The stock rows are read for a variant the list now stands on; the stock
// list of the variant page follows it; the part's total is read again with
// the variants (opened, read again, saved, closed).
void TPartStockPage::CurrentVariantChanged(qint64 partId, qint64 variantId)
{
    TDataSet* v = VariantList();
    // Both comparisons must come before the new pair is stored, or they would compare the pair
    // with itself. If part 5 with variant 8 was noted, then 5/9 reads the rows but not the part's
    // total, 5/8 again reads only the total, and 6/12 reads both.
    const bool same = partId == sumPart_ && variantId == sumVariant_;
    const bool otherPart = partId != sumPart_;
    sumPart_ = partId;
    sumVariant_ = variantId;
    // With no open variant list there is nothing to show stock for. Variant 0 makes
    // qLagerBVarSetVID close the variant page's list and leave it closed.
    if (!v || !v->Active()) {
        qLagerBVarSetVID(0, true);
        if (spBLLED) spBLLED->setEnabled(false);
        CalcBLagerSumMenge();
        return;
    }
    // The rows are closed first because the parameter takes effect at the next open. The close
    // sets the sum label to 0 through AfterClose, and the open brings buttons and sum up to date
    // through AfterOpen.
    if (!same) {
        qBKiste->Close();
        qBKiste->ParamByName(QStringLiteral("bauteilvarianteID"))->SetValue(variantId);
        qBKiste->Open();
        qLagerBVarSetVID(variantId, true);
    }
    // The same pair reported again means that the variants were read again or saved, so the total
    // may have changed. A move to another variant of the same part leaves the part's total as it
    // is.
    if (same || otherPart) CalcBLagerSumMenge();
}

// True only if the variant list follows the part and the stock rows were opened for the variant
// that is current now. New depends on it: OnNewRecord takes the current variant, so a new row
// would otherwise land in a list that was read for a different one.
bool TPartStockPage::StockFollowsVariant() const
{
    const auto& follows = PageServices().Parts.VariantsFollowPart;
    return follows && follows() && qBKiste->Active() &&
           qBKiste->ParamByName(QStringLiteral("bauteilvarianteID"))->Value().toLongLong() == VariantID();
}

TPartStockPage::~TPartStockPage()
{
    // The closure set in the constructor captures this page, and Detach does not remove it. It has
    // to be emptied here before the page is gone.
    if (stock_) stock_->BoxesChanged = nullptr;
    Detach();
}

// The widgets go with the main window's tabs, before the parts page and its
// datasets: from then on no dataset event may reach this page.
void TPartStockPage::Detach()
{
    // Detach can run twice, first when the tab is destroyed and then from the destructor. The flag
    // turns the second run into a no-op and also stops the event handlers that test it.
    if (detached_) return;
    detached_ = true;
    UnregisterLagerListe(qLagerBVar.get());
    // If another page has offered its services in the meantime, its entry stays untouched.
    if (PageServices().PartStock.Owner == this) PageServices().PartStock = TPartStockService();
    disconnect(&AppEvents(), nullptr, this, nullptr);
    // The datasets live on after this call and can still close. AfterClose, for one, writes to the
    // sum label, so handlers like it must be gone before that happens.
    for (TDataSet* ds : {static_cast<TDataSet*>(qBKiste.get()), static_cast<TDataSet*>(qBBew.get())}) {
        ds->AfterScroll = nullptr;
        ds->AfterOpen = nullptr;
        ds->AfterClose = nullptr;
        ds->AfterInsert = nullptr;
        ds->AfterEdit = nullptr;
        ds->AfterCancel = nullptr;
        ds->BeforeEdit = nullptr;
        ds->AfterRefresh = nullptr;
    }
    // The texts of these two columns come from methods of this page. The other text handlers set
    // in SetupStockDataset capture nothing and can stay. FindField is used because a missing field
    // is acceptable here.
    for (const char* n : {"Kiste_ID", "Projekt_ID"})
        if (TField* f = qBKiste->FindField(QLatin1String(n))) f->OnGetText = nullptr;
    dsBKiste->OnDataChange = nullptr;
    dsBBew->OnDataChange = nullptr;
    dsLagerBVar->OnDataChange = nullptr;
    dsLagerBVar->OnStateChange = nullptr;
    dsVariant_->OnDataChange = nullptr;
    // The variant dataset belongs to the parts page, so the source lets go of it while it still
    // exists.
    dsVariant_->SetDataSet(nullptr);
}

TZConnection* TPartStockPage::Db() const { return AppContext().DB; }
bool TPartStockPage::ReadOnlyMode() const { return AppContext().ReadOnlyMode; }

// Gives 0 when there is no current variant. A list that is empty but being edited still counts as
// having a row, so the first variant of a part is found while it is being entered.
qint64 TPartStockPage::VariantID() const
{
    TDataSet* v = VariantList();
    return v && v->Active() && (!v->IsEmpty() || v->IsEditing()) ? v->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// Gives 0 when no part is current. Unlike VariantID, an empty part list gives 0 even while a first
// record is being entered.
qint64 TPartStockPage::PartID() const
{
    TDataSet* p = PartList();
    return p && p->Active() && !p->IsEmpty() ? p->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// ---- the stock rows ------------------------------------------------------------

void TPartStockPage::SetupStockDataset()
{
    using FT = TFieldType;
    TZQuery* k = qBKiste.get();
    // The left join keeps stock rows that have no box; an inner join would drop them from the
    // list. The rows cover the related variants as well, and the ID at the end of the sort keeps
    // rows with equal box and place in a fixed order.
    k->SQL.SetText(QStringLiteral(
        "SELECT b.*, k.Bezeichnung AS Kiste, k.Lagerort, k.Status AS KStatus FROM bauteilkiste b\n"
        "LEFT JOIN kiste k ON (b.Kiste_ID = k.ID)\n"
        "WHERE ") + RelatedVariantsIn(QStringLiteral("bauteilvarianteID")) +
                   QStringLiteral("\nORDER BY k.Bezeichnung, b.Lagernr, b.ID"));
    // The statement reads from two tables, so the one that takes the changes is named. The columns
    // joined from kiste are for display.
    k->UpdateTable = QStringLiteral("bauteilkiste");
    // The list's columns, then the fields the page and its panel show.
    LagerDef(k, "ID", FT::ftInteger, 0, nullptr, 0, false);
    LagerDef(k, "Kiste", FT::ftString, 100, nullptr, 16, true);
    num(LagerDef(k, "Menge", FT::ftFloat, 0, nullptr, 8, true), "0.####");
    num(LagerDef(k, "MengeMin", FT::ftFloat, 0, nullptr, 8, true), "0.####");
    num(LagerDef(k, "MengeRes", FT::ftFloat, 0, "Reserviert", 8, true), "0.####");
    num(LagerDef(k, "MengeV", FT::ftFloat, 0, "Verbraucht", 8, true), "0.####");
    LagerDef(k, "Lagernr", FT::ftString, 40, "Lagernr.", 8, true);
    LagerDef(k, "LagerPosX", FT::ftInteger, 0, "X", 3, true);
    LagerDef(k, "LagerPosY", FT::ftInteger, 0, "Y", 3, true);
    LagerDef(k, "LagerPosZ", FT::ftInteger, 0, "Z", 3, true);
    LagerDef(k, "Bezeichnung", FT::ftString, 100, nullptr, 16, true);
    LagerDef(k, "Info", FT::ftString, 255, nullptr, 20, true);
    LagerDef(k, "Bauteil_ID", FT::ftInteger, 0, nullptr, 0, false, true);
    LagerDef(k, "BauteilVariante_ID", FT::ftInteger, 0, nullptr, 0, false, true);
    // Shown by the box's name; the joined name column serves the texts of the page.
    LagerDef(k, "Kiste_ID", FT::ftInteger, 0, "Kiste", 16, true)->OnGetText = [this](TField* f, QString& t, bool d) {
        qBKisteKiste_IDGetText(f, t, d);
    };
    LagerDef(k, "Foto_ID", FT::ftInteger, 0, nullptr, 0, false, true);
    LagerDef(k, "Projekt_ID", FT::ftInteger, 0, "Projekt", 16, false)->OnGetText = [this](TField* f, QString& t, bool d) {
        qProjekt_IDGetText(f, t, d);
    };
    // A null status is passed on as an empty QVariant and not as 0, so the text function can tell
    // "no status" from status 0.
    LagerDef(k, "Status", FT::ftInteger, 0, nullptr, 10, true, true)->OnGetText = [](TField* f, QString& t, bool) {
        t = BKisteStatusText(f->IsNull() ? QVariant() : QVariant(f->AsInteger()));
    };
    LagerDef(k, "KStatus", FT::ftInteger, 0, "Kiste Status", 10, true, true)->OnGetText = qKisteStatusGetText;
    LagerDef(k, "Einzel", FT::ftInteger, 0, nullptr, 5, true)->OnGetText = qJaNeinGetText;
    // Null is shown as the first entry of the list. A number the list does not reach is shown as
    // itself: with three entries, 1 gives the second text and 7 gives "7".
    LagerDef(k, "BWare", FT::ftInteger, 0, "Zustand", 10, true)->OnGetText = [](TField* f, QString& t, bool) {
        const QStringList items = LangItems(67);
        const int i = f->IsNull() ? 0 : f->AsInteger();
        t = i >= 0 && i < items.size() ? items.at(i) : QString::number(i);
    };
    LagerDef(k, "Lagerort", FT::ftString, 100, nullptr, 12, true, true);
    LagerDef(k, "Bemerkung", FT::ftMemo, 0, nullptr, 20, true)->OnGetText = qBeschreibungGetText;
    num(LagerDef(k, "Gewicht", FT::ftFloat, 0, nullptr, 7, true), "0.####");
    for (const char* hidden : {"ReserviertD", "Haltbar"}) LagerDef(k, hidden, FT::ftDate, 0, nullptr, 0, false);
    LagerDef(k, "Handbuch", FT::ftString, 250, nullptr, 0, false);
    LagerDef(k, "Kennz", FT::ftInteger, 0, nullptr, 0, false);
    LagerDef(k, "Barcode", FT::ftString, 30, nullptr, 0, false);
    LagerDef(k, "Geloescht", FT::ftInteger, 0, nullptr, 0, false, true);
    LagerDef(k, "AendDatum", FT::ftDateTime, 0, nullptr, 0, false, true);
    LagerDef(k, "IDGUID", FT::ftString, 38, nullptr, 0, false, true);
    LagerDef(k, "IDGUIDT", FT::ftFloat, 0, nullptr, 0, false, true);

    k->BeforePost = [this](TDataSet* ds) { qBKisteBeforePost(ds); };
    k->BeforeDelete = [this](TDataSet* ds) { qBKisteBeforeDelete(ds); };
    // The quantity is noted before the first change, as the starting point for the difference to
    // book. A row that held 10 and is changed to 13 differs by 3; without this note the old value
    // would be lost once the field is overwritten.
    k->BeforeEdit = [this](TDataSet*) { StartMenge = qBKiste->FieldByName(QStringLiteral("Menge"))->AsFloat(); };
    // A new row is tied to the part and variant that are current at this moment. Both quantities
    // start at 0 and not null, and StartMenge is 0 too, so the whole amount typed into a new row
    // counts as the difference.
    k->OnNewRecord = [this](TDataSet*) {
        TDataSet* q = qBKiste.get();
        SetRO(q->FieldByName(QStringLiteral("BauteilVariante_ID")), VariantID());
        SetRO(q->FieldByName(QStringLiteral("Bauteil_ID")), PartID());
        SetRO(q->FieldByName(QStringLiteral("Status")), 0);
        SetRO(q->FieldByName(QStringLiteral("Einzel")), 0);
        SetRO(q->FieldByName(QStringLiteral("Menge")), 0);
        SetRO(q->FieldByName(QStringLiteral("MengeV")), 0);
        StartMenge = 0;
    };
    k->BeforeCancel = qryBeforeCancel;
    k->BeforeClose = qryBeforeClose;
    // Beginning or leaving an edit changes which record buttons apply just as a move to another
    // row does, so these events share one handler.
    auto scroll = [this](TDataSet*) { qBKisteAfterScroll(); };
    k->AfterScroll = scroll;
    k->AfterInsert = scroll;
    k->AfterEdit = scroll;
    k->AfterCancel = scroll;
    k->AfterOpen = [this](TDataSet* ds) {
        // The joined box name serves the texts; the reservation is the projects'.
        ds->FieldByName(QStringLiteral("ID"))->SetReadOnly(true);
        ds->FieldByName(QStringLiteral("Kiste"))->SetReadOnly(true);
        ds->FieldByName(QStringLiteral("Kiste"))->SetVisible(false);
        ds->FieldByName(QStringLiteral("MengeRes"))->SetVisible(false);
        qBKisteAfterScroll();
        UpdateSumLabel();
    };
    // No rows means the sum is known to be 0, so the label is set without a query. It is tested
    // because the dataset can exist without the page's widgets.
    k->AfterClose = [this](TDataSet*) {
        qBKisteAfterScroll();
        if (lbBKisteSumM) lbBKisteSumM->setText(QStringLiteral("0"));
    };
    // The panel follows each change, also that of a single field. It runs first because it may
    // switch the dataset's read-only state; the record buttons are then worked out only when no
    // single field is named.
    dsBKiste->OnDataChange = [this](TDataSource*, TField* f) {
        dsBKisteDataChange();
        if (!f) qBKisteAfterScroll();  // the record buttons follow a row change and the read-only switch
    };

    TToolbarRules rules;
    rules.VariantSource = VariantList();
    RecordToolbar().SetRules(k, rules);
}

void TPartStockPage::BuildStockPage()
{
    // If the tab is missing or has no vertical box layout, nothing is built. The handlers of the
    // datasets stay in place and must cope with missing widgets.
    QWidget* tab = tabBKiste_;
    auto* outer = tab ? qobject_cast<QVBoxLayout*>(tab->layout()) : nullptr;
    if (!outer) return;
    grdBKiste = new TDBGrid(tab, QStringLiteral("grdBKiste"));
    grdBKiste->SetDataSource(dsBKiste.get());
    // Row selection is taken out so that a single cell can hold the cursor and be edited in place.
    // The other options keep their defaults.
    grdBKiste->SetOptions((grdBKiste->Options() & ~dgRowSelect) | dgEditing);
    grdBKiste->OnDrawColumnCell = [this](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st,
                                         TGridCanvas& cv) { DrawStockCell(g, r, col, f, st, cv); };
    grdBKiste->OnDblClick = [this](TDBGrid*) {
        CallGuarded([this] {
            TDataSet* k = qBKiste.get();
            if (!k->Active() || k->IsEmpty()) return;
            const qint64 v = k->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
            // The list also holds rows of related variants. Only a double click on one of those
            // jumps to its variant; on a row of the current variant it does nothing.
            if (v > 0 && v != VariantID())
                Navigator().Go(TNavTarget::Variant, v, k->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt());
        });
    };

    // Tool bar: record buttons, then the sum of the variant's stock.
    auto* bar = new QHBoxLayout;
    spBKNew = Button(tab, "spBKNew", QStringLiteral("Neu"), QStringLiteral("Neuer Datensatz"));
    spBKSave = Button(tab, "spBKSave", QStringLiteral("Speichern"), QStringLiteral("Speichere Datensatz"));
    spBKAbort = Button(tab, "spBKAbort", QStringLiteral("Abbrechen"), QStringLiteral("Eingabe abbrechen"));
    spBKDelete = Button(tab, "spBKDelete", QStringLiteral("Löschen"), QStringLiteral("Lösche Datensatz"));
    spBKCopy = Button(tab, "spBKCopy", QStringLiteral("Kopieren"), QStringLiteral("Kopiere Datensatz"));
    spBKPrint = Button(tab, "spBKPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    spBKPrint->setEnabled(false);
    WirePrintClick(spBKPrint, qBKiste.get());  // the right click opens popBInfo (shell)
    for (QToolButton* b : {spBKNew, spBKSave, spBKAbort, spBKDelete, spBKCopy, spBKPrint}) bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("Summe:"), tab));
    lbBKisteSumM = new QLabel(QStringLiteral("0"), tab);
    lbBKisteSumM->setObjectName(QStringLiteral("lbBKisteSumM"));
    lbBKisteSumM->setToolTip(QStringLiteral("Bestand der Variante mit verwandten Varianten"));
    bar->addWidget(lbBKisteSumM);
    outer->addLayout(bar);
    // The record commands run through the shared toolbar, while the print button is served by
    // WirePrintClick and is not bound. Which of the buttons can be used is decided in
    // qBKisteAfterScroll and dsBKisteDataChange.
    TRecordToolbar& tb = RecordToolbar();
    tb.Register(QStringLiteral("tabBKiste"), qBKiste.get());
    tb.Bind(spBKNew, TRecordToolbar::acNew);
    tb.Bind(spBKSave, TRecordToolbar::acSave);
    tb.Bind(spBKAbort, TRecordToolbar::acAbort);
    tb.Bind(spBKDelete, TRecordToolbar::acDelete);
    tb.Bind(spBKCopy, TRecordToolbar::acCopy);

    auto* spl = new QSplitter(Qt::Horizontal, tab);
    spl->setObjectName(QStringLiteral("splBKiste"));
    spl->addWidget(grdBKiste);
    auto* panel = new QWidget(spl);
    panel->setObjectName(QStringLiteral("panBKisteDetail"));
    spl->addWidget(panel);
    spl->setStretchFactor(0, 3);
    spl->setStretchFactor(1, 1);
    outer->addWidget(spl, 1);

    auto* g = new QGridLayout(panel);
    g->setContentsMargins(4, 0, 0, 0);
    // This is the next free row of the grid. A caption is added with r and the field beside it
    // with r++, so the increment has to stay with the last item of a row, or caption and field end
    // up in different rows.
    int r = 0;
    edKisteCase = new QLineEdit(panel);
    edKisteCase->setObjectName(QStringLiteral("edKisteCase"));
    edKisteCase->setReadOnly(true);
    spBKVerwandt = Button(panel, "spBKVerwandt", QStringLiteral("V"), QStringLiteral("Eintrag einer verwandten Variante"));
    spBKVerwandt->setVisible(false);
    auto* caseRow = new QHBoxLayout;
    caseRow->addWidget(edKisteCase, 1);
    caseRow->addWidget(spBKVerwandt);
    spGotoKisteLager = Button(panel, "spGotoKisteLager", QStringLiteral("→"), QStringLiteral("Gehe zu Gehäuse/Variante"));
    caseRow->addWidget(spGotoKisteLager);
    g->addWidget(Caption(panel, QStringLiteral("Variante"), edKisteCase), r, 0);
    g->addLayout(caseRow, r++, 1);

    // This box is not bound to the data source. dsBKisteDataChange sets its selection from
    // Kiste_ID, and a choice by the user goes through cboKisteChange.
    cboKiste = new QComboBox(panel);
    cboKiste->setObjectName(QStringLiteral("cboKiste"));
    cboKiste->installEventFilter(this);  // read when shown
    spGotoKiste = Button(panel, "spGotoKiste", QStringLiteral("→"), QStringLiteral("Gehe zu Kiste"));
    auto* boxRow = new QHBoxLayout;
    boxRow->addWidget(cboKiste, 1);
    boxRow->addWidget(spGotoKiste);
    g->addWidget(Caption(panel, QStringLiteral("Kiste"), cboKiste), r, 0);
    g->addLayout(boxRow, r++, 1);

    // Adds one bound field with its caption and moves r on by one row, which it holds by
    // reference. Fields that share their cell with a button are built by hand instead.
    auto edit = [&](const char* name, const char* field, const char* label) {
        auto* e = new TDBEdit(panel, QLatin1String(name));
        e->SetDataSource(dsBKiste.get());
        e->SetDataField(QLatin1String(field));
        g->addWidget(Caption(panel, QString::fromUtf8(label), e), r, 0);
        g->addWidget(e, r++, 1);
        return e;
    };
    cboLagerNr = new TDBComboBox(panel, QStringLiteral("cboLagerNr"));
    cboLagerNr->SetDataSource(dsBKiste.get());
    cboLagerNr->SetDataField(QStringLiteral("Lagernr"));
    cboLagerNr->setMaxVisibleItems(16);
    g->addWidget(Caption(panel, QStringLiteral("Lagernr."), cboLagerNr), r, 0);
    g->addWidget(cboLagerNr, r++, 1);
    edBKMenge = new TDBEdit(panel, QStringLiteral("edBKMenge"));
    edBKMenge->SetDataSource(dsBKiste.get());
    edBKMenge->SetDataField(QStringLiteral("Menge"));
    spBauteilKisteCalc = Button(panel, "spBauteilKisteCalc", QStringLiteral("="), QStringLiteral("Taschenrechner"));
    {
        auto* mr = new QHBoxLayout;
        mr->addWidget(edBKMenge, 1);
        mr->addWidget(spBauteilKisteCalc);
        g->addWidget(Caption(panel, QStringLiteral("Menge"), edBKMenge), r, 0);
        g->addLayout(mr, r++, 1);
    }
    dbedBKMengeMin = edit("dbedBKMengeMin", "MengeMin", "Mindestmenge");
    dbedBKBezeichnung = edit("dbedBKBezeichnung", "Bezeichnung", "Bezeichnung");
    {
        // Info with its label button, then the manual with its two buttons.
        dbedBKisteInfo = new TDBEdit(panel, QStringLiteral("dbedBKisteInfo"));
        dbedBKisteInfo->SetDataSource(dsBKiste.get());
        dbedBKisteInfo->SetDataField(QStringLiteral("Info"));
        spBKInfoEtikett = Button(panel, "spBKInfoEtikett", QStringLiteral("Etikett"), QStringLiteral("Drucke Etikett"));
        auto* ir = new QHBoxLayout;
        ir->addWidget(dbedBKisteInfo, 1);
        ir->addWidget(spBKInfoEtikett);
        g->addWidget(Caption(panel, QStringLiteral("Info"), dbedBKisteInfo), r, 0);
        g->addLayout(ir, r++, 1);
        auto* manual = new QWidget(panel);
        auto* mr = new QHBoxLayout(manual);
        mr->setContentsMargins(0, 0, 0, 0);
        mr->setSpacing(2);
        dbedBKHandbuch = new TDBEdit(manual, QStringLiteral("dbedHandbuch18"));
        dbedBKHandbuch->SetDataSource(dsBKiste.get());
        dbedBKHandbuch->SetDataField(QStringLiteral("Handbuch"));
        mr->addWidget(dbedBKHandbuch, 1);
        BuildManualButtons(manual);
        g->addWidget(Caption(panel, QStringLiteral("Handbuch"), dbedBKHandbuch), r, 0);
        g->addWidget(manual, r++, 1);
    }

    // Shelf life with its calendar button and the remaining time.
    dbedHaltbar = new TDBEdit(panel, QStringLiteral("dbedHaltbar"));
    dbedHaltbar->SetDataSource(dsBKiste.get());
    dbedHaltbar->SetDataField(QStringLiteral("Haltbar"));
    dbedHaltbar->setMaximumWidth(110);
    // ShowHaltbar marks the shelf life through this field's palette, so the background has to be
    // painted from the palette.
    dbedHaltbar->setAutoFillBackground(true);
    spHaltbarBis = Button(panel, "spHaltbarBis", QStringLiteral("…"), QStringLiteral("Auswahl Datum"));
    lbBKHaltbarRest = new QLabel(QStringLiteral("Restdauer:"), panel);
    lbBKHaltbarRest->setObjectName(QStringLiteral("lbBKHaltbarRest"));
    lbMHDRest = new QLabel(panel);
    lbMHDRest->setObjectName(QStringLiteral("lbMHDRest"));
    auto* hb = new QHBoxLayout;
    hb->addWidget(dbedHaltbar);
    hb->addWidget(spHaltbarBis);
    hb->addSpacing(6);
    hb->addWidget(lbBKHaltbarRest);
    hb->addSpacing(5);
    hb->addWidget(lbMHDRest);
    hb->addStretch(1);
    g->addWidget(Caption(panel, QStringLiteral("Haltbar bis"), dbedHaltbar), r, 0);
    g->addLayout(hb, r++, 1);

    cboBKisteBWare = new QComboBox(panel);
    cboBKisteBWare->setObjectName(QStringLiteral("cboBKisteBWare"));
    cboBKisteBWare->addItems(LangItems(67));
    g->addWidget(Caption(panel, QStringLiteral("Zustand"), cboBKisteBWare), r, 0);
    g->addWidget(cboBKisteBWare, r++, 1);

    DBMemoBKiste = new TDBMemo(panel, QStringLiteral("DBMemoBKiste"));
    DBMemoBKiste->SetDataSource(dsBKiste.get());
    DBMemoBKiste->SetDataField(QStringLiteral("Bemerkung"));
    DBMemoBKiste->setMaximumHeight(60);
    g->addWidget(Caption(panel, QStringLiteral("Bemerkung"), DBMemoBKiste), r, 0, Qt::AlignTop);
    g->addWidget(DBMemoBKiste, r++, 1);

    // Booking of the current row: the amount, then plus and minus.
    auto* pm = new QHBoxLayout;
    edKisteMani = new QLineEdit(panel);
    edKisteMani->setObjectName(QStringLiteral("edKisteMani"));
    edKisteMani->setAlignment(Qt::AlignRight);
    edKisteMani->setMaximumWidth(90);
    edKisteMani->setToolTip(QStringLiteral("Menge für + und − (rechte Maustaste auf +: umbuchen von)"));
    btnKisteManiP = Button(panel, "btnKisteManiP", QStringLiteral("+"), QStringLiteral("Einbuchen"));
    btnKisteManiM = Button(panel, "btnKisteManiM", QStringLiteral("−"), QStringLiteral("Ausbuchen"));
    pm->addWidget(edKisteMani);
    pm->addWidget(btnKisteManiP);
    pm->addWidget(btnKisteManiM);
    pm->addStretch(1);
    g->addWidget(Caption(panel, QStringLiteral("Buchen"), edKisteMani), r, 0);
    g->addLayout(pm, r++, 1);

    // Status buttons.
    auto* st = new QHBoxLayout;
    st->setSpacing(2);
    // The buttons are stored in the order of this table, and dsBKisteDataChange compares button i
    // with entry i. Table and array must therefore keep the same order and the same length of
    // seven.
    const auto& looks = BKisteStatusLooks();
    for (int i = 0; i < 7; ++i) {
        const TStatusLook& l = looks[i];
        QToolButton* b = Button(panel, l.name, QString::fromUtf8(l.caption), QString::fromUtf8(l.hint));
        // Qt toggles a checkable button by itself on a click. Which one is checked is meant to
        // follow the record, so the buttons do not exclude each other and spBKSClick has the panel
        // redrawn when it writes nothing.
        b->setCheckable(true);
        b->setAutoExclusive(false);
        b->setMinimumWidth(26);
        const QColor bg = ToQColor(l.color), fg = ToQColor(l.fontColor);
        b->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:%2;border:1px solid #808080;padding:2px 6px;}"
                                        "QToolButton:checked{border:2px solid #000080;font-weight:bold;}")
                             .arg(bg.name(), fg.name()));
        spBKS[i] = b;
        st->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, v = l.value] { CallGuarded([this, v] { spBKSClick(v); }); });
    }
    st->addStretch(1);
    g->addWidget(new QLabel(QStringLiteral("Status"), panel), r, 0);
    g->addLayout(st, r++, 1);
    {
        // The place's commands: the box contents form and the LED of the place.
        auto* cmd = new QHBoxLayout;
        spBKFach = Button(panel, "spBKFach", QStringLiteral("Kiste/Fach"), QStringLiteral("Bauteile in Kiste/Fach verwalten"));
        spBLLED = Button(panel, "spBLLED", QStringLiteral("LED"), QStringLiteral("Sende Kiste/Fach auf COM-Port"));
        cmd->addWidget(spBKFach);
        cmd->addWidget(spBLLED);
        cmd->addStretch(1);
        g->addLayout(cmd, r++, 1);
    }
    panBKisteBild = new QWidget(panel);
    panBKisteBild->setObjectName(QStringLiteral("panBKisteBild"));
    panBKisteBild->setMinimumHeight(72);
    // The picture strip spans both columns and takes the height left over. It is the last row, so
    // r is not moved on and the stretch below applies to this same row.
    g->addWidget(panBKisteBild, r, 0, 1, 2);
    BildKisteBauteil = AddBildList(panBKisteBild, qBKiste.get(), QStringLiteral("BildKisteBauteil"));
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);

    popKisteMani = new QMenu(tab);
    popKisteMani->setObjectName(QStringLiteral("popKisteMani"));
    // One connection on the menu serves its entries, whenever they are added; the action passed
    // along tells which one was chosen.
    connect(popKisteMani, &QMenu::triggered, this, [this](QAction* a) { CallGuarded([this, a] { mnKisteManiClick(a); }); });
    connect(btnKisteManiP, &QToolButton::clicked, this, [this] { CallGuarded([this] { btnKisteManiPClick(); }); });
    connect(btnKisteManiM, &QToolButton::clicked, this, [this] { CallGuarded([this] { btnKisteManiMClick(); }); });
    // The filter is needed for the right mouse button, for which a tool button sends no clicked
    // signal.
    btnKisteManiP->installEventFilter(this);
    edKisteMani->installEventFilter(this);
    connect(edKisteMani, &QLineEdit::textChanged, this, [this] { CallGuarded([this] { edKisteManiChange(); }); });
    // The activated signal comes only from a choice by the user and not from setCurrentIndex.
    // Showing another row therefore does not write back into the record.
    connect(cboKiste, &QComboBox::activated, this, [this] { CallGuarded([this] { cboKisteChange(cboKiste); }); });
    connect(cboBKisteBWare, &QComboBox::activated, this,
            [this] { CallGuarded([this] { cboBKisteBWareChange(cboBKisteBWare); }); });
    connect(spGotoKiste, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            const qint64 id = qBKiste->Active() ? qBKiste->FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt() : 0;
            if (id <= 0) return;
            // Moving the focus to the panel takes it out of the editor that held it before the
            // program changes to another page.
            if (spGotoKiste->parentWidget()) spGotoKiste->parentWidget()->setFocus();
            Navigator().Go(TNavTarget::Box, id);
        });
    });
    connect(spGotoKisteLager, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            TDataSet* k = qBKiste.get();
            // A closed or empty list gives 0, and 0 ends the command before the part's field is
            // read further down.
            const qint64 variant = k->Active() && !k->IsEmpty() ? k->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() : 0;
            if (variant == 0) return;
            TRACE(QStringLiteral("spGotoKisteLagerClick"));
            if (spGotoKisteLager->parentWidget()) spGotoKisteLager->parentWidget()->setFocus();
            Navigator().Go(TNavTarget::Variant, variant, k->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt());
        });
    });
    connect(cboLagerNr, &QComboBox::activated, this, [this] { CallGuarded([this] { cboLagerNrCloseUp(cboLagerNr); }); });
    connect(spHaltbarBis, &QToolButton::clicked, this, [this] { CallGuarded([this] { spHaltbarBisClick(); }); });
    // Each call puts its second widget right behind its first, so the pairs have to form one chain
    // in the order wanted. A new field must be linked into both neighbouring pairs.
    QWidget::setTabOrder(cboKiste, cboLagerNr);
    QWidget::setTabOrder(cboLagerNr, edBKMenge);
    QWidget::setTabOrder(edBKMenge, dbedBKMengeMin);
    QWidget::setTabOrder(dbedBKMengeMin, dbedBKBezeichnung);
    QWidget::setTabOrder(dbedBKBezeichnung, dbedBKisteInfo);
    QWidget::setTabOrder(dbedBKisteInfo, dbedBKHandbuch);
    QWidget::setTabOrder(dbedBKHandbuch, dbedHaltbar);
    QWidget::setTabOrder(dbedHaltbar, spHaltbarBis);
    QWidget::setTabOrder(spHaltbarBis, cboBKisteBWare);
    QWidget::setTabOrder(cboBKisteBWare, edKisteMani);
    // These calls come last because they work on widgets made above. The final one gives the
    // buttons their first state, as no dataset event may have occurred yet.
    FillcboKiste();
    SetupGridEditors();
    SetupPanelExtras();
    qBKisteAfterScroll();
}

// The shared colours of the stock grids; the reference variant is the current one.
void TPartStockPage::DrawStockCell(TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv)
{
    DrawStockGridCell(g, r, col, f, st, cv, VariantID());
}

void TPartStockPage::FillcboKiste()
{
    if (!cboKiste) return;
    // Clearing and refilling would otherwise send change signals for selections nobody made. The
    // selection itself is lost here, and dsBKisteDataChange sets it again.
    const QSignalBlocker block(cboKiste);
    cboKiste->clear();
    // The blank entry carries 0, the value a row without a box gives, so such a row finds it. It
    // is also there without a connection; in that case the method returns before the stale mark is
    // cleared.
    cboKiste->addItem(QString(), qint64(0));
    if (!Db() || !Db()->Connected()) return;
    auto q = CreateROQuery(Db());
    q->SetUniDirectional(true);  // walked once: one statement for the whole list
    q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM kiste ORDER BY") +
                   SQLSortNoCase(Db()->Kind(), QStringLiteral("Bezeichnung")));
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) cboKiste->addItem(q->Fields(1)->AsString(), q->Fields(0)->AsLargeInt());
    BoxListStale = false;
}

void TPartStockPage::EnsureBoxList()
{
    // A list that is not stale is kept, which makes this cheap enough for each data change. After
    // a refill the caller has to select the row's box again.
    if (BoxListStale) FillcboKiste();
}

void TPartStockPage::UpdateSumLabel()
{
    if (!lbBKisteSumM) return;
    TDataSet* k = qBKiste.get();
    double sum = 0;
    // The database adds up the saved rows of the current variant and its related ones, so an
    // amount still being typed is not in the sum. Rows with 10 and 2.5 give 12.5. A closed or
    // empty list gives 0 without a query.
    if (k->Active() && !k->IsEmpty()) {
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT SUM(b.Menge) FROM bauteilkiste b WHERE ") +
                       RelatedVariantsIn(QStringLiteral("V")));
        q->ParamByName(QStringLiteral("V"))->SetAsInteger(VariantID());
        q->Open();
        sum = q->Fields(0)->AsFloat();
    }
    lbBKisteSumM->setText(StockAmountText(sum));
}

void TPartStockPage::qBKisteAfterScroll()
{
    // Dataset handlers can call this before the buttons exist or when they were not built at all.
    if (!spBKNew) return;
    TDataSet* k = qBKiste.get();
    const bool open = k->Active(), ro = ReadOnlyMode(), editing = k->IsEditing();
    const bool empty = !open || k->IsEmpty();
    // The buttons build on each other: Copy needs what New needs plus a row, and Delete needs what
    // Copy needs plus a row of the current variant. The order of these lines matters, since each
    // reads the state just set on the button before it.
    spBKNew->setEnabled(open && !ro && StockFollowsVariant());
    spBKCopy->setEnabled(spBKNew->isEnabled() && !empty);
    spBKSave->setEnabled(editing && !ro);
    spBKAbort->setEnabled(editing);
    // Rows of related variants are listed too but belong elsewhere, so they cannot be deleted from
    // here.
    const bool own = !empty && k->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() == VariantID();
    spBKDelete->setEnabled(spBKCopy->isEnabled() && own);
    spBKPrint->setEnabled(!empty);
}

void TPartStockPage::dsBKisteDataChange()
{
    // Brings the whole detail panel in line with the current row. It runs for each change of a
    // field as well as for a new row, so the costly steps below, such as reading lists, are tied
    // to conditions.
    if (!spBKVerwandt) return;
    TDataSet* k = qBKiste.get();
    const bool open = k->Active();
    // A first row being entered leaves the list empty until it is saved, yet its fields already
    // hold values. It therefore counts as a row here.
    const bool empty = !open || (k->IsEmpty() && !k->IsEditing());
    auto num = [&](const char* n) { return empty ? 0 : k->FieldByName(QLatin1String(n))->AsLargeInt(); };
    const qint64 v = num("BauteilVariante_ID");
    // A row of another variant is shown but locked. A row being inserted is left out of this, so
    // it can be filled in.
    const bool related = v >= 1 && v != VariantID() && k->State() != dsInsert;
    spBKVerwandt->setVisible(related);
    // The lock is set anew for each row, but not during an edit, so work in progress is not cut
    // off. It has to come before ro is worked out, which reads it back from the dataset.
    if (open && !k->IsEditing()) k->SetReadOnly(related || ReadOnlyMode());
    const bool ro = !open || k->ReadOnly() || ReadOnlyMode();
    // This can only take Delete away. qBKisteAfterScroll gives it back when a row that may be
    // deleted is reached.
    spBKDelete->setEnabled(spBKDelete->isEnabled() && !ro);
    for (QWidget* w : std::initializer_list<QWidget*>{cboKiste, cboLagerNr, cboBKisteBWare}) w->setEnabled(!ro);
    for (TDBEdit* e : {edBKMenge, dbedBKMengeMin, dbedBKBezeichnung, dbedBKisteInfo, dbedHaltbar, dbedBKHandbuch})
        e->setReadOnly(ro);
    // Where the quantity edit may not be typed in, the grid may not change the quantities either.
    for (const char* n : {"Menge", "MengeV", "MengeMin"})
        if (TField* f = k->FindField(QLatin1String(n))) f->SetReadOnly(ro);
    spHaltbarBis->setEnabled(!ReadOnlyMode() && !empty);
    // LagerNrKiste remembers which box the list of places was read for. Going from a row in box 7
    // to another in box 7 runs no query; going on to box 9 runs one.
    if (num("Kiste_ID") != LagerNrKiste) FillcboLagerNr(num("Kiste_ID"));
    ShowHaltbar();
    // The variant's text from the part's variant list; a variant missing there
    // (a related part's, or one added meanwhile) has the list read again.
    const auto& caseText = PageServices().Parts.VariantCaseText;
    const QString text = caseText ? caseText(v) : QString();
    edKisteCase->setText(text);
    edKisteCase->setCursorPosition(0);
    if (const auto& fill = PageServices().Parts.FillVariantCases; v > 0 && text.isEmpty() && fill) fill();
    {
        const QSignalBlocker block(cboKiste);
        // A box the list lacks (another workstation's) has it read again; out of sight, once shown.
        if (num("Kiste_ID") > 0 && cboKiste->findData(num("Kiste_ID")) < 0) BoxListStale = true;
        if (cboKiste->isVisible()) EnsureBoxList();
        // A box that is not in the list gives -1, which is raised to 0, the blank entry. The combo
        // box thus shows nothing and not the box of the row before.
        cboKiste->setCurrentIndex(std::max(0, cboKiste->findData(num("Kiste_ID"))));
    }
    spGotoKiste->setEnabled(num("Kiste_ID") > 0);
    spGotoKisteLager->setEnabled(num("BauteilVariante_ID") != 0);
    {
        const QSignalBlocker block(cboBKisteBWare);
        const int b = int(num("BWare"));
        // A value outside the list falls back to the first entry. With three entries 2 stays 2,
        // while 5 and -1 both give 0.
        cboBKisteBWare->setCurrentIndex(b >= 0 && b < cboBKisteBWare->count() ? b : 0);
    }
    // Without a row the status is -1 and not 0, because 0 is a real status that new rows start
    // with.
    const int status = empty ? -1 : int(num("Status"));
    for (int i = 0; i < 7; ++i) {
        // The checked state is set on each of the buttons, which also takes back the toggle a
        // click has made by itself.
        spBKS[i]->setChecked(BKisteStatusLooks()[i].value == status);
        spBKS[i]->setEnabled(!ro && !empty);
    }
    edKisteManiChange();
    ShowPanelExtras();
}

void TPartStockPage::FillcboLagerNr(qint64 boxId)
{
    // The box is noted even if nothing can be read, so dsBKisteDataChange does not try again on
    // each keystroke.
    LagerNrKiste = boxId;
    const QSignalBlocker block(cboLagerNr);
    // The text belongs to the record, and clear would wipe it. It is kept and put back at the end,
    // also when it is a new place that the list does not contain.
    const QString shown = cboLagerNr->currentText();
    cboLagerNr->clear();
    cboLagerNr->addItem(QString());
    if (Db() && Db()->Connected()) {
        auto q = CreateROQuery(Db());
        // DISTINCT offers a place once even if several parts lie there. Empty numbers are skipped
        // below because the blank entry added above already stands for them.
        q->SQL.SetText(QStringLiteral("SELECT DISTINCT LagerNr FROM bauteilkiste WHERE Kiste_ID = :K ORDER BY LagerNr"));
        q->ParamByName(QStringLiteral("K"))->SetAsInteger(boxId);
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            if (const QString nr = q->Fields(0)->AsString(); !nr.isEmpty()) cboLagerNr->addItem(nr);
    }
    cboLagerNr->setEditText(shown);
}

void TPartStockPage::ShowHaltbar()
{
    TDataSet* k = qBKiste.get();
    TField* f = k->Active() && !(k->IsEmpty() && !k->IsEditing()) ? k->FieldByName(QStringLiteral("Haltbar")) : nullptr;
    // No row and an empty field both give an invalid date, which hides the two labels for the
    // remaining time further down.
    const QDate date = f && !f->IsNull() ? f->AsDateTime().date() : QDate();
    const QDate today = QDate::currentDate();
    QPalette pal = dbedHaltbar->palette();
    const QColor bg = HaltbarColor(date, today);
    // An invalid colour means that the date needs no marking. With a marking the text gets a fixed
    // dark colour, so it stays readable when the desktop's own text colour is light; without one
    // the style's palette replaces that of the row before.
    if (bg.isValid()) {
        pal.setColor(QPalette::Base, bg);
        pal.setColor(QPalette::Text, QColor(31, 31, 31));
    } else {
        pal = dbedHaltbar->style()->standardPalette();
    }
    dbedHaltbar->setPalette(pal);
    lbBKHaltbarRest->setVisible(date.isValid());
    lbMHDRest->setVisible(date.isValid());
    lbMHDRest->setText(date.isValid() ? HaltbarRestText(date, today) : QString());
}

void TPartStockPage::spHaltbarBisClick()
{
    TDataSet* k = qBKiste.get();
    if (ReadOnlyMode() || !k->Active() || (k->IsEmpty() && !k->IsEditing())) return;
    CalendarClick(dbedHaltbar, k->FieldByName(QStringLiteral("Haltbar")));
}

void TPartStockPage::cboLagerNrCloseUp(QComboBox* sender)
{
    TDataSet* k = qBKiste.get();
    // Takes the X, Y and Z position for the chosen place from the saved rows with the same box and
    // number. It fills in a row that is already being edited and does not start an edit itself.
    if (!k->Active() || !k->IsEditing()) return;
    TField* box = k->FieldByName(QStringLiteral("Kiste_ID"));
    const QString nr = (sender ? sender : cboLagerNr)->currentText();
    QString sql = QStringLiteral("SELECT LagerNr, LagerPosX, LagerPosY, LagerPosZ FROM bauteilkiste ");
    // In SQL a comparison with null is never true, so a missing box or number needs IS NULL. Each
    // parameter exists only in the other case and is set under the same condition below.
    sql += box->IsNull() ? QStringLiteral("WHERE Kiste_ID IS NULL") : QStringLiteral("WHERE Kiste_ID=:K");
    sql += nr.isEmpty() ? QStringLiteral(" AND LagerNr IS NULL") : QStringLiteral(" AND LagerNr= :LagerNr ");
    // Rows with the same position fall into one group. Five rows at 2/3/1 count as one place,
    // while four at 2/3/1 and one at 2/4/1 count as two.
    sql += QStringLiteral(" GROUP BY LagerNr, LagerPosX, LagerPosY, LagerPosZ");
    auto q = CreateROQuery(Db());
    q->SQL.SetText(sql);
    if (!box->IsNull()) q->ParamByName(QStringLiteral("K"))->SetAsInteger(box->AsLargeInt());
    if (!nr.isEmpty()) q->ParamByName(QStringLiteral("LagerNr"))->SetAsString(nr);
    q->Open();
    int places = 0;
    QVariant x, y, z;
    // The loop ends at the second group, as two are enough to know that the position is not clear.
    // With exactly one group x, y and z hold its values.
    for (q->First(); !q->Eof() && places < 2; q->Next(), ++places) {
        // An unset coordinate stays null and does not become 0, which would look like a real
        // position.
        auto val = [&](int i) { return q->Fields(i)->IsNull() ? QVariant() : q->Fields(i)->Value(); };
        x = val(1), y = val(2), z = val(3);
    }
    if (places > 1) return;  // several places: the row keeps its own
    if (places == 0) x = y = z = QVariant();
    // With no known place the three values are null, so the position of the number chosen before
    // does not stay behind in the row.
    k->FieldByName(QStringLiteral("LagerPosX"))->SetValue(x);
    k->FieldByName(QStringLiteral("LagerPosY"))->SetValue(y);
    k->FieldByName(QStringLiteral("LagerPosZ"))->SetValue(z);
}

void TPartStockPage::spBKSClick(int status)
{
    TDataSet* k = qBKiste.get();
    // The click has already toggled the button, so even a refused click has the panel redrawn to
    // show the status the record really has.
    if (!k->Active() || k->ReadOnly() || ReadOnlyMode() || (k->IsEmpty() && !k->IsEditing())) {
        dsBKisteDataChange();
        return;
    }
    TField* f = k->FieldByName(QStringLiteral("Status"));
    // A click on the status already set changes nothing and starts no edit; it only checks the
    // button again. A null status is not the same as 0, so clicking 0 then writes it.
    if (!f->IsNull() && f->AsInteger() == status) {
        dsBKisteDataChange();
        return;
    }
    TRACE(QStringLiteral("spBKSClick"));
    // Starting the edit here also runs BeforeEdit, which notes the quantity the row started with.
    // A row already being edited keeps its first note.
    if (!k->IsEditing()) k->Edit();
    CheckActiveControlToDB();
    SetRO(f, status);
}

bool TPartStockPage::eventFilter(QObject* watched, QEvent* e)
{
    // A list marked stale while hidden is read when the combo box appears. The refill loses the
    // selection, so the panel is brought up to date right after. Returning false lets the box go
    // on to show itself.
    if (watched == cboKiste && e->type() == QEvent::Show && BoxListStale) {
        CallGuarded([this] {
            EnsureBoxList();
            dsBKisteDataChange();
        });
        return false;
    }
    // ManiKey is given minus first and plus second, and its answer decides whether the field still
    // sees the key. Swapping the two functions would book in the wrong direction.
    if (watched == edLagerMani_)
        return ManiKey(watched, e, [this] { btnLagerManiMClick(); }, [this] { btnLagerManiPClick(); });
    if (watched == edKisteMani)
        return ManiKey(watched, e, [this] { btnKisteManiMClick(); }, [this] { btnKisteManiPClick(); });
    // Only the release of the right button is taken, and true ends its handling. The left button
    // passes through and reaches the clicked signal that books the amount in.
    if (watched == btnKisteManiP && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        CallGuarded([this] { btnKisteManiPMouseUp(); });
        return true;
    }
    return QObject::eventFilter(watched, e);
}

// ---- the variant page's stock list ---------------------------------------------

void TPartStockPage::qLagerBVarSetVID(qint64 variantId, bool useRelated)
{
    TRACE(QStringLiteral("qLagerBVarSetVID"));
    // The row is noted before the close, since its ID cannot be read afterwards.
    const qint64 keep = qLagerBVar->Active() && !qLagerBVar->IsEmpty()
                            ? qLagerBVar->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    qLagerBVar->Close();
    qLagerBVar->ParamByName(QStringLiteral("VID"))->SetAsInteger(variantId);
    qLagerBVar->ParamByName(QStringLiteral("ParUseVerwandt"))->SetAsInteger(useRelated ? 1 : 0);
    // Without a variant the list stays closed, which empties the grid on the variant page.
    if (variantId <= 0) return;
    qLagerBVar->Open();
    // A variant's list also covers related variants when asked to, so the old row can turn up
    // again under the new variant. The cursor then returns to it and not to the first row.
    if (keep > 0) qLagerBVar->Locate(QStringLiteral("ID"), keep);
}

void TPartStockPage::grdBVarKisteDblClick()
{
    // The double click jumps to the stock row itself by its ID. A closed or empty list has no row
    // to read that ID from.
    if (!qLagerBVar->Active() || qLagerBVar->IsEmpty()) return;
    const qint64 id = qLagerBVar->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id == 0) return;
    TRACE(QStringLiteral("grdBVarKisteDblClick.grdBVarKiste"));
    Navigator().Go(TNavTarget::StockRow, id);
}
