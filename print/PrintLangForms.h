#pragma once
// The forms of the print folder that "Speichern Texte" writes into the language file.
void RegisterPrintLangForms();
