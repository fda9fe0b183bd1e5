#pragma once
// Printing, labels and codes; works on the other pages and has no tab of its own.
// It owns the print menu that the record pages open on their print buttons
// (see print/templates/PrintMenu.h) and the print context the shell fills.
#include <QObject>

class QWidget;
class TPrintMenu;

class TPrintPage : public QObject {
public:
    explicit TPrintPage(QObject* parent);

    // The shared print menu popHP; created with the first page that asks.
    TPrintMenu* PrintMenu(QWidget* window);

private:
    TPrintMenu* printMenu_ = nullptr;
};
