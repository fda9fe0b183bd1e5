/*
 * Keeps the tab sheet pointer for others and adds no widgets.
 */
#include "docs/DocsPage.h"

TDocsPage::TDocsPage(QWidget* tabPDoku, QObject* parent) : QObject(parent), tabPDoku(tabPDoku)
{
    setObjectName(QStringLiteral("DocsPage"));
}
