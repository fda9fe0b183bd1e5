// The label prints reached from the pages: the label form of the box
// buttons, the info labels of the record pages and their menu commands,
// the barcode menu, the extra tape length.
#include "app/Globals.h"
#include "app/fMain.h"
#include "app/fMain_Labels.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "platform/forms/Application.h"
#include "parts/PartsPage.h"
#include "parts/SearchPage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "print/PrintPage.h"
#include "print/codes/Barcode.h"
#include "print/labels/InfoLabel.h"
#include "print/labels/LabelPrinter.h"
#include "print/labels/fDruckEtikett.h"
#include "print/codes/DataMatrix.h"
#include "print/scan/ScanPage.h"
#include "print/templates/PrintButton.h"
#include "print/templates/PrintMenu.h"
#include "print/scan/fScaner.h"
#include "online/fHilfe.h"
#include "stock/PartStockPage.h"
#include "stock/StockPage.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Compares widgets by identity, so a tab counts as shown only while it is the current page of this
// very tab widget. The test that currentWidget() is not null also keeps an empty tab widget from
// matching a name for which Tab() yields null.
bool Shows(QTabWidget* pages, TfrmMain* m, const char* tab)
{
    return pages && pages->currentWidget() && pages->currentWidget() == m->Tab(QLatin1String(tab));
}

// The three tests go from cheap to specific, so callers may pass null or a closed dataset. The
// field reads below rely on this test to be sure there is a current row.
bool Usable(TDataSet* ds) { return ds && ds->Active() && !ds->IsEmpty(); }

}  // namespace

// What the 2D code of a label holds when no dataset is given: the record of the page in view.
TCode2DPage Code2DPageInView(TfrmMain* m)
{
    // The result starts out default-built and is only filled by the branch whose page is in front.
    // On other pages, or on a project page without a matching sub-page, it goes back with its
    // default kind and no dataset set by this function.
    TCode2DPage p;
    // Looks a dataset up by name. It serves the pages whose object is not there and those whose
    // datasets are known to the window by name only.
    auto q = [m](const char* name) -> TDataSet* { return m->Query(QLatin1String(name)); };
    if (Shows(m->pgMain, m, "tabBauteil")) {
        p.kind = TCode2DPage::Parts;
        p.qBauteil = m->Parts ? m->Parts->qBauteil.get() : q("qBauteil");
        p.qBVari = m->Parts ? m->Parts->qBVari.get() : q("qBVari");
        // The compartment joins the part and variant only while its own tab is in front, so with
        // any other part tab in view qBKiste stays unset and the code cannot pick up a compartment
        // the user does not see.
        if (Shows(m->pgBauteil, m, "tabBKiste")) p.qBKiste = m->Lager ? m->Lager->qBKiste.get() : q("qBKiste");
    } else if (Shows(m->pgMain, m, "tabKiste")) {
        p.kind = TCode2DPage::Boxes;
        p.qKiste = m->Stock ? &m->Stock->qKiste : q("qKiste");
    } else if (Shows(m->pgMain, m, "tabBestell")) {
        p.kind = TCode2DPage::Orders;
        p.qBestell = q("qBestell");
        // The stock rows of an order count only while this toggle button is checked. With the
        // button missing or unchecked the code is built from the order alone.
        auto* panel = m->findChild<QToolButton*>(QStringLiteral("spBestelltKiste"));
        if (panel && panel->isChecked()) p.qLagerBestell = q("qLagerBestell");
    } else if (Shows(m->pgMain, m, "tabProjekt")) {
        // Nested tabs are tested from the outside in, because an inner tab widget keeps its
        // current page even when the page around it is hidden. Testing tabPPos alone would also
        // match while tabPGeraet is in front.
        if (Shows(m->pgProjMain, m, "tabPProjekt") && Shows(m->pgProjekt, m, "tabPPos")) {
            p.kind = TCode2DPage::ProjectPositions;
            p.qPos = q("qPPos");
        } else if (Shows(m->pgProjMain, m, "tabPGeraet") && Shows(m->pgGeraet, m, "tabPGPos") &&
                   Shows(m->pgGeraetPos, m, "tabPGPPos")) {
            p.kind = TCode2DPage::DevicePositions;
            p.qPos = q("qPGPos");
        } else if (Shows(m->pgProjMain, m, "tabPEinzelgeraet")) {
            p.kind = TCode2DPage::SingleDevice;
            p.qPEinzel = q("qPEinzel");
        }
    }
    return p;
}

namespace {

// spInfoEtikett with a dataset: given, when the sender was the dataset itself.
bool InfoLabelOf(TfrmMain* m, TDataSet* ds, bool given)
{
    // Gathers what spInfoEtikett needs and reports whether it printed. A null dataset yields
    // false, so callers can hand over the result of a lookup unchecked; the info buttons use the
    // false to switch themselves off.
    if (!ds) return false;
    TInfoLabelSource s;
    s.dataset = ds;
    s.datasetGiven = given;
    s.page = Code2DPageInView(m);
    // A variant's label can also use the VInfo text of its type. The text is taken only when the
    // type query is open and has that column; otherwise typVInfo keeps its default.
    if (ds->Name == QLatin1String("qBVari"))
        if (TZAbstractQuery* t = m->Query(QStringLiteral("qBVTyp")))
            if (t->Active() && t->FindField(QStringLiteral("VInfo")))
                s.typVInfo = t->FieldByName(QStringLiteral("VInfo"))->AsString();
    if (ds->Name == QLatin1String("qTyp")) s.typParts = m->Query(QStringLiteral("qTypB"));
    // Stays false unless the guarded call gets as far as the assignment, so an error while
    // printing counts as not printed.
    bool printed = false;
    CallGuarded([&] { printed = spInfoEtikett(s); });
    return printed;
}

// The dataset the record toolbar finds for a control by its own place in
// the window, without falling back on the focused control or the active tab.
TDataSet* OwnDataSetOf(QWidget* control)
{
    // Works on the one shared toolbar object: its two lookup hooks and its extras page are saved,
    // neutralised for a single FindQuery call and put back. The restore has to come after the call
    // on every path taken here, or the toolbar would stop finding datasets by focus and active tab
    // for the rest of the program.
    TRecordToolbar& rt = RecordToolbar();
    const auto focus = rt.FocusedControl, active = rt.ActiveTab, extras = rt.ExtrasPage;
    rt.FocusedControl = [] { return static_cast<QWidget*>(nullptr); };
    rt.ActiveTab = [] { return static_cast<QWidget*>(nullptr); };
    rt.ExtrasPage = nullptr;
    TDataSet* ds = nullptr;
    try {
        ds = rt.FindQuery(control);
    } catch (const std::exception&) {
    }
    rt.FocusedControl = focus;
    rt.ActiveTab = active;
    rt.ExtrasPage = extras;
    return ds;
}

// The data-aware edit of the dataset's Info column, where the page shows one.
QWidget* InfoEditOf(QWidget* root, TDataSet* ds)
{
    // Matches on the dataset object itself and on the column name without regard to case.
    // Single-line edits are searched before memos, so if a dataset has both for Info, the line
    // edit becomes the anchor.
    if (!root || !ds) return nullptr;
    auto isInfo = [ds](TDataSource* src, const QString& field) {
        return src && src->DataSet() == ds && field.compare(QLatin1String("Info"), Qt::CaseInsensitive) == 0;
    };
    // The data-aware controls have no meta-object of their own: find the Qt kinds, then cast.
    for (QLineEdit* w : root->findChildren<QLineEdit*>())
        if (auto* e = dynamic_cast<TDBEdit*>(w); e && isInfo(e->DataSource(), e->DataField())) return e;
    for (QPlainTextEdit* w : root->findChildren<QPlainTextEdit*>())
        if (auto* e = dynamic_cast<TDBMemo*>(w); e && isInfo(e->DataSource(), e->DataField())) return e;
    return nullptr;
}

// Puts the button right after the anchor, in the anchor's own row.
bool PlaceAfter(QWidget* anchor, QWidget* button)
{
    // Searches the layout of the anchor's parent and returns false if the anchor is not found
    // there or sits in a kind of layout it cannot extend. The button gets its parent only on the
    // successful paths, so after false it still belongs to the caller, who has to delete it.
    QWidget* parent = anchor ? anchor->parentWidget() : nullptr;
    if (!parent || !parent->layout()) return false;
    std::function<bool(QLayout*)> place = [&](QLayout* lay) -> bool {
        // indexOf() looks at direct items only and gives -1 for an anchor that sits in a nested
        // layout; that case is left to the recursion below.
        const int i = lay->indexOf(anchor);
        if (i >= 0) {
            if (auto* box = qobject_cast<QBoxLayout*>(lay)) {
                button->setParent(parent);
                box->insertWidget(i + 1, button);
                return true;
            }
            if (auto* grid = qobject_cast<QGridLayout*>(lay)) {
                // A grid has no free place next to the anchor, so the anchor's cell is given to a
                // small row holding both. An anchor in row 2, column 1 with a span of 1 by 3 is
                // replaced by a row in that same place and span, and the neighbouring cells do not
                // move.
                int r = 0, c = 0, rs = 1, cs = 1;
                grid->getItemPosition(i, &r, &c, &rs, &cs);
                // The position has to be read before this call, since index i no longer refers to
                // the anchor once it has left the grid. The anchor must leave first, so that it is
                // not managed by the grid and the new row at once.
                grid->removeWidget(anchor);
                auto* row = new QHBoxLayout;
                row->setContentsMargins(0, 0, 0, 0);
                // The stretch of 1 lets the edit take the spare width while the button keeps its
                // own size.
                row->addWidget(anchor, 1);
                button->setParent(parent);
                row->addWidget(button);
                grid->addLayout(row, r, c, rs, cs);
                return true;
            }
            return false;
        }
        // Goes down into nested layouts only. A child widget with a layout of its own is not
        // entered, which suffices because the anchor is a direct child of the parent widget.
        for (int k = 0; k < lay->count(); ++k)
            if (QLayout* sub = lay->itemAt(k)->layout())
                if (place(sub)) return true;
        return false;
    };
    return place(parent->layout());
}

// The button is made without a parent and disabled. Whoever calls this must place it in a layout
// or delete it, and must see to it that something enables it later.
QToolButton* NewButton(const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setEnabled(false);
    return b;
}

// Keeps a button's enabled state to a rule of its dataset's current row.
class TEnableWatch : public QObject {
public:
    // The watch is a child of its button and dies with it, so the callers create it with new and
    // keep no pointer. It listens through a data source of its own, which leaves the handlers of
    // the page's data sources untouched. The last step applies the rule once, so the button is
    // right before the first change arrives.
    TEnableWatch(QToolButton* button, TDataSet* ds, std::function<bool(TDataSet*)> rule)
        : QObject(button), button_(button), source_(ds), rule_(std::move(rule))
    {
        source_.OnDataChange = [this](TDataSource*, TField*) { Update(); };
        source_.OnStateChange = [this](TDataSource*) { Update(); };
        Update();
    }
    void Update()
    {
        // The rule is called without any check of the dataset, so it has to cope with null, closed
        // and empty ones itself. Both rules used in this code begin with Usable() for that reason.
        if (button_) button_->setEnabled(rule_(source_.DataSet()));
    }

private:
    QPointer<QToolButton> button_;
    TDataSource source_;
    std::function<bool(TDataSet*)> rule_;
};

// An info button: its record has something to print.
bool InfoPrintable(TDataSet* ds)
{
    // Asks for the template without printing. Only the dataset is filled in here, not the page in
    // view or the type's text that InfoLabelOf adds, so the answer depends on the record alone.
    if (!Usable(ds)) return false;
    TInfoLabelSource s;
    s.dataset = ds;
    return !InfoTemplateOf(s).isEmpty();
}

}  // namespace

// Fills the shared label context, ties the label form to the box and compartment datasets, offers
// the print services to the scanner window and then builds the menus. Parts, Stock and Lager may
// each be null and their share is then skipped, so pages that are to take part must exist before
// this runs.
void TfrmMain::SetupLabels()
{
    TLabelContext& ctx = LabelContext();
    ctx.DB = &DB;
    ctx.Owner = this;
    ctx.DebugMode = Settings.DebugMode;
    ctx.DruckInfoEtikettAdd = Settings.DruckInfoEtikettAdd;
    // The value goes to the settings in memory and to the ini file together, so the extra length
    // holds for this run and for the next start.
    ctx.SaveDruckInfoEtikettAdd = [](int value) {
        Settings.DruckInfoEtikettAdd = value;
        TIniFile ini(IniFileName);
        ini.WriteInteger(QStringLiteral("Programm"), QStringLiteral("DruckInfoEtikettAdd"), value);
        ini.UpdateFile();
    };
    if (Parts) ctx.TypPathText = Parts->TypPathText;

    auto openForm = [this] {
        spBEtikettClick(this);
    };
    QList<QToolButton*> formButtons;
    if (Parts) formButtons << Parts->spBEtikett << Parts->spKEtikett;
    if (Stock) formButtons << Stock->spKEtikett;
    // Entries of the list may be null, since a page can lack one of its buttons.
    for (QToolButton* b : formButtons) {
        if (!b) continue;
        b->setEnabled(true);
        connect(b, &QToolButton::clicked, this, openForm);
    }
    // The form follows the boxes page: renamed and deleted boxes.
    if (Stock) {
        // The handler already set is captured and called first, so the page's own work after a
        // save still happens. Code that sets AfterPost later has to chain in the same way, or the
        // form no longer hears of renamed boxes.
        auto afterPost = Stock->qKiste.AfterPost;
        Stock->qKiste.AfterPost = [afterPost](TDataSet* ds) {
            if (afterPost) afterPost(ds);
            // The form is tested when the event comes, not at setup, because it may be opened or
            // closed at any time in between.
            if (frmDruckEtikett && ds->Active() && !ds->IsEmpty())
                frmDruckEtikett->TestKisteItem(ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString(),
                                               ds->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        };
        auto beforeDelete = Stock->qKiste.BeforeDelete;
        // Hooked before the delete because the ID must be read while the box is still the current
        // row.
        Stock->qKiste.BeforeDelete = [beforeDelete](TDataSet* ds) {
            if (beforeDelete) beforeDelete(ds);  // a refusal throws and keeps the entry
            if (frmDruckEtikett) frmDruckEtikett->DeleteKisteItem(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        };
    }
    // ... and the compartment list: a saved stock row in a place the form does not list yet.
    if (Lager && Lager->qBKiste) {
        TDataSet* k = Lager->qBKiste.get();
        // Reads place and compartment from the current row at the moment of the call, so it has to
        // run while the saved row is still current. Without an open form or a current row it does
        // nothing.
        auto followForm = [k] {
            if (frmDruckEtikett && k->Active() && !k->IsEmpty()) frmDruckEtikett->StockRowSaved(KisteFachFromRow(k));
        };
        auto beforePost = k->BeforePost;
        k->BeforePost = [beforePost, followForm](TDataSet* ds) {
            // There are two ways to a saved row here: the earlier handler returns normally, or it
            // ends with EAbort after writing the row itself. The form is told in both cases. Other
            // exceptions pass through and the form hears nothing.
            try {
                if (beforePost) beforePost(ds);
            } catch (const EAbort&) {
                followForm();  // the save routine writes the row itself and ends silently
                // Passed on so that the post that is under way stays cancelled; swallowing it
                // would let the dataset go on with the post after the row was already written.
                throw;
            }
            followForm();
        };
        // Saves that go through the service are wrapped as well. The old function is captured by
        // value, because the service entry is overwritten in the same statement. If save() throws,
        // the form is not told.
        if (auto save = PageServices().PartStock.SaveStockRow)
            PageServices().PartStock.SaveStockRow = [save, followForm] {
                save();
                followForm();
            };
    }

    // The scanner analysis window draws and prints its test codes with the label services.
    TScanPrintService& scan = PageServices().ScanPrint;
    scan.Owner = this;
    // The services are cleared when this window goes, but only if it is still the registered
    // owner, so a window that has registered since keeps its entries. The pointer is captured as a
    // plain QObject and merely compared, since the window is already being torn down when the
    // signal arrives.
    connect(this, &QObject::destroyed, [self = static_cast<QObject*>(this)] {
        if (PageServices().ScanPrint.Owner == self) PageServices().ScanPrint = TScanPrintService();
    });
    scan.BuildDatamatrix = [](QImage& image, const QByteArray& text) { return CallBuildDatamatrix(image, text); };
    scan.Print2DCode = [](const QByteArray& code, const QString& caption) { Print2DCode(code, caption); };
    scan.Print1DCode = [](const QString& number) { ScanerPrint1D(number); };
    Setup2DVantoMenu();
    // Must come before SetupBarcodeMenu: this call may create spBKInfoEtikett, and the barcode
    // setup looks for that button as the anchor for spBKBarFormat.
    SetupInfoLabels(this);
    SetupBarcodeMenu(this);
}

// Info labels: each record page's button prints its record's label, a right
// click offers the extra tape length; the menu commands print the record of
// their menu's dataset.
void SetupInfoLabels(TfrmMain* m)
{
    // One menu is shared by all info buttons, as the extra length is a single setting and does not
    // depend on the button clicked.
    auto* popInfo = new QMenu(m);
    popInfo->setObjectName(QStringLiteral("popInfo"));
    QAction* mnInfoEtikettAdd = popInfo->addAction(QStringLiteral("Zusätzliche Etikett Länge"));
    mnInfoEtikettAdd->setObjectName(QStringLiteral("mnInfoEtikettAdd"));
    QObject::connect(mnInfoEtikettAdd, &QAction::triggered, m, [mnInfoEtikettAdd] {
        CallGuarded([&] { EditExtraLength(mnInfoEtikettAdd->text()); });
    });

    struct TInfoButton {
        const char* name;
        const char* dataset;  // the page's dataset; empty: the one the toolbar finds for the button
        bool mouseUp;         // right click: the extra length
        bool pageEnables;     // the page's own data-change handler enables the button
    };
    static const TInfoButton buttons[] = {
        {"spBInfoEtikett", "qBauteil", true, true},
        {"spVInfoEtikett", "qBVari", true, true},
        {"spBKInfoEtikett", "qBKiste", true, false},
        {"spTypInfoEtikett", "qTyp", true, false},
        {"spCInfoEtikett", "", true, false},
        {"spKInfoEtikett", "qKiste", true, true},
        {"spOInfoEtikett", "qBestell", true, false},
        {"spProjektInfoEtikett", "qProjekt", true, false},
        {"spPPDokuInfoEtikett", "qPDoku", true, false},
        {"spPVersInfoEtikett", "qPVers", true, false},
        {"spPKInfoEtikett", "qPKost", false, false},
        {"spPKPInfoEtikett", "qPKostPos", true, false},
        {"spPGDokuInfoEtikett", "qPGDoku", true, false},
        {"spPGVersInfoEtikett", "qPGVers", true, false},
        {"spPGKInfoEtikett", "qPGKost", true, false},
        {"spPGKPInfoEtikett", "qPGKostPos", true, false},
        {"spPEinzelInfoEtikett", "qPEinzel", true, false},
        {"spPDokuInfoEtikett", "", true, true},
        {"spAInfoEtikett", "qAdr", true, false},
        {"spWInfoEtikett", "qWissen", true, false},
        {"spMP3InfoEtikett", "qMP3", false, false},
    };
    for (const TInfoButton& ib : buttons) {
        const QString name = QLatin1String(ib.name);
        // With an empty name the dataset is found from the button, so such an entry needs a button
        // that already exists: InfoEditOf returns null for a null dataset and the entry is
        // skipped.
        TDataSet* ds = *ib.dataset ? m->Query(QLatin1String(ib.dataset)) : nullptr;
        auto* b = m->findChild<QToolButton*>(name);
        if (!b) {
            // A page without the button yet: it goes beside the record's Info edit.
            QWidget* edit = InfoEditOf(m, ds);
            if (!edit) continue;
            b = NewButton(name, QStringLiteral("..."), QStringLiteral("Drucke Etikett"));
            if (!PlaceAfter(edit, b)) {
                // PlaceAfter gave the button no parent when it failed, so it has to be freed here.
                delete b;
                continue;
            }
        }
        // The dataset is settled once during setup and the handlers below keep the pointer. It
        // therefore has to live as long as the button can be clicked.
        if (!ds) ds = OwnDataSetOf(b);
        if (!ds) continue;
        b->setToolTip(QStringLiteral("Drucke Etikett"));
        b->setVisible(true);
        QObject::connect(b, &QToolButton::clicked, m, [m, b, ds] {
            // A click that printed nothing switches the button off. Where a TEnableWatch is
            // attached, the next data or state change of the dataset applies the rule again and
            // can bring it back.
            if (!InfoLabelOf(m, ds, false)) b->setEnabled(false);
        });
        if (ib.mouseUp) {
            b->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(b, &QWidget::customContextMenuRequested, m,
                             [b, popInfo] { popInfo->popup(b->mapToGlobal(QPoint(0, b->height()))); });
        }
        // Buttons ruled by their page get no watch, as two rules setting the same button would
        // override each other.
        if (!ib.pageEnables) new TEnableWatch(b, ds, InfoPrintable);
    }

    // The parts page's print buttons: a right click offers the labels of part, variant and compartment.
    if (TPartsPage* parts = m->Parts) {
        auto* popBInfo = new QMenu(m);
        popBInfo->setObjectName(QStringLiteral("popBInfo"));
        auto item = [popBInfo](const char* name, const QString& caption) {
            QAction* a = popBInfo->addAction(caption);
            a->setObjectName(QLatin1String(name));
            return a;
        };
        QAction* mnBInfoBauteil = item("mnBInfoBauteil", QStringLiteral("Drucke Etikett Bauteil \"Info\""));
        QAction* mnBInfoVariante = item("mnBInfoVariante", QStringLiteral("Drucke Etikett Variante \"Info\""));
        QAction* mnBInfoKiste = item("mnBInfoKiste", QStringLiteral("Drucke Etikett Kiste \"Info\""));
        // Gives an empty text for a null, closed or empty dataset and for one without the column,
        // so the menu code has to test one result only.
        auto info = [](TDataSet* ds) {
            TField* f = Usable(ds) ? ds->FindField(QStringLiteral("Info")) : nullptr;
            return f ? f->AsString() : QString();
        };
        // Picks the stock list by the part tab in front: qLagerBVar on tabBGehause, the
        // compartment rows on tabBKiste, null elsewhere. It is asked again at each use, so it
        // follows a change of tab.
        auto stock = [m, parts]() -> TDataSet* {
            if (Shows(m->pgBauteil, m, "tabBGehause")) return m->Query(QStringLiteral("qLagerBVar"));
            if (Shows(m->pgBauteil, m, "tabBKiste")) return m->Lager ? m->Lager->qBKiste.get() : nullptr;
            return nullptr;
        };
        // popBInfoPopup
        QObject::connect(popBInfo, &QMenu::aboutToShow, m, [=] {
            // The states are worked out each time the menu opens, so no handler has to keep them
            // up to date as the user moves between rows.
            mnBInfoBauteil->setEnabled(!info(parts->qBauteil.get()).isEmpty());
            // A placeholder in the variant's Info edit counts like a text of its own: with an
            // empty Info field and a placeholder showing, the variant item is still offered.
            const bool hint = parts->dbedBVarInfo && !parts->dbedBVarInfo->placeholderText().isEmpty();
            mnBInfoVariante->setEnabled(!Shows(m->pgBauteil, m, "tabBBauteil") &&
                                        (!info(parts->qBVari.get()).isEmpty() || hint));
            TDataSet* s = stock();
            // Either source of text will do. A compartment with an empty Info is still printable
            // when ParBauteilKisteInfo is set, but without a stock list in view the item stays
            // off.
            mnBInfoKiste->setEnabled(s && (!info(s).isEmpty() || !AppContext().ParBauteilKisteInfo.isEmpty()));
        });
        QObject::connect(mnBInfoBauteil, &QAction::triggered, m, [m, parts] { InfoLabelOf(m, parts->qBauteil.get(), true); });
        QObject::connect(mnBInfoVariante, &QAction::triggered, m, [m, parts] { InfoLabelOf(m, parts->qBVari.get(), true); });
        QObject::connect(mnBInfoKiste, &QAction::triggered, m, [m, stock] {
            TDataSet* s = stock();
            // Falls back to the compartment rows when neither stock tab is in front. If there are
            // none either, InfoLabelOf receives null and does nothing.
            if (!s && m->Lager) s = m->Lager->qBKiste.get();
            InfoLabelOf(m, s, true);
        });
        // spBPrintMouseUp: the parts page's print buttons offer the info labels.
        for (const char* name : {"spBPrint", "spBPrint1", "spBKPrint", "spBPrint2"})
            if (auto* b = m->findChild<QToolButton*>(QLatin1String(name)))
                OnRightMouseUp(b, [b, popBInfo] { popBInfo->popup(b->mapToGlobal(QPoint(0, b->height()))); });
    }

    // The print menu of the record pages (popHP): the menu's dataset.
    if (m->Print)
        if (TPrintMenu* pm = m->Print->PrintMenu(m)) {
            // The menu is asked for its dataset when the item is chosen, not at setup, since the
            // same print menu serves several record pages.
            QObject::connect(pm->mnDruckInfo, &QAction::triggered, m, [m, pm] { InfoLabelOf(m, pm->MenuDataSet(), false); });
            QObject::connect(pm->mnDruckInfoBVari, &QAction::triggered, m, [m, pm] { mnDruckInfoBVariClick(m, pm->MenuDataSet()); });
            QObject::connect(pm->mnDruckInfoBKiste, &QAction::triggered, m, [m, pm] { mnDruckInfoBKisteClick(m, pm->MenuDataSet()); });
        }
    // The grid command menu: the grid's dataset.
    if (TGridCommandMenu* gm = m->GridMenu())
        QObject::connect(gm->mnPopPrintInfo, &QAction::triggered, m,
                         [m, gm] { InfoLabelOf(m, TGridCommandMenu::DatasetOf(gm->mnPopPrintInfo), true); });

    // The function menus of projects, devices and their positions, and the address print menu:
    // each prints from its own record list, whatever has the focus.
    struct TMenuItem {
        const char* menu;
        const char* item;
        const char* dataset;
    };
    static const TMenuItem items[] = {
        {"popPExp", "mnPInfoEtikett", "qProjekt"}, {"popPGExp", "mnPGInfoEtikett", "qPGeraet"},
        {"popPPExp", "mnPPInfoEtikett", "qPPos"},  {"popPGPExp", "mnPGPInfoEtikett", "qPGPos"},
        {"popAdr", "mnAdrInfoEtikett", "qAdr"},
    };
    for (const TMenuItem& it : items) {
        auto* menu = m->findChild<QMenu*>(QLatin1String(it.menu));
        // An item of that name already in the window is left alone, so the loop neither doubles it
        // nor connects to it.
        if (!menu || m->findChild<QAction*>(QLatin1String(it.item))) continue;
        menu->addSeparator();
        QAction* a = menu->addAction(QStringLiteral("Drucke Etikett \"Info\""));
        a->setObjectName(QLatin1String(it.item));
        const QString name = QLatin1String(it.dataset);
        // Looks the dataset up by name at every use, both when the menu opens and when the item is
        // chosen. It may return null, which Usable() and InfoLabelOf both accept.
        auto dataset = [m, name]() -> TDataSet* { return m->Query(name); };
        QObject::connect(menu, &QMenu::aboutToShow, a, [a, dataset] {
            TDataSet* ds = dataset();
            a->setEnabled(Usable(ds) && ds->FindField(QStringLiteral("Info")) &&
                          !ds->FieldByName(QStringLiteral("Info"))->AsString().isEmpty());
        });
        QObject::connect(a, &QAction::triggered, m, [m, dataset] { InfoLabelOf(m, dataset(), false); });
    }
}

// mnDruckInfoBKisteClick: the stock panel of the dataset.
void mnDruckInfoBKisteClick(TfrmMain* m, TDataSet* ds)
{
    // Translates the record's dataset into the list of its stock rows, for example qPPos into
    // qLagerPPos, and prints the current row there. Datasets that are not in the table have no
    // such list and the command does nothing.
    if (!ds || !ds->Active()) return;
    static const QHash<QString, QString> panels{{QStringLiteral("qBestell"), QStringLiteral("qLagerBestell")},
                                                {QStringLiteral("qBVari"), QStringLiteral("qLagerBVar")},
                                                {QStringLiteral("qPPos"), QStringLiteral("qLagerPPos")},
                                                {QStringLiteral("qPGPos"), QStringLiteral("qLagerPGPos")},
                                                {QStringLiteral("qKiste"), QStringLiteral("qLagerKKiste")}};
    if (!panels.contains(ds->Name)) return;
    InfoLabelOf(m, m->Query(panels.value(ds->Name)), true);
}

// mnDruckInfoBVariClick: the variant of the dataset's row, read with the
// columns a variant's template can name.
void mnDruckInfoBVariClick(TfrmMain* m, TDataSet* ds)
{
    // A box row names no variant itself, so the command moves on to qKisteB, the box's contents,
    // and takes the variant from the current row there.
    if (ds && ds->Name == QLatin1String("qKiste")) ds = m->Query(QStringLiteral("qKisteB"));
    if (!ds || !ds->Active()) return;
    TField* v = ds->FindField(QStringLiteral("BauteilVariante_ID"));
    // A missing column, or an empty or zero ID, means that no variant is attached to the row.
    if (!v || v->AsLargeInt() <= 0) return;
    // The query belongs to this function and is released on return, so the label has to be
    // finished with it by the time InfoLabelOf comes back.
    auto q = OpenInfoVariantQuery(&m->DB, v->AsLargeInt(), AppContext().ParBauteilVarianteInfo);
    InfoLabelOf(m, q.get(), true);
}

// The barcode menu of the variant, compartment and box pages.
void SetupBarcodeMenu(TfrmMain* m)
{
    auto* popBarcode = new QMenu(m);
    popBarcode->setObjectName(QStringLiteral("popBarcode"));
    auto item = [popBarcode](const char* name, const QString& caption) {
        QAction* a = popBarcode->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QAction* mnLGBarcGen = item("mnLGBarcGen", QStringLiteral("Erzeuge Barcode"));
    QAction* mnLGBarcTest = item("mnLGBarcTest", QStringLiteral("Überprüfe Barcode"));
    QAction* mnLGBarcDruck = item("mnLGBarcDruck", QStringLiteral("Drucke 2D Barcode"));
    popBarcode->addSeparator();
    QAction* mnDruckInfo2 = item("mnDruckInfo2", QStringLiteral("Drucke Etikett \"Info\""));
    QAction* mnDruckInfoVari = item("mnDruckInfoVari", QStringLiteral("Drucke Etikett Bauteil Variante \"Info\""));
    QAction* mnDruckInfoKiste = item("mnDruckInfoKiste", QStringLiteral("Drucke Etikett Bauteil Kiste \"Info\""));

    // The menu is shared by several buttons; its "Tag" property holds the one that opened it.
    // Every opener must set it before popup(), because the handlers work out their dataset from
    // it. An unset property gives null.
    auto opener = [popBarcode]() { return qobject_cast<QWidget*>(popBarcode->property("Tag").value<QObject*>()); };
    // Goes by the opening button's place in the window and not by the focus, which may be on a
    // control of another dataset.
    auto datasetOf = [opener]() { return OwnDataSetOf(opener()); };
    auto variants = [m]() -> TDataSet* { return m->Parts ? m->Parts->qBVari.get() : m->Query(QStringLiteral("qBVari")); };
    auto compartments = [m]() -> TDataSet* { return m->Lager ? m->Lager->qBKiste.get() : m->Query(QStringLiteral("qBKiste")); };
    auto barcodeOf = [](TDataSet* ds) {
        TField* f = Usable(ds) ? ds->FindField(QStringLiteral("Barcode")) : nullptr;
        return f ? f->AsString() : QString();
    };

    // popBarcodePopup
    QObject::connect(popBarcode, &QMenu::aboutToShow, m, [=] {
        QWidget* b = opener();
        const bool parts = Shows(m->pgMain, m, "tabBauteil");
        const bool boxes = Shows(m->pgMain, m, "tabKiste");
        mnLGBarcGen->setVisible(parts);
        mnLGBarcTest->setVisible(parts);
        mnDruckInfoVari->setVisible(boxes);
        mnDruckInfoKiste->setVisible(boxes);
        mnLGBarcDruck->setEnabled(Usable(variants()));
        const QString name = b ? b->objectName() : QString();
        TDataSet* ds = datasetOf();
        // The two format buttons named here get no info item, even if their dataset has an Info
        // column. For other openers the item shows when the column exists and is enabled only when
        // the current row has a text in it.
        TField* info = ds && name != QLatin1String("spBLBarFormat") && name != QLatin1String("spBKBarFormat")
                           ? ds->FindField(QStringLiteral("Info"))
                           : nullptr;
        mnDruckInfo2->setVisible(info != nullptr);
        mnDruckInfo2->setEnabled(info && Usable(ds) && !info->AsString().isEmpty());
        if (boxes) {
            TDataSet* kiste = m->Stock ? &m->Stock->qKiste : m->Query(QStringLiteral("qKiste"));
            TDataSet* contents = m->Query(QStringLiteral("qKisteB"));
            // The variant label needs a content row with a variant ID above zero; an empty box
            // leaves the item visible but disabled.
            TField* v = Usable(contents) ? contents->FindField(QStringLiteral("BauteilVariante_ID")) : nullptr;
            mnDruckInfoVari->setEnabled(v && v->AsLargeInt() > 0);
            // Overrides the visibility set above: the compartment item disappears unless both the
            // box and its stock list have a current row.
            mnDruckInfoKiste->setVisible(Usable(kiste) && Usable(m->Query(QStringLiteral("qLagerKKiste"))));
        }
    });
    // spBLBarFormatClick / spBKBarFormatClick
    auto open = [=](QToolButton* b, bool compartment) {
        TDataSet* ds = compartment ? compartments() : variants();
        const QString code = barcodeOf(ds);
        // Write protection of the whole program always counts; the dataset's own read-only state
        // counts for compartments only.
        const bool ro = AppContext().ReadOnlyMode || (compartment && ds && ds->ReadOnly());
        // A number is offered only for a record without one, so an existing barcode is not
        // replaced from this menu.
        mnLGBarcGen->setEnabled(Usable(ds) && code.isEmpty() && !ro);
        bool twice = false;
        // The record itself is one carrier of its code, so a count of 1 is normal and the test
        // stays off; from 2 on, the code is shared and the test is offered. If the guarded call
        // fails, twice keeps its false.
        if (!code.isEmpty()) CallGuarded([&] { twice = BarcodeCarriers(&m->DB, compartment, code) > 1; });
        mnLGBarcTest->setEnabled(twice);
        popBarcode->setProperty("Tag", QVariant::fromValue(static_cast<QObject*>(b)));
        popBarcode->popup(b->mapToGlobal(QPoint(0, b->height())));
    };
    struct TBarcodeButton {
        const char* name;
        const char* besideOf;  // where a page without the button gets it
        bool compartment;
    };
    // Only the entry with an anchor name can be created; the other two are skipped on a window
    // that lacks them.
    static const TBarcodeButton barcodeButtons[] = {
        {"spBLBarFormat", "", false}, {"spKBarFormat", "", false}, {"spBKBarFormat", "spBKInfoEtikett", true}};
    for (const TBarcodeButton& bb : barcodeButtons) {
        auto* b = m->findChild<QToolButton*>(QLatin1String(bb.name));
        if (!b && *bb.besideOf) {
            auto* anchor = m->findChild<QToolButton*>(QLatin1String(bb.besideOf));
            b = NewButton(QLatin1String(bb.name), QStringLiteral("Barcode"), QStringLiteral("Barcode"));
            if (!anchor || !PlaceAfter(anchor, b)) {
                delete b;
                continue;
            }
            // Enabled for a compartment row while the program may write.
            new TEnableWatch(b, compartments(), [m](TDataSet* k) { return Usable(k) && !AppContext().ReadOnlyMode; });
        }
        if (!b) continue;
        b->setToolTip(QStringLiteral("Barcode"));
        const bool compartment = bb.compartment;
        QObject::connect(b, &QToolButton::clicked, m, [open, b, compartment] { open(b, compartment); });
    }
    // The boxes page's print button: a right click opens the same menu.
    if (auto* spKPrint = m->findChild<QToolButton*>(QStringLiteral("spKPrint"))) {
        spKPrint->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(spKPrint, &QWidget::customContextMenuRequested, m, [popBarcode, spKPrint] {
            // This path skips open() and leaves the generate and test items as they were; they are
            // hidden while tabKiste is in front.
            popBarcode->setProperty("Tag", QVariant::fromValue(static_cast<QObject*>(spKPrint)));
            popBarcode->popup(spKPrint->mapToGlobal(QPoint(0, spKPrint->height())));
        });
    }

    // mnLGBarcGenClick: a number for the record of the button's page.
    QObject::connect(mnLGBarcGen, &QAction::triggered, m, [=] {
        if (AppContext().ReadOnlyMode) return;
        TDataSet* ds = datasetOf();
        TDataSet* v = variants();
        // A current variant is required even when the number is for a compartment, since its ID
        // goes into FillRecordBarcode in both cases.
        if (!ds || !v || !v->Active() || v->IsEmpty()) return;
        TBarcodeContext bc;
        bc.DB = &m->DB;
        bc.qBVari = v;
        bc.qBauteil = m->Parts ? m->Parts->qBauteil.get() : nullptr;
        TDataSet* k = compartments();
        // Says whether a compartment is meant: its ID when the button's dataset is the compartment
        // list with a current row, otherwise 0. With compartment 17 current, the button on that
        // page passes 17 and the variant's button passes 0.
        const qint64 kId = ds == k && Usable(k) ? k->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
        CallGuarded([&] { FillRecordBarcode(ds, bc, v->FieldByName(QStringLiteral("ID"))->AsLargeInt(), kId, AppContext().ReadOnlyMode); });
    });
    // mnLGBarcTestClick: the part search for the barcode, and the search page.
    QObject::connect(mnLGBarcTest, &QAction::triggered, m, [=] {
        const QString code = barcodeOf(datasetOf());
        TSearchPage* search = m->Parts ? m->Parts->Search : nullptr;
        if (code.isEmpty() || !search) return;
        {
            // The search edit and its radio buttons are set silently, so their own handlers do not
            // start a search for each change. The inner block ends the blocking before the one
            // explicit search below.
            const QSignalBlocker b1(search->edSuch), b2(search->rbSuchBaut), b3(search->rbSuchHist), b4(search->rbSuchWissen);
            search->rbSuchBaut->setChecked(true);
            search->edSuch->setText(code);
        }
        CallGuarded([&] { search->edSuchBauteil(code, true); });
        if (QWidget* tab = m->Tab(QStringLiteral("tabSuche"))) m->pgMain->setCurrentWidget(tab);
    });
    // mnLGBarcDruckClick: the 2D code of the current variant.
    QObject::connect(mnLGBarcDruck, &QAction::triggered, m, [=] {
        TDataSet* v = variants();
        if (!Usable(v)) return;
        // Built by hand and not through Code2DPageInView, because this item prints the variant's
        // code even when the menu was opened from the boxes page, where that function would choose
        // the box.
        TCode2DPage page;
        page.kind = TCode2DPage::Parts;
        page.qBauteil = m->Parts ? m->Parts->qBauteil.get() : m->Query(QStringLiteral("qBauteil"));
        page.qBVari = v;
        if (Shows(m->pgMain, m, "tabBauteil") && Shows(m->pgBauteil, m, "tabBKiste")) page.qBKiste = compartments();
        CallGuarded([&] { Print2DCode(GenerateBarcode2DString(&m->DB, false, nullptr, page), QString()); });
    });
    QObject::connect(mnDruckInfo2, &QAction::triggered, m, [=] { InfoLabelOf(m, datasetOf(), false); });
    // The opening button's dataset is resolved when the item is chosen. If that is qKiste, the two
    // click functions go on to the contents or the stock list of the box themselves.
    QObject::connect(mnDruckInfoVari, &QAction::triggered, m, [=] { mnDruckInfoBVariClick(m, datasetOf()); });
    QObject::connect(mnDruckInfoKiste, &QAction::triggered, m, [=] { mnDruckInfoBKisteClick(m, datasetOf()); });
}

// The control-code labels of the log page: each item prints its code with
// its caption; after them the scanner analysis window and the help.
void TfrmMain::Setup2DVantoMenu()
{
    // The menu needs a box layout on the log tab whose first item is itself a box layout, the row
    // that takes the button. If the tab is built differently, the function returns before it has
    // created anything.
    QWidget* tab = Tab(QStringLiteral("tabExtraLog"));
    auto* lay = tab ? qobject_cast<QBoxLayout*>(tab->layout()) : nullptr;
    auto* top = lay && lay->count() > 0 ? qobject_cast<QBoxLayout*>(lay->itemAt(0)->layout()) : nullptr;
    if (!top) return;
    auto* pop2DVanto = new QMenu(this);
    pop2DVanto->setObjectName(QStringLiteral("pop2DVanto"));
    QMenu* mnPES = nullptr;
    QMenu* mnPHS = nullptr;
    for (const TControlCodeLabel& l : ControlCodeLabels()) {
        QMenu* into = pop2DVanto;
        if (l.name.startsWith(QLatin1String("mn2DVantoPES"))) {
            // A submenu is made when its first code turns up, so it stands where that code would
            // have stood, and none appears empty. The menu objects carry names of their own; the
            // project history items are recognised by "mn2DVantoHS", although their submenu is
            // called mn2DVantoPHS.
            if (!mnPES) {
                mnPES = pop2DVanto->addMenu(QStringLiteral("Einzelgeräte Status"));
                mnPES->setObjectName(QStringLiteral("mn2DVantoPES"));
            }
            into = mnPES;
        } else if (l.name.startsWith(QLatin1String("mn2DVantoHS"))) {
            if (!mnPHS) {
                mnPHS = pop2DVanto->addMenu(QStringLiteral("Projekt Historie Status"));
                mnPHS->setObjectName(QStringLiteral("mn2DVantoPHS"));
            }
            into = mnPHS;
        }
        QAction* a = into->addAction(l.caption);
        a->setObjectName(l.name);
        // Code and caption are copied into the handler, so printing later does not depend on the
        // label list.
        const QByteArray code = l.code.toUtf8();
        const QString caption = l.caption;
        connect(a, &QAction::triggered, this, [code, caption] { CallGuarded([&] { Print2DCode(code, caption); }); });
    }
    pop2DVanto->addSeparator();
    QAction* analyse = pop2DVanto->addAction(QStringLiteral("Scanner Analyse"));
    analyse->setObjectName(QStringLiteral("mnScanerAnalyse"));
    connect(analyse, &QAction::triggered, this, [this, analyse] {
        // The handler is looked up at the click, so it may be registered after this menu is built.
        // Without one the item does nothing.
        if (const auto h = MenuHandlers.value(QStringLiteral("mnScanerAnalyseClick"))) CallGuarded([&] { h(analyse); });
    });
    QAction* help = pop2DVanto->addAction(QStringLiteral("Hilfe"));
    help->setObjectName(QStringLiteral("mn2DVantoHilfe"));
    connect(help, &QAction::triggered, this, [] { CallGuarded([] { LaunchCHMHelp(585); }); });

    auto* spEx2DVanto = new QToolButton(tab);
    spEx2DVanto->setObjectName(QStringLiteral("spEx2DVanto"));
    spEx2DVanto->setText(QStringLiteral("2D Codes"));
    spEx2DVanto->setToolTip(QStringLiteral("2D Vanto Steuer-Codes"));
    // Index 2 counts from zero: the button becomes the third item of the row.
    top->insertWidget(2, spEx2DVanto);
    connect(spEx2DVanto, &QToolButton::clicked, this, [spEx2DVanto, pop2DVanto] {
        pop2DVanto->setProperty("Tag", QVariant::fromValue(static_cast<QObject*>(spEx2DVanto)));
        pop2DVanto->popup(spEx2DVanto->mapToGlobal(QPoint(0, spEx2DVanto->height())));
    });
}
