#pragma once
// The ID3 tags and MPEG data of the collection's media files (TagLib), and
// the media-file rules of the folder readings: types, untagged names, the walk.
#include <QString>
#include <QStringList>
#include <QVariant>

// The tag columns of a collection row; Track is NULL (invalid) when there is none.
struct TMP3Tags {
    QString Artist, Album, Titel, Year, Genre, Comment, Copyright, Encoder, Language, Link, Lyrics;
    QVariant Track;
};

struct TMP3FileData {
    bool HasV1 = false, HasV2 = false;
    TMP3Tags Tags;  // from ID3v2, else from ID3v1
    bool MpegOk = false;
    QString Version;  // MPEG version and layer, "1 3" for MPEG-1 layer III
    int Bitrate = 0;  // kbit/s
    double Duration = 0;  // whole seconds
};

// A track text as the column: NULL unless a plain number of at least 1 ("3/12" is none).
QVariant MP3TrackFromText(const QString& text);
QString MP3TrackText(const QVariant& track);

// ID3v2 first, ID3v1 when the file has no ID3v2 tag; then the MPEG data.
TMP3FileData ReadMP3File(const QString& path);
// Whether writing the row would change the file's ID3v2 tag.
bool MP3TagsDiffer(const TMP3Tags& row, const TMP3Tags& tag);
// Writes the row's frames as ID3v2 and drops the ID3v1 tag in the same save,
// only when a frame differs; false when nothing differed. Throws Exception
// naming the file when it cannot be written.
bool WriteMP3Tags(const QString& path, const TMP3Tags& row);

// 1 music (extension in text 105), 2 video (text 106), 0 neither.
int MP3MediaType(const QString& path, const QString& musicExt, const QString& videoExt);
// Names of an untagged file: title from the file name, album and artist from
// the folder and the one above it (each cut at its last ".").
struct TMP3Names {
    QString Artist, Album, Titel;
};
TMP3Names MP3UntaggedNames(const QString& path);
// The files under a folder in file-system order; folders beginning with "_" are skipped.
QStringList MP3WalkFolder(const QString& folder);
