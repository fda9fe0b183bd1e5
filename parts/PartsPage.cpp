#include "parts/PartsPage.h"

#include "parts/TypTab.h"

TPartsPage::TPartsPage(QWidget* tabBauteil, QTabWidget* pgBauteil, QWidget* tabSuche, QWidget* tabCase, QWidget* tabTyp, QObject* parent) : QObject(parent), tabBauteil(tabBauteil), pgBauteil(pgBauteil), tabSuche(tabSuche), tabCase(tabCase), tabTyp(tabTyp)
{
    setObjectName(QStringLiteral("PartsPage"));
    TypTab = new TTypTab(tabTyp, this);
}
