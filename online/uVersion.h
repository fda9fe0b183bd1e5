#pragma once
// The maker's version list: its items, the text remembered in param row 3,
// and the checks a downloaded item must pass before it is saved.
#include <QByteArray>
#include <QString>
#include <QVector>

class TZConnection;

struct TVersionItem {
    QString Title;    // T
    QString Version;  // V
    qint64 Size = 0;  // SL, 0 when it is no number
    QString Link;     // DL, trimmed, without double quotes
    QString MD5;      // trimmed, without double quotes
};

// "0 Byte", "1023 Byte", "1.0 KB", "1.0 MB".
QString VersionSizeText(qint64 n);
// The items of the first "Vanto" element below the root; empty for a list
// that is no XML or has no such element.
QVector<TVersionItem> ParseVersionList(const QByteArray& xml);
// One line per item, its version, a blank and its MD5, each ended by a line feed.
QString VersionListText(const QVector<TVersionItem>& items);
// Where an item is saved: "V" + version + "_" + the file name of the link, as
// a plain name inside the folder; empty when no such name can be made.
QString VersionTargetFile(const QString& tempDir, const TVersionItem& item);

// Records the list text in row 3; true when a different list had been
// stored before (the caller then opens the download window).
bool RecordVersionList(TZConnection* db, const QString& listText);

enum class TDownloadCheck { Ok, SizeError, DigestError };
// A download counts when its size matches the size the server announced or,
// when it announced none, the size the list gives; the MD5 of the list must
// be 32 hexadecimal digits and match.
TDownloadCheck CheckDownload(const QByteArray& data, qint64 announced, qint64 listSize, const QString& md5,
                             QString* computed = nullptr);
// Writes the file anew (rw-rw-rw- before the umask); false when it cannot.
bool SaveDownload(const QString& target, const QByteArray& data);
