#include "contacts/ContactsPage.h"

TContactsPage::TContactsPage(QWidget* tabAdr, QTabWidget* pgAdr, QWidget* tabExtraWissen, QWidget* tabExtraTermin, QObject* parent) : QObject(parent), tabAdr(tabAdr), pgAdr(pgAdr), tabExtraWissen(tabExtraWissen), tabExtraTermin(tabExtraTermin)
{
    setObjectName(QStringLiteral("ContactsPage"));
}
