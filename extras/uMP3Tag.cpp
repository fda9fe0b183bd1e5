/*
 * Moves tag data between MP3 files and collection rows through TagLib. Reading turns one tag,
 * ID3v2 before ID3v1, into a TMP3Tags and adds the MPEG data. Writing converts the file's ID3v2
 * tag the same way, compares it with the row and saves only when they differ, so an unchanged file
 * is not touched. The track is compared apart from the other columns, because a row holds a number
 * and the file a text. The remaining functions need no tag: they give the media type, the names
 * for untagged files and the folder walk.
 */
#include "extras/uMP3Tag.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFileInfo>

#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

namespace {

QString Q(const TagLib::String& s) { return QString::fromStdWString(s.toWString()); }
TagLib::String T(const QString& s) { return TagLib::String(s.toStdWString()); }

// The first frame of an id counts; a missing one gives an empty string, the same as an empty text.
QString Frame(const TagLib::ID3v2::Tag* tag, const char* id)
{
    const TagLib::ID3v2::FrameList& l = tag->frameListMap()[id];
    return l.isEmpty() ? QString() : Q(l.front()->toString());
}

// Shared by reading and writing, so both see a file's ID3v2 tag in the same form. A column whose
// frame is missing stays empty.
TMP3Tags FromV2(TagLib::ID3v2::Tag* tag)
{
    TMP3Tags t;
    t.Artist = Frame(tag, "TPE1");
    t.Album = Frame(tag, "TALB");
    t.Titel = Frame(tag, "TIT2");
    t.Year = Frame(tag, "TDRC");
    // genre() turns numeric genre references into names, which the raw frame text would not.
    t.Genre = Q(tag->genre());
    t.Track = MP3TrackFromText(Frame(tag, "TRCK"));
    t.Comment = Q(tag->comment());
    t.Copyright = Frame(tag, "TCOP");
    t.Encoder = Frame(tag, "TENC");
    t.Language = Frame(tag, "TLAN");
    const TagLib::ID3v2::FrameList& links = tag->frameListMap()["WXXX"];
    // The cast fails, and the column stays empty, when TagLib holds the frame as another class.
    if (!links.isEmpty())
        if (auto* f = dynamic_cast<TagLib::ID3v2::UserUrlLinkFrame*>(links.front())) t.Link = Q(f->url());
    const TagLib::ID3v2::FrameList& lyrics = tag->frameListMap()["USLT"];
    if (!lyrics.isEmpty())
        if (auto* f = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(lyrics.front())) t.Lyrics = Q(f->text());
    return t;
}

// Replaces all frames of this id by one new frame. An empty value just removes them, so clearing a
// column clears it in the file too. The tag owns the frame after addFrame, so it must not be
// deleted here.
void SetText(TagLib::ID3v2::Tag* tag, const char* id, const QString& value)
{
    tag->removeFrames(id);
    if (value.isEmpty()) return;
    auto* f = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    f->setText(T(value));
    tag->addFrame(f);
}

// The frames written from a row compared as the file holds them.
bool Same(const TMP3Tags& a, const TMP3Tags& b)
{
    // Track is left out; the callers compare it themselves. A column added to TMP3Tags must be
    // added here too, or a change in it alone is never written.
    return a.Artist == b.Artist && a.Album == b.Album && a.Titel == b.Titel && a.Year == b.Year && a.Genre == b.Genre &&
           a.Comment == b.Comment && a.Copyright == b.Copyright && a.Encoder == b.Encoder && a.Language == b.Language &&
           a.Link == b.Link && a.Lyrics == b.Lyrics;
}

QString CutAtLastDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

void Walk(const QString& folder, QStringList& out)
{
    const QDir dir(folder);
    // Without NoDotAndDotDot the walk would enter "." and descend without end.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (fi.isDir()) {
            // The underscore rule is for subfolders; a file beginning with "_" is listed, and the
            // start folder itself is not tested.
            if (!fi.fileName().startsWith(QLatin1Char('_'))) Walk(folder + QLatin1Char('/') + fi.fileName(), out);
        } else {
            out << folder + QLatin1Char('/') + fi.fileName();
        }
    }
}

}  // namespace

QVariant MP3TrackFromText(const QString& text)
{
    // Blanks around the number are ignored and "03" gives 3, while "0", "3/12" and an empty text
    // give NULL.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= 1 ? QVariant(v) : QVariant();
}

QString MP3TrackText(const QVariant& track)
{
    return track.isNull() || track.toInt() < 1 ? QString() : QString::number(track.toInt());
}

TMP3FileData ReadMP3File(const QString& path)
{
    TMP3FileData d;
    TagLib::MPEG::File f(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Accurate);
    if (!f.isValid() || f.firstFrameOffset() < 0) return d;  // no MPEG audio in it
    // The presence of the tag decides, not its content: columns empty in ID3v2 are not filled from
    // ID3v1.
    if (f.hasID3v2Tag()) {
        d.HasV2 = true;
        d.Tags = FromV2(f.ID3v2Tag());
    } else if (f.hasID3v1Tag()) {
        d.HasV1 = true;
        TagLib::ID3v1::Tag* v1 = f.ID3v1Tag();
        d.Tags.Artist = Q(v1->artist()).trimmed();
        d.Tags.Album = Q(v1->album()).trimmed();
        d.Tags.Titel = Q(v1->title()).trimmed();
        // ID3v1 has no empty year or track, it stores 0; that becomes an empty text here and NULL
        // for the track below.
        d.Tags.Year = v1->year() ? QString::number(v1->year()) : QString();
        d.Tags.Genre = Q(v1->genre());
        d.Tags.Track = v1->track() >= 1 ? QVariant(int(v1->track())) : QVariant();
        d.Tags.Comment = Q(v1->comment()).trimmed();
    }
    if (const TagLib::MPEG::Properties* p = f.audioProperties()) {
        d.MpegOk = true;
        const char* version = p->version() == TagLib::MPEG::Header::Version1   ? "1"
                              : p->version() == TagLib::MPEG::Header::Version2 ? "2"
                                                                               : "2.5";
        d.Version = QLatin1String(version) + QLatin1Char(' ') + QString::number(p->layer());
        d.Bitrate = p->bitrate();
        d.Duration = p->lengthInSeconds();
    }
    return d;
}

bool MP3TagsDiffer(const TMP3Tags& row, const TMP3Tags& tag)
{
    // Both tracks pass through MP3TrackText, so NULL and 0 count as equal.
    return !Same(row, tag) || MP3TrackText(row.Track) != MP3TrackText(tag.Track);
}

bool WriteMP3Tags(const QString& path, const TMP3Tags& row)
{
    TagLib::MPEG::File f(QFile::encodeName(path).constData(), false);
    // A tag is written only into a file that holds MPEG audio.
    if (!f.isValid() || f.firstFrameOffset() < 0) throw Exception(QStringLiteral("Cannot read MP3 file: ") + path);
    // Creates an empty tag in memory when the file has none; the disk changes only in save. A file
    // with just an ID3v1 tag therefore differs as soon as the row holds any value.
    TagLib::ID3v2::Tag* tag = f.ID3v2Tag(true);
    // The track frame is compared as text: "3/12" in the file is a change.
    const bool differs = !Same(row, FromV2(tag)) || MP3TrackText(row.Track) != Frame(tag, "TRCK");
    if (!differs) return false;
    // Tested after the comparison, so a read-only file that already matches gives false and no
    // exception.
    if (f.readOnly()) throw Exception(QStringLiteral("Cannot write MP3 file: ") + path);
    SetText(tag, "TPE1", row.Artist);
    SetText(tag, "TALB", row.Album);
    SetText(tag, "TIT2", row.Titel);
    // TDRC is the ID3v2.4 date frame; TagLib converts it to the older date frames when it saves as
    // 2.3.
    SetText(tag, "TDRC", row.Year);
    SetText(tag, "TCON", row.Genre);
    SetText(tag, "TRCK", MP3TrackText(row.Track));
    SetText(tag, "TCOP", row.Copyright);
    SetText(tag, "TENC", row.Encoder);
    SetText(tag, "TLAN", row.Language);
    // Comments with a description go as well, so at most the row's own one is left.
    tag->removeFrames("COMM");
    if (!row.Comment.isEmpty()) tag->setComment(T(row.Comment));
    tag->removeFrames("WXXX");
    if (!row.Link.isEmpty()) {
        auto* link = new TagLib::ID3v2::UserUrlLinkFrame(TagLib::String::UTF8);
        link->setUrl(T(row.Link));
        tag->addFrame(link);
    }
    tag->removeFrames("USLT");
    if (!row.Lyrics.isEmpty()) {
        auto* lyrics = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        lyrics->setText(T(row.Lyrics));
        tag->addFrame(lyrics);
    }
    // ID3v2 written and ID3v1 dropped in one save, or the file stays as it was.
    // Version 2.3: what most players and tag tools read.
    if (!f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3,
                TagLib::File::DoNotDuplicate))
        throw Exception(QStringLiteral("Cannot write MP3 file: ") + path);
    return true;
}

int MP3MediaType(const QString& path, const QString& musicExt, const QString& videoExt)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return 0;
    // Cut from the file name, so a dot in a folder name does not count. "Song.MP3" gives ".mp3",
    // which is searched as a substring of the lists; these must therefore be in lower case. An
    // extension in both lists is music.
    const QString ext = name.mid(dot).toLower();
    if (musicExt.contains(ext)) return 1;
    if (videoExt.contains(ext)) return 2;
    return 0;
}

// "/music/Band/Live/Song.mp3" gives the title "Song", the album "Live" and the artist "Band".
// Folder names are cut as well, so "Vol.2" becomes "Vol".
TMP3Names MP3UntaggedNames(const QString& path)
{
    const QFileInfo fi(path);
    const QDir folder = fi.dir();
    TMP3Names n;
    n.Titel = CutAtLastDot(fi.fileName());
    n.Album = CutAtLastDot(folder.dirName());
    n.Artist = CutAtLastDot(QFileInfo(folder.absolutePath()).dir().dirName());
    return n;
}

QStringList MP3WalkFolder(const QString& folder)
{
    QStringList out;
    // Trailing slashes go, or the joined paths would hold "//"; a lone "/" is kept.
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    Walk(f, out);
    return out;
}
