// The search page and the window's delayed-request timer.
#include "parts/SearchPage.h"
#include "platform/core/ProgramLocale.h"

#include "db/Navigate.h"
#include "print/templates/PrintButton.h"
#include "common/FieldTexts.h"
#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/PageServices.h"
#include "db/SqlLike.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// "column LIKE :param ESCAPE '!'" without regard to case on every kind.
QString SearchLike(int kind, const QString& column, const QString& param)
{
    // The caller passes the bare parameter name and the colon is added here. The value is bound
    // later under that same name, so one name may stand in several conditions and still be set
    // once.
    return SQLLikeNoCase(kind, column, QLatin1Char(':') + param) + LikeEscapeClause(kind);
}

// The unit price (EPreis) and stock value (GPreis) columns with supplier rows.
QString PriceLines(int kind)
{
    // With a supplier row the unit price is the pack price divided by the pack size; without a
    // supplier price the variant's own price is used. EPreis 5, VPEMenge 10 and Menge 20 give a
    // unit price of 0.5 and a stock value of 10. A pack size of 0 counts as 1, so the division by
    // zero cannot happen. The branches differ in how each kind spells the condition.
    switch (kind) {
    case 0:
        return QStringLiteral(
            "(CASE WHEN a.EPreis IS NULL THEN v.EPreis ELSE a.EPreis / MAX(1,a.VPEMenge) END) AS EPreis,\n"
            "((CASE WHEN a.EPreis IS NULL THEN v.EPreis ELSE a.EPreis / MAX(1,a.VPEMenge) END) * l.Menge) AS GPreis");
    case 1:
        return QStringLiteral(
            "IF(a.EPreis IS NULL, v.EPreis, a.EPreis / if(a.VPEMenge<1,1,a.VPEMenge)) AS EPreis, "
            "(IF(a.EPreis IS NULL, v.EPreis, a.EPreis / if(a.VPEMenge<1,1,a.VPEMenge)) * l.Menge) AS GPreis");
    case 3:
        // "IF" is the function the schema creates on PostgreSQL.
        return QStringLiteral(
            "\"IF\"(a.EPreis IS NULL, v.EPreis, a.EPreis / \"IF\"(a.VPEMenge<1,1,a.VPEMenge)) AS EPreis, "
            "(\"IF\"(a.EPreis IS NULL, v.EPreis, a.EPreis / \"IF\"(a.VPEMenge<1,1,a.VPEMenge)) * l.Menge) AS GPreis");
    // These kinds get plain nested CASE expressions, which need neither an IF function nor a
    // two-argument MAX.
    case 4:
    case 5:
    case 6:
    case 7:
        return QStringLiteral(
            "(CASE WHEN a.EPreis IS NULL THEN v.EPreis ELSE a.EPreis / "
            "(CASE WHEN a.VPEMenge < 1 THEN 1 ELSE a.VPEMenge END) END) AS EPreis,\n"
            "((CASE WHEN a.EPreis IS NULL THEN v.EPreis ELSE a.EPreis / "
            "(CASE WHEN a.VPEMenge < 1 THEN 1 ELSE a.VPEMenge END) END) * l.Menge) AS GPreis");
    // Here nothing is computed across the two prices: the supplier price stays undivided, and the
    // variant's price comes in two columns of its own, VEPreis and VGPreis, which SetupPartFields
    // hides.
    default:
        return QStringLiteral("a.EPreis, (a.EPreis * l.Menge) AS GPreis,\n"
                              "v.EPreis AS VEPreis, (v.EPreis * l.Menge) AS VGPreis");
    }
}

// Builds a display handler for a numeric field. The digit limits are captured by value, so the
// handler stays valid after this call. For display it formats with ProgramNumber, otherwise it
// hands out the field's raw text; a null field gives an empty text instead of a zero.
std::function<void(TField*, QString&, bool)> NumberGetText(int minDigits, int maxDigits)
{
    return [=](TField* f, QString& text, bool displayText) {
        if (f->IsNull()) return text.clear();
        text = displayText ? ProgramNumber(f->AsFloat(), minDigits, maxDigits) : f->AsString();
    };
}

// The history and knowledge searches take the pattern from the start and from anywhere.
QString AnywherePattern(const QString& pattern)
{
    // "abc%" becomes "%abc%", while a pattern that already starts with the wildcard is returned
    // unchanged.
    return pattern.startsWith(QLatin1Char('%')) ? pattern : QStringLiteral("%") + pattern;
}

}  // namespace

// Builds the parts statement; edSuchBauteil binds its values. Like1 occurs in both forms, ID1 only
// when idMatch is above 0 and barcodeOnly is off, so the binding code must test the same
// conditions. A variant yields one row for each combination of compartment and supplier row, which
// is why the value total has to skip repeats.
QString SuchBauteilSQL(int kind, bool withSupplier, bool barcodeOnly, qint64 idMatch, const QStringList& extraConditions,
                       const QStringList& extraColumns)
{
    // The extra columns are joined without a separator directly after SELECT, so each of them must
    // bring its own trailing comma.
    QStringList sql{QStringLiteral("SELECT ") + extraColumns.join(QString()),
                    QStringLiteral("b.ID, v.ID AS VID, b.tree_typ_ID, b.Bezeichnung AS Bezeichnung,"),
                    QStringLiteral("b.Beschreibung AS BBeschr, b.Info as BInfo,"),
                    QStringLiteral("v.Bezeichnung AS VBez, v.Bemerkung AS VBemerk, v.Info as VInfo,"),
                    QStringLiteral("g.Bezeichnung AS CBez, v.SMD, v.SMD_Text, v.Pinout,"),
                    QStringLiteral("k.Bezeichnung AS KBez, l.LagerNr, l.Menge, v.Einheit, l.Haltbar, v.ArtikelNr, v.ArtikelNr2,"),
                    QStringLiteral("v.Barcode, l.Barcode AS LBarcode, v.EAN,"),
                    // The stock value of the compartment, the same with or without supplier rows.
                    QStringLiteral("l.ID AS LID, (v.EPreis * l.Menge) AS LWert,")};
    if (withSupplier) {
        sql << QStringLiteral("adr.Bezeichnung AS AdrBez, a.BestellNr,") << PriceLines(kind)
            << QStringLiteral(",a.EPMenge, a.VPEMenge");
    } else {
        // The supplier columns are present as NULL in this form too. The grid setup and the
        // opening of a hit can then ask for BestellNr by name whichever form was run.
        sql << QStringLiteral("NULL AS AdrBez, NULL AS BestellNr,")
            << QStringLiteral("NULL AS EPreis, NULL AS GPreis, NULL AS EPMenge, NULL AS VPEMenge");
    }
    // The variant table leads the joins, so a part without variants gives no row, while a variant
    // without a compartment still shows up with empty stock columns.
    sql << QStringLiteral(", b.AendDatum AS BAendDatum, v.AendDatum AS VAendDatum")
        << QStringLiteral("FROM bauteilvariante v") << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)")
        << QStringLiteral("LEFT JOIN bauteilkiste l ON (v.ID = l.BauteilVariante_ID)");
    // A part-level supplier row (no variant, or variant 0) joins every variant of its part.
    if (withSupplier)
        sql << QStringLiteral("LEFT JOIN bauteiladr a ON ((b.ID = a.Bauteil_ID) AND (a.BauteilVariante_ID=v.ID OR "
                              "a.BauteilVariante_ID IS NULL OR a.BauteilVariante_ID=0))");
    sql << QStringLiteral("LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)")
        << QStringLiteral("LEFT JOIN kiste k ON (k.ID = l.Kiste_ID)");
    // This join reads a.Adr_ID, so it has to follow the supplier join and is left out together
    // with it.
    if (withSupplier) sql << QStringLiteral("LEFT JOIN adr ON (adr.ID = a.Adr_ID)");

    const auto like = [kind](const QString& column) { return SearchLike(kind, column, QStringLiteral("Like1")); };
    if (barcodeOnly) {
        sql << QStringLiteral("WHERE ") + like(QStringLiteral("v.Barcode"));
    } else {
        // The bracket opened here encloses the whole OR chain. Without it the later AND conditions
        // would bind to the last OR term alone, and hits from the other columns would escape the
        // narrowing.
        sql << QStringLiteral("WHERE (") + like(QStringLiteral("b.Bezeichnung"));
        QStringList columns{"b.Beschreibung", "b.Info",      "v.Bezeichnung", "v.Bemerkung", "v.Info",
                            "v.SMD_Text",     "l.LagerNr",   "v.ArtikelNr",   "v.ArtikelNr2", "v.Barcode",
                            "v.EAN",          "l.Barcode"};
        // The alias a exists only when the supplier table is joined; naming it otherwise would
        // make the statement invalid.
        if (withSupplier) columns << QStringLiteral("a.BestellNr");
        for (const QString& c : columns) sql << QStringLiteral("OR ") + like(c);
        // A typed number also finds the variant with exactly that ID: "4711" hits variant 4711
        // even if no text column matches.
        if (idMatch > 0) sql << QStringLiteral("OR v.ID = :ID1");
        sql << QStringLiteral(")");
    }
    // Each extra line must start with its own AND, since it is appended straight after the WHERE
    // part.
    sql << extraConditions;
    sql << QStringLiteral("ORDER BY Bezeichnung");  // the before-open handler orders by the variant name, no case
    return sql.join(QLatin1Char('\n'));
}

QString SuchHistorieSQL(int kind)
{
    QStringList sql{QStringLiteral("SELECT * FROM historie"),
                    QStringLiteral("WHERE ") + SearchLike(kind, QStringLiteral("Bezeichnung"), QStringLiteral("Like1"))};
    // These columns share Like2, which edSuchHistorie fills with the match-anywhere pattern, while
    // Bezeichnung above uses Like1 with the pattern as typed.
    for (const char* c : {"Beschreibung", "Projekt", "SNr", "GNr", "Version", "FVersion"})
        sql << QStringLiteral("OR ") + SearchLike(kind, QLatin1String(c), QStringLiteral("Like2"));
    sql << QStringLiteral("ORDER BY Datum DESC");
    return sql.join(QLatin1Char('\n'));
}

// Needs both parameters: Bezeichnung and Info are compared with Like1, Beschreibung with Like2.
QString SuchWissenSQL(int kind)
{
    return QStringList{QStringLiteral("SELECT * FROM wissen"),
                       QStringLiteral("WHERE ") + SearchLike(kind, QStringLiteral("Bezeichnung"), QStringLiteral("Like1")),
                       QStringLiteral("OR ") + SearchLike(kind, QStringLiteral("Beschreibung"), QStringLiteral("Like2")),
                       QStringLiteral("OR ") + SearchLike(kind, QStringLiteral("Info"), QStringLiteral("Like1")),
                       QStringLiteral("ORDER BY Bezeichnung")}
        .join(QLatin1Char('\n'));
}

// ---- page ----------------------------------------------------------------------

TSearchPage::TSearchPage(TPartsPage* parts, QWidget* tabSuche)
    : QObject(parts), parts_(parts), inMain_(parts->InMainWindow())
{
    setObjectName(QStringLiteral("SearchPage"));
    qSuch = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qSuch"));
    qSuchH = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qSuchH"));
    qSuchW = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qSuchW"));
    // The grid's source starts on the parts query; each search then points it at the query it has
    // opened.
    dsSuch = std::make_unique<TDataSource>(qSuch.get(), QStringLiteral("dsSuch"));
    for (TZReadOnlyQuery* q : {qSuch.get(), qSuchH.get(), qSuchW.get()}) {
        q->Connection = Db();
        q->BeforeOpen = qryBeforeOpen;  // fits LIKE and the name ordering to the kind
        if (inMain_) AppContext().RegisterQuery(q);
    }
    qSuch->BeforeClose = qryBeforeClose;
    // The widget pointers are tested because the page can be made without a tab, in which case
    // Build does not run and the queries work without any controls.
    qSuch->AfterOpen = [this](TDataSet*) {
        if (spSPrint) spSPrint->setEnabled(true);
        if (edSuch) edSuch->setStyleSheet(QString());  // the scanner's look-up colours it by its result
    };
    qSuch->AfterClose = [this](TDataSet*) {
        if (spSPrint) spSPrint->setEnabled(false);
    };
    dsSuch->OnDataChange = [this](TDataSource*, TField*) { CallGuarded([this] { dsSuchDataChange(); }); };

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("tmrSuche"));
    // One shot per request: tmrSuche starts the timer again for every new request, and
    // tmrSucheOnTimer works off whatever has gathered by then.
    timer_->setSingleShot(true);
    timer_->setInterval(800);
    connect(timer_, &QTimer::timeout, this, [this] { CallGuarded([this] { tmrSucheOnTimer(); }); });

    if (tabSuche) Build(tabSuche);
    // The hooks are offered by the page of the main window alone, so another page of this kind
    // does not replace them.
    if (inMain_) {
        // The window outlives its pages only until its own members are gone: the hooks check the page.
        QPointer<TSearchPage> self(this);
        TPartsService& offer = PageServices().Parts;
        offer.RequestSearch = [self](int request) {
            if (self) self->tmrSuche(request);
        };
        offer.SearchEnter = [self] {
            if (self) self->tmrSuche(rqOpenHit);
        };
        // A null sender is not the search field, so edSuchChange searches at once instead of
        // starting the delay.
        offer.SearchAgain = [self] {
            if (self) self->edSuchChange(nullptr);
        };
        // Brings a waiting search forward and returns whether the timer was running. The search
        // flag is cleared before the search, so the same request is not repeated when the timer
        // fires. If rqScan was waiting as well, Tag is still non-zero afterwards and the timer
        // starts anew for it.
        offer.SearchNow = [self] {
            if (!self || !self->timer_->isActive()) return false;
            self->timer_->stop();
            self->Tag &= ~rqSearch;
            self->edSuchChange(nullptr);
            if (self->Tag) self->tmrSuche(0);  // other requests still wait for the timer
            return true;
        };
        // Stores the IDs without starting a search. The next parts search uses one of them, in the
        // order variant, stock row, box, and then resets all three to 0.
        offer.NarrowSearch = [self](qint32 variant, qint32 stockRow, qint32 box) {
            if (!self) return;
            self->SuchBauteilVarianteID = variant;
            self->SuchBauteilKisteID = stockRow;
            self->SuchKisteID = box;
        };
        // A missing 2D hook counts as "not a 2D code", so the timer step goes on to the 1D
        // evaluation.
        Calc2DScan = [] { return PageServices().Scan.Calc2DScan && PageServices().Scan.Calc2DScan(); };
        Calc1DScan = [] {
            if (PageServices().Scan.Calc1DScan) PageServices().Scan.Calc1DScan();
        };
    }
}

TSearchPage::~TSearchPage()
{
    // The page's widgets may already be gone when the window frees its pages.
    qSuch->AfterOpen = nullptr;
    qSuch->AfterClose = nullptr;
    dsSuch->OnDataChange = nullptr;
}

TZConnection* TSearchPage::Db() const { return AppContext().DB; }
// Without a connection, kind 0 is assumed, so a statement text can be built even then.
int TSearchPage::Kind() const { return Db() ? Db()->Kind() : 0; }

void TSearchPage::Build(QWidget* tab)
{
    // Builds the tab's controls and connects their signals last, so that the initial setChecked on
    // the parts button does not trigger a search while the other controls are still missing.
    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    auto* panTopSuch = new QWidget(tab);
    panTopSuch->setObjectName(QStringLiteral("panTopSuch"));
    auto* h = new QHBoxLayout(panTopSuch);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    edSuch = new QLineEdit(panTopSuch);
    edSuch->setObjectName(QStringLiteral("edSuch"));
    edSuch->setMinimumWidth(280);
    edSuch->setClearButtonEnabled(true);
    edSuch->setToolTip(QStringLiteral("Suche (* steht für beliebige Zeichen)"));
    auto button = [panTopSuch](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(panTopSuch);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    spSPrint = button("spSPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    // Starts disabled because no result is open yet; the open and close handlers of qSuch switch
    // it from then on. The print click is tied to qSuch, thus to the parts result and not to the
    // history or knowledge hits.
    spSPrint->setEnabled(false);
    WirePrintClick(spSPrint, qSuch.get());
    spSTecData = button("spSTecData", QStringLiteral("TD"), QStringLiteral("Technische Daten"));
    // The filter rows come with the technical-data search; until then the button has nothing to add.
    spSTecData->setEnabled(false);
    rbSuchBaut = new QRadioButton(QStringLiteral("in &Bauteile"), panTopSuch);
    rbSuchBaut->setObjectName(QStringLiteral("rbSuchBaut"));
    rbSuchBaut->setChecked(true);
    chkSuchMitLieferant = new QCheckBox(QStringLiteral("mit Lieferant"), panTopSuch);
    chkSuchMitLieferant->setObjectName(QStringLiteral("chkSuchMitLieferant"));
    rbSuchHist = new QRadioButton(QStringLiteral("in &Historie"), panTopSuch);
    rbSuchHist->setObjectName(QStringLiteral("rbSuchHist"));
    rbSuchWissen = new QRadioButton(QStringLiteral("in &Wissen"), panTopSuch);
    rbSuchWissen->setObjectName(QStringLiteral("rbSuchWissen"));
    panSuchSum = new QWidget(panTopSuch);
    panSuchSum->setObjectName(QStringLiteral("panSuchSum"));
    auto* hs = new QHBoxLayout(panSuchSum);
    hs->setContentsMargins(0, 0, 0, 0);
    lbSuchSum = new QLabel(QStringLiteral("Summe:"), panSuchSum);
    lbSuchSum->setObjectName(QStringLiteral("lbSuchSum"));
    lbSuchSumme = new QLabel(QStringLiteral("0,00"), panSuchSum);
    lbSuchSumme->setObjectName(QStringLiteral("lbSuchSumme"));
    lbSuchSumme->setMinimumWidth(70);
    lbSuchSumme->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hs->addWidget(lbSuchSum);
    hs->addWidget(lbSuchSumme);
    h->addWidget(edSuch);
    h->addWidget(spSPrint);
    h->addWidget(spSTecData);
    h->addSpacing(8);
    h->addWidget(rbSuchBaut);
    h->addWidget(chkSuchMitLieferant);
    h->addWidget(rbSuchHist);
    h->addWidget(rbSuchWissen);
    h->addStretch(1);
    h->addWidget(panSuchSum);
    v->addWidget(panTopSuch);
    panSTecData = new QWidget(tab);
    panSTecData->setObjectName(QStringLiteral("panSTecData"));
    // The strip takes a single pixel between the search row and the grid and is shown for the
    // parts search only.
    panSTecData->setFixedHeight(1);
    v->addWidget(panSTecData);
    grdSuche = new TDBGrid(tab, QStringLiteral("grdSuche"));
    grdSuche->SetDataSource(dsSuch.get());
    grdSuche->SetOptions(grdSuche->Options() | dgRowSelect);
    grdSuche->SetReadOnly(true);
    v->addWidget(grdSuche, 1);
    QWidget::setTabOrder(edSuch, rbSuchBaut);
    QWidget::setTabOrder(rbSuchBaut, chkSuchMitLieferant);
    QWidget::setTabOrder(chkSuchMitLieferant, rbSuchHist);
    QWidget::setTabOrder(rbSuchHist, rbSuchWissen);
    QWidget::setTabOrder(rbSuchWissen, grdSuche);

    // textChanged also fires when code sets the text or the clear button empties it, so those
    // changes take the delayed path as well.
    connect(edSuch, &QLineEdit::textChanged, this, [this](const QString&) { CallGuarded([this] { edSuchChange(edSuch); }); });
    // Switching between two radio buttons emits toggled twice, once for each button; edSuchChange
    // drops the call from the one that lost its check, so the search runs once.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbSuchBaut, rbSuchHist, rbSuchWissen, chkSuchMitLieferant})
        connect(b, &QAbstractButton::toggled, this, [this, b](bool) { CallGuarded([this, b] { edSuchChange(b); }); });
    grdSuche->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdSucheDblClick(); }); };
    grdSuche->installEventFilter(this);

    // The field's context menu copies the statement of the chosen search kind.
    popSuchSQL = new QMenu(edSuch);
    popSuchSQL->setObjectName(QStringLiteral("popSuchSQL"));
    QAction* copy = popSuchSQL->addAction(QStringLiteral("Kopiere SQL-Script"));
    copy->setObjectName(QStringLiteral("mnCopySQL"));
    connect(copy, &QAction::triggered, this, [this] {
        // The query is picked at the moment of the click. The copied text holds the named
        // parameters, such as :Like1, and not the values bound to them.
        TZReadOnlyQuery* q = rbSuchHist->isChecked() ? qSuchH.get() : rbSuchWissen->isChecked() ? qSuchW.get() : qSuch.get();
        QGuiApplication::clipboard()->setText(q->SQL.Text());
    });
    // The custom policy replaces the line edit's standard context menu with this one.
    edSuch->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edSuch, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popSuchSQL->popup(edSuch->mapToGlobal(at)); });
}

bool TSearchPage::eventFilter(QObject* watched, QEvent* e)
{
    // Return in the result grid opens the hit at once.
    if (watched == grdSuche && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            CallGuarded([this] { grdSucheDblClick(); });
            // Returning true keeps the key from the grid, so it does not act on it a second time.
            // Return with Shift or Ctrl is passed on.
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

// ---- timer ---------------------------------------------------------------------

void TSearchPage::tmrSuche(int flags)
{
    TRACE(QStringLiteral("tmrSuche.") + QString::number(flags));
    timer_->stop();  // enabling again restarts the full interval
    // Requests add up as bits in Tag, so different ones can share one run of the timer. Passing 0
    // adds nothing and merely restarts the wait for what is pending; with Tag at 0 the timer stays
    // stopped. Three letters typed 300 ms apart lead to one search, 800 ms after the last.
    if (flags > 0) Tag |= flags;
    if (Tag > 0) timer_->start();
}

void TSearchPage::tmrSucheOnTimer()
{
    timer_->stop();
    // Each flag is cleared before its action, so a request made during the action is kept for the
    // next run. The search comes before the opening of a hit: when both are waiting, the hit is
    // taken from the new result and not from the old one.
    if (Tag & rqSearch) {
        Tag &= ~rqSearch;
        // Passing the timer as sender makes the search run now; passing edSuch would only start
        // the delay again.
        edSuchChange(timer_);
    }
    if (Tag & rqOpenHit) {
        Tag &= ~rqOpenHit;
        grdSucheDblClick();
    }
    if (Tag & rqScan) {
        Tag &= ~rqScan;
        // A buffer holding nothing but the character with code 1 is emptied without evaluation.
        // Otherwise the 2D evaluation goes first, and the 1D one follows when it returns false.
        if (inMain_ && PageServices().Keys.ScanBuffer == QString(QChar(1))) PageServices().Keys.ScanBuffer.clear();
        else if (Calc2DScan && !Calc2DScan() && Calc1DScan) Calc1DScan();
    }
    if (Tag & rqPartsFilter) {
        Tag &= ~rqPartsFilter;
        // As in the search above, the timer is handed over as the sender, so the called page can
        // tell this delayed call from one by its own controls.
        if (parts_) parts_->edSchnellsucheChange(timer_);
    }
    if (Tag & rqCaseFilter) {
        Tag &= ~rqCaseFilter;
        if (CaseQuickFilter) CaseQuickFilter(timer_);
    }
}

// ---- searching -----------------------------------------------------------------

void TSearchPage::CloseAll()
{
    // Closing qSuch also runs its AfterClose handler, which disables the print button; it stays
    // disabled until the next parts search opens.
    qSuch->Close();
    qSuchH->Close();
    qSuchW->Close();
}

// Entry point of every search. The sender decides the path: the search field starts the delay, a
// radio button that lost its check is ignored, and everything else, including null, searches
// immediately in the kind chosen by the radio buttons.
void TSearchPage::edSuchChange(QObject* sender)
{
    if (auto* rb = qobject_cast<QRadioButton*>(sender); rb && !rb->isChecked()) return;  // the one losing its check
    TRACE(QStringLiteral("edSuchChange"));
    if (sender && sender == edSuch) {
        tmrSuche(rqSearch);  // typing never searches at once
        return;
    }
    // Without a live connection nothing is touched, so the controls and the last result stay as
    // they are.
    if (!Db() || !Db()->Connected()) return;
    const bool parts = rbSuchBaut->isChecked();
    chkSuchMitLieferant->setEnabled(parts);
    spSTecData->setEnabled(parts && TecDataColumns);
    panSTecData->setVisible(parts);
    // The results are closed before the text is examined, so clearing the field empties the grid
    // as well.
    CloseAll();
    const QString text = edSuch->text();
    // An empty text or a lone "*" would list everything, so it goes no further unless something
    // else limits the search: a stored variant, stock row or box ID, or, for parts, an active
    // technical-data filter.
    if ((text.isEmpty() || text == QLatin1String("*")) && SuchBauteilVarianteID == 0 && SuchBauteilKisteID == 0 &&
        SuchKisteID == 0) {
        if (!(parts && TecDataFilterActive && TecDataFilterActive())) {
            if (ShowTecData) ShowTecData(0);
            return;
        }
    }
    // The destructor restores the cursor on every way out, exceptions included. The override
    // cursors form a stack, so each set needs exactly one restore.
    struct WaitCursor {
        WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    } wait;
    // Typed text is literal; "*" is the wildcard, and every search matches from a column's start.
    const QString pattern = LikeFromSearch(text, true);
    QElapsedTimer clock;
    clock.start();
    panSuchSum->setVisible(parts);
    if (parts) edSuchBauteil(pattern, false);
    else if (rbSuchHist->isChecked()) edSuchHistorie(pattern);
    else edSuchWissen(pattern);
    // The measured time covers the query and, for parts, also the field setup and the total. 1234
    // ms are shown as 1.234 s, with the decimal sign of the program's locale.
    if (inMain_) AppContext().SetStatusText(ProgramLocale().toString(double(clock.elapsed()) / 1000.0, 'f', 3) + QStringLiteral(" s"));
}

// Runs the parts search: picks the narrowing, builds the statement, binds exactly the parameters
// it contains, opens it, dresses the fields and totals the stock value. With barcodeOnly the
// pattern is compared with the variant's barcode alone, and both the ID match and the
// technical-data conditions are left out.
void TSearchPage::edSuchBauteil(const QString& pattern, bool barcodeOnly)
{
    TRACE(QStringLiteral("edSuchBauteil"));
    QString digits = edSuch ? edSuch->text() : QString();
    // Wildcards are dropped before the number test, so "47*" also matches variant 47. "12a" is no
    // number and gives 0, which means no ID condition; a negative number is kept out by the tests
    // for values above 0.
    digits.remove(QLatin1Char('*'));
    bool isNumber = false;
    qint64 idMatch = digits.toLongLong(&isNumber);
    if (!isNumber || barcodeOnly) idMatch = 0;
    CloseAll();
    QStringList extra;
    qint64 narrowID = 0;
    // At most one condition is added, the most specific first, so a single ScanID parameter is
    // enough for all three cases.
    if (SuchBauteilVarianteID > 0) {
        extra << QStringLiteral("AND (v.ID=:ScanID)");
        narrowID = SuchBauteilVarianteID;
    } else if (SuchBauteilKisteID > 0) {
        extra << QStringLiteral("AND (l.ID=:ScanID)");
        narrowID = SuchBauteilKisteID;
    } else if (SuchKisteID > 0) {
        extra << QStringLiteral("AND (l.Kiste_ID=:ScanID)");
        narrowID = SuchKisteID;
    }
    // The narrowing is valid for one search. It is reset before the query opens, so a failing open
    // does not carry it into the next search.
    SuchBauteilVarianteID = SuchBauteilKisteID = SuchKisteID = 0;
    const bool withSupplier = chkSuchMitLieferant && chkSuchMitLieferant->isChecked();
    // The technical-data filter rows add their lines and parameters here once they exist.
    const bool tecData = TecDataConditions && !barcodeOnly;
    qSuch->SQL.SetText(SuchBauteilSQL(Kind(), withSupplier, barcodeOnly, idMatch,
                                      (tecData ? TecDataConditions() : QStringList()) + extra,
                                      tecData && TecDataColumns ? TecDataColumns() : QStringList()));
    // The parameters belong to the statement text, so binding has to wait until the text is set.
    if (tecData && TecDataBind) TecDataBind(qSuch.get());
    qSuch->ParamByName(QStringLiteral("Like1"))->SetValue(pattern);
    // This repeats the test used while building the statement; ID1 and ScanID exist in it only
    // under these conditions.
    if (idMatch > 0) qSuch->ParamByName(QStringLiteral("ID1"))->SetValue(idMatch);
    if (narrowID > 0) qSuch->ParamByName(QStringLiteral("ScanID"))->SetValue(narrowID);
    qSuch->Open();
    // Needs the open query, because the fields are looked up in its result. The technical-data
    // hook follows and can adjust its own columns on top.
    SetupPartFields();
    if (TecDataFields) TecDataFields(qSuch.get());
    // The stock value of the hits: each compartment once, however many supplier rows join it.
    double sum = 0;
    {
        // The loop walks through the whole result; with the controls disabled the grid does not
        // follow each step.
        qSuch->DisableControls();
        // Enables the controls again at the end of the block, after the return to the first row
        // and also when the loop throws.
        struct Enable {
            TDataSet* d;
            ~Enable() { d->EnableControls(); }
        } enable{qSuch.get()};
        TField* lid = qSuch->FieldByName(QStringLiteral("LID"));
        TField* value = qSuch->FieldByName(QStringLiteral("LWert"));
        QSet<qint64> counted;
        // A compartment worth 3.00 with two supplier rows appears twice but adds 3.00 once,
        // because its ID is remembered. Rows without a compartment or without a value are skipped.
        // The total uses LWert, which is based on the variant's price, so ticking the supplier box
        // does not change it.
        for (qSuch->First(); !qSuch->Eof(); qSuch->Next())
            if (!lid->IsNull() && !value->IsNull() && !counted.contains(lid->AsLargeInt())) {
                counted.insert(lid->AsLargeInt());
                sum += value->AsFloat();
            }
        qSuch->First();
    }
    if (lbSuchSumme) lbSuchSumme->setText(ProgramNumber(sum, 2, 5));
    // The source may still point at the history or knowledge query from the search before, so it
    // is set back to the parts query here.
    dsSuch->SetDataSet(qSuch.get());
    dsSuchDataChange();
}

void TSearchPage::SetupPartFields()
{
    // One row for each column: a null label or a width of 0 leaves the field's own setting, while
    // the visibility is set in every case.
    struct Look {
        const char* name;
        const char* label;
        int width;
        bool visible;
    };
    static const Look looks[] = {
        {"ID", nullptr, 10, false},         {"VID", nullptr, 10, false},      {"tree_typ_ID", "Typ", 15, true},
        {"Bezeichnung", nullptr, 17, true}, {"BBeschr", nullptr, 15, true},   {"BInfo", nullptr, 15, true},
        {"VBez", nullptr, 20, true},        {"VBemerk", nullptr, 15, true},   {"VInfo", nullptr, 15, true},
        {"CBez", nullptr, 15, true},        {"SMD", nullptr, 8, true},        {"SMD_Text", nullptr, 15, true},
        {"Pinout", nullptr, 6, false},      {"KBez", nullptr, 15, true},      {"LagerNr", nullptr, 15, true},
        {"Menge", nullptr, 8, true},        {"Einheit", nullptr, 5, false},   {"Haltbar", nullptr, 10, true},
        {"ArtikelNr", nullptr, 10, true},   {"ArtikelNr2", nullptr, 10, true}, {"Barcode", nullptr, 14, true},
        {"LBarcode", nullptr, 14, true},    {"EAN", nullptr, 10, false},      {"AdrBez", nullptr, 15, true},
        {"BestellNr", nullptr, 15, true},   {"EPreis", nullptr, 8, true},     {"GPreis", nullptr, 8, true},
        {"EPMenge", "Ab Menge", 6, true},   {"VPEMenge", "VPE", 6, true},     {"BAendDatum", "Bauteil AendDatum", 0, false},
        {"VAendDatum", "Variante AendDatum", 0, false}, {"VEPreis", nullptr, 0, false}, {"VGPreis", nullptr, 0, false},
        {"LID", nullptr, 0, false},         {"LWert", nullptr, 0, false}};
    for (const Look& l : looks) {
        TField* f = qSuch->FindField(QLatin1String(l.name));
        // Not every statement has every column; VEPreis and VGPreis, for instance, come only from
        // the default price form with suppliers.
        if (!f) continue;
        if (l.label) f->SetDisplayLabel(QString::fromUtf8(l.label));
        if (l.width > 0) f->SetDisplayWidth(l.width);
        f->SetVisible(l.visible);
    }
    auto field = [this](const char* n) { return qSuch->FindField(QLatin1String(n)); };
    if (TField* f = field("tree_typ_ID")) {
        f->SetAlignment(TAlignment::taLeftJustify);
        // The handler is set only if the page can resolve type paths; otherwise the column shows
        // the plain ID. The path is looked up each time the text is asked for.
        if (parts_ && parts_->TypPathText)
            f->OnGetText = [this](TField* t, QString& text, bool) {
                text = t->IsNull() ? QString() : parts_->TypPathText(t->AsLargeInt());
            };
    }
    for (const char* n : {"BBeschr", "VBemerk"})
        if (TField* f = field(n)) f->OnGetText = qBeschreibungGetText;
    if (TField* f = field("SMD")) {
        f->SetAlignment(TAlignment::taCenter);
        f->OnGetText = qJaNeinGetText;
    }
    if (TField* f = field("Haltbar")) f->OnGetText = qDatumGetText;
    if (TField* f = field("Menge")) {
        f->SetAlignment(TAlignment::taCenter);
        f->OnGetText = NumberGetText(0, 4);
    }
    if (TField* f = field("VPEMenge")) f->OnGetText = NumberGetText(0, 4);
    // The prices get digit limits of 2 and 5, the quantities above 0 and 4, so a whole quantity
    // needs no decimals.
    for (const char* n : {"EPreis", "GPreis"})
        if (TField* f = field(n)) f->OnGetText = NumberGetText(2, 5);
}

void TSearchPage::edSuchHistorie(const QString& pattern)
{
    TRACE(QStringLiteral("edSuchHistorie"));
    qSuchH->Close();
    qSuchH->SQL.SetText(SuchHistorieSQL(Kind()));
    qSuchH->ParamByName(QStringLiteral("Like1"))->SetValue(pattern);
    // Both parameters come from one pattern: "abc%" finds entries whose Bezeichnung starts with
    // abc, and as "%abc%" those with abc anywhere in the other columns.
    qSuchH->ParamByName(QStringLiteral("Like2"))->SetValue(AnywherePattern(pattern));
    qSuchH->Open();
    dsSuch->SetDataSet(qSuchH.get());
}

void TSearchPage::edSuchWissen(const QString& pattern)
{
    TRACE(QStringLiteral("edSuchWissen"));
    qSuchW->Close();
    qSuchW->SQL.SetText(SuchWissenSQL(Kind()));
    qSuchW->ParamByName(QStringLiteral("Like1"))->SetValue(pattern);
    qSuchW->ParamByName(QStringLiteral("Like2"))->SetValue(AnywherePattern(pattern));
    qSuchW->Open();
    // The source is switched after the query has opened, so the grid is handed a finished result.
    dsSuch->SetDataSet(qSuchW.get());
}

// ---- opening a hit -------------------------------------------------------------

void TSearchPage::grdSucheDblClick()
{
    TRACE(QStringLiteral("grdSucheDblClick"));
    // Shared by history and knowledge hits. It does nothing outside the main window or without a
    // hit, and it shows the search tab again when the navigator reports failure.
    auto openExtra = [this](TZReadOnlyQuery* hits, TNavTarget target) {
        if (!inMain_ || !hits->Active() || hits->IsEmpty()) return;
        // A hit that is gone brings the search back.
        if (!Navigator().Go(target, hits->FieldByName(QStringLiteral("ID"))->AsLargeInt()))
            ShowTabSheet(MainTabSheet(QStringLiteral("tabSuche")));
    };
    if (rbSuchBaut->isChecked()) {
        // A delayed open request can arrive when the search found nothing or was closed, so the
        // result is checked before any field is read.
        if (!qSuch->Active() || qSuch->IsEmpty() || !parts_) return;
        // All values are copied before the parts page moves, so the later steps do not depend on
        // where the result's cursor stands.
        const qint64 part = qSuch->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const qint64 variant = qSuch->FieldByName(QStringLiteral("VID"))->AsLargeInt();
        const QString orderNo = qSuch->FieldByName(QStringLiteral("BestellNr"))->AsString();
        parts_->CheckPostBauteil(false);
        // Locates the part (clearing the part filters when it is hidden) and shows the variant.
        parts_->GotoBauteil(part, variant);
        if (inMain_) AppContext().CentreRecord(parts_->qBauteil.get());
        // A hit with a variant stays on the variant that was just shown. One without a variant but
        // with an order number switches to the supplier tab and looks for that number, provided
        // the supplier list is available and open.
        if (variant > 0) {
            if (inMain_) AppContext().CentreRecord(parts_->qBVari.get());
        } else if (!orderNo.isEmpty() && parts_->tabBLief && parts_->pgBauteil) {
            parts_->pgBauteil->setCurrentWidget(parts_->tabBLief);
            const auto& suppliers = PageServices().PartSuppliers.List;
            if (TDataSet* a = suppliers ? suppliers() : nullptr; a && a->Active()) a->Locate(QStringLiteral("BestellNr"), orderNo);
        }
    } else if (rbSuchHist->isChecked()) {
        openExtra(qSuchH.get(), TNavTarget::HistoryEntry);
    } else {
        openExtra(qSuchW.get(), TNavTarget::Knowledge);
    }
    if (inMain_) AppContext().FormNeuberechnung();
}

void TSearchPage::dsSuchDataChange()
{
    // The same source also serves the history and knowledge results, which have no VID column, so
    // they are turned away first.
    if (dsSuch->DataSet() != qSuch.get() || !ShowTecData) return;
    // 0 stands for "no variant" and is passed when there is no current hit; otherwise the display
    // follows the selected row.
    if (!qSuch->Active() || qSuch->IsEmpty()) ShowTecData(0);
    else ShowTecData(qSuch->FieldByName(QStringLiteral("VID"))->AsLargeInt());
}
