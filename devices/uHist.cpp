/*
 * Builds the statements for the list of historie entries and converts its values between storage
 * and display. HistConditions() supplies the WHERE part shared by the list and the sum of Aufwand,
 * so both start from the same rows; the finish limits exist twice, as SQL for the sum and as the
 * row test HistPassesFinish(). Small helpers turn hours, status codes and cost IDs into text, the
 * last through a cache. ChangeAllHistStatus() is the one function here that edits rows, in a
 * single transaction over an open dataset.
 */
#include "devices/uHist.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "db/Counters.h"
#include "db/DBKinds.h"
#include "orders/uBestell.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <QLocale>
#include <QTime>

namespace {

// "Status=0 OR Status IS NULL OR Status=3": the value 0 also stands for none.
QString ValueGroup(const QString& column, const QList<int>& values)
{
    // No values give an empty string, and the callers then leave the condition out. A filter that
    // is on but has nothing selected therefore hides nothing.
    QStringList parts;
    for (int v : values) {
        parts << QStringLiteral("%1=%2").arg(column).arg(v);
        if (v == 0) parts << column + QStringLiteral(" IS NULL");
    }
    return parts.join(QStringLiteral(" OR "));
}

const char* const kSearchColumns[] = {"Projekt", "Bezeichnung", "Beschreibung", "Version", "SNr",     "GNr",   "FVersion",
                                      "Handbuch", "Info",       "KundeBes",     "RepNr",   "RepFehler", "RepBes"};

}  // namespace

// Each list kind contributes a line starting with WHERE, so everything added later, here or by
// HistFinishConditions(), can simply start with AND. The caller binds the returned parameters by
// name.
TSqlPart HistConditions(int dbKind, THistKind list, qint64 owner, const THistFilter& f, bool withSearch)
{
    TSqlPart out;
    // Every entry shows somewhere: an entry of a single device that also
    // carries a project is listed with the single device, with the project
    // and in the general list.
    switch (list) {
    case THistKind::General:
        out.Lines << QStringLiteral(" WHERE (Projekteinzel_ID IS NULL OR Projekt_ID IS NOT NULL)");
        break;
    case THistKind::Project:
    case THistKind::Device:
        out.Lines << QStringLiteral(" WHERE (Projekt_ID=:Owner)");
        out.Params << qMakePair(QStringLiteral("Owner"), QVariant(owner));
        break;
    case THistKind::Single:
        out.Lines << QStringLiteral(" WHERE (Projekteinzel_ID=:Owner)");
        out.Params << qMakePair(QStringLiteral("Owner"), QVariant(owner));
        break;
    }
    if (f.StatusOn) {
        const QString c = ValueGroup(QStringLiteral("Status"), f.Statuses);
        if (!c.isEmpty()) out.Lines << QStringLiteral(" AND (") + c + QLatin1Char(')');
    }
    if (f.BFOn) {
        const QString c = ValueGroup(QStringLiteral("FStatus"), f.BF);
        if (!c.isEmpty()) out.Lines << QStringLiteral(" AND (") + c + QLatin1Char(')');
    }
    const QString text = f.Search;
    // HistSumme() passes withSearch as false, so the sum ignores the quick search while the list
    // respects it. The columns form one bracketed OR group, and all of them share the parameter
    // Like1, bound once.
    if (withSearch && f.SearchOn && !text.isEmpty() && text != QLatin1String("**")) {
        const QString esc = LikeEscapeClause(dbKind);
        bool first = true;
        for (const char* col : kSearchColumns) {
            out.Lines << (first ? QStringLiteral(" AND (") : QStringLiteral("  OR ")) +
                             SQLLikeNoCase(dbKind, QLatin1String(col), QStringLiteral(":Like1")) + esc;
            first = false;
        }
        out.Lines.last() += QLatin1Char(')');
        out.Params << qMakePair(QStringLiteral("Like1"), QVariant(LikeFromSearch(text, true)));
    }
    return out;
}

// Returns only AND lines, so it must be appended after HistConditions(). Entries whose FDatum or
// FVersion is NULL fail the comparison and are left out. HistPassesFinish() applies the same
// limits to a loaded row; a change to one belongs in the other too.
TSqlPart HistFinishConditions(const THistFilter& f)
{
    TSqlPart out;
    if (f.FDatumOn && f.FDatum.isValid()) {
        out.Lines << QStringLiteral("AND FDatum>=:FDatum");
        out.Params << qMakePair(QStringLiteral("FDatum"), QVariant(f.FDatum));
    }
    if (f.FVersionOn && !f.FVersion.isEmpty()) {
        out.Lines << QStringLiteral("AND FVersion>=:FVersion");
        out.Params << qMakePair(QStringLiteral("FVersion"), QVariant(f.FVersion));
    }
    return out;
}

TSqlPart HistListSQL(int dbKind, THistKind list, qint64 owner, const THistFilter& filter)
{
    TSqlPart out = HistConditions(dbKind, list, owner, filter, true);
    // The SELECT goes in front of the finished conditions and the order behind them. The finish
    // limits are not part of this statement.
    out.Lines.prepend(QStringLiteral("SELECT * FROM historie"));
    out.Lines << QStringLiteral("ORDER BY Datum DESC");
    return out;
}

bool HistPassesFinish(TDataSet* ds, const THistFilter& f)
{
    if (f.FDatumOn && f.FDatum.isValid()) {
        TField* d = ds->FindField(QStringLiteral("FDatum"));
        if (!d || d->IsNull() || d->AsDateTime().date() < f.FDatum) return false;
    }
    if (f.FVersionOn && !f.FVersion.isEmpty()) {
        TField* v = ds->FindField(QStringLiteral("FVersion"));
        // Versions are compared as text, character by character and with case counting, not as
        // numbers.
        if (!v || v->IsNull() || v->AsString().compare(f.FVersion) < 0) return false;
    }
    return true;
}

double HistSumme(TZConnection* c, THistKind list, qint64 owner, const THistFilter& filter)
{
    const TSqlPart cond = HistConditions(c->Kind(), list, owner, filter, false);
    const TSqlPart fin = HistFinishConditions(filter);
    auto q = CreateROQuery(c);
    q->SQL.SetText((QStringList{QStringLiteral("SELECT SUM(Aufwand) FROM historie")} + cond.Lines + fin.Lines).join(QLatin1Char('\n')));
    for (const auto& p : cond.Params + fin.Params) q->ParamByName(p.first)->SetValue(p.second);
    q->Open();
    // SUM returns NULL when no entry matches, which counts as 0 hours.
    const double v = q->IsEmpty() || q->Fields(0)->IsNull() ? 0.0 : q->Fields(0)->AsFloat();
    q->Close();
    return v;
}

QString HistAufwandText(double v)
{
    // "0.00###": two places at least, five at most.
    QString s = ProgramLocale().toString(v, 'f', 5);
    const QChar dp = ProgramLocale().decimalPoint().front();
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(dp) >= 0 && s.size() - s.indexOf(dp) > 3) s.chop(1);
    return s;
}

QString HistSumText(double sum)
{
    if (sum == 0) return QStringLiteral("(0)");
    return QLatin1Char('(') + HistAufwandText(sum) + QLatin1Char(')');
}

// Reads hours typed either as a decimal number or as h:mm[:ss]. Empty input returns no value, so
// it can be told apart from 0, which is the result for unreadable text.
std::optional<double> ParseAufwand(const QString& input)
{
    QString t = input.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // The sign is taken off first and applied to the finished value, so that minutes count in the
    // same direction: "-1:30" is -1.5 and "-0:15" is -0.25, although its hour part is 0.
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1).trimmed();
    }
    double v = 0;
    const int sep = t.indexOf(QLatin1Char(':'));
    if (sep >= 0) {
        bool ok = false;
        const QString h = t.left(sep);
        // The hours may be missing: ":45" is 0.75.
        const int hours = h.isEmpty() ? 0 : h.toInt(&ok);
        v = (h.isEmpty() || ok) ? hours : 0;
        // The rest is a time of day: minutes, optionally seconds.
        const QString rest = t.mid(sep + 1);
        const QStringList parts = rest.split(QLatin1Char(':'));
        if (parts.size() <= 2) {
            bool okM = false, okS = true;
            const int m = parts.value(0).toInt(&okM);
            const int s = parts.size() == 2 ? parts[1].toInt(&okS) : 0;
            // Minutes and seconds must lie between 0 and 59; otherwise only the hours count, so
            // "2:75" gives 2. "1:30:36" is 1 + 1836/3600 = 1.51.
            if (okM && okS && m >= 0 && m < 60 && s >= 0 && s < 60) v += (m * 60 + s) / 3600.0;
        }
    } else {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        v = t.toDouble(&ok);
        if (!ok) v = 0;
    }
    return negative ? -v : v;
}

QString HistStatusText(const QVariant& status, const QStringList& hints)
{
    if (status.isNull() || !status.isValid()) return {};
    const int v = status.toInt();
    // A code without a text is shown as its number, so unknown values remain visible.
    return v >= 0 && v < hints.size() ? hints[v] : QString::number(v);
}

QString HistFStatusText(const QVariant& fstatus, bool empty, const QStringList& bfTexts)
{
    if (empty) return {};
    const int v = fstatus.isNull() ? 0 : fstatus.toInt();
    // The stored codes are not consecutive while the texts are: code 3 uses text 2 and code 4 uses
    // text 3. Code 2 has no text and appears as "2". NULL is treated as 0, but a list without a
    // row shows nothing.
    switch (v) {
    case 0: return bfTexts.value(0);
    case 1: return bfTexts.value(1);
    case 3: return bfTexts.value(2);
    case 4: return bfTexts.value(3);
    default: return QString::number(v);
    }
}

QString HistItemText(const QVariant& v, const QStringList& items)
{
    const int i = v.isNull() ? 0 : v.toInt();
    return i >= 0 && i < items.size() ? items[i] : QString();
}

// The first lookup loads the whole table in one query; later ones query a single row only for IDs
// that were not there, such as records added since. IDs that cannot be found are remembered in
// missing_, so repainting a list does not query them over and over.
QString TKostenNameCache::Name(TZConnection* c, const QVariant& idValue)
{
    const qint64 id = idValue.isNull() ? 0 : idValue.toLongLong();
    if (id <= 0 || missing_.contains(id)) return {};
    if (auto it = names_.constFind(id); it != names_.constEnd()) return *it;
    auto q = CreateROQuery(c);
    ++queries_;
    if (!loaded_) {
        q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM %1 ORDER BY ID").arg(table_));
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) names_.insert(q->Fields(0)->AsLargeInt(), q->Fields(1)->AsString());
        loaded_ = true;
    } else {
        q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM %1\nWHERE ID=:ID").arg(table_));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        if (!q->IsEmpty()) names_.insert(id, q->Fields(1)->AsString());
    }
    q->Close();
    if (auto it = names_.constFind(id); it != names_.constEnd()) return *it;
    missing_.insert(id);
    return {};
}

void TKostenNameCache::Clear()
{
    // The next lookup loads the whole table again. Missing IDs are forgotten as well, so a record
    // created in the meantime can be found. The query counter keeps running.
    loaded_ = false;
    names_.clear();
    missing_.clear();
}

QString HistPosText(const QString& bez, const QString& symbol, const QString& gehause, const QString& artikel)
{
    QString t = bez;
    for (const QString& p : {symbol, gehause, artikel}) {
        // The separator appears only between two filled parts: "Relais", "", "SO8", "A-1" becomes
        // "Relais / SO8 / A-1".
        if (!t.isEmpty() && !p.isEmpty()) t += QStringLiteral(" / ");
        t += p;
    }
    return t;
}

QList<QPair<qint64, QString>> HistPositions(TZConnection* c, qint64 projektId)
{
    QList<QPair<qint64, QString>> out;
    auto q = CreateROQuery(c);
    // The left joins keep positions that have no variant or no housing; those parts of the text
    // then stay empty.
    q->SQL.SetText(QStringLiteral("SELECT p.ID AS ID, p.Bezeichnung AS PBez, b.ArtikelNr AS BArt,\n"
                                  " p.Symbol, g.Bezeichnung AS GBez FROM projektpos p\n"
                                  " LEFT JOIN bauteilvariante b ON (b.ID=p.BauteilVariante_ID)\n"
                                  " LEFT JOIN gehause g ON (g.ID=b.Gehause_ID)\n"
                                  " WHERE Projekt_ID=:P\n"
                                  " ORDER BY PBez, BArt, Symbol, GBez"));
    q->ParamByName(QStringLiteral("P"))->SetValue(projektId);
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
        out << qMakePair(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(),
                         HistPosText(q->FieldByName(QStringLiteral("PBez"))->AsString(),
                                     q->FieldByName(QStringLiteral("Symbol"))->AsString(),
                                     q->FieldByName(QStringLiteral("GBez"))->AsString(),
                                     q->FieldByName(QStringLiteral("BArt"))->AsString()));
    q->Close();
    return out;
}

QString NextRMANumber(TZConnection* c, const QDateTime& now)
{
    TRACE(QStringLiteral("TfrmMain.mnHistRMAClick"));
    return NextFormattedNumber(c, 13, QStringLiteral("RMANrFormat"), QStringLiteral("RMA######"), now);
}

void ChangeAllHistStatus(TDataSet* ds, TZConnection* c, int status)
{
    if (!ds->Active() || ds->IsEmpty()) return;
    // An edit under way is settled first, and only then is the current ID noted, so the cursor can
    // return to it after the run.
    ds->CheckBrowseMode();
    TField* idf = ds->FieldByName(QStringLiteral("ID"));
    const qint64 keep = idf->AsLargeInt();
    ds->DisableControls();
    try {
        TTransactionGuard tx(c);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TField* st = ds->FieldByName(QStringLiteral("Status"));
            // Rows that already have the status are not posted again. A NULL status is written
            // even when the new status is 0, although the filters treat both alike.
            if (!st->IsNull() && st->AsInteger() == status) continue;
            ds->Edit();
            const bool ro = st->ReadOnly();
            st->SetReadOnly(false);
            st->SetAsInteger(status);
            st->SetReadOnly(ro);
            ds->Post();
        }
        tx.Commit();
    } catch (...) {
        // The transaction is rolled back; the rows the list holds are re-read
        // so it shows what the database keeps.
        // No question on the way back: the handlers that ask are set aside.
        const TDataSet::Event beforeCancel = ds->BeforeCancel, beforeRefresh = ds->BeforeRefresh;
        ds->BeforeCancel = nullptr;
        ds->BeforeRefresh = nullptr;
        // Errors while restoring the view are swallowed on purpose: the throw below must pass on
        // the original error. The open edit is cancelled before the refresh, as the failed row may
        // still be in edit state.
        try {
            if (ds->IsEditing()) ds->Cancel();
            ds->Refresh();
            ds->Locate(QStringLiteral("ID"), keep);
        } catch (...) {
        }
        ds->BeforeCancel = beforeCancel;
        ds->BeforeRefresh = beforeRefresh;
        ds->EnableControls();
        throw;
    }
    ds->Locate(QStringLiteral("ID"), keep);
    ds->EnableControls();
}
