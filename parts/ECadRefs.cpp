/*
 * Supplies the CAD library proposals for parts, variants, packages and types, and edits the
 * footprint references of a package. When symbol libraries or footprint directories are
 * configured, they fill the variant and package lists; otherwise the lists come from values
 * already stored in the database, read by DistinctColumnValues and put into the combos by Refill.
 * The constructor hooks into controls, a data source and a field that belong to the parts page and
 * its package page, and in the main window it queues the first fills on the start list. Symbols
 * are read when their list drops down or when a variant's library changes, and both paths share
 * the Library field of qBVari as their input.
 */
#include "parts/ECadRefs.h"

#include "db/Navigate.h"
#include "common/fMemoEdit.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "parts/CasePage.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "parts/uECadRefs.h"
#include "parts/uLibraries.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Refills a combo without its change handlers and keeps the shown text.
void Refill(QComboBox* cbo, const QStringList& items, const QList<qint64>& objects = {})
{
    // Item 0 is a blank entry, so items[i] ends up at combo index i + 1. An item without a
    // matching object gets an invalid QVariant, which reads back as 0.
    if (!cbo) return;
    const QSignalBlocker block(cbo);
    const QString text = cbo->currentText();
    cbo->clear();
    cbo->addItem(QString());
    for (int i = 0; i < items.size(); ++i) cbo->addItem(items[i], i < objects.size() ? QVariant(objects[i]) : QVariant());
    cbo->setCurrentText(text);
}

// Carries the list's objects along as item data in qint64 form. cboBLagerLibRefDropDown turns that
// number back into a TLibsDet pointer.
void Refill(QComboBox* cbo, const TStringList& list)
{
    QStringList items;
    QList<qint64> objects;
    for (int i = 0; i < list.Count(); ++i) {
        items << list[i];
        objects << qint64(list.Objects(i));
    }
    Refill(cbo, items, objects);
}

}  // namespace

// Returns the column's distinct values without NULL and empty strings. It first asks the catalogue
// of SQLite (kind 0) or PostgreSQL (kind 3) for a usable index, then picks one of two statements.
// Table and column become part of the statement text in both, so they must be plain identifiers
// chosen by the program. With stored values A, A, B the index walk takes MIN = A, then the
// smallest value above A = B, then NULL, which ends the recursion and is filtered out.
QStringList DistinctColumnValues(TZConnection* db, const QString& table, const QString& column)
{
    auto q = CreateROQuery(db);
    bool indexed = false;
    const int kind = db ? db->Kind() : -1;
    // A partial index is refused because it leaves rows out, and the column must come first in the
    // index, or the seek to the next greater value could not use it. Other kinds, and a null db
    // with kind -1, keep indexed false.
    if (kind == 0 || kind == 3) {
        // An index led by the column in its plain order, over every row.
        q->SQL.SetText(kind == 0 ? QStringLiteral("SELECT 1 FROM pragma_index_list(:T) il JOIN pragma_index_xinfo(il.name) ix "
                                                  "ON (ix.seqno = 0) WHERE il.partial = 0 AND ix.name = :C COLLATE NOCASE "
                                                  "AND ix.coll = 'BINARY' LIMIT 1")
                                 : QStringLiteral("SELECT 1 FROM pg_index i JOIN pg_class t ON t.oid = i.indrelid "
                                                  "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = i.indkey[0] "
                                                  "WHERE t.relname = LOWER(:T) AND a.attname = LOWER(:C) AND i.indpred IS NULL "
                                                  "AND i.indcollation[0] = a.attcollation AND pg_table_is_visible(t.oid) LIMIT 1"));
        q->ParamByName(QStringLiteral("T"))->SetAsString(table);
        q->ParamByName(QStringLiteral("C"))->SetAsString(column);
        q->Open();
        indexed = !q->IsEmpty();
        q->Close();
    }
    // MariaDB reads a DISTINCT over an index from value to value by itself.
    if (indexed) {
        // SQLite and PostgreSQL read a DISTINCT over the whole index; going from
        // each value to the next one takes a seek per value, so a few values
        // over many rows cost a few pages.
        q->SQL.SetText(QStringLiteral("WITH RECURSIVE d(v) AS (SELECT MIN(%2) FROM %1 UNION ALL "
                                      "SELECT (SELECT MIN(%2) FROM %1 WHERE %2 > d.v) FROM d WHERE d.v IS NOT NULL)\n"
                                      "SELECT v AS %2 FROM d WHERE v IS NOT NULL")
                           .arg(table, column));
    } else {
        // This form needs its ORDER BY, whereas the walk above already steps upwards from the
        // smallest value.
        q->SQL.SetText(QStringLiteral("SELECT DISTINCT %2 FROM %1\nWHERE %2 IS NOT NULL\nORDER BY %2").arg(table, column));
    }
    q->Open();
    QStringList out;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString v = q->Fields(0)->AsString();
        // Empty strings pass the NULL test of both statements. They are dropped here because
        // Refill adds its own blank item.
        if (!v.isEmpty()) out << v;
    }
    return out;
}

TECadRefs::TECadRefs(TPartsPage* parts) : QObject(parts), parts_(parts)
{
    setObjectName(QStringLiteral("ECadRefs"));
    TCasePage* cases = parts->CasePage;
    if (cases) {
        caseButton_ = cases->spCaseLibRef;
        if (cases->spCaseLibRef) {
            cases->spCaseLibRef->setToolTip(QStringLiteral("Auswahl LibraryRef"));
            connect(cases->spCaseLibRef, &QToolButton::clicked, this, [this] { CallGuarded([this] { spCaseLibRefClick(); }); });
        }
        // The data source has a single handler slot, so the earlier handler is kept and called
        // first. The QPointer turns the added part into a no-op once this object is gone, since
        // the data source belongs to the package page.
        const auto previous = cases->dsGehause.OnStateChange;
        cases->dsGehause.OnStateChange = [self = QPointer<TECadRefs>(this), previous](TDataSource* s) {
            if (previous) previous(s);
            if (self) self->SetCaseButton();
        };
    }
    if (TDBComboBox* lib = parts->cboBLagerLib) lib->OnDropDown = [this] { cboBLagerLibDropDown(); };
    if (TDBComboBox* ref = parts->cboBLagerLibRef) ref->OnDropDown = [this] { cboBLagerLibRefDropDown(); };
    // Runs whenever text is set on the variant's Library field, so that a symbol of the former
    // library does not stay behind.
    if (TField* lib = parts->qBVari->FindField(QStringLiteral("Library")))
        lib->OnSetText = [this](TField* f, const QString& text) { qBVariLibrarySetText(f, text); };
    if (parts->InMainWindow())
        AppContext().AddStartList([this] {
            FillcboBLagerLib();
            FillcboCaseLib();
            FillcboTypLib();
            SetCaseButton();
        });
}

// The QPointer in the state handler is cleared in the QObject destructor, which runs after this
// body. Until then the flag makes SetCaseButton return early.
TECadRefs::~TECadRefs() { closing_ = true; }

// Runs on each state change of the package list and from the start list. Setting OnGetText again
// is harmless, and it reaches a field object that did not exist at the previous call. The handler
// captures nothing, so it does not depend on this object's lifetime.
void TECadRefs::SetCaseButton()
{
    TCasePage* cases = parts_->CasePage;
    if (!cases || closing_ || !caseButton_) return;
    // The field exists once the list was opened.
    if (TField* f = cases->qGehause.FindField(QStringLiteral("LibraryRef")))
        f->OnGetText = [](TField* field, QString& text, bool) {
            text = field->IsNull() ? QString() : FootprintRefsText(field->AsString());
        };
    caseButton_->setEnabled(cases->qGehause.Active() && !cases->qGehause.IsEmpty() && !AppContext().ReadOnlyMode);
}

void TECadRefs::FillcboBLagerLib()
{
    TRACE("FillcboBLagerLib");
    TZConnection* db = parts_->qBauteil->Connection;
    Refill(parts_->cboBauteilLib,
           DistinctColumnValues(db, QStringLiteral("bauteil"), QStringLiteral("Library")));
    // With symbol libraries the names come with their objects as item data; the database values in
    // the other branch have none.
    TLibs* libs = ECadContext().KiCadSymLibs.get();
    if (libs) {
        TStringList names;
        libs->GetLibNames(names);
        Refill(parts_->cboBLagerLib, names);
    } else {
        Refill(parts_->cboBLagerLib,
               DistinctColumnValues(db, QStringLiteral("bauteilvariante"), QStringLiteral("Library")));
    }
    if (TDBComboBox* ref = parts_->cboBLagerLibRef) {
        // Empties the list, including the blank item that Refill adds. cboBLagerLibRefDropDown
        // loads the symbols when the list is opened.
        Refill(ref, QStringList());
        ref->removeItem(0);
        // Without symbol libraries there is nothing to offer: a plain edit.
        ref->SetSimpleStyle(!libs);
    }
    Refill(parts_->cboBVariPinout, DistinctColumnValues(db, QStringLiteral("bauteilvariante"), QStringLiteral("Pinout")));
}

// Takes over the library shown as placeholder when the list is opened on a variant that has none.
// A stored library, a missing hint, an empty or closed dataset and read-only mode all leave the
// record untouched.
void TECadRefs::cboBLagerLibDropDown()
{
    TDBComboBox* cbo = parts_->cboBLagerLib;
    TZAbstractQuery* vari = parts_->qBVari.get();
    if (!cbo || !vari->Active() || vari->IsEmpty() || AppContext().ReadOnlyMode) return;
    if (!vari->FieldByName(QStringLiteral("Library"))->AsString().isEmpty()) return;
    const QString hint = cbo->lineEdit()->placeholderText();
    if (hint.isEmpty()) return;
    if (!vari->IsEditing()) vari->Edit();
    const QSignalBlocker block(cbo);
    // A hint that is not among the items gives -1, which selects nothing, and the edit text is
    // then blanked too.
    const int at = cbo->findText(hint);
    cbo->setCurrentIndex(at);
    if (at < 0) cbo->setEditText(QString());
    // Chosen as if by the user: leaving the control or saving writes it.
    cbo->Binding().UserChanged();
}

// Rebuilds the symbol list for the library stored in the variant's field, not for the text shown
// in the library combo. The text in the edit is saved first and put back at the end, because
// clear() would lose it. Without a library the list holds just the blank item.
void TECadRefs::cboBLagerLibRefDropDown()
{
    TDBComboBox* ref = parts_->cboBLagerLibRef;
    if (!ref || ref->SimpleStyle()) return;
    const QString text = ref->currentText();
    const QSignalBlocker block(ref);
    ref->clear();
    ref->addItem(QString());
    TLibs* libs = ECadContext().KiCadSymLibs.get();
    TZAbstractQuery* vari = parts_->qBVari.get();
    const QString library = vari->Active() ? vari->FieldByName(QStringLiteral("Library"))->AsString() : QString();
    if (libs && !library.isEmpty()) {
        // Stays null when the selected item is not the variant's library; GetSymbols then gets the
        // name without an entry. Index 0 is the blank item and has no object.
        TLibsDet* entry = nullptr;
        // The entry of the selected item, when it is the variant's library (an
        // editable list can show a text that is not its selected item).
        if (TDBComboBox* lib = parts_->cboBLagerLib; lib && lib->currentIndex() > 0 && lib->itemText(lib->currentIndex()) == library)
            entry = reinterpret_cast<TLibsDet*>(lib->currentData().toLongLong());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TStringList symbols;
        try {
            libs->GetSymbols(library, entry, symbols);
        } catch (...) {
            // The override cursor is a stack in Qt, so a failed read must pop it as well before
            // the exception travels on.
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        for (int i = 0; i < symbols.Count(); ++i) ref->addItem(symbols[i]);
    }
    ref->setEditText(text);
}

void TECadRefs::qBVariLibrarySetText(TField* field, const QString& text)
{
    // The value must be stored first, because cboBLagerLibRefDropDown reads the library back from
    // this field.
    field->SetAsString(text);
    if (!ECadContext().KiCadSymLibs) return;
    TField* symbol = field->DataSet()->FieldByName(QStringLiteral("LibraryRef"));
    if (symbol->AsString().isEmpty()) return;
    cboBLagerLibRefDropDown();
    // The list now holds the new library's symbols. If the variant's symbol R is among them it
    // stays, otherwise the field becomes NULL. An emptied library offers no symbols, so it clears
    // the reference too.
    if (parts_->cboBLagerLibRef && parts_->cboBLagerLibRef->findText(symbol->AsString()) < 0) symbol->Clear();
}

void TECadRefs::FillcboCaseLib()
{
    TRACE("FillcboCaseLib");
    TCasePage* cases = parts_->CasePage;
    if (!cases) return;
    const QStringList& dirs = ECadContext().KiCadFootprintDirs;
    if (!dirs.isEmpty()) {
        Refill(cases->cboCaseLib, FootprintLibraries(dirs));
    } else {
        Refill(cases->cboCaseLib, DistinctColumnValues(cases->qGehause.Connection, QStringLiteral("gehause"), QStringLiteral("Library")));
    }
}

void TECadRefs::FillcboTypLib()
{
    if (!parts_->TypTab || !parts_->TypTab->cboTypLib) return;
    Refill(parts_->TypTab->cboTypLib,
           DistinctColumnValues(parts_->qBauteil->Connection, QStringLiteral("bauteilvariante"), QStringLiteral("Library")));
}

// Edits the package's references as text lines in a modal dialog. The stored form is split by
// FootprintRefsLines and rebuilt by FootprintRefsFromLines. NULL and an empty string are treated
// alike when comparing.
void TECadRefs::spCaseLibRefClick()
{
    TRACE("TfrmMain.spCaseLibRefClick");
    TCasePage* cases = parts_->CasePage;
    if (!cases || !cases->qGehause.Active() || cases->qGehause.IsEmpty()) return;
    TField* field = cases->qGehause.FieldByName(QStringLiteral("LibraryRef"));
    const QString stored = field->IsNull() ? QString() : field->AsString();
    const QStringList lines = FootprintRefsLines(stored);

    TfrmMemoEdit dlg(AppContext().MainWindow);
    QString tab = QStringLiteral("Gehäuse - F6");
    if (QTabWidget* pg = parts_->pgBauteil)
        for (int i = 0; i < pg->count(); ++i)
            if (pg->widget(i) == cases->tabCase) tab = pg->tabText(i);
    // A caption from TabSheetCaption takes precedence over the tab text found above. The & is
    // removed because it marks the shortcut letter in a tab caption.
    if (const QString shown = TabSheetCaption(cases->tabCase); !shown.isEmpty()) tab = shown;
    dlg.SetCaption(tab.remove(QLatin1Char('&')) + QStringLiteral(" - FootprintRef"));
    dlg.memo->setPlainText(lines.join(QLatin1Char('\n')));
    QStringList choices;
    const QStringList& dirs = ECadContext().KiCadFootprintDirs;
    const QString library = cases->qGehause.FieldByName(QStringLiteral("Library"))->AsString();
    if (!dirs.isEmpty() && !library.isEmpty()) {
        const int at = cases->cboCaseLib->findText(library);
        // Item data is read as an index into the footprint directories: 1 picks the second one. A
        // library missing from the list, or an item without data, gives 0, and an index out of
        // range falls back to the first directory.
        const int index = at >= 0 ? cases->cboCaseLib->itemData(at).toInt() : 0;
        choices = FootprintChoices(dirs.value(index, dirs.first()), library);
    }
    dlg.cboAuswahl->clear();
    dlg.cboAuswahl->addItems(choices);
    dlg.cboAuswahl->setCurrentIndex(-1);
    dlg.panAuswahl->setVisible(!choices.isEmpty());
    if (dlg.ShowModal() != mrOK) return;
    const QString now = FootprintRefsFromLines(dlg.memo->toPlainText().split(QLatin1Char('\n')));
    // Confirming without a change returns before Edit(), so the package is not put into edit mode
    // for nothing.
    if (now == stored) return;
    if (!cases->qGehause.IsEditing()) cases->qGehause.Edit();
    // The field is otherwise read-only, so the lock is lifted just for this assignment. An empty
    // result is stored as NULL. The record stays in edit mode, as nothing is posted here.
    field->SetReadOnly(false);
    if (now.isEmpty()) field->Clear();
    else field->SetAsString(now);
    field->SetReadOnly(true);
}
