/*
 * Builds the dialog that asks how many single units to create and with which data. The constructor
 * makes the controls, their layout, the tab order and the starting values; each showing then runs
 * FormShow, which fixes the minimum size and puts the cursor in the count. Nothing is created or
 * stored here: the buttons only set the dialog's result, and the caller supplies the source
 * beforehand and can read the entries from the public controls.
 */
#include "devices/fEinzelgeratErz.h"

#include "common/OsAccount.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// The parent owns the edit and deletes it, so the members that point to it need no cleanup.
QLineEdit* NewEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}
// The buddy is the field the label belongs to. It has to exist already, which is why the
// constructor makes the edits before the labels.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    return l;
}
}  // namespace

// The steps build on one another: fields, then labels, then layout and tab order. Starting values,
// font height and FormCreated come last, when all controls exist.
TfrmEinzelgeratErz::TfrmEinzelgeratErz(QWidget* parent) : TForm(parent, QStringLiteral("frmEinzelgeratErz"))
{
    TRACE(QStringLiteral("TfrmEinzelgeratErz.FormCreate"));
    SetCaption(QString::fromUtf8("Einzelgerät erzeugen"));
    // This replaces the whole set of window flags, so the title bar has a close button but none to
    // minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(panel);
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(8, 8, 8, 8);
    g->setHorizontalSpacing(10);

    edProj = NewEdit(panel, "edProj");
    edBauteil = NewEdit(panel, "edBauteil");
    edBVariante = NewEdit(panel, "edBVariante");
    // The source is shown, not edited.
    for (QLineEdit* e : {edProj, edBauteil, edBVariante}) {
        // Read-only alone would still let the cursor in; without a focus policy, neither Tab nor a
        // click reaches these fields.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setBackgroundRole(QPalette::Button);
        e->setAutoFillBackground(true);
        QPalette p = e->palette();
        // An edit paints its background with the Base colour, so Base takes the button colour to
        // make the field look like part of the panel.
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        e->setPalette(p);
    }
    edAnzahl = NewEdit(panel, "edAnzahl");
    // Two characters limit the count to 99. The validator below also accepts an empty text and
    // "0", so whoever reads the count must deal with both.
    edAnzahl->setMaxLength(2);
    edAnzahl->setMaximumWidth(50);
    edSeriennummer = NewEdit(panel, "edSeriennummer");
    // Digits only (edIntKeyPress); pasted text that is no number counts from 0.
    for (QLineEdit* e : {edAnzahl, edSeriennummer})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    chkGenBarcode = new QCheckBox(QStringLiteral("Barcode generieren"), panel);
    chkGenBarcode->setObjectName(QStringLiteral("chkGenBarcode"));
    edVersion = NewEdit(panel, "edVersion");
    edVariante = NewEdit(panel, "edVariante");
    dtBearbeitet = new QDateEdit(panel);
    dtBearbeitet->setObjectName(QStringLiteral("dtBearbeitet"));
    dtBearbeitet->setCalendarPopup(true);
    dtBearbeitet->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // Qt shows this text in place of the date when the date equals the minimum. The minimum set
    // below therefore reads as "NULL", and a user can choose "no date" by going down to it.
    dtBearbeitet->setSpecialValueText(QStringLiteral("NULL"));
    dtBearbeitet->setMinimumDate(QDate(1899, 12, 30));
    edBearbeitet = NewEdit(panel, "edBearbeitet");

    lbProjGerat = NewLabel(panel, "lbProjGerat", QString::fromUtf8("Projekt/Gerät"), edProj);
    lbBauteil = NewLabel(panel, "lbBauteil", QStringLiteral("Bauteil"), edBauteil);
    lbBVariante = NewLabel(panel, "lbBVariante", QStringLiteral("Variante"), edBVariante);
    lbAnzahl = NewLabel(panel, "lbAnzahl", QString::fromUtf8("Anzahl der Einzelgeräte"), edAnzahl);
    lbSeriennummer = NewLabel(panel, "lbSeriennummer", QStringLiteral("Seriennummer"), edSeriennummer);
    lbVersion = NewLabel(panel, "lbVersion", QStringLiteral("Version"), edVersion);
    lbVariante = NewLabel(panel, "lbVariante", QStringLiteral("Variante"), edVariante);
    lbBearbeitet = NewLabel(panel, "lbBearbeitet", QStringLiteral("Bearbeitet"), dtBearbeitet);

    // The row counter moves on with the second widget of a pair, so label and field share a row.
    // The source takes rows 0 to 2, the count 3, serial number 4, version 5, variant 6, date 7 and
    // builder 8.
    int r = 0;
    g->addWidget(lbProjGerat, r, 0);
    g->addWidget(edProj, r++, 1, 1, 2);
    g->addWidget(lbBauteil, r, 0);
    g->addWidget(edBauteil, r++, 1, 1, 2);
    g->addWidget(lbBVariante, r, 0);
    g->addWidget(edBVariante, r++, 1, 1, 2);
    auto* count = new QHBoxLayout;
    count->setSpacing(8);
    count->addWidget(lbAnzahl);
    count->addWidget(edAnzahl);
    count->addSpacing(16);
    count->addWidget(chkGenBarcode);
    count->addStretch(1);
    // The count line spans all three columns, so its long label does not widen the label column
    // for the other rows.
    g->addLayout(count, r++, 0, 1, 3);
    g->addWidget(lbSeriennummer, r, 0);
    g->addWidget(edSeriennummer, r++, 1, 1, 2);
    g->addWidget(lbVersion, r, 0);
    g->addWidget(edVersion, r++, 1, 1, 2);
    g->addWidget(lbVariante, r, 0);
    g->addWidget(edVariante, r++, 1, 1, 2);
    g->addWidget(lbBearbeitet, r, 0);
    g->addWidget(dtBearbeitet, r, 1);
    g->setColumnStretch(2, 1);
    // The date row is closed separately because both of its widgets used r unchanged. The
    // builder's edit then stands right below the date, without a label.
    ++r;
    g->addWidget(edBearbeitet, r++, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK = new QPushButton(QStringLiteral("Erzeugen"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Return in one of the fields triggers this button.
    btnOK->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    outer->addLayout(buttons);
    SetButtonResult(btnCancel, mrCancel);
    SetButtonResult(btnOK, mrOK);

    // Each call links one pair, so the chain has to be written in sequence. Tab reaches btnOK
    // before btnCancel, although btnCancel stands to its left.
    setTabOrder(edAnzahl, chkGenBarcode);
    setTabOrder(chkGenBarcode, edSeriennummer);
    setTabOrder(edSeriennummer, edVersion);
    setTabOrder(edVersion, edVariante);
    setTabOrder(edVariante, dtBearbeitet);
    setTabOrder(dtBearbeitet, edBearbeitet);
    setTabOrder(edBearbeitet, btnOK);
    setTabOrder(btnOK, btnCancel);

    dtBearbeitet->setDate(QDate::currentDate());
    // Who built them: the account this program runs under, not what USER claims.
    edBearbeitet->setText(OsAccountName());
    SetFormFontHeight(this);
    FormCreated();
}

// The base class handles the event first; FormShow follows at every showing, not just the first.
void TfrmEinzelgeratErz::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    FormShow();
}

void TfrmEinzelgeratErz::FormShow()
{
    // btnOK is a direct child of the dialog, so its geometry is in dialog coordinates and its
    // lower edge plus a margin gives the height needed.
    setMinimumHeight(btnOK->geometry().bottom() + 16);
    // The present width becomes the lower limit, but at least 420: a dialog 380 wide gets 420, one
    // 500 wide can no longer be made narrower than 500.
    setMinimumWidth(std::max(width(), 420));
    edAnzahl->setFocus();
}
