/*
 * Runs the stock side of the parts page: the editable stock rows in qBKiste, the movement journal
 * in qBBew, and the variant tab's stock list in qLagerBVar with its plus and minus booking.
 * Changes of the current part or variant arrive as application events, rebind the queries, and the
 * data-change handlers then set the widgets. A changed quantity is saved as a difference:
 * qBKisteBeforePost applies it to the locked database row, writes the movement, drops the
 * dataset's own edit and reads the rows again. Saves, deletes, transfers and variant bookings
 * finish in AfterBooking, which brings sums and side lists up to date. Detach must cut the
 * handlers before the widgets they touch are gone.
 */
#include "stock/LagerPage.h"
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

namespace {

// An amount as the user reads it: German decimal comma, no trailing zeros.
QString StockAmountText(double v) { return QLocale(QLocale::German).toString(v, 'f', 4).remove(QRegularExpression(QStringLiteral(",?0+$"))); }

// Adds one field definition. A null label and a width of 0 leave the respective default alone;
// size is given for string fields and is 0 for the other types used here.
TField* LagerDef(TDataSet* ds, const char* name, TFieldType type, int size, const char* label, int width, bool visible,
            bool readOnly = false)
{
    TField* f = ds->AddField(QLatin1String(name), type, size);
    if (label) f->SetDisplayLabel(QString::fromUtf8(label));
    if (width > 0) f->SetDisplayWidth(width);
    f->SetVisible(visible);
    f->SetReadOnly(readOnly);
    return f;
}

// Hands the field back so that it can be wrapped around a LagerDef call.
TField* num(TField* f, const char* fmt)
{
    f->DisplayFormat = QLatin1String(fmt);
    return f;
}

void SetRO(TField* f, const QVariant& v)
{
    // The field's own flag is lifted for one write and put back afterwards. Columns such as Status
    // and Bauteil_ID are defined read-only for the user, yet the page has to set them.
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}

// The items of a language text: "|"-separated, double quotes group an item.
QStringList LangItems(int n) { return ::LangItems(LangConstText(n)); }

QLabel* Caption(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

// Looks up the parts tab's widgets by object name, creates the datasets, and then adds its own
// controls to the tabs found. Only an instance whose parent is the main window registers its
// queries, offers services and listens to application events; any other instance works on its own.
TLagerPage::TLagerPage(QWidget* partsTab, TStockPage* stock, QObject* parent)
    : QObject(parent), partsTab_(partsTab), stock_(stock), inMain_(parent && parent == AppContext().MainWindow)
{
    setObjectName(QStringLiteral("LagerPage"));
    // The tab can be destroyed before this object, in which case Detach has to run at that moment
    // and not only in the destructor.
    if (partsTab_) connect(partsTab_, &QObject::destroyed, this, [this] { Detach(); });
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
    for (TZAbstractQuery* q : std::initializer_list<TZAbstractQuery*>{qBKiste.get(), qBBew.get()}) {
        q->Connection = Db();
        q->BeforeOpen = qryBeforeOpen;
    }
    dsVariant_ = std::make_unique<TDataSource>(VariantList(), QStringLiteral("dsLagerVari"));
    qLagerBVar = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qLagerBVar"));
    dsLagerBVar = std::make_unique<TDataSource>(qLagerBVar.get(), QStringLiteral("dsLagerBVar"));
    qLagerBVar->Connection = Db();
    qLagerBVar->SQL.SetText(LagerListSQL(TLagerListKind::Related));
    qLagerBVar->BeforeOpen = qryBeforeOpen;
    DefLagerListFields(qLagerBVar.get());
    RegisterLagerListe(qLagerBVar.get());
    if (inMain_)
        for (TZAbstractQuery* q : std::initializer_list<TZAbstractQuery*>{qBKiste.get(), qBBew.get(), qLagerBVar.get()})
            AppContext().RegisterQuery(q);

    // Fields and handlers are set up first, because the pages built next bind their grids and
    // edits to these datasets by field name.
    SetupStockDataset();
    SetupJournalDataset();
    BuildStockPage();
    BuildJournalPage();

    // Kept as a replaceable function, so PickStockRow and the service below do not depend on the
    // dialog itself. It returns the ID of the chosen stock row, or 0 when the dialog is left
    // without OK.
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
        TPartStockService& offer = PageServices().PartStock;
        // Owner records which page filled the service, so Detach withdraws the offer only if it is
        // still this page's own.
        offer.Owner = this;
        offer.StockList = [this]() -> TDataSet* { return qBKiste.get(); };
        offer.JournalList = [this]() -> TDataSet* { return qBBew.get(); };
        // Called without a dataset, the save first takes over a value still being typed, and it
        // does nothing when no row is being edited.
        offer.SaveStockRow = [this] { qBKisteBeforePost(nullptr); };
        offer.OpenJournal = [this] {
            // Setting the pending variant makes the journal open filtered to the current variant
            // instead of keeping its last filter.
            BBewPendingVariant = VariantID();
            DoOpenBBewegung();
        };
        offer.ChooseStockRow = [this](qint64 partId, qint64 variantId) {
            return ChooseStockRow ? ChooseStockRow(partId, variantId, 0, false) : 0;
        };
        PageServices().MenuHandlers.insert(QStringLiteral("mnBInventarClick"), [this](QAction*) { mnBInventarClick(); });
        PageServices().MenuHandlers.insert(QStringLiteral("mnBLagbewClick"), [this](QAction* a) { mnBLagbewClick(a); });
        // The journal in front reads again after a movement of its part.
        connect(&AppEvents(), &TAppEvents::StockMovementWritten, this, [this](qint64 partId) {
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
            // The list is only marked here. A visible box list is read again at once through
            // dsBKisteDataChange, a hidden one when eventFilter sees it shown, which saves a query
            // for a tab nobody looks at.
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
    if (auto* kl = panBVarKiste ? panBVarKiste->layout() : nullptr) {
        panBVarKisteBild = new QWidget(panBVarKiste);
        panBVarKisteBild->setObjectName(QStringLiteral("panBVarKisteBild"));
        panBVarKisteBild->setMinimumHeight(72);
        kl->addWidget(panBVarKisteBild);
        BildBVarKiste = AddBildList(panBVarKisteBild, qLagerBVar.get(), QStringLiteral("BildBVarKiste"));
        dsLagerBVar->OnDataChange = [this](TDataSource*, TField* f) {
            // A null field means the row changed and not a single value, so the pictures are not
            // loaded again for each field.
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
        // The filter sends key presses to ManiKey, which keeps characters that cannot belong to an
        // amount out of the edit.
        edLagerMani_->installEventFilter(this);
        connect(edLagerMani_, &QLineEdit::textChanged, this, [this] { CallGuarded([this] { edLagerManiChange(); }); });
    }
    // The totals read again with their lists: a booking anywhere (the parts
    // page refreshes its lists on StockChanged) or another workstation's.
    qBKiste->AfterRefresh = [this](TDataSet*) { UpdateSumLabel(); };
    BuildVariantExtras();
}

template <class T>
T* TLagerPage::PartsWidget(const char* name) const
{
    // Returns null when there is no parts tab or it has no such child, so callers test the result
    // before using it.
    return partsTab_ ? partsTab_->findChild<T*>(QLatin1String(name)) : nullptr;
}

TDataSet* TLagerPage::VariantList() const
{
    // The list is asked for at each call and not stored, since the parts page offers it as a
    // function that may not be set yet.
    const auto& list = PageServices().Parts.VariantList;
    return list ? list() : nullptr;
}

TDataSet* TLagerPage::PartList() const
{
    const auto& list = PageServices().Parts.PartList;
    return list ? list() : nullptr;
}

// The part list's record changed where the variants are not read (the part page): the stock commands follow.
void TLagerPage::CurrentPartChanged()
{
    // The stock rows stay as they are. Only the record buttons and the booking buttons are worked
    // out again, both of which depend on StockFollowsVariant.
    qBKisteAfterScroll();
    edKisteManiChange();
}

// The stock rows are read for a variant the list now stands on; the stock
// list of the variant page follows it; the part's total is read again with
// the variants (opened, read again, saved, closed).
void TLagerPage::CurrentVariantChanged(qint64 partId, qint64 variantId)
{
    TDataSet* v = VariantList();
    // The old pair is compared before it is overwritten. The same pair again means the variants
    // were read again or saved, not that the user moved to another one.
    const bool same = partId == sumPart_ && variantId == sumVariant_;
    const bool otherPart = partId != sumPart_;
    sumPart_ = partId;
    sumVariant_ = variantId;
    if (!v || !v->Active()) {
        // With ID 0 the list is closed and not opened again, so no stock of the former variant
        // stays visible.
        qLagerBVarSetVID(0, true);
        if (spBLLED) spBLLED->setEnabled(false);
        CalcBLagerSumMenge();
        return;
    }
    if (!same) {
        // The parameter is bound between Close and Open, so the rows, the parameter that
        // StockFollowsVariant compares and the current variant agree again.
        qBKiste->Close();
        qBKiste->ParamByName(QStringLiteral("bauteilvarianteID"))->SetValue(variantId);
        qBKiste->Open();
        qLagerBVarSetVID(variantId, true);
    }
    // The total belongs to the part. From part 7 variant 1 to part 7 variant 2 only the rows are
    // read; to part 8 both rows and total are; the same pair reported again reads the total alone.
    if (same || otherPart) CalcBLagerSumMenge();
}

// True only while the open stock rows were read for the variant the list stands on. New and the
// booking buttons depend on it, as between a move in the variant list and the reopening they would
// act on rows of the former variant.
bool TLagerPage::StockFollowsVariant() const
{
    const auto& follows = PageServices().Parts.VariantsFollowPart;
    return follows && follows() && qBKiste->Active() &&
           qBKiste->ParamByName(QStringLiteral("bauteilvarianteID"))->Value().toLongLong() == VariantID();
}

TLagerPage::~TLagerPage()
{
    // The stock page holds a lambda that captures this object, so it must let go of it before the
    // object ends.
    if (stock_) stock_->BoxesChanged = nullptr;
    Detach();
}

// The widgets go with the main window's tabs, before the parts page and its
// datasets: from then on no dataset event may reach this page.
void TLagerPage::Detach()
{
    if (detached_) return;
    // Set before the clean-up, since Detach is reached both from the tab's destroyed signal and
    // from the destructor; the second call returns at once.
    detached_ = true;
    UnregisterLagerListe(qLagerBVar.get());
    if (PageServices().PartStock.Owner == this) PageServices().PartStock = TPartStockService();
    disconnect(&AppEvents(), nullptr, this, nullptr);
    // Closing a dataset would still fire these handlers, and they write to labels and buttons that
    // may already be deleted.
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
    // These two texts are produced by lambdas that capture this page, so they are dropped as well.
    for (const char* n : {"Kiste_ID", "Projekt_ID"})
        if (TField* f = qBKiste->FindField(QLatin1String(n))) f->OnGetText = nullptr;
    dsBKiste->OnDataChange = nullptr;
    dsBBew->OnDataChange = nullptr;
    dsLagerBVar->OnDataChange = nullptr;
    dsLagerBVar->OnStateChange = nullptr;
    dsVariant_->OnDataChange = nullptr;
    dsVariant_->SetDataSet(nullptr);
}

TZConnection* TLagerPage::Db() const { return AppContext().DB; }
bool TLagerPage::ReadOnlyMode() const { return AppContext().ReadOnlyMode; }

qint64 TLagerPage::VariantID() const
{
    TDataSet* v = VariantList();
    // Gives 0 when there is no usable variant. The IsEditing test also admits a first variant that
    // is being entered while the list is otherwise empty.
    return v && v->Active() && (!v->IsEmpty() || v->IsEditing()) ? v->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

qint64 TLagerPage::PartID() const
{
    TDataSet* p = PartList();
    // Gives 0 when no part is current, which callers treat as nothing to do.
    return p && p->Active() && !p->IsEmpty() ? p->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// ---- the stock rows ------------------------------------------------------------

void TLagerPage::SetupStockDataset()
{
    using FT = TFieldType;
    TZQuery* k = qBKiste.get();
    // The condition also brings in rows of related variants, which dsBKisteDataChange then locks
    // against editing. The box's name, place and status are joined in for display.
    k->SQL.SetText(QStringLiteral(
        "SELECT b.*, k.Bezeichnung AS Kiste, k.Lagerort, k.Status AS KStatus FROM bauteilkiste b\n"
        "LEFT JOIN kiste k ON (b.Kiste_ID = k.ID)\n"
        "WHERE ") + RelatedVariantsIn(QStringLiteral("bauteilvarianteID")) +
                   QStringLiteral("\nORDER BY k.Bezeichnung, b.Lagernr, b.ID"));
    // The statement joins two tables, so the one that edits belong to is named explicitly.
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
    LagerDef(k, "Status", FT::ftInteger, 0, nullptr, 10, true, true)->OnGetText = [](TField* f, QString& t, bool) {
        t = BKisteStatusText(f->IsNull() ? QVariant() : QVariant(f->AsInteger()));
    };
    LagerDef(k, "KStatus", FT::ftInteger, 0, "Kiste Status", 10, true, true)->OnGetText = qKisteStatusGetText;
    LagerDef(k, "Einzel", FT::ftInteger, 0, nullptr, 5, true)->OnGetText = qJaNeinGetText;
    LagerDef(k, "BWare", FT::ftInteger, 0, "Zustand", 10, true)->OnGetText = [](TField* f, QString& t, bool) {
        // The stored number is an index into the language text's items. NULL counts as 0 and shows
        // the first item; a number beyond the list is shown as the number itself.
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
    // Notes the quantity the user starts from. The save books the distance to it: opened at 10 and
    // typed 7 is a change of -3, whatever the database holds by then.
    k->BeforeEdit = [this](TDataSet*) { StartMenge = qBKiste->FieldByName(QStringLiteral("Menge"))->AsFloat(); };
    // A new row belongs to the current variant and part and starts with zero quantities.
    // StartMenge is reset too, so no value of a row edited earlier is carried into it.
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
    // One handler serves all these changes of row or state, because the record buttons depend on
    // both.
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
    k->AfterClose = [this](TDataSet*) {
        qBKisteAfterScroll();
        // The sum is set to 0 directly; with the rows closed there is nothing to query.
        if (lbBKisteSumM) lbBKisteSumM->setText(QStringLiteral("0"));
    };
    dsBKiste->OnDataChange = [this](TDataSource*, TField* f) {
        dsBKisteDataChange();
        if (!f) qBKisteAfterScroll();  // the record buttons follow a row change and the read-only switch
    };

    TToolbarRules rules;
    rules.VariantSource = VariantList();
    RecordToolbar().SetRules(k, rules);
}

void TLagerPage::BuildStockPage()
{
    QWidget* tab = tabBKiste_;
    auto* outer = tab ? qobject_cast<QVBoxLayout*>(tab->layout()) : nullptr;
    // Without a vertical layout on the tab none of the controls is created. The handlers therefore
    // test one of their widgets, such as spBKNew, spBKVerwandt or edKisteMani, and return when it
    // is missing.
    if (!outer) return;
    grdBKiste = new TDBGrid(tab, QStringLiteral("grdBKiste"));
    grdBKiste->SetDataSource(dsBKiste.get());
    // Row selection is switched off so that single cells can be edited in the grid.
    grdBKiste->SetOptions((grdBKiste->Options() & ~dgRowSelect) | dgEditing);
    grdBKiste->OnDrawColumnCell = [this](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st,
                                         TGridCanvas& cv) { DrawStockCell(g, r, col, f, st, cv); };
    grdBKiste->OnDblClick = [this](TDBGrid*) {
        CallGuarded([this] {
            TDataSet* k = qBKiste.get();
            if (!k->Active() || k->IsEmpty()) return;
            const qint64 v = k->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
            // Only a row of a related variant leads elsewhere; a double click on a row of the
            // current variant moves nothing.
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
    TRecordToolbar& tb = RecordToolbar();
    // Ties the tab to its dataset, and the Bind calls give each button its action, so that these
    // clicks are handled by the shared toolbar and not by handlers here.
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
    // The next free row of the panel's grid. The last widget of each row advances it, so blocks
    // can be inserted or moved without renumbering.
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

    cboKiste = new QComboBox(panel);
    cboKiste->setObjectName(QStringLiteral("cboKiste"));
    cboKiste->installEventFilter(this);  // read when shown
    spGotoKiste = Button(panel, "spGotoKiste", QStringLiteral("→"), QStringLiteral("Gehe zu Kiste"));
    auto* boxRow = new QHBoxLayout;
    boxRow->addWidget(cboKiste, 1);
    boxRow->addWidget(spGotoKiste);
    g->addWidget(Caption(panel, QStringLiteral("Kiste"), cboKiste), r, 0);
    g->addLayout(boxRow, r++, 1);

    // Adds a captioned edit bound to one field of the stock row and moves on to the next grid row.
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
    // The entry's position is the value that belongs to BWare, as dsBKisteDataChange selects by
    // index. The order of the language text's items therefore matters.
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
    const auto& looks = BKisteStatusLooks();
    for (int i = 0; i < 7; ++i) {
        const TStatusLook& l = looks[i];
        QToolButton* b = Button(panel, l.name, QString::fromUtf8(l.caption), QString::fromUtf8(l.hint));
        // A click toggles the button by itself, and auto-exclusion is off, so the checked state is
        // set from the row's status by dsBKisteDataChange. That call has to follow a click that
        // changes nothing as well.
        b->setCheckable(true);
        b->setAutoExclusive(false);
        b->setMinimumWidth(26);
        const QColor bg = ToQColor(l.color), fg = ToQColor(l.fontColor);
        b->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:%2;border:1px solid #808080;padding:2px 6px;}"
                                        "QToolButton:checked{border:2px solid #000080;font-weight:bold;}")
                             .arg(bg.name(), fg.name()));
        spBKS[i] = b;
        st->addWidget(b);
        // The status value is captured by copy, so the handler does not depend on the loop's
        // variables once the loop is over.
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
    g->addWidget(panBKisteBild, r, 0, 1, 2);
    BildKisteBauteil = AddBildList(panBKisteBild, qBKiste.get(), QStringLiteral("BildKisteBauteil"));
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);

    popKisteMani = new QMenu(tab);
    popKisteMani->setObjectName(QStringLiteral("popKisteMani"));
    connect(popKisteMani, &QMenu::triggered, this, [this](QAction* a) { CallGuarded([this, a] { mnKisteManiClick(a); }); });
    connect(btnKisteManiP, &QToolButton::clicked, this, [this] { CallGuarded([this] { btnKisteManiPClick(); }); });
    connect(btnKisteManiM, &QToolButton::clicked, this, [this] { CallGuarded([this] { btnKisteManiMClick(); }); });
    // The left click books in; the event filter catches the right button, which opens the transfer
    // menu.
    btnKisteManiP->installEventFilter(this);
    edKisteMani->installEventFilter(this);
    connect(edKisteMani, &QLineEdit::textChanged, this, [this] { CallGuarded([this] { edKisteManiChange(); }); });
    // The activated signal comes only from a choice made by the user. Selecting an entry from
    // code, as dsBKisteDataChange does for each row, does not count as an edit.
    connect(cboKiste, &QComboBox::activated, this, [this] { CallGuarded([this] { cboKisteChange(cboKiste); }); });
    connect(cboBKisteBWare, &QComboBox::activated, this,
            [this] { CallGuarded([this] { cboBKisteBWareChange(cboBKisteBWare); }); });
    connect(spGotoKiste, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            // A closed dataset or a row without a box gives 0, and the button then does nothing.
            const qint64 id = qBKiste->Active() ? qBKiste->FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt() : 0;
            if (id <= 0) return;
            if (spGotoKiste->parentWidget()) spGotoKiste->parentWidget()->setFocus();
            Navigator().Go(TNavTarget::Box, id);
        });
    });
    connect(spGotoKisteLager, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            TDataSet* k = qBKiste.get();
            const qint64 variant = k->Active() && !k->IsEmpty() ? k->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() : 0;
            if (variant == 0) return;
            TRACE(QStringLiteral("spGotoKisteLagerClick"));
            if (spGotoKisteLager->parentWidget()) spGotoKisteLager->parentWidget()->setFocus();
            Navigator().Go(TNavTarget::Variant, variant, k->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt());
        });
    });
    connect(cboLagerNr, &QComboBox::activated, this, [this] { CallGuarded([this] { cboLagerNrCloseUp(cboLagerNr); }); });
    connect(spHaltbarBis, &QToolButton::clicked, this, [this] { CallGuarded([this] { spHaltbarBisClick(); }); });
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
    FillcboKiste();
    SetupGridEditors();
    SetupPanelExtras();
    // The buttons get their first state here, since no dataset event may have come since they were
    // created.
    qBKisteAfterScroll();
}

// The shared colours of the stock grids; the reference variant is the current one.
void TLagerPage::DrawStockCell(TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv)
{
    DrawStockGridCell(g, r, col, f, st, cv, VariantID());
}

void TLagerPage::FillcboKiste()
{
    if (!cboKiste) return;
    const QSignalBlocker block(cboKiste);
    cboKiste->clear();
    // The blank first entry carries ID 0 and stands for a row without a box; it is also what is
    // selected when a box cannot be found.
    cboKiste->addItem(QString(), qint64(0));
    // Returning here leaves BoxListStale as it was, so a list marked stale is tried again once
    // there is a connection.
    if (!Db() || !Db()->Connected()) return;
    auto q = CreateROQuery(Db());
    q->SetUniDirectional(true);  // walked once: one statement for the whole list
    q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM kiste ORDER BY") +
                   SQLSortNoCase(Db()->Kind(), QStringLiteral("Bezeichnung")));
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) cboKiste->addItem(q->Fields(1)->AsString(), q->Fields(0)->AsLargeInt());
    BoxListStale = false;
}

void TLagerPage::EnsureBoxList()
{
    if (BoxListStale) FillcboKiste();
}

void TLagerPage::UpdateSumLabel()
{
    if (!lbBKisteSumM) return;
    TDataSet* k = qBKiste.get();
    double sum = 0;
    // The sum is read from the database over the variant and its related ones, the same range as
    // the grid. An amount typed but not saved is therefore not in it.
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

void TLagerPage::qBKisteAfterScroll()
{
    if (!spBKNew) return;
    TDataSet* k = qBKiste.get();
    const bool open = k->Active(), ro = ReadOnlyMode(), editing = k->IsEditing();
    const bool empty = !open || k->IsEmpty();
    // The order of these lines matters: Copy builds on the state of New, and Delete on that of
    // Copy. Delete further requires that the row belongs to the current variant and not to a
    // related one.
    spBKNew->setEnabled(open && !ro && StockFollowsVariant());
    spBKCopy->setEnabled(spBKNew->isEnabled() && !empty);
    // Save needs a database that may be written to, whereas Abort stays available whenever an edit
    // is open.
    spBKSave->setEnabled(editing && !ro);
    spBKAbort->setEnabled(editing);
    const bool own = !empty && k->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() == VariantID();
    spBKDelete->setEnabled(spBKCopy->isEnabled() && own);
    spBKPrint->setEnabled(!empty);
}

void TLagerPage::dsBKisteDataChange()
{
    // Sets the whole detail panel from the current row. It runs on row changes, on single field
    // changes and when the box list is renewed, so it must give the same result however often it
    // is called.
    if (!spBKVerwandt) return;
    TDataSet* k = qBKiste.get();
    const bool open = k->Active();
    // A row being entered counts as present even though the dataset holds no stored row yet.
    const bool empty = !open || (k->IsEmpty() && !k->IsEditing());
    // Yields 0 for each field when there is no row, so the lines below need no tests of their own.
    auto num = [&](const char* n) { return empty ? 0 : k->FieldByName(QLatin1String(n))->AsLargeInt(); };
    const qint64 v = num("BauteilVariante_ID");
    // A new row is never treated as a related one, so it stays editable.
    const bool related = v >= 1 && v != VariantID() && k->State() != dsInsert;
    spBKVerwandt->setVisible(related);
    // The switch is left alone during an edit, as it would lock the row under the user's hands.
    // Outside an edit it follows the row, so moving from a related row to an own one makes editing
    // possible again.
    if (open && !k->IsEditing()) k->SetReadOnly(related || ReadOnlyMode());
    const bool ro = !open || k->ReadOnly() || ReadOnlyMode();
    // This only narrows what qBKisteAfterScroll has allowed; it cannot switch Delete on.
    spBKDelete->setEnabled(spBKDelete->isEnabled() && !ro);
    for (QWidget* w : std::initializer_list<QWidget*>{cboKiste, cboLagerNr, cboBKisteBWare}) w->setEnabled(!ro);
    for (TDBEdit* e : {edBKMenge, dbedBKMengeMin, dbedBKBezeichnung, dbedBKisteInfo, dbedHaltbar, dbedBKHandbuch})
        e->setReadOnly(ro);
    // Where the quantity edit may not be typed in, the grid may not change the quantities either.
    for (const char* n : {"Menge", "MengeV", "MengeMin"})
        if (TField* f = k->FindField(QLatin1String(n))) f->SetReadOnly(ro);
    spHaltbarBis->setEnabled(!ReadOnlyMode() && !empty);
    // LagerNrKiste is the box the number list was last read for, so stepping through rows of one
    // box costs no further query.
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
        // A box that is not in the list gives index -1, which becomes 0, the blank entry. The
        // signals are blocked, so showing a row does not look like a choice.
        cboKiste->setCurrentIndex(std::max(0, cboKiste->findData(num("Kiste_ID"))));
    }
    spGotoKiste->setEnabled(num("Kiste_ID") > 0);
    spGotoKisteLager->setEnabled(num("BauteilVariante_ID") != 0);
    {
        const QSignalBlocker block(cboBKisteBWare);
        const int b = int(num("BWare"));
        // A value outside the list selects the first entry for display; the field itself keeps its
        // value.
        cboBKisteBWare->setCurrentIndex(b >= 0 && b < cboBKisteBWare->count() ? b : 0);
    }
    // -1 stands for no row at all, to tell it from status 0, which a new row has.
    const int status = empty ? -1 : int(num("Status"));
    for (int i = 0; i < 7; ++i) {
        spBKS[i]->setChecked(BKisteStatusLooks()[i].value == status);
        spBKS[i]->setEnabled(!ro && !empty);
    }
    // The booking buttons depend on the quantity and the read-only state, both of which may have
    // just changed.
    edKisteManiChange();
    ShowPanelExtras();
}

void TLagerPage::FillcboLagerNr(qint64 boxId)
{
    LagerNrKiste = boxId;
    const QSignalBlocker block(cboLagerNr);
    // Clearing the list also clears the text, so the text shown is kept and put back at the end.
    // It may be a number the list does not contain.
    const QString shown = cboLagerNr->currentText();
    cboLagerNr->clear();
    cboLagerNr->addItem(QString());
    if (Db() && Db()->Connected()) {
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT DISTINCT LagerNr FROM bauteilkiste WHERE Kiste_ID = :K ORDER BY LagerNr"));
        q->ParamByName(QStringLiteral("K"))->SetAsInteger(boxId);
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            if (const QString nr = q->Fields(0)->AsString(); !nr.isEmpty()) cboLagerNr->addItem(nr);
    }
    cboLagerNr->setEditText(shown);
}

void TLagerPage::ShowHaltbar()
{
    TDataSet* k = qBKiste.get();
    // The date is taken only from a present row, stored or being entered; otherwise an invalid
    // QDate stands for no date and hides the remaining time.
    TField* f = k->Active() && !(k->IsEmpty() && !k->IsEditing()) ? k->FieldByName(QStringLiteral("Haltbar")) : nullptr;
    const QDate date = f && !f->IsNull() ? f->AsDateTime().date() : QDate();
    const QDate today = QDate::currentDate();
    QPalette pal = dbedHaltbar->palette();
    const QColor bg = HaltbarColor(date, today);
    if (bg.isValid()) {
        // Background and text colour are set together, so the text does not depend on the
        // desktop's colour scheme. Without a warning colour the style's standard palette returns,
        // which removes the colours of the row shown before.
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

void TLagerPage::spHaltbarBisClick()
{
    TDataSet* k = qBKiste.get();
    if (ReadOnlyMode() || !k->Active() || (k->IsEmpty() && !k->IsEditing())) return;
    CalendarClick(dbedHaltbar, k->FieldByName(QStringLiteral("Haltbar")));
}

void TLagerPage::cboLagerNrCloseUp(QComboBox* sender)
{
    TDataSet* k = qBKiste.get();
    // Runs only during an edit, because it fills fields of the row; merely looking through the
    // list changes nothing.
    if (!k->Active() || !k->IsEditing()) return;
    TField* box = k->FieldByName(QStringLiteral("Kiste_ID"));
    const QString nr = (sender ? sender : cboLagerNr)->currentText();
    QString sql = QStringLiteral("SELECT LagerNr, LagerPosX, LagerPosY, LagerPosZ FROM bauteilkiste ");
    // A comparison with NULL by "=" never matches in SQL, so a missing box and a blank number get
    // IS NULL, and their parameters are bound only when they occur in the text.
    sql += box->IsNull() ? QStringLiteral("WHERE Kiste_ID IS NULL") : QStringLiteral("WHERE Kiste_ID=:K");
    sql += nr.isEmpty() ? QStringLiteral(" AND LagerNr IS NULL") : QStringLiteral(" AND LagerNr= :LagerNr ");
    // Grouping folds rows at the same position into one. Number A3 stored twice at 1/2/0 is one
    // place and its position is taken over; A3 at 1/2/0 and at 2/2/0 makes two.
    sql += QStringLiteral(" GROUP BY LagerNr, LagerPosX, LagerPosY, LagerPosZ");
    auto q = CreateROQuery(Db());
    q->SQL.SetText(sql);
    if (!box->IsNull()) q->ParamByName(QStringLiteral("K"))->SetAsInteger(box->AsLargeInt());
    if (!nr.isEmpty()) q->ParamByName(QStringLiteral("LagerNr"))->SetAsString(nr);
    q->Open();
    int places = 0;
    QVariant x, y, z;
    // Two places are enough to know that the position is ambiguous, so the loop stops there.
    for (q->First(); !q->Eof() && places < 2; q->Next(), ++places) {
        auto val = [&](int i) { return q->Fields(i)->IsNull() ? QVariant() : q->Fields(i)->Value(); };
        x = val(1), y = val(2), z = val(3);
    }
    if (places > 1) return;  // several places: the row keeps its own
    // A number not used in this box clears the position, as the old one belonged to another
    // compartment.
    if (places == 0) x = y = z = QVariant();
    k->FieldByName(QStringLiteral("LagerPosX"))->SetValue(x);
    k->FieldByName(QStringLiteral("LagerPosY"))->SetValue(y);
    k->FieldByName(QStringLiteral("LagerPosZ"))->SetValue(z);
}

void TLagerPage::mnBInventarClick() { ShowListChoice(QString(), false); }

void TLagerPage::mnBLagbewClick(QAction* item)
{
    ShowListChoice(item ? item->text() : QStringLiteral("Letzte Lagerbewegungen"), true);
}

void TLagerPage::ShowListChoice(const QString& caption, bool journal)
{
    TDataSet* parts = PartList();
    // The dialog starts from the current part, so without one it is not opened.
    if (!parts->Active() || parts->IsEmpty() || PartID() <= 0) return;
    TfrmBauteil dlg(inMain_ ? AppContext().MainWindow : nullptr, Db());
    if (!caption.isEmpty()) dlg.SetCaption(caption);
    dlg.StartID = PartID();
    if (journal) dlg.Use(&dlg.qryLBew);
    if (partsTab_) SetHelpContext(&dlg, HelpContextOf(partsTab_));
    if (dlg.ShowModal() != mrOK) return;
    TDataSet* q = dlg.Shown();
    if (!q->Active() || q->IsEmpty()) return;
    // The two lists name their keys differently: a movement holds part and variant as foreign
    // keys, while in the other list ID is the variant itself and BID the part.
    const qint64 part = q->FieldByName(QLatin1String(journal ? "Bauteil_ID" : "BID"))->AsLargeInt();
    const qint64 variant = q->FieldByName(QLatin1String(journal ? "BauteilVariante_ID" : "ID"))->AsLargeInt();
    // The part is located first and the variant last, since the variant can only be found once the
    // list stands on its part. If the part is not in the list, everything stays where it is.
    if (part <= 0 || !parts->Locate(QStringLiteral("ID"), part)) return;
    if (pgBauteil_ && tabBGehause_) pgBauteil_->setCurrentWidget(tabBGehause_);
    if (variant > 0 && VariantList()->Active()) VariantList()->Locate(QStringLiteral("ID"), variant);
}

void TLagerPage::spBKSClick(int status)
{
    TDataSet* k = qBKiste.get();
    if (!k->Active() || k->ReadOnly() || ReadOnlyMode() || (k->IsEmpty() && !k->IsEditing())) {
        // The click has already toggled the button, so the row's real status is shown again.
        dsBKisteDataChange();
        return;
    }
    TField* f = k->FieldByName(QStringLiteral("Status"));
    // Clicking the present status does not open an edit, so no save is asked for without a change.
    if (!f->IsNull() && f->AsInteger() == status) {
        dsBKisteDataChange();
        return;
    }
    TRACE(QStringLiteral("spBKSClick"));
    if (!k->IsEditing()) k->Edit();
    CheckActiveControlToDB();
    // Status is a read-only field for the user, hence SetRO. The new value stays in the open edit
    // until the row is saved.
    SetRO(f, status);
}

void TLagerPage::ReopenBKiste(qint64 id)
{
    TDataSet* k = qBKiste.get();
    // The controls are held still while the rows are closed and read again, and released on both
    // ways out; a failed Open would otherwise leave the grid frozen.
    k->DisableControls();
    try {
        k->Close();
        k->Open();
        k->Locate(QStringLiteral("ID"), id);
    } catch (...) {
        k->EnableControls();
        throw;
    }
    k->EnableControls();
}

// Saves the open stock row through a second query inside a transaction, then cancels the dataset's
// own edit and reads the rows again. It runs as the BeforePost handler with a dataset, and with
// null from code that needs a pending edit stored first. Without an open edit it returns at once.
void TLagerPage::qBKisteBeforePost(TDataSet* ds)
{
    TDataSet* k = qBKiste.get();
    if (!k->IsEditing()) return;
    TRACE(QStringLiteral("qBKisteBeforePost"));
    if (!ds) k->DataEvent(TDataEvent::deUpdateRecord);  // a value still being typed is part of the row
    qryBeforePost(k);
    TField* fMenge = k->FieldByName(QStringLiteral("Menge"));
    // Noted before anything is written: a new row with a blank quantity keeps it blank and gets no
    // movement.
    const bool mengeNull = fMenge->IsNull();
    const bool inserting = k->State() == dsInsert;
    // Rows of a variant with Art 1 are stored without a movement, and an edit leaves their
    // quantities as the database holds them.
    const bool workTime = VariantList()->Active() && !VariantList()->IsEmpty() &&
                          VariantList()->FieldByName(QStringLiteral("Art"))->AsInteger() == 1;
    const qint64 id = k->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // If the row moves to another box, the contents of both the old and the new one have to be
    // read again after the save.
    const QVariant oldBox = inserting ? QVariant() : k->FieldByName(QStringLiteral("Kiste_ID"))->OldValue();
    const qint64 newBox = k->FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt();
    // What counts is the difference the user typed and not the new total. Read 10, typed 7, while
    // the database meanwhile holds 12: the result is 9 and the other booking is kept.
    const double typedChange = inserting ? 0 : fMenge->AsFloat() - StartMenge;
    TZConnection* db = Db();

    // The reason is asked before anything is written, on the change as the database would take it.
    QString reason;
    if (!inserting && !workTime && typedChange != 0 && AppContext().ParBauteilMengeGrund > 0) {
        auto r = CreateROQuery(db);
        r->SQL.SetText(QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID= :ID"));
        r->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        r->Open();
        const double dbMenge = r->IsEmpty() ? 0 : r->Fields(0)->AsFloat();
        // Asks only when the stored quantity would really change. With 0 in the database and a
        // typed change of -3 the result stays 0, so no reason is needed.
        if (!r->IsEmpty() && std::max(0.0, dbMenge + typedChange) != dbMenge) AskBewegungGrund(reason);
    }

    qint64 savedId = id;
    double cutTo = -1;  // what a cut booking took out instead of the typed change
    // Another booking came between the user's reading and the save: what the
    // database held then, the change booked and the count now.
    std::optional<std::tuple<double, double, double>> bookedBetween;
    {
        TTransactionGuard tx(db);
        auto w = CreateQuery(db);
        w->BeforePost = qryBeforePost;
        // The row is read with the database's lock clause inside the transaction, so no other
        // booking can come between this reading and the Post. A new row binds -1 and gets an empty
        // result with the fields to append to.
        w->SQL.SetText(QStringLiteral("SELECT * FROM bauteilkiste WHERE ID= :ID") + SQLRowLockClause(db->Kind()));
        w->ParamByName(QStringLiteral("ID"))->SetAsInteger(inserting ? -1 : id);
        w->Open();
        if (!inserting && w->IsEmpty()) {
            // Deleted meanwhile at another workstation: say so, do not bring it back.
            w->Close();
            // The transaction ends before the message is shown, so nothing stays locked while the
            // dialog waits for the user.
            tx.Commit();
            MessageDlg(QStringLiteral("Der Kisten/Lager Eintrag wurde inzwischen gelöscht und wird nicht gespeichert."),
                       mtWarning, mbOK);
            auto cancel = k->BeforeCancel;
            // The handler is taken off for this Cancel and put back after it, because the cancel
            // comes from the program and not from the user.
            k->BeforeCancel = nullptr;
            k->Cancel();
            k->BeforeCancel = cancel;
            ReopenBKiste(id);
            ErrMsgClear();
            // EAbort leaves the running Post, so the dataset does not try to write the row on its
            // own.
            throw EAbort();
        }
        const double dbMenge = inserting ? 0 : w->FieldByName(QStringLiteral("Menge"))->AsFloat();
        const double dbMengeV = inserting ? 0 : w->FieldByName(QStringLiteral("MengeV"))->AsFloat();
        const bool dbMengeNull = !inserting && w->FieldByName(QStringLiteral("Menge"))->IsNull();
        if (inserting) {
            w->Append();
            CopyRecordFields(k, w.get());
            TField* wFoto = w->FieldByName(QStringLiteral("Foto_ID"));
            // The field is unlocked for this write, and an empty photo reference is stored as
            // NULL.
            wFoto->SetReadOnly(false);
            wFoto->SetValue(k->FieldByName(QStringLiteral("Foto_ID"))->IsNull() ? QVariant() : k->FieldByName(QStringLiteral("Foto_ID"))->Value());
        } else {
            w->Edit();
            CopyChangedStockFields(k, w.get());
        }
        TField* wMenge = w->FieldByName(QStringLiteral("Menge"));
        TField* wMengeV = w->FieldByName(QStringLiteral("MengeV"));
        double change = 0, menge = 0;
        // From here the quantities are set by rule and no longer copied. A new row starts with
        // nothing consumed, and a blank quantity stays NULL instead of turning into 0.
        if (inserting) {
            SetRO(wMengeV, 0);
            if (mengeNull) SetRO(wMenge, QVariant());
            menge = wMenge->AsFloat();
        } else if (!workTime && typedChange != 0) {
            // The user's difference applied to the database's value; never below 0.
            change = typedChange;
            menge = dbMenge + change;
            // With 5 in the database and 10 changed to 2 the typed change is -8, which would give
            // -3. It is cut to -5, so the row ends at 0 and the movement records the 5 really
            // taken out. A stored quantity of 0 or less gives a change of 0.
            if (menge < 0) {
                change = dbMenge > 0 ? -dbMenge : 0;
                menge = dbMenge + change;
            }
            SetRO(wMenge, menge);
            // MengeV runs against the stock: taking 5 out raises it by 5, and putting stock in
            // lowers it, but not below 0. With MengeV at 2 a change of +3 leaves 0.
            SetRO(wMengeV, std::max(0.0, dbMengeV - change));
        } else {
            // No booking: the quantities stay as the database holds them.
            SetRO(wMenge, dbMengeNull ? QVariant() : QVariant(dbMenge));
            SetRO(wMengeV, dbMengeV);
        }
        w->Post();
        // Read after the Post, because a new row has its ID only then; the movement and the
        // reopening need it.
        savedId = w->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const qint64 part = w->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
        const qint64 variant = w->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
        // An initial stock above 0 is a movement of its full amount. An edit writes one only if
        // something was really booked, so a change of texts alone leaves no trace in the journal.
        if (inserting && !workTime && !mengeNull && menge > 0)
            BauteilBewegen(part, variant, savedId, 0, 0, menge, menge, 0, 0, {}, {}, db);
        else if (change != 0)
            BauteilBewegen(part, variant, savedId, 0, 0, menge, change, 0, 0, {}, reason, db);
        tx.Commit();
        // Both values are negative here: a booked -5 is greater than the typed -8, so the booking
        // was cut and 5 is remembered for the message.
        if (typedChange < 0 && change > typedChange) cutTo = std::abs(change);
        // Filled only if the stored quantity differed from the one the user started with, and
        // something was booked on top of it.
        if (!inserting && change != 0 && !SameStoredValue(dbMenge, StartMenge)) bookedBetween = {dbMenge, change, menge};
    }

    auto cancel = k->BeforeCancel;
    // The row is already stored through the second query, so the dataset's edit must be dropped;
    // posting it too would write the typed total over the booked one.
    k->BeforeCancel = nullptr;
    k->Cancel();
    k->BeforeCancel = cancel;
    ReopenBKiste(savedId);
    if (const auto& stale = PageServices().Parts.MarkVariantSumsStale) stale();
    // Both boxes are passed, with 0 for a new row that had none.
    RefreshBoxContents({newBox, oldBox.isValid() ? oldBox.toLongLong() : 0});
    AfterBooking(VariantID(), savedId);
    // The messages come last, after the commit and the reading, so the user sees the new figures
    // behind them and no lock is held.
    if (bookedBetween) {
        const auto [held, booked, now] = *bookedBetween;
        MessageDlg(QStringLiteral("Inzwischen wurde an einem anderen Arbeitsplatz gebucht: im Lager waren %1, nicht %2. "
                                  "Ihre Änderung um %3 wurde darauf gebucht, der Bestand ist jetzt %4.")
                       .arg(StockAmountText(held), StockAmountText(StartMenge),
                            (booked > 0 ? QStringLiteral("+") : QString()) + StockAmountText(booked), StockAmountText(now)),
                   mtInformation, mbOK);
    }
    if (cutTo >= 0) ShowCutBooking(cutTo, std::abs(typedChange));
    (void)ds;
}

// An edited stock row: only the fields the user changed go to the row read
// under its lock, each checked against what the user saw; a field another
// workstation changed meanwhile that the user changed too refuses the save.
// The quantities follow their own rule (the typed difference is booked).
void TLagerPage::CopyChangedStockFields(TDataSet* edited, TDataSet* stored)
{
    QStringList clashes;
    for (int i = 0; i < stored->FieldCount(); ++i) {
        TField* f = stored->Fields(i);
        if (f->Calculated()) continue;
        const QString n = f->FieldName();
        TField* s = edited->FindField(n);
        // Calculated fields and change stamps are not the user's input and take no part in the
        // comparison.
        if (!s || s->Calculated() || IsChangeStampField(n)) continue;
        bool skip = false;
        for (const char* own : {"ID", "Menge", "MengeV"})
            if (n.compare(QLatin1String(own), Qt::CaseInsensitive) == 0) skip = true;
        // A field whose value equals what was read was not touched by the user, so the database's
        // current value stays, even if another workstation changed it.
        if (skip || SameStoredValue(s->Value(), s->OldValue())) continue;
        // Three values meet here: seen, stored and typed. Seen A, stored B, typed C is a clash;
        // stored still A, or stored B with B typed as well, is none, and the typed value goes in.
        if (!SameStoredValue(f->Value(), s->OldValue()) && !SameStoredValue(f->Value(), s->Value())) {
            clashes << s->DisplayLabel();
            continue;
        }
        const bool ro = f->ReadOnly();
        f->SetReadOnly(false);
        f->SetValue(s->IsNull() ? QVariant() : s->Value());
        f->SetReadOnly(ro);
    }
    // All fields are checked before raising, so the error can name each clash at once. The caller
    // has not posted yet, and its transaction is left without a commit.
    if (clashes.isEmpty()) return;
    const qint64 id = edited->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // The old value is used, as the user may just have changed the name; if it is blank, the box's
    // name identifies the row.
    QString name = edited->FieldByName(QStringLiteral("Bezeichnung"))->OldValue().toString().trimmed();
    if (name.isEmpty())
        if (TField* box = edited->FindField(QStringLiteral("Kiste"))) name = box->AsString().trimmed();
    throw ERowChangedError(QStringLiteral("The stock row was changed by another user since it was read (bauteilkiste ID=%1: %2)")
                               .arg(id)
                               .arg(clashes.join(QStringLiteral(", "))),
                           {}, QStringLiteral("bauteilkiste"), id, name, clashes);
}

void TLagerPage::qBKisteBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("qBKisteBeforeDelete"));
    qryBeforeDelete(ds);
    TDataSet* k = qBKiste.get();
    const qint64 id = k->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    auto q = CreateQuery(Db());
    // The row is deleted by its own statement on bauteilkiste, followed by the reading and the
    // updates, and the EAbort at the end keeps the dataset from deleting a second time.
    q->SQL.SetText(QStringLiteral("DELETE FROM bauteilkiste WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->ExecSQL();
    ReopenBKiste(id);
    // Passing 0 as the row means there is no row to return to in the variant's stock list.
    AfterBooking(VariantID(), 0);
    ErrMsgClear();
    throw EAbort();
}

// After a booking or a save: the variant's sums, the side lists and the labels follow.
void TLagerPage::RefreshBoxContents(std::initializer_list<qint64> boxes)
{
    TStockPage* st = stock_;
    if (!st) return;
    // The cached compartment texts are emptied in any case, even when the box contents are not
    // open, because the journal takes its texts from the same page.
    st->slKisteLagerNr.Clear();
    if (!st->qKisteB.Active()) return;
    // Only the box on display needs reading, and one reading is enough even if both IDs name it.
    // An ID of 0 stands for no box and is skipped.
    for (qint64 box : boxes)
        if (box > 0 && box == st->KisteShownID) {
            RefreshQuery(&st->qKisteB);
            return;
        }
}

void TLagerPage::AfterBooking(qint64 variantId, qint64 stockRowId)
{
    TDataSet* v = VariantList();
    // A variant being edited is left alone, since reading its row again would interfere with what
    // the user is typing.
    if (v->Active() && !v->IsEditing() && !v->IsEmpty()) {
        const qint64 id = VariantID();
        v->RefreshCurrentRow();
        if (VariantID() != id) v->Locate(QStringLiteral("ID"), id);
    }
    RefreshQLager(variantId);
    // RefreshQLager comes first, as the row can only be found in the renewed list, where a row
    // added just before appears for the first time.
    if (stockRowId > 0 && qLagerBVar->Active()) qLagerBVar->Locate(QStringLiteral("ID"), stockRowId);
    UpdateSumLabel();
    CalcBLagerSumMenge();
    ShowVariantState();
    if (const auto& typ = PageServices().Parts.RefreshTyp) typ();
}

// ---- bookings ------------------------------------------------------------------

bool TLagerPage::BookingAmount(QLineEdit* edit, bool minus, double& amount)
{
    const QString text = edit->text().trimmed();
    QString why;
    // Turns the typed text into amount, or tells the user why nothing is booked and returns false.
    // The sign is kept in amount, so "-5" with the minus button is accepted and arrives as -5;
    // callers take its absolute value. Zero passes here and is turned away by the callers.
    switch (ReadBookingAmount(text, amount)) {
    case TBookingAmount::Ok:
        // A sign the button contradicts is no amount to guess at.
        if (text.startsWith(QLatin1Char(minus ? '+' : '-')))
            why = QStringLiteral("Die Menge \"%1\" hat das Vorzeichen \"%2\", gebucht werden sollte mit \"%3\".")
                      .arg(text, QString(text.at(0)), minus ? QStringLiteral("-") : QStringLiteral("+"));
        break;
    case TBookingAmount::NoNumber:
        // Never the last good amount: the user sees what was not understood.
        why = QStringLiteral("Die Menge \"%1\" ist keine Zahl.").arg(text);
        break;
    case TBookingAmount::TooLarge:
        why = QStringLiteral("Die Menge \"%1\" ist zu groß für einen Lagerbestand.").arg(text);
        break;
    }
    if (why.isEmpty()) return true;
    MessageDlg(why + QStringLiteral(" Es wurde nichts gebucht."), mtWarning, mbOK);
    return false;
}

bool TLagerPage::StockCountHolds(double count, double amount)
{
    // The limit itself is already too much: the sum has to stay below it.
    if (count + amount < kMaxBookingAmount) return true;
    MessageDlg(QStringLiteral("Der Bestand %1 und die Menge %2 ergeben zu viel für einen Lagerbestand. Es wurde nichts gebucht.")
                   .arg(StockAmountText(count), StockAmountText(amount)),
               mtWarning, mbOK);
    return false;
}

void TLagerPage::ShowCutBooking(double done, double asked, bool pending)
{
    const QString d = StockAmountText(done), a = StockAmountText(asked);
    // The same cut is told in two ways: pending for an amount that only stands in the open edit,
    // otherwise for one already booked.
    MessageDlg(pending ? QStringLiteral("Es sind nur %1 im Lager: statt %2 werden %1 ausgebucht, wenn der Datensatz gespeichert wird.").arg(d, a)
                       : QStringLiteral("Es waren nur %1 im Lager: statt %2 wurden %1 ausgebucht.").arg(d, a),
               mtInformation, mbOK);
}

void TLagerPage::btnLagerManiMClick() { VariantBooking(true); }
void TLagerPage::btnLagerManiPClick() { VariantBooking(false); }

// Chooses the row of this variant that a booking goes to and returns 0 when none should be used.
// Rows of related variants never qualify, although the stock list shows them too, because each
// result is checked against the IDs read here.
qint64 TLagerPage::PickStockRow(qint64 partId, qint64 variantId, double amount, bool minus)
{
    auto rows = CreateROQuery(Db());
    rows->SQL.SetText(QStringLiteral("SELECT ID FROM bauteilkiste WHERE BauteilVariante_ID= :VID ORDER BY ID"));
    rows->ParamByName(QStringLiteral("VID"))->SetAsInteger(variantId);
    rows->Open();
    QList<qint64> ids;
    for (rows->First(); !rows->Eof(); rows->Next()) ids << rows->Fields(0)->AsLargeInt();
    if (ids.isEmpty()) return 0;
    if (spBVarKiste_->isChecked() && qLagerBVar->Active() && !qLagerBVar->IsEmpty()) {
        // With the button checked, the row selected in the list is taken without asking. If it
        // belongs to a related variant, the variant's oldest row by ID takes its place.
        const qint64 sel = qLagerBVar->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return ids.contains(sel) ? sel : ids.first();
    }
    if (ids.size() == 1) return ids.first();
    // Several rows: the user chooses; a cancel books nothing.
    const qint64 chosen = ChooseStockRow ? ChooseStockRow(partId, variantId, amount, minus) : 0;
    // For a withdrawal the last argument asks the dialog to take the stock into account. A
    // canceled dialog returns 0, which is not among the IDs.
    return ids.contains(chosen) ? chosen : 0;
}

void TLagerPage::VariantBooking(bool minus)
{
    // Refused before anything is asked: no reason prompt for a booking that cannot happen.
    if (ReadOnlyMode()) throw EReadOnlyError(QStringLiteral("The database is open read-only"));
    TDataSet* v = VariantList();
    if (!minus && v->State() == dsInsert) {
        // A variant still being entered is stored first, since a stock row needs its ID.
        v->Post();
    }
    const qint64 variant = VariantID();
    if (variant <= 0) return;
    double amount = 0;
    if (!BookingAmount(edLagerMani_, minus, amount) || amount == 0) return;
    amount = std::abs(amount);
    TRACE(minus ? QStringLiteral("btnLagerManiMClick") : QStringLiteral("btnLagerManiPClick"));
    // A pending edit of a stock row is saved before the booking, so the two changes are applied
    // one after the other and none overwrites the other.
    qBKisteBeforePost(nullptr);
    const qint64 part = v->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    // Putting stock in needs a row to receive it, so a variant without one gets an empty row.
    // Taking out does not, as there would be nothing to take.
    if (!minus) {
        auto has = CreateROQuery(Db());
        has->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM bauteilkiste WHERE BauteilVariante_ID= :VID"));
        has->ParamByName(QStringLiteral("VID"))->SetAsInteger(variant);
        has->Open();
        if (has->Fields(0)->AsInteger() == 0) {
            if (AddEmptyBKiste(variant, Db()) == 0) return;
            // The row just added must be in the lists before PickStockRow looks at the selected
            // one.
            RefreshQLager(variant);
            if (qBKiste->Active()) qBKiste->Refresh();
        }
    }
    const qint64 row = PickStockRow(part, variant, amount, minus);
    if (row <= 0) return;
    {
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID= :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetAsInteger(row);
        q->Open();
        // Nothing in stock means nothing to take out, so it ends before a reason is asked for. For
        // plus, the stored quantity is tested against the upper limit in the same place.
        if (minus && (q->IsEmpty() || q->Fields(0)->AsFloat() <= 0)) return;
        if (!minus && !StockCountHolds(q->IsEmpty() ? 0 : q->Fields(0)->AsFloat(), amount)) return;
    }
    TStockBooking b;
    b.BauteilKisteID = row;
    // The direction is carried by the sign alone from here on.
    b.Amount = minus ? -amount : amount;
    if (AppContext().ParBauteilMengeGrund > 0) AskBewegungGrund(b.Grund);
    const TStockBookingResult done = BookStockRow(b, Db());
    ReadAfterBooking([&] {
        if (qBKiste->Active()) RefreshQuery(qBKiste.get());
        AfterBooking(variant, row);
    });
    // BookStockRow may take out less than asked. With 5 asked and a change of -3 returned, the
    // user is told that 3 were booked.
    if (done.Found && std::abs(done.Change) < amount) ShowCutBooking(std::abs(done.Change), amount);
}

void TLagerPage::btnKisteManiMClick()
{
    TDataSet* k = qBKiste.get();
    if (!k->Active() || (k->IsEmpty() && !k->IsEditing())) return;
    TField* m = k->FieldByName(QStringLiteral("Menge"));
    // Without stock the click does nothing, so no edit is opened that would change nothing.
    if (m->AsFloat() <= 0) return;
    double amount = 0;
    if (!BookingAmount(edKisteMani, true, amount) || amount == 0) return;
    TRACE(QStringLiteral("btnKisteManiMClick"));
    // Edit has to come before the new quantity is set, because BeforeEdit notes StartMenge, from
    // which the save works out the difference.
    if (!k->IsEditing()) k->Edit();
    const double before = m->AsFloat();
    // The quantity shown stops at 0. With 3 in stock and 5 asked it becomes 0, and the message
    // says that 3 will be taken out on saving.
    m->SetAsFloat(std::max(0.0, before - std::abs(amount)));
    // Nothing is booked yet: the row is saved (or cancelled) by the user.
    if (before < std::abs(amount)) ShowCutBooking(before, std::abs(amount), true);
}

void TLagerPage::btnKisteManiPClick()
{
    TDataSet* k = qBKiste.get();
    if (!k->Active() || (k->IsEmpty() && !k->IsEditing())) return;
    double amount = 0;
    if (!BookingAmount(edKisteMani, false, amount) || amount <= 0) return;
    TField* m = k->FieldByName(QStringLiteral("Menge"));
    // Tested before the edit is opened, so a refused amount leaves the row untouched.
    if (!StockCountHolds(m->AsFloat(), amount)) return;
    TRACE(QStringLiteral("btnKisteManiPClick"));
    if (!k->IsEditing()) k->Edit();
    // Clicks add up in the open edit: from 10, twice +2 gives 14, and the save books a single
    // movement of +4.
    m->SetAsFloat(m->AsFloat() + amount);
}

void TLagerPage::btnKisteManiPMouseUp()
{
    TDataSet* k = qBKiste.get();
    // A transfer needs a second row to take from, so with fewer than two the menu is not offered.
    if (!k->Active() || k->RecordCount() < 2 || ReadOnlyMode()) return;
    const double amount = StrToFloatAnySep(edKisteMani->text(), 0);
    if (amount <= 0) return;
    TRACE(QStringLiteral("btnKisteManiPMouseUp"));
    // Saved first, so that the quantities compared below are stored ones and moving through the
    // rows does not meet an open edit.
    qBKisteBeforePost(nullptr);
    // The walk below moves the dataset's cursor, so the position is noted here and restored on
    // both ways out.
    const int rec = k->RecNo();
    const qint64 current = k->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const qint64 variant = k->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    popKisteMani->clear();
    k->DisableControls();
    try {
        for (k->First(); !k->Eof(); k->Next()) {
            auto f = [k](const char* n) { return k->FieldByName(QLatin1String(n)); };
            // Only rows of the same variant: a transfer never changes what a row holds.
            if (f("ID")->AsLargeInt() == current || f("BauteilVariante_ID")->AsLargeInt() != variant ||
                f("Menge")->AsFloat() < amount)
                continue;
            // The entry names the place the stock comes from. Box K1, number A3 and position 2, 1,
            // 0 give "K1 A3 2/1" after the prefix; coordinates that are 0 are left out.
            QString caption = LangConstText(166) + QStringLiteral(": ") + f("Kiste")->AsString();
            if (!f("Lagernr")->AsString().isEmpty()) caption += QLatin1Char(' ') + f("Lagernr")->AsString();
            QString pos;
            if (f("LagerPosX")->AsInteger() != 0) pos += QLatin1Char(' ') + f("LagerPosX")->AsString();
            if (f("LagerPosY")->AsInteger() != 0) pos += QLatin1Char('/') + f("LagerPosY")->AsString();
            if (f("LagerPosZ")->AsInteger() != 0) pos += QLatin1Char('/') + f("LagerPosZ")->AsString();
            QAction* a = popKisteMani->addAction(caption + pos);
            // The source row travels with the menu entry as its ID, so the caption serves only the
            // reader.
            a->setData(f("ID")->AsLargeInt());
        }
        k->SetRecNo(rec);
    } catch (...) {
        k->SetRecNo(rec);
        k->EnableControls();
        throw;
    }
    k->EnableControls();
    if (popKisteMani->isEmpty()) return;
    popKisteMani->setProperty("Tag", current);
    popKisteMani->popup(btnKisteManiP->mapToGlobal(QPoint(0, btnKisteManiP->height())));
}

void TLagerPage::mnKisteManiClick(QAction* item)
{
    if (!item) return;
    TRACE(QStringLiteral("mnKisteManiClick"));
    TDataSet* k = qBKiste.get();
    if (!k->Active() || k->IsEmpty()) return;
    // The target is the current row, the source the one in the menu entry. The amount is read from
    // the edit again, so the one standing there when the entry is chosen is what counts.
    const qint64 target = k->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const double amount = StrToFloatAnySep(edKisteMani->text(), 0);
    // Qt marks a menu entry's access key with "&", which does not belong in the text passed on and
    // is taken out.
    TransferStock(item->data().toLongLong(), target, amount, item->text().remove(QLatin1Char('&')), Db());
    ReadAfterBooking([&] {
        RefreshQuery(k);
        // Reading again may lose the position, so the cursor goes back to the target before the
        // labels and sums follow.
        k->Locate(QStringLiteral("ID"), target);
        AfterBooking(VariantID(), target);
    });
}

void TLagerPage::edLagerManiChange()
{
    ShowVariantState();
}

void TLagerPage::ShowVariantState()
{
    if (const auto& show = PageServices().Parts.ShowVariantState) show();
}

void TLagerPage::edKisteManiChange()
{
    if (!edKisteMani) return;
    TDataSet* k = qBKiste.get();
    const bool editing = k->IsEditing();
    const bool open = k->Active() && (!k->IsEmpty() || editing);
    const qint64 id = open ? k->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    const bool ro = ReadOnlyMode() || (k->Active() && k->ReadOnly());
    // A booking acts on the stock row shown, only while it is one of the variant's.
    const bool plus = StockFollowsVariant() && !(ro || (id <= 0 && !editing) || !open);
    btnKisteManiP->setEnabled(plus);
    // The quantity is read only if plus holds, which includes an open dataset with a row.
    btnKisteManiM->setEnabled(plus && k->FieldByName(QStringLiteral("Menge"))->AsFloat() > 0);
    edKisteMani->setEnabled(!ReadOnlyMode());
}

// Digits, a leading "-" and the decimal separator ("," and "." both give it); other keys go.
bool TLagerPage::ManiKey(QObject* edit, QEvent* e, const std::function<void()>& minus, const std::function<void()>& plus)
{
    // Returning true swallows the key, and false lets the edit handle it.
    if (e->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    const QString t = ke->text();
    // Keys without a text and control characters such as Backspace or Enter are left to the edit.
    if (t.isEmpty() || t.at(0).unicode() < 32) return false;
    const QChar c = t.at(0);
    // Typing never books: "-5" is an amount being typed, not a click on the minus button.
    (void)minus;
    (void)plus;
    auto* le = static_cast<QLineEdit*>(edit);
    // A minus is allowed only at the very start and only once: with "5" typed and the cursor
    // behind it, or with "-5" already there, the key is swallowed.
    if (c == QLatin1Char('-')) return le->cursorPosition() != 0 || le->text().startsWith(QLatin1Char('-'));
    if (c == QLatin1Char('+')) return true;
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
        // Either separator key enters the program's own decimal sign, so the keypad's key works in
        // both conventions. The key itself is swallowed, or both characters would appear.
        le->insert(ProgramLocale().decimalPoint());
        return true;
    }
    if (c.isDigit()) return false;
    // A swallowed key is said, not dropped unseen.
    QToolTip::showText(le->mapToGlobal(QPoint(0, le->height())), QStringLiteral("Nur Ziffern und ein Komma"), le);
    return true;
}

bool TLagerPage::eventFilter(QObject* watched, QEvent* e)
{
    // A list marked stale while hidden is read at the moment it is shown. The second call then
    // selects the current row's box again, since filling leaves the blank entry selected. False is
    // returned so the widget still gets its event.
    if (watched == cboKiste && e->type() == QEvent::Show && BoxListStale) {
        CallGuarded([this] {
            EnsureBoxList();
            dsBKisteDataChange();
        });
        return false;
    }
    if (watched == edLagerMani_)
        return ManiKey(watched, e, [this] { btnLagerManiMClick(); }, [this] { btnLagerManiPClick(); });
    if (watched == edKisteMani)
        return ManiKey(watched, e, [this] { btnKisteManiMClick(); }, [this] { btnKisteManiPClick(); });
    if (watched == btnKisteManiP && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        CallGuarded([this] { btnKisteManiPMouseUp(); });
        return true;
    }
    return QObject::eventFilter(watched, e);
}

// ---- the variant page's stock list ---------------------------------------------

void TLagerPage::qLagerBVarSetVID(qint64 variantId, bool useRelated)
{
    TRACE(QStringLiteral("qLagerBVarSetVID"));
    // The selected row is noted before Close, as its ID cannot be read afterwards.
    const qint64 keep = qLagerBVar->Active() && !qLagerBVar->IsEmpty()
                            ? qLagerBVar->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    qLagerBVar->Close();
    qLagerBVar->ParamByName(QStringLiteral("VID"))->SetAsInteger(variantId);
    qLagerBVar->ParamByName(QStringLiteral("ParUseVerwandt"))->SetAsInteger(useRelated ? 1 : 0);
    // With no variant the list stays closed, but its parameters are bound already.
    if (variantId <= 0) return;
    qLagerBVar->Open();
    if (keep > 0) qLagerBVar->Locate(QStringLiteral("ID"), keep);
}

void TLagerPage::grdBVarKisteDblClick()
{
    if (!qLagerBVar->Active() || qLagerBVar->IsEmpty()) return;
    const qint64 id = qLagerBVar->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id == 0) return;
    TRACE(QStringLiteral("grdBVarKisteDblClick.grdBVarKiste"));
    Navigator().Go(TNavTarget::StockRow, id);
}

// ---- the movement journal ------------------------------------------------------

void TLagerPage::SetupJournalDataset()
{
    using FT = TFieldType;
    TZReadOnlyQuery* m = qBBew.get();
    // This is the statement the dataset starts with. DoOpenBBewegung replaces it before each
    // opening with one that joins the orders, from which the field Auftrag comes.
    m->SQL.SetText(QStringLiteral("SELECT * FROM bauteilbewegung WHERE Bauteil_ID = :BauteilID\nORDER BY Datum DESC, ID DESC"));
    // Parts and variants by the parts tab's texts.
    auto partText = [](TField* f, QString& t, bool d) {
        // The parts page supplies the readable text if it has set the function; otherwise the
        // stored number is shown.
        if (const auto& text = PageServices().Parts.PartText) text(f, t, d);
        else t = f->AsString();
    };
    auto varText = [](TField* f, QString& t, bool d) {
        if (const auto& text = PageServices().Parts.VariantFullText) text(f, t, d);
        else t = f->AsString();
    };
    LagerDef(m, "ID", FT::ftInteger, 0, nullptr, 0, false);
    LagerDef(m, "Datum", FT::ftDateTime, 0, nullptr, 15, true);
    LagerDef(m, "BauteilVariante_ID", FT::ftInteger, 0, "Variante", 36, true)->OnGetText = varText;
    num(LagerDef(m, "PMMenge", FT::ftFloat, 0, "Menge +/-", 8, true), "0.####");
    num(LagerDef(m, "EPreis", FT::ftFloat, 0, nullptr, 8, true), "0.00###");
    LagerDef(m, "Grund", FT::ftString, 200, nullptr, 24, true);
    LagerDef(m, "UserName", FT::ftString, 50, "Benutzer", 10, true);
    LagerDef(m, "ComputerName", FT::ftString, 50, "Computer", 10, true);
    LagerDef(m, "Bauteil_ID", FT::ftInteger, 0, "Bauteil", 0, false)->OnGetText = partText;
    LagerDef(m, "BauteilKiste_ID", FT::ftInteger, 0, "BauteilKiste", 0, false)->OnGetText = [this](TField* f, QString& t, bool) {
        // The stock row as the box tab names it: box and compartment.
        t = stock_ ? stock_->KisteLagerNrText(f->AsLargeInt()) : QString();
    };
    LagerDef(m, "Fracht", FT::ftString, 50, nullptr, 10, true);
    num(LagerDef(m, "Menge", FT::ftFloat, 0, nullptr, 8, true), "0.####")->SetAlignment(TAlignment::taCenter);
    auto yes = [](TField* f, QString& t, bool) {
        TDataSet* ds = f->DataSet();
        const bool order = ds->FieldByName(QStringLiteral("Bestellen_ID"))->AsLargeInt() > 0;
        // One handler serves three fields. The order column shows the text when the movement has
        // an order; the two project columns show it only if there is a project and no order, so a
        // movement that has both is marked as an order alone.
        if (f->FieldName() == QLatin1String("Bestellen_ID")) t = order ? LangConstText(0) : QString();
        else t = !order && ds->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt() > 0 ? LangConstText(0) : QString();
    };
    LagerDef(m, "Bestellen_ID", FT::ftInteger, 0, "Bestellung", 9, true)->OnGetText = yes;
    LagerDef(m, "Projekt_ID", FT::ftInteger, 0, "Projekt", 7, true)->OnGetText = yes;
    LagerDef(m, "ProjektPos_ID", FT::ftInteger, 0, "ProjektPos", 0, false)->OnGetText = yes;
    LagerDef(m, "Auftrag", FT::ftString, 50, nullptr, 12, true);
    LagerDef(m, "AendDatum", FT::ftDateTime, 0, nullptr, 0, false);
    LagerDef(m, "IDGUID", FT::ftString, 38, nullptr, 0, false);
    LagerDef(m, "IDGUIDT", FT::ftFloat, 0, nullptr, 0, false);
    LagerDef(m, "Geloescht", FT::ftInteger, 0, nullptr, 0, false);
    // Every visible field is a column: the journal's order and captions; the reason is shown on
    // demand (column menu), where a double click edits it.
    struct JournalColumn {
        const char* name;
        const char* label;
        bool visible;
    };
    static const JournalColumn columns[] = {
        {"ID", nullptr, false},          {"Bauteil_ID", "Bauteil", false},
        {"BauteilVariante_ID", "BauteilVariante", true}, {"BauteilKiste_ID", "BauteilKiste", false},
        {"UserName", "UserName", true},  {"ComputerName", "ComputerName", true},
        {"Grund", "Grund", false},       {"Fracht", "Fracht", true},
        {"PMMenge", "P/M Menge", true},  {"Menge", "Menge", true},
        {"Datum", "Datum", true},        {"Bestellen_ID", "Bestellung", true},
        {"Projekt_ID", "Projekt", true}, {"ProjektPos_ID", "ProjektPos", false},
        {"EPreis", "EPreis", true},      {"Auftrag", "Auftrag", true}};
    int at = 0;
    for (const JournalColumn& c : columns) {
        TField* f = m->FindField(QLatin1String(c.name));
        if (!f) continue;
        // The table's captions replace those given with the definitions above; a null entry leaves
        // the caption empty, which matters only if that column is ever made visible.
        f->SetDisplayLabel(QString::fromUtf8(c.label));
        f->SetVisible(c.visible);
        // The running index turns the table's order into the grid's column order, and a field that
        // is not found leaves no gap.
        f->SetIndex(at++);
    }
    m->AfterOpen = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAlignment(TAlignment::taLeftJustify);
        TField* pm = ds->FieldByName(QStringLiteral("PMMenge"));
        pm->SetDisplayLabel(QStringLiteral("P/M Menge"));
        pm->SetAlignment(TAlignment::taCenter);
    };
    dsBBew->OnDataChange = [this](TDataSource*, TField*) { dsBBewDataChange(); };
}

void TLagerPage::BuildJournalPage()
{
    QWidget* tab = tabBBeweg_;
    auto* outer = tab ? qobject_cast<QVBoxLayout*>(tab->layout()) : nullptr;
    // As on the stock page, a tab without a vertical layout gets no controls, and dsBBewDataChange
    // returns when spGotoLager4 is missing.
    if (!outer) return;
    grdBBew = new TDBGrid(tab, QStringLiteral("grdBBeweg"));
    grdBBew->SetDataSource(dsBBew.get());
    grdBBew->SetReadOnly(true);
    grdBBew->SetOptions(grdBBew->Options() | dgRowSelect);
    outer->addWidget(grdBBew);
    auto* bar = new QHBoxLayout;
    cboBBewegCase = new QComboBox(tab);
    cboBBewegCase->setObjectName(QStringLiteral("cboBBewegCase"));
    cboBBewegCase->setMinimumWidth(280);
    bar->addWidget(Caption(tab, QStringLiteral("Variante"), cboBBewegCase));
    bar->addWidget(cboBBewegCase);
    spGotoLager4 = Button(tab, "spGotoLager4", QStringLiteral("Gehe zu Gehäuse/Variante"));
    spGotoBestell2 = Button(tab, "spGotoBestell2", QStringLiteral("Gehe zu Bestellung"));
    spGotoProjekt2 = Button(tab, "spGotoProjekt2", QStringLiteral("Gehe zu Projekt"));
    for (QToolButton* b : {spGotoLager4, spGotoBestell2, spGotoProjekt2}) {
        bar->addWidget(b);
        b->setEnabled(false);
    }
    bar->addStretch(1);
    // Inserted at position 0, so the bar stands above the grid although it was created after it.
    outer->insertLayout(0, bar);
    grdBBew->setToolTip(QStringLiteral("Doppelklick auf Grund: Grund ändern"));
    connect(cboBBewegCase, &QComboBox::activated, this, [this] { CallGuarded([this] { cboBBewegCaseChange(); }); });
    grdBBew->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdBBewDblClick(); }); };
    auto cur = [this](const char* n) { return qBBew->FieldByName(QLatin1String(n))->AsLargeInt(); };
    connect(spGotoLager4, &QToolButton::clicked, this, [this, cur] {
        CallGuarded([cur] {
            if (cur("BauteilVariante_ID") > 0) Navigator().Go(TNavTarget::Variant, cur("BauteilVariante_ID"), cur("Bauteil_ID"));
        });
    });
    connect(spGotoBestell2, &QToolButton::clicked, this, [this, cur] {
        CallGuarded([this, cur] {
            const qint64 order = cur("Bestellen_ID");
            if (order <= 0) return;
            TRACE(QStringLiteral("spGotoBestell2Click"));
            auto q = CreateROQuery(Db());
            // The order is looked up at the click, because whether it is archived decides where
            // the navigation leads and may have changed since the journal was read.
            q->SQL.SetText(QStringLiteral("SELECT ID, Archiv FROM bestellen WHERE ID = :ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(order);
            q->Open();
            // A line deleted since the movement: nothing to show.
            if (q->IsEmpty()) return;
            Navigator().Go(TNavTarget::OrderLine, order, 0, q->FieldByName(QStringLiteral("Archiv"))->AsInteger());
        });
    });
    connect(spGotoProjekt2, &QToolButton::clicked, this, [this, cur] {
        CallGuarded([cur] {
            const qint64 project = cur("Projekt_ID"), pos = cur("ProjektPos_ID");
            if (project <= 0) return;
            // The project position is the more exact target, so it is preferred; the project alone
            // is used when the movement names no position.
            if (pos > 0) Navigator().Go(TNavTarget::ProjectPos, pos, project);
            else Navigator().Go(TNavTarget::Project, project);
        });
    });
}

void TLagerPage::DoOpenBBewegung()
{
    TRACE(QStringLiteral("DoOpenBBewegung"));
    TZReadOnlyQuery* m = qBBew.get();
    const qint64 part = PartID();
    // Tag holds the part the journal was last read for, which tells a repeated reading from a
    // change of part.
    const bool samePart = m->Active() && m->Tag == part;
    // The filter: "*", then the variants of the part.
    qint64 selected = samePart && BBewPendingVariant == 0 ? cboBBewegCase->currentData().toLongLong() : BBewPendingVariant;
    {
        const QSignalBlocker block(cboBBewegCase);
        cboBBewegCase->clear();
        cboBBewegCase->addItem(QStringLiteral("*"), 0);
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT v.ID, v.Bezeichnung, v.ArtikelNr, g.Bezeichnung AS GBez FROM bauteilvariante v "
                                      "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID) WHERE v.Bauteil_ID= :BID ORDER BY "
                                      "g.Bezeichnung, v.ID"));
        q->ParamByName(QStringLiteral("BID"))->SetAsInteger(part);
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            QString t = q->Fields(1)->AsString();
            // Article number and housing are added only if present: name N, number 12 and housing
            // H give "N (12) / H".
            if (!q->Fields(2)->AsString().isEmpty()) t += QStringLiteral(" (") + q->Fields(2)->AsString() + QLatin1Char(')');
            if (!q->Fields(3)->AsString().isEmpty()) t += QStringLiteral(" / ") + q->Fields(3)->AsString();
            cboBBewegCase->addItem(t, q->Fields(0)->AsLargeInt());
        }
        // A variant that is not among this part's entries gives -1, which becomes 0, the "*"
        // entry.
        cboBBewegCase->setCurrentIndex(std::max(0, cboBBewegCase->findData(selected)));
    }
    // Used once and then cleared, so the next reading keeps whatever filter the user has chosen.
    BBewPendingVariant = 0;
    // Read back from the list, since the wanted variant may not have been found; the statement
    // must filter by what the list shows.
    selected = cboBBewegCase->currentData().toLongLong();
    const qint64 keep = m->Active() && !m->IsEmpty() ? m->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    m->DisableControls();
    try {
        m->Close();
        m->SQL.SetText(QStringLiteral("SELECT w.*,b.Auftrag\nFROM bauteilbewegung w\n"
                                      "LEFT JOIN bestellen b ON (b.ID=w.Bestellen_ID) \nWHERE w.Bauteil_ID= :BauteilID") +
                       (selected > 0 ? QStringLiteral(" AND w.BauteilVariante_ID= :VID") : QString()) +
                       QStringLiteral("\nORDER BY w.Datum DESC, w.ID DESC"));
        m->ParamByName(QStringLiteral("BauteilID"))->SetAsInteger(part);
        if (selected > 0) m->ParamByName(QStringLiteral("VID"))->SetAsInteger(selected);
        m->Open();
        m->Tag = int(part);
        // The journal returns to the movement it stood on, provided that row is still in the
        // filtered result.
        if (keep > 0) m->Locate(QStringLiteral("ID"), keep);
    } catch (...) {
        m->EnableControls();
        throw;
    }
    m->EnableControls();
    dsBBewDataChange();
}

void TLagerPage::cboBBewegCaseChange()
{
    // The choice is handed over as pending, so it survives the refilling of the list. "*" gives 0,
    // and for the same part DoOpenBBewegung then takes the list's own entry, again 0. With the
    // journal closed the choice waits for the next opening.
    BBewPendingVariant = cboBBewegCase->currentData().toLongLong();
    if (qBBew->Active()) {
        DoOpenBBewegung();
    }
}

void TLagerPage::dsBBewDataChange()
{
    if (!spGotoLager4) return;
    TDataSet* m = qBBew.get();
    const bool row = m->Active() && !m->IsEmpty() && m->FieldByName(QStringLiteral("ID"))->AsLargeInt() > 0;
    auto id = [m](const char* n) { return m->FieldByName(QLatin1String(n))->AsLargeInt(); };
    spGotoLager4->setEnabled(row);
    spGotoBestell2->setEnabled(row && id("Bestellen_ID") > 0);
    // An order takes precedence over a project, matching the texts of the two columns, so at most
    // one of the two buttons is active.
    spGotoProjekt2->setEnabled(row && id("Bestellen_ID") <= 0 && id("Projekt_ID") > 0);
}

void TLagerPage::grdBBewDblClick()
{
    TDataSet* m = qBBew.get();
    if (!m->Active() || m->IsEmpty()) return;
    const qint64 id = m->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) return;
    // The selected column decides what the double click does: order and project columns act like
    // their buttons, while Grund opens the reason for editing.
    TField* col = grdBBew->SelectedField();
    const QString name = col ? col->FieldName() : QString();
    if (name == QLatin1String("Bestellen_ID") && spGotoBestell2->isEnabled()) {
        spGotoBestell2->click();
        return;
    }
    if ((name == QLatin1String("Projekt_ID") || name == QLatin1String("ProjektPos_ID")) && spGotoProjekt2->isEnabled()) {
        spGotoProjekt2->click();
        return;
    }
    if (name != QLatin1String("Grund") || ReadOnlyMode()) return;
    TRACE(QStringLiteral("grdBBewDblClick"));
    QString reason = m->FieldByName(QStringLiteral("Grund"))->AsString();
    // Leaving the dialog without a confirmed reason changes nothing.
    if (!AskBewegungGrund(reason)) return;
    auto q = CreateQuery(Db());
    q->SQL.SetText(QStringLiteral("UPDATE bauteilbewegung SET Grund= :Grund, AendDatum= :AendDatum WHERE ID= :ID"));
    // The reason is cut to 200 characters, the size the field is defined with. A blank one is
    // stored as NULL, passed as a string-typed variant so that the parameter keeps its type.
    q->ParamByName(QStringLiteral("Grund"))->SetValue(reason.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(reason.left(200)));
    q->ParamByName(QStringLiteral("AendDatum"))->SetAsDateTime(QDateTime::currentDateTime());
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->ExecSQL();
    m->DisableControls();
    // The grid's dataset is read-only and the change went past it, so it is read again and put
    // back on the same movement.
    m->Refresh();
    m->Locate(QStringLiteral("ID"), id);
    m->EnableControls();
}
