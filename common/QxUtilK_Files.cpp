// UTF-8 file stream, byte-order marks and string-list files.
#include "common/QxUtilK.h"

#include <QFile>
#include <QSaveFile>
#include <sys/file.h>

// The high byte of mode chooses the branch: fmCreate (0xFF00) builds save_, while fmOpenRead |
// fmShareDenyWrite (0x0020) has a zero high byte and builds file_. After a successful construction
// exactly one of the two is set, and the other methods tell the modes apart by that.
TFileStreamUTF8::TFileStreamUTF8(const QString& fileName, std::uint16_t mode, int rights) : fileName_(fileName)
{
    if ((mode & 0xFF00) == 0xFF00) {
        save_ = std::make_unique<QSaveFile>(fileName);
        // A folder where no temporary file can be made still gets its file.
        save_->setDirectWriteFallback(true);
        if (!save_->open(QIODevice::WriteOnly))
            throw EFCreateError(QStringLiteral("Unable to create file \"%1\"").arg(fileName));
        // Only narrower rights than the usual ones (secret files: 0600) are set;
        // others follow the umask.
        if ((rights & 0666) != 0666 && !QFile::exists(fileName))
            save_->setPermissions(QFileDevice::Permissions(
                ((rights & 0400) ? QFileDevice::ReadOwner | QFileDevice::ReadUser : 0)
                | ((rights & 0200) ? QFileDevice::WriteOwner | QFileDevice::WriteUser : 0)
                | ((rights & 0040) ? QFileDevice::ReadGroup : 0) | ((rights & 0020) ? QFileDevice::WriteGroup : 0)
                | ((rights & 0004) ? QFileDevice::ReadOther : 0) | ((rights & 0002) ? QFileDevice::WriteOther : 0)));
        return;
    }
    // The shared lock below is tried without waiting: while another process holds an exclusive
    // one, lockFd_ stays -1 and the file is read without a lock.
    file_ = std::make_unique<QFile>(fileName);
    if (!file_->open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Unable to open file \"%1\"").arg(fileName));
    // Writers that honour the lock wait while the file is read.
    if (::flock(file_->handle(), LOCK_SH | LOCK_NB) == 0) lockFd_ = file_->handle();
}

TFileStreamUTF8::~TFileStreamUTF8()
{
    // Members are destroyed after this body, so the descriptor is still open here.
    if (lockFd_ >= 0) ::flock(lockFd_, LOCK_UN);
    // An uncommitted QSaveFile discards its temporary file.
}

QIODevice* TFileStreamUTF8::Device() const
{
    if (save_) return save_.get();
    return file_.get();
}

QByteArray TFileStreamUTF8::ReadAll() { return file_ ? file_->readAll() : QByteArray(); }

// On a read stream the device is read-only, its write returns -1, and the size comparison turns
// that into EWriteError.
void TFileStreamUTF8::Write(const QByteArray& bytes)
{
    QIODevice* d = Device();
    if (d->write(bytes) != bytes.size())
        throw EWriteError(QStringLiteral("Unable to write file \"%1\"").arg(fileName_));
}

void TFileStreamUTF8::Commit()
{
    if (!save_) return;
    if (!save_->commit()) throw EWriteError(QStringLiteral("Unable to write file \"%1\"").arg(fileName_));
}

void WriteBOMUTF8(QIODevice& stream) { stream.write("\xEF\xBB\xBF", 3); }
void WriteBOMUTF16LE(QIODevice& stream) { stream.write("\xFF\xFE", 2); }
void WriteBOMUTF16BE(QIODevice& stream) { stream.write("\xFE\xFF", 2); }

void StreamWriteStr(QIODevice& stream, const QString& text)
{
    if (!text.isEmpty()) stream.write(text.toUtf8());
}

// The list "a", "b" gives seven bytes: the three of the mark, then 61 0A 62 0A. An empty list
// gives the mark alone. If Write raises, f is dropped before Commit() is reached.
void SaveStringsUTF8(const TStringList& list, const QString& fileName)
{
    TFileStreamUTF8 f(fileName, fmCreate, 0666);
    QByteArray data("\xEF\xBB\xBF", 3);
    for (int i = 0; i < list.Count(); ++i) data += list[i].toUtf8() + '\n';
    f.Write(data);
    f.Commit();
}

void LoadStringsUTF8(TStringList& list, const QString& fileName)
{
    TFileStreamUTF8 f(fileName, fmOpenRead | fmShareDenyWrite);
    QByteArray data = f.ReadAll();
    // Two marks in a row move pos to 6; a file holding one mark only ends with pos 3 and an empty
    // text.
    qsizetype pos = 0;
    while (data.size() - pos >= 3 && data.mid(pos, 3) == QByteArray("\xEF\xBB\xBF", 3)) pos += 3;
    list.SetText(QString::fromUtf8(data.constData() + pos, data.size() - pos));
}
