#pragma once
// The uninstall dialog of the command-line mode "-uninstall". It deletes the
// settings file, the layout file and SQLite database it names, and the
// "*.sq3" files beside the executable; only files in the program's own
// places, and only after a confirmation that names every one of them.
#include "platform/forms/Form.h"

#include <QStringList>

class QPushButton;

// The files the uninstall would delete, in deletion order; skipped names
// (outside the program's places) go to the log.
QStringList UninstallFiles(const QStringList& arguments);

class TfrmUninstall : public TForm {
public:
    explicit TfrmUninstall(QWidget* parent = nullptr);
    QPushButton* btnYes;
    QPushButton* btnNo;
    QStringList Arguments;  // the command-line arguments (default: the program's)
    void btnYesClick();
};
