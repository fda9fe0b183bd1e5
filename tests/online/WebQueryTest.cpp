// The three distributor requests against the replay server, on the workshop
// database with its web-shop rows (secrets stored protected).
#include "online/uHttp.h"
#include "online/uSecret.h"
#include "online/uWebQuery.h"
#include "online/uWebabfrage.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "support/ReplayServer.h"
#include "support/WorkshopWeb.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// One product in the form Farnell answers with. The tests here look at the request sent and at the
// state afterwards; the prices, the stock and the data sheet are not checked in this file.
const QByteArray kFarnellAnswer = R"({"premierFarnellPartNumberReturn":{"numberOfResults":1,"products":[{"sku":"2443334",
"displayName":"VISHAY 1N4148-TAP Diode","productStatus":"STOCKED","translatedManufacturerPartNumber":"1N4148-TAP",
"translatedMinimumOrderQuality":5,"packSize":1,"unitOfMeasure":"EACH",
"prices":[{"to":9,"from":1,"cost":0.1},{"to":99,"from":10,"cost":0.05},{"to":999,"from":100,"cost":0.03},{"to":100,"from":100,"cost":0.5}],
"datasheets":[{"type":"T","description":"Datenblatt","url":"https://example.invalid/1n4148.pdf"}],"stock":{"level":1234,"status":1}}]}})";

// The 600 seconds are what the expiry test turns into 590, and the token text is what the log test
// searches for.
const QByteArray kTokenAnswer = R"({"access_token":"tok-abc-123-xyz","expires_in":600,"token_type":"Bearer"})";

// Runs the three distributors' queries against a local TLS server. Hosts, HTTP settings, default
// connection, OpenSSL flag and log file are global to the process, so SetUp saves or forces them
// and TearDown puts them back. googletest builds a new fixture for each test, so the database and
// the server are new as well.
class WebQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(srv.Ok()) << "openssl could not make the test certificates";
        // Must come before AddWorkshopWeb: the rows are stored with protected secrets, and the key
        // for that belongs to this ini.
        SetSecretKeyIni(w.IniFile());
        web = AddWorkshopWeb(w.DB(), w.Ids());
        oldDefault = DefaultConnection();
        SetDefaultConnection(&w.DB());
        // Taken before the redirect, because the copy serves twice: TearDown restores it, and
        // KeysGoOverHttpsOnly needs the default addresses from it.
        savedHosts = WebHosts();
        PointWebHostsAt(srv.Base());
        savedHttp = HttpSettings();
        HttpSettings().Ssl = ReplayClientSsl();
        // An empty proxy makes requests go straight to the replay server, whatever the machine or
        // parameter row 4 says. The proxy test sets this function to null to get the row read.
        HttpSettings().Proxy = [] { return THttpProxy(); };
        // 1 forces "TLS is there" and 0 forces "TLS is missing", which switches Mouser to its SOAP
        // form. TearDown sets -1 so that no forced value reaches the next test.
        SetOpenSSLFound(1);
        oldLog = ErrMsgLogDir() + ErrMsgLogFileName();
        logFile = w.Dir() + QStringLiteral("/web.log");
        // A log of its own inside the workshop's folder, so Log() returns the lines of this test
        // and not those of an earlier one.
        ErrMsgSetLogFile(logFile);
        // Comes last because it fills the distributor settings from the rows, which needs the
        // rows, the key and the connection in place.
        InitWebshop(&w.DB());
    }
    // Runs before the members are destroyed. That matters for the default connection, which points
    // into w, and for the log file, which lies in w's folder: both must be turned away while w
    // still exists.
    void TearDown() override
    {
        ErrMsgSetLogFile(oldLog);
        SetOpenSSLFound(-1);
        HttpSettings() = savedHttp;
        WebHosts() = savedHosts;
        SetDefaultConnection(oldDefault);
        ResetWebabfrage();
        SetSecretKeyIni(QString());
    }
    // Reads the whole file again on every call. A file that cannot be opened gives an empty
    // string, in which no secret would ever be found; a test for absent text must therefore first
    // assert that some expected line is present.
    QString Log() const
    {
        QFile f(logFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Replaces the stored Digi-Key token and its expiry but leaves ValText, with the client id and
    // secret, alone. It changes the database and not the settings in memory, so the tests call
    // InitWebshop after it.
    void SetRow42(const QString& memo, double expiry)
    {
        w.DB().ExecuteDirect(QStringLiteral("UPDATE param SET ValMemo=?, ValFloat=? WHERE ParNr=42"), {memo, expiry});
    }
    // Date and time as one number counted in days: a second is 1.0 / 86400, and Now() + 1 is this
    // time tomorrow.
    static double Now() { return DateTimeToFloat(QDateTime::currentDateTime()); }

    // Declared before the other members and so destroyed after them.
    TWorkshop w;
    TWorkshopWeb web;
    // The argument makes it a TLS server. Tests that need plain HTTP create a second server
    // without it.
    TReplayServer srv{true};
    TZConnection* oldDefault = nullptr;
    TWebHosts savedHosts;
    THttpSettings savedHttp;
    QString oldLog, logFile;
};

}  // namespace

// Sends nothing: SetUp has already run InitWebshop, so the settings are compared directly with the
// plain constants. A key that came out still protected would fail here.
TEST_F(WebQuery, SettingsComeFromTheRowsWithTheSecretsRevealed)
{
    EXPECT_EQ(WebFarnell().AdrID, web.adrFarnell);
    EXPECT_EQ(WebFarnell().Land, QStringLiteral("de"));
    EXPECT_EQ(WebFarnell().Key, QLatin1String(kFarnellKey));
    EXPECT_EQ(WebMouser().Key, QLatin1String(kMouserKey));
    EXPECT_EQ(WebMouser().Sprache, QStringLiteral("de")) << "Mouser's language is its country";
    EXPECT_EQ(WebMouser().Waehrung, QStringLiteral("EUR"));
    EXPECT_EQ(WebDigikey().ClientSecret, QString::fromUtf8(kDigikeySecret));
    EXPECT_EQ(WebDigikey().AdrID, web.adrDigikey);
    // The key is the ini's setting, and the ini is its owner's only.
    const TMemIniFile ini(w.IniFile());
    // The setting is base64 text; the decoded length is what counts, 32 bytes from 44 characters.
    EXPECT_EQ(QByteArray::fromBase64(ini.ReadString(QStringLiteral("DB"), QStringLiteral("SecretKey")).toLatin1()).size(), 32);
    // The mask keeps just the read bits of group and others, so the owner's own rights do not
    // matter: a mode of 0600 gives 0, while 0644 would fail.
    EXPECT_EQ(QFileInfo(w.IniFile()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // ValText holds the client id, a '|' and the protected secret. The plain secret must not
    // appear anywhere in that column.
    EXPECT_FALSE(w.Value(QStringLiteral("SELECT ValText FROM param WHERE ParNr=42")).toString().contains(QString::fromUtf8(kDigikeySecret)));
}

// Compares the complete request line, so the order of the parameters is fixed too. The key
// contains characters with a meaning in a URL: & must arrive as %26, # as %23 and = as %3D, or the
// key would end early or spill into another parameter. The colon of "id:" becomes %3A.
TEST_F(WebQuery, FarnellRequestLineIsExactAndEveryValueEncoded)
{
    srv.Route("/catalog/products", TReplayResponse::Json(kFarnellAnswer));
    // The empty number comes second and so is the question that is still set when the repeat after
    // the loop is made.
    for (const QString& nr : {QStringLiteral("2443334"), QString()}) {
        // Drops the recorded requests but keeps the routes: the route set before the loop answers
        // both rounds.
        srv.Clear();
        WebFarnell().OrderNr = nr;
        ASSERT_TRUE(WebAbfrageFarnell());
        ASSERT_EQ(srv.Requests.size(), 1);
        QByteArray line = "GET /catalog/products?callInfo.apiKey=farn%26key%2342%3Dx&callInfo.responseDataFormat=JSON"
                          "&callInfo.omitXmlSchema=1&storeInfo.id=de.farnell.com&resultsSettings.responseGroup=medium";
        if (!nr.isEmpty()) line += "&term=id%3A2443334";
        EXPECT_EQ(srv.Requests[0].RequestLine, line + " HTTP/1.1") << "an empty number sends no term";
        EXPECT_EQ(srv.Requests[0].Header("User-Agent"), kWebUserAgent);
        EXPECT_EQ(WebFarnell().HTTPStatus, 200);
        EXPECT_TRUE(WebFarnell().HasJSON);
    }
    // The same question again: answered from the record, nothing is sent.
    srv.Clear();
    // The remembered answer must give the same outcome as a sent one: true is returned and HasJSON
    // is set, though the server sees no request.
    ASSERT_TRUE(WebAbfrageFarnell());
    EXPECT_TRUE(srv.Requests.isEmpty());
    EXPECT_TRUE(WebFarnell().HasJSON);
}

// An error must be reported and then forgotten, so that the next attempt reaches the server again.
// Each case asks the same question twice and compares the number of requests.
TEST_F(WebQuery, ErrorAnswersAreShownButNeverCachedAsSuccess)
{
    struct Case {
        const char* name;
        TReplayResponse answer;
    };
    // Sets nothing but the body, so it is the text that makes this case an error and not a status
    // chosen here.
    TReplayResponse notJson;
    notJson.Body = "<html>Wartung</html>";
    TReplayResponse dropped;
    dropped.Drop = true;
    const Case cases[] = {{"500", TReplayResponse::Json(R"({"Fault":"x"})", 500)},
                          {"429", TReplayResponse::Json(R"({"error":"slow down"})", 429)},
                          {"not JSON", notJson},
                          {"no answer", dropped}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, an answer kept from an earlier case could be served in place of the one
        // under test.
        WebFarnell().ClearCache();
        srv.Clear();
        // A second route for the same path replaces the first, which is how each case gets its own
        // answer.
        srv.Route("/catalog/products", c.answer);
        WebFarnell().OrderNr = QStringLiteral("2443334");
        WebAbfrageFarnell();
        EXPECT_FALSE(WebFarnell().LastOK);
        // Measured rather than assumed to be 1. If a dropped connection gives 2 requests for the
        // first call, the second call must bring the total to 4; an answered error goes from 1 to
        // 2.
        const int first = srv.Requests.size();  // Qt tries a dropped connection once more itself
        ASSERT_GE(first, 1);
        WebAbfrageFarnell();
        EXPECT_EQ(srv.Requests.size(), 2 * first) << "asked again: the error was not kept as the answer";
    }
    // Mouser: an answer that is no search result is an error too.
    TReplayResponse html;
    html.Body = "<!DOCTYPE html><p>Fehler</p>";
    srv.Route("/api/v1/search/partnumber", html);
    srv.Clear();
    WebMouser().OrderNr = QStringLiteral("512-1N4148");
    EXPECT_FALSE(WebAbfrageMouser());
    EXPECT_EQ(WebMouser().ErrorText, QStringLiteral("Response Error"));
    EXPECT_FALSE(WebAbfrageMouser());
    // Two calls, two requests: Mouser's error was not kept either.
    EXPECT_EQ(srv.Requests.size(), 2);
}

// The settings are part of what identifies a remembered answer, not just the order number. Key and
// country are changed in place without ClearCache, and the request count must go from 1 to 2 to 3;
// a cache that looked at the number alone would stay at 1.
TEST_F(WebQuery, AChangedKeyIsANewQuestion)
{
    srv.Route("/catalog/products", TReplayResponse::Json(kFarnellAnswer));
    WebFarnell().OrderNr = QStringLiteral("2443334");
    ASSERT_TRUE(WebAbfrageFarnell());
    ASSERT_TRUE(WebAbfrageFarnell());
    EXPECT_EQ(srv.Requests.size(), 1);
    WebFarnell().Key = QStringLiteral("new-key-1");  // as the settings dialog stores it
    ASSERT_TRUE(WebAbfrageFarnell());
    ASSERT_EQ(srv.Requests.size(), 2);
    EXPECT_TRUE(srv.Requests[1].Query.startsWith("callInfo.apiKey=new-key-1&"));
    WebFarnell().Land = QStringLiteral("at");
    ASSERT_TRUE(WebAbfrageFarnell());
    EXPECT_EQ(srv.Requests.size(), 3);
}

// Covers three ways a secret could leave unencrypted: Farnell's key in the URL, Digi-Key's client
// secret in the token request and Mouser's key in the SOAP body. Each call must fail before
// anything is sent.
TEST_F(WebQuery, KeysGoOverHttpsOnly)
{
    TReplayServer plain;
    ASSERT_TRUE(plain.Ok());
    // Any path would be answered with success here, so a failing query is due to the http address
    // and not to an unknown path.
    plain.Route("*", TReplayResponse::Json(kFarnellAnswer));
    PointWebHostsAt(plain.Base());
    WebFarnell().OrderNr = QStringLiteral("2443334");
    EXPECT_FALSE(WebAbfrageFarnell());
    WebDigikey().OrderNr = QStringLiteral("1N4148FS-ND");
    EXPECT_FALSE(AbfrageDigikeyOAuth(&w.DB()));
    // Without TLS Mouser's SOAP form goes over plain HTTP: to a host elsewhere
    // the key would cross the network readable, so nothing is sent.
    PointWebHostsAt(srv.Base());
    SetOpenSSLFound(0);
    // The default Mouser address instead of a local one: the SOAP form is allowed to a host on
    // this machine, as a later test shows, so the refusal needs a foreign host. Since the query
    // stops beforehand, the test makes no contact with it.
    WebHosts().Mouser = savedHosts.Mouser;
    WebMouser().OrderNr = QStringLiteral("512-1N4148");
    EXPECT_FALSE(WebAbfrageMouser());
    EXPECT_EQ(WebMouser().ErrorText, kMouserSoapRefused);
    // The address is filled in even though the request was refused, so it can still be shown.
    EXPECT_EQ(WebMouser().URL, QStringLiteral("http://api.mouser.com/service/searchapi.asmx"));
    EXPECT_TRUE(plain.Requests.isEmpty());
    EXPECT_TRUE(srv.Requests.isEmpty());
    EXPECT_TRUE(savedHosts.Farnell.startsWith(QLatin1String("https://"))) << "the default address is https";
}

// The number holds &, <, > and quotes, everything that could break out of an XML element. The test
// sends it, parses the body again and expects the same text back. Over HTTPS the key travels in
// the query string, not in the body.
TEST_F(WebQuery, MouserBodyIsWrittenByAnXmlWriterAndPricesAreCleaned)
{
    srv.Route("/api/v1/search/partnumber",
              TReplayResponse::Xml("<SearchResponseRoot><SearchResults><Parts><MouserPart><Description>Diode</Description>"
                                   "</MouserPart></Parts></SearchResults></SearchResponseRoot>"));
    WebMouser().OrderNr = QStringLiteral("A&B<1>\"x\"");
    ASSERT_TRUE(WebAbfrageMouser());
    ASSERT_EQ(srv.Requests.size(), 1);
    const TReplayRequest& r = srv.Requests[0];
    EXPECT_EQ(r.Method, QByteArray("POST"));
    EXPECT_EQ(r.Query, "apiKey=" + UrlValue(QLatin1String(kMouserKey)));
    EXPECT_EQ(r.Header("accept"), QByteArray("text/xml"));
    EXPECT_TRUE(r.Header("Content-Type").startsWith("text/xml"));
    EXPECT_TRUE(r.Body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SearchByPartRequestRoot>")) << r.Body.constData();
    QXmlStreamReader x(r.Body);
    QString number;
    // atEnd() is also true after a parse error, so a malformed body ends the loop instead of
    // hanging it; the hasError() check that follows tells the two apart.
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("mouserPartNumber")) number = x.readElementText();
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(number, QStringLiteral("A&B<1>\"x\"")) << "the order number cannot change the request";
    ASSERT_TRUE(WebMouser().XML);

    // Comma and point both count as the decimal sign, and the currency may stand before or after
    // the number, with or without a space: "€ 0,456" gives 0.456 and "12,5€" gives 12.5. A text
    // without digits gives 0 and no error.
    const struct {
        const char* text;
        double value;
    } prices[] = {{"1,23 €", 1.23}, {"€ 0,456", 0.456}, {"0.10 EUR", 0.1}, {"EUR", 0}, {"", 0}, {"12,5€", 12.5}};
    for (const auto& p : prices) EXPECT_DOUBLE_EQ(MouserPriceValue(QString::fromUtf8(p.text)), p.value) << p.text;
}

// The counterpart to the refusal in KeysGoOverHttpsOnly: the same unencrypted form is sent when
// the host is local. The body is compared character by character, then parsed to prove that the
// escaping holds.
TEST_F(WebQuery, MouserSoapFormWithoutTlsGoesToAHostOnThisMachine)
{
    TReplayServer plain;
    ASSERT_TRUE(plain.Ok());
    PointWebHostsAt(plain.Base());
    SetOpenSSLFound(0);
    const QByteArray answer =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soap:Body><SearchByPartNumberResponse xmlns=\"http://api.mouser.com/service\"><SearchByPartNumberResult>"
        "<NumberOfResult>1</NumberOfResult><Parts><MouserPart><Description>Diode</Description></MouserPart></Parts>"
        "</SearchByPartNumberResult></SearchByPartNumberResponse></soap:Body></soap:Envelope>";
    plain.Route("/service/searchapi.asmx", TReplayResponse::Xml(answer));
    // The lines end in a bare carriage return, without a line feed, and the exact comparison
    // depends on it. In this form the key stands in the body, as PartnerID.
    const QString head = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r"
        "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\r"
        "<soap:Header>\r<MouserHeader xmlns=\"http://api.mouser.com/service\">\r<AccountInfo>\r"
        "<PartnerID>mouser-key-7f3e9a</PartnerID>\r</AccountInfo>\r</MouserHeader>\r</soap:Header>\r<soap:Body>\r");
    // Shared by both forms of the request. The number A&B<1> appears escaped, as A&amp;B&lt;1&gt;.
    const QString number = QStringLiteral("  <mouserPartNumber>A&amp;B&lt;1&gt;</mouserPartNumber>\r<partSearchOptions>Exact</partSearchOptions>\r");
    const QString tail = QStringLiteral("</soap:Body>\r</soap:Envelope>\r");
    // The currency decides which operation is called. With "EUR" the long one is sent, with
    // country, currency and language, whose values carry literal quotation marks inside the
    // elements. With an empty currency the short one is sent, and country and language are left
    // out as well.
    const struct {
        const char* name;
        const char* currency;
        QString request;
    } cases[] = {
        {"country, currency and language", "EUR",
         QStringLiteral(" <SearchByMouserPartnumberWithCountryCurrencyLanguage xmlns=\"http://api.mouser.com/service\">\r") + number +
             QStringLiteral("  <CountryCode>\"de\"</CountryCode>\r  <CurrencyCode>\"EUR\"</CurrencyCode>\r"
                            "  <LanguageCode>\"de\"</LanguageCode>\r </SearchByMouserPartnumberWithCountryCurrencyLanguage>\r")},
        {"no currency", "",
         QStringLiteral(" <SearchByPartNumber xmlns=\"http://api.mouser.com/service\">\r") + number +
             QStringLiteral(" </SearchByPartNumber>\r")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plain.Clear();
        WebMouser().ClearCache();
        WebMouser().Waehrung = QLatin1String(c.currency);
        WebMouser().OrderNr = QStringLiteral("A&B<1>");
        ASSERT_TRUE(WebAbfrageMouser()) << WebMouser().ErrorText.toStdString();
        ASSERT_EQ(plain.Requests.size(), 1);
        const TReplayRequest& r = plain.Requests[0];
        EXPECT_EQ(r.RequestLine, QByteArray("POST /service/searchapi.asmx HTTP/1.1"));
        EXPECT_TRUE(r.Header("Content-Type").startsWith("text/xml"));
        EXPECT_FALSE(r.HasHeader("accept")) << "only the HTTPS form asks for text/xml";
        EXPECT_EQ(r.Header("User-Agent"), kWebUserAgent);
        EXPECT_EQ(QString::fromUtf8(r.Body), head + c.request + tail);
        QXmlStreamReader x(r.Body);
        QString sent;
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("mouserPartNumber")) sent = x.readElementText();
        EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
        EXPECT_EQ(sent, QStringLiteral("A&B<1>")) << "the order number cannot change the request";
        EXPECT_EQ(WebMouser().HTTPStatus, 200);
        ASSERT_TRUE(WebMouser().XML);
    }
    // An answer that is no XML document (a proxy's error page) is an error.
    TReplayResponse html;
    html.Body = "<html>Fehler</html>";
    plain.Route("/service/searchapi.asmx", html);
    // The last case asked this very question and got a good answer. Unless it is cleared, that
    // answer could be used and the error page never requested.
    WebMouser().ClearCache();
    EXPECT_FALSE(WebAbfrageMouser());
    EXPECT_EQ(WebMouser().ErrorText, QStringLiteral("Response Error"));
    // The document of the earlier success must not survive the error, or a caller could show old
    // data as the new answer.
    EXPECT_FALSE(WebMouser().XML);
}

// Follows a token from the request through the settings in memory to row 42, where it must be
// protected and carry the same expiry as in memory.
TEST_F(WebQuery, DigikeyTokenIsFetchedFormEncodedAndStoredProtectedWithItsExpiry)
{
    srv.Route("/v1/oauth2/token", TReplayResponse::Json(kTokenAnswer));
    // The expiry is set at some moment during the call. Taking the time on both sides gives a
    // lower and an upper bound without knowing that moment.
    const double before = Now();
    ASSERT_TRUE(AbfrageDigikeyOAuth(&w.DB()));
    const double after = Now();
    ASSERT_EQ(srv.Requests.size(), 1);
    const TReplayRequest& r = srv.Requests[0];
    EXPECT_EQ(r.RequestLine, QByteArray("POST /v1/oauth2/token HTTP/1.1"));
    // Form encoding of a secret with special characters: & becomes %26, = becomes %3D, and a space
    // becomes %20 rather than a plus sign.
    EXPECT_EQ(r.Body, QByteArray("client_id=dk-client-1&client_secret=dk%26secret%3D9%209&grant_type=client_credentials"));
    EXPECT_EQ(r.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(r.Header("accept"), QByteArray("*/*"));
    EXPECT_NE(r.Header("User-Agent"), kWebUserAgent) << "no browser agent for Digi-Key";
    EXPECT_EQ(WebDigikey().Token, QStringLiteral("tok-abc-123-xyz"));
    // expires_in 600: valid until 590 s from now.
    EXPECT_GE(WebDigikey().TokenExpiry, before + 590.0 / 86400 - 1e-9);
    // Ten seconds are taken off the 600, so the token counts as expired slightly early. 590 /
    // 86400 is about 0.00683 days, and the tolerance of 1e-9 days is under a tenth of a
    // millisecond, enough for rounding.
    EXPECT_LE(WebDigikey().TokenExpiry, after + 590.0 / 86400 + 1e-9);
    const QString memo = w.Value(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=42")).toString();
    EXPECT_TRUE(IsProtectedSecret(memo));
    EXPECT_FALSE(memo.contains(QStringLiteral("tok-abc")));
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT ValFloat FROM param WHERE ParNr=42")).toDouble(), WebDigikey().TokenExpiry);
}

TEST_F(WebQuery, AStoredTokenIsReusedUntilItExpires)
{
    srv.Route("/v1/oauth2/token", TReplayResponse::Json(kTokenAnswer));
    // Each row gives the stored memo and expiry, the number of token requests expected and the
    // token in use afterwards. An unprotected memo is accepted as it stands. A missing token is
    // fetched even though its expiry lies a day ahead, so the date alone does not decide.
    const struct {
        const char* name;
        QString memo;
        double expiry;
        int requests;
        const char* token;
    } cases[] = {{"valid one more minute", ProtectSecret(QStringLiteral("stored-tok-1")), Now() + 60.0 / 86400, 0, "stored-tok-1"},
                 {"plain in an older database", QStringLiteral("plain-tok-22"), Now() + 60.0 / 86400, 0, "plain-tok-22"},
                 {"expired", ProtectSecret(QStringLiteral("stored-tok-1")), Now() - 1.0 / 86400, 1, "tok-abc-123-xyz"},
                 {"missing", QString(), Now() + 1, 1, "tok-abc-123-xyz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        srv.Clear();
        SetRow42(c.memo, c.expiry);
        InitWebshop(&w.DB());
        ASSERT_TRUE(AbfrageDigikeyOAuth(&w.DB()));
        EXPECT_EQ(srv.Requests.size(), c.requests);
        EXPECT_EQ(WebDigikey().Token, QLatin1String(c.token));
    }
}

// An expiry date cannot show that the server has withdrawn a token; the 401 does. The query then
// fetches a new token and repeats the question once, and a second 401 is passed on to the caller.
TEST_F(WebQuery, DigikeyRefusedTokenIsRenewedOnceNeverInALoop)
{
    srv.Route("/v1/oauth2/token", TReplayResponse::Json(kTokenAnswer));
    const QByteArray product = "/products/v4/search/1N4148FS-ND/productdetails";
    // Refused once, then answered.
    SetRow42(ProtectSecret(QStringLiteral("revoked-tok-9")), Now() + 1);
    InitWebshop(&w.DB());
    // A queued answer is used up by one request, after which the route answers: the first question
    // gets 401, the repeat gets 200.
    srv.Queue(product, TReplayResponse::Json(R"({"detail":"token"})", 401));
    srv.Route(product, TReplayResponse::Json(R"({"Product":{}})"));
    WebDigikey().OrderNr = QStringLiteral("1N4148FS-ND");
    ASSERT_TRUE(DigikeyProductQuery(&w.DB()));
    EXPECT_EQ(WebDigikey().HTTPStatus, 200);
    EXPECT_EQ(srv.Count(product), 2);
    EXPECT_EQ(srv.Count("/v1/oauth2/token"), 1);
    // The order is product, token, product. That is why the old token is expected in request 0 and
    // the new one in request 2.
    ASSERT_EQ(srv.Requests.size(), 3);
    EXPECT_EQ(srv.Requests[0].Header("Authorization"), QByteArray("Bearer revoked-tok-9"));
    EXPECT_EQ(srv.Requests[2].Header("Authorization"), QByteArray("Bearer tok-abc-123-xyz"));

    // Refused every time: one renewal, one more question, then it stops.
    srv.Clear();
    srv.Route(product, TReplayResponse::Json(R"({"detail":"token"})", 401));
    // The first half left a good answer to the same number, which would otherwise be returned
    // without asking.
    WebDigikey().ClearCache();
    // True although the status is 401: the return value does not mean that the product was found,
    // so HTTPStatus has to be looked at.
    ASSERT_TRUE(DigikeyProductQuery(&w.DB()));
    EXPECT_EQ(WebDigikey().HTTPStatus, 401);
    EXPECT_EQ(srv.Count(product), 2);
    EXPECT_EQ(srv.Count("/v1/oauth2/token"), 1);
}

// The order number is part of the path here and not a parameter, so its slash must be encoded or
// it would start a new path segment.
TEST_F(WebQuery, DigikeyProductRequestEncodesTheNumberAndSendsTheLocale)
{
    // With a valid token stored no token request is needed, and the product request is the only
    // one recorded.
    SetRow42(ProtectSecret(QStringLiteral("good-tok-77")), Now() + 1);
    w.DB().ExecuteDirect(QStringLiteral("UPDATE param SET ValText=? WHERE ParNr=42"),
                         {QLatin1String(kDigikeyClient) + QLatin1Char('|') + ProtectSecret(QString::fromUtf8(kDigikeySecret))});
    // ValText has changed too, so the settings in memory are dropped before the rows are read
    // again.
    ResetWebabfrage();
    InitWebshop(&w.DB());
    srv.Route("*", TReplayResponse::Json(R"({"Product":{}})"));
    WebDigikey().OrderNr = QStringLiteral("1N 4148/X*@é");
    ASSERT_TRUE(DigikeyProductQuery(&w.DB()));
    ASSERT_EQ(srv.Requests.size(), 1);
    const TReplayRequest& r = srv.Requests[0];
    // The space becomes %20, the slash %2F and é its two UTF-8 bytes, %C3%A9. The characters * and
    // @ stay as they are.
    EXPECT_EQ(r.Path, QByteArray("/products/v4/search/1N%204148%2FX*@%C3%A9/productdetails"));
    EXPECT_EQ(r.Header("X-DIGIKEY-Client-Id"), QByteArray(kDigikeyClient));
    EXPECT_EQ(r.Header("X-DIGIKEY-Locale-Currency"), QByteArray("EUR"));
    EXPECT_EQ(r.Header("X-DIGIKEY-Locale-Site"), QByteArray("DE"));
    EXPECT_EQ(r.Header("X-DIGIKEY-Locale-Language"), QByteArray("de"));
    EXPECT_NE(r.Header("User-Agent"), kWebUserAgent);
}

// The proxy answers 407 until it sees the right user and password, so a final 200 shows that they
// were read from the row, revealed and sent.
TEST_F(WebQuery, ProxyOfRowFourAnswersItsChallengeWithTheStoredUser)
{
    TReplayServer proxy;
    ASSERT_TRUE(proxy.Ok());
    const QByteArray good = "Basic " + QByteArray("lager:Pr0xy-Pass").toBase64();
    proxy.Route("*", [good](const TReplayRequest& r) {
        TReplayResponse a;
        if (r.Header("Proxy-Authorization") == good) return TReplayResponse::Json("{}");
        a.Status = 407;
        a.Headers << qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"lager\""));
        return a;
    });
    // Host and port are in ValText and ValInt. ValMemo holds user and password, each protected
    // separately and parted by a line feed.
    WorkshopInsert(w.DB(), QStringLiteral("param"),
                   {{QStringLiteral("ParNr"), 4},
                    {QStringLiteral("ParName"), QStringLiteral("Proxy")},
                    {QStringLiteral("ValText"), QStringLiteral("127.0.0.1")},
                    {QStringLiteral("ValInt"), proxy.Port()},
                    {QStringLiteral("ValMemo"), ProtectSecret(QStringLiteral("lager")) + QLatin1Char('\n') + ProtectSecret(QStringLiteral("Pr0xy-Pass"))}});
    HttpSettings().Proxy = nullptr;  // the row, as the program reads it
    THttpRequest r;
    // Nothing has to listen at this target: the proxy answers in its place, so a 200 can only have
    // come from there.
    r.Url = QUrl(QStringLiteral("http://127.0.0.1:9/x"));
    const THttpResponse a = HttpSend(r);
    EXPECT_EQ(a.Status, 200);
    // At least one, because a first attempt without credentials may be recorded as well. The last
    // request is the one that must carry them.
    ASSERT_GE(proxy.Requests.size(), 1);
    EXPECT_EQ(proxy.Requests.last().Header("Proxy-Authorization"), good);
    const THttpProxy p = ReadHTTPProxy(&w.DB());
    EXPECT_EQ(p.Port, int(proxy.Port()));
    EXPECT_EQ(p.User, QStringLiteral("lager"));
}

// Drives the three distributors mostly into errors, since that is when lines are written, and then
// searches the log for the secrets.
TEST_F(WebQuery, NoKeyOrTokenInAnyLogLine)
{
    const int oldMode = DebugMode.load();
    DebugMode = 2;  // trace lines too
    srv.Route("/v1/oauth2/token", TReplayResponse::Json(kTokenAnswer));
    srv.Route("/catalog/products", TReplayResponse::Json("{}", 500));
    // The 401 makes the query fetch a token as well, so the token's text passes through the code
    // being logged.
    srv.Route("/products/v4/search/1N4148FS-ND/productdetails", TReplayResponse::Json("{}", 401));
    WebFarnell().OrderNr = QStringLiteral("2443334");
    WebAbfrageFarnell();
    WebDigikey().OrderNr = QStringLiteral("1N4148FS-ND");
    DigikeyProductQuery(&w.DB());
    srv.Route("/v1/oauth2/token", TReplayResponse::Json("{}", 401));
    // Without a stored token the next call has to ask, and the route just changed refuses it. This
    // produces the "no token (401)" line expected below.
    ForgetDigikeyToken(&w.DB());
    AbfrageDigikeyOAuth(&w.DB());
    SetOpenSSLFound(0);
    WebMouser().OrderNr = QStringLiteral("512-1N4148");
    WebAbfrageMouser();
    ErrMsgLog(LogSafe(WebFarnell().URL));  // a URL line as a caller might write it
    // Put back before the checks, because a failing ASSERT leaves the function at once and would
    // carry the trace mode into later tests.
    DebugMode = oldMode;
    const QString log = Log();
    // These two assertions prove that the log was written and read. On an empty log the search
    // below would find nothing and pass without meaning.
    ASSERT_TRUE(log.contains(QStringLiteral("E: DigiKeyAPI no token (401)"))) << log.toStdString();
    ASSERT_TRUE(log.contains(QStringLiteral("callInfo.apiKey=*")));
    // Each secret is searched for twice, as plain text and percent-encoded. A key with special
    // characters in a logged URL would appear in the encoded form alone.
    for (const QString& s : {QString::fromLatin1(kFarnellKey), QString::fromLatin1(kMouserKey), QString::fromUtf8(kDigikeySecret),
                             QStringLiteral("tok-abc-123-xyz")}) {
        EXPECT_FALSE(log.contains(s)) << s.toStdString();
        EXPECT_FALSE(log.contains(QString::fromLatin1(UrlValue(s)))) << s.toStdString();
    }
}
