/*
 * Registers under the name "stock" a callback that lists the four stock dialogs for writing their
 * texts, each with a factory that creates the dialog on demand.
 */
#include "stock/StockLangForms.h"

#include "db/AppContext.h"
#include "db/LangFormRegistry.h"
#include "stock/fBauteil.h"
#include "stock/fKisteTausch.h"
#include "stock/fKisteTauschDlg.h"
#include "stock/fKisteTauschFach.h"

void RegisterStockLangForms()
{
    RegisterLangSaveForms(QStringLiteral("stock"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        // Read when the callback runs, not at registration, so the connection may be set up later.
        TZConnection* db = AppContext().DB;
        // The box-exchange dialog runs modally; a new one is written and freed.
        forms.push_back(
            LangTemporaryForm<TfrmKisteTausch>("TfrmKisteTausch", [main, db] { return new TfrmKisteTausch(main, db); }));
        forms.push_back(LangTemporaryForm<TfrmKisteTauschDlg>(
            "TfrmKisteTauschDlg", [main, db] { return new TfrmKisteTauschDlg(main, db); }));
        forms.push_back(LangTemporaryForm<TfrmBauteil>("TfrmBauteil", [main, db] { return new TfrmBauteil(main, db); }));
        // This dialog takes no connection, just its parent.
        forms.push_back(
            LangTemporaryForm<TfrmKisteTauschFach>("TfrmKisteTauschFach", [main] { return new TfrmKisteTauschFach(main); }));
    });
}
