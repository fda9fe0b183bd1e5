#pragma once
// The language choice of the translation editor's file exchange: a file name
// with a chooser and the language columns as a radio group. Never translated.
#include "platform/forms/Form.h"

#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmTranslateDlg : public TForm {
public:
    // import: the chooser asks for an existing file, else for a name in an existing folder.
    TfrmTranslateDlg(QWidget* parent, const QString& caption, const QStringList& languages, bool import,
                     const QString& folder);

    QLineEdit* edFile = nullptr;
    QToolButton* spFile = nullptr;
    QGroupBox* rgrpLanguage = nullptr;
    QButtonGroup* grpLanguage = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The chosen language, empty when none.
    QString Language() const;
    void rgrpLanguageClick();
    void spFileClick();

private:
    QStringList languages_;
    bool import_;
    QString folder_;
};
