/*
 * Unpacks single entries of a zip archive wholly from memory. Both constructors fill data_ and
 * call Open, which puts a buffer over those bytes and the zip reader over the buffer. If that
 * fails, zip_ stays null and the queries return empty results or false.
 */
#include "common/ZipResource.h"

#include <QBuffer>
#include <QFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

// The archives are compiled into the same library; registering here keeps the
// data linked in even when nobody else registered it yet.
static void InitZipData() { Q_INIT_RESOURCE(vanto_data); }

namespace {

QByteArray EmbeddedZip(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    // Must precede the open, as the path below exists only once the resource is registered.
    InitZipData();
    QFile f(QStringLiteral(":/vanto/") + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

TZipResource::TZipResource(const QString& name) : data_(EmbeddedZip(name)) { Open(); }

TZipResource::TZipResource(const QByteArray& archive) : data_(archive) { Open(); }

void TZipResource::Open()
{
    if (data_.isEmpty()) return;
    // The buffer reads data_ in place without a copy, so data_ must stay unchanged while the
    // archive is open.
    buffer_ = std::make_unique<QBuffer>(&data_);
    zip_ = std::make_unique<QuaZip>(buffer_.get());
    if (!zip_->open(QuaZip::mdUnzip)) zip_.reset();
}

TZipResource::~TZipResource()
{
    if (zip_) zip_->close();
}

bool TZipResource::IsOpen() const { return zip_ != nullptr; }

QStringList TZipResource::EntryNames() const { return zip_ ? zip_->getFileNameList() : QStringList(); }

bool TZipResource::HasEntry(const QString& name) const
{
    // Moves the archive's current entry although the method is const; Extract selects its own
    // again.
    return zip_ && zip_->setCurrentFile(name, QuaZip::csSensitive);
}

QByteArray TZipResource::Extract(const QString& name) const
{
    if (!zip_ || !zip_->setCurrentFile(name, QuaZip::csSensitive)) return {};
    QuaZipFile entry(zip_.get());
    if (!entry.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = entry.readAll();
    entry.close();
    // Checked after close, because the zip library compares the checksum there; damaged bytes are
    // dropped, not returned.
    if (entry.getZipError() != UNZ_OK) return {};  // CRC or data error
    return bytes;
}

std::unique_ptr<TZipResource> OpenHelpArchive() { return std::make_unique<TZipResource>(QStringLiteral("Hilfe")); }
