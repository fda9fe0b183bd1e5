// The knowledge base page of the extras tab.
#include "contacts/ContactsPage.h"

#include "common/FieldTexts.h"
#include "common/GridEditors.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "contacts/AdrWidgets.h"
#include "contacts/uWissen.h"
#include "db/AppEvents.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "documents/uThema.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/PrintButton.h"
#include "settings/uCodedText.h"

#include <QButtonGroup>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace adrui;

namespace {
// Builds the topic path of a tree item by walking up to the top and putting each text in front.
// The item Motor below Technik gives Technik/Motor. The * item adds nothing, so its own path is
// empty, as is that of a null item.
QString NodePath(QTreeWidgetItem* item)
{
    QStringList parts;
    for (QTreeWidgetItem* i = item; i; i = i->parent())
        if (i->text(0) != QLatin1String("*")) parts.prepend(i->text(0));
    return parts.join(QLatin1Char('/'));
}
// A resize of the lower area, handled once its layout has placed the children.
class TWissenResized : public QObject {
public:
    // The filter is a child of the widget it watches and goes with it, so callers may drop the
    // pointer.
    TWissenResized(QWidget* w, std::function<void()> fn) : QObject(w), fn_(std::move(fn)) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The queued call runs after the event has been delivered. Returning false below lets the
        // widget handle its own resize as usual.
        if (e->type() == QEvent::Resize) QMetaObject::invokeMethod(this, [this] { CallGuarded(fn_); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> fn_;
};
// The right mouse button released on the topic filter opens the topic picker.
class TWissenRightUp : public QObject {
public:
    // The callback gets the buttons still held and the modifier keys, so the caller decides which
    // combinations count.
    TWissenRightUp(QToolButton* b, std::function<void(Qt::MouseButtons held, Qt::KeyboardModifiers)> fn)
        : QObject(b), fn_(std::move(fn))
    {
        b->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonRelease) return false;
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::RightButton) return false;
        // On a release, Qt leaves the released button out of buttons(), so NoButton here means
        // that no other mouse button is down.
        const Qt::MouseButtons held = m->buttons();
        const Qt::KeyboardModifiers mods = m->modifiers();
        CallGuarded([&] { fn_(held, mods); });
        return true;
    }

private:
    std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers)> fn_;
};
// Adds the children of a topic node below a tree item, going down each branch before the next
// sibling. The passed node itself gets no item, so the topic root stays invisible. The parent item
// owns the new ones.
void AddNodes(QTreeWidgetItem* parent, const TTopicNode* n)
{
    for (const auto& c : n->Children) {
        auto* item = new QTreeWidgetItem(parent, {c->Text});
        AddNodes(item, c.get());
    }
}
}  // namespace

void TContactsPage::Panel50Resize()
{
    // A queued resize must do nothing as long as one of these widgets is missing.
    if (!Splitter24 || !panWissenDet || !Panel17) return;
    const QList<int> sizes = Splitter24->sizes();
    if (sizes.size() != 2) return;
    // The splitter may not lie above the description memo's bottom at its least height.
    const int need = panWissenDet->minimumSizeHint().height();
    if (sizes[0] >= need) return;
    // The missing height is taken from the remark, but not below its least height. With need 150
    // and sizes 120 and 160, the remark gets 130 and the upper part 150. With sizes 120 and 40 and
    // a least height of 24, the remark stops at 24 and the upper part gets 136. The sum stays the
    // same in both cases.
    const int remark = std::max(Panel17->minimumHeight(), sizes[1] - (need - sizes[0]));
    Splitter24->setSizes({sizes[0] + sizes[1] - remark, remark});
}

void TContactsPage::BuildWissenPage()
{
    // Creates the query, widgets and handlers of the page. The query is not opened here; the
    // toolbar therefore starts in the closed state.
    qWissen = new TZQuery(QStringLiteral("qWissen"));
    qWissen->Connection = AppContext().DB;
    qWissen->SQL.SetText(QStringLiteral("SELECT * FROM wissen\nORDER BY Bezeichnung"));
    dsWissen = new TDataSource(qWissen, QStringLiteral("dsWissen"));
    // CalcWissenTree starts this timer after a rebuild. When it fires 400 ms later, the guard is
    // back at 0 and the next call rebuilds the tree.
    tmrTV_ = new QTimer(this);
    tmrTV_->setSingleShot(true);
    tmrTV_->setInterval(400);
    connect(tmrTV_, &QTimer::timeout, this, [this] { treeGuard_ = 0; });

    auto* lay = new QVBoxLayout(tabExtraWissen);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    QWidget* w = tabExtraWissen;
    auto* spWNew = Btn(w, "spWNew", QStringLiteral("Neu"), QStringLiteral("Neu"));
    auto* spWCopy = Btn(w, "spWCopy", QStringLiteral("Kopie"), QStringLiteral("Kopiere Eintrag"));
    auto* spWSave = Btn(w, "spWSave", QStringLiteral("Speichern"), QStringLiteral("Speichern"));
    auto* spWAbort = Btn(w, "spWAbort", QStringLiteral("Abbruch"), QStringLiteral("Abbruch"));
    auto* spWDelete = Btn(w, "spWDelete", QStringLiteral("Löschen"), QStringLiteral("Löschen"));
    auto* spWPrint = Btn(w, "spWPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    spWPrint->setEnabled(false);
    WirePrintButton(spWPrint, qWissen);
    for (QToolButton* b : {spWNew, spWCopy, spWSave, spWAbort, spWDelete, spWPrint}) top->addWidget(b);
    top->addSpacing(12);
    spFilterWissen = Btn(w, "spFilterWissen", QStringLiteral("Y"), QStringLiteral("Filter auf Text"), true);
    edSchnellsucheWissen = new QLineEdit(w);
    edSchnellsucheWissen->setObjectName(QStringLiteral("edSchnellsucheWissen"));
    edSchnellsucheWissen->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edSchnellsucheWissen->setMinimumWidth(180);
    spWissenFilterS = Btn(w, "spWissenFilterS", QStringLiteral("S"), QStringLiteral("Filter auf Status"), true);
    spFilterWissenThema = Btn(w, "spFilterWissenThema", QStringLiteral("T"), QStringLiteral("Filter auf Thema"), true);
    top->addWidget(spFilterWissen);
    top->addWidget(edSchnellsucheWissen);
    top->addWidget(spWissenFilterS);
    top->addWidget(spFilterWissenThema);
    top->addSpacing(12);
    // The group is exclusive by default, so pressing one status button releases the one before.
    // The button index is the stored status value, 0 to 6.
    auto* group = new QButtonGroup(w);
    for (int i = 0; i < 7; ++i) {
        const QByteArray n = "spWissenStat" + QByteArray::number(i);
        spWissenStat[i] = Btn(w, n.constData(), QString::number(i), QString::number(i), true);
        spWissenStat[i]->setFixedWidth(24);
        group->addButton(spWissenStat[i], i);
        top->addWidget(spWissenStat[i]);
        OnClick(spWissenStat[i], this, [this, i] {
            if (!qWissen->Active()) return;
            TField* st = qWissen->FieldByName(QStringLiteral("Status"));
            // A click on the status the entry already has must not put the record into edit mode.
            if (!st->IsNull() && st->AsInteger() == i) return;
            // With no entry a click begins a new one; otherwise the current entry is put into edit
            // mode unless it is there already. The status then waits in the edit buffer until the
            // record is posted.
            if (qWissen->IsEmpty()) qWissen->Append();
            else if (!qWissen->IsEditing()) qWissen->Edit();
            CheckActiveControlToDB();
            st->SetAsInteger(i);
        });
    }
    top->addStretch(1);
    lay->addLayout(top);

    auto* split = new QSplitter(Qt::Horizontal, w);
    tvWissen = new QTreeWidget(split);
    tvWissen->setObjectName(QStringLiteral("tvWissen"));
    tvWissen->setHeaderHidden(true);
    tvWissen->setMaximumWidth(700);
    auto* right = new QSplitter(Qt::Vertical, split);
    right->setChildrenCollapsible(false);  // the list never swallows the entry's fields
    grdWissen = new TDBGrid(right, QStringLiteral("grdWissen"));
    grdWissen->SetDataSource(dsWissen);
    // The lower area: the entry's fields and description above, its remark below a splitter of their own.
    Panel50 = new QWidget(right);
    Panel50->setObjectName(QStringLiteral("Panel50"));
    auto* lower = new QHBoxLayout(Panel50);
    lower->setContentsMargins(0, 2, 0, 0);
    Splitter24 = new QSplitter(Qt::Vertical, Panel50);
    Splitter24->setObjectName(QStringLiteral("Splitter24"));
    Splitter24->setChildrenCollapsible(false);
    panWissenDet = new QWidget(Splitter24);
    panWissenDet->setObjectName(QStringLiteral("panWissenDet"));
    QWidget* det = panWissenDet;
    auto* g = new QGridLayout(det);
    g->setContentsMargins(0, 0, 0, 0);
    Row(g, 0, 0, "lbWissenBez", QStringLiteral("&Bezeichnung"), det, "dbedWissenBez", dsWissen, "Bezeichnung");
    auto* lbThema = new QLabel(QStringLiteral("Thema"), det);
    cboWissenThema = new TDBComboBox(det, QStringLiteral("cboWissenThema"));
    cboWissenThema->SetDataSource(dsWissen);
    cboWissenThema->SetDataField(QStringLiteral("Thema"));
    cboWissenThema->setMaxVisibleItems(16);
    lbThema->setBuddy(cboWissenThema);
    g->addWidget(lbThema, 1, 0);
    g->addWidget(cboWissenThema, 1, 1);
    Row(g, 2, 0, "lbWissenInfo", QStringLiteral("Info"), det, "dbedWissenInfo", dsWissen, "Info");
    {
        auto* l = new QLabel(QStringLiteral("Handbuch"), det);
        auto* hw = new QWidget(det);
        auto* hl = new QHBoxLayout(hw);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->setSpacing(2);
        dbedHandbuch5 = new TDBEdit(hw, QStringLiteral("dbedHandbuch5"));
        dbedHandbuch5->SetDataSource(dsWissen);
        dbedHandbuch5->SetDataField(QStringLiteral("Handbuch"));
        hl->addWidget(dbedHandbuch5, 1);
        // The two buttons are kept in members because the data change handler enables them
        // according to the current entry.
        THandbuchButtons* hb = AddHandbuchButtons(hw, qWissen, QStringLiteral("Handbuch"), QStringLiteral("spHandbuch5"),
                                                  TManualFolder::Bauteil, dbedHandbuch5);
        spHandbuch5 = hb->spChoose;
        spHandbuch5Exec = hb->spExec;
        spHandbuch5->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
        spHandbuch5Exec->setToolTip(QStringLiteral("Öffne Handbuch"));
        l->setBuddy(dbedHandbuch5);
        g->addWidget(l, 3, 0);
        g->addWidget(hw, 3, 1);
    }
    DBMemoWissen = new TDBMemo(det, QStringLiteral("DBMemoWissen"));
    DBMemoWissen->SetDataSource(dsWissen);
    DBMemoWissen->SetDataField(QStringLiteral("Beschreibung"));
    // This least height goes into the layout's minimum size, which Panel50Resize uses as the
    // height the upper area needs.
    DBMemoWissen->setMinimumHeight(48);
    g->addWidget(new QLabel(QStringLiteral("Beschreibung"), det), 4, 0, Qt::AlignTop);
    g->addWidget(DBMemoWissen, 4, 1);
    // The memo's row takes the spare height, so the single-line fields above keep theirs.
    g->setRowStretch(4, 1);
    g->setColumnStretch(1, 1);
    Panel17 = new QWidget(Splitter24);
    Panel17->setObjectName(QStringLiteral("Panel17"));
    auto* remark = new QHBoxLayout(Panel17);
    remark->setContentsMargins(0, 0, 0, 0);
    auto* bem = new TDBMemo(Panel17, QStringLiteral("DBMemoWissenBem"));
    bem->SetDataSource(dsWissen);
    bem->SetDataField(QStringLiteral("Bemerkung"));
    auto* lbBem = new QLabel(QStringLiteral("Bemerkung"), Panel17);
    // The remark's label stands in the description's label column.
    lbBem->setMinimumWidth(g->itemAtPosition(4, 0)->widget()->sizeHint().width());
    remark->addWidget(lbBem, 0, Qt::AlignTop);
    remark->addWidget(bem, 1);
    // One edit line is the least height of the remark and also the lower bound in Panel50Resize.
    Panel17->setMinimumHeight(dbedHandbuch5->sizeHint().height());
    Splitter24->addWidget(panWissenDet);
    Splitter24->addWidget(Panel17);
    // Additional height goes to the fields and the description; the remark keeps its size.
    Splitter24->setStretchFactor(0, 1);
    Splitter24->setStretchFactor(1, 0);
    Splitter24->setSizes({200, 80});
    lower->addWidget(Splitter24, 3);
    // The watcher belongs to Panel50, so the pointer is not kept.
    new TWissenResized(Panel50, [this] { Panel50Resize(); });
    // The entry's pictures and technical data beside its text.
    panWissenBild = new QWidget(Panel50);
    panWissenBild->setObjectName(QStringLiteral("panWissenBild"));
    panWissenBild->setMinimumWidth(180);
    lower->addWidget(panWissenBild, 1);
    BildWissen = AddBildList(panWissenBild, qWissen, QStringLiteral("BildWissen"));
    panWTecData = new QWidget(Panel50);
    panWTecData->setObjectName(QStringLiteral("panWTecData"));
    panWTecData->setMinimumWidth(240);
    lower->addWidget(panWTecData, 1);
    tcsiWissen = TfrmTecDataShowInline::AddTecDataShow(panWTecData, QStringLiteral("tcsiWissen"), false);
    tcsiWissen->SetTecDataField(qWissen, QStringLiteral("TecData"));
    right->addWidget(grdWissen);
    right->addWidget(Panel50);
    split->addWidget(tvWissen);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    lay->addWidget(split, 1);

    popWissenStatus = new QMenu(w);
    popWissenStatus->setObjectName(QStringLiteral("popWissenStatus"));
    // The entries take their text from the status buttons and must be added in the same order,
    // because the position in wissenStatusItems stands for the status value. With the seven
    // ticked, nothing is filtered out.
    for (int i = 0; i < 7; ++i) {
        QAction* a = popWissenStatus->addAction(spWissenStat[i]->toolTip());
        a->setCheckable(true);
        a->setChecked(true);
        wissenStatusItems << a;
        connect(a, &QAction::triggered, this, [this](bool) {
            CallGuarded([this] {
                // The filter button stays pressed as long as at least one status is unticked:
                // unticking status 3 presses it, ticking 3 again releases it. Then the list is
                // opened anew.
                bool all = true;
                for (QAction* x : wissenStatusItems) all = all && x->isChecked();
                spWissenFilterS->setChecked(!all);
                DoOpenWissen();
            });
        });
    }

    OnClick(spWNew, this, [this] {
        if (qWissen->Active()) qWissen->Append();
    });
    OnClick(spWCopy, this, [this] { spWCopyClick(); });
    OnClick(spWSave, this, [this] {
        if (qWissen->IsEditing()) qWissen->Post();
    });
    OnClick(spWAbort, this, [this] {
        if (qWissen->IsEditing()) qWissen->Cancel();
    });
    OnClick(spWDelete, this, [this] {
        if (qWissen->Active() && !qWissen->IsEmpty()) qWissen->Delete();
    });
    OnClick(spFilterWissen, this, [this] { spFilterWissenClick(true); });
    OnClick(spWissenFilterS, this, [this] {
        // Without a current entry status 0 is used.
        const int st = qWissen->Active() && !qWissen->IsEmpty() ? qWissen->FieldByName(QStringLiteral("Status"))->AsInteger() : 0;
        // Pressing the button leaves only the current entry's status ticked: with status 4 that is
        // item 4 alone. Releasing it ticks the seven items again. Since setChecked does not send
        // triggered, the list is reopened once below and not once per item.
        for (int i = 0; i < 7; ++i) wissenStatusItems[i]->setChecked(!spWissenFilterS->isChecked() || i == st);
        if (spWissenFilterS->isChecked()) spFilterWissenThema->setChecked(false);
        DoOpenWissen();
    });
    // The left click toggles the filter, the right click opens the status menu, which needs this
    // policy.
    spWissenFilterS->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spWissenFilterS, &QToolButton::customContextMenuRequested, this, [this](const QPoint&) {
        popWissenStatus->popup(spWissenFilterS->mapToGlobal(QPoint(0, spWissenFilterS->height())));
    });
    OnClick(spFilterWissenThema, this, [this] { spFilterWissenThemaClick(); });
    new TWissenRightUp(spFilterWissenThema, [this](Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
        // The picker stays closed only when a modifier key and another mouse button are held at
        // the same time. The keypad flag does not count as a modifier.
        if ((mods & ~Qt::KeypadModifier) == Qt::NoModifier || held == Qt::NoButton) mnWissenFilterClick();
    });
    // cboWissenKeyDown: arrow keys do not scroll the topic of a row that is only browsed.
    TComboEvents keys = ComboEvents(cboWissenThema);
    keys.OnKeyDown = [this](QComboBox*, int key, Qt::KeyboardModifiers mods) {
        // The four arrow key codes lie next to each other in Qt, from Key_Left to Key_Down, so one
        // range test covers them. While the entry is edited the arrows choose a topic as usual.
        return key >= Qt::Key_Left && key <= Qt::Key_Down && mods == Qt::NoModifier && qWissen->Active() && !qWissen->IsEditing();
    };
    SetComboEvents(cboWissenThema, keys);
    grdWissen->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { grdWissenSelectEditor(f, editor); };
    // The textEdited signal comes from typing, not from setText, so filling the field in code
    // starts no search.
    connect(edSchnellsucheWissen, &QLineEdit::textEdited, this, [this](const QString& t) {
        CallGuarded([this, t] {
            // A * at the end of the text switches the text filter on.
            if (t.endsWith(QLatin1Char('*')) && !spFilterWissen->isChecked()) spFilterWissen->setChecked(true);
            if (spFilterWissen->isChecked()) {
                spFilterWissenClick(true);
                return;
            }
            if (!qWissen->Active()) return;
            // Without the filter the list stays complete and the cursor jumps: to the first entry
            // for empty text, otherwise to an entry whose Bezeichnung begins with the typed text,
            // in upper or lower case.
            if (t.isEmpty()) qWissen->First();
            else qWissen->Locate(QStringLiteral("Bezeichnung"), t, loCaseInsensitive | loPartialKey);
        });
    });
    connect(edSchnellsucheWissen, &QLineEdit::returnPressed, this, [this] {
        CallGuarded([this] {
            // Return switches the text filter on or off. As setChecked does not send clicked, the
            // filter is applied by a direct call.
            spFilterWissen->setChecked(!spFilterWissen->isChecked());
            spFilterWissenClick(true);
        });
    });
    connect(tvWissen, &QTreeWidget::currentItemChanged, this, [this] { CallGuarded([this] { tvWissenChange(); }); });
    // The handlers must be in place before the first opening, because AfterOpen fills the topic
    // combo and the tree.
    BindWissenEvents();
    WissenToolbarState(2);
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) {
        // The present state of the query is translated into the toolbar's codes: 2 closed, 1
        // editing, 0 browsing.
        CallGuarded([this] { WissenToolbarState(!qWissen->Active() ? 2 : qWissen->IsEditing() ? 1 : 0); });
    });
}

void TContactsPage::BindWissenEvents()
{
    // The general dataset handlers come first; from AfterOpen on, the handlers keep the toolbar,
    // topic combo and tree in step with the query.
    qWissen->BeforeOpen = [](TDataSet* ds) { qryBeforeOpen(ds); };
    qWissen->BeforeClose = [](TDataSet* ds) { qryBeforeClose(ds); };
    qWissen->BeforeRefresh = [](TDataSet* ds) { qryBeforeRefresh(ds); };
    qWissen->BeforeDelete = [](TDataSet* ds) { qryBeforeDelete(ds); };
    qWissen->BeforeCancel = [](TDataSet* ds) { qryBeforeCancel(ds); };
    qWissen->AfterOpen = [this](TDataSet* ds) {
        // The hidden columns stay readable in code: ID, Foto_ID and TecData are used by the page.
        // The columns are set up again after each opening, since the filters replace the SQL and
        // reopen the query.
        for (const char* h : {"ID", "Foto_ID", "OptA", "OptB", "OptC", "TecData", "AendDatum", "IDGUID", "IDGUIDT", "Geloescht"})
            if (TField* f = ds->FindField(QLatin1String(h))) f->SetVisible(false);
        if (TField* f = ds->FindField(QStringLiteral("Status")))
            f->OnGetText = [this](TField* fl, QString& text, bool) {
                if (fl->IsNull()) text.clear();
                else if (fl->AsInteger() >= 0 && fl->AsInteger() <= 6) text = spWissenStat[fl->AsInteger()]->toolTip();
                else text = QString::number(fl->AsInteger());
            };
        // The three marks show the items of texts 79, 80 and 81.
        for (const auto& [name, text] : {std::pair{"OptA", 79}, std::pair{"OptB", 80}, std::pair{"OptC", 81}})
            if (TField* f = ds->FindField(QLatin1String(name))) {
                // The numbers 79 to 81 also appear in grdWissenSelectEditor as 79 plus the index,
                // so display and editor must be changed together.
                f->Tag = text;
                f->SetAlignment(TAlignment::taCenter);
                f->OnGetText = qslLanguageGetText;
            }
        for (const char* m : {"Beschreibung", "Bemerkung"})
            if (TField* f = ds->FindField(QLatin1String(m))) f->OnGetText = qBeschreibungGetText;
        // The topic combo: an empty item, then every distinct topic.
        auto q = CreateROQuery(AppContext().DB);
        q->SQL.SetText(QStringLiteral("SELECT DISTINCT Thema FROM wissen\nORDER BY Thema"));
        q->Open();
        QStringList items{QString()};
        for (q->First(); !q->Eof(); q->Next()) {
            const QString t = q->Fields(0)->AsString();
            // The list is sorted, so comparing with the last item is enough to drop repeats. Empty
            // topics are left out because the first item already stands for them.
            if (!t.isEmpty() && items.last() != t) items << t;
        }
        cboWissenThema->clear();
        cboWissenThema->addItems(items);
        // Clearing the items also loses the shown topic, so the combo reads it again from the
        // record.
        cboWissenThema->Binding().Reload();
        for (const char* n : {"Bezeichnung", "Thema", "Info"})
            if (TField* f = ds->FindField(QLatin1String(n))) f->SetDisplayWidth(26);
        ds->NotifyLayoutChange();
        WissenToolbarState(0);
        // An empty argument tells the tree to keep its present selection.
        CalcWissenTree(QString());
    };
    // A new entry starts with the topic selected in the tree. The * item needs its own case, since
    // NodePath would give an empty string for it; BeforePost turns the * into NULL.
    qWissen->OnNewRecord = [this](TDataSet* ds) {
        if (QTreeWidgetItem* i = tvWissen->currentItem())
            ds->FieldByName(QStringLiteral("Thema"))->SetAsString(i->text(0) == QLatin1String("*") ? QStringLiteral("*") : NodePath(i));
    };
    qWissen->BeforePost = [this](TDataSet* ds) {
        qryBeforePost(ds);
        TField* t = ds->FieldByName(QStringLiteral("Thema"));
        // The * is a mark of the tree and must not be stored as a topic. It is cleared before the
        // topic is remembered below.
        if (t->AsString() == QLatin1String("*")) t->Clear();
        wissenRememberedThema_ = t->AsString();
        // The tree is rebuilt only when a topic came or changed.
        wissenTreeStale_ = ds->State() == dsInsert || t->OldValue().toString() != t->AsString();
        const QString topic = t->AsString();
        if (!topic.isEmpty() && cboWissenThema->findText(topic) < 0) {
            // Adding an item may change the combo's current index; with signals blocked this does
            // not look like a choice by the user. A new topic goes right after the empty item and
            // is sorted in at the next opening.
            const QSignalBlocker block(cboWissenThema);
            if (cboWissenThema->count() <= 1) cboWissenThema->addItem(topic);
            else cboWissenThema->insertItem(1, topic);
        }
        qryBezBeforePost(ds);
    };
    qWissen->AfterPost = [this](TDataSet*) {
        WissenToolbarState(0);
        // An edit that left the topic alone keeps the tree with its open branches.
        if (!wissenTreeStale_) return;
        // If no topic was selected in the tree, saving an entry must not select one.
        if (!tvWissen->currentItem()) wissenRememberedThema_.clear();
        CalcWissenTree(wissenRememberedThema_);
    };
    qWissen->AfterCancel = [this](TDataSet*) { WissenToolbarState(0); };
    // The handler is copied at this moment, so AfterCancel has to be assigned first. The same
    // holds for AfterInsert and AfterEdit below.
    qWissen->AfterDelete = qWissen->AfterCancel;
    qWissen->AfterEdit = [this](TDataSet*) { WissenToolbarState(1); };
    qWissen->AfterInsert = qWissen->AfterEdit;
    qWissen->AfterClose = [this](TDataSet*) { WissenToolbarState(2); };
    dsWissen->OnDataChange = [this](TDataSource*, TField*) {
        // An empty list still has a record to work with while a new entry is being typed.
        const bool has = qWissen->Active() && !(qWissen->IsEmpty() && !qWissen->IsEditing());
        if (spHandbuch5) {
            // Choosing a manual changes the entry and needs write access; opening one needs only a
            // file name in the field.
            spHandbuch5->setEnabled(has && !qWissen->ReadOnly() && !AppContext().ReadOnlyMode);
            spHandbuch5Exec->setEnabled(has && !qWissen->FieldByName(QStringLiteral("Handbuch"))->AsString().isEmpty());
        }
        // A new entry is given photo id 0, so the picture list does not show those of another
        // record.
        if (BildWissen)
            BildWissen->SetFotoID(false, has && qWissen->State() != dsInsert ? qWissen->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt() : 0,
                                  0, 0, 0, 0, 0, QString());
        if (!qWissen->Active() || qWissen->IsEmpty()) return;
        TField* st = qWissen->FieldByName(QStringLiteral("Status"));
        // Pressing the button in code releases the others in the group but sends no clicked
        // signal, so moving through the list does not write the status back.
        if (!st->IsNull() && st->AsInteger() >= 0 && st->AsInteger() <= 6) spWissenStat[st->AsInteger()]->setChecked(true);
    };
}

// Sets the buttons for one of three states: 0 for browsing, 1 for editing, 2 for a closed query.
// The caller passes the state, while read-only mode and an empty list are looked up here.
void TContactsPage::WissenToolbarState(int what)
{
    const bool ro = qWissen->ReadOnly() || AppContext().ReadOnlyMode;
    // The buttons are found by the object names given in BuildWissenPage. A name changed there
    // must be changed here too, because the result is used without a test.
    auto b = [this](const char* n) { return tabExtraWissen->findChild<QToolButton*>(QLatin1String(n)); };
    // Both are checked because state 0 alone does not prove that the query is open.
    const bool open = what != 2 && qWissen->Active();
    // The status buttons write the entry's status.
    for (QToolButton* s : spWissenStat)
        if (s) s->setEnabled(open && !ro && (!qWissen->IsEmpty() || qWissen->IsEditing()));
    b("spWNew")->setEnabled(open && !ro);
    b("spWCopy")->setEnabled(open && !ro && !qWissen->IsEmpty());
    // Save and cancel depend on the state alone: what has been begun can be ended even if
    // read-only mode was switched on meanwhile.
    b("spWSave")->setEnabled(what == 1);
    b("spWAbort")->setEnabled(what == 1);
    b("spWDelete")->setEnabled(open && !ro && !qWissen->IsEmpty());
    b("spWPrint")->setEnabled(open && !qWissen->IsEmpty());
}

void TContactsPage::DoOpenWissen()
{
    TRACE(QStringLiteral("DoOpenWissen"));
    // The ID must be read before closing, as the current record is lost with it. 0 stands for no
    // record.
    const qint64 id = qWissen->Active() && !qWissen->IsEmpty() ? qWissen->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    qWissen->Close();
    std::array<bool, 7> checked{};
    for (int i = 0; i < 7; ++i) checked[i] = wissenStatusItems[i]->isChecked();
    // The status filter sets the complete SQL and so takes the place of a statement set by the
    // text filter.
    qWissen->SQL.SetText(WissenStatusSQL(spWissenFilterS->isChecked(), checked).SQL.join(QLatin1Char('\n')));
    qWissen->Open();
    // If the new filter leaves the entry out, Locate finds nothing and its result is ignored.
    if (id > 0) qWissen->Locate(QStringLiteral("ID"), id);
}

void TContactsPage::spFilterWissenClick(bool withSender)
{
    TRACE(QStringLiteral("TfrmMain.spFilterWissenClick"));
    const qint64 id = qWissen->Active() && !qWissen->IsEmpty() ? qWissen->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    qWissen->Close();
    // Builds the statement from the button state and the search text. The database kind is passed
    // along because the SQL may differ by it.
    const TWissenSQL w = WissenFilterSQL(spFilterWissen->isChecked(), edSchnellsucheWissen->text(), AppContext().DB->Kind());
    qWissen->SQL.SetText(w.SQL.join(QLatin1Char('\n')));
    // The parameter exists only in a statement with a LIKE condition, so it must not be set
    // otherwise.
    if (w.HasLike) qWissen->ParamByName(QStringLiteral("Like1"))->SetValue(w.Like);
    qWissen->Open();
    // With withSender false the list stays on its first position instead of returning to the
    // former entry.
    if (withSender && id > 0) qWissen->Locate(QStringLiteral("ID"), id);
}

// Common end point of the tree, the filter button and the topic picker. It stores the topic,
// installs the filter function, matches the buttons and then switches the filter; sub includes the
// topics below.
void TContactsPage::SetWissenThemaFilter(const QString& thema, bool sub, bool on)
{
    // Filtering can move the current record, so a begun edit is posted first. If that post is
    // refused, the filter stays as it was.
    if (qWissen->IsEditing()) qWissen->Post();
    wissenThemaFilter = thema;
    wissenThemaSub = sub;
    // The topic is compared as text: no quote in it can change the filter.
    const TThemaFilter f{thema, sub};
    // The filter is captured by value, because the function is called long after this method has
    // returned.
    qWissen->OnFilterRecord = [f](TDataSet* ds) { return f.Matches(ds->FieldByName(QStringLiteral("Thema"))->AsString()); };
    if (spFilterWissenThema->isChecked() != on) {
        // The button is only brought into line with the filter, so its signals are blocked.
        const QSignalBlocker block(spFilterWissenThema);
        spFilterWissenThema->setChecked(on);
    }
    // The status button is released when a topic filter goes on, as the two are offered as
    // alternatives.
    if (on) spWissenFilterS->setChecked(false);
    // A new topic while filtered must filter again.
    if (on && qWissen->Filtered()) qWissen->SetFiltered(false);
    qWissen->SetFiltered(on);
}

void TContactsPage::spFilterWissenThemaClick()
{
    // The click has already changed the button, so its state is the wanted one. The topic comes
    // from the current entry and is matched without its subtopics.
    const bool on = spFilterWissenThema->isChecked();
    const QString t = qWissen->Active() && !qWissen->IsEmpty() ? qWissen->FieldByName(QStringLiteral("Thema"))->AsString() : QString();
    SetWissenThemaFilter(t, false, on);
}

void TContactsPage::tvWissenChange()
{
    QTreeWidgetItem* item = tvWissen->currentItem();
    const QString path = item ? NodePath(item) : QString();
    // No selection or the * item means the whole list, so the topic filter goes off.
    if (!item || item->text(0) == QLatin1String("*")) {
        SetWissenThemaFilter(QString(), false, false);
        return;
    }
    SetWissenThemaFilter(path.trimmed(), false, true);
}

// Rebuilds the topic tree from the stored topics and selects the given path again, or the present
// one if the argument is empty. Signals are blocked meanwhile, so the topic filter is not changed
// by it.
void TContactsPage::CalcWissenTree(const QString& selectIn)
{
    TRACE(QStringLiteral("CalcWissenTree"));
    // A rebuild sets the guard to 1. The next call within 400 ms lowers it to 0 and returns
    // without work; a third call would rebuild again. After the timer the guard is 0 in either
    // case.
    if (treeGuard_ >= 1) {
        --treeGuard_;
        return;
    }
    ++treeGuard_;
    QString select = selectIn;
    // The path must be read before the tree is cleared, because clearing deletes the items.
    if (select.isEmpty() && tvWissen->currentItem()) select = NodePath(tvWissen->currentItem());
    auto q = CreateROQuery(AppContext().DB);
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT Thema FROM wissen\nORDER BY Thema"));
    q->Open();
    QStringList topics;
    for (q->First(); !q->Eof(); q->Next()) topics << q->Fields(0)->AsString();
    const auto tree = BuildTopicTree(topics);
    // Clearing and selecting would otherwise send currentItemChanged, and tvWissenChange would
    // post an edit and set a new filter.
    const QSignalBlocker block(tvWissen);
    tvWissen->clear();
    auto* top = tvWissen->invisibleRootItem();
    AddNodes(top, tree.get());
    if (!select.isEmpty()) {
        QTreeWidgetItem* at = nullptr;
        QTreeWidgetItem* parent = top;
        // Follows the path one level at a time and keeps the deepest item found. If
        // Technik/Motor/Alt no longer has Alt, Motor is selected; if Technik is missing too,
        // nothing is.
        for (const QString& part : select.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < parent->childCount(); ++i)
                if (parent->child(i)->text(0) == part) found = parent->child(i);
            if (!found) break;
            at = parent = found;
        }
        if (at) {
            tvWissen->setCurrentItem(at);
            tvWissen->scrollToItem(at);
        }
    }
    // A running timer starts over, so the 400 ms count from the latest rebuild.
    tmrTV_->start();
    wissenTreeStale_ = false;
}

void TContactsPage::mnWissenFilterClick()
{
    TRACE(QStringLiteral("TfrmMain.mnWissenFilterClick"));
    if (!qWissen->Active()) return;
    // The picker starts with the active topic filter, with a * behind it if subtopics are
    // included. Without such a filter it starts with the current entry's topic.
    const QString current = spFilterWissenThema->isChecked() && qWissen->Filtered()
                                ? wissenThemaFilter + (wissenThemaSub ? QStringLiteral("*") : QString())
                                : (qWissen->IsEmpty() ? QString() : qWissen->FieldByName(QStringLiteral("Thema"))->AsString());
    QString picked;
    // A result other than 1 leaves the present filter as it is.
    if (ThemaAuswahl(spFilterWissenThema, QStringLiteral("wissen"), QStringLiteral("Thema"), current, picked, {}, true) != 1) return;
    // A * at the end asks for the subtopics as well: Technik* becomes the topic Technik with sub
    // set to true.
    const bool sub = picked.endsWith(QLatin1Char('*'));
    if (sub) picked.chop(1);
    SetWissenThemaFilter(picked, sub, true);
}

void TContactsPage::spWCopyClick()
{
    TRACE(QStringLiteral("TfrmMain.spWCopyClick"));
    if (!qWissen->Active() || qWissen->IsEmpty()) return;
    // A pending edit is settled first, so the copy is taken from a record in browse mode.
    qWissen->CheckBrowseMode();
    QList<QPair<QString, QVariant>> values;
    // The values are collected before Append, because afterwards the fields belong to the new
    // record. The prefix test for IDGUID covers IDGUIDT too.
    for (int i = 0; i < qWissen->FieldCount(); ++i) {
        TField* f = qWissen->Fields(i);
        const QString n = f->FieldName();
        // The copy is a record of its own: new key, GUID, pictures and change time.
        if (n.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Foto_ID"), Qt::CaseInsensitive) == 0 ||
            n.startsWith(QLatin1String("IDGUID"), Qt::CaseInsensitive) || n.compare(QLatin1String("AendDatum"), Qt::CaseInsensitive) == 0 ||
            f->IsNull())
            continue;
        values << qMakePair(n, f->Value());
    }
    qWissen->Append();
    for (const auto& [n, v] : values) {
        TField* f = qWissen->FieldByName(n);
        // The write protection of a field is lifted just for the assignment and then put back as
        // it was. The copy stays in edit mode until the user saves or cancels it.
        const bool ro = f->ReadOnly();
        f->SetReadOnly(false);
        f->SetValue(v);
        f->SetReadOnly(ro);
    }
}

void TContactsPage::grdWissenSelectEditor(TField* field, QWidget*& editor)
{
    // In read-only mode the grid gets no editor from here.
    if (AppContext().ReadOnlyMode || !field) return;
    // The shared selection goes first; what it has handled needs nothing more from this page.
    if (grdSelectEditor(grdWissen, field, editor)) return;
    const QString n = field->FieldName();
    if (n.compare(QLatin1String("Thema"), Qt::CaseInsensitive) == 0) {
        TDBComboBox* c = GetGridDBComboBox();
        // The grid's shared combo takes over the topic combo's setup at the current cell. It
        // becomes the editor only if the copy succeeds.
        if (CopyObject(cboWissenThema, c, grdWissen->visualRect(grdWissen->currentIndex()))) editor = c;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // The index 0 to 2 gives OptA to OptC, and with it the texts 79 to 81.
        const QString opt = QStringLiteral("Opt") + QLatin1Char(char('A' + i));
        if (n.compare(opt, Qt::CaseInsensitive) != 0) continue;
        // Noted before the call below, which can create the editor. The signal is connected on
        // first use alone; connecting at each use would run qOptABCEdit several times for one
        // choice.
        const bool fresh = !wissenOptEditor_[i];
        if (!SetLangComboEditor(wissenOptEditor_[i], editor, field, 79 + i, true)) return;
        if (fresh) {
            QComboBox* c = wissenOptEditor_[i];
            connect(c, &QComboBox::activated, this, [c](int) { CallGuarded([c] { qOptABCEdit(c); }); });
        }
        return;
    }
}
