#include "projects/ProjectsLangForms.h"

#include "db/AppContext.h"
#include "db/LangFormRegistry.h"
#include "projects/fPPosStockCheck.h"
#include "projects/fSchnell.h"

void RegisterProjectsLangForms()
{
    RegisterLangSaveForms(QStringLiteral("projects"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        TZConnection* db = AppContext().DB;
        // The quantity check is freed before and after: a fresh one is written.
        forms.push_back(LangTemporaryForm<TfrmPPosTest>("TfrmPPosTest", [main, db] {
            delete frmPPosTest;
            return new TfrmPPosTest(main, db);
        }));
        // The quick entry registers itself in frmSchnell and stays, like its menu's window.
        forms.push_back({QStringLiteral("TfrmSchnell"), QString(),
                         [main, db] { return static_cast<QWidget*>(frmSchnell ? frmSchnell : new TfrmSchnell(main, db)); },
                         [](QWidget*) {}, {}});
    });
}
