#pragma once
// Address book rules without widgets: the list filter, the birthday entry,
// the digit sum, the copied address block, the flags implied by references
// and the delete cascades of addresses and contacts.
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class TZConnection;

// The six flags in menu order (tags 0..5).
inline const std::array<const char*, 6> kAdrFlagColumns{"Lieferant", "Hersteller", "Kunde", "Projekt", "Privat", "Gesperrt"};
using TAdrFlags = std::array<bool, 6>;

// The flag filter button is down when at least one and not every item is checked.
bool AdrFlagFilterDown(const TAdrFlags& checked);

struct TAdrFilter {
    QStringList SQL;       // the statement, one entry per line
    bool SearchMode = false;  // contacts are listed too
    bool HasLike = false;     // :Like1 is bound
    QString Like;             // its value
};
// The address list statement: search mode when filterDown and the text is not
// empty; the flag condition when flagDown.
TAdrFilter AdrFilterSQL(bool filterDown, const QString& searchText, bool flagDown, const TAdrFlags& checked,
                        int kind);

// The birthday entry ("24.12.1970", "24/12/70", "3.4."): the date, or nothing
// for input that changes nothing. A 29 February without year raises
// Exception (1900 has no such day). currentYear decides the century of two digits.
std::optional<QDate> ParseGebDatum(const QString& text, int currentYear);

// "Lv." digit of a birthday: the digits of "ddmmyyyy" summed until one is left.
int AdrLvDigit(const QDate& birthday);

// The birthday's anniversary in a year; a 29 February falls on 28 February
// in years without that day.
QDate Anniversary(const QDate& birthday, int year);
// Colour of a birthday edit: $A0FFA0 today, $A0FFFF tomorrow, $A0A0FF
// yesterday, 0 otherwise (default colours).
unsigned BirthdayMarkColor(const QDate& birthday, const QDate& today);

// Supplier status text (hint of the status button); NULL empty, others the number.
QString AdrStatusText(const QVariant& status);

// Field values of a row by column name.
using TAdrValues = std::function<QString(const char* column)>;
// The address block for the clipboard: lines ended by a line feed, empty lines left out.
QString AdrCopyBlock(const TAdrValues& address);
// The contact's block, each line falling back to the address.
QString AdrKCopyBlock(const TAdrValues& contact, const TAdrValues& address);

// Flags an address earns from its references; set only where still 0.
struct TAdrImpliedFlags {
    bool Hersteller = false, Lieferant = false, Projekt = false;
};
TAdrImpliedFlags AdrImpliedFlags(TZConnection* c, qint64 id);
bool AdrKImpliedProjekt(TZConnection* c, qint64 contactId);

// What a delete of the address or contact takes with it or leaves without
// its address, as lines for the delete question ("2 Bestellungen verlieren
// ihren Lieferanten"); empty when nothing points to it.
QStringList AdrDeleteLinks(TZConnection* c, qint64 id, bool contact);

// Deletes the address with its contacts and offers and clears every
// reference to it and to its contacts, in one transaction; a failing
// statement rolls it all back and raises.
void DeleteAdrCascade(TZConnection* c, qint64 id);
// Clears the references to a contact and deletes it, in one transaction.
void DeleteAdrKCascade(TZConnection* c, qint64 contactId);

// Columns whose values are secrets: masked on screen, never logged, printed or copied.
bool IsAdrSecretColumn(const QString& column);
