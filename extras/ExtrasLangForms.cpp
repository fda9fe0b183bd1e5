/*
 * Registers a callback that lists the forms of this folder whose texts go into the language file.
 * The calculators are reported through the page's own form variables, while the MP3 and terminal
 * forms are supplied as factories that create one when needed. Without an extras page only the two
 * terminal forms are listed.
 */
#include "extras/ExtrasLangForms.h"

#include "db/AppContext.h"
#include "db/LangFormRegistry.h"
#include "extras/ExtrasPage.h"
#include "extras/MP3Page.h"
#include "extras/fCalcLCD.h"
#include "extras/fCalcR.h"
#include "extras/fCalcSmall.h"
#include "extras/fMP3Aend.h"
#include "extras/fMP3Integrieren.h"
#include "extras/fTermCustom.h"
#include "extras/fTermParam.h"

void RegisterExtrasLangForms()
{
    RegisterLangSaveForms(QStringLiteral("extras"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        // Read inside the callback, so the connection is the one set when the list is asked for,
        // not the one at registration.
        TZConnection* db = AppContext().DB;
        // The calculators the extras page keeps in its form variables.
        TExtrasPage* extras = main ? dynamic_cast<TExtrasPage*>(main->findChild<QObject*>(QStringLiteral("ExtrasPage"),
                                                                                          Qt::FindDirectChildrenOnly))
                                   : nullptr;
        if (extras) {
            // The page creates these windows on the first click, so a variable may still be null
            // here.
            forms.push_back(LangKeptForm("TfrmCalcR", extras->frmCalcR, main, extras));
            forms.push_back(LangKeptForm("TfrmCalcLM317", extras->frmCalcLM317, main, extras));
            forms.push_back(LangKeptForm("TfrmCalcLCD", extras->frmCalcLCD, main, extras));
            forms.push_back(LangKeptForm("TfrmCalcLambda", extras->frmCalcLambda, main, extras));
            forms.push_back(LangKeptForm("TfrmCalcURIP", extras->frmCalcURIP, main, extras));
        }
        // The import form needs the page object itself, so MP3 being enabled is not enough.
        if (AppContext().MP3Enabled && extras && extras->MP3) {
            TMP3Page* mp3 = extras->MP3;
            forms.push_back(LangTemporaryForm<TfrmMP3Aend>("TfrmMP3Aend", [main] { return new TfrmMP3Aend(main); }));
            forms.push_back(LangTemporaryForm<TfrmMP3Integrieren>(
                "TfrmMP3Integrieren", [main, mp3] { return new TfrmMP3Integrieren(mp3, main); }));
        }
        forms.push_back(LangTemporaryForm<TfrmTermParam>("TfrmTermParam", [main] { return new TfrmTermParam(main); }));
        forms.push_back(
            LangTemporaryForm<TfrmTermCustom>("TfrmTermCustom", [main, db] { return new TfrmTermCustom(main, db); }));
    });
}
