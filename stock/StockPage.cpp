/*
 * Runs the boxes tab: a list of boxes with a detail form, below it the contents of the current box
 * and the places where the chosen variant lies. A new box in qKiste reopens qKisteB, and the
 * variant of its current row goes through KisteBVariantChanged to qLagerKKiste. Fields are defined
 * first, then controls are built, then handlers are bound. In the main window the page also offers
 * itself to other pages through PageServices and Navigator. The IDs last shown are remembered, so
 * that scrolling and typing do not reread lists. Check bookings end in AfterBoxCheck, which
 * rereads them.
 */
#include "stock/StockPage.h"
#include "common/GridDrawRule.h"

#include "common/FieldTexts.h"
#include "common/QxUtilK.h"
#include "common/FormBuild.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "db/DbErrors.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordPageScaffold.h"
#include "db/RecordToolbar.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/fKisteTausch.h"
#include "stock/StockGrid.h"
#include "settings/uCodedText.h"
#include "stock/uKiste.h"
#include "stock/uKisteFach.h"
#include "stock/uBewegung.h"
#include "stock/uLagerListe.h"

#include <QApplication>
#include <QRegularExpressionValidator>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;

namespace {
using FT = TFieldType;

using formbuild::Def;

// T can be any data-aware widget with a constructor taking parent and name and with SetDataSource
// and SetDataField. The name becomes Latin-1 text, so it must stay plain ASCII.
template <class T>
T* Bound(QWidget* parent, const char* name, TDataSource* ds, const char* field)
{
    auto* w = new T(parent, QLatin1String(name));
    w->SetDataSource(ds);
    w->SetDataField(QLatin1String(field));
    return w;
}

// Runs parallel to kKisteStatus: BuildControls joins entry i of both, so the order must match.
// spKStatusClick also relies on index 3 being the button whose hint it shows in its question.
const char* const kStatusButtons[5] = {"spKFrei", "spKBest", "spKExt", "spKPruefen", "spKGesperrt"};

// The optional white text lands inside the first rule's braces and so holds for the pressed button
// too; the second rule merely adds the border.
QString StatusSheet(const TKisteStatus& s)
{
    return QStringLiteral("QToolButton{background-color:rgb(%1,%2,%3);%4}QToolButton:checked{border:2px solid black;}")
        .arg(s.r)
        .arg(s.g)
        .arg(s.b)
        .arg(s.whiteText ? QStringLiteral("color:white;") : QString());
}

// A list the parts page offers; nullptr while it offers none.
TDataSet* StockPagePartsList(std::function<TDataSet*()> TPartsService::*list)
{
    // The member pointer names the list, and the service is read anew at each call, because the
    // parts page may come or go. Calling an empty std::function would throw, hence the test below.
    const std::function<TDataSet*()>& get = PageServices().Parts.*list;
    return get ? get() : nullptr;
}
}  // namespace

// Works with or without a tab. Without one there are just the datasets with their fields and
// generic events; no control exists and Bind never runs, so methods that can be reached then must
// allow for null widgets.
TStockPage::TStockPage(QWidget* tab, QObject* parent)
    : QObject(parent), tabKiste(tab), dsKiste(&qKiste, QStringLiteral("dsKiste")),
      dsKisteB(&qKisteB, QStringLiteral("dsKisteB")), dsLagerKKiste(&qLagerKKiste, QStringLiteral("dsLagerKKiste"))
{
    setObjectName(QStringLiteral("StockPage"));
    qKiste.Name = QStringLiteral("qKiste");
    qKiste.SQL.SetText(QStringLiteral("SELECT * FROM kiste\nORDER BY Bezeichnung"));
    qKisteB.Name = QStringLiteral("qKisteB");
    qLagerKKiste.Name = QStringLiteral("qLagerKKiste");
    qLagerKKiste.SQL.SetText(LagerListSQL(TLagerListKind::Related));
    KisteBVariantChanged = [this](qint64 v) { qLagerKKIsteSetVID(v, true); };
    // The generic events have to be attached before Bind, which saves some of these handlers and
    // calls them from its own.
    AttachGenericEvents(&qKiste, geAll);
    AttachGenericEvents(&qKisteB, geOpen | geClose | geRefresh);
    CreateFields();
    if (!tabKiste) return;
    BuildControls();
    Bind();
    RecordToolbar().Register(QStringLiteral("tabKiste"), &qKiste);
    if (InMainWindow()) {
        AppContext().RegisterQuery(&qKiste);
        AppContext().RegisterQuery(&qKisteB);
        AppContext().RegisterQuery(&qLagerKKiste);
        AppContext().AddStartList([this] { DoOpenKiste(); });
        // While the tab is hidden, dsKisteDataChange does not load a box's contents. Showing the
        // tab catches up on that, or opens the list if this has not happened yet.
        AppContext().AddPageShown(QStringLiteral("tabKiste"), [this] {
            if (!qKiste.Active()) DoOpenKiste();
            else dsKisteDataChange();
        });
        // Notes who filled the service, so that the destructor clears just its own entries and not
        // those of a page created later.
        PageServices().Stock.Owner = this;
        PageServices().Stock.ShowBoxContents = [this](QWidget* sender) { CallGuarded([&] { spFachClick(sender); }); };
        Navigator().Register(TNavTarget::Box, this, [this](const TNavKey& k) {
            if (k.id <= 0) return false;
            GotoKiste(k.id);
            // GotoKiste returns nothing and gives up quietly if the box is not found. Success is
            // therefore judged by the outcome: tab in front and the wanted box current.
            return TabSheetShown(tabKiste) && qKiste.Active() && !qKiste.IsEmpty() &&
                   qKiste.FieldByName(QStringLiteral("ID"))->AsLargeInt() == k.id;
        });
    }
}

// The handlers capture this page and touch its widgets, and closing a dataset fires events. They
// are all cut off first and the datasets closed afterwards, the dependent lists before the boxes.
TStockPage::~TStockPage()
{
    if (PageServices().Stock.Owner == this) PageServices().Stock = TStockService();
    for (TDataSet* ds : std::initializer_list<TDataSet*>{&qKiste, &qKisteB, &qLagerKKiste})
        ds->AfterOpen = ds->AfterClose = ds->AfterEdit = ds->AfterInsert = ds->AfterPost = ds->AfterCancel =
            ds->AfterDelete = ds->BeforeCancel = ds->BeforeClose = ds->BeforeRefresh = ds->AfterRefresh = nullptr;
    dsKiste.OnDataChange = nullptr;
    dsKisteB.OnDataChange = nullptr;
    dsLagerKKiste.OnDataChange = nullptr;
    KisteBVariantChanged = nullptr;
    qLagerKKiste.Close();
    qKisteB.Close();
    qKiste.Close();
}

// The first test keeps a page without a parent from matching a main window that is itself still
// null.
bool TStockPage::InMainWindow() const { return parent() && parent() == AppContext().MainWindow; }
TZConnection* TStockPage::Db() const
{
    // The shared connection wins as soon as it exists, so it is asked for at each use instead of
    // being stored.
    return AppContext().DB ? AppContext().DB : DefaultConnection();
}
int TStockPage::Kind() const { return Db() ? Db()->Kind() : 0; }
bool TStockPage::ReadOnlyMode() const { return AppContext().ReadOnlyMode; }

// Defines the fields of all three lists before any of them opens; the bound controls and grids
// refer to them by name.
void TStockPage::CreateFields()
{
    TZQuery* k = &qKiste;
    Def(k, "ID", FT::ftInteger, 0, 0, false, true);
    Def(k, "ID_ID", FT::ftInteger, 0, 0, false);
    Def(k, "Foto_ID", FT::ftInteger, 0, 0, false, true);
    Def(k, "Bezeichnung", FT::ftString, 100, 24)->SetRequired(true);
    Def(k, "Lagerort", FT::ftString, 100, 16);
    Def(k, "Nummer", FT::ftInteger, 0, 8)->SetAlignment(TAlignment::taCenter);
    // Defined read-only so that the grid and bound controls cannot change it. Code that sets the
    // state lifts the flag, writes and sets it again, as OnNewRecord and spKStatusClick do.
    TField* status = Def(k, "Status", FT::ftInteger, 0, 14, false, true);
    status->OnGetText = [this](TField* f, QString& t, bool d) { KisteStatusGetText(f, t, d); };
    Def(k, "PosX", FT::ftInteger, 0, 6, true, false, "Pos X")->SetAlignment(TAlignment::taCenter);
    Def(k, "PosY", FT::ftInteger, 0, 6, true, false, "Pos Y")->SetAlignment(TAlignment::taCenter);
    Def(k, "Groesse", FT::ftString, 100, 12, true, false, "Größe");
    Def(k, "Bemerkung", FT::ftMemo, 0, 20)->OnGetText = qBeschreibungGetText;
    Def(k, "Handbuch", FT::ftString, 250, 15);
    Def(k, "Info", FT::ftString, 255, 15);
    Def(k, "Barcode", FT::ftString, 30, 0, false);
    Def(k, "ParEtikett", FT::ftString, 150, 0, false);
    Def(k, "Geloescht", FT::ftInteger, 0, 0, false);
    Def(k, "AendDatum", FT::ftDateTime, 0, 0, false, true)->OnGetText = qAendDatumGetText;
    Def(k, "IDGUID", FT::ftString, 38, 0, false, true);
    Def(k, "IDGUIDT", FT::ftFloat, 0, 0, false, true)->OnGetText = qIDGUIDTGetText;

    TZReadOnlyQuery* b = &qKisteB;
    Def(b, "Bauteil_ID", FT::ftInteger, 0, 0, false, true);
    TField* vid = Def(b, "BauteilVariante_ID", FT::ftInteger, 0, 0, false, true);
    vid->OnChange = [this](TField* f) {
        // Tested at each call because the destructor empties the callback.
        if (KisteBVariantChanged) KisteBVariantChanged(f->AsLargeInt());
    };
    Def(b, "BauteilKiste_ID", FT::ftInteger, 0, 0, false, true);
    Def(b, "Bezeichnung", FT::ftString, 100, 20, true, false, "Bauteil");
    Def(b, "Beschreibung", FT::ftMemo, 0, 24)->OnGetText = qBeschreibungGetText;
    Def(b, "LBez", FT::ftString, 100, 20, true, false, "Variante");
    TField* menge = Def(b, "Menge", FT::ftFloat, 0, 8);
    menge->DisplayFormat = QStringLiteral("0.####");
    menge->SetAlignment(TAlignment::taRightJustify);
    Def(b, "VEinheit", FT::ftString, 20, 0, false, false, "Einheit");

    TZReadOnlyQuery* l = &qLagerKKiste;
    for (const char* id : {"ID", "Bauteil_ID", "BauteilVariante_ID", "Kiste_ID", "Foto_ID"})
        Def(l, id, FT::ftInteger, 0, 0, false, true);
    Def(l, "KBez", FT::ftString, 100, 16, true, true, "Kiste");
    Def(l, "Lagernr", FT::ftString, 40, 8, true, true, "Lagernr.");
    // pos + 8 skips the eight letters of "LagerPos" and leaves "X" or "Y" as the label. A name
    // with another prefix would need its own label.
    for (const char* pos : {"LagerPosX", "LagerPosY"})
        Def(l, pos, FT::ftInteger, 0, 3, true, true, pos + 8)->SetAlignment(TAlignment::taCenter);
    TField* lm = Def(l, "Menge", FT::ftFloat, 0, 8, true, true);
    lm->DisplayFormat = QStringLiteral("0.####");
    lm->SetAlignment(TAlignment::taRightJustify);
    TField* st = Def(l, "Status", FT::ftInteger, 0, 12, true, true);
    st->SetAlignment(TAlignment::taLeftJustify);
    st->OnGetText = [](TField* f, QString& t, bool) {
        t = BKisteStatusText(f->IsNull() ? QVariant() : QVariant(f->AsInteger()));
    };
    TField* ks = Def(l, "KStatus", FT::ftInteger, 0, 12, true, true, "Kiste Status");
    ks->SetAlignment(TAlignment::taLeftJustify);
    ks->OnGetText = qKisteStatusGetText;  // "---" only for a row without a box
    Def(l, "Lagerort", FT::ftString, 100, 12, true, true);
    // From here on the fields belong to the contents list again. The price format shows at least
    // two and at most five decimals: 2.5 appears with two, 0.12345 in full.
    Def(b, "EPreis", FT::ftFloat, 0, 9)->DisplayFormat = QStringLiteral("0.00###");
    Def(b, "GPreis", FT::ftFloat, 0, 9)->DisplayFormat = QStringLiteral("0.00###");
    Def(b, "CBez", FT::ftString, 100, 12, true, false, "Gehäuse");
    Def(b, "LagerNr", FT::ftString, 30, 10, true, false, "Lager-Nr/Fach");
    for (const char* n : {"LagerPosX", "LagerPosY", "LagerPosZ"})
        Def(b, n, FT::ftInteger, 0, 5)->SetAlignment(TAlignment::taCenter);
    Def(b, "Bemerkung", FT::ftMemo, 0, 20)->OnGetText = qBeschreibungGetText;
    Def(b, "Haltbar", FT::ftDateTime, 0, 9)->OnGetText = qDatumGetText;
    TField* bware = Def(b, "BWare", FT::ftInteger, 0, 8);
    // BWare and RoHS share one text handler; the Tag is what tells them apart.
    bware->Tag = 67;
    bware->OnGetText = qslLanguageGetText;
    TField* rohs = Def(b, "RoHS", FT::ftInteger, 0, 6);
    rohs->Tag = 63;
    rohs->OnGetText = qslLanguageGetText;
    Def(b, "Kennz", FT::ftInteger, 0, 0, false);
    Def(b, "Gewicht", FT::ftFloat, 0, 0, false);
    Def(b, "Barcode", FT::ftString, 30, 0, false);
    Def(b, "SMD", FT::ftInteger, 0, 5)->OnGetText = qJaNeinGetText;
    Def(b, "ArtikelNr", FT::ftString, 40, 0, false);
    Def(b, "ArtikelNr2", FT::ftString, 40, 0, false);
    Def(b, "Status", FT::ftInteger, 0, 6)->SetAlignment(TAlignment::taCenter);
}

// Creates all widgets and lays them out; the handlers follow in Bind. Order matters: a label needs
// its buddy widget, the tab order needs the check panel's controls, and SetButtons at the end
// needs the toolbar buttons.
void TStockPage::BuildControls()
{
    QWidget* w = tabKiste;
    TRecordPageScaffold page(w, TRecordPageScaffold::PageColumn(w), this, "spK", [this] {
        // Looked up when the button is pressed, so printing may be set up after this page.
        if (AppContext().PrintDataset) AppContext().PrintDataset(&qKiste);
    });
    spKNew = page.New;
    spKCopy = page.Copy;
    spKSave = page.Save;
    spKAbort = page.Abort;
    spKDelete = page.Delete;
    spKPrint = page.Print;
    spKFach = Button(w, "spKFach", QStringLiteral("Kiste/Fach"), QStringLiteral("Bauteile in Kiste/Fach verwalten"));
    spKEtikett = Button(w, "spKEtikett", QStringLiteral("Etikett"), QStringLiteral("Drucke Etikett"));
    page.AddButtons({spKFach, spKEtikett});
    edSchnellsucheKiste = page.AddQuickSearch("edSchnellsucheKiste", 220, QStringLiteral("Schnellsuche"));
    page.EndBar();

    const TGridOverDetail list = page.AddGridOverDetail("splKiste", "grdKiste", &dsKiste, "panKisteDetail");
    QSplitter* split = list.Split;
    grdKiste = list.Grid;
    QWidget* detail = list.Detail;
    QGridLayout* g = TRecordPageScaffold::DetailGrid(detail);
    auto label = [detail](const QString& text, QWidget* buddy) {
        return formbuild::Label(detail, text, buddy, nullptr, formbuild::kLabelRight);
    };
    dbedKisteBez = Bound<TDBEdit>(detail, "dbedKisteBez", &dsKiste, "Bezeichnung");
    cboKisteLagerort = Bound<TDBComboBox>(detail, "cboKisteLagerort", &dsKiste, "Lagerort");
    cboKisteLagerort->setEditable(true);
    cboKisteLagerort->setMaxVisibleItems(16);
    // The filter does two jobs for this combo: it fills the list when the combo is first shown and
    // holds back arrow keys while no record is being edited.
    cboKisteLagerort->installEventFilter(this);
    // One validator serves the three number fields. It belongs to the page, not to one of the
    // edits.
    auto* intOnly = new QIntValidator(this);
    dbedKisteNummer = Bound<TDBEdit>(detail, "dbedKisteNummer", &dsKiste, "Nummer");
    dbedKistePosX = Bound<TDBEdit>(detail, "dbedKistePosX", &dsKiste, "PosX");
    dbedKistePosY = Bound<TDBEdit>(detail, "dbedKistePosY", &dsKiste, "PosY");
    for (TDBEdit* e : {dbedKisteNummer, dbedKistePosX, dbedKistePosY}) {
        e->setValidator(intOnly);
        e->setMaximumWidth(70);
    }
    dbedKisteGroesse = Bound<TDBEdit>(detail, "dbedKisteGroesse", &dsKiste, "Groesse");
    auto* manual = new QWidget(detail);
    auto* manualRow = new QHBoxLayout(manual);
    manualRow->setContentsMargins(0, 0, 0, 0);
    manualRow->setSpacing(2);
    dbedKisteHandbuch = Bound<TDBEdit>(manual, "dbedHandbuch7", &dsKiste, "Handbuch");
    manualRow->addWidget(dbedKisteHandbuch, 1);
    THandbuchButtons* hb = AddHandbuchButtons(manual, &qKiste, QStringLiteral("Handbuch"), QStringLiteral("spHandbuch7"),
                                              TManualFolder::Bauteil, dbedKisteHandbuch);
    spHandbuch7 = hb->spChoose;
    spHandbuch7Exec = hb->spExec;
    spHandbuch7->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
    spHandbuch7Exec->setToolTip(QStringLiteral("Öffne Handbuch"));
    dbedKisteInfo = Bound<TDBEdit>(detail, "dbedBautInfo1", &dsKiste, "Info");
    spKInfoEtikett = Button(detail, "spKInfoEtikett", QStringLiteral("..."), QStringLiteral("Drucke Etikett"));
    spKBarFormat = Button(detail, "spKBarFormat", QStringLiteral("Barcode"), QStringLiteral("Barcode"));
    // Off until dsKisteDataChange has seen a box; it alone decides about these four.
    for (QToolButton* b : {spHandbuch7Exec, spHandbuch7, spKInfoEtikett, spKBarFormat}) b->setEnabled(false);
    dbmKisteBemerkung = Bound<TDBMemo>(detail, "DBMemoKiste", &dsKiste, "Bemerkung");
    dbmKisteBemerkung->setMaximumHeight(64);

    auto* status = new QHBoxLayout;
    status->setSpacing(1);
    for (int i = 0; i < 5; ++i) {
        const TKisteStatus& s = kKisteStatus[i];
        QToolButton* b = Button(detail, kStatusButtons[i], QLatin1String(s.caption), QString::fromUtf8(s.hint));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        // The state's number travels with the button. dsKisteDataChange finds the button to press
        // by it, and KisteStatusGetText the text for the grid.
        b->setProperty("Tag", s.value);
        b->setStyleSheet(StatusSheet(s));
        b->setMinimumWidth(26);
        // Copied for the lambda, which lives on after this pass of the loop.
        const int value = s.value;
        connect(b, &QToolButton::clicked, this, [this, value] { CallGuarded([&] { spKStatusClick(value); }); });
        spKStatus[i] = b;
        status->addWidget(b);
    }
    status->addStretch(1);

    auto* nums = new QHBoxLayout;
    nums->addWidget(dbedKisteNummer);
    nums->addSpacing(10);
    nums->addWidget(label(QStringLiteral("Pos &X"), dbedKistePosX));
    nums->addWidget(dbedKistePosX);
    nums->addSpacing(10);
    nums->addWidget(label(QStringLiteral("Pos &Y"), dbedKistePosY));
    nums->addWidget(dbedKistePosY);
    nums->addStretch(1);

    int r = 0;
    g->addWidget(label(QStringLiteral("&Bezeichnung"), dbedKisteBez), r, 0);
    g->addWidget(dbedKisteBez, r, 1);
    g->addWidget(label(QStringLiteral("&Lagerort"), cboKisteLagerort), r, 2);
    g->addWidget(cboKisteLagerort, r, 3);
    ++r;
    g->addWidget(label(QStringLiteral("&Nummer"), dbedKisteNummer), r, 0);
    g->addLayout(nums, r, 1);
    g->addWidget(label(QStringLiteral("&Größe"), dbedKisteGroesse), r, 2);
    g->addWidget(dbedKisteGroesse, r, 3);
    ++r;
    g->addWidget(label(QStringLiteral("Status"), spKStatus[0]), r, 0);
    g->addLayout(status, r, 1);
    g->addWidget(label(QStringLiteral("Ha&ndbuch"), dbedKisteHandbuch), r, 2);
    g->addWidget(manual, r, 3);
    ++r;
    g->addWidget(label(QStringLiteral("Be&merkung"), dbmKisteBemerkung), r, 0, Qt::AlignTop | Qt::AlignRight);
    // The memo covers rows 3 and 4 of column 1. That leaves columns 2 and 3 of row 4 free for the
    // picture panel placed after the next step of r.
    g->addWidget(dbmKisteBemerkung, r, 1, 2, 1);
    g->addWidget(label(QStringLiteral("&Info"), dbedKisteInfo), r, 2);
    g->addLayout(formbuild::Row({dbedKisteInfo, spKInfoEtikett, spKBarFormat}), r, 3);
    ++r;
    panKisteBild = new QWidget(detail);
    panKisteBild->setObjectName(QStringLiteral("panKisteBild"));
    panKisteBild->setMinimumHeight(64);
    g->addWidget(panKisteBild, r, 2, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    BildKiste = AddBildList(panKisteBild, &qKiste, QStringLiteral("BildKiste"));

    auto* lower = new QWidget(split);
    auto* ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 2, 0, 0);
    panKBauteil = new QWidget(lower);
    panKBauteil->setObjectName(QStringLiteral("panKBauteil"));
    // Hidden at first; dsKisteDataChange shows it for a box in state 7.
    panKBauteil->setVisible(false);
    // Creates the counting controls inside panKBauteil, so the panel must exist by now.
    BuildCheckPanel();
    ll->addWidget(panKBauteil);
    lbKisteBaut = new QLabel(QStringLiteral("Inhalt der Kiste"), lower);
    lbKisteBaut->setObjectName(QStringLiteral("lbKisteBaut"));
    ll->addWidget(lbKisteBaut);
    auto* contents = new QSplitter(Qt::Horizontal, lower);
    contents->setObjectName(QStringLiteral("splKisteBaut"));
    grdKisteBaut = new TDBGrid(contents, QStringLiteral("grdKisteBaut"));
    grdKisteBaut->SetDataSource(&dsKisteB);
    grdKisteBaut->SetReadOnly(true);
    grdKisteBaut->SetOptions(grdKisteBaut->Options() | dgRowSelect);
    // Lets the Enter key act like a double click, see eventFilter.
    grdKisteBaut->installEventFilter(this);
    panKLager = new QWidget(contents);
    panKLager->setObjectName(QStringLiteral("panKLager"));
    {
        auto* kl = new QVBoxLayout(panKLager);
        kl->setContentsMargins(0, 0, 0, 0);
        grdKKiste = new TDBGrid(panKLager, QStringLiteral("grdKKiste"));
        grdKKiste->SetDataSource(&dsLagerKKiste);
        grdKKiste->SetReadOnly(true);
        grdKKiste->SetOptions(grdKKiste->Options() | dgRowSelect);
        grdKKiste->setToolTip(QStringLiteral("Die gewählte Variante ist in diesen Kisten"));
        kl->addWidget(grdKKiste, 1);
        panKKisteBild = new QWidget(panKLager);
        panKKisteBild->setObjectName(QStringLiteral("panKKisteBild"));
        panKKisteBild->setMinimumHeight(72);
        kl->addWidget(panKKisteBild);
        BildKKiste = AddBildList(panKKisteBild, &qLagerKKiste, QStringLiteral("BildKKiste"));
    }
    contents->setStretchFactor(0, 3);
    contents->setStretchFactor(1, 2);
    ll->addWidget(contents, 1);
    // The splitter holds list, detail form and lower area. Extra height is shared 3 to 2 between
    // the first and the last; the form in the middle gets none.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 0);
    split->setStretchFactor(2, 2);

    // The pairs form a chain: each call starts with the widget the call before it ended with. A
    // new control has to be put between two links, or the chain breaks in two.
    QWidget::setTabOrder(edSchnellsucheKiste, grdKiste);
    QWidget::setTabOrder(grdKiste, dbedKisteBez);
    QWidget::setTabOrder(dbedKisteBez, dbedKisteNummer);
    QWidget::setTabOrder(dbedKisteNummer, dbedKistePosX);
    QWidget::setTabOrder(dbedKistePosX, dbedKistePosY);
    QWidget::setTabOrder(dbedKistePosY, dbmKisteBemerkung);
    QWidget::setTabOrder(dbmKisteBemerkung, cboKisteLagerort);
    QWidget::setTabOrder(cboKisteLagerort, dbedKisteGroesse);
    QWidget::setTabOrder(dbedKisteGroesse, dbedKisteHandbuch);
    QWidget::setTabOrder(dbedKisteHandbuch, dbedKisteInfo);
    QWidget::setTabOrder(dbedKisteInfo, edKKorr);
    QWidget::setTabOrder(edKKorr, spKKorr);
    QWidget::setTabOrder(spKKorr, spKDel);
    QWidget::setTabOrder(spKDel, spKOutBox);
    QWidget::setTabOrder(spKOutBox, grdKisteBaut);
    QWidget::setTabOrder(grdKisteBaut, grdKKiste);
    SetButtons();
}

// Sets the handlers after all controls exist, since they use them without a check. Where a generic
// handler must go on working, it is copied first and called from the new one; an event that is
// simply assigned replaces what was there.
void TStockPage::Bind()
{
    connect(spKFach, &QToolButton::clicked, this, [this] { CallGuarded([&] { spFachClick(spKFach); }); });
    connect(edSchnellsucheKiste, &QLineEdit::textChanged, this,
            [this] { CallGuarded([&] { edSchnellsucheKisteChange(); }); });

    qKiste.AfterOpen = [this](TDataSet*) {
        SetButtons();
        RefillBoxCombos();
        dsKisteDataChange();
        // The places are read from the database just when they can be seen. If the combo is hidden
        // now, its next Show event in eventFilter fills it, because the flag stays set.
        LagerortStale = true;
        if (cboKisteLagerort->isVisible()) FillLagerortCombo();
    };
    qKiste.AfterClose = [this](TDataSet*) {
        SetButtons();
        // -1 matches no box, not even the 0 for an empty list, so the next data change loads the
        // contents afresh.
        KisteShownID = -1;
        qKisteB.Close();
    };
    qKiste.AfterEdit = [this](TDataSet*) { SetButtons(); };
    qKiste.AfterInsert = qKiste.AfterEdit;
    qKiste.OnNewRecord = [this](TDataSet* ds) {
        TField* s = ds->FieldByName(QStringLiteral("Status"));
        // The state field is read-only for the user; the flag is lifted for this one write. A new
        // box starts in state 0.
        s->SetReadOnly(false);
        s->SetAsInteger(0);
        s->SetReadOnly(true);
        // Moves on to the name when the user started the new box from the quick search, where
        // further typing would search instead of filling the record.
        if (edSchnellsucheKiste->hasFocus()) tmrSetFocus(dbedKisteBez);
    };
    // Copied before the assignment below overwrites it; otherwise the new handler could not reach
    // it any more.
    const TDataSet::Event genericPost = qKiste.BeforePost;
    qKiste.BeforePost = [this, genericPost](TDataSet* ds) {
        if (InMainWindow()) emit AppEvents().PartTextsChanged();
        if (genericPost) genericPost(ds);
        // Comes last because it can end the post with Abort(), after which nothing more in this
        // handler would run.
        qKisteBeforePost(ds);
    };
    qKiste.AfterPost = [this](TDataSet*) {
        SetButtons();
        RefillBoxCombos();
        // The place texts contain data of the boxes. With the list emptied, KisteLagerNrText reads
        // it again at its next call.
        slKisteLagerNr.Clear();
    };
    qKiste.AfterCancel = qKiste.AfterPost;
    qKiste.AfterDelete = qKiste.AfterPost;
    const TDataSet::Event genericCancel = qKiste.BeforeCancel;
    qKiste.BeforeCancel = [this, genericCancel](TDataSet* ds) {
        // Set while qKisteBeforePost drops a duplicate on the user's own answer; the generic
        // cancel handler is left out then.
        if (quietCancel_) return;
        if (genericCancel) genericCancel(ds);
    };
    qKiste.BeforeDelete = [this](TDataSet* ds) { qKisteBeforeDelete(ds); };
    dsKiste.OnDataChange = [this](TDataSource*, TField* f) {
        // A field is passed when just that field changed. Null means that the row or the whole
        // list changed, which is when buttons, contents and pictures must follow.
        if (!f) CallGuarded([&] { dsKisteDataChange(); });
    };

    const TDataSet::Event genericClose = qKisteB.BeforeClose;
    qKisteB.BeforeClose = [this, genericClose](TDataSet* ds) {
        if (genericClose) genericClose(ds);
        // Remembers the chosen variant across the change of box. With variant 57 current in one
        // box, AfterOpen looks for 57 in the next one. An empty list leaves the Tag alone, so the
        // choice also survives passing an empty box.
        if (!ds->IsEmpty()) ds->Tag = ds->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsInteger();
    };
    const TDataSet::Event genericRefresh = qKisteB.BeforeRefresh;
    qKisteB.BeforeRefresh = [genericRefresh](TDataSet* ds) {
        // The row under the cursor has to be noted before anything rereads the list.
        if (!ds->IsEmpty()) ds->Tag = ds->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsInteger();
        if (genericRefresh) genericRefresh(ds);
    };
    qKisteB.AfterOpen = [this](TDataSet* ds) {
        // A Tag of 0 means nothing has been remembered yet, and the cursor stays on the first row.
        if (ds->Tag > 0) ds->Locate(QStringLiteral("BauteilVariante_ID"), ds->Tag);
        dsKisteBDataChange();
    };
    qKisteB.AfterRefresh = qKisteB.AfterOpen;
    qKisteB.AfterClose = [this](TDataSet*) {
        // Variant 0 closes the list of the variant's places and hides its panel.
        if (KisteBVariantChanged) KisteBVariantChanged(0);
    };
    dsKisteB.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) CallGuarded([&] { dsKisteBDataChange(); });
    };
    grdKisteBaut->OnDblClick = [this](TDBGrid*) { CallGuarded([&] { grdKisteBautDblClick(); }); };
    dsLagerKKiste.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) CallGuarded([&] { dsLagerKKisteDataChange(); });
    };
    // With the list closed there is no row left, so the return button is switched off and the
    // pictures are cleared.
    qLagerKKiste.AfterClose = [this](TDataSet*) { dsLagerKKisteDataChange(); };
    grdKKiste->OnDblClick = [this](TDBGrid*) { CallGuarded([&] { grdKKisteDblClick(); }); };
    grdKKiste->OnDrawColumnCell = [this](TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st,
                                         TGridCanvas& cv) {
        // The variant current in the contents list is the reference, so its rows count as "own"
        // and related variants do not. Without contents the reference is 0.
        const bool rows = qKisteB.Active() && !qKisteB.IsEmpty();
        DrawStockGridCell(g, r, col, f, st, cv,
                          rows ? qKisteB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() : 0);
    };
    connect(edKKorr, &QLineEdit::textChanged, this, [this] { CallGuarded([&] { edKKorrChange(); }); });
    connect(spKKorr, &QToolButton::clicked, this, [this] { CallGuarded([&] { spKKorrClick(); }); });
    connect(spKDel, &QToolButton::clicked, this, [this] { CallGuarded([&] { spKDelClick(); }); });
    connect(spKOutBox, &QToolButton::clicked, this, [this] { CallGuarded([&] { spKOutBoxClick(); }); });
    grdKiste->OnDrawColumnCell = SharedDrawWithRule([](TField* field, TGridDrawState state, TGridCanvas& canvas) {
        // A selected cell keeps the selection's colours. A null or unknown state gets the neutral
        // button colour, and a dark state colour brings white text with it.
        if (field && field->FieldName() == QLatin1String("Status") && !state.Selected) {
            const TKisteStatus* s = field->IsNull() ? nullptr : FindKisteStatus(field->AsLargeInt());
            canvas.BrushColor = s ? KisteStatusColor(*s) : clBtnFace;
            if (s && s->whiteText) canvas.FontColor = clWhite;
        }
    });
}

// Derives the toolbar from the dataset's state alone, so it can run after each event. The delete
// button is just switched off here: switching it on takes a look into the stock rows, which
// dsKisteDataChange does.
void TStockPage::SetButtons()
{
    const bool open = qKiste.Active();
    const bool ro = !open || qKiste.ReadOnly() || ReadOnlyMode();
    const bool editing = open && qKiste.IsEditing();
    spKSave->setEnabled(editing);
    spKAbort->setEnabled(editing);
    spKNew->setEnabled(!ro);
    spKCopy->setEnabled(!ro);
    spKPrint->setEnabled(open);
    spKFach->setEnabled(open);
    if (!open) spKDelete->setEnabled(false);
}

// Also serves to reopen the list. Closing qKiste closes the contents through its AfterClose
// handler, so both queries are closed when they get their connection. The contents open by
// themselves once the first box is current.
void TStockPage::DoOpenKiste()
{
    TRACE(QStringLiteral("DoOpenKiste"));
    qKiste.Close();
    qKiste.Connection = Db();
    qKisteB.Connection = Db();
    qKiste.Open();
}

void TStockPage::FillLagerortCombo()
{
    auto q = CreateROQuery(Db());
    q->SetUniDirectional(true);  // walked once: one statement for the whole list
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT Lagerort FROM kiste\nORDER BY Lagerort"));
    q->Open();
    // The list starts with an empty entry so that a place can be taken away again. Rows without a
    // place are skipped below, since they would add a second empty one.
    QStringList places{QString()};
    for (; !q->Eof(); q->Next()) {
        const QString t = q->FieldByName(QStringLiteral("Lagerort"))->AsString();
        if (!t.isEmpty() && t != places.last()) places << t;
    }
    // clear() also empties the edit text. The text is saved and put back, and the signals stay
    // blocked meanwhile, so that refilling does not look like input to the current record.
    const QSignalBlocker block(cboKisteLagerort);
    const QString text = cboKisteLagerort->currentText();
    cboKisteLagerort->clear();
    cboKisteLagerort->addItems(places);
    cboKisteLagerort->setCurrentText(text);
    LagerortStale = false;
}

// The box combo of the parts tab's stock page lists every box by name.
void TStockPage::RefillBoxCombos()
{
    // Set from outside; while nobody has set it, there is no combo to refill.
    if (BoxesChanged) BoxesChanged();
}

// Checks a box before it is saved. Abort() leaves by a silent exception, so the post does not
// happen and the record stays open for correction. The messages are shown here, hence ErrMsgClear
// before it.
void TStockPage::qKisteBeforePost(TDataSet* ds)
{
    TField* name = ds->FieldByName(QStringLiteral("Bezeichnung"));
    if (name->AsString().trimmed().isEmpty()) {
        // The tab has to be in front before the name can take the focus.
        if (InMainWindow()) ShowTabSheet(tabKiste);
        dbedKisteBez->setFocus();
        ShowMessage(LangConstText(2));
        ErrMsgClear();
        Abort();
    }
    // Concerns new boxes alone. A name already in use leads to a question: yes discards the new
    // box and goes to the existing one, no lets the post go on with the same name.
    if (ds->State() == dsInsert) {
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT ID FROM kiste WHERE Bezeichnung = :Bezeichnung"));
        q->ParamByName(QStringLiteral("Bezeichnung"))->SetValue(name->AsString());
        q->Open();
        if (!q->IsEmpty()) {
            const qint64 existing = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            // The result is no longer needed, and the question below can stay open for a long
            // time.
            q->Close();
            if (MessageDlg(LangConstRaw(3), LangConstText(4), mtWarning, mbYesNo) == mrYes) {
                quietCancel_ = true;
                // Takes the flag back on each way out of the block, including the exception thrown
                // by Abort() at its end. If it stayed set, later cancels would skip the generic
                // handler.
                struct Reset {
                    bool& flag;
                    ~Reset() { flag = false; }
                } reset{quietCancel_};
                // The unsaved box is dropped first, so that Locate starts from a dataset that is
                // merely browsing.
                ds->Cancel();
                if (ds->Locate(QStringLiteral("ID"), existing)) CentreRow(grdKiste, ds);
                ErrMsgClear();
                Abort();
            }
        }
    }
    const QString place = ds->FieldByName(QStringLiteral("Lagerort"))->AsString();
    if (!place.isEmpty() && cboKisteLagerort->findText(place) < 0) {
        const QSignalBlocker block(cboKisteLagerort);
        const QString text = cboKisteLagerort->currentText();
        // A place typed for the first time is added without reading the list again. It goes
        // directly below the empty entry and takes its sorted position at the next
        // FillLagerortCombo.
        cboKisteLagerort->insertItem(1, place);
        cboKisteLagerort->setCurrentText(text);
    }
}

void TStockPage::qKisteBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("qKisteBeforeDelete"));
    // The button's state is the permission, so a delete started in another way, such as by a key
    // in the grid, follows the same conditions that dsKisteDataChange worked out.
    if (!spKDelete->isEnabled()) {
        ErrMsgClear();
        Abort();
    }
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // Has to come before the stock rows are released: a refusal leaves by an exception, and the
    // rows then keep their box.
    qryBeforeDelete(ds);  // the question, then the pictures
    // Rows put into the box since the button was set keep their stock and lose the box.
    KisteReleaseStockRows(Db(), id);
}

// The shared handler supplies the text first and covers null and states without a button. A
// matching button then replaces it with its hint.
void TStockPage::KisteStatusGetText(TField* field, QString& text, bool displayText)
{
    qKisteStatusGetText(field, text, displayText);
    if (field->IsNull()) return;
    // The buttons' hints, so a language file translates the states once.
    for (QToolButton* b : spKStatus)
        if (b && b->property("Tag").toLongLong() == field->AsLargeInt()) text = b->toolTip();
}

// Brings everything that depends on the current box up to date. It is also called directly, after
// opening, on showing the tab, on a change of the read-only mode and after a refused click, so it
// must give the same result when repeated.
void TStockPage::dsKisteDataChange()
{
    const bool open = qKiste.Active() && !qKiste.IsEmpty();
    const qint64 id = open ? qKiste.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    const bool ro = qKiste.ReadOnly() || ReadOnlyMode();
    // KisteHasStockRows asks the database and stands last in the chain, so it runs just when
    // nothing else already rules out deleting.
    spKDelete->setEnabled(open && !ro && !qKiste.IsEditing() && id > 0 && !KisteHasStockRows(Db(), id));
    spKBarFormat->setEnabled(qKiste.Active() && !ro);  // opens the barcode menu of the labels
    spHandbuch7Exec->setEnabled(open && !qKiste.FieldByName(QStringLiteral("Handbuch"))->AsString().isEmpty());
    spHandbuch7->setEnabled(open && !ReadOnlyMode());
    spKInfoEtikett->setEnabled(open && !qKiste.FieldByName(QStringLiteral("Info"))->AsString().isEmpty());
    TField* st = open ? qKiste.FieldByName(QStringLiteral("Status")) : nullptr;
    // -1 for no box or no state; no button carries it.
    const qint64 status = st && !st->IsNull() ? st->AsLargeInt() : -1;
    // A box of a state without a button shows none pressed, not the last box's.
    for (QToolButton* b : spKStatus) {
        // In an exclusive group Qt does not let the pressed button be released by itself, so a
        // state without a button could not be shown. The exclusivity is lifted for the change and
        // restored right after.
        b->setAutoExclusive(false);
        b->setChecked(b->property("Tag").toLongLong() == status);
        b->setAutoExclusive(true);
    }
    // State 7 is the one in which the contents are counted; the panel for it appears with such a
    // box and vanishes with the next.
    panKBauteil->setEnabled(status == 7);
    panKBauteil->setVisible(status == 7);
    const bool shown = !InMainWindow() || TabSheetShown(tabKiste);
    // While the tab is hidden, KisteShownID keeps its old value. The box therefore still counts as
    // new when the tab is shown, and its contents are loaded then.
    if (id != KisteShownID && shown) {
        KisteShownID = id;
        OpenKisteB(id);
    }
    const qint64 foto = open ? qKiste.FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt() : 0;
    // Compared by picture, not by box: boxes that share a picture, or have none, do not reload the
    // strip.
    if (foto != KisteFotoShownID && BildKiste) {
        KisteFotoShownID = foto;
        BildKiste->SetFotoID(false, foto, 0, 0, 0, 0, 0, QString());
    }
}

// Closing comes first so that BeforeClose can note the chosen variant. Without a box the query
// stays closed; AfterOpen will not come then, so the dependent controls are updated by hand.
void TStockPage::OpenKisteB(qint64 id)
{
    qKisteB.Close();
    qKisteB.Connection = Db();
    qKisteB.SQL.SetText(KisteInhaltSQL());
    qKisteB.ParamByName(QStringLiteral("Kiste_ID"))->SetValue(id);
    if (id > 0) qKisteB.Open();
    else dsKisteBDataChange();
}

void TStockPage::dsKisteBDataChange()
{
    const bool rows = qKisteB.Active() && !qKisteB.IsEmpty();
    if (edKKorr) edKKorrChange();
    // Passes on the variant under the cursor, or 0 if there is none. This happens on each scroll;
    // the receiver decides whether it really has to read.
    if (KisteBVariantChanged)
        KisteBVariantChanged(rows ? qKisteB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() : 0);
    if (!BildKiste) return;
    const int x = rows ? qKisteB.FieldByName(QStringLiteral("LagerPosX"))->AsInteger() : 0;
    const int y = rows ? qKisteB.FieldByName(QStringLiteral("LagerPosY"))->AsInteger() : 0;
    // A position needs both coordinates, and 0 counts as not set. Stored values start at 1, the
    // strip at 0: position 4/2 is passed as 3/1.
    if (x != 0 && y != 0) BildKiste->SetPosBauteil(1, std::max(0, x - 1), std::max(0, y - 1), 0);
    else BildKiste->SetPosBauteil(-1, 0, 0, 0);
}

void TStockPage::grdKisteBautDblClick()
{
    if (!qKisteB.Active() || qKisteB.IsEmpty()) return;
    const qint64 part = qKisteB.FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    const qint64 variant = qKisteB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    // A row with a variant leads to that variant and names its part along with it; a row without
    // one leads to the part alone.
    if (variant > 0) Navigator().Go(TNavTarget::Variant, variant, part);
    else if (part > 0) Navigator().Go(TNavTarget::Part, part);
}

// Makes a box current, opening the list if needed. An open edit is posted first, so its checks can
// still stop the jump. An unknown ID ends quietly, before the tab is changed.
void TStockPage::GotoKiste(qint64 id)
{
    if (id == 0) return;
    TRACE(QStringLiteral("GotoKiste"));
    if (!qKiste.Active()) DoOpenKiste();
    if (qKiste.IsEditing()) qKiste.Post();
    if (!qKiste.Locate(QStringLiteral("ID"), id)) return;
    if (InMainWindow()) {
        ShowTabSheet(tabKiste);
        CentreRow(grdKiste, &qKiste);
        // Lets the pending layout and paint events of the newly shown tab run before
        // FormNeuberechnung is called.
        QCoreApplication::processEvents();
        AppContext().FormNeuberechnung();
    }
}

// Searches in three steps, each tried when the one before found nothing: start of the name, any
// part of the name, start of the barcode. An emptied search goes back to the first box, and a
// search without a hit leaves the cursor where it was.
void TStockPage::edSchnellsucheKisteChange()
{
    if (!qKiste.Active()) return;
    const QString text = edSchnellsucheKiste->text();
    if (text.isEmpty()) {
        qKiste.First();
        return;
    }
    bool found = qKiste.Locate(QStringLiteral("Bezeichnung"), text, loCaseInsensitive | loPartialKey);
    if (!found) {
        // Anywhere in the name: "12" finds "Box 12".
        const TBookmark here = qKiste.GetBookmark();
        // Without this each step of the walk would be a change of box and would reload contents
        // and pictures.
        qKiste.DisableControls();
        for (qKiste.First(); !qKiste.Eof() && !found; ) {
            found = qKiste.FieldByName(QStringLiteral("Bezeichnung"))->AsString().contains(text, Qt::CaseInsensitive);
            // Moves on just without a hit, so that the cursor still stands on the matching row
            // when the loop ends.
            if (!found) qKiste.Next();
        }
        const TBookmark hit = qKiste.GetBookmark();
        // Goes back before the controls follow again. Without a hit the user then sees no
        // movement; with one there is a single jump to it.
        qKiste.GotoBookmark(here);
        qKiste.EnableControls();
        if (found) qKiste.GotoBookmark(hit);
    }
    if (!found) found = qKiste.Locate(QStringLiteral("Barcode"), text, loPartialKey);
    if (found) CentreRow(grdKiste, &qKiste);
}

void TStockPage::spKStatusClick(int value)
{
    if (!qKiste.Active() || qKiste.IsEmpty() || qKiste.ReadOnly() || ReadOnlyMode()) {
        // The click has already pressed the button. This puts the display back to the box's real
        // state.
        dsKisteDataChange();
        return;
    }
    // If set from outside, the hook takes over the whole change of state and nothing below runs.
    if (KisteStatusChange) return KisteStatusChange(value);
    TField* f = qKiste.FieldByName(QStringLiteral("Status"));
    if (!f->IsNull() && f->AsLargeInt() == value) return;
    if (!qKiste.IsEditing()) qKiste.Edit();
    // The record is put into edit mode but not posted here; saving or cancelling is left to the
    // user.
    f->SetReadOnly(false);
    f->SetAsInteger(value);
    f->SetReadOnly(true);
    if (value != 7) return;
    // Asked just for state 7: whether the stock rows in the box are to be marked for checking as
    // well. Any other answer than yes leaves them as they are.
    if (MessageDlg(spKStatus[3]->toolTip(), LangConstText(165), mtConfirmation, mbYesNo) != mrYes) return;
    MarkBoxRowsToCheck(CurrentKisteID(), Db());
    // The parts page's stock list shows these rows too. It is left alone while a row is being
    // edited there, because a refresh would interfere with the input.
    if (TDataSet* stock = InMainWindow() ? (PageServices().PartStock.StockList ? PageServices().PartStock.StockList() : nullptr) : nullptr;
        stock && stock->Active() && !stock->IsEditing()) stock->Refresh();
    if (qLagerKKiste.Active()) qLagerKKiste.Refresh();
}

// Looks up the place text of a stock row in a list read once for all rows: the text is the string,
// the row's ID its attached object. Painting can call this for each cell without a query. An ID of
// 0 or less yields an empty text.
QString TStockPage::KisteLagerNrText(qint64 stockRowId)
{
    if (stockRowId <= 0) return {};
    bool filled = false;
    // filled notes that the list was read during this call, which limits the reading to once per
    // call.
    if (slKisteLagerNr.Count() == 0) FillslKisteLagerNr(slKisteLagerNr, Db()), filled = true;
    // The first pass searches the list as it stands. If it fails and the list is not fresh, it is
    // read again and searched a second time.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < slKisteLagerNr.Count(); ++i)
            if (slKisteLagerNr.Objects(i) == TStringList::TObject(stockRowId)) return slKisteLagerNr[i];
        // A row made since the list was read: read it once more.
        if (filled) break;
        FillslKisteLagerNr(slKisteLagerNr, Db());
        filled = true;
    }
    // Gone for good (deleted row): noted empty, so that painting does not read the list again.
    slKisteLagerNr.AddObject(QString(), TStringList::TObject(stockRowId));
    return {};
}

// To be called after the mode has changed, since the methods here read the new value themselves.
// An open box dialog is told as well.
void TStockPage::ReadOnlyChanged()
{
    SetButtons();
    dsKisteDataChange();
    if (frmKisteTausch) frmKisteTausch->DoSetReadOnly(ReadOnlyMode());
}

void TStockPage::CentreRow(TDBGrid* grid, TDataSet* ds)
{
    // Scrolls to the grid's current index, so the dataset must already stand on the wanted row
    // when this is called.
    if (grid && ds->Active() && !ds->IsEmpty()) grid->scrollTo(grid->currentIndex(), QAbstractItemView::PositionAtCenter);
}

bool TStockPage::eventFilter(QObject* watched, QEvent* e)
{
    // Completes the delayed filling begun in AfterOpen. FillLagerortCombo clears the flag, so
    // further Show events do not read again.
    if (watched == cboKisteLagerort && e->type() == QEvent::Show && LagerortStale && qKiste.Active())
        CallGuarded([this] { FillLagerortCombo(); });
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Arrow keys can carry the keypad modifier, from the number block or in general on macOS,
        // so it does not count as a modifier here.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // Arrow keys would step the value of a browsing record.
        if (watched == cboKisteLagerort && plain && k->key() >= Qt::Key_Left && k->key() <= Qt::Key_Down &&
            !qKiste.IsEditing())
            return true;
        // Returning true keeps the grid from handling the key as well.
        if (watched == grdKisteBaut && plain && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            CallGuarded([&] { grdKisteBautDblClick(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

// Opens the box dialog on the place that fits where the command came from: the current box for
// this page's own button, the part, variant and stock row for any other sender. It returns after
// the dialog is closed and the lists have been read again.
void TStockPage::spFachClick(QWidget* sender)
{
    TRACE(QStringLiteral("spFachClick"));
    const bool inMain = InMainWindow();
    if (frmKisteTausch && frmKisteTausch->isVisible()) {
        // A command while the dialog is open only brings it to the front.
        frmKisteTausch->raise();
        frmKisteTausch->activateWindow();
        return;
    }
    auto dlg = std::make_unique<TfrmKisteTausch>(inMain ? AppContext().MainWindow : tabKiste, Db());
    // The parts page's lists, as it offers them inside the main window.
    const bool withParts = inMain && PageServices().Parts.PartList;
    TDataSet* parts = withParts ? StockPagePartsList(&TPartsService::PartList) : nullptr;
    // The dialog is read-only in read-only mode, and also when the parts list it would work with
    // is.
    dlg->DoSetReadOnly(ReadOnlyMode() || (parts && parts->ReadOnly()));
    const QString from = sender ? sender->objectName() : QString();
    if (from != QLatin1String("spKFach") && withParts) {
        // From the variants' stock page: the part, its variant and its stock row's place.
        TDataSet* vari = StockPagePartsList(&TPartsService::VariantList);
        TDataSet* stock = (PageServices().PartStock.StockList ? PageServices().PartStock.StockList() : nullptr);
        const qint64 vid = vari && vari->Active() && !vari->IsEmpty() ? vari->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
        const qint64 bid = parts && parts->Active() && !parts->IsEmpty()
                               ? parts->FieldByName(QStringLiteral("ID"))->AsLargeInt()
                               : 0;
        // Without a variant just the part can be chosen. The place is set further below, after the
        // variant, and only if the stock row really lies in a box.
        if (vid < 1) {
            dlg->LocatePart(bid);
        } else {
            dlg->LocateVariant(vid);
            if (stock && stock->Active() && !stock->IsEmpty() &&
                stock->FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt() > 0) {
                dlg->SelectPlace(KisteFachFromRow(stock));
                dlg->LocateInhalt(stock->FieldByName(QStringLiteral("ID"))->AsLargeInt());
            }
        }
    } else if (qKiste.Active() && !qKiste.IsEmpty()) {
        const qint64 id = qKiste.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        if (id > 0) dlg->SelectBox(id);
    }
    // Gives access to the dialog just while it is open. The pointer does not own it and is cleared
    // before the dialog is destroyed.
    kisteTausch_ = dlg.get();
    dlg->ShowModal();
    kisteTausch_ = nullptr;
    dlg.reset();
    // The boxes and the parts' details may have changed meanwhile.
    if (qKiste.Active()) {
        // The box is most likely the same as before, yet its contents may differ. Forgetting the
        // shown ID makes dsKisteDataChange load them again.
        KisteShownID = -1;
        RefreshQuery(&qKiste);
        dsKisteDataChange();
    }
    if (withParts) emit AppEvents().StockChanged();
}

// ---- the box's stock list and the check of its contents --------------------------

qint64 TStockPage::CurrentKisteID()
{
    return qKiste.Active() && !qKiste.IsEmpty() ? qKiste.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

void TStockPage::BuildCheckPanel()
{
    auto* h = new QHBoxLayout(panKBauteil);
    h->setContentsMargins(0, 0, 0, 0);
    edKKorr = new QLineEdit(panKBauteil);
    edKKorr->setObjectName(QStringLiteral("edKKorr"));
    // Allows digits with one comma or point and no sign, so a negative count cannot be typed.
    // Empty text and a lone separator pass as well.
    edKKorr->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), edKKorr));
    edKKorr->setMaximumWidth(90);
    edKKorr->setToolTip(QStringLiteral("Gezählte Menge"));
    auto button = [this](const char* name, const char* caption, const char* hint) {
        auto* b = new QToolButton(panKBauteil);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(caption));
        b->setToolTip(QString::fromUtf8(hint));
        // Off until a contents row is there; edKKorrChange and dsLagerKKisteDataChange switch them
        // on.
        b->setEnabled(false);
        return b;
    };
    spKKorr = button("spKKorr", "Menge setzen", "Die gezählte Menge übernehmen");
    spKDel = button("spKDel", "Entfernen", "Den Eintrag aus der Kiste entfernen");
    spKOutBox = button("spKOutBox", "Zurück in gewählte Kiste",
                       "Die Menge in den gewählten Kisten/Lager Eintrag zurückbuchen");
    auto* caption = new QLabel(QStringLiteral("Gezählte &Menge"), panKBauteil);
    caption->setBuddy(edKKorr);
    h->addWidget(caption);
    h->addWidget(edKKorr);
    h->addWidget(spKKorr);
    h->addSpacing(12);
    h->addWidget(spKDel);
    h->addWidget(spKOutBox);
    h->addStretch(1);
}

// Shows where a variant lies, with related variants if useRelated is set; 0 closes the list and
// hides the panel. useRelated is not part of the comparison below, which suits the constructor's
// callback, as it always passes true.
void TStockPage::qLagerKKIsteSetVID(qint64 variantId, bool useRelated)
{
    // The contents' data change calls this on every scroll: only a new variant reopens.
    if (variantId == kkisteVID_ && qLagerKKiste.Active() == (variantId > 0)) {
        // The variant is the same, but the box or contents row may be another one, so the return
        // button and the pictures still have to follow.
        dsLagerKKisteDataChange();
        return;
    }
    TRACE(QStringLiteral("qLagerKKIsteSetVID"));
    // Noted before opening: the data changes fired by the opening can lead back here and must then
    // find the variant already known.
    kkisteVID_ = variantId;
    qLagerKKiste.Close();
    qLagerKKiste.Connection = Db();
    qLagerKKiste.ParamByName(QStringLiteral("VID"))->SetAsInteger(variantId);
    qLagerKKiste.ParamByName(QStringLiteral("ParUseVerwandt"))->SetAsInteger(useRelated ? 1 : 0);
    if (panKLager) panKLager->setVisible(variantId > 0);
    if (variantId <= 0) return;
    qLagerKKiste.Open();
    // Starts on the row of the current box, if the variant lies there. That row cannot be a target
    // for the return button; the user has to choose another one.
    qLagerKKiste.Locate(QStringLiteral("Kiste_ID"), CurrentKisteID());
    dsLagerKKisteDataChange();
}

void TStockPage::dsLagerKKisteDataChange()
{
    // Null on a page without a tab, where no check panel was built.
    if (!spKOutBox) return;
    bool other = qKisteB.Active() && !qKisteB.IsEmpty() && qLagerKKiste.Active() && !qLagerKKiste.IsEmpty();
    // Stock can go back just to the same variant in another box. With variant 12 current in box 4,
    // a row of variant 12 in box 9 qualifies; variant 13 in box 9 is merely related, and variant
    // 12 in box 4 is the source itself.
    other = other && qLagerKKiste.FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt() != CurrentKisteID()
            && qLagerKKiste.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt()
                   == qKisteB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    spKOutBox->setEnabled(other && !ReadOnlyMode());
    ShowKKisteBild();
}

// Shows up to four pictures for the chosen place: those of the stock row, its box, the variant and
// the part. The last two come from the contents list and are 0 without a row there.
void TStockPage::ShowKKisteBild()
{
    if (!BildKKiste) return;
    const bool rows = qLagerKKiste.Active() && !qLagerKKiste.IsEmpty();
    if (!rows) {
        BildKKiste->SetPosBauteil(-1, 0, 0, 0);
        BildKKiste->SetFotoID(true, 0, 0, 0, 0, 0, 0, QString());
        return;
    }
    auto id = [](TDataSet* ds, const char* n) { return ds->FieldByName(QLatin1String(n))->AsLargeInt(); };
    const bool contents = qKisteB.Active() && !qKisteB.IsEmpty();
    const qint64 boxFoto = BildKKiste->GetKisteFotoID(id(&qLagerKKiste, "Kiste_ID"));
    const qint64 variantFoto = contents ? BildKKiste->GetBVarianteFotoID(id(&qKisteB, "BauteilVariante_ID")) : 0;
    const qint64 partFoto = contents ? BildKKiste->GetBauteilFotoID(id(&qKisteB, "Bauteil_ID")) : 0;
    const qint64 rowFoto = id(&qLagerKKiste, "Foto_ID");
    // Compared with what the strip already shows, so that scrolling over rows with the same
    // pictures does not reload them.
    if (rowFoto != BildKKiste->FotoID || boxFoto != BildKKiste->FotoID2 || variantFoto != BildKKiste->FotoID3 ||
        partFoto != BildKKiste->FotoID4)
        BildKKiste->SetFotoID(true, rowFoto, 0, 0, boxFoto, variantFoto, partFoto, QString());
    const qint64 x = id(&qLagerKKiste, "LagerPosX"), y = id(&qLagerKKiste, "LagerPosY");
    if (x != 0 && y != 0) BildKKiste->SetPosBauteil(1, double(std::max<qint64>(0, x - 1)), double(std::max<qint64>(0, y - 1)), 0);
    else BildKKiste->SetPosBauteil(-1, 0, 0, 0);
}

void TStockPage::grdKKisteDblClick()
{
    if (!qLagerKKiste.Active() || qLagerKKiste.IsEmpty()) return;
    const qint64 variant = qLagerKKiste.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    const qint64 part = qLagerKKiste.FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    // The jump needs both a part and a variant; a row lacking one of them has no place on the
    // parts page to go to.
    if (variant == 0 || part <= 0) return;
    TRACE(QStringLiteral("grdLagerKisteDblClick.grdKKiste"));
    Navigator().Go(TNavTarget::StockRow, qLagerKKiste.FieldByName(QStringLiteral("ID"))->AsLargeInt(), variant);
}

void TStockPage::edKKorrChange()
{
    const bool rows = qKisteB.Active() && !qKisteB.IsEmpty();
    const bool ro = ReadOnlyMode();
    // Compared as text with the amount as displayed: with 5 shown, typing 5 leaves nothing to set.
    // The test for rows stands first, so the field is not read from an empty list.
    spKKorr->setEnabled(rows && !ro && !edKKorr->text().isEmpty()
                        && edKKorr->text() != qKisteB.FieldByName(QStringLiteral("Menge"))->DisplayText());
    spKDel->setEnabled(rows && !ro);
}

// Bookings of the check change the box's row and maybe another: every list that shows them follows.
void TStockPage::AfterBoxCheck(qint64 variantId)
{
    // The reading happens in the order of use. The refresh of the contents finds the variant again
    // through its Tag, RefreshQLager passes the change on for the variant, and the last two calls
    // set the buttons by the new rows.
    if (qLagerKKiste.Active()) qLagerKKiste.Refresh();
    qKisteB.Refresh();
    RefreshQLager(variantId);
    edKKorrChange();
    dsLagerKKisteDataChange();
}

void TStockPage::spKKorrClick()
{
    if (edKKorr->text().isEmpty() || !qKisteB.Active() || qKisteB.IsEmpty()) return;
    TRACE(QStringLiteral("spKKorrClick"));
    // Takes comma or point as the decimal sign, so "2,5" counts as 2.5; the result never goes
    // below 0.
    const double counted = std::max(0.0, StrToFloatAnySep(edKKorr->text().trimmed(), 0));
    // Read before the booking, because the contents list may stand on another row once it has been
    // refreshed.
    const qint64 variant = qKisteB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    // The content row shown is the one counted, also when the box holds the variant twice.
    const qint64 row = qKisteB.FieldByName(QStringLiteral("BauteilKiste_ID"))->AsLargeInt();
    SetCountedStock(row, counted, BoxProjektID(CurrentKisteID(), Db()), Db());
    ReadAfterBooking([&] { AfterBoxCheck(variant); });
}

void TStockPage::spKDelClick()
{
    if (!qKisteB.Active() || qKisteB.IsEmpty()) return;
    TRACE(QStringLiteral("spKDelClick"));
    // Both keys are taken while the row still exists; after RemoveStockRow they could no longer be
    // read from it.
    const qint64 variant = qKisteB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    const qint64 row = qKisteB.FieldByName(QStringLiteral("BauteilKiste_ID"))->AsLargeInt();
    RemoveStockRow(row, BoxProjektID(CurrentKisteID(), Db()), Db());
    AfterBoxCheck(variant);
}

void TStockPage::spKOutBoxClick()
{
    // The enabled button vouches for the target: dsLagerKKisteDataChange switches it on just with
    // a current row of the same variant in another box. That is why qLagerKKiste is read below
    // without a further test.
    if (!qKisteB.Active() || qKisteB.IsEmpty() || !spKOutBox->isEnabled()) return;
    // With no amount in the row there is nothing to book back.
    if (qKisteB.FieldByName(QStringLiteral("Menge"))->AsFloat() <= 0) return;
    TRACE(QStringLiteral("spKOutBoxClick"));
    const qint64 variant = qKisteB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    const qint64 row = qKisteB.FieldByName(QStringLiteral("BauteilKiste_ID"))->AsLargeInt();
    const qint64 target = qLagerKKiste.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // Source and target are given by stock row, not by box and variant, so exactly the two rows
    // the user sees selected are booked.
    ReturnStockRow(row, target, BoxProjektID(CurrentKisteID(), Db()), Db());
    AfterBoxCheck(variant);
}
