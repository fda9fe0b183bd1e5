/*
 * Makes the unattended copy of the main database and records how it went. AutoBackup settles the
 * target name, then WriteBackup checks the source, fills a temporary file beside the target,
 * verifies it and renames it into place. Failures travel as exceptions; the message of
 * EBackupFailed is already the status text, others get a prefix. AutoBackup turns the outcome into
 * a status line, an exit code and the batch fields of the shared context.
 */
#include "db/AutoBackup.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "db/SQLiteFile.h"
#include "db/fImportExport.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A failure of the backup with the text of its status line.
struct EBackupFailed : Exception {
    using Exception::Exception;
};

bool SyncFile(const QString& fileName)
{
    // Read-only is enough for fsync and also lets a folder be opened, which WriteBackup needs
    // after the rename.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A database that is not the program's (an empty server database, a foreign
// one) has no version row: it must not replace a good backup.
void RequireSchema(TZConnection* db)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT ValText FROM param WHERE ParNr=1"));
    QString version;
    try {
        q->Open();
        if (!q->IsEmpty()) version = q->Fields(0)->AsString().trimmed();
        q->Close();
    } catch (const EDatabaseError& e) {
        throw EBackupFailed(QStringLiteral(" Error, backup failed: the database has no Vanto schema (") + e.Message() +
                            QLatin1Char(')'));
    }
    // Covers a missing row as well as a NULL or blank version, since the text was trimmed.
    if (version.isEmpty())
        throw EBackupFailed(QStringLiteral(" Error, backup failed: the database has no Vanto schema (no version in param row 1)"));
}

// A unique, empty file beside the target; only this run writes and renames it.
QString NewTempFile(const QString& target)
{
    // The six X are replaced by random characters. Lying in the target's folder keeps the file on
    // the same file system, without which the final rename could not replace the target in one
    // step.
    QTemporaryFile t(target + QStringLiteral(".XXXXXX.part.sq3"));
    // The file has to outlive this object; from here on WriteBackup removes it on failure.
    t.setAutoRemove(false);
    if (!t.open())
        throw EBackupFailed(QStringLiteral(" Error, backup failed: cannot write beside \"%1\": %2").arg(target, t.errorString()));
    const QString name = t.fileName();
    t.close();
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return name;
}

// The work file and what SQLite kept beside it (a full disk leaves its journal).
void RemoveBackupWorkFile(const QString& temp)
{
    // The empty suffix stands for the work file itself. Names that do not exist are simply passed
    // over.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(temp + QLatin1String(suffix));
}

void WriteBackup(TZConnection* db, const QString& target)
{
    // Kind 0 is SQLite, where the database is a file that can be checked before connecting, so the
    // status line can name the actual problem.
    if (db->Kind() == 0) {
        const QString problem = SQLiteFileProblem(db->Database);
        if (!QFileInfo(db->Database).isFile() || !problem.isEmpty())
            throw EBackupFailed(QStringLiteral(" Error, cannot open database. ") +
                                (problem.isEmpty() ? QStringLiteral("File not found: ") + db->Database : problem));
    }
    try {
        if (!db->Connected()) db->Connect();
    } catch (const Exception& e) {
        throw EBackupFailed(QStringLiteral(" Error, cannot open database. ") + e.Message());
    }
    // Comes before any work file is made, so a foreign database ends the run with the target
    // untouched.
    RequireSchema(db);
    // Work files of killed or aborted runs beside the target: ours by their name, and nobody's any more.
    static const QRegularExpression partName(QStringLiteral("^.+\\.[A-Za-z0-9]{6}\\.part\\.sq3(-journal|-wal|-shm)?$"));
    // The pattern takes names such as "x.sq3.Ab12Cd.part.sq3-journal"; a finished "x.sq3" does not
    // match.
    const QStringList leftovers = RemoveLeftoverFiles(QFileInfo(target).absolutePath(), partName);
    if (!leftovers.isEmpty())
        ErrMsgLog(QStringLiteral("Backup leftovers removed: ") + leftovers.join(QStringLiteral(", ")));
    const QString temp = NewTempFile(target);
    try {
        // VACUUM INTO accepts an existing file only if it is empty, which is how NewTempFile
        // leaves it.
        if (db->Kind() == 0) {
            // A consistent copy of the live file into the empty temporary file.
            db->ExecuteDirect(QStringLiteral("VACUUM INTO ?"), {temp});
        } else {
            // The export renames its own work file onto our temporary name.
            QFile::remove(temp);
            TDatabaseCopy copy(db);
            const QString written = copy.Export(temp);
            // The check and the rename below work on temp, so an export under another name must
            // not go on.
            if (written != temp) throw Exception(QStringLiteral("export wrote \"%1\"").arg(written));
            QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        // The last test before the old backup is replaced; a result other than "ok" leaves the
        // target as it was.
        const QString check = SQLiteIntegrity(temp);
        if (check != QLatin1String("ok")) throw Exception(QStringLiteral("the copy is not sound: ") + check);
        // The order matters: the content goes to disk before the rename, so that after a power
        // failure the target does not name a half-written file. The folder is synced afterwards
        // because the rename itself is an entry in it.
        SyncFile(temp);
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
            throw Exception(QStringLiteral("Cannot write the file \"%1\"").arg(target));
        SyncFile(QFileInfo(target).absolutePath());
    } catch (const EBackupFailed&) {
        // Caught ahead of its base class Exception so that its text is passed on without a second
        // prefix.
        RemoveBackupWorkFile(temp);
        throw;
    } catch (const Exception& e) {
        RemoveBackupWorkFile(temp);
        throw EBackupFailed(QStringLiteral(" Error, backup failed: ") + e.Message());
    } catch (const std::exception& e) {
        RemoveBackupWorkFile(temp);
        throw EBackupFailed(QStringLiteral(" Error, backup failed: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace

QString BackupTargetName(const QString& target)
{
    // One name per day: on 5 March 2026 it is "260305 Backup.sq3", and a second run that day
    // replaces the first one's file.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(" Backup.sq3");
    QString name;
    if (target.isEmpty()) {
        name = QStringLiteral("./Backup/") + day;
    } else {
        // Only the folder test and the folder result use the corrected path; a file name goes on
        // from target as it was given.
        QString dir = KorrectPath(target);
        // An existing folder is the folder to write into, with or without the separator;
        // a name ending in a separator is a folder still to be made, never the file "/.sq3".
        if (QFileInfo(dir).isDir() || target.endsWith(QLatin1Char('/')) || target.endsWith(QLatin1Char('\\'))) {
            if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
            return KorrectPath(dir + day);
        }
        name = WithSq3Extension(target);
    }
    return KorrectPath(name);
}

bool AppendStatusLine(const QString& statusFile, const QString& line)
{
    const QByteArray path = QFile::encodeName(statusFile);
    QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // O_EXCL lets only the run that really creates the file succeed here, so the byte-order mark
    // is written once. When the file exists, the open below appends to it.
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        bytes.prepend("\xEF\xBB\xBF");
    } else {
        // Reading is needed too, for the look at the last byte.
        fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (fd < 0) return false;
        // A file whose last line has no line end keeps that line whole.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // Starts as a line end so that an empty file or a failed read adds no blank line.
        char last = '\n';
        if (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n') bytes.prepend('\n');
    }
    // One write with O_APPEND puts the whole line at the current end of the file. A short write
    // counts as failure.
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    ::close(fd);
    return ok;
}

int AutoBackup(const QString& target, TZConnection* db, const QString& failureIn)
{
    auto& ctx = AppContext();
    ctx.BatchMode = true;
    ctx.BatchBackupOK = false;
    ctx.BackupFileName = BackupTargetName(target);
    // Set before the work starts, since failed runs are recorded in the same file.
    const QString statusFile = ctx.BackupFileName + QStringLiteral(".END");
    QString failure;
    try {
        CreateDirPath(QFileInfo(ctx.BackupFileName).absolutePath());
        // A file cannot be renamed over a folder, so this is reported before any copying starts.
        if (QFileInfo(ctx.BackupFileName).isDir())
            throw EBackupFailed(QStringLiteral(" Error, backup failed: \"%1\" is a folder").arg(ctx.BackupFileName));
        if (!db)
            throw EBackupFailed(failureIn.isEmpty() ? QStringLiteral(" Error, cannot open database.")
                                                    : QStringLiteral(" Error, cannot open database. ") + failureIn);
        WriteBackup(db, ctx.BackupFileName);
        // Reached only when WriteBackup returned without an exception, that is after the rename.
        ctx.BatchBackupOK = true;
    } catch (const EBackupFailed& e) {
        failure = e.Message();
    } catch (const Exception& e) {
        failure = QStringLiteral(" Error, backup failed: ") + e.Message();
    } catch (const std::exception& e) {
        failure = QStringLiteral(" Error, backup failed: ") + QString::fromUtf8(e.what());
    }
    // Messages from the database may span several lines; the status file keeps one line per run.
    failure.replace(QLatin1Char('\n'), QLatin1Char(' '));
    failure.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy hh:mm:ss"));
    const bool statusWritten =
        AppendStatusLine(statusFile, stamp + (ctx.BatchBackupOK ? QStringLiteral(" Backup finish.") : failure));
    // The error log is the second place for the outcome, also when the backup is good but its
    // status line could not be written.
    if (!ctx.BatchBackupOK || !statusWritten)
        ErrMsgLog(QStringLiteral("E: AutoBackup ") + ctx.BackupFileName +
                      (ctx.BatchBackupOK ? QStringLiteral(": status file not written") : failure),
                  0, clLogError);
    // A good backup without its status line still returns 1, while BatchBackupOK stays true.
    return ctx.BatchBackupOK && statusWritten ? 0 : 1;
}
