/*
 * Supplies the handlers that datasets run before they open, post, delete, cancel, close or
 * refresh, and turns database errors into log entries and messages for the user. A handler stops
 * the operation by calling Abort. Deletes with dependent rows first ask, then look for references
 * that would refuse, and then clear references and remove rows and pictures in one transaction.
 * Errors are sorted by type and driver text, and a shared object remembers whether a message was
 * already shown and whether a booking was just committed, until the user's next key or mouse
 * press. The hooks and the main connection come from AppContext, which has to be filled before the
 * handlers are installed.
 */
#include "db/DatasetEvents.h"

#include <QHash>
#include "db/DbErrors.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"

#include <QDate>
#include <initializer_list>
#include <QMetaObject>
#include <QEvent>
#include <QObject>
#include <QCoreApplication>

namespace {
// The dataset's own connection comes first, so that a handler's extra statements run in the same
// transaction as the dataset's.
TZConnection* ConnectionOf(TDataSet* ds)
{
    if (auto* q = dynamic_cast<TZAbstractQuery*>(ds); q && q->Connection) return q->Connection;
    return AppContext().DB ? AppContext().DB : DefaultConnection();
}

QString Name(TDataSet* ds) { return ds ? ds->Name : QString(); }

// Blanks and control characters (codes up to 32) at both ends.
QString TrimControl(const QString& s)
{
    // The second loop stops at b, so a text of nothing but blanks gives an empty string and not a
    // negative length.
    int b = 0, e = int(s.size());
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

// The first n characters (code points, not UTF-16 units).
QString LeftChars(const QString& s, int n)
{
    // Cutting by code points never splits a surrogate pair. A letter, an emoji and a letter are 4
    // UTF-16 units but 3 code points, so n = 2 keeps the letter and the whole emoji.
    const QList<uint> cps = s.toUcs4();
    if (cps.size() <= n) return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), n);
}

int CharCount(const QString& s) { return int(s.toUcs4().size()); }

// Lifts a field's read-only flag for the scope and sets it back.
class TWritable {
public:
    // The former flag is remembered and set back in the destructor, so a field that was writable
    // stays writable and an exception in between cannot leave a protected field open. A null field
    // is accepted.
    explicit TWritable(TField* f) : f_(f), was_(f ? f->ReadOnly() : false) { if (f_) f_->SetReadOnly(false); }
    ~TWritable() { if (f_) f_->SetReadOnly(was_); }
private:
    TField* f_;
    bool was_;
};

class TControlsOff {
public:
    // The destructor balances the call even when an exception leaves the scope; otherwise the
    // bound controls would stay frozen. The dataset must not be null.
    explicit TControlsOff(TDataSet* ds) : ds_(ds) { ds_->DisableControls(); }
    ~TControlsOff() { ds_->EnableControls(); }
private:
    TDataSet* ds_;
};

bool HasColumn(TZConnection* c, const QString& table, const QString& column)
{
    for (const QString& n : c->TableColumns(table))
        if (n.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A table counts as present when the connection reports columns for it. The loops over DBTableList
// use this to pass over tables that this database does not have.
bool TableHere(TZConnection* c, const QString& table) { return !c->TableColumns(table).isEmpty(); }

// The n-th value binds to :Pn, starting at :P0. The same parameter may stand in the text several
// times and is still given once.
void Exec(TZConnection* c, const QString& sql, const QVariantList& values = {})
{
    auto q = CreateQuery(c);
    q->SQL.SetText(sql);
    // Positional values go in as named parameters P0, P1, ...
    for (int i = 0; i < values.size(); ++i) q->ParamByName(QStringLiteral("P%1").arg(i))->SetValue(values[i]);
    SQLExecute(*q);
}

// Reads the first column of the first row, so the statement has to be a COUNT(*) or similar; no
// row counts as 0.
qint64 CountRows(TZConnection* c, const QString& sql, const QVariantList& values)
{
    auto q = CreateROQuery(c);
    q->SQL.SetText(sql);
    for (int i = 0; i < values.size(); ++i) q->ParamByName(QStringLiteral("P%1").arg(i))->SetValue(values[i]);
    q->Open();
    const qint64 n = q->IsEmpty() ? 0 : q->Fields(0)->AsLargeInt();
    q->Close();
    return n;
}
}  // namespace

// ---- open -------------------------------------------------------------------

QString AdaptSqlToKind(const QString& sqlIn, int kind)
{
    QString sql = sqlIn;
    if (kind == 3) sql = PgLikeToILike(sql);
    static const QString orderBy = QStringLiteral("ORDER BY Bezeichnung");
    const int p = int(sql.indexOf(orderBy));  // 0-based; the rule counts from 1
    const int nocase = int(sql.indexOf(QLatin1String("COLLATE NOCASE")));
    // The clause is left alone when COLLATE NOCASE follows it, as it then already sorts without
    // case, and in a UNION, whose ORDER BY may name output columns but in general no expressions
    // such as UPPER().
    if (p + 1 > 10 && (nocase < 0 || nocase < p) && !sql.contains(QLatin1String("UNION"))) {
        QString replacement = QStringLiteral("ORDER BY UPPER(Bezeichnung)");
        if (sql.contains(QLatin1String("LEFT JOIN"))) {
            // With a join the bare column name could be ambiguous, so the alias is taken from the
            // last "FROM ". In "FROM bauteil b LEFT JOIN" the first blank after the table name is
            // followed by b, which gives UPPER(b.Bezeichnung). This relies on aliases of one
            // character.
            int from = int(sql.indexOf(QLatin1String("FROM ")));
            for (int next = from; next >= 0; next = int(sql.indexOf(QLatin1String("FROM "), from + 5))) from = next;
            // The alias is the one character behind the blank that ends the table name.
            const int blank = int(sql.indexOf(QLatin1Char(' '), from + 6));
            if (from >= 0 && blank >= 0 && blank + 1 < sql.size() - 1)
                replacement = QStringLiteral("ORDER BY UPPER(") + sql[blank + 1] + QStringLiteral(".Bezeichnung)");
        }
        sql.replace(p, orderBy.size(), replacement);
    }
    return sql;
}

void qryBeforeOpen(TDataSet* dataset)
{
    // Enter and exit are paired by hand because the exit carries the SQL text; each return path
    // therefore needs its own ErrMsgExit.
    ErrMsgEnter(QStringLiteral("qryBeforeOpen_") + Name(dataset));
    auto* q = dynamic_cast<TZAbstractQuery*>(dataset);
    if (!q) {
        ErrMsgExit();
        return;
    }
    // The kind comes from the protocol list and not from the connection's declared kind. A query
    // without a connection, or with a protocol outside the list, counts as 0 and gets no ILIKE.
    const int kind = q->Connection ? ProtocolListKind(q->Connection->Protocol) : 0;
    const QString before = q->SQL.Text();
    const QString after = AdaptSqlToKind(before, kind);
    if (after != before) q->SQL.SetText(after);
    // Values of password parameters never reach the SQL monitor.
    for (int i = 0; i < q->Params.Count(); ++i)
        if (q->Params[i]->Name().contains(QLatin1String("passw"), Qt::CaseInsensitive)) q->Params[i]->Secret = true;
    // Line feeds become blanks so that the statement fills one log line. It goes to the log when
    // debugging is on and no monitor shows it already.
    QString flat = after;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool monitor = AppContext().SqlMonitorActive && AppContext().SqlMonitorActive();
    if (!monitor && DebugMode >= 1) ErrMsgLog(flat, 0, 0);
    ErrMsgExit(flat);
}

// ---- post -------------------------------------------------------------------

void qryBeforePost(TDataSet* dataset)
{
    TRACE(QStringLiteral("qryBeforePost"));
    if (!dataset) return;
    // Read-only mode skips the clean-up of the texts, while the change stamps further down are set
    // in either case.
    if (!AppContext().ReadOnlyMode) {
        for (int i = 0; i < dataset->FieldCount(); ++i) {
            TField* f = dataset->Fields(i);
            if (f->DataType() != TFieldType::ftString || f->ReadOnly() || f->Calculated() || f->IsNull()) continue;
            QString s = TrimControl(f->AsString());
            // A text of blanks alone is stored as NULL, so "empty" has one form in the database.
            if (s.isEmpty()) {
                f->Clear();
                continue;
            }
            // Trimming came first, so leading blanks use up none of the length. The size is
            // compared in characters, and a size of 0 means no limit.
            if (f->Size() > 0 && CharCount(s) > f->Size()) s = LeftChars(s, f->Size());
            if (s != f->AsString()) f->SetAsString(s);
        }
    }
    TControlsOff off(dataset);
    // One time is taken for both stamps, so AendDatum and IDGUIDT of one post agree.
    const QDateTime now = QDateTime::currentDateTime();
    // A table without the column is simply passed over. The field ends up read-only whatever it
    // was before, because this handler alone is to write it.
    if (TField* f = dataset->FindField(QStringLiteral("AendDatum"))) {
        f->SetReadOnly(false);
        // The column may be a real date type or a number; a number takes the same moment as a
        // floating-point date.
        if (f->IsDateTimeType()) f->SetAsDateTime(now);
        else f->SetAsFloat(DateTimeToFloat(now));
        f->SetReadOnly(true);
    }
    if (TField* f = dataset->FindField(QStringLiteral("IDGUID"))) {
        f->SetReadOnly(false);
        QString stored;
        // A new record has no stored value, so stored stays empty for it. That leaves three
        // outcomes: an edited record with a stored GUID gets it back, an edited one without gets a
        // new GUID even if the field holds something, and a new record keeps a GUID it was given
        // and gets one if the field is empty.
        if (dataset->State() != dsInsert) {
            const QVariant old = f->OldValue();
            stored = old.isValid() && !old.isNull() ? old.toString() : QString();
        }
        // An edited record keeps the GUID it has in the database.
        if (!stored.isEmpty()) {
            if (f->AsString() != stored) f->SetAsString(stored);
        } else if (f->AsString().isEmpty() || dataset->State() != dsInsert) {
            const QString guid = GetGUID(false);
            if (guid.isEmpty()) f->Clear();
            else f->SetAsString(guid);
        }
        f->SetReadOnly(true);
    }
    if (TField* f = dataset->FindField(QStringLiteral("IDGUIDT"))) {
        f->SetReadOnly(false);
        f->SetAsFloat(DateTimeToFloat(now));
        f->SetReadOnly(true);
    }
}

void qryBezBeforePost(TDataSet* dataset)
{
    TRACE(QStringLiteral("qryBezBeforePost"));
    // The general handler has to run first: outside read-only mode it turns a name of blanks into
    // NULL, which the test for an empty name then catches.
    qryBeforePost(dataset);
    if (!dataset) return;
    TField* f = dataset->FindField(QStringLiteral("Bezeichnung"));
    if (!f || !f->AsString().isEmpty()) return;
    QString suffix;
    // The hook may show the page with the name field and return the widget to focus; it can also
    // extend the message through suffix. Without the hook the message still appears and the post
    // is still stopped.
    QWidget* focus = AppContext().ShowNameInput ? AppContext().ShowNameInput(dataset, suffix) : nullptr;
    if (focus && AppContext().SetFocusLater) AppContext().SetFocusLater(focus);
    MessageDlg(LangConstRaw(57) + suffix, mtInformation, mbOK);
    ErrMsgClear();
    Abort();
}

// ---- delete, cancel ---------------------------------------------------------

namespace {
void AskDelete(const QString& question = {})
{
    // Returns after a Yes and in no other case. Closing the box counts as No, so whatever follows
    // a call of this function has been confirmed.
    if (MessageDlg(LangConstRaw(8), question.isEmpty() ? LangConstText(9) : question, mtConfirmation, mbYesNo) != mrYes) {
        ErrMsgClear();
        Abort();
    }
}
}  // namespace

void qryBeforeDelete(TDataSet* dataset)
{
    TRACE(QStringLiteral("qryBeforeDelete"));
    // The question comes before the pictures are touched, so a No leaves both record and pictures
    // in place. Called through DeleteRecord, the pictures and the row go in one transaction.
    AskDelete();
    qryDeleteFoto(dataset);
}

void qryBeforeCancel(TDataSet* dataset)
{
    if (!AppContext().QueryCancelOn) return;
    TRACE(dataset ? QStringLiteral("qryBeforeCancel_") + dataset->Name : QStringLiteral("qryBeforeCancel"));
    // Any answer but Yes aborts the cancel, so the record stays in edit mode with its input.
    if (MessageDlg(LangConstRaw(68), LangConstText(69), mtConfirmation, mbYesNo) != mrYes) {
        ErrMsgClear();
        Abort();
    }
}

// ---- close, refresh ---------------------------------------------------------

void qryBeforeClose(TDataSet* dataset)
{
    TRACE(QStringLiteral("qryBeforeClose_") + Name(dataset));
    if (!dataset) return;
    dataset->CheckBrowseMode();  // closing never discards input
    if (AppContext().OnQueryClose) AppContext().OnQueryClose(dataset);
    TDBGrid* grid = AppContext().FindGrid ? AppContext().FindGrid(dataset) : nullptr;
    if (!grid) return;
    // The field order follows the columns the user arranged.
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        // Columns are walked from left to right, so each field is placed after those before it
        // have found their position. Hidden columns and columns without a field move nothing.
        TColumn* col = grid->Columns()[i];
        if (col->Visible() && col->Field()) col->Field()->SetIndex(col->Index());
    }
}

void qryBeforeRefresh(TDataSet* dataset)
{
    TRACE(QStringLiteral("qryBeforeRefresh"));
    if (!dataset) return;
    dataset->CheckBrowseMode();
    // The hook returns a function for lists whose SQL has to be rebuilt. An empty result means an
    // ordinary dataset, whose own refresh simply goes on.
    std::function<void()> reopen = AppContext().DeferredReopen ? AppContext().DeferredReopen(dataset) : nullptr;
    if (!reopen) return;
    // The list's SQL is built from filters: rebuild it after the current event.
    QMetaObject::invokeMethod(QCoreApplication::instance(), reopen, Qt::QueuedConnection);
    ErrMsgClear();
    Abort();
}

// ---- references -------------------------------------------------------------

void ID0Test(TField* field)
{
    if (!field) return;
    TRACE(QStringLiteral("ID0Test(") + Name(field->DataSet()) + QLatin1Char('.') + field->FieldName() + QLatin1Char(')'));
    // Outside an edit the value cannot be changed, so a stored 0 stays until the record is edited.
    if (!field->DataSet()->IsEditing()) return;
    // A foreign key would look for a row with the key 0, whereas NULL means no reference and
    // passes.
    if (!field->IsNull() && field->AsInteger() == 0) {
        TWritable w(field);
        field->Clear();
    }
}

void qIDGUIDTGetText(TField* field, QString& text, bool)
{
    std::unique_ptr<TTraceGuard> trace;
    if (DebugMode == 1) trace = std::make_unique<TTraceGuard>(QStringLiteral("qIDGUIDTGetText"));
    text.clear();
    if (!field || field->IsNull()) return;
    const double v = field->AsFloat();
    // A stamp of 0 means that none was set and is shown as blank rather than as the zero date.
    if (v == 0) return;
    const QDateTime dt = FloatToDateTime(v);
    const QDate today = QDate::currentDate();
    // The older the stamp, the less precise the text: the time for today, date and time for the
    // last 90 days, the date alone before that. A stamp of exactly 90 days ago at midnight is not
    // below the limit and still shows its time.
    if (dt.date() == today) text = dt.toString(QStringLiteral("hh:mm:ss"));
    else if (dt < QDateTime(today.addDays(-90), QTime(0, 0))) text = dt.toString(QStringLiteral("dd.MM.yy"));
    else text = dt.toString(QStringLiteral("dd.MM.yy hh:mm"));
}

// ---- factory ----------------------------------------------------------------

void InstallGenericQueryHandlers()
{
    SchemaTableDefs();  // gives the datasets the schema's spelling of column names
    // Open and post are the two events that get a general default; the others are set per dataset
    // through AttachGenericEvents.
    TGenericQueryHandlers h;
    h.BeforeOpen = qryBeforeOpen;
    h.BeforePost = qryBeforePost;
    SetGenericQueryHandlers(h);
    if (AppContext().DB) SetDefaultConnection(AppContext().DB);
}

void AttachGenericEvents(TDataSet* dataset, unsigned events)
{
    if (!dataset) return;
    // The events are bits that can be combined. A set bit replaces the handler the dataset had, a
    // cleared bit leaves it as it is.
    if (events & geOpen) dataset->BeforeOpen = qryBeforeOpen;
    if (events & gePost) dataset->BeforePost = qryBeforePost;
    if (events & geDelete) dataset->BeforeDelete = qryBeforeDelete;
    if (events & geCancel) dataset->BeforeCancel = qryBeforeCancel;
    if (events & geClose) dataset->BeforeClose = qryBeforeClose;
    if (events & geRefresh) dataset->BeforeRefresh = qryBeforeRefresh;
}

// ---- cascades ---------------------------------------------------------------

const TDeleteCascade* StandardCascade(const QString& name)
{
    using S = TCascadeStep;
    // The braces follow the field order of TCascadeStep: kind, table, column, second column. A
    // SetNull step names no table because it applies to each table of DBTableList that has the
    // column.
    auto sub = [](const char* t, const char* k) { return S{S::DeleteSub, QString::fromLatin1(t), QString::fromLatin1(k), {}}; };
    auto null = [](const char* c, const char* c2 = "") {
        return S{S::SetNull, {}, QString::fromLatin1(c), QString::fromLatin1(c2)};
    };
    // Deletes run in the listed order. The tables that carry BauteilVariante_ID therefore stand
    // before bauteilvariante, so no row still points to a variant when it goes.
    static const TDeleteCascade part{QStringLiteral("bauteil"),
                                     {sub("bauteilbewegung", "Bauteil_ID"), sub("bauteiladr", "Bauteil_ID"),
                                      sub("bauteilkiste", "Bauteil_ID"), sub("bauteilvariante", "Bauteil_ID"),
                                      null("Bauteil_ID", "BauteilVariante_ID")}};
    static const TDeleteCascade variant{QStringLiteral("bauteilvariante"),
                                        {sub("bauteilbewegung", "BauteilVariante_ID"),
                                         sub("bauteilkiste", "BauteilVariante_ID"),
                                         sub("bauteiladr", "BauteilVariante_ID"), null("BauteilVariante_ID")}};
    // kostenpos stands before kosten because its rows carry Kosten_ID. The step on projekt itself
    // removes the versions, which are rows of the same table.
    static const TDeleteCascade project{QStringLiteral("projekt"),
                                        {sub("projektpos", "Projekt_ID"), sub("kostenpos", "Projekt_ID"),
                                         sub("kosten", "Projekt_ID"), sub("projektversion", "Projekt_ID"),
                                         sub("projekt", "ID_ID_Version"), null("Projekt_ID")}};
    static const TDeleteCascade cost{QStringLiteral("kosten"), {sub("kostenpos", "Kosten_ID"), null("Kosten_ID", "KostenPos_ID")}};
    static const TDeleteCascade single{QStringLiteral("projekteinzel"), {sub("historie", "Projekteinzel_ID")}};
    static const TDeleteCascade doc{QStringLiteral("doku"), {sub("doku", "ID_ID_Version"), null("Doku_ID")}};
    static const TDeleteCascade pdoc{QStringLiteral("projektdoku"), {sub("projektdoku", "ID_ID_Version")}};
    static const TDeleteCascade address{QStringLiteral("adr"), {sub("bauteiladr", "Adr_ID"), sub("adr", "ID_ID")}};
    // The map holds pointers to the static cascades above, so a returned pointer stays valid while
    // the program runs. Several query names may share one cascade; an unknown name gives null.
    static const QHash<QString, const TDeleteCascade*> byName = {
        {QStringLiteral("qBauteil"), &part},   {QStringLiteral("qBVari"), &variant},
        {QStringLiteral("qProjekt"), &project}, {QStringLiteral("qPGeraet"), &project},
        {QStringLiteral("qPKost"), &cost},     {QStringLiteral("qPGKost"), &cost},
        {QStringLiteral("qPEinzel"), &single}, {QStringLiteral("qDoku"), &doc},
        {QStringLiteral("qPDoku"), &pdoc},     {QStringLiteral("qPGDoku"), &pdoc},
        {QStringLiteral("qAdr"), &address}};
    return byName.value(name, nullptr);
}

QStringList DeleteRefusals(TZConnection* c, const TDeleteCascade& cascade, qint64 id)
{
    // Works out beforehand which foreign keys would stop the delete, so the user gets table and
    // column names instead of a driver error halfway through. Nothing is changed here.
    QStringList refusals;
    const int kind = c->Kind();
    if (!Dialect(kind).foreignKeys) return refusals;
    // Parents whose rows go: the record itself and the rows each sub-delete removes.
    struct Parent { QString table; QString idsSql; };
    // Each parent carries the SQL for its keys: the record is :P0 itself, a sub-table a subselect
    // such as (SELECT ID FROM bauteilvariante WHERE Bauteil_ID = :P0). A key may thus refuse
    // because of a dependent row as well.
    std::vector<Parent> parents{{cascade.table, QStringLiteral(":P0")}};
    for (const TCascadeStep& s : cascade.steps)
        if (s.kind == TCascadeStep::DeleteSub && TableHere(c, s.table) && HasColumn(c, s.table, s.column))
            parents.push_back({s.table, QStringLiteral("(SELECT ID FROM %1 WHERE %2 = :P0)")
                                            .arg(CheckIdentifier(s.table), CheckIdentifier(s.column))});
    for (const Parent& p : parents) {
        for (const TSchemaForeignKey& fk : SchemaForeignKeys()) {
            if (QString::fromLatin1(fk.refTable).compare(p.table, Qt::CaseInsensitive) != 0) continue;
            bool restricts = fk.onDelete == raRestrict || fk.onDelete == raNoAction;
            // MS SQL can have a rule of its own for a key; kMsSame means that the general rule
            // applies there too.
            if (IsMsSQLKind(kind)) restricts = fk.ms == kMsRestrict || (fk.ms == kMsSame && restricts);
            if (!restricts) continue;
            const QString x = QString::fromLatin1(fk.table), col = QString::fromLatin1(fk.field);
            if (!TableHere(c, x) || !HasColumn(c, x, col)) continue;
            // The leading colon tells the two forms apart: a single key is compared with "=", a
            // subselect with IN.
            QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 %3 %4")
                              .arg(x, col, p.idsSql.startsWith(QLatin1Char(':')) ? QStringLiteral("=")
                                                                                   : QStringLiteral("IN"),
                                   p.idsSql);
            // Rows that the cascade deletes or clears do not refuse.
            for (const TCascadeStep& s : cascade.steps) {
                // Rows of x that the cascade removes carry the record's key in s.column, so the
                // rest are those with another key or none. NULL is named explicitly because NULL
                // <> 7 is not true in SQL and such rows would drop out of the count.
                if (s.kind == TCascadeStep::DeleteSub && s.table.compare(x, Qt::CaseInsensitive) == 0 &&
                    HasColumn(c, x, s.column))
                    sql += QStringLiteral(" AND (%1 IS NULL OR %1 <> :P0)").arg(s.column);
                // The same exclusion holds for cleared references, but just when the key under
                // test is one of the columns the step sets to NULL. For Bauteil_ID with
                // BauteilVariante_ID as second column, both keys are freed in rows whose
                // Bauteil_ID is the record's.
                if (s.kind == TCascadeStep::SetNull && HasColumn(c, x, s.column) &&
                    (col.compare(s.column, Qt::CaseInsensitive) == 0 ||
                     (!s.second.isEmpty() && col.compare(s.second, Qt::CaseInsensitive) == 0)))
                    sql += QStringLiteral(" AND (%1 IS NULL OR %1 <> :P0)").arg(s.column);
            }
            // A record that points to itself must not block its own delete.
            if (x.compare(p.table, Qt::CaseInsensitive) == 0 && p.idsSql.startsWith(QLatin1Char(':')))
                sql += QStringLiteral(" AND ID <> :P0");
            if (CountRows(c, sql, {id}) > 0) refusals << x + QLatin1Char('.') + col;
        }
    }
    return refusals;
}

QString DeleteQuestionText(const QString& name, const QStringList& links)
{
    QString text = LangConstText(9);
    if (links.isEmpty()) return text;
    text += QStringLiteral("\n\nMit \u201E") + name + QStringLiteral("\u201C:\n");
    for (const QString& l : links) text += QStringLiteral("- ") + l + QLatin1Char('\n');
    // trimmed() drops the line break after the last link. Without links the plain question is
    // used, so the caller need not treat that case apart.
    return text.trimmed();
}

void qryBeforeDeleteCascade(TDataSet* dataset, const TDeleteCascade& cascade, const QString& question)
{
    TRACE(QStringLiteral("qryBeforeDeleteCascade_") + Name(dataset));
    AskDelete(question);
    TField* idField = dataset->FindField(QStringLiteral("ID"));
    // The key is read now because the rest of the cascade works by key and not through the
    // dataset.
    const qint64 id = idField ? idField->AsLargeInt() : 0;
    TZConnection* c = ConnectionOf(dataset);
    const QStringList refusals = DeleteRefusals(c, cascade, id);
    // Thrown before the transaction opens, so a refused delete has changed nothing.
    if (!refusals.isEmpty())
        throw EDatabaseError(QStringLiteral("The record %1 %2 cannot be deleted: it is still used in %3")
                                 .arg(cascade.table).arg(id).arg(refusals.join(QStringLiteral(", "))));
    // From here to Commit the pictures, references, dependent rows and the record belong together.
    // The guards inside the called functions nest into this one.
    TTransactionGuard tx(c);
    qryDeleteFoto(dataset);
    // References are cleared before the rows they point to go, so that keys
    // that restrict never see a dangling row; tables the cascade empties of
    // the record's rows are left to their deletes.
    for (const TCascadeStep& s : cascade.steps) {
        if (s.kind != TCascadeStep::SetNull) continue;
        for (int i = 0; i < DBTableList.Count(); ++i) {
            const QString t = DBTableList[i];
            // Example: for a bauteil, bauteilkiste has a DeleteSub step on Bauteil_ID, so clearing
            // Bauteil_ID there first would hide its rows from that delete and leave them behind
            // without a part.
            bool emptied = false;
            for (const TCascadeStep& d : cascade.steps)
                if (d.kind == TCascadeStep::DeleteSub && d.table.compare(t, Qt::CaseInsensitive) == 0 &&
                    d.column.compare(s.column, Qt::CaseInsensitive) == 0)
                    emptied = true;
            if (emptied || !TableHere(c, t) || !HasColumn(c, t, s.column)) continue;
            QString sql = QStringLiteral("UPDATE %1 SET %2=NULL").arg(CheckIdentifier(t), CheckIdentifier(s.column));
            // The second column is cleared in the same rows, chosen by the first column alone: a
            // variant reference has no meaning once its part is gone.
            if (!s.second.isEmpty() && HasColumn(c, t, s.second)) sql += QStringLiteral(" , %1=NULL").arg(CheckIdentifier(s.second));
            sql += QStringLiteral(" WHERE %1 = :P0").arg(s.column);
            Exec(c, sql, {id});
        }
    }
    // Each sub-delete also removes picture sets that lose their last user, which a plain DELETE
    // would leave behind.
    for (const TCascadeStep& s : cascade.steps)
        if (s.kind == TCascadeStep::DeleteSub) qryDeleteSubOn(c, s.table, s.column, id);
    Exec(c, QStringLiteral("DELETE FROM %1 WHERE ID = :P0").arg(CheckIdentifier(cascade.table)), {id});
    tx.Commit();
}

void DeleteRecord(TDataSet* dataset)
{
    if (!dataset) return;
    // The outer transaction spans the dataset's BeforeDelete handler and the delete itself. If the
    // handler aborts, the function is left before Commit.
    TTransactionGuard tx(ConnectionOf(dataset));
    dataset->Delete();
    tx.Commit();
}

void qryBeforeDeleteSetNull(const QString& column, qint64 id, const QString& second)
{
    TRACE(QStringLiteral("qryBeforeDeleteSetNull(") + column + QLatin1Char(',') + QString::number(id) + QLatin1Char(')'));
    TZConnection* c = AppContext().DB ? AppContext().DB : DefaultConnection();
    // Column names cannot be bound as parameters and are pasted into the SQL, so the name is
    // checked before the transaction starts.
    CheckIdentifier(column);
    TTransactionGuard tx(c);
    for (int i = 0; i < DBTableList.Count(); ++i) {
        const QString t = DBTableList[i];
        if (!TableHere(c, t) || !HasColumn(c, t, column)) continue;
        TRACE(QStringLiteral("qryBeforeDeleteSetNull(") + t + QLatin1Char(')'));
        QString sql = QStringLiteral("UPDATE %1\nSET %2=NULL").arg(t, column);
        if (!second.isEmpty() && HasColumn(c, t, second)) sql += QStringLiteral(" , %1=NULL").arg(CheckIdentifier(second));
        sql += QStringLiteral("\nWHERE %1 = :P0").arg(column);
        Exec(c, sql, {id});
    }
    tx.Commit();
}

// A picture set can be named from any table with a Foto_ID column, so the uses are added up over
// all of them. The table foto is left out because its rows are the set itself. Each such table
// costs one query.
int FotoUseCount(TZConnection* c, qint64 fotoId)
{
    qint64 n = 0;
    for (int i = 0; i < DBTableList.Count(); ++i) {
        const QString t = DBTableList[i];
        if (t == QLatin1String("foto") || !TableHere(c, t) || !HasColumn(c, t, QStringLiteral("Foto_ID"))) continue;
        n += CountRows(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Foto_ID = :P0").arg(t), {fotoId});
    }
    return int(n);
}

namespace {
void DeleteFotoSet(TZConnection* c, qint64 fotoId)
{
    // The rows that point to the head picture through ID_ID go first, so the head is no longer
    // referenced when it is deleted.
    Exec(c, QStringLiteral("DELETE FROM foto WHERE ID_ID = :P0"), {fotoId});
    Exec(c, QStringLiteral("DELETE FROM foto WHERE ID = :P0"), {fotoId});
}
}  // namespace

void qryDeleteSub(const QString& table, const QString& keyColumn, qint64 id)
{
    qryDeleteSubOn(AppContext().DB ? AppContext().DB : DefaultConnection(), table, keyColumn, id);
}

void qryDeleteSubOn(TZConnection* c, const QString& table, const QString& keyColumn, qint64 id)
{
    TRACE(QStringLiteral("qryDeleteSub(") + table + QLatin1Char(',') + keyColumn + QLatin1Char(',') +
          QString::number(id) + QLatin1Char(')'));
    CheckIdentifier(table);
    CheckIdentifier(keyColumn);
    TTransactionGuard tx(c);
    QList<qint64> fotos;
    // The picture keys must be collected before the delete, since afterwards no row is left to
    // name them.
    if (HasColumn(c, table, QStringLiteral("Foto_ID"))) {
        auto q = CreateROQuery(c);
        q->SQL.SetText(QStringLiteral("SELECT Foto_ID FROM %1\nWHERE Foto_ID > 0 AND \n %2 = :P0").arg(table, keyColumn));
        q->ParamByName(QStringLiteral("P0"))->SetValue(id);
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            const qint64 f = q->Fields(0)->AsLargeInt();
            // Several rows may name the same set; it is kept once so that it is checked and
            // deleted once.
            if (!fotos.contains(f)) fotos << f;
        }
        q->Close();
    }
    // The rows are gone before the uses are counted, so a count of 0 means that nobody else needs
    // the set. qryDeleteFoto counts while its record still exists and therefore allows 1.
    Exec(c, QStringLiteral("DELETE FROM %1 WHERE %2 = :P0").arg(table, keyColumn), {id});
    // Copied records share a picture set: it goes only with its last user.
    for (qint64 f : fotos)
        if (FotoUseCount(c, f) == 0) DeleteFotoSet(c, f);
    tx.Commit();
}

void qryDeleteFoto(TDataSet* dataset)
{
    if (!dataset) return;
    TField* f = dataset->FindField(QStringLiteral("Foto_ID"));
    // NULL, 0 and negative values all mean that the record has no picture set.
    if (!f || f->IsNull() || f->AsLargeInt() <= 0) return;
    const qint64 fotoId = f->AsLargeInt();
    TZConnection* c = ConnectionOf(dataset);
    // The record itself still names the set unless it was never stored.
    const int own = dataset->State() == dsInsert ? 0 : 1;
    // For a stored record a count of 1 is the record itself and the set goes; a count of 2 means a
    // copy still uses it and it stays. An unsaved record is not in the count, so there a count of
    // 1 is already someone else.
    if (FotoUseCount(c, fotoId) > own) return;
    TTransactionGuard tx(c);
    DeleteFotoSet(c, fotoId);
    tx.Commit();
}

// ---- database errors of a user's action ----------------------------------------

namespace {
bool DbErrContainsAny(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive)) return true;
    return false;
}
}  // namespace

// Sorts the wording of SQLite, MySQL/MariaDB and PostgreSQL messages into the groups the user
// texts know. The first group that matches wins, so the broad words such as "constraint" and "NOT
// NULL" come last. A message in another wording or language ends as Other.
TDbErrorKind DbErrorKind(const QString& driverText)
{
    if (DbErrContainsAny(driverText, {"database is locked", "database table is locked", "SQLITE_BUSY",
                                   "Lock wait timeout", "Deadlock found", "deadlock detected",
                                   "could not obtain lock", "lock timeout"}))
        return TDbErrorKind::Locked;
    if (DbErrContainsAny(driverText, {"readonly database", "read-only database", "unable to open database",
                                   "disk I/O error", "database or disk is full", "read only",
                                   "attempt to write", "--read-only option"}))
        return TDbErrorKind::NotWritable;
    if (DbErrContainsAny(driverText, {"server has gone away", "Lost connection", "server closed the connection",
                                   "terminating connection", "no connection to the server", "Can't connect to",
                                   "connection is closed", "Broken pipe", "Connection refused",
                                   "could not connect to server", "Not connected to the database",
                                   "connection to server", "Server shutdown"}))
        return TDbErrorKind::ConnectionLost;
    if (DbErrContainsAny(driverText, {"constraint", "Duplicate entry", "duplicate key", "foreign key", "violates",
                                   "cannot be null", "NOT NULL", "Data too long", "value too long"}))
        return TDbErrorKind::Refused;
    return TDbErrorKind::Other;
}

void ReadAfterBooking(const std::function<void()>& read)
{
    // The booking is already committed when read runs, so an error here concerns the display and
    // must not sound like a failed booking. The special types are caught before EDatabaseError,
    // from which they derive, and pass on unchanged, as does a read-only error.
    try {
        read();
    } catch (const EBookedNotShown&) {
        throw;
    } catch (const ERowChangedError&) {
        throw;
    } catch (const EDatabaseError& e) {
        if (dynamic_cast<const EReadOnlyError*>(&e)) throw;
        throw EBookedNotShown(e.Message(), e.Sql());
    }
}

namespace {
// What a table's row is called, for a record without a name of its own.
QString RecordKindText(const QString& table)
{
    static const QHash<QString, QString> kinds{
        {QStringLiteral("bauteil"), QStringLiteral("Bauteil")},
        {QStringLiteral("bauteilvariante"), QStringLiteral("Variante")},
        {QStringLiteral("bauteilkiste"), QStringLiteral("Lagerplatz")},
        {QStringLiteral("bauteiladr"), QStringLiteral("Lieferant des Bauteils")},
        {QStringLiteral("kiste"), QStringLiteral("Kiste")},
        {QStringLiteral("gehause"), QStringLiteral("Gehäuse")},
        {QStringLiteral("adr"), QStringLiteral("Adresse")},
        {QStringLiteral("projekt"), QStringLiteral("Projekt")},
        {QStringLiteral("projektpos"), QStringLiteral("Position")},
        {QStringLiteral("bestellen"), QStringLiteral("Bestellung")},
        {QStringLiteral("kosten"), QStringLiteral("Kosten")},
        {QStringLiteral("historie"), QStringLiteral("Historie")},
        {QStringLiteral("wissen"), QStringLiteral("Wissen")},
        {QStringLiteral("doku"), QStringLiteral("Dokument")},
        {QStringLiteral("projektdoku"), QStringLiteral("Dokument")},
    };
    // The keys are in lower case, hence toLower(). A table not listed appears under its own name
    // as it was passed in.
    return kinds.value(table.toLower(), table);
}

QString RowChangedText(TDataSet* dataset, const ERowChangedError& e)
{
    QString name = e.RecordName();
    if (name.isEmpty())
        if (TField* f = dataset ? dataset->FindField(QStringLiteral("Bezeichnung")) : nullptr) {
            // The old value is used because the user may just have typed a new name; the message
            // should give the name the record has in the database.
            const QVariant old = f->OldValue();
            name = old.isValid() && !old.isNull() ? old.toString() : f->AsString();
        }
    const QString kind = RecordKindText(e.Table());
    const QString record = name.isEmpty() ? QStringLiteral("(%1 Nr. %2)").arg(kind).arg(e.Key())
                                          : QStringLiteral("„%1“ (%2)").arg(name, kind);
    const QString fields = e.Fields().isEmpty() ? QString()
                                                : QStringLiteral(" (%1: %2)")
                                                      .arg(e.Fields().size() == 1 ? QStringLiteral("Feld")
                                                                                   : QStringLiteral("Felder"),
                                                           e.Fields().join(QStringLiteral(", ")));
    // Both places are filled in one pass, so a record name that contains "%2" is not mistaken for
    // the place of the fields.
    return QStringLiteral("Der Datensatz %1 wurde inzwischen an einem anderen Arbeitsplatz geändert%2. Ihre Eingaben "
                          "wurden nicht gespeichert und stehen noch da.")
        .arg(record, fields);
}
}  // namespace

void AskRowChanged(TDataSet* dataset, const EDatabaseError& e, TDataAction& action)
{
    const auto* changed = dynamic_cast<const ERowChangedError*>(&e);
    // Any other database error leaves the action untouched, and the caller's usual handling goes
    // on.
    if (!changed) return;
    ErrMsgExceptionText(QStringLiteral("Database error: ") + e.Message());
    const QString text = RowChangedText(dataset, *changed);
    ErrMsgLog(QStringLiteral("E: ") + text, 0, clLogError);
    const TModalResult answer =
        MessageDlg(QStringLiteral("Datensatz geändert"),
                   text +
                       QStringLiteral("\n\nJa: Ihre Eingaben trotzdem speichern, die andere Änderung wird "
                                      "überschrieben.\nNein: den Datensatz neu lesen, Ihre Eingaben gehen verloren."
                                      "\nAbbrechen: weiter bearbeiten."),
                   mtWarning, mbYesNoCancel);
    // The retry makes the dataset post again with the input it still holds, so the input is
    // neither cancelled nor re-read here.
    if (answer == mrYes) {
        action = TDataAction::daRetry;
        return;
    }
    // Cancel must come first: the row can be read afresh once the pending input is dropped. The
    // failed post is then aborted all the same, as it is after the answer Abbrechen.
    if (answer == mrNo && dataset) {
        dataset->Cancel();
        dataset->RefreshCurrentRow();
    }
    action = TDataAction::daAbort;
}

QString DbErrorUserText(const EDatabaseError& e)
{
    if (const auto* changed = dynamic_cast<const ERowChangedError*>(&e)) return RowChangedText(nullptr, *changed);
    // Once a booking is committed, a later database error in the same action counts as a display
    // failure, so that nobody books twice. An unanswered commit is excepted because its outcome is
    // still unknown, and a read-only error because it keeps its own meaning.
    if (dynamic_cast<const EBookedNotShown*>(&e) ||
        (BookingJustCommitted() && !dynamic_cast<const ECommitUnanswered*>(&e) && !dynamic_cast<const EReadOnlyError*>(&e))) {
        const TDbErrorKind kind = DbErrorKind(e.Message());
        const QString why = kind == TDbErrorKind::ConnectionLost ? QStringLiteral("die Verbindung zum Server ist verloren")
                            : kind == TDbErrorKind::Locked       ? QStringLiteral("die Datenbank ist gesperrt")
                            : kind == TDbErrorKind::NotWritable  ? QStringLiteral("die Datenbank ist nicht erreichbar")
                                                                 : QStringLiteral("die Datenbank meldet einen Fehler");
        return QStringLiteral("Die Buchung wurde ausgeführt und ist gespeichert. Nur die Anzeige konnte danach nicht "
                              "neu gelesen werden: %1. Bitte nicht noch einmal buchen; der neue Bestand erscheint, "
                              "sobald die Seite wieder gelesen wird.")
            .arg(why);
    }
    // Reached when no booking is known to be stored, so these texts may say that the action was
    // not carried out.
    switch (DbErrorKind(e.Message())) {
    case TDbErrorKind::Locked:
        return QStringLiteral("Die Datenbank ist gesperrt: ein anderer Arbeitsplatz oder ein anderes Programm "
                              "schreibt gerade. Die Aktion wurde nicht ausgeführt, ungespeicherte Eingaben bleiben "
                              "stehen. Bitte in einem Moment noch einmal versuchen.");
    case TDbErrorKind::NotWritable:
        return QStringLiteral("Die Datenbank kann nicht geschrieben werden: die Datei oder ihr Ordner ist "
                              "schreibgeschützt, das Laufwerk voll oder nicht erreichbar. Die Aktion wurde nicht "
                              "ausgeführt, ungespeicherte Eingaben bleiben stehen.");
    case TDbErrorKind::ConnectionLost:
        return QStringLiteral("Verbindung zum Server verloren. Die Aktion wurde nicht ausgeführt, ungespeicherte "
                              "Eingaben bleiben stehen. Sobald der Server wieder erreichbar ist, bitte noch einmal "
                              "versuchen.");
    case TDbErrorKind::Refused:
        return QStringLiteral("Die Datenbank hat die Änderung abgelehnt: ein Wert ist doppelt, fehlt oder passt "
                              "nicht zu einem anderen Datensatz. Einzelheiten stehen im Protokoll.");
    case TDbErrorKind::Other:
        break;
    }
    return QStringLiteral("Die Datenbank meldet einen Fehler, die Aktion wurde nicht ausgeführt. Einzelheiten "
                          "stehen im Protokoll.");
}

bool IsDbActionError(const EDatabaseError& e)
{
    if (dynamic_cast<const EReadOnlyError*>(&e)) return false;  // the program's own read-only switch says so
    if (dynamic_cast<const EBookedNotShown*>(&e) || dynamic_cast<const ERowChangedError*>(&e)) return true;
    // An error with neither SQL nor a known driver wording is not treated as a database failure;
    // the callers then return false and leave it to others.
    return !e.Sql().isEmpty() || DbErrorKind(e.Message()) != TDbErrorKind::Other;
}

namespace {
// One failure, one message: what a lost database breaks next without the user
// doing anything (a grid reading its rows while the message is open or just
// after it) goes to the log and the status line only, until the next key or
// mouse press of the user.
class TDbMessageOnce : public QObject {
public:
    bool Shown() const { return shown_; }
    void SetShown()
    {
        // The filter has to be in place before the flag is set, as a key or mouse press seen by
        // the filter is what clears it again.
        Install();
        shown_ = true;
    }
    // The presses that answer the message itself start no new action.
    bool open = false;
    // A booking committed in the action under way.
    bool booked = false;
    void Install()
    {
        // Before the application object exists nothing is installed, and a later call tries again.
        if (!installed_ && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(this);
            installed_ = true;
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        // While the message is open, the Enter or click that closes it must not count as a new
        // action, or the next failing grid row would bring the message up again.
        if (!open && (t == QEvent::MouseButtonPress || t == QEvent::KeyPress)) {
            shown_ = false;
            booked = false;
        }
        // False passes the event on; the filter just watches.
        return false;
    }

private:
    bool shown_ = false;
    bool installed_ = false;
};

TDbMessageOnce& DbMessageOnce()
{
    // Never deleted, so no destructor runs at exit after the application object is gone.
    static TDbMessageOnce* once = new TDbMessageOnce;  // lives with the application's event filter
    return *once;
}
}  // namespace

bool ReportFieldValueError(std::exception_ptr e, bool showDialog)
{
    if (!e) return false;
    // Rethrowing is the way to sort an exception_ptr by type. False tells the caller that the
    // error is of another kind and still needs a reporter.
    try {
        std::rethrow_exception(e);
    } catch (const EFieldValueError& ex) {
        ErrMsgLog(QStringLiteral("E: ") + ex.Message() + QStringLiteral(" Es wurde nichts gespeichert."), 0, clLogError);
        if (showDialog) MessageDlg(QStringLiteral("Eingabe"), ex.Message() + QStringLiteral(" Es wurde nichts gespeichert."),
                                   mtWarning, mbOK);
        return true;
    } catch (...) {
        return false;
    }
}

void NoteBookingCommitted()
{
    // Installed here as well, because no message may have been shown yet; without the filter the
    // flag would outlast the action and a later error would be told as a stored booking.
    DbMessageOnce().Install();
    DbMessageOnce().booked = true;
}

bool BookingJustCommitted() { return DbMessageOnce().booked; }

// For use once the new stock has been read and shown: errors after that are told as ordinary
// failures again, even before the next key press.
void BookingShown() { DbMessageOnce().booked = false; }

namespace {
QString CommitStoredText(bool stored)
{
    return stored ? QStringLiteral("Die Buchung ist gespeichert. Die Verbindung zum Server war beim Speichern "
                                   "abgebrochen; bitte nicht noch einmal buchen.")
                  : QStringLiteral("Die Buchung wurde nicht gespeichert. Die Verbindung zum Server war beim "
                                   "Speichern abgebrochen; der Bestand ist unverändert, bitte noch einmal buchen.");
}

void TellCommitStored(bool stored, bool showDialog)
{
    const QString text = CommitStoredText(stored);
    // A stored booking is logged as information, a lost one as an error, and the dialog's icon
    // follows the same choice.
    ErrMsgLog((stored ? QStringLiteral("I: ") : QStringLiteral("E: ")) + text, 0, stored ? 0 : clLogError);
    if (showDialog) MessageDlg(QStringLiteral("Buchung"), text, stored ? mtInformation : mtWarning, mbOK);
}
}  // namespace

// Handles a commit during which the connection broke, so that it is unknown whether the server
// carried it out. It reconnects and lets the probe look in the database. True means the error has
// been dealt with, even when the answer is still to come.
bool TellUnansweredCommit(const EDatabaseError& e, bool showDialog)
{
    const auto* lost = dynamic_cast<const ECommitUnanswered*>(&e);
    // A commit the database refused while it answered was rolled back: told as any failed action.
    if (!lost || DbErrorKind(e.Message()) != TDbErrorKind::ConnectionLost) return false;
    ErrMsgExceptionText(QStringLiteral("Database error: ") + e.Message().simplified() + QStringLiteral(" SQL: COMMIT"));
    TZConnection* c = lost->Connection();
    // The probe is copied because it may run much later, when the exception that carried it no
    // longer exists.
    const auto probe = lost->Probe();
    try {
        c->Disconnect();  // the broken one
        c->Connect();
        TellCommitStored(probe(*c), showDialog);
        return true;
    } catch (const EDatabaseError&) {
    }
    // Not back yet: the answer follows with the connection.
    const QString text = QStringLiteral("Die Verbindung zum Server ist beim Speichern einer Buchung abgebrochen. Ob die "
                                        "Buchung gespeichert ist, wird nachgesehen, sobald die Verbindung wieder steht; "
                                        "bitte bis dahin nicht noch einmal buchen.");
    ErrMsgLog(QStringLiteral("E: ") + text, 0, clLogError);
    // The lambda captures by value, as this function has long returned when the connection comes
    // back. CallGuarded keeps an error of the probe from escaping into the connection's own code.
    c->WhenConnected([probe, showDialog](TZConnection& back) {
        CallGuarded([&] { TellCommitStored(probe(back), showDialog); });
    });
    if (showDialog) MessageDlg(QStringLiteral("Datenbankfehler"), text, mtError, mbOK);
    return true;
}

bool ReportDbActionError(std::exception_ptr e, bool showDialog)
{
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const EDatabaseError& ex) {
        if (!IsDbActionError(ex)) return false;
        // Must come before the general text, which would claim that the action was not carried out
        // while that is still open.
        if (TellUnansweredCommit(ex, showDialog)) return true;
        QString details = QStringLiteral("Database error: ") + ex.Message().simplified();
        if (!ex.Sql().isEmpty()) details += QStringLiteral(" SQL: ") + ex.Sql().simplified();
        // The driver's text and the SQL go to the log, the German text to the user; the dialog
        // shows no SQL.
        ErrMsgExceptionText(details);
        const QString text = DbErrorUserText(ex);
        ErrMsgLog(QStringLiteral("E: ") + text, 0, clLogError);
        if (showDialog && !DbMessageOnce().Shown()) {
            TDbMessageOnce& once = DbMessageOnce();
            // Set before the dialog opens: its event loop keeps painting grids, and a grid that
            // fails meanwhile calls this function again, finds the flag and just logs.
            once.SetShown();
            once.open = true;
            // The destructor resets open even if MessageDlg throws; otherwise key and mouse
            // presses would no longer clear the flags.
            struct TClosed {
                TDbMessageOnce& o;
                ~TClosed() { o.open = false; }
            } closed{once};
            MessageDlg(QStringLiteral("Datenbankfehler"), text, mtError, mbOK);
        }
        return true;
    } catch (...) {
        return false;
    }
}

namespace {
QString& LastBackgroundError()
{
    static QString text;
    return text;
}
}  // namespace

bool ReportBackgroundError(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const EDatabaseError& ex) {
        if (!IsDbActionError(ex)) return false;
        // Told by what failed: the timer and a picture strip meeting the same lock are one failure.
        const QString told = DbErrorUserText(ex);
        // True without a second log entry: a timer that fails on each tick would otherwise fill
        // the log with the same line. A different text is logged at once.
        if (told == LastBackgroundError()) return true;
        LastBackgroundError() = told;
        return ReportDbActionError(e, false);
    } catch (...) {
        return false;
    }
}

// To be called after a background read that worked. It returns true for the first success after a
// failure and forgets the text, so the next failure is logged anew: lock, lock, success, lock
// gives an entry, silence, true, an entry.
bool BackgroundAnswered()
{
    if (LastBackgroundError().isEmpty()) return false;
    LastBackgroundError().clear();
    return true;
}
