#pragma once
// Named controls of the pages, made one way so that every tab's tool bar
// looks alike and language files, caption overrides and the layout file find
// them by name.
#include <QString>

class QToolButton;
class QWidget;

namespace formbuild {

// A text-only tool button named `name`; its hint is the text when none is given.
QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint = {});

}  // namespace formbuild
