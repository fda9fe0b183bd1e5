#include "parts/PartsPage.h"

TPartsPage::TPartsPage(QWidget* tabBauteil, QTabWidget* pgBauteil, QWidget* tabSuche, QWidget* tabCase, QWidget* tabTyp, QObject* parent) : QObject(parent), tabBauteil(tabBauteil), pgBauteil(pgBauteil), tabSuche(tabSuche), tabCase(tabCase), tabTyp(tabTyp)
{
    setObjectName(QStringLiteral("PartsPage"));
}
