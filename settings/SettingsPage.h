#pragma once
// Settings and translation; reached through the settings button, no tab of its
// own, and the "Übersetzung" box of the Info page.
#include <QObject>
#include <QString>
#include <functional>

class QPushButton;
class QWidget;
class TfrmTranslate;

// The pictures of the window's buttons as one strip, saved as a BMP file; false when it has none.
bool SaveButtonStrip(QWidget* window, const QString& fileName);

class TSettingsPage : public QObject {
public:
    // window: the main window, owner of the settings dialog; it is closed when
    // the user ends the program from the dialog's restart message.
    TSettingsPage(QWidget* window);

    void btnKonfigClick();

    // The group box "Übersetzung" with the language load and save buttons, added to the Info page.
    void BuildLanguageBox(QWidget* infoPage);
    // withDialog false: no file is asked for and the language file becomes empty.
    void btnLangLoadClick(bool withDialog);
    // Writes every text of the program as it stands into "Lang_Save.txt" in the temporary folder.
    void btnLangSaveClick();
    QString LangSaveFileName() const;
    // The single translation table editor, made on first use and kept.
    void btnLangTranslateClick();
    TfrmTranslate* frmTranslate = nullptr;

    // The running program's language files ([Programm] LanguageFile, LanguageFile2).
    std::function<QString*()> LanguageFile;
    std::function<QString()> LanguageFile2;

    QPushButton* btnLangLoad = nullptr;
    QPushButton* btnLangSave = nullptr;
    QPushButton* btnLangTranslate = nullptr;

private:
    QWidget* window_;
};
