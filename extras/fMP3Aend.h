#pragma once
// The dialog of global changes "MP3 globale Änderungen": artist, album, year
// or genre set, or the comment emptied, for every listed row.
#include "platform/forms/Form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmMP3Aend : public TForm {
public:
    explicit TfrmMP3Aend(QWidget* owner);

    QCheckBox *chkArtist = nullptr, *chkAlbum = nullptr, *chkJahr = nullptr, *chkGenre = nullptr, *chkComment = nullptr;
    QLineEdit *edArtist = nullptr, *edAlbum = nullptr, *edJahr = nullptr;
    QComboBox* cboGenre = nullptr;
    QPushButton *btnOK = nullptr, *btnAbort = nullptr;

    // Every box click: artist and album only with text; OK only with a box ticked.
    void chkClick();
    void edArtistChange();
    void edAlbumChange();
    void edJahrChange();
    void cboGenreChange();
};
