// The record of a project or device: customer, produced part and variant,
// date buttons, the calculator, the field texts of the list, the list grid's
// colours and in-grid editors.
#include "projects/ProjRecPos.h"

#include "common/CalcEdit.h"
#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/GridEditors.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "common/uscaledpi.h"
#include "db/Navigate.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/QueryFactory.h"
#include "extras/fCalculator.h"
#include "parts/uBauteil.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/uProjGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The customers of projects and devices: addresses marked for projects.
QString ProjRecAdrWhere() { return QStringLiteral("(ID_ID IS NULL OR ID_ID=0) AND Projekt=1"); }
}  // namespace

using projrow::IntOf;

namespace {

// A field that belongs to no dataset counts as empty too, so the text handlers can show a blank
// instead of reading a row that is not there. The field itself must not be null.
bool Empty(const TField* f) { return !f->DataSet() || f->DataSet()->IsEmpty(); }

bool NameIs(const TField* f, const char* name) { return f && f->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// Puts a button right of an edit that sits in a grid cell.
void AttachButton(QWidget* edit, QToolButton* b)
{
    // EditOf gives null when the tab has no edit for a field. In that case, and when the edit does
    // not sit in a grid layout, the button is left unplaced.
    if (!edit || !edit->parentWidget()) return;
    auto* g = qobject_cast<QGridLayout*>(edit->parentWidget()->layout());
    if (!g) return;
    const int i = g->indexOf(edit);
    if (i < 0) return;
    int r, c, rs, cs;
    // Position and spans are read before the item is taken out, because the new row layout goes
    // back into exactly the same cells.
    g->getItemPosition(i, &r, &c, &rs, &cs);
    // takeAt hands over the layout item, which must be deleted here. The edit widget itself
    // survives that.
    delete g->takeAt(i);
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(edit, 1);
    h->addWidget(b);
    g->addLayout(h, r, c, rs, cs);
}

// Returns the first edit below the parent that is bound to the field, ignoring case, or null.
TDBEdit* EditOf(QWidget* parent, const char* field)
{
    for (TDBEdit* e : parent->findChildren<TDBEdit*>())
        if (e->DataField().compare(QLatin1String(field), Qt::CaseInsensitive) == 0) return e;
    return nullptr;
}

void SelectData(QComboBox* c, qint64 id)
{
    // Showing a row's value must not look like a choice, so the combo's signals are blocked. An ID
    // that is not in the list gives -1 from findData, which is raised to 0 and selects the first
    // entry.
    const QSignalBlocker block(c);
    c->setCurrentIndex(std::max(0, c->findData(id)));
}

qint64 DataOf(QComboBox* c)
{
    // No combo, no selection and negative entry data all become 0, which the callers treat as "no
    // reference".
    const qint64 v = c && c->currentIndex() >= 0 ? c->currentData().toLongLong() : 0;
    return v < 0 ? 0 : v;
}

void EnsureEdit(TDataSet* d)
{
    if (!d->IsEditing()) d->Edit();
}

void SetIdField(TField* f, qint64 v)
{
    // A missing reference is stored as NULL, not as 0. A field that is already NULL is left alone,
    // so nothing is written needlessly.
    if (v > 0) f->SetAsInteger(v);
    else if (!f->IsNull()) f->Clear();
}

}  // namespace

// Takes over the page's queries, grids, combos and tabs and starts using them at once, so the page
// must have created them before. Being a child of the page, the object is destroyed with it.
TProjRecPos::TProjRecPos(TProjPage* page)
    : QObject(page), P(page), Twin(page->Twin), List(page->List), Pos(page->Pos), ds(page->ds), dsPos(page->dsPos),
      dsBestell(page->dsBestell), grid(page->grid), posGrid(page->posGrid), vbGrid(page->vbGrid), versGrid(page->versGrid),
      bestellGrid(page->bestellGrid), cboPart(page->cboPart), cboCase(page->cboCase), overviewTab(page->overviewTab),
      posTab(page->posTab), bestellTab(page->bestellTab), tree(page->tree), pgSub(page->pgSub)
{
    // RecPosOf finds the object by this name, so both strings have to stay the same.
    setObjectName(QStringLiteral("ProjRecPos"));
    BuildRecordFields();
    BuildPosEditing();
    BuildBestellJumps();
    BuildRecordInfo();
}

TProjRecPos* RecPosOf(TProjPage* page) { return page ? page->findChild<TProjRecPos*>(QStringLiteral("ProjRecPos")) : nullptr; }

// Builds the record's controls on the overview tab and hooks into the list's events. Choices go
// through the Owner...Change methods into the query, and RecordDataChange brings the row's values
// back into the controls. Handlers already set on the query, the data source and the grid's
// mouse-up are captured and called first, so they keep working.
void TProjRecPos::BuildRecordFields()
{
    // Type 1 is the device page, anything else the project page. Here the difference affects just
    // the object names.
    const bool device = Twin.Typ == 1;
    QWidget* det = overviewTab;
    auto* g = qobject_cast<QGridLayout*>(det->layout());
    TDataSet* q = List->q.get();
    // Customer, part and variant go above the description.
    formbuild::InsertGridRows(g, 2, 2);
    // Puts the label at the given column and the combo one to its right. For example, (3, 2)
    // places the label in column 2 and the combo in column 3, which leaves column 4 of that row
    // for the three part buttons.
    auto combo = [&](int row, int col, const QString& caption, const char* name, int span) {
        auto* l = new QLabel(caption, det);
        auto* c = new QComboBox(det);
        c->setObjectName(QLatin1String(name));
        c->setMaxVisibleItems(20);
        // The width follows the 14 characters set below rather than the longest entry, so a long
        // name does not stretch the grid.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(14);
        l->setBuddy(c);
        g->addWidget(l, row, col);
        g->addWidget(c, row, col + 1, 1, span);
        return c;
    };
    cboAdr = combo(2, 0, QStringLiteral("Kunde"), device ? "cboPGAdr" : "cboPAdr", 1);
    spGotoAdr = formbuild::Button(det, device ? "spGotoAdrPG" : "spGotoAdrP", QStringLiteral("→"), QStringLiteral("Gehe zu Adresse"));
    g->addWidget(spGotoAdr, 2, 2, Qt::AlignLeft);
    formbuild::OnClick(spGotoAdr, this, [this] {
        // Takes the focus out of a field that may still hold it before the jump leaves the page.
        spGotoAdr->parentWidget()->setFocus();
        GotoAdrOf(List->q.get());
    });
    cboOwnerPart = combo(3, 0, QStringLiteral("Bauteil"), device ? "cboPGeraetBauteil" : "cboProjektBauteil", 1);
    cboOwnerCase = combo(3, 2, QStringLiteral("Gehäuse/Variante"), device ? "cboPGeraetCase" : "cboProjektCase", 1);
    auto* parts = new QHBoxLayout;
    parts->setSpacing(2);
    spOwnerPart = formbuild::Button(det, device ? "spPGeraetBauteil" : "spProjektBauteil", QStringLiteral("..."),
                                    QStringLiteral("Auswahl Bauteil"));
    spOwnerGotoBauteil = formbuild::Button(det, device ? "spGotoBauteil4" : "spGotoBauteil2", QStringLiteral("B"),
                                           QStringLiteral("Gehe zu Bauteil"));
    spOwnerGotoBauteilLG = formbuild::Button(det, device ? "spGotoBauteilLG4" : "spGotoBauteilLG2", QStringLiteral("V"),
                                             QStringLiteral("Gehe zu Gehäuse/Variante"));
    for (QToolButton* b : {spOwnerPart, spOwnerGotoBauteil, spOwnerGotoBauteilLG}) parts->addWidget(b);
    g->addLayout(parts, 3, 4);
    spTermin = formbuild::Button(det, device ? "spPGeraetTermin" : "spProjTermin", QStringLiteral("..."),
                                 QStringLiteral("Termin wählen"));
    spWartung = formbuild::Button(det, device ? "spPGeraetWartung" : "spProjWartung", QStringLiteral("..."),
                                  QStringLiteral("Wartung wählen"));
    AttachButton(EditOf(det, "Termin"), spTermin);
    AttachButton(EditOf(det, "Wartung"), spWartung);

    // The calculator beside the functions of the header bar.
    QToolButton* spExp = P->spExp;
    spCalc = formbuild::Button(spExp->parentWidget(), device ? "spPGeraetCalc" : "spProjektCalc", QStringLiteral("Rechner"),
                               QStringLiteral("Rechner"));
    // If no box layout holds the export button, the calculator button is still created but not
    // placed in the bar.
    if (QBoxLayout* bar = BoxHolding(spExp->parentWidget()->layout(), spExp)) bar->insertWidget(bar->indexOf(spExp) + 1, spCalc);

    // activated fires for choices by the user, not for a selection set in code, and it also fires
    // when the same entry is picked again. That is why the change methods compare with the stored
    // value before they edit.
    connect(cboAdr, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CallGuarded([this] { OwnerAdrChange(cboAdr); }); });
    // Customers entered on the address tab can be chosen at once; the row's customer stays chosen.
    connect(&AppEvents(), &TAppEvents::AddressesChanged, this, [this](bool contactsOnly) {
        // The combo lists addresses, so a change to contacts alone needs no refill.
        if (contactsOnly) return;
        CallGuarded([this] {
            RefillcboKeep(QStringLiteral("adr"), cboAdr, ProjRecAdrWhere());
            SelectData(cboAdr, IntOf(List->q.get(), "Adr_ID"));
        });
    });
    connect(cboOwnerPart, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { CallGuarded([this] { OwnerPartChange(cboOwnerPart); }); });
    connect(cboOwnerCase, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { CallGuarded([this] { OwnerCaseChange(cboOwnerCase); }); });
    // Arrow keys do not scroll a closed combo of a row that is only browsed.
    for (QComboBox* c : {cboAdr, cboOwnerPart, cboOwnerCase}) {
        TComboEvents e;
        // True swallows the key. A plain Down is swallowed while the row is browsed but works once
        // it is being edited; with Shift, Ctrl or Alt it passes in both cases.
        e.OnKeyDown = [q](QComboBox*, int key, Qt::KeyboardModifiers m) {
            const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
            return arrow && !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && !q->IsEditing();
        };
        SetComboEvents(c, e);
    }
    connect(spOwnerPart, &QToolButton::clicked, this, [this] { CallGuarded([this] { OwnerPartPick(); }); });
    connect(spOwnerGotoBauteil, &QToolButton::clicked, this, [this] { CallGuarded([this] { GotoPart(List->q.get(), false); }); });
    connect(spOwnerGotoBauteilLG, &QToolButton::clicked, this, [this] { CallGuarded([this] { GotoPart(List->q.get(), true); }); });
    // The captured field name is a view on a string literal, which lives as long as the program,
    // so the lambda may keep it.
    for (const auto& [b, field] : {std::pair{spTermin, "Termin"}, std::pair{spWartung, "Wartung"}})
        connect(b, &QToolButton::clicked, this, [this, f = QLatin1String(field)] {
            CallGuarded([this, f] {
                TDataSet* d = List->q.get();
                // The conditions are tested again at the click, since the button's enabled state
                // dates from the last refresh of the record.
                if (AppContext().ReadOnlyMode || !d->Active() || d->IsEmpty() || d->ReadOnly() || List->Frozen()) return;
                CalendarClick(AppContext().MainWindow, d->FieldByName(f));
            });
        });
    // The pocket calculator for a side calculation: nothing goes into the record.
    connect(spCalc, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            TRACE(QStringLiteral("TfrmMain.spProjektCalcClick"));
            TfrmCalculator dlg(spCalc->window());
            dlg.ShowModal();
        });
    });

    // The row's words in the list: kind, box, version.
    q->AfterOpen = [this, inner = q->AfterOpen](TDataSet* d) {
        // The text handlers below are attached again after every open, to the fields of the
        // dataset just opened. Columns the query does not contain are skipped.
        if (inner) inner(d);
        if (TField* f = d->FindField(QStringLiteral("Typ")))
            f->OnGetText = [](TField* fl, QString& text, bool) {
                // A type other than 0 or 1 is shown as its bare number, so 2 appears as "2".
                if (Empty(fl) || fl->IsNull()) text.clear();
                else if (fl->AsInteger() == 0) text = QStringLiteral("Projekte");
                else if (fl->AsInteger() == 1) text = QStringLiteral("Geräte");
                else text = QString::number(fl->AsInteger());
            };
        for (const char* n : {"Kiste_ID", "BKiste_ID"})
            if (TField* f = d->FindField(QLatin1String(n)))
                f->OnGetText = [](TField* fl, QString& text, bool) {
                    // Box names are read once and again only for a box not known yet.
                    static QHash<qint64, QString> names;
                    text.clear();
                    if (fl->IsNull() || fl->AsLargeInt() == 0) return;
                    // Being static, the map is shared by both box columns. A miss drops it and
                    // reads the whole table, which also picks up changed names. An ID that is not
                    // in the table gives an empty text.
                    if (!names.contains(fl->AsLargeInt())) {
                        names.clear();
                        auto r = CreateROQuery(AppContext().DB);
                        r->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM kiste"));
                        r->Open();
                        for (; !r->Eof(); r->Next()) names.insert(r->Fields(0)->AsLargeInt(), r->Fields(1)->AsString());
                    }
                    text = names.value(fl->AsLargeInt());
                };
        if (TField* f = d->FindField(QStringLiteral("Adr_ID")))
            f->OnGetText = [](TField* fl, QString& text, bool) { text = AddressTextOf(fl); };
        for (const char* n : {"VersionTyp"})
            if (TField* f = d->FindField(QLatin1String(n)))
                f->OnGetText = [](TField* fl, QString& text, bool) {
                    // The language constant is a list separated by bars, and the field value is
                    // the index into it. With a list of two entries, NULL and 0 show the first, 1
                    // shows the second, and 2 or a negative value shows nothing. Quotes around the
                    // entries are removed.
                    const QStringList items = LangConstText(122).split(QLatin1Char('|'));
                    const int i = fl->IsNull() ? 0 : fl->AsInteger();
                    text = Empty(fl) || i < 0 || i >= items.size() ? QString() : QString(items[i]).remove(QLatin1Char('"'));
                };
    };
    // The version colours come from a cache the version list renews.
    List->qVers->AfterOpen = [this, inner = List->qVers->AfterOpen](TDataSet* d) {
        // Emptied before the earlier handler runs, so anything that handler repaints reads fresh
        // states. The next VersionStatus call then loads all versions again.
        VersionStatusCache.clear();
        if (inner) inner(d);
    };
    ds->OnDataChange = [this, prev = ds->OnDataChange](TDataSource* s, TField* f) {
        if (prev) prev(s, f);
        // A null field means that the row as a whole changed. Changing one field does not refresh
        // the controls here, so methods that alter dependent fields call RecordDataChange
        // themselves.
        if (!f) CallGuarded([this] { RecordDataChange(); });
    };

    // The list grid: colours by state and date, in-grid editors.
    grid->OnDrawColumnCell = [this](TDBGrid* gr, const QRect& rect, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
        TDataSet* d = List->q.get();
        if (st.Selected || st.Focused) {
            cv.BrushColor = clNavy;
            cv.FontColor = clWindow;
        } else if (f) {
            // Stays true when one of the rules below picks the background. Just those colours are
            // shifted for a highlighted row; the other columns keep what the grid or
            // SetGridDrawColor has set.
            bool set = true;
            // A stored record has a grey description; a row without an ID yet keeps the window
            // colour.
            if (NameIs(f, "Beschreibung"))
                cv.BrushColor = d->FieldByName(QStringLiteral("ID"))->IsNull() ? clWindow : clBtnFace;
            else if (NameIs(f, "Termin") || NameIs(f, "Wartung"))
                cv.BrushColor = DueColor(f->Value(), QDate::currentDate());
            else if (NameIs(f, "ProjektVersion_ID"))
                cv.BrushColor = d->IsEmpty() ? clWindow : (VersionStatus(f->AsLargeInt()) < 0 ? clBtnFace : VersStatusColor(VersionStatus(f->AsLargeInt())));
            else if (NameIs(f, "Status"))
                cv.BrushColor = f->IsNull() ? clWindow : ProjStatusColor(f->AsInteger());
            else if (!d->IsEmpty() && VersionLockedFields().contains(f->FieldName(), Qt::CaseInsensitive)) {
                // Once a row refers to a version, the fields locked by versions are shown grey.
                if (d->FieldByName(QStringLiteral("ProjektVersion_ID"))->AsLargeInt() != 0) cv.BrushColor = clBtnFace;
                else set = false;
            } else {
                set = false;
                if (f->ReadOnly()) SetGridDrawColor(gr, f, st, cv, true, false);
            }
            if (set && st.Highlighted) cv.BrushColor = ShiftColor(cv.BrushColor);
        }
        // The sort colouring may still change the canvas, so it comes before the fill. The text is
        // drawn last because the fill would cover it.
        SetGridDrawColorSort(gr, f, st, cv);
        cv.FillRect(rect);
        DrawColumnCellMemo(gr, rect, col, f, st);
    };
    grid->OnSelectEditor = [this](TDBGrid* gr, int, TField* f, QWidget*& editor) {
        CallGuarded([&] {
            if (!f) return;
            const QRect cell = gr->visualRect(gr->currentIndex());
            // Makes the shared in-grid combo a copy of a combo on the page and replaces just its
            // OnChange. The change method then gets the grid's combo as sender, and for that
            // reason it also sets the page's own combo. If the copy fails, the editor is left as
            // it was.
            auto copyOf = [&](QComboBox* templ, const std::function<void(QComboBox*)>& change) {
                QComboBox* c = GetGridComboBox();
                if (!CopyObject(templ, c, cell)) return;
                TComboEvents e = ComboEvents(c);
                e.OnChange = change;
                SetComboEvents(c, e);
                editor = c;
            };
            const bool box = NameIs(f, "Kiste_ID") || NameIs(f, "BKiste_ID");
            // RecordDataChange enables cboOwnerPart exactly when the record may be changed, so its
            // state is used as the test here. BKiste_ID is exempt and gets its box editor even in
            // a read-only row.
            if (!NameIs(f, "BKiste_ID") && (AppContext().ReadOnlyMode || f->ReadOnly() || !cboOwnerPart->isEnabled())) return;
            // The shared editor selection goes first; the cases below serve the fields it does not
            // handle.
            if (grdSelectEditor(gr, f, editor)) return;
            if (NameIs(f, "Bauteil_ID")) copyOf(cboOwnerPart, [this](QComboBox* c) { OwnerPartChange(c); });
            else if (NameIs(f, "BauteilVariante_ID")) copyOf(cboOwnerCase, [this](QComboBox* c) { OwnerCaseChange(c); });
            else if (NameIs(f, "Adr_ID")) copyOf(cboAdr, [this](QComboBox* c) { OwnerAdrChange(c); });
            else if (box) {
                SetGridBoxEditor(f, cell, editor);
            } else if (NameIs(f, "OptA") || NameIs(f, "OptB") || NameIs(f, "OptC")) {
                // One combo is kept for each of the three fields and reused. QPointer turns null
                // when the widget is destroyed elsewhere, so a dead combo is never reused.
                static QPointer<QComboBox> holders[3];
                QPointer<QComboBox>& keep = holders[NameIs(f, "OptA") ? 0 : (NameIs(f, "OptB") ? 1 : 2)];
                QComboBox* h = keep.data();
                // The old handlers come off before the combo is filled again, otherwise the
                // filling could write into the current record through them.
                if (h) SetComboEvents(h, {});
                const bool got = SetLangComboEditor(h, editor, f, NameIs(f, "OptA") ? 64 : (NameIs(f, "OptB") ? 65 : 66), true);
                // The call may have created the combo and returned it in h, so the pointer is
                // stored again.
                keep = h;
                if (got) {
                    TComboEvents e;
                    e.OnChange = qOptABCEdit;
                    SetComboEvents(h, e);
                }
            } else if (NameIs(f, "VersionTyp")) {
                static QPointer<QComboBox> keep;
                QComboBox* h = keep.data();
                if (h) SetComboEvents(h, {});
                const bool got = SetLangComboEditor(h, editor, f, 122, false);
                keep = h;
                if (got) {
                    // The combo shows its second entry for any value from 1 up, so 3 also selects
                    // index 1. This happens before OnChange is attached and therefore does not
                    // edit the record.
                    if (!f->IsNull() && f->AsInteger() >= 1) h->setCurrentIndex(1);
                    TComboEvents e;
                    e.OnChange = [this](QComboBox* c) { OwnerVersionTypEdit(c); };
                    SetComboEvents(h, e);
                }
            }
        });
    };
    grid->OnMouseUp = [this, prev = grid->OnMouseUp](TDBGrid* gr, Qt::MouseButton b, Qt::KeyboardModifiers m, const QPoint& at) {
        if (prev) prev(gr, b, m, at);
        CallGuarded([this, b, m] {
            // Shift shows the row's node in the tree.
            if (b != Qt::LeftButton || !(m & Qt::ShiftModifier) || List->ID() == 0) return;
            // Expands all ancestors of a match but not the node itself. The search goes on after a
            // hit, so a record that appears in several places becomes visible in each.
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->data(0, Qt::UserRole).toLongLong() == List->ID())
                    for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) p->setExpanded(true);
        });
    };
    grid->OnDblClick = [this](TDBGrid*) {
        CallGuarded([this] {
            DataChange();
            // The jump to the positions needs both the sheet and a visible tab for it.
            if (P->posSheet && pgSub->isTabVisible(pgSub->indexOf(P->posSheet))) P->ShowPositions();
        });
    };
}

// The order list of the owner: jumps to the order and to the variant.
void TProjRecPos::BuildBestellJumps()
{
    TProjPage* page = P;
    const bool device = page->Twin.Typ == 1;
    QWidget* tab = page->bestellTab;
    auto* lay = qobject_cast<QVBoxLayout*>(tab->layout());
    // Without a vertical layout there is no place for the bar, so neither the buttons nor their
    // handlers are created.
    if (!lay) return;
    auto* bar = new QHBoxLayout;
    // The archive check box moves from the tab's layout into the new bar, which then goes in at
    // the top, above the list.
    lay->removeWidget(page->chkBestellArchiv);
    bar->addWidget(page->chkBestellArchiv);
    bar->addStretch(1);
    QToolButton* gotoBestell = spGotoBestell = formbuild::Button(tab, device ? "spGotoBestell3" : "spGotoBestell1", QStringLiteral("Gehe zu Bestellung"),
                                                 QStringLiteral("Gehe zu Bestellung"));
    QToolButton* gotoLager = spGotoLager = formbuild::Button(tab, device ? "spGotoLager5" : "spGotoLager3", QStringLiteral("Gehe zu Gehäuse/Variante"),
                                               QStringLiteral("Gehe zu Gehäuse/Variante"));
    bar->addWidget(gotoBestell);
    bar->addWidget(gotoLager);
    lay->insertLayout(0, bar);
    TDataSet* q = page->qBestell.get();
    // The pointers are captured by value because the lambda outlives this method inside
    // OnDataChange.
    auto states = [q, gotoBestell, gotoLager] {
        gotoBestell->setEnabled(IntOf(q, "ID") > 0);
        gotoLager->setEnabled(IntOf(q, "BauteilVariante_ID") > 0);
    };
    // Sets the initial state, since the handler below runs only at the next data change.
    states();
    page->dsBestell->OnDataChange = [states, prev = page->dsBestell->OnDataChange](TDataSource* s, TField* f) {
        if (prev) prev(s, f);
        if (!f) states();
    };
    // Shared by the button and the double-click, so the ID is tested here: a double-click is not
    // held back by a disabled button.
    auto toOrder = [q] {
        const qint64 id = IntOf(q, "ID");
        if (id <= 0) return;
        TRACE(QStringLiteral("TfrmMain.grdPBestellDblClick"));
        Navigator().Go(TNavTarget::OrderLine, id, 0, int(IntOf(q, "Archiv")));
    };
    QObject::connect(gotoBestell, &QToolButton::clicked, page, [toOrder] { CallGuarded(toOrder); });
    page->bestellGrid->OnDblClick = [toOrder](TDBGrid*) { CallGuarded(toOrder); };
    QObject::connect(gotoLager, &QToolButton::clicked, page, [q, gotoLager] {
        CallGuarded([q, gotoLager] {
            // Both IDs are read before the focus moves, so the jump uses the row that was clicked.
            // The button is enabled when there is a variant; going to the part alone is the
            // fallback.
            const qint64 part = IntOf(q, "Bauteil_ID"), variant = IntOf(q, "BauteilVariante_ID");
            if (part <= 0) return;
            TRACE(QStringLiteral("TfrmMain.spGotoLager3Click"));
            gotoLager->parentWidget()->setFocus();
            if (variant > 0) Navigator().Go(TNavTarget::Variant, variant, part);
            else Navigator().Go(TNavTarget::Part, part);
        });
    });
}

// Returns the state of a version, or -1 for no version, a NULL state or an unknown ID. The grid
// calls this while painting, hence the cache.
int TProjRecPos::VersionStatus(qint64 versionId)
{
    if (versionId <= 0) return -1;
    if (!VersionStatusCache.contains(versionId)) {
        auto r = CreateROQuery(AppContext().DB);
        // An empty cache is filled with all versions in one query. A later miss, such as a version
        // added since, reads just that one row.
        if (VersionStatusCache.isEmpty()) {
            r->SQL.SetText(QStringLiteral("SELECT ID, Status FROM projektversion ORDER BY ID"));
        } else {
            r->SQL.SetText(QStringLiteral("SELECT ID, Status FROM projektversion WHERE ID=:V"));
            r->ParamByName(QStringLiteral("V"))->SetValue(versionId);
        }
        r->Open();
        for (; !r->Eof(); r->Next())
            VersionStatusCache.insert(r->Fields(0)->AsLargeInt(), r->Fields(1)->IsNull() ? -1 : r->Fields(1)->AsInteger());
        // An ID without a row is remembered as -2, so repainting does not query it again and
        // again. The caller sees -1 for it.
        if (!VersionStatusCache.contains(versionId)) VersionStatusCache.insert(versionId, -2);
    }
    const int s = VersionStatusCache.value(versionId);
    return s == -2 ? -1 : std::max(s, -1);
}

// Brings the combos and buttons in line with the current row without writing to the record. It
// runs when the row changes and after the part has been set in code.
void TProjRecPos::RecordDataChange()
{
    if (!AppContext().DB->Connected()) return;
    TDataSet* q = List->q.get();
    const bool has = q->Active() && !q->IsEmpty();
    // The lists are filled at the first refresh with an open connection, not while the page is
    // being built.
    if (cboAdr->count() == 0) Fillcbo(QStringLiteral("adr"), cboAdr, ProjRecAdrWhere());
    if (cboOwnerPart->count() == 0) Fillcbo(QStringLiteral("bauteil"), cboOwnerPart);
    SelectData(cboAdr, IntOf(q, "Adr_ID"));
    SelectData(cboOwnerPart, IntOf(q, "Bauteil_ID"));
    const qint64 part = IntOf(q, "Bauteil_ID");
    // The variant list depends on the part and is loaded again only when the part differs from the
    // last one shown. OwnerPartChange sets the remembered ID to -1 to force a reload.
    if (part != LastOwnerBauteilID) {
        LastOwnerBauteilID = part;
        const QSignalBlocker block(cboOwnerCase);
        if (part > 0) FillcboCase(AppContext().DB, part, IntOf(q, "BauteilVariante_ID"), cboOwnerCase);
        else cboOwnerCase->clear();
    }
    SelectData(cboOwnerCase, IntOf(q, "BauteilVariante_ID"));
    // Frozen counts only when there is a row. In an empty list the combos stay usable, because
    // choosing an entry there appends the first record.
    const bool w = q->Active() && !AppContext().ReadOnlyMode && !q->ReadOnly() && (!has || !List->Frozen());
    cboAdr->setEnabled(w);
    cboOwnerPart->setEnabled(w);
    cboOwnerCase->setEnabled(w && part > 0);
    spOwnerPart->setEnabled(w);
    spOwnerGotoBauteil->setEnabled(part > 0);
    spGotoAdr->setEnabled(IntOf(q, "Adr_ID") > 0);
    spOwnerGotoBauteilLG->setEnabled(IntOf(q, "BauteilVariante_ID") > 0);
    // The date buttons write into an existing row, so unlike the combos they stay disabled in an
    // empty list.
    spTermin->setEnabled(w && has);
    spWartung->setEnabled(w && has);
    RecordInfoState();
}

// The sender is either the page's combo or its copy in the grid; in the second case the page's
// combo follows.
void TProjRecPos::OwnerAdrChange(QComboBox* sender)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.cboPGAdrChange") : QStringLiteral("TfrmMain.cboPAdrChange"));
    TDataSet* q = List->q.get();
    if (!sender || !q->Active() || AppContext().ReadOnlyMode || q->ReadOnly()) return;
    const qint64 a = DataOf(sender);
    if (sender != cboAdr) SelectData(cboAdr, a);
    // Picking the customer the row already has must not put the row into edit mode.
    if (IntOf(q, "Adr_ID") == a) return;
    if (q->IsEmpty() && !q->IsEditing()) q->Append();
    EnsureEdit(q);
    SetIdField(q->FieldByName(QStringLiteral("Adr_ID")), a);
}

// Stores the part and then settles the variant, because the old variant belongs to the old part. A
// single variant is chosen at once; otherwise the field is cleared.
void TProjRecPos::OwnerPartChange(QComboBox* sender)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.cboPGeraetBauteilChange") : QStringLiteral("TfrmMain.cboProjektBauteilChange"));
    TDataSet* q = List->q.get();
    if (!sender || !q->Active() || AppContext().ReadOnlyMode || q->ReadOnly()) return;
    const qint64 b = DataOf(sender);
    if (sender != cboOwnerPart) SelectData(cboOwnerPart, b);
    if (IntOf(q, "Bauteil_ID") == b) return;
    if (q->IsEmpty() && !q->IsEditing()) q->Append();
    EnsureEdit(q);
    SetIdField(q->FieldByName(QStringLiteral("Bauteil_ID")), b);
    TField* v = q->FieldByName(QStringLiteral("BauteilVariante_ID"));
    qint64 only = 0;
    if (b >= 1) {
        auto r = CreateROQuery(AppContext().DB);
        // With a count of 1, MAX(ID) is the ID of that one variant. Variants {41} give 41, while
        // {41, 42} or none leave the result at 0, and the field is cleared.
        r->SQL.SetText(QStringLiteral("SELECT MAX(ID) AS ID, COUNT(ID) AS CNT FROM bauteilvariante WHERE Bauteil_ID = :B"));
        r->ParamByName(QStringLiteral("B"))->SetValue(b);
        r->Open();
        if (!r->IsEmpty() && r->Fields(1)->AsInteger() == 1) only = r->Fields(0)->AsLargeInt();
    }
    LastOwnerBauteilID = -1;
    if (only > 0) {
        RecordDataChange();  // the variants of the new part
        SelectData(cboOwnerCase, only);
        // Reads the variant back from the combo, so the list of the new part must have been loaded
        // and the entry selected first.
        OwnerCaseChange(cboOwnerCase);
    } else if (!v->IsNull()) {
        v->Clear();
    }
    // Updates the variant list and the buttons for the values just stored.
    RecordDataChange();
}

void TProjRecPos::OwnerCaseChange(QComboBox* sender)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.cboPGeraetCaseChange") : QStringLiteral("TfrmMain.cboProjektCaseChange"));
    TDataSet* q = List->q.get();
    // Unlike the part and the customer, a variant never appends a record: it needs a row to belong
    // to.
    if (!sender || !q->Active() || q->IsEmpty() || AppContext().ReadOnlyMode || q->ReadOnly()) return;
    const qint64 v = DataOf(sender);
    if (sender != cboOwnerCase) SelectData(cboOwnerCase, v);
    if (IntOf(q, "BauteilVariante_ID") == v) return;
    EnsureEdit(q);
    SetIdField(q->FieldByName(QStringLiteral("BauteilVariante_ID")), v);
}

void TProjRecPos::OwnerPartPick()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGeraetBauteilClick") : QStringLiteral("TfrmMain.spProjektBauteilClick"));
    TDataSet* q = List->q.get();
    // Same conditions as for the enabled state in RecordDataChange, including the exception for an
    // empty list.
    if (!q->Active() || AppContext().ReadOnlyMode || q->ReadOnly() || (!q->IsEmpty() && List->Frozen())) return;
    TfrmAuswahl dlg(AppContext().MainWindow, AppContext().DB);
    dlg.SelectMode = 1;
    dlg.BauteilID = IntOf(q, "Bauteil_ID");
    dlg.BauteilVarianteID = IntOf(q, "BauteilVariante_ID");
    dlg.SetCaption(spOwnerPart->toolTip());
    if (dlg.edSuch) dlg.edSuch->setText(AuswahlSuchText);
    dlg.move(spOwnerPart->mapToGlobal(QPoint(0, spOwnerPart->height())));
    const TModalResult r = dlg.ShowModal();
    // The search text is kept for the next call even when the dialog is cancelled.
    if (dlg.edSuch) AuswahlSuchText = dlg.edSuch->text();
    if (r != mrOK) return;
    if (dlg.BauteilID == IntOf(q, "Bauteil_ID") && dlg.BauteilVarianteID == IntOf(q, "BauteilVariante_ID")) return;
    if (q->IsEmpty() && !q->IsEditing()) q->Append();
    EnsureEdit(q);
    // OwnerPartChange takes the part from the combo, so it is selected there first. If only the
    // variant differs, that method returns without changing anything.
    SelectData(cboOwnerPart, dlg.BauteilID);
    OwnerPartChange(cboOwnerPart);
    // Must follow OwnerPartChange, which may have chosen or cleared the variant by itself; the
    // dialog's choice wins. If the dialog returns no variant, one that was filled in automatically
    // is cleared again.
    SetIdField(q->FieldByName(QStringLiteral("BauteilVariante_ID")), dlg.BauteilVarianteID);
    RecordDataChange();
}

void TProjRecPos::OwnerVersionTypEdit(QComboBox* sender)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("qPGeraetVersionTypEdit") : QStringLiteral("qProjektVersionTypEdit"));
    TDataSet* q = List->q.get();
    if (!sender || !q->Active() || AppContext().ReadOnlyMode || q->ReadOnly()) return;
    if (q->IsEmpty() && !q->IsEditing()) q->Append();
    EnsureEdit(q);
    TField* f = q->FieldByName(QStringLiteral("VersionTyp"));
    // The first entry is stored as NULL, matching the list, which shows NULL as that entry. Other
    // entries store their index.
    if (sender->currentIndex() <= 0) {
        if (!f->IsNull()) f->Clear();
    } else {
        f->SetAsInteger(sender->currentIndex());
    }
}

void TProjRecPos::GotoPart(TDataSet* d, bool withVariant)
{
    // Both IDs are read before the Post below, so the jump does not depend on where the dataset
    // stands afterwards.
    const qint64 part = IntOf(d, "Bauteil_ID"), variant = IntOf(d, "BauteilVariante_ID");
    if ((withVariant ? variant : part) == 0) return;
    TRACE((withVariant ? QStringLiteral("TfrmMain.spGotoBauteilLG1Click[") : QStringLiteral("TfrmMain.spGotoBauteil1Click[")) +
          d->Name + QLatin1Char(']'));
    // An in-grid edit ends before the jump.
    if (d->IsEditing()) d->Post();
    // A variant of 0 asks for the part alone.
    GotoPartOrVariant(part, withVariant ? variant : 0);
}
