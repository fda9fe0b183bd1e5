#include "common/FormBuild.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QToolButton>

namespace formbuild {

QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint.isEmpty() ? text : hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(false);
    b->setCheckable(checkable);
    return b;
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

}  // namespace formbuild
