// The settings kept in param rows: rows a fresh database gets, what is
// written only when it changed, the cleaned field-name list, and the secrets
// stored protected (also those an older database holds in the clear).
#include "settings/uKonfigParam.h"

#include "db/SecretStore.h"
#include "online/uWebabfrage.h"
#include "platform/db/Connection.h"
#include "support/TempDir.h"
#include "support/Workshop.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Each test gets its own key directory and workshop, made before SetUp and destroyed after
// TearDown, so the key file setting is taken back while its directory still exists.
class KonfigParam : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSecretKeyFile(keys.File("secret.key"));
        // The web-service records outlive a single test, so they are reset before and after each
        // one; otherwise keys from one test could be read in the next.
        ResetWebabfrage();
    }
    void TearDown() override
    {
        SetSecretKeyFile(QString());
        ResetWebabfrage();
    }

    // The column name is put into the text since only values can be bound. The name is needed for
    // ParNr 40, which has one row for Farnell and one for Mouser. The QVariant keeps null apart
    // from 0 and from an empty text.
    QVariant Col(int nr, const char* column, const char* name = nullptr)
    {
        const QString sql = QStringLiteral("SELECT ") + QLatin1String(column) + QStringLiteral(" FROM param WHERE ParNr=?") +
                            (name ? QStringLiteral(" AND ParName=?") : QString());
        QVariantList values{nr};
        if (name) values << QString::fromLatin1(name);
        return w.Value(sql, values);
    }
    // A plain UPDATE: if the row is missing nothing is changed. The tests therefore call
    // ReadKonfigParams first, which creates the rows. The bound values follow the order of the
    // question marks: value, number, name.
    void SetCol(int nr, const char* column, const QVariant& value, const char* name = nullptr)
    {
        w.DB().ExecuteDirect(QStringLiteral("UPDATE param SET ") + QLatin1String(column) + QStringLiteral("=? WHERE ParNr=?") +
                                 (name ? QStringLiteral(" AND ParName=?") : QString()),
                             name ? QVariantList{value, nr, QString::fromLatin1(name)} : QVariantList{value, nr});
    }

    TestTempDir keys;
    TWorkshop w;
};

TEST_F(KonfigParam, AFreshDatabaseGetsItsRowsWithDefaults)
{
    w.DB().ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr IN (4,5,10,11,12,13,14,15,16,17,18,23,24,25,31,32,33,34,40,41,42)"));
    // Reading is not free of side effects: it inserts the missing rows with their defaults. Row 5
    // is the exception among the deleted ones.
    const TKonfigParams p = ReadKonfigParams(w.DB());
    QSet<int> rows;
    for (const QVariantList& r : w.Rows(QStringLiteral("SELECT ParNr FROM param"))) rows << r[0].toInt();
    for (int nr : {4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 23, 24, 25, 31, 32, 33, 34, 40, 41, 42})
        EXPECT_TRUE(rows.contains(nr)) << nr;
    EXPECT_FALSE(rows.contains(5)) << "the caption row only comes with a write";
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr=40")).toInt(), 2);
    EXPECT_EQ(p.BarcodeFormat, QStringLiteral("######KKKKKK"));
    EXPECT_EQ(Col(10, "ValInt").toInt(), 1);
    EXPECT_EQ(p.BestellAuftFormat, QStringLiteral("$Dyyyy$/$Dmm$/EK######"));
    EXPECT_EQ(p.ProjektAuftFormat, QStringLiteral("P######"));
    EXPECT_TRUE(Col(16, "ValInt").isNull()) << "the project counter starts empty";
    EXPECT_EQ(p.PEBarcodeFormat, QStringLiteral("PPPPBBBBBBVVVVVV######"));
    EXPECT_EQ(p.CodePixel, QStringLiteral("0.0"));
    // -1 stands for no supplier address chosen.
    EXPECT_EQ(Col(40, "ValInt", "Mouser").toInt(), -1);
    EXPECT_FALSE(p.CaptionRow);

    // The first write completes the rows (caption row, web texts); then nothing changed, nothing is written.
    TKonfigParams same = p;
    EXPECT_GT(WriteKonfigParams(w.DB(), same), 0);
    EXPECT_EQ(Col(5, "ParName").toString(), QStringLiteral("Caption"));
    // The row's change stamp is compared too, so a write that stored the same values again would
    // be noticed unless it kept the stamp.
    const QVariant changed = Col(10, "AendDatum");
    EXPECT_EQ(WriteKonfigParams(w.DB(), same), 0);
    EXPECT_EQ(Col(10, "AendDatum"), changed);
}

TEST_F(KonfigParam, ValuesAreStoredByTheirRules)
{
    TKonfigParams p = ReadKonfigParams(w.DB());
    // The counter changes after p was read, as when an order is numbered while the dialog is open.
    // The write must then change the format text alone and leave the 41.
    SetCol(11, "ValInt", 41);
    p.BestellAuftFormat = QStringLiteral("EK####");
    // Lines in: b, a, empty, a, "c" and 'd'. The empty line and the second a go, both kinds of
    // quotes are stripped and the rest is sorted, which gives a, b, c, d.
    p.TechData = QStringLiteral("b\na\n\na\n\"c\"\n'd'");
    p.CodePixel = QStringLiteral("0,5");
    p.ProxyPort = QStringLiteral("0");
    // Level 2 is known to the ini only. The row gets 1, and so a later read gives 1 and not 2.
    p.Iso = 2;
    p.InfoBauteilK = QStringLiteral("  Fach  ");
    p.BauteilMengeGrund = true;
    WriteKonfigParams(w.DB(), p);
    EXPECT_EQ(p.TechData, QStringLiteral("a\nb\nc\nd")) << "the list is cleaned for the memo too";
    EXPECT_EQ(Col(23, "ValMemo").toString(), QStringLiteral("a\nb\nc\nd"));
    EXPECT_EQ(Col(11, "ValInt").toInt(), 41) << "the order counter is not touched";
    EXPECT_EQ(Col(11, "ValText").toString(), QStringLiteral("EK####"));
    EXPECT_DOUBLE_EQ(Col(25, "ValFloat").toDouble(), 0.5);
    EXPECT_TRUE(Col(4, "ValInt").isNull()) << "a proxy port of 0 is none";
    EXPECT_EQ(Col(12, "ValInt").toInt(), 1) << "the local admin level lives in the ini only";
    EXPECT_EQ(Col(33, "ValText").toString(), QStringLiteral("Fach"));
    EXPECT_EQ(Col(32, "ValInt").toInt(), 1);

    // The counterpart to the 0 above: a real port is stored as a number and comes back as text.
    p.ProxyPort = QStringLiteral("8080");
    WriteKonfigParams(w.DB(), p);
    EXPECT_EQ(Col(4, "ValInt").toInt(), 8080);
    const TKonfigParams back = ReadKonfigParams(w.DB());
    EXPECT_EQ(back.CodePixel, QStringLiteral("0.5"));
    EXPECT_EQ(back.ProxyPort, QStringLiteral("8080"));
    EXPECT_EQ(back.Iso, 1);
}

TEST_F(KonfigParam, SecretsAreStoredProtected)
{
    TKonfigParams p = ReadKonfigParams(w.DB());
    p.ProxyUser = QStringLiteral("proxyanna");
    p.ProxyPwd = QStringLiteral("PxGeheim");
    p.FarnellLand = QStringLiteral("at");
    p.FarnellKey = QStringLiteral("FarnellKey1");
    p.MouserLand = QStringLiteral("de");
    p.MouserWaehrung = QStringLiteral("EUR");
    p.MouserKey = QStringLiteral("MouserKey1");
    p.NexarClientID = QStringLiteral("nexar-id");
    p.NexarSecret = QStringLiteral("NexarSecret1");
    p.DigikeyClientID = QStringLiteral("dk-id");
    p.DigikeySecret = QStringLiteral("DkSecret1");
    p.FarnellAdr = w.Ids().adrReichelt;
    WriteKonfigParams(w.DB(), p);

    QString all;
    // All texts of the four numbers are joined with "~" between them, so that the end of one
    // column and the start of the next cannot form a match. The two client IDs are not searched
    // for; only user, passwords, keys and secrets must not be readable.
    for (const QVariantList& r : w.Rows(QStringLiteral("SELECT ValText, ValMemo FROM param WHERE ParNr IN (4,40,41,42)")))
        all += r[0].toString() + QLatin1Char('~') + r[1].toString() + QLatin1Char('~');
    for (const char* secret : {"proxyanna", "PxGeheim", "FarnellKey1", "MouserKey1", "NexarSecret1", "DkSecret1"})
        EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret << " in " << all.toStdString();
    EXPECT_TRUE(Col(40, "ValText", "Farnell").toString().startsWith(QStringLiteral("at\tenc1:")));
    EXPECT_EQ(Col(40, "ValInt", "Farnell").toLongLong(), w.Ids().adrReichelt);
    // The five parts are client ID, secret, currency, site and language. The count also shows that
    // the protected secret brings no "|" of its own, which would shift the parts behind it.
    EXPECT_EQ(Col(42, "ValText").toString().split(QLatin1Char('|')).size(), 5);

    const TKonfigParams back = ReadKonfigParams(w.DB());
    EXPECT_EQ(back.ProxyUser, p.ProxyUser);
    EXPECT_EQ(back.ProxyPwd, p.ProxyPwd);
    EXPECT_EQ(back.FarnellKey, p.FarnellKey);
    EXPECT_EQ(back.MouserKey, p.MouserKey);
    EXPECT_EQ(back.NexarSecret, p.NexarSecret);
    EXPECT_EQ(back.NexarClientID, p.NexarClientID);
    EXPECT_EQ(back.DigikeySecret, p.DigikeySecret);
    // Protecting the same key twice gives two different texts. The write therefore has to compare
    // the plain values, or each save would count as a change.
    TKonfigParams same = back;
    EXPECT_EQ(WriteKonfigParams(w.DB(), same), 0) << "a fresh nonce alone is no change";

    // A plain key of an older database is read and protected on the next write.
    SetCol(40, "ValText", QStringLiteral("de\tOffenerKey"), "Farnell");
    // The value read is the same as the value to be written, yet exactly one row is written: a key
    // stored without protection is reason enough to write it again.
    TKonfigParams old = ReadKonfigParams(w.DB());
    EXPECT_EQ(old.FarnellKey, QStringLiteral("OffenerKey"));
    EXPECT_EQ(WriteKonfigParams(w.DB(), old), 1);
    EXPECT_FALSE(Col(40, "ValText", "Farnell").toString().contains(QStringLiteral("OffenerKey")));
    EXPECT_EQ(ReadKonfigParams(w.DB()).FarnellKey, QStringLiteral("OffenerKey"));
}

TEST_F(KonfigParam, WebTextsAreTakenOnlyWithTheirParts)
{
    // Called only for its side effect, so that the rows exist and SetCol has something to update.
    ReadKonfigParams(w.DB());
    // Mouser needs three parts and has two, Farnell needs two and has three. In both cases nothing
    // is taken over, not even the country, as the parts could not be matched to their fields. The
    // Digi-Key text may be short: its missing parts come as EUR, DE and de.
    SetCol(40, "ValText", QStringLiteral("de\tEUR"), "Mouser");
    SetCol(40, "ValText", QStringLiteral("de\tk\textra"), "Farnell");
    SetCol(42, "ValText", QStringLiteral("id|sec"));
    TKonfigParams p = ReadKonfigParams(w.DB());
    EXPECT_TRUE(p.MouserLand.isEmpty() && p.MouserWaehrung.isEmpty() && p.MouserKey.isEmpty());
    EXPECT_TRUE(p.FarnellLand.isEmpty() && p.FarnellKey.isEmpty());
    EXPECT_EQ(p.DigikeyClientID, QStringLiteral("id"));
    EXPECT_EQ(p.DigikeySecret, QStringLiteral("sec"));
    EXPECT_EQ(p.DigikeyWaehrung, QStringLiteral("EUR"));
    EXPECT_EQ(p.DigikeySite, QStringLiteral("DE"));
    EXPECT_EQ(p.DigikeyLang, QStringLiteral("de"));
    WriteKonfigParams(w.DB(), p);
    // dk[1] is left out of the comparison because the secret is stored protected there and no
    // longer reads "sec".
    const QStringList dk = Col(42, "ValText").toString().split(QLatin1Char('|'));
    ASSERT_EQ(dk.size(), 5);
    EXPECT_EQ(dk[0], QStringLiteral("id"));
    EXPECT_EQ(dk.mid(2), (QStringList{QStringLiteral("EUR"), QStringLiteral("DE"), QStringLiteral("de")}));

    // Items beyond the fifth stay as they were.
    SetCol(42, "ValText", QStringLiteral("id|sec|USD|US|en|kept"));
    p = ReadKonfigParams(w.DB());
    // Only the third of six parts changes. The sixth has no field in the parameters, so the write
    // must carry it over from the stored text.
    p.DigikeyWaehrung = QStringLiteral("CHF");
    WriteKonfigParams(w.DB(), p);
    EXPECT_TRUE(Col(42, "ValText").toString().endsWith(QStringLiteral("|CHF|US|en|kept")));
}

TEST_F(KonfigParam, StoredWebValuesReachTheRunningProgramAtOnce)
{
    TKonfigParams p = ReadKonfigParams(w.DB());
    p.FarnellAdr = w.Ids().adrReichelt;
    p.FarnellLand = QStringLiteral("at");
    p.FarnellKey = QStringLiteral("FarnellKey1");
    p.MouserAdr = w.Ids().adrReichelt;
    p.MouserLand = QStringLiteral("fr");
    p.MouserWaehrung = QStringLiteral("CHF");
    p.MouserKey = QStringLiteral("MouserKey1");
    p.DigikeyClientID = QStringLiteral("dk-id");
    p.DigikeySecret = QStringLiteral("DkSecret1");
    // An empty site goes in on purpose; the running record must still get DE as its country.
    p.DigikeySite.clear();
    WriteKonfigParams(w.DB(), p);
    EXPECT_EQ(WebFarnell().AdrID, w.Ids().adrReichelt);
    EXPECT_EQ(WebFarnell().Land, QStringLiteral("at"));
    EXPECT_EQ(WebFarnell().Key, QStringLiteral("FarnellKey1")) << "the running program gets the plain key";
    EXPECT_EQ(WebMouser().Land, QStringLiteral("fr"));
    EXPECT_EQ(WebMouser().Sprache, QStringLiteral("fr")) << "Mouser's language is its country";
    EXPECT_EQ(WebMouser().Waehrung, QStringLiteral("CHF"));
    EXPECT_EQ(WebMouser().Key, QStringLiteral("MouserKey1"));
    EXPECT_EQ(WebDigikey().ClientSecret, QStringLiteral("DkSecret1"));
    EXPECT_EQ(WebDigikey().Land, QStringLiteral("DE")) << "an empty site is DE";
    EXPECT_EQ(WebDigikey().AdrID, -1);

    // Unchanged Farnell and Mouser rows are not written and leave the records
    // alone; the Digi-Key record follows the dialog in any case.
    WebFarnell().Key = QStringLiteral("loaded elsewhere");
    WebMouser().Key = QStringLiteral("loaded elsewhere");
    TKonfigParams same = ReadKonfigParams(w.DB());
    same.DigikeyLang = QStringLiteral("en");
    WriteKonfigParams(w.DB(), same);
    EXPECT_EQ(WebFarnell().Key, QStringLiteral("loaded elsewhere"));
    EXPECT_EQ(WebMouser().Key, QStringLiteral("loaded elsewhere"));
    EXPECT_EQ(WebDigikey().Sprache, QStringLiteral("en"));
    same.FarnellKey = QStringLiteral("FarnellKey2");
    WriteKonfigParams(w.DB(), same);
    EXPECT_EQ(WebFarnell().Key, QStringLiteral("FarnellKey2"));
    EXPECT_EQ(WebMouser().Key, QStringLiteral("loaded elsewhere"));
}

TEST(KonfigParamList, FieldNamesAreCleaned)
{
    // In the last case the quotes and the carriage return go, but x and X both stay: doubles are
    // compared with their case. The order still puts x before X, where plain character codes would
    // put X first.
    const std::pair<const char*, const char*> cases[] = {
        {"b\na\n\na\n\"c\"", "a\nb\nc"},
        {"\n\nSpannung [V]\nStrom [A]\n", "Spannung [V]\nStrom [A]"},
        {"", ""},
        {"'x'\r\nX", "x\nX"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CleanTecDataList(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

}  // namespace
