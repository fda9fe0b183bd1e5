/*
 * Examines database files from the outside: header and size before opening, write permission, and
 * SQLite's own integrity check. Problems come back as text instead of exceptions, with an empty
 * string for no objection in SQLiteFileProblem but "ok" in SQLiteIntegrity. A separate function
 * deletes leftover files once it has ruled out those open, recent or to be kept.
 */
#include "db/SQLiteFile.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
// Most significant byte first, as the SQLite header stores numbers: 0x10 0x00 gives 4096. At most
// 4 bytes fit the result.
quint32 BigEndian(const QByteArray& b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | quint8(b[at + i]);
    return v;
}
}  // namespace

QString SQLiteFileProblem(const QString& fileName)
{
    const QFileInfo fi(fileName);
    if (!fi.exists()) return {};
    if (fi.isDir()) return QStringLiteral("\"%1\" is a folder, not an SQLite database").arg(fileName);
    if (fi.size() == 0) return {};
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("\"%1\" cannot be read: %2").arg(fileName, f.errorString());
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QStringLiteral("\"%1\" is not an SQLite database").arg(fileName);
    quint32 pageSize = BigEndian(head, 16, 2);
    // 65536 doesn't fit the two-byte field, so the format writes it as 1.
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("\"%1\" is not an SQLite database (page size %2)").arg(fileName).arg(pageSize);
    // The page count in the header is valid when its change counter matches.
    const quint32 pages = BigEndian(head, 28, 4);
    const bool countValid = BigEndian(head, 24, 4) == BigEndian(head, 92, 4) && pages > 0;
    // 10 pages of 4096 bytes make 40960. With 0 the minimum length test can't fail, and only the
    // whole-pages test counts.
    const qint64 expected = countValid ? qint64(pages) * pageSize : 0;
    // Without a valid count the message rounds up to the next full page: 5000 bytes at page size
    // 4096 reports 8192.
    if (fi.size() % pageSize != 0 || fi.size() < expected)
        return QStringLiteral("\"%1\" is damaged: %2 bytes, the database needs %3")
            .arg(fileName)
            .arg(fi.size())
            .arg(expected > 0 ? expected : ((fi.size() / pageSize) + 1) * pageSize);
    return {};
}

bool SQLiteFileReadOnly(const QString& fileName)
{
    const QFileInfo fi(fileName);
    if (!fi.exists() || !fi.isFile()) return false;
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // isWritable alone isn't enough, as root may write regardless of the mode bits.
    return !fi.isWritable() || !(fi.permissions() & writeBits);
}

QString SQLiteIntegrity(const QString& fileName)
{
    // A unique connection name keeps this check from colliding with a connection already in use.
    TZConnection c(QStringLiteral("integrity_") + QUuid::createUuid().toString(QUuid::Id128));
    c.Protocol = QStringLiteral("sqlite-3");
    c.Database = fileName;
    c.Properties.Add(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QString result;
    try {
        c.Connect();
        {
            QSqlQuery q(c.Handle());
            if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) result = q.lastError().text();
            else if (!q.next()) result = QStringLiteral("no answer");
            else result = q.value(0).toString();
        }
        c.Disconnect();
    } catch (const Exception& e) {
        result = e.Message();
    }
    return result.isEmpty() ? QStringLiteral("no answer") : result;
}

namespace {
// Every file some process of this machine has open (what /proc shows us).
QSet<QString> FilesHeldOpen()
{
    QSet<QString> held;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.isEmpty() || !pid[0].isDigit()) continue;
        const QDir fds(QStringLiteral("/proc/") + pid + QStringLiteral("/fd"));
        // Entries under fd are symbolic links to the open files; QDir::System also lists those
        // whose target is no regular file.
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (fd.isSymLink()) held << fd.symLinkTarget();
    }
    return held;
}
}  // namespace

QStringList RemoveLeftoverFiles(const QString& folder, const QRegularExpression& pattern, const QString& keep)
{
    QStringList removed;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QFileInfoList candidates;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden))
        if (pattern.match(fi.fileName()).hasMatch() && !fi.isSymLink()) candidates << fi;
    // Leaves before the costly walk through /proc when no name matched.
    if (candidates.isEmpty()) return removed;
    const QSet<QString> held = FilesHeldOpen();
    const QDateTime recent = QDateTime::currentDateTime().addSecs(-60);
    for (const QFileInfo& fi : candidates) {
        // Links in /proc hold resolved absolute paths, so the candidate is compared in that form.
        // `keep` is compared as given and has to be canonical too. An empty path means the file
        // has vanished meanwhile.
        const QString path = fi.canonicalFilePath();
        if (path.isEmpty() || path == keep || held.contains(path) || fi.lastModified() > recent) continue;
        if (QFile::remove(path)) removed << path;
    }
    return removed;
}
