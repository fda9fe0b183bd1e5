/*
 * Asks for a file name and one language out of a given list, for an import or an export. The
 * constructor lays out the controls and connects the clicks; picking a radio button enables OK and
 * may suggest a file name. Each button's id is its index in languages_, which lets Language() turn
 * the checked id back into a name. The result is read from edFile and Language().
 */
#include "settings/fTranslateDlg.h"

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmTranslateDlg::TfrmTranslateDlg(QWidget* parent, const QString& caption, const QStringList& languages, bool import,
                                   const QString& folder)
    : TForm(parent, QStringLiteral("frmTranslateDlg")), languages_(languages), import_(import), folder_(folder)
{
    setProperty("NoTranslate", true);
    SetCaption(caption);
    auto* lay = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    auto* lbFile = new QLabel(QStringLiteral("File"), this);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    edFile->setMinimumWidth(320);
    lbFile->setBuddy(edFile);
    spFile = new QToolButton(this);
    spFile->setObjectName(QStringLiteral("spFile"));
    spFile->setText(QStringLiteral("..."));
    fileRow->addWidget(lbFile);
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(spFile);
    lay->addLayout(fileRow);

    rgrpLanguage = new QGroupBox(QStringLiteral("Select Language"), this);
    rgrpLanguage->setObjectName(QStringLiteral("rgrpLanguage"));
    auto* grid = new QGridLayout(rgrpLanguage);
    grpLanguage = new QButtonGroup(rgrpLanguage);
    // Three columns, filled top to bottom.
    const int rows = (int(languages.size()) + 2) / 3;
    // Rounding up keeps the grid within three columns: 7 languages give (7 + 2) / 3 = 3 rows, so
    // index 4 lands in row 1, column 1 and index 6 in row 0, column 2.
    for (int i = 0; i < languages.size(); ++i) {
        auto* b = new QRadioButton(languages[i], rgrpLanguage);
        b->setObjectName(QStringLiteral("rbLanguage_") + languages[i]);
        grpLanguage->addButton(b, i);
        grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    lay->addWidget(rgrpLanguage);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnCancel, mrCancel);
    // idClicked follows a click, not setChecked(), so a button checked from code leaves OK
    // disabled until rgrpLanguageClick() is called as well.
    connect(grpLanguage, &QButtonGroup::idClicked, this, [this] { CallGuarded([this] { rgrpLanguageClick(); }); });
    connect(spFile, &QToolButton::clicked, this, [this] { CallGuarded([this] { spFileClick(); }); });
    FormCreated();
}

QString TfrmTranslateDlg::Language() const
{
    // checkedId() is -1 while nothing is chosen, which the range test turns into an empty string.
    const int i = grpLanguage->checkedId();
    return i >= 0 && i < languages_.size() ? languages_[i] : QString();
}

void TfrmTranslateDlg::rgrpLanguageClick()
{
    btnOK->setEnabled(grpLanguage->checkedId() >= 0);
    // Only an empty field gets the suggestion, such as Lang_DE.txt for DE, so a name already typed
    // or picked is kept.
    if (btnOK->isEnabled() && edFile->text().isEmpty())
        edFile->setText(QStringLiteral("Lang_") + Language() + QStringLiteral(".txt"));
}

void TfrmTranslateDlg::spFileClick()
{
    // SelectFile works on a copy, and edFile changes only when it reports success.
    QString file = edFile->text();
    if (SelectFile(import_ ? TFileMode::Open : TFileMode::Save, windowTitle(), QStringLiteral("Text-Files (*.TXT)|*.txt"),
                   file, folder_, QStringLiteral(".txt")))
        edFile->setText(file);
}
