/*
 * Loads and saves the rows of the param table behind TKonfigParams. Both directions build a local
 * list of row definitions, whose lambdas carry the values, and pass each definition through a
 * TParamRow, which finds, appends, edits and posts one row. Reading also creates most missing rows
 * with defaults; writing touches just the rows that are missing or differ, inside one transaction.
 * Secrets are in the clear in TKonfigParams and are protected on their way into the table. After
 * the commit the running web query objects get the values too.
 */
#include "settings/uKonfigParam.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "db/SecretStore.h"
#include "online/uWebabfrage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "settings/uKonfigIni.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

// One item of a TAB-joined text: quoted when it holds a blank, a quote or the delimiter.
QString JoinItems(const QStringList& items, QChar delimiter)
{
    // Example with a TAB as delimiter: the items DE and a"b become DE, TAB, "a""b". The inner
    // quote is doubled so that SplitItems can restore it.
    QStringList out;
    for (const QString& s : items) {
        // An empty item is quoted too: the generic post trims the text, and
        // bare delimiters at its start or end would vanish with the items.
        bool quote = s.isEmpty() || s.contains(QLatin1Char('"')) || s.contains(delimiter);
        for (QChar c : s) quote = quote || c.unicode() <= 32;
        out << (quote ? QLatin1Char('"') + QString(s).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"')
                      : s);
    }
    return out.join(delimiter);
}

QStringList SplitItems(const QString& text, QChar delimiter)
{
    QStringList items = text.split(delimiter);
    // Only a pair of outer quotes is removed, hence the minimum size of 2: an item that is a
    // single quote character stays as it is.
    for (QString& s : items)
        if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
            s = s.mid(1, s.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return items;
}

// The items of a web text; a text that an older write trimmed lost its empty
// leading items: with its protected key last, it is taken from the right.
QStringList WebItems(const QString& text, int count)
{
    QStringList items = SplitItems(text, QLatin1Char('\t'));
    // With count 3, a text holding nothing but a protected key becomes two empty items and the
    // key. Without the protected last item there is no telling which items were lost, so the list
    // stays short and the caller sees the wrong size.
    if (items.size() < count && IsProtectedSecret(items.last()))
        while (items.size() < count) items.prepend(QString());
    return items;
}

// A secret stored in the clear counts as changed, so its next write protects it.
bool SecretDiffers(const QString& stored, const QString& value)
{
    if (!stored.isEmpty() && !IsProtectedSecret(stored)) return true;
    return RevealSecret(stored) != value;
}

struct TRow {
    int nr;
    const char* name;
};

// One row of param, held open in its own query for the life of the object. The order is Append or
// Edit, then the columns through F, then Post; Writing tells whether one of the first two has
// happened.
class TParamRow {
public:
    TParamRow(TZConnection& db, int nr, const QString& name) : q_(CreateQuery(&db)), nr_(nr), name_(name)
    {
        // Number 40 is shared by the Farnell and Mouser rows, so the name is needed to tell them
        // apart. The other rows are found by number alone, and their stored name does not matter.
        if (nr == 40) {
            q_->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=40 And ParName= :ParName "));
            q_->ParamByName(QStringLiteral("ParName"))->SetAsString(name);
        } else {
            q_->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=") + QString::number(nr));
        }
        q_->Open();
    }
    bool Exists() const { return !q_->IsEmpty(); }
    TField* F(const char* column) { return q_->FieldByName(QLatin1String(column)); }
    QString S(const char* column) { return F(column)->AsString(); }
    // Appends the row with its number; the caller sets the columns, then Post.
    void Append()
    {
        q_->Append();
        F("ParNr")->SetAsInteger(nr_);
    }
    void Edit() { q_->Edit(); }
    bool Writing() const { return q_->State() != dsBrowse; }
    void Post()
    {
        // Name and change date are set at every Post, so a row found under another name gets the
        // current one as soon as it is written.
        F("ParName")->SetAsString(name_);
        F("AendDatum")->SetAsDateTime(QDateTime::currentDateTime());
        q_->Post();
    }

private:
    std::unique_ptr<TZQuery> q_;
    int nr_;
    QString name_;
};

QString MemoLine(const QString& memo, int line)
{
    // value() gives an empty string for a line that is not there, so a memo with one line reads as
    // a user without a password.
    return memo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))).value(line);
}

void SetIntOrNull(TField* f, qint64 v)
{
    // 0 stands for "no value" and is stored as NULL; the comparison in WriteKonfigParams reads
    // NULL back as 0, so the two agree.
    if (v > 0) f->SetAsInteger(v);
    else f->Clear();
}

}  // namespace

QString CleanTecDataList(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    QStringList lines = t.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Brings equal lines next to each other for the loop below. The order ignores case but the
    // loop compares exactly, so "Ohm" and "ohm" both stay.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Goes backwards so that removing a line does not shift those still to be checked. The lines
    // b, a, empty, a are sorted to empty, a, a, b; the loop drops the second a, and the line after
    // it drops the empty first one.
    for (int i = int(lines.size()) - 1; i >= 1; --i)
        if (lines[i].isEmpty() || lines[i] == lines[i - 1]) lines.removeAt(i);
    if (!lines.isEmpty() && lines[0].isEmpty()) lines.removeAt(0);
    return lines.join(QLatin1Char('\n'));
}

// Needs write access to the table, because missing rows are inserted while reading.
TKonfigParams ReadKonfigParams(TZConnection& db)
{
    TRACE(QStringLiteral("ReadKonfigParams"));
    TKonfigParams v;
    // Rows as created when missing: column defaults, then how the row fills the values.
    struct TDef {
        int nr;
        const char* name;
        // Null means that a missing row is not created and its value keeps the default of
        // TKonfigParams.
        std::function<void(TParamRow&)> create;
        std::function<void(TParamRow&)> read;
    };
    // The returned lambda keeps a reference to a member of v, so the definitions may be used only
    // while v exists.
    auto text = [](QString& target) { return [&target](TParamRow& r) { target = r.S("ValText"); }; };
    auto memo = [](QString& target) { return [&target](TParamRow& r) { target = r.S("ValMemo"); }; };
    // -2 is the mark for "leave ValInt alone"; it cannot be used as a start value.
    auto setText = [](const char* value, int valInt = -2) {
        return [value, valInt](TParamRow& r) {
            r.F("ValText")->SetAsString(QString::fromUtf8(value));
            if (valInt != -2) r.F("ValInt")->SetAsInteger(valInt);
        };
    };
    // Creates a row that has just its number, name and date. It differs from a null create, which
    // skips the row.
    const std::function<void(TParamRow&)> none = [](TParamRow&) {};
    // The -1 matches what the readers below make of a NULL ValInt, so a new row and a NULL address
    // look the same to them.
    auto web = [](TParamRow& r) {
        r.F("ValInt")->SetAsInteger(-1);
        r.F("ValText")->SetAsString(QString());
        r.F("ValMemo")->SetAsString(QString());
    };
    const std::vector<TDef> rows = {
        {10, "BarcodeFormat", setText("######KKKKKK", 1), text(v.BarcodeFormat)},
        {11, "BestellAuftragFormat", setText("$Dyyyy$/$Dmm$/EK######", 0), text(v.BestellAuftFormat)},
        {12, "ISO9001Konform", [](TParamRow& r) { r.F("ValInt")->SetAsInteger(0); },
         [&v](TParamRow& r) { v.Iso = r.F("ValInt")->AsInteger(); }},
        {13, "RMANrFormat", setText("RMA######", 0), text(v.HistRMAFormat)},
        {15, "KVNrFormat", setText("KV######", 0), text(v.KVAuftragFormat)},
        {16, "ProjektAuftragFormat", setText("P######"), text(v.ProjektAuftFormat)},
        {5, "Caption", nullptr, [&v](TParamRow& r) {
             v.CaptionRow = true;
             v.Caption = r.S("ValText");
         }},
        {14, "DateFormat", setText(""), text(v.DateFormat)},
        {4, "Proxy", setText(""), [&v](TParamRow& r) {
             v.ProxyHost = r.S("ValText");
             // A NULL port becomes an empty text instead of a number, so the field appears blank.
             v.ProxyPort = r.F("ValInt")->IsNull() ? QString() : r.S("ValInt");
             const QString m = r.S("ValMemo");
             // The memo holds two lines, user then password, each protected by itself;
             // WriteKonfigParams writes them in the same order.
             v.ProxyUser = RevealSecret(MemoLine(m, 0));
             v.ProxyPwd = RevealSecret(MemoLine(m, 1));
         }},
        {17, "VerzBauteil", none, memo(v.VerzBauteil)},
        {18, "VerzProjekt", none, memo(v.VerzProjekt)},
        {23, "TecData", none, memo(v.TechData)},
        {24, "PEBarcodeFormat", setText("PPPPBBBBBBVVVVVV######"), text(v.PEBarcodeFormat)},
        {25, "2DCodePixelSize", [](TParamRow& r) { r.F("ValFloat")->SetAsFloat(0); },
         [&v](TParamRow& r) { v.CodePixel = Format2DPixel(r.F("ValFloat")->AsFloat()); }},
        {31, "BauteilVarianteInfo", none, text(v.InfoBauteilV)},
        {32, "BauteilMengeGrund", none, [&v](TParamRow& r) { v.BauteilMengeGrund = r.F("ValInt")->AsInteger() > 0; }},
        {33, "BauteilKisteInfo", none, text(v.InfoBauteilK)},
        {34, "EinzelInfo", none, text(v.InfoEinzel)},
        {40, "Farnell", web, [&v](TParamRow& r) {
             v.FarnellAdr = r.F("ValInt")->IsNull() ? -1 : r.F("ValInt")->AsLargeInt();
             // Exactly two items are expected, country and key. With any other number both fields
             // keep their defaults.
             const QStringList p = WebItems(r.S("ValText"), 2);
             if (p.size() == 2) {
                 v.FarnellLand = p[0];
                 v.FarnellKey = RevealSecret(p[1]);
             }
         }},
        {40, "Mouser", web, [&v](TParamRow& r) {
             v.MouserAdr = r.F("ValInt")->IsNull() ? -1 : r.F("ValInt")->AsLargeInt();
             // Here the key is the third item, after country and currency, and again the number of
             // items has to fit exactly.
             const QStringList p = WebItems(r.S("ValText"), 3);
             if (p.size() == 3) {
                 v.MouserLand = p[0];
                 v.MouserWaehrung = p[1];
                 v.MouserKey = RevealSecret(p[2]);
             }
         }},
        {41, "NexarAPI", [](TParamRow& r) { r.F("ValText")->SetAsString(QString()); }, [&v](TParamRow& r) {
             // This row joins its two items with "|" and without quotes, unlike the TAB-joined
             // rows of number 40.
             const QStringList p = r.S("ValText").split(QLatin1Char('|'));
             if (p.size() >= 2) {
                 v.NexarClientID = p[0];
                 v.NexarSecret = RevealSecret(p[1]);
             }
         }},
        {42, "DigiKeyAPI", web, [&v](TParamRow& r) {
             v.DigikeyAdr = r.F("ValInt")->IsNull() ? -1 : r.F("ValInt")->AsLargeInt();
             const QStringList p = r.S("ValText").split(QLatin1Char('|'));
             if (p.size() >= 2) {
                 v.DigikeyClientID = p[0];
                 v.DigikeySecret = RevealSecret(p[1]);
             }
             // The later items are optional. "id|secret|USD" sets the currency and leaves site and
             // language at their defaults, while an item that is present but empty gets the
             // fallback named here.
             if (p.size() >= 3) v.DigikeyWaehrung = p[2].isEmpty() ? QStringLiteral("EUR") : p[2];
             if (p.size() >= 4) v.DigikeySite = p[3].isEmpty() ? QStringLiteral("DE") : p[3];
             if (p.size() >= 5) v.DigikeyLang = p[4].isEmpty() ? QStringLiteral("de") : p[4];
         }},
    };
    for (const TDef& d : rows) {
        TParamRow r(db, d.nr, QString::fromLatin1(d.name));
        // A row created here is read straight afterwards from the same query, so its start values
        // reach v in the same pass.
        if (!r.Exists()) {
            if (!d.create) continue;
            r.Append();
            d.create(r);
            r.Post();
        }
        d.read(r);
    }
    return v;
}

int WriteKonfigParams(TZConnection& db, TKonfigParams& v)
{
    TRACE(QStringLiteral("WriteKonfigParams"));
    // Has to come before the comparison, or an unsorted list would differ from the stored one on
    // each save. The caller's v is changed too and holds the cleaned list afterwards.
    v.TechData = CleanTecDataList(v.TechData);
    // Per row: the columns a new row starts with, whether the stored row
    // differs, and the columns to set.
    struct TDef {
        int nr;
        const char* name;
        // Runs only for a row just appended, and set follows it, so it is needed just for columns
        // that set leaves alone or fills conditionally.
        std::function<void(TParamRow&)> create;
        std::function<bool(TParamRow&)> differs;
        std::function<void(TParamRow&)> set;
    };
    // The lambdas refer to value instead of copying it, so the argument must outlive rows. That is
    // why the trimmed info texts below are named variables: a temporary passed here would be gone
    // before the loop runs.
    auto textRow = [](int nr, const char* name, const QString& value) {
        return TDef{nr, name, nullptr, [&value](TParamRow& r) { return r.S("ValText") != value; },
                    [&value](TParamRow& r) { r.F("ValText")->SetAsString(value); }};
    };
    auto memoRow = [](int nr, const char* name, const QString& value) {
        return TDef{nr, name, nullptr, [&value](TParamRow& r) { return r.S("ValMemo") != value; },
                    [&value](TParamRow& r) { r.F("ValMemo")->SetAsString(value); }};
    };
    // ValInt starts at 0 in a new row and is not touched in an existing one, so changing the
    // format keeps the stored number.
    auto counterRow = [](int nr, const char* name, const QString& value) {
        return TDef{nr, name, [](TParamRow& r) { r.F("ValInt")->SetAsInteger(0); },
                    [&value](TParamRow& r) { return r.S("ValText") != value; },
                    [&value](TParamRow& r) { r.F("ValText")->SetAsString(value); }};
    };
    bool portOk = false;
    const int port = v.ProxyPort.trimmed().toInt(&portOk);
    // "8080" gives 8080; an empty text, "abc", "0" or a negative number gives 0, which
    // SetIntOrNull stores as NULL.
    const qint64 proxyPort = portOk && port > 0 ? port : 0;
    const QString infoV = v.InfoBauteilV.trimmed(), infoK = v.InfoBauteilK.trimmed(), infoE = v.InfoEinzel.trimmed();
    const int iso = std::clamp(v.Iso, 0, 1);
    // Sizes are compared as formatted text, so a stored 0.2540001 equals a wanted 0.254 and causes
    // no write.
    const QString pixelShown = Format2DPixel(Clamp2DPixel(v.CodePixel));
    // Still holds the key in the clear. It serves the comparison in this form, and protectedAt
    // replaces the key when the row is set.
    const QString farnell = JoinItems({v.FarnellLand, v.FarnellKey}, QLatin1Char('\t'));
    const QString mouser = JoinItems({v.MouserLand, v.MouserWaehrung, v.MouserKey}, QLatin1Char('\t'));
    auto protectedAt = [](const QString& joined, int at) {
        QStringList p = SplitItems(joined, QLatin1Char('\t'));
        p[at] = ProtectSecret(p[at]);
        return JoinItems(p, QLatin1Char('\t'));
    };
    // The stored web text with its secret item revealed, for the comparison.
    auto revealedAt = [](const QString& stored, int at, bool& plainSecret) {
        QStringList p = SplitItems(stored, QLatin1Char('\t'));
        if (at < p.size()) {
            // Noted before the next line replaces the item, since afterwards a secret stored in
            // the clear can no longer be told from a revealed one.
            plainSecret = plainSecret || (!p[at].isEmpty() && !IsProtectedSecret(p[at]));
            p[at] = RevealSecret(p[at]);
        }
        return JoinItems(p, QLatin1Char('\t'));
    };
    // Unlike textRow, the inner lambdas copy address, text and position, because these are
    // parameters that end with the call.
    auto webRow = [&](const char* name, qint64 adr, const QString& joined, int secretAt) {
        return TDef{40, name, [](TParamRow&) {},
                    [=](TParamRow& r) {
                        // Filled by revealedAt within the return expression and read as its last
                        // operand, so the order of the operands matters. If the address already
                        // differs, revealedAt is not called, and the row is written anyway.
                        bool plain = false;
                        const qint64 storedAdr = r.F("ValInt")->IsNull() ? -1 : r.F("ValInt")->AsLargeInt();
                        // The generic post trims texts, so an empty last item is no change.
                        return storedAdr != adr || revealedAt(r.S("ValText"), secretAt, plain).trimmed() != joined.trimmed() ||
                               plain;
                    },
                    [=](TParamRow& r) {
                        r.F("ValInt")->SetAsInteger(adr);
                        r.F("ValText")->SetAsString(protectedAt(joined, secretAt));
                    }};
    };
    // Starts from the stored items and replaces the first five, so a sixth or later item in the
    // row survives a save. A shorter text is filled up first, which makes the fixed indexes valid.
    auto digikeyItems = [&v](const QString& stored) {
        QStringList p = stored.split(QLatin1Char('|'));
        while (p.size() < 5) p << QString();
        p[0] = v.DigikeyClientID;
        p[1] = v.DigikeySecret;
        p[2] = v.DigikeyWaehrung;
        p[3] = v.DigikeySite.isEmpty() ? QStringLiteral("DE") : v.DigikeySite;
        p[4] = v.DigikeyLang.isEmpty() ? QStringLiteral("de") : v.DigikeyLang;
        return p;
    };

    const std::vector<TDef> rows = {
        {10, "BarcodeFormat", [](TParamRow& r) { r.F("ValInt")->SetAsInteger(1); },
         [&v](TParamRow& r) { return r.S("ValText") != v.BarcodeFormat || r.F("ValInt")->IsNull(); },
         [&v](TParamRow& r) {
             r.F("ValText")->SetAsString(v.BarcodeFormat);
             // An existing number is kept; only a NULL is replaced by the start value 1.
             if (r.F("ValInt")->IsNull()) r.F("ValInt")->SetAsInteger(1);
         }},
        counterRow(11, "BestellAuftragFormat", v.BestellAuftFormat),
        {12, "ISO9001Konform", nullptr, [iso](TParamRow& r) { return r.F("ValInt")->AsInteger() != iso || r.F("ValInt")->IsNull(); },
         [iso](TParamRow& r) { r.F("ValInt")->SetAsInteger(iso); }},
        counterRow(13, "RMANrFormat", v.HistRMAFormat),
        counterRow(15, "KVNrFormat", v.KVAuftragFormat),
        textRow(16, "ProjektAuftragFormat", v.ProjektAuftFormat),
        textRow(5, "Caption", v.Caption),
        textRow(14, "DateFormat", v.DateFormat),
        {4, "Proxy", [](TParamRow& r) {
             r.F("ValText")->SetAsString(QString());
             r.F("ValInt")->Clear();
             r.F("ValMemo")->SetAsString(QString());
         },
         [&](TParamRow& r) {
             // NULL counts as 0, the same value an empty or unusable port has, so a blank port
             // field is no change.
             const qint64 stored = r.F("ValInt")->IsNull() ? 0 : r.F("ValInt")->AsLargeInt();
             const QString m = r.S("ValMemo");
             return r.S("ValText") != v.ProxyHost || stored != proxyPort || SecretDiffers(MemoLine(m, 0), v.ProxyUser) ||
                    SecretDiffers(MemoLine(m, 1), v.ProxyPwd);
         },
         [&](TParamRow& r) {
             r.F("ValText")->SetAsString(v.ProxyHost);
             SetIntOrNull(r.F("ValInt"), proxyPort);
             r.F("ValMemo")->SetAsString(ProtectSecret(v.ProxyUser) + QLatin1Char('\n') + ProtectSecret(v.ProxyPwd));
         }},
        memoRow(17, "VerzBauteil", v.VerzBauteil),
        memoRow(18, "VerzProjekt", v.VerzProjekt),
        memoRow(23, "TecData", v.TechData),
        textRow(24, "PEBarcodeFormat", v.PEBarcodeFormat),
        {25, "2DCodePixelSize", nullptr,
         [&](TParamRow& r) { return Format2DPixel(r.F("ValFloat")->AsFloat()) != pixelShown || r.F("ValFloat")->IsNull(); },
         [&](TParamRow& r) { r.F("ValFloat")->SetAsFloat(Clamp2DPixel(v.CodePixel)); }},
        textRow(31, "BauteilVarianteInfo", infoV),
        {32, "BauteilMengeGrund", nullptr,
         [&v](TParamRow& r) { return (r.F("ValInt")->AsInteger() > 0) != v.BauteilMengeGrund || r.F("ValInt")->IsNull(); },
         [&v](TParamRow& r) { r.F("ValInt")->SetAsInteger(v.BauteilMengeGrund ? 1 : 0); }},
        textRow(33, "BauteilKisteInfo", infoK),
        textRow(34, "EinzelInfo", infoE),
        webRow("Farnell", v.FarnellAdr, farnell, 1),
        webRow("Mouser", v.MouserAdr, mouser, 2),
        {41, "NexarAPI", nullptr,
         [&v](TParamRow& r) {
             const QStringList p = r.S("ValText").split(QLatin1Char('|'));
             // A text that does not have exactly two items counts as changed, so the next save
             // brings it into the form "id|secret".
             return p.value(0) != v.NexarClientID || SecretDiffers(p.value(1), v.NexarSecret) || p.size() != 2;
         },
         [&v](TParamRow& r) { r.F("ValText")->SetAsString(v.NexarClientID + QLatin1Char('|') + ProtectSecret(v.NexarSecret)); }},
        {42, "DigiKeyAPI", [](TParamRow& r) { r.F("ValInt")->SetAsInteger(-1); },
         [&](TParamRow& r) {
             QStringList stored = r.S("ValText").split(QLatin1Char('|'));
             // Asked before the secret is revealed in place on the next line. A secret in the
             // clear forces a write even when nothing else differs.
             const bool plain = !stored.value(1).isEmpty() && !IsProtectedSecret(stored.value(1));
             if (stored.size() > 1) stored[1] = RevealSecret(stored[1]);
             const qint64 storedAdr = r.F("ValInt")->IsNull() ? -1 : r.F("ValInt")->AsLargeInt();
             // digikeyItems always yields at least five items, so a stored text with fewer differs
             // and is rewritten at full length.
             return plain || storedAdr != v.DigikeyAdr || stored.join(QLatin1Char('|')) != digikeyItems(r.S("ValText")).join(QLatin1Char('|'));
         },
         [&](TParamRow& r) {
             // digikeyItems puts the clear secret at position 1, so it must be protected before
             // the items are joined and stored.
             QStringList p = digikeyItems(r.S("ValText"));
             p[1] = ProtectSecret(p[1]);
             r.F("ValInt")->SetAsInteger(v.DigikeyAdr);
             r.F("ValText")->SetAsString(p.join(QLatin1Char('|')));
         }},
    };
    int written = 0;
    bool farnellWritten = false, mouserWritten = false;
    // Covers all rows: Commit is reached only when each of them went through, and an exception
    // leaves the function before it.
    TTransactionGuard tx(db);
    for (const TDef& d : rows) {
        TParamRow r(db, d.nr, QString::fromLatin1(d.name));
        if (!r.Exists()) {
            r.Append();
            if (d.create) d.create(r);
        } else if (d.differs(r)) {
            r.Edit();
        }
        // Appending and editing both leave the browse state, so this skips exactly the rows that
        // exist and do not differ.
        if (!r.Writing()) continue;
        d.set(r);
        r.Post();
        ++written;
        // The conditional expression picks which of the two flags is assigned. Number 40 has just
        // these two names here, so anything but Farnell is Mouser.
        if (d.nr == 40) (qstrcmp(d.name, "Farnell") == 0 ? farnellWritten : mouserWritten) = true;
    }
    tx.Commit();
    // The running program's queries use the stored values at once.
    if (farnellWritten) {
        TWebabfrage& w = WebFarnell();
        w.AdrID = int(v.FarnellAdr);
        w.Land = v.FarnellLand;
        w.Key = v.FarnellKey;
    }
    if (mouserWritten) {
        TWebabfrage& w = WebMouser();
        w.AdrID = int(v.MouserAdr);
        w.Land = v.MouserLand;
        // Mouser has no language field of its own, so the country serves for both.
        w.Sprache = v.MouserLand;
        w.Waehrung = v.MouserWaehrung;
        w.Key = v.MouserKey;
    }
    // Set on every call, without a flag as for the other two. The fallbacks for site and language
    // are those of digikeyItems, so the object and the stored row agree.
    TWebabfrage& dk = WebDigikey();
    dk.AdrID = int(v.DigikeyAdr);
    dk.ClientID = v.DigikeyClientID;
    dk.ClientSecret = v.DigikeySecret;
    dk.Waehrung = v.DigikeyWaehrung;
    dk.Land = v.DigikeySite.isEmpty() ? QStringLiteral("DE") : v.DigikeySite;
    dk.Sprache = v.DigikeyLang.isEmpty() ? QStringLiteral("de") : v.DigikeyLang;
    return written;
}
