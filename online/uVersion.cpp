/*
 * Reads a version list, remembers it in the database and vets the download of one of its items.
 * The items from ParseVersionList become plain text in VersionListText, and RecordVersionList
 * compares such a text with the one stored in param row 3 to tell a changed list from a known one.
 * For a chosen item, VersionTargetFile makes the path, CheckDownload judges the received bytes and
 * SaveDownload writes them. The stored row is what carries over from one call to the next.
 */
#include "online/uVersion.h"

#include "common/ECXMLParser.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

QString VersionSizeText(qint64 n)
{
    if (n <= 0) return QStringLiteral("0 Byte");
    if (n <= 1023) return QString::number(n) + QStringLiteral(" Byte");
    // The limits are whole bytes: 1536 gives 1.5 KB and 1048576 is the first value shown as MB.
    // The decimal separator follows ProgramLocale.
    if (n > 1048575) return ProgramLocale().toString(double(n) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return ProgramLocale().toString(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QVector<TVersionItem> ParseVersionList(const QByteArray& xml)
{
    QVector<TVersionItem> items;
    if (xml.trimmed().isEmpty()) return items;
    TECXMLParser doc;
    try {
        doc.LoadFromBytes(xml);
    } catch (const std::exception&) {
        return items;
    }
    TXMLItem* root = doc.Root();
    if (!root) return items;
    // The document's element may be the root itself or its first child.
    TXMLItem* product = nullptr;
    // The loop condition ends the search at the first match, so later elements of the same name
    // are ignored.
    for (int i = 0; i < root->SubItemCount() && !product; ++i)
        if (root->SubItem(i)->Name().compare(QLatin1String("Vanto"), Qt::CaseInsensitive) == 0) product = root->SubItem(i);
    if (!product) return items;
    auto clean = [](QString s) { return s.trimmed().remove(QLatin1Char('"')); };
    for (int i = 0; i < product->SubItemCount(); ++i) {
        const TStringList& p = product->SubItem(i)->Params();
        TVersionItem it;
        it.Title = p.Values(QStringLiteral("T"));
        it.Version = p.Values(QStringLiteral("V"));
        bool ok = false;
        it.Size = p.Values(QStringLiteral("SL")).trimmed().toLongLong(&ok);
        // With a size of 0, CheckDownload depends on the length the server announces; without that
        // the item fails with SizeError.
        if (!ok) it.Size = 0;
        it.Link = clean(p.Values(QStringLiteral("DL")));
        it.MD5 = clean(p.Values(QStringLiteral("MD5")));
        items.append(it);
    }
    return items;
}

QString VersionListText(const QVector<TVersionItem>& items)
{
    QString text;
    // Title, size and link are left out, so a change in them alone does not count as a new list.
    for (const TVersionItem& it : items) text += it.Version + QLatin1Char(' ') + it.MD5 + QLatin1Char('\n');
    return text;
}

QString VersionTargetFile(const QString& tempDir, const TVersionItem& item)
{
    if (tempDir.isEmpty()) return {};
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole link; "a/b/setup.exe" gives
    // "setup.exe".
    QString file = item.Link.mid(item.Link.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = FileNameFromData(QStringLiteral("V") + item.Version + QLatin1Char('_') + file);
    // "V_" is what remains when both the version and the file name are empty.
    if (name.isEmpty() || name == QLatin1String("V_")) return {};
    const QString path = QDir(tempDir).filePath(name);
    // Version and link come from the list, so the finished path is checked against the folder once
    // more.
    if (!PathInsideFolder(path, tempDir)) return {};
    return path;
}

bool RecordVersionList(TZConnection* db, const QString& listText)
{
    TRACE(QStringLiteral("TfrmMain.VersionCheck"));
    ErrMsgLog(QStringLiteral("Test for new version"), 0, 0);
    auto q = CreateQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=3"));
    q->Open();
    // Letter case is ignored, so a list that merely writes its MD5 values in capitals is still the
    // known one and the row stays untouched.
    if (!q->IsEmpty() &&
        q->FieldByName(QStringLiteral("ValMemo"))->AsString().compare(listText, Qt::CaseInsensitive) == 0) {
        q->Close();
        return false;
    }
    bool storedBefore = true;
    if (q->IsEmpty()) {
        q->Append();
        q->FieldByName(QStringLiteral("ParNr"))->SetAsInteger(3);
        q->FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("VersionCheck"));
        // ValInt counts the changes after the first list: 0 when the row is created, 1 when a
        // different list arrives.
        q->FieldByName(QStringLiteral("ValInt"))->SetAsInteger(0);
        q->FieldByName(QStringLiteral("ValText"))->SetAsString(NewGuidText());
        storedBefore = false;
    } else {
        q->Edit();
        TField* count = q->FieldByName(QStringLiteral("ValInt"));
        count->SetAsInteger(count->AsLargeInt() + 1);
        // fromString gives a null UUID for text it cannot read, so an empty or damaged identifier
        // is replaced while a readable one stays.
        if (QUuid::fromString(q->FieldByName(QStringLiteral("ValText"))->AsString().trimmed()).isNull())
            q->FieldByName(QStringLiteral("ValText"))->SetAsString(NewGuidText());
    }
    TField* memo = q->FieldByName(QStringLiteral("ValMemo"));
    // Must be asked before the memo is overwritten below. A row without a list counts like a
    // missing row: the text is recorded, but the result is false.
    if (memo->IsNull()) storedBefore = false;
    memo->SetAsString(listText);
    if (TField* f = q->FindField(QStringLiteral("AendDatum")); f && !f->ReadOnly()) f->SetAsDateTime(QDateTime::currentDateTime());
    q->Post();
    return storedBefore;
}

TDownloadCheck CheckDownload(const QByteArray& data, qint64 announced, qint64 listSize, const QString& md5,
                             QString* computed)
{
    // Computed before the checks, so the caller gets the digest of the received bytes even when
    // the size is wrong.
    const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Md5);
    if (computed) *computed = QString::fromLatin1(digest.toHex());
    // Without a length header the list's size is the one to meet.
    const qint64 expected = announced > 0 ? announced : listSize;
    // Refuses when neither source gives a size, which also means that empty data never passes.
    // With nothing announced and a list size of 5000, 4999 bytes give SizeError.
    if (expected <= 0 || data.size() != expected) return TDownloadCheck::SizeError;
    const QString want = md5.trimmed();
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    // fromHex skips characters that are not hexadecimal, so the pattern has to be tested first.
    // The comparison is then made on bytes, which makes letter case irrelevant.
    if (!hex.match(want).hasMatch()) return TDownloadCheck::DigestError;
    return QByteArray::fromHex(want.toLatin1()) == digest ? TDownloadCheck::Ok : TDownloadCheck::DigestError;
}

bool SaveDownload(const QString& target, const QByteArray& data)
{
    if (target.isEmpty()) return false;
    if (QFileInfo::exists(target)) QFile::remove(target);
    QFile f(target);
    // NewOnly makes the open fail if a file is still there, because the removal failed or another
    // one appeared in between.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                     QFileDevice::ReadOther | QFileDevice::WriteOther);
    const bool ok = f.write(data) == data.size();
    f.close();
    // A short write leaves no partial file behind under the final name.
    if (!ok) QFile::remove(target);
    return ok;
}
