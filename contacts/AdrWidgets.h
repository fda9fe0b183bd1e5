#pragma once
// Small builders of the address pages' controls.
#include "common/FormBuild.h"
#include "documents/THandbuchButtons.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace adrui {

using formbuild::OnClick;

inline QToolButton* Btn(QWidget* parent, const char* name, const QString& text, const QString& hint = {},
                        bool checkable = false)
{
    return formbuild::Button(parent, name, text, hint, checkable);
}

inline TDBEdit* Edit(QWidget* parent, const char* name, TDataSource* ds, const char* field)
{
    auto* e = new TDBEdit(parent, QLatin1String(name));
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    return e;
}

// A label with its edit in two cells of a grid layout; extra widgets go right of the edit.
inline TDBEdit* Row(QGridLayout* g, int row, int col, const char* labelName, const QString& caption, QWidget* parent,
                    const char* editName, TDataSource* ds, const char* field, QWidget* extra = nullptr)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(labelName));
    TDBEdit* e = Edit(parent, editName, ds, field);
    l->setBuddy(e);
    g->addWidget(l, row, col);
    if (extra) {
        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(e, 1);
        h->addWidget(extra);
        g->addLayout(h, row, col + 1);
    } else {
        g->addWidget(e, row, col + 1);
    }
    return e;
}

// The manual row (dbedHandbuch<n>, spHandbuch<n>, spHandbuch<n>Exec) with its label in two cells.
inline THandbuchButtons* ManualRow(QGridLayout* g, int row, int col, const char* labelName, QWidget* parent, TDataSource* ds,
                                   TDataSet* dataset, const QString& number)
{
    const TManualRow m = AddManualRow(parent, ds, dataset, number, TManualFolder::Bauteil);
    auto* l = new QLabel(QStringLiteral("Handbuch"), parent);
    l->setObjectName(QLatin1String(labelName));
    l->setBuddy(m.edit);
    g->addWidget(l, row, col);
    g->addWidget(m.box, row, col + 1);
    return m.buttons;
}

inline TDBCheckBox* Check(QWidget* parent, const char* name, const QString& caption, TDataSource* ds, const char* field,
                          int tag)
{
    auto* c = new TDBCheckBox(parent, QLatin1String(name));
    c->setText(caption);
    c->SetDataSource(ds);
    c->SetDataField(QLatin1String(field));
    c->Tag = tag;
    return c;
}

}  // namespace adrui
