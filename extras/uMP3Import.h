#pragma once
// Bringing media files into the collection: the folder reading that adds or
// updates the rows of table mp3, and the staging list of the import window,
// held in an SQLite database of its own in memory.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDataSet;
class TZConnection;
class TZQuery;

// The media types as the language texts 105 (music) and 106 (video) name them.
struct TMP3Types {
    QString Music, Video;
};

// Media files under a folder (music and video, or music only).
int CountMP3Files(const QString& folder, const TMP3Types& types, bool musicOnly = false);

struct TMP3ReadResult {
    int Files = 0;   // media files met
    int Posted = 0;  // rows added or changed
    int Failed = 0;  // rows that could not be posted (logged, change discarded)
    int Unmet = 0;   // collection rows with a path this reading did not meet
};

// Reads a folder tree into the collection on the connection: one row per media
// file, found again by its path; only values that differ are written, so a
// second reading posts nothing. progress(n, path) runs once per file.
TMP3ReadResult MP3ReadVerz(TZConnection* db, const QString& folder, const TMP3Types& types,
                           const std::function<void(int, const QString&)>& progress = {});

// Collections made before sizes were 64-bit hold FileSize as a 32-bit INTEGER
// on MariaDB and PostgreSQL; widens it to BIGINT in place (SQLite's INTEGER is
// 64-bit already). True when the column was changed.
bool MP3WidenFileSize(TZConnection* db);

// Fills the row's fields from the file (tags, MPEG data, or the untagged
// names); only differing values are written, the first one puts the row into
// edit mode. withExtras: the ID3v2-only columns and the lyrics too.
void MP3FillRow(TDataSet* row, const QString& path, int fileTyp, bool withExtras);

// The import window's staging list: table mp3imp on a connection of its own
// to ":memory:", and the proposal of an action per file.
class TMP3Staging {
public:
    TMP3Staging();
    ~TMP3Staging();
    TZConnection& Conn() { return *conn_; }
    TZQuery* qMem() { return qMem_.get(); }

    void Clear();
    // Stages the music files of a folder tree, each matched against the whole
    // collection on db (artist, album and title, case ignored): 1 copy (not
    // there), 2 do not copy (there with the same or a higher bit rate), 3
    // overwrite (there with a lower bit rate; MP3_ID names the row). Returns
    // the number of staged files; qMem is open afterwards.
    int Stage(const QString& folder, TZConnection* db, const TMP3Types& types,
              const std::function<void(int, const QString&)>& progress = {});

private:
    std::unique_ptr<TZConnection> conn_;
    std::unique_ptr<TZQuery> qMem_;
};
