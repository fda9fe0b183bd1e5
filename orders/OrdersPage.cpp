#include "orders/OrdersPage.h"

TOrdersPage::TOrdersPage(QWidget* tabBestell, QObject* parent) : QObject(parent), tabBestell(tabBestell)
{
    setObjectName(QStringLiteral("OrdersPage"));
}
