#include "settings/SettingsPage.h"

TSettingsPage::TSettingsPage(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
}
