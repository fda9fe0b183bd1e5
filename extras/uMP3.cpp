/*
 * Builds the list statement for table mp3 together with its bound values, turns column values into
 * display texts and image indexes, and decides which files may be deleted and where a quick search
 * lands. The functions share no state and work from their arguments. MP3OpenSQL gets its search
 * pattern from MP3SearchPattern and returns text and parameters as a pair, so the caller has to
 * bind each parameter by name before opening.
 */
#include "extras/uMP3.h"

#include "db/SqlLike.h"
#include "extras/uMP3Tag.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/DataSet.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

QString MP3SearchPattern(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("**")) return {};
    return LikeFromSearch(text, true);
}

TMP3Statement MP3OpenSQL(const TMP3Filter& f, int kind)
{
    TMP3Statement s;
    s.Lines << QStringLiteral("SELECT * FROM mp3 ");
    // The first condition arrives while the statement is still the single SELECT line and gets
    // WHERE, later ones get AND. The list passed in must not be empty, because its first line is
    // changed.
    auto add = [&s](const QStringList& lines) {
        QStringList l = lines;
        l[0].prepend(s.Lines.size() == 1 ? QStringLiteral("WHERE ") : QStringLiteral(" AND "));
        s.Lines << l;
    };
    const QString pattern = f.Search ? MP3SearchPattern(f.SearchText) : QString();
    if (!pattern.isEmpty()) {
        const QString esc = LikeEscapeClause(kind);
        QStringList l;
        const char* cols[] = {"IDV2Artist", "IDV2Album", "IDV2Titel", "IDV2Genre", "IDV2Comment", "Handbuch", "Bemerkung"};
        // All seven columns share the parameter Like1, so the pattern is bound once. The brackets
        // hold the OR chain together; without them a following AND would apply to the last column
        // only.
        for (int i = 0; i < 7; ++i)
            l << (i == 0 ? QStringLiteral("(") : QStringLiteral(" OR ")) + QLatin1String(cols[i]) +
                     QStringLiteral(" LIKE :Like1") + esc + (i == 6 ? QStringLiteral(" )") : QStringLiteral(" "));
        add(l);
        s.Params << qMakePair(QStringLiteral("Like1"), QVariant(pattern));
    }
    if (f.Artist) {
        add({QStringLiteral("(IDV2Artist LIKE :Like2 )")});
        s.Params << qMakePair(QStringLiteral("Like2"), QVariant(f.ArtistValue));
    }
    if (f.Album) {
        add({QStringLiteral("(IDV2Album LIKE :Like3 )")});
        s.Params << qMakePair(QStringLiteral("Like3"), QVariant(f.AlbumValue));
    }
    if (f.Genre) {
        add({QStringLiteral("(IDV2Genre LIKE :Like4 )")});
        s.Params << qMakePair(QStringLiteral("Like4"), QVariant(f.GenreValue));
    }
    if (f.Typ) add({QStringLiteral("(FileTyp = %1)").arg(f.TypChecked == 1 ? 1 : f.TypChecked == 2 ? 2 : 0)});
    // Each deeper node adds one more condition to its root's type. Like5 and Like6 are used
    // nowhere else, so the tree can be combined with the search and the filters.
    if (f.TreeRootData == 1 || f.TreeRootData == 2) {
        const QString typ = QStringLiteral("FileTyp = %1").arg(f.TreeRootData);
        if (f.TreeLevel == 3) {
            add({QStringLiteral("(") + typ + QStringLiteral(" AND IDV2Artist LIKE :Like5 AND IDV2Album LIKE :Like6 )")});
            s.Params << qMakePair(QStringLiteral("Like5"), QVariant(f.TreeArtist))
                     << qMakePair(QStringLiteral("Like6"), QVariant(f.TreeAlbum));
        } else if (f.TreeLevel == 2) {
            add({QStringLiteral("(") + typ + QStringLiteral(" AND IDV2Artist LIKE :Like5 )")});
            s.Params << qMakePair(QStringLiteral("Like5"), QVariant(f.TreeArtist));
        } else if (f.TreeLevel == 1) {
            add({QStringLiteral("(") + typ + QStringLiteral(")")});
        }
    }
    s.Lines << QStringLiteral("ORDER BY IDV2Artist, IDV2Album, IDV2Track, IDV2Titel");
    return s;
}

QString MP3DurationText(const QVariant& seconds)
{
    if (seconds.isNull() || !seconds.isValid()) return {};
    // Rounding comes before the split, so 59.6 becomes 60 and reads 1:00. 3725 splits into 1, 2
    // and 5 and reads 01:02:05.
    const qint64 v = qRound64(seconds.toDouble());
    const qint64 h = v / 3600, m = v / 60 % 60, sec = v % 60;
    if (v >= 3600)
        return QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(v / 60).arg(sec, 2, 10, QLatin1Char('0'));
}

QString MP3SizeText(const QVariant& bytes)
{
    if (bytes.isNull() || !bytes.isValid()) return {};
    const qint64 v = bytes.toLongLong();
    if (v <= 1023) return QString::number(v);
    // "0.00": the program's decimal comma, no thousands separator.
    const auto fixed = [](double x) { return QString::number(x, 'f', 2).replace(QLatin1Char('.'), ProgramLocale().decimalPoint()); };
    if (v <= 1048575) return fixed(double(v) / 1024) + QStringLiteral(" KB");
    return fixed(double(v) / 1048576) + QStringLiteral(" MB");
}

int MP3RatingImageIndex(const QVariant& rating)
{
    if (rating.isNull() || !rating.isValid()) return kMP3RatingImages - 1;
    // 24 / 2 - 1 makes 11 the middle, so -10 gives 1 and 10 gives 21. Ratings further out stop at
    // 0 or 22 and cannot reach 23, the image for NULL.
    return qBound(0, kMP3RatingImages / 2 + rating.toInt() - 1, kMP3RatingImages - 2);
}

QVariant MP3RatingStep(const QVariant& rating, int step)
{
    const int r = rating.isNull() ? 0 : rating.toInt();
    // At the limit the value comes back unchanged: -9 still steps to -10, but -10 stays.
    if (step < 0) return r >= -9 ? QVariant(r - 1) : rating;
    return r < 10 ? QVariant(r + 1) : rating;
}

QString MP3PlayTitle(const QString& artist, const QString& album, const QString& titel)
{
    QString t = artist;
    if (!t.isEmpty() && !album.isEmpty()) t += QStringLiteral("\r\n");
    t += album;
    if (!t.isEmpty() && !titel.isEmpty()) t += QStringLiteral("\r\n");
    return t + titel;
}

bool MP3FileDeletable(const QString& path, const QStringList& folders, const QString& musicExt, const QString& videoExt)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || fi.isSymLink() || !fi.isFile()) return false;
    if (MP3MediaType(path, musicExt, videoExt) == 0) return false;
    // Both sides are compared as canonical paths, so links and ".." in a parent folder cannot make
    // an outside file look like an inside one.
    const QString file = fi.canonicalFilePath();
    for (const QString& folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty() || !QFileInfo(root).isDir()) continue;
        // The added slash keeps a folder /music from matching a file below /music2.
        if (file.startsWith(root + QLatin1Char('/'))) return true;
    }
    return false;
}

bool MP3QuickLocate(TDataSet& q, const QString& text)
{
    if (!q.Active()) return false;
    if (text.isEmpty()) {
        q.First();
        return false;
    }
    // The columns are tried one after the other over the whole list, so an artist match wins over
    // an album match in an earlier row.
    for (const char* n : {"IDV2Artist", "IDV2Album", "IDV2Titel"})
        if (q.Locate(QLatin1String(n), text, loCaseInsensitive | loPartialKey)) return true;
    return false;
}
