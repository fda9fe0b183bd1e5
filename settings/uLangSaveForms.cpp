#include "settings/uLangSaveForms.h"

#include "common/fIntervall.h"
#include "common/fMemoEdit.h"
#include "db/AppContext.h"
#include "db/fImportExport.h"
#include "settings/fKonfig.h"
#include "settings/uLangForm.h"

#include <QStringList>
#include <algorithm>

namespace {

// The order of the forms in the language file, kept from file to file so that
// a changed text is easy to find by comparing two files. A form not named here
// comes after these, in the order its feature registered it.
const char* const kLangSaveFormOrder[] = {
    "TfrmBestellMin", "TfrmBild", "TfrmPPosTest", "TfrmDruckEtikett", "TfrmImportExport", "TfrmTelParam",
    "TfrmKisteTausch", "TfrmStatus", "TfrmTypAuswahl", "TfrmKisteTauschDlg", "TfrmCalcR", "TfrmCalcLM317",
    "TfrmSchnell", "TfrmCalcLCD", "TfrmCalcLambda", "TfrmExpBestNr", "TfrmAuswahl", "TfrmKonfig", "TfrmBauteil",
    "TfrmCalcURIP", "TfrmVersion", "TfrmBestellAenderung", "TfrmBestellDruck", "TfrmIntervall", "TfrmMemoEdit",
    "TfrmBauteilErzeuge", "TfrmMP3Aend", "TfrmMP3Integrieren", "TfrmVersNew", "TfrmTermParam", "TfrmTermCustom",
    "TfrmAdrInline", "TfrmSuchTecDataInline", "TfrmTecDataShowInline", "TfrmKisteTauschFach", "TfrmEinzelgeratErz",
    "TfrmBildSize", "TfrmScaner", "TfrmTecDataDef", "TfrmNexarQuery", "TfrmWebShop", "TfrmTecDataOnline",
    "TfrmBauteilNeu", "TfrmBVerwandt",
};

int LangSaveFormRank(const QString& className)
{
    static const QStringList order = [] {
        QStringList l;
        for (const char* name : kLangSaveFormOrder) l << QString::fromLatin1(name);
        return l;
    }();
    const int i = order.indexOf(className);
    return i < 0 ? int(order.size()) : i;
}

// The forms below the features and the settings' own.
void AddSettingsLangSaveForms(QWidget* main, std::vector<TLangSaveForm>& forms)
{
    forms.push_back(LangTemporaryForm<TfrmImportExport>("TfrmImportExport", [main] { return new TfrmImportExport(main); }));
    TLangSaveForm konfig = LangTemporaryForm<TfrmKonfig>("TfrmKonfig", [main] { return new TfrmKonfig(main); });
    // After its own texts, those of its two param-row editors.
    konfig.Extra = [](QWidget* w, const QString& file) { static_cast<TfrmKonfig*>(w)->SaveLangForms(file); };
    forms.push_back(konfig);
    forms.push_back(LangTemporaryForm<TfrmIntervall>("TfrmIntervall", [main] { return new TfrmIntervall(main); }));
    forms.push_back(LangTemporaryForm<TfrmMemoEdit>("TfrmMemoEdit", [main] { return new TfrmMemoEdit(main); }));
}

}  // namespace

std::vector<TLangSaveForm> ProgramLangSaveForms(QWidget* main)
{
    std::vector<TLangSaveForm> forms;
    AddSettingsLangSaveForms(main, forms);
    for (TLangSaveForm& f : RegisteredLangSaveForms(main)) forms.push_back(std::move(f));
    std::stable_sort(forms.begin(), forms.end(), [](const TLangSaveForm& a, const TLangSaveForm& b) {
        return LangSaveFormRank(a.ClassName) < LangSaveFormRank(b.ClassName);
    });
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
