#include "online/OnlinePage.h"

TOnlinePage::TOnlinePage(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("OnlinePage"));
}
