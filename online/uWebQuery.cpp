/*
 * Asks three distributor services about an order number and leaves the answer in the record of
 * each service. A request function first asks CacheHit, then clears the old answer, builds the
 * address, checks it before anything is sent, goes through Send and reports to Finish whether the
 * answer may serve as cached success. The Digi-Key search takes its token from the record, so
 * AbfrageDigikeyOAuth has to run before it; DigikeyProductQuery keeps that order. The token also
 * lives in param row 42, which outlasts the record.
 */
#include "online/uWebQuery.h"

#include "common/ECXMLParser.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "online/uHttp.h"
#include "online/uSecret.h"
#include "online/uWebabfrage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QXmlStreamWriter>

const QString kMouserSoapRefused = QStringLiteral(
    "Mouser: ohne TLS wird nur an eine Adresse auf diesem Rechner gefragt (der API-Key ginge sonst unverschlüsselt durchs Netz).");

namespace {

// An address that strict parsing rejected is invalid and fails here as well, so a malformed host
// setting ends in a refusal.
bool IsHttps(const QUrl& u) { return u.isValid() && u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !u.host().isEmpty(); }

// Host setting + path (the host may carry a path prefix of its own).
QByteArray Endpoint(const QString& host, const char* path)
{
    // The paths passed in begin with a slash, so slashes at the end of the setting are dropped:
    // "host/api/" and "/v1" give "host/api/v1".
    QString h = host.trimmed();
    while (h.endsWith(QLatin1Char('/'))) h.chop(1);
    return h.toUtf8() + path;
}

QString Refused(const QString& service)
{
    return service + QStringLiteral(": Adresse ohne HTTPS abgelehnt (Schlüssel nur verschlüsselt senden).");
}

// Sends with a client that exists only for this request (the record's HTTP).
THttpResponse Send(TWebabfrage& w, const THttpRequest& r)
{
    // The client sits in the record while the request runs and is dropped on both ways out, so no
    // cookies or open connections carry over to the next request.
    w.HTTP = std::make_unique<QNetworkAccessManager>();
    SetHTTPProxy(*w.HTTP, QStringLiteral("1.1"));
    THttpResponse a;
    try {
        a = HttpSend(*w.HTTP, r);
    } catch (...) {
        w.HTTP.reset();
        throw;
    }
    w.HTTP.reset();
    return a;
}

// The body as JSON; false (and no JSON) when it is none.
bool ParseJson(TWebabfrage& w, const QByteArray& body)
{
    // HasJSON turns true only after a complete parse, so a failure cannot leave a half-read value.
    // An empty body is a parse error too.
    w.JSON = nlohmann::ordered_json();
    w.HasJSON = false;
    try {
        w.JSON = nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size());
        w.HasJSON = true;
    } catch (const nlohmann::json::exception&) {
        w.JSON = nlohmann::ordered_json();
    }
    return w.HasJSON;
}

// Plain HTTP carries the key readable for anyone on the way: only a host on
// this machine (a local relay, a test server) gets it so.
bool IsLoopbackHttp(const QUrl& u)
{
    if (!u.isValid() || u.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) return false;
    const QString host = u.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// The host setting with its scheme made plain HTTP.
QByteArray PlainHttpEndpoint(const QString& host, const char* path)
{
    // Any scheme is cut off before http is put in front, so a setting with https and one with no
    // scheme give the same address.
    QString h = host.trimmed();
    const int scheme = h.indexOf(QLatin1String("://"));
    if (scheme >= 0) h = h.mid(scheme + 3);
    return Endpoint(QStringLiteral("http://") + h, path);
}

// Text for an element or attribute: a value never changes the XML around it.
QString XmlText(const QString& s)
{
    // Goes character by character, so the ampersand of an entity just written is not escaped
    // again. The apostrophe stays as it is, so attribute values have to stand in double quotes.
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// The current time as a day number, the unit of ValFloat in row 42: one second is 1/86400.
double Now() { return DateTimeToFloat(QDateTime::currentDateTime()); }

// Returns the opened query on row 42 so that the caller can edit it in place. The result may be
// empty, and callers must test IsEmpty before they touch a field.
std::unique_ptr<TZQuery> DigikeyRow(TZConnection* db)
{
    auto q = CreateQuery(db ? db : DefaultConnection());
    q->SQL.SetText(QStringLiteral("SELECT ID, ValText, ValInt, ValMemo, ValFloat FROM param WHERE ParNr=42"));
    q->Open();
    return q;
}

}  // namespace

bool WebAbfrageFarnell()
{
    TTraceGuard trace(QStringLiteral("WebAbfrageFarnell"));
    TWebabfrage& w = WebFarnell();
    // Has to come before the clearing below, because a hit relies on the Response and JSON still
    // in the record. A miss also marks the record as not successful, so an exception from Send
    // leaves nothing that counts as cached.
    if (w.CacheHit()) return true;
    w.ErrorText.clear();
    w.Response.clear();
    w.JSON = nlohmann::ordered_json();
    w.HasJSON = false;
    // Every value is percent-encoded: a key or number with "&" or "#" must not
    // change the question.
    QByteArray url = Endpoint(WebHosts().Farnell, "/catalog/products");
    url += "?callInfo.apiKey=" + UrlValue(w.Key);
    url += "&callInfo.responseDataFormat=JSON";
    url += "&callInfo.omitXmlSchema=1";
    // FarnellStore holds the part after the country; Land and a dot are put before it.
    url += "&storeInfo.id=" + UrlValue(w.Land + QLatin1Char('.') + WebHosts().FarnellStore);
    url += "&resultsSettings.responseGroup=medium";
    // Without an order number the question goes out with no term at all.
    if (!w.OrderNr.isEmpty()) url += "&term=" + UrlValue(QStringLiteral("id:") + w.OrderNr);
    w.URL = QString::fromUtf8(url);
    THttpRequest r;
    // Strict mode turns a malformed address into an invalid one instead of repairing it, and
    // IsHttps then refuses it.
    r.Url = QUrl::fromEncoded(url, QUrl::StrictMode);
    if (!IsHttps(r.Url)) {
        w.ErrorText = Refused(QStringLiteral("Farnell"));
        ErrMsgLog(QStringLiteral("E: ") + w.ErrorText, 0, clLogError);
        return w.Finish(false);
    }
    r.UserAgent = kWebUserAgent;
    const THttpResponse a = Send(w, r);
    w.HTTPStatus = a.Status;
    if (!a.Arrived) {
        w.ErrorText = a.Error;
        return w.Finish(false);
    }
    // Kept before parsing, so a body that is no JSON can still be shown.
    w.Response = QString::fromUtf8(a.Body);
    const bool json = ParseJson(w, a.Body);
    if (!json) w.ErrorText = QStringLiteral("JSON Error");
    // The dialog shows any answer; only a good one counts for the cache.
    w.Finish(a.Status == 200 && json);
    // A 404 with readable JSON also ends here: the caller gets true and reads HTTPStatus, but the
    // same question asked again is sent again.
    return true;
}

// The writer escapes the order number, so one with an ampersand or angle bracket stays text within
// its element.
QString MouserRequestBody(const QString& orderNr)
{
    QString body;
    QXmlStreamWriter x(&body);
    x.setAutoFormatting(false);
    x.writeStartDocument(QStringLiteral("1.0"));
    x.writeStartElement(QStringLiteral("SearchByPartRequestRoot"));
    x.writeStartElement(QStringLiteral("SearchByPartRequest"));
    x.writeTextElement(QStringLiteral("mouserPartNumber"), orderNr);
    x.writeTextElement(QStringLiteral("partSearchOptions"), QStringLiteral("Exact"));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    // A writer on a string names no encoding; the body goes out as UTF-8.
    body.replace(QLatin1String("<?xml version=\"1.0\"?>"), QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Drops the line break the writer puts after the last element.
    return body.trimmed();
}

// Builds the envelope as a list of lines and joins them at the end. The key goes into the header
// and the order number into the body. Both are joined on with plus instead of passing through arg,
// so a percent sign followed by a digit in them is not taken for a placeholder.
QString MouserSoapBody(const QString& orderNr, const QString& key, const QString& land, const QString& waehrung,
                       const QString& sprache)
{
    const QString ns = XmlText(WebHosts().MouserNamespace);
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
      << QStringLiteral("<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">")
      << QStringLiteral("<soap:Header>") << QStringLiteral("<MouserHeader xmlns=\"%1\">").arg(ns)
      << QStringLiteral("<AccountInfo>") << QStringLiteral("<PartnerID>") + XmlText(key) + QStringLiteral("</PartnerID>")
      << QStringLiteral("</AccountInfo>") << QStringLiteral("</MouserHeader>") << QStringLiteral("</soap:Header>")
      << QStringLiteral("<soap:Body>");
    // One missing code is enough for the plain request: DE and EUR without a language give
    // SearchByPartNumber, and the country and currency are not sent.
    const bool plain = land.isEmpty() || waehrung.isEmpty() || sprache.isEmpty();
    const QString request = plain ? QStringLiteral("SearchByPartNumber") : QStringLiteral("SearchByMouserPartnumberWithCountryCurrencyLanguage");
    l << QStringLiteral(" <%1 xmlns=\"%2\">").arg(request, ns)
      << QStringLiteral("  <mouserPartNumber>") + XmlText(orderNr) + QStringLiteral("</mouserPartNumber>")
      << QStringLiteral("<partSearchOptions>Exact</partSearchOptions>");
    if (!plain) {
        // The codes go out with a double quote on each side inside the element. These quotes are
        // added after XmlText, so they are not escaped.
        auto code = [&](const char* tag, const QString& v) {
            l << QStringLiteral("  <%1>\"").arg(QLatin1String(tag)) + XmlText(v) + QStringLiteral("\"</%1>").arg(QLatin1String(tag));
        };
        code("CountryCode", land);
        code("CurrencyCode", waehrung);
        code("LanguageCode", sprache);
    }
    l << QStringLiteral(" </%1>").arg(request) << QStringLiteral("</soap:Body>") << QStringLiteral("</soap:Envelope>");
    QString body;
    for (const QString& line : l) body += line + QLatin1Char('\r');
    return body;
}

// Has two forms that differ in address, body, the place of the key and the expected start of the
// answer; from the sending on they share one path. XML is set only after a complete parse, so
// after a failed request it is null.
bool WebAbfrageMouser()
{
    TTraceGuard trace(QStringLiteral("WebAbfrageMouser"));
    TWebabfrage& w = WebMouser();
    if (w.CacheHit()) return true;
    w.ErrorText.clear();
    w.Response.clear();
    w.XML.reset();
    // Decided once and used again when the answer is checked, so request and answer are judged by
    // the same form.
    const bool soap = !OpenSSLFound();
    THttpRequest r;
    r.Method = "POST";
    if (soap) {
        const QByteArray url = PlainHttpEndpoint(WebHosts().Mouser, "/service/searchapi.asmx");
        w.URL = QString::fromUtf8(url);
        // In this form the key travels in the body, while the HTTPS form puts it in the address.
        w.Body = MouserSoapBody(w.OrderNr, w.Key, w.Land, w.Waehrung, w.Sprache);
        r.Url = QUrl::fromEncoded(url, QUrl::StrictMode);
        // Stands before Send, so the body with the key is built and kept in the record but does
        // not leave the machine when the host is refused.
        if (!IsLoopbackHttp(r.Url)) {
            w.ErrorText = kMouserSoapRefused;
            ErrMsgLog(QStringLiteral("W: ") + w.ErrorText, 0, clLogWarning);
            return w.Finish(false);
        }
    } else {
        const QByteArray url = Endpoint(WebHosts().Mouser, "/api/v1/search/partnumber") + "?apiKey=" + UrlValue(w.Key);
        w.URL = QString::fromUtf8(url);
        w.Body = MouserRequestBody(w.OrderNr);
        r.Url = QUrl::fromEncoded(url, QUrl::StrictMode);
        if (!IsHttps(r.Url)) {
            w.ErrorText = Refused(QStringLiteral("Mouser"));
            ErrMsgLog(QStringLiteral("E: ") + w.ErrorText, 0, clLogError);
            return w.Finish(false);
        }
        r.Headers << qMakePair(QByteArray("accept"), QByteArray("text/xml"));
    }
    r.UserAgent = kWebUserAgent;
    r.ContentType = "text/xml";
    r.Body = w.Body.toUtf8();
    THttpResponse a;
    // Here an exception while sending becomes an ordinary failed answer; the other services let it
    // pass on to their caller. Send has already dropped the client.
    try {
        a = Send(w, r);
    } catch (const std::exception&) {
        w.ErrorText = QStringLiteral("Exception on Query!");
        return w.Finish(false);
    }
    w.HTTPStatus = a.Status;
    if (!a.Arrived) {
        w.ErrorText = QStringLiteral("Error on Query!");
        return w.Finish(false);
    }
    w.Response = QString::fromUtf8(a.Body);
    // Sorts out foreign answers, such as an HTML error page, before the parser sees them. The
    // HTTPS form must begin with the root element itself, so an answer that opens with an XML
    // declaration is refused there.
    if (!w.Response.startsWith(soap ? QLatin1String("<?xml") : QLatin1String("<SearchResponseRoot"))) {
        w.ErrorText = QStringLiteral("Response Error");
        return w.Finish(false);
    }
    auto xml = std::make_unique<TECXMLParser>();
    // The limit must be set before loading, since the body comes from the network.
    xml->MaxSize = TECXMLParser::NetworkMaxSize;
    try {
        xml->LoadFromBytes(a.Body);
    } catch (const std::exception&) {
        w.ErrorText = QStringLiteral("Response Error");
        return w.Finish(false);
    }
    w.XML = std::move(xml);
    // An error status with a search root is shown but not kept for the cache.
    w.Finish(a.Status == 200);
    // True even for an error status, so the caller has to look at HTTPStatus as well.
    return true;
}

// Uses the token in row 42 while its time has not run out and otherwise fetches a new one and
// stores it. The row decides, not the record, so a token written there by another run of the
// program is picked up.
bool AbfrageDigikeyOAuth(TZConnection* db)
{
    TTraceGuard trace(QStringLiteral("AbfrageDigikeyOAuth"));
    TWebabfrage& w = WebDigikey();
    w.ErrorText.clear();
    auto q = DigikeyRow(db);
    // A missing row is an error even with both client values set, because the token is only ever
    // edited into an existing row.
    if (q->IsEmpty() || w.ClientID.isEmpty() || w.ClientSecret.isEmpty()) {
        w.Token.clear();
        ErrMsgLog(QStringLiteral("E: DigiKeyAPI parameter error"), 0, clLogError);
        return false;
    }
    TField* memo = q->FieldByName(QStringLiteral("ValMemo"));
    TField* expiry = q->FieldByName(QStringLiteral("ValFloat"));
    const QString stored = RevealSecret(memo->AsString());
    if (Now() >= expiry->AsFloat() || stored.isEmpty()) {
        THttpRequest r;
        r.Method = "POST";
        r.Url = QUrl::fromEncoded(Endpoint(WebHosts().DigikeyToken, "/v1/oauth2/token"), QUrl::StrictMode);
        if (!IsHttps(r.Url)) {
            w.ErrorText = Refused(QStringLiteral("DigiKeyAPI"));
            ErrMsgLog(QStringLiteral("E: ") + w.ErrorText, 0, clLogError);
            return false;
        }
        r.Headers << qMakePair(QByteArray("accept"), QByteArray("*/*"));
        r.ContentType = "application/x-www-form-urlencoded";
        // Form-encoded: a secret with "&" or "=" stays one value.
        r.Body = FormBody({{QStringLiteral("client_id"), w.ClientID},
                           {QStringLiteral("client_secret"), w.ClientSecret},
                           {QStringLiteral("grant_type"), QStringLiteral("client_credentials")}});
        const THttpResponse a = Send(w, r);
        nlohmann::ordered_json j;
        bool parsed = false;
        // A refused request and a body that is no JSON both leave parsed false and end in the same
        // error, which gives the status.
        if (a.Arrived && a.Status == 200) {
            try {
                j = nlohmann::ordered_json::parse(a.Body.constData(), a.Body.constData() + a.Body.size());
                parsed = true;
            } catch (const nlohmann::json::exception&) {
            }
        }
        if (parsed) {
            if (j.is_object() && j.contains("access_token")) {
                const auto& t = j["access_token"];
                // A token that is not a JSON string is taken as its JSON text.
                w.Token = QString::fromStdString(t.is_string() ? t.get<std::string>() : t.dump());
                double expires = 0;
                bool hasExpiry = false;
                // The lifetime may come as a number or as text; text that is no number leaves
                // hasExpiry false.
                if (j.contains("expires_in")) {
                    const auto& e = j["expires_in"];
                    if (e.is_number()) {
                        expires = e.get<double>();
                        hasExpiry = true;
                    } else if (e.is_string()) {
                        expires = QString::fromStdString(e.get<std::string>()).toDouble(&hasExpiry);
                    }
                }
                // Lifetimes are seconds and the field counts days: 600 gives 590/86400, about
                // 0.0068 day. Without a usable lifetime the token gets 0.99861 day, which is 24
                // hours less two minutes.
                w.TokenExpiry = hasExpiry ? Now() + (expires - 10) / 86400.0 : Now() + 0.9986111111111111;
                // Token and expiry go into one Post, so the row does not pair a new token with an
                // old time.
                q->Edit();
                memo->SetAsString(ProtectSecret(w.Token));
                expiry->SetAsFloat(w.TokenExpiry);
                q->Post();
            }
        } else {
            w.ErrorText = QStringLiteral("E: DigiKeyAPI no token (") + QString::number(a.Status) + QLatin1Char(')');
            ErrMsgLog(w.ErrorText, 0, clLogError);
        }
    } else {
        w.TokenExpiry = expiry->AsFloat();
        w.Token = stored;
    }
    // Checked once more at the end: a new token with a lifetime of 10 seconds or less already
    // counts as expired and gives false.
    return Now() < w.TokenExpiry && !w.Token.isEmpty();
}

// Both places have to be cleared. AbfrageDigikeyOAuth reads the row, so with only the record
// emptied it would bring back the refused token.
void ForgetDigikeyToken(TZConnection* db)
{
    TTraceGuard trace(QStringLiteral("ForgetDigikeyToken"));
    TWebabfrage& w = WebDigikey();
    w.Token.clear();
    w.TokenExpiry = 0;
    auto q = DigikeyRow(db);
    if (q->IsEmpty()) return;
    q->Edit();
    q->FieldByName(QStringLiteral("ValMemo"))->SetAsString(QString());
    q->FieldByName(QStringLiteral("ValFloat"))->SetAsFloat(0);
    q->Post();
}

// Sends whatever token the record holds and does not fetch one. An empty currency, country or
// language is replaced by EUR, DE and de in the headers.
bool WebAbfrageDigikey()
{
    TTraceGuard trace(QStringLiteral("WebAbfrageDigikey"));
    TWebabfrage& w = WebDigikey();
    // The token is not part of the compared settings, so a renewed token alone does not cause a
    // new request.
    if (w.CacheHit()) return true;
    w.ErrorText.clear();
    w.Response.clear();
    w.JSON = nlohmann::ordered_json();
    w.HasJSON = false;
    THttpRequest r;
    r.Headers << qMakePair(QByteArray("accept"), QByteArray("*/*"))
              << qMakePair(QByteArray("Authorization"), "Bearer " + w.Token.toUtf8())
              << qMakePair(QByteArray("X-DIGIKEY-Client-Id"), w.ClientID.toUtf8())
              << qMakePair(QByteArray("X-DIGIKEY-Locale-Currency"), w.Waehrung.isEmpty() ? QByteArray("EUR") : w.Waehrung.toUtf8())
              << qMakePair(QByteArray("X-DIGIKEY-Locale-Site"), w.Land.isEmpty() ? QByteArray("DE") : w.Land.toUtf8())
              << qMakePair(QByteArray("X-DIGIKEY-Locale-Language"), w.Sprache.isEmpty() ? QByteArray("de") : w.Sprache.toUtf8());
    r.ContentType = "application/x-www-form-urlencoded";
    // The order number is a segment of the path here, between two fixed parts, and not a query
    // value as with Farnell.
    const QByteArray url = Endpoint(WebHosts().Digikey, "/products/v4/search/") + UrlValue(w.OrderNr, "*-.@_") + "/productdetails";
    w.URL = QString::fromUtf8(url);
    r.Url = QUrl::fromEncoded(url, QUrl::StrictMode);
    if (!IsHttps(r.Url)) {
        w.ErrorText = Refused(QStringLiteral("DigiKeyAPI"));
        ErrMsgLog(QStringLiteral("E: ") + w.ErrorText, 0, clLogError);
        return w.Finish(false);
    }
    const THttpResponse a = Send(w, r);
    w.HTTPStatus = a.Status;
    if (!a.Arrived) return w.Finish(false);
    bool json = false;
    // An empty body leaves Response empty and is not kept as a success, but the result is still
    // true because the service answered.
    if (!a.Body.isEmpty()) {
        w.Response = QString::fromUtf8(a.Body);
        json = ParseJson(w, a.Body);
    }
    w.Finish(a.Status == 200 && json);
    return true;
}

bool DigikeyProductQuery(TZConnection* db)
{
    TTraceGuard trace(QStringLiteral("DigikeyProductQuery"));
    if (!AbfrageDigikeyOAuth(db)) return false;
    const bool ok = WebAbfrageDigikey();
    // After a cache hit HTTPStatus is still the 200 of the kept answer, so a hit never starts a
    // renewal.
    if (!ok || WebDigikey().HTTPStatus != 401) return ok;
    // The service refused the token (revoked, or expired early): one new
    // token and one more question, no more.
    ForgetDigikeyToken(db);
    if (!AbfrageDigikeyOAuth(db)) return false;
    // This really asks again, because the 401 was not recorded as a success. A second 401 is
    // returned like any other answer, with true and the status in the record.
    return WebAbfrageDigikey();
}
