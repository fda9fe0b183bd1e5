/*
 * Edits a repeat interval as a positive count plus one of four units, held outside the dialog as
 * one string in Intervall. The caller sets Intervall before showing; each show parses it into the
 * edit field and the radio buttons. Every change to the widgets runs UpdateOK, which alone decides
 * whether OK is available. Only OK writes Intervall back, so after the other two buttons it still
 * holds the caller's text.
 */
#include "common/fIntervall.h"

#include "common/SharedHandlers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

TfrmIntervall::TfrmIntervall(QWidget* parent) : TForm(parent, QStringLiteral("frmIntervall"))
{
    SetCaption(QStringLiteral("Intervall"));
    auto* lay = new QGridLayout(this);
    edAnzahl = new QLineEdit(this);
    edAnzahl->setObjectName(QStringLiteral("edAnzahl"));
    // Digits only; other keys are dropped.
    edAnzahl->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edAnzahl));
    lay->addWidget(edAnzahl, 0, 0, 1, 4);
    rbTag = new QRadioButton(QStringLiteral("Tage"), this);
    rbTag->setObjectName(QStringLiteral("rbTag"));
    rbWoche = new QRadioButton(QStringLiteral("Wochen"), this);
    rbWoche->setObjectName(QStringLiteral("rbWoche"));
    rbMonat = new QRadioButton(QStringLiteral("Monat"), this);
    rbMonat->setObjectName(QStringLiteral("rbMonat"));
    rbJahr = new QRadioButton(QStringLiteral("Jahre"), this);
    rbJahr->setObjectName(QStringLiteral("rbJahr"));
    auto* group = new QButtonGroup(this);
    int col = 0;
    for (QRadioButton* rb : {rbTag, rbWoche, rbMonat, rbJahr}) {
        group->addButton(rb);
        lay->addWidget(rb, 1, col++);
        connect(rb, &QRadioButton::toggled, this, [this] { UpdateOK(); });
    }
    // This already fires the toggled handler and so UpdateOK, while btnOK is still null; the null
    // check there depends on the member's initialiser in the header.
    rbTag->setChecked(true);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAbbruch = new QPushButton(QStringLiteral("&Abbruch"), this);
    btnAbbruch->setObjectName(QStringLiteral("btnAbbruch"));
    btnDelete = new QPushButton(QStringLiteral("&Löschen"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    lay->addWidget(btnOK, 2, 0);
    lay->addWidget(btnAbbruch, 2, 1);
    lay->addWidget(btnDelete, 2, 2);
    SetButtonResult(btnAbbruch, mrCancel);
    SetButtonResult(btnDelete, mrNo);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // The last unit needs no test of its own, because OK is enabled only while one of the four
        // is checked.
        const QString unit = rbTag->isChecked() ? QStringLiteral("D") : rbWoche->isChecked() ? QStringLiteral("W")
                             : rbMonat->isChecked() ? QStringLiteral("M") : QStringLiteral("Y");
        // Going through a number drops leading zeros: "007" with weeks gives "W7".
        Intervall = unit + QString::number(edAnzahl->text().toLongLong());
        SetModalResult(mrOK);
    });
    connect(edAnzahl, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
    SetFormFontHeight(this);
    FormCreated();
}

void TfrmIntervall::ReadIntervall()
{
    const QString t = Intervall.trimmed();
    const QString unit = t.left(1).toUpper();
    bool ok = false;
    // One unit letter and at most 20 further characters are parsed; longer text leaves ok false
    // and counts as unreadable.
    const qint64 n = t.size() <= 21 ? t.mid(1).toLongLong(&ok) : 0;
    QRadioButton* rb = nullptr;
    // Two letters are accepted for days and for years, but OK writes just one of each: "T14" is
    // read as 14 days and goes back as "D14".
    if (unit == QLatin1String("D") || unit == QLatin1String("T")) rb = rbTag;
    else if (unit == QLatin1String("W")) rb = rbWoche;
    else if (unit == QLatin1String("M")) rb = rbMonat;
    else if (unit == QLatin1String("J") || unit == QLatin1String("Y")) rb = rbJahr;
    auto* group = rbTag->group();
    if (rb && ok && n > 0) {
        edAnzahl->setText(QString::number(n));
        rb->setChecked(true);
    } else {
        edAnzahl->clear();
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while all four are cleared.
        group->setExclusive(false);
        for (QRadioButton* r : {rbTag, rbWoche, rbMonat, rbJahr}) r->setChecked(false);
        group->setExclusive(true);
    }
    UpdateOK();
}

void TfrmIntervall::UpdateOK()
{
    if (!btnOK) return;  // still being built
    bool ok = false;
    // Empty text and a number too large for 64 bits both leave ok false, which keeps OK disabled.
    const qint64 n = edAnzahl->text().toLongLong(&ok);
    const bool checked = rbTag->isChecked() || rbWoche->isChecked() || rbMonat->isChecked() || rbJahr->isChecked();
    btnOK->setEnabled(checked && ok && n > 0);
}

void TfrmIntervall::showEvent(QShowEvent* e)
{
    ReadIntervall();
    TForm::showEvent(e);
}
