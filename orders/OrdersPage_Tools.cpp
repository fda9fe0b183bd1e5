// The order tools of the orders tab: status buttons and supplier boxes of a
// line, the archive box, bulk changes and archiving of the visible lines, the
// proposal below minimum stock, the shop basket in both directions, the
// order-number list, the purchase-order print and the price chart.
#include "orders/OrdersPage.h"

#include "common/FormBuild.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "orders/fBestellAenderung.h"
#include "orders/fBestellDruck.h"
#include "orders/fBestellMin.h"
#include "orders/fChart.h"
#include "orders/fExpBestNr.h"
#include "orders/fStatus.h"
#include "orders/uBestellTools.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/PrintButton.h"
#include "print/templates/PrintMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QSaveFile>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;

namespace {
// Every caller of the page's tools gets its busy cursor back on every way out.
struct TWaitCursor {
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop. Keep the
    // object a plain local that is not copied: a copy would pop a second time and take away a
    // cursor that an outer scope had set.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
// Below the button, but never beyond the screen's edges.
void PlaceDialogAt(QWidget* dialog, QWidget* button)
{
    // Without a button there is no anchor, and the dialog stays where the window system puts it.
    // With one, adjustSize has to come first, because the clamping below works with the dialog's
    // final size.
    if (!button) return;
    dialog->adjustSize();
    QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    if (QScreen* screen = button->screen()) {
        const QRect area = screen->availableGeometry();
        // With its frame, where the window system has given it one.
        const QSize outer = dialog->frameGeometry().size().expandedTo(dialog->size());
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. With an area from 0 to 1919 and a dialog 400 wide the limit is 1519, so
        // a button at 1700 gives x = 1519. A dialog wider than the screen gets the left edge, so
        // its beginning stays visible.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - outer.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - outer.height())));
    }
    dialog->move(at);
}
// Placed when it shows: its scaling and stored layout apply first and may change its size.
void PlaceBelow(TForm* dialog, QWidget* button)
{
    // An OnShow handler already set on the dialog is kept and runs before the placing, so whatever
    // it does to the size still counts. The button is captured as a bare pointer and must
    // therefore live until the dialog has been shown.
    auto before = dialog->OnShow;
    dialog->OnShow = [before, button](TForm* f) {
        if (before) before(f);
        PlaceDialogAt(f, button);
    };
}

}  // namespace

// Creates the buttons, menus and actions and gives them their places, but connects nothing.
// ConnectTools dereferences these pointers and adds one more entry to popOAuft, so it may run only
// after this method.
void TOrdersPage::BuildTools()
{
    QWidget* p = tabBestell;
    spOExp = Button(p, "spOExp", QStringLiteral("Import/Export"), QStringLiteral("Import/Export"));
    popOExp = new QMenu(spOExp);
    popOExp->setObjectName(QStringLiteral("popOExp"));
    mnBestMengeMin = popOExp->addAction(QStringLiteral("Bauteile mit Min-Menge unterschritten"));
    mnBestMengeMin->setObjectName(QStringLiteral("mnBestMengeMin"));
    popOExp->addSeparator();
    mnExpReichelt = popOExp->addAction(QStringLiteral("Reichelt Exportieren"));
    mnExpReichelt->setObjectName(QStringLiteral("mnExpReichelt"));
    mnImpBest = popOExp->addAction(QStringLiteral("Bestellung Importieren"));
    mnImpBest->setObjectName(QStringLiteral("mnImpBest"));
    mnExpBestNr = popOExp->addAction(QStringLiteral("BestellNr Export"));
    mnExpBestNr->setObjectName(QStringLiteral("mnExpBestNr"));
    spOExp->setMenu(popOExp);
    spOExp->setPopupMode(QToolButton::InstantPopup);

    spBestOAr = Button(p, "spBestOAr", QStringLiteral("Archivieren"), QStringLiteral("Archiv Funktionen"));
    popOAr = new QMenu(spBestOAr);
    popOAr->setObjectName(QStringLiteral("popOAr"));
    mnOArchivSicht = popOAr->addAction(QStringLiteral("Sichtbare archivieren"));
    mnOArchivSicht->setObjectName(QStringLiteral("mnOArchivSicht"));
    spBestOAr->setMenu(popOAr);
    spBestOAr->setPopupMode(QToolButton::InstantPopup);

    spOPrint = Button(p, "spOPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    // The list commands stand at the right of the sums: the tool bar above is full.
    // The delivery and sums row is the layout of panBestellInfo (folded with the details).
    QLayout* bottom = panBestellInfo ? panBestellInfo->layout() : nullptr;
    // The cast yields null for a missing panel as well as for any layout that is not a
    // QHBoxLayout. In both cases the three buttons still exist with their menus, they are just not
    // put into the column.
    if (auto* hb = qobject_cast<QHBoxLayout*>(bottom)) {
        auto* col = new QVBoxLayout;
        col->setSpacing(3);
        for (QToolButton* b : {spOExp, spBestOAr, spOPrint}) {
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            col->addWidget(b);
        }
        col->addStretch(1);
        hb->addLayout(col);
    }
    spBestAuftragFct = Button(panBestell, "spBestAuftragFct", QStringLiteral("..."), QStringLiteral("Auftrag Funktionen"));
    popOAuft = new QMenu(spBestAuftragFct);
    popOAuft->setObjectName(QStringLiteral("popOAuft"));
    mnOAuftGlob = popOAuft->addAction(QStringLiteral("Globale Änderungen Auftrag"));
    mnOAuftGlob->setObjectName(QStringLiteral("mnOAuftGlob"));
    spBestAuftragFct->setMenu(popOAuft);
    spBestAuftragFct->setPopupMode(QToolButton::InstantPopup);
    spBestChart = Button(panBestell, "spBestChart", QStringLiteral("Preis Chart"), QStringLiteral("Preis Chart"));
    dbBestArchiv = new QCheckBox(QStringLiteral("Archiv"), panBestell);
    dbBestArchiv->setObjectName(QStringLiteral("dbBestArchiv"));
    if (auto* g = qobject_cast<QGridLayout*>(panBestell->layout())) {
        // "..." right beside the purchase order number.
        g->removeWidget(dbcboBestellAuftrag);
        // The number box has left the grid by now, since a widget can be managed by one layout
        // only. The nested row takes its cell at row 1, column 3, and the stretch of 1 gives all
        // spare width to the box, so the "..." button keeps its natural size.
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(dbcboBestellAuftrag, 1);
        h->addWidget(spBestAuftragFct);
        g->addLayout(h, 1, 3);
        g->addWidget(spBestChart, 2, 6, 1, 2);
        g->addWidget(dbBestArchiv, 3, 1);
    }
}

// Every user action goes through CallGuarded, and the menu entries get their enabled state only
// when their menu is about to open. Nothing has to be updated while the user moves through the
// lines, but the click handlers repeat the important checks themselves, because an action can be
// triggered without its menu.
void TOrdersPage::ConnectTools()
{
    auto on = [this](QAction* a, std::function<void()> fn) {
        connect(a, &QAction::triggered, this, [fn] { CallGuarded(fn); });
    };
    on(mnBestMengeMin, [this] { mnBestMengeMinClick(); });
    on(mnExpReichelt, [this] { mnExpReicheltClick(); });
    on(mnImpBest, [this] { mnImpBestClick(); });
    on(mnExpBestNr, [this] { mnExpBestNrClick(); });
    on(mnOArchivSicht, [this] { mnOArchivSichtClick(); });
    on(mnOAuftGlob, [this] { mnOAuftGlobClick(); });
    connect(popOExp, &QMenu::aboutToShow, this, [this] {
        const bool rw = !ReadOnlyMode();
        mnBestMengeMin->setEnabled(rw);
        mnExpReichelt->setEnabled(qBestell->Active() && !qBestell->IsEmpty());
        // Needs more than one entry in the supplier box, the same condition mnImpBestClick tests
        // on entry. Change both together, or the entry is enabled and then does nothing.
        mnImpBest->setEnabled(rw && cboBestellAdr[0]->count() > 1);
        // Nothing to list without lines.
        mnExpBestNr->setEnabled(mnExpReichelt->isEnabled());
    });
    connect(popOAr, &QMenu::aboutToShow, this, [this] {
        // The archive view shows archived lines only: there is nothing left to archive.
        mnOArchivSicht->setEnabled(!ReadOnlyMode() && qBestell->Active() && !qBestell->IsEmpty() &&
                                   !spBestelltArchiv->isChecked());
    });
    QAction* autoNum = popOAuft->addAction(QStringLiteral("Nächste Auftragsnummer"));
    autoNum->setObjectName(QStringLiteral("mnOAuftAutoNum"));
    on(autoNum, [this] { mnOAuftAutoNumClick(); });
    connect(popOAuft, &QMenu::aboutToShow, this, [this, autoNum] {
        mnOAuftGlob->setEnabled(!ReadOnlyMode() && qBestell->Active() && !qBestell->IsEmpty());
        // Relies on the line before it: mnOAuftGlob is enabled only with an open list that has
        // lines, so the short circuit keeps the field from being read without a current line. A
        // new number is offered only where the line has none yet.
        autoNum->setEnabled(mnOAuftGlob->isEnabled() && F("Auftrag")->AsString().isEmpty());
    });
    // The clicked signal comes from the user and not from setChecked. The handlers can therefore
    // set buttons and boxes from the data without calling themselves again.
    for (QToolButton* b : spBestStatus)
        connect(b, &QToolButton::clicked, this, [this, b] { CallGuarded([this, b] { spBestStatusClick(b); }); });
    for (int k = 0; k < 2; ++k)
        connect(chkBestellLief[k], &QCheckBox::clicked, this, [this, k] { CallGuarded([this, k] { chkBestellLiefClick(k); }); });
    connect(dbBestArchiv, &QCheckBox::clicked, this, [this] { CallGuarded([this] { dbBestArchivClick(); }); });
    connect(spBestChart, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBestChartClick(); }); });
    // Left click: the order list as a table page; right click: popHP, whose
    // purchase order print asks for the supplier first.
    WirePrintButton(spOPrint, qBestell.get());
}

// Brings the archive box and the tool buttons in line with the current line. The early return
// covers calls made before BuildTools has created the box, which is also the last widget created
// there, so the buttons used below exist once the box does.
void TOrdersPage::ShowToolState()
{
    if (!dbBestArchiv) return;
    // An empty list still counts as having a line while it is being edited, which is the case when
    // the first line has been appended but not yet posted.
    const bool has = qBestell->Active() && (!qBestell->IsEmpty() || qBestell->IsEditing());
    // A Tag of 1 means dbBestArchivClick is at work. The box then holds the user's new choice,
    // which is not in the field yet, and setting it from the field would undo the click.
    if (dbBestArchiv->property("Tag").toInt() == 0) {
        const QSignalBlocker block(dbBestArchiv);
        dbBestArchiv->setChecked(has && F("Archiv")->AsInteger() != 0);
    }
    dbBestArchiv->setEnabled(has && !ReadOnlyMode() && !qBestell->ReadOnly());
    spBestChart->setEnabled(has && F("BauteilVariante_ID")->AsLargeInt() > 0);
    spBestAuftragFct->setEnabled(has);
    spOPrint->setEnabled(qBestell->Active());
}

// Collects the ids by moving the dataset's own cursor, so the result is exactly the lines the list
// holds at this moment. The bookmark is taken before the walk and restored before the controls are
// enabled again, so that they do not follow every step. A closed or empty list gives an empty
// result.
QList<qint64> TOrdersPage::VisibleIDs()
{
    QList<qint64> ids;
    if (!qBestell->Active() || qBestell->IsEmpty()) return ids;
    const TBookmark mark = qBestell->GetBookmark();
    qBestell->DisableControls();
    for (qBestell->First(); !qBestell->Eof(); qBestell->Next()) ids << F("ID")->AsLargeInt();
    qBestell->GotoBookmark(mark);
    qBestell->EnableControls();
    return ids;
}

// ---- a line's state and suppliers -------------------------------------------------------

void TOrdersPage::spBestStatusClick(QToolButton* sender)
{
    // A refused click still calls dsBestellDataChange, because a checkable button has already
    // changed its own state when the clicked signal arrives and the display has to follow the line
    // again.
    if (!sender || !qBestell->Active() || qBestell->IsEmpty()) {
        dsBestellDataChange(nullptr);
        return;
    }
    const int tag = sender->property("Tag").toInt();
    if (qBestell->ReadOnly() || ReadOnlyMode() || spBestelltArchiv->isChecked()) {
        dsBestellDataChange(nullptr);
        return;
    }
    // Clicking the current status writes nothing and leaves the status date alone, but the buttons
    // are set again because the click may have released the pressed one. A null status is kept
    // apart, since it could otherwise pass for status 0 and the first click on that button would
    // be lost.
    if (tag == F("Status")->AsInteger() && !F("Status")->IsNull()) {
        for (QToolButton* b : spBestStatus) b->setChecked(b->property("Tag").toInt() == tag);
        return;
    }
    TRACE(QStringLiteral("panBestOffenClick"));
    if (!qBestell->IsEditing()) qBestell->Edit();
    CommitEdits();
    SetRO("Status", tag);
    // The status date moves with the status and carries no time of day. The line is left in edit
    // mode here, so posting is up to a later step.
    F("SDatum")->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // On changing to status 1 without a chosen supplier, the choice is made only if it is
    // unambiguous. A slot counts as filled by an address or an order number: with slot 1 blank and
    // only a number in slot 2, l1 is false and l2 true, so UseLief12 becomes 2. With both or
    // neither filled it stays 0.
    if (tag == 1 && F("UseLief12")->AsInteger() == 0) {
        const bool l1 = F("Lief1_Adr_ID")->AsLargeInt() > 0 || !F("Lief1_BestellNr")->AsString().isEmpty();
        const bool l2 = F("Lief2_Adr_ID")->AsLargeInt() > 0 || !F("Lief2_BestellNr")->AsString().isEmpty();
        if (l1 != l2) F("UseLief12")->SetAsInteger(l1 ? 1 : 2);
    }
    for (QToolButton* b : spBestStatus) b->setChecked(b->property("Tag").toInt() == tag);
    SetBestellLiefEnable();
}

// UseLief12 holds 0 for no supplier, 1 for the first box and 2 for the second. Because both boxes
// are derived from this single value, they can never be ticked together.
void TOrdersPage::chkBestellLiefSetCheck()
{
    const int use = qBestell->Active() && !qBestell->IsEmpty() ? F("UseLief12")->AsInteger() : 0;
    for (int k = 0; k < 2; ++k) {
        const QSignalBlocker block(chkBestellLief[k]);
        chkBestellLief[k]->setChecked(use == k + 1);
    }
}

// Unticking a box writes 0, ticking box 1 writes 2. If the value was 1 before, the final call to
// chkBestellLiefSetCheck then unticks box 0. That call also runs when nothing could be written, so
// a tick without effect does not remain. An unchanged value is skipped so that the line does not
// enter edit mode for nothing.
void TOrdersPage::chkBestellLiefClick(int box)
{
    if (chkBestellLief[box]->isEnabled() && qBestell->Active() && (!qBestell->IsEmpty() || qBestell->IsEditing())) {
        const int v = chkBestellLief[box]->isChecked() ? box + 1 : 0;
        if (v != F("UseLief12")->AsInteger()) {
            if (!qBestell->IsEditing()) qBestell->Edit();
            F("UseLief12")->SetAsInteger(v);
        }
    }
    chkBestellLiefSetCheck();
}

void TOrdersPage::dbBestArchivClick()
{
    if (!qBestell->Active()) return;
    // Edit and Append can report a data change, and ShowToolState would then reload the box from
    // the old field value before the last line of this method reads it. The Tag holds that off,
    // and the local struct clears it on every way out, exceptions included.
    dbBestArchiv->setProperty("Tag", 1);
    struct TReset {
        QCheckBox* b;
        ~TReset() { b->setProperty("Tag", 0); }
    } reset{dbBestArchiv};
    if (!qBestell->IsEditing()) {
        if (qBestell->IsEmpty()) qBestell->Append();
        else qBestell->Edit();
    }
    F("Archiv")->SetAsInteger(dbBestArchiv->isChecked() ? 1 : 0);
}

// ---- bulk changes --------------------------------------------------------------------------

void TOrdersPage::mnOArchivSichtClick()
{
    if (ReadOnlyMode() || !qBestell->Active() || qBestell->IsEmpty()) return;
    if (MessageDlg(mnOArchivSicht->text(), LangConstText(62), mtConfirmation, mbYesNo) != mrYes) return;
    TRACE(QStringLiteral("mnOArchivSichtClick"));
    // An open edit is posted before VisibleIDs moves the cursor and before the bulk update writes
    // to the same table through the connection. The update works on the ids collected, not on a
    // filter condition, so it touches just the lines that were in the list.
    if (qBestell->IsEditing()) qBestell->Post();
    BulkUpdateBestellen(Db(), QStringLiteral("Archiv=1"), {}, VisibleIDs());
    BestellNoFilter(false);
    spBestelltFilterSQLClick(nullptr);
}

// Applies the choices from the dialog either to all lines in the list or to those sharing the
// current line's order number. With the current line on "A-17" and the box for all lines unticked,
// every listed line with exactly "A-17" is changed; a current line without a number selects the
// listed lines that have none.
void TOrdersPage::mnOAuftGlobClick()
{
    if (!qBestell->Active() || qBestell->IsEmpty() || ReadOnlyMode()) return;
    TRACE(QStringLiteral("spBestAuftragFctClick"));
    TfrmBestellAenderung dlg(window_ ? window_ : tabBestell);
    PlaceBelow(&dlg, spBestAuftragFct);
    dlg.SetUp(F("Status")->AsInteger(), F("Archiv")->AsInteger() != 0, F("Auftrag")->AsString());
    if (dlg.ShowModal() != mrOK) return;
    const TBestellAenderung a = dlg.Choice();
    if (!a.Any()) return;
    const bool all = dlg.chkAlleSichtbare->isChecked();
    TWaitCursor wait;
    if (qBestell->IsEditing()) qBestell->Post();
    // Number and id are read after the post, so they are the stored values, and before the walk,
    // which moves the cursor away from the current line.
    const QString auftrag = F("Auftrag")->AsString();
    const qint64 keep = F("ID")->AsLargeInt();
    // The lines are chosen from the list as shown; an empty choice changes nothing.
    QList<qint64> ids;
    const TBookmark mark = qBestell->GetBookmark();
    qBestell->DisableControls();
    for (qBestell->First(); !qBestell->Eof(); qBestell->Next())
        if (all || F("Auftrag")->AsString() == auftrag) ids << F("ID")->AsLargeInt();
    qBestell->GotoBookmark(mark);
    qBestell->EnableControls();
    const auto set = BestellAenderungSet(a);
    BulkUpdateBestellen(Db(), set.first, set.second, ids);
    RefreshQuery(qBestell.get());
    ShowBestellSumme();
    if (!qBestell->IsEmpty()) qBestell->Locate(QStringLiteral("ID"), keep);
    // Archiv is optional: the first test asks whether it was chosen at all, the second whether the
    // choice was to archive.
    if (all && a.Archiv && *a.Archiv) BestellNoFilter(false);
    // The change may have carried every line out of the active filter. If only the status was
    // changed, spBestelltFilter is released, otherwise spBestellFilterLief1. The button's state is
    // set first and the filter handler is called after it, so the list is built with the new
    // state.
    if (qBestell->IsEmpty()) {
        QToolButton* b = a.Status && !a.Auftrag && !a.Archiv ? spBestelltFilter : spBestellFilterLief1;
        if (b->isChecked()) b->setChecked(false);
        spBestelltFilterSQLClick(nullptr);
    }
    dsBestellDataChange(nullptr);
}

// ---- proposal -------------------------------------------------------------------------------

void TOrdersPage::mnBestMengeMinClick()
{
    TRACE(QStringLiteral("mnBestMengeMinClick"));
    TfrmBestellMin dlg(window_ ? window_ : tabBestell, Db());
    dlg.ReadOnly = ReadOnlyMode();
    dlg.StatusText = [this](int s) {
        for (QToolButton* b : spBestStatus)
            if (b->property("Tag").toInt() == s) return b->toolTip();
        return QString::number(s);
    };
    dlg.qryOpen();
    // DoBestellen leaves the dataset in insert state when it has prepared a new line. Any other
    // state means there is nothing to post, and false tells the dialog that this part was not
    // ordered.
    dlg.Order = [this](qint64 part, qint64 variant, double quantity) {
        DoBestellen(part, variant, 0, 0, 0, quantity, QString());
        if (qBestell->State() != dsInsert) return false;
        qBestell->Post();
        return true;
    };
    if (dlg.ShowModal() == mrOK || dlg.Result == mrOK) {
        if (AppContext().SetFocusLater) AppContext().SetFocusLater(dbedBestellMenge);
    }
}

// ---- shop basket ------------------------------------------------------------------------------

void TOrdersPage::mnExpReicheltClick()
{
    if (!qBestell->Active() || qBestell->IsEmpty()) return;
    const qint64 S = GetReicheltID(Db());
    if (S == 0) {
        MessageDlg(LangConstText(20), mtWarning, mbOK);
        return;
    }
    TRACE(QStringLiteral("mnExpReicheltClick"));
    // The basket is collected through the connection and not from the dataset, so a pending edit
    // must be posted first or the export would miss it.
    if (qBestell->IsEditing()) qBestell->Post();
    const TBasketExport e = CollectBasketExport(Db(), S);
    // Yes leads to the first incomplete line and ends the export; no carries on with the lines
    // that were collected.
    if (e.FirstIncomplete != 0 && MessageDlg(LangConstText(17), LangConstText(77), mtConfirmation, mbYesNo) == mrYes) {
        GotoBestellen(e.FirstIncomplete, 0);
        return;
    }
    if (e.Lines.isEmpty()) {
        MessageDlg(LangConstText(19), mtInformation, mbOK);
        return;
    }
    QString file = QStringLiteral("Warenkorb.csv");
    if (!SelectFile(TFileMode::Save, QStringLiteral("Exportieren"), QStringLiteral("CSV-Datei|*.csv"), file, {}, QStringLiteral(".csv")))
        return;
    QStringList lines;
    for (const TBasketExportLine& l : e.Lines) lines << l.Text;
    // QSaveFile writes to a temporary file and replaces the target only on commit. If opening,
    // writing or committing fails, an existing file keeps its old content and the lines are not
    // marked as ordered.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(BasketFileBytes(lines)) < 0 || !out.commit())
        throw Exception(QStringLiteral("Die Datei konnte nicht geschrieben werden: ") + file);
    // In read-only mode the file is still written, only the marking is left out. What gets marked
    // is e.Lines, the same list that went into the file, so a line added meanwhile is not touched.
    if (ReadOnlyMode()) return;
    if (MessageDlg(LangConstText(17), LangConstText(18), mtConfirmation, mbYesNo) != mrYes) return;
    MarkBasketOrdered(Db(), e.Lines);
    RefreshQuery(qBestell.get());
    ShowBestellSumme();
    dsBestellDataChange(nullptr);
}

void TOrdersPage::mnImpBestClick()
{
    if (ReadOnlyMode() || cboBestellAdr[0]->count() <= 1) return;
    TRACE(QStringLiteral("mnImpBestClick"));
    qint64 S = GetReicheltID(Db());
    QString file = QStringLiteral("Warenkorb.csv");
    if (!SelectFile(TFileMode::Open, QStringLiteral("Importieren"), QStringLiteral("CSV-Datei|*.csv"), file)) return;
    ErrMsgStep(QStringLiteral("mnImpReicheltClick_B"));
    TfrmStatus dlg(window_ ? window_ : tabBestell);
    int pre = -1;
    // The item data is an index into BestellInfo. Entries without text, with index 0 or below,
    // beyond the end, or without an address are left out, so the dialog offers only suppliers with
    // a usable id.
    for (int i = 0; i < cboBestellAdr[0]->count(); ++i) {
        const int info = cboBestellAdr[0]->itemData(i).toInt();
        if (cboBestellAdr[0]->itemText(i).isEmpty() || info <= 0 || info >= int(BestellInfo.size())) continue;
        const qint64 adr = BestellInfo[info].Adr_ID;
        if (adr <= 0) continue;
        // The count before addItem is the index the new entry will get: with three entries already
        // in the box, the match becomes index 3. Testing pre keeps the first match.
        if (pre < 0 && adr == S) pre = dlg.cboAdrLief->count();
        dlg.cboAdrLief->addItem(cboBestellAdr[0]->itemText(i), adr);
    }
    dlg.cboAdrLief->setCurrentIndex(pre >= 0 ? pre : 0);
    if (dlg.ShowModal() != mrOK) return;
    if (!(dlg.ItemIndex() > 0 || dlg.chkAendArchiv->isChecked() || dlg.chkAuftrag->isChecked())) return;
    TWaitCursor wait;
    const TBasketImportOptions o = dlg.Options(S);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Die Datei konnte nicht gelesen werden: ") + file);
    // A basket file is a few hundred lines; anything far larger is no basket.
    const QStringList lines = BasketFileLines(in.read(4 * 1024 * 1024));
    if (qBestell->IsEditing()) qBestell->Post();
    QList<TBasketListLine> shown;
    // Remembers the id instead of a bookmark, because the import is followed by a refresh and the
    // line has to be found again in the new rows. An empty list gives 0, and Locate is then
    // skipped.
    const qint64 keep = qBestell->IsEmpty() ? 0 : F("ID")->AsLargeInt();
    qBestell->DisableControls();
    for (qBestell->First(); !qBestell->Eof(); qBestell->Next()) {
        TBasketListLine l;
        l.ID = F("ID")->AsLargeInt();
        l.Auftrag = F("Auftrag")->AsString();
        l.Adr[0] = F("Lief1_Adr_ID")->AsLargeInt();
        l.Adr[1] = F("Lief2_Adr_ID")->AsLargeInt();
        l.Nr[0] = F("Lief1_BestellNr")->AsString();
        l.Nr[1] = F("Lief2_BestellNr")->AsString();
        shown << l;
    }
    qBestell->EnableControls();
    ImportBasket(Db(), lines, shown, o);
    qBestell->Refresh();
    if (keep > 0) qBestell->Locate(QStringLiteral("ID"), keep);
    LastBestellID = -1;
    dsBestellDataChange(nullptr);
    FillcboBestellLief();
    ShowBestellSumme();
}

// ---- order-number list ---------------------------------------------------------------------

void TOrdersPage::mnExpBestNrClick()
{
    TRACE(QStringLiteral("mnExpBestNrClick"));
    TfrmExpBestNr dlg(window_ ? window_ : tabBestell, Db());
    dlg.ReadOnly = [this] { return ReadOnlyMode(); };
    dlg.RefreshOrders = [this] {
        RefreshQuery(qBestell.get());
        ShowBestellSumme();
    };
    // The filter call comes before Locate, because Locate can only find lines that the dataset
    // currently holds.
    dlg.ShowOrder = [this](qint64 id) {
        if (!qBestell->Active()) return;
        BestellNoFilter(false);
        qBestell->Locate(QStringLiteral("ID"), id);
    };
    dlg.ShowModal();
}

// ---- purchase order print and chart -----------------------------------------------------------

void TOrdersPage::mnHPrintSonderBestell(const QString& templatePath, const QString& caption)
{
    TRACE(QStringLiteral("mnHPrintSonderClick"));
    TfrmBestellDruck dlg(window_ ? window_ : tabBestell, Db());
    PlaceBelow(&dlg, spOPrint);
    dlg.lbForm->setText(caption);
    if (dlg.ShowModal() != mrOK) return;
    const TfrmBestellDruck::TChoice c = dlg.Choice();
    TPurchaseOrderChoice p;
    p.supplier = c.Supplier;
    p.orderNumber = c.Auftrag;
    p.setTermin = c.SetTermin;
    p.termin = c.Termin;
    p.setStatus = c.SetStatus;
    // The list is reloaded only after PrintPurchaseOrder reports success; after a cancelled dialog
    // or a false result it stays as it is.
    if (PrintPurchaseOrder(templatePath, p)) {
        // The printed lines are ordered now: the sums move from "offen" to "bestellt".
        RefreshQuery(qBestell.get());
        ShowBestellSumme();
        dsBestellDataChange(nullptr);
    }
}

// Repeats the condition under which ShowToolState enables the button: the chart needs a line with
// a variant id above 0.
void TOrdersPage::spBestChartClick()
{
    if (!qBestell->Active() || qBestell->IsEmpty() || F("BauteilVariante_ID")->AsLargeInt() <= 0) return;
    ShowPriceChart(window_ ? window_ : tabBestell, Db(), F("Bauteil_ID")->AsLargeInt(),
                   F("BauteilVariante_ID")->AsLargeInt(), false, F("Bezeichnung")->AsString(), false);
}
