/*
 * Builds a small input window in code: two labels, two editable combo boxes, and an OK and an
 * Abbruch button tied to mrOK and mrCancel. The constructor only sets up the widgets; captions and
 * choices are left to whoever uses the form.
 */
#include "common/fEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEdit::TfrmEdit(QWidget* parent) : TForm(parent, QStringLiteral("frmEdit"))
{
    SetCaption(QStringLiteral("Edit"));
    // Set before the form is shown, since changing window flags hides a visible widget.
    setWindowFlags(windowFlags() | Qt::Tool);
    auto* lay = new QVBoxLayout(this);
    lay->setSizeConstraint(QLayout::SetFixedSize);  // hidden second line: a shorter form
    lb1 = new QLabel(this);
    lb1->setObjectName(QStringLiteral("lb1"));
    ed1 = new QComboBox(this);
    ed1->setObjectName(QStringLiteral("ed1"));
    ed1->setEditable(true);
    lb2 = new QLabel(this);
    lb2->setObjectName(QStringLiteral("lb2"));
    lb2->hide();
    ed2 = new QComboBox(this);
    ed2->setObjectName(QStringLiteral("ed2"));
    ed2->setEditable(true);
    // The casts give the braced list one element type; its order is the order from top to bottom.
    for (QWidget* w : {static_cast<QWidget*>(lb1), static_cast<QWidget*>(ed1), static_cast<QWidget*>(lb2),
                       static_cast<QWidget*>(ed2)})
        lay->addWidget(w);
    panBtn = new QWidget(this);
    panBtn->setObjectName(QStringLiteral("panBtn"));
    auto* bl = new QHBoxLayout(panBtn);
    btnOK = new QPushButton(QStringLiteral("OK"), panBtn);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAbbruch = new QPushButton(QStringLiteral("Abbruch"), panBtn);
    btnAbbruch->setObjectName(QStringLiteral("btnAbbruch"));
    bl->addStretch();
    bl->addWidget(btnOK);
    bl->addWidget(btnAbbruch);
    lay->addWidget(panBtn);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnAbbruch, mrCancel);
    ed1->setEditText(QString());
    ed2->setEditText(QString());
    // Comes last, when the widgets exist and carry their object names.
    FormCreated();
}
