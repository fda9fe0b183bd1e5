#pragma once
// The forms "Speichern Texte" writes into the language file after the text
// list and the main window, in their order: each is made (or, when the
// program keeps it and it exists, taken), shown so that it builds all its
// texts, written, hidden, and then freed unless the program keeps it.
#include "db/LangFormRegistry.h"

#include <vector>

class QWidget;

// The program's forms in the order of the language file: the settings' own and
// those every feature registered (db/LangFormRegistry.h); main: the main window.
std::vector<TLangSaveForm> ProgramLangSaveForms(QWidget* main);

// Writes one entry into the file (shown, written, hidden, released).
void SaveLangSaveForm(const TLangSaveForm& entry, const QString& file);
