#pragma once
// Every feature registers the forms it writes into the language file
// (db/LangFormRegistry.h); the shell calls this when it builds its pages.
void RegisterFeatureLangForms();
