#pragma once
// The MP3 collection's rules without widgets: the list statement built from
// the filters, quick search and tree node; field texts; the rating images;
// which file may be deleted with its row.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;

// What the list is opened with.
struct TMP3Filter {
    bool Search = false;      // spFilterMP3 down
    QString SearchText;       // edSchnellsucheMP3
    bool Artist = false, Album = false, Genre = false, Typ = false;
    QString ArtistValue, AlbumValue, GenreValue;  // of the row current before
    int TypChecked = 0;       // 1 "Musik", 2 "Video", 0 neither
    // Tree node: level 1 a root, 2 an artist, 3 an album; RootData of the root (1 music, 2 video).
    int TreeLevel = 0, TreeRootData = 0;
    QString TreeArtist, TreeAlbum;
};

struct TMP3Statement {
    QStringList Lines;
    QList<QPair<QString, QVariant>> Params;
    QString Text() const { return Lines.join(QLatin1Char('\n')); }
};

// The search pattern of a quick-search text; empty for no search ("" and "**").
// "*" is the wildcard, everything else literal; a "begins with" search unless
// the text ends with "*".
QString MP3SearchPattern(const QString& text);
TMP3Statement MP3OpenSQL(const TMP3Filter& f, int kind);

// "n:ss" below an hour, "hh:nn:ss" from an hour on; empty for NULL.
QString MP3DurationText(const QVariant& seconds);
// Bytes up to 1023, then "0.00 KB" and "0.00 MB" in the locale's decimal separator.
QString MP3SizeText(const QVariant& bytes);

// The 24 rating images: red stars 11..2 times, one red, yellow and green,
// green 2..11 times, the grey star. Index 11 + r; NULL the last.
constexpr int kMP3RatingImages = 24;
int MP3RatingImageIndex(const QVariant& rating);
// The rating after the minus (-1) or plus (+1) button; NULL counts as 0; -10..+10.
QVariant MP3RatingStep(const QVariant& rating, int step);

// The player's title text: artist, album and title on their own lines, empty ones left out.
QString MP3PlayTitle(const QString& artist, const QString& album, const QString& titel);

// A row's file may go with the row only when it is a regular file (no link,
// no folder) of a media type and lies inside one of the collection's folders.
bool MP3FileDeletable(const QString& path, const QStringList& folders, const QString& musicExt,
                      const QString& videoExt);

// The quick search of a collection list: the first row whose artist, album or
// title starts with text (any case) becomes current (true); an empty text goes
// to the first row.
bool MP3QuickLocate(TDataSet& q, const QString& text);
