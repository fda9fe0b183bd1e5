// The in-place editors of the register list and of the project and device
// documents lists: yes/no lists for the flags, language lists for OptA..OptC,
// and copies of the detail panel's combos that run the panel's handlers.
#include "common/GridContext.h"
#include "common/GridEditors.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/RecordToolbar.h"
#include "documents/DokuRegisterPage.h"
#include "documents/OwnerDokuPage.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

namespace {
bool NameIs(const TField* f, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (f->FieldName().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

int OptIndex(const TField* f)
{
    if (NameIs(f, {"OptA"})) return 0;
    if (NameIs(f, {"OptB"})) return 1;
    if (NameIs(f, {"OptC"})) return 2;
    return -1;
}

// The language list of OptA..OptC (texts 124, 125, 126 unless the field names another).
bool OptEditor(QPointer<QComboBox>& holder, TField* field, QWidget*& editor)
{
    const int i = OptIndex(field);
    if (i < 0) return false;
    QComboBox* h = holder;
    if (!SetLangComboEditor(h, editor, field, 124 + i, true)) return false;
    holder = h;
    TComboEvents e = ComboEvents(h);
    e.OnChange = qOptABCEdit;
    SetComboEvents(h, e);
    return true;
}

bool IsPlainCombo(QComboBox* c) { return c && !dynamic_cast<TDBComboBox*>(c); }

int FlagValue(const TField* f) { return f->IsNull() ? 0 : int(f->AsInteger()); }
}  // namespace

// ---- the register ------------------------------------------------------------

void TDokuRegisterPage::grdPDokuSelectEditor(TField* field, QWidget*& editor)
{
    TRACE(QStringLiteral("TfrmMain.grdPDokuSelectEditor"));
    if (!field || AppContext().ReadOnlyMode) return;
    if (grdSelectEditor(grdPDoku, field, editor)) return;
    if (NameIs(field, {"Archiv", "AutoNr"})) {
        const QString name = field->FieldName();
        SetJaNeinEditor([this, name](QComboBox* c) { CallGuarded([&] { FlagEdit(c, name); }); }, field, editor);
    } else if (NameIs(field, {"Thema"})) {
        TDBComboBox* c = GetGridDBComboBox();
        if (CopyObject(cboDokuThema, c, GridContext().GridFocusRect)) editor = c;
    } else {
        OptEditor(optEditors_[std::max(0, OptIndex(field))], field, editor);
    }
}

void TDokuRegisterPage::FlagEdit(QComboBox* sender, const QString& fieldName)
{
    TRACE(fieldName == QLatin1String("Archiv") ? QStringLiteral("qDokuArchivEdit") : QStringLiteral("qDokuAutoNrChange"));
    if (!qDoku->Active()) return;
    TField* f = qDoku->FieldByName(fieldName);
    if (IsPlainCombo(sender) && sender->currentIndex() == FlagValue(f)) return;
    if (qDoku->IsEmpty() && !qDoku->IsEditing()) RecordToolbar().spNewClick(spPDNew->parentWidget());
    else if (!qDoku->IsEditing()) qDoku->Edit();
    if (!IsPlainCombo(sender) || !qDoku->IsEditing()) return;
    f->SetAsInteger(sender->currentIndex() > 0 ? 1 : 0);
    if (f->FieldName().compare(QLatin1String("Archiv"), Qt::CaseInsensitive) == 0) {
        // The page's box shows what the list set.
        const QSignalBlocker b(dbPDokuArchiv);
        dbPDokuArchiv->setChecked(f->AsInteger() != 0);
    }
}

// ---- project and device documents ----------------------------------------------

void TOwnerDokuPage::SelectEditor(TField* field, QWidget*& editor)
{
    TRACE(N.device ? QStringLiteral("TfrmMain.grdPGDokuSelectEditor") : QStringLiteral("TfrmMain.grdPPDokuSelectEditor"));
    if (!field || AppContext().ReadOnlyMode) return;
    if (grdSelectEditor(grid, field, editor)) return;
    // A copy of a page combo that runs the page's handler with itself as sender.
    auto copyOf = [&](QComboBox* templ, void (TOwnerDokuPage::*handler)(QComboBox*)) {
        QComboBox* c = GetGridComboBox();
        if (!CopyObject(templ, c, GridContext().GridFocusRect)) return;
        TComboEvents e;
        e.OnChange = [this, handler](QComboBox* s) { (this->*handler)(s); };
        e.OnKeyDown = [this](QComboBox*, int key, Qt::KeyboardModifiers mods) {
            // Arrow keys only scroll the list while the row is not being edited.
            return q->State() == dsBrowse && key >= Qt::Key_Left && key <= Qt::Key_Down &&
                   (mods & ~Qt::KeypadModifier) == Qt::NoModifier;
        };
        SetComboEvents(c, e);
        editor = c;
    };
    if (NameIs(field, {"Doku_ID"})) {
        if (cboDoku->isEnabled()) copyOf(cboDoku, &TOwnerDokuPage::DokuChanged);
    } else if (NameIs(field, {"Thema"})) {
        TDBComboBox* c = GetGridDBComboBox();
        if (CopyObject(cboThema, c, GridContext().GridFocusRect)) {
            c->SetDataField(field->FieldName());  // the panel's combo may show the register's topic
            editor = c;
        }
    } else if (NameIs(field, {"QuelleDoku", "AutoNr"})) {
        const QString name = field->FieldName();
        SetJaNeinEditor([this, name](QComboBox* c) { CallGuarded([&] { FlagEdit(c, name); }); }, field, editor);
    } else if (NameIs(field, {"Bauteil_ID", "Bauteil"})) {
        copyOf(cboPart, &TOwnerDokuPage::PartChanged);
    } else if (NameIs(field, {"BauteilVariante_ID", "BauteilVariante"})) {
        copyOf(cboVariant, &TOwnerDokuPage::VariantChanged);
    } else {
        OptEditor(optEditors_[std::max(0, OptIndex(field))], field, editor);
    }
}

void TOwnerDokuPage::FlagEdit(QComboBox* sender, const QString& fieldName)
{
    TRACE(fieldName == QLatin1String("QuelleDoku") ? QStringLiteral("qPDokuQuelleDokuEdit") : QStringLiteral("qPDokuAutoNrEdit"));
    if (!q->Active()) return;
    if (q->IsEmpty() && !q->IsEditing()) RecordToolbar().spNewClick(grid);
    else if (!q->IsEditing()) q->Edit();
    if (!IsPlainCombo(sender) || !q->IsEditing()) return;
    q->FieldByName(fieldName)->SetAsInteger(sender->currentIndex() > 0 ? 1 : 0);
    // The source flag switches the panel between the row's and the register's values.
    if (fieldName.compare(QLatin1String("QuelleDoku"), Qt::CaseInsensitive) == 0) DataChange();
}
