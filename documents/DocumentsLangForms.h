#pragma once
// The forms of the documents folder that "Speichern Texte" writes into the language file.
void RegisterDocumentsLangForms();
