// The cost pages' choices: the part, variant, project-position, address and
// kind combos of a cost position (the grid's copies too), the history combos
// that list the owner's costs and positions, and the grids' in-place editors.
#include "projects/ProjPage_Kosten.h"
#include "print/templates/PrintButton.h"
#include "db/Navigate.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridEditors.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "documents/uHandbuch.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/uKosten.h"
#include "projects/uProjList.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

namespace {

using projrow::IntOf;

// Case is ignored, so a field the query returns as "ART" still matches "Art". The two grid editor
// methods at the end choose their combo by this test.
bool SameName(const TField* f, const char* name) { return f->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// The template's choice taken over from a copy in the grid.
void Mirror(QComboBox* sender, QComboBox* templ)
{
    // Nothing to copy when the template itself was used, or when no sender is given; the
    // template's present choice then stands. Otherwise the choice is copied by index, so the grid
    // copy must hold the same items in the same order as its template.
    if (!sender || sender == templ) return;
    const QSignalBlocker b(templ);
    templ->setCurrentIndex(sender->currentIndex());
}

QString PartName(QComboBox* cboPart, TZConnection* db, qint64 part)
{
    // Index 0 counts as the empty entry, so only a hit above it supplies a name. A part that the
    // combo doesn't list is looked up in the database instead, and an id below 1 gives an empty
    // name without a query.
    const int i = part > 0 ? cboPart->findData(part) : -1;
    if (i > 0) return cboPart->itemText(i);
    if (part <= 0) return {};
    auto r = CreateROQuery(db);
    r->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM bauteil WHERE ID=:P"));
    r->ParamByName(QStringLiteral("P"))->SetValue(part);
    r->Open();
    return r->IsEmpty() ? QString() : r->Fields(0)->AsString();
}

}  // namespace

// Shows the item of id without running the combo's handlers; the empty item when id is not listed.
void TProjKostPage::SelectQuiet(QComboBox* c, qint64 id)
{
    if (!c) return;
    const QSignalBlocker b(c);
    // Ids below 1 are not searched for. With three items and an unlisted id the result is index 0;
    // a combo without items gets -1, because there is no entry to fall back on.
    const int i = id > 0 ? c->findData(id) : -1;
    c->setCurrentIndex(i >= 0 ? i : (c->count() > 0 ? 0 : -1));
}

// ---- the owner's lists in the combos ----------------------------------------

int TProjKostPage::HistorySheet() const { return List->Twin.Typ == 1 ? 2 : 1; }

TDataSet* TProjKostPage::HistoryListOf(int sheet)
{
    const THistoryService& history = PageServices().History;
    // The history is reached through a service whose functions may be unset, so each is tested
    // before the call. Callers must be ready for nullptr here.
    if (!history.HistoryList) {
        ReportMissingService(QStringLiteral("History"), QStringLiteral("HistoryList"));
        return nullptr;
    }
    return history.HistoryList(sheet);
}

void TProjKostPage::RefillHistoryCosts(bool selectEntry)
{
    const THistoryService& history = PageServices().History;
    if (!history.RefillCosts) return ReportMissingService(QStringLiteral("History"), QStringLiteral("RefillCosts"));
    history.RefillCosts(HistorySheet(), Owner->List->ID(), selectEntry);
}

void TProjKostPage::FillPosCombo()
{
    const qint64 owner = Owner->List->ID();
    QList<QPair<qint64, QString>> items;
    // The history's list of the owner's positions, refilled and copied.
    if (const THistoryService& history = PageServices().History; history.RefillPositions) {
        items = history.RefillPositions(HistorySheet(), owner);
    } else {
        ReportMissingService(QStringLiteral("History"), QStringLiteral("RefillPositions"));
        // One empty entry with id 0 keeps the combo usable without the service: index 0 exists and
        // reads as "no position".
        items << qMakePair(qint64(0), QString());
    }
    {
        // Without the blocker, clear and the first addItem would each report an index change while
        // the list is still incomplete.
        const QSignalBlocker b(cboPos);
        cboPos->clear();
        for (const auto& [id, text] : items) cboPos->addItem(text, id);
    }
    // Refilling leaves the first entry current, whatever the position row holds, so the row's
    // state is worked out anew once the list is complete.
    PosExtrasState();
}

// ---- choices ------------------------------------------------------------------

void TProjKostPage::PartChosen(QComboBox* sender)
{
    TRACE(List->Twin.Typ == 1 ? QStringLiteral("TfrmMain.cboPGKPBauteilChange") : QStringLiteral("TfrmMain.cboPKPBauteilChange"));
    // Everything below reads cboPart and not the sender, so a choice made in the grid has to reach
    // the template first.
    Mirror(sender, cboPart);
    const int i = cboPart->currentIndex();
    // With no current item the data is invalid and converts to 0, and negative ids are raised to 0
    // as well. The name is passed only from index 1 on, so the empty entry hands over an empty
    // text.
    KostPosSetPart(List->qPos.get(), List->Conn, std::max<qint64>(0, cboPart->itemData(i).toLongLong()),
                   i > 0 ? cboPart->itemText(i) : QString());
    // Part ids passed on here are 0 or more, so -1 can't equal one of them. It must be set before
    // PosDataChange runs.
    lastPart_ = -1;
    PosDataChange();
}

void TProjKostPage::VariantChosen(QComboBox* sender)
{
    TRACE(List->Twin.Typ == 1 ? QStringLiteral("TfrmMain.cboPGKPCaseChange") : QStringLiteral("TfrmMain.cboPKPCaseChange"));
    Mirror(sender, cboCase);
    KostPosSetVariant(List->qPos.get(), List->Conn, std::max<qint64>(0, cboCase->currentData().toLongLong()),
                      cboPart->currentIndex() > 0 ? cboPart->currentText() : QString());
}

void TProjKostPage::PosPosChosen(QComboBox* sender)
{
    Mirror(sender, cboPos);
    TDataSet* q = List->qPos.get();
    // An empty dataset is accepted only while it is being edited, which is the case for a new row
    // that has not been posted yet.
    if (!q->Active() || (q->IsEmpty() && !q->IsEditing())) return;
    const qint64 p = std::max<qint64>(0, cboPos->currentData().toLongLong());
    // Choosing the entry that is already stored ends here, before Edit, so the row is not put into
    // edit mode for nothing.
    if (p == IntOf(q, "ProjektPos_ID")) return;
    TRACE(List->Twin.Typ == 1 ? QStringLiteral("TfrmMain.cboPGKPPosChange") : QStringLiteral("TfrmMain.cboPKPPosChange"));
    if (!q->IsEditing()) q->Edit();
    TField* f = q->FieldByName(QStringLiteral("ProjektPos_ID"));
    // "No position" is stored as NULL, not as 0.
    if (p < 1) f->Clear();
    else f->SetValue(p);
}

void TProjKostPage::AdrChosen(QComboBox* sender)
{
    // CostGridSelectEditor sets the tag: -1 leads to cboAdr and AdrChanged(0), -2 to cboAdr1 and
    // AdrChanged(1). A combo without the property yields 0 and is ignored.
    const int tag = sender ? sender->property("Tag").toInt() : 0;
    if (tag != -1 && tag != -2) return;
    Mirror(sender, tag == -1 ? cboAdr : cboAdr1);
    AdrChanged(tag == -1 ? 0 : 1);
}

void TProjKostPage::ArtChosen(QComboBox* sender)
{
    TDataSet* d = List->qPos.get();
    if (!sender || !d->Active()) return;
    TRACE(QStringLiteral("TfrmMain.qPKosPosArtEdit"));
    // In an empty list, choosing a kind starts a new position, whereas PosPosChosen does nothing
    // there.
    if (d->IsEmpty() && !d->IsEditing()) d->Append();
    else if (!d->IsEditing()) d->Edit();
    // The item's index is itself the stored value, so the order of the kind list must not change
    // independently of the data.
    d->FieldByName(QStringLiteral("Art"))->SetAsInteger(sender->currentIndex());
}

void TProjKostPage::spPosBauteilClick()
{
    TRACE(List->Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGKPBauteilClick") : QStringLiteral("TfrmMain.spPKPBauteilClick"));
    TDataSet* q = List->qPos.get();
    if (!q->Active() || (q->IsEmpty() && !q->IsEditing())) return;
    TfrmAuswahl dlg(AppContext().MainWindow, List->Conn);
    dlg.SelectMode = 1;
    dlg.BauteilID = IntOf(q, "Bauteil_ID");
    dlg.BauteilVarianteID = IntOf(q, "BauteilVariante_ID");
    dlg.setWindowTitle(spPosBauteil->toolTip());
    dlg.move(spPosBauteil->mapToGlobal(QPoint(0, spPosBauteil->height())));
    if (dlg.edSuch) dlg.edSuch->setText(AuswahlSuchText);
    // Cancelling leaves both the row and the remembered search text as they were.
    if (dlg.ShowModal() != mrOK) return;
    if (dlg.edSuch) AuswahlSuchText = dlg.edSuch->text();
    const qint64 part = dlg.BauteilID, variant = dlg.BauteilVarianteID;
    if (part == IntOf(q, "Bauteil_ID") && variant == IntOf(q, "BauteilVariante_ID")) return;
    // Tested only after the dialog, so parts can still be looked up in read-only mode and the
    // search text is kept, but nothing is written.
    if (AppContext().ReadOnlyMode || q->ReadOnly()) return;
    if (!q->IsEditing()) q->Edit();
    const QString name = PartName(cboPart, List->Conn, part);
    SelectQuiet(cboPart, part);
    KostPosSetPart(q, List->Conn, part, name);
    // The chosen variant's name, numbers and price, also when the part stayed.
    if (variant > 0 && IntOf(q, "BauteilVariante_ID") != variant) KostPosSetVariant(q, List->Conn, variant, name);
    lastPart_ = -1;
    PosDataChange();
}

void TProjKostPage::spPosVPreisClick()
{
    KostPosPriceFromVariant(List->qPos.get(), List->Conn);
}

void TProjKostPage::spPosGotoProjPosClick()
{
    TRACE(List->Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGKPGotoProjPosClick") : QStringLiteral("TfrmMain.spPKPGotoProjPosClick"));
    const qint64 target = IntOf(List->qPos.get(), "ProjektPos_ID");
    if (target <= 0) return;
    // Leaving the edit writes a typed value into the position first.
    spPosGotoPos->parentWidget()->setFocus();
    TDataSet* bom = Owner->Pos->q.get();
    // The page is switched only once the target has been found in the owner's list; otherwise the
    // user stays on the costs.
    if (!bom->Active() || !bom->Locate(QStringLiteral("ID"), target)) return;
    AppContext().CentreRecord(bom);
    Owner->ShowPositions();
}

// ---- grid editors ---------------------------------------------------------------

void TProjKostPage::CostGridSelectEditor(TField* field, QWidget*& editor)
{
    if (AppContext().ReadOnlyMode || !field) return;
    // The general grid editors come first; the address combos are tried only for fields they do
    // not handle.
    if (grdSelectEditor(grid, field, editor)) return;
    const bool adr = SameName(field, "Adr_ID");
    if (!adr && !SameName(field, "AdrK_ID")) return;
    QComboBox* c = GetGridComboBox();
    if (!CopyObject(adr ? cboAdr : cboAdr1, c, grid->visualRect(grid->currentIndex()))) return;
    c->setProperty("Tag", adr ? -1 : -2);
    // The combo may still carry the handler of an earlier cell. Without this, one choice would run
    // both the old handler and the new one.
    QObject::disconnect(c, &QComboBox::activated, nullptr, nullptr);
    connect(c, QOverload<int>::of(&QComboBox::activated), this, [this, c](int) { CallGuarded([this, c] { AdrChosen(c); }); });
    editor = c;
}

void TProjKostPage::PosGridSelectEditor(TField* field, QWidget*& editor)
{
    if (AppContext().ReadOnlyMode || !field) return;
    if (grdSelectEditor(posGrid, field, editor)) return;
    if (SameName(field, "Art")) {
        // The combo is kept in artEditor_ between calls and the editor is set through the
        // reference, which is why this branch returns without assigning it.
        if (!SetLangComboEditor(artEditor_, editor, field, 84, false)) return;
        QComboBox* c = artEditor_;
        QObject::disconnect(c, &QComboBox::activated, nullptr, nullptr);
        connect(c, QOverload<int>::of(&QComboBox::activated), this, [this, c](int) { CallGuarded([this, c] { ArtChosen(c); }); });
        return;
    }
    // The template found here also decides, inside the handler below, which method receives the
    // choice. Other fields get no combo.
    QComboBox* templ = SameName(field, "Bauteil_ID")           ? cboPart
                       : SameName(field, "BauteilVariante_ID") ? cboCase
                       : SameName(field, "ProjektPos_ID")      ? cboPos
                                                               : nullptr;
    if (!templ) return;
    QComboBox* c = GetGridComboBox();
    if (!CopyObject(templ, c, posGrid->visualRect(posGrid->currentIndex()))) return;
    QObject::disconnect(c, &QComboBox::activated, nullptr, nullptr);
    connect(c, QOverload<int>::of(&QComboBox::activated), this, [this, c, templ](int) {
        CallGuarded([this, c, templ] {
            if (templ == cboPart) PartChosen(c);
            else if (templ == cboCase) VariantChosen(c);
            else PosPosChosen(c);
        });
    });
    editor = c;
}
