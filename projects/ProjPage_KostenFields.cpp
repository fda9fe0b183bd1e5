// The cost pages' fields beside their grids: the calendar buttons, the
// manual rows and picture strips of a cost and a cost position, their wiring
// to the lists, and the states that follow the current row.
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

// Builds the calendar buttons, manual rows and picture strips of a cost and of its positions,
// hooks them to the two queries, and switches them by the current row. A flag tells the shared
// builders which query, source and names to use. WireExtras then uses the combos, grids and
// position buttons without testing them, so they must exist before it runs. ExtrasState reads the
// cost query and PosExtrasState the position query, each deriving its button states and pictures
// afresh when called.
void RefreshSingleDevices() { emit AppEvents().SingleDevicesChanged(); }

}  // namespace

// ---- building ---------------------------------------------------------------

QToolButton* TProjKostPage::DateButton(QWidget* parent, const char* name, const char* field, TDataSource* source)
{
    auto* b = formbuild::Button(parent, name, QStringLiteral("..."), QStringLiteral("Auswahl Datum"));
    b->setEnabled(false);
    // The lambda keeps the bare field pointer, so the name passed in must live as long as the
    // button, as a string literal does.
    formbuild::OnClick(b, this, [b, field, source] {
        // The dataset is asked for at the click, so a source that was given another dataset
        // meanwhile is followed. The tests that come next make the click harmless even if the
        // enabled state lags behind the row.
        TDataSet* d = source->DataSet();
        if (!d || !d->Active() || d->IsEmpty() || AppContext().ReadOnlyMode || d->ReadOnly()) return;
        TRACE(QStringLiteral("TfrmMain.") + b->objectName() + QStringLiteral("Click"));
        CalendarClick(AppContext().MainWindow, d->FieldByName(QLatin1String(field)));
    });
    return b;
}

QWidget* TProjKostPage::ManualRow(QWidget* parent, bool positions)
{
    auto* host = new QWidget(parent);
    auto* h = new QHBoxLayout(host);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    const QString base = QLatin1String(positions ? N.posHandbuch : N.handbuch);
    // The edit's name is built from the button's base name without its first two characters: a
    // base of "abXyz" would give "dbedXyz".
    auto* e = new TDBEdit(host, QStringLiteral("dbed") + base.mid(2));
    e->SetDataSource(positions ? dsPos : ds);
    e->SetDataField(QStringLiteral("Handbuch"));
    h->addWidget(e, 1);
    TDataSet* d = positions ? static_cast<TDataSet*>(List->qPos.get()) : static_cast<TDataSet*>(List->q.get());
    // Typ 1 files manuals in the device folder, any other value in the project folder. The edit is
    // handed over as well, so edit and buttons serve the same Handbuch field.
    THandbuchButtons* hb = AddHandbuchButtons(host, d, QStringLiteral("Handbuch"), base,
                                              List->Twin.Typ == 1 ? TManualFolder::Geraet : TManualFolder::Projekt, e);
    hb->spChoose->setToolTip(QStringLiteral("Auswahl Handbuch"));
    hb->spExec->setToolTip(QStringLiteral("Öffne Handbuch"));
    (positions ? edPosHandbuch : edHandbuch) = e;
    (positions ? hbPos : hbKost) = hb;
    return host;
}

QWidget* TProjKostPage::PictureStrip(QWidget* parent, bool positions)
{
    auto* pan = new QFrame(parent);
    pan->setObjectName(QLatin1String(positions ? N.panPosBild : N.panBild));
    pan->setFrameShape(QFrame::StyledPanel);
    pan->setMinimumHeight(96);
    // Only the strip is built here; the pictures of a row are set later by the state methods
    // through SetFotoID.
    TDataSet* d = positions ? static_cast<TDataSet*>(List->qPos.get()) : static_cast<TDataSet*>(List->q.get());
    (positions ? BildPos : Bild) = AddBildList(pan, d, QLatin1String(positions ? N.posBild : N.bild));
    return pan;
}

// Run this once per page. The dataset handlers are wrapped around the ones already set, so a
// second run would stack another layer and repeat each refresh.
void TProjKostPage::WireExtras()
{
    List->AfterDoOpen = [this] {
        // The kept cost stands in the middle of the grid.
        AppContext().CentreRecord(List->q.get());
        RefillHistoryCosts(true);
        FillPosCombo();
    };
    List->AfterCostWrite = [this] { RefillHistoryCosts(true); };
    // Qt emits activated only for a choice by the user, so the selection that PosExtrasState puts
    // into the combo does not come back here as a choice.
    connect(cboPos, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CallGuarded([this] { PosPosChosen(cboPos); }); });
    formbuild::OnClick(spPosBauteil, this, [this] { spPosBauteilClick(); });
    spPosBauteil->setEnabled(false);
    cboPos->setEnabled(false);
    formbuild::OnClick(spPosVPreis, this, [this] { spPosVPreisClick(); });
    formbuild::OnClick(spPosGotoPos, this, [this] { spPosGotoProjPosClick(); });
    TDataSet* pos = List->qPos.get();
    for (const auto& [b, withVariant] : {std::pair{spGotoPart, false}, std::pair{spGotoVariant, true}}) {
        b->setEnabled(false);
        // The init capture copies the flag, because a structured binding cannot be captured by
        // name in C++17.
        formbuild::OnClick(b, this, [this, pos, withVariant = withVariant] {
            // Both ids are read before the Post below, so the jump goes to what the row held at
            // the click, even if posting moves or reloads it.
            const qint64 part = IntOf(pos, "Bauteil_ID"), variant = IntOf(pos, "BauteilVariante_ID");
            // With part 12 and variant 0 the part button jumps with (12, 0), while the variant
            // button does nothing.
            if ((withVariant ? variant : part) <= 0) return;
            TRACE(QStringLiteral("TfrmMain.") + QLatin1String(withVariant ? N.gotoVariant : N.gotoPart) + QStringLiteral("Click"));
            // An edit of the position ends before the jump.
            if (pos->IsEditing()) pos->Post();
            GotoPartOrVariant(part, withVariant ? variant : 0);
        });
    }
    WirePrintButton(spPosPrint, pos);
    // The generic copy: a new position (its own number) with the row's values, the variant's catalogue columns left out.
    RecordToolbar().Register(spPosCopy->objectName(), pos);
    TToolbarRules rules;
    // The test goes by the name alone: any column starting with a capital L is left out of the
    // copy, so a new stored column must not start with one if it is to be copied.
    rules.CopyField = [](const QString& field) { return !field.startsWith(QLatin1Char('L')); };
    RecordToolbar().SetRules(pos, rules);
    RecordToolbar().Bind(spPosCopy, TRecordToolbar::acCopy);
    // Arrow keys do not turn a closed combo of a row that is only viewed.
    auto arrowsWhileBrowsing = [](TDataSet* d) {
        return [d](QComboBox*, int key, Qt::KeyboardModifiers m) {
            const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
            // Only bare arrows in browse state count. Alt+Down, which opens the list, is let
            // through, and so are arrows while the row is being edited.
            return arrow && !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && d->State() == dsBrowse;
        };
    };
    for (QComboBox* c : {cboAdr, cboAdr1, cboPart, cboCase, cboPos}) {
        // The present events are fetched, one is replaced and the set is written back, so the
        // combo's other handlers survive.
        TComboEvents e = ComboEvents(c);
        // The two address combos belong to the cost, the other three to the position, so each
        // checks the state of its own dataset.
        e.OnKeyDown = arrowsWhileBrowsing(c == cboAdr || c == cboAdr1 ? static_cast<TDataSet*>(List->q.get()) : pos);
        SetComboEvents(c, e);
    }

    // The guard turns null when the page is destroyed, so grid and field handlers that outlive it
    // do nothing.
    QPointer<TProjKostPage> self(this);
    grid->OnSelectEditor = [self](TDBGrid*, int, TField* f, QWidget*& editor) {
        if (self) self->CostGridSelectEditor(f, editor);
    };
    posGrid->OnSelectEditor = [self](TDBGrid*, int, TField* f, QWidget*& editor) {
        if (self) self->PosGridSelectEditor(f, editor);
    };
    // History entries and single devices show the name of their cost: they follow its delete, and
    // the device's single devices follow its positions. A pending history edit is written first,
    // so it cannot bring the link back.
    TZQuery* q = List->q.get();
    const int typ = List->Twin.Typ;
    // Fetched now and captured by value, so the delete handlers need no pointer to the page.
    const int sheet = HistorySheet();
    // The capture copies the old handler before the assignment replaces it; that way earlier
    // wiring keeps running.
    q->BeforeDelete = [inner = q->BeforeDelete, sheet](TDataSet* d) {
        if (TDataSet* h = HistoryListOf(sheet); h && h->Active() && h->IsEditing()) h->Post();
        if (inner) inner(d);
    };
    // The earlier handler runs first, and the history is reloaded only once the cost is gone, so
    // it no longer shows the deleted name.
    q->AfterDelete = [inner = q->AfterDelete, sheet](TDataSet* d) {
        if (inner) inner(d);
        if (TDataSet* h = HistoryListOf(sheet)) RefreshQuery(h);
        RefreshSingleDevices();
    };
    if (typ == 1)
        for (auto* slot : {&pos->AfterPost, &pos->AfterDelete})
            *slot = [inner = *slot](TDataSet* d) {
                if (inner) inner(d);
                RefreshSingleDevices();
            };
    // The manual fields show and take the full path; the project position shows by its combo text.
    q->AfterOpen = [inner = q->AfterOpen](TDataSet* d) {
        if (inner) inner(d);
        AttachHandbuchTexts(d, {QStringLiteral("Handbuch")});
    };
    TZQuery* qp = List->qPos.get();
    qp->AfterOpen = [inner = qp->AfterOpen, self](TDataSet* d) {
        if (inner) inner(d);
        AttachHandbuchTexts(d, {QStringLiteral("Handbuch")});
        if (TField* f = d->FindField(QStringLiteral("ProjektPos_ID")))
            f->OnGetText = [self](TField* fl, QString& text, bool) {
                text.clear();
                if (!self || fl->IsNull()) return;
                // findData gives -1 for an unknown id. That and entry 0 both leave the text empty;
                // only entries from 1 on count as positions.
                const int i = self->cboPos->findData(fl->AsLargeInt());
                if (i >= 1) text = self->cboPos->itemText(i);
            };
    };
}

// ---- state --------------------------------------------------------------------

void TProjKostPage::ExtrasState()
{
    TDataSet* q = List->q.get();
    const bool has = q->Active() && !q->IsEmpty();
    const bool ro = AppContext().ReadOnlyMode || q->ReadOnly();
    for (QToolButton* b : spDates)
        if (b) b->setEnabled(has && !ro);
    if (hbKost) {
        // Choosing needs only an open, writable list, not a row. Opening needs a row with a path,
        // and testing has first keeps FieldByName away from a closed query.
        hbKost->spChoose->setEnabled(q->Active() && !ro);
        hbKost->spExec->setEnabled(has && !q->FieldByName(QStringLiteral("Handbuch"))->AsString().isEmpty());
    }
    if (spGotoAdr) spGotoAdr->setEnabled(IntOf(q, "Adr_ID") > 0);
    if (spPrint) spPrint->setEnabled(q->Active());
    if (Bild) {
        const qint64 adr = IntOf(q, "Adr_ID");
        // The address picture is looked up only for a positive Adr_ID; otherwise 0 is passed.
        Bild->SetFotoID(false, IntOf(q, "Foto_ID"), 0, 0, adr > 0 ? Bild->GetAdrFotoID(adr) : 0, 0, 0, QString());
    }
}

void TProjKostPage::PosExtrasState()
{
    TDataSet* q = List->qPos.get();
    const bool has = q->Active() && !q->IsEmpty();
    const bool e = has && !q->ReadOnly() && !AppContext().ReadOnlyMode;
    for (QToolButton* b : {spPosBauteil, spPosTermin, spPosLief})
        if (b) b->setEnabled(e);
    SelectQuiet(cboPos, IntOf(q, "ProjektPos_ID"));
    // A single entry leaves nothing to choose, so the combo needs at least two.
    cboPos->setEnabled(e && cboPos->count() > 1);
    const qint64 rowPart = IntOf(q, "Bauteil_ID"), rowVariant = IntOf(q, "BauteilVariante_ID");
    spPosVPreis->setEnabled(e && rowVariant > 0);
    spPosGotoPos->setEnabled(e && IntOf(q, "ProjektPos_ID") > 0);
    // Jumping to a part or variant changes nothing in the row, so these two stay usable in
    // read-only mode, unlike the buttons that depend on e.
    spGotoPart->setEnabled(rowPart > 0);
    spGotoVariant->setEnabled(rowVariant > 0);
    // Ordering looks at the program's read-only mode but not at the query's: with a read-only
    // query and part 5 it is enabled while spPosBauteil is not.
    btnOrder->setEnabled(!AppContext().ReadOnlyMode && rowPart >= 1);
    spPosPrint->setEnabled(q->Active());
    if (hbPos) {
        hbPos->spChoose->setEnabled(q->Active() && !q->ReadOnly() && !AppContext().ReadOnlyMode);
        hbPos->spExec->setEnabled(has && !q->FieldByName(QStringLiteral("Handbuch"))->AsString().isEmpty());
    }
    if (BildPos) {
        const qint64 part = IntOf(q, "Bauteil_ID"), variant = IntOf(q, "BauteilVariante_ID");
        // The part's own picture wins, and the picture of its type is the fallback. If part 7
        // yields 0, GetBauteilTypFotoID(7, 0) is asked; without a part neither lookup runs.
        qint64 partPic = part > 0 ? BildPos->GetBauteilFotoID(part) : 0;
        if (partPic == 0 && part > 0) partPic = BildPos->GetBauteilTypFotoID(part, 0);
        BildPos->SetFotoID(false, IntOf(q, "Foto_ID"), 0, 0, partPic, variant > 0 ? BildPos->GetBVarianteFotoID(variant) : 0,
                           variant > 0 ? BildPos->GetGehauseFotoID(variant) : 0, QString());
    }
}
