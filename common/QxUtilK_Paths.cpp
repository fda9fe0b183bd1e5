// Paths, single file operations and outside programs.
#include "common/QxUtilK.h"

#include "common/uErrMessages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {
// Guards ExeDirOverride. As a local static it is built on first use, so even code running during
// static initialisation can call ExeDir().
QMutex& ExeDirLock()
{
    static QMutex m;
    return m;
}
// Hands out a reference, so the caller must hold ExeDirLock for as long as it uses it. Empty means
// that no override is set.
QString& ExeDirOverride()
{
    static QString s;
    return s;
}

// Expects one path component: "C:" matches, "C:/x" does not.
bool IsDrive(const QString& c)
{
    return c.size() == 2 && c.at(1) == QLatin1Char(':') && c.at(0).isLetter();
}

// Collapses "." and ".." by components; ".." never climbs above a root.
QString NormaliseComponents(const QString& path)
{
    QString prefix;
    QString rest = path;
    // The double slash is tested first, since it also starts with a single one and would lose its
    // second slash in the other branch.
    if (rest.startsWith(QLatin1String("//"))) {
        prefix = QStringLiteral("//");
        rest = rest.mid(2);
    } else if (rest.startsWith(QLatin1Char('/'))) {
        prefix = QStringLiteral("/");
        rest = rest.mid(1);
    }
    QStringList parts = rest.split(QLatin1Char('/'));
    if (prefix.isEmpty() && !parts.isEmpty() && IsDrive(parts.first())) {
        prefix = parts.takeFirst() + QLatin1Char('/');
    }
    // A root lives in prefix, not in out, so removing components can't eat it: "/../x" gives "/x",
    // while the relative "../x" keeps its "..".
    const bool rooted = !prefix.isEmpty();
    QStringList out;
    for (const QString& p : parts) {
        if (p.isEmpty() || p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            if (!out.isEmpty() && out.last() != QLatin1String("..")) out.removeLast();
            else if (!rooted) out.append(p);
            continue;
        }
        out.append(p);
    }
    return prefix + out.join(QLatin1Char('/'));
}

void TraceStep(const QString& step, const QString& text)
{
    if (DebugMode.load() > 0) ErrMsgStep(step + text);
}
}  // namespace

QString ExeFileName()
{
    // applicationFilePath() needs the application object; before it exists the kernel's link to
    // the running program is read instead.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString ExeDir()
{
    {
        // The inner block ends the lock before the path of the executable is looked up. The
        // override is copied into the result while the lock is still held.
        QMutexLocker lock(&ExeDirLock());
        if (!ExeDirOverride().isEmpty()) return ExeDirOverride();
    }
    return QFileInfo(ExeFileName()).absolutePath();
}

void SetExeDir(const QString& dir)
{
    QMutexLocker lock(&ExeDirLock());
    // Drops one trailing slash because callers append their own; the root "/" is kept, as it would
    // otherwise become empty and cancel the override.
    ExeDirOverride() = dir.endsWith(QLatin1Char('/')) && dir.size() > 1 ? dir.chopped(1) : dir;
}

void FixPathDelim(QString& path) { path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// With the executable in /opt/app/bin, "..\data\a.sq3" becomes "../data/a.sq3", then
// "/opt/app/bin/../data/a.sq3" and finally "/opt/app/data/a.sq3". A path such as "data/a.sq3"
// starts with neither dot form and has a slash, so it stays relative to the working folder.
QString KorrectPath(const QString& path)
{
    if (path.isEmpty()) return {};
    // Read once, so that ErrMsgEnter and ErrMsgExit stay paired even if DebugMode changes in
    // between.
    const bool traced = DebugMode.load() != 0;
    if (traced) ErrMsgEnter(QStringLiteral("KorrectPath"), QStringLiteral("KorrectPath: ") + path);
    // Variables first, so "%HOME%/.." climbs from the real folder.
    QString s = ExpandEnvVars(path);
    TraceStep(QStringLiteral("KorrectPath_1: "), s);
    FixPathDelim(s);
    TraceStep(QStringLiteral("KorrectPath_2: "), s);
    if (s.size() > 1 && s.endsWith(QLatin1Char('/'))) s.chop(1);
    // For an absolute path this is the empty text before the first slash, so such a path is never
    // put below the program folder.
    const QString first = s.section(QLatin1Char('/'), 0, 0);
    if (first == QLatin1String(".") || first == QLatin1String("..")) {
        s = ExeDir() + QLatin1Char('/') + s;
        TraceStep(QStringLiteral("KorrectPath_3: "), s);
    }
    s = NormaliseComponents(s);
    TraceStep(QStringLiteral("KorrectPath_4: "), s);
    // An empty s can arise from the step above: "a/.." collapses to nothing and then means the
    // program folder itself.
    if (!s.contains(QLatin1Char('/'))) {
        // A bare file name lies beside the executable.
        s = s.isEmpty() ? ExeDir() : ExeDir() + QLatin1Char('/') + s;
        TraceStep(QStringLiteral("KorrectPath_5: "), s);
    }
    if (traced) ErrMsgExit();
    return s;
}

// Understands %NAME% in any case and $NAME in exact case. Names that are not set stay in the text
// as they are.
QString ExpandEnvVars(const QString& text)
{
    bool percent = text.contains(QLatin1Char('%'));
    bool dollar = text.contains(QLatin1Char('$'));
    if (!percent && !dollar) return text;
    QStringList env;
    for (const QString& e : QProcessEnvironment::systemEnvironment().toStringList())
        if (e.size() >= 2 && !e.startsWith(QLatin1Char('='))) env << e;
    // Sorted, longer names that share a start ($HOMEDIR, $HOME) come later
    // and so are applied first in the backward walk.
    if (dollar) std::sort(env.begin(), env.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QString s = text;
    for (qsizetype i = env.size() - 1; i >= 0 && (percent || dollar); --i) {
        // Splits at the first equals sign, so a value may contain further ones.
        const qsizetype eq = env[i].indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString name = env[i].left(eq);
        const QString value = env[i].mid(eq + 1);
        if (percent) {
            s.replace(QLatin1Char('%') + name + QLatin1Char('%'), value, Qt::CaseInsensitive);
            // Looked up again after each replacement: the walk stops as soon as no sign is left,
            // and goes on if a value brought a new one in.
            percent = s.contains(QLatin1Char('%'));
        }
        if (dollar) {
            s.replace(QLatin1Char('$') + name, value, Qt::CaseSensitive);
            dollar = s.contains(QLatin1Char('$'));
        }
    }
    return s;
}

// Creates the missing levels from the top down, because mkdir makes only one. Empty paths, paths
// starting with a dot and existing folders are left alone.
void CreateDirPath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('.')) || QDir(path).exists()) return;
    QStringList parts = path.split(QLatin1Char('/'));
    QString built;
    if (IsDrive(parts.first())) {
        built = parts.takeFirst();
    } else if (path.startsWith(QLatin1String("//"))) {
        built = QStringLiteral("/");  // joined below with a slash: "//"
        // "//srv/share" splits into "", "", "srv", "share"; the two empty parts go, since built
        // already stands for them.
        parts.removeFirst();
        parts.removeFirst();
    } else {
        built = parts.takeFirst();
        // For "/a/b" the first part is empty and nothing is made; the loop then builds "/a" and
        // "/a/b". For "a/b" the folder "a" has to be made here.
        if (!built.isEmpty()) QDir().mkdir(built);
    }
    for (const QString& p : parts) {
        // Doubled or trailing slashes leave empty parts, which would put double slashes into
        // built.
        if (p.isEmpty()) continue;
        built += QLatin1Char('/') + p;
        if (!QDir(built).exists()) QDir().mkdir(built);  // failures show when the caller tests the folder
    }
}

// Copies in blocks of 64 KiB, so a large file is never held in memory whole. Exceptions from
// opening, writing or committing that reach the handler become a false result.
bool CopyFileStream(const QString& source, const QString& dest, bool copyTime)
{
    try {
        TFileStreamUTF8 in(source, fmOpenRead | fmShareDenyWrite);
        TFileStreamUTF8 out(dest, fmCreate, 0666);
        QIODevice* src = in.Device();
        while (!src->atEnd()) {
            const QByteArray block = src->read(1 << 16);
            // An empty block before the end is a read error. Returning here drops out without
            // Commit(), so no shortened copy is put in place.
            if (block.isEmpty() && !src->atEnd()) return false;
            out.Write(block);
        }
        out.Commit();
        // Must follow Commit(), which puts a newly written file at dest. Failing to set the time
        // does not fail the copy.
        if (copyTime) {
            QFile f(dest);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Removes characters rather than replacing them: "a/b:c?.txt" gives "abc.txt", or "a/b:c.txt" with
// keepPath. The result can be empty.
QString CleanFileName(const QString& name, bool keepPath)
{
    static const QString drop = QStringLiteral("\"*+;<=>?[]|");
    static const QString pathChars = QStringLiteral("\\/:");
    QString out;
    for (QChar c : name) {
        if (c.unicode() < 32 || drop.contains(c)) continue;
        if (!keepPath && pathChars.contains(c)) continue;
        out += c;
    }
    return out;
}

bool IsValidFileName(const QString& name)
{
    if (name.isEmpty() || name.endsWith(QLatin1Char('.'))) return false;
    static const QString bad = QStringLiteral("\"*/<>?\\|");
    for (QChar c : name)
        if (bad.contains(c)) return false;
    // The reserved names run from three characters (AUX) to six (CLOCK$). They are compared whole
    // and in any case, so "com1" is refused but "com1.txt" passes.
    if (name.size() >= 3 && name.size() <= 6) {
        const QString u = name.toUpper();
        static const QStringList devices = [] {
            QStringList d{QStringLiteral("AUX"), QStringLiteral("NUL"), QStringLiteral("PRN"), QStringLiteral("CON"),
                          QStringLiteral("CLOCK$")};
            for (int i = 1; i <= 9; ++i) d << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
            return d;
        }();
        if (devices.contains(u)) return false;
    }
    return true;
}

// Keeps ASCII only, so accented letters go as well: "Ä-12b" gives "12b".
QString AlphaNumOnly(const QString& text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) out += c;
    }
    return out;
}

// The order of names is fixed, whatever order the keys were pressed in; Shift, Control and the
// left button give "[ssShift,ssCtrl,ssLeft]", and no state gives "[]".
QString ShiftStateToStr(Qt::KeyboardModifiers state, Qt::MouseButtons buttons)
{
    QStringList names;
    if (state & Qt::ShiftModifier) names << QStringLiteral("ssShift");
    if (state & Qt::AltModifier) names << QStringLiteral("ssAlt");
    if (state & Qt::ControlModifier) names << QStringLiteral("ssCtrl");
    if (buttons & Qt::LeftButton) names << QStringLiteral("ssLeft");
    if (buttons & Qt::RightButton) names << QStringLiteral("ssRight");
    if (buttons & Qt::MiddleButton) names << QStringLiteral("ssMiddle");
    if (state & Qt::MetaModifier) names << QStringLiteral("ssMeta");
    if (state & Qt::GroupSwitchModifier) names << QStringLiteral("ssAltGr");
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The template -n "%TELNR%" a,b with the value "12 34" gives the four arguments -n, 12 34, a and
// b. Splitting before replacing is what keeps the blank in the value from making a fifth.
QStringList SplitRunParams(const QString& paramTemplate, const QHash<QString, QString>& values)
{
    QStringList args;
    QString cur;
    bool inQuote = false, quoted = false;
    auto finish = [&] {
        // The quoted flag lets an explicit "" through as an empty argument, while repeated blanks
        // add none.
        if (!cur.isEmpty() || quoted) args << cur;
        cur.clear();
        quoted = false;
    };
    for (QChar c : paramTemplate) {
        if (c == QLatin1Char('"')) {
            inQuote = !inQuote;
            quoted = true;
        } else if (!inQuote && (c == QLatin1Char(' ') || c == QLatin1Char(','))) {
            finish();
        } else {
            cur += c;
        }
    }
    finish();
    if (values.isEmpty()) return args;
    // One pass per argument: a value is inserted as it is and never scanned again.
    for (QString& a : args) {
        QString out;
        qsizetype i = 0;
        while (i < a.size()) {
            qsizetype best = -1;
            QString key;
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                // An empty key would match at every position without moving i forward, and the
                // loop would never end.
                if (it.key().isEmpty()) continue;
                const qsizetype p = a.indexOf(it.key(), i);
                // The earliest placeholder wins, and at the same place the longest: with keys "$A"
                // and "$AB", the text "$ABC" uses "$AB". Without the length rule the result would
                // depend on the hash's arbitrary order.
                if (p >= 0 && (best < 0 || p < best || (p == best && it.key().size() > key.size()))) {
                    best = p;
                    key = it.key();
                }
            }
            if (best < 0) {
                out += a.mid(i);
                break;
            }
            out += a.mid(i, best - i) + values.value(key);
            i = best + key.size();
        }
        a = out;
    }
    return args;
}

void RunExternal(const QString& program, const QString& paramTemplate, const QHash<QString, QString>& values)
{
    if (!QProcess::startDetached(program, SplitRunParams(paramTemplate, values)))
        throw Exception(QStringLiteral("Cannot start program \"%1\"").arg(program));
}

bool ShellOpenURL(const QString& url) { return QDesktopServices::openUrl(QUrl::fromUserInput(url)); }

bool IsWebLink(const QString& url, const QStringList& schemes)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    // A text can be a valid address and still have no host, such as a mail or local file address;
    // those are refused whatever the schemes.
    if (!u.isValid() || u.host().isEmpty()) return false;
    return schemes.contains(u.scheme().toLower());
}

bool ShellOpenDocument(const QString& fileName) { return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); }

// Really loads the library, so its start-up code runs before it is released again.
bool CanLoadLibrary(const QString& libraryFile)
{
    QLibrary lib(libraryFile);
    if (!lib.load()) return false;
    lib.unload();
    return true;
}

bool UtilFileExists(const QString& fileName) { return QFileInfo(fileName).isFile(); }
bool UtilDirectoryExists(const QString& dirName) { return QFileInfo(dirName).isDir(); }
bool UtilCreateDir(const QString& dirName) { return QDir().mkdir(dirName); }
QString UtilParamStr(int index)
{
    if (index == 0) return ExeFileName();
    // An index beyond the arguments gives an empty string, as does a call made before the
    // application object exists.
    return QCoreApplication::instance() ? QCoreApplication::arguments().value(index) : QString();
}
bool UtilDeleteFile(const QString& fileName) { return QFile::remove(fileName); }
// QFile::rename does not overwrite: it returns false when newName already exists.
bool UtilRenameFile(const QString& oldName, const QString& newName) { return QFile::rename(oldName, newName); }

double UtilFileAge(const QString& fileName)
{
    const QFileInfo fi(fileName);
    if (!fi.exists()) return -1;
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // 86400000 milliseconds are one day, so a file changed 36 hours after the epoch gives 1.5.
    return double(epoch.msecsTo(fi.lastModified())) / 86400000.0;
}

bool UtilFileSetDate(const QString& fileName, const QDateTime& time)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite)) return false;
    return f.setFileTime(time, QFileDevice::FileModificationTime);
}

QStringList UtilFindFiles(const QString& mask, bool dirs)
{
    const QFileInfo fi(mask);
    QDir dir(fi.path());
    // Returns bare names sorted by name; the caller has to put the folder back in front. A mask
    // without a folder searches the working folder.
    return dir.entryList({fi.fileName()}, dirs ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files, QDir::Name);
}

QString FileNameFromData(const QString& value)
{
    // Cleaning comes first, because dropping a character can bring dots together: ".?." turns into
    // "..". For "../a..b" the steps give "..a..b", ".a.b" and "a.b". The result may be empty,
    // which FreshOutputFile allows for.
    QString name = CleanFileName(value, false);
    while (name.contains(QLatin1String(".."))) name.replace(QLatin1String(".."), QLatin1String("."));
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    return name;
}

bool PathInsideFolder(const QString& path, const QString& base)
{
    if (base.isEmpty() || path.isEmpty()) return false;
    auto resolved = [](const QString& p) {
        // The deepest part that exists, resolved through links, and the rest as written.
        QString head = QDir::cleanPath(QDir(p).absolutePath());
        QString tail;
        // Walks up until something exists. If only /tmp exists, "/tmp/new/x" ends with head "/tmp"
        // and tail "new/x", so a path can be tested before it is created.
        while (!head.isEmpty() && !QFileInfo::exists(head)) {
            const int k = head.lastIndexOf(QLatin1Char('/'));
            if (k <= 0) { tail = head.mid(k + 1) + (tail.isEmpty() ? QString() : QLatin1Char('/') + tail); head = QStringLiteral("/"); break; }
            tail = head.mid(k + 1) + (tail.isEmpty() ? QString() : QLatin1Char('/') + tail);
            head = head.left(k);
        }
        const QString canon = QFileInfo(head).canonicalFilePath();
        return QDir::cleanPath((canon.isEmpty() ? head : canon) + (tail.isEmpty() ? QString() : QLatin1Char('/') + tail));
    };
    const QString p = resolved(path), b = resolved(base);
    // The slash added to the base makes the comparison end at a component: "/a/bc" is not inside
    // "/a/b". A base of "/" already ends with one.
    return p == b || p.startsWith(b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/'));
}

QString UserOutputFolder(const QString& base)
{
    if (base.isEmpty()) throw Exception(QStringLiteral("No output folder"));
    const QString dir = QDir::cleanPath(base + QStringLiteral("/vanto-") + QString::number(::geteuid()));
    const QFileInfo info(dir);
    // Tested before the others because exists() and isDir() follow links and would describe the
    // target instead.
    if (info.isSymLink()) throw Exception(QStringLiteral("Output folder is a link: ") + dir);
    if (!info.exists() && !QDir().mkpath(dir)) throw Exception(QStringLiteral("Cannot create output folder: ") + dir);
    // A new QFileInfo, since the first one caches what it saw before the folder was made.
    QFileInfo made(dir);
    if (!made.isDir() || made.ownerId() != ::geteuid())
        throw Exception(QStringLiteral("Output folder is not the user's own: ") + dir);
    // Set on every call, so a folder that already existed with wider rights is narrowed as well.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString FreshOutputFile(const QString& base, const QString& name, const QString& suffix)
{
    const QString dir = UserOutputFolder(base);
    QString stem = FileNameFromData(name);
    // A name made only of dots or dropped characters leaves nothing, so a fixed stem steps in.
    if (stem.isEmpty()) stem = QStringLiteral("Vanto");
    QTemporaryFile file(dir + QLatin1Char('/') + stem + QStringLiteral("_XXXXXX") + suffix);
    // Without this the file would be deleted when the object goes out of scope, and the returned
    // path would lead nowhere.
    file.setAutoRemove(false);
    if (!file.open()) throw Exception(QStringLiteral("Cannot create a file in ") + dir);
    return file.fileName();
}

namespace {
// A browser that ends with an error later than this was started and used.
constexpr qint64 kBrowserStartMs = 20000;

QStringList BrowserCommandOf(const QString& file)
{
    const QString env = qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0).trimmed();
    QStringList args = env.isEmpty() ? QStringList{QStringLiteral("xdg-open")} : QProcess::splitCommand(env);
    // The list must never be empty, because StartBrowser takes its first element as the program.
    if (args.isEmpty()) args << QStringLiteral("xdg-open");
    bool placed = false;
    for (QString& a : args)
        if (a.contains(QLatin1String("%s"))) {
            a.replace(QLatin1String("%s"), file);
            placed = true;
        }
    // A command without a "%s" gets the file as its last argument.
    if (!placed) args << file;
    return args;
}
}  // namespace

// Returns at once; the outcome arrives later through the process's signals, which need a running
// event loop. The process object deletes itself in whichever handler ends it.
void StartBrowser(const QString& file, std::function<void(const QString& reason)> failed)
{
    QStringList args = BrowserCommandOf(file);
    const QString program = args.takeFirst();
    // Without a parent: a browser still open when the program ends keeps running.
    auto* p = new QProcess;
    p->setProgram(program);
    p->setArguments(args);
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    // Clock and flag are shared pointers because the handlers run after this function has
    // returned. Both handlers hold copies of tell, and the shared flag limits them to one report.
    auto clock = std::make_shared<QElapsedTimer>();
    auto told = std::make_shared<bool>(false);
    auto tell = [failed, told](const QString& reason) {
        if (*told || !failed) return;
        *told = true;
        failed(reason);
    };
    // Connected before start(), which can report a failure at once. Only FailedToStart is handled,
    // as finished does not follow it; a crash is followed by finished and reported there.
    QObject::connect(p, &QProcess::errorOccurred, p, [p, program, tell](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        tell(QStringLiteral("„%1“ lässt sich nicht starten").arg(program));
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p, [p, program, clock, tell](int code, QProcess::ExitStatus status) {
        // An error code after 3 seconds is reported; the same code after 20 seconds or more is
        // not, and neither is a normal end with code 0 at any time.
        if (clock->elapsed() < kBrowserStartMs && (status != QProcess::NormalExit || code != 0))
            tell(status != QProcess::NormalExit ? QStringLiteral("„%1“ ist abgebrochen").arg(program)
                                                : QStringLiteral("„%1“ endete mit dem Fehler %2").arg(program).arg(code));
        p->deleteLater();
    });
    clock->start();
    p->start();
}
