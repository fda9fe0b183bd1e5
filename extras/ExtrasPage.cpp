#include "extras/ExtrasPage.h"

TExtrasPage::TExtrasPage(QWidget* tabExtraCalc, QWidget* tabExtraTerminal, QWidget* tabExtraMP3, QObject* parent) : QObject(parent), tabExtraCalc(tabExtraCalc), tabExtraTerminal(tabExtraTerminal), tabExtraMP3(tabExtraMP3)
{
    setObjectName(QStringLiteral("ExtrasPage"));
}
