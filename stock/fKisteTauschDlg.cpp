/*
 * Builds the dialog that asks for the target of a move and turns its controls into a place record
 * and back. The constructor fills the box list from table kiste and leaves no box selected;
 * SetFach then copies a place into Fach and shows it. A later change of the box reloads the
 * store-number suggestions through FillLagerNr while the typed number stays. OK copies the
 * controls into Fach before the modal result is set, so after a cancel Fach still holds the place
 * from SetFach. The two free functions for the number and position edits do not depend on this
 * form; the compartment dialog uses them too.
 */
#include "stock/fKisteTauschDlg.h"

#include "common/SharedHandlers.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

void ReadFachEdits(TKisteFach& fach, const QString& lagerNr, QLineEdit* x, QLineEdit* y, QLineEdit* z)
{
    struct Slot {
        QLineEdit* edit;
        int* value;
        bool* null;
    };
    // X, Y and Z run through one loop, so the three positions follow the same rule for NULL and
    // for text that is no number.
    for (const Slot& s : {Slot{x, &fach.LagerPosX, &fach.LagerPosXNull}, Slot{y, &fach.LagerPosY, &fach.LagerPosYNull},
                          Slot{z, &fach.LagerPosZ, &fach.LagerPosZNull}}) {
        *s.null = s.edit->text().isEmpty();
        bool ok = false;
        // For "3a" toInt fails, ok is false and the slot gets 0 with its NULL flag off; " 12 "
        // gives 12.
        const int v = s.edit->text().trimmed().toInt(&ok);
        *s.value = ok ? v : 0;
    }
    fach.LagerNr = TrimLagerNr(lagerNr);
    // Set from the trimmed number, so a text of blanks counts as NULL; this line has to follow the
    // trimming.
    fach.LagerNrNull = fach.LagerNr.isEmpty();
}

// The counterpart of ReadFachEdits: a NULL position shows as an empty edit and is read back as
// NULL, while a real 0 shows as "0" and stays 0.
void ShowFachEdits(const TKisteFach& fach, QLineEdit* x, QLineEdit* y, QLineEdit* z)
{
    x->setText(fach.LagerPosXNull ? QString() : QString::number(fach.LagerPosX));
    y->setText(fach.LagerPosYNull ? QString() : QString::number(fach.LagerPosY));
    z->setText(fach.LagerPosZNull ? QString() : QString::number(fach.LagerPosZ));
}

TfrmKisteTauschDlg::TfrmKisteTauschDlg(QWidget* parent, TZConnection* db)
    : TForm(parent, QStringLiteral("frmKisteTauschDlg")), db_(db)
{
    SetCaption(QStringLiteral("Inhalt verschieben"));
    setWindowFlags(Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ClearKisteFach(Fach);
    auto* lay = new QGridLayout(this);
    auto named = [this](QLabel* l, const char* name) {
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lbVonKiste = named(new QLabel(QStringLiteral("Von Kiste"), this), "lbVonKiste");
    lbVon = named(new QLabel(this), "lbVon");
    QFont bold = lbVon->font();
    bold.setBold(true);
    lbVon->setFont(bold);
    cboKiste = new QComboBox(this);
    cboKiste->setObjectName(QStringLiteral("cboKiste"));
    cboKiste->setMaxVisibleItems(16);
    cboKiste->setMinimumWidth(240);
    lbKiste = named(new QLabel(QStringLiteral("&Kiste"), this), "lbKiste");
    lbKiste->setBuddy(cboKiste);
    cboLagerNr = new QComboBox(this);
    cboLagerNr->setObjectName(QStringLiteral("cboLagerNr"));
    cboLagerNr->setEditable(true);
    cboLagerNr->setMaxVisibleItems(16);
    // Typed text must not enter the list by itself; the list holds the numbers found in
    // bauteilkiste for the selected box.
    cboLagerNr->setInsertPolicy(QComboBox::NoInsert);
    lbLagerNr = named(new QLabel(QStringLiteral("&Lager-Nr/Fach"), this), "lbLagerNr");
    lbLagerNr->setBuddy(cboLagerNr);
    int r = 0;
    lay->addWidget(lbVonKiste, r, 0);
    lay->addWidget(lbVon, r, 1, 1, 3);
    ++r;
    lay->addWidget(lbKiste, r, 0);
    lay->addWidget(cboKiste, r, 1, 1, 3);
    ++r;
    lay->addWidget(lbLagerNr, r, 0);
    lay->addWidget(cboLagerNr, r, 1, 1, 3);
    ++r;
    const char* names[3] = {"edLagerPosX", "edLagerPosY", "edLagerPosZ"};
    const char* captions[3] = {"LagerPos&X", "LagerPos&Y", "LagerPos&Z"};
    QLineEdit** edits[3] = {&edLagerPosX, &edLagerPosY, &edLagerPosZ};
    auto* pos = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        *edits[i] = new QLineEdit(this);
        (*edits[i])->setObjectName(QLatin1String(names[i]));
        (*edits[i])->setMaximumWidth(70);
        // The temporary byte array behind constData lives to the end of this statement, long
        // enough for named to copy the text into the object name. The labels become lbLagerNr1 to
        // lbLagerNr3.
        auto* l = named(new QLabel(QLatin1String(captions[i]), this), QStringLiteral("lbLagerNr%1").arg(i + 1).toLatin1().constData());
        l->setBuddy(*edits[i]);
        if (i > 0) pos->addSpacing(8);
        pos->addWidget(l);
        pos->addWidget(*edits[i]);
    }
    pos->addStretch(1);
    lay->addLayout(pos, r, 0, 1, 4);
    ++r;
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAbbruch = new QPushButton(QStringLiteral("&Abbruch"), this);
    btnAbbruch->setObjectName(QStringLiteral("btnAbbruch"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbruch);
    lay->addLayout(buttons, r, 0, 1, 4);
    SetButtonResult(btnAbbruch, mrCancel);
    // Fach has to be filled before the result is set, because the caller reads it after OK.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        ReadFach();
        SetModalResult(mrOK);
    });
    connect(cboKiste, &QComboBox::currentIndexChanged, this, [this] { FillLagerNr(); });

    auto q = CreateROQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM kiste\nORDER BY Bezeichnung"));
    q->Open();
    // The change handler is already connected. Without the blocker the first addItem would make
    // entry 0 current and start a store-number query during the filling.
    const QSignalBlocker block(cboKiste);
    for (; !q->Eof(); q->Next())
        cboKiste->addItem(q->FieldByName(QStringLiteral("Bezeichnung"))->AsString(),
                          q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    // Undoes the selection Qt makes when the first entry is added; index -1 stands for "no box" in
    // FillLagerNr and ReadFach.
    cboKiste->setCurrentIndex(-1);
    SetFormFontHeight(this);
    FormCreated();
}

// The order matters: the number is put into the edit field before FillLagerNr runs, since that
// method saves the current text and restores it after rebuilding the list.
void TfrmKisteTauschDlg::SetFach(const TKisteFach& fach)
{
    Fach = fach;
    QString text;
    BuildFachText2(text, Fach);
    lbVon->setText(text.isEmpty() ? Fach.KisteBez : Fach.KisteBez + QStringLiteral(" / ") + text);
    {
        const QSignalBlocker block(cboKiste);
        // findData gives -1 for a box that is not in the list, which leaves no box selected. The
        // blocker keeps the change handler from loading the store numbers a first time;
        // FillLagerNr is called once below.
        cboKiste->setCurrentIndex(cboKiste->findData(qint64(Fach.Kiste_ID)));
    }
    cboLagerNr->setEditText(Fach.LagerNr);
    ShowFachEdits(Fach, edLagerPosX, edLagerPosY, edLagerPosZ);
    FillLagerNr();
}

// Rebuilds the suggestions for the selected box without touching what the user typed. Without a
// selected box the ID is 0 and rows whose Kiste_ID is NULL are offered as well.
void TfrmKisteTauschDlg::FillLagerNr()
{
    const QString typed = cboLagerNr->currentText();
    const qint64 box = cboKiste->currentIndex() >= 0 ? cboKiste->currentData().toLongLong() : 0;
    auto q = CreateROQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT LagerNr FROM bauteilkiste WHERE Kiste_ID = :ID") +
                   (box == 0 ? QStringLiteral(" OR Kiste_ID IS NULL") : QString()) + QStringLiteral("\nORDER BY LagerNr"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(box);
    q->Open();
    // Clearing and refilling an editable combo box changes its current text and index; signals
    // stay off until the typed text is back.
    const QSignalBlocker block(cboLagerNr);
    cboLagerNr->clear();
    QString last;
    for (; !q->Eof(); q->Next()) {
        const QString nr = q->FieldByName(QStringLiteral("LagerNr"))->AsString();
        // Rows arrive sorted, so comparing with the previous text is enough to drop a repeated
        // one; empty numbers are not offered.
        if (!nr.isEmpty() && nr != last) cboLagerNr->addItem(nr);
        last = nr;
    }
    cboLagerNr->setEditText(typed);
}

// Without a selected box Kiste_ID becomes 0. KisteBez is not written here and still names the box
// given to SetFach.
void TfrmKisteTauschDlg::ReadFach()
{
    ReadFachEdits(Fach, cboLagerNr->currentText(), edLagerPosX, edLagerPosY, edLagerPosZ);
    Fach.Kiste_ID = cboKiste->currentIndex() >= 0 ? cboKiste->currentData().toInt() : 0;
}
