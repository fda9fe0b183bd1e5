/*
 * Writes the part catalogue to CSV or XML and generates the CAD view SQL, from menu entries
 * created at run time. Entries this class does not serve itself look up their handler by name in
 * PageServices().MenuHandlers at each click, and popBExpPopup uses the same lookup to enable them
 * just before the menu shows. Both file exports read through a query of their own, so the list on
 * the page keeps its current row. The CAD entries are added later through the start list, because
 * the SQL console has to exist first.
 */
#include "parts/PartsExport.h"

#include "common/ECXMLParser.h"
#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/PageServices.h"
#include "db/fSqlConsole.h"
#include "documents/uHandbuch.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "parts/uBauteil.h"
#include "parts/uECadExport.h"
#include "parts/uPartsExport.h"
#include "parts/uTecData.h"
#include "parts/uTypTree.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Shows the wait cursor for the life of a scope. Qt stacks override cursors, so each set needs
// exactly one restore; the destructor gives it even when an exception leaves the export half way.
struct TWaitCursor {
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// The status callback may be unset; the export then ends without a message.
void ExportDone()
{
    if (GridContext().StatusMessage) GridContext().StatusMessage(GridLangRaw(13));
}

}  // namespace

// Defined here because dsBauteil_ is a unique_ptr to TDataSource, which the header only declares;
// destroying it needs the full type.
TPartsExport::~TPartsExport() = default;

TPartsExport::TPartsExport(TPartsPage* parts) : QObject(parts), parts_(parts), inMain_(parts->InMainWindow())
{
    setObjectName(QStringLiteral("PartsExport"));
    popBExp = new QMenu(parts->spBExp);
    popBExp->setObjectName(QStringLiteral("popBExp"));
    // Adds one entry with its object name. With a handler name the entry calls whatever is
    // registered under that key at the moment of the click, so a feature may register after this
    // menu was built. Without one the entry is wired below.
    auto item = [this](const char* name, const QString& caption, const char* handler = nullptr) {
        QAction* a = popBExp->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (handler) {
            // Served by the feature that owns it, when it registered its handler.
            const QString key = QLatin1String(handler);
            connect(a, &QAction::triggered, this, [this, a, key] {
                // Outside the main window nothing is looked up and the click does nothing, as with
                // a key that nobody registered. The const reference keeps the returned function
                // alive until the call is over.
                if (const auto& h = inMain_ ? PageServices().MenuHandlers.value(key) : nullptr) CallGuarded([&] { h(a); });
            });
        }
        return a;
    };
    mnBExpCsv = item("mnBExpCsv", QStringLiteral("Export CSV-Format"));
    mnBExpXML = item("mnBExpXML", QStringLiteral("Export XML-Format"));
    popBExp->addSeparator();
    mnBInventar = item("mnBInventar", QStringLiteral("Inventarliste"), "mnBInventarClick");
    mnBLagbew = item("mnBLagbew", QStringLiteral("Letzte Lagerbewegungen"), "mnBLagbewClick");
    mnBBarcodeTest = item("mnBBarcodeTest", QStringLiteral("Finde doppelte Barcodes"), "mnBBarcodeTestClick");
    popBExp->addSeparator();
    mnBGen = item("mnBGen", QStringLiteral("Bauteile generieren"), "mnBGenClick");
    mnBVerz = item("mnBVerz", QStringLiteral("Verzeichnisse anlegen"), "mnBVerzClick");
    mnBBarcodeErzeuge = item("mnBBarcodeErzeuge", QStringLiteral("Barcode Gehäuse/Variante generieren"), "mnBBarcodeErzeugeClick");
    mnBKBarcodeErzeuge = item("mnBKBarcodeErzeuge", QStringLiteral("Barcode Kiste/Lager generieren"), "mnBKBarcodeErzeugeClick");
    mnBBarcodeWebcam = item("mnBBarcodeWebcam", QStringLiteral("Barcode mit Webcam einlesen"), "mnBBarcodeWebcamClick");
    mnBBarcodeWebcam->setVisible(false);  // no camera library is looked for
    // Action name and handler key differ here: the key has no B after "mn". popBExpPopup must ask
    // for the same spelling or the entry stays disabled.
    mnBEinzelgerat = item("mnBEinzelgerat", QStringLiteral("Einzelgeräte erzeugen"), "mnEinzelgeratClick");
    mnBEinzelgeratGo = item("mnBEinzelgeratGo", QStringLiteral("Einzelgeräte zeigen"), "mnBEinzelgeratGoClick");

    auto guarded = [](auto fn) { return [fn] { CallGuarded(fn); }; };
    connect(mnBExpCsv, &QAction::triggered, this, guarded([this] { mnBExpCsvClick(); }));
    connect(mnBExpXML, &QAction::triggered, this, guarded([this] { mnBExpXMLClick(); }));
    connect(popBExp, &QMenu::aboutToShow, this, guarded([this] { popBExpPopup(); }));
    if (parts->spBExp) {
        parts->spBExp->setToolTip(QStringLiteral("Import/Export"));
        connect(parts->spBExp, &QToolButton::clicked, this, guarded([this] { spBExpClick(); }));
    }
    // The button follows the part list: enabled while it is open.
    dsBauteil_ = std::make_unique<TDataSource>(parts->qBauteil.get(), QStringLiteral("dsBauteilExport"));
    // The button belongs to the window's tabs and can go before this data source does, so it is
    // held by a QPointer and tested at each report.
    auto follow = [button = QPointer<QToolButton>(parts->spBExp)](TDataSource* s) {
        if (button) button->setEnabled(s->State() != dsInactive);
    };
    dsBauteil_->OnStateChange = follow;
    // An open inside DisableControls reports only the data change once controls are back.
    dsBauteil_->OnDataChange = [follow](TDataSource* s, TField*) { follow(s); };
    if (inMain_) AppContext().AddStartList([this] { AttachConsole(); });
}

// The list's own connection decides the SQL dialect; without one the kind of the main database
// stands in.
int TPartsExport::Kind() const { return parts_->qBauteil->Connection ? parts_->qBauteil->Connection->Kind() : AppContext().MainKind(); }

void TPartsExport::spBExpClick()
{
    QToolButton* b = parts_->spBExp;
    if (!b) return;
    popBExp->popup(b->mapToGlobal(QPoint(0, b->height())));
}

// Runs each time the menu is about to open. An entry needs its registered handler plus its own
// condition; the stock list, for example, also needs the part list open. The CSV and XML entries
// are not touched here, their handlers return early when there are no rows.
void TPartsExport::popBExpPopup()
{
    TZAbstractQuery* qBauteil = parts_->qBauteil.get();
    const bool open = qBauteil->Active();
    auto has = [this](const char* handler) { return inMain_ && PageServices().MenuHandlers.contains(QLatin1String(handler)); };
    mnBInventar->setEnabled(open && has("mnBInventarClick"));
    mnBLagbew->setEnabled(has("mnBLagbewClick"));
    mnBBarcodeTest->setEnabled(has("mnBBarcodeTestClick"));
    mnBKBarcodeErzeuge->setEnabled(has("mnBKBarcodeErzeugeClick"));
    auto q = CreateROQuery(qBauteil->Connection);
    q->SQL.SetText(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=17"));
    q->Open();
    // A missing parameter row has no field to read, so IsEmpty is tested before the value. An
    // empty value disables the entry just like a missing row.
    mnBVerz->setEnabled(!q->IsEmpty() && !q->Fields(0)->AsString().isEmpty() && has("mnBVerzClick"));
    q->Close();
    bool devices = false;
    if (open && !qBauteil->IsEmpty()) {
        QString sql = QStringLiteral("SELECT ID FROM projekteinzel WHERE Bauteil_ID=:B");
        // The variant list follows the part only while its sheet shows: a variant of another part is none.
        const qint64 part = qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        TDataSet* vari = parts_->qBVari.get();
        TField* variantPart = vari->Active() && !vari->IsEmpty() ? vari->FindField(QStringLiteral("Bauteil_ID")) : nullptr;
        // Example: the list stands on part 12 while the variant list still holds a row of part 9.
        // The ids differ, variant becomes 0, and the search below covers the devices of part 12
        // without regard to a variant.
        const qint64 variant = variantPart && variantPart->AsLargeInt() == part
                                   ? vari->FieldByName(QStringLiteral("ID"))->AsLargeInt()
                                   : 0;
        // The condition is added under the same test that later sets V, so the parameter is only
        // set where the text names it.
        if (variant > 0) sql += QStringLiteral("\n AND BauteilVariante_ID=:V");
        q->SQL.SetText(sql);
        SQLAddLimit1RO(*q, Kind());
        q->ParamByName(QStringLiteral("B"))->SetValue(part);
        if (variant > 0) q->ParamByName(QStringLiteral("V"))->SetValue(variant);
        q->Open();
        devices = !q->IsEmpty();
    }
    mnBEinzelgeratGo->setEnabled(devices && has("mnBEinzelgeratGoClick"));
    // Entries that create data need an open list and a program not in read-only mode; in the main
    // window ISO9001Konform must also differ from 1. A page elsewhere skips that last test, but
    // its entries stay off since has() is false there.
    const bool writable = !AppContext().ReadOnlyMode && open && (!inMain_ || AppContext().ISO9001Konform != 1);
    mnBGen->setEnabled(writable && has("mnBGenClick"));
    mnBBarcodeErzeuge->setEnabled(writable && !qBauteil->IsEmpty() && has("mnBBarcodeErzeugeClick"));
    TDataSet* einzel = inMain_ ? AppContext().Query(QStringLiteral("qPEinzel")) : nullptr;
    mnBEinzelgerat->setEnabled(einzel && !einzel->ReadOnly() && has("mnEinzelgeratClick"));
}

// Builds a statement from the page's filters instead of copying the list's query. The search text
// counts only while spFilterBauteil is down, the type ids only while the list is filtered and the
// tree has a current node. No rows means no file dialog.
void TPartsExport::mnBExpCsvClick()
{
    TRACE("TfrmMain.mnBExpCsvClick");
    const QString text = parts_->edSchnellsuche ? parts_->edSchnellsuche->text() : QString();
    const QString pattern =
        parts_->spFilterBauteil && parts_->spFilterBauteil->isChecked() ? BauteilFilterPattern(text) : QString();
    QList<qint64> typIds;
    if (parts_->qBauteil->Filtered() && parts_->tvBTyp && parts_->tvBTyp->currentItem() && parts_->TypTab)
        typIds = parts_->TypTab->PartFilterIds(parts_->tvBTyp->currentItem()->data(0, Qt::UserRole).toLongLong());
    auto q = CreateROQuery(parts_->qBauteil->Connection);
    q->BeforeOpen = qryBeforeOpen;  // LIKE becomes ILIKE on PostgreSQL
    q->SQL.SetText(PartsCsvSQL(Kind(), !pattern.isEmpty(), typIds));
    // Like1 is bound under the same condition that asks PartsCsvSQL for a pattern, which keeps
    // text and parameters in step.
    if (!pattern.isEmpty()) q->ParamByName(QStringLiteral("Like1"))->SetValue(pattern);
    q->Open();
    if (!q->Active() || q->IsEmpty()) return;
    QString file = QStringLiteral("Export Bauteil.csv");
    if (!SelectFile(TFileMode::Save, QStringLiteral("Exportieren"), QStringLiteral("CSV-Datei|*.csv"), file, {},
                    QStringLiteral(".csv")))
        return;
    // Set after the dialog, so the user does not choose a file under a wait cursor.
    TWaitCursor wait;
    TStringList lines;
    PartsCsvLines(q.get(), lines);
    SaveStringsUTF8(lines, file);
    ExportDone();
}

// Follows the list's own rules: a second query takes over its SQL, parameter values and record
// filter. The rows are read from the database again, so an edit not yet posted is not in the file.
void TPartsExport::mnBExpXMLClick()
{
    TRACE("TfrmMain.mnBExpXMLClick");
    TZAbstractQuery* qBauteil = parts_->qBauteil.get();
    auto parts = CreateROQuery(qBauteil->Connection);
    parts->SQL.SetText(qBauteil->SQL.Text());
    for (int i = 0; i < qBauteil->Params.Count(); ++i)
        if (TParam* p = parts->Params.FindParam(qBauteil->Params[i]->Name())) p->SetValue(qBauteil->Params[i]->Value());
    parts->BeforeOpen = qryBeforeOpen;
    if (qBauteil->Filtered()) {
        // The filter from the type tree reads the type id from the dataset it is handed, so it
        // works on this copy too. It is in place before Open, which lets the emptiness test below
        // see the filtered result.
        parts->OnFilterRecord = qBauteil->OnFilterRecord;
        parts->SetFiltered(true);
    }
    parts->Open();
    if (parts->IsEmpty()) return;
    QString file = QStringLiteral("Export Bauteil.xml");
    if (!SelectFile(TFileMode::Save, QStringLiteral("Exportieren"), QStringLiteral("XML-Datei|*.xml"), file, {},
                    QStringLiteral(".xml")))
        return;
    TWaitCursor wait;
    TECXMLParser doc(parts_);
    const auto& typPath = parts_->TypPathText;
    BuildPartsXml(doc, parts.get(), qBauteil->Connection, typPath ? typPath : std::function<QString(qint64)>());
    doc.SaveToFile(file);
    ExportDone();
}

// Adds the entries once: mnDBKiCADSQL is created last and doubles as the mark that they exist. If
// the console is not found nothing is marked, and a later call tries again.
void TPartsExport::AttachConsole()
{
    if (mnDBKiCADSQL || !inMain_ || !AppContext().MainWindow) return;
    // The console is the shell's, on the extras tab; it exists once the program has started.
    console_ = dynamic_cast<TfrmSqlConsole*>(AppContext().MainWindow->findChild<QWidget*>(QStringLiteral("frmSqlConsole")));
    // Also null when a widget of that name has another class.
    if (!console_) return;
    QMenu* popExp = console_->popExp;
    mnDBAltiumTrenn = popExp->addSeparator();
    mnDBAltiumTrenn->setObjectName(QStringLiteral("mnDBAltiumTrenn"));
    mnDBAltiumSQL = popExp->addAction(QStringLiteral("CAD AltiumView SQL erzeugen"));
    mnDBAltiumSQL->setObjectName(QStringLiteral("mnDBAltiumSQL"));
    mnDBKiCADSQL = popExp->addAction(QStringLiteral("CAD KiCAD View SQL erzeugen"));
    mnDBKiCADSQL->setObjectName(QStringLiteral("mnDBKiCADSQL"));
    auto guarded = [](auto fn) { return [fn] { CallGuarded(fn); }; };
    connect(mnDBAltiumSQL, &QAction::triggered, this, guarded([this] { mnDBAltiumSQLClick(); }));
    connect(mnDBKiCADSQL, &QAction::triggered, this, guarded([this] { mnDBKiCADSQLClick(); }));
    connect(popExp, &QMenu::aboutToShow, this, guarded([this] { popExpPopup(); }));
    popExpPopup();
}

// Kind 1 shows both CAD entries, kind 0 only the KiCad one, other kinds neither. The separator
// goes with the last visible entry, so no stray line is left at the end of the menu.
void TPartsExport::popExpPopup()
{
    if (!mnDBKiCADSQL) return;
    const int kind = AppContext().MainKind();
    mnDBAltiumSQL->setVisible(kind == 1);
    mnDBKiCADSQL->setVisible(kind == 1 || kind == 0);
    mnDBAltiumTrenn->setVisible(mnDBAltiumSQL->isVisible() || mnDBKiCADSQL->isVisible());
}

// Read from the documents context at each call, so changed folders count from the next generation
// on. The values are passed by position; their order must follow TECadFolders.
TECadFolders TPartsExport::Folders() const
{
    const TDocsContext& d = DocsContext();
    return {d.BauteilDefHandbuchDir, d.DefLibDir, d.ProjektDefHandbuchDir, d.GeraetDefHandbuchDir, d.DokuDefHandbuchDir, d.BildDir};
}

// Gives two results from the same library list, so both name the same libraries: the view SQL for
// the active editor, if there is one, and the library file in the temp folder, which is written in
// either case.
void TPartsExport::mnDBKiCADSQLClick()
{
    TRACE("TfrmMain.mnDBKiCADSQLClick");
    TZConnection& db = *AppContext().DB;
    const int n = MaxFootprintRefs(&db);
    TTypTree tree;
    tree.Load(&db);
    const QList<TKiCadLibrary> libs = KiCadLibraries(tree);
    QPlainTextEdit* editor = console_ ? console_->ActiveEditor() : nullptr;
    if (editor) editor->setPlainText(KiCadViewSQL(db.Kind(), libs, n, Folders()));
    const QString json = KiCadDblJson(db.Kind(), libs, db.User, db.Database);
    const QString file = WriteKiCadDbl(AppContext().TempDir, json);
    ErrMsgLog(QStringLiteral("KiCAD View file created: ") + file, 0, 0);
}

void TPartsExport::mnDBAltiumSQLClick()
{
    TRACE("TfrmMain.mnDBAltiumSQLClick");
    TZConnection& db = *AppContext().DB;
    const int n = MaxFootprintRefs(&db);
    const QString sql = AltiumViewSQL(n, ReadTecDataDefs(&db), Folders());
    TfrmSqlConsole* console = console_;
    if (!console) return;
    // The first page is brought to the front before the editor is asked for; the KiCad entry
    // writes to whichever editor is active.
    if (console->pgExDbSQL->count() > 0) console->pgExDbSQL->setCurrentIndex(0);
    if (QPlainTextEdit* editor = console->ActiveEditor()) editor->setPlainText(sql);
}
