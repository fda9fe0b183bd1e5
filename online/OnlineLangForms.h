#pragma once
// The forms of the online folder that "Speichern Texte" writes into the language file.
void RegisterOnlineLangForms();
