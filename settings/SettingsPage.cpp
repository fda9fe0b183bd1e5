#include "settings/SettingsPage.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "platform/forms/Dialogs.h"
#include "settings/fKonfig.h"

#include <QLineEdit>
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
        // The three info hints take effect at once; the rest at the next start.
        if (dialog.ParamsVisible()) {
            TAppContext& ctx = AppContext();
            ctx.ParBauteilVarianteInfo = dialog.edInfoBauteilV->text();
            ctx.ParBauteilKisteInfo = dialog.edInfoBauteilK->text();
            ctx.ParEinzelInfo = dialog.edInfoEinzelgerat->text();
            if (window_) {
                if (auto* ed = window_->findChild<QLineEdit*>(QStringLiteral("dbedBKisteInfo")))
                    ed->setPlaceholderText(ctx.ParBauteilKisteInfo);
                if (auto* ed = window_->findChild<QLineEdit*>(QStringLiteral("dbedPEInfo")))
                    ed->setPlaceholderText(ctx.ParEinzelInfo);
            }
        }
    }
    // Close: the user chose to end the program so the new settings take effect.
    if (result == mrClose && window_) QTimer::singleShot(0, window_, [w = window_] { w->close(); });
}
