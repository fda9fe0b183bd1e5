#include "print/PrintPage.h"

TPrintPage::TPrintPage(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("PrintPage"));
}
