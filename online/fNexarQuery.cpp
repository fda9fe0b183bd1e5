/*
 * Searches a web service for the prices of a part number and stores the ticked price tiers as
 * supplier rows of one part variant. A search empties the window, makes sure there is an access
 * token, posts the GraphQL query and keeps the parsed reply in answer_. From there each choice
 * feeds the next list: part, then sellers, then prices, and OK writes the ticked prices to the
 * database. parts_ holds bare pointers into answer_, and the list rows hold indexes into it, so
 * they must be rebuilt whenever answer_ changes. filling_ is raised while code fills the lists, so
 * that their change signals do not start a refill.
 */
#include "online/fNexarQuery.h"

#include "common/HelpContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "online/uBrowserLinks.h"
#include "online/uHttp.h"
#include "online/uOnlineSettings.h"
#include "online/uSecret.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QShowEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using ojson = nlohmann::ordered_json;

// Points to the window built last. The constructor sets it, and the destructor clears it only if
// it still points to the window being destroyed.
TfrmNexarQuery* frmNexarQuery = nullptr;

namespace {

constexpr TColor kLogColor = 0xC0C0FF;

// The search text and currency travel as GraphQL variables, never inside the query text.
const char* const kQuery =
    "query pricingByVolumeLevels($q: String!, $currency: String!) {\n"
    "  supSearchMpn(currency: $currency, q: $q, limit: 5) {\n"
    "    hits\n"
    "    results {\n"
    "      part {\n"
    "        mpn\n"
    "        totalAvail\n"
    "        sellers {\n"
    "          company {\n"
    "            name\n"
    "          }\n"
    "          offers {\n"
    "            sku\n"
    "            updated\n"
    "            inventoryLevel\n"
    "            onOrderQuantity\n"
    "            moq\n"
    "            clickUrl\n"
    "            packaging\n"
    "            factoryPackQuantity\n"
    "            orderMultiple\n"
    "            multipackQuantity\n"
    "            prices {\n"
    "              quantity\n"
    "              convertedPrice\n"
    "              convertedCurrency\n"
    "            }\n"
    "          }\n"
    "        }\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n";

// nlohmann::json keeps its strings as UTF-8, which is what fromStdString expects, so umlauts in
// names survive.
QString NexarText(const std::string& s) { return QString::fromStdString(s); }

// Accepts a null pointer and values that are no object and returns nullptr for them. Calls can
// therefore be nested to walk down a reply without a check at each level; a missing step simply
// comes out as nullptr at the end.
const ojson* NexarMember(const ojson* o, const char* key)
{
    if (!o || !o->is_object()) return nullptr;
    auto it = o->find(key);
    return it == o->end() ? nullptr : &*it;
}

// Gives strings without their JSON quotes and other values as JSON text, so the number 2500
// becomes "2500". A missing member and a JSON null both become an empty string.
QString Text(const ojson* v)
{
    if (!v || v->is_null()) return {};
    return v->is_string() ? NexarText(v->get<std::string>()) : NexarText(v->dump());
}

// The nested lookup yields an empty name when the company or its name is missing; the seller list
// leaves such sellers out.
QString CompanyName(const ojson& seller) { return Text(NexarMember(NexarMember(&seller, "company"), "name")).trimmed(); }

// An offer counts only with a non-empty price array. FillResult uses this to decide whether a part
// is offered for choice, and the seller list uses it to decide whether a seller gets a row.
bool HasPrices(const ojson& offer)
{
    const ojson* p = NexarMember(&offer, "prices");
    return p && p->is_array() && !p->empty();
}

// Current local time as a number of days, the unit in which the token expiry is kept and stored.
// One second is 1/86400 of this unit.
double NowDays() { return DateTimeToFloat(QDateTime::currentDateTime()); }

// Shared setup of the seller and the price list. Sorting stays off because the order of the rows
// is decided by the code that fills them; the check boxes come from the flags set on each row.
QTreeWidget* CheckList(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTreeWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setHeaderLabels(headers);
    t->setRootIsDecorated(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSortingEnabled(false);
    return t;
}

// Writes four decimals and then drops trailing zeros, but keeps at least two places. 1.5 goes from
// "1.5000" to "1.50", 12 becomes "12.00", and 0.1234 stays as it is.
QString PriceText(double v)
{
    // "0.00##"
    QString s = QString::number(v, 'f', 4);
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char('.')) < s.size() - 3) s.chop(1);
    return s;
}

}  // namespace

// Builds the controls first, then sets the address query and connects the signals, and calls Clear
// at the end, when every control it touches exists. The database may be missing or not connected;
// the address query then stays closed and AdrId answers 0 for each name.
TfrmNexarQuery::TfrmNexarQuery(QWidget* owner, TZConnection* db)
    : TForm(owner, QStringLiteral("frmNexarQuery")), db_(db), qAdr(CreateROQuery(db))
{
    frmNexarQuery = this;
    SetCaption(QStringLiteral("Nexar Webabfrage"));
    SetHelpContext(this, 1260);

    auto* outer = new QHBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split);
    auto* main = new QWidget(split);
    main->setObjectName(QStringLiteral("panMain"));
    auto* ml = new QVBoxLayout(main);
    ml->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    auto* lbSuche = new QLabel(QStringLiteral("Suche:"), main);
    cboSuche = new QComboBox(main);
    cboSuche->setObjectName(QStringLiteral("cboSuche"));
    cboSuche->setEditable(true);
    cboSuche->setInsertPolicy(QComboBox::NoInsert);
    cboSuche->setMinimumWidth(220);
    lbSuche->setBuddy(cboSuche);
    spSuche = new QToolButton(main);
    spSuche->setObjectName(QStringLiteral("spSuche"));
    spSuche->setText(QStringLiteral("Suche"));
    spSuche->setToolTip(QStringLiteral("Start Nexar Suche"));
    cboCurrency = new QComboBox(main);
    cboCurrency->setObjectName(QStringLiteral("cboCurrency"));
    // The two entries are only suggestions. Another code of up to three characters can be typed,
    // and SearchBody sends it as it stands.
    cboCurrency->setEditable(true);
    cboCurrency->addItems({QStringLiteral("EUR"), QStringLiteral("USD")});
    cboCurrency->lineEdit()->setMaxLength(3);
    cboCurrency->setCurrentIndex(0);
    auto* lbMenge = new QLabel(QStringLiteral("Max Ab Menge:"), main);
    cboMengeMax = new QComboBox(main);
    cboMengeMax->setObjectName(QStringLiteral("cboMengeMax"));
    cboMengeMax->addItems({QStringLiteral("alle"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("25"),
                           QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("500"), QStringLiteral("1000"),
                           QStringLiteral("5000"), QStringLiteral("10000")});
    cboMengeMax->setToolTip(QStringLiteral("Begrenzung der \"Ab Menge\""));
    lbMenge->setBuddy(cboMengeMax);
    auto* lbTreffer = new QLabel(QStringLiteral("Treffer:"), main);
    lbHits = new QLabel(QStringLiteral("n.v."), main);
    lbHits->setObjectName(QStringLiteral("lbHits"));
    spRoh = new QToolButton(main);
    spRoh->setObjectName(QStringLiteral("spRoh"));
    spRoh->setText(QStringLiteral("➭"));
    spRoh->setToolTip(QStringLiteral("Rohdaten anzeigen"));
    spRoh->setCheckable(true);
    top->addWidget(lbSuche);
    top->addWidget(cboSuche, 1);
    top->addWidget(spSuche);
    top->addWidget(cboCurrency);
    top->addSpacing(12);
    top->addWidget(lbMenge);
    top->addWidget(cboMengeMax);
    top->addSpacing(12);
    top->addWidget(lbTreffer);
    top->addWidget(lbHits);
    top->addStretch(1);
    top->addWidget(spRoh);
    ml->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QWidget(main);
    left->setObjectName(QStringLiteral("panLeft"));
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    rgBez = new QGroupBox(QStringLiteral("Bezeichnung"), left);
    rgBez->setObjectName(QStringLiteral("rgBez"));
    rgBezLayout_ = new QVBoxLayout(rgBez);
    // The buttons in this group get the index of their search result as id. SelectedPart relies on
    // that to get from the checked button to the entry in parts_.
    rgBezButtons = new QButtonGroup(rgBez);
    rgBezButtons->setExclusive(true);
    ll->addWidget(rgBez);
    auto* lbLief = new QLabel(QStringLiteral("Lieferanten"), left);
    ll->addWidget(lbLief);
    auto* sel = new QHBoxLayout;
    lstAdr = CheckList(left, "lstAdr", {QStringLiteral("Lieferant"), QStringLiteral("Bestand")});
    lstAdr->setColumnWidth(0, 170);
    auto* chks = new QVBoxLayout;
    chkNone = new QCheckBox(left);
    chkNone->setObjectName(QStringLiteral("chkNone"));
    chkNone->setToolTip(QStringLiteral("Anwahl: keine"));
    chkAdr = new QCheckBox(left);
    chkAdr->setObjectName(QStringLiteral("chkAdr"));
    chkAdr->setToolTip(QStringLiteral("Anwahl: mit hinterlegter Adresse"));
    chkAdr->setTristate(true);
    chkAll = new QCheckBox(left);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    chkAll->setToolTip(QStringLiteral("Anwahl: alle"));
    chks->addWidget(chkNone);
    chks->addWidget(chkAdr);
    chks->addWidget(chkAll);
    chks->addStretch(1);
    sel->addWidget(lstAdr, 1);
    sel->addLayout(chks);
    ll->addLayout(sel, 1);
    btnAdrAdd = new QPushButton(QStringLiteral("Lieferant anlegen (Adresse)"), left);
    btnAdrAdd->setObjectName(QStringLiteral("btnAdrAdd"));
    // Stays disabled until a seller without a supplier address becomes the current row; the
    // handler of currentItemChanged below decides this.
    btnAdrAdd->setEnabled(false);
    ll->addWidget(btnAdrAdd);
    left->setMinimumWidth(300);
    body->addWidget(left, 2);

    auto* right = new QVBoxLayout;
    auto* ph = new QHBoxLayout;
    ph->addWidget(new QLabel(QStringLiteral("Preise"), main));
    ph->addStretch(1);
    spGotoLiefOnline = new QToolButton(main);
    spGotoLiefOnline->setObjectName(QStringLiteral("spGotoLiefOnline"));
    spGotoLiefOnline->setText(QStringLiteral("www"));
    spGotoLiefOnline->setToolTip(QStringLiteral("Gehe zu Homepage Lieferant"));
    ph->addWidget(spGotoLiefOnline);
    right->addLayout(ph);
    lstPreis = CheckList(main, "lstPreis",
                         {QStringLiteral("Lieferant"), QStringLiteral("Bestellnummer"), QStringLiteral("Ab Menge"),
                          QStringLiteral("Preis")});
    lstPreis->setColumnWidth(0, 170);
    lstPreis->setColumnWidth(1, 170);
    lstPreis->setColumnWidth(2, 80);
    right->addWidget(lstPreis, 1);
    body->addLayout(right, 3);
    ml->addLayout(body, 1);

    // Never shown by this code, but not just a copy: SearchBody takes the query text it sends from
    // this field.
    memQuery = new QPlainTextEdit(main);
    memQuery->setObjectName(QStringLiteral("memQuery"));
    memQuery->setReadOnly(true);
    memQuery->setPlainText(QString::fromUtf8(kQuery));
    memQuery->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("Übernehmen"), main);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), main);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    ml->addLayout(bottom);

    panRoh = new QWidget(split);
    panRoh->setObjectName(QStringLiteral("panRoh"));
    auto* rl = new QVBoxLayout(panRoh);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new QLabel(QStringLiteral("Rohdaten"), panRoh));
    tvRoh = new QTreeWidget(panRoh);
    tvRoh->setObjectName(QStringLiteral("tvRoh"));
    tvRoh->setHeaderHidden(true);
    tvRoh->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rl->addWidget(tvRoh, 1);
    panRoh->hide();

    // These are the columns AdrId needs: three names to search in, the supplier flag and the ID.
    // Without a connection the query is opened later, by showEvent.
    qAdr->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, Firma, Name, Lieferant FROM adr WHERE ID_ID IS NULL"));
    if (db_ && db_->Connected()) qAdr->Open();

    connect(spSuche, &QToolButton::clicked, this, [this] { CallGuarded([this] { spSucheClick(); }); });
    connect(cboSuche->lineEdit(), &QLineEdit::returnPressed, this, [this] { CallGuarded([this] { spSucheClick(); }); });
    // A change of choice toggles two buttons, the old one off and the new one on. Only the "on"
    // signal is used, so the seller list is built once per change.
    connect(rgBezButtons, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on && !filling_) CallGuarded([this] { rgBezSelectionChanged(); });
    });
    // Column 0 carries the check box. Ticking a seller by hand rebuilds the prices at once, while
    // ticks set by code under filling_ are ignored here, because that code calls FillPrices itself
    // when it is done.
    connect(lstAdr, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int col) {
        if (col == 0 && !filling_) CallGuarded([this] { FillPrices(); });
    });
    // AdrId gives 0 both for an unknown name and for an address not marked as supplier, and the
    // button serves both cases. Clearing the list leaves no current row, which disables the button
    // too.
    connect(lstAdr, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
        btnAdrAdd->setEnabled(cur && AdrId(cur->text(0)) < 1);
    });
    // activated is sent only for a choice by the user, not when code changes the index.
    connect(cboMengeMax, &QComboBox::activated, this, [this](int) { CallGuarded([this] { FillPrices(); }); });
    // The three boxes use clicked and not toggled. Their handlers set the box state themselves,
    // and with toggled that would call them again.
    connect(chkNone, &QCheckBox::clicked, this, [this] { CallGuarded([this] { chkNoneChange(); }); });
    connect(chkAdr, &QCheckBox::clicked, this, [this] { CallGuarded([this] { chkAdrChange(); }); });
    connect(chkAll, &QCheckBox::clicked, this, [this] { CallGuarded([this] { chkAllChange(); }); });
    connect(btnAdrAdd, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnAdrAddClick(); }); });
    connect(spGotoLiefOnline, &QToolButton::clicked, this, [this] { CallGuarded([this] { spGotoLiefOnlineClick(); }); });
    connect(lstPreis, &QTreeWidget::itemDoubleClicked, this, [this] { CallGuarded([this] { spGotoLiefOnlineClick(); }); });
    connect(spRoh, &QToolButton::toggled, this, [this] { spRohClick(); });
    // mrOK is set after the rows have been written. If btnOKClick throws, this line is not reached
    // and the window does not close with OK.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        CallGuarded([this] {
            btnOKClick();
            SetModalResult(mrOK);
        });
    });
    SetButtonResult(btnCancel, mrCancel);

    resize(1000, 600);
    QWidget::setTabOrder(cboSuche, spSuche);
    QWidget::setTabOrder(spSuche, cboCurrency);
    QWidget::setTabOrder(cboCurrency, cboMengeMax);
    QWidget::setTabOrder(cboMengeMax, lstAdr);
    QWidget::setTabOrder(lstAdr, lstPreis);
    QWidget::setTabOrder(lstPreis, btnOK);
    QWidget::setTabOrder(btnOK, btnCancel);
    Clear();
    FormCreated();
}

TfrmNexarQuery::~TfrmNexarQuery()
{
    // A second window may have taken over the global pointer in the meantime; its entry must not
    // be wiped by the end of the first.
    if (frmNexarQuery == this) frmNexarQuery = nullptr;
}

// Rereads the addresses each time the program shows the window, so that suppliers added elsewhere
// are recognised. Spontaneous show events come from the window system, for example after
// minimising, and do not cause a database query. If the query could not be opened in the
// constructor, this is the second chance.
void TfrmNexarQuery::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    if (!e->spontaneous() && qAdr->Active()) qAdr->Refresh();
    else if (!e->spontaneous() && db_ && db_->Connected()) qAdr->Open();
}

// Brings the window back to the state before a search. The pointers in parts_ go before answer_ is
// replaced, because they point into it and would dangle afterwards.
void TfrmNexarQuery::Clear()
{
    filling_ = true;
    parts_.clear();
    tvRoh->clear();
    // buttons() returns a list of its own, so removing entries from the group inside the loop does
    // not disturb the iteration. Deleting a button also takes it out of the layout.
    for (QAbstractButton* b : rgBezButtons->buttons()) {
        rgBezButtons->removeButton(b);
        delete b;
    }
    lstAdr->clear();
    lstPreis->clear();
    btnAdrAdd->setEnabled(false);
    lbHits->setText(QStringLiteral("n.v."));
    answer_ = ojson();
    filling_ = false;
}

// Adds a search suggestion unless it is empty or already listed. The comparison is exact, so
// "bc547" and "BC547" are two entries.
void TfrmNexarQuery::AddSuchString(const QString& text)
{
    if (text.isEmpty() || cboSuche->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    cboSuche->addItem(text);
}

// Leaves a token in AccessToken, or leaves it empty when none can be had; the caller tests the
// field because there is no return value. The row of param with ParNr 41 supplies the login and
// also serves as store for the token, so a token still valid there is used before a new one is
// requested.
void TfrmNexarQuery::GetAccessToken()
{
    TRACE(QStringLiteral("TfrmNexarQuery.GetAccessToken"));
    auto q = CreateQuery(db_);
    q->SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=41"));
    q->Open();
    // ValText holds the client id and the protected secret, separated by "|". A missing row gives
    // an empty list, and value() then returns empty strings instead of reading past the end.
    const QStringList items = q->IsEmpty() ? QStringList() : q->FieldByName(QStringLiteral("ValText"))->AsString().split(QLatin1Char('|'));
    const QString id = items.value(0), secret = items.size() >= 2 ? RevealSecret(items.value(1)) : QString();
    if (items.size() < 2 || id.isEmpty() || secret.isEmpty()) {
        AccessToken.clear();
        ErrMsgLog(QStringLiteral("E: Nexar parameter error"), 0, kLogColor);
        return;
    }
    const double expiry = q->FieldByName(QStringLiteral("ValFloat"))->AsFloat();
    const QString cached = RevealSecret(q->FieldByName(QStringLiteral("ValMemo"))->AsString());
    // The stored expiry already has a margin taken off, so a plain comparison is enough. An empty
    // text, as after a failed decoding, leads to a new request even before the expiry.
    if (NowDays() < expiry && !cached.isEmpty()) {
        AccessToken = cached;
        AccessTokenExpiry = expiry;
        return;
    }
    THttpRequest r;
    r.Method = "POST";
    r.Url = QUrl(OnlineSettings().NexarTokenURL);
    r.Headers = {{"accept", "*/*"}};
    r.UserAgent = "curl/7.81.0";
    r.ContentType = "application/x-www-form-urlencoded";
    r.Body = FormBody({{QStringLiteral("grant_type"), QStringLiteral("client_credentials")},
                       {QStringLiteral("client_id"), id},
                       {QStringLiteral("client_secret"), secret},
                       {QStringLiteral("scope"), QStringLiteral("supply.domain")}});
    // A failed request ends without a message here; spSucheClick reports that there is no token.
    const THttpResponse a = HttpSend(r);
    if (!a.Arrived || a.Status != 200) return;
    // With exceptions switched off, text that is not JSON gives a discarded value. That is no
    // object, so the lookup of the token returns nullptr and the method ends below.
    const ojson j = ojson::parse(a.Body.toStdString(), nullptr, false);
    const ojson* token = NexarMember(&j, "access_token");
    if (!token || !token->is_string() || token->get<std::string>().empty()) return;
    AccessToken = NexarText(token->get<std::string>());
    const ojson* expires = NexarMember(&j, "expires_in");
    // The token is treated as expired 120 seconds early, so it does not run out during a search.
    // An expires_in of 86400 gives 86280 / 86400 = 0.99861 days. Without a number in the reply the
    // same value is assumed, one day less two minutes.
    AccessTokenExpiry = expires && expires->is_number() ? NowDays() + (expires->get<double>() - 120) / 86400.0
                                                        : NowDays() + 0.9986111111111111;
    // The row is known to exist here, because an empty result has already ended the method above.
    // The token is written in protected form, matching RevealSecret when it is read back.
    q->Edit();
    q->FieldByName(QStringLiteral("ValMemo"))->SetAsString(ProtectSecret(AccessToken));
    q->FieldByName(QStringLiteral("ValFloat"))->SetAsFloat(AccessTokenExpiry);
    q->Post();
}

// Builds the JSON body from the query field and the two input boxes. dump() escapes quotes and
// backslashes, so a search text such as 3/4" cannot break the JSON.
QByteArray TfrmNexarQuery::SearchBody() const
{
    ojson body = ojson::object();
    body["query"] = memQuery->toPlainText().toStdString();
    body["variables"] = ojson::object();
    body["variables"]["q"] = cboSuche->currentText().toStdString();
    body["variables"]["currency"] = cboCurrency->currentText().toStdString();
    return QByteArray::fromStdString(body.dump());
}

// Runs one complete search. The old result is removed first, so after a failure the window is
// empty and does not show prices of the previous part under the new search text.
void TfrmNexarQuery::spSucheClick()
{
    TRACE(QStringLiteral("TfrmNexarQuery.spSucheClick"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor in its destructor, which covers the early returns below as well as
    // exceptions. Overrides are stacked in Qt, so each set needs exactly one restore.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    Clear();
    // Only the copy in memory is dropped. GetAccessToken then looks at the stored one first and
    // asks the service only if that has expired too.
    if (NowDays() > AccessTokenExpiry) AccessToken.clear();
    if (AccessToken.isEmpty()) GetAccessToken();
    if (AccessToken.isEmpty()) {
        ErrMsgLog(QStringLiteral("E: Nexar cannot receive AccessToken"), 0, kLogColor);
        return;
    }
    THttpRequest r;
    r.Method = "POST";
    r.Url = QUrl(OnlineSettings().NexarApiURL);
    r.Headers = {{"accept", "*/*"}, {"Authorization", "Bearer " + AccessToken.toUtf8()}};
    r.UserAgent = "curl/7.81.0";
    r.ContentType = "application/json";
    r.Body = SearchBody();
    const THttpResponse a = HttpSend(r);
    // The status code is not examined. A refusal with a JSON body appears in the raw data tree,
    // and FillResult then logs which member is missing.
    if (!a.Arrived) return;
    answer_ = ojson::parse(a.Body.toStdString(), nullptr, false);
    // Unreadable text becomes a JSON null, which can be displayed and walked like any other value:
    // the tree shows "null" and FillResult reports "data".
    if (answer_.is_discarded()) answer_ = ojson();
    ShowJSONData(nullptr, answer_, 0);
    FillResult(answer_);
}

// Calls itself for each nested value. Array indexes and object keys become nodes, and the value
// hangs below as a child, so {"hits":3} gives a node "hits" with the child "3". A null parent
// means the top level; depth serves only the trace text.
void TfrmNexarQuery::ShowJSONData(QTreeWidgetItem* parent, const ojson& v, int depth)
{
    TRACE(QStringLiteral("TfrmWebShop.ShowJSONData_") + QString::number(depth));
    auto add = [&](const QString& text) {
        auto* n = new QTreeWidgetItem({text});
        if (parent) parent->addChild(n);
        else tvRoh->addTopLevelItem(n);
        return n;
    };
    if (v.is_null()) {
        add(QStringLiteral("null"));
    } else if (v.is_array()) {
        int i = 0;
        for (const ojson& e : v) ShowJSONData(add(QString::number(i++)), e, depth + 1);
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) ShowJSONData(add(NexarText(it.key())), it.value(), depth + 1);
    } else {
        add(Text(&v));
    }
}

// Turns a reply into the choice of parts. It keeps its own copy in answer_, since parts_ must
// point to something that outlives the call; when the argument is answer_ itself, no copy is made.
// The checks go down level by level, and the first missing one is logged by name and ends the
// method with empty lists.
void TfrmNexarQuery::FillResult(const ojson& answer)
{
    TRACE(QStringLiteral("TfrmNexarQuery.FillResult"));
    if (&answer != &answer_) answer_ = answer;
    filling_ = true;
    parts_.clear();
    for (QAbstractButton* b : rgBezButtons->buttons()) {
        rgBezButtons->removeButton(b);
        delete b;
    }
    lstAdr->clear();
    lstPreis->clear();
    btnAdrAdd->setEnabled(false);
    // Must be lowered before a button is checked further down, otherwise the handler would ignore
    // the signal and the seller list would stay empty.
    filling_ = false;
    auto wrong = [](const char* what) {
        ErrMsgLog(QStringLiteral("E: Nexar wrong data received \"") + QLatin1String(what) + QLatin1Char('"'), 0, kLogColor);
    };
    const ojson* data = NexarMember(&answer_, "data");
    if (!data) return wrong("data");
    const ojson* search = NexarMember(data, "supSearchMpn");
    if (!search) return wrong("supSearchMpn");
    const ojson* hits = NexarMember(search, "hits");
    if (!hits) {
        lbHits->setText(QStringLiteral("n.v."));
        return wrong("hits");
    }
    lbHits->setText(hits->is_number() ? QString::number(hits->get<qint64>()) : QStringLiteral("n.v."));
    // No hits is handled like a wrong reply: it is logged, and the label shows the 0 set just
    // above.
    if (!hits->is_number() || hits->get<double>() <= 0) return wrong("hits");
    const ojson* results = NexarMember(search, "results");
    if (!results || !results->is_array()) return wrong("results");
    QRadioButton* chosen = nullptr;
    for (size_t i = 0; i < results->size(); ++i) {
        const ojson* part = NexarMember(&(*results)[i], "part");
        // Each result gets an entry, even a null one, so that the position in parts_ equals the
        // position in the reply. With results 0, 1 and 2, of which 1 has no prices, the buttons
        // carry the ids 0 and 2 and still find their parts.
        parts_.push_back(part);
        const ojson* sellers = NexarMember(part, "sellers");
        bool counts = false;
        if (sellers && sellers->is_array())
            for (const ojson& s : *sellers) {
                const ojson* offers = NexarMember(&s, "offers");
                if (offers && offers->is_array())
                    for (const ojson& o : *offers) counts = counts || HasPrices(o);
            }
        if (!counts) continue;
        const QString mpn = Text(NexarMember(part, "mpn"));
        auto* rb = new QRadioButton(mpn, rgBez);
        rb->setObjectName(QStringLiteral("rgBez_%1").arg(i));
        rgBezLayout_->addWidget(rb);
        rgBezButtons->addButton(rb, int(i));
        // Only a part number equal to the search text, apart from case, is chosen automatically.
        // If several match, the last one wins; if none does, the lists wait for a click by the
        // user.
        if (mpn.compare(cboSuche->currentText(), Qt::CaseInsensitive) == 0) chosen = rb;
    }
    if (chosen) chosen->setChecked(true);  // runs the seller list
    // Room for every entry, at most half the left side.
    rgBez->setMaximumHeight(qMax(80, rgBez->parentWidget()->height() / 2));
}

// checkedId is -1 when no button is checked, which gives nullptr. The pointer is valid only until
// answer_ is replaced.
const ojson* TfrmNexarQuery::SelectedPart() const
{
    const int i = rgBezButtons->checkedId();
    return i >= 0 && size_t(i) < parts_.size() ? parts_[size_t(i)] : nullptr;
}

// Returns the ID of the supplier address with this name, or 0. The columns are tried in the given
// order and the first hit decides: if it is not marked as supplier the result is 0, and the
// remaining columns are not searched. Locate moves the current record of qAdr, so callers must not
// rely on its position.
qint64 TfrmNexarQuery::AdrId(const QString& name)
{
    if (!qAdr->Active() || name.isEmpty()) return 0;
    for (const char* col : {"Bezeichnung", "Firma", "Name"})
        if (qAdr->Locate(QLatin1String(col), name, loCaseInsensitive))
            return qAdr->FieldByName(QStringLiteral("Lieferant"))->AsLargeInt() == 0 ? 0
                                                                                      : qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    return 0;
}

// Builds the seller list for the chosen part and then the prices. A seller gets one row if it has
// a name and at least one offer with prices and an order number. Sellers with a supplier address
// are ticked and come first.
void TfrmNexarQuery::rgBezSelectionChanged()
{
    TRACE(QStringLiteral("TfrmNexarQuery.rgBezSelectionChanged"));
    filling_ = true;
    lstAdr->clear();
    lstPreis->clear();
    const ojson* part = SelectedPart();
    if (part) {
        const ojson* sellers = NexarMember(part, "sellers");
        auto wrong = [](const char* what) {
            ErrMsgLog(QStringLiteral("E: Nexar wrong data received \"") + QLatin1String(what) + QLatin1Char('"'), 0, kLogColor);
        };
        if (!sellers || !sellers->is_array()) wrong("sellers");
        else if (sellers->empty()) wrong("sellers=0");
        else {
            struct TRow {
                QString name, stock;
                int index;
                bool ticked;
            };
            std::vector<TRow> rows;
            for (size_t j = 0; j < sellers->size(); ++j) {
                const ojson& s = (*sellers)[j];
                const QString name = CompanyName(s);
                if (name.isEmpty()) continue;
                const ojson* offers = NexarMember(&s, "offers");
                if (!offers || !offers->is_array()) continue;
                for (const ojson& o : *offers) {
                    if (!HasPrices(o) || Text(NexarMember(&o, "sku")).trimmed().isEmpty()) continue;
                    // One usable offer is enough for the row, and the stock shown is that of this
                    // first offer, not a sum over all. The index j is kept because sorting
                    // separates the row position from the position in the reply.
                    rows.push_back({name, Text(NexarMember(&o, "inventoryLevel")), int(j), false});
                    break;
                }
            }
            std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.name < b.name; });
            for (TRow& r : rows) r.ticked = AdrId(r.name) > 0;
            // The stable partition keeps the order by name inside both groups. Sellers B, C, A
            // with only C known as supplier are sorted to A, B, C and end up as C, A, B, while
            // their rows still carry the indexes 1, 2, 0.
            std::stable_partition(rows.begin(), rows.end(), [](const TRow& r) { return r.ticked; });
            for (const TRow& r : rows) {
                auto* it = new QTreeWidgetItem({r.name, r.stock});
                it->setData(0, RoleSeller, r.index);
                it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
                it->setCheckState(0, r.ticked ? Qt::Checked : Qt::Unchecked);
                lstAdr->addTopLevelItem(it);
            }
        }
    }
    filling_ = false;
    FillPrices();
}

// Mode 0 unticks all sellers, 1 ticks those with a supplier address, 2 ticks all. filling_ holds
// back the signal of each row, so the prices are rebuilt once at the end and not once per seller.
void TfrmNexarQuery::SetAllSellers(int mode)
{
    filling_ = true;
    for (int i = 0; i < lstAdr->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = lstAdr->topLevelItem(i);
        const bool on = mode == 2 || (mode == 1 && AdrId(it->text(0)) > 0);
        it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    FillPrices();
}

// The three boxes act as buttons with a fixed picture: empty, partly checked and checked. The
// click has already changed the state, so each handler puts its own picture back before it sets
// the sellers.
void TfrmNexarQuery::chkNoneChange()
{
    chkNone->setChecked(false);
    SetAllSellers(0);
}

void TfrmNexarQuery::chkAdrChange()
{
    chkAdr->setCheckState(Qt::PartiallyChecked);
    SetAllSellers(1);
}

void TfrmNexarQuery::chkAllChange()
{
    chkAll->setChecked(true);
    SetAllSellers(2);
}

// Lists one row per price tier of each ticked seller, in the order of the seller list. It starts
// from an empty list each time, so ticks the user has set on price rows are lost when a seller or
// the quantity limit changes.
void TfrmNexarQuery::FillPrices()
{
    TRACE(QStringLiteral("TfrmNexarQuery.FillPrices"));
    lstPreis->clear();
    const ojson* part = SelectedPart();
    if (!part) return;
    const ojson* sellers = NexarMember(part, "sellers");
    if (!sellers || !sellers->is_array()) return;
    const int limit = cboMengeMax->currentText().toInt();  // "alle" reads as 0: no limit
    const int partIndex = rgBezButtons->checkedId();
    for (int r = 0; r < lstAdr->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = lstAdr->topLevelItem(r);
        if (row->checkState(0) != Qt::Checked) continue;
        const int j = row->data(0, RoleSeller).toInt();
        // The index comes from the row, not from the loop, because the rows are sorted. The range
        // check covers an index that does not fit the current reply.
        if (j < 0 || size_t(j) >= sellers->size()) continue;
        const ojson& seller = (*sellers)[size_t(j)];
        const QString name = CompanyName(seller);
        const qint64 adr = AdrId(name);
        const ojson* offers = NexarMember(&seller, "offers");
        if (!offers || !offers->is_array()) continue;
        for (size_t k = 0; k < offers->size(); ++k) {
            const ojson& offer = (*offers)[k];
            const ojson* prices = NexarMember(&offer, "prices");
            if (!prices || !prices->is_array()) continue;
            for (size_t l = 0; l < prices->size(); ++l) {
                const ojson& p = (*prices)[l];
                const ojson* qv = NexarMember(&p, "quantity");
                // Takes the quantity as number or as text; text that is no number reads as 0 and
                // so passes any limit.
                const qint64 q = qv && qv->is_number() ? qv->get<qint64>() : Text(qv).toLongLong();
                // The limit itself is included: with 100, the tiers from 1, 10 and 100 stay and
                // the one from 250 is left out.
                if (limit > 0 && q > limit) continue;
                const ojson* pv = NexarMember(&p, "convertedPrice");
                const QString price = pv && pv->is_number() ? PriceText(pv->get<double>()) : Text(pv);
                auto* it = new QTreeWidgetItem({name, Text(NexarMember(&offer, "sku")).trimmed(), QString::number(q), price});
                it->setData(0, RoleAdr, adr);
                const ojson* inv = NexarMember(&offer, "inventoryLevel");
                it->setData(0, RoleInventory, inv && inv->is_number() ? Text(inv) : QStringLiteral("n.v."));
                // Stores the way back to the reply as result, seller, offer and price index.
                // "0;2;1;3" is the fourth price of the second offer of the third seller in the
                // first result. PathElement reads it when saving and when opening the link.
                it->setData(0, RolePath, QStringLiteral("%1;%2;%3;%4").arg(partIndex).arg(j).arg(k).arg(l));
                it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
                // Only prices of sellers with a supplier address are ticked in advance. A seller
                // ticked by hand without one shows its prices, but they start unticked.
                it->setCheckState(0, adr > 0 ? Qt::Checked : Qt::Unchecked);
                lstPreis->addTopLevelItem(it);
            }
        }
    }
}

// Follows a path written by FillPrices through answer_ and returns the offer or, with price set,
// the single price tier. A path without four parts or an index out of range gives nullptr, and the
// lookups pass a nullptr on to the end.
const ojson* TfrmNexarQuery::PathElement(const QString& path, bool price) const
{
    const QStringList p = path.split(QLatin1Char(';'));
    if (p.size() != 4) return nullptr;
    const int i = p[0].toInt();
    if (i < 0 || size_t(i) >= parts_.size()) return nullptr;
    auto at = [](const ojson* a, int n) -> const ojson* {
        return a && a->is_array() && n >= 0 && size_t(n) < a->size() ? &(*a)[size_t(n)] : nullptr;
    };
    const ojson* seller = at(NexarMember(parts_[size_t(i)], "sellers"), p[1].toInt());
    const ojson* offer = at(NexarMember(seller, "offers"), p[2].toInt());
    return price ? at(NexarMember(offer, "prices"), p[3].toInt()) : offer;
}

// Writes the ticked price rows to bauteiladr for the variant. For each supplier concerned the old
// rows are replaced as a whole; suppliers without a ticked row keep theirs. Without a part, a
// variant or any price nothing is touched.
void TfrmNexarQuery::btnOKClick()
{
    TRACE(QStringLiteral("TfrmNexarQuery.btnOKClick"));
    if (PartID == 0 || VariantID == 0 || lstPreis->topLevelItemCount() == 0) return;
    auto qBAdr = CreateQuery(db_);
    qBAdr->SQL.SetText(QStringLiteral("SELECT * FROM bauteiladr WHERE BauteilVariante_ID= :V"));
    qBAdr->ParamByName(QStringLiteral("V"))->SetValue(VariantID);
    qBAdr->OnNewRecord = [this](TDataSet* ds) {
        // The check at the top stops only the value 0; a negative variant is stopped here, before
        // the new record gets any values.
        if (VariantID <= 0) {
            ErrMsgClear();
            throw EAbort();
        }
        ds->FieldByName(QStringLiteral("Bauteil_ID"))->SetAsInteger(PartID);
        ds->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(VariantID);
        ds->FieldByName(QStringLiteral("Adr_ID"))->SetAsInteger(0);
        // Starting values for a new row. The package and multiple quantities stay at 1 when the
        // offer names none.
        ds->FieldByName(QStringLiteral("VPEMenge"))->SetAsFloat(1);
        ds->FieldByName(QStringLiteral("EPMenge"))->SetAsInteger(1);
        ds->FieldByName(QStringLiteral("MengeEP"))->SetAsFloat(1);
        ds->FieldByName(QStringLiteral("DivMenge"))->SetAsFloat(1);
    };
    // Sets the two keys again directly before writing, so a row cannot be stored under another
    // part, and then hands over to the common routine.
    qBAdr->BeforePost = [this](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("Bauteil_ID"))->SetAsInteger(PartID);
        ds->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(VariantID);
        qryBeforePost(ds);
    };
    // Replaced tiers go without a question, with their pictures.
    qBAdr->BeforeDelete = [](TDataSet* ds) { qryDeleteFoto(ds); };
    // The old tiers of a supplier go only together with the new ones arriving.
    TTransactionGuard tx(db_);
    qBAdr->Open();
    QSet<qint64> handled;
    for (int r = 0; r < lstPreis->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = lstPreis->topLevelItem(r);
        if (row->checkState(0) != Qt::Checked) continue;
        const qint64 adr = row->data(0, RoleAdr).toLongLong();
        // The old rows go only at the first ticked row of a supplier. For supplier 17 with tiers
        // from 1, 10 and 100 they are deleted once and three are added; without the set, the
        // second tier would delete the first one just written.
        if (!handled.contains(adr)) {
            handled.insert(adr);
            qBAdr->First();
            while (!qBAdr->Eof()) {
                // Deleting makes the following record the current one, so Next is called only when
                // nothing was deleted. Calling it each time would skip a row after every deletion.
                if (qBAdr->FieldByName(QStringLiteral("Adr_ID"))->AsLargeInt() == adr) qBAdr->Delete();
                else
                    qBAdr->Next();
            }
        }
        qBAdr->Append();
        const QString path = row->data(0, RolePath).toString();
        if (const ojson* offer = PathElement(path, false)) {
            if (const ojson* m = NexarMember(offer, "orderMultiple"); m && m->is_number())
                qBAdr->FieldByName(QStringLiteral("DivMenge"))->SetAsFloat(m->get<double>());
            if (const ojson* m = NexarMember(offer, "multipackQuantity"); m && m->is_number())
                qBAdr->FieldByName(QStringLiteral("VPEMenge"))->SetAsFloat(m->get<double>());
        }
        // The price is taken from the reply and rounded to four places, as in the list: 0.123456
        // becomes 1234.56, then 1235, then 0.1235.
        if (const ojson* price = PathElement(path, true))
            if (const ojson* p = NexarMember(price, "convertedPrice"); p && p->is_number())
                qBAdr->FieldByName(QStringLiteral("EPreisM"))->SetAsFloat(std::round(p->get<double>() * 10000.0) / 10000.0);
        qBAdr->FieldByName(QStringLiteral("Adr_ID"))->SetAsInteger(adr);
        qBAdr->FieldByName(QStringLiteral("BestellNr"))->SetAsString(row->text(1));
        TField* pm = qBAdr->FieldByName(QStringLiteral("EPreisM"));
        // Falls back to the text shown in the list when the reply has no numeric price. EPreis
        // below then receives the same value, whichever way it was found.
        if (pm->IsNull()) pm->SetAsFloat(StrToFloatAnySep(row->text(3), 0));
        qBAdr->FieldByName(QStringLiteral("EPMenge"))->SetAsFloat(StrToFloatAnySep(row->text(2), 0));
        qBAdr->FieldByName(QStringLiteral("EPreis"))->SetAsFloat(pm->AsFloat());
        qBAdr->FieldByName(QStringLiteral("WDatum"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        qBAdr->Post();
    }
    // Comes after the last row, so an exception in the loop leaves before the changes are
    // committed.
    tx.Commit();
}

// Makes the current seller a supplier, either by a new address or by setting the flag on an
// existing one, and then ticks it and rebuilds the prices.
void TfrmNexarQuery::btnAdrAddClick()
{
    TRACE(QStringLiteral("TfrmNexarQuery.btnAdrAddClick"));
    QTreeWidgetItem* row = lstAdr->currentItem();
    if (!row) return;
    const QString name = row->text(0);
    // Rereads first, so an address created elsewhere since the last refresh is found and not
    // inserted a second time.
    qAdr->Refresh();
    bool changed = false;
    qint64 found = 0;
    bool supplier = false;
    // Searches in the same column order as AdrId but does not call it, because AdrId returns 0 in
    // both cases that must be kept apart here: no address at all, and an address without the
    // supplier flag.
    for (const char* col : {"Bezeichnung", "Firma", "Name"})
        if (qAdr->Locate(QLatin1String(col), name, loCaseInsensitive)) {
            found = qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            supplier = qAdr->FieldByName(QStringLiteral("Lieferant"))->AsLargeInt() > 0;
            break;
        }
    if (!found) {
        db_->ExecuteDirect(QStringLiteral("INSERT INTO adr (Bezeichnung, Lieferant, Hersteller, Kunde, Projekt, Privat, Gesperrt, AendDatum) "
                                          "VALUES ( ? ,1,0,0,0,0,0, ? )"),
                           {name, QDateTime::currentDateTime()});
        changed = true;
    } else if (!supplier) {
        db_->ExecuteDirect(QStringLiteral("UPDATE adr SET Lieferant=1, AendDatum= ? WHERE ID= ?"), {QDateTime::currentDateTime(), found});
        changed = true;
    }
    if (!changed) return;
    // Has to happen before FillPrices. AdrId searches the loaded records, and only after the
    // reread does it find the new supplier, so that its price rows come up ticked.
    qAdr->Refresh();
    if (AddressesChanged) AddressesChanged();
    // The tick is set silently; the single call of FillPrices below then does what the signal
    // would have started.
    filling_ = true;
    row->setCheckState(0, Qt::Checked);
    filling_ = false;
    btnAdrAdd->setEnabled(false);
    FillPrices();
}

// Serves the button and a double click on a price row. The link is read from the offer in the
// reply through the stored path; without a current row or a link in text form nothing happens.
void TfrmNexarQuery::spGotoLiefOnlineClick()
{
    QTreeWidgetItem* row = lstPreis->currentItem();
    if (!row) return;
    const ojson* offer = PathElement(row->data(0, RolePath).toString(), false);
    const ojson* url = NexarMember(offer, "clickUrl");
    if (!url || !url->is_string()) return;
    const QString link = NexarText(url->get<std::string>());
    OpenWebLink(link);
}

// Widens the window by 300 for the raw data and takes the same amount away again, so the lists
// keep their room: 1000 becomes 1300 and then 1000. The width does not go below 600, so a window
// reduced to 800 shrinks to 600, not 500.
void TfrmNexarQuery::spRohClick()
{
    const int w = 300;
    if (spRoh->isChecked()) {
        panRoh->show();
        resize(width() + w, height());
    } else {
        panRoh->hide();
        resize(qMax(600, width() - w), height());
    }
}
