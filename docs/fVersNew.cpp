/*
 * Lays out the dialog's captions and edits in a four-column grid and ties the two buttons to modal
 * results. Nothing is loaded, checked or saved here: whoever shows the dialog fills the public
 * edits first and reads them back after OK.
 */
#include "docs/fVersNew.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Takes two grid columns, the caption at col and the edit at col + 1, so a second pair in the same
// row starts at column 2. A read-only edit also gives up focus, so Tab skips it.
QLineEdit* Row(QGridLayout* g, int row, int col, const QString& caption, QWidget* parent, const char* name, bool ro = false)
{
    auto* l = new QLabel(caption, parent);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(ro);
    if (ro) e->setFocusPolicy(Qt::NoFocus);
    l->setBuddy(e);
    g->addWidget(l, row, col);
    g->addWidget(e, row, col + 1);
    return e;
}
}  // namespace

TfrmVersNew::TfrmVersNew(QWidget* owner) : TForm(owner, QStringLiteral("frmVersNew"))
{
    setObjectName(QStringLiteral("frmVersNew"));
    setWindowTitle(QStringLiteral("Neue Version"));
    auto* g = new QGridLayout(this);
    edDatum = Row(g, 0, 0, QStringLiteral("&Datum"), this, "edDatum");
    edBezeichnung = Row(g, 1, 0, QStringLiteral("&Bezeichnung"), this, "edBezeichnung");
    edVersion = Row(g, 2, 0, QStringLiteral("&Version"), this, "edVersion");
    edVersionOld = Row(g, 2, 2, QStringLiteral("bisher"), this, "edVersionOld", true);
    edRevision = Row(g, 3, 0, QStringLiteral("&Revision"), this, "edRevision");
    edRevisionOld = Row(g, 3, 2, QStringLiteral("bisher"), this, "edRevisionOld", true);
    edBearbeiter = Row(g, 4, 0, QStringLiteral("B&earbeiter"), this, "edBearbeiter");
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    // Spans the columns 0 to 3 of both pairs.
    g->addLayout(buttons, 5, 0, 1, 4);
    g->setColumnStretch(1, 1);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnCancel, mrCancel);
    resize(520, 200);
}
