/*
 * Lists two print forms under the key "print" for the language save: the existing label form, and
 * the scanner form through a factory lambda.
 */
#include "print/PrintLangForms.h"

#include "db/LangFormRegistry.h"
#include "print/labels/fDruckEtikett.h"
#include "print/scan/fScaner.h"

void RegisterPrintLangForms()
{
    RegisterLangSaveForms(QStringLiteral("print"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        forms.push_back(LangKeptForm("TfrmDruckEtikett", frmDruckEtikett, main, main));
        forms.push_back(LangTemporaryForm<TfrmScaner>("TfrmScaner", [main] { return new TfrmScaner(main); }));
    });
}
