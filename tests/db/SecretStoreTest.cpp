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

}  // namespace
