#pragma once
// The price tiers a web shop answered become the supplier rows (bauteiladr)
// of one supplier and order number: a tier of the same quantity is updated in
// place (its ID stays), a new one is added, and a stored tier the shop no
// longer lists, or the user unchecked, is deleted. All order numbers of one
// take-over land in one transaction: a failure leaves the old tiers.
#include <QList>
#include <QString>
#include <QStringList>

class TZConnection;

// One row of the dialog's price list as the services fill it.
struct TWebPriceRow {
    QString Menge;        // "Ab Menge", the row's caption
    QString Preis;        // price text (either decimal separator)
    QString BestellNr;    // sub-item 2
    QString Info;         // sub-item 3
    QString Stueckelung;  // sub-item 4
    QString VPE;          // sub-item 5
    int SubItems = 5;     // how many sub-items the service filled (Mouser: 2)
    bool Checked = true;
};

struct TWebTierTarget {
    qint64 BauteilID = 0;   // the current part
    qint64 VarianteID = 0;  // 0 or less: the part's rows without a variant
    qint64 AdressID = 0;
    bool BestellNrHidden = true;  // the "BestellNr" column is hidden: every row belongs to every entry
    int MengeVPE = 1, MengeDiv = 1;  // from the answer, for rows without those sub-items
};

// Writes the tiers for each order number in order; returns the rows written.
int WriteWebTiers(TZConnection& db, const TWebTierTarget& target, const QStringList& orderNrs,
                  const QList<TWebPriceRow>& rows);
