#pragma once
// The three distributor web services as the running program holds them: the
// settings of param rows 40 and 42 and the state of the last request with its
// answer cache. The settings dialog writes into them what it stores, so a
// changed key is used at once without a restart.
#include <QByteArray>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

class QNetworkAccessManager;
class TECXMLParser;
class TMemIniFile;
class TZConnection;

struct TWebabfrage {
    TWebabfrage();
    ~TWebabfrage();
    TWebabfrage(const TWebabfrage&) = delete;
    TWebabfrage& operator=(const TWebabfrage&) = delete;
    TWebabfrage& operator=(TWebabfrage&&) noexcept;
    TWebabfrage(TWebabfrage&&) noexcept;

    // Client of the request in progress; exists only during a request.
    std::unique_ptr<QNetworkAccessManager> HTTP;
    QString URL;      // of the last request
    QString Body;     // request body of the last request (Mouser)
    QString OrderNr;  // set by the caller before each query
    int AdrID = 0;    // supplier address; 0 while not loaded, -1 when none was chosen
    QString Key;      // API key (Farnell, Mouser)
    QString ClientID, ClientSecret;  // OAuth2 (Digi-Key)
    QString Waehrung;  // currency (Mouser, Digi-Key)
    QString Land;      // store country (Farnell), country (Mouser), locale site (Digi-Key)
    QString Sprache;   // language (Digi-Key); for Mouser a copy of Land
    QString Token;     // OAuth2 access token (Digi-Key)
    double TokenExpiry = 0;  // the token is valid while now is before this (days, TDateTime)
    nlohmann::ordered_json JSON;  // answer of the last request (Farnell, Digi-Key)
    bool HasJSON = false;
    std::unique_ptr<TECXMLParser> XML;  // answer of the last request (Mouser)
    QString Response;    // raw body of the last answer
    int HTTPStatus = 0;  // 0 until an answer arrived
    QString ErrorText;
    QString LastOrderNr;
    bool LastOK = false;
    // The settings the cached answer was asked with: a changed key, client,
    // country, currency or language is a different question.
    QString LastSettings;

    QString SettingsSignature() const;
    // The cache rule every query applies first: true when the same order
    // number was answered well with the same settings (nothing is sent).
    // Otherwise starts a new request: LastOrderNr, LastOK := false, status 0.
    bool CacheHit();
    // The end of a request: only a good answer is kept for the cache.
    bool Finish(bool ok);
    void ClearCache();
};

TWebabfrage& WebFarnell();
TWebabfrage& WebMouser();
TWebabfrage& WebDigikey();
// Back to the empty records of the program start.
void ResetWebabfrage();

// Loads param rows 40 ("Farnell", "Mouser", each only while its key is still
// empty) and 42 (every call) into the records. Nothing without a connection.
void InitWebshop(TZConnection* db = nullptr);

// Endpoints of the services. Keys and tokens go over HTTPS only: a plain
// http address for Farnell or Digi-Key is refused at request time.
struct TWebHosts {
    QString Farnell = QStringLiteral("https://api.element14.com");
    QString FarnellStore = QStringLiteral("farnell.com");  // "storeInfo.id" = <country>.<store>
    QString Mouser = QStringLiteral("https://api.mouser.com");
    QString MouserNamespace = QStringLiteral("http://api.mouser.com/service");  // of the SOAP form
    QString DigikeyToken = QStringLiteral("https://api.digikey.com");
    QString Digikey = QStringLiteral("https://api.digikey.com");
};
TWebHosts& WebHosts();
// [Online] keys of the ini, each only when present (nothing is written):
// FarnellHost, FarnellStore, MouserHost, MouserNamespace, DigikeyTokenHost,
// DigikeyHost.
void ReadWebHosts(const TMemIniFile& ini);

// HTTPS can be used (the TLS library is there); tests may switch it off.
bool OpenSSLFound();
void SetOpenSSLFound(int state);  // -1: ask the TLS library, 0 no, 1 yes

// The user agent of the Farnell and Mouser requests.
extern const QByteArray kWebUserAgent;
