/*
 * Builds the list filter for addresses and contacts, reads and rates birthdays, makes text blocks
 * for copying, and deletes addresses together with what points at them. Addresses and contacts
 * share table adr: a contact's ID_ID holds the ID of its address, a main address has NULL or 0
 * there. The filter, date and text functions need no connection; the others run their SQL through
 * Exec, Ids and Exists. AdrDeleteLinks only counts and words the links, while DeleteAdrCascade and
 * DeleteAdrKCascade change the data, each in one transaction.
 */
#include "contacts/uAdr.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QVariant>

namespace {

// Runs one statement on the caller's connection. ID is bound only if the text contains :ID, so a
// statement without the parameter works too.
void Exec(TZConnection* c, const QString& sql, const QVariant& id)
{
    auto q = CreateQuery(c);
    q->SQL.SetText(sql);
    if (sql.contains(QLatin1String(":ID"))) q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    SQLExecute(*q);
}

// Reads the first column of all rows into a list, so the query is closed before the caller runs
// further statements. The SQL must contain :ID.
QList<qint64> Ids(TZConnection* c, const QString& sql, const QVariant& id)
{
    auto q = CreateROQuery(c);
    q->SQL.SetText(sql);
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    QList<qint64> out;
    for (q->First(); !q->Eof(); q->Next()) out << q->Fields(0)->AsLargeInt();
    q->Close();
    return out;
}

// Tells whether the query finds a row. The same ID goes into all parameters, which lets the parts
// of a UNION use separate names such as :A, :B and :C.
bool Exists(TZConnection* c, const QStringList& lines, qint64 id)
{
    auto q = CreateROQuery(c);
    q->SQL.SetText(lines.join(QLatin1Char('\n')));
    for (int i = 0; i < q->Params.Count(); ++i) q->Params.Items(i)->SetValue(id);
    SQLAddLimit1RO(*q, c->Kind());
    q->Open();
    const bool found = !q->IsEmpty();
    q->Close();
    return found;
}

// Reads ASCII digits from pos on and leaves pos at the first other character. Without a digit it
// returns -1, which differs from a real 0.
int Digits(const QString& s, int& pos)
{
    int v = -1;
    while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128) {
        v = (v < 0 ? 0 : v) * 10 + (s[pos].unicode() - '0');
        // The cap keeps the next step within int (100000 * 10 + 9), however many digits follow;
        // they are still consumed.
        if (v > 100000) v = 100000;
        ++pos;
    }
    return v;
}

}  // namespace

// With no flag ticked or all of them ticked the flag filter counts as off; only a partial choice
// turns it on.
bool AdrFlagFilterDown(const TAdrFlags& checked)
{
    int n = 0;
    for (bool b : checked) n += b;
    return n > 0 && n < int(checked.size());
}

// Collects the conditions first and then joins them with WHERE and AND. The search text never
// enters the SQL: it is returned in Like for the parameter :Like1, and HasLike tells whether that
// parameter exists. Column names come from fixed lists.
TAdrFilter AdrFilterSQL(bool filterDown, const QString& searchText, bool flagDown, const TAdrFlags& checked,
                        int kind)
{
    TAdrFilter f;
    // A pressed filter with an empty text is no search, so the list stays limited to main
    // addresses.
    f.SearchMode = filterDown && !searchText.isEmpty();
    QStringList conds;
    // Outside a search contacts are left out. A search covers them as well, since it drops this
    // condition.
    if (!f.SearchMode) conds << QStringLiteral("(ID_ID IS NULL OR ID_ID=0)");
    // "**" is search mode without a LIKE: contacts are included and no text condition applies.
    if (f.SearchMode && searchText != QLatin1String("**")) {
        f.Like = LikeFromSearch(searchText, true);
        f.HasLike = true;
        const QString esc = LikeEscapeClause(kind);
        static const char* const cols[] = {"Bezeichnung", "Firma", "Strasse", "PLZ", "Ort", "Land", "Name", "Telefon",
                                           "Telefon2", "Mobil", "Fax", "EMail", "EMail2", "Internet", "KundNr", "UsSTID"};
        QStringList terms;
        for (const char* col : cols) terms << QLatin1String(col) + QStringLiteral(" LIKE :Like1") + esc;
        // The brackets are needed because AND binds tighter than OR; without them a flag condition
        // would apply to the last column only.
        conds << QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (flagDown) {
        QStringList flags;
        for (int i = 0; i < int(checked.size()); ++i)
            if (checked[i]) flags << QLatin1String(kAdrFlagColumns[i]) + QStringLiteral("=1");
        // Ticked flags are joined with AND, so a row must have all of them. With nothing ticked no
        // condition is added, as empty brackets would be invalid SQL.
        if (!flags.isEmpty()) conds << QLatin1Char('(') + flags.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    f.SQL << QStringLiteral("SELECT * FROM adr");
    // "**" alone lists every address and contact: no empty WHERE.
    for (int i = 0; i < conds.size(); ++i) f.SQL << (i == 0 ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) + conds[i];
    f.SQL << QStringLiteral("ORDER BY Bezeichnung");
    return f;
}

// Reads day, month and an optional year, separated by one character of any kind. A missing year
// becomes 1900. With currentYear 2024 the limit is 34: "5.3.34" gives 2034 and "5.3.35" gives
// 1935. Text that is no date gives nullopt, apart from the one case that throws.
std::optional<QDate> ParseGebDatum(const QString& text, int currentYear)
{
    int pos = 0;
    const int day = Digits(text, pos);
    ++pos;
    const int month = Digits(text, pos);
    ++pos;
    const QString rest = pos < text.size() ? text.mid(pos) : QString();
    // Checked against the leap year 2000, so 29 February passes here and is decided once the year
    // is known. A missing number arrives as -1 and fails.
    if (month < 1 || month > 12 || day < 1 || day > QDate(2000, month, 1).daysInMonth()) return std::nullopt;
    int year = 1900;
    if (!rest.isEmpty()) {
        int p = 0;
        year = std::max(0, Digits(rest, p));
        // Years below 1900 are cut to their last two digits too: 1850 is read as 50 and, in 2024,
        // becomes 1950.
        if (year < 1900) {
            const int yy = year % 100;
            year = yy > (currentYear % 100 + 10) ? 1900 + yy : 2000 + yy;
        }
    }
    const QDate d(year, month, day);
    if (!d.isValid()) {
        // Reached without a year only by 29 February, since 1900 was no leap year: "29.2." throws,
        // while "29.2.2001" returns nullopt.
        if (rest.isEmpty()) throw Exception(QStringLiteral("\"%1\" is not a valid date").arg(text.trimmed()));
        return std::nullopt;
    }
    return d;
}

// Adds the digits of the date until one digit is left: 17.05.1986 gives 37, then 10, then 1. An
// invalid date gives 0, which no valid date yields.
int AdrLvDigit(const QDate& birthday)
{
    if (!birthday.isValid()) return 0;
    int sum = 0;
    for (QChar c : birthday.toString(QStringLiteral("ddMMyyyy"))) sum += c.unicode() - '0';
    while (sum > 9) {
        int s = 0;
        for (int v = sum; v > 0; v /= 10) s += v % 10;
        sum = s;
    }
    return sum;
}

// The birthday moved into the given year; an invalid birthday gives an invalid date, which callers
// must check.
QDate Anniversary(const QDate& birthday, int year)
{
    if (!birthday.isValid()) return {};
    QDate d(year, birthday.month(), birthday.day());
    if (!d.isValid()) d = QDate(year, 2, 28);  // 29 February outside leap years
    return d;
}

// Compares this year's anniversary with today, tomorrow and yesterday, each with its own colour. 0
// means no mark.
unsigned BirthdayMarkColor(const QDate& birthday, const QDate& today)
{
    const QDate a = Anniversary(birthday, today.year());
    if (!a.isValid()) return 0;
    if (a == today) return 0xA0FFA0;
    if (a == today.addDays(1)) return 0xA0FFFF;
    if (a == today.addDays(-1)) return 0xA0A0FF;
    return 0;
}

// NULL gives an empty text, unlike a stored 0, which has a text of its own. Values outside 0 to 7
// are shown as numbers. The index must match the order of the table.
QString AdrStatusText(const QVariant& status)
{
    if (!status.isValid() || status.isNull()) return {};
    static const char* const texts[] = {"Undeffiniert", "Freigabe", "Prüfen", "teuer", "Zoll", "Export Beschränkung",
                                        "Import Beschränkung", "gesperrt"};
    const int v = status.toInt();
    if (v >= 0 && v <= 7) return QString::fromUtf8(texts[v]);
    return QString::number(v);
}

namespace {
// Collects the lines of a copy block and drops empty ones, so missing fields leave no gaps.
struct TBlockLines {
    QStringList lines;
    void Add(const QString& s)
    {
        if (!s.isEmpty()) lines << s;
    }
};
// Puts two values on one line behind the prefix, as in "T: 11   / 22". With one value the
// separator is left out, with none the result is empty and Add drops the line.
QString Pair(const QString& prefix, const QString& a, const QString& b)
{
    if (!a.isEmpty() && !b.isEmpty()) return prefix + a + QStringLiteral("   / ") + b;
    if (!a.isEmpty()) return prefix + a;
    if (!b.isEmpty()) return prefix + b;
    return {};
}
// Each line ends with a line feed, the last one too; no lines give an empty text.
QString Joined(const QStringList& lines)
{
    QString out;
    for (const QString& l : lines) out += l + QLatin1Char('\n');
    return out;
}
}  // namespace

QString AdrCopyBlock(const TAdrValues& a)
{
    TBlockLines b;
    b.Add(a("Bezeichnung"));
    b.Add(a("Firma"));
    b.Add(a("Strasse"));
    // trimmed removes the blank left when PLZ or Ort is missing; with both missing the line is
    // empty and disappears.
    b.Add((a("PLZ") + QLatin1Char(' ') + a("Ort")).trimmed());
    b.Add(a("Land"));
    b.Add(Pair(QStringLiteral("T: "), a("Telefon"), a("Telefon2")));
    if (!a("Mobil").isEmpty()) b.Add(QStringLiteral("Mobil: ") + a("Mobil"));
    b.Add(Pair(QStringLiteral("Mail: "), a("EMail"), a("EMail2")));
    return Joined(b.lines);
}

// The contact's block, filled up from its address a where the contact k has no value. Bezeichnung
// comes from the contact alone.
QString AdrKCopyBlock(const TAdrValues& k, const TAdrValues& a)
{
    auto pick = [&](const char* col) { return k(col).isEmpty() ? a(col) : k(col); };
    // Paired fields are taken from one record as a whole, so a contact's PLZ never meets the
    // address's Ort. If the contact has only Telefon2 "22" and the address Telefon "11", the line
    // is "T: 22". The result is a reference to k or a, without a copy.
    auto either = [&](const char* c1, const char* c2) -> const TAdrValues& {
        return (!k(c1).isEmpty() || !k(c2).isEmpty()) ? k : a;
    };
    TBlockLines b;
    b.Add(k("Bezeichnung"));
    b.Add(pick("Firma"));
    b.Add(pick("Strasse"));
    const TAdrValues& town = either("PLZ", "Ort");
    b.Add((town("PLZ") + QLatin1Char(' ') + town("Ort")).trimmed());
    b.Add(pick("Land"));
    const TAdrValues& tel = either("Telefon", "Telefon2");
    b.Add(Pair(QStringLiteral("T: "), tel("Telefon"), tel("Telefon2")));
    if (!pick("Mobil").isEmpty()) b.Add(QStringLiteral("Mobil: ") + pick("Mobil"));
    const TAdrValues& mail = either("EMail", "EMail2");
    b.Add(Pair(QStringLiteral("Mail: "), mail("EMail"), mail("EMail2")));
    return Joined(b.lines);
}

// Derives the flags from actual use in other tables instead of the columns in adr: variants for
// Hersteller, offers and orders for Lieferant, projects, history and costs for Projekt.
TAdrImpliedFlags AdrImpliedFlags(TZConnection* c, qint64 id)
{
    TRACE(QStringLiteral("AdrImpliedFlags"));
    TAdrImpliedFlags f;
    if (id <= 0) return f;
    f.Hersteller = Exists(c, {QStringLiteral("SELECT ID FROM bauteilvariante WHERE Adr_ID=:A")}, id);
    f.Lieferant = Exists(c,
                         {QStringLiteral("SELECT ID FROM bauteiladr WHERE Adr_ID=:A"), QStringLiteral("UNION"),
                          QStringLiteral("SELECT ID FROM bestellen WHERE Lief1_Adr_ID=:B"), QStringLiteral("UNION"),
                          QStringLiteral("SELECT ID FROM bestellen WHERE Lief2_Adr_ID=:C")},
                         id);
    f.Projekt = Exists(c,
                       {QStringLiteral("SELECT ID FROM projekt WHERE Adr_ID=:A"), QStringLiteral("UNION"),
                        QStringLiteral("SELECT ID FROM historie WHERE Adr_ID=:B"), QStringLiteral("UNION"),
                        QStringLiteral("SELECT ID FROM kosten WHERE Adr_ID=:C")},
                       id);
    return f;
}

// Searches Adr_ID with the contact's ID, because those columns can hold a contact as well as an
// address.
bool AdrKImpliedProjekt(TZConnection* c, qint64 contactId)
{
    if (contactId <= 0) return false;
    return Exists(c,
                  {QStringLiteral("SELECT ID FROM kosten WHERE Adr_ID=:A"), QStringLiteral("UNION"),
                   QStringLiteral("SELECT ID FROM projekt WHERE Adr_ID=:B"), QStringLiteral("UNION"),
                   QStringLiteral("SELECT ID FROM historie WHERE Adr_ID=:C")},
                  contactId);
}

namespace {
// References to one address or contact ID in the tables of the other subsystems.
void ClearAdrReferences(TZConnection* c, qint64 id)
{
    // Rows are kept and only lose the link. Lief1 and Lief2 need separate statements, or an order
    // would lose its other supplier too. Where a table has AdrK_ID it is emptied along with
    // Adr_ID, so no contact remains without its address.
    for (const char* sql : {"UPDATE bauteilvariante SET Adr_ID=NULL WHERE Adr_ID=:ID",
                            "UPDATE bestellen SET Lief1_Adr_ID=NULL WHERE Lief1_Adr_ID=:ID",
                            "UPDATE bestellen SET Lief2_Adr_ID=NULL WHERE Lief2_Adr_ID=:ID",
                            "UPDATE projekt SET Adr_ID=NULL WHERE Adr_ID=:ID",
                            "UPDATE historie SET Adr_ID=NULL, AdrK_ID=NULL WHERE Adr_ID=:ID",
                            "UPDATE projekteinzel SET Adr_ID=NULL, AdrK_ID=NULL WHERE Adr_ID=:ID",
                            "UPDATE opl SET Adr_ID=NULL, AdrK_ID=NULL WHERE Adr_ID=:ID",
                            "UPDATE kosten SET Adr_ID=NULL, AdrK_ID=NULL WHERE Adr_ID=:ID"})
        Exec(c, QLatin1String(sql), id);
}
// Removes only the contact link; Adr_ID stays, so the row still names its address.
void ClearAdrKReferences(TZConnection* c, qint64 id)
{
    for (const char* sql : {"UPDATE historie SET AdrK_ID=NULL WHERE AdrK_ID=:ID",
                            "UPDATE projekteinzel SET AdrK_ID=NULL WHERE AdrK_ID=:ID",
                            "UPDATE opl SET AdrK_ID=NULL WHERE AdrK_ID=:ID",
                            "UPDATE kosten SET AdrK_ID=NULL WHERE AdrK_ID=:ID"})
        Exec(c, QLatin1String(sql), id);
}
// Deletes the offers of one address or contact. The IDs must be read and the orders unlinked
// first, because after the DELETE the offers of this address could no longer be found.
void ClearOffers(TZConnection* c, qint64 id)
{
    for (qint64 o : Ids(c, QStringLiteral("SELECT ID FROM bauteiladr WHERE Adr_ID=:ID"), id)) {
        Exec(c, QStringLiteral("UPDATE bestellen SET Lief1_BauteilAdr_ID=NULL WHERE Lief1_BauteilAdr_ID=:ID"), o);
        Exec(c, QStringLiteral("UPDATE bestellen SET Lief2_BauteilAdr_ID=NULL WHERE Lief2_BauteilAdr_ID=:ID"), o);
    }
    Exec(c, QStringLiteral("DELETE FROM bauteiladr WHERE Adr_ID=:ID"), id);
}
}  // namespace

// Returns one German line for each kind of link that exists, with singular or plural by count,
// such as "1 Kontakt wird gelöscht" or "3 Kontakte werden gelöscht". An empty list means none was
// found. It changes nothing.
QStringList AdrDeleteLinks(TZConnection* c, qint64 id, bool contact)
{
    QStringList out;
    if (id <= 0) return out;
    auto count = [c, id](const char* sql) { return int(Ids(c, QLatin1String(sql), id).size()); };
    auto line = [&out](int n, const char* one, const char* many) {
        if (n > 0) out << QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
    };
    line(count("SELECT ID FROM bauteiladr WHERE Adr_ID=:ID"), "Lieferanten-Eintrag bei einem Bauteil wird gelöscht (Bestellnummer und Preise)",
         "Lieferanten-Einträge bei Bauteilen werden gelöscht (Bestellnummern und Preise)");
    // Skipped for a contact, where no rows below it are expected.
    if (!contact)
        line(count("SELECT ID FROM adr WHERE ID_ID=:ID"), "Kontakt wird gelöscht", "Kontakte werden gelöscht");
    // One SELECT with OR counts an order once even if both of its suppliers match.
    line(count("SELECT ID FROM bestellen WHERE Lief1_Adr_ID=:ID OR Lief2_Adr_ID=:ID"
               " OR Lief1_BauteilAdr_ID IN (SELECT ID FROM bauteiladr WHERE Adr_ID=:ID)"
               " OR Lief2_BauteilAdr_ID IN (SELECT ID FROM bauteiladr WHERE Adr_ID=:ID)"),
         "Bestellung verliert ihren Lieferanten", "Bestellungen verlieren ihren Lieferanten");
    line(count("SELECT ID FROM bauteilvariante WHERE Adr_ID=:ID"), "Bauteil-Variante verliert ihren Hersteller",
         "Bauteil-Varianten verlieren ihren Hersteller");
    line(count("SELECT ID FROM projekt WHERE Adr_ID=:ID"), "Projekt/Gerät verliert seinen Kunden",
         "Projekte/Geräte verlieren ihren Kunden");
    line(count("SELECT ID FROM historie WHERE Adr_ID=:ID OR AdrK_ID=:ID"), "Historie-Eintrag verliert seine Adresse",
         "Historie-Einträge verlieren ihre Adresse");
    line(count("SELECT ID FROM projekteinzel WHERE Adr_ID=:ID OR AdrK_ID=:ID"), "Einzelgerät verliert seine Adresse",
         "Einzelgeräte verlieren ihre Adresse");
    line(count("SELECT ID FROM kosten WHERE Adr_ID=:ID OR AdrK_ID=:ID"), "Angebot/Auftrag verliert seine Adresse",
         "Angebote/Aufträge verlieren ihre Adresse");
    return out;
}

// Deletes an address with its contacts and offers and empties the links to them. An ID below 1
// does nothing, which matters because main addresses may hold 0 in ID_ID and would otherwise match
// as children.
void DeleteAdrCascade(TZConnection* c, qint64 id)
{
    TRACE(QStringLiteral("DeleteAdrCascade"));
    if (id <= 0) return;
    TTransactionGuard tx(c);
    // Read before anything is deleted, since the links of each contact are cleared by its own ID.
    const QList<qint64> contacts = Ids(c, QStringLiteral("SELECT ID FROM adr WHERE ID_ID=:ID"), id);
    ClearOffers(c, id);
    ClearAdrReferences(c, id);
    // A contact's ID may stand in Adr_ID columns too (projects and costs pick contacts).
    for (qint64 k : contacts) {
        ClearOffers(c, k);
        ClearAdrReferences(c, k);
        ClearAdrKReferences(c, k);
    }
    // Contacts go before their address, so none is left pointing at a row that is gone.
    Exec(c, QStringLiteral("DELETE FROM adr WHERE ID_ID=:ID"), id);
    Exec(c, QStringLiteral("DELETE FROM adr WHERE ID=:ID"), id);
    // Reached only if no statement before it threw an exception.
    tx.Commit();
}

// The same for a single contact; its address stays. Both kinds of reference are cleared, as its ID
// may stand in AdrK_ID and in Adr_ID.
void DeleteAdrKCascade(TZConnection* c, qint64 contactId)
{
    TRACE(QStringLiteral("DeleteAdrKCascade"));
    if (contactId <= 0) return;
    TTransactionGuard tx(c);
    ClearAdrKReferences(c, contactId);
    ClearOffers(c, contactId);
    ClearAdrReferences(c, contactId);
    Exec(c, QStringLiteral("DELETE FROM adr WHERE ID=:ID"), contactId);
    tx.Commit();
}

// Matches the bare column name without regard to case; a name with a table prefix does not match.
bool IsAdrSecretColumn(const QString& column)
{
    return column.compare(QLatin1String("Login"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("Passwort"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("WLanPasswort"), Qt::CaseInsensitive) == 0;
}
