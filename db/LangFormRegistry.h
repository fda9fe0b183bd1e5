#pragma once
// The forms "Speichern Texte" writes into the language file, offered by the
// feature that owns them: each feature folder registers one offer that, when
// the file is written, adds its forms (those it has at that moment). The
// writer (settings/uLangSaveForms.cpp) walks the offers and so names no
// dialog of another feature. The features register once, from the shell,
// before the first window is shown; a second registration of a feature
// replaces its first.
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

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

// Adds the feature's forms; main: the main window.
using TLangFormOffer = std::function<void(QWidget* main, std::vector<TLangSaveForm>& forms)>;

void RegisterLangSaveForms(const QString& feature, TLangFormOffer offer);
// Every registered feature's forms, the features in the order they first registered.
std::vector<TLangSaveForm> RegisteredLangSaveForms(QWidget* main);

// A form made for the writing and freed afterwards.
template <class T>
TLangSaveForm LangTemporaryForm(const char* name, std::function<T*()> make, const char* saveName = "")
{
    return {QString::fromLatin1(name), QString::fromLatin1(saveName), [make] { return static_cast<QWidget*>(make()); },
            [](QWidget* w) { delete w; }, {}};
}

// A tool window the program keeps in a form variable: made only when the
// variable is empty, and kept afterwards as if its button had made it.
template <class T>
TLangSaveForm LangKeptForm(const char* name, T*& variable, QWidget* owner, QObject* page)
{
    return {QString::fromLatin1(name), QString(),
            [&variable, owner, page] {
                if (!variable) {
                    variable = new T(owner);
                    QObject::connect(variable, &QObject::destroyed, page, [&variable] { variable = nullptr; });
                }
                return static_cast<QWidget*>(variable);
            },
            [](QWidget*) {}, {}};
}
