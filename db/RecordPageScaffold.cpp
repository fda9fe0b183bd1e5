/*
 * Builds the widgets of a record page and hands them back as plain pointers; Qt's parent-child
 * ownership frees them. The bar fills from left to right in call order: the constructor adds the
 * record buttons, AddButtons and AddQuickSearch append to them, and EndBar comes last. The list
 * and its detail panel go below the bar. No connection captures the scaffold itself, so it may be
 * gone while the page still works.
 */
#include "db/RecordPageScaffold.h"

#include "common/FormBuild.h"
#include "db/RecordToolbar.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TRecordPageScaffold::TRecordPageScaffold(QWidget* parent, QVBoxLayout* column, QObject* owner, const char* prefix,
                                         std::function<void()> print, const TRecordButtonTexts& texts)
    : parent_(parent), column_(column)
{
    Bar = new QHBoxLayout;
    column->addLayout(Bar);
    const QByteArray p(prefix);
    // Bar must be set before this runs, as each call appends to it. The button's parent matters
    // beyond layout: FindQuery climbs from the clicked button through its parents to find the
    // dataset.
    auto button = [&](const char* what, const QString& caption, const QString& hint) {
        QToolButton* b = formbuild::Button(parent, (p + what).constData(), caption, hint);
        Bar->addWidget(b);
        return b;
    };
    New = button("New", texts.NewCaption, texts.NewHint);
    Copy = button("Copy", texts.CopyCaption, texts.CopyHint);
    Save = button("Save", texts.SaveCaption, texts.SaveHint);
    Abort = button("Abort", texts.AbortCaption, texts.AbortHint);
    Delete = button("Delete", texts.DeleteCaption, texts.DeleteHint);
    Print = button("Print", texts.PrintCaption, texts.PrintHint);
    RecordToolbar().Bind(New, TRecordToolbar::acNew);
    RecordToolbar().Bind(Copy, TRecordToolbar::acCopy);
    RecordToolbar().Bind(Save, TRecordToolbar::acSave);
    RecordToolbar().Bind(Abort, TRecordToolbar::acAbort);
    RecordToolbar().Bind(Delete, TRecordToolbar::acDelete);
    // `owner` is the context object, so Qt drops the connection when the page is destroyed and
    // `print` can't run on a dead page.
    QObject::connect(Print, &QToolButton::clicked, owner, [print = std::move(print)] { CallGuarded(print); });
}

QVBoxLayout* TRecordPageScaffold::PageColumn(QWidget* tab)
{
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(4, 4, 4, 4);
    return column;
}

void TRecordPageScaffold::AddButtons(std::initializer_list<QToolButton*> buttons)
{
    for (QToolButton* b : buttons) Bar->addWidget(b);
}

QLineEdit* TRecordPageScaffold::AddQuickSearch(const char* name, int minWidth, const QString& hint)
{
    Bar->addSpacing(16);
    auto* edit = new QLineEdit(parent_);
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(hint);
    edit->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edit->setMinimumWidth(minWidth);
    Bar->addWidget(edit);
    return edit;
}

// Whatever is added to the bar after this lands right of the stretch, at the far end.
void TRecordPageScaffold::EndBar() { Bar->addStretch(1); }

TGridOverDetail TRecordPageScaffold::AddGridOverDetail(const char* splitName, const char* gridName,
                                                       TDataSource* source, const char* detailName)
{
    auto* split = new QSplitter(Qt::Vertical, parent_);
    split->setObjectName(QLatin1String(splitName));
    // Stretch factor 1 against the bar's 0 gives the splitter the spare height.
    column_->addWidget(split, 1);
    return GridOverDetail(split, gridName, source, detailName);
}

TGridOverDetail TRecordPageScaffold::GridOverDetail(QSplitter* split, const char* gridName, TDataSource* source,
                                                    const char* detailName)
{
    TGridOverDetail g;
    g.Split = split;
    // Creation order sets the position: a QSplitter takes in child widgets as they are created, so
    // the grid is on top and the panel below.
    g.Grid = new TDBGrid(split, QLatin1String(gridName));
    g.Grid->SetDataSource(source);
    g.Detail = new QWidget(split);
    g.Detail->setObjectName(QLatin1String(detailName));
    return g;
}

QGridLayout* TRecordPageScaffold::DetailGrid(QWidget* detail)
{
    auto* g = new QGridLayout(detail);
    g->setContentsMargins(0, 4, 0, 0);
    g->setHorizontalSpacing(6);
    return g;
}
