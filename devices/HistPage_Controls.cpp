// The history page's controls: the list, the detail panel, the status and filter buttons.
#include "devices/HistPage.h"
#include "print/templates/PrintButton.h"
#include "devices/uEinzel.h"

#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"

#include "common/ExtLib.h"
#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridContext.h"
#include "common/GridEditors.h"
#include "common/Popup.h"
#include "common/LangConst.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "print/labels/InfoLabel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;
using formbuild::Def;
using formbuild::OnClick;
using FT = TFieldType;

#include "devices/HistPage_Internal.h"

// ---- controls -------------------------------------------------------------------

void THistPage::BuildControls()
{
    // ds and q have to exist before the controls are built: the bound edits and memos take ds as
    // it is now, and the manual buttons and the picture list get q.get() as a raw pointer. A q
    // replaced later would leave them with the old query.
    const bool general = Kind == THistKind::General, single = Kind == THistKind::Single;
    const TPageNames& pn = NamesOf(Kind);
    // A widget takes one layout, so this can run once per tab, and the tab must come without a
    // layout of its own.
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    panHist = new QWidget(tab);
    panHist->setObjectName(QStringLiteral("panHist") + N);
    auto* hl = new QVBoxLayout(panHist);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(2);

    // The top bar: record buttons, status and kind, filters, quick search.
    panTop = new QWidget(panHist);
    // The names taken from pn differ from page to page in more than the number, so they come from
    // the table of the kind instead of being put together with N.
    panTop->setObjectName(QLatin1String(pn.panTop));
    // The long button row must not hold the main window wider than the screen.
    panTop->setSizePolicy(QSizePolicy::Ignored, panTop->sizePolicy().verticalPolicy());
    auto* bar = new QHBoxLayout(panTop);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    spNew = Button(panTop, Name("spHNew", N), QStringLiteral("Neu"), QStringLiteral("Neuer Datensatz"));
    spSave = Button(panTop, Name("spHSave", N), QStringLiteral("Speichern"), QStringLiteral("Speichere Datensatz"));
    spAbort = Button(panTop, Name("spHAbort", N), QStringLiteral("Abbruch"), QStringLiteral("Eingabe abbrechen"));
    spCopy = Button(panTop, Name("spHCopy", N), QStringLiteral("Kopie"), QStringLiteral("Kopiere Datensatz"));
    spDelete = Button(panTop, Name("spHDelete", N), QStringLiteral("Löschen"), QStringLiteral("Lösche Datensatz"));
    spPrint = Button(panTop, Name("spHPrint", N), QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    spExp = Button(panTop, Name("spHExp", N), QStringLiteral("Import/Export"), QStringLiteral("Import/Export"));
    for (QToolButton* b : {spNew, spSave, spAbort, spCopy, spDelete, spPrint, spExp}) bar->addWidget(b);
    bar->addSpacing(10);
    // A button group is exclusive by default: checking one status unchecks the one before, and a
    // click on the checked button does not clear it. To show no status at all, exclusivity has to
    // be lifted for a moment.
    auto* grp = new QButtonGroup(panTop);
    for (int i = 0; i < 7; ++i) {
        spStatus[i] = Button(panTop, Name("spHist", N, kStatusNames[i]), QLatin1String(kStatusCaptions[i]),
                             QString::fromUtf8(kStatusHints[i]), true);
        // For the status buttons the Tag is the position itself, 0 to 6. The items of the change
        // menu further down carry the same numbers, so the order of the buttons and the meaning of
        // the values belong together.
        spStatus[i]->setProperty("Tag", i);
        spStatus[i]->setFixedWidth(24);
        grp->addButton(spStatus[i]);
        bar->addWidget(spStatus[i]);
    }
    bar->addSpacing(6);
    auto* grpBF = new QButtonGroup(panTop);
    for (int i = 0; i < 4; ++i) {
        spBF[i] = Button(panTop, Name("spHist", N, kBFNames[i]), QLatin1String(kBFCaptions[i]), QString::fromUtf8(kBFHints[i]), true);
        // Here the Tag comes from kBFValues, not from the loop index, so a B/F button's place in
        // spBF must not be taken for its value.
        spBF[i]->setProperty("Tag", kBFValues[i]);
        spBF[i]->setMinimumWidth(24);
        grpBF->addButton(spBF[i]);
        bar->addWidget(spBF[i]);
    }
    bar->addSpacing(10);
    spFilter = Button(panTop, Name("spHist", N, "Filter"), QStringLiteral("Y"), QStringLiteral("Filter auf aktuellen Status"), true);
    spFilterBF = Button(panTop, Name("spHist", N, "FilterBF"), QStringLiteral("Y"), QStringLiteral("Filter auf B/F"), true);
    bar->addWidget(spFilter);
    bar->addWidget(spFilterBF);
    // On the general list these two pointers stay null, so code shared by the four pages has to
    // test them before use.
    if (!general) {
        spFilterDatumF = Button(panTop, Name("spHist", N, "FilterDatumF"), QStringLiteral("D"), QStringLiteral("Filter auf Datum fertig"), true);
        spFilterVersionF = Button(panTop, Name("spHist", N, "FilterVersionF"), QStringLiteral("V"),
                                  QStringLiteral("Filter auf Version fertig"), true);
        bar->addWidget(spFilterDatumF);
        bar->addWidget(spFilterVersionF);
    }
    bar->addSpacing(10);
    edSearch = new QLineEdit(panTop);
    edSearch->setObjectName(QLatin1String(pn.search));
    edSearch->setToolTip(QStringLiteral("Schnellsuche"));
    edSearch->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edSearch->setMinimumWidth(140);
    // Key and focus events of the search field pass through eventFilter() of this page before the
    // field sees them.
    edSearch->installEventFilter(this);
    spFilterSearch = Button(panTop, pn.searchFilter, QStringLiteral("Y"), QStringLiteral("Filter auf Projekt"), true);
    bar->addWidget(edSearch);
    bar->addWidget(spFilterSearch);
    bar->addStretch(1);
    spDet = Button(panTop, general ? QByteArray("spHistDet") : Name("spHist", N, "Det"), QStringLiteral("▼"), QString(), true);
    bar->addWidget(spDet);
    hl->addWidget(panTop);

    // The first detail area.
    panDet = new QWidget(panHist);
    panDet->setObjectName(QLatin1String(pn.panDet));
    auto* g = new QGridLayout(panDet);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    // Puts the label at col and the edit at col + 1; span widens the edit alone. The edit is the
    // label's buddy, so an & in the caption gives a shortcut into the field. The edit is returned
    // for callers that keep it or move it.
    auto edit = [&](int row, int col, const QString& caption, const QByteArray& name, const char* field, int span = 1) {
        auto* l = new QLabel(caption, panDet);
        auto* e = new TDBEdit(panDet, QString::fromLatin1(name));
        e->SetDataSource(ds);
        e->SetDataField(QLatin1String(field));
        l->setBuddy(e);
        g->addWidget(l, row, col);
        g->addWidget(e, row, col + 1, 1, span);
        return e;
    };
    edit(0, 0, QStringLiteral("Datum"), Name("dbedH", N, "Datum"), "Datum");
    // With a span of 3 the label stands in column 2 and the edit fills columns 3 to 5, which
    // leaves 6 and 7 of this row to the effort field.
    edit(0, 2, QStringLiteral("&Bezeichnung"), Name("dbedH", N, "Bez"), "Bezeichnung", 3);
    // The version edits of the owners' histories: a double click stamps the program's version.
    static const char* const kVersionEdits[4][2] = {
        {nullptr, nullptr}, {"DBEdit54", "DBEdit76"}, {"DBEdit109", "DBEdit153"}, {"DBEdit70", "DBEdit182"}};
    // The kind's number picks the row, so the rows have to follow the order of THistKind, and a
    // fifth kind would need a fifth row. The row without names falls back to the name composed
    // with N.
    const auto* versionNames = kVersionEdits[int(Kind)];
    versionEdit_ = edit(1, 0, QStringLiteral("Version"), versionNames[0] ? QByteArray(versionNames[0]) : Name("dbedH", N, "Version"),
                        "Version");
    {
        auto* l = new QLabel(QStringLiteral("Datum fertig"), panDet);
        // A field with a button beside it can't use edit(): both share one grid cell through a
        // small container with its own layout. The buddy is still the edit, not the container, so
        // the label's shortcut reaches the text.
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(2);
        auto* e = new TDBEdit(w, QString::fromLatin1(Name("dbedH", N, "FDatum")));
        e->SetDataSource(ds);
        e->SetDataField(QStringLiteral("FDatum"));
        spFDatum = Button(w, Name("spHist", N, "FDatum"), QStringLiteral("..."), QStringLiteral("Datum fertig"));
        wl->addWidget(e, 1);
        wl->addWidget(spFDatum);
        l->setBuddy(e);
        g->addWidget(l, 1, 2);
        g->addWidget(w, 1, 3);
    }
    fVersionEdit_ = edit(1, 4, QStringLiteral("Version fertig"),
                         versionNames[1] ? QByteArray(versionNames[1]) : Name("dbedH", N, "FVersion"), "FVersion");
    // The general list has no owner whose version could be stamped, so its two version edits are
    // not watched.
    if (Kind != THistKind::General)
        for (TDBEdit* e : {versionEdit_, fVersionEdit_}) e->installEventFilter(this);
    {
        auto* l = new QLabel(QStringLiteral("Aufwand"), panDet);
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(6);
        // This is a plain line edit without a data source, because it accepts two notations: 1,5
        // and 1:30 both mean one and a half hours. The page itself has to carry the value between
        // this text and the record, and it watches the field's events for that.
        edAufwand = new QLineEdit(w);
        edAufwand->setObjectName(QStringLiteral("edPHist") + N + QStringLiteral("Aufwand"));
        edAufwand->setToolTip(QStringLiteral("Aufwand in Stunden (1,5 oder 1:30)"));
        edAufwand->setMaximumWidth(90);
        edAufwand->installEventFilter(this);
        wl->addWidget(edAufwand);
        // A page whose table entry has no sum label keeps lbAufwandSum null, so the sum has to be
        // shown conditionally.
        if (pn.sumLabel) {
            lbAufwandSum = new QLabel(QStringLiteral("(...)"), w);
            lbAufwandSum->setObjectName(QLatin1String(pn.sumLabel));
            wl->addWidget(lbAufwandSum);
        }
        wl->addStretch(1);
        l->setBuddy(edAufwand);
        g->addWidget(l, 0, 6);
        g->addWidget(w, 0, 7);
    }
    edit(2, 0, QStringLiteral("Seriennummer"), Name("dbedH", N, "SerNr"), "SNr");
    edit(2, 2, QStringLiteral("Gerätenummer"), Name("dbedH", N, "GerNr"), "GNr");
    {
        auto* l = new QLabel(QStringLiteral("RMA"), panDet);
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(2);
        auto* e = new TDBEdit(w, QString::fromLatin1(Name("dbedH", N, "RMA")));
        e->SetDataSource(ds);
        e->SetDataField(QStringLiteral("RepNr"));
        spGetRMACode = Button(w, pn.rma, QStringLiteral("#"), QStringLiteral("Nächste RMA Nummer"));
        wl->addWidget(e, 1);
        wl->addWidget(spGetRMACode);
        l->setBuddy(e);
        g->addWidget(l, 2, 4);
        g->addWidget(w, 2, 5);
    }
    {
        // The fault code from the extension library: the button shows when it offers "HistErrorCode".
        TDBEdit* e = edit(1, 6, QStringLiteral("Fehlercode"), Name("dbedH", N, "ErrCode"), "RepFehler");
        // The numbers in these names do not follow N: the first kind has the 1 and the second has
        // none. That is why they are listed by kind and not composed with Name().
        static const char* const kErrorCodeButtons[4] = {"spGetErrorCode1", "spGetErrorCode", "spGetErrorCode2", "spGetErrorCode3"};
        spGetErrorCode = Button(panDet, kErrorCodeButtons[int(Kind)], QStringLiteral("?"), QStringLiteral("Fehlercode ermitteln"));
        // An explicit hide outlasts the showing of the panel around it, so the button needs its
        // own setVisible(true) to appear.
        spGetErrorCode->setVisible(false);
        // edit() has already placed the field in row 1, column 7. It is taken out so that the
        // container with field and button can have that cell; the label's buddy stays valid
        // because the edit itself is kept.
        g->removeWidget(e);
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(2);
        e->setParent(w);
        spGetErrorCode->setParent(w);
        wl->addWidget(e, 1);
        wl->addWidget(spGetErrorCode);
        g->addWidget(w, 1, 7);
        // Unlike the manual buttons, this handler reads q at the time of the click. With the page
        // as context object the connection ends when the page is destroyed.
        connect(spGetErrorCode, &QToolButton::clicked, this, [this] {
            CallGuarded([this] {
                // One handler serves the four pages, and the object name tells in the trace which
                // page's button was pressed.
                TRACE(QStringLiteral("TfrmMain.") + spGetErrorCode->objectName() + QStringLiteral("Click"));
                spGetErrorCodeClick(q.get());
            });
        });
    }
    edit(2, 6, QStringLiteral("Info"), Name("dbedH", N, "Info"), "Info");
    {
        // The manual with its choose and open buttons (spHandbuch4, 3, 19, 27 by page).
        const QString base = QLatin1String(pn.handbuch);
        auto* l = new QLabel(QStringLiteral("Handbuch"), panDet);
        auto* w = new QWidget(panDet);
        auto* wl = new QHBoxLayout(w);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->setSpacing(2);
        // The edit takes over the number of its button: "spHandbuch19" loses its first ten
        // characters and the rest gives "dbedHandbuch19". The name in the table therefore has to
        // begin with spHandbuch.
        dbedHandbuch = new TDBEdit(w, QStringLiteral("dbedHandbuch") + base.mid(QStringLiteral("spHandbuch").size()));
        dbedHandbuch->SetDataSource(ds);
        dbedHandbuch->SetDataField(QStringLiteral("Handbuch"));
        wl->addWidget(dbedHandbuch, 1);
        // The condition reads as (device or single) ? Geraet : Projekt, so the general list shares
        // the project folder. The last argument is false for the single-device page and true for
        // the other three.
        THandbuchButtons* hb = AddHandbuchButtons(w, q.get(), QStringLiteral("Handbuch"), base,
                                                  Kind == THistKind::Device || single ? TManualFolder::Geraet : TManualFolder::Projekt, dbedHandbuch,
                                                  !single);
        hb->UpdateState();  // by the rule until the list's first data change, not as built
        spHandbuch = hb->spChoose;
        spHandbuchExec = hb->spExec;
        spHandbuch->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
        spHandbuchExec->setToolTip(QStringLiteral("Öffne Handbuch"));
        // Focus set on the container lands in the edit.
        w->setFocusProxy(dbedHandbuch);
        l->setBuddy(dbedHandbuch);
        g->addWidget(l, 3, 0);
        g->addWidget(w, 3, 1, 1, 3);
    }
    // The project fields of the general list take the right half of row 3 and the whole of row 4,
    // which moves the description below them down by one row.
    if (general) {
        auto* l = new QLabel(QStringLiteral("Projekt Bez."), panDet);
        auto* e = new TDBEdit(panDet, QStringLiteral("dbedHProjekt"));
        e->SetDataSource(ds);
        e->SetDataField(QStringLiteral("Projekt"));
        g->addWidget(l, 3, 4);
        g->addWidget(e, 3, 5);
        cboProjekt = Combo(panDet, "cboProjekt", true);
        cboProjektEinzel = Combo(panDet, "cboProjektEinzel", true);
        spGotoProjekt = Button(panDet, "spGotoProjekt", QStringLiteral("→"), QStringLiteral("Gehe zu Projekt"));
        spGotoProjektEinzel = Button(panDet, "spGotoProjektEinzel", QStringLiteral("→"), QStringLiteral("Gehe zu Einzelgerät"));
        // Combo and button are created under panDet and then moved into a common container, so
        // that the pair fills a single grid cell and the button stays next to its combo.
        auto pair = [this](QComboBox* c, QToolButton* b) {
            auto* w = new QWidget(panDet);
            auto* l = new QHBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(2);
            c->setParent(w);
            b->setParent(w);
            l->addWidget(c, 1);
            l->addWidget(b);
            return w;
        };
        g->addWidget(new QLabel(QStringLiteral("Projekt"), panDet), 4, 0);
        g->addWidget(pair(cboProjekt, spGotoProjekt), 4, 1, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Einzelgerät"), panDet), 4, 4);
        g->addWidget(pair(cboProjektEinzel, spGotoProjektEinzel), 4, 5, 1, 3);
    } else {
        // Single-device entries have neither button, so both pointers stay null there. On the
        // project and device pages the buttons are created under panDet, but the layouts of the
        // second detail area take them over below and make them children of that area.
        spGotoKost = single ? nullptr : Button(panDet, Name("spH", N, "GotoKost"), QStringLiteral("→K"), QStringLiteral("Gehe zu Kostenvoranschlag"));
        spGotoPPos = single ? nullptr : Button(panDet, Name("spH", N, "GotoPPos"), QStringLiteral("→P"), QStringLiteral("Gehe zu Projekt Pos"));
    }
    auto* memo = new TDBMemo(panDet, QStringLiteral("DBMemoHist") + N);
    memo->SetDataSource(ds);
    memo->SetDataField(QStringLiteral("Beschreibung"));
    memo->setMinimumHeight(48);
    memo->setMaximumHeight(96);  // the grid keeps most of the page
    // The description stands in row 5 on the general list and in row 4 elsewhere. The pictures
    // span from row 0 down to this row, so their row count of 6 or 5 has to change together with
    // it.
    g->addWidget(new QLabel(QStringLiteral("Beschreibung"), panDet), general ? 5 : 4, 0, Qt::AlignTop);
    g->addWidget(memo, general ? 5 : 4, 1, 1, 7);
    // The entry's pictures, right of its detail.
    panBild = new QWidget(panDet);
    panBild->setObjectName(QStringLiteral("panHist") + N + QStringLiteral("Bild"));
    panBild->setMinimumWidth(170);
    g->addWidget(panBild, 0, 8, general ? 6 : 5, 1);
    Bild = AddBildList(panBild, q.get(), QStringLiteral("BildHist") + N);
    // The odd columns hold the fields and share the spare width evenly; labels and pictures keep
    // their natural size.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    g->setColumnStretch(7, 1);
    hl->addWidget(panDet);

    // The second detail area: procedure, billing, links, reports.
    panDet2 = new QWidget(panHist);
    panDet2->setObjectName(QLatin1String(pn.panDet2));
    auto* g2 = new QGridLayout(panDet2);
    g2->setContentsMargins(0, 0, 0, 0);
    g2->setHorizontalSpacing(4);
    g2->setVerticalSpacing(2);
    // Procedure and cost offer go straight into the grid of panDet2 unless the general list
    // redirects both variables to its strip. Layout and parent have to be switched together, so
    // that the code below can serve either arrangement.
    QGridLayout* stripLayout = g2;
    QWidget* stripParent = panDet2;
    if (general) {
        // Procedure and cost offer stand in a strip of their own, shown for entries of a project.
        panDetStrip = new QWidget(panDet2);
        panDetStrip->setObjectName(QStringLiteral("panHistDet2"));
        stripLayout = new QGridLayout(panDetStrip);
        stripLayout->setContentsMargins(0, 0, 0, 0);
        stripLayout->setHorizontalSpacing(4);
        stripParent = panDetStrip;
        g2->addWidget(panDetStrip, 0, 0, 1, 8);
    }
    cboVorg = Combo(stripParent, Name("cboH", N, "Vorg"));
    stripLayout->addWidget(new QLabel(QStringLiteral("Vorgehen"), stripParent), 0, 0);
    stripLayout->addWidget(cboVorg, 0, 1);
    if (!single) {
        cboKost = Combo(stripParent, Name("cboH", N, "Kost"));
        stripLayout->addWidget(new QLabel(QStringLiteral("Kostenv."), stripParent), 0, 2);
        stripLayout->addWidget(cboKost, 0, 3);
        // The general list has no such button yet and gets it here, inside the strip. On the
        // project and device pages it exists already and is merely placed.
        if (!spGotoKost) spGotoKost = Button(stripParent, "spHGotoKost", QStringLiteral("→K"), QStringLiteral("Gehe zu Kostenvoranschlag"));
        stripLayout->addWidget(spGotoKost, 0, 4);
    }
    stripLayout->setColumnStretch(1, 1);
    stripLayout->setColumnStretch(3, 1);
    // The strip fills row 0 on the general list, so billing starts in row 1, column 0. Elsewhere
    // it stands in row 0, column 5, right of procedure and cost offer. The rows below count from
    // r: position, address and reports are rows 2, 3 and 4 on the general list, and 1, 2 and 3 on
    // the others.
    const int r = general ? 1 : 0;
    const int c0 = general ? 0 : 5;
    cboAbrech = Combo(panDet2, Name("cboH", N, "Abrech"));
    g2->addWidget(new QLabel(QStringLiteral("Abrechnung"), panDet2), r, c0);
    g2->addWidget(cboAbrech, r, c0 + 1);
    if (!single) {
        cboPos = Combo(panDet2, Name("cboH", N, "Pos"));
        g2->addWidget(new QLabel(QStringLiteral("Position"), panDet2), r + 1, 0);
        g2->addWidget(cboPos, r + 1, 1, 1, 3);
        if (!spGotoPPos) spGotoPPos = Button(panDet2, "spHGotoPPos", QStringLiteral("→P"), QStringLiteral("Gehe zu Projekt Pos"));
        g2->addWidget(spGotoPPos, r + 1, 4);
    }
    cboAdr = Combo(panDet2, Name("cboH", N, "Adr"));
    cboAdr1 = Combo(panDet2, Name("cboH", N, "Adr1"));
    spGotoAdr = Button(panDet2, Name("spGotoAdrH", N), QStringLiteral("→"), QStringLiteral("Gehe zu Adresse"));
    g2->addWidget(new QLabel(QStringLiteral("Adresse"), panDet2), r + 2, 0);
    g2->addWidget(cboAdr, r + 2, 1, 1, 3);
    g2->addWidget(spGotoAdr, r + 2, 4);
    // No entry is loaded at this point, so there is nothing to jump to. The two project buttons
    // exist on the general list alone, hence the test for null.
    for (QToolButton* b : {spGotoAdr, spGotoProjekt, spGotoProjektEinzel})
        if (b) b->setEnabled(false);
    g2->addWidget(new QLabel(QStringLiteral("Kontakt"), panDet2), r + 2, 5);
    g2->addWidget(cboAdr1, r + 2, 6, 1, 2);
    auto* kunde = new TDBMemo(panDet2, QStringLiteral("DBMemoHist") + N + QStringLiteral("K"));
    kunde->SetDataSource(ds);
    kunde->SetDataField(QStringLiteral("KundeBes"));
    auto* rep = new TDBMemo(panDet2, QStringLiteral("DBMemoHist") + N + QStringLiteral("R"));
    rep->SetDataSource(ds);
    rep->SetDataField(QStringLiteral("RepBes"));
    for (TDBMemo* m : {kunde, rep}) m->setMinimumHeight(44);
    g2->addWidget(new QLabel(QStringLiteral("Fehlerreport Kunde"), panDet2), r + 3, 0, Qt::AlignTop);
    g2->addWidget(kunde, r + 3, 1, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("Reparaturreport"), panDet2), r + 3, 5, Qt::AlignTop);
    g2->addWidget(rep, r + 3, 6, 1, 2);
    g2->setColumnStretch(1, 1);
    g2->setColumnStretch(3, 1);
    g2->setColumnStretch(6, 1);
    g2->setColumnStretch(7, 1);
    // The second area starts folded away. Its children were not hidden one by one, so showing the
    // panel brings them up with it.
    panDet2->setVisible(false);
    hl->addWidget(panDet2);
    outer->addWidget(panHist);

    // The grid is a child of the tab, not of panHist, and has the stretch of 1: it takes the
    // height that the bar and the detail areas leave, and grows when the second area is hidden.
    grid = new TDBGrid(tab, QStringLiteral("grdHist") + N);
    grid->SetDataSource(ds);
    // The tab owns the grid, so the grid can be destroyed before this object. The guard then turns
    // null, while the plain pointer keeps its old value; code that may run during teardown has to
    // ask the guard.
    gridGuard_ = grid;
    outer->addWidget(grid, 1);

    // Procedure and billing lists (FillHistoryLists refills them with the loaded texts).
    cboVorg->addItem(QString());
    cboVorg->addItems(SplitLangList(LangConstRaw(86)));
    cboAbrech->addItem(QString());
    cboAbrech->addItems(SplitLangList(LangConstRaw(87)));

    // The filter popups, one check item per button.
    QList<QWidget*> st(spStatus.begin(), spStatus.end()), bf(spBF.begin(), spBF.end());
    // Both menus end in PopupItemClick; the flag tells it whether the item belongs to the status
    // or to the B/F buttons.
    CreatePopup(tab, popStatus, QStringLiteral("popHistStatus") + N, [this](QAction* a) { CallGuarded([this, a] { PopupItemClick(a, false); }); }, st, pkSpeedButtons);
    CreatePopup(tab, popFStatus, QStringLiteral("popHistFStatus") + N, [this](QAction* a) { CallGuarded([this, a] { PopupItemClick(a, true); }); }, bf, pkSpeedButtons);
    // The items are collected before the change submenu is added to the same popup. Taken later,
    // the list would also contain the submenu's own entry, which has no status button to match.
    statusItems = popStatus->actions();
    bfItems = popFStatus->actions();
    if (!general) {
        popChg = popStatus->addMenu(LangConstRaw(147));
        popChg->setObjectName(QStringLiteral("mnHistStatus") + N + QStringLiteral("Chg"));
        for (int i = 0; i < 7; ++i) {
            // The button's hint serves as the menu text, since the caption has to fit into 24
            // pixels. The text is copied now, so a hint changed later does not reach this item.
            QAction* a = popChg->addAction(spStatus[i]->toolTip());
            a->setProperty("Tag", i);
            // i is captured by value, because the loop is long over when the item is chosen.
            connect(a, &QAction::triggered, this, [this, i] {
                CallGuarded([this, i] {
                    TRACE(QStringLiteral("mnHistStatus") + N + QStringLiteral("ChgClick"));
                    // A closed or empty list ends here, before the question is asked. Active() is
                    // tested first, so that IsEmpty() is not called on a closed query.
                    if (!q->Active() || q->IsEmpty()) return;
                    if (MessageDlg(LangConstRaw(147), LangConstRaw(148), mtWarning, mbYesNo) != mrYes) return;
                    // Reached after a Yes; any other answer leaves the entries as they are.
                    // ChangeAllStatus() relies on its caller for this question.
                    ChangeAllStatus(i);
                });
            });
        }
    }
    popNrCode = new QMenu(tab);
    popNrCode->setObjectName(QStringLiteral("popNrCode") + N);
    mnHistRMA = popNrCode->addAction(QStringLiteral("Nächste RMA Nummer"));
    mnHistRMA->setObjectName(QStringLiteral("mnHistRMA"));
    popHExp = new QMenu(tab);
    // This menu and the two actions around it have the same object name on each page, without N. A
    // search by name has to start at the page's own tab, or it may find the item of another page.
    popHExp->setObjectName(QStringLiteral("popHExp"));
    mnHInfoEtikett = popHExp->addAction(QStringLiteral("Drucke Etikett \"Info\""));
    mnHInfoEtikett->setObjectName(QStringLiteral("mnHInfoEtikett"));
    // A tool button reports clicked() for the left mouse button and the keyboard. Other mouse
    // input on the two filter buttons has to be caught in eventFilter().
    for (QToolButton* b : {spFilter, spFilterBF}) b->installEventFilter(this);
}
