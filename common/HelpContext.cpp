/*
 * Keeps a number on a control as a dynamic Qt property; a null control, an unset property or a
 * non-numeric value reads as 0.
 */
#include "common/HelpContext.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kHelpContext = "HelpContext";
}

void SetHelpContext(QWidget* control, int context)
{
    if (control) control->setProperty(kHelpContext, context);
}

int HelpContextOf(const QObject* control)
{
    if (!control) return 0;
    bool ok = false;
    const int context = control->property(kHelpContext).toInt(&ok);
    return ok ? context : 0;
}
