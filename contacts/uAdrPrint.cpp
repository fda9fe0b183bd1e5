/*
 * Builds the rows of the printed phone list from the adr table and turns list titles into .htm
 * file names. Addresses and contacts share that table; a contact holds the ID of its address in
 * ID_ID. PhoneListRows walks the addresses with one query and reruns a second one for the contacts
 * of each. Cells with several lines are put together first, because the tree marks in Bezeichnung
 * depend on their line count.
 */
#include "contacts/uAdrPrint.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/db/Query.h"

namespace {
// The line feed is set only between two filled parts, so an empty part adds no blank line for
// Feeds to count.
QString Cell2(const QString& a, const QString& b)
{
    QString s = a;
    if (!a.isEmpty() && !b.isEmpty()) s += QLatin1Char('\n');
    return s + b;
}
int Feeds(const QString& s) { return int(s.count(QLatin1Char('\n'))); }

// Telefon takes up to three numbers, one per line: Telefon "1", no Telefon2 and Mobil "3" give
// "1\n3", which is one feed. Both queries must select every column read here.
TPhoneRow RowOf(TZAbstractQuery& q)
{
    auto v = [&](const char* f) { return q.FieldByName(QLatin1String(f))->AsString(); };
    TPhoneRow r{v("Bezeichnung"), v("Firma"), v("Name"), Cell2(v("Telefon"), v("Telefon2")), Cell2(v("EMail"), v("EMail2"))};
    const QString mobil = v("Mobil");
    if (!r.Telefon.isEmpty() && !mobil.isEmpty()) r.Telefon += QLatin1Char('\n');
    r.Telefon += mobil;
    return r;
}
}  // namespace

QList<TPhoneRow> PhoneListRows(TZConnection* c, TPhoneListKind kind)
{
    TRACE(QStringLiteral("PhoneListRows"));
    const QString filter = kind == TPhoneListKind::Private      ? QStringLiteral(" AND (Privat=1)")
                           : kind == TPhoneListKind::NotPrivate ? QStringLiteral(" AND (Privat=0 OR Privat IS NULL)")
                                                                : QString();
    auto a = CreateROQuery(c);
    a->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, Firma, Name, Telefon, Telefon2, Mobil, EMail, EMail2, Privat FROM adr\n"
                                  "WHERE (ID_ID IS NULL OR ID_ID=0)") +
                   filter + QStringLiteral("\nORDER BY Bezeichnung"));
    auto k = CreateROQuery(c);
    // With :Telefon bound to an empty text, the comparisons keep contacts that have at least one
    // filled number. The Privat filter tests the contact's own flag, not that of its address.
    k->SQL.SetText(QStringLiteral("SELECT Bezeichnung, Firma, Name, Telefon, Telefon2, Mobil, EMail, EMail2 FROM adr\n"
                                  "WHERE (ID_ID=:idid)") +
                   filter +
                   QStringLiteral("\n AND ((NOT Telefon IS NULL AND Telefon <> :Telefon)\n"
                                  "  OR (NOT Telefon2 IS NULL AND Telefon2 <> :Telefon)\n"
                                  "  OR (NOT Mobil IS NULL AND Mobil <> :Telefon))\nORDER BY Bezeichnung"));
    QList<TPhoneRow> out;
    a->Open();
    for (a->First(); !a->Eof(); a->Next()) {
        auto v = [&](const char* f) { return a->FieldByName(QLatin1String(f))->AsString(); };
        const bool ownPhone = !v("Telefon").isEmpty() || !v("Telefon2").isEmpty() || !v("Mobil").isEmpty();
        k->Close();
        k->ParamByName(QStringLiteral("idid"))->SetValue(a->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        k->ParamByName(QStringLiteral("Telefon"))->SetValue(QStringLiteral(""));  // an empty text, not NULL
        k->Open();
        QList<TPhoneRow> contacts;
        QList<int> extra;
        for (k->First(); !k->Eof(); k->Next()) contacts << RowOf(*k);
        // An address without a number still heads its contacts; a mail address alone does not get
        // it listed.
        if (!ownPhone && contacts.isEmpty()) continue;
        TPhoneRow r = RowOf(*a);
        if (!contacts.isEmpty()) {
            // Each extra line in the phone or mail cell needs its own mark, or the tree line would
            // have gaps: three numbers and one mail are 2 and 0 feeds, so two marks.
            const int n = std::max(Feeds(r.Telefon), Feeds(r.EMail));
            for (int i = 0; i < n; ++i) r.Bezeichnung += QStringLiteral("\n║");
        }
        out << r;
        for (int i = 0; i < contacts.size(); ++i) {
            TPhoneRow cr = contacts[i];
            if (i + 1 == contacts.size()) {
                cr.Bezeichnung = QStringLiteral("╚═► ") + cr.Bezeichnung;
            } else {
                cr.Bezeichnung = QStringLiteral("╠═► ") + cr.Bezeichnung;
                const int n = std::max(Feeds(cr.Telefon), Feeds(cr.EMail));
                for (int j = 0; j < n; ++j) cr.Bezeichnung += QStringLiteral("\n║");
            }
            out << cr;
        }
    }
    a->Close();
    k->Close();
    return out;
}

QString PhoneListFileName(const QString& title, TPhoneListKind kind)
{
    QString f = title;
    f.replace(QLatin1Char('/'), QLatin1Char('_'));
    f = CleanFileName(f, false);
    f.remove(QLatin1Char(' '));
    if (kind == TPhoneListKind::Private) f += QStringLiteral("-Priv");
    if (kind == TPhoneListKind::NotPrivate) f += QStringLiteral("-NPriv");
    return f + QStringLiteral(".htm");
}

QString ContactListFileName(const QString& title)
{
    QString f = title;
    f.replace(QLatin1Char('/'), QLatin1Char('_'));
    f = CleanFileName(f, false);
    f.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Removing a colon can bring two underscores together: "A_:_B" becomes "A__B". Doubled ones
    // are therefore folded afterwards, and in a loop, since one pass turns four into two.
    f.remove(QLatin1Char(':'));
    while (f.contains(QLatin1String("__"))) f.replace(QLatin1String("__"), QLatin1String("_"));
    return f + QStringLiteral(".htm");
}
