#pragma once
// The forms of the extras folder that "Speichern Texte" writes into the language file.
void RegisterExtrasLangForms();
