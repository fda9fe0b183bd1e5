#include "contacts/ContactsLangForms.h"

#include "contacts/fTelParam.h"
#include "db/LangFormRegistry.h"
#include "db/PageServices.h"

void RegisterContactsLangForms()
{
    RegisterLangSaveForms(QStringLiteral("contacts"), [](QWidget* main, std::vector<TLangSaveForm>& forms) {
        forms.push_back(LangTemporaryForm<TfrmTelParam>("TfrmTelParam", [main] { return new TfrmTelParam(main); }));
        // The contacts frame of the address book, when the book is built.
        if (const auto& frame = PageServices().Contacts.NewContactsFrame)
            forms.push_back(LangTemporaryForm<QWidget>(
                "TfrmAdrInline",
                [main, frame] {
                    // A frame: shown as a window of its own for the time of writing.
                    QWidget* f = frame(main);
                    f->setWindowFlag(Qt::Window, true);
                    return f;
                },
                "frmAdrInline_Lng"));
    });
}
