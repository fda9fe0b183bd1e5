/*
 * Asks which tags to change for a set of rows and leaves the answer in its public check boxes and
 * edits, which the caller reads after exec. Typing into a field ticks its box through the change
 * handlers, and each of them ends in chkClick, which corrects the artist and album ticks and
 * enables OK. Prefilling the fields from code ticks boxes as well, so a caller has to untick them
 * and call chkClick before showing the dialog.
 */
#include "extras/fMP3Aend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

TfrmMP3Aend::TfrmMP3Aend(QWidget* owner) : TForm(owner, QStringLiteral("frmMP3Aend"))
{
    setWindowTitle(QStringLiteral("MP3 globale Änderungen"));
    auto* g = new QGridLayout(this);
    auto check = [this](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        // clicked is sent for the user's clicks and not for setChecked, so the corrections in
        // chkClick do not call it again.
        connect(c, &QCheckBox::clicked, this, [this] { chkClick(); });
        return c;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(260);
        return e;
    };
    chkArtist = check("chkArtist", QStringLiteral("Artist"));
    chkAlbum = check("chkAlbum", QStringLiteral("Album"));
    chkJahr = check("chkJahr", QStringLiteral("Jahr"));
    chkGenre = check("chkGenre", QStringLiteral("Genre"));
    chkComment = check("chkComment", QStringLiteral("Leere MP3 Bemerkung (Comment)"));
    edArtist = edit("edArtist");
    edAlbum = edit("edAlbum");
    edJahr = edit("edJahr");
    cboGenre = new QComboBox(this);
    cboGenre->setObjectName(QStringLiteral("cboGenre"));
    cboGenre->setEditable(true);
    cboGenre->setMaxVisibleItems(16);
    g->addWidget(chkArtist, 0, 0);
    g->addWidget(edArtist, 0, 1);
    g->addWidget(chkAlbum, 1, 0);
    g->addWidget(edAlbum, 1, 1);
    g->addWidget(chkJahr, 2, 0);
    g->addWidget(edJahr, 2, 1);
    g->addWidget(chkGenre, 3, 0);
    g->addWidget(cboGenre, 3, 1);
    g->addWidget(chkComment, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAbort = new QPushButton(QStringLiteral("Abbruch"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbort);
    g->addLayout(buttons, 5, 0, 1, 2);
    // The number given to done is what exec returns: 1 for OK, 2 for Abbruch.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnAbort, &QPushButton::clicked, this, [this] { done(2); });
    connect(edArtist, &QLineEdit::textChanged, this, [this] { edArtistChange(); });
    connect(edAlbum, &QLineEdit::textChanged, this, [this] { edAlbumChange(); });
    connect(edJahr, &QLineEdit::textChanged, this, [this] { edJahrChange(); });
    connect(cboGenre, &QComboBox::currentTextChanged, this, [this] { cboGenreChange(); });
    chkClick();
}

void TfrmMP3Aend::chkClick()
{
    // An empty artist or album cannot be ticked. Year and genre have no such rule: ticked with
    // empty text, they mean that the field is to be emptied.
    if (edArtist->text().isEmpty()) chkArtist->setChecked(false);
    if (edAlbum->text().isEmpty()) chkAlbum->setChecked(false);
    btnOK->setEnabled(chkAlbum->isChecked() || chkArtist->isChecked() || chkGenre->isChecked() || chkJahr->isChecked() ||
                      chkComment->isChecked());
}

void TfrmMP3Aend::edArtistChange()
{
    chkArtist->setChecked(!edArtist->text().isEmpty());
    chkClick();
}

void TfrmMP3Aend::edAlbumChange()
{
    chkAlbum->setChecked(!edAlbum->text().isEmpty());
    chkClick();
}

void TfrmMP3Aend::edJahrChange()
{
    // Ticked even when the text has just been deleted, unlike artist and album, because an empty
    // year is a valid change.
    chkJahr->setChecked(true);
    chkClick();
}

void TfrmMP3Aend::cboGenreChange()
{
    // Filling the editable box also gets here, since the first item added becomes the current
    // text.
    chkGenre->setChecked(true);
    chkClick();
}
