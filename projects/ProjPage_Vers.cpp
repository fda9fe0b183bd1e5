// The version commands of a project or device page ("Version erzeugen",
// "Version ändern", "Version Zeigen"), the version list's status filter and
// status buttons, the copy with positions and the bulk status commands of the
// positions. The logic is uProjVers.
#include "projects/ProjPage.h"

#include "common/FormBuild.h"
#include "common/SharedHandlers.h"
#include "common/fPBar.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/RecordToolbar.h"
#include "documents/fVersNew.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjVersDet.h"
#include "projects/uProjVers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include "projects/uProjList.h"
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using projrow::IntOf;

// The German fallback stands in when LangConstRaw has an empty text for n, so the title of a
// message box built with it does not come up blank.
QString Caption(int n, const QString& fallback)
{
    const QString t = LangConstRaw(n);
    return t.isEmpty() ? fallback : t;
}

// The status number is not stored in the entry; it is the entry's position in kVersStatus. suffix
// completes the button's object name, caption is the short text on the button, and hint is both
// the button's tool tip and the text of the filter item.
struct TVersStatusDef {
    const char *suffix, *caption, *hint;
    const char* colour;
};
// The index is the value written to the field Status: the button made from the third entry, "F",
// writes 2. Reordering the entries would give the stored numbers another meaning. suffix, caption
// and colour are read as Latin-1 and only hint as UTF-8, so umlauts belong in hint alone.
const TVersStatusDef kVersStatus[6] = {{"NichtFrg", "NF", "nicht freigegeben", "#FFA0A0"}, {"FrgAktiv", "FA", "Freigabe aktiv", "#FFFFA0"},
                                       {"Freigabe", "F", "Freigabe erteilt", "#A0FFA0"},   {"Prototyp", "P", "Prototyp", "#A0A0FF"},
                                       {"Storno", "S", "storniert", "#C9CA82"},            {"Gesperrt", "G", "gesperrt", "#FFC0FF"}};

// Each pair is object name and UTF-8 menu text. The index goes to SetAllStatus as the status, so
// the order matters: "Alle: setzte Status aktiv" stands third and passes 2.
const char* const kSetItems[6][2] = {{"mnPPSetLoesch", "Alle: lösche Status"},   {"mnPPSetOffen", "Alle: setzte Status offen"},
                                     {"mnPPSetAktiv", "Alle: setzte Status aktiv"}, {"mnPPSetFertig", "Alle: setzte Status fertig"},
                                     {"mnPPSetPruef", "Alle: setzte Status prüfen"},
                                     {"mnPPSetNV", "Alle: setzte Status nicht Verwendet"}};

// The device names carry a "G" after the "P" ("mnPGSetOffen", "spPGVersFilter").
QString Twinned(bool device, const char* projectName)
{
    QString n = QString::fromLatin1(projectName);
    if (device) {
        const int p = int(n.indexOf(QLatin1Char('P')));
        // Only the first capital P counts: "spPVers" has it at index 2 and becomes "spPGVers". A
        // name without one comes back unchanged.
        if (p >= 0) n.insert(p + 1, QLatin1Char('G'));
    }
    return n;
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor does
// this on an early return and on an exception too. Use it as a local variable and do not copy it,
// since a copy would restore a second time.
class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

// Runs once while the page is built and relies on controls made before it: spExp with its menu,
// spDelete inside a parent with a layout, popPosStatus and versTab. VersDet has to exist by now if
// the status buttons are to join its tool bar. The actions run through CallGuarded, so an
// exception from a command ends there and not in Qt's signal code.
void TProjPage::BuildVersCommands()
{
    const bool device = Twin.Typ == 1;
    // The header popup: version items after the page's own.
    QMenu* popExp = spExp->menu();
    popExp->addSeparator();
    mnVersNew = popExp->addAction(QStringLiteral("Version erzeugen"));
    mnVersNew->setObjectName(Twinned(device, "mnPVersNew"));
    mnVersAend = popExp->addAction(QStringLiteral("Version ändern"));
    mnVersAend->setObjectName(Twinned(device, "mnPVersAend"));
    mnVersZeigMenu = popExp->addMenu(QStringLiteral("Version Zeigen"));
    mnVersZeigMenu->setObjectName(Twinned(device, "mnPVersZeig"));
    // "Aktuell" stays; the popup adds the versions after it each time it opens.
    mnVersZeigAktuell = mnVersZeigMenu->addAction(QStringLiteral("Aktuell"));
    mnVersZeigAktuell->setObjectName(Twinned(device, "mnPVersZeigAktuell"));
    mnVersZeigAktuell->setCheckable(true);
    mnVersZeigAktuell->setChecked(true);
    mnVersZeigAktuell->setProperty("Tag", 0);
    // 0 stands for the current state of the record; the items added by ExpPopup pass the ID of a
    // version instead.
    connect(mnVersZeigAktuell, &QAction::triggered, this, [this] { CallGuarded([this] { ShowVersion(0); }); });
    // The item states and the list of versions are worked out just before the menu opens, so
    // nothing else has to refresh them when the record changes.
    connect(popExp, &QMenu::aboutToShow, this, [this] { CallGuarded([this] { ExpPopup(); }); });
    connect(mnVersNew, &QAction::triggered, this, [this] { CallGuarded([this] { VersNew(); }); });
    connect(mnVersAend, &QAction::triggered, this, [this] { CallGuarded([this] { VersAend(); }); });

    // The copy button of the list with its popup.
    QBoxLayout* bar = BoxHolding(spDelete->parentWidget()->layout(), spDelete);
    spCopy = formbuild::Button(spDelete->parentWidget(), device ? "spPGCopy" : "spPCopy", QStringLiteral("Kopieren"),
                               QStringLiteral("Kopiere Datensatz"));
    popProjCopy = new QMenu(spCopy);
    popProjCopy->setObjectName(device ? QStringLiteral("popPGCopy") : QStringLiteral("popProjCopy"));
    mnCpProjMit = popProjCopy->addAction(QStringLiteral("Kopiere mit Positionen"));
    mnCpProjMit->setObjectName(device ? QStringLiteral("mnCpPGMit") : QStringLiteral("mnCpProjMit"));
    // If no box layout holds spDelete, the button is still created and bound but not placed in a
    // layout.
    if (bar) bar->insertWidget(bar->indexOf(spDelete) + 1, spCopy);
    // A click copies the record alone; the right click offers the copy with positions.
    RecordToolbar().Register(spCopy->objectName(), List->q.get());
    TToolbarRules copyRules;
    // A plain copy stands on its own: no version record, no version of the source.
    copyRules.CopySkip = {QStringLiteral("ProjektVersion_ID"), QStringLiteral("ID_ID_Version")};
    RecordToolbar().SetRules(List->q.get(), copyRules);
    RecordToolbar().Bind(spCopy, TRecordToolbar::acCopy);
    // Without this policy Qt does not emit customContextMenuRequested, and the copy with positions
    // could not be reached by a right click.
    spCopy->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spCopy, &QToolButton::customContextMenuRequested, this,
            [this](const QPoint&) { popProjCopy->popup(spCopy->mapToGlobal(QPoint(0, spCopy->height()))); });
    connect(popProjCopy, &QMenu::aboutToShow, this, [this] {
        TDataSet* q = List->q.get();
        // The same conditions as in CopyWithPositions: a row whose ID_ID_Version is 1 or more
        // belongs to a version and is not copied this way.
        mnCpProjMit->setEnabled(q->Active() && !q->IsEmpty() && !AppContext().ReadOnlyMode && IntOf(q, "ID_ID_Version") < 1);
    });
    connect(mnCpProjMit, &QAction::triggered, this, [this] { CallGuarded([this] { CopyWithPositions(); }); });

    // The bulk status items of the positions' status popup.
    popPosStatus->addSeparator();
    for (int i = 0; i < 6; ++i) {
        QAction* a = popPosStatus->addAction(QString::fromUtf8(kSetItems[i][1]));
        a->setObjectName(Twinned(device, kSetItems[i][0]));
        a->setProperty("Tag", i);
        posSetItems << a;
        connect(a, &QAction::triggered, this, [this, i] { CallGuarded([this, i] { SetAllStatus(i); }); });
    }
    connect(popPosStatus, &QMenu::aboutToShow, this, [this] {
        // Only a device page also looks at OwnerFrozen here; on a project page a frozen owner does
        // not lock these items. They are set together because they all work on the positions of
        // the same owner.
        const bool on = !AppContext().ReadOnlyMode && List->ID() > 0 && Pos->q->Active() && !(Twin.Typ == 1 && Pos->OwnerFrozen());
        for (QAction* a : posSetItems) a->setEnabled(on);
    });

    // The version list: status buttons and the status filter above the grid.
    auto* vbar = new QHBoxLayout;
    vbar->addWidget(new QLabel(QStringLiteral("Status"), versTab));
    // A button group is exclusive by default, so pressing one status releases the one pressed
    // before. VersDataChange reaches the group through the first button.
    auto* group = new QButtonGroup(versTab);
    for (int i = 0; i < 6; ++i) {
        const QString name = Twinned(device, "spPVers") + QLatin1String(kVersStatus[i].suffix);
        // The character pointer from toLatin1 is valid only until this statement ends.
        QToolButton* b = formbuild::Button(versTab, name.toLatin1().constData(), QLatin1String(kVersStatus[i].caption),
                                           QString::fromUtf8(kVersStatus[i].hint));
        b->setCheckable(true);
        b->setProperty("Tag", i);
        b->setFixedWidth(28);
        b->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid #808080; }"
                                        " QToolButton:checked { border: 2px solid #202020; font-weight: bold; }")
                             .arg(QLatin1String(kVersStatus[i].colour)));
        group->addButton(b, i);
        spVersStatus[i] = b;
        vbar->addWidget(b);
        // clicked comes only from the user, not from setChecked. So VersDataChange can press the
        // button of the current row without a status being written back.
        connect(b, &QToolButton::clicked, this, [this, i] { CallGuarded([this, i] { VersStatusClicked(i); }); });
    }
    vbar->addSpacing(8);
    spVersFilter = formbuild::Button(versTab, device ? "spPGVersFilter" : "spPVersFilter", QStringLiteral("Y"),
                                     QStringLiteral("Filter auf aktuellen Status"));
    spVersFilter->setCheckable(true);
    vbar->addWidget(spVersFilter);
    vbar->addStretch(1);
    popVersStatus = new QMenu(versTab);
    popVersStatus->setObjectName(device ? QStringLiteral("popPGVersStatus") : QStringLiteral("popPVersStatus"));
    for (int i = 0; i < 6; ++i) {
        QAction* a = popVersStatus->addAction(QString::fromUtf8(kVersStatus[i].hint));
        a->setCheckable(true);
        // All six ticked means no filter, which matches the filter button starting out released.
        a->setChecked(true);
        a->setProperty("Tag", i);
        versStatItems << a;
        // mnPVersClick: the item toggles itself; the button shows whether one is off.
        connect(a, &QAction::triggered, this, [this](bool) {
            // triggered is not emitted by setChecked, so VersFilterClicked can set all items and
            // reopen the list just once. If one of the six is unticked here, "all" turns false and
            // the filter button goes down; ticking it again releases the button.
            CallGuarded([this] {
                bool all = true;
                for (QAction* x : versStatItems) all = all && x->isChecked();
                spVersFilter->setChecked(!all);
                VersReopen();
            });
        });
    }
    connect(spVersFilter, &QToolButton::clicked, this, [this] { CallGuarded([this] { VersFilterClicked(); }); });
    spVersFilter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spVersFilter, &QToolButton::customContextMenuRequested, this,
            [this](const QPoint&) { popVersStatus->popup(spVersFilter->mapToGlobal(QPoint(0, spVersFilter->height()))); });
    if (VersDet && VersDet->Bar) VersDet->Bar->addLayout(vbar, 1);
    else if (auto* lay = qobject_cast<QVBoxLayout*>(versTab->layout())) lay->insertLayout(0, vbar);
    // The grid shows what tells the versions apart first.
    List->qVers->AfterOpen = [inner = List->qVers->AfterOpen](TDataSet* d) {
        // The handler installed earlier was copied into inner when this one was built, and it runs
        // first. The hiding, order and widths below are therefore applied on top of what it did to
        // the fields.
        if (inner) inner(d);
        for (const char* h : {"ID_ID", "MengeFertig", "MengeOffen", "VPreis", "SNr", "OptA", "OptB", "OptC", "Kennz", "Geloescht",
                              "ArtikelNr", "ArtikelNr2", "Barcode"})
            if (TField* f = d->FindField(QLatin1String(h))) f->SetVisible(false);
        // at advances only for fields the query really has, so the positions stay without gaps:
        // with all fields present Status goes to 3, without Revision it goes to 2.
        int at = 0;
        for (const char* n : {"Datum", "Version", "Revision", "Status", "Bezeichnung", "Bauteil_ID", "BauteilVariante_ID", "Beschreibung",
                              "Bearbeiter", "Termin", "Pruefer", "PrueferD", "Freigeber", "FreigeberD", "Handbuch", "Info", "Auftrag"})
            if (TField* f = d->FindField(QLatin1String(n))) d->MoveField(f, at++);
        for (const auto& [n, label] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Pruefer", "Prüfer"}, {"PrueferD", "Prüfdatum"}, {"FreigeberD", "Freigabedatum"}, {"Bauteil_ID", "Bauteil"},
                 {"BauteilVariante_ID", "BauteilVariante"}})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayLabel(QString::fromUtf8(label));
        if (TField* f = d->FindField(QStringLiteral("Bezeichnung"))) f->SetDisplayWidth(24);
        // Short texts keep the grid narrow enough to show the part and the description.
        for (const char* n : {"Datum", "Version", "Revision", "Termin", "PrueferD", "FreigeberD"})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayWidth(10);
        for (const char* n : {"Bauteil_ID", "BauteilVariante_ID", "Bearbeiter", "Pruefer", "Freigeber"})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayWidth(14);
        // The longest status text, "nicht freigegeben", in full.
        if (TField* f = d->FindField(QStringLiteral("Status"))) f->SetDisplayWidth(18);
        // Comes after the last change, so whoever is notified finds order, labels and widths
        // complete.
        d->NotifyLayoutChange();
    };
    auto before = dsVers->OnDataChange;
    dsVers->OnDataChange = [this, before](TDataSource* s, TField* f) {
        if (before) before(s, f);
        // Runs after the earlier handlers of the data source, on a move to another row as well as
        // on a change of a single field.
        CallGuarded([this] { VersDataChange(); });
    };
    // Sets the buttons once by hand, as no data event may have come since they were made.
    VersDataChange();
}

// Brings the six status buttons in line with the current version row: which one is pressed and
// whether they may be used. It writes nothing to the row, so other methods call it to undo a click
// that was not allowed.
void TProjPage::VersDataChange()
{
    TDataSet* v = List->qVers.get();
    const bool rows = v->Active() && !v->IsEmpty();
    const qint64 id = IntOf(v, "ID");
    // Without rows the status is -1, which matches no button, so an empty list does not look like
    // status 0.
    const int st = rows ? int(IntOf(v, "Status")) : -1;
    // The pseudo row and an empty list leave the buttons locked, and so do the
    // versions of another record (read with the positions when a sheet shows them).
    const bool w = rows && id >= 1 && PosFollowOwner() && !AppContext().ReadOnlyMode && !v->ReadOnly();
    QButtonGroup* g = spVersStatus[0]->group();
    // An exclusive group does not let its pressed button be released by setChecked(false). Without
    // switching this off, the old status would stay pressed on a row that has none of the six. It
    // has to be switched on again after the loop.
    g->setExclusive(false);
    for (int i = 0; i < 6; ++i) {
        spVersStatus[i]->setEnabled(w);
        spVersStatus[i]->setChecked(rows && i == st);  // 7 or the pseudo row's -1 press none
    }
    g->setExclusive(true);
}

// Puts the status into the current row and leaves it in edit state; nothing is posted here. The
// user saves or cancels it with the buttons of the version detail, like any other field of the
// row.
void TProjPage::VersStatusClicked(int status)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGVersStatusClick") : QStringLiteral("TfrmMain.spPVersStatusClick"));
    TDataSet* v = List->qVers.get();
    if (!v->Active() || v->IsEmpty() || v->ReadOnly() || AppContext().ReadOnlyMode || IntOf(v, "ID") < 1) {
        // The click has already pressed the button, so it is set back to the status the row really
        // has.
        VersDataChange();
        return;
    }
    TField* st = v->FieldByName(QStringLiteral("Status"));
    // A repeated click on the pressed status must not bring the row into edit state. A NULL status
    // is not taken for 0, so the first button can still set it.
    if (!st->IsNull() && st->AsInteger() == status) return;
    if (!v->IsEditing()) v->Edit();
    CheckActiveControlToDB();
    // The field may be locked against input from controls. The lock is lifted for this one
    // assignment and then set back to the state found, not simply switched on.
    const bool ro = st->ReadOnly();
    st->SetReadOnly(false);
    st->SetAsInteger(status);
    st->SetReadOnly(ro);
}

void TProjPage::VersFilterClicked()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.spPGVersFilterClick") : QStringLiteral("TfrmMain.spPVersFilterClick"));
    if (!List->qVers->Active()) {
        // A closed list has no current status to filter by, so the button springs back.
        spVersFilter->setChecked(false);
        return;
    }
    // Down: only the current version's status; up: every status.
    const int st = int(IntOf(List->qVers.get(), "Status"));
    // With the button down and the current row at status 2, only the item with Tag 2 stays ticked;
    // with the button up all are ticked. The items hold the filter, and VersReopen reads them.
    for (QAction* a : versStatItems) a->setChecked(!spVersFilter->isChecked() || a->property("Tag").toInt() == st);
    VersReopen();
}

// Hands the ticked items to List, reopens the version list with them and returns to the same
// version. Both the filter button and the filter menu end here, after they have set button and
// items to match each other.
void TProjPage::VersReopen()
{
    List->VersFilterOn = spVersFilter->isChecked();
    List->VersStatuses.clear();
    for (QAction* a : versStatItems)
        if (a->isChecked()) List->VersStatuses << a->property("Tag").toInt();
    // Must be read before the list is opened again, because the open loses the current row.
    const qint64 keep = IntOf(List->qVers.get(), "ID");
    List->VersDoOpen();
    // The pseudo row is not searched for. If the new filter leaves the kept version out, the
    // search finds nothing and the list stays on the row it opened with.
    if (keep > 0 && List->qVers->Active()) List->qVers->Locate(QStringLiteral("ID"), keep);
    VersDataChange();
}

void TProjPage::ExpPopup()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.popPGExpPopup") : QStringLiteral("TfrmMain.popPExpPopup"));
    const TVersMenuState s = OwnerVersMenuState(List, AppContext().ReadOnlyMode);
    mnVersNew->setEnabled(s.New);
    mnVersAend->setEnabled(s.Change);
    mnVersZeigMenu->menuAction()->setEnabled(s.Show);
    // actions() returns a copy of the list, so items can be removed during the loop. deleteLater
    // puts off the deletion until control is back in the event loop, in case an item is still
    // delivering its signal.
    for (QAction* a : mnVersZeigMenu->actions())
        if (a != mnVersZeigAktuell) {
            mnVersZeigMenu->removeAction(a);
            a->deleteLater();
        }
    bool checked = false;
    for (const TVersMenuItem& item : s.Items) {
        QAction* a = mnVersZeigMenu->addAction(item.Caption);
        a->setCheckable(true);
        a->setProperty("Tag", item.ID);
        // The lambda keeps its own copy of the ID, because item is gone when the user clicks.
        const int id = int(item.ID);
        if (item.ID == List->Version) {
            a->setChecked(true);
            checked = true;
        }
        connect(a, &QAction::triggered, this, [this, id] { CallGuarded([this, id] { ShowVersion(id); }); });
    }
    // "Aktuell" is ticked when no listed version is the one shown, for example when List->Version
    // is 0.
    mnVersZeigAktuell->setChecked(!checked);
}

// Proposes the values, lets the user change them, creates the version and then shows it. Leaving
// the dialog without OK, or with an empty name or version, ends it before anything is written.
void TProjPage::VersNew()
{
    if (AppContext().ReadOnlyMode) return;
    // Worked out again instead of trusting the menu item, whose state dates from the opening of
    // the popup.
    const TVersMenuState s = OwnerVersMenuState(List, false);
    if (!s.New) return;
    TVersNewInput in = ProposeOwnerVersion(List->Conn, List->ID());
    TfrmVersNew dlg(AppContext().MainWindow);
    dlg.SetDatum(in.Datum);
    dlg.edBezeichnung->setText(in.Bezeichnung);
    dlg.edVersionOld->setText(in.VersionOld);
    dlg.edRevisionOld->setText(in.RevisionOld);
    dlg.edVersion->setText(in.Version);
    dlg.edBearbeiter->setText(in.Bearbeiter);
    if (dlg.ShowModal() != mrOK) return;
    // The input is written back into the same structure, so whatever the dialog does not offer
    // keeps its proposed value. The revision is the exception: it is not prefilled here, only the
    // old one is shown.
    in.Datum = dlg.Datum();
    in.Bezeichnung = dlg.edBezeichnung->text();
    in.Version = dlg.edVersion->text();
    in.Revision = dlg.edRevision->text();
    in.Bearbeiter = dlg.edBearbeiter->text();
    if (in.Bezeichnung.isEmpty() || in.Version.isEmpty()) return;
    // A position still being edited has to reach the database first, since the version is made
    // from the stored state.
    if (Pos->q->IsEditing()) Pos->q->Post();
    Pos->Model.Clear();
    pgSub->setCurrentWidget(versTab);
    qint64 id = 0;
    try {
        id = CreateOwnerVersion(List, in);
    } catch (...) {
        // After a failure the list is read again for the current tree node, or for 0 without one,
        // so the page does not show a half-done state. The exception then goes on to CallGuarded.
        List->DoOpen(tree->currentItem() ? tree->currentItem()->data(0, Qt::UserRole).toLongLong() : 0);
        throw;
    }
    if (id <= 0) return;
    List->Version = int(id);
    // The record is the same as before although its positions have changed, so the remembered
    // owner is dropped before SubPageChange looks at it.
    posOwner_ = -1;
    SubPageChange();
    if (List->qVers->Active() && List->qVers->Locate(QStringLiteral("ID"), id)) AppContext().CentreRecord(List->qVers.get());
}

// Releases a frozen record for changes after the user has confirmed it. Afterwards the page goes
// back to the current state, as Version is 0.
void TProjPage::VersAend()
{
    if (AppContext().ReadOnlyMode) return;
    const TVersMenuState s = OwnerVersMenuState(List, false);
    if (!s.Change) return;
    const QString text = Twin.Typ == 1 ? LangConstTextOr(140, QStringLiteral("Wollen Sie wirklich das versionierte Gerät ändern?"))
                                       : LangConstTextOr(121, QStringLiteral("Wollen Sie wirklich das versionierte Projekt ändern?"));
    if (MessageDlg(Caption(120, QStringLiteral("Version für Änderungen freischalten")), text, mtConfirmation, mbYesNo) != mrYes)
        return;
    try {
        UnlockOwnerVersion(List);
    } catch (...) {
        // As in VersNew, the list is read again before the error is passed on.
        List->DoOpen(tree->currentItem() ? tree->currentItem()->data(0, Qt::UserRole).toLongLong() : 0);
        throw;
    }
    List->Version = 0;
    posOwner_ = -1;
    DataChange();
    SubPageChange();
}

// Copies the record with its positions in the database, then rebuilds tree and list so that the
// copy can be selected.
void TProjPage::CopyWithPositions()
{
    TDataSet* q = List->q.get();
    const qint64 id = List->ID();
    if (AppContext().ReadOnlyMode || id == 0 || IntOf(q, "ID_ID_Version") >= 1) return;
    // The copy gets only a connection and an ID, so it cannot see input held in the datasets.
    // Without posting it first, the latest changes would be missing from the copy.
    for (TDataSet* d : {static_cast<TDataSet*>(q), static_cast<TDataSet*>(Pos->q.get())})
        if (d->IsEditing()) d->Post();
    TWaitCursor wait;
    TfrmPBar bar(AppContext().MainWindow);
    bar.lbMsg->clear();
    bar.lbMsg->hide();
    bar.setFixedHeight(44);
    bar.show();
    // The callback holds bar by reference, which is valid because bar outlives this call. The
    // range is set with every report, since the total is known only from there.
    const qint64 copy = CopyOwnerWithPositions(List->Conn, Twin, id, [&bar](int done, int total) {
        bar.pBar->setRange(0, total);
        bar.pBar->setValue(done);
    });
    if (copy <= 0) return;
    // The tree comes before the list: the copy needs its node before NodeOf can find it further
    // down.
    TreeRefresh();
    // Has to be set before DoOpen, which can use it while the list is being opened.
    List->SelectID = copy;
    List->DoOpen(tree->currentItem() ? tree->currentItem()->data(0, Qt::UserRole).toLongLong() : 0);
    if (List->q->Locate(QStringLiteral("ID"), copy)) AppContext().CentreRecord(List->q.get());
    else if (QTreeWidgetItem* n = NodeOf(copy)) tree->setCurrentItem(n);  // filtered out: its own node
}

// Needs an owner, because it changes the positions of the whole record. The page then centres the
// current position, as the change may have moved it in the list.
void TProjPage::SetAllStatus(int status)
{
    if (AppContext().ReadOnlyMode || List->ID() <= 0) return;
    SetAllPosStatus(Pos, status);
    if (Pos->q->Active() && !Pos->q->IsEmpty()) AppContext().CentreRecord(Pos->q.get());
}

// The counterpart of SetAllStatus for the status commands on the positions themselves; it passes
// the status on without asking for the owner's ID.
void TProjPage::SetPosStatus(int status)
{
    if (AppContext().ReadOnlyMode) return;
    SetPPosStatus(Pos, status);
    if (Pos->q->Active() && !Pos->q->IsEmpty()) AppContext().CentreRecord(Pos->q.get());
}
