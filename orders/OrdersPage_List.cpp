// The order list: its statement with the filters, the Auftrag tree, the sums,
// the rules around posting a line and the jump to one line.
#include "orders/OrdersPage.h"

#include "app/fMain.h"
#include "common/LangConst.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "orders/PartOrdersPage.h"
#include "parts/PartsPage.h"
#include "platform/core/ProgramLocale.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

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

void TOrdersPage::OpenOrderList()
{
    if (!Db() || !Db()->Connected()) return;
    FillPartAndProjectCombos();
    spBestelltFilterSQLClick(nullptr);
}

void TOrdersPage::FillPartAndProjectCombos()
{
    auto fill = [&](QComboBox* c, const QString& sql) {
        const QSignalBlocker block(c);
        c->clear();
        c->addItem(QString(), 0);
        auto q = CreateROQuery(Db());
        q->SQL.SetText(sql);
        q->Open();
        for (; !q->Eof(); q->Next()) c->addItem(q->Fields(1)->AsString(), q->Fields(0)->AsLargeInt());
    };
    fill(cboBestellBauteil, QStringLiteral("SELECT ID, Bezeichnung FROM bauteil ORDER BY Bezeichnung"));
    // The same list the stock rows' reservation offers.
    FillProjectChoice(cboBestellProjekt);
}

void TOrdersPage::spBestelltFilterSQLClick(QObject* sender)
{
    TRACE(QStringLiteral("spBestelltFilterSQLClick"));
    if (qBestell->IsEditing()) qBestell->Post();
    const bool has = qBestell->Active() && !qBestell->IsEmpty();
    if (sender == spBestellFilterLief1 || sender == spBestellFilterLief2) {
        const qint64 d = has ? F(sender == spBestellFilterLief1 ? "Lief1_Adr_ID" : "Lief2_Adr_ID")->AsLargeInt() : 0;
        spBestellFilterLief1->setProperty("Tag", d);
        // Both buttons show the one supplier filter.
        QToolButton* other = sender == spBestellFilterLief1 ? spBestellFilterLief2 : spBestellFilterLief1;
        if (other) other->setChecked(static_cast<QToolButton*>(sender)->isChecked());
    }
    if (sender == spBestellFilterAuftrag) {
        AuftragFilter = has ? F("Auftrag")->AsString() : QString();
        const QSignalBlocker block(tvBestell);
        tvBestell->setCurrentItem(nullptr);
    }
    if (sender == tvBestell && tvBestell->currentItem()) {
        QTreeWidgetItem* it = tvBestell->currentItem();
        const int node = it->data(0, Qt::UserRole).toInt();
        const QSignalBlocker block(spBestellFilterAuftrag);
        spBestellFilterAuftrag->setChecked(node != 0);
        if (node != 0 && node < int(AuftragTree.Nodes.size())) {
            const TAuftragNode& n = AuftragTree.Nodes[node];
            AuftragFilter = n.HasAuftrag ? n.Auftrag : AuftragTree.Path(node);
            if (AuftragTree.HasChildren(node)) AuftragFilter += QLatin1Char('%');
        } else AuftragFilter.clear();
    }
    if (sender == spBestelltFilter) {
        if (!has || !spBestelltFilter->isChecked()) StatusChecked = {0, 1, 2, 3, 4, 5, 6};
        else StatusChecked = {F("Status")->AsInteger()};
    }
    const qint64 id = has ? F("ID")->AsLargeInt() : 0;
    qBestell->Close();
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

void TOrdersPage::ShowBestellSumme()
{
    if (!lbBestSumO) return;
    const TBestellSummen s = CalcBestellSumme(Db(), CurrentFilter());
    // "0.00" and "0.###" with the program's decimal comma, whatever the machine's locale.
    auto money = [](double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), ProgramLocale().decimalPoint()); };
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
}

void TOrdersPage::CalcBestellTree()
{
    if (!tvBestell) return;
    TRACE(QStringLiteral("CalcBestellTree"));
    // The selection is kept as its path.
    QString path;
    if (QTreeWidgetItem* it = tvBestell->currentItem()) {
        const int node = it->data(0, Qt::UserRole).toInt();
        if (node > 0) path = AuftragTree.Path(node);
    }
    AuftragTree = BuildAuftragTree(AuftragTreeSource(Db(), CurrentFilter()));
    const QSignalBlocker block(tvBestell);
    tvBestell->clear();
    std::vector<QTreeWidgetItem*> items(AuftragTree.Nodes.size(), nullptr);
    QTreeWidgetItem* select = nullptr;
    for (int i = 0; i < int(AuftragTree.Nodes.size()); ++i) {
        const TAuftragNode& n = AuftragTree.Nodes[i];
        auto* it = n.Parent >= 0 && items[n.Parent] ? new QTreeWidgetItem(items[n.Parent]) : new QTreeWidgetItem(tvBestell);
        it->setText(0, n.Text);
        it->setData(0, Qt::UserRole, i);
        items[i] = it;
        if (!path.isEmpty() && AuftragTree.Path(i) == path) select = it;
    }
    if (select) tvBestell->setCurrentItem(select);
    if (dbcboBestellAuftrag) {
        const QSignalBlocker b2(dbcboBestellAuftrag);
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
        if (node > 0) {
            const QString a = AuftragTree.Path(node).trimmed();
            if (!a.isEmpty()) F("Auftrag")->SetAsString(a);
        }
    }
}

void TOrdersPage::qBestellBeforePost()
{
    qryBeforePost(qBestell.get());
    if (F("Auftrag")->AsString() == QLatin1String("*")) F("Auftrag")->Clear();
    for (const char* n : {"Lief1_Adr_ID", "Lief1_BauteilAdr_ID", "Lief2_Adr_ID", "Lief2_BauteilAdr_ID"}) ID0Test(F(n));
    if (F("Bezeichnung")->AsString().trimmed().isEmpty()) {
        if (main_) main_->pgMain->setCurrentWidget(tabBestell);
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
        qBestell->Refresh();
        if (next > 0) qBestell->Locate(QStringLiteral("ID"), next);
        return;
    }
    const QString a = F("Auftrag")->AsString();
    if (!a.isEmpty() && a != scrollAuftrag_) {
        bool known = false;
        for (const TAuftragNode& n : AuftragTree.Nodes)
            if (n.HasAuftrag && n.Auftrag.compare(a, Qt::CaseInsensitive) == 0) known = true;
        if (!known) CalcBestellTree();
    }
    scrollAuftrag_ = a;
    if (main_ && main_->Parts) main_->Parts->RefreshBauteil();
    // The parts tab's order list of the same part shows the posted line.
    if (PartOrders && main_ && main_->Parts->qBBestell->Active() &&
        main_->Parts->qBBestell->Tag == F("Bauteil_ID")->AsLargeInt())
        PartOrders->DoOpenBBestell();
}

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
    spBestellFilterProjekt->setProperty("Tag", 0);
    if (spBestelltArchiv->isChecked() && !keepArchive) {
        spBestelltArchiv->setChecked(false);
        rebuild = true;
    }
    if (BestellScanFilter) rebuild = true;
    BestellScanFilter = false;
    AuftragFilter.clear();
    {
        const QSignalBlocker block(tvBestell);
        tvBestell->setCurrentItem(nullptr);
    }
    if (rebuild || !qBestell->Active()) spBestelltFilterSQLClick(nullptr);
}

void TOrdersPage::GotoBestellen(qint64 id, int archiv)
{
    if (id <= 0) return;
    TRACE(QStringLiteral("GotoBestellen"));
    if (archiv < 0) {
        auto q = CreateROQuery(Db());
        q->SQL.SetText(QStringLiteral("SELECT ID, Archiv FROM bestellen WHERE ID = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        archiv = q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("Archiv"))->AsInteger();
    }
    if (main_) main_->pgMain->setCurrentWidget(tabBestell);
    if (!qBestell->Active()) OpenOrderList();
    if (qBestell->Locate(QStringLiteral("ID"), id)) {
        if (qBestell->IsEditing()) qBestell->Post();
    } else {
        BestellNoFilter(false);
    }
    if ((archiv != 0) != spBestelltArchiv->isChecked()) {
        spBestelltArchiv->setChecked(archiv != 0);
        spBestelltFilterSQLClick(spBestelltArchiv);
    }
    qBestell->Locate(QStringLiteral("ID"), id);
}

void TOrdersPage::mnOAuftAutoNumClick()
{
    if (!qBestell->Active() || qBestell->IsEmpty() || ReadOnlyMode() || !F("Auftrag")->AsString().isEmpty()) return;
    TRACE(QStringLiteral("mnOAuftAutoNumClick"));
    if (!qBestell->IsEditing()) qBestell->Edit();
    F("Auftrag")->SetAsString(GetOAuftAutoNum(Db()));
}
