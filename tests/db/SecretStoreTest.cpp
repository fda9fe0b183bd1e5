// Secrets kept in database rows: protected with a key outside the database,
// read back only with that key, plain values of older databases still read.
#include "db/SecretStore.h"

#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class SecretStore : public ::testing::Test {
protected:
    void SetUp() override { SetSecretKeyFile(dir.File("keys/secret.key")); }
    void TearDown() override { SetSecretKeyFile(QString()); }
    TestTempDir dir;
};

TEST_F(SecretStore, ProtectedValuesComeBackOnlyWithTheirKey)
{
    const QString secret = QStringLiteral("Schlüssel|mit\tTAB und \"Quote\"");
    const QString a = ProtectSecret(secret);
    const QString b = ProtectSecret(secret);
    EXPECT_TRUE(IsProtectedSecret(a));
    EXPECT_FALSE(a.contains(QStringLiteral("Schl"))) << a.toStdString();
    EXPECT_NE(a, b) << "a fresh nonce each time";
    for (QChar c : a) EXPECT_FALSE(c == QLatin1Char('|') || c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('"'));
    EXPECT_EQ(RevealSecret(a), secret);
    EXPECT_EQ(RevealSecret(b), secret);

    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFileInfo(SecretKeyFile()).permissions() & others, 0) << "the key is the owner's only";

    // Damaged text or another key: nothing, never the cipher text as a value.
    QByteArray raw = QByteArray::fromBase64(a.mid(5).toLatin1());
    raw[raw.size() / 2] = char(raw[raw.size() / 2] ^ 0x01);
    const QString damaged = QStringLiteral("enc1:") + QString::fromLatin1(raw.toBase64());
    EXPECT_TRUE(RevealSecret(damaged).isEmpty());
    SetSecretKeyFile(dir.File("other.key"));
    EXPECT_TRUE(RevealSecret(a).isEmpty());
}

TEST_F(SecretStore, PlainAndEmptyValuesPassUnchanged)
{
    EXPECT_TRUE(ProtectSecret(QString()).isEmpty());
    EXPECT_EQ(RevealSecret(QStringLiteral("alt-und-offen")), QStringLiteral("alt-und-offen"));
    EXPECT_FALSE(IsProtectedSecret(QStringLiteral("alt-und-offen")));
    EXPECT_FALSE(QFileInfo::exists(SecretKeyFile())) << "reading needs no key file";
}

// The key as a setting of the program's ini: made there on first use, an
// older key file taken over, and shared by copying the line.
TEST(SecretKeyIni, LivesInTheIniAndIsSharedByCopyingItsLine)
{
    TestTempDir dir;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.File("cfg").toUtf8());
    auto write = [](const QString& file, const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // A value protected by an older version with its key file.
    SetSecretKeyFile(QString());
    const QString old = ProtectSecret(QStringLiteral("alter-schluessel"));
    ASSERT_TRUE(QFileInfo::exists(SecretKeyFile()));

    const QString ini = dir.File("Vanto.ini");
    write(ini, "[DB]\nProtocol=sqlite-3\n");
    SetSecretKeyIni(ini);
    EXPECT_EQ(RevealSecret(old), QStringLiteral("alter-schluessel")) << "the key file is taken over";
    EXPECT_TRUE(read(ini).contains("SecretKey=")) << read(ini).constData();
    EXPECT_TRUE(read(ini).contains("Protocol=sqlite-3"));
    EXPECT_EQ(QFileInfo(ini).permissions() & others, 0);

    // A new workstation: no key file, a key made in its ini on first use.
    QFile::remove(SecretKeyFile());
    const QString ini2 = dir.File("Vanto2.ini");
    write(ini2, "[DB]\nProtocol=sqlite-3\n");
    SetSecretKeyIni(ini2);
    const QString fresh = ProtectSecret(QStringLiteral("neu"));
    EXPECT_TRUE(RevealSecret(old).isEmpty()) << "another key";
    EXPECT_FALSE(QFileInfo::exists(SecretKeyFile())) << "no key file is made any more";
    // A third workstation with the second one's SecretKey line reads its values.
    QByteArray line;
    for (const QByteArray& l : read(ini2).split('\n'))
        if (l.startsWith("SecretKey=")) line = l.trimmed();
    ASSERT_FALSE(line.isEmpty());
    const QString ini3 = dir.File("Vanto3.ini");
    write(ini3, "[DB]\n" + line + "\n");
    SetSecretKeyIni(ini3);
    EXPECT_EQ(RevealSecret(fresh), QStringLiteral("neu"));

    SetSecretKeyIni(QString());
    if (oldConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldConfig);
}

}  // namespace
