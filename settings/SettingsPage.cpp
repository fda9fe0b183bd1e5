#include "settings/SettingsPage.h"

#include "common/uErrMessages.h"
#include "platform/forms/Dialogs.h"
#include "settings/fKonfig.h"

#include <QTimer>
#include <QWidget>

TSettingsPage::TSettingsPage(QWidget* window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("SettingsPage"));
}

void TSettingsPage::btnKonfigClick()
{
    TRACE(QStringLiteral("btnKonfigClick"));
    TModalResult result = mrNone;
    {
        TfrmKonfig dialog(window_);
        result = dialog.ShowModal();
    }
    // Close: the user chose to end the program so the new settings take effect.
    if (result == mrClose && window_) QTimer::singleShot(0, window_, [w = window_] { w->close(); });
}
