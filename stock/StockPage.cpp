#include "stock/StockPage.h"

TStockPage::TStockPage(QWidget* tabKiste, QObject* parent) : QObject(parent), tabKiste(tabKiste)
{
    setObjectName(QStringLiteral("StockPage"));
}
