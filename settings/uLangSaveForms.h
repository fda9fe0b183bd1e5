#pragma once
// The forms "Speichern Texte" writes into the language file after the text
// list and the main window, in their order: each is made (or, when the
// program keeps it and it exists, taken), shown so that it builds all its
// texts, written, hidden, and then freed unless the program keeps it.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

struct TLangSaveForm {
    QString ClassName;
    // Written under this name instead of the form's own (frames shown in several forms).
    QString SaveName;
    // The form to write: made with the main window as owner, or the kept one.
    std::function<QWidget*()> Acquire;
    // After writing: frees a temporary form, leaves a kept one.
    std::function<void(QWidget*)> Release;
    // Writes more texts into the same file (the settings dialog's two list editors).
    std::function<void(QWidget*, const QString& file)> Extra;
};

// The program's forms in the order of the language file; main: the main window.
std::vector<TLangSaveForm> ProgramLangSaveForms(QWidget* main);

// Writes one entry into the file (shown, written, hidden, released).
void SaveLangSaveForm(const TLangSaveForm& entry, const QString& file);
