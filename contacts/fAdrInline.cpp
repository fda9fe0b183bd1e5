/*
 * Builds and runs an embeddable contact list for one address: a toolbar, a grid and a detail panel
 * over the table adr, all bound to a single query. OpenFor fills the query by parent ID, and the
 * dataset hooks set in BindEvents then drive the button states, new-record defaults, post checks
 * and notifications to the owning page. Moving between rows goes through dsAdrKDataChange, which
 * refreshes what depends on the current contact. The frame's object name is shared state: it keys
 * both the translated texts and the stored sort order, so it has to be set before either is
 * loaded. Dialling, mail, duplicate checks and HTML output are handed to the page, which must
 * therefore outlive the frame.
 */
#include "contacts/fAdrInline.h"
#include "contacts/AdrPosMove.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"

#include "db/Navigate.h"
#include "common/GridContext.h"
#include "common/TableFile.h"
#include "settings/uCaptionEdit.h"
#include "settings/uLangForm.h"
#include "settings/uLangFormDB.h"
#include "common/FieldTexts.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "contacts/AdrWidgets.h"
#include "contacts/ContactsPage.h"
#include "contacts/uAdr.h"
#include "contacts/uAdrPrint.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/PrintTemplate.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace adrui;

namespace {
// Indexed in step with kAdrFlagCaptions and kAdrFlagColumns: entry i names the check box that
// shows caption i and edits column i. Reordering one array alone would bind a box to the wrong
// column.
const char* const kFlagNames[] = {"chkAdrKLief", "chkAdrKHerst", "chkAdrKKunde", "chkAdrKProjekt", "chkAdrKPrivat", "chkAdrKGesperrt"};
}  // namespace

// Creates the query first, then the widgets bound to it, and last the event hooks, because
// BindEvents connects buttons that must already exist. The query stays closed here; rows appear
// with the first OpenFor. With withCategory set, the list is limited to one KontaktArt.
TfrmAdrInline::TfrmAdrInline(QWidget* parent, TContactsPage* page, bool withCategory)
    : QWidget(parent), WithCategory(withCategory), page_(page)
{
    setObjectName(QStringLiteral("frmAdrInline"));
    // Captions edited on the screen are keyed by the frame's name, not the main window's.
    setProperty("vantoTextForm", true);
    // Neither the query nor the data source gets this frame as a parent, so the destructor deletes
    // both itself, in a fixed order.
    qAdrK = new TZQuery(QStringLiteral("qAdrK"));
    qAdrK->Connection = AppContext().DB;
    qAdrK->SetReadOnly(AppContext().ReadOnlyMode);
    dsAdrK = new TDataSource(qAdrK, QStringLiteral("dsAdrK"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    panAdrKMain = new QWidget(this);
    panAdrKMain->setObjectName(QStringLiteral("panAdrKMain"));
    outer->addWidget(panAdrKMain);
    auto* lay = new QVBoxLayout(panAdrKMain);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* panTop = new QWidget(this);
    panTop->setObjectName(QStringLiteral("panTopAdrK"));
    auto* top = new QHBoxLayout(panTop);
    top->setContentsMargins(0, 0, 0, 0);
    spAKNew = Btn(panTop, "spAKNew", QStringLiteral("Neu"), QStringLiteral("Neuer Kontakt"));
    spAKCopy = Btn(panTop, "spAKCopy", QStringLiteral("Kopie"), QStringLiteral("Kopiere Kontakt"));
    spAKSave = Btn(panTop, "spAKSave", QStringLiteral("Speichern"), QStringLiteral("Speichern"));
    spAKAbort = Btn(panTop, "spAKAbort", QStringLiteral("Abbruch"), QStringLiteral("Abbruch"));
    spAKDelete = Btn(panTop, "spAKDelete", QStringLiteral("Löschen"), QStringLiteral("Löschen"));
    spAKPrint = Btn(panTop, "spAKPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    spAdrKCpy = Btn(panTop, "spAdrKCpy", QStringLiteral("Adresse kopieren"), QStringLiteral("Kopiere Adresse in Zwischenablage"));
    for (QToolButton* b : {spAKNew, spAKCopy, spAKSave, spAKAbort, spAKDelete, spAKPrint, spAdrKCpy}) top->addWidget(b);
    top->addStretch(1);
    // With this setting the button is hidden, not removed, so ToolbarState can go on enabling and
    // disabling it without a check.
    if (AppContext().ISO9001Konform == 1) spAKDelete->hide();
    lay->addWidget(panTop);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splAdrK"));
    grdAdrK = new TDBGrid(split, QStringLiteral("grdAdrK"));
    grdAdrK->SetDataSource(dsAdrK);
    grdAdrK->SetOptions(grdAdrK->Options() | dgRowHighlight);
    grdAdrK->OnSelectEditor = [page](TDBGrid* g, int, TField* f, QWidget*& editor) { page->AdrGridSelectEditor(g, f, editor); };
    split->addWidget(grdAdrK);

    const TAdrRows rows =
        AddressRows(split, dsAdrK,
                    {"panAdrDet1", {"lbAdrKBez", "DBEdit124"}, {"lbAdrKFirma", "DBEdit125"}, {"lbAdrKName", "DBEdit126"},
                     {"lbAdrKStr", "DBEdit127"}, {"lbAdrKPlz", "DBEdit128", "DBEdit130"}, {"lbAdrKLand", "DBEdit131"},
                     {"lbAdrKINet", "edAdrKI", "spInternetK"}, {"lbAdrKKundNr", "DBEdit132"}});
    QWidget* det = rows.Panel;
    QHBoxLayout* detLay = rows.PanelLayout;
    QGridLayout* g = rows.Grid;
    DBEdit124 = rows.Bezeichnung;
    spInternetK = rows.InternetButton;
    // Row 8 follows the eight address rows listed above, which take rows 0 to 7 of the left pair
    // of columns.
    HandbuchKontakt = ManualRow(g, 8, 0, "lbAdrKHandbuch", det, dsAdrK, qAdrK, QStringLiteral("11"));

    // The small buttons are made before the rows because Row takes them as the trailing widget
    // beside the edit. The phone buttons are driven by their checked state, the mail buttons by
    // plain clicks.
    spTelK1 = Btn(det, "spTelK1", QStringLiteral("☎"), QStringLiteral("Wähle Telefonnummer"), true);
    spTelK2 = Btn(det, "spTelK2", QStringLiteral("☎"), QStringLiteral("Wähle Telefonnummer"), true);
    spTelKMob = Btn(det, "spTelKMob", QStringLiteral("☎"), QStringLiteral("Wähle Telefonnummer"), true);
    spMailK = Btn(det, "spMailK", QStringLiteral("@"), QStringLiteral("Sende E-Mail"));
    spMailK2 = Btn(det, "spMailK2", QStringLiteral("@"), QStringLiteral("Sende E-Mail"));
    spGeburtstagK = Btn(det, "spGeburtstagK", QStringLiteral("…"), QStringLiteral("Auswahl Datum"));
    Row(g, 0, 2, "lbAdrKTel", QStringLiteral("Telefon"), det, "DBEdit129", dsAdrK, "Telefon", spTelK1);
    Row(g, 1, 2, "lbAdrKTel2", QStringLiteral("Telefon 2"), det, "DBEdit133", dsAdrK, "Telefon2", spTelK2);
    Row(g, 2, 2, "lbAdrKMobil", QStringLiteral("Mobil"), det, "DBEdit134", dsAdrK, "Mobil", spTelKMob);
    Row(g, 3, 2, "lbAdrKFax", QStringLiteral("Fax"), det, "DBEdit135", dsAdrK, "Fax");
    Row(g, 4, 2, "lbAdrKMail", QStringLiteral("E-Mail"), det, "DBEdit136", dsAdrK, "EMail", spMailK);
    Row(g, 5, 2, "lbAdrKMail2", QStringLiteral("E-Mail 2"), det, "DBEdit137", dsAdrK, "EMail2", spMailK2);
    // The date row has two trailing widgets, the calendar button and the Lv. label, so they are
    // wrapped in one container that can be passed to Row.
    auto* geb = new QWidget(det);
    auto* gl = new QHBoxLayout(geb);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(2);
    lbAdrLvK = new QLabel(geb);
    lbAdrLvK->setObjectName(QStringLiteral("lbAdrLvK"));
    gl->addWidget(spGeburtstagK);
    gl->addWidget(lbAdrLvK);
    dbedAdrGebDatK = Row(g, 6, 2, "lbAdrKGebDatum", QStringLiteral("Geburtstag"), det, "dbedAdrGebDatK", dsAdrK, "GebDatum", geb);
    secretEdits << Row(g, 7, 2, "lbAdrKLogin", QStringLiteral("Login"), det, "dbedAdrKLogin", dsAdrK, "Login")
                << Row(g, 8, 2, "lbAdrKPasswort", QStringLiteral("Passwort"), det, "dbedAdrKPasswort", dsAdrK, "Passwort");
    // Labels sit in columns 0 and 2, edits in 1 and 3. Only the edit columns stretch, sharing
    // spare width 3 to 2 in favour of the address side.
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    detLay->addLayout(g, 1);

    auto* right = new QVBoxLayout;
    for (int i = 0; i < 6; ++i)
        right->addWidget(Check(det, kFlagNames[i], QString::fromUtf8(kAdrFlagCaptions[i]), dsAdrK, kAdrFlagColumns[i], i));
    DBMemoAdr1 = new TDBMemo(det, QStringLiteral("DBMemoAdr1"));
    DBMemoAdr1->SetDataSource(dsAdrK);
    DBMemoAdr1->SetDataField(QStringLiteral("Bemerkung"));
    DBMemoAdr1->setMaximumHeight(90);
    InstallDBMemoHandlers(DBMemoAdr1);
    right->addWidget(DBMemoAdr1, 1);
    detLay->addLayout(right);
    panAdrKontaktBild = new QFrame(det);
    panAdrKontaktBild->setObjectName(QStringLiteral("panAdrKontaktBild"));
    static_cast<QFrame*>(panAdrKontaktBild)->setFrameShape(QFrame::StyledPanel);
    panAdrKontaktBild->setMinimumWidth(140);
    detLay->addWidget(panAdrKontaktBild);
    BildAdrKontakt = AddBildList(panAdrKontaktBild, qAdrK, QStringLiteral("BildAdrKontakt"));
    split->addWidget(det);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    lay->addWidget(split, 1);

    BindEvents();
    // No hook has fired yet, so the closed state is set by hand: first the toolbar, then the
    // row-dependent parts, which treat a closed query like a list without rows.
    ToolbarState(3);
    dsAdrKDataChange();
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) {
        // The state is worked out afresh from the query: closed gives 3, a pending edit gives 1 so
        // that Save and Abort stay usable, and browsing gives 0.
        CallGuarded([this] { ToolbarState(!qAdrK->Active() ? 3 : qAdrK->IsEditing() ? 1 : 0); });
    });
    // Every contacts frame takes its texts from one name, whatever page it sits on.
    ApplyFrameLanguage(QStringLiteral("frmAdrInline_Lng"));
}

// Loads texts first from the language files and then from the database, so a database entry is
// applied after one from a file. Both loaders receive just the widget, so the frame carries
// formName as its object name while they run.
void TfrmAdrInline::ApplyFrameLanguage(const QString& formName)
{
    const QString own = objectName();
    setObjectName(formName);
    // Without a LanguageFiles callback, or with fewer than two entries, value() yields an empty
    // string instead of reading past the end of the list.
    const QStringList files = AppContext().LanguageFiles ? AppContext().LanguageFiles() : QStringList();
    ApplyLanguageFiles(this, files.value(0), files.value(1));
    if (TZConnection* db = AppContext().DB; db && db->Connected()) {
        try {
            LoadLangFormDB(this, db, db->Kind());
        } catch (const std::exception& e) {
            // A failed database load is logged and goes no further, so the frame keeps the texts
            // it has and still gets its own name back below.
            ErrMsgLog(QStringLiteral("E: Cannot load translate for ") + formName + QStringLiteral(": ") + QString::fromUtf8(e.what()), 0,
                      clLogError);
        }
    }
    // Leaving the borrowed name in place would make the sort order load and save under the wrong
    // key.
    setObjectName(own);
}

void TfrmAdrInline::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Shown the first time: the settings and the connection are there now (the
    // contacts page's frame is made before either), and the texts kept for this
    // one category under its page's name ("Vertrieb.lbAdrKBez=...") win over
    // those of every frame.
    if (languageShown_) return;
    // Set before the work starts, so a later or nested show event does not load the texts again.
    languageShown_ = true;
    ApplyFrameLanguage(QStringLiteral("frmAdrInline_Lng"));
    // The general texts are already applied, so this second pass overrides just the entries kept
    // for this frame's own name. It is skipped when that name is empty or would repeat the first
    // pass.
    if (!objectName().isEmpty() && objectName() != QLatin1String("frmAdrInline_Lng")) ApplyFrameLanguage(objectName());
    // A caption changed on the screen is kept under this frame's name.
    FormlbChangeSetEvents(this);
    // Comes last because new captions can change the size hints that the minimum heights are
    // computed from.
    FormNeuberechnung();
}

// Call it after SetKontaktName, as the entry is looked up by object name. File and sort flag are
// copied from the grid context so that the destructor writes back to the place read here, even if
// the context has changed since.
void TfrmAdrInline::LoadSortOrder()
{
    layoutFile_ = GridContext().TableFile;
    layoutSaveSort_ = GridContext().TableSaveSort;
    LoadTableFile(objectName(), QVector<TDataSet*>{qAdrK}, layoutFile_, layoutSaveSort_);
    // Reached only when loading did not throw. The destructor saves on this flag alone, so a frame
    // whose order was never loaded does not overwrite the stored one.
    sortLoaded_ = true;
}

// Settles pending input, saves the sort order, then takes things apart from the outside in:
// widgets, data source, query. The first two steps catch their exceptions because one leaving a
// destructor would end the program.
TfrmAdrInline::~TfrmAdrInline()
{
    try {
        // A pending edit can still be posted here, which runs the post hooks. That is why it
        // happens while the widgets and page_ are still there.
        if (qAdrK->Active()) qAdrK->CheckBrowseMode();
    } catch (...) {
        HandleCurrentException();
    }
    AppContext().UnregisterQuery(qAdrK);
    AppContext().UnregisterEditedSet(qAdrK);
    // A category frame keeps its own sort order under its own name.
    if (sortLoaded_) {
        try {
            SaveTableFile(objectName(), QVector<TDataSet*>{qAdrK}, layoutFile_, layoutSaveSort_);
        } catch (...) {
            HandleCurrentException();
        }
    }
    // The controls go first: they hold the data source.
    dsAdrK->OnDataChange = nullptr;
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // Deleting an open query may close it, and the AfterClose hook would then reach toolbar
    // buttons that no longer exist.
    qAdrK->BeforeClose = nullptr;
    qAdrK->AfterClose = nullptr;
    delete dsAdrK;
    delete qAdrK;
}

// The name doubles as the object name and so as the key for texts and sort order. An empty name
// falls back to the general frame name, while KontaktName itself stays empty and adds nothing to
// the print title.
void TfrmAdrInline::SetKontaktName(const QString& name)
{
    KontaktName = name;
    setObjectName(name.isEmpty() ? QStringLiteral("frmAdrInline") : name);
}

// Shows the contacts of the given address. A pending edit is settled before the old list closes;
// if that fails with an exception, the old list stays open. An ID below 1 leaves the query closed,
// which the AfterClose hook turns into a disabled toolbar.
void TfrmAdrInline::OpenFor(qint64 parentId)
{
    TRACE(QStringLiteral("TfrmAdrInline.OpenFor"));
    if (qAdrK->Active()) {
        qAdrK->CheckBrowseMode();
        qAdrK->Close();
    }
    if (parentId < 1) return;
    QStringList sql{QStringLiteral("SELECT * FROM adr WHERE ID_ID=") + QString::number(parentId)};
    // For parent 12 and category 3 the statement reads SELECT * FROM adr WHERE ID_ID=12 AND
    // KontaktArt=3 ORDER BY Bezeichnung, with a line break between the parts. Both values go in as
    // formatted integers, so no quoting is needed.
    if (WithCategory) sql << QStringLiteral(" AND KontaktArt=") + QString::number(KontaktArt);
    sql << QStringLiteral(" ORDER BY Bezeichnung");
    qAdrK->SQL.SetText(sql.join(QLatin1Char('\n')));
    qAdrK->Open();
}

// Recomputes the minimum heights from the current size hints. It has to run again whenever
// captions or fonts change, since the limits are stored as fixed numbers.
void TfrmAdrInline::FormNeuberechnung()
{
    // The grid layout puts the edits behind the widest label of each column; what
    // is left is how far the splitter and the page may squeeze the details.
    if (window()->windowState() & Qt::WindowMinimized) return;
    auto* split = panAdrKMain->findChild<QSplitter*>(QStringLiteral("splAdrK"));
    auto* det = panAdrKMain->findChild<QWidget*>(QStringLiteral("panAdrDet1"));
    auto* top = panAdrKMain->findChild<QWidget*>(QStringLiteral("panTopAdrK"));
    if (!split || !det || !top) return;
    // The details keep every field whole, the list at least one line.
    const int line = DBEdit124->sizeHint().height();
    det->setMinimumHeight(det->layout()->totalMinimumSize().height());
    grdAdrK->setMinimumHeight(line);
    split->setCollapsible(split->indexOf(det), false);
    // Minimum heights alone would still let the user drag a pane shut, because a splitter
    // collapses its children by default.
    split->setCollapsible(split->indexOf(grdAdrK), false);
    const int spacing = qMax(0, panAdrKMain->layout()->spacing());
    // With a toolbar of 30, spacing 6, details 260, handle 5 and one line of 22, the frame asks
    // for 323 pixels. The layout's own minimum wins if it is larger.
    const int need = top->sizeHint().height() + spacing + det->minimumHeight() + split->handleWidth() + line;
    panAdrKMain->setMinimumHeight(qMax(need, panAdrKMain->layout()->totalMinimumSize().height()));
}

// Tells the frame whether the list shown belongs to the address currently selected; while it does
// not, New, Copy and Delete are off.
void TfrmAdrInline::SetFollowsAddress(bool on)
{
    if (on == followsAddress_) return;
    followsAddress_ = on;
    // During an edit just the flag is stored, so Save and Abort stay available. The hooks after
    // post or cancel call ToolbarState(2), which then reads the new value.
    if (qAdrK->IsEditing()) return;
    if (qAdrK->Active()) ToolbarState(0);
    else
        for (QToolButton* b : {spAKNew, spAKCopy, spAKDelete}) b->setEnabled(false);
}

// Sets the buttons for a dataset state: 0 after open or refresh, 2 after post, cancel or delete, 1
// while editing, anything else for closed. States 0 and 2 have the same effect. Phone, mail, web
// and calendar buttons are switched off here but come back through dsAdrKDataChange, as they
// depend on the row.
void TfrmAdrInline::ToolbarState(int what)
{
    // Write commands act on the contacts shown, only while they are the address's.
    const bool ro = qAdrK->ReadOnly() || AppContext().ReadOnlyMode || !followsAddress_;
    const bool open = qAdrK->Active();
    switch (what) {
    case 0:
    case 2:
        spAKSave->setEnabled(false);
        spAKAbort->setEnabled(false);
        spAKNew->setEnabled(!ro);
        spAKCopy->setEnabled(!ro);
        spAKDelete->setEnabled(!ro && open && !qAdrK->IsEmpty());
        spAKPrint->setEnabled(true);
        spAdrKCpy->setEnabled(true);
        break;
    // The other buttons keep their state on purpose of use: Delete, if it was enabled, acts as a
    // cancel while a record is being edited.
    case 1:
        spAKSave->setEnabled(true);
        spAKAbort->setEnabled(true);
        break;
    default:
        for (QToolButton* b : {spAKNew, spAKCopy, spAKSave, spAKAbort, spAKDelete, spAKPrint, spAdrKCpy, spGeburtstagK,
                               spTelK1, spTelK2, spTelKMob, spMailK, spMailK2, spInternetK})
            b->setEnabled(false);
        lbAdrLvK->clear();
    }
}

// Brings everything that depends on the current contact up to date. It also runs with the query
// closed or without rows, and then treats every value as empty.
void TfrmAdrInline::dsAdrKDataChange()
{
    const bool open = qAdrK->Active() && !qAdrK->IsEmpty();
    // Closed query, empty list and missing column all give an empty string, so the lines below
    // need no checks of their own.
    auto v = [&](const char* f) {
        TField* fl = open ? qAdrK->FindField(QLatin1String(f)) : nullptr;
        return fl ? fl->AsString() : QString();
    };
    spInternetK->setEnabled(!v("Internet").isEmpty());
    // A pressed phone button stays enabled even if the new row has no number, because releasing it
    // is how the call is ended.
    spTelK1->setEnabled(!v("Telefon").isEmpty() || spTelK1->isChecked());
    spTelK2->setEnabled(!v("Telefon2").isEmpty() || spTelK2->isChecked());
    spTelKMob->setEnabled(!v("Mobil").isEmpty() || spTelKMob->isChecked());
    // Mail addresses are trimmed first, so a field holding nothing but blanks leaves the button
    // off.
    spMailK->setEnabled(!v("EMail").trimmed().isEmpty());
    spMailK2->setEnabled(!v("EMail2").trimmed().isEmpty());
    spGeburtstagK->setEnabled(!AppContext().ReadOnlyMode && open);
    TField* geb = open ? qAdrK->FindField(QStringLiteral("GebDatum")) : nullptr;
    const QDate d = geb && !geb->IsNull() ? geb->AsDateTime().date() : QDate();
    // Zero means no mark, and the empty style sheet then takes away the colour left by the
    // previous row. With a mark the text colour is fixed too, so it does not depend on the theme's
    // own colour against the tinted background.
    const unsigned mark = d.isValid() ? BirthdayMarkColor(d, AppContext().Today()) : 0;
    dbedAdrGebDatK->setStyleSheet(mark ? QStringLiteral("background-color: %1; color: #1F1F1F;").arg(ToQColor(TColor(mark)).name())
                                       : QString());
    if (HandbuchKontakt) HandbuchKontakt->UpdateState();
    if (BildAdrKontakt) {
        TField* foto = open ? qAdrK->FindField(QStringLiteral("Foto_ID")) : nullptr;
        TField* parent = open ? qAdrK->FindField(QStringLiteral("ID_ID")) : nullptr;
        // A contact without pictures of its own shows its address's set.
        const qint64 own = foto && !foto->IsNull() ? foto->AsLargeInt() : 0;
        // Foto_ID 8 is used as it is and no lookup is made; NULL or 0 makes own 0, and the picture
        // set is then looked up through the parent address in ID_ID.
        const qint64 adrSet =
            own == 0 && parent && !parent->IsNull() ? BildAdrKontakt->GetAdrFotoID(parent->AsLargeInt()) : 0;
        BildAdrKontakt->SetFotoID(false, own, 0, 0, adrSet, 0, 0, QString());
    }
    // Runs with an invalid date as well when there is no birthday; a result below 1 clears the
    // label.
    const int lv = AdrLvDigit(d);
    lbAdrLvK->setText(lv >= 1 ? QStringLiteral("Lv.") + QString::number(lv) : QString());
}

// Connects the dataset hooks and the buttons. The buttons mostly just ask the query to change
// state; the toolbar follows from the hooks, so it is also right when the change comes from a key
// or from the page.
void TfrmAdrInline::BindEvents()
{
    qAdrK->BeforeOpen = [](TDataSet* ds) { qryBeforeOpen(ds); };
    qAdrK->BeforeClose = [](TDataSet* ds) { qryBeforeClose(ds); };
    qAdrK->BeforeRefresh = [](TDataSet* ds) { qryBeforeRefresh(ds); };
    qAdrK->BeforeCancel = [](TDataSet* ds) { qryBeforeCancel(ds); };
    qAdrK->AfterOpen = [this](TDataSet* ds) {
        page_->SetupAdrFieldsPublic(ds, true);
        // A category page lists one category only: its column would say the same on every row.
        if (TField* f = WithCategory ? ds->FindField(QStringLiteral("KontaktArt")) : nullptr) f->SetVisible(false);
        ToolbarState(0);
    };
    // A refresh gets the same field setup, hidden category column and toolbar state as an open.
    qAdrK->AfterRefresh = qAdrK->AfterOpen;
    qAdrK->AfterClose = [this](TDataSet*) { ToolbarState(3); };
    qAdrK->AfterEdit = [this](TDataSet*) { ToolbarState(1); };
    qAdrK->AfterInsert = qAdrK->AfterEdit;
    qAdrK->AfterPost = [this](TDataSet* ds) {
        // The toolbar is settled before the page hears of the change. Delete does the same, while
        // a cancel changes no stored row and so is not reported.
        ToolbarState(2);
        page_->ContactsChanged(ds);
    };
    qAdrK->AfterCancel = [this](TDataSet*) { ToolbarState(2); };
    qAdrK->AfterDelete = [this](TDataSet* ds) {
        ToolbarState(2);
        page_->ContactsChanged(ds);
    };
    // Fills the defaults of a new contact. Copying a contact passes through here too, with the
    // copied values written over these defaults afterwards.
    qAdrK->OnNewRecord = [this](TDataSet* ds) {
        for (const char* f : {"Lieferant", "Hersteller", "Gesperrt", "Kunde"}) ds->FieldByName(QLatin1String(f))->SetAsInteger(0);
        TDataSet* a = page_->qAdr;
        if (a->Active() && !a->IsEmpty()) {
            ds->FieldByName(QStringLiteral("Projekt"))->SetAsInteger(a->FieldByName(QStringLiteral("Projekt"))->AsInteger());
            ds->FieldByName(QStringLiteral("Privat"))->SetAsInteger(a->FieldByName(QStringLiteral("Privat"))->AsInteger());
            // A contact row found in search mode stands for its parent.
            const qint64 parent = a->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt() >= 1
                                      ? a->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt()
                                      : a->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            TField* idid = ds->FieldByName(QStringLiteral("ID_ID"));
            // The link column may be locked against user input, so the lock is lifted for this one
            // write and then put back as it was.
            const bool ro = idid->ReadOnly();
            idid->SetReadOnly(false);
            idid->SetAsInteger(parent);
            idid->SetReadOnly(ro);
        }
        // Without this value the new contact would not match the KontaktArt condition of OpenFor
        // and would be missing after the next open.
        if (WithCategory) ds->FieldByName(QStringLiteral("KontaktArt"))->SetAsInteger(KontaktArt);
    };
    qAdrK->BeforePost = [this](TDataSet* ds) { qAdrKBeforePost(ds); };
    qAdrK->BeforeDelete = [this](TDataSet* ds) { page_->AdrKBeforeDelete(ds); };
    dsAdrK->OnDataChange = [this](TDataSource*, TField*) { dsAdrKDataChange(); };

    OnClick(spAKNew, this, [this] {
        if (qAdrK->Active()) qAdrK->Append();
    });
    OnClick(spAKSave, this, [this] {
        TRACE(QStringLiteral("TfrmAdrInline.spAKSaveClick_") + qAdrK->Name);
        if (qAdrK->IsEditing()) qAdrK->Post();
    });
    OnClick(spAKAbort, this, [this] {
        TRACE(QStringLiteral("TfrmAdrInline.spAbortClick_") + qAdrK->Name);
        if (!qAdrK->IsEditing()) return;
        // Has to come before Cancel, which discards the new record that the handler works on.
        if (qAdrK->State() == dsInsert) qryDeleteFoto(qAdrK);
        qAdrK->Cancel();
    });
    OnClick(spAKDelete, this, [this] {
        TRACE(QStringLiteral("TfrmAdrInline.spDeleteClick_") + qAdrK->Name);
        if (!qAdrK->Active() || qAdrK->IsEmpty()) return;
        // While a record is being edited the button drops the edit and leaves the stored contact
        // alone; a second click then deletes.
        if (qAdrK->IsEditing()) qAdrK->Cancel();
        else qAdrK->Delete();
    });
    OnClick(spAKCopy, this, [this] { spAKCopyClick(); });
    // Right click: the contact may move to another category.
    spAKCopy->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(spAKCopy, &QToolButton::customContextMenuRequested, this, [this](const QPoint&) {
        // The page's move commands work on MoveTarget, so it has to point at this frame's query
        // before either kind of menu opens.
        page_->MoveTarget = qAdrK;
        if (auto* move = page_->findChild<TAdrPosMove*>(QStringLiteral("AdrPosMove"))) {
            move->Open(4, spAKCopy, qAdrK);
            return;
        }
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("popPosMove"));
        QMenu* move = page_->mnMoveAdrKontakt;
        move->setEnabled(!page_->categories.isEmpty() && qAdrK->Active() && !qAdrK->IsEmpty() && !AppContext().ReadOnlyMode);
        // QMenu::addMenu does not take ownership, so the page's submenu survives when the local
        // menu goes out of scope.
        menu.addMenu(move);
        menu.exec(spAKCopy->mapToGlobal(QPoint(0, spAKCopy->height())));
    });
    OnClick(spAKPrint, this, [this] { spAKPrintClick(); });
    OnClick(spAdrKCpy, this, [this] { page_->spAdrKCpyClick(this); });
    OnClick(spMailK, this, [this] { page_->spMailClick(qAdrK->FieldByName(QStringLiteral("EMail"))->AsString()); });
    OnClick(spMailK2, this, [this] { page_->spMailClick(qAdrK->FieldByName(QStringLiteral("EMail2"))->AsString()); });
    OnClick(spInternetK, this, [this] { page_->spInternetClick(qAdrK->FieldByName(QStringLiteral("Internet"))->AsString()); });
    OnClick(spGeburtstagK, this, [this] {
        if (qAdrK->Active()) CalendarClick(this, qAdrK->FieldByName(QStringLiteral("GebDatum")));
    });
    // Pressing a phone button dials, releasing it hangs up. The handler is connected directly to a
    // Qt signal, so its body runs in CallGuarded to keep exceptions out of the event loop.
    auto tel = [this](QToolButton* b, const char* field) {
        QObject::connect(b, &QToolButton::toggled, this, [this, b, field](bool down) {
            CallGuarded([&] {
                if (!down) {
                    page_->Dialer.HangUp();
                    return;
                }
                const QString n = qAdrK->Active() ? qAdrK->FieldByName(QLatin1String(field))->AsString() : QString();
                if (n.isEmpty()) {
                    // Releasing the button fires toggled again with down false, so this path also
                    // passes through HangUp although nothing was dialled.
                    b->setChecked(false);
                    return;
                }
                page_->DialButton(b, n, qAdrK->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
            });
        });
        page_->InstallTelMenu(b);
    };
    tel(spTelK1, "Telefon");
    tel(spTelK2, "Telefon2");
    tel(spTelKMob, "Mobil");
}

// Runs before a contact is written: shared handling first, then the project flag, the required
// name and finally the duplicate check, which is reached only with a name present.
void TfrmAdrInline::qAdrKBeforePost(TDataSet* ds)
{
    TRACE(QStringLiteral("TfrmAdrInline.qAdrKBeforePost"));
    qryBeforePost(ds);
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    TField* projekt = ds->FieldByName(QStringLiteral("Projekt"));
    // Applies to records that already have an ID and whose flag is 0; a flag that is set is never
    // cleared here.
    if (id > 0 && projekt->AsInteger() == 0 && AdrKImpliedProjekt(qAdrK->Connection, id)) projekt->SetAsInteger(1);
    // A name made of blanks counts as missing. The general frame first brings up the contacts page
    // so the field is visible; Abort then stops the post and leaves the record open for
    // correction.
    if (ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString().trimmed().isEmpty()) {
        if (!WithCategory) page_->ShowContactsPage();
        tmrSetFocus(DBEdit124);
        MessageDlg(LangConstText(21), mtError, mbOK);
        ErrMsgClear();
        Abort();
    }
    // Limited to new contacts, so changing an existing one does not trigger the check.
    if (ds->State() == dsInsert) page_->DuplicateCheck(ds, ds->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt());
}

// Starts a new contact from the current one and leaves it unposted, so the user can still change
// or abandon it.
void TfrmAdrInline::spAKCopyClick()
{
    TRACE(QStringLiteral("TfrmAdrInline.spCopyClick_") + qAdrK->Name);
    if (!qAdrK->Active() || qAdrK->IsEmpty()) return;
    QHash<QString, QVariant> values;
    // The values are read before Append, because afterwards the fields belong to the new, empty
    // record.
    for (int i = 0; i < qAdrK->FieldCount(); ++i) values.insert(qAdrK->Fields(i)->FieldName(), qAdrK->Fields(i)->Value());
    qAdrK->CheckBrowseMode();
    qAdrK->Append();
    // Columns that belong to the single record, such as its ID, GUIDs, dates and picture set, are
    // left out. The comparison ignores case.
    static const QStringList skip{QStringLiteral("ID"), QStringLiteral("Aendatum"), QStringLiteral("AendDatum"),
                                  QStringLiteral("Termin"), QStringLiteral("Datum"), QStringLiteral("Aufwand"),
                                  QStringLiteral("Nr"), QStringLiteral("Foto_ID"), QStringLiteral("IDGUID"),
                                  QStringLiteral("IDGUIDT")};
    for (int i = 0; i < qAdrK->FieldCount(); ++i) {
        TField* f = qAdrK->Fields(i);
        if (skip.contains(f->FieldName(), Qt::CaseInsensitive)) continue;
        const QVariant v = values.value(f->FieldName());
        // Empty source values are skipped so that the defaults set by OnNewRecord stay: a Kunde of
        // NULL leaves the new record at 0, while a stored 1 is copied.
        if (!v.isValid() || v.isNull() || v.toString().isEmpty()) continue;
        const bool ro = f->ReadOnly();
        f->SetReadOnly(false);
        f->SetValue(v);
        f->SetReadOnly(ro);
    }
}

// Writes the list to an HTML file in the page's temporary folder, opens it and returns its path.
// The result is empty when the query is closed or has no rows.
QString TfrmAdrInline::spAKPrintClick()
{
    TRACE(QStringLiteral("TfrmAdrInline.spPrintClick_") + qAdrK->Name);
    if (!qAdrK->Active()) return {};
    if (qAdrK->IsEmpty()) {
        MessageDlg(QStringLiteral("Die Kontaktliste ist leer: nichts zu drucken."), mtInformation, mbOK);
        return {};
    }
    QString title = MainTabCaption() + QLatin1Char(' ') + KontaktName +
                    QStringLiteral(": ") + page_->qAdr->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    // Drops function-key hints from the title: "X - F4 Vertrieb: Muster" becomes "X Vertrieb:
    // Muster". For each key just the first occurrence goes.
    for (const char* k : {" - F10", " - F9", " - F8", " - F7", " - F6", " - F5", " - F4", " - F3", " - F2"}) {
        const int p = int(title.indexOf(QLatin1String(k)));
        if (p >= 0) title.remove(p, int(qstrlen(k)));
    }
    const QString file = QDir(page_->TempDir()).filePath(ContactListFileName(title));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on every way out, including an exception while the file
    // is written or opened.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    page_->WriteDataSetHtml(qAdrK, title, file);
    OpenPrintedPage(file);
    return file;
}

// Handles the frame's shortcuts with Ctrl as the sole modifier, so Ctrl+Shift+S is not taken as
// Ctrl+S. A handled key returns early and the event stays accepted, so it does not travel on to
// the parent.
void TfrmAdrInline::keyPressEvent(QKeyEvent* e)
{
    if (e->modifiers() == Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_A:
        case Qt::Key_D:
            CallGuarded([this] {
                if (qAdrK->IsEditing()) qAdrK->Cancel();
            });
            return;
        case Qt::Key_N:
            // Goes through click(), which does nothing on a disabled button, so the shortcut obeys
            // the same toolbar rules as the mouse.
            if (!AppContext().ReadOnlyMode) spAKNew->click();
            return;
        case Qt::Key_R:
            CallGuarded([this] {
                if (qAdrK->Active()) RefreshQuery(qAdrK);
            });
            return;
        case Qt::Key_S:
            CallGuarded([this] {
                if (qAdrK->IsEditing()) qAdrK->Post();
            });
            return;
        default:
            break;
        }
    }
    // Everything else, Escape included, is the main window's: the frame never closes.
    e->ignore();
}
