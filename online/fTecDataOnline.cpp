/*
 * Looks up an electronic part's technical data at Digi-Key, lets the user map supplier parameters
 * to the program's own field names, and stores the result in the variant's record.
 * TecDataWebLookup fills the form's inputs and shows it modally; showEvent starts a timer, whose
 * handler clears the old answer, queries, fills the grid and then decides which options may be
 * offered. The grid carries the state between steps: FillAnswer writes it, the overlaid combo box
 * edits its field column, and btnOKClick reads it back. The learned mapping from parameter ID to
 * field name is kept in a param row and reused for the next answer.
 */
#include "online/fTecDataOnline.h"

#include "common/HelpContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "online/uBrowserLinks.h"
#include "online/uOnlineSettings.h"
#include "online/uWebQuery.h"
#include "online/uWebabfrage.h"
#include "orders/uBestell.h"
#include "parts/uTecData.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using ojson = nlohmann::ordered_json;

// Set by the constructor and reset by the destructor. TecDataWebLookup reuses the instance found
// here instead of building a second form.
TfrmTecDataOnline* frmTecDataOnline = nullptr;
// The Digi-Key product query of the web shops, with its token and answer cache.
std::function<TfrmTecDataOnline::TAnswer(const QString&)> TfrmTecDataOnline::DigikeyQuery = [](const QString& nr) {
    TAnswer a;
    TWebabfrage& web = WebDigikey();
    // The order number goes into the shared web object before the query runs, and status and body
    // are read back from that same object afterwards.
    web.OrderNr = nr;
    a.Ok = DigikeyProductQuery();
    a.HTTPStatus = web.HTTPStatus;
    a.Body = web.Response.toStdString();
    // An error text from the query itself wins. Without one, an answer with a status other than
    // 200 gets a general message, but Ok stays true, so its body is still parsed and shown in the
    // raw tree.
    if (!web.ErrorText.isEmpty()) a.Error = web.ErrorText;
    else if (a.Ok && a.HTTPStatus != 200) a.Error = QStringLiteral("E: DigiKeyAPI no data (") + nr + QLatin1Char(')');
    return a;
};

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Gives an empty string for a non-object, a missing key or a JSON null, so callers can chain it
// without checks. Numbers and booleans come back as their JSON text, for example 12.5 as "12.5".
QString Str(const ojson& o, const char* key)
{
    if (!o.is_object()) return {};
    auto it = o.find(key);
    if (it == o.end()) return {};
    if (it->is_string()) return Q(it->get<std::string>());
    if (it->is_null()) return {};
    return Q(it->dump());
}

// The result points into the passed object and is valid only as long as that object lives. A
// member holding JSON null still gives a non-null pointer, which is why callers also test the
// type.
const ojson* Member(const ojson& o, const char* key)
{
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

}  // namespace

// Converts a supplier's text to the notation of the program's own field, using the unit in
// brackets in the field name. Whenever there is no unit or no usable number, the text comes back
// unchanged, so nothing the supplier sent is lost.
QString TfrmTecDataOnline::WertText(const QString& fieldName, const QString& value)
{
    int open = fieldName.indexOf(QLatin1Char('['));
    if (open < 0) open = fieldName.indexOf(QLatin1Char('('));
    if (open < 0) return value;
    int close = fieldName.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0) close = fieldName.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0) return value;
    // For "Spannung [V]" the brackets are at 9 and 11, so one character from position 10 is taken
    // and the unit is "V". Square brackets are tried before round ones.
    const QString unit = fieldName.mid(open + 1, close - open - 1);
    if (unit.isEmpty()) return value;

    // With the unit V, "10 V, 20 V" has "V, " at position 3 and is cut to "10 V". The unit has to
    // survive this cut because the next step removes it.
    QString s = value;
    // A list of values: the first one is taken.
    if (const int list = s.indexOf(unit + QStringLiteral(", ")); list >= 3) s.truncate(list + unit.size());
    if (const int u = s.indexOf(unit); u >= 0) s.remove(u, unit.size());
    // For the ohm sign as unit, the spelled-out forms are removed too. "Ohms" goes first, since
    // removing "Ohm" first would leave a stray "s": "10 kOhms" becomes "10 k", and "10k" once the
    // spaces are gone.
    if (unit == QString(QChar(0x2126))) {
        if (const int i = s.indexOf(QLatin1String("Ohms")); i >= 0) s.remove(i, 4);
        if (const int i = s.indexOf(QLatin1String("Ohm")); i >= 0) s.remove(i, 3);
    }
    if (const int i = s.indexOf(QChar(0x00B1)); i >= 0) s.remove(i, 1);
    s.remove(QLatin1Char(' '));
    const QString plain = ParseSIValue(s);
    bool ok = false;
    const double v = QString(plain).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || v == 0) return value;
    return FormatSIValue(plain, true);
}

TfrmTecDataOnline::TfrmTecDataOnline(QWidget* owner, TZConnection* db) : TForm(owner, QStringLiteral("frmTecDataOnline")), db_(db)
{
    frmTecDataOnline = this;
    SetCaption(QStringLiteral("Webabfrage technische Daten"));
    SetHelpContext(this, 1130);
    OrderNrList.clear();

    auto* outer = new QHBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splRoh"));
    outer->addWidget(split);
    auto* main = new QWidget(split);
    main->setObjectName(QStringLiteral("panMain"));
    auto* ml = new QVBoxLayout(main);
    ml->setContentsMargins(0, 0, 0, 0);

    panTop = new QWidget(main);
    panTop->setObjectName(QStringLiteral("panTop"));
    auto* g = new QGridLayout(panTop);
    g->setContentsMargins(0, 0, 0, 0);
    auto label = [&](const QString& t, QWidget* buddy) {
        auto* l = new QLabel(t, panTop);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    edLief = ReadOnlyEdit(panTop, "edLief");
    edBestNr = ReadOnlyEdit(panTop, "edBestNr");
    edHersteller = ReadOnlyEdit(panTop, "edHersteller");
    edHerstBez = ReadOnlyEdit(panTop, "edHerstBez");
    edLager = ReadOnlyEdit(panTop, "edLager");
    edLager->setMaximumWidth(110);
    edStatus = ReadOnlyEdit(panTop, "edStatus");
    spGotoLiefOnline = new QToolButton(panTop);
    spGotoLiefOnline->setObjectName(QStringLiteral("spGotoLiefOnline"));
    spGotoLiefOnline->setText(QStringLiteral("www"));
    spGotoLiefOnline->setToolTip(QStringLiteral("Gehe zu Homepage Lieferant"));
    chkHersteller = new QCheckBox(QStringLiteral("Als Hersteller"), panTop);
    chkHersteller->setObjectName(QStringLiteral("chkHersteller"));
    chkArtikelNr = new QCheckBox(QStringLiteral("Als ArtikelNr"), panTop);
    chkArtikelNr->setObjectName(QStringLiteral("chkArtikelNr"));
    lbStatus = new QLabel(panTop);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    auto flag = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, panTop);
        l->setObjectName(QLatin1String(name));
        l->setAutoFillBackground(true);
        l->setStyleSheet(QStringLiteral("background-color: #FFC0C0; padding: 1px 6px;"));  // $C0C0FF
        l->hide();
        return l;
    };
    lbEOL = flag("lbEOL", QStringLiteral("End of Life"));
    lbAbgek = flag("lbAbgek", QStringLiteral("Abgekündigt"));
    edStatus->setStyleSheet(QStringLiteral("background-color: #FFC0C0;"));
    edStatus->hide();

    g->addWidget(label(QStringLiteral("Lieferant:"), edLief), 0, 0);
    g->addWidget(edLief, 0, 1);
    g->addWidget(label(QStringLiteral("Bestell-Nr:"), edBestNr), 0, 2);
    auto* nr = new QHBoxLayout;
    nr->addWidget(edBestNr, 1);
    nr->addWidget(spGotoLiefOnline);
    g->addLayout(nr, 0, 3);
    g->addWidget(label(QStringLiteral("Hersteller:"), edHersteller), 1, 0);
    g->addWidget(edHersteller, 1, 1);
    g->addWidget(chkHersteller, 1, 2, 1, 2);
    g->addWidget(label(QStringLiteral("Hersteller Bez.:"), edHerstBez), 2, 0);
    g->addWidget(edHerstBez, 2, 1);
    g->addWidget(chkArtikelNr, 2, 2, 1, 2);
    g->addWidget(label(QStringLiteral("Im Lager:"), edLager), 3, 0);
    auto* st = new QHBoxLayout;
    st->addWidget(edLager);
    st->addWidget(lbStatus);
    st->addWidget(lbEOL);
    st->addWidget(lbAbgek);
    st->addStretch(1);
    g->addLayout(st, 3, 1, 1, 3);
    g->addWidget(edStatus, 4, 0, 1, 4);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 1);
    ml->addWidget(panTop);

    // Columns 0 to 2 hold the supplier's parameter ID, name and value; column 3 holds the
    // program's field name and column 4 the converted value. The other methods address the cells
    // by these numbers, so a change of order must be made in all of them.
    grdData = new QTableWidget(0, 5, main);
    grdData->setObjectName(QStringLiteral("grdData"));
    grdData->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Bezeichnung"), QStringLiteral("Wert"),
                                        QStringLiteral("TecData"), QStringLiteral("Wert")});
    grdData->verticalHeader()->hide();
    grdData->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    grdData->horizontalHeader()->setStretchLastSection(true);
    grdData->setColumnWidth(0, 70);
    grdData->setColumnWidth(1, 220);
    grdData->setColumnWidth(2, 190);
    grdData->setColumnWidth(3, 190);
    ml->addWidget(grdData, 1);

    // The combo box is a child of the viewport, not of the table, so the cell rectangle from
    // visualItemRect can be used directly as its geometry.
    cboVeTecData = new QComboBox(grdData->viewport());
    cboVeTecData->setObjectName(QStringLiteral("cboVeTecData"));
    cboVeTecData->setEditable(true);
    cboVeTecData->setInsertPolicy(QComboBox::NoInsert);
    // Quote characters never become part of a field name.
    cboVeTecData->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^'\"]*")), cboVeTecData));
    cboVeTecData->hide();

    auto* bottom = new QHBoxLayout;
    spView = new QToolButton(main);
    spView->setObjectName(QStringLiteral("spView"));
    spView->setText(QStringLiteral("➭"));
    spView->setToolTip(QStringLiteral("Rohdaten anzeigen"));
    spView->setCheckable(true);
    btnOK = new QPushButton(QStringLiteral("Daten übernehmen"), main);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // Stays disabled until TestArtikelNr has found something that can be stored.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), main);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    bottom->addWidget(spView);
    ml->addLayout(bottom);

    panRoh = new QWidget(split);
    panRoh->setObjectName(QStringLiteral("panRoh"));
    auto* rl = new QVBoxLayout(panRoh);
    rl->setContentsMargins(0, 0, 0, 0);
    TVJSON = new QTreeWidget(panRoh);
    TVJSON->setObjectName(QStringLiteral("TVJSON"));
    TVJSON->setHeaderHidden(true);
    rl->addWidget(TVJSON, 1);
    memDebug = new QPlainTextEdit(panRoh);
    memDebug->setObjectName(QStringLiteral("memDebug"));
    memDebug->setReadOnly(true);
    memDebug->setVisible(OnlineSettings().DebugMode > 0);
    rl->addWidget(memDebug);
    panRoh->hide();
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    tmrStart = new QTimer(this);
    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    // showEvent starts this timer instead of querying directly, so the event loop gets 200 ms to
    // bring up the window before the lookup occupies the thread.
    tmrStart->setInterval(200);
    tmrStart->setSingleShot(true);
    connect(tmrStart, &QTimer::timeout, this, [this] { CallGuarded([this] { tmrStartTimer(); }); });
    // The modal result is set after the save has returned. If btnOKClick throws, that line is not
    // reached and the dialog is not closed with mrOK.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        CallGuarded([this] {
            btnOKClick();
            SetModalResult(mrOK);
        });
    });
    SetButtonResult(btnCancel, mrCancel);
    connect(spView, &QToolButton::toggled, this, [this] { spViewClick(); });
    connect(spGotoLiefOnline, &QToolButton::clicked, this, [this] { CallGuarded([this] { spGotoLiefOnlineClick(); }); });
    connect(grdData, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { CallGuarded([this, row, col] { grdDataSelectEditor(row, col); }); });
    // A choice from the list and typed text arrive through different signals, and both may fire
    // for one edit. That does no harm, because cboVeTecDataChange ignores a text the cell already
    // has.
    connect(cboVeTecData, &QComboBox::textActivated, this, [this] { CallGuarded([this] { cboVeTecDataChange(); }); });
    connect(cboVeTecData->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { CallGuarded([this] { cboVeTecDataChange(); }); });
    // Return moves the current cell to the value column of the same row. That change of cell calls
    // grdDataSelectEditor, which hides the combo box.
    connect(cboVeTecData->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (editorRow_ >= 0) grdData->setCurrentCell(editorRow_, 4);
    });

    // Touches nearly all widgets, so it can run only after they have been created.
    ClearAnswer();
    resize(980, 600);
    QWidget::setTabOrder(grdData, btnOK);
    QWidget::setTabOrder(btnOK, btnCancel);
    FormCreated();
}

TfrmTecDataOnline::~TfrmTecDataOnline()
{
    // The check keeps the global pointer intact if another instance has registered itself in the
    // meantime.
    if (frmTecDataOnline == this) frmTecDataOnline = nullptr;
}

int TfrmTecDataOnline::DataRows() const { return grdData->rowCount(); }

// Brings the form back to the state before a lookup. The inputs set by the caller, such as order
// number, supplier and variant, are left alone.
void TfrmTecDataOnline::ClearAnswer()
{
    TVJSON->clear();
    edLager->clear();
    edHerstBez->clear();
    edHersteller->clear();
    lbStatus->clear();
    ArtikelURL.clear();
    lbEOL->hide();
    lbAbgek->hide();
    edStatus->hide();
    btnOK->setEnabled(false);
    // The editor is hidden and its row forgotten before the rows are removed, so a late signal
    // from the combo box finds no row to write to.
    cboVeTecData->hide();
    editorRow_ = -1;
    grdData->setRowCount(0);
    chkArtikelNr->setEnabled(false);
    chkHersteller->setEnabled(false);
    // 0 means that no matching manufacturer address is known; btnOKClick then leaves Adr_ID
    // untouched.
    HerstellerTag = 0;
}

void TfrmTecDataOnline::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window. Without this return they would start the lookup again and discard the user's edits
    // in the grid.
    if (e->spontaneous()) return;
    edStatus->hide();
    const QString nr = OrderNrList.value(0);
    // value(0) gives an empty string for an empty list, so no separate size check is needed.
    // TecDataWebLookup passes Typ -1 for suppliers other than Digi-Key, which ends in the error
    // lines below instead of a query.
    const bool start = !nr.isEmpty() && AdressID >= 1 && Typ >= 0;
    if (start) tmrStart->start();
    else {
        TVJSON->clear();
        if (AdressID < 1) TVJSON->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Error: AdressID is <= 0")}));
        if (nr.isEmpty()) TVJSON->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Error: OrderNr is empty")}));
        if (Typ < 0) TVJSON->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Error: Typ is < 0")}));
    }
    spGotoLiefOnline->setEnabled(start);
    edLief->setText(LiefName);
    edBestNr->setText(nr);
    edBestNr->setStyleSheet(OrderNrList.isEmpty() ? QStringLiteral("background-color: #FFA0A0;") : QString());
    edLief->setStyleSheet(AdressID == 0 ? QStringLiteral("background-color: #FFA0A0;") : QString());
}

void TfrmTecDataOnline::tmrStartTimer()
{
    tmrStart->stop();
    ClearAnswer();
    // TestArtikelNr has to follow the query, because it compares the manufacturer name and part
    // number that the answer has put into the edit fields.
    if (!OrderNrList.value(0).isEmpty() && AdressID == WebDigikey().AdrID) {
        AbfrageDigikey();
        TestArtikelNr();
    }
}

void TfrmTecDataOnline::AbfrageDigikey()
{
    TRACE(QStringLiteral("TfrmTecDataOnline.AbfrageDigikey"));
    // Override cursors are stacked in Qt, so this call needs its matching restoreOverrideCursor at
    // the end of the method.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const QString nr = OrderNrList.value(0);
    TAnswer a;
    if (DigikeyQuery) a = DigikeyQuery(nr);
    for (const QString& line : a.TreeMasked) TVJSON->addTopLevelItem(new QTreeWidgetItem({line}));
    if (!a.Error.isEmpty()) {
        edStatus->setText(a.Error);
        edStatus->show();
    } else if (!a.Ok) {
        edStatus->setText(QStringLiteral("E: DigiKeyAPI no answer (") + nr + QLatin1Char(')'));
        edStatus->show();
    }
    if (a.Ok) {
        // With exceptions switched off, malformed text yields a discarded value instead of a
        // throw, and the user sees a status message.
        const ojson j = ojson::parse(a.Body, nullptr, false);
        if (j.is_discarded()) {
            edStatus->setText(QStringLiteral("E: DigiKeyAPI no data (") + nr + QLatin1Char(')'));
            edStatus->show();
        } else {
            // The status is passed on because an answer other than 200 still goes into the raw
            // tree, while the product fields and the grid are filled for 200 alone.
            FillAnswer(a.HTTPStatus, j);
        }
    }
    QApplication::restoreOverrideCursor();
}

// Creates an item in all five cells, including empty ones, so that later code can set text in them
// without a null check. The value in column 4 is the only one that can be edited in place.
void TfrmTecDataOnline::AddRow(const QString& id, const QString& name, const QString& value)
{
    const int r = grdData->rowCount();
    grdData->setRowCount(r + 1);
    const QString texts[5] = {id, name, value, {}, {}};
    for (int c = 0; c < 5; ++c) {
        auto* it = new QTableWidgetItem(texts[c]);
        if (c != 4) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        grdData->setItem(r, c, it);
    }
}

void TfrmTecDataOnline::FillAnswer(int httpStatus, const ojson& answer)
{
    TRACE(QStringLiteral("TfrmTecDataOnline.FillAnswer"));
    // While this is set, cboVeTecDataChange ignores signals from the combo box, so it cannot write
    // into half-filled rows.
    filling_ = true;
    TStringList mapping;
    {
        auto q = CreateROQuery(db_);
        // This memo holds the mapping that TecDataSaveParam writes, with keys made of "ID" and the
        // parameter number. Parameter 123 is looked up as "ID123" and gives the field name chosen
        // earlier.
        q->SQL.SetText(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=43"));
        q->Open();
        if (!q->IsEmpty()) mapping.SetText(q->Fields(0)->AsString());
    }
    auto* root = new QTreeWidgetItem({QStringLiteral("JSON")});
    TVJSON->addTopLevelItem(root);
    ShowJSONData_(root, answer, 0);
    const ojson* product = Member(answer, "Product");
    if (httpStatus == 200 && product && product->is_object()) {
        const ojson& p = *product;
        ArtikelURL = Str(p, "ProductUrl");
        if (const ojson* n = Member(p, "QuantityAvailable"); n && n->is_number()) edLager->setText(Q(n->dump()));
        if (const ojson* s = Member(p, "ProductStatus"); s && s->is_object()) lbStatus->setText(Str(*s, "Status"));
        if (const ojson* params = Member(p, "Parameters"); params && params->is_array()) {
            for (const ojson& e : *params) {
                const int r = grdData->rowCount();
                AddRow({}, {}, {});
                // The row already exists at this point. An entry without a positive numeric ID
                // therefore leaves a blank row, which btnOKClick and TecDataSaveParam pass over
                // because its cells are empty.
                const ojson* pid = Member(e, "ParameterId");
                if (!pid || !pid->is_number() || pid->get<double>() <= 0) continue;
                const QString id = Q(pid->dump());
                grdData->item(r, 0)->setText(id);
                grdData->item(r, 1)->setText(Str(e, "ParameterText"));
                grdData->item(r, 2)->setText(Str(e, "ValueText"));
                const QString field = mapping.Values(QStringLiteral("ID") + id);
                if (!field.isEmpty()) {
                    grdData->item(r, 3)->setText(field);
                    // The unit comes from the field name, so conversion is possible only for a
                    // mapped parameter. Unmapped ones keep an empty column 4 until the user picks
                    // a field.
                    grdData->item(r, 4)->setText(WertText(field, grdData->item(r, 2)->text()));
                }
            }
        }
        if (const ojson* b = Member(p, "Discontinued"); b && b->is_boolean()) lbAbgek->setVisible(b->get<bool>());
        if (const ojson* b = Member(p, "EndOfLife"); b && b->is_boolean()) lbEOL->setVisible(b->get<bool>());
        if (const ojson* m = Member(p, "Manufacturer"); m && Member(*m, "Name")) edHersteller->setText(Str(*m, "Name"));
        edHerstBez->setText(Str(p, "ManufacturerProductNumber").trimmed());
        // Series, category and RoHS status are appended without an ID. The user can assign a field
        // to them, but the choice is not remembered, since TecDataSaveParam skips rows without an
        // ID.
        if (const ojson* s = Member(p, "Series")) {
            const QString name = Str(*s, "Name");
            if (!name.isEmpty()) AddRow({}, QStringLiteral("Serie"), name);
        }
        if (const ojson* c = Member(p, "Category")) {
            // Direct child categories are joined with slashes: "Resistors" with the child "Chip"
            // gives "Resistors/Chip". Deeper levels are not followed.
            QString cat = Str(*c, "Name");
            if (const ojson* kids = Member(*c, "ChildCategories"); kids && kids->is_array())
                for (const ojson& k : *kids) cat += QLatin1Char('/') + Str(k, "Name");
            if (!cat.isEmpty()) AddRow({}, QStringLiteral("Kategorie"), cat);
        }
        if (const ojson* c = Member(p, "Classifications")) {
            const QString rohs = Str(*c, "RohsStatus").trimmed();
            if (!rohs.isEmpty()) AddRow({}, QStringLiteral("RohsStatus"), rohs);
        }
    }
    filling_ = false;
}

// Works recursively: array elements become nodes numbered from 0, object members become nodes with
// their key, and a plain value becomes a leaf below its node. An empty array or object adds
// nothing. The depth serves the trace text alone.
void TfrmTecDataOnline::ShowJSONData_(QTreeWidgetItem* parent, const ojson& v, int depth)
{
    TRACE(QStringLiteral("TfrmTecDataOnline.ShowJSONData_") + QString::number(depth));
    if (v.is_null()) {
        parent->addChild(new QTreeWidgetItem({QStringLiteral("null")}));
    } else if (v.is_array()) {
        int i = 0;
        for (const ojson& e : v) {
            auto* n = new QTreeWidgetItem({QString::number(i++)});
            parent->addChild(n);
            ShowJSONData_(n, e, depth + 1);
        }
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            auto* n = new QTreeWidgetItem({Q(it.key())});
            parent->addChild(n);
            ShowJSONData_(n, it.value(), depth + 1);
        }
    } else {
        parent->addChild(new QTreeWidgetItem({v.is_string() ? Q(v.get<std::string>()) : Q(v.dump())}));
    }
}

void TfrmTecDataOnline::TestArtikelNr()
{
    TRACE(QStringLiteral("TfrmTecDataOnline.TestArtikelNr"));
    qint64 variantAdr = 0;
    // Without a variant there is nothing to compare with. The manufacturer box needs no handling
    // here, as ClearAnswer has already disabled it.
    if (VarianteID < 1) {
        chkArtikelNr->setEnabled(false);
        chkArtikelNr->setChecked(false);
    } else {
        auto q = CreateROQuery(db_);
        q->SQL.SetText(QStringLiteral("SELECT ID, ArtikelNr, Adr_ID FROM bauteilvariante WHERE ID= :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(VarianteID);
        q->Open();
        if (!q->IsEmpty()) {
            TField* art = q->FieldByName(QStringLiteral("ArtikelNr"));
            // The part number is offered when it differs from the stored one, but ticked in
            // advance only if the variant has none yet. An existing number is thus replaced only
            // after the user ticks the box.
            chkArtikelNr->setEnabled(art->AsString() != edHerstBez->text());
            chkArtikelNr->setChecked(art->IsNull());
            variantAdr = q->FieldByName(QStringLiteral("Adr_ID"))->AsLargeInt();
        }
        q->Close();
        // The one parameter L1 fills both comparisons. No wildcards are added, so the supplier's
        // manufacturer name has to match the short name or the company name as a whole.
        q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM adr WHERE Hersteller=1 AND ( Bezeichnung LIKE :L1 OR Firma LIKE :L1 )"));
        q->ParamByName(QStringLiteral("L1"))->SetValue(edHersteller->text());
        q->Open();
        chkHersteller->setEnabled(!q->IsEmpty());
        if (!q->IsEmpty()) {
            HerstellerTag = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            // Ticked in advance when the address found is not the one the variant already refers
            // to.
            chkHersteller->setChecked(HerstellerTag != variantAdr);
        } else {
            chkHersteller->setChecked(false);
            HerstellerTag = 0;
        }
    }
    spGotoLiefOnline->setEnabled(!ArtikelURL.isEmpty());
    // A box counts only if it is both ticked and enabled, since a disabled one may still carry a
    // tick. Grid rows alone are enough to allow saving, and read-only mode rules it out in any
    // case.
    btnOK->setEnabled(!AppContext().ReadOnlyMode &&
                      (DataRows() > 0 || (chkArtikelNr->isChecked() && chkArtikelNr->isEnabled()) ||
                       (chkHersteller->isChecked() && chkHersteller->isEnabled())));
}

// Offers the known field names except those already assigned to other rows, so that two parameters
// do not end up in one field. The current row's own field stays in the list, and the empty first
// entry lets the user remove an assignment.
QStringList TfrmTecDataOnline::FieldChoices(int row) const
{
    QStringList used;
    for (int r = 0; r < grdData->rowCount(); ++r)
        if (r != row && grdData->item(r, 3) && !grdData->item(r, 3)->text().isEmpty()) used << grdData->item(r, 3)->text();
    QStringList out{QString()};
    for (const QString& n : ReadTecDataDefs(db_))
        if (!n.isEmpty() && !used.contains(n, Qt::CaseInsensitive)) out << n;
    return out;
}

void TfrmTecDataOnline::grdDataSelectEditor(int row, int col)
{
    // Hiding comes before editorRow_ is reset, so an editingFinished raised by the loss of focus
    // can still store the typed text in its old row.
    cboVeTecData->hide();
    editorRow_ = -1;
    if (row < 0 || col != 3 || !grdData->item(row, 3)) return;
    const QSignalBlocker block(cboVeTecData);
    cboVeTecData->clear();
    cboVeTecData->addItems(FieldChoices(row));
    const QString current = grdData->item(row, 3)->text();
    // MatchFixedString ignores case here. A name that is not in the list is put into the edit line
    // instead, so that it is not lost when the cell is entered.
    const int i = cboVeTecData->findText(current, Qt::MatchFixedString);
    if (i >= 0) cboVeTecData->setCurrentIndex(i);
    else cboVeTecData->setEditText(current);
    editorRow_ = row;
    cboVeTecData->setGeometry(grdData->visualItemRect(grdData->item(row, 3)));
    cboVeTecData->show();
    cboVeTecData->setFocus();
}

void TfrmTecDataOnline::cboVeTecDataChange()
{
    const int row = editorRow_;
    if (filling_ || row < 0 || row >= grdData->rowCount() || !grdData->item(row, 3)) return;
    const QString field = cboVeTecData->currentText();
    // An unchanged field ends here, which also protects a value the user has edited by hand in
    // column 4 from being converted anew.
    if (grdData->item(row, 3)->text() == field) return;
    grdData->item(row, 3)->setText(field);
    // With an empty field name WertText finds no unit and returns the supplier's text, so column 4
    // is filled even though no field is assigned. btnOKClick ignores such a row.
    grdData->item(row, 4)->setText(WertText(field, grdData->item(row, 2)->text()));
}

void TfrmTecDataOnline::btnOKClick()
{
    TRACE(QStringLiteral("TfrmTecDataOnline.btnOKClick"));
    if (VarianteID <= 0) return;
    // A name that was typed but not yet confirmed is still only in the combo box; this brings it
    // into the grid before the cells are read.
    if (cboVeTecData->isVisible()) cboVeTecDataChange();
    grdData->setCurrentItem(nullptr);  // moving the current cell commits a pending edit

    // The variant and the parameter mapping are both written before the single Commit at the end.
    // The return for a variant that is not found leaves without committing.
    TTransactionGuard tx(db_);
    auto q = CreateQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT * FROM bauteilvariante WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(VarianteID);
    q->Open();
    if (q->IsEmpty()) return;
    q->Edit();
    if (chkArtikelNr->isEnabled() && chkArtikelNr->isChecked())
        q->FieldByName(QStringLiteral("ArtikelNr"))->SetAsString(edHerstBez->text());
    if (chkHersteller->isEnabled() && chkHersteller->isChecked() && HerstellerTag > 0)
        q->FieldByName(QStringLiteral("Adr_ID"))->SetAsInteger(HerstellerTag);

    // Old supplier lists go; the plain members stay.
    QVector<TTecDataAttr> attrs = ParseTecData(q->FieldByName(QStringLiteral("TecData"))->AsString()).Attributes;
    TTecDataArray list;
    bool withList = false;
    if (DataRows() > 0) {
        auto cell = [&](int r, int c) { return grdData->item(r, c) ? grdData->item(r, c)->text() : QString(); };
        // A field already present gets the new value, a new one is appended, and if two rows name
        // the same field the later one wins. Rows lacking field or value are skipped, so clearing
        // an assignment does not remove an attribute stored earlier.
        for (int r = 0; r < DataRows(); ++r) {
            const QString field = cell(r, 3), value = cell(r, 4);
            if (field.isEmpty() || value.isEmpty()) continue;
            const QString stored = TecDataStoreValue(value);
            auto hit = std::find_if(attrs.begin(), attrs.end(), [&](const TTecDataAttr& a) { return a.Name == field; });
            if (hit != attrs.end()) hit->Value = stored;
            else attrs.append({field, stored});
        }
        // Besides the mapped fields, the supplier's own names and values are kept unconverted as a
        // JSON list, even for rows without a field. ordered_json keeps ID, Name and Value in the
        // order they are set.
        ojson arr = ojson::array();
        for (int r = 0; r < DataRows(); ++r) {
            if (cell(r, 1).isEmpty() || cell(r, 2).isEmpty()) continue;
            ojson o = ojson::object();
            if (!cell(r, 0).isEmpty()) o["ID"] = cell(r, 0).toStdString();
            o["Name"] = cell(r, 1).toStdString();
            o["Value"] = cell(r, 2).toStdString();
            arr.push_back(o);
        }
        // The key is the supplier's name between dollar signs, so a supplier called ABC gives
        // "$ABC$".
        list.Key = QLatin1Char('$') + LiefName + QLatin1Char('$');
        list.Json = arr.dump();
        withList = true;
    }
    q->FieldByName(QStringLiteral("TecData"))->SetAsString(WriteTecData(attrs, withList ? &list : nullptr));
    q->Post();
    TecDataSaveParam();
    tx.Commit();
}

// Remembers the assignments for later lookups. btnOKClick calls it before its Commit, so the
// mapping belongs to the same transaction as the variant.
void TfrmTecDataOnline::TecDataSaveParam()
{
    TRACE(QStringLiteral("TfrmTecDataOnline.TecDataSaveParam"));
    if (DataRows() == 0) return;
    auto cell = [&](int r, int c) { return grdData->item(r, c) ? grdData->item(r, c)->text().trimmed() : QString(); };
    QStringList names;
    for (int r = 0; r < DataRows(); ++r)
        if (!cell(r, 3).isEmpty()) names << cell(r, 3);
    // Typed names that are not yet defined are passed on as well, as FieldChoices builds its list
    // from these definitions.
    AddTecDataDefs(db_, names);

    auto q = CreateQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=43"));
    q->Open();
    // The first save creates the parameter row; later ones edit it. Both ways leave the query in
    // an editing state, which ends below with either Post or Cancel.
    if (q->IsEmpty()) {
        q->Append();
        q->FieldByName(QStringLiteral("ParNr"))->SetAsInteger(43);
        q->FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("DigiKeyTecData"));
    } else {
        q->Edit();
    }
    TStringList map;
    map.SetText(q->FieldByName(QStringLiteral("ValMemo"))->AsString());
    bool changed = false;
    for (int r = 0; r < DataRows(); ++r) {
        const QString id = cell(r, 0);
        if (id.isEmpty()) continue;
        const QString key = QStringLiteral("ID") + id;
        // Comparing first avoids a needless write. Rows with an ID but no field take part too, so
        // clearing a field in the grid also clears the mapping remembered for that ID.
        if (map.Values(key) != cell(r, 3)) {
            map.SetValues(key, cell(r, 3));
            changed = true;
        }
    }
    if (changed) {
        q->FieldByName(QStringLiteral("ValMemo"))->SetAsString(map.Text());
        q->Post();
    } else {
        // Drops the opened edit, or the newly appended row if there was nothing to remember.
        q->Cancel();
    }
}

// The window grows by the width of the raw data panel, so the grid keeps its space: 980 becomes
// 1300 and returns to 980. The lower limit of 400 applies if the user has narrowed the window
// meanwhile.
void TfrmTecDataOnline::spViewClick()
{
    const int w = 320;
    if (spView->isChecked()) {
        panRoh->show();
        resize(width() + w, height());
    } else {
        panRoh->hide();
        resize(qMax(400, width() - w), height());
    }
}

void TfrmTecDataOnline::spGotoLiefOnlineClick()
{
    // The product page from the answer is preferred. Without it, the address is built from the
    // supplier and the order number, and the button is disabled if that yields nothing.
    if (!ArtikelURL.isEmpty()) {
        OpenWebLink(ArtikelURL);
        return;
    }
    const QString url = GetUrlBestnr(db_, AdressID, OrderNrList.value(0));
    spGotoLiefOnline->setEnabled(!url.isEmpty());
    if (url.isEmpty()) return;
    QString full = url;
    const QString lower = full.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        full.prepend(QStringLiteral("http://"));
    OpenWebLink(CompleteArticleURL(full));
}

// Returns the ID of the variant's Digi-Key supplier row, or 0 if the variant has none or the
// supplier is not set up. The result fits the supplierRow argument of TecDataWebLookup.
qint64 TecDataWebRow(TZConnection* db, qint64 variantId)
{
    if (!db || variantId <= 0) return 0;
    // An address ID of 0 means that the shop settings have not been loaded, so they are loaded on
    // first use.
    if (WebDigikey().AdrID == 0) InitWebshop(db);
    const qint64 supplier = WebDigikey().AdrID;
    if (supplier <= 0) return 0;
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT ID FROM bauteiladr WHERE BauteilVariante_ID= :V AND Adr_ID= :A"));
    q->ParamByName(QStringLiteral("V"))->SetValue(variantId);
    q->ParamByName(QStringLiteral("A"))->SetValue(supplier);
    q->Open();
    return q->IsEmpty() ? 0 : q->Fields(0)->AsLargeInt();
}

bool TecDataWebLookup(QWidget* owner, TZConnection* db, qint64 variantId, qint64 supplierRow)
{
    TRACE(QStringLiteral("TfrmTecDataShowInline.mnTecVWebClick"));
    // The pointer returned by new is not kept, because the constructor stores it in
    // frmTecDataOnline, which is read on the next line.
    if (!frmTecDataOnline) new TfrmTecDataOnline(owner, db);
    TfrmTecDataOnline* f = frmTecDataOnline;
    f->VarianteID = variantId;
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT b.*, a.Bezeichnung as ABez FROM bauteiladr b LEFT JOIN adr a ON (a.ID=b.Adr_ID) WHERE b.ID= :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(supplierRow);
    q->Open();
    // False means that nothing was stored: either the supplier row does not exist and no dialog
    // appears, or the user left the dialog without OK.
    if (q->IsEmpty()) return false;
    // These members must be set before ShowModal, because showEvent reads them to decide whether a
    // query starts. As the form is reused, values from the previous call would otherwise remain.
    f->AdressID = q->FieldByName(QStringLiteral("Adr_ID"))->AsLargeInt();
    f->OrderNrList = QStringList{q->FieldByName(QStringLiteral("BestellNr"))->AsString()};
    f->LiefName = q->FieldByName(QStringLiteral("ABez"))->AsString();
    // The comparison relies on the shop's address ID being loaded already; TecDataWebRow sees to
    // that when it is called first.
    f->Typ = f->AdressID == WebDigikey().AdrID ? 2 : -1;
    q->Close();
    return f->ShowModal() == mrOK;
}
