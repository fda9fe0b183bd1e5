#pragma once
// Named controls of the pages, made one way so that every tab's tool bar
// looks alike and language files, caption overrides and the layout file find
// them by name.
#include "platform/forms/Application.h"

#include <QAbstractButton>
#include <QObject>
#include <QString>
#include <initializer_list>

class QToolButton;
class QWidget;
class TDataSet;
class TField;
enum class TFieldType;

class QGridLayout;
class QHBoxLayout;
class QLabel;

namespace formbuild {

// A text-only tool button named `name`; its hint is the text when none is given.
QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint = {},
                    bool checkable = false);

// The caption of a control on a detail panel: its accelerator focuses the
// buddy. Named when a name is given (language files find it by that name);
// the label column of a panel aligns it right.
QLabel* Label(QWidget* parent, const QString& text, QWidget* buddy, const char* name = nullptr,
              Qt::Alignment alignment = {});
constexpr Qt::Alignment kLabelRight = Qt::AlignRight | Qt::AlignVCenter;

// Controls side by side in one cell of a detail panel: the first takes the
// spare width (stretchFirst), the others keep theirs; null ones are left out.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int stretchFirst = 1);

// A click that runs fn with exceptions handed to the application's handler.
template <typename Fn>
void OnClick(QAbstractButton* b, QObject* ctx, Fn fn)
{
    QObject::connect(b, &QAbstractButton::clicked, ctx, [fn](bool) { CallGuarded(fn); });
}

// A persistent field of a page's dataset with its grid look: display width in
// characters (0 keeps the default), visibility, read-only flag and label.
TField* Def(TDataSet* ds, const char* name, TFieldType type, int size, int width = 0, bool visible = true,
            bool readOnly = false, const char* label = nullptr);

// Moves a grid layout's items from row `at` down by n rows, with their row
// stretches, so that rows can be put in between.
void InsertGridRows(QGridLayout* g, int at, int n);
}  // namespace formbuild
