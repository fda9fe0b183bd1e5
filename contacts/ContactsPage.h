#pragma once
// Addresses and contacts, the knowledge base and the appointments.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class QTabWidget;
class QWidget;

class TContactsPage : public QObject {
public:
    TContactsPage(QWidget* tabAdr, QTabWidget* pgAdr, QWidget* tabExtraWissen, QWidget* tabExtraTermin, QObject* parent);

    QWidget* const tabAdr;
    QTabWidget* const pgAdr;
    QWidget* const tabExtraWissen;
    QWidget* const tabExtraTermin;
};
