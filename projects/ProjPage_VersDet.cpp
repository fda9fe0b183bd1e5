// The detail of the version sheet: tool bar, fields, part and variant, dates,
// manual, the positions frozen in the selected version and its pictures.
#include "projects/ProjVersDet.h"
#include "print/templates/PrintButton.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/GridEditors.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "documents/uHandbuch.h"
#include "parts/uBauteil.h"
#include "parts/fAuswahl.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjRecPos.h"
#include "projects/uProjGrid.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using projrow::IntOf;

namespace {

// The device names carry a "G" after the first "P" ("spPVSave" -> "spPGVSave").
QString VersTwinned(bool device, const char* projectName)
{
    QString n = QString::fromLatin1(projectName);
    if (device) {
        const int p = int(n.indexOf(QLatin1Char('P')));
        // "cboPVersBauteil" has its first capital P at index 3 and becomes "cboPGVersBauteil". A
        // name without a P is returned as it is.
        if (p >= 0) n.insert(p + 1, QLatin1Char('G'));
    }
    return n;
}

// Returns 0 for a missing combo, for no selection and for negative entry data. Callers can thus
// treat 0 as "nothing chosen", and VersSetIdField turns it into NULL.
qint64 VersDataOf(QComboBox* c)
{
    const qint64 v = c && c->currentIndex() >= 0 ? c->currentData().toLongLong() : 0;
    return v < 0 ? 0 : v;
}

// An ID that is not in the list gives -1 from findData and so selects entry 0, the one without an
// ID. The signals are blocked so that showing a value is not taken for a change.
void VersSelectData(QComboBox* c, qint64 id)
{
    const QSignalBlocker block(c);
    c->setCurrentIndex(std::max(0, c->findData(id)));
}

// IDs of 1 and more are stored, anything else becomes NULL and never 0. A field that is already
// NULL is not touched.
void VersSetIdField(TField* f, qint64 v)
{
    if (v > 0) f->SetAsInteger(v);
    else if (!f->IsNull()) f->Clear();
}

// A row without margins of its own, so that an edit with buttons beside it lines up with the plain
// edits in the grid.
QHBoxLayout* Row()
{
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    return h;
}

}  // namespace

// The order matters: BuildPanel makes the widgets that WireDataset connects, and the last two
// calls bring buttons and fields in line with a list that may already be open. The page must have
// its List, dsVers, versTab and versGrid by then, and a device page also its spDelete, which
// ButtonStates asks for.
TProjVersDet::TProjVersDet(TProjPage* page, QVBoxLayout* lay) : QObject(page), P(page)
{
    setObjectName(QStringLiteral("ProjVersDet"));
    const bool device = P->Twin.Typ == 1;
    qVersB = std::make_unique<TZReadOnlyQuery>(device ? QStringLiteral("qPGVersB") : QStringLiteral("qPVersB"));
    qVersB->Connection = AppContext().DB;
    // Set before the first open, which can already come from DataChange at the end of this
    // constructor.
    qVersB->BeforeOpen = qryBeforeOpen;
    AppContext().RegisterQuery(qVersB.get());
    dsVersB = new TDataSource(qVersB.get(), device ? QStringLiteral("dsPGVersB") : QStringLiteral("dsPVersB"));
    BuildPanel(lay);
    WireDataset();
    ButtonStates();
    DataChange(true);
}

TProjVersDet::~TProjVersDet()
{
    if (dsVersB) dsVersB->OnDataChange = nullptr;
    // The body of the destructor runs before the members are destroyed, so the context gives up
    // its pointer while the query still exists.
    AppContext().UnregisterQuery(qVersB.get());
}

// Builds the sheet from top to bottom: the tool bar, then a splitter with the version grid above
// and the detail below. The detail has the fields on the left and the frozen positions with the
// pictures on the right. The fields sit in a grid of four columns, with labels in 0 and 2 and
// inputs in 1 and 3.
void TProjVersDet::BuildPanel(QVBoxLayout* lay)
{
    const bool device = P->Twin.Typ == 1;
    QWidget* tab = P->versTab;
    TDataSource* ds = P->dsVers;

    // The tool bar: the record buttons; the status buttons follow.
    Bar = new QHBoxLayout;
    Bar->setSpacing(2);
    // The character pointer from toLatin1 lives only until the end of the call.
    auto button = [&](const char* name, const char* text, const char* hint) {
        return formbuild::Button(tab, VersTwinned(device, name).toLatin1().constData(), QString::fromUtf8(text), QString::fromUtf8(hint));
    };
    spNew = button("spPVNew", "Neu", "Neuer Datensatz");
    spCopy = button("spPVCopy", "Kopie", "Kopiere Datensatz");
    spSave = button("spPVSave", "Speichern", "Speichere Datensatz");
    spAbort = button("spPVAbort", "Abbruch", "Eingabe abbrechen");
    spDelete = button("spPVDelete", "Löschen", "Lösche Datensatz");
    spPrint = button("spPVPrint", "Drucken", "Drucken");
    spExp = button("spPVExp", "Import/Export", "Import/Export");
    // Versions are made and removed by the version commands, not by record buttons.
    for (QToolButton* b : {spNew, spCopy, spDelete, spExp}) b->setVisible(false);
    // The hidden buttons join the bar too, where a box layout gives them no room. They have to
    // exist because ButtonStates and VersDeleteAllowed use them.
    for (QToolButton* b : {spNew, spCopy, spSave, spAbort, spDelete, spPrint, spExp}) Bar->addWidget(b);
    Bar->addSpacing(12);
    lay->addLayout(Bar);

    auto* split = new QSplitter(Qt::Vertical, tab);
    split->setObjectName(device ? QStringLiteral("splPGVersion") : QStringLiteral("splPVersion"));
    split->setChildrenCollapsible(false);
    // The grid is added before bottom is created, because a splitter also takes in widgets that
    // are merely created as its children. The order here is the order on screen.
    split->addWidget(P->versGrid);
    auto* bottom = new QWidget(split);
    auto* hb = new QHBoxLayout(bottom);
    hb->setContentsMargins(0, 0, 0, 0);

    Panel = new QWidget(bottom);
    Panel->setObjectName(device ? QStringLiteral("panVersionTopMain1") : QStringLiteral("panVersionTopMain"));
    // Locked until DataChange finds a real version as the current row.
    Panel->setEnabled(false);
    auto* g = Fields = new QGridLayout(Panel);
    g->setContentsMargins(0, 2, 4, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    // Puts the label at col and the edit at col + 1. With a span of 3 the edit covers columns 1 to
    // 3, as for Bezeichnung. The edit is returned so that callers can keep it or move it.
    auto edit = [&](int row, int col, const char* caption, const QString& name, const char* field, int span = 1) {
        auto* l = new QLabel(QString::fromUtf8(caption), Panel);
        auto* e = new TDBEdit(Panel, name);
        e->SetDataSource(ds);
        e->SetDataField(QLatin1String(field));
        l->setBuddy(e);
        g->addWidget(l, row, col);
        g->addWidget(e, row, col + 1, 1, span);
        return e;
    };
    // An edit with a calendar button beside it. which is the place in spDates (0 Datum, 1 Termin,
    // 2 PrueferD, 3 FreigeberD), through which DataChange locks and releases the buttons.
    auto dated = [&](int row, int col, const char* caption, const char* name, const char* field, int which, const char* button) {
        TDBEdit* e = edit(row, col, caption, VersTwinned(device, name), field);
        QToolButton* b = spDates[which] =
            formbuild::Button(Panel, VersTwinned(device, button).toLatin1().constData(), QStringLiteral("..."), QStringLiteral("Auswahl Datum"));
        b->setEnabled(false);
        // f refers to the text without owning it, which works because the callers pass string
        // literals. A local buffer would be gone by the time of the click.
        formbuild::OnClick(b, this, [this, b, f = QLatin1String(field)] {
            TDataSet* d = P->List->qVers.get();
            // Checked again on the click, since the dataset may have changed since the button was
            // enabled. The pseudo row with ID 0 is refused as well.
            if (AppContext().ReadOnlyMode || !d->Active() || d->IsEmpty() || d->ReadOnly() || IntOf(d, "ID") < 1) return;
            TRACE(QStringLiteral("TfrmMain.") + b->objectName() + QStringLiteral("Click"));
            CalendarClick(AppContext().MainWindow, d->FieldByName(f));
        });
        // The edit has to leave the grid before it goes into the row layout, which then takes over
        // the same cell.
        g->removeWidget(e);
        QHBoxLayout* h = Row();
        h->addWidget(e, 1);
        h->addWidget(b);
        g->addLayout(h, row, col + 1);
    };
    edBezeichnung = edit(0, 0, "&Bezeichnung", QLatin1String(device ? "DBEdit157" : "DBEdit40"), "Bezeichnung", 3);
    edit(1, 0, "Version", VersTwinned(device, "dbedPVersVersion"), "Version");
    edit(1, 2, "Revision", VersTwinned(device, "dbedPVersRevision"), "Revision");
    dated(2, 0, "Datum", "dbedPVersDatum", "Datum", 0, "spPVersDatum");
    dated(2, 2, "Termin", "dbedPVersTermin", "Termin", 1, "spPVersTermin");
    InfoRow = 3;  // the record's Info edit goes here, with its label button
    // A double click writes the operating-system account into the name fields (the page's filter).
    NameEdits << edit(4, 0, "Bearbeiter", QLatin1String(device ? "DBEdit196" : "DBEdit96"), "Bearbeiter");
    NameEdits << edit(5, 0, "Prüfer", QLatin1String(device ? "DBEdit197" : "DBEdit97"), "Pruefer");
    dated(5, 2, "Prüfdatum", "dbedPVersPrueferD", "PrueferD", 2, "spPVersPruefung");
    NameEdits << edit(6, 0, "Freigeber", QLatin1String(device ? "DBEdit199" : "DBEdit99"), "Freigeber");
    dated(6, 2, "Freigabedatum", "dbedPVersFreigeberD", "FreigeberD", 3, "spPVersDFreig");

    {
        auto* l = new QLabel(QStringLiteral("Handbuch"), Panel);
        auto* host = new QWidget(Panel);
        QHBoxLayout* h = Row();
        host->setLayout(h);
        // One base name serves the edit and the buttons: a project page gets "dbedHandbuch14" and
        // hands "spHandbuch14" to the buttons.
        const char* base = device ? "Handbuch22" : "Handbuch14";
        edHandbuch = new TDBEdit(host, QStringLiteral("dbed") + QLatin1String(base));
        edHandbuch->SetDataSource(ds);
        edHandbuch->SetDataField(QStringLiteral("Handbuch"));
        h->addWidget(edHandbuch, 1);
        Handbuch = AddHandbuchButtons(host, P->List->qVers.get(), QStringLiteral("Handbuch"), QStringLiteral("sp") + QLatin1String(base),
                                      device ? TManualFolder::Geraet : TManualFolder::Projekt, edHandbuch);
        Handbuch->spChoose->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
        Handbuch->spExec->setToolTip(QStringLiteral("Öffne Handbuch"));
        l->setBuddy(edHandbuch);
        g->addWidget(l, 7, 0);
        g->addWidget(host, 7, 1, 1, 3);
    }
    {
        memo = new TDBMemo(Panel, device ? QStringLiteral("DBMemoProjektGVers") : QStringLiteral("DBMemoProjektVers"));
        memo->SetDataSource(ds);
        memo->SetDataField(QStringLiteral("Beschreibung"));
        // Room for two lines of text plus 10 pixels; with a line spacing of 16 that is 42 pixels.
        memo->setMinimumHeight(memo->fontMetrics().lineSpacing() * 2 + 10);
        auto* l = new QLabel(QStringLiteral("Beschreibung"), Panel);
        l->setBuddy(memo);
        g->addWidget(l, 8, 0, Qt::AlignTop);
        g->addWidget(memo, 8, 1, 1, 3);
        // Only the description row stretches, so extra height goes to the memo and not between the
        // single-line fields.
        g->setRowStretch(8, 1);
    }
    {
        auto combo = [&](const char* name) {
            auto* c = new QComboBox(Panel);
            c->setObjectName(VersTwinned(device, name));
            c->setMaxVisibleItems(20);
            // The width follows the 10 characters set below and not the longest entry. Otherwise a
            // long part name would widen the whole panel as soon as the list is filled.
            c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            c->setMinimumContentsLength(10);
            return c;
        };
        cboPart = combo("cboPVersBauteil");
        cboCase = combo("cboPVersCase");
        spPart = formbuild::Button(Panel, device ? "spPGVersBauteil" : "spPVersBauteil", QStringLiteral("..."), QStringLiteral("Auswahl Bauteil"));
        spGotoPart = formbuild::Button(Panel, device ? "spGotoBauteil9" : "spGotoBauteil5", QStringLiteral("B"), QStringLiteral("Gehe zu Bauteil"));
        spGotoCase = formbuild::Button(Panel, device ? "spGotoBauteilLG9" : "spGotoBauteilLG5", QStringLiteral("V"),
                                       QStringLiteral("Gehe zu Gehäuse/Variante"));
        auto* lp = new QLabel(QStringLiteral("Bauteil"), Panel);
        auto* lc = new QLabel(device ? QStringLiteral("&Variante") : QStringLiteral("Gehäuse/&Variante"), Panel);
        lp->setBuddy(cboPart);
        lc->setBuddy(cboCase);
        QHBoxLayout* hp = Row();
        hp->addWidget(cboPart, 1);
        hp->addWidget(spPart);
        hp->addWidget(spGotoPart);
        QHBoxLayout* hc = Row();
        hc->addWidget(cboCase, 1);
        hc->addWidget(spGotoCase);
        g->addWidget(lp, 9, 0);
        g->addLayout(hp, 9, 1);
        g->addWidget(lc, 9, 2);
        g->addLayout(hc, 9, 3);
    }
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // Right of the panel: the positions of the version and its pictures.
    auto* right = new QWidget(bottom);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 2, 0, 0);
    rv->setSpacing(2);
    lbVersB = new QLabel(QStringLiteral("Geänderte Bauteile"), right);
    lbVersB->setObjectName(device ? QStringLiteral("lbPGVersB") : QStringLiteral("lbPVersB"));
    grdVersB = new TDBGrid(right, device ? QStringLiteral("grdPGVersB") : QStringLiteral("grdPVersB"));
    grdVersB->SetDataSource(dsVersB);
    grdVersB->SetReadOnly(true);
    lbVersB->setBuddy(grdVersB);
    auto* pan = new QFrame(right);
    pan->setObjectName(device ? QStringLiteral("panPGVBild") : QStringLiteral("panPVBild"));
    pan->setFrameShape(QFrame::StyledPanel);
    pan->setMinimumHeight(96);
    Bild = AddBildList(pan, P->List->qVers.get(), device ? QStringLiteral("BildPGVers") : QStringLiteral("BildPVers"));
    // The pictures of a version are shown, not changed here.
    Bild->ReadOnly = true;
    rv->addWidget(lbVersB);
    rv->addWidget(grdVersB, 1);
    rv->addWidget(pan);

    hb->addWidget(Panel, 3);
    hb->addWidget(right, 2);
    split->addWidget(bottom);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    lay->addWidget(split, 1);
}

// Adds the detail's work to the event handlers already on the version list. Each handler keeps the
// earlier one and calls it, mostly first, so a second call of this method would run everything
// twice. The raw pointer q in the lambdas is valid as long as the page's List keeps the query.
void TProjVersDet::WireDataset()
{
    TZQuery* v = P->List->qVers.get();
    TDataSet* q = v;
    formbuild::OnClick(spSave, this, [q] {
        if (q->IsEditing()) q->Post();
    });
    formbuild::OnClick(spAbort, this, [q] {
        if (q->IsEditing()) q->Cancel();
    });
    WirePrintButton(spPrint, q);
    formbuild::OnClick(spPart, this, [this] { PartPick(); });
    // spPGVDelete: the generic delete, guarded by the dataset's BeforeDelete.
    P->List->VersDeleteAllowed = [this] { return VersDeleteAllowed(); };
    formbuild::OnClick(spDelete, this, [this, q] {
        // Checked again on the click, because the enabled state of the button may be out of date.
        if (!VersDeleteAllowed()) return;
        TRACE(QStringLiteral("TfrmMain.spPGVDeleteClick"));
        q->Delete();
        ButtonStates();
    });
    for (const auto& [b, withVariant] : {std::pair{spGotoPart, false}, std::pair{spGotoCase, true}})
        formbuild::OnClick(b, this, [this, q, withVariant = withVariant] {
            if (TProjRecPos* rp = RecPosOf(P)) rp->GotoPart(q, withVariant);
        });
    // activated is emitted only for a choice by the user. Filling or setting the combos in code
    // therefore does not come back as a change of the row.
    connect(cboPart, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CallGuarded([this] { PartChange(cboPart); }); });
    connect(cboCase, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CallGuarded([this] { CaseChange(cboCase); }); });
    // Arrow keys do not turn a closed combo while the version is only browsed.
    for (QComboBox* c : {cboPart, cboCase}) {
        TComboEvents e;
        e.OnKeyDown = [q](QComboBox*, int key, Qt::KeyboardModifiers m) {
            const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
            // With Shift, Ctrl or Alt held, or once the row is being edited, this gives false and
            // the arrow key takes its normal course.
            return arrow && !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && q->State() == dsBrowse;
        };
        SetComboEvents(c, e);
    }

    // The details reload after every open.
    v->BeforeOpen = [this, inner = v->BeforeOpen](TDataSet* d) {
        if (inner) inner(d);
        // The reopened list may stand on the same version again. -1 equals neither a version nor
        // the pseudo row's 0, so DataChange does not stop at its comparison of IDs.
        LastVersID = -1;
    };
    v->AfterOpen = [inner = v->AfterOpen](TDataSet* d) {
        if (inner) inner(d);
        AttachHandbuchTexts(d, {QStringLiteral("Handbuch")});
        ShowPartTexts(d);
    };
    // The pseudo row "<aktuell>" is never written.
    v->BeforePost = [inner = v->BeforePost](TDataSet* d) {
        // A row being inserted is let through, as it may not have an ID yet. This check comes
        // before the earlier handler, so nothing that handler does happens for the pseudo row.
        if (IntOf(d, "ID") == 0 && d->State() != dsInsert) {
            ErrMsgClear();
            Abort();
        }
        if (inner) inner(d);
    };
    // A changed version shows its new name and status in the lists.
    v->AfterPost = [this, inner = v->AfterPost](TDataSet* d) {
        if (inner) inner(d);
        // Only the entry of the posted version is dropped; the others still hold.
        if (TProjRecPos* rp = RecPosOf(P)) rp->VersionStatusCache.remove(IntOf(d, "ID"));
        ButtonStates();
    };
    v->AfterCancel = [this, inner = v->AfterCancel](TDataSet* d) {
        if (inner) inner(d);
        // Cancelling can bring back another part or variant while the ID stays the same. Without
        // the reset the combos would go on showing the discarded choice.
        LastVersID = -1;
        DataChange(true);
    };
    v->AfterClose = [this, inner = v->AfterClose](TDataSet* d) {
        if (inner) inner(d);
        P->List->ClearVersionTexts();
        if (TProjRecPos* rp = RecPosOf(P)) rp->VersionStatusCache.clear();
        // The positions belong to the version that was selected. Closing them here also makes
        // DataChange read them again after the next open, even if the version ID is the same, as
        // with the pseudo rows of two records.
        qVersB->Close();
        ButtonStates();
    };

    TDataSource* ds = P->dsVers;
    ds->OnDataChange = [this, prev = ds->OnDataChange](TDataSource* s, TField* f) {
        if (prev) prev(s, f);
        // This comes for single field changes too. DataChange stops early while the version is the
        // same, so typing into a field does not refill the combos.
        CallGuarded([this] { DataChange(true); });
    };
    ds->OnStateChange = [this, prev = ds->OnStateChange](TDataSource* s) {
        if (prev) prev(s);
        ButtonStates();
    };

    qVersB->AfterOpen = [this](TDataSet* d) {
        // Everything is hidden first, so a column of projektpos that is not named below stays out
        // of the grid.
        for (int i = 0; i < d->FieldCount(); ++i) d->Fields(i)->SetVisible(false);
        int at = 0;
        for (const char* n : {"Bezeichnung", "Bauteil_ID", "BauteilVariante_ID", "Gehause", "Menge", "Status", "Symbol", "Wert"})
            if (TField* f = d->FindField(QLatin1String(n))) {
                f->SetVisible(true);
                d->MoveField(f, at++);
            }
        for (const auto& [n, label] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Bauteil_ID", "Bauteil"}, {"BauteilVariante_ID", "Variante"}, {"Gehause", "Gehäuse"}})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayLabel(QString::fromUtf8(label));
        ShowPartTexts(d);
        // The position status in the words of the positions' status buttons.
        if (TField* f = d->FindField(QStringLiteral("Status")))
            f->OnGetText = [this](TField* fl, QString& text, bool) {
                // 0 to 5 take the tool tip of the matching status button, 6 and 7 the text of the
                // filter item at that index, and any other number is shown as it is: 9 gives "9".
                // The checks for the button and the size of the list come before the access, so
                // missing ones fall back to the number. NULL shows nothing rather than the text
                // for 0.
                const int s = fl->AsInteger();
                if (fl->IsNull() || fl->DataSet()->IsEmpty()) text.clear();
                else if (s >= 0 && s <= 5 && P->spPosStatus[s]) text = P->spPosStatus[s]->toolTip();
                else if ((s == 6 || s == 7) && P->statItems.size() > s) text = P->statItems[s]->text();
                else text = QString::number(s);
            };
        for (const char* n : {"Bezeichnung", "Bauteil_ID", "BauteilVariante_ID"})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayWidth(16);
        d->NotifyLayoutChange();
    };
    grdVersB->OnDrawColumnCell = [this](TDBGrid* gr, const QRect& rect, int col, TField* f, TGridDrawState st, TGridCanvas& cv) {
        if (TProjRecPos* rp = RecPosOf(P)) rp->grdPPosBDrawColumnCell(gr, rect, col, f, st, cv);
    };
}

// Saving and aborting are possible only during an edit, deleting only outside one. New, copy and
// export stay locked here at all times. It runs after every change of state, post, close and
// delete.
void TProjVersDet::ButtonStates()
{
    TDataSet* v = P->List->qVers.get();
    const bool editing = v->Active() && v->IsEditing();
    spSave->setEnabled(editing);
    spAbort->setEnabled(editing);
    spPrint->setEnabled(v->Active());
    spNew->setEnabled(false);
    spCopy->setEnabled(false);
    spDelete->setEnabled(P->Twin.Typ == 1 && !editing && VersDeleteAllowed());
    spExp->setEnabled(false);
}

bool TProjVersDet::VersDeleteAllowed() const
{
    // A device version goes only while the device itself may be deleted and the
    // delete buttons are offered; project versions stay.
    TDataSet* v = P->List->qVers.get();
    // BuildPanel hides spDelete, so the answer is false until something shows that button.
    // isHidden is the right question, not isVisible: a button on a sheet in the background is not
    // visible either, although nobody has hidden it. The P->spDelete beside it is the delete
    // button of the page's own record.
    return P->Twin.Typ == 1 && !AppContext().ReadOnlyMode && v->Active() && !v->IsEmpty() && IntOf(v, "ID") > 0 &&
           P->spDelete->isEnabled() && !spDelete->isHidden();
}

// Brings the detail in line with the current version row. The cheap part, locks and pictures, runs
// on every call; combos and positions follow only when the version differs from LastVersID.
// fromSource true sets both combos from the row, while false comes from PartChange and leaves the
// part combo as the user set it.
void TProjVersDet::DataChange(bool fromSource)
{
    TDataSet* v = P->List->qVers.get();
    const bool rows = v->Active() && !v->IsEmpty();
    const qint64 id = IntOf(v, "ID");
    const bool ro = AppContext().ReadOnlyMode || v->ReadOnly();
    // The field is read only when there is a row; a closed list may have no such field.
    const QString handbuch = rows ? v->FieldByName(QStringLiteral("Handbuch"))->AsString() : QString();
    Handbuch->spExec->setEnabled(!handbuch.isEmpty());
    // The pseudo row and an empty list lock the panel.
    const bool on = rows && id >= 1;
    Panel->setEnabled(on);
    const bool w = on && !ro;
    Handbuch->spChoose->setEnabled(w);
    spPart->setEnabled(w);
    for (QToolButton* b : spDates) b->setEnabled(w);
    cboPart->setEnabled(w);
    const qint64 part = IntOf(v, "Bauteil_ID"), variant = IntOf(v, "BauteilVariante_ID");
    spGotoPart->setEnabled(part > 0);
    spGotoCase->setEnabled(variant > 0);
    // Read-only mode: the fields show, they do not take input.
    for (TDBEdit* e : Panel->findChildren<TDBEdit*>())
        if (e->ReadOnly() != ro) e->SetReadOnly(ro);
    for (TDBMemo* m : Panel->findChildren<TDBMemo*>())
        if (m->ReadOnly() != ro) m->SetReadOnly(ro);
    const qint64 foto = v->State() == dsInsert ? 0 : IntOf(v, "Foto_ID");
    // The pictures are read again only for another Foto_ID. A row being inserted counts as 0, so
    // it does not show the pictures of another row.
    if (foto != lastFoto_) {
        lastFoto_ = foto;
        Bild->SetFotoID(false, foto, 0, 0, 0, 0, 0, QString());
    }
    if (!v->Active() || id == LastVersID) {
        // The part may have changed within the same version, so the lock of the variant combo is
        // set before leaving.
        cboCase->setEnabled(w && part > 0);
        return;
    }
    LastVersID = id;
    if (!AppContext().DB->Connected()) return;
    // An empty part combo has never been filled, so it is filled here even when the call does not
    // come from the data source.
    if (fromSource || cboPart->count() == 0) ShowRowPartCombos(cboPart, cboCase, part, variant, lastPart_);
    else {
        // The part combo keeps the user's choice; the variants follow the row's part.
        if (part != lastPart_) {
            // lastPart_ remembers whose variants the combo lists, so they are read from the
            // database only when the part changes.
            lastPart_ = part;
            const QSignalBlocker block(cboCase);
            if (part > 0) FillcboCase(AppContext().DB, part, variant, cboCase);
            else cboCase->clear();
        }
        // Has to follow the refill, because the variant can only be selected once it is in the
        // list.
        VersSelectData(cboCase, variant);
    }
    if (variant > 0 && cboCase->currentIndex() < 1 && part > 0) {
        // A variant made since the list was filled.
        const QSignalBlocker block(cboCase);
        // Reached when the row has a variant but the combo stands on entry 0 or on nothing. The
        // list is read once more, and the signals are blocked so that this does not write to the
        // row.
        FillcboCase(AppContext().DB, part, variant, cboCase);
        VersSelectData(cboCase, variant);
    }
    cboCase->setEnabled(w && part > 0);
    // The Tag of qVersB holds the version whose positions are open. After a change of part
    // LastVersID is reset but the Tag is not, so the positions are not read again for it. An empty
    // list passes -1, which only closes the query.
    if (id != qVersB->Tag || !qVersB->Active()) OpenPositions(rows ? id : -1);
}

// Shows the positions frozen in one version of the current owner. For version 12 the condition is
// ProjektVersion_ID=12, for the pseudo row 0 it also admits NULL. The brackets keep that OR
// together; without them positions of other owners would match as well.
void TProjVersDet::OpenPositions(qint64 versionId)
{
    qVersB->Close();
    const qint64 owner = P->List->ID();
    if (versionId < 0 || owner <= 0) {
        qVersB->Tag = -1;
        return;
    }
    // The pseudo row lists what no version has frozen yet.
    qVersB->SQL.SetText(QStringLiteral("SELECT * FROM projektpos\nWHERE (ProjektVersion_ID=:V") +
                        (versionId == 0 ? QStringLiteral(" OR ProjektVersion_ID IS NULL") : QString()) +
                        QStringLiteral(")\nAND Projekt_ID=:P\nORDER BY Bezeichnung, Symbol"));
    qVersB->ParamByName(QStringLiteral("V"))->SetValue(versionId);
    qVersB->ParamByName(QStringLiteral("P"))->SetValue(owner);
    qVersB->Open();
    // The pseudo row lists every open position of the owner.
    projrow::EndSqliteRead(qVersB.get(), AppContext().DB);
    // Set only after the open has succeeded. If it fails, the query is closed, and DataChange
    // tries again at its next full run.
    qVersB->Tag = int(versionId);
}

// Takes over a part chosen in the combo: part and name go into the row, then the variants are
// refilled, and a single variant is taken at once. The row is left in edit state for the user to
// save.
void TProjVersDet::PartChange(QComboBox* sender)
{
    TRACE(P->Twin.Typ == 1 ? QStringLiteral("TfrmMain.cboPGVersBauteilChange") : QStringLiteral("TfrmMain.cboPVersBauteilChange"));
    TDataSet* v = P->List->qVers.get();
    if (!sender) return;
    const qint64 b = VersDataOf(sender);
    if (sender != cboPart) VersSelectData(cboPart, b);
    if (!v->Active() || v->IsEmpty() || IntOf(v, "ID") < 1 || AppContext().ReadOnlyMode || v->ReadOnly()) {
        // The row may not be changed, so the combo is set back to what the row holds. The reset of
        // LastVersID is needed because the version is still the same one.
        LastVersID = -1;
        DataChange(true);
        return;
    }
    // Choosing the same part again must not start an edit or overwrite a name the user has
    // changed.
    if (IntOf(v, "Bauteil_ID") == b) return;
    if (!v->IsEditing()) v->Edit();
    VersSetIdField(v->FieldByName(QStringLiteral("Bauteil_ID")), b);
    // The version takes the part's name.
    if (b != 0) v->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(sender->currentText());
    qint64 only = 0;
    if (b >= 1) {
        auto r = CreateROQuery(AppContext().DB);
        // With a count of 1 the highest ID is the ID of that one variant, so a single query gives
        // both: ID 40 and count 1 set only to 40. With two or more variants only stays 0 and the
        // choice is left to the user.
        r->SQL.SetText(QStringLiteral("SELECT MAX(ID) AS ID, COUNT(ID) AS CNT FROM bauteilvariante WHERE Bauteil_ID = :B"));
        r->ParamByName(QStringLiteral("B"))->SetValue(b);
        r->Open();
        if (!r->IsEmpty() && r->Fields(1)->AsInteger() == 1) only = r->Fields(0)->AsLargeInt();
    }
    // The old variant belongs to the former part and must not stay in the row. If there is a
    // single variant, CaseChange replaces the old one below.
    if (only <= 0) VersSetIdField(v->FieldByName(QStringLiteral("BauteilVariante_ID")), 0);
    LastVersID = -1;
    // false, because the combo already shows the new part; only the variants have to follow it.
    DataChange(false);
    // Entry 0 stands for no variant, so the single one is at index 1. The check of the count
    // covers a list that could not be filled.
    if (only > 0 && cboCase->count() > 1) {
        // The only variant is taken at once.
        {
            const QSignalBlocker block(cboCase);
            cboCase->setCurrentIndex(1);
        }
        // Called directly, because setting the index in code does not trigger it. This way the
        // numbers of the variant are copied as after a choice by hand.
        CaseChange(cboCase);
    }
}

// Takes over the chosen variant and copies its barcode and article numbers into the version. The
// version thus keeps its own values and does not follow later changes of the variant.
void TProjVersDet::CaseChange(QComboBox* sender)
{
    TRACE(P->Twin.Typ == 1 ? QStringLiteral("TfrmMain.cboPGVersCaseChange") : QStringLiteral("TfrmMain.cboPVersCaseChange"));
    TDataSet* v = P->List->qVers.get();
    if (!sender || !v->Active() || v->IsEmpty() || IntOf(v, "ID") < 1 || AppContext().ReadOnlyMode || v->ReadOnly()) return;
    const qint64 c = VersDataOf(sender);
    if (sender != cboCase) VersSelectData(cboCase, c);
    if (IntOf(v, "BauteilVariante_ID") == c) return;
    if (!v->IsEditing()) v->Edit();
    if (c == 0) {
        // The numbers copied from the variant stay.
        VersSetIdField(v->FieldByName(QStringLiteral("BauteilVariante_ID")), 0);
        return;
    }
    VersSetIdField(v->FieldByName(QStringLiteral("BauteilVariante_ID")), c);
    auto r = CreateROQuery(AppContext().DB);
    r->SQL.SetText(QStringLiteral("SELECT ID, Barcode, ArtikelNr, ArtikelNr2 FROM bauteilvariante WHERE ID=:V"));
    r->ParamByName(QStringLiteral("V"))->SetValue(c);
    r->Open();
    // If the variant is no longer in the table, its ID stays in the row and the numbers keep their
    // former values.
    if (r->IsEmpty()) return;
    // Starts at 1 because column 0 is the ID. The names below must stay in the order of the
    // SELECT.
    int i = 1;
    for (const char* n : {"Barcode", "ArtikelNr", "ArtikelNr2"}) {
        TField* f = v->FieldByName(QLatin1String(n));
        // NULL is carried over as NULL, so an unknown number does not turn into an empty text. It
        // also removes the number left by the former variant.
        if (r->Fields(i)->IsNull()) {
            if (!f->IsNull()) f->Clear();
        } else {
            f->SetAsString(r->Fields(i)->AsString());
        }
        ++i;
    }
}

// Lets the user choose part and variant in a dialog and then takes the same path as the two
// combos, so name, variant and numbers are filled in alike.
void TProjVersDet::PartPick()
{
    TRACE(P->Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGVersBauteilClick") : QStringLiteral("TfrmMain.spPVersBauteilClick"));
    TDataSet* v = P->List->qVers.get();
    if (!v->Active() || v->IsEmpty() || IntOf(v, "ID") < 1 || AppContext().ReadOnlyMode || v->ReadOnly()) return;
    TProjRecPos* rp = RecPosOf(P);
    TfrmAuswahl dlg(AppContext().MainWindow, AppContext().DB);
    dlg.SelectMode = 1;
    dlg.BauteilID = IntOf(v, "Bauteil_ID");
    dlg.BauteilVarianteID = IntOf(v, "BauteilVariante_ID");
    dlg.SetCaption(spPart->toolTip());
    // The search text is kept in TProjRecPos, so the next dialog starts with it. Without that
    // object the dialog opens with its own text.
    if (dlg.edSuch && rp) dlg.edSuch->setText(rp->AuswahlSuchText);
    dlg.move(spPart->mapToGlobal(QPoint(0, spPart->height())));
    const TModalResult r = dlg.ShowModal();
    if (r != mrOK) return;
    // Kept only after OK; leaving the dialog otherwise keeps the former search text.
    if (dlg.edSuch && rp) rp->AuswahlSuchText = dlg.edSuch->text();
    if (dlg.BauteilID == IntOf(v, "Bauteil_ID") && dlg.BauteilVarianteID == IntOf(v, "BauteilVariante_ID")) return;
    if (!v->IsEditing()) v->Edit();
    VersSelectData(cboPart, dlg.BauteilID);
    // The part has to come first, because PartChange fills the variant list from which the variant
    // is then selected. If only the variant is new, PartChange returns at once and CaseChange does
    // the work.
    PartChange(cboPart);
    VersSelectData(cboCase, dlg.BauteilVarianteID);
    CaseChange(cboCase);
    LastVersID = -1;
    // Reads both combos from the row once more, so they show what was really stored and not just
    // what was selected.
    DataChange(true);
}
