#pragma once
// The phone list of the address book and the names of the pages it is printed as.
#include <QList>
#include <QString>
#include <QStringList>

class TZConnection;

enum class TPhoneListKind { All, Private, NotPrivate };

// One row: name (with the tree marks of contacts), company, person, phones, mails.
struct TPhoneRow {
    QString Bezeichnung, Firma, Name, Telefon, EMail;
};
// Addresses with a phone number or a contact with one, each followed by those contacts.
QList<TPhoneRow> PhoneListRows(TZConnection* c, TPhoneListKind kind);
// "Adresse-F9-Telefon.htm" from the title, with "-Priv" / "-NPriv".
QString PhoneListFileName(const QString& title, TPhoneListKind kind);
// The file name of a contacts frame's list from its title.
QString ContactListFileName(const QString& title);
