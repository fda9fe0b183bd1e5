#pragma once
// The forms of the parts folder that "Speichern Texte" writes into the language file.
void RegisterPartsLangForms();
