#include "settings/uLangSaveForms.h"

#include "devices/fEinzelgeratErz.h"
#include "documents/fVersNew.h"
#include "extras/MP3Page.h"
#include "extras/fCalcLCD.h"
#include "extras/fMP3Aend.h"
#include "extras/fMP3Integrieren.h"
#include "online/fNexarQuery.h"
#include "online/fTecDataOnline.h"
#include "online/fVersion.h"
#include "online/fWebShop.h"
#include "orders/fBestellAenderung.h"
#include "orders/fBestellDruck.h"
#include "orders/fBestellMin.h"
#include "orders/fExpBestNr.h"
#include "orders/fStatus.h"
#include "print/labels/fDruckEtikett.h"
#include "print/scan/fScaner.h"
#include "projects/fPPosTest.h"
#include "projects/fSchnell.h"
#include "common/fIntervall.h"
#include "common/fMemoEdit.h"
#include "contacts/fTelParam.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/fImportExport.h"
#include "documents/fBild.h"
#include "documents/fBildSize.h"
#include "extras/ExtrasPage.h"
#include "extras/fCalcR.h"
#include "extras/fCalcSmall.h"
#include "extras/fTermCustom.h"
#include "extras/fTermParam.h"
#include "parts/fAuswahl.h"
#include "parts/fBVerwandt.h"
#include "parts/fBauteilErzeuge.h"
#include "parts/fBauteilNeu.h"
#include "parts/fSuchTecDataInline.h"
#include "parts/fTecDataDef.h"
#include "parts/fTecDataShowInline.h"
#include "parts/fTypAuswahl.h"
#include "settings/fKonfig.h"
#include "settings/uLangForm.h"
#include "stock/fBauteil.h"
#include "stock/fKisteTausch.h"
#include "stock/fKisteTauschDlg.h"
#include "stock/fKisteTauschFach.h"

#include <QObject>

namespace {

void Free(QWidget* w) { delete w; }
void Keep(QWidget*) {}

template <class T>
TLangSaveForm Temporary(const char* name, std::function<T*()> make, const char* saveName = "")
{
    return {QString::fromLatin1(name), QString::fromLatin1(saveName), [make] { return static_cast<QWidget*>(make()); }, Free,
            {}};
}

// A tool window the program keeps in a form variable: made only when the
// variable is empty, and kept afterwards as if its button had made it.
template <class T>
TLangSaveForm Kept(const char* name, T*& variable, QWidget* owner, QObject* page)
{
    return {QString::fromLatin1(name), QString(),
            [&variable, owner, page] {
                if (!variable) {
                    variable = new T(owner);
                    QObject::connect(variable, &QObject::destroyed, page, [&variable] { variable = nullptr; });
                }
                return static_cast<QWidget*>(variable);
            },
            Keep, {}};
}

}  // namespace

std::vector<TLangSaveForm> ProgramLangSaveForms(QWidget* main)
{
    TZConnection* db = AppContext().DB;
    std::vector<TLangSaveForm> forms;
    forms.push_back(Temporary<TfrmBestellMin>("TfrmBestellMin", [main, db] { return new TfrmBestellMin(main, db); }));
    forms.push_back(Temporary<TfrmBild>("TfrmBild", [main] { return new TfrmBild(main); }));
    // The quantity check is freed before and after: a fresh one is written.
    forms.push_back(Temporary<TfrmPPosTest>("TfrmPPosTest", [main, db] {
        delete frmPPosTest;
        return new TfrmPPosTest(main, db);
    }));
    forms.push_back(Kept("TfrmDruckEtikett", frmDruckEtikett, main, main));
    forms.push_back(Temporary<TfrmImportExport>("TfrmImportExport", [main] { return new TfrmImportExport(main); }));
    forms.push_back(Temporary<TfrmTelParam>("TfrmTelParam", [main] { return new TfrmTelParam(main); }));
    // The box-exchange dialog runs modally; a new one is written and freed.
    forms.push_back(Temporary<TfrmKisteTausch>("TfrmKisteTausch", [main, db] { return new TfrmKisteTausch(main, db); }));
    forms.push_back(Temporary<TfrmStatus>("TfrmStatus", [main] { return new TfrmStatus(main); }));
    forms.push_back(Temporary<TfrmTypAuswahl>("TfrmTypAuswahl", [main] { return new TfrmTypAuswahl(main); }));
    forms.push_back(
        Temporary<TfrmKisteTauschDlg>("TfrmKisteTauschDlg", [main, db] { return new TfrmKisteTauschDlg(main, db); }));
    // The calculators the extras page keeps in its form variables.
    TExtrasPage* extras =
        main ? dynamic_cast<TExtrasPage*>(main->findChild<QObject*>(QStringLiteral("ExtrasPage"), Qt::FindDirectChildrenOnly))
             : nullptr;
    if (extras) {
        forms.push_back(Kept("TfrmCalcR", extras->frmCalcR, main, extras));
        forms.push_back(Kept("TfrmCalcLM317", extras->frmCalcLM317, main, extras));
    }
    // The quick entry registers itself in frmSchnell and stays, like its menu's window.
    forms.push_back({QStringLiteral("TfrmSchnell"), QString(),
                     [main, db] { return static_cast<QWidget*>(frmSchnell ? frmSchnell : new TfrmSchnell(main, db)); }, Keep,
                     {}});
    if (extras) {
        forms.push_back(Kept("TfrmCalcLCD", extras->frmCalcLCD, main, extras));
        forms.push_back(Kept("TfrmCalcLambda", extras->frmCalcLambda, main, extras));
    }
    forms.push_back(Temporary<TfrmExpBestNr>("TfrmExpBestNr", [main, db] { return new TfrmExpBestNr(main, db); }));
    forms.push_back(Temporary<TfrmAuswahl>("TfrmAuswahl", [main, db] { return new TfrmAuswahl(main, db); }));
    TLangSaveForm konfig = Temporary<TfrmKonfig>("TfrmKonfig", [main] { return new TfrmKonfig(main); });
    // After its own texts, those of its two param-row editors.
    konfig.Extra = [](QWidget* w, const QString& file) { static_cast<TfrmKonfig*>(w)->SaveLangForms(file); };
    forms.push_back(konfig);
    forms.push_back(Temporary<TfrmBauteil>("TfrmBauteil", [main, db] { return new TfrmBauteil(main, db); }));
    if (extras) forms.push_back(Kept("TfrmCalcURIP", extras->frmCalcURIP, main, extras));
    // Shown and freed before its timer can ask the server for anything.
    forms.push_back(Temporary<TfrmVersion>("TfrmVersion", [main, db] { return new TfrmVersion(main, db); }));
    forms.push_back(Temporary<TfrmBestellAenderung>("TfrmBestellAenderung", [main] { return new TfrmBestellAenderung(main); }));
    forms.push_back(Temporary<TfrmBestellDruck>("TfrmBestellDruck", [main, db] { return new TfrmBestellDruck(main, db); }));
    forms.push_back(Temporary<TfrmIntervall>("TfrmIntervall", [main] { return new TfrmIntervall(main); }));
    forms.push_back(Temporary<TfrmMemoEdit>("TfrmMemoEdit", [main] { return new TfrmMemoEdit(main); }));
    forms.push_back(
        Temporary<TfrmBauteilErzeuge>("TfrmBauteilErzeuge", [main, db] { return new TfrmBauteilErzeuge(main, db); }));
    if (AppContext().MP3Enabled && extras && extras->MP3) {
        TMP3Page* mp3 = extras->MP3;
        forms.push_back(Temporary<TfrmMP3Aend>("TfrmMP3Aend", [main] { return new TfrmMP3Aend(main); }));
        forms.push_back(
            Temporary<TfrmMP3Integrieren>("TfrmMP3Integrieren", [main, mp3] { return new TfrmMP3Integrieren(mp3, main); }));
    }
    forms.push_back(Temporary<TfrmVersNew>("TfrmVersNew", [main] { return new TfrmVersNew(main); }));
    forms.push_back(Temporary<TfrmTermParam>("TfrmTermParam", [main] { return new TfrmTermParam(main); }));
    forms.push_back(Temporary<TfrmTermCustom>("TfrmTermCustom", [main, db] { return new TfrmTermCustom(main, db); }));
    if (const auto& frame = PageServices().Contacts.NewContactsFrame)
        forms.push_back(Temporary<QWidget>(
            "TfrmAdrInline",
            [main, frame] {
                // A frame: shown as a window of its own for the time of writing.
                QWidget* f = frame(main);
                f->setWindowFlag(Qt::Window, true);
                return f;
            },
            "frmAdrInline_Lng"));
    forms.push_back(Temporary<TfrmSuchTecDataInline>(
        "TfrmSuchTecDataInline", [main] { return new TfrmSuchTecDataInline(main); }, "frmSuchTecDataInline_Lng"));
    forms.push_back(Temporary<TfrmTecDataShowInline>(
        "TfrmTecDataShowInline", [main] { return new TfrmTecDataShowInline(main); }, "frmTecDataShowInline_Lng"));
    forms.push_back(Temporary<TfrmKisteTauschFach>("TfrmKisteTauschFach", [main] { return new TfrmKisteTauschFach(main); }));
    forms.push_back(
        Temporary<TfrmEinzelgeratErz>("TfrmEinzelgeratErz", [main] { return new TfrmEinzelgeratErz(main); }));
    forms.push_back(Temporary<TfrmBildSize>("TfrmBildSize", [main] { return new TfrmBildSize(main); }));
    forms.push_back(Temporary<TfrmScaner>("TfrmScaner", [main] { return new TfrmScaner(main); }));
    forms.push_back(Temporary<TfrmTecDataDef>("TfrmTecDataDef", [main] { return new TfrmTecDataDef(main); }));
    // Without an order number the online dialogs start no query when shown.
    forms.push_back(Temporary<TfrmNexarQuery>("TfrmNexarQuery", [main, db] { return new TfrmNexarQuery(main, db); }));
    forms.push_back(Temporary<TfrmWebShop>("TfrmWebShop", [main, db] { return new TfrmWebShop(main, db); }));
    forms.push_back(
        Temporary<TfrmTecDataOnline>("TfrmTecDataOnline", [main, db] { return new TfrmTecDataOnline(main, db); }));
    forms.push_back(Temporary<TfrmBauteilNeu>("TfrmBauteilNeu", [main, db] { return new TfrmBauteilNeu(main, db); }));
    forms.push_back(Temporary<TfrmBVerwandt>("TfrmBVerwandt", [main, db] { return new TfrmBVerwandt(main, db); }));
    return forms;
}

void SaveLangSaveForm(const TLangSaveForm& entry, const QString& file)
{
    QWidget* form = entry.Acquire();
    if (!form) return;
    // Shown so that it builds everything it shows, but not drawn: the user sees no flicker.
    const bool wasVisible = form->isVisible();
    const bool offScreen = form->testAttribute(Qt::WA_DontShowOnScreen);
    if (!wasVisible) form->setAttribute(Qt::WA_DontShowOnScreen, true);
    struct TRelease {
        const TLangSaveForm& entry;
        QWidget* form;
        bool wasVisible, offScreen;
        ~TRelease()
        {
            form->hide();
            if (!wasVisible) form->setAttribute(Qt::WA_DontShowOnScreen, offScreen);
            entry.Release(form);
        }
    } release{entry, form, wasVisible, offScreen};
    form->show();
    const QString own = form->objectName();
    if (!entry.SaveName.isEmpty()) form->setObjectName(entry.SaveName);
    try {
        SaveLangForm(form, file);
    } catch (...) {
        form->setObjectName(own);
        throw;
    }
    form->setObjectName(own);
    if (entry.Extra) entry.Extra(form, file);
}
