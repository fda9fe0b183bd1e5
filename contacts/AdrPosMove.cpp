/*
 * Runs the popup menu that moves or copies the current address or one of its contacts. Open stores
 * what the menu is for, Popup sets its entries just before it shows, and Move or Copy then asks
 * for a target address in a dialog. The database functions work by record ID, so open edits are
 * posted before them and the datasets are refreshed and repositioned afterwards. Tag and Contacts
 * carry the choice from Open to the other methods.
 */
#include "contacts/AdrPosMove.h"

#include "common/uErrMessages.h"
#include "contacts/ContactsPage.h"
#include "contacts/fAdrInline.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/QueryFactory.h"
#include "parts/fAuswahl.h"
#include "parts/uBauteilMove.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Gives 0 for a missing, closed or empty dataset and for a null field, so callers need just one
// test for "no record".
qint64 IdOf(TDataSet* d, const char* field = "ID")
{
    if (!d || !d->Active() || d->IsEmpty()) return 0;
    TField* f = d->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}
bool Usable(TDataSet* d) { return d && d->Active() && !d->IsEmpty() && !AppContext().ReadOnlyMode; }
}  // namespace

// The page's tab, category menu and copy button are read here, so they must be set up before this
// object is created. The button may be null and then gets no context menu.
TAdrPosMove::TAdrPosMove(TContactsPage* page) : QObject(page), page_(page)
{
    setObjectName(QStringLiteral("AdrPosMove"));
    popPosMove = new QMenu(page_->tabAdr);
    popPosMove->setObjectName(QStringLiteral("popPosMove"));
    auto item = [this](const char* name, const QString& text) {
        QAction* a = popPosMove->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnBauteilMove = item("mnBauteilMove", QStringLiteral("Verschiebe Eintrag"));
    mnBauteilCopy = item("mnBauteilCopy", QStringLiteral("Kopiere Eintrag"));
    mnBauteilZusammenfassen = item("mnBauteilZusammenfassen", QStringLiteral("Variante zusammenfassen"));
    mnMoveAdrKontakt = popPosMove->addMenu(page_->mnMoveAdrKontakt);
    connect(popPosMove, &QMenu::aboutToShow, this, [this] { CallGuarded([this] { Popup(); }); });
    connect(mnBauteilMove, &QAction::triggered, this, [this] { CallGuarded([this] { Move(); }); });
    connect(mnBauteilCopy, &QAction::triggered, this, [this] { CallGuarded([this] { Copy(); }); });
    if (QToolButton* b = page_->spACopy) {
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QToolButton::customContextMenuRequested, this, [this, b](const QPoint&) { Open(3, b, nullptr); });
    }
}

TDataSet* TAdrPosMove::ContactList() const
{
    return Contacts ? Contacts : (page_->frmKontakte ? page_->frmKontakte->qAdrK : nullptr);
}

void TAdrPosMove::Open(int tag, QToolButton* button, TDataSet* contacts)
{
    // Both must be set before popup(), which emits aboutToShow and so runs Popup with these
    // values.
    Tag = tag;
    Contacts = contacts;
    // The move menu of the categories works on the list of the button.
    if (contacts) page_->MoveTarget = contacts;
    popPosMove->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint());
}

void TAdrPosMove::Popup()
{
    mnMoveAdrKontakt->setVisible(false);
    mnBauteilZusammenfassen->setVisible(false);
    if (Tag == 3) {
        mnBauteilMove->setEnabled(Usable(page_->qAdr));
        mnBauteilCopy->setEnabled(false);
    } else if (Tag == 4) {
        TDataSet* list = ContactList();
        mnBauteilMove->setEnabled(Usable(list));
        mnBauteilCopy->setEnabled(Usable(list));
        // The category entry appears only for a list passed to Open, since Open has then pointed
        // MoveTarget at that same list. It also means that list is not null below.
        if (Contacts) {
            mnMoveAdrKontakt->setVisible(true);
            mnMoveAdrKontakt->setEnabled(!page_->categories.isEmpty() && list->Active() && !list->IsEmpty());
        }
    }
}

void TAdrPosMove::Move()
{
    TDataSet* adr = page_->qAdr;
    TDataSet* list = ContactList();
    // The IDs are taken before the dialog and the refreshes, which may leave the datasets on other
    // records.
    const qint64 a = IdOf(adr);
    if (AppContext().ReadOnlyMode || a <= 0) return;
    const qint64 c = Tag == 4 ? IdOf(list) : 0;
    if (Tag == 4 && c <= 0) return;
    TRACE(QStringLiteral("TfrmMain.mnBauteilMoveClick"));
    TfrmAuswahl dlg(AppContext().MainWindow, AppContext().DB);
    dlg.SelectMode = 5;
    dlg.AdrID = a;
    dlg.AdrAllowNone = Tag == 4;
    dlg.BauteilVarianteID = 0;
    dlg.GehauseID = 0;
    dlg.SetCaption(mnBauteilMove->text());
    QToolButton* at = page_->frmKontakte && Tag == 4 ? page_->frmKontakte->spAKCopy : page_->spACopy;
    if (at) dlg.move(at->mapToGlobal(QPoint(0, at->height())));
    if (dlg.ShowModal() != mrOK) return;
    // AdrID goes in as the current address and comes back as the chosen one. For a contact, a
    // negative value means an address of its own.
    const qint64 to = dlg.AdrID;
    if (Tag == 3) {
        if (to < 1 || to == a) return;
        if (adr->IsEditing()) adr->Post();
        AdrMove(AppContext().DB, a, to);
        RefreshQuery(adr);
        // The order matters: first the target address becomes current, then the page follows it,
        // and only then is the merged address looked up among the contacts, where it now belongs.
        if (adr->Locate(QStringLiteral("ID"), to)) AppContext().CentreRecord(adr);
        page_->dsAdrDataChange(false);
        if (TDataSet* k = page_->frmKontakte ? page_->frmKontakte->qAdrK : nullptr; k && k->Active() && k->Locate(QStringLiteral("ID"), a))
            AppContext().CentreRecord(k);
        page_->pgAdr->setCurrentIndex(1);
        emit AppEvents().StockChanged();
        // Queries that are closed or being edited are left out, so unsaved input in them is not
        // disturbed.
        for (const char* n : {"qHist", "qHist1", "qHist2", "qHist3", "qProjekt", "qPGeraet", "qBestell", "qDebug", "qWissen",
                              "qBBew", "qPKost", "qPGKost"})
            if (TZAbstractQuery* q = AppContext().Query(QLatin1String(n)); q && q->Active() && !q->IsEditing()) RefreshQuery(q);
        return;
    }
    // ID_ID holds the address a contact belongs to, so choosing that same address changes nothing.
    if (to == 0 || to == IdOf(list, "ID_ID")) return;
    if (list->IsEditing()) list->Post();
    if (adr->IsEditing()) adr->Post();
    ContactMove(AppContext().DB, c, to < 0 ? -1 : to);
    // The contact is now a row of the address list itself, so it is looked up there by its old ID.
    if (to < 0) {
        RefreshQuery(adr);
        if (adr->Locate(QStringLiteral("ID"), c)) AppContext().CentreRecord(adr);
        page_->pgAdr->setCurrentIndex(0);
        return;
    }
    if (adr->Locate(QStringLiteral("ID"), to)) AppContext().CentreRecord(adr);
    page_->dsAdrDataChange(false);
    if (list->Active()) {
        RefreshQuery(list);
        if (list->Locate(QStringLiteral("ID"), c)) AppContext().CentreRecord(list);
    }
}

void TAdrPosMove::Copy()
{
    // Popup already disables the entry for an address; the test repeats this for direct calls.
    if (Tag != 4 || AppContext().ReadOnlyMode) return;
    TDataSet* adr = page_->qAdr;
    TDataSet* list = ContactList();
    const qint64 a = IdOf(adr), c = IdOf(list);
    if (a <= 0 || c <= 0) return;
    TRACE(QStringLiteral("TfrmMain.mnBauteilCopyClick"));
    TfrmAuswahl dlg(AppContext().MainWindow, AppContext().DB);
    dlg.SelectMode = 5;
    dlg.AdrID = a;
    dlg.BauteilVarianteID = 0;
    dlg.GehauseID = 0;
    dlg.SetCaption(mnBauteilCopy->text());
    if (QToolButton* at = page_->frmKontakte ? page_->frmKontakte->spAKCopy : nullptr)
        dlg.move(at->mapToGlobal(QPoint(0, at->height())));
    if (dlg.ShowModal() != mrOK) return;
    const qint64 to = dlg.AdrID;
    if (to < 1 || to == a) return;
    if (list->IsEditing()) list->Post();
    if (adr->IsEditing()) adr->Post();
    // Contacts are rows of the table adr too, so a copy is a new row whose ID_ID names the target.
    // The target address is then made current, not the copy.
    CopyRowToParent(AppContext().DB, QStringLiteral("adr"), c, QStringLiteral("ID_ID"), to);
    RefreshQuery(adr);
    if (adr->Locate(QStringLiteral("ID"), to)) AppContext().CentreRecord(adr);
    page_->dsAdrDataChange(false);
}
