// The order list: its statement with the filters, the Auftrag tree, the sums,
// the rules around posting a line and the jump to one line.
#include "orders/OrdersPage.h"

#include "common/FieldTexts.h"
#include "common/LangConst.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/Navigate.h"
#include "db/uLookup.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "orders/PartOrdersPage.h"
#include "platform/core/ProgramLocale.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "settings/uCodedText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeWidget>

// Keeps the order list, its sums and its Auftrag tree in step with the filter buttons. The filter
// state lives in the buttons, in their "Tag" properties and in members such as StatusChecked and
// AuftragFilter; one snapshot of it feeds the list statement, the sums and the tree alike. Filter
// changes end in one handler that posts a pending edit, updates the state, reopens the list and
// returns to the former row. Posting a line refreshes the sums and, for an unknown order number,
// the tree. The last part gives order lists their headings, widths and readable cell texts.
TBestellFilter TOrdersPage::CurrentFilter() const
{
    TBestellFilter f;
    f.Archiv = spBestelltArchiv && spBestelltArchiv->isChecked();
    f.Lief = spBestellFilterLief1 && spBestellFilterLief1->isChecked();
    f.LiefID = spBestellFilterLief1 ? spBestellFilterLief1->property("Tag").toLongLong() : 0;
    f.Such = spBestelltFilterSuch && spBestelltFilterSuch->isChecked();
    f.SuchText = edSchnellsucheBest ? edSchnellsucheBest->text() : QString();
    f.Status = spBestelltFilter && spBestelltFilter->isChecked();
    f.StatusChecked = StatusChecked;
    f.Auftrag = spBestellFilterAuftrag && spBestellFilterAuftrag->isChecked();
    f.AuftragFilter = AuftragFilter;
    f.ScanIDs = BestellScanIDs;
    f.Datum = spBestellFilterDatum && spBestellFilterDatum->isChecked();
    f.DatumVon = spBestellFilterDatum ? spBestellFilterDatum->property("Tag").toDate() : QDate();
    f.Projekt = spBestellFilterProjekt && spBestellFilterProjekt->isChecked();
    f.ProjektID = spBestellFilterProjekt ? spBestellFilterProjekt->property("Tag").toLongLong() : 0;
    return f;
}

// Does nothing without a connection. The null sender skips every branch that changes the filter
// state, so the list opens with the filters as they stand.
void TOrdersPage::OpenOrderList()
{
    if (!Db() || !Db()->Connected()) return;
    FillPartAndProjectCombos();
    spBestelltFilterSQLClick(nullptr);
}

void TOrdersPage::FillPartAndProjectCombos()
{
    // Every part is a choice. The list is read again only when the table
    // changed, and the combo refilled only then: on a large workshop the tab
    // would otherwise read every part each time it comes to the front.
    const TLookupDat* parts = GetLookupList(QStringLiteral("bauteil"), {}, {}, true);
    // The count is compared as well, so a combo that is still empty gets filled even when the
    // lookup list reports no change.
    if (parts->Changed || cboBestellBauteil->count() != parts->List.Count()) {
        const QSignalBlocker block(cboBestellBauteil);
        cboBestellBauteil->clear();
        // The rows go into the combo's own model at once, not one insert per part.
        QList<QStandardItem*> items;
        items.reserve(parts->List.Count());
        for (int i = 0; i < parts->List.Count(); ++i) {
            auto* it = new QStandardItem(parts->List[i]);
            // The part's ID travels with the row as user data; the row's position says nothing
            // about it.
            it->setData(qint64(parts->List.Objects(i)), Qt::UserRole);
            items << it;
        }
        // The cast is unchecked, so the combo must keep the standard item model a QComboBox
        // creates for itself. The model owns the items from here on.
        static_cast<QStandardItemModel*>(cboBestellBauteil->model())->invisibleRootItem()->appendRows(items);
    }
    // The same list the stock rows' reservation offers.
    FillProjectChoice(cboBestellProjekt);
}

// The one place that reopens the list. The sender tells which filter was touched: its value is
// taken from the current row or tree node first, then the statement is built from the whole filter
// state. Null or any other sender only rebuilds.
void TOrdersPage::spBestelltFilterSQLClick(QObject* sender)
{
    TRACE(QStringLiteral("spBestelltFilterSQLClick"));
    // Has to come first: the list is closed below, and the values read next should be the posted
    // ones. If the post is refused with an exception, the method is left here with the list still
    // open and no filter value changed.
    if (qBestell->IsEditing()) qBestell->Post();
    const bool has = qBestell->Active() && !qBestell->IsEmpty();
    if (sender == spBestellFilterLief1 || sender == spBestellFilterLief2) {
        // Whichever of the two buttons was pressed, the supplier goes into the Tag of the first
        // one, the only one CurrentFilter reads. Without a current row the ID is 0.
        const qint64 d = has ? F(sender == spBestellFilterLief1 ? "Lief1_Adr_ID" : "Lief2_Adr_ID")->AsLargeInt() : 0;
        spBestellFilterLief1->setProperty("Tag", d);
        // Both buttons show the one supplier filter.
        QToolButton* other = sender == spBestellFilterLief1 ? spBestellFilterLief2 : spBestellFilterLief1;
        if (other) other->setChecked(static_cast<QToolButton*>(sender)->isChecked());
    }
    if (sender == spBestellFilterAuftrag) {
        // The button filters by the current row's order number, so a node selected in the tree no
        // longer describes the filter and is deselected. The blocker keeps that from coming back
        // here through the tree's change signal.
        AuftragFilter = has ? F("Auftrag")->AsString() : QString();
        const QSignalBlocker block(tvBestell);
        tvBestell->setCurrentItem(nullptr);
    }
    if (sender == tvBestell && tvBestell->currentItem()) {
        QTreeWidgetItem* it = tvBestell->currentItem();
        const int node = it->data(0, Qt::UserRole).toInt();
        const QSignalBlocker block(spBestellFilterAuftrag);
        // Node 0 stands for no order filter: it releases the button and, in the else branch below,
        // clears the text.
        spBestellFilterAuftrag->setChecked(node != 0);
        if (node != 0 && node < int(AuftragTree.Nodes.size())) {
            const TAuftragNode& n = AuftragTree.Nodes[node];
            // A node without an order number of its own filters by its path. A node with children
            // also gets the SQL wildcard: "A12" stays "A12" for a leaf and becomes "A12%" when
            // orders hang below it.
            AuftragFilter = n.HasAuftrag ? n.Auftrag : AuftragTree.Path(node);
            if (AuftragTree.HasChildren(node)) AuftragFilter += QLatin1Char('%');
        } else AuftragFilter.clear();
    }
    if (sender == spBestelltFilter) {
        // Pressed on a row with status 2, the set becomes {2}. Released, or without a row, all
        // seven states 0 to 6 are allowed again.
        if (!has || !spBestelltFilter->isChecked()) StatusChecked = {0, 1, 2, 3, 4, 5, 6};
        else StatusChecked = {F("Status")->AsInteger()};
    }
    // Read before Close, because the row is needed afterwards to find the same line in the new
    // result. 0 means there is nothing to return to.
    const qint64 id = has ? F("ID")->AsLargeInt() : 0;
    qBestell->Close();
    // One snapshot serves both the statement and the record filter. The filter function keeps its
    // own copy, so the open list goes on being judged by the state it was opened with, even if a
    // button changes later.
    const TBestellFilter f = CurrentFilter();
    const TSqlText s = BestellListSQL(f, Db()->Kind());
    qBestell->SQL.SetText(s.Text());
    for (auto it = s.Params.begin(); it != s.Params.end(); ++it) qBestell->ParamByName(it.key())->SetValue(it.value());
    // The two client filters: status date and project.
    qBestell->OnFilterRecord = [f](TDataSet* ds) { return BestellClientFilter(f, ds); };
    qBestell->SetFiltered(f.Datum || f.Projekt);
    qBestell->Open();
    if (id > 0) qBestell->Locate(QStringLiteral("ID"), id);
    LastBestellID = -1;
    dsBestellDataChange(nullptr);
}

// The sums are calculated from the database with the current filter, not by walking the rows in
// the grid, so the list's cursor does not move.
void TOrdersPage::ShowBestellSumme()
{
    if (!lbBestSumO) return;
    const TBestellSummen s = CalcBestellSumme(Db(), CurrentFilter());
    // "0.00" and "0.###" with the program's decimal comma, whatever the machine's locale.
    auto money = [](double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), ProgramLocale().decimalPoint()); };
    // Three decimals, then trailing zeros and a bare point are cut: 2.500 becomes "2.5" and 10.000
    // becomes "10". The loop stops once the point is gone, which protects the zero of the 10. The
    // decimal sign is swapped last because the loop looks for a point.
    auto qty = [](double v) {
        QString t = QString::number(v, 'f', 3);
        while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
        return t.replace(QLatin1Char('.'), ProgramLocale().decimalPoint());
    };
    lbBestSumO->setText(money(s.Status[0]));
    lbBestSumB->setText(money(s.Status[1]));
    lbBestSumG->setText(money(s.Status[2]));
    lbBestSumAlle->setText(money(s.Alle()));
    lbBestSumA->setText(QString::number(s.Count));
    lbBestSumM->setText(qty(s.Menge));
    lbBestSumV->setText(qty(s.MengeVPE));
    // Must follow the texts, since the fit measures them.
    grpSumFontFit();
}

// Shrinks the font of all captions and values together until the two rows fit the group box. The
// flag grpSumFitting_ turns a nested call into a no-op while labels are being changed.
void TOrdersPage::grpSumFontFit()
{
    auto* grid = grpSum ? qobject_cast<QGridLayout*>(grpSum->layout()) : nullptr;
    if (!grid || grpSumCaptions.size() != 7 || grpSumFitting_) return;
    grpSumFitting_ = true;
    const QList<QLabel*> values{lbBestSumO, lbBestSumB, lbBestSumG, lbBestSumAlle, lbBestSumA, lbBestSumM, lbBestSumV};
    // Caption and value of a pair share a grid row; four pairs in the first row, three in the second.
    auto needed = [&](const QFont& f) {
        const QFontMetrics fm(f);
        int columns[8] = {};
        for (int i = 0; i < 7; ++i) {
            // Entries 0 to 3 fill the first row, 4 to 6 the second, and both rows share columns.
            // Entry 5 gives (5 % 4) * 2 = 2, so it competes with entry 1 for columns 2 and 3, and
            // the wider text decides.
            const int c = (i % 4) * 2;
            columns[c] = qMax(columns[c], fm.horizontalAdvance(grpSumCaptions[i]->text()));
            columns[c + 1] = qMax(columns[c + 1], qMax(values[i]->minimumWidth(), fm.horizontalAdvance(values[i]->text())));
        }
        // Eight columns have seven gaps; a negative spacing counts as 0.
        int w = 7 * qMax(0, grid->horizontalSpacing());
        for (int c : columns) w += c;
        return w;
    };
    const QMargins m = grid->contentsMargins();
    const int room = grpSum->contentsRect().width() - m.left() - m.right();
    // Never above the page's own font, never below 5 points.
    QFont font = grpSum->font();
    // A font set in pixels reports no point size, so the size really used is asked for; the loop
    // below needs a positive start.
    if (font.pointSizeF() <= 0) font.setPointSizeF(QFontInfo(font).pointSizeF());
    // The search starts from the group box's font each time, not from the labels' present one, so
    // the text grows back when there is room again. Steps are half a point, with the last one cut
    // to 5: 5.2 goes to 5, not 4.7. With no room known yet the font stays at full size.
    for (qreal size = font.pointSizeF(); size > 5 && room > 0 && needed(font) > room;) {
        size = qMax<qreal>(5, size - 0.5);
        font.setPointSizeF(size);
    }
    // Labels that already have the font are left alone, which spares a needless new layout.
    for (QLabel* l : grpSumCaptions + values)
        if (l->font() != font) l->setFont(font);
    grpSumFitting_ = false;
}

// Rebuilds the tree for the current filter and selects the same node again if it still exists. The
// list itself is not reopened.
void TOrdersPage::CalcBestellTree()
{
    if (!tvBestell) return;
    TRACE(QStringLiteral("CalcBestellTree"));
    // The selection is kept as its path.
    QString path;
    if (QTreeWidgetItem* it = tvBestell->currentItem()) {
        const int node = it->data(0, Qt::UserRole).toInt();
        // The path must be taken before AuftragTree is replaced below: the number in the item is
        // an index into the old tree and may mean another node in the new one.
        if (node > 0) path = AuftragTree.Path(node);
    }
    AuftragTree = BuildAuftragTree(AuftragTreeSource(Db(), CurrentFilter()));
    // Clearing and reselecting would otherwise signal a change of node, whose handler reopens the
    // list.
    const QSignalBlocker block(tvBestell);
    tvBestell->clear();
    std::vector<QTreeWidgetItem*> items(AuftragTree.Nodes.size(), nullptr);
    QTreeWidgetItem* select = nullptr;
    for (int i = 0; i < int(AuftragTree.Nodes.size()); ++i) {
        const TAuftragNode& n = AuftragTree.Nodes[i];
        // Relies on a parent standing before its children in Nodes. A node whose parent has no
        // item yet would land at the top level.
        auto* it = n.Parent >= 0 && items[n.Parent] ? new QTreeWidgetItem(items[n.Parent]) : new QTreeWidgetItem(tvBestell);
        it->setText(0, n.Text);
        // The filter handler, the new record defaults and the next rebuild find the node again
        // through this index, so items and AuftragTree have to be replaced together.
        it->setData(0, Qt::UserRole, i);
        items[i] = it;
        if (!path.isEmpty() && AuftragTree.Path(i) == path) select = it;
    }
    if (select) tvBestell->setCurrentItem(select);
    if (dbcboBestellAuftrag) {
        const QSignalBlocker b2(dbcboBestellAuftrag);
        // Clearing the combo would lose the order number shown in it, so the text is kept and put
        // back after the choices are refilled.
        const QString keep = dbcboBestellAuftrag->currentText();
        dbcboBestellAuftrag->clear();
        for (const TAuftragNode& n : AuftragTree.Nodes)
            if (n.HasAuftrag && !n.Auftrag.isEmpty()) dbcboBestellAuftrag->addItem(n.Auftrag);
        dbcboBestellAuftrag->setEditText(keep);
    }
}

void TOrdersPage::tvBestellChange() { spBestelltFilterSQLClick(tvBestell); }

void TOrdersPage::qBestellNewRecord()
{
    // The boxes go to their first entry, or to none when empty, with signals blocked so that this
    // reset does not look like a choice by the user.
    for (QComboBox* c : {cboBestellBauteil, cboBestellCase, cboBestellAdr[0], cboBestellAdr[1]})
        if (c) {
            const QSignalBlocker block(c);
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
            c->setToolTip(QString());
        }
    SetRO("Status", 0);
    F("Archiv")->SetAsInteger(0);
    F("SDatum")->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    F("UseLief12")->SetAsInteger(0);
    SetRO("Lief1_GPreis", 0.0);
    SetRO("Lief2_GPreis", 0.0);
    // The selected node of the Auftrag tree gives the default order number.
    if (tvBestell && tvBestell->currentItem()) {
        const int node = tvBestell->currentItem()->data(0, Qt::UserRole).toInt();
        // The root is no default. Any deeper node gives its path, even one without an order number
        // of its own.
        if (node > 0) {
            const QString a = AuftragTree.Path(node).trimmed();
            if (!a.isEmpty()) F("Auftrag")->SetAsString(a);
        }
    }
}

// Tidies the record and refuses a line without a name. The refusal is the EAbort at the end: it
// makes the post fail, so callers that post first, such as the filter handler, do not go on.
void TOrdersPage::qBestellBeforePost()
{
    qryBeforePost(qBestell.get());
    // A lone "*" is not stored as an order number; the field becomes null.
    if (F("Auftrag")->AsString() == QLatin1String("*")) F("Auftrag")->Clear();
    for (const char* n : {"Lief1_Adr_ID", "Lief1_BauteilAdr_ID", "Lief2_Adr_ID", "Lief2_BauteilAdr_ID"}) ID0Test(F(n));
    // A name made only of blanks counts as missing.
    if (F("Bezeichnung")->AsString().trimmed().isEmpty()) {
        if (window_) ShowTabSheet(tabBestell);
        if (AppContext().SetFocusLater) AppContext().SetFocusLater(dbedBestellBez);
        MessageDlg(LangConstText(27), mtWarning, mbOK);
        ErrMsgClear();
        throw EAbort();
    }
}

void TOrdersPage::qBestellAfterPost()
{
    if (spOAbort) {
        spOAbort->setEnabled(false);
        spOSave->setEnabled(false);
        SetBestellDeleteBtn();
    }
    // Done before the check for an empty list, so the sums are right even when no row is left.
    ShowBestellSumme();
    if (qBestell->IsEmpty()) return;
    if (F("Archiv")->AsInteger() == 1) {
        // The line leaves the working view: go to its neighbour.
        qint64 next = 0;
        qBestell->Next();
        if (!qBestell->Eof()) next = F("ID")->AsLargeInt();
        else {
            qBestell->Prior();
            qBestell->Prior();
            if (F("Archiv")->AsInteger() != 1) next = F("ID")->AsLargeInt();
        }
        // The neighbour is remembered by ID because the rows may shift when the list is read
        // again. If none was found, next is still 0 and the cursor stays where the refresh leaves
        // it.
        qBestell->Refresh();
        if (next > 0) qBestell->Locate(QStringLiteral("ID"), next);
        return;
    }
    const QString a = F("Auftrag")->AsString();
    // The tree costs a query, so it is rebuilt only for an order number that differs from the last
    // one remembered and that no node carries yet. Case is ignored: "ab1" is known when the tree
    // has "AB1".
    if (!a.isEmpty() && a != scrollAuftrag_) {
        bool known = false;
        for (const TAuftragNode& n : AuftragTree.Nodes)
            if (n.HasAuftrag && n.Auftrag.compare(a, Qt::CaseInsensitive) == 0) known = true;
        if (!known) CalcBestellTree();
    }
    scrollAuftrag_ = a;
    if (window_) emit AppEvents().StockChanged();
    // The parts tab's order list of the same part shows the posted line.
    if (PartOrders && window_ && PartOrders->qBBestell->Active() &&
        PartOrders->qBBestell->Tag == F("Bauteil_ID")->AsLargeInt())
        PartOrders->DoOpenBBestell();
}

// Releases the filter buttons and reopens the list at most once, at the end. With keepArchive the
// archive button stays as it is.
void TOrdersPage::BestellNoFilter(bool keepArchive)
{
    TRACE(QStringLiteral("BestellNoFilter"));
    if (qBestell->IsEditing()) qBestell->Post();
    StatusChecked = {0, 1, 2, 3, 4, 5, 6};
    bool rebuild = false;
    for (QToolButton* b : {spBestellFilterDatum, spBestellFilterProjekt, spBestellFilterLief1, spBestellFilterLief2,
                           spBestelltFilterSuch, spBestelltFilter, spBestellFilterAuftrag})
        if (b && b->isChecked()) {
            b->setChecked(false);
            rebuild = true;
        }
    // CurrentFilter reads this Tag even while the button is up, so the old project is removed as
    // well.
    spBestellFilterProjekt->setProperty("Tag", 0);
    if (spBestelltArchiv->isChecked() && !keepArchive) {
        spBestelltArchiv->setChecked(false);
        rebuild = true;
    }
    if (BestellScanFilter) rebuild = true;
    BestellScanFilter = false;
    AuftragFilter.clear();
    {
        // Deselecting with signals on would start the filter handler before all filters are reset.
        const QSignalBlocker block(tvBestell);
        tvBestell->setCurrentItem(nullptr);
    }
    // If nothing was pressed and the list is open, it already shows the unfiltered state and is
    // not read again. The null sender leaves the values just set untouched.
    if (rebuild || !qBestell->Active()) spBestelltFilterSQLClick(nullptr);
}

// Shows the line with this ID, giving up filters only when they hide it. A negative archiv means
// the caller does not know whether the line is archived.
void TOrdersPage::GotoBestellen(qint64 id, int archiv)
{
    if (id <= 0) return;
    TRACE(QStringLiteral("GotoBestellen"));
    if (archiv < 0) {
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT ID, Archiv FROM bestellen WHERE ID = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        // An ID that no longer exists is treated as not archived.
        archiv = q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("Archiv"))->AsInteger();
    }
    if (window_) ShowTabSheet(tabBestell);
    if (!qBestell->Active()) OpenOrderList();
    // Found in the present list, the line keeps the user's filters; otherwise they are all
    // dropped, the archive view included.
    if (qBestell->Locate(QStringLiteral("ID"), id)) {
        if (qBestell->IsEditing()) qBestell->Post();
    } else {
        BestellNoFilter(false);
    }
    // The archive view has to match the line: for an archived line with the button up, it is
    // pressed and the list reopened.
    if ((archiv != 0) != spBestelltArchiv->isChecked()) {
        spBestelltArchiv->setChecked(archiv != 0);
        spBestelltFilterSQLClick(spBestelltArchiv);
    }
    // Needed again, because reopening the list returns to the row that was current before, not to
    // the one asked for.
    qBestell->Locate(QStringLiteral("ID"), id);
}

// Fills only an empty order number, so an existing one is never overwritten. The record is left in
// edit state; nothing is posted here.
void TOrdersPage::mnOAuftAutoNumClick()
{
    if (!qBestell->Active() || qBestell->IsEmpty() || ReadOnlyMode() || !F("Auftrag")->AsString().isEmpty()) return;
    TRACE(QStringLiteral("mnOAuftAutoNumClick"));
    if (!qBestell->IsEditing()) qBestell->Edit();
    F("Auftrag")->SetAsString(GetOAuftAutoNum(Db()));
}

// ---- texts of every order list ----------------------------------------------------

QString TOrdersPage::qBestellStatusText(const TField* field) const
{
    if (!field || field->IsNull()) return {};
    const int s = field->AsInteger();
    // The state's text is the hint of its button.
    if (s >= 0 && s <= 6 && spBestStatus[s]) return spBestStatus[s]->toolTip();
    // A number outside 0 to 6, or a state without a button, is shown as it is: 9 reads "9".
    return QString::number(s);
}

QString TOrdersPage::qBestellUseLief12Text(const TField* field) const
{
    const int v = field && !field->IsNull() ? field->AsInteger() : 0;
    // The values 1 and 2 select the check boxes at index 0 and 1. The "&" in a caption only marks
    // its shortcut key and is removed for the grid.
    if ((v == 1 || v == 2) && chkBestellLief[v - 1]) return chkBestellLief[v - 1]->text().remove(QLatin1Char('&'));
    return {};
}

QString TOrdersPage::qBestellBauteilAdr_IDText(qint64 supplierRow)
{
    if (supplierRow <= 0) return {};
    // All supplier rows are read at the first request and kept, since this is called for single
    // cells and a query for each would be slow. The flag is set before the query, so a failed read
    // is not repeated for every cell.
    if (!bauteilAdrTextsFilled_) {
        bauteilAdrTextsFilled_ = true;
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT ID, BestellNr, EPMenge, EPreis, VPEMenge\nFROM bauteiladr ORDER BY ID"));
        q->Open();
        for (; !q->Eof(); q->Next()) {
            QString t = q->Fields(1)->AsString();
            TField* ep = q->Fields(2);
            TField* price = q->Fields(3);
            // Number "X1", EPMenge 10 and no price give "X1 [10]"; with a price both stand in the
            // brackets, joined by "×". With neither, there are no brackets.
            if (!ep->IsNull() || !price->IsNull()) {
                if (!t.isEmpty()) t += QLatin1Char(' ');
                t += QLatin1Char('[');
                if (!ep->IsNull()) t += ep->AsString();
                if (!ep->IsNull() && !price->IsNull()) t += QStringLiteral("×");
                if (!price->IsNull()) t += ProgramNumber(price->AsFloat(), 2, 5);
                t += QLatin1Char(']');
            }
            const double vpe = q->Fields(4)->AsFloat();
            // A pack size of 1 says nothing and is left out, as is 0.
            if (vpe > 0 && vpe != 1) {
                if (!t.isEmpty()) t += QLatin1Char(' ');
                t += QStringLiteral("[VPE ") + ProgramNumber(vpe, 0, 4) + QLatin1Char(']');
            }
            bauteilAdrTexts_.insert(q->Fields(0)->AsLargeInt(), t);
        }
    }
    return bauteilAdrTexts_.value(supplierRow);
}

QString TOrdersPage::qBestellProjekt_IDText(qint64 project)
{
    if (project <= 0 || !cboBestellProjekt) return {};
    if (cboBestellProjekt->count() == 0) {
        // The orders tab not seen yet: its project list is what names the project.
        const QSignalBlocker block(cboBestellProjekt);
        FillProjectChoice(cboBestellProjekt);
        cboBestellProjekt->setCurrentIndex(0);
    }
    const int i = cboBestellProjekt->findData(project);
    // Entry 0 is not accepted as a project, and -1 means not found; both give an empty text.
    return i > 0 ? cboBestellProjekt->itemText(i) : QString();
}

namespace {

// One column: the field's name in the dataset, its heading in UTF-8, and a least width in
// characters.
struct TOrderCol {
    const char* name;
    const char* label;
    int width;
};
// The columns an order list shows, in their order.
const TOrderCol kOrderListShown[] = {
    {"Bezeichnung", "Bezeichnung", 22},   {"Bauteil_ID", "Bauteil", 12},      {"BauteilVariante_ID", "Variante", 30},
    {"Menge", "Menge", 7},                {"Status", "Status", 9},            {"Auftrag", "Auftrag", 12},
    {"SDatum", "Status Datum", 12},       {"Termin1", "Termin", 10},          {"Termin2", "Termin Best.", 12},
    {"Projekt_ID", "Projekt", 14},        {"UseLief12", "Lieferantenwahl", 15},
    {"Lief1_Adr_ID", "Lieferant 1", 16},  {"Lief1_BauteilAdr_ID", "Angebot 1", 20}, {"Lief1_BestellNr", "Bestell-Nr 1", 12},
    {"Lief1_MengeVPE", "VPE 1", 6},       {"Lief1_EPreis", "Preis 1", 8},     {"Lief1_GPreis", "Summe 1", 8},
    {"Lief2_Adr_ID", "Lieferant 2", 16},  {"Lief2_BauteilAdr_ID", "Angebot 2", 20}, {"Lief2_BestellNr", "Bestell-Nr 2", 12},
    {"Lief2_MengeVPE", "VPE 2", 6},       {"Lief2_EPreis", "Preis 2", 8},     {"Lief2_GPreis", "Summe 2", 8},
    {"Archiv", "Archiv", 6},              {"Info", "Info", 20},               {"Fracht", "Fracht", 10},
    {"Bemerkung", "Bemerkung", 24},
};
// The rest stays behind the grid's column menu, named as the user knows it.
const TOrderCol kOrderListHidden[] = {
    {"Lief1_Rabatt", "Rabatt 1", 8},          {"Lief2_Rabatt", "Rabatt 2", 8},           {"Lief_MengeVPE", "Lieferung VPE", 13},
    {"Lief_MengeVPESum", "Geliefert VPE", 13}, {"Lager_MengeVPESum", "Eingelagert VPE", 15},
    {"Prio", "Priorität", 9},                 {"Kennz", "Kennz", 6},                     {"OptA", "OptA", 5},
    {"OptB", "OptB", 5},                      {"OptC", "OptC", 5},                       {"Handbuch", "Handbuch", 20},
    {"AendDatum", "Geändert", 16},            {"ID", "ID", 6},                           {"Foto_ID", "Foto", 6},
    {"BauteilKiste_ID", "Kiste", 8},          {"Geloescht", "Gelöscht", 8},              {"ArtikelNr", "ArtikelNr", 12},
    {"ArtikelNr2", "ArtikelNr2", 12},         {"Barcode", "Barcode", 12},                {"LEinheit", "Einheit", 7},
    {"LagerMenge", "Lager", 7},               {"LagerMengeMin", "Lager Min.", 10},       {"ProjSum", "Projektbedarf", 13},
    {"BestellSum", "Bestellt", 8},            {"LStatus", "Status Variante", 15},
};

}  // namespace

// Sets headings, widths and text functions, but not which columns show. Each field is looked up by
// name and skipped if the list lacks it, so different order lists can use it. Several text
// functions hold a pointer to this page, which must therefore outlive their use by the list.
void TOrdersPage::LabelOrderColumns(TDataSet* list)
{
    // A heading is never cut: a column is at least as wide as its label.
    auto label = [list](const TOrderCol& c) {
        if (TField* f = list->FindField(QLatin1String(c.name))) {
            // Decoded before it is measured, so that "Priorität" counts as 9 characters and not as
            // its 10 bytes.
            const QString text = QString::fromUtf8(c.label);
            f->SetDisplayLabel(text);
            f->SetDisplayWidth(std::max(c.width, int(text.size())));
        }
    };
    for (const TOrderCol& c : kOrderListShown) label(c);
    for (const TOrderCol& c : kOrderListHidden) label(c);
    if (TField* f = list->FindField(QStringLiteral("Archiv"))) {
        f->OnGetText = qJaNeinGetText;
        f->OnSetText = qJaNeinSetText;
    }
    // Coded columns read as names.
    auto field = [list](const char* n) { return list->FindField(QLatin1String(n)); };
    if (TField* f = field("AendDatum")) f->OnGetText = qAendDatumGetText;
    if (TField* f = field("Bemerkung")) f->OnGetText = qBeschreibungGetText;
    for (const auto& [n, text] : {std::pair{"OptA", 93}, std::pair{"OptB", 94}, std::pair{"OptC", 95}})
        if (TField* f = field(n)) {
            // The three fields share one handler, so each carries the number of its own text in
            // Tag.
            f->Tag = text;
            f->OnGetText = qslLanguageGetText;
        }
    if (TField* f = field("Status")) f->OnGetText = [this](TField* fl, QString& t, bool) { t = qBestellStatusText(fl); };
    if (TField* f = field("UseLief12")) f->OnGetText = [this](TField* fl, QString& t, bool) { t = qBestellUseLief12Text(fl); };
    for (const char* n : {"Lief1_BauteilAdr_ID", "Lief2_BauteilAdr_ID"})
        if (TField* f = field(n))
            f->OnGetText = [this](TField* fl, QString& t, bool) { t = fl->IsNull() ? QString() : qBestellBauteilAdr_IDText(fl->AsLargeInt()); };
    if (TField* f = field("Projekt_ID"))
        f->OnGetText = [this](TField* fl, QString& t, bool) { t = fl->IsNull() ? QString() : qBestellProjekt_IDText(fl->AsLargeInt()); };
    if (window_) {
        if (TField* f = field("Bauteil_ID")) f->OnGetText = PartsKeyText(&TPartsService::PartText);
        if (TField* f = field("BauteilVariante_ID")) f->OnGetText = PartsKeyText(&TPartsService::VariantLongText);
    }
    // Names stand where the table holds numbers: they read from the left.
    for (const char* n : {"Bauteil_ID", "BauteilVariante_ID", "Projekt_ID", "Status", "UseLief12", "Lief1_Adr_ID", "Lief2_Adr_ID",
                          "Lief1_BauteilAdr_ID", "Lief2_BauteilAdr_ID"})
        if (TField* f = field(n)) f->SetAlignment(TAlignment::taLeftJustify);
    // The address service is checked when the handler is attached and again for each cell, because
    // the handler looks it up at display time and does not keep a copy.
    if (window_ && PageServices().Contacts.AddressText)
        for (const char* n : {"Lief1_Adr_ID", "Lief2_Adr_ID"})
            if (TField* f = field(n))
                f->OnGetText = [](TField* fl, QString& t, bool) {
                    const auto& text = PageServices().Contacts.AddressText;
                    t = fl->IsNull() || !text ? QString() : text(fl->AsLargeInt());
                };
}

// Lays out a freshly opened list. The fields exist only while it is active, so a closed list is
// left alone.
void TOrdersPage::ShowOrderListColumns(TDataSet* list)
{
    if (!list || !list->Active()) return;
    // Texts of supplier rows are read again for each list opened: a price changed meanwhile shows.
    ClearBauteilAdrTexts();
    // Everything is hidden first, so a field named in neither table stays out of sight.
    for (int i = 0; i < list->FieldCount(); ++i) list->Fields(i)->SetVisible(false);
    int idx = 0;
    for (const TOrderCol& c : kOrderListShown)
        if (TField* f = list->FindField(QLatin1String(c.name))) {
            f->SetVisible(true);
            // The index advances only for fields that exist, so the order has no gaps: without
            // Bauteil_ID, BauteilVariante_ID takes place 1 instead of 2.
            f->SetIndex(idx++);
        }
    LabelOrderColumns(list);
    auto field = [list](const char* n) { return list->FindField(QLatin1String(n)); };
    for (const char* n : {"Menge", "Lief1_MengeVPE", "Lief2_MengeVPE", "Lief_MengeVPE", "Lief_MengeVPESum", "Lager_MengeVPESum"})
        if (TField* f = field(n)) f->DisplayFormat = QStringLiteral("0.####");
    // Prices show at least two decimals and up to five, so 1.5 appears with two and a finer unit
    // price is not rounded to cents. The quantities above show decimals only where there are some.
    for (const char* n : {"Lief1_EPreis", "Lief1_GPreis", "Lief2_EPreis", "Lief2_GPreis"})
        if (TField* f = field(n)) f->DisplayFormat = QStringLiteral("0.00###");
    for (const char* n : {"Lief1_Rabatt", "Lief2_Rabatt"})
        if (TField* f = field(n)) f->DisplayFormat = QStringLiteral("0.0##");
    for (const char* n : {"SDatum", "Termin1", "Termin2"})
        if (TField* f = field(n)) f->OnGetText = qDatumGetText;
    // Told once, after all fields have their final place, text and format.
    list->NotifyLayoutChange();
}
