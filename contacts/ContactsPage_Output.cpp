// The outputs of the address book (copied blocks, phone list, contact list,
// mail and web links) and the dial buttons.
#include "contacts/ContactsPage.h"

#include "db/Navigate.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "contacts/fAdrInline.h"
#include "contacts/fTelParam.h"
#include "contacts/uAdr.h"
#include "contacts/uAdrPrint.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "print/templates/DataSetHtml.h"
#include "print/templates/PrintTemplate.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

// ---- copy, print, links -------------------------------------------------------------------

void TContactsPage::spAdrCpyClick()
{
    // Field access needs a current record, so a closed or empty address list ends the click before
    // the clipboard is touched.
    if (!qAdr->Active() || qAdr->IsEmpty()) return;
    // AdrCopyBlock gets a reader by column name instead of the dataset, so building the block
    // stays separate from the query.
    const QString block = AdrCopyBlock([this](const char* c) { return qAdr->FieldByName(QLatin1String(c))->AsString(); });
    // An empty block leaves the earlier clipboard content in place.
    if (!block.isEmpty()) QApplication::clipboard()->setText(block);
}

// Copies the current contact of the given frame. The frame comes in as a parameter because several
// frames have a contact query of their own, while the address is read from the page's shared qAdr.
void TContactsPage::spAdrKCpyClick(TfrmAdrInline* frame)
{
    if (!frame->qAdrK->Active() || frame->qAdrK->IsEmpty()) return;
    // The address part is optional: without a current address the second reader answers an empty
    // string for whatever column is asked, and the contact can still be copied.
    const bool hasAdr = qAdr->Active() && !qAdr->IsEmpty();
    const QString block = AdrKCopyBlock([frame](const char* c) { return frame->qAdrK->FieldByName(QLatin1String(c))->AsString(); },
                                        [this, hasAdr](const char* c) {
                                            return hasAdr ? qAdr->FieldByName(QLatin1String(c))->AsString() : QString();
                                        });
    if (!block.isEmpty()) QApplication::clipboard()->setText(block);
}

void TContactsPage::WriteDataSetHtml(TDataSet* ds, const QString& title, const QString& file)
{
    // The password columns never reach paper.
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (IsAdrSecretColumn(ds->Fields(i)->FieldName())) ds->Fields(i)->SetSecret(true);
    // The secret marks must be set before this call. This method does not take them back, so the
    // marks stay on the fields of the live dataset that was passed in.
    DataSetToHTML(ds, title, file);
}

// Prints the phone list that belongs to the clicked menu entry and returns the path of the written
// page, or an empty string when the list has no rows.
QString TContactsPage::mnAdrDruckClick(QAction* sender)
{
    TRACE(QStringLiteral("TfrmMain.mnAdrDruckClick"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor takes the wait cursor back on the early return and on an exception as well,
    // so the one override set above is matched by one restore.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // A sender that is neither of the two special entries selects the full list.
    const TPhoneListKind kind = sender == mnAdrPDruck    ? TPhoneListKind::Private
                                : sender == mnAdrNPDruck ? TPhoneListKind::NotPrivate
                                                         : TPhoneListKind::All;
    const QList<TPhoneRow> rows = PhoneListRows(AppContext().DB, kind);
    if (rows.isEmpty()) return {};
    // The tab caption and the label text make the title; the label loses its & mnemonic marks.
    // lbAdrTel must exist under tabAdr, since the lookup result is used without a test.
    const QString title = TabSheetCaption(tabAdr) + QStringLiteral(" - ") +
                          tabAdr->findChild<QLabel*>(QStringLiteral("lbAdrTel"))->text().remove(QLatin1Char('&'));
    const QString file = QDir(TempDir()).filePath(PhoneListFileName(title, kind));
    // The rows as a list of their own, printed by the same table page as every grid.
    TMemDataset list(QStringLiteral("qAdrTel"));
    // The order here must match the values array below, and the loop there counts to 5: a new
    // column needs a change in these three places.
    const char* columns[] = {"Bezeichnung", "Firma", "Name", "Telefon", "EMail"};
    for (const char* c : columns) list.AddFieldDef(QLatin1String(c), TFieldType::ftString, 1000);
    list.CreateTable();
    for (const char* c : columns) {
        // A column takes over the caption it has in the address query. If that query is closed or
        // lacks the column, the list keeps its own label.
        TField* own = qAdr->Active() ? qAdr->FindField(QLatin1String(c)) : nullptr;
        if (own) list.FieldByName(QLatin1String(c))->SetDisplayLabel(own->DisplayLabel());
    }
    for (const TPhoneRow& r : rows) {
        list.Append();
        const QString values[] = {r.Bezeichnung, r.Firma, r.Name, r.Telefon, r.EMail};
        for (int i = 0; i < 5; ++i) list.FieldByName(QLatin1String(columns[i]))->SetAsString(values[i]);
        list.Post();
    }
    // After the appends the cursor stands on the last row, so it goes back to the first before the
    // list is handed on.
    list.First();
    DataSetToHTML(&list, title, file);
    OpenPrintedPage(file);
    return file;
}

void TContactsPage::popAdrPopup()
{
    // The queries below read the database and not the edit buffers, so pending input is posted
    // first. A refused post, for instance with no Bezeichnung, ends the method before the menu
    // entries are updated.
    if (qAdr->IsEditing()) qAdr->Post();
    if (frmKontakte->qAdrK->IsEditing()) frmKontakte->qAdrK->Post();
    // Tells whether a query finds a row. The limit is added after the SQL is set, so one row at
    // the most is fetched.
    auto any = [](const QString& sql, const QList<QPair<QString, QVariant>>& params) {
        auto q = CreateROQuery(AppContext().DB);
        q->SQL.SetText(sql);
        for (const auto& p : params) q->ParamByName(p.first)->SetValue(p.second);
        SQLAddLimit1RO(*q, AppContext().DB->Kind());
        q->Open();
        return !q->IsEmpty();
    };
    // In SQL a NULL column does not satisfy a <> test, so an unset number drops out and one filled
    // number of the three is enough.
    mnAdrDruck->setEnabled(any(QStringLiteral("SELECT ID FROM adr WHERE \n     ((Telefon <> :Telefon)\n  OR (Telefon2 <> :Telefon)\n"
                                              "  OR (Mobil <> :Telefon))"),
                               {{QStringLiteral("Telefon"), QStringLiteral("")}}));
    // Looks for a phone number among the records with the given Privat value and stops at the
    // first hit. An address without numbers is followed by a query on its contacts: with scan(1),
    // one private contact that has a Mobil entry enables the private list.
    auto scan = [&](int privat) {
        auto a = CreateROQuery(AppContext().DB);
        a->SQL.SetText(QStringLiteral("SELECT ID, Telefon, Telefon2, Mobil FROM adr \nWHERE (ID_ID IS NULL OR ID_ID=0) AND Privat=") +
                       QString::number(privat));
        a->Open();
        for (a->First(); !a->Eof(); a->Next()) {
            // The fields are read by position, so the SELECT must keep ID at 0 and the three
            // numbers at 1 to 3.
            if (!a->Fields(1)->AsString().isEmpty() || !a->Fields(2)->AsString().isEmpty() || !a->Fields(3)->AsString().isEmpty())
                return true;
            if (any(QStringLiteral("SELECT Telefon, Telefon2, Mobil FROM adr\nWHERE (ID_ID=:idid) AND Privat=") +
                        QString::number(privat) +
                        QStringLiteral("\n AND ((NOT Telefon IS NULL AND Telefon <> :Telefon)\n  OR (NOT Telefon2 IS NULL AND "
                                       "Telefon2 <> :Telefon)\n  OR (NOT Mobil IS NULL AND Mobil <> :Telefon))"),
                    {{QStringLiteral("idid"), a->Fields(0)->AsLargeInt()}, {QStringLiteral("Telefon"), QStringLiteral("")}}))
                return true;
        }
        return false;
    };
    mnAdrPDruck->setEnabled(scan(1));
    mnAdrNPDruck->setEnabled(scan(0));
}

void TContactsPage::spMailClick(const QString& address)
{
    // Blanks around the address are cut, and an address of blanks alone opens nothing.
    if (!address.trimmed().isEmpty()) OpenUrl(QStringLiteral("mailto:") + address.trimmed());
}

void TContactsPage::spInternetClick(const QString& url)
{
    QString t = url;
    if (t.isEmpty()) return;
    static const QString ph = QStringLiteral("<BESTELLNR>");
    // The order number placeholder goes only when text stands before it: at index 9 it is removed,
    // at index 3 it stays, and -1 for not found fails the test too.
    if (t.indexOf(ph) >= 6) t.remove(ph);
    if (!t.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive) && !t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        t = QStringLiteral("http://") + t;
    OpenUrl(t);
}

// ---- dialling -----------------------------------------------------------------------------

void TContactsPage::InstallTelMenu(QToolButton* button)
{
    // Qt emits customContextMenuRequested only under this policy.
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QToolButton::customContextMenuRequested, this, [this, button](const QPoint&) {
        // The menu is shared by the dial buttons, so the button it was opened from is remembered
        // for mnTelKonfigClick, which places its dialog there.
        popTelButton = button;
        popTel->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
}

void TContactsPage::DialButton(QToolButton* button, const QString& number, const QString& name)
{
    // A failed dial releases the pressed button again. The blocker keeps setChecked from sending
    // toggled, so no slot takes the release for a user action.
    if (!Dialer.DialNumber(number, name)) {
        const QSignalBlocker block(button);
        button->setChecked(false);
    }
}

void TContactsPage::ReleaseDialButtons()
{
    for (QToolButton* b : {spTel1, spTel2, spTelMob}) {
        const QSignalBlocker block(b);
        b->setChecked(false);
    }
}

void TContactsPage::mnTelKonfigClick()
{
    TRACE(QStringLiteral("TfrmMain.mnTelKonfigClick"));
    TfrmTelParam dlg(AppContext().MainWindow);
    dlg.SetValues(Dialer.Settings);
    // Without a remembered button the dialog opens below the first dial button.
    QToolButton* at = popTelButton ? popTelButton : spTel1;
    dlg.move(at->mapToGlobal(QPoint(0, at->height())));
    // Cleared before the dialog runs, so a later call that did not come through the menu does not
    // reuse this button.
    popTelButton = nullptr;
    if (dlg.ShowModal() != mrOK) return;
    // The dialer takes the new settings at once, even when no ini file is available to store them.
    // Leaving the dialog without OK changes nothing.
    Dialer.Settings = dlg.Values();
    if (IniFile)
        WriteDialSettings(IniFile(), Dialer.Settings, [](const QString& t) { AppContext().AddLogMsg(t, 0, 0); });
}
