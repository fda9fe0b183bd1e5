/*
 * Lists, edits and batch-creates rows of projekteinzel. EinzelListSQL() turns the filter into a
 * statement with named parameters, Reopen() runs it on the query q, and the handlers that Bind()
 * attaches in the constructor fill new rows, look up referenced names and arrange the columns
 * after an open. The setters work on the current row: they enter edit state when needed, write
 * references through SetId() and fetch prices, article numbers or the discount from the referenced
 * tables, but leave posting to a later step. CreateEinzelBatch() appends through the same query,
 * so the same handlers run, and sets SourceDefaultsOnly to keep the page's defaults out of its
 * rows.
 */
#include "devices/uEinzel.h"
#include "db/PageServices.h"

#include "common/FieldTexts.h"
#include "common/uErrMessages.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "db/uDatenbank.h"
#include "orders/uBestell.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "print/codes/Barcode.h"
#include "projects/uProjekt.h"

#include <QHash>
#include <cstring>

// The position in the array is the Status value stored in the row, so entries must not be
// reordered. A new row gets Status 0 in OnNewRecord and is therefore "Lager"; Status 4 is
// "geliefert".
const TEinzelStatus kEinzelStatus[7] = {
    {"L", "Lager", -1},           {"A", "Angebot", 0x00A0A0FF}, {"AG", "Angebot gesendet", 0x00A0FFFF},
    {"B", "bestellt", 0x00FFC0FF}, {"G", "geliefert", 0x00FFA0A0}, {"F", "fertig", 0x00A0FFA0},
    {"V", "verschrottet", 0x0082CAC9},
};

namespace {

// Reads an ID of the current row and folds every kind of "nothing" into 0: no dataset, closed, no
// row, unknown field or NULL. An empty list that is editing still counts as having a row, because
// a freshly appended first row already holds values the setters must compare with.
qint64 EinzelRowInt(TDataSet* ds, const char* field)
{
    if (!ds || !ds->Active() || (ds->IsEmpty() && !ds->IsEditing())) return 0;
    TField* f = ds->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Writes a field that users may not edit. The read-only flag is lifted for the one assignment and
// then put back as it was found, so it works the same whether or not AfterOpen has already locked
// the field.
void EinzelWriteReadOnly(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}

// An ID field: the value, or NULL for 0 (only when it is not NULL already).
void SetId(TDataSet* ds, const char* field, qint64 id)
{
    // The dataset must already be in edit or insert state here; callers go through EditIfNeeded()
    // or Append() first. Comparing before writing keeps an unchanged reference from being assigned
    // again.
    TField* f = ds->FieldByName(QLatin1String(field));
    if (id > 0) {
        if (f->IsNull() || f->AsLargeInt() != id) f->SetAsInteger(id);
    } else if (!f->IsNull()) {
        f->Clear();
    }
}

void EditIfNeeded(TDataSet* ds)
{
    if (!ds->IsEditing()) ds->Edit();
}

}  // namespace

// Builds the statement from independent conditions and collects the values to bind beside it.
// Numeric IDs go into the text directly, while barcode and search text travel as parameters, so
// quotes typed by a user cannot break the statement. With no filter on, the whole table is listed.
TEinzelSql EinzelListSQL(const TEinzelFilter& f, int kind)
{
    TEinzelSql out;
    QStringList lines{QStringLiteral("SELECT * FROM projekteinzel")};
    QString prefix = QStringLiteral(" WHERE ");
    // The first condition needs WHERE and later ones AND, so each block calls this once it has
    // written a condition. With project 7 and part 3 the text becomes "WHERE (Projekt_ID=7 )",
    // then "AND (Bauteil_ID=3 )", then the variant line.
    auto next = [&] { prefix = QStringLiteral(" AND "); };
    if (f.Projekt) {
        // The value 0 means "no project", and rows store that as NULL because SetId() clears the
        // field. The extra IS NULL branch is what finds them, since Projekt_ID=0 is not true for
        // NULL. Part and variant below follow the same rule.
        lines << prefix + QStringLiteral("(Projekt_ID=%1").arg(f.P)
              << (f.P == 0 ? QStringLiteral("  OR Projekt_ID IS NULL)") : QStringLiteral(")"));
        next();
    }
    if (f.Bauteil) {
        lines << prefix + QStringLiteral("(Bauteil_ID=%1").arg(f.B)
              << (f.B == 0 ? QStringLiteral("  OR Bauteil_ID IS NULL)") : QStringLiteral(")"));
        // Called before the variant line, because part and variant are two conditions of one
        // filter and the second already needs AND.
        next();
        lines << prefix + QStringLiteral("(BauteilVariante_ID=%1").arg(f.V)
              << (f.V == 0 ? QStringLiteral("  OR BauteilVariante_ID IS NULL)") : QStringLiteral(")"));
    }
    if (f.Barcode) {
        lines << prefix + QStringLiteral("(Barcode= :Barcode ")
              << (f.Code.isEmpty() ? QStringLiteral("  OR Barcode IS NULL)") : QStringLiteral(")"));
        out.Params << qMakePair(QStringLiteral("Barcode"), QVariant(f.Code));
        next();
    }
    // An empty search or a bare "**" adds no condition. Otherwise a row passes when any one of the
    // nine columns matches; the first column opens the bracket and the last closes it, so the OR
    // chain cannot swallow the AND conditions before it.
    if (f.Text && !f.Search.isEmpty() && f.Search != QLatin1String("**")) {
        // The typed text is literal; only "*" is a wildcard.
        const QString like = QStringLiteral(" LIKE :Like1") + LikeEscapeClause(kind);
        const char* const cols[] = {"Bezeichnung", "Bemerkung", "Service", "Variante", "ArtikelNr",
                                    "Barcode",     "SNr",       "GNr",     "FVersion"};
        bool first = true;
        for (const char* c : cols) {
            lines << (first ? prefix + QLatin1Char('(') : QStringLiteral("  OR ")) + QLatin1String(c) + like;
            first = false;
        }
        lines.last() += QStringLiteral(" )");
        // All column comparisons name the same parameter, so the pattern is bound once.
        out.Params << qMakePair(QStringLiteral("Like1"), QVariant(LikeFromSearch(f.Search, true)));
    }
    lines << QStringLiteral(" ORDER BY SNr, GNr, Bezeichnung");
    out.Text = lines.join(QLatin1Char('\n'));
    return out;
}

// ---- the list ---------------------------------------------------------------

TEinzelList::TEinzelList(TZConnection* connection, QObject* parent)
    : QObject(parent), Conn(connection), q(std::make_unique<TZQuery>(QStringLiteral("qPEinzel")))
{
    q->Connection = connection;
    // A statement that returns no rows stands in until Reopen() sets the real one.
    q->SQL.SetText(QStringLiteral("SELECT * FROM projekteinzel\nWHERE 0=1"));
    // These columns are not in the table; OnCalcFields fills them with the texts behind the ID
    // columns.
    for (const char* n : {"Projekt", "Bauteil", "BauteilVariante", "Adr", "AdrK", "Kosten", "KostenPos"})
        q->AddCalculatedField(QLatin1String(n), TFieldType::ftString, 100);
    Bind();
}

TEinzelList::~TEinzelList() = default;

qint64 TEinzelList::ID() const { return EinzelRowInt(q.get(), "ID"); }

QString TEinzelList::NameOf(const char* table, qint64 id)
{
    // One query per referenced row and open, not one per painted cell.
    if (id <= 0) return {};
    // The table is part of the key because IDs repeat across tables: address 17 is "adr.17",
    // project 17 "projekt.17". Adr and AdrK both read the table adr and so share entries.
    const QString key = QLatin1String(table) + QLatin1Char('.') + QString::number(id);
    if (auto it = names_.constFind(key); it != names_.constEnd()) return *it;
    auto r = CreateROQuery(Conn);
    r->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM %1 WHERE ID=:ID").arg(QLatin1String(table)));
    r->ParamByName(QStringLiteral("ID"))->SetValue(id);
    r->Open();
    const QString name = r->IsEmpty() ? QString() : r->Fields(0)->AsString();
    // An ID without a row is cached as an empty name too, so it is not queried again. Reopen()
    // empties the cache, which is when renamed records show their new text.
    names_.insert(key, name);
    return name;
}

void TEinzelList::Bind()
{
    TDataSet* ds = q.get();
    ds->BeforeOpen = qryBeforeOpen;
    ds->BeforeClose = qryBeforeClose;
    ds->BeforeRefresh = qryBeforeRefresh;
    ds->BeforeCancel = qryBeforeCancel;
    ds->BeforePost = qryBeforePost;
    // Runs for each appended row. Status is read-only in the list and has to be written through
    // the helper. The page's part and variant come last and are skipped for batches; a variant is
    // taken only together with a part, as it belongs to one.
    ds->OnNewRecord = [this](TDataSet* d) {
        d->DisableControls();
        EinzelWriteReadOnly(d->FieldByName(QStringLiteral("Status")), 0);
        d->FieldByName(QStringLiteral("Menge"))->SetAsFloat(1);
        d->EnableControls();
        if (SourceDefaultsOnly || !DeviceDefaults) return;
        qint64 part = 0, variant = 0;
        DeviceDefaults(part, variant);
        if (part > 0) {
            d->FieldByName(QStringLiteral("Bauteil_ID"))->SetAsInteger(part);
            if (variant > 0) d->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(variant);
        }
    };
    ds->OnCalcFields = [this](TDataSet* d) {
        struct TPair {
            const char* text;
            const char* id;
            const char* table;
        };
        static const TPair pairs[] = {{"Projekt", "Projekt_ID", "projekt"},      {"Bauteil", "Bauteil_ID", "bauteil"},
                                      {"BauteilVariante", "BauteilVariante_ID", "bauteilvariante"},
                                      {"Adr", "Adr_ID", "adr"},                  {"AdrK", "AdrK_ID", "adr"},
                                      {"Kosten", "Kosten_ID", "kosten"},         {"KostenPos", "KostenPos_ID", "kostenpos"}};
        for (const TPair& p : pairs) {
            TField* text = d->FindField(QLatin1String(p.text));
            TField* id = d->FindField(QLatin1String(p.id));
            if (!text || !id) continue;
            if (id->IsNull()) {
                text->Clear();
                continue;
            }
            // The project text can come from the page's hook; without the hook, and for the other
            // six columns, the Bezeichnung of the referenced row is used. strcmp is needed because
            // p.text is a plain char pointer and == would compare addresses.
            QString t = std::strcmp(p.text, "Projekt") == 0 && ProjektText ? ProjektText(id->AsLargeInt())
                                                                           : NameOf(p.table, id->AsLargeInt());
            if (t.isEmpty()) text->Clear();
            else text->SetAsString(t);
        }
    };
    ds->BeforeDelete = [this](TDataSet* d) {
        // The hook is asked before the cascade, so that a refused delete leaves the history
        // entries and pictures alone. Without a hook, deleting is allowed.
        if (DeleteAllowed && !DeleteAllowed()) {
            ErrMsgClear();
            Abort();
        }
        // The unit goes with its history entries and their pictures, in one transaction.
        qryBeforeDeleteCascade(d, *StandardCascade(QStringLiteral("qPEinzel")));
    };
    auto after = [this](TDataSet*) {
        if (AfterChange) AfterChange();
    };
    ds->AfterPost = after;
    ds->AfterCancel = after;
    ds->AfterDelete = after;
    ds->AfterOpen = [this](TDataSet* d) {
        // The list's columns in their order, the hidden ones behind.
        int at = 0;
        // The target position advances only for fields that exist, so a column missing from the
        // table leaves no gap in the order.
        for (const char* n : {"ID", "Projekt", "Projekt_ID", "Bauteil", "Bauteil_ID", "BauteilVariante", "BauteilVariante_ID",
                              "Adr", "Adr_ID", "AdrK", "AdrK_ID", "Kosten", "Kosten_ID", "KostenPos", "KostenPos_ID",
                              "Kiste_ID", "Foto_ID", "Status", "Bezeichnung", "Bemerkung", "Menge", "EPreis", "Rabatt",
                              "GPreis", "Variante", "ArtikelNr", "Barcode", "SNr", "GNr", "FVersion", "Bearbeiter",
                              "BearbeiterD", "Pruefer", "PrueferD", "DLief", "Service", "ServiceD", "Handbuch", "Info",
                              "Kennz", "OptA", "OptB", "OptC", "AendDatum", "IDGUID", "IDGUIDT"})
            if (TField* f = d->FindField(QLatin1String(n))) d->MoveField(f, at++);
        static const QStringList shown{"Projekt", "Bauteil", "BauteilVariante", "Adr", "Status", "Bezeichnung",
                                       "Bemerkung", "SNr", "GNr", "FDatum", "FVersion", "Bearbeiter", "BearbeiterD", "DLief"};
        // Visibility is set on every field, not just the known ones: the statement selects *, and
        // a column added to the table later stays hidden until it is named in the list above.
        for (int i = 0; i < d->FieldCount(); ++i) {
            TField* f = d->Fields(i);
            f->SetVisible(shown.contains(f->FieldName(), Qt::CaseInsensitive));
        }
        // GPreis is locked because it is derived from quantity, unit price and discount below;
        // Status is locked too, which is why OnNewRecord writes it through EinzelWriteReadOnly().
        for (const char* n : {"ID", "Foto_ID", "Status", "GPreis", "IDGUID", "IDGUIDT"})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetReadOnly(true);
        // The list names its project only on purpose: a unit may be made from a part alone.
        if (TField* f = d->FindField(QStringLiteral("Projekt_ID"))) f->SetRequired(false);
        for (const auto& [n, label] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Kiste_ID", "Kiste"}, {"Pruefer", "Prüfer"}, {"PrueferD", "PrüferD"}, {"DLief", "Lieferung"}})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayLabel(QString::fromUtf8(label));
        for (const char* n : {"BearbeiterD", "PrueferD", "DLief", "ServiceD", "FDatum"})
            if (TField* f = d->FindField(QLatin1String(n))) {
                f->OnGetText = qDatumGetText;
                f->OnSetText = qDatumSetText;
            }
        for (const char* n : {"Bemerkung", "Service"})
            if (TField* f = d->FindField(QLatin1String(n))) f->OnGetText = qBeschreibungGetText;
        if (TField* f = d->FindField(QStringLiteral("AendDatum"))) f->OnGetText = qAendDatumGetText;
        for (const auto& [n, fmt] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Menge", "0.####"}, {"EPreis", "0.00###"}, {"Rabatt", "0.0##"}, {"GPreis", "0.00###"}})
            if (TField* f = d->FindField(QLatin1String(n))) f->DisplayFormat = QLatin1String(fmt);
        for (const auto& [n, w] : std::initializer_list<std::pair<const char*, int>>{
                 {"Projekt", 20}, {"Bauteil", 16}, {"BauteilVariante", 18}, {"Adr", 18}, {"Status", 12},
                 {"Bezeichnung", 20}, {"Bemerkung", 20}, {"SNr", 10}, {"GNr", 12}, {"FVersion", 10},
                 {"Bearbeiter", 12}, {"BearbeiterD", 10}, {"DLief", 10}})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayWidth(w);
        TField* menge = d->FindField(QStringLiteral("Menge"));
        TField* preis = d->FindField(QStringLiteral("EPreis"));
        TField* rabatt = d->FindField(QStringLiteral("Rabatt"));
        TField* gpreis = d->FindField(QStringLiteral("GPreis"));
        // A change of quantity, unit price or discount recalculates the total. Rabatt is optional:
        // when the field does not exist, no handler is attached to it and a null pointer is passed
        // to CalcPreisSumme(). The field pointers are looked up again at each open, so the
        // handlers refer to the current fields.
        if (menge && preis && gpreis)
            for (TField* f : {menge, preis, rabatt})
                if (f) f->OnChange = [menge, preis, rabatt, gpreis](TField*) { CalcPreisSumme(preis, menge, rabatt, gpreis); };
        d->NotifyLayoutChange();
        if (AfterChange) AfterChange();
    };
}

// Has two modes. With any positive ID the caller decides: the project and part filters follow the
// IDs, and the barcode and text filters are switched off. With all three 0 the switches stay as
// they are and only their values are taken from the current row, so a filter just switched on
// applies to the unit the user stands on.
void TEinzelList::DoOpen(qint64 P, qint64 B, qint64 V)
{
    TRACE(QStringLiteral("DoOpenPEinzel"));
    if (P > 0 || B > 0 || V > 0) {
        Filter.P = P;
        Filter.B = B;
        Filter.V = V;
        Filter.Projekt = P > 0;
        Filter.Bauteil = B > 0;
        Filter.Barcode = false;
        Filter.Text = false;
    } else {
        Filter.P = EinzelRowInt(q.get(), "Projekt_ID");
        Filter.B = EinzelRowInt(q.get(), "Bauteil_ID");
        Filter.V = EinzelRowInt(q.get(), "BauteilVariante_ID");
    }
    // Has to be read before Reopen() closes the query, as the current row is gone afterwards. With
    // no row the code is empty, and the barcode filter then also matches units whose Barcode is
    // NULL.
    Filter.Code = q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("Barcode"))->AsString() : QString();
    Reopen();
}

// Saves, closes, rebuilds and opens in that order. The pending edit is posted first so it is not
// lost with the close, and the ID is read after that post, so a newly inserted unit can be found
// again as well.
void TEinzelList::Reopen()
{
    qint64 keep = 0;
    if (q->Active()) {
        if (q->IsEditing()) q->Post();
        keep = ID();
        q->Close();
    }
    names_.clear();
    const TEinzelSql sql = EinzelListSQL(Filter, Conn->Kind());
    q->SQL.SetText(sql.Text);
    for (const auto& p : sql.Params) q->ParamByName(p.first)->SetValue(p.second);
    q->SetReadOnly(ReadOnlyMode);
    // Controls stay disabled until the old row is located, so they do not show the jump through
    // the first row. The catch branch enables them again before passing the error on, because each
    // disable needs its enable.
    q->DisableControls();
    try {
        q->Open();
        if (keep > 0) q->Locate(QStringLiteral("ID"), keep);
    } catch (...) {
        q->EnableControls();
        throw;
    }
    q->EnableControls();
}

void TEinzelList::CheckPost()
{
    TRACE(QStringLiteral("CheckPostEinzelgerat"));
    // The unit is posted before its history, so the unit's own changes are stored even when the
    // history service is not there and only a message results.
    if (q->Active() && q->IsEditing()) q->Post();
    const THistoryService& history = PageServices().History;
    if (!history.HistoryList) return ReportMissingService(QStringLiteral("History"), QStringLiteral("HistoryList"));
    if (TDataSet* h = history.HistoryList(3))
        if (h->Active() && h->IsEditing()) h->Post();
}

// Adds up GPreis over the project's positions, limited to the variants selected in the project
// itself. It only reads; SetProjekt() decides whether the result reaches the unit.
double TEinzelList::ProjektPreis(qint64 id) const
{
    if (id <= 0) return 0;
    QStringList variants;
    {
        auto r = CreateROQuery(Conn);
        r->SQL.SetText(QStringLiteral("SELECT Variante FROM projekt WHERE ID=:ID"));
        r->ParamByName(QStringLiteral("ID"))->SetValue(id);
        r->Open();
        if (!r->IsEmpty() && !r->Fields(0)->AsString().isEmpty()) variants = SplitVariantSelection(r->Fields(0)->AsString());
    }
    TPosModel model;
    model.Fill(Conn, id);
    // The quantity sum is selected as well, but only the first column is used for the result.
    QStringList lines{QStringLiteral("SELECT SUM(GPreis), SUM(Menge) FROM projektpos "),
                      QStringLiteral("WHERE Projekt_ID=:P") + model.GetSQL(0, QString())};
    auto r = CreateROQuery(Conn);
    QList<QPair<QString, QVariant>> params{{QStringLiteral("P"), id}};
    if (!variants.isEmpty()) {
        // The variants form one bracketed OR group, so they narrow the project condition instead
        // of bypassing it. An empty entry stands for positions without a variant, stored as NULL
        // or ''. For the selection "A" and "" the group reads "Variante LIKE :Like0" or "(Variante
        // IS NULL OR Variante='')". The index in the parameter name keeps the patterns apart.
        lines << QStringLiteral("AND (");
        for (int i = 0; i < variants.size(); ++i) {
            const QString prefix = i == 0 ? QString() : QStringLiteral("OR");
            if (variants[i].isEmpty()) {
                lines << prefix + QStringLiteral(" (Variante IS NULL OR Variante='')");
            } else {
                const QString name = QStringLiteral("Like%1").arg(i);
                lines << prefix + QStringLiteral(" Variante LIKE :") + name + LikeEscapeClause(Conn->Kind());
                params << qMakePair(name, QVariant(QLatin1Char('%') + LikeEscape(variants[i]) + QLatin1Char('%')));
            }
        }
        lines << QStringLiteral(")");
    }
    // NULL needs its own branch: NOT (NULL IN (5,6)) is NULL in SQL, not true, so positions
    // without a status would drop out of the sum.
    lines << QStringLiteral("AND (NOT (Status IN (5,6)) OR Status IS NULL)");
    r->SQL.SetText(lines.join(QLatin1Char('\n')));
    for (const auto& p : params) r->ParamByName(p.first)->SetValue(p.second);
    r->Open();
    // SUM over no rows returns one row holding NULL, hence the check on the field and not just on
    // the result being empty.
    return r->IsEmpty() || r->Fields(0)->IsNull() ? 0 : r->Fields(0)->AsFloat();
}

void TEinzelList::SetProjekt(qint64 id)
{
    TRACE(QStringLiteral("TfrmMain.cboPEProjektChange"));
    TDataSet* d = q.get();
    if (!d->Active()) return;
    if (id < 0) id = 0;
    if (id != EinzelRowInt(d, "Projekt_ID")) {
        EditIfNeeded(d);
        // Cost and cost position are cleared with the project, as they were chosen for the old
        // one. This happens only when the project really changes.
        for (const char* n : {"Projekt_ID", "Kosten_ID", "KostenPos_ID"}) SetId(d, n, 0);
        SetId(d, "Projekt_ID", id);
    }
    // Runs for an unchanged project too, so choosing the same project again refreshes the price. A
    // sum of 0 leaves the existing EPreis alone, and the row may not be in edit state yet, hence
    // the second check.
    if (id > 0) {
        const double sum = ProjektPreis(id);
        if (sum > 0) {
            EditIfNeeded(d);
            d->FieldByName(QStringLiteral("EPreis"))->SetAsFloat(sum);
        }
    }
}

void TEinzelList::SetVariante(qint64 id)
{
    TRACE(QStringLiteral("TfrmMain.cboPECaseChange"));
    TDataSet* d = q.get();
    if (!d->Active()) return;
    if (id < 0) id = 0;
    if (id == EinzelRowInt(d, "BauteilVariante_ID")) return;
    EditIfNeeded(d);
    // Removing the variant keeps the unit price and article number already in the row.
    if (id == 0) {
        SetId(d, "BauteilVariante_ID", 0);
        return;
    }
    SetId(d, "BauteilVariante_ID", id);
    auto r = CreateROQuery(Conn);
    r->SQL.SetText(QStringLiteral("SELECT VPreis, ArtikelNr FROM bauteilvariante WHERE ID=:ID"));
    r->ParamByName(QStringLiteral("ID"))->SetValue(id);
    r->Open();
    // An ID without a matching row stays set, while price and article number keep their old
    // values. When the row exists, both are copied as they are, NULL included.
    if (r->IsEmpty()) return;
    d->FieldByName(QStringLiteral("EPreis"))->SetValue(r->Fields(0)->Value());
    d->FieldByName(QStringLiteral("ArtikelNr"))->SetValue(r->Fields(1)->Value());
}

void TEinzelList::SetBauteil(qint64 id)
{
    TRACE(QStringLiteral("TfrmMain.cboPEBauteilChange"));
    TDataSet* d = q.get();
    if (!d->Active()) return;
    if (id < 0) id = 0;
    if (id == EinzelRowInt(d, "Bauteil_ID")) return;
    EditIfNeeded(d);
    SetId(d, "Bauteil_ID", id);
    qint64 only = 0;
    if (id > 0) {
        auto r = CreateROQuery(Conn);
        // The aggregates return a single row even for a part without variants. When the count is
        // 1, MAX(ID) is that one variant's ID; with 0 or several variants nothing is chosen and
        // the field is cleared.
        r->SQL.SetText(QStringLiteral("SELECT MAX(ID) AS ID, COUNT(ID) AS CNT FROM bauteilvariante WHERE Bauteil_ID = :ID"));
        r->ParamByName(QStringLiteral("ID"))->SetValue(id);
        r->Open();
        if (!r->IsEmpty() && r->Fields(1)->AsInteger() == 1) only = r->Fields(0)->AsLargeInt();
    }
    // Goes through SetVariante() so that price and article number come along with the automatic
    // choice. The hook follows last, when the row already holds its final variant.
    if (only > 0) SetVariante(only);
    else SetId(d, "BauteilVariante_ID", 0);
    if (VariantChanged) VariantChanged();
}

void TEinzelList::SetPicked(qint64 part, qint64 variant)
{
    TRACE(QStringLiteral("TfrmMain.spPEBauteilClick"));
    TDataSet* d = q.get();
    if (!d->Active() || (part == EinzelRowInt(d, "Bauteil_ID") && variant == EinzelRowInt(d, "BauteilVariante_ID"))) return;
    // Both IDs are written directly and not through SetBauteil() and SetVariante(), which could
    // select another variant or overwrite the article number.
    EditIfNeeded(d);
    SetId(d, "Bauteil_ID", part);
    SetId(d, "BauteilVariante_ID", variant);
    auto r = CreateROQuery(Conn);
    r->SQL.SetText(QStringLiteral("SELECT Bezeichnung, Barcode, ArtikelNr, VPreis, Art FROM bauteilvariante WHERE ID=:ID"));
    r->ParamByName(QStringLiteral("ID"))->SetValue(variant);
    r->Open();
    TField* price = d->FieldByName(QStringLiteral("EPreis"));
    if (r->IsEmpty()) price->Clear();
    else price->SetValue(r->FieldByName(QStringLiteral("VPreis"))->Value());
    if (VariantChanged) VariantChanged();
}

void TEinzelList::SetAdresse(qint64 a, qint64 k)
{
    TRACE(QStringLiteral("TfrmMain.cboPEAdrChange"));
    TDataSet* d = q.get();
    if (!d->Active()) return;
    if (a < 0) a = 0;
    if (k < 0) k = 0;
    const qint64 oldA = EinzelRowInt(d, "Adr_ID");
    if (a == oldA && k == EinzelRowInt(d, "AdrK_ID")) return;
    // In an empty list, choosing an address starts a new unit; otherwise the current row is
    // edited.
    if (d->IsEmpty() && !d->IsEditing()) d->Append();
    else EditIfNeeded(d);
    // Switching the address drops even a contact passed in the same call, so selecting both takes
    // a second call with the same address. Removing the address (0) leaves the discount as it is.
    if (a != oldA) {
        // Another customer: their discount, none of the old customer's contacts.
        k = 0;
        if (a > 0) {
            auto r = CreateROQuery(Conn);
            r->SQL.SetText(QStringLiteral("SELECT Rabatt FROM adr WHERE ID=:ID"));
            r->ParamByName(QStringLiteral("ID"))->SetValue(a);
            r->Open();
            if (!r->IsEmpty()) d->FieldByName(QStringLiteral("Rabatt"))->SetValue(r->Fields(0)->Value());
        }
    }
    SetId(d, "Adr_ID", a);
    SetId(d, "AdrK_ID", k);
}

// ---- sources and batches ----------------------------------------------------

namespace {
QString VariantArtikelNr(TZConnection* c, qint64 v)
{
    if (v <= 0) return {};
    auto r = CreateROQuery(c);
    r->SQL.SetText(QStringLiteral("SELECT ArtikelNr FROM bauteilvariante WHERE ID=:ID"));
    r->ParamByName(QStringLiteral("ID"))->SetValue(v);
    r->Open();
    return r->IsEmpty() ? QString() : r->Fields(0)->AsString();
}
}  // namespace

TEinzelSource EinzelSourceOfVariant(TZConnection* c, qint64 varianteId)
{
    TEinzelSource s;
    auto r = CreateROQuery(c);
    // The left joins keep the variant in the result when it has no housing or its part is gone.
    // The values below are read by position, so the column order of this SELECT matters.
    r->SQL.SetText(QStringLiteral("SELECT v.Bauteil_ID, v.Bezeichnung, v.ArtikelNr, g.Bezeichnung AS Geh, b.Bezeichnung AS BBez\n"
                                  "FROM bauteilvariante v\n"
                                  "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)\n"
                                  "LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)\n"
                                  "WHERE v.ID=:ID"));
    r->ParamByName(QStringLiteral("ID"))->SetValue(varianteId);
    r->Open();
    if (r->IsEmpty()) return s;
    s.Variante = varianteId;
    s.Bauteil = r->Fields(0)->AsLargeInt();
    s.BauteilText = r->Fields(4)->AsString();
    s.ArtikelNr = r->Fields(2)->AsString();
    QString text = r->Fields(1)->AsString();
    // Builds the label from the parts that exist. "10k", article "R-103" and housing "0603" give
    // "10k (R-103) / 0603"; without a name it is "R-103 / 0603", and with nothing at all "-".
    if (!s.ArtikelNr.isEmpty()) text = text.isEmpty() ? s.ArtikelNr : text + QStringLiteral(" (") + s.ArtikelNr + QLatin1Char(')');
    const QString geh = r->Fields(3)->AsString();
    if (!geh.isEmpty()) text = text.isEmpty() ? geh : text + QStringLiteral(" / ") + geh;
    s.VarianteText = text.isEmpty() ? QStringLiteral("-") : text;
    return s;
}

TEinzelSource EinzelSourceOfOwner(TZConnection* c, qint64 projektId)
{
    TEinzelSource s;
    auto r = CreateROQuery(c);
    r->SQL.SetText(QStringLiteral("SELECT p.Bezeichnung, p.Bauteil_ID, p.BauteilVariante_ID, b.Bezeichnung AS BBez,\n"
                                  "  v.Bezeichnung AS VBez\n"
                                  "FROM projekt p\n"
                                  "LEFT JOIN bauteil b ON (b.ID = p.Bauteil_ID)\n"
                                  "LEFT JOIN bauteilvariante v ON (v.ID = p.BauteilVariante_ID)\n"
                                  "WHERE p.ID=:ID"));
    r->ParamByName(QStringLiteral("ID"))->SetValue(projektId);
    r->Open();
    // An unknown ID returns the untouched source, in which all IDs are 0. Projekt is filled only
    // after this check.
    if (r->IsEmpty()) return s;
    s.Projekt = projektId;
    s.ProjektText = r->Fields(0)->AsString();
    s.Bauteil = r->Fields(1)->AsLargeInt();
    s.Variante = r->Fields(2)->AsLargeInt();
    s.BauteilText = r->Fields(3)->AsString();
    s.VarianteText = r->Fields(4)->AsString();
    s.ArtikelNr = VariantArtikelNr(c, s.Variante);
    return s;
}

qint64 EinzelSerialStart(const QString& text)
{
    bool ok = false;
    // toLongLong reports failure for letters, empty text and numbers too large for 64 bits; these
    // and negative numbers start at 0. Base 10 is fixed, so a leading zero does not change how the
    // digits are read.
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok && v >= 0 ? v : 0;
}

int CreateEinzelBatch(TEinzelList& list, const TEinzelSource& src, const TEinzelBatch& b)
{
    TRACE(QStringLiteral("TfrmMain.mnEinzelgeratClick"));
    if (b.Count <= 0) return 0;
    TDataSet* d = list.q.get();
    if (!d->Active()) list.DoOpen(0, 0, 0);
    // Settles an edit already under way in the list before the batch begins, so that it does not
    // become part of the batch's transaction.
    d->CheckBrowseMode();
    qint64 serial = EinzelSerialStart(b.Serial);
    // Resets the flag on every way out, including the rethrow below. If it stayed set, rows added
    // by hand afterwards would no longer get the page's part and variant.
    struct TQuiet {
        TEinzelList& l;
        ~TQuiet() { l.SourceDefaultsOnly = false; }
    } quiet{list};
    list.SourceDefaultsOnly = true;
    TBarcodeContext ctx;
    ctx.DB = list.Conn;
    ctx.qPEinzel = d;
    int made = 0;
    try {
        // Declared inside the try block, so on an error the guard is destroyed, and the
        // uncommitted work with it, before the catch block reads the list again.
        TTransactionGuard tx(list.Conn);
        for (int i = 0; i < b.Count; ++i) {
            d->Append();
            // Part and variant come from the source alone, not from any page.
            SetId(d, "Projekt_ID", src.Projekt);
            SetId(d, "Bauteil_ID", src.Bauteil);
            SetId(d, "BauteilVariante_ID", src.Variante);
            if (!b.Version.isEmpty()) d->FieldByName(QStringLiteral("FVersion"))->SetAsString(b.Version);
            if (!b.Variante.isEmpty()) d->FieldByName(QStringLiteral("Variante"))->SetAsString(b.Variante);
            if (b.Bearbeitet.isValid()) d->FieldByName(QStringLiteral("BearbeiterD"))->SetAsDateTime(b.Bearbeitet.startOfDay());
            if (!b.Bearbeiter.isEmpty()) d->FieldByName(QStringLiteral("Bearbeiter"))->SetAsString(b.Bearbeiter);
            if (!src.ArtikelNr.isEmpty()) d->FieldByName(QStringLiteral("GNr"))->SetAsString(src.ArtikelNr);
            // The code is built from the unit's own ID, known after its first post.
            if (b.Barcode) FillSingleDeviceBarcode(d, ctx, false);
            // Numbers are written without leading zeros: "0042" with a count of 3 gives 42, 43 and
            // 44. Without a serial text the field is not touched, although the counter still runs.
            if (!b.Serial.isEmpty()) d->FieldByName(QStringLiteral("SNr"))->SetAsString(QString::number(serial));
            d->Post();
            ++serial;
            ++made;
        }
        tx.Commit();
    } catch (...) {
        // Nothing of the batch is stored: the list shows the stored rows again.
        if (d->IsEditing()) {
            auto cancel = d->BeforeCancel;
            d->BeforeCancel = nullptr;
            d->Cancel();
            d->BeforeCancel = cancel;
        }
        list.Reopen();
        throw;
    }
    return made;
}

bool StampHistoryVersion(TDataSet* h, const QString& field, const QString& ownerName)
{
    TRACE(QStringLiteral("TfrmMain.DBEdit54DblClick"));
    if (!h || !h->Active() || h->IsEmpty()) return false;
    TField* f = h->FindField(field);
    // Text already in the field is never overwritten, and an unknown field name counts as nothing
    // to do.
    if (!f || !f->AsString().isEmpty()) return false;
    if (ownerName.compare(QLatin1String("Vanto"), Qt::CaseInsensitive) != 0) return false;
    if (!h->IsEditing()) h->Edit();
    // The row is left in edit state; posting it is up to the caller.
    f->SetAsString(QStringLiteral("V") + QLatin1String(kProgramVersion));
    return true;
}
