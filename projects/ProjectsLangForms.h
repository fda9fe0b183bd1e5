#pragma once
// The forms of the projects folder that "Speichern Texte" writes into the language file.
void RegisterProjectsLangForms();
