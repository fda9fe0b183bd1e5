/*
 * Encrypts short texts such as passwords with AES-256-GCM so that they can be stored as strings,
 * and decrypts them again. ProtectSecret makes a key if there is none yet; RevealSecret only reads
 * one and returns an empty string when key or data don't fit. The key comes from a key file named
 * explicitly, else from the ini if one is set, else from the default key file. Those choices are
 * process-wide state, so they belong before the first use.
 */
#include "db/SecretStore.h"

#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QLatin1String kPrefix("enc1:");
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

// A function-local static exists from the first call on, whatever the order in which other globals
// are built. The reference lets the setter assign through it.
QString& KeyFileOverride()
{
    static QString file;
    return file;
}

QString& KeyIni()
{
    static QString file;
    return file;
}

QByteArray RandomBytes(int n)
{
    QByteArray b(n, '\0');
    // Throws rather than return the zero-filled buffer, which would make a predictable key or
    // nonce.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1) throw Exception(QStringLiteral("No random source"));
    return b;
}

QByteArray FileKey(bool create);

// The key as the ini's setting; a key file made before is taken over.
QByteArray IniKey(bool create)
{
    const QString iniName = KeyIni();
    const QString section = QLatin1String(kSecretKeySection), name = QLatin1String(kSecretKeyName);
    {
        const TMemIniFile ini(iniName);
        if (ini.ValueExists(section, name)) {
            const QByteArray key = QByteArray::fromBase64(ini.ReadString(section, name).trimmed().toLatin1());
            if (key.size() == kKeySize) return key;
            // Reading treats a damaged key as none. Writing stops with an error, because a fresh
            // key in its place would make every secret stored under the old one unreadable.
            if (!create) return {};
            throw Exception(QStringLiteral("The setting [%1] %2 of \"%3\" is damaged").arg(section, name, iniName));
        }
    }
    // An existing key is copied into the ini, so secrets protected with the key file stay readable
    // after the switch. The key file itself is left alone.
    QByteArray key = FileKey(false);
    if (key.isEmpty()) {
        if (!create) return {};
        key = RandomBytes(kKeySize);
    }
    TMemIniFile ini(iniName, ioPrivateFile);
    ini.WriteString(section, name, QString::fromLatin1(key.toBase64()));
    ini.UpdateFile();
    // The key stands in the ini as plain base64, so access is narrowed to the file's owner.
    QFile::setPermissions(iniName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

// The key, made on first use; empty when it can be neither read nor made.
QByteArray Key(bool create)
{
    // A key file named on purpose (tests, a shared key file) comes first.
    if (KeyFileOverride().isEmpty() && !KeyIni().isEmpty()) return IniKey(create);
    return FileKey(create);
}

QByteArray FileKey(bool create)
{
    const QString fileName = SecretKeyFile();
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly)) {
        // trimmed() takes off the line end written with the key. The size test is on decoded
        // bytes: 32 of them, from 44 base64 characters.
        const QByteArray key = QByteArray::fromBase64(f.readAll().trimmed());
        if (key.size() == kKeySize) return key;
        if (!create) return {};
        throw Exception(QStringLiteral("The key file \"%1\" is damaged").arg(fileName));
    }
    if (!create) return {};
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    const QByteArray key = RandomBytes(kKeySize);
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Unable to create file \"%1\": %2").arg(fileName, out.errorString()));
    // Set before the key is written. QSaveFile works on a temporary file and renames it in commit,
    // so a failed write leaves no half key under the real name.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key.toBase64() + '\n');
    if (!out.commit()) throw Exception(QStringLiteral("Unable to write file \"%1\": %2").arg(fileName, out.errorString()));
    return key;
}

// Frees the context on every exit, including the throw and the early return; freeing null is
// allowed, so a failed allocation needs no special case.
struct TCipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~TCipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

auto U(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
auto U(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

}  // namespace

QString SecretKeyFile()
{
    if (!KeyFileOverride().isEmpty()) return KeyFileOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vanto/secret.key");
}

void SetSecretKeyFile(const QString& fileName) { KeyFileOverride() = fileName; }

const char* const kSecretKeySection = "DB";
const char* const kSecretKeyName = "SecretKey";

void SetSecretKeyIni(const QString& iniFileName) { KeyIni() = iniFileName; }
QString SecretKeyIni() { return KeyIni(); }

bool IsProtectedSecret(const QString& stored) { return stored.startsWith(kPrefix); }

// The result is the prefix and the base64 of nonce, ciphertext and tag. "abc" gives 12 + 3 + 16 =
// 31 bytes, so 44 characters after "enc1:". The text isn't tested for the prefix, so protecting
// twice needs revealing twice.
QString ProtectSecret(const QString& plain)
{
    if (plain.isEmpty()) return {};
    const QByteArray key = Key(true);
    // A new nonce for each call: GCM breaks down if one repeats under the same key. It also makes
    // equal texts look different when stored.
    const QByteArray nonce = RandomBytes(kNonceSize);
    const QByteArray text = plain.toUtf8();
    QByteArray out(text.size() + 16, '\0');
    QByteArray tag(kTagSize, '\0');
    TCipherCtx c;
    int n = 0, m = 0;
    // The order is fixed by OpenSSL: cipher first, then nonce length, then key and nonce. The tag
    // exists only after the final step.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, U(key), U(nonce)) != 1 ||
        EVP_EncryptUpdate(c.ctx, U(out), &n, U(text), int(text.size())) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, U(out) + n, &m) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        throw Exception(QStringLiteral("A secret could not be protected"));
    out.resize(n + m);
    return kPrefix + QString::fromLatin1((nonce + out + tag).toBase64());
}

QString RevealSecret(const QString& stored)
{
    // Text without the prefix passes unchanged, so settings stored in plain form still work.
    if (!IsProtectedSecret(stored)) return stored;
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    const QByteArray key = Key(false);
    // The size test keeps the body length below from going negative; 28 bytes exactly would be an
    // empty text.
    if (key.isEmpty() || raw.size() < kNonceSize + kTagSize) return {};
    const QByteArray nonce = raw.left(kNonceSize);
    const QByteArray body = raw.mid(kNonceSize, raw.size() - kNonceSize - kTagSize);
    QByteArray tag = raw.right(kTagSize);
    QByteArray out(body.size() + 16, '\0');
    TCipherCtx c;
    int n = 0, m = 0;
    // The tag must be set before the final step, which checks it. Until that returns 1 the bytes
    // in `out` are unverified, so a wrong key or altered data yields an empty string and no
    // partial text.
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, U(key), U(nonce)) != 1 ||
        EVP_DecryptUpdate(c.ctx, U(out), &n, U(body), int(body.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, U(out) + n, &m) != 1)
        return {};
    out.resize(n + m);
    return QString::fromUtf8(out);
}
