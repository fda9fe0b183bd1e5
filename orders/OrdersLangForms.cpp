/*
 * Offers the language file writer the five dialogs of this folder as temporary forms: the
 * registered callback appends one entry per dialog, its class name with a lambda that creates it.
 */
#include "orders/OrdersLangForms.h"

#include "db/AppContext.h"
#include "db/LangFormRegistry.h"
#include "orders/fBestellAenderung.h"
#include "orders/fBestellDruck.h"
#include "orders/fBestellMin.h"
#include "orders/fExpBestNr.h"
#include "orders/fStatus.h"

void RegisterOrdersLangForms()
{
    RegisterLangSaveForms(QStringLiteral("orders"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        // Looked up when the callback runs, not at registration; the factories copy the pointers,
        // so they stay usable after it returns.
        TZConnection* db = AppContext().DB;
        forms.push_back(
            LangTemporaryForm<TfrmBestellMin>("TfrmBestellMin", [main, db] { return new TfrmBestellMin(main, db); }));
        forms.push_back(LangTemporaryForm<TfrmStatus>("TfrmStatus", [main] { return new TfrmStatus(main); }));
        forms.push_back(
            LangTemporaryForm<TfrmExpBestNr>("TfrmExpBestNr", [main, db] { return new TfrmExpBestNr(main, db); }));
        forms.push_back(LangTemporaryForm<TfrmBestellAenderung>(
            "TfrmBestellAenderung", [main] { return new TfrmBestellAenderung(main); }));
        forms.push_back(
            LangTemporaryForm<TfrmBestellDruck>("TfrmBestellDruck", [main, db] { return new TfrmBestellDruck(main, db); }));
    });
}
