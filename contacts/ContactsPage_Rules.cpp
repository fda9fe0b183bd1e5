// The contacts page's record rules: duplicates, checks before a save, the questions and checks before a delete.
#include "contacts/ContactsPage.h"
#include "db/AppEvents.h"
#include "settings/uCodedText.h"
#include "contacts/AdrPosMove.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "orders/OrderGridDraw.h"
#include "parts/fTecDataShowInline.h"
#include "parts/uBauteil.h"

#include "common/GridContext.h"
#include "common/FieldTexts.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "contacts/AdrWidgets.h"
#include "contacts/fAdrInline.h"
#include "contacts/fTelParam.h"
#include "contacts/uAdr.h"
#include "contacts/uAdrPrint.h"
#include "print/templates/PrintButton.h"
#include "common/GridEditors.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "db/Navigate.h"
#include "platform/db/Field.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/uLookup.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QToolButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace adrui;

// ---- record rules ---------------------------------------------------------------------

void TContactsPage::DuplicateCheck(TDataSet* ds, qint64 parentId)
{
    // Asks about a record with the same Bezeichnung on the same level. The method returns normally
    // when there is none or the user does not answer Yes, and the post goes on. With Yes it queues
    // the cancel and the jump to the existing record, then stops the post with Abort.
    auto q = CreateROQuery(AppContext().DB);
    // With a parent the search covers that address's contacts, otherwise the top-level addresses,
    // whose ID_ID is NULL or 0. The name is bound as a parameter, so quotes in it do no harm to
    // the SQL.
    q->SQL.SetText(parentId > 0 ? QStringLiteral("SELECT ID FROM adr WHERE ID_ID=") + QString::number(parentId) +
                                      QStringLiteral("\n AND Bezeichnung = :Bez")
                                : QStringLiteral("SELECT ID FROM adr WHERE (ID_ID IS NULL OR ID_ID=0) AND Bezeichnung = :Bez"));
    q->ParamByName(QStringLiteral("Bez"))->SetValue(ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
    q->Open();
    if (q->IsEmpty()) return;
    const qint64 existing = q->Fields(0)->AsLargeInt();
    if (MessageDlg(LangConstRaw(22), LangConstText(23), mtWarning, mbYesNo) != mrYes) return;
    // The insert is dropped after the refused post has unwound.
    QMetaObject::invokeMethod(
        this,
        [ds, existing] {
            CallGuarded([ds, existing] {
                // This cancel must not run the dataset's BeforeCancel handler, so the handler is
                // taken off and put back right after. Existing is captured by value because the
                // lambda runs after this method has ended.
                auto cancel = ds->BeforeCancel;
                ds->BeforeCancel = nullptr;
                ds->DisableControls();
                ds->Cancel();
                ds->BeforeCancel = cancel;
                ds->EnableControls();
                // Located once the grid has followed the cancelled row.
                ds->Locate(QStringLiteral("ID"), existing);
            });
        },
        Qt::QueuedConnection);
    ErrMsgClear();
    Abort();
}

void TContactsPage::qAdrBeforePost(TDataSet* ds)
{
    TRACE(QStringLiteral("TfrmMain.qAdrBeforePost"));
    ClearListe(false);
    qryBeforePost(ds);
    // A name of blanks alone counts as missing. The address tab is brought forward before the
    // message, so the user sees the field that needs an entry.
    if (ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString().trimmed().isEmpty()) {
        ShowTabSheet(tabAdr);
        tmrSetFocus(DBEdit1);
        MessageDlg(LangConstText(21), mtError, mbOK);
        ErrMsgClear();
        Abort();
    }
    // Only a new address is checked, with 0 for the top level; renaming a stored address to a name
    // in use raises no question.
    if (ds->State() == dsInsert) DuplicateCheck(ds, 0);
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id > 0) {
        const TAdrImpliedFlags f = AdrImpliedFlags(AppContext().DB, id);
        // A flag is only raised from 0 to 1 here. If Lieferant is 0 and the database implies it,
        // it becomes 1; a flag the user set stays even when nothing implies it.
        auto set = [&](const char* col, bool on) {
            TField* fl = ds->FieldByName(QLatin1String(col));
            if (on && fl->AsInteger() == 0) fl->SetAsInteger(1);
        };
        set("Hersteller", f.Hersteller);
        set("Lieferant", f.Lieferant);
        set("Projekt", f.Projekt);
    }
}

QString TContactsPage::AdrDeleteQuestion(TDataSet* ds, bool contact)
{
    // The user sees what goes with the record before confirming, not afterwards.
    const QStringList links = AdrDeleteLinks(AppContext().DB, ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), contact);
    // The contact flag is passed to AdrDeleteLinks, so one question text serves both addresses and
    // contacts.
    return DeleteQuestionText(ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), links);
}

void TContactsPage::qAdrBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("TfrmMain.qAdrBeforeDelete"));
    // Whatever answer is not Yes ends in Abort, which leaves the handler before a row is touched.
    if (MessageDlg(LangConstRaw(8), AdrDeleteQuestion(ds, false), mtConfirmation, mbYesNo) != mrYes) {
        ErrMsgClear();
        Abort();
    }
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    {
        // The photo and the dependent rows go in one transaction. An exception in either step
        // skips Commit, so half a cascade is not committed.
        TTransactionGuard tx(*AppContext().DB);
        qryDeleteFoto(ds);
        DeleteAdrCascade(AppContext().DB, id);
        tx.Commit();
    }
    // Neither remembered id may go on pointing at the deleted address; -1 lies outside the
    // positive ids used for stored records.
    contactsAdrId_ = partsAdrId_ = -1;
    // These queries can show data of the deleted address. They are looked up by name, and one that
    // is not found or is closed is passed over.
    for (const char* n : {"qBestell", "qBAdr", "qHist", "qHist1", "qHist2", "qPKost", "qPGKost", "qPEinzel"})
        if (TZAbstractQuery* q = AppContext().Query(QLatin1String(n)); q && q->Active()) RefreshQuery(q);
}

void TContactsPage::AdrKBeforeDelete(TDataSet* ds)
{
    TRACE(QStringLiteral("TfrmMain.qAdrKBeforeDelete"));
    // The contact flag is true here, so the question lists a contact's links. The steps are those
    // of qAdrBeforeDelete, but with the contact cascade, a shorter refresh list and the remembered
    // address ids left alone.
    if (MessageDlg(LangConstRaw(8), AdrDeleteQuestion(ds, true), mtConfirmation, mbYesNo) != mrYes) {
        ErrMsgClear();
        Abort();
    }
    const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    {
        TTransactionGuard tx(*AppContext().DB);
        qryDeleteFoto(ds);
        DeleteAdrKCascade(AppContext().DB, id);
        tx.Commit();
    }
    for (const char* n : {"qHist", "qHist1", "qHist2", "qPKost", "qPGKost", "qPEinzel"})
        if (TZAbstractQuery* q = AppContext().Query(QLatin1String(n)); q && q->Active()) RefreshQuery(q);
}

void TContactsPage::ContactsChanged(TDataSet* changed)
{
    // The contacts page and the other frames may show the same contacts. The dataset that reported
    // the change is skipped, as are closed queries and those being edited, so that unsaved input
    // is not disturbed.
    for (TfrmAdrInline* f : QList<TfrmAdrInline*>{frmKontakte} + frames) {
        TZQuery* q = f->qAdrK;
        if (q == changed || !q->Active() || q->IsEditing()) continue;
        q->DisableControls();
        RefreshQuery(q);
        q->EnableControls();
    }
    // The address list follows last, once the contact queries have been refreshed.
    RefreshAdr(true);
}
