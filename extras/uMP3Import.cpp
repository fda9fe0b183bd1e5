/*
 * Walks a folder for media files and writes what they hold into dataset rows, either straight into
 * table mp3 or into an in-memory list with a proposed action. MP3ReadVerz and TMP3Staging::Stage
 * both go through ForEachMedia for the files and MP3FillRow for the fields, and MP3FillRow writes
 * through SetIf, which touches a field only if its value changes. A row that was never put into
 * edit mode therefore needs no posting. Stage must run before the staging query has anything to
 * show.
 */
#include "extras/uMP3Import.h"

#include "common/uErrMessages.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "extras/uMP3Tag.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>

// Asks the database's own catalogue for the column type and alters the column unless it is already
// bigint, so a second call changes nothing. Returns false without a connection, for other database
// kinds and when the column is not found.
bool MP3WidenFileSize(TZConnection* db)
{
    if (!db || !db->Connected()) return false;
    const int kind = db->Kind();
    if (kind != 1 && kind != 2 && kind != 3) return false;
    auto q = CreateROQuery(db);
    if (kind == 1)
        q->SQL.SetText(QStringLiteral("SELECT DATA_TYPE FROM information_schema.COLUMNS\n"
                                      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'mp3' AND COLUMN_NAME = 'FileSize'"));
    else if (kind == 2)
        // Firebird keeps no type names, only numbers (8 INTEGER, 16 BIGINT).
        q->SQL.SetText(QStringLiteral("SELECT CASE f.RDB$FIELD_TYPE WHEN 16 THEN 'bigint' WHEN 8 THEN 'integer' "
                                      "WHEN 7 THEN 'smallint' ELSE 'other' END\n"
                                      "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE\n"
                                      "WHERE rf.RDB$RELATION_NAME = 'MP3' AND rf.RDB$FIELD_NAME = 'FILESIZE'"));
    else
        q->SQL.SetText(QStringLiteral("SELECT data_type FROM information_schema.columns\n"
                                      "WHERE table_schema = current_schema() AND table_name = 'mp3' AND column_name = 'filesize'"));
    q->Open();
    if (q->IsEmpty()) return false;
    const QString type = q->Fields(0)->AsString().trimmed().toLower();
    q->Close();
    if (type == QLatin1String("bigint")) return false;
    TRACE(QStringLiteral("MP3WidenFileSize"));
    auto x = CreateQuery(db);
    // MODIFY restates the whole column definition, here a plain BIGINT, while the other form
    // changes only the type.
    SQLExecute(*x, kind == 1 ? QStringLiteral("ALTER TABLE mp3 MODIFY FileSize BIGINT")
                             : QStringLiteral("ALTER TABLE mp3 ALTER COLUMN FileSize TYPE BIGINT"));
    ErrMsgLog(QStringLiteral("mp3.FileSize: ") + type + QStringLiteral(" -> BIGINT"), 1);
    return true;
}

namespace {

bool IsNullValue(const QVariant& v) { return v.isNull() || !v.isValid(); }

// Writes the value only when it differs; NULL reads as 0 or the empty text,
// so neither is ever written into a NULL field.
void SetIf(TDataSet* row, const char* name, const QVariant& value)
{
    TField* f = row->FieldByName(QLatin1String(name));
    bool differs;
    if (IsNullValue(value)) {
        differs = !f->IsNull();
    } else if (f->DataType() == TFieldType::ftFloat) {
        // Floats count as equal when they round to the same 1/86400. 0.5 gives 43200 and 0.500001
        // gives 43200.0864, also 43200, so tiny storage differences cause no write.
        differs = std::llround((f->IsNull() ? 0.0 : f->AsFloat()) * 86400) != std::llround(value.toDouble() * 86400);
    } else if (f->IsNumeric()) {
        differs = (f->IsNull() ? 0 : f->AsLargeInt()) != value.toLongLong();
    } else {
        differs = f->AsString() != value.toString();
    }
    if (!differs) return;
    // A row just appended is already being edited; calling Edit is only for an existing row at its
    // first difference.
    if (!row->IsEditing()) row->Edit();
    f->SetValue(value);
}

QVariant Text(const QString& s) { return s; }

// Type 1 is music and 2 is video; files of any other type are passed over. Counting, reading and
// staging all use this walk, so they agree on what a media file is.
void ForEachMedia(const QString& folder, const TMP3Types& types, bool musicOnly,
                  const std::function<void(const QString&, int)>& fn)
{
    for (const QString& path : MP3WalkFolder(folder)) {
        const int typ = MP3MediaType(path, types.Music, types.Video);
        if (typ == 1 || (typ == 2 && !musicOnly)) fn(path, typ);
    }
}

bool IsMp3(const QString& path) { return path.toLower().endsWith(QLatin1String(".mp3")); }

}  // namespace

// Gives the total that matches a progress count when musicOnly fits the later run: false for
// MP3ReadVerz, true for Stage.
int CountMP3Files(const QString& folder, const TMP3Types& types, bool musicOnly)
{
    int n = 0;
    ForEachMedia(folder, types, musicOnly, [&n](const QString&, int) { ++n; });
    return n;
}

void MP3FillRow(TDataSet* row, const QString& path, int fileTyp, bool withExtras)
{
    bool tagged = false;
    if (IsMp3(path)) {
        const TMP3FileData d = ReadMP3File(path);
        // One kind of tag is enough. From then on the tags decide, and an empty tag also clears a
        // text the row held before.
        if (d.HasV1 || d.HasV2) {
            tagged = true;
            const TMP3Tags& t = d.Tags;
            SetIf(row, "IDV2Artist", Text(t.Artist));
            SetIf(row, "IDV2Album", Text(t.Album));
            SetIf(row, "IDV2Titel", Text(t.Titel));
            SetIf(row, "IDV2Year", Text(t.Year));
            SetIf(row, "IDV2Genre", Text(t.Genre));
            SetIf(row, "IDV2Track", t.Track);
            SetIf(row, "IDV2Comment", Text(t.Comment));
            // Table mp3imp has none of these columns, nor FileVersion below, so the staging passes
            // withExtras as false.
            if (d.HasV2 && withExtras) {
                SetIf(row, "IDV2Copyright", Text(t.Copyright));
                SetIf(row, "IDV2Encoder", Text(t.Encoder));
                SetIf(row, "IDV2Language", Text(t.Language));
                SetIf(row, "IDV2Link", Text(t.Link));
                // Blank lyrics leave Bemerkung as it is instead of clearing it.
                if (!t.Lyrics.trimmed().isEmpty()) SetIf(row, "Bemerkung", Text(t.Lyrics));
            }
        }
        // Independent of the tags: an untagged file still gets its bit rate and duration.
        if (d.MpegOk) {
            if (withExtras) SetIf(row, "FileVersion", Text(d.Version));
            SetIf(row, "FileBitrate", d.Bitrate);
            SetIf(row, "FileDuration", d.Duration);
        }
    }
    // Also reached by media files that do not end in .mp3, as their tags are not read. Music takes
    // album, artist and title from the path, video only the title.
    if (!tagged) {
        const TMP3Names n = MP3UntaggedNames(path);
        if (fileTyp == 1) {
            SetIf(row, "IDV2Album", Text(n.Album));
            SetIf(row, "IDV2Artist", Text(n.Artist));
        }
        SetIf(row, "IDV2Titel", Text(n.Titel));
    }
}

TMP3ReadResult MP3ReadVerz(TZConnection* db, const QString& folder, const TMP3Types& types,
                           const std::function<void(int, const QString&)>& progress)
{
    TRACE(QStringLiteral("MP3ReadVerz"));
    TMP3ReadResult r;
    TZQuery scan(QStringLiteral("MP3ScanQuery"));
    scan.Connection = db;
    AttachGenericEvents(&scan, geOpen | gePost);
    scan.SQL.SetText(QStringLiteral("SELECT * FROM mp3 WHERE NOT(Handbuch IS NULL OR Handbuch = :Bez1 )"));
    // The empty text, not NULL: against NULL the condition would hold for no row.
    scan.ParamByName(QStringLiteral("Bez1"))->SetValue(QStringLiteral(""));
    scan.Open();
    // MP3KnownFiles: every path of the collection; entries go as their files are met.
    QHash<QString, TBookmark> known;
    // Only this set shrinks during the walk; known keeps its bookmarks for finding rows. As a set
    // it counts a path once even if several rows carry it.
    QSet<QString> unmet;
    for (scan.First(); !scan.Eof(); scan.Next()) {
        const QString h = scan.FieldByName(QStringLiteral("Handbuch"))->AsString();
        // When several rows hold the same path, the first one is kept and updated.
        if (!known.contains(h)) known.insert(h, scan.GetBookmark());
        unmet.insert(h);
    }
    ForEachMedia(folder, types, false, [&](const QString& path, int typ) {
        ++r.Files;
        if (progress) progress(r.Files, path);
        unmet.remove(path);
        // The scan stands either on the file's existing row or on a new one before any field is
        // written, since SetIf and MP3FillRow work on the current row.
        if (auto it = known.constFind(path); it != known.constEnd()) scan.GotoBookmark(*it);
        else scan.Append();
        SetIf(&scan, "Handbuch", Text(path));
        // 64-bit: files beyond 2 GiB keep their true size.
        SetIf(&scan, "FileSize", QFileInfo(path).size());
        SetIf(&scan, "FileTyp", typ);
        MP3FillRow(&scan, path, typ, true);
        // No field differed, so there is nothing to post. An appended row is always in edit mode
        // and goes on.
        if (!scan.IsEditing()) return;
        // Read before Post, because posting ends the insert state.
        const bool inserted = scan.State() == dsInsert;
        try {
            scan.Post();
            ++r.Posted;
            // A new row is entered at once, so the same path met again updates it instead of
            // adding a second row.
            if (inserted) known.insert(path, scan.GetBookmark());
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            ++r.Failed;
            ErrMsgLog(QStringLiteral("E: ") + QString::fromUtf8(e.what()) + QStringLiteral(" File: ") + path +
                          QStringLiteral(" (MP3ReadVerz)"),
                      0, TColor(0xC0C0FF));
            if (scan.IsEditing()) scan.Cancel();
        }
    });
    r.Unmet = unmet.size();
    return r;
}

// ---- staging -------------------------------------------------------------------

TMP3Staging::TMP3Staging()
{
    // Gives each staging object a connection name of its own.
    static int serial = 0;
    conn_ = std::make_unique<TZConnection>(QStringLiteral("MP3ImpConn%1").arg(++serial));
    conn_->Protocol = QStringLiteral("sqlite-3");
    // Such a database belongs to its one connection and is gone when that closes, so every query
    // on mp3imp has to use conn_.
    conn_->Database = QStringLiteral(":memory:");
    conn_->Connect();
    TZQuery q;
    q.Connection = conn_.get();
    // SQLite numbers an INTEGER PRIMARY KEY by itself, so ID is never set when a row is staged.
    q.SQL.SetText(QStringLiteral("CREATE TABLE IF NOT EXISTS mp3imp (\n"
                                 "IDV2Artist VARCHAR(255),\nIDV2Album VARCHAR(255),\nIDV2Titel VARCHAR(255),\n"
                                 "IDV2Year VARCHAR(20),\nIDV2Track INTEGER,\nIDV2Comment VARCHAR(255),\n"
                                 "IDV2Genre VARCHAR(255),\nFileBitrate INTEGER,\nFileDuration DOUBLE,\n"
                                 "FileSize BIGINT,\nAction INTEGER,\nMP3_ID INTEGER,\nHandbuch VARCHAR(250),\n"
                                 "ID INTEGER PRIMARY KEY)"));
    q.ExecSQL();
    q.SQL.SetText(QStringLiteral("DELETE FROM mp3imp"));
    q.ExecSQL();
    // Only prepared here; it is opened at the end of Stage.
    qMem_ = std::make_unique<TZQuery>(QStringLiteral("qMem"));
    qMem_->Connection = conn_.get();
    qMem_->SQL.SetText(QStringLiteral("SELECT * FROM mp3imp\n ORDER BY IDV2Artist, IDV2Album, IDV2Track, IDV2Titel"));
}

TMP3Staging::~TMP3Staging()
{
    // The query is closed while its connection still exists.
    qMem_->Close();
    conn_->Disconnect();
}

// Leaves qMem closed, so a view on it stays empty until the next Stage.
void TMP3Staging::Clear()
{
    qMem_->Close();
    TZQuery q;
    q.Connection = conn_.get();
    q.SQL.SetText(QStringLiteral("DELETE FROM mp3imp"));
    q.ExecSQL();
}

int TMP3Staging::Stage(const QString& folder, TZConnection* db, const TMP3Types& types,
                       const std::function<void(int, const QString&)>& progress)
{
    TRACE(QStringLiteral("MP3ReadVerzM"));
    Clear();
    // The whole collection, whatever the window's view shows; the first row in
    // list order wins, as a locate on the list would find it.
    struct Twin {
        qint64 id;
        qint64 bitrate;
    };
    // Maps artist, album and title to the row they are compared with. It is not extended while
    // staging, so two equal new files in the folder both get action 1.
    QHash<QString, Twin> twins;
    {
        TZQuery c;
        c.Connection = db;
        c.SQL.SetText(QStringLiteral("SELECT ID, IDV2Artist, IDV2Album, IDV2Titel, FileBitrate FROM mp3\n"
                                     "ORDER BY IDV2Artist, IDV2Album, IDV2Track, IDV2Titel"));
        c.Open();
        for (; !c.Eof(); c.Next()) {
            // The zero character separates the parts: without it "AB" and "C" would give the same
            // key as "A" and "BC".
            const QString key = c.Fields(1)->AsString().toCaseFolded() + QChar(0) + c.Fields(2)->AsString().toCaseFolded() +
                                QChar(0) + c.Fields(3)->AsString().toCaseFolded();
            // The query is sorted, so keeping the first entry per key gives the first row in list
            // order. A missing bit rate counts as 0, so a file with a known one is proposed for
            // overwriting.
            if (!twins.contains(key)) twins.insert(key, {c.Fields(0)->AsLargeInt(), c.Fields(4)->IsNull() ? 0 : c.Fields(4)->AsLargeInt()});
        }
    }
    TZQuery ins;
    ins.Connection = conn_.get();
    // The condition holds for no row; the query serves only to append.
    ins.SQL.SetText(QStringLiteral("SELECT * FROM mp3imp WHERE 0=1"));
    ins.Open();
    int n = 0;
    // All rows go in within one transaction. An exception that leaves the walk, from progress for
    // example, skips Commit and the opening of qMem.
    TTransactionGuard tx(conn_.get());
    ForEachMedia(folder, types, true, [&](const QString& path, int) {
        // Raised before the row is tried, so n counts the files met, as progress reports them.
        ++n;
        if (progress) progress(n, path);
        try {
            ins.Append();
            ins.FieldByName(QStringLiteral("FileSize"))->SetValue(QFileInfo(path).size());
            ins.FieldByName(QStringLiteral("Handbuch"))->SetAsString(path);
            MP3FillRow(&ins, path, 1, false);
            // The key is read back from the filled row, so names derived from the path count for
            // untagged files too. It must be built exactly like the keys of twins, and only after
            // MP3FillRow.
            const QString key = ins.FieldByName(QStringLiteral("IDV2Artist"))->AsString().toCaseFolded() + QChar(0) +
                                ins.FieldByName(QStringLiteral("IDV2Album"))->AsString().toCaseFolded() + QChar(0) +
                                ins.FieldByName(QStringLiteral("IDV2Titel"))->AsString().toCaseFolded();
            const qint64 bitrate = ins.FieldByName(QStringLiteral("FileBitrate"))->AsLargeInt();
            TField* action = ins.FieldByName(QStringLiteral("Action"));
            // With 128 in the collection, a file of 192 gets 3 and the row's ID, while one of 128
            // or less gets 2.
            if (auto it = twins.constFind(key); it == twins.constEnd()) {
                action->SetAsInteger(1);
            } else if (it->bitrate < bitrate) {
                action->SetAsInteger(3);
                ins.FieldByName(QStringLiteral("MP3_ID"))->SetAsInteger(it->id);
            } else {
                action->SetAsInteger(2);
            }
            ins.Post();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            ErrMsgLog(QStringLiteral("E: ") + QString::fromUtf8(e.what()) + QStringLiteral(" File: ") + path +
                          QStringLiteral(" (MP3ReadVerzM)"),
                      0, TColor(0));
            if (ins.IsEditing()) ins.Cancel();
        }
    });
    tx.Commit();
    ins.Close();
    // Opened after the commit, so the list shows all the staged rows in its sort order.
    qMem_->Open();
    return n;
}
