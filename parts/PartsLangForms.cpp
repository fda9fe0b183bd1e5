/*
 * Registers, under the key "parts", a function that lists the dialogs and frames of the parts
 * folder, each as a class name with a factory that creates it on demand.
 */
#include "parts/PartsLangForms.h"

#include "db/AppContext.h"
#include "db/LangFormRegistry.h"
#include "parts/fAuswahl.h"
#include "parts/fBVerwandt.h"
#include "parts/fBauteilErzeuge.h"
#include "parts/fBauteilNeu.h"
#include "parts/fSuchTecDataInline.h"
#include "parts/fTecDataDef.h"
#include "parts/fTecDataShowInline.h"
#include "parts/fTypAuswahl.h"

void RegisterPartsLangForms()
{
    // Registration only stores this function. The factories capture main and db by value, because
    // they go back to the caller in forms and run after the function has returned.
    RegisterLangSaveForms(QStringLiteral("parts"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        // Read when the list is asked for, so registering needs no database connection yet.
        TZConnection* db = AppContext().DB;
        forms.push_back(LangTemporaryForm<TfrmTypAuswahl>("TfrmTypAuswahl", [main] { return new TfrmTypAuswahl(main); }));
        forms.push_back(LangTemporaryForm<TfrmAuswahl>("TfrmAuswahl", [main, db] { return new TfrmAuswahl(main, db); }));
        forms.push_back(LangTemporaryForm<TfrmBauteilErzeuge>(
            "TfrmBauteilErzeuge", [main, db] { return new TfrmBauteilErzeuge(main, db); }));
        // Frames shown in several forms: written under their fixed names.
        forms.push_back(LangTemporaryForm<TfrmSuchTecDataInline>(
            "TfrmSuchTecDataInline", [main] { return new TfrmSuchTecDataInline(main); }, "frmSuchTecDataInline_Lng"));
        forms.push_back(LangTemporaryForm<TfrmTecDataShowInline>(
            "TfrmTecDataShowInline", [main] { return new TfrmTecDataShowInline(main); }, "frmTecDataShowInline_Lng"));
        forms.push_back(LangTemporaryForm<TfrmTecDataDef>("TfrmTecDataDef", [main] { return new TfrmTecDataDef(main); }));
        forms.push_back(
            LangTemporaryForm<TfrmBauteilNeu>("TfrmBauteilNeu", [main, db] { return new TfrmBauteilNeu(main, db); }));
        forms.push_back(
            LangTemporaryForm<TfrmBVerwandt>("TfrmBVerwandt", [main, db] { return new TfrmBVerwandt(main, db); }));
    });
}
