/*
 * Gives the registry one callback under the key "documents" that appends three form entries, each
 * with a factory that creates its form with the main window as owner when it is called.
 */
#include "documents/DocumentsLangForms.h"

#include "db/LangFormRegistry.h"
#include "documents/fBild.h"
#include "documents/fBildSize.h"
#include "documents/fVersNew.h"

void RegisterDocumentsLangForms()
{
    RegisterLangSaveForms(QStringLiteral("documents"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        forms.push_back(LangTemporaryForm<TfrmBild>("TfrmBild", [main] { return new TfrmBild(main); }));
        forms.push_back(LangTemporaryForm<TfrmVersNew>("TfrmVersNew", [main] { return new TfrmVersNew(main); }));
        forms.push_back(LangTemporaryForm<TfrmBildSize>("TfrmBildSize", [main] { return new TfrmBildSize(main); }));
    });
}
