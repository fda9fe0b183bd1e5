/*
 * Turns a click on a record button or menu item into an action on the dataset the clicked control
 * belongs to. Bind connects the control, Run picks the handler, and FindQuery finds the dataset by
 * climbing the widget tree against the names that pages registered. A handler then tries the
 * page's own rule, next the type tree if the dataset is the tree's, and last the generic action.
 * Registrations and rules must be in place before the first click; Clear drops them all.
 */
#include "db/RecordToolbar.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "platform/core/Exceptions.h"
#include "platform/db/DataSet.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

TRecordToolbar& RecordToolbar()
{
    static TRecordToolbar toolbar;
    return toolbar;
}

void TRecordToolbar::Register(const QString& componentName, TDataSet* dataset)
{
    // The pointer is kept as it is, so the dataset must outlive the registration or Clear must
    // come first. Registering a name again replaces its former entry.
    names_.insert(componentName, [dataset] { return dataset; });
}

void TRecordToolbar::Register(const QString& componentName, Resolver resolver)
{
    names_.insert(componentName, std::move(resolver));
}

void TRecordToolbar::RegisterRedirect(const QString& componentName, std::function<QWidget*()> activePage)
{
    redirects_.insert(componentName, std::move(activePage));
}

void TRecordToolbar::RegisterNoDataset(const QString& componentName)
{
    if (!none_.contains(componentName)) none_ << componentName;
}

// Replaces the dataset's rules as a whole; nothing is merged with an earlier set.
void TRecordToolbar::SetRules(TDataSet* dataset, const TToolbarRules& rules) { rules_.insert(dataset, rules); }

void TRecordToolbar::SetTypeTree(TDataSet* qTyp, const TTypeTreeBinding& binding)
{
    typDataset_ = qTyp;
    typ_ = binding;
}

void TRecordToolbar::Clear()
{
    // Connections made by Bind are not undone here. A button clicked afterwards still reaches its
    // handler, which then finds no registered name.
    typDataset_ = nullptr;
    typ_ = TTypeTreeBinding();
    TypEditOldName.clear();
    TypNewNode = false;
    names_.clear();
    redirects_.clear();
    none_.clear();
    rules_.clear();
    FocusedControl = nullptr;
    ActiveTab = nullptr;
    ExtrasPage = nullptr;
    BeforeFind = nullptr;
}

// The result points into rules_, so it holds only until SetRules or Clear changes the hash.
// Handlers keep it while they run page callbacks, which therefore must not call either.
const TToolbarRules* TRecordToolbar::RulesOf(TDataSet* ds) const
{
    auto it = rules_.constFind(ds);
    return it == rules_.constEnd() ? nullptr : &*it;
}

// The nearest registered ancestor wins. A redirect swaps in the name of its active page for this
// step only: if that name is unknown, the climb goes on from the original control, not from the
// page. Returning nullptr means a match without a dataset and ends the search, while the exception
// means no match and lets FindQuery try further.
TDataSet* TRecordToolbar::Match(QWidget* start)
{
    for (QWidget* w = start; w; w = w->parentWidget()) {
        QString name = w->objectName();
        if (auto r = redirects_.constFind(name); r != redirects_.constEnd()) {
            QWidget* page = (*r) ? (*r)() : nullptr;
            if (!page) continue;
            name = page->objectName();
        }
        if (auto it = names_.constFind(name); it != names_.constEnd()) return (*it) ? (*it)() : nullptr;
    }
    throw EDatabaseError(QString());  // no match: the caller tries the active tab
}

TDataSet* TRecordToolbar::FindQuery(QObject* sender)
{
    if (!sender) return nullptr;
    TRACE(QStringLiteral("FindQuery"));
    QWidget* c = nullptr;
    // A menu item is no widget and has no place on a page, so the focused control stands in for
    // it. A tab control stands for its current page.
    if (qobject_cast<QAction*>(sender)) c = FocusedControl ? FocusedControl() : QApplication::focusWidget();
    else if (auto* pages = qobject_cast<QTabWidget*>(sender)) c = pages->currentWidget();
    else c = qobject_cast<QWidget*>(sender);
    if (ExtrasPage)
        if (QWidget* extra = ExtrasPage()) c = extra;
    if (c && none_.contains(c->objectName())) return nullptr;
    // Runs after the test for pages without a dataset, so those don't trigger it, and before
    // matching, so its work is done when the handler looks at the dataset's state.
    if (BeforeFind) BeforeFind();
    try {
        return Match(c);
    } catch (const EDatabaseError&) {
    }
    // A data grid on a page nobody registered shows its own dataset (an editor
    // over one of its cells too), not the tab's.
    for (QWidget* w = c; w; w = w->parentWidget())
        if (auto* g = dynamic_cast<TDBGrid*>(w)) {
            // The innermost grid decides. If it has no dataset the climb stops, and the active tab
            // is tried.
            if (TDataSet* ds = g->DataSet()) return ds;
            break;
        }
    try {
        return Match(ActiveTab ? ActiveTab() : nullptr);
    } catch (const EDatabaseError&) {
    }
    throw Exception(QStringLiteral("query not found!"));
}

namespace {
// The comparison is exact and case-sensitive, so a dataset that gets another name loses the
// built-in rules tied to the old one.
bool Named(TDataSet* ds, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (ds->Name == QLatin1String(n)) return true;
    return false;
}

bool IsDateType(TField* f) { return f->IsDateTimeType(); }

bool IsIntegerType(TField* f)
{
    const TFieldType t = f->DataType();
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint ||
           t == TFieldType::ftAutoInc;
}

// Lifts the field's read-only flag just for `set` and puts back the former state, also when `set`
// throws. A null field is skipped, so optional fields need no test by the caller.
void SetWritable(TField* f, const std::function<void()>& set)
{
    if (!f) return;
    const bool was = f->ReadOnly();
    f->SetReadOnly(false);
    try {
        set();
    } catch (...) {
        f->SetReadOnly(was);
        throw;
    }
    f->SetReadOnly(was);
}

// Gives 0 when there is no current row or no ID field; callers treat 0 as no record.
qint64 CurrentId(TDataSet* ds)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
    TField* f = ds->FindField(QStringLiteral("ID"));
    return f ? f->AsLargeInt() : 0;
}

void NewRecord(TDataSet* ds, const TToolbarRules* rules)
{
    // Their new-record handlers fill the part reference.
    TField* parent = Named(ds, {"qBVari", "qBAdr"}) ? ds->FindField(QStringLiteral("Bauteil_ID")) : nullptr;
    if (Named(ds, {"qBKiste"})) ds->SetReadOnly(AppContext().ReadOnlyMode);
    // The handlers run inside Append, so the field has to be writable before it. Unlike
    // SetWritable, this leaves the field read-only afterwards whatever it was before.
    if (parent) parent->SetReadOnly(false);
    try {
        ds->Append();
    } catch (...) {
        if (parent) parent->SetReadOnly(true);
        throw;
    }
    if (parent) parent->SetReadOnly(true);
    if (rules && rules->AfterNew) rules->AfterNew(ds);
}
}  // namespace

void TRecordToolbar::spNewClick(QObject* sender)
{
    TDataSet* ds = FindQuery(sender);
    if (!ds) return;
    TRACE(QStringLiteral("spNewClick_") + ds->Name);
    const TToolbarRules* rules = RulesOf(ds);
    // A rule that returns true has done the whole job; on false the built-in ways below still
    // apply.
    if (rules && rules->New && rules->New(ds)) return;
    if (ds == typDataset_ && typ_.tvTyp) {
        TypeNew(false);
        return;
    }
    NewRecord(ds, rules);
}

void TRecordToolbar::spSaveClick(QObject* sender)
{
    TDataSet* ds = FindQuery(sender);
    if (!ds) return;
    TRACE(QStringLiteral("spSaveClick_") + ds->Name);
    if (ds->IsEditing()) ds->Post();
}

void TRecordToolbar::spAbortClick(QObject* sender)
{
    TDataSet* ds = FindQuery(sender);
    if (!ds) return;
    TRACE(QStringLiteral("spAbortClick_") + ds->Name);
    if (ds->IsEditing()) {
        // Must come before Cancel, which discards the new row and the values it holds.
        if (ds->State() == dsInsert) qryDeleteFoto(ds);
        ds->Cancel();
        return;
    }
    // Reached only when nothing is being edited. An Abort rule takes the place of TypeAbort
    // whatever it returns.
    if (const TToolbarRules* rules = RulesOf(ds); rules && rules->Abort) rules->Abort(ds);
    else if (ds == typDataset_ && typ_.tvTyp) TypeAbort();
}

void TRecordToolbar::spDeleteClick(QObject* sender)
{
    TDataSet* ds = FindQuery(sender);
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    TRACE(QStringLiteral("spDeleteClick_") + ds->Name);
    // During an edit or insert, Delete only discards the pending input; the stored row stays, and
    // deleting it takes a second click.
    if (ds->IsEditing()) {
        ds->Cancel();
        return;
    }
    if (Named(ds, {"qBKiste"}) && ds->ReadOnly()) return;
    if (const TToolbarRules* rules = RulesOf(ds); rules && rules->Delete && rules->Delete(ds)) return;
    if (ds == typDataset_ && typ_.tvTyp) {
        TypeDelete();
        return;
    }
    DeleteRecord(ds);
}

// Copies through text: reads the current row's fields into a list, starts a new record with all
// its rules, then writes back the fields that may be copied. The new record is not posted here, so
// the user can still save or abort it.
void TRecordToolbar::spCopyClick(QObject* sender)
{
    TDataSet* ds = FindQuery(sender);
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    TRACE(QStringLiteral("spCopyClick_") + ds->Name);
    const TToolbarRules* rules = RulesOf(ds);
    if (rules && rules->Copy && rules->Copy(ds)) return;
    if (ds == typDataset_ && typ_.tvTyp) {
        TypeNew(true);
        return;
    }
    const bool stock = Named(ds, {"qBKiste"});
    TDataSet* variants = rules ? rules->VariantSource : nullptr;
    const bool mute = Named(ds, {"qBestell", "qPDoku", "qPGDoku", "qBKiste", "qProjekt", "qPGeraet"});
    if (mute) ds->DisableControls();
    // The destructor balances DisableControls on every way out, exceptions included; otherwise the
    // bound controls would stay frozen.
    struct Enable {
        TDataSet* ds;
        bool on;
        ~Enable() { if (on) ds->EnableControls(); }
    } enable{ds, mute};

    QStringList captured;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        // 17 significant digits bring a double back unchanged, which a formatted date need not do:
        // 45000.75 becomes "45000.75" and is read as the same number. Each field adds exactly one
        // entry, even when null, because the loop below pairs captured[i] with Fields(i).
        if (IsDateType(f)) captured << (f->IsNull() ? QString() : QString::number(f->AsFloat(), 'g', 17));
        else if (stock && f->FieldName().compare(QLatin1String("BauteilVariante_ID"), Qt::CaseInsensitive) == 0)
            captured << QString::number(CurrentId(variants));
        else captured << (f->IsNull() ? QString() : f->AsString());
    }
    // Settled only after the capture, so the copy includes input not yet posted, even if Cancel
    // now drops it from the source row.
    if (ds->IsEditing()) {
        if (ds->ReadOnly()) ds->Cancel();
        else ds->Post();
    }
    // Asked again because cancelling the insert of an only row can leave the dataset empty; then
    // the new record gets no copied values.
    const bool wasEmpty = ds->IsEmpty();
    NewRecord(ds, rules);  // New with all its rules
    if (!wasEmpty) {
        // These fields keep what the new record gave them: its own identity, and quantities, dates
        // and numbers that belong to the source row.
        QStringList skip{QStringLiteral("ID"), QStringLiteral("Menge"), QStringLiteral("Lief1_MengeVPE"),
                         QStringLiteral("Lief2_MengeVPE"), QStringLiteral("MengeV"), QStringLiteral("MengeFertig"),
                         QStringLiteral("MengeOffen"), QStringLiteral("Termin"), QStringLiteral("Datum"),
                         QStringLiteral("Aufwand"), QStringLiteral("Nr"), QStringLiteral("Foto_ID"),
                         QStringLiteral("IDGUID"), QStringLiteral("IDGUIDT")};
        if (Named(ds, {"qBVari", "qPEinzel"})) skip << QStringLiteral("Barcode");
        if (Named(ds, {"qPEinzel"})) skip << QStringLiteral("SNr") << QStringLiteral("GNr");
        if (Named(ds, {"qPDoku", "qPGDoku"})) skip << QStringLiteral("Version") << QStringLiteral("Revision") << QStringLiteral("Bearbeiter");
        // A copied stock row starts without quantities and without a reservation.
        if (stock) skip << QStringLiteral("MengeRes") << QStringLiteral("ReserviertD");
        if (rules) skip << rules->CopySkip;
        const bool docs = Named(ds, {"qPDoku", "qPGDoku"});
        for (int i = 0; i < ds->FieldCount() && i < captured.size(); ++i) {
            TField* f = ds->Fields(i);
            const QString& text = captured[i];
            // An empty text, from a null or an empty string, is not written, so a default set for
            // the new record survives.
            if (text.isEmpty() || f->Calculated()) continue;
            if (skip.contains(f->FieldName(), Qt::CaseInsensitive)) continue;
            if (rules && rules->CopyField && !rules->CopyField(f->FieldName())) continue;
            // QuelleDoku is copied only for qPDoku and qPGDoku, and only if a CopyField rule
            // exists; that rule has already accepted the field one step above.
            if (f->FieldName().compare(QLatin1String("QuelleDoku"), Qt::CaseInsensitive) == 0 &&
                (!docs || !(rules && rules->CopyField)))
                continue;
            SetWritable(f, [&] {
                bool ok = false;
                if (IsDateType(f)) {
                    const double v = text.toDouble(&ok);
                    f->SetAsFloat(ok ? v : 0);
                } else if (IsIntegerType(f)) {
                    const qint64 v = text.toLongLong(&ok);
                    f->SetAsInteger(ok ? v : 0);
                } else {
                    f->SetAsString(text);
                }
            });
        }
    }
    // Set again outside the loop, so the variant is assigned even when nothing was copied. If
    // VariantSource is unset or has no current row, CurrentId gives 0.
    if (stock) {
        if (TField* v = ds->FindField(QStringLiteral("BauteilVariante_ID")))
            SetWritable(v, [&] { v->SetAsInteger(CurrentId(variants)); });
        ds->SetReadOnly(AppContext().ReadOnlyMode);
    }
    if (Named(ds, {"qBestell", "qPEinzel"}))
        if (TField* s = ds->FindField(QStringLiteral("Status"))) SetWritable(s, [&] { s->SetAsInteger(0); });
    // The loop may have copied these, so they are cleared after it.
    if (Named(ds, {"qPEinzel"}))
        for (const char* n : {"Adr_ID", "AdrK_ID", "PrueferD", "Pruefer", "DLief", "Service", "ServiceD"})
            if (TField* f = ds->FindField(QString::fromLatin1(n))) SetWritable(f, [&] { f->Clear(); });
    if (rules && rules->AfterCopy) rules->AfterCopy(ds);
}

void TRecordToolbar::Run(TAction action, QObject* sender)
{
    switch (action) {
    case acNew: spNewClick(sender); break;
    case acSave: spSaveClick(sender); break;
    case acAbort: spAbortClick(sender); break;
    case acDelete: spDeleteClick(sender); break;
    case acCopy: spCopyClick(sender); break;
    }
}

void TRecordToolbar::Bind(QAbstractButton* button, TAction action)
{
    // The button is both sender and context object, so the connection ends with it and the
    // captured pointer can't dangle.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [this, button, action] { CallGuarded([&] { Run(action, button); }); });
}

void TRecordToolbar::Bind(QAction* item, TAction action)
{
    QObject::connect(item, &QAction::triggered, item, [this, item, action] { CallGuarded([&] { Run(action, item); }); });
}

// ---- the type tree ----------------------------------------------------------

QTreeWidgetItem* TRecordToolbar::NodeOf(qint64 id) const
{
    for (QTreeWidgetItemIterator it(typ_.tvTyp); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toLongLong() == id) return *it;
    return nullptr;
}

void TRecordToolbar::TypeNew(bool child)
{
    TDataSet* ds = typDataset_;
    QTreeWidgetItem* selected = typ_.tvTyp->currentItem();
    // New makes a sibling of the selected node, Copy a child.
    QTreeWidgetItem* parent = child ? selected : (selected ? selected->parent() : nullptr);
    const qint64 parentId = parent ? parent->data(0, Qt::UserRole).toLongLong() : 0;
    ds->Append();
    ds->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(LangConstRaw(10));
    TField* idId = ds->FieldByName(QStringLiteral("ID_ID"));
    if (parentId > 0) idId->SetAsInteger(parentId);
    else idId->Clear();
    // Posted before the node is made, because the node carries the ID of the stored row.
    ds->Post();
    auto* node = new QTreeWidgetItem(QStringList{ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString()});
    node->setData(0, Qt::UserRole, ds->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    if (parentId > 0 && parent) parent->addChild(node);
    else typ_.tvTyp->addTopLevelItem(node);
    typ_.tvTyp->setCurrentItem(node);
    typ_.tvTyp->editItem(node);
    // Set after editItem, since the tree's handlers also write these two when editing starts.
    // Empty name plus true flag is the state in which TypeAbort removes the node.
    TypEditOldName.clear();
    TypNewNode = true;
    if (typ_.TypTreeCopyToBTyp) typ_.TypTreeCopyToBTyp();
}

// The two state fields choose the case: a new node with no old name is deleted with its row, an
// existing node with an old name gets that name back in tree and table. Other combinations change
// nothing.
void TRecordToolbar::TypeAbort()
{
    TDataSet* ds = typDataset_;
    QTreeWidgetItem* node = typ_.tvTyp->currentItem();
    if (!node) return;
    const qint64 id = node->data(0, Qt::UserRole).toLongLong();
    if (TypNewNode && TypEditOldName.isEmpty()) {
        TypNewNode = false;
        // The never confirmed node goes without a question.
        if (ds->Locate(QStringLiteral("ID"), id)) {
            // The handler is taken off only for this delete and put back on both ways out; left
            // off, later deletes would skip it too.
            const TDataSet::Event before = ds->BeforeDelete;
            ds->BeforeDelete = nullptr;
            try {
                DeleteRecord(ds);
            } catch (...) {
                ds->BeforeDelete = before;
                throw;
            }
            ds->BeforeDelete = before;
        }
        delete node;
        if (QTreeWidgetItem* current = NodeOf(CurrentId(ds))) typ_.tvTyp->setCurrentItem(current);
    } else if (!TypNewNode && !TypEditOldName.isEmpty()) {
        node->setText(0, TypEditOldName);
        if (ds->Locate(QStringLiteral("ID"), id)) {
            ds->Edit();
            ds->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(TypEditOldName);
            ds->Post();
        }
        TypEditOldName.clear();
        if (typ_.TypTreeCopyToBTyp) typ_.TypTreeCopyToBTyp();
    }
}

void TRecordToolbar::TypeDelete()
{
    TDataSet* ds = typDataset_;
    QTreeWidgetItem* node = typ_.tvTyp->currentItem();
    // A node with children stays, so no row loses the parent its ID_ID points to.
    if (!node || node->childCount() > 0) return;
    const qint64 id = node->data(0, Qt::UserRole).toLongLong();
    // Read now, as the node is gone when the selection moves to its parent.
    QTreeWidgetItem* parent = node->parent();
    if (!ds->Locate(QStringLiteral("ID"), id)) return;
    DeleteRecord(ds);  // the question applies: No stops everything here
    delete node;
    if (parent) typ_.tvTyp->setCurrentItem(parent);
    else if (QTreeWidgetItem* current = NodeOf(CurrentId(ds))) typ_.tvTyp->setCurrentItem(current);
    if (id != 0 && typ_.RemoveFilterNode) typ_.RemoveFilterNode(id);
}
