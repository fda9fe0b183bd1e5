/*
 * Registers a callback under "devices" that adds an entry for TfrmEinzelgeratErz to the form list
 * whenever it runs.
 */
#include "devices/DevicesLangForms.h"

#include "db/LangFormRegistry.h"
#include "devices/fEinzelgeratErz.h"

void RegisterDevicesLangForms()
{
    RegisterLangSaveForms(QStringLiteral("devices"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        forms.push_back(
            LangTemporaryForm<TfrmEinzelgeratErz>("TfrmEinzelgeratErz", [main] { return new TfrmEinzelgeratErz(main); }));
    });
}
