// Editing the positions of a project or device: part and variant from the
// chooser or the grid, a new part made from a position, the position total
// as the price of the linked variant, moving or copying a position to
// another owner, and the colours and in-grid editors of the position,
// version and version-record grids.
#include "projects/ProjRecPos.h"

#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/GridEditors.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "parts/fAuswahl.h"
#include "parts/fBauteilNeu.h"
#include "parts/uBauteilMove.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/uProjGrid.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using projrow::IntOf;

namespace {

// Builds the editing controls of the positions and carries out what they start. BuildPosEditing
// must run first: it creates the buttons, menus and combo box and hangs handlers on the data
// source and the three grids. The part and variant boxes beside the grid are also the templates
// for the in-grid editors, so a choice in either place ends in the same PosPartChange or
// PosCaseChange, which keep the two in step. The methods that write check the dataset, the
// read-only mode and, where it matters, a frozen owner again, whatever the buttons showed. Field
// names are compared without regard to case, and a null field matches none.
bool Is(const TField* f, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (f && f->FieldName().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Ties the wait cursor to a scope, so that it goes away on an early return or an exception too. Qt
// stacks override cursors, so each set needs exactly one restore.
struct TWait {
    TWait() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWait() { QGuiApplication::restoreOverrideCursor(); }
};

// The widget's lower left corner in screen coordinates: for a button 24 high, the point (0, 24) of
// the button. Menus and dialogs are placed there.
QPoint Below(QWidget* w) { return w->mapToGlobal(QPoint(0, w->height())); }

// The list editors' change: a new row for an empty list, else edit state; the chosen index.
void ListEdit(TDataSet* d, const QString& field, QComboBox* sender)
{
    // Checked at the moment of the change, since the editor may have been opened while the dataset
    // was still writable.
    if (!sender || !d->Active() || d->ReadOnly() || AppContext().ReadOnlyMode) return;
    if (d->IsEmpty() && !d->IsEditing()) d->Append();
    else if (!d->IsEditing()) d->Edit();
    // Only a plain QComboBox writes its index here; for a derived class the row is merely put into
    // edit state. The index itself is stored, so the order of the entries is part of the data.
    if (qstrcmp(sender->metaObject()->className(), "QComboBox") == 0) d->FieldByName(field)->SetAsInteger(sender->currentIndex());
}

}  // namespace

void TProjRecPos::BuildPosEditing()
{
    const bool device = Twin.Typ == 1;
    // Copy button of the positions: a click copies the row, the right button opens the move menu.
    spPosCopy = formbuild::Button(posTab, device ? "spPGCopy1" : "spPCopy1", QStringLiteral("Kopieren"),
                                  QStringLiteral("Kopieren (rechte Maustaste: verschieben/kopieren)"));
    if (auto* lay = qobject_cast<QVBoxLayout*>(posTab->layout()))
        if (auto* bar = qobject_cast<QHBoxLayout*>(lay->itemAt(0)->layout()))
            bar->insertWidget(bar->indexOf(P->spPosDelete) + 1, spPosCopy);
    // The toolbar knows the button by its object name, so the name has to be set before this call,
    // and the registration comes before the binding.
    RecordToolbar().Register(spPosCopy->objectName(), Pos->q.get());
    RecordToolbar().Bind(spPosCopy, TRecordToolbar::acCopy);
    popPosMove = new QMenu(spPosCopy);
    popPosMove->setObjectName(QStringLiteral("popPosMove"));
    popPosMove->setProperty("Tag", device ? 5 : 2);
    mnBauteilMove = popPosMove->addAction(QStringLiteral("Verschiebe Eintrag"));
    mnBauteilMove->setObjectName(QStringLiteral("mnBauteilMove"));
    mnBauteilCopy = popPosMove->addAction(QStringLiteral("Kopiere Eintrag"));
    mnBauteilCopy->setObjectName(QStringLiteral("mnBauteilCopy"));
    mnBauteilZusammenfassen = popPosMove->addAction(QStringLiteral("Variante zusammenfassen"));
    mnBauteilZusammenfassen->setObjectName(QStringLiteral("mnBauteilZusammenfassen"));
    mnMoveAdrKontakt = popPosMove->addAction(QStringLiteral("Verschiebe zu Kontakt"));
    mnMoveAdrKontakt->setObjectName(QStringLiteral("mnMoveAdrKontakt"));
    connect(popPosMove, &QMenu::aboutToShow, this, [this] { CallGuarded([this] { PosMovePopup(); }); });
    connect(mnBauteilMove, &QAction::triggered, this, [this] { CallGuarded([this] { PosMoveOrCopy(false); }); });
    connect(mnBauteilCopy, &QAction::triggered, this, [this] { CallGuarded([this] { PosMoveOrCopy(true); }); });
    // Without this policy Qt does not emit customContextMenuRequested, and the right button would
    // not open the menu.
    spPosCopy->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spPosCopy, &QToolButton::customContextMenuRequested, this, [this](const QPoint&) {
        popPosMove->setProperty("Tag", Twin.Typ == 1 ? 5 : 2);
        popPosMove->popup(Below(spPosCopy));
    });

    // The part chooser, the new part and the jumps beside the part combos.
    auto* g = qobject_cast<QGridLayout*>(cboPart->parentWidget()->layout());
    QWidget* det = cboPart->parentWidget();
    // The label is found through its buddy, the variant box, not through its text or place.
    for (QLabel* l : det->findChildren<QLabel*>())
        if (l->buddy() == cboCase) l->setText(QStringLiteral("Gehäuse/Variante"));
    auto* h = new QHBoxLayout;
    h->setSpacing(2);
    spPPBauteil = formbuild::Button(det, device ? "spPGPBauteil" : "spPPBauteil", QStringLiteral("..."),
                                    QStringLiteral("Auswahl Bauteil"));
    spBauteilNeu = formbuild::Button(det, device ? "spBauteilNeu2" : "spBauteilNeu1", QStringLiteral("Neu"),
                                     QStringLiteral("Neues Bauteil anlegen"));
    spPosGotoBauteil = formbuild::Button(det, device ? "spGotoBauteil7" : "spGotoBauteil1", QStringLiteral("B"),
                                         QStringLiteral("Gehe zu Bauteil"));
    spPosGotoBauteilLG = formbuild::Button(det, device ? "spGotoBauteilLG7" : "spGotoBauteilLG1", QStringLiteral("V"),
                                           QStringLiteral("Gehe zu Gehäuse/Variante"));
    for (QToolButton* b : {spPPBauteil, spBauteilNeu, spPosGotoBauteil, spPosGotoBauteilLG}) h->addWidget(b);
    h->addStretch(1);
    if (g) g->addLayout(h, 1, 4);
    connect(spPPBauteil, &QToolButton::clicked, this, [this] { CallGuarded([this] { PosPartPick(); }); });
    connect(spBauteilNeu, &QToolButton::clicked, this, [this] { CallGuarded([this] { BauteilNeu(); }); });
    connect(spPosGotoBauteil, &QToolButton::clicked, this, [this] { CallGuarded([this] { GotoPart(Pos->q.get(), false); }); });
    connect(spPosGotoBauteilLG, &QToolButton::clicked, this, [this] { CallGuarded([this] { GotoPart(Pos->q.get(), true); }); });
    // The position's assembly variants: one of the owner's names, or typed ("A|B").
    auto* lbVariante = new QLabel(QStringLiteral("Best.Variante"), det);
    cboPosVariante = new TDBComboBox(det, device ? QStringLiteral("cboPGPosVariante") : QStringLiteral("cboPPosVariante"));
    cboPosVariante->SetDataSource(dsPos);
    cboPosVariante->SetDataField(QStringLiteral("Variante"));
    cboPosVariante->setMaxVisibleItems(20);
    cboPosVariante->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboPosVariante->setMinimumContentsLength(6);
    // Refilled on opening too, so that the list has the owner's present names even if no record
    // change came before.
    cboPosVariante->OnDropDown = [this] { FillPosVariante(); };
    lbVariante->setBuddy(cboPosVariante);
    auto* hv = new QHBoxLayout;
    hv->setSpacing(4);
    hv->addWidget(lbVariante);
    hv->addWidget(cboPosVariante, 1);
    if (g) g->addLayout(hv, 0, 4);
    // The cast gives the three entries one type, which the braced list of the loop needs.
    for (QComboBox* c : {cboPart, cboCase, static_cast<QComboBox*>(cboPosVariante)}) {
        TComboEvents e;
        e.OnKeyDown = [this](QComboBox*, int key, Qt::KeyboardModifiers m) {
            // Plain arrow keys change the choice of a combo box, so a key meant for moving about
            // would alter the position. They are caught only while the position is not being
            // edited; with Shift, or once editing has begun, the test is false.
            const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
            return arrow && !(m & Qt::ShiftModifier) && !Pos->q->IsEditing();
        };
        SetComboEvents(c, e);
    }
    // The buttons follow the position.
    dsPos->OnDataChange = [this, prev = dsPos->OnDataChange](TDataSource* s, TField* f) {
        if (prev) prev(s, f);
        // A field is passed when a single value changed; the states below depend on the record and
        // are set only when none is passed.
        if (f) return;
        TDataSet* q = Pos->q.get();
        // One condition for all writing controls: a record is there, and neither the program, the
        // dataset nor a frozen owner forbids the change.
        const bool w = q->Active() && !q->IsEmpty() && !AppContext().ReadOnlyMode && !q->ReadOnly() && !Pos->OwnerFrozen();
        spPPBauteil->setEnabled(w);
        spPosCopy->setEnabled(w);
        // Only for a position linked to neither part nor variant; BauteilNeu tests the same again.
        spBauteilNeu->setEnabled(w && IntOf(q, "Bauteil_ID") <= 0 && IntOf(q, "BauteilVariante_ID") <= 0);
        spPosGotoBauteil->setEnabled(IntOf(q, "Bauteil_ID") != 0);
        spPosGotoBauteilLG->setEnabled(IntOf(q, "BauteilVariante_ID") != 0);
        cboPosVariante->setEnabled(w);
        FillPosVariante();
    };

    // "In verknüpftes Bauteil" under "aktualisiere EPreis".
    if (auto* price = qobject_cast<QMenu*>(P->mnPriceVon->parent())) {
        mnPPEPreisIn = price->addAction(QStringLiteral("In verknüpftes Bauteil"));
        mnPPEPreisIn->setObjectName(device ? QStringLiteral("mnPGPEPreisIn") : QStringLiteral("mnPPEPreisIn"));
        // The price goes to the variant linked to the owner, so the owner's record is asked here,
        // not the position's.
        connect(price, &QMenu::aboutToShow, this,
                [this] { mnPPEPreisIn->setEnabled(!AppContext().ReadOnlyMode && IntOf(List->q.get(), "BauteilVariante_ID") > 0); });
        connect(mnPPEPreisIn, &QAction::triggered, this, [this] { CallGuarded([this] { EPreisIn(); }); });
    }

    // Grid colours.
    posGrid->OnDrawColumnCell = [](TDBGrid* gr, const QRect& rect, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
        // The order counts: the colours are chosen first, then the cell is filled, and the text is
        // drawn last. Filling after the text would cover it.
        SetGridDrawFocusRect(gr, rect, st, cv);
        if (Is(f, {"Status"})) cv.BrushColor = PosStatusColor(f->Value());
        else if (Is(f, {"VStatus"})) cv.BrushColor = f->IsNull() ? clBtnFace : VariantStatusColor(f->AsInteger());
        SetGridDrawColor(gr, f, st, cv, true, false);
        SetGridDrawColorSort(gr, f, st, cv);
        cv.FillRect(rect);
        DrawColumnCellMemo(gr, rect, col, f, st);
    };
    versGrid->OnDrawColumnCell = [](TDBGrid* gr, const QRect& rect, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
        SetGridDrawFocusRect(gr, rect, st, cv);
        TDataSet* d = gr->DataSet();
        if (Is(f, {"Status"}) && d && !d->IsEmpty()) cv.BrushColor = f->IsNull() ? clBtnFace : VersStatusColor(f->AsInteger());
        // The "<aktuell>" row is drawn darker.
        TField* id = d ? d->FindField(QStringLiteral("ID")) : nullptr;
        // The row with ID 0 is the marked one; a null ID is not taken for 0.
        const bool mark = id && !id->IsNull() && id->AsLargeInt() == 0;
        SetGridDrawColor(gr, f, st, cv, true, mark);
        SetGridDrawColorSort(gr, f, st, cv);
        cv.FillRect(rect);
        DrawColumnCellMemo(gr, rect, col, f, st);
    };
    vbGrid->OnDrawColumnCell = [this](TDBGrid* gr, const QRect& rect, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
        grdPPosBDrawColumnCell(gr, rect, col, f, st, cv);
    };

    // In-grid editors of the positions.
    posGrid->OnSelectEditor = [this](TDBGrid* gr, int, TField* f, QWidget*& editor) {
        // The editor argument is the answer: each path that leaves it untouched offers no editor
        // from here.
        CallGuarded([&] {
            TDataSet* q = Pos->q.get();
            if (!f || AppContext().ReadOnlyMode || f->ReadOnly() || !cboPart->isEnabled()) return;
            // The shared editors get the first turn; the cases below apply only to fields they did
            // not take.
            if (grdSelectEditor(gr, f, editor)) return;
            const QRect cell = gr->visualRect(gr->currentIndex());
            // Makes the grid's shared combo box a copy of a template, laid over the current cell.
            // Because the box is reused from cell to cell, its change handler is set anew each
            // time, while its other events are kept. If the copy fails, no editor is offered.
            auto copyOf = [&](QComboBox* templ, const std::function<void(QComboBox*)>& change) {
                QComboBox* c = GetGridComboBox();
                if (!CopyObject(templ, c, cell)) return;
                TComboEvents e = ComboEvents(c);
                e.OnChange = change;
                SetComboEvents(c, e);
                editor = c;
            };
            if (Is(f, {"Bauteil_ID", "Bauteil"})) copyOf(cboPart, [this](QComboBox* c) { PosPartChange(c); });
            else if (Is(f, {"BauteilVariante_ID", "bauteilvariante"})) copyOf(cboCase, [this](QComboBox* c) { PosCaseChange(c); });
            else if (Is(f, {"Variante"})) {
                // The copy is bound to the position's field and writes the text itself.
                FillPosVariante();
                TDBComboBox* c = GetGridDBComboBox();
                if (CopyObject(cboPosVariante, c, cell)) editor = c;
            }
            else if (Is(f, {"SMD", "Top", "Verwandt"})) {
                // The name is copied because the handler runs later, when this call and its local
                // variables are gone; dataset and name are therefore captured by value.
                const QString field = f->FieldName();
                SetJaNeinEditor([q, field](QComboBox* c) { ListEdit(q, field, c); }, f, editor);
            } else if (Is(f, {"Art"})) {
                // One box is kept for all later calls, from either kind of page. QPointer turns
                // null when the box is destroyed, so a deleted one is not used again.
                static QPointer<QComboBox> keep;  // goes with the main window
                QComboBox* h = keep.data();
                // The old handler is taken off before the list is filled again, or the filling
                // could write into the dataset of the cell edited before.
                if (h) SetComboEvents(h, {});
                const bool got = SetLangComboEditor(h, editor, f, 157, false);
                keep = h;
                if (got) {
                    // Working time stays working time.
                    const bool work = IntOf(q, "VArt") == 1;
                    // A row with VArt 1 gets the box disabled and without a change handler, so its
                    // kind can be seen but not changed.
                    h->setEnabled(!work);
                    if (!work) {
                        TComboEvents e;
                        e.OnChange = [q](QComboBox* c) { ListEdit(q, QStringLiteral("Art"), c); };
                        SetComboEvents(h, e);
                    }
                }
            }
        });
    };
}

void TProjRecPos::grdPPosBDrawColumnCell(TDBGrid* gr, const QRect&, int, TField* f, TGridDrawState st, TGridCanvas& cv)
{
    // Selection and focus win over the status colours, so the row stays readable as one.
    if (st.Selected || st.Focused) {
        cv.BrushColor = clNavy;
        cv.FontColor = clWindow;
    } else {
        TDataSet* d = gr->DataSet();
        bool set = false;
        if (Is(f, {"Status"})) {
            // A null status counts as 0. Only 1 to 6 have a colour of their own, so 0 and 7 both
            // get the neutral one.
            const int s = f->IsNull() ? 0 : f->AsInteger();
            cv.BrushColor = s >= 1 && s <= 6 ? PosStatusColor(s) : clBtnFace;
            set = true;
        } else if (Is(f, {"ProjektVersion_ID"})) {
            // -1 stands for no status: an empty grid is drawn in the window colour, and a version
            // without a known status in the neutral one.
            const int s = d && !d->IsEmpty() ? VersionStatus(f->AsLargeInt()) : -1;
            cv.BrushColor = !d || d->IsEmpty() ? clWindow : (s < 0 ? clBtnFace : VersStatusColor(s));
            set = true;
        }
        // Only cells that were given a colour here are tinted for the highlight.
        if (set && st.Highlighted) cv.BrushColor = XorTint(cv.BrushColor);
    }
    SetGridDrawColorSort(gr, f, st, cv);
}

// Runs on each change of record, so it compares the shown names with the owner's first and leaves
// the list alone when they are equal.
void TProjRecPos::FillPosVariante()
{
    QStringList shown;
    for (int i = 0; i < cboPosVariante->count(); ++i) shown << cboPosVariante->itemText(i);
    if (shown == Pos->VariantNames) return;
    // A text being typed stays.
    const QSignalBlocker block(cboPosVariante);
    // Clearing the list of an editable box also loses its text, so the text is saved before and
    // put back after. The blocker above keeps these steps from looking like a choice of the user,
    // which would write to the position.
    const QString text = cboPosVariante->currentText();
    cboPosVariante->clear();
    cboPosVariante->addItems(Pos->VariantNames);
    cboPosVariante->setEditText(text);
}

// Serves both the box beside the grid and its copy in the grid; sender tells which one was used.
// No selection counts as part 0, which unlinks the position.
void TProjRecPos::PosPartChange(QComboBox* sender)
{
    TDataSet* q = Pos->q.get();
    if (!sender || !q->Active() || AppContext().ReadOnlyMode || q->ReadOnly() || Pos->OwnerFrozen()) return;
    const int i = sender->currentIndex();
    const qint64 part = i >= 0 ? sender->itemData(i).toLongLong() : 0;
    // A choice made in the grid is mirrored in the box outside with its signals blocked, or the
    // mirroring would start this method a second time. A part that is not in the list gives -1
    // from findData, which becomes index 0, the first entry.
    if (sender != cboPart) {
        const QSignalBlocker block(cboPart);
        cboPart->setCurrentIndex(std::max(0, cboPart->findData(part)));
    }
    // Choosing the same part again must not start an edit or overwrite the texts of the position.
    if (IntOf(q, "Bauteil_ID") == part) return;
    PosSetPart(q, part, part != 0 ? sender->itemText(i) : QString());
        PosDataChange();
}

void TProjRecPos::PosCaseChange(QComboBox* sender)
{
    TDataSet* q = Pos->q.get();
    if (!sender || !q->Active() || AppContext().ReadOnlyMode || q->ReadOnly() || Pos->OwnerFrozen()) return;
    // No selection and negative data both become 0, so the value passed on is 0 or a real key.
    const qint64 v = std::max<qint64>(0, sender->currentIndex() >= 0 ? sender->currentData().toLongLong() : 0);
    if (sender != cboCase) {
        const QSignalBlocker block(cboCase);
        // Unlike the part box, an unknown variant is left at -1 here, which shows no selection at
        // all.
        cboCase->setCurrentIndex(cboCase->findData(v));
    }
    PosSetVariant(q, v, cboPart->currentText());
}

void TProjRecPos::PosPartPick()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGPBauteilClick") : QStringLiteral("TfrmMain.spPPBauteilClick"));
    TDataSet* q = Pos->q.get();
    if (!q->Active() || q->IsEmpty() || AppContext().ReadOnlyMode || q->ReadOnly() || Pos->OwnerFrozen()) return;
    TfrmAuswahl dlg(AppContext().MainWindow, AppContext().DB);
    dlg.SelectMode = 1;
    dlg.BauteilID = IntOf(q, "Bauteil_ID");
    dlg.BauteilVarianteID = IntOf(q, "BauteilVariante_ID");
    dlg.SetCaption(spPPBauteil->toolTip());
    // The search text lasts from one opening to the next, but it is stored only after OK; a
    // cancelled dialog leaves the earlier text.
    if (dlg.edSuch) dlg.edSuch->setText(AuswahlSuchText);
    dlg.move(Below(spPPBauteil));
    if (dlg.ShowModal() != mrOK) return;
    if (dlg.edSuch) AuswahlSuchText = dlg.edSuch->text();
    const qint64 part = dlg.BauteilID, variant = dlg.BauteilVarianteID;
    // Confirming the same pair leaves the position out of edit state, so no pending change arises.
    if (part == IntOf(q, "Bauteil_ID") && variant == IntOf(q, "BauteilVariante_ID")) return;
    if (!q->IsEditing()) q->Edit();
    {
        const QSignalBlocker block(cboPart);
        // PosPartChange takes the part from the box, so the box must show the chosen part before
        // the call. Its signals are blocked so that the change is handled once, by the direct call
        // below.
        cboPart->setCurrentIndex(std::max(0, cboPart->findData(part)));
    }
    PosPartChange(cboPart);
    // The chosen variant is written after the part change, so that the choice made in the dialog
    // is what stays. A missing variant is stored as null, not as 0.
    TField* vid = q->FieldByName(QStringLiteral("BauteilVariante_ID"));
    if (variant > 0) vid->SetAsInteger(variant);
    else vid->Clear();
    {
        const QSignalBlocker block(cboCase);
        cboCase->setCurrentIndex(cboCase->findData(variant));
    }
    // The variant's data and then the price are taken last, when both part and variant are on the
    // record.
    PosTakeVariantData(q, variant, cboPart->currentText(), false);
    PosGetBauteilEP(q);
}

void TProjRecPos::BauteilNeu()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.spBauteilNeu2Click") : QStringLiteral("TfrmMain.spBauteilNeu1Click"));
    TDataSet* q = Pos->q.get();
    if (!q->Active() || q->IsEmpty() || AppContext().ReadOnlyMode || q->ReadOnly() || Pos->OwnerFrozen()) return;
    // A position that already has a part or a variant is refused, so an existing link is not
    // overwritten.
    if (IntOf(q, "Bauteil_ID") > 0 || IntOf(q, "BauteilVariante_ID") > 0) return;
    auto text = [q](const char* n) { return q->FieldByName(QLatin1String(n))->AsString(); };
    // The four texts are copied before anything is linked: they fill the dialog and later serve as
    // the pattern for finding equal positions, when the dataset has moved to other rows.
    const QString bez = text("Bezeichnung"), wert = text("Wert"), geh = text("Gehause"), art = text("ArtikelNr");
    const qint64 here = IntOf(q, "ID");
    TfrmBauteilNeu dlg(AppContext().MainWindow, AppContext().DB);
    dlg.BauteilBez = bez;
    dlg.VBez = wert;
    dlg.VGehause = geh;
    dlg.VArtikelNr = art;
    // OK alone is not enough: without both keys there is nothing complete to link to.
    if (dlg.ShowModal() != mrOK || dlg.BauteilID <= 0 || dlg.VariID <= 0) return;
    const qint64 part = dlg.BauteilID, variant = dlg.VariID;
    TWait wait;
    // The new part is listed in the drop-downs.
    cboPart->clear();
        // Links the current row and posts it at once. It is used for the starting position and
        // then for each match, so each row is stored by itself.
        auto link = [&] {
        if (!q->IsEditing()) q->Edit();
        q->FieldByName(QStringLiteral("Bauteil_ID"))->SetAsInteger(part);
        q->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(variant);
        q->Post();
    };
    // The walk through the rows should not move the grid or run the record handlers at each step.
    q->DisableControls();
    // Switches the controls on again in its destructor, so an exception during a post cannot leave
    // the grid dead.
    struct TEnable {
        TDataSet* d;
        ~TEnable() { d->EnableControls(); }
    } enable{q};
    link();
    // Every other unlinked position with exactly these texts takes the same part.
    QList<qint64> same;
    // The keys are collected first and the rows changed afterwards, because a post in the middle
    // of the walk could shift the rows under it. The starting row is no longer a match, as it has
    // its part by now. With positions 11, 14 and 20 of equal text and a start at 14, the list
    // holds 11 and 20. The walk covers the rows the open query holds.
    for (q->First(); !q->Eof(); q->Next())
        if (IntOf(q, "Bauteil_ID") <= 0 && IntOf(q, "BauteilVariante_ID") <= 0 && text("Bezeichnung") == bez &&
            text("Wert") == wert && text("Gehause") == geh && text("ArtikelNr") == art)
            same << IntOf(q, "ID");
    // Each row is found again by its key; one that can no longer be found is passed over.
    for (qint64 id : same)
        if (q->Locate(QStringLiteral("ID"), id)) link();
    // Returns to the position the user started from.
    q->Locate(QStringLiteral("ID"), here);
}

void TProjRecPos::EPreisIn()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.mnPGPEPreisInClick") : QStringLiteral("TfrmMain.mnPPEPreisInClick"));
    // This is the variant linked to the project or device itself, whose price is the sum of its
    // positions.
    const qint64 variant = IntOf(List->q.get(), "BauteilVariante_ID");
    if (variant <= 0 || AppContext().ReadOnlyMode) return;
    // The sum itself, not its caption: a caption with group separators would read wrong.
    auto u = CreateQuery(AppContext().DB);
    u->SQL.SetText(QStringLiteral("UPDATE bauteilvariante SET EPreis= :EP WHERE ID= :ID"));
    // The price is bound as a number, so no decimal or group separator comes into play.
    u->ParamByName(QStringLiteral("EP"))->SetValue(Pos->Sums.Preis);
    u->ParamByName(QStringLiteral("ID"))->SetValue(variant);
    u->ExecSQL();
    // The parts page reads the part again when it shows the one whose price changed.
    const auto& parts = PageServices().Parts.PartList;
    // The signal is sent only if the parts page has the owner's part as its current record; for
    // another part, or without a parts list, none is needed.
    if (parts && IntOf(parts(), "ID") == IntOf(List->q.get(), "Bauteil_ID")) emit AppEvents().StockChanged();
}

void TProjRecPos::PosMovePopup()
{
    // The menu has four entries, but only moving and copying act on positions here, so the other
    // two are hidden at each opening.
    mnMoveAdrKontakt->setVisible(false);
    mnBauteilZusammenfassen->setVisible(false);
    TDataSet* q = Pos->q.get();
    const bool usable = q->Active() && !q->IsEmpty() && !AppContext().ReadOnlyMode;
    // A frozen owner gives no position away.
    mnBauteilMove->setEnabled(usable && !Pos->OwnerFrozen());
    // Copying leaves the source row as it is, so it stays possible for a frozen owner, where
    // moving is not.
    mnBauteilCopy->setEnabled(usable);
}

void TProjRecPos::PosMoveOrCopy(bool copy)
{
    TDataSet* list = List->q.get();
    TDataSet* q = Pos->q.get();
    const qint64 owner = List->ID(), pos = IntOf(q, "ID");
    if (!list->Active() || !q->Active() || owner <= 0 || pos <= 0 || AppContext().ReadOnlyMode) return;
    // The frozen state is tested again here and not only in the menu; copying passes.
    if (!copy && Pos->OwnerFrozen()) return;
    TRACE(copy ? QStringLiteral("TfrmMain.mnBauteilCopyClick") : QStringLiteral("TfrmMain.mnBauteilMoveClick"));
    TfrmAuswahl dlg(AppContext().MainWindow, AppContext().DB);
    dlg.SelectMode = 4;
    dlg.BauteilID = 0;
    dlg.ProjektID = owner;
    dlg.BauteilVarianteID = 0;
    dlg.GehauseID = 0;
    dlg.SetCaption((copy ? mnBauteilCopy : mnBauteilMove)->text());
    dlg.move(Below(spPosCopy));
    if (dlg.ShowModal() != mrOK) return;
    const qint64 target = dlg.ProjektID;
    // No target, or the present owner as target, changes nothing, so copying within the same owner
    // is not done here.
    if (target < 1 || target == owner) return;
    // A frozen target takes no positions.
    auto r = CreateROQuery(AppContext().DB);
    r->SQL.SetText(QStringLiteral("SELECT ProjektVersion_ID FROM projekt WHERE ID=:P"));
    r->ParamByName(QStringLiteral("P"))->SetValue(target);
    r->Open();
    // Stops if the target's row no longer exists or if it has a version set.
    if (r->IsEmpty() || r->Fields(0)->AsLargeInt() != 0) return;
    // Copy and move work on the stored row by its key, so a pending edit is posted first or it
    // would be missing from the result.
    if (q->IsEditing()) q->Post();
    // The position to be shown at the end: a move keeps the key, a copy gets a new one. Moving 310
    // ends on 310; copying 310 may end on 587.
    qint64 shown = pos;
    if (copy) {
        // The copy takes over the version keys of its source, which the update then clears. Both
        // steps share one transaction, and the commit is reached only if both succeeded, so no
        // copy is committed that still belongs to a version.
        TTransactionGuard tx(AppContext().DB);
        shown = CopyRowToParent(AppContext().DB, QStringLiteral("projektpos"), pos, QStringLiteral("Projekt_ID"), target);
        // The copy is an open position of its new owner, not a version record of this one.
        auto u = CreateQuery(AppContext().DB);
        u->SQL.SetText(QStringLiteral("UPDATE projektpos SET ID_ID_Version=NULL, ProjektVersion_ID=NULL WHERE ID=:ID"));
        u->ParamByName(QStringLiteral("ID"))->SetValue(shown);
        u->ExecSQL();
        tx.Commit();
    } else {
        PositionMove(AppContext().DB, pos, target);
    }
    // The positions held so far are out of date after either way, so they are dropped before
    // anything is shown again.
    Pos->Model.Clear();
    // If the target is in the list, the page goes there, loads its positions and then looks for
    // the row, in this order, because the row belongs to the new owner. If the list does not hold
    // the target, the page stays and only rereads the present positions.
    if (list->Locate(QStringLiteral("ID"), target)) {
        AppContext().CentreRecord(list);
        DataChange();
        if (q->Active() && q->Locate(QStringLiteral("ID"), shown)) AppContext().CentreRecord(q);
    } else {
        Pos->Reopen();
    }
}
