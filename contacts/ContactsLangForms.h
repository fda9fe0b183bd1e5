#pragma once
// The forms of the contacts folder that "Speichern Texte" writes into the language file.
void RegisterContactsLangForms();
