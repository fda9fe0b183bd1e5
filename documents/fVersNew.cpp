/*
 * Collects the data of a new version: date, title, version, revision and author, with read-only
 * edits for the previous version and revision. The constructor fills in today's date and the
 * account name, then ties the title and version edits to edChange, which colours them and switches
 * OK. The date is checked later, when OK is clicked: btnOKClick parses the text and sets the modal
 * result only if it is a date.
 */
#include "documents/fVersNew.h"

#include "common/FieldTexts.h"
#include "common/OsAccount.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {
// Puts the label in col and the edit in col + 1, so a second pair in the same row starts at column
// 2. A maxLength of 0 keeps the default length of QLineEdit.
QLineEdit* Row(QGridLayout* g, int row, int col, const QString& caption, QWidget* parent, const char* name, int maxLength,
               bool ro = false)
{
    auto* l = new QLabel(caption, parent);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    e->setReadOnly(ro);
    if (ro) {
        // Keeps the read-only edit out of the tab order and of mouse focus; the button colour
        // below shows that it takes no input.
        e->setFocusPolicy(Qt::NoFocus);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        e->setPalette(p);
    }
    l->setBuddy(e);
    g->addWidget(l, row, col);
    g->addWidget(e, row, col + 1);
    return e;
}

void Mark(QLineEdit* e)
{
    // Starts from the parent's palette, not the edit's own, which would still hold the red after
    // text was entered.
    QPalette p = e->parentWidget() ? e->parentWidget()->palette() : QPalette();
    if (e->text().isEmpty()) p.setColor(QPalette::Base, QColor(0xFF, 0xA0, 0xA0));
    e->setPalette(p);
}
}  // namespace

TfrmVersNew::TfrmVersNew(QWidget* owner) : TForm(owner, QStringLiteral("frmVersNew"))
{
    setObjectName(QStringLiteral("frmVersNew"));
    setWindowTitle(QStringLiteral("Neue Version"));
    auto* g = new QGridLayout(this);
    lbMsg = new QLabel(QStringLiteral("Erstellung einer neuen Version"), this);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    g->addWidget(lbMsg, 0, 0, 1, 4);
    edDatum = Row(g, 1, 0, QStringLiteral("&Datum"), this, "edDatum", 0);
    edBezeichnung = Row(g, 2, 0, QStringLiteral("&Bezeichung"), this, "edBezeichnung", 100);
    // Row placed the edit in one cell; it is placed again across columns 1 to 3.
    g->removeWidget(edBezeichnung);
    g->addWidget(edBezeichnung, 2, 1, 1, 3);
    edVersion = Row(g, 3, 0, QStringLiteral("&Version"), this, "edVersion", 30);
    edVersionOld = Row(g, 3, 2, QStringLiteral("Letzte Version"), this, "edVersionOld", 30, true);
    edRevision = Row(g, 4, 0, QStringLiteral("&Revision"), this, "edRevision", 30);
    edRevisionOld = Row(g, 4, 2, QStringLiteral("Letzte Revision"), this, "edRevisionOld", 30, true);
    edBearbeiter = Row(g, 5, 0, QStringLiteral("B&earbeiter"), this, "edBearbeiter", 50);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    g->addLayout(buttons, 6, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // OK closes only with a readable date: a typed date is never replaced.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    SetButtonResult(btnCancel, mrCancel);
    setTabOrder(edDatum, edBezeichnung);
    setTabOrder(edBezeichnung, edVersion);
    setTabOrder(edVersion, edRevision);
    setTabOrder(edRevision, edBearbeiter);
    setTabOrder(edBearbeiter, btnOK);
    setTabOrder(btnOK, btnCancel);
    // The author is the account the program runs under; USER can be set by anyone.
    edBearbeiter->setText(OsAccountName());
    SetDatum(QDate::currentDate());
    for (QLineEdit* e : {edBezeichnung, edVersion}) connect(e, &QLineEdit::textChanged, this, [this] { edChange(); });
    // The signals fire only on a change, so this first call marks the empty edits and disables OK.
    edChange();
    resize(560, 230);
}

void TfrmVersNew::edChange()
{
    Mark(edBezeichnung);
    Mark(edVersion);
    // Revision and author may stay empty, and the date does not count here.
    btnOK->setEnabled(!edBezeichnung->text().isEmpty() && !edVersion->text().isEmpty());
}

QDate TfrmVersNew::Datum() const { return ReadTypedDate(edDatum->text()); }

void TfrmVersNew::SetDatum(const QDate& d) { edDatum->setText(TypedDateText(d)); }

void TfrmVersNew::btnOKClick()
{
    if (!Datum().isValid()) {
        // Both texts go into one arg call, so a %2 typed by the user is not replaced in turn.
        MessageDlg(QStringLiteral("Datum: \"%1\" ist kein gültiges Datum (z. B. %2).")
                       .arg(edDatum->text(), TypedDateText(QDate::currentDate())),
                   mtError, mbOK);
        edDatum->setFocus();
        // With the text selected, the next key typed replaces it.
        edDatum->selectAll();
        return;
    }
    SetModalResult(mrOK);
}
