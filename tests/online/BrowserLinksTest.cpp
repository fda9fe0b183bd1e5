// Octopart searches, article pages of address records and the schemes a link may open with.
#include "online/uBrowserLinks.h"
#include "online/uOnlineSettings.h"
#include "orders/uBestell.h"

#include "support/Workshop.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Stands in for the browser while it lives: addresses passed to OpenUrl land in urls, and the true
// it returns reports success. The lambda captures this, so the destructor must take it out of the
// global settings before urls is destroyed.
struct TOpened {
    TOpened()
    {
        OnlineSettings().OpenUrl = [this](const QString& url) {
            urls << url;
            return true;
        };
    }
    ~TOpened() { OnlineSettings().OpenUrl = nullptr; }
    QStringList urls;
};

}  // namespace

TEST(BrowserLinks, OctopartSearchReplacesCapitalsMicroAndBlanks)
{
    // The base address is read from the settings, so the expectations follow it. Only the query
    // part around %S% is fixed here, and head is everything before that placeholder.
    const QString base = OnlineSettings().OctopartSearch;
    ASSERT_TRUE(base.contains(QLatin1String("search?q=%S%&start=0")));
    const QString head = base.left(base.indexOf(QLatin1String("%S%")));
    // The blanks become %20, Ü becomes Ue, and µ becomes %B5, its single Latin-1 byte rather than
    // the two bytes of UTF-8. The tail after the placeholder has to survive.
    EXPECT_EQ(OctopartSearchURL(QStringLiteral("word Ü 10µF")), head + QStringLiteral("word%20Ue%2010%B5F&start=0"));
    // Lower-case umlauts stay as they are; ß and the other capitals are replaced.
    EXPECT_EQ(OctopartSearchURL(QStringLiteral("Fräse")), head + QStringLiteral("Fräse&start=0"));
    EXPECT_EQ(OctopartSearchURL(QStringLiteral("ÄÖß")), head + QStringLiteral("AeOess&start=0"));
}

TEST(BrowserLinks, OnlyWebSchemesAreOpened)
{
    TOpened opened;
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://octopart.com/search?q=1N4148", true},
        {"http://www.reichelt.de/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:info@example.com", false},
        {"ftp://example.com/a", false},
        {"smb://server/share", false},
        {"www.reichelt.de/x", false},  // no scheme: not a link as it stands
    };
    // The return value is checked for each address. The list below then proves that the rejected
    // ones never reached OpenUrl and that the accepted ones arrived unchanged and in order.
    for (const auto& c : cases) EXPECT_EQ(OpenWebLink(QString::fromUtf8(c.url)), c.opens) << c.url;
    EXPECT_EQ(opened.urls, (QStringList{QStringLiteral("https://octopart.com/search?q=1N4148"),
                                        QStringLiteral("http://www.reichelt.de/x")}));
}

TEST(BrowserLinks, CompletingAnArticleAddress)
{
    // An address without a scheme gets https, while an existing web scheme stays as written, even
    // in capitals.
    EXPECT_EQ(CompleteArticleURL(QStringLiteral("www.vishay.com/a?q=Ü")), QStringLiteral("https://www.vishay.com/a?q=Ue"));
    EXPECT_EQ(CompleteArticleURL(QStringLiteral("HTTP://x.de/µ")), QStringLiteral("HTTP://x.de/%B5"));
    // The colon here belongs to a port. Taking shop.example for a scheme would reject the address
    // as it does file: and javascript:.
    EXPECT_EQ(CompleteArticleURL(QStringLiteral("shop.example:8080/a")), QStringLiteral("https://shop.example:8080/a"));
    // An address of another scheme is not made into a web address.
    EXPECT_TRUE(CompleteArticleURL(QStringLiteral("file:///etc/passwd")).isEmpty());
    EXPECT_TRUE(CompleteArticleURL(QStringLiteral("javascript:alert(1)")).isEmpty());
}

TEST(BrowserLinks, ArticlePagesOfAddressRecords)
{
    TWorkshop w;
    TZConnection& db = w.DB();
    const qint64 shop = WorkshopInsert(db, QStringLiteral("adr"),
                                       {{QStringLiteral("Bezeichnung"), QStringLiteral("Bauteilshop")},
                                        {QStringLiteral("Internet"), QStringLiteral("https://shop.example/a?nr=<BESTELLNR>")}});
    const qint64 conrad = WorkshopInsert(db, QStringLiteral("adr"),
                                         {{QStringLiteral("Bezeichnung"), QStringLiteral("CONRAD Electronic")},
                                          {QStringLiteral("Internet"), QStringLiteral("https://www.conrad.de/p/<BESTELLNR>")}});
    const qint64 home = WorkshopInsert(db, QStringLiteral("adr"),
                                       {{QStringLiteral("Bezeichnung"), QStringLiteral("Ohne")},
                                        {QStringLiteral("Internet"), QStringLiteral("https://home.example/")}});
    // The placeholder stands at the very start of this address, so there is nothing in front of
    // it. The case below expects the text back with the placeholder still in it.
    const qint64 early = WorkshopInsert(db, QStringLiteral("adr"),
                                        {{QStringLiteral("Bezeichnung"), QStringLiteral("Früh")},
                                         {QStringLiteral("Internet"), QStringLiteral("<BESTELLNR>.example")}});
    // Outer blanks of the number are dropped for both shops, but an inner blank is encoded for the
    // first and removed for CONRAD. There 123456-62 also loses its suffix, while 12-34 keeps it.
    // Without a placeholder the address comes back as stored, and record 0 gives an empty string.
    const struct {
        qint64 adr;
        const char* nr;
        const char* url;
    } cases[] = {
        {shop, " 123 456 ", "https://shop.example/a?nr=123%20456"},
        {conrad, " 123 456 ", "https://www.conrad.de/p/123456"},
        {conrad, "123456-62", "https://www.conrad.de/p/123456"},
        {conrad, "12-34", "https://www.conrad.de/p/12-34"},
        // A value that would end the query is encoded, not spliced.
        {shop, "A&B=1#x", "https://shop.example/a?nr=A%26B%3D1%23x"},
        {home, "123", "https://home.example/"},
        {early, "123", "<BESTELLNR>.example"},
        {0, "123", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetUrlBestnr(&db, c.adr, QString::fromUtf8(c.nr)), QString::fromUtf8(c.url)) << c.adr << " " << c.nr;
}
