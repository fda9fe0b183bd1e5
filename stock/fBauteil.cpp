/*
 * Runs a modal list window whose single grid can be pointed at one of four read-only queries. The
 * constructor gives the queries their SQL and a common AfterOpen hook; nothing is read until
 * showEvent opens the chosen one. That opening triggers Configure, which picks and orders the
 * columns and attaches the text handlers that turn IDs and codes into readable cells. showEvent
 * then moves to the rows of StartID, avoiding a long search where a cheap count or maximum can
 * answer first. Names found for IDs are shared through one cache, and the same configured fields
 * feed the HTML page.
 */
#include "stock/fBauteil.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/DataSetHtml.h"
#include "print/templates/PrintTemplate.h"
#include "settings/uCodedText.h"
#include "stock/uKiste.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One line of a column table. The position in the table decides the column's place in the grid,
// and a null format leaves the field's own format untouched.
struct TColumnRule {
    const char* name;
    const char* label;  // nullptr: the field name
    const char* format;
};

// Shown columns in order; the rest of a query's columns are hidden.
const TColumnRule kInventory[] = {
    {"BBez", "Bauteil", nullptr}, {"Bezeichnung", nullptr, nullptr}, {"ArtikelNr", nullptr, nullptr},
    {"Gehause_ID", "Gehäuse", nullptr}, {"Menge", nullptr, "0.####"}, {"MengeV", nullptr, "0.####"},
    {"MengeMin", nullptr, "0.####"}, {"EPreis", nullptr, "0.00###"}, {"GPreis", nullptr, "0.00###"},
    {"VPreis", nullptr, "0.00###"}, {"Haltbar", nullptr, "dd.mm.yy"}, {"Kiste_ID", "Kiste", nullptr},
    {"Lagernr", nullptr, nullptr}, {"SMD", nullptr, nullptr}, {"SMD_Text", nullptr, nullptr}, {"Art", nullptr, nullptr},
    {"BWare", nullptr, nullptr}, {"RoHS", nullptr, nullptr}, {"Bemerkung", nullptr, nullptr},
    {"Handbuch", nullptr, nullptr}, {"Adr_ID", "Hersteller", nullptr}, {"Library", nullptr, nullptr},
    {"Info", nullptr, nullptr}, {"Kennz", nullptr, nullptr}, {"Gewicht", nullptr, "0.0##"},
    {"Barcode", nullptr, nullptr}, {"AendDatum", nullptr, nullptr}, {"Inv_Menge", nullptr, nullptr},
    {"Inv_Wert", nullptr, nullptr}, {"Inv_Datum", nullptr, nullptr}, {"Inv_Name", nullptr, nullptr}};
// The journal query also selects Bauteil_ID and BauteilVariante_ID. They are missing here on
// purpose of display only: the columns stay hidden, yet showEvent can still locate by Bauteil_ID.
const TColumnRule kMovements[] = {
    {"ID", nullptr, nullptr}, {"BBez", "Bauteil", nullptr}, {"VBez", "Gehäuse/Variante", nullptr},
    {"GBez", "Gehäuse", nullptr}, {"KBez", "Kiste", nullptr}, {"LagerNr", nullptr, nullptr},
    {"Bestellen_ID", "Bestellen", nullptr}, {"Projekt_ID", "Projekt", nullptr}, {"UserName", nullptr, nullptr},
    {"ComputerName", nullptr, nullptr}, {"Grund", nullptr, nullptr}, {"PMMenge", "P/M Menge", "0.####"},
    {"Menge", nullptr, "0.####"}, {"Datum", nullptr, nullptr}, {"AendDatum", nullptr, nullptr}};
const TColumnRule kDocuments[] = {
    {"Bezeichnung", nullptr, nullptr}, {"KurzBez", nullptr, nullptr}, {"Thema", nullptr, nullptr},
    {"Status", nullptr, nullptr}, {"Datum", nullptr, nullptr}, {"Version", nullptr, nullptr},
    {"Revision", nullptr, nullptr}, {"Bearbeiter", nullptr, nullptr}, {"Handbuch", nullptr, nullptr},
    {"HandbuchPDF", nullptr, nullptr}, {"Bemerkung", nullptr, nullptr}};
// Configure falls back to this table for a dataset that is none of the three it compares against.
const TColumnRule kBarcodes[] = {
    {"Bezeichnung", nullptr, nullptr}, {"Barcode", nullptr, nullptr}, {"ArtikelNr", nullptr, nullptr},
    {"ArtikelNr2", nullptr, nullptr}, {"Menge", nullptr, "0.####"}, {"Kiste_ID", "Kiste", nullptr},
    {"Lagernr", nullptr, nullptr}, {"Bemerkung", nullptr, nullptr}, {"Info", nullptr, nullptr},
    {"AendDatum", nullptr, nullptr}};

// N is deduced from the array, so a table can grow without a count to maintain. A rule whose
// column the query does not return is skipped, which lets a creator replace the SQL with a
// narrower one.
template <size_t N>
void ApplyRules(TDataSet* ds, const TColumnRule (&rules)[N])
{
    // Hiding comes first, so a column without a rule stays out of the grid even when replaced SQL
    // brings new ones.
    for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
    int index = 0;
    for (const TColumnRule& r : rules) {
        TField* f = ds->FindField(QLatin1String(r.name));
        if (!f) continue;
        f->SetVisible(true);
        if (r.label) f->SetDisplayLabel(QString::fromUtf8(r.label));
        if (r.format) f->DisplayFormat = QLatin1String(r.format);
        // The index advances for found fields alone, so a missing column leaves no gap: if the
        // second rule has no field, the third rule's field gets index 1.
        f->SetIndex(index++);
    }
}

// Compares without regard to case, so the spelling used in the SQL or in the table definition does
// not matter.
bool Is(const TField* f, const char* name) { return f->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

}  // namespace

TfrmBauteil::TfrmBauteil(QWidget* owner, TZConnection* db)
    : TForm(owner, QStringLiteral("frmBauteil")), d(&qry, QStringLiteral("d")), db_(db)
{
    SetCaption(QStringLiteral("Inventarliste"));
    struct Q {
        TZReadOnlyQuery* q;
        const char* name;
        const char* sql;
    };
    // The left joins keep a variant without stock as one row with an empty Menge, and repeat a
    // variant for each of its stock rows. GPreis is computed per row: EPreis 0.25 and Menge 40
    // give 10, while an empty Menge gives an empty GPreis. The condition 0=1 delivers columns but
    // no rows, so qryDoku stays empty until its SQL is replaced.
    const Q queries[] = {
        {&qry, "qry",
         "SELECT b.ID AS BID, b.Bezeichnung AS BBez, v.*,\n"
         "k.Menge, k.MengeV, k.MengeMin, k.Haltbar, k.Kiste_ID, k.LagerNr,\n"
         "v.EPreis*k.Menge AS GPreis,\n"
         "NULL AS Inv_Menge, NULL AS Inv_Wert, NULL AS Inv_Datum, NULL AS Inv_Name\n"
         "FROM bauteilvariante v\n"
         "LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)\n"
         "LEFT JOIN bauteilkiste k  ON (k.BauteilVariante_ID = v.ID)\n"
         "ORDER BY BBez, Bezeichnung"},
        {&qryLBew, "qryLBew",
         "SELECT w.ID, b.Bezeichnung AS BBez, v.Bezeichnung AS VBez, g.Bezeichnung AS GBez, k.Bezeichnung AS KBez, "
         "l.LagerNr, v.ArtikelNr, v.ArtikelNr2, v.Barcode,\n"
         "  w.Bestellen_ID, w.Projekt_ID, w.UserName, w.ComputerName, w.Grund, w.PMMenge, w.Menge, w.Datum, w.AendDatum, "
         "w.Bauteil_ID, w.BauteilVariante_ID\n"
         " FROM bauteilbewegung w\n"
         "LEFT JOIN bauteil b ON (b.ID = w.Bauteil_ID)\n"
         "LEFT JOIN bauteilvariante v ON (v.ID = w.BauteilVariante_ID)\n"
         "LEFT JOIN bauteilkiste l ON (l.ID = w.BauteilKiste_ID)\n"
         "LEFT JOIN kiste k ON (k.ID = l.Kiste_ID)\n"
         "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)\n"
         "ORDER BY w.ID DESC"},
        {&qryDoku, "qryDoku", "SELECT * FROM doku WHERE 0=1"},
        {&qryBarc, "qryBarc",
         "SELECT b.ID AS BID, b.Bezeichnung AS BBez, l.*, l.EPreis*l.Menge AS GPreis\n"
         "FROM bauteil b, bauteilvariante l"},
    };
    for (const Q& q : queries) {
        q.q->Name = QLatin1String(q.name);
        q.q->Connection = db_;
        q.q->BeforeOpen = qryBeforeOpen;
        q.q->SQL.SetText(QString::fromUtf8(q.sql));
        // The hook uses spPrint, which is created further down, so no query may be opened before
        // the constructor has built the button.
        q.q->AfterOpen = [this](TDataSet* ds) {
            Configure(ds);
            spPrint->setEnabled(true);
        };
    }
    auto* lay = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    spPrint = formbuild::Button(this, "spPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    spPrint->setEnabled(false);
    bar->addWidget(spPrint);
    bar->addStretch(1);
    lay->addLayout(bar);
    grd = new TDBGrid(this, QStringLiteral("grd"));
    grd->SetDataSource(&d);
    grd->SetReadOnly(true);
    grd->SetOptions((grd->Options() & ~dgEditing) | dgRowHighlight);
    grd->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grd->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grd->OnDblClick = [this](TDBGrid*) { SetModalResult(mrOK); };
    lay->addWidget(grd, 1);
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    lay->addLayout(bottom);
    SetButtonResult(btnClose, mrCancel);
    connect(spPrint, &QToolButton::clicked, this, [this] { CallGuarded([&] { spPrintClick(); }); });
    SetFormFontHeight(this);
    resize(1000, 560);
    FormCreated();
}

// The AfterOpen hooks capture this form, so they are dropped before the queries are closed and the
// members go.
TfrmBauteil::~TfrmBauteil()
{
    for (TZReadOnlyQuery* q : {&qry, &qryLBew, &qryDoku, &qryBarc}) {
        q->AfterOpen = nullptr;
        q->Close();
    }
}

// The cast relies on d holding a TZReadOnlyQuery. The constructor and Use guarantee that; code
// that sets the public d directly has to keep to the same type.
TZReadOnlyQuery* TfrmBauteil::Shown() const { return static_cast<TZReadOnlyQuery*>(d.DataSet()); }

// Only redirects the grid. Call it before the window is shown, because showEvent is what opens the
// query.
void TfrmBauteil::Use(TZReadOnlyQuery* query) { d.SetDataSet(query); }

// Reads a name once per table and ID and then answers from names_, under keys such as "kiste:12".
// A missing row is remembered as an empty name too, so it is not asked for again. A name changed
// in the database meanwhile is not noticed by this form.
QString TfrmBauteil::LookupName(const QString& table, qint64 id)
{
    if (id <= 0) return {};
    const QString key = table + QLatin1Char(':') + QString::number(id);
    auto it = names_.find(key);
    if (it != names_.end()) return *it;
    auto q = CreateROQuery(db_);
    // The table is one of the few named below, never text from data.
    q->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM ") + table + QStringLiteral(" WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    const QString name = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    names_.insert(key, name);
    return name;
}

// Runs after each opening, so the column rules and text handlers are put on the fields of that
// opening.
void TfrmBauteil::Configure(TDataSet* ds)
{
    if (ds == &qry) ApplyRules(ds, kInventory);
    else if (ds == &qryLBew) ApplyRules(ds, kMovements);
    else if (ds == &qryDoku) ApplyRules(ds, kDocuments);
    else ApplyRules(ds, kBarcodes);
    // The returned handler runs long after this method has ended, hence the table name is captured
    // by value.
    auto byName = [this](const QString& table) {
        return [this, table](TField* f, QString& text, bool) { text = f->IsNull() ? QString() : LookupName(table, f->AsLargeInt()); };
    };
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        if (Is(f, "Gehause_ID")) f->OnGetText = byName(QStringLiteral("gehause"));
        else if (Is(f, "Kiste_ID")) f->OnGetText = byName(QStringLiteral("kiste"));
        else if (Is(f, "Adr_ID")) f->OnGetText = byName(QStringLiteral("adr"));
        else if (Is(f, "Bestellen_ID")) f->OnGetText = byName(QStringLiteral("bestellen"));
        else if (Is(f, "Projekt_ID")) f->OnGetText = byName(QStringLiteral("projekt"));
        else if (Is(f, "SMD")) f->OnGetText = qJaNeinGetText;
        else if (Is(f, "AendDatum")) f->OnGetText = qAendDatumGetText;
        else if (Is(f, "Bemerkung")) f->OnGetText = qBeschreibungGetText;
        else if (Is(f, "Datum")) f->OnGetText = qDatumGetText;
        else if (Is(f, "Handbuch") && SharedTextHandlers().HandbuchGetText) f->OnGetText = SharedTextHandlers().HandbuchGetText;
        else if (Is(f, "BWare") || Is(f, "RoHS") || Is(f, "Art") || Is(f, "OptA") || Is(f, "OptB") || Is(f, "OptC")) {
            // These six columns share one text handler, and the Tag is what differs between them.
            // A further column of this kind needs both its own Tag and an entry in the condition
            // above.
            f->Tag = Is(f, "BWare") ? 67 : Is(f, "RoHS") ? 63 : Is(f, "Art") ? 84 : Is(f, "OptA") ? 124 : Is(f, "OptB") ? 125 : 126;
            f->OnGetText = qslLanguageGetText;
        }
    }
}

// A query that is already open is left as it is, including its current row. Showing the window
// again therefore neither reads the list anew nor jumps back to StartID.
void TfrmBauteil::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    TZReadOnlyQuery* q = Shown();
    if (!q || q->Active()) return;
    CallGuarded([&] {
        q->Open();
        if (StartID <= 0) return;
        const char* key = q->FindField(QStringLiteral("BID")) ? "BID" : q->FindField(QStringLiteral("Bauteil_ID")) ? "Bauteil_ID" : nullptr;
        if (!key) return;
        // The lists run over every part (the journal over millions of rows) and are read in blocks
        // as the grid scrolls: a search for a part the list does not hold would read them all.
        const qint64 newest = NewestRowOf(q);
        // A positive value is the ID of the row to go to, a negative one asks for a search by
        // part, and 0 leaves the list at its start. If the newest movement of the part is 900, the
        // journal is read no further than row 900.
        const bool found = newest > 0 ? q->Locate(QStringLiteral("ID"), newest)
                           : newest < 0 ? q->Locate(QLatin1String(key), StartID)
                                        : false;
        if (found) grd->scrollTo(grd->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
}

// Lets the server answer with one aggregate value instead of fetching list rows. It reads StartID
// itself, so the caller must have checked that one is set.
qint64 TfrmBauteil::NewestRowOf(TZReadOnlyQuery* q)
{
    // Only the two lists whose rows and order are known: the journal (newest first) and the inventory.
    if (q != &qryLBew && q != &qry) return -1;
    // Once the list is sorted differently, the newest movement need not come first, so the plain
    // search is used.
    if (!q->SortedFields().isEmpty()) return -1;
    auto c = CreateROQuery(db_);
    if (q == &qryLBew) {
        c->SQL.SetText(QStringLiteral("SELECT MAX(ID) FROM bauteilbewegung WHERE Bauteil_ID = :ID"));
    } else {
        // The inventory is ordered by names: only whether the part is listed at all is asked.
        c->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM bauteilvariante WHERE Bauteil_ID = :ID"));
    }
    c->ParamByName(QStringLiteral("ID"))->SetValue(StartID);
    c->Open();
    // MAX over no rows still returns one row, holding NULL; the null test turns that into 0.
    const qint64 v = c->IsEmpty() || c->Fields(0)->IsNull() ? 0 : c->Fields(0)->AsLargeInt();
    // A count of 3 becomes -1, so showEvent searches by part; a count of 0 stays 0 and spares
    // reading the whole inventory in vain.
    if (q == &qry) return v > 0 ? -1 : 0;
    return v;
}

// Returns an empty path, and writes nothing, while the list is not open.
QString TfrmBauteil::spPrintClick()
{
    TRACE(QStringLiteral("TfrmBauteil.spPrintClick"));
    TZReadOnlyQuery* q = Shown();
    if (!q || !q->Active()) return {};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restoring in a destructor resets the wait cursor on every way out, an exception from the
    // export included.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    QString name = Caption();
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    // A fresh file of the user's own: a shared folder must not offer a name to plant a link on.
    const QString path = FreshOutputFile(AppContext().TempDir, name, QStringLiteral(".html"));
    TField* memo = q->FindField(QStringLiteral("Bemerkung"));
    // The display handler is kept before it is removed, so that it can be put back after the
    // export.
    const auto shown = memo ? memo->OnGetText : nullptr;
    if (memo) memo->OnGetText = nullptr;  // the full text in the page
    // Puts the handler back even if writing or opening the page throws; without a Bemerkung column
    // it does nothing.
    struct Back {
        TField* f;
        std::function<void(TField*, QString&, bool)> h;
        ~Back()
        {
            if (f) f->OnGetText = h;
        }
    } back{memo, shown};
    DataSetToHTML(q, Caption(), path);
    OpenPrintedPage(path);
    return path;
}
