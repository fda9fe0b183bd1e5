#pragma once
// The help context number of a control: the page the help window shows for
// it (F1). Kept as the dynamic property "HelpContext"; 0 means none.
class QObject;
class QWidget;

void SetHelpContext(QWidget* control, int context);
int HelpContextOf(const QObject* control);
