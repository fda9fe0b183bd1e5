#pragma once
// The forms of the orders folder that "Speichern Texte" writes into the language file.
void RegisterOrdersLangForms();
