/*
 * Builds a small dialog for the store number and the three positions of a compartment whose box is
 * shown but cannot be edited. SetFach keeps a copy of the place and fills the edits, and OK writes
 * them back into that copy before closing with mrOK. Reading and showing go through ReadFachEdits
 * and ShowFachEdits, so NULL and number rules match those of the move dialog.
 */
#include "stock/fKisteTauschFach.h"

#include "common/SharedHandlers.h"
#include "stock/fKisteTauschDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmKisteTauschFach::TfrmKisteTauschFach(QWidget* parent) : TForm(parent, QStringLiteral("frmKisteTauschFach"))
{
    SetCaption(QStringLiteral("LagerNr/Fach"));
    ClearKisteFach(Fach);
    auto* lay = new QGridLayout(this);
    struct Row {
        QLineEdit** edit;
        const char* name;
        const char* label;
        const char* caption;
    };
    // Each entry ties a member pointer to the object names and caption of its row; the loop
    // creates the edit through that pointer. A new field needs one entry here, and its place in
    // the table sets its place in the grid.
    const Row rows[] = {{&edKiste, "edKiste", "lbKiste", "Kiste"},
                        {&edLagerNr, "edLagerNr", "lbLagerNr", "LagerNr/Fach"},
                        {&edLagerPosX, "edLagerPosX", "lbLagerPosX", "Lager Pos X"},
                        {&edLagerPosY, "edLagerPosY", "lbLagerPosY", "Lager Pos Y"},
                        {&edLagerPosZ, "edLagerPosZ", "lbLagerPosZ", "Lager Pos Z"}};
    int r = 0;
    for (const Row& row : rows) {
        *row.edit = new QLineEdit(this);
        (*row.edit)->setObjectName(QLatin1String(row.name));
        auto* l = new QLabel(QLatin1String(row.caption), this);
        l->setObjectName(QLatin1String(row.label));
        l->setBuddy(*row.edit);
        lay->addWidget(l, r, 0);
        lay->addWidget(*row.edit, r, 1);
        ++r;
    }
    // The box is fixed in this dialog: read-only blocks typing, and without focus the Tab key
    // passes over the field.
    edKiste->setReadOnly(true);
    edKiste->setFocusPolicy(Qt::NoFocus);
    edKiste->setStyleSheet(QStringLiteral("QLineEdit{background-color:palette(button);}"));
    edKiste->setMinimumWidth(220);
    for (QLineEdit* e : {edLagerPosX, edLagerPosY, edLagerPosZ}) e->setMaximumWidth(90);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // In a dialog an auto-default button takes over the default role when it gets the focus.
    // Switched off here, so that role stays with Abbruch.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);  // Enter cancels
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons, r, 0, 1, 2);
    SetButtonResult(btnCancel, mrCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        ReadFach();
        SetModalResult(mrOK);
    });
    SetFormFontHeight(this);
    FormCreated();
}

void TfrmKisteTauschFach::SetFach(const TKisteFach& fach)
{
    Fach = fach;
    edKiste->setText(Fach.KisteBez);
    edLagerNr->setText(Fach.LagerNr);
    ShowFachEdits(Fach, edLagerPosX, edLagerPosY, edLagerPosZ);
}

// Writes the store number and positions only; the box ID and box name in Fach stay as SetFach left
// them.
void TfrmKisteTauschFach::ReadFach()
{
    ReadFachEdits(Fach, edLagerNr->text(), edLagerPosX, edLagerPosY, edLagerPosZ);
}
