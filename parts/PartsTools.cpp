/*
 * Adds the less common commands to the parts page: moving, copying and merging variants, copying a
 * part with its variants, generating a series of parts and linking related variants. Right clicks
 * on the two copy buttons open menus, whose entries run their handlers through CallGuarded. Move
 * and merge follow one path: take the current IDs, let the user pick a target, end a pending edit,
 * write to the database, then clear the text caches and show the result. The datasets stay with
 * the page and are used here through page_, so the page has to outlive this object.
 */
#include "parts/PartsTools.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/RecordToolbar.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "parts/fAuswahl.h"
#include "parts/fBVerwandt.h"
#include "parts/fBauteilErzeuge.h"
#include "parts/uBauteilMove.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Shows the wait cursor for as long as the object lives. The destructor also runs when an
// exception leaves the scope, so the cursor cannot stay stuck.
struct TWait {
    TWait() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWait() { QGuiApplication::restoreOverrideCursor(); }
};

// The lower left corner of a button on the screen.
QPoint Below(QWidget* w) { return w ? w->mapToGlobal(QPoint(0, w->height())) : QPoint(); }
}  // namespace

// The page is the QObject parent and deletes this object with itself. The menus are children of
// their buttons in the same way, so no destructor code is needed for them.
TPartsTools::TPartsTools(TPartsPage* page) : QObject(page), page_(page)
{
    setObjectName(QStringLiteral("PartsTools"));
    auto item = [this](QMenu* menu, const char* name, const QString& text, void (TPartsTools::*handler)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        // Handlers can end by exception, for example when a post is aborted, and Qt does not
        // support exceptions leaving a slot. So the call goes through CallGuarded.
        connect(a, &QAction::triggered, this, [this, handler] { CallGuarded([&] { (this->*handler)(); }); });
        return a;
    };
    popBautCopy = new QMenu(page_->spBCopy);
    popBautCopy->setObjectName(QStringLiteral("popBautCopy"));
    mnCpBautMit = item(popBautCopy, "mnCpBautMit", QStringLiteral("Kopiere mit Gehäuse/Variante"), &TPartsTools::mnCpBautMitClick);
    // The entries are enabled or disabled just before the menu appears, so the state need not be
    // followed while the user scrolls.
    connect(popBautCopy, &QMenu::aboutToShow, this, [this] { CallGuarded([&] { popBautCopyPopup(); }); });

    popPosMove = new QMenu(page_->spBCopy1);
    popPosMove->setObjectName(QStringLiteral("popPosMove"));
    popPosMove->setProperty("Tag", 1);
    mnBauteilMove = item(popPosMove, "mnBauteilMove", QStringLiteral("Verschiebe Eintrag"), &TPartsTools::mnBauteilMoveClick);
    mnBauteilCopy = item(popPosMove, "mnBauteilCopy", QStringLiteral("Kopiere Eintrag"), &TPartsTools::mnBauteilCopyClick);
    mnBauteilZusammenfassen = item(popPosMove, "mnBauteilZusammenfassen", QStringLiteral("Variante zusammenfassen"),
                                   &TPartsTools::mnBauteilZusammenfassenClick);
    // Its action belongs to the address book; on the variants page it stays hidden.
    mnMoveAdrKontakt = popPosMove->addAction(QStringLiteral("Verschiebe zu Kontakt"));
    mnMoveAdrKontakt->setObjectName(QStringLiteral("mnMoveAdrKontakt"));
    mnMoveAdrKontakt->setVisible(false);
    connect(popPosMove, &QMenu::aboutToShow, this, [this] { CallGuarded([&] { popPosMovePopup(); }); });

    for (QToolButton* b : {page_->spBCopy, page_->spBCopy1})
        if (b) b->installEventFilter(this);

    // The series generator is an entry of the parts export menu, which serves it by name.
    if (page_->InMainWindow())
        PageServices().MenuHandlers.insert(QStringLiteral("mnBGenClick"), [this](QAction*) { mnBGenClick(); });
    // The menu and its entry are looked up by object name; if the button or menu is missing,
    // mnBGen is simply not assigned.
    if (page_->spBExp)
        if (auto* pop = page_->spBExp->findChild<QMenu*>(QStringLiteral("popBExp")))
            mnBGen = pop->findChild<QAction*>(QStringLiteral("mnBGen"));
    if (page_->spBVerwandt)
        connect(page_->spBVerwandt, &QToolButton::clicked, this, [this] { CallGuarded([&] { spBVerwandtClick(); }); });
}

TZConnection* TPartsTools::Db() const
{
    return AppContext().DB;
}
bool TPartsTools::ReadOnly() const
{
    return AppContext().ReadOnlyMode;
}
// Differs from the page's PartID in one case: while the first part of an empty list is being
// entered, this gives 0. The commands then do nothing, as there is no saved part to work on.
qint64 TPartsTools::PartID() const
{
    TDataSet* q = page_->qBauteil.get();
    return q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}
qint64 TPartsTools::VariantID() const
{
    TDataSet* q = page_->qBVari.get();
    return q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// Opens the menus on the release of the right button. Returning true keeps that event from the
// button; all other events, left clicks included, take their normal way. The cast is valid because
// the event type is tested first.
bool TPartsTools::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        if (watched == page_->spBCopy) {
            popBautCopy->popup(Below(page_->spBCopy));
            return true;
        }
        if (watched == page_->spBCopy1) {
            popPosMove->setProperty("Tag", 1);
            popPosMove->popup(Below(page_->spBCopy1));
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

void TPartsTools::popBautCopyPopup()
{
    mnCpBautMit->setEnabled(page_->qBauteil->Active() && !page_->qBauteil->IsEmpty() && !ReadOnly());
}

// Puts the visibility of the entries back each time as well, then enables the three variant
// commands if there is a variant and writing is allowed.
void TPartsTools::popPosMovePopup()
{
    mnMoveAdrKontakt->setVisible(false);
    mnBauteilZusammenfassen->setVisible(true);
    const bool usable = page_->qBVari->Active() && !page_->qBVari->IsEmpty() && !ReadOnly();
    for (QAction* a : {mnBauteilMove, mnBauteilCopy, mnBauteilZusammenfassen}) a->setEnabled(usable);
}

// Prepares and shows the selection dialog; true means the user confirmed. The choice is read from
// the dialog afterwards: BauteilID in mode 3, BauteilVarianteID as well in mode 1. BauteilID goes
// in as the current part, so callers must check whether it changed.
bool TPartsTools::PickTarget(TfrmAuswahl& dlg, QAction* entry, int mode, qint64 part, qint64 excludeVariant)
{
    dlg.SelectMode = mode;
    dlg.BauteilID = part;
    dlg.ExcludeVarianteID = excludeVariant;
    if (page_->TypTab) dlg.TypTree = &page_->TypTab->Tree;
    dlg.setWindowTitle(entry->text());
    dlg.move(Below(page_->spBCopy1));
    return dlg.ShowModal() == mrOK;
}

// Brings a variant on screen after a write. The filter is lifted first, since the target part may
// not be in the filtered list and Locate would miss it.
void TPartsTools::ShowVariant(qint64 part, qint64 variant)
{
    page_->UnfilterBauteil();
    page_->qBauteil->Locate(QStringLiteral("ID"), part);
    if (page_->qBVari->Active()) page_->qBVari->Refresh();
    page_->RefreshBauteil();
    page_->GotoBauteil(part, variant);
}

void TPartsTools::mnBauteilMoveClick()
{
    const qint64 part = PartID(), variant = VariantID();
    if (part <= 0 || variant <= 0) return;
    TRACE(QStringLiteral("mnBauteilMoveClick"));
    TfrmAuswahl dlg(page_->tabBauteil, Db());
    // Choosing the part the variant already has is treated like a cancel. Example: variant 31 of
    // part 7 with 9 chosen is moved and shown under 9; with 7 chosen nothing happens.
    if (!PickTarget(dlg, mnBauteilMove, 3, part, 0) || dlg.BauteilID < 1 || dlg.BauteilID == part) return;
    // The move writes straight to the database, so an open edit of the same row has to be ended
    // first.
    page_->qBVari->CheckBrowseMode();
    BauteilVarianteMove(Db(), part, variant, dlg.BauteilID);
    page_->ClearTextCaches();
    ShowVariant(dlg.BauteilID, variant);
}

void TPartsTools::mnBauteilCopyClick()
{
    const qint64 part = PartID(), variant = VariantID();
    if (part <= 0 || variant <= 0) return;
    TRACE(QStringLiteral("mnBauteilCopyClick"));
    TfrmAuswahl dlg(page_->tabBauteil, Db());
    if (!PickTarget(dlg, mnBauteilCopy, 3, part, 0) || dlg.BauteilID < 1 || dlg.BauteilID == part) return;
    TDataSet* v = page_->qBVari.get();
    // The values are collected now because the steps below leave this row. Reading them before
    // CheckBrowseMode means entries not yet saved are copied too. Null and calculated fields are
    // left out.
    QList<QPair<QString, QVariant>> values;
    for (int i = 0; i < v->FieldCount(); ++i) {
        TField* f = v->Fields(i);
        if (!f->IsNull() && !f->Calculated()) values << qMakePair(f->FieldName(), f->Value());
    }
    v->CheckBrowseMode();
    page_->UnfilterBauteil();
    if (!page_->qBauteil->Locate(QStringLiteral("ID"), dlg.BauteilID)) return;
    page_->GotoBauteil(dlg.BauteilID, 0);
    if (page_->pgBauteil && page_->tabBGehause) page_->pgBauteil->setCurrentWidget(page_->tabBGehause);
    // A new variant of the chosen part with its defaults; the user checks and saves it.
    RecordToolbar().spNewClick(page_->spBNew1);
    // If the new record did not start, the dataset still stands on an existing variant, and
    // writing the values would overwrite it.
    if (v->State() != dsInsert) return;
    const QStringList written = BVariWrittenColumns();
    for (const auto& [name, value] : values) {
        bool skip = false;
        // These must not come from the source: its keys and picture, its part, since the new
        // variant belongs to the chosen one, and its quantities. The comparison ignores case.
        for (const char* n : {"ID", "IDGUID", "IDGUIDT", "Foto_ID", "Bauteil_ID", "Menge", "MengeV"})
            skip = skip || name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
        if (skip || !written.contains(name, Qt::CaseInsensitive)) continue;
        // A field that refuses its value is logged and passed over, so the other fields are still
        // copied.
        try {
            TField* f = v->FieldByName(name);
            f->SetReadOnly(false);
            f->SetValue(value);
        } catch (const Exception&) {
            ErrMsgLog(QStringLiteral("mnBauteilCopyClick.1 Error Field: ") + name + QStringLiteral(" : ") + value.toString(),
                      0, clLogError);
        }
    }
    // The loop does not touch the part field; it is locked here so the new variant stays with the
    // chosen part until the user saves.
    v->FieldByName(QStringLiteral("Bauteil_ID"))->SetReadOnly(true);
}

void TPartsTools::mnBauteilZusammenfassenClick()
{
    const qint64 part = PartID(), source = VariantID();
    if (part <= 0 || source <= 0) return;
    TRACE(QStringLiteral("mnBauteilZusammenfassenClick"));
    TfrmAuswahl dlg(page_->tabBauteil, Db());
    // Picking the source itself is refused, although it was already passed to the dialog as the
    // variant to exclude: a variant cannot be merged into itself.
    if (!PickTarget(dlg, mnBauteilZusammenfassen, 1, part, source) || dlg.BauteilVarianteID < 1 ||
        dlg.BauteilVarianteID == source)
        return;
    const qint64 target = dlg.BauteilVarianteID, targetPart = dlg.BauteilID;
    // The answer comes before anything is written.
    if (MessageDlg(mnBauteilZusammenfassen->text(), LangConstText(154), mtConfirmation, mbYesNo) != mrYes) return;
    page_->qBVari->CheckBrowseMode();
    BauteilVarianteMerge(Db(), source, target, targetPart);
    page_->ClearTextCaches();
    // The target is shown, under the part chosen in the dialog, which need not be the part the
    // command started from.
    ShowVariant(targetPart, target);
}

void TPartsTools::mnCpBautMitClick()
{
    const qint64 part = PartID();
    if (part <= 0) return;
    TRACE(QStringLiteral("mnCpBautMitClick"));
    TWait wait;
    // Pending changes are saved first because the copy is made from the database and would
    // otherwise miss them.
    page_->CheckPostBauteil(false);
    const qint64 copy = BauteilCopyWithVariants(Db(), part);
    page_->ClearTextCaches();
    // The copy was written past the open dataset, so the list is read again before going to the
    // new part.
    page_->qBauteil->Refresh();
    page_->GotoBauteil(copy);
    page_->RefreshBauteil();
}

// The dialog gets its view of the page through callbacks. They capture this object, which is fine
// because the dialog is modal and ends with this method.
void TPartsTools::mnBGenClick()
{
    if (!page_->qBauteil->Active()) return;
    TRACE(QStringLiteral("mnBGenClick"));
    TfrmBauteilErzeuge dlg(page_->tabBauteil, Db());
    if (page_->TypTab) {
        dlg.ChooseTyp = [this](qint64 preselect) { return page_->TypTab->ChooseTyp(preselect); };
        dlg.TypPath = [this](qint64 id) { return page_->TypTab->TypPath(id); };
    }
    dlg.CurrentPartTyp = [this] {
        TDataSet* q = page_->qBauteil.get();
        return q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt() : qint64(0);
    };
    // Runs before the generator writes: open edits are saved and the filter is lifted, so the new
    // parts are not hidden from the list.
    dlg.BeforeRun = [this] {
        page_->CheckPostBauteil(false);
        page_->UnfilterBauteil();
    };
    dlg.AfterRun = [this] {
        page_->ClearTextCaches();
        // Kept before the refresh, which may move the cursor, so the user ends up on the same part
        // as before.
        const qint64 part = PartID();
        page_->qBauteil->Refresh();
        if (part > 0) page_->qBauteil->Locate(QStringLiteral("ID"), part);
        page_->RefreshBauteil();
    };
    dlg.ShowModal();
}

void TPartsTools::spBVerwandtClick()
{
    TDataSet* v = page_->qBVari.get();
    const qint64 variant = VariantID();
    if (variant == 0) return;
    TRACE(QStringLiteral("spBVerwandtClick"));
    TfrmBVerwandt dlg(page_->tabBauteil, Db());
    dlg.VerwandtGruppeID = LastVerwandtGruppeID;
    dlg.VerwandtVarianteID = variant;
    const TModalResult r = dlg.ShowModal();
    // The group last looked at is remembered for the next call, whatever button closed the dialog.
    LastVerwandtGruppeID = dlg.CurrentGroup();
    TField* group = v->FieldByName(QStringLiteral("BauteilVerwandt_ID"));
    // Left empty, it stands for removing the link; a chosen group fills it in below.
    QVariant wanted;
    if (r == mrOK && dlg.VerwandtGruppeID > 0) {
        // No change, no post: with group 4 stored, choosing 4 returns here and choosing 6 goes on
        // to be written.
        if (!group->IsNull() && group->AsLargeInt() == dlg.VerwandtGruppeID) return;
        wanted = dlg.VerwandtGruppeID;
    } else if (r == mrNo || dlg.VerwandtGruppeID == 0) {
        if (group->IsNull()) return;
    } else {
        return;
    }
    if (!v->IsEditing()) v->Edit();
    group->SetReadOnly(false);
    if (wanted.isNull()) group->Clear();
    else group->SetValue(wanted);
    v->Post();
    v->Refresh();
    // The refresh may leave another row current, so the variant is looked up again by its ID.
    v->Locate(QStringLiteral("ID"), variant);
}
