/*
 * Sorts the command line into switches and file names, settles on one ini file and decodes its
 * text. FindIniFile drives it and gathers all results in one TIniSearch: it takes the candidates
 * in turn, reads the winner through ReadIniText and DecodeIniBytes, then looks inside that text
 * for a redirection. Only one redirection is followed; an IniLocation in the second file is not
 * looked at. The first error met is kept, and the search still runs to its end.
 */
#include "common/IniSearch.h"

#include "common/QxUtilK.h"
#include "platform/core/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 in 0x80..0x9F.
QString DecodeCp1252(const QByteArray& bytes)
{
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed, so without the cast a byte such as 0x85 would be negative and
        // miss the range test; as unsigned it reads high[5].
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 0x80 && u < 0xA0) ? QChar(high[u - 0x80]) : QChar(u);
    }
    return out;
}

QString TrimmedControls(QString a)
{
    while (!a.isEmpty() && a.front().unicode() <= 32) a.remove(0, 1);
    while (!a.isEmpty() && a.back().unicode() <= 32) a.chop(1);
    return a;
}

// A plain argument that is meant as a file: it names a folder or ends with ".ini".
bool LooksLikeIniPath(const QString& a)
{
    return a.contains(QLatin1Char('/')) || a.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive);
}

// Why an existing path cannot be read as the ini file; empty when it can.
QString UnreadableReason(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists()) return QStringLiteral("Datei nicht gefunden");
    if (fi.isDir()) return QStringLiteral("es ist ein Ordner");
    // Only a trial open shows whether this user can read the file; f closes itself on return.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return f.error() == QFileDevice::PermissionsError ? QStringLiteral("kein Leserecht") : f.errorString();
    return {};
}

QString CannotRead(const QString& path, const QString& reason)
{
    return QStringLiteral("Die INI-Datei \"%1\" lässt sich nicht lesen: %2").arg(path, reason);
}

}  // namespace

QString WithoutControlChars(QString text)
{
    // Tab (09) lies in the gap between the first two ranges and so stays.
    static const QRegularExpression controls(QStringLiteral("[\\x00-\\x08\\x0A-\\x1F\\x7F-\\x9F]"));
    text.remove(controls);
    return text;
}

QString DecodeIniBytes(const QByteArray& bytes, QString& encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = QStringLiteral("utf8bom");
        return QString::fromUtf8(bytes.mid(3));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // Plain ASCII and an empty file pass as "utf8". A Windows-1252 "ä" (E4) followed by an ASCII
    // letter breaks the UTF-8 rules and ends up in the fallback.
    if (!utf8.hasError()) {
        encoding = QStringLiteral("utf8");
        return text;
    }
    encoding = QStringLiteral("cp1252");
    return DecodeCp1252(bytes);
}

bool IsIniFile(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

bool IniFileWritable(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists()) return QFileInfo(fi.absolutePath()).isWritable();
    // WriteUser reports what this user may do, which for root is always yes.
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return fi.isWritable() && (fi.permissions() & writeBits);
}

QString ReadIniText(const QString& fileName, QString& encoding)
{
    // Cleared first, so an empty encoding marks a failed read, while an empty but readable file
    // gives "utf8".
    encoding.clear();
    QFile f(fileName);
    if (!IsIniFile(fileName) || !f.open(QIODevice::ReadOnly)) return {};
    return DecodeIniBytes(f.readAll(), encoding);
}

TIniSearch FindIniFile(const QString& exeFileName, const QStringList& args, bool firstArgOnly)
{
    TIniSearch r;
    const QFileInfo exe(exeFileName);
    // Only the last suffix is dropped: "/opt/x/app.v2.bin" looks for "/opt/x/app.v2.ini".
    QString found = exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
    for (int i = 0; i < args.size(); ++i) {
        QString a = args[i];
        // "/RO" is a switch, "/home/lager/vanto.ini" a path, whether it exists or not.
        const bool slashPath = a.startsWith(QLatin1Char('/')) &&
                               (QFileInfo::exists(a) || a.indexOf(QLatin1Char('/'), 1) > 0 || a.contains(QLatin1Char('.')));
        // A leading dash makes a switch even if a file has that name; such a file has to be given
        // as "./-x.ini".
        if (!slashPath && (a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/')))) {
            a = WithoutControlChars(a.mid(1));
            if (!a.isEmpty()) {
                r.Switches << a;
                r.Params << a;
            }
            continue;
        }
        // Drops a leading quote and the next one, keeping what follows. Trimming comes after, so
        // blanks just inside the quotes go too.
        if (a.startsWith(QLatin1Char('"'))) {
            a.remove(0, 1);
            const int q = int(a.indexOf(QLatin1Char('"')));
            if (q >= 0) a.remove(q, 1);
        }
        a = WithoutControlChars(TrimmedControls(a));
        if (a.isEmpty()) continue;
        // The read-only switch also without its dash, unless a file has that name.
        if (a.compare(QLatin1String("RO"), Qt::CaseInsensitive) == 0 && !QFileInfo::exists(a)) {
            r.Switches << a;
            r.Params << a;
            continue;
        }
        a = KorrectPath(a);
        // The index counts switches as well: after "-RO" a file name is already the second
        // argument and is passed over.
        if (firstArgOnly && i != 0) continue;  // the backup's target is no ini file
        if (IsIniFile(a)) {
            // A later existing file replaces an earlier one, so the last one named wins, while
            // Params keeps them all.
            found = a;
            r.Params << a;
            const QString why = UnreadableReason(a);
            if (!why.isEmpty() && r.Error.isEmpty()) r.Error = CannotRead(a, why);
        } else if ((QFileInfo::exists(a) || LooksLikeIniPath(args[i])) && r.Error.isEmpty()) {
            // A folder or a missing path is an error, but a plain word like "test" that matches
            // nothing on disk is ignored.
            r.Error = CannotRead(a, UnreadableReason(a));
        }
    }
    // The fallbacks count only if neither an argument nor the executable's folder gave a file. If
    // they fail too, found keeps the executable's ".ini" path.
    if (!IsIniFile(found)) {
        const QString home1 = KorrectPath(QStringLiteral("%HOME%/Vanto/Vanto.ini"));
        const QString home2 = KorrectPath(QStringLiteral("%HOME%/.vanto"));
        const QString etc = QStringLiteral("/etc/") + exe.completeBaseName() + QStringLiteral(".ini");
        if (IsIniFile(home1)) found = home1;
        else if (IsIniFile(home2)) found = home2;
        else if (IsIniFile(etc)) found = etc;
    }
    r.FoundFileName = found;
    // A missing file is no error here, but a folder or an unreadable file under that name is.
    if (r.Error.isEmpty() && QFileInfo::exists(found)) {
        const QString why = UnreadableReason(found);
        if (!why.isEmpty()) r.Error = CannotRead(found, why);
    }
    r.FoundText = ReadIniText(found, r.FoundEncoding);
    r.FileName = r.FoundFileName;
    r.Text = r.FoundText;
    r.Encoding = r.FoundEncoding;

    TMemIniFile ini{QString()};
    // "\r\n" stands first in the pattern, or each Windows line end would yield an extra empty
    // line.
    ini.SetStrings(r.FoundText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    const QString location = ini.ReadString(QStringLiteral("Programm"), QStringLiteral("IniLocation"));
    if (location.isEmpty()) return r;
    const bool locationOnly = ini.ReadInteger(QStringLiteral("Programm"), QStringLiteral("IniLocationOnly"), 0) != 0;
    r.Location = KorrectPath(WithoutControlChars(location).trimmed());
    // Has to come before the IsIniFile test: an unreadable file passes that test and would be
    // followed with an empty text. Here Redirect stays None and the found file stays in FileName.
    if (QFileInfo::exists(r.Location) && !UnreadableReason(r.Location).isEmpty()) {
        if (r.Error.isEmpty()) r.Error = CannotRead(r.Location, UnreadableReason(r.Location));
    } else if (IsIniFile(r.Location)) {
        r.Redirect = TIniRedirect::Followed;
        r.FileName = r.Location;
        r.Text = ReadIniText(r.Location, r.Encoding);
    } else if (locationOnly) {
        r.Redirect = TIniRedirect::MissingOnly;
        r.FileName = r.Location;
        r.Text.clear();
        r.Encoding.clear();
    } else {
        r.Redirect = TIniRedirect::Missing;
    }
    return r;
}
