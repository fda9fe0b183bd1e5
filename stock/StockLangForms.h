#pragma once
// The forms of the stock folder that "Speichern Texte" writes into the language file.
void RegisterStockLangForms();
