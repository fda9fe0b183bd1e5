#pragma once
// A zip archive held in memory and open for reading: the embedded help and
// sayings archives ("Hilfe", "Spruch") or archive bytes from elsewhere.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QBuffer;
class QuaZip;

class TZipResource {
public:
    // An embedded archive by its resource name; not open for an unknown name.
    explicit TZipResource(const QString& name);
    explicit TZipResource(const char* name) : TZipResource(QString::fromUtf8(name)) {}
    // An archive from its bytes; not open when they are no zip archive.
    explicit TZipResource(const QByteArray& archive);
    ~TZipResource();
    TZipResource(const TZipResource&) = delete;
    TZipResource& operator=(const TZipResource&) = delete;

    bool IsOpen() const;
    // Entry names in archive order, folders separated by "/".
    QStringList EntryNames() const;
    bool HasEntry(const QString& name) const;
    // The unpacked entry; empty when missing (or empty).
    QByteArray Extract(const QString& name) const;

private:
    void Open();

    QByteArray data_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QuaZip> zip_;
};

// The help archive, open for the life of the returned object.
std::unique_ptr<TZipResource> OpenHelpArchive();
