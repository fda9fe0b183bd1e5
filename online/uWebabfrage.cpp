/*
 * Keeps the one record each web service has, with its settings, its last answer and the state of
 * its cache. ReadWebHosts takes the addresses from the ini file and InitWebshop the keys from
 * param rows 40 and 42; the requests then reach the records through WebFarnell, WebMouser and
 * WebDigikey. A request opens with CacheHit and closes with Finish, and together these decide
 * whether the same question has to be sent again. The records live as long as the program, and all
 * callers share them.
 */
#include "online/uWebabfrage.h"

#include "common/ECXMLParser.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "online/uSecret.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QNetworkAccessManager>
#include <QSslSocket>

const QByteArray kWebUserAgent = "Mozilla/5.0 (X11; Linux x86_64; rv:102.0) Gecko/20100101 Firefox/102.0";

// Defined here because the unique_ptr members for the client and the XML parser need the complete
// types, which the includes above supply.
TWebabfrage::TWebabfrage() = default;
TWebabfrage::~TWebabfrage() = default;
TWebabfrage::TWebabfrage(TWebabfrage&&) noexcept = default;
TWebabfrage& TWebabfrage::operator=(TWebabfrage&&) noexcept = default;

// Joined with a null character, so that "ab" and "c" differ from "a" and "bc". Token and hosts are
// not included, so changing them does not void a kept answer.
QString TWebabfrage::SettingsSignature() const
{
    // Only compared, never shown or logged.
    return QStringList{Key, ClientID, ClientSecret, Waehrung, Land, Sprache}.join(QChar(0));
}

// A miss has side effects: it notes the new question and sets LastOK to false before anything is
// sent. A request that ends without Finish can therefore not count as a hit later.
bool TWebabfrage::CacheHit()
{
    if (OrderNr == LastOrderNr && LastOK && LastSettings == SettingsSignature()) return true;
    LastOrderNr = OrderNr;
    LastOK = false;
    HTTPStatus = 0;
    LastSettings = SettingsSignature();
    return false;
}

// Hands its argument back so that a failing request can record and return the result in one
// statement.
bool TWebabfrage::Finish(bool ok)
{
    LastOK = ok;
    return ok;
}

// Makes the next CacheHit a miss; the answer itself stays in the record until a request clears it.
void TWebabfrage::ClearCache()
{
    LastOrderNr.clear();
    LastOK = false;
    LastSettings.clear();
}

namespace {

TWebabfrage farnell, mouser, digikey;
// -1 leaves the question to Qt; 0 and above is a fixed answer set through SetOpenSSLFound.
int openSslState = -1;

// The secrets of the records never reach a log line (LogSafe masks them).
const bool webTypesRegistered = [] {
    // The inner function reads the records each time it is called, so keys that InitWebshop loads
    // later are covered too.
    AddSecretSource([] {
        return QStringList{farnell.Key, mouser.Key, digikey.ClientSecret, digikey.Token};
    });
    return true;
}();

// Items of a param text: every separator counts, each item trimmed; an item
// the settings dialog quoted (it holds a blank) is unquoted.
QStringList Items(const QString& text, QChar delimiter)
{
    // Empty items are kept, because callers go by position: "a||b" gives three items and b stays
    // at index 2.
    QStringList items = text.split(delimiter);
    for (QString& s : items) {
        s = s.trimmed();
        // The length test keeps a single quote character from counting as both the opening and the
        // closing one. Doubled quotes inside become single ones.
        if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
            s = s.mid(1, s.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    return items;
}

}  // namespace

TWebabfrage& WebFarnell() { return farnell; }
TWebabfrage& WebMouser() { return mouser; }
TWebabfrage& WebDigikey() { return digikey; }

// Drops settings and answers alike, so InitWebshop has to run again before the next request. The
// hosts and the TLS state are not touched.
void ResetWebabfrage()
{
    (void)webTypesRegistered;
    farnell = TWebabfrage();
    mouser = TWebabfrage();
    digikey = TWebabfrage();
}

void InitWebshop(TZConnection* db)
{
    TTraceGuard trace(QStringLiteral("InitWebshop"));
    TZConnection* c = db ? db : DefaultConnection();
    // Without an open connection the records stay as they are.
    if (!c || !c->Connected()) return;
    auto q = CreateROQuery(c);
    // Leaves the query on the row it found. adr reads from that same row, so it must be called
    // before the next row40.
    auto row40 = [&](const QString& name) {
        q->Close();
        q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=40 And ParName= :ParName "));
        q->ParamByName(QStringLiteral("ParName"))->SetAsString(name);
        q->Open();
        return q->IsEmpty() ? QStringList() : Items(q->FieldByName(QStringLiteral("ValText"))->AsString(), QLatin1Char('\t'));
    };
    auto adr = [&] { return q->FieldByName(QStringLiteral("ValInt"))->IsNull() ? -1 : q->FieldByName(QStringLiteral("ValInt"))->AsInteger(); };
    // A key already in the record is kept, and so are the values beside it. Digi-Key below is read
    // anew on each call.
    if (farnell.Key.isEmpty()) {
        const QStringList p = row40(QStringLiteral("Farnell"));
        if (p.size() >= 2) {
            farnell.Land = p[0];
            farnell.Key = RevealSecret(p[1]);
            farnell.AdrID = adr();
        }
    }
    if (mouser.Key.isEmpty()) {
        const QStringList p = row40(QStringLiteral("Mouser"));
        if (p.size() >= 3) {
            mouser.Land = p[0];
            // The row has no language of its own: its items are country, currency and key, and the
            // country serves as the language.
            mouser.Sprache = mouser.Land;
            mouser.Waehrung = p[1];
            mouser.Key = RevealSecret(p[2]);
            mouser.AdrID = adr();
        }
    }
    q->Close();
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=42"));
    q->Open();
    if (!q->IsEmpty()) {
        const QStringList p = Items(q->FieldByName(QStringLiteral("ValText"))->AsString(), QLatin1Char('|'));
        if (p.size() >= 2) {
            digikey.ClientID = p[0];
            digikey.ClientSecret = RevealSecret(p[1]);
            // Currency, country and language are optional; a shorter text leaves the values
            // already in the record.
            if (p.size() > 2) digikey.Waehrung = p[2];
            if (p.size() > 3) digikey.Land = p[3];
            if (p.size() > 4) digikey.Sprache = p[4];
        }
        digikey.AdrID = adr();
        digikey.TokenExpiry = q->FieldByName(QStringLiteral("ValFloat"))->AsFloat();
        digikey.Token = RevealSecret(q->FieldByName(QStringLiteral("ValMemo"))->AsString());
    }
}

TWebHosts& WebHosts()
{
    static TWebHosts h;
    return h;
}

// A missing or blank entry keeps the current value, so the ini file needs to name only the hosts
// that differ.
void ReadWebHosts(const TMemIniFile& ini)
{
    const QString s = QStringLiteral("Online");
    TWebHosts& h = WebHosts();
    auto take = [&](const char* key, QString& target) {
        if (ini.ValueExists(s, QLatin1String(key))) {
            const QString v = ini.ReadString(s, QLatin1String(key)).trimmed();
            if (!v.isEmpty()) target = v;
        }
    };
    take("FarnellHost", h.Farnell);
    take("FarnellStore", h.FarnellStore);
    take("MouserHost", h.Mouser);
    take("MouserNamespace", h.MouserNamespace);
    take("DigikeyTokenHost", h.DigikeyToken);
    take("DigikeyHost", h.Digikey);
}

bool OpenSSLFound()
{
    if (openSslState >= 0) return openSslState > 0;
    return QSslSocket::supportsSsl();
}

// 0 sends Mouser requests down the SOAP path, a positive value down the HTTPS path, and a negative
// one lets Qt decide again.
void SetOpenSSLFound(int state) { openSslState = state; }
