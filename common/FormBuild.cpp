/*
 * Builds buttons, labels, rows and dataset fields for pages, and opens gaps in filled grid
 * layouts. Buttons and labels belong to the parent passed in, while a row layout has no parent
 * until the caller adds it to one. InsertGridRows changes its layout in place.
 */
#include "common/FormBuild.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QToolButton>

namespace formbuild {

namespace {
// A caption as a tool tip reads it: the accelerator marks gone, "&&" a plain "&".
QString FormBuildPlainCaption(QString text)
{
    // Doubled marks are parked as a control character first, or removing the single ones would
    // take them too: "Save && &Close" becomes "Save & Close".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}
}  // namespace

QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint.isEmpty() ? FormBuildPlainCaption(text) : hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(false);
    b->setCheckable(checkable);
    return b;
}

QLabel* Label(QWidget* parent, const QString& text, QWidget* buddy, const char* name, Qt::Alignment alignment)
{
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    if (alignment) l->setAlignment(alignment);
    return l;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int stretchFirst)
{
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    bool first = true;
    for (QWidget* w : widgets) {
        // A null leaves the flag alone, so the first widget really present gets the stretch.
        if (!w) continue;
        h->addWidget(w, first ? stretchFirst : 0);
        first = false;
    }
    return h;
}

TField* Def(TDataSet* ds, const char* name, TFieldType type, int size, int width, bool visible, bool readOnly,
            const char* label)
{
    TField* f = ds->AddField(QLatin1String(name), type, size);
    if (label) f->SetDisplayLabel(QString::fromUtf8(label));
    if (width > 0) f->SetDisplayWidth(width);
    f->SetVisible(visible);
    f->SetReadOnly(readOnly);
    return f;
}

void InsertGridRows(QGridLayout* g, int at, int n)
{
    struct TPlaced {
        QLayoutItem* item;
        int r, c, rs, cs;
    };
    QList<TPlaced> moved;
    // Taking an item shifts the indexes after it, so the walk runs backwards; prepending keeps the
    // original order.
    for (int i = g->count() - 1; i >= 0; --i) {
        int r, c, rs, cs;
        g->getItemPosition(i, &r, &c, &rs, &cs);
        if (r >= at) moved.prepend({g->takeAt(i), r, c, rs, cs});
    }
    QList<int> stretch;
    // Read before the items go back, since adding them can raise rowCount. With at 2 and n 1, row
    // 2's stretch ends on row 3 and row 2 gets 0.
    for (int r = at; r < g->rowCount(); ++r) stretch << g->rowStretch(r);
    for (int r = at; r < g->rowCount(); ++r) g->setRowStretch(r, 0);
    for (const TPlaced& p : moved) g->addItem(p.item, p.r + n, p.c, p.rs, p.cs, p.item->alignment());
    for (int i = 0; i < stretch.size(); ++i) g->setRowStretch(at + n + i, stretch[i]);
}

}  // namespace formbuild
