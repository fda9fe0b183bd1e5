#include "online/OnlineLangForms.h"

#include "db/AppContext.h"
#include "db/LangFormRegistry.h"
#include "online/fNexarQuery.h"
#include "online/fTecDataOnline.h"
#include "online/fVersion.h"
#include "online/fWebShop.h"

void RegisterOnlineLangForms()
{
    RegisterLangSaveForms(QStringLiteral("online"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        TZConnection* db = AppContext().DB;
        // Shown and freed before its timer can ask the server for anything.
        forms.push_back(LangTemporaryForm<TfrmVersion>("TfrmVersion", [main, db] { return new TfrmVersion(main, db); }));
        // Without an order number the online dialogs start no query when shown.
        forms.push_back(
            LangTemporaryForm<TfrmNexarQuery>("TfrmNexarQuery", [main, db] { return new TfrmNexarQuery(main, db); }));
        forms.push_back(LangTemporaryForm<TfrmWebShop>("TfrmWebShop", [main, db] { return new TfrmWebShop(main, db); }));
        forms.push_back(LangTemporaryForm<TfrmTecDataOnline>(
            "TfrmTecDataOnline", [main, db] { return new TfrmTecDataOnline(main, db); }));
    });
}
