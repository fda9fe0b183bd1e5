// The schema version, the test that decides which update steps run, and the
// frame every step runs in.
#include "db/uDatenbank.h"
#include "db/uDatenbank_steps.h"
#include "db/SQLiteFile.h"

#include "common/uErrMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
int ToIntOr(const QString& s, int fallback, int base = 10)
{
    bool ok = false;
    const int v = s.toInt(&ok, base);
    return ok ? v : fallback;
}

TUpdateRefusal lastRefusal = TUpdateRefusal::None;
// The safety copies this test's steps made, oldest first, and the copy taken
// before the run's first step (made now or by an earlier attempt of that step).
QStringList runCopies;
QString runFirstCopy;
QString lastVersionText;
// Beside an SQLite file while an update run is under way: names the copy taken
// before the run's first step. Still there at the next start, it tells that
// the run was interrupted and which copy holds the state from before it.
QString runMarker;

QString ReadRunMarker(const QString& marker)
{
    QFile f(marker);
    if (marker.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    const QString copy = QString::fromUtf8(f.readAll()).trimmed();
    return QFileInfo::exists(copy) ? copy : QString();
}

void WriteRunMarker(const QString& marker, const QString& copy)
{
    QSaveFile f(marker);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(copy.toUtf8());
    f.commit();
}

// The number of an update copy's step ("lager.sq3_UP72" gives 72), -1 for none.
int CopyStep(const QString& copy)
{
    const int at = int(copy.lastIndexOf(QLatin1String("_UP")));
    bool ok = false;
    const int n = at < 0 ? -1 : copy.mid(at + 3).toInt(&ok);
    return ok ? n : -1;
}

// The server's answer when the table does not exist, per kind of server.
bool NoSuchTable(const QString& message)
{
    return message.contains(QLatin1String("no such table"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("doesn't exist"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("does not exist"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("Invalid object name"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("Table unknown"), Qt::CaseInsensitive);  // Firebird
}

// The version text of row 1 on a connection, upper-cased; empty when there is
// none. A missing param table sets noTable; any other error (a locked file, a
// lost server) passes on, so that nothing runs on an untested connection.
QString ReadVersionText(TZConnection* connection, bool* noTable = nullptr)
{
    if (!connection) return {};
    auto q = CreateROQuery(connection);
    q->SQL.SetText(QStringLiteral("SELECT ValText FROM param WHERE ParNr=1"));
    try {
        q->Open();
    } catch (const EDatabaseError& e) {
        if (!NoSuchTable(e.Message())) throw;
        if (noTable) *noTable = true;
        return {};
    }
    const QString text = q->IsEmpty() ? QString() : q->Fields(0)->AsString().toUpper();
    q->Close();
    return text;
}

// Major and minor of the main database; 0 and 0 when unknown.
void MainVersion(int& major, int& minor)
{
    major = 0;
    minor = 0;
    QString t = ReadVersionText(DefaultConnection());
    if (t.isEmpty()) return;
    if (t.startsWith(QLatin1Char('V'))) t = t.mid(1);
    const int p = int(t.indexOf(QLatin1Char('.')));
    major = ToIntOr(p < 0 ? t : t.left(p), -1);
    if (p < 0) return;
    t = t.mid(p + 1);
    const int p2 = int(t.indexOf(QLatin1Char('.')));
    if (p2 >= 0 && major >= 0) minor = ToIntOr(t.left(p2), -1);
}

void Reconnect(TZConnection* c)
{
    if (!c) return;
    c->Disconnect();
    c->Connect();
}

struct TRunningGuard {
    // Cleared on every way out, an exception included, so the next call tries again.
    ~TRunningGuard() { SchemaUpdate().Running = false; }
};
}  // namespace

bool ParseDBVersion(const QString& text, TDBVersion& out)
{
    QString t = text.trimmed().toUpper();
    if (t.startsWith(QLatin1Char('V'))) t = t.mid(1);
    const int p1 = int(t.indexOf(QLatin1Char('.')));
    if (p1 < 0) return false;
    const int p2 = int(t.indexOf(QLatin1Char('.'), p1 + 1));
    if (p2 < 0) return false;
    out.major = ToIntOr(t.left(p1), -1);
    out.minor = ToIntOr(t.mid(p1 + 1, p2 - p1 - 1), -1);
    out.build = ToIntOr(t.mid(p2 + 1, 5), -1, 16);
    return out.major >= 0 && out.minor >= 0 && out.build >= 0;
}

QString AppendUpdateLog(const QString& log, const QStringList& newLines, const QDate& day)
{
    TStringList lines;
    lines.SetText(log);
    const QString stamp = day.toString(QStringLiteral("yy.MM.dd")) + QLatin1Char(' ');
    for (const QString& l : newLines) lines.Add(stamp + l);
    while (lines.Count() > 0 && lines.Text().toUtf8().size() > 60000) lines.Delete(0);
    return lines.Text();
}

namespace {
void StoreNewLogLines(TZAbstractQuery& q)
{
    TField* memo = q.FindField(QStringLiteral("ValMemo"));
    int& logStart = SchemaUpdate().LogStart;
    if (logStart < 0 || !memo) return;
    const QStringList& debug = SchemaDebugLines();
    QStringList fresh;
    while (logStart < debug.size()) fresh << debug[logStart++];
    memo->SetAsString(AppendUpdateLog(memo->AsString(), fresh, QDate::currentDate()));
}
}  // namespace

void SetDBVersion(TZAbstractQuery& q, const QString& version)
{
    if (q.Connection && !q.Connection->Connected()) q.Connection->Connect();
    q.SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=1"));
    q.Open();
    if (q.IsEmpty()) q.Append();
    else q.Edit();
    q.FieldByName(QStringLiteral("ParNr"))->SetAsInteger(1);
    q.FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("DB-Version"));
    q.FieldByName(QStringLiteral("ValText"))->SetAsString(version);
    q.FieldByName(QStringLiteral("AendDatum"))->SetAsDateTime(QDateTime::currentDateTime());
    StoreNewLogLines(q);
    q.Post();
    q.Close();
}

std::unique_ptr<TZQuery> UpdateStart(TZConnection* connection, int step)
{
    TSchemaUpdateState& state = SchemaUpdate();
    const int last = int(SchemaDebugLines().size()) - 1;
    state.LogStart = std::max(state.LogStart, std::max(last, 0));
    SchemaLog(QStringLiteral("Do Update %1 from Database.").arg(step));
    ++state.Count;
    auto q = CreateQuery(connection ? connection : DefaultConnection());
    if (state.ReconnectNeeded) {
        Reconnect(q->Connection);
        state.ReconnectNeeded = false;
    }
    state.Done = true;
    return q;
}

void UpdateEnd(std::unique_ptr<TZQuery>& q, int step, bool failed)
{
    if (!q) return;
    const QString statement = q->SQL.Text();
    if (failed) {
        if (SchemaHooks().ShowError)
            SchemaHooks().ShowError(QStringLiteral("Update Datenbank"),
                                    QStringLiteral("Datenbank-Update Nr. %1 fehlgeschlagen! F\u00fchren Sie den Update manuell aus.")
                                        .arg(step));
        SchemaLog(QStringLiteral("Error: Database-Update Nr. %1 error! Make the update manually.").arg(step), 0, kColorError);
        SchemaLog(QStringLiteral("  SQL: ") + statement, 0, kColorError);
    } else {
        SchemaLog(QStringLiteral("Update %1 finish.").arg(step));
    }
    auto store = [&] {
        if (SchemaUpdate().LogStart < 0) return;
        if (q->Connection && !q->Connection->Connected()) q->Connection->Connect();
        q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=1"));
        q->Open();
        if (!q->IsEmpty() && q->FindField(QStringLiteral("ValMemo"))) {
            q->Edit();
            StoreNewLogLines(*q);
            q->Post();
        }
        q->Close();
    };
    if (failed) {
        // The step's own error is what the caller hears of.
        try {
            store();
        } catch (const std::exception&) {
        }
    } else {
        store();
    }
    q.reset();
}

TUpdateRefusal LastUpdateRefusal() { return lastRefusal; }
QString LastUpdateVersionText() { return lastVersionText; }

bool TestUpdateDatabase(TZConnection* connection, int kind)
{
    lastRefusal = TUpdateRefusal::Running;
    lastVersionText.clear();
    TSchemaUpdateState& state = SchemaUpdate();
    if (state.Running) return false;
    lastRefusal = TUpdateRefusal::None;
    state.Running = true;
    TRunningGuard running;
    state.ReconnectNeeded = false;
    state.Done = false;
    runCopies.clear();
    runFirstCopy.clear();
    runMarker = kind == 0 && connection->Database != QLatin1String(":memory:") ? connection->Database + QStringLiteral("_UP.run")
                                                                              : QString();
    const QString interrupted = ReadRunMarker(runMarker);

    int mainMajor = 0, mainMinor = 0;
    MainVersion(mainMajor, mainMinor);

    bool noTable = false;
    const QString text = ReadVersionText(connection, &noTable);
    lastVersionText = text;
    if (text.isEmpty()) {
        SchemaLog(QStringLiteral("Error: Cannot read databse version! Abort Update-Feature"), 0, kColorError);
        lastRefusal = noTable ? TUpdateRefusal::NoSchema : TUpdateRefusal::NoVersion;
        return false;
    }
    SchemaLog(QStringLiteral("Database Version: ") + text);
    TDBVersion v;
    if (!ParseDBVersion(text, v)) {
        lastRefusal = TUpdateRefusal::BadVersion;
        return false;
    }
    const bool mainKnown = mainMajor > 0 || mainMinor > 0;
    const bool dbKnown = v.major > 0 || v.minor > 0;
    if (mainKnown && dbKnown && (mainMajor < v.major || (mainMajor == v.major && mainMinor < v.minor))) {
        lastRefusal = TUpdateRefusal::Newer;
        return false;
    }
    // The program's own major.minor is the limit too: a schema made by a newer
    // program is never worked on by this one.
    const QString program = QString::fromLatin1(kProgramVersion);
    const int programMajor = program.section(QLatin1Char('.'), 0, 0).toInt();
    const int programMinor = program.section(QLatin1Char('.'), 1, 1).toInt();
    if (v.major > programMajor || (v.major == programMajor && v.minor > programMinor)) {
        connection->Disconnect();
        state.ReconnectNeeded = false;
        lastRefusal = TUpdateRefusal::Newer;
        return false;
    }

    if (v.major < 3 || (v.major == 3 && v.minor < 1)) {
        connection->Disconnect();
        state.ReconnectNeeded = false;
        SchemaLog(QStringLiteral("Error: Cannot update the database to the current version, the database is too old"), 0,
                  kColorError);
        SchemaLog(QStringLiteral("  Use first Vanto V3.1.xxxxx, this version update your database to V3.1.xxxxx"), 0,
                  kColorError);
        SchemaLog(QStringLiteral("  after then you can use this EXE to update the rest."), 0, kColorError);
        SchemaLog(QStringLiteral("  1.) make a backup"), 0, kColorError);
        SchemaLog(QStringLiteral("  2.) download the Vanto V3.1 from: ") + QLatin1String(kVantoDownloadSite), 0, kColorError);
        lastRefusal = TUpdateRefusal::TooOld;
        return false;
    }

    const bool old = v.major < 4;
    const bool g40 = old || (v.major == 4 && v.minor == 0);
    const bool g41 = old || (v.major == 4 && v.minor <= 1);
    const bool g42 = old || (v.major == 4 && v.minor <= 2);
    if (g40 && v.build < 0x19C31) Update66(connection);
    if (g40 && v.build < 0x20101) Update67(connection);
    if (g40 && v.build < 0x21212) Update68(connection);
    if (g40 && v.build < 0x21501) Update69(connection, v.build);
    if (g41 && v.build < 0x21B17) Update70(connection);
    if (g42 && v.build < 0x23501) Update71(connection);
    if (g42 && v.build < 0x23628) Update72(connection);
    if (g42 && v.build < 0x23816) Update73(connection);
    if (g42 && v.build < 0x23A04) Update74(connection);

    if (state.ReconnectNeeded) {
        Reconnect(connection);
        state.ReconnectNeeded = false;
    }
    if (state.Done) {
        const QString now = ReadVersionText(connection);
        if (!now.isEmpty()) SchemaLog(QStringLiteral("New Database Version: ") + now);
    }
    // The upgrade went through. The copy to go back to stays: the one from
    // before the first step of an interrupted run, else of this run. The
    // other copies go: this run's, the interrupted runs' half-updated states,
    // and those that killed runs left, once no process holds them.
    const QString kept = !interrupted.isEmpty() ? interrupted : runFirstCopy;
    runCopies.removeAll(kept);
    if (!interrupted.isEmpty()) {
        // Later steps of the interrupted run: their copies hold half-updated states.
        const QFileInfo file(connection->Database);
        const QRegularExpression copyName(QStringLiteral("^") + QRegularExpression::escape(file.fileName()) +
                                          QStringLiteral("_UP[0-9]+$"));
        for (const QFileInfo& fi : QDir(file.absolutePath()).entryInfoList(QDir::Files))
            if (copyName.match(fi.fileName()).hasMatch() && CopyStep(fi.filePath()) > CopyStep(kept) &&
                !runCopies.contains(fi.filePath()))
                runCopies << fi.filePath();
    }
    QStringList removed;
    for (const QString& copy : std::as_const(runCopies))
        if (QFile::remove(copy)) removed << copy;
    if (!removed.isEmpty())
        SchemaLog(QStringLiteral("Update copies removed: ") + removed.join(QStringLiteral(", ")) +
                  QStringLiteral("; kept: ") + kept);
    runCopies.clear();
    runFirstCopy.clear();
    // Without a copy of this run nothing tells which older copy is the one to go back to: all stay.
    if (kind == 0 && connection->Database != QLatin1String(":memory:") && !kept.isEmpty()) {
        const QFileInfo file(connection->Database);
        const QRegularExpression copyName(QStringLiteral("^") + QRegularExpression::escape(file.fileName()) +
                                          QStringLiteral("_UP[0-9]+(-journal|-wal|-shm)?$"));
        const QStringList stale = RemoveLeftoverFiles(file.absolutePath(), copyName, QFileInfo(kept).canonicalFilePath());
        if (!stale.isEmpty()) SchemaLog(QStringLiteral("Stale update copies removed: ") + stale.join(QStringLiteral(", ")));
        SchemaLog(QStringLiteral("Die Sicherungskopie %1 enthält den letzten guten Stand vor dem Update%2.")
                      .arg(kept, interrupted.isEmpty() ? QString() : QStringLiteral(" (vor dem abgebrochenen Update)")));
    }
    if (!runMarker.isEmpty()) QFile::remove(runMarker);
    runMarker.clear();
    return true;
}

// ---- the frame of a step ---------------------------------------------------------

void RunUpdateStep(TZConnection* connection, int step, const TStepOptions& options,
                   const std::function<void(TZQuery&, TStepContext&)>& changes)
{
    TRACE(QStringLiteral("Update%1").arg(step));
    auto q = UpdateStart(connection, step);
    TStepContext ctx{step, options.progressMax, 0};
    const bool sqlite = q->Connection->DatabaseKind() == TDBKind::SQLite;
    try {
        ctx.Advance(0);
        if (sqlite && options.copyAndTransaction) {
            TZConnection* c = q->Connection;
            c->Disconnect();
            const QString file = c->Database;
            const QString copy = file + QStringLiteral("_UP") + QString::number(step);
            // Made once: a repeated attempt keeps the copy taken before the first one.
            if (QFile::exists(file) && !QFile::exists(copy) && QFile::copy(file, copy)) runCopies << copy;
            if (runFirstCopy.isEmpty() && QFile::exists(copy)) {
                runFirstCopy = copy;
                // An interrupted run's marker stays: its copy is the older good state.
                if (!runMarker.isEmpty() && !QFile::exists(runMarker)) WriteRunMarker(runMarker, copy);
            }
            c->Connect();
            SQLExecute(*q, QStringLiteral("BEGIN EXCLUSIVE TRANSACTION"));
        }
        changes(*q, ctx);
        if (options.standardEnd) EndOfStepChanges(*q);
        if (options.afterEnd) options.afterEnd(*q);
        SchemaUpdate().ReconnectNeeded = true;
        SetDBVersion(*q, QLatin1String(options.version));
    } catch (...) {
        if (sqlite) {
            // An open exclusive transaction would swallow every later write of this
            // connection; the step's uncommitted part goes, the version stays.
            try {
                q->Close();
                SQLExecute(*q, QStringLiteral("ROLLBACK TRANSACTION"));
            } catch (...) {
            }
        }
        UpdateEnd(q, step, true);
        throw;
    }
    UpdateEnd(q, step, false);
}

void EndOfStepChanges(TZQuery& q)
{
    q.Close();
    if (q.Connection->DatabaseKind() == TDBKind::SQLite) {
        SQLExecute(q, QStringLiteral("COMMIT TRANSACTION"));
        q.Connection->Disconnect();
    } else {
        Reconnect(q.Connection);
    }
}

void TStepContext::Advance(int by)
{
    position += by;
    if (maximum > 0 && SchemaHooks().Progress) SchemaHooks().Progress(step, position, maximum);
}
