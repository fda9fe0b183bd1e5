/*
 * Builds the dialog in code, starts the supplier query once it is shown and keeps the widgets
 * consistent while the user picks what to take over. The caller fills the public fields between
 * construction and showing; showEvent leads to FormShow, which starts tmrStart, and its timeout
 * picks the query by AdressID. A query begins with ResetForQuery, adds rows through AddPriceRow
 * and AddLinkRow, and with a usable answer ends in CompareVariante, the step that can enable
 * btnOK. The widgets hold the result: after the modal run, PriceRows, BestellNrHidden and
 * CheckedLink read the user's choices back from them.
 */
#include "online/fWebShop.h"

#include "common/ECXMLParser.h"
#include "common/FormBuild.h"
#include "common/HelpContext.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "online/uSecret.h"
#include "online/uWebabfrage.h"
#include "orders/uBestell.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {

// Used twice and must stay one value: the constructor fixes the panel to this width, and
// spViewClick widens or narrows the window by it.
constexpr int kJsonPanelWidth = 380;
// Own data roles on column 0, starting above Qt::UserRole because ShowJSONData_ keeps the value
// text of a node under Qt::UserRole itself.
constexpr int kSubItemsRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

QLineEdit* Field(QWidget* parent, const char* name, bool readOnly = true)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// Takes the colour with red in the lowest byte, the reverse of QRgb: 0xC0C0FF gives red 255, green
// 192, blue 192, a light red. Only the Base role changes, so the text colour stays as it was.
void SetBackground(QWidget* w, unsigned bgr)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
    w->setPalette(p);
}

}  // namespace

// Creates all widgets but asks nothing: Typ, AdressID, OrderNrList and the other public fields
// still have their defaults here and are first read in FormShow. The widgets belong to their Qt
// parents, so the destructor has nothing to delete.
TfrmWebShop::TfrmWebShop(QWidget* parent, TZConnection* db) : TForm(parent, QStringLiteral("frmWebShop")), db_(db)
{
    TTraceGuard trace(QStringLiteral("TfrmWebShop.FormCreate"));
    SetCaption(QStringLiteral("Web Abfrage"));
    SetHelpContext(this, 1250);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    pnMain = new QWidget(this);
    pnMain->setObjectName(QStringLiteral("pnMain"));
    outer->addWidget(pnMain, 1);
    auto* v = new QVBoxLayout(pnMain);
    v->setContentsMargins(0, 0, 0, 0);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(6);
    // The buddy ties each caption to its field; the labels themselves are not kept, since pnMain
    // owns them.
    auto label = [&](const QString& t, QWidget* buddy) {
        auto* l = new QLabel(t, pnMain);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    edLieferant = Field(pnMain, "edLieferant");
    edBestellNr = Field(pnMain, "edBestellNr");
    spGotoLiefOnline = formbuild::Button(pnMain, "spGotoLiefOnline", QStringLiteral("www"), QStringLiteral("Gehe zu Homepage Lieferant"));
    g->addWidget(label(QStringLiteral("Lieferant:"), edLieferant), 0, 0);
    g->addWidget(edLieferant, 0, 1, 1, 2);
    g->addWidget(label(QStringLiteral("Bestell-Nr:"), edBestellNr), 0, 3);
    g->addWidget(edBestellNr, 0, 4);
    g->addWidget(spGotoLiefOnline, 0, 5);
    chkBeschreibung = Check(pnMain, "chkBeschreibung", QStringLiteral("Beschreibung:"));
    edBeschreibung = Field(pnMain, "edBeschreibung");
    g->addWidget(chkBeschreibung, 1, 0);
    g->addWidget(edBeschreibung, 1, 1, 1, 5);
    chkBezeichnung = Check(pnMain, "chkBezeichnung", QStringLiteral("Bezeichnung:"));
    edBezeichnung = Field(pnMain, "edBezeichnung");
    chkArtikelNr = Check(pnMain, "chkArtikelNr", QStringLiteral("als Artikel-Nr."));
    g->addWidget(chkBezeichnung, 2, 0);
    g->addWidget(edBezeichnung, 2, 1, 1, 3);
    g->addWidget(chkArtikelNr, 2, 4, 1, 2);
    edLager = Field(pnMain, "edLager");
    lbStatus = new QLabel(pnMain);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    g->addWidget(label(QStringLiteral("Lager:"), edLager), 3, 0);
    g->addWidget(edLager, 3, 1);
    g->addWidget(lbStatus, 3, 2, 1, 4);
    auto* flags = new QHBoxLayout;
    edStatus = Field(pnMain, "edStatus");
    edEndOfLife = Field(pnMain, "edEndOfLife");
    edEndOfLife->setText(QStringLiteral("End of Life"));
    edAbgekuendigt = Field(pnMain, "edAbgekuendigt");
    edAbgekuendigt->setText(QStringLiteral("Abgekündigt"));
    // The three notices start hidden and share one row, edStatus with twice the stretch of the
    // others. ResetForQuery hides them again before each query.
    for (QLineEdit* e : {edStatus, edEndOfLife, edAbgekuendigt}) {
        SetBackground(e, 0xC0C0FF);
        e->hide();
        flags->addWidget(e, e == edStatus ? 2 : 1);
    }
    g->addLayout(flags, 4, 1, 1, 5);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(4, 1);
    v->addLayout(g);

    chkPreise = Check(pnMain, "chkPreise", QStringLiteral("Preise"));
    v->addWidget(chkPreise);
    lstPreise = new QTreeWidget(pnMain);
    lstPreise->setObjectName(QStringLiteral("lstPreise"));
    lstPreise->setRootIsDecorated(false);
    lstPreise->setHeaderLabels({QStringLiteral("Ab Menge"), QStringLiteral("Preis"), QStringLiteral("BestellNr"),
                                QStringLiteral("Info"), QStringLiteral("Stückelung"), QStringLiteral("VPE")});
    lstPreise->header()->setSectionsClickable(false);
    lstPreise->setColumnWidth(0, 90);
    lstPreise->setColumnWidth(1, 90);
    lstPreise->setColumnWidth(2, 160);
    v->addWidget(lstPreise, 3);

    auto* dsRow = new QHBoxLayout;
    chkDatenblatt = Check(pnMain, "chkDatenblatt", QStringLiteral("Datenblatt"));
    spGotoDataOnline = formbuild::Button(pnMain, "spGotoDataOnline", QStringLiteral("www"), QStringLiteral("Öffne Datenblatt"));
    dsRow->addWidget(chkDatenblatt);
    dsRow->addStretch(1);
    dsRow->addWidget(spGotoDataOnline);
    v->addLayout(dsRow);
    lstDatenb = new QTreeWidget(pnMain);
    lstDatenb->setObjectName(QStringLiteral("lstDatenb"));
    lstDatenb->setRootIsDecorated(false);
    lstDatenb->setHeaderLabels({QStringLiteral("Art"), QStringLiteral("Link")});
    lstDatenb->setColumnWidth(0, 150);
    v->addWidget(lstDatenb, 2);

    auto* buttons = new QHBoxLayout;
    spView = formbuild::Button(pnMain, "spView", QStringLiteral("➭"), QStringLiteral("Rohdaten"), true);
    btnOK = new QPushButton(QStringLiteral("Daten übernehmen"), pnMain);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAbbruch = new QPushButton(QStringLiteral("Abbruch"), pnMain);
    btnAbbruch->setObjectName(QStringLiteral("btnAbbruch"));
    buttons->addWidget(spView);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbruch);
    v->addLayout(buttons);
    SetButtonResult(btnOK, mrOK);
    SetButtonResult(btnAbbruch, mrCancel);

    pnJSON = new QWidget(this);
    pnJSON->setObjectName(QStringLiteral("pnJSON"));
    auto* jv = new QVBoxLayout(pnJSON);
    jv->setContentsMargins(0, 0, 0, 0);
    TVJSON = new QTreeWidget(pnJSON);
    TVJSON->setObjectName(QStringLiteral("TVJSON"));
    TVJSON->setHeaderHidden(true);
    jv->addWidget(TVJSON, 1);
    memDebug = new QPlainTextEdit(pnJSON);
    memDebug->setObjectName(QStringLiteral("memDebug"));
    memDebug->setReadOnly(true);
    memDebug->setMaximumHeight(80);
    // Read once at construction; a later change of DebugMode does not show or hide the box in a
    // dialog that already exists.
    memDebug->setVisible(DebugMode.load() > 0);
    jv->addWidget(memDebug);
    pnJSON->setFixedWidth(kJsonPanelWidth);
    // Starts hidden, matching the unpressed spView; spViewClick compares the two states before it
    // changes the window width.
    pnJSON->hide();
    outer->addWidget(pnJSON);

    tmrStart = new QTimer(this);
    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    tmrStart->setSingleShot(true);
    // The query starts from this timer and not from showEvent, because the query methods wait for
    // their answer and the window would otherwise not be painted until it arrived.
    tmrStart->setInterval(200);
    connect(tmrStart, &QTimer::timeout, this, [this] { CallGuarded([this] { tmrStartTimer(); }); });
    formbuild::OnClick(spView, this, [this] { spViewClick(); });
    formbuild::OnClick(spGotoLiefOnline, this, [this] { spGotoLiefOnlineClick(); });
    formbuild::OnClick(spGotoDataOnline, this, [this] { spGotoDataOnlineClick(); });
    // Column 0 carries the check mark, so changes of the link text in column 1 are ignored. The
    // signal also fires for changes made by code, which is why AddLinkRow and lstDatenbMouseUp
    // block it.
    connect(lstDatenb, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0) CallGuarded([this, item] { lstDatenbMouseUp(item); });
    });
    connect(lstDatenb, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { spGotoDataOnline->setEnabled(item != nullptr); });
    // The raw data are for reading only; Shift+click opens or closes a whole branch.
    connect(TVJSON, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) {
        if (!(QApplication::keyboardModifiers() & Qt::ShiftModifier) || !item) return;
        // The new state is taken from the pressed node before the walk and applied to the whole
        // branch, so a partly open branch becomes uniform.
        const bool expand = !item->isExpanded();
        std::function<void(QTreeWidgetItem*)> all = [&](QTreeWidgetItem* i) {
            i->setExpanded(expand);
            for (int c = 0; c < i->childCount(); ++c) all(i->child(c));
        };
        all(item);
    });

    // Needs the lists, check boxes and notices to exist, so it has to stay behind the creation of
    // all widgets.
    ResetForQuery();
    ShowColumns(false, false);
    btnOK->setEnabled(false);
    spGotoDataOnline->setEnabled(false);
    resize(760, 560);
    SetFormFontHeight(this);
    FormCreated();
}

TfrmWebShop::~TfrmWebShop() = default;

// Runs FormShow on every show event, so a dialog that is hidden and shown again also asks the
// supplier again.
void TfrmWebShop::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    CallGuarded([this] { FormShow(); });
}

// Starts the query only with an order number, an address of at least 1 and a known Typ. Otherwise
// the raw data tree lists each missing condition: with AdressID 0 and an empty list, for example,
// it gets two lines, and both fields turn light red.
void TfrmWebShop::FormShow()
{
    TTraceGuard trace(QStringLiteral("TfrmWebShop.FormShow"));
    // value(0) yields an empty string for an empty list, so no separate size check is needed here
    // or in the query methods.
    const QString nr = OrderNrList.value(0);
    const bool go = !nr.isEmpty() && AdressID >= 1 && Typ >= 0;
    if (go) {
        tmrStart->start();
    } else {
        TVJSON->clear();
        if (AdressID < 1) TopNode(QStringLiteral("Error: AdressID is <= 0"));
        if (nr.isEmpty()) TopNode(QStringLiteral("Error: OrderNr is empty"));
        if (Typ < 0) TopNode(QStringLiteral("Error: Typ is < 0"));
    }
    spGotoLiefOnline->setEnabled(go);
    edLieferant->setText(LiefName);
    edBestellNr->setText(nr);
    if (OrderNrList.isEmpty()) SetBackground(edBestellNr, 0xA0A0FF);
    if (AdressID == 0) SetBackground(edLieferant, 0xA0A0FF);
}

// Chooses the service by comparing AdressID with the address configured for each one; Typ only
// served as a gate in FormShow. The comparison order is the same as in WebShopTyp, so both agree
// when two services share an address. An address that matches none ends here without a query.
void TfrmWebShop::tmrStartTimer()
{
    tmrStart->stop();
    if (OrderNrList.value(0).isEmpty()) return;
    if (AdressID == WebFarnell().AdrID) AbfrageFarnell();
    else if (AdressID == WebMouser().AdrID) AbfrageMouser();
    else if (AdressID == WebDigikey().AdrID) AbfrageDigikey();
}

// Brings lists, check boxes and notices to the state before an answer. The line edits keep their
// text, so each query method clears those it needs itself. btnOK stays off until CompareVariante
// finds price rows, which keeps a failed query from being accepted.
void TfrmWebShop::ResetForQuery()
{
    lstPreise->clear();
    lstDatenb->clear();
    TVJSON->clear();
    for (QCheckBox* c : {chkBeschreibung, chkBezeichnung, chkArtikelNr, chkPreise, chkDatenblatt}) c->setChecked(false);
    btnOK->setEnabled(false);
    for (QLineEdit* e : {edEndOfLife, edAbgekuendigt, edStatus}) e->hide();
}

// Hides columns but never their content: a row keeps its texts, and PriceRows returns them even
// from hidden columns. The Farnell query relies on this for order number, unit and pack sizes.
void TfrmWebShop::ShowColumns(bool orderNrAndInfo, bool divAndVpe)
{
    lstPreise->setColumnHidden(2, !orderNrAndInfo);
    lstPreise->setColumnHidden(3, !orderNrAndInfo);
    lstPreise->setColumnHidden(4, !divAndVpe);
    lstPreise->setColumnHidden(5, !divAndVpe);
    if (orderNrAndInfo) {
        lstPreise->resizeColumnToContents(2);
        lstPreise->resizeColumnToContents(3);
    }
}

// Column 2 stands for the whole choice made in ShowColumns. ShowWebShop passes the answer on to
// the tier write-back, so hiding that column for looks alone would change what the writer is told.
bool TfrmWebShop::BestellNrHidden() const { return lstPreise->isColumnHidden(2); }

// The order of `columns` is the contract with PriceRows: quantity, price, order number, info,
// Stückelung, VPE. Shorter lists leave the rest empty and entries past the sixth are dropped. An
// insertAt from 0 up to the row count inserts there; the default -1 or a position past the end
// appends.
void TfrmWebShop::AddPriceRow(const QStringList& columns, int subItems, bool checked, int insertAt)
{
    auto* item = new QTreeWidgetItem;
    for (int i = 0; i < columns.size() && i < 6; ++i) item->setText(i, columns[i]);
    for (int i = 0; i < 6; ++i)
        if (i > 0) item->setTextAlignment(i, i <= 1 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    // Kept as item data since no column shows it; PriceRows hands it on as SubItems.
    item->setData(0, kSubItemsRole, subItems);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    if (insertAt >= 0 && insertAt <= lstPreise->topLevelItemCount()) lstPreise->insertTopLevelItem(insertAt, item);
    else lstPreise->addTopLevelItem(item);
}

// Returns every row in display order, unchecked ones included, and marks the user's choice in
// Checked. Quantity and price are the displayed texts, not numbers.
QList<TWebPriceRow> TfrmWebShop::PriceRows() const
{
    QList<TWebPriceRow> rows;
    for (int i = 0; i < lstPreise->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = lstPreise->topLevelItem(i);
        TWebPriceRow r;
        r.Menge = it->text(0);
        r.Preis = it->text(1);
        r.BestellNr = it->text(2);
        r.Info = it->text(3);
        r.Stueckelung = it->text(4);
        r.VPE = it->text(5);
        r.SubItems = it->data(0, kSubItemsRole).toInt();
        r.Checked = it->checkState(0) == Qt::Checked;
        rows << r;
    }
    return rows;
}

void TfrmWebShop::AddLinkRow(const QString& kind, const QString& link)
{
    // Without the block, setting up the row would fire itemChanged, and lstDatenbMouseUp would
    // clear chkDatenblatt for an unchecked new row.
    const QSignalBlocker block(lstDatenb);
    auto* item = new QTreeWidgetItem(lstDatenb, {kind, link});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
}

// Empty is a normal result even while chkDatenblatt is checked, because the Farnell and Mouser
// queries check that box while all rows start unchecked.
QString TfrmWebShop::CheckedLink() const
{
    for (int i = 0; i < lstDatenb->topLevelItemCount(); ++i)
        if (lstDatenb->topLevelItem(i)->checkState(0) == Qt::Checked) return lstDatenb->topLevelItem(i)->text(1);
    return {};
}

// Runs after each change of a row's check mark, by mouse or keyboard. With row A checked, checking
// row B clears A and keeps chkDatenblatt on; clearing B then turns chkDatenblatt off as well.
void TfrmWebShop::lstDatenbMouseUp(QTreeWidgetItem* item)
{
    if (!item) return;
    // The setCheckState calls below would fire itemChanged again and re-enter this method.
    const QSignalBlocker block(lstDatenb);
    // At most one checked row, and none while the data sheet cannot be taken.
    if (item->checkState(0) == Qt::Checked) {
        for (int i = 0; i < lstDatenb->topLevelItemCount(); ++i)
            if (lstDatenb->topLevelItem(i) != item) lstDatenb->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        if (!chkDatenblatt->isEnabled()) item->setCheckState(0, Qt::Unchecked);
    }
    // Reads the state back only now, because the step above may have taken the new check mark away
    // again.
    chkDatenblatt->setChecked(item->checkState(0) == Qt::Checked);
    spGotoDataOnline->setEnabled(lstDatenb->currentItem() != nullptr);
}

void TfrmWebShop::SetStatusField(const QString& text, bool show)
{
    edStatus->setText(text);
    edStatus->setVisible(show);
}

// An empty value leaves its field and boxes untouched. The part number checks two boxes, since
// Bezeichnung and ArtikelNr are both written from edBezeichnung.
void TfrmWebShop::FillDescription(const QString& description, const QString& partNumber)
{
    const QString d = description.trimmed(), p = partNumber.trimmed();
    if (!d.isEmpty()) {
        chkBeschreibung->setChecked(true);
        edBeschreibung->setText(d);
    }
    if (!p.isEmpty()) {
        chkBezeichnung->setChecked(true);
        chkArtikelNr->setChecked(true);
        edBezeichnung->setText(p);
    }
}

// Narrows the selection to what the stored variant still lacks. It only ever clears check marks,
// so the query must have set them before. Without a variant row, be it no ID, no connection or no
// match, all variant boxes go off and three are locked; prices can still be taken over, as
// chkPreise is not touched.
void TfrmWebShop::CompareVariante()
{
    TTraceGuard trace(QStringLiteral("TfrmWebShop.CompareVariante"));
    bool found = false;
    if (VarianteID != 0 && db_) {
        auto q = CreateROQuery(db_);
        q->SQL.SetText(QStringLiteral("SELECT * FROM bauteilvariante WHERE ID= :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(VarianteID);
        q->Open();
        if (!q->IsEmpty()) {
            found = true;
            // An earlier call without a variant may have locked these boxes; they have to be
            // unlocked before the fields are compared.
            for (QCheckBox* c : {chkBezeichnung, chkBeschreibung, chkDatenblatt}) c->setEnabled(true);
            auto has = [&](const char* n) { return !q->FieldByName(QLatin1String(n))->AsString().isEmpty(); };
            // What the variant already holds is not offered for overwriting.
            if (has("Bezeichnung")) chkBezeichnung->setChecked(false);
            if (has("ArtikelNr")) chkArtikelNr->setChecked(false);
            if (has("Bemerkung")) chkBeschreibung->setChecked(false);
            if (has("Handbuch")) chkDatenblatt->setChecked(false);
        }
    }
    if (!found) {
        for (QCheckBox* c : {chkBezeichnung, chkArtikelNr, chkBeschreibung, chkDatenblatt}) c->setChecked(false);
        for (QCheckBox* c : {chkBezeichnung, chkBeschreibung, chkDatenblatt}) c->setEnabled(false);
    }
    // An answer without a single price row cannot be accepted, even if description or part number
    // were found. Rows must therefore be added before this call.
    btnOK->setEnabled(lstPreise->topLevelItemCount() > 0);
}

QString TfrmWebShop::Masked(const QString& text) const { return LogSafe(text); }

QTreeWidgetItem* TfrmWebShop::TopNode(const QString& caption)
{
    auto* item = new QTreeWidgetItem(TVJSON, {caption});
    return item;
}

// A null parent makes a top-level node, which lets the recursive methods start at the root without
// a special case. The default image of -1 stores no kind.
QTreeWidgetItem* TfrmWebShop::Child(QTreeWidgetItem* parent, const QString& text, int image)
{
    auto* item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(TVJSON, {text});
    if (image >= 0) item->setData(0, kImageRole, image);
    return item;
}

// Turns the value into child nodes of `parent`. For {"a":[1,"x"]} the tree gets a node "a" with
// the nodes "0" and "1", and below these the leaves 1 and x. Array elements are captioned by their
// index from 0. Values pass through Masked, keys do not.
void TfrmWebShop::ShowJSONData_(QTreeWidgetItem* parent, const nlohmann::ordered_json& value, int depth)
{
    TTraceGuard trace(QStringLiteral("TfrmWebShop.ShowJSONData_") + QString::number(depth));
    auto image = [](const nlohmann::ordered_json& j) {
        if (j.is_object()) return 4;
        if (j.is_array()) return 5;
        if (j.is_null()) return 6;
        if (j.is_boolean()) return 7;
        if (j.is_number()) return 8;
        if (j.is_string()) return 9;
        return -1;
    };
    if (depth > 200) return;  // a hostile answer nested without end
    if (value.is_null()) {
        Child(parent, QStringLiteral("null"));
    } else if (value.is_array()) {
        int i = 0;
        for (const auto& e : value) {
            QTreeWidgetItem* c = Child(parent, QString::number(i++), image(e));
            ShowJSONData_(c, e, depth + 1);
        }
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            QTreeWidgetItem* c = Child(parent, QString::fromStdString(it.key()), image(it.value()));
            ShowJSONData_(c, it.value(), depth + 1);
        }
    } else {
        // Strings are taken out directly because dump() would wrap them in quotes and escape them;
        // numbers and booleans have no such extras.
        const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
        Child(parent, Masked(text));
        if (parent) parent->setData(0, Qt::UserRole, Masked(text));
    }
    if (parent) parent->setData(0, kImageRole, image(value));
}

// Adds one node per element: first its text, then its child elements, then its attributes. The
// kinds are those of ShowJSONData_: 4 as for an object, 9 as for a string when the element holds
// only text. The depth limit ends the recursion in the same way.
void TfrmWebShop::ShowXMLData_(QTreeWidgetItem* parent, TXMLItem* x, int depth)
{
    TTraceGuard trace(QStringLiteral("TfrmWebShop.ShowXMLData_") + QString::number(depth));
    if (!x || depth > 200) return;
    QTreeWidgetItem* node = Child(parent, x->Name(), 4);
    if (x->SubItemCount() == 0) {
        if (!x->Text().isEmpty()) {
            Child(node, Masked(x->Text()));
            node->setData(0, kImageRole, 9);
        }
    } else {
        if (!x->Text().isEmpty()) Child(node, Masked(x->Text()));
        for (int i = 0; i < x->SubItemCount(); ++i) ShowXMLData_(node, x->SubItem(i), depth + 1);
    }
    const TStringList& params = x->Params();
    for (int i = 0; i < params.Count(); ++i) {
        QTreeWidgetItem* a = Child(node, params.Names(i), 9);
        Child(a, Masked(params[i]));
    }
}

// The window grows by the panel plus the layout gap, so pnMain keeps its width: with a gap of 6
// that is 386 pixels, and hiding takes the same amount away.
void TfrmWebShop::spViewClick()
{
    const bool on = spView->isChecked();
    // Keeps the width from being changed a second time when the panel already has the wanted
    // state.
    if (on == pnJSON->isVisible()) return;
    const int w = kJsonPanelWidth + layout()->spacing();
    pnJSON->setVisible(on);
    resize(width() + (on ? w : -w), height());
}

// Prefers the article page that the Digi-Key answer delivered. Otherwise the address is looked up
// from supplier and order number at each click; when none is found the button is disabled until
// FormShow sets it again.
void TfrmWebShop::spGotoLiefOnlineClick()
{
    if (!ArtikelURL.isEmpty()) {
        OpenArticlePage(ArtikelURL, OpenLink, false);
        return;
    }
    LiefURL = GetUrlBestnr(db_, AdressID, OrderNrList.value(0));
    spGotoLiefOnline->setEnabled(!LiefURL.isEmpty());
    if (LiefURL.isEmpty()) return;
    OpenArticlePage(LiefURL, OpenLink, true);
}

// Opens the highlighted row, which need not be the checked one, so a link can be looked at before
// it is chosen.
void TfrmWebShop::spGotoDataOnlineClick()
{
    QTreeWidgetItem* item = lstDatenb->currentItem();
    if (!item || item->text(1).isEmpty()) return;
    OpenArticlePage(item->text(1), OpenLink, false);
}
