#pragma once
// The forms of the devices folder that "Speichern Texte" writes into the language file.
void RegisterDevicesLangForms();
