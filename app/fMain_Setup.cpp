// The start-up's work on the window's controls: the shared handlers of grids,
// edits, memos and menu buttons, the update statements per database kind, the
// folded detail areas and the history lists; and the contexts through which
// the shared grid, dataset and schema code reach the window.
#include "settings/SettingsPage.h"
#include "settings/fTranslate.h"
#include "settings/uCaptionEdit.h"
#include "settings/uLangFormDB.h"
#include "app/fMain.h"
#include "app/fMain_Print.h"
#include "documents/uHandbuch.h"
#include "documents/TBildList.h"

#include "app/Globals.h"
#include "app/Resources.h"
#include "app/fSplash.h"
#include "common/FieldTexts.h"
#include "common/GridContext.h"
#include "common/GridSort.h"
#include "common/TableFile.h"
#include "common/LangConst.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "common/SharedHandlers.h"
#include "common/ExtLib.h"
#include "common/fPBar.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "db/uDatenbank.h"
#include "online/fHilfe.h"
#include "online/fVersion.h"
#include "online/uOnlineSettings.h"
#include "print/labels/LabelPrinter.h"
#include "print/labels/fDruckEtikett.h"
#include "projects/fSchnell.h"
#include "stock/fKisteTausch.h"
#include "parts/uECadRefs.h"
#include "settings/uLangForm.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/DataSetHtml.h"
#include "print/templates/PrintTemplate.h"
#include "stock/PartStockPage.h"
#include "stock/uLedKiste.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QDropEvent>
#include <QUrl>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Double click on a data-aware memo opens the memo editor.
class TMemoDblClick : public QObject {
public:
    // The filter is a child of the memo and dies with it, so memo_ stays valid as long as events
    // arrive.
    explicit TMemoDblClick(TDBMemo* memo) : QObject(memo), memo_(memo) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonDblClick) return false;
        // The modifier is read out here and captured by value, as the event belongs to Qt and ends
        // with this call.
        const bool shift = static_cast<QMouseEvent*>(e)->modifiers() & Qt::ShiftModifier;
        CallGuarded([this, shift] { DBMemoDblClick(memo_, shift); });
        // Consumes the double click, so the memo does not also select the word under the pointer.
        return true;
    }

private:
    TDBMemo* memo_;
};

// Files dropped on a manual or target-folder edit are stored with their placeholder.
class TFileFieldDrop : public QObject {
public:
    explicit TFileFieldDrop(TDBEdit* edit) : QObject(edit), edit_(edit) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
        // QDragEnterEvent and QDragMoveEvent derive from QDropEvent, so one cast serves the three
        // event types.
        auto* d = static_cast<QDropEvent*>(e);
        // Returning false leaves the event to the edit, so dragging plain text works as usual.
        if (!d->mimeData()->hasUrls() || !TakesFiles()) return false;
        if (t != QEvent::Drop) {
            // Qt sends the drop just to a widget that accepted the drag before, so enter and move
            // must be accepted too.
            d->acceptProposedAction();
            return true;
        }
        QStringList names;
        // Links that are not local files are left out; the list may therefore be empty.
        for (const QUrl& u : d->mimeData()->urls())
            if (u.isLocalFile()) names << u.toLocalFile();
        bool taken = false;
        CallGuarded([&] { taken = FormDropFiles(edit_, names); });
        if (taken) d->acceptProposedAction();
        else d->ignore();
        return true;
    }

private:
    // Decides at the time of the drag whether the field can be written: it needs an open,
    // modifiable dataset and a window that is not in read-only mode.
    bool TakesFiles() const
    {
        TField* f = edit_->Field();
        if (!f || AppContext().ReadOnlyMode || !f->DataSet()->Active() || !f->DataSet()->CanModify()) return false;
        const QString n = f->FieldName();
        // The first eight characters decide for the manuals, so "Handbuch", "HANDBUCH" and
        // "Handbuch2" match, while "DirZiel" must match as a whole. Case is ignored in both.
        return n.left(8).compare(QLatin1String("Handbuch"), Qt::CaseInsensitive) == 0 ||
               n.compare(QLatin1String("DirZiel"), Qt::CaseInsensitive) == 0;
    }
    TDBEdit* edit_;
};

const char* const kSetUpDone = "vantoSetUp";

// The test itself sets the mark, so it answers true once per object. In a chain of conditions its
// place matters: what stands before it can skip an object without marking it.
bool FirstTime(QObject* o)
{
    if (o->property(kSetUpDone).toBool()) return false;
    o->setProperty(kSetUpDone, true);
    return true;
}

// The queries a dialog keeps the layout of: those its grids show, in the order of the grids.
QVector<TDataSet*> FormQueries(QWidget* form)
{
    // The grids are searched as QTableView and then cast, because TDBGrid has no meta object of
    // its own. A query shown in two grids is listed once, at its first place.
    QVector<TDataSet*> sets;
    for (QTableView* view : form->findChildren<QTableView*>())
        if (auto* grid = dynamic_cast<TDBGrid*>(view))
            if (auto* q = dynamic_cast<TZAbstractQuery*>(grid->DataSet()); q && !sets.contains(q)) sets << q;
    return sets;
}

}  // namespace

// "▼" toggles start folded: the body hidden, the area as high as its top and header.
void TfrmMain::FoldDetailAreas()
{
    // One folding area by object names: the bodies are hidden, while top and header stay and give
    // the area its height.
    struct TFold {
        const char* toggle;
        std::initializer_list<const char*> bodies;
        const char* area;
        const char* top;
        const char* header;
    };
    static const TFold folds[] = {
        {"spAdrBankDet", {"panAdrBank"}, "panAdrMain", "panTopAddr", "panAdrDet"},
        {"spProjektDet", {"panProjektDetBaut"}, "panProjekt", "panTopProjekt", "panProjektDet"},
        {"spPGeraetDet", {"panPGeraetDetBaut"}, "panGeraet", "panTopPGeraet", "panPGeraetDet"},
        {"spPPosDet", {"panPPosDet2"}, "panPPos", "panTopProjektPos", "panPPosDet"},
        {"spPGPosDet", {"panPGPosDet2"}, "panPGPos", "panTopProjektGPos", "panPGPosDet"},
        {"spHistDet", {"panHistDet3"}, "panHist", "panTopExtraHist", "panHistDet"},
        {"spHist1Det", {"panPHistDet2"}, "panHist1", "panTopProjektHist", "panPHistDet"},
        {"spHist2Det", {"panPGHistDet2"}, "panHist2", "panTopProjektGHist", "panPGHistDet"},
        {"spHist3Det", {"panPEHistDet2"}, "panHist3", "panTopProjektEHist", "panPEHistDet"},
        {"spPEinzelDet", {"panTopPEinzelg", "Splitter86", "panPEDet2"}, "panPEMain", "panTopPEinzelg1", "panPEDet"},
    };
    auto w = [this](const char* n) { return findChild<QWidget*>(QLatin1String(n)); };
    // A control that does not exist counts as height 0, so a page without it still gets a usable
    // sum.
    auto height = [&](const char* n) {
        QWidget* c = w(n);
        return c ? c->height() : 0;
    };
    // A toggle shows or hides its second panel in its own handler; the pass after it
    // sets the area's new minimum.
    auto recalcAfter = [this](QAbstractButton* t) {
        connect(t, &QAbstractButton::toggled, this,
                [this](bool) { QMetaObject::invokeMethod(this, [this] { CallGuarded([this] { FormNeuberechnung(); }); }, Qt::QueuedConnection); });
    };
    for (const TFold& f : folds) {
        if (auto* t = findChild<QAbstractButton*>(QLatin1String(f.toggle))) {
            t->setFont(QFont(QStringLiteral("Arial"), t->font().pointSize()));
            t->setText(QStringLiteral("▼"));
            recalcAfter(t);
        }
        for (const char* b : f.bodies)
            if (QWidget* body = w(b)) body->hide();
        if (QWidget* area = w(f.area)) {
            // With a top of 30 and a header of 24 the area becomes 30 + 24 + 21 = 75 high; the
            // hidden bodies are not counted.
            const int h = height(f.top) + height(f.header) + 21;
            // The minimum goes first: resize() does not go below the minimum size, so an old,
            // larger one would keep the area from shrinking.
            area->setMinimumHeight(h);
            area->resize(area->width(), h);
        }
    }
    // The single-device area changes its top when folded: panTopPEinzelg was hidden with the
    // bodies above, and panTopPEinzelg1, whose height was counted, takes its place.
    if (QWidget* top = w("panTopPEinzelg1")) top->show();
    // The order area is the other way round: open.
    if (auto* t = findChild<QAbstractButton*>(QStringLiteral("spBestellDet"))) {
        t->setFont(QFont(QStringLiteral("Arial"), t->font().pointSize()));
        t->setText(QStringLiteral("▲"));
        recalcAfter(t);
    }
    if (QWidget* info = w("panBestellInfo")) info->show();
    if (QWidget* area = w("panBestMain")) {
        // The info panel is open here, so it is part of the sum: 30 + 40 + 25 + 60 + 21 gives 176.
        const int h = height("panTopBestell") + height("panBestell") + height("panBestellLief") +
                      height("panBestellInfo") + 21;
        area->setMinimumHeight(h);
        area->resize(area->width(), h);
    }
    if (QWidget* p = w("panCaseImport")) p->hide();
    if (TZAbstractQuery* q = Query(QStringLiteral("qTermin"))) q->SetSortedFields(QStringLiteral("Termin1;Bezeichnung"));
    // Stored as a QObject pointer, so a reader must ask the property for that type and cast it; it
    // is null if spTel1 does not exist.
    if (auto* popTel = findChild<QMenu*>(QStringLiteral("popTel")))
        popTel->setProperty("TagControl", QVariant::fromValue<QObject*>(findChild<QWidget*>(QStringLiteral("spTel1"))));
    for (const char* n : {"popPPosV", "popPGPosV"})
        if (auto* m = findChild<QMenu*>(QLatin1String(n))) m->clear();
    // The code library is linked in; a missing camera is reported when the scan starts.
    if (auto* webcam = findChild<QAction*>(QStringLiteral("mnBBarcodeWebcam"))) webcam->setVisible(true);
}

// The shared handlers for every grid, edit, memo and menu button the pages made.
void TfrmMain::SetupControls()
{
    TRACE(QStringLiteral("SetupControls"));
    // The grid classes carry no meta object of their own: find by the base, then check.
    for (QTableView* view : findChildren<QTableView*>()) {
        auto* grid = dynamic_cast<TDBGrid*>(view);
        // FirstTime stands last, so the debug list's grid is passed over without a mark. Grids
        // handled in an earlier run are skipped, so pages built later can be covered by calling
        // this again.
        if (!grid || grid->objectName() == QLatin1String("grdDebug") || !FirstTime(grid)) continue;
        // A handler that a page has set itself is kept; the shared one fills just an empty place.
        // The same holds for the two column events below.
        if (!grid->OnMouseUp)
            grid->OnMouseUp = [](TDBGrid* g, Qt::MouseButton b, Qt::KeyboardModifiers m, const QPoint& p) {
                grdMouseUp(g, b, m, p);
            };
        if (!grid->OnColumnMoved) grid->OnColumnMoved = [](TDBGrid* g, int from, int to) { grdColumnMoved(g, from, to); };
        if (!grid->OnColumnSized) grid->OnColumnSized = [](TDBGrid* g) { grdColumnSized(g); };
        // The option is added to those the grid already has, so the page's own choice is not lost.
        grid->SetOptions(grid->Options() | dgRowHighlight);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    for (TZAbstractQuery* q : queries_)
        if (auto* zq = dynamic_cast<TZQuery*>(q))
            if (TZUpdateSQL* u = zq->UpdateObject(); u && !adaptedUpdates_.contains(u)) {
                // The set remembers the update objects across runs and across queries that share
                // one, so the statements of an object are adapted to the database kind once.
                adaptedUpdates_.insert(u);
                AdaptUpdateSQL(*u, DB.Kind());
            }
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // The editor inside a combo box is a QLineEdit too, and its parent is the combo; it is
        // marked but gets no edit handlers.
        if (!FirstTime(edit) || qobject_cast<QComboBox*>(edit->parentWidget())) continue;
        // Installed before the ownMouseDown test, so an edit with its own mouse handler takes
        // dropped files as well. The filter is owned by the edit.
        if (auto* dbedit = dynamic_cast<TDBEdit*>(edit)) edit->installEventFilter(new TFileFieldDrop(dbedit));
        if (edit->property("ownMouseDown").toBool()) {
            if (Settings.DebugMode > 0)
                AddLogMsg(QStringLiteral("*DEBUG-Info: Assigend(TEdit(Components[i]).OnMouseDown) on ") +
                          edit->objectName());
            // The page has its own mouse handling for this edit, which the shared one must not
            // join.
            continue;
        }
        InstallEditMouseDown(edit);
    }
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* memo = dynamic_cast<TDBMemo*>(w); memo && FirstTime(memo)) {
            auto* filter = new TMemoDblClick(memo);
            // Mouse events of a scroll area arrive at its viewport, so a filter on the memo itself
            // would miss the double click.
            memo->viewport()->installEventFilter(filter);
        }
    }
    // Buttons that open a menu on the mouse-up show the menu cursor.
    for (QToolButton* b : findChildren<QToolButton*>())
        if ((b->menu() || b->property("mouseUpMenu").toBool()) && AppCursorInstalled(-31)) b->setCursor(AppCursor(-31));
    // Panels without caption are left alone by the language files.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->text().isEmpty() && l->toolTip().isEmpty() && !l->property("Tag").isValid()) l->setProperty("Tag", -1);
}

// The process and billing lists of the four history pages, from texts 86 and 87.
void TfrmMain::FillHistoryLists()
{
    // Clears before filling, so a repeated run does not double the entries; combo boxes that do
    // not exist are skipped. The empty first entry means no choice: a text with "A" and "B" gives
    // index 0 empty, 1 "A" and 2 "B".
    auto fill = [this](const char* name, int text) {
        auto* c = findChild<QComboBox*>(QLatin1String(name));
        if (!c) return;
        c->clear();
        c->addItem(QString());
        c->addItems(SplitLangList(LangConstRaw(text)));
    };
    for (const char* n : {"cboHVorg", "cboH1Vorg", "cboH2Vorg", "cboH3Vorg"}) fill(n, 86);
    for (const char* n : {"cboHAbrech", "cboH1Abrech", "cboH2Abrech", "cboH3Abrech"}) fill(n, 87);
    // Three pixels are added to the height the button asks for, for example 24 becomes 27.
    for (const char* n : {"btnBestellBauteil1", "btnBestellBauteil2", "btnBestellBauteil3"})
        if (QWidget* b = findChild<QWidget*>(QLatin1String(n))) b->setMinimumHeight(b->sizeHint().height() + 3);
}

// What the shared grid, dataset and schema code need of the window.
void TfrmMain::FillContexts()
{
    // From here on shared objects hold pointers to this window and lambdas that capture it.
    // ClearContexts takes them back, so a hook added here that captures the window needs its
    // counterpart there.
    TGridContext& g = GridContext();
    g.MainWindow = this;
    g.DB = &DB;
    g.ReadOnlyMode = [] { return AppContext().ReadOnlyMode; };
    g.LangConstList = &LangConstList;
    // These settings are handed over as they stand now, so Settings must have been read before.
    // ReadOnlyMode above is a function instead and is asked anew at each use.
    g.TableFile = Settings.TableFile;
    g.TableSaveSort = Settings.TableSaveSort;
    g.FontHeight = Settings.FontHeight;
    g.CreateROQuery = [this]() -> std::unique_ptr<TZAbstractQuery> { return CreateROQuery(&DB); };
    g.SortNoCase = [this](const QString& column) { return SQLSortNoCase(DB.Kind(), column); };
    g.FindQuery = [](QObject* control) { return RecordToolbar().FindQuery(control); };
    g.IsMainWindowQuery = [this](TDataSet* ds) {
        // The cast brings both sides to the same base type before the addresses are compared.
        // Queries of dialogs are not in queries_ and give false.
        for (TZAbstractQuery* q : queries_)
            if (static_cast<TDataSet*>(q) == ds) return true;
        return false;
    };
    // Takes the way of a typed key: the character is fed into the window's own key handler, so
    // both ways of refreshing run the same code.
    g.RefreshActiveTab = [this] { FormUTF8KeyPress(QChar(18)); };
    g.StatusMessage = [this](const QString& text) {
        // Removes the colour that lstDebugClick may have left, which would otherwise stay behind
        // the new text.
        stBarTag = 0;
        stBarPanel1->setStyleSheet(QString());
        stBarPanel1->setText(text);
    };
    g.ActiveTabCaption = [this] { return pgMain->tabText(pgMain->currentIndex()); };
    // The manual and picture folders behind the placeholders, for the documents code and the grids.
    TDocsContext& docs = DocsContext();
    docs.BauteilDefHandbuchDir = Settings.BauteilDefHandbuchDir;
    docs.ProjektDefHandbuchDir = Settings.ProjektDefHandbuchDir;
    docs.GeraetDefHandbuchDir = Settings.GeraetDefHandbuchDir;
    docs.DokuDefHandbuchDir = Settings.DokuDefHandbuchDir;
    docs.BildDir = Settings.BildDir;
    docs.DefLibDir = Settings.DefLibDir;
    docs.TempDir = Settings.TempDir;
    docs.Cursor = [](int id) { return AppCursor(id); };
    docs.MainWindow = this;
    // The KiCad symbol libraries are scanned once, the footprint folders kept for the drop-downs.
    SetKiCadFolders(Settings.Symbols, Settings.KiCadFootprintDirs);
    g.DirMacroToPath = DirMacroToPath;

    g.ShowHelpPage = [](int page) { LaunchCHMHelp(page); };

    // Dialogs keep the sort orders and column layouts of their grids' queries.
    FormHooks().RestoreLayout = [](TForm* form) {
        // Loading here and saving in the Hidden hook use the same object name and the same
        // FormQueries list, so the two must be changed together. The layout of an embedded form is
        // not loaded.
        if (!form->IsEmbedded())
            LoadTableFile(form->objectName(), FormQueries(form), Settings.TableFile, Settings.TableSaveSort);
    };
    FormHooks().Hidden = [](TForm* form) {
        // A batch run leaves the stored layouts as they are.
        if (!BatchMode)
            SaveTableFile(form->objectName(), FormQueries(form), Settings.TableFile, Settings.TableSaveSort);
    };
    // After a column is shown or hidden, the window's grid that holds the focused control is redrawn.
    ColumnMenu().FocusedGrid = [this]() -> TDBGrid* {
        QWidget* focus = QApplication::focusWidget();
        // A focused control in another window, such as a dialog, gives no grid.
        if (!focus || focus->window() != this) return nullptr;
        for (QWidget* w = focus->parentWidget(); w; w = w->parentWidget())
            if (auto* grid = dynamic_cast<TDBGrid*>(w)) return grid;
        return nullptr;
    };
    if (TGridCommandMenu* menu = gridMenu_.get()) {
        menu->BestellBauteil5Enabled = [this] {
            QWidget* b = findChild<QWidget*>(QStringLiteral("btnBestellBauteil5"));
            return b && b->isEnabled();
        };
        // Three answers: -1 when the variants page is not in view, 0 when its label button is
        // disabled or missing, 1 when it can be used.
        menu->VInfoEtikettState = [this]() -> int {
            if (pgMain->currentWidget() != Tab(QStringLiteral("tabBauteil")) ||
                pgBauteil->currentWidget() != Tab(QStringLiteral("tabBGehause")))
                return -1;
            QWidget* b = findChild<QWidget*>(QStringLiteral("spVInfoEtikett"));
            return b && b->isEnabled() ? 1 : 0;
        };
        // "Gehezu Bauteil / Kiste/Lagerplatz": the variant and the stock row by grid.
        menu->GotoBautKisteIds = [this](TDBGrid* grid, qint64& variant, qint64& lager) {
            // For each stock grid: the query and field that hold the variant, then the query and
            // field that hold the stock row.
            struct TRef {
                const char* grid;
                const char* variantSet;
                const char* variantField;
                const char* lagerSet;
                const char* lagerField;
            };
            static const TRef refs[] = {
                {"grdLagerBestell", "qBestell", "BauteilVariante_ID", "qLagerBestell", "ID"},
                {"grdLagerPPos", "qPPos", "BauteilVariante_ID", "qLagerPPos", "ID"},
                {"grdLagerPGPos", "qPGPos", "BauteilVariante_ID", "qLagerPGPos", "ID"},
                {"grdBVarKiste", "qBVari", "ID", "qLagerBVar", "ID"},
                {"grdKKiste", "qKiste", "BVID", "qLagerKKiste", "ID"},
                {"grdKisteBaut", "qKiste", "BVID", "qKisteB", "LID"},
            };
            // 0 stands for no record: the query is missing, closed or empty, or the field is
            // missing or null.
            auto value = [this](const char* set, const char* field) -> qint64 {
                TZAbstractQuery* q = Query(QLatin1String(set));
                if (!q || !q->Active() || q->IsEmpty()) return 0;
                TField* f = q->FindField(QLatin1String(field));
                return f && !f->IsNull() ? f->AsLargeInt() : 0;
            };
            // For grdLagerPPos the variant comes from qPPos.BauteilVariante_ID and the stock row
            // from qLagerPPos.ID. A grid that is not in the table leaves both arguments untouched,
            // so the caller must preset them.
            for (const TRef& r : refs)
                if (grid->objectName() == QLatin1String(r.grid)) {
                    variant = value(r.variantSet, r.variantField);
                    lager = value(r.lagerSet, r.lagerField);
                    return;
                }
        };
    }

    // Every form applies both language files when it is made; the help window takes none.
    FormHooks().ApplyLanguage = [](TForm* form) {
        // The mark must be on the form before this hook runs, otherwise its texts are already
        // replaced.
        if (form->property("NoTranslate").toBool()) return;
        ApplyLanguageFiles(form, Settings.LanguageFile, Settings.LanguageFile2);
        // Then the caption overrides of table translate; a form still opens when they cannot be read.
        if (TZConnection* db = AppContext().DB; db && db->Connected()) {
            try {
                LoadLangFormDB(form, db, db->Kind());
            } catch (const std::exception& e) {
                ErrMsgLog(QStringLiteral("E: Cannot load translate for ") + form->objectName() + QStringLiteral(": ") +
                              QString::fromUtf8(e.what()), 0, clLogError);
            }
        }
        // Reached after a failed load too, so the form gets its caption events in either case.
        FormlbChangeSetEvents(form);
    };
    TCaptionEditContext& captions = CaptionEditContext();
    // Asked at each use and null while not connected, so one null test tells the caller both.
    captions.Connection = [] {
        TZConnection* db = AppContext().DB;
        return db && db->Connected() ? db : nullptr;
    };
    captions.Locked = [] { return Settings.ISO9001Konform == 1; };
    captions.LanguageFile2 = [] { return Settings.LanguageFile2; };
    captions.Stored = [this] {
        // The list is refreshed just while the translation dialog exists; it is not made for this.
        if (SettingsPage && SettingsPage->frmTranslate) SettingsPage->frmTranslate->RefreshList();
    };
    THelpSettings& help = HelpSettings();
    // An empty setting leaves the link that the help settings already hold.
    if (!Settings.HilfeLink.isEmpty()) help.HilfeLink = Settings.HilfeLink;
    help.DebugMode = Settings.DebugMode;
    // The help window passes keys on while a scan is being typed.
    help.ScanKeyPress = [this](QChar c) {
        // With an empty scan buffer just the character with code 1 is passed on; once the buffer
        // holds something, other characters follow. Without a scan the window's key handler is not
        // called and the help window gets false.
        return (!ScanBuffer.isEmpty() || c.unicode() == 1) && FormUTF8KeyPress(c);
    };
    // Reports the key as not taken, so the help window goes on handling it.
    help.ScanKeyDown = [](int, Qt::KeyboardModifiers) { return false; };

    // Online services: folders, the version list and its check at the background tick.
    TOnlineSettings& online = OnlineSettings();
    online.TempDir = Settings.TempDir;
    online.DebugMode = Settings.DebugMode;
    if (!Settings.VersionCheckURL.isEmpty()) online.VersionListURL = Settings.VersionCheckURL;
    ShellHooks().VersionCheck = [](const QString& url) {
        // The address is stored even without a database, but the check itself runs just when there
        // is one.
        OnlineSettings().VersionURL = url;
        if (TZConnection* db = AppContext().DB) VersionCheck(db);
    };

    TAppContext& ctx = AppContext();
    ctx.LangConstList = &LangConstList;
    // Read at each call, so a language changed in the settings is seen without filling the context
    // again.
    ctx.LanguageFiles = [] { return QStringList{Settings.LanguageFile, Settings.LanguageFile2}; };
    ctx.MP3Enabled = Settings.MP3;
    ctx.TempDir = Settings.TempDir;
    LedSettings().COMPort = Settings.COMPort;
    if (Lager) Lager->ShowLedButton();
    TPrintContext& print = PrintContext();
    print.VorlageDir = Settings.VorlageDir;
    print.TempDir = Settings.TempDir;
    print.DB = &DB;
    print.ReadOnlyMode = [] { return AppContext().ReadOnlyMode; };
    // The page title of a table page: the page in view, its sub-page or panel (fMain_Print.cpp).
    ctx.PrintDataset = [this](TDataSet* ds) { PrintTableOf(this, ds, nullptr); };
    SetupPrinting(this);
    ctx.SetFocusLater = [](QWidget* w) { tmrSetFocus(w); };
    // The grid of a dataset: the first grid of the window bound to it.
    ctx.FindGrid = [this](TDataSet* ds) -> TDBGrid* {
        for (QTableView* view : findChildren<QTableView*>())
            if (auto* grid = dynamic_cast<TDBGrid*>(view); grid && grid->DataSource() && grid->DataSource()->DataSet() == ds)
                return grid;
        return nullptr;
    };
    // "Alles Öffnen": the pages' lists closed and opened again in their order;
    // a step a page has registered runs instead of a plain open of its query.
    ctx.CloseAll = [this] {
        auto close = [this](std::initializer_list<const char*> names) {
            // Names without a query are passed over, so pages that were not built do no harm.
            for (const char* n : names)
                if (TZAbstractQuery* q = Query(QLatin1String(n))) q->Close();
        };
        close({"qBauteil", "qBestell"});
        // value() gives an empty function for a name that no page has registered, and the test
        // skips it.
        if (const auto& clear = NamedHandlers.value(QStringLiteral("ClearTecDataInline"))) clear();
        close({"qSuch", "qGehause", "qKiste", "qAdr", "qTyp", "qHist", "qWissen", "qProjekt"});
        // Cached dialogs are made again on their next use, on the reopened lists
        // (their destructors clear the pointers that cache them).
        delete frmDruckEtikett;
        delete frmKisteTausch;
        delete frmSchnell;
        if (SettingsPage) {
            delete SettingsPage->frmTranslate;
            // This pointer belongs to the settings page and is set to null here, so that the
            // Stored hook above does not reach a deleted dialog.
            SettingsPage->frmTranslate = nullptr;
        }
        // Objects marked with deleteLater() are destroyed now and not at the next return to the
        // event loop, so they are gone before the lists are opened again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (auto* tree = findChild<QTreeWidget*>(QStringLiteral("tvProjekt"))) tree->clear();
        ClearListe(true);
    };
    ctx.ReopenAll = [this] {
        // Each step names a registered handler first and, as a fallback, the query to open. The
        // order of the table is the order of opening.
        static const std::pair<const char*, const char*> steps[] = {
            {"qAdr", "qAdr"},         {"DoOpenGehause", "qGehause"}, {"qKiste", "qKiste"},
            {"TypTreeOpen", "qTyp"},  {"spBestelltFilterSQLClick", "qBestell"}, {"qBauteil", "qBauteil"},
            {"qProjektDoOpen", "qProjekt"}, {"DoOpenHist", "qHist"}, {"DoOpenWissen", "qWissen"}};
        for (const auto& [step, query] : steps) {
            // With a handler for "DoOpenGehause" that handler opens the list; without one qGehause
            // is opened directly, provided it has a connection and SQL text.
            if (const auto& run = NamedHandlers.value(QLatin1String(step))) run();
            // A page never shown has not set its query up yet: nothing to reopen there.
            else if (TZAbstractQuery* q = Query(QLatin1String(query));
                     q && q->Connection && !q->SQL.Text().trimmed().isEmpty())
                q->Open();
        }
    };

    TSchemaHooks& s = SchemaHooks();
    s.ShowError = [](const QString& caption, const QString& text) { MessageDlg(caption, text, mtError, mbOK); };
    s.LayoutFile = [] { return Settings.TableFile; };
    s.Progress = [this](int step, int position, int maximum) {
        // A batch run updates the schema without a progress window.
        if (BatchMode) return;
        // The lines below reach the new window through frmPBar, so that pointer must be set by the
        // time the constructor returns. The caption is written once, with the step that opened the
        // window.
        if (!frmPBar) {
            auto* bar = new TfrmPBar(this);
            bar->setWindowTitle(QStringLiteral("Mache Update %1").arg(step));
            bar->lbMsg->setText(QStringLiteral("\nVanto - Datenbankupdate %1\nMache Update der Datenbank, bitte warten.")
                                    .arg(step));
            bar->show();
        }
        frmPBar->pBar->setMaximum(maximum);
        // Caps the position, so 12 of 10 shows a full bar.
        frmPBar->pBar->setValue(qMin(position, maximum));
        // The last position closes the window; the next step then makes a new one with its own
        // number.
        if (position >= maximum) delete frmPBar;
    };
}

// Takes back what FillContexts handed out, as the lambdas would otherwise be called with a window
// that no longer exists. Contexts that can go as a whole are replaced by empty ones; in the
// application context just the listed entries are reset and the rest stays in place.
void TfrmMain::ClearContexts()
{
    GridContext() = TGridContext();
    TAppContext& ctx = AppContext();
    ctx.LangConstList = nullptr;
    ctx.LanguageFiles = nullptr;
    ctx.SetFocusLater = nullptr;
    ctx.ReopenAll = nullptr;
    ctx.CloseAll = nullptr;
    ctx.FindGrid = nullptr;
    ctx.PrintDataset = nullptr;
    ClearPrinting();
    PrintContext() = TPrintContext();
    LabelContext() = TLabelContext();
    SchemaHooks() = TSchemaHooks();
    FormHooks().ApplyLanguage = nullptr;
    CaptionEditContext() = TCaptionEditContext();
    FormHooks().RestoreLayout = nullptr;
    ColumnMenu().FocusedGrid = nullptr;
    FormHooks().Hidden = nullptr;
    HelpSettings().ScanKeyPress = nullptr;
    HelpSettings().ScanKeyDown = nullptr;
    ShellHooks().VersionCheck = nullptr;
    // Removes a progress window left open by an update that did not reach its last position; with
    // none open this does nothing.
    delete frmPBar;
}

// The help file beside the executable, else in the working folder or the help folder.
void TfrmMain::FindHelpFile()
{
    const QFileInfo exe(GetExeFileName());
    // Emptied first, so that a path from an earlier search does not survive when nothing is found
    // now.
    HelpFile.clear();
    // The first existing file wins. For a program /opt/app/Vanto the first candidate is
    // /opt/app/Vanto.chm; completeBaseName() cuts just the last suffix, so Vanto.exe gives the
    // same name. The other two depend on the working folder.
    for (const QString& f : {exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".chm"),
                             QStringLiteral("./Vanto.chm"), QStringLiteral("../Hilfe/Vanto.chm")})
        if (QFileInfo(f).isFile()) {
            HelpFile = f;
            break;
        }
    // The help window needs no CHM file: the button works while the built-in help is there.
    if (btnHelp) btnHelp->setEnabled(!HelpFile.isEmpty() || OpenHelpArchive()->IsOpen());
}

// Fields that follow what the extension library offers: the fault-code button and its edit.
void TfrmMain::ExtensionFields()
{
    // IndexOf answers below 0 for an unknown name, so this is true when the extension library
    // offers the function.
    const bool errorCode = DLLFctList.IndexOf(QStringLiteral("HistErrorCode")) >= 0;
    for (const char* n : {"spGetErrorCode", "spGetErrorCode1", "spGetErrorCode2", "spGetErrorCode3"})
        if (QWidget* b = findChild<QWidget*>(QLatin1String(n))) b->setVisible(errorCode);
    if (!errorCode)
        if (auto* ed = findChild<QLineEdit*>(QStringLiteral("dbedH1ErrCode"))) {
            // Without the library the button is hidden, the edit is made as wide as the device
            // number's and takes typed codes with the normal colours.
            if (QWidget* nr = findChild<QWidget*>(QStringLiteral("dbedH1GerNr"))) ed->setFixedWidth(nr->width());
            ed->setPalette(QPalette());
            ed->setReadOnly(false);
        }
    for (const char* name : {"qHist1", "qHist"})
        if (TZAbstractQuery* q = Query(QLatin1String(name)))
            if (TField* f = q->FindField(QStringLiteral("RepFehler"))) f->SetReadOnly(errorCode);
}

// The status-filter popups: one item per status button (or check box) of the
// group, calling the group's click handler that its page registered.
void TfrmMain::CreateStatusPopups()
{
    // The last two members have defaults, so most entries of the table give just the names and
    // stand for speed buttons without extra items.
    struct TPopupDef {
        const char* name;
        const char* handler;
        std::initializer_list<const char*> controls;
        int kind = pkSpeedButtons;
        bool positionExtras = false;  // the two "n.v." items of the position status menus
    };
    // Builds the button names of a history page from its number: "2" gives spHist2Hist,
    // spHist2Offen and so on, and the empty string gives spHistHist for the extras page.
    auto seven = [](const char* page) {
        QStringList names;
        for (const char* e : {"Hist", "Offen", "Aktiv", "Fertig", "Nicht", "Spaeter", "Testen"})
            names << QStringLiteral("spHist%1%2").arg(QLatin1String(page), QLatin1String(e));
        return names;
    };
    auto four = [](const char* page) {
        QStringList names;
        for (const char* e : {"BugN", "Bug", "BugF", "BugO"})
            names << QStringLiteral("spHist%1%2").arg(QLatin1String(page), QLatin1String(e));
        return names;
    };
    // Each entry names the menu, the click handler to look up in MenuHandlers, and the controls
    // its items stand for.
    static const TPopupDef defs[] = {
        {"popPKFilter", "mnPKFiltClick", {"spPKSAngebot", "spPKSAngebotG", "spPKSBestellt", "spPKSGeliefert", "spPKSFertig", "spPKSStorno"}},
        {"popPKPFilter", "mnPKPFiltClick", {"spPKPOffen", "spPKPAktiv", "spPKPFertig", "spPKPNichtB", "spPKPStorno", "spPKPTest"}},
        {"popPGKFilter", "mnPGKFiltClick", {"spPGKSAngebot", "spPGKSAngebotG", "spPGKSBestellt", "spPGKSGeliefert", "spPGKSFertig", "spPGKSStorno"}},
        {"popPGKPFilter", "mnPGKPFiltClick", {"spPGKPOffen", "spPGKPAktiv", "spPGKPFertig", "spPGKPNichtB", "spPGKPStorno", "spPGKPTest"}},
        {"popPEFilter", "mnPEFiltClick", {"spPE0", "spPE1", "spPE2", "spPE3", "spPE4", "spPE5", "spPE6"}},
        {"popHistFStatus", "mnHistFStatusClick", {"spHistBugN", "spHistBug", "spHistBugF", "spHistBugO"}},
        {"popPPStat", "mnPPStatClick", {"spPPosKein", "spPPosOffen", "spPPosAktiv", "spPPosFertig", "spPPosPruefen", "spPPosNicht"}, pkSpeedButtons, true},
        {"popPGPStat", "mnPGPStatClick", {"spPGPosKein", "spPGPosOffen", "spPGPosAktiv", "spPGPosFertig", "spPGPosPruefen", "spPGPosNicht"}, pkSpeedButtons, true},
        {"popBestell", "mnBestFiltClick", {"spBestOffen", "spBestBestellt", "spBestTeil", "spBestGeliefert", "spBestEingelagert", "spBestSpaeter", "spBestStorno"}},
        {"popWissenStatus", "mnWissenStatusClick", {"spWissenStat0", "spWissenStat1", "spWissenStat2", "spWissenStat3", "spWissenStat4", "spWissenStat5", "spWissenStat6"}},
        {"popAdrChk", "mnAdrChkClick", {"chkAdrLief", "chkAdrHerst", "chkAdrKunde", "chkAdrProjekt", "chkAdrPrivat", "chkAdrGesperrt"}, pkCheckBoxes},
        {"popPVersStatus", "mnPVersClick", {"spPVersNichtFrg", "spPVersFrgAktiv", "spPVersFreigabe", "spPVersPrototyp", "spPVersStorno", "spPVersGesperrt"}},
        {"popPGVersStatus", "mnPGVersClick", {"spPGVersNichtFrg", "spPGVersFrgAktiv", "spPGVersFreigabe", "spPGVersPrototyp", "spPGVersStorno", "spPGVersGesperrt"}},
        {"popPDokuStatus", "mnPDokuClick", {"spPDokuNichtFrg", "spPDokuFrgAktiv", "spPDokuFreigabe", "spPDokuPrototyp", "spPDokuStorno", "spPDokuGesperrt"}},
        {"popPPDokuStatus", "mnPPDokuClick", {"spPPDokuNichtFrg", "spPPDokuFrgAktiv", "spPPDokuFreigabe", "spPPDokuPrototyp", "spPPDokuStorno", "spPPDokuGesperrt"}},
        {"popPGDokuStatus", "mnPGPDokuClick", {"spPGDokuNichtFrg", "spPGDokuFrgAktiv", "spPGDokuFreigabe", "spPGDokuPrototyp", "spPGDokuStorno", "spPGDokuGesperrt"}},
    };
    // Makes one menu from names alone. The pages must have built their controls and registered
    // their handlers before, as a group without either is left out.
    auto make = [this](const QString& name, const QString& handler, const QStringList& names, int kind, bool extras) {
        QList<QWidget*> controls;
        // Single controls that do not exist are dropped and the others keep their order.
        for (const QString& n : names)
            if (QWidget* c = findChild<QWidget*>(n)) controls << c;
        const TMenuClick onClick = MenuHandlers.value(handler);
        if (controls.isEmpty() || !onClick) return;  // the page has not built this group
        // The entry in Popups is made after the test above, so a group that was skipped leaves no
        // empty entry behind.
        QMenu*& holder = Popups[name];
        CreatePopup(this, holder, name, onClick, controls, kind);
        if (extras) {
            // The two position menus have six buttons, 0 to 5 when counted from 0; the extra items
            // go on with 6 and 7.
            AddPopupItem(this, holder, LangConstRaw(76), onClick, 6, true);
            AddPopupItem(this, holder, LangConstRaw(164), onClick, 7, true);
        }
    };
    for (const TPopupDef& d : defs) {
        QStringList names;
        for (const char* c : d.controls) names << QLatin1String(c);
        make(QLatin1String(d.name), QLatin1String(d.handler), names, d.kind, d.positionExtras);
    }
    // The history groups of the extras page and of the three history pages.
    make(QStringLiteral("popHistStatus"), QStringLiteral("mnHistStatusClick"), seven(""), pkSpeedButtons, false);
    // For "2" this makes popHistStatus2 with mnHistStatus2Click on the seven buttons from
    // spHist2Hist on, and popHistFStatus2 with mnHistFStatus2Click on the four from spHist2BugN
    // on. The fault menu without a number is already in the table above.
    for (const char* n : {"1", "2", "3"}) {
        make(QStringLiteral("popHistStatus") + QLatin1String(n), QStringLiteral("mnHistStatus%1Click").arg(QLatin1String(n)),
             seven(n), pkSpeedButtons, false);
        make(QStringLiteral("popHistFStatus") + QLatin1String(n), QStringLiteral("mnHistFStatus%1Click").arg(QLatin1String(n)),
             four(n), pkSpeedButtons, false);
    }
}
