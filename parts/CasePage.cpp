/*
 * Shows the gehause table as an editable list with a detail form, and below it the part variants
 * that use the selected package. Opening runs through DoOpenGehause, which turns the state of two
 * filter buttons and the quick search into SQL and reopens the query; data change events from the
 * list then drive the status buttons, technical data, variant list and picture. The filter buttons
 * hold the filter state themselves, and GehauseShownID remembers which package the lower half was
 * read for. Fields, controls and handlers have to be set up in that order before the first
 * opening, and a pending edit is settled before the list is closed or refiltered.
 */
#include "common/FormBuild.h"
#include "common/GridDrawRule.h"
#include "db/Navigate.h"
#include "parts/CasePage.h"

#include "common/FieldTexts.h"
#include "common/GridEditors.h"
#include "common/uErrMessages.h"
#include "db/AppEvents.h"
#include "db/DBKinds.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordPageScaffold.h"
#include "db/RecordToolbar.h"
#include "db/SqlLike.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "parts/fTecDataShowInline.h"
#include "parts/PartsPage.h"
#include "parts/SearchPage.h"
#include "parts/fTypAuswahl.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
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
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using formbuild::Button;

namespace {
using FT = TFieldType;

using formbuild::Def;

// Both names pass through QLatin1String, so they have to be Latin-1 literals; a UTF-8 umlaut in a
// field name would arrive as two wrong characters.
template <class T>
T* Bound(QWidget* parent, const char* name, TDataSource* ds, const char* field)
{
    auto* w = new T(parent, QLatin1String(name));
    w->SetDataSource(ds);
    w->SetDataField(QLatin1String(field));
    return w;
}
}  // namespace

// An empty result tells DoOpenGehause to leave the text condition out of the SQL. "**" counts as
// no search, just like an empty box; other text becomes a LIKE pattern.
QString GehauseFilterPattern(const QString& quickSearch)
{
    if (quickSearch.isEmpty() || quickSearch == QLatin1String("**")) return {};
    return LikeFromSearch(quickSearch, true);
}

// The flags decide which parameters appear in the statement: :Like1 with a pattern, :ID1 with a
// pattern and a positive idMatch, :ParTyp with typFilter. The caller must bind exactly those.
// idMatch serves here as a switch, its value is bound later. Pattern, typFilter and orNull
// together give "WHERE ( ... ) AND (Typ = :ParTyp OR Typ IS NULL)".
QString GehauseListSQL(int kind, bool withPattern, qint64 idMatch, bool typeInSearch, bool typFilter, bool orNull)
{
    QString sql = QStringLiteral("SELECT * FROM gehause ");
    QString glue = QStringLiteral("\nWHERE ");
    if (withPattern) {
        // Comparison and escape clause are joined here so that a column cannot get the one without
        // the other.
        const auto like = [kind](const QString& column) {
            return SQLLikeNoCase(kind, column, QStringLiteral(":Like1")) + LikeEscapeClause(kind);
        };
        // PostgreSQL has no LIKE on its JSON type.
        const QString libRef = kind == 3 ? QStringLiteral("CAST(LibraryRef AS TEXT)") : QStringLiteral("LibraryRef");
        sql += glue + QStringLiteral("( ") + like(QStringLiteral("Bezeichnung"));
        // Left out while a type filter is in force, where the text should narrow the list by the
        // other columns.
        if (typeInSearch) sql += QStringLiteral(" OR ") + like(QStringLiteral("Typ"));
        for (const QString& c : {QStringLiteral("Normbez"), QStringLiteral("Herstellerbez"), QStringLiteral("Library"),
                                 libRef, QStringLiteral("Info"), QStringLiteral("Bemerkung")})
            sql += QStringLiteral(" OR ") + like(c);
        // The ID test belongs inside the bracket: outside it, a following AND would bind to this
        // last OR term alone and the text matches would slip past the type filter.
        if (idMatch > 0) sql += QStringLiteral(" OR ID = :ID1");
        sql += QStringLiteral(")");
        // The next condition joins with AND; without a text block the type condition still starts
        // with WHERE.
        glue = QStringLiteral("\nAND ");
    }
    if (typFilter) {
        sql += glue + QStringLiteral("(Typ = :ParTyp");
        // In SQL a comparison with NULL is not true, so rows without a type need their own test
        // beside the equality.
        if (orNull) sql += QStringLiteral(" OR Typ IS NULL");
        sql += QStringLiteral(")");
    }
    // ORDER BY ends here without a blank, so the text from SQLSortNoCase has to start with its own
    // separator.
    sql += QStringLiteral("\nORDER BY") + SQLSortNoCase(kind, QStringLiteral("Bezeichnung"));
    return sql;
}

// Splits a type path for the tree in mnCaseFilterClick: "/SMD/ SO8" gives "SMD" and "SO8". Slashes
// at the front are dropped, a doubled one inside is kept as an empty element, and an empty text
// yields one empty element, so the result has at least one entry.
QStringList GehauseTypElements(const QString& typ)
{
    QString s = typ;
    while (s.startsWith(QLatin1Char('/'))) s.remove(0, 1);
    QStringList out;
    for (const QString& e : s.split(QLatin1Char('/'))) out << e.trimmed();
    return out;
}

// The two data sources are tied to their queries at construction. The body then depends on its
// order: the controls bind to fields by name, and Bind uses both the controls and the handlers
// attached before it.
TCasePage::TCasePage(QWidget* tab, TPartsPage* page)
    : QObject(page), tabCase(tab), dsGehause(&qGehause, QStringLiteral("dsGehause")),
      dsGehauseB(&qGehauseB, QStringLiteral("dsGehauseB")), page_(page)
{
    setObjectName(QStringLiteral("CasePage"));
    qGehause.Name = QStringLiteral("qGehause");
    qGehause.SQL.SetText(QStringLiteral("SELECT * FROM gehause\nORDER BY Bezeichnung"));
    qGehauseB.Name = QStringLiteral("qGehauseB");
    // Has to come before Bind, which picks up the BeforePost and BeforeCancel handlers set here
    // and calls them from its own.
    AttachGenericEvents(&qGehause, geAll);
    AttachGenericEvents(&qGehauseB, geOpen | geClose);
    CreateFields();
    BuildControls();
    Bind();
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(800);
    // The timer passes itself as the sender, so edSchnellsucheCaseChange filters at once instead
    // of starting another wait.
    connect(searchTimer_, &QTimer::timeout, this, [this] { CallGuarded([this] { edSchnellsucheCaseChange(searchTimer_); }); });
    RecordToolbar().Register(QStringLiteral("tabCase"), &qGehause);
    // Just the page inside the main window joins the program's start list, named handlers and
    // query registration. A page built elsewhere has to be opened by its owner.
    if (page && AppContext().MainWindow && page->parent() == AppContext().MainWindow) {
        AppContext().RegisterQuery(&qGehause);
        AppContext().RegisterQuery(&qGehauseB);
        AppContext().AddStartList([this] { DoOpenGehause(QString()); });
        AppContext().AddNamedHandler(QStringLiteral("DoOpenGehause"), [this] { DoOpenGehause(QString()); });
        // A list that is still closed is opened when the tab appears; an open one merely catches
        // up on the lower half that was held back while hidden.
        AppContext().AddPageShown(QStringLiteral("tabCase"), [this] {
            if (!qGehause.Active()) DoOpenGehause(QString());
            else dsGehauseDataChange();  // the variants wait for the tab to be shown
        });
        // Switches on the waiting in dsGehauseDataChange. It is set just here because the handler
        // above is what makes up for the skipped reads.
        variantsWhenShown_ = true;
    }
    if (page && page->spGotoCase)
        connect(page->spGotoCase, &QToolButton::clicked, this, [this] {
            CallGuarded([this] {
                // The focused edit gives up its value first.
                if (QWidget* p = page_->spGotoCase->parentWidget()) p->setFocus();
                // The package is taken from the variant shown on the parts page; GotoGehause
                // ignores an ID of zero or below.
                if (page_->qBVari && page_->qBVari->Active() && !page_->qBVari->IsEmpty())
                    GotoGehause(page_->qBVari->FieldByName(QStringLiteral("Gehause_ID"))->AsLargeInt());
            });
        });
}

// Closing a query fires events whose handlers use the buttons and panels of the page. They are
// taken off first, so that the two closes do not run them while the object is being torn down.
TCasePage::~TCasePage()
{
    for (TDataSet* ds : std::initializer_list<TDataSet*>{&qGehause, &qGehauseB}) {
        ds->AfterOpen = ds->AfterClose = ds->AfterEdit = ds->AfterInsert = ds->AfterPost = ds->AfterCancel =
            ds->AfterDelete = ds->BeforeCancel = nullptr;
    }
    dsGehause.OnDataChange = nullptr;
    qGehauseB.Close();
    qGehause.Close();
}

// The program's connection comes first, the default one serves when it is not set. It is asked for
// anew at each use, so a changed connection takes effect at the next opening.
TZConnection* TCasePage::Db() const
{
    return AppContext().DB ? AppContext().DB : DefaultConnection();
}
// Zero means there is no connection; GehauseListSQL treats 3 as PostgreSQL.
int TCasePage::Kind() const { return Db() ? Db()->Kind() : 0; }
bool TCasePage::ReadOnlyMode() const { return AppContext().ReadOnlyMode; }

// The field objects exist before the queries open, because the controls bind to them by name and
// the formatting handlers hang on them.
void TCasePage::CreateFields()
{
    TZQuery* c = &qGehause;
    Def(c, "ID", FT::ftInteger, 0, 0, false, true);
    Def(c, "Foto_ID", FT::ftInteger, 0, 0, false, true);
    Def(c, "Bezeichnung", FT::ftString, 100, 30);
    // Users change this field through the eight buttons; spCaseS0Click lifts the read-only flag
    // for its own assignment and sets it again.
    TField* status = Def(c, "Status", FT::ftLargeint, 0, 11, true, true);
    status->OnGetText = [this](TField* f, QString& t, bool d) { qGehauseStatusGetText(f, t, d); };
    status->SetAlignment(TAlignment::taCenter);
    Def(c, "Typ", FT::ftString, 50, 20);
    Def(c, "Normbez", FT::ftString, 50, 15);
    Def(c, "Herstellerbez", FT::ftString, 50, 15);
    Def(c, "Library", FT::ftString, 70, 15);
    Def(c, "LibraryRef", FT::ftMemo, 0, 15, true, true);
    Def(c, "Pins", FT::ftInteger, 0, 8)->SetAlignment(TAlignment::taCenter);
    TField* raster = Def(c, "Raster", FT::ftFloat, 0, 8);
    raster->DisplayFormat = QStringLiteral("0.00");
    raster->SetAlignment(TAlignment::taCenter);
    Def(c, "Gewicht", FT::ftFloat, 0, 8)->SetAlignment(TAlignment::taCenter);
    // Stored as a number and shown as text. The grid editor writes its list position here, and a
    // new record starts with 0.
    TField* smd = Def(c, "SMD", FT::ftInteger, 0, 8);
    smd->SetAlignment(TAlignment::taCenter);
    smd->OnGetText = qJaNeinGetText;
    Def(c, "Bemerkung", FT::ftMemo, 0, 30)->OnGetText = qBeschreibungGetText;
    Def(c, "Handbuch", FT::ftString, 250, 15);
    Def(c, "Info", FT::ftString, 255, 15);
    for (const char* n : {"VersatzX", "VersatzY", "VersatzZ", "VersatzRZ"}) Def(c, n, FT::ftFloat, 0, 0, false);
    Def(c, "TecData", FT::ftMemo, 0, 0, false);
    Def(c, "Geloescht", FT::ftInteger, 0, 0, false);
    Def(c, "AendDatum", FT::ftDateTime, 0, 0, false, true)->OnGetText = qAendDatumGetText;
    Def(c, "IDGUID", FT::ftString, 38, 0, false, true);
    Def(c, "IDGUIDT", FT::ftFloat, 0, 0, false, true)->OnGetText = qIDGUIDTGetText;

    // These names have to match the column aliases of the SELECT in dsGehauseDataChange; renaming
    // one side alone leaves a field without its column.
    TZReadOnlyQuery* b = &qGehauseB;
    Def(b, "Bauteil_ID", FT::ftInteger, 0, 0, false, true, "ID");
    Def(b, "BauteilVariante_ID", FT::ftInteger, 0, 0, false, true, "VID");
    Def(b, "Bezeichnung", FT::ftString, 100, 22);
    Def(b, "Beschreibung", FT::ftMemo, 0, 28)->OnGetText = qBeschreibungGetText;
    Def(b, "LBez", FT::ftString, 100, 22, true, false, "Variante");
    // Prices show at least two and at most five decimals: 1.5 appears as 1.50 and 0.0125 as
    // 0.0125. Quantities below use "0.####", so 3 stays 3.
    Def(b, "EPreis", FT::ftFloat, 0, 9)->DisplayFormat = QStringLiteral("0.00###");
    TField* bmenge = Def(b, "Menge", FT::ftFloat, 0, 8);
    bmenge->SetAlignment(TAlignment::taCenter);
    bmenge->DisplayFormat = QStringLiteral("0.####");
    Def(b, "GPreis", FT::ftFloat, 0, 9)->DisplayFormat = QStringLiteral("0.00###");
    Def(b, "Bemerkung", FT::ftMemo, 0, 20)->OnGetText = qBeschreibungGetText;
    Def(b, "RoHS", FT::ftInteger, 0, 6)->SetAlignment(TAlignment::taCenter);
    Def(b, "Kennz", FT::ftInteger, 0, 0, false);
    Def(b, "Gewicht", FT::ftFloat, 0, 0, false)->DisplayFormat = QStringLiteral("0.0##");
    Def(b, "Barcode", FT::ftString, 30, 0, false);
    TField* bsmd = Def(b, "SMD", FT::ftInteger, 0, 6);
    bsmd->SetAlignment(TAlignment::taCenter);
    bsmd->OnGetText = qJaNeinGetText;
    Def(b, "ArtikelNr", FT::ftString, 40, 14);
    Def(b, "ArtikelNr2", FT::ftString, 40, 0, false);
    Def(b, "Status", FT::ftInteger, 0, 6)->SetAlignment(TAlignment::taCenter);
}

// Creates the controls from top to bottom: button bar, list, detail form, then the list of
// variants. No query is open yet, so the controls are merely connected here and the final
// SetButtons leaves the editing buttons disabled.
void TCasePage::BuildControls()
{
    QWidget* w = tabCase;
    // PrintDataset is looked up at the click, so it may be assigned after the page has been built.
    TRecordPageScaffold page(w, TRecordPageScaffold::PageColumn(w), this, "spC", [this] {
        if (AppContext().PrintDataset) AppContext().PrintDataset(&qGehause);
    });
    spCNew = page.New;
    spCCopy = page.Copy;
    spCSave = page.Save;
    spCAbort = page.Abort;
    spCDelete = page.Delete;
    spCPrint = page.Print;
    spCExp = Button(w, "spCExp", QStringLiteral("Import/Export"), QStringLiteral("Import/Export"));
    page.AddButtons({spCExp});
    edSchnellsucheCase = page.AddQuickSearch("edSchnellsucheCase", 220, QStringLiteral("Schnellsuche"));
    // Return and the star key in this box are handled in eventFilter, where they switch the text
    // filter.
    edSchnellsucheCase->installEventFilter(this);
    spFilterCase = Button(w, "spFilterCase", QStringLiteral("Y"), QStringLiteral("Filter auf Gehäuse"));
    spFilterCase->setCheckable(true);
    page.AddButtons({spFilterCase});
    page.EndBar();

    const TGridOverDetail list = page.AddGridOverDetail("splCase", "grdCase", &dsGehause, "panCaseDetail");
    QSplitter* split = list.Split;
    grdCase = list.Grid;
    QWidget* detail = list.Detail;
    QGridLayout* g = TRecordPageScaffold::DetailGrid(detail);
    auto label = [detail](const QString& text, QWidget* buddy) {
        return formbuild::Label(detail, text, buddy, nullptr, formbuild::kLabelRight);
    };
    dbedCaseBez = Bound<TDBEdit>(detail, "dbedCaseBez", &dsGehause, "Bezeichnung");
    dbedCasePins = Bound<TDBEdit>(detail, "dbedCasePins", &dsGehause, "Pins");
    dbedCasePins->setMaximumWidth(70);
    chkCaseSMD = Bound<TDBCheckBox>(detail, "chkCaseSMD", &dsGehause, "SMD");
    chkCaseSMD->setText(QStringLiteral("SMD"));
    dbedCaseRaster = Bound<TDBEdit>(detail, "dbedCaseRaster", &dsGehause, "Raster");
    dbedCaseRaster->setMaximumWidth(70);
    dbedCaseGewicht = Bound<TDBEdit>(detail, "dbedCaseGewicht", &dsGehause, "Gewicht");
    dbedCaseGewicht->setMaximumWidth(70);
    cboCaseTyp = Bound<TDBComboBox>(detail, "cboCaseTyp", &dsGehause, "Typ");
    cboCaseTyp->setEditable(true);
    cboCaseTyp->setMaxVisibleItems(16);
    // The filter keeps the arrow keys from changing the value while the record is not being
    // edited.
    cboCaseTyp->installEventFilter(this);
    spFilterCaseTyp = Button(detail, "spFilterCaseTyp", QStringLiteral("Y"), QStringLiteral("Filter auf Typ"));
    spFilterCaseTyp->setCheckable(true);
    // A right click on this button opens the type tree; the left click stays with the clicked
    // signal.
    spFilterCaseTyp->installEventFilter(this);
    cboCaseLib = Bound<TDBComboBox>(detail, "cboCaseLib", &dsGehause, "Library");
    cboCaseLib->setEditable(true);
    cboCaseLib->setMaxVisibleItems(16);
    cboCaseLib->installEventFilter(this);
    dbedCaseNormbez = Bound<TDBEdit>(detail, "dbedCaseNormbez", &dsGehause, "Normbez");
    dbedCaseHerstellerbez = Bound<TDBEdit>(detail, "dbedCaseHerstellerbez", &dsGehause, "Herstellerbez");
    // The returned buttons are kept in CaseHandbuch, which dsGehauseDataChange uses without a
    // test, so this row has to exist before Bind connects that handler.
    const TManualRow manual = AddManualRow(detail, &dsGehause, &qGehause, QStringLiteral("6"), TManualFolder::Bauteil);
    dbedCaseHandbuch = manual.edit;
    CaseHandbuch = manual.buttons;
    spCHandbuch = manual.buttons->spChoose;
    spCHandbuchExec = manual.buttons->spExec;
    dbedCaseInfo = Bound<TDBEdit>(detail, "dbedCaseInfo", &dsGehause, "Info");
    spCInfoEtikett = Button(detail, "spCInfoEtikett", QStringLiteral("..."), QStringLiteral("Info-Etikett"));
    dbedCaseLibRef = Bound<TDBEdit>(detail, "dbedCaseLibRef", &dsGehause, "LibraryRef");
    dbedCaseLibRef->SetReadOnly(true);
    spCaseLibRef = Button(detail, "spCaseLibRef", QStringLiteral("..."), QStringLiteral("Footprint Referenzen"));
    // The editors of the library, manual and label belong to their own features.
    for (QToolButton* b : {spCHandbuchExec, spCHandbuch, spCInfoEtikett, spCaseLibRef}) b->setEnabled(false);
    dbmCaseBemerkung = Bound<TDBMemo>(detail, "DBMemoCase", &dsGehause, "Bemerkung");
    dbmCaseBemerkung->setMaximumHeight(64);

    auto* status = new QHBoxLayout;
    status->setSpacing(1);
    // The loop number is the value stored in Status. The same range of 0 to 7 is used when
    // dsGehauseDataChange sets the buttons, so both loops have to change together.
    for (int s = 0; s < 8; ++s) {
        const TVariantStatus& look = GehauseStatus(s);
        auto* b = Button(detail, QStringLiteral("spCaseS%1").arg(s).toLatin1().constData(),
                         QLatin1String(look.caption), QString::fromUtf8(look.hint));
        b->setObjectName(QStringLiteral("spCaseS%1").arg(s));
        b->setCheckable(true);
        // Qt groups auto-exclusive buttons by their parent, so another auto-exclusive button
        // placed directly in the detail panel would join this group.
        b->setAutoExclusive(true);
        b->setProperty("Tag", s);
        // A negative red value marks a status without a colour; its button keeps the normal look.
        if (look.r >= 0)
            b->setStyleSheet(QStringLiteral("QToolButton{background-color:rgb(%1,%2,%3);}"
                                            "QToolButton:checked{border:2px solid black;}")
                                 .arg(look.r)
                                 .arg(look.g)
                                 .arg(look.b));
        // The number is captured by value because the loop variable is gone when the click
        // arrives.
        connect(b, &QToolButton::clicked, this, [this, s] { CallGuarded([&] { spCaseS0Click(s); }); });
        spCaseS[s] = b;
        status->addWidget(b);
    }
    status->addStretch(1);

    // Counts the rows of the form while it is filled; the technical data panel at the end takes
    // its height from it.
    int r = 0;
    g->addWidget(label(QStringLiteral("&Bezeichnung"), dbedCaseBez), r, 0);
    g->addWidget(dbedCaseBez, r, 1);
    g->addWidget(label(QStringLiteral("&Typ"), cboCaseTyp), r, 2);
    g->addLayout(formbuild::Row({cboCaseTyp, spFilterCaseTyp}), r, 3);
    ++r;
    auto* nums = new QHBoxLayout;
    nums->addWidget(dbedCasePins);
    nums->addSpacing(10);
    auto* lbRaster = label(QStringLiteral("&Raster"), dbedCaseRaster);
    nums->addWidget(lbRaster);
    nums->addWidget(dbedCaseRaster);
    nums->addWidget(new QLabel(QStringLiteral("mm"), detail));
    nums->addSpacing(10);
    nums->addWidget(label(QStringLiteral("&Gewicht"), dbedCaseGewicht));
    nums->addWidget(dbedCaseGewicht);
    nums->addSpacing(10);
    nums->addWidget(chkCaseSMD);
    nums->addStretch(1);
    g->addWidget(label(QStringLiteral("&Pins"), dbedCasePins), r, 0);
    g->addLayout(nums, r, 1);
    g->addWidget(label(QStringLiteral("&Library"), cboCaseLib), r, 2);
    g->addWidget(cboCaseLib, r, 3);
    ++r;
    g->addWidget(label(QStringLiteral("&Normbez."), dbedCaseNormbez), r, 0);
    g->addWidget(dbedCaseNormbez, r, 1);
    g->addWidget(label(QStringLiteral("Library&Ref"), dbedCaseLibRef), r, 2);
    g->addLayout(formbuild::Row({dbedCaseLibRef, spCaseLibRef}), r, 3);
    ++r;
    g->addWidget(label(QStringLiteral("&Herstellerbez."), dbedCaseHerstellerbez), r, 0);
    g->addWidget(dbedCaseHerstellerbez, r, 1);
    g->addWidget(label(QStringLiteral("Ha&ndbuch"), dbedCaseHandbuch), r, 2);
    g->addWidget(manual.box, r, 3);
    ++r;
    g->addWidget(label(QStringLiteral("Status"), spCaseS[0]), r, 0);
    g->addLayout(status, r, 1);
    g->addWidget(label(QStringLiteral("&Info"), dbedCaseInfo), r, 2);
    g->addLayout(formbuild::Row({dbedCaseInfo, spCInfoEtikett}), r, 3);
    ++r;
    g->addWidget(label(QStringLiteral("Bemerkung"), dbmCaseBemerkung), r, 0, Qt::AlignTop | Qt::AlignRight);
    g->addWidget(dbmCaseBemerkung, r, 1);
    panCaseBild = new QWidget(detail);
    panCaseBild->setObjectName(QStringLiteral("panCaseBild"));
    panCaseBild->setMinimumHeight(64);
    // The picture shares the last row with the remark and covers the label and editor columns of
    // the right half.
    g->addWidget(panCaseBild, r, 2, 1, 2);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    BildCase = AddBildList(panCaseBild, &qGehause, QStringLiteral("BildCase"));
    // The package's technical data, right of its detail.
    panGTecData = new QWidget(detail);
    panGTecData->setObjectName(QStringLiteral("panGTecData"));
    panGTecData->setMinimumWidth(260);
    // Covers the full height of the form: the last row is r = 5, so the panel spans 6 rows. A row
    // added above is included without a change here.
    g->addWidget(panGTecData, 0, 4, r + 1, 1);
    tcsiGehause = TfrmTecDataShowInline::AddTecDataShow(panGTecData, QStringLiteral("tcsiGehause"), false);
    tcsiGehause->SetTecDataField(&qGehause, QStringLiteral("TecData"));

    // Joins the splitter as its third child by being created with it as parent; the stretch
    // factors below count on that position.
    auto* lower = new QWidget(split);
    auto* ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 2, 0, 0);
    lbCaseBaut = new QLabel(QStringLiteral("Bauteile mit ausgewähltem Gehäuse"), lower);
    lbCaseBaut->setObjectName(QStringLiteral("lbCaseBaut"));
    ll->addWidget(lbCaseBaut);
    grdCaseBaut = new TDBGrid(lower, QStringLiteral("grdCaseBaut"));
    grdCaseBaut->SetDataSource(&dsGehauseB);
    grdCaseBaut->SetReadOnly(true);
    grdCaseBaut->OnDblClick = [this](TDBGrid*) { CallGuarded([&] { grdCaseBautDblClick(); }); };
    grdCaseBaut->installEventFilter(this);
    ll->addWidget(grdCaseBaut, 1);
    // Extra height goes to the two lists at about 3 to 2, so of 100 more pixels the upper list
    // gets some 60. The detail form has factor 0 and keeps its height.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 0);
    split->setStretchFactor(2, 2);

    // A chain in which the second widget of one call is the first of the next. A control inserted
    // in the middle has to be named in both neighbouring calls, or the order breaks there.
    QWidget::setTabOrder(edSchnellsucheCase, grdCase);
    QWidget::setTabOrder(grdCase, dbedCaseBez);
    QWidget::setTabOrder(dbedCaseBez, dbedCasePins);
    QWidget::setTabOrder(dbedCasePins, dbedCaseRaster);
    QWidget::setTabOrder(dbedCaseRaster, dbedCaseGewicht);
    QWidget::setTabOrder(dbedCaseGewicht, chkCaseSMD);
    QWidget::setTabOrder(chkCaseSMD, dbedCaseNormbez);
    QWidget::setTabOrder(dbedCaseNormbez, dbedCaseHerstellerbez);
    QWidget::setTabOrder(dbedCaseHerstellerbez, dbmCaseBemerkung);
    QWidget::setTabOrder(dbmCaseBemerkung, cboCaseTyp);
    QWidget::setTabOrder(cboCaseTyp, cboCaseLib);
    QWidget::setTabOrder(cboCaseLib, dbedCaseHandbuch);
    QWidget::setTabOrder(dbedCaseHandbuch, dbedCaseInfo);
    QWidget::setTabOrder(dbedCaseInfo, grdCaseBaut);
    SetButtons();
    // Read-only mode can change while the page is open, so the buttons are worked out again when
    // it does.
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) { CallGuarded([this] { SetButtons(); }); });
}

// Connects the controls and the record events. BeforePost and BeforeCancel keep the handler found
// there and call it as well; the other query events assigned here replace what was set before.
void TCasePage::Bind()
{
    connect(spCExp, &QToolButton::clicked, this, [this] {
        CallGuarded([&] {
            if (CaseExchange) CaseExchange();
        });
    });
    connect(edSchnellsucheCase, &QLineEdit::textChanged, this,
            [this] { CallGuarded([&] { edSchnellsucheCaseChange(edSchnellsucheCase); }); });
    connect(spFilterCase, &QToolButton::clicked, this, [this] { CallGuarded([&] { spFilterCaseClick(); }); });
    connect(spFilterCaseTyp, &QToolButton::clicked, this, [this] { CallGuarded([&] { spFilterCaseClick(); }); });

    // Runs after every reopening, filtered or not. Both refills ask the database rather than the
    // list, so a filter does not shorten the choices.
    qGehause.AfterOpen = [this](TDataSet*) {
        SetButtons();
        FillCaseCombos();
        RefillVariantCaseCombo();
    };
    qGehause.AfterClose = [this](TDataSet*) {
        SetButtons();
        // The variant's package box keeps its list: the reopen (after a reconnect
        // too) refills it around the variant shown; an emptied box stayed empty.
        if (UpdateTecData) UpdateTecData();
    };
    qGehause.AfterEdit = [this](TDataSet*) { SetButtons(); };
    qGehause.AfterInsert = qGehause.AfterEdit;
    // The jump to the name field waits for the event loop, so that the insert in progress is
    // finished first. With the edit as context object, Qt drops the call if the edit is destroyed
    // meanwhile.
    qGehause.OnNewRecord = [this](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("SMD"))->SetAsInteger(0);
        if (edSchnellsucheCase->hasFocus())
            QTimer::singleShot(0, dbedCaseBez, [this] { dbedCaseBez->setFocus(); });
    };
    const TDataSet::Event genericPost = qGehause.BeforePost;
    // Checks in this order: the page's own preparation, the generic handler, an empty name, then a
    // name already stored. Abort leaves by an exception, so the post does not take place.
    qGehause.BeforePost = [this, genericPost](TDataSet* ds) {
        qGehauseBeforePost(ds);
        if (genericPost) genericPost(ds);
        // The trim serves the test alone: a name of blanks is refused, while other names are
        // posted as typed.
        TField* name = ds->FieldByName(QStringLiteral("Bezeichnung"));
        if (name->AsString().trimmed().isEmpty()) {
            ShowCasePage();
            dbedCaseBez->setFocus();
            ShowMessage(LangConstText(5));
            ErrMsgClear();
            Abort();
        }
        // The name is compared with stored packages for new records; changes to an existing record
        // end the checks here.
        if (ds->State() != dsInsert) return;
        auto q = CreateQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT ID FROM gehause WHERE Bezeichnung = :Bezeichnung"));
        q->ParamByName(QStringLiteral("Bezeichnung"))->SetValue(name->AsString());
        q->Open();
        if (q->IsEmpty()) return;
        const qint64 existing = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        q->Close();
        // An answer other than yes lets the post go on, so two packages may carry the same name.
        if (MessageDlg(LangConstRaw(6), LangConstText(7), mtWarning, mbYesNo) != mrYes) return;
        // Jump to the stored package; the new one is dropped without a question.
        quietCancel_ = true;
        // Clears the flag when the block is left, including by the Abort below or an error in
        // Cancel. A flag left set would silence the question of later cancels.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{quietCancel_};
        // Cancel fires BeforeCancel, which returns at once because quietCancel_ is set.
        ds->Cancel();
        // The stored package may be hidden by a filter; then Locate fails and the list stays where
        // the cancel left it.
        if (ds->Locate(QStringLiteral("ID"), existing)) CentreRow();
        ErrMsgClear();
        // The new record no longer exists, so the post that called this handler must not continue.
        Abort();
    };
    // Also used after cancel and delete below. A post can add or rename a package and a delete
    // removes one, so the choice on the variant page is read again.
    qGehause.AfterPost = [this](TDataSet*) {
        SetButtons();
        RefillVariantCaseCombo();
    };
    qGehause.AfterCancel = qGehause.AfterPost;
    qGehause.AfterDelete = qGehause.AfterPost;
    const TDataSet::Event genericCancel = qGehause.BeforeCancel;
    // The generic handler is skipped just while BeforePost drops a duplicate whose fate the user
    // has already decided.
    qGehause.BeforeCancel = [this, genericCancel](TDataSet* ds) {
        if (quietCancel_) return;
        if (genericCancel) genericCancel(ds);
    };
    qGehause.BeforeDelete = [this](TDataSet* ds) { qGehauseBeforeDelete(ds); };
    // Fires for field changes as well as for a new row; dsGehauseDataChange compares IDs to avoid
    // reading the variants again for the same package.
    dsGehause.OnDataChange = [this](TDataSource*, TField*) { CallGuarded([&] { dsGehauseDataChange(); }); };
    grdCase->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& e) { grdCaseSelectEditor(f, e); };
    grdCase->OnDrawColumnCell = SharedDrawWithRule([](TField* field, TGridDrawState state, TGridCanvas& canvas) {
        // The selected or focused cell keeps its selection colours.
        if (state.Selected || state.Focused) return;
        if (field && field->FieldName() == QLatin1String("Status")) {
            const qint64 s = field->IsNull() ? -1 : field->AsLargeInt();
            // Status 1 to 7 gets its own colour, 0 and values outside the range the button grey,
            // and NULL no colour of its own.
            if (s >= 1 && s <= 7) {
                const TVariantStatus& look = GehauseStatus(int(s));
                // Red sits in the lowest byte: r 255, g 128, b 0 gives 255 + 128 * 256 = 33023, or
                // hex 0080FF.
                canvas.BrushColor = TColor(look.r | (look.g << 8) | (look.b << 16));
            } else if (!field->IsNull()) canvas.BrushColor = clBtnFace;
        } else if (field && field->FieldName() == QLatin1String("LibraryRef")) {
            canvas.BrushColor = clBtnFace;
        }
    });
}

// Supplies the editor for a cell. The shared grdSelectEditor goes first, and what it handles is
// left alone; otherwise SMD gets the yes/no list, and Typ and Library a combo filled from the one
// in the detail form.
void TCasePage::grdCaseSelectEditor(TField* field, QWidget*& editor)
{
    if (ReadOnlyMode() || !field) return;
    if (grdSelectEditor(grdCase, field, editor)) return;
    const QString n = field->FieldName();
    if (n == QLatin1String("SMD")) {
        SetJaNeinEditor(
            [this](QComboBox* c) {
                CallGuarded([&] {
                    // An empty list gets its first package.
                    if (qGehause.IsEmpty() && !qGehause.IsEditing()) RecordToolbar().spNewClick(grdCase);
                    else if (!qGehause.IsEditing()) qGehause.Edit();
                    // The position in the list is the stored value, so the order of the editor's
                    // entries is part of the data and must not change.
                    qGehause.FieldByName(QStringLiteral("SMD"))->SetAsInteger(c->currentIndex());
                });
            },
            field, editor);
    } else if (n == QLatin1String("Typ") || n == QLatin1String("Library")) {
        // The combo is obtained from a shared helper and takes over the entries of the form's
        // combo at the place of the current cell. If the copy fails, the editor passed in stays as
        // it is.
        TDBComboBox* c = GetGridDBComboBox();
        QComboBox* templ = n == QLatin1String("Typ") ? static_cast<QComboBox*>(cboCaseTyp) : cboCaseLib;
        if (CopyObject(templ, c, grdCase->visualRect(grdCase->currentIndex()))) editor = c;
    }
}

// Derives the button states from the query alone, so it can be called at any time and after any
// event. A closed query counts as read-only.
void TCasePage::SetButtons()
{
    const bool open = qGehause.Active();
    const bool ro = !open || qGehause.ReadOnly() || ReadOnlyMode();
    const bool editing = open && qGehause.IsEditing();
    spCSave->setEnabled(editing);
    spCAbort->setEnabled(editing);
    spCNew->setEnabled(!ro);
    spCCopy->setEnabled(!ro);
    // Delete waits until a pending edit is saved or dropped.
    spCDelete->setEnabled(!ro && !editing && !qGehause.IsEmpty());
    // The status buttons also work outside an edit, because spCaseS0Click starts one itself.
    for (QToolButton* b : spCaseS) b->setEnabled(!ro && !qGehause.IsEmpty());
    spCPrint->setEnabled(open);
    spCExp->setEnabled(open && CaseExchange != nullptr);
}

// Reads the types and libraries in use into the two combos. The lists start with a blank entry;
// NULL and empty values are skipped, so rows NULL, "", "DIP", "SO" give "", "DIP", "SO".
void TCasePage::FillCaseCombos()
{
    auto q = CreateQuery(Db());
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT Typ FROM gehause\nORDER BY Typ"));
    q->Open();
    QStringList types{QString()};
    for (; !q->Eof(); q->Next()) {
        const QString t = q->FieldByName(QStringLiteral("Typ"))->AsString();
        if (!t.isEmpty() && t != types.last()) types << t;
    }
    q->Close();
    // The data-aware combos keep their text while their items change.
    const QString typ = cboCaseTyp->currentText();
    // clear() also empties the text of an editable combo. Signals are held back so that this does
    // not look like input from the user, and the saved text is put back before they return.
    cboCaseTyp->blockSignals(true);
    cboCaseTyp->clear();
    cboCaseTyp->addItems(types);
    cboCaseTyp->setCurrentText(typ);
    cboCaseTyp->blockSignals(false);
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT Library FROM gehause\nORDER BY Library"));
    q->Open();
    QStringList libs{QString()};
    for (; !q->Eof(); q->Next()) {
        const QString t = q->FieldByName(QStringLiteral("Library"))->AsString();
        if (!t.isEmpty() && t != libs.last()) libs << t;
    }
    const QString lib = cboCaseLib->currentText();
    cboCaseLib->blockSignals(true);
    cboCaseLib->clear();
    cboCaseLib->addItems(libs);
    cboCaseLib->setCurrentText(lib);
    cboCaseLib->blockSignals(false);
}

// The variant page's package choice lists every package by name.
void TCasePage::RefillVariantCaseCombo()
{
    // An empty combo is filled by the variant page itself when it is first shown.
    if (!page_ || !page_->cboCase || page_->cboCase->count() == 0) return;
    QComboBox* cbo = page_->cboCase;
    // Emptying and refilling moves the current index, which must not reach the variant page as a
    // choice of package.
    const QSignalBlocker block(cbo);
    cbo->clear();
    // The first entry stands for no package and carries ID 0.
    cbo->addItem(QString(), qint64(0));
    auto q = CreateQuery(Db());
    q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM gehause\nORDER BY") +
                   SQLSortNoCase(Kind(), QStringLiteral("Bezeichnung")));
    q->Open();
    for (; !q->Eof(); q->Next())
        cbo->addItem(q->FieldByName(QStringLiteral("Bezeichnung"))->AsString(),
                     q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    // Clearing the combo lost its selection, so the package is taken from the variant's record
    // instead.
    qint64 current = 0;
    if (page_->qBVari && page_->qBVari->Active() && !page_->qBVari->IsEmpty())
        current = page_->qBVari->FieldByName(QStringLiteral("Gehause_ID"))->AsLargeInt();
    // findData gives -1 for an ID that is not in the list, for instance of a package just deleted;
    // max turns that into 0, the blank entry.
    cbo->setCurrentIndex(std::max(0, cbo->findData(current)));
}

// ---- opening and filtering --------------------------------------------------

void TCasePage::DoOpenGehause(const QString& typ)
{
    // Reopens the list with the current filters and returns to the same package if it is still
    // listed. With the type button down, typ is ignored and the current record's type is the
    // filter. With the button up, a given typ becomes the filter and presses the button; an empty
    // one means no type condition.
    TRACE(QStringLiteral("DoOpenGehause"));
    qint64 remembered = 0;
    QString currentTyp;
    if (qGehause.Active()) {
        // Settles a pending edit before the query is closed. If that is refused by an exception,
        // the list is still open and unchanged.
        qGehause.CheckBrowseMode();
        if (!qGehause.IsEmpty()) {
            remembered = qGehause.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            currentTyp = qGehause.FieldByName(QStringLiteral("Typ"))->AsString();
        }
    }
    // The controls do not follow the close and reopen in between. The guard enables them again
    // even when Open throws, since a missed call would leave the grid frozen.
    qGehause.DisableControls();
    struct Enable {
        TDataSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable{&qGehause};
    qGehause.Close();
    qGehause.Connection = Db();

    const QString text = edSchnellsucheCase->text();
    // Text in the box filters just while its button is down; otherwise it is used for jumping in
    // edSchnellsucheCaseChange.
    const QString pattern = spFilterCase->isChecked() ? GehauseFilterPattern(text) : QString();
    bool isNumber = false;
    // A plain positive number also finds the package with that ID: "1206" searches the texts and
    // ID 1206, while "12*" and "-5" give 0 and search the texts alone.
    const qint64 n = text.toLongLong(&isNumber);
    const qint64 idMatch = isNumber && n > 0 ? n : 0;
    const bool typDown = spFilterCaseTyp->isChecked();
    const bool typPreset = !typDown && !typ.isEmpty();
    qGehause.SQL.SetText(GehauseListSQL(Kind(), !pattern.isEmpty(), idMatch, !typDown && typ.isEmpty(),
                                        typDown || typPreset, typDown && currentTyp.isEmpty()));
    // These bindings follow the conditions passed to GehauseListSQL; a parameter set without its
    // place in the SQL, or the reverse, would not fit the statement.
    if (!pattern.isEmpty()) {
        qGehause.ParamByName(QStringLiteral("Like1"))->SetValue(pattern);
        if (idMatch > 0) qGehause.ParamByName(QStringLiteral("ID1"))->SetValue(idMatch);
    }
    if (typDown) qGehause.ParamByName(QStringLiteral("ParTyp"))->SetValue(currentTyp);
    else if (typPreset) {
        qGehause.ParamByName(QStringLiteral("ParTyp"))->SetValue(typ);
        // setChecked does not emit clicked, so this does not open the list a second time. From
        // here on the button is down, and later openings take the type from the current record.
        spFilterCaseTyp->setChecked(true);
    }
    qGehause.Open();
    // If the package is filtered out, Locate fails and the list stays on the row where it opened.
    if (remembered > 0) qGehause.Locate(QStringLiteral("ID"), remembered);
    CentreRow();
}

// The sender separates typing from the timer's call. Typing with the filter on starts a wait; the
// timer's call, or an emptied box, reopens the list. With the filter off, the text jumps to the
// first name that begins with it regardless of case, so "so" finds "SO-8".
void TCasePage::edSchnellsucheCaseChange(QObject* sender)
{
    const bool filterOn = spFilterCase->isChecked();
    if (sender == edSchnellsucheCase && filterOn) {
        // Filters 800 ms after the last keystroke, on the search page's timer when there is one.
        if (page_ && page_->Search) page_->Search->tmrSuche(TSearchPage::rqCaseFilter);
        else searchTimer_->start();
        return;
    }
    const QString text = edSchnellsucheCase->text();
    if (filterOn || text.isEmpty() || !qGehause.Active()) {
        DoOpenGehause(QString());
        return;
    }
    if (qGehause.Locate(QStringLiteral("Bezeichnung"), text, loCaseInsensitive | loPartialKey)) CentreRow();
}

// Serves both filter buttons. A wait started by earlier typing is stopped, because the opening
// below already uses the current text.
void TCasePage::spFilterCaseClick()
{
    searchTimer_->stop();
    DoOpenGehause(QString());
}

void TCasePage::UnfilterGehause()
{
    // Comes before the buttons change, so that a refused edit leaves the filters as they were.
    qGehause.CheckBrowseMode();
    const bool filtered = spFilterCase->isChecked() || spFilterCaseTyp->isChecked();
    spFilterCase->setChecked(false);
    spFilterCaseTyp->setChecked(false);
    // The list is read again just when a filter was on; otherwise it already holds the packages
    // unfiltered.
    if (filtered) DoOpenGehause(QString());
}

// Shows a package by its ID, first in the list as it stands. If it is missing there, the database
// tells whether it exists at all; the filters are dropped for an existing one and the search is
// repeated. An ID of zero or below, or a deleted package, changes neither filters nor page.
void TCasePage::GotoGehause(qint64 id)
{
    if (id <= 0) return;
    TRACE(QStringLiteral("GotoGehause"));
    if (!qGehause.Active()) DoOpenGehause(QString());
    qGehause.CheckBrowseMode();
    bool found = qGehause.Locate(QStringLiteral("ID"), id);
    if (!found) {
        // A package that is gone leaves the filters as the user set them.
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT ID FROM gehause WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        if (q->IsEmpty()) return;
        UnfilterGehause();
        found = qGehause.Locate(QStringLiteral("ID"), id);
    }
    if (!found) return;
    CentreRow();
    ShowCasePage();
}

void TCasePage::mnCaseFilterClick()
{
    // Offers the stored types as a tree and filters by the chosen path. The paths are split at the
    // slashes, so packages with "SMD/SO" and "SMD/QFP" share the node "SMD".
    TRACE(QStringLiteral("mnCaseFilterClick"));
    auto q = CreateQuery(Db());
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT Typ FROM gehause ORDER BY Typ"));
    q->Open();
    if (q->IsEmpty()) return;
    TfrmTypAuswahl dlg(tabCase);
    dlg.setWindowTitle(LangConstText(60));
    dlg.LayoutNr = 2;
    const QString current =
        qGehause.Active() && !qGehause.IsEmpty() ? qGehause.FieldByName(QStringLiteral("Typ"))->AsString() : QString();
    QTreeWidgetItem* select = nullptr;
    bool first = true;
    for (; !q->Eof(); q->Next()) {
        const QString typ = q->FieldByName(QStringLiteral("Typ"))->AsString();
        if (typ.isEmpty()) {
            if (first) {
                // Three blanks are the label of the entry without a type; the code after the
                // dialog recognises it by this exact text. NULL and an empty string may both be
                // stored, and the second adds no further entry.
                auto* none = new QTreeWidgetItem(QStringList{QStringLiteral("   ")});
                dlg.tvTyp->addTopLevelItem(none);
                if (current.isEmpty()) select = none;
            }
            first = false;
            continue;
        }
        first = false;
        // A null node means the top level. Each element is looked up among the children of the
        // node reached so far and created if missing, so after "SMD/QFP" the path "SMD/SO" adds a
        // single node.
        QTreeWidgetItem* node = nullptr;
        for (const QString& e : GehauseTypElements(typ)) {
            QTreeWidgetItem* found = nullptr;
            const int count = node ? node->childCount() : dlg.tvTyp->topLevelItemCount();
            for (int i = 0; i < count && !found; ++i) {
                QTreeWidgetItem* c = node ? node->child(i) : dlg.tvTyp->topLevelItem(i);
                if (c->text(0) == e) found = c;
            }
            if (!found) {
                found = new QTreeWidgetItem(QStringList{e});
                if (node) node->addChild(found);
                else dlg.tvTyp->addTopLevelItem(found);
            }
            node = found;
        }
        if (typ == current) select = node;
    }
    q->Close();
    if (select) dlg.tvTyp->setCurrentItem(select);
    // Below the button, kept on the screen.
    QPoint at = spFilterCaseTyp->mapToGlobal(QPoint(0, spFilterCaseTyp->height()));
    if (QScreen* screen = spFilterCaseTyp->screen()) {
        const QRect free = screen->availableGeometry();
        // With a screen from 0 to 1919 and a dialog 300 wide, a button at 1800 gives min(1800,
        // 1619) = 1619. The outer max comes last, so a dialog larger than the screen keeps its
        // left edge visible.
        at.setX(std::max(free.left(), std::min(at.x(), free.right() - dlg.width())));
        at.setY(std::max(free.top(), std::min(at.y(), free.bottom() - dlg.height())));
    }
    dlg.move(at);
    if (dlg.ShowModal() != mrOK) return;
    QTreeWidgetItem* node = dlg.tvTyp->currentItem();
    if (!node) return;
    // A pending edit is settled first; if that is refused, the filter button keeps its state.
    qGehause.CheckBrowseMode();
    QString path = node->text(0) == QLatin1String("   ") ? QString() : node->text(0);
    // Climbs from the chosen node to the root and puts the parents in front: "SO8", "SO/SO8",
    // "SMD/SO/SO8". A node in the middle gives its shorter path, and since the SQL tests for
    // equality, longer paths below it are not included.
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) path = p->text(0) + QLatin1Char('/') + path;
    // The button has to be up, or DoOpenGehause would ignore the path and use the type of the
    // current record.
    spFilterCaseTyp->setChecked(false);
    DoOpenGehause(path);
}

// ---- record rules -----------------------------------------------------------

void TCasePage::qGehauseBeforePost(TDataSet* ds)
{
    // A type or library used for the first time joins its combo without a new query. It goes to
    // position 1, below the blank entry, and is sorted in when the list is next opened. The shown
    // text is restored because the insertion may change it.
    for (auto [combo, field] : {std::pair{static_cast<QComboBox*>(cboCaseTyp), "Typ"},
                                std::pair{static_cast<QComboBox*>(cboCaseLib), "Library"}}) {
        const QString v = ds->FieldByName(QLatin1String(field))->AsString();
        if (!v.isEmpty() && combo->findText(v) < 0) {
            const QSignalBlocker block(combo);
            const QString text = combo->currentText();
            combo->insertItem(1, v);
            combo->setCurrentText(text);
        }
    }
    if (page_) page_->ClearTextCaches();
}

// Decides between two ways. A package that no variant uses takes the generic path, after which the
// dataset deletes the row. For a used one the user is asked, and references, pictures and row are
// removed here by SQL.
void TCasePage::qGehauseBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("qGehauseBeforeDelete"));
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    auto q = CreateQuery(Db());
    q->SQL.SetText(QStringLiteral("SELECT ID FROM bauteilvariante WHERE Gehause_ID = :ID"));
    // One row is enough to know that the package is in use.
    SQLAddLimit1(*q, Kind());
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    const bool used = !q->IsEmpty();
    q->Close();
    if (!used) {
        qryBeforeDelete(ds);  // the question, then the pictures
        return;
    }
    if (MessageDlg(LangConstRaw(32), LangConstText(33), mtConfirmation, mbYesNo) != mrYes) {
        // Abort stops the delete by an exception, so the statements below run just after a yes.
        ErrMsgClear();
        Abort();
    }
    // The variants let go of the package, its pictures and its row go together.
    TTransactionGuard tx(Db());
    // The references go first: if variants 3 and 5 use package 7, both hold NULL before row 7 is
    // deleted, and at no step does a variant point to a missing row.
    q->SQL.SetText(QStringLiteral("UPDATE bauteilvariante SET Gehause_ID = NULL WHERE Gehause_ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->ExecSQL();
    qryDeleteFoto(ds);
    q->SQL.SetText(QStringLiteral("DELETE FROM gehause WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->ExecSQL();
    tx.Commit();
    // The parts page still shows the old package name, so its cached texts are dropped and its
    // variants read again, after the commit has made the change final.
    if (page_) {
        page_->ClearTextCaches();
        if (page_->qBVari && page_->qBVari->Active()) page_->qBVari->Refresh();
    }
}

void TCasePage::qGehauseStatusGetText(TField* field, QString& text, bool)
{
    text = GehauseStatusText(field->Value());
}

void TCasePage::spCaseS0Click(int status)
{
    // Qt has already checked the clicked button by now. When the change is not allowed,
    // dsGehauseDataChange sets the buttons back to the stored status.
    if (!qGehause.Active() || qGehause.IsEmpty() || qGehause.ReadOnly() || ReadOnlyMode()) {
        dsGehauseDataChange();
        return;
    }
    TField* f = qGehause.FieldByName(QStringLiteral("Status"));
    // A click on the current status does not start an edit. NULL is not the same as 0, so on a
    // record without a status button 0 does store its value.
    if (!f->IsNull() && f->AsLargeInt() == status) return;
    // The record stays in edit mode afterwards; saving or cancelling is left to the user.
    if (!qGehause.IsEditing()) qGehause.Edit();
    f->SetReadOnly(false);
    f->SetAsInteger(status);
    f->SetReadOnly(true);
}

// Brings the rest of the page in line with the current record. Buttons and technical data follow
// at every call, while variants and picture are read just when the package ID differs from
// GehauseShownID.
void TCasePage::dsGehauseDataChange()
{
    const bool open = qGehause.Active() && !qGehause.IsEmpty();
    // The manual's buttons follow their own rule (read-only mode, dataset and field).
    CaseHandbuch->UpdateState();
    const qint64 status = open && !qGehause.FieldByName(QStringLiteral("Status"))->IsNull()
                              ? qGehause.FieldByName(QStringLiteral("Status"))->AsLargeInt()
                              : -1;
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the change. With status -1, for NULL or an empty list, no button stays checked.
    for (int s = 0; s < 8; ++s) {
        spCaseS[s]->setAutoExclusive(false);
        spCaseS[s]->setChecked(s == status);
        spCaseS[s]->setAutoExclusive(true);
    }
    if (UpdateTecData) UpdateTecData();
    const qint64 id = open ? qGehause.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    // Out of sight (the start opens the packages), a package's variants and
    // picture are read when the tab is shown.
    if (variantsWhenShown_ && tabCase && !tabCase->isVisible()) {
        // -1 marks the lower half as not read. It differs from real IDs and from the 0 of an empty
        // list, so the next call with the tab visible reads again. The test closes the old
        // variants once, and further row changes while hidden cost no query.
        if (GehauseShownID != -1) qGehauseB.Close();
        GehauseShownID = -1;
        return;
    }
    // Changes to fields of the same package end here, so typing in the form does not reload the
    // list below.
    if (id == GehauseShownID) return;
    GehauseShownID = id;
    qGehauseB.Close();
    qGehauseB.Connection = Db();
    // Adds up the stock per variant: boxes with 10 and 5 pieces at a price of 0.20 give Menge 15
    // and GPreis 3.00. The left join keeps variants without a box, whose sum is NULL. The columns
    // outside Sum are repeated in GROUP BY, so a new one has to be added in both places.
    qGehauseB.SQL.SetText(QStringLiteral(
        "SELECT b.ID AS Bauteil_ID, l.ID AS BauteilVariante_ID, b.Bezeichnung AS Bezeichnung,\n"
        "b.Beschreibung, l.Bezeichnung AS LBez, l.EPreis, Sum(m.Menge) AS Menge, (Sum(m.Menge) * l.EPreis) AS GPreis,\n"
        "l.Bemerkung,\n"
        "l.RoHS, l.Kennz, l.Gewicht, l.Barcode, l.SMD, l.ArtikelNr, l.ArtikelNr2, l.Status\n"
        "FROM bauteilvariante l\n"
        "LEFT JOIN bauteil b ON (b.ID = l.Bauteil_ID)\n"
        "LEFT JOIN bauteilkiste m ON (l.ID = m.BauteilVariante_ID)\n"
        "WHERE l.Gehause_ID = :ID\n"
        "GROUP BY l.ID, b.ID, b.Bezeichnung, b.Beschreibung, l.Bezeichnung, l.EPreis,\n"
        " l.Bemerkung, l.RoHS, l.Kennz, l.Gewicht, l.Barcode, l.SMD, l.ArtikelNr, l.ArtikelNr2, l.Status\n"
        "ORDER BY Bezeichnung, LBez"));
    qGehauseB.ParamByName(QStringLiteral("ID"))->SetValue(id);
    // Without a package the query stays closed and the list below is empty.
    if (id > 0) qGehauseB.Open();
    if (BildCase)
        BildCase->SetFotoID(false, open ? qGehause.FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt() : 0, 0, 0, 0, 0,
                            0, QString());
}

void TCasePage::grdCaseBautDblClick()
{
    if (!page_ || !qGehauseB.Active() || qGehauseB.IsEmpty()) return;
    const qint64 part = qGehauseB.FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    const qint64 variant = qGehauseB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    // Both IDs go along, so the target can show the variant and not just its part.
    GotoPartOrVariant(part, variant);
}

void TCasePage::ShowCasePage()
{
    // An owner may supply its own way to show the page. Otherwise the nearest enclosing tab widget
    // is used; the parents are walked because Qt puts a stacked widget between a tab page and its
    // QTabWidget.
    if (ShowPage) return ShowPage();
    for (QWidget* p = tabCase->parentWidget(); p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            tabs->setCurrentWidget(tabCase);
            break;
        }
}

void TCasePage::CentreRow()
{
    if (grdCase && qGehause.Active() && !qGehause.IsEmpty()) grdCase->scrollTo(grdCase->currentIndex(), QAbstractItemView::PositionAtCenter);
}

// Handles the keys and the right click that the widgets themselves do not offer. Returning true
// keeps the event from the widget; other events go on as usual.
bool TCasePage::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Qt marks keys of the number pad with a modifier of their own; it is masked out so that
        // Enter there counts as plain.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (watched == edSchnellsucheCase && plain && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            // setChecked does not emit clicked, so the filter is applied by the direct call that
            // follows.
            spFilterCase->setChecked(!spFilterCase->isChecked());
            CallGuarded([&] { spFilterCaseClick(); });
            return true;
        }
        // A star switches the filter on. Typed after "SO", it opens the list with "SO" at once;
        // the star then reaches the box, and the text change filters again with "SO*" after the
        // wait.
        if (watched == edSchnellsucheCase && k->text() == QLatin1String("*") && !spFilterCase->isChecked()) {
            spFilterCase->setChecked(true);
            CallGuarded([&] { DoOpenGehause(QString()); });
            return false;  // the star is typed as well
        }
        // Arrow keys would step the value of a browsing record.
        if ((watched == cboCaseTyp || watched == cboCaseLib) && plain && k->key() >= Qt::Key_Left &&
            k->key() <= Qt::Key_Down && !qGehause.IsEditing())
            return true;
        // Return on a variant does the same as a double click.
        if (watched == grdCaseBaut && plain && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            CallGuarded([&] { grdCaseBautDblClick(); });
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonRelease && watched == spFilterCaseTyp) {
        auto* m = static_cast<QMouseEvent*>(e);
        // Other releases pass through, so the left button still toggles the filter.
        if (m->button() == Qt::RightButton && m->modifiers() == Qt::NoModifier) {
            CallGuarded([&] { mnCaseFilterClick(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}
