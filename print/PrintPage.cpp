/*
 * Creates the print menu on the first request; later calls return that menu and ignore their
 * window.
 */
#include "print/PrintPage.h"

#include "print/templates/PrintMenu.h"

#include <QWidget>

TPrintPage::TPrintPage(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("PrintPage"));
}

TPrintMenu* TPrintPage::PrintMenu(QWidget* window)
{
    if (!printMenu_) printMenu_ = new TPrintMenu(window);
    return printMenu_;
}
